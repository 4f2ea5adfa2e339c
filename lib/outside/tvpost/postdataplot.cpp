// PostDataPlot of the stand-in post-processing library: render data made from result data,
// one group per grouping value.
#include "postdataplot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "exception.h"
#include "parallel.h"
#include "postdatacheck.h"
#include "postrecord.h"
#include "qnvecalloc.h"

using qndatacarrier::PostDataObject;

namespace {

// The facets of an element of n nodes as local node positions: end nodes of a segment, edges
// of a triangle, faces of a tetrahedron (outward for a positively oriented one).
struct FacetTable {
    int count = 0;
    int size = 0;
    std::array<std::array<int, 3>, 4> nodes{};
};

FacetTable facetTable(std::size_t n) {
    switch (n) {
        case 2:
            return {2, 1, {{{0, 0, 0}, {1, 0, 0}}}};
        case 3:
            return {3, 2, {{{0, 1, 0}, {1, 2, 0}, {2, 0, 0}}}};
        case 4:
            return {4, 3, {{{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}}}};
        default:
            return {};
    }
}

// The facets of an element of N nodes, as FacetTable but fixed at compile time.
template <int N>
struct Facets;
template <>
struct Facets<2> {
    static constexpr int count = 2, size = 1;
    static constexpr int nodes[2][1] = {{0}, {1}};
};
template <>
struct Facets<3> {
    static constexpr int count = 3, size = 2;
    static constexpr int nodes[3][2] = {{0, 1}, {1, 2}, {2, 0}};
};
template <>
struct Facets<4> {
    static constexpr int count = 4, size = 3;
    static constexpr int nodes[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};
};

// Elements in blocks of this many, each with the smallest and largest of its nodes, so that a
// pass that keeps the nodes of one range only can skip the blocks that cannot reach it.
constexpr std::size_t kBlockSize = 1024;

std::vector<std::pair<int, int>> blockNodes(const PostData::IntRows& t) {
    const std::size_t elements = t.empty() ? 0 : t[0].size();
    std::vector<std::pair<int, int>> out((elements + kBlockSize - 1) / kBlockSize);
    qnbase::parallelFor(out.size(), elements * t.size(), [&](std::uint64_t bb, std::uint64_t be) {
        for (std::size_t b = bb; b < be; ++b) {
            const std::size_t e0 = b * kBlockSize, e1 = std::min(elements, e0 + kBlockSize);
            int lo = std::numeric_limits<int>::max(), hi = -1;
            for (const auto& row : t)
                for (std::size_t e = e0; e < e1; ++e) {
                    lo = std::min(lo, row[e]);
                    hi = std::max(hi, row[e]);
                }
            out[b] = {lo, hi};
        }
    });
    return out;
}

// The element ranges [begin, end) of the blocks whose nodes may lie in [first, first + span).
std::vector<std::pair<std::size_t, std::size_t>> blocksReaching(const std::vector<std::pair<int, int>>& blocks,
                                                                std::size_t elements, std::size_t first,
                                                                std::size_t span) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (static_cast<std::size_t>(blocks[b].second) < first || static_cast<std::size_t>(blocks[b].first) >= first + span)
            continue;
        const std::size_t e0 = b * kBlockSize, e1 = std::min(elements, e0 + kBlockSize);
        if (!runs.empty() && runs.back().second == e0)
            runs.back().second = e1;
        else
            runs.emplace_back(e0, e1);
    }
    return runs;
}

// The first of the points that thread `range` of `ranges` owns (range = ranges: the count).
std::size_t rangeStart(std::size_t points, std::size_t ranges, std::size_t range) {
    return points / ranges * range + std::min(range, points % ranges);
}

