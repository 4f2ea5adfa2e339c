// Tests of qnmesh::MeshImportAssoc: its own state, copies, the recorded operations with their
// scripted results, and the "TvMeshImportAssoc" record.
#include "meshimportassoc.h"

#include <gtest/gtest.h>

#include <climits>

#include "catchexception.h"
#include "mesh.h"
#include "prop.h"
#include "serialroundtrip.h"
#include "serialstream.h"
#include "standinrecorder.h"

namespace {

qnmesh::MeshImportAssoc sample() {
    qnmesh::MeshImportAssoc a("import:part\xe9", 17, true, false);
    a.setVersion(3);
    a.setVersion(1);
    a.getNewAFID();
    a.getNewAFID();
    a.getNewOperationID();
    return a;
}

void expectSame(qnmesh::MeshImportAssoc& a, qnmesh::MeshImportAssoc& b) {
    EXPECT_EQ(a.getKey(), b.getKey());
    EXPECT_EQ(a.getNumAssocEntries(), b.getNumAssocEntries());
    EXPECT_EQ(a.containsOld(), b.containsOld());
    EXPECT_EQ(a.isLightMigrated(), b.isLightMigrated());
    EXPECT_EQ(a.getVersions(), b.getVersions());
    // The counters go on from the same place.
    qnmesh::MeshImportAssoc ca = a, cb = b;
    EXPECT_EQ(ca.getNewAFID(), cb.getNewAFID());
    EXPECT_EQ(ca.getNewOperationID(), cb.getNewOperationID());
}

}  // namespace

TEST(MeshImportAssoc, AnswersFromItsStateAndCopiesAreIndependent) {
    qnmesh::MeshImportAssoc a = sample();
    EXPECT_EQ(a.getKey(), "import:part\xe9");
    EXPECT_EQ(a.getNumAssocEntries(), 17);
    EXPECT_TRUE(a.containsOld());
    EXPECT_FALSE(a.isLightMigrated());
    EXPECT_EQ(a.getVersions(), (std::set<int>{1, 3}));
    a.releaseVersion(3);
    a.releaseVersion(8);
    EXPECT_EQ(a.getVersions(), (std::set<int>{1}));
    EXPECT_EQ(a.getNewAFID(), 3);
    EXPECT_EQ(a.getNewOperationID(), 2);
    qnmesh::MeshImportAssoc b(a);
    EXPECT_EQ(b.getNewAFID(), 4);
    EXPECT_EQ(a.getNewAFID(), 4);  // not advanced by the copy's call
    qnmesh::MeshImportAssoc fresh;
    EXPECT_EQ(fresh.getNewAFID(), 1);
    EXPECT_EQ(fresh.getNewOperationID(), 1);
    EXPECT_EQ(fresh.getKey(), "");
    EXPECT_EQ(fresh.getClassID(), "TvMeshImportAssoc");
}

TEST(MeshImportAssoc, RecordsEveryOperationAndAnswersScriptedResults) {
    auto& rec = qnmesh::standin::recorder();
    rec.reset();
    qnmesh::MeshImportAssoc a = sample();
    Mesh first(3), second(2);
    qnbase::Prop in, out;
    rec.reset();
    EXPECT_EQ(a.duplicateFeature(1, 2, 3), 0);
    EXPECT_EQ(a.updateAssoc(first, second, "tag", 4, 5, true), 0);
    rec.script("MeshImportAssoc::duplicateFeature", 12);
    rec.script("MeshImportAssoc::setGeomSelection", 13);
    rec.script("MeshImportAssoc::updateAssoc", 14);
    rec.script("MeshImportAssoc::migrator", 15);
    rec.script("MeshImportAssoc::mapFinalizedSelectionToCurrent", std::vector<int>{7, 8});
    auto answer = std::make_shared<qnbase::Prop>();
    answer->setInt("dim", 2);
    rec.script("MeshImportAssoc::getGeomDim", answer);
    EXPECT_EQ(a.duplicateFeature(1, 2, 3), 12);
    EXPECT_EQ(a.setGeomSelection(1, 2, first, -5, in), 13);
    EXPECT_EQ(a.updateAssoc(first, second, "tag", 4, 5, true), 14);
    EXPECT_EQ(a.migrator(first, second, in), 15);
    std::vector<int> mapped;
    a.mapFinalizedSelectionToCurrent(first, 1LL << 40, second, 2, 3, {4, 5}, mapped);
    EXPECT_EQ(mapped, (std::vector<int>{7, 8}));
    a.getGeomDim(6, out);
    EXPECT_EQ(out.getInt("dim"), 2);
    answer->setInt("dim", 3);
    EXPECT_EQ(out.getInt("dim"), 2);  // a copy of the scripted list
    a.getGeomSelection(1, first, 9, true, out);
    a.disposeFeature(1, 2);
    a.setDeleteMap(1, 2, in);
    a.updateFinalAssoc(first, 10, in, out);
    a.updateOriginIndices(first, 11, second, 12, 2);
    EXPECT_EQ(a.getKey(), "import:part\xe9");
    const auto log = rec.entries();
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& e : log) got.emplace_back(e.op, e.args);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"MeshImportAssoc::duplicateFeature", "1, 2, 3"},
        {"MeshImportAssoc::updateAssoc", "#1, #2, \"tag\", 4, 5, true"},
        {"MeshImportAssoc::duplicateFeature", "1, 2, 3"},
        {"MeshImportAssoc::setGeomSelection", "1, 2, #1, -5, #3"},
        {"MeshImportAssoc::updateAssoc", "#1, #2, \"tag\", 4, 5, true"},
        {"MeshImportAssoc::migrator", "#1, #2, #3"},
        {"MeshImportAssoc::mapFinalizedSelectionToCurrent", "#1, 1099511627776, #2, 2, 3, [4, 5], []"},
        {"MeshImportAssoc::getGeomDim", "6, #4"},
        {"MeshImportAssoc::getGeomSelection", "1, #1, 9, true, #4"},
        {"MeshImportAssoc::disposeFeature", "1, 2"},
        {"MeshImportAssoc::setDeleteMap", "1, 2, #3"},
        {"MeshImportAssoc::updateFinalAssoc", "#1, 10, #3, #4"},
        {"MeshImportAssoc::updateOriginIndices", "#1, 11, #2, 12, 2"},
        {"MeshImportAssoc::getKey", ""},
    };
    EXPECT_EQ(got, want);
    for (const auto& e : log) EXPECT_FALSE(e.guarded);
    rec.reset();
}

