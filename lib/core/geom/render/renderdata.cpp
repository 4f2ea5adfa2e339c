// qngeom::RenderData: construction, copies and the merge of several render meshes.
#include "renderdata.h"

#include <climits>
#include <cstddef>
#include <utility>

#include "exception.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

// The common length of the rows of m, which holds no rows or exactly `rows` rows.
template <class Rows>
std::size_t rowLength(const Rows& m, std::size_t rows) {
    // No rows at all is a legal way to say "no entries", so callers must not index the rows when
    // the result is 0.
    if (m.empty()) return 0;
    TAVREL_ASSERT(m.size() == rows);
    for (const auto& r : m) TAVREL_ASSERT(r.size() == m[0].size());
    return m[0].size();
}

// Every entry of every row lies in [0, n).
bool indicesBelow(const RenderData::IntRows& m, std::size_t n) {
    for (const auto& r : m)
        for (int v : r)
            if (v < 0 || static_cast<std::size_t>(v) >= n) return false;
    return true;
}

// Makes sure that the merge can use each number as an index into map; the values found in the map
// are not looked at.
bool numbersMapped(const RenderData::IntList& numbers, const std::vector<int>& map) {
    for (int v : numbers)
        if (v < 0 || static_cast<std::size_t>(v) >= map.size()) return false;
    return true;
}

// The lengths of one input, known to be consistent.
struct Counts {
    // Points, normals, triangles and segments are column counts of the row-wise arrays; triangles
    // holds for tri, triN and triDom alike.
    std::size_t points, normals, triangles, segments, vertices;
};

// Asserts everything the merge relies on when it later indexes without checks, then returns the
// lengths of input k.
Counts checkInput(const RenderData& in, std::size_t k, const RenderData::EntityMaps& maps) {
    Counts c{};
    c.points = rowLength(in.p, 3);
    c.normals = rowLength(in.n, 3);
    c.triangles = rowLength(in.tri, 3);
    TAVREL_ASSERT(rowLength(in.triN, 3) == c.triangles);
    TAVREL_ASSERT(in.triDom.size() == c.triangles);
    c.segments = rowLength(in.edgP, 2);
    TAVREL_ASSERT(in.edgDom.size() == c.segments);
    c.vertices = in.vtxP.size();
    TAVREL_ASSERT(in.vtxDom.size() == c.vertices);

    TAVREL_ASSERT(indicesBelow(in.tri, c.points));
    // Triangles refer to normals through their own index array, so an input with triangles but no
    // normals fails here.
    TAVREL_ASSERT(indicesBelow(in.triN, c.normals));
    TAVREL_ASSERT(indicesBelow(in.edgP, c.points));
    for (int v : in.vtxP) TAVREL_ASSERT(v >= 0 && static_cast<std::size_t>(v) < c.points);

    // maps is indexed by dimension first, 0 for vertices, 1 for edges and 2 for faces, and then by
    // input. An input without any entities still needs its three maps, though they may be empty.
    TAVREL_ASSERT(maps.size() >= 3 && maps[0].size() > k && maps[1].size() > k && maps[2].size() > k);
    TAVREL_ASSERT(numbersMapped(in.vtxDom, maps[0][k]));
    TAVREL_ASSERT(numbersMapped(in.edgDom, maps[1][k]));
    TAVREL_ASSERT(numbersMapped(in.triDom, maps[2][k]));
    return c;
}

template <class Rows>
void sizeRows(Rows& m, std::size_t rows, std::size_t length) {
    // The rows exist afterwards but are empty; length is only reserved, so the merge can append.
    m.assign(rows, {});
    for (auto& r : m) r.reserve(length);
}

}  // namespace

RenderData::RenderData() = default;

// Stores the arrays as given. Their consistency is asserted in checkInput, when the object becomes
// an input of the merging constructor.
RenderData::RenderData(const DoubleRows& p_, const IntRows& tri_, const DoubleRows& n_, const IntRows& triN_,
                       const IntList& triDom_, const IntRows& edgP_, const IntList& edgDom_, const IntList& vtxP_,
                       const IntList& vtxDom_)
    : p(p_), tri(tri_), n(n_), triN(triN_), triDom(triDom_), edgP(edgP_), edgDom(edgDom_), vtxP(vtxP_), vtxDom(vtxDom_) {}

