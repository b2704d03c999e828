"""Full-screen and panel backgrounds: the floodlit stadium at night."""
import random

from svg import (FIELD, FIELD_DARK, FIELD_LIGHT, GOLD, ORANGE_A, ORANGE_B, SKY_LOW, SKY_MID,
                 SKY_TOP, doc, glow, lin, rad)


def _stars(w, h, n, seed):
    rnd = random.Random(seed)
    out = ""
    for _ in range(n):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h) ** 1.3 / h ** 0.3
        r = rnd.choice([0.35, 0.5, 0.5, 0.7])
        out += f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="#fff" opacity="{rnd.uniform(0.3, 0.9):.2f}"/>'
    return out


def _floodlight(x, y, scale=1.0):
    """A floodlight tower with a bank of lamps, its glow and a soft beam towards the field."""
    s = scale
    beam = (f'<path d="M{x - 10 * s},{y} L{x - 120 * s},{y + 330 * s} L{x + 120 * s},{y + 330 * s} '
            f'L{x + 10 * s},{y} Z" fill="url(#beam)" opacity="0.55"/>')
    mast = (f'<path d="M{x - 2 * s},{y + 8 * s} L{x - 5 * s},{y + 170 * s} L{x + 5 * s},{y + 170 * s} '
            f'L{x + 2 * s},{y + 8 * s} Z" fill="#0a1428"/>')
    lamps = f'<rect x="{x - 16 * s}" y="{y - 7 * s}" width="{32 * s}" height="{15 * s}" rx="{2 * s}" fill="#1b2640"/>'
    for row in range(2):
        for col in range(4):
            lamps += (f'<circle cx="{x - 11.5 * s + col * 7.7 * s}" cy="{y - 3 * s + row * 7 * s}" '
                      f'r="{2.6 * s}" fill="#fffbe6"/>')
    halo = (f'<circle cx="{x}" cy="{y}" r="{70 * s}" fill="url(#halo)"/>'
            f'<circle cx="{x}" cy="{y}" r="{22 * s}" fill="#fff8d8" opacity="0.55" filter="url(#soft)"/>')
    return beam + mast + halo + lamps


def _stands(w, top, seed):
    """Stadium tiers as a dark silhouette with specks of crowd light."""
    rnd = random.Random(seed)
    out = (f'<path d="M0,{top + 18} Q{w / 2},{top - 26} {w},{top + 18} L{w},{top + 70} L0,{top + 70} Z" '
           f'fill="#0a1630"/>')
    out += (f'<path d="M0,{top + 34} Q{w / 2},{top - 4} {w},{top + 34} L{w},{top + 70} L0,{top + 70} Z" '
            f'fill="#101f3d"/>')
    for _ in range(260):
        x = rnd.uniform(0, w)
        arc = top + 18 - 44 * (1 - ((x - w / 2) / (w / 2)) ** 2)
        y = rnd.uniform(arc + 3, top + 52)
        col = rnd.choice(["#ffd9a0", "#ffffff", "#ff9d6b", "#9fc4ff", "#ffe58a"])
        out += f'<rect x="{x:.1f}" y="{y:.1f}" width="0.9" height="0.9" fill="{col}" opacity="{rnd.uniform(0.25, 0.8):.2f}"/>'
    # the advertising boards round the boundary, lit in the kit's orange
    out += (f'<path d="M0,{top + 56} Q{w / 2},{top + 30} {w},{top + 56} L{w},{top + 62} Q{w / 2},{top + 36} 0,{top + 62} Z" '
            f'fill="url(#boards)"/>')
    return out


def _field(w, top, h):
    """The outfield in perspective: mowing bands that widen towards the viewer, and the pitch."""
    out = f'<rect x="0" y="{top}" width="{w}" height="{h - top}" fill="{FIELD}"/>'
    y, band, i = top, 6.0, 0
    while y < h:
        if i % 2:
            out += f'<rect x="0" y="{y:.1f}" width="{w}" height="{band:.1f}" fill="{FIELD_LIGHT}" opacity="0.55"/>'
        y += band
        band *= 1.32
        i += 1
    cx = w / 2
    out += (f'<path d="M{cx - 9},{top + 8} L{cx + 9},{top + 8} L{cx + 46},{h} L{cx - 46},{h} Z" '
            f'fill="#c8b27a" opacity="0.28"/>')
    out += (f'<path d="M{cx - 13},{top + 40} L{cx + 13},{top + 40}" stroke="#fff" stroke-width="0.8" opacity="0.35"/>'
            f'<path d="M{cx - 30},{top + 190} L{cx + 30},{top + 190}" stroke="#fff" stroke-width="1.4" opacity="0.3"/>')
    # light pooling on the grass under the floodlights, darkness at the edges
    out += f'<rect x="0" y="{top}" width="{w}" height="{h - top}" fill="url(#fieldshade)"/>'
    return out


