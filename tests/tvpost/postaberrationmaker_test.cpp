// Tests of PostAberrationMaker: its terms against hand values and written-out formulas, the
// fit of a known wavefront, the fit of noisy data against numpy's lstsq, masked series, and
// its refusals.
#include "postaberrationmaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "exception.h"
#include "makercheck.h"
#include "opticsfixtures.h"
#include "standinrecorder.h"

namespace {

using makercheck::thrownKey;

// An empty list gives an array of length zero, which is how the refusal test passes a pupil
// without a radius.
Array<double, 1> arr(std::initializer_list<double> v) {
    Array<double, 1> a(static_cast<std::int64_t>(v.size()));
    std::int64_t i = 0;
    for (double x : v) a(i++) = x;
    return a;
}

// What the oracle script prints, line by line.
std::vector<std::string> oracle(const std::string& args) {
    // The exit status is not looked at. A run that fails returns fewer lines, or none, so a caller
    // must compare the number of lines with what it expects before it indexes them.
    std::vector<std::string> lines;
    const std::string command = std::string("/usr/bin/python3 ") + TV_TVPOST_TEST_DIR + "/opticscheck.py " + args;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::string text;
        std::size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
        pclose(p);
        // Lines are split only after the whole output is gathered, since a 4096-byte read may end
        // in the middle of a number.
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
}


}  // namespace

TEST(PostAberrationMaker, FirstSixTermsTakeTheirHandValues) {
    // (x, y) = (0.3, 0.4): rho 0.5, cos 0.6, sin 0.8.
    const double s3 = std::sqrt(3.0), s6 = std::sqrt(6.0);
    // With cos 2t = 0.36 - 0.64 = -0.28 and sin 2t = 2 x 0.6 x 0.8 = 0.96, terms 5 and 6 are
    // sqrt(6) x 0.25 x 0.96 = 0.24 sqrt(6) and sqrt(6) x 0.25 x -0.28 = -0.07 sqrt(6). Term 4 is
    // sqrt(3) x (2 x 0.25 - 1).
    const double expected[] = {1, 0.6, 0.8, -s3 / 2, s6 * 0.24, s6 * -0.07};
    for (int j = 1; j <= 6; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(PostAberrationMaker::term(j, 0.3, 0.4), expected[j - 1], 1e-15);
    }
    // On the rim at theta = 0 the cosine terms of Noll's table are sqrt(n + 1) x 2^(m > 0).
    EXPECT_NEAR(PostAberrationMaker::term(4, 1, 0), s3, 1e-15);
    EXPECT_NEAR(PostAberrationMaker::term(6, 1, 0), s6, 1e-15);
    EXPECT_NEAR(PostAberrationMaker::term(5, 1, 0), 0, 1e-15);
}

TEST(PostAberrationMaker, TermsMatchTheWrittenOutTableAndTheirRimValues) {
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int k = 0; k < 50; ++k) {
        // The factor 0.7 keeps every draw inside the disc without a rejection loop: the farthest
        // corner is at 0.7 x sqrt(2), about 0.99.
        const double x = u(gen) * 0.7, y = u(gen) * 0.7;
        for (int j = 1; j <= 15; ++j) {
            SCOPED_TRACE(j);
            EXPECT_NEAR(PostAberrationMaker::term(j, x, y), opticsfix::nollTermXY(j, x, y), 1e-13);
        }
    }
    // Orders 0 to n hold (n + 1)(n + 2) / 2 terms, so order 20 gives 21 x 22 / 2 = 231, the upper
    // end of the loop below.
    EXPECT_EQ(PostAberrationMaker::termCount(20), 231);
    // On the rim at theta = 0, R_n^m(1) = 1: cosine and radial terms equal their normalisation,
    // sine terms vanish, up to the highest order.
    for (int j = 1; j <= 231; ++j) {
        SCOPED_TRACE(j);
        // Noll's (n, m) of j in closed form.
        const int n = static_cast<int>(std::sqrt(2.0 * j - 1) + 0.5) - 1;
        // The integer divisions are needed, as they give neighbouring j the same m. For j = 8, n
        // is int(3.87 + 0.5) - 1 = 3 and m = 2 x ((18 - 12) / 4) - 1 = 1; for j = 9, n is 3 again
        // and m = 2 x ((20 - 12) / 4) - 1 = 3.
        const int m = n % 2 == 0 ? 2 * ((2 * j + 1 - n * (n + 1)) / 4) : 2 * ((2 * (j + 1) - n * (n + 1)) / 4) - 1;
        // For m > 0 an even j is a cosine term and an odd j a sine term: j = 8 gives sqrt(8), j =
        // 9 gives 0.
        const double want = m == 0 ? std::sqrt(n + 1.0) : (j % 2 == 0 ? std::sqrt(2.0 * (n + 1)) : 0.0);
        EXPECT_NEAR(PostAberrationMaker::term(j, 1, 0), want, 1e-9);
    }
    // The highest term stays bounded by its normalisation on the disc.
    EXPECT_LE(std::abs(PostAberrationMaker::term(231, 0.99, 0.05)), std::sqrt(42.0) + 1e-9);
}

