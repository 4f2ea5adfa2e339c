// Tests of the kernel parts' exchange tables, checked column by column against the tables the
// parts were built from, and of the split of a 2-D part into one curve object per edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "prop.h"
#include "real/parttables.h"
#include "real/tavrel2tables.h"
#include "serialtestutil.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "transform.h"

namespace {

using qntavrel::Part2Table;
using qntavrel::Part3Table;
using serialtest::thrown;

// Voids have negative labels; without keepNegative they are reported as the exterior, so -1
// becomes 0, while domain numbers pass unchanged.
int label(int l, bool keepNegative) {
    return keepNegative ? l : std::max(l, 0);
}

// Position of m among the distinct non-empty pointers of list, in order of first appearance.
template <class P> int firstUseIndex(std::vector<const void*>& seen, const P& m) {
    // The list seen grows as the function is called, so it must be empty before a new walk over
    // the entities. Pointers a, b, a and an empty one give 0, 1, 0 and -1.
    if (!m)
        return -1;
    // Objects are compared by address: two equal but separate curves get two numbers, and only a
    // truly shared one is listed once.
    const auto it = std::find(seen.begin(), seen.end(), m.get());
    if (it != seen.end())
        return static_cast<int>(it - seen.begin());
    seen.push_back(m.get());
    return static_cast<int>(seen.size()) - 1;
}

// The square [0, 3]^2 around the void [1, 2]^2 holding an isolated vertex, with two edges of
// the outer square on one shared line.
Part2Table squareWithVoidVertex() {
    Part2Table t = table2test::squareWithVoid();
    // The square with its void has 8 vertices, so this one gets index 8; its domain -1 is the
    // void.
    t.vertices.push_back({{1.5, 1.5}, true, -1});
    // Edges 0 and 2 now hold the same curve object, which leaves 7 distinct curves for 8 edges.
    // Edge 2 gets its own range and sense, so a table that took these from the curve instead of
    // the edge would be noticed.
    t.edges[2].curve = t.edges[0].curve;
    t.edges[2].t0 = -1.0, t.edges[2].t1 = 0.0, t.edges[2].sense = -1;
    return t;
}

// blockWithVoid with a vertex and an edge isolated in the void.
Part3Table blockWithVoidEntities() {
    Part3Table t = parttest::blockWithVoid();
    // One Vertex object is filled and pushed three times. Each push stores a copy, so the later
    // ones carry over the isolation flag and the domain unless they are reset.
    Part3Table::Vertex v;
    v.point = {1.5, 1.5, 1.5};
    v.isolated = true;
    v.domain = -1;
    t.vertices.push_back(v);
    v.point = {1.2, 1.2, 1.2};
    t.vertices.push_back(v);
    v.point = {1.2, 1.8, 1.2};
    t.vertices.push_back(v);
    // The last two vertices are ends of the new edge, so they are not isolated themselves and have
    // no domain of their own; only the first one stays isolated in the void.
    t.vertices[t.vertices.size() - 2].isolated = t.vertices.back().isolated = false;
    t.vertices[t.vertices.size() - 2].domain = t.vertices.back().domain = 0;
    Part3Table::Edge e;
    // The edge runs between the last two vertices, 17 and 18, after the block's 16 and the
    // isolated vertex 16.
    e.start = static_cast<int>(t.vertices.size()) - 2;
    e.end = e.start + 1;
    // The line starts at (1.2, 1.2, 1.2) and moves 0.6 in y over the range 0 to 1, so it ends at
    // (1.2, 1.8, 1.2), the point of the second end vertex.
    e.curve = std::make_shared<qntavrel::TavrelLine3>(qnvec::DVec3(1.2, 1.2, 1.2), qnvec::DVec3(0, 0.6, 0),
                                                      0.0, 1.0);
    e.isolated = true;
    // A negative domain on an isolated edge makes the difference between kept and hidden void
    // labels visible in the edge table too.
    e.domain = -1;
    t.edges.push_back(e);
    return t;
}

// Checks the exchange tables of part p against the table it was built from, with and without
// negative labels: the vertex rows (dims coordinates, isolation, domain) and per edge its
// parameters, ends, curve by first use and sense; edgeRest(edge, ed, ei, i, keep) checks the
// edge columns that only its dimension has. curves takes the part's curves.
template <class Part, class Curve, class EdgeRest>
void expectTablesFollowPart(const Part& p, const std::string& name, std::size_t dims, std::size_t edgeDoubles,
                            std::size_t edgeInts, std::vector<std::shared_ptr<Curve>>& curves,
                            EdgeRest edgeRest) {
    const auto& t = p.table();
    const int nv = p.getNumVtx(), ne = p.getNumEdg();
    Array<double, 2> vd, ed;
    p.getVtxDbl(vd);
    p.getEdgDbl(ed);
    // The first extent counts the columns of data per entity and the second the entities. These
    // checks are fatal because the loops below index the arrays without a test of their own.
    ASSERT_EQ(vd.extent(0), dims);
    ASSERT_EQ(vd.extent(1), static_cast<std::uint64_t>(nv));
    ASSERT_EQ(ed.extent(0), edgeDoubles);
    ASSERT_EQ(ed.extent(1), static_cast<std::uint64_t>(ne));
    // The curve list is fetched once, before the loop: it does not depend on how negative labels
    // are written.
    p.getCurves(curves);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(testing::Message() << name << (keep ? ", negative labels kept" : ""));
        Array<int, 2> vi, ei;
        p.getVtxInt(vi, keep);
        p.getEdgInt(ei, keep);
        ASSERT_EQ(vi.extent(0), 2u);
        ASSERT_EQ(ei.extent(0), edgeInts);
        ASSERT_EQ(ei.extent(1), static_cast<std::uint64_t>(ne));
        for (int i = 0; i < nv; ++i) {
            const auto& v = t.vertices[static_cast<std::size_t>(i)];
            for (std::size_t k = 0; k < dims; ++k)
                EXPECT_EQ(vd(k, i), v.point[static_cast<int>(k)]);
            EXPECT_EQ(vi(0, i), v.isolated ? 1 : 0);
            // The domain is reported only for isolated vertices; a vertex used by an edge gives 0,
            // whatever the flag says.
            EXPECT_EQ(vi(1, i), v.isolated ? label(v.domain, keep) : 0);
        }
        // A new list for each pass, so the numbering starts from 0 again and must come out the
        // same with and without negative labels.
        std::vector<const void*> seen;
        for (int i = 0; i < ne; ++i) {
            const auto& e = t.edges[static_cast<std::size_t>(i)];
            EXPECT_EQ(ed(0, i), e.t0);
            EXPECT_EQ(ed(1, i), e.t1);
            EXPECT_EQ(ei(0, i), e.start);
            EXPECT_EQ(ei(1, i), e.end);
            // The expected curve number is worked out here independently, by walking the edges in
            // order, and then compared with the one the part wrote.
            const int k = firstUseIndex(seen, e.curve);
            EXPECT_EQ(ei(2, i), k);
            // An edge may have no curve; its column then holds -1 and there is no entry in the
            // curve list to compare.
            if (k >= 0) {
                EXPECT_EQ(curves.at(static_cast<std::size_t>(k)).get(), e.curve.get());
            }
            EXPECT_EQ(ei(3, i), e.sense);
            edgeRest(e, ed, ei, i, keep);
        }
        // After the walk, seen holds each used curve once, so equal sizes mean that the part lists
        // no curve twice and none that no edge uses.
        EXPECT_EQ(curves.size(), seen.size());
    }
}

