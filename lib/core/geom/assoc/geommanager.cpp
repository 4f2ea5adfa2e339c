// The geometry manager's graph: its undo records, primitives, versions, copies, cleanup and
// checksum.
#include "geommanager.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <unordered_set>
#include <utility>

#include "exception.h"
#include "filehash.h"
#include "geom.h"
#include "geommanagerfail.h"
#include "geomvirtual.h"

namespace qngeom::geommanager {

// The name is built on the first call and lives until program end, so the returned reference stays
// valid.
const std::string& source() {
    static const std::string name = QN_SRC;
    return name;
}

void fail(int line, const std::string& key) { throw qnbase::Exception(source(), line, key); }

void fail(int line, const std::string& key, const std::string& detail) {
    throw qnbase::Exception(source(), line, key, detail);
}

}  // namespace qngeom::geommanager

namespace {

using ID = AssocGraph::ID;
using IDList = AssocGraph::IDList;

// The length is passed on as a 32-bit byte count, so with 4-byte ints n must stay below 536870912.
std::uint64_t hashInts(std::uint64_t hash, const int* data, std::size_t n) {
    return qnutil::processHash(hash, data, static_cast<std::int32_t>(n * sizeof(int)));
}

// The entry of id when it holds a live object, else null. Valid until the next insertion.
// With required set, an id without a live object is an assertion failure.
std::shared_ptr<AssocObject>* liveEntry(AssocGraph::Table& table, const ID& id, bool required = false) {
    // A found key is not enough: releasing an object empties its entry but leaves the key in the
    // table.
    const auto [slot, found] = table.find(id);
    std::shared_ptr<AssocObject>* entry = found && table.valueAt(slot) ? &table.valueAt(slot) : nullptr;
    GEOMMANAGER_ASSERT(entry != nullptr || !required);
    return entry;
}

// A history whose entry i is (i, maps[i]).
std::shared_ptr<AssocHistory> historyOf(const std::vector<std::shared_ptr<qngeom::GeomAssoc>>& maps) {
    // The index in an entry is simply its position, so the histories built here line up with a
    // parents list of the same order.
    std::vector<AssocHistory::Entry> entries;
    entries.reserve(maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i) entries.emplace_back(static_cast<int>(i), maps[i]);
    return std::make_shared<AssocHistory>(entries);
}

}  // namespace

// --- Undo records ---

AssocOperation::~AssocOperation() = default;

// A sign of 1 records that the object entered the table, -1 that it left. The record shares
// ownership, so a detached object survives with its count, parents and history until it is put
// back.
AssocOpCreate::AssocOpCreate(ID id, std::shared_ptr<AssocObject> object, int sign)
    : id_(std::move(id)), object_(std::move(object)), sign_(sign) {}
AssocOpCreate::~AssocOpCreate() = default;
void AssocOpCreate::redo(AssocGraph& graph) { apply(graph, sign_); }
void AssocOpCreate::undo(AssocGraph& graph) { apply(graph, -sign_); }

void AssocOpCreate::apply(AssocGraph& graph, int sign) {
    if (sign > 0) {
        // The key may still be there from an earlier detachment. Its entry must then be empty,
        // otherwise the replay does not start from the state the record was made in.
        const auto slot = graph.objects.findOrInsert(id_).first;
        std::shared_ptr<AssocObject>& entry = graph.objects.valueAt(slot);
        GEOMMANAGER_ASSERT(entry == nullptr);
        entry = object_;
    } else {
        const auto [slot, found] = graph.objects.find(id_);
        // The entry must hold the very object of this record, not just some object under the same
        // id. Only the value is cleared, so no other entry moves.
        GEOMMANAGER_ASSERT(found && graph.objects.valueAt(slot) == object_);
        graph.objects.valueAt(slot) = nullptr;
    }
}

