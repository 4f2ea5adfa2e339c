// The exchange tables of the kernel's 2-D part, its single-curve form and its split into curve
// objects.
#include "tavrel2part.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "box.h"
#include "exception.h"
#include "exchangetables.h"
#include "serializable.h"
#include "tavrelcurve2.h"

#undef QN_SRC
#define QN_SRC (std::string("tavrel2part"))

namespace qntavrel {

namespace {

using exchange::label;

} // namespace

// Per edge the index of its curve among the distinct curves in order of first use (-1 without
// a curve), and those curves as the part's table holds them (a list lives no longer than the
// table it was made of: the part drops it whenever its table changes).
struct Tavrel2CurveList {
    // Runs parallel to the table's edges, so it always has as many entries as the table has edges.
    std::vector<int> index;
    // Each pointer is the address of the shared_ptr inside the edge's row, not a copy, so it
    // dangles as soon as the edge vector changes.
    std::vector<const std::shared_ptr<GeomCurve2>*> curves;
    // Runs parallel to curves; getCurves uses it to name an edge when a curve has the wrong class.
    std::vector<int> firstEdge;
};

namespace {

// Edges on curves A, A, none, B, A give index 0, 0, -1, 1, 0, curves A, B and firstEdge 0, 3.
// Curves count as equal only when they are the same object; equal geometry in two objects gets two
// numbers.
Tavrel2CurveList numberCurves(const Part2Table& t) {
    Tavrel2CurveList out;
    // The curves met so far, hashed by address: open addressing over at least twice the edges'
    // slots, probed linearly, each slot holding the address with its number in out.curves so
    // that a probe reads the slot alone (one allocation, where a node-based map makes one per
    // curve).
    struct Slot {
        const GeomCurve2* curve;
        int index;
    };
    // The slot count stays a power of two, so that the mask can replace a modulo, and at least
    // twice the edge count, so that a free slot always ends the probe. Ten edges need 20 and get
    // 32.
    std::size_t slots = 16;
    while (slots < 2 * t.edges.size()) slots <<= 1;
    const std::size_t mask = slots - 1;
    std::vector<Slot> seen(slots, Slot{nullptr, -1});
    out.index.resize(t.edges.size());
    out.curves.reserve(t.edges.size());
    out.firstEdge.reserve(t.edges.size());
    const GeomCurve2* last = nullptr;
    int lastIndex = -1;
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        // This must stay a reference to the table's own pointer, since its address is kept in
        // out.curves beyond the loop.
        const auto& c = t.edges[e].curve;
        const GeomCurve2* key = c.get();
        if (!key) {
            out.index[e] = -1;
            continue;
        }
        // Edges in a row on one curve (a split circle, a chain of pieces) skip the probe.
        if (key != last) {
            const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
            // Aligned addresses agree in their low bits, so the product's upper half, where all
            // bits have mixed in, picks the slot.
            std::size_t h = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
            while (seen[h].curve && seen[h].curve != key) h = (h + 1) & mask;
            if (!seen[h].curve) {
                seen[h] = Slot{key, static_cast<int>(out.curves.size())};
                out.curves.push_back(&c);
                out.firstEdge.push_back(static_cast<int>(e));
            }
            last = key;
            // Read after the insertion, this serves a new curve and a known one alike.
            lastIndex = seen[h].index;
        }
        out.index[e] = lastIndex;
    }
    return out;
}

// The result shares ownership with c. A null c fails the cast too and throws; edge serves the
// message only.
std::shared_ptr<TavrelCurve2> kernelCurve(const std::shared_ptr<GeomCurve2>& c, int edge) {
    auto out = std::dynamic_pointer_cast<TavrelCurve2>(c);
    if (!out)
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", edge, "Curve of another kernel");
    return out;
}

// Type and tolerance don't count: a part with a type but without entities is still empty.
bool isEmptyTable(const Part2Table& t) {
    return t.vertices.empty() && t.edges.empty() && t.numDomains == 0 && t.numVoids == 0;
}

} // namespace

// The list is made at the first request and kept until rebuildEntities drops it. The lock lets
// several readers of a const part ask at once and still build it a single time.
std::shared_ptr<const Tavrel2CurveList> Tavrel2Part::curveList() const {
    const std::lock_guard<std::mutex> lock(curveListMutex_);
    if (!curveList_) curveList_ = std::make_shared<const Tavrel2CurveList>(numberCurves(table_));
    return curveList_;
}

