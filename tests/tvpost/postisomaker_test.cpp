// PostIsoMaker: iso lines and surfaces of linear fields against their closed forms, the
// quadratic field against matplotlib, the checks of the field and the arguments, cancel and
// the call log.
#include "postisomaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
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

// Points of the plane carry z = 0, so one cross product and one norm serve segments, triangles of
// the square and surfaces in the cube alike.
struct Vec3 {
    double x, y, z;
};
Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// Right-handed: z is positive when b lies counter-clockwise of a. The orientation checks below
// rest on this sign.
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double norm(const Vec3& a) {
    return std::sqrt(dot(a, a));
}

// P is stored by coordinate, then by point, so p[1][j] is the y of point j. Data with two P rows
// get z = 0.
Vec3 point(const PostData& d, int j) {
    const auto& p = d.getP();
    return {p[0][j], p[1][j], p.size() > 2 ? p[2][j] : 0.0};
}

// Input text for the helper processes, one number per line. Seventeen significant digits bring a
// double back unchanged, so the peer works on the very values the maker saw.
std::string numbers(const std::vector<double>& v) {
    std::ostringstream s;
    s.precision(17);
    for (double x : v)
        s << x << '\n';
    return s.str();
}

// The length of the chord 2x + y = c of the unit square.
double chord(double c) {
    // The line meets the four sides at up to four places. For c = 1.5 the candidates (0, 1.5) and
    // (1, -0.5) fall outside, and (0.75, 0) and (0.25, 1) remain, a chord of sqrt(1.25), about
    // 1.118.
    std::vector<Vec3> hits;
    // The slack of 1e-15 keeps a hit at a corner that rounding pushed just outside the square.
    auto add = [&](double x, double y) {
        if (x >= -1e-15 && x <= 1 + 1e-15 && y >= -1e-15 && y <= 1 + 1e-15)
            hits.push_back({x, y, 0});
    };
    add(0, c);
    add(1, c - 2);
    add(c / 2, 0);
    add((c - 1) / 2, 1);
    // The greatest distance of two hits is the chord even when a corner was hit from two sides, as
    // with c = 1, where (0, 1) is found twice. Fewer than two hits give 0.
    double best = 0;
    for (const Vec3& a : hits)
        for (const Vec3& b : hits)
            best = std::max(best, norm(a - b));
    return best;
}

// The area of the unit square where 2x + y <= c.
double below(double c) {
    // Left of a the full height counts, between a and b the height c - 2x, whose integral is cx -
    // x^2. For c = 1.5, a = 0.25 and b = 0.75, so the area is 0.25 + 0.5625 - 0.3125 = 0.5. The
    // clamps give 0 at c = 0 and 1 at c = 3.
    const double a = std::clamp((c - 1) / 2, 0.0, 1.0), b = std::clamp(c / 2, 0.0, 1.0);
    return a + (c * b - b * b) - (c * a - a * a);
}

// Per group: the summed segment lengths (two T rows) or triangle areas (three).
std::map<int, double> measures(const PostData& out) {
    // A group without elements gets no entry, so callers must check the size of the map or count
    // the key before they use at().
    std::map<int, double> m;
    const auto& t = out.getT();
    for (std::size_t e = 0; e < t[0].size(); ++e) {
        // The grouping belongs to the points; the first node speaks for the whole element, which
        // holds only while no element joins points of two groups.
        const int g = out.getGrouping()[t[0][e]];
        if (t.size() == 2)
            m[g] += norm(point(out, t[1][e]) - point(out, t[0][e]));
        else
            m[g] += 0.5 * norm(cross(point(out, t[1][e]) - point(out, t[0][e]),
                                     point(out, t[2][e]) - point(out, t[0][e])));
    }
    return m;
}

} // namespace

