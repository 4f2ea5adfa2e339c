// Tests of the work planes, the extrusion and revolution of faces, the placement of primitives
// and the partitioning of faces of the 3-D geometries: frames and placements against numpy, the
// calls the sweeps make to the kernel, and their failures with the input left as it was.
#include "geom3.h"

#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "assochistory.h"
#include "geom3part.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "model/scriptedkernel.h"
#include "occtbridge.h"
#include "prop.h"
#include "pyoracle.h"
#include "real/assemblyfixtures.h"
#include "real/modellingfixtures.h"
#include "runinfo.h"
#include "sparse.h"
#include "virtual/virtualfixtures.h"

namespace {

using namespace virtualtest;
using parttest::reported;
using GeomPtr = std::shared_ptr<Geom>;
using Geom3Ptr = std::shared_ptr<Geom3>;

// Point j becomes column j, the layout the work plane functions take. Three points give the 3 x 3
// plane (origin, point on the first axis, point on the second), and a point with a direction gives
// the 3 x 2 rotation axis.
Array<double, 2> columns(const std::vector<DVec3>& points) {
    Array<double, 2> a(3, static_cast<std::int64_t>(points.size()));
    for (std::size_t j = 0; j < points.size(); ++j)
        for (int i = 0; i < 3; ++i) a(i, static_cast<std::int64_t>(j)) = points[j][i];
    return a;
}

DVec3 column(const Array<double, 2>& a, int j) { return DVec3(a(0, j), a(1, j), a(2, j)); }

// A tolerance of 0 asks for equal values: EXPECT_NEAR then passes only when the difference is
// exactly zero. Callers use it where numbers should be handed through without arithmetic that
// rounds.
void expectNear(const DVec3& got, const DVec3& want, double tol = 1e-14) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The columns of a work plane's frame are orthonormal and the third is the first x the second.
void expectRightHandedFrame(const Array<double, 2>& r) {
    const DVec3 u = column(r, 0), v = column(r, 1), n = column(r, 2);
    EXPECT_NEAR(u.norm(), 1.0, 1e-14);
    EXPECT_NEAR(v.norm(), 1.0, 1e-14);
    EXPECT_NEAR(u * v, 0.0, 1e-14);
    // The third axis needs no length check of its own, because the cross product of two
    // orthonormal vectors already has length 1.
    expectNear(n, qnvec::cross(u, v));
}

// The zeros are written as well as the ones, so nothing here rests on what a freshly sized Array
// holds.
Array<double, 2> identity4() {
    Array<double, 2> m(4, 4);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) m(i, j) = i == j ? 1.0 : 0.0;
    return m;
}

// Property lists take an array by shared pointer, so the caller's array is first copied into an
// Array of its own.
qnbase::Array2DDoublePtr shared(const Array<double, 2>& a) { return std::make_shared<Array<double, 2>>(a); }

// The sweep distance is read from a property holding an array, so even a single number has to be
// given as a 1 x 1 array.
Array<double, 2> scalar(double d) {
    Array<double, 2> a(1, 1);
    a(0, 0) = d;
    return a;
}

// What a geometry's change would show: its checksum (topology and coordinates) and the
// association history it holds.
struct Snapshot {
    // Take the snapshot before the call under test. The history is kept as the shared pointer
    // itself, which also keeps that object alive, so a new history cannot turn up at the same
    // address and pass for the old one.
    explicit Snapshot(const Geom& g) : sum(g.calculateCheckSum()), history(g.getAssocHistory()) {
        g.getVtxCoord(coords);
    }
    void expectSame(const Geom& g) const {
        EXPECT_EQ(g.calculateCheckSum(), sum);
        // This compares pointers, so the geometry must still hold the very same history object; a
        // replacement with equal contents would fail.
        EXPECT_EQ(g.getAssocHistory(), history);
        Array<double, 2> now;
        g.getVtxCoord(now);
        // The sizes must agree before the loop runs, because it indexes the saved coordinates with
        // the length of the new ones.
        ASSERT_EQ(now.size(), coords.size());
        // The values are compared with no tolerance, so moving a geometry and moving it back with
        // rounding would count as a change.
        for (std::uint64_t i = 0; i < now.size(); ++i) EXPECT_EQ(now.data()[i], coords.data()[i]);
    }
    std::uint64_t sum;
    std::shared_ptr<AssocHistory> history;
    Array<double, 2> coords;
};

// The distance of 2 is a default. Tests that need another length set "distance" again, and with
// the scripted kernel the value is merely passed along.
qnbase::Prop sweepOptions(const std::vector<int>& faces) {
    qnbase::Prop p;
    p.setVectorInt("faces", qnbase::VecInt(faces.begin(), faces.end()));
    p.set("distance", shared(scalar(2.0)));
    return p;
}

// --- Work planes ---

TEST(Geom3Extrude, WorkPlaneOfAPropertyList) {
    Array<double, 2> wp;
    // With no "wrkpln" in the list, the plane is the xy plane, given as three points: the origin,
    // a point on x and a point on y.
    Geom3Part::getWorkPlane(qnbase::Prop(), wp);
    ASSERT_EQ(wp.extent(0), 3u);
    ASSERT_EQ(wp.extent(1), 3u);
    expectNear(column(wp, 0), DVec3(0, 0, 0), 0);
    expectNear(column(wp, 1), DVec3(1, 0, 0), 0);
    expectNear(column(wp, 2), DVec3(0, 1, 0), 0);

    qnbase::Prop given;
    const Array<double, 2> plane = columns({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}});
    given.set("wrkpln", shared(plane));
    Geom3Part::getWorkPlane(given, wp);
    for (int j = 0; j < 3; ++j) expectNear(column(wp, j), column(plane, j), 0);

    // The shapes are wrong in the columns, in the rows and in both. The 4 x 4 case shows that an
    // array large enough to hold a plane is refused too.
    for (const auto& shape : std::vector<std::pair<int, int>>{{3, 2}, {2, 3}, {4, 4}}) {
        SCOPED_TRACE(testing::Message() << shape.first << " x " << shape.second);
        qnbase::Prop bad;
        Array<double, 2> a(shape.first, shape.second);
        // A plane of zeros would also be singular, so getting the size message shows that the
        // shape is looked at before the points are.
        std::fill(a.data(), a.data() + a.size(), 0.0);
        bad.set("wrkpln", shared(a));
        std::string file;
        // keyOf runs the call and returns the key of the failure it raised, or an empty string if
        // there was none. The optional second argument receives the name of the source file that
        // the failure names.
        EXPECT_EQ(keyOf([&] { Geom3Part::getWorkPlane(bad, wp); }, &file), "Work_plane_must_be_3x3");
        EXPECT_EQ(file, "geom3part");
        Array<double, 2> r;
        DVec3 o;
        EXPECT_EQ(keyOf([&] { Geom3Part::interpretWorkPlane(a, r, o, 1e-10); }), "Work_plane_must_be_3x3");
    }
    // The array still holds the plane from the last good call, so the refused calls did not write
    // to their output.
    for (int j = 0; j < 3; ++j) expectNear(column(wp, j), column(plane, j), 0);
}

