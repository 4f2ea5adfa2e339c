// Tests of the stand-in's start-up and of its kernel interface.
#include "tvtavrelgeom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "freshprocess.h"
#include "ibsplinecurve.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "prop.h"
#include "tavrelmanifolds.h"

namespace {

using kerneltest::detailOf;
using kerneltest::keyOf;

TEST(TavrelGeomTest, InitializeInstallsTheKernelAndTheFactory) {
    IN_FRESH_PROCESS({
        EXPECT_EQ(keyOf([] { tavrelGeomUtil(); }), "Internal_geometry_error@itavrelgeomutil");
        EXPECT_EQ(keyOf([] { qnbase::Serializable::createEmpty("TavrelSphere"); }).substr(0, 13), "Unknown_class");
        EXPECT_EQ(keyOf([] { qnbase::Prop::getCanName("prettyp"); }), "Unknown_or_unsupported_property@prop");
        initializeTavrelGeom();
        initializeTavrelGeom();
        EXPECT_EQ(keyOf([] { tavrelGeomUtil(); }), "none");
        EXPECT_EQ(qnbase::Serializable::createEmpty("TavrelSphere")->getClassID(), "TavrelSphere");
        // The geometry library is initialised too: its options and its factory are there.
        EXPECT_EQ(qnbase::Prop::getCanName("prettyp"), "prettyprint");
        EXPECT_EQ(qnbase::Serializable::createEmpty("AssocHistoryAttrib")->getClassID(), "AssocHistoryAttrib");
    });
}

TEST(TavrelGeomTest, SplineSlots) {
    initializeTavrelGeom();
    const double knots[] = {0, 0, 0, 0.5, 1, 1, 1};
    const double ctrl2[] = {0, 0, 1, 1, 2, 0, 3, 1};
    std::shared_ptr<GeomCurve2> c2;
    tavrelGeomUtil().createBSplineCurve2(c2, 2, 7, knots, ctrl2, false);
    auto* b = dynamic_cast<const IBSplineCurve*>(c2.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getNumCtrlPoints(), 4);
    EXPECT_FALSE(b->isRational());
    EXPECT_EQ(b->getCtrlCoord(3, 1), 1.0);
    const double ctrl3[] = {0, 0, 0, 1, 1, 1, 2, 0, 2, 3, 1, 3};
    std::shared_ptr<GeomCurve3> c3;
    tavrelGeomUtil().createBSplineCurve3(c3, 2, 7, knots, ctrl3, false);
    qnvec::DVec3 p;
    c3->curveEval0(1.0, p);
    EXPECT_EQ(p.z, 3.0);
    EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createBSplineCurve2(c2, 4, 7, knots, ctrl2, false); }),
              "Unsupported_operation_on_this_type_of_manifold@tavrelgeomutil");
    EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createBSplineCurve2(c2, 3, 7, knots, ctrl2, false); }),
              "Internal_geometry_error@tavrelgeomutil");
    const double unsorted[] = {0, 0, 0, 0.5, 0.2, 1, 1};
    EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createBSplineCurve2(c2, 2, 7, unsorted, ctrl2, false); }),
              "Internal_geometry_error@tavrelmanifolds");

    // A quarter of the unit circle as a rational quadratic Bezier curve.
    const double x[] = {1, 1, 0}, y[] = {0, 1, 1}, w[] = {1, std::sqrt(0.5), 1};
    tavrelGeomUtil().createBezierCurve2(c2, 2, x, y, w);
    for (double t : {0.0, 0.3, 0.77, 1.0}) {
        qnvec::DVec2 q;
        c2->curveEval0(t, q);
        EXPECT_NEAR(q.norm(), 1.0, 1e-15);
    }
    EXPECT_TRUE(dynamic_cast<const IBSplineCurve*>(c2.get())->isRational());
}

TEST(TavrelGeomTest, OtherSlotsNameThemselves) {
    initializeTavrelGeom();
    std::shared_ptr<Geom> g;
    EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createEmptyPart(g, 4); }),
              "Unsupported_operation_on_this_type_of_object@tavrelgeomutil");
    EXPECT_NE(detailOf([&] { tavrelGeomUtil().createEmptyPart(g, 4); }).find("slot 4 (createEmptyPart)"),
              std::string::npos);
    EXPECT_NE(detailOf([&] { tavrelGeomUtil().reserved42(); }).find("slot 42"), std::string::npos);
}

} // namespace