AssocOpRefCount::AssocOpRefCount(ID id, int delta) : id_(std::move(id)), delta_(delta) {}
AssocOpRefCount::~AssocOpRefCount() = default;
// The delta is negative for a dropped reference, so redo and undo serve both directions without a
// sign.
void AssocOpRefCount::redo(AssocGraph& graph) { graph.getAssocObject(id_).refCount += delta_; }
void AssocOpRefCount::undo(AssocGraph& graph) { graph.getAssocObject(id_).refCount -= delta_; }

AssocOpAddParent::AssocOpAddParent(ID id, ID parentId, std::shared_ptr<qngeom::GeomAssoc> map, int sign)
    : id_(std::move(id)), parentId_(std::move(parentId)), map_(std::move(map)), sign_(sign) {}
AssocOpAddParent::~AssocOpAddParent() = default;
void AssocOpAddParent::redo(AssocGraph& graph) { apply(graph, sign_); }
void AssocOpAddParent::undo(AssocGraph& graph) { apply(graph, -sign_); }

// Neither call writes an undo record of its own, so replaying this one does not add to the
// operations being replayed.
void AssocOpAddParent::apply(AssocGraph& graph, int sign) {
    if (sign > 0)
        graph.addParent(id_, parentId_, map_);
    else
        AssocGraph::removeLastParent(graph.getAssocObject(id_));
}

// The record holds its own parents list, because the object's list is cleared right after the
// record is made.
AssocOpClearParents::AssocOpClearParents(ID id, IDList parents, std::shared_ptr<AssocHistory> history)
    : id_(std::move(id)), parents_(std::move(parents)), history_(std::move(history)) {}
AssocOpClearParents::~AssocOpClearParents() = default;

void AssocOpClearParents::redo(AssocGraph& graph) {
    AssocObject& object = graph.getAssocObject(id_);
    object.parents.clear();
    object.history = nullptr;
}

// Only the links come back here. The reference counts of the parents have records of their own,
// made earlier and therefore undone after this one.
void AssocOpClearParents::undo(AssocGraph& graph) {
    AssocObject& object = graph.getAssocObject(id_);
    object.parents = parents_;
    object.history = history_;
}

// --- The graph ---

AssocGraph::AssocGraph() {
    objects.resize(1000);
    // recordOperation and createNewVersion both need a record for the current version, so the
    // graph starts with one for version 0.
    versions.emplace(0, VersionRecord{});
}

AssocGraph::AssocGraph(const AssocGraph&) = default;
AssocGraph& AssocGraph::operator=(const AssocGraph&) = default;
AssocGraph::~AssocGraph() = default;

// Null stands for an unknown id as well as for one whose object has been released.
AssocObject* AssocGraph::findLive(const ID& id) const {
    const auto [slot, found] = objects.find(id);
    return found ? objects.valueAt(slot).get() : nullptr;
}

AssocObject& AssocGraph::getAssocObject(const ID& id) const {
    AssocObject* object = findLive(id);
    GEOMMANAGER_ASSERT(object != nullptr);
    return *object;
}

// Operations are appended in the order they happen; setVersion relies on that order forwards for
// redo and backwards for undo.
void AssocGraph::recordOperation(const std::shared_ptr<AssocOperation>& op) {
    const auto it = versions.find(currentVersion);
    GEOMMANAGER_ASSERT(it != versions.end());
    it->second.operations.push_back(op);
}

