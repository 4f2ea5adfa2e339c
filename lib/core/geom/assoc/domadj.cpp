// qngeom::DomAdj: derived adjacency lists, directions, components, isolated entities, the
// adjacency checksum and edge chains and loops.
#include "domadj.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "concomp.h"
#include "exception.h"
#include "mutex.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

// The process-wide lock under which a raw graph is tested for sorted, sorted and marked.
qnthread::Mutex& graphSortLock() {
    // One lock for all objects, because copies of a DomAdj share their graphs: a lock per object
    // would let two copies sort the same records at once.
    static qnthread::Mutex lock;
    return lock;
}

// The process-wide lock under which a list slot is tested and filled.
qnthread::Mutex& listPublicationLock() {
    static qnthread::Mutex lock;
    return lock;
}

bool contains(const std::set<int>& set, int e) { return set.find(e) != set.end(); }

// Union-find over 0 .. n - 1 with path halving; a root joined to a smaller one goes under it.
class DisjointSets {
public:
    explicit DisjointSets(int n) : parent_(static_cast<std::size_t>(n)) {
        std::iota(parent_.begin(), parent_.end(), 0);
    }
    // Since join() hangs the larger root under the smaller, a parent is never larger than its
    // child and the root is the smallest member. Example: after join(5, 2) and join(5, 3), find(3)
    // is 2.
    int find(int x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void join(int a, int b) {
        a = find(a);
        b = find(b);
        if (a < b)
            parent_[b] = a;
        else if (b < a)
            parent_[a] = b;
    }

private:
    qnvec::Vector<int> parent_;
};

// map[e] for the entities in ascending order: components numbered 1, 2, ... by their smallest
// entity. Returns their number.
int numberComponents(const std::vector<int>& members, int n, DisjointSets& sets, std::map<int, int>& map) {
    // Indexed by root, with 0 for a component not numbered yet. Example: members {2, 5, 7} with 2
    // and 7 joined give 2 -> 1, 5 -> 2, 7 -> 1 and the count 2.
    std::vector<int> number(static_cast<std::size_t>(n), 0);
    int count = 0;
    for (int e : members) {
        int& c = number[sets.find(e)];
        if (c == 0) c = ++count;
        // The end hint pays off because members ascend. Entries already in map for other entities
        // are kept; clearing it is up to the caller.
        map.insert_or_assign(map.end(), e, c);
    }
    return count;
}

[[noreturn]] void throwMissingPair(int d1, int d2) {
    QN_THROW("Internal_geometry_error",
             "Adjacency of dimensions " + std::to_string(d1) + " and " + std::to_string(d2) + " not built");
}

}  // namespace

// Graph i belongs to the dimensions dimPairs[0][i] and dimPairs[1][i], so both rows need at least
// as many entries as graphs. The cache has one slot per ordered pair of dimensions and void
// handling: 3 * 4 * 4 = 48 slots for sdim 3.
DomAdj::DomAdj(int sdim, const std::vector<int>& numEnt, const DimPairs& dimPairs,
               const std::vector<AdjGraphPtr>& graphs, int numFiniteVoids)
    : sdim_(sdim),
      numEnt_(numEnt),
      numFiniteVoids_(numFiniteVoids),
      graphs_(graphs),
      numSlots_(3 * (sdim + 1) * (sdim + 1)) {
    // emplace keeps the first index when a pair of dimensions occurs twice.
    for (std::size_t i = 0; i < graphs_.size(); ++i)
        dimPairIndex_.emplace(std::make_pair(dimPairs[0][i], dimPairs[1][i]), static_cast<int>(i));
    adjListCache_.reset(new Slot[numSlots_]);
}

// The copy shares the raw graphs and the lists derived so far. Lists still missing are derived by
// each object for itself, since the slots are its own.
DomAdj::DomAdj(const DomAdj& other)
    : sdim_(other.sdim_),
      numEnt_(other.numEnt_),
      numFiniteVoids_(other.numFiniteVoids_),
      graphs_(other.graphs_),
      dimPairIndex_(other.dimPairIndex_),
      adjListCache_(new Slot[other.numSlots_]),
      numSlots_(other.numSlots_) {
    // A slot whose pointer is published has its owner set for good, so reading the owner after
    // the acquire load needs no lock.
    for (int i = 0; i < numSlots_; ++i) {
        const AdjList* list = other.adjListCache_[i].list.load(std::memory_order_acquire);
        if (!list) continue;
        adjListCache_[i].owner = other.adjListCache_[i].owner;
        // Relaxed order is enough, as no other thread can see the object while it is being
        // constructed.
        adjListCache_[i].list.store(list, std::memory_order_relaxed);
    }
}

DomAdj::~DomAdj() {}

// Call this before reading the records of a graph. The flag is tested under the lock, so a graph
// is sorted once and a second thread waits until the records have their final order.
void DomAdj::sortGraph(AdjacencyGraph<int>& graph) {
    qnthread::LockGuard guard(graphSortLock());
    if (!graph.sorted) graph.sortRecords();
}

// The pair is tried as given and then swapped. With reversed set, the first number of a record
// belongs to d2 and the second to d1, and the caller has to swap them. Null means neither order
// was built.
AdjGraphPtr DomAdj::findGraph(int d1, int d2, bool& reversed) const {
    reversed = false;
    auto it = dimPairIndex_.find({d1, d2});
    if (it == dimPairIndex_.end()) {
        it = dimPairIndex_.find({d2, d1});
        if (it == dimPairIndex_.end()) return nullptr;
        reversed = true;
    }
    return graphs_[it->second];
}

// Returns a list that is derived on first use and then kept. The reference stays valid as long as
// this object lives, because a published list is never replaced.
const AdjList& DomAdj::getAdjForDimPair(int d1, int d2, VoidRegionHandling handling) const {
    int h = handling;
    // Void handling matters just where one dimension is sdim, and without finite voids there is
    // nothing to merge. Mapping these cases to KeepVoids lets them share one slot: for sdim 3, the
    // pair (0, 1) has the same list under each handling.
    if ((d1 < sdim_ && d2 < sdim_) || (h == MergeVoids && numFiniteVoids_ == 0)) h = KeepVoids;
    Slot& slot = adjListCache_[slotIndex(d1, d2, h)];
    if (const AdjList* list = slot.list.load(std::memory_order_acquire)) return *list;

    // The list is built without holding the publication lock, so slow derivations don't block
    // other threads. If two threads derive the same list, the second finds the slot filled and
    // drops its own copy.
    std::shared_ptr<const AdjList> fresh = deriveList(d1, d2, h);
    qnthread::LockGuard guard(listPublicationLock());
    if (const AdjList* list = slot.list.load(std::memory_order_relaxed)) return *list;
    // The owner must be set before the pointer is published: the copy constructor reads the owner
    // without a lock once it sees the pointer.
    slot.owner = std::move(fresh);
    slot.list.store(slot.owner.get(), std::memory_order_release);
    return *slot.owner;
}

