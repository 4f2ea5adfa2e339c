#!/usr/bin/python3
"""Writes the small DXF files of the reader tests with ezdxf (Debian's python3-ezdxf) into the
folder of this script: r12.dxf with the kinds R12 has (ARC, CIRCLE, INSERT, LINE, POINT,
POLYLINE, SOLID), r2000.dxf and r2018.dxf with all ten kinds the reader knows. Each has a layer
"Über": R12 and R2000 write it in their code page (one byte 0xDC), R2018 in UTF-8. A block "B"
with base point (1, 1) holds a LINE on "Über" and is inserted scaled and rotated.

    python3 make_dxf_fixtures.py
"""
import math
import os

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
LAYER = "\u00dcber"


def fill(doc, all_kinds):
    doc.layers.add(LAYER)
    doc.layers.add("curves")
    block = doc.blocks.new(name="B", base_point=(1, 1))
    block.add_line((1, 1), (2, 1), dxfattribs={"layer": LAYER})
    block.add_circle((1, 1), 0.25, dxfattribs={"layer": "curves"})
    msp = doc.modelspace()
    msp.add_line((0, 0), (4, 3), dxfattribs={"layer": LAYER})
    msp.add_circle((3, 0), 1.5, dxfattribs={"layer": "curves"})
    msp.add_arc((1, 2), 3, 350, 10, dxfattribs={"layer": "curves"})
    msp.add_point((-2.5, 7.25))
    msp.add_solid([(0, 0), (2, 0), (0, 1), (2, 1)], dxfattribs={"layer": LAYER})
    msp.add_polyline2d([(0, 0), (3, 0), (3, 2)], close=True, dxfattribs={"layer": LAYER})
    msp.add_blockref("B", (10, 0), dxfattribs={"xscale": 2, "yscale": 3, "rotation": 30})
    if all_kinds:
        msp.add_ellipse((1, 1), major_axis=(2, 2), ratio=0.5, start_param=0, end_param=math.pi,
                        dxfattribs={"layer": "curves"})
        msp.add_lwpolyline([(0, 0, 0), (1, 0, 1), (1, 1, 0)], format="xyb", close=True,
                           dxfattribs={"layer": LAYER})
        msp.add_open_spline([(0, 0), (1, 2), (3, 2), (4, 0)], degree=3, dxfattribs={"layer": "curves"})


for version, name, all_kinds in (("R12", "r12.dxf", False), ("R2000", "r2000.dxf", True),
                                 ("R2018", "r2018.dxf", True)):
    doc = ezdxf.new(version)
    fill(doc, all_kinds)
    doc.saveas(os.path.join(HERE, name))
