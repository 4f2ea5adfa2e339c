"""Images of points under the geometry transforms, from homogeneous matrices built with numpy
(the 3-D rotation as the matrix exponential of the axis' cross-product matrix, scipy.linalg).

Input: whitespace-separated numbers, one or more records:
  OP SDIM args.. C [L((SDIM+1)^2, row by row) if C] NP points(NP*SDIM)
with OP and its args:
  1 mirror  point(SDIM) normal(SDIM)
  2 move    displacement(SDIM)
  3 rotate  angle point(SDIM) NA axis(NA)   (2-D: axis ignored; 3-D: 3 components or theta phi)
  4 scale   factors(SDIM) point(SDIM)
  5 fromto  from((SDIM+1)^2) to((SDIM+1)^2), both row by row
  6 matrix  H((SDIM+1)^2), row by row
and C = 1 when a local frame L follows (T becomes L T L^-1).
Output: per record the NP image points, SDIM coordinates each.
"""
import sys

import numpy as np
from scipy.linalg import expm

tok = iter(open(sys.argv[1]).read().split())


def num():
    return float(next(tok))


def vec(n):
    return np.array([num() for _ in range(n)])


def mat(s):
    return vec((s + 1) * (s + 1)).reshape(s + 1, s + 1)


def affine(a, t):
    s = len(t)
    h = np.eye(s + 1)
    h[:s, :s] = a
    h[:s, s] = t
    return h


def about(point, a):
    """The linear map a applied about point."""
    s = len(point)
    return affine(np.eye(s), point) @ affine(a, np.zeros(s)) @ affine(np.eye(s), -point)


def rotation(s, angle, axis):
    if s == 2:
        return expm(angle * np.array([[0.0, -1.0], [1.0, 0.0]]))
    if len(axis) == 2:
        th, ph = axis
        axis = np.array([np.sin(th) * np.cos(ph), np.sin(th) * np.sin(ph), np.cos(th)])
    k = axis / np.linalg.norm(axis)
    cross = np.array([[0.0, -k[2], k[1]], [k[2], 0.0, -k[0]], [-k[1], k[0], 0.0]])
    return expm(angle * cross)


out = []
while True:
    try:
        op = int(float(next(tok)))
    except StopIteration:
        break
    s = int(float(next(tok)))
    if op == 1:
        p, n = vec(s), vec(s)
        n = n / np.linalg.norm(n)
        m = about(p, np.eye(s) - 2.0 * np.outer(n, n))
    elif op == 2:
        m = affine(np.eye(s), vec(s))
    elif op == 3:
        angle, p = num(), vec(s)
        axis = vec(int(float(next(tok))))
        m = about(p, rotation(s, angle, axis))
    elif op == 4:
        f, p = vec(s), vec(s)
        m = about(p, np.diag(f))
    elif op == 5:
        a, b = mat(s), mat(s)
        m = b @ np.linalg.inv(a)
    else:
        m = mat(s)
    if int(float(next(tok))):
        local = mat(s)
        m = local @ m @ np.linalg.inv(local)
    npts = int(float(next(tok)))
    pts = vec(npts * s).reshape(npts, s)
    for q in pts:
        out.extend((m @ np.append(q, 1.0))[:s])
print(" ".join(repr(float(x)) for x in out))
