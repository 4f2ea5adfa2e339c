// Checks of the shared render fixtures themselves: the hand-built 2-D face covers its region
// once, counter-clockwise, and every welded solid is a closed outward mesh of its closed-form
// volume, so that the algorithm tests can use them as oracles.
#include "render/algofixtures.h"

#include <gtest/gtest.h>

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/boost/graph/helpers.h>

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;

TEST(RenderDrawGeom2DAlgoFixtures, SquareWithHoleIsCounterClockwiseOfArea12) {
    const auto rd = algofixture::squareWithHole2D();
    const auto& face = rd->getFace(0);
    double area = 0.0;
    for (int t = 0; t < face.getNumberOfTriangles(); ++t) {
        const int* c = face.getTriangleArray() + 3 * t;
        const auto &p = face.getVertex(c[0]), &q = face.getVertex(c[1]), &r = face.getVertex(c[2]);
        const double twice = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        EXPECT_GT(twice, 0.0) << "triangle " << t;
        area += 0.5 * twice;
    }
    EXPECT_EQ(area, 12.0);
}

// Every solid's welded boundary is closed and outward; the union's volume is the closed form
// within the chord error (exactly for the boxes).
TEST(RenderDrawGeom3DAlgoFixtures, WeldedSolidsAreClosedAndOutward) {
    for (const auto& c : algofixture::solidCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(static_cast<int>(c.solids.size()), c.rd->getNumberOfSolids());
        double volume = 0.0;
        for (const auto& mesh : c.solids) {
            ASSERT_FALSE(mesh.is_empty());
            EXPECT_TRUE(CGAL::is_closed(mesh));
            EXPECT_TRUE(PMP::is_outward_oriented(mesh));
            volume += PMP::volume(mesh);
        }
        EXPECT_NEAR(volume, c.volume, c.chord * c.area + 1e-12);
    }
}

}  // namespace