TEST(PostAberrationMaker, FitRecoversTheWavefrontsCoefficients) {
    struct Case {
        const char* name;
        int order;
        double cx, cy, radius;
    };
    // The fixture computes the wavefront in unit-disc coordinates and only then shifts and scales
    // the points, so the shifted pupil must give the same coefficients as the unit disc. Order 8
    // has 45 terms, 30 more than the wavefront holds.
    const Case cases[] = {{"unit disc, order 4", 4, 0, 0, 1}, {"shifted pupil, order 4", 4, 2, -1, 3},
                          {"unit disc, order 8", 8, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pd = opticsfix::wavefrontData(500, c.cx, c.cy, c.radius);
        PostAberrationMaker maker(pd);
        maker.zernikeCoeffs(c.order, 0, arr({c.cx, c.cy}), arr({c.radius}));
        const auto& got = maker.coefficients();
        ASSERT_EQ(got.size(), static_cast<std::size_t>(PostAberrationMaker::termCount(c.order)));
        for (std::size_t j = 0; j < got.size(); ++j) {
            // Terms 16 and up are not in the wavefront, so their fitted coefficients must come out
            // as zero.
            const double want = j < 15 ? opticsfix::wavefrontCoeffs()[j] : 0.0;
            EXPECT_NEAR(got[j], want, 1e-10) << "term " << j + 1;
        }
    }
}

TEST(PostAberrationMaker, PointsOutsideThePupilAndNaNValuesAreLeftOut) {
    auto pd = opticsfix::wavefrontData();
    // Points outside the pupil carry values that would spoil the fit.
    for (int k = 0; k < 40; ++k) {
        // Every P and D row grows by one value per point, because rows of unequal length are
        // refused as inconsistent data. With x from 1.5 to 1.89, all 40 points lie outside the
        // unit disc.
        pd->getP()[0].push_back(1.5 + 0.01 * k);
        pd->getP()[1].push_back(0.2);
        pd->getP()[2].push_back(1);
        pd->getD()[0].push_back(1e6);
        pd->getD()[1].push_back(0);
    }
    // Point 3 lies inside the pupil, so only its NaN value can exclude it; 499 usable points
    // remain for 15 terms.
    pd->getD()[0][3] = std::nan("");
    PostAberrationMaker maker(pd);
    maker.zernikeCoeffs(4, 0, arr({0, 0}), arr({1}));
    for (int j = 0; j < 15; ++j) EXPECT_NEAR(maker.coefficients()[j], opticsfix::wavefrontCoeffs()[j], 1e-10);
}

TEST(PostAberrationMaker, NoisyFitEqualsNumpyLstsq) {
    auto pd = opticsfix::wavefrontData(1000, 0.5, 0.25, 2, 11);
    std::mt19937_64 gen(5);
    std::normal_distribution<double> noise(0, 0.05);
    for (auto& v : pd->getD()[0]) v += noise(gen);
    // The process number keeps test processes that run at the same time from sharing the file.
    const std::string path = testing::TempDir() + "/zernike_noisy" + std::to_string(::getpid()) + ".txt";
    {
        // The stream lives in a block of its own, so that the file is flushed and closed before
        // the script reads it.
        std::ofstream out(path);
        // Seventeen significant digits bring a double back exactly, so rounding in the text adds
        // nothing to the difference between the two fits.
        out.precision(17);
        // The points are written in pupil units, (x - 0.5) / 2 and (y - 0.25) / 2, since the
        // script's command line carries neither centre nor radius.
        for (std::size_t i = 0; i < pd->getP()[0].size(); ++i)
            out << (pd->getP()[0][i] - 0.5) / 2 << " " << (pd->getP()[1][i] - 0.25) / 2 << " " << pd->getD()[0][i]
                << "\n";
    }
    // These orders have 15, 36 and 231 terms, all well below the 1000 points.
    for (int order : {4, 7, 20}) {
        SCOPED_TRACE(order);
        PostAberrationMaker maker(pd);
        maker.zernikeCoeffs(order, 0, arr({0.5, 0.25}), arr({2}));
        const std::vector<std::string> want = oracle("lstsq " + path + " " + std::to_string(order));
        ASSERT_EQ(want.size(), maker.coefficients().size());
        for (std::size_t j = 0; j < want.size(); ++j)
            EXPECT_NEAR(maker.coefficients()[j], std::stod(want[j]), 1e-9) << "term " << j + 1;
    }
    std::remove(path.c_str());
}

TEST(PostAberrationMaker, CopyAndMaskedSeriesEqualPartialSums) {
    auto pd = opticsfix::wavefrontData();
    PostAberrationMaker maker(pd);
    maker.zernikeCoeffs(4, 0, arr({0, 0}), arr({1}));

    auto coeffs = std::make_shared<PostData>();
    // The target starts with three rows of four nines, so the checks below show that the copy
    // replaces rows and lengths instead of appending or overwriting in place.
    coeffs->getD().assign(3, PostData::DoubleVec(4, 9.0));
    maker.copyZernikeCoeffs(coeffs);
    ASSERT_EQ(coeffs->getD().size(), 1u);
    ASSERT_EQ(coeffs->getD()[0].size(), 15u);
    for (int j = 0; j < 15; ++j) EXPECT_EQ(coeffs->getD()[0][j], maker.coefficients()[j]);
    EXPECT_EQ(coeffs->getNData(), 1);

    // Evaluation points: a pupil of centre (1, 1) and radius 2, some points outside it.
    auto at = std::make_shared<PostData>();
    // In pupil units the first four points are (0, 0), (0.5, 0.25), (-0.5, -0.5) and (0.95, 0.1),
    // all inside; the last two lie 1.25 from the centre and must become NaN.
    const std::vector<std::pair<double, double>> pts{{1, 1}, {2, 1.5}, {0, 0}, {2.9, 1.2}, {3.5, 1}, {1, -1.5}};
    at->getP().assign(2, PostData::DoubleVec());
    for (auto [x, y] : pts) {
        at->getP()[0].push_back(x);
        at->getP()[1].push_back(y);
    }
    // Row 1 takes the result; row 0 keeps its -1 to show that no other row is written.
    at->getD().assign(2, PostData::DoubleVec(pts.size(), -1.0));

    struct Case {
        const char* name;
        int a;
        std::vector<bool> mask;
        std::vector<int> terms;  // the terms that the sum takes
    };
    std::vector<int> all(15), first6{1, 2, 3, 4, 5, 6};
    for (int j = 0; j < 15; ++j) all[j] = j + 1;
    // With an empty mask, a = 0 takes every kept term and a = 6 the first six. A mask picks terms
    // by position, and terms past its end are left out. A positive a also cuts the mask: a = 4
    // with six flags leaves terms 2, 3 and 4.
    const Case cases[] = {
        {"every term", 0, {}, all},
        {"terms 1 to 6", 6, {}, first6},
        {"mask 1, 3", -1, {true, false, true}, {1, 3}},
        {"mask within a", 4, {false, true, true, true, true, true}, {2, 3, 4}},
        {"empty mask, a = 15", 15, {}, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call gets a copy, so the case's own mask remains as the reference for the check that
        // the argument comes back unchanged.
        std::vector<bool> mask = c.mask;
        // The coefficients were fitted on the unit disc but are evaluated on another pupil, given
        // as centre x, centre y and radius; they depend only on the normalised coordinates.
        maker.zernikeInterp(at, c.a, 1, mask, arr({1, 1, 2}));
        EXPECT_EQ(mask, c.mask);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const double u = (pts[i].first - 1) / 2, v = (pts[i].second - 1) / 2;
            const double got = at->getD()[1][i];
            if (u * u + v * v > 1) {
                EXPECT_TRUE(std::isnan(got)) << i;
                continue;
            }
            double want = 0;
            for (int j : c.terms) want += maker.coefficients()[j - 1] * opticsfix::nollTermXY(j, u, v);
            EXPECT_NEAR(got, want, 1e-12) << i;
        }
        for (double x : at->getD()[0]) EXPECT_EQ(x, -1.0);
    }
}

TEST(PostAberrationMaker, RefusalsComeBeforeAnythingChanges) {
    auto pd = opticsfix::wavefrontData();
    PostAberrationMaker maker(pd);
    // One successful fit of order 2 leaves six terms, so that a refused call has something to
    // spoil and a = 7 is one past the end.
    maker.zernikeCoeffs(2, 0, arr({0, 0}), arr({1}));
    // This has to be a copy: a reference would compare the maker's coefficients with themselves.
    const std::vector<double> kept = maker.coefficients();
    auto target = opticsfix::wavefrontData(20);
    const PostData::Rows before = target->getD();
    const double nan = std::nan("");

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* key;
    };
    std::vector<bool> noMask;
    // The lambdas capture by reference and run only in the loop at the end, so the order-4 case
    // sees the points that are added to pd after this table.
    const Case cases[] = {
        {"order 21", [&] { maker.zernikeCoeffs(21, 0, arr({0, 0}), arr({1})); }, "Invalid_function_argument"},
        {"order -1", [&] { maker.zernikeCoeffs(-1, 0, arr({0, 0}), arr({1})); }, "Invalid_function_argument"},
        {"row 2 of 2", [&] { maker.zernikeCoeffs(2, 2, arr({0, 0}), arr({1})); }, "Invalid_function_argument"},
        {"row -1", [&] { maker.zernikeCoeffs(2, -1, arr({0, 0}), arr({1})); }, "Invalid_function_argument"},
        {"centre of one value", [&] { maker.zernikeCoeffs(2, 0, arr({0}), arr({1})); }, "Invalid_function_argument"},
        {"no radius", [&] { maker.zernikeCoeffs(2, 0, arr({0, 0}), arr({})); }, "Invalid_function_argument"},
        {"radius 0", [&] { maker.zernikeCoeffs(2, 0, arr({0, 0}), arr({0})); }, "Invalid_function_argument"},
        {"radius NaN", [&] { maker.zernikeCoeffs(2, 0, arr({0, 0}), arr({nan})); }, "Invalid_function_argument"},
        {"centre NaN", [&] { maker.zernikeCoeffs(2, 0, arr({nan, 0}), arr({1})); }, "Invalid_function_argument"},
        {"14 points in the pupil for 15 terms",
         [&] { maker.zernikeCoeffs(4, 0, arr({100, 100}), arr({1})); }, "Too_few_points_for_Zernike_fit"},
        {"interp past the kept terms", [&] { maker.zernikeInterp(target, 7, 0, noMask, arr({0, 0, 1})); },
         "Invalid_function_argument"},
        {"interp row 2", [&] { maker.zernikeInterp(target, 0, 2, noMask, arr({0, 0, 1})); },
         "Invalid_function_argument"},
        {"interp pupil of two values", [&] { maker.zernikeInterp(target, 0, 0, noMask, arr({0, 0})); },
         "Invalid_function_argument"},
        {"interp radius -1", [&] { maker.zernikeInterp(target, 0, 0, noMask, arr({0, 0, -1})); },
         "Invalid_function_argument"},
    };
    // 14 points near (100, 100) for the order-4 case.
    for (int k = 0; k < 14; ++k) {
        // The last point is (100.65, 99.49), still within 1 of (100, 100), while the fixture's 500
        // points are far away. That leaves 14 points for 15 terms. The other cases are refused for
        // their arguments, so these points do not matter to them.
        pd->getP()[0].push_back(100 + 0.05 * k);
        pd->getP()[1].push_back(100 - 0.03 * k * k / 10.0);
        pd->getP()[2].push_back(1);
        pd->getD()[0].push_back(k);
        pd->getD()[1].push_back(0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownKey(c.call), std::string(c.key) + "@postaberrationmaker");
        // Checked after each case, so a change is reported under the name of the call that made
        // it.
        EXPECT_EQ(maker.coefficients(), kept);
        EXPECT_EQ(target->getD(), before);
    }
}

