// Tests of the flat render arrays of the 1-D, 2-D and 3-D render-data algorithms: the shared point
// list rebuilt against the carrier, point sharing and new points in 2-D, the invalid curve's
// trailing zeros in 1-D, compaction and refused tables in 3-D, and the per-entity arrays with
// their errors, and concurrent readers of one carrier.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "catchexception.h"
#include "render/algofixtures.h"
#include "renderdrawgeom.h"
#include "renderdrawgeom1dalgo.h"
#include "renderdrawgeom2dalgo.h"
#include "renderdrawgeom3dalgo.h"

namespace {

using Floats = std::vector<std::vector<float>>;
using Ints = std::vector<std::vector<int>>;
using qndatacarrier::Adjacent;
using qndatacarrier::RenderDrawGeom3D;

// Turns the int numbers of the carrier into vector indices without a sign-conversion warning. A
// negative number becomes a huge index: std::vector::at() rejects that with an exception, whereas
// operator[] would not check it.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Takes the exception that expectException hands back and compares its key and the name at file
// position 0. Both checks are EXPECT, so a wrong key does not hide a wrong file, and the whole
// exception text is printed when the key differs.
void expectFailure(const qnbase::Exception& e, const char* key, const char* file) {
    EXPECT_TRUE(e.is(key)) << e.toString();
    EXPECT_EQ(e.getFile(0), file);
}

// Builds one adjacency row from (entity number, orientation) pairs. Each pair goes in through
// insert() without a position, so the container and not the order written in the braces decides
// where an entry ends up in the row.
Adjacent::List::value_type row(std::initializer_list<std::pair<int, int>> entries) {
    Adjacent::List::value_type r;
    for (const auto& e : entries) r.insert(e);
    return r;
}

// ---------------------------------------------------------------------------------------------
// 3-D

// Every point, segment and triangle corner read back through the coordinate rows is the
// carrier's own float position, entity by entity in carrier order; the lists are as long as the
// size functions say.
TEST(RenderDrawGeom3DAlgoFlat, ArraysRebuildTheCarrierExactly) {
    for (const algofixture::Solid3DCase& c : algofixture::solidCases()) {
        SCOPED_TRACE(c.name);
        const RenderDrawGeom3D& rd = *c.rd;
        Floats xyz;
        Ints lists;
        RenderDrawGeom3DAlgo::getMLRenderData(rd, xyz, lists);
        ASSERT_EQ(xyz.size(), 3u);
        ASSERT_EQ(lists.size(), 9u);
        // Reads one column of the three coordinate rows as a point. The index is 0-based, and the
        // checked at() turns a list entry beyond the coordinate rows into an exception that fails
        // the test instead of a read outside the vector.
        const auto position = [&](int v) {
            return std::vector<float>{xyz[0].at(at(v)), xyz[1].at(at(v)), xyz[2].at(at(v))};
        };
        const int nVtx = RenderDrawGeom3DAlgo::getMLRenderVtxSize(rd), nEdg = RenderDrawGeom3DAlgo::getMLRenderEdgSize(rd),
                  nTri = RenderDrawGeom3DAlgo::getMLRenderTriSize(rd);
        EXPECT_EQ(nVtx, rd.getNumberOfPoints());
        // The nine lists fall into three groups by row number: rows 0 and 1 have one entry per
        // point, rows 2 to 4 one per segment, rows 5 to 8 one per triangle. For l = 4 the first
        // test fails and the second holds, so the length must be nEdg.
        for (int l = 0; l < 9; ++l) EXPECT_EQ(lists[at(l)].size(), at(l < 2 ? nVtx : l < 5 ? nEdg : nTri)) << l;

        for (int i = 0; i < rd.getNumberOfPoints(); ++i) {
            const auto& p = rd.getPoint(i);
            // The point coordinates are narrowed to float before the comparison. The flat rows
            // hold floats, so both sides have gone through the same rounding and can be compared
            // exactly, without a tolerance.
            EXPECT_EQ(position(lists[0][at(i)]), (std::vector<float>{float(p.x), float(p.y), float(p.z)}));
            // Entity numbers in the lists start at 1 while the vertex indices start at 0. Point 0
            // therefore has index 0 in the coordinate rows but number 1 here; the curve and
            // triangle rows below follow the same rule with e + 1 and s + 1.
            EXPECT_EQ(lists[1][at(i)], i + 1);
        }
        // Runs on across all curves and is not reset per curve, since the segments of successive
        // curves follow each other in one list. An invalid curve takes no slot, so the next valid
        // curve continues where the last one stopped.
        std::size_t seg = 0;
        for (int e = 0; e < rd.getNumberOfCurves(); ++e) {
            const auto& curve = rd.getCurve(e);
            // A curve of n vertices gives n - 1 segments. Writing the bound as j + 1 < n also
            // covers a curve with no or one vertex, which then gives no segment. Validity is
            // tested in the condition, so an invalid curve is passed over without moving seg.
            for (int j = 0; curve.isValid() && j + 1 < curve.getNumberOfVertices(); ++j, ++seg) {
                const auto& a = curve.getVertex(j);
                const auto& b = curve.getVertex(j + 1);
                EXPECT_EQ(position(lists[2].at(seg)), (std::vector<float>{a.x, a.y, a.z}));
                EXPECT_EQ(position(lists[3].at(seg)), (std::vector<float>{b.x, b.y, b.z}));
                EXPECT_EQ(lists[4].at(seg), e + 1);
            }
        }
        std::size_t tri = 0;
        for (int s = 0; s < rd.getNumberOfSheets(); ++s) {
            const auto& sheet = rd.getSheet(s);
            for (int t = 0; sheet.isValid() && t < sheet.getNumberOfTriangles(); ++t, ++tri)
                for (int k = 0; k < 3; ++k) {
                    // The triangle array numbers vertices within its own sheet, three per
                    // triangle, so corner k of triangle t is at 3 * t + k. The flat lists number
                    // vertices over the whole carrier; comparing positions rather than numbers
                    // bridges the two.
                    const auto& v = sheet.getVertex(sheet.getTriangleArray()[3 * t + k]);
                    EXPECT_EQ(position(lists[5 + at(k)].at(tri)), (std::vector<float>{v.x, v.y, v.z}));
                    EXPECT_EQ(lists[8].at(tri), s + 1);
                }
        }
        // Every vertex is used, so the numbering is the carrier's.
        EXPECT_EQ(xyz[0].size(), rd.getAllVertices().size());
        // This direct comparison of numbers holds only because no vertex was dropped. With a gap
        // in the used vertices the numbers would shift, as the test on the sparse carrier shows.
        EXPECT_EQ(lists[0], rd.pointVertexNumbers);
    }
}

// Point 0 (vertex 0), curve 0 (vertices 0, 1), valid sheet 0 (vertices 0, 1, 3) and invalid
// sheet 1 (vertices 1, 3, 4); no entity carries vertex 2.
std::shared_ptr<qndatacarrier::RenderDraw3D> sparseVertices3D() {
    auto rd = std::make_shared<qndatacarrier::RenderDraw3D>();
    rd->allocate(0, 2, 1, 1);
    rd->point(0) = {0, 0, 0};
    rd->curve(0).appendVertex(0, 0, 0);
    rd->curve(0).appendVertex(1, 0, 0);
    rd->curve(0).setValid(true);
    // The corners must agree with the vertex tables set below: (1, 0, 0) is vertex 1, (0, 1, 0) is
    // vertex 3 and (1, 1, 0) is vertex 4. The two sheets share vertices 1 and 3, so only vertex 4
    // belongs to the invalid sheet alone.
    const float corners[2][3][3] = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}};
    for (int s = 0; s < 2; ++s) {
        auto& sheet = rd->sheet(s);
        sheet.allocate(3, 1);
        for (int k = 0; k < 3; ++k) sheet.setVertex(k, corners[s][k][0], corners[s][k][1], corners[s][k][2], 0, 0, 1);
        sheet.setTriangle(0, 0, 1, 2);
        sheet.setValid(s == 0);
    }
    // One number per local vertex of each entity, in the entity's own vertex order. The tables
    // leave out 2 on purpose of the layout: a number skipped in the middle is what makes
    // renumbering visible, since dropping only the last vertex would leave the others as they
    // were.
    rd->pointVertexNumbers = {0};
    rd->curveVertexNumbers = {{0, 1}};
    rd->sheetVertexNumbers = {{0, 1, 3}, {1, 3, 4}};
    return rd;
}

