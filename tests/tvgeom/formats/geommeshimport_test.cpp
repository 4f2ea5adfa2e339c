// Tests of qngeom::GeomMeshImport on small hand-made meshes.
#include "geommeshimport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "catchexception.h"
#include "geom3.h"
#include "meshimporttables.h"
#include "runtestutil.h"
#include "tvtavrelgeom.h"

namespace {

using meshtables::Importer;
using meshtables::Mesh;
using IntVec = qngeom::GeomMeshImport::IntVec;

// Copies the importer's vector type into a std::vector, so that EXPECT_EQ can compare it with a
// literal list and print both on failure.
std::vector<int> vec(const IntVec& v) { return std::vector<int>(v.begin(), v.end()); }

// The edge elements as point pairs, smaller first.
std::set<std::pair<int, int>> edgePairs(const Importer& imp) {
    // A set hides an edge element that occurs twice, so a test that cares about repeats has to
    // check the number of elements separately, as the box test does with getDomEdg().size().
    std::set<std::pair<int, int>> s;
    const auto& e = imp.getElemEdg();
    for (size_t i = 0; i < e[0].size(); ++i) s.emplace(std::min(e[0][i], e[1][i]), std::max(e[0][i], e[1][i]));
    return s;
}

int curveCount(const Importer& imp) {
    // Derived from the highest curve number, so it equals the number of curves only while they are
    // numbered from 0 without gaps. The empty case is handled first because max_element would
    // return end(), which must not be dereferenced.
    const auto& d = imp.getDomEdg();
    return d.empty() ? 0 : *std::max_element(d.begin(), d.end()) + 1;
}

// Reads back what an import reported to its RunInfo. The run must be the one whose info was passed
// to the import.
std::vector<std::string> messages(qnutil::RunInfo& info) {
    qnvec::Vector<qnbase::UString> m;
    info.getMessages(m);
    std::vector<std::string> out;
    for (const auto& s : m) {
        std::string t;
        s.getAsciiString(t);
        out.push_back(t);
    }
    return out;
}

bool anyContains(const std::vector<std::string>& msgs, const std::string& text) {
    // A substring match, so a test can look for a key together with the start of its parameters,
    // as in "...faces#13", without spelling out the whole message.
    return std::any_of(msgs.begin(), msgs.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

// The reference case for the partition: faces, vertices, curves and edge elements are known in
// full, then the same mesh is imported with parameters to show that they do not alter the faces.
TEST(GeomMeshImport, BoxGivesSixPlanarFacesEightVerticesTwelveCurves) {
    Importer imp;
    imp.meshData(meshtables::box(), meshtables::importOptions(false));
    // Equal areas: the seeds run from the highest index down, one side per face.
    EXPECT_EQ(vec(imp.getDomTri()), std::vector<int>({5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0}));
    EXPECT_EQ(vec(imp.getElemVtx()[0]), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(curveCount(imp), 12);
    // With 12 curves counted above, 12 elements mean that each curve consists of a single edge
    // element.
    EXPECT_EQ(imp.getDomEdg().size(), 12u);
    // The pairs are the point numbers that differ in exactly one bit: by 1 in the first four, by 2
    // in the next four, by 4 in the last four.
    const std::set<std::pair<int, int>> cubeEdges = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    EXPECT_EQ(edgePairs(imp), cubeEdges);
    // Every side is bounded by 4 curves.
    const auto& tri = imp.getElemTri();
    // Gathers the corner points of a face from its triangles. A cube edge bounds the face exactly
    // when both its ends are among them; the diagonal shared by the two triangles is not in
    // cubeEdges and so is not counted.
    for (int f = 0; f < 6; ++f) {
        std::set<int> pts;
        for (size_t t = 0; t < 12; ++t)
            if (imp.getDomTri()[t] == f)
                for (int c = 0; c < 3; ++c) pts.insert(tri[c][t]);
        int bounding = 0;
        for (const auto& [a, b] : cubeEdges) bounding += pts.count(a) && pts.count(b);
        EXPECT_EQ(bounding, 4) << "face " << f;
    }
    EXPECT_EQ(vec(imp.getUdTri()[0]), std::vector<int>(12, 0));
    // With faceparam off the six parameter lists, u and v for each of three corners, still exist
    // but hold nothing.
    for (size_t k = 0; k < 6; ++k) EXPECT_TRUE(imp.getParTri()[k].empty());
    EXPECT_FALSE(imp.hasParameterizedFaces());
    // Parameters leave the partition as it is.
    Importer withParams;
    withParams.meshData(meshtables::box(), meshtables::importOptions(true));
    EXPECT_EQ(withParams.getDomTri(), imp.getDomTri());
    EXPECT_TRUE(withParams.hasParameterizedFaces());
}

// A true flag in keep asks for that face to stay whole. The first half shows this with parameters
// off; the second shows that parameters take precedence, since a closed box has no single flat
// parameter domain.
TEST(GeomMeshImport, KeptBoxIsOneFaceUnlessParametersCutIt) {
    const Mesh box = meshtables::box();
    {
        Importer imp;
        qnvec::TvBoolVector keep(1, true);
        imp.analyzeTriangles(box, keep, meshtables::importOptions(false));
        EXPECT_EQ(vec(imp.getDomTri()), std::vector<int>(12, 0));
        // The vertex table has one row even when no vertex is found, so the row count is asserted
        // before row 0 is read. A closed surface made of one face has no border, hence no vertices
        // and no edge elements.
        ASSERT_EQ(imp.getElemVtx().size(), 1u);
        EXPECT_TRUE(imp.getElemVtx()[0].empty());
        EXPECT_TRUE(imp.getDomEdg().empty());
        EXPECT_EQ(keep.size(), 1u);
    }
    Importer imp;
    qnvec::TvBoolVector keep(1, true);
    imp.analyzeTriangles(box, keep, meshtables::importOptions(true));
    // The pieces are the six sides; the first keeps the face number 0.
    std::set<int> faces(imp.getDomTri().begin(), imp.getDomTri().end());
    EXPECT_EQ(faces, std::set<int>({0, 1, 2, 3, 4, 5}));
    // Triangle 11 gets number 0 because seeds are taken from the highest index down, so its side
    // is the first piece. The box lists the two triangles of a side one after the other, which the
    // loop below relies on.
    EXPECT_EQ(imp.getDomTri()[11], 0);
    for (int t = 0; t < 12; t += 2) EXPECT_EQ(imp.getDomTri()[t], imp.getDomTri()[t + 1]);
    EXPECT_EQ(imp.getElemVtx()[0].size(), 8u);
    EXPECT_EQ(curveCount(imp), 12);
}

// The band's two rims are smooth enough to have no corner, so each rim must become a closed curve
// that starts at some point without that point turning into a vertex.
TEST(GeomMeshImport, OpenBandKeptWholeHasTwoClosedCurvesWithoutVertices) {
    Importer imp;
    qnvec::TvBoolVector keep(1, true);
    imp.analyzeTriangles(meshtables::band(8), keep, meshtables::importOptions(false));
    EXPECT_TRUE(imp.getElemVtx()[0].empty());
    ASSERT_EQ(curveCount(imp), 2);
    const auto& e = imp.getElemEdg();
    const auto& d = imp.getDomEdg();
    const auto& p = imp.getParEdg();
    for (int c = 0; c < 2; ++c) {
        // Collects the elements of one curve in table order. The checks below need that order to
        // be the order along the curve, not just the right set of elements.
        std::vector<size_t> elems;
        for (size_t i = 0; i < d.size(); ++i)
            if (d[i] == c) elems.push_back(i);
        ASSERT_EQ(elems.size(), 8u);
        // A closed chain with cumulative arc lengths.
        EXPECT_EQ(e[0][elems.front()], e[1][elems.back()]);
        EXPECT_DOUBLE_EQ(p[0][elems.front()], 0.0);
        for (size_t k = 1; k < elems.size(); ++k) {
            EXPECT_EQ(e[0][elems[k]], e[1][elems[k - 1]]);
            EXPECT_DOUBLE_EQ(p[0][elems[k]], p[1][elems[k - 1]]);
        }
        // The last end parameter is the length of the rim: 8 chords of a unit circle, each
        // spanning 45 degrees and so 2 sin(pi/8) long, about 6.123 together.
        EXPECT_NEAR(p[1][elems.back()], 16 * std::sin(M_PI / 8), 1e-12);
    }
}

TEST(GeomMeshImport, FlatSquareHasFourCornersAndUnitParameters) {
    Importer imp;
    imp.meshData(meshtables::square(), meshtables::importOptions(true));
    EXPECT_EQ(vec(imp.getDomTri()), std::vector<int>({0, 0}));
    EXPECT_EQ(vec(imp.getElemVtx()[0]), std::vector<int>({0, 1, 2, 3}));
    EXPECT_EQ(curveCount(imp), 4);
    const auto& par = imp.getParTri();
    const auto& tri = imp.getElemTri();
    double uMin = 1e9, uMax = -1e9, vMin = 1e9, vMax = -1e9;
    const Mesh sq = meshtables::square();
    for (int t = 0; t < 2; ++t) {
        // Rows 2c and 2c+1 of the parameter table hold u and v of corner c, so the even rows go to
        // u and the odd rows to v.
        const double u[3] = {par[0][t], par[2][t], par[4][t]}, v[3] = {par[1][t], par[3][t], par[5][t]};
        // Twice the signed area in the parameter plane. It must be positive, so the parameters
        // keep the orientation of the triangle and do not mirror it.
        EXPECT_GT((u[1] - u[0]) * (v[2] - v[0]) - (v[1] - v[0]) * (u[2] - u[0]), 0) << "triangle " << t;
        for (int c = 0; c < 3; ++c) {
            uMin = std::min(uMin, u[c]);
            uMax = std::max(uMax, u[c]);
            vMin = std::min(vMin, v[c]);
            vMax = std::max(vMax, v[c]);
            // Parameter distances are the 3-D distances (the side is 1).
            const int c1 = (c + 1) % 3;
            const auto& a = sq.pts[tri[c][t]];
            const auto& b = sq.pts[tri[c1][t]];
            EXPECT_NEAR(std::hypot(u[c1] - u[c], v[c1] - v[c]), std::hypot(a[0] - b[0], a[1] - b[1]), 1e-12);
        }
    }
    // Equal distances alone would allow any rotation. An extent of 1 also demands that the square
    // lies along the axes; turned by 45 degrees it would measure about 1.414.
    EXPECT_NEAR(std::max(uMax - uMin, vMax - vMin), 1.0, 1e-12);
}

// Joins two boxes into one mesh and gives them the domains 0 and 2, to see how new face numbers
// are handed out when the numbers given have a gap.
TEST(GeomMeshImport, DomainNumbersPartitionEachSolidOnItsOwn) {
    Mesh two = meshtables::box();
    const Mesh second = meshtables::box(3);
    for (const auto& p : second.pts) two.pts.push_back(p);
    // The first box takes up the points 0 to 7, so the corner indices of the second move up by 8.
    for (const auto& t : second.tris) two.tris.push_back({t[0] + 8, t[1] + 8, t[2] + 8});
    IntVec domains(24, 0);
    std::fill(domains.begin() + 12, domains.end(), 2);
    Importer imp;
    qnutil::RunInfo info;
    runtest::ActiveRun run;
    qnutil::RunLog log(run.info, "import", false, true, false);
    // Not const, because createMeshData may shorten the triangle list and the domain list it is
    // given, as the duplicates test shows.
    Array<int, 2> tris = meshtables::elemArray(two.tris);
    imp.createMeshData(meshtables::pointArray(two.pts), tris, domains, meshtables::importOptions(false), run.info,
                       log, 1);
    // Groups 0, 1 (empty) and 2; further faces numbered from 3.
    EXPECT_EQ(vec(imp.getDomTri()), std::vector<int>({7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 0, 0, 12, 12, 11, 11, 10, 10,
                                                      9, 9, 8, 8, 2, 2}));
    // Within each domain the first piece keeps the given number: domain 0 becomes 0 and 3 to 7,
    // domain 2 becomes 2 and 8 to 12. That is 12 faces in use, but the message below says 13,
    // since the unused number 1 counts too.
    EXPECT_EQ(imp.getElemVtx()[0].size(), 16u);
    EXPECT_EQ(curveCount(imp), 24);
    EXPECT_TRUE(anyContains(messages(run.info), "Partitioned_boundary_mesh_into_X_faces#13"));
}

TEST(GeomMeshImport, SmallFaceMergesIntoItsNeighbourWithinTheAngleLimit) {
    // A unit square and a tiny triangle on its side y = 0, tilted out of its plane: the
    // partition makes it a face of its own, far below a hundredth of the mean face area.
    struct Case {
        const char* name;
        // The angle in radians between the plane of the square and that of the tiny triangle.
        double tilt;
        bool faceParam;
        double cleanup;
        // The expected face of each triangle: the two halves of the square first, then the tiny
        // one.
        std::vector<int> domTri;
    };
    // With neighangle at 0.35 the limit for parameters is acos(0.8 * 0.939), about 0.72. A tilt of
    // 0.1 lies within it and 0.8 beyond, so the same steep triangle stays apart with parameters
    // and merges without them.
    const std::vector<Case> cases = {
        {"merged", 0.1, true, 0.01, {0, 0, 0}},
        {"clean-up off", 0.1, true, 0.0, {0, 0, 1}},
        // With parameters the neighbour must lie within acos(0.8 cos(neighangle)).
        {"too steep for parameters", 0.8, true, 0.01, {0, 0, 1}},
        {"any angle without parameters", 0.8, false, 0.01, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = meshtables::square();
        // The apex lies 0.001 outside the side and 0.001 tan(tilt) above it, which makes the angle
        // between the planes exactly the tilt. At 0.1 the area is about 0.0005, against a limit of
        // about 0.005, a hundredth of the mean of the two face areas.
        m.pts.push_back({0.5, -0.001, 0.001 * std::tan(c.tilt)});
        m.tris.push_back({1, 0, 4});
        qnbase::Prop opts = meshtables::importOptions(c.faceParam);
        opts.setDouble("facecleanup", c.cleanup);
        Importer imp;
        qnvec::TvBoolVector keep;
        imp.analyzeTriangles(m, keep, opts);
        EXPECT_EQ(vec(imp.getDomTri()), c.domTri);
        // keep goes in empty and comes back with one flag per face. The last triangle has the
        // highest face number in every case here, so its number plus one is the face count.
        EXPECT_EQ(keep.size(), static_cast<size_t>(c.domTri.back() + 1));
        if (c.domTri.back() == 0) {
            // The tiny triangle turns no corner at its apex.
            EXPECT_EQ(vec(imp.getElemVtx()[0]), std::vector<int>({0, 1, 2, 3}));
            EXPECT_EQ(curveCount(imp), 4);
        }
    }
}

TEST(GeomMeshImport, QuadrilateralReversedWithItsNeighbourComesOutAsCorners0213) {
    // A unit square quadrilateral and a larger triangle of the opposite orientation on its
    // side x = 1: the triangle is the seed, so both halves are reversed once.
    const Mesh m{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {3, 0.5, 0}}, {{1, 3, 4}}};
    Importer imp;
    qnutil::RunInfo info;
    qnutil::RunLog log(info, "import", false, true, false);
    qnvec::TvBoolVector keep;
    std::map<int, int> origin;
    const std::vector<std::array<int, 4>> quads = {{0, 1, 2, 3}};
    imp.analyze(meshtables::pointArray(m.pts), meshtables::elemArray(m.tris), IntVec(), {}, {{0}, {1}},
                Array<double, 2>(), meshtables::elemArray(quads), IntVec(), {}, {{0}, {1}}, Array<double, 2>(), keep,
                origin, meshtables::importOptions(false), info, log, 0, 1);
    const auto& q = imp.getElemQuad();
    // Reversal swaps the two middle corners: 0, 2, 1, 3 is run around as 0, 2, 3, 1. Reversing the
    // halves separately, or twice, would not give this order.
    EXPECT_EQ((std::vector<int>{q[0][0], q[1][0], q[2][0], q[3][0]}), std::vector<int>({0, 2, 1, 3}));
    // The side values went in as 0 and 1. They come out exchanged, because turning the element
    // over also swaps its two sides.
    EXPECT_EQ(imp.getUdQuad()[0][0], 1);
    EXPECT_EQ(imp.getUdQuad()[1][0], 0);
    EXPECT_EQ(vec(imp.getDomQuad()), std::vector<int>({0}));
    // At corners 1 and 3 the border bends by atan(0.5 / 2), about 14 degrees, while it turns by 90
    // degrees at 0 and 2 and far more at the tip 4.
    EXPECT_EQ(vec(imp.getDomTri()), std::vector<int>({0}));
    // Corners 1 and 3 turn by less than the corner limit.
    EXPECT_EQ(vec(imp.getElemVtx()[0]), std::vector<int>({0, 2, 4}));
}

TEST(GeomMeshImport, QuadrilateralDiagonalSharedByTrianglesFails) {
    // Both triangles use the side 1-2, a diagonal of the quadrilateral and not one of its sides.
    // One rises above the centre and the other drops below it, so neither lies in the
    // quadrilateral itself.
    const Mesh m{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5, 0.5, 1}, {0.5, 0.5, -1}},
                 {{1, 2, 4}, {2, 1, 5}}};
    Importer imp;
    qnutil::RunInfo info;
    qnutil::RunLog log(info, "import", false, true, false);
    qnvec::TvBoolVector keep;
    std::map<int, int> origin;
    const std::vector<std::array<int, 4>> quads = {{0, 1, 2, 3}};
    const qnbase::Exception e = expectException([&] {
        imp.analyze(meshtables::pointArray(m.pts), meshtables::elemArray(m.tris), IntVec(), {}, {}, Array<double, 2>(),
                    meshtables::elemArray(quads), IntVec(), {}, {}, Array<double, 2>(), keep, origin,
                    meshtables::importOptions(false), info, log, 0, 1);
    });
    EXPECT_EQ(e.getMessage(0), "Mesh_to_import_is_invalid");
    EXPECT_EQ(e.getDetail(0),
              "Quad element coincides with two triangle elements. The mesh to import must be conforming.\n"
              "For example, it is not allowed to have hexahedra connected to tetrahedra.");
    EXPECT_EQ(e.getFile(0), "geommeshimport");
    // The failed import leaves the element table empty, so a caller that catches the exception
    // does not find a half-built mesh.
    EXPECT_TRUE(imp.getElemTri().empty());
}

TEST(GeomMeshImport, EmptyMeshIsOneEmptyFace) {
    Importer imp;
    runtest::ActiveRun run;
    qnutil::RunLog log(run.info, "import", false, true, false);
    // Three rows for the corners and no columns: an empty mesh still has the shape of a triangle
    // list.
    Array<int, 2> tris(3, 0);
    IntVec domains;
    imp.createMeshData(Array<double, 2>(3, 0), tris, domains, meshtables::importOptions(true), run.info, log, 1);
    // A mesh without triangles still counts as one face, and that count has a message key of its
    // own in place of the one with X.
    EXPECT_TRUE(anyContains(messages(run.info), "Partitioned_boundary_mesh_into_1_face"));
    EXPECT_EQ(imp.getElemVtx().size(), 1u);
    EXPECT_TRUE(imp.getElemVtx()[0].empty());
    for (const auto& l : imp.getElemTri()) EXPECT_TRUE(l.empty());
    EXPECT_TRUE(imp.getDomTri().empty());
    EXPECT_TRUE(imp.getDomEdg().empty());
}

// Two kinds of singular triangle are told apart: one that repeats a point index is left out of the
// mesh, while one with three distinct points on a line stays in and is only reported.
TEST(GeomMeshImport, SingularTrianglesAreSkippedOrCounted) {
    struct Case {
        std::vector<std::array<int, 3>> extra;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {{{5, 5, 7}}, "Ignoring 1 singular triangle."},
        {{{5, 5, 7}, {6, 7, 7}}, "Ignoring 2 singular triangles."},
        // Distinct but collinear points: kept and counted.
        {{{0, 1, 8}}, "There are 1 singular triangles."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        Mesh m = meshtables::box();
        // This becomes point 8, the midpoint of the box edge from 0 to 1, so the triangle 0, 1, 8
        // has distinct corners and no area.
        m.pts.push_back({0.5, 0, 0});
        for (const auto& t : c.extra) m.tris.push_back(t);
        Importer imp;
        runtest::ActiveRun run;
        qnutil::RunLog log(run.info, "import", false, true, false);
        Array<int, 2> tris = meshtables::elemArray(m.tris);
        IntVec domains;
        imp.createMeshData(meshtables::pointArray(m.pts), tris, domains, meshtables::importOptions(true), run.info,
                           log, 1);
        EXPECT_TRUE(anyContains(messages(run.info), c.warning));
    }
}

TEST(GeomMeshImport, AllSingularFails) {
    // Three distinct points on the x axis. One collinear triangle beside good ones is just
    // counted, but with nothing else in the mesh there is no area to build a face from, and the
    // import fails.
    const Mesh m{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}};
    Importer imp;
    const qnbase::Exception e = expectException([&] { imp.meshData(m, meshtables::importOptions(true)); });
    EXPECT_EQ(e.getMessage(0), "All_triangles_in_surface_mesh_are_singular");
}

TEST(GeomMeshImport, InvalidInputIsRefusedBeforeAnythingChanges) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        Mesh mesh;
        IntVec domains;
        // A part of the expected detail text. The message key is the same in every case, so this
        // is what proves that the intended check refused the input.
        const char* detailPart;
    };
    const Mesh sq = meshtables::square();
    // The case with both an index of 5 and a NaN point expects the index to be reported, which
    // fixes which of the two problems is named. It also expects triangle 1, the position counted
    // from 0.
    const std::vector<Case> cases = {
        {"index beyond the points", {sq.pts, {{0, 1, 4}}}, {}, "point index 4"},
        {"negative index", {sq.pts, {{0, -1, 2}}}, {}, "point index -1"},
        {"NaN point", {{{0, 0, 0}, {1, nan, 0}, {1, 1, 0}}, {{0, 1, 2}}}, {}, "not finite"},
        {"index beyond the points beside an unused NaN point",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {nan, 0, 0}}, {{0, 1, 2}, {0, 2, 5}}},
         {},
         "Triangle 1 has the point index 5"},
        {"negative domain", sq, {0, -2}, "negative domain number -2"},
        {"domain list of the wrong length", sq, {0}, "domain list has 1 entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Importer imp;
        const qnbase::Exception e =
            expectException([&] { imp.meshData(c.mesh, meshtables::importOptions(true), c.domains); });
        EXPECT_EQ(e.getMessage(0), "Mesh_to_import_is_invalid");
        EXPECT_NE(e.getDetail(0).find(c.detailPart), std::string::npos) << e.getDetail(0);
        EXPECT_TRUE(imp.getElemTri().empty());
    }
    // A domain at or beyond the given face flags, and a curvature array of the wrong shape.
    Importer imp;
    // One flag means that only domain 0 exists, so the second triangle's domain 1 is out of range.
    qnvec::TvBoolVector keep(1, false);
    qnbase::Exception e = expectException(
        [&] { imp.analyzeTriangles(sq, keep, meshtables::importOptions(true), IntVec{0, 1}); });
    EXPECT_EQ(e.getMessage(0), "Mesh_to_import_is_invalid");
    EXPECT_NE(e.getDetail(0).find("domain number 1"), std::string::npos);
    qnutil::RunInfo info;
    qnutil::RunLog log(info, "import", false, true, false);
    std::map<int, int> origin;
    // The curvature array has 2 rows and 1 column, which does not fit a mesh of two triangles. The
    // quadrilateral list is empty, so it cannot be the cause of the failure.
    e = expectException([&] {
        imp.analyze(meshtables::pointArray(sq.pts), meshtables::elemArray(sq.tris), IntVec(), {}, {},
                    Array<double, 2>(2, 1), Array<int, 2>(4, 0), IntVec(), {}, {}, Array<double, 2>(), keep, origin,
                    meshtables::importOptions(true), info, log, 0, 1);
    });
    EXPECT_EQ(e.getMessage(0), "Mesh_to_import_is_invalid");
    EXPECT_NE(e.getDetail(0).find("curvature"), std::string::npos);
}

