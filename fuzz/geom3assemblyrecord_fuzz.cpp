// Feeds arbitrary bytes to the reader of the 3-D assembly's record "Geom3Assembly" (parts,
// maps and attribute block), in binary and as text (the first byte picks the kind); an
// assembly that reads answers its queries through its parts, passes its check of the maps,
// and reads back equal from its own binary record.
#include <cstddef>
#include <cstdint>

#include "assemblyrecordfuzz.h"
#include "geom3assembly.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzAssemblyRecord<Geom3Assembly>(data, size);
}
