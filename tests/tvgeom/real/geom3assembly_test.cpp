// Tests of Geom3Assembly: numbering from parts and from given maps against a brute-force count,
// the queries through the parts, the 3-D operations (face angles per part, adjacency with and
// without the cache, orientation, conversion of CAD parts), refusals, casts, and the record
// "Geom3Assembly" (goldens of both versions, the old record of a CAD part, checked maps,
// truncated prefixes, the factory and the native file).
#include "geom3assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assoc/adjfixture.h"
#include "dom3adj.h"
#include "facparrep.h"
#include "filehandler.h"
#include "geom3edg.h"
#include "geom3fac.h"
#include "geom3vtx.h"
#include "geomserialfactory.h"
#include "model/checksumoracle.h"
#include "real/assemblyfixtures.h"
#include "runinfo.h"
#include "transform.h"

namespace {

using adjtest::thrown;
using asmtest::assemble3;
using asmtest::twoCubes;
using parttest::part;
using qnvec::DVec3;

// A part of one closed circle without vertex.
qntavrel::Part3Table freeCircle() {
    // The table holds one edge and no vertices or faces, so a part made from it adds 1 to the edge
    // count of an assembly and 0 to the other counts.
    qntavrel::Part3Table t;
    qntavrel::Part3Table::Edge e;
    e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(9, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0);
    // The parameter runs over one full turn, 0 to 2 pi, so the edge closes on itself and needs no
    // end vertices. The queries give -1 for both of its ends.
    e.t0 = 0;
    e.t1 = 2 * std::numbers::pi;
    // The edge bounds no face, so it has to be marked isolated. The numbering test finds it again
    // as isolated in domain 0, the outside.
    e.isolated = true;
    t.edges.push_back(e);
    return t;
}

// cube, cube with inner entities, block with a void, free circle.
Geom3Assembly::PartList mixedParts() {
    // The order fixes the literal numbers in the tests. Part 1 starts at vertex 8, edge 12, face
    // 6; part 2 at vertex 21, edge 25, face 12; the circle is edge 49, the last one.
    return {part(parttest::cube()), part(parttest::cubeWithInnerEntities()), part(parttest::blockWithVoid()),
            part(freeCircle())};
}

// Without parts the queries still have to give well-formed answers: the outside domain exists,
// validity holds, and an index query is refused rather than answered.
TEST(Geom3Assembly, EmptyAssembly) {
    parttest::init();
    const Geom3Assembly a;
    EXPECT_EQ(a.getNumParts(), 0);
    EXPECT_EQ(a.getNumVtx() + a.getNumEdg() + a.getNumFac() + a.getNumDom() + a.getNumFiniteVoids(), 0);
    // One list for each entity dimension from 0 to 3. The domain list has one entry even here,
    // because the outside counts as domain 0.
    ASSERT_EQ(a.getAss2PartIx().size(), 4u);
    EXPECT_EQ(a.getAss2PartIx()[3].size(), 1u);
    EXPECT_FALSE(a.hasCadRep());
    // With no part to ask, the answer is true. With the parts of the numbering test the same call
    // throws.
    EXPECT_TRUE(a.isSolid());
    EXPECT_EQ(a.calculateCheckSum(), checksumoracle::oracleChecksums("assembly 0\n").at(0));
    EXPECT_NO_THROW(a.checkValidity());
    thrown("Face_index_not_valid", "geom3assembly", [&] { a.getFac(0); });
    // The vector starts with a stale value, so the check shows that the output is cleared and not
    // merely left alone.
    std::vector<double> angles{1.0};
    a.edgeMaxFaceAngle({}, {}, {}, angles, true);
    EXPECT_TRUE(angles.empty());
    const auto copy = std::dynamic_pointer_cast<Geom3Assembly>(a.convertToTavrel());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->getAssocHistory());
    EXPECT_EQ(Geom3Assembly(2).getType(), 2);
}

// Part numbers become assembly numbers by adding up the counts of the parts before. The test
// compares the maps with an independent count, then follows them through the queries for topology,
// isolated entities and single entities.
TEST(Geom3Assembly, NumberingAgainstTheParts) {
    const auto parts = mixedParts();
    const auto a = assemble3(parts);
    EXPECT_EQ(a->getAss2PartIx(), asmtest::bruteForceNumbering(parts, 3));
    EXPECT_TRUE(qngeom::checkAss2partIx(*a, a->getPartNFiniteVoids(), a->getNumFiniteVoids(), a->getPart2AssIx(),
                                        a->getAss2PartIx()));
    // The sums run over the parts in order: 8 + 13 + 16 = 37 vertices, 50 edges including the
    // circle, 24 faces. The outside is shared and not counted among the 3 domains.
    EXPECT_EQ(a->getNumVtx(), 8 + 13 + 16);
    EXPECT_EQ(a->getNumEdg(), 12 + 13 + 24 + 1);
    EXPECT_EQ(a->getNumFac(), 6 + 6 + 12);
    EXPECT_EQ(a->getNumDom(), 3);
    EXPECT_EQ(a->getNumFiniteVoids(), 1);
    // Domain maps begin with the finite voids. Part 2 has one void, so entry 0 is its domain -1
    // and stays -1, entry 1 is the outside and becomes 0, and entry 2 is its domain 1, which
    // becomes 3 after one domain each from parts 0 and 1.
    EXPECT_EQ(a->getPart2AssIx()[3][2], (qnvec::Vector<int>{-1, 0, 3}));
    EXPECT_EQ(&a->getPart2AssIxRef(), &a->getPart2AssIx());

    // Each part answers in its own numbers. The loops below translate these answers through the
    // maps and expect the assembly's table to hold the same.
    Array<int, 2> ud, ev, partUd, partEv;
    a->getUpDownExt(ud);
    a->getEdgVtx(ev);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        parts[p]->getUpDownExt(partUd);
        parts[p]->getEdgVtx(partEv);
        // Domain maps are shifted by the number of finite voids, so that a void's negative number
        // gives a valid index. With f = 1, domain -1 is read at 0, the outside at 1 and domain 1
        // at 2.
        const int f = a->getPartNFiniteVoids()[p];
        for (int j = 0; j < parts[p]->getNumFac(); ++j) {
            const int i = a->getPart2AssIx()[2][p][static_cast<std::size_t>(j)];
            for (int r = 0; r < 2; ++r)
                EXPECT_EQ(ud(r, i), a->getPart2AssIx()[3][p][static_cast<std::size_t>(partUd(r, j) + f)]);
        }
        for (int j = 0; j < parts[p]->getNumEdg(); ++j) {
            const int i = a->getPart2AssIx()[1][p][static_cast<std::size_t>(j)];
            // A missing end vertex is -1 in the part and must stay -1. It must not be used as an
            // index into the vertex map.
            for (int r = 0; r < 2; ++r)
                EXPECT_EQ(ev(r, i), partEv(r, j) < 0 ? -1 : a->getPart2AssIx()[0][p][static_cast<std::size_t>(partEv(r, j))]);
        }
    }
    EXPECT_EQ(ev(0, 49), -1);  // the free circle has no vertex
    EXPECT_EQ(ev(1, 49), -1);
    EXPECT_EQ(ud(1, 23), -1);  // the inner block's faces border the void

    std::vector<std::pair<bool, int>> iso;
    a->getVtxIsolDomExt(iso);
    EXPECT_EQ(iso[8 + 8], (std::pair<bool, int>{true, 2}));  // the isolated vertex of part 1
    EXPECT_EQ(iso[8 + 12], (std::pair<bool, int>{true, 0}));  // the free vertex outside
    // An entity that is not isolated has the flag false together with -1, so the flag has to be
    // read before the domain number.
    EXPECT_EQ(iso[0], (std::pair<bool, int>{false, -1}));
    a->getEdgIsolDomExt(iso);
    ASSERT_EQ(iso.size(), 50u);
    // Edge 24 is part 1's last edge, number 12. It lies in that part's domain 1, which is domain 2
    // of the assembly.
    EXPECT_EQ(iso[12 + 12], (std::pair<bool, int>{true, 2}));
    EXPECT_EQ(iso[49], (std::pair<bool, int>{true, 0}));
    EXPECT_EQ(iso[0], (std::pair<bool, int>{false, -1}));
    std::vector<int> ids;
    // Domains 1, 2 and 3 belong to parts 0, 1 and 2. The outside is common to the four parts and
    // is given the index of the last one, 3.
    a->getEntityPartID(3, ids);
    EXPECT_EQ(ids, (std::vector<int>{3, 0, 1, 2}));

    // Comparing addresses shows that the assembly hands out the part's own entity and not a copy.
    // Vertex 8, edge 12 and face 6 are the first ones of part 1.
    EXPECT_EQ(&a->getVtx(8), &parts[1]->getVtx(0));
    EXPECT_EQ(&a->getEdg(12), &parts[1]->getEdg(0));
    EXPECT_EQ(&a->getFac(6), &parts[1]->getFac(0));
    // The edges run from 0 to 49, so -1 and 50 are the nearest bad numbers on both sides. This
    // message carries the index as given, while the face-angle queries count from 1 in theirs.
    for (int bad : {-1, 50}) {
        const auto e = thrown("Edge_index_not_valid", "geom3assembly", [&] { a->getEdg(bad); });
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(bad));
    }
    thrown("Vertex_index_not_valid", "geom3assembly", [&] { a->getVtx(37); });
    thrown("Face_index_not_valid", "geom3assembly", [&] { a->getFac(24); });
    Array<double, 2> lo, hi;
    // The assembly asks the part that holds the domain (part 2, its domain 1).
    Array<double, 2> partLo, partHi;
    parts[2]->getSubMinMaxCoord(1, partLo, partHi, GeomMesh::BOX0);
    a->getSubMinMaxCoord(3, lo, hi, GeomMesh::BOX0);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(lo(k, 0), partLo(k, 0));
        EXPECT_EQ(hi(k, 0), partHi(k, 0));
    }
    // The outside has no box of its own, so domain 0 is refused just like 4, the first number past
    // the last domain.
    for (int bad : {0, 4}) thrown("Invalid_domain_number", "geom3assembly", [&] { a->getSubMinMaxCoord(bad, lo, hi, GeomMesh::BOX0); });
    EXPECT_EQ(a->getNumFreeIsolEnt(0), parts[1]->getNumFreeIsolEnt(0));
    thrown("Unsupported_operation_on_this_type_of_object", "geom3", [&] { a->isSolid(); });  // asked of the parts
    EXPECT_NO_THROW(a->checkValidity());
    parttest::reported([&] { EXPECT_EQ(a->getDomAdj()->getNumEnt(2), 24); });
    std::vector<std::vector<int>> maps;
    const auto p2 = a->extractPart(2, maps);
    EXPECT_EQ(p2->getNumFac(), 12);
    EXPECT_EQ(maps[3], (std::vector<int>{-1, -1, 1}));
    // Four parts have the indices 0 to 3, so -1 and 4 lie just outside.
    for (int bad : {-1, 4}) thrown("Internal_geometry_error", "geom3assembly", [&] { a->extractPart(bad, maps); });
    EXPECT_EQ(a->calculateCheckSum(), checksumoracle::oracleChecksums(checksumoracle::assemblyLine(parts)).at(0));
}

