// Tests of the cross-section fill of the kernel's 2-D part: coordinates in the work plane,
// curves mapped over their parameters, sides against the faces found by geometry, and the
// refusals, after which the part is unchanged.
#include "tavrel2part.h"

#include <gtest/gtest.h>

#include <Geom_BSplineCurve.hxx>
#include <Geom_Ellipse.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax2.hxx>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "array.h"
#include "assoc/adjfixture.h"
#include "exception.h"
#include "prop.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tavrelocctmanifolds.h"
#include "tvtavrelgeom.h"

namespace {

using adjtest::thrown;
using qntavrel::Part2Table;
using qntavrel::Part3Table;
using qntavrel::Tavrel2Part;
using qntavrel::Tavrel3Part;
using qnvec::DVec2;
using qnvec::DVec3;

constexpr double pi = std::numbers::pi;

// Runs f, reporting a qnbase::Exception with its messages.
template <class F> void reported(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
}

// The work plane through (1, 1, 1), (3, 1, 1), (1, 1, 4): first axis x, second axis z, normal
// (0, -1, 0); the point (a, b) of the plane is (1 + a, 1, 1 + b).
const DVec3 c_u(1, 0, 0), c_v(0, 0, 1);
DVec3 P(double a, double b) { return DVec3(1 + a, 1, 1 + b); }

std::shared_ptr<Array<double, 2>> workPlane(const DVec3& o, const DVec3& p1, const DVec3& p2) {
    auto wp = std::make_shared<Array<double, 2>>(3, 3);
    const DVec3* cols[3] = {&o, &p1, &p2};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) (*wp)(i, j) = (*cols[j])[i];
    return wp;
}

qnbase::Prop planeProp(const std::shared_ptr<Array<double, 2>>& wp) {
    qnbase::Prop p;
    p.setArray2DDouble("wrkpln", wp);
    return p;
}

qnbase::Prop planeProp() { return planeProp(workPlane(P(0, 0), P(2, 0), P(0, 3))); }

Part3Table::Edge lineEdge(const Part3Table& t, int a, int b) {
    const DVec3 p = t.vertices[static_cast<std::size_t>(a)].point,
                q = t.vertices[static_cast<std::size_t>(b)].point;
    DVec3 d = q - p;
    const double len = d.norm();
    d.normalize();
    Part3Table::Edge e;
    e.start = a;
    e.end = b;
    e.curve = std::make_shared<qntavrel::TavrelLine3>(p, d, 0.0, len);
    e.t1 = len;
    return e;
}

// A surface object of two faces in the work plane: A, the square [0, 1]^2 with its normal along
// the plane's and a circular hole of radius 0.2 about (0.5, 0.5), and B, the square [1, 2] x
// [0, 1] with its normal against the plane's and vertex 7 inside it. They share edge 1 (from
// (1, 0) to (1, 1)); edge 7 is the hole's circle, counter-clockwise in the plane.
Part3Table twoSquares() {
    Part3Table t;
    t.type = 2;
    const double ab[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}, {0.7, 0.5}, {1.5, 0.5}};
    for (const auto& q : ab) {
        Part3Table::Vertex v;
        v.point = P(q[0], q[1]);
        t.vertices.push_back(v);
    }
    t.vertices[7].faces = {1};
    for (const auto& [a, b] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 5}, {5, 2}})
        t.edges.push_back(lineEdge(t, a, b));
    Part3Table::Edge hole;
    hole.start = hole.end = 6;
    hole.curve = std::make_shared<qntavrel::TavrelCircle3>(P(0.5, 0.5), c_u, c_v, 0.2);
    hole.t1 = 2 * pi;
    t.edges.push_back(hole);

    Part3Table::Face a;
    a.surface = std::make_shared<qntavrel::TavrelPlane>(P(0, 0), c_u, c_v, 0, 1, 0, 1);
    a.edges = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {7, -1}};
    for (int v : {0, 1, 2, 3, 6}) a.vertexParams.push_back({v, ab[v][0], ab[v][1]});
    // B's parameters run along the plane's second axis first: its normal is the plane's reversed,
    // and its boundary, counter-clockwise about it, clockwise in the plane.
    Part3Table::Face b;
    b.surface = std::make_shared<qntavrel::TavrelPlane>(P(1, 0), c_v, c_u, 0, 1, 0, 1);
    b.edges = {{1, 1}, {4, -1}, {5, -1}, {6, -1}};
    for (int v : {1, 2, 4, 5, 7}) b.vertexParams.push_back({v, ab[v][1], ab[v][0] - 1});
    t.faces = {a, b};
    return t;
}

