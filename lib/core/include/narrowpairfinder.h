// qngeom::NarrowPointPairFinder, the search of one face's boundary for points that face each
// other across the face closer than 1.25 times a width.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "dvec.h"
#include "edgeloop.h"
#include "meshelem.h"
#include "tvgeom_export.h"

class Geom3Virtual;

namespace qndatacarrier {
class RenderDrawGeom3D;
}

namespace qngeom {

// The narrow point pairs of one face of a Geom3Virtual, searched on the face's render
// polylines: every pair of boundary points at most 1.25 x width apart whose boundaries face
// each other across the face, in the pair order without duplicates.
//
// The render point of vertex v is points[render.pointVertexNumbers[v]]; the polyline of edge e
// is render.curveVertexNumbers[e], indices into points from the point of e's start vertex to
// that of its end vertex (a closed edge starts and ends at its vertex's point);
// arcLengths[e] holds the arc lengths along e's edge polygon of polyline points 1 to n - 1,
// the last one e's total length. These render inputs are checked: a vertex or edge of the
// face beyond the carrier's tables, a point index outside points, or an arc-length list of
// the wrong length or with a value that is not finite throws "Tavrel_assertion_failure" (file
// narrowfaceregionsdetector) with a detail naming the edge or vertex. A face with a boundary
// edge that has no end vertex (a closed edge without a vertex) has no pairs. Other broken
// preconditions throw "Tavrel_assertion_failure"; failures of the geometry pass through.
//
// The whole search runs in the constructor; its maps, octree and local widths are dropped
// before it returns. The geometry and the point list are borrowed and must outlive the
// finder; the finder only reads them (and the carrier and arc lengths, which it does not
// keep), so finders of different faces may run on different threads at once once the
// geometry's edge polygons are computed. A finder is used by one thread at a time.
class TVGEOM_API NarrowPointPairFinder {
public:
    // The transient structures of one search (vertex records, segments, point uses, local
    // numbering); they live only during the constructor.
    struct Search;

    NarrowPointPairFinder(const Geom3Virtual& geom, const qndatacarrier::RenderDrawGeom3D& render,
                          const std::vector<qnvec::DVec3>& points, int face, double width,
                          const std::vector<std::vector<double>>& arcLengths);
    NarrowPointPairFinder(const NarrowPointPairFinder&) = delete;
    NarrowPointPairFinder& operator=(const NarrowPointPairFinder&) = delete;
    NarrowPointPairFinder(NarrowPointPairFinder&&) noexcept = default;
    NarrowPointPairFinder& operator=(NarrowPointPairFinder&&) noexcept = default;
    ~NarrowPointPairFinder();

    // A new shared copy of the first pair, which leaves the list; null when none is left.
    std::shared_ptr<NarrowPointPair> popFront();
    // The pairs not yet taken, in order.
    int pairCount() const { return static_cast<int>(pairs_.size() - front_); }

    // The point-to-segment test of render point `point` against segment number `segment` of
    // the search: true when there is no pair here and the scan goes on, false when the scan
    // of this point stops (a pair may have been appended).
    bool testPointToSegment(const Search& search, int segment, int point);
    // The corner test of vertex records recordA and recordB with render points pointA and
    // pointB at squared distance dist2: false when it appended at least one pair or does not
    // apply, true when it applied and found nothing.
    bool testVertexToVertex(const Search& search, int recordA, int recordB, int pointA, int pointB, double dist2);
    // Whether p1 and p2 with boundary tangents t1 and t2 face each other across the face, by
    // the current normals (evalNormals): mode 1 asks cosines of at least 0.8, any other 0.5.
    bool isAcross(const qnvec::DVec3& p1, const qnvec::DVec3& p2, const qnvec::DVec3& t1, const qnvec::DVec3& t2,
                  int mode) const;
    // Sets the two normals to the face's normals at p1 and p2.
    void evalNormals(const qnvec::DVec3& p1, const qnvec::DVec3& p2);

    int face() const { return face_; }
    double width() const { return width_; }
    double reach() const { return reach_; }
    double tolerance() const { return tol_; }
    bool planar() const { return planar_; }
    const std::vector<qnvec::DVec3>& normals() const { return normals_; }

private:
    void search(const qndatacarrier::RenderDrawGeom3D& render, const std::vector<std::vector<double>>& arcLengths);

    const Geom3Virtual* geom_;
    int face_;
    bool planar_ = false;
    const std::vector<qnvec::DVec3>* points_;
    double tol_ = 0.0;
    double width_;
    double reach_ = 1.25;
    std::vector<NarrowPointPair> pairs_;
    std::size_t front_ = 0;
    std::vector<Param2d> params_;
    std::vector<qnvec::DVec3> normals_;
    qnvec::DVec3 planeNormal_{0.0, 0.0, 0.0};
};

} // namespace qngeom
