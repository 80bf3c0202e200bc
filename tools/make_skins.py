#!/usr/bin/env python3
"""Draws the skin bitmaps, the link cursor and the icons, and writes the
resource scripts that name them.

    make_skins.py OUT_DIR

Writes OUT_DIR/filter_skins.rc (filter module) and OUT_DIR/setup_skins.rc
(setup program) with their pictures beside them. Everything is computed from
code with fixed seeds, so every build produces the same bytes.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'skins'))
from raster import (Image, disc, ring, rect, round_rect, polygon, stroke, union, minus, arc_points, lerp,
                    write_bmp24, write_bmp8, write_cur, write_ico)
import font5x7

BEIGE = (226, 212, 188)     # mean of the background tile: the matte of sprite edges
BAND = (74, 52, 38)         # the setup background's bottom band
INK = (58, 30, 8)
ORANGE_LIGHT = (255, 184, 86)
ORANGE_DARK = (222, 108, 18)
ORANGE_EDGE = (150, 66, 6)
NEAR_WHITE = (250, 250, 246)


# Periodic noise ---------------------------------------------------------

class PeriodicNoise:
    """Value noise on lattices whose cells divide the period, so the sum
    wraps around without a seam."""

    def __init__(self, period, cells, seed):
        rng = random.Random(seed)
        self.period = period
        self.layers = []
        for n in cells:
            self.layers.append((n, [[rng.random() for _ in range(n)] for _ in range(n)]))

    def __call__(self, x, y):
        total, weight, amp = 0.0, 0.0, 1.0
        for n, grid in self.layers:
            fx = x * n / self.period
            fy = y * n / self.period
            ix, iy = int(math.floor(fx)), int(math.floor(fy))
            tx, ty = fx - ix, fy - iy
            tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
            x0, x1 = ix % n, (ix + 1) % n
            y0, y1 = iy % n, (iy + 1) % n
            a = grid[y0][x0] + (grid[y0][x1] - grid[y0][x0]) * tx
            b = grid[y1][x0] + (grid[y1][x1] - grid[y1][x0]) * tx
            total += amp * (a + (b - a) * ty)
            weight += amp
            amp *= 0.55
        return total / weight


def marble_tile(size=300):
    """Warm beige marble; every frequency is a whole number of periods."""
    turbulence = PeriodicNoise(size, [4, 10, 20, 50, 100], 117)
    grain = PeriodicNoise(size, [60, 150], 118)
    light, mid, vein = (240, 230, 210), (226, 211, 186), (202, 182, 150)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            t = (2 * x + 1 * y) / size
            v = math.sin(2 * math.pi * t + 7.0 * turbulence(x, y))
            v = (v + 1) / 2  # 0..1
            c = lerp(light, mid, v * 1.4) if v < 0.72 else lerp(mid, vein, (v - 0.72) / 0.28)
            g = (grain(x, y) - 0.5) * 10
            row.append(tuple(int(round(max(0, min(254, ch + g)))) for ch in c))
        rows.append(row)
    return rows


# Little helpers ---------------------------------------------------------

def sprite(w, h):
    return Image(w, h, fill=(255, 255, 255), alpha=0.0)


def vertical(c0, c1, y0, y1):
    return lambda x, y: lerp(c0, c1, (y - y0) / max(1e-6, (y1 - y0)))


def diagonal(c0, c1, x0, y0, size):
    return lambda x, y: lerp(c0, c1, ((x - x0) + (y - y0)) / (2.0 * size))


def draw_text(img, text, x, y, color, scale=1, spacing=1):
    for px, py in font5x7.text_pixels(text, spacing):
        for j in range(scale):
            for i in range(scale):
                img.put(x + px * scale + i, y + py * scale + j, color)


def text_size(text, scale=1, spacing=1):
    return font5x7.text_width(text, spacing) * scale, 7 * scale


def outlined(img, shape_outer, shape_inner, edge, fill, box=None):
    img.shape(shape_outer, edge, box)
    img.shape(shape_inner, fill, box)


def rows_of(img, matte, keyed=True):
    return img.flatten(matte, keyed)


# Filter module skins ----------------------------------------------------

def knob():
    img = Image(11, 11, fill=ORANGE_EDGE)
    for y in range(1, 10):
        for x in range(1, 10):
            img.rgb[y][x] = list(lerp((255, 204, 120), (204, 92, 10), (x + y - 2) / 16.0))
    for i in range(1, 10):
        img.rgb[1][i] = list(lerp((255, 226, 170), img.get(i, 1), 0.3))
        img.rgb[i][1] = list(lerp((255, 226, 170), img.get(1, i), 0.3))
    return rows_of(img, BEIGE, keyed=False)


def checkbox_strip():
    img = Image(52, 13, fill=(0, 0, 0))
    for frame in range(4):
        ox = frame * 13
        pressed = frame in (1, 3)
        ticked = frame >= 2
        top, bottom = ((214, 198, 174), (236, 226, 208)) if pressed else ((255, 251, 242), (236, 226, 206))
        for y in range(13):
            for x in range(13):
                if x in (0, 12) or y in (0, 12):
                    c = (92, 62, 40)
                elif pressed and (x == 1 or y == 1):
                    c = (170, 150, 124)
                else:
                    c = lerp(top, bottom, y / 12.0)
                img.rgb[y][ox + x] = list(c)
        if ticked:
            d = 1 if pressed else 0
            tick = [(ox + 3 + d, 6.5 + d), (ox + 5.6 + d, 9.2 + d), (ox + 10 + d, 3.4 + d)]
            img.shape(stroke(tick, 2.0), (176, 64, 0), box=(ox + 1, 1, ox + 12, 12))
    return rows_of(img, BEIGE, keyed=False)


def progress_cell():
    img = sprite(12, 5)
    img.shape(rect(0, 0, 11, 5), vertical((255, 196, 100), (214, 96, 10), 0, 5))
    return rows_of(img, BEIGE)


def two_tone_stroke(img, points, width, edge, fill):
    img.shape(stroke(points, width + 1.6), edge)
    img.shape(stroke(points, width), fill)


def undo_arrow(mirror):
    img = sprite(25, 17)
    f = (lambda p: (25 - p[0], p[1])) if mirror else (lambda p: p)
    path = [f(p) for p in arc_points(14, 15, 7, 0, -math.pi / 2, 16)] + [f((8.5, 8))]
    head_out = [f(p) for p in [(1.2, 8), (9.6, 2.2), (9.6, 13.8)]]
    head_in = [f(p) for p in [(2.9, 8), (8.8, 3.9), (8.8, 12.1)]]
    img.shape(stroke(path, 4.4), (30, 56, 96))
    img.shape(polygon(head_out), (30, 56, 96))
    img.shape(stroke(path, 2.6), vertical((120, 180, 236), (56, 112, 184), 3, 16))
    img.shape(polygon(head_in), vertical((120, 180, 236), (56, 112, 184), 3, 16))
    return rows_of(img, BEIGE)


def apply_button():
    img = sprite(37, 37)
    img.shape(disc(18.5, 18.5, 18), (132, 128, 116))
    img.shape(disc(18.5, 18.5, 16.8), vertical(NEAR_WHITE, (228, 226, 218), 2, 35))
    tick = [(10, 19), (16, 25.5), (28, 11)]
    two_tone_stroke(img, tick, 4.4, (20, 96, 30), (54, 166, 60))
    return rows_of(img, BEIGE)


def cancel_button():
    img = sprite(38, 37)
    img.shape(disc(19, 18.5, 18), (110, 16, 10))
    img.shape(disc(19, 18.5, 16.8), vertical((236, 84, 64), (176, 30, 20), 2, 35))
    for a, b in (((12.5, 12), (25.5, 25)), ((25.5, 12), (12.5, 25))):
        img.shape(stroke([a, b], 4.6), NEAR_WHITE)
    return rows_of(img, BEIGE)


def pill(w, h, text):
    img = sprite(w, h)
    r = (h - 1) / 2.0
    img.shape(round_rect(0, 0, w, h, r), ORANGE_EDGE)
    img.shape(round_rect(1, 1, w - 1, h - 1, r - 1), vertical((255, 200, 120), ORANGE_DARK, 1, h - 1))
    tw, th = text_size(text)
    x, y = (w - tw) // 2, (h - th) // 2
    draw_text(img, text, x, y + 1, (255, 222, 170))
    draw_text(img, text, x, y, INK)
    return rows_of(img, BEIGE)


def triangle(up):
    img = sprite(25, 14)
    pts = [(12.5, 1.2), (22.5, 12.8), (2.5, 12.8)] if up else [(12.5, 12.8), (22.5, 1.2), (2.5, 1.2)]
    inner = [(12.5, 3.6), (20.0, 11.8), (5.0, 11.8)] if up else [(12.5, 10.4), (20.0, 2.2), (5.0, 2.2)]
    img.shape(polygon(pts), ORANGE_EDGE)
    img.shape(polygon(inner), vertical((255, 196, 110), ORANGE_DARK, 1, 13))
    return rows_of(img, BEIGE)


def die():
    img = sprite(25, 25)
    img.shape(round_rect(0.5, 0.5, 24.5, 24.5, 5), (70, 58, 48))
    img.shape(round_rect(1.7, 1.7, 23.3, 23.3, 4), diagonal((252, 248, 238), (214, 204, 186), 1.7, 1.7, 22))
    for cx, cy in ((7, 7), (18, 7), (12.5, 12.5), (7, 18), (18, 18)):
        img.shape(disc(cx, cy, 2.3), (36, 26, 26))
    return rows_of(img, BEIGE)


def small_cross():
    img = sprite(9, 9)
    for a, b in (((1.5, 1.5), (7.5, 7.5)), ((7.5, 1.5), (1.5, 7.5))):
        img.shape(stroke([a, b], 2.0), (206, 28, 24))
    return rows_of(img, BEIGE)


def help_button():
    img = sprite(24, 24)
    img.shape(disc(12, 12, 11.6), (22, 46, 110))
    img.shape(disc(12, 12, 10.5), vertical((104, 160, 240), (34, 82, 176), 1, 23))
    hook = arc_points(12, 9.2, 3.8, math.pi * 1.05, math.pi * 2.5, 20) + [(12, 14.6)]
    img.shape(stroke(hook, 2.7), NEAR_WHITE)
    img.shape(disc(12, 18.3, 1.6), NEAR_WHITE)
    return rows_of(img, BEIGE)


def export_button():
    img = sprite(37, 20)
    # diskette
    img.shape(round_rect(17, 1, 36, 19, 1.5), (30, 42, 80))
    img.shape(rect(18.2, 2.2, 34.8, 17.8), vertical((84, 108, 172), (48, 66, 124), 2, 18))
    img.shape(rect(21, 2.2, 32, 8.5), (236, 234, 226))
    img.shape(rect(28.5, 3, 30.5, 7.5), (48, 66, 124))
    img.shape(rect(21.5, 11.5, 31.5, 17.8), (176, 182, 194))
    # arrow into it
    shaft = [(1, 8), (10, 8), (10, 4), (16.5, 10), (10, 16), (10, 12), (1, 12)]
    inner = [(2, 9), (11, 9), (11, 6.4), (15, 10), (11, 13.6), (11, 11), (2, 11)]
    img.shape(polygon(shaft), (18, 90, 26))
    img.shape(polygon(inner), vertical((104, 206, 96), (44, 150, 50), 4, 16))
    return rows_of(img, BEIGE)


def reset_button():
    img = sprite(25, 25)
    img.shape(disc(12.5, 12.5, 12.1), (110, 16, 10))
    img.shape(disc(12.5, 12.5, 11), vertical((236, 84, 64), (176, 30, 20), 1, 24))
    w = 2.6
    letter = union(stroke([(9.2, 6), (9.2, 19)], w),
                   stroke([(9.2, 6.2), (12.6, 6.2)] + arc_points(12.6, 9.6, 3.4, -math.pi / 2, math.pi / 2, 16)
                          + [(9.2, 13)], w),
                   stroke([(12.4, 13), (16.6, 19)], w))
    img.shape(letter, NEAR_WHITE)
    return rows_of(img, BEIGE)


def star_points(cx, cy, outer, inner):
    pts = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def line_mode_strip():
    img = Image(88, 22, fill=(0, 0, 0))
    for frame in range(4):
        ox = frame * 22
        img.shape(rect(ox, 0, ox + 22, 22), (70, 10, 10))
        img.shape(rect(ox + 1, 1, ox + 21, 21), vertical((156, 40, 34), (104, 18, 16), 1, 21))
        star = polygon(star_points(ox + 11, 11.8, 9.2, 3.8))
        box = (ox + 1, 1, ox + 21, 21)
        if frame == 0:
            img.shape(star, (252, 250, 244), box)
        elif frame == 1:
            img.shape(lambda x, y, s=star, m=ox + 11: s(x, y) and x < m, (252, 250, 244), box)
            img.shape(lambda x, y, s=star, m=ox + 11: s(x, y) and x >= m, (16, 10, 10), box)
        elif frame == 2:
            img.shape(polygon(star_points(ox + 11, 11.8, 10.2, 4.5)), (240, 190, 170), box)
            img.shape(star, (16, 10, 10), box)
    return rows_of(img, BEIGE, keyed=False)


def noise_icons():
    img = Image(75, 30, fill=BEIGE)
    rng = random.Random(258)
    smooth = PeriodicNoise(13, [3, 6], 259)

    def pattern(k, x, y):
        r = rng.random()
        if k == 0:   # fine grey grain
            v = 60 + 180 * r
            return (v, v, v)
        if k == 1:   # coarse blocks
            v = 50 + 190 * block[(y // 3) * 5 + x // 3]
            return (v, v, v)
        if k == 2:   # horizontal streaks
            v = 40 + 200 * rows_r[y] * (0.8 + 0.2 * r)
            return (v, v, v)
        if k == 3:   # vertical streaks
            v = 40 + 200 * cols_r[x] * (0.8 + 0.2 * r)
            return (v, v, v)
        if k == 4:   # colour grain
            return (255 * rng.random(), 255 * rng.random(), 255 * rng.random())
        if k == 5:   # salt and pepper on grey
            return (250, 250, 250) if r < 0.12 else (10, 10, 10) if r < 0.24 else (128, 128, 128)
        if k == 6:   # diagonal streaks
            v = 40 + 200 * diag_r[(x + y) % 26] * (0.8 + 0.2 * r)
            return (v, v, v)
        v = 30 + 220 * smooth(x, y)   # cloudy
        return (v * 0.75, v * 0.85, v)

    block = [rng.random() for _ in range(25)]
    rows_r = [rng.random() for _ in range(13)]
    cols_r = [rng.random() for _ in range(13)]
    diag_r = [rng.random() for _ in range(26)]
    for k in range(8):
        ox, oy = (k % 5) * 15, (k // 5) * 15
        for y in range(15):
            for x in range(15):
                if x in (0, 14) or y in (0, 14):
                    c = (74, 54, 40)
                else:
                    c = pattern(k, x - 1, y - 1)
                img.rgb[oy + y][ox + x] = list(c)
    return rows_of(img, BEIGE, keyed=False)


# Cursor and icon --------------------------------------------------------

def hand_cursor():
    shapes = union(round_rect(11, 8.5, 16.6, 24, 2.8),
                   round_rect(16, 15.5, 20.6, 25, 2.3),
                   round_rect(20, 16.5, 24.6, 26, 2.3),
                   round_rect(24, 18, 28.2, 27, 2.1),
                   stroke([(6.3, 22), (11.5, 28)], 4.4),
                   round_rect(11, 20, 28.2, 31, 4))
    size = 32
    inside = [[shapes(x + 0.5, y + 0.5) for x in range(size)] for y in range(size)]
    outline = [[False] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if inside[y][x]:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < size and 0 <= ny < size and inside[ny][nx]:
                    outline[y][x] = True
    black = [[outline[y][x] for x in range(size)] for y in range(size)]
    for x, y0, y1 in ((16, 17, 21), (20, 18, 22), (24, 19, 23)):
        for y in range(y0, y1):
            black[y][x] = True
    transparent = [[not (inside[y][x] or outline[y][x]) for x in range(size)] for y in range(size)]
    assert not transparent[10][13] and not black[10][13], 'hot spot must be on the finger'
    return transparent, black


def glow_lines(w, h, seed, origin, count, reach, base=(16, 12, 24)):
    """A dark field with branching glowing lines, the look of the effect."""
    rng = random.Random(seed)
    segs = []

    def grow(x, y, angle, length, depth):
        while length > 1.5 and len(segs) < count:
            step = max(1.5, length * 0.16)
            angle += rng.uniform(-0.5, 0.5)
            nx, ny = x + step * math.cos(angle), y + step * math.sin(angle)
            segs.append((x, y, nx, ny, depth))
            x, y = nx, ny
            length -= step
            if rng.random() < 0.33 and depth < 5:
                grow(x, y, angle + rng.choice((-1, 1)) * rng.uniform(0.5, 1.0), length * 0.6, depth + 1)
    origins = origin if isinstance(origin, list) else [origin]
    for ox, oy in origins:
        toward = math.atan2(h / 2 - oy, w / 2 - ox)
        for k in range(6):
            grow(ox, oy, toward + (k - 2.5) * 0.5, reach, 0)
    light = [[0.0] * w for _ in range(h)]
    from raster import seg_dist
    for x0, y0, x1, y1, depth in segs:
        s = 1.1 / (1 + 0.35 * depth)
        rad = 4
        for y in range(max(0, int(min(y0, y1)) - rad), min(h, int(max(y0, y1)) + rad + 1)):
            for x in range(max(0, int(min(x0, x1)) - rad), min(w, int(max(x0, x1)) + rad + 1)):
                d = seg_dist(x + 0.5, y + 0.5, x0, y0, x1, y1)
                light[y][x] += s * math.exp(-d * d / 1.6)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            v = 1 - math.exp(-light[y][x])
            c = lerp(base, (255, 150, 40), v * 1.5) if v < 0.66 else lerp((255, 150, 40), (255, 246, 220), (v - 0.66) * 3)
            row.append(tuple(int(min(254, max(0, ch))) for ch in c))
        rows.append(row)
    return rows


def icon_image(size):
    field = glow_lines(size, size, 77, (size / 2, size * 0.95), 400, size * 0.6)
    shape = round_rect(0.5, 0.5, size - 0.5, size - 0.5, size / 6)
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = sum(shape(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
            r, g, b = field[y][x]
            row.append((r, g, b, int(255 * hits / 16)))
        out.append(row)
    return out


# Setup program skins ----------------------------------------------------

def setup_background(tile):
    w, h = 600, 320
    img = Image(w, h)
    for y in range(h):
        for x in range(w):
            img.rgb[y][x] = list(tile[y % 300][x % 300])
    # panel frame
    img.shape(minus(rect(5, 5, 595, 294), rect(7, 7, 593, 292)), (120, 92, 66))
    img.shape(minus(rect(7, 7, 593, 292), rect(8, 8, 592, 291)), (250, 244, 232))
    # bottom band
    img.shape(rect(0, 294, 600, 320), vertical((96, 70, 50), BAND, 294, 320))
    img.shape(rect(0, 294, 600, 295), (52, 36, 26))
    # sample picture of the effect, framed
    pic = glow_lines(330, 190, 222, [(165, 192), (40, 192), (290, 192), (100, -4), (250, -4)], 2600, 150)
    px, py = 24, 22
    img.shape(rect(px - 2, py - 2, px + 332, py + 192), (40, 28, 20))
    img.shape(rect(px - 1, py - 1, px + 331, py + 191), (250, 240, 222))
    for y in range(190):
        for x in range(330):
            img.rgb[py + y][px + x] = list(pic[y][x])
    draw_text(img, 'LUMIVEX 2', 392, 52, (120, 52, 6), scale=3, spacing=1)
    draw_text(img, 'Filter setup', 392, 80, INK, scale=1)
    return img


def setup_completion(background):
    img = Image(600, 298)
    for y in range(298):
        for x in range(600):
            img.rgb[y][x] = list(background.rgb[y][x])
    img.shape(round_rect(84, 96, 516, 206, 10), (92, 62, 40))
    img.shape(round_rect(86, 98, 514, 204, 9), vertical((255, 248, 232), (236, 222, 196), 98, 204))
    lines = [('Installation complete.', 2, (120, 52, 6)),
             ('Please restart your image editor', 2, INK),
             ('to use the new filter.', 2, INK)]
    y = 112
    for text, scale, color in lines:
        tw, th = text_size(text, scale, 1)
        draw_text(img, text, 300 - tw // 2, y, color, scale=scale, spacing=1)
        y += th + 12
    return img


def setup_button(w, h, text):
    img = sprite(w, h)
    img.shape(round_rect(0, 0, w, h, 4), (30, 20, 14))
    img.shape(round_rect(1, 1, w - 1, h - 1, 3), vertical((255, 196, 110), (210, 100, 16), 1, h - 1))
    tw, th = text_size(text)
    draw_text(img, text, (w - tw) // 2, (h - th) // 2, INK)
    return rows_of(img, BAND)


def badge(text, color):
    img = sprite(20, 19)
    img.shape(round_rect(0, 0, 20, 19, 4), (40, 30, 26))
    img.shape(round_rect(1, 1, 19, 18, 3), vertical(lerp(color, (255, 255, 255), 0.35), color, 1, 18))
    tw, th = text_size(text)
    draw_text(img, text, (20 - tw) // 2, (19 - th) // 2, NEAR_WHITE)
    return rows_of(img, BEIGE)


# Output -----------------------------------------------------------------

def rc_path(path):
    return '"' + os.path.abspath(path).replace('\\', '/') + '"'


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def p(name):
        return os.path.join(out, name)

    tile = marble_tile()
    filter_bitmaps = [
        (117, 'bg117.bmp', lambda f: write_bmp24(f, tile)),
        (121, 'knob121.bmp', lambda f: write_bmp24(f, knob())),
        (128, 'check128.bmp', lambda f: write_bmp24(f, checkbox_strip())),
        (130, 'cell130.bmp', lambda f: write_bmp24(f, progress_cell())),
        (200, 'undo200.bmp', lambda f: write_bmp24(f, undo_arrow(False))),
        (201, 'redo201.bmp', lambda f: write_bmp24(f, undo_arrow(True))),
        (202, 'apply202.bmp', lambda f: write_bmp24(f, apply_button())),
        (203, 'cancel203.bmp', lambda f: write_bmp8(f, pill(58, 20, 'Cancel'))),
        (204, 'delete204.bmp', lambda f: write_bmp8(f, pill(56, 20, 'Delete'))),
        (205, 'save205.bmp', lambda f: write_bmp8(f, pill(47, 20, 'Save'))),
        (208, 'up208.bmp', lambda f: write_bmp24(f, triangle(True))),
        (209, 'down209.bmp', lambda f: write_bmp24(f, triangle(False))),
        (211, 'die211.bmp', lambda f: write_bmp24(f, die())),
        (212, 'cross212.bmp', lambda f: write_bmp24(f, small_cross())),
        (215, 'help215.bmp', lambda f: write_bmp24(f, help_button())),
        (235, 'cancel235.bmp', lambda f: write_bmp24(f, cancel_button())),
        (237, 'export237.bmp', lambda f: write_bmp24(f, export_button())),
        (248, 'reset248.bmp', lambda f: write_bmp24(f, reset_button())),
        (250, 'linemode250.bmp', lambda f: write_bmp24(f, line_mode_strip())),
        (258, 'noise258.bmp', lambda f: write_bmp24(f, noise_icons())),
    ]
    for _, name, write in filter_bitmaps:
        write(p(name))

    transparent, black = hand_cursor()
    write_cur(p('hand120.cur'), transparent, black, (13, 10))
    write_ico(p('lumivex.ico'), [icon_image(32), icon_image(16)])

    background = setup_background(tile)
    write_bmp24(p('setup_bg222.bmp'), background.flatten((0, 0, 0), keyed=False))
    write_bmp24(p('setup_done213.bmp'), setup_completion(background).flatten((0, 0, 0), keyed=False))
    setup_bitmaps = [
        (222, 'setup_bg222.bmp', None),
        (213, 'setup_done213.bmp', None),
        (203, 'setup_cancel203.bmp', lambda f: write_bmp24(f, setup_button(58, 19, 'CANCEL'))),
        (219, 'setup_install219.bmp', lambda f: write_bmp24(f, setup_button(60, 19, 'INSTALL'))),
        (220, 'setup_finish220.bmp', lambda f: write_bmp24(f, setup_button(60, 19, 'FINISH'))),
        (224, 'setup_badge224.bmp', lambda f: write_bmp24(f, badge('32', (40, 96, 176)))),
        (225, 'setup_badge225.bmp', lambda f: write_bmp24(f, badge('64', (36, 140, 60)))),
        (128, 'check128.bmp', None),
    ]
    for _, name, write in setup_bitmaps:
        if write:
            write(p(name))

    def write_rc(name, bitmaps):
        lines = ['// Generated by tools/make_skins.py; do not edit.']
        lines += ['%d BITMAP %s' % (i, rc_path(p(n))) for i, n, _ in bitmaps]
        lines.append('120 CURSOR %s' % rc_path(p('hand120.cur')))
        lines.append('MAINICON ICON %s' % rc_path(p('lumivex.ico')))
        with open(p(name), 'w') as f:
            f.write('\n'.join(lines) + '\n')

    write_rc('filter_skins.rc', filter_bitmaps)
    write_rc('setup_skins.rc', setup_bitmaps)


if __name__ == '__main__':
    main()
