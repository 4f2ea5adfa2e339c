// The DXF import's operations of the 2-D table part: the reader of row tables, the clean-up
// after the import's union and the split into solid, curve and point objects.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <typeinfo>
#include <utility>

#include "exception.h"
#include "geomcurve2.h"
#include "tavrel2part.h"
#include "tavrelassert.h"
#include "tavrelcurve2.h"

namespace qntavrel {

namespace {

[[noreturn]] void badRows(const std::string& what) { QN_THROW("Internal_geometry_error", what); }

std::string at(const char* array, int i) { return std::string(array) + "[" + std::to_string(i) + "]"; }

// Whether c is a TavrelCurve2; known, the dynamic type of the last one found is compared
// first, so that a list of curves of one class costs one cast.
bool kernelCurve(const GeomCurve2& c, const std::type_info*& known) {
    const std::type_info& type = typeid(c);
    if (known && type == *known) return true;
    if (!dynamic_cast<const TavrelCurve2*>(&c)) return false;
    known = &type;
    return true;
}

void checkRows(const void* const* rows, int n, const char* name) {
    if (n < 0) badRows(std::string(name) + ": negative length " + std::to_string(n));
    if (n > 0 && (!rows || !rows[0] || !rows[1])) badRows(std::string(name) + ": rows missing");
}

}  // namespace

std::shared_ptr<Tavrel2Part> tableFromRows(int objDim, bool voidsLabeled, const double* const* vtx, int nVtx,
                                           const int* vtxDomain, int nVtxDomain, const int* const* edgeVtx,
                                           int nEdgeVtx, const double* const* edgePar, int nEdgePar,
                                           const int* edgeCurve, int nEdgeCurve, const int* const* edgeUpDown,
                                           int nEdgeUpDown, const std::vector<std::shared_ptr<GeomCurve2>>& curves,
                                           double tol) {
    checkRows(reinterpret_cast<const void* const*>(vtx), nVtx, "vtx");
    checkRows(reinterpret_cast<const void* const*>(edgeVtx), nEdgeVtx, "edgeVtx");
    checkRows(reinterpret_cast<const void* const*>(edgePar), nEdgePar, "edgePar");
    checkRows(reinterpret_cast<const void* const*>(edgeUpDown), nEdgeUpDown, "edgeUpDown");
    if (nVtxDomain < 0 || nEdgeCurve < 0) badRows("vtxDomain, edgeCurve: negative length");
    if ((nVtxDomain > 0 && !vtxDomain) || (nEdgeCurve > 0 && !edgeCurve)) badRows("vtxDomain, edgeCurve: missing");
    if (nVtx != nVtxDomain)
        badRows("vtxDomain: " + std::to_string(nVtxDomain) + " labels for " + std::to_string(nVtx) + " vertices");
    if (nEdgeVtx != nEdgeCurve || nEdgePar != nEdgeCurve || nEdgeUpDown != nEdgeCurve)
        badRows("edgeVtx, edgePar, edgeUpDown: lengths differ from edgeCurve's " + std::to_string(nEdgeCurve));
    if (objDim < 0 || objDim > 2) badRows("objDim: " + std::to_string(objDim));
    if (!(tol >= 0) || !std::isfinite(tol)) badRows("tol: negative or not finite");

    Part2Table table;
    table.type = objDim;
    table.gtol = tol == 0 ? 1e-10 : tol;
    table.vertices.resize(static_cast<std::size_t>(nVtx));
    std::vector<char> onEdge(static_cast<std::size_t>(nVtx), 0);
    for (int i = 0; i < nVtx; ++i) {
        if (!std::isfinite(vtx[0][i]) || !std::isfinite(vtx[1][i])) badRows(at("vtx", i) + ": not finite");
        table.vertices[i].point = qnvec::DVec2(vtx[0][i], vtx[1][i]);
    }
    table.edges.resize(static_cast<std::size_t>(nEdgeCurve));
    const std::type_info* kernelType = nullptr;
    int maxLabel = 0, minLabel = 0;
    for (int e = 0; e < nEdgeCurve; ++e) {
        const int s = edgeVtx[0][e], t = edgeVtx[1][e];
        for (int v : {s, t})
            if (v < -1 || v >= nVtx) badRows(at("edgeVtx", e) + ": vertex " + std::to_string(v) + " out of range");
        if ((s == -1) != (t == -1)) badRows(at("edgeVtx", e) + ": one end without vertex");
        const int c = edgeCurve[e];
        if (c < 0 || c >= static_cast<int>(curves.size()))
            badRows(at("edgeCurve", e) + ": curve " + std::to_string(c) + " out of range");
        if (!curves[c] || !kernelCurve(*curves[c], kernelType))
            badRows(at("curves", c) + ": empty or no TavrelCurve2");
        const double p0 = edgePar[0][e], p1 = edgePar[1][e];
        if (!std::isfinite(p0) || !std::isfinite(p1) || p0 == p1)
            badRows(at("edgePar", e) + ": parameters not finite or equal");
        Part2Table::Edge& edge = table.edges[e];
        edge.start = s;
        edge.end = t;
        edge.curve = curves[c];
        edge.t0 = std::min(p0, p1);
        edge.t1 = std::max(p0, p1);
        edge.sense = p0 < p1 ? 1 : -1;
        edge.up = edgeUpDown[0][e];
        edge.down = edgeUpDown[1][e];
        maxLabel = std::max({maxLabel, edge.up, edge.down});
        minLabel = std::min({minLabel, edge.up, edge.down});
        if (s >= 0) onEdge[s] = onEdge[t] = 1;
    }
    for (int i = 0; i < nVtx; ++i)
        if (!onEdge[i]) {
            table.vertices[i].isolated = true;
            table.vertices[i].domain = vtxDomain[i];
            maxLabel = std::max(maxLabel, vtxDomain[i]);
            minLabel = std::min(minLabel, vtxDomain[i]);
        }
    table.numDomains = maxLabel;
    table.numVoids = -minLabel;
    auto part = std::make_shared<Tavrel2Part>(std::move(table));
    part->setVoidsLabeled(voidsLabeled);
    part->checkType(objDim);
    return part;
}

namespace {

int findRoot(std::vector<int>& parent, int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
}

// The largest distance from p of the edge's curve at a few interior parameters.
double curveReach(const Part2Table::Edge& e, const qnvec::DVec2& p) {
    double reach = 0;
    for (int k = 1; k < 8; ++k) {
        qnvec::DVec2 q;
        e.curve->curveEval0(e.t0 + (e.t1 - e.t0) * k / 8.0, q);
        reach = std::max(reach, (q - p).norm());
    }
    return reach;
}

std::shared_ptr<Tavrel2Part> emptyOfType(int type) {
    Part2Table t;
    t.type = type;
    return std::make_shared<Tavrel2Part>(t);
}

}  // namespace

void Tavrel2Part::cleanDxfImport() {
    const double tol = getAbsTol();
    const int nv = static_cast<int>(table_.vertices.size());
    // Vertices sorted by x; each is joined with the later ones within tol.
    std::vector<int> order(static_cast<std::size_t>(nv)), parent(static_cast<std::size_t>(nv));
    std::iota(order.begin(), order.end(), 0);
    std::iota(parent.begin(), parent.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return table_.vertices[a].point.x < table_.vertices[b].point.x; });
    for (int i = 0; i < nv; ++i)
        for (int j = i + 1; j < nv; ++j) {
            const auto& a = table_.vertices[order[i]].point;
            const auto& b = table_.vertices[order[j]].point;
            if (b.x - a.x >= tol) break;
            if ((a - b).norm() < tol) {
                const int ra = findRoot(parent, order[i]), rb = findRoot(parent, order[j]);
                if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
            }
        }

