// Loads arbitrary bytes as a binary native file.
#include "nativefilefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nativefilefuzz::loadFile(data, size, ".kvnbin");
    return 0;
}
