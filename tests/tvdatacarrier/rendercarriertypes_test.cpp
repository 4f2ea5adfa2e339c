// Tests of the carriers' type codes, flags and ids as their constructors set them.
#include "renderdrawgeom.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "carrierfixtures.h"
#include "catchexception.h"

namespace {

using namespace qndatacarrier;

// Comparing sets ignores which name has which number, but catches a changed or doubled code, since
// a duplicate would make the set smaller. The codes run on from 3 to 11 over the three dimensions;
// 0, 1 and 2 are left to the geometry carriers tested below.
TEST(RenderCarrierTypes, EnumerationsHaveFixedNumbers) {
    EXPECT_EQ((std::set<int>{RenderDrawGeom3D::TYPE3D_SHADED, RenderDrawGeom3D::TYPE3D_WIRE,
                             RenderDrawGeom3D::TYPE3D_POINTS, RenderDrawGeom3D::TYPE3D_SELECTION}),
              (std::set<int>{3, 4, 5, 6}));
    EXPECT_EQ((std::set<int>{RenderDrawGeom2D::TYPE2D_SHADED, RenderDrawGeom2D::TYPE2D_WIRE,
                             RenderDrawGeom2D::TYPE2D_POINTS}),
              (std::set<int>{7, 8, 9}));
    EXPECT_EQ((std::set<int>{RenderDrawGeom1D::TYPE1D_LINE, RenderDrawGeom1D::TYPE1D_POINTS}), (std::set<int>{10, 11}));
}

// The type field each constructor leaves, the flags kept as given, the id of the geometry
// carriers; clone keeps all three.
TEST(RenderCarrierTypes, ConstructorsSetTypeFlagsAndId) {
    struct Case {
        const char* name;
        std::shared_ptr<RenderDrawGeom> carrier;
        int type;
        int flags;  // -1: the class has no flags
        int id;
    };
    // Flags belong to the four draw classes and not to their common base, so the class is found by
    // trying each cast in turn. A geometry carrier matches none and gives -1, which no draw case
    // in the table uses as its flags.
    const auto flagsOf = [](const RenderDrawGeom& c) {
        if (auto p = dynamic_cast<const RenderDraw1D*>(&c)) return p->getFlags();
        if (auto p = dynamic_cast<const RenderDraw2D*>(&c)) return p->getFlags();
        if (auto p = dynamic_cast<const RenderDraw3D*>(&c)) return p->getFlags();
        if (auto p = dynamic_cast<const RenderDrawProj2D*>(&c)) return p->getFlags();
        return -1;
    };
    const Case cases[] = {
        {"draw3d default", std::make_shared<RenderDraw3D>(), 3, 0, 0},
        {"draw3d typed", std::make_shared<RenderDraw3D>(RenderDrawGeom3D::TYPE3D_SELECTION, 9), 6, 9, 0},
        {"draw2d default", std::make_shared<RenderDraw2D>(), 7, 0, 0},
        {"draw2d typed", std::make_shared<RenderDraw2D>(RenderDrawGeom2D::TYPE2D_WIRE, -5), 8, -5, 0},
        {"draw1d default", std::make_shared<RenderDraw1D>(), 10, 0, 0},
        {"draw1d typed", std::make_shared<RenderDraw1D>(RenderDrawGeom1D::TYPE1D_POINTS, 2), 11, 2, 0},
        {"proj2d default", std::make_shared<RenderDrawProj2D>(), 7, 0, 0},
        {"proj2d flags", std::make_shared<RenderDrawProj2D>(12), 7, 12, 0},
        {"geom3d", std::make_shared<RenderGeom3D>(41), 0, -1, 41},
        {"geom2d", std::make_shared<RenderGeom2D>(42), 1, -1, 42},
        {"geom1d", std::make_shared<RenderGeom1D>(-43), 2, -1, -43},
        {"geom3d default", std::make_shared<RenderGeom3D>(), 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The original and its clone go through the same expectations, so a clone that lost the
        // type, flags or ID would fail here.
        for (const auto& carrier : {c.carrier, c.carrier->clone()}) {
            EXPECT_EQ(carrier->type, c.type);
            EXPECT_EQ(flagsOf(*carrier), c.flags);
            EXPECT_EQ(carrier->id, c.id);
        }
    }
}

TEST(RenderCarrierTypes, SnapCoordinatesAndFeatureData) {
    using qngraphics3d::FeatureDataType;
    const auto one = carrierfixtures::draw1D();
    EXPECT_EQ(one->getSnapCoord(), (std::vector<double>{0.0, 2.5}));
    const auto two = carrierfixtures::draw2D();
    EXPECT_EQ(two->getSnapCoord(), (std::vector<std::vector<double>>{{0.0, 2.0}, {0.0, 1.0}}));
    EXPECT_TRUE(two->hasFeatureData(qngraphics3d::FEATURE_LABELS));
    EXPECT_EQ(two->getFeatureInts(qngraphics3d::FEATURE_LABELS), (std::vector<int>{1, 2}));
    // A second call for a type replaces its entry and leaves the others.
    two->setFeatureData(qngraphics3d::FEATURE_SYMBOLS, {7}, {});
    // The entry for labels held the integers 1 and 2. Setting it with doubles alone must empty the
    // integers, which shows that a call replaces both lists and does not merge into them.
    two->setFeatureData(qngraphics3d::FEATURE_LABELS, {}, {1.5, 2.5});
    EXPECT_TRUE(two->getFeatureInts(qngraphics3d::FEATURE_LABELS).empty());
    EXPECT_EQ(two->getFeatureDoubles(qngraphics3d::FEATURE_LABELS), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(two->getFeatureInts(qngraphics3d::FEATURE_SYMBOLS), (std::vector<int>{7}));
    // A type within range but never set is answered with false; a number outside the range, as in
    // the loop below, throws instead.
    EXPECT_FALSE(two->hasFeatureData(qngraphics3d::FEATURE_VERTICES));
    const auto copy = std::static_pointer_cast<RenderDraw2D>(two->clone());
    EXPECT_EQ(copy->getFeatureDoubles(qngraphics3d::FEATURE_LABELS), (std::vector<double>{1.5, 2.5}));
    for (const int bad : {-1, 11}) {
        SCOPED_TRACE(bad);
        const auto type = static_cast<FeatureDataType>(bad);
        EXPECT_TRUE(expectException([&] { two->setFeatureData(type, {1}, {}); }).is("Invalid_data_carrier_index"));
        EXPECT_TRUE(expectException([&] { (void)two->hasFeatureData(type); }).is("Invalid_data_carrier_index"));
    }
}

TEST(RenderCarrierTypes, WireframeKeepsPointsAndCurvesOnly) {
    const auto rd = carrierfixtures::draw3D();
    RenderGeom3D target(8);
    // The arguments are the numbers of solids, sheets, curves and points. The target therefore
    // starts with 2 solids, 3 sheets and a sheet table of its own, all of which the wireframe has
    // to remove.
    target.allocate(2, 3, 0, 0);
    target.sheetVertexNumbers = {{0}};
    rd->getWireframe(target);
    // Run on both targets. It compares with rd, which stays unchanged because the second run works
    // on a clone.
    const auto check = [&](const RenderDrawGeom3D& w) {
        EXPECT_EQ(w.getNumberOfPoints(), 2);
        EXPECT_EQ(w.getNumberOfCurves(), 2);
        EXPECT_EQ(w.getNumberOfSheets(), 0);
        EXPECT_EQ(w.getNumberOfSolids(), 0);
        EXPECT_EQ(w.getCurve(0).getNumberOfVertices(), 3);
        EXPECT_EQ(w.getCurveToPointAdjacent().getNumberOfAdjacents(0), 2);
        // Tables that mention sheets or solids must go together with those entities; the closing
        // checkIsRegular would reject a table whose list count no longer fits.
        EXPECT_EQ(w.getSheetToCurveAdjacent().getNumberOfEntities(), 0);
        EXPECT_EQ(w.getSolidToSheetAdjacent().getNumberOfEntities(), 0);
        EXPECT_EQ(w.pointVertexNumbers, (std::vector<int>{0, 1}));
        EXPECT_EQ(w.curveVertexNumbers, rd->curveVertexNumbers);
        EXPECT_TRUE(w.sheetVertexNumbers.empty());
        EXPECT_EQ(w.getBoundingBox3D(), rd->getBoundingBox3D());
        w.checkIsRegular();
    };
    check(target);
    // The wireframe replaces the geometry only: the target keeps its own ID and class.
    EXPECT_EQ(target.id, 8);
    EXPECT_EQ(target.getClassID(), "RenderGeom3D");
    // The carrier as its own target.
    const auto self = std::static_pointer_cast<RenderDraw3D>(rd->clone());
    // Source and target are one object here, so the points and curves must survive the clearing of
    // the target.
    self->getWireframe(*self);
    check(*self);
    EXPECT_EQ(self->type, 4);
}

TEST(RenderCarrierTypes, UnmeshedListsAscend) {
    auto rd = carrierfixtures::draw3D();
    // Allocation leaves the new entities not valid, which is what counts as unmeshed. With 4
    // sheets and 3 curves, marking sheet 2 and curve 1 leaves sheets 0, 1, 3 and curves 0, 2.
    rd->allocate(0, 4, 3, 0);
    rd->sheet(2).setValid(true);
    rd->curve(1).setValid(true);
    // The 9 in each list must be gone afterwards: the calls replace the contents and do not
    // append.
    qnvec::Vector<int> edges{9}, faces{9};
    rd->getUnmeshedEdges(edges);
    rd->getUnmeshedFaces(faces);
    EXPECT_EQ(edges, (qnvec::Vector<int>{0, 2}));
    EXPECT_EQ(faces, (qnvec::Vector<int>{0, 1, 3}));
}

// The fixtures pass; each fault is named by the check.
TEST(RenderCarrierTypes, CheckIsRegularNamesTheFirstFault) {
    carrierfixtures::draw3D()->checkIsRegular();
    carrierfixtures::draw2D()->checkIsRegular();
    carrierfixtures::draw1D()->checkIsRegular();
    RenderDraw3D().checkIsRegular();
    using Fault = std::function<void(RenderDrawGeom&)>;
    // These three wrappers turn a function on one carrier class into a function on the base, so
    // one table can hold the faults of all dimensions. The static_cast has no check at run time,
    // so the sdim of a case must match the wrapper it uses.
    const auto on3 = [](std::function<void(RenderDrawGeom3D&)> f) {
        return Fault([f](RenderDrawGeom& c) { f(static_cast<RenderDrawGeom3D&>(c)); });
    };
    const auto on2 = [](std::function<void(RenderDrawGeom2D&)> f) {
        return Fault([f](RenderDrawGeom& c) { f(static_cast<RenderDrawGeom2D&>(c)); });
    };
    const auto on1 = [](std::function<void(RenderDrawGeom1D&)> f) {
        return Fault([f](RenderDrawGeom& c) { f(static_cast<RenderDrawGeom1D&>(c)); });
    };
    // The sdim picks the fixture to damage, and detail is a piece of text that must appear in the
    // message to show which check spoke.
    struct Case {
        const char* name;
        int sdim;
        Fault fault;
        const char* detail;
    };
    // Builds n adjacency lists, all empty but list i, which gets the single entry e with 1 as its
    // second value.
    const auto adj = [](int n, int i, int e) {
        Adjacent::List l(static_cast<std::size_t>(n));
        l[static_cast<std::size_t>(i)].insert({e, 1});
        return l;
    };
    // Many faults sit just past a limit. The 3-D fixture has 2 sheets, 2 curves and 1 solid, so
    // adj(2, 1, 2) has the right number of lists but names curve 2, while adj(2, 0, 0) names an
    // existing sheet but has one list too many for the solids.
    const Case cases[] = {
        {"corner", 3, on3([](auto& c) { c.sheet(0).setTriangle(0, 0, 1, 3); }), "sheet 0 triangle 0"},
        {"negative corner", 3, on3([](auto& c) { c.sheet(0).setTriangle(0, -1, 1, 2); }), "sheet 0 triangle 0"},
        {"up solid", 3, on3([](auto& c) { c.sheet(1).setUpSolid(1); }), "sheet 1 up"},
        {"adjacent entry", 3, on3([&](auto& c) { c.setSheetToCurveAdjacent(adj(2, 1, 2)); }), "sheet-to-curve"},
        {"adjacent lists", 3, on3([&](auto& c) { c.setSolidToSheetAdjacent(adj(2, 0, 0)); }), "solid-to-sheet"},
        {"point table", 3, on3([](auto& c) { c.pointVertexNumbers = {0}; }), "point vertex numbers"},
        {"negative number", 3, on3([](auto& c) { c.pointVertexNumbers = {0, -2}; }), "point table"},
        {"curve table", 3, on3([](auto& c) { c.curveVertexNumbers.pop_back(); }), "curve vertex numbers"},
        {"valid curve list", 3, on3([](auto& c) { c.curveVertexNumbers[0].pop_back(); }), "curve 0 has 2"},
        {"sheet list", 3, on3([](auto& c) { c.sheetVertexNumbers[0][1] = -1; }), "sheet 0 has vertex number"},
        {"face corner", 2, on2([](auto& c) { c.face(0).setTriangle(0, 0, 3, 1); }), "face 0 triangle 0"},
        {"curve side", 2, on2([](auto& c) { c.curve(2).setDownFace(1); }), "curve 2 down"},
        {"face to curve", 2, on2([&](auto& c) { c.setFaceToCurveAdjacent(adj(1, 0, 3)); }), "face-to-curve"},
        {"curve to point", 1, on1([&](auto& c) { c.setCurveToPointAdjacent(adj(3, 2, 4)); }), "curve-to-point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the faults apart, so the one reported is the one just
        // made.
        std::shared_ptr<RenderDrawGeom> rd;
        if (c.sdim == 3) rd = carrierfixtures::draw3D();
        if (c.sdim == 2) rd = carrierfixtures::draw2D();
        if (c.sdim == 1) rd = carrierfixtures::draw1D();
        c.fault(*rd);
        const qnbase::Exception e = expectException([&] { rd->checkIsRegular(); });
        EXPECT_TRUE(e.is("Render_data_not_regular")) << e.toString();
        EXPECT_EQ(e.getFile(0), "renderdrawgeom");
        EXPECT_NE(e.toString().find(c.detail), std::string::npos) << e.toString();
    }
    // Entities not valid may have empty lists.
    auto rd = carrierfixtures::draw3D();
    // The same short list on a valid curve is a fault, as the table shows, so the flag has to be
    // cleared for the empty list to pass.
    rd->curve(0).setValid(false);
    rd->curveVertexNumbers[0].clear();
    rd->checkIsRegular();
}

TEST(RenderCarrierTypes, BoundingBoxes) {
    const auto three = carrierfixtures::draw3D();
    qnvec::Vector<float> box;
    three->getBoundingBox(box);
    // The box is a flat list of minimum and maximum for each axis: six numbers in 3-D, four in
    // 2-D, two in 1-D. The same vector is used for the three calls, so each has to replace its
    // length as well as its values.
    EXPECT_EQ(box, (qnvec::Vector<float>{0, 1, 0, 1, 0, 1}));
    carrierfixtures::draw2D()->getBoundingBox(box);
    EXPECT_EQ(box, (qnvec::Vector<float>{0, 2, 0, 1}));
    carrierfixtures::draw1D()->getBoundingBox(box);
    EXPECT_EQ(box, (qnvec::Vector<float>{0, 5}));

    struct Case {
        const char* name;
        std::shared_ptr<RenderDrawGeom> rd;
        int n;
        qnvec::Vector<int> list;
        qnvec::Vector<double> box;
    };
    const auto two = carrierfixtures::draw2D();
    const auto one = carrierfixtures::draw1D();
    // The number n is the dimension of the entities, from 0 for points to 3 for solids, and the
    // list holds their indices. An empty list asks for the box of the whole carrier. Points 1 and
    // 0 lie at x = 1 and x = 0, so together they give 0 to 1, while sheet 0 alone reaches only 0.5
    // in the third axis.
    const Case cases[] = {
        {"3-D empty list", three, 2, {}, {0, 1, 0, 1, 0, 1}},
        {"3-D point", three, 0, {1}, {1, 1, 0, 0, 0, 0}},
        {"3-D points", three, 0, {1, 0}, {0, 1, 0, 0, 0, 0}},
        {"3-D curve", three, 1, {0}, {0, 1, 0, 0, 0, 0}},
        {"3-D sheet", three, 2, {0}, {0, 1, 0, 1, 0, 0.5}},
        {"3-D solid", three, 3, {0}, {0, 1, 0, 1, 0, 1}},
        {"2-D curves", two, 1, {1}, {0, 2, 0, 1}},
        {"2-D face", two, 2, {0}, {0, 2, 0, 1}},
        {"1-D curves", one, 1, {0, 2}, {0, 5}},
        {"1-D point", one, 0, {2}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnvec::Vector<double> out;
        c.rd->getBoundingBox(c.n, c.list, out);
        EXPECT_EQ(out, c.box);
    }
    // The 7 is a marker: each refused call below gets this same vector, and the last check finds
    // it untouched.
    qnvec::Vector<double> out{7};
    const auto refused = [&](const RenderDrawGeom& rd, int n, qnvec::Vector<int> list) {
        return expectException([&] { rd.getBoundingBox(n, list, out); });
    };
    // The dimension is checked even when the list is empty, and the limit follows the carrier: 3
    // is good for a 3-D carrier but refused by a 2-D one.
    EXPECT_TRUE(refused(*three, 4, {}).is("Invalid entity dimension"));
    EXPECT_TRUE(refused(*two, 3, {}).is("Invalid entity dimension"));
    EXPECT_TRUE(refused(*one, -1, {}).is("Invalid entity dimension"));
    EXPECT_TRUE(refused(*three, 3, {1}).is("Invalid_data_carrier_index"));
    // Index 0 is good and -1 is not, so a call that wrote the box while walking the list would
    // already have changed out.
    EXPECT_TRUE(refused(*two, 2, {0, -1}).is("Invalid_data_carrier_index"));
    EXPECT_TRUE(refused(*one, 1, {3}).is("Invalid_data_carrier_index"));
    EXPECT_EQ(out, (qnvec::Vector<double>{7}));
}

// The size grows by each array's element count times its element size; a clone answers the same.
TEST(RenderCarrierTypes, SizeInMemoryCountsTheArrays) {
    const std::shared_ptr<RenderDrawGeom> carriers[] = {
        carrierfixtures::draw3D(), carrierfixtures::draw2D(), carrierfixtures::draw1D(),
        std::make_shared<RenderGeom3D>(), std::make_shared<RenderDrawProj2D>()};
    for (const auto& rd : carriers) {
        SCOPED_TRACE(rd->getClassID());
        EXPECT_EQ(rd->clone()->getSizeInMemory(), rd->getSizeInMemory());
        EXPECT_GT(rd->getSizeInMemory(), sizeof(RenderDrawGeom));
    }
    // With no arrays filled, the size is exactly that of the object itself, which gives the base
    // for the sums below.
    RenderDraw3D empty;
    const std::uint64_t base = empty.getSizeInMemory();
    EXPECT_EQ(base, sizeof(RenderDraw3D));
    empty.setLabel("abcd");
    // The label counts by its 4 characters, without a terminator.
    EXPECT_EQ(empty.getSizeInMemory(), base + 4);
    empty.pointVertexNumbers = {1, 2, 3};
    EXPECT_EQ(empty.getSizeInMemory(), base + 4 + 3 * sizeof(int));
    RenderGeom3D geom;
    // The starting size is measured and not taken from sizeof, so the check is on the growth
    // alone: a face map of 10 entries adds 10 ints.
    const std::uint64_t g = geom.getSizeInMemory();
    geom.initFaceMap(10);
    EXPECT_EQ(geom.getSizeInMemory(), g + 10 * sizeof(int));
}

}  // namespace
