// TavrelCurve3: the defaults of the native kernel's space curves.
#include "tavrelcurve3.h"

#include <limits>

#include "curvealgo.h"
#include "exception.h"
#include "transform.h"

double TavrelCurve3::getPeriod(int) const { return std::numeric_limits<double>::infinity(); }

// This default ignores the requested degree and hands back null, which a caller must tell apart
// from a converted curve.
std::shared_ptr<TavrelCurve3> TavrelCurve3::changeDegree(int) const { return nullptr; }

void TavrelCurve3::subDivide(const Array<double, 2>&, std::vector<std::shared_ptr<TavrelCurve3>>&) const {
    QN_THROW("Internal_error_geometry_decomposition");
}

std::shared_ptr<TavrelCurve2> TavrelCurve3::convertTo2D() const {
    QN_THROW("Unsupported_operation_on_this_type_of_manifold");
}

// False means the direction was not reverted, and the parameter passed by reference keeps its
// value.
bool TavrelCurve3::revertDirection(double&) { return false; }

std::shared_ptr<qngeom::Box> TavrelCurve3::getEvaluatedBox(const qngeom::Box& parBox) const {
    return curvealgo::evaluatedBox<qnvec::DVec3>(*this, parBox, "tavrelcurve3", __LINE__);
}

// A negative f is accepted: f = -2 scales by -0.5, and in three dimensions that also flips the
// orientation flag of t.
void TavrelCurve3::scale(double f) {
    qngeom::Transform t(3);
    t.addScale(1.0 / f);
    transform(t);
}