TEST(Geom3Assembly, GivenMaps) {
    // Here the caller supplies the maps instead of letting the assembly count. They may put the
    // parts in another order, but together they have to give each number exactly once.
    const Geom3Assembly::PartList parts = twoCubes(false);
    // Gives n consecutive numbers from the first argument on: range(8, 8) is 8 to 15.
    auto range = [](int from, int n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = from + i;
        return v;
    };
    // One group per part with its vertices, edges, faces and domains. The first cube gets the
    // upper numbers and the second the lower ones, so face 0 of the assembly is a face of
    // parts[1]. Both domain lists start with 0, the shared outside.
    const Geom3Assembly a(3, parts, {{range(8, 8), range(12, 12), range(6, 6), {0, 2}}, {range(0, 8), range(0, 12), range(0, 6), {0, 1}}});
    EXPECT_EQ(&a.getFac(0), &parts[1]->getFac(0));
    EXPECT_NO_THROW(a.checkValidity());
    thrown("Internal_geometry_error", "geom3assembly", [&] {
        // Both parts claim vertices 0 to 7 and nobody has 8 to 15. The edges, faces and domains
        // are in order, so the vertices alone lead to the refusal.
        Geom3Assembly(3, parts, {{range(0, 8), range(0, 12), range(0, 6), {0, 1}}, {range(0, 8), range(12, 12), range(6, 6), {0, 2}}});
    });
    thrown("Internal_geometry_error", "geom3assembly", [&] {
        // A part with a finite void is refused with given maps, even though the map names the void
        // as -1 in front of the outside, as the automatic numbering does.
        Geom3Assembly(3, {part(parttest::blockWithVoid())}, {{range(0, 16), range(0, 24), range(0, 12), {-1, 0, 1}}});
    });
}

// (edge, face, face) of every edge of every part with its two faces, in assembly numbers.
std::vector<std::array<int, 3>> edgeFaces(const Geom3Assembly& a) {
    // An edge without exactly two adjacent faces is left out. For plain cubes no edge drops out,
    // so entry i is edge i. The tests rely on this when they index the result, and check its size
    // first.
    std::vector<std::array<int, 3>> out;
    for (int e = 0; e < a.getNumEdg(); ++e) {
        Geom3::EdgAdjFac faces;
        a.getEdgAdjFac(e, faces);
        if (faces.size() == 2) out.push_back({e, faces[0].first, faces[1].first});
    }
    return out;
}

