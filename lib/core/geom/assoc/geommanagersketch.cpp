// The sketch association builders of the geometry manager: the fixed entity correspondences of
// auxiliary entities and points, circle sectors, composite and interpolation curves and polygons.
#include "geommanager.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "geommanagerfail.h"

namespace {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
using qngeom::GeomAssoc;
using PairList = GeomAssoc::PairList;

// A map of a sketch operation from vertex and edge pairs (input entity, output entity); the
// domain pair list is empty. The counts include the exterior domain.
std::shared_ptr<GeomAssoc> pairMap(const PairList& vertices, const PairList& edges, const std::vector<int>& nIn,
                                   const std::vector<int>& nOut) {
    // The constructor gets the three lists by address, in the order vertices, edges, domains, so
    // the empty list needs a name and must live until the call returns.
    const PairList domains;
    return std::make_shared<GeomAssoc>(std::vector<const PairList*>{&vertices, &edges, &domains}, nIn, nOut);
}

// A history whose entry i is (i, maps[i]).
std::shared_ptr<AssocHistory> historyOf(const std::vector<std::shared_ptr<GeomAssoc>>& maps) {
    std::vector<AssocHistory::Entry> entries;
    entries.reserve(maps.size());
    // The index i is also the position in the parents list that each builder fills in step with
    // its maps; deserializeRaw rejects an object whose parents and history entries differ in
    // number.
    for (std::size_t i = 0; i < maps.size(); ++i) entries.emplace_back(static_cast<int>(i), maps[i]);
    return std::make_shared<AssocHistory>(entries);
}

// The stored counts of a sketch object read from the graph: vertices, edges, domains, none
// negative.
std::vector<int> sketchCounts(const GeomManager& manager, const ID& id) {
    const std::vector<int>& counts = manager.getNEntities(id);
    GEOMMANAGER_ASSERT(counts.size() == 3 && counts[0] >= 0 && counts[1] >= 0 && counts[2] >= 0);
    // Returned as a copy, so a builder keeps its input counts while it adds objects to the graph.
    return counts;
}

// a + b for counts that are not negative; a sum beyond int is an assertion failure.
int addCounts(int a, int b) {
    // The sign tests come first: with b not negative, max - b cannot overflow, and the sum is
    // checked before it is formed.
    GEOMMANAGER_ASSERT(a >= 0 && b >= 0 && a <= std::numeric_limits<int>::max() - b);
    return a + b;
}

int countOf(std::size_t n) {
    GEOMMANAGER_ASSERT(n <= static_cast<std::size_t>(std::numeric_limits<int>::max()));
    return static_cast<int>(n);
}

}  // namespace

void GeomManager::addSketchAuxEntAssoc(const ID& outId, const ID& inId, int addedVertices, int addedEdges) {
    GEOMMANAGER_ASSERT(addedVertices >= 0 && addedEdges >= 0);
    const std::vector<int> in = sketchCounts(*this, inId);
    // The third stored count is 0 for every object these builders add; the exterior domain is
    // counted only in the lists passed to pairMap.
    const std::vector<int> out{addCounts(in[0], addedVertices), addCounts(in[1], addedEdges), 0};
    const auto history = std::make_shared<AssocHistory>(GeomAssoc::createGenIdentity(in, out));
    addAssocObject(outId, history, IDList{inId}, 0, out);
}

