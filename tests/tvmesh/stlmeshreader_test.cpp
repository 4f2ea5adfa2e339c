// Tests of StlMeshReader and VrmlMeshReader: solids as entities, the tolerances reported, the
// landed readers' failures, and real STL files against libassimp.
#include "stlmeshreader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "catchexception.h"
#include "meshfiletest.h"
#include "meshwriters.h"
#include "prop.h"
#include "runinfo.h"
#include "vrmlmeshreader.h"

#ifdef TV_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

// Serves both readers, which share no named base here. The caller owns options and result, so it
// can set tolerances and look at what the conversion reports back. With no mesh it returns null
// after recording a failure.
template <class Reader>
std::shared_ptr<Mesh> convert(Reader& r, qnbase::Prop& options, qnbase::Prop& result) {
    qnutil::RunInfo run;
    r.convertToMeshes(options, result, run);
    EXPECT_EQ(r.getMeshes().size(), 1u);
    return r.getMeshes().empty() ? nullptr : r.getMeshes()[0];
}

template <class Reader>
std::shared_ptr<Mesh> convert(Reader& r) {
    qnbase::Prop options, result;
    return convert(r, options, result);
}

// Splits the two-entity soup into one mesh per solid and writes them to a single STL file. The
// format is part of the file name, so the ASCII and the binary file can stand in the same
// directory, which must outlive the use of the returned path.
std::string writeSoup(const meshfiles::ScratchDir& dir, const char* format) {
    auto soup = meshfiletest::twoSolidSoup();
    // The writer's two solids are the soup's two entities.
    auto part = [&](int entity) {
        std::vector<std::vector<double>> pts;
        meshfixtures::ElementList tris{"tri", {}, {}, {}};
        for (const auto& c : meshfiletest::surfaceCells(*soup)) {
            // The entity is recognized by position: a facet whose first corner has x of 2.5 or
            // more belongs to the second solid. This relies on the two bodies of the soup lying on
            // either side of that plane.
            const bool second = c.corners[0][0] >= 2.5;
            if (second != (entity == 1)) continue;
            std::vector<int> nodes;
            for (const auto& p : c.corners) {
                nodes.push_back(static_cast<int>(pts.size()));
                pts.push_back({p[0], p[1], p[2]});
            }
            tris.nodes.push_back(nodes);
            // The entity is 0 in both parts, because the position of the mesh in the writer's list
            // is what makes it solid 0 or solid 1.
            tris.entities.push_back(0);
        }
        return meshfixtures::build(3, pts, {tris});
    };
    qnbase::Prop options;
    options.setString("stlformat", format);
    const std::string path = dir.path(std::string("soup_") + format + ".stl");
    // Meshes and names are matched by position, so the tetrahedron must stay first for the labels
    // and entity counts expected below.
    qnmesh::StlWriter::write(meshfiles::wide(path), {part(0), part(1)}, {u"tetra", u"cube"}, options);
    return path;
}

}  // namespace

TEST(StlMeshReader, SolidsBecomeEntitiesAndTolerancesAreReported) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    StlMeshReader r(meshfiles::wide(writeSoup(dir, "ascii")));
    // The stale entry shows that the labels replace the contents of the vector and are not
    // appended. They are available before any conversion, when the list of meshes is still empty.
    std::vector<std::string> labels{"stale"};
    r.getSelectionLabels(labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"tetra", "cube"}));
    EXPECT_TRUE(r.getMeshes().empty());
    qnbase::Prop options, result;
    // With the absolute tolerance at 0, the relative one is left to decide which corners are
    // merged.
    options.setDouble("stltolabs", 0.0);
    options.setDouble("stltolrel", 1e-6);
    const auto m = convert(r, options, result);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getSdim(), 3);
    EXPECT_EQ(m->getNumTypes(), 1);
    EXPECT_EQ(m->getNumElem("tri"), 16);
    // The 16 facets bring 48 separate corners, so 12 vertices prove that the welding took place.
    EXPECT_EQ(m->getNumMeshVtx(), 12);  // welded: 4 tetrahedron and 8 cube corners
    const auto& entities = m->getGeomDom(0);
    // The solids keep their order as entities: four tetrahedron faces in entity 0, and two
    // triangles on each of six cube faces in entity 1.
    EXPECT_EQ(std::count(entities.begin(), entities.end(), 0), 4);
    EXPECT_EQ(std::count(entities.begin(), entities.end(), 1), 12);
    EXPECT_TRUE(result.got("stltolrel"));
    EXPECT_TRUE(result.got("stltolabs"));
    EXPECT_NO_THROW(m->checkValidMesh());
    // The same facets as the soup, welded or not.
    EXPECT_EQ(meshfiletest::surfaceCells(*m), meshfiletest::surfaceCells(*meshfiletest::twoSolidSoup()));
    // A second conversion replaces the meshes.
    const auto again = convert(r);
    EXPECT_NE(again, m);
    // A binary STL file is one plain list of facets without solid names. The two solids therefore
    // come back under the single label "unnamed", though no facet is lost.
    StlMeshReader binary(meshfiles::wide(writeSoup(dir, "binary")));
    binary.getSelectionLabels(labels);
    EXPECT_EQ(labels, std::vector<std::string>{"unnamed"});
    EXPECT_EQ(convert(binary)->getNumElem("tri"), 16);
}

