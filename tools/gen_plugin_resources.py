#!/usr/bin/env python3
"""Writes the filter module's binary resources and the .rc file that lists them.

    gen_plugin_resources.py --arch x64|x86 --presets engine/presets/factory_presets.cpp --out DIR

Outputs in DIR: pipl.bin (property list), aete.bin (scripting terminology),
one <NAME>.preset per factory preset, and plugin_data.rc, which names them all.
The preset values are read from the engine's own table, so the resources and
the engine can never disagree about a preset.
"""
import argparse
import os
import re
import struct
import sys

# Four-character codes are stored as little-endian uint32 whose most
# significant byte is the first character: 'kk00' -> 30 30 6B 6B.
def ostype(code):
    if isinstance(code, int):
        return struct.pack('<I', code)
    assert len(code) == 4
    return struct.pack('<I', int.from_bytes(code.encode('ascii'), 'big'))


def pascal(text):
    raw = text.encode('ascii')
    assert len(raw) < 256
    return bytes([len(raw)]) + raw


def cstring(text):
    return text.encode('ascii') + b'\0'


def i16(v):
    return struct.pack('<h', v)


def i32(v):
    return struct.pack('<i', v)


# ---------------------------------------------------------------- property list

MENU_NAME = 'Lumivex 2'
CATEGORY = 'Vanterra'
ENTRY_NAME = 'ENTRYPOINT'
ENABLE_EXPRESSION = (
    'in (PSHOP_ImageMode, RGBMode, GrayScaleMode,CMYKMode, HSLMode, HSBMode, '
    'MultichannelMode,DuotoneMode, LabMode, RGB48Mode, Gray16Mode) '
    '||PSHOP_ImageDepth == 16 ||PSHOP_ImageDepth == 32')
SCRIPT_CODE = 'kwtx'
TERMINOLOGY_ID = 16000
# Unique among plug-ins and fixed for as long as recorded actions should
# replay: the tag follows the settings record's version byte (0x19 = 25).
SCOPE = 'vanterra.com/Lumivex2v25'

# Filter cases in the host's order; flags 1 per case. 0x07: no source copy,
# blank data, layer mask; 0x0F adds writing outside the selection.
FILTER_CASE_FLAGS = [0x07, 0x0F, 0x0F, 0x07, 0x0F, 0x07, 0x0F]
STRAIGHT_DATA = 1
# Largest document side the filter takes ('ms32', two int32: rows, then
# columns): Photoshop's own largest document, so the host never refuses one
# for its size; whether it fits in memory is decided at the run's start.
MAX_DOCUMENT_SIDE = 300000


def mode_bytes():
    # Most significant bit first: bitmap, gray, indexed, RGB, CMYK, HSL, HSB,
    # multichannel | duotone, Lab, later modes.
    first = [0, 1, 0, 1, 1, 1, 1, 1]
    second = [1, 1, 0, 0, 0, 0, 0, 0]
    to_byte = lambda bits: sum(b << (7 - i) for i, b in enumerate(bits))
    return bytes([to_byte(first), to_byte(second), 0, 0])


def pipl_property(key, data):
    padded = (len(data) + 3) & ~3
    return ostype('8BIM') + ostype(key) + i32(0) + i32(padded) + data + b'\0' * (padded - len(data))


def property_list(arch):
    entry_key = '8664' if arch == 'x64' else 'wx86'
    fici = b''.join(bytes([STRAIGHT_DATA, STRAIGHT_DATA, flags, 0]) for flags in FILTER_CASE_FLAGS)
    props = [
        ('kind', ostype('8BFM')),
        ('name', pascal(MENU_NAME)),
        ('catg', pascal(CATEGORY)),
        ('vers', i32(0x00040000)),
        (entry_key, cstring(ENTRY_NAME)),
        ('mode', mode_bytes()),
        ('enbl', cstring(ENABLE_EXPRESSION)),
        ('hstm', i32(0) + ostype(SCRIPT_CODE) + ostype(SCRIPT_CODE) + i16(TERMINOLOGY_ID) + cstring(SCOPE)),
        ('fici', fici),
        ('ms32', i32(MAX_DOCUMENT_SIDE) + i32(MAX_DOCUMENT_SIDE)),
    ]
    out = i16(1) + i32(0) + i32(len(props))
    for key, data in props:
        out += pipl_property(key, data)
    return out


# ---------------------------------------------------------------- terminology

