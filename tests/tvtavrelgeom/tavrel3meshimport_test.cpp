// Tests of the kernel's mesh import: the checks of the view, the part's counts, labels (domain 1
// inside by ray parity, also from an inward-facing copy), free faces of open meshes, curves
// through their element points, the maps and the progress, on hand-made tables and on the
// openscad models.
#include <gtest/gtest.h>

#include <functional>

#include "formats/meshimporttables.h"
#include "formats/stlmodels.h"
#include "geom3part.h"
#include "importedsurfacemesh.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "meshimportview.h"
#include "runlog.h"
#include "runtestutil.h"
#include "serialstream.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tavrelmeshsurf.h"
#include "transform.h"
#include "tvtavrelgeom.h"

namespace {

using meshtables::Mesh;
using qnvec::DVec3;
using IntVec = qnvec::Vector<int>;
using DoubleVec = qnvec::Vector<double>;

using meshview::View;

// Keeps each fraction handed to setTaskProgress in call order, so that build can check the whole
// sequence afterwards and not just the final value.
class Recorder : public qnutil::SimpleProgress {
public:
    void setTaskProgress(double t) override { seen.push_back(t); }
    // With nothing recorded it answers 0, because back() on an empty vector is undefined.
    double getTaskProgress() override { return seen.empty() ? 0 : seen.back(); }
    std::vector<double> seen;
};

// Runs the import on a view and checks its progress in passing, so each test that builds through
// here also tests the reporting. The view is taken by non-const reference because callers read its
// maps, such as edgeMap, after the import.
std::shared_ptr<Geom3> build(View& v) {
    initializeTavrelGeom();
    Recorder progress;
    std::shared_ptr<Geom3> out;
    tavrelGeomUtil().createGeomFromMesh(out, v.mesh(), true, progress);
    EXPECT_EQ(progress.seen.front(), 0.0);
    EXPECT_EQ(progress.seen.back(), 1.0);
    // is_sorted accepts equal neighbours, so a repeated fraction passes and only a step backwards
    // fails.
    EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
    return out;
}

// The labels of every face against ray parity: the side its normal points into is up.
void expectDomainOneInside(const qntavrel::Tavrel3Part& part, const Mesh& m) {
    // Distance of the probe point from the face. It must be large enough to leave the surface
    // clearly and smaller than the thickness of the body behind it, or the probe would come out on
    // the far side and turn the expected label round.
    const double eps = 1e-4;
    for (int f = 0; f < part.getNumFac(); ++f) {
        SCOPED_TRACE(testing::Message() << "face " << f);
        const auto& row = part.table().faces[static_cast<std::size_t>(f)];
        // The cast is to a reference, so a face with another kind of surface throws std::bad_cast
        // here and does not go on with a null pointer.
        const auto& s = dynamic_cast<const qntavrel::TavrelMeshSurf&>(*row.surface);
        // The centroid of the face's largest triangle.
        int best = 0;
        double area = -1;
        for (int t = 0; t < s.getNumTriangles(); ++t) {
            const auto& c = s.triangles()[static_cast<std::size_t>(t)];
            // The norm of the cross product is twice the triangle's area, which is enough for a
            // comparison. The largest triangle gives the best-conditioned normal and keeps the
            // centroid well away from the face's border.
            const double a = qnvec::cross(s.points()[c[1]] - s.points()[c[0]], s.points()[c[2]] - s.points()[c[0]]).norm();
            // The comma operator puts both assignments under the if. On equal areas the first
            // triangle stays.
            if (a > area) area = a, best = t;
        }
        const auto& c = s.triangles()[static_cast<std::size_t>(best)];
        const DVec3 centre = (s.points()[c[0]] + s.points()[c[1]] + s.points()[c[2]]) / 3.0;
        DVec3 normal = s.normalAt(centre);
        // Only a surface with parameters has derivatives to compare. The centroid is projected to
        // find its uv, and the derivatives there give the parametric normal.
        if (s.hasParameters()) {
            DVec3 p, su, sv;
            qnvec::DVec2 uv;
            double dist;
            s.surfProject(centre, uv, dist, 1e-12, 1e9, false, false);
            s.surfEval1(uv, p, su, sv);
            // The parametrisation may run against the triangles. If su x sv points opposite to
            // their normal, the product below is positive only when row.sense is negative, so this
            // checks the stored sense as well as the surface.
            const DVec3 n = qnvec::cross(su, sv) * row.sense;
            EXPECT_GT(n * normal, 0) << "the face normal is the triangles' normal";
        }
        const DVec3 ahead = centre + normal * eps;
        // Parity does not depend on how the triangles are wound, so the same test serves inverted
        // meshes. For an outward box the probe lies outside, which asks for up 0 and down 1; for
        // the inward copy it lies inside, which asks for up 1 and down 0.
        const bool upInside = stlmodels::insideMesh(m, {ahead.x, ahead.y, ahead.z});
        EXPECT_EQ(row.up, upInside ? 1 : 0);
        EXPECT_EQ(row.down, upInside ? 0 : 1);
    }
}

// Every edge element's points lie on its edge's curve at its parameters.
void expectCurvesThroughElements(const Geom3& geom, const View& v) {
    const auto& g = dynamic_cast<const qntavrel::Tavrel3Part&>(geom);
    for (std::size_t j = 0; j < v.domEdg.size(); ++j) {
        std::shared_ptr<GeomCurve3> curve;
        // edgeMap has an entry per edge element, not per curve: element j leads straight to the
        // index of its edge in the part.
        g.getEdg(v.edgeMap[j]).getCurve(curve);
        ASSERT_TRUE(curve);
        // The two passes are the two ends of the element. parEdg[s][j] is the parameter that
        // belongs to the point elemEdg[s][j], so both must be read with the same s and j.
        for (int s = 0; s < 2; ++s) {
            DVec3 p;
            curve->curveEval0(v.parEdg[static_cast<std::size_t>(s)][j], p);
            const int q = v.elemEdg[static_cast<std::size_t>(s)][j];
            EXPECT_LT((p - DVec3(v.x[q], v.y[q], v.z[q])).norm(), 1e-12) << "element " << j;
        }
    }
}

// Inverting the mesh turns the face normals round but not the body, so the counts and the type
// stay the same in the four combinations and only the up and down labels swap.
TEST(Tavrel3MeshImportTest, TheBoxBecomesASolidWithAndWithoutParameters) {
    for (bool faceParam : {false, true}) {
        for (bool inward : {false, true}) {
            SCOPED_TRACE(testing::Message() << "faceparam " << faceParam << " inward " << inward);
            const Mesh m = inward ? stlmodels::inverted(meshtables::box()) : meshtables::box();
            View v(m, faceParam);
            auto g = build(v);
            auto part = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(g);
            ASSERT_TRUE(part);
            EXPECT_EQ(part->getType(), 3);
            EXPECT_EQ(part->getNumDom(), 1);
            EXPECT_EQ(part->getNumFac(), 6);
            EXPECT_EQ(part->getNumEdg(), 12);
            EXPECT_EQ(part->getNumVtx(), 8);
            EXPECT_EQ(v.vertexMap, (IntVec{0, 1, 2, 3, 4, 5, 6, 7}));
            // Equality means that the part numbers its edges as the view numbers its curves; a
            // renumbering in the import would show here.
            EXPECT_EQ(v.edgeMap, v.domEdg);
            expectDomainOneInside(*part, m);
            expectCurvesThroughElements(*part, v);
            for (const auto& f : part->table().faces) {
                const auto& s = dynamic_cast<const qntavrel::TavrelMeshSurf&>(*f.surface);
                EXPECT_EQ(s.hasParameters(), faceParam);
                if (!faceParam) {
                    EXPECT_EQ(f.parBox, (std::array<double, 4>{0, 0, 0, 0}));
                    // Only v is pinned to zero for a surface without parameters; u is left
                    // unchecked.
                    for (const auto& p : f.vertexParams) EXPECT_EQ(p.v, 0.0);
                }
            }
            EXPECT_NO_THROW(part->checkValidity());
        }
    }
}

TEST(Tavrel3MeshImportTest, OpenMeshesGiveFreeFacesAndClosedCurves) {
    for (bool faceParam : {false, true}) {
        SCOPED_TRACE(faceParam);
        View v(meshtables::band(12), faceParam);
        auto part = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(build(v));
        ASSERT_TRUE(part);
        // An open band encloses nothing, so the part has type 2, no domain, and 0 on both sides of
        // its faces.
        EXPECT_EQ(part->getType(), 2);
        EXPECT_EQ(part->getNumDom(), 0);
        for (const auto& f : part->table().faces) {
            EXPECT_EQ(f.up, 0);
            EXPECT_EQ(f.down, 0);
        }
        for (const auto& e : part->table().edges) {
            // By class identifier: a dynamic_cast to the template instance here would give this
            // binary a typeinfo of its own, which the kernel's casts do not recognise.
            ASSERT_EQ(dynamic_cast<const qnbase::Serializable&>(*e.curve).getClassID(), "TavrelPolyline3");
            // The static cast relies on the class identifier checked just before: ASSERT_EQ leaves
            // the test on a mismatch, so the cast is not reached with another curve class.
            auto line = std::static_pointer_cast<qntavrel::TavrelPolyline3>(e.curve);
            // Each rim closes on itself; without a vertex on it, it has none.
            if (e.start < 0) {
                EXPECT_TRUE(line->isPeriodic());
                // An edge without vertices must run through exactly one period, or the closed rim
                // would have a gap or overlap itself.
                EXPECT_DOUBLE_EQ(e.t1 - e.t0, line->getPeriod(0));
            }
        }
        expectCurvesThroughElements(*part, v);
    }
}

TEST(Tavrel3MeshImportTest, ViewsAreCheckedBeforeAnythingIsBuilt) {
    struct Case {
        const char* detail;
        std::function<void(View&)> change;
    };
    // Each change spoils one thing in a fresh box view with 8 points, 12 triangles and 12 edge
    // elements. Point indices run from 0 to 7, so 8 is the first one out of range.
    const std::vector<Case> cases = {
        {"Imported mesh: x, y and z differ in length", [](View& v) { v.y.pop_back(); }},
        {"Imported mesh: point 3 not finite", [](View& v) { v.z[3] = NAN; }},
        {"Imported mesh: elemTri point index 8 out of range", [](View& v) { v.elemTri[1][4] = 8; }},
        {"Imported mesh: lists of elemTri differ in length", [](View& v) { v.elemTri[2].pop_back(); }},
        {"Imported mesh: elemVtx point index -1 out of range", [](View& v) { v.elemVtx[0][0] = -1; }},
        {"Imported mesh: elemEdg needs 2 lists", [](View& v) { v.elemEdg.pop_back(); }},
        {"Imported mesh: parEdg needs 2 lists of 12", [](View& v) { v.parEdg[1].pop_back(); }},
        {"Imported mesh: domEdg needs 12 entries", [](View& v) { v.domEdg.push_back(0); }},
        {"Imported mesh: parTri needs 6 lists", [](View& v) { v.parTri.resize(1); }},
        {"Imported mesh: parTri lists need 0 or 12 entries", [](View& v) {
             // Six empty lists are accepted as a mesh without parameters; the single entry added
             // next makes one list neither empty nor 12 long.
             v.parTri.assign(6, DoubleVec());
             v.parTri[2].push_back(0.0);
         }},
        {"Imported mesh: domTri needs 12 entries", [](View& v) { v.domTri.pop_back(); }},
        {"Imported mesh: udTri needs 2 lists of 12", [](View& v) { v.udTri[0].pop_back(); }},
        {"Imported mesh: faces entry 2 negative or repeated", [](View& v) { v.faces.push_back(2); }},
        {"Imported mesh: face 9 has no triangles", [](View& v) { v.faces.push_back(9); }},
        {"Imported mesh: edge elements of curve 0 do not form a chain", [](View& v) { v.parEdg[1][0] = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        View v(meshtables::box(), false);
        c.change(v);
        initializeTavrelGeom();
        Recorder progress;
        std::shared_ptr<Geom3> out;
        try {
            tavrelGeomUtil().createGeomFromMesh(out, v.mesh(), true, progress);
            // ADD_FAILURE records the failure and goes on, so the checks after the try block and
            // the remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
            EXPECT_EQ(e.getFile(0), "tavrel3meshimport");
            EXPECT_EQ(e.getDetail(0), c.detail);
        }
        EXPECT_FALSE(out);
        // After a refusal the map holds -1 for the 8 points, which cannot be mistaken for a vertex
        // index.
        EXPECT_EQ(v.vertexMap, IntVec(8, -1));
    }
}

TEST(Tavrel3MeshImportTest, OnlyTheListedFacesAreBuilt) {
    View v(meshtables::box(), false);
    v.faces = {1, 4};
    auto part = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(build(v));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->getNumFac(), 2);
    // Two sides of a box are an open shell.
    for (const auto& f : part->table().faces) EXPECT_EQ(f.up + f.down, 0);
    // Two of the six sides enclose nothing, so the same box that gives type 3 in full gives type 2
    // here.
    EXPECT_EQ(part->getType(), 2);
}

// The part's record carries the new manifolds; a transform moves the points and keeps the
// parameters.
TEST(Tavrel3MeshImportTest, RecordsAndTransformsOfImportedParts) {
    for (bool faceParam : {false, true}) {
        SCOPED_TRACE(faceParam);
        View v(meshtables::box(), faceParam);
        auto part = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(build(v));
        ASSERT_TRUE(part);
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        part->serialize(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        auto back = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(qnbase::Serializable::deserializePolymorphic(is));
        ASSERT_TRUE(back);
        // The comparison has to come before the transform below, which moves the part in place and
        // leaves the copy where it was.
        EXPECT_EQ(back->calculateCheckSum(), part->calculateCheckSum());
        EXPECT_EQ(back->getType(), 3);

        qngeom::Transform shift(3);
        shift.addTranslation(DVec3(1, 2, 3));
        qnbase::Prop in, out;
        part->transform(shift, in, out);
        const auto& t = part->table();
        // Vertex 7 starts with x = 1 and z = 1, so the shift by (1, 2, 3) takes them to 1 + 1 = 2
        // and 1 + 3 = 4.
        EXPECT_DOUBLE_EQ(t.vertices[7].point.x, 2.0);
        EXPECT_DOUBLE_EQ(t.vertices[7].point.z, 4.0);
        for (const auto& f : t.faces)
            for (const auto& p : f.vertexParams) {
                if (!faceParam) continue;
                DVec3 q;
                f.surface->surfEval0(qnvec::DVec2(p.u, p.v), q);
                // The stored u and v are evaluated on the moved surface and must hit the moved
                // vertex, which holds only if surface and vertices were shifted together.
                EXPECT_LT((q - t.vertices[static_cast<std::size_t>(p.vertex)].point).norm(), 1e-12);
            }
        EXPECT_NO_THROW(part->checkValidity());
    }
}

// The openscad models through the reader's entry point createGeoms.
TEST(Tavrel3MeshImportTest, OpenscadModelsBecomeSolids) {
    if (!stlmodels::haveOpenscad()) GTEST_SKIP() << "openscad is not installed";
    // The counts follow from the shapes. A prism on a six-sided base has 6 + 2 faces, 2 * 6
    // vertices and 3 * 6 edges, as for lshape; a six-sided through hole adds 6 faces, 12 vertices
    // and 18 edges to a block's 6, 8 and 12, as for hexhole. A -1 switches the comparison off.
    const struct {
        const char* name;
        int faces, vertices, curves;
    } models[] = {{"cube", 6, 8, 12}, {"lshape", 8, 12, 18}, {"hexhole", 12, 20, 30}, {"sphere", -1, -1, -1}};
    meshtables::initialize();
    initializeTavrelGeom();
    for (const auto& model : models) {
        Mesh m;
        ASSERT_TRUE(stlmodels::scadModel(model.name, m)) << model.name;
        for (bool faceParam : {false, true})
            for (bool inward : {false, true}) {
                SCOPED_TRACE(testing::Message() << model.name << " faceparam " << faceParam << " inward " << inward);
                const Mesh mesh = inward ? stlmodels::inverted(m) : m;
                meshtables::Importer imp;
                // Declared before the log, which is made from run.info, so it is destroyed after
                // it.
                runtest::ActiveRun run;
                qnutil::RunLog log(run.info, "import", false, true, false);
                std::vector<std::shared_ptr<Geom3>> result;
                imp.createGeoms(meshtables::pointArray(mesh.pts), meshtables::elemArray(mesh.tris),
                                meshtables::importOptions(faceParam), run.info, log, 0, 1, result);
                ASSERT_EQ(result.size(), 1u);
                auto part = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(result[0]);
                ASSERT_TRUE(part);
                EXPECT_EQ(part->getType(), 3);
                // The sphere's counts are the partition's own; the others are known.
                if (model.faces >= 0) {
                    EXPECT_EQ(part->getNumFac(), model.faces);
                    EXPECT_EQ(part->getNumVtx(), model.vertices);
                    EXPECT_EQ(part->getNumEdg(), model.curves);
                }
                EXPECT_EQ(static_cast<std::size_t>(part->getNumVtx()), imp.getElemVtx()[0].size());
                expectDomainOneInside(*part, mesh);
                EXPECT_DOUBLE_EQ(log.getLastProgress(), 1.0);
                // The curve check needs a view with its maps filled, which createGeoms does not
                // return, so the same mesh is imported a second time directly.
                View v(mesh, faceParam);
                auto again = build(v);
                expectCurvesThroughElements(*again, v);
                EXPECT_NO_THROW(part->checkValidity());
            }
    }
}

}  // namespace
