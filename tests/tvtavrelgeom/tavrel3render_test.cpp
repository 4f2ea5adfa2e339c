// Tests of the kernel's renderer of its 3-D parts: levels, sheets that meet their curves
// vertex for vertex with one number per vertex, winding and normals against the up side, the
// curves-only flag, partial renders and faces it leaves not valid.
#include <gtest/gtest.h>

#include <cmath>

#include "catchexception.h"
#include "real/curvedtables.h"
#include "real/parttables.h"
#include "render/rendertables.h"
#include "rendersheetcheck.h"
#include "renderdrawgeom.h"

namespace {

using parttest::Part3Table;
using qnvec::DVec3;

std::shared_ptr<qndatacarrier::RenderDrawGeom3D> render(const Part3Table& t, int level, bool flag = false,
                                                       const std::vector<std::vector<int>>& lists = {}) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    parttest::part(t)->generateRenderDrawGeom(rd, flag, lists, level);
    return rd;
}

struct Named {
    const char* name;
    Part3Table table;
};

std::vector<Named> parts() {
    return {{"block", qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3))},
            {"cylinder", qntavrel::makeCylinder(DVec3(1, 0, 0), DVec3(1, 1, 1), 0.5, 2.0)},
            {"cone", qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0)},
            {"sphere", qntavrel::makeSphere(DVec3(0, 0, 0), 2.0)},
            {"torus patch", parttest::torusPatch()},
            {"sphere with poles", parttest::sphereWithPoles()},
            {"seam tube", parttest::seamTube()},
            {"block with hole", rendertest::blockWithHole()},
            {"prism", parttest::prism()}};
}

// Every sheet is valid, carries each global number once, takes its curves' vertices with
// their numbers at the same places, and its triangles wind counter-clockwise about its unit
// normals (which face the up side).
TEST(Tavrel3Render, SheetsMeetTheirCurvesAndFaceUp) {
    for (int level : {0, 13}) {
        for (const Named& p : parts()) {
            SCOPED_TRACE(testing::Message() << p.name << " level " << level);
            const auto rd = render(p.table, level);
            ASSERT_TRUE(rd);
            ASSERT_EQ(rd->getNumberOfSheets(), static_cast<int>(p.table.faces.size()));
            for (int c = 0; c < rd->getNumberOfCurves(); ++c) {
                EXPECT_TRUE(rd->getCurve(c).isValid());
                EXPECT_EQ(rd->curveVertexNumbers[static_cast<std::size_t>(c)].size(),
                          static_cast<std::size_t>(rd->getCurve(c).getNumberOfVertices()));
            }
            for (int f = 0; f < rd->getNumberOfSheets(); ++f) {
                SCOPED_TRACE(testing::Message() << "sheet " << f);
                const auto& sheet = rd->getSheet(f);
                ASSERT_TRUE(sheet.isValid());
                const auto& face = p.table.faces[static_cast<std::size_t>(f)];
                EXPECT_EQ(sheet.getUpSolid(), face.up - 1);
                EXPECT_EQ(sheet.getDownSolid(), std::max(face.down, 0) - 1);
                ASSERT_NO_FATAL_FAILURE(rendercheck::expectCurvesOnSheet(*rd, f, face.edges));
                for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
                    const int* c = sheet.getTriangleArray() + 3 * t;
                    const auto pos = [&](int k) {
                        const auto& v = sheet.getVertex(c[k]);
                        return DVec3(v.x, v.y, v.z);
                    };
                    const DVec3 n = cross(pos(1) - pos(0), pos(2) - pos(0));
                    DVec3 mean(0, 0, 0);
                    for (int k = 0; k < 3; ++k) {
                        const auto& v = sheet.getVertex(c[k]);
                        const DVec3 vn(v.nx, v.ny, v.nz);
                        EXPECT_NEAR(vn.norm(), 1.0, 1e-6);
                        mean += vn;
                    }
                    ASSERT_GT(dot(n, mean), 0.0) << "triangle " << t;
                }
            }
        }
    }
}