// Works in two passes: the first checks the inputs and adds up their lengths, the second appends
// them in order, shifting indices and translating entity numbers. With no inputs, maps is not read
// and the result has its rows, all empty.
RenderData::RenderData(const std::vector<std::shared_ptr<RenderData>>& inputs, const EntityMaps& maps) {
    std::vector<Counts> counts;
    counts.reserve(inputs.size());
    Counts total{};
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        TAVREL_ASSERT(inputs[k] != nullptr);
        counts.push_back(checkInput(*inputs[k], k, maps));
        total.points += counts.back().points;
        total.normals += counts.back().normals;
        total.triangles += counts.back().triangles;
        total.segments += counts.back().segments;
        total.vertices += counts.back().vertices;
    }
    // Merged indices are ints.
    TAVREL_ASSERT(total.points <= static_cast<std::size_t>(INT_MAX) &&
                  total.normals <= static_cast<std::size_t>(INT_MAX));

    sizeRows(p, 3, total.points);
    sizeRows(n, 3, total.normals);
    sizeRows(tri, 3, total.triangles);
    sizeRows(triN, 3, total.triangles);
    triDom.reserve(total.triangles);
    sizeRows(edgP, 2, total.segments);
    edgDom.reserve(total.segments);
    vtxP.reserve(total.vertices);
    vtxDom.reserve(total.vertices);

    // Points and normals are counted separately, as inputs may hold different numbers of each. If
    // the first input has 4 points and 6 normals, point index 2 of the second becomes 6 and its
    // normal index 2 becomes 8. The totals asserted above keep both offsets within int.
    int pointOffset = 0, normalOffset = 0;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const RenderData& in = *inputs[k];
        const Counts& c = counts[k];
        const std::vector<int>& vertexMap = maps[0][k];
        const std::vector<int>& edgeMap = maps[1][k];
        const std::vector<int>& faceMap = maps[2][k];
        // The test on the count is needed because an input without points may have no rows, and
        // in.p[r] would then be out of range. The loops below do the same.
        for (std::size_t r = 0; r < 3 && c.points > 0; ++r) p[r].insert(p[r].end(), in.p[r].begin(), in.p[r].end());
        for (std::size_t r = 0; r < 3 && c.normals > 0; ++r) n[r].insert(n[r].end(), in.n[r].begin(), in.n[r].end());
        for (std::size_t r = 0; r < 3 && c.triangles > 0; ++r) {
            for (int v : in.tri[r]) tri[r].push_back(v + pointOffset);
            for (int v : in.triN[r]) triN[r].push_back(v + normalOffset);
        }
        // Entity numbers are translated through the map of this input, not shifted, so entities of
        // different inputs can end up with the same number.
        for (int f : in.triDom) triDom.push_back(faceMap[static_cast<std::size_t>(f)]);
        for (std::size_t r = 0; r < 2 && c.segments > 0; ++r)
            for (int v : in.edgP[r]) edgP[r].push_back(v + pointOffset);
        for (int e : in.edgDom) edgDom.push_back(edgeMap[static_cast<std::size_t>(e)]);
        for (int v : in.vtxP) vtxP.push_back(v + pointOffset);
        for (int v : in.vtxDom) vtxDom.push_back(vertexMap[static_cast<std::size_t>(v)]);
        // Offsets move on only after the whole input is appended, since points, segments and
        // triangles of one input share them.
        pointOffset += static_cast<int>(c.points);
        normalOffset += static_cast<int>(c.normals);
    }
}

RenderData::RenderData(const RenderData& other) = default;

RenderData::RenderData(RenderData&& other) noexcept
    : p(std::move(other.p)),
      tri(std::move(other.tri)),
      n(std::move(other.n)),
      triN(std::move(other.triN)),
      triDom(std::move(other.triDom)),
      edgP(std::move(other.edgP)),
      edgDom(std::move(other.edgDom)),
      vtxP(std::move(other.vtxP)),
      vtxDom(std::move(other.vtxDom)) {
    // Leaves the source empty in every member, whatever the single moves left behind.
    other.clearAll();
}

RenderData& RenderData::operator=(const RenderData& other) = default;

RenderData& RenderData::operator=(RenderData&& other) noexcept {
    // Without this test, a self-move would end in clearAll and lose the data.
    if (this == &other) return *this;
    p = std::move(other.p);
    tri = std::move(other.tri);
    n = std::move(other.n);
    triN = std::move(other.triN);
    triDom = std::move(other.triDom);
    edgP = std::move(other.edgP);
    edgDom = std::move(other.edgDom);
    vtxP = std::move(other.vtxP);
    vtxDom = std::move(other.vtxDom);
    other.clearAll();
    return *this;
}

RenderData::~RenderData() = default;

void RenderData::clearAll() noexcept {
    p.clear();
    tri.clear();
    n.clear();
    triN.clear();
    triDom.clear();
    edgP.clear();
    edgDom.clear();
    vtxP.clear();
    vtxDom.clear();
}

}  // namespace qngeom