// The domain of the cross section of twoSquares at the plane point q: 1 in A outside the hole,
// 2 in B, else 0.
int regionAt(const DVec2& q) {
    if (q.y <= 0 || q.y >= 1) return 0;
    if (q.x > 0 && q.x < 1) return std::hypot(q.x - 0.5, q.y - 0.5) > 0.2 ? 1 : 0;
    return q.x > 1 && q.x < 2 ? 2 : 0;
}

DVec2 at(const GeomCurve2& c, double t, DVec2* d = nullptr) {
    DVec2 p;
    c.evaluate(t, d ? 1 : 0, &p, d, nullptr, nullptr);
    return p;
}

// Every edge's curve in the plane at five parameters of its interval against the 3-D curve.
void expectCurvesInPlane(const Part3Table& s, const Part2Table& t,
                         const std::function<DVec2(const DVec3&)>& toPlane) {
    ASSERT_EQ(t.edges.size(), s.edges.size());
    for (std::size_t e = 0; e < s.edges.size(); ++e) {
        SCOPED_TRACE(testing::Message() << "edge " << e);
        const auto& from = s.edges[e];
        const auto& to = t.edges[e];
        EXPECT_EQ(to.start, from.start);
        EXPECT_EQ(to.end, from.end);
        EXPECT_EQ(to.sense, from.sense);
        ASSERT_TRUE(to.curve);
        for (int k = 0; k <= 4; ++k) {
            const double par = to.t0 + 0.25 * k * (to.t1 - to.t0);
            DVec3 p;
            from.curve->evaluate(from.t0 + 0.25 * k * (from.t1 - from.t0), 0, &p, nullptr, nullptr, nullptr);
            const DVec2 q = at(*to.curve, par), expected = toPlane(p);
            EXPECT_NEAR(q.x, expected.x, 1e-12);
            EXPECT_NEAR(q.y, expected.y, 1e-12);
        }
    }
}

class Tavrel2Section : public ::testing::Test {
protected:
    void SetUp() override { initializeTavrelGeom(); }
};

// Coordinates along the plane's axes, lines and the circle mapped over their parameters, one
// domain per face, and each edge's up and down the regions found just left and right of its
// middle.
TEST_F(Tavrel2Section, TwoFacesOfOppositeNormals) {
    const Tavrel3Part section(twoSquares());
    Tavrel2Part out;
    qnbase::Prop prop = planeProp();
    out.fillCrossSection(section, prop);
    const Part2Table& t = out.table();
    ASSERT_EQ(t.vertices.size(), 8u);
    EXPECT_EQ(t.numDomains, 2);
    EXPECT_EQ(t.numVoids, 0);
    EXPECT_EQ(out.getType(), 2);
    EXPECT_NO_THROW(out.checkValidity());
    const double ab[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}, {0.7, 0.5}, {1.5, 0.5}};
    for (std::size_t v = 0; v < 8; ++v) {
        EXPECT_NEAR(t.vertices[v].point.x, ab[v][0], 1e-14) << v;
        EXPECT_NEAR(t.vertices[v].point.y, ab[v][1], 1e-14) << v;
        EXPECT_EQ(t.vertices[v].isolated, v == 7) << v;
    }
    EXPECT_EQ(t.vertices[7].domain, 2);
    expectCurvesInPlane(section.table(), t, [](const DVec3& p) { return DVec2(p.x - 1, p.z - 1); });
    EXPECT_TRUE(dynamic_cast<const qntavrel::TavrelLine2*>(t.edges[0].curve.get()));
    EXPECT_TRUE(dynamic_cast<const qntavrel::TavrelCircle2*>(t.edges[7].curve.get()));
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        SCOPED_TRACE(testing::Message() << "edge " << e);
        const auto& row = t.edges[e];
        DVec2 d;
        const DVec2 mid = at(*row.curve, 0.5 * (row.t0 + row.t1), &d);
        d = d * (row.sense / std::hypot(d.x, d.y));
        const DVec2 left(-d.y, d.x);
        EXPECT_EQ(row.up, regionAt(mid + left * 1e-3));
        EXPECT_EQ(row.down, regionAt(mid - left * 1e-3));
    }
}

