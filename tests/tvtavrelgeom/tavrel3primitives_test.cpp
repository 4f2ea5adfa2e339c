// Tests of the kernel's 3-D primitives and empty virtual 3-D geometry: counts, Euler numbers and
// lengths in closed form, each primitive through checkValidity, volumes and areas from BRepGProp
// on the bridge's shapes against their closed forms, and the refusals.
#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "assoc/adjfixture.h"
#include "edgepolygon.h"
#include "geommesh.h"
#include "geomprim.h"
#include "itavrelgeomutil.h"
#include "occtbridge.h"
#include "real/tavrel2tables.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace {

using adjtest::thrown;
using qngeom::GeomPrim;
using qntavrel::Part3Table;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

constexpr double pi = std::numbers::pi;

// Throws when the geometry is null or of another class, so a test stops here instead of reading
// through a null pointer. The result is a reference, so the geometry has to outlive its use. A
// temporary passed directly inside a call such as area(table3(...)) lasts until that full
// expression ends, which is enough.
const Part3Table& table3(const std::shared_ptr<Geom3>& g) {
    const auto* p = dynamic_cast<const Tavrel3Part*>(g.get());
    if (!p) throw std::runtime_error("Tavrel3Part expected");
    return p->table();
}

// The polygons are computed before any is read, and out[e] belongs to edge e. The tests rely on
// that numbering when they match a position with a closed form.
std::vector<double> lengths(const Geom& g) {
    g.computeEdgePolygons();
    std::vector<double> out;
    for (int e = 0; e < g.getNumEdg(); ++e) out.push_back(g.getEdgePolygon(e, false)->getTotArcLen());
    return out;
}

// With the default unit density the mass of the solid is its volume; 1e-10 is the relative error
// asked of the integration. The solid count is a non-fatal expectation, so the empty case needs
// its own return before solids[0] is read.
double volume(const Part3Table& t) {
    const auto shape = qntavrel::occt::tableToShape(t, 1.0);
    EXPECT_EQ(shape.solids.size(), 1u);
    if (shape.solids.empty()) return 0;
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape.solids[0], props, 1e-10);
    return props.Mass();
}

// Sums over faces rather than asking for a solid, so it also works for object dimension 2, where
// there is a surface and no volume.
double area(const Part3Table& t) {
    const auto shape = qntavrel::occt::tableToShape(t, 1.0);
    double sum = 0;
    for (const auto& face : shape.faces) {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(face, props, 1e-10);
        sum += props.Mass();
    }
    return sum;
}

// The counts, type and labels of both object dimensions, and the checks every primitive passes.
void expectShape(const std::function<std::shared_ptr<Geom3>(int)>& make, int nV, int nE, int nF3, int nF2) {
    // The factory runs once per object dimension. Faces have two expected counts because a bare
    // surface may lack the caps that close the solid: a frustum has 4 faces as a solid and 2 as a
    // surface, with the same vertices and edges.
    for (int objDim : {2, 3}) {
        SCOPED_TRACE(objDim);
        const std::shared_ptr<Geom3> g = make(objDim);
        EXPECT_EQ(g->getType(), objDim);
        EXPECT_EQ(g->getNumVtx(), nV);
        EXPECT_EQ(g->getNumEdg(), nE);
        EXPECT_EQ(g->getNumFac(), objDim == 3 ? nF3 : nF2);
        EXPECT_EQ(g->getNumDom(), objDim == 3 ? 1 : 0);
        EXPECT_NO_THROW(g->checkValidity());
    }
}

TEST(Tavrel3Primitives, BlockHasItsEdgeLengths) {
    table2test::init();
    expectShape([](int k) { return GeomPrim::createBlock(k, "bezier", 1, 2, 3); }, 8, 12, 6, 6);
    const auto g = GeomPrim::createBlock(3, "analyticmfd", 0.5, 2, 3);
    const std::vector<double> len = lengths(*g);
    const auto& t = table3(g);
    for (std::size_t e = 0; e < len.size(); ++e) {
        const DVec3 d = t.vertices[static_cast<std::size_t>(t.edges[e].end)].point -
                        t.vertices[static_cast<std::size_t>(t.edges[e].start)].point;
        // Block edges are parallel to the axes, so the first non-zero component of the chord tells
        // which side it is: (0, 2, 0) gives 2. The comparison with zero is exact, so the ends of
        // an edge along y or z must agree exactly in x, or 0.5 would be expected.
        const double expected = d.x != 0 ? 0.5 : d.y != 0 ? 2 : 3;
        EXPECT_NEAR(len[e], expected, 1e-12);
    }
    // 0.5 * 2 * 3 = 3.
    EXPECT_NEAR(volume(t), 3, 1e-9);
}

