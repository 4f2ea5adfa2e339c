// Tests of extracting entities, sub-geometries of domains and assembly parts from virtual
// geometries: every extracted entity checked against the source entity its map names through
// the geometric matcher, the real geometry's holders, the selection checks, Geom::split and
// Geom::getParts, with the source checked unchanged.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom2assembly.h"
#include "geom2virtual.h"
#include "geom3assembly.h"
#include "geom3virtual.h"
#include "initializegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "virtualcsgfixtures.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"

namespace {

using csgtest::countsOf;
using csgtest::InputState;
using csgtest::partitionOf;
using csgtest::realMatch;
using qnbase::VecInt;
using qnvec::DVec3;
using virtualtest::keyOf;

// GoogleTest makes a new fixture object and runs SetUp before each test, so the tests depend
// neither on their order nor on one another.
class VirtualExtract : public testing::Test {
protected:
    void SetUp() override {
        parttest::init();
        qngeom::initializeGeom();
    }
};

// Adds nothing of its own: it puts the tests on assembly parts into a suite that can be run apart,
// with the same set-up.
class VirtualExtractPart : public VirtualExtract {};

// Converts an index for the standard containers. A negative value would become a huge one, so it
// must be ruled out first.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Gives the real geometry under a virtual one. Its entities are numbered independently of the
// virtual ones, which is why the helpers below translate between the two.
const Geom& realOf(const Geom& g) { return geomvirtual_cast(g).geomRealConstRef().geomReal(); }
const qngeom::VirtualTopo& topoOf(const Geom& g) { return geomvirtual_cast(g).virtualTopoConstRef(); }

// The real entities (merged members included) of full mesh entity e of dimension d, each taken
// through match when given.
std::set<int> realsOf(const Geom& g, int d, int e, const std::map<int, int>* match = nullptr) {
    // Two virtual entities count as equal here when they hold the same real ones. Reading the full
    // mesh list rather than the physics one also reaches mesh-control entities. The index e starts
    // at 0 for domains too.
    qngeom::RealEntList reals;
    topoOf(g).meshEnt[at(d)][at(e)]->getAllRealEnt(false, reals);
    std::set<int> out;
    for (const auto& r : reals) {
        if (!match) {
            out.insert(r.first);
            continue;
        }
        const auto it = match->find(r.first);
        // An entity without a counterpart enters the set as -1 instead of being left out, so the
        // comparison fails rather than passing on a smaller set.
        out.insert(it == match->end() ? -1 : it->second);
    }
    return out;
}

// Per dimension 0..2 the real entity of `to` at the place of each real entity of `from`:
// vertices by their coordinates, edges by their end vertices and midpoint, faces by their
// vertices (-1 for none).
std::vector<std::map<int, int>> placeMatch(const Geom& from, const Geom& to) {
    using Key = std::vector<long long>;
    // Coordinates become whole multiples of 1e-6, so that points equal up to rounding noise can
    // serve as exact map keys: 0.5 turns into 500000.
    const auto rounded = [](const DVec3& p) {
        return Key{std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6)};
    };
    std::vector<std::map<int, int>> out(3);
    Array<double, 2> a, b;
    from.getVtxCoord(a);
    to.getVtxCoord(b);
    // Vertices have to be matched first, because the keys of edges and faces are made of matched
    // vertices.
    std::map<Key, int> vertexAt;
    for (int w = 0; w < to.getNumVtx(); ++w) vertexAt[rounded(DVec3(b(0, w), b(1, w), b(2, w)))] = w;
    for (int v = 0; v < from.getNumVtx(); ++v) {
        const auto it = vertexAt.find(rounded(DVec3(a(0, v), a(1, v), a(2, v))));
        out[0][v] = it == vertexAt.end() ? -1 : it->second;
    }
    // Lower entities of entity e of dimension d, mapped to `to` when map is true.
    const auto below = [&](const Geom& g, int d, int e, bool map) {
        // Sorting makes the key independent of the order in which the adjacency lists the
        // vertices. With map set, the vertices of the first geometry are given their numbers in
        // the second, so that keys from both can be compared.
        Key k;
        for (const auto& [x, value] : g.getDomAdj()->getAdjForDimPair(d, 0, qngeom::MergeVoids)[at(e)])
            k.push_back(map ? out[0][x] : x);
        std::sort(k.begin(), k.end());
        return k;
    };
    // End vertices alone do not tell edges apart, since two edges may join the same pair. The
    // rounded midpoint separates them.
    const auto edgeKey = [&](const Geom& g, int e, bool map) {
        Key k = below(g, 1, e, map);
        const Key m = rounded(virtualtest::edgeMidpoint(g, e));
        k.insert(k.end(), m.begin(), m.end());
        return k;
    };
    std::map<Key, int> edgeAt, faceAt;
    for (int f = 0; f < to.getNumEdg(); ++f) edgeAt[edgeKey(to, f, false)] = f;
    for (int e = 0; e < from.getNumEdg(); ++e) {
        const auto it = edgeAt.find(edgeKey(from, e, true));
        out[1][e] = it == edgeAt.end() ? -1 : it->second;
    }
    // Faces are identified by their vertices alone, so this works for geometries in which no two
    // faces have the same vertex set.
    for (int f = 0; f < to.getNumEnt(2); ++f) faceAt[below(to, 2, f, false)] = f;
    for (int e = 0; e < from.getNumEnt(2); ++e) {
        const auto it = faceAt.find(below(from, 2, e, true));
        out[2][e] = it == faceAt.end() ? -1 : it->second;
    }
    return out;
}

