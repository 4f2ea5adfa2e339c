// Feeds arbitrary bytes to the image stream operator through a binary and a text serial stream,
// and writes back what was read.
#include <cstddef>
#include <cstdint>
#include <new>
#include <sstream>
#include <string>

#include "exception.h"
#include "image.h"
#include "serialstream.h"

namespace {

void readBack(ISerialStream& is) {
    std::shared_ptr<qnutil::Image> image;
    try {
        is >> image;
    } catch (const qnbase::Exception&) {
        return;
    }
    if (!image) return;
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    os << image;
    if (out.size() != 17 + static_cast<std::size_t>(image->getImageBufferSize())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SerialByteVector bytes(data, data + size);
    ISerialBinaryMemoryStream binary(bytes);
    readBack(binary);
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    ISerialTextStream textStream(text);
    readBack(textStream);
    return 0;
}