void AssocGraph::addAssocObject(const ID& id, const std::shared_ptr<AssocHistory>& history, const IDList& inputIds,
                                int keepInfo, const std::vector<int>& entityCounts) {
    // The object is completed before the table is consulted. If the id is already live, it is
    // discarded and only the count rises, so the history, keepInfo and entity counts of a repeated
    // call have no effect.
    auto object = std::make_shared<AssocObject>();
    object->history = history;
    object->keepInfo = keepInfo;
    object->entityCounts = entityCounts;
    if (!inputIds.empty()) {
        GEOMMANAGER_ASSERT(history != nullptr);
        const int n = history->getNParents();
        object->parents.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Parents follow the order of the history, not of the inputs. Inputs A, B, C with
            // parent indices 2 and 0 give the parents C, A, so parent i belongs to map i.
            const int k = history->getParentIndex(i);
            GEOMMANAGER_ASSERT(k >= 0 && static_cast<std::size_t>(k) < inputIds.size());
            object->parents.push_back(inputIds[static_cast<std::size_t>(k)]);
        }
    }

    {
        // The inner block ends the life of the entry reference before the parents are handled,
        // because inserting a placeholder may move the table's entries.
        const auto slot = objects.findOrInsert(id).first;
        std::shared_ptr<AssocObject>& entry = objects.valueAt(slot);
        if (entry) {
            if (isRecording()) recordOperation(std::make_shared<AssocOpRefCount>(id, 1));
            ++entry->refCount;
            return;
        }
        if (isRecording()) recordOperation(std::make_shared<AssocOpCreate>(id, object, 1));
        entry = object;
    }

    // The parents' counts are raised only when the object itself is new; a repeated add has
    // returned above, since the links already exist.
    if (!history) return;
    for (std::size_t i = 0; i < object->parents.size(); ++i) {
        const ID& parentId = object->parents[i];
        if (std::shared_ptr<AssocObject>* parent = liveEntry(objects, parentId)) {
            if (isRecording()) recordOperation(std::make_shared<AssocOpRefCount>(parentId, 1));
            ++(*parent)->refCount;
            continue;
        }
        // A map is required only for a parent that is not live: its input entity counts are all
        // that is known about that parent.
        const std::shared_ptr<qngeom::GeomAssoc>& map = history->getParentMap(static_cast<int>(i));
        GEOMMANAGER_ASSERT(map != nullptr);
        // The placeholder has neither history nor parents, so the graph ends at it. If the same
        // parent occurs again in the list, it is found live and gets one more reference.
        auto placeholder = std::make_shared<AssocObject>();
        map->getNumInputEnt(placeholder->entityCounts);
        if (isRecording()) recordOperation(std::make_shared<AssocOpCreate>(parentId, placeholder, 1));
        objects.valueAt(objects.findOrInsert(parentId).first) = placeholder;
    }
}

void AssocGraph::addReference(const ID& id, int n) {
    // Zero returns before the lookup, so it is accepted even for an id that has no object.
    if (n == 0) return;
    GEOMMANAGER_ASSERT(n > 0);
    AssocObject& object = getAssocObject(id);
    if (isRecording()) recordOperation(std::make_shared<AssocOpRefCount>(id, n));
    object.refCount += n;
}

// Releasing an object of one reference releases its parents first, depth first, and detaches it
// after them; the frames of a stack stand for the recursion, so the records come in the same
// order. No insertion happens meanwhile, so entries and parent lists stay where they are.
void AssocGraph::releaseAssoc(const ID& id) {
    // The id points into the parents list of the frame below, or at the caller's argument. That
    // list stays alive because the lower frame's object is detached later.
    struct Frame {
        const ID* id;
        std::shared_ptr<AssocObject>* entry;
        std::size_t next;
    };
    std::vector<Frame> stack;
    std::unordered_set<const AssocObject*> open;

    // Drops one reference of key; an object holding its last one gets a frame.
    auto drop = [&](const ID& key) {
        std::shared_ptr<AssocObject>* entry = liveEntry(objects, key);
        // An id without a live object is passed over silently, not treated as an error.
        if (!entry) return;
        AssocObject& object = **entry;
        GEOMMANAGER_ASSERT(object.refCount > 0);
        // With other holders left, only the count changes and the parents keep their references.
        if (object.refCount >= 2) {
            if (isRecording()) recordOperation(std::make_shared<AssocOpRefCount>(key, -1));
            --object.refCount;
            return;
        }
        // An object met again while its own release is open lies on a cycle of parent links.
        GEOMMANAGER_ASSERT(open.insert(&object).second);
        // The count is left at 1 instead of being lowered to 0, so undoing the detachment brings
        // the object back with its last reference in place.
        stack.push_back(Frame{&key, entry, 0});
    };

    drop(id);
    while (!stack.empty()) {
        // This reference is invalid once drop pushes a frame, because the vector may reallocate.
        // The parent index is therefore advanced in the argument, before the call, and top is not
        // used afterwards.
        Frame& top = stack.back();
        AssocObject& object = **top.entry;
        if (object.history && top.next < object.parents.size()) {
            drop(object.parents[top.next++]);
            continue;
        }
        // A chain C, B, A in which C has parent B, B has parent A and all counts are 1 yields
        // detach records for A, B, C. Undoing them in reverse restores C first. The record is made
        // before the entry is cleared, as it copies the pointer from there.
        if (isRecording()) recordOperation(std::make_shared<AssocOpCreate>(*top.id, *top.entry, -1));
        // The address is taken out of the set while the entry still holds the object; the next
        // statement may destroy it.
        open.erase(top.entry->get());
        *top.entry = nullptr;
        stack.pop_back();
    }
}

