// Tests of the fillets and chamfers of 2-D parts: areas and lengths of the results' Open CASCADE
// shapes against closed forms, their validity, their histories and the refused options.
#include "tavrel2part.h"

#include <gtest/gtest.h>

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geomassoc.h"
#include "occtbridge2.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "sparse.h"

namespace {

using qntavrel::Part2Table;
using qntavrel::Tavrel2Part;
using qnvec::DVec2;
constexpr double pi = std::numbers::pi;

// Area and boundary length of the part's shape, which must be valid.
struct Measure {
    double area;
    double length;
};

Measure measure(const Tavrel2Part& p) {
    const qntavrel::occt::TableShape2 s = qntavrel::occt::tableToShape2(p.table(), 1.0);
    EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
    GProp_GProps area, length;
    BRepGProp::SurfaceProperties(s.shape, area);
    BRepGProp::LinearProperties(s.shape, length);
    return {area.Mass(), length.Mass()};
}

// Per input entity of dimension d its image, ~image for a reversed one, -1 for none.
std::vector<int> imageOf(const Tavrel2Part& g, int d) {
    const std::shared_ptr<AssocHistory> h = g.getAssocHistory();
    EXPECT_TRUE(h);
    if (!h)
        return {};
    const Sparse& m = h->getParentMap(0)->getAssocMapRef(d);
    std::vector<int> out(static_cast<std::size_t>(m.getN()), -1);
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k) {
            EXPECT_EQ(k, m.getColPtr()[j]) << "column " << j << " has two images";
            out[static_cast<std::size_t>(j)] = m.getDoubleVal()[k] > 0 ? m.getRow()[k] : ~m.getRow()[k];
        }
    return out;
}

qnbase::Prop options(const std::vector<int>& points, const char* name, const qnbase::VecDouble& values) {
    qnbase::Prop p;
    p.init("point", qnbase::VecInt(points.begin(), points.end()));
    p.init(name, values);
    return p;
}

bool hasVertexAt(const Part2Table& t, DVec2 q) {
    for (const auto& v : t.vertices)
        if (std::hypot(v.point.x - q.x, v.point.y - q.y) < 1e-9)
            return true;
    return false;
}

class Tavrel2Fillet : public ::testing::Test {
protected:
    void SetUp() override { table2test::init(); }
};

