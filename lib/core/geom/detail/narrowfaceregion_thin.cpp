// Whether a narrow region is the narrow end face of a thin part of a neighbouring domain: the
// corner record of a region and the folding test at its two ends.
#include "narrowfaceregion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "array.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3.h"
#include "geom3virtual.h"
#include "meshelem.h"
#include "tavrelassert.h"

#undef QN_SRC
#define QN_SRC (std::string("narrowfaceregion"))

namespace qngeom {

namespace {

using qnvec::DVec3;

// The smallest angle, 60 degrees, allowed between the region's normal and a neighbour's normal.
constexpr double kThird = std::numbers::pi / 3.0;
// The smallest sum of the two angles at one end, 162 degrees. Two walls that are exactly parallel
// and opposite give 180.
constexpr double kFold = 0.9 * std::numbers::pi;

// Rounding can push the product of two unit vectors slightly past 1, where acos would return NaN.
double clampedAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

DVec3 unit(DVec3 v) { return v.normalize(); }

// Whether every component is finite: false for the unit of a zero vector.
bool isFinite(const DVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double edgeLength(const Geom3& geom, int edge) { return geom.getEdgePolygon(edge, false)->getTotArcLen(); }

DVec3 edgePoint(const Geom3& geom, int edge, double arc) {
    DVec3 p;
    geom.edgeEvalArcLenPar0(edge, arc, p);
    return p;
}

// The unit tangent of the edge polygon at arc (clamped to the polygon).
DVec3 edgeTangent(const Geom3& geom, int edge, double arc) {
    // The tangent follows the edge's own direction. Callers turn it according to the direction
    // stored in the corner.
    const auto& poly = geom.getEdgePolygon(edge, false);
    const double s = std::clamp(arc, 0.0, poly->getTotArcLen());
    DVec3 p, d;
    poly->edgeChainEval(1, &s, 1, &p, &d, nullptr, nullptr);
    return unit(d);
}

DVec3 vertexPoint(const Geom3& geom, int vertex) {
    Array<double, 1> c(3);
    geom.getVtxCoord(c, vertex);
    return {c(0), c(1), c(2)};
}

DVec3 cornerPoint(const Geom3& geom, const ThinDomainCorner& c) {
    return c.vertex != -1 ? vertexPoint(geom, c.vertex) : edgePoint(geom, c.edge, c.arc);
}

// The face's normal at the corner: at its vertex, or where the corner point projects.
DVec3 faceNormalAt(const Geom3& geom, int face, const ThinDomainCorner& c, const DVec3& p) {
    DVec3 n;
    if (c.vertex != -1) {
        geom.getFacNormalInVtx(face, c.vertex, n);
    } else {
        // Inside an edge there is no vertex to ask, so the point is projected onto the face to get
        // the parameters at which the normal is taken.
        Param2d par;
        geom.pointProjectFac(face, Param2d(), p, par);
        geom.faceNormal(face, par, n);
    }
    return n;
}

// The point of the corner's edge moved by h from the corner, toward the edge's start when
// towardStart, clamped to the edge.
DVec3 steppedPoint(const Geom3& geom, const ThinDomainCorner& c, double h, bool towardStart) {
    const double len = edgeLength(geom, c.edge);
    // With a corner at 0.1 and h = 0.3, a step toward the start stops at 0 instead of leaving the
    // edge.
    const double s = towardStart ? std::max(0.0, c.arc - h) : std::min(len, c.arc + h);
    return edgePoint(geom, c.edge, s);
}

// The one face other than face beside the edge that is adjacent to domain, with its
// orientation toward it; false for none, several, or one on both sides or excluded.
bool neighbourFace(const DomAdj& adj, int face, int domain, int edge, const std::set<int>& excluded, int& nb,
                   int& orient) {
    const AdjList& edgFac = adj.getAdjForDimPair(1, 2, MergeVoids);
    const AdjList& facDom = adj.getAdjForDimPair(2, 3, MergeVoids);
    TAVREL_ASSERT(edge >= 0 && static_cast<std::size_t>(edge) < edgFac.size());
    nb = -1;
    int found = 0;
    for (const auto& [f, v] : edgFac[static_cast<std::size_t>(edge)]) {
        (void)v;
        // Skips the region's own face and a second listing of the neighbour just found, which
        // would otherwise be counted twice.
        if (f == face || f == nb) continue;
        for (const auto& [d, o] : facDom[static_cast<std::size_t>(f)]) {
            if (d != domain) continue;
            ++found;
            nb = f;
            orient = o;
            // A face with the domain on both sides has no single outward side. Counting it twice
            // makes the final test for exactly one fail.
            if (o == 2) ++found;
        }
    }
    return found == 1 && !excluded.contains(nb);
}

// The neighbour's normal at the corner, turned away from the domain.
bool neighbourNormal(const Geom3& geom, const ThinDomainCorners& r, const ThinDomainCorner& c, const DVec3& p,
                     const std::set<int>& excluded, DVec3& m) {
    int nb = -1, orient = 0;
    if (!neighbourFace(*geom.getDomAdj(), r.face, r.domain, c.edge, excluded, nb, orient)) return false;
    m = faceNormalAt(geom, nb, c, p);
    // A value of 1 is treated as a normal pointing into the domain, so it is the case that gets
    // negated.
    if (orient == 1) m = -m;
    return true;
}

} // namespace

// Corners 1 and 4 lie at one end of the strip, corners 2 and 3 at the other. At both ends the
// region's outward normal is compared with those of the two neighbour faces, and the result is
// true only if both fold back like the walls of a thin plate.
bool isThinDomainEnd(const Geom3& geom, const ThinDomainCorners& r, const std::set<int>& excludedFaces, double width) {
    const ThinDomainCorner& c1 = r.c[0];
    const ThinDomainCorner& c2 = r.c[1];
    const ThinDomainCorner& c3 = r.c[2];
    const ThinDomainCorner& c4 = r.c[3];
    const DVec3 p1 = cornerPoint(geom, c1), p2 = cornerPoint(geom, c2), p3 = cornerPoint(geom, c3),
                p4 = cornerPoint(geom, c4);
    DVec3 t1 = edgeTangent(geom, c1.edge, c1.arc), t2 = edgeTangent(geom, c2.edge, c2.arc),
          t3 = edgeTangent(geom, c3.edge, c3.arc), t4 = edgeTangent(geom, c4.edge, c4.arc);
    // The flips make all four tangents point from their end into the strip. Corner directions run
    // around the strip, so corners 1 and 3 begin a chain and turn at -1, while 2 and 4 finish one
    // and turn at 1.
    if (c1.dir == -1) t1 = -t1;
    if (c2.dir == 1) t2 = -t2;
    if (c3.dir == -1) t3 = -t3;
    if (c4.dir == 1) t4 = -t4;
    // Tangents opposite at an end leave no strip direction there, and a non-finite vector
    // would pass every rejection below: such an end is no thin-domain end.
    const DVec3 ds = unit(t1 + t4), de = unit(t2 + t3);
    if (!isFinite(ds) || !isFinite(de)) return false;

    DVec3 ns;
    // Three ways to get the normal, from the most direct to the last resort: across the gap
    // between the corners, from the tangents if the corners coincide, or from points a little
    // further along. All keep one orientation: with ds along x and corner 4 in direction y from
    // corner 1, both cross products point along -z.
    if ((p4 - p1).norm2() > 0.0) {
        ns = cross(unit(p4 - p1), ds);
    } else if (t4 * t1 < 0.99) {
        ns = cross(t4, t1);
    } else {
        // A quarter of the smallest of the width and the two edge lengths keeps the step local to
        // the corner. Curved edges that start out tangent may have separated by then.
        const double h = 0.25 * std::min({width, edgeLength(geom, c1.edge), edgeLength(geom, c4.edge)});
        const DVec3 u1 = unit(steppedPoint(geom, c1, h, c1.dir == -1) - p1);
        const DVec3 u4 = unit(steppedPoint(geom, c4, h, c4.dir == 1) - p4);
        if (u1 * u4 < 0.99) {
            ns = cross(u4, u1);
        } else {
            ns = faceNormalAt(geom, r.face, c1, p1);
            // The face normal has to be brought to the same orientation as the cross products,
            // which depends on the side of the face on which the domain lies.
            if (r.side == 1) ns = -ns;
        }
    }
    ns = unit(ns);
    if (!isFinite(ns)) return false;

    DVec3 ne;
    if ((p3 - p2).norm2() > 0.0) {
        // Tangents at this end point the opposite way, so the factors are exchanged. This gives
        // the same side of the strip as at the first end.
        ne = cross(de, unit(p3 - p2));
    } else if (t3 * t2 < 0.99) {
        ne = cross(t2, t3);
    } else {
        const double h = 0.25 * std::min({width, edgeLength(geom, c2.edge), edgeLength(geom, c3.edge)});
        const DVec3 u2 = unit(steppedPoint(geom, c2, h, c2.dir == 1) - p2);
        const DVec3 u3 = unit(steppedPoint(geom, c3, h, c3.dir == -1) - p3);
        if (u2 * u3 < 0.99) {
            ne = cross(u2, u3);
        } else {
            ne = faceNormalAt(geom, r.face, c2, p2);
            if (r.side == 1) ne = -ne;
        }
    }
    ne = unit(ne);
    if (!isFinite(ne)) return false;

    DVec3 m1, m2, m3, m4;
    if (!neighbourNormal(geom, r, c1, p1, excludedFaces, m1)) return false;
    if (!neighbourNormal(geom, r, c2, p2, excludedFaces, m2)) return false;
    if (!neighbourNormal(geom, r, c3, p3, excludedFaces, m3)) return false;
    if (!neighbourNormal(geom, r, c4, p4, excludedFaces, m4)) return false;
    if (!isFinite(m1) || !isFinite(m2) || !isFinite(m3) || !isFinite(m4)) return false;

    // Take ds = x, ns = -z and walls with outward normals m1 = -y and m4 = y. The triple products
    // are -1 and 1, and both angles are 90 degrees, so the sum of 180 passes. Walls at 75 degrees
    // each pass the single limit but fail the sum with 150.
    const double a1 = clampedAcos(m1 * ns), a4 = clampedAcos(m4 * ns);
    if (m1 * ns > 0.99 || ds * cross(ns, m1) > 0.0 || a1 < kThird) return false;
    if (m4 * ns > 0.99 || ds * cross(ns, m4) <= 0.0 || a4 < kThird) return false;
    if (a1 + a4 < kFold) return false;

    // The signs are the reverse of those above because de points back along the strip.
    const double a2 = clampedAcos(m2 * ne), a3 = clampedAcos(m3 * ne);
    if (m2 * ne > 0.99 || de * cross(ne, m2) <= 0.0 || a2 < kThird) return false;
    if (m3 * ne > 0.99 || de * cross(ne, m3) >= 0.0 || a3 < kThird) return false;
    if (a2 + a3 < kFold) return false;
    return true;
}

namespace {

// The arc of a corner: at a vertex 0 or the edge's length (atEndWhenForward: the length for
// dir +1), inside an edge the position's own arc.
double cornerArc(const Geom3& geom, const EdgeLoopPosition& p, const ThinDomainCorner& c, bool atEndWhenForward) {
    if (p.getVertex() != -1) {
        // A chain that runs its first edge backward begins at that edge's far end: dir = -1 with
        // atEndWhenForward false gives the full length, dir = 1 gives 0. The corner's edge and
        // direction must be set before this call.
        const bool atEnd = (c.dir == 1) == atEndWhenForward;
        return atEnd ? edgeLength(geom, c.edge) : 0.0;
    }
    return p.getEdgeArc().arc;
}

bool bordersThinDomainOf(const EdgeLoopInterval& interval1, const EdgeLoopInterval& interval2, bool annulus, int face,
                         const Geom3Virtual& geom, double width) {
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    const AdjList& facDom = adj->getAdjForDimPair(2, 3, MergeVoids);
    TAVREL_ASSERT(face >= 0 && static_cast<std::size_t>(face) < facDom.size());
    const AdjSet& doms = facDom[static_cast<std::size_t>(face)];
    if (doms.size() == 1) {
        // The same domain lies on both sides, so the face is not an end face of anything.
        if (doms[0].second == 2) return false;
        QN_THROW("Tavrel_assertion_failure", "one domain beside the face on one side only");
    }
    if (doms.size() != 2) QN_THROW("Tavrel_assertion_failure", "neither one nor two domains beside the face");
    TAVREL_ASSERT(interval1.direction() == 1);
    const EdgeLoopInterval::EdgeList list1 = interval1.getEdgeList();
    const EdgeLoopInterval::EdgeList list2 = interval2.getEdgeList();
    // An interval without edges offers no tangent or neighbour for its corners.
    if (list1.size() == 0 || list2.size() == 0) return false;

    const std::set<int> excluded;
    for (const auto& [domain, o] : doms) {
        // The two intervals change roles with the side from which the face is seen, so that the
        // corners go around in the matching sense for either domain.
        const bool firstIsA = o == 1;
        const EdgeLoopInterval& a = firstIsA ? interval1 : interval2;
        const EdgeLoopInterval& b = firstIsA ? interval2 : interval1;
        const EdgeLoopInterval::EdgeList& la = firstIsA ? list1 : list2;
        const EdgeLoopInterval::EdgeList& lb = firstIsA ? list2 : list1;
        ThinDomainCorners r;
        r.face = face;
        r.domain = domain;
        r.side = o == 1 ? 1 : -1;
        ThinDomainCorner& c1 = r.c[0];
        ThinDomainCorner& c2 = r.c[1];
        ThinDomainCorner& c3 = r.c[2];
        ThinDomainCorner& c4 = r.c[3];
        c1.edge = la[0].first;
        c1.dir = la[0].second;
        c2.edge = la[la.size() - 1].first;
        c2.dir = la[la.size() - 1].second;
        c3.edge = lb[lb.size() - 1].first;
        // Corners run along a and then back along b, so directions on b are negated and corner 3
        // takes its last edge.
        c3.dir = -lb[lb.size() - 1].second;
        c4.edge = lb[0].first;
        c4.dir = -lb[0].second;
        c1.vertex = a.start()->getVertex();
        c4.vertex = b.start()->getVertex();
        c1.arc = cornerArc(geom, *a.start(), c1, false);
        c4.arc = cornerArc(geom, *b.start(), c4, true);
        if (annulus) {
            // A ring is closed, so its second end is at the same points as its first, reached
            // through the last edges of the chains.
            c2.vertex = c1.vertex;
            c3.vertex = c4.vertex;
            // At a vertex the arc depends on the edge: one closed edge of length 6 run forward has
            // 0 for corner 1 and 6 for corner 2. Inside an edge both corners share the position's
            // arc.
            c2.arc = c1.vertex != -1 ? cornerArc(geom, *a.start(), c2, true) : c1.arc;
            c3.arc = c4.vertex != -1 ? cornerArc(geom, *b.start(), c3, false) : c4.arc;
        } else {
            c2.vertex = a.end()->getVertex();
            c3.vertex = b.end()->getVertex();
            c2.arc = cornerArc(geom, *a.end(), c2, true);
            c3.arc = cornerArc(geom, *b.end(), c3, false);
        }
        // One domain that is thin here is enough, so the second is tested only if the first fails.
        if (isThinDomainEnd(geom, r, excluded, width)) return true;
    }
    return false;
}

} // namespace

bool NarrowFaceRegionRegular::bordersThinDomain(int face, const Geom3Virtual& geom, double width) const {
    return bordersThinDomainOf(*interval1_, *interval2_, false, face, geom, width);
}

bool NarrowFaceRegionAnnulus::bordersThinDomain(int face, const Geom3Virtual& geom, double width) const {
    return bordersThinDomainOf(*interval1_, *interval2_, true, face, geom, width);
}

} // namespace qngeom
