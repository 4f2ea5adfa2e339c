// Tests of the partitioning of virtual entities: splits at relative arc lengths and from real
// maps through a copy-on-write wrapper, regrouping of split edges and faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "domadj.h"
#include "exception.h"
#include "geomreal.h"
#include "virtualentity.h"
#include "virtualfixtures.h"

namespace {

using namespace qngeom;
using qnvec::DVec2;
using qnvec::DVec3;
using virtualtest::keyOf;

// The four helpers below build entity trees in one expression. A composite or merged entity takes
// one direction, 1 or -1, for each member, so both lists must have the same length and order.
VirtualEntPtr R(int i) { return std::make_shared<RealEnt>(i); }
VirtualEntPtr comp(VirtualEntList m, std::vector<int> d) { return std::make_shared<CompositeEnt>(m, d); }
VirtualEntPtr medg(VirtualEntList m, std::vector<int> d) { return std::make_shared<MergedEdg>(m, d); }
VirtualEntPtr coll(VirtualEntPtr e) { return std::make_shared<CollapsedEnt>(e); }

// writeText appends to the string it is given, so a fresh one is used for each entity. The
// resulting form, such as "Comp 2 Real 0 1 Real 1 1 ", gives each member followed by its direction
// and ends in a blank, which the expected strings keep.
std::string text(const VirtualEnt& e) {
    std::string s;
    e.writeText(s);
    return s;
}

// The brackets show where one entity ends and the next begins, which the text form alone would
// not. A null entry prints as [null] instead of being dereferenced, so a failed comparison can
// still be read.
std::string texts(const VirtualEntList& l) {
    std::string s;
    for (const auto& e : l) s += "[" + (e ? text(*e) : std::string("null")) + "]";
    return s;
}

// The first real entity of a vertex entity.
int vertexOf(const VirtualEntPtr& v) {
    // Returns -1 when the entity holds no real vertex. Callers that use the result as an index
    // need a vertex that has one.
    RealEntList r;
    v->getRealEnt(false, r);
    return r.empty() ? -1 : r[0].first;
}

// Ask for the part again after a split: the wrapper copies on write, so a reference taken earlier
// may still be to the source part. The cast is to a reference and throws std::bad_cast when the
// geometry is of another kind.
const qntavrel::Tavrel3Part& part3(GeomRealCopyWrapper& w) {
    return dynamic_cast<const qntavrel::Tavrel3Part&>(w.geomReal().geomReal());
}
const qntavrel::Tavrel2Part& part2(GeomRealCopyWrapper& w) {
    return dynamic_cast<const qntavrel::Tavrel2Part&>(w.geomReal().geomReal());
}

// A split of one 10-long real edge, a table of the start and end cases.
TEST(VirtualEntPartition, RealEdgeAtParameters) {
    // The edge from vertex 0 to vertex 1 runs along x from 0 to 10, so relative position 0.4 lies
    // at x = 4.
    auto block = parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 1, 1)));
    const int e = virtualtest::edgeBetween(block->table(), 0, 1);
    const std::uint64_t checksum = block->calculateCheckSum();
    struct Case {
        const char* name;
        std::vector<double> params;
        // The partitioning takes these two flags by reference: going in, they permit snapping to
        // the start or end vertex, and coming out they tell whether a position was snapped there.
        // startOut and endOut are the expected values afterwards.
        bool atStart, atEnd;
        bool startOut, endOut;
        std::vector<double> newX;  // x of the new real vertices, in order
        std::size_t pieces;
        bool startVertex, endVertex;
    };
    // The tolerance of 1.0 on a length of 10 is 0.1 in relative terms. With snapping permitted,
    // 0.05 becomes the start vertex and 0.95 the end vertex, while 0.2 is outside and cuts at x =
    // 2. With the flags off, the same 0.05 and 0.95 cut at x = 0.5 and 9.5 and leave three pieces.
    const Case cases[] = {
        {"start taken", {0.05, 0.5}, true, true, true, false, {5.0}, 2, true, false},
        {"end taken alone", {0.95}, true, true, false, true, {}, 1, false, true},
        {"no snapping", {0.05, 0.95}, false, false, false, false, {0.5, 9.5}, 3, false, false},
        {"start and end", {0.02, 0.4, 0.99}, true, true, true, true, {4.0}, 2, true, true},
        {"outside tolerance", {0.2}, true, true, false, false, {2.0}, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh wrapper for each case: the splits of one case would otherwise change the edge
        // lengths and indices of the next.
        GeomRealCopyWrapper real(*block);
        const Array<int, 2> edgVtx = virtualtest::edgVtxOf(*block);
        bool atStart = c.atStart, atEnd = c.atEnd;
        VirtualEntList newVtx, newEdg;
        // The maps are sized for the block's 8 vertices and 12 edges before the split. Entries for
        // entities the split creates are appended to them, with -1 standing for no source entity.
        qnvec::Vector<int> vtxMap{0, 1, 2, 3, 4, 5, 6, 7}, edgMap(12, -1);
        const auto ent = R(e);
        ent->partitionEdgAtParam(c.params, real, edgVtx, 1.0, atStart, atEnd, newVtx, newEdg, vtxMap, edgMap);
        EXPECT_EQ(atStart, c.startOut);
        EXPECT_EQ(atEnd, c.endOut);
        // One vertex comes back for each position, snapped ones included, so the list lines up
        // with the parameters even when nothing is cut there.
        ASSERT_EQ(newVtx.size(), c.params.size());
        ASSERT_EQ(newEdg.size(), c.pieces) << texts(newEdg);
        // Partitioning builds new entities and leaves the one it was called on unchanged.
        EXPECT_EQ(text(*ent), "Real " + std::to_string(e) + " ");
        if (c.startVertex) {
            EXPECT_EQ(vertexOf(newVtx.front()), 0);
        }
        if (c.endVertex) {
            EXPECT_EQ(vertexOf(newVtx.back()), 1);
        }
        // A position snapped to the start occupies the front of newVtx without being a new real
        // vertex, so the comparison with newX begins one further on.
        const std::size_t first = c.startVertex ? 1 : 0;
        // Only vertices that were really created lengthen the map. "start and end" has three
        // positions but one cut, so its map grows from 8 to 9.
        ASSERT_EQ(vtxMap.size(), 8 + c.newX.size());
        for (std::size_t k = 0; k < c.newX.size(); ++k) {
            // New real vertices are appended in the order of the positions: the first gets index
            // 8, the second 9.
            const int v = vertexOf(newVtx[first + k]);
            EXPECT_EQ(v, 8 + static_cast<int>(k));
            EXPECT_NEAR(part3(real).table().vertices.at(static_cast<std::size_t>(v)).point.x, c.newX[k], 1e-9);
            EXPECT_EQ(vtxMap[8 + k], -1);
        }
        double total = 0.0;
        // Lengths are measured on the wrapper's geometry, since pieces with indices from 12 on
        // exist there and not in the block.
        for (const auto& p : newEdg) total += p->getArcLength(real.geomReal());
        EXPECT_NEAR(total, 10.0, 1e-9);
        // Every piece of a split edge, the one that keeps its index first, maps back to it.
        if (c.newX.empty()) {
            // When every position was snapped, the real edge was not cut. The caller still gets an
            // entity of its own, and no edge is recorded as a piece of another.
            EXPECT_NE(newEdg[0], ent);  // a clone
            EXPECT_EQ(edgMap, qnvec::Vector<int>(12, -1));
        } else {
            // The first piece reuses the index of the split edge and the rest are appended, so
            // indices of other edges stay valid.
            EXPECT_EQ(newEdg[0]->getRealEntIx(), e);
            ASSERT_EQ(edgMap.size(), 12 + c.newX.size());
            for (std::size_t k = 0; k < newEdg.size(); ++k)
                EXPECT_EQ(edgMap.at(static_cast<std::size_t>(newEdg[k]->getRealEntIx())), e) << k;
            for (std::size_t k = 0; k < 12; ++k) {
                if (static_cast<int>(k) != e) {
                    EXPECT_EQ(edgMap[k], -1) << k;
                }
            }
        }
        // The source stays as it was.
        EXPECT_EQ(block->getNumVtx(), 8);
        EXPECT_EQ(block->getNumEdg(), 12);
        EXPECT_EQ(block->calculateCheckSum(), checksum);
    }
}