TEST(GeomMeshImport, FaceSpreadBeyond85DegreesCannotBeParameterized) {
    // Every area rule rejects, and any angle joins, so the whole box becomes one face.
    qnbase::Prop opts = meshtables::importOptions(true);
    opts.setDouble("minareaplane", 1.0);
    opts.setDouble("minareaextr", 1.0);
    opts.setDouble("minareacurv", 1.0);
    opts.setDouble("neighangle", M_PI);
    opts.setDouble("faceangle", 2 * M_PI);
    Importer imp;
    qnvec::TvBoolVector keep;
    // No face is marked as kept here, and the exception comes without parameters. The normals of a
    // box point in opposite directions, so no projection of the single face keeps all triangles
    // the right way round.
    qnbase::Exception e = expectException([&] { imp.analyzeTriangles(meshtables::box(), keep, opts); });
    EXPECT_EQ(e.getMessage(0), "Face_cannot_be_parameterized");
    EXPECT_EQ(e.nParams(0), 0);
    // Kept whole, its pieces grow without bounds as well, and the piece is named.
    qnvec::TvBoolVector kept(1, true);
    e = expectException([&] { imp.analyzeTriangles(meshtables::box(), kept, opts); });
    EXPECT_EQ(e.getMessage(0), "Face_cannot_be_parameterized");
    ASSERT_EQ(e.nParams(0), 1);
    EXPECT_EQ(e.getParamFirst(0, 0), "Face");
    // Faces are named from 1 in the message, while the tables number them from 0.
    EXPECT_EQ(e.getParamSecond(0, 0), "1");
    // The box tolerates any angle with parameters off.
    opts.setInt("faceparam", 0);
    imp.analyzeTriangles(meshtables::box(), keep, opts);
    EXPECT_EQ(vec(imp.getDomTri()), std::vector<int>(12, 0));
}

