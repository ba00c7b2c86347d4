#!/usr/bin/env python3
"""Writes the program's tool-bar and tree icons (24 x 24 SVG) and the
resource file that lists them. Run from this folder after changing a shape."""
import os

INK = "#34404f"
PAPER = "#ffffff"
BLUE = "#2f6db5"
LIGHT = "#dbe6f3"
GREEN = "#2e8b57"
RED = "#c0392b"
GOLD = "#e0a526"

def page(extra="", fold=True):
    s = f'<path d="M5 2.5h9.5l4.5 4.5v14.5h-14z" fill="{PAPER}" stroke="{INK}" stroke-linejoin="round"/>'
    if fold:
        s += f'<path d="M14.5 2.5v4.5h4.5" fill="{LIGHT}" stroke="{INK}" stroke-linejoin="round"/>'
    return s + extra

def magnifier(sign):
    s = (f'<circle cx="10" cy="10" r="6.5" fill="{LIGHT}" stroke="{INK}" stroke-width="1.6"/>'
         f'<path d="M14.8 14.8l6 6" stroke="{INK}" stroke-width="2.6" stroke-linecap="round"/>'
         f'<path d="M7 10h6" stroke="{BLUE}" stroke-width="1.8"/>')
    if sign == "+":
        s += f'<path d="M10 7v6" stroke="{BLUE}" stroke-width="1.8"/>'
    return s

def bars(x0=5, color=BLUE):
    hs = [6, 10, 7, 12, 4]
    return "".join(f'<rect x="{x0 + 3 * i}" y="{19 - h}" width="2.4" height="{h}" fill="{color}"/>' for i, h in enumerate(hs))

def arrow(direction, color=GREEN):
    # A bold arrow inside the icon, pointing left or right.
    if direction == "right":
        return f'<path d="M5 9h8V5l7 7-7 7v-4H5z" fill="{color}" stroke="{INK}" stroke-linejoin="round"/>'
    return f'<path d="M19 9h-8V5l-7 7 7 7v-4h8z" fill="{color}" stroke="{INK}" stroke-linejoin="round"/>'

def axis():
    return f'<path d="M3 20.5h18M3.5 21V15" stroke="{INK}" stroke-width="1.4"/>'

