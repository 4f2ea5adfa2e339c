// Mesh as a GeomMesh (its geometric entities), its adjacency graphs, checksum and record.
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "checksum.h"
#include "dom2adj.h"
#include "dom3adj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geomcurve2.h"
#include "geomcurve3.h"
#include "meshdata.h"
#include "meshrecordio.h"
#include "qnnan.h"
#include "serialstream.h"

namespace {

[[noreturn]] void bad(const std::string& detail) {
    QN_THROW("Internal_error_mesh_processing", detail);
}

using qnvec::DVec3;

DVec3 sub(const DVec3& a, const DVec3& b) { return DVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
using qnvec::cross;
using qnvec::dot;
double norm(const DVec3& a) { return std::sqrt(dot(a, a)); }
DVec3 scaled(const DVec3& a, double s) { return DVec3{a.x * s, a.y * s, a.z * s}; }

constexpr int kRecordVersion = 1;

using tvmesh::readCount;
using tvmesh::readRows;
using tvmesh::writeRows;

}  // namespace

// --- Geometric entities ---

int Mesh::getNumEnt(int dim) const {
    // A dimension the mesh does not have counts as empty instead of failing, so callers may ask
    // without checking first.
    if (dim < 0 || dim > sdim_) return 0;
    int n = 0;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != dim) continue;
        // Numbers of the top dimension count from 1 and those below it from 0, so a highest number
        // of 4 means 4 domains but 5 faces. Unused numbers in between are counted too: edges
        // numbered 0 and 3 give 4.
        for (int e : domains_[static_cast<std::size_t>(tableIndex(t))]) n = std::max(n, dim == sdim_ ? e : e + 1);
    }
    return n;
}

void Mesh::getVtxCoord(Array<double, 2>& coords) const {
    (void)checkedVertexCount();
    const int n = getNumEnt(0);
    coords.resize(sdim_, n);
    // A vertex number that no "vtx" element carries keeps the coordinates 0, so the columns stay
    // addressable by entity number even with gaps.
    for (int d = 0; d < sdim_; ++d)
        for (int v = 0; v < n; ++v) coords(d, v) = 0.0;
    const TypeTable* t = findTable("vtx");
    if (!t || sdim_ == 0) return;
    const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(*t))];
    // A "vtx" element has a single node, so the element index addresses nodes directly. When two
    // elements carry the same entity, the later one's coordinates stay.
    for (std::size_t e = 0; e < ents.size(); ++e)
        for (int d = 0; d < sdim_; ++d)
            coords(d, ents[e]) = vertices_[static_cast<std::size_t>(d)][static_cast<std::size_t>(t->nodes[e])];
}

std::vector<int> Mesh::entityCorners(int dim, int ent) const {
    (void)checkedVertexCount();
    if (ent < 0 || ent >= getNumEnt(dim)) bad("entity " + std::to_string(ent) + " of dimension " + std::to_string(dim));
    std::vector<int> corners;
    // The set only answers whether a vertex was met; corners keeps the order of first meeting,
    // which fit relies on for a repeatable origin. Triangles (0, 1, 2) and (1, 3, 2) of one face
    // give 0, 1, 2, 3.
    std::set<int> seen;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != dim) continue;
        const int k = t.type.getNumNodes(), c = t.type.getNumVertices();
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        for (std::size_t e = 0; e < ents.size(); ++e) {
            if (ents[e] != ent) continue;
            // The stride is all k nodes but the loop stops after the c corners, so mid-side nodes
            // are left out: with k = 3 and c = 2, element 1 contributes nodes[3] and nodes[4].
            for (int j = 0; j < c; ++j) {
                const int v = t.nodes[e * static_cast<std::size_t>(k) + static_cast<std::size_t>(j)];
                if (seen.insert(v).second) corners.push_back(v);
            }
        }
    }
    return corners;
}

namespace {

// The line (dim 1) or plane (dim 2) through the points: origin, unit direction or normal;
// false when the points span less than the dimension.
bool fit(const std::vector<DVec3>& pts, int dim, DVec3& origin, DVec3& dir) {
    // A line needs two points and a plane three. The entity of an unused number has none and ends
    // here.
    if (pts.size() < static_cast<std::size_t>(dim + 1)) return false;
    origin = pts[0];
    std::size_t far = 0;
    double best = 0.0;
    // The point farthest from the origin gives the longest baseline, which keeps rounding in the
    // direction small. best stays 0 when all points coincide, and then there is no direction to
    // normalise.
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const double d = norm(sub(pts[i], origin));
        if (d > best) best = d, far = i;
    }
    if (best == 0.0) return false;
    const DVec3 u = scaled(sub(pts[far], origin), 1.0 / best);
    if (dim == 1) {
        dir = u;
        return true;
    }
    // For a plane, the point farthest from the line found above gives the best conditioned normal.
    // For (0,0,0), (4,0,0), (1,2,0), u is (1,0,0), the largest cross product is (0,0,2) and dir
    // becomes (0,0,1). Points on one line leave best at 0 and are refused.
    best = 0.0;
    DVec3 n{0, 0, 0};
    for (const auto& p : pts) {
        const DVec3 c = cross(u, sub(p, origin));
        const double d = norm(c);
        if (d > best) best = d, n = c;
    }
    if (best == 0.0) return false;
    dir = scaled(n, 1.0 / best);
    return true;
}

}  // namespace

// Only entities below the space dimension qualify: edges in 2-D and 3-D, faces in 3-D. Other
// dimensions answer false before ent is looked at, while a bad ent of a fitting dimension throws
// from entityCorners.
bool Mesh::isEntityLinear(int dim, int ent) const {
    if (dim < 1 || dim > 2 || dim >= std::max(sdim_, 1)) return false;
    std::vector<DVec3> pts;
    for (int v : entityCorners(dim, ent)) pts.push_back(vertex(v));
    DVec3 o, d;
    if (!fit(pts, dim, o, d)) return false;
    // The tolerance grows with the largest coordinate of the whole mesh, not with the size of the
    // entity, so scaling a mesh about the origin does not change the answer beyond rounding.
    const double tol = getResTol() * getGScale(BOX0);
    for (const auto& p : pts) {
        const DVec3 r = sub(p, o);
        // d has length 1, so the length of d x r is the distance to the line and |d . r| the
        // distance to the plane; neither needs a division.
        const double dist = dim == 1 ? norm(cross(d, r)) : std::fabs(dot(d, r));
        if (dist > tol) return false;
    }
    return true;
}

