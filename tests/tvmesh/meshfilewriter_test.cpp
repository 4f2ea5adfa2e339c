// Tests of qnmesh::StlWriter and qnmesh::PlyWriter: the bytes of both STL forms, names and
// normals, refusals before the file is made, round trips through our readers, and meshio and
// admesh reading what we write (and our readers reading what meshio writes).
#include "meshwriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "catchexception.h"
#include "meshfiletest.h"
#include "plyreader.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "runinfo.h"
#include "stlmeshreader.h"

namespace {

using meshfiletest::Cell;

qnbase::Prop format(const char* name, const char* value) {
    qnbase::Prop p;
    p.setString(name, value);
    return p;
}

// names may hold fewer entries than meshes; a solid left without one gets a bare "solid" line.
void writeStl(const std::string& path, const std::vector<std::shared_ptr<Mesh>>& meshes, const char* fmt,
              const qnvec::Vector<std::u16string>& names = {}) {
    qnbase::Prop p = format("stlformat", fmt);
    qnmesh::StlWriter::write(meshfiles::wide(path), meshes, names, p);
}

// Unlike the STL writer, which takes the path as an argument, the PLY writer finds it in the
// "filename" option.
void writePly(const std::string& path, const Mesh& mesh, const char* fmt) {
    qnbase::Prop p = format("plyformat", fmt);
    p.setWString("filename", meshfiles::wide(path));
    qnmesh::PlyWriter(p, mesh).write();
}

// Returns the first mesh only; at(0) throws when the reader produced none, which fails the calling
// test. The shared pointer keeps the mesh alive after the reader is gone.
template <class Reader>
std::shared_ptr<Mesh> readBack(const std::string& path) {
    Reader r(meshfiles::wide(path));
    qnbase::Prop options, result;
    qnutil::RunInfo run;
    r.convertToMeshes(options, result, run);
    return r.getMeshes().at(0);
}

// Copies the bytes instead of casting the pointer because STL records are not aligned for floats:
// the second facet starts at 84 + 50 = 134, no multiple of 4. The value is taken in the host's
// byte order.
float floatAt(const std::string& bytes, std::size_t offset) {
    float f;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

// A 2-D mesh of two quads and a triangle: quads in tensor order.
std::shared_ptr<Mesh> planarMix() {
    // Tensor order lists the corners row by row: quad {0, 1, 3, 4} is (0,0), (1,0), (0,1), (1,1),
    // so its outline runs 0, 1, 4, 3. The triangle sits on the first quad's top edge 3-4.
    const std::vector<std::vector<double>> pts = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}};
    meshfixtures::ElementList quads{"quad", {{0, 1, 3, 4}, {1, 2, 4, 5}}, {1, 1}, {}};
    meshfixtures::ElementList tris{"tri", {{3, 4, 6}}, {2}, {}};
    // The edge has dimension 1, so surfaceCells leaves it out of the expected cells; a writer that
    // emitted it as a facet would break the comparisons.
    meshfixtures::ElementList edges{"edg", {{0, 1}}, {0}, {}};
    return meshfixtures::build(2, pts, {edges, tris, quads});
}

}  // namespace

TEST(MeshFileWriter, BinaryStlLayoutNormalsAndTheUnitCube) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    const std::string path = dir.path("cube.stl");
    writeStl(path, {meshfixtures::unitCube()}, "binary");
    const std::string bytes = meshfiles::readAll(path);
    // An 80-byte header and a 4-byte count come first. Each facet then takes 12 floats (normal and
    // three corners, 48 bytes) and a 2-byte attribute, 684 bytes in all for the cube.
    ASSERT_EQ(bytes.size(), 84u + 12u * 50u);
    EXPECT_NE(bytes.compare(0, 5, "solid"), 0);  // no reader takes it for ASCII
    std::uint32_t count;
    std::memcpy(&count, bytes.data() + 80, 4);
    EXPECT_EQ(count, 12u);
    for (std::size_t f = 0; f < 12; ++f) {
        const std::size_t at = 84 + 50 * f;
        const float n[3] = {floatAt(bytes, at), floatAt(bytes, at + 4), floatAt(bytes, at + 8)};
        // For a vector of length 1 the absolute components add up to 1 only along an axis; (0.6,
        // 0.8, 0) would give 1.4.
        EXPECT_EQ(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]), 1.0f);  // a unit axis
        EXPECT_EQ(bytes[at + 48], 0);
        EXPECT_EQ(bytes[at + 49], 0);
    }
    // Read back: the cube's twelve boundary triangles.
    const auto back = readBack<StlMeshReader>(path);
    // Coordinates 0 and 1 survive the trip through float exactly, so no rounding is needed. Cells
    // keep their cyclic order, so a facet written with reversed winding would compare unequal.
    EXPECT_EQ(meshfiletest::surfaceCells(*back), meshfiletest::surfaceCells(*meshfixtures::unitCube()));
}

