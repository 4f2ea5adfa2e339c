// qngeom::VirtualTopo: the topologies of extracted entities and of one part of an assembly.
#include "virtualtopo.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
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
// Builds new topologies out of an existing one, either from selected entities or from one part of
// an assembly. For a selection, index lists become one mask per dimension, lower entities adjacent
// to the selection are marked, masks on the full mesh lists are widened by hidden ignored
// entities, and the marked entities are cloned into a fresh topology. The clones share an arena
// that lives until the last of them is gone. Part extraction instead copies the whole topology,
// renumbers its real entities to the part's numbering and removes what was lost. Both ways hand
// back index maps in which domains count from 1.
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Storage for the entity objects of one extraction, taken in order from large blocks: the
// thousands of clones are made without one heap allocation each, lie side by side for the
// walks that follow, and go without one heap release each. Every object holds the arena (its
// control block's allocator counts as one reference); the arena goes with the last of them.
class EntityArena {
public:
    EntityArena() = default;
    EntityArena(const EntityArena&) = delete;
    EntityArena& operator=(const EntityArena&) = delete;

    // Hands out the next aligned piece of the newest block and counts one reference for it, so
    // each call must be matched by one release(). Pieces are never reused singly; memory returns
    // only when the whole arena is deleted.
    void* take(std::size_t bytes, std::size_t align) {
        // Rounds used_ up to a multiple of align, which must be a power of two: with used_ 20 and
        // align 8 this gives 24. The offset is relative to the block start, so alignments up to
        // that of std::max_align_t hold.
        std::size_t offset = (used_ + align - 1) & ~(align - 1);
        if (blocks_.empty() || offset + bytes > blockSize_) {
            // A request larger than the usual block gets a block of its own size. Whatever was
            // left in the previous block stays unused, since only the newest one is served from.
            const std::size_t size = std::max(bytes + align, kBlockBytes);
            blocks_.push_back(std::make_unique_for_overwrite<std::max_align_t[]>((size + sizeof(std::max_align_t) - 1) /
                                                                   sizeof(std::max_align_t)));
            blockSize_ = size;
            offset = 0;
        }
        used_ = offset + bytes;
        refs_.fetch_add(1, std::memory_order_relaxed);
        return reinterpret_cast<char*>(blocks_.back().get()) + offset;
    }
    static void hold(EntityArena* a) { a->refs_.fetch_add(1, std::memory_order_relaxed); }
    // The acquire-release decrement makes the writes of threads that released earlier visible to
    // the thread that deletes the arena.
    static void release(EntityArena* a) {
        if (a->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete a;
    }

private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    // Atomic because the last pointer to a clone may be dropped in any thread. The block list and
    // used_ are plain members, so take() must not run in two threads at once.
    std::atomic<long> refs_{0};
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
    std::size_t blockSize_ = 0, used_ = 0;
};

// The allocator that std::allocate_shared places an entity and its control block with.
template <class T>
struct ArenaAllocator {
    using value_type = T;
    EntityArena* arena;
    explicit ArenaAllocator(EntityArena* a) : arena(a) {}
    // std::allocate_shared rebinds the allocator to its own internal type through this conversion.
    // Copies take no reference; only allocations are counted.
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
    T* allocate(std::size_t n) { return static_cast<T*>(arena->take(n * sizeof(T), alignof(T))); }
    // Frees no memory, only drops the reference that take() added. It runs when the control block
    // goes, so a remaining weak pointer also keeps the whole arena alive.
    void deallocate(T*, std::size_t) { EntityArena::release(arena); }
    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const { return arena == other.arena; }
};

// What VirtualEnt::clone makes, the seven kinds placed in arena; other kinds clone themselves.
// With a dense map set (renumbering), the clones' real entities are renumbered through it as by
// renumberRealEntDense: the clones share no objects, so each is renumbered once.
class ArenaCloner {
public:
    // The cloner holds a reference of its own, so the arena survives even while no clone exists
    // yet. Clones may outlive the cloner, as each one carries its own reference.
    ArenaCloner() : arena_(new EntityArena) { EntityArena::hold(arena_); }
    // Keeps only the pointer, so the vector must outlive the clone() calls that follow. Null
    // switches renumbering off.
    void renumbering(const std::vector<int>* newOf) { newOf_ = newOf; }
    ArenaCloner(const ArenaCloner&) = delete;
    ArenaCloner& operator=(const ArenaCloner&) = delete;
    ~ArenaCloner() { EntityArena::release(arena_); }