// Only the link is added. Raising the parent's count and recording the change are left to the
// caller.
void AssocGraph::addParent(const ID& id, const ID& parentId, const std::shared_ptr<qngeom::GeomAssoc>& map) {
    AssocObject& object = getAssocObject(id);
    std::shared_ptr<AssocHistory> history;
    if (!object.history) {
        history = std::make_shared<AssocHistory>(map);
    } else {
        // A new history is built instead of changing the old one, which may be shared with whoever
        // passed it in or with an undo record. The old parent indices are replaced by the
        // positions 0 to n.
        std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps;
        const int n = object.history->getNParents();
        maps.reserve(static_cast<std::size_t>(n) + 1);
        for (int i = 0; i < n; ++i) maps.push_back(object.history->getParentMap(i));
        maps.push_back(map);
        history = historyOf(maps);
    }
    object.parents.push_back(parentId);
    object.history = std::move(history);
}

void AssocGraph::removeLastParent(AssocObject& object) {
    GEOMMANAGER_ASSERT(object.history != nullptr);
    const int n = object.history->getNParents();
    // With 3 maps 2 are kept; with 1 none is, and the history then becomes null instead of an
    // empty object.
    const std::size_t keep = n > 1 ? static_cast<std::size_t>(n - 1) : 0;
    std::shared_ptr<AssocHistory> history;
    if (n >= 2) {
        std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps;
        maps.reserve(keep);
        for (int i = 0; i + 1 < n; ++i) maps.push_back(object.history->getParentMap(i));
        history = historyOf(maps);
    }
    // The list is cut only when it is longer than the number of kept maps; it is not padded when
    // shorter.
    if (object.parents.size() > keep) object.parents.resize(keep);
    object.history = std::move(history);
}

void AssocGraph::dropForeignLastParent(const ID& id) {
    // Held here: a release below may detach the object from the table.
    const std::shared_ptr<AssocObject> held = *liveEntry(objects, id, true);
    AssocObject& object = *held;
    // The stamp limits the work to once per object for one value of the graph's stamp, so repeated
    // calls in the same pass return here.
    if (static_cast<std::uint32_t>(object.stamp) == stamp) return;
    object.stamp = static_cast<int>(stamp);
    if (object.parents.empty() || id.empty()) return;
    // The id is copied because the list it comes from is shortened below, while the undo record
    // still needs it.
    const ID last = object.parents.back();
    // A parent counts as the object's own kind when the first elements of both ids agree; such a
    // parent stays.
    if (!last.empty() && last[0] == id[0]) return;

    GEOMMANAGER_ASSERT(object.history != nullptr && object.history->getNParents() >= 1);
    const std::size_t b = static_cast<std::size_t>(object.history->getNParents());
    releaseAssoc(last);
    // There can be more parents than maps. With 5 parents and 3 maps the first 2 are released and
    // erased, after which parent i stands beside map i again.
    if (object.parents.size() > b) {
        const std::size_t surplus = object.parents.size() - b;
        for (std::size_t i = 0; i < surplus; ++i) releaseAssoc(object.parents[i]);
        object.parents.erase(object.parents.begin(), object.parents.begin() + static_cast<std::ptrdiff_t>(surplus));
    }
    // A sign of -1 makes redo remove the parent and undo append it again. The record has to
    // precede removeLastParent, because it takes the last map from the history that call replaces.
    if (isRecording())
        recordOperation(
            std::make_shared<AssocOpAddParent>(id, last, object.history->getParentMap(static_cast<int>(b - 1)), -1));
    removeLastParent(object);
}

