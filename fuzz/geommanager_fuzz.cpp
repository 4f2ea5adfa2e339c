// Feeds arbitrary bytes to the geometry manager's record reader, in binary and as text (the
// first byte's lowest bit picks the kind); a graph that reads is then summed, copied, mapped
// between its objects, cleaned and released ID by ID, none of which may hang or crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "exception.h"
#include "geomassoc.h"
#include "geommanager.h"
#include "serialstream.h"

// The graph behind a manager, as the tests reach it.
struct GeomManagerTestAccess {
    static AssocGraph& graph(GeomManager& m) { return m.graph_; }
};

namespace {

// The objects, their entity counts and the sizes of their history maps, summed.
std::uint64_t mappingSize(GeomManager& m) {
    std::uint64_t total = 0;
    for (auto item : GeomManagerTestAccess::graph(m).objects) {
        const AssocObject* o = item.value().get();
        if (!o) continue;
        total += 1 + o->parents.size();
        for (int c : o->entityCounts) total += c < 0 ? 0 : static_cast<std::uint64_t>(c);
        if (!o->history) continue;
        for (int i = 0; i < o->history->getNParents(); ++i) {
            const auto& map = o->history->getParentMap(i);
            if (!map) continue;
            for (int p = 0; p <= map->getSdim(); ++p)
                for (int q = 0; q <= map->getInputSdim(); ++q) {
                    const Sparse& s = map->getAssocMapRef(p, q);
                    total += static_cast<std::uint64_t>(s.getM()) + static_cast<std::uint64_t>(s.getN()) + s.getNnz();
                }
        }
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    GeomManager m;
    try {
        if (data[0] & 1) {
            std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            ISerialTextStream is(in);
            m.deserializeRaw(is);
        } else {
            const SerialByteVector bytes(data + 1, data + size);
            ISerialBinaryMemoryStream is(bytes);
            m.deserializeRaw(is);
        }
    } catch (const qnbase::Exception&) {
        if (m.getNAssocObjects() != 0) __builtin_trap();  // a failed read leaves the manager empty
        return 0;
    }
    std::vector<GeomManager::ID> ids;
    for (auto item : GeomManagerTestAccess::graph(m).objects)
        if (item.value()) ids.push_back(item.key());
    try {
        (void)m.calculateCheckSum();
        const GeomManager copy(m);
        if (copy.calculateCheckSum() != m.calculateCheckSum()) __builtin_trap();
    } catch (const qnbase::Exception&) {
    }
    // Entity maps between the first and the last object and over all objects, on graphs small
    // enough that mapping them is short work.
    if (!ids.empty() && mappingSize(m) < 10000) {
        try {
            GeomManager::IDList maps;
            m.calcEntityMapsNoDomain(ids.front(), ids.back(), maps);
        } catch (const qnbase::Exception&) {
        }
        try {
            qnvec::Vector<int> out;
            const GeomManager::IDList all(ids.begin(), ids.end());
            m.mapObjects(all, {}, all, out, false);
        } catch (const qnbase::Exception&) {
        }
    }
    // Cleanup meets the parents the record did not hold as assertion failures.
    try {
        m.cleanupGraph();
    } catch (const qnbase::Exception&) {
    }
    try {
        for (const GeomManager::ID& id : ids) m.removeAssoc(id);
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