namespace {

// Each entry (row, entity, value) of the vertices' and the edges' tables of doubles and of the
// edges' table of ints, handed to set in entity order.
template <class Set>
void vertexDoubles(const Part2Table& t, Set set) {
    for (std::size_t i = 0; i < t.vertices.size(); ++i) {
        const auto& v = t.vertices[i];
        set(0, i, v.point.x);
        set(1, i, v.point.y);
    }
}

// The alternative values go out as stored, even when they are NaN; Tavrel2Edg::getAltStartParam,
// in contrast, falls back to the interval's end.
template <class Set>
void edgeDoubles(const Part2Table& t, Set set) {
    for (std::size_t i = 0; i < t.edges.size(); ++i) {
        const auto& e = t.edges[i];
        set(0, i, e.t0);
        set(1, i, e.t1);
        set(2, i, e.alt0);
        set(3, i, e.alt1);
    }
}

// curveOf needs one entry per edge, which the index of curveList() has. Start and end are -1 for
// an edge without vertices.
template <class Set>
void edgeInts(const Part2Table& t, const std::vector<int>& curveOf, bool keepNegative, Set set) {
    for (std::size_t i = 0; i < t.edges.size(); ++i) {
        const auto& e = t.edges[i];
        set(0, i, e.start);
        set(1, i, e.end);
        set(2, i, curveOf[i]);
        set(3, i, e.sense);
        set(4, i, label(e.up, keepNegative));
        set(5, i, label(e.down, keepNegative));
    }
}

}  // namespace

// Entities follow one another, each with its rows together: y of vertex 3 lands at 2 * 3 + 1 = 7.
void Tavrel2Part::getVtxDbl(Array<double, 2>& out) const {
    out.resize(2, getNumVtx());
    double* d = out.data();
    vertexDoubles(table_, [d](std::size_t r, std::size_t i, double v) { d[2 * i + r] = v; });
}

// The caller provides both rows with room for every vertex; nothing is sized here.
void Tavrel2Part::getVtxDbl(double* const* rows) const {
    vertexDoubles(table_, [rows](std::size_t r, std::size_t i, double v) { rows[r][i] = v; });
}

void Tavrel2Part::getVtxInt(Array<int, 2>& out, bool keepNegative) const {
    exchange::vertexInts(table_.vertices, getNumVtx(), out, keepNegative);
}

void Tavrel2Part::getVtxInt(int* const* rows, bool keepNegative) const {
    exchange::vertexInts(table_.vertices, getNumVtx(), rows, keepNegative);
}

void Tavrel2Part::getEdgDbl(Array<double, 2>& out) const {
    out.resize(4, getNumEdg());
    double* d = out.data();
    edgeDoubles(table_, [d](std::size_t r, std::size_t i, double v) { d[4 * i + r] = v; });
}

void Tavrel2Part::getEdgDbl(double* const* rows) const {
    edgeDoubles(table_, [rows](std::size_t r, std::size_t i, double v) { rows[r][i] = v; });
}

void Tavrel2Part::getEdgInt(Array<int, 2>& out, bool keepNegative) const {
    // Holding the shared pointer keeps the index alive while the table is written.
    const auto curves = curveList();
    out.resize(6, getNumEdg());
    int* d = out.data();
    edgeInts(table_, curves->index, keepNegative, [d](std::size_t r, std::size_t i, int v) { d[6 * i + r] = v; });
}

void Tavrel2Part::getEdgInt(int* const* rows, bool keepNegative) const {
    const auto curves = curveList();
    edgeInts(table_, curves->index, keepNegative, [rows](std::size_t r, std::size_t i, int v) { rows[r][i] = v; });
}

// A curve's position here is the number in row 2 of getEdgInt. The list is filled aside, so out
// keeps its old content if a curve belongs to another kernel.
void Tavrel2Part::getCurves(std::vector<std::shared_ptr<TavrelCurve2>>& out) const {
    const auto curves = curveList();
    std::vector<std::shared_ptr<TavrelCurve2>> list;
    list.reserve(curves->curves.size());
    for (std::size_t k = 0; k < curves->curves.size(); ++k)
        list.push_back(kernelCurve(*curves->curves[k], curves->firstEdge[k]));
    out = std::move(list);
}

void Tavrel2Part::getMfdTypes(std::vector<std::string>& out) const {
    std::vector<std::shared_ptr<TavrelCurve2>> curves;
    getCurves(curves);
    std::vector<std::string> types;
    types.reserve(curves.size());
    for (const auto& c : curves)
        types.push_back(c->getClassID());
    out = std::move(types);
}

