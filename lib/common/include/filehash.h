// The system's 64-bit fingerprint of byte ranges and of files.
#pragma once

#include <cstdint>
#include <string>

#include "tvutil_export.h"

namespace qnutil {

// Folds the len / 4 whole little-endian 32-bit words at bytes into hash, two at a time:
// hash = hash * 13 + w[k], then hash += (41 * w[k+1]) mod 2^32, all modulo 2^64. The last
// len mod 4 bytes are not used; len below 4 returns hash unchanged.
TVUTIL_API std::uint64_t processHash(std::uint64_t hash, const void* bytes, std::int32_t len);

// The fingerprint of the file's bytes: processHash over blocks of 1024 bytes from 0, the
// last block padded with the byte i & 0x10 at each place i past the data. An empty file
// gives 0, and so does a file that cannot be opened, whose size cannot be told, or that
// cannot be read as far as that size (a directory, a file cut short meanwhile).
TVUTIL_API std::uint64_t getFileHash(const std::u16string& path);

}  // namespace qnutil
