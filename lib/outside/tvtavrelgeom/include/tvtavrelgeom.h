// The entry points of the outside native geometry kernel that our code calls (stand-in).
#pragma once

#include <memory>
#include <string>

class ITavrelGeomUtil;

#define TVTAVRELGEOM_API __attribute__((visibility("default")))

// Initialises the kernel: registers the utility serial factory (qnutil::initializeUtil), which
// nothing else on the Java path does, and initialises the geometry library
// (qngeom::initializeGeom), then, once per process, installs the kernel interface
// (tavrelGeomUtil) and registers the serial factory of the kernel's manifolds; the library's
// finaliser clears the interface again. Throws the failure key set for it, before registering.
TVTAVRELGEOM_API void initializeTavrelGeom();

// The kernel's arc-length approximation (approxArcLengthSplineCurve2 and 3 of its interface):
// a clamped C1 cubic B-spline (double inner knots) from the curve point at t0 to the point at
// t1 (t0 > t1 runs against the curve), parametrized by arc length from 0 to L, the length by
// Gauss-Legendre quadrature. Its breaks lie at equal arc lengths with the curve's points and
// unit tangents; n (at least 1) is the first number of pieces, doubled until the spline lies
// within tol of the curve at the quarter points of every piece (at most 4096 pieces). With
// the flag set the first n pieces are kept whatever the deviation. t0 = t1 or a curve of
// length 0 throws "Internal_error_geometry_decomposition".

namespace qntavrelgeom::standin {
// How often initializeTavrelGeom ran.
TVTAVRELGEOM_API int calls();
// Makes every later initializeTavrelGeom throw key ("" for none).
TVTAVRELGEOM_API void setFailure(const std::string& key);
// A new instance of the kernel interface, not installed: tests that install a kernel of their
// own hand unscripted calls to it and install one again when they end.
TVTAVRELGEOM_API std::shared_ptr<ITavrelGeomUtil> makeKernel();
}  // namespace qntavrelgeom::standin
