// Tests of the CAD connection over the tvcadlink stand-in and its variants: what each variant
// offers, the unsupported operations, the calls as the stand-in logs them, and the chain from
// opening a model to reading its exported CAD link text file.
#include "qncadconnection.h"

#include <gtest/gtest.h>

#include "catchexception.h"
#include "qnlib.h"
#include "tvqlutil.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using List = QnCadConnection::StringList;

// An empty name would yield a path ending in "libtvcadlink_.so", so callers with a variant of ""
// pass TVCADLINK_PATH instead.
std::string variantPath(const std::string& name) {
    return std::string(TVCADLINK_VARIANT_DIR) + "/libtvcadlink_" + name + ".so";
}

// Each byte becomes one code unit without UTF-8 decoding, so the result is right for ASCII text
// alone.
std::u16string u16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Each code unit is cut to a char, so text outside ASCII does not survive; the names and log
// entries compared here are ASCII.
std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// The stand-in's call log, read through a handle of its own on the same loaded library.
class CallLog {
public:
    explicit CallLog(const std::string& path) : lib_(path, false) {
        take_ = reinterpret_cast<const char16_t* (*)()>(lib_.getSymbolAddress("tvcadlinkTakeCallLog"));
        // Drops what the library logged before this object existed, so the first take() of a test
        // starts from an empty log.
        take();
    }
    // The calls since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        // The log is a run of null-terminated strings closed by an empty one: "a\0b\0\0" gives
        // {"a", "b"}, and a log that starts with the terminator gives an empty vector. The step of
        // size + 1 skips the item's own terminator.
        for (const char16_t* s = take_(); *s;) {
            const std::u16string item(s);
            s += item.size() + 1;
            out.push_back(narrow(item));
        }
        return out;
    }

private:
    qnbase::QnLib lib_;
    const char16_t* (*take_)() = nullptr;
};

// Turns the first frame into "message: detail" for one comparison and checks on the way which
// source raised it. An empty exception has no frame 0 to read, so it yields a text that fails the
// caller's comparison legibly.
std::string unsupportedDetail(const qnbase::Exception& e) {
    if (e.empty()) return "no exception";
    EXPECT_EQ(e.getFile(0), "qncadconnection");
    return e.getMessage(0) + ": " + e.getDetail(0);
}

// Owns a fresh folder for one test. The destructor also runs when an ASSERT leaves the test early,
// so the files are removed then too.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array. On
        // failure path_ stays empty, which a test can assert on.
        char path[] = "/tmp/tvcadlinkXXXXXX";
        path_ = mkdtemp(path) ? path : "";
    }
    ~TempDir() {
        // The error_code overload reports failure through ec instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Joining a u"" literal with the plain literals after it makes the whole a UTF-16 literal; this
// needs TV_TEST_DATA_DIR to expand to a string literal.
const std::u16string MODEL = u"" TV_TEST_DATA_DIR "/cadlink/bracket.tvcad";

}  // namespace

TEST(QnCadConnection, LibraryThatCannotBeLoaded) {
    // A bare name, an absolute path and an empty name must all leave a usable object whose queries
    // answer with empty, zero or false instead of throwing.
    for (const char* name : {"tvcadlink_absent", "/nonexistent/libtvcadlink.so", ""}) {
        SCOPED_TRACE(name);
        QnCadConnection c(name);
        EXPECT_EQ(c.getInterfaceName(), u"");
        EXPECT_EQ(c.queryFeatureVersion(u"exportModel"), 0);
        EXPECT_EQ(c.queryFeatureType(u"tavrelVersion"), u"");
        EXPECT_EQ(c.getLastError(), u"");
        EXPECT_FALSE(c.usesCadIdsFile());
    }
}

