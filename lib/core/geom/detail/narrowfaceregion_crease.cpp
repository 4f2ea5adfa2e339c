// The crease edges along a narrow strip that the narrow-region step may ignore: the smooth
// crease test of an edge list, the chain of edges between two faces and the choice of one of a
// strip's two boundary stretches.
#include "narrowfaceregion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "array.h"
#include "edgepolygon.h"
#include "exception.h"
#include "faceshapedata.h"
#include "geom3virtual.h"
#include "tavrelassert.h"

#undef QN_SRC
#define QN_SRC (std::string("narrowfaceregion"))

namespace qngeom {

namespace {

using qnvec::DVec3;

// Rounding can push the dot product of two parallel unit vectors just past 1, say to
// 1.0000000000000002, where acos gives NaN. Since a NaN fails every "less than" test, openEnded
// would then reject perfectly aligned stretches.
double clampedAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

// Looks the face up in the caller's map first, so its shape data is fetched from the geometry once
// and reused by later tests sharing that map. A null result is cached as a default-constructed
// object, so the lookup below never dereferences null and the fetch isn't repeated.
int shapeCode(const Geom3Virtual& geom, int face, std::map<int, std::shared_ptr<FaceShapeData>>& shapes) {
    auto it = shapes.find(face);
    if (it == shapes.end()) {
        Direction dir = Forward;
        std::shared_ptr<FaceShapeData> data = geom.getFaceShapeData(face, dir, NoShape);
        if (!data) data = std::make_shared<FaceShapeData>();
        it = shapes.emplace(face, std::move(data)).first;
    }
    const int code = it->second->getShape();
    // Codes outside the range from PlaneShape to SphereShape collapse to NoShape, so callers
    // compare only codes of that range or NoShape.
    return code >= PlaneShape && code <= SphereShape ? code : NoShape;
}

// The sign is tested before the cast, as a negative index would otherwise turn into a huge
// unsigned one.
const AdjSet& rowOf(const AdjList& list, int i) {
    TAVREL_ASSERT(i >= 0 && static_cast<std::size_t>(i) < list.size());
    return list[static_cast<std::size_t>(i)];
}

// The two faces of an edge with exactly two face entries; false otherwise.
bool twoFaces(const AdjList& edgFac, int edge, std::pair<int, int>& faces) {
    const AdjSet& row = rowOf(edgFac, edge);
    if (row.size() != 2) return false;
    faces = {row[0].first, row[1].first};
    return true;
}

// Order is ignored, since neighbouring edges may list the same two faces the other way round: (4,
// 7) matches (7, 4).
bool sameFaces(const std::pair<int, int>& a, const std::pair<int, int>& b) {
    return a == b || (a.first == b.second && a.second == b.first);
}

// The start and end vertex of an edge; a closed edge at one vertex has it at both ends.
std::pair<int, int> endVertices(const AdjList& edgVtx, int edge) {
    const AdjSet& row = rowOf(edgVtx, edge);
    int s = -1, e = -1;
    for (const auto& [v, val] : row) {
        // The adjacency value tells the role of the vertex: 1 is the start, -1 the end and 2 both
        // at once, so a closed edge fills s and e from a single entry.
        if (val == 1 || val == 2) s = v;
        if (val == -1 || val == 2) e = v;
    }
    if (s == -1 || e == -1) QN_THROW("Tavrel_assertion_failure", "an edge of the chain without two end vertices");
    return {s, e};
}

EdgeChain asChain(const EdgeLoopInterval::EdgeList& list) {
    EdgeChain out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& item : list) out.push_back(item);
    return out;
}

// An empty chain yields the largest int.
int smallestEdge(const EdgeChain& c) {
    int m = std::numeric_limits<int>::max();
    for (const auto& [e, d] : c) m = std::min(m, e);
    return m;
}

DVec3 vertexPoint(const Geom3Virtual& geom, int vertex) {
    Array<double, 1> c(3);
    geom.getVtxCoord(c, vertex);
    return {c(0), c(1), c(2)};
}

// The smallest distance from the point to the edges of the chain, at most start.
double distanceToChain(const Geom3Virtual& geom, const DVec3& p, const EdgeChain& chain, double start, double tol) {
    // Starting from the given bound lets the caller feed one result into the next call and so keep
    // a minimum over several points. An empty chain returns the bound unchanged.
    double best = start;
    for (const auto& [e, d] : chain) {
        double s = 0.0, dist = 0.0;
        geom.getEdgePolygon(e, false)->edgeProject(1, &p, &s, &dist, tol);
        best = std::min(best, dist);
    }
    return best;
}

// Whether the side at the start (atStart) or the end of the two stretches leaves the strip
// open along the boundary, both stretches running on in about the same direction.
bool openEnded(const EdgeLoopInterval& i1, const EdgeLoopInterval& i2, bool atStart, double alignAngle) {
    const std::array<double, 6> t1 = atStart ? i1.getStartTangents() : i1.getEndTangents();
    const std::array<double, 6> t2 = atStart ? i2.getStartTangents() : i2.getEndTangents();
    const DVec3 a1(t1[0], t1[1], t1[2]), b1(t1[3], t1[4], t1[5]);
    const DVec3 a2(t2[0], t2[1], t2[2]), b2(t2[3], t2[4], t2[5]);
    // Each end supplies two tangents per stretch. Within each stretch the two must point against
    // each other, and the second tangents of both stretches must agree to less than alignAngle,
    // which is strict: an angle equal to the limit is not open.
    return a1 * b1 < 0.0 && a2 * b2 < 0.0 && b1 * b2 > 0.0 && clampedAcos(b1 * b2) < alignAngle;
}

} // namespace