TEST(Geom3Assembly, FaceAnglesArePartsAnswersAtTheirPositions) {
    // These cubes keep a list of the face-angle calls they receive, which shows how the assembly
    // splits one request among its parts.
    auto first = asmtest::recordingCube(DVec3(0, 0, 0)), second = asmtest::recordingCube(DVec3(2, 0, 0));
    const auto a = assemble3({first, second});
    // Interleaved: an edge of part 1, then one of part 0, and so on.
    const auto all = edgeFaces(*a);
    // With 24 entries, entry 12 * p + k is edge k of part p.
    ASSERT_EQ(all.size(), 24u);
    std::vector<int> edges, faces1, faces2;
    for (int k = 0; k < 12; ++k)
        for (int p : {1, 0}) {
            // The edges come out as 12, 0, 13, 1 and so on: even positions belong to part 1, odd
            // ones to part 0.
            const auto& t = all[static_cast<std::size_t>(12 * p + k)];
            edges.push_back(t[0]), faces1.push_back(t[1]), faces2.push_back(t[2]);
        }
    std::vector<double> angles;
    a->edgeMaxFaceAngle(edges, faces1, faces2, angles, true);
    ASSERT_EQ(angles.size(), 24u);
    for (double angle : angles) EXPECT_NEAR(angle, std::numbers::pi / 2, 1e-9);
    // The parts alternate 24 times in the request, yet each is called once. The assembly gathers
    // the entries of a part before it asks.
    ASSERT_EQ(first->calls().size(), 1u);
    ASSERT_EQ(second->calls().size(), 1u);
    std::vector<int> local0, local1;
    // Odd positions go to part 0 and even ones to part 1. As both cubes have 12 edges, the
    // remainder by 12 is the part's own number: edge 13 becomes 1.
    for (std::size_t i = 0; i < edges.size(); ++i) (i % 2 ? local0 : local1).push_back(edges[i] % 12);
    EXPECT_EQ(first->calls()[0].edges, local0);
    EXPECT_EQ(second->calls()[0].edges, local1);
    std::vector<double> own;
    // The part is asked again directly with the lists it was given. Its k-th answer must stand at
    // position 2 * k of the assembly's answer, which shows that the gathered results were put back
    // where they came from.
    second->edgeMaxFaceAngle(second->calls()[0].edges, second->calls()[0].faces1, second->calls()[0].faces2, own, true);
    for (std::size_t k = 0; k < own.size(); ++k) EXPECT_EQ(angles[2 * k], own[k]);

    // An edge list of one part asks that part alone.
    a->edgeMaxFaceAngle({all[0][0]}, {all[0][1]}, {all[0][2]}, angles, false);
    EXPECT_EQ(first->calls().size(), 2u);
    EXPECT_EQ(second->calls().size(), 2u);  // the check above asked it directly

    // Every failure is found before any part is asked; numbers are counted from 1.
    const int e0 = all[0][0], a0 = all[0][1], b0 = all[0][2], f1 = all[12][1];
    // Several cases put a valid entry before the bad one, so a part asked too early would show in
    // its call count. The expected numbers are one higher than the input: edge 24 is reported as
    // 25, edge -1 as 0 and face -2 as -1.
    const struct {
        const char* name;
        std::vector<int> edges, faces1, faces2;
        const char* key;
        // Expected names and values of the message parameters, in order. An empty list means that
        // the key and the source alone are compared.
        qnbase::IntParams params;
    } cases[] = {
        {"lengths", {e0, e0}, {a0}, {b0, b0}, "Input_vectors_must_have_the_same_length", {}},
        {"edge count", {e0, 24}, {a0, a0}, {b0, b0}, "Edge_index_not_valid", {{"Edge", 25}}},
        {"negative edge", {-1}, {a0}, {b0}, "Edge_index_not_valid", {{"Edge", 0}}},
        {"first face", {e0, e0}, {a0, 12}, {b0, b0}, "Face_index_not_valid", {{"Face", 13}}},
        {"second face", {e0}, {a0}, {-2}, "Face_index_not_valid", {{"Face", -1}}},
        {"first face of the other part", {e0, e0}, {a0, f1}, {b0, b0}, "Face_not_adjacent_to_edge",
         {{"Face", f1 + 1}, {"Edge", e0 + 1}}},
        {"second face of the other part", {e0}, {a0}, {f1}, "Face_not_adjacent_to_edge",
         {{"Face", f1 + 1}, {"Edge", e0 + 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> out;
        const qnbase::Exception e =
            thrown(c.key, "geom3assembly", [&] { a->edgeMaxFaceAngle(c.edges, c.faces1, c.faces2, out, true); });
        for (std::size_t k = 0; k < c.params.size(); ++k) {
            EXPECT_EQ(e.getParamFirst(0, static_cast<int>(k)), c.params[k].first);
            EXPECT_EQ(e.getParamSecond(0, static_cast<int>(k)), std::to_string(c.params[k].second));
        }
        // Both counts are still 2, as before the table: no refused request reached a part, not
        // even with its valid entries.
        EXPECT_EQ(first->calls().size(), 2u);
        EXPECT_EQ(second->calls().size(), 2u);
    }
}

// Here the parts come in runs, with one part left out and one run backwards, and later interrupted
// by another part. Whatever the grouping, each answer has to return to the position of its
// question.
TEST(Geom3Assembly, FaceAnglesOfPartsInRangesAndOutOfOrder) {
    auto p0 = asmtest::recordingCube(DVec3(0, 0, 0)), p1 = asmtest::recordingCube(DVec3(2, 0, 0)),
         p2 = asmtest::recordingCube(DVec3(4, 0, 0));
    const auto a = assemble3({p0, p1, p2});
    const auto all = edgeFaces(*a);
    ASSERT_EQ(all.size(), 36u);
    // An entry with its first face twice has angle 0 (flag off), with both faces pi / 2, so
    // every answer shows the position it went to.
    std::vector<int> edges, faces1, faces2;
    std::vector<double> expected;
    // Appends one question with the angle expected for it. Mixing 0 and pi / 2 makes an answer at
    // a wrong position visible, which equal angles would hide.
    auto add = [&](int at, bool same) {
        const auto& t = all[static_cast<std::size_t>(at)];
        edges.push_back(t[0]), faces1.push_back(t[1]), faces2.push_back(same ? t[1] : t[2]);
        expected.push_back(same ? 0.0 : std::numbers::pi / 2);
    };
    // Cuts a piece out of a list. The numbers remain assembly numbers; turning them into the
    // part's own is a separate step.
    auto local = [](const std::vector<int>& assembly, int first, int count) {
        return std::vector<int>(assembly.begin() + first, assembly.begin() + first + count);
    };
    // Part 0 in order, then part 2 backwards; part 1 is not asked.
    for (int k = 0; k < 12; ++k) add(k, k % 3 == 0);
    // The edges run from 35 down to 24. The part must receive them in this order, since sorting
    // them would break the link between questions and answers.
    for (int k = 11; k >= 0; --k) add(24 + k, k % 2 == 0);
    std::vector<double> angles;
    a->edgeMaxFaceAngle(edges, faces1, faces2, angles, false);
    ASSERT_EQ(angles.size(), expected.size());
    for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(angles[i], expected[i], 1e-9) << i;
    ASSERT_EQ(p0->calls().size(), 1u);
    EXPECT_TRUE(p1->calls().empty());
    ASSERT_EQ(p2->calls().size(), 1u);
    // Entries 12 to 23 are the questions for part 2. Two cubes of 12 edges come before it, so
    // subtracting 24 gives its own numbers 11 down to 0.
    std::vector<int> back = local(edges, 12, 12);
    for (int& e : back) e -= 24;
    EXPECT_EQ(p0->calls()[0].edges, local(edges, 0, 12));
    EXPECT_EQ(p2->calls()[0].edges, back);

    // Part 0 again after part 2: still one call per part, answers at their positions.
    edges.clear(), faces1.clear(), faces2.clear(), expected.clear();
    // The edges are 0, 1, 30, 2, 31. Part 0 should get positions 0, 1 and 3 in one call, part 2
    // positions 2 and 4, where 30 and 31 are its own edges 6 and 7.
    add(0, true), add(1, false), add(30, true), add(2, false), add(31, false);
    a->edgeMaxFaceAngle(edges, faces1, faces2, angles, false);
    ASSERT_EQ(angles.size(), 5u);
    for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(angles[i], expected[i], 1e-9) << i;
    ASSERT_EQ(p0->calls().size(), 2u);
    ASSERT_EQ(p2->calls().size(), 2u);
    EXPECT_EQ(p0->calls()[1].edges, (std::vector<int>{edges[0], edges[1], edges[3]}));
    EXPECT_EQ(p2->calls()[1].edges, (std::vector<int>{edges[2] - 24, edges[4] - 24}));
}

TEST(Geom3Assembly, SingleFaceAngleAndVertexParameters) {
    const auto parts = twoCubes(false);
    const auto a = assemble3(parts);
    const auto all = edgeFaces(*a);
    const auto& t = all[14];  // an edge of part 1
    // Part 1 starts at edge 12 and face 6, so these offsets turn the triple into the part's own
    // numbers. The part is given its edge-face adjacency, while the assembly below gets an empty
    // one and still has to return exactly the same value.
    const double own = parts[1]->edgeMaxFaceAngleSingle(t[0] - 12, t[1] - 6, t[0] - 12, t[2] - 6, true, qngeom::Forward,
                                                        parts[1]->getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids));
    EXPECT_EQ(a->edgeMaxFaceAngleSingle(t[0], t[1], t[0], t[2], true, qngeom::Forward, {}), own);
    EXPECT_NEAR(own, std::numbers::pi / 2, 1e-9);
    // The second edge is edge 0 of part 0, while the first edge and both faces belong to part 1.
    // The numbers are valid one by one, but no single part could answer for them.
    const qnbase::Exception e = thrown("Internal_geometry_error", "geom3assembly", [&] {
        a->edgeMaxFaceAngleSingle(t[0], t[1], all[0][0], t[2], true, qngeom::Forward, {});
    });
    EXPECT_EQ(e.getDetail(0), "Entities must belong to the same part.");
    // Two cubes have the faces 0 to 11, so 12 is the first bad one, reported as 13 because the
    // message counts from 1.
    EXPECT_EQ(thrown("Face_index_not_valid", "geom3assembly", [&] {
                  a->edgeMaxFaceAngleSingle(t[0], 12, t[0], t[2], true, qngeom::Forward, {});
              }).getParamSecond(0, 0),
              "13");

    qnvec::DVec2 got, expected;
    const int face = 7;  // part 1's face 1
    const qntavrel::Part3Table cube = parttest::cube();
    // Goes through the vertices for which the table gives a parameter on this face. Vertex v of
    // the second cube is 8 + v in the assembly, and the coordinates must equal the part's own
    // exactly.
    for (const auto& param : cube.faces[1].vertexParams) {
        a->getVtxParFac(face, 8 + param.vertex, got);
        parts[1]->getVtxParFac(1, param.vertex, expected);
        EXPECT_EQ(got.x, expected.x);
        EXPECT_EQ(got.y, expected.y);
    }
    // Vertex 0 exists but belongs to the first cube, while face 7 is in the second. This is told
    // apart from a vertex number out of range, which the next check covers with 16.
    EXPECT_EQ(thrown("Internal_geometry_error", "geom3assembly", [&] { a->getVtxParFac(face, 0, got); }).getDetail(0),
              "Entities must belong to the same part.");
    EXPECT_EQ(thrown("Vertex_index_not_valid", "geom3assembly", [&] { a->getVtxParFac(face, 16, got); }).getParamSecond(0, 0),
              "17");
    EXPECT_EQ(thrown("Face_index_not_valid", "geom3assembly", [&] { a->getVtxParFac(-1, 0, got); }).getParamSecond(0, 0),
              "0");
}

// getEdgAdjFac of every edge and getIsolVtxFac, as the assembly answers them now.
struct Answers {
    // One list of pairs for each edge, copied into plain vectors so that the default comparison
    // works. The order of the faces around an edge is compared too.
    std::vector<std::vector<std::pair<int, int>>> edgeFaces;
    std::vector<std::vector<int>> isolated;
    bool operator==(const Answers&) const = default;
};

// Collects the answers by querying, without building the cached adjacency itself. The caller
// decides by an earlier getDomAdj whether a cache exists.
Answers answers(const Geom3Assembly& a) {
    Answers out;
    for (int e = 0; e < a.getNumEdg(); ++e) {
        Geom3::EdgAdjFac faces;
        a.getEdgAdjFac(e, faces);
        out.edgeFaces.emplace_back(faces.begin(), faces.end());
    }
    a.getIsolVtxFac(out.isolated);
    return out;
}

TEST(Geom3Assembly, AdjacencyWithAndWithoutTheCache) {
    const auto parts = Geom3Assembly::PartList{part(parttest::cube()), part(parttest::cubeWithInnerEntities())};
    const auto a = assemble3(parts);
    // Taken before the first getDomAdj, so these answers are put together from the parts. They are
    // the reference for the answers with the cache.
    const Answers plain = answers(*a);
    EXPECT_EQ(plain.isolated[8 + 11], std::vector<int>{6 + 5});  // the vertex inside part 1's face 5
    EXPECT_EQ(plain.edgeFaces[12].size(), 2u);
    // Edge 12 is part 1's first edge, so its faces must have been shifted past the 6 faces of part
    // 0.
    EXPECT_GE(plain.edgeFaces[12][0].first, 6);
    // Called for its effect alone: it builds the adjacency that later queries can use.
    a->getDomAdj();
    EXPECT_EQ(answers(*a), plain);
    // The parts have 12 + 13 = 25 edges, so 25 is the first number too large. The check runs with
    // the cache in place.
    thrown("Edge_index_not_valid", "geom3assembly", [&] {
        Geom3::EdgAdjFac f;
        a->getEdgAdjFac(25, f);
    });

    // After a swap the cache is gone; the answers are the parts' new ones.
    a->swapFacOrient(7);
    const Answers swapped = answers(*a);
    EXPECT_NE(swapped, plain);
    // The new assembly is built over the same part objects and has cached nothing yet, so it shows
    // their present state. The same comparison is used after the edge swap and the mirror.
    EXPECT_EQ(swapped, answers(*assemble3(parts)));
    a->getDomAdj();
    EXPECT_EQ(answers(*a), swapped);
    // Edge 13 is part 1's edge 1. The cache was rebuilt just before, so an adjacency kept by
    // mistake would show here.
    a->swapEdgOrient(13);
    EXPECT_EQ(answers(*a), answers(*assemble3(parts)));
    EXPECT_EQ(thrown("Face_index_not_valid", "geom3assembly", [&] { a->swapFacOrient(12); }).getParamSecond(0, 0), "13");
    EXPECT_EQ(thrown("Edge_index_not_valid", "geom3assembly", [&] { a->swapEdgOrient(-1); }).getParamSecond(0, 0), "0");
    std::vector<int> nv, ne;
    thrown("Edge_index_not_valid", "geomassembly", [&] { a->partitionEdgeFromParam(a->getNumEdg(), {0.5}, true, nv, ne); });
    thrown("Internal_geometry_error", "geom3assembly", [&] { a->partitionEdgeFromCoord(0, {0.5, 0, 0}, true, nv, ne); });
    // Left empty on purpose: the call needs a property that is not there and has to say so.
    qnbase::Prop prop;
    thrown("Property_not_given", "prop", [&] { a->partitionEdges({0}, prop); });

    // A mirror exchanges up and down in the parts; the cached adjacency goes with it.
    const auto before = parttest::records(*a->getDomAdj(), 2, 3);
    // A 4 x 4 identity whose first diagonal entry becomes -1, so that x goes to -x. Such a mirror
    // turns the solids inside out unless up and down are exchanged.
    Array<double, 2> M(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) M(i, j) = i == j ? 1.0 : 0.0;
    M(0, 0) = -1;
    qnbase::Prop in, out;
    a->transform(qngeom::Transform(M, false), in, out);
    const auto after = parttest::records(*a->getDomAdj(), 2, 3);
    EXPECT_EQ(after, parttest::records(*assemble3(parts)->getDomAdj(), 2, 3));
    EXPECT_NE(after, before);
    // The largest x before the mirror, 5, is now the smallest. The box has to be computed anew
    // along with the adjacency.
    EXPECT_EQ(a->getMinCoord(0, GeomMesh::BOX0), -5.0);
}

// The assembly's own face-angle memo (edgeMaxFaceAngleSingleCached in assembly numbers) is
// renewed by what changes the parts' angles or the numbering, as a part renews its own; a copy,
// which shares the parts, sees it emptied.
TEST(Geom3Assembly, FaceAngleMemoIsRenewedByChanges) {
    const auto parts = twoCubes(false);
    const auto a = assemble3(parts);
    // Asks for the angle between two faces at one edge through the memo. The adjacency is left
    // empty, and the numbers are those of the assembly.
    const auto angle = [](const Geom3Assembly& g, int edge, int face1, int face2) {
        return g.edgeMaxFaceAngleSingleCached(edge, face1, edge, face2, true, qngeom::Forward, {});
    };
    // Edge 1 of the first cube lies on its faces x = 1 (0) and z = 0 (4).
    EXPECT_NEAR(angle(*a, 1, 0, 4), std::numbers::pi / 2, 1e-9);
    EXPECT_EQ(a->angleMemoSize(), 1u);
    // Copied while the memo holds an entry, so the checks below can show what happens to that
    // entry in the copy.
    const Geom3Assembly copy = *a;

    // x += z: the faces x = 1 and z = 0 of both cubes meet at 3 pi / 4.
    Array<double, 2> h(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) h(i, j) = i == j ? 1.0 : 0.0;
    // Adds z to x. The upward direction in the face x = 1 becomes (1, 0, 1), while the face z = 0
    // still leads from the edge along (-1, 0, 0). The cosine between them is -1 / sqrt(2), hence 3
    // pi / 4.
    h(0, 2) = 1.0;
    qnbase::Prop in, out;
    a->Geom::transform(h, in, out);
    EXPECT_EQ(a->angleMemoSize(), 0u);
    // The copy shares the sheared parts: its memo is emptied too.
    EXPECT_EQ(copy.angleMemoSize(), 0u);
    EXPECT_NEAR(angle(*a, 1, 0, 4), 3 * std::numbers::pi / 4, 1e-9);
    // The same edge and faces in the second cube: 1 + 12 = 13, 0 + 6 = 6 and 4 + 6 = 10.
    EXPECT_NEAR(angle(*a, 13, 6, 10), 3 * std::numbers::pi / 4, 1e-9);

    // The swaps: angles of the swapped entities, read again, are the parts' new ones.
    const struct {
        const char* name;
        std::function<void()> swap;
    } swaps[] = {{"face", [&] { a->swapFacOrient(4); }}, {"edge", [&] { a->swapEdgOrient(1); }}};
    for (const auto& c : swaps) {
        SCOPED_TRACE(c.name);
        // Fills the memo before the swap. Without an entry, the check for an empty memo afterwards
        // would prove nothing.
        angle(*a, 1, 0, 4);
        ASSERT_GT(a->angleMemoSize(), 0u);
        c.swap();
        EXPECT_EQ(a->angleMemoSize(), 0u);
        // Fetched after the swap, so the part's own answer rests on its new adjacency. Part 0
        // comes first, so edge 1 and faces 0 and 4 have the same numbers in the part and in the
        // assembly.
        const auto& edgFac = parts[0]->getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
        EXPECT_EQ(angle(*a, 1, 0, 4), parts[0]->edgeMaxFaceAngleSingle(1, 0, 1, 4, true, qngeom::Forward, edgFac));
    }

    // Numbered afresh: assembly edge 1 is now that of an unsheared cube.
    a->initFromParts(3, true, 0.5, 0.25, {part(parttest::cube()), parts[0]});
    EXPECT_EQ(a->angleMemoSize(), 0u);
    // The sheared cube is now the second part. An entry left from the old numbering would give 3
    // pi / 4 here.
    EXPECT_NEAR(angle(*a, 1, 0, 4), std::numbers::pi / 2, 1e-9);
}

// Copies share the parts, and with them one cached adjacency and one angle memo: a change
// through any of them leaves none answering from what was cached before it. An assembly given
// parts of its own stops sharing.
// Both boxes of an assembly as (lower and upper corner, true scale).
std::vector<double> boxes(const Geom& g) {
    // Seven values per box: minimum and maximum along x, y and z, then the scale. Both boxes make
    // 14 values.
    std::vector<double> out;
    for (GeomMesh::BoxType t : {GeomMesh::BOX0, GeomMesh::BOX1}) {
        for (int axis = 0; axis < g.getSdim(); ++axis) {
            out.push_back(g.getMinCoord(axis, t));
            out.push_back(g.getMaxCoord(axis, t));
        }
        out.push_back(g.getTrueGScale(t));
    }
    return out;
}

// A composition into one part replaces it through setPart on a duplicate that holds the boxes
// and face topology records made before: the larger part's box is reported, and the records
// of the old entities are gone.
TEST(Geom3Assembly, AReplacedPartGivesTheBoxOfTheNewParts) {
    // For these two cubes x runs from 0 to 3 and y and z from 0 to 1. The seventh value, the scale
    // 3, equals the longest side.
    const auto parts = twoCubes(false);
    const auto a = assemble3(parts);
    EXPECT_EQ(boxes(*a), (std::vector<double>{0, 3, 0, 1, 0, 1, 3, 0, 3, 0, 1, 0, 1, 3}));
    // Makes a polygon for each edge and builds the face records from them. It returns the polygons
    // with their owners, and the addresses that the records really use.
    const auto setUp = [&] {
        qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;
        for (int e = 0; e < a->getNumEdg(); ++e) polygons.push_back(a->getEdgePolygon(e, false));
        a->setupVirtFacTopo(polygons);
        std::vector<const EdgePolygon*> used;
        for (const auto& r : a->getVirtFacTopo())
            for (const auto& e : r->edges) used.push_back(e.polygon.get());
        return std::make_pair(polygons, used);
    };
    // This result keeps the old polygons alive through the whole test. Their addresses therefore
    // cannot be given to new polygons, and comparing addresses at the end is meaningful.
    const auto before = setUp();
    ASSERT_EQ(a->getVirtFacTopo().size(), 12u);
    // The new block reaches down to x = -1 and up to y = 3, both outside the old box, so a box
    // kept from before would be noticed.
    const std::shared_ptr<Geom3Part> grown = part(qntavrel::makeBlock(DVec3(-1, 0, 0), DVec3(4, 3, 2)));
    a->setPart(1, grown);
    EXPECT_EQ(boxes(*a), boxes(*assemble3({parts[0], grown})));
    EXPECT_EQ(a->getMinCoord(0, GeomMesh::BOX0), -1.0);
    EXPECT_EQ(a->getMaxCoord(1, GeomMesh::BOX1), 3.0);
    // The records are built anew, on the new part's edges.
    thrown("Internal_geometry_error", "geom3", [&] { a->getVirtFacTopo(); });
    const auto [polygons, used] = setUp();
    // Each polygon in the new records must be one of those just handed over, so none can come from
    // the replaced part.
    for (const EdgePolygon* p : used)
        EXPECT_NE(std::find_if(polygons.begin(), polygons.end(), [&](const auto& q) { return q.get() == p; }),
                  polygons.end());
    EXPECT_NE(used, before.second);
}

TEST(Geom3Assembly, CopiesSeeChangesThroughEachOther) {
    // The original, a constructed copy and an assigned copy hold the same part objects. Each
    // change is made through a different one of them, and the three must then agree with a new
    // assembly over these parts.
    const auto parts = Geom3Assembly::PartList{part(parttest::cube()), part(parttest::cubeWithInnerEntities())};
    const auto a = assemble3(parts);
    Geom3Assembly copy(*a);
    Geom3Assembly assigned;
    assigned = copy;
    const auto angle = [](const Geom3Assembly& g) {
        return g.edgeMaxFaceAngleSingleCached(1, 0, 1, 4, true, qngeom::Forward, {});
    };
    // Gathers what can go stale: the adjacency answers, the records of faces against domains, and
    // both boxes.
    const auto state = [](const Geom3Assembly& g) {
        return std::make_tuple(answers(g), parttest::records(*g.getDomAdj(), 2, 3), boxes(g));
    };
    Array<double, 2> mirror(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) mirror(i, j) = i == j ? 1.0 : 0.0;
    mirror(1, 1) = -1;
    // Part 0 contains the face and the edge that are swapped, and also the edge whose angle is
    // remembered. The mirror affects both parts.
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {{"face through the original", [&] { a->swapFacOrient(4); }},
                   {"edge through the copy", [&] { copy.swapEdgOrient(1); }},
                   {"mirror through the assigned", [&] {
                        qnbase::Prop in, out;
                        assigned.Geom::transform(mirror, in, out);
                    }}};
    const Geom3Assembly* views[] = {a.get(), &copy, &assigned};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Fills the adjacency and the memo through each view, so that each could give an outdated
        // answer if the change did not reach it.
        for (const Geom3Assembly* v : views) {
            v->getDomAdj();
            angle(*v);
        }
        const auto before = state(*a);
        c.change();
        const auto fresh = assemble3(parts);
        // Makes sure that the change shows in the compared state at all. If it did not, equality
        // with the old answers would go unnoticed.
        EXPECT_NE(state(*fresh), before);
        const auto& edgFac = parts[0]->getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
        const double partAngle = parts[0]->edgeMaxFaceAngleSingle(1, 0, 1, 4, true, qngeom::Forward, edgFac);
        // A loop of its own, finished before the next one asks for angles. The views share one
        // memo, so the first question would fill it for the others and spoil this check.
        for (const Geom3Assembly* v : views) EXPECT_EQ(v->angleMemoSize(), 0u);
        for (const Geom3Assembly* v : views) {
            EXPECT_EQ(state(*v), state(*fresh));
            EXPECT_EQ(angle(*v), partAngle);
        }
    }

    // Parts of its own: what the original caches from now on stays its own.
    a->initFromParts(3, true, 0.5, 0.25, {part(parttest::cube()), part(parttest::cubeWithInnerEntities())});
    // Changes the old parts, which the copy and the assigned object still share, while the
    // original already has new ones.
    copy.swapFacOrient(0);
    a->getDomAdj();
    angle(*a);
    // The original has just remembered an angle. The copy's memo stays empty, so the two no longer
    // share it.
    EXPECT_EQ(copy.angleMemoSize(), 0u);
    EXPECT_EQ(state(copy), state(*assemble3(parts)));
    const auto own = answers(*a);
    copy.swapFacOrient(2);
    // The swap through the copy must not empty the original's memo nor alter its answers, as they
    // rest on other parts.
    EXPECT_EQ(a->angleMemoSize(), 1u);
    EXPECT_EQ(answers(*a), own);
}

TEST(Geom3Assembly, ExtractionThroughTheOwningPart) {
    const auto a = assemble3(twoCubes(false));
    auto range = [](int from, int n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = from + i;
        return v;
    };
    std::vector<std::vector<int>> labels;
    std::shared_ptr<Geom> cube;
    // Domain 2 belongs to the second cube. The labels give the assembly number of each extracted
    // entity, so they start at vertex 8, edge 12 and face 6, and the domain list holds the outside
    // and 2.
    parttest::reported([&] { cube = a->extractEntities(3, {2}, labels); });
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->getNumDom(), 1);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0], range(8, 8));
    EXPECT_EQ(labels[1], range(12, 12));
    EXPECT_EQ(labels[2], range(6, 6));
    EXPECT_EQ(labels[3], (std::vector<int>{0, 2}));
    // Face 0 lies in the first cube and face 6 in the second. An extraction is passed to one part,
    // so a selection across two is refused.
    thrown("Entities_belong_to_different_parts", "geomassembly", [&] { a->extractEntities(2, {0, 6}, labels); });

    std::vector<std::vector<int>> map, domainMap;
    std::shared_ptr<Geom> faces;
    // The lists are ordered by dimension: no vertices, no edges, and the first two faces of the
    // second cube.
    parttest::reported([&] { faces = a->extractEntitiesExplicit({{}, {}, {6, 7}}, map, domainMap); });
    ASSERT_TRUE(faces);
    EXPECT_EQ(faces->getNumEnt(2), 2);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[2], (std::vector<int>{6, 7}));
    // The second cube's own extraction of its faces 0 and 1, in assembly numbers.
    std::vector<std::vector<int>> partMap, partDomainMap;
    // The expected result comes from the part itself, asked for its faces 0 and 1. Adding the
    // offsets 8, 12 and 6 must then give the assembly's map.
    parttest::reported([&] { a->getParts()[1]->extractEntitiesExplicit({{}, {}, {0, 1}}, partMap, partDomainMap); });
    ASSERT_EQ(partMap.size(), 3u);
    // The vertices and edges that come along with the faces must be present, otherwise the
    // comparison would not test their shift.
    ASSERT_FALSE(partMap[0].empty());
    ASSERT_FALSE(partMap[1].empty());
    for (int& v : partMap[0]) v += 8;
    for (int& e : partMap[1]) e += 12;
    for (int& f : partMap[2]) f += 6;
    EXPECT_EQ(map, partMap);
    // Faces without a domain: the one list holds the outside.
    EXPECT_EQ(domainMap, (std::vector<std::vector<int>>{{0}}));
}

