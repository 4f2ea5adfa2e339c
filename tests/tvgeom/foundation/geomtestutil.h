// Small fixtures of the geometry tests: arrays written column by column and Box3 from corners.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "array.h"
#include "box.h"

namespace geomtest {

// One column per inner list: columns({{x0, y0}, {x1, y1}}) holds two planar points.
inline Array<double, 2> columns(std::initializer_list<std::initializer_list<double>> cols) {
    Array<double, 2> a(static_cast<std::int64_t>(cols.begin()->size()), static_cast<std::int64_t>(cols.size()));
    std::int64_t i = 0;
    for (const auto& c : cols) {
        std::int64_t j = 0;
        for (double v : c) a(j++, i) = v;
        ++i;
    }
    return a;
}

inline qngeom::Box3 box3(qnvec::DVec3 lo, qnvec::DVec3 hi) {
    const qnvec::DVec3 c[2] = {lo, hi};
    return qngeom::Box3(2, c);
}

}  // namespace geomtest
