// StlTriangleRepair, the removal of sliver triangles from an STL mesh and the split of the
// healthy neighbours along whose edges they lie.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "dvec.h"
#include "stlreader.h"

namespace qngeom {

// One repair of the caller's triangles over read-only points; split triangles are appended,
// removed ones dropped at the end. Failures throw "Internal_error" of file "stlreader".
class StlTriangleRepair {
public:
    using Tri = StlReader::Tri;

    StlTriangleRepair(const std::vector<qnvec::DVec3>& points, std::vector<Tri>& triangles, double tolerance);
    void run();

private:
    using TriList = boost::container::small_vector<int, 2>;
    static uint64_t edgeKey(int a, int b);
    bool degenerate(const Tri& t) const;
    void addToEdges(int t);
    void removeFromEdges(int t);
    TriList& edge(int a, int b);

    const std::vector<qnvec::DVec3>& points_;
    std::vector<Tri>& triangles_;
    double eps_;
    std::set<int> removed_;
    std::unordered_map<uint64_t, TriList> edges_;
};

}  // namespace qngeom
