// The throw helper through which the STL reader's snapping and repair report their failures,
// so that every failure names the reader's source file.
#pragma once

#include <cstddef>

namespace qngeom::stlreader {

// Throws qnbase::Exception with key and detail (none when null) from the reader's source.
[[noreturn]] void fail(const char* key, const char* detail);

}  // namespace qngeom::stlreader
