"""Reads a VTK file with meshio and compares it with the expected JSON (doubles as C99 hex
floats) bit for bit: points, the cells of each type in order, the point-data arrays."""
import json
import struct
import sys

import meshio


def bits(x):
    return struct.pack("<d", float(x))


def main():
    mesh = meshio.read(sys.argv[1], file_format="vtk")
    exp = json.load(open(sys.argv[2]))
    points = [[float.fromhex(v) for v in p] for p in exp["points"]]
    if len(mesh.points) != len(points):
        return "points: %d, expected %d" % (len(mesh.points), len(points))
    for i, (got, want) in enumerate(zip(mesh.points, points)):
        if [bits(v) for v in got] != [bits(v) for v in want]:
            return "point %d: %r, expected %r" % (i, list(got), want)
    cells = {}
    for block in mesh.cells:
        cells.setdefault(block.type, []).extend(block.data.tolist())
    if cells != exp["cells"]:
        return "cells: %r, expected %r" % (cells, exp["cells"])
    if sorted(mesh.point_data) != sorted(exp["data"]):
        return "data arrays: %r, expected %r" % (sorted(mesh.point_data), sorted(exp["data"]))
    for name, values in exp["data"].items():
        got = mesh.point_data[name]
        want = [float.fromhex(v) for v in values]
        if len(got) != len(want) or [bits(v) for v in got] != [bits(v) for v in want]:
            return "data %s differs" % name
    return "OK"


if __name__ == "__main__":
    print(main())
