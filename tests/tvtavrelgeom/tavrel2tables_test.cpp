// Tests of the kernel's 2-D parts from the Java model's tables: the per-dimension tables, the
// row tables of the DXF reader and the exchange tables the getters give, each against hand
// tables, its refusals and the getters' round trip.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "edgepolygon.h"
#include "exception.h"
#include "geomprim.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"

namespace {

using qngeom::GeomPrim;
using qntavrel::Part2Table;
using qntavrel::Tavrel2Part;
using qnvec::DVec2;
using Curves = std::vector<std::shared_ptr<GeomCurve2>>;
using DRows = std::vector<std::vector<double>>;
using IRows = std::vector<std::vector<int>>;
constexpr double pi = std::numbers::pi;

// "key param detail" of the exception f throws (param: the first parameter's name), "none"
// when it throws none.
std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        // Entry 0 of the exception supplies all three words. A refusal without parameters gets "-"
        // in the second place, so the detail stays third and a test can ask for "- edgeCurve[3]".
        return e.getMessage(0) + " " + (e.nParams(0) > 0 ? e.getParamFirst(0, 0) : "-") + " " +
               e.getDetail(0);
    }
    // No expected text begins with "none", so a table that is accepted where a refusal is wanted
    // fails the comparison.
    return "none";
}

// Gives the rows of m as raw pointers without copying, so m must stay alive and unchanged while
// they are used. The column count comes from the first row alone; a table without rows gives no
// pointers and 0 columns, and a table of empty rows keeps its rows but also has 0 columns.
template <class T>
void pointers(const std::vector<std::vector<T>>& m, std::vector<const T*>& rows, int& cols) {
    rows.clear();
    for (const auto& r : m)
        rows.push_back(r.data());
    cols = m.empty() ? 0 : static_cast<int>(m[0].size());
}

// The per-dimension tables as the Java side hands them: rows per dimension 0 to 3.
struct Layout23 {
    // Row 0 holds the x and row 1 the y coordinates, one column per vertex.
    DRows vtx;
    // ints1[0] names the domain of each vertex and ints1[1] the start and end vertex of each edge.
    // ints2[1] holds the domains on the two sides of each edge, the left one first and 0 for the
    // outside.
    std::array<IRows, 4> ints1, ints2;
    // reals[1] holds the parameters at the start and end of each edge. reals[2] also has one
    // column per edge: centre x, centre y and radius of its circle, where radius 0 means a
    // straight edge.
    std::array<DRows, 4> reals;

    // Hands the tables over in the order by which refusals name them: vtx is a1, ints1[0] to [3]
    // are a2 to a5, reals[1] to [3] are a7 to a9 and ints2[0] to [3] are a10 to a13. The pointer
    // rows refer to this layout's own vectors, which outlive the call.
    std::shared_ptr<Geom2> make(int type = 2, bool voidsLabeled = true) const {
        std::vector<const double*> v;
        int nv = 0;
        pointers(vtx, v, nv);
        std::vector<std::vector<const int*>> i1(4), i2(4);
        std::vector<std::vector<const double*>> r(4);
        std::vector<int> c1(4), c2(4), cr(4);
        for (std::size_t d = 0; d < 4; ++d) {
            pointers(ints1[d], i1[d], c1[d]);
            pointers(ints2[d], i2[d], c2[d]);
            pointers(reals[d], r[d], cr[d]);
        }
        return GeomPrim::createTavrel2Part23(type, voidsLabeled, v, nv, i1, c1, r, cr, i2, c2);
    }
};

// The unit square, edge i from vertex i to i + 1 over [0, 1], domain 1 on the left.
Layout23 square23() {
    Layout23 l;
    l.vtx = {{0, 1, 1, 0}, {0, 0, 1, 1}};
    l.ints1[0] = {{0, 0, 0, 0}};
    l.ints1[1] = {{0, 1, 2, 3}, {1, 2, 3, 0}};
    l.reals[1] = {{0, 0, 0, 0}, {1, 1, 1, 1}};
    // The edges run counterclockwise, so domain 1 is on their left and the outside, 0, on their
    // right.
    l.ints2[1] = {{1, 1, 1, 1}, {0, 0, 0, 0}};
    return l;
}

