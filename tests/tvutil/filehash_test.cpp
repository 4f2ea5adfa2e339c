// Tests of the fold processHash and of file fingerprints.
#include "filehash.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The fold written out word by word, as the fingerprint defines it.
std::uint64_t foldByWord(std::uint64_t hash, const std::vector<unsigned char>& bytes, std::size_t len) {
    const std::size_t n = len / 4;
    auto w = [&](std::size_t k) {
        return std::uint32_t{bytes[4 * k]} | std::uint32_t{bytes[4 * k + 1]} << 8 |
               std::uint32_t{bytes[4 * k + 2]} << 16 | std::uint32_t{bytes[4 * k + 3]} << 24;
    };
    for (std::size_t k = 0; k < n; k += 2) {
        hash = hash * 13 + w(k);
        if (k + 1 < n) hash += static_cast<std::uint32_t>(41u * w(k + 1));
    }
    return hash;
}

// The file's fingerprint block by block, each padded to 1024 bytes.
std::uint64_t foldByBlock(const std::vector<unsigned char>& content) {
    std::uint64_t hash = 0;
    for (std::size_t offset = 0; offset < content.size(); offset += 1024) {
        std::vector<unsigned char> block(1024);
        for (std::size_t i = 0; i < 1024; ++i) {
            block[i] = offset + i < content.size() ? content[offset + i] : static_cast<unsigned char>(i & 0x10);
        }
        hash = foldByWord(hash, block, 1024);
    }
    return hash;
}

std::vector<unsigned char> words(std::initializer_list<std::uint32_t> ws) {
    std::vector<unsigned char> bytes;
    for (std::uint32_t w : ws) {
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(w >> (8 * b)));
    }
    return bytes;
}

std::vector<unsigned char> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<unsigned char> bytes(n);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(gen());
    return bytes;
}

TEST(FileHash, ProcessHashFoldsPairsOfWords) {
    const auto b = words({1, 2, 3, 0xFF});
    EXPECT_EQ(qnutil::processHash(0, b.data(), 8), 83u);
    EXPECT_EQ(qnutil::processHash(0, b.data(), 12), 1082u);
    EXPECT_EQ(qnutil::processHash(0, b.data(), 13), 1082u);
    EXPECT_EQ(qnutil::processHash(0, b.data(), 15), 1082u);
    EXPECT_EQ(qnutil::processHash(7, b.data(), 4), 7u * 13 + 1);
    for (int len : {3, 0, -4}) EXPECT_EQ(qnutil::processHash(99, b.data(), len), 99u) << len;

    const auto big = words({0, 0x10000000});
    EXPECT_EQ(qnutil::processHash(0, big.data(), 8), 0x90000000u);
    const auto wrap = words({0xFFFFFFFF, 0xFFFFFFFF});
    EXPECT_EQ(qnutil::processHash(~std::uint64_t{0}, wrap.data(), 8),
              ~std::uint64_t{0} * 13 + 0xFFFFFFFFu + static_cast<std::uint32_t>(41u * 0xFFFFFFFFu));
}

TEST(FileHash, ProcessHashMatchesTheWordByWordFold) {
    const std::vector<unsigned char> data = randomBytes(5000, 1);
    for (std::uint64_t start : {std::uint64_t{0}, std::uint64_t{0x123456789ABCDEF0}, ~std::uint64_t{0}}) {
        for (std::size_t len = 0; len <= 300; ++len) {
            SCOPED_TRACE(len);
            ASSERT_EQ(qnutil::processHash(start, data.data(), static_cast<std::int32_t>(len)),
                      foldByWord(start, data, len));
        }
        ASSERT_EQ(qnutil::processHash(start, data.data(), 5000), foldByWord(start, data, 5000));
        ASSERT_EQ(qnutil::processHash(start, data.data() + 1, 4097), foldByWord(start, {data.begin() + 1, data.end()}, 4097))
            << "unaligned start";
    }
}

class FileHashFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "filehash-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::u16string write(const std::string& name, const std::vector<unsigned char>& content) {
        std::ofstream(dir_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        const std::string path = dir_ + "/" + name;
        return std::u16string(path.begin(), path.end());
    }
    std::string dir_;
};

TEST_F(FileHashFiles, FoldsPaddedBlocks) {
    EXPECT_EQ(qnutil::getFileHash(write("empty", {})), 0u);

    std::vector<unsigned char> padded(1024);
    for (std::size_t i = 0; i < padded.size(); ++i) padded[i] = static_cast<unsigned char>(i & 0x10);
    padded[0] = 0xAB;
    const std::uint64_t one = qnutil::getFileHash(write("one", {0xAB}));
    EXPECT_EQ(one, qnutil::getFileHash(write("padded", padded)));
    EXPECT_EQ(one, foldByWord(0, padded, 1024));

    for (std::size_t size : {std::size_t{1023}, std::size_t{1024}, std::size_t{1025}, std::size_t{(1u << 20) + 3},
                             std::size_t{3u << 20}}) {
        SCOPED_TRACE(size);
        const std::vector<unsigned char> content = randomBytes(size, static_cast<unsigned>(size));
        EXPECT_EQ(qnutil::getFileHash(write("f" + std::to_string(size), content)), foldByBlock(content));
    }
}

TEST_F(FileHashFiles, UnreadableFilesGiveZero) {
    const std::string missing = dir_ + "/missing";
    EXPECT_EQ(qnutil::getFileHash(std::u16string(missing.begin(), missing.end())), 0u);
    EXPECT_EQ(qnutil::getFileHash(std::u16string(dir_.begin(), dir_.end())), 0u);
    EXPECT_EQ(qnutil::getFileHash(u""), 0u);
    EXPECT_EQ(qnutil::getFileHash(std::u16string(1, char16_t(0xD800))), 0u);
}

TEST_F(FileHashFiles, OpensWideNames) {
    const std::vector<unsigned char> content = randomBytes(2000, 7);
    write("\xC3\xA9t\xC3\xA9.bin", content);
    const std::string dir = dir_;
    EXPECT_EQ(qnutil::getFileHash(std::u16string(dir.begin(), dir.end()) + u"/\u00E9t\u00E9.bin"), foldByBlock(content));
}

}  // namespace
