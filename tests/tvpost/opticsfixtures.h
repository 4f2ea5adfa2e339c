// Fixtures of the optics makers' tests: a wavefront of known Zernike coefficients on random
// points of the unit disc, and three spots of hand-picked points, one point with a NaN.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "postdata.h"

namespace opticsfix {

// Noll's terms 1 to 15 (radial orders up to 4) in polar form, written out.
inline double nollTerm(int j, double r, double t) {
    const double r2 = r * r, r3 = r2 * r, r4 = r2 * r2;
    switch (j) {
        case 1: return 1;
        case 2: return 2 * r * std::cos(t);
        case 3: return 2 * r * std::sin(t);
        case 4: return std::sqrt(3.0) * (2 * r2 - 1);
        case 5: return std::sqrt(6.0) * r2 * std::sin(2 * t);
        case 6: return std::sqrt(6.0) * r2 * std::cos(2 * t);
        case 7: return std::sqrt(8.0) * (3 * r3 - 2 * r) * std::sin(t);
        case 8: return std::sqrt(8.0) * (3 * r3 - 2 * r) * std::cos(t);
        case 9: return std::sqrt(8.0) * r3 * std::sin(3 * t);
        case 10: return std::sqrt(8.0) * r3 * std::cos(3 * t);
        case 11: return std::sqrt(5.0) * (6 * r4 - 6 * r2 + 1);
        case 12: return std::sqrt(10.0) * (4 * r4 - 3 * r2) * std::cos(2 * t);
        case 13: return std::sqrt(10.0) * (4 * r4 - 3 * r2) * std::sin(2 * t);
        case 14: return std::sqrt(10.0) * r4 * std::cos(4 * t);
        case 15: return std::sqrt(10.0) * r4 * std::sin(4 * t);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

inline double nollTermXY(int j, double x, double y) { return nollTerm(j, std::hypot(x, y), std::atan2(y, x)); }

// The wavefront's coefficients, terms 1 to 15.
inline const std::vector<double>& wavefrontCoeffs() {
    static const std::vector<double> c{0.25, -0.5, 0.75, 1.5, -0.125, 0.3, -0.7, 0.05, 0.9, -0.35, 0.6, -0.2,
                                       0.15, 0.45, -0.8};
    return c;
}

// The wavefront's value at pupil point (x, y).
inline double wavefront(double x, double y) {
    double s = 0;
    for (int j = 1; j <= 15; ++j) s += wavefrontCoeffs()[j - 1] * nollTermXY(j, x, y);
    return s;
}

// n random points of the pupil of centre (cx, cy) and radius radius (500 by default: the
// unit disc); D row 0 the wavefront, D row 1 zeros, the pupil points in P rows 0 and 1 and a
// third P row of ones.
inline std::shared_ptr<PostData> wavefrontData(int n = 500, double cx = 0, double cy = 0, double radius = 1,
                                               unsigned seed = 7) {
    auto pd = std::make_shared<PostData>();
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    pd->getP().assign(3, PostData::DoubleVec());
    pd->getD().assign(2, PostData::DoubleVec());
    while (static_cast<int>(pd->getP()[0].size()) < n) {
        const double x = u(gen), y = u(gen);
        if (x * x + y * y > 1) continue;
        pd->getP()[0].push_back(cx + radius * x);
        pd->getP()[1].push_back(cy + radius * y);
        pd->getP()[2].push_back(1);
        pd->getD()[0].push_back(wavefront(x, y));
        pd->getD()[1].push_back(0);
    }
    pd->setCounts(3, n, n, 2, 0, 0, 1);
    return pd;
}

// Three spots: spot 0 of four points, spot 1 of three points of which the second has a NaN
// y, spot 2 of five points; the points of the spots interleaved, x in P row 0, y in P row 1,
// and P row 2 holding 10 x + y (another pair of rows to pick).
struct SpotPoint {
    int spot;
    double x, y;
};

inline const std::vector<SpotPoint>& spotPoints() {
    static const double nan = std::numeric_limits<double>::quiet_NaN();
    static const std::vector<SpotPoint> p{
        {0, 1.0, 2.0},    {1, -3.5, 0.25}, {0, 1.25, 2.5},  {2, 10.0, -4.0}, {0, 0.5, 1.75},
        {1, -3.0, nan},   {2, 10.5, -4.5}, {0, 1.5, 2.25},  {2, 9.75, -3.5}, {1, -4.0, 1.0},
        {2, 11.0, -4.25}, {2, 10.25, -5.0}};
    return p;
}

inline std::shared_ptr<PostData> spotData() {
    auto pd = std::make_shared<PostData>();
    const auto& pts = spotPoints();
    pd->getP().assign(3, PostData::DoubleVec());
    for (const auto& p : pts) {
        pd->getP()[0].push_back(p.x);
        pd->getP()[1].push_back(p.y);
        pd->getP()[2].push_back(10 * p.x + p.y);
        pd->getGrouping().push_back(p.spot);
    }
    const int n = static_cast<int>(pts.size());
    pd->setCounts(3, n, 0, 0, 0, 0, 3);
    return pd;
}

}  // namespace opticsfix
