// Tests of Geom2Assembly: numbering of vertices, edges, voids and domains from parts and from
// given maps against a brute-force count, the queries through the parts, part extraction,
// refusals, and the record "Geom2Assembly" (goldens of every version, checked maps, truncated
// prefixes, the factory and the native file).
#include "geom2assembly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assoc/adjfixture.h"
#include "domadj.h"
#include "filehandler.h"
#include "geomserialfactory.h"
#include "model/checksumoracle.h"
#include "real/assemblyfixtures.h"
#include "real/geom2parts.h"
#include "runinfo.h"
#include "transform.h"

namespace {

using adjtest::thrown;
using asmtest::assemble2;
using asmtest::twoParts2;

// An assembly without parts must still answer consistently: zero counts, a valid state and a
// record that reads back, while queries by index are refused.
TEST(Geom2Assembly, EmptyAssembly) {
    table2test::init();
    const Geom2Assembly a;
    EXPECT_EQ(a.getNumParts(), 0);
    EXPECT_EQ(a.getNumVtx(), 0);
    EXPECT_EQ(a.getNumEdg(), 0);
    EXPECT_EQ(a.getNumDom(), 0);
    EXPECT_EQ(a.getNumFiniteVoids(), 0);
    // There is one table per dimension (vertices, edges, domains) even without parts. The domain
    // table keeps one entry, the outside with label 0, so its size is one more than the number of
    // domains.
    ASSERT_EQ(a.getAss2PartIx().size(), 3u);
    EXPECT_EQ(a.getAss2PartIx()[2].size(), 1u);
    EXPECT_TRUE(a.isSolid());
    EXPECT_TRUE(a.isAssembly());
    EXPECT_EQ(a.calculateCheckSum(), checksumoracle::oracleChecksums("assembly 0\n").at(0));
    // Valid, and read back from its record.
    EXPECT_NO_THROW(a.checkValidity());
    // The round trip is done under two compatibility settings because the record has a different
    // layout in them, as the golden records further down show.
    for (const char* compat : {"5.5", "4.0"}) {
        const auto back = asmtest::readBytes<Geom2Assembly>(asmtest::bytesOf(a, compat));
        EXPECT_EQ(back->getAss2PartIx(), a.getAss2PartIx());
        EXPECT_NO_THROW(back->checkValidity());
    }
    Array<double, 2> lo, hi;
    thrown("Invalid_domain_number", "geom2assembly", [&] { a.getSubMinMaxCoord(0, lo, hi, GeomMesh::BOX0); });
    thrown("Vertex_index_not_valid", "geom2assembly", [&] { a.getVtx(0); });
    thrown("Edge_index_not_valid", "geom2assembly", [&] { a.getEdg(0); });
    std::shared_ptr<Geom2> sub;
    std::vector<int> edges, vertices;
    // With no domains there is no usable label: the empty list, the outside (0) and the first
    // label past the end (1) are refused with the same detail.
    for (const std::vector<int>& doms : {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{1}}) {
        const qnbase::Exception e =
            thrown("Internal_geometry_error", "geom2assembly", [&] { a.getSubReps(doms, sub, edges, vertices); });
        EXPECT_EQ(e.getDetail(0), "Invalid domain index.");
    }
    EXPECT_EQ(Geom2Assembly(1).getType(), 1);
}

// The fixture joins a part of 4 vertices, 4 edges and 1 domain with one of 8 vertices, 8 edges, 1
// domain and 1 finite void. That gives offsets of 4 for vertices and edges of part 1, and its
// local domain 1 becomes assembly domain 2.
TEST(Geom2Assembly, NumberingAgainstTheParts) {
    const auto parts = twoParts2();
    const auto a = assemble2(parts);
    EXPECT_EQ(a->getAss2PartIx(), asmtest::bruteForceNumbering(parts, 2));
    EXPECT_TRUE(qngeom::checkAss2partIx(*a, a->getPartNFiniteVoids(), a->getNumFiniteVoids(), a->getPart2AssIx(),
                                        a->getAss2PartIx()));
    EXPECT_EQ(a->getNumVtx(), 12);
    EXPECT_EQ(a->getNumEdg(), 12);
    EXPECT_EQ(a->getNumDom(), 2);
    EXPECT_EQ(a->getNumFiniteVoids(), 1);
    EXPECT_EQ(a->getPartNFiniteVoids(), (qnvec::Vector<int>{0, 1}));
    EXPECT_EQ(a->getPart2AssIx()[2][0], (qnvec::Vector<int>{0, 1}));
    // The domain list of a part is indexed by local label plus the part's number of finite voids,
    // since void labels are negative. Part 1 has one void, so positions 0, 1, 2 stand for its
    // labels -1, 0, 1, which map to -1, 0, 2.
    EXPECT_EQ(a->getPart2AssIx()[2][1], (qnvec::Vector<int>{-1, 0, 2}));
    EXPECT_EQ(a->getGTol(), 0.5);
    EXPECT_EQ(a->getResTol(), 0.25);
    EXPECT_EQ(a->getType(), 2);
    EXPECT_TRUE(a->voidsAreLabeled());

    std::vector<int> ids, local;
    // These two lists run over the labels 0 to 2 and have no entry for the void. Position 2 reads
    // part 1, local domain 1, which is the inverse of the map entry 2 checked above.
    a->getEntityPartID(2, ids);
    a->getEntityIndicesInPart(2, local);
    EXPECT_EQ(ids, (std::vector<int>{1, 0, 1}));  // the outside names the last part
    EXPECT_EQ(local, (std::vector<int>{0, 1, 1}));
    a->getEntityPartID(1, ids);
    // Part 1 owns the assembly edges 4 to 11, hence 8 entries.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 8);

    // Boundary labels and vertex ends: the parts' own answers mapped by hand.
    Array<int, 2> ud, ev, partUd, partEv;
    a->getUpDownExt(ud);
    a->getEdgVtx(ev);
    for (int p = 0; p < 2; ++p) {
        parts[static_cast<std::size_t>(p)]->getUpDownExt(partUd);
        parts[static_cast<std::size_t>(p)]->getEdgVtx(partEv);
        // The number of voids shifts a label into a list position. Without it the void label -1 of
        // part 1 would index before the start of its list.
        const int f = a->getPartNFiniteVoids()[static_cast<std::size_t>(p)];
        for (int j = 0; j < parts[static_cast<std::size_t>(p)]->getNumEdg(); ++j) {
            const int i = a->getPart2AssIx()[1][static_cast<std::size_t>(p)][static_cast<std::size_t>(j)];
            for (int r = 0; r < 2; ++r) {
                // Example: assembly edge 8 is part 1's edge 4, whose up side is the void -1.
                // Position -1 + 1 = 0 gives -1; its down side 1 is read at position 2 and gives 2.
                EXPECT_EQ(ud(r, i), a->getPart2AssIx()[2][static_cast<std::size_t>(p)][static_cast<std::size_t>(partUd(r, j) + f)]);
                EXPECT_EQ(ev(r, i), a->getPart2AssIx()[0][static_cast<std::size_t>(p)][static_cast<std::size_t>(partEv(r, j))]);
            }
        }
    }
    EXPECT_EQ(ud(0, 8), -1);  // the void is assembly label -1
    EXPECT_EQ(ud(1, 8), 2);

    // Assembly vertex 4 is vertex 0 of part 1, the first one after the 4 vertices of part 0, and
    // lies at x = 5.
    EXPECT_EQ(a->getVtx(4)->getCoord(0), 5.0);
    // The edge returned answers in the numbering of its part: local domain 1 here, although the
    // assembly calls that domain 2. Use getUpDownExt for assembly labels.
    EXPECT_EQ(a->getEdg(5)->getUp(), 1);
    // The two values sit directly outside the valid range 0 to 11. The error must carry the index
    // that was asked for as its parameter.
    for (int bad : {-1, 12}) {
        EXPECT_EQ(thrown("Vertex_index_not_valid", "geom2assembly", [&] { a->getVtx(bad); }).getParamSecond(0, 0),
                  std::to_string(bad));
        EXPECT_EQ(thrown("Edge_index_not_valid", "geom2assembly", [&] { a->getEdg(bad); }).getParamSecond(0, 0),
                  std::to_string(bad));
    }
    Array<double, 2> lo, hi;
    // The box of domain 2 is that of part 1 alone, x from 5 to 8. Neither the outside (0) nor a
    // void (-1) has a box to ask for, so they fail like the label 3 past the end.
    a->getSubMinMaxCoord(2, lo, hi, GeomMesh::BOX0);
    EXPECT_EQ(lo(0, 0), 5.0);
    EXPECT_EQ(hi(0, 0), 8.0);
    for (int bad : {0, 3, -1})
        thrown("Invalid_domain_number", "geom2assembly", [&] { a->getSubMinMaxCoord(bad, lo, hi, GeomMesh::BOX0); });
    EXPECT_EQ(a->getMaxCoord(0, GeomMesh::BOX0), 8.0);
    EXPECT_EQ(a->getNumFreeIsolEnt(1), 0);
    EXPECT_TRUE(a->isSolid());
    EXPECT_NO_THROW(a->checkValidity());
    EXPECT_EQ(a->getDomAdj()->getNumEnt(1), 12);

    // The checksums of the whole assembly and of its first part alone, folded by the oracle
    // from the parts' coordinates, manifolds and graphs.
    const std::vector<std::uint64_t> sums = checksumoracle::oracleChecksums(
        checksumoracle::assemblyLine(parts) + checksumoracle::assemblyLine(Geom2Assembly::PartList{parts[0]}));
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(a->calculateCheckSum(), sums[0]);
    EXPECT_EQ(assemble2({parts[0]})->calculateCheckSum(), sums[1]);
}

TEST(Geom2Assembly, IsolatedVerticesAndEmptyEdges) {
    const auto a = assemble2({table2test::part(table2test::square()), table2test::part(table2test::squareWithInnerEntities()),
                              table2test::part(table2test::squareWithHole())});
    std::vector<std::pair<bool, int>> iso;
    a->getVtxIsolDomExt(iso);
    ASSERT_EQ(iso.size(), 4u + 7u + 4u);
    // The index is 4 vertices of part 0 plus local vertex 4, and domain 2 is local domain 1 after
    // the one domain of part 0. Vertices that are not isolated report false and -1, as for index
    // 0.
    EXPECT_EQ(iso[8], (std::pair<bool, int>{true, 2}));  // part 1's vertex 4 in its domain 1
    EXPECT_EQ(iso[0], (std::pair<bool, int>{false, -1}));
    Array<int, 2> ev;
    a->getEdgVtx(ev);
    // The value -1 means no vertex and must pass through unmapped. Part 2's vertices start at 4 +
    // 7 = 11, so adding that offset would turn it into vertex 10 of another part.
    EXPECT_EQ(ev(0, 13), -1);  // the hole's closed edge has no vertex
    EXPECT_EQ(ev(1, 13), -1);

    // The second part has one edge between its two vertices and one empty edge. Behind a square
    // with 4 vertices and 4 edges they become assembly edges 4 and 5, and edge 4 runs from vertex
    // 4 to 5.
    geom2test::Table t;
    t.vertices = {{0, 0}, {1, 0}};
    t.edges.resize(2);
    t.edges[0].start = 0, t.edges[0].end = 1;
    t.emptyEdges = {1};
    const auto b = assemble2({table2test::part(table2test::square()), geom2test::part(t)});
    b->getEdgVtx(ev);
    EXPECT_EQ(ev(0, 4), 4);
    EXPECT_EQ(ev(1, 4), 5);
    EXPECT_EQ(ev(0, 5), -1);
    EXPECT_EQ(ev(1, 5), -1);
}

TEST(Geom2Assembly, SubRepresentationsAndPartExtraction) {
    const auto parts = twoParts2();
    const auto a = assemble2(parts);
    std::shared_ptr<Geom2> sub, partSub;
    std::vector<int> edges, vertices, partEdges, partVertices;
    a->getSubReps({2}, sub, edges, vertices);
    parts[1]->getSubReps({1}, partSub, partEdges, partVertices);
    // The expected lists are the part's own answer moved by the 4 edges and 4 vertices of part 0.
    for (int& e : partEdges) e += 4;
    for (int& v : partVertices) v += 4;
    EXPECT_EQ(edges, partEdges);
    EXPECT_EQ(vertices, partVertices);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getNumEdg(), partSub->getNumEdg());
    // A sub-representation comes from a single part, so domains 1 and 2, which belong to parts 0
    // and 1, cannot be combined.
    const qnbase::Exception e =
        thrown("Internal_geometry_error", "geom2assembly", [&] { a->getSubReps({1, 2}, sub, edges, vertices); });
    EXPECT_EQ(e.getDetail(0), "Domains belong to different parts.");

