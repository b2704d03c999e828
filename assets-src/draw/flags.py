"""Round flag badges: flag-icons' square artwork (MIT) clipped to a disc, plus our own where none exists."""
import os
import re

from svg import doc, lin, rad

# The app's 195 country names, letter for letter, each with its flag-icons code;
# None means we draw the flag ourselves.
COUNTRIES = [
    ("Afghanistan", "af"), ("Algeria", "dz"), ("Angola", "ao"), ("Antigua & Barbuda", "ag"),
    ("Argentina", "ar"), ("Armenia", "am"), ("Australia", "au"), ("Austria", "at"), ("Azerbaijan", "az"),
    ("Bahamas", "bs"), ("Bahrain", "bh"), ("Bangladesh", "bd"), ("Barbados", "bb"), ("Belarus", "by"),
    ("Belgium", "be"), ("Belize", "bz"), ("Benin", "bj"), ("Bhutan", "bt"), ("Bolivia", "bo"),
    ("Bosnia & Herzegovina", "ba"), ("Botswana", "bw"), ("Brazil", "br"), ("Brunei", "bn"),
    ("Bulgaria", "bg"), ("Burkina Faso", "bf"), ("Burundi", "bi"), ("Cambodja", "kh"), ("Cameroon", "cm"),
    ("Canada", "ca"), ("Cape Verde", "cv"), ("Central African Republic", "cf"), ("Chad", "td"),
    ("Chile", "cl"), ("China", "cn"), ("Colombia", "co"), ("Comoros", "km"), ("Congo Brazzaville", "cg"),
    ("Congo Kinshasa(Zaire)", "cd"), ("Costa Rica", "cr"), ("Cote D'Ivoire", "ci"), ("Croatia", "hr"),
    ("Cuba", "cu"), ("Cyprus", "cy"), ("Czech Republic", "cz"), ("Denmark", "dk"), ("Djibouti", "dj"),
    ("Dominica", "dm"), ("Dominican Republic", "do"), ("Ecuador", "ec"), ("Egypt", "eg"),
    ("El Salvador", "sv"), ("Eritrea", "er"), ("Estonia", "ee"), ("Ethiopia", "et"), ("Fiji", "fj"),
    ("Finland", "fi"), ("France", "fr"), ("Gabon", "ga"), ("Gambia", "gm"), ("Georgia", "ge"),
    ("Germany", "de"), ("Ghana", "gh"), ("Greece", "gr"), ("Grenada", "gd"), ("Guatemala", "gt"),
    ("Guinea", "gn"), ("Guinea Bissau", "gw"), ("Guyana", "gy"), ("Haiti", "ht"), ("Honduras", "hn"),
    ("Hong Kong", "hk"), ("Hungary", "hu"), ("Iceland", "is"), ("India", "in"), ("Indonesia", "id"),
    ("Iran", "ir"), ("Iraq", "iq"), ("Ireland", "ie"), ("Italy", "it"), ("Jamaica", "jm"), ("Japan", "jp"),
    ("Jordan", "jo"), ("Kazakhstan", "kz"), ("Kenya", "ke"), ("Kiribati", "ki"), ("Kuwait", "kw"),
    ("Kyrgyzstan", "kg"), ("Laos", "la"), ("Latvia", "lv"), ("Lebanon", "lb"), ("Lesotho", "ls"),
    ("Liberia", "lr"), ("Libya", "ly"), ("Liechtenstein", "li"), ("Lithuania", "lt"), ("Luxembourg", "lu"),
    ("Macedonia", "mk"), ("Madagascar", "mg"), ("Malawi", "mw"), ("Malaysia", "my"), ("Maldives", "mv"),
    ("Mali", "ml"), ("Malta", "mt"), ("Marshall Islands", "mh"), ("Mauritania", "mr"), ("Mauritius", "mu"),
    ("Mexico", "mx"), ("Micronesia", "fm"), ("Moldova", "md"), ("Monaco", "mc"), ("Mongolia", "mn"),
    ("Montenegro", "me"), ("Morocco", "ma"), ("Mozambique", "mz"), ("Myanmar(Burma)", "mm"),
    ("Namibia", "na"), ("Nauru", "nr"), ("Nepal", "np"), ("Netherlands", "nl"),
    ("Netherlands Antilles", None), ("New Zealand", "nz"), ("Nicaragua", "ni"), ("Niger", "ne"),
    ("Nigeria", "ng"), ("North Korea", "kp"), ("Norway", "no"), ("Oman", "om"), ("Pakistan", "pk"),
    ("Palau", "pw"), ("Palestine", "ps"), ("Panama", "pa"), ("Papua New Guinea", "pg"), ("Paraguay", "py"),
    ("Peru", "pe"), ("Philippines", "ph"), ("Poland", "pl"), ("Portugal", "pt"), ("Qatar", "qa"),
    ("Romania", "ro"), ("Russian Federation", "ru"), ("Rwanda", "rw"), ("Saint Lucia", "lc"),
    ("Samoa", "ws"), ("San Marino", "sm"), ("Sao Tome & Principe", "st"), ("Saudi Arabia", "sa"),
    ("Scotland", "gb-sct"), ("Senegal", "sn"), ("Serbia", "rs"), ("Seychelles", "sc"),
    ("Sierra Leone", "sl"), ("Singapore", "sg"), ("Slovakia", "sk"), ("Slovenia", "si"),
    ("Solomon Islands", "sb"), ("Somalia", "so"), ("South Africa", "za"), ("Southern Sudan", "ss"),
    ("South Korea", "kr"), ("Spain", "es"), ("Sri Lanka", "lk"), ("St Kitts & Nevis", "kn"),
    ("St Vincent & The Grenadines", "vc"), ("Sudan", "sd"), ("Suriname", "sr"), ("Swaziland", "sz"),
    ("Sweden", "se"), ("Switzerland", "ch"), ("Syria", "sy"), ("Taiwan", "tw"), ("Tajikistan", "tj"),
    ("Tanzania", "tz"), ("Thailand", "th"), ("Timor Leste", "tl"), ("Togo", "tg"), ("Tonga", "to"),
    ("Trinidad & Tobago", "tt"), ("Tunisia", "tn"), ("Turkey", "tr"), ("Turkmenistan", "tm"),
    ("Tuvalu", "tv"), ("Uganda", "ug"), ("Ukraine", "ua"), ("United Arab Emirates", "ae"),
    ("United Kingdom(Great Britain)", "gb"), ("United States Of America(USA)", "us"), ("Uruguay", "uy"),
    ("Uzbekistan", "uz"), ("Vanutau", "vu"), ("Venezuela", "ve"), ("Viet Nam", "vn"),
    ("West Indies", None), ("Yemen", "ye"), ("Zambia", "zm"), ("Zimbabwe", "zw"),
]

