// PostFlowMaker: lines of linear velocity fields against scipy's matrix exponential, the
// rotation's radii, lines leaving the mesh, the options, the checks of the field, seeds, run
// information and cancel.
#include "postflowmaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <thread>

#include "makercheck.h"
#include "makerfixtures.h"
#include "postdata.h"
#include "prop.h"
#include "runinfo.h"
#include "standinrecorder.h"

namespace {

using makercheck::Env;
using makerfixtures::Row;

// The lines of out: per seed, its points (sdim coordinates each).
std::vector<std::vector<std::vector<double>>> lines(const PostData& out) {
    // Splits the points by their grouping value, which numbers the seed they came from. Points
    // keep their order in the arrays, so line[0] is the seed and line[k] the point after k steps.
    // The list grows to the largest value met; grouping must hold one non-negative value per
    // point.
    std::vector<std::vector<std::vector<double>>> l;
    for (std::size_t j = 0; j < out.getP()[0].size(); ++j) {
        const int s = out.getGrouping()[j];
        if (static_cast<std::size_t>(s) >= l.size())
            l.resize(s + 1);
        std::vector<double> x;
        for (const auto& row : out.getP())
            x.push_back(row[j]);
        l[s].push_back(x);
    }
    return l;
}

// scipy's c + expm(A t)(x0 - c) for every line point of out, t = h x its number in its line.
void expectExpm(const PostData& out, Row row, std::size_t sdim, double h, double tol) {
    // The text sent is the dimension, the matrix entries, the centre 0.5 in each coordinate, then
    // one row per point with its time and the first point of its line. For h = 1e-3 the point
    // number 800 is asked for at t = 0.8. 17 significant digits let a double survive the way
    // through text unchanged.
    std::ostringstream in;
    in.precision(17);
    in << sdim << '\n';
    for (double a : makerfixtures::matrix(row, sdim))
        in << a << ' ';
    for (std::size_t a = 0; a < sdim; ++a)
        in << 0.5 << ' ';
    const auto l = lines(out);
    std::size_t count = 0;
    for (const auto& line : l)
        for (std::size_t k = 0; k < line.size(); ++k, ++count) {
            in << '\n' << h * static_cast<double>(k);
            for (double c : line[0])
                in << ' ' << c;
        }
    const auto peer = makercheck::run("expm", in.str());
    // Fatal, because the loop below reads one value per coordinate through at and would run past
    // the end of a shorter answer. Both loops walk lines, points and coordinates in the same
    // order, which is what pairs the values.
    ASSERT_EQ(peer.values.size(), count * sdim) << peer.text;
    std::size_t at = 0;
    double worst = 0;
    for (const auto& line : l)
        for (const auto& x : line)
            for (std::size_t a = 0; a < sdim; ++a)
                worst = std::max(worst, std::abs(x[a] - peer.values[at++]));
    EXPECT_LT(worst, tol);
}

} // namespace

TEST(PostFlowMaker, LinesOfLinearFieldsFollowTheMatrixExponential) {
    for (Row row : {Row::Rotation, Row::General}) {
        SCOPED_TRACE(static_cast<int>(row));
        Env env;
        auto field = makerfixtures::square({row});
        auto seeds = makerfixtures::points({{0.5, 0.2}, {0.75, 0.5}, {0.35, 0.6}});
        PostFlowMaker maker(field, seeds, env.run);
        env.prop.setDouble("flowstep", 1e-3);
        env.prop.setInt("flowsteps", 800);
        maker.makeFlow(env.prop, env.out, env.run);
        // 800 steps give 801 points, since the seed counts as the first.
        EXPECT_EQ(env.prop.getVectorInt("flowlines"), (qnbase::VecInt{801, 801, 801}));
        expectExpm(*env.out, row, 2, 1e-3, 1e-8);
        // These checks hold for the rotation alone: its velocity is perpendicular to the offset
        // from the centre and as long as that offset. The line from (0.5, 0.2) must therefore stay
        // at radius 0.3 and carry the speed 0.3.
        if (row == Row::Rotation) {
            for (const auto& line : lines(*env.out)) {
                const double r0 = std::hypot(line[0][0] - 0.5, line[0][1] - 0.5);
                for (const auto& x : line)
                    EXPECT_NEAR(std::hypot(x[0] - 0.5, x[1] - 0.5), r0, 1e-9);
            }
            // The speed of the rotation is the radius.
            for (std::size_t j = 0; j < env.out->getP()[0].size(); ++j)
                EXPECT_NEAR(env.out->getD()[0][j],
                            std::hypot(env.out->getP()[0][j] - 0.5, env.out->getP()[1][j] - 0.5), 1e-12);
        }
    }
    // In the jittered cube.
    Env env;
    auto cube = makerfixtures::cube({Row::General});
    PostFlowMaker maker(cube);
    // This maker was built without seeds, so they are handed over in the output, which makeFlow
    // then replaces by the lines.
    env.out = makerfixtures::points({{0.5, 0.3, 0.6}, {0.62, 0.5, 0.4}});
    env.prop.setDouble("flowstep", 1e-3);
    env.prop.setInt("flowsteps", 500);
    maker.makeFlow(env.prop, env.out, env.run);
    EXPECT_EQ(env.prop.getVectorInt("flowlines"), (qnbase::VecInt{501, 501}));
    expectExpm(*env.out, Row::General, 3, 1e-3, 1e-8);
}

