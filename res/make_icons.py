#!/usr/bin/env python3
"""Writes the toolbar and application icons (PNG, and the application icon
as ICO for the Windows executable) from the pixel maps below.

Each map is a list of equal-length rows; every character is one pixel whose
colour comes from PALETTE ('.' is transparent). Run from any folder:
    python3 res/make_icons.py
"""
import os
import struct
import zlib

PALETTE = {
    '.': (0, 0, 0, 0),
    'K': (0, 0, 0, 255),         # outline
    'D': (64, 64, 64, 255),      # dark grey
    'G': (128, 128, 128, 255),   # grey
    'L': (192, 192, 192, 255),   # light grey
    'W': (255, 255, 255, 255),   # white
    'B': (0, 0, 128, 255),       # navy
    'b': (0, 90, 200, 255),      # blue
    'c': (150, 200, 255, 255),   # pale blue
    'Y': (240, 200, 0, 255),     # gold
    'y': (255, 240, 150, 255),   # pale gold
    'R': (200, 0, 0, 255),       # red
    'r': (255, 120, 120, 255),   # pale red
    'g': (0, 170, 60, 255),      # green
    'n': (20, 40, 30, 255),      # screen
    'P': (250, 170, 190, 255),   # eraser pink
}

ICONS = {
    # Serial connector (DB9 face) with its cable.
    'comm_setting': [
        "................",
        "KKKKKKKKKKKKKKKK",
        "KLLLLLLLLLLLLLLK",
        "KLDDDDDDDDDDDDLK",
        "KLDYDYDYDYDYDDLK",
        ".KLDDDDDDDDDDLK.",
        ".KLDDYDYDYDYDLK.",
        "..KLDDDDDDDDLK..",
        "...KKKKKKKKKK...",
        ".......KK.......",
        ".......KK.......",
        "......KbbK......",
        "......KbbK......",
        "......KbbK......",
        "......KKKK......",
    ],
    # A page whose lines are all selected, inside a dotted frame.
    'select_all': [
        "K.K.K.K.K.K.K.K.",
        "...............K",
        "K..KKKKKKKKKK...",
        "...KWWWWWWWWK..K",
        "K..KWbbbbbbWK...",
        "...KWWWWWWWWK..K",
        "K..KWbbbbbbWK...",
        "...KWWWWWWWWK..K",
        "K..KWbbbbbbWK...",
        "...KWWWWWWWWK..K",
        "K..KWbbbbbWWK...",
        "...KWWWWWWWWK..K",
        "K..KKKKKKKKKK...",
        "...............K",
        "K.K.K.K.K.K.K.K.",
    ],
    # Two overlapping pages.
    'copy': [
        "KKKKKKK.........",
        "KWWWWWKK........",
        "KWGGGWKWK.......",
        "KWWWWWKKKK......",
        "KWGGKKKKKKKK....",
        "KWWWKWWWWWKKK...",
        "KWGGKWGGGWKWK...",
        "KWWWKWWWWWKKKK..",
        "KWGGKWGGGGGWWK..",
        "KWWWKWWWWWWWWK..",
        "KKKKKWGGGGGGWK..",
        "....KWWWWWWWWK..",
        "....KWGGGGGGWK..",
        "....KWWWWWWWWK..",
        "....KKKKKKKKKK..",
    ],
    # The receive page wiped by an eraser.
    'clear_receive': [
        "KKKKKKKKKK......",
        "KWWWWWWWWK......",
        "KWGGGGGGWK......",
        "KWWWWWWWWK......",
        "KWGGGGGWWK......",
        "KWWWWWWWWK...KK.",
        "KWGGGGGGWK..KPPK",
        "KWWWWWWWWK.KPPPK",
        "KWGGGGWWWKKPPPK.",
        "KWWWWWWWWKLKPK..",
        "KKKKKKKKKLLLK...",
        "........KLLLK...",
        ".......KLLLK....",
        ".......KKKK.....",
        "................",
    ],
    # A gear.
    'options': [
        "................",
        "......KKKK......",
        "..KK..KLLK..KK..",
        ".KLLKKLLLLKKLLK.",
        ".KLLLLLLLLLLLLK.",
        "..KLLLLGGLLLLK..",
        "KKKLLLGKKGLLLKKK",
        "KLLLLGK..KGLLLLK",
        "KKKLLLGKKGLLLKKK",
        "..KLLLLGGLLLLK..",
        ".KLLLLLLLLLLLLK.",
        ".KLLKKLLLLKKLLK.",
        "..KK..KLLK..KK..",
        "......KKKK......",
        "................",
    ],
    # A question mark in a speech bubble.
    'about': [
        "...KKKKKKKKK....",
        "..KyyyyyyyyyK...",
        ".KyyyyBBByyyyK..",
        ".KyyyBByBByyyK..",
        ".KyyyyyyBByyyK..",
        ".KyyyyyBByyyyK..",
        ".KyyyyBByyyyyK..",
        ".KyyyyBByyyyyK..",
        ".KyyyyyyyyyyyK..",
        ".KyyyyBByyyyyK..",
        "..KyyyBByyyyK...",
        "...KKyyyKKKK....",
        ".....KyyK.......",
        "......KyK.......",
        ".......KK.......",
    ],
}


