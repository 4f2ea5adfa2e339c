// Fuzz target of the .Z decoder core: any bytes give one of its codes and at most n (n + 1) / 2
// output bytes for n codes read (a code's string is at most one longer than the entries made
// since the last clear), the same output whatever the size of the pieces it is handed over in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lzwdecode.h"

namespace {

// Longer inputs may legitimately decode to gigabytes (a full table repeating its longest
// string); this many bytes keep one input below a second.
constexpr std::size_t kMaxInput = 16384;

struct Digest {
    std::uint64_t hash = 14695981039346656037ull;
    std::uint64_t bytes = 0;
    void add(const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
        bytes += n;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    static tvodbpp::LzwDecoder decoder;
    Digest whole;
    const tvodbpp::LzwResult r = decoder.decode(data, size, [&](const unsigned char* p, std::size_t n) { whole.add(p, n); });
    if (r.code != TVODBPP_DONE && r.code != TVODBPP_NOT_COMPRESSED && r.code != TVODBPP_BAD_WIDTH &&
        r.code != TVODBPP_CORRUPT)
        std::abort();
    if (r.bytes != whole.bytes || r.bytes > r.codes * (r.codes + 1) / 2) std::abort();
    Digest pieces;
    const std::size_t chunk = 1 + (size % 97);
    const tvodbpp::LzwResult again =
        decoder.decode(data, size, [&](const unsigned char* p, std::size_t n) { pieces.add(p, n); }, chunk);
    if (again.code != r.code || again.codes != r.codes || pieces.bytes != whole.bytes || pieces.hash != whole.hash)
        std::abort();
    return 0;
}
