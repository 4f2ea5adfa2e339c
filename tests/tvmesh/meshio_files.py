#!/usr/bin/python3
"""The meshio side of the mesh file tests.

meshio_files.py write IN OUTDIR: IN lists "points N" with N lines "x y z", then "triangle M" and
"quad K" with their corner lines (quads in cyclic order); writes meshio's binary and ASCII STL
(triangles) and PLY (triangles and quads) into OUTDIR as meshio_{binary,ascii}.{stl,ply}.
meshio_files.py read FILE: prints each cell of the file read by meshio as its type and the
coordinates of its corners, one cell a line, numbers in their shortest round-trip form.
"""
import sys
import warnings

import numpy as np
import meshio


def read_input(path):
    with open(path) as f:
        words = f.read().split()
    pos = 0
    points, cells = None, []
    while pos < len(words):
        kind, n = words[pos], int(words[pos + 1])
        pos += 2
        if kind == "points":
            points = np.array([float(w) for w in words[pos:pos + 3 * n]]).reshape(n, 3)
            pos += 3 * n
        else:
            k = 3 if kind == "triangle" else 4
            cells.append((kind, np.array([int(w) for w in words[pos:pos + k * n]], dtype=np.int32).reshape(n, k)))
            pos += k * n
    return points, [(t, c) for t, c in cells if len(c)]


def write(inp, outdir):
    points, cells = read_input(inp)
    tris = [(t, c) for t, c in cells if t == "triangle"]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for binary, name in ((True, "binary"), (False, "ascii")):
            meshio.write(f"{outdir}/meshio_{name}.stl", meshio.Mesh(points, tris), file_format="stl", binary=binary)
            meshio.write(f"{outdir}/meshio_{name}.ply", meshio.Mesh(points, cells), file_format="ply", binary=binary)


def read(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        m = meshio.read(path)
    pts = m.points.astype(np.float64)
    for block in m.cells:
        for cell in block.data:
            coords = " ".join(repr(float(v)) for i in cell for v in pts[i][:3])
            print(block.type, coords)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    else:
        read(sys.argv[2])
