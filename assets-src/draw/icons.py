"""Icons of the bars, the side panel, the lists and the crop screen; switches and small frames."""
from svg import (GOLD, ORANGE_A, ORANGE_B, ORANGE_HIGH, ORANGE_LOW, ball, ball_defs, doc, lin, rad,
                 shadow, text)

_INK = 'fill="none" stroke="#fff" stroke-linecap="round" stroke-linejoin="round"'


def _glyph(w, h, body, vb=24, extra_defs=""):
    """A white line glyph drawn on a 24-unit grid, scaled into w x h, with a soft shadow."""
    s = min(w, h) / vb
    ox, oy = (w - vb * s) / 2, (h - vb * s) / 2
    return doc(w, h, f'<g filter="url(#sh)" transform="translate({ox} {oy}) scale({s})">{body}</g>',
               shadow("sh", dy=0.6, blur=0.5, opacity=0.45) + extra_defs)


def _round_button(w, h, inner, face=("orange",)):
    """An orange disc with a white rim (the kit's button gradient) holding a white glyph."""
    r = min(w, h) / 2 - 1
    defs = (lin("face", [(0, ORANGE_HIGH), (1, ORANGE_LOW)]) + lin("gloss", [(0, "#fff", 0.5), (1, "#fff", 0)])
            + shadow("sh", dy=0.8, blur=0.6, opacity=0.5))
    s = r * 2 / 24 * 0.62
    g = f'<g transform="translate({w / 2 - 12 * s} {h / 2 - 12 * s}) scale({s})">{inner}</g>'
    body = (f'<g filter="url(#sh)"><circle cx="{w / 2}" cy="{h / 2}" r="{r}" fill="url(#face)" stroke="#fff" stroke-width="1.2"/>'
            f'<ellipse cx="{w / 2}" cy="{h / 2 - r * 0.45}" rx="{r * 0.7}" ry="{r * 0.4}" fill="url(#gloss)"/>{g}</g>')
    return doc(w, h, body, defs)


# --- navigation bar and side panel ---

def back_icon():
    w, h = 50, 20
    defs = shadow("sh", dy=0.6, blur=0.5, opacity=0.5)
    body = (f'<g filter="url(#sh)"><rect x="1" y="1" width="48" height="18" rx="9" fill="#fff" fill-opacity="0.12" stroke="#fff" stroke-opacity="0.75"/>'
            f'<path d="M14,5 L8,10 L14,15 M8.5,10 L22,10" {_INK} stroke-width="2"/>'
            + text(35, 14, "BACK", 8.5, weight=700) + "</g>")
    return doc(w, h, body, defs)


def home_dots():
    return doc(29, 19, '<g filter="url(#sh)">' + "".join(
        f'<rect x="3" y="{2.5 + i * 6}" width="23" height="2.6" rx="1.3" fill="#fff"/>' for i in range(3))
        + f'<circle cx="25" cy="3.8" r="3.2" fill="{ORANGE_A}" stroke="#fff" stroke-width="0.8"/></g>',
        shadow("sh", dy=0.6, blur=0.5, opacity=0.5))


def navbar_notifications():
    bell = ('<path d="M6,17 L6,11 C6,7 8.5,4.5 12,4.5 C15.5,4.5 18,7 18,11 L18,17 L20,19 L4,19 Z" '
            'fill="#fff" stroke="#fff" stroke-width="1.2" stroke-linejoin="round"/>'
            '<path d="M10,20.5 Q12,23 14,20.5" fill="none" stroke="#fff" stroke-width="1.6" stroke-linecap="round"/>'
            '<rect x="11" y="2" width="2" height="3" rx="1" fill="#fff"/>')
    return _glyph(29, 32, f'<g transform="translate(0 2)">{bell}</g>', vb=24)