// One corner of a 3 x 2 rectangle: area ab - (1 - pi/4) r^2, boundary 2a + 2b - (4 - pi) r / 2;
// the corner vertex is gone, the two shortened edges map to themselves, the arc and its ends are
// new.
TEST_F(Tavrel2Fillet, OneCornerOfARectangle) {
    const double a = 3, b = 2, r = 0.5;
    Tavrel2Part p(table2test::square({0, 0}, {a, b}));
    qnbase::Prop in = options({0}, "radii", {r}), out;
    p.fillet(in, out);
    const Measure m = measure(p);
    EXPECT_NEAR(m.area, a * b - (1 - pi / 4) * r * r, 1e-9);
    EXPECT_NEAR(m.length, 2 * a + 2 * b - (4 - pi) * r / 2, 1e-9);
    EXPECT_EQ(p.getNumVtx(), 5);
    EXPECT_EQ(p.getNumEdg(), 5);
    EXPECT_EQ(p.getNumDom(), 1);
    EXPECT_EQ(p.getType(), 2);
    EXPECT_TRUE(hasVertexAt(p.table(), {r, 0}));
    EXPECT_TRUE(hasVertexAt(p.table(), {0, r}));
    EXPECT_FALSE(hasVertexAt(p.table(), {0, 0}));
    const std::vector<int> vertices = imageOf(p, 0), edges = imageOf(p, 1), domains = imageOf(p, 2);
    EXPECT_EQ(vertices, (std::vector<int>{-1, 0, 1, 2}));
    EXPECT_EQ(edges, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(domains, (std::vector<int>{0, 1}));
    // The kept edges keep their curves; the arc is a circle of radius r about (r, r).
    const Part2Table& t = p.table();
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(t.edges[static_cast<std::size_t>(e)].up, 1);
    const Part2Table::Edge& arc = t.edges[4];
    EXPECT_TRUE(dynamic_cast<const qntavrel::TavrelCircle2*>(arc.curve.get()));
    EXPECT_EQ(arc.up == 1, arc.down == 0);
    EXPECT_GE(arc.start, 4 - 1);
    for (double s : {0.0, 0.5, 1.0}) {
        DVec2 q, d;
        arc.curve->curveEval1(arc.t0 + s * (arc.t1 - arc.t0), q, d);
        EXPECT_NEAR(std::hypot(q.x - r, q.y - r), r, 1e-9);
    }
}

// A corner between a line and an arc: the quarter disc of radius R filleted by r where its lower
// edge meets its arc. The fillet circle's centre c = (cx, r) lies at R - r from the origin, and
// the cut is the sector of the disc up to c's angle theta less the triangle (0, (cx, 0), c) and
// the fillet's sector of angle pi / 2 + theta. The arc keeps its curve.
TEST_F(Tavrel2Fillet, CornerBetweenALineAndAnArc) {
    const double R = 2, r = 0.3;
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{0, 0}}, {{R, 0}}, {{0, R}}};
    Part2Table::Edge arc;
    arc.start = 1, arc.end = 2, arc.up = 1, arc.down = 0, arc.t0 = 0, arc.t1 = pi / 2;
    arc.curve =
        std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), R, 0.0, pi / 2);
    t.edges = {table2test::segment(t, 0, 1, 1, 0), arc, table2test::segment(t, 2, 0, 1, 0)};
    Tavrel2Part p(t);
    qnbase::Prop in = options({1}, "radii", {r}), out;
    p.fillet(in, out);
    const double cx = std::sqrt((R - r) * (R - r) - r * r), theta = std::atan2(r, cx);
    const double cut = R * R * theta / 2 - cx * r / 2 - r * r * (pi / 2 + theta) / 2;
    EXPECT_NEAR(measure(p).area, pi * R * R / 4 - cut, 1e-9);
    EXPECT_TRUE(hasVertexAt(p.table(), {cx, 0}));
    EXPECT_TRUE(hasVertexAt(p.table(), {cx * R / (R - r), r * R / (R - r)}));
    EXPECT_EQ(p.table().edges[1].curve, arc.curve);
    EXPECT_EQ(imageOf(p, 0), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(imageOf(p, 1), (std::vector<int>{0, 1, 2}));
}

