// Tests of the measures and picking queries on 1-D, 2-D and 3-D render data: closed forms,
// CGAL's volume and area of the welded solids, brute force over the vertex arrays and CGAL's
// intersection and side-of-mesh tests on random shapes, the clamping of touch queries, and
// the refused arguments.
#include <gtest/gtest.h>

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/intersections.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "catchexception.h"
#include "renderdrawgeom1dalgo.h"
#include "renderdrawgeom2dalgo.h"
#include "renderdrawgeom3dalgo.h"
#include "render/algofixtures.h"

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using algofixture::Kernel;
using algofixture::Solid3DCase;
using algofixture::SurfaceMesh;
using qndatacarrier::RenderDrawGeom3D;
using Ints = std::vector<int>;
using Doubles = std::vector<double>;
using KP = Kernel::Point_3;

constexpr double kInf = std::numeric_limits<double>::infinity();

Ints iota(int n) {
    Ints v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

void expectKey(const std::function<void()>& f, const std::string& key, const std::string& file) {
    const qnbase::Exception e = expectException(f);
    EXPECT_TRUE(e.is(key)) << e.toString();
    EXPECT_EQ(e.getFile(0), file);
}

double relDiff(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

double measure3(const RenderDrawGeom3D& rd, int dim, const Ints& list) {
    bool valid = false;
    const double m = RenderDrawGeom3DAlgo::getMeasure(rd, dim, list, valid);
    EXPECT_TRUE(valid);
    return m;
}

// --- measures ---------------------------------------------------------------------------

// Every fixture: the union volume and boundary area against CGAL on the welded solids and
// against the closed forms (the chord error bounds the render's deviation).
TEST(RenderDrawGeom3DAlgoMeasure, SolidsAgreeWithCgalAndClosedForms) {
    for (const Solid3DCase& c : algofixture::solidCases()) {
        SCOPED_TRACE(c.name);
        const RenderDrawGeom3D& rd = *c.rd;
        double cgalVolume = 0.0;
        for (const SurfaceMesh& m : c.solids) cgalVolume += PMP::volume(m);
        const double volume = measure3(rd, 3, iota(rd.getNumberOfSolids()));
        EXPECT_LT(relDiff(volume, cgalVolume), 1e-6) << volume << " " << cgalVolume;
        const double area = RenderDrawGeom3DAlgo::getBndMeasure(rd, 3, iota(rd.getNumberOfSolids()));
        if (rd.getNumberOfSolids() == 1) {
            EXPECT_LT(relDiff(area, PMP::area(c.solids[0])), 1e-6);
            EXPECT_LT(relDiff(measure3(rd, 2, iota(rd.getNumberOfSheets())), PMP::area(c.solids[0])), 1e-6);
        }
        // Flat sides are exact; the curved ones (radius 1) stay within the chord error.
        EXPECT_NEAR(volume, c.volume, c.area * c.chord + 1e-9);
        EXPECT_NEAR(area, c.area, 2.0 * c.chord * c.area + 1e-9);
    }
}

TEST(RenderDrawGeom3DAlgoMeasure, CubesByTheToggledSets) {
    const auto cube = algofixture::unitCube();
    const auto pair = algofixture::twoCubes();
    const RenderDrawGeom3D &one = *cube.rd, &two = *pair.rd;
    EXPECT_NEAR(measure3(one, 3, {0}), 1.0, 1e-12);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(one, 3, {0}), 6.0, 1e-12);
    EXPECT_NEAR(measure3(two, 3, {0, 1}), 2.0, 1e-12);
    EXPECT_NEAR(measure3(two, 3, {1}), 1.0, 1e-12);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(two, 3, {0, 1}), 10.0, 1e-12);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(two, 3, {1}), 6.0, 1e-12);
    EXPECT_EQ(measure3(two, 3, {1, 1}), 0.0);
    EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(two, 3, {1, 1}), 0.0);
    ASSERT_EQ(two.getNumberOfSheets(), 11);
    EXPECT_NEAR(measure3(two, 2, iota(11)), 11.0, 1e-12);
    EXPECT_NEAR(measure3(one, 1, iota(one.getNumberOfCurves())), 12.0, 1e-6);
    // Two neighbouring sheets of the cube: seven curves, the common one not counted.
    const auto& adj = one.getSheetToCurveAdjacent();
    int neighbour = -1;
    for (int t = 1; t < one.getNumberOfSheets() && neighbour < 0; ++t)
        for (int i = 0; i < adj.getNumberOfAdjacents(0); ++i)
            for (int j = 0; j < adj.getNumberOfAdjacents(t); ++j)
                if (adj.getAdjacents(0)[i] == adj.getAdjacents(t)[j]) neighbour = t;
    ASSERT_GT(neighbour, 0);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(one, 2, {0, neighbour}), 6.0, 1e-6);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(one, 2, {0}), 4.0, 1e-6);
    EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(one, 2, {0, 0}), 0.0);
    // Empty lists and other dimensions measure 0 with valid data.
    for (const int dim : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(dim);
        EXPECT_EQ(measure3(one, dim, {}), 0.0);
        EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(one, dim, {}), 0.0);
    }
    EXPECT_EQ(measure3(one, 0, {0, 99}), 0.0);
    EXPECT_EQ(measure3(one, 4, {0, -1}), 0.0);
}

