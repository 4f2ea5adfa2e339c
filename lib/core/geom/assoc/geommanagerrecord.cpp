// The native record of the geometry manager, its reader, and the dump of the graph with its
// cycle check.
#include "geommanager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assocread.h"
#include "geommanagerfail.h"
#include "serialstream.h"

namespace {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
namespace gm = qngeom::geommanager;

// The version every writer writes; readers take 0 to this.
constexpr int c_recordVersion = 5;

// "[", the ints separated by single blanks, "]".
void putId(std::ostream& os, const ID& id) {
    os << '[';
    for (std::size_t k = 0; k < id.size(); ++k) {
        if (k > 0) os << ' ';
        os << id[k];
    }
    os << ']';
}

std::string idText(const ID& id) {
    std::ostringstream os;
    putId(os, id);
    return os.str();
}

// One line on the standard error stream, flushed.
void errorLine(const std::ostringstream& line) {
    std::cerr << line.str() << '\n' << std::flush;
}

template <class Vec>
void writeInts(OSerialStream& os, const Vec& v) {
    if (!v.empty()) os.write(v.data(), v.size());
}

// A counted list of ints: the count through the checked-count reader, then the ints.
template <class Vec>
void readInts(ISerialStream& is, Vec& v) {
    const qnserial::CountRead c = qngeom::assocread::readCount(is, sizeof(int), gm::source(), __LINE__);
    qnserial::readCounted(v, c, [&](std::size_t first, int n) { is.read(v.data() + first, n); });
}

// An object as the record holds it, before it is checked and moved into the graph.
struct RecordObject {
    ID id;
    std::shared_ptr<AssocObject> object;
};

// The search state of a record object in the cycle check.
enum class Visit : unsigned char { fresh, onPath, done };

}  // namespace

void GeomManager::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    os << static_cast<std::uint32_t>(c_recordVersion);
    os.addComment("Version");
    int n = 0;
    for (auto item : graph_.objects)
        if (item.value()) ++n;
    os << n;
    os.addComment("Number of assoc objects");
    os.addComment("");
    AssocHistory::IntVector block;
    int k = 0;
    for (auto item : graph_.objects) {
        const AssocObject* object = item.value().get();
        if (!object) continue;
        const ID id = item.key();
        os.addComment("Assoc object " + std::to_string(++k));
        os << static_cast<int>(id.size());
        os.addComment("Assoc ID length");
        writeInts(os, id);
        os.addComment("Assoc ID");
        os << object->refCount;
        os.addComment("Reference count");
        os << static_cast<int>(object->parents.size());
        os.addComment("Number of parents");
        os.addComment("Parents");
        for (const ID& parent : object->parents) {
            os << static_cast<int>(parent.size());
            os.addComment("Parent ID length");
            writeInts(os, parent);
            os.addComment("Parent ID");
        }
        os << static_cast<int>(object->entityCounts.size());
        os.addComment("Number of entity counts");
        writeInts(os, object->entityCounts);
        os.addComment("Entity counts");
        if (object->history)
            object->history->getSerialization(static_cast<int>(AssocHistory::VERSION), block);
        else
            block.clear();
        os << static_cast<int>(block.size());
        os.addComment("Assoc history length");
        os.addComment("Assoc history");
        writeInts(os, block);
        os.addComment("");
        os << object->keepInfo;
        os.addComment("Keep info");
        os << static_cast<bool>(object->adjInfo);
        os.addComment("Has adjacency info");
        if (object->adjInfo) object->adjInfo->serialize(os);
        os.addComment("");
    }
}

