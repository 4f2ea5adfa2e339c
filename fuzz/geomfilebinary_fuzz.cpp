// Feeds arbitrary bytes to the loader as a binary native geometry file.
#include <cstddef>
#include <cstdint>

#include "geomfilefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    geomfilefuzz::loadFile(data, size, false);
    return 0;
}
