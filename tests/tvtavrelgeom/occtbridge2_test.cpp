// Tests of the bridge between the kernel's 2-D table and planar Open CASCADE shapes: valid shapes
// with the closed-form areas, inner entities INTERNAL, the round trip the identity, and split
// edges keeping their curve with a history to their pieces.
#include "occtbridge2.h"

#include <gtest/gtest.h>

#include <BOPAlgo_Builder.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRep_Builder.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Circ.hxx>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "itavrelgeomutil.h"
#include "real/tavrel2tables.h"

namespace {

using namespace table2test;
using qntavrel::occt::EntityHistory;
using qntavrel::occt::ShapeInput2;
using qntavrel::occt::shapeToTable2;
using qntavrel::occt::TableShape2;
using qntavrel::occt::tableToShape2;

constexpr double pi = std::numbers::pi;

// The reference points into the object that g owns, so it is good only while g lives. rectangle()
// and ellipse() return the table by value, which copies it before their local g is destroyed. A
// null g fails the cast too and throws.
const Part2Table& table2(const std::shared_ptr<Geom2>& g) {
    const auto* p = dynamic_cast<const Tavrel2Part*>(g.get());
    if (!p) throw std::runtime_error("Tavrel2Part expected");
    return p->table();
}

// objDim 2 gives the region and objDim 1 only its boundary curves. The split test relies on the
// edge order of the result, counterclockwise from the bottom: 0 bottom, 1 right, 2 top, 3 left.
Part2Table rectangle(int objDim, double x0, double x1, double y0, double y1) {
    init();
    std::shared_ptr<Geom2> g;
    tavrelGeomUtil().createRectangle(g, objDim, "bezier", x0, x1, y0, y1);
    return table2(g);
}

// a and b are the semi-axes, so the area is pi * a * b whatever the other arguments are; equal
// values give a disc.
Part2Table ellipse(double a, double b) {
    init();
    std::shared_ptr<Geom2> g;
    tavrelGeomUtil().createEllipse(g, 2, "analyticmfd", 0.5, -1, a, b, 2 * pi);
    return table2(g);
}

// Two unit squares of domain 1 touching at the vertex (1, 1): two regions of one domain.
Part2Table touchingSquares() {
    Part2Table t = square({0, 0}, {1, 1});
    const Part2Table b = square({1, 1}, {2, 2});
    // b's vertex 0 is not appended, because it coincides with vertex 2 of the first square. The
    // other three become vertices 4, 5 and 6, and ids lists the second square's corners in order
    // with the shared one first.
    t.vertices.push_back(b.vertices[1]);
    t.vertices.push_back(b.vertices[2]);
    t.vertices.push_back(b.vertices[3]);
    const int ids[4] = {2, 4, 5, 6};
    // The modulo closes the loop: the edges run 2-4, 4-5, 5-6 and 6-2. They refer to vertices by
    // index in t, so the vertices have to be appended first.
    for (int i = 0; i < 4; ++i) t.edges.push_back(segment(t, ids[i], ids[(i + 1) % 4], 1, 0));
    return t;
}

// Adds to the shared fixtures the tables the kernel itself creates, as a region and as a bare
// boundary, and the case where one domain has two regions.
std::vector<Named> allTables() {
    std::vector<Named> out = fixtures();
    out.push_back({"rectangle", rectangle(2, -1, 2, 0.5, 1.5)});
    out.push_back({"rectangle curve", rectangle(1, -1, 2, 0.5, 1.5)});
    out.push_back({"ellipse", ellipse(2, 0.75)});
    out.push_back({"disc", ellipse(1.5, 1.5)});
    out.push_back({"touching squares", touchingSquares()});
    return out;
}

double area(const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(s, props);
    return props.Mass();
}

// Coordinates and parameters are compared exactly, without a tolerance, and curves by pointer: the
// round trip has to hand back the same curve objects and not equal copies. A failed size check
// leaves only this helper, and the calling test goes on.
void expectSameTable(const Part2Table& a, const Part2Table& b) {
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.gtol, b.gtol);
    EXPECT_EQ(a.numDomains, b.numDomains);
    EXPECT_EQ(a.numVoids, b.numVoids);
    // Fatal, since the loop below indexes b with a's count.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t v = 0; v < a.vertices.size(); ++v) {
        SCOPED_TRACE("vertex " + std::to_string(v));
        EXPECT_EQ(a.vertices[v].point.x, b.vertices[v].point.x);
        EXPECT_EQ(a.vertices[v].point.y, b.vertices[v].point.y);
        EXPECT_EQ(a.vertices[v].isolated, b.vertices[v].isolated);
        EXPECT_EQ(a.vertices[v].domain, b.vertices[v].domain);
    }
    ASSERT_EQ(a.edges.size(), b.edges.size());
    for (std::size_t e = 0; e < a.edges.size(); ++e) {
        SCOPED_TRACE("edge " + std::to_string(e));
        const Part2Table::Edge &x = a.edges[e], &y = b.edges[e];
        EXPECT_EQ(x.start, y.start);
        EXPECT_EQ(x.end, y.end);
        EXPECT_EQ(x.curve, y.curve);
        EXPECT_EQ(x.t0, y.t0);
        EXPECT_EQ(x.t1, y.t1);
        EXPECT_EQ(x.sense, y.sense);
        EXPECT_EQ(x.up, y.up);
        EXPECT_EQ(x.down, y.down);
        // NaN compares unequal to itself, so comparing the values would fail where both are NaN.
        // Only whether each one is set is compared.
        EXPECT_EQ(std::isnan(x.alt0), std::isnan(y.alt0));
        EXPECT_EQ(std::isnan(x.alt1), std::isnan(y.alt1));
    }
}

