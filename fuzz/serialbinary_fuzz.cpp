// Feeds arbitrary bytes to polymorphic deserialization from binary memory and raw-buffer streams.
#include "serialfuzz.h"

#include <cstddef>
#include <cstdint>

namespace {

// Supplies the binary write and reread steps that readAll uses to check objects, and runs it over
// the same bytes through two stream classes.
std::string binary(const qnbase::Serializable& object) {
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    os << object;
    return std::string(out.begin(), out.end());
}

std::shared_ptr<qnbase::Serializable> rereadBinary(const std::string& bytes) {
    SerialByteVector in(bytes.begin(), bytes.end());
    ISerialBinaryMemoryStream is(in);
    std::shared_ptr<qnbase::Serializable> object;
    is >> object;
    // Bytes left over count as a failure: the null result makes readAll abort.
    return is.position() == in.size() ? object : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Must come before the first read, which needs the factory to create objects by class ID.
    serialfuzz::registerFactory();
    SerialByteVector bytes(data, data + size);
    ISerialBinaryMemoryStream memory(bytes);
    serialfuzz::readAll(memory, binary, rereadBinary);
    ISerialBinaryByteStream raw(data, static_cast<int>(size));
    serialfuzz::readAll(raw, binary, rereadBinary);
    return 0;
}