// True if the list is not empty, each edge lies between the same two faces, both or neither of
// them planar, and no reported face angle exceeds angleTol. shapePair comes from the first edge,
// smaller code first, and may already be set when the result is false, so read it only after true.
bool isSmoothCrease(const EdgeChain& edges, const Geom3Virtual& geom, double angleTol,
                    std::map<int, std::shared_ptr<FaceShapeData>>& shapes, std::pair<int, int>& shapePair) {
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    const AdjList& edgFac = adj->getAdjForDimPair(1, 2, MergeVoids);
    std::pair<int, int> faces{-1, -1};
    std::vector<int> list, f1s, f2s;
    for (const auto& [e, d] : edges) {
        const AdjSet& row = rowOf(edgFac, e);
        if (row.size() != 2) return false;
        if (row[0].second == 2 && row[1].second == 2)
            QN_THROW("Tavrel_assertion_failure", "an edge used on both sides by both its faces");
        const std::pair<int, int> here{row[0].first, row[1].first};
        const int s1 = shapeCode(geom, here.first, shapes), s2 = shapeCode(geom, here.second, shapes);
        if ((s1 == PlaneShape) != (s2 == PlaneShape)) return false;
        if (list.empty()) {
            faces = here;
            shapePair = {std::min(s1, s2), std::max(s1, s2)};
        } else if (!sameFaces(here, faces)) {
            return false;
        }
        // The three vectors stay parallel: entry i of f1s and f2s holds the faces of edge i for
        // the angle query below.
        list.push_back(e);
        f1s.push_back(here.first);
        f2s.push_back(here.second);
    }
    if (list.empty()) return false;
    std::vector<double> angles;
    geom.edgeMaxFaceAngle(list, f1s, f2s, angles, true);
    return std::all_of(angles.begin(), angles.end(), [&](double a) { return a <= angleTol; });
}