TEST(RenderDrawGeom3DAlgoFlat, UnusedVerticesAreDroppedAndTheRestRenumbered) {
    const auto rd = sparseVertices3D();
    // Both outputs start with leftover content of the wrong shape. The exact comparisons below
    // then also show that the call replaces what it finds instead of adding to it.
    Floats xyz{{7}};
    Ints lists{{7}, {7}};
    RenderDrawGeom3DAlgo::getMLRenderData(*rd, xyz, lists);
    // Vertices 0, 1 and 3 are used by the point, the curve and the valid sheet and become columns
    // 0, 1 and 2. Vertex 2 has no user and vertex 4 only the invalid sheet, so neither gets a
    // column. Column 2 is therefore (0, 1, 0), the former vertex 3.
    EXPECT_EQ(xyz, (Floats{{0, 1, 0}, {0, 0, 1}, {0, 0, 0}}));
    // The triangle of sheet 0 has corners 0, 1, 3 in the table and comes out as 0, 1, 2 in rows 5
    // to 7. The triangle rows have one entry although the size function below answers 2, because
    // the invalid sheet is counted there but not listed.
    EXPECT_EQ(lists, (Ints{{0}, {1}, {0}, {1}, {1}, {0}, {1}, {2}, {1}}));
    // All sheets count, valid or not.
    EXPECT_EQ(RenderDrawGeom3DAlgo::getMLRenderTriSize(*rd), 2);
}

