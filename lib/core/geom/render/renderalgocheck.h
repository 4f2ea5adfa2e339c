// The argument checks that the render-data algorithms of every dimension share: entity numbers
// from callers (Java lists among them) and vectors that must hold a number of entries. Each
// failure carries the file of the class that checks.
#pragma once

#include <cstddef>
#include <string>

#include "exception.h"

namespace renderalgo {

// Throws key (file, line) with param = n unless 0 <= n < count.
inline void checkEntityNumber(int n, int count, const char* key, const char* param, const std::string& file,
                              int line) {
    if (n < 0 || n >= count) throw qnbase::Exception(file, line, key, param, n);
}

// Throws "Invalid_function_argument" naming arg unless v holds at least n entries; longer
// vectors are the caller's to cut.
template <class V>
void checkLength(const V& v, std::size_t n, const char* arg, const std::string& file, int line) {
    if (static_cast<std::size_t>(v.size()) < n)
        throw qnbase::Exception(file, line, "Invalid_function_argument",
                                std::string(arg) + " needs " + std::to_string(n) + " values, " +
                                    std::to_string(v.size()) + " given.");
}

}  // namespace renderalgo
