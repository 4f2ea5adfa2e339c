// Tests of the kernel's primitive slots (rectangle, ellipse, sphere, line tool, Bezier curve) and
// of the embedding of 2-D parts into a work plane, called through tavrelGeomUtil: topology and
// labels by hand, Bezier curves against Open CASCADE's Geom_BezierCurve, embedded coordinates
// against a work-plane frame built from a known rotation, and areas and volumes from
// BRepGProp on the bridge's shapes against their closed forms.
#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "geommesh.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "sparse.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace {

using adjtest::thrown;
using qntavrel::Part2Table;
using qntavrel::Part3Table;
using qntavrel::Tavrel2Part;
using qntavrel::Tavrel3Part;
using qnvec::DVec2;
using qnvec::DVec3;

constexpr double pi = std::numbers::pi;

// Calls table2test::init() each time before handing out the interface, so a test that runs alone
// or first finds the same state as one that runs after others.
ITavrelGeomUtil& kernel() {
    table2test::init();
    return tavrelGeomUtil();
}

// A null pointer fails the cast just as a part of another class does, and both end in the
// exception. The result refers into the part, so the caller must keep an owner of it alive; a
// temporary pointer from a cast will do as long as another shared pointer still holds the part.
const Part2Table& table2(const std::shared_ptr<Geom2>& g) {
    const auto* p = dynamic_cast<const Tavrel2Part*>(g.get());
    if (!p) throw std::runtime_error("Tavrel2Part expected");
    return p->table();
}

const Part3Table& table3(const std::shared_ptr<Geom3>& g) {
    const auto* p = dynamic_cast<const Tavrel3Part*>(g.get());
    if (!p) throw std::runtime_error("Tavrel3Part expected");
    return p->table();
}

// The cast is to a reference, so a curve that is not Serializable throws std::bad_cast instead of
// giving an empty name. The pointer is dereferenced first and must not be null.
std::string classOf(const std::shared_ptr<GeomCurve2>& c) {
    return dynamic_cast<const qnbase::Serializable&>(*c).getClassID();
}
std::string classOf(const std::shared_ptr<GeomCurve3>& c) {
    return dynamic_cast<const qnbase::Serializable&>(*c).getClassID();
}

// A work plane given by a frame known beforehand: the rotation Rz(a) Ry(b) Rx(c) applied to the
// coordinate axes, the origin o; the plane's points are o + 2.5 e1 and o + 1.5 e2 + 0.8 e1 (not
// on the second axis, so that the plane must straighten it).
struct Frame {
    // e1, e2 and n are orthonormal and right-handed, which at() and local() depend on. wp is the
    // same plane in the form the kernel takes; it stays null for the default plane, and the
    // fixture test also reads that to tell the two frames apart.
    DVec3 o, e1, e2, n;
    std::shared_ptr<Array<double, 2>> wp;

    Frame(DVec3 origin, double a, double b, double c) : o(origin) {
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                     sc = std::sin(c);
        // The product is written out so that the expected frame comes from the angles alone and
        // owes nothing to the kernel's own straightening of the work plane.
        const double R[3][3] = {{ca * cb, ca * sb * sc - sa * cc, ca * sb * cc + sa * sc},
                                {sa * cb, sa * sb * sc + ca * cc, sa * sb * cc - ca * sc},
                                {-sb, cb * sc, cb * cc}};
        // The images of the coordinate axes are the columns of R, hence the fixed second index.
        // Reading rows would give the inverse rotation, still orthonormal but a different plane.
        e1 = DVec3(R[0][0], R[1][0], R[2][0]);
        e2 = DVec3(R[0][1], R[1][1], R[2][1]);
        n = DVec3(R[0][2], R[1][2], R[2][2]);
        wp = std::make_shared<Array<double, 2>>(3, 3);
        // The distances 2.5 and 1.5 are not 1, so an embedding that took the differences of these
        // points as axes without normalising them would scale the part and miss the positions at()
        // predicts.
        const DVec3 cols[3] = {o, o + e1 * 2.5, o + e2 * 1.5 + e1 * 0.8};
        // Points are columns and coordinates are rows: entry (i, j) is coordinate i of point j.
        // Swapping the indices would describe three other points.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) (*wp)(i, j) = cols[j][i];
    }
    // The default xy-plane.
    Frame() : o(0, 0, 0), e1(1, 0, 0), e2(0, 1, 0), n(0, 0, 1) {}

    // Inverse of local() for points of the plane: at() of (x, y) has local coordinates (x, y, 0),
    // because the axes are orthonormal and the product of two DVec3 is their dot product.
    DVec3 at(const DVec2& p) const { return o + e1 * p.x + e2 * p.y; }
    // The coordinates (x, y, height above the plane) of q.
    DVec3 local(const DVec3& q) const { return DVec3((q - o) * e1, (q - o) * e2, (q - o) * n); }

    // For the default plane the property is left out altogether, not set to an identity matrix, so
    // the kernel's behaviour without a work plane is exercised too.
    qnbase::Prop opts() const {
        qnbase::Prop p;
        if (wp) p.setArray2DDouble("wrkpln", wp);
        return p;
    }
};

// Built on first use and kept until the program ends, so references and pointers to it stay valid.
// The embeddings in this frame are all given the same wp array, which must therefore not be
// modified by a test.
const Frame& oblique() {
    static const Frame f(DVec3(1, -2, 0.5), 0.7, -0.4, 1.1);
    return f;
}

// Exceptions from embed pass through to the caller, which the fixture test relies on when it wraps
// this call in ASSERT_NO_THROW.
std::shared_ptr<Geom3> embedded(const std::shared_ptr<const Geom>& g, const Frame& f) {
    std::shared_ptr<Geom3> out;
    qnbase::Prop p = f.opts();
    kernel().embed(out, g, p);
    return out;
}

