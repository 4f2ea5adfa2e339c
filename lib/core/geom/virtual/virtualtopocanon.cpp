// qngeom::VirtualTopo: the canonical order of the physics entities of one dimension.
#include "virtualtopo.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

#include "exception.h"
#include "tavrelassert.h"

#undef QN_SRC
// Sorts the physics entities at the front of one dimension's mesh list by their smallest real
// entity and returns the matching old-to-new index map. All keys are computed first, an index
// permutation is sorted by them, and the list is then rebuilt from that permutation and swapped
// in. Entries behind the physics entities keep their positions, so indices into that part stay
// valid.
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

// The sort key of an entity: its smallest existing real entity, collapsed members included;
// an entity without one sorts after every entity that has one.
std::pair<bool, int> canonicalKey(const VirtualEnt& e, RealEntList& work) {
    e.getRealEnt(true, work);
    int smallest = INT_MAX;
    bool none = true;
    for (const auto& [r, dir] : work) {
        // Negative numbers do not count as real entities; a list with nothing else leaves none
        // true.
        if (r < 0) continue;
        none = false;
        smallest = std::min(smallest, r);
    }
    // Since false sorts before true, {false, 900} comes before {true, INT_MAX}.
    return {none, smallest};
}

} // namespace

void VirtualTopo::canonizeEnt(int d, std::vector<int>& oldToNew) {
    TAVREL_ASSERT(d >= 0 && static_cast<std::size_t>(d) < meshEnt.size() &&
                  static_cast<std::size_t>(d) < numPhysicsEnt.size());
    forgetIdentity();
    changed = true;
    VirtualEntList& list = meshEnt[static_cast<std::size_t>(d)];
    const int physics = numPhysicsEnt[static_cast<std::size_t>(d)];
    const int n = getNEntMesh(d);
    TAVREL_ASSERT(physics >= 0 && physics <= n);

    std::vector<std::pair<bool, int>> keys(static_cast<std::size_t>(physics));
    RealEntList work;
    for (int i = 0; i < physics; ++i)
        keys[static_cast<std::size_t>(i)] = canonicalKey(*list[static_cast<std::size_t>(i)], work);
    std::vector<int> order(static_cast<std::size_t>(physics));
    std::iota(order.begin(), order.end(), 0);
    // Stability keeps entities with equal keys, such as several without a real entity, in their
    // old relative order.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });

    oldToNew.resize(static_cast<std::size_t>(n));
    VirtualEntList next;
    next.reserve(list.size());
    for (int pos = 0; pos < physics; ++pos) {
        const int old = order[static_cast<std::size_t>(pos)];
        // The map inverts order: keys 7, none, 2 give order {2, 0, 1} and oldToNew {1, 2, 0}.
        oldToNew[static_cast<std::size_t>(old)] = pos;
        next.push_back(list[static_cast<std::size_t>(old)]);
    }
    for (int i = physics; i < n; ++i) oldToNew[static_cast<std::size_t>(i)] = i;
    next.insert(next.end(), list.begin() + physics, list.end());
    list.swap(next);
}

} // namespace qngeom