void Mesh::getLinearEntityData(int dim, int ent, LinearEntityData& data) const {
    // The dimension is tested before isEntityLinear, and the entity has to pass the same fit as
    // there, so the data below describes the whole entity although it is taken from one element.
    if (dim < 1 || dim > 2 || !isEntityLinear(dim, ent)) bad("entity " + std::to_string(ent) + " of dimension " + std::to_string(dim) + " is not linear");
    // Oriented by the entity's first element.
    for (const auto& t : tables_) {
        if (t.type.getEDim() != dim) continue;
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        const auto it = std::find(ents.begin(), ents.end(), ent);
        // An entity's elements can be spread over several types, so a table without the entity is
        // passed over and the first table that has it decides the orientation.
        if (it == ents.end()) continue;
        const int* nd = t.nodes.data() + (it - ents.begin()) * t.type.getNumNodes();
        const DVec3 p0 = vertex(nd[0]);
        DVec3 dir = sub(vertex(nd[1]), p0);
        if (dim == 2) {
            // Quad corners are in tensor order, so corner 3 lies diagonally opposite corner 0. On
            // the unit square, (1,0,0) x (1,1,0) gives (0,0,1), the side a triangle of corners 0,
            // 1, 2 would give.
            const int last = t.type.linear().getName() == "quad" ? 3 : 2;
            dir = cross(sub(vertex(nd[1]), p0), sub(vertex(nd[last]), p0));
        }
        data.point = p0;
        data.direction = scaled(dir, 1.0 / norm(dir));
        return;
    }
    bad("entity without elements");
}

namespace {

// The unit vector of a, or a itself when it has no length.
DVec3 unit(const DVec3& a) {
    const double n = norm(a);
    // Dividing by a zero length would give NaN, which would spread through the sums built from
    // this. A zero vector simply adds nothing.
    return n > 0.0 ? scaled(a, 1.0 / n) : a;
}

}  // namespace

void Mesh::getCurvaturePropertiesStartGuess(int dim, int ent, double tol, bool cylinder, Array<double, 2>& points,
                                            Array<double, 1>& guess) const {
    (void)checkedVertexCount();
    const int sdim = sdim_;
    // The exception names the entity counting from 1, so ent 0 is reported as 1.
    if (dim < 1 || dim > 2 || ent < 0 || ent >= getNumEnt(dim))
        QN_THROW("Failed_evaluate_principal_curvatures", dim == 2 ? "Face" : "Edge", ent + 1);
    // Per node of the entity's elements its direction: the elements' unit tangents (edges) or
    // unit normals (faces) summed, each turned to agree with the first one summed there.
    std::map<int, DVec3> sum;
    // sum iterates by mesh vertex number, so the order of first meeting is kept apart; points, pts
    // and dirs all follow it and therefore agree column by column.
    std::vector<int> order;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != dim) continue;
        const int k = t.type.getNumNodes();
        const bool quad = t.type.linear().getName() == "quad";
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        for (std::size_t e = 0; e < ents.size(); ++e) {
            if (ents[e] != ent) continue;
            const int* nd = t.nodes.data() + e * static_cast<std::size_t>(k);
            const DVec3 p0 = vertex(nd[0]);
            // For a quad the normal comes from its two diagonals, corners 0 to 3 and 1 to 2, so
            // all four corners count even when it is warped. On the unit square, (1,1,0) x
            // (-1,1,0) is (0,0,2), and unit makes it (0,0,1).
            const DVec3 w = dim == 1 ? unit(sub(vertex(nd[1]), p0))
                            : quad  ? unit(cross(sub(vertex(nd[3]), p0), sub(vertex(nd[2]), vertex(nd[1]))))
                                    : unit(cross(sub(vertex(nd[1]), p0), sub(vertex(nd[2]), p0)));
            // All k nodes receive the direction, mid-side nodes included, so second-order elements
            // add sample points.
            for (int j = 0; j < k; ++j) {
                auto [it, fresh] = sum.try_emplace(nd[j], DVec3{0, 0, 0});
                if (fresh) order.push_back(nd[j]);
                DVec3& acc = it->second;
                // Neighbouring elements may be numbered in opposite senses, and plain sums would
                // cancel. With acc (0,0,1) and w (0,0,-1), the sign turns w and acc becomes
                // (0,0,2). A fresh acc is zero, its product is 0, and the first direction goes in
                // unturned.
                const double sign = dot(acc, w) < 0.0 ? -1.0 : 1.0;
                acc = DVec3{acc.x + sign * w.x, acc.y + sign * w.y, acc.z + sign * w.z};
            }
        }
    }
    const int n = static_cast<int>(order.size());
    // An entity number inside the range but without elements also ends here, since it collects no
    // nodes.
    if (n < 2) QN_THROW("Failed_evaluate_principal_curvatures", dim == 2 ? "Face" : "Edge", ent + 1);
    points.resize(static_cast<std::uint64_t>(sdim), static_cast<std::uint64_t>(n));
    std::vector<DVec3> pts, dirs;
    for (int j = 0; j < n; ++j) {
        const DVec3 p = vertex(order[static_cast<std::size_t>(j)]);
        const double c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < sdim; ++i) points(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(j)) = c[i];
        pts.push_back(p);
        // The sums grow with the number of elements at a node; normalising makes the samples
        // comparable again.
        dirs.push_back(unit(sum[order[static_cast<std::size_t>(j)]]));
    }

    if (!guessCurvatureFromSamples(dim, sdim, tol, cylinder, pts, dirs, guess))
        QN_THROW("Internal_geometry_error", "Sample points are not co-planar, although normals are parallel.");
}

// --- Edge polygons ---

namespace {

// A straight segment from a to b parametrized by arc length, 0 to |b - a|. P is the point type
// of Base's evaluate (DVec2 or DVec3).
template <class Base, class P>
class Segment final : public Base {
public:
    // The ends must differ, because u_ is divided by the length; makeEdgePolygon refuses
    // zero-length pieces before it builds one. From (0,0) to (3,4), length_ is 5 and u_ is (0.6,
    // 0.8).
    Segment(const P& a, const P& b) : a_(a), u_(b - a), length_((b - a).norm()) { u_ = u_ * (1.0 / length_); }

