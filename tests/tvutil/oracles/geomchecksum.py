"""Geometry checksums folded from their rules with plain integers, struct and math.frexp.

Input, one item per line:
  geom SDIM CAD NV x.. NM c.. [NE e.. NF f..] NG (NR (r c v)..)..   the full checksum of a
      geometry whose vertices (SDIM coordinates each), manifold checksums and adjacency graphs
      (in pair order, records in any order) are given; a 3-D geometry with a CAD representation
      also gives its edge curve and face manifold checksums
  vtx X Y Z                                          the checksum of a 3-D vertex
  mfd ID N x..                                       the checksum of a kernel manifold of class
      identifier ID with N defining numbers (as its record holds them)
  assembly N (geom ..)..                             the checksum of an assembly of N parts, each
      given as a geom item on the same line, in part order
  topology HI LO NG (NR (r c v)..)..                 the seed given by its high and low 32-bit
      halves with the adjacency graphs folded in as a geometry's checksum folds its own
Output: per item the checksum as its high and its low 32-bit half.
"""
import math
import struct
import sys

M64 = (1 << 64) - 1


def process_hash(h, data):
    words = [struct.unpack('<I', data[i:i + 4])[0] for i in range(0, len(data) // 4 * 4, 4)]
    for k in range(0, len(words), 2):
        h = (h * 13 + words[k]) & M64
        if k + 1 < len(words):
            h = (h + (words[k + 1] * 41) % (1 << 32)) & M64
    return h


def prod32(a, b):
    p = (a * b) & 0xFFFFFFFF
    return p - (1 << 32) if p >= (1 << 31) else p


def geom(tok):
    sdim, cad = int(next(tok)), int(next(tok))
    nv = int(next(tok))
    coords = [float(next(tok)) for _ in range(nv * sdim)]
    mfds = [int(next(tok)) for _ in range(int(next(tok)))]
    edges, faces = [], []
    if sdim == 3 and cad:
        edges = [int(next(tok)) for _ in range(int(next(tok)))]
        faces = [int(next(tok)) for _ in range(int(next(tok)))]
    graphs = read_graphs(tok)
    if sdim == 0:
        return 1
    h = 2 * sdim + (0 if cad else 1)
    for v in range(nv):
        h = process_hash(h, struct.pack('<%dd' % sdim, *coords[v * sdim:(v + 1) * sdim]))
    if sdim > 1 and not cad:
        for c in mfds:
            h = (h * 23 + c) & M64
    elif sdim == 3:
        for c in edges:
            h = (h * 23 + c) & M64
        for c in faces:
            h = (h * 29 + c) & M64
    return fold(h, graphs)


def read_graphs(tok):
    graphs = []
    for _ in range(int(next(tok))):
        graphs.append([(int(next(tok)), int(next(tok)), int(next(tok))) for _ in range(int(next(tok)))])
    return graphs


def fold(h, graphs):
    for g in graphs:
        for r, c, v in sorted(g, key=lambda t: (t[0], t[1])):
            h = (h * 31 + prod32(c, 10) + v + prod32(r, 100000)) & M64
    return h


def topology(tok):
    h = (int(next(tok)) << 32) | int(next(tok))
    return fold(h, read_graphs(tok))


def vtx(tok):
    h = 3
    for _ in range(3):
        m, e = math.frexp(float(next(tok)))
        h = (h * 12787 + 19 * e + int(m * 10**12)) & M64
    return h


def mfd(tok):
    ident = next(tok).encode()
    ident += b'\0' * ((len(ident) + 4) // 4 * 4 - len(ident))
    h = process_hash(0, ident)
    for _ in range(int(next(tok))):
        x = float(next(tok))
        h = process_hash(h, struct.pack('<d', 0.0 if x == 0 else x))
    return h


def assembly(tok):
    h = 114345
    for _ in range(int(next(tok))):
        if next(tok) != 'geom':
            raise ValueError('an assembly part must be a geom item')
        h = (h * 31 + geom(tok)) & M64
    return h


def main():
    out = []
    for line in open(sys.argv[1]):
        tok = iter(line.split())
        kind = next(tok, None)
        if kind is None:
            continue
        items = {'geom': geom, 'mfd': mfd, 'vtx': vtx, 'assembly': assembly, 'topology': topology}
        h = items[kind](tok)
        out.append('%d %d' % (h >> 32, h & 0xFFFFFFFF))
    print('\n'.join(out))


main()
