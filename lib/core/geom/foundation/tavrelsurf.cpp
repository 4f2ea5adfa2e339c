// TavrelSurf: the defaults of the native kernel's surfaces.
#include "tavrelsurf.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "exception.h"
#include "transform.h"

double TavrelSurf::getPeriod(int) const { return std::numeric_limits<double>::infinity(); }

void TavrelSurf::setSplitParam(int, double) { QN_THROW("Internal_geometry_error"); }

// The box is the bounding box of a grid of evaluated surface points. An empty parameter box
// returns an empty result before the dimension is tested, so it doesn't throw.
std::shared_ptr<qngeom::Box> TavrelSurf::getEvaluatedBox(const qngeom::Box& parBox) const {
    if (parBox.isEmpty())
        return std::make_shared<qngeom::Box>();
    if (parBox.getSdim() != 2)
        QN_THROW("Internal_geometry_error");
    int n[2];
    double start[2];
    double step[2];
    for (int i = 0; i < 2; ++i) {
        // A resolution of 30 gives 10 samples, while 12 would give 4 and is raised to 6. The
        // minimum also keeps n - 1 above zero for the step below.
        n[i] = std::max(6, getMeshResPoints(i) / 3);
        const double period = getPeriod(i);
        const double length = parBox.getMaxCoord(i) - parBox.getMinCoord(i);
        double span = length;
        start[i] = parBox.getMinCoord(i);
        // Once the range covers a full period, one period from 0 already reaches every point. With
        // period 6.28 and a range from 1 to 11, sampling runs from 0 to 6.28.
        if (std::isfinite(period) && period <= length) {
            start[i] = 0.0;
            span = period;
        }
        step[i] = span / (n[i] - 1);
    }
    // The cast makes the product 64-bit, so large grids don't overflow int.
    Array<double, 2> pts(3, static_cast<std::int64_t>(n[0]) * n[1]);
    std::int64_t col = 0;
    for (int a = 0; a < n[0]; ++a)
        for (int b = 0; b < n[1]; ++b, ++col) {
            qnvec::DVec3 p;
            surfEval0(qnvec::DVec2(start[0] + a * step[0], start[1] + b * step[1]), p);
            pts(0, col) = p.x;
            pts(1, col) = p.y;
            pts(2, col) = p.z;
        }
    return std::make_shared<qngeom::Box>(pts);
}

void TavrelSurf::getIsoCurve(int, double, std::shared_ptr<TavrelCurve3>&, double) const {
    QN_THROW("Internal_error_geometry_decomposition", "Isocurves can only be obtained for tensor product surfaces");
}

void TavrelSurf::scale(double f) {
    qngeom::Transform t(3);
    t.addScale(1.0 / f);
    transform(t);
}

// The result is the plain cross product of the two derivatives, so its length is not normalised.
// Where the derivatives vanish or are parallel the product is zero and the next k is tried; after
// five failures it throws.
qnvec::DVec3 TavrelSurf::getNormal() const {
    for (int k = 0; k < 5; ++k) {
        double t[2];
        for (int j = 0; j < 2; ++j) {
            const double lo = getParMin(j);
            const double hi = getParMax(j);
            if (isInfinite(j)) {
                // With no bound on either side the parameter is k itself. With lo = 2 and no upper
                // bound, k = 0 gives 3, and with hi = 0 and no lower bound it gives -1, so the
                // value stays off the finite end.
                if (k <= lo)
                    t[j] = lo + 1 + k;
                else if (k < hi)
                    t[j] = k;
                else
                    t[j] = hi - 1 - k;
            } else {
                t[j] = (lo + hi) * (0.5 + k / 20.0);
            }
        }
        qnvec::DVec3 p, su, sv;
        surfEval1(qnvec::DVec2(t[0], t[1]), p, su, sv);
        const qnvec::DVec3 nrm = qnvec::cross(su, sv);
        if (nrm.norm2() > 0.0)
            return nrm;
    }
    QN_THROW("Internal_error_geometry");
}
