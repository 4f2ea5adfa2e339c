// Tests of the bounded least-squares iteration: clamping, box limit and clipping, locked
// steps, damping, convergence and stagnation ends, statistics.
#include "nlsqfunctor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Vec = StackArray<double, 1, 6>;

// Takes at most six values, the inline room of Vec; asking for a seventh element throws.
Vec vec(std::initializer_list<double> v) {
    Vec r(static_cast<int>(v.size()));
    int i = 0;
    for (double x : v) r[i++] = x;
    return r;
}

// Distance to a target point: residual x - target, objective half its squared norm, the
// full Newton step shortened to maxStep. Records what the iteration asks.
class TargetFunctor : public NLSQFunctor {
public:
    explicit TargetFunctor(const Vec& target, double resTol = 1e-10)
        : NLSQFunctor(target.size(), target.size()), target_(target), resTol_(resTol) {}

    // Far larger than any box used here, so whatever shortens a step comes from the iteration and
    // not from this functor.
    double getInitialMaxStep() override { return 1e9; }
    bool eval(const Vec& x) override {
        // Recorded before the failure check, so a refused point counts too: with failAt = 1 the
        // start point passes and the second point fails. On failure x_ keeps the last good point,
        // and the residual, step and objective go on describing that one.
        evaluated.push_back(x);
        if (failAt >= 0 && static_cast<int>(evaluated.size()) > failAt) return false;
        x_ = x;
        return true;
    }
    void getResidual(Vec& r) override {
        r.resize(x_.size());
        for (int i = 0; i < x_.size(); ++i) r[i] = x_[i] - target_[i];
    }
    double getResTol() override { return resTol_; }
    // Gives the whole way to the target, scaled down evenly if it is longer than maxStep. For
    // example a way of (3, 4) has length 5, and with maxStep 2.5 it becomes (1.5, 2), the same
    // direction at half the length.
    bool getStep(Vec& step, double maxStep) override {
        maxSteps.push_back(maxStep);
        step.resize(x_.size());
        double n2 = 0;
        for (int i = 0; i < x_.size(); ++i) {
            step[i] = target_[i] - x_[i];
            n2 += step[i] * step[i];
        }
        const double n = std::sqrt(n2);
        if (n > maxStep)
            for (int i = 0; i < x_.size(); ++i) step[i] *= maxStep / n;
        return true;
    }
    // Goes through getStep(), so a locked request also leaves an entry in maxSteps. Locked
    // components are zeroed after the scaling, which means the free ones aren't lengthened to make
    // up for them.
    void getStepLocked(Vec& step, double maxStep, const Vec& locked) override {
        lockFlags.push_back(locked);
        getStep(step, maxStep);
        for (int i = 0; i < x_.size(); ++i)
            if (locked[i] != 0) step[i] = 0;
    }
    double getObjective() override {
        Vec r;
        getResidual(r);
        double s = 0;
        for (int i = 0; i < r.size(); ++i) s += r[i] * r[i];
        return 0.5 * s;
    }
    // The gradient of half the squared distance is x - target, which is the residual itself.
    void getObjGrad(Vec& g) override { getResidual(g); }

    std::vector<Vec> evaluated;
    std::vector<double> maxSteps;
    std::vector<Vec> lockFlags;
    int failAt = -1;  // evaluations after this many fail

private:
    Vec target_;
    Vec x_;
    double resTol_;
};

// An objective that grows at every trial point while the residual stays 1.
class UphillFunctor : public NLSQFunctor {
public:
    UphillFunctor() : NLSQFunctor(1, 1) {}
    double getInitialMaxStep() override { return 100; }
    bool eval(const Vec& x) override {
        evaluated.push_back(x[0]);
        // The start gets 1, the second point 2 + 2 = 4, the third 5 and so on. Every trial is
        // worse than the start and worse than the trial before it, so no shortening of the step
        // can bring the objective down.
        obj_ = evaluated.size() == 1 ? 1.0 : 2.0 + static_cast<double>(evaluated.size());
        return true;
    }
    void getResidual(Vec& r) override { r[0] = 1; }
    double getResTol() override { return 1e-12; }
    // Ignores maxStep and answers 1 each time; the recorded limits show what the iteration passes
    // in.
    bool getStep(Vec& step, double maxStep) override {
        maxSteps.push_back(maxStep);
        step[0] = 1;
        return true;
    }
    void getStepLocked(Vec& step, double, const Vec&) override { step[0] = 0; }
    double getObjective() override { return obj_; }
    void getObjGrad(Vec& g) override { g[0] = 0; }

    std::vector<double> evaluated;
    std::vector<double> maxSteps;

private:
    double obj_ = 0;
};