// Turns the records of one graph into a list per entity of dimension d1, in two passes: the first
// counts the items of each list so that the second can fill sets of reserved size. Domain labels
// start at 1 and labels below 1 are void regions; h decides whether these are left out, kept apart
// or merged into one.
std::shared_ptr<const AdjList> DomAdj::deriveList(int d1, int d2, int h) const {
    bool reversed = false;
    AdjGraphPtr graph = findGraph(d1, d2, reversed);
    if (!graph) throwMissingPair(d1, d2);
    sortGraph(*graph);

    const int V = numFiniteVoids_;
    const bool listIsDom = d1 == sdim_;
    const bool itemIsDom = d2 == sdim_;
    const bool merge = h == MergeVoids;
    // Example with 3 domains and V = 2: DropVoids gives 3 lists with label 1 at index 0;
    // MergeVoids gives 4 with the voids at 0 and label 1 at 1; KeepVoids gives 6 with label -2 at
    // 0, label 0 at 2 and label 1 at 3.
    int length = numEnt_[d1];
    if (listIsDom && h == MergeVoids) length += 1;
    if (listIsDom && h == KeepVoids) length += V + 1;

    // Maps a record to (list, item); false when the record is left out or is a void-region
    // record of a merged domain list (handled by the caller).
    auto read = [&](const AdjacencyGraph<int>::Record& r, int& m, int& o) {
        m = reversed ? r.second : r.first;
        o = reversed ? r.first : r.second;
        if (listIsDom) {
            if (h == DropVoids) {
                if (m < 1) return false;
                m -= 1;
            } else if (h == KeepVoids) {
                m += V;
            }
        }
        // Items are shifted under DropVoids alone. KeepVoids leaves an item's label as it is, so
        // void items can be zero or negative there, although void lists are indexed from 0.
        if (itemIsDom && h == DropVoids) {
            if (o < 1) return false;
            o -= 1;
        }
        return true;
    };

    const auto& records = graph->records;
    std::vector<int> counts(static_cast<std::size_t>(length), 0);
    for (const auto& r : records) {
        int m, o;
        if (!read(r, m, o)) continue;
        // The merged void list is counted from mark later. This test also keeps a negative m from
        // being used as an index.
        if (merge && listIsDom && m < 1) continue;
        // Mirrors the filling pass, where the void records of one list collapse into a single
        // item.
        if (merge && itemIsDom && o < 1 && counts[m] != 0) continue;
        ++counts[m];
    }

    auto list = std::make_shared<AdjList>(static_cast<std::size_t>(length));
    AdjList& sets = *list;
    for (int i = 0; i < length; ++i) sets[i].reserve(counts[i]);

    std::vector<int> mark;
    // One entry per possible item of the merged void list, holding its value, with 0 for absent.
    // Several void regions may name the same item, and collecting them here first gives it one
    // entry.
    if (merge && listIsDom) mark.assign(static_cast<std::size_t>(numEnt_[d2] + (itemIsDom ? 1 : 0)), 0);
    for (const auto& r : records) {
        int m, o;
        if (!read(r, m, o)) continue;
        if (merge && listIsDom && m < 1) {
            int& k = mark[std::max(o, 0)];
            // A boundary met by two void records has void on both sides, which is the value 2.
            // Example: boundary 5 with value 1 for label -1 and value -1 for label 0 ends as 2.
            // For lower dimensions the last record's value stands.
            k = (d2 == sdim_ - 1 && k != 0) ? 2 : r.value;
            continue;
        }
        if (merge && itemIsDom && o < 1) {
            AdjSet& set = sets[m];
            // Labels below 1 sort before every domain, so the void region is the first item.
            if (set.size() != 0) {
                // The same rule seen from the boundary: its second void record turns the single
                // void item into a two-sided one. For lower dimensions further void records add
                // nothing.
                if (d1 == sdim_ - 1) set[set.size() - 1].second = 2;
                continue;
            }
            set.insert(AdjItem(0, r.value));
            continue;
        }
        sets[m].insert(AdjItem(o, r.value));
    }
    if (merge && listIsDom) {
        AdjSet& voids = sets[0];
        voids.reserve(static_cast<int>(std::count_if(mark.begin(), mark.end(), [](int k) { return k != 0; })));
        // Walking mark by index inserts the items in ascending order.
        for (std::size_t i = 0; i < mark.size(); ++i)
            if (mark[i] != 0) voids.insert(AdjItem(static_cast<int>(i), mark[i]));
    }
    return list;
}

// Unlike findGraph(), this accepts a pair just in the order it was built and throws for the
// swapped one. The graphs handed out are shared, and nothing here sorts them first. A throw leaves
// out partly filled.
void DomAdj::getAdjGraphs(const DimPairs& dimPairs, std::vector<AdjGraphPtr>& out) const {
    out.resize(dimPairs[0].size());
    for (std::size_t j = 0; j < out.size(); ++j) {
        auto it = dimPairIndex_.find({dimPairs[0][j], dimPairs[1][j]});
        if (it == dimPairIndex_.end()) throwMissingPair(dimPairs[0][j], dimPairs[1][j]);
        out[j] = graphs_[it->second];
    }
}

// Renumbers lists and items and drops those mapped to a negative number. Example: rowMap[3] = 1
// and colMap[5] = 2 turn item (5, -1) of x[3] into (2, -1) in y[1]. Rows with the same target
// gather in one set. y must already be large enough for the largest target, and what it holds is
// kept.
void DomAdj::compactify(const AdjList& x, const std::vector<int>& rowMap, const std::vector<int>& colMap, AdjList& y) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        int target = rowMap[i];
        if (target < 0) continue;
        AdjSet& out = y[target];
        out.reserve(out.size() + x[i].size());
        for (const AdjItem& item : x[i])
            if (colMap[item.first] >= 0) out.insert(AdjItem(colMap[item.first], item.second));
    }
}

// --- Directions ---

Direction DomAdj::getDirection(const AdjSet& list, int entity) {
    for (const AdjItem& item : list)
        if (item.first == entity) return static_cast<Direction>(item.second);
    QN_THROW("Internal_geometry_error", "Entity " + std::to_string(entity) + " not in the adjacency list");
}

// Compares how two lists use the entities they share. Opposite values, 1 and -1, give the product
// -1 and the result 1; equal values give -1. All shared entities must agree, and lists that share
// none throw as well, since the product stays 0.
Direction DomAdj::getRelativeDirection(const AdjSet& a, const AdjSet& b) {
    int product = 0;
    for (const AdjItem& p : a) {
        for (const AdjItem& q : b) {
            if (p.first != q.first) continue;
            int x = p.second * q.second;
            if (product != 0 && x != product) QN_THROW("Normal_directions_are_inconsistent");
            product = x;
        }
    }
    if (product == 0) QN_THROW("Normal_directions_are_inconsistent");
    return static_cast<Direction>(-product);
}

