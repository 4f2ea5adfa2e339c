// Tests of the defaults that the native kernel's curves and surfaces inherit, on the stand-in's
// classes and on recording subclasses of them.
#include "tavrelcurve2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "dxfwriter.h"
#include "formats/dxfwriterfixtures.h"
#include "kerneltestutil.h"
#include "tavrelcurve3.h"
#include "tavrelmanifolds.h"
#include "tavrelsurf.h"

namespace {

using kerneltest::detailOf;
using kerneltest::keyOf;

// Records the transforms handed to it.
template <class Base> class Recording : public Base {
public:
    using Base::Base;
    // The argument is stored before the base runs, so a transform that the base refuses is still
    // recorded.
    void transform(const qngeom::Transform& t) override {
        seen.push_back(t);
        Base::transform(t);
    }
    // One entry per call in call order, and nothing here clears it, so the size doubles as a call
    // count.
    std::vector<qngeom::Transform> seen;
};

TEST(TavrelCurveDefaultsTest, ThrowingAndPlainDefaults) {
    qntavrel::TavrelLine2 c2(qnvec::DVec2(0, 0), qnvec::DVec2(1, 0), 0.0, 1.0);
    qntavrel::TavrelLine3 c3(qnvec::DVec3(0, 0, 0), qnvec::DVec3(1, 0, 0), 0.0, 1.0);
    // The plane gives iso-parameter curves of its own; the base's default is called by name.
    qntavrel::TavrelPlane s;
    // The stand-in's plane curves all write DXF; this one keeps the base.
    dxfwritertest::PlainCurve2 plain;
    DxfWriter writer;
    std::ostringstream os;
    int handle = 0;
    std::vector<std::shared_ptr<TavrelCurve2>> pieces2;
    std::vector<std::shared_ptr<TavrelCurve3>> pieces3;
    std::shared_ptr<TavrelCurve3> iso;
    // Each callable holds references to the locals above and runs in the loop below, while they
    // still live. The part of the key after "@" names the module, which tells apart the same
    // message raised by the 2-D curve, the 3-D curve and the surface.
    const std::pair<std::string, std::function<void()>> cases[] = {
        {"Internal_error_geometry_decomposition@tavrelcurve2", [&] { c2.subDivide(Array<double, 2>(1, 1), pieces2); }},
        {"Cannot_embed_this_geometry_representation@tavrelcurve2", [&] { c2.embed(qngeom::Transform(3)); }},
        {"Unsupported_operation_on_this_type_of_manifold@tavrelcurve2",
         [&] { plain.exportDxf2D(0, 1, os, writer, handle, "0"); }},
        {"Internal_geometry_error@tavrelcurve2", [&] { c2.getEvaluatedBox(qngeom::Box(qnvec::DVec2(0, 0), qnvec::DVec2(1, 1))); }},
        {"Internal_error_geometry_decomposition@tavrelcurve3", [&] { c3.subDivide(Array<double, 2>(1, 1), pieces3); }},
        {"Unsupported_operation_on_this_type_of_manifold@tavrelcurve3", [&] { c3.convertTo2D(); }},
        {"Internal_geometry_error@tavrelcurve3", [&] { c3.getEvaluatedBox(qngeom::Box(qnvec::DVec2(0, 0), qnvec::DVec2(1, 1))); }},
        {"Internal_geometry_error@tavrelsurf", [&] { s.setSplitParam(0, 0.5); }},
        {"Internal_geometry_error@tavrelsurf", [&] { s.getEvaluatedBox(qngeom::Box(0.0, 1.0)); }},
        {"Internal_error_geometry_decomposition@tavrelsurf", [&] { s.TavrelSurf::getIsoCurve(0, 0.5, iso, 1e-6); }},
    };
    for (const auto& [key, f] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(keyOf(f), key);
    }
    // The key identifies only the message; the detail text is a separate string and gets its own
    // check.
    EXPECT_EQ(detailOf([&] { s.TavrelSurf::getIsoCurve(0, 0.5, iso, 1e-6); }),
              "Isocurves can only be obtained for tensor product surfaces");
    // Changing the degree gives a null pointer by default, so a caller has to test the result
    // before using it.
    EXPECT_EQ(c2.changeDegree(2), nullptr);
    EXPECT_EQ(c3.changeDegree(2), nullptr);
    // The parameter comes back unchanged, hence the exact comparison.
    EXPECT_EQ(c2.subDivideParam(0.3), 0.3);
    EXPECT_EQ(c3.subDivideParam(0.3), 0.3);
    // Passed as an lvalue to both calls: a default that answers false must also leave the
    // parameter as it was, which the check for 0.4 confirms.
    double t = 0.4;
    EXPECT_FALSE(c2.revertDirection(t));
    EXPECT_FALSE(c3.revertDirection(t));
    EXPECT_EQ(t, 0.4);
    EXPECT_FALSE(c2.isDividable());
    EXPECT_TRUE(c2.isSmooth() && c2.isStorable() && c2.isContinuous());
    EXPECT_EQ(c2.getSort(), INT_MAX);
    EXPECT_EQ(c2.getNumberOfCurveSegments(), 1);
    // An infinite period goes together with isPeriodic() being false: no finite shift repeats the
    // curve.
    EXPECT_TRUE(std::isinf(c2.getPeriod(0)));
    EXPECT_FALSE(c2.isPeriodic() || c2.isInfinite(0));
    EXPECT_TRUE(std::isinf(s.getPeriod(1)));
    // An empty parameter box yields an empty result and does not throw, unlike the boxes of the
    // wrong dimension in the table above.
    EXPECT_TRUE(c2.getEvaluatedBox(qngeom::Box())->isEmpty());
    EXPECT_TRUE(s.getEvaluatedBox(qngeom::Box())->isEmpty());
}

TEST(TavrelCurveDefaultsTest, EvaluatedBoxesSampleOnePeriod) {
    // A full circle asked for [0, 10] is sampled over [0, 2 pi] only: 11 points, the box of the
    // circle's samples.
    qntavrel::TavrelCircle2 full(qnvec::DVec2(0, 0), qnvec::DVec2(1, 0), qnvec::DVec2(0, 1), 1.0);
    // The sample points are 2 pi k / 10 for k = 0..10. The largest x is at k = 0, the smallest at
    // k = 5 (cos pi = -1), and the largest y at k = 2 and 3 (about 0.951). Eleven points spread
    // over [0, 10] would give cos 3, about -0.99, as the smallest x and miss these values.
    auto box = full.getEvaluatedBox(qngeom::Box(0.0, 10.0));
    EXPECT_NEAR(box->getMaxCoord(0), 1.0, 1e-15);
    EXPECT_NEAR(box->getMinCoord(0), std::cos(2 * M_PI * 5 / 10), 1e-15);
    const double sample = std::sin(2 * M_PI * 3 / 10);
    EXPECT_NEAR(box->getMaxCoord(1), sample, 1e-15) << "a sampled estimate, below the true 1";
    qntavrel::TavrelLine3 line(qnvec::DVec3(0, 0, 0), qnvec::DVec3(1, 2, 3), 0.0, 1.0);
    // Coordinates of a line are extreme at the ends of the interval, so sampling loses nothing
    // here: z = 3t gives 1.5 at 0.5 and 3 at 1.
    auto lb = line.getEvaluatedBox(qngeom::Box(0.5, 1.0));
    EXPECT_EQ(lb->getMinCoord(2), 1.5);
    EXPECT_EQ(lb->getMaxCoord(2), 3.0);
    qntavrel::TavrelSphere sphere;
    // The second parameter runs from pole to pole and its end values are sampled, so z reaches -1
    // and 1.
    auto sb = sphere.getEvaluatedBox(qngeom::Box(qnvec::DVec2(0, -M_PI / 2), qnvec::DVec2(2 * M_PI, M_PI / 2)));
    EXPECT_NEAR(sb->getMaxCoord(2), 1.0, 1e-15);
    EXPECT_NEAR(sb->getMinCoord(2), -1.0, 1e-15);
}

TEST(TavrelCurveDefaultsTest, ScaleAppliesTheInverseFactor) {
    Recording<qntavrel::TavrelLine2> c2(qnvec::DVec2(2, 0), qnvec::DVec2(2, 0), 0.0, 1.0);
    c2.scale(2.0);
    // The fatal form is needed because the next lines index seen[0].
    ASSERT_EQ(c2.seen.size(), 1u);
    EXPECT_EQ(c2.seen[0].getSdim(), 2);
    EXPECT_EQ(c2.seen[0].ref()(0, 0), 0.5);
    qnvec::DVec2 p;
    // The end point was (2, 0) + 1 * (2, 0) = (4, 0). Halved it is (2, 0), which shows that the
    // curve itself moved and not just the recorded matrix.
    c2.curveEval0(1.0, p);
    EXPECT_EQ(p.x, 2.0);
    Recording<qntavrel::TavrelCircle3> c3(qnvec::DVec3(), qnvec::DVec3(1, 0, 0), qnvec::DVec3(0, 1, 0), 1.0);
    c3.scale(4.0);
    ASSERT_EQ(c3.seen.size(), 1u);
    EXPECT_EQ(c3.seen[0].getSdim(), 3);
    // The circle lies in the plane z = 0, yet the factor has to reach the third diagonal entry
    // too.
    EXPECT_EQ(c3.seen[0].ref()(2, 2), 0.25);
    Recording<qntavrel::TavrelSphere> s;
    s.scale(2.0);
    ASSERT_EQ(s.seen.size(), 1u);
    EXPECT_EQ(s.seen[0].ref()(1, 1), 0.5);
    // A zero scale has no inverse factor; the error carries the transform module's key, not one of
    // the surface's.
    EXPECT_EQ(keyOf([&] { s.scale(0.0); }), "Bad_transformation_inputs@transform");
}

TEST(TavrelCurveDefaultsTest, SurfaceNormalAttempts) {
    // On [0, 1]^2 the attempts run (0.5, 0.5), (0.55, 0.55), ... (0.7, 0.7): a surface whose
    // derivatives vanish below 0.62 answers at the fourth one.
    class Pinched : public qntavrel::TavrelPlane {
    public:
        // The plane is evaluated first and its u derivative zeroed afterwards, which leaves no
        // cross product to normalise. The pointer test is needed because a caller may pass null
        // for derivatives it does not want.
        void evaluate(double u, double v, int n, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                      qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override {
            at.push_back({u, v});
            TavrelPlane::evaluate(u, v, n, p, su, sv, suu, suv, svv);
            if (u < limit && su)
                *su = qnvec::DVec3();
        }
        // Mutable because evaluate() is const; it holds the parameters of every evaluation in
        // order.
        mutable std::vector<qnvec::DVec2> at;
        double limit = 0.62;
    };
    Pinched p;
    const qnvec::DVec3 n = p.getNormal();
    EXPECT_EQ(n.z, 1.0);
    // u = 0.5, 0.55 and 0.6 lie below the limit 0.62, and 0.65 is the first above it, so exactly
    // four evaluations happen.
    ASSERT_EQ(p.at.size(), 4u);
    EXPECT_DOUBLE_EQ(p.at[1].x, 0.55);
    EXPECT_DOUBLE_EQ(p.at[3].y, 0.65);
    // Now all five attempts, up to 0.7, fall below the limit and the search gives up with an
    // error. The list is cleared first, or its size would include the four earlier entries.
    p.limit = 10.0;
    p.at.clear();
    EXPECT_EQ(keyOf([&] { p.getNormal(); }), "Internal_error_geometry@tavrelsurf");
    EXPECT_EQ(p.at.size(), 5u);
    // The middle of this domain is (0, 0), so the first attempt is made at parameter zero.
    qntavrel::TavrelPlane centred(qnvec::DVec3(), qnvec::DVec3(1, 0, 0), qnvec::DVec3(0, 1, 0), -1, 1, -1, 1);
    EXPECT_EQ(centred.getNormal().z, 1.0);
}

} // namespace