// The real faces around the region of the real domains of full mesh domain e (faces between
// two of them, or with the region on both sides, left out), taken through match when given.
std::set<int> regionBoundary(const Geom& g, int e, const std::map<int, int>* match = nullptr) {
    const auto& domFac = realOf(g).getDomAdj()->getAdjForDimPair(3, 2, qngeom::DropVoids);
    // Counts how often the region meets each real face. A value of 2 marks a domain on both sides
    // of the face and counts twice; a face between two domains of the region gets 1 from each.
    // Either way the sum is 2, and only faces with a sum of 1 bound the region.
    std::map<int, int> seen;
    for (int r : realsOf(g, 3, e))
        for (const auto& [f, value] : domFac[at(r)]) seen[f] += value == 2 ? 2 : 1;
    std::set<int> out;
    for (const auto& [f, n] : seen) {
        if (n != 1) continue;
        if (!match) {
            out.insert(f);
            continue;
        }
        const auto it = match->find(f);
        out.insert(it == match->end() ? -1 : it->second);
    }
    return out;
}

// Every entity of the 3-D extraction `result` holds, through the geometric matcher, exactly the
// real entities of the source entity that maps names (a domain: the same region, since the
// ignored faces inside it leave the real geometry); the maps cover the result's full mesh
// entities; the source is unchanged and the result owns a real geometry of its own.
void expectExtractedFrom(const Geom& source, const InputState& before, const Geom& result,
                         const std::vector<std::vector<int>>& maps) {
    EXPECT_TRUE(InputState::of(source) == before);
    const GeomVirtual& r = geomvirtual_cast(result);
    // An extraction cuts the real geometry down to what it needs, so it must not hold the
    // source's.
    EXPECT_NE(r.geomRealConstPtr(), geomvirtual_cast(source).geomRealConstPtr());
    // The two holders are the result and the pointer this call returns. A higher count would mean
    // that something made during the extraction is still kept alive.
    EXPECT_EQ(r.geomRealConstPtr().use_count(), 2) << "a holder besides the result";
    ASSERT_EQ(maps.size(), 4u);
    ASSERT_FALSE(maps[3].empty());
    // The domain map begins with an entry for the void, domain 0, which maps to itself.
    EXPECT_EQ(maps[3][0], 0);
    // The extraction renumbers the real entities, so they are compared by their place in space.
    const auto match = placeMatch(realOf(result), realOf(source));
    const qngeom::VirtualTopo& t = topoOf(result);
    for (int d = 0; d <= 3; ++d) {
        SCOPED_TRACE("dimension " + std::to_string(d));
        // Domains count from 1 behind the void entry, everything else from 0. With a domain map of
        // 0, 1, 3, result domain index 1 reads entry 2, which is 3, and so names source index 2.
        const int shift = d == 3 ? 1 : 0;
        ASSERT_EQ(static_cast<int>(maps[at(d)].size()), t.getNEntMesh(d) + shift);
        for (int i = 0; i < t.getNEntMesh(d); ++i) {
            const int from = maps[at(d)][at(i + shift)] - shift;
            if (d == 3)
                EXPECT_EQ(regionBoundary(result, i, &match[2]), regionBoundary(source, from)) << "domain " << i;
            else
                EXPECT_EQ(realsOf(result, d, i, &match[at(d)]), realsOf(source, d, from)) << "entity " << i;
        }
    }
}

// Per dimension 0..2 the real-entity sets of the physics entities of g through match, sorted;
// the domains as their regions' boundaries.
std::vector<std::vector<std::set<int>>> placedPartitionOf(const Geom& g, const std::vector<std::map<int, int>>* match) {
    // Loops over the physics entities but reads them through realsOf, which indexes the full mesh
    // list. This relies on the physics entities coming first there, in the same order.
    std::vector<std::vector<std::set<int>>> out(4);
    const qngeom::VirtualTopo& t = topoOf(g);
    for (int d = 0; d <= 3; ++d) {
        for (int i = 0; i < static_cast<int>(t.ent[at(d)].size()); ++i)
            out[at(d)].push_back(d == 3 ? regionBoundary(g, i, match ? &(*match)[2] : nullptr)
                                        : realsOf(g, d, i, match ? &(*match)[at(d)] : nullptr));
        // Sorting takes the numbering out of the comparison: two geometries agree when they are
        // divided in the same way, whatever the order of their entities.
        std::sort(out[at(d)].begin(), out[at(d)].end());
    }
    return out;
}