TEST(MeshFileWriter, AsciiStlNamesNumbersAndDegenerateNormals) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    // Vertices 0, 1 and 3 lie on the x axis, which makes the second facet degenerate. The value
    // 1e-300 is too small for a float and would become 0 if the ASCII writer went through one.
    const std::vector<std::vector<double>> pts = {{0.1, 0, 0}, {1, 0, 0}, {0, 1e-300, 1}, {2, 0, 0}};
    meshfixtures::ElementList tris{"tri", {{0, 1, 2}, {0, 1, 3}}, {0, 0}, {}};
    const auto m = meshfixtures::build(3, pts, {tris});
    const std::string path = dir.path("named.stl");
    // One name for two meshes. The accented letters must come out as UTF-8 and the tab as an
    // underscore.
    writeStl(path, {m, m}, "ascii", {u"caf\u00e9 \u0141\tx"});
    const std::string text = meshfiles::readAll(path);
    EXPECT_EQ(text.find("solid caf\xc3\xa9 \xc5\x81_x\n"), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("endsolid caf\xc3\xa9 \xc5\x81_x\n"), std::string::npos);
    // The leading newline matters: without it the closing "endsolid" line of the unnamed solid
    // would match as well.
    EXPECT_NE(text.find("\nsolid\n"), std::string::npos);  // the second object has no name
    EXPECT_NE(text.find("vertex 0.1 0 0\n"), std::string::npos);
    EXPECT_NE(text.find("vertex 0 1e-300 1\n"), std::string::npos);
    // The collinear facet's normal is zero.
    EXPECT_NE(text.find("facet normal 0 0 0\n"), std::string::npos);
    std::vector<std::string> labels;
    StlMeshReader r(meshfiles::wide(path));
    r.getSelectionLabels(labels);
    // The solid without a name still counts as a selection of its own, so there are two labels.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "caf\xc3\xa9 \xc5\x81_x");
}

TEST(MeshFileWriter, QuadsSplitAndPlanarMeshesLieInZZero) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    const auto mix = planarMix();
    for (const char* fmt : {"ascii", "binary"}) {
        SCOPED_TRACE(fmt);
        const std::string path = dir.path(std::string("mix_") + fmt + ".stl");
        writeStl(path, {mix}, fmt);
        // STL holds triangles only, so the expected quads are split too: {0, 1, 3, 4} becomes (0,
        // 1, 3) and (1, 4, 3). Two quads and a triangle give five facets, and surfaceCells fills
        // in z = 0 for the planar mesh.
        EXPECT_EQ(meshfiletest::surfaceCells(*readBack<StlMeshReader>(path)), meshfiletest::surfaceCells(*mix, true));
    }
}