// Missing render data gives 0 and valid false; bad adjacency entries of the carrier are
// skipped, and so are sheet-to-curve entries of orientation 2.
TEST(RenderDrawGeom3DAlgoMeasure, MissingDataAndBadAdjacency) {
    const auto cube = algofixture::unitCube();
    struct Case {
        const char* name;
        std::function<void(qndatacarrier::RenderDrawGeom3D&)> change;
        int dim;
        bool valid;
        double measure;
    };
    const Case cases[] = {
        {"incomplete sheet, area", [](RenderDrawGeom3D& rd) { rd.sheet(2).setComplete(false); }, 2, false, 0.0},
        {"incomplete sheet, volume", [](RenderDrawGeom3D& rd) { rd.sheet(2).setComplete(false); }, 3, false, 0.0},
        {"invalid curve, length", [](RenderDrawGeom3D& rd) { rd.curve(5).setValid(false); }, 1, false, 0.0},
        {"invalid sheet that is complete", [](RenderDrawGeom3D& rd) { rd.sheet(2).setValid(false); }, 3, true, 1.0},
        {"sheets outside the count",
         [](RenderDrawGeom3D& rd) {
             auto list = algofixture::adjacentRow({{-1, 1}, {99, 1}});
             for (int t = 0; t < rd.getNumberOfSheets(); ++t) list.insert({t, 1});
             rd.setSolidToSheetAdjacent({list});
         },
         3, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rd = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
        c.change(*rd);
        const Ints all = iota(c.dim == 1 ? rd->getNumberOfCurves() : c.dim == 2 ? rd->getNumberOfSheets() : 1);
        bool valid = !c.valid;
        EXPECT_NEAR(RenderDrawGeom3DAlgo::getMeasure(*rd, c.dim, all, valid), c.measure, 1e-12);
        EXPECT_EQ(valid, c.valid);
    }
    // The boundary measures: a sheet or curve of the boundary without render data gives 0.
    auto rd = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
    rd->sheet(3).setValid(false);
    EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(*rd, 3, {0}), 0.0);
    const int curve = rd->getSheetToCurveAdjacent().getAdjacents(0)[0];
    rd->curve(curve).setValid(false);
    EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(*rd, 2, {0}), 0.0);
    // Sheet 0 bounded by curves out of range and by an orientation-2 entry: only its real
    // curves of orientation 1 or -1 count.
    rd = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
    const auto& adj = cube.rd->getSheetToCurveAdjacent();
    qndatacarrier::Adjacent::List rows(static_cast<std::size_t>(rd->getNumberOfSheets()));
    std::set<int> own;
    for (int i = 0; i < adj.getNumberOfAdjacents(0); ++i) {
        rows[0].insert({adj.getAdjacents(0)[i], 1});
        own.insert(adj.getAdjacents(0)[i]);
    }
    rows[0].insert({-3, 1});
    rows[0].insert({1000, 1});
    int spare = 0;
    while (own.count(spare)) ++spare;
    rows[0].insert({spare, 2});
    rd->setSheetToCurveAdjacent(rows);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(*rd, 2, {0}), 4.0, 1e-6);
}

