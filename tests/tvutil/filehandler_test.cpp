// Tests of qnbase::FileHandler: the native file format in text and binary, its errors, the
// record factory, progress levels and safe replacement of the saved file.
#include "filehandler.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "runinfo.h"
#include "serialtestutil.h"
#include "utilserialfactory.h"
#include "vectorint.h"

namespace {

namespace fs = std::filesystem;
using qnbase::FileHandler;
using qnbase::SerializablePtrVector;
using qnbase::WideStringVector;
using qnutil::VectorInt;
using serialtest::thrown;

// Saves and loads object lists through real files and checks both the bytes on disk and what comes
// back. A handler is built for one path; save writes a header with version, tags and types, then
// one record per object, and load reads them in that order. The extension of the path selects text
// or binary. Most tests use the fixture's temporary directory and its save and load helpers, and
// the failure tests compare error keys through thrown. Record creation goes through a replaceable
// factory, which one test swaps to observe loading.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::shared_ptr<VectorInt> vectorOf(std::initializer_list<int> values) {
    auto v = std::make_shared<qnvec::Vector<int>>(values);
    return std::make_shared<VectorInt>(v);
}

// A wrong type or a missing list is recorded as a failure and yields an empty vector, so the test
// goes on without dereferencing null and a truly empty list remains distinguishable.
qnvec::Vector<int> valuesOf(const std::shared_ptr<qnbase::Serializable>& obj) {
    auto v = std::dynamic_pointer_cast<VectorInt>(obj);
    EXPECT_TRUE(v && v->values);
    return v && v->values ? *v->values : qnvec::Vector<int>();
}

// Binary mode keeps every byte as stored, which the comparisons of whole files depend on.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// The text file of one VectorInt {1, 2, 3} tagged obj1.
const std::string c_goldenText =
    "# Created by Tavrel Korvane.\n"
    "\n"
    "# Major & minor version\n"
    "0 1 \n"
    "1 # number of tags\n"
    "# Tags\n"
    "4 obj1 \n"
    "1 # number of types\n"
    "# Types\n"
    "3 obj \n"
    "\n"
    "# --------- Object 0 ----------\n"
    "\n"
    "0 0 1 \n"
    "9 VectorInt # class\n"
    "3 1 2 3 ";

// Each test gets a directory of its own, so tests may reuse file names and count directory entries
// to detect leftovers.
class FileHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        qnutil::initializeUtil();
        std::string pattern = std::string(TV_TEST_BINARY_DIR) + "/filehandler.XXXXXX";
        // mkdtemp replaces the X characters in the string itself, so pattern has to be writable
        // and holds the real name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path file(const std::string& name) const { return dir_ / name; }

    // Uses a new handler for every save, as load does, so objects read back come from the file and
    // not from memory.
    void save(const fs::path& p, const SerializablePtrVector& objects, const WideStringVector& tags) {
        FileHandler h(wide(p.string()));
        qnutil::RunInfo info;
        qnbase::Prop prop;
        h.save(info, objects, tags, prop);
    }

    FileHandler load(const fs::path& p) {
        FileHandler h(wide(p.string()));
        qnutil::RunInfo info;
        jobject none = nullptr;
        h.load(info, nullptr, none);
        return h;
    }

    fs::path dir_;
};

TEST_F(FileHandlerTest, TextFileMatchesTheDocumentedLayout) {
    save(file("m.kvntxt"), {vectorOf({1, 2, 3})}, {u"obj1"});
    EXPECT_EQ(readAll(file("m.kvntxt")), c_goldenText);
}