TEST(GeomMeshImport, MeshDataDropsDuplicatesAndRepeatedCorners) {
    // Triangles 0 and 1 have the same corners in rotated order and count as duplicates, triangle 2
    // repeats point 4, and triangle 3 is sound. The four distinct domains below show which of them
    // survive each step.
    const Mesh m{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5},
                  {6, 6, 6}},
                 {{1, 2, 3}, {3, 1, 2}, {4, 4, 9}, {0, 1, 2}}};
    Importer imp;
    runtest::ActiveRun run;
    qnutil::RunLog log(run.info, "import", false, true, false);
    Array<int, 2> tris = meshtables::elemArray(m.tris);
    IntVec domains{7, 8, 9, 10};
    qnbase::Prop opts = meshtables::importOptions(true);
    // Without creategeom the mesh is taken over as it is: no partition, vertices or curves, and
    // the given domain numbers 7 and 10 come through unchanged.
    opts.remove("creategeom");
    imp.createMeshData(meshtables::pointArray(m.pts), tris, domains, opts, run.info, log, 1);
    EXPECT_TRUE(anyContains(messages(run.info), "There are 1 duplicated triangles."));
    // The caller's lists lose just the duplicate, together with its domain 8. The triangle with
    // the repeated corner stays in them but is missing from the importer's own table, which holds
    // two triangles.
    EXPECT_EQ(tris.extent(1), 3u);
    EXPECT_EQ(vec(domains), std::vector<int>({7, 9, 10}));
    EXPECT_EQ(vec(imp.getElemTri()[0]), std::vector<int>({1, 0}));
    EXPECT_EQ(vec(imp.getElemTri()[2]), std::vector<int>({3, 2}));
    EXPECT_EQ(vec(imp.getDomTri()), std::vector<int>({7, 10}));
    EXPECT_EQ(imp.getElemVtx().size(), 1u);
    EXPECT_TRUE(imp.getElemVtx()[0].empty());
    // A single row here, unlike the six rows of parameters that a partitioned import provides.
    EXPECT_EQ(imp.getParTri().size(), 1u);
    EXPECT_TRUE(imp.getDomEdg().empty());
    EXPECT_TRUE(imp.getDomQuad().empty());
}

