// qngeom::VirtualTopo: removing deleted entities from the full mesh lists.
#include "virtualtopo.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "virtualentity.h"

// Split off virtualtopo.cpp: failures name the source unit virtualtopo.
#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

void VirtualTopo::deleteEntities(std::vector<qnvec::TvBoolVector>& del, const DomAdj& adjB, const DomAdj& realAdj,
                                 std::vector<std::vector<int>>& labels) {
    (void)adjB;
    const std::size_t dims = static_cast<std::size_t>(sdim + 1);
    TAVREL_ASSERT(sdim >= 0 && del.size() == dims && meshEnt.size() == dims && numPhysicsEnt.size() >= dims);
    changed = true;
    forgetIdentity();
    for (std::size_t d = 0; d < dims; ++d) del[d].resize(meshEnt[d].size());
    // Only ignored entities can be hidden below deleted ones.
    bool anyIgnored = false;
    for (std::size_t d = 0; d < dims && !anyIgnored; ++d)
        anyIgnored = getNEntMesh(static_cast<int>(d)) != static_cast<int>(meshEnt[d].size());
    if (anyIgnored) expandDeleteMasks(del, realAdj, true);

    labels.assign(dims, {});
    for (std::size_t d = 0; d < dims; ++d) {
        VirtualEntList& list = meshEnt[d];
        const std::size_t end = static_cast<std::size_t>(getNEntMesh(static_cast<int>(d)));
        const int shift = d == dims - 1 ? 1 : 0;
        std::vector<int>& label = labels[d];
        label.reserve(end + static_cast<std::size_t>(shift));
        if (shift) label.push_back(0);
        const int physics = numPhysicsEnt[d];
        std::size_t next = 0;
        for (std::size_t l = 0; l < list.size(); ++l) {
            if (del[d](l)) {
                if (static_cast<int>(l) < physics) --numPhysicsEnt[d];
                continue;
            }
            if (l < end) label.push_back(static_cast<int>(l) + shift);
            if (next != l) list[next] = std::move(list[l]);
            ++next;
        }
        list.resize(next);
    }

    // The collapsed real edges (and in 3-D faces) are those the remaining edges (faces) still
    // hold.
    for (std::size_t k = 0; k < collapsedEnt.size() && k + 1 < static_cast<std::size_t>(sdim); ++k) {
        collapsedEnt[k].clear();
        for (const VirtualEntPtr& e : meshEnt[k + 1]) e->addCollapsedRealEnt(collapsedEnt[k]);
    }
}

} // namespace qngeom
