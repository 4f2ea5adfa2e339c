// Tests of GeomReal's image lists: random associations against a dense reading of their maps,
// edge chains and orientation over small 2-D adjacencies, maps built from lists, and failures.
#include "geomreal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

#include "assoc/adjfixture.h"
#include "assoc/assoctest.h"
#include "assochistory.h"
#include "geomassoc.h"

namespace {

using qngeom::Direction;
using qngeom::Forward;
using qngeom::GeomAssoc;
using qngeom::Reverse;
using ImageList = std::vector<std::pair<int, Direction>>;
using Entries = std::vector<std::tuple<int, int, double>>;  // (output row, input column, value)

constexpr Direction F = Forward;
constexpr Direction R = Reverse;

// Map (d, d) becomes rows x cols with the entries (repeated positions summed).
void setMap(GeomAssoc& a, int d, int rows, int cols, const Entries& entries) {
    // Row, column and value go into three parallel vectors, so entry k of each describes the same
    // matrix element; the row is the output entity and the column the input entity.
    Sparse::IndexVector r, c;
    Sparse::DoubleVector v;
    for (const auto& [row, col, val] : entries) {
        r.push_back(static_cast<std::uint64_t>(row));
        c.push_back(static_cast<std::uint64_t>(col));
        v.push_back(val);
    }
    a.setAssocMapFromTriplet(d, d, r, c, v, rows, cols);
}

// The images that a plain walk over the dense map gives, per input entity in column order.
std::vector<ImageList> denseImages(const Sparse& map, bool domains) {
    const assoctest::Dense m = assoctest::dense(map);
    // In the domain map, row and column 0 stand for the outer void. Starting at 1 skips them and
    // the shift by s numbers domains from zero, so domain 2 is listed as 1.
    const int s = domains ? 1 : 0;
    // A map without columns read as domains gives 0 - 1 = -1, which the cast would turn into a
    // huge size; max keeps it at 0.
    std::vector<ImageList> out(static_cast<std::size_t>(std::max(m.n - s, 0)));
    for (int j = s; j < m.n; ++j)
        for (int i = s; i < m.m; ++i)
            if (m.val(i, j) != 0) out[static_cast<std::size_t>(j - s)].emplace_back(i - s, m.val(i, j) < 0 ? R : F);
    return out;
}

// A random 2-D association whose maps hold +1, -1, stored zeros and outer-void entries; every
// input edge has at most one image, so no chain is formed.
std::shared_ptr<GeomAssoc> randomAssoc(std::mt19937& rng, const std::vector<int>& nOut, const std::vector<int>& nIn) {
    auto a = std::make_shared<GeomAssoc>(2);
    // Of the eight equally likely draws, 0 gives -1, 1 gives +1, 2 gives a cancelling pair, and 3
    // to 7 leave the position empty.
    std::uniform_int_distribution<int> pick(0, 7);
    for (int d = 0; d <= 2; ++d) {
        // The domain map needs one more row and column than there are domains, for the outer void
        // at index 0.
        const int extra = d == 2 ? 1 : 0;
        const int rows = nOut[d] + extra, cols = nIn[d] + extra;
        Entries entries;
        for (int j = 0; j < cols; ++j) {
            // Set by the first entry of a column and read only for edges. A cancelled pair sets it
            // too, so an edge column holds either one real image, one zero or nothing.
            bool taken = false;
            for (int i = 0; i < rows; ++i) {
                const int x = pick(rng);
                if (x > 2 || (d == 1 && taken)) continue;
                taken = true;
                entries.emplace_back(i, j, x == 0 ? -1.0 : 1.0);
                // The sum 1 - 1 = 0 at this position must be read as no image, just like a
                // position without an entry.
                if (x == 2) entries.emplace_back(i, j, -1.0);  // a stored zero
            }
        }
        setMap(*a, d, rows, cols, entries);
    }
    return a;
}

// Compares both image readers with denseImages on three random parents that share one output
// geometry. The single-input form is checked against parent 0 only, the multiple-input form
// against each parent.
TEST(GeomRealImages, RandomMapsAgainstDenseReading) {
    // The fixed seed gives the same sequence of maps on each run, so the round named in a failure
    // can be repeated.
    std::mt19937 rng(25);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Counts start at 0, so maps without rows or without columns occur as well.
        std::uniform_int_distribution<int> count(0, 6);
        const std::vector<int> nOut{count(rng), count(rng), count(rng)};
        std::vector<std::shared_ptr<GeomAssoc>> maps;
        // The same nOut goes to each parent, because the parents of one history describe the same
        // output entities; only the input counts differ.
        for (int t = 0; t < 3; ++t) maps.push_back(randomAssoc(rng, nOut, {count(rng), count(rng), count(rng)}));
        const AssocHistory history(maps);

        GeomReal::SingleImages single;
        GeomReal::getRealOpSingleInputAssoc(history, single);
        ASSERT_EQ(single.size(), 3u);
        for (int d = 0; d <= 2; ++d) {
            const auto dense = denseImages(maps[0]->getAssocMapRef(d), d == 2);
            ASSERT_EQ(single[d].size(), dense.size());
            for (std::size_t k = 0; k < dense.size(); ++k) {
                // The single form keeps one image per entity. With several entries in a column the
                // one in the highest row is expected, and with none the pair -1 and Forward.
                const std::pair<int, Direction> last = dense[k].empty() ? std::pair{-1, F} : dense[k].back();
                EXPECT_EQ(single[d][k], last) << "dimension " << d << " entity " << k;
            }
        }

        // An adjacency without vertices or edges is enough here: no edge has two images to be
        // chained, and no input adjacency is passed to orient against.
        const auto outAdj = adjtest::makeAdj(adjtest::edges2(0, {}));
        GeomReal::MultipleImages multiple;
        GeomReal::getRealOpMultipleInputAssoc(history, {}, *outAdj, true, multiple);
        ASSERT_EQ(multiple.size(), 3u);
        for (int t = 0; t < 3; ++t) {
            ASSERT_EQ(multiple[t].size(), 3u);
            for (int d = 0; d <= 2; ++d)
                EXPECT_EQ(multiple[t][d], denseImages(maps[t]->getAssocMapRef(d), d == 2))
                    << "parent " << t << " dimension " << d;
        }
    }
}

