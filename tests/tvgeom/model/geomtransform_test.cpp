// Tests of the geometry transforms of Geom: images against numpy products of the homogeneous
// matrices, the history each operation leaves, the options, the refusals before anything
// changes, and the scaled copy.
#include "geom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "assoc/assoctest.h"
#include "assochistory.h"
#include "exception.h"
#include "geomassoc.h"
#include "model/tablegeom.h"
#include "real/parttables.h"
#include "prop.h"
#include "pyoracle.h"
#include "transform.h"

namespace {

using adjtest::thrown;
using modeltest::GeomTable;
using modeltest::TableGeom;
using qnbase::Prop;
using qnvec::DVec3;

// Points, directions and factors are passed to Geom as n x 1 columns; n is not checked here, so
// wrong lengths reach the code under test.
Array<double, 2> vec(const std::vector<double>& v) {
    Array<double, 2> a(static_cast<std::int64_t>(v.size()), 1);
    for (std::size_t i = 0; i < v.size(); ++i) a(i, 0) = v[i];
    return a;
}

// An n x n matrix from its elements row by row.
Array<double, 2> mat(int n, const std::vector<double>& rows) {
    Array<double, 2> a(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a(i, j) = rows.at(static_cast<std::size_t>(i * n + j));
    return a;
}

// The coordsys option is stored as a shared pointer to a matrix, not as a matrix, hence this
// second form of mat.
qnbase::Array2DDoublePtr matPtr(int n, const std::vector<double>& rows) { return std::make_shared<Array<double, 2>>(mat(n, rows)); }

// Homogeneous matrices, row by row.
const std::vector<double> quarterTurnZ = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The columns are the frame's axes and its origin (1, -1, 0.5). The first two axes, (1, 0, 0) and
// (0.5, 2, 0.25), are not perpendicular, so using the transpose in place of the inverse would give
// wrong images.
const std::vector<double> shearFrame3 = {1, 0.5, 0, 1, 0, 2, 0, -1, 0, 0.25, 1, 0.5, 0, 0, 0, 1};
// A quarter turn about x with the origin at (2, 0, 1): the frame's y axis is the global z axis.
const std::vector<double> turnedFrame3 = {1, 0, 0, 2, 0, 0, -1, 0, 0, 1, 0, 1, 0, 0, 0, 1};
// A quarter turn in the plane with the origin at (1, 0).
const std::vector<double> turnedFrame2 = {0, -1, 1, 1, 0, 0, 0, 0, 1};
const std::vector<double> identity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Flattens the coordinates in storage order, where those of one vertex lie together: coordinate i
// of vertex v is element sdim * v + i.
std::vector<double> coords(const Geom& g) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    return std::vector<double>(c.data(), c.data() + c.size());
}

// Takes 1, 2 or 3; any other number also gives the 3-D box.
GeomTable tableOf(int sdim) {
    if (sdim == 1) return modeltest::interval1();
    if (sdim == 2) return modeltest::rect2({-1, 0.5}, {2, 3});
    return modeltest::box3({0.5, -1, 2}, {2, 1, 3.5});
}

// A table geometry that counts the calls of its transform slot, fails in it on demand and
// may call itself virtual.
class ProbeGeom : public TableGeom {
public:
    // The virtual flag is fixed here and defaults to false, so a plain 3-D probe counts as a solid
    // that is not virtual.
    explicit ProbeGeom(GeomTable t, bool isVirt = false) : TableGeom(std::move(t)), virt_(isVirt) {}
    // Counted before the deliberate failure, so a failing call shows up as well; 0 proves that an
    // operation was refused before it reached the geometry.
    int calls = 0;
    bool fail = false;
    using TableGeom::isVirtual;
    bool isVirtual() const override { return virt_; }
    void transform(const qngeom::Transform& t, Prop& in, Prop& out) override {
        ++calls;
        if (fail) QN_THROW("Internal_geometry_error", "transform failed on purpose");
        // The real work is still done, so tests can check the moved coordinates along with the
        // count.
        TableGeom::transform(t, in, out);
    }

private:
    bool virt_;
};

using GeomOp = std::function<void(Geom&, Prop&, Prop&)>;

// Runs op on a fresh probe of space dimension sdim that has a history, with in prepared by
// setIn, expecting key thrown from file and the geometry never handed the transform.
void expectRefusedUntouched(int sdim, const char* key, const char* file, const std::function<void(Prop&)>& setIn,
                            const GeomOp& op) {
    ProbeGeom g(tableOf(sdim));
    // Without a history both pointers compared at the end would be null, and a history wrongly set
    // and removed again would go unnoticed.
    g.setIdentityAssocHistory(false);
    const auto before = g.getAssocHistory();
    const std::vector<double> was = coords(g);
    Prop in, out;
    setIn(in);
    // The file name is checked besides the key, since several places throw the same key and only
    // the file tells which check refused the input.
    thrown(key, file, [&] { op(g, in, out); });
    EXPECT_EQ(g.calls, 0);
    EXPECT_EQ(coords(g), was);
    // Compares the pointers, so even a new history with equal contents counts as a change.
    EXPECT_EQ(g.getAssocHistory(), before);
}

// One operation as the oracle numbers it: 1 mirror (a point, b normal), 2 move (a), 3 rotate
// (angle, a point, b axis), 4 scale (a factors, b point), 5 from-to (a, b row by row), 6 matrix
// (a row by row); with a local frame when coordsys is not empty.
struct Op {
    const char* name;
    int kind;
    int sdim;
    std::vector<double> a, b;
    double angle = 0.0;
    std::vector<double> coordsys = {};
};

// Calls the operation through a Geom reference, the way callers reach the overloads.
void run(Geom& g, const Op& op, Prop& in, Prop& out) {
    // Homogeneous matrices have one row and column more than the space dimension: 3 x 3 in the
    // plane, 4 x 4 in space.
    const int n = op.sdim + 1;
    switch (op.kind) {
    case 1: g.mirror(vec(op.a), vec(op.b), in, out); break;
    case 2: g.move(vec(op.a), in, out); break;
    case 3: g.rotate(op.angle, vec(op.a), vec(op.b), in, out); break;
    case 4: g.scale(vec(op.a), vec(op.b), in, out); break;
    case 5: g.transform(mat(n, op.a), mat(n, op.b), in, out); break;
    default: g.transform(mat(n, op.a), in, out); break;
    }
}

void run(Geom& g, const Op& op) {
    Prop in, out;
    // The option is left out, not set to an identity matrix, when the operation has no frame, so
    // the path without coordsys is covered too.
    if (!op.coordsys.empty()) in.set("coordsys", matPtr(op.sdim + 1, op.coordsys));
    run(g, op, in, out);
}

// Writes one line: kind, dimension, arguments, a 0 or 1 for the frame and its elements, the number
// of points and their coordinates. The oracle script reads the fields by position, so any change
// here has to be made there as well.
std::string record(const Op& op, const std::vector<double>& pts) {
    std::ostringstream os;
    // Seventeen significant digits bring a double back exactly when read, so rounding in the text
    // adds no error to the comparison.
    os.precision(17);
    const auto put = [&os](const std::vector<double>& v) {
        for (double x : v) os << ' ' << x;
    };
    os << op.kind << ' ' << op.sdim;
    if (op.kind == 3) {
        os << ' ' << op.angle;
        put(op.a);
        // Only the rotation axis needs its length written: it may be empty in 2-D, hold two
        // spherical angles or three components. The other lengths follow from the kind and the
        // dimension.
        os << ' ' << op.b.size();
        put(op.b);
    } else {
        put(op.a);
        put(op.b);
    }
    os << ' ' << (op.coordsys.empty() ? 0 : 1);
    put(op.coordsys);
    os << ' ' << pts.size() / static_cast<std::size_t>(op.sdim);
    put(pts);
    os << '\n';
    return os.str();
}

// Sends all operations to the oracle in one run, then repeats each on a fresh geometry and
// compares vertex by vertex. The results come back as one flat list, so both loops must go through
// ops in the same order.
TEST(GeomTransform, ImagesAgreeWithNumpy) {
    const double c = std::cos(0.5), s = std::sin(0.5);
    const std::vector<Op> ops = {
        {"mirror 1-D", 1, 1, {0.25}, {-3}},
        {"mirror 2-D", 1, 2, {0.5, 0}, {1, 2}},
        {"mirror 3-D", 1, 3, {1, 2, 3}, {1, 1, 0}},
        {"mirror 3-D in a sheared frame", 1, 3, {1, 2, 3}, {0, 1, 1}, 0.0, shearFrame3},
        {"move 2-D", 2, 2, {1.5, -2}, {}},
        {"move 3-D in a turned frame", 2, 3, {1, -2, 0.5}, {}, 0.0, turnedFrame3},
        {"rotate 2-D, no axis", 3, 2, {1, 1}, {}, 1.2},
        {"rotate 3-D", 3, 3, {1, 0, 0}, {1, 2, 3}, 0.7},
        {"rotate 3-D about spherical angles", 3, 3, {0, 1, 0}, {0.4, 1.1}, -2.1},
        {"rotate 3-D in a sheared frame", 3, 3, {0, 0, 1}, {0, 0, 1}, 0.3, shearFrame3},
        {"scale 1-D", 4, 1, {-2}, {0.5}},
        {"scale 2-D in a turned frame", 4, 2, {3, 0.5}, {0, 1}, 0.0, turnedFrame2},
        {"scale 3-D", 4, 3, {2, -1, 0.5}, {1, 1, 1}},
        {"from-to 2-D", 5, 2, {c, -s, 1, s, c, 2, 0, 0, 1}, {2, 1, 0, 0, 3, -1, 0, 0, 1}},
        {"from-to 3-D", 5, 3, {c, -s, 0, 1, s, c, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1},
         {2, 0.5, 0, -1, 0, 1, 0.25, 0, 0, 0, 3, 1, 0, 0, 0, 1}},
        {"matrix 2-D", 6, 2, {1, 2, 0.5, -1, 1, 2, 0, 0, 1}, {}},
        {"matrix 3-D", 6, 3, {1, 0.5, 0, 2, 0, 2, 0.25, -1, 0.5, 0, 1, 0, 0, 0, 0, 1}, {}},
    };
    std::string input;
    // The points are those of an untransformed geometry built from the same table as the one
    // transformed below.
    for (const Op& op : ops) input += record(op, coords(TableGeom(tableOf(op.sdim))));
    const std::vector<double> expected = pyoracle::run("geomtransform.py", input);
    ASSERT_FALSE(expected.empty()) << "the oracle did not run";
    // Runs on across the operations and is not reset, as the expected values of all of them follow
    // one another.
    std::size_t k = 0;
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        TableGeom g(tableOf(op.sdim));
        // Asks for the box before the transform, so that a box kept from this call and not renewed
        // would fail the comparison at the end of the loop.
        g.getCoordBox(Geom::BOX0);
        run(g, op);
        for (double x : coords(g)) {
            ASSERT_LT(k, expected.size());
            // The tolerance is absolute near zero and relative for large values: an expected 3
            // allows 4e-12.
            EXPECT_NEAR(x, expected[k], 1e-12 * (1 + std::abs(expected[k])));
            ++k;
        }
        // The box cached before follows the geometry.
        const std::vector<double> now = coords(g);
        // The stride of sdim visits the first coordinate of each vertex, so this is the largest x
        // after the transform.
        double maxX = -HUGE_VAL;
        for (std::size_t i = 0; i < now.size(); i += static_cast<std::size_t>(op.sdim)) maxX = std::max(maxX, now[i]);
        EXPECT_EQ(g.getMaxCoord(0, Geom::BOX0), maxX);
    }
    // Left-over values would mean that the oracle returned more points than were compared.
    EXPECT_EQ(k, expected.size());
}

