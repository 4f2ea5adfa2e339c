// Tests of qnmesh::MeshErrorLog: an exception of three levels with parameters and two warnings
// read back through every getter, and every index outside its range refused.
#include "mesherrorlog.h"

#include <gtest/gtest.h>

#include "catchexception.h"

namespace {

// Two errors (the first of three levels, with details and parameters) and two warnings; level 0
// is the newest message, as in the exception.
qnmesh::MeshErrorLog fixture() {
    qnbase::Exception e("meshops", 42, "Mesh_failed", "Face", 7);
    // A single text after the message becomes the detail of its level, while a key followed by a
    // value, such as "Face" and 7 above, becomes a parameter.
    e.add("mesher", 108, "Boundary_layer_failed", "near the inlet");
    // The byte e9 alone is not valid UTF-8. The test expects it back unchanged, so the log has to
    // keep strings byte for byte.
    e.add("meshjni", 9, "Internal_error_mesh_processing", "Edge", std::string("e\xe9"));
    qnmesh::MeshErrorLog log;
    log.addError(e);
    log.addError(qnbase::Exception("meshgeom", 3, "Invalid_mesh"));
    // Each entry holds message, tag, dimension and entity index. Warning levels keep the order
    // given here, so "Skewed_elements" is level 0 and "Low_quality" level 1, whereas in an error
    // the part added last is level 0.
    log.addWarning({{"Skewed_elements", "skew", 2, 11}, {"Low_quality", "qual", 3, 0}});
    log.addWarning({{"Small_edge", "edge", 1, 4}});
    return log;
}

}  // namespace

TEST(MeshErrorLog, ReadsBackErrorsAndWarningsByLevel) {
    const qnmesh::MeshErrorLog log = fixture();
    EXPECT_TRUE(log.hasProblems());
    EXPECT_FALSE(qnmesh::MeshErrorLog().hasProblems());
    EXPECT_EQ(log.nErrors(), 2);
    EXPECT_EQ(log.nWarnings(), 2);
    EXPECT_EQ(log.errorDepth(0), 3);
    EXPECT_EQ(log.errorDepth(1), 1);
    struct Level {
        const char* message;
        const char* detail;
        const char* file;
        // Line numbers and parameter values are read back as text: the integer 42 returns as "42"
        // and the face number 7 as "7".
        const char* line;
        std::vector<std::pair<std::string, std::string>> params;
    };
    // The position in this table is the level, so the rows stand in the reverse order of the calls
    // in fixture: "meshops", created first, is level 2.
    const Level levels[] = {
        {"Internal_error_mesh_processing", "", "meshjni", "9", {{"Edge", "e\xe9"}}},
        {"Boundary_layer_failed", "near the inlet", "mesher", "108", {}},
        {"Mesh_failed", "", "meshops", "42", {{"Face", "7"}}},
    };
    for (int l = 0; l < 3; ++l) {
        SCOPED_TRACE(l);
        const Level& want = levels[l];
        EXPECT_EQ(log.getErrorMessage(0, l), want.message);
        EXPECT_EQ(log.getErrorDetail(0, l), want.detail);
        EXPECT_EQ(log.getErrorFile(0, l), want.file);
        EXPECT_EQ(log.getErrorLine(0, l), want.line);
        // Stops on a different count, because the loop below runs to the log's own count and would
        // otherwise index past the end of want.params.
        ASSERT_EQ(log.nErrorParams(0, l), static_cast<int>(want.params.size()));
        for (int p = 0; p < log.nErrorParams(0, l); ++p) {
            EXPECT_EQ(log.getErrorParamFirst(0, l, p), want.params[static_cast<std::size_t>(p)].first);
            EXPECT_EQ(log.getErrorParamSecond(0, l, p), want.params[static_cast<std::size_t>(p)].second);
        }
    }
    // The second error was logged without further levels, so its only message is at level 0.
    EXPECT_EQ(log.getErrorMessage(1, 0), "Invalid_mesh");
    EXPECT_EQ(log.warningDepth(0), 2);
    EXPECT_EQ(log.warningDepth(1), 1);
    EXPECT_EQ(log.getWarningMessage(0, 1), "Low_quality");
    EXPECT_EQ(log.getWarningIdTag(0, 0), "skew");
    EXPECT_EQ(log.getWarningDim(0, 0), 2);
    EXPECT_EQ(log.getWarningEntIx(0, 0), 11);
    EXPECT_EQ(log.getWarningIdTag(1, 0), "edge");
    EXPECT_EQ(log.getWarningEntIx(1, 0), 4);
}

TEST(MeshErrorLog, KeepsACopyOfTheException) {
    qnbase::Exception e("meshops", 1, "Mesh_failed");
    qnmesh::MeshErrorLog log;
    log.addError(e);
    // The exception now has two levels, while the log must still report the one it had when it was
    // added.
    e.add("later", 2, "Added_after_logging");
    EXPECT_EQ(log.errorDepth(0), 1);
}

TEST(MeshErrorLog, RefusesIndicesOutsideTheirRanges) {
    const qnmesh::MeshErrorLog log = fixture();
    struct Case {
        const char* name;
        std::function<void()> call;
        // Only a part of the expected detail, searched for inside the whole text, so a row may
        // leave out the range, as "error index 5" does.
        const char* detail;
    };
    // The number after "outside" is the size of the list that was indexed, which depends on the
    // outer indices. Error 0 has three levels, so level 3 is "outside 3", while error 1 has one,
    // so level 1 is "outside 1". Level 1 of error 0 has no parameters, so even parameter 0 is
    // "outside 0".
    const Case cases[] = {
        {"error -1", [&] { log.errorDepth(-1); }, "error index -1 outside 2"},
        {"error 2", [&] { log.getErrorMessage(2, 0); }, "error index 2 outside 2"},
        {"level 3", [&] { log.getErrorDetail(0, 3); }, "error level index 3 outside 3"},
        {"level -1", [&] { log.getErrorLine(1, -1); }, "error level index -1"},
        {"parameter 1", [&] { log.getErrorParamFirst(0, 0, 1); }, "error parameter index 1 outside 1"},
        {"parameter of a level without", [&] { log.getErrorParamSecond(0, 1, 0); }, "error parameter index 0 outside 0"},
        {"warning 2", [&] { log.warningDepth(2); }, "warning index 2 outside 2"},
        {"warning level 1", [&] { log.getWarningDim(1, 1); }, "warning level index 1 outside 1"},
        {"file of a missing error", [&] { log.getErrorFile(5, 0); }, "error index 5"},
        {"params of a missing level", [&] { log.nErrorParams(1, 1); }, "error level index 1 outside 1"},
        {"tag of a missing warning", [&] { log.getWarningIdTag(-1, 0); }, "warning index -1"},
        {"message of a missing level", [&] { log.getWarningMessage(0, 2); }, "warning level index 2"},
        {"entity of a missing level", [&] { log.getWarningEntIx(0, -1); }, "warning level index -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception e = expectException(c.call);
        // Every refusal carries the same message and file, so only the detail tells which index
        // was wrong.
        EXPECT_EQ(e.getMessage(0), "Internal_error_mesh_processing");
        EXPECT_EQ(e.getFile(0), "mesherrorlog");
        EXPECT_NE(e.getDetail(0).find(c.detail), std::string::npos) << e.getDetail(0);
    }
}
