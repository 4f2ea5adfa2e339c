// Tests of the cross sections of 3-D parts: objects composed with a work-plane rectangle, cut
// into 2-D parts whose vertices, areas and histories are checked against the polygons that
// brute force finds where the object's edges cross the plane.
#include "geom3part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "assochistory.h"
#include "geom2part.h"
#include "geomassoc.h"
#include "real/geom2parts.h"
#include "real/modellingfixtures.h"
#include "sparse.h"

namespace {

using adjtest::thrown;
using modelling::Cut;
using qnvec::DVec2;
using qnvec::DVec3;

// The columns holding nonzero entries in row r of m.
std::vector<int> inputsOf(const Sparse& m, int r) {
    std::vector<int> out;
    const double* vals = m.getDoubleVal();
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k)
            if (m.getRow()[k] == r && vals[k] != 0) out.push_back(j);
    return out;
}

DVec2 vertexAt(const Geom2Part& g, int v) {
    const auto vtx = g.getVtx(v);
    return DVec2(vtx->getCoord(0), vtx->getCoord(1));
}

// The area of domain d from its boundary: the integral of x dy along the edges with d on their
// left, less that along the edges with d on their right (Simpson's rule on 64 pieces).
double domainArea(const Geom2Part& g, int d) {
    double area = 0.0;
    for (int e = 0; e < g.getNumEdg(); ++e) {
        const auto edge = g.getEdg(e);
        const int side = (edge->getUp() == d ? 1 : 0) - (edge->getDown() == d ? 1 : 0);
        if (side == 0) continue;
        const double a = edge->getStartParam(), b = edge->getEndParam();
        const int n = 64;
        double sum = 0.0;
        for (int k = 0; k <= n; ++k) {
            DVec2 p, d1;
            g.edgeEval(e, a + (b - a) * k / n, 1, &p, &d1, nullptr, nullptr);
            sum += (k == 0 || k == n ? 1 : k % 2 ? 4 : 2) * p.x * d1.y;
        }
        area += side * sum * (b - a) / (3 * n);
    }
    return area;
}

// A point of an object's edge where the plane crosses it: the cube edge's number and the point.
struct Crossing {
    int edge;
    DVec3 point;
};

// Where the straight edges of the table cross the plane of frame, by brute force.
std::vector<Crossing> crossings(const qntavrel::Part3Table& t, const modelling::Frame& f) {
    std::vector<Crossing> out;
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const DVec3 a = t.vertices[static_cast<std::size_t>(t.edges[e].start)].point;
        const DVec3 b = t.vertices[static_cast<std::size_t>(t.edges[e].end)].point;
        const double sa = (a - f.origin) * f.n, sb = (b - f.origin) * f.n;
        if (sa * sb < 0) out.push_back({static_cast<int>(e), a + (b - a) * (sa / (sa - sb))});
    }
    return out;
}

DVec2 inPlane(const modelling::Frame& f, const DVec3& p) {
    return DVec2((p - f.origin) * f.u, (p - f.origin) * f.v);
}

// The area of the convex polygon of the points.
double convexArea(std::vector<DVec2> pts) {
    DVec2 c(0, 0);
    for (const DVec2& p : pts) c = c + p * (1.0 / static_cast<double>(pts.size()));
    std::sort(pts.begin(), pts.end(), [&](const DVec2& a, const DVec2& b) {
        return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
    });
    double area = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) area += cross(pts[i], pts[(i + 1) % pts.size()]);
    return 0.5 * area;
}

std::shared_ptr<Geom2Part> cut(const Cut& c) {
    std::shared_ptr<Geom2Part> out;
    parttest::reported([&] {
        qnbase::Prop prop = c.prop();
        out = geom3part_cast(c.part)->extractCrossSection(prop);
    });
    return out;
}

const qntavrel::Part3Table& tableOf(const std::shared_ptr<Geom>& g) {
    return dynamic_cast<const qntavrel::Tavrel3Part&>(*g).table();
}