TEST(Geom3Extrude, WorkPlaneFrameOfThreePoints) {
    Array<double, 2> r;
    DVec3 o;
    // The differences from the origin are (2, 0, 0) and (0, 0, 3), which give the axes x and z.
    // The normal is x cross z = (0, -1, 0), so swapping the last two points would turn it round.
    Geom3Part::interpretWorkPlane(columns({{1, 1, 1}, {3, 1, 1}, {1, 1, 4}}), r, o, 1e-10);
    expectNear(o, DVec3(1, 1, 1), 0);
    expectNear(column(r, 0), DVec3(1, 0, 0));
    expectNear(column(r, 1), DVec3(0, 0, 1));
    expectNear(column(r, 2), DVec3(0, -1, 0));
    // A third point off the second axis fixes the same plane: the axis is made orthogonal.
    Geom3Part::interpretWorkPlane(columns({{1, 1, 1}, {3, 1, 1}, {7, 1, 4}}), r, o, 1e-10);
    // Here the second difference is (6, 0, 3). Taking away its part along the first axis, (6, 0,
    // 0), leaves (0, 0, 3), so the axis is z again.
    expectNear(column(r, 1), DVec3(0, 0, 1));
    expectRightHandedFrame(r);
}

TEST(Geom3Extrude, SingularWorkPlanesAreRefused) {
    const struct {
        const char* name;
        std::vector<DVec3> points;
        // The last two rows use a tolerance of 0. A zero axis must be refused there too, so a
        // strict test of length below tolerance would not be enough: 0 < 0 is false.
        double tol;
    } cases[] = {
        {"first axis point at the origin", {{1, 2, 3}, {1, 2, 3}, {1, 5, 3}}, 1e-10},
        {"second axis point at the origin", {{1, 2, 3}, {2, 2, 3}, {1, 2, 3}}, 1e-10},
        {"equal axis points", {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}}, 1e-10},
        {"collinear points", {{0, 0, 0}, {1, 2, 3}, {-2, -4, -6}}, 1e-10},
        {"nearly collinear within the tolerance", {{0, 0, 0}, {1, 0, 0}, {2, 1e-12, 0}}, 1e-10},
        {"all three at the origin", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1e-10},
        {"all three at one point", {{5, -1, 2}, {5, -1, 2}, {5, -1, 2}}, 1e-10},
        {"both axes zero without tolerance", {{5, -1, 2}, {5, -1, 2}, {5, -1, 2}}, 0.0},
        {"one axis zero without tolerance", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Array<double, 2> r(3, 3);
        // The outputs are filled with 7, a value no frame axis could have, so that any write made
        // before the refusal shows up below.
        std::fill(r.data(), r.data() + r.size(), 7.0);
        DVec3 o(7, 7, 7);
        std::string file;
        EXPECT_EQ(keyOf([&] { Geom3Part::interpretWorkPlane(columns(c.points), r, o, c.tol); }, &file),
                  "Work_plane_is_singular");
        EXPECT_EQ(file, "geom3part");
        for (std::uint64_t i = 0; i < r.size(); ++i) EXPECT_EQ(r.data()[i], 7.0);
        expectNear(o, DVec3(7, 7, 7), 0);
    }
    // Nearly collinear points beyond the tolerance are a plane.
    Array<double, 2> r;
    DVec3 o;
    // The third point is 1e-6 off the first axis, well above the tolerance of 1e-10, while the
    // refused case in the table is 1e-12 off. Without its part along x it is (0, 1e-6, 0), which
    // normalizes to y.
    Geom3Part::interpretWorkPlane(columns({{0, 0, 0}, {1, 0, 0}, {2, 1e-6, 0}}), r, o, 1e-10);
    expectNear(column(r, 1), DVec3(0, 1, 0));
}

TEST(Geom3Extrude, RandomWorkPlaneFramesAgreeWithNumpy) {
    // The seed is a constant, so a failure comes back with the same planes on the next run.
    std::mt19937 rng(68105);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    std::vector<Array<double, 2>> planes;
    std::ostringstream in;
    // Seventeen significant digits let a double survive the trip through text unchanged, so the
    // oracle works on exactly the same points.
    in.precision(17);
    // Each input line opens with a number that selects the calculation in workplane.py: 1 for the
    // frame of three points, 2 for the plane of a base normal, 3 for the placement of a primitive.
    // Here the tolerance and the nine coordinates follow.
    for (int k = 0; k < 40; ++k) {
        std::vector<DVec3> p(3);
        // The order in which the three draws are made is up to the compiler. That does no harm,
        // since the same point goes to the oracle and to the code under test. The planes with k =
        // 9, 19, 29 and 39 are then made degenerate.
        for (auto& q : p) q = DVec3(coord(rng), coord(rng), coord(rng));
        // Every tenth plane is degenerate: its third point on the first axis.
        if (k % 10 == 9) p[2] = p[0] + (p[1] - p[0]) * 2.5;
        planes.push_back(columns(p));
        in << "1 1e-10";
        for (const DVec3& q : p) in << ' ' << q.x << ' ' << q.y << ' ' << q.z;
        in << '\n';
    }
    const std::vector<double> ref = pyoracle::run("workplane.py", in.str());
    ASSERT_FALSE(ref.empty()) << "the numpy oracle did not run";
    // The answers differ in length, so a running position is needed: a singular plane answers with
    // a single 0, any other with a nonzero flag and twelve numbers.
    std::size_t at = 0;
    for (std::size_t k = 0; k < planes.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_LT(at, ref.size());
        Array<double, 2> r;
        DVec3 o;
        const std::string key = keyOf([&] { Geom3Part::interpretWorkPlane(planes[k], r, o, 1e-10); });
        // The flag is consumed here in both cases. After a 0 nothing else belongs to this plane,
        // and the loop goes straight on to the next flag.
        if (ref[at++] == 0.0) {
            EXPECT_EQ(key, "Work_plane_is_singular");
            continue;
        }
        ASSERT_EQ(key, "");
        // The twelve numbers are the three axes one after another, then the origin. The origin is
        // compared exactly because it is the first point itself, with nothing computed.
        for (int j = 0; j < 3; ++j)
            expectNear(column(r, j), DVec3(ref[at + 3 * j], ref[at + 3 * j + 1], ref[at + 3 * j + 2]), 1e-12);
        expectNear(o, DVec3(ref[at + 9], ref[at + 10], ref[at + 11]), 0);
        at += 12;
        expectRightHandedFrame(r);
    }
    // The whole answer must have been used up. A disagreement on the length of one answer would
    // otherwise shift the later comparisons without being noticed as such.
    EXPECT_EQ(at, ref.size());
}

