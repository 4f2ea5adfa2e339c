// Tests of the entity extraction of Geom3Part on the kernel's table part: the closure against a
// brute force over the table, the domain groups against Boost.Graph, coordinates, Euler
// characteristics and checksums of extracted cubes, the association, and refused selections.
#include "geom3part.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "geomassoc.h"
#include "real/cubegrid.h"
#include "real/parttables.h"

namespace {

using namespace parttest;
using adjtest::thrown;
using Lists = std::vector<std::vector<int>>;

// The closure of the selection read straight from the table: what each selected entity brings
// one or more dimensions down, with the interior rules when keepInterior is false.
std::vector<std::set<int>> bruteClosure(const Part3Table& t, const Lists& sel, bool keepInterior) {
    // Voids carry negative labels and the exterior carries 0; both fold into region 0, so
    // selecting 0 also reaches the faces of inner voids. Label -1 gives 0, label 2 stays 2.
    auto region = [](int label) { return label < 1 ? 0 : label; };
    // One ordered set per dimension: duplicates in the selection vanish and the numbers come out
    // ascending, which is the order expectExtraction demands of the returned maps.
    std::vector<std::set<int>> in(4);
    // (entity, value) of dimension f adjacent to entity m of dimension e.
    auto adjacent = [&](int e, int m, int f) {
        // The same entity may be pushed more than once, for example an edge from each of its
        // faces. The caller inserts into a set, so repeats do no harm.
        std::vector<std::pair<int, int>> out;
        std::vector<int> faces;
        // A face with region m on both sides is listed once. For an edge (e = 1) the face list
        // stays empty and just the last block of the lambda contributes.
        if (e == 3) {
            for (std::size_t i = 0; i < t.faces.size(); ++i)
                if (region(t.faces[i].up) == m || region(t.faces[i].down) == m) faces.push_back(static_cast<int>(i));
        } else if (e == 2) {
            faces.push_back(m);
        }
        if (f == 2) {
            for (int x : faces) out.emplace_back(x, 1);
            return out;
        }
        for (int x : faces)
            for (const auto& [edge, value] : t.faces[static_cast<std::size_t>(x)].edges) {
                const Part3Table::Edge& row = t.edges[static_cast<std::size_t>(edge)];
                // Reached from a domain, an edge counts with 1 even where its face lists it with
                // 2. Without the interior a face therefore drops such an edge, but a domain still
                // brings it.
                if (f == 1) out.emplace_back(edge, e == 3 ? 1 : value);
                // A start of -1 marks an edge without vertices. The end points get 1 whatever the
                // edge's own value is, so the ends of an edge dropped for its value 2 still come
                // in with the face.
                if (f == 0 && row.start >= 0) {
                    out.emplace_back(row.start, 1);
                    out.emplace_back(row.end, 1);
                }
            }
        // Vertices also name faces directly; without this pass a vertex that lies in the face but
        // on none of its edges would be missed.
        if (f == 0)
            for (std::size_t v = 0; v < t.vertices.size(); ++v)
                for (int x : faces)
                    if (std::count(t.vertices[v].faces.begin(), t.vertices[v].faces.end(), x)) out.emplace_back(static_cast<int>(v), 1);
        // Isolated edges and vertices are tied to a domain by their own label and not through a
        // face, so the loops over faces cannot find them.
        if (e == 3) {
            for (std::size_t i = 0; i < t.edges.size(); ++i) {
                const Part3Table::Edge& row = t.edges[i];
                if (!row.isolated || region(row.domain) != m) continue;
                if (f == 1) out.emplace_back(static_cast<int>(i), 1);
                if (f == 0 && row.start >= 0) {
                    out.emplace_back(row.start, 1);
                    out.emplace_back(row.end, 1);
                }
            }
            if (f == 0)
                for (std::size_t v = 0; v < t.vertices.size(); ++v)
                    if (t.vertices[v].isolated && region(t.vertices[v].domain) == m) out.emplace_back(static_cast<int>(v), 1);
        }
        if (e == 1) {
            const Part3Table::Edge& row = t.edges[static_cast<std::size_t>(m)];
            // A closed edge gives its one vertex with value 2, which the filter below drops when
            // the interior is not kept. An open edge gives 1 and -1, and both ends stay.
            if (row.start >= 0 && row.start == row.end) out.emplace_back(row.start, 2);
            else if (row.start >= 0) {
                out.emplace_back(row.start, 1);
                out.emplace_back(row.end, -1);
            }
        }
        return out;
    };
    auto interior = [&](int face) {
        // A face is interior when two different selected domains meet in it. A face with the same
        // domain on both sides is not, nor is a face towards region 0, even if 0 is selected.
        const int up = region(t.faces[static_cast<std::size_t>(face)].up), down = region(t.faces[static_cast<std::size_t>(face)].down);
        return up != down && up > 0 && down > 0 && in[3].count(up) && in[3].count(down);
    };
    // The descending order matters: in[3] is complete before interior() reads it, and what one
    // dimension brings in is expanded in its own turn. Since f < e, the set being walked is not
    // the one that grows.
    for (int e = static_cast<int>(sel.size()) - 1; e >= 0; --e) {
        // Listed entities enter directly, past the two filters below, so an interior face that the
        // selection names stays in.
        in[static_cast<std::size_t>(e)].insert(sel[static_cast<std::size_t>(e)].begin(), sel[static_cast<std::size_t>(e)].end());
        for (int f = e - 1; f >= 0; --f)
            for (int m : in[static_cast<std::size_t>(e)])
                for (const auto& [x, value] : adjacent(e, m, f)) {
                    if (!keepInterior && f == 2 && interior(x)) continue;
                    if (!keepInterior && f < 2 && value == 2) continue;
                    in[static_cast<std::size_t>(f)].insert(x);
                }
    }
    return in;
}

// The expected new label of every old label (at label + voids), from the components that
// Boost.Graph finds over the labels joined by the faces left out: the exterior's component 0,
// components holding a void or a domain left out -m..-1, the others 1, 2, ..., both by their
// smallest label.
std::vector<int> groupsByBoost(const Part3Table& t, const std::set<int>& keptFaces, const std::set<int>& domains) {
    // Labels become graph nodes by adding V: with one void and one domain the labels -1, 0 and 1
    // are nodes 0, 1 and 2. The exterior is node V.
    const int V = t.numVoids, nNodes = t.numDomains + V + 1;
    boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> graph(static_cast<std::size_t>(nNodes));
    // A face that is left out no longer separates its two sides, so it joins them. A face with one
    // label on both sides adds a loop, which changes no component.
    for (std::size_t f = 0; f < t.faces.size(); ++f)
        if (!keptFaces.count(static_cast<int>(f))) boost::add_edge(t.faces[f].up + V, t.faces[f].down + V, graph);
    std::vector<int> comp(static_cast<std::size_t>(nNodes));
    const int nComp = boost::connected_components(graph, comp.data());
    std::vector<int> smallest(static_cast<std::size_t>(nComp), nNodes);
    std::vector<bool> marked(static_cast<std::size_t>(nComp), false);
    for (int node = 0; node < nNodes; ++node) {
        const std::size_t c = static_cast<std::size_t>(comp[static_cast<std::size_t>(node)]);
        smallest[c] = std::min(smallest[c], node);
        // Nodes up to V are the voids and the exterior. One void or one unselected domain marks
        // the whole component, so a selected domain that is joined to an unselected one becomes no
        // new domain.
        if (node <= V || !domains.count(node - V)) marked[c] = true;
    }
    std::vector<int> order(static_cast<std::size_t>(nComp));
    for (int c = 0; c < nComp; ++c) order[static_cast<std::size_t>(c)] = c;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return smallest[static_cast<std::size_t>(a)] < smallest[static_cast<std::size_t>(b)]; });
    const int exterior = comp[static_cast<std::size_t>(V)];
    int nMarked = 0;
    // The exterior's component is marked too, through node V, but it keeps number 0 and must not
    // use up a negative label.
    for (int c = 0; c < nComp; ++c) nMarked += marked[static_cast<std::size_t>(c)] && c != exterior;
    std::vector<int> number(static_cast<std::size_t>(nComp));
    // The negative numbers count upwards: with two marked components besides the exterior, the one
    // holding the smaller label gets -2 and the other -1. Unmarked components get 1, 2 and so on.
    int neg = -nMarked, pos = 1;
    for (int c : order) number[static_cast<std::size_t>(c)] = c == exterior ? 0 : marked[static_cast<std::size_t>(c)] ? neg++ : pos++;
    std::vector<int> out(static_cast<std::size_t>(nNodes));
    for (int node = 0; node < nNodes; ++node) out[static_cast<std::size_t>(node)] = number[static_cast<std::size_t>(comp[static_cast<std::size_t>(node)])];
    return out;
}

