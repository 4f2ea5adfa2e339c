// Tests of the real, part and assembly mixins: the casts, GeomRealCopyWrapper, and the
// assembly numbering with its rebuilds, part lookups and extraction, against a numbering
// listed straight from the parts.
#include "geomassembly.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "geompart.h"
#include "geomreal.h"
#include "geomutil.h"
#include "model/assemblygeom.h"
#include "real/geom2parts.h"

namespace {

using adjtest::thrown;
using modeltest::Flagged;
using modeltest::GeomTable;
using modeltest::TableAssembly;
using modeltest::TableGeom;
using modeltest::TablePart;
using Lists = std::vector<std::vector<int>>;
using Pairs = std::vector<std::pair<int, int>>;

// Key that the refusal checks below expect unless a case names its own. It covers many different
// failures, so the cast tests also compare detail 0 of the exception that thrown returns.
constexpr const char* kInternal = "Internal_geometry_error";

// The shared pointer from getPart is gone when this returns, so the reference relies on the
// assembly still holding the part. Do not keep one across a setPart on the same slot.
const Geom& partOf(const TableAssembly& a, int p) { return a.getPart(p)->geomPart(); }

// The assembly number of part p's entity local of dimension d, counted from the parts: below
// sdim the entities of the parts before p come first; finite voids count up to -1 over the
// parts, domains from 1.
int countedNumber(const TableAssembly& a, int p, int d, int local) {
    const int sdim = a.getSdim();
    int before = 0, voidsBefore = 0;
    // At d == sdim getNumEnt counts domains only. Finite voids need their own running sum, because
    // they are numbered on the other side of zero.
    for (int q = 0; q < p; ++q) {
        before += partOf(a, q).getNumEnt(d);
        voidsBefore += partOf(a, q).getNumFiniteVoids();
    }
    // Domains share this formula with the lower dimensions because local domains already start at
    // 1. In assembly3 part 0 has 2 domains, so domain 1 of part 1 becomes 2 + 1 = 3.
    if (d < sdim || local > 0) return before + local;
    // Every part has a local 0, the outer void, and all of them map to the single assembly number
    // 0.
    if (local == 0) return 0;
    // Voids run from -total up to -1, with the voids of earlier parts lowest. With one void in
    // each of two parts, part 0's void is -2 + 0 + 1 - 1 = -2 and part 1's is -2 + 1 + 1 - 1 = -1.
    return -a.getNumFiniteVoids() + voidsBefore + partOf(a, p).getNumFiniteVoids() + local;
}

// Per dimension, the (part, local number) of every assembly entity, listed from the parts in
// order: finite voids, the outer void (the last part's), domains.
std::vector<Pairs> listedNumbering(const TableAssembly& a) {
    const int sdim = a.getSdim(), nParts = a.getNumParts();
    std::vector<Pairs> out(static_cast<std::size_t>(sdim) + 1);
    // Below sdim the position in the list is the assembly number itself, so parts in order and
    // local numbers ascending give the expected map directly.
    for (int d = 0; d < sdim; ++d)
        for (int p = 0; p < nParts; ++p)
            for (int k = 0; k < partOf(a, p).getNumEnt(d); ++k) out[static_cast<std::size_t>(d)].emplace_back(p, k);
    // In this last list position i stands for assembly number i minus the count of finite voids.
    // The three pushes below must therefore keep the order voids, outer void, domains, or every
    // later number shifts.
    Pairs& domains = out.back();
    for (int p = 0; p < nParts; ++p)
        for (int q = -partOf(a, p).getNumFiniteVoids(); q < 0; ++q) domains.emplace_back(p, q);
    domains.emplace_back(nParts - 1, 0);
    for (int p = 0; p < nParts; ++p)
        for (int q = 1; q <= partOf(a, p).getNumDom(); ++q) domains.emplace_back(p, q);
    return out;
}

// Copies the map into standard vectors, which makes a snapshot that later rebuilds cannot change
// and that EXPECT_EQ can compare and print.
std::vector<Pairs> assemblyToPart(const TableAssembly& a) {
    std::vector<Pairs> out;
    for (const auto& list : a.getAss2PartIx()) out.emplace_back(list.begin(), list.end());
    return out;
}

// Indexed by dimension, then part, then position. In the domain dimension a part's list opens with
// its finite voids and its outer void, so position and local number differ there.
std::vector<Lists> partToAssembly(const TableAssembly& a) {
    std::vector<Lists> out;
    for (const auto& parts : a.getPart2AssIx()) {
        out.emplace_back();
        for (const auto& list : parts) out.back().emplace_back(list.begin(), list.end());
    }
    return out;
}

// Checks that the two maps agree with each other and with the void counts. It is used next to the
// comparisons with listedNumbering, which look at the numbers themselves.
bool consistent(const TableAssembly& a) {
    return qngeom::checkAss2partIx(a, a.getPartNFiniteVoids(), a.getNumFiniteVoids(), a.getPart2AssIx(),
                                   a.getAss2PartIx());
}

// Ascending order matters: rebuilding dimension 0 sets the finite void total back to 0, and the
// total is right again only once the domain dimension has been rebuilt. Run downwards, the loop
// would end with a total of 0.
void rebuildAll(TableAssembly& a) {
    for (int d = 0; d <= a.getSdim(); ++d) a.updateAssemIndexMaps(d);
}

struct Named {
    const char* name;
    std::shared_ptr<TableAssembly> assembly;
};

// Builds the assemblies on each call, so a test may swap parts or rebuild maps without affecting
// another test. The returned vector is the only owner the tests count besides their own pointers.
std::vector<Named> assemblies() { return {{"2-D", modeltest::assembly2()}, {"3-D", modeltest::assembly3()}}; }

// --- Numbering ---

TEST(GeomAssembly, RebuildNumbersThePartsInOrder) {
    for (const auto& [name, a] : assemblies()) {
        SCOPED_TRACE(name);
        // The parts swapped: the maps are stale until rebuilt.
        auto first = std::dynamic_pointer_cast<TablePart>(a->getPart(0));
        // Both parts are held here before either slot is overwritten, otherwise the first setPart
        // could drop the last owner of part 0.
        auto second = std::dynamic_pointer_cast<TablePart>(a->getPart(1));
        a->setPart(0, second);
        a->setPart(1, first);
        // An assembly constructed with the parts already in swapped order. It serves as a second
        // reference, showing that a rebuild gives the same maps as construction does.
        const TableAssembly inverted(a->getSdim(), {second, first});
        rebuildAll(*a);
        EXPECT_EQ(assemblyToPart(*a), listedNumbering(*a));
        EXPECT_EQ(partToAssembly(*a), partToAssembly(inverted));
        EXPECT_EQ(assemblyToPart(*a), assemblyToPart(inverted));
        EXPECT_TRUE(consistent(*a));
        const int sdim = a->getSdim();
        for (int d = 0; d <= sdim; ++d) {
            int sum = 0;
            for (int p = 0; p < a->getNumParts(); ++p) sum += partOf(*a, p).getNumEnt(d);
            EXPECT_EQ(a->getNumEnt(d), sum) << "dimension " << d;
        }
        // The swap moves the void to another part but does not change the total. The counter
        // behind getNFiniteVoidsRef is read as well, since a rebuild writes it.
        EXPECT_EQ(a->getNumFiniteVoids(), 1);
        EXPECT_EQ(a->getNFiniteVoidsRef(), 1);
        // The lists stand where the counted numbers say.
        for (int d = 0; d <= sdim; ++d)
            for (int p = 0; p < a->getNumParts(); ++p) {
                // Turns a list position into a local number. For a part with one void and one
                // domain the list holds locals -1, 0, 1, so position 0 less a shift of 1 is the
                // void -1. Lower dimensions need no shift.
                const int shift = d == sdim ? partOf(*a, p).getNumFiniteVoids() : 0;
                const auto& list = a->getPart2AssIx()[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)];
                for (std::size_t k = 0; k < list.size(); ++k)
                    ASSERT_EQ(list[k], countedNumber(*a, p, d, static_cast<int>(k) - shift)) << d << " " << p << " " << k;
            }
    }
}

