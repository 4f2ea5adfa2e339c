// Feeds arbitrary bytes as a whole object record (class identifier first), in binary or as
// text, aiming at the record of the virtual 3-D geometry; one that reads answers its queries
// and writes a record that reads back to the same topology and checksum.
#include "virtualrecordfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    virtualrecordfuzz::initialize();
    return virtualrecordfuzz::checkGeometry(virtualrecordfuzz::readObject(data, size));
}