// Walks from the edge both ways through edges lying between the same two faces and joins the walks
// into one chain running in the given direction. The result is empty if the chain closes on
// itself, as it then has no ends; otherwise it holds at least the starting edge.
EdgeChain getEdgeChainBetweenFaces(int edge, Direction direction, const Geom3Virtual& geom,
                                   std::pair<int, int>& faces) {
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    const AdjList& edgFac = adj->getAdjForDimPair(1, 2, MergeVoids);
    const AdjList& edgVtx = adj->getAdjForDimPair(1, 0, MergeVoids);
    const AdjList& vtxEdg = adj->getAdjForDimPair(0, 1, MergeVoids);
    if (!twoFaces(edgFac, edge, faces)) QN_THROW("Tavrel_assertion_failure", "the chain's edge has not two faces");

    // One walk from (edge, dir); false when it came back to the starting edge.
    auto walk = [&](Direction dir, EdgeChain& out) {
        out.assign(1, {edge, dir});
        std::set<int> taken{edge};
        for (;;) {
            const auto [e, d] = out.back();
            const std::pair<int, int> ends = endVertices(edgVtx, e);
            const int v = d == Forward ? ends.second : ends.first;
            int next = -1;
            Direction nextDir = Forward;
            for (const auto& [h, val] : rowOf(vtxEdg, v)) {
                // The edge just walked also meets this vertex and has the right faces, so without
                // this skip the walk would turn back on itself. Of several other candidates the
                // first in the row is taken.
                if (h == e) continue;
                std::pair<int, int> hf;
                if (!twoFaces(edgFac, h, hf) || !sameFaces(hf, faces)) continue;
                next = h;
                // A value of -1 means the vertex is the end of the next edge, so leaving the
                // vertex along it runs against its own direction.
                nextDir = val == -1 ? Reverse : Forward;
                break;
            }
            if (next == -1) return true;
            if (next == edge) return false;
            // Meeting an edge already taken, other than the starting one, ends the walk; without
            // this it could circle forever.
            if (!taken.insert(next).second) return true;
            out.emplace_back(next, nextDir);
        }
    };
    EdgeChain backward, forward;
    if (!walk(direction == Forward ? Reverse : Forward, backward)) return {};
    if (!walk(direction, forward)) return {};
    EdgeChain out;
    out.reserve(backward.size() + forward.size() - 1);
    // The backward walk leads away from the edge, so its order and directions are both flipped.
    // From edge 5 Forward, a backward walk 5 Reverse, 3 Reverse, 2 Forward becomes 2 Reverse, 3
    // Forward, 5 Forward.
    for (auto it = backward.rbegin(); it != backward.rend(); ++it)
        out.emplace_back(it->first, it->second == Forward ? Reverse : Forward);
    // The starting edge heads both walks, so the forward copy is skipped. With a forward walk of 5
    // and 8, the example gives 2, 3, 5, 8: 3 + 2 - 1 edges.
    out.insert(out.end(), forward.begin() + 1, forward.end());
    return out;
}