TEST(GeomAssembly, VoidsAndTheSharedOuterVoid) {
    auto a = modeltest::assembly3();
    // Positions 0 to 4 stand for assembly numbers -1 to 3. Number 0 is credited to part 1, the
    // last part, although part 0 borders on the outer void too.
    EXPECT_EQ(assemblyToPart(*a)[3], (Pairs{{1, -1}, {1, 0}, {0, 1}, {0, 2}, {1, 1}}));
    // In this direction both parts list 0 for their outer void, so the two maps are not exact
    // inverses there: part 0's local 0 leads to 0, and 0 leads back to part 1.
    EXPECT_EQ(partToAssembly(*a)[3], (Lists{{0, 1, 2}, {-1, 0, 3}}));
    EXPECT_EQ(std::vector<int>(a->getPartNFiniteVoids().begin(), a->getPartNFiniteVoids().end()), (std::vector<int>{0, 1}));
    EXPECT_EQ(a->getNumDom(), 3);

    std::vector<int> ids, local;
    a->getEntityPartID(3, ids);
    a->getEntityIndicesInPart(3, local);
    EXPECT_EQ(ids, (std::vector<int>{1, 0, 0, 1}));  // outer void, domains 1..3; the void is not reported
    EXPECT_EQ(local, (std::vector<int>{0, 1, 2, 1}));
    a->getEntityPartID(1, ids);
    a->getEntityIndicesInPart(1, local);
    // Each of the two parts has 24 edges, so the division and remainder below recover part and
    // local number: edge 37 is 37 / 24 = 1 and 37 % 24 = 13.
    ASSERT_EQ(ids.size(), 48u);
    for (int e = 0; e < 48; ++e) {
        EXPECT_EQ(ids[static_cast<std::size_t>(e)], e / 24);
        EXPECT_EQ(local[static_cast<std::size_t>(e)], e % 24);
    }
    // The refusal must come before the output is touched, so ids still holds the 48 entries of the
    // edge query.
    thrown(kInternal, "geomassembly", [&] { a->getEntityPartID(-1, ids); });
    EXPECT_EQ(ids.size(), 48u);
}