TEST(VirtualEntPartition, CompositeAtParameters) {
    // The chain divides the 10-long edge into real edges of length 3, 3 and 4, with inner vertices
    // at x = 3 and x = 6. The positions expected below follow from these lengths.
    std::vector<int> chain;
    auto block = virtualtest::longEdgeBlock(&chain);
    const Array<int, 2> edgVtx = virtualtest::edgVtxOf(*block);
    const int nv = block->getNumVtx();
    auto run = [&](const VirtualEntPtr& e, std::vector<double> params, bool& s, bool& t, VirtualEntList& vtx,
                   VirtualEntList& edg, GeomRealCopyWrapper& real) {
        // The maps are local and dropped, since these cases look at entities and coordinates only.
        // The flags s and t are both input and output, so each block sets them anew.
        qnvec::Vector<int> vtxMap, edgMap;
        e->partitionEdgAtParam(params, real, edgVtx, 1e-3, s, t, vtx, edg, vtxMap, edgMap);
    };
    {
        SCOPED_TRACE("three members, one position each");
        GeomRealCopyWrapper real(*block);
        bool s = false, t = false;
        VirtualEntList vtx, edg;
        // Positions are relative to the total length of 10: 2.5 falls in the first member, 5.0 in
        // the second and 7.5 in the third, so each real edge is cut once.
        run(comp({R(chain[0]), R(chain[1]), R(chain[2])}, {1, 1, 1}), {0.25, 0.5, 0.75}, s, t, vtx, edg, real);
        ASSERT_EQ(vtx.size(), 3u);
        const double xs[] = {2.5, 5.0, 7.5};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(part3(real).table().vertices.at(static_cast<std::size_t>(vertexOf(vtx[static_cast<std::size_t>(k)]))).point.x,
                        xs[k], 1e-9);
        ASSERT_EQ(edg.size(), 4u) << texts(edg);
        double total = 0.0;
        for (const auto& p : edg) total += p->getArcLength(real.geomReal());
        EXPECT_NEAR(total, 10.0, 1e-9);
        EXPECT_NEAR(edg[0]->getArcLength(real.geomReal()), 2.5, 1e-9);
        // This piece runs from x = 2.5 to 5.0 across the member boundary at x = 3, so it joins 0.5
        // of the first member with 2.0 of the second.
        EXPECT_NEAR(edg[1]->getArcLength(real.geomReal()), 2.5, 1e-9);
        EXPECT_EQ(block->getNumVtx(), nv);
    }
    {
        SCOPED_TRACE("a position on the boundary of two equal members");
        GeomRealCopyWrapper real(*block);
        bool s = false, t = false;
        VirtualEntList vtx, edg;
        const auto second = R(chain[1]);
        // Half of 3 + 3 is 3, exactly where the members meet. The vertex there serves as the split
        // vertex and no real edge is cut.
        run(comp({R(chain[0]), second}, {1, 1}), {0.5}, s, t, vtx, edg, real);
        EXPECT_FALSE(s);
        EXPECT_FALSE(t);
        ASSERT_EQ(edg.size(), 2u);
        EXPECT_EQ(text(*edg[0]), "Real " + std::to_string(chain[0]) + " ");
        // A member that falls whole into one piece is passed on as the same object, not as a copy.
        EXPECT_EQ(edg[1], second);
        ASSERT_EQ(vtx.size(), 1u);
        // Row 1 of the table holds an edge's end vertex, here the one at x = 3 shared by both
        // members.
        EXPECT_EQ(vertexOf(vtx[0]), edgVtx(1, static_cast<std::size_t>(chain[0])));
        EXPECT_EQ(part3(real).getNumVtx(), nv);
    }
    {
        SCOPED_TRACE("a collapsed member stays in the open piece");
        GeomRealCopyWrapper real(*block);
        bool s = false, t = false;
        VirtualEntList vtx, edg;
        // The collapsed member counts as length 0, so the total is 3 + 4 = 7 and half of it is
        // 3.5. The first member uses 3, and the remaining 0.5 goes into the third, which starts at
        // x = 6: the cut is at 6.5.
        run(comp({R(chain[0]), coll(R(chain[1])), R(chain[2])}, {1, 1, 1}), {0.5}, s, t, vtx, edg, real);
        ASSERT_EQ(edg.size(), 2u) << texts(edg);
        // rfind with position 0 tests for a prefix. The first piece has three members: the whole
        // first edge, the collapsed one, and the cut-off beginning of the third.
        EXPECT_EQ(text(*edg[0]).rfind("Comp 3 Real " + std::to_string(chain[0]) + " 1 Coll", 0), 0u) << texts(edg);
        EXPECT_NEAR(part3(real).table().vertices.at(static_cast<std::size_t>(vertexOf(vtx[0]))).point.x, 6.5, 1e-9);
    }
    {
        SCOPED_TRACE("reversed members");
        GeomRealCopyWrapper real(*block);
        bool s = false, t = false;
        VirtualEntList vtx, edg;
        // The composite runs from x = 10 down to 0, so a quarter of its length is at 10 - 2.5 =
        // 7.5 and the first piece is the short one.
        run(comp({R(chain[2]), R(chain[1]), R(chain[0])}, {-1, -1, -1}), {0.25}, s, t, vtx, edg, real);
        ASSERT_EQ(vtx.size(), 1u);
        EXPECT_NEAR(part3(real).table().vertices.at(static_cast<std::size_t>(vertexOf(vtx[0]))).point.x, 7.5, 1e-9);
        ASSERT_EQ(edg.size(), 2u);
        EXPECT_NEAR(edg[0]->getArcLength(real.geomReal()), 2.5, 1e-9);
        EXPECT_NEAR(edg[1]->getArcLength(real.geomReal()), 7.5, 1e-9);
    }
    {
        SCOPED_TRACE("the start of a composite snaps");
        GeomRealCopyWrapper real(*block);
        bool s = true, t = true;
        VirtualEntList vtx, edg;
        // 0.00005 of 10 is 0.0005, below the tolerance of 1e-3, so the first position becomes the
        // start vertex. Both flags go in as true, but 0.5 is far from the end and the second comes
        // back false.
        run(comp({R(chain[0]), R(chain[1]), R(chain[2])}, {1, 1, 1}), {0.00005, 0.5}, s, t, vtx, edg, real);
        EXPECT_TRUE(s);
        EXPECT_FALSE(t);
        ASSERT_EQ(vtx.size(), 2u);
        EXPECT_EQ(vertexOf(vtx[0]), 0);
        ASSERT_EQ(edg.size(), 2u) << texts(edg);
    }
    // Zero arc length: every member collapsed.
    GeomRealCopyWrapper real(*block);
    bool s = false, t = false;
    VirtualEntList vtx, edg;
    std::string detail;
    // Collapsed members add no length, so a composite made of them alone gives a relative position
    // nothing to refer to and is refused.
    EXPECT_EQ(keyOf([&] { run(comp({coll(R(chain[0])), coll(R(chain[1]))}, {1, 1}), {0.5}, s, t, vtx, edg, real); },
                    nullptr, &detail),
              "Internal_geometry_error");
    EXPECT_EQ(detail, "Partitioning of an edge of zero length.");
    // A split list the real split shortens (duplicates dropped) is refused before newVtx is filled.
    qnvec::Vector<int> vm, em;
    std::string file;
    EXPECT_EQ(keyOf([&] { R(chain[2])->partitionEdgAtParam({0.5, 0.5}, real, edgVtx, 1e-3, s, t, vtx, edg, vm, em); }, &file),
              "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualentity");
    // The refusal leaves the vertex map empty as well, so the caller is not left with half a
    // result.
    EXPECT_TRUE(vm.empty());
    // These kinds cannot be split at a parameter and must say so with the error for unsupported
    // operations.
    for (const VirtualEntPtr& e : VirtualEntList{std::make_shared<MergedVtx>(VirtualEntList{R(0)}), coll(R(0)),
                                                std::make_shared<IgnoEnt>(R(0))}) {
        SCOPED_TRACE(text(*e));
        EXPECT_EQ(keyOf([&] { e->partitionEdgAtParam({0.5}, real, edgVtx, 1e-3, s, t, vtx, edg, vm, em); }),
                  "Unsupported_operation_on_this_type_of_object");
    }
}

