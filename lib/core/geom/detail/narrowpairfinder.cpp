// The narrow point-pair search of one face on its render polylines.
#include "narrowpairfinder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3virtual.h"
#include "octtree.h"
#include "renderdrawgeom.h"
#include "smallset.h"
#include "tavrelassert.h"

#undef QN_SRC
// Finds pairs of boundary points of one face that lie close together and face each other, each
// point given as an edge and an arc length on it. The constructor runs the whole search: it
// collects the boundary edges' render polylines in a Search, puts their segments in an octree,
// then tests the vertices and after them the inner polyline points against nearby segments. Each
// test that succeeds appends to pairs_, using face normals kept in shared scratch members. The
// vertex pass must come first, because the inner pass starts from the widths it leaves. Afterwards
// popFront hands out the stored pairs one by one.
#define QN_SRC (std::string("narrowfaceregionsdetector"))

namespace qngeom {

using qnvec::DVec3;
using qnvec::cross;
using qnvec::dot;

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// There is no test for length zero: a zero vector comes out as NaN, and the >= comparisons in
// isAcross then fail. Two coincident points are therefore not accepted as a pair there.
DVec3 unit(const DVec3& v) { return v * (1.0 / v.norm()); }

[[noreturn]] void badRender(const std::string& what) { QN_THROW("Tavrel_assertion_failure", what); }

} // namespace

// Working data of one call of search(). It is filled completely before the first test and then
// handed to the tests as const; only the two mutable caches change after that. The polylines and
// arc lengths are pointers into the caller's data, so nothing here may outlive that call.
struct NarrowPointPairFinder::Search {
    struct Record {
        int vertex;
        // A closed edge puts both (e, 1) and (e, -1) here, so an ordinary corner has two ends
        // whether it joins two edges or closes one.
        qnvec::SmallSet<std::pair<int, int>, 2> ends;  // (edge, +1 at its start / -1 at its end)
    };
    struct EdgeData {
        int orientation = 1;
        int start = -1, end = -1;                       // end vertices
        const std::vector<int>* polyline = nullptr;
        const std::vector<double>* arcs = nullptr;      // arcs of polyline points 1 .. n - 1
        const EdgePolygon* polygon = nullptr;
        // The arc list leaves out the first point, hence the shift by one. With arcs {2, 5, 9} for
        // four points, place 0 gives 0, place 1 gives 2 and place 3 gives 9.
        double arcOf(int place) const { return place == 0 ? 0.0 : (*arcs)[at(place - 1)]; }
        // An edge with an empty render polyline gets no arcs, but its vertices can still form
        // corners, so the length then comes from the edge polygon.
        double total() const { return !arcs || arcs->empty() ? polygon->getTotArcLen() : arcs->back(); }
    };

    std::vector<int> edges;                             // boundary edges in adjacency order
    std::unordered_map<int, EdgeData> edgeData;
    std::vector<Record> records;
    std::unordered_map<int, int> recordOf;
    std::unordered_map<int, int> localOf;               // render point -> local number
    // Tells how often the boundary passes through a point: one use inside an edge, two at an
    // ordinary vertex, where the last place of one edge meets the first of another, or both ends
    // of a closed edge meet.
    std::vector<qnvec::SmallSet<std::pair<int, int>, 2>> uses;  // by local number: (edge, place)
    // The index in this list is the segment number used by the octree, segmentEnds and the
    // direction table. With polylines of 4 and 3 points, numbers 0 to 2 belong to the first edge
    // and number 3 is (second edge, 0).
    std::vector<std::pair<int, int>> segments;          // (edge, place of its first point)
    struct SegmentEnds {
        int a, b;             // render points
        double orientation;
    };
    std::vector<SegmentEnds> segmentEnds;               // by segment number
    std::vector<DVec3> local;
    std::vector<double> localWidth;
    std::set<std::pair<int, int>> tested;               // (current vertex, other vertex)
    const std::vector<int>* vertexPoints = nullptr;
    // The oriented unit tangent at the last inner polyline place asked for: the tests of one
    // inner point against its candidate segments ask for the same one in turn.
    struct PlaceTangent {
        int edge = -1, place = -1;
        DVec3 t{0.0, 0.0, 0.0};
    };
    mutable PlaceTangent lastTangent;

    // A lookup that works on a const Search and inserts nothing; an edge outside the search gives
    // nullptr, which the tests assert against.
    const EdgeData* edge(int e) const {
        const auto it = edgeData.find(e);
        return it == edgeData.end() ? nullptr : &it->second;
    }
    // The tests of one point against its candidates ask for the same number in turn: the last
    // one is kept.
    int localNumber(int point) const {
        if (point == lastPoint.point) return lastPoint.local;
        const auto it = localOf.find(point);
        const int local = it == localOf.end() ? -1 : it->second;
        // A miss is kept as -1 just like a hit, so localOf must be complete before the first
        // question; a point added later could still be reported as unknown.
        lastPoint = {point, local};
        return local;
    }
    struct PointNumber {
        int point = -1, local = -1;
    };
    mutable PointNumber lastPoint;
};

