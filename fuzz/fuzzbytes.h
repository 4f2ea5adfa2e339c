// Fuzz input read as a stream of small values: bytes, signed small ints, short index lists
// and reals among which the special values come often; past the end every read gives 0.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "array.h"
#include "prop.h"

namespace fuzzbytes {

struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t next() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    int small() { return static_cast<int>(static_cast<std::int8_t>(next())); }
    qnbase::VecInt list() {
        qnbase::VecInt v(next() % 8);
        for (int& i : v) i = small() % 24;
        return v;
    }
    double real() {
        std::uint8_t b = next();
        static const double special[] = {0.0, 1.0, -1.0, 0.5, 2.0, 1e-300, 1e300, NAN, INFINITY};
        if (b < 9) return special[b];
        return (static_cast<int>(b) - 128) / 16.0;
    }
    // A matrix of fewer than sides rows and columns, filled column by column.
    std::shared_ptr<Array<double, 2>> matrix(int sides) {
        const int rows = next() % sides, cols = next() % sides;
        auto m = std::make_shared<Array<double, 2>>(rows, cols);
        for (int j = 0; j < cols; ++j)
            for (int i = 0; i < rows; ++i) (*m)(i, j) = real();
        return m;
    }
};

}  // namespace fuzzbytes