// A CAD part whose kernel copy is no part.
class ForeignCadPart : public qntavrel::Tavrel3Part {
public:
    using qntavrel::Tavrel3Part::Tavrel3Part;
    bool hasCadRep() const override { return true; }
    // Returns this same class, so that a duplicated part keeps the overridden answers.
    std::shared_ptr<Geom> duplicate() const override { return std::make_shared<ForeignCadPart>(*this); }
    // The result is a Geom3 but no Geom3Part, so an assembly cannot take it as a converted part.
    std::shared_ptr<Geom3> convertToTavrel() const override { return std::make_shared<Geom3Assembly>(); }
};

TEST(Geom3Assembly, ConversionOfCadParts) {
    const auto plainParts = twoCubes(false);
    const auto plain = assemble3(plainParts);
    EXPECT_FALSE(plain->hasCadRep());
    const auto copy = std::dynamic_pointer_cast<Geom3Assembly>(plain->convertToTavrel());
    ASSERT_TRUE(copy);
    // Even a part without CAD representation is duplicated, so the result shares no geometry with
    // the original.
    EXPECT_NE(copy->getParts()[0], plainParts[0]);
    EXPECT_TRUE(copy->getAssocHistory());
    EXPECT_FALSE(plain->getAssocHistory());
    EXPECT_EQ(plain->getParts(), plainParts);
    EXPECT_EQ(copy->calculateCheckSum(), plain->calculateCheckSum());

    const auto parts = twoCubes(true);
    const auto a = assemble3(parts);
    EXPECT_TRUE(a->hasCadRep());
    // A CAD part enters the checksum by its curves and surfaces.
    EXPECT_EQ(a->calculateCheckSum(), checksumoracle::oracleChecksums(checksumoracle::assemblyLine(parts)).at(0));
    const auto native = std::dynamic_pointer_cast<Geom3Assembly>(a->convertToTavrel());
    ASSERT_TRUE(native);
    // The conversion works on a copy: the result has no CAD part left, while the original keeps
    // its parts and its flag. The numbering is the same in both, so entity numbers stay usable.
    EXPECT_FALSE(native->hasCadRep());
    EXPECT_TRUE(a->hasCadRep());
    EXPECT_EQ(a->getParts(), parts);
    EXPECT_EQ(native->getAss2PartIx(), a->getAss2PartIx());
    EXPECT_EQ(native->getPart2AssIx(), a->getPart2AssIx());
    for (int d = 0; d <= 3; ++d) EXPECT_EQ(native->getNumEnt(d), a->getNumEnt(d));
    EXPECT_TRUE(native->getAssocHistory());

    // In contrast to convertToTavrel this changes the assembly itself, replacing the parts that
    // need it.
    a->makePartsNative();
    EXPECT_FALSE(a->hasCadRep());
    EXPECT_EQ(a->getParts()[0], parts[0]);  // a part without CAD representation stays
    EXPECT_NE(a->getParts()[1], parts[1]);

    parttest::init();
    // The first part needs no conversion, so the failure comes from the second one.
    const auto foreign = assemble3({parts[0], std::make_shared<ForeignCadPart>(parttest::cube())});
    for (auto call : std::vector<std::function<void()>>{[&] { foreign->convertToTavrel(); }, [&] { foreign->makePartsNative(); }})
        EXPECT_EQ(thrown("Internal_geometry_error", "geom3assembly", call).getDetail(0), "Geom3Part object expected");
    // The refused conversion has left the part in its place.
    EXPECT_TRUE(foreign->getParts()[1]->hasCadRep());
}