TEST(GeomMeshImport, CheckGeomImportCompletesTheOptions) {
    meshtables::initialize();
    {
        qnbase::Prop p;
        qngeom::GeomMeshImport::checkGeomImport(p, 3, true);
        EXPECT_EQ(p.getString("edge"), "none");
        // When not given, repairtol takes the value of importtol.
        EXPECT_EQ(p.getDouble("repairtol"), p.getDouble("importtol"));
        EXPECT_EQ(p.getString("coercion"), "solid");
        EXPECT_EQ(p.getInt("simplify"), 0);
        EXPECT_EQ(p.getVectorString("out"), qnbase::VecStr({"solids", "faces"}));
        EXPECT_DOUBLE_EQ(p.getDouble("minareaextr"), 0.01);
        EXPECT_DOUBLE_EQ(p.getDouble("planarangle"), 2e-5);
        EXPECT_DOUBLE_EQ(p.getDouble("neighangle"), 0.35);
    }
    {
        qnbase::Prop p;
        p.init("keepfree", std::string("on"));
        p.init("repairtol", 0.5);
        p.init("snaptol", 0.25);
        qngeom::GeomMeshImport::checkGeomImport(p, 2, true);
        EXPECT_EQ(p.getString("coercion"), "curve");
        EXPECT_EQ(p.getVectorString("out"), qnbase::VecStr({"solids", "curves", "points"}));
        // The 0.5 given as repairtol does not survive: it comes out as 0.25, the value given as
        // snaptol.
        EXPECT_DOUBLE_EQ(p.getDouble("repairtol"), 0.25);
    }
    qnbase::Prop bad;
    bad.init("minareaextr", 2.0);
    EXPECT_EQ(expectException([&] { qngeom::GeomMeshImport::checkGeomImport(bad, 3, true); }).getMessage(0),
              "Invalid_property_value");
    qnbase::Prop unknown;
    unknown.init("stltolabs", 1e-8);
    EXPECT_EQ(expectException([&] { qngeom::GeomMeshImport::checkGeomImport(unknown, 3, true); }).getMessage(0),
              "Unknown_or_unsupported_property");
    qnbase::Prop badOut;
    // The output type "faces" belongs to the defaults in dimension 3, but in dimension 2 it is
    // refused.
    badOut.init("out", qnbase::VecStr{"faces"});
    EXPECT_EQ(expectException([&] { qngeom::GeomMeshImport::checkGeomImport(badOut, 2, false); }).getMessage(0),
              "Invalid_property_value");
}

