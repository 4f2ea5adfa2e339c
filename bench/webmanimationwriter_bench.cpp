// WebM export of 100 frames of 1280 x 720 through WebmAnimationWriter and tvwebm against vpxenc
// encoding the same frames (as one Y4M file) with the same settings; a third measure gives the
// time spent decoding the frame files, whose share of the export it reports.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "exception.h"
#include "image.h"
#include "imagereader.h"
#include "imagewriter.h"
#include "magickcore.h"
#include "tvwebm.h"
#include "webmanimationwriter.h"

namespace {

constexpr int c_width = 1280;
constexpr int c_height = 720;
constexpr int c_frames = 100;
constexpr int c_threads = 4;
constexpr int c_bitrate = 2000;

// The frame files (PNG) and the same frames as Y4M for vpxenc, made once per run.
struct Frames {
    std::string dir;
    qnvec::Vector<std::string> files;
    std::string y4m;

    Frames() {
        char pattern[] = "/tmp/tvwebmbenchXXXXXX";
        dir = mkdtemp(pattern);
        qnbase::loadGraphicsMagick(TV_GRAPHICSMAGICK_DIR);
        qnutil::Image frame(c_width, c_height, qnutil::Image::R8G8B8A8, 96.0f, false);
        for (int i = 0; i < c_frames; ++i) {
            // A moving pattern of gradients and a disc, so that frames differ as in an animation.
            for (int y = 0; y < c_height; ++y)
                for (int x = 0; x < c_width; ++x) {
                    const double dx = x - (300 + 7 * i), dy = y - 360;
                    const bool disc = dx * dx + dy * dy < 150 * 150;
                    const auto r = static_cast<std::uint32_t>(disc ? 230 : (x + 3 * i) & 0xFF);
                    const auto g = static_cast<std::uint32_t>(disc ? 40 : (y + i) & 0xFF);
                    const auto b = static_cast<std::uint32_t>(128 + 100 * std::sin((x + y + 5 * i) * 0.01));
                    frame.setPixelR8G8B8A8(x, y, r << 24 | g << 16 | b << 8 | 0xFF);
                }
            char name[32];
            std::snprintf(name, sizeof name, "/f%03d.png", i);
            files.push_back(dir + name);
            qnutil::saveImage(frame, files.back(), false);
        }
        y4m = dir + "/frames.y4m";
        const std::string command = "ffmpeg -v error -y -framerate 25 -i '" + dir + "/f%03d.png' -pix_fmt yuv420p '" +
                                    y4m + "'";
        if (std::system(command.c_str()) != 0) y4m.clear();
    }
    ~Frames() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Frames& frames() {
    static Frames f;
    return f;
}

struct Codec {
    const char* name;
    int cpuUsed;
    float qualityFactor;  // gives cpuUsed in real-time mode: int((1 - q) x 15)
};

constexpr Codec c_vp8{"vp8", 8, 0.45f};
constexpr Codec c_vp9{"vp9", 8, 0.45f};

void BM_webm_ours(benchmark::State& state, const Codec& codec) {
    Frames& f = frames();
    const qnbase::UString out((f.dir + "/ours.webm").c_str());
    qnutil::WebmOptions o;
    o.outputPath = &out;
    o.codec = codec.name;
    o.profile = 0;
    o.width = c_width;
    o.height = c_height;
    o.frameRate = 25.0f;
    o.passes = 1;
    o.deadlineMode = 0;
    o.qualityFactor = codec.qualityFactor;
    o.targetBitrate = c_bitrate;
    o.rateControlMode = 0;
    o.ratePercent = 50;
    o.colorSpace = 0;
    o.threads = c_threads;
    o.tileColumns = 2;
    o.frameParallelDecoding = 0;
    o.sharpnessFactor = 1.0f;
    o.autoKeyframes = 1;
    qnutil::WebmAnimationWriter writer(f.files);
    for (auto _ : state) {
        try {
            if (!writer.write(o)) state.SkipWithError("export failed");
        } catch (const qnbase::Exception& e) {
            state.SkipWithError(e.getMessage(0).c_str());
        }
    }
    state.counters["fps"] = benchmark::Counter(c_frames, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_webm_peer(benchmark::State& state, const Codec& codec) {
    Frames& f = frames();
    if (f.y4m.empty()) {
        state.SkipWithError("no Y4M input (ffmpeg)");
        return;
    }
    const bool vp9 = std::string(codec.name) == "vp9";
    const std::string command = std::string("vpxenc --quiet --codec=") + codec.name + " --rt --passes=1 --cpu-used=" +
                                std::to_string(codec.cpuUsed) + " --threads=" + std::to_string(c_threads) +
                                " --end-usage=vbr --target-bitrate=" + std::to_string(c_bitrate) +
                                " --min-q=4 --max-q=63 --kf-max-dist=128 --lag-in-frames=0 --sharpness=0" +
                                (vp9 ? " --tile-columns=2 --frame-parallel=0 --lossless=0 --profile=0" : "") +
                                " -o '" + f.dir + "/peer.webm' '" + f.y4m + "' 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("vpxenc failed");
    state.counters["fps"] = benchmark::Counter(c_frames, benchmark::Counter::kIsIterationInvariantRate);
}

// The frame decoding that the export does: every frame file read into a buffer.
void BM_webm_decodeFrames(benchmark::State& state) {
    Frames& f = frames();
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(c_width) * c_height);
    for (auto _ : state)
        for (const std::string& file : f.files)
            if (!qnutil::createImage(file, buffer.data(), buffer.size() * 4)) state.SkipWithError("decode failed");
    state.counters["fps"] = benchmark::Counter(c_frames, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_webm_ours, vp8, c_vp8)->Name("webm_vp8/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_webm_peer, vp8, c_vp8)->Name("webm_vp8/peer")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_webm_ours, vp9, c_vp9)->Name("webm_vp9/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_webm_peer, vp9, c_vp9)->Name("webm_vp9/peer")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_webm_decodeFrames)->Name("webm_decode_frames")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // A call into the encoder (it has no flags, so this changes nothing) links it in, and the
    // writer's load by name finds it loaded.
    benchmark::DoNotOptimize(set_webm_flag(0, 0));
    return tvbench::runWithRatios(argc, argv);
}
