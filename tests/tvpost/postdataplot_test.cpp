// Tests of PostDataPlot::generateRenderData: groups against brute force, boundary facets,
// vertex elements, normals, the same answers on one thread and on several, and the checks of
// the result data before anything is written.
#include "postdataplot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "exception.h"
#include "parallel.h"
#include "postfixtures.h"
#include "standinrecorder.h"

using qndatacarrier::PostDataInfo;
using qndatacarrier::PostDataObject;

namespace {

// The type 4, flags 3, identifier 17 and name set here are arbitrary marks:
// TwoGroupsOfTheSquareMatchBruteForce looks for the same values after rendering to show that they
// are kept.
std::shared_ptr<PostDataObject> emptyObject() {
    PostDataInfo info;
    info.setIndex(static_cast<PostDataInfo::DataType>(1), 0);
    auto object = std::make_shared<PostDataObject>(static_cast<PostDataObject::Type>(4), info, 3);
    object->setObjectID(17);
    object->setProperty("name", "field");
    return object;
}

// Group k as brute force sees it: the points of the group in order and the elements of data
// whose nodes all lie in it, renumbered.
struct Expected {
    std::vector<int> points;
    std::vector<std::vector<int>> elements;  // rows of nodes
    std::vector<int> elementsOf;             // the fixture's element numbers
};

// Reference answer for group k, kept simple rather than fast. With grouping {0, 1, 0} and k = 0
// the points are {0, 2} and local maps 0 to 0 and 2 to 1; an element with nodes (0, 1, 2) is
// dropped because node 1 has no local number. An empty grouping puts all points into the group
// whatever k is. data needs at least one row in P and in T.
Expected bruteForce(const PostData& data, int k) {
    Expected e;
    const auto& g = data.getGrouping();
    std::map<int, int> local;
    for (std::size_t i = 0; i < data.getP()[0].size(); ++i)
        if (g.empty() || g[i] == k) {
            local[static_cast<int>(i)] = static_cast<int>(e.points.size());
            e.points.push_back(static_cast<int>(i));
        }
    const auto& t = data.getT();
    // One row per node row is made up front, so a group without elements still compares equal to
    // an object that holds that many empty rows.
    e.elements.assign(t.size(), {});
    for (std::size_t c = 0; c < t[0].size(); ++c) {
        bool in = true;
        for (const auto& row : t) in = in && local.count(row[c]);
        if (!in) continue;
        // Gets one entry per kept element, so its length is the element count of the group, which
        // expectGroupsMatch uses as its loop bound.
        e.elementsOf.push_back(static_cast<int>(c));
        for (std::size_t r = 0; r < t.size(); ++r) e.elements[r].push_back(local[t[r][c]]);
    }
    return e;
}

// Compares with exact equality: coordinates have to be plain copies, and data values must equal
// the source value times x computed the same way. Points have to appear in the order of the source
// arrays, since bruteForce numbers them so.
void expectGroupsMatch(const PostData& data, const PostDataObject& object, double x) {
    const int groups = object.getGroups();
    for (int k = 0; k < groups; ++k) {
        SCOPED_TRACE("group " + std::to_string(k));
        const Expected e = bruteForce(data, k);
        const auto& v = object.getVertices(k);
        ASSERT_EQ(v.size(), data.getP().size());
        for (std::size_t r = 0; r < v.size(); ++r) {
            ASSERT_EQ(v[r].size(), e.points.size());
            for (std::size_t i = 0; i < e.points.size(); ++i)
                EXPECT_EQ(v[r][i], data.getP()[r][static_cast<std::size_t>(e.points[i])]);
        }
        EXPECT_EQ(object.getElementIndices(k), e.elements);
        const auto& d = *object.getGroup(k).data;
        ASSERT_EQ(d.size(), data.getD().size());
        for (std::size_t r = 0; r < d.size(); ++r)
            for (std::size_t i = 0; i < e.points.size(); ++i)
                EXPECT_EQ(d[r][i], data.getD()[r][static_cast<std::size_t>(e.points[i])] * x);
        // The lowest element using each vertex.
        std::vector<int> lowest(e.points.size(), -1);
        // Elements are visited in ascending order and an entry is written only while it is
        // negative, so the first element to use a vertex wins. Segments (0, 1) and (1, 2) give {0,
        // 0, 1}. A vertex that no kept element uses stays at -1, and the numbers are those within
        // the group, not those of the source data.
        for (std::size_t c = 0; c < e.elementsOf.size(); ++c)
            for (const auto& row : e.elements)
                if (lowest[static_cast<std::size_t>(row[c])] < 0) lowest[static_cast<std::size_t>(row[c])] = static_cast<int>(c);
        EXPECT_EQ(object.getVertexElems(k), lowest);
    }
}

// The boundary facets of a group as brute force finds them: each element's facets (as the
// facet table orders them) met once, in element order, as sorted node sets.
std::vector<std::vector<int>> sortedColumns(const std::vector<std::vector<int>>& rows) {
    std::vector<std::vector<int>> out;
    if (rows.empty()) return out;
    for (std::size_t c = 0; c < rows[0].size(); ++c) {
        std::vector<int> f;
        for (const auto& r : rows) f.push_back(r[c]);
        // Sorting the nodes of a facet drops its winding and its starting node, so (2, 0) and (0,
        // 2) become the same key. The order of the facets themselves is left alone, which lets
        // callers compare that too.
        std::sort(f.begin(), f.end());
        out.push_back(f);
    }
    return out;
}

// Counts how many elements use each facet and keeps those used once. The triangles (0, 1, 2) and
// (0, 2, 3) give the keys {0, 1}, {1, 2}, {0, 2}, {0, 2}, {2, 3}, {0, 3}; {0, 2} is counted twice
// and falls out, the other four remain in that order. The number of node rows selects the facet
// table: 2 for segments, 3 for triangles, 4 for tetrahedra.
std::vector<std::vector<int>> bruteBoundary(const std::vector<std::vector<int>>& elements) {
    const std::size_t n = elements.size();
    std::vector<std::vector<int>> facets;
    std::vector<std::vector<std::size_t>> table;
    if (n == 2) table = {{0}, {1}};
    if (n == 3) table = {{0, 1}, {1, 2}, {2, 0}};
    if (n == 4) table = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};
    std::map<std::vector<int>, int> uses;
    std::vector<std::vector<int>> order;
    for (std::size_t c = 0; c < elements[0].size(); ++c)
        for (const auto& f : table) {
            std::vector<int> key;
            for (std::size_t j : f) key.push_back(elements[j][c]);
            std::sort(key.begin(), key.end());
            ++uses[key];
            order.push_back(key);
        }
    // A second pass is needed because a count is final only after the last element. The order list
    // may hold a key twice, but such a key has a count above one, so no facet is returned twice.
    for (const auto& key : order)
        if (uses[key] == 1) facets.push_back(key);
    return facets;
}

