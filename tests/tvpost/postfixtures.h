// Result-data fixtures of the post-processing tests: the unit square of triangles and the unit
// cube of tetrahedra with linear and quadratic fields, the velocities A (x - c) of a rotation
// and of a general matrix, and a grouping in two.
#pragma once

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "postdata.h"

namespace postfixtures {

// D rows of a fixture: 0 the linear field, 1 the quadratic one, then sdim rows of the
// rotation's velocity, then sdim rows of the general matrix's.
inline double linear(const double* x, int sdim) { return sdim == 2 ? 1 + 2 * x[0] - 3 * x[1] : 1 + 2 * x[0] - 3 * x[1] + 0.5 * x[2]; }
inline double quadratic(const double* x, int sdim) {
    double q = x[0] * x[0] + 0.5 * x[1] * x[1] + x[0] * x[1];
    if (sdim == 3) q += 2 * x[2] * x[2] - x[1] * x[2];
    return q;
}
// The rotation about the centre (0.5, ...) in the x-y plane and a general matrix.
inline const std::array<std::array<double, 3>, 3>& rotation() {
    static const std::array<std::array<double, 3>, 3> a{{{0, -1, 0}, {1, 0, 0}, {0, 0, 0}}};
    return a;
}
inline const std::array<std::array<double, 3>, 3>& general(int sdim) {
    static const std::array<std::array<double, 3>, 3> a2{{{0.3, -1, 0}, {0.8, -0.2, 0}, {0, 0, 0}}};
    static const std::array<std::array<double, 3>, 3> a3{{{0.1, -1, 0.2}, {0.9, -0.3, 0.1}, {-0.2, 0.4, 0.05}}};
    return sdim == 2 ? a2 : a3;
}

// Fills D (the rows above), the counts and the grouping: group 0 for x < 0.5, else 1.
inline void finish(PostData& pd, int sdim) {
    auto& p = pd.getP();
    const std::size_t n = p[0].size();
    auto& d = pd.getD();
    d.assign(2 + 2 * static_cast<std::size_t>(sdim), PostData::DoubleVec(n));
    auto& g = pd.getGrouping();
    g.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        double x[3] = {0, 0, 0};
        for (int k = 0; k < sdim; ++k) x[k] = p[static_cast<std::size_t>(k)][i];
        d[0][i] = linear(x, sdim);
        d[1][i] = quadratic(x, sdim);
        for (int r = 0; r < sdim; ++r) {
            double rot = 0, gen = 0;
            for (int k = 0; k < sdim; ++k) {
                rot += rotation()[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] * (x[k] - 0.5);
                gen += general(sdim)[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] * (x[k] - 0.5);
            }
            d[2 + static_cast<std::size_t>(r)][i] = rot;
            d[2 + static_cast<std::size_t>(sdim + r)][i] = gen;
        }
        g[i] = x[0] < 0.5 ? 0 : 1;
    }
    const auto& t = pd.getT();
    pd.setCounts(sdim, static_cast<int>(n), static_cast<int>(n), static_cast<int>(d.size()),
                 t.empty() ? 0 : static_cast<int>(t[0].size()), static_cast<int>(t.size()), 2);
}

// The unit square as cells x cells squares of two counter-clockwise triangles; point
// i + (cells + 1) j at (i, j) / cells.
inline PostData square(int cells = 20) {
    PostData pd;
    const int m = cells + 1;
    auto& p = pd.getP();
    p.assign(2, {});
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
            p[0].push_back(static_cast<double>(i) / cells);
            p[1].push_back(static_cast<double>(j) / cells);
        }
    auto& t = pd.getT();
    t.assign(3, {});
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int a = i + m * j, b = a + 1, c = b + m, d = a + m;
            for (const auto& tri : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}})
                for (int k = 0; k < 3; ++k) t[static_cast<std::size_t>(k)].push_back(tri[static_cast<std::size_t>(k)]);
        }
    finish(pd, 2);
    return pd;
}

// The unit cube as cells^3 cubes of six positively oriented tetrahedra around the main
// diagonal; interior nodes moved by up to 0.2 of a cell (seeded), boundary nodes on the grid.
inline PostData cube(int cells = 8, unsigned seed = 7) {
    PostData pd;
    const int m = cells + 1;
    const auto id = [m](int i, int j, int k) { return i + m * (j + m * k); };
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> jitter(-0.2 / cells, 0.2 / cells);
    auto& p = pd.getP();
    p.assign(3, {});
    for (int k = 0; k < m; ++k)
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i) {
                const bool inner = i > 0 && j > 0 && k > 0 && i < cells && j < cells && k < cells;
                const int c[3] = {i, j, k};
                for (int r = 0; r < 3; ++r)
                    p[static_cast<std::size_t>(r)].push_back(static_cast<double>(c[r]) / cells + (inner ? jitter(gen) : 0.0));
            }
    auto& t = pd.getT();
    t.assign(4, {});
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const bool odd[6] = {false, true, true, false, false, true};
    for (int k = 0; k < cells; ++k)
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i)
                for (int q = 0; q < 6; ++q) {
                    int c[3] = {i, j, k};
                    std::array<int, 4> tet{};
                    tet[0] = id(c[0], c[1], c[2]);
                    for (int s = 0; s < 3; ++s) {
                        ++c[perms[q][s]];
                        tet[static_cast<std::size_t>(s) + 1] = id(c[0], c[1], c[2]);
                    }
                    if (odd[q]) std::swap(tet[1], tet[2]);
                    for (std::size_t r = 0; r < 4; ++r) t[r].push_back(tet[r]);
                }
    finish(pd, 3);
    return pd;
}

}  // namespace postfixtures