// The first axis is the coordinate axis whose component in the normal has the smallest magnitude,
// and the earlier axis wins a tie. For the normal (0.5, 0.5, 0.707) x and y tie at 0.5, so x is
// taken.
TEST(Geom3Extrude, WorkPlaneFromBaseNormalTakesTheLeastAlignedAxis) {
    const DVec3 p(1, -2, 3);
    // With h = sqrt(0.5) the oblique normals have unit length: 0.25 + 0.25 + 0.5 = 1 and 0.5 + 0.5
    // + 0 = 1.
    const double h = std::sqrt(0.5);
    const struct {
        const char* name;
        DVec3 normal;
        int axis;
    } cases[] = {
        {"z normal takes x", {0, 0, 1}, 0},
        {"x normal takes y", {1, 0, 0}, 1},
        {"y normal takes x", {0, 1, 0}, 0},
        {"x and y tie below z: x", {0.5, 0.5, h}, 0},
        {"y and z tie below x: y", {h, 0.5, 0.5}, 1},
        {"diagonal in xy takes z", {h, h, 0}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Array<double, 2> wp(3, 3);
        Geom3::createWorkPlaneFromBaseNormal(p, c.normal, wp);
        expectNear(column(wp, 0), p, 0);
        // One component is set below, so this counts on a default DVec3 being zero.
        DVec3 e;
        e[c.axis] = 1.0;
        // The chosen axis is projected into the plane by taking away its part along the normal.
        // Being the least aligned axis, it leaves a remainder well away from zero, so normalizing
        // it is well conditioned.
        DVec3 first = e - c.normal * c.normal[c.axis];
        first.normalize();
        expectNear(column(wp, 1) - p, first, 1e-15);
        // The second direction is normal x first, in that order. First x second then gives back
        // the normal, so the frame made from these points points the right way.
        expectNear(column(wp, 2) - p, qnvec::cross(c.normal, first), 1e-15);
        EXPECT_NEAR((column(wp, 1) - p) * c.normal, 0.0, 1e-15);
    }
    {
        // The worked examples: columns P, P + x, P + y for the z normal, P + y, P + z for x.
        Array<double, 2> wp(3, 3);
        Geom3::createWorkPlaneFromBaseNormal(p, DVec3(0, 0, 1), wp);
        expectNear(column(wp, 1), p + DVec3(1, 0, 0), 0);
        expectNear(column(wp, 2), p + DVec3(0, 1, 0), 0);
        Geom3::createWorkPlaneFromBaseNormal(p, DVec3(1, 0, 0), wp);
        expectNear(column(wp, 1), p + DVec3(0, 1, 0), 0);
        expectNear(column(wp, 2), p + DVec3(0, 0, 1), 0);
    }
    // An unsized array is sized; a normal without a component below 1 is no unit normal.
    Array<double, 2> wp;
    Geom3::createWorkPlaneFromBaseNormal(p, DVec3(0, 0, -1), wp);
    EXPECT_EQ(wp.extent(1), 3u);
    // (1, -1, 1) does have a component less than 1 when signs count. Its refusal shows that
    // magnitudes are compared, and here each of them is exactly 1.
    for (const DVec3& n : {DVec3(2, 2, 2), DVec3(1, -1, 1)}) {
        std::string file;
        EXPECT_EQ(keyOf([&] { Geom3::createWorkPlaneFromBaseNormal(p, n, wp); }, &file), "Tavrel_assertion_failure");
        EXPECT_EQ(file, "geom3");
    }
}

TEST(Geom3Extrude, RandomBaseNormalPlanesAgreeWithNumpy) {
    std::mt19937 rng(8105);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<std::pair<DVec3, DVec3>> cases;
    std::ostringstream in;
    in.precision(17);
    for (int k = 0; k < 30; ++k) {
        // Three independent normal draws, scaled to length 1, favour no direction, unlike points
        // drawn from a cube. Unit length is also what the function under test requires of its
        // normal.
        DVec3 n(g(rng), g(rng), g(rng));
        n.normalize();
        const DVec3 p(5 * g(rng), 5 * g(rng), 5 * g(rng));
        cases.emplace_back(p, n);
        in << "2 " << p.x << ' ' << p.y << ' ' << p.z << ' ' << n.x << ' ' << n.y << ' ' << n.z << '\n';
    }
    const std::vector<double> ref = pyoracle::run("workplane.py", in.str());
    // Each case answers with nine numbers, the three points of the plane one after another. No
    // case is degenerate, so the answers have one length and case k starts at 9 * k.
    ASSERT_EQ(ref.size(), 9 * cases.size()) << "the numpy oracle did not run";
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        Array<double, 2> wp(3, 3);
        Geom3::createWorkPlaneFromBaseNormal(cases[k].first, cases[k].second, wp);
        for (int j = 0; j < 3; ++j)
            expectNear(column(wp, j), DVec3(ref[9 * k + 3 * j], ref[9 * k + 3 * j + 1], ref[9 * k + 3 * j + 2]), 1e-13);
        // Its frame has the normal as its third axis.
        Array<double, 2> r;
        DVec3 o;
        // This feeds one function's result to the other: the points made from a normal, read back
        // as a frame, must return that normal with its sign and not just the same plane.
        Geom3Part::interpretWorkPlane(wp, r, o, 1e-10);
        expectNear(column(r, 2), cases[k].second, 1e-14);
    }
}

TEST(Geom3Extrude, CircularEdgeWorkPlane) {
    const auto cylinder = parttest::part(qntavrel::makeCylinder(DVec3(1, 2, 3), DVec3(0, 0, 1), 2.0, 5.0));
    int circular = -1, straight = -1;
    // The bool returned by the probing call sorts the edges, and the last edge of each kind is
    // kept. The test therefore does not depend on how the cylinder numbers its edges.
    for (int e = 0; e < cylinder->getNumEdg(); ++e) {
        Array<double, 2> probe(3, 3);
        (cylinder->getWorkPlaneFromCircularEdge(e, probe, true) ? circular : straight) = e;
    }
    ASSERT_GE(circular, 0);
    ASSERT_GE(straight, 0);
    for (bool flag : {true, false}) {
        Array<double, 2> want(3, 3);
        ASSERT_TRUE(cylinder->getWorkPlaneFromCircularEdge(circular, want, flag));
        // This variant returns the plane instead of filling an argument, and must give identical
        // numbers. For a straight edge it raises a failure where the probing variant returns
        // false.
        const Array<double, 2> got = cylinder->circularEdgeWorkPlane(circular, flag);
        ASSERT_EQ(got.extent(0), 3u);
        ASSERT_EQ(got.extent(1), 3u);
        for (int j = 0; j < 3; ++j) expectNear(column(got, j), column(want, j), 0);
        // The origin is the circle's centre on the axis.
        EXPECT_NEAR(got(0, 0), 1.0, 1e-12);
        // The height is left unchecked, because it depends on which end circle the search kept.
        EXPECT_NEAR(got(1, 0), 2.0, 1e-12);
    }
    std::string file;
    EXPECT_EQ(keyOf([&] { (void)cylinder->circularEdgeWorkPlane(straight, true); }, &file),
              "You_must_specify_a_circular_edge");
    EXPECT_EQ(file, "geom3");
    // These are the two numbers just outside the valid range 0 to getNumEdg() - 1.
    for (int e : {-1, cylinder->getNumEdg()}) {
        SCOPED_TRACE(e);
        try {
            (void)cylinder->circularEdgeWorkPlane(e, true);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& x) {
            EXPECT_EQ(x.getMessage(0), "Edge_index_not_valid");
            EXPECT_EQ(x.getFile(0), "geom3");
            // The parameter count must be right before the parameters are read. The failure
            // carries the rejected index as text, which the last check compares.
            ASSERT_EQ(x.nParams(0), 1);
            EXPECT_EQ(x.getParamFirst(0, 0), "Edge");
            EXPECT_EQ(x.getParamSecond(0, 0), std::to_string(e));
        }
    }
}

// --- Primitive placement ---

