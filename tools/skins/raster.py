"""A tiny deterministic raster: RGBA float images, anti-aliased shapes by
supersampling, and writers for BMP (24 and 8 bits), CUR and ICO files."""
import math
import struct

WHITE = (255, 255, 255)


class Image:
    def __init__(self, w, h, fill=(0, 0, 0), alpha=1.0):
        self.w, self.h = w, h
        self.rgb = [[list(map(float, fill)) for _ in range(w)] for _ in range(h)]
        self.a = [[alpha] * w for _ in range(h)]

    def put(self, x, y, color, a=1.0):
        """Composites color with coverage a over pixel (x, y)."""
        if not (0 <= x < self.w and 0 <= y < self.h) or a <= 0:
            return
        a = min(a, 1.0)
        dst = self.rgb[y][x]
        da = self.a[y][x]
        oa = a + da * (1 - a)
        for i in range(3):
            dst[i] = (color[i] * a + dst[i] * da * (1 - a)) / oa if oa > 0 else 0.0
        self.a[y][x] = oa

    def get(self, x, y):
        return tuple(self.rgb[y][x])

    def shape(self, inside, color, box=None, ss=4):
        """Fills the shape inside(x, y) -> bool, sampled ss x ss per pixel.
        color is an (r, g, b) tuple or a function (x, y) -> (r, g, b)."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        step = 1.0 / ss
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for j in range(ss):
                    for i in range(ss):
                        if inside(x + (i + 0.5) * step, y + (j + 0.5) * step):
                            hits += 1
                if hits:
                    c = color(x + 0.5, y + 0.5) if callable(color) else color
                    self.put(x, y, c, hits / (ss * ss))

    def flatten(self, matte, keyed):
        """Final RGB rows (0..255 ints). Keyed sprites: fully transparent
        pixels become pure white and no other pixel may be pure white;
        partly covered pixels are blended with matte."""
        out = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                a = self.a[y][x]
                c = self.rgb[y][x]
                if keyed and a < 1 / 64:
                    row.append(WHITE)
                    continue
                v = tuple(int(round(max(0.0, min(255.0, c[i] * a + matte[i] * (1 - a))))) for i in range(3))
                if keyed and v == WHITE:
                    v = (254, 254, 254)
                row.append(v)
            out.append(row)
        return out


# Shapes as inside-tests -------------------------------------------------

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    n = len(points)

    def inside(x, y):
        c = False
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def seg_dist(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    L = dx * dx + dy * dy
    t = 0.0 if L == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / L))
    px, py = ax + t * dx, ay + t * dy
    return math.hypot(x - px, y - py)


def stroke(points, width):
    half = width / 2.0
    segs = list(zip(points, points[1:]))
    return lambda x, y: any(seg_dist(x, y, a[0], a[1], b[0], b[1]) <= half for a, b in segs)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def arc_points(cx, cy, r, a0, a1, n=24):
    return [(cx + r * math.cos(a0 + (a1 - a0) * k / n), cy + r * math.sin(a0 + (a1 - a0) * k / n)) for k in range(n + 1)]


def lerp(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(3))


# Writers ----------------------------------------------------------------

def _bmp_headers(w, h, bits, image_bytes, colors):
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, image_bytes, 2835, 2835, colors, 0)
    offset = 14 + 40 + 4 * colors
    file_header = struct.pack('<2sIHHI', b'BM', offset + image_bytes, 0, 0, offset)
    return file_header + info


def write_bmp24(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b'\0' * (stride - len(line))
        data += line
    with open(path, 'wb') as f:
        f.write(_bmp_headers(w, h, 24, len(data), 0) + bytes(data))


def quantize(rows, max_colors=256):
    """A palette of at most max_colors that keeps pure white exact."""
    step = 1
    while True:
        def q(c):
            return c if c == WHITE else tuple(min(254, (v // step) * step + step // 2) for v in c)
        qrows = [[q(c) for c in row] for row in rows]
        palette = sorted({c for row in qrows for c in row})
        if len(palette) <= max_colors:
            return qrows, palette
        step *= 2


def write_bmp8(path, rows):
    qrows, palette = quantize(rows)
    index = {c: i for i, c in enumerate(palette)}
    h, w = len(rows), len(rows[0])
    stride = (w + 3) & ~3
    data = bytearray()
    for row in reversed(qrows):
        line = bytes(index[c] for c in row)
        data += line + b'\0' * (stride - w)
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    with open(path, 'wb') as f:
        f.write(_bmp_headers(w, h, 8, len(data), len(palette)) + pal + bytes(data))


def _mask_rows(mask):
    """1-bit rows, bottom-up, padded to 32 bits."""
    h, w = len(mask), len(mask[0])
    stride = ((w + 31) // 32) * 4
    out = bytearray()
    for row in reversed(mask):
        bits = bytearray(stride)
        for x, on in enumerate(row):
            if on:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return bytes(out)


def write_cur(path, mask_and, mask_xor_black, hotspot):
    """A monochrome cursor. mask_and[y][x] True = transparent; for opaque
    pixels mask_xor_black True = black, False = white."""
    h, w = len(mask_and), len(mask_and[0])
    xor = [[(not mask_and[y][x]) and (not mask_xor_black[y][x]) for x in range(w)] for y in range(h)]
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    body = info + palette + _mask_rows(xor) + _mask_rows(mask_and)
    header = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', w, h, 2, 0, hotspot[0], hotspot[1], len(body), 6 + 16)
    with open(path, 'wb') as f:
        f.write(header + entry + body)


def write_ico(path, images):
    """images: list of (rgba rows) with rgba tuples 0..255; 32-bit entries."""
    header = struct.pack('<HHH', 0, 1, len(images))
    entries, bodies = b'', b''
    offset = 6 + 16 * len(images)
    for rows in images:
        h, w = len(rows), len(rows[0])
        info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        pixels = bytearray()
        for row in reversed(rows):
            for r, g, b, a in row:
                pixels += bytes((b, g, r, a))
        mask = _mask_rows([[a == 0 for (_, _, _, a) in row] for row in rows])
        body = info + bytes(pixels) + mask
        entries += struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 32, len(body), offset)
        bodies += body
        offset += len(body)
    with open(path, 'wb') as f:
        f.write(header + entries + bodies)
