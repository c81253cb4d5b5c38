#!/usr/bin/env python3
"""Decodes the graph's exported bitmaps with an image library of its own (Pillow) and compares
them with the raw pixels they were captured from (written beside them by graph2d_win_tests).

Exit status 77 (a skip) when Pillow is not installed; 1 when a file does not decode or its
pixels differ: exactly for 24 and 32 bits, within the 5-bit steps for 16 bits, and on average
within a palette's reach for 8 bits.
"""
import os
import sys

try:
    from PIL import Image
except ImportError:
    print("check_bitmaps: skipped: Python's PIL (Debian package python3-pil) is not installed")
    sys.exit(77)


def main(folder):
    with open(os.path.join(folder, "graph.size")) as f:
        width, height = (int(v) for v in f.read().split())
    with open(os.path.join(folder, "graph.rgb"), "rb") as f:
        raw = f.read()
    if len(raw) != width * height * 3:
        print("check_bitmaps: graph.rgb has %d bytes, not %d" % (len(raw), width * height * 3))
        return 1
    failed = []
    names = ["graph32.bmp", "graph24.bmp", "graph16.bmp", "graph8.bmp", "display.bmp"]
    for name in names:
        path = os.path.join(folder, name)
        try:
            img = Image.open(path)
            img.load()
        except Exception as e:  # anything the decoder refuses is a failure
            failed.append("%s: does not decode: %s" % (name, e))
            continue
        if img.size != (width, height):
            failed.append("%s: %s, not %dx%d" % (name, img.size, width, height))
            continue
        got = img.convert("RGB").tobytes()
        bits = {"graph16.bmp": 16, "graph8.bmp": 8}.get(name, 32)
        diffs = [abs(a - b) for a, b in zip(got, raw)]
        worst = max(diffs)
        mean = sum(diffs) / len(diffs)
        if bits == 32 and worst != 0:
            failed.append("%s: pixels differ (worst %d)" % (name, worst))
        elif bits == 16 and worst > 8:
            failed.append("%s: pixels differ by up to %d" % (name, worst))
        elif bits == 8 and mean > 30:
            failed.append("%s: pixels differ by %.1f on average" % (name, mean))
        else:
            print("check_bitmaps: %s decodes to the captured picture (worst %d, mean %.2f)"
                  % (name, worst, mean))
    for f in failed:
        print("check_bitmaps: " + f)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