// A failed cast is recorded but does not end the test, because the ASSERT macros need a function
// returning void. The caller then holds null and has to check it, as expectExtraction does.
std::shared_ptr<Tavrel3Part> asPart(const std::shared_ptr<Geom>& g) {
    auto p = std::dynamic_pointer_cast<Tavrel3Part>(g);
    EXPECT_TRUE(p);
    return p;
}

// Checks one extraction of the table part `from` against the oracles.
void expectExtraction(const Tavrel3Part& from, const Lists& sel, bool keepInterior) {
    Lists oldOfNew, domainsOfNew;
    std::shared_ptr<Tavrel3Part> out = asPart(from.extractEntitiesExplicit3D(sel, true, keepInterior, oldOfNew, domainsOfNew));
    ASSERT_TRUE(out);
    const Part3Table& t = from.table();
    const std::vector<std::set<int>> closure = bruteClosure(t, sel, keepInterior);
    // The map covers dimensions 0 to 2. Domains come apart from it in domainsOfNew, because
    // several old domains can merge into one new domain.
    ASSERT_EQ(oldOfNew.size(), 3u);
    for (std::size_t d = 0; d < 3; ++d) {
        SCOPED_TRACE(testing::Message() << "dimension " << d);
        EXPECT_EQ(oldOfNew[d], std::vector<int>(closure[d].begin(), closure[d].end()));
    }
    const std::vector<int> groups = groupsByBoost(t, closure[2], closure[3]);
    const int V = t.numVoids;
    // Entry 0 is fixed as {0}; entry j collects the old domains merged into new domain j,
    // ascending because k runs upwards.
    Lists expectedDomains(1, std::vector<int>{0});
    for (int k = 1; k <= t.numDomains; ++k) {
        const int j = groups[static_cast<std::size_t>(k + V)];
        // Domains that fell to the exterior or into a void are listed nowhere, not even under
        // entry 0.
        if (j <= 0) continue;
        if (expectedDomains.size() <= static_cast<std::size_t>(j)) expectedDomains.resize(static_cast<std::size_t>(j) + 1);
        expectedDomains[static_cast<std::size_t>(j)].push_back(k);
    }
    EXPECT_EQ(domainsOfNew, expectedDomains);
    EXPECT_EQ(out->getNumDom(), static_cast<int>(expectedDomains.size()) - 1);

    // Entity by entity: coordinates, labels and incidences of the old ones.
    const Part3Table& n = out->table();
    ASSERT_EQ(n.vertices.size(), oldOfNew[0].size());
    ASSERT_EQ(n.edges.size(), oldOfNew[1].size());
    ASSERT_EQ(n.faces.size(), oldOfNew[2].size());
    for (std::size_t i = 0; i < n.vertices.size(); ++i) {
        // The coordinates are compared without a tolerance: a vertex must be taken over unchanged,
        // not recomputed.
        const DVec3 a = n.vertices[i].point, b = t.vertices[static_cast<std::size_t>(oldOfNew[0][i])].point;
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << i;
    }
    for (std::size_t i = 0; i < n.faces.size(); ++i) {
        const Part3Table::Face& nf = n.faces[i];
        const Part3Table::Face& of = t.faces[static_cast<std::size_t>(oldOfNew[2][i])];
        EXPECT_EQ(nf.surface, of.surface);
        // Old labels may be negative, hence the shift by V. Both sides of a kept face can get the
        // same new label when its two regions are joined around it through faces left out.
        EXPECT_EQ(nf.up, groups[static_cast<std::size_t>(of.up + V)]);
        EXPECT_EQ(nf.down, groups[static_cast<std::size_t>(of.down + V)]);
        std::set<std::pair<int, int>> got, expected;
        // New edge numbers are translated back to old ones, and sets are compared so that the
        // order within a face does not count. An edge outside the closure has to vanish from the
        // face's list as well.
        for (const auto& [e, value] : nf.edges) got.emplace(oldOfNew[1][static_cast<std::size_t>(e)], value);
        for (const auto& item : of.edges)
            if (closure[1].count(item.first)) expected.insert(item);
        EXPECT_EQ(got, expected) << "face " << i;
    }
    EXPECT_TRUE(out->voidsAreLabeled());
}