// data with its elements in a shuffled order and its points renumbered at random, so that
// neighbouring elements and points lie far apart in the arrays.
PostData shuffled(PostData data, unsigned seed) {
    // The generator is seeded by the caller, so a failing case comes back on the next run. data
    // was taken by value, which leaves the caller's mesh as it is.
    std::mt19937 gen(seed);
    auto& p = data.getP();
    const std::size_t n = p[0].size();
    std::vector<int> to(n);
    std::iota(to.begin(), to.end(), 0);
    std::shuffle(to.begin(), to.end(), gen);
    // Moves the value of old point i to slot to[i]: with to = {2, 0, 1} the row {a, b, c} becomes
    // {b, c, a}. The copy is needed because writing in place would overwrite values not yet read.
    // Coordinates, D rows and grouping must go through the same permutation, or points would swap
    // their data; each row must hold n values.
    const auto move = [&](auto& row) {
        auto copy = row;
        for (std::size_t i = 0; i < n; ++i) row[static_cast<std::size_t>(to[i])] = copy[i];
    };
    for (auto& row : p) move(row);
    for (auto& row : data.getD()) move(row);
    move(data.getGrouping());
    auto& t = data.getT();
    std::vector<std::size_t> order(t[0].size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), gen);
    // All node rows use the same element order, so the nodes of an element stay together, and each
    // node is translated through to. The order of nodes within an element does not change, so its
    // orientation survives.
    for (auto& row : t) {
        auto copy = row;
        for (std::size_t e = 0; e < order.size(); ++e) row[e] = to[static_cast<std::size_t>(copy[order[e]])];
    }
    return data;
}