TEST(QnCadConnection, Variants) {
    struct Case {
        const char* variant;
        const char* name;  // "!" when getInterfaceName throws "Incorrect version"
        bool usesCadIdsFile;
        const char* angleUnit;  // getGeomUnit(2) after the name, "-" when unsupported
        int exportVersion;
        bool parameterInfo;
    };
    // The columns depend on each other: parameter information is expected in exactly the rows
    // whose angle unit is "rad". The rows with "deg" or "-" expect getParameterInfo to return
    // false and fill nothing.
    const Case cases[] = {
        {"", "tvcadlink", true, "rad", 3, true},
        {"minimal", "!", false, "deg", 0, false},
        {"noseteq", "", false, "-", 3, false},
        {"nogeomunit", "", false, "-", 3, false},
        {"noversion", "tvcadlink", true, "deg", 0, false},
        {"export1", "tvcadlink", false, "rad", 1, true},
        {"export2", "tvcadlink", true, "rad", 2, true},
        {"paraminfo1", "tvcadlink", true, "rad", 3, true},
        {"wrongversion", "!", true, "rad", 3, true},
        {"notype", "!", true, "rad", 3, true},
        {"throwingname", "", true, "deg", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        QnCadConnection con(*c.variant ? variantPath(c.variant) : TVCADLINK_PATH);
        // The name is asked first because that call also reads the feature versions the later
        // checks depend on. The std::string makes this a comparison of text, not of pointers.
        if (std::string(c.name) == "!") {
            const qnbase::Exception e = expectException([&] { con.getInterfaceName(); });
            // The versions are queried before the type, so a rejected type does not undo them:
            // "wrongversion" throws here and still answers "rad" below.
            EXPECT_EQ(unsupportedDetail(e), "Unsupported_operation: Incorrect version");
        } else {
            EXPECT_EQ(narrow(con.getInterfaceName()), c.name);
        }
        EXPECT_EQ(con.usesCadIdsFile(), c.usesCadIdsFile);
        EXPECT_EQ(con.queryFeatureVersion(u"exportModel"), c.exportVersion);
        if (std::string(c.angleUnit) == "-") {
            EXPECT_EQ(unsupportedDetail(catchException([&] { con.getGeomUnit(2); })),
                      "Unsupported_operation: getGeomUnit not supported by this implementation of the CAD interface.");
        } else {
            EXPECT_EQ(narrow(con.getGeomUnit(2)), c.angleUnit);
        }
        List a, b, c3, d;
        std::u16string message;
        // A document must be open for the query to succeed. The other rows skip this, since
        // openModel itself throws in a variant such as "noseteq".
        if (c.parameterInfo) con.openModel(MODEL);
        EXPECT_EQ(con.getParameterInfo({}, a, b, c3, d, message), c.parameterInfo);
        // The three entries are the model's parameters width, angle and label.
        EXPECT_EQ(a.size(), c.parameterInfo ? 3u : 0u);
    }
}

TEST(QnCadConnection, UnsupportedOperations) {
    // The lookup stops at the missing "setEquations": every later entry is unset too.
    QnCadConnection con(variantPath("noseteq"));
    // The library still announces version 2 of getGeomUnit, yet the call below is refused: an
    // announced version does not make up for an unset entry.
    EXPECT_EQ(con.queryFeatureVersion(u"getGeomUnit"), 2);
    struct Case {
        const char* op;
        std::function<void()> call;
    };
    // The lambdas capture list by reference, so it is declared before the table and outlives it.
    List list;
    const Case cases[] = {
        {"setEquations", [&] { con.setEquations({u"width"}, {u"1"}); }},
        {"getGeomUnit", [&] { con.getGeomUnit(1); }},
        {"setCompat", [&] { con.setCompat(1); }},
        {"setObjectTypeFilter", [&] { con.setObjectTypeFilter(1); }},
        {"setAssocFlags", [&] { con.setAssocFlags(1); }},
        {"setMaterialProps", [&] { con.setMaterialProps(1); }},
        {"exportModel", [&] { con.exportModel(list, u"/tmp/x.txt", false); }},
        {"openModel", [&] { con.openModel(MODEL); }},
        {"saveModel", [&] { con.saveModel(u"/tmp/x.tvcad"); }},
        {"close", [&] { con.close(); }},
        {"quit", [&] { con.quit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(unsupportedDetail(catchException(c.call)),
                  std::string("Unsupported_operation: ") + c.op + " not supported by this implementation of the CAD interface.");
    }
    // Not every unset entry throws: setTempDir reports success even for a folder that does not
    // exist, and terminate and getLastWarnings pass quietly, whereas quit and close above throw.
    EXPECT_TRUE(con.setTempDir(u"/nonexistent"));
    EXPECT_EQ(con.getLastError(), u"");
    con.terminate();
    con.getLastWarnings(list);
    EXPECT_TRUE(list.empty());

    // Entries that the interface requires of every caller fail as assertions.
    QnCadConnection minimal(variantPath("minimal"));
    const std::function<void()> required[] = {[&] { minimal.getConfigurationProperties(list); },
                                              [&] { minimal.selectDocument({u"a"}); },
                                              [&] { minimal.getActiveDocument(true, list); }};
    for (const auto& call : required) {
        const qnbase::Exception e = expectException(call);
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "qncadconnection");
    }
}

TEST(QnCadConnection, CallsAsTheLibrarySeesThem) {
    struct Export {
        const char* variant;
        const char* call;
    };
    // The export version decides which arguments reach the library: version 3 gets the file name
    // and the flag, version 2 the file name alone, version 1 neither.
    const Export exports[] = {{"", "exportModel3(\"/nonexistent/m.txt\", true)"},
                              {"export2", "exportModel2(\"/nonexistent/m.txt\")"},
                              {"export1", "exportModel()"}};
    for (const Export& x : exports) {
        SCOPED_TRACE(x.variant);
        const std::string path = *x.variant ? variantPath(x.variant) : TVCADLINK_PATH;
        QnCadConnection con(path);
        // Created after the connection, so that anything logged while connecting is discarded and
        // the expected list starts with getInterfaceName.
        CallLog log(path);
        EXPECT_EQ(narrow(con.getInterfaceName()), "tvcadlink");
        EXPECT_EQ(log.take(), (std::vector<std::string>{
                                  "getInterfaceName()", "queryFeatureVersion(\"getGeomUnit\")",
                                  "queryFeatureVersion(\"getParameterInfo\")", "queryFeatureVersion(\"exportModel\")",
                                  "queryFeatureVersion(\"getLastWarnings\")", "queryFeatureVersion(\"getLastErrorDetails\")",
                                  "queryFeatureType(\"tavrelVersion\")"}));
        // The versions are read once.
        con.getInterfaceName();
        // The name and the type are asked again on each call; just the five version queries are
        // missing the second time.
        EXPECT_EQ(log.take(), (std::vector<std::string>{"getInterfaceName()", "queryFeatureType(\"tavrelVersion\")"}));
        List files;
        con.exportModel(files, u"/nonexistent/m.txt", true);
        EXPECT_EQ(log.take(), std::vector<std::string>{x.call});
        EXPECT_TRUE(files.empty());
    }

    QnCadConnection con(TVCADLINK_PATH);
    CallLog log(TVCADLINK_PATH);
    con.getInterfaceName();
    log.take();
    List l1, l2, l3, l4;
    std::u16string message = u"stale";
    // Empty names are dropped here, so three entries arrive as two, while selectDocument below
    // keeps its empty string and passes a count of 2. An empty list arrives as null.
    con.getParameterInfo({u"width", u"", u"angle"}, l1, l2, l3, l4, message);
    con.getParameterInfo({}, l1, l2, l3, l4, message);
    con.selectDocument({});
    con.selectDocument({u"a", u""});
    con.setEquations({}, {u"ignored"});
    // The number of names sets the length: the third value is cut off, and with no names at all
    // the value list is passed as null.
    con.setEquations({u"width", u"angle"}, {u"1", u"2", u"3"});
    con.getActiveDocument(true, l1);
    con.setCompat(-4);
    con.getGeomUnit(1);
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "getParameterInfo([\"width\", \"angle\"], \"\")", "getParameterInfo(null, \"\")",
                              "selectDocument(0, null)", "selectDocument(2, [\"a\", \"\"])", "setEquations(0, null, null)",
                              "setEquations(2, [\"width\", \"angle\"], [\"1\", \"2\"])", "getActiveDocument(true)",
                              "setCompat(-4)", "getGeomUnit(1)"}));

    // Fewer values than names fails before any call.
    const qnbase::Exception e = expectException([&] { con.setEquations({u"a", u"b"}, {u"1"}); });
    EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
    // An ASSERT, because the lines below read parameters 0 and 1.
    ASSERT_EQ(e.nParams(0), 2);
    EXPECT_EQ(e.getParamFirst(0, 0) + "=" + e.getParamSecond(0, 0), "Names=2");
    EXPECT_EQ(e.getParamFirst(0, 1) + "=" + e.getParamSecond(0, 1), "Values=1");
    EXPECT_TRUE(log.take().empty());
}