    Part2Table out = table_;
    out.edges.clear();
    std::vector<char> used(static_cast<std::size_t>(nv), 0);
    for (const Part2Table::Edge& e : table_.edges) {
        Part2Table::Edge edge = e;
        if (e.start >= 0) {
            edge.start = findRoot(parent, e.start);
            edge.end = findRoot(parent, e.end);
            if (edge.start == edge.end && curveReach(e, table_.vertices[edge.start].point) < tol) continue;
            used[edge.start] = used[edge.end] = 1;
        }
        out.edges.push_back(std::move(edge));
    }
    // Kept vertices: the roots on an edge, and the isolated roots none of whose group is on one.
    std::vector<int> newIndex(static_cast<std::size_t>(nv), -1);
    out.vertices.clear();
    for (int v = 0; v < nv; ++v) {
        if (findRoot(parent, v) != v) continue;
        Part2Table::Vertex row = table_.vertices[v];
        if (used[v]) {
            row.isolated = false;
            row.domain = 0;
        } else {
            bool isolated = false;
            for (int w = 0; w < nv && !isolated; ++w)
                isolated = findRoot(parent, w) == v && table_.vertices[w].isolated;
            if (!isolated) continue;
            if (!row.isolated) {
                for (int w = 0; w < nv; ++w)
                    if (findRoot(parent, w) == v && table_.vertices[w].isolated) {
                        row.domain = table_.vertices[w].domain;
                        break;
                    }
                row.isolated = true;
            }
        }
        newIndex[v] = static_cast<int>(out.vertices.size());
        out.vertices.push_back(row);
    }
    for (Part2Table::Edge& e : out.edges)
        if (e.start >= 0) {
            e.start = newIndex[e.start];
            e.end = newIndex[e.end];
        }
    checkTable(out);
    setTable(std::move(out));
}

void Tavrel2Part::splitDxfImport(std::shared_ptr<Geom2>& solids, std::shared_ptr<Geom2>& curves,
                                 std::shared_ptr<Geom2>& points) const {
    std::vector<int> domains(static_cast<std::size_t>(table_.numDomains));
    std::iota(domains.begin(), domains.end(), 1);
    std::vector<int> freeEdges, freeVertices;
    for (int e = 0; e < static_cast<int>(table_.edges.size()); ++e)
        if (table_.edges[e].up <= 0 && table_.edges[e].down <= 0) freeEdges.push_back(e);
    for (int v = 0; v < static_cast<int>(table_.vertices.size()); ++v)
        if (table_.vertices[v].isolated && table_.vertices[v].domain <= 0) freeVertices.push_back(v);
    auto extractOr = [&](int dim, const std::vector<int>& ents) -> std::shared_ptr<Geom2> {
        if (ents.empty()) return emptyOfType(dim);
        std::vector<std::vector<int>> labels;
        auto g = std::dynamic_pointer_cast<Geom2>(extractEntities(dim, ents, labels));
        TAVREL_ASSERT(g);
        return g;
    };
    std::shared_ptr<Geom2> s = extractOr(2, domains), c = extractOr(1, freeEdges), p = extractOr(0, freeVertices);
    solids = std::move(s);
    curves = std::move(c);
    points = std::move(p);
}

}  // namespace qntavrel
