"""The Wickora logo, the congratulation banner and cup, the multiplier badges."""
from svg import (BALL_DARK, GOLD, GOLD_DARK, ORANGE_A, ORANGE_B, ORANGE_HIGH, ORANGE_LOW, ball,
                 ball_defs, doc, lin, rad, shadow, stumps, text)


def _bat(x, y, length, angle, width):
    """A cricket bat, handle at (x, y), pointing down at the given angle."""
    hl = length * 0.3
    return (f'<g transform="rotate({angle} {x} {y})">'
            f'<rect x="{x - width * 0.13}" y="{y}" width="{width * 0.26}" height="{hl}" rx="{width * 0.1}" fill="#2b2b2b"/>'
            f'<path d="M{x - width / 2},{y + hl} L{x + width / 2},{y + hl} L{x + width / 2},{y + length - width * 0.4} '
            f'Q{x},{y + length + width * 0.25} {x - width / 2},{y + length - width * 0.4} Z" fill="url(#willow)" '
            f'stroke="#8a6328" stroke-width="{width * 0.06}"/>'
            f'<rect x="{x - width * 0.08}" y="{y + hl + width * 0.3}" width="{width * 0.16}" height="{length * 0.55}" '
            f'rx="{width * 0.08}" fill="#fff" opacity="0.25"/></g>')


def _logo_defs():
    return (ball_defs() + lin("willow", [(0, "#f6e1b0"), (1, "#d8b574")], x2=1, y2=0)
            + lin("word", [(0, "#fff2c9"), (0.45, GOLD), (1, ORANGE_B)])
            + lin("wordedge", [(0, ORANGE_A), (1, BALL_DARK)])
            + shadow("drop", dy=2, blur=1.6, opacity=0.6)
            + rad("burst", [(0, "#ffd27a", 0.55), (1, "#ffd27a", 0)]))


def splash_logo():
    w, h = 215, 157
    cx = w / 2
    emblem = (f'<circle cx="{cx}" cy="52" r="56" fill="url(#burst)"/>'
              + _bat(cx - 34, 6, 86, -38, 17) + _bat(cx + 34, 6, 86, 38, 17)
              + stumps(cx - 15, 16, 30, 62) + ball(cx, 64, 21))
    word = (text(cx, 128, "WICKORA", 41, fill="url(#word)", weight=800,
                 extra='stroke="url(#wordedge)" stroke-width="2.2" paint-order="stroke" letter-spacing="1"'))
    tag = (f'<rect x="{cx - 58}" y="136" width="116" height="15" rx="7.5" fill="url(#tag)"/>'
           + text(cx, 147.5, "CRICKET TRIVIA", 10, weight=700, extra='letter-spacing="2"'))
    defs = _logo_defs() + lin("tag", [(0, ORANGE_HIGH), (1, ORANGE_LOW)])
    return doc(w, h, f'<g filter="url(#drop)">{emblem}{word}{tag}</g>', defs)


def top_logo():
    w, h = 42, 33
    body = (f'<circle cx="21" cy="16.5" r="16" fill="url(#burst)"/>'
            + _bat(9, 1.5, 31, -34, 7.5) + _bat(33, 1.5, 31, 34, 7.5) + stumps(14.5, 2, 13, 27)
            + ball(21, 19.5, 10.5))
    return doc(w, h, f'<g filter="url(#drop)">{body}</g>', _logo_defs().replace('dy="2"', 'dy="0.6"'))


def congratulation():
    w, h = 252, 56
    defs = (lin("ribbon", [(0, ORANGE_HIGH), (1, ORANGE_LOW)]) + lin("fold", [(0, "#a5250f"), (1, "#6d1608")])
            + lin("word", [(0, "#ffffff"), (1, "#ffe9a8")]) + shadow("drop", dy=1.5, blur=1.2, opacity=0.5))
    body = (f'<path d="M4,18 L34,18 L34,50 L4,50 L16,34 Z" fill="url(#fold)"/>'
            f'<path d="M248,18 L218,18 L218,50 L248,50 L236,34 Z" fill="url(#fold)"/>'
            f'<path d="M24,8 Q126,-2 228,8 L228,44 Q126,34 24,44 Z" fill="url(#ribbon)" stroke="{GOLD}" stroke-width="1.5"/>'
            + text(126, 32, "CONGRATULATIONS!", 19, fill="url(#word)", weight=800,
                   extra='stroke="#7a1a08" stroke-width="1.2" paint-order="stroke"'))
    return doc(w, h, f'<g filter="url(#drop)">{body}</g>', defs)


