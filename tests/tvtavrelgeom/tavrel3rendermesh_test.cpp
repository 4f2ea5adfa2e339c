// Tests of the kernel's render of imported mesh faces: every sheet valid and a valid polygon
// mesh (CGAL), boundary points shared with the curves by number and place, windings facing the
// up side, the same sheets at every level.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <cmath>

#include "formats/meshimporttables.h"
#include "formats/stlmodels.h"
#include "importedsurfacemesh.h"
#include "itavrelgeomutil.h"
#include "meshimportview.h"
#include "renderdrawgeom.h"
#include "rendersheetcheck.h"
#include "runlog.h"
#include "tavrel3part.h"
#include "tavrelmeshsurf.h"
#include "tvtavrelgeom.h"

namespace {

using meshtables::Mesh;
using qnvec::DVec3;

class NoProgress : public qnutil::SimpleProgress {
public:
    void setTaskProgress(double) override {}
    double getTaskProgress() override { return 0; }
};

// The part the kernel imports from a mesh partitioned into faces.
std::shared_ptr<qntavrel::Tavrel3Part> import(const Mesh& m, bool faceParam) {
    meshview::View v(m, faceParam);
    initializeTavrelGeom();
    NoProgress progress;
    std::shared_ptr<Geom3> out;
    tavrelGeomUtil().createGeomFromMesh(out, v.mesh(), true, progress);
    return std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(out);
}

// A closed cylinder of radius 1 and height 2, n segments around, its caps fans about their
// centres: a curved side whose boundary polylines have n corners each.
Mesh cappedCylinder(int n) {
    Mesh m;
    for (int z = 0; z < 2; ++z)
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            m.pts.push_back({std::cos(a), std::sin(a), 2.0 * z});
        }
    m.pts.push_back({0, 0, 0});
    m.pts.push_back({0, 0, 2});
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        m.tris.push_back({i, j, n + j});
        m.tris.push_back({i, n + j, n + i});
        m.tris.push_back({2 * n, j, i});
        m.tris.push_back({2 * n + 1, n + i, n + j});
    }
    return m;
}

struct Named {
    const char* name;
    Mesh mesh;
};

// The hand-made meshes, and the openscad models with a hole and a sphere where openscad runs.
std::vector<Named> meshes() {
    std::vector<Named> out{{"box", meshtables::box()}, {"band", meshtables::band(12)}, {"capped cylinder", cappedCylinder(24)}};
    if (stlmodels::haveOpenscad())
        for (const char* name : {"hexhole", "sphere"}) {
            Mesh m;
            if (stlmodels::scadModel(name, m)) out.push_back({name, m});
        }
    return out;
}

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The sheet as a CGAL surface mesh; false when a triangle cannot be added (a non-manifold or
// inconsistently wound sheet).
bool toSurfaceMesh(const qndatacarrier::Sheet3D& sheet, SurfaceMesh& sm) {
    std::vector<SurfaceMesh::Vertex_index> v;
    for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
        const auto& p = sheet.getVertex(k);
        v.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    }
    for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
        const int* c = sheet.getTriangleArray() + 3 * t;
        if (sm.add_face(v[c[0]], v[c[1]], v[c[2]]) == SurfaceMesh::null_face()) return false;
    }
    return true;
}

