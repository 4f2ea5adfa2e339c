// The throw helper through which the STL reader's snapping and repair report their failures,
// so that every failure names the reader's source file; the page advice of its large buffers.
#pragma once

#include <cstddef>

namespace qngeom::stlreader {

// Throws qnbase::Exception with key and detail (none when null) from the reader's source.
[[noreturn]] void fail(const char* key, const char* detail);

// Asks for huge pages under the whole 2 MiB pages of a large fresh buffer of bytes at data:
// filling it then takes one fault per 2 MiB instead of one per 4 kiB. Only advice.
void adviseHugePages(const void* data, size_t bytes);

}  // namespace qngeom::stlreader
