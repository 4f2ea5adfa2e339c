// The mesh library's checksums of counts and rows, over qnutil::processHash.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "filehash.h"

namespace tvmesh {

// Folds n bytes into hash as one processHash pass would, in chunks of whole 8-byte pairs
// (processHash takes a 32-bit length).
inline std::uint64_t hashBytes(std::uint64_t hash, const void* bytes, std::size_t n) {
    constexpr std::size_t chunk = std::size_t{1} << 30;
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (n > chunk) {
        hash = qnutil::processHash(hash, p, static_cast<std::int32_t>(chunk));
        p += chunk;
        n -= chunk;
    }
    return qnutil::processHash(hash, p, static_cast<std::int32_t>(n));
}

inline std::uint64_t hashCount(std::uint64_t hash, std::size_t n) {
    const auto word = static_cast<std::uint32_t>(n);
    return qnutil::processHash(hash, &word, 4);
}

// The number of rows, then per row its length and its elements.
template <class Rows>
std::uint64_t hashRows(std::uint64_t hash, const Rows& rows) {
    hash = hashCount(hash, rows.size());
    for (const auto& row : rows) {
        hash = hashCount(hash, row.size());
        hash = hashBytes(hash, row.data(), row.size() * sizeof(row[0]));
    }
    return hash;
}

}  // namespace tvmesh