// Compares bit for bit in effect, with no tolerance: a result that depended on how work is split
// between threads, such as a sum taken in another order, would show up here.
void expectSameRenderData(const PostDataObject& a, const PostDataObject& b) {
    ASSERT_EQ(a.getGroups(), b.getGroups());
    for (int k = 0; k < a.getGroups(); ++k) {
        SCOPED_TRACE("group " + std::to_string(k));
        EXPECT_EQ(a.getVertices(k), b.getVertices(k));
        EXPECT_EQ(a.getElementIndices(k), b.getElementIndices(k));
        EXPECT_EQ(*a.getGroup(k).data, *b.getGroup(k).data);
        EXPECT_EQ(a.getBoundaryIndices(k), b.getBoundaryIndices(k));
        EXPECT_EQ(a.getVertexElems(k), b.getVertexElems(k));
        // Presence is compared first, as a fatal check, so that the normals are read only where
        // both objects have them.
        ASSERT_EQ(static_cast<bool>(a.getGroup(k).normals), static_cast<bool>(b.getGroup(k).normals));
        if (a.getGroup(k).normals) {
            EXPECT_EQ(a.getNormals(k), b.getNormals(k));
            EXPECT_EQ(a.getNormalIndices(k), b.getNormalIndices(k));
        }
    }
}

}  // namespace

// Meshes large enough for the parallel passes: every team size gives the answer of one
// thread, and that answer matches brute force (boundary facets in element order included).
TEST(PostDataPlot, LargeMeshesGiveTheSameAnswerOnEveryTeamSize) {
    // Without a grouping, all points belong to group 0 and no element is lost between groups.
    const auto oneGroup = [](PostData d) {
        d.getGrouping().clear();
        return d;
    };
    // A third coordinate sin(3x) y bends the flat square, so the triangles lie in space and the
    // comparison covers normals as well. It is computed from the coordinates of the point itself,
    // so it gives the same surface for a shuffled mesh.
    const auto inSpace = [](PostData d) {
        auto& p = d.getP();
        p.push_back({});
        for (std::size_t i = 0; i < p[0].size(); ++i) p[2].push_back(std::sin(3 * p[0][i]) * p[1][i]);
        return d;
    };
    struct Case {
        const char* name;
        PostData data;
    };
    // square(120) has 121 x 121 = 14641 points and 28800 triangles, cube(16) has 17^3 = 4913
    // points and 6 x 16^3 = 24576 tetrahedra.
    const Case cases[] = {
        {"square, one group", oneGroup(postfixtures::square(120))},
        {"square, two groups", postfixtures::square(120)},
        {"shuffled square, two groups", shuffled(postfixtures::square(120), 3)},
        {"curved surface in space, two groups", inSpace(shuffled(postfixtures::square(120), 5))},
        {"cube, one group", oneGroup(postfixtures::cube(16))},
        {"shuffled cube, two groups", shuffled(postfixtures::cube(16), 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<PostDataObject> serial = emptyObject();
        {
            // The inner block ends the lifetime of this team size before the loop below chooses
            // its own.
            const qnbase::ScopedTeamSize team(1);
            PostDataPlot::generateRenderData(c.data, serial, 1.5);
        }
        // 0 stands for no override: no ScopedTeamSize is made and the call runs with the default
        // team.
        for (const int threads : {2, 3, 0}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            std::unique_ptr<qnbase::ScopedTeamSize> team;
            if (threads > 0) team = std::make_unique<qnbase::ScopedTeamSize>(threads);
            auto object = emptyObject();
            PostDataPlot::generateRenderData(c.data, object, 1.5);
            expectSameRenderData(*serial, *object);
        }
        // Only the serial object is held against brute force; the others were found equal to it
        // above. The boundary columns are not sorted among themselves, so their element order is
        // part of the check.
        expectGroupsMatch(c.data, *serial, 1.5);
        for (int k = 0; k < serial->getGroups(); ++k) {
            SCOPED_TRACE("group " + std::to_string(k));
            EXPECT_EQ(sortedColumns(serial->getBoundaryIndices(k)), bruteBoundary(serial->getElementIndices(k)));
        }
    }
}

// An open fan of 39 triangles around one point puts 78 facet occurrences behind that point:
// the two outer spokes among them are boundary, with the rim, the inner spokes are shared.
TEST(PostDataPlot, OpenFanAroundOnePointHasItsRimAndOuterSpokesAsBoundary) {
    // With 40 outer points and a loop that stops one short, the triangles are (0, 1, 2) to (0, 39,
    // 40). The one that would join 40 back to 1 is left out, which keeps the fan open. The
    // boundary is 39 rim edges plus the spokes to points 1 and 40, so 41 = spokes + 1 facets.
    constexpr int spokes = 40;
    PostData data;
    data.getP() = {{0}, {0}};
    for (int k = 0; k < spokes; ++k) {
        data.getP()[0].push_back(std::cos(2 * M_PI * k / spokes));
        data.getP()[1].push_back(std::sin(2 * M_PI * k / spokes));
    }
    data.getT().assign(3, {});
    for (int k = 0; k + 1 < spokes; ++k) {
        data.getT()[0].push_back(0);
        data.getT()[1].push_back(1 + k);
        data.getT()[2].push_back(2 + k);
    }
    auto object = emptyObject();
    PostDataPlot::generateRenderData(data, object, 1.0);
    const auto& b = object->getBoundaryIndices(0);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].size(), static_cast<std::size_t>(spokes + 1));
    EXPECT_EQ(sortedColumns(b), bruteBoundary(object->getElementIndices(0)));
}

