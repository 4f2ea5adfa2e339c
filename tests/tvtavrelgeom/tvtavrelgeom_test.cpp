// Tests of the stand-in's start-up and of its kernel interface.
#include "tvtavrelgeom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "freshprocess.h"
#include "ibsplinecurve.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "prop.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace {

using kerneltest::detailOf;
using kerneltest::keyOf;

// The kernel and the factories are state of the whole process, and other tests here call
// initializeTavrelGeom too. The first three checks hold only before any such call, so the body
// runs in a process of its own. The second call to initializeTavrelGeom checks that repeating the
// start-up does no harm.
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
    // Seven knots at degree 2 give 7 - 2 - 1 = 4 control points, so ctrl2 holds 4 pairs and ctrl3
    // below 4 triples. The end knots are repeated three times, which makes the curve start at the
    // first control point and end at the last.
    const double knots[] = {0, 0, 0, 0.5, 1, 1, 1};
    const double ctrl2[] = {0, 0, 1, 1, 2, 0, 3, 1};
    std::shared_ptr<GeomCurve2> c2;
    tavrelGeomUtil().createBSplineCurve2(c2, 2, 7, knots, ctrl2, false);
    // This pointer is borrowed from c2, so it must not be used once a later call has put another
    // curve into c2.
    auto* b = dynamic_cast<const IBSplineCurve*>(c2.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getNumCtrlPoints(), 4);
    EXPECT_FALSE(b->isRational());
    // Point and coordinate count from zero: point 3, coordinate 1 is ctrl2[3 * 2 + 1] = 1.
    EXPECT_EQ(b->getCtrlCoord(3, 1), 1.0);
    const double ctrl3[] = {0, 0, 0, 1, 1, 1, 2, 0, 2, 3, 1, 3};
    std::shared_ptr<GeomCurve3> c3;
    tavrelGeomUtil().createBSplineCurve3(c3, 2, 7, knots, ctrl3, false);
    qnvec::DVec3 p;
    c3->curveEval0(1.0, p);
    // The curve ends at its last control point (3, 1, 3), so z is 3 exactly and no tolerance is
    // needed.
    EXPECT_EQ(p.z, 3.0);
    // Seven knots would leave 7 - 4 - 1 = 2 points here, too few as well, yet the key names the
    // unsupported manifold: the degree is judged before the number of points.
    EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createBSplineCurve2(c2, 4, 7, knots, ctrl2, false); }),
              "Unsupported_operation_on_this_type_of_manifold@tavrelgeomutil");
    // Degree 3 leaves 7 - 3 - 1 = 3 points where a cubic needs 4, and this is refused under a
    // different key.
    EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createBSplineCurve2(c2, 3, 7, knots, ctrl2, false); }),
              "Internal_geometry_error@tavrelgeomutil");
    const double unsorted[] = {0, 0, 0, 0.5, 0.2, 1, 1};
    // The counts are right and just the order of the knots is wrong (0.2 after 0.5). The part of
    // the key after the @ shows that the manifold code refuses this, not the utility that refused
    // the two calls before.
    EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createBSplineCurve2(c2, 2, 7, unsorted, ctrl2, false); }),
              "Internal_geometry_error@tavrelmanifolds");

    // A quarter of the unit circle as a rational quadratic Bezier curve.
    const double x[] = {1, 1, 0}, y[] = {0, 1, 1}, w[] = {1, std::sqrt(0.5), 1};
    // Coordinates and weights come in separate arrays here, unlike the interleaved ctrl2. The
    // control points are (1, 0), (1, 1) and (0, 1).
    tavrelGeomUtil().createBezierCurve2(c2, 2, x, y, w);
    for (double t : {0.0, 0.3, 0.77, 1.0}) {
        qnvec::DVec2 q;
        c2->curveEval0(t, q);
        // The inner parameters prove that the weights are used: at t = 0.5 the same points without
        // weights give (0.75, 0.75), of norm 1.06, while the middle weight sqrt(0.5) brings the
        // point back to (0.707, 0.707).
        EXPECT_NEAR(q.norm(), 1.0, 1e-15);
    }
    EXPECT_TRUE(dynamic_cast<const IBSplineCurve*>(c2.get())->isRational());
}