TEST(Geom3Assembly, OrientationPassesToEveryPart) {
    const auto first = asmtest::recordingCube(DVec3(0, 0, 0)), second = asmtest::recordingCube(DVec3(2, 0, 0));
    const Geom3Assembly::PartList parts = {first, second};
    const auto a = assemble3(parts);
    a->preSwapOrient();
    a->postSwapOrient(true);
    a->setUseSurfaceNormal(false);
    // The recorded texts show the order of the calls and their arguments, true as 1 and false as
    // 0. Both parts must have received each call once.
    for (const auto& p : {first, second})
        EXPECT_EQ(p->orientCalls(), (std::vector<std::string>{"pre", "post 1", "normal 0"}));
    qnbase::Prop in, out;
    thrown("Unsupported_operation_on_assembly_object", "geom", [&] { a->del(in, out); });
    for (int bad : {-1, 2}) thrown("Internal_geometry_error", "geom3assembly", [&] { a->getPart(bad); });
    // A part of the plane is refused in a space assembly, with the error coming from the
    // conversion to Geom3Part.
    EXPECT_EQ(thrown("Internal_geometry_error", "geom3part", [&] { a->setPart(0, table2test::part(table2test::square())); })
                  .getDetail(0),
              "Geom3Part object expected");
    // The same object may stand at two positions; the assembly stores the pointer it is given.
    a->setPart(1, parts[0]);
    EXPECT_EQ(a->getParts()[1], parts[0]);
}

