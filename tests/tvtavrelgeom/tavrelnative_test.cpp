// Tests of the kernel parts made from one manifold (curve and surface objects), and of the
// iso-parameter curves of the analytic surfaces they are bounded by.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "exception.h"
#include "real/parttables.h"
#include "real/tavrel2tables.h"
#include "serialtestutil.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace {

using qntavrel::Part3Table;
using qntavrel::Tavrel2Part;
using qntavrel::Tavrel3Part;
using qnvec::DVec2;
using qnvec::DVec3;
using serialtest::thrown;

constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The center lies off the origin, so an evaluation that left it out would give other points.
const DVec3 c_center(0.5, -1.0, 2.0);
// A right-handed orthonormal frame that is not the axes'.
const DVec3 c_e1(0.6, 0.8, 0.0), c_e2(-0.8, 0.6, 0.0), c_e3(0.0, 0.0, 1.0);

// The name goes into the failure trace, as the tests run over surfaces of many kinds in one loop.
struct NamedSurf {
    std::string name;
    std::shared_ptr<TavrelSurf> surf;
};

// The order of the list is part of its contract: the tests below pick entries by index (0 plane, 1
// cylinder, 3 sphere, 5 polar plane, 7 cone, 8 torus) and compare with a table of counts in the
// same order. Append new entries at the end and extend that table with them. Each call makes new
// objects.
std::vector<NamedSurf> surfaces() {
    using namespace qntavrel;
    // Entries with a full turn from 0 to 2 * pi close on themselves and need a seam, and the
    // patches have four separate sides. The sphere, the polar plane from radius 0 and the cone
    // from its apex also have sides that shrink to a point.
    return {
        {"plane patch",
         std::make_shared<TavrelPlane>(c_center, c_e1 * 2.0, c_e2 + c_e3, -1.0, 1.0, 0.0, 3.0)},
        {"cylinder side", std::make_shared<TavrelCylinder>(c_center, c_e1, c_e2, c_e3 * 2.0, 1.5, 0.0, 2 * pi,
                                                           0.0, 1.0, true)},
        {"cylinder patch along u",
         std::make_shared<TavrelCylinder>(c_center, c_e1, c_e2, c_e3, 1.5, -1.0, 3.0, 0.5, 2.0, false)},
        {"sphere",
         std::make_shared<TavrelSphere>(c_center, c_e1, c_e2, c_e3, 2.0, 0.0, 2 * pi, -pi / 2, pi / 2)},
        {"sphere patch",
         std::make_shared<TavrelSphere>(c_center, c_e1, c_e2, c_e3, 2.0, 0.5, 2.0, -0.5, 1.0)},
        {"polar plane",
         std::make_shared<TavrelPolarPlane>(c_center, c_e1 * 2.0, c_e2 * 2.0, 0.0, 2 * pi, 0.0, 1.5)},
        {"polar ring patch", std::make_shared<TavrelPolarPlane>(c_center, c_e1, c_e2, 0.5, 2.5, 1.0, 2.0)},
        {"cone", std::make_shared<TavrelCone>(c_center, c_e1 * 0.5, c_e2 * 0.5, c_e3 * 0.5, 0.4, 0.0, 2 * pi,
                                              0.0, 2.0)},
        {"torus",
         std::make_shared<TavrelTorus>(c_center, c_e1, c_e2, c_e3, 3.0, 1.0, 0.0, 2 * pi, 0.0, 2 * pi)},
        {"torus patch",
         std::make_shared<TavrelTorus>(c_center, c_e1, c_e2, c_e3, 3.0, 1.0, 1.0, 2.0, -1.0, 1.5)},
    };
}

// Order 0 asks for the point alone, so the derivative outputs can be null.
DVec3 at(const GeomSurf& s, double u, double v) {
    DVec3 p;
    s.evaluate(u, v, 0, &p, nullptr, nullptr, nullptr, nullptr, nullptr);
    return p;
}

DVec3 at(const GeomCurve3& c, double t) {
    DVec3 p;
    c.evaluate(t, 0, &p, nullptr, nullptr, nullptr);
    return p;
}

double dist(const DVec3& a, const DVec3& b) {
    return std::sqrt((a - b).norm2());
}