    // The domain map reads assembly domain k + 1 after the voids.
    std::vector<std::vector<int>> maps;
    const auto p1 = a->extractPart(1, maps);
    // The extracted part is an object of its own with equal content: the pointer differs while the
    // checksum agrees.
    EXPECT_NE(p1, parts[1]);
    EXPECT_EQ(p1->calculateCheckSum(), parts[1]->calculateCheckSum());
    ASSERT_EQ(maps.size(), 3u);
    // The map runs from assembly number to part number, with -1 for entities of other parts.
    // Assembly vertices 4 to 11 read 0 to 7.
    EXPECT_EQ(maps[0], (std::vector<int>{-1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7}));
    // Position 0 stands for assembly domain 1, which part 1 does not have, and position 1 for
    // assembly domain 2, its local domain 1. For part 0 the two entries change places.
    EXPECT_EQ(maps[2], (std::vector<int>{-1, 1}));
    a->extractPart(0, maps);
    EXPECT_EQ(maps[2], (std::vector<int>{1, -1}));
    for (int bad : {-1, 2}) thrown("Internal_geometry_error", "geom2assembly", [&] { a->extractPart(bad, maps); });

    // Extraction of entities goes to the part and comes back in assembly numbers.
    std::vector<std::vector<int>> labels;
    // Edges 4 and 5 both lie in part 1, where they are edges 0 and 1. The labels returned must
    // have the offset of 4 added again.
    const auto edgesOnly = a->extractEntities(1, {4, 5}, labels);
    EXPECT_EQ(edgesOnly->getNumEdg(), 2);
    EXPECT_EQ(labels[1], (std::vector<int>{4, 5}));
    // Edge 3 is the last of part 0 and edge 4 the first of part 1, so this is the smallest
    // selection that crosses the border between parts.
    thrown("Entities_belong_to_different_parts", "geomassembly", [&] { a->extractEntities(1, {3, 4}, labels); });
    std::vector<std::vector<int>> map, domainMap;
    const auto explicitSub = a->extractEntitiesExplicit({{}, {}, {2}}, map, domainMap);
    EXPECT_EQ(explicitSub->getNumDom(), 1);
    // Naming domain 2 alone brings its boundary along: the 8 edges of part 1, of which the first
    // is assembly edge 4.
    EXPECT_EQ(map[1].size(), 8u);
    EXPECT_EQ(map[1][0], 4);
}