// The upper half disc of radius 2 about the origin (edge 0 the arc over [0, pi], edge 1 the
// diameter back over the reversed parameters 5 to 3) holding vertex 2 isolated at (0, 1), and
// the disc of radius 1 about (5, 0) bounded by one closed edge without vertex (domain 2).
Layout23 discs23() {
    Layout23 l;
    l.vtx = {{2, -2, 0}, {0, 0, 1}};
    // Vertices 0 and 1 lie on edges, and their 7 names no domain of this part; it shows that their
    // entries are not read. Only the 1 of the isolated vertex 2 counts.
    l.ints1[0] = {{7, 7, 1}};
    // The last column has -1 at both ends, which marks a closed edge without vertex; -1 at one end
    // only is refused.
    l.ints1[1] = {{0, 1, -1}, {1, 0, -1}};
    l.reals[1] = {{0, 5, 0}, {pi, 3, 2 * pi}};
    // Read by columns: edge 0 has centre (0, 0) and radius 2, edge 1 radius 0 and so a straight
    // line, edge 2 centre (5, 0) and radius 1.
    l.reals[2] = {{0, 0, 5}, {0, 0, 0}, {2, 0, 1}};
    l.ints2[1] = {{1, 1, 2}, {0, 0, 0}};
    return l;
}

// The exchange tables, one column per vertex or edge. In vtxInt row 0 is the isolation flag; in
// edgDbl rows 0 and 1 are the parameter interval, increasing; in edgInt row 1 is a vertex index,
// row 2 the index into curves and row 3 the sense. The refusal cases below edit entries by these
// positions.
struct Layout32 {
    Array<double, 2> vtxDbl, edgDbl;
    Array<int, 2> vtxInt, edgInt;
    Curves curves;
};

// Reads a part into the tables that make32 takes, so the two together form the round trip. The
// curves are handed on as shared pointers to the part's own objects, which expectSameTable relies
// on when it compares addresses.
Layout32 gettersOf(const Tavrel2Part& p) {
    Layout32 l;
    p.getVtxDbl(l.vtxDbl);
    p.getVtxInt(l.vtxInt, true);
    p.getEdgDbl(l.edgDbl);
    p.getEdgInt(l.edgInt, true);
    std::vector<std::shared_ptr<TavrelCurve2>> c;
    p.getCurves(c);
    l.curves.assign(c.begin(), c.end());
    return l;
}

// The prop carries the optional "gtol"; the shorter overload passes an empty one and so gets the
// default tolerance.
std::shared_ptr<Geom2> make32(const Layout32& l, int type, bool voidsLabeled, qnbase::Prop& prop) {
    return GeomPrim::createTavrel2Part32(type, voidsLabeled, l.vtxDbl, l.vtxInt, l.edgDbl, l.edgInt, l.curves,
                                         prop);
}

std::shared_ptr<Geom2> make32(const Layout32& l, int type = 2) {
    qnbase::Prop prop;
    return make32(l, type, true, prop);
}

// The reference is valid only as long as g keeps the part alive. An object of another class makes
// the cast throw std::bad_cast instead of giving a null.
const Tavrel2Part& partOf(const std::shared_ptr<Geom2>& g) {
    return dynamic_cast<const Tavrel2Part&>(*g);
}

// t is the parameter of the edge's own interval, not a fraction from 0 to 1: edge 1 of discs23 is
// at (-2, 0) for t = 5 and at (2, 0) for t = 3. The null pointers leave out the derivatives.
DVec2 at(const Geom2& g, int edge, double t) {
    DVec2 p;
    g.edgeEval(edge, t, 0, &p, nullptr, nullptr, nullptr);
    return p;
}

void expectNear(const DVec2& a, const DVec2& b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
}