TEST(QnCadConnection, VersionsAreReadOnceAcrossThreads) {
    QnCadConnection con(TVCADLINK_PATH);
    CallLog log(TVCADLINK_PATH);
    std::vector<std::thread> threads;
    // Four threads race for the first call. One shared read gives 5 version queries in total; a
    // read per thread would give 20.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { con.getInterfaceName(); });
    for (auto& t : threads) t.join();
    int versionQueries = 0;
    // rfind with position 0 can match just at the start, so this is a prefix test whose bool
    // result is added as 0 or 1.
    for (const std::string& call : log.take()) versionQueries += call.rfind("queryFeatureVersion(", 0) == 0;
    EXPECT_EQ(versionQueries, 5);
    EXPECT_TRUE(con.usesCadIdsFile());
}

TEST(QnCadConnection, ParameterRecordsAndErrors) {
    QnCadConnection con(TVCADLINK_PATH);
    ASSERT_EQ(narrow(con.getInterfaceName()), "tvcadlink");
    // Leaves the library without a document, whatever an earlier test in the same process opened,
    // so that the next query fails as expected.
    con.quit();
    List l1, l2, l3, l4, details;
    std::u16string message;
    // No document: a null answer.
    EXPECT_FALSE(con.getParameterInfo({}, l1, l2, l3, l4, message));
    EXPECT_EQ(con.getLastError(), u"No active document");

    ASSERT_TRUE(con.openModel(MODEL));
    EXPECT_EQ(con.getGeomUnit(1), u"mm");
    EXPECT_EQ(con.getGeomUnit(2), u"rad");
    // The library answers null for what it does not know.
    EXPECT_EQ(con.getGeomUnit(7), u"");
    EXPECT_EQ(con.getLastError(), u"Unknown unit kind");
    EXPECT_EQ(con.queryFeatureType(u"exportModel"), u"");
    // An unknown name does not fail the call: it is left out of the lists and reported in message.
    // The four lists run in parallel, so label keeps an empty unit to stay aligned with "A1" and
    // "Part label".
    ASSERT_TRUE(con.getParameterInfo({u"angle", u"nope", u"label"}, l1, l2, l3, l4, message));
    EXPECT_EQ(l1, (List{u"angle", u"label"}));
    EXPECT_EQ(l2, (List{u"30", u"A1"}));
    EXPECT_EQ(l3, (List{u"deg", u""}));
    EXPECT_EQ(l4, (List{u"Bend angle", u"Part label"}));
    EXPECT_EQ(message, u"Unknown parameters: nope");

    // An unknown name changes nothing; the reason and the names come back.
    EXPECT_FALSE(con.setEquations({u"width", u"depth"}, {u"12", u"3"}));
    EXPECT_EQ(con.getLastError(), u"Unknown parameter");
    con.getLastErrorDetails(details);
    EXPECT_EQ(details, List{u"depth"});
    // Success clears the error and details left by the failed call. The empty value is accepted
    // and shows up as a warning instead.
    EXPECT_TRUE(con.setEquations({u"width", u"label"}, {u"12", u""}));
    EXPECT_EQ(con.getLastError(), u"");
    con.getLastErrorDetails(details);
    EXPECT_TRUE(details.empty());
    con.getLastWarnings(details);
    EXPECT_EQ(details, List{u"Parameter label has no value"});
    List all1, all2, all3, all4;
    ASSERT_TRUE(con.getParameterInfo({}, all1, all2, all3, all4, message));
    EXPECT_EQ(all1, (List{u"width", u"angle", u"label"}));
    EXPECT_EQ(all2, (List{u"12", u"30", u""}));

    // Below version 2 the fourth field reads "0"; warnings and details are not asked.
    QnCadConnection v1(variantPath("paraminfo1"));
    ASSERT_EQ(narrow(v1.getInterfaceName()), "tvcadlink");
    ASSERT_TRUE(v1.openModel(MODEL));
    List n, v, u, f;
    ASSERT_TRUE(v1.getParameterInfo({u"width"}, n, v, u, f, message));
    EXPECT_EQ(f, List{u"0"});
    // Width is 10 in this connection's freshly opened model, not the 12 set through con.
    EXPECT_EQ(v, List{u"10"});
    EXPECT_FALSE(v1.setEquations({u"depth"}, {u"1"}));
    v1.getLastErrorDetails(details);
    EXPECT_TRUE(details.empty());

    // A malformed model fails with the line in the details.
    TempDir dir;
    const std::string bad = dir.path() + "/bad.tvcad";
    std::ofstream(bad) << "tvcadmodel\t1\nbody\tA\nface\t1\tx\t2\n";
    EXPECT_FALSE(con.openModel(u16(bad)));
    con.getLastErrorDetails(details);
    EXPECT_EQ(details, List{u"line 3: face\t1\tx\t2"});
}