TEST(GeomAssembly, RebuildingDimensionZeroAloneClearsTheVoidTotal) {
    for (const auto& [name, a] : assemblies()) {
        SCOPED_TRACE(name);
        const auto before = assemblyToPart(*a);
        // Dimension 0 starts a new count of voids. Called alone it leaves the total at 0 while the
        // vertex map stays correct, so callers have to go on through the domain dimension.
        a->updateAssemIndexMaps(0);
        EXPECT_EQ(a->getNFiniteVoidsRef(), 0);
        EXPECT_EQ(a->getNumFiniteVoids(), 0);
        EXPECT_EQ(assemblyToPart(*a)[0], before[0]);
        rebuildAll(*a);
        EXPECT_EQ(a->getNFiniteVoidsRef(), 1);
        EXPECT_EQ(assemblyToPart(*a), before);
        EXPECT_TRUE(consistent(*a));
    }
}

TEST(GeomAssembly, RebuildRefusesDimensionsOutsideTheAssembly) {
    auto a = modeltest::assembly3();
    const auto before = assemblyToPart(*a);
    // The values just outside the accepted range: a 3-D assembly takes dimensions 0 to 3, where 3
    // stands for the domains.
    for (int d : {-1, 4}) {
        SCOPED_TRACE(d);
        thrown(kInternal, "geomassembly", [&] { a->updateAssemIndexMaps(d); });
        EXPECT_EQ(assemblyToPart(*a), before);
        EXPECT_EQ(a->getNumFiniteVoids(), 1);
    }
}

// t with edge e split at its middle: the new vertex and the new edge (its second half, used
// by the faces of e) follow the old ones.
GeomTable splitEdge(GeomTable t, int e) {
    const auto ue = static_cast<std::size_t>(e);
    // Both indices are read before the pushes below, when the current sizes are exactly the
    // positions the new vertex and edge will take.
    const int vertex = static_cast<int>(t.vtx.size()), edge = static_cast<int>(t.edges.size());
    const auto& old = t.edges[ue];
    t.vtx.push_back((t.vtx[static_cast<std::size_t>(old.start)] + t.vtx[static_cast<std::size_t>(old.end)]) * 0.5);
    // A copy, not a reference: it must keep the original end vertex, which the shortening of edge
    // e overwrites next, and pushing into t.edges may invalidate old.
    modeltest::TableEdge tail = old;
    tail.start = vertex;
    t.edges[ue].end = vertex;
    t.edges.push_back(tail);
    for (auto& f : t.faces) {
        // The new entries are gathered first because inserting into f.edges during the loop over
        // it would invalidate the iteration. A face that uses e twice, once in each sense, gets
        // two new entries with matching senses.
        std::vector<std::pair<int, int>> added;
        for (const auto& [fe, sense] : f.edges)
            if (fe == e) added.emplace_back(edge, sense);
        f.edges.insert(f.edges.end(), added.begin(), added.end());
    }
    return t;
}

TEST(GeomAssembly, AppendsTheEntitiesOfASplitEdge) {
    auto a = modeltest::assembly3();
    const int nVertices = a->getNumEnt(0), nEdges = a->getNumEnt(1);
    const auto& part0 = dynamic_cast<const TablePart&>(partOf(*a, 0));
    // The split table is computed from part0 before setPart replaces that part. part0 is not read
    // afterwards, since its object may then be gone.
    a->setPart(0, std::make_shared<TablePart>(splitEdge(part0.table(), 0)));
    // The last argument is the first local number not yet mapped. Part 0 had vertices 0 to 15 and
    // edges 0 to 23, so its additions start at 16 and 24.
    a->updateAssemIndexMapsAux(0, 0, 16);
    a->updateAssemIndexMapsAux(1, 0, 24);
    EXPECT_EQ(a->getNumEnt(0), nVertices + 1);
    EXPECT_EQ(a->getNumEnt(1), nEdges + 1);
    // New entities go to the end of the assembly numbering, not next to the others of their part.
    // Vertex 16 of part 0 becomes number 32, and part 1 keeps 16 to 31. A full rebuild would
    // renumber instead.
    EXPECT_EQ(a->getAss2PartIx()[0].back(), std::make_pair(0, 16));
    EXPECT_EQ(a->getAss2PartIx()[1].back(), std::make_pair(0, 24));
    EXPECT_EQ(a->getPart2AssIx()[0][0].back(), nVertices);
    EXPECT_EQ(a->getPart2AssIx()[1][0].back(), nEdges);
    EXPECT_TRUE(consistent(*a));

    // Nothing new from first on, or a refused call: the maps stay.
    const auto before = assemblyToPart(*a);
    // Part 0 now has edges 0 to 24, all mapped. Starting at 25 is thus a valid call with nothing
    // to add, while 0 and 26 in the table below are refused.
    a->updateAssemIndexMapsAux(1, 0, 25);
    // Each row breaks one condition: the dimension must lie below sdim, which leaves out domains,
    // the part must exist, and first must equal the count already mapped for that part.
    const struct {
        const char* name;
        int d, part, first;
    } refused[] = {{"domains", 3, 0, 0},         {"dimension", 4, 0, 0},
                   {"negative dimension", -1, 0, 25}, {"part", 1, 2, 0},
                   {"part -1", 1, -1, 0},          {"negative first", 1, 0, -1},
                   {"first numbered already", 1, 0, 0}, {"first leaves a gap", 1, 0, 26}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        thrown(kInternal, "geomassembly", [&] { a->updateAssemIndexMapsAux(r.d, r.part, r.first); });
    }
    EXPECT_EQ(assemblyToPart(*a), before);
    EXPECT_TRUE(consistent(*a));
}