// Appends the points behind the vertices of the input. With 4 input vertices and 2 points the
// output has 6 vertices, and the points become vertices 4 and 5; the edge count stays.
void GeomManager::addSketchAuxPointAssoc(const ID& outId, const ID& inId, const IDList& points) {
    const std::vector<int> in = sketchCounts(*this, inId);
    const int np = countOf(points.size());
    const std::vector<int> out{addCounts(in[0], np), in[1], 0};
    const std::vector<int> mapOut{out[0], out[1], 1};

    // Map 0 belongs to inId and map j + 1 to points[j], the same order as in parents.
    std::vector<std::shared_ptr<GeomAssoc>> maps{GeomAssoc::createGenIdentity(in, out)};
    IDList parents{inId};
    for (int j = 0; j < np; ++j) {
        maps.push_back(pairMap({{0, in[0] + j}}, {}, {1, 0, 1}, mapOut));
        parents.push_back(points[static_cast<std::size_t>(j)]);
    }
    const auto history = historyOf(maps);

    // Each point enters the graph as a single vertex without parents before the output names it as
    // a parent, and is released only after the output is added. The maps are complete by now, so a
    // failure in building them comes before the first insertion.
    for (const ID& p : points) addAssocObject(p, nullptr, IDList{}, 0, {1, 0, 0});
    addAssocObject(outId, history, parents, 0, out);
    for (const ID& p : points) releaseAssoc(p);
}

void GeomManager::addSketchCircleSectorAssoc(const ID& outId, const ID& curveId, const ID& secondId) {
    const std::vector<int> curve = sketchCounts(*this, curveId);
    GEOMMANAGER_ASSERT(curve[1] >= 2);
    // The last two edges of the curve are kept apart as output edges 1 and 2, and the m edges
    // before them all fall on output edge 0. With 5 edges m is 3: edges 0, 1, 2 go to 0, edge 3 to
    // 1 and edge 4 to 2, while vertices 0, 3, 4 go to 0, 1, 2.
    const int m = curve[1] - 2;
    const std::vector<int> mapOut{3, 3, 1};

    PairList vertices{{0, 0}, {m, 1}, {m + 1, 2}};
    PairList edges;
    for (int j = 0; j < m; ++j) edges.emplace_back(j, 0);
    edges.emplace_back(m, 1);
    edges.emplace_back(m + 1, 2);
    std::vector<std::shared_ptr<GeomAssoc>> maps{
        pairMap(vertices, edges, {curve[0], curve[1], addCounts(curve[2], 1)}, mapOut)};
    IDList parents{curveId};
    // An empty secondId leaves the curve as the only parent. Otherwise the second object is mapped
    // one to one; its counts are not read here but taken as 3 vertices and 3 edges.
    if (!secondId.empty()) {
        const PairList same{{0, 0}, {1, 1}, {2, 2}};
        maps.push_back(pairMap(same, same, {3, 3, 1}, mapOut));
        parents.push_back(secondId);
    }
    addAssocObject(outId, historyOf(maps), parents, 0, {3, 3, 0});
}

void GeomManager::addSketchCompositeCurveAssoc(const ID& outId, const IDList& components,
                                               const qnvec::Vector<int>& chainEdges,
                                               const qnvec::Vector<int>& extraVertices,
                                               const qnvec::Vector<int>& extraEdges, bool closed) {
    const std::size_t n = components.size();
    GEOMMANAGER_ASSERT(chainEdges.size() == n && extraVertices.size() == n && extraEdges.size() == n);
    int se = 0, sv = 0, sx = 0;
    // The totals are needed before any map is built, because the extra entities are numbered
    // behind all chain entities. The additions also reject a negative count in any of the three
    // vectors.
    for (std::size_t i = 0; i < n; ++i) {
        se = addCounts(se, chainEdges[i]);
        sv = addCounts(sv, extraVertices[i]);
        sx = addCounts(sx, extraEdges[i]);
    }
    // The vertex numbering wraps around the chain vertices, so a closed chain needs an edge.
    GEOMMANAGER_ASSERT(!closed || se >= 1);
    // An open chain has one vertex more than edges; in a closed one the last vertex is the first
    // again.
    const int d = closed ? se : addCounts(se, 1);
    const std::vector<int> out{addCounts(d, sv), addCounts(se, sx), 0};
    const std::vector<int> mapOut{out[0], out[1], 1};

    std::vector<std::shared_ptr<GeomAssoc>> maps;
    maps.reserve(n);
    int pe = 0, pv = 0, px = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int e = chainEdges[i], v = extraVertices[i], x = extraEdges[i];
        PairList vertices, edges;
        // Neighbouring components share a vertex, since pe advances by e although e + 1 vertices
        // are mapped. For chain edges 2 and 1, the second component starts at pe = 2: its vertices
        // 0 and 1 go to 2 and 3 when open (d = 4), to 2 and 0 when closed (d = 3).
        for (int j = 0; j <= e; ++j) vertices.emplace_back(j, (pe + j) % d);
        // Extra vertices follow the e + 1 chain vertices in the component and the d chain vertices
        // in the output, offset by the extras of earlier components.
        for (int t = 0; t < v; ++t) vertices.emplace_back(e + 1 + t, d + pv + t);
        for (int j = 0; j < e; ++j) edges.emplace_back(j, pe + j);
        for (int t = 0; t < x; ++t) edges.emplace_back(e + t, se + px + t);
        maps.push_back(pairMap(vertices, edges, {addCounts(e, addCounts(v, 1)), addCounts(e, x), 1}, mapOut));
        pe += e;
        pv += v;
        px += x;
    }
    addAssocObject(outId, historyOf(maps), components, 0, out);
}

