// Tests of conComp and concomp, checked against Boost.Graph on random graphs.
#include "concomp.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>
#include <random>

#include "catchexception.h"
#include "exception.h"

namespace {

using Edges = qnvec::Vector<std::pair<int, int>>;
using Ints = qnvec::Vector<int>;

}  // namespace

// Components are numbered from 0 in the order of their lowest node. The edges 3-1 and 1-4 join
// nodes 1, 3 and 4, which gives the labels 0, 1, 2, 1, 1 and the count 3.
TEST(ConComp, SmallGraphs) {
    Ints comp;
    Edges none;
    EXPECT_EQ(conComp(comp, 5, none, false), 5);
    EXPECT_EQ(comp, (Ints{0, 1, 2, 3, 4}));

    Edges edges{{3, 1}, {1, 4}};
    EXPECT_EQ(conComp(comp, 5, edges, false), 3);
    EXPECT_EQ(comp, (Ints{0, 1, 2, 1, 1}));
    EXPECT_EQ(edges.size(), 2u);

    // With the last argument true the edge list is consumed: it is emptied and its storage is
    // released too, as the zero capacity shows.
    EXPECT_EQ(conComp(comp, 5, edges, true), 3);
    EXPECT_TRUE(edges.empty());
    EXPECT_EQ(edges.capacity(), 0u);

    // The five labels of the previous call must be gone, since the result is sized to the node
    // count.
    EXPECT_EQ(conComp(comp, 0, none, false), 0);
    EXPECT_TRUE(comp.empty());
}

TEST(ConComp, MatchesBoostGraph) {
    std::mt19937 gen(11);
    for (int round = 0; round < 20; ++round) {
        const int n = 1 + static_cast<int>(gen() % 300);
        // From no edges up to n + 49, so both scattered and well connected graphs occur.
        // Self-loops and repeated edges can turn up and must not change the count.
        const int m = static_cast<int>(gen() % (n + 50));
        std::uniform_int_distribution<int> node(0, n - 1);
        Edges edges;
        boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> g(n);
        for (int i = 0; i < m; ++i) {
            const int a = node(gen), b = node(gen);
            edges.emplace_back(a, b);
            boost::add_edge(a, b, g);
        }
        // Boost also numbers components by their lowest vertex, so the labels can be compared
        // directly, without renumbering.
        std::vector<int> expected(n);
        const int nExpected = boost::connected_components(g, expected.data());
        Ints comp;
        SCOPED_TRACE(round);
        ASSERT_EQ(conComp(comp, n, edges, round % 2 == 0), nExpected);
        EXPECT_EQ(std::vector<int>(comp.begin(), comp.end()), expected);
    }
}

TEST(ConComp, RefusesNodesOutOfRange) {
    // Valid nodes are 0 to 4. The last list has a good edge before the bad one, so labels must not
    // change before all edges have been checked.
    const Edges bad[] = {{{0, 5}}, {{-1, 0}}, {{1, 2}, {2, 7}}};
    for (const Edges& e : bad) {
        Edges edges = e;
        Ints comp{42};
        const qnbase::Exception ex = catchException([&] { conComp(comp, 5, edges, true); });
        ASSERT_FALSE(ex.empty());
        EXPECT_EQ(ex.getMessage(0), "Node_index_out_of_range");
        EXPECT_EQ(ex.getFile(0), "concomp");
        EXPECT_EQ(comp, Ints{42});
        // A refused call must not consume the edges, even though the flag is true.
        EXPECT_EQ(edges.size(), e.size());
    }
}

// The node count comes from the size of comp, and labels start at 1. The edge 1 to 0 gives 1, 2,
// 3, because node 0 is labelled first and does not reach node 1. Edges both ways put 0 and 1 under
// one label.
TEST(ConCompDirected, ReachabilityLabels) {
    Ints comp(3, 0);
    concomp(comp, Ints{1}, Ints{0});
    EXPECT_EQ(comp, (Ints{1, 2, 3}));
    concomp(comp, Ints{0, 1}, Ints{1, 0});
    EXPECT_EQ(comp, (Ints{1, 1, 2}));
    Ints empty;
    concomp(empty, Ints{}, Ints{});
    EXPECT_TRUE(empty.empty());
}

TEST(ConCompDirected, SymmetricEdgesGiveComponents) {
    std::mt19937 gen(5);
    const int n = 200;
    std::uniform_int_distribution<int> node(0, n - 1);
    Edges edges;
    Ints from, to;
    // Each edge is entered in both directions, so reachability becomes the same as being
    // connected.
    for (int i = 0; i < 150; ++i) {
        const int a = node(gen), b = node(gen);
        edges.emplace_back(a, b);
        from.push_back(a);
        to.push_back(b);
        from.push_back(b);
        to.push_back(a);
    }
    Ints undirected, directed(n, 0);
    conComp(undirected, n, edges, false);
    concomp(directed, from, to);
    // The two functions number alike except that one starts at 0 and the other at 1.
    for (int i = 0; i < n; ++i) EXPECT_EQ(directed[i], undirected[i] + 1) << i;
}

TEST(ConCompDirected, RefusesBadInput) {
    Ints comp(3, 9);
    qnbase::Exception e = catchException([&] { concomp(comp, Ints{0, 1}, Ints{1}); });
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.getMessage(0), "Input_parameters_has_incompatible_sizes");
    e = catchException([&] { concomp(comp, Ints{0}, Ints{3}); });
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.getMessage(0), "Node_index_out_of_range");
    // Neither refused call may touch the labels.
    EXPECT_EQ(comp, (Ints{9, 9, 9}));
}