// The images of single points in the cases that a wrong sign, order or normalisation shows.
TEST(GeomTransform, ImagesOfChosenPoints) {
    struct Row {
        const char* name;
        GeomTable table;
        GeomOp op;
        std::function<DVec3(const DVec3&)> image;
    };
    // The expected images follow by hand. Scaling about (1, 1, 1) gives 1 + 2(x - 1) = 2x - 1 per
    // coordinate. The turn about (1, 0, 0) takes (x - 1, y) to (-y, x - 1) and adds the centre
    // back, giving (1 - y, x - 1). The normal of length 2 must act like a unit one.
    const std::vector<Row> rows = {
        {"mirror with the normal (0, 0, 2) through the origin", modeltest::box3({-1, -2, -3}, {1, 2, 3}),
         [](Geom& g, Prop& in, Prop& out) { g.mirror(vec({0, 0, 0}), vec({0, 0, 2}), in, out); },
         [](const DVec3& p) { return DVec3(p.x, p.y, -p.z); }},
        {"scale by (2, 2, 2) about (1, 1, 1)", modeltest::box3({1, 1, 1}, {2, 2, 2}),
         [](Geom& g, Prop& in, Prop& out) { g.scale(vec({2, 2, 2}), vec({1, 1, 1}), in, out); },
         [](const DVec3& p) { return DVec3(2 * p.x - 1, 2 * p.y - 1, 2 * p.z - 1); }},
        {"move by (1, 0, 0) in a quarter-turn frame", modeltest::box3(),
         [](Geom& g, Prop& in, Prop& out) {
             // The first column of this frame is (0, 1, 0), so a displacement of 1 along its x
             // axis moves the points by 1 along the global y axis.
             in.set("coordsys", matPtr(4, quarterTurnZ));
             g.move(vec({1, 0, 0}), in, out);
         },
         [](const DVec3& p) { return DVec3(p.x, p.y + 1, p.z); }},
        {"rotate a quarter turn about the z axis through (1, 0, 0)", modeltest::box3(),
         [](Geom& g, Prop& in, Prop& out) { g.rotate(M_PI / 2, vec({1, 0, 0}), vec({0, 0, 1}), in, out); },
         [](const DVec3& p) { return DVec3(1 - p.y, p.x - 1, p.z); }},
        {"equal from and to", modeltest::box3({0.5, -1, 2}, {2, 1, 3.5}),
         [](Geom& g, Prop& in, Prop& out) {
             // An invertible frame with permuted axes of lengths 3, 0.5 and 2. Used as both from
             // and to it must cancel completely, whatever its scales.
             const std::vector<double> frame = {0, 0, 2, 1, 3, 0, 0, -1, 0, 0.5, 0, 4, 0, 0, 0, 1};
             g.transform(mat(4, frame), mat(4, frame), in, out);
         },
         [](const DVec3& p) { return p; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TableGeom g(r.table);
        Prop in, out;
        r.op(g, in, out);
        const std::vector<double> now = coords(g);
        // The table still holds the original points, since the geometry got its own copy. The
        // index 3 * v relies on all rows being 3-D.
        for (std::size_t v = 0; v < r.table.vtx.size(); ++v) {
            const DVec3 want = r.image(r.table.vtx[v]);
            EXPECT_NEAR(now[3 * v], want.x, 1e-14) << v;
            EXPECT_NEAR(now[3 * v + 1], want.y, 1e-14) << v;
            EXPECT_NEAR(now[3 * v + 2], want.z, 1e-14) << v;
        }
    }
}

// What an operation leaves as history: -1 kept, 0 reset, 1 reset with reversed boundaries.
enum History { Kept = -1, Reset = 0, Reversed = 1 };

// A kept history must be the very same object. A reset one must be a new object with one parent
// whose maps have 1 on the diagonal, or -1 in dimension sdim - 1 when reversed: the faces in 3-D,
// the edges in 2-D. Entries off the diagonal are not examined.
void expectHistory(const Geom& g, const std::shared_ptr<AssocHistory>& before, History want) {
    const auto h = g.getAssocHistory();
    ASSERT_TRUE(h);
    if (want == Kept) {
        EXPECT_EQ(h, before);
        return;
    }
    EXPECT_NE(h, before);
    ASSERT_EQ(h->getNParents(), 1);
    const int sdim = g.getSdim();
    for (int d = 0; d <= sdim; ++d) {
        const assoctest::Dense m = assoctest::dense(h->getParentMap(0)->getAssocMapRef(d));
        for (int i = 0; i < m.m; ++i)
            EXPECT_EQ(m.val(i, i), want == Reversed && d == sdim - 1 ? -1.0 : 1.0) << "dim " << d << " entity " << i;
    }
}

// Pins down which operations replace the history and which options they heed. The matrix forms
// leave it alone even for a mirroring matrix, and the mirror resets it whatever keepassoc says.
TEST(GeomTransform, HistoryAfterEachOperation) {
    struct Row {
        const char* name;
        int sdim;
        GeomOp op;
        int keepassoc;  // -1: not set
        History want;
    };
    const auto mirror3 = [](Geom& g, Prop& in, Prop& out) { g.mirror(vec({0, 0, 0}), vec({0, 0, 2}), in, out); };
    // The factors are captured by value, because the returned function is called long after this
    // one has ended.
    const auto scale3 = [](std::vector<double> f) {
        return [f](Geom& g, Prop& in, Prop& out) { g.scale(vec(f), vec({1, 1, 1}), in, out); };
    };
    // For scaling the sign of the product of the factors decides: (-1, 1, 1) gives -1 and reverses
    // the boundaries, (-1, -1, 1) gives +1 and does not, and (1, -3) in the plane gives -3 and
    // does. Any nonzero keepassoc tried, 1 or 7, keeps the history, while 0 acts as if it were not
    // set.
    const std::vector<Row> rows = {
        {"mirror", 3, mirror3, -1, Reversed},
        {"mirror, keepassoc 1 not read", 3, mirror3, 1, Reversed},
        {"mirror 2-D", 2, [](Geom& g, Prop& in, Prop& out) { g.mirror(vec({0, 0}), vec({1, 0}), in, out); }, -1, Reversed},
        {"move", 3, [](Geom& g, Prop& in, Prop& out) { g.move(vec({1, 2, 3}), in, out); }, -1, Reset},
        {"rotate", 3, [](Geom& g, Prop& in, Prop& out) { g.rotate(1.0, vec({0, 0, 0}), vec({1, 1, 0}), in, out); }, -1,
         Reset},
        {"scale (2, 2, 2)", 3, scale3({2, 2, 2}), -1, Reset},
        {"scale (-1, 1, 1)", 3, scale3({-1, 1, 1}), -1, Reversed},
        {"scale (-1, 1, 1), keepassoc 0", 3, scale3({-1, 1, 1}), 0, Reversed},
        {"scale (-1, 1, 1), keepassoc 1", 3, scale3({-1, 1, 1}), 1, Kept},
        {"scale (2, 2, 2), keepassoc 7", 3, scale3({2, 2, 2}), 7, Kept},
        {"scale (-1, -1, 1)", 3, scale3({-1, -1, 1}), -1, Reset},
        {"scale 2-D (1, -3)", 2, [](Geom& g, Prop& in, Prop& out) { g.scale(vec({1, -3}), vec({0, 0}), in, out); }, -1,
         Reversed},
        {"matrix of a mirror", 3,
         [](Geom& g, Prop& in, Prop& out) {
             g.transform(mat(4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}), in, out);
         },
         -1, Kept},
        {"from-to", 3,
         [](Geom& g, Prop& in, Prop& out) { g.transform(mat(4, identity4), mat(4, quarterTurnZ), in, out); }, -1, Kept},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TableGeom g(tableOf(r.sdim));
        // Gives the geometry a history to start from; without one, Kept could not be told from an
        // operation that never had anything to keep.
        g.setIdentityAssocHistory(false);
        const auto before = g.getAssocHistory();
        Prop in, out;
        if (r.keepassoc >= 0) in.set("keepassoc", r.keepassoc);
        r.op(g, in, out);
        expectHistory(g, before, r.want);
    }
}

// The six in-place forms on a 3-D geometry, with sound arguments.
std::vector<std::pair<const char*, GeomOp>> sixForms3() {
    // Each entry has to succeed with an empty Prop, because the tests that go through this list
    // add only the one option or failure they are about.
    return {
        {"mirror", [](Geom& g, Prop& in, Prop& out) { g.mirror(vec({0, 0, 1}), vec({0, 1, 0}), in, out); }},
        {"move", [](Geom& g, Prop& in, Prop& out) { g.move(vec({1, 0, 0}), in, out); }},
        {"rotate", [](Geom& g, Prop& in, Prop& out) { g.rotate(0.5, vec({0, 0, 0}), vec({0, 0, 1}), in, out); }},
        {"scale", [](Geom& g, Prop& in, Prop& out) { g.scale(vec({2, 2, 2}), vec({0, 0, 0}), in, out); }},
        {"from-to", [](Geom& g, Prop& in, Prop& out) { g.transform(mat(4, identity4), mat(4, quarterTurnZ), in, out); }},
        {"matrix", [](Geom& g, Prop& in, Prop& out) { g.transform(mat(4, quarterTurnZ), in, out); }},
    };
}

// A 3-D geometry that is not virtual is a Geom3Real; one that is not is refused untouched.
TEST(GeomTransform, SaveTransformOnASolidThatIsNoRealGeometryIsRefusedBeforeAnyChange) {
    for (const auto& [name, op] : sixForms3()) {
        SCOPED_TRACE(name);
        // The probe is 3-D and not virtual but built on a table geometry, so the request to save
        // fails on its type. The zero call count shows that this is found out before the points
        // move.
        expectRefusedUntouched(3, "Internal_geometry_error", "geom3real", [](Prop& in) { in.set("saveTransform", 1); },
                               op);
    }
}

TEST(GeomTransform, SaveTransformOnARealSolidRecordsTheTransform) {
    for (const auto& [name, op] : sixForms3()) {
        SCOPED_TRACE(name);
        auto p = parttest::part(parttest::cube());
        EXPECT_EQ(p->getTransformFromParentGeom(), nullptr);
        Prop in, out;
        in.set("saveTransform", 1);
        // A copy, not a reference: the operation overwrites the vertex in the table, and the old
        // position is needed to try the recorded transform.
        const DVec3 before = p->table().vertices[7].point;
        op(*p, in, out);
        const qngeom::Transform* t = p->getTransformFromParentGeom();
        ASSERT_NE(t, nullptr);
        DVec3 mapped = before;
        // Applying the recorded transform to the old vertex must land on the new one, which shows
        // that it is the full transform from the geometry before the operation to the one after
        // it.
        t->transformPoint(mapped);
        EXPECT_NEAR((mapped - p->table().vertices[7].point).norm(), 0.0, 1e-12);
        Prop plain;
        // A later move without the option must leave the same recorded object in place, so from
        // then on it no longer describes the whole way to the current position.
        const qngeom::Transform* kept = p->getTransformFromParentGeom();
        p->move(vec({1, 0, 0}), plain, out);
        EXPECT_EQ(p->getTransformFromParentGeom(), kept);
    }
}

TEST(GeomTransform, SaveTransformOnAPlaneOrAVirtualSolidRecordsNothing) {
    struct Row {
        const char* name;
        ProbeGeom g;
        std::vector<double> displacement;
    };
    // The initializer list copies its elements into the vector, so ProbeGeom has to stay copyable.
    std::vector<Row> rows = {{"2-D", ProbeGeom(tableOf(2)), {1, 0}}, {"virtual 3-D", ProbeGeom(tableOf(3), true), {1, 0, 0}}};
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<double> was = coords(r.g);
        Prop in, out;
        // A string is given here where the tests on solids give the int 1, and the move still
        // succeeds: for these geometries the option's type does not matter.
        in.set("saveTransform", std::string("yes"));
        static_cast<Geom&>(r.g).move(vec(r.displacement), in, out);
        EXPECT_EQ(r.g.calls, 1);
        // The displacement is 1 along x, so the first vertex shows that the move itself was
        // carried out.
        EXPECT_EQ(coords(r.g)[0], was[0] + 1);
        // The history set by the move is the only attribute; a recorded transform would have added
        // a second one.
        ASSERT_EQ(r.g.getAttribList().size(), 1u);
        EXPECT_EQ(r.g.getAttribList()[0]->getClassID(), "AssocHistoryAttrib");
    }
}

