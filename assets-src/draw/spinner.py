"""The busy spinner's sprite sheet: 88 frames of one turn of a cricket ball trailing an orange arc."""
import math

from svg import GOLD, ball, ball_defs, doc

FRAMES = 88
FRAME = 97
BORDER = 2   # clear border round the sheet
PADDING = 2  # clear gap between frames
COLUMNS = 10
SHEET_W = BORDER * 2 + COLUMNS * FRAME + (COLUMNS - 1) * PADDING          # 992
ROWS = math.ceil(FRAMES / COLUMNS)
SHEET_H = BORDER * 2 + ROWS * FRAME + (ROWS - 1) * PADDING                # 893


def stored_names():
    """Frame names in the order they are stored on the sheet: the text order of "1" … "88"."""
    return sorted((str(n) for n in range(1, FRAMES + 1)))


def frame_rects():
    out = []
    for i, name in enumerate(stored_names()):
        col, row = i % COLUMNS, i // COLUMNS
        out.append({"name": name, "x": BORDER + col * (FRAME + PADDING), "y": BORDER + row * (FRAME + PADDING),
                    "w": FRAME, "h": FRAME})
    return out


def _tail(cx, cy, r):
    """The comet tail behind the ball: short arc pieces fading out and thinning."""
    out = f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="#fff" stroke-width="3" opacity="0.14"/>'
    pieces = 30
    sweep = 250.0
    for k in range(pieces):
        a0 = math.radians(-90 - sweep * k / pieces)
        a1 = math.radians(-90 - sweep * (k + 1) / pieces - 0.6)
        x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
        x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
        t = k / pieces
        col = _mix("#ed4125", GOLD, min(1.0, t * 1.6))
        out += (f'<path d="M{x0:.2f},{y0:.2f} A{r},{r} 0 0 0 {x1:.2f},{y1:.2f}" fill="none" stroke="{col}" '
                f'stroke-width="{7 - 5 * t:.2f}" stroke-linecap="round" opacity="{(1 - t) ** 1.4:.3f}"/>')
    return out


def _mix(a, b, t):
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(int(x + (y - x) * t) for x, y in zip(ca, cb))


def frame_svg(name):
    """One frame: frame "n" shows the turn (n - 1) / 88."""
    half = FRAME / 2
    r = 36
    turn = (int(name) - 1) * 360.0 / FRAMES
    body = f'<g transform="rotate({turn:.4f} {half} {half})">{_tail(half, half, r)}{ball(half, half - r, 10.5)}</g>'
    return doc(FRAME, FRAME, body, ball_defs())