// The ellipse of Open CASCADE about the plane point (0.5, 0.5) with semi-axes 0.6 along (1, 1)
// and 0.3 along (-1, 1), counter-clockwise in the plane.
Handle(Geom_Ellipse) planeEllipse() {
    return new Geom_Ellipse(gp_Ax2(gp_Pnt(1.5, 1, 1.5), gp_Dir(0, -1, 0), gp_Dir(1, 0, 1)), 0.6, 0.3);
}

// Whether q lies on that ellipse.
double offEllipse(const DVec2& q) {
    const DVec2 d = q - DVec2(0.5, 0.5);
    const double a = (d.x + d.y) / std::sqrt(2.0) / 0.6, b = (d.y - d.x) / std::sqrt(2.0) / 0.3;
    return std::abs(a * a + b * b - 1);
}

// A face of the plane bounded by the given edges (values +1), its vertices at their points.
Part3Table faceOf(std::vector<DVec3> points, std::vector<Part3Table::Edge> edges) {
    Part3Table s;
    s.type = 2;
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(P(0, 0), c_u, c_v, -1, 2, -1, 2);
    f.parBox = {-1, 2, -1, 2};
    for (std::size_t v = 0; v < points.size(); ++v) {
        Part3Table::Vertex row;
        row.point = points[v];
        s.vertices.push_back(row);
        f.vertexParams.push_back({static_cast<int>(v), points[v].x - 1, points[v].z - 1});
    }
    for (std::size_t e = 0; e < edges.size(); ++e) f.edges.emplace_back(static_cast<int>(e), 1);
    s.edges = std::move(edges);
    s.faces.push_back(f);
    return s;
}

