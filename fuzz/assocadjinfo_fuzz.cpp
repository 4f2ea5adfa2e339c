// Feeds arbitrary bytes to the adjacency information reader, in binary and as text: the first
// byte picks the stream kind and the version (4 or 5), the rest is the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "exception.h"
#include "geomattrib.h"

namespace {

// The part IDs, where the counts they are sized by are small: the domain and void counts of a
// record are not backed by its data.
void parts(const AssocAdjInfo& info) {
    if (info.getNEnt().empty() || info.getNEnt().back() > (1 << 16) || info.getNFiniteVoids() > (1 << 16)) return;
    std::vector<int> domains, boundary;
    info.getPartIDs(domains, boundary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int version = data[0] & 1 ? 5 : 4;
    const bool text = data[0] & 2;
    try {
        if (text) {
            std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            ISerialTextStream is(in);
            const AssocAdjInfo info(is, version);
            parts(info);
        } else {
            const SerialByteVector bytes(data + 1, data + size);
            ISerialBinaryMemoryStream is(bytes);
            const AssocAdjInfo info(is, version);
            SerialByteVector out;
            OSerialBinaryMemoryStream os(out);
            info.serialize(os);
            ISerialBinaryMemoryStream again(out);
            const AssocAdjInfo back(again, 5);
            if (again.position() != out.size()) std::abort();
            parts(info);
        }
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