// The whole record is read and checked before any object reaches the graph, so a failure leaves
// the graph as it was: every object needs a reference count of at least 1 and as many parents
// as history entries (none without a history), and the parent links among the objects the
// record adds make no cycle ("Internal_geometry_error" naming the object). Parents the record
// does not hold are taken as written. The objects then move into the table in record order; an
// ID that already names a live object keeps it, and a repeated ID in the record keeps its first
// object.
void GeomManager::deserializeRaw(ISerialStream& is) {
    GEOMMANAGER_ASSERT(graph_.stamp == 0);
    GEOMMANAGER_ASSERT(graph_.versions.size() == 1);
    GEOMMANAGER_ASSERT(graph_.currentVersion == 0);
    int version = 0;
    is >> version;
    if (version < 0 || version > c_recordVersion) gm::fail(__LINE__, "Incompatible_native_file_version");
    // Each object takes at least its five counts, and its keep flag and adjacency flag where
    // the version has them.
    const std::uint64_t leastPerObject = 5 * sizeof(int) + (version > 0 ? sizeof(int) : 0) + (version > 1 ? 1 : 0);
    const qnserial::CountRead count = qngeom::assocread::readCount(is, leastPerObject, gm::source(), __LINE__);
    if (count.count <= 0) return;
    const int historyLayout = std::max(version - 2, 0);

    std::vector<RecordObject> read;
    IdHashTable<ID, std::uint32_t> index;
    if (count.bounded) {
        read.reserve(static_cast<std::size_t>(count.count));
        index.resize(static_cast<unsigned>(count.count));
    }
    AssocHistory::IntVector block;
    for (int k = 0; k < count.count; ++k) {
        RecordObject r;
        r.object = std::make_shared<AssocObject>();
        AssocObject& o = *r.object;
        readInts(is, r.id);
        is >> o.refCount;
        const qnserial::CountRead parents = qngeom::assocread::readCount(is, sizeof(int), gm::source(), __LINE__);
        qnserial::readCounted(o.parents, parents, [&](std::size_t first, int n) {
            for (int j = 0; j < n; ++j) readInts(is, o.parents[first + j]);
        });
        readInts(is, o.entityCounts);
        readInts(is, block);
        if (!block.empty()) o.history = std::make_shared<AssocHistory>(historyLayout, block);
        o.keepInfo = 1;
        if (version > 0) is >> o.keepInfo;
        if (version > 1) {
            bool hasAdjInfo = false;
            is >> hasAdjInfo;
            if (hasAdjInfo) o.adjInfo = std::make_shared<AssocAdjInfo>(is, version);
        }
        const auto [slot, inserted] = index.findOrInsert(r.id);
        if (!inserted) continue;
        index.valueAt(slot) = static_cast<std::uint32_t>(read.size());
        read.push_back(std::move(r));
    }

    for (const RecordObject& r : read) {
        const AssocObject& o = *r.object;
        if (o.refCount < 1)
            gm::fail(__LINE__, "Internal_geometry_error",
                       "assoc object " + idText(r.id) + " has the reference count " + std::to_string(o.refCount));
        const std::size_t entries = o.history ? static_cast<std::size_t>(o.history->getNParents()) : 0;
        if (o.parents.size() != entries)
            gm::fail(__LINE__, "Internal_geometry_error",
                       "assoc object " + idText(r.id) + " has " + std::to_string(o.parents.size()) + " parents and " +
                           std::to_string(entries) + " history entries");
    }

    // The objects the record adds: those whose ID names no live object of the graph. A parent
    // link leads to another added object or ends (a live object of the graph, or an ID nobody
    // holds); the search of the dump, with an explicit stack.
    std::vector<char> added(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) added[i] = graph_.findLive(read[i].id) == nullptr;
    auto addedParent = [&](const ID& parent) -> std::ptrdiff_t {
        if (graph_.findLive(parent)) return -1;
        const auto [slot, found] = index.find(parent);
        return found ? static_cast<std::ptrdiff_t>(index.valueAt(slot)) : -1;
    };
    std::vector<Visit> state(read.size(), Visit::fresh);
    std::vector<std::pair<std::size_t, std::size_t>> stack;  // (object, next parent)
    for (std::size_t start = 0; start < read.size(); ++start) {
        if (!added[start] || state[start] != Visit::fresh) continue;
        state[start] = Visit::onPath;
        stack.emplace_back(start, 0);
        while (!stack.empty()) {
            auto& [i, next] = stack.back();
            const IDList& parents = read[i].object->parents;
            if (next == parents.size()) {
                state[i] = Visit::done;
                stack.pop_back();
                continue;
            }
            const std::ptrdiff_t p = addedParent(parents[next++]);
            if (p < 0) continue;
            if (state[p] == Visit::onPath)
                gm::fail(__LINE__, "Internal_geometry_error",
                           "assoc object " + idText(read[p].id) + " lies on a cycle of parent links");
            if (state[p] == Visit::fresh) {
                state[p] = Visit::onPath;
                stack.emplace_back(static_cast<std::size_t>(p), 0);
            }
        }
    }

    for (std::size_t i = 0; i < read.size(); ++i) {
        if (!added[i]) continue;
        const auto [slot, inserted] = graph_.objects.findOrInsert(read[i].id);
        graph_.objects.valueAt(slot) = std::move(read[i].object);
    }
}