TEST(Geom2Assembly, GivenMaps) {
    const Geom2Assembly::PartList parts = {table2test::part(table2test::square()),
                                           table2test::part(table2test::twoSquares())};
    // Part 1 numbered first.
    const Geom2Assembly a(2, parts, {{{6, 7, 8, 9}, {7, 8, 9, 10}, {0, 3}}, {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2}}});
    EXPECT_EQ(a.getVtx(0)->getCoord(0), 0.0);
    // Assembly edge 7 is edge 0 of part 0, and the pointers agree because the assembly hands out
    // the part's own edge.
    EXPECT_EQ(a.getEdg(7).get(), parts[0]->getEdg(0).get());
    EXPECT_EQ(a.getNumDom(), 3);
    EXPECT_EQ(a.getNumFiniteVoids(), 0);
    EXPECT_NO_THROW(a.checkValidity());
    const Geom2Assembly::PartMaps good = {{{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1}},
                                          {{4, 5, 6, 7, 8, 9}, {4, 5, 6, 7, 8, 9, 10}, {0, 2, 3}}};
    // The list is copied so that replacing its second entry leaves the original for the other
    // cases. Given maps are accepted for parts without finite voids.
    auto withVoids = parts;
    withVoids[1] = table2test::part(table2test::squareWithVoid());
    // The maps must cover 10 vertices, 11 edges and 3 domains exactly once. Vertex 12 is therefore
    // outside, vertex 3 and domain 1 are already taken by part 0, and an edge list of 3 entries is
    // too short for the 7 edges of part 1.
    const struct {
        const char* name;
        Geom2Assembly::PartList parts;
        Geom2Assembly::PartMaps maps;
    } bad[] = {
        {"a part with voids", withVoids, good},
        {"short edge list", parts, {good[0], {good[1][0], {4, 5, 6}, good[1][2]}}},
        {"value outside", parts, {good[0], {{4, 5, 6, 7, 8, 12}, good[1][1], good[1][2]}}},
        {"not one-to-one", parts, {good[0], {{3, 5, 6, 7, 8, 9}, good[1][1], good[1][2]}}},
        {"domain twice", parts, {good[0], {good[1][0], good[1][1], {0, 1, 3}}}},
        {"two maps only", parts, {good[0], {good[1][0], good[1][1]}}},
        {"one part's maps", parts, {good[0]}},
        {"a missing part", {parts[0], nullptr}, good},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        thrown("Internal_geometry_error", "geom2assembly", [&] { Geom2Assembly(2, c.parts, c.maps); });
    }
    // The unchanged maps are accepted with the same parts, so the refusals above come from what
    // each case altered.
    EXPECT_NO_THROW(Geom2Assembly(2, parts, good));
}