// The tables must match the entities they number: each case spoils one.
TEST(RenderDrawGeom3DAlgoFlat, MismatchedVertexTablesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(RenderDrawGeom3D&)> spoil;
    };
    // The cases cover the three ways a table can fail to fit: a wrong number of tables, a wrong
    // length of one table, and a negative number in it. Dropping the last sheet table is refused
    // although it belongs to the invalid sheet, so the number of tables has to match all sheets.
    const Case cases[] = {
        {"no point table", [](RenderDrawGeom3D& r) { r.pointVertexNumbers.clear(); }},
        {"negative point vertex", [](RenderDrawGeom3D& r) { r.pointVertexNumbers[0] = -1; }},
        {"curve tables missing", [](RenderDrawGeom3D& r) { r.curveVertexNumbers.clear(); }},
        {"short curve table", [](RenderDrawGeom3D& r) { r.curveVertexNumbers[0].pop_back(); }},
        {"negative curve vertex", [](RenderDrawGeom3D& r) { r.curveVertexNumbers[0][1] = -3; }},
        {"one sheet table", [](RenderDrawGeom3D& r) { r.sheetVertexNumbers.pop_back(); }},
        {"long valid sheet table", [](RenderDrawGeom3D& r) { r.sheetVertexNumbers[0].push_back(1); }},
        {"negative sheet vertex", [](RenderDrawGeom3D& r) { r.sheetVertexNumbers[0][2] = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh carrier per case, so each refusal comes from the one change just made and not
        // from one left behind by an earlier case.
        auto rd = sparseVertices3D();
        c.spoil(*rd);
        Floats xyz;
        Ints lists;
        expectFailure(expectException([&] { RenderDrawGeom3DAlgo::getMLRenderData(*rd, xyz, lists); }),
                      "Tavrel_assertion_failure", "renderdrawgeom3dalgo");
    }
    // A corner outside its sheet is left out, and so is the vertex only it would use.
    auto rd = sparseVertices3D();
    // The sheet has local vertices 0 to 2, so corner 3 is one too far. The table itself still
    // fits, hence no refusal: the triangle goes, and with it vertex 3, leaving the two vertices
    // that the point and the curve use, at x = 0 and x = 1.
    rd->sheet(0).setTriangle(0, 0, 1, 3);
    Floats xyz;
    Ints lists;
    RenderDrawGeom3DAlgo::getMLRenderData(*rd, xyz, lists);
    EXPECT_TRUE(lists[5].empty() && lists[8].empty());
    EXPECT_EQ(xyz[0], (std::vector<float>{0, 1}));
}

TEST(RenderDrawGeom3DAlgoFlat, PerEntityArraysAreTheCarriers) {
    const algofixture::Solid3DCase c = algofixture::twoCubes();
    // The changes below go to a clone, so the carrier held by the fixture stays as it was built.
    // The cast is needed because clone() is not declared to return this carrier type.
    auto copy = std::dynamic_pointer_cast<RenderDrawGeom3D>(c.rd->clone());
    copy->sheet(3).setValid(false);
    copy->curve(2).setValid(false);
    const RenderDrawGeom3D& rd = *copy;
    // Lists the numbers downwards from n - 1 to 0. Results have to follow the order of the
    // request, and with an ascending list a member that ignored it and ran through the entities in
    // order would pass as well. Entity i is found at position n - 1 - i.
    const auto all = [](int n) {
        std::vector<int> v;
        for (int i = n - 1; i >= 0; --i) v.push_back(i);
        return v;
    };
    Ints elements;
    Floats vertices, normals;

    // For points the answer is the single local index 0 per listed number, and the number itself
    // plays no part: 99 gets the same row as 5. Only the length of the list shapes the output.
    RenderDrawGeom3DAlgo::getRenderElements(rd, 0, {5, 99}, elements);
    EXPECT_EQ(elements, (Ints{{0}, {0}}));
    const std::vector<int> points = all(rd.getNumberOfPoints());
    RenderDrawGeom3DAlgo::getRenderVertices(rd, 0, points, vertices);
    for (std::size_t j = 0; j < points.size(); ++j) {
        const auto& p = rd.getPoint(points[j]);
        EXPECT_EQ(vertices[j], (std::vector<float>{float(p.x), float(p.y), float(p.z)}));
    }

    const std::vector<int> curves = all(rd.getNumberOfCurves());
    RenderDrawGeom3DAlgo::getRenderElements(rd, 1, curves, elements);
    RenderDrawGeom3DAlgo::getRenderVertices(rd, 1, curves, vertices);
    for (std::size_t j = 0; j < curves.size(); ++j) {
        const auto& curve = rd.getCurve(curves[j]);
        // Segments are pairs of vertex indices local to the curve: three vertices give 0 1 1 2.
        // The inner vertices appear twice, once as an end and once as a start. For an invalid
        // curve the loop does not run, so both expected rows stay empty.
        std::vector<int> pairs;
        std::vector<float> xyz;
        for (int k = 0; curve.isValid() && k < curve.getNumberOfVertices(); ++k) {
            if (k > 0) pairs.insert(pairs.end(), {k - 1, k});
            xyz.insert(xyz.end(), {curve.getVertex(k).x, curve.getVertex(k).y, curve.getVertex(k).z});
        }
        EXPECT_EQ(elements[j], pairs) << curves[j];
        EXPECT_EQ(vertices[j], xyz) << curves[j];
    }
    // Curve 2 was made invalid above and sits at n - 1 - 2 = n - 3 in the descending list.
    // Checking it by itself makes sure that the empty case really occurred in the loop.
    EXPECT_TRUE(elements[curves.size() - 3].empty());

    const std::vector<int> sheets = all(rd.getNumberOfSheets());
    RenderDrawGeom3DAlgo::getRenderElements(rd, 2, sheets, elements);
    RenderDrawGeom3DAlgo::getRenderVertices(rd, 2, sheets, vertices);
    RenderDrawGeom3DAlgo::getRenderNormals(rd, sheets, normals);
    for (std::size_t j = 0; j < sheets.size(); ++j) {
        const auto& sheet = rd.getSheet(sheets[j]);
        std::vector<int> triangles;
        std::vector<float> xyz, nxyz;
        if (sheet.isValid()) {
            triangles.assign(sheet.getTriangleArray(), sheet.getTriangleArray() + 3 * sheet.getNumberOfTriangles());
            for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
                const auto& v = sheet.getVertex(k);
                xyz.insert(xyz.end(), {v.x, v.y, v.z});
                nxyz.insert(nxyz.end(), {v.nx, v.ny, v.nz});
            }
        }
        EXPECT_EQ(elements[j], triangles) << sheets[j];
        EXPECT_EQ(vertices[j], xyz) << sheets[j];
        EXPECT_EQ(normals[j], nxyz) << sheets[j];
    }
    // Sheet 3 sits at n - 1 - 3 = n - 4 of the descending list; its triangles and its normals must
    // both be empty.
    EXPECT_TRUE(elements[sheets.size() - 4].empty() && normals[sheets.size() - 4].empty());
}

