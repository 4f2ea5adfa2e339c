// Tests of GeomMfd: tolerance factor, linearity limit, sampling, normals and the shared caches.
#include "geommfd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

#include "catchexception.h"
#include "geomtestutil.h"

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

// Serves both as an open bound and as the mark of a direction without a period.
const double inf = std::numeric_limits<double>::infinity();

// A manifold of fixed answers: bounds per direction, an optional period, a coordinate box and
// the samples of the linearity test. Counts how often the cached values are computed.
class TestMfd : public GeomMfd {
public:
    // The defaults describe a plane curve over [0, 1]. Tests of surfaces must set dim and sdim
    // themselves.
    int dim = 1;
    int sdim = 2;
    double parMin[2] = {0, 0};
    double parMax[2] = {1, 1};
    double period[2] = {inf, inf};
    std::shared_ptr<qngeom::Box> coordBox;
    Array<double, 2> samples;
    bool linearParam = false;
    bool continuous = true;
    // The counters are raised in const methods that sixteen threads may run at once, so they have
    // to be mutable as well as atomic.
    mutable std::atomic<int> factorCalls{0};
    mutable std::atomic<int> sampleCalls{0};

    TestMfd() = default;
    // Written by hand because std::atomic cannot be copied. The base part brings the cached values
    // along, while the counters restart at 0. Bounds, periods, samples and flags are not copied
    // and return to their defaults, so a test that copies a manifold must not rely on them.
    TestMfd(const TestMfd& other) : GeomMfd(other), dim(other.dim), sdim(other.sdim), coordBox(other.coordBox) {}

    int getDim() const override { return dim; }
    int getSdim() const override { return sdim; }
    double getParMin(int d) const override { return parMin[d]; }
    double getParMax(int d) const override { return parMax[d]; }
    // Direction 1 is consulted only for surfaces, so a period left there does not make a curve
    // periodic.
    bool isPeriodic() const override { return isPeriodic(0) || (dim > 1 && isPeriodic(1)); }
    bool isPeriodic(int d) const override { return period[d] != inf; }
    double getPeriod(int d) const override { return period[d]; }
    bool isInfinite(int d) const override { return std::isinf(parMin[d]) || std::isinf(parMax[d]); }
    bool isContinuous() const override { return continuous; }
    std::uint64_t calculateCheckSum() const override { return 7; }
    // Ignores the requested parameter box and hands out the stored one. A null pointer is a valid
    // answer and drives the case without a box.
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box&) const override { return coordBox; }
    bool isLinearlyParametrized() const override { return linearParam; }
    void getCoordForSpannedDim(Array<double, 2>& coords) const override {
        ++sampleCalls;
        coords = samples;
    }
    // Gives the tests a way to drop cached values after they have changed the fields behind them.
    void changed() { resetCaches(); }

protected:
    // Counts the computation and leaves the result to the base class, so the tests see how often
    // the cache was missed and not how often it was read.
    double calcGTolToParTolFactor() const override {
        ++factorCalls;
        return GeomMfd::calcGTolToParTolFactor();
    }
};

using geomtest::columns;

}  // namespace

