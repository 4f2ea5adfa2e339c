// Tests of the sketch render carrier and the stand-in's failure hook.
#include "renderdrawedit2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <stdexcept>

#include "carrierfixtures.h"
#include "catchexception.h"
#include "datacarrierstandin.h"

namespace {

using qndatacarrier::RenderDrawEdit2D;

TEST(RenderDrawEdit2D, ReadsTheSketchRecords) {
    const auto rd = carrierfixtures::sketch();
    EXPECT_EQ(rd->getSDim(), 2);
    EXPECT_EQ(rd->type, 7);
    EXPECT_EQ(rd->getFlags(), 6);
    // One sum covers three checks: counts are not negative, so a total of 0 means that none of the
    // three kinds is present.
    EXPECT_EQ(rd->getNumberOfCurves() + rd->getNumberOfFaces() + rd->getNumberOfPoints(), 0);
    ASSERT_EQ(rd->getNumVtx(), 3);
    ASSERT_EQ(rd->getNumEdg(), 3);
    EXPECT_TRUE(rd->getVertex(1).modified);
    EXPECT_EQ(rd->getVertex(2).y, 1.0);
    const RenderDrawEdit2D::Edge& arc = rd->getEdge(1);
    ASSERT_EQ(arc.getNumCtrlPoints(), 3);
    EXPECT_EQ(arc.getDegree(), 2);
    EXPECT_EQ(arc.getCtrlXCoord(1), 1.0);
    EXPECT_EQ(arc.getCtrlYCoord(2), 1.0);
    // The middle weight of a quarter circle written as a rational quadratic is cos(45°), which is
    // sqrt(2)/2.
    EXPECT_DOUBLE_EQ(arc.getCtrlWeight(1), std::sqrt(2.0) / 2);
    EXPECT_TRUE(arc.isModified());
    EXPECT_FALSE(arc.isDeleted());
    // A deleted edge keeps its number, so getEdge(2) still answers, but it has no control points
    // and reports itself as modified too.
    const RenderDrawEdit2D::Edge& gone = rd->getEdge(2);
    EXPECT_EQ(gone.getNumCtrlPoints(), 0);
    EXPECT_TRUE(gone.isDeleted());
    EXPECT_TRUE(gone.isModified());
    // There is no macro here because returning is the check: an exception that escapes fails the
    // test.
    rd->checkIsRegular();
}

TEST(RenderDrawEdit2D, CopiesAreDeepAndClearEmpties) {
    const auto rd = carrierfixtures::sketch();
    const auto copy = std::dynamic_pointer_cast<RenderDrawEdit2D>(rd->clone());
    ASSERT_TRUE(copy);
    // The second copy goes through assignment. Both copies are made before clear, so storage
    // shared with the original would show up as missing vertices below.
    RenderDrawEdit2D assigned;
    assigned = *rd;
    rd->clear();
    EXPECT_EQ(rd->getNumVtx() + rd->getNumEdg(), 0);
    // clear drops the vertices and edges but leaves the label.
    EXPECT_EQ(rd->label, "wp1");
    for (const RenderDrawEdit2D* c : {copy.get(), &assigned}) {
        EXPECT_EQ(c->getNumVtx(), 3);
        EXPECT_EQ(c->getEdge(1).getNumCtrlPoints(), 3);
        EXPECT_EQ(c->label, "wp1");
    }
    EXPECT_EQ(copy->getSizeInMemory(), assigned.getSizeInMemory());
    EXPECT_GT(copy->getSizeInMemory(), rd->getSizeInMemory());
    // addVertex returns the number of the new vertex, and after clear the numbering starts at 0
    // again.
    EXPECT_EQ(rd->addVertex({}), 0);
    // A class code of its own.
    EXPECT_NE(rd->getDataCarrierType(), qndatacarrier::RenderDraw2D().getDataCarrierType());
    EXPECT_NE(rd->getDataCarrierType(), qndatacarrier::RenderDrawProj2D().getDataCarrierType());
}

TEST(RenderDrawEdit2D, NumbersOutsideAreRefused) {
    const auto rd = carrierfixtures::sketch();
    const auto refused = [](auto call) {
        const qnbase::Exception e = expectException(call);
        EXPECT_TRUE(e.is("Invalid_data_carrier_index")) << e.toString();
        EXPECT_EQ(e.getFile(0), "renderdrawedit2d");
    };
    // The sketch has vertices 0 to 2, so 3 is the first number past the end.
    refused([&] { (void)rd->getVertex(3); });
    refused([&] { (void)rd->getVertex(-1); });
    refused([&] { (void)rd->getEdge(3); });
    refused([&] { (void)rd->getEdge(1).getCtrlXCoord(3); });
    // Edge 2 has no control points, so even index 0 is outside.
    refused([&] { (void)rd->getEdge(2).getCtrlWeight(0); });
    refused([&] { (void)rd->getEdge(0).getCtrlYCoord(-1); });
}

// The hook fails the next hooked call only, with the exception it was armed with.
TEST(RenderDrawEdit2D, FailureHookFailsTheNextCallOnce) {
    using qndatacarrier::standin::Failure;
    const auto rd = carrierfixtures::sketch();
    qndatacarrier::standin::failNext(Failure::BadAlloc);
    EXPECT_THROW((void)rd->getVertex(0), std::bad_alloc);
    EXPECT_NO_THROW((void)rd->getVertex(0));
    qndatacarrier::standin::failNext(Failure::RuntimeError);
    EXPECT_THROW((void)rd->getEdge(0), std::runtime_error);
    qndatacarrier::standin::failNext(Failure::BadAlloc);
    // The armed failure is not tied to a carrier: it is set without naming one and here strikes a
    // 3-D carrier.
    EXPECT_THROW(carrierfixtures::draw3D()->checkIsRegular(), std::bad_alloc);
    qndatacarrier::standin::failNext(Failure::RuntimeError);
    EXPECT_THROW(rd->checkIsRegular(), std::runtime_error);
    // Arming with None replaces the pending failure, so the check that follows runs normally.
    // Every failure armed in this test is used up or withdrawn, so none reaches a later test.
    qndatacarrier::standin::failNext(Failure::RuntimeError);
    qndatacarrier::standin::failNext(Failure::None);
    EXPECT_NO_THROW(rd->checkIsRegular());
}

}  // namespace
