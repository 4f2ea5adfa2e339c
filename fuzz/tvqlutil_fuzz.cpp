// Feeds arbitrary bytes to the CAD link text file reader; the first byte picks
// allowDuplicateIds. Every failure must be a qnbase::Exception and leave the block lists whole.
#include "tvqlutil.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool allowDuplicates = data[0] & 1;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    QuillonTextFileData d;
    try {
        d.parse(in, allowDuplicates, u"fuzz");
    } catch (const qnbase::Exception& e) {
        if (e.getMessage(0) != "Internal_error_translating_CAD_model") std::abort();
    }
    const std::size_t blocks = d.faceIds.size();
    if (blocks == 0 || blocks > size || d.edgeIds.size() != blocks || d.vertexIds.size() != blocks ||
        d.faceIdLists.size() != blocks)
        std::abort();
    for (const auto& [name, block] : d.blockIndex)
        if (block < 0 || static_cast<std::size_t>(block) >= blocks) std::abort();
    for (const auto& lists : d.faceIdLists)
        if (lists->count > lists->size || (lists->size & (lists->size - 1)) != 0) std::abort();
    return 0;
}
