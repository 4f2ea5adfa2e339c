"""Binary records of 1-D geometries packed field by field with struct, little-endian.

Input, one item per line:
  geom1 VERSION TYPE VOIDS GTOL N x.. (up down)..
      the record of a 1-D part as it is written at record version VERSION (1 is the old
      layout: no void flag, and the labels of voids, which are negative, written as 0)
  assembly1 VERSION TYPE VOIDS GTOL RESTOL NPARTS (PARTVERSION TYPE VOIDS GTOL N x.. (up down)..
      NVOIDS)..  (N0 i..)..  (N1 i..)..
      the record of a 1-D assembly at record version VERSION (0 is the old layout): its parts
      as whole objects (class identifier "Geom1" before each part record), then the maps from
      part to assembly indices of dimension 0 and 1, one list per part; each part gives the
      number of its finite voids, whose entries lead its domain list and are left out of old
      records
Output: per item the bytes of the record, as numbers 0..255 separated by blanks, one item per
line.
"""
import struct
import sys


def i32(v):
    return struct.pack('<i', v)


def f64(v):
    return struct.pack('<d', v)


def string(s):
    # Long strings: the length, then every character as a 32-bit signed integer.
    return i32(len(s)) + b''.join(i32(b - 256 if b > 127 else b) for b in s.encode('latin-1'))


def geom1(tok):
    version, gtype, voids = int(next(tok)), int(next(tok)), int(next(tok))
    gtol = float(next(tok))
    n = int(next(tok))
    coords = [float(next(tok)) for _ in range(n)]
    labels = [(int(next(tok)), int(next(tok))) for _ in range(n)]
    out = i32(version) + i32(gtype)
    if version >= 2:
        out += struct.pack('<B', 1 if voids else 0)
    out += f64(gtol) + i32(n)
    out += b''.join(f64(x) for x in coords)
    for up, down in labels:
        if version < 2:
            up, down = max(up, 0), max(down, 0)
        out += i32(up) + i32(down)
    return out + i32(0)  # no attributes


def assembly1(tok):
    version, gtype, voids = int(next(tok)), int(next(tok)), int(next(tok))
    gtol, restol = float(next(tok)), float(next(tok))
    nparts = int(next(tok))
    out = i32(version) + i32(gtype)
    if version >= 1:
        out += struct.pack('<B', 1 if voids else 0)
    out += f64(gtol) + f64(restol) + i32(nparts)
    part_voids = []
    for _ in range(nparts):
        out += string('Geom1') + geom1(tok)
        part_voids.append(int(next(tok)))
    for dim in (0, 1):
        for k in range(nparts):
            values = [int(next(tok)) for _ in range(int(next(tok)))]
            if version < 1 and dim == 1:
                values = values[part_voids[k]:]
            out += i32(len(values)) + b''.join(i32(v) for v in values)
    return out + i32(0)  # no attributes


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            tok = iter(line.split())
            kind = next(tok, None)
            if kind is None:
                continue
            record = {'geom1': geom1, 'assembly1': assembly1}[kind](tok)
            print(' '.join(str(b) for b in record))


if __name__ == '__main__':
    main()