def _defs():
    return (
        lin("sky", [(0, SKY_TOP), (0.55, SKY_MID), (1, SKY_LOW)])
        + lin("beam", [(0, "#fff6d0", 0.55), (1, "#fff6d0", 0)])
        + rad("halo", [(0, "#fff4c2", 0.75), (0.35, "#ffe08a", 0.25), (1, "#ffe08a", 0)])
        + lin("boards", [(0, ORANGE_A), (1, ORANGE_B)], x2=1, y2=0)
        + rad("fieldshade", [(0, "#000", 0), (0.7, "#000", 0.15), (1, "#000", 0.5)], cy=0.1, r=0.95)
        + rad("vignette", [(0, "#000", 0), (0.65, "#000", 0.1), (1, "#000", 0.55)], r=0.75)
        + glow("soft", 6)
    )


def stadium(w, h, horizon, veil=0.25, seed=7, lights=True):
    body = f'<rect width="{w}" height="{h}" fill="url(#sky)"/>' + _stars(w, horizon - 40, 60, seed)
    if lights:
        body += _floodlight(w * 0.1, horizon * 0.3) + _floodlight(w * 0.9, horizon * 0.3)
    body += _stands(w, horizon - 50, seed) + _field(w, horizon + 12, h)
    body += f'<rect width="{w}" height="{h}" fill="url(#vignette)"/>'
    if veil:
        body += f'<rect width="{w}" height="{h}" fill="#000814" opacity="{veil}"/>'
    return doc(w, h, body, _defs())


def bg():
    return stadium(360, 570, 240, veil=0.3)


def splash_bg():
    return stadium(360, 570, 300, veil=0.05, seed=11)


def half_bg():
    """The banner that slides down behind the splash logo: night sky with a gold trim."""
    w, h = 360, 317
    defs = _defs() + lin("banner", [(0, "#030816"), (0.7, "#0b1e44"), (1, "#12306a")]) \
        + rad("logoglow", [(0, "#ffd27a", 0.5), (0.5, "#ff8a3d", 0.15), (1, "#ff8a3d", 0)])
    edge = f"M0,0 L{w},0 L{w},{h - 34} Q{w / 2},{h + 2} 0,{h - 34} Z"
    body = (f'<path d="{edge}" fill="url(#banner)"/>'
            f'<g clip-path="url(#clip)">{_stars(w, h - 60, 45, 3)}</g>'
            f'<circle cx="{w / 2}" cy="{h * 0.4}" r="150" fill="url(#logoglow)"/>'
            f'<path d="M0,{h - 34} Q{w / 2},{h + 2} {w},{h - 34}" fill="none" stroke="url(#boards)" stroke-width="5"/>'
            f'<path d="M0,{h - 41} Q{w / 2},{h - 5} {w},{h - 41}" fill="none" stroke="{GOLD}" stroke-width="1.2" opacity="0.7"/>')
    defs += f'<clipPath id="clip"><path d="{edge}"/></clipPath>'
    return doc(w, h, body, defs)


def login_bg():
    """A translucent veil over bg.png: a spotlight behind the logo, darker where the form sits."""
    w, h = 360, 570
    defs = (rad("spot", [(0, "#ffe7b0", 0.28), (0.6, "#ffe7b0", 0.05), (1, "#ffe7b0", 0)])
            + lin("floor", [(0, "#000", 0), (0.45, "#000", 0.12), (1, "#000", 0.55)]))
    body = (f'<rect width="{w}" height="{h}" fill="url(#floor)"/>'
            f'<ellipse cx="{w / 2}" cy="110" rx="190" ry="150" fill="url(#spot)"/>')
    return doc(w, h, body, defs)


def congratulation_background():
    """Victory: gold rays from behind the cup and confetti over the stadium."""
    w, h = 360, 570
    rnd = random.Random(5)
    base = stadium(w, h, 250, veil=0.2, seed=19)
    rays = ""
    cx, cy = w / 2, 300
    for i in range(18):
        a = i * 20
        rays += (f'<path d="M{cx},{cy} L{cx - 30},{cy - 420} L{cx + 30},{cy - 420} Z" fill="{GOLD}" '
                 f'opacity="0.09" transform="rotate({a} {cx} {cy})"/>')
    confetti = ""
    for _ in range(90):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h * 0.8)
        col = rnd.choice([GOLD, ORANGE_A, ORANGE_B, "#ffffff", "#49c26a", "#5aa2ff"])
        confetti += (f'<rect x="{x:.1f}" y="{y:.1f}" width="{rnd.uniform(2, 4):.1f}" height="{rnd.uniform(4, 7):.1f}" '
                     f'fill="{col}" opacity="{rnd.uniform(0.5, 0.95):.2f}" '
                     f'transform="rotate({rnd.uniform(0, 180):.0f} {x:.1f} {y:.1f})"/>')
    return base.replace("</svg>", f"{rays}{confetti}</svg>")


def left_panel_bg():
    w, h = 170, 572
    defs = (lin("panel", [(0, "#0a1a38"), (0.5, "#0c2a2a"), (1, FIELD_DARK)])
            + lin("edge", [(0, ORANGE_A), (1, ORANGE_B)]))
    stripes = "".join(f'<rect x="0" y="{y}" width="{w}" height="1" fill="#fff" opacity="0.025"/>'
                      for y in range(0, h, 6))
    body = (f'<rect width="{w}" height="{h}" fill="url(#panel)"/>{stripes}'
            f'<rect x="{w - 2}" y="0" width="2" height="{h}" fill="url(#edge)" opacity="0.8"/>')
    return doc(w, h, body, defs)
