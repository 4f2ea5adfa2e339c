// Tests of PostSpotDiagramMaker: its annotations against numpy's (centroids, extremes, spot
// sizes, local coordinates), the spot and row choice of the second constructor, the update of
// coordinates, and its refusals.
#include "postspotdiagrammaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "exception.h"
#include "makercheck.h"
#include "opticsfixtures.h"
#include "standinrecorder.h"

namespace {

using makercheck::thrownKey;

// Splits the script's text into rows of numbers. An empty line yields an empty row, so the
// position of a row stays the position of its line, which expectAnnotations() relies on.
std::vector<std::vector<double>> numberLines(const std::string& text) {
    std::vector<std::vector<double>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<double> row;
        // The label of the last line is dropped. stod also reads nan, which the script gives for
        // undefined values, and throws on other words.
        for (std::string w; words >> w;)
            if (w != "local") row.push_back(std::stod(w));
        out.push_back(row);
    }
    return out;
}

// The oracle's lines for points (spot, x, y) and the maker's parameters.
std::vector<std::vector<double>> oracle(const std::vector<opticsfix::SpotPoint>& pts, double a, double b, double c,
                                        double d, bool f1, bool f2) {
    // The process id keeps test processes that run at the same time from overwriting each other's
    // points.
    const std::string path = testing::TempDir() + "/spots" + std::to_string(::getpid()) + ".txt";
    {
        // The inner block closes the file, so its text is complete on disk before the script opens
        // it.
        std::ofstream out(path);
        out.precision(17);
        for (const auto& p : pts) out << p.spot << " " << p.x << " " << p.y << "\n";
    }
    std::ostringstream args;
    args.precision(17);
    // Flags are printed as 0 or 1, and the numbers with 17 digits, so the script computes with the
    // same doubles as the maker.
    args << "spots " << path << " " << a << " " << b << " " << c << " " << d << " " << f1 << " " << f2;
    const std::string command = std::string("/usr/bin/python3 ") + TV_TVPOST_TEST_DIR + "/opticscheck.py " + args.str();
    std::string text;
    // If the command cannot be started the text stays empty, and the row count checked in
    // expectAnnotations() fails instead of the comparison passing unnoticed.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
        pclose(p);
    }
    std::remove(path.c_str());
    return numberLines(text);
}

// NaN needs its own branch: it compares unequal to itself, so EXPECT_NEAR would fail even where
// both sides are NaN.
void expectSame(double got, double want, const char* what) {
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
    else
        EXPECT_NEAR(got, want, 1e-12) << what;
}