void GeomManager::printAssocGraph() {
    std::vector<std::pair<ID, AssocObject*>> nodes;
    int deleted = 0;
    for (auto item : graph_.objects) {
        if (item.value())
            nodes.emplace_back(item.key(), item.value().get());
        else
            ++deleted;
    }
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 0; k < nodes.size(); ++k) nodes[k].second->work = static_cast<int>(k);

    std::ostringstream line;
    auto next = [&line] { line.str(std::string()); };
    line << "=============== Associativity graph nodes ===================";
    errorLine(line);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const AssocObject& o = *nodes[k].second;
        next();
        line << k << ": ";
        putId(line, nodes[k].first);
        line << " count = " << o.refCount;
        if (o.history) {
            line << ' ';
            o.history->sizeToStream(line);
        }
        const std::size_t entries = o.history ? static_cast<std::size_t>(o.history->getNParents()) : 0;
        if (entries != o.parents.size()) line << " Error: Number of parents = " << o.parents.size();
        errorLine(line);
    }
    next();
    line << "Number of deleted entries = " << deleted;
    errorLine(line);
    next();
    line << "=============== Associativity graph edges ===================";
    errorLine(line);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        next();
        line << k << ": ";
        for (const ID& parent : nodes[k].second->parents) {
            if (const AssocObject* p = graph_.findLive(parent)) {
                line << p->work << ' ';
            } else {
                line << "(Missing parent ";
                putId(line, parent);
                line << ") ";
            }
        }
        errorLine(line);
    }
    next();
    line << "=============================================================";
    errorLine(line);

    for (auto& node : nodes) node.second->work = 0;
    IDList path;
    for (auto& node : nodes) findCycles(node.first, path);
}

// The search marks an object on the path with work 2 and a finished one with 1, so that an
// object met again is on the path exactly when its work is 2 (or when its ID is among the
// entries path held on the call). Every object the search entered is left at 1, also when it
// fails.
void GeomManager::findCycles(const ID& id, IDList& path) {
    const std::size_t given = path.size();
    std::vector<std::pair<AssocObject*, std::size_t>> stack;  // (object, next parent)
    auto enter = [&](const ID& next) {
        AssocObject* o = graph_.findLive(next);
        GEOMMANAGER_ASSERT(o != nullptr);
        if (o->work != 0) {
            if (o->work == 2 || std::find(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(given), next) !=
                                    path.begin() + static_cast<std::ptrdiff_t>(given)) {
                std::ostringstream line;
                line << "Cycle detected: [";
                for (std::size_t k = 0; k < path.size(); ++k) {
                    if (k > 0) line << ' ';
                    putId(line, path[k]);
                }
                line << "] ";
                putId(line, next);
                errorLine(line);
            }
            return;
        }
        o->work = 2;
        path.push_back(next);
        stack.emplace_back(o, 0);
    };
    try {
        enter(id);
        while (!stack.empty()) {
            auto& [o, next] = stack.back();
            if (next < o->parents.size()) {
                const ID& parent = o->parents[next++];
                enter(parent);
                continue;
            }
            o->work = 1;
            path.pop_back();
            stack.pop_back();
        }
    } catch (...) {
        for (auto& frame : stack) frame.first->work = 1;
        path.resize(given);
        throw;
    }
}