TEST(Geom3Assembly, Casts) {
    const auto a = assemble3(twoCubes());
    std::shared_ptr<Geom> g = a;
    EXPECT_EQ(geom3assembly_cast(g).get(), a.get());
    EXPECT_EQ(&geom3assembly_cast(static_cast<const Geom&>(*g)), a.get());
    // The assembly interface is a separate base. Casting to it and back must lead to the same
    // object, whichever form of argument is used.
    GeomAssembly& mixin = geomassembly_cast(*g);
    EXPECT_EQ(&geom3assembly_cast(mixin), a.get());
    EXPECT_EQ(geomassembly_cast(a).get(), &mixin);
    EXPECT_EQ(&geomassembly_cast(*a), &mixin);
    EXPECT_EQ(&geomreal_cast(*a), static_cast<GeomReal*>(a.get()));
    EXPECT_EQ(geomassembly_cast(g).get(), &mixin);
    const std::shared_ptr<Geom> cube = a->getParts()[0];
    const auto flat = asmtest::assemble2(asmtest::twoParts2());
    // A single part, by pointer and by reference, an assembly of the plane and a null pointer are
    // refused with one and the same message.
    for (auto call : std::vector<std::function<void()>>{[&] { geom3assembly_cast(cube); },
                                                        [&] { geom3assembly_cast(static_cast<const Geom&>(*cube)); },
                                                        [&] { geom3assembly_cast(geomassembly_cast(*flat)); },
                                                        [&] { geom3assembly_cast(std::shared_ptr<Geom>()); }})
        EXPECT_EQ(thrown("Internal_geometry_error", "geom3assembly", call).getDetail(0), "Geom3Assembly object expected");
    EXPECT_EQ(thrown("Internal_geometry_error", "geomassembly", [&] { geomassembly_cast(*cube); }).getDetail(0),
              "Assembly object expected.");
}