// The slit's two lips, merged with the second reversed: the members of each new merged vertex
// coincide in space.
void expectCoincident(const VirtualEntList& vtx, const qntavrel::Tavrel2Part& p, const std::vector<double>& ys) {
    // ys holds the expected y of each new vertex, in the order along the first member of the
    // merged edge.
    ASSERT_EQ(vtx.size(), ys.size());
    for (std::size_t k = 0; k < vtx.size(); ++k) {
        const auto& m = dynamic_cast<const MergedVtx&>(*vtx[k]);
        // Each merged vertex pairs one new vertex of each lip. If the reversed lip were paired in
        // its own order, the two would lie at different heights.
        ASSERT_EQ(m.members.size(), 2u);
        const DVec2 a = p.table().vertices.at(static_cast<std::size_t>(vertexOf(m.members[0]))).point;
        const DVec2 b = p.table().vertices.at(static_cast<std::size_t>(vertexOf(m.members[1]))).point;
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
        EXPECT_NEAR(a.y, ys[k], 1e-9);
    }
}

TEST(VirtualEntPartition, MergedEdgesKeepParallelPoints) {
    auto slit = virtualtest::slitSquare();
    const Array<int, 2> edgVtx = virtualtest::edgVtxOf(*slit);
    // Real edges 1 and 2 lie on top of each other but run in opposite ways, so position s on the
    // first is 1 - s on the second: 0.25 goes with 0.75.
    const auto merged = medg({R(1), R(2)}, {1, -1});
    {
        GeomRealCopyWrapper real(*slit);
        bool s = false, t = false;
        VirtualEntList vtx, edg;
        qnvec::Vector<int> vm, em;
        merged->partitionEdgAtParam({0.25, 0.5}, real, edgVtx, 1e-3, s, t, vtx, edg, vm, em);
        expectCoincident(vtx, part2(real), {0.25, 0.5});
        ASSERT_EQ(edg.size(), 3u);
        for (const auto& e : edg) EXPECT_TRUE(e->isMerged());
        // Two positions on each of two lips make four new real vertices, though only two merged
        // ones are returned.
        EXPECT_EQ(vm.size(), 4u);
    }
    {
        // From a real map of the kept member only: the transferred positions of the reversed
        // member are sorted before its split.
        GeomRealCopyWrapper real(*slit);
        VirtualEntList vtx;
        VirtualEntPtr result;
        qnvec::Vector<int> vm, em;
        // The positions 0.25 and 0.5 of edge 1 become 0.75 and 0.5 on edge 2. Its cuts are made in
        // ascending order, so its vertices have to be turned round again before they are paired.
        merged->partitionFromRealMap({{1, {0.25, 0.5}}}, false, real, vtx, result, vm, em);
        expectCoincident(vtx, part2(real), {0.25, 0.5});
        ASSERT_TRUE(result && result->isMerged());
        RealEntParts parts;
        result->getRealEntParts(parts);
        EXPECT_EQ(parts.size(), 3u);
    }
    {
        GeomRealCopyWrapper real(*slit);
        VirtualEntList vtx;
        VirtualEntPtr result;
        qnvec::Vector<int> vm, em;
        // Here each lip is cut by its own map entry and all four vertices are returned singly,
        // unlike the two merged pairs above.
        merged->partitionFromRealMap({{1, {0.25, 0.5}}, {2, {0.5, 0.75}}}, true, real, vtx, result, vm, em);
        EXPECT_EQ(vtx.size(), 4u);
        EXPECT_EQ(part2(real).getNumVtx(), slit->getNumVtx() + 4);
        // Both lips became three pieces each, the kept real edge among them; every piece maps
        // back to its lip and nothing else is mapped.
        ASSERT_EQ(em.size(), 11u);
        EXPECT_EQ(em[1], 1);
        EXPECT_EQ(em[2], 2);
        EXPECT_EQ(std::count(em.begin(), em.end(), 1), 3);
        EXPECT_EQ(std::count(em.begin(), em.end(), 2), 3);
        // Eleven entries less the two groups of three leave the five edges that no entry names.
        EXPECT_EQ(std::count(em.begin(), em.end(), -1), 5);
    }
    EXPECT_EQ(slit->getNumEdg(), 7);
}