// A full ellipse and the upper half of it closed by its major axis: TavrelEllipse2 over the
// angle from the edge's start, every point on the ellipse, the domain on the left.
TEST_F(Tavrel2Section, EllipsesBecomePlaneEllipses) {
    reported([] {
        for (const double span : {2 * pi, pi}) {
            SCOPED_TRACE(span);
            Part3Table::Edge arc;
            arc.curve = qntavrel::occt::wrapCurve(planeEllipse(), 0, span, arc.t0, arc.t1);
            ASSERT_TRUE(arc.curve);
            DVec3 a, b;
            arc.curve->evaluate(arc.t0, 0, &a, nullptr, nullptr, nullptr);
            arc.curve->evaluate(arc.t1, 0, &b, nullptr, nullptr, nullptr);
            const bool full = span > 4;
            arc.start = 0;
            arc.end = full ? 0 : 1;
            std::vector<Part3Table::Edge> edges = {arc};
            std::vector<DVec3> points = {a};
            if (!full) {
                points.push_back(b);
                Part3Table::Edge back;
                back.start = 1;
                back.end = 0;
                back.curve = std::make_shared<qntavrel::TavrelLine3>(b, (a - b) * (1 / (a - b).norm()), 0.0,
                                                                     (a - b).norm());
                back.t1 = (a - b).norm();
                edges.push_back(back);
            }
            const Tavrel3Part section(faceOf(points, edges));
            Tavrel2Part out;
            qnbase::Prop prop = planeProp();
            out.fillCrossSection(section, prop);
            const Part2Table::Edge& e = out.table().edges[0];
            ASSERT_TRUE(dynamic_cast<const qntavrel::TavrelEllipse2*>(e.curve.get()));
            EXPECT_EQ(e.t0, 0.0);
            EXPECT_NEAR(e.t1, span, 1e-9);
            for (int k = 0; k <= 16; ++k)
                EXPECT_LT(offEllipse(at(*e.curve, e.t0 + (e.t1 - e.t0) * k / 16)), 1e-9) << k;
            const DVec2 start = at(*e.curve, e.t0), end = at(*e.curve, e.t1);
            EXPECT_NEAR(start.x, a.x - 1, 1e-9);
            EXPECT_NEAR(start.y, a.z - 1, 1e-9);
            EXPECT_NEAR(end.x, b.x - 1, 1e-9);
            EXPECT_NEAR(end.y, b.z - 1, 1e-9);
            // The arc runs counter-clockwise: a quarter along it lies on the minor axis's side (-1, 1).
            const DVec2 quarter = at(*e.curve, e.t0 + 0.25 * (e.t1 - e.t0)) - DVec2(0.5, 0.5);
            EXPECT_GT(quarter.y - quarter.x, 0.0);
            EXPECT_EQ(e.up, 1);
            EXPECT_EQ(e.down, 0);
            EXPECT_NO_THROW(out.checkValidity());
        }
    });
}

// B-splines, the kernel's and Open CASCADE's of another shape than an ellipse, keep their
// parameters.
TEST_F(Tavrel2Section, SplinesKeepTheirParameters) {
    reported([] {
        TColgp_Array1OfPnt poles(1, 4);
        poles(1) = gp_Pnt(1, 1, 1);
        poles(2) = gp_Pnt(1.3, 1, 0.7);
        poles(3) = gp_Pnt(1.7, 1, 0.7);
        poles(4) = gp_Pnt(2, 1, 1);
        TColStd_Array1OfReal knots(1, 2);
        knots(1) = 0;
        knots(2) = 1;
        TColStd_Array1OfInteger mults(1, 2);
        mults(1) = mults(2) = 4;
        Part3Table::Edge low;
        low.curve =
            qntavrel::occt::wrapCurve(new Geom_BSplineCurve(poles, knots, mults, 3), 0, 1, low.t0, low.t1);
        ASSERT_TRUE(low.curve);
        low.start = 0;
        low.end = 1;
        Part3Table::Edge high;
        high.curve = std::make_shared<qntavrel::TavrelBSplineCurve3>(
            2, qnvec::Vector<double>{0, 0, 0, 2, 2, 2}, qnvec::Vector<DVec3>{P(1, 0), P(0.5, 0.6), P(0, 0)},
            qnvec::Vector<double>{1, 0.5, 1});
        high.t1 = 2;
        high.start = 1;
        high.end = 0;
        const Tavrel3Part section(faceOf({P(0, 0), P(1, 0)}, {low, high}));
        Tavrel2Part out;
        qnbase::Prop prop = planeProp();
        out.fillCrossSection(section, prop);
        expectCurvesInPlane(section.table(), out.table(),
                            [](const DVec3& p) { return DVec2(p.x - 1, p.z - 1); });
        for (const auto& e : out.table().edges) {
            EXPECT_TRUE(dynamic_cast<const qntavrel::TavrelBSplineCurve2*>(e.curve.get()));
            EXPECT_EQ(e.up, 1);
        }
        EXPECT_NO_THROW(out.checkValidity());
    });
}