// Holds a recipe instead of a geometry, so each test works on an object of its own and cannot
// disturb another.
struct Source {
    const char* name;
    std::function<std::shared_ptr<Geom3Virtual>()> make;
};

const std::vector<Source>& smallSources() {
    // Built at the first call and then shared. It contains only functions, so no geometry is made
    // before a test has finished its set-up.
    static const std::vector<Source> sources = {
        {"composite top", [] { return csgtest::splitTopBox(); }},
        {"composite edge", [] { return csgtest::longEdgeVtxBlock(); }},
        {"mesh-control edge", [] { return csgtest::meshKeepBox(); }},
        {"merged vertex", [] { return csgtest::collapsedEdgeBox(); }},
        {"composite domain", [] { return csgtest::compositeTwoBoxes(); }},
        {"three composite domains", [] { return csgtest::threeDomainGrid(); }},
    };
    return sources;
}

// Each entity of every dimension alone, and every entity of a dimension together.
TEST_F(VirtualExtract, EveryEntityComesFromTheEntityItsMapNames) {
    for (const Source& s : smallSources()) {
        SCOPED_TRACE(s.name);
        const std::shared_ptr<Geom3Virtual> g = s.make();
        const InputState before = InputState::of(*g);
        for (int d = 0; d <= 3; ++d) {
            // Selections use the public numbering, where the first domain is 1 and the first of
            // any other kind is 0.
            const int first = d == 3 ? 1 : 0, n = g->getNumEnt(d);
            std::vector<std::vector<int>> selections;
            // One selection for each entity alone, then one with all of them in descending order,
            // which also shows that the order given does not matter. Six faces give 0 to 5 singly
            // and then 5, 4, 3, 2, 1, 0.
            for (int e = 0; e < n; ++e) selections.push_back({e + first});
            selections.emplace_back();
            for (int e = n - 1; e >= 0; --e) selections.back().push_back(e + first);
            for (const auto& sel : selections) {
                SCOPED_TRACE("dimension " + std::to_string(d) + ", " + std::to_string(sel.size()) + " entities from " +
                             std::to_string(sel.back()));
                std::vector<std::vector<int>> maps;
                const std::shared_ptr<Geom> r = g->extractEntities(d, sel, maps);
                ASSERT_TRUE(r && r->isVirtual());
                // The type of the result follows the dimension extracted, not that of the source:
                // a face taken from a solid gives a geometry of type 2.
                EXPECT_EQ(r->getType(), d);
                if (d == 3) {
                    EXPECT_EQ(r->getNumDom(), static_cast<int>(sel.size()));
                }
                expectExtractedFrom(*g, before, *r, maps);
            }
        }
    }
}

TEST_F(VirtualExtract, EveryDomainGivesTheSourcesCountsAndPartition) {
    // A copy of the shared list, since the larger grid is added for this test alone.
    std::vector<Source> sources = smallSources();
    sources.push_back({"cube grid of 8^3 with composite domains", [] { return csgtest::compositeGrid(8); }});
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        const std::shared_ptr<Geom3Virtual> g = s.make();
        const InputState before = InputState::of(*g);
        std::vector<int> all;
        for (int k = 1; k <= g->getNumDom(); ++k) all.push_back(k);
        std::vector<std::vector<int>> maps;
        // Taking every domain leaves nothing out, so the virtual counts and the division into
        // entities must be those of the source, even where the real geometry beneath has become
        // smaller.
        const std::shared_ptr<Geom> r = g->extractEntities(3, all, maps);
        EXPECT_EQ(countsOf(*r), countsOf(*g));
        const auto match = placeMatch(realOf(*r), realOf(*g));
        EXPECT_EQ(placedPartitionOf(*r, &match), placedPartitionOf(*g, nullptr));
        EXPECT_TRUE(InputState::of(*g) == before);
        // Again the result and the returned pointer are the only holders of the real geometry.
        EXPECT_EQ(geomvirtual_cast(*r).geomRealConstPtr().use_count(), 2);
    }
}