// The unit cube cut at z = 0.5: the square with its four edges and vertices, the rest of the
// plane's rectangle gone; each vertical edge of the cube becomes the vertex at its cut, the
// cube's domain the square, and the cut part keeps the two faces in the plane.
TEST(Geom3CrossSection, CubeAtHalf) {
    const Cut c = modelling::cubeCutAtHalf();
    const auto section = cut(c);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getNumDom(), 1);
    EXPECT_EQ(section->getNumEdg(), 4);
    EXPECT_EQ(section->getNumVtx(), 4);
    EXPECT_NEAR(domainArea(*section, 1), 1.0, 1e-12);
    EXPECT_EQ(c.part->getNumEnt(2), 2);
    EXPECT_EQ(c.part->getAssocHistory()->getNParents(), 1);

    const auto h = section->getAssocHistory();
    ASSERT_TRUE(h);
    ASSERT_EQ(h->getNParents(), 2);
    EXPECT_EQ(h->getParentIndex(0), 0);
    EXPECT_EQ(h->getParentIndex(1), 1);
    const qngeom::GeomAssoc& shifted = *h->getParentMap(1);
    const modelling::Frame f = modelling::frameOf(c.wrkpln);
    const auto cube = crossings(tableOf(c.object), f);
    ASSERT_EQ(cube.size(), 4u);
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(testing::Message() << "vertex " << v);
        const std::vector<int> from = inputsOf(shifted.getAssocMapRef(0), v);
        ASSERT_EQ(from.size(), 1u);
        const auto it =
            std::find_if(cube.begin(), cube.end(), [&](const Crossing& x) { return x.edge == from[0]; });
        ASSERT_NE(it, cube.end());
        const DVec2 expected = inPlane(f, it->point), got = vertexAt(*section, v);
        EXPECT_NEAR(got.x, expected.x, 1e-12);
        EXPECT_NEAR(got.y, expected.y, 1e-12);
    }
    EXPECT_EQ(inputsOf(shifted.getAssocMapRef(2), 1), std::vector<int>{1});
    // Nothing of the cube lies in the plane.
    for (int d = 0; d <= 2; ++d) EXPECT_EQ(h->getParentMap(0)->getAssocMapRef(d).getNnz(), 0u) << d;
}

// Oblique planes against the polygon of the cube's edge crossings, in the work plane's
// coordinates: every crossing a 2-D vertex from that cube edge, as many edges, the polygon's
// area, and each 2-D edge from the one cube face that holds it.
TEST(Geom3CrossSection, ObliquePlanesThroughTheCube) {
    struct Case {
        const char* name;
        DVec3 origin, first, third;
        std::size_t corners;
    };
    const std::vector<Case> cases = {
        {"hexagon", DVec3(0.5, 0.5, 0.5), DVec3(1.5, -0.5, 0.5), DVec3(1.5, 1.5, -1.5), 6},
        {"tilted square", DVec3(0.5, 0.5, 0.5), DVec3(1.5, 0.5, 0.2), DVec3(0.5, 1.5, 0.3), 4},
        {"corner triangle", DVec3(0.2, 0.2, 0.2), DVec3(0.2, 1.2, -0.8), DVec3(1.2, 0.2, -0.8), 3},
        {"wedge", DVec3(0.9, 0.5, 0.5), DVec3(0.9, 1.5, 0.5), DVec3(1.2, 0.5, 1.5), 4},
        {"pentagon", DVec3(0.7, 0.5, 1.0 / 3), DVec3(1.5, -0.5, 1.0 / 3), DVec3(1.3, 0.5, 4.0 / 3), 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Cut c = modelling::cutByWorkPlane(modelling::unitCube(),
                                                modelling::workPlane(k.origin, k.first, k.third), 3.0);
        const modelling::Frame f = modelling::frameOf(c.wrkpln);
        const qntavrel::Part3Table& cube = tableOf(c.object);
        const auto expected = crossings(cube, f);
        ASSERT_EQ(expected.size(), k.corners);
        const auto section = cut(c);
        ASSERT_TRUE(section);
        ASSERT_EQ(section->getNumVtx(), static_cast<int>(expected.size()));
        EXPECT_EQ(section->getNumEdg(), section->getNumVtx());
        EXPECT_EQ(section->getNumDom(), 1);
        std::vector<DVec2> polygon;
        for (const Crossing& x : expected) polygon.push_back(inPlane(f, x.point));
        EXPECT_NEAR(std::abs(domainArea(*section, 1)), std::abs(convexArea(polygon)), 1e-9);
        EXPECT_GT(domainArea(*section, 1), 0.0);

        const qngeom::GeomAssoc& shifted = *section->getAssocHistory()->getParentMap(1);
        for (int v = 0; v < section->getNumVtx(); ++v) {
            SCOPED_TRACE(testing::Message() << "vertex " << v);
            const std::vector<int> from = inputsOf(shifted.getAssocMapRef(0), v);
            ASSERT_EQ(from.size(), 1u);
            const auto it = std::find_if(expected.begin(), expected.end(),
                                         [&](const Crossing& x) { return x.edge == from[0]; });
            ASSERT_NE(it, expected.end());
            const DVec2 q = inPlane(f, it->point), got = vertexAt(*section, v);
            EXPECT_NEAR(got.x, q.x, 1e-9);
            EXPECT_NEAR(got.y, q.y, 1e-9);
        }
        for (int e = 0; e < section->getNumEdg(); ++e) {
            SCOPED_TRACE(testing::Message() << "edge " << e);
            const std::vector<int> from = inputsOf(shifted.getAssocMapRef(1), e);
            ASSERT_EQ(from.size(), 1u);
            // Both ends of the edge lie in the plane of that cube face.
            const auto& face = cube.faces[static_cast<std::size_t>(from[0])];
            DVec3 p, su, sv;
            face.surface->evaluate(face.parBox[0], face.parBox[2], 1, &p, &su, &sv, nullptr, nullptr,
                                   nullptr);
            const DVec3 n = cross(su, sv);
            for (int v : {section->getEdg(e)->getStartVtx(), section->getEdg(e)->getEndVtx()}) {
                const DVec2 q = vertexAt(*section, v);
                EXPECT_NEAR((f.origin + f.u * q.x + f.v * q.y - p) * n, 0.0, 1e-9);
            }
        }
    }
}

// A cylinder cut obliquely: the ellipse of the cut as plane ellipses bounding one domain of
// area pi r^2 / cos(tilt).
TEST(Geom3CrossSection, ObliqueCylinderGivesAnEllipse) {
    parttest::init();
    const auto cylinder = std::make_shared<qntavrel::Tavrel3Part>(
        qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 0.5, 2.0));
    const Cut c = modelling::cutByWorkPlane(
        cylinder, modelling::workPlane(DVec3(0, 0, 1), DVec3(1, 0, 1.5), DVec3(0, 1, 1)), 2.0);
    const auto section = cut(c);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getNumDom(), 1);
    EXPECT_NEAR(domainArea(*section, 1), M_PI * 0.25 * std::sqrt(1.25), 1e-8);
    for (int e = 0; e < section->getNumEdg(); ++e)
        EXPECT_TRUE(dynamic_cast<const qntavrel::TavrelEllipse2*>(section->getEdg(e)->getCurve().get())) << e;
}