// --- Versions ---

void AssocGraph::createNewVersion(int v) {
    if (v <= currentVersion)
        qngeom::geommanager::fail(__LINE__, "Internal_geometry_error",
                                  "New GeomManager version " + std::to_string(v) +
                                      " should be greater than current version " + std::to_string(currentVersion));
    // A version can be started only from the newest one. After going back from 2 to 1, this holds
    // again only once version 2 has been released and purged.
    GEOMMANAGER_ASSERT(!versions.empty() && versions.rbegin()->first == currentVersion);
    versions.emplace(v, VersionRecord{});
    currentVersion = v;
    purgeVersions();
}

void AssocGraph::setVersion(int v) {
    if (v == currentVersion) return;
    // A purged version cannot be reached again, since its record is gone.
    GEOMMANAGER_ASSERT(versions.count(v) == 1);
    if (v > currentVersion) {
        // Going from 1 to 3 redoes the operations of 2 and then of 3; those of the starting
        // version are already in effect.
        for (auto it = versions.upper_bound(currentVersion); it != versions.end() && it->first <= v; ++it)
            for (const auto& op : it->second.operations) op->redo(*this);
    } else {
        // Going from 3 to 1 undoes 3 and then 2, with the operations of either in reverse, and
        // stops before those of version 1, which remain in effect.
        auto it = versions.upper_bound(currentVersion);
        while (it != versions.begin()) {
            --it;
            if (it->first <= v) break;
            const auto& ops = it->second.operations;
            for (auto op = ops.rbegin(); op != ops.rend(); ++op) (*op)->undo(*this);
        }
    }
    // The current version changes only after the replay. A released version that was kept because
    // it was current can then be purged.
    currentVersion = v;
    purgeVersions();
}

void AssocGraph::releaseVersion(int v) {
    const auto it = versions.find(v);
    GEOMMANAGER_ASSERT(it != versions.end());
    // Releasing only marks the record; it may have to stay as a step between versions that are
    // still in use.
    it->second.released = true;
    purgeVersions();
}

void AssocGraph::purgeVersions() {
    // Records go only from the two ends, since one in the middle is needed to pass between its
    // neighbours. With versions 0 to 3, current 2 and 0 to 2 released, 0 and 1 go while 2 and 3
    // stay.
    while (!versions.empty() && versions.begin()->second.released && versions.begin()->first != currentVersion)
        versions.erase(versions.begin());
    while (!versions.empty()) {
        const auto last = std::prev(versions.end());
        if (!last->second.released || last->first == currentVersion) break;
        versions.erase(last);
    }
}

// --- Cleanup and checksum ---