// Every field of the two tables equal, curves the same objects (NaN alternatives equal).
void expectSameTable(const Part2Table& a, const Part2Table& b) {
    EXPECT_EQ(a.type, b.type);
    // Doubles are compared exactly here and below, because a round trip through the tables has to
    // hand the values on without recomputing them.
    EXPECT_EQ(a.gtol, b.gtol);
    EXPECT_EQ(a.numDomains, b.numDomains);
    EXPECT_EQ(a.numVoids, b.numVoids);
    // A fatal check, since the loop indexes both tables by the size of a. It leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        EXPECT_EQ(a.vertices[i].point.x, b.vertices[i].point.x);
        EXPECT_EQ(a.vertices[i].point.y, b.vertices[i].point.y);
        EXPECT_EQ(a.vertices[i].isolated, b.vertices[i].isolated);
        EXPECT_EQ(a.vertices[i].domain, b.vertices[i].domain);
    }
    ASSERT_EQ(a.edges.size(), b.edges.size());
    // An edge without an alternative interval has NaN there, and NaN is not equal to itself, so
    // plain equality would fail on two such edges.
    auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    for (std::size_t i = 0; i < a.edges.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "edge " << i);
        const auto &e = a.edges[i], &f = b.edges[i];
        EXPECT_EQ(e.start, f.start);
        EXPECT_EQ(e.end, f.end);
        EXPECT_EQ(e.curve.get(), f.curve.get());
        EXPECT_EQ(e.t0, f.t0);
        EXPECT_EQ(e.t1, f.t1);
        EXPECT_EQ(e.sense, f.sense);
        EXPECT_EQ(e.up, f.up);
        EXPECT_EQ(e.down, f.down);
        EXPECT_TRUE(same(e.alt0, f.alt0) && same(e.alt1, f.alt1));
    }
}

class Tavrel2Tables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { table2test::init(); }
};

// The first part makes its curves from the per-dimension tables; the other two layouts need curves
// given, so they take those of the first part's getters. All three then have to agree in checksum,
// counts, tolerance and geometry.
TEST_F(Tavrel2Tables, UnitSquareIsTheSamePartFromEachLayout) {
    const std::shared_ptr<Geom2> a = square23().make();
    const Layout32 got = gettersOf(partOf(a));

    const DRows v = {{0, 1, 1, 0}, {0, 0, 1, 1}}, d1 = {{0, 0, 0, 0}, {1, 1, 1, 1}};
    const IRows e1 = {{0, 1, 2, 3}, {1, 2, 3, 0}}, e2 = {{1, 1, 1, 1}, {0, 0, 0, 0}};
    // n1 has one entry per vertex, and n2 pairs edge i with curve i.
    const std::vector<int> n1 = {0, 0, 0, 0}, n2 = {0, 1, 2, 3};
    const double* vr[] = {v[0].data(), v[1].data()};
    const double* dr[] = {d1[0].data(), d1[1].data()};
    const int* er[] = {e1[0].data(), e1[1].data()};
    const int* ud[] = {e2[0].data(), e2[1].data()};
    // The row tables take the tolerance as an argument; 1e-10 is what the other two layouts use by
    // default, so the getGTol check below holds for all three.
    const std::shared_ptr<Geom2> b = GeomPrim::createTavrel2Part31(2, true, vr, 4, n1.data(), 4, er, 4, dr, 4,
                                                                   n2.data(), 4, ud, 4, got.curves, 1e-10);
    const std::shared_ptr<Geom2> c = make32(got);

    for (const auto& g : {a, b, c}) {
        EXPECT_EQ(g->calculateCheckSum(), a->calculateCheckSum());
        EXPECT_EQ(g->getNumVtx(), 4);
        EXPECT_EQ(g->getNumEdg(), 4);
        EXPECT_EQ(g->getNumDom(), 1);
        EXPECT_EQ(g->getGTol(), 1e-10);
        EXPECT_TRUE(g->voidsAreLabeled());
        g->computeEdgePolygons();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            expectNear(at(*g, i, 0), DVec2(v[0][i], v[1][i]));
            // The modulus closes the loop: edge 3 ends at vertex (3 + 1) % 4 = 0.
            expectNear(at(*g, i, 1), DVec2(v[0][(i + 1) % 4], v[1][(i + 1) % 4]));
            EXPECT_NEAR(g->getEdgePolygon(i, false)->getTotArcLen(), 1.0, 1e-9);
        }
    }
}