TEST(PostIsoMaker, LinesOfALinearFieldAreTheChordsOfTheSquare) {
    Env env;
    // The names refer to members of env, so what the calls write to prop and out is seen here, and
    // env has to outlive them.
    auto& [prop, run, out] = env;
    // D row 0 is the field that is cut and row 1 is x itself, so a value carried along to a new
    // point can be checked against that point's own coordinate.
    auto data = makerfixtures::square({Row::Linear, Row::X});
    PostIsoMaker maker(data);
    maker.makeIso(out, 5, {0, 1}, true, prop, run);

    const auto levels = prop.getVectorDouble("isolevels");
    ASSERT_EQ(levels.size(), 5u);
    // The field 0.25 + 2x + y runs from 0.25 to 3.25 on the square. Five levels split this range
    // into six equal steps of 0.5: 0.75, 1.25, 1.75, 2.25 and 2.75, the two ends left out.
    for (int k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(levels[k], 0.25 + (k + 1) * 3.0 / 6);
    // Two T rows mean segments. D has one row for the level and one for the interpolated x.
    ASSERT_EQ(out->getT().size(), 2u);
    ASSERT_EQ(out->getD().size(), 2u);
    const std::size_t n = out->getP()[0].size();
    EXPECT_EQ(out->getNPoints(), static_cast<int>(n));
    EXPECT_EQ(out->getNElemsT(), static_cast<int>(out->getT()[0].size()));
    // The group of a point is the index of its level, and the groups must not decrease along the
    // points. A linear field is met exactly by linear interpolation on an edge, so only rounding
    // separates the field at the point from its level.
    for (std::size_t j = 0; j < n; ++j) {
        const int k = out->getGrouping()[j];
        ASSERT_TRUE(k >= 0 && k < 5);
        if (j > 0) {
            EXPECT_LE(out->getGrouping()[j - 1], k);
        }
        const double x[2] = {out->getP()[0][j], out->getP()[1][j]};
        EXPECT_NEAR(makerfixtures::linear(x, 2), levels[k], 1e-12);
        // Compared without tolerance: the level itself is stored, not a value interpolated back
        // from the edge.
        EXPECT_EQ(out->getD()[0][j], levels[k]);
        EXPECT_NEAR(out->getD()[1][j], x[0], 1e-14);
    }
    // Higher values on the left of every segment.
    const auto& t = out->getT();
    // With the gradient (2, 1) and a segment (dx, dy), the z is dx - 2dy, the gradient's share
    // along the left normal (-dy, dx). From (0.25, 1) to (0.75, 0) it is 0.5 + 2 = 2.5. The strict
    // comparison also rejects segments of length zero.
    for (std::size_t e = 0; e < t[0].size(); ++e)
        EXPECT_GT(cross(point(*out, t[1][e]) - point(*out, t[0][e]), Vec3{2, 1, 0}).z, 0) << e;
    const auto lengths = measures(*out);
    ASSERT_EQ(lengths.size(), 5u);
    // chord() knows the line as 2x + y = c, so the constant 0.25 of the field comes off first:
    // level 1.75 becomes c = 1.5.
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(lengths.at(k), chord(levels[k] - 0.25), 1e-12) << k;

    // The bands between 0.25, the levels and 3.25: the areas between the chords.
    auto bands = std::make_shared<PostData>();
    maker.makeIsoFilled(bands, 5, {0, 1}, true, prop, run);
    // Five levels leave six bands, numbered from the lowest values up.
    const auto areas = measures(*bands);
    ASSERT_EQ(areas.size(), 6u);
    std::vector<double> bounds{0.25};
    bounds.insert(bounds.end(), levels.begin(), levels.end());
    bounds.push_back(3.25);
    // Band 0 lies between 0.25 and 0.75, so its area is below(0.5) - below(0) = 0.0625, the corner
    // triangle with legs 0.25 and 0.5.
    for (int b = 0; b < 6; ++b)
        EXPECT_NEAR(areas.at(b), below(bounds[b + 1] - 0.25) - below(bounds[b] - 0.25), 1e-12) << b;
    // A band's points may lie on its bounds, where interpolation rounds to either side, hence the
    // 1e-12 on both comparisons.
    for (std::size_t j = 0; j < bands->getP()[0].size(); ++j) {
        const int b = bands->getGrouping()[j];
        const double x[2] = {bands->getP()[0][j], bands->getP()[1][j]};
        const double f = makerfixtures::linear(x, 2);
        EXPECT_TRUE(f >= bounds[b] - 1e-12 && f <= bounds[b + 1] + 1e-12) << j;
        EXPECT_NEAR(bands->getD()[1][j], x[0], 1e-14);
    }
    // Every band triangle keeps the orientation of the square's (counter-clockwise).
    const auto& bt = bands->getT();
    // Zero is accepted here, unlike for the segments above, so a triangle collapsed to a line does
    // not fail the test.
    for (std::size_t e = 0; e < bt[0].size(); ++e)
        EXPECT_GE(cross(point(*bands, bt[1][e]) - point(*bands, bt[0][e]),
                        point(*bands, bt[2][e]) - point(*bands, bt[0][e]))
                      .z,
                  0);
}

TEST(PostIsoMaker, SurfacesOfALinearFieldAreTheSectionsOfTheCube) {
    Env env;
    auto& [prop, run, out] = env;
    auto data = makerfixtures::cube({Row::Linear});
    // The empty index list works on the only D row, and the result carries just the row of levels.
    PostIsoMaker(data).makeIso(out, 4, {}, false, prop, run);
    const auto levels = prop.getVectorDouble("isolevels");
    ASSERT_EQ(levels.size(), 4u);
    ASSERT_EQ(out->getT().size(), 3u);
    ASSERT_EQ(out->getD().size(), 1u);
    // Gradient of the fixture's linear field with its third coordinate, whose slope is 0.5.
    const Vec3 grad{2, 1, 0.5};
    for (std::size_t j = 0; j < out->getP()[0].size(); ++j) {
        const double x[3] = {out->getP()[0][j], out->getP()[1][j], out->getP()[2][j]};
        EXPECT_NEAR(makerfixtures::linear(x, 3), levels[out->getGrouping()[j]], 1e-12);
    }
    const auto& t = out->getT();
    // The triangle's normal has to point to the higher values. A triangle without area has a zero
    // normal and fails too.
    for (std::size_t e = 0; e < t[0].size(); ++e)
        EXPECT_GT(dot(cross(point(*out, t[1][e]) - point(*out, t[0][e]),
                            point(*out, t[2][e]) - point(*out, t[0][e])),
                      grad),
                  0)
            << e;
    const auto areas = measures(*out);
    for (int k = 0; k < 4; ++k) {
        // The plane's crossings of the twelve cube edges; their hull's area from scipy.
        std::vector<double> in{2, 1, 0.5, levels[k] - 0.25};
        // Three axes times four positions are the twelve edges: the two bits of c fix the other
        // coordinates. Axis 0 with c = 2 is the edge along x at y = 0, z = 1.
        for (int axis = 0; axis < 3; ++axis)
            for (int c = 0; c < 4; ++c) {
                double p[3];
                p[(axis + 1) % 3] = c & 1;
                p[(axis + 2) % 3] = (c >> 1) & 1;
                p[axis] = 0;
                const double at0 = makerfixtures::linear(p, 3);
                const double slope = axis == 0 ? 2 : axis == 1 ? 1 : 0.5;
                // The field is linear along the edge, so the crossing is one division. On axis 1
                // with c = 1 the edge starts at x = 0, z = 1 with the value 0.75; a level of 1.25
                // is met at s = 0.5.
                const double s = (levels[k] - at0) / slope;
                // Both ends count, so a plane through a corner adds that corner once per edge
                // meeting there. Such repeats do not change the area of the hull.
                if (s < 0 || s > 1)
                    continue;
                p[axis] = s;
                // The crossings follow the plane's three coefficients and its right-hand side as
                // plain triples, so their number follows from the length of the input.
                in.insert(in.end(), p, p + 3);
            }
        const auto hull = makercheck::run("hull", numbers(in));
        ASSERT_EQ(hull.values.size(), 1u) << hull.text;
        EXPECT_NEAR(areas.at(k), hull.values[0], 1e-12 * hull.values[0]) << k;
    }
}

TEST(PostIsoMaker, TheQuadraticFieldAgreesWithMatplotlib) {
    Env env;
    auto& [prop, run, out] = env;
    auto data = makerfixtures::square({Row::Quadratic});
    PostIsoMaker maker(data);
    const int n = 7;
    maker.makeIso(out, n, {0}, false, prop, run);
    const auto lengths = measures(*out);
    auto bands = std::make_shared<PostData>();
    qnbase::Prop prop2;
    // A second Prop keeps the levels of the two calls apart, so that they can be compared below.
    maker.makeIsoFilled(bands, n, {0}, false, prop2, run);
    const auto areas = measures(*bands);
    EXPECT_EQ(prop.getVectorDouble("isolevels"), prop2.getVectorDouble("isolevels"));
    // For filled output the first D row holds the number of the band, where the line output holds
    // the level.
    for (std::size_t j = 0; j < bands->getP()[0].size(); ++j)
        EXPECT_EQ(bands->getD()[0][j], bands->getGrouping()[j]);
    // The bands together must cover the unit square once: a gap or an overlap would move the sum
    // away from 1.
    double total = 0;
    for (const auto& [band, area] : areas)
        total += area;
    EXPECT_NEAR(total, 1.0, 1e-12);

    // The order of the input is fixed by the peer: number of points, x and y by point, number of
    // triangles, three nodes by triangle, the field, number of levels, levels. T is stored by
    // corner, so it is read across its rows here.
    std::vector<double> in{static_cast<double>(data->getP()[0].size())};
    for (std::size_t j = 0; j < data->getP()[0].size(); ++j) {
        in.push_back(data->getP()[0][j]);
        in.push_back(data->getP()[1][j]);
    }
    in.push_back(static_cast<double>(data->getT()[0].size()));
    for (std::size_t e = 0; e < data->getT()[0].size(); ++e)
        for (int r = 0; r < 3; ++r)
            in.push_back(data->getT()[r][e]);
    in.insert(in.end(), data->getD()[0].begin(), data->getD()[0].end());
    const auto levels = prop.getVectorDouble("isolevels");
    in.push_back(n);
    in.insert(in.end(), levels.begin(), levels.end());
    const auto peer = makercheck::run("contour", numbers(in));
    // The skip comes after the checks that need no peer, so those still count where matplotlib is
    // absent.
    if (peer.status == 77)
        GTEST_SKIP() << "matplotlib is not installed";
    // The answer is n line lengths followed by n + 1 band areas, fifteen numbers for n = 7.
    ASSERT_EQ(peer.values.size(), static_cast<std::size_t>(2 * n + 1)) << peer.text;
    // A level without segments counts as length 0. The tolerance is relative, so where the peer
    // says 0 only an exact 0 passes.
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(lengths.count(k) ? lengths.at(k) : 0.0, peer.values[k], 1e-10 * peer.values[k])
            << "level " << k;
    // Band b stands at n + b: band 0 at index 7, the last one at index 14.
    for (int b = 0; b <= n; ++b)
        EXPECT_NEAR(areas.count(b) ? areas.at(b) : 0.0, peer.values[n + b], 1e-10 * peer.values[n + b])
            << "band " << b;
}

TEST(PostIsoMaker, FaultsAreRefusedBeforeAnythingIsWritten) {
    Env env;
    auto& [prop, run, out] = env;
    // One fault: change spoils fresh data, and the arguments or the data lead to the failure named
    // by key. A null array means that no array name is checked.
    struct Case {
        const char* name;
        std::function<void(PostData&)> change;
        int n;
        std::vector<int> indices;
        bool filled;
        const char* key;
        const char* array;
    };
    // The largest int less one, so that even the number of groups it implies, value + 1, still
    // fits an int and cannot be caught by a negative sum.
    const int big = std::numeric_limits<int>::max() - 1;
    const std::vector<Case> cases{
        {"short P row", [](PostData& d) { d.getP()[1].pop_back(); }, 3, {}, false, "Invalid_post_data", "P"},
        {"short T row", [](PostData& d) { d.getT()[2].pop_back(); }, 3, {}, false, "Invalid_post_data", "T"},
        {"negative node", [](PostData& d) { d.getT()[1][7] = -1; }, 3, {}, true, "Invalid_post_data", "T"},
        {"node past the points",
         [](PostData& d) { d.getT()[0][3] = 441; },
         3,
         {},
         false,
         "Invalid_post_data",
         "T"},
        {"grouping of another length",
         [](PostData& d) { d.getGrouping().pop_back(); },
         3,
         {},
         false,
         "Invalid_post_data",
         "grouping"},
        {"grouping value near 2^31",
         [big](PostData& d) { d.getGrouping()[5] = big; },
         3,
         {},
         true,
         "Invalid_post_data",
         "grouping"},
        {"negative grouping value",
         [](PostData& d) { d.getGrouping()[0] = -1; },
         3,
         {},
         false,
         "Invalid_post_data",
         "grouping"},
        {"short D row", [](PostData& d) { d.getD()[1].pop_back(); }, 3, {}, false, "Invalid_post_data", "D"},
        {"segments",
         [](PostData& d) { d.getT().pop_back(); },
         3,
         {},
         false,
         "Unsupported_plot_operation",
         nullptr},
        {"no levels", [](PostData&) {}, 0, {}, false, "Invalid_function_argument", nullptr},
        {"levels past 10^6", [](PostData&) {}, 1000001, {}, true, "Invalid_function_argument", nullptr},
        {"negative row", [](PostData&) {}, 3, {-1}, false, "Invalid_function_argument", nullptr},
        {"row past D", [](PostData&) {}, 3, {2}, true, "Invalid_function_argument", nullptr},
        {"interpolated row past D", [](PostData&) {}, 3, {0, 5}, false, "Invalid_function_argument", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh data for each case, since the previous change would otherwise still be in it.
        auto data = makerfixtures::square({Row::Linear, Row::X});
        c.change(*data);
        // The mark 7.0 shows a write: out must still hold exactly this row after the refusal.
        out->getP().assign(1, PostData::DoubleVec{7.0});
        qnbase::Prop p;
        // Built outside the try block, so the spoiled data must pass the constructor and be
        // refused by the call itself.
        PostIsoMaker maker(data);
        try {
            if (c.filled)
                maker.makeIsoFilled(out, c.n, c.indices, true, p, run);
            else
                maker.makeIso(out, c.n, c.indices, true, p, run);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), c.key);
            EXPECT_EQ(e.getFile(0), "postisomaker");
            // Faults of the data also name the array. The parameter only has to begin with the
            // name, since rfind from position 0 tests a prefix.
            if (c.array) {
                EXPECT_EQ(e.getParamFirst(0, 0), "Array");
                EXPECT_EQ(e.getParamSecond(0, 0).rfind(c.array, 0), 0u) << e.getParamSecond(0, 0);
            }
        }
        EXPECT_EQ(out->getP(), PostData::Rows(1, PostData::DoubleVec{7.0}));
        EXPECT_FALSE(p.got("isolevels"));
    }
    // The cube is valid input for surfaces, as the test above shows; only the filled form is
    // refused for it.
    auto cube = makerfixtures::cube({Row::Linear});
    makercheck::expectKey("Unsupported_plot_operation", "postisomaker",
                          [&] { PostIsoMaker(cube).makeIsoFilled(out, 2, {}, false, prop, run); });
}

