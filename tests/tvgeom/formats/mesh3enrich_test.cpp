// Tests of Mesh3Enrich: the analysis of a caller's mesh equals a direct analyze, and the
// caller's face-origin map is left alone.
#include "mesh3enrich.h"

#include <gtest/gtest.h>

#include <map>

#include "catchexception.h"
#include "meshimporttables.h"

namespace {

using meshtables::Importer;
using meshtables::Mesh;

// Constructs Mesh3Enrich from a caller's arrays and compares its getters with those of an Importer
// that analyzed the same box directly, with face parameterization off and then on. The second test
// hands over a corner index past the point table and expects the analysis error to leave the
// constructor. Both tests spell out the whole argument list, which has to match what
// Importer::analyzeTriangles passes for the comparison to mean anything.
TEST(Mesh3Enrich, GivesTheArraysOfADirectAnalyzeAndKeepsTheCallersMap) {
    for (const bool param : {false, true}) {
        SCOPED_TRACE(param ? "faceparam on" : "faceparam off");
        const qnbase::Prop opts = meshtables::importOptions(param);
        const Mesh box = meshtables::box();
        const size_t n = box.tris.size();
        Importer direct;
        qnvec::TvBoolVector keepDirect;
        direct.analyzeTriangles(box, keepDirect, opts);

        qnvec::TvBoolVector keep;
        // Seeded with one entry, so that a cleared, overwritten or extended map shows in the
        // comparison below.
        std::map<int, int> origin{{7, 3}};
        qnbase::Prop options = opts;
        using GI = qngeom::GeomMeshImport;
        // One up and one down entry per triangle, 0 and 1 as in analyzeTriangles; the edge array
        // has four rows and no columns, so its companions are empty.
        Mesh3Enrich e(meshtables::pointArray(box.pts), meshtables::elemArray(box.tris), GI::IntVec(), GI::DoubleVec2(),
                      GI::IntVec2{GI::IntVec(n, 0), GI::IntVec(n, 1)}, Array<double, 2>(), Array<int, 2>(4, 0),
                      GI::IntVec(), GI::DoubleVec2(), GI::IntVec2{GI::IntVec(), GI::IntVec()}, Array<double, 2>(), keep,
                      origin, options);
        EXPECT_EQ(origin, (std::map<int, int>{{7, 3}}));
        EXPECT_EQ(e.getDomTri(), direct.getDomTri());
        EXPECT_EQ(e.getElemTri(), direct.getElemTri());
        EXPECT_EQ(e.getElemEdg(), direct.getElemEdg());
        EXPECT_EQ(e.getElemVtx(), direct.getElemVtx());
        EXPECT_EQ(e.getParTri(), direct.getParTri());
        EXPECT_EQ(e.getUdTri(), direct.getUdTri());
        EXPECT_EQ(e.hasParameterizedFaces(), direct.hasParameterizedFaces());
        const Mesh3Enrich copy = e;
        EXPECT_EQ(copy.getDomTri(), e.getDomTri());
    }
}

TEST(Mesh3Enrich, AnalysisFailuresPassThrough) {
    const qnbase::Prop opts = meshtables::importOptions(false);
    qnvec::TvBoolVector keep;
    qnbase::Prop options = opts;
    Array<int, 2> tris(3, 1);
    tris(0, 0) = 0;
    tris(1, 0) = 1;
    // The square has points 0 to 3, so corner index 9 names no point.
    tris(2, 0) = 9;
    using GI = qngeom::GeomMeshImport;
    const auto e = expectException([&] {
        Mesh3Enrich m(meshtables::pointArray(meshtables::square().pts), tris, GI::IntVec(), GI::DoubleVec2(),
                      GI::IntVec2{GI::IntVec(1, 0), GI::IntVec(1, 1)}, Array<double, 2>(), Array<int, 2>(4, 0),
                      GI::IntVec(), GI::DoubleVec2(), GI::IntVec2{GI::IntVec(), GI::IntVec()}, Array<double, 2>(), keep,
                      {}, options);
    });
    EXPECT_EQ(e.getMessage(0), "Mesh_to_import_is_invalid");
}

}  // namespace