def left_panel_ranking():
    body = (f'<rect x="2" y="13" width="6" height="9" rx="1" fill="#fff" opacity="0.85"/>'
            f'<rect x="9" y="8" width="6" height="14" rx="1" fill="{GOLD}"/>'
            f'<rect x="16" y="15" width="6" height="7" rx="1" fill="#fff" opacity="0.7"/>'
            f'<path d="M12,1.5 l1.3,2.7 2.9,0.4 -2.1,2 0.5,2.9 -2.6,-1.4 -2.6,1.4 0.5,-2.9 -2.1,-2 2.9,-0.4z" fill="{GOLD}"/>')
    return _glyph(23, 23, body)


def left_panel_history():
    body = (f'<circle cx="12" cy="12" r="9" {_INK} stroke-width="2.2"/>'
            f'<path d="M12,7 L12,12 L15.5,14" {_INK} stroke-width="2.2"/>'
            f'<path d="M3,5 L3,9.5 L7.5,9.5" fill="none" stroke="{GOLD}" stroke-width="2" stroke-linecap="round"/>')
    return _glyph(20, 25, body)


def left_panel_store():
    body = (f'<path d="M1.5,3 L5,3 L7.5,15 L19,15 L21.5,6.5 L6,6.5" {_INK} stroke-width="2.2"/>'
            f'<circle cx="9" cy="19.5" r="2" fill="#fff"/><circle cx="17.5" cy="19.5" r="2" fill="#fff"/>'
            f'<path d="M11,10.5 h6" stroke="{GOLD}" stroke-width="2" stroke-linecap="round"/>')
    return _glyph(23, 22, body)


def left_panel_profile():
    body = ('<circle cx="12" cy="7.5" r="5" fill="#fff"/>'
            '<path d="M2.5,23 C2.5,15.5 7,13 12,13 C17,13 21.5,15.5 21.5,23 Z" fill="#fff"/>')
    return _glyph(17, 20, body)


def setting_icon():
    teeth = "".join(f'<rect x="10.3" y="1" width="3.4" height="5" rx="0.8" fill="#fff" transform="rotate({a} 12 12)"/>'
                    for a in range(0, 360, 45))
    body = teeth + f'<circle cx="12" cy="12" r="7.4" fill="#fff"/><circle cx="12" cy="12" r="3.2" fill="{ORANGE_A}"/>'
    return _glyph(20, 20, body)


def more_apps():
    cols = ["#fff", GOLD, ORANGE_B, "#fff"]
    body = "".join(f'<rect x="{2 + (i % 2) * 11}" y="{2 + (i // 2) * 11}" width="9" height="9" rx="2.2" fill="{c}"/>'
                   for i, c in enumerate(cols))
    return _glyph(16, 16, body)


def tabbar():
    w, h = 360, 33
    defs = lin("bar", [(0, "#1b2c4c"), (1, "#08111f")])
    body = (f'<rect width="{w}" height="{h}" fill="url(#bar)" opacity="0.92"/>'
            f'<rect width="{w}" height="1" fill="#fff" opacity="0.25"/>'
            f'<rect y="{h - 1}" width="{w}" height="1" fill="#000" opacity="0.5"/>')
    return doc(w, h, body, defs)


def tab_selected():
    w, h = 20, 33
    defs = lin("sel", [(0, ORANGE_HIGH, 0.95), (1, ORANGE_LOW, 0.95)])
    body = (f'<rect width="{w}" height="{h}" fill="url(#sel)"/>'
            f'<rect width="{w}" height="1" fill="#fff" opacity="0.5"/>'
            f'<rect y="{h - 3}" width="{w}" height="3" fill="{GOLD}"/>')
    return doc(w, h, body, defs)


def transparent(w, h):
    return doc(w, h, "")


# --- lists and rows ---

def icon_play():
    w, h = 21, 18
    defs = lin("face", [(0, ORANGE_HIGH), (1, ORANGE_LOW)]) + shadow("sh", dy=0.6, blur=0.5, opacity=0.5)
    body = (f'<g filter="url(#sh)"><rect x="0.7" y="0.7" width="19.6" height="16.6" rx="4" fill="url(#face)" stroke="#fff" stroke-width="1"/>'
            f'<path d="M8,4.5 L14.5,9 L8,13.5 Z" fill="#fff"/></g>')
    return doc(w, h, body, defs)


