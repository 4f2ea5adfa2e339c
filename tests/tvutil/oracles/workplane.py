"""Work-plane frames, work planes from a base point and normal, and the placement of primitives,
computed with numpy.

Input: whitespace-separated numbers, one or more records:
  1 TOL W(9)                       a work plane, its three columns one after the other
  2 P(3) N(3)                      a base point and a unit normal
  3 POS(3) AXIS(3) ANGLE M(16) NP points(NP*3)   M row by row
Output per record:
  1: 1 and the frame (u, v, n, 9 values) and the origin (3), or 0 alone when singular
     (a singular value of [u v] below TOL times their largest absolute component, or zero)
  2: the work plane's columns (9 values)
  3: the NP image points
"""
import sys

import numpy as np

tok = iter(open(sys.argv[1]).read().split())


def num():
    return float(next(tok))


def vec(n):
    return np.array([num() for _ in range(n)])


def rot(axis, angle):
    c, s = np.cos(angle), np.sin(angle)
    i, j = [(1, 2), (2, 0), (0, 1)][axis]
    r = np.eye(3)
    r[i, i] = c
    r[j, j] = c
    r[i, j] = -s
    r[j, i] = s
    return r


out = []
for op in tok:
    op = int(float(op))
    if op == 1:
        tol = num()
        w = vec(9).reshape(3, 3).T
        o, u, v = w[:, 0], w[:, 1] - w[:, 0], w[:, 2] - w[:, 0]
        a = np.column_stack([u, v])
        b = np.abs(a).max()
        s = np.linalg.svd(a, compute_uv=False)
        if b == 0 or (s == 0).any() or (s < tol * b).any():
            out.append("0")
            continue
        u = u / np.linalg.norm(u)
        v = v - u.dot(v) * u
        v = v / np.linalg.norm(v)
        n = np.cross(u, v)
        out.append(" ".join(repr(float(x)) for x in [1, *u, *v, *n, *o]))
    elif op == 2:
        p, n = vec(3), vec(3)
        k = int(np.argmin(np.abs(n)))
        e = np.eye(3)[k]
        a1 = e - n.dot(e) * n
        a1 = a1 / np.linalg.norm(a1)
        out.append(" ".join(repr(float(x)) for x in [*p, *(p + a1), *(p + np.cross(n, a1))]))
    elif op == 3:
        pos, axis, angle = vec(3), vec(3), num()
        m = vec(16).reshape(4, 4)
        elevation = np.arctan2(axis[2], np.hypot(axis[0], axis[1]))
        azimuth = 0.0 if axis[0] == 0 and axis[1] == 0 else np.arctan2(axis[1], axis[0])
        r = rot(2, azimuth) @ rot(1, np.pi / 2 - elevation) @ rot(2, angle)
        h = np.eye(4)
        h[:3, :3] = r
        h[:3, 3] = pos
        h = m @ h
        npts = int(num())
        pts = vec(3 * npts).reshape(npts, 3)
        img = (h[:3, :3] @ pts.T).T + h[:3, 3]
        out.append(" ".join(repr(float(x)) for x in img.ravel()))
print("\n".join(out))