TEST(GeomAssembly, PartCountsAndPartMapping) {
    auto a = modeltest::assembly3();
    Lists counts;
    a->getNEntPart(counts);
    // The outer index is the part and the inner one the dimension, the reverse of the
    // part-to-assembly map. The last count of each part is its domains, without voids.
    EXPECT_EQ(counts, (Lists{{16, 24, 12, 2}, {16, 24, 12, 1}}));

    Lists map;
    a->extractAss2PartIxMapping(1, map);
    ASSERT_EQ(map.size(), 4u);
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        const int n = partOf(*a, 0).getNumEnt(d);
        ASSERT_EQ(map[static_cast<std::size_t>(d)].size(), static_cast<std::size_t>(2 * n));
        // One entry for each assembly entity, -1 where it belongs to another part. For edges of
        // part 1 the entries 0 to 23 are -1, and entry 24 holds local edge 0.
        for (int k = 0; k < 2 * n; ++k) EXPECT_EQ(map[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)], k < n ? -1 : k - n);
    }
    EXPECT_EQ(map[3], (std::vector<int>{-1, -1, 1}));  // domains 1..3
    // The same map is passed again to show that old contents are replaced, not appended to.
    a->extractAss2PartIxMapping(0, map);
    EXPECT_EQ(map[3], (std::vector<int>{1, 2, -1}));
    for (int part : {-1, 2}) {
        SCOPED_TRACE(part);
        thrown(kInternal, "geomassembly", [&] { a->extractAss2PartIxMapping(part, map); });
        EXPECT_EQ(map[3], (std::vector<int>{1, 2, -1}));
    }
}

// --- Extraction ---

// The part map in assembly numbers, counted from the parts.
Lists counted(const TableAssembly& a, int part, const Lists& partMap, std::size_t lists) {
    Lists out(lists);
    // Bounded by both sizes: lists the part did not deliver stay empty, and those beyond the
    // requested count are dropped.
    for (std::size_t i = 0; i < lists && i < partMap.size(); ++i)
        for (int k : partMap[i]) out[i].push_back(countedNumber(a, part, static_cast<int>(i), k));
    return out;
}