// --- Record ---

using asmtest::bytesOf;
using asmtest::expectSame;
using asmtest::textOf;

// The maps go by dimension, from vertices to domains, and within each by part. Each list starts
// with its length. Both domain lists contain 0, since the outside is shared.
const char* const c_cubeMaps =
    "# Map from part to assembly indices\n"
    "8 # number of entities\n0 1 2 3 4 5 6 7 \n8 # number of entities\n8 9 10 11 12 13 14 15 \n"
    "12 # number of entities\n0 1 2 3 4 5 6 7 8 9 10 11 \n12 # number of entities\n12 13 14 15 16 17 18 19 20 21 22 23 \n"
    "6 # number of entities\n0 1 2 3 4 5 \n6 # number of entities\n6 7 8 9 10 11 \n"
    "2 # number of entities\n0 1 \n2 # number of entities\n0 2 \n";
const char* const c_noAttributes = "# Attributes\n0 # nof attributes\n";

// Writes the parts one after the other, each followed by a line break, as they stand in the
// assembly's record. The second argument selects the form of the part records.
std::string partsText(const Geom3Assembly::PartList& parts, const char* compat) {
    std::string out;
    for (const auto& p : parts) out += textOf(*p, compat, true) + "\n";
    return out;
}

TEST(Geom3Assembly, GoldenRecordsOfBothVersions) {
    const auto parts = twoCubes(false);
    const auto a = assemble3(parts);
    // The text is spelled out in full, so a change in the order of fields or in spacing is noticed
    // even if writing and reading still agree with each other.
    const std::string v1 = "1 # version\n3 # type\n1 # voidsLabeled\n0.5 # gtol\n0.25 # resTol\n\n2 # number of geoms\n# Geoms\n" +
                           partsText(parts, "5.5") + c_cubeMaps + c_noAttributes;
    EXPECT_EQ(textOf(*a, nullptr), v1);
    // The old version has no field for voidsLabeled, and its parts are written in the old form as
    // well. The maps and attributes are the same here, as the cubes have no voids.
    const std::string v0 = "0 # version\n3 # type\n0.5 # gtol\n0.25 # resTol\n\n2 # number of geoms\n# Geoms\n" +
                           partsText(parts, "4.0") + c_cubeMaps + c_noAttributes;
    EXPECT_EQ(textOf(*a, "4.0"), v0);
    expectSame(*a, *asmtest::readText<Geom3Assembly>(v1));
    const auto old = asmtest::readText<Geom3Assembly>(v0);
    // The old record cannot say whether voids are labeled, so for plain parts they count as not
    // labeled. The numbering is still the same.
    EXPECT_FALSE(old->voidsAreLabeled());
    EXPECT_EQ(old->getAss2PartIx(), a->getAss2PartIx());

    // With voids: the new record keeps the void entries, the old one leaves them out.
    const auto withVoid = assemble3({part(parttest::blockWithVoid()), part(parttest::cube())});
    expectSame(*withVoid, *asmtest::readBytes<Geom3Assembly>(bytesOf(*withVoid, nullptr)));
    // The block's domain list has three entries: the void -1, the outside 0 and its domain 1.
    EXPECT_NE(textOf(*withVoid, nullptr).find("3 # number of entities\n-1 0 1 \n"), std::string::npos);
    const auto oldVoid = asmtest::readBytes<Geom3Assembly>(bytesOf(*withVoid, "4.0"));
    // After the way through the old record the void is gone as an entity, but both solid domains
    // remain and the assembly is still valid.
    EXPECT_EQ(oldVoid->getNumFiniteVoids(), 0);
    EXPECT_EQ(oldVoid->getNumDom(), 2);
    EXPECT_NO_THROW(oldVoid->checkValidity());

    // The known versions are 0 and 1, so 2 and -1 are the nearest ones to refuse.
    for (const char* bad : {"2 3 1 0.5 0.25 0 ", "-1 3 0.5 0.25 0 "})
        thrown("Incompatible_native_file_version", "geom3assembly", [&] { asmtest::readText<Geom3Assembly>(bad); });
    // A part of the plane is a readable record in itself, but cannot become a part of a space
    // assembly.
    const std::string square = textOf(*table2test::part(table2test::square()), nullptr, true);
    EXPECT_EQ(thrown("Internal_geometry_error", "geom3part", [&] { asmtest::readText<Geom3Assembly>("1 3 1 0.5 0.25 1 " + square); })
                  .getDetail(0),
              "Geom3Part object expected");
}

