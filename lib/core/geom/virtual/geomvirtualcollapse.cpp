// The keep scores of the vertices that an edge collapse merges (qngeom::computeEdgAngleData).
#include "geomvirtual.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "domadj.h"
#include "dvec.h"
#include "edgepolygon.h"
#include "geom3real.h"
#include "geom3virtual.h"

#undef QN_SRC
// Rates each vertex of an edge collapse and returns the scores in the order of the input. In 3-D a
// score starts from a sharpness class based on the face angles around the vertex, otherwise from
// 0. A valence term and a smaller term for how the edges meet follow; together they add at most
// 0.11, so they rank vertices within a class but cannot lift one into the next.
#define QN_SRC (std::string("geomvirtual"))

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// A number outside the list yields one shared empty row, so an entity the adjacency lacks counts
// as having no neighbours.
const qngeom::AdjSet& rowOf(const qngeom::AdjList& list, int i) {
    static const qngeom::AdjSet none;
    return i >= 0 && at(i) < list.size() ? list[at(i)] : none;
}

// The unit tangent of edge e at its start (atStart) or its end; zero for an edge whose polygon
// has no curves or no length.
qnvec::DVec3 unitTangent(const Geom& g, int e, bool atStart) {
    const std::shared_ptr<EdgePolygon>& polygon = g.getEdgePolygon(e, false);
    qnvec::DVec3 t(0, 0, 0);
    if (!polygon || polygon->getArcLenCum().size() < 2) return t;
    const double s = atStart ? 0.0 : polygon->getTotArcLen();
    qnvec::DVec3 p;
    polygon->edgeChainEval(1, &s, 1, &p, &t, nullptr, nullptr);
    const double n = t.norm();
    return n > 0.0 ? t * (1.0 / n) : qnvec::DVec3(0, 0, 0);
}

// The sharpness class of vertex v in 3-D: 0.1, 0.5 or 1.0.
double sharpnessScore(const Geom3Virtual& g, int v, const qngeom::AdjList& vtxEdg, const qngeom::AdjList& edgFac,
                      const qngeom::AdjList& realEdgFac, Geom3Virtual::FaceAngleCache& cache) {
    // One edge with more than two faces settles the vertex at 0.1, and three sharp edges do the
    // same; one or two sharp edges give 0.5. Edges with fewer than two faces are not tested.
    double score = 1.0;
    int sharp = 0;
    for (const auto& [e, code] : rowOf(vtxEdg, v)) {
        const qngeom::AdjSet& faces = rowOf(edgFac, e);
        if (faces.size() < 2) continue;
        if (faces.size() > 2) {
            score = 0.1;
            break;
        }
        const int f1 = faces.begin()->first, f2 = std::next(faces.begin())->first;
        if (g.edgeMaxFacAngleCalc(e, f1, f2, true, realEdgFac, cache) > 0.2) ++sharp;
    }
    if (sharp > 0) {
        if (score > 0.5 && sharp < 3)
            score = 0.5;
        else if (score > 0.1 && sharp >= 3)
            score = 0.1;
    }
    return score;
}

} // namespace

namespace qngeom {

void computeEdgAngleData(const GeomVirtual& geom, const std::vector<int>& vertices, const DomAdj& adj,
                         std::vector<std::pair<double, int>>& scores) {
    scores.clear();
    scores.reserve(std::max<std::size_t>(vertices.size(), 4));
    const Geom& g = geom.geomVirtual();
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, DropVoids);
    for (int v : vertices) scores.emplace_back(0.0, v);

    if (g.getSdim() == 3) {
        const Geom3Virtual& g3 = geom3virtual_cast(geom);
        const AdjList& edgFac = adj.getAdjForDimPair(1, 2, DropVoids);
        const AdjList& realEdgFac = g3.getGeomReal()->getDomAdj()->getAdjForDimPair(1, 2, DropVoids);
        Geom3Virtual::FaceAngleCache cache;
        for (auto& [score, v] : scores) score = sharpnessScore(g3, v, vtxEdg, edgFac, realEdgFac, cache);
    }

    int most = 0;
    for (int v : vertices) most = std::max(most, static_cast<int>(rowOf(vtxEdg, v).size()));
    for (auto& [score, v] : scores) {
        const AdjSet& row = rowOf(vtxEdg, v);
        // The valence term falls as edges are added: with most = 4, one edge gives 0.1 * 3 / 4 =
        // 0.075, while four edges give 0, raised to the floor 0.01.
        const int valence = static_cast<int>(row.size());
        // Every listed vertex without an edge: the valence term is its floor.
        score += most == 0 ? 0.01 : std::max(0.01, 0.1 * static_cast<double>(most - valence) / static_cast<double>(most));
        if (valence <= 1) {
            score += 0.01;
        } else if (valence > 2) {
            score += 0.001;
        } else {
            const auto& [e0, d0] = *row.begin();
            const auto& [e1, d1] = *std::next(row.begin());
            // The sign changes make t0 run into the vertex and t1 out of it, so the dot product
            // tells how straight the path passes through. A straight path adds 0.01, a right angle
            // or a zero tangent 0.005, and a path folding back the floor 0.001.
            qnvec::DVec3 t0 = unitTangent(g, e0, d0 == 1), t1 = unitTangent(g, e1, d1 == 1);
            if (d0 == 1) t0 = t0 * -1.0;
            if (d1 == -1) t1 = t1 * -1.0;
            score += std::max(0.001, (t0 * t1 + 1.0) * 0.5 * 0.01);
        }
    }
}

} // namespace qngeom