TEST(TavrelGeomTest, OtherSlotsNameThemselves) {
    initializeTavrelGeom();
    std::shared_ptr<Geom> g;
    EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createEmptyPart(g, 4); }),
              "Unsupported_operation_on_this_type_of_object@tavrelgeomutil");
    // The key is the same for different slots, so the detail text is what tells a caller which one
    // was reached.
    EXPECT_NE(detailOf([&] { tavrelGeomUtil().createEmptyPart(g, 4); }).find("slot 4 (createEmptyPart)"),
              std::string::npos);
    EXPECT_NE(detailOf([&] { tavrelGeomUtil().reserved42(); }).find("slot 42"), std::string::npos);
}

// The manifold of a single-curve or single-surface part is the part's own, shared.
TEST(TavrelCreateManifold, CurveAndSurfaceObjectsShareTheirManifold) {
    initializeTavrelGeom();
    const auto line2 =
        std::make_shared<qntavrel::TavrelLine2>(qnvec::DVec2(0, 0), qnvec::DVec2(1, 2), 0.0, 1.0);
    const auto line3 =
        std::make_shared<qntavrel::TavrelLine3>(qnvec::DVec3(1, 0, 0), qnvec::DVec3(0, 1, 1), 0.0, 2.0);
    const auto plane = std::make_shared<qntavrel::TavrelPlane>(qnvec::DVec3(0, 0, 0), qnvec::DVec3(2, 0, 0),
                                                               qnvec::DVec3(0, 1, 1), -1.0, 1.0, 0.0, 3.0);
    auto curve2 = std::make_shared<qntavrel::Tavrel2Part>();
    curve2->createNativeCurve(line2, 1e-10);
    auto curve3 = std::make_shared<qntavrel::Tavrel3Part>();
    curve3->createNativeCurve(line3, 1e-10);
    auto surface = std::make_shared<qntavrel::Tavrel3Part>();
    surface->createNativeSurf(plane, 1e-10);
    // The raw pointers serve as expected addresses and own nothing; line2, line3 and plane keep
    // the manifolds alive to the end of the test.
    const std::vector<std::pair<std::shared_ptr<qnbase::Serializable>, const GeomMfd*>> cases{
        {curve2, line2.get()}, {curve3, line3.get()}, {surface, plane.get()}};
    for (const auto& [part, mfd] : cases) {
        SCOPED_TRACE(part->getClassID());
        std::shared_ptr<GeomMfd> out;
        tavrelGeomUtil().createManifold(out, part);
        // Comparing addresses, not geometry, makes an equal copy of the manifold fail the test.
        EXPECT_EQ(out.get(), mfd);
    }
}

TEST(TavrelCreateManifold, OtherObjectsAreRefused) {
    initializeTavrelGeom();
    const auto line3 =
        std::make_shared<qntavrel::TavrelLine3>(qnvec::DVec3(1, 0, 0), qnvec::DVec3(0, 1, 1), 0.0, 2.0);
    std::shared_ptr<Geom2> square, region;
    // The second argument selects what is built from the same square: 1 gives its four boundary
    // edges as a curve object, 2 gives the filled region. Neither holds exactly one curve or face
    // of its own kind.
    tavrelGeomUtil().createRectangle(square, 1, "analyticmfd", 0, 1, 0, 1);
    tavrelGeomUtil().createRectangle(region, 2, "analyticmfd", 0, 1, 0, 1);
    std::shared_ptr<Geom3> ball;
    tavrelGeomUtil().createSphere(ball, 3, "analyticmfd");
    const std::vector<std::pair<const char*, std::shared_ptr<qnbase::Serializable>>> cases{
        {"null", nullptr},
        {"empty 3-D part", std::make_shared<qntavrel::Tavrel3Part>()},
        {"empty 2-D part", std::make_shared<qntavrel::Tavrel2Part>()},
        {"four-edge curve object", square},
        {"2-D region", region},
        {"solid", ball},
        {"a manifold itself", line3},
    };
    for (const auto& [name, object] : cases) {
        SCOPED_TRACE(name);
        // Starting from a known manifold instead of null lets the last check of the loop see
        // whether a refused call cleared or replaced its output.
        std::shared_ptr<GeomMfd> out = line3;
        EXPECT_EQ(keyOf([&] { tavrelGeomUtil().createManifold(out, object); }),
                  "Internal_geometry_error@tavrelgeomutil");
        // The call is made a second time because keyOf and detailOf each run it themselves; out
        // must survive both refusals.
        EXPECT_EQ(detailOf([&] { tavrelGeomUtil().createManifold(out, object); }),
                  "Manifold source must hold one curve or one face");
        EXPECT_EQ(out.get(), line3.get());
    }
}

} // namespace
