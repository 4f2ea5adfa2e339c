// The decoder core and tvodbpp_unix_uncompress from eight threads at once: every thread gets
// the serial output, and four threads writing one target leave it whole.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lzwdecode.h"
#include "lzwfixtures.h"
#include "tvodbpp.h"

namespace {

using namespace lzwtest;

Bytes decodeBuffer(tvodbpp::LzwDecoder& decoder, const Bytes& z) {
    Bytes out;
    decoder.decode(z.data(), z.size(), [&](const unsigned char* p, std::size_t n) { out.insert(out.end(), p, p + n); },
                   4096);
    return out;
}

TEST(TvOdbppRace, ThreadsDecodeAsSerially) {
    const fs::path dir = testDir();
    constexpr int kThreads = 8;
    constexpr int kRounds = 4;
    // Threads 0 to 3 share one input and one target; the others have their own.
    std::vector<Bytes> inputs(kThreads);
    std::vector<Bytes> zs(kThreads);
    std::vector<Bytes> serial(kThreads);
    tvodbpp::LzwDecoder serialDecoder;
    for (int t = 0; t < kThreads; ++t) {
        const int kind = t < 4 ? 0 : t;
        inputs[t] = makeInput(kind % 2 == 0 ? Kind::Text : Kind::Random, 150000, static_cast<unsigned>(kind + 1));
        writeFile(dir / "input", inputs[t]);
        zs[t] = compress(dir / "input", 10 + t % 7);
        writeFile(dir / ("in" + std::to_string(t) + ".Z"), zs[t]);
        serial[t] = decodeBuffer(serialDecoder, zs[t]);
        ASSERT_EQ(serial[t], inputs[t]);
    }
    const auto targetOf = [&](int t) { return dir / (t < 4 ? std::string("shared") : "out" + std::to_string(t)); };

    std::atomic<int> waiting{kThreads};
    std::vector<int> bufferMismatches(kThreads, 0);
    std::vector<int> failedCalls(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::u16string source = (dir / ("in" + std::to_string(t) + ".Z")).u16string();
            const std::u16string target = targetOf(t).u16string();
            tvodbpp::LzwDecoder decoder;
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            for (int r = 0; r < kRounds; ++r) {
                if (decodeBuffer(decoder, zs[t]) != serial[t]) ++bufferMismatches[t];
                if (tvodbpp_unix_uncompress(source.c_str(), target.c_str()) != TVODBPP_DONE) ++failedCalls[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(bufferMismatches[t], 0);
        EXPECT_EQ(failedCalls[t], 0);
        EXPECT_EQ(readFile(targetOf(t)), serial[t]);
    }
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    // The input, eight sources, the shared target and four targets of their own.
    EXPECT_EQ(files, 1u + kThreads + 1u + 4u);
}

}  // namespace
