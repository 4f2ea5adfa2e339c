// Geom3Part: reading a work plane from a property list and turning it into an orthonormal frame.
#include "geom3part.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "prop.h"
#include "qnarray.h"

#include "geom3partsource.h"

namespace {

void requireShape(const Array<double, 2>& wp) {
    if (wp.extent(0) != 3 || wp.extent(1) != 3) QN_THROW("Work_plane_must_be_3x3");
}

qnvec::DVec3 column(const Array<double, 2>& a, int j) { return qnvec::DVec3(a(0, j), a(1, j), a(2, j)); }

}  // namespace

void Geom3Part::getWorkPlane(const qnbase::Prop& prop, Array<double, 2>& workPlane) {
    if (prop.got("wrkpln")) {
        const qnbase::Array2DDoublePtr wp = prop.getArray2DDouble("wrkpln");
        if (!wp) QN_THROW("Work_plane_must_be_3x3");
        requireShape(*wp);
        workPlane = *wp;
        return;
    }
    Array<double, 2> xy(3, 3);
    std::fill(xy.data(), xy.data() + xy.size(), 0.0);
    xy(0, 1) = 1.0;
    xy(1, 2) = 1.0;
    workPlane = std::move(xy);
}

void Geom3Part::interpretWorkPlane(const Array<double, 2>& workPlane, Array<double, 2>& rotation,
                                   qnvec::DVec3& origin, double tol) {
    requireShape(workPlane);
    const qnvec::DVec3 o = column(workPlane, 0);
    qnvec::DVec3 u = column(workPlane, 1) - o;
    qnvec::DVec3 v = column(workPlane, 2) - o;
    Array<double, 2> axes(3, 2);
    double b = 0.0;
    for (int i = 0; i < 3; ++i) {
        axes(i, 0) = u[i];
        axes(i, 1) = v[i];
        b = std::max({b, std::fabs(u[i]), std::fabs(v[i])});
    }
    Array<double, 1> s;
    qnarray::svd(axes, s, 3);
    // A zero singular value is singular whatever the tolerance: with both axis points at the
    // origin (b = 0) tol x b lets it pass and the axes would become NaN.
    for (std::uint64_t k = 0; k < s.size(); ++k)
        if (s(k) == 0.0 || s(k) < tol * b) QN_THROW("Work_plane_is_singular");
    u = u / u.norm();
    v = v / v.norm();
    v = v - u * (u * v);
    v = v / v.norm();
    const qnvec::DVec3 n = qnvec::cross(u, v);
    Array<double, 2> r(3, 3);
    for (int i = 0; i < 3; ++i) {
        r(i, 0) = u[i];
        r(i, 1) = v[i];
        r(i, 2) = n[i];
    }
    rotation = std::move(r);
    origin = o;
}