// The facet occurrences (element e, facet f as e * count + f, in increasing order) of the
// elements with a group (elementGroup empty: every element) that no other element shares.
// The occurrences' keys (sorted nodes) are bucketed with their occurrence by their smallest
// node with a counting sort, and each bucket (a few entries) is sorted and its runs of one
// kept. The smallest nodes are split into one range per thread: each thread passes over the
// blocks of elements whose nodes reach its range and keeps the keys of its range only, in
// buckets of its own, so that the threads share nothing but the elements they read.
template <int N, class Index>
std::vector<std::size_t> singleFacetsOf(const PostData::IntRows& t, const std::vector<int>& elementGroup,
                                        std::size_t points, const std::vector<std::pair<int, int>>& blocks) {
    using F = Facets<N>;
    constexpr int count = F::count;
    constexpr int size = F::size;
    using Rest = std::conditional_t<size == 3, std::uint64_t, std::uint32_t>;
    const std::size_t elements = t[0].size();
    if (elements == 0) return {};
    const int* rows[N];
    for (int r = 0; r < N; ++r) rows[r] = t[static_cast<std::size_t>(r)].data();
    // Null: every element has a group.
    const int* const group = elementGroup.empty() ? nullptr : elementGroup.data();
    const std::uint64_t work = static_cast<std::uint64_t>(elements) * count;
    qnbase::Parallel team;
    team.setNumberThreads(work);
    const std::size_t ranges = static_cast<std::size_t>(std::max(1, team.getNumberThreads()));
    std::vector<std::vector<std::size_t>> found(ranges);
    qnbase::parallelFor(ranges, work, [&](std::uint64_t rb, std::uint64_t re) {
        const int* r[N];
        std::copy(rows, rows + N, r);
        const auto lowest = [&r](std::size_t e, int f) {
            int lo = r[F::nodes[f][0]][e];
            for (int j = 1; j < size; ++j) lo = std::min(lo, r[F::nodes[f][j]][e]);
            return static_cast<std::uint32_t>(lo);
        };
        const auto rest = [&r](std::size_t e, int f) -> Rest {
            int k[3] = {0, 0, 0};
            for (int j = 0; j < size; ++j) k[j] = r[F::nodes[f][j]][e];
            if constexpr (size == 2) return static_cast<std::uint32_t>(std::max(k[0], k[1]));
            if constexpr (size == 3) {
                if (k[1] < k[0]) std::swap(k[0], k[1]);
                if (k[2] < k[1]) std::swap(k[1], k[2]);
                if (k[1] < k[0]) std::swap(k[0], k[1]);
                return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k[1])) << 32) |
                       static_cast<std::uint32_t>(k[2]);
            }
            return 0;
        };
        for (std::size_t range = rb; range < re; ++range) {
            const std::size_t first = rangeStart(points, ranges, range);
            const std::size_t span = rangeStart(points, ranges, range + 1) - first;
            // In the range exactly when lo - first < span (unsigned).
            const auto in = [first, span](std::uint32_t lo) { return lo - first < span; };
            const auto runs = blocksReaching(blocks, elements, first, span);
            qnvec::Vector<Index> start(span + 1, 0);
            for (const auto& [e0, e1] : runs)
                for (std::size_t e = e0; e < e1; ++e) {
                    if (group && group[e] < 0) continue;
                    for (int f = 0; f < count; ++f) {
                        const std::uint32_t lo = lowest(e, f);
                        if (in(lo)) ++start[lo - first + 1];
                    }
                }
            for (std::size_t i = 0; i < span; ++i) start[i + 1] += start[i];
            const std::size_t keys = start[span];
            qnvec::Vector<Index> fill(start.begin(), start.end() - 1);
            // Per key its rest and its occurrence.
            qnvec::Vector<std::pair<Rest, Index>> bucket(keys);
            for (const auto& [e0, e1] : runs)
                for (std::size_t e = e0; e < e1; ++e) {
                    if (group && group[e] < 0) continue;
                    for (int f = 0; f < count; ++f) {
                        const std::uint32_t lo = lowest(e, f);
                        if (in(lo))
                            bucket[fill[lo - first]++] = {rest(e, f), static_cast<Index>(e * count + static_cast<std::size_t>(f))};
                    }
                }
            // A bucket of one is a single facet; a larger one is sorted (insertion sort up to
            // 16 entries) and its runs of one kept.
            auto& mine = found[range];
            for (std::size_t i = 0; i < span; ++i) {
                const std::size_t b = start[i], k = start[i + 1] - b;
                if (k == 1) {
                    mine.push_back(bucket[b].second);
                    continue;
                }
                const auto begin = bucket.begin() + static_cast<std::ptrdiff_t>(b);
                const auto end = begin + static_cast<std::ptrdiff_t>(k);
                if (k <= 16) {
                    for (auto it = begin + 1; it < end; ++it) {
                        const std::pair<Rest, Index> v = *it;
                        auto c = it;
                        for (; c > begin && (c - 1)->first > v.first; --c) *c = *(c - 1);
                        *c = v;
                    }
                } else {
                    std::sort(begin, end, [](const auto& x, const auto& y) { return x.first < y.first; });
                }
                for (auto it = begin; it < end;) {
                    auto c = it + 1;
                    while (c < end && c->first == it->first) ++c;
                    if (c - it == 1) mine.push_back(it->second);
                    it = c;
                }
            }
        }
    });
    std::vector<std::size_t> out;
    std::size_t total = 0;
    for (const auto& f : found) total += f.size();
    out.reserve(total);
    for (const auto& f : found) out.insert(out.end(), f.begin(), f.end());
    std::sort(out.begin(), out.end());
    return out;
}