    double getParMin(int) const override { return 0.0; }
    double getParMax(int) const override { return length_; }
    bool isPeriodic() const override { return false; }
    bool isPeriodic(int) const override { return false; }
    double getPeriod(int) const override { return 0.0; }
    bool isInfinite(int) const override { return false; }
    bool isLinearlyParametrized() const override { return true; }
    std::uint64_t calculateCheckSum() const override {
        const P ends[2] = {a_, a_ + u_ * length_};
        return qnutil::processHash(0, ends, sizeof(ends));
    }
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override {
        // Where the direction has a negative component, the low parameter gives the high
        // coordinate, so each axis is put in order. From (4,0) along (-1,0), parameters 1 to 3
        // give (3,0) and (1,0), and the swap makes the box run from (1,0) to (3,0).
        P lo = a_ + u_ * parBox.getMinCoord(0), hi = a_ + u_ * parBox.getMaxCoord(0);
        for (int i = 0; i < static_cast<int>(sizeof(P) / sizeof(double)); ++i)
            if (lo[i] > hi[i]) std::swap(lo[i], hi[i]);
        return std::make_shared<qngeom::Box>(lo, hi);
    }
    // Any output pointer may be null, and derivatives above nDeriv are left untouched. t is not
    // limited to 0 to length_; outside it the result lies on the extended line.
    void evaluate(double t, int nDeriv, P* p, P* d1, P* d2, P* d3) const override {
        if (p) *p = a_ + u_ * t;
        if (nDeriv >= 1 && d1) *d1 = u_;
        if (nDeriv >= 2 && d2) *d2 = P();
        if (nDeriv >= 3 && d3) *d3 = P();
    }

private:
    P a_;
    P u_;
    double length_;
};

}  // namespace

Mesh::EdgeSegments Mesh::edgeSegments() const {
    (void)checkedVertexCount();
    // One list per edge entity. An entry holds the start, the end, the middle node or -1, and the
    // element's index counted over all edge types.
    EdgeSegments out(static_cast<std::size_t>(std::max(getNumEnt(1), 0)));
    int offset = 0;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != 1) continue;
        const int k = t.type.getNumNodes();
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        for (int e = 0; e < elemCount(t); ++e) {
            const int* nd = t.nodes.data() + static_cast<std::size_t>(e) * static_cast<std::size_t>(k);
            const int ent = ents[static_cast<std::size_t>(e)];
            if (ent >= 0 && ent < static_cast<int>(out.size()))
                out[static_cast<std::size_t>(ent)].push_back({nd[0], nd[1], k > 2 ? nd[2] : -1, offset + e});
        }
        // The offset moves on by the whole table, including elements skipped above, so the index
        // matches the element numbering of adj and makeDomAdj. After a first table of 10 elements,
        // element 2 of the next is 12.
        offset += elemCount(t);
    }
    return out;
}

namespace {

// The nodes along the segments (corners, midpoint node, element index) of edge from one end:
// the end that starts an element when only one does, else the first end; a closed chain from
// its first segment's start (first and last node equal). via receives per segment walked its
// element index + 1, negated when walked against the element. A chain that is not one path:
// "Internal_error_mesh_processing".
std::vector<int> walkChain(int edge, const std::vector<std::array<int, 4>>& segs, std::vector<int>* via) {
    const std::string name = "edge " + std::to_string(edge);
    if (segs.empty()) bad(name + " has no elements");
    // Lists, for each mesh vertex on the edge, the segments touching it. Being an ordered map, it
    // also yields the ends in ascending vertex order, which makes the choice of start repeatable.
    std::map<int, std::vector<std::size_t>> at;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (segs[i][0] == segs[i][1]) bad(name + ": an element with coinciding ends");
        at[segs[i][0]].push_back(i);
        at[segs[i][1]].push_back(i);
    }
    std::vector<int> ends;
    for (const auto& [v, list] : at) {
        if (list.size() > 2) bad(name + ": elements branch at mesh vertex " + std::to_string(v));
        if (list.size() == 1) ends.push_back(v);
    }
    // No end means a closed chain, two mean an open one; four would mean two separate paths. A
    // path next to a separate loop also has two ends and is caught later, when the walk runs out
    // of segments.
    if (!ends.empty() && ends.size() != 2) bad(name + ": elements do not form one path");
    int start = ends.empty() ? segs[0][0] : ends[0];
    // The lower end is the start unless its element points towards it while the other end's
    // element points away from that end. A single element (5, 2) has the ends 2 and 5 and is
    // walked from 5, along its own direction.
    if (ends.size() == 2 && segs[at[ends[0]][0]][0] != ends[0] && segs[at[ends[1]][0]][0] == ends[1]) start = ends[1];
    std::vector<char> used(segs.size(), 0);
    std::vector<int> nodes{start};
    if (via) via->clear();
    int cur = start;
    for (std::size_t step = 0; step < segs.size(); ++step) {
        std::size_t pick = segs.size();
        // On a closed chain both segments at the start are unused, so the first is taken outright
        // to fix the direction of the walk. At later vertices at most one unused segment is left.
        if (step == 0 && ends.empty()) {
            pick = 0;
        } else {
            for (std::size_t i : at[cur])
                if (!used[i] && (pick == segs.size() || (segs[i][0] == cur && segs[pick][0] != cur))) pick = i;
        }
        // Reached when the walk ends or closes while segments remain, which means that the
        // elements form more than one piece.
        if (pick == segs.size()) bad(name + ": elements do not form one path");
        used[pick] = 1;
        const auto& s = segs[pick];
        const bool forward = s[0] == cur;
        // The middle node goes in before the far corner, which is right for either direction of
        // walking.
        if (s[2] >= 0) nodes.push_back(s[2]);
        cur = forward ? s[1] : s[0];
        nodes.push_back(cur);
        // The shift by 1 lets element 0 carry a sign: walked backwards it is -1, and element 4
        // walked forwards is 5. makeDomAdj undoes it with abs(v) - 1.
        if (via) via->push_back(forward ? s[3] + 1 : -(s[3] + 1));
    }
    return nodes;
}

}  // namespace