// Turns a single curve into a part of one edge with one or two vertices. Every check and
// evaluation comes before replaceTable, so a failure leaves the part empty as it was.
void Tavrel2Part::createNativeCurve(const std::shared_ptr<TavrelCurve2>& curve, double tol) {
    // The negated form refuses NaN as well as zero and negative values.
    if (!(std::isfinite(tol) && tol > 0.0))
        QN_THROW("Internal_geometry_error", "Tolerance", tol, "Tolerance must be finite and positive");
    if (!curve)
        QN_THROW("Internal_geometry_error", "Curve expected");
    if (!isEmptyTable(table_))
        QN_THROW("Internal_geometry_error", "Part is not empty");
    const double t0 = curve->getParMin(0), t1 = curve->getParMax(0);
    if (curve->isInfinite(0) || !std::isfinite(t0) || !std::isfinite(t1) || !(t0 < t1))
        QN_THROW("Internal_geometry_error", "Curve parameter range must be finite and increasing");
    qnvec::DVec2 a, b;
    curve->evaluate(t0, 0, &a, nullptr, nullptr, nullptr);
    curve->evaluate(t1, 0, &b, nullptr, nullptr, nullptr);
    // The tolerance is relative to the curve's size: with tol 1e-6 and a scale of 100, ends up to
    // 1e-4 apart count as one point.
    double scale = curve->getCoordBoxFromParBox(qngeom::Box(t0, t1))->getScale();
    if (!(scale > 0.0))
        scale = 1.0;
    const bool closed = curve->isPeriodic(0) || std::hypot(a.x - b.x, a.y - b.y) <= tol * scale;

    Part2Table t;
    t.type = 1;
    t.gtol = tol;
    t.vertices.push_back({a});
    if (!closed)
        t.vertices.push_back({b});
    Part2Table::Edge e;
    e.start = 0;
    // A closed curve gets one vertex at which the edge both starts and ends, not an edge without
    // vertices.
    e.end = closed ? 0 : 1;
    e.curve = curve;
    e.t0 = t0;
    e.t1 = t1;
    t.edges.push_back(e);
    replaceTable(std::move(t), getAssocHistory());
}

// Piece i receives edge i with its own vertices. Isolated vertices belong to no edge and go to no
// piece.
void Tavrel2Part::splitToPrim(qnbase::Prop&, qnbase::Prop&,
                              const std::vector<std::shared_ptr<Geom>>& list) const {
    const int n = getNumPrimEnt();
    if (list.size() != static_cast<std::size_t>(n))
        QN_THROW("Internal_geometry_error", "Pieces", list.size(), "One piece per edge expected");
    std::vector<Tavrel2Part*> pieces;
    std::unordered_set<const Geom*> seen;
    for (int i = 0; i < n; ++i) {
        auto* p = dynamic_cast<Tavrel2Part*>(list[static_cast<std::size_t>(i)].get());
        if (!p || !isEmptyTable(p->table_))
            QN_THROW("Internal_geometry_error", "Piece", i, "Empty Tavrel2Part expected");
        // The same part under two numbers would lose its first edge to the second.
        if (!seen.insert(p).second)
            QN_THROW("Internal_geometry_error", "Piece", i, "Piece given twice");
        pieces.push_back(p);
    }
    // All tables are built and checked before the first piece changes, so a failure leaves every
    // piece empty.
    std::vector<Part2Table> tables;
    tables.reserve(pieces.size());
    for (int i = 0; i < n; ++i) {
        Part2Table::Edge e = table_.edges[static_cast<std::size_t>(i)];
        Part2Table t;
        t.type = 1;
        t.gtol = getGTol();
        // An edge from vertex 5 to vertex 2 gets two points and the ends 0 and 1; one from 5 to 5
        // gets one point and 0, 0; one without vertices gets none and keeps -1, -1.
        if (e.start >= 0)
            t.vertices.push_back({table_.vertices[static_cast<std::size_t>(e.start)].point});
        if (e.end >= 0 && e.end != e.start)
            t.vertices.push_back({table_.vertices[static_cast<std::size_t>(e.end)].point});
        e.start = e.start >= 0 ? 0 : -1;
        // The comparison reads the part's row, because e.start has just been renumbered.
        e.end = e.end < 0 ? -1 : (e.end == table_.edges[static_cast<std::size_t>(i)].start ? 0 : 1);
        // A piece has no domains, so 0 is the only label checkTable accepts.
        e.up = 0;
        e.down = 0;
        t.edges.push_back(e);
        checkTable(t);
        tables.push_back(std::move(t));
    }
    for (int i = 0; i < n; ++i)
        pieces[static_cast<std::size_t>(i)]->replaceTable(
            std::move(tables[static_cast<std::size_t>(i)]),
            pieces[static_cast<std::size_t>(i)]->getAssocHistory());
}

} // namespace qntavrel