TEST(Tavrel3RenderMeshFaces, EverySheetIsValidAndConforming) {
    for (bool faceParam : {false, true})
        for (const Named& m : meshes()) {
            SCOPED_TRACE(testing::Message() << m.name << (faceParam ? " with" : " without") << " parameters");
            const auto part = import(m.mesh, faceParam);
            ASSERT_TRUE(part);
            std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd, fine;
            part->generateRenderDrawGeom(rd, false, {}, 0);
            part->generateRenderDrawGeom(fine, false, {}, 13);
            ASSERT_EQ(rd->getNumberOfSheets(), part->getNumFac());
            std::size_t triangles = 0;
            for (int f = 0; f < part->getNumFac(); ++f) {
                SCOPED_TRACE(testing::Message() << "sheet " << f);
                const auto& row = part->table().faces[static_cast<std::size_t>(f)];
                const auto& surf = dynamic_cast<const qntavrel::TavrelMeshSurf&>(*row.surface);
                const auto& sheet = rd->getSheet(f);
                ASSERT_TRUE(sheet.isValid());
                EXPECT_TRUE(sheet.isComplete());
                EXPECT_EQ(sheet.getNumberOfTriangles(), surf.getNumTriangles());
                EXPECT_EQ(sheet.getNumberOfVertices(), static_cast<int>(surf.points().size()));
                triangles += static_cast<std::size_t>(sheet.getNumberOfTriangles());
                EXPECT_EQ(sheet.getUpSolid(), row.up - 1);
                EXPECT_EQ(sheet.getDownSolid(), std::max(row.down, 0) - 1);
                SurfaceMesh sm;
                ASSERT_TRUE(toSurfaceMesh(sheet, sm));
                EXPECT_TRUE(CGAL::is_valid_polygon_mesh(sm));
                // The level does not change a mesh face.
                const auto& other = fine->getSheet(f);
                ASSERT_EQ(other.getNumberOfTriangles(), sheet.getNumberOfTriangles());
                EXPECT_TRUE(std::equal(sheet.getTriangleArray(), sheet.getTriangleArray() + 3 * sheet.getNumberOfTriangles(),
                                       other.getTriangleArray()));
                EXPECT_EQ(fine->sheetVertexNumbers[static_cast<std::size_t>(f)], rd->sheetVertexNumbers[static_cast<std::size_t>(f)]);

                // Each curve of the face lies on the sheet point for point, numbers and places
                // shared.
                ASSERT_NO_FATAL_FAILURE(rendercheck::expectCurvesOnSheet(*rd, f, row.edges));
                // Windings about unit normals that face the up side: the triangles' own normal
                // (the face normal of an imported face).
                for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
                    const int* c = sheet.getTriangleArray() + 3 * t;
                    const auto pos = [&](int k) {
                        const auto& v = sheet.getVertex(c[k]);
                        return DVec3(v.x, v.y, v.z);
                    };
                    const DVec3 n = cross(pos(1) - pos(0), pos(2) - pos(0));
                    const DVec3 centre = (pos(0) + pos(1) + pos(2)) / 3.0;
                    EXPECT_GT(dot(n, surf.normalAt(centre)) * row.sense, 0.0) << "triangle " << t;
                    for (int k = 0; k < 3; ++k) {
                        const auto& v = sheet.getVertex(c[k]);
                        const DVec3 vn(v.nx, v.ny, v.nz);
                        EXPECT_NEAR(vn.norm(), 1.0, 1e-6);
                        EXPECT_GT(dot(vn, n), 0.0);
                    }
                }
            }
            EXPECT_EQ(triangles, m.mesh.tris.size());
        }
}

// A face turned over (sense and sides swapped) is rendered wound the other way, still facing
// its up side.
TEST(Tavrel3RenderMeshFaces, TurnedFacesWindTheOtherWay) {
    for (bool faceParam : {false, true}) {
        SCOPED_TRACE(faceParam);
        const auto part = import(meshtables::box(), faceParam);
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> before, after;
        part->generateRenderDrawGeom(before, false, {}, 0);
        part->swapFacOrient(0);
        part->generateRenderDrawGeom(after, false, {}, 0);
        const auto& a = before->getSheet(0);
        const auto& b = after->getSheet(0);
        ASSERT_TRUE(b.isValid());
        EXPECT_EQ(b.getUpSolid(), a.getDownSolid());
        for (int t = 0; t < a.getNumberOfTriangles(); ++t) {
            const int* ca = a.getTriangleArray() + 3 * t;
            const int* cb = b.getTriangleArray() + 3 * t;
            EXPECT_EQ(cb[0], ca[0]);
            EXPECT_EQ(cb[1], ca[2]);
            EXPECT_EQ(cb[2], ca[1]);
        }
        for (int k = 0; k < a.getNumberOfVertices(); ++k) EXPECT_EQ(b.getVertex(k).nz, -a.getVertex(k).nz);
    }
}

}  // namespace
