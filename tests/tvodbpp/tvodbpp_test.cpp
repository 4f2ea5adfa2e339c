// Tests of tvodbpp_unix_uncompress: files decode as the references decode them, whatever the
// path's characters; every failure gives its code, keeps an existing target as it was and
// leaves no file behind.
#include "tvodbpp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lzwfixtures.h"

namespace {

using namespace lzwtest;

// The call needs a null-terminated UTF-16 string. The string returned here is a temporary, so a
// c_str() taken from it is valid only to the end of the full expression that makes it.
std::u16string utf16(const fs::path& p) { return p.u16string(); }

// Takes folders as well as files but does not descend into them. A set makes the comparison
// independent of the order in which the directory is iterated.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(TvOdbpp, DecodesFilesAndReplacesTheTarget) {
    const fs::path dir = testDir();
    struct Case {
        Kind kind;
        std::size_t size;
        int bits;
    };
    // The last case has no input bytes, so its target must end up empty instead of keeping the
    // older text written below.
    for (const Case& c : {Case{Kind::Text, 1000000, 16}, Case{Kind::Random, 100000, 12}, Case{Kind::Zeros, 0, 16}}) {
        SCOPED_TRACE(std::string(kindName(c.kind)) + " " + std::to_string(c.size));
        const Bytes input = makeInput(c.kind, c.size);
        writeFile(dir / "input", input);
        // U+00E9 and a character outside the basic plane (two UTF-16 units).
        const fs::path source = dir / u8"caf\u00e9 \U0001D11E.Z";
        const fs::path target = dir / u8"out \u00e9\U0001D11E";
        writeFile(source, compress(dir / "input", c.bits));
        writeFile(target, bytesOf("an older and longer file than some outputs"));
        ASSERT_EQ(tvodbpp_unix_uncompress(utf16(source).c_str(), utf16(target).c_str()), TVODBPP_DONE);
        EXPECT_EQ(readFile(target), input);
        // The whole folder listing is compared, so a working file left beside the target would
        // fail the test.
        EXPECT_EQ(filesIn(dir), (std::set<std::string>{"input", source.filename().string(), target.filename().string()}));
    }
}

TEST(TvOdbpp, FailuresKeepTheTargetAndLeaveNothingBehind) {
    const fs::path dir = testDir();
    writeFile(dir / "input", makeInput(Kind::Text, 5000));
    writeFile(dir / "good.Z", compress(dir / "input", 14));
    writeFile(dir / "empty.Z", {});
    writeFile(dir / "plain.Z", bytesOf("plain text, no magic"));
    // The low five bits of the flag byte 0x91 give 17, one more than the widest code of 16 bits.
    writeFile(dir / "wide.Z", {0x1F, 0x9D, 0x91, 0x61, 0x00});
    // After 'a' and 'b' the highest code that can come next is 258, so 300 is corrupt. Two bytes
    // have been decoded by then, which makes this a failure after output has begun.
    writeFile(dir / "corrupt.Z", packCodes(0x90, {{'a', 9}, {'b', 9}, {300, 9}}));
    fs::create_directory(dir / "folder");
    const Bytes old = bytesOf("the target as it was");
    writeFile(dir / "target", old);
    // Taken once all fixtures exist, the target and the folder included, so each case below must
    // leave this same set.
    const std::set<std::string> before = filesIn(dir);

    const std::u16string target = utf16(dir / "target");
    // A high surrogate followed by 'n' is not valid UTF-16. The escape ends at the 'n' because
    // that is no hex digit.
    const std::u16string unpaired = utf16(dir) + u"/bad\xD800name";
    struct Case {
        const char* name;
        std::u16string source;
        std::u16string target;
        // A u16string cannot hold a null pointer, so these flags ask for one. Null gives
        // TVODBPP_BAD_PATH, while an empty path gives the cannot-read or cannot-write code.
        bool nullSource;
        bool nullTarget;
        int code;
    };
    const std::vector<Case> cases = {
        {"missing source", utf16(dir / "none.Z"), target, false, false, TVODBPP_CANNOT_READ},
        {"source a folder", utf16(dir / "folder"), target, false, false, TVODBPP_CANNOT_READ},
        {"empty source path", u"", target, false, false, TVODBPP_CANNOT_READ},
        {"empty file", utf16(dir / "empty.Z"), target, false, false, TVODBPP_NOT_COMPRESSED},
        {"no magic", utf16(dir / "plain.Z"), target, false, false, TVODBPP_NOT_COMPRESSED},
        {"width 17", utf16(dir / "wide.Z"), target, false, false, TVODBPP_BAD_WIDTH},
        {"corrupt code", utf16(dir / "corrupt.Z"), target, false, false, TVODBPP_CORRUPT},
        {"target in a missing folder", utf16(dir / "good.Z"), utf16(dir / "none" / "out"), false, false,
         TVODBPP_CANNOT_WRITE},
        {"target a folder", utf16(dir / "good.Z"), utf16(dir / "folder"), false, false, TVODBPP_CANNOT_WRITE},
        {"empty target path", utf16(dir / "good.Z"), u"", false, false, TVODBPP_CANNOT_WRITE},
        {"null source", u"", target, true, false, TVODBPP_BAD_PATH},
        {"null target", utf16(dir / "good.Z"), u"", false, true, TVODBPP_BAD_PATH},
        {"unpaired surrogate in the source", unpaired, target, false, false, TVODBPP_BAD_PATH},
        {"unpaired surrogate in the target", utf16(dir / "good.Z"), unpaired, false, false, TVODBPP_BAD_PATH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tvodbpp_unix_uncompress(c.nullSource ? nullptr : c.source.c_str(),
                                          c.nullTarget ? nullptr : c.target.c_str()),
                  c.code);
        EXPECT_EQ(readFile(dir / "target"), old);
        EXPECT_EQ(filesIn(dir), before);
        // The listing above does not look inside subfolders, so the case whose target is this
        // folder needs a check of its own.
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
    }
}

}  // namespace