// Areas of the faces, measured by Open CASCADE on the bridge's shape.
std::vector<double> faceAreas(const Part3Table& t) {
    const auto shape = qntavrel::occt::tableToShape(t, 1.0);
    std::vector<double> out;
    // The results keep the order of shape.faces, and callers index them by face number.
    for (const auto& face : shape.faces) {
        GProp_GProps props;
        // The last argument is the relative error asked of the adaptive integration, well below
        // the 1e-6 that the curved areas are compared with. With no density given, the mass of a
        // surface is its area.
        BRepGProp::SurfaceProperties(face, props, 1e-10);
        out.push_back(props.Mass());
    }
    return out;
}

DVec3 eval(const Part3Table::Edge& e, double s) {
    DVec3 q;
    e.curve->curveEval0(e.t0 + (e.t1 - e.t0) * s, q);
    return q;
}

// --- Rectangles and ellipses ---

TEST(TavrelPrimitives, RectangleHasItsCornersInOrder) {
    // Object dimension 1 asks for the outline as a curve object and 2 for the filled region. The
    // points and edges must be the same in both; only the domain count and the edges' up side
    // differ.
    for (int objDim : {1, 2}) {
        SCOPED_TRACE(objDim);
        std::shared_ptr<Geom2> g;
        kernel().createRectangle(g, objDim, "bezier", -1, 2, 0.5, 1.5);
        const Part2Table& t = table2(g);
        EXPECT_EQ(g->getType(), objDim);
        EXPECT_EQ(t.numDomains, objDim == 2 ? 1 : 0);
        const std::vector<DVec2> corners = {{-1, 0.5}, {2, 0.5}, {2, 1.5}, {-1, 1.5}};
        ASSERT_EQ(t.vertices.size(), 4u);
        ASSERT_EQ(t.edges.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // Compared without tolerance: the vertices must carry the very numbers passed in,
            // while the curve evaluations below may round.
            EXPECT_EQ(t.vertices[k].point.x, corners[k].x);
            EXPECT_EQ(t.vertices[k].point.y, corners[k].y);
            const Part2Table::Edge& e = t.edges[k];
            EXPECT_EQ(e.start, k);
            EXPECT_EQ(e.end, (k + 1) % 4);
            EXPECT_EQ(classOf(e.curve), "TavrelLine2");
            // The corners run counter-clockwise, so the region lies to the left of each edge. That
            // side is up and holds domain 1 for the filled rectangle; the other side is the
            // exterior, 0.
            EXPECT_EQ(e.up, objDim == 2 ? 1 : 0);
            EXPECT_EQ(e.down, 0);
            // The curve runs from its start vertex to its end vertex.
            DVec2 a, b;
            // With a negative sense the edge runs against its curve, so its start lies at t1.
            // Choosing the end by sense lets the test accept either direction of the underlying
            // line.
            e.curve->curveEval0(e.sense > 0 ? e.t0 : e.t1, a);
            e.curve->curveEval0(e.sense > 0 ? e.t1 : e.t0, b);
            EXPECT_NEAR((a - corners[k]).norm(), 0, 1e-14);
            EXPECT_NEAR((b - corners[(k + 1) % 4]).norm(), 0, 1e-14);
        }
        EXPECT_NO_THROW(g->checkValidity());
    }
}

TEST(TavrelPrimitives, EllipseHasTwoHalvesBetweenItsVertices) {
    struct Case {
        int objDim;
        double a, b;
        const char* curve;
    };
    // Equal half-axes must yield the circle class and unequal ones the ellipse class, each as an
    // outline and as a region.
    for (const Case& c : {Case{1, 2, 2, "TavrelCircle2"}, Case{2, 2, 2, "TavrelCircle2"}, Case{1, 3, 1.2, "TavrelEllipse2"},
                          Case{2, 3, 1.2, "TavrelEllipse2"}}) {
        SCOPED_TRACE(testing::Message() << c.objDim << " " << c.a << " " << c.b);
        std::shared_ptr<Geom2> g;
        kernel().createEllipse(g, c.objDim, "analyticmfd", 1, -0.5, c.a, c.b, 2 * pi);
        const Part2Table& t = table2(g);
        EXPECT_EQ(g->getType(), c.objDim);
        EXPECT_EQ(t.numDomains, c.objDim == 2 ? 1 : 0);
        ASSERT_EQ(t.vertices.size(), 2u);
        ASSERT_EQ(t.edges.size(), 2u);
        // The vertices sit at the ends of the first half-axis: a = 3 about x = 1 gives 4 and -2.
        // These sums are exact in floating point, so no tolerance is needed.
        EXPECT_EQ(t.vertices[0].point.x, 1 + c.a);
        EXPECT_EQ(t.vertices[1].point.x, 1 - c.a);
        EXPECT_EQ(t.vertices[0].point.y, -0.5);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const Part2Table::Edge& e = t.edges[k];
            EXPECT_EQ(e.start, k);
            EXPECT_EQ(e.end, 1 - k);
            EXPECT_EQ(classOf(e.curve), c.curve);
            EXPECT_EQ(e.up, c.objDim == 2 ? 1 : 0);
            EXPECT_EQ(e.down, 0);
            // Counter-clockwise: edge 0 passes the top, edge 1 the bottom.
            DVec2 mid;
            e.curve->curveEval0(0.5 * (e.t0 + e.t1), mid);
            EXPECT_NEAR(mid.x, 1, 1e-12);
            // For b = 1.2 the middles lie at heights 0.7 and -1.7. Swapped halves would still join
            // the same two vertices, so only a point between them can tell the halves apart.
            EXPECT_NEAR(mid.y, -0.5 + (k == 0 ? c.b : -c.b), 1e-12);
        }
        EXPECT_NO_THROW(g->checkValidity());
    }
    // The two halves of a circle share their curve.
    std::shared_ptr<Geom2> g;
    kernel().createEllipse(g, 2, "analyticmfd", 0, 0, 1, 1, 2 * pi);
    // Compares the pointers, not the shapes: two equal circles held in separate objects would fail
    // here.
    EXPECT_EQ(table2(g).edges[0].curve, table2(g).edges[1].curve);
}