// blocks: blockNodes(t).
std::vector<std::size_t> singleFacets(const PostData::IntRows& t, const std::vector<int>& elementGroup,
                                      std::size_t points, const std::vector<std::pair<int, int>>& blocks) {
    // Bucket offsets of 32 bits while the occurrences allow: half the memory touched at random.
    const bool narrow = t.empty() || t[0].size() * t.size() <= std::numeric_limits<std::uint32_t>::max();
    switch (t.size()) {
        case 2:
            return narrow ? singleFacetsOf<2, std::uint32_t>(t, elementGroup, points, blocks)
                          : singleFacetsOf<2, std::size_t>(t, elementGroup, points, blocks);
        case 3:
            return narrow ? singleFacetsOf<3, std::uint32_t>(t, elementGroup, points, blocks)
                          : singleFacetsOf<3, std::size_t>(t, elementGroup, points, blocks);
        case 4:
            return narrow ? singleFacetsOf<4, std::uint32_t>(t, elementGroup, points, blocks)
                          : singleFacetsOf<4, std::size_t>(t, elementGroup, points, blocks);
        default:
            return {};
    }
}

}  // namespace

void PostDataPlot::generateRenderData(const PostData& data, std::shared_ptr<PostDataObject> object, double x) {
    qnpost::detail::record("generateRenderData", &data, object, x);
    if (!object) QN_THROW("Invalid_function_argument", "object", "null");
    const qnpost::detail::PostShape shape = qnpost::detail::checkPostData(data, QN_SRC, __LINE__);
    const std::size_t n = shape.points;
    const std::size_t m = shape.elements;
    const std::size_t nodes = shape.nodes;
    const auto& p = data.getP();
    const auto& t = data.getT();
    const auto& d = data.getD();
    const auto& grouping = data.getGrouping();

    std::size_t groups = 1;
    for (const int g : grouping) groups = std::max(groups, static_cast<std::size_t>(g) + 1);
    // With one group every point and element is in it under its own number, and the arrays
    // below stay empty.
    const bool one = groups == 1;
    const auto groupOf = [&](std::size_t i) { return one ? 0 : static_cast<std::size_t>(grouping[i]); };

    // Points: their group's local numbers. Elements: the group of all their nodes (-1 for a
    // mixed one) and their local numbers.
    std::vector<int> local;
    std::vector<std::size_t> pointCount(groups, 0);
    std::vector<int> elementGroup;
    std::vector<int> elementLocal;
    std::vector<std::size_t> elementCount(groups, 0);
    if (one) {
        pointCount[0] = n;
        elementCount[0] = m;
    } else {
        local.resize(n);
        elementGroup.resize(m);
        elementLocal.resize(m);
        for (std::size_t i = 0; i < n; ++i) local[i] = static_cast<int>(pointCount[groupOf(i)]++);
        for (std::size_t e = 0; e < m; ++e) {
            const int g = grouping[static_cast<std::size_t>(t[0][e])];
            bool inside = true;
            for (std::size_t r = 1; r < nodes && inside; ++r) inside = grouping[static_cast<std::size_t>(t[r][e])] == g;
            elementGroup[e] = inside ? g : -1;
            elementLocal[e] = inside ? static_cast<int>(elementCount[static_cast<std::size_t>(g)]++) : -1;
        }
    }
    const auto localOf = [&](std::size_t i) { return one ? static_cast<int>(i) : local[i]; };
    const auto groupOfElement = [&](std::size_t e) { return one ? 0 : elementGroup[e]; };

    std::vector<PostDataObject::Group> out(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        auto& grp = out[g];
        grp.vertices = std::make_shared<std::vector<std::vector<double>>>(p.size());
        grp.elementIndices = std::make_shared<std::vector<std::vector<int>>>(nodes);
        grp.data = std::make_shared<std::vector<std::vector<double>>>(d.size());
        if (!one) {
            for (auto& row : *grp.vertices) row.reserve(pointCount[g]);
            for (auto& row : *grp.elementIndices) row.reserve(elementCount[g]);
            for (auto& row : *grp.data) row.reserve(pointCount[g]);
        }
        grp.vertexElems = std::make_shared<std::vector<int>>(pointCount[g], -1);
    }
    if (one) {
        // Every point and element in the one group: the rows as they are.
        auto& grp = out[0];
        for (std::size_t r = 0; r < p.size(); ++r) (*grp.vertices)[r].assign(p[r].begin(), p[r].begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t r = 0; r < d.size(); ++r) {
            auto& row = (*grp.data)[r];
            row.resize(n);
            const double* const from = d[r].data();
            double* const to = row.data();
            qnbase::parallelFor(n, [&](std::uint64_t b, std::uint64_t e) {
                for (std::size_t i = b; i < e; ++i) to[i] = from[i] * x;
            });
        }
        for (std::size_t r = 0; r < nodes; ++r) (*grp.elementIndices)[r].assign(t[r].begin(), t[r].end());
    } else {
        for (std::size_t r = 0; r < p.size(); ++r)
            for (std::size_t i = 0; i < n; ++i) (*out[groupOf(i)].vertices)[r].push_back(p[r][i]);
        for (std::size_t r = 0; r < d.size(); ++r)
            for (std::size_t i = 0; i < n; ++i) (*out[groupOf(i)].data)[r].push_back(d[r][i] * x);
        for (std::size_t r = 0; r < nodes; ++r)
            for (std::size_t e = 0; e < m; ++e)
                if (elementGroup[e] >= 0)
                    (*out[static_cast<std::size_t>(elementGroup[e])].elementIndices)[r].push_back(
                        local[static_cast<std::size_t>(t[r][e])]);
    }
    // Per vertex the lowest element using it. The points are split into one range per thread;
    // each thread offers the elements of the blocks reaching its range in order, so the first
    // offer of a point is its lowest element, and no two threads write one entry.
    const std::vector<std::pair<int, int>> blocks = blockNodes(t);
    {
        std::vector<int*> vertexElems(groups);
        for (std::size_t g = 0; g < groups; ++g) vertexElems[g] = out[g].vertexElems->data();
        qnbase::Parallel team;
        team.setNumberThreads(m * nodes);
        const std::size_t ranges = static_cast<std::size_t>(std::max(1, team.getNumberThreads()));
        qnbase::parallelFor(ranges, m * nodes, [&](std::uint64_t rb, std::uint64_t re) {
            for (std::size_t range = rb; range < re; ++range) {
                const std::size_t first = rangeStart(n, ranges, range);
                const std::size_t span = rangeStart(n, ranges, range + 1) - first;
                for (const auto& [e0, e1] : blocksReaching(blocks, m, first, span))
                    for (std::size_t e = e0; e < e1; ++e) {
                        const int g = groupOfElement(e);
                        if (g < 0) continue;
                        const int el = one ? static_cast<int>(e) : elementLocal[e];
                        int* const ve = vertexElems[static_cast<std::size_t>(g)];
                        for (std::size_t r = 0; r < nodes; ++r) {
                            const std::size_t v = static_cast<std::size_t>(t[r][e]);
                            if (v - first >= span) continue;
                            int& lowest = ve[static_cast<std::size_t>(localOf(v))];
                            if (lowest < 0) lowest = el;
                        }
                    }
            }
        });
    }

    // Boundary facets in element order.
    const FacetTable ft = facetTable(nodes);
    const std::vector<std::size_t> single = singleFacets(t, elementGroup, n, blocks);
    for (auto& grp : out) grp.boundaryIndices = std::make_shared<std::vector<std::vector<int>>>(ft.size);
    for (const std::size_t o : single) {
        const std::size_t e = o / static_cast<std::size_t>(ft.count);
        const std::size_t f = o % static_cast<std::size_t>(ft.count);
        auto& rows = *out[static_cast<std::size_t>(groupOfElement(e))].boundaryIndices;
        for (std::size_t j = 0; j < static_cast<std::size_t>(ft.size); ++j)
            rows[j].push_back(localOf(static_cast<std::size_t>(t[static_cast<std::size_t>(ft.nodes[f][j])][e])));
    }

    // Vertex normals of triangles in space: the sums of the adjacent triangles' cross
    // products (twice their areas), made unit.
    if (nodes == 3 && p.size() == 3) {
        std::vector<double> sum(3 * n, 0.0);
        for (std::size_t e = 0; e < m; ++e) {
            if (groupOfElement(e) < 0) continue;
            const std::size_t a = static_cast<std::size_t>(t[0][e]);
            const std::size_t b = static_cast<std::size_t>(t[1][e]);
            const std::size_t c = static_cast<std::size_t>(t[2][e]);
            const double u[3] = {p[0][b] - p[0][a], p[1][b] - p[1][a], p[2][b] - p[2][a]};
            const double v[3] = {p[0][c] - p[0][a], p[1][c] - p[1][a], p[2][c] - p[2][a]};
            const double w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            for (const std::size_t q : {a, b, c})
                for (std::size_t k = 0; k < 3; ++k) sum[3 * q + k] += w[k];
        }
        for (std::size_t g = 0; g < groups; ++g) {
            out[g].normals = std::make_shared<std::vector<std::vector<float>>>(
                3, std::vector<float>(pointCount[g], 0.0f));
            out[g].normalIndices = std::make_shared<std::vector<int>>(pointCount[g]);
            for (std::size_t i = 0; i < pointCount[g]; ++i) (*out[g].normalIndices)[i] = static_cast<int>(i);
        }
        std::vector<float*> normals(3 * groups);
        for (std::size_t g = 0; g < groups; ++g)
            for (std::size_t k = 0; k < 3; ++k) normals[3 * g + k] = (*out[g].normals)[k].data();
        qnbase::parallelFor(n, [&](std::uint64_t b, std::uint64_t end) {
            for (std::size_t i = b; i < end; ++i) {
                const double* s = &sum[3 * i];
                const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
                if (!(len > 0.0)) continue;
                const std::size_t at = static_cast<std::size_t>(localOf(i));
                float* const* row = &normals[3 * groupOf(i)];
                for (std::size_t k = 0; k < 3; ++k) row[k][at] = static_cast<float>(s[k] / len);
            }
        });
    }

    const int id = object->getObjectID();
    const qnbase::StringPairVector properties = object->getProperties();
    object->clear();
    object->setObjectID(id);
    for (const auto& [name, value] : properties) object->setProperty(name, value);
    for (const auto& grp : out) {
        object->addVertices(grp.vertices);
        object->addElementIndices(grp.elementIndices);
        object->addData(grp.data);
        object->addBoundaryIndices(grp.boundaryIndices);
        object->addVertexElems(grp.vertexElems);
        if (grp.normals) object->addNormals(grp.normals, grp.normalIndices);
    }
}
