// Tests of qnbase::QnLib and the library file-name mapping against real libraries and
// against files that are no loadable library.
#include "qnlib.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catchexception.h"
#include "exception.h"

namespace {

namespace fs = std::filesystem;

const std::string kUnknownKey = "The_file_does_not_seem_to_be_an_X-bit_DLL#64";
const std::string k32BitKey =
    "The_file_seems_to_be_a_32-bit_DLL_To_be_used_in_Tavrel_it_needs_to_be_rebuilt_with_a_64-bit_compiler";

// Turns each byte into one UTF-16 unit, which is right for ASCII only. Names with other characters
// are written as u"" literals in the tests below.
std::u16string widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Name may be std::string or std::u16string, so the same helper reaches both constructors of
// QnLib.
template <class Name>
qnbase::Exception loadFailure(const Name& name) {
    return expectException([&] { qnbase::QnLib lib(name, false); });
}

// Returns at most n bytes: fewer if the file is shorter, none if it cannot be opened. Callers must
// check the size before they index into the result.
std::string readBytes(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// RTLD_NOLOAD gives a handle only if the library is already in the process, and loads nothing.
// That handle still counts as a reference, so without the dlclose this query would itself keep the
// library loaded and spoil the unload checks.
bool isLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

class QnLibFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test processes that run at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("qnlib_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error_code, a failed cleanup does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir_ / name).string();
        // The temporary stream is destroyed at the end of this statement, so the bytes are on file
        // and the file is closed before its path is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir_;
};

TEST(QnLib, LoadsByBareNameAndFindsSymbols) {
    qnbase::QnLib lib(u"libm.so.6", true);
    EXPECT_EQ(lib.getName(), u"libm.so.6");
    std::u16string path = lib.getPath();
    ASSERT_FALSE(path.empty());
    // A library opened by bare name must still report the full path of the file that was found.
    EXPECT_EQ(path.front(), u'/');
    EXPECT_TRUE(path.ends_with(u"/libm.so.6")) << std::string(path.begin(), path.end());
    auto cosine = reinterpret_cast<double (*)(double)>(lib.getSymbolAddress("cos"));
    EXPECT_EQ(cosine(0.0), 1.0);

    qnbase::QnLib narrow(std::string("libm.so.6"), false);
    EXPECT_EQ(narrow.getName(), u"libm.so.6");
    EXPECT_EQ(narrow.getSymbolAddress("cos"), lib.getSymbolAddress("cos"));
}

TEST(QnLib, UnknownSymbolThrowsAndHandleStaysUsable) {
    qnbase::QnLib lib(std::string(QNLIB_CALLS_PATH), true);
    try {
        lib.getSymbolAddress("no_such_symbol");
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Symbol_not_found");
        EXPECT_EQ(e.getDetail(0), "no_such_symbol");
        EXPECT_EQ(e.getFile(0), "qnlib");
    }
    auto bump = reinterpret_cast<std::int64_t (*)()>(lib.getSymbolAddress("bump"));
    // The counter lives in the library and starts at 0 with each load, so 1 also requires that no
    // earlier test in this process left the library loaded.
    EXPECT_EQ(bump(), 1);
}

// The call counter inside the library serves as the witness: 1 through copy, 2 through assigned
// and 3 after assigned is gone can only follow if all of them use one loaded instance.
TEST(QnLib, CopiesShareTheLibraryAndTheLastUnloadsIt) {
    const std::string path = QNLIB_CALLS_PATH;
    // Without this precondition the final check could fail because of a handle held elsewhere.
    ASSERT_FALSE(isLoaded(path));
    using Bump = std::int64_t (*)();
    Bump bump = nullptr;
    {
        auto original = std::make_unique<qnbase::QnLib>(path, true);
        qnbase::QnLib copy = *original;
        qnbase::QnLib moved(std::move(*original));
        // Destroys the moved-from source; copy and moved must each keep the library loaded without
        // it.
        original.reset();
        bump = reinterpret_cast<Bump>(copy.getSymbolAddress("bump"));
        EXPECT_EQ(bump(), 1);
        {
            qnbase::QnLib assigned(u"libm.so.6", true);
            // The target already holds another library, so assignment has to replace a live
            // handle, not fill an empty one.
            assigned = moved;
            EXPECT_EQ(assigned.getName(), widen(path));
            EXPECT_EQ(reinterpret_cast<Bump>(assigned.getSymbolAddress("bump"))(), 2);
        }
        EXPECT_EQ(bump(), 3);
        EXPECT_TRUE(isLoaded(path));
    }
    // From here on bump points into unloaded code and must not be called.
    EXPECT_FALSE(isLoaded(path));
}

TEST(QnLib, BareNameIsLookedUpBesideTheUtilitiesLibrary) {
    Dl_info info{};
    // The cast picks the narrow overload of libraryFileName; dladdr then tells which file contains
    // that function, and its directory is where the bare name should be found.
    auto mapping = static_cast<std::string (*)(std::string_view)>(&qnbase::libraryFileName);
    ASSERT_NE(dladdr(reinterpret_cast<void*>(mapping), &info), 0);
    fs::path own = fs::path(info.dli_fname).parent_path();
    std::string name = "libqnlib_beside_" + std::to_string(getpid()) + ".so";
    // The name contains the process ID, so a library of that name is not expected elsewhere on the
    // loader's path. Overwriting lets a leftover copy be replaced, where copy_file would otherwise
    // throw.
    fs::copy_file(QNLIB_CALLS_PATH, own / name, fs::copy_options::overwrite_existing);
    {
        qnbase::QnLib lib(name, true);
        EXPECT_EQ(lib.getName(), widen(name));
        std::u16string path = lib.getPath();
        EXPECT_EQ(fs::path(std::string(path.begin(), path.end())), own / name);
        EXPECT_NO_THROW(lib.getSymbolAddress("bump"));
    }
    fs::remove(own / name);
}

TEST_F(QnLibFiles, LoadFailuresTellWhy) {
    // 64 bytes are exactly one 64-bit ELF header. The cases below cut it short, leave it without
    // the rest of the file, or change its machine field, the two little-endian bytes at offset 18.
    std::string elf = readBytes("/usr/lib/x86_64-linux-gnu/libm.so.6", 64);
    ASSERT_EQ(elf.size(), 64u);
    std::string badMachine = elf;
    badMachine[18] = 0x28;  // ARM
    badMachine[19] = 0;
    struct Case {
        std::string name;
        std::string key;
    };
    // The first three names lead to no file and give File_not_found. The others exist but are no
    // loadable library: plain text, 40 of the 64 header bytes, a header with nothing behind it, a
    // foreign machine padded with 4096 zero bytes, and an empty file.
    const std::vector<Case> cases = {
        {(dir_ / "missing.so").string(), "File_not_found"},
        {"libqnlib_nowhere_at_all.so", "File_not_found"},
        {"", "File_not_found"},
        {write("text.so", std::string(200, 'x') + "\nnot a library\n"), kUnknownKey},
        {write("short.so", elf.substr(0, 40)), kUnknownKey},
        {write("headeronly.so", elf), kUnknownKey},
        {write("machine.so", badMachine + std::string(4096, '\0')), kUnknownKey},
        {write("empty.so", ""), kUnknownKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qnbase::Exception e = loadFailure(c.name);
        ASSERT_EQ(e.getDepth(), 1);
        EXPECT_EQ(e.getMessage(0), c.key);
        EXPECT_EQ(e.getFile(0), "qnlib");
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), "File");
        // The parameter repeats the name as the caller gave it, even when it is empty.
        EXPECT_EQ(e.getParamSecond(0, 0), c.name);
    }
}

TEST_F(QnLibFiles, CurrentDirectoryIsNeverSearched) {
    const std::string name = "libqnlib_in_cwd.so";
    // The copy is a loadable library, so only the lookup can make the load fail.
    fs::copy_file(QNLIB_CALLS_PATH, dir_ / name);
    fs::path previous = fs::current_path();
    fs::current_path(dir_);
    qnbase::Exception e = loadFailure(name);
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before TearDown deletes dir_.
    fs::current_path(previous);
    EXPECT_EQ(e.getMessage(0), "File_not_found");
}

TEST_F(QnLibFiles, WideNamesReachTheSystemAsUtf8) {
    const std::string utf8 = (dir_ / "libqnlib_\xc3\xa9t\xc3\xa9_\xf0\x9f\x94\xa7.so").string();
    fs::copy_file(QNLIB_CALLS_PATH, utf8);
    std::u16string wide = widen((dir_ / "libqnlib_").string()) + u"\u00e9t\u00e9_\U0001F527.so";
    qnbase::QnLib fromWide(wide, true);
    EXPECT_EQ(fromWide.getName(), wide);
    EXPECT_EQ(fromWide.getPath(), wide);
    qnbase::QnLib fromUtf8(utf8, true);
    EXPECT_EQ(fromUtf8.getName(), wide);
    // Equal addresses show that both names led to the same loaded library.
    EXPECT_EQ(fromUtf8.getSymbolAddress("bump"), fromWide.getSymbolAddress("bump"));
    // The explicit length keeps the embedded zero in the name; built from the pointer alone, the
    // string would end at "/tmp/lib".
    EXPECT_EQ(loadFailure(std::u16string(u"/tmp/lib\0x.so", 14)).getMessage(0), "File_not_found");
}

// The named file exists and only its dependency is missing, so the key differs from File_not_found
// and a second parameter carries the loader's text, which must name the absent library.
TEST(QnLib, MissingDependencyGivesTheLoadersReason) {
    const std::string path = QNLIB_NEEDSGONE_PATH;
    qnbase::Exception e = loadFailure(path);
    ASSERT_EQ(e.getDepth(), 1);
    EXPECT_EQ(e.getMessage(0), "Failed_to_load_library");
    ASSERT_EQ(e.nParams(0), 2);
    EXPECT_EQ(e.getParamFirst(0, 0), "Library");
    EXPECT_EQ(e.getParamSecond(0, 0), path);
    EXPECT_EQ(e.getParamFirst(0, 1), "Error");
    EXPECT_NE(e.getParamSecond(0, 1).find("libqnlib_gone.so"), std::string::npos) << e.getParamSecond(0, 1);
    EXPECT_FALSE(isLoaded(path));
}

TEST(QnLib, ThirtyTwoBitLibraryIsRecognised) {
    const std::string path = "/lib32/libc.so.6";
    if (!fs::exists(path)) GTEST_SKIP() << "no 32-bit C library (Debian package libc6-i386)";
    qnbase::Exception e = loadFailure(path);
    EXPECT_EQ(e.getMessage(0), k32BitKey);
    ASSERT_EQ(e.nParams(0), 1);
    EXPECT_EQ(e.getParamSecond(0, 0), path);
}

TEST(QnLib, LibraryFileNameMapsBaseNames) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Only the last path component changes. A .dll ending is dropped in either case while the base
    // name keeps its own, "lib" is added if absent, and ".so" is added unless the name ends in it
    // or in .so plus a numeric version: libfoo.so.1.2.3 stays, but libsoap.so.x gains another .so.
    // An empty name stays empty.
    const std::vector<Case> cases = {
        {"tvexcel", "libtvexcel.so"},
        {"tvexcel.dll", "libtvexcel.so"},
        {"TVEXCEL.DLL", "libTVEXCEL.so"},
        {"libtvexcel", "libtvexcel.so"},
        {"libtvexcel.so", "libtvexcel.so"},
        {"libm.so.6", "libm.so.6"},
        {"libfoo.so.1.2.3", "libfoo.so.1.2.3"},
        {"plugins/tvexcel.dll", "plugins/libtvexcel.so"},
        {"/opt/tv/libx.so", "/opt/tv/libx.so"},
        {"foo.something", "libfoo.something.so"},
        {"libsoap.so.x", "libsoap.so.x.so"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(qnbase::libraryFileName(c.in), c.out);
        EXPECT_EQ(qnbase::libraryFileName(widen(c.in)), widen(c.out));
    }
    EXPECT_EQ(qnbase::libraryFileName(std::u16string(u"\u00e9t\u00e9")), u"lib\u00e9t\u00e9.so");
}

}  // namespace
