// Tests that virtualize works all or nothing: a failing request leaves the geometry answering
// exactly as before, whatever the steps before the failure changed, and a copy-constructed
// sibling keeps what it shared.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "compfacefixtures.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "initializegeom.h"
#include "prop.h"
#include "virtualfixtures.h"
#include "virtualsnapshot.h"

namespace {

using qnbase::VecInt;
using virtualtest::VirtualSnapshot;

class VirtualizeAllOrNothing : public testing::Test {
protected:
    void SetUp() override { qngeom::initializeGeom(); }
};

using Request = std::function<void(qnbase::Prop&)>;

void run(Geom& g, const Request& request) {
    qnbase::Prop in, out;
    request(in);
    geomvirtual_cast(g).virtualizeVirtual(in, out);
}

// The long block with the two inner vertices of its long edge kept for meshing: physics and
// full mesh views differ, so a run switches views, and the geometry has a history.
std::shared_ptr<Geom3Virtual> meshControlBlock() {
    const auto g = virtualtest::virtualOver(virtualtest::longEdgeBlock());
    run(*g, [](qnbase::Prop& p) {
        p.init("ignovtx", VecInt{8, 9});
        p.initInt("keepformesh", 1);
    });
    return g;
}

std::shared_ptr<Geom2Virtual> meshControlRectangle() {
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(virtualtest::rectangleWithSplitBottom());
    run(*g, [](qnbase::Prop& p) {
        p.init("ignovtx", VecInt{4, 5});
        p.initInt("keepformesh", 1);
    });
    return g;
}

struct Case {
    const char* name;
    Request request;
    std::string key;
};

void expectAllOrNothing(const std::function<std::shared_ptr<Geom>()>& make, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Geom> g = make();
        const VirtualSnapshot before = VirtualSnapshot::of(*g);
        // The run switches to a full mesh view that differs from the physics view.
        ASSERT_NE(before.physics, before.mesh);
        EXPECT_EQ(virtualtest::keyOf([&] { run(*g, c.request); }), c.key);
        virtualtest::expectUnchanged(*g, before);
        // The geometry still works: a later valid request runs.
        EXPECT_EQ(virtualtest::keyOf([&] { run(*g, [](qnbase::Prop&) {}); }), "");
    }
}

Request ints(const char* key, VecInt v) {
    return [key, v](qnbase::Prop& p) { p.init(key, v); };
}

TEST_F(VirtualizeAllOrNothing, FailuresAfterTheViewSwitchIn3D) {
    const std::vector<Case> cases = {
        {"an index past the domains", ints("compdom", {4}), "Domain_index_not_valid"},
        {"a merge of one vertex with itself", ints("mergvtx", {1, 1}), "Vertex_is_selected_to_be_both_kept_and_removed"},
        {"an edge collapse next to the kept vertices", ints("colledg", {0}), "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities"},
        {"a face collapse next to the kept vertices",
         [](qnbase::Prop& p) {
             p.init("collfac", VecInt{2});
             p.initInt("forcecollapse", 1);
         },
         "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities"},
    };
    expectAllOrNothing([] { return meshControlBlock(); }, cases);
}

TEST_F(VirtualizeAllOrNothing, FailuresAfterTheViewSwitchIn2D) {
    const std::vector<Case> cases = {
        {"an index past the edges", ints("compedg", {9}), "Edge_index_is_not_valid"},
        {"an edge collapse next to the kept vertices", ints("colledg", {0}), "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities"},
        {"a vertex merge along the edge of the kept vertices", ints("mergvtx", {0, 1}), "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities"},
    };
    expectAllOrNothing([] { return meshControlRectangle(); }, cases);
}

// Requests that composite first and then reach a collapse step that fails.
TEST_F(VirtualizeAllOrNothing, CompositeThenCollapse) {
    const std::vector<Case> cases3 = {
        // Three of the four edges of the first box's face x = 0.
        {"ignofac, then an edge collapse", [](qnbase::Prop& p) {
             p.init("ignofac", VecInt{1});
             p.init("colledg", VecInt{1, 2, 6});
         },
         "The_operation_resulted_in_an_invalid_geometry"},
        {"ignofac, then a face collapse", [](qnbase::Prop& p) {
             p.init("ignofac", VecInt{1});
             p.init("collfac", VecInt{10});
             p.initInt("forcecollapse", 1);
         },
         "Face_index_not_valid"},
    };
    const auto boxes = [] {
        const auto g = virtualtest::virtualOver(virtualtest::twoBoxes());
        run(*g, ints("ignovtx", {0}));  // a history, nothing joined
        return g;
    };
    for (const Case& c : cases3) {
        SCOPED_TRACE(c.name);
        const auto g = boxes();
        const VirtualSnapshot before = VirtualSnapshot::of(*g);
        EXPECT_EQ(virtualtest::keyOf([&] { run(*g, c.request); }), c.key);
        virtualtest::expectUnchanged(*g, before);
    }

    auto r = std::make_shared<Geom2Virtual>();
    r->initVirtual(virtualtest::twoRectangles());
    Array<int, 2> upDown;
    r->getUpDownExt(upDown);
    int shared = -1;
    for (int e = 0; e < r->getNumEdg(); ++e)
        if (upDown(0, e) > 0 && upDown(1, e) > 0) shared = e;
    ASSERT_GE(shared, 0);
    const VirtualSnapshot before = VirtualSnapshot::of(*r);
    EXPECT_EQ(virtualtest::keyOf([&] {
                  run(*r, [shared](qnbase::Prop& p) {
                      p.init("ignoedg", VecInt{shared});
                      // Five of the six edges of the joined domain.
                      p.init("colledg", VecInt{0, 1, 2, 4, 5});
                  });
              }),
              "The_operation_resulted_in_an_invalid_geometry");
    virtualtest::expectUnchanged(*r, before);
    // The same compositing alone succeeds: one domain.
    run(*r, ints("ignoedg", {shared}));
    EXPECT_EQ(r->getNumDom(), 1);
}

