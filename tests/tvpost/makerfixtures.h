// Result-data fields of the maker tests: the unit square as 20 x 20 cells of two triangles and
// the unit cube as 8^3 cells of six tetrahedra (interior nodes jittered), with the data rows a
// test asks for, and two groups (x below or above 0.5).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "postdata.h"
#include "postfixtures.h"

namespace makerfixtures {

// The fields a data row set may hold. A velocity takes sdim rows: A (x - c), c the centre.
enum class Row { Linear, Quadratic, X, Rotation, General, Saddle };

// Linear: 0.25 + 2x + y (+ 0.5z); quadratic: (x - 0.3)^2 + 2(y - 0.6)^2 + 0.5xy (+ z^2).
inline double linear(const double* x, std::size_t sdim) {
    return 0.25 + 2 * x[0] + x[1] + (sdim > 2 ? 0.5 * x[2] : 0.0);
}
inline double quadratic(const double* x, std::size_t sdim) {
    return (x[0] - 0.3) * (x[0] - 0.3) + 2 * (x[1] - 0.6) * (x[1] - 0.6) + 0.5 * x[0] * x[1] +
           (sdim > 2 ? x[2] * x[2] : 0.0);
}

// The matrices A, row-major sdim x sdim: a rotation, a stable general matrix and a saddle.
inline std::vector<double> matrix(Row row, std::size_t sdim) {
    if (sdim == 2) {
        switch (row) {
        case Row::Rotation:
            return {0, -1, 1, 0};
        case Row::General:
            return {-0.5, 1.2, -0.8, -0.3};
        default:
            return {0.6, 0.8, 0.5, -0.7};
        }
    }
    switch (row) {
    case Row::Rotation:
        return {0, -1, 0, 1, 0, 0, 0, 0, 0};
    case Row::General:
        return {-0.4, 0.9, 0.2, -1.0, -0.2, 0.3, 0.1, -0.5, -0.3};
    default:
        return {0.6, 0.8, 0.1, 0.5, -0.7, 0.2, 0.0, 0.3, -0.4};
    }
}

inline bool isVelocity(Row r) {
    return r == Row::Rotation || r == Row::General || r == Row::Saddle;
}

// Appends the D rows of rows for the points p (sdim rows).
inline void addRows(PostData& data, const std::vector<Row>& rows) {
    const std::size_t sdim = data.getP().size();
    const std::size_t n = data.getP()[0].size();
    for (Row r : rows) {
        const std::size_t count = isVelocity(r) ? sdim : 1;
        const std::vector<double> a = isVelocity(r) ? matrix(r, sdim) : std::vector<double>{};
        for (std::size_t c = 0; c < count; ++c) {
            PostData::DoubleVec values(n);
            for (std::size_t j = 0; j < n; ++j) {
                double x[3] = {0, 0, 0};
                for (std::size_t k = 0; k < sdim; ++k)
                    x[k] = data.getP()[k][j];
                switch (r) {
                case Row::Linear:
                    values[j] = linear(x, sdim);
                    break;
                case Row::Quadratic:
                    values[j] = quadratic(x, sdim);
                    break;
                case Row::X:
                    values[j] = x[0];
                    break;
                default: {
                    double s = 0;
                    for (std::size_t k = 0; k < sdim; ++k)
                        s += a[c * sdim + k] * (x[k] - 0.5);
                    values[j] = s;
                }
                }
            }
            data.getD().push_back(std::move(values));
        }
    }
}

inline void finish(PostData& data) {
    const std::size_t n = data.getP()[0].size();
    data.getGrouping().resize(n);
    for (std::size_t j = 0; j < n; ++j)
        data.getGrouping()[j] = data.getP()[0][j] < 0.5 ? 0 : 1;
    data.setCounts(static_cast<int>(data.getP().size()), static_cast<int>(n), static_cast<int>(n),
                   static_cast<int>(data.getD().size()), static_cast<int>(data.getT()[0].size()),
                   static_cast<int>(data.getT().size()), 2);
}

// The unit square of cells x cells cells, each split along its diagonal from (i, j): the mesh of
// postfixtures::square with the rows asked for.
inline std::shared_ptr<PostData> square(const std::vector<Row>& rows, int cells = 20) {
    auto data = std::make_shared<PostData>();
    PostData mesh = postfixtures::square(cells);
    data->getP() = std::move(mesh.getP());
    data->getT() = std::move(mesh.getT());
    addRows(*data, rows);
    finish(*data);
    return data;
}

// The unit cube of cells^3 cells, each split into the six tetrahedra around its diagonal from
// the corner (i, j, k); interior nodes moved by up to a tenth of a cell.
inline std::shared_ptr<PostData> cube(const std::vector<Row>& rows, int cells = 8) {
    auto data = std::make_shared<PostData>();
    const int m = cells + 1;
    const double h = 1.0 / cells;
    data->getP().assign(3, PostData::DoubleVec(static_cast<std::size_t>(m * m * m)));
    std::uint64_t seed = 12345;
    auto jitter = [&seed, h]() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * 0.2 * h;
    };
    for (int k = 0; k < m; ++k)
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i) {
                const std::size_t at = static_cast<std::size_t>((k * m + j) * m + i);
                const bool interior = i > 0 && i < cells && j > 0 && j < cells && k > 0 && k < cells;
                const int idx[3] = {i, j, k};
                for (int a = 0; a < 3; ++a)
                    data->getP()[static_cast<std::size_t>(a)][at] = idx[a] * h + (interior ? jitter() : 0.0);
            }
    data->getT().assign(4, PostData::IntVec());
    const int step[3] = {1, m, m * m};
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < cells; ++k)
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i)
                for (const auto& perm : perms) {
                    int v = (k * m + j) * m + i;
                    data->getT()[0].push_back(v);
                    for (int s = 0; s < 3; ++s) {
                        v += step[perm[s]];
                        data->getT()[static_cast<std::size_t>(s + 1)].push_back(v);
                    }
                }
    addRows(*data, rows);
    finish(*data);
    return data;
}

// Points as result data (sdim rows, no elements).
inline std::shared_ptr<PostData> points(const std::vector<std::vector<double>>& pts) {
    auto data = std::make_shared<PostData>();
    const std::size_t sdim = pts.empty() ? 0 : pts[0].size();
    data->getP().assign(sdim, PostData::DoubleVec(pts.size()));
    for (std::size_t j = 0; j < pts.size(); ++j)
        for (std::size_t a = 0; a < sdim; ++a)
            data->getP()[a][j] = pts[j][a];
    return data;
}

} // namespace makerfixtures