TEST(PostFlowMaker, ALineLeavingTheMeshEndsWithinOneStepOfItsBoundary) {
    for (int dims : {2, 3}) {
        SCOPED_TRACE(dims);
        Env env;
        auto field = dims == 2 ? makerfixtures::square({Row::Saddle}) : makerfixtures::cube({Row::Saddle});
        PostFlowMaker maker(field);
        // The first two seeds lie inside, the third at x = 1.5 outside. Being the last seed, its
        // single point is also the last of the output, which is why back() finds its speed below.
        env.out = dims == 2 ? makerfixtures::points({{0.7, 0.6}, {0.3, 0.45}, {1.5, 0.5}})
                            : makerfixtures::points({{0.7, 0.6, 0.5}, {0.3, 0.45, 0.5}, {1.5, 0.5, 0.5}});
        const double h = 1e-2;
        env.prop.setDouble("flowstep", h);
        env.prop.setInt("flowsteps", 1000);
        maker.makeFlow(env.prop, env.out, env.run);
        const auto counts = env.prop.getVectorInt("flowlines");
        ASSERT_EQ(counts.size(), 3u);
        // A seed outside: a line of itself, its speed unknown.
        EXPECT_EQ(counts[2], 1);
        const auto l = lines(*env.out);
        EXPECT_TRUE(std::isnan(env.out->getD()[0].back()));
        // The speed bounds a step's length.
        double fastest = 0;
        // The largest speed is sought at the nodes only. The field is linear, and the length of a
        // linear field over an element is greatest at one of its corners, so no point in between
        // is faster.
        for (std::size_t j = 0; j < field->getP()[0].size(); ++j) {
            double s = 0;
            for (int a = 0; a < dims; ++a)
                s += field->getD()[a][j] * field->getD()[a][j];
            fastest = std::max(fastest, std::sqrt(s));
        }
        for (int s = 0; s < 2; ++s) {
            // 1001 points would mean that all 1000 steps were taken; fewer show that the line
            // ended early.
            ASSERT_LT(counts[s], 1001) << "line " << s << " stays inside";
            const auto& last = l[s].back();
            double toBoundary = 1;
            // The distance to the nearest side is the smallest of c and 1 - c over the
            // coordinates: (0.98, 0.6) gives 0.02. The start value 1 is larger than this can be
            // inside. The lower bound of -1e-12 leaves room for rounding at the side itself.
            for (double c : last)
                toBoundary = std::min({toBoundary, c, 1 - c});
            EXPECT_GE(toBoundary, -1e-12);
            EXPECT_LE(toBoundary, h * fastest) << "line " << s;
        }
        expectExpm(*env.out, Row::Saddle, dims, h, 1e-6);
        // Two T rows join consecutive points of one line.
        const auto& t = env.out->getT();
        ASSERT_EQ(t.size(), 2u);
        // A line of n points has n - 1 segments. The two inner lines give counts[0] + counts[1] -
        // 2, and the single point of the outer seed adds none, though it still counts as a group.
        EXPECT_EQ(t[0].size(), static_cast<std::size_t>(counts[0] + counts[1] - 2));
        for (std::size_t e = 0; e < t[0].size(); ++e) {
            EXPECT_EQ(t[1][e], t[0][e] + 1);
            EXPECT_EQ(env.out->getGrouping()[t[0][e]], env.out->getGrouping()[t[1][e]]);
        }
        EXPECT_EQ(env.out->getNGroups(), 3);
    }
}

