// Tests of the extraction of edges from other parts into a part: the merged vertices against a
// brute force of pairwise distances, shared curves, lengths, replacement and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "assoc/adjfixture.h"
#include "edgepolygon.h"
#include "geomprim.h"
#include "real/tavrel2tables.h"
#include "tavrel3part.h"

namespace {

using adjtest::thrown;
using qntavrel::Part3Table;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

std::shared_ptr<Tavrel3Part> block(const DVec3& lo, const DVec3& hi) {
    table2test::init();
    return std::make_shared<Tavrel3Part>(qntavrel::makeBlock(lo, hi));
}

double lengthOf(const Tavrel3Part& p, int e) {
    p.computeEdgePolygons();
    return p.getEdgePolygon(e, false)->getTotArcLen();
}

// The cube [0, 1]^3 takes edges of blocks that touch it, sit within the tolerance of its corners
// or lie apart; every end of a copy must sit within reach of its vertex, and no two vertices the
// copies brought may lie within reach of each other or of the cube's. (Ends moved by more than
// the part's gtol leave curves off their vertices, which the validity check would report.)
TEST(Tavrel3ExtractEdges, EndsMergeAsTheBruteForceSays) {
    const double tol = 1e-6;
    const auto target = block({0, 0, 0}, {1, 1, 1});
    const std::vector<std::shared_ptr<Tavrel3Part>> sources = {
        block({1, 0, 0}, {2, 1, 1}),                      // shares the face x = 1
        block({0.5e-6, 0.2e-6, 1}, {1 - 0.3e-6, 1, 2}),   // corners off by less than the reach
        block({5, 5, 5}, {6, 7, 8}),                      // apart
        block({5 + 1e-7, 5, 5}, {6, 7, 8.5}),             // near the block apart
    };
    const std::vector<std::vector<int>> lists = {{0, 1, 2, 5, 11}, {0, 3, 7}, {0, 1, 2}, {0, 4, 9}};
    std::vector<double> lengths;
    target->extractEdgesFrom(sources, lists, tol, false, lengths);

    const Part3Table& t = target->table();
    EXPECT_EQ(t.faces.size(), 6u);
    double scale = 0;
    for (const auto& v : t.vertices) scale = std::max({scale, std::abs(v.point.x), std::abs(v.point.y), std::abs(v.point.z)});
    const double reach = tol * scale;
    std::size_t copied = 12;
    for (std::size_t k = 0; k < sources.size(); ++k)
        for (const int e : lists[k]) {
            SCOPED_TRACE(testing::Message() << "part " << k << " edge " << e);
            const Part3Table::Edge& src = sources[k]->table().edges[static_cast<std::size_t>(e)];
            const Part3Table::Edge& copy = t.edges[copied];
            EXPECT_EQ(copy.curve, src.curve);
            EXPECT_TRUE(copy.isolated);
            EXPECT_EQ(copy.domain, 0);
            EXPECT_LE((t.vertices[static_cast<std::size_t>(copy.start)].point -
                       sources[k]->table().vertices[static_cast<std::size_t>(src.start)].point).norm(), reach);
            EXPECT_LE((t.vertices[static_cast<std::size_t>(copy.end)].point -
                       sources[k]->table().vertices[static_cast<std::size_t>(src.end)].point).norm(), reach);
            EXPECT_EQ(lengths[copied - 12], lengthOf(*sources[k], e));
            ++copied;
        }
    EXPECT_EQ(t.edges.size(), copied);
    EXPECT_EQ(lengths.size(), copied - 12);
    // Brute force: every pair of distinct vertices, one of them new, lies beyond reach.
    for (std::size_t i = 8; i < t.vertices.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT((t.vertices[i].point - t.vertices[j].point).norm(), reach) << i << " " << j;
    // The face x = 1 and the near corners brought no vertex of their own: edges 0, 1, 2, 5 and 11
    // of the block at x = 1 have 6 ends off the cube, edges of the lid none; the apart blocks'
    // 6 and 6 ends merge into 6 + 3 distinct points (edge 0 of the near block merges into the
    // apart one's).
    std::vector<DVec3> ends;
    for (std::size_t e = 12; e < t.edges.size(); ++e)
        for (const int v : {t.edges[e].start, t.edges[e].end}) ends.push_back(t.vertices[static_cast<std::size_t>(v)].point);
    std::size_t distinctOutside = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        bool first = true;
        for (std::size_t j = 0; j < i; ++j)
            if ((ends[i] - ends[j]).norm() <= reach) first = false;
        for (std::size_t v = 0; v < 8; ++v)
            if ((ends[i] - t.vertices[v].point).norm() <= reach) first = false;
        if (first) ++distinctOutside;
    }
    EXPECT_EQ(t.vertices.size(), 8 + distinctOutside);
    EXPECT_EQ(target->getType(), -1);
}

TEST(Tavrel3ExtractEdges, ReplaceKeepsOnlyTheCopies) {
    const auto target = block({0, 0, 0}, {1, 1, 1});
    const auto cyl = std::make_shared<Tavrel3Part>(qntavrel::makeCylinder({0, 0, 0}, {0, 0, 1}, 1, 2));
    std::vector<double> lengths;
    target->extractEdgesFrom({cyl, nullptr}, {{0, 1, 4}, {}}, 1e-10, true, lengths);
    const Part3Table& t = target->table();
    EXPECT_EQ(t.faces.size(), 0u);
    EXPECT_EQ(t.edges.size(), 3u);
    // The half circles share both their ends, the generator starts at one of them.
    EXPECT_EQ(t.vertices.size(), 3u);
    EXPECT_EQ(target->getType(), 1);
    EXPECT_EQ(target->getNumDom(), 0);
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], std::numbers::pi, 1e-9);
    EXPECT_NEAR(lengths[2], 2, 1e-12);
    EXPECT_NO_THROW(target->checkValidity());
}

TEST(Tavrel3ExtractEdges, BadInputChangesNothing) {
    const auto target = block({0, 0, 0}, {1, 1, 1});
    const auto source = block({2, 0, 0}, {3, 1, 1});
    const std::uint64_t before = target->calculateCheckSum();
    std::vector<double> lengths = {7};
    thrown("Edge_index_not_valid", "tavrel3primitives", [&] { target->extractEdgesFrom({source}, {{0, 12}}, 1e-8, true, lengths); });
    thrown("Edge_index_not_valid", "tavrel3primitives", [&] { target->extractEdgesFrom({source}, {{-1}}, 1e-8, false, lengths); });
    thrown("Internal_geometry_error", "tavrel3primitives", [&] { target->extractEdgesFrom({source}, {}, 1e-8, false, lengths); });
    thrown("Internal_geometry_error", "tavrel3primitives", [&] { target->extractEdgesFrom({nullptr}, {{0}}, 1e-8, false, lengths); });
    thrown("Internal_geometry_error", "tavrel3primitives", [&] { target->extractEdgesFrom({source}, {{0}}, -1, false, lengths); });
    EXPECT_EQ(target->calculateCheckSum(), before);
    EXPECT_EQ(lengths, std::vector<double>{7});
}

}  // namespace
