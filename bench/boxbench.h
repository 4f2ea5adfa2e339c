// Random 3-D boxes for the box-search benchmarks, and CGAL's closed boxes made from them.
#pragma once

#include <CGAL/box_intersection_d.h>

#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "box.h"

namespace boxbench {

// n boxes in the unit cube with sides up to 2 n^(-1/3): a few neighbours each.
inline std::vector<std::shared_ptr<qngeom::Box>> randomBoxes(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> pos(0, 1), side(0, 2 / std::cbrt(static_cast<double>(n)));
    std::vector<std::shared_ptr<qngeom::Box>> boxes;
    boxes.reserve(n);
    for (int i = 0; i < n; ++i) {
        const qnvec::DVec3 lo(pos(gen), pos(gen), pos(gen));
        boxes.push_back(std::make_shared<qngeom::Box>(lo, lo + qnvec::DVec3(side(gen), side(gen), side(gen))));
    }
    return boxes;
}

using CgalBox = CGAL::Box_intersection_d::Box_with_info_d<double, 3, int>;

inline std::vector<CgalBox> cgalBoxes(const std::vector<std::shared_ptr<qngeom::Box>>& boxes) {
    std::vector<CgalBox> out;
    out.reserve(boxes.size());
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        double lo[3], hi[3];
        for (int j = 0; j < 3; ++j) {
            lo[j] = boxes[i]->getMinCoord(j);
            hi[j] = boxes[i]->getMaxCoord(j);
        }
        out.emplace_back(lo, hi, i);
    }
    return out;
}

// The process's peak resident size in MiB.
inline double peakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

}  // namespace boxbench
