"""Sample points of DXF geometry by ezdxf.math, the oracle of the conversion's geometry.

Prints one line per case: its name, then x y pairs in order along the curve (for arcs and
ellipses from their start to their end).
"""
import math

import ezdxf
from ezdxf.math import OCS, BSpline, ConstructionArc, ConstructionEllipse, Vec3, bulge_to_arc


def emit(name, points):
    print(name, " ".join("%.17g %.17g" % (p[0], p[1]) for p in points))


def arc_points(center, radius, start_deg, end_deg, n=9):
    arc = ConstructionArc(center, radius, start_deg, end_deg)
    sweep = (end_deg - start_deg) % 360 or 360
    return list(arc.vertices([start_deg + sweep * k / (n - 1) for k in range(n)]))


for bulge in (1, -1):
    c, a, b, r = bulge_to_arc((0, 0), (2, 0), bulge)
    emit("bulge%+d" % bulge, arc_points(c, r, math.degrees(a), math.degrees(b)))

emit("arc", arc_points((1, 2), 3, 20, 250))
emit("arc-through-0", arc_points((0, 0), 2, 350, 10))

ell = ConstructionEllipse(center=(1, 2, 0), major_axis=(2, 1, 0), ratio=0.4, start_param=0.3, end_param=2.5)
emit("ellipse", list(ell.vertices([0.3 + (2.5 - 0.3) * k / 8 for k in range(9)])))
rev = ConstructionEllipse(center=(1, 2, 0), major_axis=(2, 1, 0), extrusion=(0, 0, -1), ratio=0.4, start_param=0.3,
                          end_param=2.5)
emit("ellipse-reversed", list(rev.vertices([0.3 + (2.5 - 0.3) * k / 8 for k in range(9)])))

cubic = BSpline([(0, 0), (1, 3), (3, 3), (4, 0), (6, 1)], order=4, knots=[0, 0, 0, 0, 0.4, 1, 1, 1, 1])
emit("bspline3", list(cubic.points([k / 20 for k in range(21)])))
quintic = BSpline([(i, math.sin(i)) for i in range(7)], order=6, knots=[0] * 6 + [0.5] + [1] * 6)
emit("bspline5", list(quintic.points([k / 20 for k in range(21)])))

doc = ezdxf.new("R2000")
blk = doc.blocks.new("B", base_point=(1, 2))
msp = doc.modelspace()
ins = msp.add_blockref("B", (5, 5), dxfattribs={"xscale": 2, "yscale": 3, "rotation": 30})
m = ins.matrix44()
emit("insert", [m.transform(Vec3(1, 2)), m.transform(Vec3(4, 2)), m.transform(Vec3(1, 6))])

ocs = OCS((0, 0, -1))
emit("ocs-arc", [ocs.to_wcs(p) for p in arc_points((3, 1), 2, 10, 100)])
emit("ocs-polyline", [ocs.to_wcs(Vec3(x, y)) for x, y in [(1, 0), (3, 0), (3, 5)]])