TEST(PostDataPlot, TwoGroupsOfTheSquareMatchBruteForce) {
    const PostData data = postfixtures::square();
    auto object = emptyObject();
    // The object already holds a group of other vertices. Finding exactly two groups afterwards
    // shows that rendering replaces the old groups and does not add to them.
    object->addVertices(std::make_shared<std::vector<std::vector<double>>>(2, std::vector<double>{9.0}));
    PostDataPlot::generateRenderData(data, object, 2.5);
    ASSERT_EQ(object->getGroups(), 2);
    expectGroupsMatch(data, *object, 2.5);
    // Type, layout, flags, identifier and properties are kept.
    EXPECT_EQ(object->getType(), 4);
    EXPECT_EQ(object->info().getIndex(static_cast<PostDataInfo::DataType>(1)), 0);
    EXPECT_EQ(object->getFlags(), 3);
    EXPECT_EQ(object->getObjectID(), 17);
    EXPECT_EQ(object->getProperty("name"), "field");
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sortedColumns(object->getBoundaryIndices(k)), bruteBoundary(object->getElementIndices(k)));
        EXPECT_FALSE(object->getGroup(k).normals);  // triangles in the plane
    }
}

TEST(PostDataPlot, OneGroupSquareBoundaryIsItsPerimeter) {
    PostData data = postfixtures::square();
    data.getGrouping().clear();
    auto object = emptyObject();
    PostDataPlot::generateRenderData(data, object, 1.0);
    ASSERT_EQ(object->getGroups(), 1);
    expectGroupsMatch(data, *object, 1.0);
    const auto& b = object->getBoundaryIndices(0);
    ASSERT_EQ(b.size(), 2u);
    // Four sides of 20 cells give 80 boundary segments.
    ASSERT_EQ(b[0].size(), 80u);
    const auto& v = object->getVertices(0);
    std::set<std::pair<int, int>> seen;
    // Each segment must lie on one side, be one cell (1 / 20 = 0.05) long and be new as an
    // unordered pair. Eighty distinct segments that pass this cover the perimeter once. The exact
    // comparisons hold because points in one grid column or row get their coordinate from the same
    // division, and 0 / 20 and 20 / 20 are exact.
    for (std::size_t s = 0; s < 80; ++s) {
        const int a = b[0][s], c = b[1][s];
        const double xa = v[0][a], ya = v[1][a], xc = v[0][c], yc = v[1][c];
        const bool onSide = (xa == xc && (xa == 0 || xa == 1)) || (ya == yc && (ya == 0 || ya == 1));
        EXPECT_TRUE(onSide) << s;
        EXPECT_NEAR(std::hypot(xa - xc, ya - yc), 0.05, 1e-15);
        EXPECT_TRUE(seen.insert({std::min(a, c), std::max(a, c)}).second);
    }
}