std::shared_ptr<EdgePolygon> Mesh::makeEdgePolygon(int edge, const std::vector<std::array<int, 4>>& segments) const {
    // A failure is stored in the polygon instead of being thrown, so one broken edge does not keep
    // fillEdgePolygons from making the others.
    try {
        const std::vector<int> nodes = walkChain(edge, segments, nullptr);
        const double tol = getResTol() * getGScale(BOX0);
        EdgePolygon::DirectionSet directions;
        EdgePolygon::Curve2Set curves2;
        EdgePolygon::Curve3Set curves3;
        // Every pair of neighbouring nodes becomes a segment, so a second-order element gives two:
        // 3 such elements on an open edge have 7 nodes and 6 segments.
        for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
            const DVec3 a = vertex(nodes[i]), b = vertex(nodes[i + 1]);
            // Written as a negated comparison so that a length of NaN is refused along with 0.
            if (!(norm(sub(b, a)) > 0.0)) bad("edge " + std::to_string(edge) + ": an element of zero length");
            if (sdim_ == 2)
                curves2.insert(std::make_shared<Segment<GeomCurve2, qnvec::DVec2>>(qnvec::DVec2{a.x, a.y}, qnvec::DVec2{b.x, b.y}));
            else
                curves3.insert(std::make_shared<Segment<GeomCurve3, DVec3>>(a, b));
            // walkChain has already put the nodes in order, so each piece runs forward whatever
            // its element's own direction.
            directions.insert(qngeom::Forward);
        }
        if (sdim_ == 2) return std::make_shared<EdgePolygon>(curves2, directions, tol, tol);
        return std::make_shared<EdgePolygon>(curves3, directions, tol, tol);
    } catch (const qnbase::Exception& e) {
        return std::make_shared<EdgePolygon>(e);
    }
}

// The caller must hold cache_->mutex. It is not recursive, so nothing called from here may lock it
// again. The list is built in a local and the flag set last, so an exception leaves the cache
// marked as not made.
void Mesh::fillEdgePolygons() const {
    if (cache_->polygonsMade) return;
    const EdgeSegments segments = edgeSegments();
    std::vector<std::shared_ptr<EdgePolygon>> polygons(segments.size());
    for (std::size_t e = 0; e < segments.size(); ++e) polygons[e] = makeEdgePolygon(static_cast<int>(e), segments[e]);
    cache_->polygons = std::move(polygons);
    cache_->polygonsMade = true;
}

// The reference points into the cache and ends when touch() clears the polygons; keep a copy of
// the shared_ptr to use it past a change of the mesh.
const std::shared_ptr<EdgePolygon>& Mesh::getEdgePolygon(int edge, bool) const {
    if (sdim_ < 2) bad("edge polygons in space dimension " + std::to_string(sdim_));
    std::lock_guard<std::mutex> lock(cache_->mutex);
    fillEdgePolygons();
    if (edge < 0 || static_cast<std::size_t>(edge) >= cache_->polygons.size()) bad("edge " + std::to_string(edge));
    return cache_->polygons[static_cast<std::size_t>(edge)];
}

// Makes all polygons ahead of time; later calls of getEdgePolygon then only look them up until the
// mesh changes.
void Mesh::computeEdgePolygons() const {
    if (sdim_ < 2) bad("edge polygons in space dimension " + std::to_string(sdim_));
    std::lock_guard<std::mutex> lock(cache_->mutex);
    fillEdgePolygons();
}

// --- Adjacency of the geometric entities ---

namespace {

using PairList = std::vector<std::pair<int, int>>;

void sortUnique(PairList& list) {
    std::sort(list.begin(), list.end());
    // std::unique only drops equal neighbours, so the sort has to come first.
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

PairList transposed(const PairList& list) {
    PairList out;
    out.reserve(list.size());
    for (const auto& [a, b] : list) out.emplace_back(b, a);
    // Swapping the members breaks the order by first member, so the list is sorted again.
    sortUnique(out);
    return out;
}

// Every (a, c) with (a, b) in x and (b, c) in y.
PairList joined(const PairList& x, const PairList& y) {
    // Indexing y by its first member avoids comparing all pairs. With (0, 5) in x and (5, 2), (5,
    // 3) in y, the result is (0, 2), (0, 3).
    std::map<int, std::vector<int>> next;
    for (const auto& [b, c] : y) next[b].push_back(c);
    PairList out;
    for (const auto& [a, b] : x) {
        const auto it = next.find(b);
        if (it == next.end()) continue;
        for (int c : it->second) out.emplace_back(a, c);
    }
    // The same (a, c) can be reached through several b, so duplicates are removed here.
    sortUnique(out);
    return out;
}

// Joining a relation with its transpose relates every entity to itself; callers drop those pairs
// because an entity is not its own neighbour.
void dropDiagonal(PairList& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& r) { return r.first == r.second; }), list.end());
}

// Incidences of one dimension pair with their values: each pair in one of the three lists.
struct Signed {
    PairList positive, negative, both;

    PairList all() const {
        PairList out = positive;
        out.insert(out.end(), negative.begin(), negative.end());
        out.insert(out.end(), both.begin(), both.end());
        sortUnique(out);
        return out;
    }
    // From the signs seen per pair: +1 only, -1 only, or both.
    static Signed fromSigns(const std::map<std::pair<int, int>, int>& seen) {
        Signed s;
        // Bit 1 stands for +1 and bit 2 for -1, so 3 means that both were seen.
        for (const auto& [p, bits] : seen) (bits == 3 ? s.both : bits == 1 ? s.positive : s.negative).push_back(p);
        return s;
    }
};

std::shared_ptr<AdjacencyGraph<int>> graphOf(const Signed& s, bool reversed) {
    auto g = std::make_shared<AdjacencyGraph<int>>();
    const PairList* lists[3] = {&s.positive, &s.negative, &s.both};
    // A pair with both signs becomes one record of value 2, not two records of opposite value.
    const int values[3] = {1, -1, 2};
    for (int k = 0; k < 3; ++k)
        for (const auto& [a, b] : *lists[k]) {
            if (reversed)
                g->records.push_back({b, a, values[k]});
            else
                g->records.push_back({a, b, values[k]});
        }
    g->sortRecords();
    return g;
}

// The cyclic position order of a face element's corners (quad corners are in tensor order).
int cyclicNext(int corners, bool tensor, int j) {
    if (!tensor) return (j + 1) % corners;
    // Follows the rim of a quad in tensor order: 0, 1, 3, 2 and back to 0. Plain j + 1 would step
    // from 1 to 2, across the diagonal.
    static const int next[4] = {1, 3, 0, 2};
    return next[j];
}

}  // namespace

