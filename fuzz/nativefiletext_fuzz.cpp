// Loads arbitrary bytes as a text native file.
#include "nativefilefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nativefilefuzz::loadFile(data, size, ".kvntxt");
    return 0;
}
