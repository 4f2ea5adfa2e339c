// qngeom::Dom2Adj, the adjacency of 1-D and 2-D geometries, and its downcast.
#pragma once

#include <memory>
#include <vector>

#include "domadj.h"

namespace qngeom {

// The adjacency built by 1-D and 2-D geometries (sdim 1 or 2). Copies share graphs and lists.
class TVGEOM_API Dom2Adj : public DomAdj {
public:
    Dom2Adj(int sdim, const std::vector<int>& numEnt, const DimPairs& dimPairs, const std::vector<AdjGraphPtr>& graphs,
            int numFiniteVoids);
    Dom2Adj(const Dom2Adj& other);
    ~Dom2Adj() override;

    // Appends the edges lying inside the domain (label).
    void getIsolEdgSub(int domain, std::vector<int>& out) const { getIsolBndSub(domain, out); }
};

// The adjacency as a Dom2Adj, sharing ownership, when its sdim is 2; otherwise (a null one
// included) "Internal_geometry_error" with detail "Dom2Adj object expected" (source dom2adj).
TVGEOM_API std::shared_ptr<Dom2Adj> dom2adj_cast(const std::shared_ptr<DomAdj>& adj);

}  // namespace qngeom
