// The 2-D parts made from the Java model's tables.
#include <memory>
#include <vector>

#include "exception.h"
#include "geomprim.h"
#include "prop.h"
#include "tavrel2part.h"

namespace qngeom {

std::shared_ptr<Geom2> GeomPrim::createTavrel2Part23(int, bool, const std::vector<const double*>&, int,
                                                     const std::vector<std::vector<const int*>>&,
                                                     const std::vector<int>&,
                                                     const std::vector<std::vector<const double*>>&,
                                                     const std::vector<int>&,
                                                     const std::vector<std::vector<const int*>>&,
                                                     const std::vector<int>&) {
    QN_THROW("Internal_geometry_error", "createTavrel2Part23");
}

std::shared_ptr<Geom2> GeomPrim::createTavrel2Part31(int, bool, const double* const*, int, const int*, int,
                                                     const int* const*, int, const double* const*, int, const int*,
                                                     int, const int* const*, int,
                                                     const std::vector<std::shared_ptr<GeomCurve2>>&, double) {
    QN_THROW("Internal_geometry_error", "createTavrel2Part31");
}

std::shared_ptr<Geom2> GeomPrim::createTavrel2Part32(int, bool, const Array<double, 2>&, const Array<int, 2>&,
                                                     const Array<double, 2>&, const Array<int, 2>&,
                                                     const std::vector<std::shared_ptr<GeomCurve2>>&, qnbase::Prop&) {
    QN_THROW("Internal_geometry_error", "createTavrel2Part32");
}

}  // namespace qngeom