TEST(Geom3Assembly, OldRecordOfACadPartIsNumberedAfresh) {
    const auto parts = twoCubes(true);
    // The maps of the record are read but not used: here they number part 1 first.
    const std::string swapped =
        "# Map from part to assembly indices\n"
        "8 8 9 10 11 12 13 14 15 \n8 0 1 2 3 4 5 6 7 \n12 12 13 14 15 16 17 18 19 20 21 22 23 \n12 0 1 2 3 4 5 6 7 8 9 10 11 \n"
        "6 6 7 8 9 10 11 \n6 0 1 2 3 4 5 \n2 0 2 \n2 0 1 \n";
    const std::string v0 = "0 # version\n3 # type\n0.5 # gtol\n0.25 # resTol\n\n2 # number of geoms\n# Geoms\n" +
                           partsText(parts, "4.0") + swapped + c_noAttributes;
    // The CAD part decides: the maps are read past and the parts are numbered in their order, so
    // the voids are labeled although the record is of version 0.
    const auto read = asmtest::readText<Geom3Assembly>(v0);
    EXPECT_TRUE(read->voidsAreLabeled());
    EXPECT_TRUE(read->getParts()[1]->hasCadRep());  // the part's record keeps its flag
    EXPECT_EQ(read->getAss2PartIx(), assemble3(parts)->getAss2PartIx());
    EXPECT_NO_THROW(read->checkValidity());
    // Without a CAD part the same maps are read and used.
    const std::string plain = "0 # version\n3 # type\n0.5 # gtol\n0.25 # resTol\n\n2 # number of geoms\n# Geoms\n" +
                              partsText(twoCubes(false), "4.0") + swapped + c_noAttributes;
    const auto kept = asmtest::readText<Geom3Assembly>(plain);
    EXPECT_FALSE(kept->voidsAreLabeled());
    // The first part keeps faces 6 to 11 as the record says. Counting afresh would have given 0 to
    // 5.
    EXPECT_EQ(kept->getPart2AssIx()[2][0], (qnvec::Vector<int>{6, 7, 8, 9, 10, 11}));
    // A broken map in an old record of plain parts is refused.
    std::string broken = plain;
    // Both parts now claim domain 2 and nobody has domain 1. The two short lines are 14 characters
    // long, so the rest of the record stays as it was.
    broken.replace(broken.find("2 0 2 \n2 0 1 \n"), 14, "2 0 2 \n2 0 2 \n");
    const auto b = assemble3(twoCubes(false));
    std::istringstream in(broken);
    ISerialTextStream is(in);
    thrown("Internal_geometry_error", "geom3assembly", [&] { b->deserializeRaw(is); });
    // The refused record had been read up to its maps, yet the target still equals a newly built
    // assembly.
    expectSame(*assemble3(twoCubes(false)), *b);
}

TEST(Geom3Assembly, EveryTruncatedPrefixFailsAndLeavesTheAssembly) {
    const auto a = assemble3(twoCubes());
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text);
        const std::string t = textOf(*a, nullptr);
        const SerialByteVector bytes = text ? SerialByteVector(t.begin(), t.end()) : bytesOf(*a, nullptr);
        // For the text the longest prefix stops just before the digit 0 of the attribute count.
        // With that digit the record would be complete, since a comment is all that follows.
        const std::size_t end = text ? t.rfind("0 # nof attributes") + 1 : bytes.size();
        // Every byte of the binary record, every 7th of the longer text.
        for (std::size_t n = 0; n < end; n += text ? 7 : 1) {
            SCOPED_TRACE(n);
            // The target has one cube and the record two, so anything taken over before the
            // failure would show.
            const auto back = assemble3({part(parttest::cube())});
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
                // Reached if nothing was thrown. It records a failure without throwing, so the
                // handler below cannot swallow it.
                ADD_FAILURE() << "a prefix was read";
            } catch (const qnbase::Exception& e) {
                // The cut can fall into different fields, so three errors are accepted. An
                // exception of another type is not caught here and makes the test fail.
                EXPECT_TRUE(e.is("End_of_file_reached") || e.is("Invalid_attribute_data") || e.is("Error_reading_file"))
                    << e.toString();
            }
            expectSame(*assemble3({part(parttest::cube())}), *back);
        }
    }
}

TEST(Geom3Assembly, FactoryAndNativeFile) {
    parttest::init();
    // An empty argument asks the factory for a default object; one that holds an assembly asks for
    // a copy of it.
    boost::any none;
    ASSERT_TRUE(std::dynamic_pointer_cast<Geom3Assembly>(qngeom::GeomSerialFactory::createStatic("Geom3Assembly", none)));
    const auto a = assemble3(twoCubes());
    boost::any source = a;
    const auto made = std::dynamic_pointer_cast<Geom3Assembly>(qngeom::GeomSerialFactory::createStatic("Geom3Assembly", source));
    ASSERT_TRUE(made);
    // The parts compare equal as pointers, so the copy made by the factory shares them with its
    // source.
    EXPECT_EQ(made->getParts(), a->getParts());

    // The process number keeps test runs that go on at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("geom3assembly_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        const std::string path = (dir / (text ? "a.kvntxt" : "a.kvnbin")).string();
        const std::u16string wide(path.begin(), path.end());
        text ? Geom::saveTextFile({a}, wide) : Geom::saveBinaryFile({a}, wide);
        qnbase::FileHandler h(wide);
        qnutil::RunInfo info;
        jobject nothing = nullptr;
        h.load(info, nullptr, nothing);
        ASSERT_EQ(h.getObjs().size(), 1u);
        const auto back = std::dynamic_pointer_cast<Geom3Assembly>(h.getObjs()[0]);
        ASSERT_TRUE(back);
        expectSame(*a, *back);
        // The second cube is the CAD part. Its flag has to survive the file in both formats.
        EXPECT_TRUE(back->getParts()[1]->hasCadRep());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
