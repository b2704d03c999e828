"""Small helpers for writing SVG by hand, and the palette every picture shares."""

# The look of the whole set: a floodlit stadium at night over a deep green field,
# red-orange buttons like the UI kit's gradient, gold for rewards.
SKY_TOP = "#050b1f"
SKY_MID = "#0d2147"
SKY_LOW = "#1c3f6e"
FIELD_DARK = "#0b3d1c"
FIELD = "#13602b"
FIELD_LIGHT = "#1d7a38"
ORANGE_LOW = "#ed3918"   # (237, 57, 24), the button face at the bottom
ORANGE_HIGH = "#ed742b"  # (237, 116, 43), the button face at the top
ORANGE_A = "#ed4125"     # (237, 65, 37)
ORANGE_B = "#ec7128"     # (236, 113, 40)
GOLD = "#f7c843"
GOLD_DARK = "#b8811d"
BALL_RED = "#b3121e"
BALL_DARK = "#6e0911"
WHITE = "#ffffff"
FONT = "Open Sans"


def doc(w, h, body, defs=""):
    """A complete SVG document of w x h content units."""
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
        f"<defs>{defs}</defs>{body}</svg>\n"
    )


def lin(id_, stops, x1=0, y1=0, x2=0, y2=1):
    """A linear gradient; stops are (offset, colour) or (offset, colour, opacity)."""
    s = "".join(_stop(st) for st in stops)
    return f'<linearGradient id="{id_}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">{s}</linearGradient>'


def rad(id_, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
    fx = cx if fx is None else fx
    fy = cy if fy is None else fy
    s = "".join(_stop(st) for st in stops)
    return f'<radialGradient id="{id_}" cx="{cx}" cy="{cy}" r="{r}" fx="{fx}" fy="{fy}">{s}</radialGradient>'


def _stop(st):
    op = st[2] if len(st) > 2 else 1
    return f'<stop offset="{st[0]}" stop-color="{st[1]}" stop-opacity="{op}"/>'


def shadow(id_, dy=1, blur=1.0, opacity=0.5):
    return (
        f'<filter id="{id_}" x="-30%" y="-30%" width="160%" height="160%">'
        f'<feGaussianBlur in="SourceAlpha" stdDeviation="{blur}"/>'
        f'<feOffset dy="{dy}" result="b"/>'
        f'<feComponentTransfer><feFuncA type="linear" slope="{opacity}"/></feComponentTransfer>'
        f'<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
    )


def glow(id_, blur=2.0):
    return (
        f'<filter id="{id_}" x="-50%" y="-50%" width="200%" height="200%">'
        f'<feGaussianBlur stdDeviation="{blur}"/></filter>'
    )


def text(x, y, s, size, fill=WHITE, weight=700, anchor="middle", extra=""):
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return (
        f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
        f'text-anchor="{anchor}" fill="{fill}" {extra}>{s}</text>'
    )


def ball(cx, cy, r, seam_angle=-30, id_="ball"):
    """A red cricket ball with its stitched seam; needs ball_defs(id_) in defs."""
    seam = (
        f'<g transform="rotate({seam_angle} {cx} {cy})">'
        f'<path d="M{cx - r * 0.18},{cy - r * 0.97} Q{cx - r * 0.42},{cy} {cx - r * 0.18},{cy + r * 0.97}" '
        f'fill="none" stroke="#f3e6c8" stroke-width="{r * 0.07}" stroke-dasharray="{r * 0.09} {r * 0.07}"/>'
        f'<path d="M{cx + r * 0.18},{cy - r * 0.97} Q{cx + r * 0.42},{cy} {cx + r * 0.18},{cy + r * 0.97}" '
        f'fill="none" stroke="#f3e6c8" stroke-width="{r * 0.07}" stroke-dasharray="{r * 0.09} {r * 0.07}"/>'
        f'<path d="M{cx},{cy - r} Q{cx - r * 0.3},{cy} {cx},{cy + r}" fill="none" '
        f'stroke="{BALL_DARK}" stroke-width="{r * 0.05}" opacity="0.6"/></g>'
    )
    return (
        f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#{id_})"/>{seam}'
        f'<ellipse cx="{cx - r * 0.35}" cy="{cy - r * 0.4}" rx="{r * 0.32}" ry="{r * 0.2}" '
        f'fill="#fff" opacity="0.28" transform="rotate(-35 {cx - r * 0.35} {cy - r * 0.4})"/>'
    )


def ball_defs(id_="ball"):
    return rad(id_, [(0, "#e23a3a"), (0.55, BALL_RED), (1, BALL_DARK)], cx=0.38, cy=0.35, r=0.7)


def stumps(x, y, w, h, fill="#f4e7c8", stroke="#7a5a24"):
    """Three stumps with bails, top-left at (x, y)."""
    sw = w * 0.18
    gap = (w - 3 * sw) / 2
    out = ""
    for i in range(3):
        sx = x + i * (sw + gap)
        out += f'<rect x="{sx}" y="{y + h * 0.08}" width="{sw}" height="{h * 0.92}" rx="{sw * 0.35}" fill="{fill}" stroke="{stroke}" stroke-width="{sw * 0.12}"/>'
    out += f'<rect x="{x - sw * 0.2}" y="{y}" width="{w * 0.52}" height="{h * 0.06}" rx="{h * 0.03}" fill="{fill}" stroke="{stroke}" stroke-width="{sw * 0.1}"/>'
    out += f'<rect x="{x + w * 0.5}" y="{y}" width="{w * 0.52}" height="{h * 0.06}" rx="{h * 0.03}" fill="{fill}" stroke="{stroke}" stroke-width="{sw * 0.1}"/>'
    return out