// Without "wrkpln" the xy-plane: a face of the unit cube's bottom at its own coordinates.
TEST_F(Tavrel2Section, DefaultPlaneIsXy) {
    std::shared_ptr<qngeom::GeomAssoc> assoc;
    const Tavrel3Part cube(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3)));
    const auto bottom = std::dynamic_pointer_cast<Tavrel3Part>(cube.extractEntities3D(2, {4}, false, assoc));
    ASSERT_TRUE(bottom);
    Tavrel2Part out;
    qnbase::Prop none;
    out.fillCrossSection(*bottom, none);
    const Part2Table& t = out.table();
    ASSERT_EQ(t.vertices.size(), 4u);
    for (std::size_t v = 0; v < 4; ++v) {
        const DVec3& p = bottom->table().vertices[v].point;
        EXPECT_EQ(t.vertices[v].point.x, p.x);
        EXPECT_EQ(t.vertices[v].point.y, p.y);
    }
    // The face's domain is the one on the side of each edge where the rectangle lies.
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const auto& row = t.edges[e];
        const DVec2 a = t.vertices[static_cast<std::size_t>(row.start)].point,
                    b = t.vertices[static_cast<std::size_t>(row.end)].point;
        const DVec2 mid = (a + b) * 0.5, left(-(b - a).y * 1e-3, (b - a).x * 1e-3);
        const auto inside = [](const DVec2& q) { return q.x > 0 && q.x < 1 && q.y > 0 && q.y < 2 ? 1 : 0; };
        EXPECT_EQ(row.up, inside(mid + left)) << e;
        EXPECT_EQ(row.down, inside(mid - left)) << e;
    }
}

// Every refusal leaves the part as the earlier fill made it.
TEST_F(Tavrel2Section, RefusalsLeaveThePart) {
    const Tavrel3Part section(twoSquares());
    Part3Table polyline = twoSquares();
    polyline.edges[2].curve = std::make_shared<qntavrel::TavrelPolyline3>(
        qnvec::Vector<DVec3>{P(1, 1), P(0.5, 1), P(0, 1)}, qnvec::Vector<double>{0, 0.5, 1});
    const Tavrel3Part withPolyline(polyline);
    struct Case {
        const char* name;
        const Tavrel3Part* part;
        std::shared_ptr<Array<double, 2>> wp;
        const char* key;
        const char* file;
        const char* param;
        int value;
    };
    const std::vector<Case> cases = {
        {"3 x 2", &section, std::make_shared<Array<double, 2>>(3, 2), "Work_plane_must_be_3x3", "geom3part",
         nullptr, 0},
        {"axis point at the origin", &section, workPlane(P(0, 0), P(0, 0), P(0, 1)), "Work_plane_is_singular",
         "geom3part", nullptr, 0},
        {"both points at the origin", &section, workPlane(P(0, 0), P(0, 0), P(0, 0)),
         "Work_plane_is_singular", "geom3part", nullptr, 0},
        {"collinear", &section, workPlane(P(0, 0), P(1, 0), P(3, 0)), "Work_plane_is_singular", "geom3part",
         nullptr, 0},
        {"parallel plane", &section, workPlane(DVec3(1, 1.1, 1), DVec3(2, 1.1, 1), DVec3(1, 1.1, 2)),
         "Internal_geometry_error", "tavrel2section", "Face", 0},
        {"tilted plane", &section, workPlane(P(0, 0), DVec3(2, 1.5, 1), P(0, 1)), "Internal_geometry_error",
         "tavrel2section", "Face", 0},
        {"polyline", &withPolyline, workPlane(P(0, 0), P(1, 0), P(0, 1)),
         "Unsupported_operation_on_this_type_of_object", "tavrel2section", "Edge", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tavrel2Part out;
        qnbase::Prop good = planeProp();
        out.fillCrossSection(section, good);
        qnbase::Prop prop = planeProp(c.wp);
        const qnbase::Exception e = thrown(c.key, c.file, [&] { out.fillCrossSection(*c.part, prop); });
        if (c.param) {
            EXPECT_EQ(e.getParamFirst(0, 0), c.param);
            EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.value));
        }
        EXPECT_EQ(out.getNumVtx(), 8);
        EXPECT_EQ(out.getNumDom(), 2);
        EXPECT_EQ(out.getType(), 2);
    }
}

}  // namespace