// Covers what the square lacks: arcs, a reversed interval, an isolated vertex, a closed edge and a
// second domain.
TEST_F(Tavrel2Tables, PerDimensionTablesGiveCirclesLinesAndIsolatedVertices) {
    const std::shared_ptr<Geom2> g = discs23().make();
    const Part2Table& t = partOf(g).table();
    ASSERT_EQ(g->getNumEdg(), 3);
    EXPECT_EQ(g->getNumDom(), 2);
    EXPECT_EQ(g->getType(), 2);
    // Vertex 2 lies on no edge: isolated in the domain its row names; the others' rows are not read.
    EXPECT_FALSE(t.vertices[0].isolated);
    // The table says 7 for this vertex, but as it lies on an edge its domain stays 0.
    EXPECT_EQ(t.vertices[0].domain, 0);
    EXPECT_TRUE(t.vertices[2].isolated);
    EXPECT_EQ(t.vertices[2].domain, 1);

    EXPECT_TRUE(dynamic_cast<const qntavrel::TavrelCircle2*>(t.edges[0].curve.get()));
    EXPECT_EQ(t.edges[0].sense, 1);
    expectNear(at(*g, 0, pi / 2), DVec2(0, 2));
    // The diameter runs from vertex 1 at parameter 5 to vertex 0 at 3: the reversed interval.
    EXPECT_TRUE(dynamic_cast<const qntavrel::TavrelLine2*>(t.edges[1].curve.get()));
    EXPECT_EQ(t.edges[1].sense, -1);
    EXPECT_EQ(t.edges[1].t0, 3.0);
    EXPECT_EQ(t.edges[1].t1, 5.0);
    expectNear(at(*g, 1, 5), DVec2(-2, 0));
    // The diameter of length 4 runs over a parameter interval of length 2, so parameter 4 is
    // halfway, at the origin.
    expectNear(at(*g, 1, 4), DVec2(0, 0));
    expectNear(at(*g, 1, 3), DVec2(2, 0));
    EXPECT_EQ(t.edges[2].start, -1);
    // Half a turn from parameter 0 on the circle about (5, 0) with radius 1 gives x = 5 - 1 = 4.
    expectNear(at(*g, 2, pi), DVec2(4, 0));
    EXPECT_NO_THROW(g->checkValidity());

    // Without the circle table every edge is straight, which the closed edge cannot be.
    Layout23 straight = discs23();
    straight.reals[2].clear();
    // The first 26 characters are the 23 of the key, a space and "a3"; the detail is left out of
    // the comparison.
    EXPECT_EQ(refusal([&] { straight.make(); }).substr(0, 26), "Internal_geometry_error a3");
}