TEST(QnCadConnection, OpenSetExportAndReadBack) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    QnCadConnection con(TVCADLINK_PATH);
    ASSERT_EQ(narrow(con.getInterfaceName()), "tvcadlink");
    con.quit();
    ASSERT_TRUE(con.openModel(MODEL));
    // This value is followed to the end of the test, where it is read back from the saved model.
    ASSERT_TRUE(con.setEquations({u"width"}, {u"12.5"}));

    const std::u16string linkFile = u16(dir.path() + "/bracket.txt");
    List files;
    con.exportModel(files, linkFile, false);
    ASSERT_EQ(files, List{linkFile});
    QuillonTextFileData d;
    d.parseFile(linkFile, false);
    EXPECT_EQ(d.containerAttribName, "tvcadlink_container");
    EXPECT_EQ(d.containerAttribValue, "bracket.tvcad");
    EXPECT_EQ(d.assocAttribName, "tvcadlink_assoc");
    EXPECT_EQ(d.identifierAttribName, "tvcadlink_id");
    EXPECT_EQ(d.prefixedAttribName, "tvcadlink_prefix");
    EXPECT_TRUE(d.checkMissingPSIDs);
    EXPECT_TRUE(d.hasBodyName);
    // The empty name holds index 0, so named bodies start at 1. These indexes select the per-body
    // tables below: [1] is Plate and [2] is Bolt.
    EXPECT_EQ(d.blockIndex, (std::map<std::string, int>{{"", 0}, {"Plate", 1}, {"Bolt", 2}}));
    EXPECT_EQ(d.unchangedBodyNames, std::set<std::string>{"Bolt"});
    // One slot per block index, including 0. An ASSERT, because the following lines dereference
    // slots 1 and 2.
    ASSERT_EQ(d.faceIds.size(), 3u);
    EXPECT_EQ(*d.faceIds[1], (QuillonTextFileData::IdMap{{10, {1, 1}}, {14, {1, 2}}}));
    EXPECT_EQ(*d.edgeIds[1], (QuillonTextFileData::IdMap{{11, {1, 0}}, {12, {1, 0}}, {13, {2, 0}}}));
    EXPECT_EQ(*d.vertexIds[1], (QuillonTextFileData::IdMap{{15, {0, 0}}}));
    EXPECT_EQ(*d.faceIds[2], (QuillonTextFileData::IdMap{{20, {2, 1}}}));

    // The list form keys each face by its sorted edges.
    con.exportModel(files, linkFile, true);
    // A new object, so that nothing parsed from the first export can satisfy the checks on the
    // second.
    QuillonTextFileData lists;
    lists.parseFile(linkFile, false);
    EXPECT_TRUE(lists.hasEdgeColorAttrib);
    EXPECT_TRUE(lists.faceIds[1]->empty());
    EXPECT_EQ(lists.faceIdLists[1]->count, 2u);
    // insert serves as a lookup: second is false when the key was already there, and first is then
    // its place in the table. Edges 11, 12 and 13 lead to (1, 1), the value that face 10 had in
    // the plain form.
    const auto plate = lists.faceIdLists[1]->insert(qnvec::Vector<int>{11, 12, 13});
    EXPECT_FALSE(plate.second);
    EXPECT_EQ(lists.faceIdLists[1]->table[plate.first].value, std::make_pair(1, 1));

    // The plain export writes into the temporary folder; the equation survives a save.
    QnCadConnection v1(variantPath("export1"));
    ASSERT_EQ(narrow(v1.getInterfaceName()), "tvcadlink");
    ASSERT_TRUE(v1.openModel(MODEL));
    List none;
    // Version 1 passes no file name, so "ignored" has no effect and the export needs a temporary
    // folder. Once that is set, the output name follows the document: bracket.tvcad becomes
    // bracket.txt.
    v1.exportModel(none, u"ignored", false);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(v1.getLastError(), u"No temporary folder");
    EXPECT_FALSE(v1.setTempDir(u"/nonexistent/folder"));
    ASSERT_TRUE(v1.setTempDir(u16(dir.path())));
    List written;
    v1.exportModel(written, u"ignored", false);
    EXPECT_EQ(written, List{u16(dir.path() + "/bracket.txt")});

    const std::u16string saved = u16(dir.path() + "/saved.tvcad");
    ASSERT_TRUE(con.saveModel(saved));
    ASSERT_TRUE(con.openModel(saved));
    List doc;
    con.getActiveDocument(true, doc);
    // With true the answer holds the name and the full path; with false, as further down, the name
    // alone.
    EXPECT_EQ(doc, (List{u"saved.tvcad", saved}));
    List n, v, u, f;
    std::u16string message;
    ASSERT_TRUE(con.getParameterInfo({u"width"}, n, v, u, f, message));
    EXPECT_EQ(v, List{u"12.5"});

    // Documents: select by name, close, quit.
    EXPECT_TRUE(con.selectDocument({u"other", u"bracket.tvcad"}));
    doc.clear();
    con.getActiveDocument(false, doc);
    EXPECT_EQ(doc, List{u"bracket.tvcad"});
    EXPECT_FALSE(con.selectDocument({u"other"}));
    con.setCompat(3);
    List config;
    con.getConfigurationProperties(config);
    // at() throws if the list is too short, where operator[] would read past its end.
    EXPECT_EQ(config.at(1), u"compat=3");
    EXPECT_TRUE(con.close());
    EXPECT_TRUE(con.quit());
    // After quit no document is left, so close reports false and the active document query leaves
    // the cleared list empty.
    EXPECT_FALSE(con.close());
    doc.clear();
    con.getActiveDocument(true, doc);
    EXPECT_TRUE(doc.empty());
}
