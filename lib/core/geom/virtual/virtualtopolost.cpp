// qngeom::VirtualTopo: removal of the entities whose real entities an operation took away.
#include "virtualtopo.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "virtualentity.h"

// Split off virtualtopo.cpp: failures name the source unit virtualtopo.
#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The new index of every entity of list (-1 for one whose real entities are all gone) and the
// number kept; an entity below the top dimension that lost only some throws.
int lostEntMap(const VirtualEntList& list, bool top, qnvec::Vector<int>& out) {
    out.assign(list.size(), -1);
    int next = 0;
    RealEntList reals;
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->getAllRealEnt(true, reals);
        std::size_t lost = 0;
        for (const auto& pr : reals)
            if (pr.first == -1) ++lost;
        if (lost > 0 && lost == reals.size()) continue;
        if (lost > 0 && !top)
            QN_THROW("Internal_geometry_error", "Entity", static_cast<int>(i) + 1,
                     "An entity lost some of its real entities.");
        out[i] = next++;
    }
    return next;
}

} // namespace

void VirtualTopo::removeLostEnt(std::vector<qnvec::Vector<int>>& oldToNew) {
    // Every dimension is checked before any list changes.
    std::vector<qnvec::Vector<int>> maps(at(sdim + 1));
    for (int d = 0; d <= sdim; ++d) lostEntMap(meshEnt[at(d)], d == sdim, maps[at(d)]);
    oldToNew.assign(at(sdim + 1), {});
    for (int d = 0; d <= sdim; ++d) removeLostEntDim(d, oldToNew[at(d)]);
}

void VirtualTopo::removeLostEntDim(int d, qnvec::Vector<int>& oldToNew) {
    if (d < 0 || d > sdim || at(d) >= meshEnt.size())
        QN_THROW("Tavrel_assertion_failure", "Dimension", d, "No entity list of that dimension.");
    VirtualEntList& list = meshEnt[at(d)];
    qnvec::Vector<int> map;
    const int kept = lostEntMap(list, d == sdim, map);
    const int mesh = getNEntMesh(d);
    const int physics = numPhysicsEnt[at(d)];
    VirtualEntList next(at(kept));
    int keptPhysics = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (map[i] < 0) continue;
        next[at(map[i])] = std::move(list[i]);
        if (static_cast<int>(i) < physics) ++keptPhysics;
    }
    forgetIdentity();
    list.swap(next);
    numPhysicsEnt[at(d)] = keptPhysics;
    changed = true;
    map.resize(at(std::max(mesh, 0)));
    oldToNew = std::move(map);
}

} // namespace qngeom