// The manifold types of a part list its manifolds' class identifiers from position at on.
template <class M>
void expectTypes(const std::vector<std::string>& types, std::size_t at,
                 const std::vector<std::shared_ptr<M>>& manifolds) {
    // The offset lets one type list be checked in sections, for instance surfaces that follow the
    // curves. Reading through at turns a list that is too short into an exception instead of an
    // invalid read.
    for (std::size_t k = 0; k < manifolds.size(); ++k)
        EXPECT_EQ(types.at(at + k), manifolds[k]->getClassID());
}

TEST(TavrelExchangeTables, TwoDimensionalTablesFollowTheParts) {
    struct Case {
        std::string name;
        Part2Table table;
    };
    const std::vector<Case> cases = {{"square", table2test::square()},
                                     {"square with void vertex", squareWithVoidVertex()},
                                     {"inner entities", table2test::squareWithInnerEntities()},
                                     {"curve object", table2test::curveObject()},
                                     {"point object", table2test::pointObject()},
                                     {"spline and half circle", table2test::splineBounded()}};
    for (const Case& c : cases) {
        const auto p = table2test::part(c.table);
        // In a 2-D part the primitive entities are the edges; the split further down counts on
        // this for its number of pieces.
        EXPECT_EQ(p->getNumPrimEnt(), p->getNumEdg());
        std::vector<std::shared_ptr<TavrelCurve2>> curves;
        // A 2-D part writes 2 coordinates per vertex, and 4 real and 6 integer values per edge.
        // The first 2 real and 4 integer columns are common to both dimensions; the callback
        // checks the rest.
        expectTablesFollowPart(*p, c.name, 2, 4, 6, curves,
                               [](const Part2Table::Edge& e, const Array<double, 2>& ed,
                                  const Array<int, 2>& ei, int i, bool keep) {
                                   // NaN never compares equal, even to itself, so the check is
                                   // whether table and edge agree on having a value at all.
                                   EXPECT_EQ(std::isnan(ed(2, i)), std::isnan(e.alt0));
                                   EXPECT_EQ(std::isnan(ed(3, i)), std::isnan(e.alt1));
                                   EXPECT_EQ(ei(4, i), label(e.up, keep));
                                   EXPECT_EQ(ei(5, i), label(e.down, keep));
                               });
        std::vector<std::string> types;
        p->getMfdTypes(types);
        // A 2-D part has no surfaces, so its types are exactly its curves, in the same order.
        ASSERT_EQ(types.size(), curves.size());
        expectTypes(types, 0, curves);
    }
    // The shared line of the square with its void is listed once, and the void label shows
    // only on request.
    const auto p = table2test::part(squareWithVoidVertex());
    std::vector<std::shared_ptr<TavrelCurve2>> curves;
    p->getCurves(curves);
    EXPECT_EQ(curves.size(), 7u);
    Array<int, 2> vi;
    p->getVtxInt(vi, true);
    // Vertex 8 is the one isolated in the void; the same entry is read again without negative
    // labels and must give 0.
    EXPECT_EQ(vi(1, 8), -1);
    p->getVtxInt(vi, false);
    EXPECT_EQ(vi(1, 8), 0);
}

