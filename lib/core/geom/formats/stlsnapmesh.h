// StlSnapMesh, the adjacency of a welded STL mesh through which nearby boundary points are
// snapped together and short edges collapsed.
#pragma once

#include <boost/container/small_vector.hpp>
#include <vector>

#include "dvec.h"
#include "stlreader.h"
#include "tvboolvector.h"

namespace qngeom {

// Works on the caller's points and triangles for one snapping run: merges move triangle
// corners, never positions, and compact() finally drops the retired points and collapsed
// triangles. Inconsistent adjacency throws "Internal_error" of file "stlreader".
class StlSnapMesh {
public:
    using Tri = StlReader::Tri;

    StlSnapMesh(std::vector<qnvec::DVec3>& points, std::vector<Tri>& triangles);

    // 1 / the largest absolute coordinate, or 1 when every coordinate is 0.
    double scaleFactor() const { return scale_; }
    static double scaleFactorOf(const std::vector<qnvec::DVec3>& points);

    // The outcome of snapClusters for the steps below tol, collapseShortEdges(tol) and
    // compact() where none of them can merge anything: no two points lie near each other and
    // every fan that the first step tests can be walked. Then the collapsed triangles and the
    // points left unused are dropped as compact() does and true is returned; else nothing is
    // changed and false is returned, and the full run must be made.
    static bool compactIfNothingToSnap(std::vector<qnvec::DVec3>& points, std::vector<Tri>& triangles,
                                       double tol, double scale);

    void snapClusters(double step);
    void collapseShortEdges(double tol);
    void mergeVertex(int remove, int keep, bool clearCaps);
    // Renumbers the used points in their order, keeps the live triangles in theirs.
    void compact();

    int countOpenEdges(int v, int w) const;
    bool isClosedFan(int v) const;
    bool wouldFold(int v, int target) const;

private:
    // Points inline up to eight, insertion only when absent, removal by moving the last entry.
    struct IntSet {
        boost::container::small_vector<int, 8> items;
        bool contains(int x) const;
        void add(int x);
        void remove(int x);
    };
    using SmallList = boost::container::small_vector<int, 16>;

    void edgeTriangles(int a, int b, SmallList& out) const;
    bool sharesTriangle(int a, int b) const;

    std::vector<qnvec::DVec3>& points_;
    std::vector<qnvec::DVec3> scaled_;
    double scale_ = 1;
    std::vector<Tri>& triangles_;
    std::vector<IntSet> neighbours_;
    std::vector<IntSet> pointTriangles_;
    qnvec::TvBoolVector retired_;
    qnvec::TvBoolVector removed_;
    qnvec::TvBoolVector active_;
};

}  // namespace qngeom