// Each row must be refused with the same key, and expectRefusedUntouched checks that neither
// points nor history changed. The file column tells where the input is caught: vector lengths,
// zero directions or factors, singular matrices and an unfit coordsys in transform; values that
// are not finite, a null coordsys and matrix arguments of the wrong size in geomtransform.
TEST(GeomTransform, BadInputsAreRefusedBeforeAnyChange) {
    struct Row {
        const char* name;
        int sdim;
        GeomOp op;
        const char* file;
    };
    // Sets the option and then moves. A null frame is therefore an option that is present but
    // empty, which must be refused and not be taken for a missing one.
    const auto inFrame = [](qnbase::Array2DDoublePtr frame) {
        return [frame](Geom& g, Prop& in, Prop& out) {
            in.set("coordsys", frame);
            g.move(vec({1, 0, 0}), in, out);
        };
    };
    // The zero in the third diagonal place flattens z, so the determinant is 0 and no inverse
    // exists.
    const std::vector<double> singular4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::vector<Row> rows = {
        {"mirror normal of 2 elements", 3, [](Geom& g, Prop& in, Prop& out) { g.mirror(vec({0, 0, 0}), vec({0, 1}), in, out); },
         "transform"},
        {"mirror point of 4 elements", 3,
         [](Geom& g, Prop& in, Prop& out) { g.mirror(vec({0, 0, 0, 0}), vec({0, 1, 0}), in, out); }, "transform"},
        {"mirror zero normal", 3, [](Geom& g, Prop& in, Prop& out) { g.mirror(vec({0, 0, 0}), vec({0, 0, 0}), in, out); },
         "transform"},
        {"move by 2 elements", 3, [](Geom& g, Prop& in, Prop& out) { g.move(vec({1, 0}), in, out); }, "transform"},
        {"rotate about a zero axis", 3,
         [](Geom& g, Prop& in, Prop& out) { g.rotate(1.0, vec({0, 0, 0}), vec({0, 0, 0}), in, out); }, "transform"},
        {"rotate about an axis of 1 element", 3,
         [](Geom& g, Prop& in, Prop& out) { g.rotate(1.0, vec({0, 0, 0}), vec({1}), in, out); }, "transform"},
        {"rotate in 1-D", 1, [](Geom& g, Prop& in, Prop& out) { g.rotate(1.0, vec({0}), vec({1}), in, out); }, "transform"},
        {"rotate by a NaN angle", 3,
         [](Geom& g, Prop& in, Prop& out) { g.rotate(std::nan(""), vec({0, 0, 0}), vec({0, 0, 1}), in, out); },
         "geomtransform"},
        {"move by an infinite displacement", 2,
         [](Geom& g, Prop& in, Prop& out) { g.move(vec({HUGE_VAL, 0}), in, out); }, "geomtransform"},
        {"mirror through a NaN point", 3,
         [](Geom& g, Prop& in, Prop& out) { g.mirror(vec({0, std::nan(""), 0}), vec({0, 0, 1}), in, out); },
         "geomtransform"},
        {"scale by a zero factor", 3,
         [](Geom& g, Prop& in, Prop& out) { g.scale(vec({1, 0, 1}), vec({0, 0, 0}), in, out); }, "transform"},
        {"scale by 2 factors", 3, [](Geom& g, Prop& in, Prop& out) { g.scale(vec({1, 1}), vec({0, 0, 0}), in, out); },
         "transform"},
        {"scale about a point of 2 elements", 3,
         [](Geom& g, Prop& in, Prop& out) { g.scale(vec({1, 1, 1}), vec({0, 0}), in, out); }, "transform"},
        {"singular coordsys", 3, inFrame(matPtr(4, singular4)), "transform"},
        {"coordsys of 2-D on 3-D", 3, inFrame(matPtr(3, {1, 0, 0, 0, 1, 0, 0, 0, 1})), "transform"},
        {"coordsys not square", 3, inFrame(std::make_shared<Array<double, 2>>(4, 3)), "transform"},
        {"empty coordsys", 3, inFrame(nullptr), "geomtransform"},
        {"coordsys of 3-D on 2-D", 2,
         [](Geom& g, Prop& in, Prop& out) {
             // A plane needs a 3 x 3 frame, so this otherwise valid 4 x 4 one does not fit.
             in.set("coordsys", matPtr(4, quarterTurnZ));
             g.mirror(vec({0, 0}), vec({1, 0}), in, out);
         },
         "transform"},
        {"singular H", 3, [&](Geom& g, Prop& in, Prop& out) { g.transform(mat(4, singular4), in, out); }, "transform"},
        {"H of 2-D on 3-D", 3,
         [](Geom& g, Prop& in, Prop& out) { g.transform(mat(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), in, out); }, "geomtransform"},
        {"singular from", 3,
         [&](Geom& g, Prop& in, Prop& out) { g.transform(mat(4, singular4), mat(4, identity4), in, out); }, "transform"},
        {"singular to", 3,
         [&](Geom& g, Prop& in, Prop& out) { g.transform(mat(4, identity4), mat(4, singular4), in, out); }, "transform"},
        {"to of 2-D on 3-D", 3,
         [](Geom& g, Prop& in, Prop& out) {
             // Both matrices are invertible; only the 3 x 3 size of the second is wrong for a
             // solid.
             g.transform(mat(4, identity4), mat(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), in, out);
         },
         "geomtransform"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        expectRefusedUntouched(r.sdim, "Bad_transformation_inputs", r.file, [](Prop&) {}, r.op);
    }
}

// An option of the wrong type must raise an error from prop and not be ignored or converted, as
// long as the operation reads it. The second half shows the other side, that options an operation
// does not read may have any type.
TEST(GeomTransform, OptionsOfAnotherTypeAreRefusedBeforeAnyChange) {
    struct Row {
        const char* name;
        std::function<void(Prop&)> set;
        GeomOp op;
    };
    const auto move = [](Geom& g, Prop& in, Prop& out) { g.move(vec({1, 0, 0}), in, out); };
    const auto scale = [](Geom& g, Prop& in, Prop& out) { g.scale(vec({2, 2, 2}), vec({0, 0, 0}), in, out); };
    // The vector in the second row has the sixteen elements of a 4 x 4 matrix, so it is refused
    // for its type alone. Likewise 1.0 is refused for keepassoc although its value would fit.
    const std::vector<Row> rows = {
        {"coordsys an int", [](Prop& in) { in.set("coordsys", 1); }, move},
        {"coordsys a vector", [](Prop& in) { in.set("coordsys", std::vector<double>(16, 1.0)); }, scale},
        {"keepassoc a double", [](Prop& in) { in.set("keepassoc", 1.0); }, scale},
        {"keepassoc a string", [](Prop& in) { in.set("keepassoc", std::string("on")); }, scale},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        expectRefusedUntouched(3, "Internal_error_property_processing", "prop", r.set, r.op);
    }
    // The matrix forms and move do not read these options.
    ProbeGeom g(tableOf(3));
    Prop in, out;
    in.set("coordsys", 1);
    in.set("keepassoc", 1.0);
    // The cast is needed because ProbeGeom declares a transform of its own, which hides the
    // overloads for matrices inherited from Geom.
    static_cast<Geom&>(g).transform(mat(4, quarterTurnZ), in, out);
    // move does read coordsys, as the first row shows, so the wrongly typed one has to go before
    // the next call. The bad keepassoc stays, and move ignores it.
    in.remove("coordsys");
    static_cast<Geom&>(g).move(vec({1, 0, 0}), in, out);
    // Both calls reached the geometry, so neither was stopped by an option.
    EXPECT_EQ(g.calls, 2);
}

// The history may be replaced only after the geometry has taken the transform. Resetting it first
// would leave a new history beside unchanged points when the geometry throws.
TEST(GeomTransform, AFailureOfTheGeometryLeavesTheHistory) {
    for (const auto& [name, op] : sixForms3()) {
        SCOPED_TRACE(name);
        ProbeGeom g(tableOf(3));
        g.setIdentityAssocHistory(true);
        const auto before = g.getAssocHistory();
        g.fail = true;
        Prop in, out;
        // The file expected is this one, since the exception is thrown by ProbeGeom.
        thrown("Internal_geometry_error", "geomtransform_test", [&] { op(g, in, out); });
        // Exactly one call: the failure is passed on without a second attempt.
        EXPECT_EQ(g.calls, 1);
        EXPECT_EQ(g.getAssocHistory(), before);
    }
}

TEST(GeomTransform, ScaledCopyLeavesTheOriginal) {
    modeltest::registerTestFactories();
    TableGeom g(tableOf(3));
    g.setIdentityAssocHistory(false);
    const auto before = g.getAssocHistory();
    const std::vector<double> was = coords(g);
    // The overload without option arguments returns a new geometry and leaves this one as it is,
    // unlike the in-place form with the two Prop arguments.
    const std::shared_ptr<Geom> copy = g.scale(vec({2, -1, 1}), vec({1, 0, 0}));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), &g);
    EXPECT_EQ(coords(g), was);
    EXPECT_EQ(g.getAssocHistory(), before);
    const std::vector<double> now = coords(*copy);
    // The loop steps by whole vertices. Scaling by (2, -1, 1) about (1, 0, 0) gives x' = 1 + 2(x -
    // 1) = 2x - 1, y' = -y and z' = z.
    for (std::size_t v = 0; v < was.size(); v += 3) {
        EXPECT_DOUBLE_EQ(now[v], 2 * was[v] - 1);
        EXPECT_DOUBLE_EQ(now[v + 1], -was[v + 1]);
        EXPECT_DOUBLE_EQ(now[v + 2], was[v + 2]);
    }
    // The factors multiply to -2, so the copy's history has reversed faces, by the same rule as
    // for scaling in place.
    expectHistory(*copy, before, Reversed);
}