TEST(Tavrel3Render, LevelsAndTheirResolution) {
    const Part3Table cylinder = qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 1.0);
    const auto coarse = render(cylinder, 0), edgesOnly = render(cylinder, 1, true), fine = render(cylinder, 13);
    EXPECT_GT(fine->getCurve(0).getNumberOfVertices(), coarse->getCurve(0).getNumberOfVertices());
    EXPECT_EQ(edgesOnly->getCurve(0).getNumberOfVertices(), coarse->getCurve(0).getNumberOfVertices());
    // Chords of a half circle of radius 1 within the level's deflection of gScale (1 here).
    const int n = coarse->getCurve(0).getNumberOfVertices() - 1;
    EXPECT_LE(1 - std::cos(M_PI / n / 2), qntavrel::Tavrel3Part::c_renderDeflection0);
    for (int level : {-1, 2, 12, 14}) {
        SCOPED_TRACE(level);
        const qnbase::Exception e = expectException([&] { render(cylinder, level); });
        EXPECT_TRUE(e.is("Unsupported_operation_on_this_type_of_object")) << e.toString();
    }
}

TEST(Tavrel3Render, FlagMakesCurvesOnly) {
    const auto rd = render(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0), 1, true);
    for (int c = 0; c < rd->getNumberOfCurves(); ++c) EXPECT_TRUE(rd->getCurve(c).isValid());
    for (int f = 0; f < rd->getNumberOfSheets(); ++f) {
        EXPECT_FALSE(rd->getSheet(f).isValid());
        EXPECT_TRUE(rd->sheetVertexNumbers[static_cast<std::size_t>(f)].empty());
    }
    ASSERT_EQ(rd->getNumberOfSolids(), 1);
    EXPECT_EQ(rd->getBoundingBoxSolid(0).getMaxZ(), 1.0f);
}

// Listed entities come out as in a full render (with the full render's numbers), the others
// stay not valid; the curves around a listed face keep their numbers.
TEST(Tavrel3Render, ListsRenderTheirEntitiesAsAFullRender) {
    const Part3Table t = qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 1.0);
    const auto full = render(t, 0);
    const auto part = render(t, 0, false, {{}, {5}, {3}});
    EXPECT_EQ(part->pointVertexNumbers, full->pointVertexNumbers);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(part->getCurve(c).isValid(), c == 5) << c;
    for (int f = 0; f < 4; ++f) EXPECT_EQ(part->getSheet(f).isValid(), f == 3) << f;
    EXPECT_EQ(part->sheetVertexNumbers[3], full->sheetVertexNumbers[3]);
    EXPECT_TRUE(part->sheetVertexNumbers[0].empty());
    // Face 3 (the top disc) is bounded by edges 2 and 3.
    EXPECT_EQ(part->curveVertexNumbers[2], full->curveVertexNumbers[2]);
    EXPECT_EQ(part->curveVertexNumbers[5], full->curveVertexNumbers[5]);
    EXPECT_TRUE(part->curveVertexNumbers[0].empty());
    EXPECT_EQ(part->getSheet(3).getNumberOfTriangles(), full->getSheet(3).getNumberOfTriangles());
}

TEST(Tavrel3Render, FacesOnOtherSurfacesStayNotValid) {
    const auto rd = render(parttest::quarterPolarDisc(), 0);
    ASSERT_EQ(rd->getNumberOfSheets(), 1);
    EXPECT_FALSE(rd->getSheet(0).isValid());
    EXPECT_TRUE(rd->getCurve(0).isValid());
    // The box of a sheet not made is the union of its valid curves' boxes.
    EXPECT_LE(rd->getSheet(0).getBoundingBox().getMinX(), rd->getCurve(0).getBoundingBox().getMinX());
}

}  // namespace
