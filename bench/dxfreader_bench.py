#!/usr/bin/python3
"""The ezdxf side of dxf_bench.

    dxfreader_bench.py make PATH        writes the R2000 drawing read by the benchmark: 10^5
                                        LINEs on five layers, 10^4 bulged LWPOLYLINEs of 10
                                        vertices, 10^4 ARCs, 10^4 CIRCLEs and 10^3 INSERTs of
                                        a block of a LINE and a CIRCLE (about 28 MB)
    dxfreader_bench.py read PATH [N]    prints the median time in seconds of N (3)
                                        ezdxf.readfile calls on PATH
"""
import random
import statistics
import sys
import time

import ezdxf


def make(path):
    rnd = random.Random(87)
    doc = ezdxf.new("R2000")
    layers = ["L%d" % k for k in range(5)]
    for name in layers:
        doc.layers.add(name)
    block = doc.blocks.new(name="PAIR", base_point=(0, 0))
    block.add_line((0, 0), (1, 0))
    block.add_circle((0, 0), 0.5)
    msp = doc.modelspace()

    def pt():
        return (rnd.uniform(-1000, 1000), rnd.uniform(-1000, 1000))

    for i in range(100000):
        msp.add_line(pt(), pt(), dxfattribs={"layer": layers[i % 5]})
    for i in range(10000):
        x, y = pt()
        points = [(x + k, y + (k % 2), rnd.uniform(-1, 1)) for k in range(10)]
        msp.add_lwpolyline(points, format="xyb", dxfattribs={"layer": layers[i % 5]})
    for i in range(10000):
        msp.add_arc(pt(), rnd.uniform(0.1, 50), rnd.uniform(0, 360), rnd.uniform(0, 360),
                    dxfattribs={"layer": layers[i % 5]})
    for i in range(10000):
        msp.add_circle(pt(), rnd.uniform(0.1, 50), dxfattribs={"layer": layers[i % 5]})
    for i in range(1000):
        msp.add_blockref("PAIR", pt(), dxfattribs={"layer": layers[i % 5], "rotation": rnd.uniform(0, 360)})
    doc.saveas(path)


def read(path, n):
    times = []
    for _ in range(n):
        t = time.perf_counter()
        ezdxf.readfile(path)
        times.append(time.perf_counter() - t)
    print("%.6f" % statistics.median(times))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "read":
        read(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 3)
    else:
        sys.exit(__doc__)
