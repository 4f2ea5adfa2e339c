#!/usr/bin/python3
"""Checks the chunk tree of an AVI file: avicheck.py FILE WIDTH HEIGHT FRAMES RATE CHUNKTAG.

Prints "ok" or the first fault and exits 1."""
import struct
import sys


def fail(text):
    print(text)
    sys.exit(1)


def main():
    path, width, height, frames, rate, tag = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6].encode()
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"AVI ":
        fail("no RIFF AVI header")
    if struct.unpack_from("<I", data, 4)[0] != len(data) - 8:
        fail("RIFF size")
    pos, chunks = 12, {}
    while pos < len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if pos + 8 + size > len(data):
            fail("chunk %r runs past the end" % cid)
        if cid == b"LIST":
            chunks[data[pos + 8:pos + 12]] = (pos, size)
        else:
            chunks[cid] = (pos, size)
        pos += 8 + size + (size & 1)
    for need in (b"hdrl", b"movi", b"idx1"):
        if need not in chunks:
            fail("no %r" % need)
    hpos, hsize = chunks[b"hdrl"]
    if data[hpos + 12:hpos + 16] != b"avih":
        fail("hdrl does not start with avih")
    avih = struct.unpack_from("<14I", data, hpos + 20)
    if avih[0] != 1000000 // rate or avih[4] != frames or avih[6] != 1 or avih[8] != width or avih[9] != height:
        fail("avih %r" % (avih,))
    spos = hpos + 12 + 8 + 56
    if data[spos:spos + 4] != b"LIST" or data[spos + 8:spos + 12] != b"strl":
        fail("no strl")
    if data[spos + 12:spos + 16] != b"strh" or data[spos + 20:spos + 24] != b"vids":
        fail("no video strh")
    scale, srate, start, length = struct.unpack_from("<4I", data, spos + 20 + 20)
    if scale != 1 or srate != rate or start != 0 or length != frames:
        fail("strh rate %d/%d length %d" % (srate, scale, length))
    fpos = spos + 20 + 56
    if data[fpos:fpos + 4] != b"strf":
        fail("no strf")
    bi = struct.unpack_from("<IiiHH", data, fpos + 8)
    if bi[0] != 40 or bi[1] != width or bi[2] != height or bi[4] != 24:
        fail("strf %r" % (bi,))
    mpos, msize = chunks[b"movi"]
    movi = mpos + 8  # where "movi" stands
    ipos, isize = chunks[b"idx1"]
    if isize != 16 * frames:
        fail("index of %d entries" % (isize // 16))
    offsets = []
    for k in range(frames):
        cid, flags, off, size = struct.unpack_from("<4sIII", data, ipos + 8 + 16 * k)
        at = movi + off
        if cid != tag or flags & 0x10 == 0:
            fail("index entry %d: %r %x" % (k, cid, flags))
        if data[at:at + 4] != tag or struct.unpack_from("<I", data, at + 4)[0] != size:
            fail("index entry %d does not point at its chunk" % k)
        if not movi < at < mpos + 8 + msize:
            fail("index entry %d outside movi" % k)
        offsets.append(off)
    if offsets != sorted(offsets) or len(set(offsets)) != frames:
        fail("index offsets not ascending")
    print("ok")


main()