TEST(Geom2Assembly, RefusalsCopiesTransformsAndCasts) {
    const auto parts = twoParts2();
    const auto a = assemble2(parts);
    qnbase::Prop in, out;
    std::vector<int> nv, ne;
    thrown("Unsupported_operation_on_assembly_object", "geom", [&] { a->del(in, out); });
    thrown("Unsupported_operation_on_assembly_object", "geom", [&] { a->coerce(1, in, out); });
    thrown("Internal_geometry_error", "geom2assembly", [&] { a->partitionEdgeFromCoord(0, {0.5, 0}, true, nv, ne); });
    // The property set is still empty here, so the call gets as far as looking up its input and
    // fails there.
    thrown("Property_not_given", "prop", [&] { a->partitionEdges({0}, in); });
    // The number of edges is the first index past the end, and this call checks it before it looks
    // for a part.
    thrown("Edge_index_not_valid", "geomassembly", [&] { a->partitionEdgeFromParam(a->getNumEdg(), {0.5}, true, nv, ne); });
    for (int bad : {-1, 2}) {
        thrown("Internal_geometry_error", "geom2assembly", [&] { a->getPart(bad); });
        thrown("Internal_geometry_error", "geom2assembly", [&] { a->setPart(bad, parts[0]); });
    }
    // Parts of a two-dimensional assembly must be two-dimensional. The refusal comes from the cast
    // of the part, which is why it is reported by another module than a bad part number.
    const std::shared_ptr<Geom> cube = parttest::part(parttest::cube());
    EXPECT_EQ(thrown("Internal_geometry_error", "geom2part", [&] { a->setPart(0, cube); }).getDetail(0),
              "Geom2Part object expected");

    // Copies share the parts, duplicates do not.
    Geom2Assembly copy = *a;
    const auto dup = geom2assembly_cast(a->duplicate());
    EXPECT_EQ(dup->getPart2AssIx(), a->getPart2AssIx());
    EXPECT_EQ(dup->getType(), 2);
    EXPECT_TRUE(dup->voidsAreLabeled());
    Array<double, 2> d(2, 1);
    d(0, 0) = 10.0;
    d(1, 0) = 0.0;
    a->move(d, in, out);
    EXPECT_EQ(a->getVtx(4)->getCoord(0), 15.0);
    EXPECT_EQ(copy.getVtx(4)->getCoord(0), 15.0);
    EXPECT_EQ(dup->getVtx(4)->getCoord(0), 5.0);
    EXPECT_EQ(a->getMinCoord(0, GeomMesh::BOX0), 10.0);

    // A mirror exchanges up and down in the parts: the cached adjacency goes with it.
    const auto before = parttest::records(*a->getDomAdj(), 1, 2);
    Array<double, 2> M(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M(i, j) = i == j ? 1.0 : 0.0;
    // With -1 in the first diagonal place, the matrix negates x and leaves y alone.
    M(0, 0) = -1;
    a->transform(qngeom::Transform(M, false), in, out);
    const auto after = parttest::records(*a->getDomAdj(), 1, 2);
    EXPECT_NE(after, before);
    // The reference is a new assembly over the same, already mirrored parts, so it starts with no
    // adjacency cached.
    EXPECT_EQ(after, parttest::records(*assemble2(a->getParts())->getDomAdj(), 1, 2));

    // setPart keeps the object it is given instead of copying it, so from here on the assembly and
    // the duplicate share part 1.
    a->setPart(1, dup->getParts()[1]);
    EXPECT_EQ(a->getParts()[1], dup->getParts()[1]);
    EXPECT_EQ(a->getPart(1).get(), static_cast<GeomPart*>(dup->getParts()[1].get()));

    std::shared_ptr<Geom> g = a;
    EXPECT_EQ(geom2assembly_cast(g).get(), a.get());
    EXPECT_EQ(&geom2assembly_cast(*g), a.get());
    EXPECT_EQ(&geom2assembly_cast(static_cast<const Geom&>(*g)), a.get());
    // The assembly is reachable through several base classes whose subobjects may have different
    // addresses. Pointers are therefore compared after a static_cast to the same base.
    std::shared_ptr<GeomAssembly> mixin = geomassembly_cast(g);
    EXPECT_EQ(mixin.get(), static_cast<GeomAssembly*>(a.get()));
    EXPECT_EQ(geom2assembly_cast(mixin).get(), a.get());
    EXPECT_EQ(&geom2assembly_cast(*mixin), a.get());
    EXPECT_EQ(geomassembly_cast(a).get(), mixin.get());
    EXPECT_EQ(&geomassembly_cast(*a), mixin.get());
    EXPECT_EQ(&geomreal_cast(*a), static_cast<GeomReal*>(a.get()));
    const std::shared_ptr<Geom> plain = parts[0];
    // A part alone, a solid part passed by reference and a null pointer must fail alike with an
    // exception; the null pointer is not passed through as a null result.
    for (auto call : std::vector<std::function<void()>>{[&] { geom2assembly_cast(plain); },
                                                        [&] { geom2assembly_cast(*cube); },
                                                        [&] { geom2assembly_cast(std::shared_ptr<Geom>()); }}) {
        const qnbase::Exception e = thrown("Internal_geometry_error", "geom2assembly", call);
        EXPECT_EQ(e.getDetail(0), "Geom2Assembly object expected");
    }
    const auto solid = asmtest::assemble3(asmtest::twoCubes());
    // An assembly of solids also has the assembly base, so the cast from that base must still
    // check the dimension.
    GeomAssembly& other = geomassembly_cast(*solid);
    thrown("Internal_geometry_error", "geom2assembly", [&] { geom2assembly_cast(other); });
}

// An edge reversed through the assembly, one by one or all at once: the cached adjacency (ends
// and sides of the edge) is dropped with it, as a fresh assembly of the same parts answers.
TEST(Geom2Assembly, OrientationSwapsDropTheCachedAdjacency) {
    const auto parts = twoParts2();
    const auto a = assemble2(parts);
    // The lambda builds its assembly when it is called. As it shares the parts with the assembly
    // under test, it sees their state after the swap.
    const auto fresh = [&](int d1, int d2) { return parttest::records(*assemble2(parts)->getDomAdj(), d1, d2); };
    // Both adjacencies are read before the swap so that something is cached that could go stale.
    const auto edgeVertices = parttest::records(*a->getDomAdj(), 0, 1);
    const auto edgeDomains = parttest::records(*a->getDomAdj(), 1, 2);
    a->swapEdgOrient(5);  // part 1's edge 1, from (8, 0) to (8, 3) between domain 2 and the outside
    EXPECT_EQ(a->getEdg(5)->getUp(), 0);
    EXPECT_NE(parttest::records(*a->getDomAdj(), 0, 1), edgeVertices);
    EXPECT_NE(parttest::records(*a->getDomAdj(), 1, 2), edgeDomains);
    EXPECT_EQ(parttest::records(*a->getDomAdj(), 0, 1), fresh(0, 1));
    EXPECT_EQ(parttest::records(*a->getDomAdj(), 1, 2), fresh(1, 2));
    Array<int, 2> ev;
    a->getEdgVtx(ev);
    // Edge 5 ran from assembly vertex 5 to 6, which are part 1's vertices 1 and 2, and now runs
    // from 6 to 5.
    EXPECT_EQ(ev(0, 5), 6);
    EXPECT_EQ(ev(1, 5), 5);

    // Taken again after the first swap, since the adjacency cached by now is the one the reversal
    // of the whole boundary has to drop.
    const auto before = parttest::records(*a->getDomAdj(), 1, 2);
    a->swapBndOrient();
    EXPECT_NE(parttest::records(*a->getDomAdj(), 1, 2), before);
    EXPECT_EQ(parttest::records(*a->getDomAdj(), 1, 2), fresh(1, 2));
    EXPECT_EQ(parttest::records(*a->getDomAdj(), 0, 1), fresh(0, 1));

    for (int bad : {-1, 12})
        EXPECT_EQ(thrown("Edge_index_not_valid", "geom2assembly", [&] { a->swapEdgOrient(bad); }).getParamSecond(0, 0),
                  std::to_string(bad));
}

// Copies share the parts and one cached adjacency: a change through any of them leaves none
// answering from the adjacency cached before it. An assembly given parts of its own stops
// sharing.
// Both boxes of an assembly as (lower and upper corner, true scale).
std::vector<double> boxes(const Geom& g) {
    std::vector<double> out;
    for (GeomMesh::BoxType t : {GeomMesh::BOX0, GeomMesh::BOX1}) {
        // The values alternate minimum and maximum per axis, and the scale closes the group. The
        // joined parts give 0, 8 for x, 0, 3 for y and scale 8, once for each of the two box
        // types.
        for (int axis = 0; axis < g.getSdim(); ++axis) {
            out.push_back(g.getMinCoord(axis, t));
            out.push_back(g.getMaxCoord(axis, t));
        }
        out.push_back(g.getTrueGScale(t));
    }
    return out;
}

// A composition into one part replaces it through setPart on a duplicate that holds the boxes
// read before: the larger part's box must be the one reported.
TEST(Geom2Assembly, AReplacedPartGivesTheBoxOfTheNewParts) {
    const auto parts = twoParts2();
    const auto a = assemble2(parts);
    // Reading the boxes here matters for more than the numbers: it gives the assembly the chance
    // to hold values that setPart must then discard.
    EXPECT_EQ(boxes(*a), (std::vector<double>{0, 8, 0, 3, 8, 0, 8, 0, 3, 8}));
    // The replacement reaches up to y = 30 + 3 = 33, well past the old maximum of 3, so a box kept
    // from before cannot pass.
    const auto grown = table2test::part(asmtest::shiftedSquareWithVoid(20, 30));
    a->setPart(1, grown);
    EXPECT_EQ(boxes(*a), boxes(*assemble2({parts[0], grown})));
    EXPECT_EQ(a->getMaxCoord(1, GeomMesh::BOX0), 33.0);
}

TEST(Geom2Assembly, CopiesSeeChangesThroughEachOther) {
    const auto parts = twoParts2();
    const auto a = assemble2(parts);
    Geom2Assembly copy(*a);
    Geom2Assembly assigned;
    // The assignment goes to an assembly that already exists, so copy construction and copy
    // assignment are both covered.
    assigned = copy;
    // The state joins adjacency and boxes because no single one shows each change: a translation
    // shows in the boxes, a reversed edge in the adjacency. Calling it on a view also fills what
    // that view caches.
    const auto state = [](const Geom2Assembly& g) {
        return std::make_tuple(parttest::records(*g.getDomAdj(), 0, 1), parttest::records(*g.getDomAdj(), 1, 2),
                               boxes(g));
    };
    Array<double, 2> mirror(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mirror(i, j) = i == j ? 1.0 : 0.0;
    mirror(0, 0) = -1;
    Array<double, 2> move(2, 1);
    move(0, 0) = 3.0;
    move(1, 0) = -4.0;
    // The changes add up, as they act on the same parts one after another. The translation takes
    // the x range from 0..8 to 3..11, and the mirror after it to -11..-3.
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {{"edge through the original", [&] { a->swapEdgOrient(5); }},
                   {"boundary through the copy", [&] { copy.swapBndOrient(); }},
                   {"translation through the copy", [&] {
                        qnbase::Prop in, out;
                        copy.move(move, in, out);
                    }},
                   {"mirror through the assigned", [&] {
                        qnbase::Prop in, out;
                        assigned.transform(qngeom::Transform(mirror, false), in, out);
                    }}};
    const Geom2Assembly* views[] = {a.get(), &copy, &assigned};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const auto before = state(*a);
        // Each view is read before the change, so each had the chance to keep an old answer.
        for (const Geom2Assembly* v : views) EXPECT_EQ(state(*v), before);
        c.change();
        const auto fresh = state(*assemble2(parts));
        // This guards the comparison below: if a change had no effect, stale answers would match
        // the fresh ones.
        EXPECT_NE(fresh, before);
        for (const Geom2Assembly* v : views) EXPECT_EQ(state(*v), fresh);
    }

    // Parts of its own: the adjacency the original caches from now on stays its own.
    a->initFromParts(2, true, 0.5, 0.25, {table2test::part(asmtest::shiftedSquareWithVoid())});
    // The new adjacency is cached before the copy is asked. If the cache were still shared, the
    // copy would now answer for the single new part.
    a->getDomAdj();
    EXPECT_EQ(state(copy), state(*assemble2(parts)));
    const auto own = state(*a);
    // The opposite direction: a change through the copy must not reach the parts or the adjacency
    // of the original.
    copy.swapEdgOrient(5);
    EXPECT_EQ(state(*a), own);
}

// --- Record ---

using asmtest::bytesOf;
using asmtest::expectSame;
using asmtest::textOf;

// The lists go by dimension and, within it, by part: vertices of part 0 and part 1, then the edges
// likewise. The domain lists are left out because they differ between versions.
const char* const c_maps40 =
    "# Map from part to assembly indices\n4 # number of entities\n0 1 2 3 \n8 # number of entities\n4 5 6 7 8 9 10 11 \n"
    "4 # number of entities\n0 1 2 3 \n8 # number of entities\n4 5 6 7 8 9 10 11 \n";

TEST(Geom2Assembly, GoldenRecordsOfEveryVersion) {
    const auto parts = twoParts2();
    const auto a = assemble2(parts);
    const auto partsText = [&](const char* compat) {
        return textOf(*parts[0], compat, true) + "\n" + textOf(*parts[1], compat, true) + "\n";
    };
    // Version 2 stores whether voids are labeled, and its domain lists start with the voids: part
    // 1 has 1 void + outside + 1 domain = 3 entries.
    const std::string v2 = "2 # version\n2 # type\n1 # voidsLabeled\n0.5 # gtol\n0.25 # resTol\n\n2 # number of geoms\n# Geoms\n" +
                           partsText("5.5") + c_maps40 +
                           "2 # number of entities\n0 1 \n3 # number of entities\n-1 0 2 \n# Attributes\n0 # nof attributes\n";
    EXPECT_EQ(textOf(*a, nullptr), v2);
    EXPECT_EQ(textOf(*a, "5.5"), v2);
    // Version 1 has no such flag and no void entries, so part 1's domain list shrinks to 0 2, and
    // the parts are written in their older form too.
    const std::string v1 = "1 # version\n2 # type\n0.5 # gtol\n0.25 # resTol\n\n2 # number of geoms\n# Geoms\n" +
                           partsText("4.0a") + c_maps40 +
                           "2 # number of entities\n0 1 \n2 # number of entities\n0 2 \n# Attributes\n0 # nof attributes\n";
    EXPECT_EQ(textOf(*a, "4.0a"), v1);

    expectSame(*a, *asmtest::readText<Geom2Assembly>(v2));
    const auto old = asmtest::readText<Geom2Assembly>(v1);
    EXPECT_FALSE(old->voidsAreLabeled());
    EXPECT_EQ(old->getNumDom(), 2);
    EXPECT_NO_THROW(old->checkValidity());

    // Version 0 holds no maps: numbered afresh from the parts.
    const std::string v0 = "0 # version\n2 # type\n0.5 # gtol\n0.25 # resTol\n\n2 # number of geoms\n# Geoms\n" +
                           partsText("5.5") + "# Attributes\n0 # nof attributes\n";
    const auto fresh = asmtest::readText<Geom2Assembly>(v0);
    EXPECT_FALSE(fresh->voidsAreLabeled());
    EXPECT_EQ(fresh->getAss2PartIx(), a->getAss2PartIx());
    EXPECT_EQ(fresh->getPart2AssIx(), a->getPart2AssIx());
    EXPECT_EQ(fresh->getNumFiniteVoids(), 1);

    // An old record carries no void labels: its second part comes back as the square [5, 8] x
    // [0, 3] with a hole whose edges border the outside. The oracle folds the checksums from the
    // parts as written and from that part rebuilt by hand.
    qntavrel::Part2Table holed = asmtest::shiftedSquareWithVoid();
    holed.numVoids = 0;
    // Testing the up side is enough, because the edges around the void of this part have it there,
    // as label -1. Relabeled to 0, they border the outside.
    for (auto& e : holed.edges)
        if (e.up < 0) e.up = 0;
    const std::vector<std::uint64_t> sums = checksumoracle::oracleChecksums(
        checksumoracle::assemblyLine(parts) +
        checksumoracle::assemblyLine(Geom2Assembly::PartList{parts[0], table2test::part(holed)}));
    ASSERT_EQ(sums.size(), 2u);
    // If both sums agreed, the loop below could not tell a record that keeps the void from one
    // that loses it.
    ASSERT_NE(sums[0], sums[1]);
    for (const char* compat : {"5.5", "4.0"}) {
        SCOPED_TRACE(compat);
        const auto back = asmtest::readBytes<Geom2Assembly>(bytesOf(*a, compat));
        EXPECT_EQ(back->getNumParts(), 2);
        // Setting 5.5 keeps the void label and returns the first sum; 4.0 loses it and returns
        // that of the rebuilt part.
        EXPECT_EQ(back->calculateCheckSum(), compat[0] == '5' ? sums[0] : sums[1]);
        EXPECT_NO_THROW(back->checkValidity());
    }
    expectSame(*a, *asmtest::readBytes<Geom2Assembly>(bytesOf(*a, nullptr)));

    // Versions 0 to 2 are readable, so 3 and -1 are the nearest values on either side.
    for (const char* bad : {"3 2 1 0.5 0.25 0 ", "-1 2 1 0.5 0.25 0 "})
        thrown("Incompatible_native_file_version", "geom2assembly", [&] { asmtest::readText<Geom2Assembly>(bad); });
    const std::string cube = textOf(*parttest::part(parttest::cube()), nullptr, true);
    // The header is valid and announces one part, so the reader gets to the solid part and fails
    // on its type.
    EXPECT_EQ(thrown("Internal_geometry_error", "geom2part", [&] { asmtest::readText<Geom2Assembly>("2 2 1 0.5 0.25 1 " + cube); })
                  .getDetail(0),
              "Geom2Part object expected");
}

TEST(Geom2Assembly, ReadMapsAreCheckedBeforeAnyChange) {
    const auto a = assemble2(twoParts2());
    const std::string good = textOf(*a, nullptr);
    // Everything up to the maps is reused, so the cases differ in the maps alone.
    const std::string head = good.substr(0, good.find(c_maps40));
    const std::string tail = "# Attributes\n0 # nof attributes\n";
    // The same vertex and edge lists as in the golden text, without comments, which the text
    // reader accepts as well.
    const std::string lower = "4 0 1 2 3 \n8 4 5 6 7 8 9 10 11 \n4 0 1 2 3 \n8 4 5 6 7 8 9 10 11 \n";
    // The valid numbers are 0 to 11 for vertices and edges, -1 to 2 for domains. Hence 12 and -2
    // are outside, domain 1 given to both parts is not one-to-one, and part 1 needs 3 domain
    // entries because of its void.
    const struct {
        const char* name;
        std::string maps;
    } cases[] = {
        {"short list", "3 0 1 2 \n8 4 5 6 7 8 9 10 11 \n4 0 1 2 3 \n8 4 5 6 7 8 9 10 11 \n2 0 1 \n3 -1 0 2 \n"},
        {"value outside", "4 0 1 2 3 \n8 4 5 6 7 8 9 10 12 \n4 0 1 2 3 \n8 4 5 6 7 8 9 10 11 \n2 0 1 \n3 -1 0 2 \n"},
        {"not one-to-one", lower + "2 0 1 \n3 -1 0 1 \n"},
        {"void outside", lower + "2 0 1 \n3 -2 0 2 \n"},
        {"void entries missing", lower + "2 0 1 \n2 0 2 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target holds a different assembly before reading, so a partly applied record would
        // show in the comparison after the failure.
        const auto b = assemble2({table2test::part(table2test::square())});
        std::istringstream in(head + c.maps + tail);
        ISerialTextStream is(in);
        thrown("Internal_geometry_error", "geom2assembly", [&] { b->deserializeRaw(is); });
        expectSame(*assemble2({table2test::part(table2test::square())}), *b);
    }
    // The counterpart with correct domain lists is read successfully, so the failures above are
    // not due to the uncommented layout.
    std::istringstream in(head + lower + "2 0 1 \n3 -1 0 2 \n" + tail);
    ISerialTextStream is(in);
    Geom2Assembly ok;
    ok.deserializeRaw(is);
    expectSame(*a, ok);
}

TEST(Geom2Assembly, EveryTruncatedPrefixFailsAndLeavesTheAssembly) {
    const auto a = assemble2(twoParts2());
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text);
        const std::string t = textOf(*a, nullptr);
        const SerialByteVector bytes = text ? SerialByteVector(t.begin(), t.end()) : bytesOf(*a, nullptr);
        // Text prefixes cut inside the trailing comment still read whole.
        const std::size_t end = text ? t.rfind("0 # nof attributes") + 1 : bytes.size();
        for (std::size_t n = 0; n < end; ++n) {
            SCOPED_TRACE(n);
            // The target is built anew for each length, so a failed read cannot influence the next
            // one.
            const auto back = assemble2({table2test::part(table2test::square())});
            try {
                if (text) {
                    std::istringstream in(t.substr(0, n));
                    ISerialTextStream is(in);
                    back->deserializeRaw(is);
                } else {
                    const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
                    ISerialBinaryMemoryStream is(prefix);
                    back->deserializeRaw(is);
                }
                ADD_FAILURE() << "a prefix was read";
            } catch (const qnbase::Exception& e) {
                // The error depends on where the cut falls. A cut inside a number can leave a
                // valid shorter one, such as 0.2 from 0.25, and then the failure comes from the
                // next value.
                EXPECT_TRUE(e.is("End_of_file_reached") || e.is("Invalid_attribute_data") || e.is("Error_reading_file"))
                    << e.toString();
            }
            expectSame(*assemble2({table2test::part(table2test::square())}), *back);
        }
    }
}