TEST(Tavrel3Primitives, ConesFrustaAndCylinders) {
    table2test::init();
    const double a = 1.5, h = 2;
    expectShape([&](int k) { return GeomPrim::createCone(k, a, 0.0, h); }, 3, 4, 3, 2);
    // Equal radii give the cylinder, with the counts of a frustum: 4 - 6 + 4 = 2. The pointed cone
    // above has one vertex in place of the top circle, and 3 - 4 + 3 = 2.
    expectShape([&](int k) { return GeomPrim::createCone(k, a, a, h); }, 4, 6, 4, 2);
    // Narrowing and widening frusta.
    for (const double b : {0.5, 2.5}) {
        SCOPED_TRACE(b);
        expectShape([&](int k) { return GeomPrim::createCone(k, a, b, h); }, 4, 6, 4, 2);
        const auto g = GeomPrim::createCone(3, a, b, h);
        const std::vector<double> len = lengths(*g);
        // Edge order matters here: 0 and 1 are the halves of the base circle, 2 and 3 those of the
        // top circle, 4 and 5 the straight generators. Both values of b differ from a by 1, so the
        // slant is sqrt(5) either way.
        EXPECT_NEAR(len[0], pi * a, 1e-9);
        EXPECT_NEAR(len[1], pi * a, 1e-9);
        EXPECT_NEAR(len[2], pi * b, 1e-9);
        EXPECT_NEAR(len[3], pi * b, 1e-9);
        EXPECT_NEAR(len[4], std::hypot(b - a, h), 1e-12);
        EXPECT_NEAR(len[5], std::hypot(b - a, h), 1e-12);
        EXPECT_NEAR(volume(table3(g)), pi * h * (a * a + a * b + b * b) / 3, 1e-6);
        // Lateral area only, since the surface has no caps. For b = 0.5 it is pi * 2 * sqrt(5),
        // about 14.05.
        EXPECT_NEAR(area(table3(GeomPrim::createCone(2, a, b, h))), pi * (a + b) * std::hypot(b - a, h), 1e-6);
    }
    // The cone: the base circle in two halves and generators of the slant length.
    const std::vector<double> len = lengths(*GeomPrim::createCone(3, a, 0.0, h));
    EXPECT_NEAR(len[0] + len[1], 2 * pi * a, 1e-9);
    EXPECT_NEAR(len[2], std::hypot(a, h), 1e-12);
    EXPECT_NEAR(len[3], std::hypot(a, h), 1e-12);
}

TEST(Tavrel3Primitives, ToriFullAndPartial) {
    table2test::init();
    const double R = 3, r = 1;
    expectShape([&](int k) { return GeomPrim::createTorus(k, "bezier", R, r, 2 * pi); }, 4, 8, 4, 4);
    const auto full = GeomPrim::createTorus(3, "bezier", R, r, 2 * pi);
    // A full torus closes on itself in both directions, so its Euler number is 4 - 8 + 4 = 0, not
    // 2 as for the other solids. It also needs no end discs, hence 4 faces in both dimensions.
    EXPECT_EQ(full->getNumVtx() - full->getNumEdg() + full->getNumFac(), 0);
    const std::vector<double> len = lengths(*full);
    // Edges 0 and 1 are halves of the outer equator, 2 and 3 of the inner one, and 4 to 7 are half
    // circles around the tube.
    for (int e : {0, 1}) EXPECT_NEAR(len[static_cast<std::size_t>(e)], pi * (R + r), 1e-9);
    for (int e : {2, 3}) EXPECT_NEAR(len[static_cast<std::size_t>(e)], pi * (R - r), 1e-9);
    for (int e = 4; e < 8; ++e) EXPECT_NEAR(len[static_cast<std::size_t>(e)], pi * r, 1e-9);
    EXPECT_NEAR(volume(table3(full)), 2 * pi * pi * R * r * r, 1e-6);
    // Sectors below and above a half turn: Pappus's volume.
    for (const double angle : {pi / 3, 1.5 * pi}) {
        SCOPED_TRACE(angle);
        // A sector has two end discs that only the solid carries, so 4 faces against 2. Each
        // equator is now a single arc, which shifts the tube's half circles to edges 2 to 5. At pi
        // / 3 the outer arc is 4 pi / 3 and the volume pi * pi.
        expectShape([&](int k) { return GeomPrim::createTorus(k, "analyticmfd", R, r, angle); }, 4, 6, 4, 2);
        const auto g = GeomPrim::createTorus(3, "analyticmfd", R, r, angle);
        const std::vector<double> l = lengths(*g);
        EXPECT_NEAR(l[0], angle * (R + r), 1e-9);
        EXPECT_NEAR(l[1], angle * (R - r), 1e-9);
        for (int e = 2; e < 6; ++e) EXPECT_NEAR(l[static_cast<std::size_t>(e)], pi * r, 1e-9);
        EXPECT_NEAR(volume(table3(g)), angle * R * pi * r * r, 1e-6);
    }
}

