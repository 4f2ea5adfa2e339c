// Tests of qnmesh::PlyReader: hand files for each header rule, element layout and input limit,
// every prefix of a binary file, and the PLY files of assimp-testmodels against libassimp.
#include "plyreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "catchexception.h"
#include "meshfiletest.h"
#include "prop.h"
#include "runinfo.h"

#ifdef TV_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

using meshfiletest::Cell;

// Runs the conversion with empty options and a fresh run. It returns a value, so it can use EXPECT
// but not ASSERT: with no mesh it records a failure and hands back null, which a caller must test
// before using the mesh.
std::shared_ptr<Mesh> convert(qnmesh::PlyReader& r) {
    qnbase::Prop options, result;
    qnutil::RunInfo run;
    r.convertToMeshes(options, result, run);
    EXPECT_EQ(r.getMeshes().size(), 1u);
    return r.getMeshes().empty() ? nullptr : r.getMeshes()[0];
}

// Goes through a real file, because the reader takes a path. The reader is declared after the
// directory and so is destroyed before it; the returned pointer keeps the mesh alive once both are
// gone.
std::shared_ptr<Mesh> readText(const std::string& text) {
    meshfiles::ScratchDir dir;
    qnmesh::PlyReader r(meshfiles::wide(dir.write("t.ply", text)));
    return convert(r);
}

// Only the constructor runs inside the lambda, so a refusal must come from reading the file,
// before any conversion. The scratch file is written outside it, so that trouble there is not
// mistaken for the reader's exception.
qnbase::Exception failure(const std::string& text) {
    meshfiles::ScratchDir dir;
    const std::string path = dir.write("t.ply", text);
    return catchException([&] { qnmesh::PlyReader r(meshfiles::wide(path)); });
}

// Appends the bytes of v as they lie in memory, or reversed for big-endian, which takes a
// little-endian host for granted. Name T explicitly in a call: put<std::uint16_t>(s, 3, true)
// appends the bytes 00 03, whereas a deduced int would append four bytes and shift the rest of the
// record.
template <class T>
void put(std::string& out, T v, bool big = false) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof v);
    if (big) std::reverse(b, b + sizeof(T));
    out.append(b, sizeof b);
}

// Four vertices of three floats: 12 bytes a record and 48 bytes in all in a binary body. The byte
// counts expected further down rest on this.
const std::string kVertexHeader = "element vertex 4\nproperty float x\nproperty float y\nproperty float z\n";
const std::string kFaceHeader = "element face 1\nproperty list uchar int vertex_indices\n";
// Corners of the unit square row by row, so vertex 2 is (0,1) and vertex 3 is (1,1). Walking
// around the square therefore visits 0 1 3 2, not 0 1 2 3.
const std::string kVertices = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n";

// Each header line passed in must end with its own newline, since end_header is appended directly
// after it. The body is taken as it stands, so a case can leave it short or malformed.
std::string ascii(const std::string& extraHeader, const std::string& body) {
    return "ply\nformat ascii 1.0\n" + extraHeader + "end_header\n" + body;
}

}  // namespace

TEST(PlyReader, ReadsQuadsInTensorOrderTrianglesAndFans) {
    meshfiletest::init();
    struct Case {
        const char* name;
        std::string face;
        int tris;
        int quads;
    };
    // A face of n corners stays one element for n = 3 and n = 4, and becomes n - 2 triangles above
    // that: five corners give three.
    const Case cases[] = {
        {"triangle", "3 0 1 3\n", 1, 0},
        {"quad", "4 0 1 3 2\n", 0, 1},
        {"pentagon fan", "5 0 1 3 4 2\n", 3, 0},
    };
    // The fifth vertex, (0.5, 1.5), lies above the top edge, which makes 0 1 3 4 2 a convex
    // pentagon. The triangle and quad cases leave some vertices unused, and the mesh must still
    // pass checkValidMesh.
    const std::string fiveVertices = "element vertex 5\nproperty float x\nproperty float y\nproperty float z\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = readText(ascii(fiveVertices + kFaceHeader, kVertices + "0.5 1.5 0\n" + c.face));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->getSdim(), 3);
        EXPECT_EQ(m->getNumElem("tri"), c.tris);
        EXPECT_EQ(m->getNumElem("quad"), c.quads);
        EXPECT_NO_THROW(m->checkValidMesh());
        if (c.quads) {
            // Cyclic 0 1 3 2 around the unit square is tensor order 0 1 2 3.
            std::vector<int> n(4);
            // getElemBlk writes through one array per local node, each here a view of length 1
            // into n. The views hold addresses, so n must not be resized while they are in use.
            std::vector<JArray<int>> v;
            for (int& x : n) v.emplace_back(&x, 1);
            m->getElemBlk("quad", 0, JArray<JArray<int>>(v.data(), 4));
            EXPECT_EQ(n, (std::vector<int>{0, 1, 2, 3}));
        }
        // PLY faces carry no entity numbers here, so the elements of each type must lie in entity
        // 0.
        for (int t = 0; t < m->getNumTypes(); ++t)
            for (int e : m->getGeomDom(t)) EXPECT_EQ(e, 0);
    }
    // A fan keeps corner 0 in every triangle.
    const auto fan = readText(ascii(fiveVertices + kFaceHeader, kVertices + "0.5 1.5 0\n5 0 1 3 4 2\n"));
    // The nine values are grouped by local node, not by triangle: first corners, then second, then
    // third. Read down the columns, the expected list is the triangles 0 1 3, 0 3 4 and 0 4 2.
    std::vector<int> n(9);
    std::vector<JArray<int>> v;
    for (int k = 0; k < 3; ++k) v.emplace_back(&n[static_cast<std::size_t>(3 * k)], 3);
    fan->getElemBlk("tri", 0, JArray<JArray<int>>(v.data(), 3));
    EXPECT_EQ(n, (std::vector<int>{0, 0, 0, 1, 3, 4, 3, 4, 2}));
}