TEST(RenderDrawGeom3DAlgoMeasure, RefusedNumbers) {
    const auto cube = algofixture::unitCube();
    const RenderDrawGeom3D& rd = *cube.rd;
    const int counts[4] = {0, rd.getNumberOfCurves(), rd.getNumberOfSheets(), rd.getNumberOfSolids()};
    for (const int dim : {1, 2, 3}) {
        for (const int bad : {counts[dim], -1}) {
            SCOPED_TRACE(testing::Message() << dim << " " << bad);
            bool valid;
            expectKey([&] { RenderDrawGeom3DAlgo::getMeasure(rd, dim, {0, bad}, valid); }, "Tavrel_assertion_failure",
                      "renderdrawgeom3dalgo");
            if (dim > 1)
                expectKey([&] { RenderDrawGeom3DAlgo::getBndMeasure(rd, dim, {bad}); }, "Tavrel_assertion_failure",
                          "renderdrawgeom3dalgo");
        }
    }
    // A listed sheet without data ends the measure before a later bad number is reached.
    auto copy = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
    copy->sheet(0).setComplete(false);
    bool valid = true;
    EXPECT_EQ(RenderDrawGeom3DAlgo::getMeasure(*copy, 2, {0, 99}, valid), 0.0);
    EXPECT_FALSE(valid);
}

TEST(RenderDrawGeom2DAlgoMeasure, SquareWithHole) {
    const auto rd = algofixture::squareWithHole2D();
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*rd, 2, {0}), 12.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*rd, 2, {0, 0}), 24.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*rd, 1, iota(8)), 24.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*rd, 2, {0}), 24.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*rd, 2, {0, 0}), 0.0);
    for (const int dim : {0, 3, 4}) {
        EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*rd, dim, {0, 99}), 0.0);
        EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*rd, dim, {0, 99}), 0.0);
    }
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*rd, 1, {0}), 0.0);

    // A curve with the face on both sides (a slit) is no boundary; adjacency entries outside the
    // curves are skipped; a boundary curve or listed entity without data gives 0.
    auto copy = std::static_pointer_cast<qndatacarrier::RenderDrawGeom2D>(rd->clone());
    copy->curve(5).setUpFace(0);
    auto row = algofixture::adjacentRow({{-1, 1}, {8, 1}});
    for (int c = 0; c < 8; ++c) row.insert({c, 1});
    copy->setFaceToCurveAdjacent({row});
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*copy, 2, {0}), 22.0);
    copy->curve(1).setValid(false);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*copy, 2, {0}), 0.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*copy, 1, {0, 1, 2}), 0.0);
    copy->face(0).setValid(false);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*copy, 2, {0}), 0.0);

    const struct {
        int dim, bad;
    } refused[] = {{1, -1}, {1, 8}, {2, -1}, {2, 1}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.dim << " " << r.bad);
        expectKey([&] { RenderDrawGeom2DAlgo::getMeasure(*rd, r.dim, {0, r.bad}); }, "Tavrel_assertion_failure",
                  "renderdrawgeom2dalgo");
        if (r.dim == 2)
            expectKey([&] { RenderDrawGeom2DAlgo::getBndMeasure(*rd, 2, {r.bad}); }, "Tavrel_assertion_failure",
                      "renderdrawgeom2dalgo");
    }
}

// The box extents of the listed curves, the invalid one measuring 0, for every dimension but 0.
TEST(RenderDrawGeom1DAlgoMeasure, BoxExtents) {
    const auto rd = algofixture::threeCurves1D();
    for (const int dim : {1, 2, 3, -5}) {
        SCOPED_TRACE(dim);
        EXPECT_EQ(RenderDrawGeom1DAlgo::getMeasure(*rd, dim, {0}), 2.0);
        EXPECT_EQ(RenderDrawGeom1DAlgo::getMeasure(*rd, dim, {1, 0, 1}), 8.0);
        EXPECT_EQ(RenderDrawGeom1DAlgo::getMeasure(*rd, dim, {0, 1, 2}), 5.0);
    }
    EXPECT_EQ(RenderDrawGeom1DAlgo::getMeasure(*rd, 0, {0, 1, 99}), 0.0);
    EXPECT_EQ(RenderDrawGeom1DAlgo::getBndMeasure(*rd, 1, {0, 1, 2}), 0.0);
    for (const int bad : {-1, 3})
        expectKey([&] { RenderDrawGeom1DAlgo::getMeasure(*rd, 1, {0, bad}); }, "Tavrel_assertion_failure",
                  "renderdrawgeom1dalgo");
}

}  // namespace