def timer():
    w, h = 26, 31
    defs = shadow("sh", dy=0.6, blur=0.5, opacity=0.5)
    body = (f'<g filter="url(#sh)"><rect x="10" y="1" width="6" height="3" rx="1" fill="#fff"/>'
            f'<rect x="11.8" y="3" width="2.4" height="3" fill="#fff"/>'
            f'<path d="M20,7.5 l2.5,-2.5" stroke="#fff" stroke-width="2" stroke-linecap="round"/>'
            f'<circle cx="13" cy="18" r="11" fill="#fff"/><circle cx="13" cy="18" r="8.6" fill="#12284d"/>'
            f'<path d="M13,18 L13,11.5 A6.5,6.5 0 0 1 19.1,20.2 Z" fill="{ORANGE_B}"/>'
            f'<circle cx="13" cy="18" r="1.4" fill="#fff"/></g>')
    return doc(w, h, body, defs)


def challenge_icon():
    """A bat standing upright with a ball at its toe: 'challenge this player'."""
    w, h = 26, 47
    defs = (lin("willow", [(0, "#f6e1b0"), (1, "#d3ad68")], x2=1, y2=0) + ball_defs()
            + shadow("sh", dy=0.8, blur=0.6, opacity=0.5))
    body = (f'<g filter="url(#sh)"><g transform="rotate(12 13 24)">'
            f'<rect x="11.3" y="1" width="3.4" height="13" rx="1.4" fill="#2b2b2b" stroke="#fff" stroke-width="0.6"/>'
            f'<path d="M7.5,14 L18.5,14 L18.5,38 Q13,43 7.5,38 Z" fill="url(#willow)" stroke="#fff" stroke-width="1"/>'
            f'<rect x="12.2" y="17" width="1.6" height="18" rx="0.8" fill="#fff" opacity="0.35"/></g>'
            + ball(7, 40, 5.8) + "</g>")
    return doc(w, h, body, defs)


def delete_icon():
    w, h = 23, 30
    defs = lin("bin", [(0, "#ff5a4a"), (1, "#b3121e")]) + shadow("sh", dy=0.6, blur=0.5, opacity=0.5)
    body = (f'<g filter="url(#sh)"><rect x="8.5" y="1.5" width="6" height="3" rx="1.2" fill="none" stroke="#fff" stroke-width="1.4"/>'
            f'<rect x="1.5" y="4.5" width="20" height="3.2" rx="1.4" fill="#fff"/>'
            f'<path d="M3.5,9 L19.5,9 L18,28 Q17.8,29 16.8,29 L6.2,29 Q5.2,29 5,28 Z" fill="url(#bin)" stroke="#fff" stroke-width="1.2"/>'
            + "".join(f'<path d="M{x},12.5 L{x},25.5" stroke="#fff" stroke-width="1.4" stroke-linecap="round" opacity="0.85"/>'
                      for x in (8.5, 11.5, 14.5)) + "</g>")
    return doc(w, h, body, defs)


def add_icon():
    return _round_button(23, 23, f'<path d="M12,4 L12,20 M4,12 L20,12" {_INK} stroke-width="3.4"/>')


def add_friend_icon():
    inner = ('<circle cx="9" cy="7.5" r="4.2" fill="#fff"/>'
             '<path d="M1.5,21 C1.5,14.5 5,12.5 9,12.5 C13,12.5 16.5,14.5 16.5,21 Z" fill="#fff"/>'
             f'<path d="M19.5,6 L19.5,14 M15.5,10 L23.5,10" {_INK} stroke-width="2.6"/>')
    return _round_button(37, 37, inner)


def edit_icon():
    return _round_button(37, 37, _pencil())


def edit_profile_btn():
    return _round_button(31, 31, _pencil())