// Whether object, or an ancestor of it, holds a reference of a caller, as the recursive rule
// tells: marked objects answer from work; an unmarked one is marked, answers true for a positive
// work and otherwise asks its parents in order, the first needed one making it needed (work 1).
// The frames of a stack stand for the recursion.
bool AssocGraph::isNeeded(AssocObject& start, std::uint32_t s2) {
    struct Frame {
        AssocObject* object;
        std::size_t next;
    };
    std::vector<Frame> stack;
    const int mark = static_cast<int>(s2);

    // 1 or 0 for an answer known at once, -1 when the object's parents are to be asked.
    auto enter = [&](AssocObject& x) -> int {
        // An object still on the stack also answers 0 here as long as its work is 0, so a cycle of
        // links cannot make the walk endless.
        if (x.stamp == mark) return x.work != 0 ? 1 : 0;
        x.stamp = mark;
        GEOMMANAGER_ASSERT(x.work >= 0);
        if (x.work > 0) return 1;
        if (!x.history) {
            GEOMMANAGER_ASSERT(x.parents.empty());
            return 0;
        }
        stack.push_back(Frame{&x, 0});
        return -1;
    };

    int answer = enter(start);
    if (answer >= 0) return answer == 1;
    while (!stack.empty()) {
        Frame& top = stack.back();
        // No parent turned out to be needed, so work stays 0 and the search goes on with the next
        // parent of the frame below.
        if (top.next == top.object->parents.size()) {
            stack.pop_back();
            continue;
        }
        AssocObject* parent = findLive(top.object->parents[top.next++]);
        GEOMMANAGER_ASSERT(parent != nullptr);
        if (enter(*parent) == 1) {
            // The objects on the stack are all descendants of the needed parent, so they are
            // marked together and later calls answer at once.
            for (const Frame& f : stack) f.object->work = 1;
            return true;
        }
    }
    return false;
}

void AssocGraph::cleanupGraph() {
    stamp += 3;
    const std::uint32_t s1 = stamp;
    const int mark1 = static_cast<int>(s1);
    // A parent may be met through a child before its own turn in the table. The stamp makes sure
    // work is set from the count once and is not reset after links have been subtracted.
    auto init = [&](AssocObject& x) {
        if (x.stamp != mark1) {
            x.stamp = mark1;
            x.work = x.refCount;
        }
    };
    for (auto item : objects) {
        AssocObject* x = item.value().get();
        if (!x) continue;
        init(*x);
        if (!x->history) {
            GEOMMANAGER_ASSERT(x->parents.empty());
            continue;
        }
        for (const ID& parentId : x->parents) {
            AssocObject* parent = findLive(parentId);
            GEOMMANAGER_ASSERT(parent != nullptr);
            init(*parent);
            // After the loop, work is the count less the links from children, which leaves the
            // references held from outside. A count of 3 with 2 child links gives 1.
            --parent->work;
        }
    }

    stamp += 1;
    // A fresh mark lets isNeeded visit the objects anew while it still reads the work values of
    // the first pass.
    const std::uint32_t s2 = stamp;
    std::size_t unneeded = 0;
    for (auto item : objects) {
        AssocObject* x = item.value().get();
        // Every live object is asked, without stopping at the first unneeded one, because the
        // calls also settle the work values that the loop below reads.
        if (x && !isNeeded(*x, s2)) ++unneeded;
    }
    if (unneeded == 0) return;

    // Slots can be walked by index while objects are released, because a release clears values and
    // inserts no keys.
    for (std::uint32_t slot = 0; slot < objects.getTableSize(); ++slot) {
        if (!objects.isOccupied(slot)) continue;
        // This pointer keeps the object alive for the rest of the step, whatever happens to its
        // table entry.
        const std::shared_ptr<AssocObject> x = objects.valueAt(slot);
        if (!x) continue;
        if (!x->history) {
            GEOMMANAGER_ASSERT(x->parents.empty());
            continue;
        }
        if (x->work != 0) continue;
        for (const ID& parentId : x->parents) releaseAssoc(parentId);
        if (isRecording())
            recordOperation(std::make_shared<AssocOpClearParents>(objects.keyAt(slot), x->parents, x->history));
        // Once the links are gone, a later release of this object, through its own unneeded
        // children, does not drop the same parents a second time.
        x->parents.clear();
        x->history = nullptr;
    }
}

