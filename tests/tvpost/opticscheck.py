#!/usr/bin/python3
"""Oracles of the optics makers' tests, from formulas of their own.

lstsq FILE ORDER: FILE holds lines "x y f" (unit-pupil coordinates and value); prints the
least-squares coefficients (numpy lstsq) of the Noll-ordered, Noll-normalised Zernike terms up
to radial order ORDER, one per line.

spots FILE A B C D F1 F2: FILE holds lines "spot x y" (NaN as nan); prints per spot, in spot
order, "spot cxl cyl cxg cyg minx maxx miny maxy rmax rrms" (local centroid, global centroid,
extremes and the largest and root-mean-square distances relative to the reference point),
then one line "local" followed by every spot's x and y relative to its reference point.
"""
import math
import sys

import numpy as np


def noll(j):
    n = int(math.sqrt(2 * j - 1) + 0.5) - 1
    if n % 2 == 0:
        m = 2 * int((2 * j + 1 - n * (n + 1)) / 4)
    else:
        m = 2 * int((2 * (j + 1) - n * (n + 1)) / 4) - 1
    return n, m


def zernike(j, x, y):
    n, m = noll(j)
    r = np.hypot(x, y)
    t = np.arctan2(y, x)
    rad = sum((-1) ** s * math.factorial(n - s)
              / (math.factorial(s) * math.factorial((n + m) // 2 - s) * math.factorial((n - m) // 2 - s))
              * r ** (n - 2 * s) for s in range((n - m) // 2 + 1))
    if m == 0:
        return math.sqrt(n + 1) * rad
    ang = np.cos(m * t) if j % 2 == 0 else np.sin(m * t)
    return math.sqrt(2 * (n + 1)) * rad * ang


def lstsq(path, order):
    data = np.loadtxt(path, ndmin=2)
    x, y, f = data[:, 0], data[:, 1], data[:, 2]
    count = (order + 1) * (order + 2) // 2
    a = np.column_stack([zernike(j, x, y) for j in range(1, count + 1)])
    c = np.linalg.lstsq(a, f, rcond=None)[0]
    for v in c:
        print(repr(float(v)))


def spots(path, a, b, c, d, f1, f2):
    rows = [line.split() for line in open(path) if line.strip()]
    g = np.array([int(r[0]) for r in rows])
    xy = np.array([[float(r[1]), float(r[2])] for r in rows])
    rot = np.array([[math.cos(c), math.sin(c)], [-math.sin(c), math.cos(c)]])
    local = d * (xy - np.array([a, b])) @ rot.T
    allrel = []
    for s in range(g.max() + 1):
        sel = g == s
        if f2:
            sel &= ~np.isnan(xy).any(axis=1)
        gl, lo = xy[sel], local[sel]
        ref = lo[0] if f1 else lo.mean(axis=0)
        rel = lo - ref
        dist = np.hypot(rel[:, 0], rel[:, 1])
        vals = [s, *lo.mean(axis=0), *gl.mean(axis=0), rel[:, 0].min(), rel[:, 0].max(), rel[:, 1].min(),
                rel[:, 1].max(), dist.max(), math.sqrt((dist ** 2).mean())]
        print(" ".join(repr(float(v)) for v in vals))
        allrel.append(rel)
    rel = np.vstack(allrel)
    print("local " + " ".join(repr(float(v)) for v in np.concatenate([rel[:, 0], rel[:, 1]])))


if __name__ == "__main__":
    if sys.argv[1] == "lstsq":
        lstsq(sys.argv[2], int(sys.argv[3]))
    else:
        a, b, c, d = (float(v) for v in sys.argv[3:7])
        spots(sys.argv[2], a, b, c, d, sys.argv[7] == "1", sys.argv[8] == "1")