TEST(Tavrel3Primitives, SphereAndConeFromABase) {
    table2test::init();
    expectShape([](int k) { return GeomPrim::createSphere(k, "bezier"); }, 6, 12, 8, 8);
    // Eight octants of a unit sphere, so each edge is a quarter of a great circle.
    for (double l : lengths(*GeomPrim::createSphere(3, "bezier"))) EXPECT_NEAR(l, pi / 2, 1e-9);
    // The unit square scaled by f over height h: h (1 + f + f^2) / 3.
    for (const double f : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(f);
        const auto g = GeomPrim::createCone(3, "bezier", table2test::part(table2test::square()), 2.0, f);
        EXPECT_EQ(g->getType(), 3);
        EXPECT_EQ(g->getNumFac(), 6);
        EXPECT_FALSE(g->getAssocHistory());
        EXPECT_NO_THROW(g->checkValidity());
        EXPECT_NEAR(volume(table3(g)), 2.0 * (1 + f + f * f) / 3, 1e-6);
        // The larger of base and scaled top sets the extent in x: 1 for f = 0.5, 2 for f = 2.
        EXPECT_NEAR(g->getMaxCoord(0, GeomMesh::BOX0), std::max(1.0, f), 1e-9);
        EXPECT_EQ(GeomPrim::createCone(2, "bezier", table2test::part(table2test::square()), 2.0, f)->getType(), 2);
    }
}

