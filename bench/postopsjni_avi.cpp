// AviMotionJpeg100: the animator's Motion JPEG export of 100 PNG frames of 1280 x 720 at quality
// factor 0.75 ("/ours") against ffmpeg reading the same files into Motion JPEG with one thread
// ("/peer", run as a program and timed by the wall clock); decoding is included on both sides.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "animator.h"
#include "image.h"
#include "imagelibrary.h"
#include "imagewriter.h"
#include "standinrecorder.h"
#include "tvpost.h"

namespace {

// The frames in a scratch folder, removed at exit.
struct AviFrames {
    AviFrames();
    ~AviFrames() {
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    std::vector<std::u16string> names;
};

AviFrames::AviFrames() {
    qnbase::loadGraphicsMagick(TV_GRAPHICSMAGICK_DIR);
    qnpost::standin::recorder().setLogging(false);
    // A writable array, not a pointer to a literal, because mkdtemp replaces the six X characters
    // in place.
    char pattern[] = "/tmp/tvavibenchXXXXXX";
    AviFrames& f = *this;
    f.dir = mkdtemp(pattern);
    constexpr int w = 1280, h = 720;
    for (int k = 0; k < 100; ++k) {
        qnutil::Image image(w, h, qnutil::Image::R8G8B8A8, 96.0f, false);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Distance from the centre of a disc that moves 10 pixels right per frame, from x
                // = 100 in frame 0 to x = 1090 in frame 99.
                const double dx = x - 100.0 - 10.0 * k;
                const double dy = y - 360.0;
                // How much the disc covers the pixel, with a soft edge 4 pixels wide: 1 up to
                // distance 118, 0.5 at 120, 0 from 122 on.
                const double t = std::clamp(0.5 - (std::sqrt(dx * dx + dy * dy) - 120.0) / 4.0, 0.0, 1.0);
                const auto r = static_cast<std::uint32_t>(255.0 * x / (w - 1) * (1 - t) + 250.0 * t);
                const auto g = static_cast<std::uint32_t>(255.0 * y / (h - 1) * (1 - t) + 220.0 * t);
                const auto b = static_cast<std::uint32_t>(128.0 * (1 - t) + 30.0 * t);
                // Red goes in the top byte and opaque alpha in the lowest, so a pixel inside the
                // disc is 0xFADC1EFF. The blends stay within 0 to 255, so no channel spills into
                // its neighbour.
                image.setPixelR8G8B8A8(x, y, (r << 24) | (g << 16) | (b << 8) | 0xFF);
            }
        }
        char name[32];
        // The peer's ffmpeg command spells out the same name pattern, so the two must change
        // together.
        std::snprintf(name, sizeof name, "frame%03d.png", k);
        const std::string path = f.dir + "/" + name;
        qnutil::saveImage(image, path, true);
        // Widens byte by byte, which is right only for ASCII paths such as these.
        f.names.emplace_back(path.begin(), path.end());
    }
}

// The frames are made on the first call, before either timed loop, and shared by both rows; the
// static's destructor removes the folder.
const AviFrames& aviFrames() {
    static const AviFrames frames;
    return frames;
}

void BM_AviMotionJpeg100_ours(benchmark::State& state) {
    const AviFrames& f = aviFrames();
    qnpost::Animator animator;
    const std::string out = f.dir + "/ours.avi";
    const std::u16string target(out.begin(), out.end());
    for (auto _ : state)
        animator.createCompressedAVI(f.names, 25, target, u"", nullptr);
}

void BM_AviMotionJpeg100_peer(benchmark::State& state) {
    const AviFrames& f = aviFrames();
    // -y overwrites the previous iteration's file without asking. The first -threads applies to
    // decoding, the second to encoding. The frame rate of 25 matches the one given to the
    // animator.
    const std::string command = "ffmpeg -v error -y -threads 1 -framerate 25 -i '" + f.dir +
                                "/frame%03d.png' -c:v mjpeg -q:v 4 -threads 1 '" + f.dir + "/peer.avi'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        // The work happens in a child process, whose CPU time is not counted for this one. The
        // time set here includes starting the shell and ffmpeg, and UseManualTime below makes the
        // library use it.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

BENCHMARK(BM_AviMotionJpeg100_ours)->Name("AviMotionJpeg100/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviMotionJpeg100_peer)
    ->Name("AviMotionJpeg100/peer")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
