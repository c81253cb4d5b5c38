#!/usr/bin/env python3
"""Draws the two thumbs of the colour map editor's slider (25 x 9 pixels, RGBA PNG) into
resources/: thumb118.png for the first (lower) thumb, thumb117.png for the second (upper).

Each thumb is a pointer aimed left at the colour bar with a darker outline; the two differ
in colour so the user can tell them apart. Run it again after changing a picture; the .png
files are committed next to the resource script.
"""
import os
import struct
import sys
import zlib

W, H = 25, 9


def png(pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def thumb(fill, edge):
    rows = []
    mid = H // 2
    for y in range(H):
        row = []
        for x in range(W):
            # A point at the left, a body of full height from x = 6 on.
            reach = abs(y - mid)
            inside = x >= reach + 1 and x < W - 1 and (x >= 6 or x > reach + (6 - mid))
            border = inside and (y in (0, H - 1) or x == W - 2 or x == reach + 1)
            if border:
                row.append(edge + (255,))
            elif inside:
                row.append(fill + (255,))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    pictures = {118: thumb((0x40, 0x70, 0xE0), (0x10, 0x20, 0x60)),
                117: thumb((0xE0, 0x50, 0x40), (0x60, 0x10, 0x10))}
    for rid, pixels in pictures.items():
        with open(os.path.join(out, "thumb%d.png" % rid), "wb") as f:
            f.write(png(pixels))


if __name__ == "__main__":
    main()
