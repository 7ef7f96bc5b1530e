#!/usr/bin/env python3
"""Draws kernel/images/404.bmp: the pattern sheet shown in place of a missing one.

One frame (the sheet's only pattern) around "404" in red block digits on white; the frame's
top-left corner is magenta, the pattern's transparent colour. 24-bit, bottom-up.
"""
import struct
import sys

DIGITS = {  # 3 x 5 block digits
    "4": ["X.X", "X.X", "XXX", "..X", "..X"],
    "0": ["XXX", "X.X", "X.X", "X.X", "XXX"],
}
BACKGROUND = (255, 255, 255)  # (r, g, b)
FRAME = (255, 0, 255)
INK = (220, 0, 0)
PAPER = (255, 255, 255)
SCALE = 4


def picture():
    inner_w, inner_h = 3 * (3 * SCALE) + 2 * SCALE + 2 * SCALE, 5 * SCALE + 2 * SCALE
    # Background around the frame: one pixel, two on the right (a frame's top edge must end
    # before the last column).
    w, h = inner_w + 5, inner_h + 4
    pix = [[BACKGROUND] * w for _ in range(h)]
    for y in range(1, inner_h + 3):
        for x in range(1, inner_w + 3):
            edge = y in (1, inner_h + 2) or x in (1, inner_w + 2)
            pix[y][x] = FRAME if edge else PAPER
    x0, y0 = 2 + SCALE, 2 + SCALE
    for i, ch in enumerate("404"):
        for row, line in enumerate(DIGITS[ch]):
            for col, c in enumerate(line):
                if c != "X":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        pix[y0 + row * SCALE + dy][x0 + i * 4 * SCALE + col * SCALE + dx] = INK
    return w, h, pix


def bmp(w, h, pix):
    stride = (w * 3 + 3) & ~3
    data = b""
    for y in range(h - 1, -1, -1):
        row = b"".join(struct.pack("BBB", b, g, r) for (r, g, b) in pix[y])
        data += row + b"\0" * (stride - w * 3)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "kernel/images/404.bmp"
    with open(out, "wb") as f:
        f.write(bmp(*picture()))
