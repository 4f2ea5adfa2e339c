// Feeds arbitrary bytes to the geometry manager's record reader, in binary and as text (the
// first byte's lowest bit picks the kind); a graph that reads is then summed, copied, cleaned
// and released ID by ID, none of which may hang or crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "exception.h"
#include "geommanager.h"
#include "serialstream.h"

// The graph behind a manager, as the tests reach it.
struct GeomManagerTestAccess {
    static AssocGraph& graph(GeomManager& m) { return m.graph_; }
};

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