// Every listed number is checked before anything is written, negative ones too; a dimension
// outside 0 to 2 is refused.
TEST(RenderDrawGeom3DAlgoFlat, PerEntityErrors) {
    const algofixture::Solid3DCase c = algofixture::unitCube();
    const RenderDrawGeom3D& rd = *c.rd;
    Ints elements;
    Floats floats;
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* key;
    };
    // The unit cube has 8 points, 12 curves and 6 sheets, so 8, 12 and 6 are the first numbers out
    // of range. Where a good number precedes the bad one, as in {0, 6}, the checks below would
    // notice data written for sheet 0 before the refusal.
    const Case cases[] = {
        {"curve equal to the count", [&] { RenderDrawGeom3DAlgo::getRenderElements(rd, 1, {0, 12}, elements); },
         "Invalid_function_argument"},
        {"negative sheet", [&] { RenderDrawGeom3DAlgo::getRenderElements(rd, 2, {-1, 0}, elements); },
         "Invalid_function_argument"},
        {"point equal to the count", [&] { RenderDrawGeom3DAlgo::getRenderVertices(rd, 0, {8}, floats); },
         "Invalid_function_argument"},
        {"negative curve", [&] { RenderDrawGeom3DAlgo::getRenderVertices(rd, 1, {-1}, floats); },
         "Invalid_function_argument"},
        {"sheet beyond the count", [&] { RenderDrawGeom3DAlgo::getRenderVertices(rd, 2, {0, 6}, floats); },
         "Invalid_function_argument"},
        {"normals of a negative sheet", [&] { RenderDrawGeom3DAlgo::getRenderNormals(rd, {0, -2}, floats); },
         "Invalid_function_argument"},
        {"normals beyond the sheets", [&] { RenderDrawGeom3DAlgo::getRenderNormals(rd, {6}, floats); },
         "Invalid_function_argument"},
        {"elements of dimension 3", [&] { RenderDrawGeom3DAlgo::getRenderElements(rd, 3, {0}, elements); },
         "Unsupported_dimension"},
        {"vertices of dimension -1", [&] { RenderDrawGeom3DAlgo::getRenderVertices(rd, -1, {0}, floats); },
         "Unsupported_dimension"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A case does not say which of the two outputs it writes, so both get the marker row {4}.
        // After the call the untouched one still shows the marker, and the other must differ from
        // it, which even a one-entry request does because its row is emptied.
        elements.assign(1, {4});
        floats.assign(1, {4});
        expectFailure(expectException(k.call), k.key, "renderdrawgeom3dalgo");
        // The called member sized its output and wrote nothing into it.
        const bool sized = elements != Ints{{4}} || floats != Floats{{4}};
        EXPECT_TRUE(sized);
        for (const auto& e : elements) EXPECT_TRUE(e.empty() || e == std::vector<int>{4});
        for (const auto& f : floats) EXPECT_TRUE(f.empty() || f == std::vector<float>{4});
    }
}