std::shared_ptr<qngeom::DomAdj> Mesh::makeDomAdj() const {
    // Rows written through the references may hold any numbers: the entity numbers and nodes
    // are checked as a valid mesh's, the up and down domains against the domains.
    checkValidMesh();
    const int s = sdim_;
    const std::size_t nv = checkedVertexCount();
    std::vector<int> numEnt(static_cast<std::size_t>(s) + 1);
    for (int d = 0; d <= s; ++d) numEnt[static_cast<std::size_t>(d)] = getNumEnt(d);
    const auto count = [&](int d) { return numEnt[static_cast<std::size_t>(d)]; };
    // Label 0 is allowed next to the domains 1 to count(s). The range is checked here because the
    // labels go into the graphs as entity numbers.
    for (const auto& row : upDown_)
        for (int label : row)
            if (label < 0 || label > count(s))
                bad("up/down domain " + std::to_string(label) + " of " + std::to_string(count(s)) + " domains");

    // The geometric vertex at each mesh vertex (-1 for none), and the entity of every element
    // of each dimension in type order.
    std::vector<int> vtxAt(nv, -1);
    if (const TypeTable* t = findTable("vtx")) {
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(*t))];
        for (std::size_t e = 0; e < ents.size(); ++e) {
            int& slot = vtxAt[static_cast<std::size_t>(t->nodes[e])];
            // If several "vtx" elements name the same mesh vertex, the first one's entity is kept.
            if (slot < 0) slot = ents[e];
        }
    }
    std::vector<std::vector<int>> entityOf(static_cast<std::size_t>(s) + 1);
    // Index 0 is addressed by mesh vertex and the higher ones by element in type order. These are
    // the numberings adj uses in its records, so its results can be looked up here directly.
    entityOf[0] = vtxAt;
    for (const auto& t : tables_) {
        const int d = t.type.getEDim();
        if (d < 1 || d > s) continue;
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        entityOf[static_cast<std::size_t>(d)].insert(entityOf[static_cast<std::size_t>(d)].end(), ents.begin(), ents.end());
    }
    // Element-level containment (lower element or mesh vertex, higher element) of a pair.
    std::map<std::pair<int, int>, AdjGraphs> elementGraphs;
    // Each pair of dimensions is computed on first use and kept. References into a std::map
    // survive later insertions, so the returned graph stays valid while others are added.
    const auto elementContainment = [&](int lo, int hi) -> const AdjacencyGraph<int>& {
        AdjGraphs& g = elementGraphs[{lo, hi}];
        if (g.empty()) adj({{lo}, {hi}}, g);
        return *g[0];
    };
    // The entity pairs of the element-level containment.
    const auto containment = [&](int lo, int hi) {
        PairList out;
        const auto& a = entityOf[static_cast<std::size_t>(lo)];
        const auto& b = entityOf[static_cast<std::size_t>(hi)];
        for (const auto& r : elementContainment(lo, hi).records) {
            const int x = a[static_cast<std::size_t>(r.first)], y = b[static_cast<std::size_t>(r.second)];
            // Most mesh vertices need not be geometric vertices; those have -1 and give no pair.
            if (x >= 0) out.emplace_back(x, y);
        }
        sortUnique(out);
        return out;
    };

    // The up and down rows are used only when both have one label per entity of dimension s - 1.
    // Otherwise the incidences with the domains fall back to plain containment, all with value 1.
    const bool haveUpDown = upDown_.size() == 2 && static_cast<int>(upDown_[0].size()) == count(s - 1) &&
                            static_cast<int>(upDown_[1].size()) == count(s - 1);
    EdgeSegments segments;
    std::vector<std::vector<int>> chains, vias;
    if (s >= 2) {
        segments = edgeSegments();
        chains.resize(segments.size());
        vias.resize(segments.size());
        for (std::size_t e = 0; e < segments.size(); ++e) {
            // An edge that is not one path keeps an empty chain. It then gives no vertex
            // incidences and no sense for its elements, but the graph as a whole is still built.
            try {
                chains[e] = walkChain(static_cast<int>(e), segments[e], &vias[e]);
            } catch (const qnbase::Exception&) {
                chains[e].clear();
                vias[e].clear();
            }
        }
    }

    // The signed incidences of (d, d + 1).
    const auto consecutive = [&](int d) {
        Signed out;
        if (d + 1 == s) {
            if (!haveUpDown) {
                out.positive = containment(d, s);
                return out;
            }
            for (int k = 0; k < count(d); ++k) {
                const int up = upDown_[0][static_cast<std::size_t>(k)], down = upDown_[1][static_cast<std::size_t>(k)];
                // The same label on both sides makes one two-sided incidence. With up 1 and down
                // 0, entity k gets (k, 1) with +1 and (k, 0) with -1.
                if (up == down) {
                    out.both.emplace_back(k, up);
                } else {
                    out.positive.emplace_back(k, up);
                    out.negative.emplace_back(k, down);
                }
            }
        } else if (d == 0) {
            for (std::size_t e = 0; e < chains.size(); ++e) {
                if (chains[e].empty()) continue;
                // The walk's first vertex counts +1 and its last -1; equal ones mean an edge
                // closed at that vertex and go to both. A chain end without a geometric vertex is
                // -1 and adds nothing.
                const int a = vtxAt[static_cast<std::size_t>(chains[e].front())];
                const int b = vtxAt[static_cast<std::size_t>(chains[e].back())];
                if (a >= 0 && a == b) {
                    out.both.emplace_back(a, static_cast<int>(e));
                } else {
                    if (a >= 0) out.positive.emplace_back(a, static_cast<int>(e));
                    if (b >= 0) out.negative.emplace_back(b, static_cast<int>(e));
                }
            }
        } else {
            // Edges in faces: the sense in which each face element runs along each edge element,
            // taken relative to the edge's chain.
            std::vector<std::pair<const TypeTable*, int>> faceElements;
            for (const auto& t : tables_)
                if (t.type.getEDim() == 2)
                    for (int e = 0; e < elemCount(t); ++e) faceElements.emplace_back(&t, e);
            std::vector<std::pair<int, int>> edgeCorners;
            for (const auto& t : tables_)
                if (t.type.getEDim() == 1)
                    for (int e = 0; e < elemCount(t); ++e) {
                        const int* nd = t.nodes.data() + static_cast<std::size_t>(e) * static_cast<std::size_t>(t.type.getNumNodes());
                        edgeCorners.emplace_back(nd[0], nd[1]);
                    }
            // Sense is 1 where the walk follows the element, -1 where it runs against it, and 0
            // for elements of edges without a valid chain, which are skipped below.
            std::vector<int> sense(edgeCorners.size(), 0);
            for (const auto& via : vias)
                for (int v : via) sense[static_cast<std::size_t>(std::abs(v) - 1)] = v > 0 ? 1 : -1;
            std::map<std::pair<int, int>, int> seen;
            for (const auto& r : elementContainment(1, 2).records) {
                const int edge = entityOf[1][static_cast<std::size_t>(r.first)];
                const int face = entityOf[2][static_cast<std::size_t>(r.second)];
                const int chainSense = sense[static_cast<std::size_t>(r.first)];
                if (chainSense == 0) continue;
                const auto [t, fe] = faceElements[static_cast<std::size_t>(r.second)];
                const int corners = t->type.getNumVertices();
                const bool tensor = t->type.linear().getName() == "quad";
                const int* nd = t->nodes.data() + static_cast<std::size_t>(fe) * static_cast<std::size_t>(t->type.getNumNodes());
                const auto [a, b] = edgeCorners[static_cast<std::size_t>(r.first)];
                int run = 0;
                // Looks for the edge element among the face element's sides. Triangle (4, 7, 9)
                // has the side 4 to 7, so an edge element (7, 4) gives run -1.
                for (int j = 0; j < corners; ++j) {
                    const int x = nd[j], y = nd[cyclicNext(corners, tensor, j)];
                    if (x == a && y == b) run = 1;
                    if (x == b && y == a) run = -1;
                }
                if (run == 0) continue;  // the edge element is a diagonal of the face element
                // The product is the face's sense relative to the edge's walk, not to the single
                // element, so oddly numbered elements of one edge agree. Bits are combined over
                // the elements, so an edge met in both senses ends at 3 and counts as both.
                seen[{edge, face}] |= run * chainSense > 0 ? 1 : 2;
            }
            out = Signed::fromSigns(seen);
        }
        return out;
    };

    // Unsigned incidences of d1 < d2: the signed ones between neighbours, else through the
    // dimensions between and through the element corners.
    std::map<std::pair<int, int>, PairList> unsignedCache;
    // Needs d1 < d2. Results are kept, and the references handed out stay valid while the
    // recursion adds more entries, because a std::map does not move its values. (0, 3) is built
    // from (0, 1) and (1, 3), which in turn uses (1, 2) and (2, 3).
    std::function<const PairList&(int, int)> incidences = [&](int d1, int d2) -> const PairList& {
        auto it = unsignedCache.find({d1, d2});
        if (it != unsignedCache.end()) return it->second;
        PairList out;
        if (d2 == d1 + 1) {
            out = consecutive(d1).all();
        } else {
            out = joined(incidences(d1, d1 + 1), incidences(d1 + 1, d2));
            // Containment adds what the chain of dimensions misses, such as a geometric vertex
            // inside a face that no edge touches.
            const PairList direct = containment(d1, d2);
            out.insert(out.end(), direct.begin(), direct.end());
            sortUnique(out);
        }
        return unsignedCache[{d1, d2}] = std::move(out);
    };

    using qngeom::DimPairs;
    // Column i names the pair of dimensions of graphs[i]; the loop below keeps this order, which
    // the DomAdj constructors receive alongside the graphs.
    const DimPairs pairs = s == 3   ? DimPairs{{0, 0, 0, 0, 1, 1, 1, 2, 2, 3}, {0, 1, 2, 3, 1, 2, 3, 2, 3, 3}}
                           : s == 2 ? DimPairs{{0, 0, 0, 1, 1, 2}, {0, 1, 2, 1, 2, 2}}
                                    : DimPairs{{0, 0, 1}, {0, 1, 1}};
    AdjGraphs graphs;
    for (std::size_t i = 0; i < pairs[0].size(); ++i) {
        const int d1 = pairs[0][i], d2 = pairs[1][i];
        Signed g;
        // Only neighbouring dimensions carry signs. Larger gaps, and pairs of one dimension, go
        // into positive and so have value 1.
        if (d1 + 1 == d2) {
            g = consecutive(d1);
        } else if (d1 < d2) {
            g.positive = incidences(d1, d2);
        } else if (d1 == s) {
            // Domains across the entities between them.
            if (haveUpDown)
                for (int k = 0; k < count(s - 1); ++k) {
                    const int up = upDown_[0][static_cast<std::size_t>(k)], down = upDown_[1][static_cast<std::size_t>(k)];
                    // An entity between domains 1 and 2 makes them neighbours in both directions;
                    // one with the same label on both sides makes none. Without usable up and down
                    // rows the list stays empty.
                    if (up != down) g.positive.emplace_back(up, down), g.positive.emplace_back(down, up);
                }
            sortUnique(g.positive);
        } else if (d1 == 0 && s >= 2) {
            // Vertices joined by an edge.
            const Signed ve = consecutive(0);
            std::map<int, std::vector<int>> ends;
            // Only the one-signed lists are read, so an edge closed at a vertex, which is in both,
            // does not join that vertex to itself.
            for (const PairList* l : {&ve.positive, &ve.negative})
                for (const auto& [v, e] : *l) ends[e].push_back(v);
            for (const auto& [e, vs] : ends)
                if (vs.size() == 2 && vs[0] != vs[1]) g.positive.emplace_back(vs[0], vs[1]), g.positive.emplace_back(vs[1], vs[0]);
            sortUnique(g.positive);
        } else if (d1 == 0) {
            // Vertices of a 1-D mesh sharing a domain.
            PairList inside;
            for (const auto& p : incidences(0, 1))
                if (p.second > 0) inside.push_back(p);
            g.positive = joined(inside, transposed(inside));
            dropDiagonal(g.positive);
        } else {
            // Entities sharing one of the dimension below.
            const PairList& lower = incidences(d1 - 1, d1);
            g.positive = joined(transposed(lower), lower);
            dropDiagonal(g.positive);
        }
        graphs.push_back(graphOf(g, false));
    }
    if (s == 3) return std::make_shared<qngeom::Dom3Adj>(3, numEnt, pairs, graphs, 0);
    return std::make_shared<qngeom::Dom2Adj>(s, numEnt, pairs, graphs, 0);
}

