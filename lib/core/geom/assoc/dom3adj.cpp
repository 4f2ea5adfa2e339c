// qngeom::Dom3Adj: the isolated-vertex cache, the edge-removal test and dom3adj_cast.
#include "dom3adj.h"

#include <algorithm>
#include <map>
#include <set>

#include "exception.h"
#include "mutex.h"
#include "tavrelassert.h"
#include "tvboolvector.h"

namespace qngeom {

namespace {

// The process-wide lock under which the isolated-vertex cache is filled.
qnthread::Mutex& isolVtxFacLock() {
    static qnthread::Mutex lock;
    return lock;
}

}  // namespace

Dom3Adj::Dom3Adj(int sdim, const std::vector<int>& numEnt, const DimPairs& dimPairs,
                 const std::vector<AdjGraphPtr>& graphs, int numFiniteVoids)
    : DomAdj(sdim, numEnt, dimPairs, graphs, numFiniteVoids) {}

// The acquire load pairs with the release store in getIsolVtxFac(), so a set flag guarantees a
// complete cache to copy. With the flag unset the copy starts unfilled and derives its own lists
// on demand.
Dom3Adj::Dom3Adj(const Dom3Adj& other) : DomAdj(other) {
    if (other.isolVtxFacFilled_.load(std::memory_order_acquire)) {
        isolVtxFacCache_ = other.isolVtxFacCache_;
        isolVtxFacFilled_.store(true, std::memory_order_release);
    }
}

Dom3Adj::Dom3Adj(Dom3Adj&& other) noexcept
    : DomAdj(other), isolVtxFacCache_(std::move(other.isolVtxFacCache_)) {
    isolVtxFacFilled_.store(other.isolVtxFacFilled_.load(std::memory_order_acquire), std::memory_order_release);
    // The source's cache has been moved out, so its flag is cleared too; it then derives the lists
    // again instead of returning the emptied vector.
    other.isolVtxFacFilled_.store(false, std::memory_order_release);
}

Dom3Adj::~Dom3Adj() = default;

// Lists for each vertex the faces that contain it while none of their edges meets it. Example: v
// has edge 4 and faces 2 and 6; face 2 has edges 4 and 5, face 6 has 8 and 9, so out[v] is {6}.
void Dom3Adj::getIsolVtxFac(std::vector<std::vector<int>>& out) const {
    const AdjList& vtxEdg = getAdjForDimPair(0, 1, MergeVoids);
    const AdjList& vtxFac = getAdjForDimPair(0, 2, MergeVoids);
    const AdjList& facEdg = getAdjForDimPair(2, 1, MergeVoids);
    out.assign(static_cast<std::size_t>(getNumEnt(0)), {});
    qnvec::TvBoolVector marked(static_cast<std::size_t>(getNumEnt(1)));
    for (int v = 0; v < getNumEnt(0); ++v) {
        for (const AdjItem& e : vtxEdg[v]) marked.set(static_cast<std::size_t>(e.first));
        for (const AdjItem& f : vtxFac[v]) {
            const AdjSet& edges = facEdg[f.first];
            if (std::none_of(edges.begin(), edges.end(),
                             [&](const AdjItem& e) { return marked(static_cast<std::size_t>(e.first)); }))
                out[v].push_back(f.first);
        }
        // Clearing just the marks set for this vertex lets one bit array serve all vertices
        // without a full reset.
        for (const AdjItem& e : vtxEdg[v]) marked.clear(static_cast<std::size_t>(e.first));
    }
}

const std::vector<std::vector<int>>& Dom3Adj::getIsolVtxFac() const {
    if (isolVtxFacFilled_.load(std::memory_order_acquire)) return isolVtxFacCache_;
    std::vector<std::vector<int>> fresh;
    // Derived before taking the lock, so two threads may both do the work; the later one drops its
    // result, and references already handed out stay valid.
    getIsolVtxFac(fresh);
    qnthread::LockGuard guard(isolVtxFacLock());
    if (!isolVtxFacFilled_.load(std::memory_order_relaxed)) {
        isolVtxFacCache_ = std::move(fresh);
        isolVtxFacFilled_.store(true, std::memory_order_release);
    }
    return isolVtxFacCache_;
}

// Treats the two faces at edge as one face without it. An edge that is one-sided in both faces
// becomes two-sided there: with faces {1, 2, edge} and {1, 3, edge}, edge 1 does, while 2 and 3
// stay one-sided.
bool Dom3Adj::checkIsolEdgAfterIgnoEdg(int edge) const {
    const AdjSet& faces = getAdjForDimPair(1, 2, MergeVoids)[edge];
    TAVREL_ASSERT(faces.size() == 2 && faces[0].second != 2 && faces[1].second != 2);
    const AdjList& facEdg = getAdjForDimPair(2, 1, MergeVoids);
    std::set<int> twoSided, oneSided, newTwoSided;
    for (int s = 0; s < 2; ++s) {
        for (const AdjItem& e : facEdg[faces[s].first]) {
            if (e.first == edge) continue;
            if (e.second == 2) {
                twoSided.insert(e.first);
            } else if (s == 1 && oneSided.count(e.first)) {
                oneSided.erase(e.first);
                twoSided.insert(e.first);
                newTwoSided.insert(e.first);
            } else {
                oneSided.insert(e.first);
            }
        }
    }
    // An edge two-sided in one face and one-sided in the other lands in both sets. Returning here
    // also means the classification below gets disjoint sets.
    for (int e : twoSided)
        if (oneSided.count(e)) return true;
    std::map<int, IsolEdgType> types;
    determineIsolEdgTypeFacAux(twoSided, oneSided, types);
    for (int e : newTwoSided) {
        auto it = types.find(e);
        TAVREL_ASSERT(it != types.end());
        if (it->second == IsolEdgConnected) return true;
    }
    return false;
}

std::shared_ptr<Dom3Adj> dom3adj_cast(const std::shared_ptr<DomAdj>& adj) {
    std::shared_ptr<Dom3Adj> cast;
    if (adj && adj->getSdim() == 3) cast = std::dynamic_pointer_cast<Dom3Adj>(adj);
    if (!cast) QN_THROW("Internal_geometry_error", "Dom3Adj object expected");
    return cast;
}

const Dom3Adj& dom3adj_cast(const DomAdj& adj) {
    // The pointer form of dynamic_cast gives null on a mismatch, so a wrong type and a wrong
    // dimension reach the same exception.
    const Dom3Adj* cast = adj.getSdim() == 3 ? dynamic_cast<const Dom3Adj*>(&adj) : nullptr;
    if (!cast) QN_THROW("Internal_geometry_error", "Dom3Adj object expected");
    return *cast;
}

}  // namespace qngeom