TEST(Geom3Extrude, TransformPrimAgreesWithNumpy) {
    std::mt19937 rng(105);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    // The upper 3 x 4 part is twice the identity plus noise of at most 0.6. In each row the
    // diagonal is at least 1.4 and the other two linear entries together at most 1.2, so the
    // matrix is strictly diagonally dominant and hence invertible. The last row stays 0 0 0 1.
    Array<double, 2> affine = identity4();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) affine(i, j) = (i == j ? 2.0 : 0.0) + 0.3 * u(rng);
    const struct {
        const char* name;
        // The axis need not have unit length. The row with (0, 0, -2) is the special direction: it
        // is opposite to z, so its cross product with z is zero and cannot serve as an axis to
        // tilt about.
        DVec3 position, axis;
        double angle;
        Array<double, 2> matrix;
    } cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 1}, 0.0, identity4()},
        {"axis x", {1, 2, 3}, {1, 0, 0}, 0.7, identity4()},
        {"axis x only", {0, 0, 0}, {1, 0, 0}, 0.0, identity4()},
        {"axis down z", {0, 0, 0}, {0, 0, -2}, 0.4, identity4()},
        {"oblique axis and a matrix", {-1, 0.5, 2}, {1, -2, 0.5}, -1.1, affine},
        {"random", {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, u(rng), affine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The placement changes the block itself, so each case starts from a new one.
        const auto block = parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3)));
        Array<double, 2> before;
        block->getVtxCoord(before);
        std::ostringstream in;
        in.precision(17);
        in << "3 " << c.position.x << ' ' << c.position.y << ' ' << c.position.z << ' ' << c.axis.x << ' '
           << c.axis.y << ' ' << c.axis.z << ' ' << c.angle;
        // The matrix goes out row by row. After it come the number of points and their
        // coordinates, one point after another, so the answer can be compared entry by entry with
        // the coordinate array below.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) in << ' ' << c.matrix(i, j);
        in << ' ' << before.extent(1);
        for (std::uint64_t v = 0; v < before.extent(1); ++v)
            for (int i = 0; i < 3; ++i) in << ' ' << before(i, v);
        const std::vector<double> ref = pyoracle::run("workplane.py", in.str());
        ASSERT_EQ(ref.size(), before.size()) << "the numpy oracle did not run";
        const double position[3] = {c.position.x, c.position.y, c.position.z};
        const double axis[3] = {c.axis.x, c.axis.y, c.axis.z};
        reported([&] { block->transformPrim(position, axis, c.angle, c.matrix); });
        Array<double, 2> after;
        block->getVtxCoord(after);
        ASSERT_EQ(after.size(), before.size());
        for (std::uint64_t k = 0; k < after.size(); ++k) EXPECT_NEAR(after.data()[k], ref[k], 1e-12) << k;
        if (std::string(c.name) == "identity") {
            // A placement that does nothing must leave the coordinates exactly as they were, not
            // just within the tolerance above.
            for (std::uint64_t k = 0; k < after.size(); ++k) EXPECT_EQ(after.data()[k], before.data()[k]);
        }
    }
}

TEST(Geom3Extrude, TransformPrimRefusesBadInputsUntouched) {
    const auto block = parttest::part(parttest::cube());
    const Snapshot before(*block);
    Array<double, 2> singular = identity4();
    // A zero scale along z would flatten the block into a plane; the determinant is 0 and the
    // placement cannot be undone.
    singular(2, 2) = 0.0;
    Array<double, 2> small(3, 3);
    std::fill(small.data(), small.data() + small.size(), 0.0);
    // The NaN sits in the middle component, so looking at the first or the last value alone would
    // miss it. The same array serves as axis in one case and as position in another.
    const double zero[3] = {0, 0, 0}, z[3] = {0, 0, 1}, nan[3] = {0, NAN, 1};
    const struct {
        const char* name;
        const double* position;
        const double* axis;
        double angle;
        Array<double, 2> matrix;
    } cases[] = {
        {"singular matrix", zero, z, 0.0, singular},
        {"3 x 3 matrix", zero, z, 0.0, small},
        {"non-finite axis", zero, nan, 0.0, identity4()},
        {"non-finite position", nan, z, 0.0, identity4()},
        {"non-finite angle", zero, z, INFINITY, identity4()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyOf([&] { block->transformPrim(c.position, c.axis, c.angle, c.matrix); }),
                  "Bad_transformation_inputs");
        // The one block and snapshot serve the whole table, so each case is also measured against
        // the state before the first refusal.
        before.expectSame(*block);
    }
}

// --- Partitioning of faces ---

TEST(Geom3Extrude, PartitionFacesSplitsEachFaceByItsTools) {
    parttest::init();
    const GeomPtr cube = parttest::part(parttest::cube());
    const Snapshot before(*cube);
    // Rectangles across the top face at x = 0.5 and across the front face at z = 0.25.
    const auto across = [](DVec3 lo, DVec3 hi, int axis) -> GeomPtr {
        // Face 2 * axis is the low side of the box on that axis: face 0 at x = 0.5 for the first
        // tool, face 4 at z = 0.25 for the second. The boxes reach past the unit cube on the other
        // axes, so each rectangle cuts right across its face.
        const GeomPtr box = parttest::part(qntavrel::makeBlock(lo, hi, 2));
        std::shared_ptr<qngeom::GeomAssoc> assoc;
        return box->extractEntities(2, {2 * axis}, assoc);
    };
    const GeomPtr atX = across(DVec3(0.5, -1, -1), DVec3(1.5, 2, 2), 0);
    const GeomPtr atZ = across(DVec3(-1, -1, 0.25), DVec3(2, 2, 1), 2);
    qnbase::Prop in, out;
    in.set("toolsassoc", 0);
    in.set("checkignore", 0);
    qnutil::RunInfo info;
    GeomPtr result;
    // Face 5 is z = 1, face 2 y = 0.
    reported([&] { result = Geom3::partitionFaces(cube, {5, 2}, {{atX}, {atZ}}, in, out, info); });
    ASSERT_TRUE(result);
    // Two of the six faces are cut in two, giving 4 + 2 * 2 = 8. There is still one domain,
    // because the tools cut faces and not the volume behind them.
    EXPECT_EQ(result->getNumEnt(2), 8);
    EXPECT_EQ(result->getNumDom(), 1);
    before.expectSame(*cube);
    // Tool lists not one per face are the partitioning's failure.
    EXPECT_EQ(keyOf([&] { (void)Geom3::partitionFaces(cube, {5, 2}, {{atX}}, in, out, info); }),
              "Internal_geometry_error");
    before.expectSame(*cube);
}

// --- Extrusion and revolution through the kernel ---

// The scripted kernel answering the sweeps with a given part, the one handed in kept.
struct SweepKernel {
    // The callbacks hold this object's address, so a SweepKernel has to stay where it was built;
    // the tests keep it as a local variable. The body runs after the members are set up, so the
    // vector and the answer exist by then.
    SweepKernel() {
        kernel->extrudeAnswer = [this](Geom3Ptr& g, qnbase::Prop&) {
            // The incoming part is stored first, because the assignment after it replaces the
            // caller's pointer with the answer.
            handed.push_back(geom3part_cast(std::shared_ptr<Geom>(g)));
            g = answer;
            return 0;
        };
        kernel->revolveAnswer = [this](Geom3Ptr& g, qnbase::Prop&, qnbase::Prop& out) {
            handed.push_back(geom3part_cast(std::shared_ptr<Geom>(g)));
            // The mark in the output list lets a test see that the caller's own list reaches the
            // kernel.
            out.setInt("revolved", 1);
            g = answer;
        };
    }
    kerneltest::ScriptedKernelScope kernel;
    std::vector<std::shared_ptr<Geom3Part>> handed;
    // The block is 1 x 1 x 2 and stands on the plane z = 1, which is the cube's top face swept by
    // the default distance of 2. It is returned whatever face is asked for, so the tests compare
    // the pointer and not its shape.
    Geom3Ptr answer = parttest::part(qntavrel::makeBlock(DVec3(0, 0, 1), DVec3(1, 1, 3)));
};