TEST(TavrelPrimitives, SphereIsTheUnitSphere) {
    for (int objDim : {2, 3}) {
        SCOPED_TRACE(objDim);
        std::shared_ptr<Geom3> g;
        // The slot takes no centre or radius, so the expected sphere is fixed: radius 1 about the
        // origin.
        kernel().createSphere(g, objDim, "bezier");
        const Part3Table& t = table3(g);
        EXPECT_EQ(g->getType(), objDim);
        // The counts are those of an octahedron and satisfy 6 - 12 + 8 = 2, as a closed surface of
        // this kind must.
        EXPECT_EQ(t.vertices.size(), 6u);
        EXPECT_EQ(t.edges.size(), 12u);
        EXPECT_EQ(t.faces.size(), 8u);
        EXPECT_EQ(t.numDomains, objDim == 3 ? 1 : 0);
        for (const auto& v : t.vertices) EXPECT_NEAR(v.point.norm(), 1, 1e-15);
        double area = 0;
        // The faces are measured one by one and only their sum is compared, so the test does not
        // fix how the area is divided among the eight patches.
        for (double a : faceAreas(t)) area += a;
        EXPECT_NEAR(area, 4 * pi, 1e-6);
        // Only the solid has a domain and hence a solid in the bridge's shape. Its volume tells
        // whether the faces close around the ball, which the surface area alone cannot show.
        if (objDim == 3) {
            const auto shape = qntavrel::occt::tableToShape(t, 1.0);
            ASSERT_EQ(shape.solids.size(), 1u);
            GProp_GProps props;
            BRepGProp::VolumeProperties(shape.solids[0], props, 1e-10);
            EXPECT_NEAR(props.Mass(), 4 * pi / 3, 1e-6);
        }
    }
}

// --- Line tools ---

// The parameters where the line p + t d (d of unit length) enters and leaves the box, by the
// slab method; false when it misses the box.
bool clip(const Array<double, 2>& box, int sdim, const DVec3& p, const DVec3& d, double& lo, double& hi) {
    // Starts from the whole line and lets each axis narrow the interval. For the box 4 x 2 at the
    // origin, p = (1, 1) and d = (1, 1)/sqrt(2), x leaves [-1.414, 4.243] and y [-1.414, 1.414],
    // so the result is lo = -1.414, hi = 1.414.
    lo = -std::numeric_limits<double>::infinity();
    hi = -lo;
    for (int k = 0; k < sdim; ++k) {
        // A row of the box holds the corner and the extent, not the minimum and maximum, so the
        // far side is their sum.
        const double a = box(k, 0), b = box(k, 0) + box(k, 1);
        // A line parallel to this pair of sides either misses the box or is not limited by them.
        // Dividing would give infinities, or NaN for a point exactly on a side.
        if (d[k] == 0) {
            if (p[k] < a || p[k] > b) return false;
            continue;
        }
        double t0 = (a - p[k]) / d[k], t1 = (b - p[k]) / d[k];
        // A negative component of d meets the far side first.
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    }
    // An empty interval means that the axes' intervals do not overlap, so the line misses the box.
    // Touching at one parameter still counts as a hit.
    return lo <= hi;
}