TEST(PlyReader, HeaderRulesAndElementLayouts) {
    meshfiletest::init();
    struct Case {
        const char* name;
        std::string text;
        std::size_t vertices;
        int tris;
    };
    // The header names the scalar types in both spellings, with double used for the coordinates.
    // The values of the extra properties are not checked, but a wrong width for one of them would
    // shift the coordinates behind it, and the corner check at the end would show that.
    std::string typed = "ply\nformat binary_big_endian 1.0\nelement vertex 3\n";
    const char* types[] = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "float32", "float64",
                           "char", "uchar", "short", "ushort", "int", "uint", "float"};
    // The prefix p keeps these names apart from x, y and z, which the reader looks up by name.
    for (const char* t : types) typed += std::string("property ") + t + " p" + t + "\n";
    typed += "property double x\nproperty double y\nproperty double z\nelement face 1\n"
             "property list ushort uint vertex_index\nend_header\n";
    // The values must follow the header's order exactly, as a binary body has no separators. One
    // record takes 68 bytes: 44 of extra properties, then three doubles.
    for (int v = 0; v < 3; ++v) {
        put<std::int8_t>(typed, -1);
        put<std::uint8_t>(typed, 255);
        put<std::int16_t>(typed, -2, true);
        put<std::uint16_t>(typed, 65535, true);
        put<std::int32_t>(typed, -3, true);
        put<std::uint32_t>(typed, 4000000000u, true);
        put<float>(typed, 1.5f, true);
        put<double>(typed, 2.5, true);
        put<std::int8_t>(typed, 1);
        put<std::uint8_t>(typed, 2);
        put<std::int16_t>(typed, 3, true);
        put<std::uint16_t>(typed, 4, true);
        put<std::int32_t>(typed, 5, true);
        put<std::uint32_t>(typed, 6, true);
        put<float>(typed, 7, true);
        // Vertex v has 1 in coordinate v and 0 elsewhere, so swapped bytes or swapped axes would
        // show in the corners.
        for (int d = 0; d < 3; ++d) put<double>(typed, d == v ? 1.0 : 0.0, true);
    }
    put<std::uint16_t>(typed, 3, true);
    for (std::uint32_t i : {0u, 1u, 2u}) put<std::uint32_t>(typed, i, true);

    // The first lines end in CRLF and the later ones in LF, and both must be accepted in one
    // header. The last element has a huge count but no properties, so it needs no bytes in the
    // body and must not be refused as too large for the file.
    std::string little = "ply\r\nformat binary_little_endian 1.0\r\ncomment two elements skipped around\r\n"
                         "element edge 2\r\nproperty int a\r\nproperty list uchar float w\r\n" +
                         kVertexHeader + "element face 2\nproperty uchar flags\nproperty list uint8 int32 vertex_indices\n"
                         "property list uchar int texnumber\nelement none 1000000000000\nend_header\n";
    // An edge record is 13 bytes: an int, a count byte and two floats. Its length is known only
    // after reading the count, so the reader has to walk the lists to find the first vertex.
    for (int e = 0; e < 2; ++e) {
        put<std::int32_t>(little, e);
        put<std::uint8_t>(little, 2);
        put<float>(little, 0.5f);
        put<float>(little, 0.25f);
    }
    // The low bit of v is x and the high bit is y, which gives the same square as kVertices.
    for (int v = 0; v < 4; ++v)
        for (float c : {float(v & 1), float(v >> 1), 0.0f}) put<float>(little, c);
    // The flags byte stands before the index list and the texnumber list after it. The value 9 is
    // no valid vertex index here, so taking the wrong list for the corners cannot go unnoticed.
    for (const auto& f : {std::vector<int>{0, 1, 3}, std::vector<int>{0, 3, 2}}) {
        put<std::uint8_t>(little, 7);
        put<std::uint8_t>(little, 3);
        for (int i : f) put<std::int32_t>(little, i);
        put<std::uint8_t>(little, 1);
        put<std::int32_t>(little, 9);
    }

    // In the case of the left-out list, the first line "1 2 3" stops where the list count would
    // stand and still reads; the second gives the count 2 and two values. A missing scalar gets no
    // such leniency, as the next test shows.
    const Case cases[] = {
        {"every type name, big-endian", typed, 3, 1},
        {"skipped elements with lists, CRLF header, little-endian", little, 4, 2},
        {"comment, obj_info and a stray line", "ply\nformat ascii 1.0\ncomment hi\nobj_info made by hand\n"
                                               "Created by a tool, source file:\n" + kVertexHeader + kFaceHeader +
                                               "end_header\n" + kVertices + "3 0 1 2\n", 4, 1},
        {"a list among the vertex properties left out, no faces",
         ascii("element vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
               "property list uchar uint vertex_indices\n", "1 2 3\n4 5 6 2 7 8\n"), 2, 0},
        {"only points, extra properties, CRLF and trailing blanks",
         ascii("element vertex 2\nproperty float x\nproperty uchar red\nproperty float y\nproperty float z\n",
               "0 255 0 0 \r\n1 0 1 1\r\n"), 2, 0},
        {"elements in any order, plus sign", ascii(kFaceHeader + kVertexHeader, "3 +0 1 2\n" + kVertices), 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Mesh> m;
        // The streamed part is evaluated only on failure, so the text is read a second time just
        // to put the exception into the message.
        ASSERT_NO_THROW(m = readText(c.text)) << catchException([&] { readText(c.text); }).toString();
        EXPECT_EQ(static_cast<std::size_t>(m->getNumMeshVtx()), c.vertices);
        EXPECT_EQ(m->getNumElem("tri"), c.tris);
    }
    // The big-endian vertices are the unit vectors.
    const auto m = readText(typed);
    const auto cells = meshfiletest::surfaceCells(*m);
    ASSERT_EQ(cells.size(), 1u);
    // The face is 0 1 2, and the expected corners are the same cycle started at vertex 2. The
    // orientation is thus checked along with the coordinates.
    EXPECT_EQ(cells[0].corners, (std::vector<std::array<double, 3>>{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
}

TEST(PlyReader, RefusesMalformedFilesAndInputBeyondItsLimits) {
    meshfiletest::init();
    std::string longHeader = "ply\nformat ascii 1.0\n";
    // With the ply and format lines this makes 1002 lines before end_header, past the limit of
    // 1000 while still far below 64 KiB.
    for (int i = 0; i < 1000; ++i) longHeader += "comment\n";
    // One long line takes the header past 65536 bytes with only four lines in total, so the line
    // limit cannot be what refuses it.
    std::string wideHeader = "ply\nformat ascii 1.0\ncomment " + std::string(70000, 'a') + "\n";
    // One byte short of the 48 that four vertices need. The count constructor of the string is
    // needed, as a literal of zero bytes would end at its first one.
    std::string binaryShort = "ply\nformat binary_little_endian 1.0\n" + kVertexHeader + "end_header\n" +
                              std::string(47, '\0');
    // The indices are all 0 and hence valid, and the count type is ushort because uchar cannot
    // hold 1001. That leaves the limit on the list length as the one reason to refuse the face.
    std::string thousandAndOneCorners;
    for (int i = 0; i < 1001; ++i) thousandAndOneCorners += " 0";
    const std::string listLong = "ply\nformat ascii 1.0\n" + kVertexHeader + "element face 1\nproperty list ushort int vertex_indices\n"
               "end_header\n" + kVertices + "1001" + thousandAndOneCorners + "\n";
    struct Case {
        const char* name;
        std::string text;
        // The message key is the same for the whole table, so this piece of text is what proves
        // that a case failed for its own reason and not for an earlier one.
        const char* detail;  // a part of the detail
    };
    // Several cases sit right at a border: index 4 is the first outside four vertices, 256 the
    // first value outside uchar, and 1e39 exceeds the largest float, about 3.4e38. The ASCII size
    // check is a lower bound of one byte a value, so 1000 records of three values need 3000 bytes.
    // Record numbers in the details count from 0: the -inf on the third line is reported as vertex
    // 2.
    const Case cases[] = {
        {"empty file", "", "end_header"},
        {"no ply line", "plx\nformat ascii 1.0\nend_header\n", "ply"},
        {"no format", "ply\n" + kVertexHeader + "end_header\n" + kVertices, "format"},
        {"unknown format", "ply\nformat binary 1.0\n" + kVertexHeader + "end_header\n", "unknown format"},
        {"unknown version", "ply\nformat ascii 2.0\n" + kVertexHeader + "end_header\n", "version"},
        {"no end_header", "ply\nformat ascii 1.0\n" + kVertexHeader, "end_header"},
        {"1,001 header lines", longHeader + "end_header\n", "1000 lines"},
        {"header beyond 64 KiB", wideHeader + "end_header\n", "64 KiB"},
        {"property before element", ascii("property float x\n", ""), "before any element"},
        {"unknown type", ascii("element vertex 1\nproperty float3 x\n", "0\n"), "unknown type"},
        {"float list count", ascii("element face 0\nproperty list float int vertex_indices\n", ""), "count type"},
        {"negative element count", ascii("element vertex -1\n", ""), "no count"},
        {"no vertex element", ascii(kFaceHeader, "3 0 1 2\n"), "vertex element"},
        {"no z", ascii("element vertex 1\nproperty float x\nproperty float y\n", "0 0\n"), "x, y and z"},
        {"face without indices", ascii(kVertexHeader + "element face 1\nproperty list uchar int idx\n", kVertices + "0\n"),
         "vertex_indices"},
        {"ASCII count beyond the bytes",
         ascii("element vertex 1000\nproperty float x\nproperty float y\nproperty float z\n", kVertices),
         "1000 records need at least 3000 bytes"},
        {"binary count beyond the records", binaryShort, "4 records need at least 48 bytes, 47 follow"},
        {"list count above 1,000", listLong, "list count 1001"},
        {"index outside the vertices", ascii(kVertexHeader + kFaceHeader, kVertices + "3 0 1 4\n"), "outside 4 vertices"},
        {"negative index", ascii(kVertexHeader + kFaceHeader, kVertices + "3 0 -1 2\n"), "vertex index -1"},
        {"face of two corners", ascii(kVertexHeader + kFaceHeader, kVertices + "2 0 1\n"), "2 corners"},
        {"uchar 256", ascii(kVertexHeader + kFaceHeader, kVertices + "256 0 1 2\n"), "outside uchar"},
        {"float beyond its range", ascii(kVertexHeader, "1e39 0 0\n1 0 0\n0 1 0\n1 1 0\n"), "outside float"},
        {"NaN coordinate", ascii(kVertexHeader, "0 nan 0\n1 0 0\n0 1 0\n1 1 0\n"), "y is not finite"},
        {"infinite coordinate", ascii(kVertexHeader, "0 0 0\n1 0 0\n0 1 -inf\n1 1 0\n"), "element vertex 2"},
        {"text for an int", ascii(kVertexHeader + kFaceHeader, kVertices + "3 0 1 2.0\n"), "is no int"},
        {"missing value", ascii(kVertexHeader, "0 0 0\n1 0\n0 1 0\n1 1 0\n"), "line ends"},
        {"file ends", ascii(kVertexHeader + kFaceHeader, kVertices), "file ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception e = failure(c.text);
        EXPECT_EQ(e.getMessage(0), "Error_parsing_file");
        EXPECT_EQ(e.getFile(0), "plyreader");
        EXPECT_NE(e.getDetail(0).find(c.detail), std::string::npos) << e.getDetail(0);
    }
    // A file that cannot be opened has its own message key. The check of the detail stops before
    // the accented letter, so it does not depend on how that letter is printed.
    const qnbase::Exception e =
        catchException([] { qnmesh::PlyReader r(u"/nonexistent/dir/\u00e9.ply"); });
    EXPECT_EQ(e.getMessage(0), "Cannot_open_file");
    EXPECT_EQ(e.getFile(0), "plyreader");
    EXPECT_NE(e.getDetail(0).find("/nonexistent/dir/"), std::string::npos);
}

TEST(PlyReader, EveryPrefixOfABinaryFileFails) {
    meshfiletest::init();
    std::string file = "ply\nformat binary_little_endian 1.0\n" + kVertexHeader + kFaceHeader + "end_header\n";
    for (int v = 0; v < 4; ++v)
        for (float c : {float(v & 1), float(v >> 1), 0.0f}) put<float>(file, c);
    put<std::uint8_t>(file, 4);
    for (int i : {0, 1, 3, 2}) put<std::int32_t>(file, i);
    // The complete file must read first; otherwise the prefixes below could fail for a reason
    // other than being cut.
    ASSERT_EQ(readText(file)->getNumElem("quad"), 1);
    meshfiles::ScratchDir dir;
    // The bound leaves out the full length. The cuts fall inside the header, right behind it,
    // inside a vertex, between the vertices and the face, and inside the index list, so a missing
    // tail must be noticed in each of these states.
    for (std::size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string path = dir.write("p.ply", file.substr(0, n));
        EXPECT_EQ(catchException([&] { qnmesh::PlyReader r(meshfiles::wide(path)); }).getMessage(0), "Error_parsing_file");
    }
}

TEST(PlyReader, AssimpTestModelsAgreeWithLibassimp) {
#ifndef TV_HAVE_ASSIMP
    GTEST_SKIP() << "libassimp-dev is not installed";
#else
    meshfiletest::init();
    // Counts the models really compared, so that a machine without the package reports a skip and
    // not an empty success.
    int compared = 0;
    for (const char* name : {"Wuson.ply", "cube.ply", "cube_binary.ply", "cube_uv.ply", "float-color.ply", "issue623.ply",
                             "points.ply"}) {
        SCOPED_TRACE(name);
        const std::string path = meshfiles::debianFile("assimp-testmodels", name);
        if (path.empty()) continue;
        Assimp::Importer importer;
        // Triangulation splits quads in two, which is why the triangle count below is compared
        // with tri + 2 * quad.
        const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
        ASSERT_TRUE(scene);
        unsigned vertices = 0, triangles = 0;
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (unsigned k = 0; k < scene->mNumMeshes; ++k) {
            const aiMesh* am = scene->mMeshes[k];
            vertices += am->mNumVertices;
            // Adds 1 for a face with three indices and 0 otherwise, so points and lines left by
            // the importer do not count as triangles.
            for (unsigned f = 0; f < am->mNumFaces; ++f) triangles += am->mFaces[f].mNumIndices == 3;
            for (unsigned v = 0; v < am->mNumVertices; ++v)
                for (int d = 0; d < 3; ++d) {
                    lo[d] = std::min(lo[d], double(am->mVertices[v][d]));
                    hi[d] = std::max(hi[d], double(am->mVertices[v][d]));
                }
        }
        qnmesh::PlyReader r(meshfiles::wide(path));
        const auto m = convert(r);
        EXPECT_EQ(static_cast<unsigned>(m->getNumMeshVtx()), vertices);
        EXPECT_EQ(static_cast<unsigned>(m->getNumElem("tri") + 2 * m->getNumElem("quad")), triangles);
        double box[12];
        // Bounds come as minimum and maximum in turn for each axis: box[2 * d] and box[2 * d + 1].
        m->getBounds(box, false);
        for (int d = 0; d < 3; ++d) {
            // The floor of 1 keeps the tolerance at 1e-6 or more on an axis where the model is
            // flat and its extent is 0.
            const double size = std::max(hi[d] - lo[d], 1.0);
            EXPECT_NEAR(box[2 * d], lo[d], 1e-6 * size);
            EXPECT_NEAR(box[2 * d + 1], hi[d], 1e-6 * size);
        }
        ++compared;
    }
    // These two models must be refused and not read as an empty mesh, so they stand apart from the
    // compared ones.
    for (const auto& [pkg, name] : {std::pair{"assimp-testmodels", "pond.0.ply"}, std::pair{"assimp-testmodels", "empty.ply"}}) {
        const std::string path = meshfiles::debianFile(pkg, name);
        if (path.empty()) continue;
        SCOPED_TRACE(name);
        const qnbase::Exception e = catchException([&] { qnmesh::PlyReader r(meshfiles::wide(path)); });
        EXPECT_EQ(e.getMessage(0), "Error_parsing_file") << e.toString();
    }
    if (compared == 0) GTEST_SKIP() << "assimp-testmodels is not installed";
#endif
}
