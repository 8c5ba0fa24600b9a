#!/usr/bin/env python3
"""Draws the about box picture: a 146 x 113, 16-colour image of a folder whose papers
fly along an arrow onto a floppy disk. Writes resources/about.xpm.

Run from the repository root: python3 tools/make-about-picture.py
"""

import math
import pathlib

W, H = 146, 113

# The 16 colours of the classic display palette, one XPM key each.
PALETTE = {
    "k": "#000000", "n": "#000080", "g": "#008000", "t": "#008080",
    "m": "#800000", "p": "#800080", "o": "#808000", "s": "#C0C0C0",
    "d": "#808080", "b": "#0000FF", "l": "#00FF00", "a": "#00FFFF",
    "r": "#FF0000", "f": "#FF00FF", "y": "#FFFF00", "w": "#FFFFFF",
}

img = [["w"] * W for _ in range(H)]


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        img[y][x] = c


def rect(x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(x, y, c)


def frame(x0, y0, x1, y1, c):
    for x in range(x0, x1 + 1):
        put(x, y0, c)
        put(x, y1, c)
    for y in range(y0, y1 + 1):
        put(x0, y, c)
        put(x1, y, c)


def polygon(points, c):
    ys = [p[1] for p in points]
    for y in range(min(ys), max(ys) + 1):
        xs = []
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 <= y < y1) or (y1 <= y < y0):
                xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(math.ceil(a), math.floor(b) + 1):
                put(x, y, c)


def disc(cx, cy, r, c):
    for y in range(int(cy - r), int(cy + r) + 1):
        for x in range(int(cx - r), int(cx + r) + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                put(x, y, c)


# Sky: bands of aqua and white mixed by an ordered dither, lighter towards the ground.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
for y in range(H):
    level = y * 16 // 88
    for x in range(W):
        img[y][x] = "w" if BAYER[y % 4][x % 4] < level else "a"
# Ground: a desk top in olive with a darker edge.
rect(0, 88, W - 1, H - 1, "o")
rect(0, 88, W - 1, 89, "k")
for x in range(0, W, 6):
    put(x, 100 + (x // 6) % 3, "y")

# The folder on the left, standing on the desk.
polygon([(8, 44), (26, 44), (30, 49), (56, 49), (56, 87), (8, 87)], "o")
polygon([(8, 52), (56, 52), (56, 87), (8, 87)], "y")
frame(8, 52, 56, 87, "k")
polygon([(8, 44), (26, 44), (30, 49), (56, 49), (56, 52), (8, 52)], "o")
for x0, y0 in ((8, 44), (26, 44)):
    put(x0, y0, "k")
for x in range(8, 27):
    put(x, 44, "k")
for i in range(5):
    put(26 + i, 44 + i, "k")
for x in range(30, 57):
    put(x, 49, "k")
for y in range(44, 53):
    put(8, y, "k")
    put(56, y if y >= 49 else 49, "k")
# Sheets sticking out of the folder.
rect(14, 38, 36, 51, "w")
frame(14, 38, 36, 51, "d")
rect(22, 34, 46, 51, "w")
frame(22, 34, 46, 51, "d")
for y in range(38, 50, 3):
    for x in range(25, 44):
        put(x, y, "n" if x % 5 else "w")

# Papers in flight along the arrow.
def sheet(x, y, tilt):
    pts = [(x, y), (x + 12, y - tilt), (x + 12 + tilt // 2, y + 14 - tilt), (x + tilt // 2, y + 14)]
    polygon(pts, "w")
    for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
        steps = max(abs(x1 - x0), abs(y1 - y0))
        for s in range(steps + 1):
            put(x0 + (x1 - x0) * s // steps, y0 + (y1 - y0) * s // steps, "k")
    for row in range(4, 12, 3):
        for col in range(3, 10):
            put(x + col + row // 5, y + row - tilt * col // 12, "t")


sheet(52, 14, 3)
sheet(72, 6, 4)

# The arrow: a thick red arc from the folder to the disk, its head pointing down.
for t in range(0, 101):
    a = math.pi * (0.95 - 0.75 * t / 100)
    cx, cy, r = 86, 58, 38
    x = cx + r * math.cos(a)
    y = cy - r * math.sin(a) * 0.9
    disc(x, y, 2.6, "r")
    disc(x, y, 1.2, "y" if t % 20 < 3 else "r")
polygon([(108, 30), (128, 34), (113, 46)], "r")
polygon([(108, 30), (128, 34), (113, 46)], "r")
for (x0, y0), (x1, y1) in (((108, 30), (128, 34)), ((128, 34), (113, 46)), ((113, 46), (108, 30))):
    steps = max(abs(x1 - x0), abs(y1 - y0))
    for s in range(steps + 1):
        put(x0 + (x1 - x0) * s // steps, y0 + (y1 - y0) * s // steps, "m")

# The floppy disk on the right, lying against the desk.
DX0, DY0, DX1, DY1 = 92, 50, 138, 96
polygon([(DX0, DY0), (DX1 - 5, DY0), (DX1, DY0 + 5), (DX1, DY1), (DX0, DY1)], "n")
rect(DX0 + 1, DY1 - 1, DX1, DY1, "k")
rect(DX1 - 1, DY0 + 5, DX1, DY1, "k")
# Metal shutter with its window.
rect(DX0 + 11, DY0, DX1 - 13, DY0 + 14, "s")
frame(DX0 + 11, DY0, DX1 - 13, DY0 + 14, "d")
rect(DX0 + 24, DY0 + 3, DX0 + 29, DY0 + 11, "n")
# Label with a large "P" on it.
rect(DX0 + 5, DY0 + 20, DX1 - 5, DY1 - 3, "w")
frame(DX0 + 5, DY0 + 20, DX1 - 5, DY1 - 3, "d")
for y in range(DY0 + 23, DY1 - 5, 4):
    for x in range(DX0 + 8, DX0 + 22):
        put(x, y, "b")
PX, PY = DX0 + 25, DY0 + 23
rect(PX, PY, PX + 3, PY + 17, "r")
rect(PX, PY, PX + 9, PY + 2, "r")
rect(PX, PY + 8, PX + 9, PY + 10, "r")
rect(PX + 8, PY + 1, PX + 11, PY + 9, "r")
put(PX + 11, PY + 1, "w")
put(PX + 11, PY + 9, "w")
# Write-protect notch.
rect(DX0 + 2, DY1 - 6, DX0 + 4, DY1 - 3, "s")

# A small green check mark: the save went well.
for i in range(6):
    disc(118 + i, 103 + i // 2 - 2 * 0, 1.3, "g")
for i in range(10):
    disc(124 + i, 106 - i, 1.3, "g")

# A thin black border around the whole picture.
frame(0, 0, W - 1, H - 1, "k")

lines = ["/* XPM */", "static const char* const about_xpm[] = {", f'"{W} {H} {len(PALETTE)} 1",']
lines += [f'"{k} c {v}",' for k, v in PALETTE.items()]
lines += [f'"{"".join(row)}",' for row in img[:-1]]
lines.append(f'"{"".join(img[-1])}"')
lines.append("};")
out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "about.xpm"
out.write_text("\n".join(lines) + "\n")
print(f"wrote {out}")