TEST(GeomMfd, ToleranceFactor) {
    // The factor is 10 times the parameter length over the longest side of the box. The segment
    // gives 10 * 2 / 4 = 5, so a tolerance of 0.5 becomes 2.5. A period replaces the length of the
    // range, 8 instead of 1. A box that is missing, infinite or of no extent leaves the divisor at
    // 1.
    struct Case {
        const char* name;
        double parMax;
        double period;
        std::shared_ptr<qngeom::Box> box;
        double factor;
    } cases[] = {
        {"segment", 2, inf, std::make_shared<qngeom::Box>(DVec2(0, 0), DVec2(4, 1)), 10 * 2 / 4.0},
        {"point-like", 3, inf, std::make_shared<qngeom::Box>(DVec2(1, 1), DVec2(1, 1)), 30},
        {"periodic", 1, 8, std::make_shared<qngeom::Box>(DVec2(0, 0), DVec2(2, 2)), 10 * 8 / 2.0},
        {"no box", 2, inf, nullptr, 20},
        {"infinite box", 2, inf, std::make_shared<qngeom::Box>(DVec2(0, 0), DVec2(inf, 1)), 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new manifold, because the first getParTol fixes the factor.
        TestMfd m;
        m.parMax[0] = c.parMax;
        m.period[0] = c.period;
        m.coordBox = c.box;
        EXPECT_DOUBLE_EQ(m.getParTol(0.5), 0.5 * c.factor);
    }
}

TEST(GeomMfd, ParTolIsCachedUntilReset) {
    TestMfd m;
    m.coordBox = std::make_shared<qngeom::Box>(DVec2(0, 0), DVec2(1, 1));
    EXPECT_DOUBLE_EQ(m.getParTol(1), 10);
    m.coordBox = std::make_shared<qngeom::Box>(DVec2(0, 0), DVec2(2, 1));
    // The cache holds the factor and not the tolerance, so the result still scales with the
    // argument: 2 * 10 = 20. A fresh computation with the wider box would give 2 * 5 = 10.
    EXPECT_DOUBLE_EQ(m.getParTol(2), 20);  // still the first factor
    EXPECT_EQ(m.factorCalls, 1);

    // A copy keeps the cached value and shares the lock.
    TestMfd copy(m);
    // The copy already has the box of width 2, from which it would compute 5. The answer 10 with
    // no call counted shows that the value came over from m.
    EXPECT_DOUBLE_EQ(copy.getParTol(1), 10);
    EXPECT_EQ(copy.factorCalls, 0);

    m.changed();
    // After the reset the wider box counts: 10 * 1 / 2 = 5.
    EXPECT_DOUBLE_EQ(m.getParTol(1), 5);
    EXPECT_EQ(m.factorCalls, 2);
    EXPECT_DOUBLE_EQ(copy.getParTol(1), 10);  // copies keep their own values
}

TEST(GeomMfd, ParBoxFromBounds) {
    TestMfd m;
    m.dim = 2;
    m.sdim = 3;
    m.parMin[1] = -inf;
    m.parMax[0] = 4;
    const auto b = m.getParBox();
    // The parameter box has the dimension of the manifold, 2, and not that of the surrounding
    // space, 3.
    ASSERT_EQ(b->getSdim(), 2);
    EXPECT_EQ(b->getMinCoord(1), -inf);
    EXPECT_EQ(b->getMaxCoord(0), 4);
    // No coordinate box was set, and the null pointer is passed on to the caller.
    EXPECT_EQ(m.getFullCoordBox(), nullptr);
}

TEST(GeomMfd, LinearToleranceLimit) {
    const double eps = std::numeric_limits<double>::epsilon();
    TestMfd square;
    // The differences from the first point are (1, 0), (0, 1) and (1, 1). Their product matrix
    // [[2, 1], [1, 2]] has the eigenvalues 3 and 1, whose roots are the singular values used
    // below.
    square.samples = columns({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Singular values of the differences: sqrt(3) and 1.
    EXPECT_NEAR(square.getLinearTolLimit(), 1 / std::sqrt(3.0) / (1 + std::sqrt(8.0) * eps), 1e-14);
    // The limit is about 0.577, so 0.5 is too strict and 0.6 is wide enough.
    EXPECT_FALSE(square.isLinear(0.5));
    EXPECT_TRUE(square.isLinear(0.6));
    square.getLinearTolLimit();
    // Four queries, two of them through isLinear, lead to a single sampling.
    EXPECT_EQ(square.sampleCalls, 1);

    TestMfd line;
    line.samples = columns({{1, 1}, {2, 2}, {4, 4}, {-3, -3}});
    EXPECT_LT(line.getLinearTolLimit(), 1e-15);
    EXPECT_TRUE(line.isLinear(1e-12));

    TestMfd plane;
    plane.dim = 2;
    plane.sdim = 3;
    // All points have z = 1. For a surface it is the third singular value that measures the
    // departure from a plane, and here it is zero up to rounding.
    plane.samples = columns({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {3, 5, 1}});
    EXPECT_LT(plane.getLinearTolLimit(), 1e-15);

    TestMfd affine;
    // A manifold that declares itself linearly parametrized gets the limit 0 at once, with no
    // samples taken.
    affine.linearParam = true;
    EXPECT_EQ(affine.getLinearTolLimit(), 0);
    EXPECT_TRUE(affine.isLinear(0));
    EXPECT_EQ(affine.sampleCalls, 0);

    TestMfd coincident;
    // All differences vanish, so there is no largest singular value to divide by. The limit must
    // come out as 0 and not as NaN.
    coincident.samples = columns({{2, 3}, {2, 3}, {2, 3}, {2, 3}});
    EXPECT_EQ(coincident.getLinearTolLimit(), 0);

    TestMfd tooFew;
    // One point gives no differences to judge, which is refused by an assertion.
    tooFew.samples = columns({{2, 3}});
    const auto e = expectException([&] { tooFew.getLinearTolLimit(); });
    EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
    EXPECT_EQ(e.getFile(0), "geommfd");
    // A failed computation leaves the cache invalid.
    tooFew.samples = columns({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    EXPECT_GT(tooFew.getLinearTolLimit(), 0.5);
}

TEST(GeomMfd, SpannedDimensionFromPoints) {
    struct Case {
        const char* name;
        Array<double, 2> pts;
        int dim;
    } cases[] = {
        {"collinear", columns({{1, 1, 1}, {2, 3, 4}, {3, 5, 7}, {-1, -3, -5}}), 1},
        {"coplanar", columns({{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {5, 7, 2}}), 2},
        {"general", columns({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 3},
        {"one point", columns({{4, 4, 4}}), 0},
    };
    // The reference is not const because the function overwrites the points it is given. The
    // checks after the loop read that result.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GeomMfd::getSpannedDimensionFromPoints(c.pts, 1e-10), c.dim);
    }
    // The array keeps the differences from the first point.
    EXPECT_EQ(cases[0].pts(0, 0), 0);
    EXPECT_EQ(cases[0].pts(1, 1), 2);
    // The last point minus the first: -5 - 1 = -6.
    EXPECT_EQ(cases[0].pts(2, 3), -6);
}

TEST(GeomMfd, SampleParameterSpace) {
    TestMfd curve;
    Array<double, 2> out;
    // A curve gets exactly n points. A surface gets a square grid, with n rounded up to the next
    // square: 10 gives 4 * 4 = 16 and 17 gives 5 * 5 = 25. Zero or a negative n gives an empty
    // result that still has dim rows.
    struct Count {
        int dim, n, count;
    } counts[] = {{1, 10, 10}, {2, 10, 16}, {2, 16, 16}, {2, 17, 25}, {1, 1, 1}, {2, 1, 1}, {1, 0, 0}, {2, -5, 0}};
    for (const auto& c : counts) {
        SCOPED_TRACE(testing::Message() << "dim " << c.dim << " n " << c.n);
        TestMfd m;
        m.dim = c.dim;
        m.sdim = c.dim + 1;
        // Two rows of bounds are passed even for a curve, which uses just the first.
        m.sampleParameterSpace(c.n, columns({{0, 1}, {0, 1}}), out);
        EXPECT_EQ(out.extent(0), static_cast<std::uint64_t>(c.dim));
        EXPECT_EQ(out.extent(1), static_cast<std::uint64_t>(c.count));
    }

    curve.sampleParameterSpace(3, columns({{0, 4}}), out);
    ASSERT_EQ(out.extent(1), 3u);
    // The samples lie strictly inside the range, at 0 + 4 * i / (3 + 1) for i = 1 to 3, so the end
    // points are left out.
    EXPECT_EQ(out(0, 0), 1);
    EXPECT_EQ(out(0, 2), 3);

    TestMfd surf;
    surf.dim = 2;
    surf.sdim = 3;
    surf.sampleParameterSpace(4, columns({{0, 3}, {10, 13}}), out);
    ASSERT_EQ(out.extent(1), 4u);
    const double want[4][2] = {{1, 11}, {2, 11}, {1, 12}, {2, 12}};  // first direction fastest
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(out(0, j), want[j][0]) << j;
        EXPECT_EQ(out(1, j), want[j][1]) << j;
    }
}

TEST(GeomMfd, SampleParameterSpaceRefuses) {
    struct Case {
        const char* name;
        int dim, sdim;
        bool continuous;
    } cases[] = {{"dim equals sdim", 2, 2, true}, {"sdim above 3", 2, 4, true}, {"not continuous", 1, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMfd m;
        m.dim = c.dim;
        m.sdim = c.sdim;
        m.continuous = c.continuous;
        // The odd width of 7 is a marker: finding it unchanged shows that the refusal comes before
        // any resize.
        Array<double, 2> out(1, 7);
        const auto e = expectException([&] { m.sampleParameterSpace(4, columns({{0, 1}, {0, 1}}), out); });
        EXPECT_EQ(e.getMessage(0), "Unsupported_operation_on_this_type_of_object");
        EXPECT_EQ(e.getFile(0), "geommfd");
        EXPECT_EQ(out.extent(1), 7u);
    }
    TestMfd m;
    Array<double, 2> out;
    // One column lacks the upper bounds. That is a failed assertion, unlike the unsupported
    // manifolds above.
    EXPECT_EQ(expectException([&] { m.sampleParameterSpace(4, Array<double, 2>(1, 1), out); }).getMessage(0),
              "Tavrel_assertion_failure");
}

TEST(GeomMfd, PointsInsideTheParameterBox) {
    TestMfd m;
    m.parMax[0] = 1;
    // A curve ignores the second coordinate; exactly tol outside is still inside.
    EXPECT_TRUE(m.singlePointInside(DVec2(1.25, 99), 0.25));
    // The tolerance and bounds here are exact in binary, so a point on the limit really tests an
    // inclusive comparison and not rounding.
    EXPECT_TRUE(m.singlePointInside(DVec2(-0.25, 0), 0.25));
    EXPECT_FALSE(m.singlePointInside(DVec2(1.5, 0), 0.25));

    TestMfd s;
    s.dim = 2;
    s.sdim = 3;
    s.parMax[1] = 2;
    // Six stale entries for four points: the call must shrink the vector and overwrite what it
    // held.
    qnvec::Vector<int> inside = {5, 5, 5, 5, 5, 5};
    s.pointInside(columns({{0.5, 1.5}, {0.5, 2.5}, {-0.25, 0}, {1.5, 0}}), inside, 0.25);
    EXPECT_EQ(inside, (qnvec::Vector<int>{1, 0, 1, 0}));
    // Only the rows present are tested.
    s.pointInside(columns({{0.5}, {1.3}}), inside, 0.25);
    EXPECT_EQ(inside, (qnvec::Vector<int>{1, 0}));
}

TEST(GeomMfd, NormalsAndDefaults) {
    TestMfd curve;
    Array<double, 3> d(2, 1, 2);
    d.fill(0);
    // The tangent (3, 4) turned a quarter to the left is (-4, 3). It keeps its length 5, so
    // callers that need a unit normal must scale it.
    d(0, 0, 1) = 3;
    d(1, 0, 1) = 4;
    Array<double, 2> n;
    curve.evalNormal(d, n);
    EXPECT_EQ(n(0, 0), -4);
    EXPECT_EQ(n(1, 0), 3);

    TestMfd surf;
    surf.dim = 2;
    surf.sdim = 3;
    Array<double, 3> ds(3, 1, 3);
    ds.fill(0);
    ds(0, 0, 1) = 2;  // Su = (2, 0, 0)
    ds(1, 0, 2) = 3;  // Sv = (0, 3, 0)
    surf.evalNormal(ds, n);
    // Su x Sv = (0, 0, 2 * 3), again not scaled to unit length.
    EXPECT_EQ(n(2, 0), 6);
    EXPECT_EQ(n(0, 0), 0);

    // The array has two rows where this surface needs three. The output had three rows from the
    // call before, so the two rows found afterwards show that a failing call can still alter it.
    const auto e = expectException([&] { surf.evalNormal(d, n); });
    EXPECT_EQ(e.getMessage(0), "Internal_error_geometry_decomposition");
    EXPECT_EQ(e.getFile(0), "geommfd");
    EXPECT_EQ(n.extent(0), 2u);  // resized before the failure
    // A single slot holds the points alone, with no tangent to turn.
    Array<double, 3> one(2, 1, 1);
    EXPECT_EQ(expectException([&] { curve.evalNormal(one, n); }).getMessage(0),
              "Internal_error_geometry_decomposition");

    // The count grows with the dimension, and passing true triples it: 2 becomes 6 and 4 becomes
    // 12.
    EXPECT_EQ(curve.getMaxNumberOfStartGuesses(false), 2);
    EXPECT_EQ(curve.getMaxNumberOfStartGuesses(true), 6);
    EXPECT_EQ(surf.getMaxNumberOfStartGuesses(false), 4);
    EXPECT_EQ(surf.getMaxNumberOfStartGuesses(true), 12);
    EXPECT_EQ(curve.getMeshResPoints(0), 20);
    EXPECT_EQ(curve.getMaxMeshAdaptionLevels(), 10);
    EXPECT_EQ(curve.getSizeInMemory(), 1024u);
    EXPECT_FALSE(curve.isLinearlyParametrized());
}

// Sixteen threads fill both caches of one manifold at once: one value each, no data race.
TEST(GeomMfdCacheRace, SixteenThreadsFillTheCaches) {
    // A cache can be filled for the first time only once per object, so each round builds new
    // manifolds to get another chance at the race.
    for (int round = 0; round < 20; ++round) {
        TestMfd m;
        m.coordBox = std::make_shared<qngeom::Box>(DVec2(0, 0), DVec2(4, 1));
        m.samples = columns({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        // Copied while both caches are still empty, so the copy has to compute its own factor
        // while the threads also work on m.
        TestMfd copy(m);
        constexpr int n = 16;
        // Holds each thread until all sixteen have arrived. Without it the first could finish
        // before the last had started.
        std::latch start(n);
        // Each thread writes only its own element, so the vectors need no lock.
        std::vector<double> tol(n), lim(n), copyTol(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                tol[i] = m.getParTol(1.0);
                lim[i] = m.getLinearTolLimit();
                copyTol[i] = copy.getParTol(2.0);
            });
        }
        // Joining comes before the checks, since it makes the threads' writes visible here and
        // ends their use of the locals they capture by reference.
        for (auto& t : threads) t.join();
        for (int i = 0; i < n; ++i) {
            // The factor is 10 * 1 / 4 = 2.5, and the copy is asked for twice the tolerance.
            EXPECT_EQ(tol[i], 2.5);
            EXPECT_EQ(lim[i], lim[0]);
            EXPECT_EQ(copyTol[i], 5.0);
        }
        // More than one thread may compute the factor before it is stored. The results have to
        // agree, but the number of computations is left open.
        EXPECT_GE(m.factorCalls, 1);
    }
}