SIZE = 38
_INNER = 33.0  # diameter of the flag disc inside the badge's rim


def _own_flag(name):
    """Square artwork (512 units) for flags that flag-icons does not carry."""
    if name == "Netherlands Antilles":
        stars = "".join(f'<path transform="translate({x} {y}) scale(2.2)" fill="#fff" '
                        'd="M0,-10 L2.35,-3.1 9.5,-3.1 3.8,1.2 5.9,8.1 0,4 -5.9,8.1 -3.8,1.2 -9.5,-3.1 -2.35,-3.1Z"/>'
                        for x, y in ((150, 230), (220, 282), (292, 230), (362, 282), (420, 230)))
        return ('<rect width="512" height="512" fill="#fff"/><rect x="206" width="100" height="512" fill="#c8102e"/>'
                f'<rect y="206" width="512" height="100" fill="#012a87"/>{stars}')
    if name == "West Indies":
        # maroon field, a sunlit island with a palm and a set of stumps: the cricket board's colours
        return ('<rect width="512" height="512" fill="#7b1230"/>'
                '<circle cx="256" cy="250" r="120" fill="#f7c843"/>'
                '<path d="M90,372 Q256,300 422,372 L422,512 L90,512 Z" fill="#1d7a38"/>'
                '<path d="M0,400 Q256,340 512,400 L512,512 L0,512 Z" fill="#1f5fbf"/>'
                '<path d="M300,360 Q296,250 322,170" fill="none" stroke="#6b3b12" stroke-width="16" stroke-linecap="round"/>'
                '<path d="M322,170 Q270,140 230,175 M322,170 Q370,130 410,160 M322,170 Q300,110 250,112 '
                'M322,170 Q360,105 400,110 M322,170 Q350,200 372,240" fill="none" stroke="#145a2a" stroke-width="22" stroke-linecap="round"/>'
                '<g fill="#fff"><rect x="170" y="250" width="16" height="120" rx="5"/><rect x="198" y="250" width="16" height="120" rx="5"/>'
                '<rect x="226" y="250" width="16" height="120" rx="5"/><rect x="166" y="240" width="80" height="9" rx="4"/></g>')
    if name == "None":
        # no country chosen: a neutral globe
        return ('<rect width="512" height="512" fill="#3b4a63"/>'
                '<circle cx="256" cy="256" r="150" fill="none" stroke="#c9d3e3" stroke-width="22"/>'
                '<ellipse cx="256" cy="256" rx="62" ry="150" fill="none" stroke="#c9d3e3" stroke-width="18"/>'
                '<path d="M106,256 L406,256 M128,180 Q256,205 384,180 M128,332 Q256,307 384,332" fill="none" stroke="#c9d3e3" stroke-width="16"/>')
    raise KeyError(name)