def cup():
    w, h = 293, 195
    cx = w / 2
    defs = (lin("gold", [(0, "#fff1b0"), (0.35, GOLD), (0.7, GOLD_DARK), (1, "#8a5a12")], x2=1, y2=0)
            + lin("goldv", [(0, "#ffe58a"), (1, GOLD_DARK)])
            + rad("shine", [(0, "#fff7cf", 0.8), (1, "#fff7cf", 0)])
            + lin("base", [(0, "#3a2a14"), (1, "#1a1208")])
            + ball_defs() + shadow("drop", dy=3, blur=2.5, opacity=0.55))
    laurel = ""
    for side in (-1, 1):
        for i in range(7):
            a = 200 + i * 17 if side < 0 else -20 - i * 17
            import math
            r = 78
            x = cx + side * 0 + r * math.cos(math.radians(a)) * 1.15
            y = 100 - r * math.sin(math.radians(a)) * 0.9
            rot = (-a + 90) if side < 0 else (-a - 90)
            laurel += (f'<ellipse cx="{x:.1f}" cy="{y:.1f}" rx="12" ry="5" fill="#3fa25a" stroke="#1f6b35" '
                       f'stroke-width="1" transform="rotate({rot:.0f} {x:.1f} {y:.1f})"/>')
    body = (f'<ellipse cx="{cx}" cy="80" rx="120" ry="80" fill="url(#shine)" opacity="0.5"/>{laurel}'
            # handles
            f'<path d="M{cx - 42},40 C{cx - 82},36 {cx - 80},92 {cx - 34},98" fill="none" stroke="url(#goldv)" stroke-width="8"/>'
            f'<path d="M{cx + 42},40 C{cx + 82},36 {cx + 80},92 {cx + 34},98" fill="none" stroke="url(#goldv)" stroke-width="8"/>'
            # bowl
            f'<path d="M{cx - 50},22 L{cx + 50},22 C{cx + 52},80 {cx + 30},112 {cx + 8},120 L{cx - 8},120 '
            f'C{cx - 30},112 {cx - 52},80 {cx - 50},22 Z" fill="url(#gold)" stroke="#8a5a12" stroke-width="1.5"/>'
            f'<ellipse cx="{cx}" cy="22" rx="50" ry="7" fill="#ffe9a0" stroke="#8a5a12" stroke-width="1.5"/>'
            f'<path d="M{cx - 36},34 C{cx - 34},70 {cx - 24},96 {cx - 10},108" fill="none" stroke="#fff" stroke-width="4" opacity="0.4"/>'
            + ball(cx, 66, 15) +
            # stem and plinth
            f'<rect x="{cx - 7}" y="118" width="14" height="24" fill="url(#gold)"/>'
            f'<path d="M{cx - 28},148 Q{cx},136 {cx + 28},148 Z" fill="url(#goldv)"/>'
            f'<rect x="{cx - 44}" y="148" width="88" height="36" rx="4" fill="url(#base)" stroke="{GOLD_DARK}" stroke-width="2"/>'
            f'<rect x="{cx - 30}" y="158" width="60" height="16" rx="2" fill="url(#goldv)"/>'
            + text(cx, 170.5, "CHAMPION", 9, fill="#3a2a14", weight=800, extra='letter-spacing="1"'))
    return doc(w, h, f'<g filter="url(#drop)">{body}</g>', defs)


# Badge colours grow hotter with the factor.
_MULT = {1: ("#9aa6b8", "#5d6778"), 2: ("#4cc46e", "#1d7a3b"), 3: ("#4f9dff", "#1f56c2"),
         4: ("#b072ff", "#6b2fc4"), 5: ("#ff8a2b", "#e0300f")}


def multiplier(n, w, h):
    top, low = _MULT[n]
    defs = lin("face", [(0, top), (1, low)]) + lin("gloss", [(0, "#fff", 0.55), (1, "#fff", 0)])
    r = h / 2
    body = (f'<rect x="0.6" y="0.6" width="{w - 1.2}" height="{h - 1.2}" rx="{r - 0.6}" fill="url(#face)" stroke="#fff" stroke-width="1.2"/>'
            f'<rect x="2.5" y="1.8" width="{w - 5}" height="{h * 0.42}" rx="{h * 0.21}" fill="url(#gloss)"/>'
            + text(w / 2, h * 0.74, f"{n}x", h * 0.66, weight=800,
                   extra='stroke="#000" stroke-opacity="0.35" stroke-width="1" paint-order="stroke"'))
    if n == 5:  # a spark on the strongest
        body += f'<path d="M{w - 9},3 l1.2,2.6 2.6,1.2 -2.6,1.2 -1.2,2.6 -1.2,-2.6 -2.6,-1.2 2.6,-1.2 z" fill="#fff5b0"/>'
    return doc(w, h, body, defs)