// All pairs exist when construction ends. The geometry and the points are held by address, not
// copied, while render and arcLengths are only passed on to search(). The two slots of params_ and
// normals_ are for the first and second point of the pair under test.
NarrowPointPairFinder::NarrowPointPairFinder(const Geom3Virtual& geom, const qndatacarrier::RenderDrawGeom3D& render,
                                             const std::vector<qnvec::DVec3>& points, int face, double width,
                                             const std::vector<std::vector<double>>& arcLengths)
    : geom_(&geom), face_(face), points_(&points), width_(width), params_(2), normals_(2) {
    search(render, arcLengths);
}

NarrowPointPairFinder::~NarrowPointPairFinder() = default;

// Works in stages that depend on each other: collect edges and check the render data, number
// points and segments, build the tree, scan from vertices, scan from inner points, and last sort
// and drop duplicates. A return before the last stage leaves pairs_ as it stands, possibly empty.
void NarrowPointPairFinder::search(const qndatacarrier::RenderDrawGeom3D& render,
                                   const std::vector<std::vector<double>>& arcLengths) {
    const Geom3Virtual& geom = *geom_;
    const std::vector<DVec3>& pts = *points_;
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    const AdjList& facEdg = adj->getAdjForDimPair(2, 1, MergeVoids);
    const AdjList& edgVtx = adj->getAdjForDimPair(1, 0, MergeVoids);
    TAVREL_ASSERT(face_ >= 0 && at(face_) < facEdg.size());

    // A closed edge without a vertex leaves nothing to anchor corners and loops on: no pairs.
    for (const auto& [e, value] : facEdg[at(face_)]) {
        // Edges with adjacency value 2 stay out of the search altogether: the collecting loop
        // below skips them as well, so they give neither segments nor corner ends.
        if (value == 2) continue;
        TAVREL_ASSERT(e >= 0 && at(e) < edgVtx.size());
        if (edgVtx[at(e)].size() == 0) return;
    }

    planar_ = geom.isEntityLinear(2, face_);
    tol_ = geom.getAbsTol();
    // On a plane one normal serves for every point, so it is taken once at the face's first vertex
    // and evalNormals copies it instead of projecting points.
    if (planar_) {
        const AdjList& facVtx = adj->getAdjForDimPair(2, 0, MergeVoids);
        TAVREL_ASSERT(at(face_) < facVtx.size() && facVtx[at(face_)].size() > 0);
        geom.getFacNormalInVtx(face_, facVtx[at(face_)].begin()->first, planeNormal_);
    }

    Search s;
    s.vertexPoints = &render.pointVertexNumbers;
    // Creates a vertex's record at its first appearance and adds the end to it later on. The
    // search for an equal end first keeps each (edge, sign) in the record once, which matters
    // because testVertexToVertex accepts only records with exactly two ends.
    auto addEnd = [&](int vertex, int e, int sign) {
        auto [it, added] = s.recordOf.emplace(vertex, static_cast<int>(s.records.size()));
        if (added) s.records.push_back({vertex, {}});
        auto& ends = s.records[at(it->second)].ends;
        if (std::find(ends.begin(), ends.end(), std::make_pair(e, sign)) == ends.end()) ends.insert({e, sign});
    };
    int segmentCount = 0;
    for (const auto& [e, value] : facEdg[at(face_)]) {
        if (value == 2) continue;
        const std::string name = "edge " + std::to_string(e);
        auto [it, added] = s.edgeData.emplace(e, Search::EdgeData{});
        Search::EdgeData& d = it->second;
        d.orientation = value == 1 ? 1 : -1;
        if (!added) continue;
        s.edges.push_back(e);
        const AdjSet& ends = edgVtx[at(e)];
        // One vertex with adjacency value 2 marks a closed edge: it starts and ends there, so both
        // signs go into the same record.
        if (ends.size() == 1 && ends.begin()->second == 2) {
            d.start = d.end = ends.begin()->first;
            addEnd(d.start, e, 1);
            addEnd(d.start, e, -1);
        } else {
            TAVREL_ASSERT(ends.size() == 2);
            for (const auto& [v, sign] : ends) {
                (sign == 1 ? d.start : d.end) = v;
                addEnd(v, e, sign == 1 ? 1 : -1);
            }
        }
        // The vertex scans index the points through these numbers without another check, so a bad
        // vertex or render point has to be thrown out here.
        for (int v : {d.start, d.end})
            if (v < 0 || at(v) >= render.pointVertexNumbers.size() || render.pointVertexNumbers[at(v)] < 0 ||
                at(render.pointVertexNumbers[at(v)]) >= pts.size())
                badRender("render point of vertex " + std::to_string(v) + " of " + name);
        if (at(e) >= render.curveVertexNumbers.size()) badRender("no render polyline for " + name);
        const std::vector<int>& pl = render.curveVertexNumbers[at(e)];
        d.polyline = &pl;
        TAVREL_ASSERT(pl.size() != 1);
        const std::shared_ptr<EdgePolygon>& polygon = geom.getEdgePolygon(e, false);
        TAVREL_ASSERT(polygon != nullptr);
        polygon->checkError();
        d.polygon = polygon.get();
        if (pl.empty()) continue;
        // There must be one arc length for each polyline point after the first, so 4 points need 3
        // values; arcOf relies on this shift.
        if (at(e) >= arcLengths.size() || arcLengths[at(e)].size() + 1 != pl.size())
            badRender("arc lengths of " + name + " do not match its render polyline");
        d.arcs = &arcLengths[at(e)];
        for (double a : *d.arcs)
            if (!std::isfinite(a)) badRender("arc length of " + name + " is not finite");
        segmentCount += static_cast<int>(pl.size()) - 1;
        for (std::size_t k = 0; k < pl.size(); ++k) {
            const int p = pl[k];
            if (p < 0 || at(p) >= pts.size()) badRender("render point " + std::to_string(p) + " of " + name);
            // Numbers are given out by first appearance and shared: when two edges meet in a
            // render point, the second finds the existing number and only adds its use. That is
            // how uses comes to hold two entries at a corner.
            auto [lt, fresh] = s.localOf.emplace(p, static_cast<int>(s.local.size()));
            if (fresh) {
                s.local.push_back(pts[at(p)]);
                s.uses.emplace_back();
            }
            s.uses[at(lt->second)].insert({e, static_cast<int>(k)});
        }
    }
    s.segments.reserve(at(segmentCount));
    s.segmentEnds.reserve(at(segmentCount));
    for (int e : s.edges) {
        const Search::EdgeData& d = s.edgeData[e];
        const std::vector<int>& pl = *d.polyline;
        for (int k = 0; k + 1 < static_cast<int>(pl.size()); ++k) {
            s.segments.emplace_back(e, k);
            s.segmentEnds.push_back({pl[at(k)], pl[at(k + 1)], static_cast<double>(d.orientation)});
        }
    }
    if (s.local.empty()) return;
    // The tree works on local point numbers, so render points must be translated through localOf
    // before a segment is added or a neighbourhood is asked for.
    OctTree tree(s.local, true);
    for (std::size_t i = 0; i < s.segments.size(); ++i) {
        const auto [e, k] = s.segments[i];
        const std::vector<int>& pl = *s.edgeData[e].polyline;
        tree.addSegment(s.localOf[pl[at(k)]], s.localOf[pl[at(k + 1)]], static_cast<int>(i));
    }
    // Every point starts with the full search width. A vertex can only lower its value, and an
    // inner point takes the distance of the pair it finds.
    s.localWidth.assign(s.local.size(), width_);

    const double w = width_;
    OctTree::SegmentDistanceSet near;
    std::vector<std::pair<double, int>> order;
    // Sorting by squared distance and then by segment number makes the scan order, and with it the
    // pairs found, independent of the order in which the set is stored.
    auto nearSegments = [&](int localPoint, double radius) {
        tree.findSegmentNearVertex(localPoint, radius, near);
        order.clear();
        for (const auto& [id, d2] : near) order.emplace_back(d2, id);
        std::sort(order.begin(), order.end());
    };
    auto hasEnd = [&](int seg, int point) {
        const Search::SegmentEnds& se = s.segmentEnds[at(seg)];
        return se.a == point || se.b == point;
    };

    // Vertices.
    for (int r = 0; r < static_cast<int>(s.records.size()); ++r) {
        const int vertex = s.records[at(r)].vertex;
        const int pV = render.pointVertexNumbers[at(vertex)];
        const int lV = s.localNumber(pV);
        TAVREL_ASSERT(lV >= 0);
        const std::size_t useCount = s.uses[at(lV)].size();
        // Four uses mean that the boundary passes the vertex twice; it is left out and keeps the
        // full width. Any count other than 2 or 4 ends the whole search, without the final sorting
        // and without the removal of duplicates.
        if (useCount == 4) continue;
        if (useCount != 2) return;  // the search ends here, pairs as found
        const DVec3& q = pts[at(pV)];
        nearSegments(lV, 1.5 * w);
        double P = w;
        for (const auto& [d2, seg] : order) {
            (void)d2;
            // A segment that touches the vertex is at distance 0 and would come first in each
            // scan, so it is passed over.
            if (hasEnd(seg, pV)) continue;
            const int e = s.segments[at(seg)].first, k = s.segments[at(seg)].second;
            const Search::EdgeData& d = s.edgeData[e];
            const std::vector<int>& pl = *d.polyline;
            bool stop = false, stopNow = false;
            // Tests the vertex against an end vertex of the segment's edge. A pair of vertices
            // within the width is marked as tested, so that a neighbouring segment with the same
            // end does not test it again; one beyond the width is not marked. The flag is set only
            // if a new pair lies on the current edge e.
            auto corner = [&](int other, int otherPoint, bool& flag) {
                if (s.tested.count({vertex, other})) return;
                const double dist2 = (q - pts[at(otherPoint)]).norm2();
                if (dist2 > w * w) return;
                s.tested.insert({vertex, other});
                const std::size_t before = pairs_.size();
                // The result alone is not enough: false normally means that a pair was added, but
                // it also comes back for a record without exactly two ends. The size of pairs_
                // settles it.
                if (testVertexToVertex(s, r, s.recordOf[other], pV, otherPoint, dist2) || pairs_.size() == before)
                    return;
                P = std::min(P, std::sqrt(dist2));
                for (std::size_t i = before; i < pairs_.size(); ++i)
                    if (pairs_[i].first.edge == e || pairs_[i].second.edge == e) flag = true;
            };
            if (k == 0) corner(d.start, pl[0], stop);
            if (k + 2 == static_cast<int>(pl.size())) corner(d.end, pl.back(), stopNow);
            if (stop || stopNow) break;
            const std::size_t before = pairs_.size();
            // False ends the scan whether or not a pair was added, so the width is lowered only
            // when pairs_ has grown by one.
            if (!testPointToSegment(s, seg, pV)) {
                if (pairs_.size() == before + 1) P = std::min(P, std::sqrt(pairs_.back().dist2));
                break;
            }
        }
        s.localWidth[at(lV)] = std::min(s.localWidth[at(lV)], P);
    }

    // Inner points, from both ends of each edge inwards. Each scan of a point takes the
    // segments in order of squared distance (ties by segment number) and ends at the first
    // test that stops it; a scan with a wider radius runs through the narrower one's segments
    // first, so the widening scans come down to one walk out to the widest radius, nearest
    // first, that ends where the first of them would have ended.
    const double widest = reach_ * w;
    // The oriented unit direction of every segment, zero for a segment of no length.
    std::vector<DVec3> segmentDirection(s.segments.size());
    for (std::size_t i = 0; i < s.segments.size(); ++i) {
        const Search::SegmentEnds& se = s.segmentEnds[i];
        const DVec3& A = pts[at(se.a)];
        const DVec3& B = pts[at(se.b)];
        const double chord = (B - A).norm();
        // Multiplying by the edge orientation makes the direction follow the boundary, not the
        // edge's own sense. Segments of no length keep the zero vector, which the summaries and
        // mayFace use as their mark.
        if (chord > 0) segmentDirection[i] = (B - A) * (se.orientation / chord);
    }
    // By octant of the tree, the boxes of the directions and of the end points of the segments
    // held under it that have a length (empty boxes when none has).
    struct Box {
        DVec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        void add(const DVec3& u) {
            lo = DVec3{std::min(lo.x, u.x), std::min(lo.y, u.y), std::min(lo.z, u.z)};
            hi = DVec3{std::max(hi.x, u.x), std::max(hi.y, u.y), std::max(hi.z, u.z)};
        }
        void add(const Box& b) {
            // An empty box holds lo = 1e300 and hi = -1e300; taking those as points would blow the
            // box up to cover everything, and no octant could be ruled out.
            if (b.empty()) return;
            add(b.lo);
            add(b.hi);
        }
        bool empty() const { return lo.x > hi.x; }
    };
    struct Summary {
        Box directions, place;
        // The largest g = -(u . t) of a direction u in the box.
        double largestG(const DVec3& t) const {
            const DVec3& lo = directions.lo;
            const DVec3& hi = directions.hi;
            return std::max(-t.x * lo.x, -t.x * hi.x) + std::max(-t.y * lo.y, -t.y * hi.y) +
                   std::max(-t.z * lo.z, -t.z * hi.z);
        }
        // A lower bound of the squared distance from q to the segments: to their box, less a
        // margin for the rounding of a segment's closest point.
        double bound2(const DVec3& q) const {
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double lo = place.lo[k], hi = place.hi[k], x = q[k];
                const double gap = std::max(lo - x, x - hi) - 1e-12 * (std::fabs(x) + std::fabs(lo) + std::fabs(hi));
                if (gap > 0) d2 += gap * gap;
            }
            return d2;
        }
    };
    const std::vector<Summary> summaries = tree.summariseSegments<Summary>(
        [&](const int* ids, std::size_t count) {
            Summary sum;
            for (std::size_t i = 0; i < count; ++i) {
                const DVec3& u = segmentDirection[at(ids[i])];
                // Segments of no length may be missing from the boxes because mayFace turns them
                // down anyway.
                if (u.x == 0.0 && u.y == 0.0 && u.z == 0.0) continue;
                sum.directions.add(u);
                const Search::SegmentEnds& se = s.segmentEnds[at(ids[i])];
                sum.place.add(pts[at(se.a)]);
                sum.place.add(pts[at(se.b)]);
            }
            return sum;
        },
        [](Summary& into, const Summary& child) {
            into.directions.add(child.directions);
            into.place.add(child.place);
        });
    struct Use {
        DVec3 direction;
        double least;  // the least g = -(u . direction) of a segment direction u that may face
    };
    std::vector<Use> useLimits;
    // A place takes the direction of the chord that arrives at it; place 0 has none and takes the
    // first chord. This must agree with directionAt in testPointToSegment, otherwise the filter
    // could drop segments that the test would accept.
    auto polylineDirection = [&](const Search::EdgeData& hd, int j) {
        const std::vector<int>& hp = *hd.polyline;
        const int j0 = j == 0 ? 0 : j - 1;
        return unit(pts[at(hp[at(j0 + 1)])] - pts[at(hp[at(j0)])]) * static_cast<double>(hd.orientation);
    };
    for (int e : s.edges) {
        const std::vector<int>& pl = *s.edgeData[e].polyline;
        const int K = static_cast<int>(pl.size());
        for (int step = 1; step <= K - 2; ++step) {
            // Odd steps count up from the start and even steps down from the end. With K = 6 the
            // places are 1, 4, 2, 3 and their neighbours 0, 5, 1, 4, so the neighbour is an end
            // vertex or a place already visited and its width is final.
            const int j = step % 2 ? (step + 1) / 2 : K - 1 - step / 2;
            const int neighbour = step % 2 ? j - 1 : j + 1;
            const int p = pl[at(j)];
            const int lp = s.localOf[p];
            if (s.localWidth[at(s.localOf[pl[at(neighbour)]])] > widest) continue;
            // The directions of p's uses decide, before anything else, whether a segment can
            // face p, exactly as the opening of testPointToSegment: a segment turned away here
            // is one that the test would pass over. A single use is taken whatever its g, with
            // a score of at least 0.1; inside an edge the score must reach 0.65.
            useLimits.clear();
            const bool single = s.uses[at(lp)].size() == 1;
            bool anyDirection = false;
            for (const auto& [h, jh] : s.uses[at(lp)]) {
                const Search::EdgeData& hd = s.edgeData[h];
                const bool end = jh == 0 || jh + 1 == static_cast<int>(hd.polyline->size());
                if (end && single) anyDirection = true;
                useLimits.push_back({polylineDirection(hd, jh), end ? 0.1 : 0.65});
            }
            auto mayFace = [&](int seg) {
                const Search::SegmentEnds& se = s.segmentEnds[at(seg)];
                if (se.a == p || se.b == p) return false;
                const DVec3& u = segmentDirection[at(seg)];
                if (u.x == 0.0 && u.y == 0.0 && u.z == 0.0) return false;
                if (anyDirection) return true;
                for (const Use& use : useLimits)
                    if (-dot(u, use.direction) >= use.least) return true;
                return false;
            };
            // An octant is passed over when no direction of its box reaches a use's least g,
            // and else bounded by the box of its segments.
            const DVec3& q = pts[at(p)];
            auto bound = [&](int octant) {
                const Summary& sum = summaries[at(octant)];
                if (sum.directions.empty()) return std::numeric_limits<double>::infinity();
                bool faces = anyDirection;
                for (std::size_t u = 0; u < useLimits.size() && !faces; ++u)
                    faces = sum.largestG(useLimits[u].direction) >= useLimits[u].least - 1e-9;
                return faces ? sum.bound2(q) : std::numeric_limits<double>::infinity();
            };
            // The callback returns true to go on to the next segment and false to end the walk,
            // the same meaning as the result of testPointToSegment. An infinite bound keeps an
            // octant out of the walk.
            tree.walkSegmentsNearVertex(lp, 1.5 * widest, bound, mayFace, [&](int seg, double) {
                const std::size_t before = pairs_.size();
                if (testPointToSegment(s, seg, p)) return true;
                if (pairs_.size() == before + 1) s.localWidth[at(lp)] = std::sqrt(pairs_.back().dist2);
                return false;
            });
        }
    }

    // The same two points can be found from either side, and equal pairs must be neighbours for
    // unique to drop them, hence the sort first.
    std::sort(pairs_.begin(), pairs_.end());
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
}

