// Tests of PostDataObjectAlgo: fill, scaling, plane and line intersections, recording.
#include "postdataobjectalgo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <new>
#include <random>

#include "carrierfixtures.h"
#include "exception.h"
#include "renderdrawgeom3dalgo.h"
#include "standinrecorder.h"

using qndatacarrier::PostDataInfo;
using qndatacarrier::PostDataObject;
using Rows = std::vector<std::vector<double>>;
using IntRows = std::vector<std::vector<int>>;

namespace {

::standin::StandInRecorder& rec() { return qnpost::standin::recorder(); }

// Builds the library's one-dimensional array from a braced list. An empty list gives an array of
// length 0, which some tests pass on purpose.
Array<double, 1> arr(std::initializer_list<double> v) {
    Array<double, 1> a(static_cast<std::int64_t>(v.size()));
    std::uint64_t i = 0;
    for (double x : v) a(i++) = x;
    return a;
}

Array<int, 1> ints(std::initializer_list<int> v) {
    Array<int, 1> a(static_cast<std::int64_t>(v.size()));
    std::uint64_t i = 0;
    for (int x : v) a(i++) = x;
    return a;
}

// Passes when f throws a qnbase::Exception whose entry 0 carries the key and names the algorithm's
// own source. FAIL leaves just this helper, so the calling test goes on; other exception types
// pass through to the test framework.
template <class F>
void expectKey(const std::string& key, F f) {
    try {
        f();
        FAIL() << "no failure, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), key);
        EXPECT_EQ(e.getFile(0), "postdataobjectalgo");
    }
}

// The unit cube as one group of twelve triangles; data row 0 is x, row 1 is z, read as the
// data types 20 and 1.
PostDataObject cube() {
    PostDataInfo info;
    // Maps a data type to a row of the data block. Types not set here, such as 5, are missing from
    // the layout, and the line test relies on that.
    info.setIndex(static_cast<PostDataInfo::DataType>(20), 0);
    info.setIndex(static_cast<PostDataInfo::DataType>(1), 1);
    PostDataObject post(static_cast<PostDataObject::Type>(3), info, 0);
    auto v = std::make_shared<Rows>(3);
    // The bits of the corner number are its coordinates: bit 0 is x, bit 1 is y, bit 2 is z.
    // Corner 6 is therefore (0, 1, 1).
    for (int i = 0; i < 8; ++i) {
        (*v)[0].push_back(i & 1);
        (*v)[1].push_back((i >> 1) & 1);
        (*v)[2].push_back((i >> 2) & 1);
    }
    // Corners run around each face, so a quad splits along q[0]-q[2]: {0, 1, 3, 2} gives the
    // triangles 0-1-3 and 0-3-2. The winding is not outward throughout (both z faces turn the same
    // way), so tests must not depend on it.
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    auto e = std::make_shared<IntRows>(3);
    for (const auto& q : quads) {
        for (int k = 0; k < 3; ++k) (*e)[k].push_back(q[k]);
        const int second[3] = {q[0], q[2], q[3]};
        for (int k = 0; k < 3; ++k) (*e)[k].push_back(second[k]);
    }
    post.addVertices(v);
    post.addElementIndices(e);
    // Using coordinates as data lets a test check interpolation without a table: at any point of
    // the surface the two values must equal its x and z.
    post.addData(std::make_shared<Rows>(Rows{(*v)[0], (*v)[2]}));
    return post;
}

// Adds up the segments of the groups from the given one on, which must hold two corners per
// element. The sum does not depend on the order or direction of segments, but a segment stored
// twice counts twice. A start above 0 skips the triangles of the input object.
double sectionLength(const PostDataObject& post, int from) {
    double length = 0;
    for (int g = from; g < post.getGroups(); ++g) {
        const auto& v = post.getVertices(g);
        const auto& e = post.getElementIndices(g);
        for (std::size_t s = 0; s < e[0].size(); ++s) {
            const auto i = static_cast<std::size_t>(e[0][s]), j = static_cast<std::size_t>(e[1][s]);
            length += std::hypot(v[0][i] - v[0][j], v[1][i] - v[1][j], v[2][i] - v[2][j]);
        }
    }
    return length;
}

// Empties the recorder for one test and again after it.
struct FreshRecorder {
    // The recorder is shared by the tests, so scripts, planned failures and log entries of one
    // test would otherwise reach the next.
    FreshRecorder() { rec().reset(); }
    ~FreshRecorder() { rec().reset(); }
};

}  // namespace

