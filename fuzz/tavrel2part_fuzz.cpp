// Feeds arbitrary bytes to the reader of the kernel's 2-D table part, in binary and as text
// (the first byte picks the kind); a record that reads is written and read again and must give
// the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "exception.h"
#include "prop.h"
#include "serialstream.h"
#include "tavrel2part.h"
#include "tvtavrelgeom.h"

namespace {

SerialByteVector recordOf(const qntavrel::Tavrel2Part& p) {
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    qnbase::Prop prop;
    p.serializeRaw(os, prop);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)initialized;
    if (size == 0) return 0;
    qntavrel::Tavrel2Part part;
    try {
        if (data[0] & 1) {
            std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            ISerialTextStream is(in);
            part.deserializeRaw(is);
        } else {
            const SerialByteVector bytes(data + 1, data + size);
            ISerialBinaryMemoryStream is(bytes);
            part.deserializeRaw(is);
        }
    } catch (const qnbase::Exception&) {
        return 0;
    }
    const SerialByteVector first = recordOf(part);
    ISerialBinaryMemoryStream is(first);
    qntavrel::Tavrel2Part back;
    back.deserializeRaw(is);
    if (recordOf(back) != first) std::abort();
    return 0;
}