// Chamfers of distances p and q: area ab - pq / 2, "dist1" along the lower-numbered edge (edge
// 0, along x), "dist2" defaulting to "dist1".
TEST_F(Tavrel2Fillet, ChamferOfOneCorner) {
    const double a = 3, b = 2;
    for (const auto& [p1, p2] : std::vector<std::pair<double, double>>{{0.4, 0.7}, {0.5, -1}}) {
        SCOPED_TRACE(p2);
        Tavrel2Part p(table2test::square({0, 0}, {a, b}));
        qnbase::Prop in = options({0}, "dist1", {p1}), out;
        if (p2 > 0)
            in.init("dist2", qnbase::VecDouble{p2});
        p.chamfer(in, out);
        const double q = p2 > 0 ? p2 : p1;
        EXPECT_NEAR(measure(p).area, a * b - p1 * q / 2, 1e-9);
        EXPECT_TRUE(hasVertexAt(p.table(), {p1, 0}));
        EXPECT_TRUE(hasVertexAt(p.table(), {0, q}));
        EXPECT_EQ(imageOf(p, 0)[0], -1);
        EXPECT_EQ(imageOf(p, 1), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(p.getNumEdg(), 5);
    }
}

// "all" on a square: every corner, with one radius or one per corner; area s^2 - (4 - pi) r^2
// summed over the corners' r^2 / 4 each.
TEST_F(Tavrel2Fillet, AllCornersOfASquare) {
    const double side = 2;
    for (const qnbase::VecDouble& radii : {qnbase::VecDouble{0.3}, qnbase::VecDouble{0.1, 0.2, 0.3, 0.4}}) {
        SCOPED_TRACE(radii.size());
        Tavrel2Part p(table2test::square({0, 0}, {side, side}));
        qnbase::Prop in, out;
        in.initString("point", "all");
        in.init("radii", radii);
        p.fillet(in, out);
        double cut = 0;
        for (int k = 0; k < 4; ++k) {
            const double r = radii[radii.size() == 1 ? 0 : static_cast<std::size_t>(k)];
            cut += (1 - pi / 4) * r * r;
        }
        EXPECT_NEAR(measure(p).area, side * side - cut, 1e-9);
        EXPECT_EQ(p.getNumVtx(), 8);
        EXPECT_EQ(p.getNumEdg(), 8);
        EXPECT_EQ(imageOf(p, 0), (std::vector<int>{-1, -1, -1, -1}));
        EXPECT_EQ(imageOf(p, 1), (std::vector<int>{0, 1, 2, 3}));
        // The radius of vertex 2 at the corner (side, side).
        const double r2 = radii[radii.size() == 1 ? 0 : 2];
        EXPECT_TRUE(hasVertexAt(p.table(), {side - r2, side}));
    }
}

// The outer corners of a square with a circular hole: the hole stays, and two runs give the same
// part.
TEST_F(Tavrel2Fillet, AllCornersAroundAHole) {
    const double r = 0.5;
    std::uint64_t first = 0;
    for (int run = 0; run < 2; ++run) {
        Tavrel2Part p(table2test::squareWithHole());
        qnbase::Prop in, out;
        in.initString("point", "all");
        in.init("radii", qnbase::VecDouble{r});
        p.fillet(in, out);
        EXPECT_NEAR(measure(p).area, 16 - pi - 4 * (1 - pi / 4) * r * r, 1e-9);
        EXPECT_EQ(p.getNumEdg(), 9);
        EXPECT_EQ(imageOf(p, 1), (std::vector<int>{0, 1, 2, 3, 4}));
        if (run == 0)
            first = p.calculateCheckSum();
        else
            EXPECT_EQ(p.calculateCheckSum(), first);
    }
}

// "all" skips the ends of a curve object and the vertices where edges meet without an angle.
TEST_F(Tavrel2Fillet, AllSkipsEndsAndSmoothVertices) {
    Part2Table t = table2test::curveObject();
    // A straight continuation after the last vertex: no angle at vertex 3.
    t.vertices.push_back({{4, 1}});
    t.edges.push_back(table2test::segment(t, 3, 4, 0, 0));
    Tavrel2Part p(t);
    qnbase::Prop in, out;
    in.initString("point", "all");
    in.init("radii", qnbase::VecDouble{0.1});
    p.fillet(in, out);
    // Vertices 1 and 2 are corners; 0, 3 and 4 stay.
    EXPECT_EQ(imageOf(p, 0), (std::vector<int>{0, -1, -1, 1, 2}));
    EXPECT_EQ(p.getNumEdg(), 6);
}

// Runs f expecting key with the given first parameter.
void expectFailure(const std::function<void()>& f, const char* key, const std::string& name,
                   const std::string& value) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        ASSERT_FALSE(e.getParams().empty()) << e.toString();
        ASSERT_FALSE(e.getParams().front().empty()) << e.toString();
        EXPECT_EQ(e.getParamFirst(0, 0), name) << e.toString();
        EXPECT_EQ(e.getParamSecond(0, 0), value) << e.toString();
    }
}