TEST(StlMeshReader, PassesTheLandedReadersFailures) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* key;
        // The file named in the exception is that of the underlying reader, stlreader or
        // vrmlreader, which shows that the mesh readers pass the exception on without wrapping it.
        const char* file;
    };
    const std::string empty = dir.write("empty.stl", "");
    const std::string tiny = dir.write("nofacets.stl", "solid a\nendsolid a\n");
    // Only one point is given, so of the indices 0, 1 and 2 already the second is out of range.
    const std::string noVrml = dir.write("bad.wrl", "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [0 0 0] } "
                                                    "IndexedFaceSet { coordIndex [0, 1, 2, -1] } }\n");
    // The missing files have a key for each format, while the malformed ones share
    // "Error_parsing_file". The STL file without facets needs the conversion in its lambda too;
    // the other cases must fail in the constructor.
    const Case cases[] = {
        {"missing STL", [] { StlMeshReader r(u"/nonexistent/a.stl"); }, "Cannot_open_STL_file", "stlreader"},
        {"empty STL", [&] { StlMeshReader r(meshfiles::wide(empty)); }, "Error_parsing_file", "stlreader"},
        {"nothing left to weld",
         [&] {
             StlMeshReader r(meshfiles::wide(tiny));
             convert(r);
         },
         "Error_parsing_file", "stlreader"},
        {"missing VRML", [] { VrmlMeshReader r(u"/nonexistent/a.wrl"); }, "Cannot_open_VRML_file", "vrmlreader"},
        {"VRML index outside", [&] { VrmlMeshReader r(meshfiles::wide(noVrml)); }, "Error_parsing_file", "vrmlreader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception e = expectException(c.call);
        EXPECT_EQ(e.getMessage(0), c.key) << e.toString();
        EXPECT_EQ(e.getFile(0), c.file);
    }
}

TEST(VrmlMeshReader, MakesOneTriangleMeshOfEntityZero) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    // Each -1 ends a face, giving the triangles 0 1 3 and 0 3 2 with a common diagonal. The fourth
    // point is lifted to z = 0.5, so the third coordinate is tested as well.
    const std::string path = dir.write("quad.wrl", "#VRML V1.0 ascii\nSeparator {\n Coordinate3 { point [0 0 0, 1 0 0, "
                                                   "0 1 0, 1 1 0.5] }\n IndexedFaceSet { coordIndex [0, 1, 3, -1, 0, 3, 2, -1] }\n}\n");
    VrmlMeshReader r(meshfiles::wide(path));
    const auto m = convert(r);
    ASSERT_TRUE(m);
    // Four and not six: the two triangles share the vertices of their diagonal.
    EXPECT_EQ(m->getNumMeshVtx(), 4);
    EXPECT_EQ(m->getNumElem("tri"), 2);
    for (int e : m->getGeomDom(0)) EXPECT_EQ(e, 0);
    const auto cells = meshfiletest::surfaceCells(*m);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], meshfiletest::cell("triangle", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}}));
}

TEST(StlMeshReader, RealFilesAgreeWithLibassimp) {
#ifndef TV_HAVE_ASSIMP
    GTEST_SKIP() << "libassimp-dev is not installed";
#else
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    std::vector<std::string> paths;
    for (const char* name : {"3DSMaxExport.STL", "Spider_ascii.stl", "Spider_binary.stl", "Wuson.stl", "sphereWithHole.stl",
                             "triangle.stl", "triangle_with_empty_solid.stl", "triangle_with_two_solids.stl"}) {
        // An empty path stands for a file that is not installed; such a model is left out rather
        // than counted as a failure.
        const std::string p = meshfiles::debianFile("assimp-testmodels", name);
        if (!p.empty()) paths.push_back(p);
    }
    // When openscad is installed, the geometry models are exported to STL in the scratch directory
    // as further input. A model that it cannot export gives a nonzero exit status and is passed
    // over.
    if (std::system("command -v openscad > /dev/null 2>&1") == 0)
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TV_TVMESH_TEST_DIR) + "/../tvgeom/formats/models")) {
            const std::string stl = dir.path(entry.path().stem().string() + ".stl");
            const std::string cmd = "openscad -o '" + stl + "' '" + entry.path().string() + "' > /dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0) paths.push_back(stl);
        }
    if (paths.empty()) GTEST_SKIP() << "neither assimp-testmodels nor openscad is installed";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
        ASSERT_TRUE(scene);
        unsigned triangles = 0;
        // Start values beyond any coordinate expected here, so the first vertex sets both bounds.
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (unsigned k = 0; k < scene->mNumMeshes; ++k) {
            const aiMesh* am = scene->mMeshes[k];
            triangles += am->mNumFaces;
            for (unsigned v = 0; v < am->mNumVertices; ++v)
                for (int d = 0; d < 3; ++d) {
                    lo[d] = std::min(lo[d], double(am->mVertices[v][d]));
                    hi[d] = std::max(hi[d], double(am->mVertices[v][d]));
                }
        }
        StlMeshReader r(meshfiles::wide(path));
        const auto m = convert(r);
        ASSERT_TRUE(m);
        // The conversion may drop facets but must not add any, so the count is bounded from above.
        // The check that follows keeps an empty mesh from passing.
        EXPECT_LE(static_cast<unsigned>(m->getNumElem("tri")), triangles);
        EXPECT_GT(m->getNumElem("tri"), 0);
        double box[6];
        m->getBounds(box, false);
        for (int d = 0; d < 3; ++d) {
            // The tolerance scales with the model, so tiny models are checked as strictly as large
            // ones. On a flat axis the floor of 1e-300 leaves practically no tolerance, and the
            // bounds there must agree exactly.
            const double size = std::max(hi[d] - lo[d], 1e-300);
            EXPECT_NEAR(box[2 * d], lo[d], 1e-6 * size);
            EXPECT_NEAR(box[2 * d + 1], hi[d], 1e-6 * size);
        }
    }
#endif
}