TEST(OcctBridge2, RoundTripIsTheIdentity) {
    for (const Named& n : allTables()) {
        SCOPED_TRACE(n.name);
        // The input is checked first, so that a bad fixture is not mistaken for an error of the
        // conversion.
        checkTable(n.table);
        const TableShape2 s = tableToShape2(n.table, 1.0);
        EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
        std::vector<EntityHistory> history;
        std::array<std::vector<std::pair<int, int>>, 3> origins;
        // The input has no image function here, because the shape is passed back as it was built
        // and every sub-shape stands for itself.
        const Part2Table back = shapeToTable2(s.shape, {ShapeInput2{&n.table, &s}}, n.table.type, n.table.gtol,
                                              &origins, &history);
        expectSameTable(n.table, back);
        ASSERT_EQ(history.size(), 1u);
        // The history is indexed by input, then dimension (0 vertices, 1 edges, 2 domains), then
        // entity.
        for (int dim = 0; dim < 3; ++dim) {
            const std::size_t count = dim == 0   ? n.table.vertices.size()
                                      : dim == 1 ? n.table.edges.size()
                                                 : static_cast<std::size_t>(n.table.numDomains);
            ASSERT_EQ(history[0][static_cast<std::size_t>(dim)].size(), count);
            ASSERT_EQ(origins[static_cast<std::size_t>(dim)].size(), count);
            for (std::size_t k = 0; k < count; ++k) {
                // Domains are numbered from 1 but stored from index 0, so the entry at k = 0
                // belongs to domain 1. Vertices and edges use their index unchanged.
                const int self = dim == 2 ? static_cast<int>(k) + 1 : static_cast<int>(k);
                // An unchanged entity has exactly one piece, itself, with sign +1.
                EXPECT_EQ(history[0][static_cast<std::size_t>(dim)][k],
                          (std::vector<std::pair<int, int>>{{self, 1}}))
                    << "dim " << dim << " entity " << k;
                // The origins are the inverse map: for each result entity, the pairs of input
                // index and entity it came from, here input 0 only.
                EXPECT_EQ(origins[static_cast<std::size_t>(dim)][k], std::make_pair(0, self));
            }
        }
    }
}