TEST_F(VirtualExtract, CompositeDomainStaysOneDomain) {
    const auto g = csgtest::compositeTwoBoxes();
    ASSERT_EQ(g->getNumDom(), 1);
    ASSERT_TRUE(topoOf(*g).ent[3][0]->isComposite());
    std::vector<std::vector<int>> maps;
    const std::shared_ptr<Geom> r = g->extractEntities(3, {1}, maps);
    // Entry 0 is the void, and entry 1 says that the only domain comes from domain 1.
    EXPECT_EQ(maps[3], (std::vector<int>{0, 1}));
    EXPECT_EQ(countsOf(*r), countsOf(*g));
    // The ignored face inside it leaves the real geometry of its own: one real region.
    ASSERT_EQ(r->getNumDom(), 1);
    EXPECT_EQ(realOf(*r).getNumDom(), 1);
    // Only the face between the two cubes is gone; those around them remain.
    EXPECT_EQ(realOf(*r).getNumEnt(2), realOf(*g).getNumEnt(2) - 1);
    // Over the shared real geometry the composite stays a composite of both cubes.
    std::shared_ptr<Geom3> sub;
    std::vector<int> f, e, v;
    // getSubReps keeps the real geometry of the source, so the inner face is still there and the
    // domain still needs both real domains 0 and 1.
    g->getSubReps({1}, sub, f, e, v);
    ASSERT_EQ(sub->getNumDom(), 1);
    EXPECT_TRUE(topoOf(*sub).ent[3][0]->isComposite());
    EXPECT_EQ(realsOf(*sub, 3, 0), (std::set<int>{0, 1}));
}

TEST_F(VirtualExtract, SelectionIsSortedAndFreedOfRepeats) {
    const auto g = csgtest::threeDomainGrid();
    std::vector<std::vector<int>> mapsUnsorted, mapsSorted;
    // The repeated 3 must not produce a second copy of the domain, and the order given must not
    // influence the result.
    const auto a = g->extractEntities(3, {3, 1, 3}, mapsUnsorted);
    const auto b = g->extractEntities(3, {1, 3}, mapsSorted);
    EXPECT_EQ(mapsUnsorted, mapsSorted);
    // The map has the void first and then the chosen domains in ascending order; domain 2 is
    // passed over.
    EXPECT_EQ(mapsSorted[3], (std::vector<int>{0, 1, 3}));
    // Equal checksums show that the geometries agree as a whole, beyond what the maps tell.
    EXPECT_EQ(a->calculateCheckSum(), b->calculateCheckSum());
    EXPECT_EQ(a->getNumDom(), 2);

    // The topology's own form sorts as well.
    const qngeom::VirtualTopo& t = topoOf(*g);
    std::vector<std::vector<int>> maps;
    // This form takes domains from 0, so 2 and 0 mean domains 3 and 1, yet its maps use the
    // numbering from 1 with the void entry, as above.
    const auto topo = t.extractEntities(3, {2, 0, 0}, true, *g->getDomAdj(), *realOf(*g).getDomAdj(), maps);
    EXPECT_EQ(maps[3], (std::vector<int>{0, 1, 3}));
    ASSERT_EQ(topo->meshEnt[3].size(), 2u);
    EXPECT_TRUE(std::is_sorted(maps[2].begin(), maps[2].end()));
}

