// Feeds arbitrary bytes to polymorphic reading of the association attribute and selection
// records, in binary and as text (the first byte picks the kind).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "exception.h"
#include "initializegeom.h"
#include "utilserialfactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        qngeom::initializeGeom();
        qnutil::initializeUtil();
        return true;
    }();
    (void)registered;
    if (size == 0) return 0;
    try {
        std::shared_ptr<qnbase::Serializable> object;
        if (data[0] & 1) {
            std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            ISerialTextStream is(in);
            is >> object;
        } else {
            const SerialByteVector bytes(data + 1, data + size);
            ISerialBinaryMemoryStream is(bytes);
            is >> object;
        }
        if (object) {
            SerialByteVector out;
            OSerialBinaryMemoryStream os(out);
            os << *object;
        }
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