// Rows r of a table of T as the part writes them row by row, n entries each.
template <class T, class Write>
std::vector<std::vector<T>> rowsOf(std::size_t rows, int n, Write write) {
    // The storage is sized completely before the row pointers are taken, and it is not resized
    // afterwards, so the pointers stay valid while write fills the rows.
    std::vector<std::vector<T>> out(rows, std::vector<T>(static_cast<std::size_t>(n)));
    std::vector<T*> at;
    for (auto& r : out) at.push_back(r.data());
    write(at.data());
    return out;
}

// The row forms of the four tables hold the tables' entries (NaN where they have NaN).
void expectRowsMatch(const qntavrel::Tavrel2Part& p) {
    // Each table can be read in two ways, as one array or through row pointers. Here one form is
    // checked against the other, so the arrays have to be verified against the part separately.
    const int nv = p.getNumVtx(), ne = p.getNumEdg();
    Array<double, 2> vd, ed;
    p.getVtxDbl(vd);
    p.getEdgDbl(ed);
    const auto vr = rowsOf<double>(2, nv, [&](double* const* r) { p.getVtxDbl(r); });
    const auto er = rowsOf<double>(4, ne, [&](double* const* r) { p.getEdgDbl(r); });
    // Needed because the alternative edge parameters may be NaN, which a plain comparison would
    // report as a difference.
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (int i = 0; i < nv; ++i)
        for (int k = 0; k < 2; ++k) EXPECT_TRUE(same(vr[k][i], vd(k, i))) << "vertex " << i << " row " << k;
    for (int i = 0; i < ne; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(same(er[k][i], ed(k, i))) << "edge " << i << " row " << k;
    // Both label modes are compared, as each form takes the flag itself and could treat voids
    // differently.
    for (bool keep : {false, true}) {
        Array<int, 2> vi, ei;
        p.getVtxInt(vi, keep);
        p.getEdgInt(ei, keep);
        const auto vir = rowsOf<int>(2, nv, [&](int* const* r) { p.getVtxInt(r, keep); });
        const auto eir = rowsOf<int>(6, ne, [&](int* const* r) { p.getEdgInt(r, keep); });
        for (int i = 0; i < nv; ++i)
            for (int k = 0; k < 2; ++k) EXPECT_EQ(vir[k][i], vi(k, i)) << "vertex " << i << " row " << k;
        for (int i = 0; i < ne; ++i)
            for (int k = 0; k < 6; ++k) EXPECT_EQ(eir[k][i], ei(k, i)) << "edge " << i << " row " << k;
    }
}

// The curve numbering is made once per table: after a transform (new curves) and after an
// assignment (other edges), the tables, the row forms and the curve list follow the new table.
TEST(TavrelExchangeTables, TwoDimensionalTablesFollowTableChanges) {
    const auto p = table2test::part(squareWithVoidVertex());
    std::vector<std::shared_ptr<TavrelCurve2>> before, curves;
    // Reading before the table changes matters: it makes the part build its curve numbering, so
    // that an outdated one would show up in the checks that follow.
    p->getCurves(before);
    expectRowsMatch(*p);
    Array<double, 2> M(3, 3);
    // The loop makes twice the identity, and resetting the last entry to 1 leaves a homogeneous
    // 2-D matrix that scales by 2 in x and y.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M(i, j) = i == j ? 2.0 : 0.0;
    M(2, 2) = 1.0;
    qnbase::Prop in, out;
    p->transform(qngeom::Transform(M, false), in, out);
    auto rest = [](const Part2Table::Edge& e, const Array<double, 2>&, const Array<int, 2>& ei, int i, bool keep) {
        EXPECT_EQ(ei(4, i), label(e.up, keep));
        EXPECT_EQ(ei(5, i), label(e.down, keep));
    };
    expectTablesFollowPart(*p, "transformed", 2, 4, 6, curves, rest);
    ASSERT_EQ(curves.size(), before.size());
    // The transform must put new curve objects in the table. Getting an old pointer back would
    // mean that the list was still the one made before the change.
    for (std::size_t k = 0; k < curves.size(); ++k) EXPECT_NE(curves[k].get(), before[k].get());
    expectRowsMatch(*p);
    *p = *table2test::part(table2test::splineBounded());
    // The assigned table has other edges and curves, so a numbering kept from the transformed
    // square would fail in the sizes or in the curve column.
    expectTablesFollowPart(*p, "assigned", 2, 4, 6, curves, rest);
    expectRowsMatch(*p);
}

TEST(TavrelExchangeTables, ThreeDimensionalTablesFollowTheParts) {
    struct Case {
        std::string name;
        Part3Table table;
    };
    // The cases cover a curve and a surface used by several entities, entities isolated in a
    // domain and in a void, an edge without a curve, and a face closed along a seam.
    const std::vector<Case> cases = {
        {"cube", parttest::cube()},
        {"cylinder", qntavrel::makeCylinder({0, 0, 0}, {0, 0, 1}, 1.0, 2.0)},
        {"sphere", qntavrel::makeSphere({0, 0, 0}, 1.0)},
        {"block with void entities", blockWithVoidEntities()},
        {"inner entities", parttest::cubeWithInnerEntities()},
        {"edge without curve", parttest::curveObject({{0, 0, 0}, {0.5, 0.5, 0}, {1, 0, 0}})},
        {"seam tube", parttest::seamTube()}};
    for (const Case& c : cases) {
        const auto p = parttest::part(c.table);
        std::vector<std::shared_ptr<TavrelCurve3>> curves;
        // A 3-D part writes 3 coordinates per vertex, and 2 real and 5 integer values per edge.
        // The last integer is the domain, given only for isolated edges.
        expectTablesFollowPart(
            *p, c.name, 3, 2, 5, curves,
            [](const Part3Table::Edge& e, const Array<double, 2>&, const Array<int, 2>& ei, int i,
               bool keep) { EXPECT_EQ(ei(4, i), e.isolated ? label(e.domain, keep) : 0); });
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<TavrelSurf>> surfaces;
        std::vector<std::string> types;
        p->getSurfaces(surfaces);
        p->getMfdTypes(types);
        // Surfaces are numbered by first use over the faces, as the curves are over the edges,
        // with a list of their own.
        std::vector<const void*> seen;
        for (const auto& f : p->table().faces) {
            const int k = firstUseIndex(seen, f.surface);
            // Faces that share a surface arrive at the same k and so at the same entry; a face
            // without one would give -1 and make at throw.
            EXPECT_EQ(surfaces.at(static_cast<std::size_t>(k)).get(), f.surface.get());
        }
        EXPECT_EQ(surfaces.size(), seen.size());
        ASSERT_EQ(types.size(), curves.size() + surfaces.size());
        expectTypes(types, 0, curves);
        // In 3-D the type list holds the curves first and the surfaces after them, hence the
        // offset by the number of curves.
        expectTypes(types, curves.size(), surfaces);
    }
    // The sphere's eight octants share one surface.
    const auto sphere = parttest::part(qntavrel::makeSphere({0, 0, 0}, 1.0));
    std::vector<std::shared_ptr<TavrelSurf>> surfaces;
    sphere->getSurfaces(surfaces);
    EXPECT_EQ(surfaces.size(), 1u);
    // The void labels of the isolated vertex and edge show only on request.
    const auto p = parttest::part(blockWithVoidEntities());
    Array<int, 2> vi, ei;
    p->getVtxInt(vi, true);
    p->getEdgInt(ei, true);
    // The block with its void brings 16 vertices and 24 edges, so the first added vertex has index
    // 16 and the added edge index 24.
    EXPECT_EQ(vi(1, 16), -1);
    EXPECT_EQ(ei(4, 24), -1);
    p->getVtxInt(vi, false);
    p->getEdgInt(ei, false);
    EXPECT_EQ(vi(1, 16), 0);
    EXPECT_EQ(ei(4, 24), 0);
}

TEST(TavrelSplitToPrim, SquareGivesFourLinesWithItsEndPoints) {
    const auto square = table2test::part(table2test::square());
    std::vector<std::shared_ptr<Geom>> pieces;
    // The caller supplies the pieces: one empty 2-D part for each primitive entity, which
    // splitToPrim then fills in place.
    for (int i = 0; i < square->getNumPrimEnt(); ++i)
        pieces.push_back(std::make_shared<qntavrel::Tavrel2Part>());
    // A second list of the same pointers, kept to prove that the objects passed in were filled and
    // not replaced by new ones.
    std::vector<std::shared_ptr<Geom>> held = pieces;
    qnbase::Prop in, out;
    square->splitToPrim(in, out, pieces);
    ASSERT_EQ(pieces.size(), 4u);
    const Part2Table& t = square->table();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].get(), held[i].get());
        const auto& piece = dynamic_cast<const qntavrel::Tavrel2Part&>(*pieces[i]);
        const Part2Table& pt = piece.table();
        EXPECT_EQ(piece.getType(), 1);
        EXPECT_EQ(piece.getGTol(), square->getGTol());
        ASSERT_EQ(pt.vertices.size(), 2u);
        ASSERT_EQ(pt.edges.size(), 1u);
        const auto& e = pt.edges[0];
        const auto& src = t.edges[i];
        // The piece shares the curve object with the square; only the vertices and the edge entry
        // are its own.
        EXPECT_EQ(e.curve.get(), src.curve.get());
        EXPECT_NE(dynamic_cast<const qntavrel::TavrelLine2*>(e.curve.get()), nullptr);
        EXPECT_EQ(e.t0, src.t0);
        EXPECT_EQ(e.t1, src.t1);
        EXPECT_EQ(e.sense, src.sense);
        // A curve object bounds no domain, so the label 1 that the square's edge carries on one
        // side must not be taken over.
        EXPECT_EQ(e.up, 0);
        EXPECT_EQ(e.down, 0);
        // Each piece numbers its vertices anew as 0 and 1, so the ends are compared by coordinates
        // reached through each table's own indices, not by the indices themselves.
        EXPECT_EQ(pt.vertices[static_cast<std::size_t>(e.start)].point.x,
                  t.vertices[static_cast<std::size_t>(src.start)].point.x);
        EXPECT_EQ(pt.vertices[static_cast<std::size_t>(e.start)].point.y,
                  t.vertices[static_cast<std::size_t>(src.start)].point.y);
        EXPECT_EQ(pt.vertices[static_cast<std::size_t>(e.end)].point.x,
                  t.vertices[static_cast<std::size_t>(src.end)].point.x);
        EXPECT_EQ(pt.vertices[static_cast<std::size_t>(e.end)].point.y,
                  t.vertices[static_cast<std::size_t>(src.end)].point.y);
        EXPECT_NO_THROW(piece.checkValidity());
    }
    // Splitting only reads the square: it still has its four edges and is still a solid.
    EXPECT_EQ(square->getNumEdg(), 4);
    EXPECT_EQ(square->getType(), 2);
}