def _flag_icons_inner(root, code):
    """The body of flag-icons' 1x1 SVG for a code, nested as an <svg> element of 512 units."""
    with open(os.path.join(root, "flags", "1x1", f"{code}.svg"), encoding="utf-8") as f:
        src = f.read()
    src = re.sub(r"<\?xml[^>]*\?>", "", src)
    # give every id a per-flag prefix so defs never clash with the badge's own
    src = re.sub(r'id="([^"]+)"', r'id="f-\1"', src)
    src = re.sub(r'url\(#([^)]+)\)', r'url(#f-\1)', src)
    src = re.sub(r'href="#([^"]+)"', r'href="#f-\1"', src)
    m = re.search(r"<svg[^>]*>(.*)</svg>", src, re.S)
    vb = re.search(r'viewBox="([^"]+)"', src)
    return m.group(1), (vb.group(1) if vb else "0 0 512 512")


def badge(name, code, flag_icons_root):
    if code is None:
        inner, vb = _own_flag(name), "0 0 512 512"
    else:
        inner, vb = _flag_icons_inner(flag_icons_root, code)
    c = SIZE / 2
    r = _INNER / 2
    defs = (f'<clipPath id="disc"><circle cx="{c}" cy="{c}" r="{r}"/></clipPath>'
            + rad("gloss", [(0, "#fff", 0.45), (0.6, "#fff", 0.05), (1, "#fff", 0)], cx=0.38, cy=0.25, r=0.6)
            + rad("shade", [(0, "#000", 0), (0.75, "#000", 0.05), (1, "#000", 0.35)])
            + lin("rim", [(0, "#ffffff"), (1, "#c9ced6")]))
    body = (f'<circle cx="{c}" cy="{c + 0.6}" r="{r + 2.2}" fill="#000" opacity="0.35"/>'
            f'<g clip-path="url(#disc)"><svg x="{c - r}" y="{c - r}" width="{_INNER}" height="{_INNER}" '
            f'viewBox="{vb}" preserveAspectRatio="xMidYMid slice">{inner}</svg>'
            f'<circle cx="{c}" cy="{c}" r="{r}" fill="url(#shade)"/><circle cx="{c}" cy="{c}" r="{r}" fill="url(#gloss)"/></g>'
            f'<circle cx="{c}" cy="{c}" r="{r + 0.9}" fill="none" stroke="url(#rim)" stroke-width="1.8"/>')
    return doc(SIZE, SIZE, body, defs)