TEST(PostDataPlot, CubeFacesAreTheSurfaceFacingOut) {
    PostData data = postfixtures::cube();
    data.getGrouping().clear();
    auto object = emptyObject();
    PostDataPlot::generateRenderData(data, object, 1.0);
    ASSERT_EQ(object->getGroups(), 1);
    expectGroupsMatch(data, *object, 1.0);
    const auto& v = object->getVertices(0);
    const auto& b = object->getBoundaryIndices(0);
    ASSERT_EQ(b.size(), 3u);
    // Six faces of 8 x 8 cells, each cell face cut into two triangles: 768 in all.
    ASSERT_EQ(b[0].size(), 6u * 64u * 2u);
    EXPECT_EQ(sortedColumns(b), bruteBoundary(object->getElementIndices(0)));
    for (std::size_t f = 0; f < b[0].size(); ++f) {
        std::array<std::array<double, 3>, 3> q{};
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t r = 0; r < 3; ++r) q[j][r] = v[r][static_cast<std::size_t>(b[j][f])];
        const std::array<double, 3> u{q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]};
        const std::array<double, 3> w{q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]};
        const std::array<double, 3> n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        double out = 0;
        // n is the cross product of two edges, so its sign follows the winding. Its dot product
        // with the vector from the cube's centre (0.5, 0.5, 0.5) to the centroid of the facet is
        // positive when the facet faces out; swapping two nodes would flip it.
        for (std::size_t r = 0; r < 3; ++r) out += n[r] * ((q[0][r] + q[1][r] + q[2][r]) / 3 - 0.5);
        EXPECT_GT(out, 0) << f;
    }
    // The fixture's tetrahedra are all positively oriented.
    const auto& t = data.getT();
    const auto& p = data.getP();
    // Rows of m are the edges from node 0 to the other three. For the corners (0, 0, 0), (1, 0,
    // 0), (0, 1, 0), (0, 0, 1) m is the identity and det is 1. A negative element in the fixture
    // would turn its facets round, so this check tells a fixture fault from a rendering fault.
    for (std::size_t e = 0; e < t[0].size(); ++e) {
        double m[3][3];
        for (int j = 0; j < 3; ++j)
            for (int r = 0; r < 3; ++r) m[j][r] = p[r][t[j + 1][e]] - p[r][t[0][e]];
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        ASSERT_GT(det, 0) << e;
    }
}

TEST(PostDataPlot, FlatPatchInSpaceHasItsPlanesNormals) {
    PostData data = postfixtures::square(6);
    auto& p = data.getP();
    // The plane z = 0.3 x - 0.4 y + 1, normal (-0.3, 0.4, 1) / |.|.
    p.push_back({});
    for (std::size_t i = 0; i < p[0].size(); ++i) p[2].push_back(0.3 * p[0][i] - 0.4 * p[1][i] + 1);
    auto object = emptyObject();
    PostDataPlot::generateRenderData(data, object, 1.0);
    const double len = std::sqrt(0.09 + 0.16 + 1);
    // The patch comes in two groups, but both lie in the same plane, so the expected normal is the
    // same for all vertices, including those where the groups part. Normals are stored one per
    // vertex, hence the identity as their index list.
    for (int k = 0; k < object->getGroups(); ++k) {
        const auto& nrm = object->getNormals(k);
        ASSERT_EQ(nrm.size(), 3u);
        const std::size_t nv = object->getVertices(k)[0].size();
        std::vector<int> identity(nv);
        for (std::size_t i = 0; i < nv; ++i) identity[i] = static_cast<int>(i);
        EXPECT_EQ(object->getNormalIndices(k), identity);
        for (std::size_t i = 0; i < nv; ++i) {
            EXPECT_NEAR(nrm[0][i], -0.3 / len, 1e-6);
            EXPECT_NEAR(nrm[1][i], 0.4 / len, 1e-6);
            EXPECT_NEAR(nrm[2][i], 1 / len, 1e-6);
        }
    }
}