// Sorts two items by their values: the one with 1 goes to positive, the one with -1 to negative.
// Other combinations, such as 1 with 1 or a value of 2, throw before either output is written.
void DomAdj::getAdjPosNeg(const AdjItem& a, const AdjItem& b, int& positive, int& negative) {
    if (a.second == 1 && b.second == -1) {
        positive = a.first;
        negative = b.first;
    } else if (a.second == -1 && b.second == 1) {
        negative = a.first;
        positive = b.first;
    } else {
        QN_THROW("Internal_geometry_error", "Values " + std::to_string(a.second) + " and " + std::to_string(b.second) +
                                                " are not one start and one end");
    }
}

// Compares entity numbers and ignores the values. The result keeps the order of a.
bool DomAdj::getCommonEntities(const AdjSet& a, const AdjSet& b, std::vector<int>& out) {
    out.clear();
    for (const AdjItem& p : a)
        if (std::any_of(b.begin(), b.end(), [&](const AdjItem& q) { return q.first == p.first; }))
            out.push_back(p.first);
    return !out.empty();
}

// --- Components of a set ---

int DomAdj::getAdjConComp(int dim, const std::set<int>& set, std::map<int, int>& map,
                          const std::vector<int>& lowerDims) const {
    // Lists of dimension sdim start with the merged void region, so domain i is found at i + 1 and
    // an item f means domain f - 1. Lower dimensions need no shift.
    const int off = dim == sdim_ ? 1 : 0;
    const int n = numEnt_[dim];
    const int k = static_cast<int>(set.size());
    // A set of at least a hundredth of the entities: membership from a flag per entity and
    // the components joined as the adjacencies are read, no list of pairs.
    if (k > 0 && 100LL * k >= n && *set.begin() >= 0 && *set.rbegin() < n) {
        const std::vector<int> members(set.begin(), set.end());
        std::vector<char> in(static_cast<std::size_t>(n), 0);
        for (int i : members) in[i] = 1;
        // The range test comes first because the void region appears here as -1.
        auto member = [&](int j) { return j >= 0 && j < n && in[j] != 0; };
        DisjointSets sets(n);
        const AdjList& same = getAdjForDimPair(dim, dim, MergeVoids);
        for (int i : members)
            for (const AdjItem& e : same[i + off]) {
                const int j = e.first - off;
                if (member(j)) sets.join(i, j);
            }
        // Starts at dim - 2, so a flag for dimension dim - 1 has no effect. Example: for dim 3,
        // lowerDims {0, 1} also joins domains that merely share an edge. If lowerDims isn't empty,
        // it needs at least dim - 1 entries.
        for (int d = dim - 2; d >= 0; --d) {
            if (lowerDims.empty() || lowerDims[d] != 1) continue;
            const AdjList& down = getAdjForDimPair(dim, d, MergeVoids);
            const AdjList& up = getAdjForDimPair(d, dim, MergeVoids);
            for (int i : members)
                for (const AdjItem& e : down[i + off])
                    for (const AdjItem& f : up[e.first]) {
                        const int j = f.first - off;
                        if (member(j)) sets.join(i, j);
                    }
        }
        return numberComponents(members, n, sets, map);
    }
    // For a set below a hundredth of the entities, an array over all entities would cost more than
    // the set itself. Membership is looked up in the set, and the pairs are left to
    // getAdjConCompResult().
    qnvec::Vector<std::pair<int, int>> pairs;
    if (!set.empty()) {
        const AdjList& same = getAdjForDimPair(dim, dim, MergeVoids);
        for (int i : set)
            for (const AdjItem& e : same[i + off]) {
                int j = e.first - off;
                if (j >= 0 && contains(set, j)) pairs.emplace_back(i, j);
            }
        for (int n = dim - 2; n >= 0; --n) {
            if (lowerDims.empty() || lowerDims[n] != 1) continue;
            const AdjList& down = getAdjForDimPair(dim, n, MergeVoids);
            const AdjList& up = getAdjForDimPair(n, dim, MergeVoids);
            for (int i : set)
                for (const AdjItem& d : down[i + off])
                    for (const AdjItem& f : up[d.first]) {
                        int j = f.first - off;
                        if (j >= 0 && j != i && contains(set, j)) pairs.emplace_back(i, j);
                    }
        }
    }
    return getAdjConCompResult(dim, set, pairs, map);
}

// Joins two members when they share a lower entity whose mask is nonzero, so zeroing a mask entry
// cuts the set apart there; the edge loop code uses this at vertices. mask needs a row for each
// dimension below dim, with an entry per entity. Dimension dim - 1 counts too, unlike in the
// overload with lowerDims.
int DomAdj::getAdjConComp(int dim, const std::set<int>& set, std::map<int, int>& map,
                          const std::vector<std::vector<int>>& mask) const {
    const int off = dim == sdim_ ? 1 : 0;
    qnvec::Vector<std::pair<int, int>> pairs;
    if (!set.empty()) {
        for (int b = dim - 1; b >= 0; --b) {
            const AdjList& list = getAdjForDimPair(b, dim, MergeVoids);
            for (int i = 0; i < numEnt_[b]; ++i) {
                if (mask[b][i] == 0) continue;
                const AdjSet& items = list[i];
                for (int j = 0; j < items.size(); ++j) {
                    int p = items[j].first - off;
                    if (p < 0 || !contains(set, p)) continue;
                    // Starting after j gives each pair around this entity once.
                    for (int k = j + 1; k < items.size(); ++k) {
                        int q = items[k].first - off;
                        if (q >= 0 && contains(set, q)) pairs.emplace_back(p, q);
                    }
                }
            }
        }
    }
    return getAdjConCompResult(dim, set, pairs, map);
}

