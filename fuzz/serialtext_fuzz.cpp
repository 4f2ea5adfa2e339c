// Feeds arbitrary text to polymorphic deserialization from the text stream.
#include "serialfuzz.h"

#include <cstddef>
#include <cstdint>

namespace {

std::string text(const qnbase::Serializable& object) {
    std::ostringstream out;
    // Seventeen significant digits tell any two doubles apart; at the stream's default of six,
    // 0.1234567 and 0.1234568 would both print as 0.123457.
    out.precision(17);
    OSerialTextStream os(out);
    os << object;
    os.addComment("");
    return out.str();
}

// Catches nothing, so an exception thrown while reading reaches the caller.
std::shared_ptr<qnbase::Serializable> rereadText(const std::string& chars) {
    std::istringstream in(chars);
    ISerialTextStream is(in);
    std::shared_ptr<qnbase::Serializable> object;
    is >> object;
    return object;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    serialfuzz::registerFactory();
    // The explicit size keeps zero bytes inside the input, where a C string would end.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ISerialTextStream is(in);
    serialfuzz::readAll(is, text, rereadText);
    return 0;
}
