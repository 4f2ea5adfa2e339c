#!/usr/bin/python3
"""The ezdxf side of the DXF writer bench.

    dxfwriter_bench.py write PATH [N]   prints the median time in seconds of N (3) runs that
                                        add 10^4 closed ten-sided LWPOLYLINEs and 10^4 ARCs
                                        (the drawing of dxf_bench's DxfWrite rows) to a new R2000
                                        document and save it to PATH
"""
import math
import statistics
import sys
import time

import ezdxf


def polygon(k):
    cx, cy = 3.0 * (k % 100), 3.0 * (k // 100)
    return [(cx + math.cos(2 * math.pi * i / 10), cy + math.sin(2 * math.pi * i / 10)) for i in range(10)]


def arc(k):
    return (3.0 * (k % 100), -3.0 * (k // 100) - 3.0), 1.0 + 0.1 * (k % 7), 10.0 + k % 50, 200.0 + k % 90


def write(path):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for k in range(10000):
        msp.add_lwpolyline(polygon(k), format="xy", close=True)
    for k in range(10000):
        centre, radius, start, end = arc(k)
        msp.add_arc(centre, radius, start, end)
    doc.saveas(path)


def main():
    if len(sys.argv) < 3 or sys.argv[1] != "write":
        sys.exit(__doc__)
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    times = []
    for _ in range(n):
        t = time.perf_counter()
        write(sys.argv[2])
        times.append(time.perf_counter() - t)
    print("%.6f" % statistics.median(times))


if __name__ == "__main__":
    main()
