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
#include "postdatacheck.h"
#include "postrecord.h"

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

// Per facet occurrence (element e, facet f at e * count + f) of the elements with a group,
// whether no other element has the same nodes. The occurrences' keys (sorted nodes) are
// bucketed by their smallest node with a counting sort and each bucket (a few entries)
// compared pairwise; a third pass over the elements in the same order meets each occurrence
// at the bucket position the second gave it, so that no position is stored.
template <int N, class Index>
std::vector<std::uint8_t> singleFacetsOf(const PostData::IntRows& t, const std::vector<int>& elementGroup,
                                         std::size_t points) {
    using F = Facets<N>;
    constexpr int count = F::count;
    constexpr int size = F::size;
    using Rest = std::conditional_t<size == 3, std::uint64_t, std::uint32_t>;
    const std::size_t elements = elementGroup.size();
    std::vector<std::uint8_t> single(elements * count, 0);
    const int* rows[N];
    for (int r = 0; r < N; ++r) rows[r] = t[static_cast<std::size_t>(r)].data();
    const auto key = [&](std::size_t e, int f, std::uint32_t& lo, Rest& rest) {
        int k[3] = {0, 0, 0};
        for (int j = 0; j < size; ++j) k[j] = rows[F::nodes[f][j]][e];
        if constexpr (size >= 2)
            if (k[1] < k[0]) std::swap(k[0], k[1]);
        if constexpr (size == 3) {
            if (k[2] < k[1]) std::swap(k[1], k[2]);
            if (k[1] < k[0]) std::swap(k[0], k[1]);
            rest = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k[1])) << 32) | static_cast<std::uint32_t>(k[2]);
        } else {
            rest = static_cast<std::uint32_t>(k[1]);
        }
        lo = static_cast<std::uint32_t>(k[0]);
    };
    std::vector<Index> start(points + 1, 0);
    std::uint32_t lo = 0;
    Rest rest = 0;
    for (std::size_t e = 0; e < elements; ++e) {
        if (elementGroup[e] < 0) continue;
        for (int f = 0; f < count; ++f) {
            key(e, f, lo, rest);
            ++start[lo + 1];
        }
    }
    for (std::size_t i = 0; i < points; ++i) start[i + 1] += start[i];
    std::vector<Index> fill(start.begin(), start.end() - 1);
    const std::unique_ptr<Rest[]> bucket(new Rest[start[points]]);
    for (std::size_t e = 0; e < elements; ++e) {
        if (elementGroup[e] < 0) continue;
        for (int f = 0; f < count; ++f) {
            key(e, f, lo, rest);
            bucket[fill[lo]++] = rest;
        }
    }
    const std::unique_ptr<std::uint8_t[]> unique(new std::uint8_t[start[points]]);
    // A bucket of up to 16 entries is sorted in a local copy (key, position) and its runs of
    // one marked; a larger one is compared pairwise.
    std::array<std::pair<Rest, std::uint32_t>, 16> local{};
    for (std::size_t i = 0; i < points; ++i) {
        const std::size_t first = start[i], end = start[i + 1];
        const std::size_t k = end - first;
        if (k == 1) {
            unique[first] = 1;
        } else if (k <= local.size()) {
            for (std::size_t a = 0; a < k; ++a) {
                std::pair<Rest, std::uint32_t> v{bucket[first + a], static_cast<std::uint32_t>(a)};
                std::size_t b = a;
                for (; b > 0 && local[b - 1].first > v.first; --b) local[b] = local[b - 1];
                local[b] = v;
            }
            for (std::size_t a = 0; a < k;) {
                std::size_t b = a + 1;
                while (b < k && local[b].first == local[a].first) ++b;
                for (std::size_t c = a; c < b; ++c) unique[first + local[c].second] = b - a == 1;
                a = b;
            }
        } else {
            for (std::size_t a = first; a < end; ++a) {
                bool shared = false;
                for (std::size_t b = first; b < end && !shared; ++b) shared = b != a && bucket[a] == bucket[b];
                unique[a] = !shared;
            }
        }
    }
    std::copy(start.begin(), start.end() - 1, fill.begin());
    for (std::size_t e = 0; e < elements; ++e) {
        if (elementGroup[e] < 0) continue;
        for (int f = 0; f < count; ++f) {
            key(e, f, lo, rest);
            single[e * count + static_cast<std::size_t>(f)] = unique[fill[lo]++];
        }
    }
    return single;
}