def _pencil():
    return ('<path d="M4,20 L5,15 L16,4 L20,8 L9,19 Z" fill="#fff"/>'
            f'<path d="M14,6 L18,10" stroke="{ORANGE_A}" stroke-width="1.6"/>'
            '<path d="M4,20 L5,15 L9,19 Z" fill="#ffe1c4"/>')


def done_btn():
    return _round_button(37, 37, f'<path d="M4.5,12.5 L10,18 L20,6.5" {_INK} stroke-width="3.6"/>')


def cross_btn():
    return _round_button(36, 36, f'<path d="M5.5,5.5 L18.5,18.5 M18.5,5.5 L5.5,18.5" {_INK} stroke-width="3.6"/>')


def next_btn():
    w, h = 49, 21
    defs = (lin("face", [(0, ORANGE_HIGH), (1, ORANGE_LOW)]) + lin("gloss", [(0, "#fff", 0.45), (1, "#fff", 0)])
            + shadow("sh", dy=0.8, blur=0.6, opacity=0.5))
    body = (f'<g filter="url(#sh)"><rect x="0.7" y="0.7" width="47.6" height="19.6" rx="9.8" fill="url(#face)" stroke="#fff" stroke-width="1.1"/>'
            f'<rect x="3" y="2" width="43" height="7.5" rx="3.7" fill="url(#gloss)"/>'
            + text(20, 14.4, "NEXT", 9.5, weight=800)
            + f'<path d="M36.5,6.5 L40.5,10.5 L36.5,14.5" {_INK} stroke-width="2"/></g>')
    return doc(w, h, body, defs)


def search_icon():
    w = h = 50
    defs = (rad("lens", [(0, "#bfe3ff", 0.35), (1, "#5aa2ff", 0.15)], cx=0.4, cy=0.35)
            + lin("handle", [(0, ORANGE_HIGH), (1, ORANGE_LOW)]) + shadow("sh", dy=1, blur=1, opacity=0.5))
    body = (f'<g filter="url(#sh)"><path d="M31,31 L45,45" stroke="url(#handle)" stroke-width="8" stroke-linecap="round"/>'
            f'<path d="M31,31 L45,45" stroke="#fff" stroke-width="1.2" stroke-linecap="round" opacity="0.5"/>'
            f'<circle cx="20" cy="20" r="15" fill="url(#lens)" stroke="#fff" stroke-width="4.5"/>'
            f'<path d="M11,17 A9.5,9.5 0 0 1 18,10.5" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" opacity="0.8"/></g>')
    return doc(w, h, body, defs)


def search_bar():
    w, h = 315, 25
    defs = lin("field", [(0, "#ffffff", 0.28), (1, "#ffffff", 0.14)])
    body = (f'<rect x="0.75" y="0.75" width="{w - 1.5}" height="{h - 1.5}" rx="{h / 2 - 0.75}" fill="url(#field)" '
            f'stroke="#fff" stroke-opacity="0.8" stroke-width="1.2"/>'
            f'<circle cx="15" cy="11.5" r="5" fill="none" stroke="#fff" stroke-width="1.8"/>'
            f'<path d="M18.6,15.1 L22,18.5" stroke="#fff" stroke-width="2" stroke-linecap="round"/>')
    return doc(w, h, body, defs)


def popup():
    w, h = 300, 300
    defs = (lin("card", [(0, "#14305c"), (1, "#0a1730")]) + lin("head", [(0, ORANGE_HIGH), (1, ORANGE_LOW)])
            + shadow("sh", dy=3, blur=3, opacity=0.6))
    body = (f'<g filter="url(#sh)"><rect x="4" y="4" width="{w - 8}" height="{h - 10}" rx="14" fill="url(#card)" '
            f'stroke="#fff" stroke-opacity="0.9" stroke-width="2"/>'
            f'<path d="M5,18 Q5,5 18,5 L{w - 18},5 Q{w - 5},5 {w - 5},18 L{w - 5},44 L5,44 Z" fill="url(#head)"/>'
            f'<rect x="5" y="44" width="{w - 10}" height="1.5" fill="{GOLD}"/>'
            + text(w / 2, 31, "DID YOU KNOW?", 15, weight=800, extra='letter-spacing="1"') + "</g>")
    return doc(w, h, body, defs)