TEST(OcctBridge2, FaceAreasHaveTheClosedForms) {
    // areas holds one value per face, in the order of TableShape2::faces.
    struct Case {
        const char* name;
        Part2Table table;
        std::vector<double> areas;
    };
    // The expected values follow from the dimensions: 3 x 1 for the rectangle, pi * 1.5 * 1.5 for
    // the disc, pi * 2 * 0.75 for the ellipse. For the bounded ellipse the determinant is 2 * 1 -
    // 0.5 * (-0.5) = 2.25.
    const std::vector<Case> cases = {
        {"rectangle", rectangle(2, -1, 2, 0.5, 1.5), {3.0}},
        {"disc", ellipse(1.5, 1.5), {pi * 2.25}},
        {"ellipse", ellipse(2, 0.75), {pi * 1.5}},
        {"square with hole", squareWithHole(), {16 - pi}},
        {"square with void", squareWithVoid(), {8.0}},
        {"two squares", twoSquares(), {1.0, 1.0}},
        {"touching squares", touchingSquares(), {1.0, 1.0}},
        // The conjugate semi-diameters (2, 0.5) and (-0.5, 1): pi |det|.
        {"ellipse bounded", ellipseBounded(), {pi * 2.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableShape2 s = tableToShape2(c.table, 1.0);
        EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
        // Faces are counted per connected region, not per domain: the touching squares are both
        // domain 1 and still give two faces. The check is fatal because c.areas is indexed by face
        // below.
        ASSERT_EQ(s.faces.size(), c.areas.size());
        for (std::size_t f = 0; f < s.faces.size(); ++f) {
            EXPECT_TRUE(BRepCheck_Analyzer(s.faces[f]).IsValid());
            EXPECT_NEAR(area(s.faces[f]), c.areas[f], 1e-9 * c.areas[f]);
        }
    }
}

TEST(OcctBridge2, InnerEntitiesAreInternalAndFreeOnesLoose) {
    const Part2Table t = squareWithInnerEntities();
    const TableShape2 s = tableToShape2(t, 1.0);
    ASSERT_EQ(s.faces.size(), 1u);
    int internalEdges = 0, internalVertices = 0;
    for (TopExp_Explorer x(s.faces[0], TopAbs_EDGE); x.More(); x.Next())
        if (x.Current().Orientation() == TopAbs_INTERNAL) {
            ++internalEdges;
            // IsSame ignores orientation, which is needed here: the edge found in the face is
            // INTERNAL, whatever orientation the stored one has.
            EXPECT_TRUE(x.Current().IsSame(s.edges[4]));
        }
    // The iterator visits only the direct children of the face. An explorer would also descend
    // into the wires and count the corner vertices of the boundary.
    for (TopoDS_Iterator it(s.faces[0]); it.More(); it.Next())
        if (it.Value().ShapeType() == TopAbs_VERTEX) {
            ++internalVertices;
            EXPECT_EQ(it.Value().Orientation(), TopAbs_INTERNAL);
            EXPECT_TRUE(it.Value().IsSame(s.vertices[4]));
        }
    EXPECT_EQ(internalEdges, 1);
    EXPECT_EQ(internalVertices, 1);
    // The inner edge and vertex cut nothing out of the face, so it keeps the full area of the
    // square.
    EXPECT_NEAR(area(s.faces[0]), 16.0, 1e-12);

    // Curves and points of no domain lie loose in the compound.
    for (const Part2Table& free : {curveObject(), pointObject()}) {
        const TableShape2 f = tableToShape2(free, 1.0);
        EXPECT_TRUE(f.faces.empty());
        int loose = 0;
        for (TopoDS_Iterator it(f.shape); it.More(); it.Next()) ++loose;
        // Where there are edges, their vertices lie beneath them and are not direct children of
        // the compound, so only the edges count. The point object has no edges, and its vertices
        // count instead.
        EXPECT_EQ(loose, static_cast<int>(free.edges.empty() ? free.vertices.size() : free.edges.size()));
    }
}

TEST(OcctBridge2, RefusesTablesItCannotHold) {
    Part2Table t = square();
    // Everything else in the table stays valid, so the missing curve is the only reason for the
    // refusal.
    t.edges[0].curve.reset();
    try {
        tableToShape2(t, 1.0);
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Internal_geometry_error")) << e.toString();
    }
}

// The general fuse of the edges of two crossing rectangles: A = [0, 2] x [0, 1], B = [1, 3] x
// [0.5, 1.5] cross at (1, 1) and (2, 0.5).
TEST(OcctBridge2, SplitEdgesKeepTheirCurve) {
    const Part2Table a = rectangle(2, 0, 2, 0, 1), b = rectangle(2, 1, 3, 0.5, 1.5);
    const TableShape2 sa = tableToShape2(a, 1.0), sb = tableToShape2(b, 1.0);
    BOPAlgo_Builder fuse;
    fuse.SetRunParallel(false);
    for (const TableShape2* s : {&sa, &sb})
        for (const TopoDS_Edge& e : s->edges) fuse.AddArgument(e);
    fuse.Perform();
    ASSERT_FALSE(fuse.HasErrors());
    // Modified() gives an empty list for a shape the fuse left alone, and the empty vector passes
    // that on; the unsplit edges must still get a history of one piece. The lambda holds fuse by
    // reference, so fuse has to outlive the conversion.
    auto images = [&](const TopoDS_Shape& s) {
        std::vector<TopoDS_Shape> out;
        for (TopTools_ListOfShape::Iterator it(fuse.Modified(s)); it.More(); it.Next()) out.push_back(it.Value());
        return out;
    };
    std::vector<EntityHistory> history;
    const Part2Table r = shapeToTable2(fuse.Shape(), {ShapeInput2{&a, &sa, images}, ShapeInput2{&b, &sb, images}}, 1,
                                       a.gtol, nullptr, &history);
    // Eight corners and two crossings make 10 vertices. Each crossing splits one edge of A and one
    // of B, so the eight edges become 8 + 4 = 12.
    EXPECT_EQ(r.vertices.size(), 10u);
    EXPECT_EQ(r.edges.size(), 12u);
    EXPECT_EQ(r.numDomains, 0);
    ASSERT_EQ(history.size(), 2u);
    // A's edge 2 (top, (2, 1) to (0, 1)) and B's edge 3 (left, (1, 1.5) to (1, 0.5)) split at
    // (1, 1); A's edge 1 (right) and B's edge 0 (bottom) at (2, 0.5).
    const std::vector<std::pair<int, int>> split = {{0, 1}, {0, 2}, {1, 0}, {1, 3}};
    // The pairs in split are (input, edge): {0, 2} is A's top edge and {1, 3} is B's left edge.
    for (int i = 0; i < 2; ++i) {
        const Part2Table& in = i == 0 ? a : b;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("input " + std::to_string(i) + " edge " + std::to_string(k));
            const auto& pieces = history[static_cast<std::size_t>(i)][1][static_cast<std::size_t>(k)];
            const bool isSplit = std::find(split.begin(), split.end(), std::make_pair(i, k)) != split.end();
            ASSERT_EQ(pieces.size(), isSplit ? 2u : 1u);
            double length = 0;
            for (const auto& [e, sign] : pieces) {
                const Part2Table::Edge& piece = r.edges[static_cast<std::size_t>(e)];
                EXPECT_EQ(sign, 1);
                // A piece shares the curve object of its whole edge and differs only in its
                // parameter interval, which must lie within that of the whole.
                EXPECT_EQ(piece.curve, in.edges[static_cast<std::size_t>(k)].curve);
                EXPECT_EQ(piece.sense, in.edges[static_cast<std::size_t>(k)].sense);
                EXPECT_GE(piece.t0, in.edges[static_cast<std::size_t>(k)].t0 - 1e-12);
                EXPECT_LE(piece.t1, in.edges[static_cast<std::size_t>(k)].t1 + 1e-12);
                length += piece.t1 - piece.t0;
                // The ends lie on the vertices.
                DVec2 p0, p1;
                piece.curve->curveEval0(piece.t0, p0);
                piece.curve->curveEval0(piece.t1, p1);
                const DVec2 s = r.vertices[static_cast<std::size_t>(piece.start)].point;
                const DVec2 t = r.vertices[static_cast<std::size_t>(piece.end)].point;
                // The parameter t0 belongs to the start vertex only when the sense is positive;
                // otherwise the edge runs against its curve and the ends swap.
                const DVec2 first = piece.sense > 0 ? p0 : p1, last = piece.sense > 0 ? p1 : p0;
                EXPECT_NEAR(std::hypot(first.x - s.x, first.y - s.y), 0, 1e-9);
                EXPECT_NEAR(std::hypot(last.x - t.x, last.y - t.y), 0, 1e-9);
            }
            const Part2Table::Edge& whole = in.edges[static_cast<std::size_t>(k)];
            // The pieces' intervals must add up to the whole one. A lost piece would make the sum
            // too small, and a piece that kept the full interval would make it too large.
            EXPECT_NEAR(length, whole.t1 - whole.t0, 1e-12);
        }
    }
    // The crossings are new vertices, the corners their inputs'.
    for (int v = 0; v < 4; ++v) {
        // Vertices are numbered in input order, A's corners as 0 to 3 and B's as 4 to 7, which
        // leaves 8 and 9 for the crossings.
        EXPECT_EQ(history[0][0][static_cast<std::size_t>(v)], (std::vector<std::pair<int, int>>{{v, 1}}));
        EXPECT_EQ(history[1][0][static_cast<std::size_t>(v)], (std::vector<std::pair<int, int>>{{4 + v, 1}}));
    }
}

// The general fuse of the two rectangles' faces: the overlap [1, 2] x [0.5, 1] is an image of
// both faces and takes the first input's domain; the table made of the result is valid, and
// converted again its domains have the areas of A (2) and B without A (1.5).
TEST(OcctBridge2, FusedFacesTakeTheirFirstOrigin) {
    const Part2Table a = rectangle(2, 0, 2, 0, 1), b = rectangle(2, 1, 3, 0.5, 1.5);
    const TableShape2 sa = tableToShape2(a, 1.0), sb = tableToShape2(b, 1.0);
    BOPAlgo_Builder fuse;
    fuse.SetRunParallel(false);
    fuse.AddArgument(sa.faces[0]);
    fuse.AddArgument(sb.faces[0]);
    fuse.Perform();
    ASSERT_FALSE(fuse.HasErrors());
    auto images = [&](const TopoDS_Shape& s) {
        std::vector<TopoDS_Shape> out;
        for (TopTools_ListOfShape::Iterator it(fuse.Modified(s)); it.More(); it.Next()) out.push_back(it.Value());
        return out;
    };
    std::vector<EntityHistory> history;
    const Part2Table r = shapeToTable2(fuse.Shape(), {ShapeInput2{&a, &sa, images}, ShapeInput2{&b, &sb, images}}, 2,
                                       a.gtol, nullptr, &history);
    // The fuse yields three faces but two domains: A without the overlap and the overlap itself
    // are both domain 1, and the rest of B is domain 2.
    EXPECT_EQ(r.numDomains, 2);
    EXPECT_EQ(r.numVoids, 0);
    EXPECT_EQ(history[0][2][0], (std::vector<std::pair<int, int>>{{1, 1}}));
    // B's domain maps to domain 2 alone, although the overlap is an image of B's face as well.
    EXPECT_EQ(history[1][2][0], (std::vector<std::pair<int, int>>{{2, 1}}));
    // The edges inside A (B's left and bottom pieces within A) have domain 1 on both sides.
    int inner = 0;
    // The two are the piece from (1, 1) to (1, 0.5) and the one from (1, 0.5) to (2, 0.5). They
    // separate two faces of the same domain and stay in the table.
    for (const Part2Table::Edge& e : r.edges) inner += e.up == 1 && e.down == 1;
    EXPECT_EQ(inner, 2);
    const TableShape2 s = tableToShape2(r, 1.0);
    EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
    double areas[2] = {0, 0};
    // Areas are summed by domain, because a domain may have several faces: 1.5 + 0.5 = 2 for
    // domain 1. faceDomain counts from 1, hence the shift.
    for (std::size_t f = 0; f < s.faces.size(); ++f) areas[s.faceDomain[f] - 1] += area(s.faces[f]);
    EXPECT_NEAR(areas[0], 2.0, 1e-12);
    EXPECT_NEAR(areas[1], 1.5, 1e-12);
}

// Edges of no input: a quarter arc becomes a TavrelCircle2 and a segment a TavrelLine2, each
// through its shape's points, sense +1.
TEST(OcctBridge2, NewCurvesTakeKernelClasses) {
    init();
    const gp_Circ circle(gp_Ax2(gp_Pnt(1, 2, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), 0.5);
    const TopoDS_Edge arc = BRepBuilderAPI_MakeEdge(circle, pi / 4, 3 * pi / 4);
    TopoDS_Vertex a, b;
    TopExp::Vertices(arc, a, b);
    // The line starts at the arc's own end vertex b and not at a new vertex in the same place.
    // That sharing gives three vertices instead of four and lets the last check compare indices.
    const TopoDS_Edge line = BRepBuilderAPI_MakeEdge(b, BRepBuilderAPI_MakeVertex(gp_Pnt(0, 0, 0)));
    TopoDS_Compound c;
    BRep_Builder builder;
    builder.MakeCompound(c);
    builder.Add(c, arc);
    builder.Add(c, line);
    // With no inputs there is nothing to trace the edges back to, so each curve has to be built
    // from the shape's geometry.
    const Part2Table t = shapeToTable2(c, {}, 1, 1e-10);
    ASSERT_EQ(t.edges.size(), 2u);
    ASSERT_EQ(t.vertices.size(), 3u);
    EXPECT_NE(dynamic_cast<const qntavrel::TavrelCircle2*>(t.edges[0].curve.get()), nullptr);
    EXPECT_NE(dynamic_cast<const qntavrel::TavrelLine2*>(t.edges[1].curve.get()), nullptr);
    for (const Part2Table::Edge& e : t.edges) {
        EXPECT_EQ(e.sense, 1);
        for (double s : {0.0, 0.3, 1.0}) {
            DVec2 p;
            e.curve->curveEval0(e.t0 + s * (e.t1 - e.t0), p);
            if (e.curve.get() == t.edges[0].curve.get()) {
                EXPECT_NEAR(std::hypot(p.x - 1, p.y - 2), 0.5, 1e-12);
                // The arc is lowest at its two ends, at y = 2 + 0.5 * sin(pi / 4), about 2.354.
                // This tells it from the complementary arc, which has the same ends but dips to
                // 1.5.
                EXPECT_GE(p.y, 2 + 0.5 * std::sin(pi / 4) - 1e-12);
            } else {
                // The line passes through the origin, so y / x is constant and equals the ratio at
                // b, about 2.354 / 0.646.
                EXPECT_NEAR(p.y, p.x * (2 + 0.5 * std::sin(3 * pi / 4)) / (1 + 0.5 * std::cos(3 * pi / 4)), 1e-12);
            }
        }
        DVec2 p0, p1;
        e.curve->curveEval0(e.t0, p0);
        e.curve->curveEval0(e.t1, p1);
        EXPECT_NEAR(p0.x, t.vertices[static_cast<std::size_t>(e.start)].point.x, 1e-12);
        EXPECT_NEAR(p1.y, t.vertices[static_cast<std::size_t>(e.end)].point.y, 1e-12);
    }
    EXPECT_EQ(t.edges[0].end, t.edges[1].start);
}

}  // namespace
