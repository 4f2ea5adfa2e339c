#!/usr/bin/python3
"""Checks header and tags of an SWF file: swfcheck.py FILE WIDTH HEIGHT FRAMES RATE BACKGROUND.

Prints "ok" or the first fault and exits 1. A compressed file is inflated first."""
import struct
import sys
import zlib


def fail(text):
    print(text)
    sys.exit(1)


def bits(data, pos, start, n):
    """n bits from bit start of data[pos:], most significant first."""
    v = 0
    for k in range(start, start + n):
        v = (v << 1) | ((data[pos + k // 8] >> (7 - k % 8)) & 1)
    return v


def main():
    path = sys.argv[1]
    width, height, frames, rate, background = map(int, sys.argv[2:7])
    raw = open(path, "rb").read()
    sig, version, length = raw[:3], raw[3], struct.unpack_from("<I", raw, 4)[0]
    if version != 8:
        fail("version %d" % version)
    if sig == b"CWS":
        data = raw[:8] + zlib.decompress(raw[8:])
    elif sig == b"FWS":
        data = raw
    else:
        fail("signature %r" % sig)
    if length != len(data):
        fail("length %d of %d" % (length, len(data)))
    n = bits(data, 8, 0, 5)
    rect = [bits(data, 8, 5 + n * k, n) for k in range(4)]
    if rect != [0, 20 * width, 0, 20 * height]:
        fail("stage %r" % rect)
    pos = 8 + (5 + 4 * n + 7) // 8
    r8, count = struct.unpack_from("<HH", data, pos)
    if r8 != rate << 8 or count != frames:
        fail("rate %d/256 frames %d" % (r8, count))
    pos += 4
    tags = []
    while pos < len(data):
        head = struct.unpack_from("<H", data, pos)[0]
        code, size = head >> 6, head & 0x3F
        pos += 2
        if size == 0x3F:
            size = struct.unpack_from("<I", data, pos)[0]
            pos += 4
        tags.append((code, data[pos:pos + size]))
        pos += size
        if code == 0:
            break
    if pos != len(data):
        fail("bytes after End")
    expect = [9] + [20, 2, 26, 1] * frames + [0]
    if [c for c, _ in tags] != expect:
        fail("tag order %r" % [c for c, _ in tags])
    if tags[0][1] != bytes([(background >> 16) & 255, (background >> 8) & 255, background & 255]):
        fail("background")
    for k in range(frames):
        bitmap, shape, place = (tags[1 + 4 * k + j][1] for j in range(3))
        bid, fmt, bw, bh = struct.unpack_from("<HBHH", bitmap)
        if bid != 2 * k + 1 or fmt != 5 or (bw, bh) != (width, height):
            fail("bitmap %d: %r" % (k, (bid, fmt, bw, bh)))
        if len(zlib.decompress(bitmap[7:])) != 4 * width * height:
            fail("bitmap %d pixels" % k)
        if struct.unpack_from("<H", shape)[0] != 2 * k + 2:
            fail("shape %d id" % k)
        flags, depth, cid = struct.unpack_from("<BHH", place)
        if flags != (0x02 if k == 0 else 0x03) or depth != 1 or cid != 2 * k + 2:
            fail("place %d: %r" % (k, (flags, depth, cid)))
    print("ok")


main()