TEST(MeshFileWriter, RefusesBeforeTheFileIsMade) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    // The cases that pass a path share this one. None may create the file, so finding it after any
    // case means a check ran too late.
    const std::string path = dir.path("never.stl");
    auto line = std::make_shared<Mesh>(1, Mesh::DoubleRows{{0.0, 1.0}}, Mesh::IntRows{});
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* key;
        const char* detail;
    };
    // In the first case a good mesh precedes the null one, so the writer has to check the whole
    // list before it opens the file; checking while writing would leave a partial file behind.
    const Case cases[] = {
        {"empty mesh pointer", [&] { writeStl(path, {meshfixtures::unitCube(), nullptr}, "ascii"); },
         "Internal_error_mesh_processing", "mesh 1 is empty"},
        {"mesh of one dimension", [&] { writeStl(path, {line}, "binary"); }, "Internal_error_mesh_processing",
         "mesh 0 of space dimension 1"},
        {"empty render data",
         [&] {
             qnbase::Prop p;
             qnmesh::StlWriter::write(meshfiles::wide(path), std::vector<std::shared_ptr<qndatacarrier::RenderDraw3D>>{nullptr},
                                      {}, p);
         },
         "Internal_error_mesh_processing", "render data 0 is empty"},
        {"unknown format",
         [&] {
             qnbase::Prop p;
             p.init("stlformat", std::string("obj"));
             qnmesh::StlWriter::write(meshfiles::wide(path), {meshfixtures::unitCube()}, {}, p);
         },
         "Invalid_property_value", ""},
        {"an option of another writer",
         [&] {
             // The mesh list is empty here, so the foreign option alone must cause the refusal.
             qnbase::Prop p;
             p.init("plyformat", std::string("ascii"));
             qnmesh::StlWriter::write(meshfiles::wide(path), std::vector<std::shared_ptr<Mesh>>{}, {}, p);
         },
         "Unknown_or_unsupported_property", ""},
        {"PLY without a file name",
         [&] {
             qnbase::Prop p;
             qnmesh::PlyWriter(p, *meshfixtures::unitCube()).write();
         },
         "Property_not_given", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception e = expectException(c.call);
        EXPECT_EQ(e.getMessage(0), c.key) << e.toString();
        // An empty detail matches any text, since find("") returns 0; those cases check only the
        // message key.
        EXPECT_NE(e.getDetail(0).find(c.detail), std::string::npos) << e.getDetail(0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // With no meshes to reject and a valid format, opening the file is the step that fails,
    // because its directory does not exist.
    const qnbase::Exception e = expectException([&] { writeStl(dir.path("no/such/dir.stl"), {}, "binary"); });
    EXPECT_EQ(e.getMessage(0), "Cannot_open_file");
}

TEST(MeshFileWriter, RenderDataOfAMeshGivesTheMeshsFacets) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    const auto soup = meshfiletest::twoSolidSoup();
    std::shared_ptr<qndatacarrier::RenderDrawGeom> box;
    qnutil::RunInfo run;
    soup->generateRenderDrawGeom(nullptr, {}, 0, 0, 0, "", box, run);
    // The cast gives null if the mesh produced another kind of render data, and the assertion
    // stops the test before draw is used.
    auto draw = std::dynamic_pointer_cast<qndatacarrier::RenderDraw3D>(box);
    ASSERT_TRUE(draw);
    qnbase::Prop p = format("stlformat", "ascii");
    qnmesh::StlWriter::write(meshfiles::wide(dir.path("render.stl")), {draw}, {}, p);
    writeStl(dir.path("mesh.stl"), {soup}, "ascii");
    // Both sides are read back from ASCII files and sorted, so the order in which the two
    // overloads write their facets does not matter.
    EXPECT_EQ(meshfiletest::surfaceCells(*readBack<StlMeshReader>(dir.path("render.stl"))),
              meshfiletest::surfaceCells(*readBack<StlMeshReader>(dir.path("mesh.stl"))));
    // A corner outside its sheet's vertices is refused.
    draw->sheet(0).setTriangle(0, 0, 1, 1000);
    // The same data was written successfully above, so the changed corner is what causes the
    // refusal.
    const qnbase::Exception e =
        expectException([&] { qnmesh::StlWriter::write(meshfiles::wide(dir.path("bad.stl")), {draw}, {}, p); });
    EXPECT_EQ(e.getMessage(0), "Internal_error_mesh_processing");
    EXPECT_NE(e.getDetail(0).find("corner 1000 outside"), std::string::npos);
}

TEST(MeshFileWriter, PlyRoundTripsThroughOurReader) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    for (const auto& mesh : {planarMix(), meshfixtures::unitCube(), meshfiletest::twoSolidSoup()})
        for (const char* fmt : {"ascii", "binary"}) {
            SCOPED_TRACE(fmt);
            // The name depends on the format only, so each mesh overwrites the file of the one
            // before and must be read back at once.
            const std::string path = dir.path(std::string("m_") + fmt + ".ply");
            writePly(path, *mesh, fmt);
            const auto back = readBack<qnmesh::PlyReader>(path);
            // The soup has 16 * 3 = 48 vertices, many at equal positions. An equal count shows
            // that neither writer nor reader merges them.
            EXPECT_EQ(back->getNumMeshVtx(), mesh->getNumMeshVtx());
            EXPECT_EQ(meshfiletest::surfaceCells(*back), meshfiletest::surfaceCells(*mesh));
        }
    writePly(dir.path("h.ply"), *planarMix(), "binary");
    EXPECT_EQ(meshfiles::readAll(dir.path("h.ply")).find("ply\nformat binary_little_endian 1.0\n"), 0u);
}

