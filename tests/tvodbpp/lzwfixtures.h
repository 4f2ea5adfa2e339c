// Inputs of the .Z tests (text, random bytes, zeros), their compression by ncompress at test
// time, the two reference decoders (gzip -d and ncompress's uncompress.real), and hand-packed
// code streams.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lzwtest {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

enum class Kind { Text, Random, Zeros };

inline const char* kindName(Kind k) {
    return k == Kind::Text ? "text" : k == Kind::Random ? "random" : "zeros";
}

// n bytes of the kind, the same on every run (seed picks another sequence of that kind).
inline Bytes makeInput(Kind kind, std::size_t n, unsigned seed = 1) {
    Bytes out;
    out.reserve(n);
    std::mt19937 random(seed);
    if (kind == Kind::Zeros) {
        out.assign(n, 0);
    } else if (kind == Kind::Random) {
        while (out.size() < n) out.push_back(static_cast<unsigned char>(random()));
    } else {
        static const char* const words[] = {"the",  "layer",  "profile", "pad",   "net",   "symbol", "feature",
                                            "step", "matrix", "drill",   "copper", "outline", "0.254", "r100"};
        while (out.size() < n) {
            const std::string w = words[random() % std::size(words)];
            for (char c : w)
                if (out.size() < n) out.push_back(static_cast<unsigned char>(c));
            if (out.size() < n) out.push_back(random() % 9 == 0 ? '\n' : ' ');
        }
    }
    return out;
}

// A fresh folder of the running test's own.
inline fs::path testDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::path(TV_TEST_BINARY_DIR) / "out" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline void writeFile(const fs::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The standard output and exit status of a shell command.
struct Run {
    int status = -1;
    Bytes out;
};

inline Run run(const std::string& command) {
    Run r;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return r;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.insert(r.out.end(), buffer, buffer + n);
    const int s = ::pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

inline std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// ncompress's output for the file at code width limit bits. compress exits 2 when the output is
// no smaller, which is still its output.
inline Bytes compress(const fs::path& input, int bits) {
    Run r = run("compress -c -b " + std::to_string(bits) + " < " + quoted(input));
    EXPECT_TRUE(r.status == 0 || r.status == 2) << "compress exited " << r.status;
    return r.out;
}

// What gzip -d and ncompress's decoder write for the .Z file (their exit status aside: a cut
// stream may make them complain after the output).
inline std::pair<Bytes, Bytes> referenceDecodes(const fs::path& z) {
    return {run("gzip -d -c < " + quoted(z) + " 2>/dev/null").out,
            run("uncompress.real -c < " + quoted(z) + " 2>/dev/null").out};
}

// A stream of the flag byte and codes packed from the least significant bit, each with its
// width; padding codes of 0 come in where a (code, width) pair has the code -1: the rest of the
// current group of eight codes of that width.
inline Bytes packCodes(unsigned char flag, const std::vector<std::pair<int, int>>& codes) {
    Bytes out{0x1F, 0x9D, flag};
    std::uint64_t acc = 0;
    int accBits = 0;
    int inGroup = 0;
    auto put = [&](unsigned code, int bits) {
        acc |= static_cast<std::uint64_t>(code) << accBits;
        accBits += bits;
        while (accBits >= 8) {
            out.push_back(static_cast<unsigned char>(acc));
            acc >>= 8;
            accBits -= 8;
        }
    };
    for (auto [code, bits] : codes) {
        if (code < 0) {
            while (inGroup % 8 != 0) {
                put(0, bits);
                ++inGroup;
            }
            inGroup = 0;
            continue;
        }
        put(static_cast<unsigned>(code), bits);
        ++inGroup;
    }
    if (accBits > 0) out.push_back(static_cast<unsigned char>(acc));
    return out;
}

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace lzwtest