// Joins two members just where they are the sole two members at a boundary entity. Example: if
// faces 1, 4 and 6 meet at an edge and all are in the set, that edge joins none of them; without 6
// in the set, it joins 1 and 4. map is emptied first, which getAdjConComp() doesn't do.
int DomAdj::getMfdConComp(int dim, const std::set<int>& set, std::map<int, int>& map) const {
    map.clear();
    qnvec::Vector<std::pair<int, int>> pairs;
    if (!set.empty()) {
        const AdjList& list = getAdjForDimPair(dim - 1, dim, MergeVoids);
        auto pairAt = [&](int i) {
            int hits = 0;
            int first = -1, second = -1;
            for (const AdjItem& item : list[i]) {
                if (!contains(set, item.first)) continue;
                if (++hits == 1) first = item.first;
                else if (hits == 2) second = item.first;
                else break;
            }
            if (hits == 2) pairs.emplace_back(first, second);
        };
        if (dim < sdim_ && 4 * set.size() < static_cast<std::size_t>(numEnt_[dim])) {
            // A small set of a large geometry: only the boundary entities of its members can
            // join two of them; visited in ascending order, they give the pairs of the full scan.
            const AdjList& down = getAdjForDimPair(dim, dim - 1, KeepVoids);
            std::vector<int> lower;
            for (int e : set)
                if (e >= 0 && e < numEnt_[dim])
                    for (const AdjItem& item : down[e]) lower.push_back(item.first);
            // A boundary entity between two members was collected from both. Removing duplicates
            // keeps pairAt() from adding the same pair twice.
            std::sort(lower.begin(), lower.end());
            lower.erase(std::unique(lower.begin(), lower.end()), lower.end());
            for (int i : lower)
                if (i >= 0 && i < numEnt_[dim - 1]) pairAt(i);
        } else {
            for (int i = 0; i < numEnt_[dim - 1]; ++i) pairAt(i);
        }
    }
    return getAdjConCompResult(dim, set, pairs, map);
}

// Numbers the components 1, 2, ... by their smallest member, whatever numbers conComp() gave them,
// so the result agrees with numberComponents(). pairs may be overwritten. An empty set returns 0
// and leaves map as it was.
int DomAdj::getAdjConCompResult(int dim, const std::set<int>& set, qnvec::Vector<std::pair<int, int>>& pairs,
                                std::map<int, int>& map) const {
    const int n = numEnt_[dim];
    const int k = static_cast<int>(set.size());
    if (k == 0) return 0;
    qnvec::Vector<int> comp;
    const bool compact = 100LL * k < n;
    std::vector<int> members;
    if (compact) {
        members.assign(set.begin(), set.end());
        auto local = [&](int e) {
            return static_cast<int>(std::lower_bound(members.begin(), members.end(), e) - members.begin());
        };
        // Replaces entities by their positions in the sorted set, so that conComp() works on k
        // nodes instead of n. Example: set {100, 205, 900} turns the pair (205, 900) into (1, 2).
        // Both ends must be members.
        for (auto& p : pairs) p = {local(p.first), local(p.second)};
        conComp(comp, k, pairs, true);
    } else {
        conComp(comp, n, pairs, true);
    }
    std::vector<int> number(static_cast<std::size_t>(compact ? k : n), 0);
    int count = 0;
    int index = 0;
    for (int e : set) {
        // comp is indexed by position in the compact case and by entity otherwise. Entities
        // outside the set are nodes in the second case, but the loop passes them by and they get
        // no number.
        int c = comp[compact ? index++ : e];
        if (number[c] == 0) number[c] = ++count;
        map.insert_or_assign(map.end(), e, number[c]);
    }
    return count;
}

// --- Incidence components ---

int DomAdj::getEntityConCompIDAux(std::vector<std::vector<int>>* mask, qnvec::Vector<int>& comp,
                                  std::vector<int>& offset) const {
    // Builds one graph whose nodes are the entities of all dimensions and whose edges are the
    // incidences between them, then finds its components. An empty mask counts as no mask.
    // Otherwise it needs a row per dimension and an entry per entity.
    if (mask && !mask->empty()) {
        TAVREL_ASSERT(static_cast<int>(mask->size()) == sdim_ + 1);
        for (int d = 0; d <= sdim_; ++d) TAVREL_ASSERT(static_cast<int>((*mask)[d].size()) == numEnt_[d]);
    } else {
        mask = nullptr;
    }
    offset.assign(static_cast<std::size_t>(sdim_ + 2), 0);
    for (int d = 0; d <= sdim_; ++d) {
        int nodes = numEnt_[d];
        if (mask) {
            nodes = 0;
            // Rewrites the caller's mask: entries equal to 1 become the running number within the
            // dimension, others become 0. Example: {1, 0, 1, 5} becomes {1, 0, 2, 0} with 2 nodes.
            // getEntityConCompID() reads these numbers afterwards, so a mask can't be passed a
            // second time unchanged.
            for (int& v : (*mask)[d]) v = v == 1 ? ++nodes : 0;
        }
        // The nodes of dimension d start at offset[d]. Example: 4 vertices, 5 edges and 2 domains
        // give the offsets 0, 4, 9, 11, and the last one is the number of nodes.
        offset[d + 1] = offset[d] + nodes;
    }
    qnvec::Vector<std::pair<int, int>> edges;
    for (int e = 1; e <= sdim_; ++e) {
        for (int i = 0; i < e; ++i) {
            bool reversed = false;
            AdjGraphPtr graph = findGraph(e, i, reversed);
            // All pairs of different dimensions have to be present, in either order.
            if (!graph) throwMissingPair(e, i);
            sortGraph(*graph);
            for (const auto& r : graph->records) {
                int p = reversed ? r.second : r.first;
                int q = reversed ? r.first : r.second;
                if (e == sdim_) {
                    // Void regions are no nodes. Were they kept, separate objects would be
                    // connected through the void around them.
                    if (p < 1) continue;
                    p -= 1;
                }
                if (mask) {
                    int pm = (*mask)[e][p];
                    int qm = (*mask)[i][q];
                    if (pm <= 0 || qm <= 0) continue;
                    edges.emplace_back(offset[e] + pm - 1, offset[i] + qm - 1);
                } else {
                    edges.emplace_back(offset[e] + p, offset[i] + q);
                }
            }
        }
    }
    return conComp(comp, offset[sdim_ + 1], edges, true);
}

// Gives a component per masked-in entity and -1 for the others. The row of the highest dimension
// has an extra first entry for the void region, so domain p is at p + 1. mask comes back
// renumbered.
int DomAdj::getEntityConCompID(std::vector<std::vector<int>>& mask, std::vector<std::vector<int>>& ids) const {
    TAVREL_ASSERT(static_cast<int>(mask.size()) == sdim_ + 1);
    qnvec::Vector<int> comp;
    std::vector<int> offset;
    int count = getEntityConCompIDAux(&mask, comp, offset);
    ids.resize(static_cast<std::size_t>(sdim_ + 1));
    for (int d = 0; d <= sdim_; ++d) {
        const int top = d == sdim_ ? 1 : 0;
        std::vector<int>& row = ids[d];
        row.assign(static_cast<std::size_t>(numEnt_[d] + top), -1);
        if (top) row[0] = 0;
        // After the call above, the mask entry is the entity's 1-based node number within its
        // dimension, hence the - 1.
        for (int p = 0; p < numEnt_[d]; ++p)
            if (mask[d][p] > 0) row[p + top] = comp[offset[d] + mask[d][p] - 1];
    }
    return count;
}