// A random selection of the grid: one to four lists, each entity in with probability p.
Lists randomSelection(std::mt19937& rng, const cubegrid::Grid& g) {
    // Domains are numbered from 1, so their upper bound is numDom() + 1; vertices, edges and faces
    // are numbered from 0.
    const int count[4] = {g.numVtx(), g.numEdg(), g.numFac(), g.numDom() + 1};
    const double p[4] = {0.05, 0.05, 0.08, 0.3};
    Lists sel(static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 4)(rng)));
    for (std::size_t d = 0; d < sel.size(); ++d) {
        std::bernoulli_distribution take(p[d]);
        for (int x = d == 3 ? 1 : 0; x < count[d]; ++x)
            if (take(rng)) sel[d].push_back(x);
    }
    // Now and then the void region, and numbers out of order and twice.
    if (sel.size() == 4 && std::bernoulli_distribution(0.2)(rng)) sel[3].push_back(0);
    for (auto& list : sel)
        if (!list.empty()) {
            // The first number is appended again and the list reversed: {2, 5, 9} becomes {2, 9,
            // 5, 2}, which is both unsorted and has a duplicate.
            list.push_back(list.front());
            std::reverse(list.begin(), list.end());
        }
    return sel;
}

// Sixty selections, each with and without the interior, give 120 extractions. The fixed seed makes
// a failing trial number repeatable, but a changed draw in randomSelection shifts the trials after
// it.
TEST(Geom3PartExtract, RandomSelectionsOfTheGridAgainstTheOracles) {
    reported([] {
        init();
        const cubegrid::Grid g{3};
        auto grid = cubegrid::makePart(g.n);
        std::mt19937 rng(4108);
        for (int trial = 0; trial < 60; ++trial) {
            const Lists sel = randomSelection(rng, g);
            for (bool keepInterior : {true, false}) {
                SCOPED_TRACE(testing::Message() << "trial " << trial << ", keepInterior " << keepInterior);
                expectExtraction(*grid, sel, keepInterior);
            }
        }
    });
}