TEST(TavrelSplitToPrim, BadListsAreRefusedBeforeAnyPieceChanges) {
    const auto square = table2test::part(table2test::square());
    auto fresh = [] { return std::make_shared<qntavrel::Tavrel2Part>(); };
    // Held in variables because these objects are needed again: same appears twice in one list,
    // and full is checked at the end for being unchanged.
    const auto same = fresh();
    const auto full = table2test::part(table2test::curveObject());
    struct Case {
        std::string name;
        std::vector<std::shared_ptr<Geom>> list;
        std::string param;
        std::string value;
    };
    // The square needs exactly 4 pieces. A wrong number is reported as the count, any other fault
    // as the index of the entry; for a repeated piece that is its second place, 2 and not 1.
    const std::vector<Case> cases = {
        {"three pieces", {fresh(), fresh(), fresh()}, "Pieces", "3"},
        {"five pieces", {fresh(), fresh(), fresh(), fresh(), fresh()}, "Pieces", "5"},
        {"empty pointer", {fresh(), nullptr, fresh(), fresh()}, "Piece", "1"},
        {"3-D part", {fresh(), fresh(), parttest::part(Part3Table{}), fresh()}, "Piece", "2"},
        {"non-empty part", {fresh(), fresh(), fresh(), full}, "Piece", "3"},
        {"the part itself", {square, fresh(), fresh(), fresh()}, "Piece", "0"},
        {"one piece twice", {fresh(), same, same, fresh()}, "Piece", "2"},
    };
    qnbase::Prop in, out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = thrown([&] { square->splitToPrim(in, out, c.list); });
        EXPECT_EQ(t.key, "Internal_geometry_error");
        EXPECT_EQ(t.param(c.param), c.value);
        // Most bad entries stand behind good ones, so a split that filled pieces while still
        // checking would leave an edge in an earlier piece. full and square are left out because
        // they are not empty to begin with.
        for (const auto& g : c.list)
            if (g && g != full && g != square) {
                EXPECT_EQ(g->getNumEnt(0) + g->getNumEnt(1), 0);
            }
    }
    EXPECT_EQ(full->getNumEdg(), 3);
    EXPECT_EQ(square->getNumEdg(), 4);
}

} // namespace
