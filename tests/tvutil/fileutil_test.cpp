// Tests of wide file names: UTF-8 forms, streams and handles on them, and FileUtil.
#include "fileutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "exception.h"

namespace {

namespace fs = std::filesystem;

std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void expectCannotOpenFile(const qnbase::Exception& e, const std::string& detail) {
    EXPECT_EQ(e.getMessage(0), "Cannot_open_file");
    EXPECT_EQ(e.getDetail(0), detail);
    EXPECT_EQ(e.getFile(0), "fileutil");
}

// A fresh directory per test; dir_ is its ASCII path, also as a wide string.
class FileUtilFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fileutil-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        wdir_ = wide(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
    std::u16string wdir_;
};

TEST(FileUtil, TakesPathApart) {
    struct Case {
        std::u16string path, directory, last, full;
        qn::FileUtil::Type type;
    };
    const Case cases[] = {
        {u"C:\\dir\\model.STEP", u"C:\\dir", u".STEP", u".STEP", qn::FileUtil::STEP},
        {u"model", u".", u"", u"", qn::FileUtil::UNKNOWN},
        {u"\\model.x_t", u"", u".x_t", u".x_t", qn::FileUtil::PARASOLID_TEXT},
        {u"C:/a.b/file", u"C:/a.b", u".b/file", u"", qn::FileUtil::UNKNOWN},
        {u"C:\\data\\part.prt.3", u"C:\\data", u".3", u".prt.3", qn::FileUtil::CREO_PART},
        {u"C:\\a/b\\c.iges", u"C:\\a/b", u".iges", u".iges", qn::FileUtil::IGES},
        {u"/home/u/.bashrc", u"/home/u", u".bashrc", u".bashrc", qn::FileUtil::UNKNOWN},
        {u"dir/", u"dir", u"", u"", qn::FileUtil::UNKNOWN},
        {u"", u".", u"", u"", qn::FileUtil::UNKNOWN},
        {u"/d/\u00E9t\u00E9.KvnTxt", u"/d", u".KvnTxt", u".KvnTxt", qn::FileUtil::NATIVE_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        const qn::FileUtil f(c.path);
        EXPECT_EQ(f.getFileName(), c.path);
        EXPECT_EQ(f.getPath(), c.directory);
        EXPECT_EQ(f.getLastExtension(), c.last);
        EXPECT_EQ(f.getFullExtension(), c.full);
        EXPECT_EQ(f.getType(), c.type);
    }
    const qn::FileUtil empty;
    EXPECT_EQ(empty.getFileName(), u"");
    EXPECT_EQ(empty.getPath(), u"");
    EXPECT_EQ(empty.getType(), qn::FileUtil::UNKNOWN);
}

TEST(FileUtil, TypeOfEveryExtension) {
    struct Case {
        const char* name;
        qn::FileUtil::Type type;
    };
    const Case cases[] = {
        {"x.qna", qn::FileUtil::NATIVE_TEXT},       {"x.kvntxt", qn::FileUtil::NATIVE_TEXT},
        {"x.qnb", qn::FileUtil::NATIVE_BINARY},     {"x.KVNBIN", qn::FileUtil::NATIVE_BINARY},
        {"x.sat", qn::FileUtil::ACIS},              {"x.sab", qn::FileUtil::ACIS},
        {"x.xml", qn::FileUtil::ACIS_ASSEMBLY},     {"x.asat", qn::FileUtil::ACIS_ASSEMBLY},
        {"x.asab", qn::FileUtil::ACIS_ASSEMBLY},    {"x.X_T", qn::FileUtil::PARASOLID_TEXT},
        {"x.xmt_txt", qn::FileUtil::PARASOLID_TEXT}, {"x.x_b", qn::FileUtil::PARASOLID_BINARY},
        {"x.xmt_bin", qn::FileUtil::PARASOLID_BINARY}, {"x.igs", qn::FileUtil::IGES},
        {"x.iges", qn::FileUtil::IGES},             {"x.stp", qn::FileUtil::STEP},
        {"x.step", qn::FileUtil::STEP},             {"x.exp", qn::FileUtil::CATIA_V4},
        {"x.model", qn::FileUtil::CATIA_V4},        {"x.session", qn::FileUtil::CATIA_V4},
        {"x.CATPart", qn::FileUtil::CATIA_V5},      {"x.catproduct", qn::FileUtil::CATIA_V5},
        {"x.Prt", qn::FileUtil::CREO_PART},         {"asm.prt.12", qn::FileUtil::CREO_PART},
        {"x.xpr", qn::FileUtil::CREO_PART},         {"x.prtx", qn::FileUtil::CREO_PART},
        {"part.asm.2", qn::FileUtil::CREO_ASSEMBLY}, {"x.xas.1", qn::FileUtil::CREO_ASSEMBLY},
        {"x.vda", qn::FileUtil::VDA},               {"x.ipt", qn::FileUtil::INVENTOR_PART},
        {"x.inv", qn::FileUtil::INVENTOR_PART},     {"x.iam", qn::FileUtil::INVENTOR_ASSEMBLY},
        {"x.sldprt", qn::FileUtil::SOLIDWORKS_PART}, {"x.SLDASM", qn::FileUtil::SOLIDWORKS_ASSEMBLY},
        {"x.dwg", qn::FileUtil::AUTOCAD},           {"x.dxf", qn::FileUtil::AUTOCAD},
        {"x.pr", qn::FileUtil::UNKNOWN},            {"x.stepx", qn::FileUtil::UNKNOWN},
        {"x.qna.bak", qn::FileUtil::UNKNOWN},       {"x.", qn::FileUtil::UNKNOWN},
        {"x.asm.dxf", qn::FileUtil::AUTOCAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qn::FileUtil(wide(c.name)).getType(), c.type);
    }
}

TEST(FileUtil, FindLastDirSep) {
    EXPECT_EQ(qn::FileUtil::findLastDirSep(u""), -1);
    EXPECT_EQ(qn::FileUtil::findLastDirSep(u"name"), -1);
    EXPECT_EQ(qn::FileUtil::findLastDirSep(u"a\\b/c"), 3);
    EXPECT_EQ(qn::FileUtil::findLastDirSep(u"a/b\\c"), 3);
    EXPECT_EQ(qn::FileUtil::findLastDirSep(u"/"), 0);
}

TEST(FileUtil, Utf8FormOfWideText) {
    EXPECT_STREQ(*qn::UTF8String(u""), "");
    EXPECT_STREQ(*qn::UTF8String(u"a\u00E9"), "a\xC3\xA9");
    EXPECT_STREQ(*qn::UTF8String(u"\u4E2D"), "\xE4\xB8\xAD");
    EXPECT_STREQ(*qn::UTF8String(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_STREQ(*qn::UTF8String(u"\U0010FFFF"), "\xF4\x8F\xBF\xBF");
    EXPECT_STREQ(*qn::MultiByteString(u"a\u00E9\u4E2D"), "a\xC3\xA9\xE4\xB8\xAD");
    EXPECT_STREQ(*qn::MultiByteString(std::string("plain/name.txt")), "plain/name.txt");
    EXPECT_STREQ(*qn::MultiByteString(std::string()), "");
}

TEST(FileUtil, UnpairedSurrogatesHaveNoUtf8Form) {
    const std::u16string bad[] = {
        std::u16string(1, char16_t(0xD800)),
        u"a" + std::u16string(1, char16_t(0xDC00)) + u"b",
        std::u16string{char16_t(0xD800), u'x'},
        std::u16string{char16_t(0xDE00), char16_t(0xD83D)},
    };
    for (const std::u16string& text : bad) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(text.begin(), text.end())));
        try {
            qn::UTF8String s(text);
            ADD_FAILURE() << "UTF8String accepted it";
        } catch (const qnbase::Exception& e) {
            expectCannotOpenFile(e, "Unicode_path_not_supported");
        }
        try {
            qn::MultiByteString s(text);
            ADD_FAILURE() << "MultiByteString accepted it";
        } catch (const qnbase::Exception& e) {
            expectCannotOpenFile(e, "Unicode path not supported.");
        }
    }
}

TEST(FileUtil, MultiByteStringRefusesEightBitBytes) {
    for (const std::string text : {"\x80", "abc\xE9", "\xC3\xA9"}) {
        SCOPED_TRACE(text);
        try {
            qn::MultiByteString s(text);
            ADD_FAILURE() << "accepted";
        } catch (const qnbase::Exception& e) {
            expectCannotOpenFile(e, "Unicode path not supported.");
        }
    }
}

TEST_F(FileUtilFiles, StreamsOpenUtf8NamesAndEightBitFormsNameTheSameFile) {
    const std::u16string name = wdir_ + u"/\u00E9t\u00E9 \u4E2D\U0001F600.kvntxt";
    std::ofstream out;
    out.setstate(std::ios::badbit);
    qn::openstream(out, name, std::ios::binary);
    ASSERT_TRUE(out.good());
    out << "line\n";
    out.close();

    EXPECT_TRUE(fs::exists(dir_ + "/\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80.kvntxt"));
    FILE* viaMultiByte = std::fopen(*qn::MultiByteString(name), "r");
    ASSERT_NE(viaMultiByte, nullptr);
    std::fclose(viaMultiByte);

    std::ifstream in;
    qn::openstream(in, name, std::ios::in);
    ASSERT_TRUE(in.good());
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "line");

