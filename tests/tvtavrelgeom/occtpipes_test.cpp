// Tests of the kernel's helix sweeps and sweeps along curves: volumes of the bridge's shapes
// (BRepGProp) against closed forms, histories against a geometric brute force, and the refusals,
// which come before any work and leave the part as it was.
#include <gtest/gtest.h>

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "kerneltestutil.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/modellingfixtures.h"
#include "real/parttables.h"
#include "tavrelmanifolds.h"

namespace {

using namespace parttest;
using kerneltest::detailOf;
using kerneltest::keyOf;
using qnbase::Prop;

constexpr double pi = M_PI;

// The options as the option check leaves them.
struct HelixOptions {
    HelixOptions(const DVec3& p, const DVec3& d, double rise) {
        init();
        array("revaxis", 3, 2, {p.x, d.x, p.y, d.y, p.z, d.z});
        array("distance", 1, 1, {rise});
    }
    HelixOptions& array(const char* name, int rows, int cols, const std::vector<double>& byRows) {
        auto a = std::make_shared<Array<double, 2>>(rows, cols);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                (*a)(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(j)) = byRows[static_cast<std::size_t>(i * cols + j)];
        prop.init(name, a);
        prop.check(name, false);
        return *this;
    }
    HelixOptions& angles(const qnbase::VecDouble& a) {
        prop.init("angles", a);
        prop.check("angles", false);
        return *this;
    }
    Prop prop;
};

double scaleOf(const Part3Table& t) {
    double s = 1.0;
    for (const Part3Table::Vertex& v : t.vertices) s = std::max({s, std::abs(v.point.x), std::abs(v.point.y), std::abs(v.point.z)});
    return s;
}

// The volume and validity of the bridge's shape of a table.
double volume(const Part3Table& t) {
    const TopoDS_Shape s = qntavrel::occt::tableToShape(t, scaleOf(t)).shape;
    EXPECT_TRUE(BRepCheck_Analyzer(s).IsValid());
    GProp_GProps props;
    BRepGProp::VolumeProperties(s, props, 1e-9);
    return props.Mass();
}

// The screw motion about the z axis through (c, 0, 0)... about the axis through p along unit d by
// angle, rising by rise per turn.
DVec3 screwed(const DVec3& x, const DVec3& p, const DVec3& d, double rise, double angle) {
    const DVec3 w = x - p;
    const DVec3 along = d * qnvec::dot(w, d), radial = w - along;
    const DVec3 turned = radial * std::cos(angle) + qnvec::cross(d, radial) * std::sin(angle);
    return p + along + turned + d * (rise * angle / (2 * pi));
}

// A curve object through the vertices points, edge k a segment from k to k + 1 or, where arcs[k]
// is given as (centre, e1, e2, radius, t0, t1), that arc.
struct Arc {
    DVec3 centre, e1, e2;
    double r, t0, t1;
};
Part3Table curveChain(const std::vector<DVec3>& points, const std::vector<std::optional<Arc>>& arcs) {
    Part3Table t;
    t.type = 1;
    for (const DVec3& p : points) t.vertices.push_back(modelling::detail::vertexAt(p));
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        Part3Table::Edge e;
        if (k < arcs.size() && arcs[k]) {
            const Arc& a = *arcs[k];
            e.start = static_cast<int>(k);
            e.end = static_cast<int>(k + 1);
            e.curve = std::make_shared<qntavrel::TavrelCircle3>(a.centre, a.e1, a.e2, a.r);
            e.t0 = a.t0;
            e.t1 = a.t1;
        } else {
            e = modelling::detail::segment(t, static_cast<int>(k), static_cast<int>(k + 1));
        }
        e.isolated = true;
        t.edges.push_back(e);
    }
    return t;
}

std::shared_ptr<Tavrel3Part> empty() {
    init();
    return std::make_shared<Tavrel3Part>();
}

// Straight spine of length L along +y from the origin, and the quarter circle of radius R about
// the origin in z = 0 from (R, 0, 0) to (0, R, 0).
Part3Table straightSpine(double L) { return curveChain({DVec3(0, 0, 0), DVec3(0, L, 0)}, {}); }
Part3Table quarterSpine(double R) {
    return curveChain({DVec3(R, 0, 0), DVec3(0, R, 0)}, {Arc{DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), R, 0, pi / 2}});
}

// The disc of radius r about centre normal to the xz-plane's y direction (normal -y).
Part3Table discInXz(const DVec3& centre, double r) { return modelling::planarDisc(centre, DVec3(1, 0, 0), DVec3(0, 0, 1), r); }

std::shared_ptr<Tavrel3Part> swept(const Part3Table& section, const Part3Table& spine,
                                   const std::shared_ptr<Tavrel3Part>& guide = nullptr,
                                   const std::shared_ptr<Tavrel3Part>& end = nullptr) {
    Prop prop;
    return Tavrel3Part::curveSweep(part(section), part(spine), guide ? guide : empty(), end ? end : empty(), prop);
}

// The images of input entity col in the association's map of dimension d, as (output, sign).
std::set<std::pair<int, int>> imagesOf(const qngeom::GeomAssoc& a, int d, int col) {
    const Sparse& m = a.getAssocMapRef(d);
    std::set<std::pair<int, int>> out;
    for (std::uint64_t k = m.getColPtr()[col]; k < m.getColPtr()[col + 1]; ++k)
        out.emplace(m.getRow()[k], m.getDoubleVal()[k] > 0 ? 1 : -1);
    return out;
}

