"""Oracles of the maker tests, reading a text file of numbers written by the test.

hull FILE: a plane (normal, then offset) and points on it; prints the area of their convex
hull in the plane (scipy).
contour FILE: points (x y), triangles, values and levels; prints the length of matplotlib's
tricontour lines per level, then the areas of its tricontourf bands between the minimum, the
levels and the maximum. Exits 77 without matplotlib.
expm FILE: a matrix A, a centre c, then rows "t x0..."; prints c + expm(A t)(x0 - c) per row.
"""
import sys

import numpy as np


def numbers(path):
    with open(path) as f:
        return [float(w) for w in f.read().split()]


def hull(path):
    from scipy.spatial import ConvexHull
    v = numbers(path)
    n = np.array(v[0:3])
    pts = np.array(v[4:]).reshape(-1, 3)
    n = n / np.linalg.norm(n)
    a = np.cross(n, [1.0, 0.0, 0.0])
    if np.linalg.norm(a) < 0.1:
        a = np.cross(n, [0.0, 1.0, 0.0])
    a /= np.linalg.norm(a)
    b = np.cross(n, a)
    flat = np.column_stack([pts @ a, pts @ b])
    print(repr(ConvexHull(flat).volume))


def subpaths(path):
    verts, codes = path.vertices, path.codes
    if codes is None:
        yield verts, False
        return
    start = 0
    for i in range(1, len(verts) + 1):
        if i == len(verts) or codes[i] == 1:  # MOVETO starts the next subpath
            piece, closed = verts[start:i], False
            if len(piece) and codes[i - 1] == 79:  # CLOSEPOLY: its vertex is ignored
                piece, closed = piece[:-1], True
            yield piece, closed
            start = i


def per_level(cs):
    if hasattr(cs, "get_paths"):
        return [[p] for p in cs.get_paths()]
    return [list(c.get_paths()) for c in cs.collections]


def contour(path):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        import matplotlib.tri as mtri
    except ImportError:
        print("SKIP matplotlib")
        sys.exit(77)
    v = numbers(path)
    np_ = int(v[0])
    xy = np.array(v[1:1 + 2 * np_]).reshape(-1, 2)
    at = 1 + 2 * np_
    nt = int(v[at])
    tri = np.array(v[at + 1:at + 1 + 3 * nt], dtype=int).reshape(-1, 3)
    at += 1 + 3 * nt
    z = np.array(v[at:at + np_])
    at += np_
    nl = int(v[at])
    levels = np.array(v[at + 1:at + 1 + nl])
    t = mtri.Triangulation(xy[:, 0], xy[:, 1], tri)
    fig = plt.figure()
    lines = plt.tricontour(t, z, levels=levels)
    for paths in per_level(lines):
        length = 0.0
        for p in paths:
            for piece, closed in subpaths(p):
                if len(piece) < 2:
                    continue
                d = np.diff(piece, axis=0)
                length += np.sum(np.hypot(d[:, 0], d[:, 1]))
                if closed:
                    length += np.hypot(*(piece[0] - piece[-1]))
        print(repr(float(length)))
    bounds = np.concatenate([[z.min()], levels, [z.max()]])
    bands = plt.tricontourf(t, z, levels=bounds)
    for paths in per_level(bands):
        area = 0.0
        for p in paths:
            for piece, _ in subpaths(p):
                if len(piece) < 3:
                    continue
                x, y = piece[:, 0], piece[:, 1]
                area += 0.5 * np.sum(x * np.roll(y, -1) - np.roll(x, -1) * y)
        print(repr(float(abs(area))))
    plt.close(fig)


def expm(path):
    from scipy.linalg import expm as mexp
    v = numbers(path)
    n = int(v[0])
    a = np.array(v[1:1 + n * n]).reshape(n, n)
    c = np.array(v[1 + n * n:1 + n * n + n])
    rows = np.array(v[1 + n * n + n:]).reshape(-1, 1 + n)
    for row in rows:
        x = c + mexp(a * row[0]) @ (row[1:] - c)
        print(" ".join(repr(float(e)) for e in x))


if __name__ == "__main__":
    {"hull": hull, "contour": contour, "expm": expm}[sys.argv[1]](sys.argv[2])
