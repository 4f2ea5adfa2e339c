// GeomVirtual: the canonical order of the virtual entities, the entity map across an edit of
// the real geometry and the mapping of selections into the full mesh numbering.
#include "geomvirtual.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "geom3real.h"
#include "geomassembly.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "prop.h"
#include "sparse.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "virtualtopo.h"

#undef QN_SRC
// Keeps the numbers of a virtual geometry consistent when its entities are put in canonical order,
// when the real geometry under it is edited, and when a selection must address the full mesh. The
// canonical pass may first reorder the real geometry and renumber the topology's references to it,
// then orders the virtual entities. Across an edit, old and new entities are matched by votes from
// the real entities they share. Associations number domains from 1 with 0 as the exterior, the
// topology from 0, hence the shifts at the top dimension.
#define QN_SRC (std::string("geomvirtual"))

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Brings the real geometry of v into its canonical order and renumbers the topology's real
// entities after it. The real geometry is the caller's private copy.
void canonizeReal(GeomVirtual& v) {
    std::shared_ptr<GeomReal> realPtr = v.geomRealPtr();
    Geom& real = realPtr->geomReal();
    if (real.isAssembly()) {
        geomassembly_cast(real).canonizeParts();
    } else {
        qnbase::Prop none;
        real.canonize(none);
    }

    const std::shared_ptr<AssocHistory> history = real.getAssocHistory();
    if (!history || history->getNParents() < 1)
        QN_THROW("Internal_geometry_error", "The canonized real geometry carries no history.");
    const qngeom::GeomAssoc& parent = *history->getParentMap(0);
    qngeom::VirtualTopo& topo = *v.virtualTopo();
    const int sdim = topo.sdim;
    std::vector<std::vector<std::pair<int, int>>> pairs(at(sdim + 1));
    std::vector<std::map<int, int>> maps(at(sdim + 1));
    for (int k = 0; k <= sdim; ++k) {
        std::vector<std::pair<int, int>>& list = pairs[at(k)];
        parent.getAssocMapRef(k).getVectorPair(list);
        // The sign test comes before the domain shift, because an exterior pair (0, 0) becomes
        // (-1, -1) after it. The loop edits pairs in place, so the rendering cache below receives
        // the shifted numbers too.
        for (auto& [a, b] : list) {
            if (b < 0)
                QN_THROW("Internal_geometry_error", "Dimension", k,
                         "The canonization of the real geometry reversed entity " + std::to_string(a) + ".");
            if (k == sdim) {
                --a;
                --b;
            }
            maps[at(k)].emplace(a, b);
        }
    }
    topo.renumberRealEnt(maps);

    if (real.getSdim() == 3) {
        real.resetAdjCache();
        const std::shared_ptr<const Geom3Real> real3 = geom3real_cast(realPtr);
        real3->assembleRenderingMeshCache(real3, pairs);
    }
}

} // namespace

// With realChanged the real geometry is reordered first, so canonizeEnt works on references that
// already follow the new real order. The returned association covers the virtual reordering only.
std::shared_ptr<qngeom::GeomAssoc> GeomVirtual::canonizeVirtual(bool realChanged) {
    if (realChanged) canonizeReal(*this);
    qngeom::VirtualTopo& topo = *virtualTopo();
    const int sdim = topo.sdim;
    std::vector<std::vector<int>> oldToNew(at(sdim + 1));
    for (int k = 0; k <= sdim; ++k) topo.canonizeEnt(k, oldToNew[at(k)]);
    useFullMeshGeometry(true);
    std::vector<int> counts(at(sdim + 1));
    for (int k = 0; k <= sdim; ++k) counts[at(k)] = static_cast<int>(oldToNew[at(k)].size());
    return GeomReal::geomAssocFromMapping(oldToNew, counts);
}