// The cube's top face in the plane stays: the square from the cube's face, edges and vertices
// (the history's first entry), the square's domain also from the cube's domain (the second).
TEST(Geom3CrossSection, FaceInThePlaneKept) {
    const Cut c = modelling::cubeWithFaceInPlane();
    const auto section = cut(c);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getNumDom(), 1);
    EXPECT_EQ(section->getNumEdg(), 4);
    EXPECT_EQ(section->getNumVtx(), 4);
    EXPECT_NEAR(domainArea(*section, 1), 1.0, 1e-12);
    const auto h = section->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 2);
    const qngeom::GeomAssoc& inPlaneMap = *h->getParentMap(0);
    const qntavrel::Part3Table& cube = tableOf(c.object);
    const modelling::Frame f = modelling::frameOf(c.wrkpln);
    // Face 5 of the block is its top.
    EXPECT_EQ(inputsOf(inPlaneMap.getAssocMapRef(2), 1), std::vector<int>{5});
    const std::vector<int> domains = inputsOf(h->getParentMap(1)->getAssocMapRef(2), 1);
    EXPECT_NE(std::find(domains.begin(), domains.end(), 1), domains.end());
    for (int v = 0; v < 4; ++v) {
        const std::vector<int> from = inputsOf(inPlaneMap.getAssocMapRef(0), v);
        ASSERT_EQ(from.size(), 1u);
        const DVec2 q = inPlane(f, cube.vertices[static_cast<std::size_t>(from[0])].point),
                    got = vertexAt(*section, v);
        EXPECT_NEAR(got.x, q.x, 1e-12) << v;
        EXPECT_NEAR(got.y, q.y, 1e-12) << v;
    }
    for (int e = 0; e < 4; ++e) {
        const std::vector<int> from = inputsOf(inPlaneMap.getAssocMapRef(1), e);
        ASSERT_EQ(from.size(), 1u);
        const auto& row = cube.edges[static_cast<std::size_t>(from[0])];
        EXPECT_EQ(cube.vertices[static_cast<std::size_t>(row.start)].point.z, 1.0) << e;
        EXPECT_EQ(cube.vertices[static_cast<std::size_t>(row.end)].point.z, 1.0) << e;
    }
}