int DomAdj::getEntityConCompID(std::vector<std::vector<int>>& ids) const {
    qnvec::Vector<int> comp;
    std::vector<int> offset;
    int count = getEntityConCompIDAux(nullptr, comp, offset);
    ids.resize(static_cast<std::size_t>(sdim_ + 1));
    for (int d = 0; d <= sdim_; ++d) {
        const int top = d == sdim_ ? 1 : 0;
        std::vector<int>& row = ids[d];
        row.assign(static_cast<std::size_t>(numEnt_[d] + top), 0);
        for (int p = 0; p < numEnt_[d]; ++p) row[p + top] = comp[offset[d] + p];
    }
    return count;
}

// Nothing is cached here: each call builds the incidence graph anew, so callers that also want the
// ids should take the count from getEntityConCompID().
int DomAdj::getNumConComp() const {
    qnvec::Vector<int> comp;
    std::vector<int> offset;
    return getEntityConCompIDAux(nullptr, comp, offset);
}

// --- Entities lying inside ---

void DomAdj::getIsolBndSub(int domain, std::vector<int>& out) const {
    // A value of 2 marks a boundary with this domain on both sides. domain is an index into the
    // merged lists, where 0 is the void region. Results are appended to out.
    for (const AdjItem& item : getAdjForDimPair(sdim_, sdim_ - 1, MergeVoids)[domain])
        if (item.second == 2) out.push_back(item.first);
}

// True when an edge of the domain belongs to no face at all. As in the other merged lists, index 0
// asks about the void region.
bool DomAdj::checkIsolEdgInDom3(int domain) const {
    const AdjList& edgFac = getAdjForDimPair(1, 2, MergeVoids);
    for (const AdjItem& e : getAdjForDimPair(3, 1, MergeVoids)[domain])
        if (edgFac[e.first].size() == 0) return true;
    return false;
}

// A vertex counts as isolated here when it has neither an edge nor a face; one lying inside a face
// is therefore left to checkIsolVtxInEnt2().
bool DomAdj::checkIsolVtxInDom3(int domain) const {
    const AdjList& vtxEdg = getAdjForDimPair(0, 1, MergeVoids);
    const AdjList& vtxFac = getAdjForDimPair(0, 2, MergeVoids);
    for (const AdjItem& v : getAdjForDimPair(3, 0, MergeVoids)[domain])
        if (vtxEdg[v.first].size() == 0 && vtxFac[v.first].size() == 0) return true;
    return false;
}

bool DomAdj::checkIsolEdgInEnt2(int entity) const {
    const AdjSet& edges = getAdjForDimPair(2, 1, MergeVoids)[entity];
    return std::any_of(edges.begin(), edges.end(), [](const AdjItem& e) { return e.second == 2; });
}

bool DomAdj::checkIsolVtxInEnt2(int entity) const {
    const AdjList& vtxEdg = getAdjForDimPair(0, 1, MergeVoids);
    const AdjSet& faceEdges = getAdjForDimPair(2, 1, MergeVoids)[entity];
    for (const AdjItem& v : getAdjForDimPair(2, 0, MergeVoids)[entity]) {
        const AdjSet& edges = vtxEdg[v.first];
        if (edges.size() == 0) return true;
        // In 3D a vertex of the face may have edges that leave the face, so an edge alone proves
        // nothing; one of the face's own edges must end there. Example: vertex 5 inside face 2
        // whose one edge, 9, isn't among the face's edges counts as isolated.
        if (sdim_ == 3) {
            bool touches = std::any_of(edges.begin(), edges.end(), [&](const AdjItem& e) {
                return std::any_of(faceEdges.begin(), faceEdges.end(),
                                   [&](const AdjItem& f) { return f.first == e.first; });
            });
            if (!touches) return true;
        }
    }
    return false;
}

// Classifies the two-sided edges of one face as dangling or connected. An edge with a free end
// dangles, and removing it may free the next one. Example: of two edges leading from the outer
// boundary to a free tip, the outer one is found first and the inner one follows; a closed ring
// inside the face stays connected. out must start empty, as its entries are taken for dangling
// edges.
void DomAdj::determineIsolEdgTypeFacAux(const std::set<int>& twoSided, const std::set<int>& oneSided,
                                        std::map<int, IsolEdgType>& out) const {
    const AdjList& edgVtx = getAdjForDimPair(1, 0, MergeVoids);
    const AdjList& vtxEdg = getAdjForDimPair(0, 1, MergeVoids);
    const AdjList& edgEdg = getAdjForDimPair(1, 1, MergeVoids);

    std::vector<int> work;
    for (int e : twoSided) {
        TAVREL_ASSERT(edgVtx[e].size() == 2);
        // k counts the two-sided and l the one-sided edges at each end. The edge itself is
        // included in k, so k = 1 with l = 0 means it ends there alone.
        int k[2] = {0, 0}, l[2] = {0, 0};
        for (int s = 0; s < 2; ++s)
            for (const AdjItem& g : vtxEdg[edgVtx[e][s].first]) {
                if (contains(twoSided, g.first)) ++k[s];
                if (contains(oneSided, g.first)) ++l[s];
            }
        // With one-sided edges at both ends the edge can't dangle; it is left for the last loop.
        if (l[0] > 0 && l[1] > 0) continue;
        TAVREL_ASSERT(k[0] > 0 && k[1] > 0);
        if ((k[0] == 1 && l[0] == 0) || (k[1] == 1 && l[1] == 0)) {
            if (out.emplace(e, IsolEdgDangling).second) work.push_back(e);
        }
    }
    // A two-sided edge dangles once, at one of its vertices, every other edge of the face
    // there dangles already.
    for (std::size_t w = 0; w < work.size(); ++w) {
        for (const AdjItem& gi : edgEdg[work[w]]) {
            int g = gi.first;
            if (!contains(twoSided, g) || out.count(g)) continue;
            TAVREL_ASSERT(edgVtx[g].size() == 2);
            bool dangling = false;
            for (int s = 0; s < 2 && !dangling; ++s) {
                bool allOut = true;
                for (const AdjItem& x : vtxEdg[edgVtx[g][s].first]) {
                    if (x.first == g) continue;
                    // One-sided edges never enter out, so an end on the face's one-sided boundary
                    // can't count as free.
                    if ((contains(twoSided, x.first) || contains(oneSided, x.first)) && !out.count(x.first)) {
                        allOut = false;
                        break;
                    }
                }
                dangling = allOut;
            }
            if (dangling) {
                out.emplace(g, IsolEdgDangling);
                work.push_back(g);
            }
        }
    }
    // emplace keeps the entries already there, so just the edges not found dangling become
    // connected. This has to come last, because until now being in out meant dangling.
    for (int e : twoSided) out.emplace(e, IsolEdgConnected);
}

namespace {

void splitSides(const AdjSet& faceEdges, std::set<int>& twoSided, std::set<int>& oneSided) {
    for (const AdjItem& e : faceEdges) (e.second == 2 ? twoSided : oneSided).insert(e.first);
}

}  // namespace

