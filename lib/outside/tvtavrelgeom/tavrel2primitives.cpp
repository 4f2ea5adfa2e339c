// The kernel's 2-D primitives: circular arcs and sectors, ellipses, rectangles and empty virtual
// geometry.
#include <memory>
#include <string>

#include "exception.h"
#include "geomprim.h"
#include "tavrel2part.h"

namespace qngeom {

std::shared_ptr<Geom2> GeomPrim::createCircularArc(double, double, double, double, double, bool, bool) {
    QN_THROW("Internal_geometry_error", "createCircularArc");
}

std::shared_ptr<Geom2> GeomPrim::createEllip(int, const std::string&, double, double, double, double, double) {
    QN_THROW("Internal_geometry_error", "createEllip");
}

std::shared_ptr<Geom2> GeomPrim::createRect(int, const std::string&, double, double, double, double) {
    QN_THROW("Internal_geometry_error", "createRect");
}

std::shared_ptr<Geom> GeomPrim::createVirtual2D(int) { QN_THROW("Internal_geometry_error", "createVirtual2D"); }

}  // namespace qngeom

namespace qntavrel {

void Tavrel2Part::createPartitioningCurvesFromVtx(const std::vector<std::shared_ptr<Geom>>&,
                                                  const std::vector<std::vector<int>>&,
                                                  const std::vector<std::shared_ptr<Geom>>&, const Array<int, 2>&,
                                                  std::vector<std::shared_ptr<Geom2>>&, qnbase::Prop&) {
    QN_THROW("Internal_geometry_error", "createPartitioningCurvesFromVtx");
}

}  // namespace qntavrel