// All input edges merge into the single output edge. The points are numbered behind the leading
// vertices: with 2 leading vertices and 3 points they become 2, 3 and 4 of 5.
void GeomManager::addSketchIpolCurveAssoc(const ID& outId, const ID& inId, const IDList& points, int inputEdges,
                                          int leadingVertices) {
    GEOMMANAGER_ASSERT(inputEdges >= 0 && leadingVertices >= 0);
    const std::vector<int> in = sketchCounts(*this, inId);
    const int np = countOf(points.size());
    const int nv = addCounts(leadingVertices, np);
    const std::vector<int> mapOut{nv, 1, 1};

    PairList vertices{{0, 0}};
    // With exactly one input edge, input vertex 1 supplies the second leading vertex; with any
    // other number, input vertex 0 supplies both.
    if (leadingVertices == 2) vertices.emplace_back(inputEdges == 1 ? 1 : 0, 1);
    PairList edges;
    for (int j = 0; j < inputEdges; ++j) edges.emplace_back(j, 0);
    std::vector<std::shared_ptr<GeomAssoc>> maps{
        pairMap(vertices, edges, {in[0], in[1], addCounts(in[2], 1)}, mapOut)};
    IDList parents{inId};
    for (int j = 0; j < np; ++j) {
        maps.push_back(pairMap({{0, leadingVertices + j}}, {}, {1, 0, 1}, mapOut));
        parents.push_back(points[static_cast<std::size_t>(j)]);
    }
    const auto history = historyOf(maps);

    for (const ID& p : points) addAssocObject(p, nullptr, IDList{}, 0, {1, 0, 0});
    addAssocObject(outId, history, parents, 0, {nv, 1, 0});
    for (const ID& p : points) releaseAssoc(p);
}

// Segment c runs from output vertex c to the next one and becomes edge c. Three segments on 3
// vertices close up, the last going from 2 to 0; on 4 vertices they stay open and the last ends at
// 3. Without segments nVertices may be 0, as the loop with the modulus does not run.
void GeomManager::addSketchPolygonAssoc(const ID& outId, const IDList& segments, int nVertices) {
    const int ns = countOf(segments.size());
    // The vertex numbering wraps around the vertex count.
    GEOMMANAGER_ASSERT(nVertices >= (ns > 0 ? 1 : 0));
    const std::vector<int> mapOut{nVertices, ns, 1};
    std::vector<std::shared_ptr<GeomAssoc>> maps;
    maps.reserve(segments.size());
    for (int c = 0; c < ns; ++c)
        maps.push_back(pairMap({{0, c}, {1, (c + 1) % nVertices}}, {{0, c}}, {2, 1, 1}, mapOut));
    addAssocObject(outId, historyOf(maps), segments, 0, {nVertices, ns, 0});
}