TEST(PostDataObjectAlgo, FillTakesValidEntitiesOfEveryDimension) {
    FreshRecorder fresh;
    PostDataObject post;
    auto rd = carrierfixtures::draw3D();
    PostDataObjectAlgo::fill(post, *rd);
    ASSERT_EQ(post.getGroups(), 3);  // the valid sheet, the valid curve, the points
    // Vertices are stored by coordinate, not by point: the columns read (0, 0, 0), (1, 0, 0) and
    // (1, 1, 0.5).
    EXPECT_EQ(post.getVertices(0), (Rows{{0, 1, 1}, {0, 0, 1}, {0, 0, 0.5}}));
    EXPECT_EQ(post.getElementIndices(0), (IntRows{{0}, {1}, {2}}));
    EXPECT_EQ(post.getNormals(0), (std::vector<std::vector<float>>{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}));
    EXPECT_EQ(post.getNormalIndices(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(post.getVertices(1), (Rows{{0, 0.5, 1}, {0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(post.getElementIndices(1), (IntRows{{0, 1}, {1, 2}}));
    EXPECT_TRUE(post.getNormals(1).empty());
    EXPECT_EQ(post.getVertices(2), (Rows{{0, 1}, {0, 0}, {0, 0}}));
    // Points become elements with one corner, so there is a single index row with one column per
    // point.
    EXPECT_EQ(post.getElementIndices(2), (IntRows{{0, 1}}));
    // A drawing carrier brings geometry only, and the data block stays null rather than empty.
    EXPECT_TRUE(post.getGroup(0).data == nullptr);

    struct Case {
        std::shared_ptr<qndatacarrier::RenderDrawGeom> rd;
        int groups;
        std::size_t rows;
    };
    // 2-D: the face, curves 0 and 2, the points; 1-D: curves 0 and 2, the points.
    for (const Case& c : {Case{carrierfixtures::draw2D(), 4, 2}, Case{carrierfixtures::draw1D(), 3, 1}}) {
        SCOPED_TRACE(c.rd->getClassID());
        PostDataObject p;
        PostDataObjectAlgo::fill(p, *c.rd);
        ASSERT_EQ(p.getGroups(), c.groups);
        for (int g = 0; g < c.groups; ++g) EXPECT_EQ(p.getVertices(g).size(), c.rows);
        // The group before last is the last valid curve, a single segment from 0 to 1. The points
        // always come last.
        EXPECT_EQ(p.getElementIndices(c.groups - 2), (IntRows{{0}, {1}}));
        EXPECT_EQ(p.getElementIndices(c.groups - 1).size(), 1u);
    }
    EXPECT_EQ(carrierfixtures::draw1D()->getNumberOfPoints(), 4);

    const auto log = rec().entries();
    // One entry for each of the three fills. Objects are logged by number, here the target as #1
    // and the carrier as #2.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].op, "fill");
    EXPECT_EQ(log[0].args, "#1, #2");
}

TEST(PostDataObjectAlgo, FillRefusesAnIrregularCarrierAndAppendsNothing) {
    FreshRecorder fresh;
    auto rd = carrierfixtures::draw3D();
    rd->sheet(0).setTriangle(0, 0, 1, 7);
    // Starting from an object that already has a group shows both that its content survives and
    // that no part of the refused carrier was added.
    PostDataObject post = cube();
    try {
        PostDataObjectAlgo::fill(post, *rd);
        FAIL();
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Render_data_not_regular");
    }
    EXPECT_EQ(post.getGroups(), 1);
}

TEST(PostDataObjectAlgo, ScaleDataWritesFreshBlocksOfTheListedGroups) {
    FreshRecorder fresh;
    auto original = carrierfixtures::postData();
    const PostDataObject copy = *original;  // shares the blocks
    PostDataObject post = *original;
    // Only group 1 is listed, so 5 and 6 become 10 and 12 while group 0 must keep the very block
    // it shares with the copy.
    PostDataObjectAlgo::scaleData(post, 2.0, ints({1}));
    EXPECT_EQ((*post.getGroup(1).data)[0], (std::vector<double>{10, 12}));
    EXPECT_EQ((*post.getGroup(0).data)[0], (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(post.getGroup(0).data, copy.getGroup(0).data);
    // The copy still sees the old numbers, which would fail if the scaling wrote into the shared
    // block.
    EXPECT_EQ((*copy.getGroup(1).data)[0], (std::vector<double>{5, 6}));
    EXPECT_EQ(post.getObjectID(), 11);
    EXPECT_EQ(post.getProperty("unit"), "K");
    EXPECT_EQ(post.getNormalIndices(1), copy.getNormalIndices(1));

    // Every group, a group listed twice once, NaN stays NaN.
    PostDataObjectAlgo::scaleData(post, -1.0, ints({}));
    // The empty list before this scaled both groups by -1. Here group 0 is named twice but scaled
    // once: 1 became -1 and now -3, not -9.
    PostDataObjectAlgo::scaleData(post, 3.0, ints({0, 0}));
    EXPECT_EQ((*post.getGroup(0).data)[0], (std::vector<double>{-3, -6, -9}));
    EXPECT_TRUE(std::isnan((*post.getGroup(0).data)[1][1]));
    EXPECT_EQ((*post.getGroup(1).data)[0], (std::vector<double>{-10, -12}));
    EXPECT_EQ((*copy.getGroup(0).data)[0], (std::vector<double>{1, 2, 3}));

    for (int bad : {-1, 2}) {
        SCOPED_TRACE(bad);
        // The valid index 0 stands before the bad one. Group 0 staying as it was shows that the
        // list is checked in full before the first block is scaled. With two groups, 2 is the
        // first index out of range.
        expectKey("Invalid_data_carrier_index", [&] { PostDataObjectAlgo::scaleData(post, 5.0, ints({0, bad})); });
        EXPECT_EQ((*post.getGroup(0).data)[0], (std::vector<double>{-3, -6, -9}));
    }
}

TEST(PostDataObjectAlgo, PlaneSectionOfTheCube) {
    FreshRecorder fresh;
    PostDataObject post = cube();
    PostDataObject target;
    PostDataObjectAlgo::findPlaneIntersections(post, arr({0.2, 0.3, 0.5}), arr({0, 0, 2}), target);
    ASSERT_EQ(target.getGroups(), 1);
    // The plane z = 0.5 cuts the four side faces in unit lengths. Its normal has length 2, so the
    // result must not depend on a unit normal.
    EXPECT_NEAR(sectionLength(target, 0), 4.0, 1e-12);
    const auto& v = target.getVertices(0);
    const auto& data = *target.getGroup(0).data;
    ASSERT_EQ(data.size(), 2u);
    for (std::size_t i = 0; i < v[0].size(); ++i) {
        EXPECT_DOUBLE_EQ(v[2][i], 0.5);
        EXPECT_DOUBLE_EQ(data[0][i], v[0][i]);  // x interpolated
        EXPECT_DOUBLE_EQ(data[1][i], 0.5);      // z interpolated
    }

    // Into the object itself: the section is appended, the cube stays; a tilted plane.
    PostDataObjectAlgo::findPlaneIntersections(post, arr({0.5, 0.5, 0.5}), arr({1, 1, 0}), post);
    ASSERT_EQ(post.getGroups(), 2);
    EXPECT_EQ(post.getElementIndices(0)[0].size(), 12u);
    // The plane x + y = 1 crosses the bottom and the top along diagonals of length sqrt(2) and
    // holds two vertical cube edges of length 1. Each of those edges belongs to two triangles, so
    // the sum fits only if it is stored once.
    EXPECT_NEAR(sectionLength(post, 1), 2 + 2 * std::sqrt(2.0), 1e-12);

    // A plane that misses appends nothing.
    PostDataObjectAlgo::findPlaneIntersections(post, arr({0, 0, 3}), arr({0, 0, 1}), target);
    // The one group is the section from the first call, as a miss adds not even an empty group.
    EXPECT_EQ(target.getGroups(), 1);
}

TEST(PostDataObjectAlgo, RefusalsComeBeforeAnyWrite) {
    FreshRecorder fresh;
    PostDataObject post = cube();
    PostDataObject target;
    // The outputs start with a marker value, so that clearing them before the arguments are
    // checked would show up below.
    qnvec::Vector<double> o0{9}, o1{9}, o2, o3, o4;
    std::vector<qnvec::Vector<double>> rows{{9}};
    const auto t20 = static_cast<PostDataInfo::DataType>(20);
    struct Case {
        const char* name;
        const char* key;
        std::function<void()> run;
    };
    // Types 24 and -1 are outside the accepted range and are refused. A type within the range that
    // the layout lacks is no error and gives NaN, as the line test shows.
    const Case cases[] = {
        {"short a", "Invalid_function_argument",
         [&] { PostDataObjectAlgo::findPlaneIntersections(post, arr({0, 0}), arr({0, 0, 1}), target); }},
        {"zero normal", "Invalid_function_argument",
         [&] { PostDataObjectAlgo::findPlaneIntersections(post, arr({0, 0, 0}), arr({0, 0, 0}), target); }},
        {"short b", "Invalid_function_argument",
         [&] { PostDataObjectAlgo::findLineTriangleIntersections(post, arr({0, 0, 0}), arr({1}), t20, t20, o0, o1, rows); }},
        {"type 24", "Invalid_data_carrier_index",
         [&] {
             PostDataObjectAlgo::findLineTriangleIntersections(post, arr({0, 0, 0}), arr({1, 1, 1}), t20,
                                                               static_cast<PostDataInfo::DataType>(24), o0, o1, rows);
         }},
        {"type -1", "Invalid_data_carrier_index",
         [&] {
             PostDataObjectAlgo::findLineTriangleIntersections(post, arr({0, 0, 0}), arr({1, 1, 1}),
                                                               static_cast<PostDataInfo::DataType>(-1), t20, o0, o1, rows);
         }},
        {"isosurface c", "Invalid_function_argument",
         [&] { PostDataObjectAlgo::findLineIsosurfaceIntersections(post, arr({0, 0, 0}), arr({1, 1, 1}), arr({}), o0, o1); }},
        {"sphere a", "Invalid_function_argument",
         [&] { PostDataObjectAlgo::findLineSphereIntersections(post, arr({0}), arr({1, 1, 1}), 1.0, o0, o1, o2, o3, o4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectKey(c.key, c.run);
        EXPECT_EQ(target.getGroups(), 0);
        EXPECT_EQ(o0, (qnvec::Vector<double>{9}));
        EXPECT_EQ(rows.size(), 1u);
    }

    // A corner outside the vertices.
    PostDataObject bad = cube();
    bad.addVertices(std::make_shared<Rows>(Rows{{0, 1}, {0, 0}, {0, 0}}));
    // The third corner is 2, but the group has just two vertices.
    bad.addElementIndices(std::make_shared<IntRows>(IntRows{{0}, {1}, {2}}));
    expectKey("Invalid_data_carrier_index",
              [&] { PostDataObjectAlgo::findPlaneIntersections(bad, arr({0, 0, 0.5}), arr({0, 0, 1}), bad); });
    // The first group would be cut by this plane, and the object is also the target. An unchanged
    // count shows that the bad second group is found before the first group's section is stored.
    EXPECT_EQ(bad.getGroups(), 2);
}

TEST(PostDataObjectAlgo, LineCrossesTheCubeTwice) {
    FreshRecorder fresh;
    const PostDataObject post = cube();
    qnvec::Vector<double> t, groups;
    std::vector<qnvec::Vector<double>> rows;
    // Along x through (., 0.3, 0.6), from x = 2 to x = -1: t = 1/3 at x = 1 and 2/3 at x = 0.
    PostDataObjectAlgo::findLineTriangleIntersections(post, arr({2, 0.3, 0.6}), arr({-1, 0.3, 0.6}),
                                                      static_cast<PostDataInfo::DataType>(1),
                                                      static_cast<PostDataInfo::DataType>(5), t, groups, rows);
    // The line passes off the diagonals that split the faces, so it meets one triangle on each of
    // the two faces. Hits are expected in rising order of t.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0], 1.0 / 3, 1e-12);
    EXPECT_NEAR(t[1], 2.0 / 3, 1e-12);
    EXPECT_EQ(groups, (qnvec::Vector<double>{0, 0}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0][0], 0.6, 1e-12);  // type 1 reads z
    EXPECT_NEAR(rows[0][1], 0.6, 1e-12);
    EXPECT_TRUE(std::isnan(rows[1][0]) && std::isnan(rows[1][1]));  // the layout lacks type 5

    // Negative t, the x data row, and a miss.
    PostDataObjectAlgo::findLineTriangleIntersections(post, arr({0.5, 0.2, 3}), arr({0.5, 0.2, 4}),
                                                      static_cast<PostDataInfo::DataType>(20),
                                                      static_cast<PostDataInfo::DataType>(1), t, groups, rows);
    // The line has z = 3 + t, so z = 0 gives -3 and z = 1 gives -2. The two points define an
    // endless line, not a segment.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0], -3, 1e-12);
    EXPECT_NEAR(t[1], -2, 1e-12);
    EXPECT_NEAR(rows[0][0], 0.5, 1e-12);
    EXPECT_NEAR(rows[1][0], 0.0, 1e-12);
    EXPECT_NEAR(rows[1][1], 1.0, 1e-12);
    PostDataObjectAlgo::findLineTriangleIntersections(post, arr({5, 5, 5}), arr({6, 5, 5}),
                                                      static_cast<PostDataInfo::DataType>(20),
                                                      static_cast<PostDataInfo::DataType>(1), t, groups, rows);
    // A miss has to empty the lists left by the call before, yet rows keeps one empty list for
    // each of the two requested types.
    EXPECT_TRUE(t.empty() && groups.empty());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].empty());
}

TEST(PostDataObjectAlgo, ScriptedListsFailuresAndLog) {
    FreshRecorder fresh;
    const PostDataObject post = cube();
    qnvec::Vector<double> o[5] = {{1}, {1}, {1}, {1}, {1}};
    PostDataObjectAlgo::findLineSphereIntersections(post, arr({0, 0, 0}), arr({1, 0, 0}), 0.5, o[0], o[1], o[2], o[3], o[4]);
    // The lists held a 1 before the call. Without a script this operation finds nothing and clears
    // all five.
    for (const auto& l : o) EXPECT_TRUE(l.empty());

    // A scripted result replaces the computed one, its lists going to the output arguments in
    // order.
    rec().script("findLineIsosurfaceIntersections", PostDataObjectAlgo::Lists{{0.25, 0.5}, {3}});
    PostDataObjectAlgo::findLineIsosurfaceIntersections(post, arr({0, 0, 0}), arr({1, 0, 0}), arr({0.5}), o[0], o[1]);
    EXPECT_EQ(o[0], (qnvec::Vector<double>{0.25, 0.5}));
    EXPECT_EQ(o[1], (qnvec::Vector<double>{3}));

    std::vector<qnvec::Vector<double>> rows;
    // The first two lists become t and groups, and what follows becomes rows. One further list
    // therefore gives one row, although two data types were asked for.
    rec().script("findLineTriangleIntersections", PostDataObjectAlgo::Lists{{1, 2}, {0, 0}, {7}});
    PostDataObjectAlgo::findLineTriangleIntersections(post, arr({0, 0, 0}), arr({1, 0, 0}),
                                                      static_cast<PostDataInfo::DataType>(1),
                                                      static_cast<PostDataInfo::DataType>(1), o[0], o[1], rows);
    EXPECT_EQ(o[0], (qnvec::Vector<double>{1, 2}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (qnvec::Vector<double>{7}));

    PostDataObject target;
    // The planned failure has to strike before the target is written. Without it, this plane would
    // add a section.
    rec().fail("findPlaneIntersections", ::standin::StandInRecorder::Failure::BadAlloc, "");
    EXPECT_THROW(PostDataObjectAlgo::findPlaneIntersections(post, arr({0, 0, 0.5}), arr({0, 0, 1}), target),
                 std::bad_alloc);
    EXPECT_EQ(target.getGroups(), 0);
    rec().fail("deform", ::standin::StandInRecorder::Failure::Exception, "Out_of_memory_post");
    try {
        PostDataObjectAlgo::deform(target);
        FAIL();
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Out_of_memory_post");
    }

    const auto log = rec().entries();
    // Calls that fail are logged too: three line searches, the plane section and deform.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].op, "findLineSphereIntersections");
    // Each double is logged as a decimal and as its bit pattern, so values that print alike can
    // still be told apart.
    EXPECT_EQ(log[0].args, "#1, [0=0x0000000000000000, 0=0x0000000000000000, 0=0x0000000000000000], "
                           "[1=0x3FF0000000000000, 0=0x0000000000000000, 0=0x0000000000000000], 0.5=0x3FE0000000000000");
    // The last four characters are the two data types, written as plain integers.
    EXPECT_EQ(log[2].args.substr(log[2].args.size() - 4), "1, 1");
    EXPECT_EQ(log[3].op, "findPlaneIntersections");
    // Numbers belong to objects, not to argument positions: post came first as #1, so the target
    // is #2 even as a sole argument.
    EXPECT_EQ(log[4].args, "#2");
}

TEST(PostDataObjectAlgo, InitializationKeepsItsHookAndIsRecorded) {
    FreshRecorder fresh;
    // Only the difference is checked, because earlier calls may already have raised the counter.
    const int before = qnpost::standin::calls();
    qnpost::initializePost();
    EXPECT_EQ(qnpost::standin::calls(), before + 1);
    rec().fail("initializePost", ::standin::StandInRecorder::Failure::RuntimeError, "boom");
    EXPECT_THROW(qnpost::initializePost(), std::runtime_error);
    qnpost::standin::setFailure("Post_init_failed");
    try {
        qnpost::initializePost();
        FAIL();
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Post_init_failed");
    }
    qnpost::standin::setFailure("");
}

namespace {

// A closed, slightly uneven lat-long sphere of radius about 1 as one valid sheet of a 3-D
// drawing carrier.
std::shared_ptr<qndatacarrier::RenderDraw3D> bumpySphere() {
    auto rd = std::make_shared<qndatacarrier::RenderDraw3D>();
    rd->allocate(0, 1, 0, 0);
    const int nu = 16, nv = 9;  // longitudes; latitudes including both poles
    // Two poles and seven rings of 16 make 114 vertices. The caps have 16 triangles each and the
    // six bands between them 32 each, 224 in all, which is 2 * 16 * 7.
    const int n = 2 + nu * (nv - 2);
    auto& s = rd->sheet(0);
    s.allocate(n, 2 * nu * (nv - 2));
    const double pi = std::acos(-1.0);
    s.setVertex(0, 0, 0, 1, 0, 0, 1);
    s.setVertex(n - 1, 0, 0, -1, 0, 0, -1);
    for (int j = 1; j < nv - 1; ++j)
        for (int i = 0; i < nu; ++i) {
            const double th = pi * j / (nv - 1), ph = 2 * pi * i / nu;
            // The radius stays between 0.95 and 1.05, uneven enough to avoid symmetric results and
            // still inside the bounding box of 1.1.
            const double r = 1 + 0.05 * std::sin(3 * ph + j);
            const auto x = static_cast<float>(r * std::sin(th) * std::cos(ph));
            const auto y = static_cast<float>(r * std::sin(th) * std::sin(ph));
            const auto z = static_cast<float>(r * std::cos(th));
            // Ring j starts at 1 + (j - 1) * 16, so the last ring fills 97 to 112 and the lower
            // pole is 113. The position also serves as the normal and is not scaled to unit
            // length.
            s.setVertex(1 + (j - 1) * nu + i, x, y, z, x, y, z);
        }
    // The remainder closes the seam: at(2, 16) gives 17, the same vertex as at(2, 0). At the poles
    // the longitude is ignored.
    const auto at = [&](int j, int i) { return j == 0 ? 0 : j == nv - 1 ? n - 1 : 1 + (j - 1) * nu + (i % nu); };
    int t = 0;
    for (int j = 0; j < nv - 1; ++j)
        for (int i = 0; i < nu; ++i) {
            // Next to a pole two corners of the quad fall together. The two conditions leave out
            // the triangle that would have no area.
            if (j > 0) s.setTriangle(t++, at(j, i), at(j, i + 1), at(j + 1, i));
            if (j < nv - 2) s.setTriangle(t++, at(j, i + 1), at(j + 1, i + 1), at(j + 1, i));
        }
    // Needed for the comparison, because fill takes valid sheets only.
    s.setValid(true);
    s.setBoundingBox(qndatacarrier::BoundingBox3D(-1.1, 1.1, -1.1, 1.1, -1.1, 1.1));
    rd->setBoundingBox3D(s.getBoundingBox());
    EXPECT_EQ(t, s.getNumberOfTriangles());
    return rd;
}

}  // namespace

// The crossings and sections of an object filled from a carrier equal those that the
// geometry's own render algorithms find on the carrier.
TEST(PostDataObjectAlgo, AgreesWithTheCarrierAlgorithms) {
    FreshRecorder fresh;
    rec().setLogging(false);
    const auto rd = bumpySphere();
    PostDataObject post;
    PostDataObjectAlgo::fill(post, *rd);
    ASSERT_EQ(post.getGroups(), 1);
    // A fixed seed repeats the same lines on each run, so a failing line number can be looked up
    // again.
    std::mt19937 random(7);
    // Both points stay within 0.4 * sqrt(3), about 0.69, of the centre and so inside the surface.
    // The two crossings therefore lie beyond the points, one at t below 0 and one at t above 1.
    std::uniform_real_distribution<double> u(-0.4, 0.4);
    const auto t20 = static_cast<PostDataInfo::DataType>(20);
    for (int line = 0; line < 40; ++line) {
        SCOPED_TRACE(line);
        // Braced lists are evaluated from left to right, which fixes which coordinate gets which
        // random number.
        const std::vector<double> a{u(random), u(random), u(random)}, b{u(random), u(random), u(random)};
        std::vector<std::vector<double>> hits;
        RenderDrawGeom3DAlgo::findLineIntersections(*rd, a, b, hits);
        qnvec::Vector<double> t, groups;
        std::vector<qnvec::Vector<double>> rows;
        PostDataObjectAlgo::findLineTriangleIntersections(post, arr({a[0], a[1], a[2]}), arr({b[0], b[1], b[2]}), t20,
                                                          t20, t, groups, rows);
        ASSERT_EQ(t.size(), hits.size());
        ASSERT_EQ(t.size(), 2u);  // a line through the inside crosses a closed surface twice
        // Crossings are compared pair by pair, so both algorithms must also return them in the
        // same order.
        for (std::size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], hits[k][0], 1e-9);
    }
    for (const double z : {-0.7, 0.0, 0.35}) {
        SCOPED_TRACE(z);
        PostDataObject mine, theirs;
        PostDataObjectAlgo::findPlaneIntersections(post, arr({0.1, 0, z}), arr({0.2, 0.1, 1}), mine);
        RenderDrawGeom3DAlgo::findPlaneIntersections(*rd, arr({0.1, 0, z}), arr({0.2, 0.1, 1}), theirs);
        // Without a lower bound, two empty sections would agree at length 0 and the comparison
        // would pass.
        EXPECT_GT(sectionLength(mine, 0), 3.0);
        EXPECT_NEAR(sectionLength(mine, 0), sectionLength(theirs, 0), 1e-9);
    }
}
