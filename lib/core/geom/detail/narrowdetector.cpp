// The narrow-region detector of one face: loops, regions grown from point pairs, the band
// walk between two banks and the relaxation of its chord.
#include "narrowdetector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "domadj.h"
#include "exception.h"
#include "geom3virtual.h"
#include "renderdrawgeom.h"
#include "tavrelassert.h"

#undef QN_SRC
// Set after the includes; the exception wrapped in the constructor below names its source with
// this string.
#define QN_SRC (std::string("narrowfaceregionsdetector"))

namespace qngeom {

namespace {

using qnvec::DVec3;

// A chord square to its bank makes this angle with it; the relaxation below measures its error
// against this value.
constexpr double kHalfPi = std::numbers::pi / 2.0;

// Rounding can push the dot product of two unit vectors just past 1, say to 1.0000000000000002,
// where std::acos alone would return NaN.
double clampedAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

// The comparison is exact because the zero vector serves as a marker: either no normal has been
// recorded yet, or the chord runs too nearly along its bank.
bool isZero(const DVec3& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

// Takes the k-th of the two vectors packed in t: k = 0 reads elements 0 to 2, k = 1 reads elements
// 3 to 5.
DVec3 vec(const std::array<double, 6>& t, int k) { return {t[3 * k], t[3 * k + 1], t[3 * k + 2]}; }

// Whether a boundary edge of the face has no end vertex (a closed edge without a vertex).
bool hasVertexlessEdge(const Geom3Virtual& geom, int face) {
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    const AdjList& facEdg = adj->getAdjForDimPair(2, 1, MergeVoids);
    const AdjList& edgVtx = adj->getAdjForDimPair(1, 0, MergeVoids);
    TAVREL_ASSERT(face >= 0 && static_cast<std::size_t>(face) < facEdg.size());
    for (const auto& [e, v] : facEdg[static_cast<std::size_t>(face)]) {
        // Only entries with orientation 1 or -1 count as boundary edges; any other value is passed
        // over.
        if (v != 1 && v != -1) continue;
        TAVREL_ASSERT(e >= 0 && static_cast<std::size_t>(e) < edgVtx.size());
        if (edgVtx[static_cast<std::size_t>(e)].size() == 0) return true;
    }
    return false;
}

// The chord's state between the points p on a and q on b.
struct Chord {
    // d is the unit vector from pa to pb, ta and tb are the tangents of a and b there. points()
    // leaves the tangents alone, so they must be set before angles() is called.
    DVec3 pa, pb, d, ta, tb;
    double dist2 = 0.0, dist = 0.0;
    double aA = 0.0, aB = 0.0;

    void points(const EdgeLoop& a, const EdgeLoop& b, const EdgeArcPos& p, const EdgeArcPos& q) {
        pa = a.getPoint(p);
        pb = b.getPoint(q);
        span();
    }
    // After pa or pb moved.
    void span() {
        dist2 = (pb - pa).norm2();
        dist = std::sqrt(dist2);
        d = (pb - pa) / dist;
    }
    void angles() {
        // Both angles look ahead of the walk, which runs against ta on a and along tb on b. On
        // parallel banks one unit apart with p one unit behind q, aA is 45 degrees and aB 135, so
        // the smaller angle marks the point that lags.
        aA = clampedAcos(d * (-ta));
        aB = clampedAcos((-d) * tb);
    }
};

// A light penalty for a mean angle away from square. Angles of 1.2 and 1.2 agree with each other,
// yet still cost 0.2 * 0.371 = 0.074.
double evenness(double x, double y) { return 0.2 * std::abs(kHalfPi - (x + y) / 2.0); }

} // namespace

NarrowFaceRegionsDetector::NarrowFaceRegionsDetector(const Geom3Virtual& geom,
                                                     const qndatacarrier::RenderDrawGeom3D& render,
                                                     const std::vector<qnvec::DVec3>& points, int face, double width,
                                                     const std::vector<std::vector<double>>& arcLengths)
    : gScale_(geom.getGScale(GeomMesh::BOX0)), face_(face), width_(width),
      finder_(geom, render, points, face, width, arcLengths) {
    // Leaving here keeps loops_ empty, which detect() takes as a face without narrow regions.
    if (hasVertexlessEdge(geom, face)) return;
    std::vector<EdgeChain> chains;
    try {
        chains = geom.getDomAdj()->getEdgeLoops(face, false);
    } catch (const qnbase::Exception& e) {
        // This one failure is treated like a vertexless edge: loops_ stays empty and the face
        // yields no regions. Any other exception is passed on with the detector's own entry added.
        if (e.getDepth() > 0 && e.getMessage(0) == "Unsupported_topology_at_vertex") return;
        qnbase::Exception wrapped(e);
        wrapped.add(QN_SRC, __LINE__, "Tavrel_assertion_failure", "the face's edge loops failed");
        throw wrapped;
    }
    for (const EdgeChain& chain : chains) {
        // The number given to a loop is its index in loops_; loopOf() relies on the two being
        // equal.
        const int n = static_cast<int>(loops_.size());
        loops_.push_back(std::make_shared<EdgeLoop>(geom, face, n, chain));
        // emplace keeps the first entry, so an edge that turns up again stays assigned to the loop
        // that met it first.
        for (const auto& [e, d] : chain) loopOfEdge_.emplace(e, n);
    }
}

const std::shared_ptr<EdgeLoop>& NarrowFaceRegionsDetector::loopOf(int edge) const {
    const auto it = loopOfEdge_.find(edge);
    // An edge that is on none of the face's loops is an internal error; the message counts edges
    // from one.
    if (it == loopOfEdge_.end()) QN_THROW("Tavrel_assertion_failure", "Edge", edge + 1);
    return loops_[static_cast<std::size_t>(it->second)];
}

std::pair<int, int> NarrowFaceRegionsDetector::loopPairOf(const NarrowPointPair& pair) const {
    const int a = loopOf(pair.first.edge)->loopNumber();
    const int b = loopOf(pair.second.edge)->loopNumber();
    // The smaller number comes first, so the pair matches the keys in closedLoopPairs_ whichever
    // point lies on which loop.
    return {std::min(a, b), std::max(a, b)};
}

// Takes point pairs from the finder one at a time, grows a region from each and merges it into the
// list. Pairs that existing regions already explain are skipped, so the costly band walk runs only
// for new places.
std::shared_ptr<NarrowFaceRegions> NarrowFaceRegionsDetector::detect() {
    if (loops_.empty()) return nullptr;
    auto list = std::make_shared<NarrowFaceRegions>(face_, loops_);
    const int nLoops = static_cast<int>(loops_.size());

    std::shared_ptr<NarrowPointPair> pair = finder_.popFront();
    while (pair) {
        std::shared_ptr<NarrowFaceRegion> region = makeRegionFromPair(*pair);
        if (region) {
            region = region->closeToAnnulus(width_);
            if (region->getKind() == NarrowFaceRegion::AnnulusKind)
                if (nLoops != 2) QN_THROW("Tavrel_assertion_failure", "a ring on a face without two loops");
            bool keep = true, replaced = false, compact = false;
            // The count can be fixed up front because removeRegion() only empties an entry;
            // indices stay valid until compactRegions() runs after the loop.
            const int count = static_cast<int>(list->regions().size());
            for (int i = 0; i < count; ++i) {
                if (!list->regions()[static_cast<std::size_t>(i)]) continue;
                // Taken by reference because mergeWith() may put an earlier copy of the existing
                // region back into this entry.
                std::shared_ptr<NarrowFaceRegion>& entry = list->regionEntry(i);
                int code = 0;
                std::shared_ptr<NarrowFaceRegion> merged = region->mergeWith(width_, entry, code);
                // A ring lies between exactly two loops, so on a face with another number of loops
                // such a merge is refused and the new region is dropped.
                if (merged && merged->getKind() == NarrowFaceRegion::AnnulusKind && nLoops != 2) {
                    merged = nullptr;
                    code = 1;
                }
                if (code == 1) {
                    keep = false;
                    break;
                }
                // The new region takes the place of the first existing region it makes redundant;
                // further redundant ones are only removed, so it is not stored twice.
                if (code == 2) {
                    keep = false;
                    if (!replaced) {
                        entry = region;
                        replaced = true;
                    } else {
                        list->removeRegion(i);
                        compact = true;
                    }
                } else if (merged) {
                    list->removeRegion(i);
                    compact = true;
                    // The merged region goes on to be compared with the remaining entries, since
                    // it may now reach regions that the smaller one did not.
                    region = merged;
                }
            }
            if (compact) list->compactRegions();
            if (keep) list->addRegion(region);
            // A ring uses up both of its loops, so later point pairs between the same two loops
            // are skipped below.
            if (region->getKind() == NarrowFaceRegion::AnnulusKind) closedLoopPairs_.insert(region->getLoopPair());
        }
        for (pair = finder_.popFront(); pair; pair = finder_.popFront()) {
            if (!closedLoopPairs_.empty() && closedLoopPairs_.contains(loopPairOf(*pair))) continue;
            if (list->coversPointPair(*pair)) continue;
            break;
        }
    }

    // Short pockets are dropped only after the last pair, because until then a merge can still
    // lengthen them.
    bool removed = false;
    const int count = static_cast<int>(list->regions().size());
    for (int i = 0; i < count; ++i) {
        const auto& r = list->regions()[static_cast<std::size_t>(i)];
        if (r && r->isShortPocket()) {
            list->removeRegion(i);
            removed = true;
        }
    }
    if (removed) list->compactRegions();
    return list->regions().empty() ? nullptr : list;
}

std::shared_ptr<NarrowFaceRegion> NarrowFaceRegionsDetector::makeRegionFromPair(const NarrowPointPair& pair) {
    const std::shared_ptr<EdgeLoop>& a = loopOf(pair.first.edge);
    const std::shared_ptr<EdgeLoop>& b = loopOf(pair.second.edge);
    const bool same = a == b;
    const EdgeArcPos& first = pair.first;
    const EdgeArcPos& second = pair.second;

    // Two points of a closed loop are at most half its length apart, so with width 1 and length
    // 1.8 no chord exceeds 0.9. The whole loop is then one region, whose sides are the two arcs
    // between the points.
    if (same && a->getLength() < 2.0 * width_) {
        auto s1 = std::make_shared<NarrowBndLoopInterval>(a->makeInterval(second, first));
        s1->reverse();
        auto s2 = std::make_shared<NarrowBndLoopInterval>(a->makeInterval(first, second));
        return makeRegularRegion(a, a, s1, s2);
    }
    if (pair.kind != 2 && isCornerPair(*a, *b, first, second))
        return makeEdgeRegion(a, b, std::make_shared<NarrowBndPair>(a->makePosition(first), b->makePosition(second)));

    const double la = a->getLength(), lb = b->getLength();
    EdgeArcPos pa = first, pb = second;
    // For two different loops the gap is infinite and so drops out of the minimum below. On one
    // loop it is the distance still to be walked from second to first, and zero means there is no
    // band to grow.
    const double g = same ? a->getDistance(second, first) : std::numeric_limits<double>::infinity();
    if (g == 0.0) return nullptr;
    // The step is the smallest of four fractions, with a floor tied to the geometry's scale. With
    // width 1, loops of length 10 and 2 and no gap it is min(0.1, 2, 0.4) = 0.1.
    const double step = std::max(gScale_ * 1e-6, std::min({0.1 * width_, 0.2 * la, 0.2 * lb, 0.1 * g}));
    DVec3 zeroA, zeroB;
    // relaxChord() moves the points even when it fails, so they and the normals are put back
    // before the second try. That try swaps the roles of the banks and so slides the chord the
    // other way.
    if (relaxChord(*a, *b, step, pa, pb, zeroA, zeroB) != 0) {
        pa = first;
        pb = second;
        zeroA = zeroB = DVec3();
        if (relaxChord(*b, *a, step, pb, pa, zeroA, zeroB) != 0) return nullptr;
    }

    int type = 0;
    double lenA1 = 0.0, lenB1 = 0.0, lenA2 = 0.0, lenB2 = 0.0;
    // The first walk goes backward on a and forward on b. Type 1 means that it came round to its
    // start, which makes a ring.
    std::shared_ptr<NarrowBnd> s1 = traceBand(a, b, pa, pb, type, lenA1, lenB1);
    if (!s1) return nullptr;
    const int nLoops = static_cast<int>(loops_.size());
    const std::pair<int, int> loopPair{std::min(a->loopNumber(), b->loopNumber()),
                                       std::max(a->loopNumber(), b->loopNumber())};
    if (type == 1) {
        if (nLoops == 2) return makeAnnulusRegion(a, b, s1);
        closedLoopPairs_.insert(loopPair);
        return nullptr;
    }
    // The second walk swaps the banks, so its lengths come back as b, then a. Its side also starts
    // on b and is reversed so that both sides have their first end on a.
    std::shared_ptr<NarrowBnd> s2 = traceBand(b, a, pb, pa, type, lenB2, lenA2);
    if (!s2) return nullptr;
    s2->reverse();
    // Both ends ran into the loop itself, so the band takes up the whole loop. On a face with more
    // loops no region is made and the loop is not tried again.
    if (nLoops > 1 && s1->getKind() == NarrowBnd::LoopIntervalKind && s2->getKind() == NarrowBnd::LoopIntervalKind) {
        closedLoopPairs_.insert(loopPair);
        return nullptr;
    }
    const double l = lenA1 + lenA2, m = lenB1 + lenB2;
    // The walks together covered at least one whole loop, so on a face with more than two loops
    // further pairs of these loops are skipped.
    if ((la <= l || lb <= m) && nLoops > 2) {
        closedLoopPairs_.insert(loopPair);
        return nullptr;
    }
    if (s1->getKind() == NarrowBnd::PairKind && s2->getKind() == NarrowBnd::PairKind) {
        // Neither point could move and the tangents are not nearly opposed, as the two banks of a
        // strip would be. The place is then a neck between two corners and not a strip.
        if (l == 0.0 && m == 0.0 && -(a->getTangent(pa) * b->getTangent(pb)) < 0.7) return makeEdgeRegion(a, b, s1);
        // A strip must run at least half its chord on the shorter bank. With a chord of 1 and
        // lengths 0.4 and 0.6, 0.25 exceeds 0.16 and the region is refused.
        if ((a->getPoint(pa) - b->getPoint(pb)).norm2() * 0.25 > std::min(l, m) * std::min(l, m)) return nullptr;
    }
    // A band that advanced on one bank only is a fan around a point and not a strip.
    if ((l == 0.0) != (m == 0.0)) return nullptr;
    return makeRegularRegion(a, b, s1, s2);
}

// Decides whether two close points form a neck between corners. It needs a short chord, corners
// whose tangents all lie to matching sides of it, and banks that do not run nearly opposite to
// each other.
bool NarrowFaceRegionsDetector::isCornerPair(const EdgeLoop& a, const EdgeLoop& b, const EdgeArcPos& pa,
                                             const EdgeArcPos& pb) const {
    const DVec3 d = b.getPoint(pb) - a.getPoint(pa);
    if (d.norm2() > width_ * width_) return false;
    auto tangents = [](const EdgeLoop& l, const EdgeArcPos& p, DVec3& t1, DVec3& t2) {
        // At a vertex the incoming and outgoing directions differ, so both tangents are used;
        // elsewhere the one tangent stands for both.
        const int k = l.findNearVertex(p, l.tol());
        if (k != -1) {
            const std::array<double, 6> t = l.getVertexTangents(k);
            t1 = vec(t, 0);
            t2 = vec(t, 1);
        } else {
            t1 = t2 = l.getTangent(p);
        }
    };
    DVec3 a1, a2, b1, b2;
    tangents(a, pa, a1, a2);
    tangents(b, pb, b1, b2);
    // If either corner folds back on itself, to within about 3.6 degrees, the side tests are
    // skipped, since its two tangents are almost the same line.
    if (!(-(a1 * a2) > 0.998 || -(b1 * b2) > 0.998)) {
        const DVec3 md = -d;
        const double tests[] = {cross(a2, d) * cross(a1, d),   cross(b1, md) * cross(b2, md),
                                cross(a1, b2) * cross(a1, d),  cross(a1, b2) * cross(b2, md),
                                cross(b1, a2) * cross(a2, d),  cross(b1, a2) * cross(b1, md)};
        // Each test is positive when two cross products point to the same side of the face. Zero
        // fails as well, so a tangent parallel to the chord rules the pair out.
        for (double t : tests)
            if (!(t > 0.0)) return false;
    }
    // Tangents opposed to within about 45 degrees mean a strip, which is left to the band walk.
    return -(a1 * b2) <= 0.7 && -(b1 * a2) <= 0.7;
}

std::shared_ptr<NarrowFaceRegion> NarrowFaceRegionsDetector::makeAnnulusRegion(const std::shared_ptr<EdgeLoop>&,
                                                                              const std::shared_ptr<EdgeLoop>&,
                                                                              const std::shared_ptr<NarrowBnd>& bnd) {
    // An interval made from a single position has no end and stands for the whole loop.
    auto i1 = std::make_shared<EdgeLoopInterval>(bnd->getFirst());
    auto i2 = std::make_shared<EdgeLoopInterval>(bnd->getSecond());
    i2->reverse();
    return std::make_shared<NarrowFaceRegionAnnulus>(i1, i2, bnd);
}

std::shared_ptr<NarrowFaceRegion> NarrowFaceRegionsDetector::makeEdgeRegion(const std::shared_ptr<EdgeLoop>&,
                                                                           const std::shared_ptr<EdgeLoop>&,
                                                                           const std::shared_ptr<NarrowBnd>& bnd) {
    const std::shared_ptr<EdgeLoopPosition> p = bnd->getFirst(), q = bnd->getSecond();
    // Start and end are the same position, so a neck has no length on either bank.
    auto i1 = std::make_shared<EdgeLoopInterval>(p, p);
    auto i2 = std::make_shared<EdgeLoopInterval>(q, q);
    i2->reverse();
    return std::make_shared<NarrowFaceRegionEdge>(i1, i2, bnd);
}

std::shared_ptr<NarrowFaceRegion> NarrowFaceRegionsDetector::makeRegularRegion(const std::shared_ptr<EdgeLoop>&,
                                                                              const std::shared_ptr<EdgeLoop>&,
                                                                              const std::shared_ptr<NarrowBnd>& s1,
                                                                              const std::shared_ptr<NarrowBnd>& s2) {
    // Each interval is built in its loop's direction, which puts the start of b's interval at side
    // 2. Reversing it makes both intervals run from side 1 to side 2, the order that syncBndEnds()
    // relies on.
    auto i1 = std::make_shared<EdgeLoopInterval>(s1->getFirst(), s2->getFirst());
    auto i2 = std::make_shared<EdgeLoopInterval>(s2->getSecond(), s1->getSecond());
    i2->reverse();
    return std::make_shared<NarrowFaceRegionRegular>(i1, i2, s1, s2);
}

// Walks the chord backward on a and forward on b until a corner, the width limit or the loop
// itself stops it. Returns the side at that end, or null if the start is already too wide or has
// no gap; lenA and lenB receive the lengths walked.
std::shared_ptr<NarrowBnd> NarrowFaceRegionsDetector::traceBand(const std::shared_ptr<EdgeLoop>& a,
                                                                const std::shared_ptr<EdgeLoop>& b,
                                                                const EdgeArcPos& posA, const EdgeArcPos& posB,
                                                                int& type, double& lenA, double& lenB) {
    type = 0;
    lenA = lenB = 0.0;
    const bool same = a->loopNumber() == b->loopNumber();
    const double la = a->getLength(), lb = b->getLength();
    double g = same ? a->getDistance(posB, posA) : std::numeric_limits<double>::infinity();
    if (g == 0.0) return nullptr;
    const double m = std::max(gScale_ * 1e-6, std::min({0.1 * width_, 0.2 * la, 0.2 * lb, 0.1 * g}));
    double v = m;
    const double w2 = width_ * width_;
    if ((b->getPoint(posB) - a->getPoint(posA)).norm2() > w2) return nullptr;

    EdgeArcPos p = posA, q = posB;
    DVec3 binA, binB;
    // The bound only guards against an endless walk. With loops of total length 10 and m = 0.1 it
    // allows about 10 / 0.005 + 100 = 2100 rounds.
    const double bound = std::ceil((la + lb) / (0.05 * m)) + 100.0;
    bool finished = false;
    for (double round = 0.0; round < bound; round += 1.0) {
        const EdgeArcPos rp = p, rq = q;
        const double rlenA = lenA, rlenB = lenB;
        // v is halved after each rejected step and never grows again, so the fifth halving, to m /
        // 32, falls below 0.05 * m and ends the walk at the last accepted chord.
        if ((!a->isSmoothToward(p, -1) && !b->isSmoothToward(q, 1)) || v < 0.05 * m) {
            finished = true;
            break;
        }
        double da = -v, db = v;
        a->moveAlongChain(da, p);
        b->moveAlongChain(db, q);
        // binA and binB carry the normals from one accepted chord to the next, which lets
        // relaxChord() notice a chord that has turned over.
        if (relaxChord(*a, *b, m, p, q, binA, binB) == 1) {
            p = rp;
            q = rq;
            v /= 2.0;
            continue;
        }
        lenA = a->getDistance(p, posA);
        lenB = b->getDistance(posB, q);
        const double gNew = same ? a->getDistance(q, p) : g;
        // On one loop the gap from q forward to p shrinks with each step. If it grows, the points
        // have passed each other, so the pocket is closed and its side collapses to the midpoint
        // of the last gap.
        if (same && gNew > g) {
            auto mid = a->makeMidPosition(a->getLoopParam(rq), a->getLoopParam(rp));
            return std::make_shared<NarrowBndLoopInterval>(std::make_shared<EdgeLoopInterval>(mid, mid));
        }
        if (a->isSmoothToward(p, -1) && b->isSmoothToward(q, 1)) {
            // lastDist2_ was set by the relaxChord() call above. Too wide a chord is undone and
            // retried with half the step, so the end closes in on the width limit.
            if (lastDist2_ > w2) {
                p = rp;
                q = rq;
                lenA = rlenA;
                lenB = rlenB;
                v /= 2.0;
                continue;
            }
            if (same) {
                g = gNew;
                continue;
            }
            // Lengths are measured round the loop, so a length that drops means the walk has
            // passed its starting point and the band is a ring.
            if (lenA < rlenA || lenB < rlenB) {
                type = 1;
                return std::make_shared<NarrowBndPair>(a->makePosition(posA), b->makePosition(posB));
            }
            continue;
        }
        g = gNew;
        finished = true;
        break;
    }
    if (!finished && same) g = a->getDistance(q, p);
    // When little of the loop is left between the points, such as 1.2 for width 1, the rest is
    // taken into the region and the side follows the loop instead of cutting across.
    if (same && g < 1.5 * width_) return makeLoopIntervalBnd(a, q, p);
    return std::make_shared<NarrowBndPair>(a->makePosition(p), b->makePosition(q));
}

// Slides the points until the chord meets both banks at about the same angle. Returns 0 when
// balanced, 1 on failure and 2 when neither bank can go on. After a 1 the points may have moved,
// so callers restore them.
int NarrowFaceRegionsDetector::relaxChord(const EdgeLoop& a, const EdgeLoop& b, double step, EdgeArcPos& p,
                                          EdgeArcPos& q, DVec3& binA, DVec3& binB) const {
    Chord c;
    c.points(a, b, p, q);
    c.ta = a.getTangent(p);
    c.tb = b.getTangent(q);
    const double cosA = c.d * (-c.ta), cosB = (-c.d) * c.tb;
    // Within about 11.5 degrees of the bank the cross product is too unreliable to give a side, so
    // the normal stays zero and the call fails.
    const DVec3 nA = std::abs(cosA) < 0.98 ? cross(c.d, -c.ta) : DVec3();
    const DVec3 nB = std::abs(cosB) < 0.98 ? cross(c.tb, -c.d) : DVec3();
    if (isZero(nA) || isZero(nB)) return 1;
    // A normal that points against the previous one means the chord has flipped to the other side
    // of a bank. Zero normals from the caller switch this check off.
    if (!isZero(binA) && !isZero(binB) && (binA * nA <= 0.0 || binB * nB <= 0.0)) return 1;
    const bool ca = a.isSmoothToward(p, -1), cb = b.isSmoothToward(q, 1);
    if (!ca && !cb) {
        binA = nA;
        binB = nB;
        lastDist2_ = c.dist2;
        return 2;
    }
    c.angles();
    double s;
    {
        const double lo = std::min(c.aA, c.aB), hi = std::max(c.aA, c.aB);
        // The first step grows with the angle difference and the chord. With angles 1.2 and 1.8
        // and a chord of 1 it is 0.2 * sin(0.3) / sin(1.5), about 0.059, unless step is smaller.
        s = std::min(step, std::sin((hi - lo) / 2.0) * 0.2 * c.dist / std::sin((hi + lo) / 2.0));
    }

    // Moves p (moveA) by -len or q by +len and recomputes the chord; answers moveAlongChain's
    // result.
    auto moveSide = [&](bool moveA, double len) {
        double delta = moveA ? -len : len;
        const bool moved = moveA ? a.moveAlongChain(delta, p) : b.moveAlongChain(delta, q);
        // Only the moved side's point and tangent change.
        if (moveA) {
            c.pa = a.getPoint(p);
            c.ta = a.getTangent(p);
        } else {
            c.pb = b.getPoint(q);
            c.tb = b.getTangent(q);
        }
        c.span();
        c.angles();
        return moved;
    };

    // One bank is at its corner, so only the other point moves. It has to come within 0.1 of a
    // right angle in at most 15 moves, each of them an improvement.
    if (!ca || !cb) {
        const bool moveA = !cb;
        double off = std::abs((moveA ? c.aA : c.aB) - kHalfPi);
        for (int moves = 0; off > 0.1; ++moves) {
            if (moves == 15) return 1;
            const double prev = c.dist;
            moveSide(moveA, s);
            if (c.dist > prev && c.dist > width_) return 1;
            const double now = std::abs((moveA ? c.aA : c.aB) - kHalfPi);
            if (!(now < off)) return 1;
            off = now;
        }
    } else {
        if (std::abs(c.aA - c.aB) + evenness(c.aA, c.aB) <= 0.12) {
            binA = nA;
            binB = nB;
            lastDist2_ = c.dist2;
            return 0;
        }
        // Besides the mean angle this measures how far the moved point still lags; a negative
        // value means that it overshot. With a moved and angles 1.4 and 1.7 it is 0.004 + 0.3.
        auto signedBadness = [](bool movedA, double x, double y) { return evenness(x, y) + (movedA ? y - x : x - y); };
        const double e0 = evenness(c.aA, c.aB);
        const EdgeArcPos p0 = p, q0 = q;
        const Chord c0 = c;
        bool moveA = c.aA < c.aB;
        bool accepted = false;
        double t = s;
        // Tries the lagging point with up to four steps, each half of the last. A step counts only
        // if it neither overshoots nor ends worse than the start; otherwise points and chord go
        // back together.
        for (int tries = 0; tries < 4 && !accepted; ++tries) {
            moveSide(moveA, t);
            if (c.dist > c0.dist && c.dist > width_) return 1;
            const double bad = signedBadness(moveA, c.aA, c.aB);
            if (bad >= 0.0 && bad <= e0 + std::abs(c0.aB - c0.aA)) {
                accepted = true;
                s = t;
            } else {
                p = p0;
                q = q0;
                c = c0;
                t /= 2.0;
            }
        }
        // No step helped on the lagging side, so the other point is moved instead, from the
        // starting state and with the full step s.
        if (!accepted) moveA = !moveA;
        for (int moves = 0; std::abs(c.aA - c.aB) > 0.12; ++moves) {
            if (moves == 14) return 1;
            const EdgeArcPos pk = p, qk = q;
            const Chord ck = c;
            if (!moveSide(moveA, s)) return 1;
            if (c.dist > ck.dist && c.dist > width_) return 1;
            const double k = signedBadness(moveA, c.aA, c.aB);
            const double lp = signedBadness(moveA, ck.aA, ck.aB);
            // The move jumped across the balance and landed outside the tolerance, so it is undone
            // and halved. The undone move still counts towards the limit of 14.
            if ((k <= -0.12 && lp > 0.0) || (k > 0.12 && lp < 0.0)) {
                p = pk;
                q = qk;
                c = ck;
                s /= 2.0;
                continue;
            }
            if (std::abs(k) > std::abs(lp)) return 1;
            // Slow progress doubles the step: from 0.5 to 0.47 the change of 0.03 is below 0.05.
            if (std::abs(lp - k) < 0.1 * std::abs(lp)) s *= 2.0;
        }
    }

    // c holds the current points and both current tangents.
    lastDist2_ = c.dist2;
    if (std::abs((-c.ta) * c.d) > 0.98 || std::abs(c.tb * c.d) > 0.98) return 1;
    binA = cross(c.d, -c.ta);
    binB = cross(c.tb, -c.d);
    return 0;
}

std::shared_ptr<NarrowBnd> NarrowFaceRegionsDetector::makeLoopIntervalBnd(const std::shared_ptr<EdgeLoop>& loop,
                                                                          const EdgeArcPos& p, const EdgeArcPos& q) {
    // The vertex interval is used only if it shrinks to a single position; otherwise the exact
    // stretch between the points is taken.
    std::shared_ptr<EdgeLoopInterval> interval = loop->makeVertexInterval(p, q);
    if (interval->isEmpty() || !interval->end() || !interval->start()->isEqual(*interval->end()))
        interval = loop->makeInterval(p, q);
    auto side = std::make_shared<NarrowBndLoopInterval>(interval);
    // traceBand() passes its point on b first, so the reversal puts the end on a first, as in a
    // side made from a pair.
    side->reverse();
    return side;
}

} // namespace qngeom