TEST(PostAberrationMaker, DependentTermsAreRefused) {
    // Twenty points on one line through the centre: tilt in y is x-tilt's multiple.
    auto pd = std::make_shared<PostData>();
    pd->getP().assign(2, PostData::DoubleVec());
    pd->getD().assign(1, PostData::DoubleVec());
    for (int k = 0; k < 20; ++k) {
        // Nineteen of the twenty points are in the pupil (the first has a radius just above 1),
        // plenty for the three terms of order 1. The refusal therefore has to come from the
        // dependence of the terms, not from the count.
        pd->getP()[0].push_back(-0.9 + 0.09 * k);
        pd->getP()[1].push_back(0.5 * (-0.9 + 0.09 * k));
        pd->getD()[0].push_back(k);
    }
    PostAberrationMaker maker(pd);
    EXPECT_EQ(thrownKey([&] { maker.zernikeCoeffs(1, 0, arr({0, 0}), arr({1})); }),
              "Too_few_points_for_Zernike_fit@postaberrationmaker");
    EXPECT_TRUE(maker.coefficients().empty());
}

TEST(PostAberrationMaker, InconsistentResultDataAreRefused) {
    struct Case {
        const char* name;
        std::function<void(PostData&)> spoil;
    };
    // Each case breaks one rule on data of 20 points. Valid indices are 0 to 19, so 20 is the
    // first bad one, and the groupings with a bad value have the right length, so that only the
    // value can be the cause.
    const Case cases[] = {
        {"one P row", [](PostData& p) { p.getP().resize(1); }},
        {"P rows of unequal length", [](PostData& p) { p.getP()[1].pop_back(); }},
        {"short D row", [](PostData& p) { p.getD()[1].pop_back(); }},
        {"grouping of another length", [](PostData& p) { p.getGrouping().assign(3, 0); }},
        {"grouping value past the points", [](PostData& p) { p.getGrouping().assign(20, 0); p.getGrouping()[7] = 20; }},
        {"negative grouping value", [](PostData& p) { p.getGrouping().assign(20, 0); p.getGrouping()[2] = -1; }},
        {"T index past the points", [](PostData& p) { p.getT().assign(3, PostData::IntVec{0, 1, 20}); }},
        {"T rows of unequal length", [](PostData& p) { p.getT() = {{0, 1}, {1, 2}, {2}}; }},
    };
    std::vector<bool> noMask;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pd = opticsfix::wavefrontData(20);
        c.spoil(*pd);
        // Taken after the spoiling, which itself may shorten a D row.
        const PostData::Rows before = pd->getD();
        // The constructor runs outside thrownKey, so it must accept inconsistent data; the refusal
        // is expected from the calls.
        PostAberrationMaker maker(pd);
        EXPECT_EQ(thrownKey([&] { maker.zernikeCoeffs(1, 0, arr({0, 0}), arr({1})); }),
                  "Invalid_post_data@postaberrationmaker");
        // The maker holds no coefficients here, as the fit was refused, yet the failure expected
        // is the one about the data.
        EXPECT_EQ(thrownKey([&] { maker.zernikeInterp(pd, 0, 1, noMask, arr({0, 0, 1})); }),
                  "Invalid_post_data@postaberrationmaker");
        EXPECT_EQ(pd->getD(), before);
    }
}

