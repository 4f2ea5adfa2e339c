// Fuzz target of qngeom::Transform::deserializeRaw in both stream kinds: the first byte picks
// binary (even) or text (odd). Any input reads or fails with qnbase::Exception, and a
// transform read once writes and reads back to the same record.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "exception.h"
#include "prop.h"
#include "serialstream.h"
#include "transform.h"

namespace {

SerialByteVector record(const qngeom::Transform& t) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    t.serializeRaw(os, prop);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    qngeom::Transform t;
    try {
        if (data[0] % 2 == 0) {
            const SerialByteVector bytes(data + 1, data + size);
            ISerialBinaryMemoryStream is(bytes);
            t.deserializeRaw(is);
        } else {
            std::istringstream text(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            ISerialTextStream is(text);
            t.deserializeRaw(is);
        }
    } catch (const qnbase::Exception&) {
        return 0;
    }
    const SerialByteVector first = record(t);
    qngeom::Transform back;
    try {
        ISerialBinaryMemoryStream is(first);
        back.deserializeRaw(is);
    } catch (const qnbase::Exception&) {
        std::abort();
    }
    if (record(back) != first)
        std::abort();
    return 0;
}