TEST(GeomMeshImport, CreateGeomsAppendsTheKernelsPart) {
    meshtables::initialize();
    initializeTavrelGeom();
    Importer imp;
    runtest::ActiveRun run;
    qnutil::RunLog log(run.info, "import", false, true, false);
    // Starts with one empty entry to show that createGeoms appends: the new part must arrive at
    // index 1 and leave the existing entry in place.
    std::vector<std::shared_ptr<Geom3>> result(1);
    const Mesh box = meshtables::box();
    imp.createGeoms(meshtables::pointArray(box.pts), meshtables::elemArray(box.tris),
                    meshtables::importOptions(false), run.info, log, 0, 1, result);
    ASSERT_EQ(result.size(), 2u);
    ASSERT_TRUE(result[1]);
    EXPECT_EQ(result[1]->getType(), 3);
    // The importer still holds the partition after the geometry is made, so its tables can be read
    // as after a plain import.
    EXPECT_EQ(imp.getDomTri().size(), 12u);
    EXPECT_DOUBLE_EQ(log.getLastProgress(), 1.0);
}

TEST(GeomMeshImport, ProgressSinkMapsOntoItsRange) {
    runtest::ActiveRun run;
    qnutil::RunLog log(run.info, "import", false, true, false);
    qngeom::GeomImportSimpleProgress sink(&run.info, &log, 0.2, 1.0);
    sink.setTaskProgress(0.5);
    // Half of the task within the range 0.2 to 1.0 is 0.2 + 0.5 * 0.8 = 0.6. The sink reports this
    // mapped value back, not the 0.5 it was given.
    EXPECT_DOUBLE_EQ(log.getLastProgress(), 0.6);
    EXPECT_DOUBLE_EQ(sink.getTaskProgress(), 0.6);
    // A RunInfo that was not made active. Setting progress on it has no effect, and the sink then
    // reports 0 and not the start of its range, 0.2.
    qnutil::RunInfo idle;
    qnutil::RunLog idleLog(idle, "import", false, true, false);
    qngeom::GeomImportSimpleProgress off(&idle, &idleLog, 0.2, 1.0);
    off.setTaskProgress(0.5);
    EXPECT_EQ(off.getTaskProgress(), 0.0);
}

}  // namespace