TEST(VirtualEntPartition, FromRealMaps) {
    std::vector<int> chain;
    auto block = virtualtest::longEdgeBlock(&chain);
    const int nv = block->getNumVtx();
    GeomRealCopyWrapper real(*block);
    VirtualEntList vtx;
    VirtualEntPtr result;
    qnvec::Vector<int> vm, em;
    // Without an entry: a clone and nothing else.
    const auto alone = R(chain[0]);
    // The map is keyed by real edge index. It names only chain[1], so chain[0] has nothing to be
    // cut at.
    alone->partitionFromRealMap({{chain[1], {0.5}}}, true, real, vtx, result, vm, em);
    EXPECT_NE(result, alone);
    EXPECT_EQ(text(*result), text(*alone));
    EXPECT_TRUE(vtx.empty());
    EXPECT_EQ(part3(real).getNumVtx(), nv);
    // A composite with a reversed member: its vertices come reversed, collapsed members stay.
    const auto collapsed = coll(R(chain[0]));
    const auto c = comp({collapsed, R(chain[1]), R(chain[2])}, {1, -1, 1});
    // Map positions follow the real edge's own direction: chain[1] from x = 3 to 6 is cut at 3.75
    // and 4.5, and chain[2] from 6 to 10 at 8. The composite passes chain[1] backwards, so 4.5
    // comes before 3.75.
    c->partitionFromRealMap({{chain[1], {0.25, 0.5}}, {chain[2], {0.5}}}, true, real, vtx, result, vm, em);
    ASSERT_EQ(vtx.size(), 3u);
    const auto& p = part3(real);
    const double xs[] = {4.5, 3.75, 8.0};
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(p.table().vertices.at(static_cast<std::size_t>(vertexOf(vtx[k]))).point.x, xs[k], 1e-9);
    const auto& rc = dynamic_cast<const CompositeEnt&>(*result);
    // The collapsed member has no map entry and is carried over as the same object.
    EXPECT_EQ(rc.members[0], collapsed);
    EXPECT_EQ(rc.directions, (std::vector<int>{1, -1, 1}));
    EXPECT_EQ(vm.size(), 3u);
    // Each split member became its own pieces, the kept real edge first, and every piece maps
    // back to the member's real edge; the collapsed member's edge was not split.
    for (std::size_t i : {1u, 2u}) {
        SCOPED_TRACE(i);
        const int old = chain[i];
        RealEntList pieces;
        rc.members[i]->getAllRealEnt(false, pieces);
        ASSERT_EQ(pieces.size(), i == 1 ? 3u : 2u) << text(*rc.members[i]);
        EXPECT_EQ(pieces.front().first, old);
        for (const auto& [r, d] : pieces) {
            // The pieces run forward even within the reversed chain[1], because the -1 stays with
            // the member in the outer composite. Reversing the pieces as well would turn them
            // twice.
            EXPECT_EQ(d, Forward);
            ASSERT_LT(static_cast<std::size_t>(r), em.size());
            EXPECT_EQ(em[static_cast<std::size_t>(r)], old) << r;
        }
    }
    // The edge map may end before this index, so it is read only when the entry exists.
    if (static_cast<std::size_t>(chain[0]) < em.size()) {
        EXPECT_EQ(em[static_cast<std::size_t>(chain[0])], -1);
    }
    // An ignored entity wraps the result; without a wrapped entity it answers an empty one.
    vtx.clear();
    std::make_shared<IgnoEnt>()->partitionFromRealMap({{chain[1], {0.5}}}, true, real, vtx, result, vm, em);
    EXPECT_EQ(text(*result), "Igno - ");
    EXPECT_TRUE(vtx.empty());
    // The real split dropping a duplicate position is refused.
    EXPECT_EQ(keyOf([&] { R(chain[2])->partitionFromRealMap({{chain[2], {0.3, 0.3}}}, true, real, vtx, result, vm, em); }),
              "Tavrel_assertion_failure");
    EXPECT_EQ(block->getNumVtx(), nv);
}