ICONS = {
    "document-new": page(f'<path d="M9 14h6M12 11v6" stroke="{GREEN}" stroke-width="2"/>'),
    "document-open": (f'<path d="M2.5 6.5h6l2 2h8v11h-16z" fill="{GOLD}" stroke="{INK}" stroke-linejoin="round"/>'
                      f'<path d="M2.5 19.5l3-8h16l-3 8z" fill="#f5d37a" stroke="{INK}" stroke-linejoin="round"/>'),
    "document-save": (f'<rect x="3.5" y="3.5" width="17" height="17" rx="1.5" fill="{BLUE}" stroke="{INK}"/>'
                      f'<rect x="7" y="3.5" width="10" height="6" fill="{PAPER}" stroke="{INK}"/>'
                      f'<rect x="6.5" y="13" width="11" height="7.5" fill="{LIGHT}" stroke="{INK}"/>'),
    "document-print": (f'<rect x="7" y="2.5" width="10" height="6" fill="{PAPER}" stroke="{INK}"/>'
                       f'<rect x="2.5" y="8.5" width="19" height="8" rx="1.5" fill="#9aa6b4" stroke="{INK}"/>'
                       f'<rect x="7" y="13.5" width="10" height="8" fill="{PAPER}" stroke="{INK}"/>'
                       f'<path d="M9 16.5h6M9 19h6" stroke="{INK}"/><circle cx="18.5" cy="11" r="1" fill="{GREEN}"/>'),
    "viewer-1d": (f'<rect x="2.5" y="4.5" width="19" height="15" rx="1" fill="{PAPER}" stroke="{INK}"/>'
                  f'<path d="M4 12h3l1.5-5 2 10 2-8 1.5 5 1.5-2H20" fill="none" stroke="{BLUE}" stroke-width="1.4" stroke-linejoin="round"/>'),
    "layout-page": page(f'<rect x="7" y="9" width="4" height="4" fill="{BLUE}"/><rect x="12" y="9" width="4" height="4" fill="{BLUE}"/>'
                        f'<rect x="7" y="14" width="4" height="4" fill="{BLUE}"/><rect x="12" y="14" width="4" height="4" fill="{BLUE}"/>', fold=False),
    "layout-graph": (f'<rect x="2.5" y="2.5" width="19" height="19" fill="{PAPER}" stroke="{INK}"/>' + axis() + bars()),
    "edit-cut": (f'<circle cx="7" cy="17.5" r="3" fill="none" stroke="{INK}" stroke-width="1.6"/>'
                 f'<circle cx="17" cy="17.5" r="3" fill="none" stroke="{INK}" stroke-width="1.6"/>'
                 f'<path d="M8.8 15L17 3M15.2 15L7 3" stroke="{INK}" stroke-width="1.6" stroke-linecap="round"/>'),
    "edit-copy": (f'<rect x="3.5" y="3.5" width="11" height="13" fill="{LIGHT}" stroke="{INK}"/>'
                  f'<rect x="9.5" y="7.5" width="11" height="13" fill="{PAPER}" stroke="{INK}"/>'
                  f'<path d="M12 11h6M12 14h6M12 17h4" stroke="{BLUE}"/>'),
    "edit-paste": (f'<rect x="4.5" y="4.5" width="13" height="16" rx="1" fill="{GOLD}" stroke="{INK}"/>'
                   f'<rect x="8" y="2.5" width="6" height="4" rx="1" fill="#9aa6b4" stroke="{INK}"/>'
                   f'<rect x="10.5" y="9.5" width="10" height="12" fill="{PAPER}" stroke="{INK}"/>'),
    "edit-undo": (f'<path d="M9 5L3.5 10.5 9 16" fill="none" stroke="{BLUE}" stroke-width="2.4" stroke-linejoin="round" stroke-linecap="round"/>'
                  f'<path d="M4.5 10.5h9a6 6 0 0 1 0 12h-3" fill="none" stroke="{BLUE}" stroke-width="2.4" stroke-linecap="round"/>'),
    "edit-redo": (f'<path d="M15 5l5.5 5.5L15 16" fill="none" stroke="{BLUE}" stroke-width="2.4" stroke-linejoin="round" stroke-linecap="round"/>'
                  f'<path d="M19.5 10.5h-9a6 6 0 0 0 0 12h3" fill="none" stroke="{BLUE}" stroke-width="2.4" stroke-linecap="round"/>'),
    "send-slides": (f'<rect x="2.5" y="3.5" width="19" height="13" rx="1" fill="{PAPER}" stroke="{INK}"/>'
                    f'<rect x="5" y="6" width="8" height="8" fill="#e67e22"/><path d="M15 7h4M15 10h4M15 13h3" stroke="{INK}"/>'
                    f'<path d="M12 16.5v5M8 21.5h8" stroke="{INK}" stroke-width="1.4"/>'),
    "send-sheet": (f'<rect x="2.5" y="3.5" width="19" height="17" fill="{PAPER}" stroke="{INK}"/>'
                   f'<path d="M2.5 8.5h19M2.5 12.5h19M2.5 16.5h19M8.5 3.5v17M15 3.5v17" stroke="{GREEN}"/>'
                   f'<rect x="2.5" y="3.5" width="19" height="5" fill="{GREEN}" opacity="0.6"/>'),
    "zoom-in": magnifier("+"),
    "zoom-out": magnifier("-"),
    "bring-front": (f'<rect x="3.5" y="3.5" width="11" height="11" fill="{LIGHT}" stroke="{INK}"/>'
                    f'<rect x="9.5" y="9.5" width="11" height="11" fill="{BLUE}" stroke="{INK}"/>'),
    "send-back": (f'<rect x="9.5" y="9.5" width="11" height="11" fill="{BLUE}" stroke="{INK}"/>'
                  f'<rect x="3.5" y="3.5" width="11" height="11" fill="{LIGHT}" stroke="{INK}"/>'),
    "center-vertical": (f'<path d="M2 12h20" stroke="{RED}" stroke-dasharray="2 1.5"/>'
                        f'<rect x="7.5" y="6.5" width="9" height="11" fill="{LIGHT}" stroke="{INK}"/>'
                        f'<path d="M12 1.5v4M10 3.5l2 2 2-2M12 22.5v-4M10 20.5l2-2 2 2" fill="none" stroke="{INK}"/>'),
    "center-horizontal": (f'<path d="M12 2v20" stroke="{RED}" stroke-dasharray="2 1.5"/>'
                          f'<rect x="6.5" y="7.5" width="11" height="9" fill="{LIGHT}" stroke="{INK}"/>'
                          f'<path d="M1.5 12h4M3.5 10l2 2-2 2M22.5 12h-4M20.5 10l-2 2 2 2" fill="none" stroke="{INK}"/>'),
    "zoom-fit-best": (f'<rect x="6.5" y="6.5" width="11" height="11" fill="{LIGHT}" stroke="{INK}"/>'
                      f'<path d="M2.5 7V2.5H7M17 2.5h4.5V7M21.5 17v4.5H17M7 21.5H2.5V17" fill="none" stroke="{BLUE}" stroke-width="1.8"/>'),
    "font-larger": (f'<path d="M3 20L9 4h2l6 16M5.6 14h8.8" fill="none" stroke="{INK}" stroke-width="2"/>'
                    f'<path d="M19 3v8M15 7h8" stroke="{GREEN}" stroke-width="2"/>'),
    "font-smaller": (f'<path d="M3 20L9 4h2l6 16M5.6 14h8.8" fill="none" stroke="{INK}" stroke-width="2"/>'
                     f'<path d="M15 7h8" stroke="{RED}" stroke-width="2"/>'),
    "insert-text": (f'<rect x="2.5" y="2.5" width="19" height="19" fill="{PAPER}" stroke="{INK}" stroke-dasharray="2 1.5"/>'
                    f'<path d="M6 6.5h12M12 6.5v12M9.5 18.5h5" stroke="{BLUE}" stroke-width="2.2"/>'),
    "insert-line": f'<path d="M4 20L20 4" stroke="{BLUE}" stroke-width="2.4" stroke-linecap="round"/><circle cx="4" cy="20" r="2" fill="{INK}"/><circle cx="20" cy="4" r="2" fill="{INK}"/>',
    "insert-rectangle": f'<rect x="3.5" y="5.5" width="17" height="13" fill="{LIGHT}" stroke="{BLUE}" stroke-width="2"/>',
    "x-range-increase": axis() + f'<path d="M12 12H4M6.5 9.5L4 12l2.5 2.5M12 12h8M17.5 9.5L20 12l-2.5 2.5" fill="none" stroke="{GREEN}" stroke-width="2" stroke-linejoin="round"/>',
    "x-range-decrease": axis() + f'<path d="M3 12h7M7.5 9.5L10 12l-2.5 2.5M21 12h-7M16.5 9.5L14 12l2.5 2.5" fill="none" stroke="{GREEN}" stroke-width="2" stroke-linejoin="round"/>',
    "x-shift-left": arrow("left"),
    "x-shift-right": arrow("right"),
    "folder": f'<path d="M2.5 5.5h7l2 2h10v12h-19z" fill="{GOLD}" stroke="{INK}" stroke-linejoin="round"/>',
    "folder-open": (f'<path d="M2.5 5.5h7l2 2h8v3" fill="{GOLD}" stroke="{INK}" stroke-linejoin="round"/>'
                    f'<path d="M2.5 5.5v14h17l3-9h-17l-3 9" fill="#f5d37a" stroke="{INK}" stroke-linejoin="round"/>'),
    "text-x-generic": page(f'<path d="M7.5 10h9M7.5 13h9M7.5 16h6" stroke="{INK}"/>'),
    "analysis": (f'<rect x="2.5" y="2.5" width="19" height="19" rx="1.5" fill="{PAPER}" stroke="{INK}"/>' + axis() + bars()),
    "template": page(bars(6, GREEN)),
    # The program's own icon: a spike over a trace.
    "velmora": (f'<rect x="1.5" y="1.5" width="21" height="21" rx="4" fill="{BLUE}" stroke="{INK}"/>'
                f'<path d="M3.5 14h4l1.5-8.5 2.5 13 2-8.5 1.3 4h5.7" fill="none" stroke="{PAPER}" stroke-width="1.8" stroke-linejoin="round"/>'),
    "script": page(f'<path d="M8.5 10l-2 2.5 2 2.5M13.5 10l2 2.5-2 2.5" fill="none" stroke="{BLUE}" stroke-width="1.6"/>'),
}

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    names = sorted(ICONS)
    for name in names:
        body = ICONS[name]
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
               f'fill="none" stroke-width="1">{body}</svg>\n')
        with open(os.path.join(here, "icons", name + ".svg"), "w") as f:
            f.write(svg)
    with open(os.path.join(here, "qel.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/">\n')
        for name in names:
            f.write(f"    <file>icons/{name}.svg</file>\n")
        f.write("  </qresource>\n</RCC>\n")

if __name__ == "__main__":
    main()
