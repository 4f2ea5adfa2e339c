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

// Per edge the index of its curve among the distinct curves in order of first use (-1 without
// a curve), and those curves.
struct CurveList {
    std::vector<int> index;
    std::vector<const std::shared_ptr<GeomCurve2>*> curves;
    std::vector<int> firstEdge;
};

CurveList curveList(const Part2Table& t) {
    CurveList out;
    // The curves met so far, by their number in out.curves, hashed by address: open addressing
    // over at least twice the edges' slots, probed linearly (one small allocation, where a
    // node-based map makes one per curve).
    std::size_t slots = 16;
    while (slots < 2 * t.edges.size()) slots <<= 1;
    const std::size_t mask = slots - 1;
    std::vector<int> seen(slots, -1);
    out.index.reserve(t.edges.size());
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const auto& c = t.edges[e].curve;
        if (!c) {
            out.index.push_back(-1);
            continue;
        }
        const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(c.get()));
        std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (seen[h] >= 0 && out.curves[static_cast<std::size_t>(seen[h])]->get() != c.get())
            h = (h + 1) & mask;
        if (seen[h] < 0) {
            seen[h] = static_cast<int>(out.curves.size());
            out.curves.push_back(&c);
            out.firstEdge.push_back(static_cast<int>(e));
        }
        out.index.push_back(seen[h]);
    }
    return out;
}

std::shared_ptr<TavrelCurve2> kernelCurve(const std::shared_ptr<GeomCurve2>& c, int edge) {
    auto out = std::dynamic_pointer_cast<TavrelCurve2>(c);
    if (!out)
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", edge, "Curve of another kernel");
    return out;
}

bool isEmptyTable(const Part2Table& t) {
    return t.vertices.empty() && t.edges.empty() && t.numDomains == 0 && t.numVoids == 0;
}

} // namespace

void Tavrel2Part::getVtxDbl(Array<double, 2>& out) const {
    const int n = getNumVtx();
    out.resize(2, n);
    for (int i = 0; i < n; ++i) {
        const auto& v = table_.vertices[static_cast<std::size_t>(i)];
        out(0, i) = v.point.x;
        out(1, i) = v.point.y;
    }
}

void Tavrel2Part::getVtxInt(Array<int, 2>& out, bool keepNegative) const {
    exchange::vertexInts(table_.vertices, getNumVtx(), out, keepNegative);
}

void Tavrel2Part::getEdgDbl(Array<double, 2>& out) const {
    const int n = getNumEdg();
    out.resize(4, n);
    for (int i = 0; i < n; ++i) {
        const auto& e = table_.edges[static_cast<std::size_t>(i)];
        out(0, i) = e.t0;
        out(1, i) = e.t1;
        out(2, i) = e.alt0;
        out(3, i) = e.alt1;
    }
}

void Tavrel2Part::getEdgInt(Array<int, 2>& out, bool keepNegative) const {
    const int n = getNumEdg();
    const CurveList curves = curveList(table_);
    out.resize(6, n);
    for (int i = 0; i < n; ++i) {
        const auto& e = table_.edges[static_cast<std::size_t>(i)];
        out(0, i) = e.start;
        out(1, i) = e.end;
        out(2, i) = curves.index[static_cast<std::size_t>(i)];
        out(3, i) = e.sense;
        out(4, i) = label(e.up, keepNegative);
        out(5, i) = label(e.down, keepNegative);
    }
}

void Tavrel2Part::getCurves(std::vector<std::shared_ptr<TavrelCurve2>>& out) const {
    const CurveList curves = curveList(table_);
    std::vector<std::shared_ptr<TavrelCurve2>> list;
    list.reserve(curves.curves.size());
    for (std::size_t k = 0; k < curves.curves.size(); ++k)
        list.push_back(kernelCurve(*curves.curves[k], curves.firstEdge[k]));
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

void Tavrel2Part::createNativeCurve(const std::shared_ptr<TavrelCurve2>& curve, double tol) {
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
    e.end = closed ? 0 : 1;
    e.curve = curve;
    e.t0 = t0;
    e.t1 = t1;
    t.edges.push_back(e);
    replaceTable(std::move(t), getAssocHistory());
}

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
        if (!seen.insert(p).second)
            QN_THROW("Internal_geometry_error", "Piece", i, "Piece given twice");
        pieces.push_back(p);
    }
    std::vector<Part2Table> tables;
    tables.reserve(pieces.size());
    for (int i = 0; i < n; ++i) {
        Part2Table::Edge e = table_.edges[static_cast<std::size_t>(i)];
        Part2Table t;
        t.type = 1;
        t.gtol = getGTol();
        if (e.start >= 0)
            t.vertices.push_back({table_.vertices[static_cast<std::size_t>(e.start)].point});
        if (e.end >= 0 && e.end != e.start)
            t.vertices.push_back({table_.vertices[static_cast<std::size_t>(e.end)].point});
        e.start = e.start >= 0 ? 0 : -1;
        e.end = e.end < 0 ? -1 : (e.end == table_.edges[static_cast<std::size_t>(i)].start ? 0 : 1);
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