// To the apex: a pyramid over the unit square and a circular cone over the unit disc, h A / 3.
TEST(Tavrel3Primitives, ConeFromABaseToTheApex) {
    table2test::init();
    std::shared_ptr<Geom2> disc;
    // The disc is returned as a Geom2 while the cone takes a Tavrel2Part, hence the downcast in
    // the table below, which gives null for any other class.
    tavrelGeomUtil().createEllipse(disc, 2, "bezier", 0, 0, 1, 1, 2 * pi);
    struct Case {
        const char* name;
        std::shared_ptr<qntavrel::Tavrel2Part> base;
        double area;
        int nV, nE, nF;
    } cases[] = {
        {"square", table2test::part(table2test::square()), 1.0, 5, 8, 5},
        {"disc", std::dynamic_pointer_cast<qntavrel::Tavrel2Part>(disc), pi, 3, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = GeomPrim::createCone(3, "analyticmfd", c.base, 2.0, 0.0);
        EXPECT_EQ(g->getType(), 3);
        EXPECT_EQ(g->getNumDom(), 1);
        EXPECT_EQ(g->getNumVtx(), c.nV);
        EXPECT_EQ(g->getNumEdg(), c.nE);
        EXPECT_EQ(g->getNumFac(), c.nF);
        EXPECT_FALSE(g->getAssocHistory());
        EXPECT_NO_THROW(g->checkValidity());
        EXPECT_NEAR(volume(table3(g)), 2.0 * c.area / 3, 1e-6);
        // Counts the vertices at the tip. Scaling by 0 sends all four corners of the square to (0,
        // 0, 2), and exactly one vertex may remain there.
        int apex = 0;
        for (const auto& v : table3(g).vertices) apex += (v.point - DVec3(0, 0, 2)).norm() < 1e-12;
        EXPECT_EQ(apex, 1);
        const auto surface = GeomPrim::createCone(2, "analyticmfd", c.base, 2.0, 0.0);
        EXPECT_EQ(surface->getType(), 2);
        // Unlike the cone built from radii, this surface keeps its base face: 5 faces for the
        // square in both dimensions.
        EXPECT_EQ(surface->getNumFac(), g->getNumFac());
    }
}

TEST(Tavrel3Primitives, VirtualGeometryIsEmptyAndTyped) {
    table2test::init();
    const std::shared_ptr<Geom> g = GeomPrim::createVirtual3D(3);
    EXPECT_TRUE(g->isVirtual());
    EXPECT_EQ(g->getSdim(), 3);
    EXPECT_EQ(g->getType(), 3);
    EXPECT_EQ(g->getNumEnt(0), 0);
}

TEST(Tavrel3Primitives, BadArgumentsAreRefusedWithTheirNames) {
    table2test::init();
    // Neither value is caught by a plain test for c <= 0: infinity is positive, and every ordered
    // comparison with NaN is false.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const char* bad = "Internal_geometry_error";
    const char* unsupported = "Unsupported_operation_on_this_type_of_object";
    const auto square = table2test::part(table2test::square());
    // Each case holds a call that must throw, the expected message key and the name of the
    // argument to be blamed. Several sit just past a limit: a tube radius equal to R, or an angle
    // of 7 against 2 pi, about 6.28.
    struct Case {
        const char* name;
        std::function<void()> f;
        const char* key;
        const char* param;
    } cases[] = {
        {"block of dimension 1", [] { GeomPrim::createBlock(1, "bezier", 1, 1, 1); }, unsupported, "objDim"},
        {"block of another representation", [] { GeomPrim::createBlock(3, "cad", 1, 1, 1); }, unsupported, "Representation"},
        {"block without width", [] { GeomPrim::createBlock(3, "bezier", 0, 1, 1); }, bad, "a"},
        {"block of infinite depth", [&] { GeomPrim::createBlock(3, "bezier", 1, inf, 1); }, bad, "b"},
        {"block of no height", [&] { GeomPrim::createBlock(3, "bezier", 1, 1, nan); }, bad, "c"},
        {"cone of negative radius", [] { GeomPrim::createCone(3, -1, 0, 1); }, bad, "a"},
        {"cone of negative top", [] { GeomPrim::createCone(3, 1, -0.5, 1); }, bad, "b"},
        {"cone without height", [] { GeomPrim::createCone(3, 1, 0.5, 0); }, bad, "h"},
        {"cone of dimension 4", [] { GeomPrim::createCone(4, 1, 0.5, 1); }, unsupported, "objDim"},
        {"cone without base", [] { GeomPrim::createCone(3, "bezier", nullptr, 1, 1); }, bad, "base"},
        {"cone to an apex of two faces sharing an edge",
         [] { GeomPrim::createCone(3, "bezier", table2test::part(table2test::twoSquares()), 1, 0); }, unsupported, "f"},
        {"cone of negative scale", [&] { GeomPrim::createCone(3, "bezier", square, 1, -1); }, bad, "f"},
        {"torus of a fat tube", [] { GeomPrim::createTorus(3, "bezier", 1, 1, pi); }, bad, "r"},
        {"torus without tube", [] { GeomPrim::createTorus(3, "bezier", 1, 0, pi); }, bad, "r"},
        {"torus beyond a turn", [] { GeomPrim::createTorus(3, "bezier", 2, 1, 7); }, bad, "angle"},
        {"torus of no angle", [] { GeomPrim::createTorus(3, "bezier", 2, 1, 0); }, bad, "angle"},
        {"sphere of dimension 1", [] { GeomPrim::createSphere(1, "bezier"); }, unsupported, "objDim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sphere's refusals come from the landed primitives' unit.
        const char* file = std::string(c.name).starts_with("sphere") ? "tavrelprimitives" : "tavrel3primitives";
        const qnbase::Exception e = thrown(c.key, file, c.f);
        // Fatal, because the next line reads the first parameter. A failure here leaves the whole
        // test, so later cases do not run, while a wrong name below lets the loop go on.
        ASSERT_GE(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), c.param) << e.toString();
    }
}

}  // namespace