// Two graphs with the same live objects give the same sum whatever their slot order, since the
// values of the objects are sorted before they are folded. History contents, stamps and work do
// not enter.
std::uint64_t AssocGraph::calculateCheckSum() const {
    constexpr std::uint64_t factor = 1019;
    std::vector<std::uint64_t> values;
    for (auto item : objects) {
        const AssocObject* x = item.value().get();
        if (!x) continue;
        const ID id = item.key();
        const std::uint64_t i = hashInts(0, id.data(), id.size());
        std::uint64_t p = static_cast<std::uint64_t>(static_cast<std::int64_t>(x->refCount));
        // The order of the parents counts: a count of 1 and parent hashes a and b give (1019 + a)
        // * 1019 + b, wrapping in 64 bits.
        for (const ID& parent : x->parents) p = p * factor + hashInts(0, parent.data(), parent.size());
        const std::uint64_t k = static_cast<std::uint64_t>(static_cast<std::int64_t>(x->keepInfo)) + p * factor;
        const std::uint64_t e = hashInts(0, x->entityCounts.data(), x->entityCounts.size()) + k * factor;
        // Of the adjacency info only its presence enters, not its contents.
        const std::uint64_t a = (x->adjInfo ? 1u : 0u) + e * factor;
        values.push_back(i * 10391 + a);
    }
    std::sort(values.begin(), values.end());
    // Whole chunks of an even number of words fold as one run would.
    constexpr std::size_t chunk = std::size_t(1) << 24;
    std::uint64_t hash = 0;
    for (std::size_t first = 0; first < values.size(); first += chunk) {
        const std::size_t n = std::min(chunk, values.size() - first);
        // A full chunk is 16777216 words of 8 bytes, or 134217728 bytes, which fits the 32-bit
        // length.
        hash = qnutil::processHash(hash, values.data() + first, static_cast<std::int32_t>(n * sizeof(std::uint64_t)));
    }
    return hash;
}

// --- The manager ---

GeomManager::GeomManager() = default;

// The copy gets its own objects, histories and adjacency info, so changing one manager leaves the
// other alone. The versions and their undo records are not taken over; the new graph starts with
// those of a fresh one.
GeomManager::GeomManager(const GeomManager& other) : qnbase::Serializable(other) {
    const AssocGraph::Table& source = other.graph_.objects;
    graph_.objects = AssocGraph::Table();
    if (source.getKeyCount() > 0) graph_.objects.resize(source.getKeyCount());
    // The graph's stamp goes along with the stamps of the objects, so comparisons between them
    // turn out as in the source.
    graph_.stamp = other.graph_.stamp;
    for (auto item : source) {
        const AssocObject* x = item.value().get();
        // Keys whose objects were released are left behind, so the copy holds live entries only.
        if (!x) continue;
        auto copy = std::make_shared<AssocObject>();
        copy->refCount = x->refCount;
        if (x->history) copy->history = std::make_shared<AssocHistory>(*x->history);
        copy->parents = x->parents;
        copy->keepInfo = x->keepInfo;
        copy->entityCounts = x->entityCounts;
        if (x->adjInfo) copy->adjInfo = std::make_shared<AssocAdjInfo>(*x->adjInfo);
        copy->stamp = x->stamp;
        copy->work = x->work;
        std::shared_ptr<AssocObject>& entry = graph_.objects.valueAt(graph_.objects.findOrInsert(item.key()).first);
        if (!entry) entry = std::move(copy);
    }
}

GeomManager& GeomManager::operator=(const GeomManager& other) = default;
GeomManager::~GeomManager() = default;

std::uint64_t GeomManager::calculateCheckSum() const { return graph_.calculateCheckSum(); }

void GeomManager::createNewVersion(int v) { graph_.createNewVersion(v); }
void GeomManager::setVersion(int v) { graph_.setVersion(v); }
void GeomManager::releaseVersion(int v) { graph_.releaseVersion(v); }

// This drops one reference like releaseAssoc; the object leaves the table only with its last one.
void GeomManager::removeAssoc(const ID& id) { graph_.releaseAssoc(id); }

// The key count of the table would be too high here, because released objects leave their keys
// behind.
int GeomManager::getNAssocObjects() const {
    int n = 0;
    for (auto item : graph_.objects)
        if (item.value()) ++n;
    return n;
}