void DomAdj::determineIsolEdgTypeFac(int face, std::map<int, IsolEdgType>& out) const {
    std::set<int> twoSided, oneSided;
    splitSides(getAdjForDimPair(2, 1, MergeVoids)[face], twoSided, oneSided);
    determineIsolEdgTypeFacAux(twoSided, oneSided, out);
}

// Merges the classes of all faces into one per edge and leaves out the edges that are two-sided in
// no face. An edge whose faces disagree, or that some face uses from one side, becomes
// IsolEdgMixed.
void DomAdj::determineIsolEdgType(std::map<int, IsolEdgType>& out) const {
    out.clear();
    const int numFac = numEnt_[2];
    if (numFac == 0) return;
    const AdjList& facEdg = getAdjForDimPair(2, 1, MergeVoids);
    // The per-face classification reads these; fetched once, as its first call would.
    getAdjForDimPair(1, 0, MergeVoids);
    getAdjForDimPair(0, 1, MergeVoids);
    getAdjForDimPair(1, 1, MergeVoids);

    // Per edge: whether some face uses it from one side, and its merged class (-1: none yet).
    // Only faces with a two-sided edge need the classification; the others only mark edges.
    constexpr std::int8_t kNone = -1;
    std::vector<char> oneSidedAnywhere(static_cast<std::size_t>(numEnt_[1]), 0);
    std::vector<std::int8_t> kind(static_cast<std::size_t>(numEnt_[1]), kNone);
    bool anyTwoSided = false;
    std::set<int> twoSided, oneSided;
    std::map<int, IsolEdgType> types;
    for (int f = 0; f < numFac; ++f) {
        const AdjSet& edges = facEdg[f];
        bool hasTwoSided = false;
        for (const AdjItem& e : edges) {
            if (e.second == 2) {
                hasTwoSided = true;
            } else {
                oneSidedAnywhere[static_cast<std::size_t>(e.first)] = 1;
            }
        }
        if (!hasTwoSided) continue;
        anyTwoSided = true;
        twoSided.clear();
        oneSided.clear();
        // The classification takes entries in types for dangling edges, so results of the previous
        // face must go.
        types.clear();
        splitSides(edges, twoSided, oneSided);
        determineIsolEdgTypeFacAux(twoSided, oneSided, types);
        for (const auto& [e, t] : types) {
            std::int8_t& k = kind[static_cast<std::size_t>(e)];
            if (k == kNone) {
                k = static_cast<std::int8_t>(t);
            } else if (k != static_cast<std::int8_t>(t)) {
                k = static_cast<std::int8_t>(IsolEdgMixed);
            }
        }
    }
    if (!anyTwoSided) return;
    // Done after the face loop, because a later face may still use an edge from one side. Example:
    // edge 7 dangles in face 2 and is one-sided in face 5, so it ends as IsolEdgMixed.
    for (std::size_t e = 0; e < kind.size(); ++e) {
        if (kind[e] == kNone) continue;
        const IsolEdgType t = oneSidedAnywhere[e] ? IsolEdgMixed : static_cast<IsolEdgType>(kind[e]);
        out.emplace_hint(out.end(), static_cast<int>(e), t);
    }
}

// --- Checksum ---

std::uint32_t DomAdj::addChecksumForDimPair(std::uint32_t h, int d1, int d2) const {
    const AdjList& list = getAdjForDimPair(d1, d2, MergeVoids);
    for (std::size_t i = 0; i < list.size(); ++i)
        for (const AdjItem& item : list[i])
            h = (h * 1031u + static_cast<std::uint32_t>(i)) * 10357u + static_cast<std::uint32_t>(item.first);
    return h;
}

// Folds the entity counts, the number of finite voids and selected adjacencies into one number.
// The result depends on the order of the steps and on the multipliers, so changing either changes
// the checksum of the same geometry.
int DomAdj::calcAdjChecksum() const {
    // Unsigned arithmetic wraps like the two's-complement fold it stands for.
    std::uint32_t h = static_cast<std::uint32_t>(sdim_);
    for (int k = 0; k <= sdim_; ++k) h = h * 1019u + static_cast<std::uint32_t>(numEnt_[k]);
    h = h * 1019u + static_cast<std::uint32_t>(numFiniteVoids_);
    if (sdim_ > 1) h = addChecksumForDimPair(h, 1, 0);
    if (sdim_ == 3) h = addChecksumForDimPair(h, 1, 2);
    h = addChecksumForDimPair(h, sdim_ - 1, sdim_);
    return static_cast<int>(h);
}

// --- Edge chains and loops ---

namespace {

[[noreturn]] void throwNoChain(const std::set<int>& edges) {
    std::set<int> shown;
    // Entities are counted from 0 in the code and shown from 1 in the message.
    for (int e : edges) shown.insert(e + 1);
    QN_THROW("Edges_do_not_form_one_chain_or_loop", "Edge", shown);
}

Direction directionFrom(int value) { return value == 1 ? Forward : Reverse; }

// The value of vertex v in an edge's vertex items, 0 when absent.
int valueOf(const AdjSet& vertices, int v) {
    for (const AdjItem& x : vertices)
        if (x.first == v) return x.second;
    return 0;
}

}  // namespace