TEST(TavrelNativeCurveSurf, IsoCurvesLieOnTheirSurfaces) {
    for (const auto& [name, s] : surfaces()) {
        for (int dir = 0; dir < 2; ++dir) {
            // The curve holds direction dir at t and runs along the other direction, whose range
            // and periodicity it must take over.
            const int other = 1 - dir;
            const double lo = s->getParMin(dir), hi = s->getParMax(dir);
            // The fractions 0 and 1 give the borders themselves, which is where a side may have
            // collapsed; 0.3 and 0.75 are inside and must succeed in both directions.
            for (double f : {0.0, 0.3, 0.75, 1.0}) {
                const double t = lo + f * (hi - lo);
                SCOPED_TRACE(testing::Message() << name << ", dir " << dir << ", t " << t);
                std::shared_ptr<TavrelCurve3> iso;
                // This loop only permits a refusal at the ends of direction 1, for example at v =
                // -pi / 2 of the sphere. That the collapsed sides are indeed refused is demanded
                // by the next test.
                try {
                    s->getIsoCurve(dir, t, iso, 1e-6);
                } catch (const qnbase::Exception& e) {
                    // Only the collapsed sides: a pole, an apex, a polar plane's center.
                    EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
                    EXPECT_TRUE(dir == 1 && (f == 0.0 || f == 1.0)) << e.toString();
                    continue;
                }
                ASSERT_TRUE(iso);
                // The curve is not parametrized anew: its parameter is the surface's own, which
                // the comparison of points below relies on.
                EXPECT_NEAR(iso->getParMin(0), s->getParMin(other), 1e-15);
                EXPECT_NEAR(iso->getParMax(0), s->getParMax(other), 1e-15);
                EXPECT_EQ(iso->isPeriodic(0), s->isPeriodic(other));
                for (int k = 0; k < 50; ++k) {
                    // Dividing by 49 makes the 50 samples include both ends of the range.
                    const double w = iso->getParMin(0) + (iso->getParMax(0) - iso->getParMin(0)) * k / 49.0;
                    // With dir 0 the fixed value is u and the curve's parameter is v; with dir 1
                    // the two change places.
                    const DVec3 onSurf = dir == 0 ? at(*s, t, w) : at(*s, w, t);
                    EXPECT_LE(dist(at(*iso, w), onSurf), 1e-12) << "at " << w;
                }
            }
        }
    }
}