TEST_F(Tavrel2Tables, PerDimensionRefusalsNameTheirTable) {
    struct Case {
        const char* name;
        std::function<void(Layout23&)> edit;
        std::string expected; // the parameter (or "-" and the detail) the refusal names first
        int type = 2;
    };
    // Each case spoils one thing in the valid unit square, so the refusal can be traced to that
    // table. The tables for dimensions that a 2-D part does not use must have no columns; one
    // column is enough to be refused.
    const std::vector<Case> cases = {
        {"a4 not empty", [](Layout23& l) { l.ints1[2] = IRows(3, {0}); }, "a4"},
        {"a5 not empty", [](Layout23& l) { l.ints1[3] = IRows(4, {0}); }, "a5"},
        {"a9 not empty", [](Layout23& l) { l.reals[3] = DRows(4, {0.0}); }, "a9"},
        {"a10 not empty", [](Layout23& l) { l.ints2[0] = {{0}}; }, "a10"},
        {"a12 not empty", [](Layout23& l) { l.ints2[2] = IRows(2, {0}); }, "a12"},
        {"a13 not empty", [](Layout23& l) { l.ints2[3] = IRows(2, {0}); }, "a13"},
        {"a2 shorter", [](Layout23& l) { l.ints1[0][0].pop_back(); }, "a2"},
        {"a2 missing", [](Layout23& l) { l.ints1[0].clear(); }, "a2"},
        {"a7 shorter",
         [](Layout23& l) {
             // Three columns for four edges.
             l.reals[1] = DRows(2, {0.0, 1.0, 2.0});
         },
         "a7"},
        {"a11 one row", [](Layout23& l) { l.ints2[1].pop_back(); }, "a11"},
        {"a8 other columns",
         [](Layout23& l) {
             l.reals[2] = DRows(3, {0.0, 0.0});
         },
         "a8"},
        {"vertex out of range", [](Layout23& l) { l.ints1[1][1][3] = 4; }, "a3"},
        {"vertex below -1", [](Layout23& l) { l.ints1[1][0][0] = -2; }, "a3"},
        {"one end -1", [](Layout23& l) { l.ints1[1][1][3] = -1; }, "a3"},
        {"straight edge without vertices", [](Layout23& l) { l.ints1[1][0][0] = l.ints1[1][1][0] = -1; },
         "a3"},
        {"straight edge of one point", [](Layout23& l) { l.ints1[1][1][0] = 0; }, "a3"},
        {"equal parameters", [](Layout23& l) { l.reals[1][1][2] = 0; }, "a7"},
        {"parameter not finite", [](Layout23& l) { l.reals[1][0][1] = std::nan(""); }, "a7"},
        {"negative radius",
         [](Layout23& l) {
             // Only edge 1 gets the negative radius; the zeros leave the other edges straight.
             l.reals[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, -1, 0, 0}};
         },
         "a8"},
        {"vertex not finite", [](Layout23& l) { l.vtx[0][1] = std::numeric_limits<double>::infinity(); },
         "a1"},
        {"domain without its boundary", [](Layout23& l) { l.ints2[1][0][0] = 3; }, "-"},
        {"curve object with a domain", [](Layout23&) {}, "", 1},
        {"type outside", [](Layout23&) {}, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout23 l = square23();
        c.edit(l);
        // With an empty expected text only the key and the space after it are compared, which is
        // how the two cases of a wrong type are checked.
        const std::string want = "Internal_geometry_error " + c.expected;
        EXPECT_EQ(refusal([&] { l.make(c.type); }).substr(0, want.size()), want);
    }
    // Empty tables of the other dimensions, with or without rows, are no refusal.
    Layout23 l = square23();
    // Rows without columns, unlike the one-column tables refused above, count as empty. The
    // checksum shows that they leave the part unchanged.
    l.ints1[2] = {{}, {}, {}};
    l.reals[3] = {{}, {}, {}, {}};
    l.ints2[3] = {{}, {}};
    EXPECT_EQ(l.make()->calculateCheckSum(), square23().make()->calculateCheckSum());
}

// The row tables as a DXF line or point hands them.
struct Layout31 {
    int type = 1;
    DRows v;
    // n1 has one entry per vertex and n2 one per edge.
    std::vector<int> n1, n2;
    IRows e1, e2;
    DRows d1;
    Curves curves;

    // Passes the tables by rows with a column count for each, whereas fromDxf passes the same
    // numbers as flat arrays with their total lengths.
    std::shared_ptr<Geom2> make() const {
        std::vector<const double*> vr, dr;
        std::vector<const int*> er, ud;
        int nv = 0, ne = 0, nd = 0, nu = 0;
        pointers(v, vr, nv);
        pointers(e1, er, ne);
        pointers(d1, dr, nd);
        pointers(e2, ud, nu);
        return GeomPrim::createTavrel2Part31(
            type, true, vr.data(), nv, n1.data(), static_cast<int>(n1.size()), er.data(), ne, dr.data(), nd,
            n2.data(), static_cast<int>(n2.size()), ud.data(), nu, curves, 1e-10);
    }
    // The part the DXF import makes of the same tables, flat.
    std::shared_ptr<Geom> fromDxf() const {
        // Joins the rows one after the other: {{1, 4}, {2, 6}} becomes 1, 4, 2, 6, all x before
        // all y. The element type is taken from the table, so one lambda serves doubles and ints.
        auto flat = [](const auto& m) {
            std::vector<typename std::decay_t<decltype(m)>::value_type::value_type> out;
            for (const auto& r : m)
                out.insert(out.end(), r.begin(), r.end());
            return out;
        };
        const auto fv = flat(v), fd = flat(d1);
        const auto fe = flat(e1), fu = flat(e2);
        std::shared_ptr<Geom> out;
        tavrelGeomUtil().createPart2FromDxf(
            out, type, true, fv.data(), static_cast<int>(fv.size()), n1.data(), static_cast<int>(n1.size()),
            fe.data(), static_cast<int>(fe.size()), fd.data(), static_cast<int>(fd.size()), n2.data(),
            static_cast<int>(n2.size()), fu.data(), static_cast<int>(fu.size()), curves, 1e-10);
        return out;
    }
};