// The stored value at (o, i) of a matrix, 0 where nothing is stored.
double valueAt(const Sparse& m, int o, int i) {
    // The matrix is stored by columns: the entries of column i are at positions col[i] to col[i +
    // 1] - 1, with their rows and values in parallel arrays. With col = {0, 0, 1}, column 0 is
    // empty and column 1 has one entry, at position 0.
    const std::uint64_t* col = m.getColPtr();
    const double* val = m.getDoubleVal();
    for (std::uint64_t k = col[i]; k < col[i + 1]; ++k)
        if (m.getRow()[k] == o) return val[k];
    return 0.0;
}

// The signed entry of output row o, input column i of map d of a history's entry 0.
double entry(const AssocHistory& h, int d, int o, int i) { return valueAt(h.getParentMap(0)->getAssocMapRef(d), o, i); }

TEST(Geom3Extrude, KernelGetsTheFacesAsAPartOfTheirOwn) {
    parttest::init();
    for (const bool revolve : {false, true}) {
        SCOPED_TRACE(revolve ? "revolve" : "extrude");
        SweepKernel k;
        const Geom3Ptr cube = parttest::part(parttest::cube());
        const Snapshot before(*cube);
        // Face 4 (z = 0) lies on its plane in sense -1.
        qnbase::Prop in = sweepOptions({4}), out;
        Geom3Ptr result;
        reported([&] { result = revolve ? Geom3::revolveFaces(cube, in, out) : Geom3::extrudeFaces(cube, in); });
        before.expectSame(*cube);
        // Without "inputhandling" the kernel's answer is returned as the very same object, with no
        // union in between.
        EXPECT_EQ(result, k.answer);
        const auto calls = k.kernel->callsOf(revolve ? "revolve" : "extrude");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].flag);
        // The options arrive as the caller wrote them. The face number 4 still refers to the
        // input, although the part handed over has a single face with number 0.
        EXPECT_EQ(calls[0].options.getVectorInt("faces"), qnbase::VecInt{4});
        EXPECT_TRUE(calls[0].options.got("distance"));
        if (revolve) {
            EXPECT_EQ(out.getInt("revolved"), 1);
        }
        ASSERT_EQ(k.handed.size(), 1u);
        const Geom3Part& part = *k.handed[0];
        // The kernel must work on a separate object, since the scripted sweep, like a real one, is
        // free to replace or change what it is given.
        EXPECT_NE(&part, cube.get());
        ASSERT_EQ(part.getNumFac(), 1);
        // A square face brings along its own 4 edges and 4 points; the rest of the cube is left
        // behind.
        EXPECT_EQ(part.getNumEdg(), 4);
        EXPECT_EQ(part.getNumVtx(), 4);
        EXPECT_EQ(part.getBndMfdSense(0), 1);
        // Turned onto its plane's sense, the face now faces into the cube, and its history
        // says so.
        qnvec::DVec3 normal;
        part.getFacNormalInVtx(0, 0, normal);
        // On the cube this face has the outward normal (0, 0, -1), so +1 here shows that it really
        // was turned round.
        EXPECT_NEAR(normal.z, 1.0, 1e-12);
        const std::shared_ptr<AssocHistory> h = part.getAssocHistory();
        ASSERT_TRUE(h);
        ASSERT_EQ(h->getNParents(), 1);
        EXPECT_EQ(h->getParentIndex(0), 0);
        // The row is the new face 0 and the column the input's face 4. The value carries the
        // orientation: -1 stands for a face that was turned round, and the other columns must be
        // empty.
        EXPECT_EQ(entry(*h, 2, 0, 4), -1.0);
        for (int f = 0; f < 6; ++f) {
            if (f != 4) {
                EXPECT_EQ(entry(*h, 2, 0, f), 0.0);
            }
        }
        EXPECT_EQ(h->getParentMap(0)->getAssocMapRef(1).getNnz(), 4u);
    }
}

TEST(Geom3Extrude, CoplanarFacesGoTogetherAndOthersAreRefused) {
    parttest::init();
    SweepKernel k;
    const Geom3Ptr split = boxWithSplitTop();
    qnbase::Prop p = sweepOptions({5, 6});
    reported([&] { (void)Geom3::extrudeFaces(split, p); });
    ASSERT_EQ(k.handed.size(), 1u);
    EXPECT_EQ(k.handed[0]->getNumFac(), 2);
    // Two four-sided faces that share one edge have 4 + 4 - 1 = 7 edges, so the halves arrive
    // joined and not as two loose faces.
    EXPECT_EQ(k.handed[0]->getNumEdg(), 7);

    const Geom3Ptr cube = parttest::part(parttest::cube());
    const Snapshot before(*cube);
    // Faces 4 and 5 are parallel but lie at z = 0 and z = 1, so equal normals are not enough. The
    // other lists have faces that meet at right angles, the last one with three of them.
    for (const std::vector<int>& faces : {std::vector<int>{4, 5}, std::vector<int>{5, 0}, std::vector<int>{1, 5, 3}}) {
        SCOPED_TRACE(testing::Message() << faces[0] << ", " << faces[1]);
        qnbase::Prop in = sweepOptions(faces), out;
        std::string file;
        EXPECT_EQ(keyOf([&] { (void)Geom3::extrudeFaces(cube, in); }, &file), "Input_faces_must_lie_in_a_plane");
        EXPECT_EQ(file, "geom3");
        EXPECT_EQ(keyOf([&] { (void)Geom3::revolveFaces(cube, in, out); }), "Input_faces_must_lie_in_a_plane");
        before.expectSame(*cube);
    }
    // The count is still 1 from the split top above, so the refused lists did not reach the
    // kernel.
    EXPECT_EQ(k.handed.size(), 1u);
}