// Captures standard output, because report() prints the counters instead of returning them. The
// expected texts show that the lines on locked and damping steps appear once either count is above
// zero, and the divergence line once there was a divergence.
std::string reportOf(const NLSQFunctor& f) {
    testing::internal::CaptureStdout();
    f.report();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// The step from the start is (-0.6, -1.1). It ends inside the box and isn't shortened, so a single
// step reaches the target.
TEST(NLSQFunctor, ConvergesInsideTheBox) {
    TargetFunctor f(vec({0.3, -0.2}));
    Vec x = vec({0.9, 0.9});
    // No residual norm can be negative, so a value that iterate() failed to write would show up.
    double residual = -1;
    f.iterate(vec({-1, -1}), vec({1, 1}), 1e-6, 20, x, residual);
    EXPECT_NEAR(x[0], 0.3, 1e-12);
    EXPECT_NEAR(x[1], -0.2, 1e-12);
    EXPECT_LT(residual, 1e-10);
    EXPECT_EQ(reportOf(f), "# start guesses 1\naverage # steps 1\n");
}

// The start 5 is moved to the bound 1 before the first evaluation. There the residual is about
// 1e-12, below the tolerance of 1e-9, so the iteration ends after one evaluation and without a
// step.
TEST(NLSQFunctor, StartIsClampedAndConvergedStartTakesNoStep) {
    TargetFunctor f(vec({1.0 + 1e-12}), 1e-9);
    Vec x = vec({5});
    double residual = -1;
    f.iterate(vec({0}), vec({1}), 1e-6, 10, x, residual);
    ASSERT_FALSE(f.evaluated.empty());
    EXPECT_EQ(f.evaluated[0][0], 1.0);
    EXPECT_EQ(f.evaluated.size(), 1u);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_NEAR(residual, 1e-12, 1e-15);
    EXPECT_EQ(reportOf(f), "# start guesses 1\naverage # steps 0\n");
}

// With a limit of zero iterations the start is still evaluated, and because it hasn't converged
// the call is counted as a divergence.
TEST(NLSQFunctor, NoIterationsCountsADivergence) {
    TargetFunctor f(vec({0.5}));
    Vec x = vec({0.25});
    double residual = -1;
    f.iterate(vec({0}), vec({1}), 1e-6, 0, x, residual);
    EXPECT_EQ(x[0], 0.25);
    // The residual is that of the start point, the only one evaluated.
    EXPECT_DOUBLE_EQ(residual, 0.25);
    EXPECT_EQ(reportOf(f), "# start guesses 1\naverage # steps 0\n# diverge 1\n\n");
}

// The step of 2.5 is cut to 0.6 of the box width, which would lead from 0.5 to 1.1, and clipping
// then puts the point on the bound 1. The target still lies outside, so the variable is locked,
// the locked step is zero and the iteration stops with the residual |1 - 3| = 2.
TEST(NLSQFunctor, ClippedStepLandsOnTheBoundThenLocks) {
    TargetFunctor f(vec({3}));
    Vec x = vec({0.5});
    double residual = -1;
    f.iterate(vec({0}), vec({1}), 1e-6, 10, x, residual);
    ASSERT_GE(f.evaluated.size(), 2u);
    EXPECT_EQ(f.evaluated[1][0], 1.0);  // exactly on the bound
    EXPECT_EQ(x[0], 1.0);
    ASSERT_EQ(f.lockFlags.size(), 1u);
    // A nonzero flag marks a locked variable.
    EXPECT_EQ(f.lockFlags[0][0], 1.0);
    EXPECT_DOUBLE_EQ(residual, 2.0);
    EXPECT_EQ(reportOf(f),
              "# start guesses 1\naverage # steps 2\naverage # locked steps 1\naverage # damping steps 0\n");
}

// The full step is 100 and the box is 10 wide, so the trial goes to 0 + 0.6 * 10 = 6. With one
// iteration allowed there are two evaluations, the start and that trial.
TEST(NLSQFunctor, LargeStepIsLimitedToSixTenthsOfTheBox) {
    TargetFunctor f(vec({100}));
    Vec x = vec({0});
    double residual;
    f.iterate(vec({0}), vec({10}), 1e-6, 1, x, residual);
    ASSERT_EQ(f.evaluated.size(), 2u);
    EXPECT_DOUBLE_EQ(f.evaluated[1][0], 6.0);
}

// Both variables start on their upper bounds and both targets lie beyond them. One variable is
// freed while the other stays locked, then the roles are swapped. For targets 3 and 5 the steps
// are 2 and 4, so variable 1 is freed first; for equal steps it is variable 0.
TEST(NLSQFunctor, BothVariablesLockedFreesTheLargerStepFirst) {
    struct Case {
        double t0, t1;
        double firstFree;  // the variable freed first
    };
    const Case cases[] = {{3, 5, 1}, {5, 3, 0}, {3, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t0 << " " << c.t1);
        TargetFunctor f(vec({c.t0, c.t1}));
        Vec x = vec({1, 1});
        double residual;
        f.iterate(vec({0, 0}), vec({1, 1}), 1e-6, 10, x, residual);
        ASSERT_EQ(f.lockFlags.size(), 2u);
        const int first = static_cast<int>(c.firstFree);
        EXPECT_EQ(f.lockFlags[0][first], 0.0);
        EXPECT_EQ(f.lockFlags[0][1 - first], 1.0);
        EXPECT_EQ(f.lockFlags[1][first], 1.0);
        EXPECT_EQ(f.lockFlags[1][1 - first], 0.0);
        // Nowhere to go: an ordinary stop at the corner, no divergence.
        EXPECT_EQ(x[0], 1.0);
        EXPECT_EQ(x[1], 1.0);
        // The two attempts together count as one locked step.
        EXPECT_EQ(reportOf(f),
                  "# start guesses 1\naverage # steps 0\naverage # locked steps 1\naverage # damping steps 0\n");
    }
}

// The start is 0 and the first trial 1. Each damping step halves the way, so the trials go 1/2,
// 1/4 and on to 2^-10 = 1/1024 at index 11. Two iterations of ten halvings give the 20 damping
// steps in the report.
TEST(NLSQFunctor, UphillObjectiveIsDampedTenTimes) {
    UphillFunctor f;
    Vec x = vec({0});
    double residual;
    f.iterate(vec({-10}), vec({10}), 1e-6, 2, x, residual);
    // Start, trial, ten halvings.
    ASSERT_GE(f.evaluated.size(), 12u);
    EXPECT_EQ(f.evaluated[1], 1.0);
    EXPECT_EQ(f.evaluated[11], 1.0 / 1024);
    ASSERT_EQ(f.maxSteps.size(), 2u);
    // The functor receives its own initial limit unchanged. The limit from the box, 0.6 * 20 = 12,
    // is not passed in but applied to the step that comes back.
    EXPECT_EQ(f.maxSteps[0], 100);
    // The length that the damping ended with becomes the limit for the next step.
    EXPECT_EQ(f.maxSteps[1], 1.0 / 1024);
    EXPECT_EQ(residual, 1.0);
    EXPECT_EQ(reportOf(f),
              "# start guesses 1\naverage # steps 2\naverage # locked steps 0\naverage # damping steps 20\n"
              "# diverge 1\n\n");
}

// A start point that can't be evaluated leaves nothing to return, so it raises an exception; a
// later trial that fails does not.
TEST(NLSQFunctor, FailedEvaluations) {
    TargetFunctor first(vec({1}));
    first.failAt = 0;
    Vec x = vec({0});
    double residual = -1;
    try {
        first.iterate(vec({0}), vec({2}), 1e-6, 10, x, residual);
        ADD_FAILURE() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Internal_error_geometry_decomposition");
        EXPECT_EQ(e.getFile(0), "nlsqfunctor");
    }
    // rfind with position 0 tests for a prefix. The start guess is counted even though its
    // evaluation failed.
    EXPECT_EQ(reportOf(first).rfind("# start guesses 1\n", 0), 0u);

    // A failing trial point ends the call quietly, keeping the accepted point.
    TargetFunctor trial(vec({1}));
    trial.failAt = 1;
    x = vec({0.5});
    trial.iterate(vec({0}), vec({2}), 1e-6, 10, x, residual);
    EXPECT_EQ(x[0], 0.5);
    EXPECT_DOUBLE_EQ(residual, 0.5);
    EXPECT_EQ(reportOf(trial), "# start guesses 1\naverage # steps 0\n# diverge 1\n\n");
}

// The counters belong to the functor and not to a call, so three calls add up to three start
// guesses. A copy takes the counts reached so far with it.
TEST(NLSQFunctor, CountersAccumulateOverCalls) {
    TargetFunctor f(vec({0.5}));
    double residual;
    for (double start : {0.0, 1.0, 0.5}) {
        Vec x = vec({start});
        f.iterate(vec({0}), vec({1}), 1e-6, 10, x, residual);
    }
    EXPECT_EQ(reportOf(f).rfind("# start guesses 3\n", 0), 0u);
    TargetFunctor copy = f;
    EXPECT_EQ(reportOf(copy), reportOf(f));
}

// Either size may be at most 6, the inline room of Vec, and a negative size is refused too.
TEST(NLSQFunctor, RefusesSizesBeyondTheInlineRoom) {
    struct Sizes {
        int n, m;
    };
    for (Sizes s : {Sizes{7, 2}, Sizes{2, 7}, Sizes{-1, 1}}) {
        SCOPED_TRACE(testing::Message() << s.n << " " << s.m);
        try {
            // The overrides exist to make the class concrete. The base constructor throws, so none
            // of them gets to run.
            class Raw : public NLSQFunctor {
            public:
                Raw(int n, int m) : NLSQFunctor(n, m) {}
                double getInitialMaxStep() override { return 1; }
                bool eval(const Vec&) override { return true; }
                void getResidual(Vec&) override {}
                double getResTol() override { return 1; }
                bool getStep(Vec&, double) override { return false; }
                void getStepLocked(Vec&, double, const Vec&) override {}
                double getObjective() override { return 0; }
                void getObjGrad(Vec&) override {}
            };
            Raw raw(s.n, s.m);
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
            EXPECT_EQ(e.getFile(0), "nlsqfunctor");
        }
    }
    EXPECT_THROW(Vec(7), qnbase::Exception);
}
