// The throw helpers through which the DXF reader's units report their failures, so that every
// failure names the reader's source file, and the number readers of its values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qngeom::dxfreader {

// The most objects one INSERT and one conversion may expand to, and the cap at which the
// counts saturate. A fuzz build lowers the limits (TV_DXF_SMALL_LIMITS).
#ifdef TV_DXF_SMALL_LIMITS
constexpr std::int64_t c_maxInsertCopies = 1000;
constexpr std::int64_t c_maxImportObjects = 10000;
#else
constexpr std::int64_t c_maxInsertCopies = 1000000;
constexpr std::int64_t c_maxImportObjects = 10000000;
#endif
constexpr std::int64_t c_countCap = std::int64_t(1) << 60;

// Throws qnbase::Exception with key and detail (none when null) from the reader's source.
[[noreturn]] void fail(const char* key, const char* detail);
// Throws qnbase::Exception with key and the int parameter name.
[[noreturn]] void failInt(const char* key, const char* name, int value);
// Throws qnbase::CancelException with key.
[[noreturn]] void failCancel(const char* key);
// Throws qnbase::Exception with key, each of messages added to it in order as a further message.
[[noreturn]] void failWithMessages(const char* key, const std::vector<std::string>& messages);
// Throws "Error_parsing_file" with the int parameter "Line_number" set to line.
[[noreturn]] void failParse(int line);

// Read a number from the start of text as formatted input of a stream in the classic locale
// does: blanks skipped, an optional sign, then digits (an int: anything after them is
// ignored; a double: digits with at most one point and an exponent after a digit, the text so
// gathered converting whole, finite and underflowing to the nearest small value). False when
// no number can be read or an int lies outside int's range.
bool parseInt(std::string_view text, int& value);
bool parseDouble(std::string_view text, double& value);

}  // namespace qngeom::dxfreader