// Failures of the copying form must reach the caller with their own key and file, and the original
// must keep its points and still have no history.
TEST(GeomTransform, ScaledCopyPassesFailuresOn) {
    struct Row {
        const char* name;
        GeomTable table;
        std::vector<double> factors;
        const char* key;
        const char* file;
    };
    // Factors (2, 1) would turn a circular arc into an ellipse, which the table geometry refuses.
    GeomTable arcs = modeltest::arcs2(2);
    GeomTable arcsCad = arcs;
    // With this flag the refused scaling is tried again on a converted copy, so the error that
    // comes out is that of the conversion and no longer the one from tablegeom.
    arcsCad.cadRep = true;
    const std::vector<Row> rows = {
        {"zero factor", tableOf(2), {1, 0}, "Bad_transformation_inputs", "transform"},
        {"arcs scaled unevenly", arcs, {2, 1}, "Unsupported_operation_on_this_type_of_object", "tablegeom"},
        // The conversion to the native kernel needs a 3-D geometry.
        {"arcs scaled unevenly, with a CAD representation", arcsCad, {2, 1}, "Internal_geometry_error", "geom3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TableGeom g(r.table);
        const std::vector<double> was = coords(g);
        thrown(r.key, r.file, [&] { g.scale(vec(r.factors), vec({0, 0})); });
        EXPECT_EQ(coords(g), was);
        EXPECT_FALSE(g.getAssocHistory());
    }
}

// A kernel part with a CAD representation: a scaling its duplicate takes is scaled there and
// keeps the switch; one it refuses is tried once more on the kernel's native copy, whose
// failure passes on. Either way the part itself stays as it was.
TEST(GeomTransform, ScaledCopyOfAPartWithACadRepresentation) {
    struct Row {
        const char* name;
        qntavrel::Part3Table table;
        // Also chooses the branch below: a null key expects a copy, any other value names the
        // expected failure.
        const char* key;  // null: the copy is made
    };
    const std::vector<Row> rows = {
        {"block, lines and planes take any affine map", qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3)), nullptr},
        {"cylinder, circles take similarities only",
         qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2), "Unsupported_operation_on_this_type_of_manifold"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        parttest::reported([&] {
            auto g = parttest::part(r.table);
            g->setCadRep(true);
            g->setIdentityAssocHistory(false);
            const auto before = g->getAssocHistory();
            // Taken before the scaling, like the coordinates and the history, so that all of them
            // can be compared afterwards whether or not a copy was made.
            const std::uint64_t sum = g->calculateCheckSum();
            const std::vector<double> was = coords(*g);
            // Through a const reference only the copying overload can be called, which also shows
            // that it needs no write access to the part.
            const Geom& base = *g;
            if (r.key) {
                thrown(r.key, "tavrelmanifolds", [&] { base.scale(vec({2, 1, 0.5}), vec({1, 0, 0})); });
            } else {
                // The copy has to be of the part's own type, not just some geometry, or the cast
                // gives null and the next line stops the test.
                const auto copy = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(base.scale(vec({2, 1, 0.5}), vec({1, 0, 0})));
                ASSERT_TRUE(copy);
                EXPECT_NE(copy.get(), g.get());
                EXPECT_TRUE(copy->hasCadRep());
                const std::vector<double> now = coords(*copy);
                ASSERT_EQ(now.size(), was.size());
                // With factors (2, 1, 0.5) about (1, 0, 0), x' = 2x - 1, y' = y and z' = z / 2.
                for (std::size_t v = 0; v < was.size(); v += 3) {
                    EXPECT_DOUBLE_EQ(now[v], 2 * was[v] - 1);
                    EXPECT_DOUBLE_EQ(now[v + 1], was[v + 1]);
                    EXPECT_DOUBLE_EQ(now[v + 2], 0.5 * was[v + 2]);
                }
                copy->checkValidity();
                // The product 2 * 1 * 0.5 = 1 is positive, so the history is reset without
                // reversed faces.
                expectHistory(*copy, before, Reset);
            }
            EXPECT_EQ(coords(*g), was);
            EXPECT_EQ(g->calculateCheckSum(), sum);
            EXPECT_TRUE(g->hasCadRep());
            EXPECT_EQ(g->getAssocHistory(), before);
        });
    }
}