TEST(GeomAssembly, ExtractsEntitiesOfOnePartInAssemblyNumbers) {
    // Requests are given in part-local numbers and converted below. They include a descending
    // order, a repeated vertex, a finite void and the outer void.
    const struct {
        const char* name;
        std::shared_ptr<TableAssembly> a;
        int part, d;
        std::vector<int> local;  // part-local numbers
    } cases[] = {
        {"two edges of part 1", modeltest::assembly3(), 1, 1, {13, 0}},
        {"a face of part 0", modeltest::assembly3(), 0, 2, {7}},
        {"vertices of part 0", modeltest::assembly3(), 0, 0, {3, 9, 3}},
        {"domains of part 0", modeltest::assembly3(), 0, 3, {2, 1}},
        {"the domain of part 1", modeltest::assembly3(), 1, 3, {1}},
        {"the void of part 1", modeltest::assembly3(), 1, 3, {-1}},
        {"the outer void, the last part's", modeltest::assembly3(), 1, 3, {0}},
        {"2-D: an edge of part 1", modeltest::assembly2(), 1, 1, {2}},
        {"2-D: the void of part 0", modeltest::assembly2(), 0, 2, {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableAssembly& a = *c.a;
        std::vector<int> entities;
        // For part 1 of assembly3 the edges {13, 0} become {24 + 13, 24 + 0} = {37, 24}, in the
        // order of the request.
        for (int k : c.local) entities.push_back(countedNumber(a, c.part, c.d, k));
        Lists partMap, map;
        // Extracting from the part directly gives the reference. The assembly must return geometry
        // with the same entity counts and the same map, only with its numbers translated.
        auto fromPart = partOf(a, c.part).extractEntities(c.d, c.local, partMap);
        auto extracted = a.extractEntitiesAssembly(c.d, entities, map);
        ASSERT_TRUE(extracted);
        const auto sdim = static_cast<std::size_t>(a.getSdim());
        EXPECT_EQ(map, counted(a, c.part, partMap, sdim + 1));
        for (int d = 0; d <= a.getSdim(); ++d) EXPECT_EQ(extracted->getNumEnt(d), fromPart->getNumEnt(d));
        // Through the Geom slot of the assembly.
        Lists viaGeom;
        static_cast<const Geom&>(a).extractEntities(c.d, entities, viaGeom);
        EXPECT_EQ(viaGeom, map);
    }

    // The edges (0, 1)-(1, 0) of the outer cube and (8, 10) of the cavity, in assembly numbers.
    Lists map;
    auto extracted = modeltest::assembly3()->extractEntitiesAssembly(1, {37, 24}, map);
    // Edge 37 is local edge 13 between local vertices 8 and 10, which become 24 and 26 once the 16
    // vertices of part 0 are added. The edges keep the requested order, and dimensions above the
    // request get empty lists.
    EXPECT_EQ(map, (Lists{{16, 17, 24, 26}, {37, 24}, {}, {}}));
    EXPECT_EQ(extracted->getNumEnt(1), 2);
}

TEST(GeomAssembly, ExtractionRefusesMixedPartsEmptyRequestsAndUnknownNumbers) {
    auto a = modeltest::assembly3();
    // The numbers sit right at the limits of assembly3: edges 0 to 47, one void, three domains.
    // {0, 1} counts as mixed because the outer void belongs to part 1 and domain 1 to part 0.
    const struct {
        const char* name;
        int d;
        std::vector<int> entities;
        const char* key;
    } refused[] = {
        {"edges of two parts", 1, {0, 24}, "Entities_belong_to_different_parts"},
        {"domains of two parts", 3, {1, 3}, "Entities_belong_to_different_parts"},
        {"outer void and a domain of part 0", 3, {0, 1}, "Entities_belong_to_different_parts"},
        {"no entity", 1, {}, kInternal},
        {"edge beyond the last", 1, {48}, kInternal},
        {"negative edge", 1, {-1}, kInternal},
        {"void beyond the voids", 3, {-2}, kInternal},
        {"domain beyond the domains", 3, {4}, kInternal},
        {"dimension 4", 4, {0}, kInternal},
        {"dimension -1", -1, {0}, kInternal},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // A marker value, so that a refused call which had cleared or partly filled the output
        // would show up.
        Lists map{{99}};
        thrown(r.key, "geomassembly", [&] { a->extractEntitiesAssembly(r.d, r.entities, map); });
        EXPECT_EQ(map, (Lists{{99}}));
    }
}

TEST(GeomAssembly, ExplicitExtractionTranslatesEntityAndDomainLists) {
    auto a = modeltest::assembly3();
    // Edge 13 of part 1 and its void: the cavity's faces with their edges and vertices.
    const Lists local{{}, {13}, {}, {-1}};
    Lists partMap, partDomains, map, domainMap;
    geomreal_cast(partOf(*a, 1)).extractEntitiesExplicit(local, partMap, partDomains);
    // One list for each dimension: edge 13 of part 1 is 37, and its void -1 stays -1 because it is
    // the only void of the assembly.
    auto extracted = a->extractEntitiesExplicitAssembly({{}, {37}, {}, {-1}}, map, domainMap);
    ASSERT_TRUE(extracted);
    // Three lists only, for vertices, edges and faces. What lies on either side of a face is
    // reported in domainMap instead.
    EXPECT_EQ(map, counted(*a, 1, partMap, 3));
    // The cavity's faces are local 6 to 11, shifted by the 12 faces of part 0. ASSERT stops here
    // on a mismatch, before the domain pairs are compared face by face.
    ASSERT_EQ(map[2], (std::vector<int>{18, 19, 20, 21, 22, 23}));
    ASSERT_EQ(domainMap.size(), 6u);
    for (const auto& pair : domainMap) EXPECT_EQ(pair, (std::vector<int>{3, -1}));  // domain 3 up, the void down

    // The outer cube of part 1: its faces lie between domain 3 and the outer void.
    a->extractEntitiesExplicitAssembly({{}, {}, {12}}, map, domainMap);
    EXPECT_EQ(map[2], (std::vector<int>{12}));
    EXPECT_EQ(domainMap, (Lists{{0, 3}}));

    // The part check spans all lists of a request, not just one dimension: face 12 belongs to part
    // 1 and domain 1 to part 0. At least one entity is required, and at most four lists.
    const struct {
        const char* name;
        Lists entities;
        const char* key;
    } refused[] = {
        {"a vertex of part 0, an edge of part 1", {{0}, {24}}, "Entities_belong_to_different_parts"},
        {"a domain of part 0 after a face of part 1", {{}, {}, {12}, {1}}, "Entities_belong_to_different_parts"},
        {"no list", {}, kInternal},
        {"empty lists", {{}, {}, {}, {}}, kInternal},
        {"five lists", {{0}, {}, {}, {}, {}}, kInternal},
        {"face beyond the last", {{}, {}, {24}}, kInternal},
        {"void beyond the voids", {{}, {}, {}, {-2}}, kInternal},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        Lists entityMap{{99}}, domains{{98}};
        thrown(r.key, "geomassembly", [&] { a->extractEntitiesExplicitAssembly(r.entities, entityMap, domains); });
        EXPECT_EQ(entityMap, (Lists{{99}}));
        EXPECT_EQ(domains, (Lists{{98}}));
    }
}

// --- Casts ---

std::shared_ptr<Geom> plain(const GeomTable& t) { return modeltest::make(t); }
std::shared_ptr<Geom> part(const GeomTable& t) { return std::make_shared<TablePart>(t); }
// The flags set what the geometry reports about itself, apart from which mixins it has. That makes
// it possible to build an assembly that lacks the assembly mixin.
std::shared_ptr<Geom> flagged(const GeomTable& t, bool isVirtual, bool isAssembly) {
    return std::make_shared<Flagged<TableGeom>>(t, isVirtual, isAssembly);
}

TEST(GeomRealCast, AcceptsRealGeometryOfTwoAndThreeDimensions) {
    const struct {
        const char* name;
        std::shared_ptr<Geom> g;
    } accepted[] = {{"2-D part", part(modeltest::rect2())},
                    {"3-D part", part(modeltest::box3())},
                    {"assembly", modeltest::assembly3()}};
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.name);
        // Counted relative to the start, because the table entry may not be the only owner. The
        // cast must add exactly one owner by sharing the existing ownership, not start a second
        // count.
        const long owners = c.g.use_count();
        std::shared_ptr<GeomReal> real = geomreal_cast(c.g);
        ASSERT_TRUE(real);
        EXPECT_EQ(&real->geomReal(), c.g.get());
        EXPECT_EQ(c.g.use_count(), owners + 1);
        EXPECT_EQ(&geomreal_cast(static_cast<const Geom&>(*c.g)), real.get());
    }
    // A null pointer is passed through as null; only an actual object of the wrong kind throws.
    EXPECT_FALSE(geomreal_cast(std::shared_ptr<Geom>()));
}