std::vector<std::uint8_t> singleFacets(const PostData::IntRows& t, const std::vector<int>& elementGroup,
                                       std::size_t points) {
    // Bucket offsets of 32 bits while the occurrences allow: half the memory touched at random.
    const bool narrow = elementGroup.size() * t.size() <= std::numeric_limits<std::uint32_t>::max();
    switch (t.size()) {
        case 2:
            return narrow ? singleFacetsOf<2, std::uint32_t>(t, elementGroup, points)
                          : singleFacetsOf<2, std::size_t>(t, elementGroup, points);
        case 3:
            return narrow ? singleFacetsOf<3, std::uint32_t>(t, elementGroup, points)
                          : singleFacetsOf<3, std::size_t>(t, elementGroup, points);
        case 4:
            return narrow ? singleFacetsOf<4, std::uint32_t>(t, elementGroup, points)
                          : singleFacetsOf<4, std::size_t>(t, elementGroup, points);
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
    const auto groupOf = [&](std::size_t i) { return grouping.empty() ? 0 : static_cast<std::size_t>(grouping[i]); };

    // Points: their group's local numbers. Elements: the group of all their nodes (-1 for a
    // mixed one) and their local numbers.
    std::vector<int> local(n);
    std::vector<std::size_t> pointCount(groups, 0);
    std::vector<int> elementGroup(m, 0);
    std::vector<int> elementLocal(m);
    std::vector<std::size_t> elementCount(groups, 0);
    if (grouping.empty()) {
        for (std::size_t i = 0; i < n; ++i) local[i] = static_cast<int>(i);
        for (std::size_t e = 0; e < m; ++e) elementLocal[e] = static_cast<int>(e);
        pointCount[0] = n;
        elementCount[0] = m;
    } else {
        for (std::size_t i = 0; i < n; ++i) local[i] = static_cast<int>(pointCount[groupOf(i)]++);
        for (std::size_t e = 0; e < m; ++e) {
            const int g = grouping[static_cast<std::size_t>(t[0][e])];
            bool inside = true;
            for (std::size_t r = 1; r < nodes && inside; ++r) inside = grouping[static_cast<std::size_t>(t[r][e])] == g;
            elementGroup[e] = inside ? g : -1;
            elementLocal[e] = inside ? static_cast<int>(elementCount[static_cast<std::size_t>(g)]++) : -1;
        }
    }

    std::vector<PostDataObject::Group> out(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        auto& grp = out[g];
        grp.vertices = std::make_shared<std::vector<std::vector<double>>>(p.size());
        for (auto& row : *grp.vertices) row.reserve(pointCount[g]);
        grp.elementIndices = std::make_shared<std::vector<std::vector<int>>>(nodes);
        for (auto& row : *grp.elementIndices) row.reserve(elementCount[g]);
        grp.data = std::make_shared<std::vector<std::vector<double>>>(d.size());
        for (auto& row : *grp.data) row.reserve(pointCount[g]);
        grp.vertexElems = std::make_shared<std::vector<int>>(pointCount[g], -1);
    }
    if (groups == 1) {
        // Every point and element in the one group: the rows as they are.
        auto& grp = out[0];
        for (std::size_t r = 0; r < p.size(); ++r) (*grp.vertices)[r].assign(p[r].begin(), p[r].begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t r = 0; r < d.size(); ++r) {
            auto& row = (*grp.data)[r];
            row.resize(n);
            for (std::size_t i = 0; i < n; ++i) row[i] = d[r][i] * x;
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
    for (std::size_t e = 0; e < m; ++e) {
        if (elementGroup[e] < 0) continue;
        auto& ve = *out[static_cast<std::size_t>(elementGroup[e])].vertexElems;
        for (std::size_t r = 0; r < nodes; ++r) {
            int& v = ve[static_cast<std::size_t>(local[static_cast<std::size_t>(t[r][e])])];
            if (v < 0) v = elementLocal[e];
        }
    }

    // Boundary facets in element order.
    const FacetTable ft = facetTable(nodes);
    const std::vector<std::uint8_t> single = singleFacets(t, elementGroup, n);
    for (auto& grp : out) grp.boundaryIndices = std::make_shared<std::vector<std::vector<int>>>(ft.size);
    for (std::size_t e = 0; e < m; ++e) {
        if (elementGroup[e] < 0) continue;
        auto& rows = *out[static_cast<std::size_t>(elementGroup[e])].boundaryIndices;
        for (std::size_t f = 0; f < static_cast<std::size_t>(ft.count); ++f) {
            if (!single[e * static_cast<std::size_t>(ft.count) + f]) continue;
            for (std::size_t j = 0; j < static_cast<std::size_t>(ft.size); ++j)
                rows[j].push_back(local[static_cast<std::size_t>(t[static_cast<std::size_t>(ft.nodes[f][j])][e])]);
        }
    }

    // Vertex normals of triangles in space: the sums of the adjacent triangles' cross
    // products (twice their areas), made unit.
    if (nodes == 3 && p.size() == 3) {
        std::vector<double> sum(3 * n, 0.0);
        for (std::size_t e = 0; e < m; ++e) {
            if (elementGroup[e] < 0) continue;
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
        for (std::size_t i = 0; i < n; ++i) {
            const double* s = &sum[3 * i];
            const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            if (!(len > 0.0)) continue;
            auto& normals = *out[groupOf(i)].normals;
            for (std::size_t k = 0; k < 3; ++k)
                normals[k][static_cast<std::size_t>(local[i])] = static_cast<float>(s[k] / len);
        }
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
