// Feeds arbitrary ints to the int-vector readers of associations and association histories:
// the first byte picks the reader and its version, the rest are little-endian ints.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assochistory.h"
#include "exception.h"
#include "geomassoc.h"

namespace {

// Written again, what was read must read back to the same ints.
template <class T> void rewrite(T& object, int version) {
    qnvec::Vector<int> once, twice;
    object.getSerialization(version, once);
    T back(version, once);
    back.getSerialization(version, twice);
    if (once != twice) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int selector = data[0];
    qnvec::Vector<int> ints((size - 1) / 4);
    if (!ints.empty()) std::memcpy(ints.data(), data + 1, ints.size() * 4);
    try {
        if (selector & 0x80) {
            const int version = selector & 3 ? (selector & 3) - 1 : 2;
            AssocHistory h(version, ints);
            rewrite(h, version < 0 ? 0 : version);
        } else {
            const int version = selector & 3;
            qngeom::GeomAssoc a(version, ints);
            rewrite(a, version);
        }
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
