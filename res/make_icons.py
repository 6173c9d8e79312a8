#!/usr/bin/env python3
"""Writes the toolbar and application icons (PNG, and the application icon
as ICO for the Windows executable) from the pixel maps below, and the
application icon for the desktop's icon theme (hicolor) at its usual sizes,
drawn from shapes.

Each map is a list of equal-length rows; every character is one pixel whose
colour comes from PALETTE ('.' is transparent). Run from any folder:
    python3 res/make_icons.py
"""
import math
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
    width = len(rows[0])
    pixels = []
    for row in rows:
        if len(row) != width:
            raise ValueError(f"{path}: ragged row {row!r}")
        pixels.append([PALETTE[ch] for ch in row])
    write_rgba_png(path, pixels)


def write_rgba_png(path, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    height = len(pixels)
    width = len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for rgba in row:
            raw.extend(rgba)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) \
        + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


# The application icon for the icon theme: the picture of the 32x32 map above
# (a terminal screen with a prompt, a quill in front of it) as shapes on a
# 32-unit square, so that every size is drawn sharp rather than scaled.
# Later shapes cover earlier ones; each pixel averages 4x4 samples.
THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


class RoundRect:
    def __init__(self, left, top, right, bottom, radius, colour):
        self.box = (left, top, right, bottom)
        self.radius = radius
        self.colour = colour

    def contains(self, x, y):
        left, top, right, bottom = self.box
        if x < left or x > right or y < top or y > bottom:
            return False
        r = self.radius
        dx = max(left + r - x, 0, x - (right - r))
        dy = max(top + r - y, 0, y - (bottom - r))
        return dx * dx + dy * dy <= r * r


def segment_distance(x, y, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - (ax + vx * t), y - (ay + vy * t))


class Stroke:
    """A polyline of the given width with round ends and joints."""

    def __init__(self, points, width, colour):
        self.points = points
        self.half = width / 2
        self.colour = colour
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.box = (min(xs) - self.half, min(ys) - self.half, max(xs) + self.half, max(ys) + self.half)

    def contains(self, x, y):
        left, top, right, bottom = self.box
        if x < left or x > right or y < top or y > bottom:
            return False
        return any(segment_distance(x, y, *a, *b) <= self.half for a, b in zip(self.points, self.points[1:]))


class Polygon:
    """A closed polygon, grown by margin on every side."""

    def __init__(self, points, colour, margin=0.0):
        self.points = points
        self.colour = colour
        self.margin = margin
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.box = (min(xs) - margin, min(ys) - margin, max(xs) + margin, max(ys) + margin)

    def contains(self, x, y):
        left, top, right, bottom = self.box
        if x < left or x > right or y < top or y > bottom:
            return False
        inside = False
        points = self.points
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        if inside or self.margin <= 0:
            return inside
        return any(segment_distance(x, y, ax, ay, bx, by) <= self.margin
                   for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]))


def theme_icon_shapes(size):
    # Outlines stay about one pixel wide at small sizes and grow slowly.
    line = max(1.0, size / 48) * 32 / size
    outline = PALETTE['K']
    shapes = []

    def framed(left, top, right, bottom, radius, fill):
        shapes.append(RoundRect(left, top, right, bottom, radius, outline))
        shapes.append(RoundRect(left + line, top + line, right - line, bottom - line,
                                max(radius - line, 0), PALETTE[fill]))

    # Monitor: case, screen, stand and foot.
    framed(11, 22, 16, 27, 0.3, 'G')
    framed(6, 26, 21, 29.5, 1.0, 'L')
    framed(1, 3, 26, 23.5, 1.6, 'L')
    framed(3.2, 5.2, 23.8, 21.2, 0.8, 'n')
    # The prompt, the cursor and two lines of received text.
    green = PALETTE['g']
    text = 1.2
    shapes.append(Stroke([(6.4, 8.2), (8.8, 10.4), (6.4, 12.6)], text, green))
    shapes.append(Stroke([(10.6, 12.6), (14.4, 12.6)], text, green))
    shapes.append(Stroke([(6.4, 15.6), (19.6, 15.6)], text, green))
    shapes.append(Stroke([(6.4, 18.2), (15.6, 18.2)], text, green))

    # Quill: a feather along the shaft from the top right down to its nib.
    top = (30.5, 0.8)
    tip = (19.6, 28.6)
    dx, dy = tip[0] - top[0], tip[1] - top[1]
    length = math.hypot(dx, dy)
    nx, ny = -dy / length, dx / length

    def along(t, offset=0.0):
        return (top[0] + dx * t + nx * offset, top[1] + dy * t + ny * offset)

    steps = 24
    left_edge, right_edge = [], []
    for i in range(steps + 1):
        t = 0.8 * i / steps
        half = 0.7 + 1.9 * min(t / 0.25, 1.0) * min((0.8 - t) / 0.3, 1.0)
        left_edge.append(along(t, half))
        right_edge.append(along(t, -half * 0.8))
    vane = left_edge + right_edge[::-1]
    shapes.append(Polygon(vane, PALETTE['B'], margin=line))
    shapes.append(Polygon(vane, PALETTE['W']))
    shaft = max(0.9, 1.0 * 32 / size)
    shapes.append(Stroke([along(0.02), along(0.8)], shaft, PALETTE['c']))
    shapes.append(Stroke([along(0.8), along(0.93)], shaft * 1.3, PALETTE['Y']))
    shapes.append(Polygon([along(0.92, 0.9), along(0.92, -0.9), tip], outline, margin=line * 0.3))
    return shapes


def render_theme_icon(size, samples=4):
    shapes = theme_icon_shapes(size)[::-1]
    scale = 32 / size
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * scale
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    for shape in shapes:
                        if shape.contains(x, y):
                            cr, cg, cb, ca = shape.colour
                            r += cr * ca
                            g += cg * ca
                            b += cb * ca
                            a += ca
                            break
            n = samples * samples
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(a / n)))
        pixels.append(row)
    return pixels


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
    res = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(res, "icons")
    os.makedirs(folder, exist_ok=True)
    for name, rows in ICONS.items():
        write_png(os.path.join(folder, name + ".png"), rows)
    for size in THEME_SIZES:
        theme = os.path.join(folder, "hicolor", f"{size}x{size}")
        os.makedirs(theme, exist_ok=True)
        write_rgba_png(os.path.join(theme, "quillon.png"), render_theme_icon(size))
    write_ico(os.path.join(folder, "quillon.ico"), ICONS['quillon'])


if __name__ == "__main__":
    main()