def application_icon():
    """32x32: a terminal screen with a prompt, and a quill in front of it."""
    size = 32
    grid = [['.'] * size for _ in range(size)]

    def fill(left, top, right, bottom, ch):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                grid[y][x] = ch

    def frame(left, top, right, bottom, ch):
        for x in range(left, right + 1):
            grid[top][x] = grid[bottom][x] = ch
        for y in range(top, bottom + 1):
            grid[y][left] = grid[y][right] = ch

    # Monitor: case, screen, stand and foot.
    fill(1, 3, 25, 22, 'L')
    frame(1, 3, 25, 22, 'K')
    fill(4, 6, 22, 19, 'n')
    frame(3, 5, 23, 20, 'K')
    fill(11, 23, 15, 25, 'G')
    frame(11, 23, 15, 25, 'K')
    fill(6, 26, 20, 28, 'L')
    frame(6, 26, 20, 28, 'K')
    # The prompt and a few lines of received text.
    for x, y in ((6, 8), (7, 9), (8, 10), (7, 11), (6, 12)):
        grid[y][x] = 'g'
    fill(10, 12, 14, 12, 'g')
    fill(6, 15, 19, 15, 'g')
    fill(6, 17, 15, 17, 'g')

    # Quill: a feather running from the top right down to its nib, outlined
    # wherever it meets something else.
    top_x, top_y, tip_x, tip_y = 30, 0, 19, 27
    length = tip_y - top_y
    feather = set()
    shaft = []
    for y in range(top_y, tip_y + 1):
        t = (y - top_y) / length
        cx = top_x + (tip_x - top_x) * t
        shaft.append((round(cx), y))
        if t <= 0.8:
            half = 1.0 + 1.6 * min(t / 0.25, 1.0) * min((0.8 - t) / 0.3, 1.0)
            for x in range(round(cx - half), round(cx + half) + 1):
                if 0 <= x < size:
                    feather.add((x, y))
    for x, y in feather:
        grid[y][x] = 'W'
    for x, y in feather:
        for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
            if 0 <= nx < size and 0 <= ny < size and (nx, ny) not in feather:
                grid[ny][nx] = 'B'
    for x, y in shaft:
        if y >= tip_y - 1:
            grid[y][x] = 'K'
        elif (x, y) in feather:
            grid[y][x] = 'c'
        else:
            grid[y][x] = 'Y'
    return [''.join(row) for row in grid]


ICONS['quillon'] = application_icon()


def write_png(path, rows):
    height = len(rows)
    width = len(rows[0])
    raw = bytearray()
    for row in rows:
        if len(row) != width:
            raise ValueError(f"{path}: ragged row {row!r}")
        raw.append(0)  # filter: none
        for ch in row:
            raw.extend(PALETTE[ch])

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) \
        + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def write_ico(path, rows):
    """One 32-bit image as a Windows icon: a bottom-up BGRA bitmap followed by
    its 1-bit transparency mask, as the program's resource file uses it."""
    height = len(rows)
    width = len(rows[0])
    colour = bytearray()
    mask = bytearray()
    mask_stride = (width + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, ch in enumerate(row):
            r, g, b, a = PALETTE[ch]
            colour.extend((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.extend(bits)
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = info + bytes(colour) + bytes(mask)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(header + entry + image)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(folder, exist_ok=True)
    for name, rows in ICONS.items():
        write_png(os.path.join(folder, name + ".png"), rows)
    write_ico(os.path.join(folder, "quillon.ico"), ICONS['quillon'])


if __name__ == "__main__":
    main()