// A sheet of five planar faces: A, B and C meet along the spine from (0, 0, 0) to (0, 0, 1)
// (A and C in the plane y = 0 on either side, B in x = 0), D joins A's far side to B's, and K
// below in z = 0 joins the bottom sides of A and C. Every other edge that two of them share
// has just those two.
std::shared_ptr<qntavrel::Tavrel3Part> threePagedSheet() {
    using qnvec::DVec3;
    const std::vector<DVec3> points = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0},  {1, 0, 1},  {0, 1, 0},
                                       {0, 1, 1}, {-1, 0, 0}, {-1, 0, 1}, {-1, -1, 0}, {1, -1, 0}};
    const std::vector<virtualtest::PlanarFace> faces = {
        {{0, 2, 3, 1}, 0, 0}, {{6, 0, 1, 7}, 0, 0}, {{0, 1, 5, 4}, 0, 0}, {{2, 4, 5, 3}, 0, 0}, {{6, 8, 9, 2, 0}, 0, 0},
    };
    return parttest::part(virtualtest::planarTable(points, faces, 0, 2));
}

// Compositing all five faces of the sheet joins them across the edges two of them share into
// one face inside which the spine lies with three of its real faces: the run fails as an
// invalid geometry and leaves the geometry as it was.
TEST_F(VirtualizeAllOrNothing, SelfIntersectingCompositeFaceFails) {
    const auto g = virtualtest::virtualOver(threePagedSheet());
    run(*g, ints("ignovtx", {6}));  // a history, nothing joined
    const VirtualSnapshot before = VirtualSnapshot::of(*g);
    std::string file, detail;
    EXPECT_EQ(virtualtest::keyOf([&] { run(*g, ints("compfac", {0, 1, 2, 3, 4})); }, &file, &detail),
              "The_operation_resulted_in_an_invalid_geometry");
    EXPECT_EQ(file, "geom3virtual");
    EXPECT_EQ(detail, "Self-intersecting face generated.");
    virtualtest::expectUnchanged(*g, before);
    // Without the spine's third face the composite is sound.
    run(*g, ints("compfac", {0, 2, 3}));
    EXPECT_EQ(g->getNumFac(), 3);
}

// The first run of a geometry without a history: a failure leaves it without one.
TEST_F(VirtualizeAllOrNothing, NoHistoryStaysNone) {
    const auto g = virtualtest::virtualOver(virtualtest::unitBox());
    ASSERT_FALSE(g->getAssocHistory());
    const VirtualSnapshot before = VirtualSnapshot::of(*g);
    EXPECT_EQ(virtualtest::keyOf([&] { run(*g, ints("colledg", {1, 2, 6})); }),
              "The_operation_resulted_in_an_invalid_geometry");
    virtualtest::expectUnchanged(*g, before);
    EXPECT_FALSE(g->getAssocHistory());
}

// A sibling made by the copy constructor shares the topology and the history; a run on the
// original, successful or not, leaves the sibling as it was.
TEST_F(VirtualizeAllOrNothing, CopyConstructedSiblingKeepsItsState) {
    const auto g = meshControlBlock();
    Geom3Virtual sibling(*g);
    ASSERT_EQ(sibling.virtualTopo(), g->virtualTopo());
    const VirtualSnapshot before = VirtualSnapshot::of(sibling);
    run(*g, ints("ignovtx", {0}));  // nothing to join at a corner, a new history all the same
    EXPECT_NE(g->getAssocHistory(), before.history);
    EXPECT_NE(g->virtualTopo(), sibling.virtualTopo());
    virtualtest::expectUnchanged(sibling, before);
    EXPECT_EQ(virtualtest::keyOf([&] { run(*g, ints("colledg", {0})); }), "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities");
    virtualtest::expectUnchanged(sibling, before);

    // A sibling of a geometry whose domains are composited.
    const auto two = virtualtest::virtualOver(virtualtest::twoBoxes());
    Geom3Virtual boxSibling(*two);
    const VirtualSnapshot boxBefore = VirtualSnapshot::of(boxSibling);
    run(*two, ints("ignofac", {1}));
    EXPECT_EQ(two->getNumDom(), 1);
    virtualtest::expectUnchanged(boxSibling, boxBefore);

    const auto r = meshControlRectangle();
    Geom2Virtual sibling2(*r);
    const VirtualSnapshot before2 = VirtualSnapshot::of(sibling2);
    run(*r, ints("compedg", {0, 1}));
    virtualtest::expectUnchanged(sibling2, before2);
}

} // namespace
