// Differential geometry of geometry objects: entity derivatives, curvatures, normals and
// fundamental forms.
#include "geominfo.h"

#include <algorithm>
#include <cmath>

#include "exception.h"
#include "geom.h"
#include "geom2.h"
#include "geom3.h"

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

[[noreturn]] void badSize() { QN_THROW("Incorrect_size_of_input_argument"); }

// Derivative arrays are indexed (component, point, slot): slot 0 holds the position, the next
// slots the derivatives. The fundamental forms put the point last instead.
std::int64_t count(const Array<double, 3>& D) { return static_cast<std::int64_t>(D.extent(1)); }

DVec3 slot3(const Array<double, 3>& D, std::uint64_t i, std::uint64_t k) { return {D(0, i, k), D(1, i, k), D(2, i, k)}; }

// The caller must have sized out already; this overload writes three rows, the one for DVec2 only
// two.
void putSlot(Array<double, 3>& out, std::uint64_t i, std::uint64_t k, const DVec3& p) {
    out(0, i, k) = p.x;
    out(1, i, k) = p.y;
    out(2, i, k) = p.z;
}

void putSlot(Array<double, 3>& out, std::uint64_t i, std::uint64_t k, const DVec2& p) {
    out(0, i, k) = p.x;
    out(1, i, k) = p.y;
}

void vertexDeriv(const Geom& geom, int sdim, const Array<int, 1>& ents, Array<double, 3>& out) {
    const std::int64_t n = static_cast<std::int64_t>(ents.extent(0));
    const int nVtx = geom.getNumVtx();
    // Indices count from 0. All of them, and the space dimension, are checked before out is
    // resized, so a bad request leaves out as it was.
    for (std::int64_t i = 0; i < n; ++i)
        if (ents(i) < 0 || ents(i) >= nVtx) QN_THROW("Internal_geometry_error", "Vertex", ents(i));
    Array<double, 2> coords;
    geom.getVtxCoord(coords);
    if (static_cast<int>(coords.extent(0)) < sdim) QN_THROW("Internal_geometry_error", "Space dimension", sdim);
    // A vertex has no parameter to differentiate by, so there is one slot whatever order was asked
    // for.
    out.resize(sdim, n, 1);
    for (std::int64_t i = 0; i < n; ++i)
        for (int c = 0; c < sdim; ++c) out(c, i, 0) = coords(c, ents(i));
}

}  // namespace

void calcGeometryDeriv(const std::shared_ptr<Geom>& geom, int sdim, int entDim, int order, const Array<int, 1>& ents,
                       const Array<double, 2>& pars, Array<double, 3>& out) {
    if (order < 0 || order > 2) QN_THROW("Internal_geometry_error");
    const std::int64_t n = static_cast<std::int64_t>(ents.extent(0));
    // Vertices are handled before the check of pars, which may therefore be empty for them.
    if (entDim == 0) {
        vertexDeriv(*geom, sdim, ents, out);
        return;
    }
    if (n > 0 && static_cast<std::int64_t>(pars.extent(1)) < n) badSize();
    if (sdim == 2) {
        auto* g2 = dynamic_cast<Geom2*>(geom.get());
        if (!g2) QN_THROW("Tavrel_assertion_failure");
        if (entDim != 1) QN_THROW("Internal_geometry_error");
        out.resize(2, n, order + 1);
        for (std::int64_t i = 0; i < n; ++i) {
            DVec2 d[3];
            // Null pointers mark derivatives that were not requested, and only the first order + 1
            // entries of d are copied out.
            g2->edgeEval(ents(i), pars(0, i), order, &d[0], order >= 1 ? &d[1] : nullptr,
                         order >= 2 ? &d[2] : nullptr, nullptr);
            for (int k = 0; k <= order; ++k) putSlot(out, i, k, d[k]);
        }
        return;
    }
    if (sdim != 3) QN_THROW("Internal_geometry_error");
    auto* g3 = dynamic_cast<Geom3*>(geom.get());
    if (!g3) QN_THROW("Tavrel_assertion_failure");
    if (entDim == 1) {
        out.resize(3, n, order + 1);
        for (std::int64_t i = 0; i < n; ++i) {
            DVec3 d[3];
            // Edges in space use a different evaluator from plane edges, so pars must hold the
            // parameter that edgeEvalArcLenPar expects.
            g3->edgeEvalArcLenPar(ents(i), pars(0, i), order, &d[0], order >= 1 ? &d[1] : nullptr,
                                  order >= 2 ? &d[2] : nullptr, nullptr);
            for (int k = 0; k <= order; ++k) putSlot(out, i, k, d[k]);
        }
        return;
    }
    if (entDim != 2) QN_THROW("Internal_geometry_errror");
    if (n > 0 && pars.extent(0) < 2) badSize();
    // This counts the partial derivatives up to the given order: 1, 3 or 6 slots for order 0, 1 or
    // 2. Slots 1 and 2 are the first derivatives that the face normals are built from.
    const int m = (order + 1) * (order + 2) / 2;
    out.resize(3, n, m);
    for (std::int64_t i = 0; i < n; ++i) {
        DVec3 d[6];
        g3->faceEval(ents(i), pars(0, i), pars(1, i), order, &d[0], order >= 1 ? &d[1] : nullptr,
                     order >= 1 ? &d[2] : nullptr, order >= 2 ? &d[3] : nullptr, order >= 2 ? &d[4] : nullptr,
                     order >= 2 ? &d[5] : nullptr);
        for (int k = 0; k < m; ++k) putSlot(out, i, k, d[k]);
    }
}

