"""Player pictures: the default avatar, the 14 built-in avatars, backdrop, ring and masks."""
import random

from svg import GOLD, ORANGE_B, ORANGE_HIGH, ORANGE_LOW, doc, lin, rad

_SKIN = ["#f2d0b1", "#e3b48f", "#c98e63", "#a86c45", "#7d4b2c", "#5a3520"]
_JERSEY = ["#1f5fbf", "#f2c230", "#1d8a44", "#0d2a66", "#d83a2a", "#6b2fa8", "#0f9aa8",
           "#ff7a1a", "#1b1b1b", "#2e7bd6", "#b3121e", "#3f9e4f", "#f0f0f0", "#7a4b1e"]
_BACK = [("#2a5fa8", "#0d2147"), ("#1d7a38", "#0b3d1c"), ("#ed742b", "#ed3918"), ("#5a3aa8", "#1e1250"),
         ("#0f8a9a", "#063a44"), ("#b8811d", "#5e3e08"), ("#a8324a", "#4a0d1c")]


def _person(size, skin, jersey, helmet, back, beard, cap, seed):
    rnd = random.Random(seed)
    s = size / 100
    defs = (lin("bk", [(0, back[0]), (1, back[1])]) + lin("jersey", [(0, jersey), (1, _shade(jersey, 0.7))])
            + lin("helmet", [(0, helmet), (1, _shade(helmet, 0.6))])
            + rad("light", [(0, "#fff", 0.35), (1, "#fff", 0)], cx=0.5, cy=0.25, r=0.6))
    g = (f'<rect width="100" height="100" fill="url(#bk)"/><rect width="100" height="100" fill="url(#light)"/>'
         f'<path d="M14,100 C16,80 30,72 50,72 C70,72 84,80 86,100 Z" fill="url(#jersey)"/>'
         f'<path d="M40,73 L50,84 L60,73" fill="none" stroke="#fff" stroke-width="2.5" opacity="0.85"/>'
         f'<rect x="43" y="60" width="14" height="14" rx="4" fill="{_shade(skin, 0.88)}"/>'
         f'<ellipse cx="50" cy="50" rx="17" ry="19" fill="{skin}"/>'
         f'<ellipse cx="33.5" cy="52" rx="3" ry="4.5" fill="{_shade(skin, 0.9)}"/>'
         f'<ellipse cx="66.5" cy="52" rx="3" ry="4.5" fill="{_shade(skin, 0.9)}"/>'
         f'<circle cx="43.5" cy="51" r="2.2" fill="#2a1a10"/><circle cx="56.5" cy="51" r="2.2" fill="#2a1a10"/>'
         f'<path d="M44,60.5 Q50,{64.5 + rnd.uniform(0, 1.5):.1f} 56,60.5" fill="none" stroke="#6a2f20" stroke-width="1.8" stroke-linecap="round"/>')
    if beard:
        g += f'<path d="M33.5,52 Q35,70 50,70 Q65,70 66.5,52 Q60,63 50,63.5 Q40,63 33.5,52 Z" fill="#2a1a10" opacity="0.85"/>'
    if cap:
        g += (f'<path d="M32,45 C32,28 68,28 68,45 Z" fill="url(#helmet)"/>'
              f'<path d="M30,45 L76,45 Q72,49 60,48 L32,48 Z" fill="{_shade(helmet, 0.5)}"/>'
              f'<circle cx="50" cy="30.5" r="1.6" fill="{_shade(helmet, 0.5)}"/>')
    else:
        g += (f'<path d="M30,50 C28,26 72,26 70,50 L70,44 C70,36 62,34 50,34 C38,34 30,36 30,44 Z" fill="url(#helmet)"/>'
              f'<path d="M29,46 C28,24 72,24 71,46 L66,46 C66,36 60,33 50,33 C40,33 34,36 34,46 Z" fill="url(#helmet)" stroke="{_shade(helmet, 0.5)}" stroke-width="0.8"/>'
              f'<path d="M28,46 L72,46" stroke="{_shade(helmet, 0.45)}" stroke-width="3.5" stroke-linecap="round"/>'
              f'<path d="M33,49 Q50,76 67,49 M36,58 Q50,66 64,58 M50,47 L50,69" fill="none" stroke="#c9ced6" stroke-width="1.6" opacity="0.9"/>')
        g += f'<path d="M40,29 Q50,26 60,29" fill="none" stroke="#fff" stroke-width="2" opacity="0.35"/>'
    return doc(size, size, f'<g transform="scale({s})">{g}</g>', defs)


def _shade(hex_, f):
    r, g, b = (int(hex_[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02x%02x%02x" % (int(r * f), int(g * f), int(b * f))


def default_avatar(size=118):
    """The neutral stand-in: a player silhouette on the app's night blue."""
    defs = (lin("bk", [(0, "#2b4d80"), (1, "#0d2147")]) + lin("fig", [(0, "#d9e2ef"), (1, "#9fb0c8")]))
    s = size / 100
    g = ('<rect width="100" height="100" fill="url(#bk)"/>'
         '<circle cx="50" cy="40" r="17" fill="url(#fig)"/>'
         '<path d="M16,100 C18,74 32,64 50,64 C68,64 82,74 84,100 Z" fill="url(#fig)"/>'
         f'<path d="M40,66 L50,76 L60,66" fill="none" stroke="{ORANGE_B}" stroke-width="3"/>')
    return doc(size, size, f'<g transform="scale({s})">{g}</g>', defs)


def avatar(n, size=107):
    i = n - 1
    rnd = random.Random(100 + n)
    return _person(size, _SKIN[(i * 5) % len(_SKIN)], _JERSEY[i], rnd.choice(["#0d2a66", "#1b1b1b", "#1d5a2c", "#7a1010", "#123c7a"]),
                   _BACK[i % len(_BACK)], beard=(n in (3, 7, 10, 13)), cap=(n % 4 == 2), seed=n)


def avatar_back(size=118):
    defs = rad("bk", [(0, "#3a5f96"), (0.7, "#142a52"), (1, "#0a1733")])
    return doc(size, size, f'<rect width="{size}" height="{size}" fill="url(#bk)"/>', defs)


def ring(size=118):
    """The frame over a round player picture: orange rim, gold edge, clear inside."""
    r = size / 2
    defs = lin("rim", [(0, ORANGE_HIGH), (1, ORANGE_LOW)], x2=0.3, y2=1) + lin("edge", [(0, "#fff3c4"), (1, GOLD)])
    body = (f'<circle cx="{r}" cy="{r}" r="{r - 3.2}" fill="none" stroke="url(#rim)" stroke-width="5.6"/>'
            f'<circle cx="{r}" cy="{r}" r="{r - 0.6}" fill="none" stroke="url(#edge)" stroke-width="1.2"/>'
            f'<circle cx="{r}" cy="{r}" r="{r - 6.2}" fill="none" stroke="#fff" stroke-width="1" opacity="0.9"/>')
    return doc(size, size, body, defs)


def circle_mask(size=124, d=118):
    """White disc of diameter d on black; the black border keeps edges hidden when the mask is scaled."""
    r = size / 2
    return doc(size, size, f'<rect width="{size}" height="{size}" fill="#000"/><circle cx="{r}" cy="{r}" r="{d / 2}" fill="#fff"/>')


def square_mask(size=328, side=320):
    o = (size - side) / 2
    return doc(size, size, f'<rect width="{size}" height="{size}" fill="#000"/><rect x="{o}" y="{o}" width="{side}" height="{side}" fill="#fff"/>')