TEST(MeshFileWriter, MeshioAndAdmeshReadOurFilesAndWeReadMeshios) {
    meshfiletest::init();
    // The skip ends the whole test, so the admesh part below does not run without meshio either.
    if (!meshfiletest::haveMeshio()) GTEST_SKIP() << "python3-meshio is not installed";
    meshfiles::ScratchDir dir;
    for (const auto& mesh : {meshfixtures::unitCube(), meshfiletest::twoSolidSoup(), planarMix()}) {
        // The vertex count tells the meshes apart in a failure message: 8 for the cube, 48 for the
        // soup, 7 for the planar mix.
        SCOPED_TRACE(mesh->getNumMeshVtx());
        const bool quads = mesh->getNumElem("quad") > 0;
        for (const char* fmt : {"ascii", "binary"}) {
            SCOPED_TRACE(fmt);
            const bool binary = std::string(fmt) == "binary";
            const std::string stl = dir.path(std::string("ours_") + fmt + ".stl");
            const std::string ply = dir.path(std::string("ours_") + fmt + ".ply");
            writeStl(stl, {mesh}, fmt);
            writePly(ply, *mesh, fmt);
            // Binary STL stores floats, so the expected coordinates are rounded the same way for
            // that form; ASCII is compared as doubles.
            EXPECT_EQ(meshfiletest::meshioCells(stl), meshfiletest::surfaceCells(*mesh, true, binary));
            // PLY keeps quads whole, so nothing is split or rounded here, unlike for STL.
            EXPECT_EQ(meshfiletest::meshioCells(ply), meshfiletest::surfaceCells(*mesh));
        }
        // A failed run must stop here: the reads below would otherwise find no files, or those
        // left from the previous mesh.
        ASSERT_TRUE(meshfiletest::meshioWrite(*mesh, dir));
        for (const char* fmt : {"ascii", "binary"}) {
            SCOPED_TRACE(fmt);
            const bool binary = std::string(fmt) == "binary";
            // The mesh with quads is compared through PLY only.
            if (!quads) {
                const auto stl = readBack<StlMeshReader>(dir.path(std::string("meshio_") + fmt + ".stl"));
                EXPECT_EQ(meshfiletest::surfaceCells(*stl), meshfiletest::surfaceCells(*mesh, true, binary));
            }
            const auto ply = readBack<qnmesh::PlyReader>(dir.path(std::string("meshio_") + fmt + ".ply"));
            EXPECT_EQ(meshfiletest::surfaceCells(*ply), meshfiletest::surfaceCells(*mesh));
        }
    }
    const std::string admesh = meshfiles::tool("admesh");
    // Without admesh the test ends as passed, not skipped, since the meshio checks have already
    // run.
    if (admesh.empty()) return;
    for (const char* fmt : {"ascii", "binary"}) {
        SCOPED_TRACE(fmt);
        const std::string stl = dir.path(std::string("cube_") + fmt + ".stl");
        writeStl(stl, {meshfixtures::unitCube()}, fmt);
        FILE* p = popen((admesh + " '" + stl + "' 2>&1").c_str(), "r");
        ASSERT_TRUE(p);
        // The output is drained to its end before pclose, so admesh can neither block on a full
        // pipe nor be cut off while printing.
        std::string out;
        char buf[4096];
        std::size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
        EXPECT_EQ(pclose(p), 0);
        // Zero fixes, removals, additions and reversals mean admesh found nothing to repair in the
        // closed cube. The lines are matched with their exact spacing, so a report laid out
        // differently fails even if its numbers agree.
        for (const char* line : {"Number of facets                 :    12                  12",
                                 "Volume   :  1.000000", "Degenerate facets     :     0", "Edges fixed           :     0",
                                 "Facets removed        :     0", "Facets added          :     0",
                                 "Facets reversed       :     0", "Backwards edges       :     0",
                                 "Normals fixed         :     0"})
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
}