TEST(PostFlowMaker, OptionsAreValidatedAndTheStepDefaultsToTheFieldsScale) {
    Env env;
    auto field = makerfixtures::square({Row::Rotation});
    PostFlowMaker maker(field);
    qnbase::VecStr names;
    qnbase::Prop::getAllPropNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "flowstep"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "flowsteps"), names.end());
    for (auto [name, value] : {std::pair<const char*, double>{"flowstep", 0.0},
                               {"flowstep", -1e-3},
                               {"flowsteps", 0},
                               {"flowsteps", 2e6}}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(value));
        // Unchecked values meet the validators, checked ones the maker's own bounds.
        for (bool checked : {false, true}) {
            // The value is stored outside expectKey, so storing it must not throw by either way;
            // the refusal has to come out of makeFlow. A new Prop for each round keeps one faulty
            // value from hiding the next.
            qnbase::Prop p;
            if (std::string(name) == "flowsteps")
                checked ? p.setInt(name, static_cast<int>(value)) : p.init(name, static_cast<int>(value));
            else
                checked ? p.setDouble(name, value) : p.init(name, value);
            env.out = makerfixtures::points({{0.5, 0.2}});
            makercheck::expectKey("Invalid_property_value", checked ? "postflowmaker" : "prop",
                                  [&] { maker.makeFlow(p, env.out, env.run); });
            // The single seed is still there, so the options are refused before the output is
            // replaced.
            EXPECT_EQ(env.out->getP()[0].size(), 1u);
        }
    }
    // The default step: 10^-2 x diagonal / largest speed; the default count 1000.
    env.out = makerfixtures::points({{0.5, 0.2}});
    maker.makeFlow(env.prop, env.out, env.run);
    EXPECT_EQ(env.prop.getVectorInt("flowlines"), qnbase::VecInt{1001});
    // The diagonal is sqrt(2) and the fastest points are the corners at radius sqrt(0.5), so h =
    // 0.01 x 1.4142 / 0.7071 = 0.02. The rotation turns by one radian per unit of time, so the
    // first step must turn the offset (0, -0.3) by 0.02 radians.
    const double h = 1e-2 * std::sqrt(2.0) / std::sqrt(0.5);
    const auto line = lines(*env.out)[0];
    const double angle = std::atan2(line[1][1] - 0.5, line[1][0] - 0.5) - std::atan2(-0.3, 0.0);
    EXPECT_NEAR(angle, h, 1e-9);
}

TEST(PostFlowMaker, SeedsOfTheMakerComeBeforeThePointsOfTheOutput) {
    Env env;
    auto field = makerfixtures::square({Row::Rotation});
    {
        // A temporary run information goes before the maker's first line.
        qnutil::RunInfo temporary;
        auto seeds = makerfixtures::points({{0.5, 0.3}});
        auto maker = std::make_unique<PostFlowMaker>(field, seeds, temporary);
        // The output offers two points of its own, yet one line of 4 points (3 steps and the seed)
        // is expected, and it starts at y = 0.3. Seeds given to the constructor thus displace the
        // points in the output instead of joining them.
        env.out = makerfixtures::points({{0.5, 0.1}, {0.5, 0.2}});
        qnutil::RunInfo bound;
        bound.initRun(nullptr, nullptr, false, true);
        env.prop.setInt("flowsteps", 3);
        maker->makeFlow(env.prop, env.out, bound);
        EXPECT_EQ(env.prop.getVectorInt("flowlines"), qnbase::VecInt{4});
        EXPECT_DOUBLE_EQ(env.out->getP()[1][0], 0.3);
        // Changes of the field's result data after the maker was made do not reach it.
        field->getP().clear();
        // The second call receives the four points of the first as its output and must still make
        // one line from the maker's seed, now with the field's coordinates gone.
        maker->makeFlow(env.prop, env.out, bound);
        EXPECT_EQ(env.prop.getVectorInt("flowlines"), qnbase::VecInt{4});
    }
}

