#!/usr/bin/env python3
"""Draws timesquiz.exe's icon, a chalk-white multiplication sign on a school board's green tile.

Usage: icon.py OUTPUT.ico writes it as a Windows .ico. The sizes Explorer and the console ask
for, 16 to 48 pixels, are 32-bit bitmaps; the 256-pixel one, for large views, is a PNG, as
Windows wants it. Every pixel is computed from the shape's outline, so the same script always
gives the same bytes.
"""
import math
import struct
import sys
import zlib

BITMAP_SIZES = (16, 24, 32, 48)
PNG_SIZE = 256

TILE = (0x2E, 0x6B, 0x45)  # the board's green
SIGN = (0xF4, 0xF4, 0xEC)  # chalk
MARGIN = 1 / 32            # around the tile, of the icon's width
CORNER = 0.19              # the tile's corner radius
ARM = 0.18                 # from the centre to the end of each stroke's axis, along x and y
STROKE = 0.07              # half a stroke's width; the ends are round


def rounded_square(x, y):
    """Signed distance from (x, y) to the tile's edge, negative inside; units of the width."""
    half = 0.5 - MARGIN - CORNER
    dx = max(abs(x - 0.5) - half, 0.0)
    dy = max(abs(y - 0.5) - half, 0.0)
    inner = min(max(abs(x - 0.5), abs(y - 0.5)) - half, 0.0)
    return math.hypot(dx, dy) + inner - CORNER


def sign(x, y):
    """Signed distance from (x, y) to the multiplication sign: two round-ended diagonal strokes."""
    u, v = abs(x - 0.5), abs(y - 0.5)
    # Folded into one quadrant, both strokes are the segment from the centre to (ARM, ARM).
    t = min(max((u + v) / 2, 0.0), ARM)
    return math.hypot(u - t, v - t) - STROKE


def coverage(distance, pixel):
    """How much of a pixel a shape covers, from the distance of its centre to the edge."""
    return min(max(0.5 - distance / pixel, 0.0), 1.0)


def pixels(size):
    """Rows from top to bottom of (red, green, blue, alpha) tuples."""
    pixel = 1 / size
    rows = []
    for row in range(size):
        y = (row + 0.5) * pixel
        line = []
        for column in range(size):
            x = (column + 0.5) * pixel
            tile = coverage(rounded_square(x, y), pixel)
            mark = coverage(sign(x, y), pixel)
            colour = tuple(round(t + (s - t) * mark) for t, s in zip(TILE, SIGN))
            line.append(colour + (round(255 * tile),))
        rows.append(line)
    return rows


def bitmap(size):
    """An icon image as Windows stores a bitmap one: a header for twice the height (the colour
    image and its mask), the colours bottom-up as blue, green, red, alpha, then a 1-bit mask,
    set where the icon is transparent, for programs that ignore the alpha."""
    rows = pixels(size)
    colours = b"".join(bytes((b, g, r, a)) for line in reversed(rows) for r, g, b, a in line)
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for line in reversed(rows):
        bits = bytearray(stride)
        for column, (_, _, _, alpha) in enumerate(line):
            if alpha == 0:
                bits[column // 8] |= 0x80 >> (column % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(colours) + len(mask), 0, 0, 0, 0)
    return header + colours + bytes(mask)


def png(size):
    """An icon image as a PNG: 8-bit RGBA, no filtering, compressed by zlib."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    raw = b"".join(b"\0" + bytes(value for pixel in line for value in pixel)
                   for line in pixels(size))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon():
    images = [(size, bitmap(size)) for size in BITMAP_SIZES] + [(PNG_SIZE, png(PNG_SIZE))]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    data = b""
    for size, image in images:
        # A width or height of 256 is written as 0.
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image),
                                 offset)
        offset += len(image)
        data += image
    return directory + data


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as output:
        output.write(icon())