// Refused options and failed cuts leave the part as it was.
TEST_F(Tavrel2Fillet, FailuresLeaveThePartUnchanged) {
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        bool chamfer;
        std::vector<int> points;
        qnbase::VecDouble values;
        const char* key;
        std::string param, value;
    };
    const std::vector<Case> cases = {
        {"radius too large", false, {0}, {5.0}, "Internal_error_geometry_decomposition", "Vertex", "0"},
        {"two corners overlap", false, {0, 1}, {1.8}, "Internal_error_geometry_decomposition", "Vertex", "1"},
        {"chamfer past the edge", true, {0}, {3.0}, "Internal_error_geometry_decomposition", "Vertex", "0"},
        {"negative radius", false, {0}, {-1.0}, "Internal_geometry_error", "Option", "radii"},
        {"zero distance", true, {0}, {0.0}, "Internal_geometry_error", "Option", "dist1"},
        {"infinite radius", false, {0}, {inf}, "Internal_geometry_error", "Option", "radii"},
        {"NaN radius", false, {0}, {nan}, "Internal_geometry_error", "Option", "radii"},
        {"too many radii", false, {0}, {0.1, 0.2}, "Internal_geometry_error", "Option", "radii"},
        {"too few radii", false, {0, 1, 2}, {0.1, 0.2}, "Internal_geometry_error", "Option", "radii"},
        {"vertex out of range", false, {4}, {0.1}, "Vertex_index_not_valid", "Vertex", "4"},
        {"negative vertex", true, {-1}, {0.1}, "Vertex_index_not_valid", "Vertex", "-1"},
        {"isolated vertex", false, {4}, {0.1}, "Internal_geometry_error", "Vertex", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part2Table t = table2test::square({0, 0}, {3, 2});
        if (std::string(c.name) == "isolated vertex")
            t.vertices.push_back({{1, 1}, true, 1});
        Tavrel2Part p(t);
        const std::uint64_t before = p.calculateCheckSum();
        qnbase::Prop in = options(c.points, c.chamfer ? "dist1" : "radii", c.values), out;
        expectFailure([&] { c.chamfer ? p.chamfer(in, out) : p.fillet(in, out); }, c.key, c.param, c.value);
        EXPECT_EQ(p.calculateCheckSum(), before);
        EXPECT_EQ(p.getNumEdg(), 4);
        EXPECT_FALSE(p.getAssocHistory());
    }
    // A chamfer that takes the whole of its first edge.
    {
        Tavrel2Part whole(table2test::square({0, 0}, {3, 2}));
        const std::uint64_t before = whole.calculateCheckSum();
        qnbase::Prop in = options({0}, "dist1", {3.0}), out;
        in.init("dist2", qnbase::VecDouble{1.0});
        expectFailure([&] { whole.chamfer(in, out); }, "Internal_error_geometry_decomposition", "Vertex",
                      "0");
        EXPECT_EQ(whole.calculateCheckSum(), before);
    }
    // The end of a curve object has one edge.
    Tavrel2Part p(table2test::curveObject());
    qnbase::Prop in = options({0}, "radii", {0.1}), out;
    expectFailure([&] { p.fillet(in, out); }, "Internal_geometry_error", "Vertex", "0");
}

// A fillet whose arc runs through a hole near its corner, or a chamfer whose edge does, would
// make a boundary that crosses itself: refused, the part as it was. The same fillet without
// the hole is made.
TEST_F(Tavrel2Fillet, CutsThatCrossAHoleAreRefused) {
    const auto withHole = [] {
        Part2Table t = table2test::square({0, 0}, {4, 4});
        for (const DVec2& q : {DVec2(0.7, 0.7), DVec2(1.0, 0.7), DVec2(1.0, 1.0), DVec2(0.7, 1.0)})
            t.vertices.push_back({q});
        for (int i = 0; i < 4; ++i) t.edges.push_back(table2test::segment(t, 4 + i, 4 + (i + 1) % 4, 0, 1));
        return t;
    };
    for (const bool chamfer : {false, true}) {
        SCOPED_TRACE(chamfer ? "chamfer" : "fillet");
        Tavrel2Part p(withHole());
        const std::uint64_t before = p.calculateCheckSum();
        // The arc of radius 3 passes (0.88, 0.88); the chamfer from (1.7, 0) to (0, 1.7) passes (0.85, 0.85).
        qnbase::Prop in = options({0}, chamfer ? "dist1" : "radii", {chamfer ? 1.7 : 3.0}), out;
        try {
            chamfer ? p.chamfer(in, out) : p.fillet(in, out);
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Internal_error_geometry_decomposition")) << e.toString();
        }
        EXPECT_EQ(p.calculateCheckSum(), before);
        EXPECT_FALSE(p.getAssocHistory());
    }
    Tavrel2Part plain(table2test::square({0, 0}, {4, 4}));
    qnbase::Prop in = options({0}, "radii", {3.0}), out;
    plain.fillet(in, out);
    EXPECT_NEAR(measure(plain).area, 16 - (1 - pi / 4) * 9, 1e-9);
}

} // namespace
