// The count of straight pieces that a plane curve of the kernel hands to the DXF writer.
#pragma once

class GeomCurve2;

namespace qntavrel {

// The segments that curve's exportDxf2D over [t0, t1] hands to the writer's collector: 1 for
// a line, one per piece for a polyline, 0 for the curves that write records of their own.
int dxfSegmentCount(const GeomCurve2& curve, double t0, double t1);

} // namespace qntavrel
