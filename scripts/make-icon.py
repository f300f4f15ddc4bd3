#!/usr/bin/env python3
"""Draws res/Prime.ico: a bold "p" beside four descending bars on the window's colour.

The file holds one 175 x 148 image, 8 bits per pixel with a 256-colour palette and an
AND mask, stored the classic way (a BMP without its file header, height doubled).
Run it from anywhere; it writes the icon next to the resource script.
"""

import math
import struct
import sys
from pathlib import Path

WIDTH = 175
HEIGHT = 148
BACKGROUND = (189, 252, 251)
INK = (18, 40, 66)
# Each pixel is sampled on a grid this fine so that curved edges blend smoothly.
SUBSAMPLES = 8

CORNER_RADIUS = 20.0
BORDER = 5.0

STEM = (22.0, 44.0, 30.0, 132.0)  # left, right, top, bottom
BOWL_CENTRE = (64.0, 64.0)
BOWL_OUTER = 34.0
BOWL_INNER = 15.0

BAR_LEFT = 108.0
BAR_WIDTH = 11.0
BAR_GAP = 4.0
BAR_BOTTOM = 124.0
BAR_HEIGHTS = (94.0, 70.0, 46.0, 22.0)


def inside_rounded_card(x, y):
    """True inside the card: the whole image with its corners rounded off."""
    cx = min(max(x, CORNER_RADIUS), WIDTH - CORNER_RADIUS)
    cy = min(max(y, CORNER_RADIUS), HEIGHT - CORNER_RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER_RADIUS**2


def inside_card_interior(x, y):
    """True inside the card once the border band is taken away."""
    radius = CORNER_RADIUS - BORDER
    left, top = BORDER + radius, BORDER + radius
    right, bottom = WIDTH - BORDER - radius, HEIGHT - BORDER - radius
    cx = min(max(x, left), right)
    cy = min(max(y, top), bottom)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def inside_letter_p(x, y):
    left, right, top, bottom = STEM
    if left <= x <= right and top <= y <= bottom:
        return True
    distance = math.hypot(x - BOWL_CENTRE[0], y - BOWL_CENTRE[1])
    return BOWL_INNER <= distance <= BOWL_OUTER and x >= left


def inside_bars(x, y):
    for index, height in enumerate(BAR_HEIGHTS):
        left = BAR_LEFT + index * (BAR_WIDTH + BAR_GAP)
        if left <= x <= left + BAR_WIDTH and BAR_BOTTOM - height <= y <= BAR_BOTTOM:
            return True
    return False


def is_ink(x, y):
    if not inside_card_interior(x, y):
        return True
    return inside_letter_p(x, y) or inside_bars(x, y)


def palette():
    """Index 0 is black, which leaves the screen untouched where the mask is set;
    indices 1 to 255 run from the background colour to the ink."""
    entries = [(0, 0, 0)]
    for index in range(1, 256):
        share = (index - 1) / 254
        entries.append(
            tuple(round(bg + (ink - bg) * share) for bg, ink in zip(BACKGROUND, INK))
        )
    return entries


def render():
    """Returns rows top to bottom: (colour indices, transparent flags)."""
    step = 1.0 / SUBSAMPLES
    offsets = [(i + 0.5) * step for i in range(SUBSAMPLES)]
    total = SUBSAMPLES * SUBSAMPLES
    rows = []
    for y in range(HEIGHT):
        indices, transparent = [], []
        for x in range(WIDTH):
            covered = inked = 0
            for dy in offsets:
                for dx in offsets:
                    sx, sy = x + dx, y + dy
                    if inside_rounded_card(sx, sy):
                        covered += 1
                        if is_ink(sx, sy):
                            inked += 1
            if covered * 2 < total:
                indices.append(0)
                transparent.append(True)
            else:
                indices.append(1 + round(254 * inked / covered))
                transparent.append(False)
        rows.append((indices, transparent))
    return rows


def padded(row_bytes):
    return row_bytes + bytes(-len(row_bytes) % 4)


def encode_icon(rows):
    colour_rows = bytearray()
    mask_rows = bytearray()
    for indices, transparent in reversed(rows):  # BMP rows run bottom to top
        colour_rows += padded(bytes(indices))
        mask = bytearray((WIDTH + 7) // 8)
        for x, clear in enumerate(transparent):
            if clear:
                mask[x // 8] |= 0x80 >> (x % 8)
        mask_rows += padded(bytes(mask))

    colour_table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette())
    header = struct.pack(
        "<IiiHHIIiiII",
        40,  # header size
        WIDTH,
        HEIGHT * 2,  # colour rows and mask rows together
        1,  # planes
        8,  # bits per pixel
        0,  # no compression
        len(colour_rows) + len(mask_rows),
        0,
        0,
        0,  # all 256 palette entries are present
        0,
    )
    image = header + colour_table + bytes(colour_rows) + bytes(mask_rows)

    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack(
        "<BBBBHHII",
        WIDTH,
        HEIGHT,
        0,  # 0 means 256 colours
        0,
        1,  # planes
        8,  # bits per pixel
        len(image),
        len(directory) + 16,
    )
    return directory + entry + image


def main():
    target = Path(__file__).resolve().parent.parent / "res" / "Prime.ico"
    if len(sys.argv) > 1:
        target = Path(sys.argv[1])
    target.write_bytes(encode_icon(render()))


if __name__ == "__main__":
    main()
