// Tests of the sketch operations of the kernel's 2-D parts: tangents and common tangents against
// their closed forms, vertex editing and removal, and the sketch carrier's Bezier pieces
// evaluated against the edges' curves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "renderdrawedit2d.h"
#include "sparse.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"

namespace {

using namespace table2test;
using qndatacarrier::RenderDrawEdit2D;
constexpr double pi = std::numbers::pi;

// An empty param checks the key alone, and value is looked at only when param is given too, so a
// caller can pin down as much of the exception as matters to it.
void expectFailure(const std::function<void()>& f, const char* key, const std::string& param = "",
                   const std::string& value = "") {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        if (!param.empty()) {
            // The ASSERT leaves the helper when the exception carries no parameter, so that the
            // reads of parameter 0 below have something to read. The calling test still goes on.
            ASSERT_GE(e.nParams(0), 1) << e.toString();
            EXPECT_EQ(e.getParamFirst(0, 0), param) << e.toString();
            if (!value.empty()) {
                EXPECT_EQ(e.getParamSecond(0, 0), value) << e.toString();
            }
        }
    }
}

// With the axes (1, 0) and (0, 1) the parameter is the angle from the x axis, counter-clockwise,
// so the disc lies on the left of an edge of sense +1.
std::shared_ptr<qntavrel::TavrelCircle2> fullCircle(DVec2 c, double r) {
    return std::make_shared<qntavrel::TavrelCircle2>(c, DVec2(1, 0), DVec2(0, 1), r);
}

// Closed edges of full circles, each bounding a disc of its own, one vertex at angle 0.
Part2Table discs(const std::vector<std::pair<DVec2, double>>& circles) {
    Part2Table t;
    t.type = 2;
    for (const auto& [c, r] : circles) {
        const int v = static_cast<int>(t.vertices.size());
        // The vertex is the curve's point at 0 and at 2 pi alike, which lets one vertex serve as
        // both the start and the end of the closed edge.
        t.vertices.push_back({c + DVec2(r, 0)});
        Part2Table::Edge e;
        e.start = e.end = v;
        e.curve = fullCircle(c, r);
        e.t0 = 0, e.t1 = 2 * pi;
        // Domains count from 1, since 0 stands for the outside: the first circle gets up = 1, the
        // second up = 2. The numbering takes no account of circles that overlap or nest; the
        // tangent tests compare points with the curves and do not look at domains.
        e.up = ++t.numDomains;
        t.edges.push_back(e);
    }
    return t;
}

// A curve object of one edge over [t0, t1] of curve, its vertices at the curve's points there.
Part2Table oneEdge(std::shared_ptr<GeomCurve2> curve, double t0, double t1, int sense = 1) {
    Part2Table t;
    t.type = 1;
    DVec2 a, b;
    // Vertex 0 is where the edge starts in its own direction, so a sense of -1 swaps the
    // parameters. Over [0.3, 0.3 + pi] reversed, vertex 0 is the point at 0.3 + pi and vertex 1
    // the one at 0.3, while t0 < t1 stays as it is.
    curve->curveEval0(sense > 0 ? t0 : t1, a);
    curve->curveEval0(sense > 0 ? t1 : t0, b);
    t.vertices = {{a}, {b}};
    Part2Table::Edge e;
    // The curve is moved into the edge here, so both evaluations above have to come first.
    e.start = 0, e.end = 1, e.curve = std::move(curve), e.t0 = t0, e.t1 = t1, e.sense = sense;
    t.edges.push_back(e);
    return t;
}

// Six control points of degree 3 need 6 + 3 + 1 = 10 knots. The ends are repeated four times, so
// the curve starts and ends at its outer control points, and the inner knots 1 and 2 split it into
// three polynomial spans. The draw tests count on these three.
std::shared_ptr<qntavrel::TavrelBSplineCurve2> cubicSpline() {
    const std::vector<double> knots{0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    const std::vector<DVec2> ctrl{{0, 0}, {1, 2}, {2, -1}, {3, 2}, {4, -1}, {5, 0}};
    return std::make_shared<qntavrel::TavrelBSplineCurve2>(3, qnvec::Vector<double>(knots.begin(), knots.end()),
                                                            qnvec::Vector<DVec2>(ctrl.begin(), ctrl.end()),
                                                            qnvec::Vector<double>());
}

// The square [0, 3]^2 whose bottom is three collinear pieces (vertices 0..3 along it).
Part2Table splitBottomSquare() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{0, 0}}, {{1, 0}}, {{2, 0}}, {{3, 0}}, {{3, 3}}, {{0, 3}}};
    // The modulo closes the loop from vertex 5 back to vertex 0. The vertices run
    // counter-clockwise, which puts the square on the left of its edges.
    for (int i = 0; i < 6; ++i) t.edges.push_back(segment(t, i, (i + 1) % 6, 1, 0));
    return t;
}