// Every annotation of maker against the oracle's lines (one per spot, then the local line).
void expectAnnotations(PostSpotDiagramMaker& maker, const std::vector<std::vector<double>>& want) {
    const int spots = maker.spotCount();
    // An assertion, since the loops below index want by spot and would run past its end if the
    // script had failed.
    ASSERT_EQ(want.size(), static_cast<std::size_t>(spots) + 1);
    // Mode 0 gives the means in local coordinates and mode 1 the global ones; the empty list asks
    // for each spot.
    const auto local = maker.getAnnotationAverage({}, 0);
    const auto global = maker.getAnnotationAverage({}, 1);
    // The extremes take a first and a last spot, both included, whereas the two sizes below take
    // -1 for the whole set.
    const auto extremes = maker.getAnnotationMinMax(0, spots - 1);
    const auto largest = maker.getAnnotationSpotSizeMax(-1);
    const auto rms = maker.getAnnotationSpotSizeRMS(-1);
    ASSERT_EQ(local.size(), static_cast<std::size_t>(spots));
    ASSERT_EQ(extremes.size(), static_cast<std::size_t>(spots));
    for (int s = 0; s < spots; ++s) {
        SCOPED_TRACE("spot " + std::to_string(s));
        // Columns of a spot's line: 1 and 2 the local mean, 3 and 4 the global mean, 5 to 8 the
        // extremes, 9 the largest distance, 10 the rms distance.
        const auto& w = want[s];
        ASSERT_EQ(local[s].size(), 3u);
        EXPECT_EQ(local[s][0], s);
        expectSame(local[s][1], w[1], "local mean x");
        expectSame(local[s][2], w[2], "local mean y");
        expectSame(global[s][1], w[3], "global mean x");
        expectSame(global[s][2], w[4], "global mean y");
        ASSERT_EQ(extremes[s].size(), 4u);
        for (int k = 0; k < 4; ++k) expectSame(extremes[s][k], w[5 + k], "extreme");
        EXPECT_EQ(largest[s][0], s);
        expectSame(largest[s][1], w[9], "largest distance");
        expectSame(rms[s][1], w[10], "rms distance");
        // One spot alone answers as its row of every spot.
        const auto one = maker.getAnnotationSpotSizeRMS(s);
        ASSERT_EQ(one.size(), 1u);
        expectSame(one[0][1], w[10], "rms of the spot alone");
        // A range of one spot returns a single row, so the answer stands at index 0 whatever s is.
        expectSame(maker.getAnnotationMinMax(s, s)[0][0], w[5], "extreme of the spot alone");
    }
    // Two rows, x and y, over the points of the chosen spots together, not one entry per spot.
    const auto coords = maker.getAnnotationLocalCoords(-1);
    ASSERT_EQ(coords.size(), 2u);
    const auto& l = want[spots];
    // The local line holds the x values first and then the y values: with 11 points it has 22
    // numbers, and the y of point i stands at 11 + i.
    ASSERT_EQ(coords[0].size() * 2, l.size());
    for (std::size_t i = 0; i < coords[0].size(); ++i) {
        expectSame(coords[0][i], l[i], "local x");
        expectSame(coords[1][i], l[coords[0].size() + i], "local y");
    }
}

// Rows equal bit for bit (NaN included).
bool sameBits(const PostData::Rows& a, const PostData::Rows& b) {
    // Comparing with == would call two untouched rows different as soon as they hold a NaN. The
    // bytes also tell 0 from -0. Empty rows skip memcmp, as their data() may be null.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size() ||
            (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(double)) != 0))
            return false;
    return true;
}


}  // namespace