// Curvature is unsigned and does not depend on the speed of the parametrization. D must hold edge
// derivatives of order 2; face derivatives of order 1 in space have the same shape, so the size
// check cannot tell them apart.
void evalCurv(const Array<double, 3>& D, Array<double, 1>& k) {
    const auto rows = D.extent(0);
    if ((rows != 2 && rows != 3) || D.extent(2) != 3) badSize();
    const std::int64_t n = count(D);
    k.resize(n);
    for (std::int64_t i = 0; i < n; ++i) {
        if (rows == 2) {
            const double x1 = D(0, i, 1), y1 = D(1, i, 1), x2 = D(0, i, 2), y2 = D(1, i, 2);
            // The power 1.5 turns the squared speed into its cube. A circle of radius 2 with first
            // derivative (0, 2) and second (-2, 0) gives 4 / 8 = 0.5.
            k(i) = std::abs(x1 * y2 - y1 * x2) / std::pow(x1 * x1 + y1 * y1, 1.5);
        } else {
            const DVec3 d1 = slot3(D, i, 1), d2 = slot3(D, i, 2);
            const double len = d1.norm();
            k(i) = cross(d1, d2).norm() / (len * len * len);
        }
    }
}

void evalEdgeNormal(const Array<double, 3>& D, const qnvec::Vector<int>& sense, Array<double, 2>& normals) {
    if (D.extent(0) != 2 || D.extent(2) < 2) badSize();
    const std::int64_t n = count(D);
    if (static_cast<std::int64_t>(sense.size()) < n) badSize();
    normals.resize(2, n);
    for (std::int64_t i = 0; i < n; ++i) {
        const double s = sense[static_cast<std::size_t>(i)];
        // The tangent is turned a quarter to the left for positive sense and to the right for
        // negative: (2, 0) gives (0, 1) or (0, -1). A sense of 0 would leave no direction; sense
        // has one entry per point, not per edge.
        DVec2 nrm(-s * D(1, i, 1), s * D(0, i, 1));
        nrm.normalize();
        normals(0, i) = nrm.x;
        normals(1, i) = nrm.y;
    }
}

namespace {

void checkFaceDeriv(const Array<double, 3>& D, const qnvec::Vector<int>& sense) {
    // Three slots are enough, the position and both first derivatives; arrays of order 2 pass too
    // and their extra slots are ignored.
    if (D.extent(0) != 3 || D.extent(2) < 3) badSize();
    if (static_cast<std::int64_t>(sense.size()) < count(D)) badSize();
}

DVec3 faceNormalAt(const Array<double, 3>& D, std::uint64_t i, int sense) {
    DVec3 nrm = cross(slot3(D, i, 1), slot3(D, i, 2));
    const double len = nrm.norm();
    // Where the first derivatives are parallel or zero, the normal stays the zero vector instead
    // of becoming NaN. Only a negative sense flips it, so 0 counts as positive.
    if (len > 0) nrm /= len;
    return sense < 0 ? -nrm : nrm;
}

}  // namespace