// One edge from (1, 2) to (4, 6) on a line with direction (3, 4) over [0, 1], so that its end is
// (1 + 3, 2 + 4).
Layout31 dxfLine() {
    Layout31 l;
    l.v = {{1, 4}, {2, 6}};
    l.n1 = {-1, -1};
    l.e1 = {{0}, {1}};
    l.d1 = {{0.0}, {1.0}};
    l.n2 = {0};
    l.e2 = {{0}, {0}};
    l.curves = {std::make_shared<qntavrel::TavrelLine2>(DVec2(1, 2), DVec2(3, 4), 0.0, 1.0)};
    return l;
}

TEST_F(Tavrel2Tables, RowTablesAreTheDxfReadersParts) {
    const Layout31 line = dxfLine();
    const std::shared_ptr<Geom2> g = line.make();
    EXPECT_EQ(g->getNumVtx(), 2);
    EXPECT_EQ(g->getNumEdg(), 1);
    EXPECT_EQ(g->getType(), 1);
    Array<double, 2> par;
    g->getEdgParam(par);
    EXPECT_EQ(par(0, 0), 0.0);
    EXPECT_EQ(par(1, 0), 1.0);
    expectNear(at(*g, 0, 0.0), DVec2(1, 2));
    // Halfway along, (1 + 0.5 * 3, 2 + 0.5 * 4) = (2.5, 4).
    expectNear(at(*g, 0, 0.5), DVec2(2.5, 4));
    expectNear(at(*g, 0, 1.0), DVec2(4, 6));
    EXPECT_EQ(g->calculateCheckSum(), line.fromDxf()->calculateCheckSum());

    // A single vertex with no edges at all: the edge tables stay empty, and the vertex has to come
    // out isolated.
    Layout31 point;
    point.type = 0;
    point.v = {{3}, {4}};
    point.n1 = {0};
    const std::shared_ptr<Geom2> p = point.make();
    EXPECT_EQ(p->getNumVtx(), 1);
    EXPECT_EQ(p->getNumEdg(), 0);
    EXPECT_TRUE(partOf(p).table().vertices[0].isolated);
    EXPECT_EQ(p->calculateCheckSum(), point.fromDxf()->calculateCheckSum());

    // The reader's own refusals, unchanged.
    Layout31 badType = line, oneEnd = line;
    badType.type = 3;
    oneEnd.e1 = {{0}, {-1}};
    for (const Layout31* l : {&badType, &oneEnd}) {
        const std::string ours = refusal([&] { l->make(); });
        EXPECT_EQ(ours.substr(0, 23), "Internal_geometry_error");
        // The whole text is compared, so key, parameter and detail must all agree between the two
        // ways in.
        EXPECT_EQ(ours, refusal([&] { l->fromDxf(); }));
    }
    EXPECT_NE(refusal([&] { oneEnd.make(); }).find("edgeVtx[0]"), std::string::npos);
}