// Covers reversed, cancelled and outer-void entries by hand, then calls the reader again with the
// same output object, which must not keep the earlier lists.
TEST(GeomRealImages, SingleInputReadsDomainsAndSkipsWhatRelatesNothing) {
    auto a = std::make_shared<GeomAssoc>(2);
    // Column 0 has +1 in row 1, giving 1 forward. Column 1 sums to 1 - 1 = 0, giving -1. Column 2
    // has -1 in row 0, giving 0 reversed.
    setMap(*a, 0, 2, 3, {{1, 0, 1}, {0, 1, 1}, {0, 1, -1}, {0, 2, -1}});
    setMap(*a, 1, 0, 0, {});
    // Domain 1 reversed onto domain 2, domain 2 into the outer void, the outer void to domain 1.
    setMap(*a, 2, 3, 3, {{2, 1, -1}, {0, 2, 1}, {1, 0, 1}});
    GeomReal::SingleImages out;
    GeomReal::getRealOpSingleInputAssoc(AssocHistory(a), out);
    EXPECT_EQ(out[0], (ImageList{{1, F}, {-1, F}, {0, R}}));
    EXPECT_TRUE(out[1].empty());
    EXPECT_EQ(out[2], (ImageList{{1, R}, {-1, F}}));

    // An empty association of two dimensions has no entities at all.
    GeomReal::getRealOpSingleInputAssoc(AssocHistory(std::make_shared<GeomAssoc>(2)), out);
    // There is still one list per dimension 0, 1 and 2, each of them empty.
    EXPECT_EQ(out, GeomReal::SingleImages(3));
}

TEST(GeomRealImages, MappingFromListsMarksMissingImages) {
    // The first argument has one list per dimension, indexed by input entity, and the second the
    // output counts. Four lists make a 3-D association. Domain counts leave out the outer void, so
    // two output domains give a map of three rows.
    const auto map = GeomReal::geomAssocFromMapping({{2, -1, 0}, {1, 0}, {0, -1, 1}, {1, -1}}, {3, 2, 2, 2});
    ASSERT_EQ(map->getSdim(), 3);
    auto denseOf = [](int m, int n, std::vector<std::pair<int, int>> entries) {
        assoctest::Dense d(m, n);
        for (auto [i, j] : entries) d.add(i, j, 1.0);
        return d;
    };
    // Input vertex 1 has image -1, so its column stays empty; vertices 0 and 2 go to rows 2 and 0.
    assoctest::expectSame(map->getAssocMapRef(0), denseOf(3, 3, {{2, 0}, {0, 2}}));
    assoctest::expectSame(map->getAssocMapRef(1), denseOf(2, 2, {{1, 0}, {0, 1}}));
    assoctest::expectSame(map->getAssocMapRef(2), denseOf(2, 3, {{0, 0}, {1, 2}}));
    // Input domain 1 becomes output domain 2, input domain 2 the outer void.
    assoctest::expectSame(map->getAssocMapRef(3), denseOf(3, 3, {{0, 0}, {2, 1}, {0, 2}}));

    // Reading the built association back must return the lists it came from, with -1 both for an
    // empty column and for a domain sent to the outer void.
    GeomReal::SingleImages out;
    GeomReal::getRealOpSingleInputAssoc(AssocHistory(map), out);
    EXPECT_EQ(out[2], (ImageList{{0, F}, {-1, F}, {1, F}}));  // face 1 has no image
    EXPECT_EQ(out[3], (ImageList{{1, F}, {-1, F}}));

    // One list but no output count is refused by the function itself.
    adjtest::thrown("Tavrel_assertion_failure", "geomreal", [] { GeomReal::geomAssocFromMapping({{0}}, {}); });
    // Domain index 2 is placed in row 3, but two output domains give only rows 0 to 2, so the
    // error comes from the sparse matrix.
    adjtest::thrown("Array_size_mismatch", "sparse", [] { GeomReal::geomAssocFromMapping({{0}, {2}}, {1, 2}); });
}

