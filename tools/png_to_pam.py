#!/usr/bin/env python3
"""Converts an 8-bit RGB or RGBA PNG (not interlaced) to PAM, with nothing
but the standard library, so that build trees whose programs read PAM only
can use the sample photos.

    python3 tools/png_to_pam.py IN.png OUT.pam
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing")
    planes = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * planes
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - planes] if i >= planes else 0
            b = previous[i]
            c = previous[i - planes] if i >= planes else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, planes, b"".join(rows)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    width, height, planes, pixels = read_png(argv[1])
    tupltype = "RGB_ALPHA" if planes == 4 else "RGB"
    with open(argv[2], "wb") as f:
        f.write(f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH {planes}\nMAXVAL 255\nTUPLTYPE {tupltype}\nENDHDR\n".encode())
        f.write(pixels)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
