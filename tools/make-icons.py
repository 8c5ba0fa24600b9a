#!/usr/bin/env python3
"""Makes the program's icon from its own picture, resources/about.xpm, at the usual
sizes: resources/icons/pelkano-<size>.png for 16, 22, 24, 32, 48, 64, 128 and 256 pixels.
From 64 pixels up the icon is the whole picture, centred on a transparent square; below,
the whole scene would be a blur, so the icon is the picture's floppy disk with its "P".

Run from the repository root (after tools/make-about-picture.py):
python3 tools/make-icons.py
"""

import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SMALL_BELOW = 64
# The floppy disk of the picture (its right and bottom shadow included), as a square.
DISK = (91, 49, 140, 98)
SAMPLES = 4  # samples per target pixel side


def read_xpm(path):
    """The picture as rows of (r, g, b) tuples."""
    strings = []
    for line in path.read_text().splitlines():
        line = line.strip()
        if line.startswith('"'):
            strings.append(line[1:line.rindex('"')])
    width, height, colours, chars = (int(v) for v in strings[0].split()[:4])
    palette = {}
    for entry in strings[1:1 + colours]:
        key, value = entry[:chars], entry[chars:].split()[-1]
        palette[key] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
    rows = strings[1 + colours:1 + colours + height]
    return [[palette[row[x * chars:(x + 1) * chars]] for x in range(width)] for row in rows]


def square(picture, box):
    """The box (x0, y0, x1, y1, inclusive) of the picture, centred on a transparent square,
    as rows of (r, g, b, a)."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0 + 1, y1 - y0 + 1
    side = max(w, h)
    left, top = (side - w) // 2, (side - h) // 2
    out = [[(0, 0, 0, 0)] * side for _ in range(side)]
    for y in range(h):
        for x in range(w):
            out[top + y][left + x] = picture[y0 + y][x0 + x] + (255,)
    return out


def scaled(src, size):
    """Area-sampled scaling of a square image (alpha-weighted, so that transparent
    pixels never darken the edges)."""
    side = len(src)
    out = []
    for ty in range(size):
        row = []
        for tx in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = int((tx + (sx + 0.5) / SAMPLES) * side / size)
                    y = int((ty + (sy + 0.5) / SAMPLES) * side / size)
                    r, g, b, a = src[y][x]
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / acc[3]) for c in acc[:3]) + (round(acc[3] / n),))
        out.append(row)
    return out


def png(rows):
    """An RGBA PNG file's bytes."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    picture = read_xpm(ROOT / "resources" / "about.xpm")
    whole = square(picture, (0, 0, len(picture[0]) - 1, len(picture) - 1))
    disk = square(picture, DISK)
    folder = ROOT / "resources" / "icons"
    folder.mkdir(exist_ok=True)
    for size in SIZES:
        out = folder / f"pelkano-{size}.png"
        out.write_bytes(png(scaled(disk if size < SMALL_BELOW else whole, size)))
        print(f"wrote {out}")


if __name__ == "__main__":
    main()