TEST(TavrelPrimitives, LineReachesAcrossTheBox) {
    struct Case {
        const char* name;
        std::vector<double> corner, extent;
        DVec3 point, direction;
    };
    // The number of corner values sets the space dimension of a case. The 2-D cases still carry z
    // values, such as the 7 and 5 of the diagonal one, which the kernel must ignore.
    const std::vector<Case> cases = {
        {"2-D diagonal", {0, 0}, {4, 2}, {1, 1, 7}, {1, 1, 5}},
        {"2-D vertical, not unit", {0, 0}, {4, 2}, {1, 1, 0}, {0, 2, 0}},
        {"2-D outside the box", {0, 0}, {1, 1}, {-3, 5, 0}, {2, -1, 0}},
        {"3-D oblique", {-1, 0, 2}, {2, 3, 1}, {0, 1, 2.5}, {1, 2, -0.5}},
        {"3-D along x", {0, 0, 0}, {2, 1, 1}, {1, 0.5, 0.5}, {1, 0, 0}},
        {"3-D cube diagonal", {0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int sdim = static_cast<int>(c.corner.size());
        Array<double, 2> box(sdim, 2);
        for (int k = 0; k < sdim; ++k) box(k, 0) = c.corner[k], box(k, 1) = c.extent[k];
        LinearEntityData line;
        line.point = c.point;
        line.direction = c.direction;
        std::shared_ptr<Geom> g;
        kernel().createLine(g, box, line);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->getSdim(), sdim);
        EXPECT_EQ(g->getType(), 1);
        EXPECT_EQ(g->getNumEnt(0), 2);
        EXPECT_EQ(g->getNumEnt(1), 1);
        DVec3 a, b, p = c.point, d = c.direction;
        if (sdim == 2) {
            const Part2Table& t = table2(std::dynamic_pointer_cast<Geom2>(g));
            EXPECT_EQ(classOf(t.edges[0].curve), "TavrelLine2");
            EXPECT_EQ(t.edges[0].up, 0);
            EXPECT_EQ(t.edges[0].down, 0);
            a = DVec3(t.vertices[0].point.x, t.vertices[0].point.y, 0);
            b = DVec3(t.vertices[1].point.x, t.vertices[1].point.y, 0);
            // Dropped before the normalisation below, since the length must be that of the 2-D
            // direction: (1, 1, 5) has to become (1, 1)/sqrt(2), not be divided by sqrt(27).
            p.z = d.z = 0;
        } else {
            const Part3Table& t = table3(std::dynamic_pointer_cast<Geom3>(g));
            EXPECT_EQ(classOf(t.edges[0].curve), "TavrelLine3");
            // In space a loose edge is marked isolated and names the domain around it, here the
            // exterior 0. In the plane the same fact is expressed by up and down both being 0.
            EXPECT_TRUE(t.edges[0].isolated);
            EXPECT_EQ(t.edges[0].domain, 0);
            a = t.vertices[0].point;
            b = t.vertices[1].point;
        }
        EXPECT_NO_THROW(g->checkValidity());
        d = d / d.norm();
        // Both ends on the line, the segment along its direction.
        const double ta = (a - p) * d, tb = (b - p) * d;
        EXPECT_NEAR((p + d * ta - a).norm(), 0, 1e-12);
        EXPECT_NEAR((p + d * tb - b).norm(), 0, 1e-12);
        EXPECT_LT(ta, tb);
        // Every corner's foot lies on the segment, the ends are feet of corners, and the part of
        // the line inside the box is covered.
        double nearA = 1e300, nearB = 1e300;
        // Bit k of corner selects the far side on axis k, so 5 (binary 101) takes the far x and z.
        // In the diagonal case the four feet are at -1.414, 0, 1.414 and 2.828, and the segment
        // must run from the first to the last, past the box's exit at 1.414.
        for (int corner = 0; corner < 1 << sdim; ++corner) {
            DVec3 q;
            for (int k = 0; k < sdim; ++k) q[k] = c.corner[k] + (corner >> k & 1 ? c.extent[k] : 0.0);
            const double t = (q - p) * d;
            EXPECT_GE(t, ta - 1e-12);
            EXPECT_LE(t, tb + 1e-12);
            nearA = std::min(nearA, std::abs(t - ta));
            nearB = std::min(nearB, std::abs(t - tb));
        }
        EXPECT_NEAR(nearA, 0, 1e-12);
        EXPECT_NEAR(nearB, 0, 1e-12);
        double lo, hi;
        // The third case misses its box: x lies inside for t * sqrt(5) in [1.5, 2] before scaling
        // of d by 1/sqrt(5) and y only from 4 on. Nothing needs covering then, but the rules on
        // the corners' feet still apply.
        if (clip(box, sdim, p, d, lo, hi)) {
            EXPECT_LE(ta, lo + 1e-12);
            EXPECT_GE(tb, hi - 1e-12);
        }
    }
}

// Here the outermost feet are box corners themselves, at sqrt(3)/2 on either side of the centre,
// so the ends can be compared with known points directly, to a tighter tolerance than in the
// general test.
TEST(TavrelPrimitives, LineAlongTheCubeDiagonalEndsAtItsCorners) {
    Array<double, 2> box(3, 2);
    for (int k = 0; k < 3; ++k) box(k, 0) = 0, box(k, 1) = 1;
    LinearEntityData line;
    line.point = DVec3(0.5, 0.5, 0.5);
    line.direction = DVec3(1, 1, 1) / std::sqrt(3.0);
    std::shared_ptr<Geom> g;
    kernel().createLine(g, box, line);
    const Part3Table& t = table3(std::dynamic_pointer_cast<Geom3>(g));
    EXPECT_NEAR(t.vertices[0].point.norm(), 0, 1e-15);
    EXPECT_NEAR((t.vertices[1].point - DVec3(1, 1, 1)).norm(), 0, 1e-15);
}

// --- Bezier curves ---

TEST(TavrelPrimitives, BezierCurvesFollowTheRationalBezier) {
    struct Case {
        const char* name;
        // Rows of x, y, z, weight, with coordinates not multiplied by the weight. The end points
        // are compared with the raw coordinates below, which would not hold for homogeneous ones.
        std::vector<std::array<double, 4>> ctrl;
        const char* curve;
        bool rational;
    };
    // Unequal weights on a segment keep its image straight but change its speed: with weights 1
    // and 3 the middle parameter gives (P0 + 3 P1)/4, x = 3.25 and not 2.5, so a plain line cannot
    // represent it. Equal weights cancel, whatever their value, and the curve must then report
    // itself non-rational.
    const std::vector<Case> cases = {
        {"segment", {{{1, 2, 3, 1}}, {{4, -2, 3.5, 1}}}, "TavrelLine3", false},
        {"segment of unequal weights", {{{1, 2, 3, 1}}, {{4, -2, 3.5, 3}}}, "TavrelBSplineCurve3", true},
        {"quadratic of equal weights", {{{0, 0, 0, 2}}, {{1, 2, 0, 2}}, {{3, 0, 1, 2}}}, "TavrelBSplineCurve3", false},
        {"quarter circle", {{{1, 0, 0, 1}}, {{1, 1, 0, std::sqrt(0.5)}}, {{0, 1, 0, 1}}}, "TavrelBSplineCurve3", true},
        {"rational cubic", {{{0, 0, 0, 1}}, {{1, 2, -1, 0.5}}, {{2, -1, 1, 2}}, {{4, 0, 0, 1}}}, "TavrelBSplineCurve3",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int degree = static_cast<int>(c.ctrl.size()) - 1;
        Array<double, 2> ctrl(degree + 1, 4);
        // Open CASCADE arrays take inclusive bounds and start at 1 here, so control point j goes
        // to index j + 1.
        TColgp_Array1OfPnt poles(1, degree + 1);
        TColStd_Array1OfReal weights(1, degree + 1);
        for (int j = 0; j <= degree; ++j) {
            for (int k = 0; k < 4; ++k) ctrl(j, k) = c.ctrl[j][k];
            poles.SetValue(j + 1, gp_Pnt(c.ctrl[j][0], c.ctrl[j][1], c.ctrl[j][2]));
            weights.SetValue(j + 1, c.ctrl[j][3]);
        }
        // The reference curve has the parameter range [0, 1] and is built from the same poles and
        // weights, independently of the kernel.
        Handle(Geom_BezierCurve) oracle = new Geom_BezierCurve(poles, weights);
        std::shared_ptr<Geom3> g;
        kernel().createBezierGeom(g, degree, ctrl);
        const Part3Table& t = table3(g);
        EXPECT_EQ(g->getType(), 1);
        ASSERT_EQ(t.vertices.size(), 2u);
        ASSERT_EQ(t.edges.size(), 1u);
        const Part3Table::Edge& e = t.edges[0];
        EXPECT_EQ(e.start, 0);
        EXPECT_EQ(e.end, 1);
        EXPECT_TRUE(e.isolated);
        EXPECT_EQ(classOf(e.curve), c.curve);
        // A plain segment becomes a line without the spline interface and skips this block; its
        // class has already been checked above.
        if (const auto* s = dynamic_cast<const IBSplineCurve*>(e.curve.get())) {
            EXPECT_EQ(s->getDegree(), degree);
            EXPECT_EQ(s->isRational(), c.rational);
        }
        EXPECT_NO_THROW(g->checkValidity());
        for (int i = 0; i <= 10; ++i) {
            const double s = i / 10.0;
            // Both curves are evaluated at the same fraction of their range, so the
            // parametrisation must agree as well as the shape, up to a linear change of interval
            // that eval() absorbs.
            const gp_Pnt q = oracle->Value(s);
            EXPECT_NEAR((eval(e, s) - DVec3(q.X(), q.Y(), q.Z())).norm(), 0, 1e-12) << "at " << s;
        }
        // A tolerance of 0 demands that the end vertices are the first and last control points
        // exactly, with no rounding from an evaluation of the curve.
        EXPECT_NEAR((t.vertices[0].point - DVec3(c.ctrl.front()[0], c.ctrl.front()[1], c.ctrl.front()[2])).norm(), 0, 0);
        EXPECT_NEAR((t.vertices[1].point - DVec3(c.ctrl.back()[0], c.ctrl.back()[1], c.ctrl.back()[2])).norm(), 0, 0);
    }
}

// --- Embedding ---

// Every fixture of the 2-D table part placed in an oblique plane and in the default xy-plane:
// points at their plane coordinates, curves in the plane on the 2-D curves, domain d as face
// d - 1 on one plane whose normal is the frame's, the edge values by the sides of the domain,
// labels 0, the type kept, and the areas of the 2-D domains.
TEST(TavrelPrimitives, EmbedPlacesEveryFixtureInThePlane) {
    const double r = pi;
    // Looked up by fixture name, one area per domain in the order of the faces. An empty list
    // means that no areas are compared for that fixture.
    const std::vector<std::pair<const char*, std::vector<double>>> areas = {
        {"unit square", {1}},       {"square with hole", {16 - r}}, {"two squares", {1, 1}},
        {"square with void", {8}},  {"curve object", {}},           {"point object", {}},
        {"inner entities", {16}},   {"spline bounded", {}},         {"ellipse bounded", {2.25 * r}},
    };
    const Frame xy;
    for (const Frame* f : {&oblique(), &xy}) {
        for (const table2test::Named& fixture : table2test::fixtures()) {
            SCOPED_TRACE(testing::Message() << fixture.name << (f->wp ? " oblique" : " xy"));
            const auto in = table2test::part(fixture.table);
            const Part2Table& t2 = in->table();
            std::shared_ptr<Geom3> g;
            ASSERT_NO_THROW(g = embedded(in, *f));
            const Part3Table& t = table3(g);
            EXPECT_EQ(g->getType(), t2.type);
            // A planar region becomes a face that encloses no volume, so the 2-D domains reappear
            // as faces and the spatial part has no domains of its own.
            EXPECT_EQ(t.numDomains, 0);
            EXPECT_EQ(t.numVoids, 0);
            ASSERT_EQ(t.vertices.size(), t2.vertices.size());
            ASSERT_EQ(t.edges.size(), t2.edges.size());
            ASSERT_EQ(t.faces.size(), static_cast<std::size_t>(t2.numDomains));
            for (std::size_t v = 0; v < t.vertices.size(); ++v) {
                const Part2Table::Vertex& w = t2.vertices[v];
                EXPECT_NEAR((t.vertices[v].point - f->at(w.point)).norm(), 0, 1e-13) << "vertex " << v;
                // A point inside a 2-D domain turns into a point lying on a face: one in domain 1
                // lists face 0 and is no longer isolated. An isolated point in the exterior has no
                // face to lie on and stays isolated.
                const bool inside = w.isolated && w.domain > 0;
                EXPECT_EQ(t.vertices[v].faces, inside ? std::vector<int>{w.domain - 1} : std::vector<int>{});
                EXPECT_EQ(t.vertices[v].isolated, w.isolated && !inside);
            }
            for (std::size_t e = 0; e < t.edges.size(); ++e) {
                SCOPED_TRACE(testing::Message() << "edge " << e);
                const Part3Table::Edge& r3 = t.edges[e];
                const Part2Table::Edge& r2 = t2.edges[e];
                EXPECT_EQ(r3.start, r2.start);
                EXPECT_EQ(r3.end, r2.end);
                EXPECT_EQ(r3.sense, r2.sense);
                // An edge with the same domain on both sides is not isolated: it lies within that
                // domain's face. Only an edge with no domain on either side remains a loose edge
                // in space.
                EXPECT_EQ(r3.isolated, r2.up <= 0 && r2.down <= 0);
                for (int i = 0; i <= 8; ++i) {
                    // The sample is taken back to plane coordinates; its height must vanish and
                    // its plane point must lie on the original 2-D curve. Only the distance is
                    // checked, not the projected parameter tp, so a change of parametrisation
                    // would pass here.
                    const DVec3 q = f->local(eval(r3, i / 8.0));
                    EXPECT_NEAR(q.z, 0, 1e-12);
                    double tp, dist;
                    r2.curve->curveProject(DVec2(q.x, q.y), tp, dist, 1e-14, std::numeric_limits<double>::infinity(),
                                           true, true);
                    EXPECT_LT(dist, 1e-10) << "sample " << i;
                }
                // The edge's value on the faces of its domains.
                for (std::size_t k = 0; k < t.faces.size(); ++k) {
                    const int d = static_cast<int>(k) + 1;
                    // An edge with domain 1 up and 2 down counts 1 on face 0 and -1 on face 1. One
                    // inside domain 1 has it on both sides and counts 2 on face 0. An edge that
                    // does not touch the domain must be absent from the face's list, for which got
                    // stays 0.
                    const int want = r2.up == d && r2.down == d ? 2 : r2.up == d ? 1 : r2.down == d ? -1 : 0;
                    int got = 0;
                    for (const auto& [edge, value] : t.faces[k].edges)
                        if (edge == static_cast<int>(e)) got = value;
                    EXPECT_EQ(got, want) << "face " << k;
                }
            }
            for (const auto& face : t.faces) {
                // Pointer equality: all the faces must refer to one plane object, not to equal
                // copies.
                EXPECT_EQ(face.surface, t.faces[0].surface);
                EXPECT_EQ(face.sense, 1);
                EXPECT_EQ(face.up, 0);
                EXPECT_EQ(face.down, 0);
                DVec3 p, su, sv;
                // The normal of a plane is the same everywhere, so one parameter point is enough.
                // The derivatives need not have unit length, hence the division before the
                // comparison, whose sign also catches a plane facing the wrong way.
                face.surface->evaluate(face.parBox[0], face.parBox[2], 1, &p, &su, &sv, nullptr, nullptr, nullptr);
                const DVec3 normal = qnvec::cross(su, sv);
                EXPECT_NEAR((normal / normal.norm() - f->n).norm(), 0, 1e-14);
            }
            EXPECT_NO_THROW(g->checkValidity());
            for (const auto& [name, want] : areas) {
                if (std::string(name) != fixture.name || want.empty()) continue;
                const std::vector<double> got = faceAreas(t);
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-6) << "face " << k;
            }
        }
    }
}
// A rectangle, a disc and an ellipse made by the kernel and placed in the oblique plane: the
// curves of their classes on the placed primitive, and the closed-form areas.
TEST(TavrelPrimitives, EmbeddedPrimitivesKeepTheirShape) {
    const Frame& f = oblique();
    {
        SCOPED_TRACE("rectangle");
        std::shared_ptr<Geom2> r;
        kernel().createRectangle(r, 2, "bezier", -1, 2, 0.5, 1.5);
        const auto g = embedded(r, f);
        const Part3Table& t = table3(g);
        EXPECT_EQ(g->getType(), 2);
        for (const auto& e : t.edges) EXPECT_EQ(classOf(e.curve), "TavrelLine3");
        // Domain 1 is up on the four edges, so each enters the one face with value 1, in the order
        // of the edges.
        EXPECT_EQ(t.faces.at(0).edges, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
        EXPECT_NEAR((t.vertices[2].point - f.at(DVec2(2, 1.5))).norm(), 0, 1e-14);
        EXPECT_NEAR(faceAreas(t).at(0), 3, 1e-9);
    }
    {
        SCOPED_TRACE("disc");
        std::shared_ptr<Geom2> d;
        kernel().createEllipse(d, 2, "analyticmfd", 0.5, 0.25, 2, 2, 2 * pi);
        const auto g = embedded(d, f);
        const Part3Table& t = table3(g);
        // The two halves shared their circle in the plane and must still share a single curve
        // object after the embedding.
        EXPECT_EQ(t.edges[0].curve, t.edges[1].curve);
        for (const auto& e : t.edges) {
            EXPECT_EQ(classOf(e.curve), "TavrelCircle3");
            for (int i = 0; i <= 8; ++i) {
                const DVec3 q = f.local(eval(e, i / 8.0));
                EXPECT_NEAR(q.z, 0, 1e-13);
                // Being at distance 2 from the placed centre (0.5, 0.25) at each sample, together
                // with zero height, puts the points on the right circle and not merely on some
                // circle of that radius.
                EXPECT_NEAR(std::hypot(q.x - 0.5, q.y - 0.25), 2, 1e-13);
            }
        }
        EXPECT_NEAR(faceAreas(t).at(0), 4 * pi, 1e-6);
    }
    {
        SCOPED_TRACE("ellipse");
        const double cx = 1, cy = -0.5, a = 3, b = 1.2;
        std::shared_ptr<Geom2> el;
        kernel().createEllipse(el, 2, "analyticmfd", cx, cy, a, b, 2 * pi);
        const auto g = embedded(el, f);
        const Part3Table& t = table3(g);
        for (std::size_t k = 0; k < 2; ++k) {
            const Part3Table::Edge& e = t.edges[k];
            // A placed ellipse is held as one rational quadratic spline per half. Such splines
            // represent conics exactly, so the samples can be held to the ellipse equation at
            // rounding level, not at an approximation tolerance.
            EXPECT_EQ(classOf(e.curve), "TavrelBSplineCurve3");
            const auto* s = dynamic_cast<const IBSplineCurve*>(e.curve.get());
            ASSERT_TRUE(s);
            EXPECT_EQ(s->getDegree(), 2);
            EXPECT_TRUE(s->isRational());
            // Also fixes the direction: half k begins at vertex k and ends at the other one, which
            // a reversed curve with the same image would fail.
            EXPECT_NEAR((eval(e, 0) - t.vertices[k].point).norm(), 0, 1e-13);
            EXPECT_NEAR((eval(e, 1) - t.vertices[1 - k].point).norm(), 0, 1e-13);
            for (int i = 0; i <= 16; ++i) {
                const DVec3 q = f.local(eval(e, i / 16.0));
                EXPECT_NEAR(q.z, 0, 1e-13);
                EXPECT_NEAR(std::pow((q.x - cx) / a, 2) + std::pow((q.y - cy) / b, 2), 1, 1e-12);
                // Edge 0 runs over the upper half, edge 1 over the lower one.
                EXPECT_GE((k == 0 ? 1 : -1) * (q.y - cy), -1e-12);
            }
        }
        EXPECT_NEAR(faceAreas(t).at(0), pi * a * b, 1e-6);
    }
}

// A polyline edge becomes a polyline through the placed points at the same parameters.
TEST(TavrelPrimitives, EmbedPlacesPolylines) {
    Part2Table t;
    t.type = 1;
    const qnvec::Vector<DVec2> points = {{0, 0}, {1, 0.5}, {2, 0}, {3, 1}};
    t.vertices = {{points.front()}, {points.back()}};
    Part2Table::Edge e;
    // The parameter interval has to match the first and last entries of the polyline's parameter
    // list below, so that the edge covers the whole polyline and ends at its two vertices.
    e.start = 0, e.end = 1, e.t0 = 0, e.t1 = 4;
    // The parameters are deliberately uneven. Point 2 sits at 2.5, whereas even spacing over [0,
    // 4] would put it at 2.667, so a result that spaced its points anew would be caught by the
    // loop below.
    e.curve = std::make_shared<qntavrel::TavrelPolyline2>(points, qnvec::Vector<double>{0, 1, 2.5, 4});
    t.edges.push_back(e);
    const auto g = embedded(table2test::part(t), oblique());
    const Part3Table::Edge& r = table3(g).edges.at(0);
    EXPECT_EQ(classOf(r.curve), "TavrelPolyline3");
    const double at[4] = {0, 1, 2.5, 4};
    for (int k = 0; k < 4; ++k) {
        DVec3 q;
        r.curve->curveEval0(at[k], q);
        EXPECT_NEAR((q - oblique().at(points[k])).norm(), 0, 1e-14) << "point " << k;
    }
    EXPECT_NO_THROW(g->checkValidity());
}

TEST(TavrelPrimitives, EmbedHistoryIsThePlaneIdentityMadeSpatial) {
    const auto in = table2test::part(table2test::twoSquares());
    // The history is read from the embedded part itself; its single parent, index 0, is the 2-D
    // part.
    const auto g = embedded(in, oblique());
    const auto h = g->getAssocHistory();
    ASSERT_TRUE(h);
    ASSERT_EQ(h->getNParents(), 1);
    EXPECT_EQ(h->getParentIndex(0), 0);
    const qngeom::GeomAssoc& a = *h->getParentMap(0);
    ASSERT_EQ(a.getSdim(), 3);
    // Vertices, edges, faces from domains, and the exterior.
    const int sizes[4] = {6, 7, 2, 1};
    for (int d = 0; d <= 3; ++d) {
        SCOPED_TRACE(d);
        const Sparse& m = a.getAssocMapRef(d);
        ASSERT_EQ(m.getM(), sizes[d]);
        ASSERT_EQ(m.getN(), sizes[d]);
        // With as many stored entries as rows, each of them on the diagonal and equal to 1, the
        // map takes an entity to the one with the same number.
        ASSERT_EQ(m.getNnz(), static_cast<std::uint64_t>(sizes[d]));
        std::vector<int> rows(m.getNnz()), cols(m.getNnz());
        std::vector<double> vals(m.getNnz());
        m.getIdx(rows.data(), cols.data());
        m.getReal(vals.data());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i], cols[i]);
            EXPECT_EQ(vals[i], 1.0);
        }
    }
}