    // Copies the entity recursively: wrapped entities and members pass through clone() again, so
    // real entities at any depth land in the arena and are renumbered.
    VirtualEntPtr clone(const VirtualEnt& e) {
        // The static_cast relies on isRealEnt() being true for RealEnt objects only.
        if (e.isRealEnt()) return make<RealEnt>(renumbered(static_cast<const RealEnt&>(e).realEnt));
        // The ignored tail's wrappers first, by their flag: the chain below would try five
        // other kinds before them.
        if (e.isIgnored())
            if (const auto* ig = dynamic_cast<const IgnoEnt*>(&e))
                return ig->wrappedEnt ? make<IgnoEnt>(clone(*ig->wrappedEnt)) : make<IgnoEnt>();
        if (const auto* mk = dynamic_cast<const MeshKeepEnt*>(&e)) {
            // As MeshKeepEnt::clone: the first member and its direction.
            auto k = make<MeshKeepEnt>();
            if (!mk->members.empty()) {
                k->members.push_back(clone(*mk->members[0]));
                k->directions.push_back(mk->directions[0]);
            }
            return k;
        }
        if (const auto* c = dynamic_cast<const CompositeEnt*>(&e)) {
            auto k = make<CompositeEnt>();
            k->members = cloneList(c->members);
            k->directions = c->directions;
            return k;
        }
        if (const auto* me = dynamic_cast<const MergedEdg*>(&e)) {
            auto k = make<MergedEdg>();
            k->members = cloneList(me->members);
            k->directions = me->directions;
            return k;
        }
        if (const auto* mv = dynamic_cast<const MergedVtx*>(&e)) {
            auto k = make<MergedVtx>();
            k->members = cloneList(mv->members);
            return k;
        }
        if (const auto* co = dynamic_cast<const CollapsedEnt*>(&e))
            return make<CollapsedEnt>(co->wrappedEnt ? clone(*co->wrappedEnt) : VirtualEntPtr());
        // Reached by an IgnoEnt only if isIgnored() returned false for it above.
        if (const auto* ig = dynamic_cast<const IgnoEnt*>(&e))
            return ig->wrappedEnt ? make<IgnoEnt>(clone(*ig->wrappedEnt)) : make<IgnoEnt>();
        // Kinds not handled above are allocated by their own clone() outside the arena, so their
        // real entities have to be renumbered afterwards.
        VirtualEntPtr other = e.clone();
        if (newOf_) renumberRealEntDense(*other, *newOf_);
        return other;
    }

private:
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        return std::allocate_shared<T>(ArenaAllocator<T>(arena_), std::forward<Args>(args)...);
    }
    VirtualEntList cloneList(const VirtualEntList& in) {
        VirtualEntList out;
        out.reserve(in.size());
        for (const auto& m : in) out.push_back(clone(*m));
        return out;
    }

    // Without a map the number is kept. With one, numbers outside it become -1: for the map {-1,
    // 0, 1}, real entity 2 becomes 1, while 0 and 5 both become -1.
    int renumbered(int real) const {
        if (!newOf_) return real;
        return real >= 0 && at(real) < newOf_->size() ? (*newOf_)[at(real)] : -1;
    }

    EntityArena* arena_;
    const std::vector<int>* newOf_ = nullptr;
};

} // namespace