TEST(Geom2Assembly, FactoryAndNativeFile) {
    table2test::init();
    boost::any none;
    // An empty argument yields a default object; an argument holding an assembly yields one that
    // shares its parts, which the pointer comparison below confirms.
    ASSERT_TRUE(std::dynamic_pointer_cast<Geom2Assembly>(qngeom::GeomSerialFactory::createStatic("Geom2Assembly", none)));
    const auto a = assemble2(twoParts2());
    boost::any source = a;
    const auto made = std::dynamic_pointer_cast<Geom2Assembly>(qngeom::GeomSerialFactory::createStatic("Geom2Assembly", source));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getParts(), a->getParts());
    // An argument of another type fails in the any_cast itself, so the exception is Boost's and
    // not one of the library's own.
    boost::any wrong = std::string("x");
    EXPECT_THROW(qngeom::GeomSerialFactory::createStatic("Geom2Assembly", wrong), boost::bad_any_cast);

    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("geom2assembly_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        const std::string path = (dir / (text ? "a.kvntxt" : "a.kvnbin")).string();
        const std::u16string wide(path.begin(), path.end());
        // The conditional serves as a statement that picks the writer, matching the file extension
        // chosen above.
        text ? Geom::saveTextFile({a}, wide) : Geom::saveBinaryFile({a}, wide);
        qnbase::FileHandler h(wide);
        qnutil::RunInfo info;
        jobject nothing = nullptr;
        h.load(info, nullptr, nothing);
        ASSERT_EQ(h.getObjs().size(), 1u);
        const auto back = std::dynamic_pointer_cast<Geom2Assembly>(h.getObjs()[0]);
        ASSERT_TRUE(back);
        expectSame(*a, *back);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
