// Tests of qnutil::WebmAnimationWriter over the tvwebm stand-in: the records it fills (read
// back through the stand-in's test hook), the files it makes (checked with ffprobe), the
// loading of the library and the trace-log lines of failed exports. The stand-in is found
// through LD_LIBRARY_PATH, which the loader reads at start-up, so these cases run in fresh
// processes.
#include "webmanimationwriter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "exception.h"
#include "freshprocess.h"
#include "image.h"
#include "imagepeer.h"
#include "imagewriter.h"
#include "threadcount.h"
#include "threadtestutil.h"
#include "tvwebm_test.h"
#include "webmcore.h"

using qnutil::WebmAnimationWriter;
using qnutil::WebmOptions;

namespace {

namespace fs = std::filesystem;

// Makes the stand-in findable by the next fresh process.
void findStandIn() {
    // The variable lists folders, so the library's parent folder is set, and any earlier value is
    // replaced.
    setenv("LD_LIBRARY_PATH", fs::path(TVWEBM_STANDIN_PATH).parent_path().c_str(), 1);
}

bool standInLoaded() {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it. A handle obtained this way still counts as a reference, which the dlclose below
    // gives back.
    void* handle = dlopen(qnbase::WebmCoreLoader::libraryName().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

// Frame files of the given size as PNG, one colour each.
qnvec::Vector<std::string> writeFrames(const imagepeer::ScratchDir& dir, int count, int width = 8, int height = 8) {
    qnvec::Vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        qnutil::Image frame(width, height, qnutil::Image::R8G8B8A8, 96.0f, false);
        // Green falls by 40 per frame, from (0, 200, 90) to (200, 0, 90) at frame 5, so the
        // channels stay in range for up to six frames.
        frame.clear(qnutil::Color(40 * i, 200 - 40 * i, 90, 255));
        paths.push_back(dir.file("f" + std::to_string(i) + ".png"));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns the paths.
        EXPECT_TRUE(qnutil::saveImage(frame, paths.back(), false));
    }
    return paths;
}

// Options that encode quickly: real time, one pass, one thread.
WebmOptions fastOptions(const qnbase::UString& path, const char* codec, int width = 8, int height = 8) {
    // The base each case changes from. The options keep the address of path, so the caller's
    // string has to outlive them; a temporary would leave the pointer dangling.
    WebmOptions o;
    o.outputPath = &path;
    o.codec = codec;
    o.width = width;
    o.height = height;
    o.frameRate = 10.0f;
    o.passes = 1;
    o.deadlineMode = 0;
    o.qualityFactor = 0.5f;
    o.threads = 1;
    o.profile = 0;
    o.colorSpace = -1;
    o.sharpnessFactor = 1.0f;
    o.autoKeyframes = 1;
    o.frameParallelDecoding = -1;
    o.tileColumns = -1;
    return o;
}

// Reads the record from the encoder instance that the writer has already loaded in this process,
// so it must follow a write. The record is copied out by value and stays usable after dlclose. On
// failure a zeroed copy is returned and the test is marked as failed.
TvwebmRecordCopy lastRecord() {
    TvwebmRecordCopy copy{};
    void* handle = dlopen(qnbase::WebmCoreLoader::libraryName().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << "encoder not loaded";
    if (handle == nullptr) return copy;
    auto hook = reinterpret_cast<TvwebmLastRecordFunction>(dlsym(handle, "tvwebm_last_record"));
    EXPECT_NE(hook, nullptr);
    // Guarded so that a missing hook is reported as a failure instead of crashing on a null call.
    if (hook != nullptr) {
        EXPECT_EQ(hook(&copy), 1);
    }
    dlclose(handle);
    return copy;
}

using Controls = std::vector<std::pair<int, int>>;

// Keeps the order in which the controls were recorded, so comparing the result checks the sequence
// as well as the values. At most 64 entries are read, even if the count is larger.
Controls controlsOf(const TvwebmRecordCopy& r) {
    Controls out;
    for (int i = 0; i < std::min(r.controlCount, 64); ++i) out.emplace_back(r.controls[i].id, r.controls[i].value);
    return out;
}

// Returns one CSV line such as "vp8,64,48,10/1,3". ffprobe prints the fields in its own order, so
// the frame rate comes before the frame count although it is asked for after it. With
// -count_frames the number comes from reading the frames through, not from the file's header.
std::string probe(const std::string& path) {
    return imagepeer::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=codec_name,width,height,nb_read_frames,r_frame_rate -of csv=p=0 '" + path + "'");
}

// One row of the table: a change made to the fast options and what the encoder must then have
// received.
struct SettingsCase {
    const char* name;
    std::function<void(WebmOptions&)> change;
    // codec, passes, deadline, min and max quantizer, profile, threads, lag, quality mode,
    // colour space
    std::array<int, 10> settings;
    // Pairs of control id and value, in the order they have to arrive.
    Controls controls;
};

// Runs in a child process. Each row makes a real export of two frames and then compares what the
// encoder recorded.
void checkSettingsTable() {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const qnbase::UString out(dir.file("out.webm").c_str());
    // What a request for -1 threads must turn into: the machine's own count, kept between 1 and
    // 32.
    const int all = std::clamp(MAXAVAILABLETHREADS(), 1, 32);
    // With 8 threads asked, VP9 sends 8 threads and control 33 at 3 for width 1920, 4 and 2 for
    // 640, and 0 and 0 for 200. With one thread and no tile columns given, control 33 is not sent.
    // Control 25 carries the cq level held to the quantizer range: 30 becomes 0 when lossless
    // makes the range 0 to 0, 2 becomes 4, and -1 becomes 63. Left at -1, the VP9 colour space is
    // 1 at width 640 and 3 from 800 up.
    const SettingsCase cases[] = {
        {"VP9 1920 wide, 8 threads", [](WebmOptions& o) { o.width = 1920; o.threads = 8; },
         {1, 1, 0, 4, 63, 0, 8, 0, 0, 3}, {{13, 7}, {45, 2}, {50, 1}, {32, 0}, {33, 3}, {35, 1}, {16, 0}, {38, 0}}},
        {"VP9 640 wide, 8 threads", [](WebmOptions& o) { o.width = 640; o.threads = 8; },
         {1, 1, 0, 4, 63, 0, 4, 0, 0, 1}, {{13, 7}, {45, 1}, {50, 1}, {32, 0}, {33, 2}, {35, 1}, {16, 0}, {38, 0}}},
        {"VP9 200 wide, 8 threads", [](WebmOptions& o) { o.width = 200; o.threads = 8; },
         {1, 1, 0, 4, 63, 0, 0, 0, 0, 1}, {{13, 7}, {45, 1}, {50, 1}, {32, 0}, {33, 0}, {35, 0}, {16, 0}, {38, 0}}},
        {"VP9 given tile columns, frame-parallel off", [](WebmOptions& o) { o.width = 1024; o.threads = 40; o.tileColumns = 1; o.frameParallelDecoding = -3; },
         {1, 1, 0, 4, 63, 0, 1, 0, 0, 3}, {{13, 7}, {45, 2}, {50, 1}, {32, 0}, {33, 1}, {35, 0}, {16, 0}, {38, 0}}},
        {"VP9 lossless with constrained quality", [](WebmOptions& o) { o.lossless = 1; o.rateControlMode = 2; o.cqLevel = 30; },
         {1, 1, 0, 0, 0, 0, 1, 0, 2, 1}, {{13, 7}, {45, 1}, {50, 1}, {25, 0}, {32, 1}, {35, 0}, {16, 0}, {38, 0}}},
        {"VP9 lossless 2 is not the lossless range", [](WebmOptions& o) { o.lossless = 2; o.rateControlMode = 2; o.cqLevel = -1; },
         {1, 1, 0, 4, 63, 0, 1, 0, 2, 1}, {{13, 7}, {45, 1}, {50, 1}, {25, 63}, {32, 1}, {35, 0}, {16, 0}, {38, 0}}},
        {"cq level raised to the minimum quantizer", [](WebmOptions& o) { o.codec = "vp8"; o.rateControlMode = 2; o.cqLevel = 2; },
         {0, 1, 0, 4, 63, 0, 1, 0, 2, 0}, {{13, 7}, {25, 4}, {16, 0}, {15, 0}}},
        {"upper-case VP8 selects VP9, profile 9 gives 1", [](WebmOptions& o) { o.codec = "VP8"; o.profile = 9; o.colorSpace = 2; },
         {1, 1, 0, 4, 63, 1, 1, 0, 0, 2}, {{13, 7}, {45, 2}, {50, 0}, {32, 0}, {35, 0}, {16, 0}, {38, 0}}},
        {"VP8 fallbacks", [](WebmOptions& o) { o.codec = "vp8"; o.profile = 9; o.colorSpace = 7; o.noiseSensitivity = 3; o.rateControlMode = 5; },
         {0, 1, 0, 4, 63, 0, 1, 0, 0, 0}, {{13, 7}, {16, 0}, {15, 3}}},
        {"VP8 noise sensitivity 5 gives 0", [](WebmOptions& o) { o.codec = "vp8"; o.noiseSensitivity = 5; o.autoAltRef = 1; },
         {0, 1, 0, 4, 63, 0, 1, 0, 0, 0}, {{14, 1}, {13, 7}, {16, 0}, {15, 0}}},
        {"VP9 800 wide default colour space", [](WebmOptions& o) { o.width = 800; o.noiseSensitivity = 1; },
         {1, 1, 0, 4, 63, 0, 1, 0, 0, 3}, {{13, 7}, {45, 2}, {50, 1}, {32, 0}, {35, 0}, {16, 0}, {38, 1}}},
        {"good quality speed", [](WebmOptions& o) { o.codec = "vp8"; o.deadlineMode = 1; },
         {0, 1, 1, 4, 63, 0, 1, 0, 0, 0}, {{13, 2}, {16, 0}, {15, 0}}},
        {"quality factor 0.2 is truncated", [](WebmOptions& o) { o.codec = "vp8"; o.deadlineMode = 1; o.qualityFactor = 0.2f; },
         {0, 1, 1, 4, 63, 0, 1, 0, 0, 0}, {{13, 3}, {16, 0}, {15, 0}}},
        {"negative speed counts as the maximum", [](WebmOptions& o) { o.codec = "vp8"; o.qualityFactor = 2.5f; o.sharpnessFactor = 2.0f; },
         {0, 1, 0, 4, 63, 0, 1, 0, 0, 0}, {{13, 15}, {16, 7}, {15, 0}}},
        {"best quality sends no speed", [](WebmOptions& o) { o.codec = "vp8"; o.deadlineMode = 7; o.sharpnessFactor = 0.5f; },
         {0, 1, 2, 4, 63, 0, 1, 0, 0, 0}, {{16, 3}, {15, 0}}},
        {"two passes with lag 30", [](WebmOptions& o) { o.codec = "vp8"; o.passes = 0; o.lagInFrames = 30; },
         {0, 2, 0, 4, 63, 0, 1, 25, 0, 0}, {{13, 7}, {16, 0}, {15, 0}}},
        {"two passes with negative lag", [](WebmOptions& o) { o.codec = "vp8"; o.passes = 2; o.lagInFrames = -4; },
         {0, 2, 0, 4, 63, 0, 1, 25, 0, 0}, {{13, 7}, {16, 0}, {15, 0}}},
        {"all available threads", [](WebmOptions& o) { o.codec = "vp8"; o.threads = -1; },
         {0, 1, 0, 4, 63, 0, all, 0, 0, 0}, {{13, 7}, {16, 0}, {15, 0}}},
        {"zero threads give 1", [](WebmOptions& o) { o.codec = "vp8"; o.threads = 0; },
         {0, 1, 0, 4, 63, 0, 1, 0, 0, 0}, {{13, 7}, {16, 0}, {15, 0}}},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so no change carries over. A row that sets no codec is a VP9
        // row.
        WebmOptions o = fastOptions(out, "vp9");
        c.change(o);
        // Frames of the animation's size, whatever the case's width.
        imagepeer::ScratchDir frameDir;
        // Two is the smallest number of frames the writer accepts, and frames of another size
        // would fail the export before a record could be compared.
        const auto frames = writeFrames(frameDir, 2, o.width, o.height);
        // A named object and not a temporary, because its address is compared with the context in
        // the record below.
        WebmAnimationWriter writer(frames);
        EXPECT_TRUE(writer.write(o));
        const TvwebmRecordCopy r = lastRecord();
        const WebmEncoderSettings& s = r.settings;
        // The whole array is compared at once, so a mismatch prints all ten settings side by side.
        EXPECT_EQ((std::array<int, 10>{s.codec, s.passes, s.deadlineMode, s.minQuantizer, s.maxQuantizer, s.profile,
                                       s.threads, s.lagInFrames, s.qualityMode, s.colorSpace}),
                  c.settings);
        EXPECT_EQ(s.reserved64, 0);
        EXPECT_EQ(controlsOf(r), c.controls);
        EXPECT_EQ(std::string(r.outputPath), dir.file("out.webm"));
        EXPECT_EQ(r.width, o.width);
        EXPECT_EQ(r.height, 8);
        EXPECT_FLOAT_EQ(r.frameRate, 10.0f);
        EXPECT_EQ(r.frames.reserved, 0u);
        EXPECT_EQ(r.frames.frameCount, 2);
        EXPECT_EQ(r.frames.context, &writer);
        // No progress function was passed, so both fields have to be null; checkFilesAndProgress
        // covers the other case.
        EXPECT_EQ(r.progress.data, nullptr);
        EXPECT_EQ(r.progress.callback, nullptr);
    }
}

TEST(WebmAnimationWriterTest, SettingsAndControlsFollowTheOptions) {
    findStandIn();
    IN_FRESH_PROCESS(checkSettingsTable());
}

// Covers the three records that the settings table leaves out, with VP8 and rate control mode 1.
void checkRateKeyframeAndFactorRecords() {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const auto frames = writeFrames(dir, 2);
    const qnbase::UString out(dir.file("out.webm").c_str());
    struct Case {
        int ratePercent, autoKeyframes;
        float a, b, c;
        WebmRateRecord rate;
        WebmKeyframeRecord keyframe;
        int factorOn;
    };
    // A rate percentage outside the range becomes 100 and is not clamped to the nearest end: 150
    // and -5 both give 100, while 40 stays. Only autoKeyframes 1 turns the first keyframe field
    // on; 2 counts as off. The factor record is enabled in the first and third rows and off when
    // all three factors are 0.
    const Case cases[] = {
        {40, 1, 0.4f, 0, 0, {1, 0, 0, 0, 300, 40, 0, 400}, {1, 0, 128}, 1},
        {150, 0, 0, 0, 0, {1, 0, 0, 0, 300, 100, 0, 400}, {0, 0, 128}, 0},
        {-5, 2, -1, 0, 0.1f, {1, 0, 0, 0, 300, 100, 0, 400}, {0, 0, 128}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratePercent);
        WebmOptions o = fastOptions(out, "vp8");
        o.rateControlMode = 1;
        o.targetBitrate = 300;
        o.ratePercent = c.ratePercent;
        o.autoKeyframes = c.autoKeyframes;
        o.factorA = c.a;
        o.factorB = c.b;
        o.factorC = c.c;
        // The writer is a temporary and gone after this statement, so the checks below use only
        // values copied into the record, not its context pointer.
        EXPECT_TRUE(WebmAnimationWriter(frames).write(o));
        const TvwebmRecordCopy r = lastRecord();
        // Compares the records byte for byte, so every field in the table row counts, including
        // those that no option here sets.
        EXPECT_EQ(0, std::memcmp(&r.rate, &c.rate, sizeof c.rate));
        EXPECT_EQ(0, std::memcmp(&r.keyframe, &c.keyframe, sizeof c.keyframe));
        EXPECT_EQ(r.factor.enabled, c.factorOn);
        // The factors arrive unchanged, -1 included, each with its half beside it. Exact
        // comparison is sound, as the expected halves come from the same multiplication by 0.5.
        EXPECT_EQ((std::array<float, 6>{r.factor.a, r.factor.aHalf, r.factor.b, r.factor.bHalf, r.factor.c,
                                        r.factor.cHalf}),
                  (std::array<float, 6>{c.a, c.a * 0.5f, c.b, c.b * 0.5f, c.c, c.c * 0.5f}));
    }
}

TEST(WebmAnimationWriterTest, RateKeyframeAndFactorRecords) {
    findStandIn();
    IN_FRESH_PROCESS(checkRateKeyframeAndFactorRecords());
}

// Checks the finished files with an independent reader, and the progress calls made while they
// were written.
void checkFilesAndProgress() {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const auto frames = writeFrames(dir, 3, 64, 48);
    for (const char* codec : {"vp8", "vp9"}) {
        SCOPED_TRACE(codec);
        const std::string path = dir.file(std::string(codec) + ".webm");
        const qnbase::UString out(path.c_str());
        WebmOptions o = fastOptions(out, codec, 64, 48);
        std::vector<std::array<unsigned, 4>> calls;
        ASSERT_TRUE(WebmAnimationWriter(frames).write(o, [&](unsigned a, unsigned b, unsigned c, unsigned d) {
            calls.push_back({a, b, c, d});
            // Returning 0 lets the export go on; checkFailuresAndTraceLines shows that 1 stops it.
            return 0;
        }));
        // The rate 10/1 is the 10.0 frames per second of the fast options, and 3 is the number of
        // frame files.
        EXPECT_EQ(probe(path), std::string(codec) + ",64,48,10/1,3\n");
        // One call per frame: the third argument counts from 1 to 3 and the fourth stays at the
        // total of 3.
        EXPECT_EQ(calls, (std::vector<std::array<unsigned, 4>>{{1, 1, 1, 3}, {1, 1, 2, 3}, {1, 1, 3, 3}}));
        const TvwebmRecordCopy r = lastRecord();
        EXPECT_NE(r.progress.data, nullptr);
        EXPECT_NE(r.progress.callback, nullptr);
    }
}

TEST(WebmAnimationWriterTest, WritesFilesThatFfprobeReads) {
    findStandIn();
    IN_FRESH_PROCESS(checkFilesAndProgress());
}

void checkFailuresAndTraceLines() {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    auto frames = writeFrames(dir, 2);
    // Set up before the first export, so that the error lines of all the exports below are caught.
    qnthreadtest::CapturedLog log(qnutil::ErrorLog::error);

    // The folder does not exist, so the encoder cannot create the file. The trace line must also
    // name the source it came from.
    const qnbase::UString missing(dir.file("no/such/folder/out.webm").c_str());
    EXPECT_FALSE(WebmAnimationWriter(frames).write(fastOptions(missing, "vp8")));
    EXPECT_TRUE(log.contains("Webm animation export file error.")) << log.text();
    EXPECT_TRUE(log.contains("webmanimationwriter")) << log.text();

    // A stop asked by the progress function (code 1) logs nothing; one that throws stops too.
    const qnbase::UString out(dir.file("out.webm").c_str());
    // A snapshot to compare with after both stopped exports: the log must be exactly the same,
    // which also rules out other error lines.
    const std::string before = log.text();
    EXPECT_FALSE(WebmAnimationWriter(frames).write(fastOptions(out, "vp8"), [](unsigned, unsigned, unsigned, unsigned) { return 1; }));
    // The exception must not leave write: it counts as a stop and shows only as the false result.
    EXPECT_FALSE(WebmAnimationWriter(frames).write(fastOptions(out, "vp8"), [](unsigned, unsigned, unsigned, unsigned) -> int {
        throw qnbase::Exception("test", 1, "Stop");
    }));
    EXPECT_EQ(log.text(), before);
    // A stopped export leaves no partial file behind.
    EXPECT_FALSE(fs::exists(dir.file("out.webm")));

    // A frame file that cannot be read: the callback answers 10 and the encoder gives up.
    std::ofstream(dir.file("bad.png")) << "not an image";
    // The bad file is the last of three, behind two good frames, so a failure on a later frame
    // must leave no output either.
    frames.push_back(dir.file("bad.png"));
    EXPECT_FALSE(WebmAnimationWriter(frames).write(fastOptions(out, "vp9")));
    EXPECT_TRUE(log.contains("Webm animation export failed due to invalid input.")) << log.text();
    EXPECT_FALSE(fs::exists(dir.file("out.webm")));
}

TEST(WebmAnimationWriterTest, FailedExportsReturnFalseWithTheirTraceLine) {
    findStandIn();
    IN_FRESH_PROCESS(checkFailuresAndTraceLines());
}

// A first frame smaller, larger or of another shape than the animation: the export fails with
// the invalid-input line before any frame is encoded (no progress reported) and writes no file.
void checkFramesOfAnotherSize() {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const auto good = writeFrames(dir, 2);
    const qnbase::UString out(dir.file("out.webm").c_str());
    qnthreadtest::CapturedLog log(qnutil::ErrorLog::error);
    // The animation is 8 by 8. The 16 by 4 frame has the same 64 pixels and so the same number of
    // bytes, and is caught only if width and height are compared, not just the buffer size.
    const struct {
        const char* name;
        int width, height;
    } cases[] = {{"smaller", 4, 4}, {"larger", 16, 16}, {"as many pixels, other shape", 16, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qnutil::Image frame(c.width, c.height, qnutil::Image::R8G8B8A8, 96.0f, false);
        frame.clear(qnutil::Color(200, 10, 10, 255));
        qnvec::Vector<std::string> frames{dir.file(std::string("odd") + std::to_string(c.width) + "x" +
                                                   std::to_string(c.height) + ".png")};
        ASSERT_TRUE(qnutil::saveImage(frame, frames[0], false));
        // The good frames go behind the odd one, so that the first frame is the one of the wrong
        // size.
        frames.insert(frames.end(), good.begin(), good.end());
        // Each case logs the same line, so the search below starts at this position; otherwise the
        // line of an earlier case would satisfy it.
        const std::size_t logged = log.text().size();
        int reports = 0;
        EXPECT_FALSE(WebmAnimationWriter(frames).write(fastOptions(out, "vp9"), [&](unsigned, unsigned, unsigned, unsigned) {
            ++reports;
            return 0;
        }));
        // No progress call means that the export ended before a frame was encoded.
        EXPECT_EQ(reports, 0);
        EXPECT_NE(log.text().find("Webm animation export failed due to invalid input.", logged), std::string::npos)
            << log.text();
        EXPECT_FALSE(fs::exists(dir.file("out.webm")));
    }
    // Frames of the animation's size still make a file.
    EXPECT_TRUE(WebmAnimationWriter(good).write(fastOptions(out, "vp9")));
    EXPECT_TRUE(fs::exists(dir.file("out.webm")));
}

TEST(WebmAnimationWriterTest, FramesOfAnotherSizeFailBeforeEncoding) {
    findStandIn();
    IN_FRESH_PROCESS(checkFramesOfAnotherSize());
}

// Runs in the test process itself and needs no encoder, as each of these options is refused before
// the library is looked for. The frame files are not created either: the names alone are enough.
TEST(WebmAnimationWriterTest, InvalidOptionsReturnFalseWithoutLoadingTheEncoder) {
    imagepeer::ScratchDir dir;
    const qnvec::Vector<std::string> two{dir.file("a.png"), dir.file("b.png")};
    const qnvec::Vector<std::string> one{dir.file("a.png")};
    const qnbase::UString out(dir.file("out.webm").c_str());
    const qnbase::UString empty;
    qnbase::UString unpaired;
    // A lead surrogate followed by an ordinary letter has no UTF-8 form. The array has no
    // terminator, so its length is passed.
    const char16_t lead[] = {u'a', 0xD800, u'b'};
    unpaired.assign(lead, 3);
    // Each row breaks one condition and leaves the rest valid, so the refusal can only come from
    // that one. NaN has a row of its own because it compares false with everything, and a plain
    // test for a rate of 0 or less would let it pass.
    const struct {
        const char* name;
        const qnvec::Vector<std::string>* frames;
        std::function<void(WebmOptions&)> change;
    } cases[] = {
        {"one frame", &one, [](WebmOptions&) {}},
        {"no path", &two, [](WebmOptions& o) { o.outputPath = nullptr; }},
        {"empty path", &two, [&](WebmOptions& o) { o.outputPath = &empty; }},
        {"path without UTF-8 form", &two, [&](WebmOptions& o) { o.outputPath = &unpaired; }},
        {"width 0", &two, [](WebmOptions& o) { o.width = 0; }},
        {"height -1", &two, [](WebmOptions& o) { o.height = -1; }},
        {"frame rate 0", &two, [](WebmOptions& o) { o.frameRate = 0.0f; }},
        {"frame rate NaN", &two, [](WebmOptions& o) { o.frameRate = std::nanf(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebmOptions o = fastOptions(out, "vp8");
        c.change(o);
        EXPECT_FALSE(WebmAnimationWriter(*c.frames).write(o));
    }
    // Asks the loader for its own view; the next line asks the system, which would also notice a
    // library loaded by another route. Both rely on the exporting cases running in child
    // processes.
    EXPECT_FALSE(qnbase::getWebmCore()->isLoaded());
    EXPECT_FALSE(standInLoaded());
}

// Calls the frame reader directly, without an encoder. The image is 3 by 2 with four bytes per
// pixel, so the buffer needs 24 bytes.
TEST(WebmAnimationWriterTest, GetFrameFillsTheBufferFromTheFile) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    qnutil::Image frame(3, 2, qnutil::Image::A8R8G8B8, 96.0f, false);
    frame.clear(qnutil::Color(10, 20, 30, 255));
    // The last pixel, at index 1 * 3 + 2 = 5, is made opaque blue so that a wrong channel or row
    // order shows.
    frame.setPixelA8R8G8B8(2, 1, 0xFF0000FFu);
    const qnvec::Vector<std::string> frames{dir.file("f.png")};
    ASSERT_TRUE(qnutil::saveImage(frame, frames[0], false));
    WebmAnimationWriter writer(frames);
    std::vector<std::uint32_t> words(6, 0);
    // Refused in turn: a null buffer, a size of 0, an index past the single frame, and 20 bytes
    // where 24 are needed.
    EXPECT_FALSE(writer.getFrame(0, {nullptr, 24}));
    EXPECT_FALSE(writer.getFrame(0, {words.data(), 0}));
    EXPECT_FALSE(writer.getFrame(1, {words.data(), 24}));
    EXPECT_FALSE(writer.getFrame(0, {words.data(), 20}));
    ASSERT_TRUE(writer.getFrame(0, {words.data(), 24}));
    // Red is in the highest byte and alpha in the lowest: (10, 20, 30, 255) gives 0x0A141EFF, and
    // the blue pixel 0xFF0000FF in ARGB becomes 0x0000FFFF.
    EXPECT_EQ(words, (std::vector<std::uint32_t>{0x0A141EFFu, 0x0A141EFFu, 0x0A141EFFu, 0x0A141EFFu, 0x0A141EFFu,
                                                 0x0000FFFFu}));
}

// Eight threads ask for the functions at once in a process where nothing has loaded them yet, and
// all must get the same addresses.
void concurrentFirstLoads() {
    std::vector<qnbase::WebmCoreFunctions> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes to its own element of a vector sized beforehand, so the results need no
    // lock and the references stay valid.
    for (auto& f : seen) threads.emplace_back([&f] { f = qnbase::getWebmCore()->functions(); });
    for (auto& t : threads) t.join();
    for (const auto& f : seen) {
        EXPECT_NE(f.exportWebmAnimation, nullptr);
        EXPECT_EQ(f.exportWebmAnimation, seen[0].exportWebmAnimation);
        EXPECT_EQ(f.setWebmFlag, seen[0].setWebmFlag);
    }
    // A real call through the pointer, to show that it leads into the library and is not merely
    // non-null.
    EXPECT_EQ(seen[0].setWebmFlag(1, 1), WEBM_INVALID_INPUT);
}

TEST(WebmAnimationWriterTest, ConcurrentFirstCallsLoadOnce) {
    findStandIn();
    IN_FRESH_PROCESS(concurrentFirstLoads());
}

// Unlike a failed export, a missing encoder throws. The failure must not be remembered: the same
// writer succeeds once the library is there.
void missingThenInstalled(const fs::path& searchDir) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const auto frames = writeFrames(dir, 2);
    const qnbase::UString out(dir.file("out.webm").c_str());
    WebmAnimationWriter writer(frames);
    try {
        writer.write(fastOptions(out, "vp8"));
        // Reached only if write did not throw, which would mean that the encoder was found
        // somewhere else.
        ADD_FAILURE() << "loaded";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "File_not_found");
        EXPECT_EQ(e.getFile(0), "qnlib");
    }
    EXPECT_FALSE(qnbase::getWebmCore()->isLoaded());
    // Puts the library under the name the loader looks for, in the folder that was on the search
    // path when this process started.
    fs::copy_file(TVWEBM_STANDIN_PATH, searchDir / qnbase::WebmCoreLoader::libraryName());
    EXPECT_TRUE(writer.write(fastOptions(out, "vp8")));
    EXPECT_TRUE(qnbase::getWebmCore()->isLoaded());
}

TEST(WebmAnimationWriterTest, MissingEncoderThrowsAndIsTriedAgain) {
    EXPECT_EQ(qnbase::WebmCoreLoader::libraryName(), "libtvwebm.so");
    const fs::path searchDir = fs::path(TV_TEST_BINARY_DIR) / "webm_test" / "missing";
    // A copy left by an earlier run would let the first write succeed, so the folder is emptied
    // before the child starts.
    fs::remove_all(searchDir);
    fs::create_directories(searchDir);
    setenv("LD_LIBRARY_PATH", searchDir.c_str(), 1);
    IN_FRESH_PROCESS(missingThenInstalled(searchDir));
}

}  // namespace
