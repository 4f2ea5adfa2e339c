// Tests of Mesh: its rows, the geometry slots they answer, the checksum and the slots it does
// not offer yet.
#include "mesh.h"

#include <gtest/gtest.h>

#include <functional>

#include "catchexception.h"
#include "prop.h"
#include "filehash.h"
#include "runinfo.h"
#include "standinrecorder.h"

namespace {

// Three vertices in the plane and two domain rows.
Mesh triangle() {
    // Each inner list of the first argument is one axis, not one vertex: the vertices are (0, 1),
    // (2, 0.5) and (-3, 0.25). The domain rows have different lengths, which the checksum test
    // relies on.
    return Mesh(2, {{0.0, 2.0, -3.0}, {1.0, 0.5, 0.25}}, {{1, 2}, {3}});
}

}  // namespace

TEST(MeshTest, RowsAnswerTheGeometrySlots) {
    const Mesh m = triangle();
    EXPECT_EQ(m.getSdim(), 2);
    // Geometric vertices are those of "vtx" elements: a mesh without elements has none.
    EXPECT_EQ(m.getNumEnt(0), 0);
    EXPECT_EQ(m.getNumEnt(1), 0);
    // A dimension above that of the space, or below zero, answers 0 instead of throwing.
    EXPECT_EQ(m.getNumEnt(3), 0);
    EXPECT_EQ(m.getNumEnt(-1), 0);
    Array<double, 2> geometric;
    m.getVtxCoord(geometric);
    EXPECT_EQ(geometric.extent(1), 0u);
    Mesh::DoubleRows c;
    m.getVtxCoord(c);
    // Stops before the indexing below if a row or column is absent.
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(c[0].size(), 3u);
    EXPECT_EQ(c[0][2], -3.0);
    EXPECT_EQ(c[1][1], 0.5);
    // Both values of box give the same bounds here. They are stored as minimum and maximum per
    // axis: x from -3 to 2, then y from 0.25 to 1.
    for (bool box : {false, true}) {
        double b[4];
        m.getBounds(b, box);
        EXPECT_EQ(b[0], -3.0);
        EXPECT_EQ(b[1], 2.0);
        EXPECT_EQ(b[2], 0.25);
        EXPECT_EQ(b[3], 1.0);
    }
    // The scale equals the largest absolute coordinate, 3 from x = -3, and not the extent of 5
    // along x. The default mesh on the next line answers 1.0 rather than zero.
    EXPECT_EQ(m.getGScale(GeomMesh::BOX0), 3.0);
    EXPECT_EQ(Mesh().getGScale(GeomMesh::BOX1), 1.0);
    EXPECT_EQ(m.getClassID(), "TvMesh");
}