TEST_F(VirtualExtract, EntityOutsideItsDimensionFails) {
    const auto g = csgtest::splitTopBox();
    struct Case {
        const char* name;
        int d;
        std::vector<int> ents;
        std::string dimension, entity;
    };
    // The box has one domain, six faces and eight vertices. The message counts entities from 1:
    // face -1 is reported as 0 and face 6 as 7, while domains, already counted from 1, appear as
    // given. A wrong dimension is reported without an entity. One bad entry is enough, even after
    // a valid one.
    const std::vector<Case> cases = {
        {"dimension below 0", -1, {0}, "-1", "none"},
        {"dimension above the space", 4, {0}, "4", "none"},
        {"domain 0", 3, {1, 0}, "3", "0"},
        {"domain past the last", 3, {2}, "3", "2"},
        {"negative face", 2, {-1}, "2", "0"},
        {"face past the last", 2, {0, 6}, "2", "7"},
        {"vertex past the last", 0, {8}, "0", "9"},
    };
    const InputState before = InputState::of(*g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the try block so that its content can be examined after the handler has
        // ended.
        qnbase::Exception e;
        try {
            std::vector<std::vector<int>> maps;
            (void)g->extractEntities(c.d, c.ents, maps);
            // Reached only when nothing was thrown. It records the failure and goes on; the check
            // for an empty exception then ends the test.
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& x) {
            e = x;
        }
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
        EXPECT_EQ(e.getFile(0), "geomvirtual");
        // Collected by name, so the test does not depend on the order in which the parameters were
        // added.
        std::map<std::string, std::string> params;
        for (int j = 0; j < e.nParams(0); ++j) params[e.getParamFirst(0, j)] = e.getParamSecond(0, j);
        EXPECT_EQ(params["Dimension"], c.dimension);
        // Asks with count first, because operator[] would add an empty entry for a parameter that
        // was not reported.
        EXPECT_EQ(params.count("Entity") ? params["Entity"] : "none", c.entity);
        EXPECT_FALSE(e.getDetail(0).empty());
    }
    // getSubReps checks its domains the same way, and the topology its own list.
    std::shared_ptr<Geom3> sub;
    std::vector<int> f, ed, v;
    std::string file;
    EXPECT_EQ(keyOf([&] { g->getSubReps({0}, sub, f, ed, v); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "geomvirtual");
    // The output pointer stays null when the domains are refused.
    EXPECT_FALSE(sub);
    std::vector<std::vector<int>> maps;
    // The topology counts from 0, so 6 is one past the last of the six faces. The error names
    // another file here, which tells the two checks apart.
    EXPECT_EQ(keyOf([&] { (void)topoOf(*g).extractEntities(2, {6}, false, *g->getDomAdj(), *realOf(*g).getDomAdj(), maps); },
                    &file),
              "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
    EXPECT_TRUE(maps.empty());
    EXPECT_TRUE(InputState::of(*g) == before);
}

TEST_F(VirtualExtract, SubRepsShareTheRealGeometry) {
    const auto g = csgtest::threeDomainGrid();
    const InputState before = InputState::of(*g);
    std::shared_ptr<Geom3> sub;
    std::vector<int> faces, edges, vertices;
    g->getSubReps({2}, sub, faces, edges, vertices);
    ASSERT_TRUE(sub && sub->isVirtual());
    // The same pointer, not an equal geometry: nothing real is copied for a sub-geometry of this
    // kind.
    EXPECT_EQ(geomvirtual_cast(*sub).geomRealConstPtr(), g->geomRealConstPtr());
    EXPECT_EQ(sub->getNumDom(), 1);
    EXPECT_EQ(sub->getType(), 3);
    // The maps name, ascending, the physics entities around domain 2.
    const auto adj = g->getDomAdj();
    // Ordered by dimension to match the loop below, whereas getSubReps returns faces first.
    const std::vector<std::vector<int>*> lists = {&vertices, &edges, &faces};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("dimension " + std::to_string(k));
        std::vector<int> around;
        // With the voids dropped, row 1 belongs to domain 2.
        for (const auto& [e, value] : adj->getAdjForDimPair(3, k, qngeom::DropVoids)[1]) around.push_back(e);
        EXPECT_EQ(*lists[at(k)], around);
        EXPECT_EQ(sub->getNumEnt(k), static_cast<int>(around.size()));
    }
    // Domain 2 of the source has index 1 and becomes index 0 of the sub-geometry. Both share one
    // real geometry, so the real indices can be compared without matching.
    EXPECT_EQ(realsOf(*sub, 3, 0), realsOf(*g, 3, 1));
    EXPECT_TRUE(InputState::of(*g) == before);
}

TEST_F(VirtualExtract, SplitGivesOnePiecePerVirtualDomain) {
    const auto g = csgtest::threeDomainGrid();
    ASSERT_EQ(g->getType(), 3);
    ASSERT_EQ(g->getNumDom(), 3);
    const InputState before = InputState::of(*g);
    qnbase::Prop in, out;
    std::vector<std::shared_ptr<Geom>> pieces;
    g->split(in, out, pieces);
    ASSERT_EQ(pieces.size(), 3u);
    // The cubes of each domain become one real domain; what bounds it stays.
    const std::vector<int> faces = {16, 10, 10};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        ASSERT_TRUE(pieces[i] && pieces[i]->isVirtual());
        EXPECT_EQ(pieces[i]->getNumDom(), 1);
        EXPECT_EQ(realOf(*pieces[i]).getNumDom(), 1);
        EXPECT_EQ(realOf(*pieces[i]).getNumEnt(2), faces[i]);
        ASSERT_TRUE(pieces[i]->getAssocHistory());
        std::vector<int> domains;
        // The history gives the parent of each domain. Exactly one positive entry means that a
        // piece descends from a single source domain.
        pieces[i]->getAssocHistory()->getMapFromAllParents(domains, 3);
        EXPECT_EQ(std::count_if(domains.begin(), domains.end(), [](int m) { return m > 0; }), 1);
    }
    EXPECT_TRUE(InputState::of(*g) == before);
}

// --- 2-D ---

std::shared_ptr<Geom2Virtual> virtual2(const std::shared_ptr<Geom2Real>& real, const csgtest::Options& set = {}) {
    // Options are applied only when a function is passed; otherwise the virtual geometry is laid
    // over the real one unchanged.
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(real);
    if (set) csgtest::virtualizeWith(*g, set);
    return g;
}

// The point at relative parameter s of edge e.
qnvec::DVec2 pointOnEdge(const Geom2& g, int e, double s) {
    // Each edge has its own parameter range, so s from 0 to 1 is stretched onto it. This allows
    // edges with different ranges to be compared at the same relative place.
    Array<double, 2> params;
    g.getEdgParam(params);
    qnvec::DVec2 p;
    g.edgeEval0(e, params(0, e) + s * (params(1, e) - params(0, e)), p);
    return p;
}

TEST_F(VirtualExtract, In2DEdgesKeepTheirArcLengthFlags) {
    std::vector<int> chain;
    const auto real = virtualtest::rectangleWithSplitBottom(&chain);
    // The two inner vertices of the bottom chain ignored: one composite bottom edge.
    const auto g = virtual2(real, [](qnbase::Prop& p) { p.init("ignovtx", VecInt{4, 5}); });
    ASSERT_EQ(countsOf(*g), (std::vector<int>{4, 4, 1}));
    // The composite is found by its flag, so the test does not depend on the number the edge
    // receives.
    int bottom = -1;
    for (int e = 0; e < g->getNumEdg(); ++e)
        if (g->useArcLengthParameters(e)) bottom = e;
    ASSERT_NE(bottom, -1);
    const InputState before = InputState::of(*g);

    std::vector<std::vector<int>> maps;
    const auto edge = geom2virtual_cast(g->extractEntities(1, {bottom}, maps));
    EXPECT_EQ(countsOf(*edge), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(edge->getType(), 1);
    EXPECT_EQ(maps[1], (std::vector<int>{bottom}));
    // An extracted edge has no domain, but the map keeps its entry for the void.
    EXPECT_EQ(maps[2], (std::vector<int>{0}));
    EXPECT_TRUE(edge->useArcLengthParameters(0));
    EXPECT_EQ(realOf(*edge).getNumEdg(), 3);
    EXPECT_EQ(geomvirtual_cast(*edge).geomRealConstPtr().use_count(), 2);
    // Equal points at equal relative parameters show that the arc-length parametrization came
    // along as well as the flag. Points inside the edge are used, since its ends would agree under
    // any parametrization.
    for (double s : {0.1, 0.5, 0.9}) {
        const qnvec::DVec2 p = pointOnEdge(*edge, 0, s), q = pointOnEdge(*g, bottom, s);
        EXPECT_NEAR(p.x, q.x, 1e-9) << "at " << s;
        EXPECT_NEAR(p.y, q.y, 1e-9) << "at " << s;
    }

    const auto whole = geom2virtual_cast(g->extractEntities(2, {1}, maps));
    EXPECT_EQ(countsOf(*whole), countsOf(*g));
    EXPECT_EQ(partitionOf(*whole), partitionOf(*g));
    // Edge numbers of the result are translated through the map before the flags are compared, as
    // extraction may renumber edges.
    for (int e = 0; e < whole->getNumEdg(); ++e)
        EXPECT_EQ(whole->useArcLengthParameters(e), g->useArcLengthParameters(maps[1][at(e)])) << "edge " << e;

    std::shared_ptr<Geom2> sub;
    std::vector<int> edges, vertices;
    g->getSubReps({1}, sub, edges, vertices);
    const auto& s = geom2virtual_cast(*sub);
    EXPECT_EQ(s.geomRealConstPtr(), g->geomRealConstPtr());
    EXPECT_EQ(edges, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(vertices, (std::vector<int>{0, 1, 2, 3}));
    // The single domain is bounded by all four edges, which keep their numbers, so the source
    // index can be used here.
    EXPECT_TRUE(s.useArcLengthParameters(bottom));
    EXPECT_TRUE(InputState::of(*g) == before);
}

TEST_F(VirtualExtract, In2DOneDomainOfTwo) {
    const auto g = virtual2(virtualtest::twoRectangles());
    std::vector<std::vector<int>> maps;
    const auto r = g->extractEntities(2, {2}, maps);
    EXPECT_EQ(countsOf(*r), (std::vector<int>{4, 4, 1}));
    EXPECT_EQ(maps[2], (std::vector<int>{0, 2}));
    // The real geometry is cut down too: the other rectangle is no longer in it.
    EXPECT_EQ(countsOf(realOf(*r)), (std::vector<int>{4, 4, 1}));
    std::string file;
    EXPECT_EQ(keyOf([&] { (void)g->extractEntities(2, {3}, maps); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "geomvirtual");
}

// --- Parts of assemblies ---

// The two inputs grouped without imprint through the virtual Boolean operation.
std::shared_ptr<Geom> grouped(std::vector<std::shared_ptr<Geom>> inputs) {
    // Without imprinting, the inputs are placed side by side in an assembly instead of being cut
    // against each other, so each can be recovered as a part.
    qnbase::Prop in, out;
    in.initString("imprint", "off");
    qnutil::RunInfo info;
    return Geom::group(inputs, 3, in, out, info);
}

TEST_F(VirtualExtractPart, EachPartIsItsInput) {
    const std::vector<std::shared_ptr<Geom>> inputs = {csgtest::splitTopBox(), csgtest::longEdgeVtxBlock(DVec3(3, 0, 0))};
    const std::shared_ptr<Geom> a = grouped(inputs);
    ASSERT_TRUE(a->isVirtual() && a->isAssembly());
    const InputState before = InputState::of(*a);
    const auto& v = geom3virtual_cast(*a);
    std::vector<std::shared_ptr<Geom>> parts;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("part " + std::to_string(i));
        std::vector<std::vector<int>> maps;
        // These maps run the other way from those of extractEntities: they are indexed by assembly
        // entity and give the entity of the part, or -1 for one that belongs to another part.
        const std::shared_ptr<Geom> p = v.extractPart(i, maps);
        ASSERT_TRUE(p && p->isVirtual());
        EXPECT_FALSE(p->isAssembly());
        const Geom& input = *inputs[at(i)];
        EXPECT_EQ(countsOf(*p), countsOf(input));
        EXPECT_EQ(p->getType(), input.getType());
        // The match goes from the input's real entities to the part's, since both are numbered on
        // their own.
        const auto match = realMatch(realOf(input), realOf(*p));
        EXPECT_EQ(partitionOf(input, &match), partitionOf(*p));
        ASSERT_EQ(maps.size(), 4u);
        for (int d = 0; d <= 3; ++d) {
            SCOPED_TRACE("dimension " + std::to_string(d));
            // The size is the plain number of entities, so the domain map has no entry for the
            // void here, although its values still count from 1.
            ASSERT_EQ(static_cast<int>(maps[at(d)].size()), a->getNumEnt(d));
            std::vector<int> kept;
            // What is left after removing -1 must be each entity of the part exactly once. A
            // repeated or skipped number would show in the comparison with the full sequence.
            for (int m : maps[at(d)])
                if (m != -1) kept.push_back(m);
            std::vector<int> expected(at(p->getNumEnt(d)));
            for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = static_cast<int>(k) + (d == 3 ? 1 : 0);
            std::sort(kept.begin(), kept.end());
            EXPECT_EQ(kept, expected);
        }
        parts.push_back(p);
    }
    EXPECT_TRUE(InputState::of(*a) == before);

    // getParts agrees and marks each entity with its part.
    qnbase::Prop in, out;
    // getParts takes its own way to the same parts, so equal checksums tie the two together.
    in.initString("part", "all");
    std::vector<std::shared_ptr<Geom>> got;
    a->getParts(in, out, got);
    ASSERT_EQ(got.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(got[i]->calculateCheckSum(), parts[i]->calculateCheckSum());
    const auto toPart = out.getVector2Int("entToGeomPart");
    for (int d = 0; d <= 3; ++d) {
        const auto& list = toPart[at(d)];
        EXPECT_EQ(std::count(list.begin(), list.end(), 0), parts[0]->getNumEnt(d)) << "dimension " << d;
        EXPECT_EQ(std::count(list.begin(), list.end(), 1), parts[1]->getNumEnt(d)) << "dimension " << d;
    }
}

// A virtual geometry over the real assembly of two unit blocks (part 1 moved by 2 along x).
std::shared_ptr<Geom3Assembly> twoBlockAssembly() {
    auto a = std::make_shared<Geom3Assembly>();
    // The blocks span x from 0 to 1 and from 2 to 3, so they share nothing and each entity belongs
    // to exactly one part.
    a->initFromParts(3, true, 1e-6, 1e-8,
                     {parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1))),
                      parttest::part(qntavrel::makeBlock(DVec3(2, 0, 0), DVec3(3, 1, 1)))});
    return a;
}

// The first assembly entity of dimension d in part p.
int firstOfPart(const GeomAssembly& a, int d, int p) {
    // Each entry pairs a part number with an index inside that part. Returns -1 when the part has
    // nothing of this dimension.
    const auto& list = a.getAss2PartIx()[at(d)];
    for (std::size_t j = 0; j < list.size(); ++j)
        if (list[j].first == p) return static_cast<int>(j);
    return -1;
}

TEST_F(VirtualExtractPart, EntityAcrossTwoPartsFails) {
    const auto real = twoBlockAssembly();
    const int e0 = firstOfPart(*real, 1, 0), e1 = firstOfPart(*real, 1, 1);
    ASSERT_TRUE(e0 >= 0 && e1 >= 0);
    // One composite edge made of an edge of each block. It could go whole into neither part, so
    // extraction has to refuse it rather than cut it.
    const auto g = virtualtest::virtualOver(real, [&](virtualtest::TopoEditor& t) { t.composite(1, {{e0, 1}, {e1, 1}}); });
    const InputState before = InputState::of(*g);
    std::vector<std::vector<int>> maps;
    std::string file;
    EXPECT_EQ(keyOf([&] { (void)g->extractPart(0, maps); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
    EXPECT_TRUE(InputState::of(*g) == before);
}

TEST_F(VirtualExtractPart, RefusalsComeBeforeAnythingIsMade) {
    const auto g = virtualtest::virtualOver(twoBlockAssembly());
    // The parts are 0 and 1, so these are the nearest values outside on either side.
    for (int part : {-1, 2}) {
        SCOPED_TRACE("part " + std::to_string(part));
        std::vector<std::vector<int>> maps;
        EXPECT_EQ(keyOf([&] { (void)g->extractPart(part, maps); }), "Internal_geometry_error");
        EXPECT_TRUE(maps.empty());
    }
    std::vector<std::vector<int>> maps;
    std::string file;
    // A geometry that is no assembly has no parts, not even part 0. The file in the error shows
    // that the 3-D and 2-D classes each make this check themselves.
    EXPECT_EQ(keyOf([&] { (void)csgtest::splitTopBox()->extractPart(0, maps); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "geom3virtual");
    EXPECT_EQ(keyOf([&] { (void)virtual2(virtualtest::rectangle())->extractPart(0, maps); }, &file),
              "Internal_geometry_error");
    EXPECT_EQ(file, "geom2virtual");
    EXPECT_TRUE(maps.empty());
}

TEST_F(VirtualExtractPart, In2DThePartKeepsItsCompositeEdge) {
    std::vector<int> chain;
    const auto bottom = virtualtest::rectangleWithSplitBottom(&chain);
    auto real = std::make_shared<Geom2Assembly>();
    real->initFromParts(2, true, 1e-6, 1e-8, {virtualtest::twoRectangles(), bottom});
    // The bottom chain of part 1 joined into one edge in the assembly's numbering.
    const auto& part2Ass = real->getPart2AssIx();
    qngeom::VirtualTopo::Group members;
    // The table is indexed by dimension, part and index within the part. The chain is known in the
    // numbering of the rectangle alone and must be translated before it can be used in the
    // assembly.
    for (int e : chain) members.push_back({part2Ass[1][1][at(e)], 1});
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(real);
    virtualtest::TopoEditor editor(*real);
    editor.composite(1, members);
    // The two vertices inside the chain have to be ignored as well, or they would remain as
    // vertices in the middle of the composite edge.
    editor.ignore(0, {part2Ass[0][1][4], part2Ass[0][1][5]});
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    // Comes after the topology is set, because which edges need arc-length parameters depends on
    // which ones are composites.
    g->setupArcLengthParameters();
    const InputState before = InputState::of(*g);

    std::vector<std::vector<int>> maps;
    const auto p0 = g->extractPart(0, maps);
    EXPECT_EQ(countsOf(*p0), (std::vector<int>{6, 7, 2}));
    // Two of the assembly's three domains belong to part 0, and the third is marked -1.
    EXPECT_EQ(std::count(maps[2].begin(), maps[2].end(), -1), 1);
    const auto p1 = geom2virtual_cast(g->extractPart(1, maps));
    EXPECT_EQ(countsOf(*p1), (std::vector<int>{4, 4, 1}));
    // Seen from part 1 it is the reverse: the first two domains are foreign and the third is its
    // domain 1.
    EXPECT_EQ(maps[2], (std::vector<int>{-1, -1, 1}));
    // Only the composite bottom edge carries the flag. None would mean that it was lost in the
    // extraction, and more than one that it was given to plain edges.
    int flagged = 0;
    for (int e = 0; e < p1->getNumEdg(); ++e) flagged += p1->useArcLengthParameters(e) ? 1 : 0;
    EXPECT_EQ(flagged, 1);
    EXPECT_TRUE(InputState::of(*g) == before);
}

} // namespace

// With a mesh-control edge the part maps cover the full-mesh entities, more than the physics
// ones: getParts lists every full-mesh entity with its part.
TEST_F(VirtualExtractPart, PartsOfAnAssemblyWithAMeshControlEdge) {
    const std::vector<std::shared_ptr<Geom>> inputs = {csgtest::meshKeepBox(), csgtest::longEdgeVtxBlock(DVec3(3, 0, 0))};
    const std::shared_ptr<Geom> a = grouped(inputs);
    ASSERT_TRUE(a->isVirtual() && a->isAssembly());
    std::vector<int> mesh;
    a->getNEntMesh(mesh);
    // Makes sure the case is a real one: without more full-mesh edges than physics edges, lists of
    // either kind would pass.
    ASSERT_GT(mesh[1], a->getNumEnt(1));

    qnbase::Prop in, out;
    in.initString("part", "all");
    std::vector<std::shared_ptr<Geom>> got;
    a->getParts(in, out, got);
    ASSERT_EQ(got.size(), 2u);
    const auto toPart = out.getVector2Int("entToGeomPart");
    const auto toIndex = out.getVector2Int("entToIndexInPart");
    for (int d = 0; d <= 3; ++d) {
        SCOPED_TRACE("dimension " + std::to_string(d));
        // Measured against the full-mesh counts, not those of getNumEnt, which leave out the
        // mesh-control edge.
        ASSERT_EQ(static_cast<int>(toPart[at(d)].size()), mesh[at(d)]);
        ASSERT_EQ(toIndex[at(d)].size(), toPart[at(d)].size());
        std::vector<int> partMesh;
        for (std::size_t p = 0; p < 2; ++p) {
            // Each part reports its own full-mesh counts, and the number of entities marked with
            // that part must equal them, so the mesh-control edge is counted in the part it came
            // from.
            got[p]->getNEntMesh(partMesh);
            const auto& list = toPart[at(d)];
            EXPECT_EQ(std::count(list.begin(), list.end(), static_cast<int>(p)), partMesh[at(d)]) << "part " << p;
        }
    }
}