// Turns the 0-based selection into masks for dimensions 0 to d, and fills maps with the old index
// of each extracted entity. maps is swapped in only at the end, so an exception leaves the
// caller's lists as they were.
std::vector<qnvec::TvBoolVector> VirtualTopo::selectForExtraction(int d, const std::vector<int>& sel, bool fullMesh,
                                                                  const DomAdj& adj, const DomAdj& realAdj,
                                                                  std::vector<std::vector<int>>& maps) const {
    if (d < 0 || d > sdim || at(d) >= meshEnt.size() || at(d) >= ent.size())
        QN_THROW("Internal_geometry_error", "Dimension", d, "No entities of that dimension to extract.");
    const EntLists& lists = fullMesh ? meshEnt : ent;
    // In the full mesh lists only the entities before the ignored tail may be selected, although
    // the masks below span the tail too.
    const int count = fullMesh ? getNEntMesh(d) : static_cast<int>(ent[at(d)].size());
    std::vector<int> chosen(sel);
    // Sorting and dropping duplicates gives the maps the ascending order in which cloneSelected
    // walks the masks: {4, 1, 4} becomes {1, 4}.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int c : chosen)
        if (c < 0 || c >= count)
            QN_THROW("Internal_geometry_error", qnbase::IntParams{{"Dimension", d}, {"Entity", c + 1}},
                     "Entity " + std::to_string(c + 1) + " of dimension " + std::to_string(d) +
                         " lies outside the entities of that dimension.");

    std::vector<std::vector<int>> out(at(sdim + 1));
    // The domain map always starts with a 0 entry, so domains in it count from 1. Selecting
    // domains 1 and 4 (0-based) gives {0, 2, 5}; for d below sdim it stays {0}.
    out[at(sdim)].push_back(0);
    std::vector<qnvec::TvBoolVector> masks;
    masks.reserve(at(d + 1));
    for (int k = 0; k <= d; ++k) masks.emplace_back(lists[at(k)].size());
    const int shift = d == sdim ? 1 : 0;
    std::vector<int>& top = out[at(d)];
    top.reserve(chosen.size() + static_cast<std::size_t>(shift));
    for (int c : chosen) {
        masks[at(d)].set(at(c));
        top.push_back(c + shift);
    }
    // Lower entities adjacent to a selected one, each dimension read straight from the
    // selection so that entities inside it (an edge in a domain) come along.
    for (int k = d - 1; k >= 0; --k) {
        const AdjList& down = adj.getAdjForDimPair(d, k, DropVoids);
        qnvec::TvBoolVector& mask = masks[at(k)];
        for (int c : chosen) {
            TAVREL_ASSERT(at(c) < down.size());
            for (const auto& item : down[at(c)]) {
                TAVREL_ASSERT(item.first >= 0 && at(item.first) < mask.size());
                mask.set(at(item.first));
            }
        }
        std::vector<int>& list = out[at(k)];
        // The maps are filled before the masks are expanded, so ignored entities added by the
        // expansion are cloned but get no map entry.
        for (std::size_t i = 0; i < mask.size(); ++i)
            if (mask(i)) list.push_back(static_cast<int>(i));
    }
    expandForExtraction(masks, fullMesh, realAdj);
    maps.swap(out);
    return masks;
}

std::shared_ptr<VirtualTopo> VirtualTopo::extractEntities(int d, const std::vector<int>& sel, bool fullMesh,
                                                          const DomAdj& adj, const DomAdj& realAdj,
                                                          std::vector<std::vector<int>>& maps) const {
    std::vector<std::vector<int>> out;
    const std::vector<qnvec::TvBoolVector> marked = selectForExtraction(d, sel, fullMesh, adj, realAdj, out);
    std::shared_ptr<VirtualTopo> result = cloneSelected(marked, fullMesh, nullptr);
    maps.swap(out);
    return result;
}

// Widens the masks in place. The ent lists need no expansion, and neither do full mesh lists whose
// entity count equals their size, meaning that no ignored tail exists.
void VirtualTopo::expandForExtraction(std::vector<qnvec::TvBoolVector>& marked, bool fullMesh,
                                      const DomAdj& realAdj) const {
    TAVREL_ASSERT(sdim >= 0 && marked.size() <= at(sdim + 1) && meshEnt.size() == at(sdim + 1));
    if (!fullMesh) return;
    // Only ignored entities can be hidden inside the marked ones.
    bool anyIgnored = false;
    for (std::size_t k = 0; k < marked.size() && !anyIgnored; ++k)
        anyIgnored = getNEntMesh(static_cast<int>(k)) != static_cast<int>(meshEnt[k].size());
    if (anyIgnored) expandDeleteMasks(marked, realAdj, false);
}

std::shared_ptr<VirtualTopo> VirtualTopo::copySelectedEnt(const std::vector<qnvec::TvBoolVector>& masks,
                                                          bool fullMesh, const DomAdj& adj,
                                                          const DomAdj& realAdj) const {
    (void)adj;
    // The expansion changes the masks, so it works on a copy and leaves the caller's untouched.
    std::vector<qnvec::TvBoolVector> marked(masks);
    expandForExtraction(marked, fullMesh, realAdj);
    return cloneSelected(marked, fullMesh, nullptr);
}