    qn::openstream(in, name, std::ios::in);
    EXPECT_TRUE(in.fail()) << "a stream that is already open must not open again";
}

TEST_F(FileUtilFiles, StreamsFailWithoutThrowing) {
    std::ifstream missing;
    qn::openstream(missing, wdir_ + u"/missing.txt", std::ios::binary);
    EXPECT_TRUE(missing.fail());

    const std::u16string bad[] = {
        wdir_ + u"/x" + std::u16string(1, char16_t(0xD800)),
        wdir_ + u"/a" + std::u16string(1, u'\0') + u"b",
    };
    for (const std::u16string& name : bad) {
        std::ofstream out;
        EXPECT_NO_THROW(qn::openstream(out, name, std::ios::out));
        EXPECT_TRUE(out.fail());
        qn::AutoFilePtr file(name, u"w");
        EXPECT_EQ(*file, nullptr);
        EXPECT_FALSE(qn::FileUtil(name).exist());
    }
    EXPECT_TRUE(fs::is_empty(dir_)) << "a name cut at its zero unit must not create a file";
}

TEST_F(FileUtilFiles, AutoFilePtrOwnsItsHandle) {
    EXPECT_EQ(*qn::AutoFilePtr(u"", u"r"), nullptr);
    EXPECT_EQ(*qn::AutoFilePtr(wdir_ + u"/missing", u"rb"), nullptr);
    const std::u16string name = wdir_ + u"/\u00E9.bin";
    {
        qn::AutoFilePtr file(name, u"wb");
        ASSERT_NE(*file, nullptr);
        std::fputs("abc", *file);
    }
    qn::AutoFilePtr file(name, u"rb");
    ASSERT_NE(*file, nullptr);
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, *file), 3u);
    EXPECT_STREQ(buf, "abc");
}

TEST_F(FileUtilFiles, ExistAndRemove) {
    const std::u16string file = wdir_ + u"/f.txt";
    std::ofstream(dir_ + "/f.txt") << "x";
    fs::create_directory(dir_ + "/sub");

    EXPECT_TRUE(qn::FileUtil(file).exist());
    EXPECT_FALSE(qn::FileUtil(wdir_ + u"/sub").exist());
    EXPECT_FALSE(qn::FileUtil(wdir_ + u"/missing").exist());
    EXPECT_FALSE(qn::FileUtil(u"").exist());
    if (geteuid() != 0) {
        fs::permissions(dir_ + "/f.txt", fs::perms::none);
        EXPECT_FALSE(qn::FileUtil(file).exist());
        fs::permissions(dir_ + "/f.txt", fs::perms::owner_all);
    }

    qn::FileUtil sub(wdir_ + u"/sub");
    EXPECT_FALSE(sub.remove());
    EXPECT_TRUE(fs::is_directory(dir_ + "/sub"));
    qn::FileUtil f(file);
    EXPECT_TRUE(f.remove());
    EXPECT_FALSE(f.exist());
    EXPECT_FALSE(f.remove());
}

}  // namespace