// Input: edge 0 from vertex 0 to vertex 1. Output: edge 0 from 3 to 4 apart, edge 1 unused,
// and the chain 2 -> 1 -> 0 over edges 3 and 2.
struct ChainFixture {
    std::shared_ptr<qngeom::DomAdj> in = adjtest::makeAdj(adjtest::edges2(2, {{0, 1}}));
    std::shared_ptr<qngeom::DomAdj> out = adjtest::makeAdj(adjtest::edges2(5, {{3, 4}, {4, 0}, {1, 0}, {2, 1}}));

    // The history of the input edge split into output edges 0, 2 and 3, with the vertex images.
    AssocHistory history(const Entries& edges, const Entries& vertices) const {
        auto a = std::make_shared<GeomAssoc>(2);
        setMap(*a, 0, 5, 2, vertices);
        setMap(*a, 1, 4, 1, edges);
        setMap(*a, 2, 2, 2, {{0, 0, 1}, {1, 1, 1}});
        return AssocHistory(a);
    }
    // Returns the image list of input edge 0 for parent 0. Without the input adjacency there are
    // no edge ends to compare, so the orient flag then has no effect.
    ImageList edgeImages(const AssocHistory& h, bool orient, bool withInputAdjacency) const {
        GeomReal::MultipleImages images;
        std::vector<std::shared_ptr<qngeom::DomAdj>> inputs;
        if (withInputAdjacency) inputs.push_back(in);
        GeomReal::getRealOpMultipleInputAssoc(h, inputs, *out, orient, images);
        return images.at(0).at(1).at(0);
    }
};