TEST(PostIsoMaker, TheFieldItselfMayTakeTheResult) {
    Env env;
    auto& [prop, run, out] = env;
    auto data = makerfixtures::square({Row::Linear});
    // The reference has to come first, because the next call overwrites the field it reads.
    PostIsoMaker(data).makeIso(out, 3, {}, false, prop, run);
    // Source and target are the same object here, so writing the result before the input has been
    // used up would change it.
    PostIsoMaker(data).makeIso(data, 3, {}, false, prop, run);
    EXPECT_EQ(data->getP(), out->getP());
    EXPECT_EQ(data->getT(), out->getT());
    EXPECT_EQ(data->getD(), out->getD());
}

TEST(PostIsoMaker, NonFiniteValuesLeaveTheirElementsOut) {
    Env env;
    auto& [prop, run, out] = env;
    auto data = makerfixtures::square({Row::Linear}, 2);
    auto clean = makerfixtures::square({Row::Linear}, 2);
    // The corner of the maximum: its two triangles of cell (1, 1) drop out, the levels come
    // from the other values.
    data->getD()[0][8] = std::nan("");
    // Only one level, the middle of the finite range: 0.25 to 2.75 gives 1.5. Had the corner's
    // 3.25 counted, it would be 1.75.
    PostIsoMaker(data).makeIso(out, 1, {}, false, prop, run);
    const double top = 0.25 + 2 * 1 + 0.5; // the largest finite value, at (1, 0.5)
    EXPECT_DOUBLE_EQ(prop.getVectorDouble("isolevels")[0], 0.25 + (top - 0.25) / 2);
    for (double v : out->getD()[0])
        EXPECT_TRUE(std::isfinite(v));
    // Strict comparisons, so points on the border of the cell are allowed; they also belong to its
    // neighbours.
    for (std::size_t e = 0; e < out->getT()[0].size(); ++e)
        for (int r = 0; r < 2; ++r)
            EXPECT_FALSE(point(*out, out->getT()[r][e]).x > 0.5 && point(*out, out->getT()[r][e]).y > 0.5);
}