DESCRIPTOR_KEY_BASE = 0x6B6B3030  # 'kk00'
DESCRIPTOR_INTEGERS = 16


def terminology():
    out = i16(1) + bytes([1, 0]) + i16(0) + i16(0)
    out += i16(1)  # suites
    out += pascal('Vanterra') + pascal('Vanterra Plugins') + ostype(SCRIPT_CODE) + i16(1) + i16(1)
    out += i16(1)  # events
    out += pascal('Lumivex2') + pascal('Vanterra Plugins') + ostype(SCRIPT_CODE) + ostype(SCRIPT_CODE)
    out += ostype('null') + pascal('') + i16(0)  # reply
    out += ostype('#ImR') + pascal('') + struct.pack('<H', 0xB000)  # direct parameter
    out += i16(DESCRIPTOR_INTEGERS)
    for i in range(DESCRIPTOR_INTEGERS):
        digits = '%02d' % i
        out += pascal(digits) + ostype(DESCRIPTOR_KEY_BASE + i) + ostype('long') + pascal(digits) + i16(0)
    out += i16(0) + i16(0) + i16(0)  # classes, comparison operators, enumerations
    return out


# ---------------------------------------------------------------- factory presets

# (element index, bit count) pairs of the settings record, from bit 48 on.
FIELD_LAYOUT = [(0, 2), (6, 2), (7, 2), (8, 7), (9, 7), (10, 18), (11, 18), (12, 7), (13, 7), (14, 7),
                (15, 7), (16, 18), (17, 18), (18, 7), (19, 7), (20, 7), (21, 7), (22, 7), (23, 4), (24, 7)]
RECORD_LENGTH = 64


def record_checksum(data):
    c = 0
    for b in data[4:]:
        for _ in range(11):
            c = ((c << 1) & 0xFFFFFFFF) | ((c >> 30) & 1)
        c = ((c ^ 0x55) + b) & 0xFFFFFFFF
    return c


def sealed_record(values):
    record = bytearray(RECORD_LENGTH)
    pos = 48
    for element, bits in FIELD_LAYOUT:
        v = values[element]
        for i in range(bits):
            if (v >> i) & 1:
                record[(pos + i) // 8] |= 0x80 >> ((pos + i) % 8)
        pos += bits
    record[4] = 0x19
    record[5] = 0x01
    record[0:4] = struct.pack('<I', record_checksum(record))  # mark bit stays clear
    return bytes(record)


def table_value(text):
    """One entry of the engine's table: an integer or k(first, second)."""
    text = text.strip()
    knobs = re.fullmatch(r'k\(\s*(\d+)\s*,\s*(\d+)\s*\)', text)
    if knobs:
        return int(knobs.group(1)) | (int(knobs.group(2)) << 9)
    if re.fullmatch(r'\d+', text):
        return int(text)
    raise ValueError('unexpected preset value: ' + text)


def read_presets(path):
    """Reads {"NAME", {v0, ..., v24}} rows of the engine's preset table."""
    source = open(path, encoding='utf-8').read()
    source = re.sub(r'//[^\n]*', '', source)
    rows = re.findall(r'\{\s*"([A-Z0-9_]+)"\s*,\s*\{([^{}]*)\}\s*\}', source)
    presets = []
    for name, body in rows:
        values = [table_value(v) for v in re.findall(r'k\([^)]*\)|[^,\s]+', body)]
        if len(values) != 25:
            raise ValueError('%s: expected 25 values, found %d' % (name, len(values)))
        presets.append((name, values))
    if len(presets) != 28:
        raise ValueError('expected 28 presets in %s, found %d' % (path, len(presets)))
    return presets


# ---------------------------------------------------------------- output

def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--arch', choices=['x64', 'x86'], required=True)
    parser.add_argument('--presets', required=True)
    parser.add_argument('--out', required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    write(os.path.join(args.out, 'pipl.bin'), property_list(args.arch))
    write(os.path.join(args.out, 'aete.bin'), terminology())
    rc = ['// Generated by tools/gen_plugin_resources.py; do not edit.',
          'LANGUAGE 9, 1',
          '16000 PIPL "pipl.bin"',
          '16000 AETE "aete.bin"']
    for name, values in read_presets(args.presets):
        write(os.path.join(args.out, name + '.preset'), sealed_record(values))
        rc.append('%s 2000 "%s.preset"' % (name, name))
    write(os.path.join(args.out, 'plugin_data.rc'), ('\n'.join(rc) + '\n').encode('ascii'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