// Images that join end to end must be listed in walking order, not by edge number. Edge 3 ends at
// vertex 1, where edge 2 starts, so 3 comes before 2, while the separate edge 0 forms a component
// of its own.
TEST(GeomRealImages, SplitEdgeBecomesChainsInComponentOrder) {
    const ChainFixture fx;
    struct Case {
        const char* name;
        Entries edges;
        Entries vertices;
        ImageList expected;
    };
    // In the first case input vertices 0 and 1 go to 2 and 0, which agrees with the walk 2, 1, 0.
    // The second has no vertex images, so the order follows the signs alone. In the third the ends
    // go to 0 and 2, so the list of the first case is turned round and each direction flipped.
    const std::vector<Case> cases{
        {"chain kept", {{0, 0, -1}, {2, 0, 1}, {3, 0, 1}}, {{2, 0, 1}, {0, 1, 1}}, {{0, R}, {3, F}, {2, F}}},
        {"chain reversed", {{0, 0, 1}, {2, 0, -1}, {3, 0, -1}}, {}, {{0, F}, {2, R}, {3, R}}},
        // The ends' images swapped: the whole list runs against the input edge.
        {"list reversed", {{0, 0, -1}, {2, 0, 1}, {3, 0, 1}}, {{0, 0, 1}, {2, 1, 1}}, {{2, R}, {3, R}, {0, F}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fx.edgeImages(fx.history(c.edges, c.vertices), true, true), c.expected);
    }
}

TEST(GeomRealImages, ImageRunningAgainstItsEdge) {
    const auto in = adjtest::makeAdj(adjtest::edges2(2, {{0, 1}}));
    const auto out = adjtest::makeAdj(adjtest::edges2(2, {{0, 1}}));
    auto a = std::make_shared<GeomAssoc>(2);
    // Output edge 0 runs from vertex 0 to vertex 1, that is from the image of the input edge's end
    // to the image of its start. Oriented, it must read Reverse although the map holds +1.
    setMap(*a, 0, 2, 2, {{1, 0, 1}, {0, 1, 1}});  // the ends' images swapped
    setMap(*a, 1, 1, 1, {{0, 0, 1}});
    setMap(*a, 2, 2, 2, {{0, 0, 1}, {1, 1, 1}});
    const AssocHistory history(a);
    struct Case {
        bool orient;
        bool withInputAdjacency;
        Direction expected;
    };
    // The direction changes only with both the flag and the input adjacency; with either one
    // missing the sign of the map stands.
    for (const Case& c : std::vector<Case>{{true, true, R}, {false, true, F}, {true, false, F}}) {
        SCOPED_TRACE(std::string("orient ") + (c.orient ? "on" : "off") + ", input adjacency " +
                     (c.withInputAdjacency ? "given" : "absent"));
        GeomReal::MultipleImages images;
        std::vector<std::shared_ptr<qngeom::DomAdj>> inputs;
        if (c.withInputAdjacency) inputs.push_back(in);
        GeomReal::getRealOpMultipleInputAssoc(history, inputs, *out, c.orient, images);
        EXPECT_EQ(images[0][1][0], (ImageList{{0, c.expected}}));
        // Orientation concerns edges only, so the vertex images are the same in all three cases.
        EXPECT_EQ(images[0][0], (std::vector<ImageList>{{{1, F}}, {{0, F}}}));
    }
}

TEST(GeomRealImages, NoParentsGiveNothing) {
    const auto adj = adjtest::makeAdj(adjtest::edges2(2, {{0, 1}}));
    GeomReal::MultipleImages out;
    // An input adjacency is passed although the history has no parent; the result is still an
    // empty list and no failure.
    GeomReal::getRealOpMultipleInputAssoc(AssocHistory(std::vector<AssocHistory::Entry>{}), {adj}, *adj, true, out);
    EXPECT_TRUE(out.empty());
}

TEST(GeomRealImages, BrokenOrientationFails) {
    using adjtest::edges2;
    struct Case {
        const char* name;
        adjtest::Topo in, out;
        Entries edges, vertices;
        const char* key;
    };
    // In the no-verdict row the ends go to vertices 2 and 3, which output edge 0 from 0 to 1 does
    // not touch. In the next row edge 0 starts at the image of the start and edge 1 at the image
    // of the end, so the two images contradict each other.
    const std::vector<Case> cases{
        {"closed input edge", edges2(1, {{0, 0}}), edges2(2, {{0, 1}}), {{0, 0, 1}}, {{0, 0, 1}},
         "Tavrel_assertion_failure"},
        {"closed output edge", edges2(2, {{0, 1}}), edges2(1, {{0, 0}}), {{0, 0, 1}}, {{0, 0, 1}, {0, 1, 1}},
         "Tavrel_assertion_failure"},
        {"vertex with two images", edges2(2, {{0, 1}}), edges2(2, {{0, 1}}), {{0, 0, 1}},
         {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, "Tavrel_assertion_failure"},
        {"no verdict", edges2(2, {{0, 1}}), edges2(4, {{0, 1}}), {{0, 0, 1}}, {{2, 0, 1}, {3, 1, 1}},
         "Tavrel_assertion_failure"},
        {"along and against", edges2(2, {{0, 1}}), edges2(4, {{0, 1}, {2, 3}}), {{0, 0, 1}, {1, 0, 1}},
         {{0, 0, 1}, {2, 1, 1}}, "Internal_geometry_error"},
        {"output edge outside the adjacency", edges2(2, {{0, 1}}), edges2(2, {{0, 1}}), {{1, 0, 1}},
         {{0, 0, 1}, {1, 1, 1}}, "Internal_geometry_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = adjtest::makeAdj(c.in), out = adjtest::makeAdj(c.out);
        auto a = std::make_shared<GeomAssoc>(2);
        // The row counts, four vertices and two edges, are fixed for all cases and may exceed the
        // output adjacency. That is how the last case can name output edge 1 where the adjacency
        // has only edge 0.
        setMap(*a, 0, 4, c.in.nVtx, c.vertices);
        setMap(*a, 1, 2, 1, c.edges);
        setMap(*a, 2, 2, 2, {});
        GeomReal::MultipleImages images;
        adjtest::thrown(c.key, "geomreal",
                        [&] { GeomReal::getRealOpMultipleInputAssoc(AssocHistory(a), {in}, *out, true, images); });
    }
}

}  // namespace
