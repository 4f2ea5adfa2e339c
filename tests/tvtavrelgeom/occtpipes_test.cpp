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
#include "sweepfixtures.h"
#include "sweephistory.h"
#include "tavrelmanifolds.h"

namespace {

using namespace parttest;
using kerneltest::detailOf;
using kerneltest::keyOf;
using qnbase::Prop;

constexpr double pi = M_PI;

// The volume and validity of the bridge's shape of a table.
double volume(const Part3Table& t) {
    const TopoDS_Shape s = shapeOf(t);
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
                SweepOptions o = helixOptions(origin, z, turn.rise);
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

// Every input entity maps to its copies at both ends of the screw motion: the profile screwed to
// the first angle and to the last.
TEST(OcctSweeps, HelixSweepHistoryMapsToTheScrewedCopies) {
    const DVec3 origin(0, 0, 0), z(0, 0, 1);
    struct Case {
        const char* name;
        Part3Table table;
        double rise;
        qnbase::VecDouble angles;
    };
    Part3Table outline = modelling::rectangleInXzPlane();
    outline.faces.clear();
    outline.type = 1;
    for (Part3Table::Edge& e : outline.edges) e.isolated = true;
    const std::vector<Case> cases = {
        {"rectangle, one and a half turns from a quarter", modelling::rectangleInXzPlane(), 1.5, {pi / 2, 3.5 * pi}},
        {"disc, half a turn falling", discInXz(DVec3(3, 0, 0), 0.5), -2.0, {pi}},
        {"outline, a turn and a half", outline, 2.0, {3 * pi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            SweepOptions o = helixOptions(origin, z, c.rise);
            o.angles(c.angles);
            auto p = part(c.table);
            p->helixSweep(o.prop);
            const Part3Table& t = p->table();
            EXPECT_EQ(t.type, c.table.faces.empty() ? 2 : 3);
            if (c.table.faces.empty()) EXPECT_EQ(t.faces.size(), c.table.edges.size());
            else EXPECT_GT(volume(t), 0.0);
            const double a0 = c.angles.size() == 2 ? c.angles[0] : 0.0, a1 = c.angles.back();
            const auto back = [&](double a) {
                return [=](DVec3 x) { return screwed(x - z * (c.rise * a / (2 * pi)), origin, z, 0.0, -a); };
            };
            const auto turn = [&](double a) { return [=](DVec3 d) { return screwed(d, origin, z, 0.0, a); }; };
            ASSERT_TRUE(p->getAssocHistory());
            ASSERT_EQ(p->getAssocHistory()->getNParents(), 1);
            expectCopiesHistory(c.table, t, *p->getAssocHistory()->getParentMap(0), {back(a0), back(a1)},
                                {turn(a0), turn(a1)}, 1e-7);
        });
    }
}

// --- Sweeps along curves ---

TEST(OcctSweeps, CurveSweepsOfADiscHaveThePipeVolumes) {
    const double r = 0.5, L = 3.0, R = 2.0;
    struct Case {
        const char* name;
        Part3Table section, spine;
        double volume;
    };
    const std::vector<Case> cases = {
        {"straight spine", discInXz(DVec3(0, 0, 0), r), straightSpine(L), pi * r * r * L},
        {"quarter circle", discInXz(DVec3(R, 0, 0), r), quarterSpine(R), pi * pi * r * r * R / 2},
        // The spine runs from its end nearer the section.
        {"quarter circle from its far end", discInXz(DVec3(R, 0, 0), r),
         curveChain({DVec3(0, R, 0), DVec3(R, 0, 0)}, {Arc{DVec3(0, 0, 0), DVec3(0, 1, 0), DVec3(1, 0, 0), R, 0, pi / 2}}),
         pi * pi * r * r * R / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            const auto p = swept(c.section, c.spine);
            const Part3Table& t = p->table();
            EXPECT_EQ(t.type, 3);
            EXPECT_EQ(t.numDomains, 1);
            EXPECT_NEAR(volume(t), c.volume, 1e-6 * c.volume);
        });
    }
}

// An end section of another radius gives the frustum; a straight guide beside the spine keeps
// the section's turn; a face with a hole gives a solid with a through hole; the edges of a circle
// give the tube's side.
TEST(OcctSweeps, CurveSweepsWithGuidesEndSectionsHolesAndEdges) {
    const double r = 0.5, L = 3.0;
    reported([&] {
        const auto p = swept(modelling::planarFaceWithHole(), curveChain({DVec3(1.5, 1.5, 0), DVec3(1.5, 1.5, L)}, {}));
        const Part3Table& t = p->table();
        EXPECT_EQ(t.numDomains, 1);
        EXPECT_EQ(t.faces.size(), 10u);
        EXPECT_NEAR(volume(t), 8 * L, 1e-6 * 8 * L);
    });
    reported([&] {
        const double r2 = 0.25;
        const auto end = part(discInXz(DVec3(0, L, 0), r2));
        const auto p = swept(discInXz(DVec3(0, 0, 0), r), straightSpine(L), nullptr, end);
        const double frustum = pi * L * (r * r + r * r2 + r2 * r2) / 3;
        EXPECT_NEAR(volume(p->table()), frustum, 1e-6 * frustum);
    });
    reported([&] {
        const auto guide = part(curveChain({DVec3(1, 0, 0), DVec3(1, L, 0)}, {}));
        const auto p = swept(discInXz(DVec3(0, 0, 0), r), straightSpine(L), guide);
        EXPECT_NEAR(volume(p->table()), pi * r * r * L, 1e-6 * pi * r * r * L);
        // The section keeps its turn: the vertices' end copies are the starts' moved along y.
        for (const Part3Table::Vertex& v : p->table().vertices) {
            const double y = v.point.y;
            EXPECT_TRUE(std::abs(y) < 1e-7 || std::abs(y - L) < 1e-7);
            EXPECT_NEAR(std::abs(v.point.x), r, 1e-7);
            EXPECT_NEAR(v.point.z, 0.0, 1e-7);
        }
    });
    reported([&] {
        Part3Table circle = discInXz(DVec3(0, 0, 0), r);
        circle.faces.clear();
        circle.type = 1;
        circle.numDomains = 0;
        for (Part3Table::Edge& e : circle.edges) e.isolated = true;
        const auto p = swept(circle, straightSpine(L));
        const Part3Table& t = p->table();
        EXPECT_EQ(t.type, 2);
        EXPECT_EQ(t.faces.size(), 2u);
        const TopoDS_Shape s = qntavrel::occt::tableToShape(t, L).shape;
        EXPECT_TRUE(BRepCheck_Analyzer(s).IsValid());
        GProp_GProps props;
        BRepGProp::SurfaceProperties(s, props, 1e-9);
        EXPECT_NEAR(props.Mass(), 2 * pi * r * L, 1e-6 * 2 * pi * r * L);
    });
}

// The history has the section as its one parent: each entity to its copy at the start (itself)
// and at the end (moved along the straight spine, turned a quarter about z along the arc).
TEST(OcctSweeps, CurveSweepHistoryMapsTheSectionToItsEndCopies) {
    const double r = 0.5, L = 3.0, R = 2.0;
    const auto same = [](DVec3 x) { return x; };
    struct Case {
        const char* name;
        Part3Table section, spine;
        std::function<DVec3(DVec3)> back, turn;
    };
    const std::vector<Case> cases = {
        {"straight spine", discInXz(DVec3(0, 0, 0), r), straightSpine(L), [=](DVec3 x) { return x - DVec3(0, L, 0); },
         same},
        {"quarter circle", discInXz(DVec3(R, 0, 0), r), quarterSpine(R), [](DVec3 x) { return DVec3(x.y, -x.x, x.z); },
         [](DVec3 d) { return DVec3(-d.y, d.x, d.z); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            const auto p = swept(c.section, c.spine);
            ASSERT_TRUE(p->getAssocHistory());
            ASSERT_EQ(p->getAssocHistory()->getNParents(), 1);
            expectCopiesHistory(c.section, p->table(), *p->getAssocHistory()->getParentMap(0), {same, c.back},
                                {same, c.turn}, 1e-6);
        });
    }
}

// --- Refusals ---

TEST(OcctSweeps, PipeRefusalsComeFirstAndLeaveThePart) {
    const DVec3 origin(0, 0, 0), z(0, 0, 1);
    const std::string internal = "Internal_geometry_error@occtsweeps";
    struct HelixCase {
        const char* name;
        Part3Table table;
        std::function<SweepOptions()> options;
        std::string key, detail;
    };
    const auto rise = [=](double d) { return [=] { return helixOptions(origin, z, d); }; };
    const std::vector<HelixCase> helices = {
        {"zero rise", modelling::rectangleInXzPlane(), rise(0.0), internal, ""},
        {"NaN rise", modelling::rectangleInXzPlane(), rise(NAN), internal, ""},
        {"infinite rise", modelling::rectangleInXzPlane(), rise(INFINITY), internal, ""},
        {"no rise", modelling::rectangleInXzPlane(),
         [=] {
             SweepOptions o = helixOptions(origin, z, 1.0);
             o.prop.remove("distance");
             return o;
         },
         internal, ""},
        {"rise 1 x 2", modelling::rectangleInXzPlane(),
         [=] {
             SweepOptions o = helixOptions(origin, z, 1.0);
             o.array("distance", 1, 2, {1, 2});
             return o;
         },
         internal, ""},
        // The rectangle is 1 high: more than a turn with a rise of 1 meets itself, with 1.5 not.
        {"more than a turn, rising by the height", modelling::rectangleInXzPlane(),
         [=] {
             SweepOptions o = helixOptions(origin, z, -1.0);
             o.angles({2.5 * pi});
             return o;
         },
         "Internal_geometry_error@occtpipes", "Helix sweep meets itself"},
        {"axis crossing the part", modelling::rectangleInXzPlane(), [] { return helixOptions(DVec3(1.5, 0, 0), DVec3(0, 0, 1), 2); },
         internal, ""},
    };
    for (const HelixCase& c : helices) {
        SCOPED_TRACE(c.name);
        auto p = part(c.table);
        const std::uint64_t sum = p->calculateCheckSum();
        SweepOptions o = c.options();
        EXPECT_EQ(keyOf([&] { p->helixSweep(o.prop); }), c.key);
        if (!c.detail.empty()) {
            EXPECT_EQ(detailOf([&] { p->helixSweep(o.prop); }), c.detail);
        }
        EXPECT_EQ(p->calculateCheckSum(), sum);
        EXPECT_FALSE(p->getAssocHistory());
    }
    reported([&] {
        SweepOptions o = helixOptions(origin, z, 1.5);
        o.angles({2.5 * pi});
        auto p = part(modelling::rectangleInXzPlane());
        p->helixSweep(o.prop);
        EXPECT_NEAR(volume(p->table()), 1.5 * 2.5 * pi, 1e-6 * 1.5 * 2.5 * pi);
    });

    // Sweeps along curves: the spine and guide one chain, the section and end section planar.
    const double L = 3.0;
    Part3Table bent = curveChain({DVec3(0.5, 0, 0), DVec3(0, 0, 0.5), DVec3(-0.5, 0.3, 0), DVec3(0, 0, -0.5)}, {});
    bent.edges.push_back(modelling::detail::segment(bent, 3, 0));
    bent.edges.back().isolated = true;
    const Part3Table twoPieces =
        merge(straightSpine(L), curveChain({DVec3(0, L + 1, 0), DVec3(0, L + 2, 0)}, {}));
    Part3Table branching = straightSpine(L);
    branching.vertices.push_back(modelling::detail::vertexAt(DVec3(1, L, 0)));
    branching.vertices.push_back(modelling::detail::vertexAt(DVec3(-1, L, 0)));
    for (int v : {2, 3}) {
        branching.edges.push_back(modelling::detail::segment(branching, 1, v));
        branching.edges.back().isolated = true;
    }
    struct CurveCase {
        const char* name;
        std::shared_ptr<Geom3Part> section;
        std::shared_ptr<Tavrel3Part> spine, guide, end;
        std::string option;
    };
    const auto disc = part(discInXz(DVec3(0, 0, 0), 0.5));
    const std::vector<CurveCase> curves = {
        {"spine of two pieces", disc, part(twoPieces), empty(), empty(), "spine"},
        {"branching spine", disc, part(branching), empty(), empty(), "spine"},
        {"empty spine", disc, empty(), empty(), empty(), "spine"},
        {"guide of two pieces", disc, part(straightSpine(L)), part(twoPieces), empty(), "guide"},
        {"section not planar", part(bent), part(straightSpine(L)), empty(), empty(), "section"},
        {"empty section", empty(), part(straightSpine(L)), empty(), empty(), "section"},
        {"end section not planar", disc, part(straightSpine(L)), empty(), part(bent), "endSection"},
        {"end section of other wires", disc, part(straightSpine(L)), empty(),
         part(modelling::planarFaceWithHole()), "endSection"},
        {"spine along the section's plane", disc, part(curveChain({DVec3(0, 0, 0), DVec3(1, 0, 0)}, {})), empty(),
         empty(), "spine"},
        {"no spine", disc, nullptr, empty(), empty(), "spine"},
        {"no section", nullptr, part(straightSpine(L)), empty(), empty(), "section"},
    };
    for (const CurveCase& c : curves) {
        SCOPED_TRACE(c.name);
        const std::uint64_t sum = disc->calculateCheckSum();
        Prop prop;
        std::string option;
        EXPECT_EQ(keyOf([&] {
                      try {
                          Tavrel3Part::curveSweep(c.section, c.spine, c.guide, c.end, prop);
                      } catch (const qnbase::Exception& e) {
                          if (!e.getParams().empty() && !e.getParams()[0].empty()) option = e.getParamSecond(0, 0);
                          throw;
                      }
                  }),
                  internal);
        EXPECT_EQ(option, c.option);
        EXPECT_EQ(disc->calculateCheckSum(), sum);
    }
}

}  // namespace
