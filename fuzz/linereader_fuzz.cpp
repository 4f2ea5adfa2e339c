// Feeds arbitrary bytes to both line readers; the first byte picks ReadBuffer's block size.
#include "linereader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

// Each input is read twice from the same text, first with qnGetline and then with ReadBuffer in
// small blocks, and the process aborts when either reader returns more than the text can hold.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t bufferSize = 1 + data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::istringstream plain(text);
    std::string line;
    std::size_t stored = 0, lines = 0;
    while (qnGetline(plain, line)) {
        stored += line.size();
        if (++lines > text.size() + 1) std::abort();
    }
    // Separators are not stored, so the lines together cannot outgrow the text.
    if (stored > text.size()) std::abort();

    std::istringstream blocks(text);
    ReadBuffer reader(bufferSize);
    std::uint64_t consumed = 0;
    std::int32_t length = 0;
    for (std::size_t calls = 0;; ++calls) {
        const bool end = reader.qnGetLine(blocks, line, length, consumed);
        if (length < 0 || static_cast<std::size_t>(length) > line.size() || consumed > text.size()) std::abort();
        if (end) break;
        // Three bytes allow four calls that do not report the end; a fifth aborts.
        if (calls > text.size()) std::abort();
    }
    return 0;
}
