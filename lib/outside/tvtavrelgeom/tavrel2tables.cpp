// The 2-D parts made from the Java model's tables.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "geomcurve2.h"
#include "geomprim.h"
#include "prop.h"
#include "tavrel2part.h"
#include "tavrelcurve2.h"
#include "tavrelmanifolds.h"

namespace qngeom {

namespace {

using qntavrel::Part2Table;
using qntavrel::Tavrel2Part;
using qnvec::DVec2;

// Being noreturn lets columnsOf end in a call to it without a return value, and lets the callers
// go on after a check without an else branch.
[[noreturn]] void bad(const char* table, int column, const std::string& detail) {
    QN_THROW("Internal_geometry_error", table, column, detail);
}

// One table of rows: the start address of each row and their common length.
template <class T> struct Rows {
    const T* const* rows = nullptr;
    int nRows = 0;
    int cols = 0;
    T at(int r, int c) const { return rows[r][c]; }
};

// Table d of a per-dimension list; a dimension the lists do not reach is empty.
template <class T>
Rows<T> rowsOf(const std::vector<std::vector<const T*>>& rows, const std::vector<int>& cols, std::size_t d) {
    // Row addresses and the column count are looked up separately, so a list that is too short
    // leaves its half at the defaults: null rows, or 0 columns. The checks below rely on 0 columns
    // meaning an absent table.
    Rows<T> r;
    if (d < rows.size()) {
        r.rows = rows[d].data();
        r.nRows = static_cast<int>(rows[d].size());
    }
    if (d < cols.size())
        r.cols = cols[d];
    return r;
}

// t holds at least nRows rows of n columns.
template <class T> void expect(const Rows<T>& t, int nRows, int n, const char* name) {
    if (t.cols != n)
        bad(name, t.cols, std::to_string(t.cols) + " columns where " + std::to_string(n) + " are expected");
    // A table without columns is never read, so its row list may be missing or hold null pointers.
    // The return has to stand before the row checks for that.
    if (n == 0)
        return;
    if (t.nRows < nRows)
        bad(name, 0, std::to_string(nRows) + " rows expected");
    for (int r = 0; r < nRows; ++r)
        if (!t.rows[r])
            bad(name, 0, "row " + std::to_string(r) + " missing");
}

// Looks at the column count alone: rows may be present as long as they have no columns.
template <class T> void expectEmpty(const Rows<T>& t, const char* name) {
    if (t.cols != 0)
        bad(name, t.cols, "must be empty for a 2-D part");
}

void checkVertex(int v, int nVtx, const char* table, int column) {
    // The value -1 passes, since it marks an end without a vertex. With nVtx = 4 the accepted
    // range is -1 to 3.
    if (v < -1 || v >= nVtx)
        bad(table, column, "vertex " + std::to_string(v) + " out of range");
}

// Rows of one table copied out of a column-major exchange array, with their start addresses.
template <class T> struct RowCopy {
    std::vector<std::vector<T>> rows;
    std::vector<const T*> starts;
    RowCopy(std::size_t nRows, std::size_t n) : rows(nRows, std::vector<T>(n)) {
        // The addresses are taken after all rows have their final size. Writing elements
        // afterwards is fine, but resizing a row, or copying the struct, would leave starts
        // pointing into storage that is not its own.
        for (const auto& r : rows)
            starts.push_back(r.data());
    }
    const T* const* get() const { return starts.data(); }
};

// A table of the exchange layout: rows x n, or empty (0 x 0) when n is 0.
template <class T> int columnsOf(const Array<T, 2>& a, std::initializer_list<int> rows, const char* name) {
    // Extents are compared as unsigned 64-bit numbers, and n is bounded first, so the narrowing to
    // int below loses nothing.
    const std::uint64_t r = a.extent(0), n = a.extent(1);
    if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        bad(name, -1, "too many columns");
    if (n == 0 && r == 0)
        return 0;
    // A table with an accepted row count and no columns also passes and gives 0. Where several row
    // counts are accepted, as with 2 or 4 for edgDbl, the caller reads the extent again to learn
    // which one it got.
    for (int want : rows)
        if (r == static_cast<std::uint64_t>(want))
            return static_cast<int>(n);
    bad(name, static_cast<int>(n), std::to_string(r) + " rows");
}

} // namespace

// Builds a part from tables that carry no curves. The edge count is the column count of a3, and a
// curve is made for each edge: a circle where a8 gives a positive radius, otherwise a line through
// the two vertices. The row pointers go on to tableFromRows unchanged, next to the new curves.
std::shared_ptr<Geom2> GeomPrim::createTavrel2Part23(
    int type, bool voidsLabeled, const std::vector<const double*>& vtx, int nVtx,
    const std::vector<std::vector<const int*>>& ints1, const std::vector<int>& ints1Cols,
    const std::vector<std::vector<const double*>>& reals, const std::vector<int>& realsCols,
    const std::vector<std::vector<const int*>>& ints2, const std::vector<int>& ints2Cols) {
    const Rows<double> a1{vtx.data(), static_cast<int>(vtx.size()), nVtx};
    const Rows<int> a2 = rowsOf(ints1, ints1Cols, 0), a3 = rowsOf(ints1, ints1Cols, 1);
    const Rows<double> a7 = rowsOf(reals, realsCols, 1), a8 = rowsOf(reals, realsCols, 2);
    const Rows<int> a11 = rowsOf(ints2, ints2Cols, 1);
    expectEmpty(rowsOf(ints1, ints1Cols, 2), "a4");
    expectEmpty(rowsOf(ints1, ints1Cols, 3), "a5");
    expectEmpty(rowsOf(reals, realsCols, 0), "reals0");
    expectEmpty(rowsOf(reals, realsCols, 3), "a9");
    expectEmpty(rowsOf(ints2, ints2Cols, 0), "a10");
    expectEmpty(rowsOf(ints2, ints2Cols, 2), "a12");
    expectEmpty(rowsOf(ints2, ints2Cols, 3), "a13");
    // Needed apart from expect: a1 takes its column count from nVtx itself, so a negative count
    // would match itself there.
    if (nVtx < 0)
        bad("a1", nVtx, "negative column count");
    expect(a1, 2, nVtx, "a1");
    expect(a2, 1, nVtx, "a2");
    const int nEdg = a3.cols;
    // Must come before the edge count is cast to std::size_t for the vectors, where a negative
    // number would turn into a huge size.
    if (nEdg < 0)
        bad("a3", nEdg, "negative column count");
    expect(a3, 2, nEdg, "a3");
    expect(a7, 2, nEdg, "a7");
    expect(a11, 2, nEdg, "a11");
    // The circle table is optional as a whole. Once it has columns it must cover all edges, with
    // centre x, centre y and radius as its three rows.
    const bool circles = a8.cols != 0;
    if (circles)
        expect(a8, 3, nEdg, "a8");

    // Each edge its own curve through its vertices over its parameters; the reader of row
    // tables then makes the part with its rules.
    std::vector<std::shared_ptr<GeomCurve2>> curves(static_cast<std::size_t>(nEdg));
    std::vector<int> curveOf(static_cast<std::size_t>(nEdg));
    for (int i = 0; i < nEdg; ++i) {
        const int s = a3.at(0, i), t = a3.at(1, i);
        checkVertex(s, nVtx, "a3", i);
        checkVertex(t, nVtx, "a3", i);
        // Both ends or neither: an edge with two -1 ends can still become a circle below, but a
        // single open end has no meaning here.
        if ((s < 0) != (t < 0))
            bad("a3", i, "one end without vertex");
        // The parameters may decrease from start to end. The curve gets the ordered interval,
        // while a7 still hands the original order to the reader, which takes the edge's sense from
        // it.
        const double p0 = a7.at(0, i), p1 = a7.at(1, i);
        if (!std::isfinite(p0) || !std::isfinite(p1) || p0 == p1)
            bad("a7", i, "parameters not finite or equal");
        const double lo = std::min(p0, p1), hi = std::max(p0, p1);
        curveOf[static_cast<std::size_t>(i)] = i;
        std::shared_ptr<GeomCurve2>& curve = curves[static_cast<std::size_t>(i)];
        // Radius 0 marks a straight edge within a table that also holds circles, and a missing
        // table makes all edges straight.
        const double radius = circles ? a8.at(2, i) : 0.0;
        if (!std::isfinite(radius) || radius < 0)
            bad("a8", i, "radius negative or not finite");
        if (radius > 0) {
            const DVec2 centre(a8.at(0, i), a8.at(1, i));
            if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
                bad("a8", i, "centre not finite");
            curve =
                std::make_shared<qntavrel::TavrelCircle2>(centre, DVec2(1, 0), DVec2(0, 1), radius, lo, hi);
            continue;
        }
        // Testing s is enough, because the check above ensured that t is negative whenever s is.
        if (s < 0)
            bad("a3", i, "a straight edge needs its two vertices");
        const DVec2 a(a1.at(0, s), a1.at(1, s)), b(a1.at(0, t), a1.at(1, t));
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            bad("a1", s, "vertex of a straight edge not finite");
        // Equal points would give the line a zero direction.
        if (a.x == b.x && a.y == b.y)
            bad("a3", i, "a straight edge between coincident points");
        // Scaled so that the line is at a for p0 and at b for p1, whichever is larger. For p0 = 1
        // and p1 = 0, dir is a - b and the origin a - dir is b, so parameter 1 gives a and
        // parameter 0 gives b.
        const DVec2 dir = (b - a) / (p1 - p0);
        curve = std::make_shared<qntavrel::TavrelLine2>(a - dir * p0, dir, lo, hi);
    }
    // Without vertices a2 may have no rows at all, so its first row must not be looked up.
    const int* domains = nVtx > 0 ? a2.rows[0] : nullptr;
    return qntavrel::tableFromRows(type, voidsLabeled, a1.rows, nVtx, domains, nVtx, a3.rows, nEdg, a7.rows,
                                   nEdg, curveOf.data(), nEdg, a11.rows, nEdg, curves, 1e-10);
}

// Passes the caller's rows, counts, curves and tolerance straight to the row reader. It adds no
// checks of its own, unlike the two other creators, which validate their tables before the same
// call.
std::shared_ptr<Geom2>
GeomPrim::createTavrel2Part31(int type, bool voidsLabeled, const double* const* vtx, int nVtx,
                              const int* vtxDomain, int nVtxDomain, const int* const* edgeVtx, int nEdgeVtx,
                              const double* const* edgePar, int nEdgePar, const int* edgeCurve,
                              int nEdgeCurve, const int* const* edgeUpDown, int nEdgeUpDown,
                              const std::vector<std::shared_ptr<GeomCurve2>>& curves, double tol) {
    return qntavrel::tableFromRows(type, voidsLabeled, vtx, nVtx, vtxDomain, nVtxDomain, edgeVtx, nEdgeVtx,
                                   edgePar, nEdgePar, edgeCurve, nEdgeCurve, edgeUpDown, nEdgeUpDown, curves,
                                   tol);
}

std::shared_ptr<Geom2>
GeomPrim::createTavrel2Part32(int type, bool voidsLabeled, const Array<double, 2>& vtxDbl,
                              const Array<int, 2>& vtxInt, const Array<double, 2>& edgDbl,
                              const Array<int, 2>& edgInt,
                              const std::vector<std::shared_ptr<GeomCurve2>>& curves, qnbase::Prop& prop) {
    // A gtol of 0 counts as not given and keeps the default of 1e-10; a negative, infinite or NaN
    // value is an error.
    double gtol = 1e-10;
    if (prop.got("gtol")) {
        const double g = prop.getDouble("gtol");
        if (!std::isfinite(g) || g < 0)
            bad("gtol", 0, "tolerance negative or not finite");
        if (g > 0)
            gtol = g;
    }
    const int nVtx = columnsOf(vtxDbl, {2}, "vtxDbl");
    const int nVtxInt = columnsOf(vtxInt, {2}, "vtxInt");
    if (nVtxInt != nVtx)
        bad("vtxInt", nVtxInt, std::to_string(nVtx) + " columns expected");
    const int nEdg = columnsOf(edgInt, {6}, "edgInt");
    const int nEdgDbl = columnsOf(edgDbl, {2, 4}, "edgDbl");
    if (nEdgDbl != nEdg)
        bad("edgDbl", nEdgDbl, std::to_string(nEdg) + " columns expected");
    // Four rows mean that rows 2 and 3 hold a pair of alternative parameters for each edge.
    const bool alternatives = nEdg > 0 && edgDbl.extent(0) == 4;

    // The rows of the reader of row tables: the parameters at start and end in the edge's
    // sense, after the checks the reader cannot make (it reads the sense off the order).
    RowCopy<double> vtx(2, static_cast<std::size_t>(nVtx)), par(2, static_cast<std::size_t>(nEdg));
    RowCopy<int> domains(1, static_cast<std::size_t>(nVtx)), ends(2, static_cast<std::size_t>(nEdg)),
        sides(2, static_cast<std::size_t>(nEdg)), curveOf(1, static_cast<std::size_t>(nEdg));
    for (int v = 0; v < nVtx; ++v) {
        vtx.rows[0][v] = vtxDbl(0, v);
        vtx.rows[1][v] = vtxDbl(1, v);
        const int flag = vtxInt(0, v);
        if (flag != 0 && flag != 1)
            bad("vtxInt", v, "isolation flag " + std::to_string(flag));
        domains.rows[0][v] = vtxInt(1, v);
    }
    // Marks the vertices used by edges, for the isolation check after the loop. That check has to
    // wait until all edges have been seen.
    std::vector<char> onEdge(static_cast<std::size_t>(nVtx), 0);
    bool anyAlternative = false;
    for (int i = 0; i < nEdg; ++i) {
        const int s = edgInt(0, i), t = edgInt(1, i), sense = edgInt(3, i);
        checkVertex(s, nVtx, "edgInt", i);
        checkVertex(t, nVtx, "edgInt", i);
        // Both indices are tested first, since -1 must not be used as a position in onEdge.
        if (s >= 0 && t >= 0)
            onEdge[static_cast<std::size_t>(s)] = onEdge[static_cast<std::size_t>(t)] = 1;
        const double t0 = edgDbl(0, i), t1 = edgDbl(1, i);
        if (sense != 1 && sense != -1)
            bad("edgInt", i, "sense " + std::to_string(sense));
        if (!std::isfinite(t0) || !std::isfinite(t1) || !(t0 < t1))
            bad("edgDbl", i, "interval not finite and increasing");
        ends.rows[0][i] = s;
        ends.rows[1][i] = t;
        curveOf.rows[0][i] = edgInt(2, i);
        sides.rows[0][i] = edgInt(4, i);
        sides.rows[1][i] = edgInt(5, i);
        // The exchange layout stores an increasing interval and a separate sense, whereas the
        // reader expects start and end values. An interval from 0 to 2 with sense -1 becomes the
        // pair 2, 0.
        par.rows[0][i] = sense > 0 ? t0 : t1;
        par.rows[1][i] = sense > 0 ? t1 : t0;
        // NaN stands for no alternative, so four rows filled with NaN there are treated like a
        // table of two rows.
        if (alternatives)
            anyAlternative = anyAlternative || !std::isnan(edgDbl(2, i)) || !std::isnan(edgDbl(3, i));
    }
    for (int v = 0; v < nVtx; ++v)
        if (vtxInt(0, v) == 1 && onEdge[static_cast<std::size_t>(v)])
            bad("vtxInt", v, "isolated vertex on an edge");
    std::shared_ptr<Tavrel2Part> part =
        qntavrel::tableFromRows(type, voidsLabeled, vtx.get(), nVtx, domains.get()[0], nVtx, ends.get(), nEdg,
                                par.get(), nEdg, curveOf.get()[0], nEdg, sides.get(), nEdg, curves, gtol);
    if (anyAlternative) {
        // The alternatives are added to a copy of the finished table, which then replaces the
        // part's own. This relies on the table keeping the edges in input order. The existing
        // history is handed back with it, as the entities themselves do not change.
        Part2Table table = part->table();
        for (int i = 0; i < nEdg; ++i) {
            table.edges[static_cast<std::size_t>(i)].alt0 = edgDbl(2, i);
            table.edges[static_cast<std::size_t>(i)].alt1 = edgDbl(3, i);
        }
        part->replaceTable(std::move(table), part->getAssocHistory());
    }
    return part;
}

} // namespace qngeom
