// Fixtures of the copy-mapping tests: polygon parts of the kernel stand-in, their similarity
// images, the option list a mesher would pass, and Eigen's similarity fit as the reference.
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "array.h"
#include "copymap/copyrequest.h"
#include "copymapping2.h"
#include "exception.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "runlog.h"
#include "transform.h"

namespace copymaptest {

using qnvec::DVec2;
using qntavrel::Part2Table;
using qntavrel::Tavrel2Part;

// Appends the closed polygon pts (counter-clockwise) as straight edges bounding domain label.
inline void addPolygon(Part2Table& t, const std::vector<DVec2>& pts, int label) {
    const int base = static_cast<int>(t.vertices.size());
    const int n = static_cast<int>(pts.size());
    for (const DVec2& p : pts) t.vertices.push_back({p});
    for (int i = 0; i < n; ++i) t.edges.push_back(table2test::segment(t, base + i, base + (i + 1) % n, label, 0));
    t.numDomains = std::max(t.numDomains, label);
}

inline Part2Table polygonTable(const std::vector<DVec2>& pts) {
    Part2Table t;
    t.type = 2;
    addPolygon(t, pts, 1);
    return t;
}

inline std::vector<DVec2> regularPoints(int n, double r = 1.0, double phase = 0.0) {
    std::vector<DVec2> p;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2 * std::numbers::pi * i / n;
        p.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return p;
}

// A star-shaped polygon: n corners at random radii in [0.6, 1.4] and jittered angles.
inline std::vector<DVec2> starPoints(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> radius(0.6, 1.4), jitter(-0.3, 0.3);
    std::vector<DVec2> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * (i + jitter(rng)) / n;
        const double r = radius(rng);
        p.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return p;
}

// The corners with side i split into pieces[i] equal parts.
inline std::vector<DVec2> splitSides(const std::vector<DVec2>& corners, const std::vector<int>& pieces) {
    std::vector<DVec2> p;
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const DVec2 a = corners[i], b = corners[(i + 1) % n];
        for (int k = 0; k < pieces[i]; ++k) {
            const double s = static_cast<double>(k) / pieces[i];
            p.emplace_back(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y));
        }
    }
    return p;
}

// The homogeneous matrix of x -> s R(angle) F x + t, F = diag(-1, 1) when mirrored.
inline Array<double, 2> similarity(double angle, double s, bool mirror, double tx, double ty) {
    Array<double, 2> h(3, 3);
    h.fill(0.0);
    const double c = std::cos(angle) * s, d = std::sin(angle) * s, f = mirror ? -1.0 : 1.0;
    h(0, 0) = c * f, h(0, 1) = -d, h(1, 0) = d * f, h(1, 1) = c;
    h(0, 2) = tx, h(1, 2) = ty, h(2, 2) = 1.0;
    return h;
}

inline std::shared_ptr<Tavrel2Part> part(const Part2Table& t) { return table2test::part(t); }

// The part of t mapped by h (vertex and edge numbers kept; a mirror keeps domains on the left).
inline std::shared_ptr<Tavrel2Part> image(const Part2Table& t, const Array<double, 2>& h) {
    auto p = part(t);
    qnbase::Prop in, out;
    p->transform(qngeom::Transform(h, false), in, out);
    return p;
}

// Per (copy request) an option list with the checks a mesher installs for the names that the
// geometry library leaves to its callers.
inline qnbase::Prop copyOptions(const std::vector<int>& source, const std::vector<int>& target, int copyDim,
                                const std::string& direction = "auto") {
    return copyRequest(1, source, target, copyDim, direction);
}

// Eigen's similarity fit of the matched vertices: column j of src maps onto column j of dst;
// a mirrored candidate is fitted as umeyama(F src, dst) F with F = diag(-1, 1).
inline Eigen::Matrix3d referenceFit(const Eigen::Matrix2Xd& src, const Eigen::Matrix2Xd& dst, bool mirrored) {
    if (!mirrored) return Eigen::umeyama(src, dst, true);
    Eigen::Matrix2d f = Eigen::Matrix2d::Identity();
    f(0, 0) = -1;
    Eigen::Matrix3d F = Eigen::Matrix3d::Identity();
    F(0, 0) = -1;
    const Eigen::Matrix2Xd fs = f * src;
    return Eigen::umeyama(fs, dst, true) * F;
}

// The fit of the vertex map of a mapping: destination vertex v onto its source vertex.
inline Eigen::Matrix3d fitOfVtxMap(const GeomMesh& src, const GeomMesh& dst, const qnvec::Vector<int>& vtxMap,
                                   bool mirrored) {
    Array<double, 2> sc, dc;
    src.getVtxCoord(sc);
    dst.getVtxCoord(dc);
    std::vector<int> d;
    for (std::size_t v = 0; v < vtxMap.size(); ++v)
        if (vtxMap[v] >= 0) d.push_back(static_cast<int>(v));
    Eigen::Matrix2Xd s(2, d.size()), t(2, d.size());
    for (std::size_t j = 0; j < d.size(); ++j) {
        s(0, j) = sc(0, vtxMap[d[j]]), s(1, j) = sc(1, vtxMap[d[j]]);
        t(0, j) = dc(0, d[j]), t(1, j) = dc(1, d[j]);
    }
    return referenceFit(s, t, mirrored);
}

inline double maxDiff(const Eigen::Matrix3d& fit, const qnvec::Vector<qnvec::Vector<double>>& m,
                      const qnvec::Vector<double>& t) {
    double d = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) d = std::max(d, std::fabs(fit(i, j) - m[i][j]));
        d = std::max(d, std::fabs(fit(i, 2) - t[i]));
    }
    return d;
}

inline double maxDiff(const Array<double, 2>& h, const qnvec::Vector<qnvec::Vector<double>>& m,
                      const qnvec::Vector<double>& t) {
    double d = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) d = std::max(d, std::fabs(h(i, j) - m[i][j]));
        d = std::max(d, std::fabs(h(i, 2) - t[i]));
    }
    return d;
}

// A progress sink that sums what it is given.
class SumProgress : public qnutil::SimpleProgress {
public:
    void setTaskProgress(double p) override { value = p; }
    double getTaskProgress() override { return value; }
    double value = 0.0;
};

// Runs f and expects a qnbase::Exception with key and, when given, detail.
template <class F>
void expectFailure(F&& f, const std::string& key, const std::string& detail = {}) {
    try {
        f();
        ADD_FAILURE() << "no failure, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), key) << e.toString();
        if (!detail.empty()) {
            EXPECT_EQ(e.getDetail(0), detail) << e.toString();
        }
    }
}

}  // namespace copymaptest