TEST(Geom3Extrude, BadInputsAreRefusedBeforeTheKernel) {
    parttest::init();
    SweepKernel k;
    const Geom3Ptr cube = parttest::part(parttest::cube());
    const Snapshot before(*cube);
    const auto faceList = [](const std::vector<int>& f) { return sweepOptions(f); };
    qnbase::Prop noFaces;
    qnbase::Prop textFaces;
    textFaces.setString("faces", "all");
    qnbase::Prop textHandling = faceList({5});
    textHandling.setInt("inputhandling", 1);
    const struct {
        const char* name;
        // These inputs go wrong in different ways: the list is missing, has the wrong type, has a
        // number below or past the range, or comes with an option of the wrong type. In the second
        // row the first face is valid, so checking just the start of the list would not do.
        qnbase::Prop prop;
        const char* key;
    } cases[] = {
        {"no faces", noFaces, "Property_not_given"},
        {"faces as text", textFaces, "Internal_error_property_processing"},
        {"face -1", faceList({5, -1}), "Face_index_not_valid"},
        {"face past the last", faceList({6}), "Face_index_not_valid"},
        {"input handling as a number", textHandling, "Internal_error_property_processing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so both sweeps work on a copy of its property list.
        qnbase::Prop in(c.prop), out;
        EXPECT_EQ(keyOf([&] { (void)Geom3::extrudeFaces(cube, in); }), c.key);
        EXPECT_EQ(keyOf([&] { (void)Geom3::revolveFaces(cube, in, out); }), c.key);
        before.expectSame(*cube);
    }
    // Only a part can give its faces: an assembly cannot.
    const Geom3Ptr assembly = asmtest::assemble3(asmtest::twoCubes(false));
    qnbase::Prop in = faceList({0});
    std::string detail;
    EXPECT_EQ(keyOf([&] { (void)Geom3::extrudeFaces(assembly, in); }, nullptr, &detail), "Internal_geometry_error");
    EXPECT_EQ(detail, "Geom3Part object expected");
    EXPECT_TRUE(k.handed.empty());
}

// --- Virtual inputs ---

std::shared_ptr<Geom3Virtual> editedOver(const std::shared_ptr<Geom3Real>& real,
                                         const std::function<void(TopoEditor&)>& edit) {
    // The order matters: the virtual geometry is tied to its real one first, the editor then
    // starts from that same real geometry, and the edited topology is installed last. The real
    // geometry itself is not edited.
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    TopoEditor editor(*real);
    edit(editor);
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    return g;
}

TEST(Geom3Extrude, VirtualFacesMustBePlainWithPlainBoundaries) {
    parttest::init();
    SweepKernel k;
    std::vector<int> chain;
    const std::shared_ptr<Geom3Real> longBlock = longEdgeBlock(&chain);
    const auto compositeEdge = editedOver(longBlock, [&](TopoEditor& t) {
        t.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
    });
    // The faces at the long edge (y = 0 and z = 0) have it on their boundary, the top has not.
    Geom3::EdgAdjFac atEdge;
    // The three chained edges are one edge in the virtual geometry, so looking up any one of them
    // gives the composite's number, which the adjacency call needs.
    const int e = compositeEdge->virtualTopoConstRef().getVirtEntIx(1, chain[0]);
    compositeEdge->getEdgAdjFac(e, atEdge);
    // The composite edge must have exactly two neighbours; the table below uses the first of them.
    ASSERT_EQ(atEdge.size(), 2u);
    const std::shared_ptr<Geom3Real> split = boxWithSplitTop();
    const auto compositeFace = editedOver(split, [](TopoEditor& t) { t.composite(2, {{5, 1}, {6, 1}}); });
    // Points 6 and 7 become one. Both are corners of face 5, so that face is plain itself but has
    // a virtual point on its boundary.
    const auto mergedPoint = editedOver(parttest::part(parttest::cube()), [](TopoEditor& t) { t.merge(0, {6, 7}); });
    const struct {
        const char* name;
        Geom3Ptr g;
        int face;
        const char* key;
    } cases[] = {
        {"face with a composite edge", compositeEdge, atEdge.begin()->first, "Unsupported_operation_on_face_with_virtual_edge"},
        {"composite face", compositeFace, compositeFace->virtualTopoConstRef().getVirtEntIx(2, 5),
         "Unsupported_operation_on_virtual_face"},
        {"face with a merged point", mergedPoint, 5, "Unsupported_operation_on_face_with_virtual_point"},
        {"face past the last", compositeFace, compositeFace->getNumFac(), "Face_index_not_valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before(*c.g);
        // The virtual geometry rests on a real one that the snapshot does not look into directly,
        // so that one's checksum is compared separately.
        const std::uint64_t realSum = geom3virtual_cast(std::shared_ptr<Geom>(c.g))->getGeomReal()->calculateCheckSum();
        qnbase::Prop in = sweepOptions({c.face});
        EXPECT_EQ(keyOf([&] { (void)Geom3::extrudeFaces(c.g, in); }), c.key);
        before.expectSame(*c.g);
        EXPECT_EQ(geom3virtual_cast(std::shared_ptr<Geom>(c.g))->getGeomReal()->calculateCheckSum(), realSum);
    }
    EXPECT_TRUE(k.handed.empty());
}

TEST(Geom3Extrude, HistoryOfAVirtualInputRunsFromItsOwnEntities) {
    parttest::init();
    SweepKernel k;
    // The split top is one composite face; the bottom (real face 4) is a plain face whose
    // number in the virtual geometry differs from the real one.
    const std::shared_ptr<Geom3Real> split = boxWithSplitTop();
    const auto g = editedOver(split, [](TopoEditor& t) {
        t.composite(2, {{0, 1}, {1, 1}});
    });
    // The composite takes in real faces 0 and 1, so later faces move to other numbers. The
    // position of the bottom is therefore looked up, not assumed.
    const int bottom = g->virtualTopoConstRef().getVirtEntIx(2, 4);
    // The test shows something only if the two numbers differ. If they agreed, a history written
    // in real face numbers would pass as well.
    ASSERT_NE(bottom, 4);
    qnbase::Prop in = sweepOptions({bottom});
    reported([&] { (void)Geom3::extrudeFaces(g, in); });
    ASSERT_EQ(k.handed.size(), 1u);
    const std::shared_ptr<AssocHistory> h = k.handed[0]->getAssocHistory();
    ASSERT_TRUE(h);
    ASSERT_EQ(h->getNParents(), 1);
    const Sparse& faces = h->getParentMap(0)->getAssocMapRef(2);
    EXPECT_EQ(faces.getM(), 1);
    // There is one column for each face of the virtual geometry, not of the real one beneath it,
    // so a caller can follow the history with the numbers it used itself.
    EXPECT_EQ(faces.getN(), g->getNumFac());
    EXPECT_EQ(faces.getNnz(), 1u);
    // The bottom face is turned onto its plane's sense as on the plain cube, so the sign survives
    // the step from virtual to real numbering.
    EXPECT_EQ(valueAt(faces, 0, bottom), -1.0);
}

TEST(Geom3Extrude, FailedUnionIsReportedOnTopOfItsCause) {
    parttest::init();
    for (const bool revolve : {false, true}) {
        SCOPED_TRACE(revolve ? "revolve" : "extrude");
        SweepKernel k;
        // The script makes the Boolean operation fail while the sweep before it succeeds with the
        // prepared answer, so the failure can come from the union alone.
        k.kernel->csgScript.push_back({"Internal_error_geometry_decomposition", nullptr, nullptr, nullptr, {}, false});
        const Geom3Ptr cube = parttest::part(parttest::cube());
        const Snapshot before(*cube);
        qnbase::Prop in = sweepOptions({5}), out;
        in.setString("inputhandling", "unite");
        try {
            (void)(revolve ? Geom3::revolveFaces(cube, in, out) : Geom3::extrudeFaces(cube, in));
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            // Entry 0 is the outermost message, added by the sweep that was called; the kernel's
            // own key sits beneath it as entry 1. A caller thus sees both what was attempted and
            // why it failed.
            EXPECT_EQ(e.getMessage(0), revolve ? "The_union_between_input_and_revolved_geometry_failed"
                                               : "The_union_between_input_and_extruded_geometry_failed");
            EXPECT_EQ(e.getFile(0), "geom3");
            ASSERT_GE(e.getDepth(), 2);
            EXPECT_EQ(e.getMessage(1), "Internal_error_geometry_decomposition");
        }
        before.expectSame(*cube);
        // One recorded call means that the union was attempted and not tried a second time after
        // failing.
        EXPECT_EQ(k.kernel->callsOf("csg").size(), 1u);
    }
}

// --- Extrusion and revolution through the stand-in kernel ---

const qntavrel::Tavrel3Part& tablePart(const Geom3Ptr& g) {
    const auto* p = dynamic_cast<const qntavrel::Tavrel3Part*>(g.get());
    // The measures need the part's table, which other kinds of part do not offer. A plain
    // exception makes the test fail here rather than read through a null pointer.
    if (!p) throw std::runtime_error("no table part");
    return *p;
}

// Volume of the solids and area of the faces of a kernel part, by BRepGProp on the bridge's
// shape of its table.
struct Measures {
    double volume = 0.0, area = 0.0;
};

Measures measure(const Geom3Ptr& g) {
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(tablePart(g).table(), g->getGScale(GeomMesh::BOX0));
    Measures m;
    for (const TopoDS_Solid& solid : s.solids) {
        // The properties object adds each new shape to what it already holds. A new one is
        // therefore made for each solid; reusing it would count earlier solids again in the sum.
        GProp_GProps p;
        BRepGProp::VolumeProperties(solid, p);
        m.volume += p.Mass();
    }
    for (const TopoDS_Face& face : s.faces) {
        GProp_GProps p;
        // Each face of the shape is added once, including walls between two solids, so for several
        // solids the sum is not the area of the outer surface.
        BRepGProp::SurfaceProperties(face, p);
        m.area += p.Mass();
    }
    return m;
}

// The point of a face at the middle of its parameter box.
DVec3 middleOf(const Geom3& g, int face) {
    // Row 0 of the box has the lower and row 1 the upper bounds, with one column per parameter.
    // The middle may fall outside the trimmed face, in a hole for example, but it is still on the
    // face's surface, and for the planar faces compared here that is enough.
    Array<double, 2> box;
    g.getFacParBox(box, face);
    DVec3 p;
    g.faceEval0(face, 0.5 * (box(0, 0) + box(1, 0)), 0.5 * (box(0, 1) + box(1, 1)), p);
    return p;
}

// The unit normal of a face at the middle of its parameter box.
DVec3 middleNormal(const Geom3& g, int face) {
    Array<double, 2> box;
    g.getFacParBox(box, face);
    DVec3 n;
    g.faceNormal(face, qngeom::Param2d(0.5 * (box(0, 0) + box(1, 0)), 0.5 * (box(0, 1) + box(1, 1)), face), n);
    return n / n.norm();
}

// The result faces that the history's entry 0 gives input face f, with their signs.
std::vector<std::pair<int, double>> imagesOf(const Geom& result, int f) {
    // Column f of the face map lists the result faces that come from input face f. An empty column
    // gives an empty list, which callers have to allow for.
    const Sparse& m = result.getAssocHistory()->getParentMap(0)->getAssocMapRef(2);
    std::vector<std::pair<int, double>> out;
    for (std::uint64_t k = m.getColPtr()[f]; k < m.getColPtr()[f + 1]; ++k)
        out.emplace_back(m.getRow()[k], m.getDoubleVal()[k]);
    return out;
}

qnbase::Prop revolveOptions(const std::vector<int>& faces, const DVec3& point, const DVec3& direction,
                            const qnbase::VecDouble& angles) {
    qnbase::Prop p;
    p.setVectorInt("faces", qnbase::VecInt(faces.begin(), faces.end()));
    // The two columns are a point on the axis and the direction of the axis, not two points. Given
    // as (1, -1, 0) and (0, 0, -1), the axis is the vertical line through x = 1, y = -1.
    p.set("revaxis", shared(columns({point, direction})));
    p.setVectorDouble("angles", angles);
    return p;
}

// The history from the input gives each listed face two faces of the result: its bottom copy in
// the face's own place and its top copy moved by the sweep (top maps the middle of the input
// face to where its copy lies).
void expectBottomAndTopCopies(const Geom3& input, const Geom3& result, int face,
                              const std::function<DVec3(const DVec3&)>& top) {
    SCOPED_TRACE(testing::Message() << "input face " << face);
    const auto images = imagesOf(result, face);
    ASSERT_EQ(images.size(), 2u);
    const DVec3 m = middleOf(input, face);
    int bottoms = 0, tops = 0;
    for (const auto& [f, sign] : images) {
        EXPECT_EQ(std::fabs(sign), 1.0);
        // A planar copy holds the moved middle point of the face: its middle lies in the
        // plane through that point with the copy's normal.
        const DVec3 n = middleNormal(result, f);
        // n * (c - m) is the distance of m from the copy's plane. For the cube's top face swept by
        // 2, the copy at z = 1 gives 0 and counts as the bottom; the copy at z = 3 gives 2, but 0
        // against the moved point, and counts as the top.
        const DVec3 c = middleOf(result, f);
        if (std::fabs(n * (c - m)) < 1e-9) ++bottoms;
        else if (std::fabs(n * (c - top(m))) < 1e-9) ++tops;
    }
    // A copy in neither plane adds to neither count, and two copies in one plane give 2 and 0, so
    // both mistakes show up here.
    EXPECT_EQ(bottoms, 1);
    EXPECT_EQ(tops, 1);
}

TEST(Geom3Extrude, ExtrudedFacesHaveTheVolumesOfTheirPrisms) {
    parttest::init();
    const double pi = std::numbers::pi;
    const struct {
        const char* name;
        std::function<Geom3Ptr()> make;
        std::vector<int> faces;
        // Volume is face area times distance, and area is two caps plus perimeter times distance.
        // For the cube, 1 * 2 = 2 and 2 * 1 + 4 * 2 = 10. For the disc of radius 2, 4 pi * 0.5 = 2
        // pi and 2 * 4 pi + 4 pi * 0.5 = 10 pi.
        double distance, volume, area;
    } cases[] = {
        {"the cube's top face", [] { return Geom3Ptr(parttest::part(parttest::cube())); }, {5}, 2.0, 2.0, 10.0},
        {"the cube's bottom face, turned onto its plane", [] { return Geom3Ptr(parttest::part(parttest::cube())); },
         {4}, 2.0, 2.0, 10.0},
        {"a face with a hole", [] { return Geom3Ptr(parttest::part(modelling::planarFaceWithHole())); }, {0}, 1.5,
         12.0, 16.0 + 16.0 * 1.5},
        {"a disc", [] { return Geom3Ptr(parttest::part(modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 2.0))); },
         {0}, 0.5, 2 * pi, 8 * pi + 2 * pi},
        {"two coplanar faces", [] { return Geom3Ptr(boxWithSplitTop()); }, {5, 6}, 1.0, 1.0, 6.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Geom3Ptr input = c.make();
        const Snapshot before(*input);
        qnbase::Prop p = sweepOptions(c.faces);
        // This replaces the default distance of 2 set by sweepOptions.
        p.set("distance", shared(scalar(c.distance)));
        Geom3Ptr result;
        reported([&] { result = Geom3::extrudeFaces(input, p); });
        ASSERT_TRUE(result);
        before.expectSame(*input);
        EXPECT_EQ(result->getType(), 3);
        const Measures m = measure(result);
        EXPECT_NEAR(m.volume, c.volume, 1e-9 * c.volume);
        // Faces shared by two solids count once.
        if (c.faces.size() == 1) {
            EXPECT_NEAR(m.area, c.area, 1e-9 * c.area);
        }
        // Each face sweeps along its normal, turned onto its plane's sense first.
        for (int f : c.faces) {
            DVec3 n = middleNormal(*input, f);
            // The cube's bottom face has the outward normal -z and sense -1, so it is swept along
            // +z, into the space the cube fills. Its top copy therefore lies at z = 2 and not at z
            // = -2.
            if (input->getBndMfdSense(f) < 0) n = -n;
            expectBottomAndTopCopies(*input, *result, f, [&](const DVec3& q) { return q + n * (c.distance / n.norm()); });
        }
    }
}

TEST(Geom3Extrude, RevolvedFacesFollowPappus) {
    parttest::init();
    const double pi = std::numbers::pi, R = 3.0, r = 1.0, h = 1.5;
    const struct {
        const char* name;
        modelling::Part3Table table;
        // This is the volume of a full turn: face area times the path of its centroid. The
        // rectangle has area 1 and its centroid at x = 1.5, so 1 * 2 pi * 1.5 = 3 pi. The half
        // disc gives a ball of radius h, the full disc a torus.
        double volume;
    } cases[] = {
        {"rectangle [1, 2] x [0, 1]", modelling::rectangleInXzPlane(), 3 * pi},
        {"half disc", modelling::halfDiscInXzPlane(h), 4.0 / 3.0 * pi * h * h * h},
        {"disc at distance R", modelling::planarDisc(DVec3(R, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), r),
         2 * pi * pi * R * r * r},
    };
    for (const auto& c : cases)
        for (const double turn : {2 * pi, pi / 2}) {
            SCOPED_TRACE(testing::Message() << c.name << ", turn " << turn);
            const Geom3Ptr input = parttest::part(c.table);
            const Snapshot before(*input);
            qnbase::Prop in = revolveOptions({0}, DVec3(0, 0, 0), DVec3(0, 0, 1), {turn}), out;
            Geom3Ptr result;
            reported([&] { result = Geom3::revolveFaces(input, in, out); });
            ASSERT_TRUE(result);
            before.expectSame(*input);
            // A partial turn sweeps its share of the full volume: a quarter turn of the rectangle
            // gives 3 pi / 4.
            EXPECT_NEAR(measure(result).volume, c.volume * turn / (2 * pi), 1e-7 * c.volume);
            // After a full turn the moved face would coincide with the input face, so separate
            // bottom and top copies can be told apart only for the smaller angle.
            if (turn < 2 * pi) {
                // The top copy is the face turned by the angle about z.
                expectBottomAndTopCopies(*input, *result, 0, [&](const DVec3& q) {
                    // A quarter turn takes (1.5, 0, 0.5) to (0, 1.5, 0.5), so the top copy lies in
                    // the plane x = 0 and the bottom one in y = 0.
                    return DVec3(q.x * std::cos(turn) - q.y * std::sin(turn), q.x * std::sin(turn) + q.y * std::cos(turn), q.z);
                });
            }
        }
}

// Per domain d (from 1) the volume of its solid.
std::vector<double> domainVolumes(const Geom3Ptr& g) {
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(tablePart(g).table(), g->getGScale(GeomMesh::BOX0));
    std::vector<double> v;
    // The solids are taken in the order of the domains, so the volume of domain d is at index d -
    // 1.
    for (const TopoDS_Solid& solid : s.solids) {
        GProp_GProps p;
        BRepGProp::VolumeProperties(solid, p);
        v.push_back(p.Mass());
    }
    return v;
}

TEST(Geom3Extrude, SweepsUnitedWithTheBlockRunFromTheBlock) {
    parttest::init();
    const double pi = std::numbers::pi;
    for (const bool revolve : {false, true}) {
        SCOPED_TRACE(revolve ? "revolve" : "extrude");
        const Geom3Ptr cube = parttest::part(parttest::cube());
        const Snapshot before(*cube);
        Geom3Ptr result;
        // The top face up by 1; the face x = 1 a quarter turn outward about the line x = 1,
        // y = -1 (radii 1 to 2, height 1).
        const int face = revolve ? 1 : 5;
        // The direction -z makes the turn clockwise seen from above, which carries the face x = 1
        // towards larger x. With +z the sweep would run into the cube, and the two volumes would
        // overlap.
        qnbase::Prop in = revolve ? revolveOptions({face}, DVec3(1, -1, 0), DVec3(0, 0, -1), {pi / 2}) : sweepOptions({face}),
                     out;
        if (!revolve) in.set("distance", shared(scalar(1.0)));
        in.setString("inputhandling", "unite");
        reported([&] { result = revolve ? Geom3::revolveFaces(cube, in, out) : Geom3::extrudeFaces(cube, in); });
        ASSERT_TRUE(result);
        before.expectSame(*cube);
        // The union keeps the wall between the cube and the sweep, so there are two domains and
        // not one merged solid.
        ASSERT_EQ(result->getNumDom(), 2);
        const std::vector<double> volumes = domainVolumes(result);
        ASSERT_EQ(volumes.size(), 2u);
        // The revolved part is a quarter of a ring with radii 1 and 2 and height 1: pi * (4 - 1) /
        // 4 = 3 pi / 4. The extruded one is 1 x 1 x 1, which equals the cube in volume.
        const double swept = revolve ? 3 * pi / 4 : 1.0;
        const std::shared_ptr<AssocHistory> h = result->getAssocHistory();
        ASSERT_TRUE(h);
        // The history has the cube as its one parent. The sweep made on the way must not appear as
        // a second one.
        ASSERT_EQ(h->getNParents(), 1);
        EXPECT_EQ(h->getParentIndex(0), 0);
        // The block's domain is the result's domain of volume 1, the other one the sweep's.
        const Sparse& domains = h->getParentMap(0)->getAssocMapRef(3);
        // Domains count from 1, and the map has one more row and column than there are domains: 1
        // + 1 columns for the cube, 2 + 1 rows for the result.
        ASSERT_EQ(domains.getN(), 2);
        ASSERT_EQ(domains.getM(), 3);
        int blockDomain = 0;
        for (int d = 1; d <= 2; ++d)
            if (valueAt(domains, d, 1) != 0.0) {
                EXPECT_EQ(blockDomain, 0) << "the block's domain in two domains";
                blockDomain = d;
            }
        ASSERT_GT(blockDomain, 0);
        EXPECT_NEAR(volumes[static_cast<std::size_t>(blockDomain - 1)], 1.0, 1e-9);
        // With two domains, 2 - blockDomain is the index of the other one: block 1 gives index 1,
        // block 2 gives index 0.
        EXPECT_NEAR(volumes[static_cast<std::size_t>(2 - blockDomain)], swept, 1e-7);
        // The swept face is the one between the two domains.
        Array<int, 2> ud;
        // For each face this gives the domain on either side. Both numbers are positive only for a
        // face between two domains; a face on the outside has the exterior on one side.
        result->getUpDownExt(ud);
        int interior = -1;
        // The search runs over the images of the swept face alone, so finding the wall here also
        // shows that the history leads from the input face to it.
        for (const auto& [f, sign] : imagesOf(*result, face))
            if (ud(0, f) > 0 && ud(1, f) > 0) interior = f;
        ASSERT_GE(interior, 0);
        EXPECT_NEAR(middleOf(*result, interior).x, middleOf(*cube, face).x, 1e-9);
        EXPECT_NEAR(middleOf(*result, interior).z, middleOf(*cube, face).z, 1e-9);
    }
}

}  // namespace
