// TavrelCurve2: the defaults of the native kernel's plane curves.
#include "tavrelcurve2.h"

#include <limits>

#include "curvealgo.h"
#include "exception.h"
#include "transform.h"

// Infinity stands for "no period": it fails an isfinite test and exceeds every finite parameter
// length, so range checks need no special case.
double TavrelCurve2::getPeriod(int) const { return std::numeric_limits<double>::infinity(); }

// Null rather than an exception reports that the degree can't be changed, so the result has to be
// tested before use.
std::shared_ptr<TavrelCurve2> TavrelCurve2::changeDegree(int) const { return nullptr; }

void TavrelCurve2::subDivide(const Array<double, 2>&, std::vector<std::shared_ptr<TavrelCurve2>>&) const {
    QN_THROW("Internal_error_geometry_decomposition");
}

std::shared_ptr<TavrelCurve3> TavrelCurve2::embed(const qngeom::Transform&) const {
    QN_THROW("Cannot_embed_this_geometry_representation");
}

void TavrelCurve2::exportDxf2D(double, double, std::ostream&, DxfWriter&, int&, const std::string&) const {
    QN_THROW("Unsupported_operation_on_this_type_of_manifold");
}

bool TavrelCurve2::revertDirection(double&) { return false; }

std::shared_ptr<qngeom::Box> TavrelCurve2::getEvaluatedBox(const qngeom::Box& parBox) const {
    return curvealgo::evaluatedBox<qnvec::DVec2>(*this, parBox, "tavrelcurve2", __LINE__);
}

// The factor applied is 1 / f, so f = 1000 turns a coordinate 5 into 0.005. An f of zero gives an
// infinite factor and an infinite f gives zero; addScale throws on both before the curve is
// touched.
void TavrelCurve2::scale(double f) {
    qngeom::Transform t(2);
    t.addScale(1.0 / f);
    transform(t);
}