// Hands out a copy and moves front_ on; pairs_ itself stays unchanged. An empty pointer means that
// no pair is left.
std::shared_ptr<NarrowPointPair> NarrowPointPairFinder::popFront() {
    if (front_ >= pairs_.size()) return {};
    return std::make_shared<NarrowPointPair>(pairs_[front_++]);
}

// Tests one polyline point against one segment. True means no decision, so the caller goes on to
// the next segment; false ends the scan, either because a pair was appended or because the
// distance or a meeting of two vertices rules out going further.
bool NarrowPointPairFinder::testPointToSegment(const Search& s, int segment, int point) {
    const std::vector<DVec3>& pts = *points_;
    const double w = width_;
    const auto [e, k] = s.segments[at(segment)];
    const Search::EdgeData* ed = s.edge(e);
    TAVREL_ASSERT(ed != nullptr);
    const std::vector<int>& pl = *ed->polyline;
    const DVec3& A = pts[at(pl[at(k)])];
    const DVec3& B = pts[at(pl[at(k + 1)])];
    const double chord = (B - A).norm();
    // A segment of no length has no direction to face.
    if (!(chord > 0)) return true;
    const DVec3 u = (B - A) * (ed->orientation / chord);

    const int lq = s.localNumber(point);
    TAVREL_ASSERT(lq >= 0);
    const auto& uses = s.uses[at(lq)];
    auto directionAt = [&](const Search::EdgeData& hd, int j) {
        const std::vector<int>& hp = *hd.polyline;
        const int j0 = j == 0 ? 0 : j - 1;
        return unit(pts[at(hp[at(j0 + 1)])] - pts[at(hp[at(j0)])]) * static_cast<double>(hd.orientation);
    };
    int taken = -1;
    double score = 0.0;
    for (int i = 0; i < static_cast<int>(uses.size()); ++i) {
        const auto [h, j] = uses[at(i)];
        const Search::EdgeData* hd = s.edge(h);
        TAVREL_ASSERT(hd != nullptr);
        // g is 1 when the two boundary directions are exactly opposite, as on the two sides of a
        // narrow strip, and -1 when they run the same way.
        const double g = -dot(u, directionAt(*hd, j));
        // Takes the use that opposes the segment best, and the later one on a tie. With g = 0.3
        // and g = 0.8 the second is taken with score 0.8; uses below 0.1 do not count.
        if (g >= 0.1 && (taken < 0 || g >= score)) taken = i, score = g;
    }
    if (taken < 0 && uses.size() == 1) {
        const auto [h, j] = uses[0];
        const double g = -dot(u, directionAt(*s.edge(h), j));
        taken = 0;
        score = g >= 0.1 ? g : 0.1;
    }
    if (taken < 0) return true;
    const auto [h, j] = uses[at(taken)];
    const Search::EdgeData& hd = *s.edge(h);
    const int nh = static_cast<int>(hd.polyline->size());
    const bool atVertex = j == 0 || j == nh - 1;
    if (!atVertex && score < 0.65) return true;
    const double arcQ = hd.arcOf(j);
    const DVec3& q = pts[at(point)];

    const double c = ed->arcOf(k);
    // The arc available on this segment may be a little shorter than its chord. Dividing by L
    // scales dir so that A + dir * L still ends at B.
    const double L = std::min(chord, ed->total() - c);
    if (!(L > 0)) return true;
    const DVec3 dir = (B - A) * (1.0 / L);
    double sFoot = dot(q - A, dir);
    const int lastSegment = static_cast<int>(pl.size()) - 2;
    bool footAtVertex = false;
    // Clamps the foot to the segment and notes whether it landed on an end vertex of the edge, not
    // merely on an inner polyline point. The negated comparison also sends a NaN to the start.
    if (!(sFoot > 0)) {
        sFoot = 0;
        footAtVertex = k == 0;
    } else if (sFoot >= L) {
        sFoot = L;
        footAtVertex = k == lastSegment;
    }
    // Two vertices are the business of testVertexToVertex, so such a meeting ends the scan without
    // a pair.
    if (atVertex && footAtVertex) return false;
    const DVec3 X = A + dir * sFoot;
    // A cheap limit on the chord foot, checked before the costlier projection to the edge. Scans
    // run nearest first, so stopping here gives up only segments that are no nearer.
    if ((q - X).norm2() > 4 * w * w) return false;
    DVec3 F;
    double t;
    // The exact comparison works because the clamping above assigned these very values. At a
    // polyline point the stored point and arc are used directly; only a foot strictly between them
    // is projected to the edge. With c = 4 and sFoot = 0.5 the projection is given arc 4.5.
    if (sFoot == L) {
        F = B;
        t = ed->arcOf(k + 1);
    } else if (sFoot == 0) {
        F = A;
        t = c;
    } else {
        double dist;
        ed->polygon->edgeChainProject(1, &X, c + sFoot, &t, &dist, tol_);
        ed->polygon->edgeChainEval(1, &t, 0, &F, nullptr, nullptr, nullptr);
    }
    const double dist2 = (q - F).norm2();
    if (dist2 > reach_ * reach_ * w * w) return false;
    const double chordArc = c + sFoot;
    // A function and not a value, so that the evaluation is paid for only when it is reached. The
    // tangent is taken at the chord foot's arc, not at the projected arc t.
    auto chordTangent = [&] {
        DVec3 x2, t2;
        ed->polygon->edgeChainEval(1, &chordArc, 1, &x2, &t2, nullptr, nullptr);
        return unit(t2) * static_cast<double>(ed->orientation);
    };

    DVec3 t1, t2;
    if (atVertex) {
        t2 = chordTangent();
        TAVREL_ASSERT(uses.size() == 2);
        DVec3 dirs[2];
        for (int i = 0; i < 2; ++i) {
            const auto [hi, ji] = uses[at(i)];
            const Search::EdgeData* di = s.edge(hi);
            TAVREL_ASSERT(di != nullptr);
            TAVREL_ASSERT(ji == 0 || ji + 1 == static_cast<int>(di->polyline->size()));
            dirs[i] = directionAt(*di, ji);
        }
        const double a0 = -dot(dirs[0], t2), a1 = -dot(dirs[1], t2);
        // A corner has two directions. If one opposes the segment by at least 0.7 it stands for
        // the corner, so 0.9 and 0.2 choose the first; with 0.5 and 0.4 neither is clear enough
        // and the normalised sum is used.
        if (std::max(a0, a1) < 0.7)
            t1 = unit(dirs[0] + dirs[1]);
        else
            t1 = a1 < a0 ? dirs[0] : dirs[1];
    } else {
        if (s.lastTangent.edge == h && s.lastTangent.place == j) {
            t1 = s.lastTangent.t;
        } else {
            DVec3 x1;
            hd.polygon->edgeChainEval(1, &arcQ, 1, &x1, &t1, nullptr, nullptr);
            t1 = unit(t1) * static_cast<double>(hd.orientation);
            // The stored tangent already includes the orientation, which is fixed for the search,
            // so edge and place are enough to recognise it.
            s.lastTangent = {h, j, t1};
        }
        // On a planar face q's side of the crossing test needs neither F's normal nor e's
        // tangent: where it fails, so does isAcross, and e's tangent is not asked for.
        if (planar_) {
            evalNormals(q, F);
            if (!(dot(unit(F - q), unit(cross(normals_[0], t1))) >= 0.5)) return true;
        }
        t2 = chordTangent();
    }
    evalNormals(q, F);
    if (!isAcross(q, F, t1, t2, 2)) return true;
    // The last value records the kind of pair: 2 when both points lie inside their edges, 1 when
    // one of them is a vertex; testVertexToVertex stores 0.
    pairs_.emplace_back(EdgeArcPos{h, arcQ}, EdgeArcPos{e, t}, dist2, atVertex || footAtVertex ? 1 : 2);
    return false;
}

