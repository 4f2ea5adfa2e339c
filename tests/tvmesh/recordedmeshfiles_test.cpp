// Tests of the recorded Nastran, sectionwise and 3MF readers and writers: their calls in the
// log, scripted meshes handed out by MeshImporter, and cancellation of a conversion.
#include <gtest/gtest.h>

#include "catchexception.h"
#include "meshfixtures.h"
#include "nastranfile.h"
#include "prop.h"
#include "runinfo.h"
#include "sectionwisefile.h"
#include "standinrecorder.h"
#include "threemffile.h"

TEST(RecordedMeshFiles, RecordCallsAndHandOutScriptedMeshes) {
    auto& rec = qnmesh::standin::recorder();
    // The recorder is shared by the tests, so each clears it at the start and at the end. Entries
    // left by another test would break the comparison of the whole log, and a leftover script
    // would hand out unexpected meshes.
    rec.reset();
    qnbase::Prop options, result;
    qnutil::RunInfo run;
    qnmesh::NastranReader nastran(u"/models/a\u00e9.bdf");
    EXPECT_TRUE(nastran.getMeshes().empty());
    nastran.convertToMeshes(options, result, run);
    EXPECT_TRUE(nastran.getMeshes().empty());  // none by default
    const auto one = meshfixtures::unitCube(), two = meshfixtures::unitSquare();
    // A script is keyed by "Class::method". The first conversion ran without one and gave no
    // meshes; the second hands out these same pointers in this order.
    rec.script("NastranReader::convertToMeshes", std::vector<std::shared_ptr<Mesh>>{one, two});
    nastran.convertToMeshes(options, result, run);
    ASSERT_EQ(nastran.getMeshes().size(), 2u);
    EXPECT_EQ(nastran.getMeshes()[0], one);
    EXPECT_EQ(nastran.getMeshes()[1], two);
    MeshImporter& base = nastran;
    // Equal addresses show that the base class gives access to the same list and not to a copy.
    EXPECT_EQ(&base.getMeshes(), &nastran.getMeshes());

    qnmesh::SectionwiseReader sections(u"s.mphtxt");
    sections.convertToMeshes(options, result, run);
    qnmesh::ThreeMFReader threemf;
    threemf.addBuildItem(1, {{1, 0, 0, 0}, {}});
    threemf.addComponent(2, 3, {});
    threemf.addMesh(4, {{0.5, 1}}, {{0, 1, 2}}, {7});
    threemf.convertToMeshes(options, result, run);
    qnmesh::NastranWriter(options, *one).write();
    qnmesh::SectionwiseWriter(options, two).write();
    qnmesh::ThreeMFWriter::writeMesh(options, one);

    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& e : rec.entries()) got.emplace_back(e.op, e.args);
    // An object gets its #n when it first appears in the log: options #1, result #2, run #3, then
    // the cube #4 and the square #5. The cube is passed once by reference and once by shared
    // pointer, and is #4 both times. Reordering the calls above changes these numbers.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"NastranReader::NastranReader", "u\"/models/a\\u00E9.bdf\""},
        {"NastranReader::convertToMeshes", "#1, #2, #3"},
        {"NastranReader::convertToMeshes", "#1, #2, #3"},
        {"SectionwiseReader::SectionwiseReader", "u\"s.mphtxt\""},
        {"SectionwiseReader::convertToMeshes", "#1, #2, #3"},
        {"ThreeMFReader::ThreeMFReader", ""},
        {"ThreeMFReader::addBuildItem", "1, [[1, 0, 0, 0], []]"},
        {"ThreeMFReader::addComponent", "2, 3, []"},
        {"ThreeMFReader::addMesh", "4, [[0.5, 1]], [[0, 1, 2]], [7]"},
        {"ThreeMFReader::convertToMeshes", "#1, #2, #3"},
        {"NastranWriter::NastranWriter", "#1, #4"},
        {"NastranWriter::write", "#1, #4"},
        {"SectionwiseWriter::SectionwiseWriter", "#1, #5"},
        {"SectionwiseWriter::write", "#1, #5"},
        {"ThreeMFWriter::writeMesh", "#1, #4"},
    };
    // Stops on a length mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].first, want[i].first);
        // Doubles carry their bit patterns after '='; compare the text before them.
        std::string args = got[i].second;
        // The 19 characters are "=0x" and 16 hex digits, the 64 bits of a double. The loop strips
        // one after another until only the readable numbers are left.
        for (std::size_t at; (at = args.find("=0x")) != std::string::npos;) args.erase(at, 19);
        EXPECT_EQ(args, want[i].second);
    }
    rec.reset();
}

TEST(RecordedMeshFiles, ACancelledRunStopsTheConversion) {
    auto& rec = qnmesh::standin::recorder();
    rec.reset();
    qnbase::Prop options, result;
    qnutil::RunInfo run;
    run.initRun(nullptr, nullptr, false, false);
    // Cancelling before the conversion starts makes the outcome independent of timing and needs no
    // second thread.
    run.cancel();
    qnmesh::SectionwiseReader r(u"s.mphtxt");
    // Without a script the list would be empty anyway. Scripting a mesh makes the empty list below
    // prove that the cancellation kept it from being handed out.
    rec.script("SectionwiseReader::convertToMeshes", std::vector<std::shared_ptr<Mesh>>{meshfixtures::unitCube()});
    const qnbase::Exception e = expectException([&] { r.convertToMeshes(options, result, run); });
    EXPECT_TRUE(e.isCancel());
    EXPECT_TRUE(r.getMeshes().empty());
    rec.reset();
}