TEST(PostSpotDiagramMaker, AnnotationsEqualNumpys) {
    // a and b are the origin, c the angle in radians and d the scale. f1 and f2 go to the maker
    // and the script alike; the case names tell which choice each value makes.
    struct Case {
        const char* name;
        double a, b, c, d;
        bool f1, f2;
    };
    const Case cases[] = {
        {"plain, centroids, NaN left out", 0, 0, 0, 1, false, true},
        {"shifted, turned, scaled, first points", 1, -2, 0.7, 2.5, true, true},
        {"turned, NaN kept", 0.5, 0.5, -1.2, 0.3, false, false},
        {"NaN kept, not turned", 0, 0, 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostSpotDiagramMaker maker(opticsfix::spotData(), c.a, c.b, c.c, c.d, c.f1, c.f2);
        ASSERT_EQ(maker.spotCount(), 3);
        // The script gets the same points and parameters but computes the result on its own, so an
        // agreement does not rest on the maker's code.
        expectAnnotations(maker, oracle(opticsfix::spotPoints(), c.a, c.b, c.c, c.d, c.f1, c.f2));
    }
}

TEST(PostSpotDiagramMaker, ListedSpotsAndRowsAreTheOnesUsed) {
    // Spots 2 and 0 in this order, x from P row 2 (10 x + y) and y from P row 0.
    std::vector<opticsfix::SpotPoint> pts;
    // The expected points are rebuilt by hand: spot 1 is left out, spot 2 becomes number 0 and
    // spot 0 number 1, and (x, y) turns into (10x + y, x). The order of the points within a spot
    // is kept.
    for (const auto& p : opticsfix::spotPoints()) {
        if (p.spot == 1) continue;
        pts.push_back({p.spot == 2 ? 0 : 1, 10 * p.x + p.y, p.x});
    }
    // After the list come the P rows for x and y, here 2 and 0, then the origin (3, 1), the angle
    // 0.4 and the scale 1.5.
    PostSpotDiagramMaker maker(opticsfix::spotData(), {2, 0}, 2, 0, 3, 1, 0.4, 1.5, false, true);
    ASSERT_EQ(maker.spotCount(), 2);
    expectAnnotations(maker, oracle(pts, 3, 1, 0.4, 1.5, false, true));

    // An empty list takes every spot; a listed spot absent from the grouping is empty.
    PostSpotDiagramMaker all(opticsfix::spotData(), {}, 0, 1, 0, 0, 0, 1, false, true);
    EXPECT_EQ(all.spotCount(), 3);
    // Spot 5 becomes number 0: the annotations take the place in the list, not the value in the
    // grouping.
    PostSpotDiagramMaker absent(opticsfix::spotData(), {5}, 0, 1, 0, 0, 0, 1, false, true);
    EXPECT_TRUE(absent.getAnnotationLocalCoords(0)[0].empty());
    // No points means no largest distance; the answer is NaN, not 0, which would look like a spot
    // of perfect focus.
    EXPECT_TRUE(std::isnan(absent.getAnnotationSpotSizeMax(0)[0][1]));
}

TEST(PostSpotDiagramMaker, OneSpotWithoutGrouping) {
    auto pd = opticsfix::spotData();
    // Without a grouping the points all belong to a single spot.
    pd->getGrouping().clear();
    PostSpotDiagramMaker maker(pd, 0, 0, 0, 1, true, true);
    ASSERT_EQ(maker.spotCount(), 1);
    const auto coords = maker.getAnnotationLocalCoords(0);
    // Twelve points less the one left out for its NaN, as the last flag is true.
    ASSERT_EQ(coords[0].size(), 11u);
    // With the first flag true, the first point of the spot is the local origin, so it lands on 0
    // itself.
    EXPECT_EQ(coords[0][0], 0);
    // The y of the second point, 0.25, less that of the first, 2.0, gives -1.75. The scale 1 and
    // the angle 0 leave the difference exact.
    EXPECT_EQ(coords[1][1], 0.25 - 2.0);
}

TEST(PostSpotDiagramMaker, UpdateGivesTheLocalCoordinatesOfEveryPoint) {
    const double a = 1, b = -2, c = 0.7, d = 2.5;
    // Only spots 0 and 1 are listed, yet the update below has to treat the points of the third
    // spot as well.
    PostSpotDiagramMaker maker(opticsfix::spotData(), {0, 1}, 2, 1, a, b, c, d, false, true);
    auto pd = opticsfix::spotData();
    // A copy, because the update replaces the rows that the expected values are computed from.
    const PostData::Rows before = pd->getP();
    maker.updatePostDataCoords(pd);
    // The three P rows shrink to local x and y, and the dimension becomes 2 with them. The number
    // of points and the length of the grouping stay.
    ASSERT_EQ(pd->getP().size(), 2u);
    ASSERT_EQ(pd->getP()[0].size(), before[0].size());
    EXPECT_EQ(pd->getSDim(), 2);
    EXPECT_EQ(pd->getGrouping().size(), before[0].size());
    for (std::size_t i = 0; i < before[0].size(); ++i) {
        // Shift, then turn by -c, then scale; no centroid or first point is subtracted here. A
        // point at (1, 0) from the origin goes to 2.5 (cos 0.7, -sin 0.7), about (1.912, -1.611).
        const double x = before[2][i] - a, y = before[1][i] - b;
        expectSame(pd->getP()[0][i], d * (std::cos(c) * x + std::sin(c) * y), "x");
        expectSame(pd->getP()[1][i], d * (-std::sin(c) * x + std::cos(c) * y), "y");
    }
}

TEST(PostSpotDiagramMaker, RefusalsNameTheirKeys) {
    const double nan = std::nan("");
    // Three spots, so 0 to 2 are valid numbers in the cases below. A -1 is refused for the
    // extremes, though the local coordinates and the sizes accept it as the whole set.
    PostSpotDiagramMaker maker(opticsfix::spotData(), 0, 0, 0, 1, false, true);
    // Declared ahead of the cases, because their lambdas hold it by reference and run only in the
    // loop below.
    auto two = opticsfix::spotData();
    two->getP().resize(2);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* key;
    };
    // The bounds are tried from both sides: scale 0 and below, P rows -1 and 3 of three, spots -2
    // and 3. NaN has cases of its own, as a test like scale <= 0 is false for it.
    const Case cases[] = {
        {"scale 0", [] { PostSpotDiagramMaker(opticsfix::spotData(), 0, 0, 0, 0, false, true); },
         "Invalid_function_argument"},
        {"scale -1", [] { PostSpotDiagramMaker(opticsfix::spotData(), 0, 0, 0, -1, false, true); },
         "Invalid_function_argument"},
        {"scale NaN", [&] { PostSpotDiagramMaker(opticsfix::spotData(), 0, 0, 0, nan, false, true); },
         "Invalid_function_argument"},
        {"origin NaN", [&] { PostSpotDiagramMaker(opticsfix::spotData(), nan, 0, 0, 1, false, true); },
         "Invalid_function_argument"},
        {"row 3", [] { PostSpotDiagramMaker(opticsfix::spotData(), {}, 3, 0, 0, 0, 0, 1, false, true); },
         "Invalid_function_argument"},
        {"row -1", [] { PostSpotDiagramMaker(opticsfix::spotData(), {}, 0, -1, 0, 0, 0, 1, false, true); },
         "Invalid_function_argument"},
        {"spot -1 listed", [] { PostSpotDiagramMaker(opticsfix::spotData(), {0, -1}, 0, 1, 0, 0, 0, 1, false, true); },
         "Invalid_function_argument"},
        {"average of spot 3", [&] { maker.getAnnotationAverage({0, 3}, 0); }, "Invalid_function_argument"},
        {"average mode 2", [&] { maker.getAnnotationAverage({}, 2); }, "Invalid_function_argument"},
        {"local coordinates of spot 3", [&] { maker.getAnnotationLocalCoords(3); }, "Invalid_function_argument"},
        {"local coordinates of spot -2", [&] { maker.getAnnotationLocalCoords(-2); }, "Invalid_function_argument"},
        {"extremes of spots 0 to 3", [&] { maker.getAnnotationMinMax(0, 3); }, "Invalid_function_argument"},
        {"extremes of spots 2 to 1", [&] { maker.getAnnotationMinMax(2, 1); }, "Invalid_function_argument"},
        {"extremes of spots -1 to 0", [&] { maker.getAnnotationMinMax(-1, 0); }, "Invalid_function_argument"},
        {"largest size of spot 3", [&] { maker.getAnnotationSpotSizeMax(3); }, "Invalid_function_argument"},
        {"rms size of spot -2", [&] { maker.getAnnotationSpotSizeRMS(-2); }, "Invalid_function_argument"},
        {"update of data with two P rows (row 2 used)",
         [&] {
             // Built on whole data, so the constructor accepts row 2. The refusal must come from
             // the update, whose data have only rows 0 and 1.
             PostSpotDiagramMaker rows(opticsfix::spotData(), {}, 2, 0, 0, 0, 0, 1, false, true);
             rows.updatePostDataCoords(two);
         },
         "Invalid_post_data"},
        {"one P row for rows 0 and 1",
         [] {
             // The default rows 0 and 1 need two P rows, so the constructor itself refuses.
             auto one = opticsfix::spotData();
             one->getP().resize(1);
             PostSpotDiagramMaker(one, 0, 0, 0, 1, false, true);
         },
         "Invalid_post_data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // thrownKey() answers with the key and the reporting file joined by @, so a failure raised
        // elsewhere under the same key does not pass.
        EXPECT_EQ(thrownKey(c.call), std::string(c.key) + "@postspotdiagrammaker");
    }
    EXPECT_EQ(two->getP().size(), 2u);
}

TEST(PostSpotDiagramMaker, InconsistentResultDataAreRefusedBeforeAnyWrite) {
    struct Case {
        const char* name;
        std::function<void(PostData&)> spoil;
    };
    // With twelve points, 12 is refused both as a T index and as a grouping value. At 2147483647 a
    // count of value + 1 would overflow an int, so the value has to be checked before it is used
    // in a sum.
    const Case cases[] = {
        {"P rows of unequal length", [](PostData& p) { p.getP()[2].pop_back(); }},
        {"grouping of another length", [](PostData& p) { p.getGrouping().pop_back(); }},
        {"grouping value past the points", [](PostData& p) { p.getGrouping()[4] = 12; }},
        {"grouping value near 2^31", [](PostData& p) { p.getGrouping()[4] = 2147483647; }},
        {"negative grouping value", [](PostData& p) { p.getGrouping()[0] = -3; }},
        {"T index past the points", [](PostData& p) { p.getT().assign(2, PostData::IntVec{0, 12}); }},
        {"short D row", [](PostData& p) { p.getD().assign(1, PostData::DoubleVec(11)); }},
    };
    // Made from whole data, so that a refusal in the loop can come only from the data handed to
    // the update.
    PostSpotDiagramMaker good(opticsfix::spotData(), 0, 0, 0, 1, false, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pd = opticsfix::spotData();
        c.spoil(*pd);
        // The same fault is tried on both ways in, the constructor and the update, since each
        // takes data of its own.
        EXPECT_EQ(thrownKey([&] { PostSpotDiagramMaker(pd, 0, 0, 0, 1, false, true); }),
                  "Invalid_post_data@postspotdiagrammaker");
        // Taken after the spoiling: the comparison is with the faulty rows as handed over, not
        // with those of the fixture.
        const PostData::Rows before = pd->getP();
        EXPECT_EQ(thrownKey([&] { good.updatePostDataCoords(pd); }), "Invalid_post_data@postspotdiagrammaker");
        // Bitwise, as the points include a NaN.
        EXPECT_TRUE(sameBits(pd->getP(), before));
    }
}

TEST(PostSpotDiagramMaker, CallsAreLoggedWithTheirArguments) {
    auto pd = opticsfix::spotData();
    auto& rec = qnpost::standin::recorder();
    // Empties the log, so that the constructor below is entry 0 and the data get the number #1.
    rec.reset();
    PostSpotDiagramMaker maker(pd, {2, 0}, 1, 0, 0.5, -1, 0, 2, true, false);
    maker.getAnnotationAverage({1}, 1);
    maker.getAnnotationMinMax(0, 1);
    maker.getAnnotationLocalCoords(-1);
    // The data come back as #1 in the log, since an object keeps the number of its first
    // appearance.
    maker.updatePostDataCoords(pd);
    const auto entries = rec.entries();
    ASSERT_EQ(entries.size(), 5u);
    // Doubles are logged as decimal text and as their 64 bits, so 0.5 reads
    // 0.5=0x3FE0000000000000. Ints, such as the rows 1 and 0, appear as plain numbers.
    EXPECT_EQ(entries[0].op + "(" + entries[0].args + ")",
              "PostSpotDiagramMaker(#1, [2, 0], 1, 0, 0.5=0x3FE0000000000000, -1=0xBFF0000000000000, "
              "0=0x0000000000000000, 2=0x4000000000000000, true, false)");
    EXPECT_EQ(entries[1].op + "(" + entries[1].args + ")", "getAnnotationAverage(#2, [1], 1)");
    EXPECT_EQ(entries[2].op + "(" + entries[2].args + ")", "getAnnotationMinMax(#2, 0, 1)");
    EXPECT_EQ(entries[3].op + "(" + entries[3].args + ")", "getAnnotationLocalCoords(#2, -1)");
    EXPECT_EQ(entries[4].op + "(" + entries[4].args + ")", "updatePostDataCoords(#2, #1)");
}