TEST(GeomRealCast, RefusesOtherGeometry) {
    // The mixin alone is not enough: the 1-D part has it and is refused for its dimension, the
    // virtual part for its flag. The tables fail because they lack it.
    const struct {
        const char* name;
        std::shared_ptr<Geom> g;
    } refused[] = {
        {"1-D table", plain(modeltest::interval1())},
        {"1-D geometry with the mixin", part(modeltest::interval1())},
        {"virtual part", std::make_shared<Flagged<TablePart>>(modeltest::rect2(), true, false)},
        {"2-D table without the mixin", plain(modeltest::rect2())},
        {"3-D table without the mixin", plain(modeltest::box3())},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        auto e = thrown(kInternal, "geomreal", [&] { geomreal_cast(r.g); });
        EXPECT_EQ(e.getDetail(0), "Real geometry object expected");
        e = thrown(kInternal, "geomreal", [&] { geomreal_cast(static_cast<const Geom&>(*r.g)); });
        EXPECT_EQ(e.getDetail(0), "Real geometry object expected");
    }
}

// A part mixin that no Geom carries; geomPart answers with another object.
class LonePart : public GeomPart {
public:
    // Implements GeomPart without being a Geom itself. A geom_cast that simply trusted geomPart
    // would return g_, a different object from the one it was given.
    explicit LonePart(GeomTable t) : g_(std::move(t)) {}
    Geom& geomPart() override { return g_; }
    const Geom& geomPart() const override { return g_; }

private:
    TableGeom g_;
};

TEST(GeomPartCast, CastsToThePartAndBack) {
    for (const auto& t : {modeltest::rect2(), modeltest::box3()}) {
        SCOPED_TRACE(t.sdim);
        std::shared_ptr<Geom> g = part(t);
        std::shared_ptr<GeomPart> p = geompart_cast(g);
        ASSERT_TRUE(p);
        EXPECT_EQ(&p->geomPart(), g.get());
        std::shared_ptr<Geom> back = geom_cast(p);
        EXPECT_EQ(back.get(), g.get());
        // g, p and back are the three owners, so both casts share one reference count.
        EXPECT_EQ(g.use_count(), 3);
    }
    std::shared_ptr<Geom> none;
    std::shared_ptr<GeomPart> nonePart;
    EXPECT_FALSE(geompart_cast(none));
    EXPECT_FALSE(geom_cast(nonePart));
}