TEST(MeshTest, ChecksumFollowsEveryRow) {
    const Mesh m = triangle();
    const std::uint64_t sum = m.calculateCheckSum();
    Mesh copy = m;
    EXPECT_EQ(copy.calculateCheckSum(), sum);
    // The value the header documents, built by hand.
    const std::uint32_t words[] = {2, 2, 3};
    std::uint64_t h = qnutil::processHash(0, &words[0], 4);
    h = qnutil::processHash(h, &words[1], 4);
    for (const auto& row : copy.getMeshVtxRef()) {
        // Each result is the seed of the next call, so the order of the calls is part of the
        // value. A vertex row contributes its length, 3, and then 24 bytes for three doubles.
        h = qnutil::processHash(h, &words[2], 4);
        h = qnutil::processHash(h, row.data(), 24);
    }
    // The domain part follows the same pattern: 2 rows, then length 2 with 8 bytes of numbers,
    // then length 1 with 4 bytes. A new field in the checksum has to be added here at the same
    // position.
    const std::uint32_t domainWords[] = {2, 2, 1};
    h = qnutil::processHash(h, &domainWords[0], 4);
    h = qnutil::processHash(h, &domainWords[1], 4);
    h = qnutil::processHash(h, copy.getAllGeomDomRef()[0].data(), 8);
    h = qnutil::processHash(h, &domainWords[2], 4);
    h = qnutil::processHash(h, copy.getAllGeomDomRef()[1].data(), 4);
    EXPECT_EQ(sum, h);

    const struct {
        const char* name;
        std::function<void(Mesh&)> change;
    } changes[] = {
        {"one coordinate", [](Mesh& x) { x.getMeshVtxRef()[1][2] = 0.26; }},
        {"one domain number", [](Mesh& x) { x.getAllGeomDomRef()[0][1] = 4; }},
        {"swap of vertex rows", [](Mesh& x) { std::swap(x.getMeshVtxRef()[0], x.getMeshVtxRef()[1]); }},
        {"swap of domain rows", [](Mesh& x) { std::swap(x.getAllGeomDomRef()[0], x.getAllGeomDomRef()[1]); }},
        {"a domain number moved to the next row",
         [](Mesh& x) {
             // Turns the rows {1, 2} and {3} into {1} and {2, 3}. Read in sequence the numbers are
             // still 1, 2, 3, so only the row lengths in the hash tell the two meshes apart.
             x.getAllGeomDomRef()[0].pop_back();
             x.getAllGeomDomRef()[1].insert(x.getAllGeomDomRef()[1].begin(), 2);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        Mesh changed = m;
        c.change(changed);
        EXPECT_NE(changed.calculateCheckSum(), sum);
        // Shows that the copy has rows of its own: editing it must not reach m, which the
        // following cases start from.
        EXPECT_EQ(m.calculateCheckSum(), sum);
    }
}

TEST(MeshTest, RefusesRowsThatDisagree) {
    const struct {
        const char* name;
        std::function<void()> call;
        const char* key;
    } cases[] = {
        {"too few vertex rows", [] { Mesh(3, {{0.0}, {1.0}}, {}); }, "Internal_error_mesh_processing"},
        {"rows of unequal length", [] { Mesh(2, {{0.0}, {1.0, 2.0}}, {}); }, "Internal_error_mesh_processing"},
        {"dimension 4", [] { Mesh(4, {{}, {}, {}, {}}, {}); }, "Internal_error_mesh_processing"},
    };
    // The mesh of dimension 4 gets four rows of equal length, so neither the row count nor the
    // lengths can be what is refused, only the dimension.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception e = expectException(c.call);
        EXPECT_EQ(e.getMessage(0), c.key);
        EXPECT_EQ(e.getFile(0), "mesh");
    }
}

// A base that is no Mesh.
class OtherMesh : public qnmesh::MeshBase {};

TEST(MeshTest, CastAndGetMeshShareOwnershipOrGiveNothing) {
    auto mesh = std::make_shared<Mesh>();
    std::shared_ptr<qnmesh::MeshBase> base = mesh;
    EXPECT_EQ(meshCast(base), mesh);
    EXPECT_EQ(base->getMesh(), mesh);
    // The two owners are mesh and base. The pointers returned by meshCast and getMesh ended with
    // their statements, so the count shows that neither call left an owner behind.
    EXPECT_EQ(mesh.use_count(), 2);
    EXPECT_EQ(meshCast(nullptr), nullptr);
    std::shared_ptr<qnmesh::MeshBase> other = std::make_shared<OtherMesh>();
    EXPECT_EQ(meshCast(other), nullptr);
    EXPECT_EQ(other->getMesh(), nullptr);
    // Not owned by a shared pointer: nothing to share.
    Mesh local;
    EXPECT_EQ(local.getMesh(), nullptr);
}

// The recorded operations: arguments in the log, scripted results in place of the defaults,
// a cancelled run refused at entry.
TEST(MeshTest, RecordedOperationsLogScriptAndCancel) {
    auto& rec = qnmesh::standin::recorder();
    // The recorder is shared with the mesh operations, so it is cleared here and again near the
    // end, to keep entries and scripts out of other tests.
    rec.reset();
    Mesh m = triangle();
    qnbase::Prop a, b;
    qnutil::RunInfo run;
    m.updateTriMeshCollEdg(0, {0, 2});
    m.enrich(a, b, run);
    // A scripted result serves one call: the first partitionClosedEdges returns {4, 5} and the
    // second falls back to the empty default.
    rec.script("partitionClosedEdges", std::any(Mesh::IntVec{4, 5}));
    EXPECT_EQ(m.partitionClosedEdges(3), (Mesh::IntVec{4, 5}));
    EXPECT_TRUE(m.partitionClosedEdges(3).empty());
    auto scripted = std::make_shared<Mesh>(3);
    rec.script("improveParameterization", std::any(scripted));
    // Starts as null, so the comparison after the call shows that the operation replaced the
    // caller's pointer with the scripted mesh.
    std::shared_ptr<Mesh> box;
    m.improveParameterization(box, a, run);
    EXPECT_EQ(box, scripted);
    const auto log = rec.entries();
    // Five entries: updateTriMeshCollEdg, enrich, two calls of partitionClosedEdges, and
    // improveParameterization. Scripted calls are logged like the others.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].op, "updateTriMeshCollEdg");
    EXPECT_EQ(log[0].args, "0, [0, 2]");
    EXPECT_EQ(log[1].op, "enrich");
    EXPECT_FALSE(log[1].runnable);
    rec.fail("smooth", standin::StandInRecorder::Failure::Exception, "Scripted_failure");
    EXPECT_EQ(expectException([&] { m.smooth(a, b, nullptr); }).getMessage(0), "Scripted_failure");
    run.initRun(nullptr, nullptr, false, false);
    run.cancel();
    EXPECT_EQ(expectException([&] { m.buildMeshImportOperation(a, b, run); }).getMessage(0), "<CANCEL>");
    rec.reset();
    Mesh::renumberElemVersion.store(3);
    EXPECT_EQ(Mesh::renumberElemVersion.load(), 3);
}