// Two blocks sharing a face, cut across both: two domains of area 1 from the two object domains,
// and the shared edge between them, from the shared face.
TEST(Geom3CrossSection, TwoBlocksSharingAFace) {
    const Cut c = modelling::twoBlocksCutAcross();
    const auto section = cut(c);
    ASSERT_TRUE(section);
    ASSERT_EQ(section->getNumDom(), 2);
    EXPECT_EQ(section->getNumEdg(), 7);
    EXPECT_EQ(section->getNumVtx(), 6);
    EXPECT_NEAR(domainArea(*section, 1), 1.0, 1e-12);
    EXPECT_NEAR(domainArea(*section, 2), 1.0, 1e-12);
    const qngeom::GeomAssoc& shifted = *section->getAssocHistory()->getParentMap(1);
    const std::vector<int> from1 = inputsOf(shifted.getAssocMapRef(2), 1),
                           from2 = inputsOf(shifted.getAssocMapRef(2), 2);
    ASSERT_EQ(from1.size(), 1u);
    ASSERT_EQ(from2.size(), 1u);
    EXPECT_NE(from1[0], from2[0]);
    int shared = 0;
    for (int e = 0; e < section->getNumEdg(); ++e) {
        const auto edge = section->getEdg(e);
        if (edge->getUp() <= 0 || edge->getDown() <= 0) continue;
        ++shared;
        EXPECT_NE(edge->getUp(), edge->getDown());
        // At x = 1, the plane's origin.
        EXPECT_NEAR(vertexAt(*section, edge->getStartVtx()).x, 0.0, 1e-12);
        EXPECT_NEAR(vertexAt(*section, edge->getEndVtx()).x, 0.0, 1e-12);
        const std::vector<int> face = inputsOf(shifted.getAssocMapRef(1), e);
        ASSERT_EQ(face.size(), 1u);
        const auto& row = tableOf(c.object).faces[static_cast<std::size_t>(face[0])];
        DVec3 p;
        row.surface->evaluate(0.5 * (row.parBox[0] + row.parBox[1]), 0.5 * (row.parBox[2] + row.parBox[3]), 0,
                              &p, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NEAR(p.x, 1.0, 1e-12);
    }
    EXPECT_EQ(shared, 1);
}

// A plane through the void of a hollow block: the square with a square hole. The plane's piece
// inside the void lies beside no domain of the object (a void counts as the outside) and goes.
TEST(Geom3CrossSection, PlaneThroughAVoid) {
    const Cut c = modelling::hollowBlockCutThroughVoid();
    ASSERT_EQ(c.object->getNumDom(), 1);
    ASSERT_EQ(c.object->getNumFiniteVoids(), 1);
    const auto section = cut(c);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getNumDom(), 1);
    EXPECT_EQ(section->getNumEdg(), 8);
    EXPECT_EQ(section->getNumVtx(), 8);
    EXPECT_NEAR(domainArea(*section, 1), 8.0, 1e-12);
}

// Without a history of two entries, or with one that does not fit, the part is refused as it is.
TEST(Geom3CrossSection, HistoryRefusals) {
    parttest::init();
    const auto cube = std::make_shared<qntavrel::Tavrel3Part>(parttest::cube());
    qnbase::Prop prop;
    const auto noHistory =
        thrown("Internal_geometry_error", "geom3part", [&] { cube->extractCrossSection(prop); });
    EXPECT_NE(noHistory.toString().find("Cross section needs a history of two parents"), std::string::npos);
    cube->setIdentityAssocHistory(false);
    const auto one = cube->getAssocHistory();
    thrown("Internal_geometry_error", "geom3part", [&] { cube->extractCrossSection(prop); });
    EXPECT_EQ(cube->getAssocHistory(), one);
    // Two entries from a geometry with another number of faces.
    const auto other = std::make_shared<qntavrel::Tavrel3Part>(modelling::workPlaneRectangle(
        modelling::workPlane(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0)), 1.0));
    other->setIdentityAssocHistory(false);
    const auto map = other->getAssocHistory()->getParentMap(0);
    cube->setAssocHistory(
        std::make_shared<AssocHistory>(std::vector<std::shared_ptr<qngeom::GeomAssoc>>{map, map}));
    const std::uint64_t before = cube->calculateCheckSum();
    thrown("Internal_geometry_error", "geom3part", [&] { cube->extractCrossSection(prop); });
    EXPECT_EQ(cube->calculateCheckSum(), before);
    EXPECT_EQ(cube->getNumEnt(2), 6);
}

// A 2-D part of another kernel refuses the fill.
TEST(Geom3CrossSection, FillOfTheBaseIsUnsupported) {
    geom2test::init();
    geom2test::Part part{geom2test::Table{}};
    const qntavrel::Tavrel3Part cube(parttest::cube());
    qnbase::Prop prop;
    thrown("Unsupported_operation_on_this_type_of_object", "geom2part",
           [&] { part.fillCrossSection(cube, prop); });
}

}  // namespace
