// Tests of qngeom::RenderData: the merge of render meshes, its refusals, copies and moves.
#include "renderdata.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "exception.h"

namespace {

using qngeom::RenderData;
using Ints = RenderData::IntList;
using IntRows = RenderData::IntRows;
using DoubleRows = RenderData::DoubleRows;

// A unit square of two triangles with one normal, two boundary segments and two vertices; face
// numbers 0 and 1, edge numbers 0 and 1, vertex numbers 0 and 1.
RenderData square(double z) {
    // The lists are stored by row, so a record is a column: the corner rows {0, 0}, {1, 2}, {2, 3}
    // give the triangles (0, 1, 2) and (0, 2, 3), and the segment rows give 0-1 and 1-2. The
    // vertices sit at points 0 and 2. Only the third coordinate depends on z, which lets a test
    // tell two squares apart.
    return RenderData(DoubleRows{{0, 1, 1, 0}, {0, 0, 1, 1}, {z, z, z, z}}, IntRows{{0, 0}, {1, 2}, {2, 3}},
                      DoubleRows{{0}, {0}, {1}}, IntRows{{0, 0}, {0, 0}, {0, 0}}, Ints{0, 1},
                      IntRows{{0, 1}, {1, 2}}, Ints{0, 1}, Ints{0, 2}, Ints{0, 1});
}

// Compares with exact equality, doubles included, which works here because the coordinates are
// small whole numbers. A mismatch is reported without stopping, so one run shows which lists
// differ.
void expectEqual(const RenderData& a, const RenderData& b) {
    EXPECT_EQ(a.p, b.p);
    EXPECT_EQ(a.tri, b.tri);
    EXPECT_EQ(a.n, b.n);
    EXPECT_EQ(a.triN, b.triN);
    EXPECT_EQ(a.triDom, b.triDom);
    EXPECT_EQ(a.edgP, b.edgP);
    EXPECT_EQ(a.edgDom, b.edgDom);
    EXPECT_EQ(a.vtxP, b.vtxP);
    EXPECT_EQ(a.vtxDom, b.vtxDom);
}

// Empty here means no rows at all. Three rows of length zero would fail, although they hold no
// data either.
void expectEmpty(const RenderData& r) {
    EXPECT_TRUE(r.p.empty() && r.tri.empty() && r.n.empty() && r.triN.empty() && r.triDom.empty() &&
                r.edgP.empty() && r.edgDom.empty() && r.vtxP.empty() && r.vtxDom.empty());
}

// Indexed by kind (vertices, edges, faces), then by input, then by the input's own entity number.
// There is one map per kind, enough for a single input with entity numbers 0 and 1.
RenderData::EntityMaps identityMaps() { return {{{0, 1}}, {{0, 1}}, {{0, 1}}}; }

TEST(RenderData, SingleInputWithIdentityMapsIsACopy) {
    const auto in = std::make_shared<RenderData>(square(0));
    const RenderData merged({in}, identityMaps());
    expectEqual(merged, *in);
    expectEqual(*in, square(0));
}

// The second input's indices follow the first input's points and normals; every entity number
// goes through its own input's map.
TEST(RenderData, TwoInputsAreOffsetAndMapped) {
    // The first square brings 4 points and 1 normal, so the second one's point indices move by 4
    // and its normal indices by 1: its triangle (0, 2, 3) becomes (4, 6, 7).
    const auto a = std::make_shared<RenderData>(square(0));
    const auto b = std::make_shared<RenderData>(square(2));
    // No number occurs twice, so a mixed-up kind or input shows in the result. Face 1 of the
    // second input, for example, must become maps[2][1][1] = 61.
    const RenderData::EntityMaps maps{{{10, 11}, {20, 21}}, {{30, 31}, {40, 41}}, {{50, 51}, {60, 61}}};
    const RenderData m({a, b}, maps);
    EXPECT_EQ(m.p, (DoubleRows{{0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 2, 2, 2, 2}}));
    EXPECT_EQ(m.tri, (IntRows{{0, 0, 4, 4}, {1, 2, 5, 6}, {2, 3, 6, 7}}));
    // Equal normals are not merged: both inputs keep their own (0, 0, 1).
    EXPECT_EQ(m.n, (DoubleRows{{0, 0}, {0, 0}, {1, 1}}));
    EXPECT_EQ(m.getTriN(), (IntRows{{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}));
    EXPECT_EQ(m.getTriDom(), (Ints{50, 51, 60, 61}));
    EXPECT_EQ(m.getEdgP(), (IntRows{{0, 1, 4, 5}, {1, 2, 5, 6}}));
    EXPECT_EQ(m.edgDom, (Ints{30, 31, 40, 41}));
    EXPECT_EQ(m.vtxP, (Ints{0, 2, 4, 6}));
    EXPECT_EQ(m.vtxDom, (Ints{10, 11, 20, 21}));
    expectEqual(*b, square(2));
}

// No inputs, or only empty ones: the rows are there, empty.
TEST(RenderData, EmptyInputsGiveEmptyRows) {
    const std::vector<std::vector<std::shared_ptr<RenderData>>> lists{{}, {std::make_shared<RenderData>()}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.size());
        // One empty map per kind. For the list without inputs that is a map more than there are
        // inputs, and this must not be refused.
        const RenderData m(list, {{{}}, {{}}, {{}}});
        EXPECT_EQ(m.p, DoubleRows(3));
        EXPECT_EQ(m.tri, IntRows(3));
        EXPECT_EQ(m.n, DoubleRows(3));
        EXPECT_EQ(m.triN, IntRows(3));
        EXPECT_EQ(m.edgP, IntRows(2));
        EXPECT_TRUE(m.triDom.empty() && m.edgDom.empty() && m.vtxP.empty() && m.vtxDom.empty());
    }
}

TEST(RenderData, CopiesAreDeepAndMovesEmptyTheSource) {
    RenderData a = square(0);
    RenderData copy(a);
    RenderData assigned;
    assigned = a;
    // The source is changed after both copies were taken; shared storage would show the 9 or the 3
    // in them.
    a.p[0][0] = 9;
    a.tri[0][0] = 3;
    EXPECT_EQ(copy.p[0][0], 0);
    EXPECT_EQ(assigned.tri[0][0], 0);

    RenderData moved(std::move(copy));
    expectEqual(moved, square(0));
    expectEmpty(copy);
    // Starts out filled, so a coordinate of 5 left over from the old contents would fail the
    // comparison.
    RenderData target = square(5);
    target = std::move(moved);
    expectEqual(target, square(0));
    expectEmpty(moved);

    // Through the alias both assignments have the same object on each side. Clearing the target
    // before copying, or the source after moving, would lose the data.
    RenderData& self = target;
    target = self;
    expectEqual(target, square(0));
    target = std::move(self);
    expectEqual(target, square(0));
}

// Each case spoils one list of the second input, or the maps: nothing is built, the failure names
// the record's unit.
TEST(RenderData, MalformedInputsAreRefused) {
    struct Case {
        const char* what;
        std::function<void(RenderData&, RenderData::EntityMaps&)> spoil;
    };
    // The limits follow from the square: 4 points, 1 normal and 2 entries per map make 4, 1 and 2
    // the first invalid indices. The negative ones need a check before the offset is added, since
    // -1 + 4 = 3 would be a valid point of the first input.
    const Case cases[] = {
        {"two point rows", [](RenderData& r, auto&) { r.p.pop_back(); }},
        {"short point row", [](RenderData& r, auto&) { r.p[2].pop_back(); }},
        {"short corner row", [](RenderData& r, auto&) { r.tri[1].pop_back(); }},
        {"normal rows of other length", [](RenderData& r, auto&) { r.triN = IntRows{{0}, {0}, {0}}; }},
        {"short face list", [](RenderData& r, auto&) { r.triDom.pop_back(); }},
        {"short segment row", [](RenderData& r, auto&) { r.edgP[1].pop_back(); }},
        {"three segment rows", [](RenderData& r, auto&) { r.edgP.push_back({0, 0}); }},
        {"short edge list", [](RenderData& r, auto&) { r.edgDom.pop_back(); }},
        {"short vertex number list", [](RenderData& r, auto&) { r.vtxDom.pop_back(); }},
        {"corner beyond the points", [](RenderData& r, auto&) { r.tri[2][1] = 4; }},
        {"negative corner", [](RenderData& r, auto&) { r.tri[0][0] = -1; }},
        {"normal index beyond the normals", [](RenderData& r, auto&) { r.triN[0][1] = 1; }},
        {"segment end beyond the points", [](RenderData& r, auto&) { r.edgP[0][0] = 4; }},
        {"vertex point beyond the points", [](RenderData& r, auto&) { r.vtxP[1] = 4; }},
        {"negative vertex point", [](RenderData& r, auto&) { r.vtxP[1] = -1; }},
        {"face number beyond its map", [](RenderData& r, auto&) { r.triDom[1] = 2; }},
        {"negative edge number", [](RenderData& r, auto&) { r.edgDom[0] = -1; }},
        {"vertex number beyond its map", [](auto&, RenderData::EntityMaps& m) { m[0][1].pop_back(); }},
        {"no map for the input", [](auto&, RenderData::EntityMaps& m) { m[1].pop_back(); }},
        {"two kinds of map", [](auto&, RenderData::EntityMaps& m) { m.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one case's damage does not carry over to the next.
        auto bad = std::make_shared<RenderData>(square(1));
        RenderData::EntityMaps maps{{{0, 1}, {0, 1}}, {{0, 1}, {0, 1}}, {{0, 1}, {0, 1}}};
        c.spoil(*bad, maps);
        try {
            RenderData m({std::make_shared<RenderData>(square(0)), bad}, maps);
            // FAIL returns from the test, so the cases after the first one that builds are not
            // run.
            FAIL() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
            EXPECT_EQ(e.getFile(0), "renderdata");
        }
    }
    // Kept out of the table because spoil receives a reference to an existing object and cannot
    // turn the pointer itself into null.
    try {
        RenderData m({std::make_shared<RenderData>(square(0)), nullptr}, identityMaps());
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
    }
}

}  // namespace