std::shared_ptr<qngeom::DomAdj> Mesh::getDomAdj() const {
    // makeDomAdj works with the dimension below the top one, which does not exist here.
    if (sdim_ < 1) QN_THROW("Unsupported_mesh_operation", "Mesh::getDomAdj in space dimension 0");
    {
        std::lock_guard<std::mutex> lock(cache_->mutex);
        if (cache_->domAdj) return cache_->domAdj;
    }
    // Built outside the lock (adj and the polygons' segments read no cache); the first one
    // stored is kept.
    std::shared_ptr<qngeom::DomAdj> made = makeDomAdj();
    std::lock_guard<std::mutex> lock(cache_->mutex);
    if (!cache_->domAdj) cache_->domAdj = std::move(made);
    return cache_->domAdj;
}

// --- Adjacency ---

namespace {

// The corners of a list of entities, flat: entity i's corners are corners[offsets[i]] to
// corners[offsets[i + 1]].
struct CornerLists {
    // The leading 0 makes size() 0 for an empty list. An entity is added by appending its corners
    // and then the new end as an offset.
    std::vector<int> offsets{0};
    std::vector<int> corners;

    std::size_t size() const { return offsets.size() - 1; }
    const int* begin(std::size_t i) const { return corners.data() + offsets[i]; }
    const int* end(std::size_t i) const { return corners.data() + offsets[i + 1]; }
    int count(std::size_t i) const { return offsets[i + 1] - offsets[i]; }
};

// Per vertex the entities of lists with that corner, in entity order (an entity once per
// corner naming the vertex).
CornerLists incidence(const CornerLists& lists, std::size_t vertices) {
    CornerLists out;
    // A counting sort: counts are stored one place up, summed into start positions, and at then
    // serves as a write cursor per vertex. Entities (0, 1) and (1, 2) over 3 vertices give the
    // offsets 0, 1, 3, 4 and the entries 0, 0, 1, 1. Each corner must be below vertices.
    out.offsets.assign(vertices + 1, 0);
    for (int v : lists.corners) ++out.offsets[static_cast<std::size_t>(v) + 1];
    for (std::size_t v = 0; v < vertices; ++v) out.offsets[v + 1] += out.offsets[v];
    out.corners.resize(lists.corners.size());
    std::vector<int> at(out.offsets.begin(), out.offsets.end() - 1);
    for (std::size_t e = 0; e < lists.size(); ++e)
        for (const int* c = lists.begin(e); c != lists.end(e); ++c) out.corners[static_cast<std::size_t>(at[static_cast<std::size_t>(*c)]++)] = static_cast<int>(e);
    return out;
}

// Counts per entity how often it was met, handing back the met entities in ascending order.
class Tally {
public:
    explicit Tally(std::size_t n) : count_(n, 0) {}
    void add(int e) {
        // An entity is noted on its first meeting only, so drain visits just the entities met
        // rather than all n, and one tally can serve the whole loop.
        if (count_[static_cast<std::size_t>(e)]++ == 0) met_.push_back(e);
    }
    // Calls f(entity, count) in ascending entity order, then forgets them.
    template <class F>
    void drain(F&& f) {
        std::sort(met_.begin(), met_.end());
        for (int e : met_) {
            f(e, count_[static_cast<std::size_t>(e)]);
            // Clearing here returns all counts to 0 for the next round. f must not call add,
            // because met_ is being iterated.
            count_[static_cast<std::size_t>(e)] = 0;
        }
        met_.clear();
    }

private:
    std::vector<int> count_;
    std::vector<int> met_;
};

}  // namespace