// The disc of radius r about the origin bounded by four quarter arcs, counter-clockwise.
Part2Table fourArcs(double r) {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    // The four edges share this one curve object and differ in their intervals alone: edge 3
    // covers [3 pi / 2, 2 pi] and ends at vertex 0.
    auto circle = fullCircle({0, 0}, r);
    for (int i = 0; i < 4; ++i) t.vertices.push_back({DVec2(std::cos(i * pi / 2), std::sin(i * pi / 2)) * r});
    for (int i = 0; i < 4; ++i) {
        Part2Table::Edge e;
        e.start = i, e.end = (i + 1) % 4, e.curve = circle, e.t0 = i * pi / 2, e.t1 = (i + 1) * pi / 2, e.up = 1;
        t.edges.push_back(e);
    }
    return t;
}

// The points come in pairs: for tangent k, points[2k] is the given point or the touching point on
// the first curve, and points[2k + 1] the touching point on the second curve, or on the circle
// when a point was given.
struct Tangents {
    int count;
    std::vector<DVec2> points;
};

// Runs calcTangent in one of its two forms: a null other with xy holding a point asks for the
// tangents from that point, another part with an empty xy for the common tangents of two edges.
// The edges are chosen by "edge" and "edge2" in the options.
Tangents tangents(const Tavrel2Part& p, const std::shared_ptr<Tavrel2Part>& other, std::vector<double> xy,
                  qnbase::Prop in = qnbase::Prop()) {
    Array<double, 1> values(xy.size());
    for (std::size_t i = 0; i < xy.size(); ++i) values(i) = xy[i];
    qnbase::Prop out;
    p.calcTangent(other, values, in, out);
    const auto a = out.getArray2DDouble("tangentpoints");
    EXPECT_EQ(a->extent(0), 2u);
    Tangents t{out.getInt("tangentcount"), {}};
    // Each tangent takes two columns, one per end, with x in row 0 and y in row 1, so a count of 2
    // goes with a 2 x 4 array.
    EXPECT_EQ(a->extent(1), static_cast<std::uint64_t>(2 * t.count));
    for (std::uint64_t j = 0; j < a->extent(1); ++j) t.points.push_back({(*a)(0, j), (*a)(1, j)});
    return t;
}

// The cross product is the area spanned by d and p - a; divided by the length of d it leaves the
// height over the line. For p = (0, 0), a = (0, 1), b = (5, 1) it is |-5| / 5 = 1. The points a
// and b must differ, or this divides zero by zero.
double distToLine(DVec2 p, DVec2 a, DVec2 b) {
    const DVec2 d = b - a;
    return std::abs(cross(d, p - a)) / std::hypot(d.x, d.y);
}

TEST(Tavrel2Tangent, FromAPointToACircle) {
    const auto disc = part(discs({{{0, 0}, 2}}));
    const Tangents t = tangents(*disc, nullptr, {5, 0});
    ASSERT_EQ(t.count, 2);
    // The touching points have x = r * r / distance = 4 / 5 = 0.8, and so y = sqrt(4 - 0.64) =
    // sqrt(3.36) on either side of the axis.
    const double y = std::sqrt(3.36);
    for (int k = 0; k < 2; ++k) {
        const DVec2 p = t.points[2 * k], q = t.points[2 * k + 1];
        EXPECT_EQ(p.x, 5.0);
        EXPECT_EQ(p.y, 0.0);
        EXPECT_NEAR(q.x, 0.8, 1e-14);
        EXPECT_NEAR(std::abs(q.y), y, 1e-14);
        EXPECT_NEAR((q - p) * q, 0.0, 1e-13);  // the radius is perpendicular to the tangent
    }
    // The loop compares absolute values, so it would also accept the same tangent twice; opposite
    // signs show that there are two.
    EXPECT_NEAR(t.points[1].y, -t.points[3].y, 1e-14);
    // A point inside has no tangent, a point on the circle the one through itself.
    EXPECT_EQ(tangents(*disc, nullptr, {0.5, 1}).count, 0);
    // Here the touching point is the given point itself, so the count drops from two to one.
    const Tangents on = tangents(*disc, nullptr, {0, -2});
    ASSERT_EQ(on.count, 1);
    EXPECT_EQ(on.points[1].y, -2.0);
}