// The space dimension selects the message: 2 gives the Geom2Part text, and other dimensions, 1-D
// included, give the Geom3Part text.
TEST(GeomPartCast, RefusesClassesWithoutTheMixin) {
    const struct {
        const char* name;
        std::shared_ptr<Geom> g;
        const char* detail;
    } refused[] = {
        {"2-D table", plain(modeltest::rect2()), "Geom2Part object expected"},
        {"3-D table", plain(modeltest::box3()), "Geom3Part object expected"},
        {"1-D table", plain(modeltest::interval1()), "Geom3Part object expected"},
        {"assembly", modeltest::assembly2(), "Geom2Part object expected"},
    };
    for (auto r : refused) {
        SCOPED_TRACE(r.name);
        auto e = thrown(kInternal, "geompart", [&] { geompart_cast(r.g); });
        EXPECT_EQ(e.getDetail(0), r.detail);
    }
    for (const auto& t : {modeltest::rect2(), modeltest::box3()}) {
        SCOPED_TRACE(t.sdim);
        // Here geomPart does answer with a geometry, yet the cast must refuse, since the object
        // holding the part mixin is not a Geom.
        std::shared_ptr<GeomPart> lone = std::make_shared<LonePart>(t);
        auto e = thrown(kInternal, "geompart", [&] { geom_cast(lone); });
        EXPECT_EQ(e.getDetail(0), t.sdim == 2 ? "Geom2Part object expected" : "Geom3Part object expected");
    }
}

TEST(GeomAssemblyCast, AcceptsAssembliesInEveryForm) {
    for (const auto& [name, a] : assemblies()) {
        SCOPED_TRACE(name);
        std::shared_ptr<Geom> g = a;
        std::shared_ptr<GeomAssembly> cast = geomassembly_cast(g);
        ASSERT_TRUE(cast);
        EXPECT_EQ(&cast->geomAssembly(), g.get());
        // The owners are the entry in the list, g and cast. The binding a is a reference into the
        // list and adds none.
        EXPECT_EQ(g.use_count(), 3);
        EXPECT_EQ(&geomassembly_cast(*g), cast.get());
        EXPECT_EQ(&geomassembly_cast(static_cast<const Geom&>(*g)), cast.get());
    }
    std::shared_ptr<Geom> none;
    EXPECT_FALSE(geomassembly_cast(none));
}

// The details show the order of the checks: first whether the geometry calls itself an assembly,
// then its space dimension, and last whether the mixin for that dimension is present.
TEST(GeomAssemblyCast, RefusesOtherGeometryInEveryForm) {
    const struct {
        const char* name;
        std::shared_ptr<Geom> g;
        const char* detail;
    } refused[] = {
        {"a part", part(modeltest::box3()), "Assembly object expected."},
        {"a table", plain(modeltest::rect2()), "Assembly object expected."},
        {"2-D assembly without the mixin", flagged(modeltest::rect2(), false, true), "Geom2Assembly object expected"},
        {"3-D assembly without the mixin", flagged(modeltest::box3(), false, true), "Geom3Assembly object expected"},
        {"1-D assembly", flagged(modeltest::interval1(), false, true), "Assembly of space dimension 2 or 3 expected"},
    };
    for (auto r : refused) {
        SCOPED_TRACE(r.name);
        // The shared pointer, reference and const reference overloads, each wrapped so that one
        // loop can demand the same error from all. They capture r by reference and run within the
        // same iteration.
        const std::vector<std::function<void()>> forms{[&] { geomassembly_cast(r.g); },
                                                       [&] { geomassembly_cast(*r.g); },
                                                       [&] { geomassembly_cast(static_cast<const Geom&>(*r.g)); }};
        for (const auto& form : forms) {
            auto e = thrown(kInternal, "geomassembly", form);
            EXPECT_EQ(e.getDetail(0), r.detail);
        }
    }
}

// A 2-D geometry that calls itself an assembly, with or without the assembly mixin.
class FlaggedGeom2 : public geom2test::Part {
public:
    using geom2test::Part::Part;
    bool isAssembly() const override { return true; }
};