TEST(Geom3PartExtract, TablesWithVoidsIsolatedEntitiesAndSeams) {
    reported([] {
        struct Case {
            const char* name;
            Part3Table table;
            Lists selection;
        };
        // The position in a selection is the dimension: {{}, {}, {6, 7}} takes faces 6 and 7,
        // while {{8, 11}, {12}} takes vertices 8 and 11 and edge 12. Trailing dimensions may be
        // left out.
        const std::vector<Case> cases = {
            {"void kept", blockWithVoid(), {{}, {}, {}, {1}}},
            {"faces of the void", blockWithVoid(), {{}, {}, {6, 7}}},
            {"inner entities", cubeWithInnerEntities(), {{}, {}, {}, {1}}},
            {"vertex and edge inside", cubeWithInnerEntities(), {{8, 11}, {12}}},
            {"seam", seamTube(), {{}, {}, {0}}},
            {"closed edge", seamTube(), {{}, {0, 2}}},
            {"bridge", faceWithHoleAndBridge(), {{}, {}, {0}}},
            {"non-manifold edge", nonManifoldEdge(), {{}, {}, {}, {1, 2}}},
        };
        for (const Case& c : cases)
            for (bool keepInterior : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.name << ", keepInterior " << keepInterior);
                expectExtraction(*part(c.table), c.selection, keepInterior);
            }
    });
}

TEST(Geom3PartExtract, EverySingleCubeIsASphere) {
    reported([] {
        init();
        const cubegrid::Grid g{3};
        auto grid = cubegrid::makePart(g.n);
        for (int k = 1; k <= g.numDom(); ++k) {
            SCOPED_TRACE(testing::Message() << "domain " << k);
            Lists map, domains;
            std::shared_ptr<Geom> viaMap = grid->extractEntities(3, {k}, map);
            std::shared_ptr<Geom> explicitly = grid->extractEntitiesExplicit({{}, {}, {}, {k}}, map, domains);
            for (const auto& out : {asPart(viaMap), asPart(explicitly)}) {
                // A closed surface like a sphere has V - E + F = 2, for a cube 8 - 12 + 6. With
                // the face count fixed at 6 below, a lost or doubled vertex or edge shows here.
                EXPECT_EQ(out->getNumVtx() - out->getNumEdg() + out->getNumFac(), 2);
                EXPECT_EQ(out->getNumFac(), 6);
                EXPECT_EQ(out->getNumDom(), 1);
                EXPECT_EQ(out->getNumFiniteVoids(), 0);
                EXPECT_EQ(out->getType(), 3);
            }
            EXPECT_EQ(domains, (Lists{{0}, {k}}));
        }
    });
}

