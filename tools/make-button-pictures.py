#!/usr/bin/env python3
"""Draws the program's button pictures from simple shapes and writes them as XPM files
into resources/ as icon-<name>.xpm: the standard kinds (ok, cancel, help, retry, abort) and the browse
button's ellipsis at 16 x 16, the main window's quit, go and about at 32 x 32.

Run from the repository root: python3 tools/make-button-pictures.py
"""

import math
import pathlib

PALETTE = {
    "k": "#000000", "n": "#000080", "g": "#008000", "t": "#008080",
    "m": "#800000", "o": "#808000", "s": "#C0C0C0", "d": "#808080",
    "b": "#0000FF", "l": "#00C000", "r": "#E00000", "y": "#FFFF00",
    "w": "#FFFFFF", "u": "#A05020", "c": "#F0C060",
}
SUB = 4  # samples per pixel side; a pixel takes a shape's colour when half is covered


class Picture:
    def __init__(self, size):
        self.size = size
        self.px = [[" "] * size for _ in range(size)]

    def fill(self, inside, colour):
        """Paints every pixel whose samples are at least half inside the shape."""
        n = self.size
        for y in range(n):
            for x in range(n):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if inside(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB):
                            hits += 1
                if hits * 2 >= SUB * SUB:
                    self.px[y][x] = colour

    def circle(self, cx, cy, r, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, colour)

    def line(self, points, width, colour):
        """A thick polyline through points."""
        segs = list(zip(points, points[1:]))
        half = width / 2

        def inside(x, y):
            return any(seg_dist(x, y, a, b) <= half for a, b in segs)

        self.fill(inside, colour)

    def polygon(self, points, colour):
        self.fill(lambda x, y: in_polygon(x, y, points), colour)

    def arc(self, cx, cy, r, width, start, end, colour):
        """A thick arc from angle start to end (degrees, clockwise from east, y down)."""
        half = width / 2

        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - r) > half:
                return False
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360
            return (a - start) % 360 <= (end - start) % 360

        self.fill(inside, colour)

    def outline(self, colour):
        """Draws colour on every empty pixel that touches a painted one (a dark rim)."""
        n = self.size
        rim = []
        for y in range(n):
            for x in range(n):
                if self.px[y][x] != " ":
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    if 0 <= x + dx < n and 0 <= y + dy < n and self.px[y + dy][x + dx] not in (" ", colour):
                        rim.append((x, y))
                        break
        for x, y in rim:
            self.px[y][x] = colour

    def xpm(self, name):
        used = sorted({c for row in self.px for c in row if c != " "})
        lines = ["/* XPM */", f"static const char* const {name}_xpm[] = {{",
                 f'"{self.size} {self.size} {len(used) + 1} 1",', '"  c None",']
        lines += [f'"{c} c {PALETTE[c]}",' for c in used]
        rows = ['"' + "".join(r) + '"' for r in self.px]
        lines += [r + "," for r in rows[:-1]] + [rows[-1], "};", ""]
        return "\n".join(lines)


def seg_dist(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def ok():
    p = Picture(16)
    p.line([(2.5, 8.5), (6.5, 12.5), (13.5, 3.5)], 3.0, "l")
    p.outline("g")
    return p


def cancel():
    p = Picture(16)
    p.line([(3.5, 3.5), (12.5, 12.5)], 3.0, "r")
    p.line([(12.5, 3.5), (3.5, 12.5)], 3.0, "r")
    p.outline("m")
    return p


QUESTION_MARK = [
    " wwww ",
    "ww  ww",
    "ww  ww",
    "   ww ",
    "  ww  ",
    "  ww  ",
    "      ",
    "  ww  ",
    "  ww  ",
]


def stamp(p, x0, y0, rows):
    """Copies a small hand-drawn glyph onto the picture; blanks stay as they are."""
    for dy, row in enumerate(rows):
        for dx, c in enumerate(row):
            if c != " ":
                p.px[y0 + dy][x0 + dx] = c


def help_picture():
    p = Picture(16)
    p.circle(8, 8, 7.4, "n")
    p.circle(8, 8, 6.3, "b")
    stamp(p, 5, 3, QUESTION_MARK)
    return p


def arrow_head(p, cx, cy, r, angle, size, colour):
    """A triangle at angle on the circle (cx, cy, r), pointing clockwise."""
    a = math.radians(angle)
    px, py = cx + r * math.cos(a), cy + r * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)  # clockwise tangent (y down)
    nx, ny = math.cos(a), math.sin(a)
    p.polygon([(px + size * nx, py + size * ny), (px + 1.3 * size * tx, py + 1.3 * size * ty),
               (px - size * nx, py - size * ny)], colour)


def retry():
    p = Picture(16)
    # A round arrow: once more round the same way.
    p.arc(8, 8.5, 5, 2.2, 320, 230, "l")
    arrow_head(p, 8, 8.5, 5, 230, 3.0, "l")
    p.outline("g")
    return p


def octagon(cx, cy, r):
    return [(cx + r * math.cos(math.radians(22.5 + 45 * i)), cy + r * math.sin(math.radians(22.5 + 45 * i)))
            for i in range(8)]


def abort():
    p = Picture(16)
    p.polygon(octagon(8, 8, 7.6), "m")
    p.polygon(octagon(8, 8, 6.5), "r")
    p.rect(3.5, 6.6, 12.5, 9.4, "w")
    return p


def ellipsis():
    p = Picture(16)
    for cx in (3, 8, 13):
        p.circle(cx, 10.5, 1.5, "k")
    return p


def quit_picture():
    p = Picture(32)
    # A door frame, the door swung open, and an arrow leaving through it.
    p.rect(3, 3, 19, 29, "d")
    p.rect(5, 5, 17, 29, "k")
    p.polygon([(5, 5), (12, 8), (12, 31), (5, 29)], "u")
    p.circle(10.5, 18, 0.9, "y")
    p.polygon([(14, 14), (22, 14), (22, 9), (30, 17.5), (22, 26), (22, 21), (14, 21)], "r")
    p.outline("m")
    return p


def go_picture():
    p = Picture(32)
    # A diskette, and a green arrow running into it.
    p.polygon([(12, 6), (29, 6), (31, 8), (31, 29), (12, 29)], "n")
    p.rect(16, 6.5, 26, 13, "s")
    p.rect(22, 7.5, 24.5, 12, "n")
    p.rect(15, 18, 28, 28.5, "w")
    p.line([(17, 21.5), (26, 21.5)], 1.0, "d")
    p.line([(17, 24.5), (26, 24.5)], 1.0, "d")
    p.polygon([(1, 14), (9, 14), (9, 9), (17, 17.5), (9, 26), (9, 21), (1, 21)], "l")
    p.outline("g")
    return p


def about_picture():
    p = Picture(32)
    p.circle(16, 16, 14.6, "n")
    p.circle(16, 16, 13.2, "b")
    p.circle(16, 9, 2.3, "w")
    p.polygon([(12.5, 13), (18, 13), (18, 23), (20, 23), (20, 25.5), (12, 25.5), (12, 23), (14, 23),
               (14, 15.5), (12.5, 15.5)], "w")
    return p


PICTURES = {
    "ok": ok, "cancel": cancel, "help": help_picture, "retry": retry, "abort": abort,
    "ellipsis": ellipsis, "quit": quit_picture, "go": go_picture, "about": about_picture,
}

if __name__ == "__main__":
    out = pathlib.Path(__file__).resolve().parent.parent / "resources"
    for name, draw in PICTURES.items():
        (out / f"icon-{name}.xpm").write_text(draw().xpm(name))
        print(f"resources/icon-{name}.xpm")