// Only the two geomAssembly methods matter to the cast. The rest fills in the interface with empty
// maps, no parts and calls that do nothing, so this class is no use for numbering tests.
class Geom2WithMixin : public FlaggedGeom2, public GeomAssembly {
public:
    using FlaggedGeom2::FlaggedGeom2;
    Geom& geomAssembly() override { return *this; }
    const Geom& geomAssembly() const override { return *this; }
    const qngeom::AssemblyToPartMap& getAss2PartIx() const override { return ass2part_; }
    const qngeom::PartToAssemblyMap& getPart2AssIx() const override { return part2ass_; }
    const qnvec::Vector<int>& getPartNFiniteVoids() const override { return voids_; }
    int& getNFiniteVoidsRef() override { return nVoids_; }
    std::shared_ptr<GeomPart> getPart(int) const override { return nullptr; }
    void setPart(int, const std::shared_ptr<Geom>&) override {}
    void duplicateAssembly(GeomAssembly&) const override {}
    void initIndexMaps() override {}

private:
    qngeom::AssemblyToPartMap& getAss2PartIxRef() override { return ass2part_; }
    qngeom::PartToAssemblyMap& getPart2AssIxRef() override { return part2ass_; }
    qnvec::Vector<int>& getPartNFiniteVoidsRef() override { return voids_; }
    qngeom::AssemblyToPartMap ass2part_;
    qngeom::PartToAssemblyMap part2ass_;
    qnvec::Vector<int> voids_;
    int nVoids_ = 0;
};

TEST(GeomAssemblyCast, TakesTheMixinOfA2DGeometry) {
    geom2test::init();
    auto a = std::make_shared<Geom2WithMixin>(geom2test::square());
    // Held as Geom2 so that the call below goes through a pointer of that type, not through a Geom
    // pointer as in the tests above.
    std::shared_ptr<Geom2> g = a;
    std::shared_ptr<GeomAssembly> cast = geomassembly_cast(g);
    // The mixin is a second base at its own address inside the object, so the expected pointer has
    // to be converted with static_cast before comparing.
    EXPECT_EQ(cast.get(), static_cast<GeomAssembly*>(a.get()));
    EXPECT_EQ(a.use_count(), 3);
    EXPECT_FALSE(geomassembly_cast(std::shared_ptr<Geom2>()));
    const struct {
        const char* name;
        std::shared_ptr<Geom2> g;
        const char* detail;
    } refused[] = {
        {"a part", geom2test::part(geom2test::square()), "Assembly object expected."},
        {"an assembly without the mixin", std::make_shared<FlaggedGeom2>(geom2test::square()),
         "Geom2Assembly object expected"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        auto e = thrown(kInternal, "geomassembly", [&] { geomassembly_cast(r.g); });
        EXPECT_EQ(e.getDetail(0), r.detail);
    }
}

// --- Copy wrapper ---

// A part whose duplicate is a plain table, without the mixins.
class PlainDuplicatePart : public TablePart {
public:
    using TablePart::TablePart;
    // Drops the mixins on purpose: the result has the same table but can no longer be cast to
    // GeomReal, which makes makeCopy fail.
    std::shared_ptr<Geom> duplicate() const override { return modeltest::make(table()); }
};

// Works for table geometries only; the reference form of dynamic_cast throws std::bad_cast on
// anything else.
const GeomTable& tableOf(const GeomReal& r) { return dynamic_cast<const TableGeom&>(r.geomReal()).table(); }

TEST(GeomRealCopyWrapper, ReadsTheSourceUntilTheFirstCopy) {
    TablePart source(modeltest::rect2());
    GeomRealCopyWrapper w(source);
    // The const and non-const accessors are checked side by side, because both have to switch from
    // the source to the copy at the same moment.
    const GeomRealCopyWrapper& view = w;
    EXPECT_EQ(&w.geomReal(), &source);
    EXPECT_EQ(&view.geomReal(), &source);

    w.makeCopy();
    GeomReal* copy = &w.geomReal();
    EXPECT_NE(copy, &source);
    EXPECT_EQ(&view.geomReal(), copy);
    EXPECT_EQ(tableOf(*copy), source.table());
    // A second makeCopy must not duplicate again, otherwise changes already made to the copy, and
    // pointers to it, would be lost.
    w.makeCopy();
    EXPECT_EQ(&w.geomReal(), copy);  // the first copy stays

    auto replacement = std::make_shared<TablePart>(modeltest::box3());
    // A weak pointer watches the object without owning it. After the reset below the wrapper is
    // its only owner, so expiry shows that the next setCopy released it.
    std::weak_ptr<GeomReal> held = replacement;
    w.setCopy(replacement);
    replacement.reset();
    EXPECT_EQ(tableOf(w.geomReal()), modeltest::box3());
    w.setCopy(std::make_shared<TablePart>(modeltest::rect2({0, 0}, {2, 2})));
    EXPECT_TRUE(held.expired());  // the previous copy is released
    // Setting null discards the copy and makes the wrapper read the source again.
    w.setCopy(nullptr);
    EXPECT_EQ(&w.geomReal(), &source);
}

TEST(GeomRealCopyWrapper, ACopyWithoutTheMixinIsRefused) {
    PlainDuplicatePart source(modeltest::rect2());
    GeomRealCopyWrapper w(source);
    auto e = thrown(kInternal, "geomreal", [&] { w.makeCopy(); });
    EXPECT_EQ(e.getDetail(0), "Real geometry object expected");
    // A failed makeCopy leaves no half-made state behind: the wrapper still reads the source.
    EXPECT_EQ(&w.geomReal(), &source);
}

}  // namespace