TEST(Geom3PartExtract, AllDomainsKeepTheChecksum) {
    reported([] {
        init();
        const cubegrid::Grid g{3};
        auto grid = cubegrid::makePart(g.n);
        std::vector<int> all(static_cast<std::size_t>(g.numDom()));
        for (int k = 0; k < g.numDom(); ++k) all[static_cast<std::size_t>(k)] = k + 1;
        Lists map;
        std::shared_ptr<Geom> out = grid->extractEntities(3, all, map);
        EXPECT_EQ(out->calculateCheckSum(), grid->calculateCheckSum());
        ASSERT_EQ(map.size(), 4u);
        // The domain list has one entry more than there are domains, since entry 0 is the
        // exterior. Taking the whole part must leave each number as it was.
        EXPECT_EQ(map[3].size(), all.size() + 1);
        for (std::size_t j = 0; j < map[3].size(); ++j) EXPECT_EQ(map[3][j], static_cast<int>(j));
        // The same through a block with a void: the void stays where it was.
        auto block = part(blockWithVoid());
        EXPECT_EQ(block->extractEntities(3, {1}, map)->calculateCheckSum(), block->calculateCheckSum());
    });
}

TEST(Geom3PartExtract, TwoAdjacentDomainsMergeOnlyWithoutTheInterior) {
    reported([] {
        init();
        const cubegrid::Grid g{2};
        auto grid = cubegrid::makePart(g.n);
        const int a = g.domain(0, 0, 0), b = g.domain(1, 0, 0);
        Lists map, domains;
        auto merged = asPart(grid->extractEntitiesExplicit({{}, {}, {}, {a, b}}, map, domains));
        EXPECT_EQ(domains, (Lists{{0}, {a, b}}));
        EXPECT_EQ(merged->getNumDom(), 1);
        // Two cubes have 12 faces counted singly. The shared one drops out of both when they
        // merge, which leaves 10; with the interior kept it counts once, which gives 11.
        EXPECT_EQ(merged->getNumFac(), 10);
        EXPECT_EQ(std::count(map[2].begin(), map[2].end(), g.face(0, 1, 0, 0)), 0);
        auto kept = asPart(grid->extractEntities(3, {a, b}, map));
        EXPECT_EQ(kept->getNumDom(), 2);
        EXPECT_EQ(kept->getNumFac(), 11);
        EXPECT_EQ(map[3], (std::vector<int>{0, a, b}));
        EXPECT_EQ(std::count(map[2].begin(), map[2].end(), g.face(0, 1, 0, 0)), 1);
    });
}

TEST(Geom3PartExtract, FacesOnlyGiveNoDomains) {
    reported([] {
        init();
        const cubegrid::Grid g{2};
        auto grid = cubegrid::makePart(g.n);
        const std::vector<int> faces = {g.face(2, 0, 0, 0), g.face(2, 1, 0, 0), g.face(0, 1, 1, 1)};
        Lists map, domains;
        auto out = asPart(grid->extractEntities(2, faces, map));
        // No domain is selected and three separate faces enclose nothing, so the whole space is
        // one region and just entry 0 remains.
        EXPECT_EQ(map[3], std::vector<int>{0});
        EXPECT_EQ(out->getNumDom(), 0);
        EXPECT_EQ(out->getType(), 2);
        grid->extractEntitiesExplicit({{}, {}, faces}, map, domains);
        EXPECT_EQ(domains, Lists{{0}});
    });
}

TEST(Geom3PartExtract, VertexOfAClosedEdgeOnlyWhenListed) {
    reported([] {
        auto tube = part(seamTube());
        Lists map, domains;
        auto bare = asPart(tube->extractEntitiesExplicit({{}, {0}}, map, domains));
        EXPECT_TRUE(map[0].empty());
        EXPECT_EQ(map[1], std::vector<int>{0});
        // The edge survives without its vertex, and -1 at both ends says so. Once vertex 0 is
        // listed too, both ends refer to its new number 0.
        EXPECT_EQ(bare->table().edges[0].start, -1);
        EXPECT_EQ(bare->table().edges[0].end, -1);
        auto listed = asPart(tube->extractEntitiesExplicit({{0}, {0}}, map, domains));
        EXPECT_EQ(map[0], std::vector<int>{0});
        EXPECT_EQ(listed->table().edges[0].start, 0);
        EXPECT_EQ(listed->table().edges[0].end, 0);
        // With the interior kept the edge brings its vertex.
        tube->extractEntities(1, {0}, map);
        EXPECT_EQ(map[0], std::vector<int>{0});
    });
}

