#!/usr/bin/python3
"""Times numpy-stl (read, and numpy.unique over the corners: the exact weld) and meshio (read)
on the files stlreader_bench made in TV_BENCH_DIR (default /tmp/tvstlbench); medians of 5.
The median of the binary weld goes in seconds to numpystl_weld.txt there, where
stlreader_bench reads it for its BinaryWeldNumpyStl row; with --weld-only (as stlreader_bench
calls it) only that figure is made."""
import os
import statistics
import sys
import time

import numpy
from stl import mesh as stlmesh

try:
    import meshio
except ImportError:
    meshio = None

d = os.environ.get("TV_BENCH_DIR", "/tmp/tvstlbench")


def median(fn, reps=5):
    times = []
    for _ in range(reps):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def weld(path):
    m = stlmesh.Mesh.from_file(path)
    corners = m.vectors.reshape(-1, 3)
    numpy.unique(corners, axis=0, return_inverse=True)


weld_only = "--weld-only" in sys.argv[1:]
binary = os.path.join(d, "torus.stl")
if not os.path.exists(binary):
    sys.exit("run stlreader_bench first: %s is missing" % binary)
t = median(lambda: weld(binary))
with open(os.path.join(d, "numpystl_weld.txt"), "w") as f:
    f.write("%.9f\n" % t)
if weld_only:
    sys.exit(0)

for name in ("torus.stl", "torus_ascii.stl"):
    path = os.path.join(d, name)
    if not os.path.exists(path):
        sys.exit("run stlreader_bench first: %s is missing" % path)
    size = os.path.getsize(path)
    t = median(lambda: stlmesh.Mesh.from_file(path))
    print("%-18s numpy-stl read          %8.3f s  %7.3f GB/s" % (name, t, size / t / 1e9))
    t = median(lambda: weld(path))
    print("%-18s numpy-stl read+unique   %8.3f s" % (name, t))
    if meshio is not None:
        t = median(lambda: meshio.read(path))
        print("%-18s meshio read             %8.3f s  %7.3f GB/s" % (name, t, size / t / 1e9))
