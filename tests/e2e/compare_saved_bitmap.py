#!/usr/bin/env python3
"""Checks that the bitmap "S" saved shows the graph exactly as the screenshot of the same run:
the saved picture must decode (with Pillow) and match the screenshot at one offset near the
window's top-left corner (where the frame and the caption end). The saved picture is the
graph's own drawing, without its child windows (the toolbar, its labels, the legend button),
so the rows from the plot's middle down are compared. Exit 77 without Pillow."""
import sys

try:
    from PIL import Image
except ImportError:
    print("compare_saved_bitmap: skipped: Python's PIL (Debian package python3-pil) is missing")
    sys.exit(77)


def main(saved_path, shot_path):
    saved = Image.open(saved_path).convert("RGB")
    shot = Image.open(shot_path).convert("RGB")
    w, h = saved.size
    top = h // 3
    want = saved.crop((0, top, w, h)).tobytes()
    # One row of the saved picture locates the candidates quickly.
    first_row = saved.crop((0, top, w, top + 1)).tobytes()
    for dy in range(0, 60):
        for dx in range(0, 20):
            if dx + w > shot.size[0] or dy + h > shot.size[1]:
                continue
            if shot.crop((dx, dy + top, dx + w, dy + top + 1)).tobytes() != first_row:
                continue
            if shot.crop((dx, dy + top, dx + w, dy + h)).tobytes() == want:
                print("compare_saved_bitmap: %dx%d matches the screenshot at %d,%d" % (w, h, dx, dy))
                return 0
    print("compare_saved_bitmap: the saved %dx%d picture is nowhere in the screenshot" % (w, h))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