// ---------------------------------------------------------------------------------------------
// 2-D

// The square with a hole: points 0 .. 7, curve 0's interior vertex (2, 0) as point 8, the face
// vertex (0.5, 2) that matches nothing as point 9; every other face vertex reuses a number.
TEST(RenderDrawGeom2DAlgoFlat, FaceVerticesReusePointsAndCurveInteriors) {
    const auto rd = algofixture::squareWithHole2D();
    Floats xy;
    Ints lists;
    RenderDrawGeom2DAlgo::getMLRenderData(*rd, xy, lists);
    EXPECT_EQ(xy, (Floats{{0, 4, 4, 0, 1, 3, 3, 1, 2, 0.5f}, {0, 0, 4, 4, 1, 1, 3, 3, 0, 2}}));
    ASSERT_EQ(lists.size(), 9u);
    EXPECT_EQ(lists[0], (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(lists[1], (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Curve 0 runs through its interior point; curve 2's row lists its end first; two-vertex
    // curves are one segment from start to end.
    EXPECT_EQ(lists[2], (std::vector<int>{0, 8, 1, 2, 3, 4, 6, 6, 5}));
    EXPECT_EQ(lists[3], (std::vector<int>{8, 1, 2, 3, 0, 7, 7, 5, 4}));
    EXPECT_EQ(lists[4], (std::vector<int>{1, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Face vertex k is point number[k].
    const int number[10] = {8, 1, 2, 3, 0, 4, 5, 6, 7, 9};
    // The flat triangle array holds 33 vertex numbers local to the face, for 11 triangles. Passing
    // each through the table above gives the point number expected in rows 5 to 7.
    const int* t = rd->getFace(0).getTriangleArray();
    for (int i = 0; i < 11; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(lists[5 + at(k)].at(at(i)), number[t[3 * i + k]]) << i;
    EXPECT_EQ(lists[8], std::vector<int>(11, 1));
    // Counts the 8 points of the carrier only, although the coordinate rows have 10 columns: the
    // interior point of curve 0 and the unmatched face vertex are extra. The 9 segments are two
    // for curve 0 and one for each of the other seven curves.
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMLRenderVtxSize(*rd), 8);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMLRenderEdgSize(*rd), 9);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMLRenderTriSize(*rd), 11);
}

// One face whose vertices all lie at the origin, next to points 0 (0, 0) and 1 (1, 0); a second
// face without vertices but with a triangle; curve 0 closed at point 1.
std::shared_ptr<qndatacarrier::RenderGeom2D> originFace2D() {
    auto rd = std::make_shared<qndatacarrier::RenderGeom2D>();
    rd->allocate(2, 1, 2);
    rd->point(0) = {0, 0};
    rd->point(1) = {1, 0};
    auto& curve = rd->curve(0);
    // Gives the vertices (1, 0), (2, 1), (1, 0): first and last coincide, which closes the curve,
    // and only (2, 1) is interior. One adjacent point is enough here, as point 1 is both the start
    // and the end.
    for (const float x : {1.0f, 2.0f, 1.0f}) curve.appendVertex(x, x == 2.0f ? 1.0f : 0.0f);
    curve.setValid(true);
    rd->setCurveToPointAdjacent({row({{1, 1}})});
    rd->face(0).allocate(3, 1);
    rd->face(0).setTriangle(0, 0, 1, 2);
    rd->face(0).setValid(true);
    rd->face(1).allocate(0, 1);
    // Point 0 is entered twice with opposite orientations, and the curve row below names curve 7
    // although there is only curve 0. Both are there to be passed over by the conversion.
    rd->setFaceToPointAdjacent({row({{0, 1}, {1, 1}, {0, -1}}), row({})});
    rd->setFaceToCurveAdjacent({row({{0, 1}, {7, 1}}), row({})});
    return rd;
}

// The origin face still gets cells: its vertices are point 0, the other point stays apart. The
// point listed twice and the curve number beyond the curves change nothing; the second face's
// triangle leaves zeros at the end.
TEST(RenderDrawGeom2DAlgoFlat, FaceAtTheOriginAndClosedCurve) {
    const auto rd = originFace2D();
    Floats xy;
    Ints lists;
    RenderDrawGeom2DAlgo::getMLRenderData(*rd, xy, lists);
    // Columns 0 and 1 are the two points and column 2 is the interior vertex (2, 1) of the curve.
    // The three face vertices add no column, since each falls on point 0. The curve then runs 1 to
    // 2 and back from 2 to 1.
    EXPECT_EQ(xy, (Floats{{0, 1, 2}, {0, 0, 1}}));
    EXPECT_EQ(lists[2], (std::vector<int>{1, 2}));
    EXPECT_EQ(lists[3], (std::vector<int>{2, 1}));
    EXPECT_EQ(lists[4], (std::vector<int>{1, 1}));
    EXPECT_EQ(lists[5], (std::vector<int>{0, 0}));
    EXPECT_EQ(lists[7], (std::vector<int>{0, 0}));
    // Only this row tells the two triangles apart. The corner rows read 0 for both, once as point
    // 0 and once as unfilled space; a face number of 0 cannot be a real face, as the numbers start
    // at 1.
    EXPECT_EQ(lists[8], (std::vector<int>{1, 0}));
}

TEST(RenderDrawGeom2DAlgoFlat, DegenerateRenderDataIsRefused) {
    struct Case {
        const char* what;
        std::function<void(qndatacarrier::RenderGeom2D&)> spoil;
    };
    // The first two cases put two points that need separate numbers at one position: both points
    // at the origin, or point 0 on the curve's interior vertex (2, 1). The third names point 5 of
    // a carrier with two points, which leaves the curve with no end point.
    const Case cases[] = {
        {"two points in one place", [](auto& r) { r.point(1) = {0, 0}; }},
        {"a curve interior point on a point", [](auto& r) { r.point(0) = {2, 1}; }},
        {"a curve without end points", [](auto& r) { r.setCurveToPointAdjacent({row({{5, 1}})}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rd = originFace2D();
        c.spoil(*rd);
        Floats xy;
        Ints lists;
        expectFailure(expectException([&] { RenderDrawGeom2DAlgo::getMLRenderData(*rd, xy, lists); }),
                      "Tavrel_assertion_failure", "renderdrawgeom2dalgo");
    }
}

TEST(RenderDrawGeom2DAlgoFlat, PerEntityArraysAndErrors) {
    auto rd = algofixture::squareWithHole2D();
    rd->curve(3).setValid(false);
    Ints elements;
    Floats vertices;
    RenderDrawGeom2DAlgo::getRenderElements(*rd, 0, {9}, elements);
    EXPECT_EQ(elements, (Ints{{0}}));
    RenderDrawGeom2DAlgo::getRenderVertices(*rd, 0, {6, 0}, vertices);
    EXPECT_EQ(vertices, (Floats{{3, 3}, {0, 0}}));
    // Curve 0 has an interior vertex and so two index pairs, curve 1 has one, and curve 3, made
    // invalid above, keeps its place in the answer with an empty row.
    RenderDrawGeom2DAlgo::getRenderElements(*rd, 1, {0, 1, 3}, elements);
    EXPECT_EQ(elements, (Ints{{0, 1, 1, 2}, {0, 1}, {}}));
    RenderDrawGeom2DAlgo::getRenderVertices(*rd, 1, {0, 3}, vertices);
    EXPECT_EQ(vertices, (Floats{{0, 0, 2, 0, 4, 0}, {}}));
    const auto& face = rd->getFace(0);
    RenderDrawGeom2DAlgo::getRenderElements(*rd, 2, {0}, elements);
    // 33 is three indices for each of the 11 triangles; the 20 below is an x and a y for each of
    // the 10 face vertices.
    EXPECT_EQ(elements[0], std::vector<int>(face.getTriangleArray(), face.getTriangleArray() + 33));
    RenderDrawGeom2DAlgo::getRenderVertices(*rd, 2, {0}, vertices);
    EXPECT_EQ(vertices[0], std::vector<float>(face.getVertexArray(), face.getVertexArray() + 20));
    rd->face(0).setValid(false);
    RenderDrawGeom2DAlgo::getRenderVertices(*rd, 2, {0}, vertices);
    EXPECT_EQ(vertices, (Floats{{}}));

    struct Case {
        const char* what;
        std::function<void()> call;
        const char* key;
    };
    const Case cases[] = {
        {"face equal to the count", [&] { RenderDrawGeom2DAlgo::getRenderElements(*rd, 2, {1}, elements); },
         "Invalid_function_argument"},
        {"negative curve", [&] { RenderDrawGeom2DAlgo::getRenderElements(*rd, 1, {-1}, elements); },
         "Invalid_function_argument"},
        {"point beyond the count", [&] { RenderDrawGeom2DAlgo::getRenderVertices(*rd, 0, {8}, vertices); },
         "Invalid_function_argument"},
        {"negative face", [&] { RenderDrawGeom2DAlgo::getRenderVertices(*rd, 2, {-1}, vertices); },
         "Invalid_function_argument"},
        {"elements of dimension 3", [&] { RenderDrawGeom2DAlgo::getRenderElements(*rd, 3, {0}, elements); },
         "Unsupported_dimension"},
        {"vertices of dimension 3", [&] { RenderDrawGeom2DAlgo::getRenderVertices(*rd, 3, {0}, vertices); },
         "Unsupported_dimension"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        expectFailure(expectException(k.call), k.key, "renderdrawgeom2dalgo");
    }
}

// ---------------------------------------------------------------------------------------------
// 1-D

// Points x = 0, 2, 5, 6; curve 0's interior vertex 1 and curve 1's 3.5 become points 4 and 5;
// curve 1's row lists its end first. The invalid curve 2 counts in the size and leaves its two
// segments as zeros at the end.
TEST(RenderDrawGeom1DAlgoFlat, InvalidCurveLeavesTrailingZeros) {
    const auto rd = algofixture::threeCurves1D();
    Floats x;
    Ints lists{{3}};
    RenderDrawGeom1DAlgo::getMLRenderData(*rd, x, lists);
    EXPECT_EQ(x, (Floats{{0, 2, 5, 6, 1, 3.5f}}));
    // Only five rows, as there are no triangles in 1-D. Curve 0 runs 0, 4, 1 and curve 1 runs 2,
    // 5, 1, that is x = 5, 3.5, 2. The zeros at the end can be told from real segments by the last
    // row, where curve numbers start at 1.
    EXPECT_EQ(lists, (Ints{{0, 1, 2, 3}, {1, 2, 3, 4}, {0, 4, 2, 5, 0, 0}, {4, 1, 5, 1, 0, 0}, {1, 1, 2, 2, 0, 0}}));
    EXPECT_EQ(RenderDrawGeom1DAlgo::getMLRenderVtxSize(*rd), 4);
    EXPECT_EQ(RenderDrawGeom1DAlgo::getMLRenderEdgSize(*rd), 6);
    // A curve without vertices adds no segment (rather than taking one away).
    rd->curve(2).clear();
    EXPECT_EQ(RenderDrawGeom1DAlgo::getMLRenderEdgSize(*rd), 4);
}

// Only points are served: their numbers are checked before the dimension is looked at.
TEST(RenderDrawGeom1DAlgoFlat, PerEntityArraysAndErrors) {
    const auto rd = algofixture::threeCurves1D();
    Ints elements;
    Floats vertices;
    RenderDrawGeom1DAlgo::getRenderElements(*rd, 0, {7, 1}, elements);
    EXPECT_EQ(elements, (Ints{{0}, {0}}));
    RenderDrawGeom1DAlgo::getRenderVertices(*rd, 0, {3, 1}, vertices);
    EXPECT_EQ(vertices, (Floats{{6}, {2}}));
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* key;
    };
    // Number 1 is a valid point, so the request for curve 1 gets as far as the dimension and fails
    // there. Number 4 is one past the four points and fails on the number first, although the
    // dimension is just as wrong.
    const Case cases[] = {
        {"elements of curves", [&] { RenderDrawGeom1DAlgo::getRenderElements(*rd, 1, {0}, elements); },
         "Unsupported_dimension"},
        {"vertices of curve 1", [&] { RenderDrawGeom1DAlgo::getRenderVertices(*rd, 1, {1}, vertices); },
         "Unsupported_dimension"},
        {"curve number beyond the points", [&] { RenderDrawGeom1DAlgo::getRenderVertices(*rd, 1, {4}, vertices); },
         "Invalid_function_argument"},
        {"negative point", [&] { RenderDrawGeom1DAlgo::getRenderVertices(*rd, 0, {-1}, vertices); },
         "Invalid_function_argument"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        expectFailure(expectException(k.call), k.key, "renderdrawgeom1dalgo");
    }
    // The output is sized before the dimension is refused.
    elements.clear();
    expectException([&] { RenderDrawGeom1DAlgo::getRenderElements(*rd, 2, {0, 1}, elements); });
    EXPECT_EQ(elements, (Ints{{}, {}}));
}

// ---------------------------------------------------------------------------------------------
// Concurrent readers of one carrier

// Everything the racing members answer on the holed block, flattened into one list of numbers.
std::vector<double> raceAnswers(const RenderDrawGeom3D& rd) {
    std::vector<double> out;
    std::vector<int> sheets;
    for (int s = 0; s < rd.getNumberOfSheets(); ++s) sheets.push_back(s);
    bool valid = false;
    out.push_back(RenderDrawGeom3DAlgo::getMeasure(rd, 3, {0}, valid));
    out.push_back(valid);
    out.push_back(RenderDrawGeom3DAlgo::getMeasure(rd, 2, sheets, valid));
    std::vector<int> hits;
    for (double r : {0.5, 1.2, 3.0}) RenderDrawGeom3DAlgo::findEntitiesInBall(rd, {2, 2, 1}, r, 3, false, {0, 0}, hits);
    RenderDrawGeom3DAlgo::findEntitiesInBall(rd, {-1, -1, -1}, 0.5, 3, false, {0}, hits);
    out.insert(out.end(), hits.begin(), hits.end());
    // Marks the end of the hits. The number of hits can vary, and entity numbers are not negative,
    // so -1 keeps a lost or extra hit from being confused with the values that follow.
    out.push_back(-1);
    std::vector<double> closest;
    // The 40 probe points lie on a slanted line from (-0.5, 0.3, -0.2) to (4.57, 3.81, 2.53). Each
    // adds its solid answer, its closest-point result and the coordinates of that closest point.
    for (int i = 0; i < 40; ++i) {
        const std::vector<double> p{-0.5 + 0.13 * i, 0.3 + 0.09 * i, -0.2 + 0.07 * i};
        out.push_back(RenderDrawGeom3DAlgo::pointInSolid(rd, p, 0));
        out.push_back(RenderDrawGeom3DAlgo::findClosestPoint(rd, p, sheets, closest));
        out.insert(out.end(), closest.begin(), closest.end());
    }
    Floats xyz;
    Ints lists;
    RenderDrawGeom3DAlgo::getMLRenderData(rd, xyz, lists);
    for (const auto& r : xyz) out.insert(out.end(), r.begin(), r.end());
    for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
    qndatacarrier::RenderDrawProj2D plane;
    Array<double, 2> w(3, 3);
    // Each inner array is one column of w, not a row: w(i, c) is columns[c][i], so column 1 reads
    // (1, 0, 1). The last row of w is therefore all ones.
    const double columns[3][3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) w(i, c) = columns[c][i];
    RenderDrawGeom3DAlgo::createRenderPlane(rd, w, true, true, true, false, {}, {}, plane);
    for (int i = 0; i < plane.getNumberOfPoints(); ++i)
        out.insert(out.end(), {plane.getPoint(i).x, plane.getPoint(i).y, double(plane.getPointType(i))});
    for (int c = 0; c < plane.getNumberOfCurves(); ++c) {
        out.push_back(plane.getCurveType(c));
        for (int k = 0; k < plane.getCurve(c).getNumberOfVertices(); ++k)
            out.insert(out.end(), {plane.getCurve(c).getVertex(k).x, plane.getCurve(c).getVertex(k).y});
    }
    return out;
}

// The argument and the result of one thread. The carrier is only pointed to and must outlive the
// threads, which the fixture in the test guarantees by staying in scope past the joins. Three
// answers per thread lengthen the time in which the threads overlap.
struct RaceRun {
    const RenderDrawGeom3D* rd;
    std::vector<double> answers[3];
};

// Eight threads ask the same questions of one carrier, each into its own outputs, and get the
// answers of one thread alone.
TEST(RenderDrawAlgoRace, EightThreadsGetTheSerialAnswers) {
    const algofixture::Solid3DCase c = algofixture::holedBlock();
    const std::vector<double> expected = raceAnswers(*c.rd);
    ASSERT_GT(expected.size(), 200u);
    // Sized once before any thread starts, because each thread keeps a pointer to its element and
    // a later reallocation would leave it dangling.
    std::vector<RaceRun> runs(8, RaceRun{c.rd.get(), {}});
    std::vector<pthread_t> threads(8);
    for (std::size_t i = 0; i < threads.size(); ++i)
        ASSERT_EQ(pthread_create(&threads[i], nullptr,
                                 [](void* arg) -> void* {
                                     auto* run = static_cast<RaceRun*>(arg);
                                     for (auto& a : run->answers) a = raceAnswers(*run->rd);
                                     return nullptr;
                                 },
                                 &runs[i]),
                  0);
    // Joining comes before the comparison: it makes the answers written by the threads visible
    // here and ends their use of runs and of the carrier.
    for (pthread_t t : threads) pthread_join(t, nullptr);
    // The doubles are compared exactly, with no tolerance: the same arithmetic on the same
    // unchanged data gives the same bits. A NaN among the answers would fail too, since it does
    // not equal itself.
    for (const RaceRun& run : runs)
        for (const auto& a : run.answers) EXPECT_EQ(a, expected);
}

}  // namespace