// Clones the marked entities in ascending index order into the meshEnt lists of a new topology.
// newOf, if given, holds one dense real entity map per dimension; null keeps the real numbers. A
// mask may be shorter than its list, in which case the rest counts as unmarked.
std::shared_ptr<VirtualTopo> VirtualTopo::cloneSelected(const std::vector<qnvec::TvBoolVector>& marked,
                                                        bool fullMesh,
                                                        const std::vector<std::vector<int>>* newOf) const {
    const std::size_t dims = at(sdim + 1);
    TAVREL_ASSERT(sdim >= 0 && marked.size() <= dims && meshEnt.size() == dims && ent.size() == dims);
    auto out = std::make_shared<VirtualTopo>(sdim);
    const EntLists& lists = fullMesh ? meshEnt : ent;
    ArenaCloner cloner;
    for (std::size_t k = 0; k < marked.size(); ++k) {
        const VirtualEntList& from = lists[k];
        const qnvec::TvBoolVector& mask = marked[k];
        TAVREL_ASSERT(mask.size() <= from.size());
        // Set anew for each dimension, because a dimension without a map must not use the previous
        // one's.
        cloner.renumbering(newOf && k < newOf->size() ? &(*newOf)[k] : nullptr);
        VirtualEntList& to = out->meshEnt[k];
        to.reserve(mask.count());
        int physics = 0;
        const int limit = k < numPhysicsEnt.size() ? numPhysicsEnt[k] : 0;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            if (!mask(i)) continue;
            to.push_back(cloner.clone(*from[i]));
            if (static_cast<int>(i) < limit) ++physics;
        }
        // From the full mesh lists only marked entities below the old physics count still count:
        // with a limit of 5 and entities 1, 4 and 7 marked, the result is 2. From the ent lists
        // all clones count.
        out->numPhysicsEnt[k] = fullMesh ? physics : static_cast<int>(to.size());
    }
    for (std::size_t k = 0; k < out->collapsedEnt.size() && k + 1 < dims; ++k) {
        for (const VirtualEntPtr& e : out->meshEnt[k + 1]) e->addCollapsedRealEnt(out->collapsedEnt[k]);
        // Renumbering drops the collapsed entities without an image.
        if (newOf && k + 1 < newOf->size()) out->collapsedEnt[k].erase(-1);
    }
    out->changed = true;
    return out;
}

// ass2Part gives, per dimension, a (part, entity in part) pair for each assembly entity. The
// returned maps come from removeLostEntDim, with -1 entries kept.
std::shared_ptr<VirtualTopo> VirtualTopo::extractPart(int part, int numFiniteVoids,
                                                      const AssemblyToPartLists& ass2Part,
                                                      std::vector<std::vector<int>>& maps) const {
    const std::size_t dims = at(sdim + 1);
    TAVREL_ASSERT(sdim >= 0 && ass2Part.size() >= dims && numRealEnt.size() >= dims && numFiniteVoids >= 0);
    // Assembly real entity -> its index in the part; domains without the exterior and the
    // finite voids, numbered from 0 on both sides.
    std::vector<std::map<int, int>> renumber(dims);
    qnvec::Vector<int> counts(dims, 0);
    for (std::size_t k = 0; k < dims; ++k) {
        const bool top = k + 1 == dims;
        const auto& list = ass2Part[k];
        // Skips the exterior and the finite voids. With one finite void first is 2, so the domain
        // at list index 4 is real entity 2.
        const int first = top ? numFiniteVoids + 1 : 0;
        TAVREL_ASSERT(static_cast<int>(list.size()) >= numRealEnt[k] + first);
        std::map<int, int>& m = renumber[k];
        int& n = counts[k];
        for (std::size_t j = at(first); j < list.size(); ++j) {
            const auto& [p, f] = list[j];
            if (p != part) continue;
            const int real = static_cast<int>(j) - first;
            // Keys arrive in ascending order, so the end hint makes each insertion cheap. Domain
            // numbers f in the part start from 1 and are lowered by one, while other dimensions
            // are already 0-based.
            m.emplace_hint(m.end(), real, top ? f - 1 : f);
            // The count is the highest index plus one, so several assembly entities mapping to the
            // same part entity do not inflate it. Domain f = 3 gives at least 3, edge f = 3 at
            // least 4.
            n = std::max(n, top ? f : f + 1);
        }
    }

    auto out = std::make_shared<VirtualTopo>(*this);
    // Renumbering has to come before the removal below, which works on the entities in the part's
    // numbering.
    out->renumberRealEnt(renumber);
    out->numRealEnt = counts;
    std::vector<std::vector<int>> lost(dims);
    for (std::size_t k = 0; k < dims; ++k) {
        qnvec::Vector<int> map;
        out->removeLostEntDim(static_cast<int>(k), map);
        lost[k].assign(map.begin(), map.end());
    }
    // Shifts domains to count from 1 and leaves the -1 marks alone: {0, -1, 1} becomes {1, -1, 2}.
    // Unlike in selectForExtraction, no leading 0 is added here.
    for (int& i : lost[dims - 1])
        if (i != -1) ++i;
    // These maps were copied along with the whole topology and would still describe the assembly,
    // not the part.
    out->geomToMeshGeom.clear();
    out->fullMeshMap.clear();
    out->changed = true;
    maps.swap(lost);
    return out;
}

} // namespace qngeom
