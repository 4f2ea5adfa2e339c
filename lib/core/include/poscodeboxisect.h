// qngeom::PosCodeBoxIsect: intersections among many 2-D or 3-D boxes by dyadic position codes.
#pragma once

#include <cmath>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <utility>

#include "box.h"
#include "ivec.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

namespace qngeom {

// Maps every box onto an integer grid over the union of all boxes, covers it with at most 2^n
// aligned dyadic cells of one level and keeps one sorted array of (position code, box index)
// entries; candidate pairs come from nesting cells and are confirmed by Box::intersects, so
// touching boxes intersect. A position code interleaves the bits of a cell's grid coordinates
// (bit k of coordinate j at bit k(n+1) + j) with one level-marker bit per group of n + 1 bits.
//
// Empty boxes keep their index and never take part in a result. The boxes are shared with the
// caller (extend changes them). Copies copy everything and share the boxes. Const queries may
// run in parallel; extend and assignment must not overlap any other use.
//
// Failures: the dimension of the first non-empty box not 2 or 3, a non-empty list without a
// non-empty box, a box of another dimension or with a non-finite coordinate make the
// constructor and extend throw "Tavrel_assertion_failure". A non-empty query box of another
// dimension throws "Internal_error_geometry_decomposition".
class TVGEOM_API PosCodeBoxIsect {
public:
    using BoxPtrs = qnvec::Vector<std::shared_ptr<Box>>;
    using IndexPairs = qnvec::Vector<std::pair<int, int>>;

    explicit PosCodeBoxIsect(const BoxPtrs& boxes);

    // Appends every intersecting pair of stored boxes (both orientations when asked), then
    // sorts out and removes duplicates. With one orientation each pair comes once.
    void calculateIntersections(IndexPairs& out, bool bothOrientations) const;
    // Appends (stored index, query index) for every intersecting combination, then sorts and
    // removes duplicates.
    void calculateIntersectionsFor(const BoxPtrs& queries, IndexPairs& out) const;
    // Appends, ascending, the indices of the stored boxes that intersect box. A box that is
    // empty or has a NaN coordinate finds nothing.
    void calculateIntersectionsFor(const Box& box, qnvec::Vector<int>& out) const;
    bool intersects(const Box& box) const;
    // Grows every stored box by d on each side and rebuilds.
    void extend(double d);
    // Bytes held by the object, its vectors' capacities and the non-empty boxes.
    std::size_t getSizeInMemory() const;

private:
    friend struct PosCodeBoxIsectProbe;  // the tests' view of the grid and the codes
    using Corner = qnvec::IVec<3>;
    using CodeEntry = std::pair<unsigned, int>;

    void init();
    void getPositionCodes(const Box& box, const Corner& lower, const Corner& upper,
                          qnvec::Vector<unsigned>& codes) const;
    unsigned getPosCode(int level, const Corner& cell) const;
    unsigned getPosCodeContribution(unsigned x) const;
    unsigned getMaskForIntersection(unsigned code) const;
    int roundDyadicUp(double x) const;
    void reScale(int dim, int factor);
    Corner getPos(const Box& box, bool minCorner, bool& outside) const;
    bool intersect(int i, int k) const;
    void calculateIntersectionsForPosCode(unsigned code, qnvec::Vector<int>& out) const;
    std::ostream& posCodeToStream(std::ostream& os, unsigned code) const;

    double gridCoord(double x, int j) const { return std::floor((x - origin_[j]) * scale_[j]); }
    void computeCorners();
    bool queryCells(const Box& box, qnvec::Vector<int>& candidates) const;

    int dimension_ = 0;
    int levels_ = 0;
    unsigned markerMask_ = 0;
    double origin_[3] = {0, 0, 0};
    double scale_[3] = {1, 1, 1};
    qnvec::Vector<Corner> lower_;
    qnvec::Vector<Corner> upper_;
    BoxPtrs boxes_;
    qnvec::Vector<CodeEntry> codes_;
    int maxGridIndex_[3] = {0, 0, 0};
};

}  // namespace qngeom