TEST(TavrelPrimitives, BadInputFailsBeforeAnythingIsBuilt) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    ITavrelGeomUtil& k = kernel();
    std::shared_ptr<Geom2> g2;
    std::shared_ptr<Geom3> g3;
    std::shared_ptr<Geom> g;
    // The helpers return a deferred call, so that the loop can run it under a check. The arguments
    // are captured by value because they are gone when the call is made; the result pointers are
    // captured by reference so that the loop sees an assignment to them.
    const auto rect = [&](int objDim, const char* rep, double x0, double x1, double y0, double y1) {
        return [=, &k, &g2] { k.createRectangle(g2, objDim, rep, x0, x1, y0, y1); };
    };
    const auto ellipse = [&](int objDim, const char* rep, double cx, double a, double b, double angle) {
        return [=, &k, &g2] { k.createEllipse(g2, objDim, rep, cx, 0, a, b, angle); };
    };
    // The box has its corner at the origin and the same extent on each axis, which makes extent 0
    // a box shrunk to a point. The row count is free, so a dimension other than 2 or 3 can be
    // passed.
    const auto line = [&](int rows, DVec3 point, DVec3 direction, double extent) {
        return [=, &k, &g] {
            Array<double, 2> box(rows, 2);
            for (int i = 0; i < rows; ++i) box(i, 0) = 0, box(i, 1) = extent;
            LinearEntityData l;
            l.point = point;
            l.direction = direction;
            k.createLine(g, box, l);
        };
    };
    // Starts from the valid control points (j, 0, 0) with weight 1, then overwrites the first
    // weight and the last x. Passing x = 0 therefore makes the last point equal to the first. The
    // degree is separate from the row count so that the two can disagree.
    const auto bezier = [&](int degree, int rows, double weight, double x) {
        return [=, &k, &g3] {
            Array<double, 2> ctrl(rows, 4);
            for (int j = 0; j < rows; ++j) ctrl(j, 0) = j, ctrl(j, 1) = 0, ctrl(j, 2) = 0, ctrl(j, 3) = 1;
            ctrl(0, 3) = weight;
            ctrl(rows - 1, 0) = x;
            k.createBezierGeom(g3, degree, ctrl);
        };
    };
    // Both pointers are copied into the returned call, which keeps the part and the matrix alive
    // until the case is run.
    const auto embedIn = [&](std::shared_ptr<const Geom> in, std::shared_ptr<Array<double, 2>> wp) {
        return [=, &k, &g3] {
            qnbase::Prop p;
            if (wp) p.setArray2DDouble("wrkpln", wp);
            k.embed(g3, in, p);
        };
    };
    // The numbers are listed point after point, so coordinate i of point j is entry 3 * j + i. {0,
    // 0, 0, 1, 1, 1, 3, 3, 3} thus means the points (0, 0, 0), (1, 1, 1) and (3, 3, 3), which are
    // collinear. With two columns six numbers are needed.
    const auto plane = [](std::vector<double> cols, int ncols = 3) {
        auto wp = std::make_shared<Array<double, 2>>(3, ncols);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < ncols; ++j) (*wp)(i, j) = cols[static_cast<std::size_t>(3 * j + i)];
        return wp;
    };
    const auto square = table2test::part(table2test::square());
    // A sound part of the wrong dimension, so the refusal must come from its being a 3-D part and
    // not from its contents.
    const auto cube = std::make_shared<Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
    Part2Table bare = table2test::square();
    bare.edges[2].curve = nullptr;
    const auto noCurve = std::make_shared<Tavrel2Part>(bare);
    Part2Table foreign = table2test::square();
    // The replacement curve comes from the test utilities, so the embedding meets a curve class
    // that it has no spatial counterpart for.
    foreign.edges[1].curve = std::make_shared<kerneltest::FuncCurve2>(
        kerneltest::straight<kerneltest::FuncCurve2>(DVec2(1, 0), DVec2(0, 1), 0.0, 1.0));
    const auto foreignCurve = std::make_shared<Tavrel2Part>(foreign);

    struct Case {
        const char* name;
        std::function<void()> call;
        // The message key expected in the exception. param is its expected first parameter, or
        // null where the parameters are not looked at.
        const char* key;
        const char* param;
    };
    const char* unsupported = "Unsupported_operation_on_this_type_of_object";
    const char* internal = "Internal_geometry_error";
    // The two main keys separate requests the kernel does not offer, such as a half ellipse, from
    // numbers that make no sense, such as a NaN angle. The 2-D line along z fails on its direction
    // because nothing remains of it once z is dropped. The Bezier curve of degree 4 comes with its
    // proper 5 rows, so that only the degree can be at fault.
    const std::vector<Case> cases = {
        {"rectangle of no width", rect(2, "bezier", 1, 1, 0, 1), internal, "xMax"},
        {"rectangle upside down", rect(2, "bezier", 0, 1, 2, 1), internal, "yMax"},
        {"rectangle at infinity", rect(2, "bezier", 0, inf, 0, 1), internal, "xMax"},
        {"rectangle of NaN", rect(1, "bezier", nan, 1, 0, 1), internal, "xMin"},
        {"rectangle of another representation", rect(2, "nurbs", 0, 1, 0, 1), unsupported, "Representation"},
        {"rectangle of points", rect(0, "bezier", 0, 1, 0, 1), unsupported, "objDim"},
        {"rectangle of dimension 3", rect(3, "bezier", 0, 1, 0, 1), unsupported, "objDim"},
        {"ellipse of no width", ellipse(2, "analyticmfd", 0, 0, 1, 2 * pi), internal, "a"},
        {"ellipse of negative height", ellipse(1, "analyticmfd", 0, 1, -1, 2 * pi), internal, "b"},
        {"ellipse of NaN centre", ellipse(2, "analyticmfd", nan, 1, 1, 2 * pi), internal, "cx"},
        {"half ellipse", ellipse(2, "analyticmfd", 0, 1, 1, pi), unsupported, "Angle"},
        {"ellipse of NaN angle", ellipse(2, "analyticmfd", 0, 1, 1, nan), internal, "angle"},
        {"ellipse of another representation", ellipse(2, "", 0, 1, 1, 2 * pi), unsupported, "Representation"},
        {"ellipse of dimension 0", ellipse(0, "bezier", 0, 1, 1, 2 * pi), unsupported, "objDim"},
        {"sphere of dimension 1", [&] { k.createSphere(g3, 1, "bezier"); }, unsupported, "objDim"},
        {"sphere of another representation", [&] { k.createSphere(g3, 2, "cad"); }, unsupported, "Representation"},
        {"line of zero direction", line(3, {0, 0, 0}, {0, 0, 0}, 1), internal, "direction"},
        {"2-D line along z only", line(2, {0, 0, 0}, {0, 0, 1}, 1), internal, "direction"},
        {"line of NaN point", line(2, {nan, 0, 0}, {1, 0, 0}, 1), internal, "point"},
        {"line in a box of 4 rows", line(4, {0, 0, 0}, {1, 0, 0}, 1), internal, "box"},
        {"line in a box of infinite extent", line(3, {0, 0, 0}, {1, 0, 0}, inf), internal, "box"},
        {"line through a point box", line(3, {0, 0, 0}, {1, 0, 0}, 0), internal, "box"},
        {"Bezier of degree 0", bezier(0, 1, 1, 1), "Unsupported_operation_on_this_type_of_manifold", "Degree"},
        {"Bezier of degree 4", bezier(4, 5, 1, 9), "Unsupported_operation_on_this_type_of_manifold", "Degree"},
        {"Bezier of too few rows", bezier(2, 2, 1, 5), internal, "ctrl"},
        {"Bezier of zero weight", bezier(2, 3, 0, 5), internal, "ctrl"},
        {"Bezier of NaN coordinate", bezier(1, 2, 1, nan), internal, "ctrl"},
        {"Bezier of coinciding ends", bezier(3, 4, 1, 0), internal, "ctrl"},
        {"embed without a 2-D part", embedIn(cube, nullptr), unsupported, nullptr},
        {"embed of nothing", embedIn(nullptr, nullptr), unsupported, nullptr},
        {"embed of an edge without curve", embedIn(noCurve, nullptr), internal, "Edge"},
        {"embed of a curve of another kind", embedIn(foreignCurve, nullptr), unsupported, "Edge"},
        {"embed in a 3 x 2 plane", embedIn(square, plane({0, 0, 0, 1, 0, 0}, 2)), "Work_plane_must_be_3x3", nullptr},
        {"embed in a plane of two equal points", embedIn(square, plane({1, 1, 1, 1, 1, 1, 0, 1, 0})),
         "Work_plane_is_singular", nullptr},
        {"embed in a plane of axis points at the origin", embedIn(square, plane({1, 2, 3, 1, 2, 3, 1, 2, 3})),
         "Work_plane_is_singular", nullptr},
        {"embed in a plane of collinear points", embedIn(square, plane({0, 0, 0, 1, 1, 1, 3, 3, 3})),
         "Work_plane_is_singular", nullptr},
        {"embed in a plane of NaN", embedIn(square, plane({0, 0, 0, 1, 0, nan, 0, 1, 0})), internal, "wrkpln"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a pointer found set at the end must have been set by this
        // case's call.
        g2.reset();
        g3.reset();
        g.reset();
        // Singular work planes are found by the geometry model's interpretation of them.
        const char* file = std::string(c.key) == "Work_plane_is_singular" ? "geom3part" : "tavrelprimitives";
        const qnbase::Exception e = thrown(c.key, file, c.call);
        if (c.param) {
            // Stops the case before a parameter is read from an exception that carries none.
            ASSERT_GE(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), c.param);
        }
        // The output argument must be left alone on failure, so a caller never receives a partly
        // made part along with the exception.
        EXPECT_FALSE(g2 || g3 || g) << "a result was made";
    }
}

}  // namespace
