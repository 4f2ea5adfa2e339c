// The throw helpers through which the DXF reader's units report their failures, so that every
// failure names the reader's source file, and the number readers of its values.
#pragma once

#include <string_view>

namespace qngeom::dxfreader {

// Throws qnbase::Exception with key and detail (none when null) from the reader's source.
[[noreturn]] void fail(const char* key, const char* detail);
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