TEST(TavrelNativeCurveSurf, IsoCurvesOfPointsAndBadDirectionsAreRefused) {
    const auto all = surfaces();
    struct Case {
        std::string name;
        std::shared_ptr<TavrelSurf> surf;
        int dir;
        double t;
    };
    // Three reasons for refusal are covered: a side that is a single point, a direction other than
    // 0 and 1, and a parameter that is not a number. The numbers in all[] follow the order of
    // surfaces().
    for (const Case& c : std::vector<Case>{{"south pole", all[3].surf, 1, -pi / 2},
                                           {"north pole", all[3].surf, 1, pi / 2},
                                           {"polar plane center", all[5].surf, 1, 0.0},
                                           {"apex", all[7].surf, 1, 0.0},
                                           {"direction 2", all[0].surf, 2, 0.0},
                                           {"direction -1", all[8].surf, -1, 0.0},
                                           {"NaN", all[1].surf, 0, nan}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TavrelCurve3> iso;
        EXPECT_EQ(thrown([&] { c.surf->getIsoCurve(c.dir, c.t, iso, 1e-6); }).key, "Internal_geometry_error");
        // The output pointer has to stay empty after the throw, so a caller cannot pick up a
        // half-made curve.
        EXPECT_FALSE(iso);
    }
}

// Counts of a part: vertices, edges, faces, and the edge-face values 2 (seams).
struct Counts {
    int v, e, f, seams;
};

// A seam is counted once for each face entry with value 2, so the torus, whose one face has two
// such edges, gives 2.
Counts countsOf(const Tavrel3Part& p) {
    int seams = 0;
    for (const auto& face : p.table().faces)
        for (const auto& [edge, value] : face.edges)
            seams += value == 2;
    return {p.getNumVtx(), p.getNumEdg(), p.getNumFac(), seams};
}

TEST(TavrelNativeCurveSurf, SurfaceObjectsOfEachKind) {
    // Row k belongs to entry k of surfaces(). The closed shapes can be checked by vertices - edges
    // + faces: the sphere gives 2 - 1 + 1 = 2 and the torus 1 - 2 + 1 = 0.
    const std::vector<Counts> expected = {
        {4, 4, 1, 0}, // plane patch
        {2, 3, 1, 1}, // cylinder side: two circles and the seam
        {4, 4, 1, 0}, // cylinder patch
        {2, 1, 1, 1}, // sphere: the poles and the seam between them
        {4, 4, 1, 0}, // sphere patch
        {2, 2, 1, 1}, // polar plane: center, rim and seam
        {4, 4, 1, 0}, // polar ring patch
        {2, 2, 1, 1}, // cone: apex, base circle and seam
        {1, 2, 1, 2}, // torus: two seams through one vertex
        {4, 4, 1, 0}, // torus patch
    };
    const auto all = surfaces();
    for (std::size_t k = 0; k < all.size(); ++k) {
        const auto& [name, s] = all[k];
        SCOPED_TRACE(name);
        parttest::init();
        Tavrel3Part p;
        p.setType(2);
        // The streamed part is evaluated only after a failure; it repeats the call on a new part
        // to put the exception's detail into the message.
        ASSERT_NO_THROW(p.createNativeSurf(s, 1e-8)) << thrown([&] {
                                                            Tavrel3Part q;
                                                            q.createNativeSurf(s, 1e-8);
                                                        }).detail;
        const Counts c = countsOf(p);
        EXPECT_EQ(c.v, expected[k].v);
        EXPECT_EQ(c.e, expected[k].e);
        EXPECT_EQ(c.f, expected[k].f);
        EXPECT_EQ(c.seams, expected[k].seams);
        EXPECT_EQ(p.getType(), 2);
        EXPECT_EQ(p.getGTol(), 1e-8);
        const auto& face = p.table().faces.at(0);
        // The face keeps the very object it was given, not a copy, so the pointers are equal and
        // the box can be compared exactly.
        EXPECT_EQ(face.surface.get(), s.get());
        EXPECT_EQ(face.sense, 1);
        EXPECT_EQ(face.up, 0);
        EXPECT_EQ(face.down, 0);
        // The box is stored as lowest u, highest u, lowest v, highest v.
        EXPECT_EQ(face.parBox[0], s->getParMin(0));
        EXPECT_EQ(face.parBox[1], s->getParMax(0));
        EXPECT_EQ(face.parBox[2], s->getParMin(1));
        EXPECT_EQ(face.parBox[3], s->getParMax(1));
        // Every vertex sits at its parameters, every edge end on its vertex.
        for (const auto& vp : face.vertexParams)
            EXPECT_LE(
                dist(at(*s, vp.u, vp.v), p.table().vertices.at(static_cast<std::size_t>(vp.vertex)).point),
                1e-12);
        // Each edge runs with its curve, so t0 belongs to the start vertex and t1 to the end
        // vertex. For a closed edge such as the cylinder's circles both checks meet the same
        // vertex.
        for (const auto& e : p.table().edges) {
            EXPECT_EQ(e.sense, 1);
            EXPECT_FALSE(e.isolated);
            EXPECT_LE(
                dist(at(*e.curve, e.t0), p.table().vertices.at(static_cast<std::size_t>(e.start)).point),
                1e-12);
            EXPECT_LE(dist(at(*e.curve, e.t1), p.table().vertices.at(static_cast<std::size_t>(e.end)).point),
                      1e-12);
        }
        parttest::reported([&] { p.checkValidity(); });
    }
    // The sphere's vertices are its poles, at the middle of their sides.
    Tavrel3Part sphere;
    sphere.createNativeSurf(all[3].surf, 1e-8);
    const auto& t = sphere.table();
    // The radius is 2 along c_e3, so the poles are (0.5, -1, 0) and (0.5, -1, 4), the one at the
    // lower v first.
    EXPECT_LE(dist(t.vertices[0].point, c_center - c_e3 * 2.0), 1e-12);
    EXPECT_LE(dist(t.vertices[1].point, c_center + c_e3 * 2.0), 1e-12);
    // At a pole every u gives the same point, so the position check above could not notice a wrong
    // u. The middle of 0 to 2 * pi is exactly pi, hence the exact comparison.
    EXPECT_EQ(t.faces[0].vertexParams[0].u, pi);
}

TEST(TavrelNativeCurveSurf, CurveObjectsOfEachKind) {
    using namespace qntavrel;
    parttest::init();
    // One row serves both dimensions: curve is tested in a 3-D part and flat in a 2-D part, with
    // the same number of vertices, 1 for a closed curve and 2 for an open one.
    struct Case {
        std::string name;
        std::shared_ptr<TavrelCurve3> curve;
        std::shared_ptr<TavrelCurve2> flat;
        int vertices;
    };
    // The last point is 1e-9 from the first, well within the tolerance of 1e-6 used below, so both
    // ends must become one vertex although they are not equal.
    const std::vector<DVec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1e-9}};
    const std::vector<DVec2> square2 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1e-9}};
    const qnvec::Vector<double> params = {0, 1, 2, 3, 4};
    // These are the x and y parts of c_center, c_e1 and c_e2, so the flat curves use the same
    // frame in the plane.
    const DVec2 o(0.5, -1.0), a(0.6, 0.8), b(-0.8, 0.6);
    const std::vector<Case> cases = {
        {"line", std::make_shared<TavrelLine3>(c_center, c_e1, -1.0, 2.0),
         std::make_shared<TavrelLine2>(o, a, -1.0, 2.0), 2},
        {"circle", std::make_shared<TavrelCircle3>(c_center, c_e1, c_e2, 2.0),
         std::make_shared<TavrelCircle2>(o, a, b, 2.0), 1},
        {"arc", std::make_shared<TavrelCircle3>(c_center, c_e1, c_e2, 2.0, 0.5, 2.0),
         std::make_shared<TavrelCircle2>(o, a, b, 2.0, 0.5, 2.0), 2},
        {"polyline closing within tol",
         std::make_shared<TavrelPolyline3>(qnvec::Vector<DVec3>(square.begin(), square.end()), params),
         std::make_shared<TavrelPolyline2>(qnvec::Vector<DVec2>(square2.begin(), square2.end()), params), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tavrel3Part p;
        parttest::reported([&] { p.createNativeCurve(c.curve, 1e-6); });
        EXPECT_EQ(p.getNumVtx(), c.vertices);
        EXPECT_EQ(p.getNumEdg(), 1);
        EXPECT_EQ(p.getNumFac(), 0);
        EXPECT_EQ(p.getType(), 1);
        EXPECT_EQ(p.getGTol(), 1e-6);
        const auto& e = p.table().edges[0];
        // The edge takes the given curve object and its whole parameter range, without a copy.
        EXPECT_EQ(e.curve.get(), c.curve.get());
        EXPECT_EQ(e.t0, c.curve->getParMin(0));
        EXPECT_EQ(e.t1, c.curve->getParMax(0));
        EXPECT_EQ(e.sense, 1);
        // With no face in the part the edge is isolated, unlike the edges of the surface objects
        // above.
        EXPECT_TRUE(e.isolated);
        EXPECT_EQ(e.domain, 0);
        // Vertices are numbered from 0, so an open curve ends at vertex 1 and a closed one at
        // vertex 0, where it also starts.
        EXPECT_EQ(e.end, c.vertices - 1);
        parttest::reported([&] { p.checkValidity(); });

        // The same curve in the plane.
        SCOPED_TRACE("2-D");
        const auto& flat = c.flat;
        Tavrel2Part q;
        parttest::reported([&] { q.createNativeCurve(flat, 1e-6); });
        EXPECT_EQ(q.getNumVtx(), c.vertices);
        EXPECT_EQ(q.getNumEdg(), 1);
        EXPECT_EQ(q.getType(), 1);
        EXPECT_EQ(q.getGTol(), 1e-6);
        EXPECT_EQ(q.table().edges[0].curve.get(), flat.get());
        // The 2-D edge table has an up and a down value for each edge, and both must be 0 here.
        EXPECT_EQ(q.table().edges[0].up, 0);
        EXPECT_EQ(q.table().edges[0].down, 0);
        parttest::reported([&] { q.checkValidity(); });
    }
}

