// Tests of the geometry manager's entity maps: parent maps, the raw entity map against a dense
// brute force, kept features, the traversal state, the index fallback, the object mappings and
// the entity maps between two Boolean versions of a union.
#include "geommanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assoctest.h"
#include "managerfixtures.h"

namespace {

using assoctest::expectKey;
using managertest::ID;
using managertest::IDList;
using qngeom::GeomAssoc;


// The entries of a sparse map as (row, column, value) in column order.
std::vector<std::tuple<int, int, int>> entries(const Sparse& s) {
    std::vector<std::tuple<int, int, int>> out;
    const std::uint64_t* cp = s.getColPtr();
    const int* row = s.getRow();
    const double* val = s.getDoubleVal();
    for (int j = 0; j < s.getN(); ++j)
        for (std::uint64_t k = cp[j]; k < cp[j + 1]; ++k) out.emplace_back(row[k], j, static_cast<int>(val[k]));
    return out;
}

TEST(GeomManagerEntityMapsParents, CopiesTheStoredMapsPerParent) {
    GeomManager m;
    managertest::build(m, {{{1}, {}, {2, 1, 1}}, {{2}, {}, {3, 2, 1}}, {{3}, {{1}, {2}}, {3, 2, 1}}});
    IDList parents{{9}};
    std::vector<Sparse> maps(5);
    m.getParentMaps({3}, 1, parents, maps);
    EXPECT_EQ(parents, (IDList{{1}, {2}}));
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].getM(), 2);
    EXPECT_EQ(maps[0].getN(), 1);
    EXPECT_EQ(entries(maps[0]), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}}));
    EXPECT_EQ(entries(maps[1]), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {1, 1, 1}}));
    // A copy: changing it leaves the stored map alone.
    maps[1].scale(-1);
    m.getParentMaps({3}, 2, 2, parents, maps);
    EXPECT_EQ(maps[0].getM(), 2);  // the exterior counts at the top
    m.getParentMaps({3}, 1, parents, maps);
    EXPECT_EQ(entries(maps[1]), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {1, 1, 1}}));

    // A root: no parents, no maps.
    m.getParentMaps({1}, 0, parents, maps);
    EXPECT_TRUE(parents.empty());
    EXPECT_TRUE(maps.empty());
    // Unknown and removed IDs clear the parents only; a negative dimension fills the parents only.
    maps.assign(3, Sparse(1, 1));
    m.getParentMaps({7}, 0, parents, maps);
    EXPECT_TRUE(parents.empty());
    EXPECT_EQ(maps.size(), 3u);
    m.getParentMaps({3}, -1, 0, parents, maps);
    EXPECT_EQ(parents.size(), 2u);
    EXPECT_EQ(maps.size(), 3u);
    m.removeAssoc({3});
    m.getParentMaps({3}, 0, parents, maps);
    EXPECT_TRUE(parents.empty());
    EXPECT_EQ(maps.size(), 3u);
    // A dimension pair outside the stored maps is the manager's assertion.
    expectKey("Tavrel_assertion_failure", "geommanager", [&] {
        GeomManager k;
        managertest::build(k, {{{1}, {}, {2, 1, 1}}, {{2}, {{1}}, {2, 1, 1}}});
        k.getParentMaps({2}, 3, parents, maps);
    });
}

}  // namespace
