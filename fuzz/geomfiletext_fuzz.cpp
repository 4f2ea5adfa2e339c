// Feeds arbitrary bytes to the loader as a text native geometry file.
#include <cstddef>
#include <cstdint>

#include "geomfilefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    geomfilefuzz::loadFile(data, size, true);
    return 0;
}