// A plane that reports its second direction as unbounded.
class InfinitePlane : public qntavrel::TavrelPlane {
public:
    using TavrelPlane::TavrelPlane;
    // The bounds given to the constructor stay finite, so the refusal tested below can come only
    // from this answer and not from the numbers.
    bool isInfinite(int dir) const override { return dir == 1; }
};

TEST(TavrelNativeCurveSurf, RefusalsLeaveThePartUnchanged) {
    parttest::init();
    const auto line3 = std::make_shared<qntavrel::TavrelLine3>(c_center, c_e1, 0.0, 1.0);
    const auto line2 = std::make_shared<qntavrel::TavrelLine2>(DVec2(0, 0), DVec2(1, 0), 0.0, 1.0);
    const auto plane = surfaces()[0].surf;
    const auto infinite = std::make_shared<InfinitePlane>(c_center, c_e1, c_e2, 0.0, 1.0, 0.0, 1.0);
    // Besides zero and a negative value, the list has NaN, for which every ordered comparison is
    // false, and infinity, which passes a plain test for greater than zero.
    for (double tol : {nan, 0.0, -1e-6, inf}) {
        SCOPED_TRACE(tol);
        Tavrel3Part p;
        Tavrel2Part q;
        // The first two calls use the same part p. The Tolerance parameter expected below shows
        // that the second is refused for its own tolerance and not because the first left
        // something behind.
        for (const auto& f : std::vector<std::function<void()>>{[&] { p.createNativeCurve(line3, tol); },
                                                                [&] { p.createNativeSurf(plane, tol); },
                                                                [&] { q.createNativeCurve(line2, tol); }}) {
            const auto t = thrown(f);
            EXPECT_EQ(t.key, "Internal_geometry_error");
            EXPECT_NE(t.param("Tolerance"), "<none>");
        }
        EXPECT_EQ(p.getNumVtx() + q.getNumVtx(), 0);
    }
    {
        SCOPED_TRACE("not empty");
        // The tolerance in these calls is valid, so only the existing content can cause the
        // refusal. The face and edge counts afterwards show that the cube and the square kept what
        // they had.
        const auto cube = parttest::part(parttest::cube());
        const auto square = table2test::part(table2test::square());
        for (const auto& f : std::vector<std::function<void()>>{
                 [&] { cube->createNativeCurve(line3, 1e-6); }, [&] { cube->createNativeSurf(plane, 1e-6); },
                 [&] { square->createNativeCurve(line2, 1e-6); }}) {
            const auto t = thrown(f);
            EXPECT_EQ(t.key, "Internal_geometry_error");
            EXPECT_EQ(t.detail, "Part is not empty");
        }
        EXPECT_EQ(cube->getNumFac(), 6);
        EXPECT_EQ(square->getNumEdg(), 4);
    }
    {
        SCOPED_TRACE("infinite direction");
        Tavrel3Part p;
        // Here the exception must name the direction, and the check for no vertices shows that
        // nothing was added before the directions were examined or that it was taken back.
        const auto t = thrown([&] { p.createNativeSurf(infinite, 1e-6); });
        EXPECT_EQ(t.key, "Internal_geometry_error");
        EXPECT_EQ(t.param("Direction"), "1");
        EXPECT_EQ(t.file, "tavrel3part");
        EXPECT_EQ(p.getNumVtx(), 0);
    }
    {
        SCOPED_TRACE("empty manifolds");
        Tavrel3Part p;
        Tavrel2Part q;
        // A null pointer becomes an empty shared_ptr and must lead to the usual exception, not to
        // an access through it.
        EXPECT_EQ(thrown([&] { p.createNativeCurve(nullptr, 1e-6); }).key, "Internal_geometry_error");
        EXPECT_EQ(thrown([&] { p.createNativeSurf(nullptr, 1e-6); }).key, "Internal_geometry_error");
        EXPECT_EQ(thrown([&] { q.createNativeCurve(nullptr, 1e-6); }).key, "Internal_geometry_error");
    }
}

} // namespace