// Compares the corners at two vertices and can append up to two pairs, one for each way an edge
// arriving at one corner can face an edge leaving the other. True means that nothing was added.
bool NarrowPointPairFinder::testVertexToVertex(const Search& s, int recordA, int recordB, int pointA, int pointB,
                                               double dist2) {
    const Search::Record& ra = s.records[at(recordA)];
    const Search::Record& rb = s.records[at(recordB)];
    if (ra.ends.size() != 2 || rb.ends.size() != 2) return false;
    const std::vector<DVec3>& pts = *points_;
    const DVec3& pA = pts[at(pointA)];
    const DVec3& pB = pts[at(pointB)];
    // Must come before the corners are built: cornerOf takes the normals from here, and isAcross
    // reads them again below.
    evalNormals(pA, pB);

    struct Corner {
        int in, out;           // incoming and outgoing edge
        double inArc, outArc;  // the vertex's arc on each
        DVec3 back, out_;
        bool reflex;
    };
    auto cornerOf = [&](const Search::Record& r, const DVec3& p, const DVec3& n) {
        int prod[2];
        const Search::EdgeData* d[2];
        for (int i = 0; i < 2; ++i) {
            d[i] = s.edge(r.ends[at(i)].first);
            TAVREL_ASSERT(d[i] != nullptr);
            // Orientation times end sign tells how the boundary passes the vertex: 1 leaves on
            // this edge, -1 arrives. An edge run backwards (-1) and met at its end (-1) gives 1,
            // so it is the outgoing one.
            prod[i] = d[i]->orientation * r.ends[at(i)].second;
        }
        TAVREL_ASSERT(prod[0] != prod[1]);
        const int iIn = prod[0] == -1 ? 0 : 1, iOut = 1 - iIn;
        Corner c;
        DVec3 dirs[2];
        double arcs[2];
        for (int i = 0; i < 2; ++i) {
            const int sign = r.ends[at(i)].second;
            arcs[i] = sign == 1 ? 0.0 : d[i]->total();
            DVec3 x, t;
            d[i]->polygon->edgeChainEval(1, &arcs[i], 1, &x, &t, nullptr, nullptr);
            // The end sign turns the tangent so that it points away from the vertex into the edge,
            // whichever end this is. So back looks against the boundary's run and out_ along it.
            dirs[i] = unit(t) * static_cast<double>(sign);
        }
        c.in = r.ends[at(iIn)].first;
        c.out = r.ends[at(iOut)].first;
        c.inArc = arcs[iIn];
        c.outArc = arcs[iOut];
        c.back = dirs[iIn];
        c.out_ = dirs[iOut];
        // Above 0.998, an angle of less than about 4 degrees, the two edges leave almost together
        // and their tangents hardly tell the sides apart; the directions to the next polyline
        // points replace them.
        if (dot(c.back, c.out_) > 0.998) {
            auto toNeighbour = [&](int i) {
                const std::vector<int>& pl = *d[i]->polyline;
                if (pl.size() < 2) return dirs[i];
                const int next = r.ends[at(i)].second == 1 ? pl[1] : pl[pl.size() - 2];
                return unit(pts[at(next)] - p);
            };
            c.back = toNeighbour(iIn);
            c.out_ = toNeighbour(iOut);
        }
        // With n = (0, 0, 1) and out_ = (1, 0, 0), back = (0, 1, 0) gives +1 and an ordinary
        // corner, while back = (0, -1, 0) gives -1 and a reflex one. The -0.99 limit leaves out
        // corners that are nearly straight.
        c.reflex = dot(c.back, c.out_) > -0.99 && dot(cross(c.out_, c.back), n) < 0;
        return c;
    };
    const Corner a = cornerOf(ra, pA, normals_[0]);
    const Corner b = cornerOf(rb, pB, normals_[1]);
    bool appended = false;
    const double outBbackA = dot(b.out_, a.back), backBoutA = dot(b.back, a.out_);
    // Since back points against the run, -a.back is the direction in which the boundary arrives at
    // A, so isAcross receives both directions along the boundary.
    if (outBbackA > 0.1 && isAcross(pA, pB, -a.back, b.out_, 0)) {
        pairs_.emplace_back(EdgeArcPos{a.in, a.inArc}, EdgeArcPos{b.out, b.outArc}, dist2, 0);
        appended = true;
    }
    if (backBoutA > 0.1 && isAcross(pA, pB, a.out_, -b.back, 0)) {
        pairs_.emplace_back(EdgeArcPos{a.out, a.outArc}, EdgeArcPos{b.in, b.inArc}, dist2, 0);
        appended = true;
    }
    // Used when no edges oppose each other but a corner is reflex. Each corner is then represented
    // by the mean of its arriving and leaving directions, tested with the stricter mode 1, and a
    // single pair is stored.
    if (!(outBbackA > 0) && !(backBoutA > 0) && (a.reflex || b.reflex)) {
        const DVec3 bA = unit(a.out_ - a.back), bB = unit(b.out_ - b.back);
        if (!isAcross(pA, pB, bA, bB, 1)) return true;
        pairs_.emplace_back(EdgeArcPos{a.in, a.inArc}, EdgeArcPos{b.out, b.outArc}, dist2, 0);
        return false;
    }
    return !appended;
}