// A closed edge without vertex (a full circle of length 4 pi) split at K positions becomes K
// pieces around K new vertices: the edge keeps the piece across its ends, from the last new
// vertex to the first, and there is no end vertex to snap a position to.
TEST(VirtualEntPartition, RingsSplitIntoAsManyPiecesAsPositions) {
    struct Case {
        const char* name;
        std::vector<double> params;
    };
    const Case cases[] = {
        {"one position", {0.25}},
        {"three positions, near both ends", {0.02, 0.5, 0.99}},
    };
    const double length = 4 * std::numbers::pi;
    for (int sdim : {2, 3}) {
        for (const auto& c : cases) {
            // Both routes, by parameter and by real map, must give the same cuts, so they share
            // the checks below.
            for (bool fromMap : {false, true}) {
                SCOPED_TRACE(testing::Message() << sdim << "-D, " << c.name << (fromMap ? ", from a map" : ""));
                const std::shared_ptr<GeomReal> part = sdim == 2 ? std::shared_ptr<GeomReal>(virtualtest::ringDisc2())
                                                                 : std::shared_ptr<GeomReal>(virtualtest::ringDisc3());
                GeomRealCopyWrapper real(*part);
                const Array<int, 2> edgVtx = virtualtest::edgVtxOf(part->geomReal());
                const std::size_t k = c.params.size();
                bool atStart = true, atEnd = true;
                VirtualEntList newVtx, newEdg;
                // The part has no vertex and a single edge, so the vertex map starts empty and the
                // edge map with one entry.
                qnvec::Vector<int> vtxMap, edgMap{-1};
                if (fromMap) {
                    VirtualEntPtr result;
                    R(0)->partitionFromRealMap({{0, c.params}}, true, real, newVtx, result, vtxMap, edgMap);
                    const auto& rc = dynamic_cast<const CompositeEnt&>(*result);
                    newEdg = rc.members;
                    EXPECT_EQ(rc.directions, std::vector<int>(k, 1));
                } else {
                    // A tolerance of 1 (rel 0.08) would reach the ends of an edge with vertices.
                    R(0)->partitionEdgAtParam(c.params, real, edgVtx, 1.0, atStart, atEnd, newVtx, newEdg, vtxMap,
                                              edgMap);
                    EXPECT_FALSE(atStart);
                    EXPECT_FALSE(atEnd);
                }
                ASSERT_EQ(newVtx.size(), k);
                ASSERT_EQ(newEdg.size(), k) << texts(newEdg);
                const Geom& split = real.geomReal().geomReal();
                // An open edge gains one piece more than it has cuts, but the first cut of a ring
                // only opens it, so vertices and pieces are equal in number.
                ASSERT_EQ(split.getNumVtx(), static_cast<int>(k));
                ASSERT_EQ(split.getNumEdg(), static_cast<int>(k));
                EXPECT_EQ(vtxMap, qnvec::Vector<int>(k, -1));
                // All pieces, the one that keeps index 0 included, map back to the single source
                // edge 0.
                EXPECT_EQ(edgMap, qnvec::Vector<int>(k, 0));
                const Array<int, 2> after = virtualtest::edgVtxOf(split);
                double total = 0.0;
                for (std::size_t j = 0; j < k; ++j) {
                    EXPECT_EQ(vertexOf(newVtx[j]), static_cast<int>(j));
                    const int e = newEdg[j]->getRealEntIx();
                    EXPECT_EQ(e, j == 0 ? 0 : static_cast<int>(j));
                    // Piece j runs from the vertex before position j to that of position j.
                    EXPECT_EQ(after(0, static_cast<std::uint64_t>(e)), static_cast<int>(j == 0 ? k - 1 : j - 1));
                    EXPECT_EQ(after(1, static_cast<std::uint64_t>(e)), static_cast<int>(j));
                    const double piece = newEdg[j]->getArcLength(real.geomReal());
                    // Piece 0 crosses the ends of the parameter range. For 0.02, 0.5 and 0.99 it
                    // covers 0.02 + 1 - 0.99 = 0.03 of the circle, piece 1 covers 0.48 and piece 2
                    // covers 0.49.
                    const double expected =
                        (j == 0 ? c.params[0] + 1.0 - c.params[k - 1] : c.params[j] - c.params[j - 1]) * length;
                    // The positions are taken on the edge's polygon, within its tolerance of the circle.
                    EXPECT_NEAR(piece, j == 0 && k == 1 ? length : expected, 1e-4) << j;
                    total += piece;
                }
                // The sum is held to a tighter tolerance than each piece: a slightly shifted cut
                // makes one piece longer and its neighbour shorter by the same amount.
                EXPECT_NEAR(total, length, 1e-6);
                EXPECT_NO_THROW(split.checkValidity());
                EXPECT_EQ(part->geomReal().getNumVtx(), 0);
                EXPECT_EQ(part->geomReal().getNumEdg(), 1);
            }
        }
    }
}