TEST(MeshImportAssoc, CountersStopBeforeOverflow) {
    qnmesh::MeshImportAssoc a;
    // Through the record: a counter at the largest int.
    SerialByteVector bytes;
    {
        OSerialBinaryMemoryStream os(bytes);
        os << 1 << std::string("k") << INT_MAX << INT_MAX << false << false << 0 << 0;
    }
    ISerialBinaryMemoryStream is(bytes);
    a.deserializeRaw(is);
    EXPECT_EQ(expectException([&] { a.getNewAFID(); }).getMessage(0), "Internal_error_mesh_processing");
    EXPECT_EQ(expectException([&] { a.getNewOperationID(); }).getMessage(0), "Internal_error_mesh_processing");
}

TEST(MeshImportAssoc, RecordRoundTripsAndRefusesBadInputUnchanged) {
    qnmesh::initializeMesh();
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        qnmesh::MeshImportAssoc a = sample(), b;
        serialtest::roundTrip(a, b, binary);
        expectSame(a, b);
    }
    const auto made = qnbase::Serializable::createEmpty("TvMeshImportAssoc");
    EXPECT_NE(std::dynamic_pointer_cast<qnmesh::MeshImportAssoc>(made), nullptr);

    auto record = [](auto write) {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        write(os);
        return bytes;
    };
    qnmesh::MeshImportAssoc good = sample();
    SerialByteVector whole = record([&](OSerialStream& os) {
        qnbase::Prop p;
        good.serializeRaw(os, p);
    });
    struct Case {
        const char* name;
        SerialByteVector bytes;
        const char* key;
    };
    std::vector<Case> cases = {
        {"version 2", record([](OSerialStream& os) { os << 2; }), "Incompatible_native_file_version"},
        {"negative version count",
         record([](OSerialStream& os) { os << 1 << std::string("k") << 0 << 0 << false << false << 0 << -1; }),
         "Error_reading_file"},
        {"version count beyond the stream",
         record([](OSerialStream& os) { os << 1 << std::string("k") << 0 << 0 << false << false << 0 << 1000000; }),
         "End_of_file_reached"},
        {"a version twice",
         record([](OSerialStream& os) { os << 1 << std::string("k") << 0 << 0 << false << false << 0 << 2 << 5 << 5; }),
         "Internal_geometry_error"},
        {"negative counter",
         record([](OSerialStream& os) { os << 1 << std::string("k") << -1 << 0 << false << false << 0 << 0; }),
         "Internal_geometry_error"},
        {"negative entry count",
         record([](OSerialStream& os) { os << 1 << std::string("k") << 0 << 0 << false << false << -3 << 0; }),
         "Internal_geometry_error"},
    };
    for (std::size_t n = 0; n < whole.size(); ++n)
        cases.push_back({"truncated", SerialByteVector(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), nullptr});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnmesh::MeshImportAssoc target = sample();
        const qnmesh::MeshImportAssoc before = target;
        ISerialBinaryMemoryStream is(c.bytes);
        const qnbase::Exception e = expectException([&] { target.deserializeRaw(is); });
        if (c.key) {
            EXPECT_EQ(e.getMessage(0), c.key);
        }
        qnmesh::MeshImportAssoc copy = before;
        expectSame(target, copy);
    }
}