TEST(Geom3PartExtract, AssociationFromOldToNew) {
    reported([] {
        init();
        const cubegrid::Grid g{2};
        auto grid = cubegrid::makePart(g.n);
        const int a = g.domain(1, 1, 1), b = g.domain(0, 1, 1);
        std::shared_ptr<qngeom::GeomAssoc> assoc;
        // The larger domain number is given first; new numbers follow the old order and not the
        // order of the selection, so b still becomes 1.
        std::shared_ptr<Geom3Part> out = grid->extractEntities3D(3, {a, b}, false, assoc);
        ASSERT_TRUE(assoc);
        EXPECT_EQ(assoc->getSdim(), 3);
        Lists map;
        grid->extractEntities(3, {a, b}, map);
        for (int d = 0; d < 3; ++d) {
            SCOPED_TRACE(testing::Message() << "dimension " << d);
            const Sparse& m = assoc->getAssocMapRef(d);
            EXPECT_EQ(m.getM(), out->getNumEnt(d));
            EXPECT_EQ(m.getN(), grid->getNumEnt(d));
            std::vector<std::pair<int, int>> pairs, expected;
            m.getVectorPair(pairs);
            // Pairs are (old, new), that is (column, row): the matrix has a row for each new
            // entity and a column for each old one. Entities left out have no pair.
            for (std::size_t i = 0; i < map[static_cast<std::size_t>(d)].size(); ++i)
                expected.emplace_back(map[static_cast<std::size_t>(d)][i], static_cast<int>(i));
            std::sort(pairs.begin(), pairs.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(pairs, expected);
        }
        // Domains: the void and the domains not taken to 0, b (the smaller) to 1 and a to 2.
        const Sparse& m = assoc->getAssocMapRef(3);
        EXPECT_EQ(m.getM(), 3);
        EXPECT_EQ(m.getN(), g.numDom() + 1);
        std::vector<std::pair<int, int>> pairs;
        m.getVectorPair(pairs);
        std::vector<std::pair<int, int>> expected;
        for (int k = 0; k <= g.numDom(); ++k) expected.emplace_back(k, k == b ? 1 : k == a ? 2 : 0);
        // Unlike the lower dimensions, each old domain has a pair here, and the pairs are compared
        // unsorted, so they must arrive in ascending order of the old number.
        EXPECT_EQ(pairs, expected);
    });
}

TEST(Geom3PartExtract, SelectionsOutsideThePartAreRefused) {
    reported([] {
        init();
        const cubegrid::Grid g{2};
        auto grid = cubegrid::makePart(g.n);
        struct Case {
            const char* name;
            Lists selection;
        };
        const std::vector<Case> cases = {
            {"five lists", {{}, {}, {}, {1}, {}}},
            {"vertex -1", {{-1}}},
            {"vertex past the end", {{0, g.numVtx()}}},
            {"edge past the end", {{}, {g.numEdg()}}},
            {"face -1", {{}, {}, {-1}}},
            {"face past the end", {{}, {}, {g.numFac()}}},
            {"domain -1", {{}, {}, {}, {-1}}},
            {"domain past the last", {{}, {}, {}, {g.numDom() + 1}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The outputs are filled beforehand, so that a refused call can be seen to leave them
            // untouched.
            Lists oldOfNew = {{7}}, domains = {{7}};
            for (bool keepInterior : {true, false})
                thrown("Internal_geometry_error", "geom3part",
                       [&] { grid->extractEntitiesExplicit3D(c.selection, true, keepInterior, oldOfNew, domains); });
            EXPECT_EQ(oldOfNew, Lists{{7}});
            EXPECT_EQ(domains, Lists{{7}});
        }
        Lists map;
        std::shared_ptr<qngeom::GeomAssoc> assoc;
        for (int dim : {-1, 4}) {
            SCOPED_TRACE(dim);
            thrown("Internal_geometry_error", "geom3part", [&] { grid->extractEntities(dim, {0}, map); });
            thrown("Internal_geometry_error", "geom3part", [&] { grid->extractEntities3D(dim, {0}, true, assoc); });
        }
        EXPECT_FALSE(assoc);
        // The void region is a domain number of the masks: it brings the outer faces.
        Lists oldOfNew, domains;
        grid->extractEntitiesExplicit3D({{}, {}, {}, {0}}, true, true, oldOfNew, domains);
        // Each of the 6 sides of the grid shows 2 x 2 cube faces, which makes 24. The cubes behind
        // them are not selected, so no new domain arises.
        EXPECT_EQ(oldOfNew[2].size(), 24u);
        EXPECT_EQ(domains, Lists{{0}});
    });
}

}  // namespace