// Orders edges into one chain or loop and returns whether it is closed. In a loop vertices[i] is
// where chain[i] starts; an open chain has one more vertex for its end. An empty set returns false
// and leaves both outputs untouched.
bool DomAdj::getConsecutiveEdges(const std::set<int>& edges, EdgeChain& chain, std::vector<int>& vertices) const {
    if (edges.empty()) return false;
    const AdjList& edgVtx = getAdjForDimPair(1, 0, MergeVoids);
    const AdjList& vtxEdg = getAdjForDimPair(0, 1, MergeVoids);
    const int n = static_cast<int>(edges.size());

    std::set<int> distinct;
    for (int e : edges)
        for (const AdjItem& v : edgVtx[e]) distinct.insert(v.first);
    const int nv = static_cast<int>(distinct.size());
    // A loop of n edges has n vertices and an open chain n + 1. Example: 3 edges with 3 vertices
    // are taken as closed, with 4 as open, and with 5 they are rejected.
    if (nv != n && nv != n + 1)
        QN_THROW("Internal_geometry_error", std::to_string(n) + " edges with " + std::to_string(nv) +
                                                " vertices form neither one loop nor one chain");
    const bool closed = nv == n;

    chain.assign(static_cast<std::size_t>(n), {-1, static_cast<Direction>(0)});
    vertices.assign(static_cast<std::size_t>(closed ? n : n + 1), -1);

    if (closed) {
        // A loop starts at its smallest edge, run forward from the vertex with value 1, so the
        // same set gives the same order each time.
        int e = *edges.begin();
        const AdjSet& items = edgVtx[e];
        TAVREL_ASSERT(items.size() > 0);
        int start = items[0].first;
        for (const AdjItem& v : items)
            if (v.second == 1) start = v.first;
        chain[0] = {e, Forward};
        vertices[0] = start;
    } else {
        bool found = false;
        for (int e : edges) {
            bool stop = false;
            for (const AdjItem& v : edgVtx[e]) {
                // An end of the chain is a vertex with exactly one edge of the set. Of the two
                // ends the one with the smaller number becomes the start, and the search stops
                // after the second.
                int inSet = 0;
                for (const AdjItem& g : vtxEdg[v.first])
                    if (contains(edges, g.first)) ++inSet;
                if (inSet != 1) continue;
                if (!found) {
                    found = true;
                    vertices[0] = v.first;
                    chain[0] = {e, directionFrom(v.second)};
                } else {
                    if (v.first < vertices[0]) {
                        vertices[0] = v.first;
                        chain[0] = {e, directionFrom(v.second)};
                    }
                    stop = true;
                    break;
                }
            }
            if (stop) break;
        }
        TAVREL_ASSERT(found);
    }

    std::set<int> used{chain[0].first};
    auto farVertex = [&](const std::pair<int, Direction>& entry) {
        const AdjSet& items = edgVtx[entry.first];
        TAVREL_ASSERT(items.size() > 0);
        // The vertex where an edge is left. With items (3, 1) and (8, -1), Forward gives 8 and
        // Reverse gives 3. An edge with a single vertex returns to it.
        return (items[0].second == entry.second && items.size() > 1) ? items[1].first : items[0].first;
    };
    for (int j = 1; j < n; ++j) {
        const auto& prev = chain[j - 1];
        int c = farVertex(prev);
        vertices[j] = c;
        int next = -1, value = 0;
        for (const AdjItem& b : vtxEdg[c])
            if (b.first != prev.first && contains(edges, b.first)) {
                next = b.first;
                value = b.second;
                break;
            }
        // Catches sets that pass the vertex count but aren't connected in one piece. Example: two
        // separate triangles have 6 edges and 6 vertices, and the walk is back at its first edge
        // on the fourth step.
        if (next < 0 || !used.insert(next).second) throwNoChain(edges);
        chain[j] = {next, directionFrom(value)};
    }
    if (!closed) {
        vertices[n] = farVertex(chain[n - 1]);
        auto smallest = std::min_element(chain.begin(), chain.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Makes the smallest edge of an open chain run forward, whichever end the walk began at.
        if (smallest->second == Reverse) reverseOrdering(chain, vertices);
    }
    return closed;
}

// Cuts the edges at branch vertices and examines the pieces. Closed pieces are returned and erased
// from edges; pieces that reach a branch vertex without closing stay for the next pass.
std::vector<EdgeChain> DomAdj::edgeLoopsPass(std::set<int>& edges, bool closedOnly) const {
    std::vector<EdgeChain> loops;
    const AdjList& edgVtx = getAdjForDimPair(1, 0, MergeVoids);
    std::vector<int> count(static_cast<std::size_t>(numEnt_[0]), 0);
    for (int e : edges) {
        const AdjSet& items = edgVtx[e];
        // An edge with a single vertex both starts and ends there, so it counts twice.
        for (const AdjItem& v : items) count[v.first] += items.size() == 1 ? 2 : 1;
    }
    // A single row is enough, as edges have just vertices below them. Vertices with more than two
    // edge ends get 0 and therefore don't join the edges around them.
    std::vector<std::vector<int>> mask(1, std::vector<int>(count.size(), 1));
    for (std::size_t v = 0; v < count.size(); ++v)
        if (count[v] > 2) mask[0][v] = 0;
    std::map<int, int> compOf;
    int numComp = getAdjConComp(1, edges, compOf, mask);
    std::vector<std::set<int>> comps(static_cast<std::size_t>(numComp));
    for (const auto& [e, c] : compOf) comps[c - 1].insert(e);

    for (const std::set<int>& comp : comps) {
        EdgeChain chain;
        std::vector<int> verts;
        bool closed;
        if (comp.size() == 1) {
            int e = *comp.begin();
            const AdjSet& items = edgVtx[e];
            closed = items.size() == 1;
            chain = {{e, Forward}};
            for (const AdjItem& v : items) verts.push_back(v.first);
        } else {
            closed = getConsecutiveEdges(comp, chain, verts);
        }
        if (closed) {
            loops.push_back(std::move(chain));
            for (int e : comp) edges.erase(e);
        } else if (!closedOnly && verts.size() >= 2 && count[verts.front()] == 1 && count[verts.back()] == 1) {
            for (int e : comp) edges.erase(e);
        }
    }
    return loops;
}

std::vector<EdgeChain> DomAdj::getEdgeLoops(std::set<int>& edges, bool closedOnly) const {
    // Removing the loops of a pass lowers vertex counts, so the next pass may join chains
    // through former branch vertices; passes go on while they find loops.
    std::vector<EdgeChain> loops;
    while (!edges.empty()) {
        std::vector<EdgeChain> found = edgeLoopsPass(edges, closedOnly);
        // Each pass that goes on has erased at least one loop, so the iteration ends. What is left
        // in edges then belongs to no loop found.
        if (found.empty()) break;
        for (auto& l : found) loops.push_back(std::move(l));
    }
    return loops;
}

std::vector<EdgeChain> DomAdj::getEdgeLoops(const std::vector<int>& faces) const {
    const AdjList& facEdg = getAdjForDimPair(2, 1, MergeVoids);
    std::vector<int> all;
    for (int f : faces)
        for (const AdjItem& e : facEdg[f])
            if (e.second != 2) all.push_back(e.first);
    std::sort(all.begin(), all.end());
    std::set<int> boundary;
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i;
        while (j < all.size() && all[j] == all[i]) ++j;
        TAVREL_ASSERT(j - i <= 2);
        // An edge found twice lies between two of the faces and is inside the group. Example:
        // faces with edges {1, 2, 3} and {3, 4, 5} leave the boundary {1, 2, 4, 5}. More than two
        // of the faces at one edge fails the assertion above.
        if (j - i == 1) boundary.insert(all[i]);
        i = j;
    }
    return getEdgeLoops(boundary, false);
}