TEST(VirtualEntPartition, RegroupingAtVertices) {
    // Edges 0: 0 -> 1, 1: 1 -> 2, 2: 2 -> 3, and a parallel chain 3: 4 -> 5, 4: 5 -> 6, 5: 6 -> 7.
    Array<int, 2> edgVtx(2, 6);
    // The second chain starts at vertex 4, one past the end of the first, hence the larger
    // offsets: edge 3 gets 4 and 5.
    for (int e = 0; e < 6; ++e) {
        edgVtx(0, static_cast<std::size_t>(e)) = e < 3 ? e : e + 1;
        edgVtx(1, static_cast<std::size_t>(e)) = e < 3 ? e + 1 : e + 2;
    }
    struct Case {
        const char* name;
        VirtualEntPtr e;
        // split holds the vertices at which the edge must be parted, and done the ones where it
        // was, in the order met.
        std::set<int> split;
        std::string pieces;
        std::vector<int> done;
    };
    // A piece with one forward member is returned as that member, while a single reversed one
    // stays a composite of one so that its direction is kept. For the merged edge the second
    // member runs backwards and its pieces are paired in reverse: real edge 0 with 3, and 1 with
    // 4. A collapsed member left alone at the end is dropped.
    const Case cases[] = {
        {"composite", comp({R(0), R(1), R(2)}, {1, 1, 1}), {2}, "[Comp 2 Real 0 1 Real 1 1 ][Real 2 ]", {2}},
        {"reversed composite", comp({R(2), R(1), R(0)}, {-1, -1, -1}), {1},
         "[Comp 2 Real 2 -1 Real 1 -1 ][Comp 1 Real 0 -1 ]", {1}},
        {"no split vertex", comp({R(0), R(1)}, {1, 1}), {5}, "[Comp 2 Real 0 1 Real 1 1 ]", {}},
        {"collapsed end dropped", comp({R(0), R(1), coll(R(2))}, {1, 1, 1}), {1, 2}, "[Real 0 ][Real 1 ]", {1, 2}},
        {"nested composite", comp({R(0), comp({R(1), R(2)}, {1, 1})}, {1, 1}), {2},
         "[Comp 2 Real 0 1 Real 1 1 ][Real 2 ]", {2}},
        {"merged edge", medg({comp({R(0), R(1)}, {1, 1}), comp({R(4), R(3)}, {-1, -1})}, {1, -1}), {1, 5},
         "[MerE 2 Real 0 1 Comp 1 Real 3 -1 -1 ][MerE 2 Real 1 1 Comp 1 Real 4 -1 -1 ]", {}},
        {"collapsed unsplit", coll(comp({R(0), R(1)}, {1, 1})), {5}, "[Coll 1 Comp 2 Real 0 1 Real 1 1 1 ]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualEntList pieces;
        qnvec::Vector<int> done;
        c.e->partitionEdg(c.split, edgVtx, pieces, done);
        EXPECT_EQ(texts(pieces), c.pieces);
        EXPECT_EQ(std::vector<int>(done.begin(), done.end()), c.done);
    }
    VirtualEntList pieces;
    qnvec::Vector<int> done;
    std::string detail;
    // A collapsed member between two split vertices would be a piece without length in the middle
    // of the edge, which is refused, unlike the one at the end in the table.
    EXPECT_EQ(keyOf([&] { comp({R(0), coll(R(1)), R(2)}, {1, 1, 1})->partitionEdg({1, 2}, edgVtx, pieces, done); }),
              "Internal_geometry_error");
    EXPECT_EQ(keyOf([&] { R(0)->partitionEdg({1}, edgVtx, pieces, done); }), "Internal_geometry_error");
    EXPECT_EQ(keyOf(
                  [&] {
                      // The first member falls into three pieces at vertices 1 and 2, the second
                      // into two at vertex 5, so they cannot be paired.
                      medg({comp({R(0), R(1), R(2)}, {1, 1, 1}), comp({R(3), R(4)}, {1, 1})}, {1, 1})
                          ->partitionEdg({1, 2, 5}, edgVtx, pieces, done);
                  },
                  nullptr, &detail),
              "Internal_geometry_error");
    EXPECT_EQ(detail, "Unexpected partitioning of merged edge.");
    // A collapsed edge passes through as long as no split vertex lies inside it, as in the table;
    // vertex 1 does.
    EXPECT_EQ(keyOf([&] { coll(comp({R(0), R(1)}, {1, 1}))->partitionEdg({1}, edgVtx, pieces, done); }, nullptr, &detail),
              "Unsupported_operation_on_virtual_geometry");
    EXPECT_EQ(detail, "Partitioning of collapsed edge.");

    // The parallel member of a merged edge is split where the kept member is.
    const auto merged = medg({comp({R(0), R(1), R(2)}, {1, 1, 1}), comp({R(3), R(4), R(5)}, {1, 1, 1})}, {1, 1});
    RealEntParts parts;
    merged->getRealEntParts(parts);
    // Three parts have four boundaries, and each lists one vertex for each parallel edge, the
    // first member's first.
    const auto bnd = getPartBoundaryVtx(parts, edgVtx, qnvec::Vector<int>(8, -1));
    EXPECT_EQ(bnd, (std::vector<std::vector<int>>{{0, 4}, {1, 5}, {2, 6}, {3, 7}}));
    qnvec::Vector<int> mergeMap(8, -1);
    // Vertex 4 is now replaced by vertex 0, so the common start of edges 3 and 0 reads 0 and 0,
    // while their ends 5 and 1 stay distinct.
    mergeMap[4] = 0;
    const auto merge = getPartBoundaryVtx({{{3, Forward}, {0, Forward}}}, edgVtx, mergeMap);
    EXPECT_EQ(merge, (std::vector<std::vector<int>>{{0, 0}, {5, 1}}));
    // The set is also an output: vertex 6 lies beside vertex 2 on the second member and is added,
    // so both members are parted at the same place.
    std::set<int> split{2};
    pieces.clear();
    done.clear();
    merged->partitionEdgAtVtx(split, edgVtx, qnvec::Vector<int>(8, -1), pieces, done);
    EXPECT_EQ(split, (std::set<int>{2, 6}));
    EXPECT_EQ(pieces.size(), 2u) << texts(pieces);
}

TEST(VirtualEntPartition, FacesIntoConnectedGroups) {
    {
        SCOPED_TRACE("2-D domains");
        auto two = virtualtest::twoRectangles();
        const auto adj = two->getDomAdj();
        const auto c = comp({R(0), R(1)}, {1, 1});
        VirtualEntList pieces;
        // The set names edges that must not connect two faces. With none given, both domains stay
        // together; with edge 3, between them, they part.
        c->partitionFac(2, {}, *adj, pieces);
        EXPECT_EQ(texts(pieces), "[Comp 2 Real 0 1 Real 1 1 ]");
        // The list is passed on without clearing: each call replaces its content.
        c->partitionFac(2, {3}, *adj, pieces);
        EXPECT_EQ(texts(pieces), "[Real 0 ][Real 1 ]");
    }
    {
        SCOPED_TRACE("3-D faces of the split top");
        auto box = virtualtest::boxWithSplitTop();
        const auto adj = box->getDomAdj();
        // The last edge is the one dividing the top into faces 5 and 6.
        const int mid = box->getNumEdg() - 1;
        // Face 4 is not connected to the other two, so it forms a group of its own, and its
        // direction of -1 must survive the regrouping.
        const auto c = comp({R(5), R(6), R(4)}, {1, 1, -1});
        VirtualEntList pieces;
        c->partitionFac(2, {}, *adj, pieces);
        EXPECT_EQ(texts(pieces), "[Comp 2 Real 5 1 Real 6 1 ][Comp 1 Real 4 -1 ]");
        c->partitionFac(2, {mid}, *adj, pieces);
        EXPECT_EQ(texts(pieces), "[Real 5 ][Real 6 ][Comp 1 Real 4 -1 ]");
        // Wrappers keep their kind around the pieces.
        std::make_shared<CollapsedEnt>(c)->partitionFac(2, {mid}, *adj, pieces);
        EXPECT_EQ(pieces.size(), 3u);
        for (const auto& p : pieces) EXPECT_TRUE(p->isCollapsed());
        std::make_shared<MeshKeepEnt>(c)->partitionFac(2, {}, *adj, pieces);
        EXPECT_EQ(pieces.size(), 2u);
        for (const auto& p : pieces) EXPECT_TRUE(p->isMeshKeep());
        // A merged entity does not support this at all, while a single real face fails with the
        // internal error: there is nothing in it to regroup.
        EXPECT_EQ(keyOf([&] { medg({R(5)}, {1})->partitionFac(2, {}, *adj, pieces); }),
                  "Unsupported_operation_on_this_type_of_object");
        EXPECT_EQ(keyOf([&] { R(5)->partitionFac(2, {}, *adj, pieces); }), "Internal_geometry_error");
    }
}

} // namespace
