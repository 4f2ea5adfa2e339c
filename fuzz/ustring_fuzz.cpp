// Feeds arbitrary bytes to qnbase::UString's decoders and walks and re-encodes the result.
#include "ustring.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    qnbase::UString s;
    s.initUtf8(bytes);
    std::string utf8;
    s.getUtf8Str(utf8);
    std::string ascii;
    s.getAsciiString(ascii);

    // The same bytes as raw UTF-16 units, unchecked and through the checking constructor.
    std::vector<char16_t> units(size / 2 + 1, 0);
    for (std::size_t i = 0; i + 1 < size; i += 2) units[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    qnbase::UString raw;
    raw.assign(units.data(), size / 2);
    qnbase::UString checked(units.data());
    for (const qnbase::UString* t : {&s, &raw, &checked}) {
        std::int32_t n = t->length();
        for (std::int32_t i = 0; i < n; ++i) (void)t->at(static_cast<std::uint64_t>(i));
        for (auto it = t->begin(); it; it.next()) (void)it.index();
        for (auto it = t->end(); it.prev();) (void)*it;
        if (n > 0) qnbase::UString sub(*t, 1, static_cast<std::uint64_t>(n - 1));
        t->getUtf8Str(utf8);
    }
    return 0;
}