// The table geometry carries its arcs and faces along as a real geometry would.
TEST(GeomTransform, TableEdgesAndFacesFollow) {
    {
        SCOPED_TRACE("arcs mirrored and scaled");
        TableGeom g(modeltest::arcs2(2));
        Prop in, out;
        Geom& base = g;
        // The normal (1, 1) gives the mirror line y = -x, which takes (x, y) to (-y, -x): the
        // centre (3, 0) goes to (0, -3) and the start (4, 0) to (0, -4).
        base.mirror(vec({0, 0}), vec({1, 1}), in, out);
        // Takes (x, y) to (2x - 1, 2y), so (0, -3) ends at (-1, -6), (0, -4) at (-1, -8), and the
        // radius grows from 1 to 2.
        base.scale(vec({2, 2}), vec({1, 0}), in, out);
        // Arc 1 ran about (3, 0) from (4, 0) to (3, 1); mirrored in y = -x and scaled about (1, 0).
        const qnvec::DVec2 centre(-1, -6), start(-1, -8), end(-3, -6);
        Array<double, 2> pts, derivs;
        ASSERT_EQ(g.sampleBoundaryEntity(1, 1, 5, pts, derivs), 5);
        // Distance 2 from the centre alone would also hold on the other three quarters of the
        // circle. Points there lie farther than the chord, about 2.83, from at least one end, so
        // the two bounds on the distance rule them out.
        for (int k = 0; k < 5; ++k) {
            const qnvec::DVec2 p(pts(0, k), pts(1, k));
            EXPECT_NEAR((p - centre).norm(), 2.0, 1e-9) << k;
            // On the short quarter between the images of start and end.
            EXPECT_LT((p - start).norm(), (start - end).norm() + 1e-9) << k;
            EXPECT_LT((p - end).norm(), (start - end).norm() + 1e-9) << k;
        }
    }
    {
        SCOPED_TRACE("planar faces sheared");
        TableGeom g(modeltest::box3());
        Prop in, out;
        // x' = x + z: the plane z = 1 stays, the plane x = 1 becomes x - z = 1.
        static_cast<Geom&>(g).transform(mat(4, {1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), in, out);
        LinearEntityData d;
        // Face 5 is the plane z = 1, whose normal must stay (0, 0, 1). Multiplying the normal by
        // the matrix like a vector would give (1, 0, 1); normals need the inverse transpose.
        g.getLinearEntityData(2, 5, d);
        EXPECT_NEAR(d.direction.x, 0.0, 1e-15);
        EXPECT_NEAR(d.direction.z, 1.0, 1e-15);
        // Face 1 is the plane x = 1. Its image x - z = 1 has the normal (1, 0, -1), which has
        // length sqrt(2) and so becomes (0.707, 0, -0.707) as a unit vector.
        g.getLinearEntityData(2, 1, d);
        EXPECT_NEAR(d.direction.x, std::sqrt(0.5), 1e-15);
        EXPECT_NEAR(d.direction.y, 0.0, 1e-15);
        EXPECT_NEAR(d.direction.z, -std::sqrt(0.5), 1e-15);
    }
}

}  // namespace