// Reads each part through its getters and builds a new one from them, which has to have the same
// table down to the curve objects.
TEST_F(Tavrel2Tables, GettersOutputGivesThePartBack) {
    std::vector<table2test::Named> fixtures = table2test::fixtures();
    // An edge with an alternative interval, and voids not labelled.
    Part2Table alt = table2test::square();
    alt.edges[1].alt0 = 0.25;
    alt.edges[1].alt1 = 0.75;
    fixtures.push_back({"alternative interval", alt});
    for (const auto& [name, table] : fixtures) {
        for (bool labeled : {true, false}) {
            SCOPED_TRACE(testing::Message() << name << (labeled ? "" : ", voids not labelled"));
            const std::shared_ptr<Tavrel2Part> p = table2test::part(table);
            qnbase::Prop prop;
            // The label flag is an argument of its own and not part of the tables, so the table
            // must come back equal for both values.
            const std::shared_ptr<Geom2> q = make32(gettersOf(*p), p->getType(), labeled, prop);
            expectSameTable(partOf(q).table(), p->table());
            EXPECT_EQ(q->voidsAreLabeled(), labeled);
            // The checksums are compared only when both parts carry the same label flag.
            if (labeled == p->voidsAreLabeled()) {
                EXPECT_EQ(q->calculateCheckSum(), p->calculateCheckSum());
            }
        }
    }
}

TEST_F(Tavrel2Tables, ExchangeTablesRefusals) {
    const std::shared_ptr<Geom2> square = square23().make();
    const Layout32 good = gettersOf(partOf(square));
    struct Case {
        const char* name;
        std::function<void(Layout32&)> edit;
        std::string expected; // the parameter (or "-" and the detail) the refusal begins with
    };
    // The edits act on the tables of the unit square, with four vertices, four edges and four
    // curves. Index 4 is therefore the first one out of range, and a lower end of 2 exceeds the
    // upper end 1 of the interval.
    const std::vector<Case> cases = {
        {"vertex doubles of 3 rows", [](Layout32& l) { l.vtxDbl.resize(3, 4); }, "vtxDbl"},
        {"vertex ints of other columns", [](Layout32& l) { l.vtxInt.resize(2, 3); }, "vtxInt"},
        {"edge doubles of 3 rows", [](Layout32& l) { l.edgDbl.resize(3, 4); }, "edgDbl"},
        {"edge ints of 5 rows", [](Layout32& l) { l.edgInt.resize(5, 4); }, "edgInt"},
        {"vertex out of range", [](Layout32& l) { l.edgInt(1, 2) = 4; }, "edgInt"},
        {"sense 0", [](Layout32& l) { l.edgInt(3, 0) = 0; }, "edgInt"},
        {"interval decreasing", [](Layout32& l) { l.edgDbl(0, 1) = 2; }, "edgDbl"},
        {"isolation flag 2", [](Layout32& l) { l.vtxInt(0, 0) = 2; }, "vtxInt"},
        {"isolated vertex on an edge", [](Layout32& l) { l.vtxInt(0, 3) = 1; }, "vtxInt"},
        {"curve out of range", [](Layout32& l) { l.edgInt(2, 3) = 4; }, "- edgeCurve[3]"},
        {"empty curve", [](Layout32& l) { l.curves[2].reset(); }, "- curves[2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting a curve in this copy empties only the copy's pointer; the curve itself stays
        // with good, which is used again below.
        Layout32 l = good;
        c.edit(l);
        const std::string want = "Internal_geometry_error " + c.expected;
        EXPECT_EQ(refusal([&] { make32(l); }).substr(0, want.size()), want);
    }

    // "gtol": absent or 0 the default, negative or not finite refused.
    for (double gtol : {0.0, 1e-6, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(gtol);
        qnbase::Prop prop;
        prop.setDouble("gtol", gtol);
        // NaN already fails gtol >= 0, but infinity passes it, so the finiteness test is needed to
        // send infinity to the refusal branch.
        if (gtol >= 0 && std::isfinite(gtol))
            EXPECT_EQ(make32(good, 2, true, prop)->getGTol(), gtol == 0 ? 1e-10 : gtol);
        else
            EXPECT_EQ(refusal([&] { make32(good, 2, true, prop); }).substr(0, 28),
                      "Internal_geometry_error gtol");
    }
    // An empty part from empty tables, with or without their rows.
    Layout32 none;
    EXPECT_EQ(make32(none, 0)->getNumVtx(), 0);
    // Now two of the tables have their rows but no columns while the others have neither, and the
    // part must still be accepted as empty.
    none.vtxDbl.resize(2, 0);
    none.edgInt.resize(6, 0);
    EXPECT_EQ(make32(none, 0)->getNumEdg(), 0);
}

} // namespace