void Mesh::adj(const IntRows& pairs, AdjGraphs& graphs) const {
    // Row 0 holds the first dimension of each pair and row 1 the second. All pairs are checked
    // before any graph is built, and graphs receives one graph per column in the same order.
    if (pairs.size() != 2 || pairs[0].size() != pairs[1].size()) bad("adjacency pairs: two rows of one length");
    const std::size_t nv = checkedVertexCount();
    graphs.clear();
    for (std::size_t i = 0; i < pairs[0].size(); ++i) {
        const int d1 = pairs[0][i], d2 = pairs[1][i];
        if (d1 < 0 || d1 > sdim_ || d2 < 0 || d2 > sdim_) bad("adjacency pair (" + std::to_string(d1) + ", " + std::to_string(d2) + ")");
    }
    // The entities of dimension d: mesh vertices for 0, else the elements of dimension d in
    // type order, each by its corners.
    auto entities = [&](int d) {
        CornerLists out;
        if (d == 0) {
            // A mesh vertex is an entity whose only corner is itself, so the containment test
            // below needs no special case for dimension 0.
            out.offsets.resize(nv + 1);
            out.corners.resize(nv);
            for (std::size_t v = 0; v < nv; ++v) {
                out.offsets[v + 1] = static_cast<int>(v + 1);
                out.corners[v] = static_cast<int>(v);
            }
            return out;
        }
        for (const auto& t : tables_) {
            if (t.type.getEDim() != d) continue;
            const int k = t.type.getNumNodes(), c = t.type.getNumVertices();
            for (int e = 0; e < elemCount(t); ++e) {
                const int* nd = t.nodes.data() + static_cast<std::size_t>(e) * static_cast<std::size_t>(k);
                // Only the c corners are copied out of the k nodes, so first and second-order
                // elements can be compared with each other.
                out.corners.insert(out.corners.end(), nd, nd + c);
                out.offsets.push_back(static_cast<int>(out.corners.size()));
            }
        }
        return out;
    };
    for (std::size_t i = 0; i < pairs[0].size(); ++i) {
        const int d1 = pairs[0][i], d2 = pairs[1][i];
        auto g = std::make_shared<AdjacencyGraph<int>>();
        auto& records = g->records;
        if (d1 == d2 && d1 == 0) {
            // Vertices joined by an element of dimension 1, each ordered pair once.
            const CornerLists edges = entities(1);
            // Two elements can join the same vertices, so the set keeps each direction to one
            // record. An element (0, 5) gives (0, 5) and (5, 0).
            std::set<std::pair<int, int>> seen;
            auto emit = [&](int u, int v) {
                if (seen.emplace(u, v).second) records.push_back({u, v, 1});
            };
            for (std::size_t e = 0; e < edges.size(); ++e)
                for (const int* x = edges.begin(e); x + 1 < edges.end(e); ++x) {
                    emit(x[0], x[1]);
                    emit(x[1], x[0]);
                }
        } else if (d1 == d2) {
            // Entities of one dimension sharing at least d1 corners.
            const CornerLists a = entities(d1);
            const CornerLists at = incidence(a, nv);
            Tally shared(a.size());
            // Walks from the element over its corners to the others there, so only elements with a
            // common vertex are counted. The limit is d1 shared corners: one for edges, two for
            // faces, three for volumes. Triangles (0, 1, 2) and (1, 3, 2) share 1 and 2 and are
            // neighbours.
            for (std::size_t e = 0; e < a.size(); ++e) {
                for (const int* v = a.begin(e); v != a.end(e); ++v)
                    for (const int* f = at.begin(static_cast<std::size_t>(*v)); f != at.end(static_cast<std::size_t>(*v)); ++f)
                        if (*f != static_cast<int>(e)) shared.add(*f);
                shared.drain([&](int f, int n) {
                    if (n >= d1) records.push_back({static_cast<int>(e), f, 1});
                });
            }
        } else {
            // (high, low) when the low entity's corners are all corners of the high one.
            const bool down = d1 > d2;
            const CornerLists high = entities(std::max(d1, d2));
            const CornerLists low = entities(std::min(d1, d2));
            const CornerLists at = incidence(high, nv);
            // An edge's ends, as a geometry's: 1 at its start, -1 at its end.
            const bool ends = std::max(d1, d2) == 1 && std::min(d1, d2) == 0;
            Tally count(high.size());
            for (std::size_t l = 0; l < low.size(); ++l) {
                for (const int* v = low.begin(l); v != low.end(l); ++v)
                    for (const int* h = at.begin(static_cast<std::size_t>(*v)); h != at.end(static_cast<std::size_t>(*v)); ++h)
                        count.add(*h);
                const int corners = low.count(l);
                // The count is the number of the low entity's corners found in h, so it is
                // contained only when all were met. Edge (1, 2) reaches 2 in triangle (0, 1, 2)
                // but only 1 in (2, 3, 4), which is passed over.
                count.drain([&](int h, int n) {
                    if (n != corners) return;
                    // For an edge element (3, 8), vertex 3 is its first corner and gets 1, vertex
                    // 8 gets -1.
                    const int value = ends && *high.begin(static_cast<std::size_t>(h)) != *low.begin(l) ? -1 : 1;
                    // The records keep the order of the dimensions asked for: the entity of d1
                    // first, whichever is the higher.
                    if (down)
                        records.push_back({h, static_cast<int>(l), value});
                    else
                        records.push_back({static_cast<int>(l), h, value});
                });
            }
        }
        graphs.push_back(std::move(g));
    }
}

