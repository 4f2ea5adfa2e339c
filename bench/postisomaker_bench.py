"""The peer of MakeIso2e6: matplotlib's tricontour on the triangulation and levels that the
bench wrote into DIR (xy.f64, tri.i32, z.f64, levels.f64). The Triangulation and its search
structures are built before the clock; prints the median of REPEATS timed calls in seconds.
Exits 77 without matplotlib."""
import statistics
import sys
import time

import numpy as np

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import matplotlib.tri as mtri
except ImportError:
    print("matplotlib is not installed")
    sys.exit(77)


def main(folder, repeats):
    xy = np.fromfile(folder + "/xy.f64", dtype=np.float64).reshape(-1, 2)
    tri = np.fromfile(folder + "/tri.i32", dtype=np.int32).reshape(-1, 3)
    z = np.fromfile(folder + "/z.f64", dtype=np.float64)
    levels = np.fromfile(folder + "/levels.f64", dtype=np.float64)
    t = mtri.Triangulation(xy[:, 0], xy[:, 1], tri)
    t.get_cpp_triangulation()
    times = []
    for _ in range(repeats):
        fig, ax = plt.subplots()
        start = time.perf_counter()
        ax.tricontour(t, z, levels=levels)
        times.append(time.perf_counter() - start)
        plt.close(fig)
    print(repr(statistics.median(times)))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