// Walks around the edges of one face and returns a loop per connected component. A two-sided edge
// is run along twice, once for each side. Dangling edges take part just when includeDangling is
// set.
std::vector<EdgeChain> DomAdj::getEdgeLoops(int face, bool includeDangling) const {
    const AdjList& vtxEdg = getAdjForDimPair(0, 1, MergeVoids);
    const AdjList& edgVtx = getAdjForDimPair(1, 0, MergeVoids);
    const AdjSet& faceEdges = getAdjForDimPair(2, 1, MergeVoids)[face];

    std::set<int> twoSided, boundary;
    std::map<int, int> side;
    for (const AdjItem& e : faceEdges) {
        if (e.second == 2) {
            twoSided.insert(e.first);
        } else {
            boundary.insert(e.first);
            side[e.first] = e.second;
        }
    }
    std::map<int, IsolEdgType> types;
    determineIsolEdgTypeFacAux(twoSided, boundary, types);
    for (int e : twoSided)
        if (includeDangling || types[e] == IsolEdgConnected) {
            boundary.insert(e);
            side[e] = 2;
        }

    std::map<int, int> compOf;
    // For edges the lowerDims loop has no dimension to visit, so the last argument merely selects
    // that overload; edges are joined through the edge-to-edge list.
    int numComp = getAdjConComp(1, boundary, compOf, std::vector<int>{1});
    std::vector<std::set<int>> comps(static_cast<std::size_t>(numComp));
    for (const auto& [e, c] : compOf) comps[c - 1].insert(e);

    std::vector<EdgeChain> loops;
    std::vector<std::vector<int>> mask(1, std::vector<int>(static_cast<std::size_t>(numEnt_[0]), 1));
    for (const std::set<int>& comp : comps) {
        std::size_t length = comp.size();
        // Two-sided edges count twice. Example: an outer square and an inner square linked by one
        // two-sided edge have 9 edges and a loop of 10 entries.
        for (int e : comp)
            if (side[e] == 2) ++length;
        EdgeChain loop;
        int first = *comp.begin();
        loop.emplace_back(first, side[first] == -1 ? Reverse : Forward);
        std::set<int> used;
        while (loop.size() < length) {
            const auto [q, dir] = loop.back();
            // One-sided edges may be passed once. Two-sided ones aren't recorded, as the walk has
            // to come back along them.
            if (side[q] != 2) used.insert(q);
            const AdjSet& qv = edgVtx[q];
            TAVREL_ASSERT(qv.size() == 2);
            // The vertex where q is left: going forward it is the one with value -1, going in
            // reverse the one with value 1.
            const int c = qv[0].second == -dir ? qv[0].first : qv[1].first;
            const AdjSet& atC = vtxEdg[c];
            std::vector<int> candidates;
            for (const AdjItem& w : atC) {
                // The walk may turn back along q just at a tip where q is the sole edge.
                if ((w.first == q && atC.size() != 1) || used.count(w.first) || !contains(comp, w.first)) continue;
                candidates.push_back(w.first);
                // A two-sided edge is listed once per side, which sends the walk through the
                // branch below. Example: arriving on a one-sided edge at a corner with another
                // one-sided edge and one two-sided edge gives 3 candidates, the most that is
                // supported.
                if (side[w.first] == 2 && atC.size() > 1) candidates.push_back(w.first);
            }
            TAVREL_ASSERT(!candidates.empty());
            if (candidates.size() > 3) QN_THROW("Unsupported_topology_at_vertex", "Vertex", c + 1);
            int b = candidates[0];
            if (candidates.size() > 1) {
                // c is a pinch point: leave it into the other part of the boundary.
                mask[0][c] = 0;
                std::map<int, int> part;
                int parts = getAdjConComp(1, comp, part, mask);
                // Restored at once, as the mask is reused at the next such vertex.
                mask[0][c] = 1;
                if (parts != 2) QN_THROW("Unsupported_topology_at_vertex", "Vertex", c + 1);
                b = -1;
                for (int w : candidates) {
                    // Candidates still connected to q without passing c are skipped. Taking one
                    // would close the loop before the other part had been visited.
                    if (part[w] == part[q]) continue;
                    const AdjSet& wv = edgVtx[w];
                    TAVREL_ASSERT(wv.size() == 2);
                    int a = valueOf(wv, c);
                    TAVREL_ASSERT(a != 0);
                    // a is 1 if w starts at c and -1 if it ends there, so the product -1 means
                    // running against the side the face uses. Example: w ends at c with side 1,
                    // product -1, rejected; with side 2 the product is -2 and w is accepted.
                    if (a * side[w] != -1) {
                        b = w;
                        break;
                    }
                }
                TAVREL_ASSERT(b >= 0);
            }
            const AdjSet& bv = edgVtx[b];
            TAVREL_ASSERT(bv.size() == 2);
            int a = valueOf(bv, c);
            TAVREL_ASSERT(a != 0);
            loop.emplace_back(b, a == 1 ? Forward : Reverse);
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

// Returns three rows of equal length: edge, direction and the vertex where the edge is entered.
// Example: edge 4 with vertices (3, 1) and (8, -1), run in reverse, gives the column 4, -1, 8.
// Edges with a single vertex fail the assertion.
std::vector<std::vector<int>> DomAdj::getEdgeLoopWithVertex(const EdgeChain& loop) const {
    const AdjList& edgVtx = getAdjForDimPair(1, 0, MergeVoids);
    std::vector<std::vector<int>> rows(3);
    for (const auto& [e, dir] : loop) {
        const AdjSet& items = edgVtx[e];
        TAVREL_ASSERT(items.size() == 2);
        int entry = items[0].second == dir ? items[0].first : items[1].second == dir ? items[1].first : -1;
        TAVREL_ASSERT(entry >= 0);
        rows[0].push_back(e);
        rows[1].push_back(dir);
        rows[2].push_back(entry);
    }
    return rows;
}

void DomAdj::reverseOrdering(EdgeChain& chain, std::vector<int>& vertices) {
    std::reverse(chain.begin(), chain.end());
    for (auto& entry : chain) entry.second = static_cast<Direction>(-entry.second);
    // An open chain has one vertex more than edges, so the whole list is turned around. A loop
    // keeps its first vertex: edges a, b, c with vertices 0, 1, 2 become c, b, a with 0, 2, 1.
    if (vertices.size() != chain.size()) std::reverse(vertices.begin(), vertices.end());
    else if (!vertices.empty()) std::reverse(vertices.begin() + 1, vertices.end());
}

// Makes a closed loop start at vertex, which must be on it. Both lists turn by the same number of
// places, so vertices[i] stays the start of loop[i]. Example: vertices {4, 7, 9} and edges {a, b,
// c} turned to 9 give {9, 4, 7} and {c, a, b}.
void DomAdj::rotateEdgeLoop(int vertex, EdgeChain& loop, std::vector<int>& vertices) {
    TAVREL_ASSERT(vertices.size() == loop.size());
    auto it = std::find(vertices.begin(), vertices.end(), vertex);
    TAVREL_ASSERT(it != vertices.end());
    auto k = it - vertices.begin();
    std::rotate(vertices.begin(), it, vertices.end());
    std::rotate(loop.begin(), loop.begin() + k, loop.end());
}

}  // namespace qngeom
