#!/usr/bin/env python3
"""Draws the button pictures (16 x 16, 24-bit) of the main window and of the graph's toolbar
into resources/.

Each picture is a small grid of characters: '.' is the button face (light grey, so it
blends with the button), any other letter picks a colour from PALETTE. Run it again after
changing a picture; the .bmp files are committed next to the resource script.
"""
import os
import struct
import sys

PALETTE = {
    '.': (0xF0, 0xF0, 0xF0),  # button face
    'k': (0x20, 0x20, 0x20),  # outline
    'r': (0xC8, 0x20, 0x20),  # clear
    'g': (0x20, 0x90, 0x30),  # load arrow / add
    'b': (0x20, 0x50, 0xC0),  # save disk / refresh
    'y': (0xE8, 0xC0, 0x40),  # folder
    'w': (0xFF, 0xFF, 0xFF),  # label of the disk
    'm': (0xA0, 0x30, 0xA0),  # diff
    'd': (0x50, 0x50, 0x50),  # the graph's dark scheme
}

PICTURES = {
    # 119 clear: a red cross
    119: [
        "................",
        "................",
        "..rr........rr..",
        "..rrr......rrr..",
        "...rrr....rrr...",
        "....rrr..rrr....",
        ".....rrrrrr.....",
        "......rrrr......",
        "......rrrr......",
        ".....rrrrrr.....",
        "....rrr..rrr....",
        "...rrr....rrr...",
        "..rrr......rrr..",
        "..rr........rr..",
        "................",
        "................",
    ],
    # 120 load: an open folder with a green arrow going in
    120: [
        "................",
        "........gg......",
        "........gg......",
        "........gg......",
        "......gggggg....",
        ".......gggg.....",
        "kkkk....gg......",
        "kyyyk...........",
        "kyyyykkkkkkkk...",
        "kyyyyyyyyyyyk...",
        "kyykkkkkkkkkkkk.",
        "kyky.yyyyyyyyk..",
        "kkyyyyyyyyyyk...",
        "kkyyyyyyyyyk....",
        "kkkkkkkkkkkk....",
        "................",
    ],
    # 121 save: a floppy disk
    121: [
        "................",
        ".kkkkkkkkkkkkk..",
        ".kbbwwwwwwwbbbk.",
        ".kbbwwwwwwwbbbk.",
        ".kbbwwwwwwwbbbk.",
        ".kbbwwwwwwwbbbk.",
        ".kbbbbbbbbbbbbk.",
        ".kbbbbbbbbbbbbk.",
        ".kbbkkkkkkkkbbk.",
        ".kbbk......kbbk.",
        ".kbbk.kk...kbbk.",
        ".kbbk.kk...kbbk.",
        ".kbbk.kk...kbbk.",
        ".kbbk......kbbk.",
        ".kkkkkkkkkkkkkk.",
        "................",
    ],
    # 125 refresh: a circular arrow
    125: [
        "................",
        ".......bbbb.b...",
        ".....bbbbbbbb...",
        "....bbb....bb...",
        "...bb.....bbb...",
        "...bb...........",
        "..bb............",
        "..bb............",
        "..bb........bb..",
        "..bb........bb..",
        "...bb......bb...",
        "...bbb....bbb...",
        "....bbbbbbbb....",
        "......bbbb......",
        "................",
        "................",
    ],
    # 126 diff: a minus sign between two curves
    126: [
        "................",
        "................",
        ".k..........k...",
        "..k........k....",
        "...k......k.....",
        "....kk..kk......",
        "......kk........",
        "................",
        "...mmmmmmmmmm...",
        "...mmmmmmmmmm...",
        "................",
        "......kk........",
        "....kk..kk......",
        "...k......k.....",
        "..k........k....",
        "................",
    ],
    # 128 add: a plus sign
    128: [
        "................",
        "................",
        "......gggg......",
        "......gggg......",
        "......gggg......",
        "......gggg......",
        "..gggggggggggg..",
        "..gggggggggggg..",
        "..gggggggggggg..",
        "..gggggggggggg..",
        "......gggg......",
        "......gggg......",
        "......gggg......",
        "......gggg......",
        "................",
        "................",
    ],
    # The graph's toolbar.
    # 103 "Z" zoom selection: a dotted frame with a corner handle
    103: [
        "................",
        "................",
        "..k.k.k.k.k.k...",
        "................",
        "..k.........k...",
        "................",
        "..k.........k...",
        "................",
        "..k.........k...",
        "................",
        "..k.k.k.k.k.kk..",
        "............kbb.",
        ".............bbb",
        "..............bb",
        "................",
        "................",
    ],
    # 104 "M" marker / distance: two marked points joined by a dotted line
    104: [
        "................",
        "................",
        "..........kkk...",
        ".........k...k..",
        ".........k.b.k..",
        ".........k...k..",
        "........b.kkk...",
        ".......b........",
        "......b.........",
        "...kkk..........",
        "..k...k.........",
        "..k.b.k.........",
        "..k...k.........",
        "...kkk..........",
        "................",
        "................",
    ],
    # 105 ">" move: a double arrow left and right
    105: [
        "................",
        "................",
        "................",
        "................",
        "...k........k...",
        "..kk........kk..",
        ".kkkkkkkkkkkkkk.",
        "kkkkkkkkkkkkkkkk",
        ".kkkkkkkkkkkkkk.",
        "..kk........kk..",
        "...k........k...",
        "................",
        "................",
        "................",
        "................",
        "................",
    ],
    # 106 "O" fit y: an arrow up and down between two bars
    106: [
        "................",
        "..kkkkkkkkkkkk..",
        "................",
        ".......kk.......",
        "......kkkk......",
        ".....kkkkkk.....",
        ".......kk.......",
        ".......kk.......",
        ".......kk.......",
        ".......kk.......",
        ".....kkkkkk.....",
        "......kkkk......",
        ".......kk.......",
        "................",
        "..kkkkkkkkkkkk..",
        "................",
    ],
    # 107 "-" zoom out: a magnifier with a minus
    107: [
        "................",
        "....kkkkk.......",
        "...k.....k......",
        "..k.......k.....",
        ".k.........k....",
        ".k.........k....",
        ".k.rrrrrrr.k....",
        ".k.........k....",
        ".k.........k....",
        "..k.......k.....",
        "...k.....kk.....",
        "....kkkkk.kk....",
        "...........kk...",
        "............kk..",
        ".............kk.",
        "................",
    ],
    # 108 "W" in the white scheme: a white page
    108: [
        "................",
        "..kkkkkkkkkkkk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kwwwwwwwwwwk..",
        "..kkkkkkkkkkkk..",
        "................",
    ],
    # 109 "W" in the dark scheme: a dark page
    109: [
        "................",
        "..kkkkkkkkkkkk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kddddddddddk..",
        "..kkkkkkkkkkkk..",
        "................",
    ],
    # 110 "+" zoom in: a magnifier with a plus
    110: [
        "................",
        "....kkkkk.......",
        "...k.....k......",
        "..k...g...k.....",
        ".k....g....k....",
        ".k....g....k....",
        ".k.ggggggg.k....",
        ".k....g....k....",
        ".k....g....k....",
        "..k...g...k.....",
        "...k.....kk.....",
        "....kkkkk.kk....",
        "...........kk...",
        "............kk..",
        ".............kk.",
        "................",
    ],
    # 127 "S" save the picture: the floppy disk
    127: [
        "................",
        ".kkkkkkkkkkkkk..",
        ".kbbwwwwwwwbbbk.",
        ".kbbwwwwwwwbbbk.",
        ".kbbwwwwwwwbbbk.",
        ".kbbwwwwwwwbbbk.",
        ".kbbbbbbbbbbbbk.",
        ".kbbbbbbbbbbbbk.",
        ".kbbkkkkkkkkbbk.",
        ".kbbk......kbbk.",
        ".kbbk.kk...kbbk.",
        ".kbbk.kk...kbbk.",
        ".kbbk.kk...kbbk.",
        ".kbbk......kbbk.",
        ".kkkkkkkkkkkkkk.",
        "................",
    ],
}


def bmp_bytes(rows):
    h = len(rows)
    w = len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for ch in row:
            r, g, b = PALETTE[ch]
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    off = 14 + len(header)
    file_header = struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off)
    return file_header + header + bytes(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    for rid, rows in PICTURES.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), rid
        with open(os.path.join(out, "button%d.bmp" % rid), "wb") as f:
            f.write(bmp_bytes(rows))


if __name__ == "__main__":
    main()