void evalFaceNormal(const Array<double, 3>& D, const qnvec::Vector<int>& sense, qnvec::Vector<DVec3>& normals) {
    checkFaceDeriv(D, sense);
    const std::int64_t n = count(D);
    normals.resize(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        normals[static_cast<std::size_t>(i)] = faceNormalAt(D, i, sense[static_cast<std::size_t>(i)]);
}

// Same normals as the overload above, stored as one column per point.
void evalFaceNormal(const Array<double, 3>& D, const qnvec::Vector<int>& sense, Array<double, 2>& normals) {
    checkFaceDeriv(D, sense);
    const std::int64_t n = count(D);
    normals.resize(static_cast<std::int64_t>(D.extent(0)), n);
    for (std::int64_t i = 0; i < n; ++i) {
        const DVec3 nrm = faceNormalAt(D, i, sense[static_cast<std::size_t>(i)]);
        normals(0, i) = nrm.x;
        normals(1, i) = nrm.y;
        normals(2, i) = nrm.z;
    }
}

// Accepts only points on a line, with one coordinate each. Their normal is 1, and no sense is
// applied.
void evalVertexNormal(const Array<double, 3>& D, Array<double, 2>& normals) {
    if (D.extent(0) != 1) badSize();
    const std::int64_t n = count(D);
    normals.resize(1, n);
    normals.fill(1.0);
}

void evalFirstFundamentalForm(const qnvec::Vector<DVec3>& su, const qnvec::Vector<DVec3>& sv, Array<double, 3>& I) {
    if (su.size() != sv.size()) badSize();
    const std::int64_t n = static_cast<std::int64_t>(su.size());
    I.resize(2, 2, n);
    for (std::int64_t i = 0; i < n; ++i) {
        const DVec3& a = su[static_cast<std::size_t>(i)];
        const DVec3& b = sv[static_cast<std::size_t>(i)];
        I(0, 0, i) = a * a;
        // The product of two vectors is the dot product. Both off-diagonal entries are written, so
        // readers may use either.
        I(0, 1, i) = I(1, 0, i) = a * b;
        I(1, 1, i) = b * b;
    }
}

void evalSecondFundamentalForm(qnvec::Vector<DVec3> su, qnvec::Vector<DVec3> sv, qnvec::Vector<DVec3> suu,
                               qnvec::Vector<DVec3> suv, qnvec::Vector<DVec3> svv, Array<double, 3>& II) {
    const std::size_t n = su.size();
    if (sv.size() != n || suu.size() != n || suv.size() != n || svv.size() != n) badSize();
    II.resize(2, 2, static_cast<std::int64_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // The normal follows the order su, sv and knows no face sense. Swapping the parameters
        // flips the sign of II, which evalPrincipalCurvatures drops by taking absolute values.
        DVec3 nrm = cross(su[i], sv[i]);
        nrm.normalize();
        II(0, 0, i) = nrm * suu[i];
        II(0, 1, i) = II(1, 0, i) = nrm * suv[i];
        II(1, 1, i) = nrm * svv[i];
    }
}

namespace {

// The unit eigenvector of W for eigenvalue c: the longer of two candidates, the first on a tie.
DVec2 eigenDirection(double w00, double w01, double w10, double w11, double c) {
    // Each candidate solves one row of (W - c) d = 0, and either may vanish. With w00 = 2, w01 =
    // 0, w10 = 1, w11 = 1 and c = 2, a is (0, 0) while b is (1, 1), the true eigenvector.
    const DVec2 a(w01, c - w00), b(c - w11, w10);
    DVec2 d = b.norm2() > a.norm2() ? b : a;
    d.normalize();
    return d;
}

}  // namespace

void evalPrincipalCurvatures(const Array<double, 3>& I, const Array<double, 3>& II, bool withDirections,
                             qnvec::Vector<std::pair<double, double>>& k, qnvec::Vector<Array<double, 2>>& dirs) {
    if (I.extent(2) != II.extent(2)) badSize();
    const std::size_t n = I.extent(2);
    k.resize(n);
    if (withDirections) dirs.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double E = I(0, 0, i), F = I(0, 1, i), G = I(1, 1, i);
        const double L = II(0, 0, i), M = II(0, 1, i), N = II(1, 1, i);
        const double det = E * G - F * F;
        const double w00 = -(G * L - F * M) / det, w01 = -(G * M - F * N) / det;
        const double w10 = -(E * M - F * L) / det, w11 = -(E * N - F * M) / det;
        double k1, k2;
        DVec2 d1(1.0, 0.0), d2(0.0, 1.0);
        // A nearly diagonal W already shows its eigenvalues, and eigenDirection could get two zero
        // candidates there. On a flat spot the ratio is 0 / 0, the comparison is false, and both
        // curvatures become 0 along the parameter axes.
        if (std::max(std::abs(w01), std::abs(w10)) / std::max(std::abs(w00), std::abs(w11)) > 1e-12) {
            const double h = 0.5 * (w00 + w11);
            const double q = h * h - (w00 * w11 - w01 * w10);
            // Rounding can push q slightly below 0 when both curvatures are nearly equal; the
            // clamp keeps the root from turning into NaN.
            const double r = q > 0 ? std::sqrt(q) : 0.0;
            k1 = h + r;
            k2 = h - r;
            if (withDirections) {
                d1 = eigenDirection(w00, w01, w10, w11, k1);
                d2 = eigenDirection(w00, w01, w10, w11, k2);
            }
        } else {
            k1 = w00;
            k2 = w11;
        }
        // The pair is not sorted by size: signed values 1 and -3 are stored as 1 and 3. Column j
        // of dirs belongs to entry j.
        k[i] = {std::abs(k1), std::abs(k2)};
        if (withDirections) {
            Array<double, 2>& d = dirs[i];
            d.resize(2, 2);
            // Directions are unit vectors in the parameter plane, not in space; the spatial
            // direction is d.x * su + d.y * sv.
            d(0, 0) = d1.x;
            d(1, 0) = d1.y;
            d(0, 1) = d2.x;
            d(1, 1) = d2.y;
        }
    }
}