// Adds the edges of at most one of the two stretches to ignoreEdges. The choice falls through a
// series of criteria, each consulted only when the earlier ones tie: smoothness, face shapes,
// distance between the extended chains, and finally edge numbers.
void NarrowFaceRegionRegular::collectIgnoreEdges(double alignAngle, double creaseAngleTol, double maxSize,
                                                 const Geom3Virtual& geom,
                                                 std::map<int, std::shared_ptr<FaceShapeData>>& shapes,
                                                 std::set<int>& ignoreEdges) const {
    if (interval1_->getLength() == 0.0 || interval2_->getLength() == 0.0) return;
    bool open = false;
    // Only a side that is not itself a loop interval can be open, and one open side is enough.
    if (side1_->getKind() != NarrowBnd::LoopIntervalKind) open = openEnded(*interval1_, *interval2_, true, alignAngle);
    if (!open && side2_->getKind() != NarrowBnd::LoopIntervalKind)
        open = openEnded(*interval1_, *interval2_, false, alignAngle);
    if (!open) return;

    const EdgeChain e1 = asChain(interval1_->getEdgeList());
    const EdgeChain e2 = asChain(interval2_->getEdgeList());
    // If either stretch already has an ignored edge, nothing is added, so the outcome can depend
    // on the order in which strips are handled.
    for (const auto& [e, d] : e1)
        if (ignoreEdges.contains(e)) return;
    for (const auto& [e, d] : e2)
        if (ignoreEdges.contains(e)) return;

    auto add = [&](const EdgeChain& c) {
        for (const auto& [e, d] : c) ignoreEdges.insert(e);
    };
    std::pair<int, int> s1{NoShape, NoShape}, s2{NoShape, NoShape};
    const bool c1 = isSmoothCrease(e1, geom, creaseAngleTol, shapes, s1);
    const bool c2 = isSmoothCrease(e2, geom, creaseAngleTol, shapes, s2);
    if (!c1 && !c2) return;
    if (c1 != c2) return add(c1 ? e1 : e2);

    // Both stretches are smooth creases from here on. One between two faces of equal shape code is
    // preferred; otherwise the one whose smaller code is higher. With codes (1, 3) and (2, 3) the
    // second stretch is ignored.
    const bool equal1 = s1.first == s1.second, equal2 = s2.first == s2.second;
    if (equal1 && !equal2) return add(e1);
    if (!equal1 && equal2) return add(e2);
    if (s2.first < s1.first) return add(e1);
    if (s1.first < s2.first) return add(e2);

    std::pair<int, int> faces1, faces2;
    // Both lists have a first edge here, because isSmoothCrease returns false for an empty one.
    const EdgeChain chain1 = getEdgeChainBetweenFaces(e1.front().first, e1.front().second, geom, faces1);
    const EdgeChain chain2 = getEdgeChainBetweenFaces(e2.front().first, e2.front().second, geom, faces2);
    if (!chain1.empty() && !chain2.empty()) {
        const AdjList& edgVtx = geom.getDomAdj()->getAdjForDimPair(1, 0, MergeVoids);
        auto startOf = [&](const std::pair<int, Direction>& item) {
            const auto ends = endVertices(edgVtx, item.first);
            return item.second == Forward ? ends.first : ends.second;
        };
        auto endOf = [&](const std::pair<int, Direction>& item) {
            const auto ends = endVertices(edgVtx, item.first);
            return item.second == Forward ? ends.second : ends.first;
        };
        const int x1 = startOf(chain1.front()), y1 = endOf(chain1.back());
        const int x2 = startOf(chain2.front()), y2 = endOf(chain2.back());
        const double d = 3.0 * maxSize;
        bool farStart = true, farEnd = true;
        const EdgeLoop& loop1 = *interval1_->loop();
        if (loop1.loopNumber() == interval2_->loop()->loopNumber()) {
            // Corresponding chain ends on one loop count as apart only if the shorter way round is
            // at least d. With maxSize 2, d is 6, and distances of 17 and 3 give 3, so that pair
            // of ends is not measured. On different loops both pairs are measured.
            auto apart = [&](int a, int b) {
                const double ta = loop1.getVertexParam(loop1.findVertexIndex(a));
                const double tb = loop1.getVertexParam(loop1.findVertexIndex(b));
                return std::min(loop1.forwardDistance(ta, tb), loop1.forwardDistance(tb, ta)) >= d;
            };
            farStart = apart(x1, x2);
            farEnd = apart(y1, y2);
        }
        const double scale = geom.getGScale(GeomMesh::BOX0);
        const double tol = geom.getGTol() * scale;
        double dist1 = scale, dist2 = scale;
        if (farStart) {
            // dist1 measures from the ends of chain2 to chain1, and dist2 the other way round.
            // Each is passed back in as the bound, so it ends as the minimum over the ends
            // measured.
            dist1 = distanceToChain(geom, vertexPoint(geom, x2), chain1, dist1, tol);
            dist2 = distanceToChain(geom, vertexPoint(geom, x1), chain2, dist2, tol);
        }
        if (farEnd) {
            dist1 = distanceToChain(geom, vertexPoint(geom, y2), chain1, dist1, tol);
            dist2 = distanceToChain(geom, vertexPoint(geom, y1), chain2, dist2, tol);
        }
        // The stretch whose chain lies closer to an end of the other is ignored. If neither pair
        // was measured, both distances still equal scale and the edge numbers decide.
        if ((dist1 < d || dist2 < d) && dist1 != dist2) return add(dist1 < dist2 ? e1 : e2);
    }

    // The last tie-break uses only edge numbers, so swapping the two stretches does not change
    // which is ignored. Equal minima mean a shared edge, which leaves no choice and throws.
    const int w1 = smallestEdge(e1), w2 = smallestEdge(e2);
    if (w1 == w2) QN_THROW("Tavrel_assertion_failure", "both stretches have the same smallest edge");
    add(w1 < w2 ? e1 : e2);
}

} // namespace qngeom