// Follows the real entities of each new entity back to their old real numbers by realToOld, then
// to the old virtual entity by oldRealToVirt; each hit is one vote. The four inputs need an entry
// for each dimension up to sdim.
std::shared_ptr<qngeom::GeomAssoc> GeomVirtual::createAssoc(const std::vector<std::vector<std::set<int>>>& newReal,
                                                            const std::vector<std::vector<int>>& realToOld,
                                                            const std::vector<std::map<int, int>>& oldRealToVirt,
                                                            const std::vector<int>& oldCounts) const {
    const int sdim = geomVirtual().getSdim();
    const std::size_t dims = at(sdim + 1);
    TAVREL_ASSERT(newReal.size() >= dims && realToOld.size() >= dims && oldRealToVirt.size() >= dims &&
                  oldCounts.size() >= dims);
    auto assoc = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int k = 0; k <= sdim; ++k) {
        const int t = k == sdim ? 1 : 0;
        const std::vector<std::set<int>>& entities = newReal[at(k)];
        const std::vector<int>& origin = realToOld[at(k)];
        const std::map<int, int>& holder = oldRealToVirt[at(k)];
        const int oldCount = oldCounts[at(k)];
        TAVREL_ASSERT(oldCount >= 0);
        const int n = static_cast<int>(entities.size());

        // Indexed by the new entity and holding the old one, -1 for none. At the top dimension
        // slot 0 is the exterior and the other slots and labels move up by one.
        std::vector<int> labels(at(t + n), -1);
        if (t) labels[0] = 0;
        bool unlabelled = false;
        for (int j = 0; j < n; ++j) {
            // Old entity -> number of real entities it gives the new one.
            std::map<int, int> votes;
            for (int r : entities[at(j)]) {
                TAVREL_ASSERT(r >= 0 && at(r) < origin.size());
                const int o = origin[at(r)];
                if (o == -1) break;
                const auto it = holder.find(o);
                if (it == holder.end()) break;
                TAVREL_ASSERT(it->second >= 0 && it->second < oldCount);
                ++votes[it->second];
            }
            if (votes.empty()) {
                unlabelled = true;
                continue;
            }
            // The most real entities win, the larger old entity on a tie.
            auto best = votes.begin();
            // Keys are visited in ascending order, so >= moves on to the later one on a tie: votes
            // {2: 1, 5: 2, 7: 2} pick 7, stored as label 8 for a domain.
            for (auto it = votes.begin(); it != votes.end(); ++it)
                if (it->second >= best->second) best = it;
            labels[at(t + j)] = best->first + t;
        }

        if (!unlabelled) {
            assoc->setAssocMapFromLabels(k, labels, t + oldCount);
            continue;
        }
        // Old entities that no new entity is labelled with have no image.
        std::vector<int> inverse(at(t + oldCount), -1);
        if (t) inverse[0] = 0;
        // Turns new-to-old labels into an old-to-new map: labels {1, -1, 0} over three old edges
        // give {2, 0, -1}. Where two new entities share a label, the higher new number stays.
        for (int j = 0; j < t + n; ++j)
            if (labels[at(j)] != -1) inverse[at(labels[at(j)])] = j;
        assoc->setAssocMap(k, inverse, t + n);
    }
    return assoc;
}

// A domain in sel counts from 1, but out receives numbers from 0 at each dimension: domain 3
// without an entry in the map is appended as 2. Earlier content of out stays, and repeated pieces
// are not merged.
std::shared_ptr<qngeom::DomAdj> GeomVirtual::mapSelectionToFullMesh(int d, const std::vector<int>& sel,
                                                                    std::vector<int>& out) {
    std::shared_ptr<Geom> holder;
    const GeomVirtual& mesh = getMeshGeometryVirtual({}, holder);
    std::shared_ptr<qngeom::DomAdj> adj = mesh.geomVirtual().getDomAdj();
    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    qngeom::VirtualTopo::IndexMap map;
    topo.getFullMeshMap(d, map);
    const int shift = d == topo.sdim ? 1 : 0;
    for (int s : sel) {
        const auto it = map.find(s - shift);
        if (it == map.end())
            out.push_back(s - shift);
        else
            out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return adj;
}

// Works in place on a mask already sized for the full mesh, with bits counted from 0 for domains
// too. Bits are only added, so a widened entity keeps its own; adj serves just to check the size.
void GeomVirtual::mapSelectionToFullMesh(int d, qnvec::TvBoolVector& mask,
                                         std::shared_ptr<qngeom::DomAdj>& adj) const {
    qngeom::VirtualTopo::IndexMap map;
    virtualTopoConstRef().getFullMeshMap(d, map);
    TAVREL_ASSERT(adj && d >= 0 && d <= adj->getSdim());
    TAVREL_ASSERT(static_cast<std::size_t>(adj->getNumEnt(d)) == mask.size());
    // Only the bits set on entry are widened: the pieces are entities of the full mesh.
    std::vector<const qnvec::Vector<int>*> widened;
    // Setting bits during this scan could make a piece that is itself a key count as selected. The
    // pointers stay valid because map is not changed afterwards.
    for (const auto& [entity, pieces] : map)
        if (entity >= 0 && at(entity) < mask.size() && mask(at(entity))) widened.push_back(&pieces);
    for (const qnvec::Vector<int>* pieces : widened)
        for (int p : *pieces) {
            TAVREL_ASSERT(p >= 0 && at(p) < mask.size());
            mask.set(at(p));
        }
}