TEST(PostAberrationMaker, CallsAreLoggedWithTheirArguments) {
    auto pd = opticsfix::wavefrontData(30);
    auto out = opticsfix::wavefrontData(5);
    auto& rec = qnpost::standin::recorder();
    // The reset comes right before the constructor, so that object numbers start at #1 with pd.
    rec.reset();
    PostAberrationMaker maker(pd);
    maker.zernikeCoeffs(1, 0, arr({0, 0.5}), arr({2}));
    maker.copyZernikeCoeffs(out);
    std::vector<bool> mask{true, false, true};
    maker.zernikeInterp(pd, 2, 1, mask, arr({0, 0, 1}));
    const auto entries = rec.entries();
    // The constructor and the three calls make one entry each. Objects are numbered as they first
    // appear: pd is #1, the maker #2, out #3, and pd is #1 again in the last call.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].op + "(" + entries[0].args + ")", "PostAberrationMaker(#1)");
    EXPECT_EQ(entries[1].op, "zernikeCoeffs");
    EXPECT_EQ(entries[1].args,
              "#2, 1, 0, [0=0x0000000000000000, 0.5=0x3FE0000000000000], [2=0x4000000000000000]");
    EXPECT_EQ(entries[2].op + "(" + entries[2].args + ")", "copyZernikeCoeffs(#2, #3)");
    EXPECT_EQ(entries[3].op, "zernikeInterp");
    // The first 33 characters reach exactly to the mask's closing bracket; the pupil after it is
    // not compared.
    EXPECT_EQ(entries[3].args.substr(0, 33), "#2, #1, 2, 1, [true, false, true]");
}