TEST(PostFlowMaker, FaultsOfTheFieldAndSeedsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(PostData&)> change;
        const char* key;
    };
    // The two keys part arrays that contradict each other from arrays that agree but have a shape
    // without flow lines. Taking a row from T turns triangles into segments, and taking one from P
    // leaves a single coordinate.
    const std::vector<Case> cases{
        {"node past the points", [](PostData& d) { d.getT()[2][4] = 441; }, "Invalid_post_data"},
        {"short D row", [](PostData& d) { d.getD()[0].pop_back(); }, "Invalid_post_data"},
        {"one velocity row", [](PostData& d) { d.getD().pop_back(); }, "Invalid_post_data"},
        {"grouping value", [](PostData& d) { d.getGrouping()[3] = 1 << 30; }, "Invalid_post_data"},
        {"segments", [](PostData& d) { d.getT().pop_back(); }, "Unsupported_plot_operation"},
        {"one coordinate", [](PostData& d) { d.getP().pop_back(); }, "Unsupported_plot_operation"},
    };
    Env env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = makerfixtures::square({Row::Rotation});
        c.change(*field);
        // The exception is expected while the maker is constructed, so a faulty field never
        // reaches makeFlow.
        makercheck::expectKey(c.key, "postflowmaker", [&] { PostFlowMaker m(field); });
    }
    auto field = makerfixtures::square({Row::Rotation});
    // One coordinate does not fit a field in the plane. Seeds can come in two ways, so both are
    // tried: through the constructor and, for a maker without seeds, through the output, which
    // must keep its one row.
    auto flat = makerfixtures::points({{0.5}});
    makercheck::expectKey("Invalid_post_data", "postflowmaker",
                          [&] { PostFlowMaker m(field, flat, env.run); });
    PostFlowMaker maker(field);
    env.out = flat;
    makercheck::expectKey("Invalid_post_data", "postflowmaker",
                          [&] { maker.makeFlow(env.prop, env.out, env.run); });
    EXPECT_EQ(env.out->getP().size(), 1u);
}

TEST(PostFlowMaker, RunInformationReportsTheSearchAndCancelsTheLines) {
    Env env;
    auto& rec = qnpost::standin::recorder();
    auto field = makerfixtures::cube({Row::Rotation});
    auto seeds = makerfixtures::points({{0.5, 0.2, 0.5}});
    env.run.initRun(nullptr, nullptr, false, true);
    PostFlowMaker maker(field, seeds, env.run);
    qnvec::Vector<double> values;
    env.run.getRunInfoValues(values);
    ASSERT_FALSE(values.empty());
    // The constructor itself drives the progress, and it has to stand at its end value 1 once the
    // maker is ready, before a line is made.
    EXPECT_DOUBLE_EQ(values[0], 1.0);

    rec.latch("makeFlow");
    std::string key;
    std::thread t([&] {
        try {
            maker.makeFlow(env.prop, env.out, env.run);
        } catch (const qnbase::Exception& e) {
            key = e.getMessage(0);
        }
    });
    // Waiting for the latch makes sure that the cancel arrives while makeFlow is running, not
    // before it starts.
    ASSERT_TRUE(rec.waitLatched("makeFlow", 1, std::chrono::seconds(10)));
    env.run.cancel();
    t.join();
    // Only the first eight characters, the length of <CANCEL>, are compared, so the message may
    // carry more text behind them.
    EXPECT_EQ(key.substr(0, 8), "<CANCEL>");
    EXPECT_TRUE(env.out->getP().empty());
    // The cancel stays set in the run information, so a new maker built with it stops as well.
    EXPECT_THROW(PostFlowMaker(field, seeds, env.run), qnbase::CancelException);

    // Objects are numbered in the order they are first met and keep their number: the run
    // information is #3 in the constructor's entry and again #3 at the end of makeFlow's.
    const auto log = rec.entries();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].op + "(" + log[0].args + ")", "PostFlowMaker(#1, #2, #3)");
    EXPECT_EQ(log[1].op + "(" + log[1].args + ")", "makeFlow(#4, #5, #6, #3)");
}