TEST(Tavrel2Tangent, CommonTangentsOfTwoCircles) {
    struct Case {
        const char* name;
        DVec2 c2;
        double r2;
        int count;
    };
    // The first circle has radius 1 about the origin, and the count follows from the centre
    // distance d against r1 + r2 and |r1 - r2|. With r2 = 2 these are 3 and 1: d = 5 gives four
    // tangents, d = 3 three, d = sqrt(5), about 2.24, two, and d = 1 one. Below the difference
    // there is none, as for d = 0.5 against 3 - 1 = 2.
    const Case cases[] = {
        {"disjoint", {5, 0}, 2, 4},       {"touching outside", {3, 0}, 2, 3}, {"overlapping", {2, 1}, 2, 2},
        {"touching inside", {0, 1}, 2, 1}, {"nested", {0.5, 0}, 3, 0},       {"concentric", {0, 0}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both circles are edges of one part, which is then passed as its own partner; "edge" and
        // "edge2" tell them apart.
        const auto two = part(discs({{{0, 0}, 1}, {c.c2, c.r2}}));
        qnbase::Prop in;
        in.init("edge", qnbase::VecInt{0});
        in.init("edge2", qnbase::VecInt{1});
        const Tangents t = tangents(*two, two, {}, in);
        ASSERT_EQ(t.count, c.count);
        for (int k = 0; k < t.count; ++k) {
            const DVec2 a = t.points[2 * k], b = t.points[2 * k + 1];
            EXPECT_NEAR(std::hypot(a.x, a.y), 1.0, 1e-12);
            EXPECT_NEAR(std::hypot(b.x - c.c2.x, b.y - c.c2.y), c.r2, 1e-12);
            // At a touching point the two ends coincide and give no direction, so distToLine would
            // divide by almost zero. The radius checks above have already covered such a pair.
            if (std::hypot(b.x - a.x, b.y - a.y) < 1e-9) continue;  // a tangent through the touching point
            EXPECT_NEAR(distToLine({0, 0}, a, b), 1.0, 1e-12);
            EXPECT_NEAR(distToLine(c.c2, a, b), c.r2, 1e-12);
        }
    }
}

TEST(Tavrel2Tangent, Refusals) {
    // No "edge" is given, and the refusal names edge 0: a straight edge has no tangent from a
    // point.
    const auto sq = part(square());
    expectFailure([&] { tangents(*sq, nullptr, {5, 0}); }, "Internal_geometry_error", "Edge", "0");
    const auto disc = part(discs({{{0, 0}, 2}}));
    qnbase::Prop in;
    // The disc has the single edge 0, so 1 is the first index out of range.
    in.init("edge", qnbase::VecInt{1});
    expectFailure([&] { tangents(*disc, nullptr, {5, 0}, in); }, "Edge_index_not_valid", "Edge", "1");
    // Neither a point nor a second part is given, so there is nothing to draw a tangent to.
    expectFailure([&] { tangents(*disc, nullptr, {}); }, "Internal_geometry_error");
    qnbase::Prop second;
    second.init("edge2", qnbase::VecInt{0});
    // Edge 0 of the disc is a circle and would be accepted, so the edge refused here is the
    // square's.
    expectFailure([&] { tangents(*disc, sq, {}, second); }, "Internal_geometry_error", "Edge", "0");
    // "edge2" takes what "edge" takes: a word passes its check, but one index is needed here.
    qnbase::Prop word;
    word.init("edge2", std::string("all"));
    expectFailure([&] { tangents(*disc, disc, {}, word); }, "Internal_geometry_error", "Option", "edge2");
    qnbase::Prop number;
    // A real number fails on the type of the property, hence another key than for the word above.
    number.init("edge2", 1.5);
    expectFailure([&] { tangents(*disc, disc, {}, number); }, "Invalid_property_value");
}

// Column j of "editcoord" is the new position of vertex vtx[j]. The lengths are not compared here,
// which lets a test pass two indices with a single column.
qnbase::Prop editProp(std::vector<int> vtx, std::vector<double> xy) {
    qnbase::Prop in;
    in.init("editvtx", qnbase::VecInt(vtx.begin(), vtx.end()));
    auto a = std::make_shared<Array<double, 2>>(2, xy.size() / 2);
    for (std::size_t j = 0; j < xy.size() / 2; ++j) (*a)(0, j) = xy[2 * j], (*a)(1, j) = xy[2 * j + 1];
    in.initArray2DDouble("editcoord", a);
    return in;
}

// Start and end are meant in the edge's own direction, so the point found should be that of the
// edge's start or end vertex even after its orientation was swapped.
DVec2 edgeEnd(const Tavrel2Part& p, int edge, bool end) {
    const auto e = p.getEdg(edge);
    DVec2 q;
    p.edgeEval(edge, end ? e->getEndParam() : e->getStartParam(), 0, &q, nullptr, nullptr, nullptr);
    return q;
}

TEST(Tavrel2Edit, MovedVertexDragsItsStraightEdges) {
    Part2Table t = square();
    const auto p = part(t);
    p->swapEdgOrient(2);  // edge 2 now runs from vertex 3 to vertex 2, with sense -1
    qnbase::Prop in = editProp({2}, {2, 3}), out;
    p->editObject(in, out);
    // Edges 1 and 2 are the two that meet at vertex 2; the other two must not be reported.
    EXPECT_EQ(out.getVectorInt("editededges"), (qnbase::VecInt{1, 2}));
    EXPECT_EQ(p->getVtx(2)->getCoord(0), 2.0);
    EXPECT_EQ(p->getVtx(2)->getCoord(1), 3.0);
    // Moving a vertex has to refit the curves ending there, or the table would hold edges that
    // miss their vertices. Edge 2 also shows that the refit follows the reversed sense.
    for (int e = 0; e < 4; ++e)
        for (bool end : {false, true}) {
            const int v = end ? p->getEdg(e)->getEndVtx() : p->getEdg(e)->getStartVtx();
            const DVec2 q = edgeEnd(*p, e, end);
            EXPECT_NEAR(q.x, p->getVtx(v)->getCoord(0), 1e-14) << e;
            EXPECT_NEAR(q.y, p->getVtx(v)->getCoord(1), 1e-14) << e;
        }
    EXPECT_NO_THROW(p->checkValidity());
}

TEST(Tavrel2Edit, EditRefusalsLeaveThePart) {
    const auto disc = part(discs({{{0, 0}, 2}}));
    // The checksum stands for the whole part: an equal sum after the failed call means that
    // nothing was left half edited.
    const std::uint64_t sum = disc->calculateCheckSum();
    qnbase::Prop out;
    // A vertex of a circle cannot be dragged along as the end of a line can, so the edit is
    // refused with that edge's index.
    qnbase::Prop moveCircle = editProp({0}, {3, 0});
    expectFailure([&] { disc->editObject(moveCircle, out); }, "Internal_geometry_error", "Edge", "0");
    EXPECT_EQ(disc->calculateCheckSum(), sum);

    const auto sq = part(square());
    const std::uint64_t squareSum = sq->calculateCheckSum();
    struct Case {
        const char* name;
        qnbase::Prop in;
        const char* key;
    };
    qnbase::Prop noCoord;
    noCoord.init("editvtx", qnbase::VecInt{1});
    qnbase::Prop intCoord = editProp({1}, {0, 0});
    // This replaces the valid array by an integer while "editvtx" stays good, so the failure is
    // about the property's type and not about geometry.
    intCoord.init("editcoord", 3);
    // Vertex 4 is the first index past the square's 0 to 3. The second case has two vertices for
    // one column, and the collapsing one puts vertex 1 where its neighbour lies, which would leave
    // an edge of no length.
    Case cases[] = {
        {"index out of range", editProp({4}, {0, 0}), "Vertex_index_not_valid"},
        {"columns differ", editProp({1, 2}, {0, 0}), "Internal_geometry_error"},
        {"no coordinates", noCoord, "Internal_geometry_error"},
        {"collapsing edge", editProp({1}, {0, 0}), "Internal_geometry_error"},
        {"not finite", editProp({1}, {NAN, 0}), "Internal_geometry_error"},
        {"coordinates not an array", intCoord, "Invalid_property_value"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure([&] { sq->editObject(c.in, out); }, c.key);
        // The cases share one square, so an edit that got through would also spoil the cases after
        // it.
        EXPECT_EQ(sq->calculateCheckSum(), squareSum);
    }
}

TEST(Tavrel2Edit, CollinearPiecesBecomeOneEdge) {
    const auto p = part(splitBottomSquare());
    // Vertices 1 and 2 go, and the rest close up in order: old 3, 4 and 5 become 1, 2 and 3.
    p->removeVertices(1e-8);
    ASSERT_EQ(p->getNumVtx(), 4);
    ASSERT_EQ(p->getNumEdg(), 4);
    EXPECT_EQ(p->getNumDom(), 1);
    const std::vector<DVec2> corners{{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    for (int v = 0; v < 4; ++v) {
        // Exact comparison, because the vertices that stay keep their coordinates and are not
        // computed again.
        EXPECT_EQ(p->getVtx(v)->getCoord(0), corners[v].x);
        EXPECT_EQ(p->getVtx(v)->getCoord(1), corners[v].y);
    }
    EXPECT_EQ(p->getEdg(0)->getStartVtx(), 0);
    EXPECT_EQ(p->getEdg(0)->getEndVtx(), 1);
    const DVec2 mid = [&] {
        DVec2 q;
        // Parameter 0.5 must fall at x = 1.5, the middle of the merged length 3; a first piece
        // left in place under a new end vertex would not give that.
        p->edgeEval(0, 0.5, 0, &q, nullptr, nullptr, nullptr);
        return q;
    }();
    EXPECT_NEAR(mid.x, 1.5, 1e-14);
    EXPECT_NO_THROW(p->checkValidity());
    // The three bottom pieces map to the new bottom edge, the vertices between them to nothing.
    const Sparse& edges = p->getAssocHistory()->getParentMap(0)->getAssocMapRef(1);
    EXPECT_EQ(edges.getN(), 6);
    EXPECT_EQ(edges.getM(), 4);
    const Sparse& vertices = p->getAssocHistory()->getParentMap(0)->getAssocMapRef(0);
    EXPECT_EQ(vertices.getColPtr()[2] - vertices.getColPtr()[1], 0u);
    EXPECT_EQ(edges.getColPtr()[3] - edges.getColPtr()[0], 3u);
}

TEST(Tavrel2Edit, ArcsOfOneCircleBecomeOneClosedEdge) {
    const auto p = part(fourArcs(2));
    p->removeVertices(1e-8);
    // All four joints are smooth, yet a closed edge still needs a vertex to start and end at, so
    // vertex 0 stays.
    ASSERT_EQ(p->getNumVtx(), 1);
    ASSERT_EQ(p->getNumEdg(), 1);
    EXPECT_EQ(p->getEdg(0)->getStartVtx(), 0);
    EXPECT_EQ(p->getEdg(0)->getEndVtx(), 0);
    EXPECT_EQ(p->getNumDom(), 1);
    // The absolute value leaves the direction of the parameters open; what counts is that the
    // interval is one full turn.
    EXPECT_NEAR(std::abs(p->getEdg(0)->getEndParam() - p->getEdg(0)->getStartParam()), 2 * pi, 1e-14);
    EXPECT_EQ(p->table().edges[0].up, 1);
    EXPECT_NO_THROW(p->checkValidity());
}

TEST(Tavrel2Edit, CornersAndSideChangesStay) {
    struct Case {
        const char* name;
        Part2Table table;
    };
    // Vertex 1 of twoSquares joins two collinear bottom edges and the shared edge.
    Part2Table fold = segments({{{0, 0}, {2, 0}}});
    fold.vertices.push_back({{1, 0}});
    fold.edges.push_back(segment(fold, 1, 2, 0, 0));  // back along the first edge
    Case cases[] = {{"square", square()}, {"three edges at a vertex", twoSquares()}, {"fold back", fold}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = part(c.table);
        const std::uint64_t sum = p->calculateCheckSum();
        p->removeVertices(1e-8);
        // When no vertex can go, the call has to leave the part exactly as it was.
        EXPECT_EQ(p->calculateCheckSum(), sum);
    }
    expectFailure([&] { part(square())->removeVertices(-1); }, "Internal_geometry_error", "Tolerance");
}

// Every rational Bezier piece of the carrier edge evaluated at 20 parameters.
std::vector<DVec2> sample(const RenderDrawEdit2D::Edge& e) {
    const int d = e.getDegree(), n = e.getNumCtrlPoints();
    // Neighbouring pieces share their end point, so p pieces of degree d have p * d + 1 control
    // points. Five points of degree 2 are two pieces, starting at points 0 and 2.
    EXPECT_EQ((n - 1) % d, 0);
    std::vector<DVec2> out;
    for (int piece = 0; piece * d + d < n; ++piece)
        for (int k = 0; k <= 20; ++k) {
            const double s = k / 20.0;
            // The sums are weighted coordinates and the weight itself; x and y are divided by w at
            // the end, which is what makes the piece rational.
            double x = 0, y = 0, w = 0, binom = 1;
            for (int i = 0; i <= d; ++i) {
                const double b = binom * std::pow(s, i) * std::pow(1 - s, d - i);
                const int j = piece * d + i;
                x += b * e.getCtrlWeight(j) * e.getCtrlXCoord(j);
                y += b * e.getCtrlWeight(j) * e.getCtrlYCoord(j);
                w += b * e.getCtrlWeight(j);
                // Steps the binomial coefficient on to the next term without factorials: for d = 3
                // it runs 1, 3, 3, 1.
                binom = binom * (d - i) / (i + 1);
            }
            out.push_back({x / w, y / w});
        }
    return out;
}

// Fills a carrier from the part and checks what holds for any sketch: equal counts, the same
// vertices, and nothing marked as modified or deleted. The callers then look at the control points
// alone.
RenderDrawEdit2D carrier(const Tavrel2Part& p) {
    RenderDrawEdit2D r;
    p.createRenderDrawEdit(r);
    EXPECT_EQ(r.getNumVtx(), p.getNumVtx());
    EXPECT_EQ(r.getNumEdg(), p.getNumEdg());
    for (int v = 0; v < r.getNumVtx(); ++v) {
        EXPECT_FALSE(r.getVertex(v).modified);
        EXPECT_EQ(r.getVertex(v).x, p.getVtx(v)->getCoord(0));
        EXPECT_EQ(r.getVertex(v).y, p.getVtx(v)->getCoord(1));
    }
    for (int e = 0; e < r.getNumEdg(); ++e) {
        const RenderDrawEdit2D::Edge& x = r.getEdge(e);
        EXPECT_FALSE(x.isModified());
        EXPECT_FALSE(x.isDeleted());
        const int n = x.getNumCtrlPoints();
        const auto s = p.getVtx(p.getEdg(e)->getStartVtx()), t = p.getVtx(p.getEdg(e)->getEndVtx());
        // The control points run from the start vertex to the end vertex in the edge's direction,
        // so an edge of sense -1 must come out reversed.
        EXPECT_NEAR(x.getCtrlXCoord(0), s->getCoord(0), 1e-12);
        EXPECT_NEAR(x.getCtrlYCoord(0), s->getCoord(1), 1e-12);
        EXPECT_NEAR(x.getCtrlXCoord(n - 1), t->getCoord(0), 1e-12);
        EXPECT_NEAR(x.getCtrlYCoord(n - 1), t->getCoord(1), 1e-12);
    }
    return r;
}

TEST(Tavrel2DrawEdit, ArcsInQuarterTurns) {
    struct Case {
        const char* name;
        double t0, t1;
        int sense;
        int points;
    };
    // An arc gets as many equal pieces as quarter turns are needed to cover it, with 2 * pieces +
    // 1 points. A hundredth over a quarter already takes two pieces. The half turn from 0.3 also
    // takes two: cutting at the axes instead would make three.
    const Case cases[] = {
        {"quarter", 0, pi / 2, 1, 3}, {"half", 0.3, 0.3 + pi, 1, 5}, {"half, reversed", 0.3, 0.3 + pi, -1, 5},
        {"just over a quarter", 0, pi / 2 + 0.01, 1, 5}, {"three quarters", -1, -1 + 1.5 * pi, -1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = part(oneEdge(fullCircle({1, -1}, 2), c.t0, c.t1, c.sense));
        const RenderDrawEdit2D r = carrier(*p);
        const RenderDrawEdit2D::Edge& e = r.getEdge(0);
        EXPECT_EQ(e.getDegree(), 2);
        ASSERT_EQ(e.getNumCtrlPoints(), c.points);
        const int pieces = (c.points - 1) / 2;
        // The middle weight of a circular piece is the cosine of half its angle. Three quarters in
        // three pieces give cos(pi / 4), and the arc just over a quarter, in two, about cos(0.395)
        // = 0.923.
        EXPECT_NEAR(e.getCtrlWeight(1), std::cos((c.t1 - c.t0) / pieces / 2), 1e-15);
        for (const DVec2& q : sample(e)) EXPECT_NEAR(std::hypot(q.x - 1, q.y + 1), 2.0, 1e-12);
    }
    const RenderDrawEdit2D quarter = carrier(*part(oneEdge(fullCircle({0, 0}, 1), 0, pi / 2)));
    EXPECT_NEAR(quarter.getEdge(0).getCtrlWeight(1), std::cos(pi / 4), 1e-16);
    // The closed circle of radius 2: four pieces from its one vertex back to it.
    const RenderDrawEdit2D circle = carrier(*part(discs({{{0, 0}, 2}})));
    // Four quarter pieces of degree 2 with shared ends: 4 * 2 + 1 = 9 points, the last one back at
    // the first.
    ASSERT_EQ(circle.getEdge(0).getNumCtrlPoints(), 9);
    for (const DVec2& q : sample(circle.getEdge(0))) EXPECT_NEAR(std::hypot(q.x, q.y), 2.0, 1e-12);
}

TEST(Tavrel2DrawEdit, LinesEllipsesAndSplines) {
    const RenderDrawEdit2D sq = carrier(*part(splitBottomSquare()));
    for (int e = 0; e < sq.getNumEdg(); ++e) {
        EXPECT_EQ(sq.getEdge(e).getDegree(), 1);
        EXPECT_EQ(sq.getEdge(e).getNumCtrlPoints(), 2);
    }
    // The half ellipse a = 3, b = 1 (both senses): two exact rational quadratic pieces.
    for (int sense : {1, -1}) {
        SCOPED_TRACE(sense);
        // The axes are given as vectors that carry the semi-axis lengths, and the range 0 to pi is
        // the upper half.
        auto ellipse = std::make_shared<qntavrel::TavrelEllipse2>(DVec2(0, 0), DVec2(3, 0), DVec2(0, 1), 0, pi);
        const RenderDrawEdit2D r = carrier(*part(oneEdge(ellipse, 0, pi, sense)));
        EXPECT_EQ(r.getEdge(0).getDegree(), 2);
        EXPECT_EQ(r.getEdge(0).getNumCtrlPoints(), 5);
        for (const DVec2& q : sample(r.getEdge(0))) {
            EXPECT_NEAR(q.x * q.x / 9 + q.y * q.y, 1.0, 1e-12);
            // The ellipse's equation holds on the lower half too; the sign of y shows that the
            // right half was drawn.
            EXPECT_GE(q.y, -1e-12);
        }
    }
    // The cubic spline over its whole range and over [0.5, 2.5] (cut inside its outer pieces):
    // each piece against the curve at the same parameter.
    struct Case {
        double t0, t1;
        int sense;
        // The parameters where the pieces begin and end, in the edge's direction, so they fall for
        // sense -1.
        std::vector<double> breaks;
    };
    const Case cases[] = {{0, 3, 1, {0, 1, 2, 3}}, {0.5, 2.5, 1, {0.5, 1, 2, 2.5}}, {0.5, 2.5, -1, {2.5, 2, 1, 0.5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t0);
        const auto spline = cubicSpline();
        const RenderDrawEdit2D r = carrier(*part(oneEdge(spline, c.t0, c.t1, c.sense)));
        const RenderDrawEdit2D::Edge& e = r.getEdge(0);
        EXPECT_EQ(e.getDegree(), 3);
        // The knots 1 and 2 lie inside both ranges, so there are three pieces either way, with 3 *
        // 3 + 1 = 10 points.
        ASSERT_EQ(e.getNumCtrlPoints(), 10);
        const std::vector<DVec2> got = sample(e);
        for (int piece = 0; piece < 3; ++piece)
            for (int k = 0; k <= 20; ++k) {
                // Cutting a polynomial span keeps its parameter linear, so step k of a piece is
                // the same fraction of its interval. In the reversed case, piece 0 at k = 10 is u
                // = 2.5 - 0.5 * 10 / 20 = 2.25.
                const double u = c.breaks[piece] + (c.breaks[piece + 1] - c.breaks[piece]) * k / 20.0;
                DVec2 q;
                spline->curveEval0(u, q);
                // sample gives 21 points per piece, the ends included, hence the stride of 21.
                EXPECT_NEAR(got[piece * 21 + k].x, q.x, 1e-12) << u;
                EXPECT_NEAR(got[piece * 21 + k].y, q.y, 1e-12) << u;
            }
    }
}

TEST(Tavrel2DrawEdit, RationalSplinePartsAndPolylines) {
    // The quarter of the unit circle as a rational quadratic, cut to [0.2, 0.7]: the weights
    // must go through the cut.
    const std::vector<DVec2> ctrl{{1, 0}, {1, 1}, {0, 1}};
    auto quarter = std::make_shared<qntavrel::TavrelBSplineCurve2>(
        2, qnvec::Vector<double>{0, 0, 0, 1, 1, 1}, qnvec::Vector<DVec2>(ctrl.begin(), ctrl.end()),
        qnvec::Vector<double>{1, std::sqrt(0.5), 1});
    for (int sense : {1, -1}) {
        SCOPED_TRACE(sense);
        const RenderDrawEdit2D r = carrier(*part(oneEdge(quarter, 0.2, 0.7, sense)));
        ASSERT_EQ(r.getEdge(0).getNumCtrlPoints(), 3);
        // Without the weights the points would leave the circle: the plain quadratic on these
        // control points passes through (0.75, 0.75), at a radius of about 1.06.
        for (const DVec2& q : sample(r.getEdge(0))) EXPECT_NEAR(std::hypot(q.x, q.y), 1.0, 1e-14);
    }
    // A polyline over part of its range: its breaks inside, its ends at the interval's points.
    const std::vector<DVec2> pts{{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    auto poly = std::make_shared<qntavrel::TavrelPolyline2>(qnvec::Vector<DVec2>(pts.begin(), pts.end()),
                                                             qnvec::Vector<double>{0, 1, 2, 3});
    // Reversed, the points are those at 2.5, 2, 1 and 0.5. The two inner ones are the polyline's
    // own corners, with x = 2 before x = 1.
    const RenderDrawEdit2D r = carrier(*part(oneEdge(poly, 0.5, 2.5, -1)));
    const RenderDrawEdit2D::Edge& e = r.getEdge(0);
    EXPECT_EQ(e.getDegree(), 1);
    ASSERT_EQ(e.getNumCtrlPoints(), 4);
    EXPECT_EQ(e.getCtrlXCoord(1), 2.0);
    EXPECT_EQ(e.getCtrlXCoord(2), 1.0);
}

TEST(Tavrel2DrawEdit, ReplacesTheCarriersSketch) {
    RenderDrawEdit2D r;
    // A modified vertex that is in the carrier beforehand: if the part's sketch were appended,
    // there would be five vertices and vertex 0 would still be marked.
    r.addVertex({true, 9, 9});
    part(square())->createRenderDrawEdit(r);
    EXPECT_EQ(r.getNumVtx(), 4);
    EXPECT_EQ(r.getNumEdg(), 4);
    EXPECT_FALSE(r.getVertex(0).modified);
}

}  // namespace