// Distance of x from an input edge and the edge's direction (start to end) there.
double edgeDistance(const Part3Table::Edge& e, const DVec3& x, DVec3* direction = nullptr) {
    double t = 0.0, dist = 0.0;
    e.curve->curveProject(x, t, dist, 1e-12, std::numeric_limits<double>::infinity(), false, false);
    DVec3 p, d;
    e.curve->curveEval1(t, p, d);
    if (direction) *direction = d * static_cast<double>(e.sense);
    return (p - x).norm();
}

// The history of a sweep against brute force: each input entity has images that are its copies
// under the motions (every result vertex of an image at the moved input vertex, an image edge's
// middle on the moved input edge with the moved direction's sign, an image face's middle on the
// moved input surface), at least one per motion. inverse[k] takes result points back through
// motion k; turn[k] maps directions.
void expectCopiesHistory(const Part3Table& in, const Part3Table& out, const qngeom::GeomAssoc& a,
                         const std::vector<std::function<DVec3(DVec3)>>& inverse,
                         const std::vector<std::function<DVec3(DVec3)>>& turn, double tol) {
    const auto onSome = [&](const std::function<double(const DVec3&, std::size_t)>& dist, const DVec3& x) {
        for (std::size_t k = 0; k < inverse.size(); ++k)
            if (dist(inverse[k](x), k) < tol) return static_cast<int>(k);
        return -1;
    };
    for (std::size_t v = 0; v < in.vertices.size(); ++v) {
        SCOPED_TRACE("vertex " + std::to_string(v));
        const std::set<std::pair<int, int>> images = imagesOf(a, 0, static_cast<int>(v));
        EXPECT_EQ(images.size(), inverse.size());
        for (const auto& [r, sign] : images) {
            const DVec3 x = out.vertices[static_cast<std::size_t>(r)].point;
            EXPECT_GE(onSome([&](const DVec3& y, std::size_t) { return (y - in.vertices[v].point).norm(); }, x), 0);
        }
    }
    for (std::size_t e = 0; e < in.edges.size(); ++e) {
        SCOPED_TRACE("edge " + std::to_string(e));
        const std::set<std::pair<int, int>> images = imagesOf(a, 1, static_cast<int>(e));
        EXPECT_EQ(images.size(), inverse.size());
        for (const auto& [r, sign] : images) {
            const Part3Table::Edge& g = out.edges[static_cast<std::size_t>(r)];
            DVec3 x, d;
            g.curve->curveEval1((g.t0 + g.t1) / 2, x, d);
            d *= static_cast<double>(g.sense);
            const int k = onSome([&](const DVec3& y, std::size_t) { return edgeDistance(in.edges[e], y); }, x);
            ASSERT_GE(k, 0);
            DVec3 dirIn;
            edgeDistance(in.edges[e], inverse[static_cast<std::size_t>(k)](x), &dirIn);
            EXPECT_EQ(sign, qnvec::dot(turn[static_cast<std::size_t>(k)](dirIn), d) > 0 ? 1 : -1);
        }
    }
    for (std::size_t f = 0; f < in.faces.size(); ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        const std::set<std::pair<int, int>> images = imagesOf(a, 2, static_cast<int>(f));
        EXPECT_EQ(images.size(), inverse.size());
        for (const auto& [r, sign] : images) {
            const Part3Table::Face& g = out.faces[static_cast<std::size_t>(r)];
            DVec3 x;
            g.surface->surfEval0(qnvec::DVec2((g.parBox[0] + g.parBox[1]) / 2, (g.parBox[2] + g.parBox[3]) / 2), x);
            EXPECT_GE(onSome(
                          [&](const DVec3& y, std::size_t) {
                              qnvec::DVec2 uv;
                              double dist = 0.0;
                              in.faces[f].surface->surfProject(y, uv, dist, 1e-12, std::numeric_limits<double>::infinity(),
                                                               false, false);
                              DVec3 p;
                              in.faces[f].surface->surfEval0(uv, p);
                              return (p - y).norm();
                          },
                          x),
                      0);
        }
    }
}

// --- Helix sweeps ---

TEST(OcctSweeps, HelixSweepsHaveThePappusVolumesWhateverTheRise) {
    const DVec3 origin(0, 0, 0), z(0, 0, 1);
    struct Case {
        const char* name;
        Part3Table table;
        double area, centroid;
    };
    const std::vector<Case> cases = {
        {"rectangle", modelling::rectangleInXzPlane(), 1.0, 1.5},
        {"disc", discInXz(DVec3(3, 0, 0), 0.5), pi * 0.25, 3.0},
    };
    struct Turn {
        const char* name;
        double rise;
        qnbase::VecDouble angles;
        double span;
    };
    const std::vector<Turn> turns = {
        {"one turn by default", 2.0, {}, 2 * pi},
        {"three quarters, falling", -1.5, {1.5 * pi}, 1.5 * pi},
        {"two and a half turns from a quarter", 1.25, {pi / 2, 5.5 * pi}, 5 * pi},
    };
    for (const Case& c : cases)
        for (const Turn& turn : turns) {
            SCOPED_TRACE(std::string(c.name) + ", " + turn.name);
            reported([&] {
                HelixOptions o(origin, z, turn.rise);
                if (!turn.angles.empty()) o.angles(turn.angles);
                auto p = part(c.table);
                p->helixSweep(o.prop);
                const Part3Table& t = p->table();
                EXPECT_EQ(t.type, 3);
                EXPECT_EQ(t.numDomains, 1);
                EXPECT_NEAR(volume(t), c.area * c.centroid * turn.span, 1e-6 * c.area * c.centroid * turn.span);
            });
        }
}

}  // namespace