// The reference points into the object, so it must not be used after the object is gone.
const std::vector<int>& GeomManager::getNEntities(const ID& id) const { return getAssocObject(id).entityCounts; }

std::shared_ptr<AssocAdjInfo> GeomManager::getAdjInfo(const ID& id) const { return getAssocObject(id).adjInfo; }

namespace {

// Shows a virtual geometry's full mesh view while it lives. A failure to restore the view is
// passed on, unless another failure is already on its way.
class FullMeshView {
public:
    // For a geometry that is not virtual the pointer is null, and both the constructor and the
    // destructor do nothing.
    explicit FullMeshView(Geom& geom) : view_(geom.isVirtual() ? &geomvirtual_cast(geom) : nullptr) {
        if (view_) view_->useFullMeshGeometry(true);
    }
    FullMeshView(const FullMeshView&) = delete;
    FullMeshView& operator=(const FullMeshView&) = delete;
    // Destructors are noexcept by default, so without noexcept(false) a failed restore would end
    // the program instead of reaching the caller.
    ~FullMeshView() noexcept(false) {
        if (!view_) return;
        // The comparison is with the count at construction, so a view created while another
        // exception is being handled by unwinding still reports its own failure. A higher count
        // means this scope is itself being unwound, where a second exception would call
        // std::terminate.
        if (std::uncaught_exceptions() > pending_) {
            try {
                view_->useFullMeshGeometry(false);
            } catch (...) {
            }
        } else {
            view_->useFullMeshGeometry(false);
        }
    }

private:
    GeomVirtual* view_;
    int pending_ = std::uncaught_exceptions();
};

}  // namespace

void GeomManager::setAdjInfo(const ID& id, Geom& geom) {
    AssocObject& object = getAssocObject(id);
    // The first info stays; later calls return before touching the geometry.
    if (object.adjInfo) return;
    std::shared_ptr<AssocAdjInfo> info;
    {
        // The inner scope restores the view before the info is stored, so a failure in building or
        // restoring leaves the object without info.
        FullMeshView view(geom);
        info = std::make_shared<AssocAdjInfo>(geom);
    }
    object.adjInfo = std::move(info);
}

void GeomManager::setAdjInfo(const ID& id, const std::shared_ptr<AssocAdjInfo>& info) {
    AssocObject& object = getAssocObject(id);
    // The pointer is shared, not copied. Passing null leaves the info unset, so a later call can
    // still fill it.
    if (!object.adjInfo) object.adjInfo = info;
}

void GeomManager::addAssocObject(const ID& id, const std::shared_ptr<AssocHistory>& history, const IDList& inputIds,
                                 int keepInfo, const std::vector<int>& entityCounts) {
    graph_.addAssocObject(id, history, inputIds, keepInfo, entityCounts);
}

void GeomManager::addReference(const ID& id, int n) { graph_.addReference(id, n); }
void GeomManager::releaseAssoc(const ID& id) { graph_.releaseAssoc(id); }
// Changes made through this reference write no undo record, so setVersion cannot reverse them
// unless the caller records them through recordOperation.
AssocObject& GeomManager::getAssocObject(const ID& id) { return graph_.getAssocObject(id); }
const AssocObject& GeomManager::getAssocObject(const ID& id) const { return graph_.getAssocObject(id); }

void GeomManager::addParent(const ID& id, const ID& parentId, const std::shared_ptr<qngeom::GeomAssoc>& map) {
    graph_.addParent(id, parentId, map);
}

void GeomManager::removeLastParent(AssocObject& object) { AssocGraph::removeLastParent(object); }
void GeomManager::dropForeignLastParent(const ID& id) { graph_.dropForeignLastParent(id); }
void GeomManager::recordOperation(const std::shared_ptr<AssocOperation>& op) { graph_.recordOperation(op); }
void GeomManager::cleanupGraph() { graph_.cleanupGraph(); }