TEST_F(FileHandlerTest, BinaryFileHoldsHeaderThenRecords) {
    save(file("m.kvnbin"), {vectorOf({1, 2, 3})}, {u"obj1"});
    SerialByteVector expected;
    auto put = [&](int v) {
        // Each number takes four bytes, lowest first: 258 would be 02 01 00 00. The cast to
        // unsigned keeps the shift well defined for negative values.
        for (int k = 0; k < 4; ++k) expected.push_back(static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * k)));
    };
    auto putString = [&](const std::string& s) {
        put(static_cast<int>(s.size()));
        // Characters are stored as full numbers too, so obj1 takes 4 + 4 * 4 = 20 bytes.
        for (char c : s) put(c);
    };
    // The header in order: version 0 1, one tag with its text, one type with its text.
    put(0), put(1), put(1), putString("obj1"), put(1), putString("obj");
    // The record starts with its own version 0 0 and the record type 1, followed by the class
    // name; the count and the values come after it.
    put(0), put(0), put(1), putString("VectorInt");
    put(3), put(1), put(2), put(3);
    std::string bytes = readAll(file("m.kvnbin"));
    EXPECT_EQ(SerialByteVector(bytes.begin(), bytes.end()), expected);
}

TEST_F(FileHandlerTest, RoundTripsInBothFormsWithTheFormChosenByExtension) {
    struct Case {
        std::string name;
        bool text;
    };
    // A directory with a text extension shows that only the extension of the file itself decides
    // the form, and not one found earlier in the path.
    fs::create_directory(file("dir.kvntxt"));
    const Case cases[] = {{"a.kvntxt", true},     {"a.qna", true},   {"a.KVNTXT", true},
                          {"a.QnA", true},        {"a.kvnbin", false}, {"a.kvntxt.bak", false},
                          {"dir.kvntxt/model", false}, {"noextension", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The values cover a negative number, the largest 32-bit int and an empty list between two
        // filled ones, which would shift the following record if it were read wrongly.
        SerializablePtrVector objects{vectorOf({-7, 0, 2147483647}), vectorOf({}), vectorOf({42})};
        save(file(c.name), objects, {u"first", u"caf\u00e9 tag", u"\u0141x"});
        // Text files open with a comment line, while binary ones open with the zero byte of the
        // major version.
        EXPECT_EQ(readAll(file(c.name))[0] == '#', c.text);
        FileHandler h = load(file(c.name));
        ASSERT_EQ(h.getObjs().size(), 3u);
        EXPECT_EQ(valuesOf(h.getObjs()[0]), (qnvec::Vector<int>{-7, 0, 2147483647}));
        EXPECT_EQ(valuesOf(h.getObjs()[1]), qnvec::Vector<int>());
        EXPECT_EQ(valuesOf(h.getObjs()[2]), qnvec::Vector<int>{42});
        EXPECT_EQ(h.getClassIDs(), (qnvec::Vector<std::string>{"VectorInt", "VectorInt", "VectorInt"}));
        // Tags keep the low byte of each character: e9 survives, but 0141 is cut to 41, the letter
        // A.
        EXPECT_EQ(h.getTags(), (WideStringVector{u"first", u"caf\u00e9 tag", u"Ax"}));
    }
}

TEST_F(FileHandlerTest, FileWithoutObjectsLoadsAsEmptyList) {
    for (const char* name : {"e.kvntxt", "e.kvnbin"}) {
        SCOPED_TRACE(name);
        save(file(name), {}, {});
        FileHandler h(wide(file(name).string()));
        qnutil::RunInfo info;
        info.initRun(nullptr, nullptr, false, false);
        jobject none = nullptr;
        h.load(info, nullptr, none);
        EXPECT_TRUE(h.getObjs().empty());
        EXPECT_TRUE(h.getTags().empty());
    }
}

TEST_F(FileHandlerTest, MalformedHeadersAndRecordsFailWithTheirKeys) {
    // A comment and a valid version, so the cases built on it get past the version check and fail
    // at a later step.
    const std::string header = "# c\n0 1 \n";
    struct Case {
        const char* what;
        std::string text;
        const char* key;
    };
    // The key tells which layer refused the input. A tag count of -1 is a readable number that the
    // header check rejects, whereas a string length of -4 already fails in the reader. The class
    // name Nope! has a correct length of 5, so it is read completely before the lookup fails.
    const Case cases[] = {
        {"minor version 2", "0 2 \n0 0 ", "Incompatible_native_file_version"},
        {"major version 1", "1 1 \n0 0 ", "Incompatible_native_file_version"},
        {"negative tag count", header + "-1 0 ", "Error_parsing_file"},
        {"tags and types differ", header + "1 4 obj1 2 3 obj 3 obj ", "Error_parsing_file"},
        {"record version 1", header + "1 4 obj1 1 3 obj 1 0 1 9 VectorInt 0 ", "Unsupported_version"},
        {"unknown class", header + "1 4 obj1 1 3 obj 0 0 1 5 Nope! 0 ", "Unknown_class"},
        {"negative string length", header + "1 -4 obj1 ", "Error_reading_file"},
        {"not a number", header + "x ", "Error_reading_file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(file("bad.kvntxt"), c.text);
        EXPECT_EQ(thrown([&] { load(file("bad.kvntxt")); }).key, c.key);
    }
}

TEST_F(FileHandlerTest, TwoObjectsWithOneTagAreWrittenButRefusedOnLoad) {
    // Saving writes both counts as given, one tag and two types, and the mismatch is noticed when
    // the file is loaded.
    save(file("m.kvntxt"), {vectorOf({1}), vectorOf({2})}, {u"only"});
    std::string text = readAll(file("m.kvntxt"));
    EXPECT_NE(text.find("1 # number of tags"), std::string::npos);
    EXPECT_NE(text.find("2 # number of types"), std::string::npos);
    EXPECT_EQ(thrown([&] { load(file("m.kvntxt")); }).key, "Error_parsing_file");
}

TEST_F(FileHandlerTest, TextFileCutInSecondObjectReportsTheLineAndKeepsTheFirst) {
    save(file("m.kvntxt"), {vectorOf({1, 2}), vectorOf({3, 4, 5})}, {u"a", u"b"});
    std::string text = readAll(file("m.kvntxt"));
    std::size_t cut = text.find("3 3 4 ");
    ASSERT_NE(cut, std::string::npos);
    // Keeps "3 3 " of the second record: a count of 3 and one value, so the read of the next value
    // hits the end of the file.
    text.resize(cut + 4);
    writeAll(file("cut.kvntxt"), text);
    // The last line has no line end, hence the added one.
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;

    // The load helper would lose its handler when the exception passes through, and this test
    // inspects what the handler kept.
    FileHandler h(wide(file("cut.kvntxt").string()));
    qnutil::RunInfo info;
    jobject none = nullptr;
    serialtest::Thrown t = thrown([&] { h.load(info, nullptr, none); });
    EXPECT_EQ(t.key, "Error_reading_file");
    EXPECT_EQ(t.file, "serialstream");
    EXPECT_EQ(t.param("Line_number"), std::to_string(lines));
    ASSERT_EQ(h.getObjs().size(), 1u);
    EXPECT_EQ(valuesOf(h.getObjs()[0]), (qnvec::Vector<int>{1, 2}));
    EXPECT_EQ(h.getClassIDs().size(), 1u);
}

TEST_F(FileHandlerTest, EveryTruncatedPrefixFailsWithAReadKey) {
    for (const char* name : {"m.kvntxt", "m.kvnbin"}) {
        SCOPED_TRACE(name);
        save(file(name), {vectorOf({1, 2, 3}), vectorOf({9})}, {u"a", u"b"});
        std::string full = readAll(file(name));
        // The extension is kept so that the shortened copy is read in the same form as the
        // original.
        std::string cutName = std::string("cut") + fs::path(name).extension().string();
        // The longest prefix lacks just the last byte. In text that is the blank after the final
        // 9, so a number without a following separator must fail as well, since it could have been
        // cut.
        for (std::size_t n = 0; n < full.size(); ++n) {
            writeAll(file(cutName), full.substr(0, n));
            std::string key = thrown([&] { load(file(cutName)); }).key;
            EXPECT_TRUE(key == "Error_reading_file" || key == "End_of_file_reached") << n << ": " << key;
        }
    }
}

TEST_F(FileHandlerTest, TextReaderAcceptsCommentsBlankLinesAndCrLf) {
    std::string text = c_goldenText;
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Adds three line ends of mixed style, two CR LF pairs and a lone LF, between the tag count
    // and the tag.
    crlf.insert(crlf.find("4 obj1"), "# a comment between values\r\n\r\n\n");
    writeAll(file("w.qna"), crlf);
    FileHandler h = load(file("w.qna"));
    ASSERT_EQ(h.getObjs().size(), 1u);
    EXPECT_EQ(valuesOf(h.getObjs()[0]), (qnvec::Vector<int>{1, 2, 3}));
    EXPECT_EQ(h.getTags(), WideStringVector{u"obj1"});

    std::string cut = crlf.substr(0, crlf.find("9 VectorInt"));
    // The length promises nine characters and four follow, so the failure falls on this last line.
    writeAll(file("w.qna"), cut + "9 Vect");
    int lines = 1;
    // A CR LF pair counts once: the CR is counted and an LF directly after it is skipped. The test
    // for k == 0 prevents a look before the start of the string.
    for (std::size_t k = 0; k < cut.size(); ++k)
        if (cut[k] == '\r' || (cut[k] == '\n' && (k == 0 || cut[k - 1] != '\r'))) ++lines;
    // Fourteen line ends of the original text plus the three inserted ones, plus one for the
    // unfinished line, make 18.
    EXPECT_EQ(lines, 18);
    EXPECT_EQ(thrown([&] { load(file("w.qna")); }).param("Line_number"), std::to_string(lines));
}

TEST_F(FileHandlerTest, OpenAndCreateFailures) {
    serialtest::Thrown missing = thrown([&] { load(file("missing.kvnbin")); });
    EXPECT_EQ(missing.key, "Cannot_open_native_file");
    EXPECT_EQ(missing.file, "filehandler");
    EXPECT_EQ(missing.detail, file("missing.kvnbin").string());

    // Two ways to fail: the parent directory does not exist, or the path names an existing
    // directory.
    for (const std::string& p : {file("no/such/dir/x.kvntxt").string(), dir_.string()}) {
        SCOPED_TRACE(p);
        serialtest::Thrown t = thrown([&] { save(p, {vectorOf({1})}, {u"obj1"}); });
        EXPECT_EQ(t.key, "Cannot_create_native_file_X#" + p);
        EXPECT_EQ(t.file, "filehandler");
    }
}

// A record whose writing fails after some bytes.
class FailingRecord : public qnbase::Serializable {
public:
    void serializeRaw(OSerialStream& os, qnbase::Prop&) const override {
        // Output is produced before the throw, so the failure strikes a partly written record
        // rather than an untouched one.
        os << 1 << 2;
        QN_THROW("Record_failed");
    }
    void deserializeRaw(ISerialStream&) override {}
    std::string getClassID() const override { return "FailingRecord"; }
};

TEST_F(FileHandlerTest, FailedSaveLeavesThePreviousFileAndNoLeftovers) {
    for (const char* name : {"m.kvntxt", "m.kvnbin"}) {
        SCOPED_TRACE(name);
        save(file(name), {vectorOf({1, 2, 3})}, {u"obj1"});
        std::string before = readAll(file(name));
        // The first object is written completely before the second one fails, so new content
        // exists that must not reach the old file.
        EXPECT_EQ(thrown([&] { save(file(name), {vectorOf({4}), std::make_shared<FailingRecord>()}, {u"a", u"b"}); })
                      .key,
                  "Record_failed");
        EXPECT_EQ(readAll(file(name)), before);
    }
    // Just the two saved files may remain; a temporary file left by a failed save would raise the
    // count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(FileHandlerTest, WritesThatDoNotReachTheDiskAreReportedAndKeepThePreviousFile) {
    save(file("m.kvnbin"), {vectorOf({1})}, {u"obj1"});
    std::string before = readAll(file("m.kvnbin"));
    // A soft file-size limit for this test only: the process keeps running the other tests.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit returns an
    // error, which is the path under test, so this must precede setting the limit.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Restoring in a destructor also covers an early return from a failed ASSERT; otherwise the
    // small limit would stay in force for later tests.
    struct Restore {
        rlimit limit;
        void (*handler)(int);
        ~Restore() {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } restore{old, oldHandler};
    // The hard limit keeps its old value, because an unprivileged process could not raise it
    // again.
    struct rlimit limit {4096, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // In binary this is about 400000 bytes and in text, at two characters per value, about 200000,
    // so both forms far exceed the limit of 4096.
    auto big = std::make_shared<qnvec::Vector<int>>(100000, 7);
    for (const char* name : {"m.kvnbin", "m.kvntxt"}) {
        SCOPED_TRACE(name);
        serialtest::Thrown t = thrown([&] { save(file(name), {std::make_shared<VectorInt>(big)}, {u"obj1"}); });
        EXPECT_EQ(t.key, "Error_writing_file");
        EXPECT_EQ(t.param("File"), file(name).string());
    }
    EXPECT_EQ(readAll(file("m.kvnbin")), before);
    // No earlier text file existed, so the failed save must not leave one behind.
    EXPECT_FALSE(fs::exists(file("m.kvntxt")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileHandlerTest, SaveThroughALinkReplacesItsTargetAndKeepsPermissions) {
    save(file("real.kvntxt"), {vectorOf({1})}, {u"obj1"});
    ASSERT_EQ(::chmod(file("real.kvntxt").c_str(), 0640), 0);
    // The target is relative and is resolved from the directory of the link, not from the working
    // directory.
    fs::create_symlink("real.kvntxt", file("link.kvntxt"));
    save(file("link.kvntxt"), {vectorOf({1, 2, 3})}, {u"obj1"});
    // Renaming a new file onto the link's own path would turn the link into a regular file; the
    // target has to be replaced instead.
    EXPECT_TRUE(fs::is_symlink(file("link.kvntxt")));
    EXPECT_EQ(readAll(file("real.kvntxt")), c_goldenText);
    // The three bits together are 0640, so the replacement takes over the mode of the old file
    // instead of the default for new files.
    EXPECT_EQ(fs::status(file("real.kvntxt")).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Records what each create sees and gives every object an output property.
class RecordingFactory : public qnbase::RecordFactory {
public:
    // Runs once per record and has to consume the whole record from the stream, since the next one
    // starts where this one stops.
    std::shared_ptr<qnbase::Serializable> create(qnbase::Serializable::RecordType type, ISerialStream& is,
                                                 qnutil::RunInfo& info, qnbase::Prop& outProp) override {
        qnvec::Vector<std::string> descr;
        // The entry wanted is the second from the end. The size check that follows matters because
        // the size is unsigned and subtracting 2 from a smaller value would wrap around.
        info.getRunInfoDescr(descr);
        // The progress message, then a description and a parameter name per open level.
        descriptions.push_back(descr.size() >= 2 ? descr[descr.size() - 2] : std::string());
        types.push_back(type);
        // The type was added just before, so the index starts at 1 and the third object gets 3.
        outProp.setInt("index", static_cast<int>(types.size()));
        return qnbase::Serializable::deserializePolymorphic(is);
    }
    qnvec::Vector<std::string> descriptions;
    qnvec::Vector<int> types;
};

TEST_F(FileHandlerTest, ReplacedRecordFactoryGetsTypeRunAndOutputProperties) {
    save(file("m.kvntxt"), {vectorOf({1}), vectorOf({2}), vectorOf({3})}, {u"a", u"b", u"c"});
    std::string text = readAll(file("m.kvntxt"));
    EXPECT_NE(text.find("# --------- Object 2 ----------"), std::string::npos);
    // Kept under its own type so the recorded lists can be read after the load; the handler
    // receives it as a base pointer.
    auto recording = std::make_shared<RecordingFactory>();
    std::shared_ptr<qnbase::RecordFactory> f = recording;
    FileHandler::setFactory(f);

    FileHandler h(wide(file("m.kvntxt").string()));
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, false);
    jobject none = nullptr;
    h.load(info, nullptr, none);
    EXPECT_EQ(recording->descriptions,
              (qnvec::Vector<std::string>{"Parsing_object_X#1", "Parsing_object_X#2", "Parsing_object_X#3"}));
    EXPECT_EQ(recording->types, (qnvec::Vector<int>{1, 1, 1}));
    // getOutProp counts from zero, so 2 is the third object; 3 is the first position past the end.
    EXPECT_EQ(h.getOutProp(2).getInt("index"), 3);
    EXPECT_EQ(thrown([&] { h.getOutProp(3); }).key, "Index_out_of_range");
    EXPECT_EQ(thrown([&] { h.getOutProp(-1); }).key, "Index_out_of_range");
}

TEST_F(FileHandlerTest, CopiesShareObjectsAndReleaseKeepsTagsAndIds) {
    save(file("m.kvnbin"), {vectorOf({5})}, {u"t"});
    FileHandler h(wide(file("m.kvnbin").string()));
    // Copied before the load, so the copy can see the objects only if both share their state.
    FileHandler copy = h;
    qnutil::RunInfo info;
    jobject none = nullptr;
    h.load(info, nullptr, none);
    ASSERT_EQ(copy.getObjs().size(), 1u);
    copy.releaseObjs();
    // Releasing through the copy empties the original too, while class names and tags stay
    // available.
    EXPECT_TRUE(h.getObjs().empty());
    EXPECT_EQ(h.getClassIDs(), qnvec::Vector<std::string>{"VectorInt"});
    EXPECT_EQ(h.getTags(), WideStringVector{u"t"});
}

TEST_F(FileHandlerTest, SaveKeepsObjectsAndRefusesNullOnes) {
    FileHandler h(wide(file("m.kvnbin").string()));
    qnutil::RunInfo info;
    qnbase::Prop prop;
    SerializablePtrVector objects{vectorOf({1})};
    h.save(info, objects, {u"x"}, prop);
    EXPECT_EQ(h.getObjs().size(), 1u);
    // The arguments are the handler's own lists, so save must not clear or overwrite them before
    // it has used them.
    h.save(info, h.getObjs(), h.getTags(), prop);
    EXPECT_EQ(h.getTags(), WideStringVector{u"x"});
    EXPECT_EQ(thrown([&] { h.save(info, {nullptr}, {u"x"}, prop); }).key, "Invalid_argument");
    // The refused save did not touch the file, which still holds the object from the earlier
    // saves.
    EXPECT_EQ(valuesOf(load(file("m.kvnbin")).getObjs()[0]), qnvec::Vector<int>{1});
}

TEST_F(FileHandlerTest, SaveTextFileFollowsTheExtensionWithTagObj1) {
    qnbase::Serializable::saveTextFile(vectorOf({1, 2, 3}), wide(file("s.kvnbin").string()));
    // Despite the method's name the extension decides the form, so this file is binary.
    EXPECT_NE(readAll(file("s.kvnbin"))[0], '#');
    FileHandler h = load(file("s.kvnbin"));
    EXPECT_EQ(h.getTags(), WideStringVector{u"obj1"});
    EXPECT_EQ(valuesOf(h.getObjs()[0]), (qnvec::Vector<int>{1, 2, 3}));
    qnbase::Serializable::saveTextFile(vectorOf({1, 2, 3}), wide(file("s.kvntxt").string()));
    EXPECT_EQ(readAll(file("s.kvntxt")), c_goldenText);
}

TEST(FileHandlerNoFactoryTest, LoadWithoutARecordFactoryUsesTheDefault) {
    // Without the fixture nothing has been set up here, so the factory that can create a VectorInt
    // is added by hand; no record factory is set in this test.
    qnbase::Serializable::addFactory(std::make_shared<qnutil::UtilSerialFactory>());
    std::string path = std::string(TV_TEST_BINARY_DIR) + "/filehandler-nofactory.kvnbin";
    qnbase::Serializable::saveTextFile(vectorOf({8, 9}), wide(path));
    FileHandler h(wide(path));
    qnutil::RunInfo info;
    jobject none = nullptr;
    h.load(info, nullptr, none);
    // This file lies outside any temporary directory, and removing it before the ASSERT means a
    // failed check does not leave it behind.
    fs::remove(path);
    ASSERT_EQ(h.getObjs().size(), 1u);
    EXPECT_EQ(valuesOf(h.getObjs()[0]), (qnvec::Vector<int>{8, 9}));
}

}  // namespace