TEST(PostIsoMaker, ACancelEndsALatchedOrWorkingCall) {
    Env env;
    auto& [prop, run, out] = env;
    auto& rec = qnpost::standin::recorder();
    auto data = makerfixtures::square({Row::Linear});
    PostIsoMaker maker(data);
    run.initRun(nullptr, nullptr, false, true);
    // Set before the thread starts, or the call could run through without being held.
    rec.latch("makeIso");
    std::string key;
    // The held call blocks, so it needs a thread of its own. The exception is caught there,
    // because one that leaves a thread's function ends the program.
    std::thread t([&] {
        try {
            maker.makeIso(out, 3, {}, false, prop, run);
        } catch (const qnbase::Exception& e) {
            key = e.getMessage(0);
        }
    });
    // Waiting first makes sure that the cancel meets a call already under way and not one still to
    // come.
    ASSERT_TRUE(rec.waitLatched("makeIso", 1, std::chrono::seconds(10)));
    run.cancel();
    t.join();
    // The key is written by the other thread and may be read only after the join.
    EXPECT_EQ(key.substr(0, 8), "<CANCEL>");
    // Cancelled before the call: the work stops at its first look at the flag.
    EXPECT_THROW(maker.makeIsoFilled(out, 3, {}, false, prop, run), qnbase::CancelException);
    // Neither of the cancelled calls may leave points or levels behind.
    EXPECT_TRUE(out->getP().empty());
    EXPECT_FALSE(prop.got("isolevels"));
}

TEST(PostIsoMaker, CallsAreLoggedWithTheirArguments) {
    Env env;
    auto& [prop, run, out] = env;
    auto data = makerfixtures::square({Row::Linear, Row::X});
    PostIsoMaker maker(data);
    maker.clear();
    maker.makeIso(out, 2, {0, 1}, true, prop, run);
    maker.makeIsoFilled(out, 1, {}, false, prop, run);
    const auto log = qnpost::standin::recorder().entries();
    // The constructor and clear() are logged like the two working calls. An entry left over from
    // earlier work would shift the numbers below.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].op + "(" + log[0].args + ")", "PostIsoMaker(#1)");
    EXPECT_EQ(log[1].op + "(" + log[1].args + ")", "clear(#2)");
    // Objects are numbered as they first appear: the data #1, the maker #2, then out, prop and run
    // as #3 to #5. The next call shows the same numbers for the same objects.
    EXPECT_EQ(log[2].op + "(" + log[2].args + ")", "makeIso(#2, #3, 2, [0, 1], true, #4, #5)");
    EXPECT_EQ(log[3].op + "(" + log[3].args + ")", "makeIsoFilled(#2, #3, 1, [], false, #4, #5)");
    EXPECT_FALSE(log[2].runnable);
}