// --- Checksum and record ---

std::uint64_t Mesh::calculateCheckSum() const {
    const auto sdim = static_cast<std::uint32_t>(sdim_);
    std::uint64_t hash = qnutil::processHash(0, &sdim, 4);
    hash = tvmesh::hashRows(hash, vertices_);
    hash = tvmesh::hashRows(hash, domains_);
    if (tables_.empty()) return hash;
    for (const auto& t : tables_) {
        const std::string& name = t.type.getName();
        // Each length is hashed ahead of its data, so the same numbers divided differently between
        // nodes and incomplete give a different sequence.
        hash = tvmesh::hashCount(hash, name.size());
        hash = tvmesh::hashBytes(hash, name.data(), name.size());
        hash = tvmesh::hashCount(hash, t.nodes.size());
        hash = tvmesh::hashBytes(hash, t.nodes.data(), t.nodes.size() * sizeof(int));
        hash = tvmesh::hashCount(hash, t.incomplete.size());
        hash = tvmesh::hashBytes(hash, t.incomplete.data(), t.incomplete.size() * sizeof(int));
    }
    return tvmesh::hashRows(hash, upDown_);
}

void Mesh::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    // deserializeRaw reads in this order; any change to it needs a new kRecordVersion there and
    // here.
    os << kRecordVersion << sdim_;
    writeRows(os, vertices_);
    writeRows(os, domains_);
    os << static_cast<int>(tables_.size());
    // Types are written by name, not by their position among the known types, so the reader looks
    // the position up for itself.
    for (const auto& t : tables_) os << t.type.getName() << t.nodes << t.incomplete;
    writeRows(os, upDown_);
}

void Mesh::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is >> version;
    if (version != kRecordVersion) QN_THROW("Incompatible_native_file_version", "TvMesh version " + std::to_string(version));
    // This does not return, and the code after each call relies on that; a negative type index,
    // for instance, would otherwise reach BMType::known.
    auto inconsistent = [](const std::string& detail) { QN_THROW("Internal_geometry_error", "TvMesh: " + detail); };
    // Everything is read and checked in a separate mesh and assigned at the very end, so a failing
    // record leaves this one unchanged. The assignment also empties the caches.
    Mesh m;
    is >> m.sdim_;
    // Checked before the dimension is compared as a size_t with the number of vertex rows.
    if (m.sdim_ < 0 || m.sdim_ > 3) inconsistent("space dimension " + std::to_string(m.sdim_));
    readRows(is, m.vertices_);
    readRows(is, m.domains_);
    const int ntypes = readCount(is, 12);
    int lastIndex = -1;
    for (int i = 0; i < ntypes; ++i) {
        std::string name;
        is >> name;
        int index = -1;
        for (int k = 0; k < BMType::numKnown(); ++k)
            if (BMType::known(k).getName() == name) index = k;
        if (index < 0) inconsistent("element type " + name);
        // Positions among the known types must rise strictly, which refuses duplicates as well:
        // after position 2, both 2 and 1 fail.
        if (index <= lastIndex) inconsistent("element types out of order at " + name);
        lastIndex = index;
        TypeTable t{BMType::known(index), {}, {}};
        is >> t.nodes >> t.incomplete;
        m.tables_.push_back(std::move(t));
    }
    readRows(is, m.upDown_);
    if (m.vertices_.size() != static_cast<std::size_t>(m.sdim_)) inconsistent("vertex rows");
    if (!m.tables_.empty()) {
        // domains_ is indexed by table position throughout, so it needs exactly one row per table
        // before the mesh is used.
        if (m.domains_.size() != m.tables_.size()) inconsistent("entity rows");
        for (const auto& t : m.tables_) {
            for (int f : t.incomplete)
                if (f != 0 && f != 1) inconsistent("incomplete flag " + std::to_string(f));
        }
        for (const auto& r : m.upDown_)
            for (int d : r)
                if (d < 0) inconsistent("up/down domain " + std::to_string(d));
    }
    // Failures of the general check are raised again under the record's own key, keeping the
    // detail of level 0, so a reader sees one kind of error for an inconsistent record.
    try {
        m.checkValidMesh();
    } catch (const qnbase::Exception& e) {
        inconsistent(e.getDetail(0));
    }
    *this = m;
}