def circle(d):
    """A white ring the screens tint; the value is written inside it."""
    defs = rad("disc", [(0, "#ffffff", 0.06), (0.8, "#ffffff", 0.16), (1, "#ffffff", 0.3)])
    r = d / 2
    sw = d * 0.075
    body = (f'<circle cx="{r}" cy="{r}" r="{r - sw / 2 - 0.5}" fill="url(#disc)" stroke="#fff" stroke-width="{sw}"/>'
            f'<circle cx="{r}" cy="{r}" r="{r - sw - 2}" fill="none" stroke="#fff" stroke-width="0.8" opacity="0.55"/>')
    return doc(d, d, body, defs)


def switch(on):
    w, h = 52, 22
    if on:
        defs = lin("track", [(0, ORANGE_HIGH), (1, ORANGE_LOW)])
        label, lx, kx = "ON", 18, w - 11
    else:
        defs = lin("track", [(0, "#7d8796"), (1, "#4a5361")])
        label, lx, kx = "OFF", 33, 11
    defs += lin("knob", [(0, "#ffffff"), (1, "#d9dde3")]) + shadow("sh", dy=0.6, blur=0.6, opacity=0.5)
    body = (f'<rect x="0.7" y="0.7" width="{w - 1.4}" height="{h - 1.4}" rx="{h / 2 - 0.7}" fill="url(#track)" stroke="#fff" stroke-width="1.2"/>'
            + text(lx, 14.6, label, 9, weight=800)
            + f'<circle cx="{kx}" cy="11" r="8" fill="url(#knob)" filter="url(#sh)"/>')
    return doc(w, h, body, defs)


# --- crop screen ---

def crop_icon():
    body = (f'<path d="M6,1.5 L6,18 L22.5,18 M1.5,6 L18,6 L18,22.5" {_INK} stroke-width="2.6"/>')
    return _glyph(34, 34, body)


def cross_icon():
    return _glyph(24, 24, f'<path d="M5,5 L19,19 M19,5 L5,19" {_INK} stroke-width="3"/>')


def rotate_icon():
    body = (f'<path d="M19.5,13 A8,8 0 1 1 14,5.4" {_INK} stroke-width="2.6"/>'
            f'<path d="M12,1.5 L16.5,5.5 L12,9.5" {_INK} stroke-width="2.6"/>')
    return _glyph(29, 33, body)


def crop_area():
    """The crop frame: corner brackets, a rule-of-thirds grid, clear in the middle."""
    w = h = 320
    c, t = 34, 5
    corners = (f'M{t / 2},{c} L{t / 2},{t / 2} L{c},{t / 2} M{w - c},{t / 2} L{w - t / 2},{t / 2} L{w - t / 2},{c} '
               f'M{w - t / 2},{h - c} L{w - t / 2},{h - t / 2} L{w - c},{h - t / 2} M{c},{h - t / 2} L{t / 2},{h - t / 2} L{t / 2},{h - c}')
    grid = "".join(f'<path d="M{x},0 L{x},{h}" stroke="#fff" stroke-width="0.8" opacity="0.45"/>' for x in (w / 3, 2 * w / 3))
    grid += "".join(f'<path d="M0,{y} L{w},{y}" stroke="#fff" stroke-width="0.8" opacity="0.45"/>' for y in (h / 3, 2 * h / 3))
    body = (f'<rect x="0.75" y="0.75" width="{w - 1.5}" height="{h - 1.5}" fill="none" stroke="#fff" stroke-width="1.5" opacity="0.9"/>'
            f'{grid}<path d="{corners}" fill="none" stroke="{ORANGE_B}" stroke-width="{t}" stroke-linecap="square"/>')
    return doc(w, h, body)
