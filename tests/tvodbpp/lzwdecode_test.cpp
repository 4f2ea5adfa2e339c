// Tests of the .Z decoder core: ncompress's streams of every width decode to the input, byte
// for byte as gzip -d and ncompress's decoder give them, cut streams as both references cut
// them, and malformed headers and codes give their codes.
#include "lzwdecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzwfixtures.h"

namespace {

using namespace lzwtest;

Bytes decode(const Bytes& z, int* code = nullptr, std::size_t chunk = 1u << 20) {
    tvodbpp::LzwDecoder decoder;
    Bytes out;
    const tvodbpp::LzwResult r = decoder.decode(
        z.data(), z.size(), [&](const unsigned char* p, std::size_t n) { out.insert(out.end(), p, p + n); }, chunk);
    EXPECT_EQ(r.bytes, out.size());
    if (code != nullptr) *code = r.code;
    else EXPECT_EQ(r.code, TVODBPP_DONE);
    return out;
}

class LzwDecodeKind : public ::testing::TestWithParam<Kind> {};

// Sizes around the first entries (255, 256, 257) and one of many width changes and clears.
TEST_P(LzwDecodeKind, EveryWidthDecodesAsTheReferences) {
    const fs::path dir = testDir();
    for (std::size_t size : {0, 1, 255, 256, 257, 1000000}) {
        const Bytes input = makeInput(GetParam(), size);
        const fs::path in = dir / "input";
        writeFile(in, input);
        for (int bits = 10; bits <= 16; ++bits) {
            SCOPED_TRACE(std::string(kindName(GetParam())) + " of " + std::to_string(size) + " bytes at -b " +
                         std::to_string(bits));
            const Bytes z = compress(in, bits);
            const fs::path zf = dir / "input.Z";
            writeFile(zf, z);
            const auto [gzip, ncompress] = referenceDecodes(zf);
            ASSERT_EQ(gzip, input);
            ASSERT_EQ(ncompress, input);
            ASSERT_EQ(decode(z), input);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, LzwDecodeKind, ::testing::Values(Kind::Text, Kind::Random, Kind::Zeros),
                         [](const auto& info) { return std::string(kindName(info.param)); });

// Output handed over in pieces of any size is the same output.
TEST(LzwDecode, SmallPiecesGiveTheSameOutput) {
    const fs::path dir = testDir();
    const Bytes input = makeInput(Kind::Text, 200000);
    writeFile(dir / "input", input);
    const Bytes z = compress(dir / "input", 12);
    for (std::size_t chunk : {1, 7, 4096}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(decode(z, nullptr, chunk), input);
    }
}

// A stream cut anywhere, inside a code, a group, or just after a width change or a clear, gives
// what both references give for it.
TEST(LzwDecode, CutStreamsGiveWhatTheReferencesGive) {
    const fs::path dir = testDir();
    for (auto [kind, bits] : {std::pair{Kind::Random, 10}, std::pair{Kind::Text, 16}, std::pair{Kind::Random, 16}}) {
        const Bytes input = makeInput(kind, 60000);
        writeFile(dir / "input", input);
        const Bytes z = compress(dir / "input", bits);
        std::vector<std::size_t> cuts{3, 4, 5, 6, 12, 13, 14, 100, 1001, z.size() / 2, z.size() - 1};
        for (std::size_t c = 3; c < z.size(); c += 997) cuts.push_back(c);
        for (std::size_t cut : cuts) {
            SCOPED_TRACE(std::string(kindName(kind)) + " -b " + std::to_string(bits) + " cut at " + std::to_string(cut));
            const Bytes part(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(cut));
            writeFile(dir / "cut.Z", part);
            const auto [gzip, ncompress] = referenceDecodes(dir / "cut.Z");
            ASSERT_EQ(gzip, ncompress);
            const Bytes ours = decode(part);
            ASSERT_EQ(ours, gzip);
            ASSERT_LE(ours.size(), input.size());
            ASSERT_TRUE(std::equal(ours.begin(), ours.end(), input.begin()));
        }
    }
}

// Flag bits 5 and 6, which both references pass over.
TEST(LzwDecode, FlagBitsFiveAndSixAreIgnored) {
    const fs::path dir = testDir();
    const Bytes input = makeInput(Kind::Text, 300000, 7);
    writeFile(dir / "input", input);
    Bytes z = compress(dir / "input", 12);
    z[2] |= 0x60;
    writeFile(dir / "flags.Z", z);
    const auto [gzip, ncompress] = referenceDecodes(dir / "flags.Z");
    EXPECT_EQ(gzip, input);
    EXPECT_EQ(ncompress, input);
    EXPECT_EQ(decode(z), input);
}

// Hand-packed streams: a code made from its own string, the clear code followed by the rest of
// its group skipped, and without block mode 256 as an ordinary entry (ncompress -C makes
// streams that neither reference reads back, so these are the fixtures of that mode).
TEST(LzwDecode, HandPackedStreams) {
    const fs::path dir = testDir();
    struct Case {
        const char* name;
        unsigned char flag;
        std::vector<std::pair<int, int>> codes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"string of its own", 0x90, {{'a', 9}, {257, 9}, {258, 9}}, "aaaaaa"},
        {"clear skips its group", 0x90, {{'a', 9}, {'b', 9}, {256, 9}, {-1, 9}, {'c', 9}, {257, 9}}, "abccc"},
        {"after a clear 257 is new again", 0x90, {{'x', 9}, {256, 9}, {-1, 9}, {'y', 9}, {'z', 9}, {257, 9}}, "xyzyz"},
        {"no block mode", 0x10, {{'a', 9}, {'b', 9}, {256, 9}, {257, 9}}, "ababba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes z = packCodes(c.flag, c.codes);
        writeFile(dir / "hand.Z", z);
        const auto [gzip, ncompress] = referenceDecodes(dir / "hand.Z");
        EXPECT_EQ(gzip, bytesOf(c.expected));
        EXPECT_EQ(ncompress, bytesOf(c.expected));
        EXPECT_EQ(decode(z), bytesOf(c.expected));
    }
}

TEST(LzwDecode, MalformedStreamsGiveTheirCodes) {
    struct Case {
        const char* name;
        Bytes z;
        int code;
        std::size_t bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}, TVODBPP_NOT_COMPRESSED, 0},
        {"magic only", {0x1F, 0x9D}, TVODBPP_NOT_COMPRESSED, 0},
        {"gzip magic", {0x1F, 0x8B, 0x08, 0x00}, TVODBPP_NOT_COMPRESSED, 0},
        {"width 17", {0x1F, 0x9D, 0x91, 0x61, 0x00}, TVODBPP_BAD_WIDTH, 0},
        {"width 8", {0x1F, 0x9D, 0x88, 0x61, 0x00}, TVODBPP_BAD_WIDTH, 0},
        {"width 31", {0x1F, 0x9D, 0x9F}, TVODBPP_BAD_WIDTH, 0},
        {"first code 300", packCodes(0x90, {{300, 9}}), TVODBPP_CORRUPT, 0},
        {"first code a clear", packCodes(0x90, {{256, 9}}), TVODBPP_CORRUPT, 0},
        {"code beyond the next entry", packCodes(0x90, {{'a', 9}, {'b', 9}, {259, 9}}), TVODBPP_CORRUPT, 2},
        {"after a clear beyond 256", packCodes(0x90, {{'a', 9}, {256, 9}, {-1, 9}, {257, 9}}), TVODBPP_CORRUPT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int code = -1;
        const Bytes out = decode(c.z, &code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(out.size(), c.bytes);
    }
}

}  // namespace