// The number of groups is the largest grouping value plus one, here 3, so the values 0 and 1 that
// no point carries still yield groups with an empty coordinate row. Of the segments' end nodes, 1
// is used twice and drops out, which leaves 0 and 2 as a single boundary row.
TEST(PostDataPlot, AbsentGroupValueGivesEmptyGroupAndSegmentsEndNodes) {
    // Three points on a line in groups 0 and 2, two segments.
    PostData data;
    data.getP() = {{0, 1, 2}};
    data.getT() = {{0, 1}, {1, 2}};
    data.getGrouping() = {2, 2, 2};
    auto object = emptyObject();
    PostDataPlot::generateRenderData(data, object, 1.0);
    ASSERT_EQ(object->getGroups(), 3);
    EXPECT_TRUE(object->getVertices(0)[0].empty());
    EXPECT_TRUE(object->getVertices(1)[0].empty());
    EXPECT_EQ(object->getElementIndices(2), (std::vector<std::vector<int>>{{0, 1}, {1, 2}}));
    EXPECT_EQ(object->getBoundaryIndices(2), (std::vector<std::vector<int>>{{0, 2}}));
    EXPECT_EQ(object->getVertexElems(2), (std::vector<int>{0, 0, 1}));
}

TEST(PostDataPlot, FaultyArraysAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        void (*spoil)(PostData&);
        const char* array;
    };
    // square() has 21 x 21 = 441 points, so 441 is the first node index out of range. For the
    // largest int, the value plus one would no longer fit into an int. The third member is the
    // place the exception has to name: the row alone for a wrong length, row and position for a
    // wrong value.
    const Case cases[] = {
        {"short P row", [](PostData& d) { d.getP()[1].pop_back(); }, "P[1]"},
        {"short T row", [](PostData& d) { d.getT()[2].pop_back(); }, "T[2]"},
        {"T index past the points", [](PostData& d) { d.getT()[1][5] = 441; }, "T[1][5]"},
        {"negative T index", [](PostData& d) { d.getT()[0][0] = -1; }, "T[0][0]"},
        {"grouping of another length", [](PostData& d) { d.getGrouping().pop_back(); }, "grouping"},
        {"grouping value near 2^31", [](PostData& d) { d.getGrouping()[3] = std::numeric_limits<int>::max(); },
         "grouping[3]"},
        {"negative grouping value", [](PostData& d) { d.getGrouping()[7] = -2; }, "grouping[7]"},
        {"short D row", [](PostData& d) { d.getD()[4].resize(100); }, "D[4]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostData data = postfixtures::square();
        c.spoil(data);
        auto object = emptyObject();
        // A group with a known vertex is put in beforehand, so the checks after the catch can tell
        // an untouched object from one that was cleared or partly filled.
        object->addVertices(std::make_shared<std::vector<std::vector<double>>>(1, std::vector<double>{4.0}));
        try {
            PostDataPlot::generateRenderData(data, object, 1.0);
            // Not fatal, so the state of the object is still checked when the faulty data is
            // accepted.
            ADD_FAILURE() << "accepted";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Invalid_post_data");
            EXPECT_EQ(e.getFile(0), "postdataplot");
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), "Array");
            EXPECT_EQ(e.getParamSecond(0, 0), c.array);
        }
        ASSERT_EQ(object->getGroups(), 1);
        EXPECT_EQ(object->getVertices(0), (std::vector<std::vector<double>>{{4.0}}));
        EXPECT_EQ(object->getObjectID(), 17);
    }
}

TEST(PostDataPlot, LogsItsArgumentsByIdentity) {
    auto& rec = qnpost::standin::recorder();
    // The earlier tests render through the same recorder; without this reset the log would hold
    // more than the one entry expected.
    rec.reset();
    const PostData data = postfixtures::square(2);
    auto object = emptyObject();
    PostDataPlot::generateRenderData(data, object, 0.5);
    const auto log = rec.entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].op, "generateRenderData");
    EXPECT_EQ(log[0].args, "#1, #2, 0.5=0x3FE0000000000000");
    rec.reset();
}