// Asks whether each point lies on the inner side of the other's boundary direction. With both
// normals (0, 0, 1), p1 at the origin, t1 = (1, 0, 0), p2 = (0, 1, 0) and t2 = (-1, 0, 0), both
// products are 1 and the answer is yes. The normals must come from evalNormals called with the
// same points in the same order.
bool NarrowPointPairFinder::isAcross(const qnvec::DVec3& p1, const qnvec::DVec3& p2, const qnvec::DVec3& t1,
                                     const qnvec::DVec3& t2, int mode) const {
    const DVec3& n1 = normals_[0];
    const DVec3& n2 = normals_[1];
    if (std::isnan(n1.x) || std::isnan(n1.y) || std::isnan(n1.z) || std::isnan(n2.x) || std::isnan(n2.y) ||
        std::isnan(n2.z))
        return false;
    // A tangent nearly parallel to the normal would leave the cross product below too short to
    // give a reliable side.
    if (!planar_ && std::fabs(dot(n1, t1)) > 0.9) return false;
    if (std::fabs(dot(n2, t2)) > 0.9) return false;
    const DVec3 b1 = unit(cross(n1, t1)), b2 = unit(cross(n2, t2));
    const DVec3 d = unit(p2 - p1);
    // 0.5 lets the connecting line lean up to 60 degrees from each side direction, and 0.8 about
    // 37 degrees.
    const double v = mode == 1 ? 0.8 : 0.5;
    return dot(d, b1) >= v && -dot(d, b2) >= v;
}

// Overwrites normals_, and params_ too on a curved face, so the result holds only until the next
// call. On a curved face each point is first projected to parameters, and both normals are then
// evaluated in one call.
void NarrowPointPairFinder::evalNormals(const qnvec::DVec3& p1, const qnvec::DVec3& p2) {
    if (planar_) {
        normals_[0] = normals_[1] = planeNormal_;
        return;
    }
    geom_->pointProjectFac(face_, Param2d(), p1, params_[0]);
    geom_->pointProjectFac(face_, Param2d(), p2, params_[1]);
    geom_->faceNormal(face_, params_, normals_);
}

} // namespace qngeom
