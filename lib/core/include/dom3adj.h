// qngeom::Dom3Adj, the adjacency of 3-D geometries with its isolated-vertex queries, and its
// downcasts.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "domadj.h"

namespace qngeom {

// The adjacency built by 3-D geometries. Adds the faces in which each vertex lies isolated,
// computed once on first request and then shared by every thread. Copies share graphs and
// lists and copy that cache.
class TVGEOM_API Dom3Adj : public DomAdj {
public:
    Dom3Adj(int sdim, const std::vector<int>& numEnt, const DimPairs& dimPairs, const std::vector<AdjGraphPtr>& graphs,
            int numFiniteVoids);
    Dom3Adj(const Dom3Adj& other);
    Dom3Adj(Dom3Adj&& other) noexcept;
    ~Dom3Adj() override;

    // Appends the faces lying inside the domain (label).
    void getIsolFacSub(int domain, std::vector<int>& out) const { getIsolBndSub(domain, out); }

    // out[v] becomes the faces of v's (0,2) list (in list order) that share no edge with v.
    void getIsolVtxFac(std::vector<std::vector<int>>& out) const;
    // The same, computed on first use and kept.
    const std::vector<std::vector<int>>& getIsolVtxFac() const;

    // Whether removing the edge, which merges its two faces, would leave a connected
    // two-sided edge in the merged face. The edge must separate exactly two faces, each using
    // it from one side ("Tavrel_assertion_failure", source dom3adj).
    bool checkIsolEdgAfterIgnoEdg(int edge) const;

private:
    mutable std::vector<std::vector<int>> isolVtxFacCache_;
    mutable std::atomic<bool> isolVtxFacFilled_{false};
};

// The adjacency as a Dom3Adj when its sdim is 3; otherwise "Internal_geometry_error" with
// detail "Dom3Adj object expected" (source dom3adj).
TVGEOM_API std::shared_ptr<Dom3Adj> dom3adj_cast(const std::shared_ptr<DomAdj>& adj);
TVGEOM_API const Dom3Adj& dom3adj_cast(const DomAdj& adj);

}  // namespace qngeom
