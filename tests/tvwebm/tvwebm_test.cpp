// Tests of the WebM encoder stand-in: files it writes are read back with libwebm's parser and
// with ffprobe and ffmpeg (codec, size, frame count, rate, colours); failures give their codes
// and leave no file behind.
#include "tvwebm.h"

#include <gtest/gtest.h>
#include <webm/callback.h>
#include <webm/file_reader.h>
#include <webm/webm_parser.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tvwebm_test.h"
#include "webmrecord.h"

namespace {

namespace fs = std::filesystem;

// Drives export_webm_animation with small made-up animations and inspects the files it leaves. An
// Export owns the records and links them just before the call; the encoder then calls back into
// frameCallback for pictures and progressCallback for progress, which share the Frames object.
// Results are read in three ways: parse walks the container, probe asks ffprobe for stream fields,
// and firstFrameRgb has ffmpeg decode a picture. Each test works in a folder named after it, which
// is emptied at the start, so files from an earlier run cannot affect the result.
fs::path testDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::path(TV_TEST_BINARY_DIR) / "out" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Frames of one colour each (R8G8B8A8 words), with a moving bar so that frames differ.
struct Frames {
    int width = 64;
    int height = 48;
    // There is one frame per colour, since run passes the size of this list as the frame count.
    // The bytes of a word from high to low are red, green, blue and alpha: 0xC86432FF is red C8,
    // green 64, blue 32.
    std::vector<std::uint32_t> colours{0xC86432FFu, 0x3264C8FFu, 0x20A040FFu};
    // The index at which delivery fails; -1 matches no frame.
    int failAt = -1;
    int calls = 0;
    std::vector<std::array<unsigned, 4>> progress;
    // The number of progress calls after which a stop is requested; -1 matches no count.
    int stopAfter = -1;
    // In frame 0 the bar covers column 0 and so the first pixel. Tests that check the colour of
    // that pixel turn it off.
    bool bar = true;
};

// The context is the Frames object that Export::run put into the source record. The picture
// depends on the index alone, so a second pass gets the same frames as the first.
int frameCallback(unsigned index, webm_image_t* image, void* context) {
    auto* f = static_cast<Frames*>(context);
    ++f->calls;
    if (static_cast<int>(index) == f->failAt) return WEBM_FRAME_NOT_DELIVERED;
    const std::size_t n = static_cast<std::size_t>(f->width) * f->height;
    // The buffer must hold 4 bytes per pixel, 12288 for 64 by 48. A smaller one is refused before
    // anything is written.
    if (image->size < n * 4) return WEBM_FRAME_NOT_DELIVERED;
    auto* words = static_cast<std::uint32_t*>(image->data);
    const std::uint32_t colour = f->colours[index % f->colours.size()];
    for (std::size_t i = 0; i < n; ++i) words[i] = colour;
    // The white column moves 7 pixels per frame and wraps at the width: columns 0, 7 and 14 for
    // the first three frames.
    if (f->bar)
        for (int y = 0; y < f->height; ++y) words[static_cast<std::size_t>(y) * f->width + (index * 7) % f->width] = 0xFFFFFFFFu;
    return 0;
}

int progressCallback(unsigned pass, unsigned passes, unsigned done, unsigned frames, void* data) {
    auto* f = static_cast<Frames*>(data);
    f->progress.push_back({pass, passes, done, frames});
    // The call has been recorded already, so the size includes it: with stopAfter 2, the second
    // call returns 1 and asks the encoder to stop.
    return static_cast<int>(f->progress.size()) == f->stopAfter ? 1 : 0;
}

// A complete set of records, fast settings by default.
struct Export {
    std::string path;
    Frames frames;
    WebmFrameSource source{};
    WebmRateRecord rate{0, 0, 0, 0, 400, 50, 0, 400};
    WebmKeyframeRecord keyframe{1, 0, 128};
    WebmFactorRecord factor{};
    // Owns the control pairs; the control list is just a view of them that run sets up.
    std::vector<WebmControlPair> pairs;
    WebmControlList controls{};
    WebmEncoderSettings settings{};
    WebmProgressRecord progress{};
    WebmExportRecord record{};
    float frameRate = 25.0f;

    Export(const fs::path& file, bool vp9) : path(file.string()) {
        settings.codec = vp9 ? 1 : 0;
        settings.passes = 1;
        settings.deadlineMode = 0;
        settings.minQuantizer = 4;
        settings.maxQuantizer = 63;
        settings.profile = 0;
        settings.threads = 1;
        settings.colorSpace = vp9 ? 1 : 0;
        // A starting control for both codecs. Tests that assign pairs replace it, and those that
        // use push_back keep it in front.
        pairs.push_back({13, vp9 ? 8 : 12});
    }

    // The records hold raw pointers into this object, so they are filled in here and not in the
    // constructor. Changes that a test made to path, colours or pairs, which may have moved their
    // storage, are thus picked up. Nothing may alter them during the call.
    int run() {
        source = {0, static_cast<std::int32_t>(frames.colours.size()), 0, &frames, &frameCallback};
        controls = {pairs.data(), static_cast<std::int32_t>(pairs.size()), 0};
        settings.rate = &rate;
        settings.controls = &controls;
        settings.keyframe = &keyframe;
        settings.factor = &factor;
        progress = {&frames, &progressCallback};
        record = {path.c_str(), frames.width, frames.height, frameRate, 0, &source, &settings, &progress};
        return export_webm_animation(&record);
    }
};

// Returns the standard output as raw bytes, which may include zeros. The exit status is dropped
// and a command that cannot start gives an empty text, so callers have to judge by the content.
std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
        ::pclose(p);
    }
    return out;
}

std::map<std::string, std::string> probe(const std::string& path) {
    // With -count_frames ffprobe reads through the stream, so nb_read_frames is a count of frames
    // found and not a number copied from the header.
    const std::string text = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                 "stream=codec_name,width,height,nb_read_frames,r_frame_rate,pix_fmt,color_range,"
                                 "color_space -of default=noprint_wrappers=1 '" + path + "' 2>&1");
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line end runs to the end of the text; start then moves past the
        // size and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Splits at the first "=", so "width=64" gives the field width. Lines without one, such as
        // most error messages, are dropped. Callers that look up an absent field get an empty
        // string.
        if (auto eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return fields;
}

// The first frame decoded by ffmpeg, as RGB bytes.
std::string firstFrameRgb(const std::string& path) {
    // The output has 3 bytes per pixel and no header. Error messages are discarded, as they must
    // not mix with the picture.
    return run("ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
}

struct Parsed : webm::Callback {
    std::string docType;
    std::string codec;
    std::uint64_t width = 0, height = 0, defaultDuration = 0;
    double duration = 0;
    int blocks = 0;
    int keyBlocks = 0;
    bool firstIsKey = false;
    std::vector<std::int64_t> times;
    // Block times are relative to their cluster, so the time of the current cluster is kept here
    // for the blocks that follow.
    std::int64_t clusterTime = 0;

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override {
        docType = ebml.doc_type.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
        duration = info.duration.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    // Runs once per track, so a further track would overwrite these values.
    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& t) override {
        codec = t.codec_id.value();
        width = t.video.value().pixel_width.value();
        height = t.video.value().pixel_height.value();
        defaultDuration = t.default_duration.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    // The action kRead makes the parser descend into the cluster; the block callback below depends
    // on that and on the time stored here.
    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& c, webm::Action* a) override {
        clusterTime = static_cast<std::int64_t>(c.timecode.value());
        *a = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& b, webm::Action* a) override {
        // This must come before the count goes up, since a count of 0 marks the first block.
        if (blocks == 0) firstIsKey = b.is_key_frame;
        ++blocks;
        keyBlocks += b.is_key_frame ? 1 : 0;
        // A block at 40 in a cluster that starts at 1000 gets the time 1040.
        times.push_back(clusterTime + b.timecode);
        *a = webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }
};

Parsed parse(const std::string& path) {
    Parsed parsed;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // The fatal assertions need a function that returns void, so a failed open is reported here
    // and the next line returns an empty result.
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return parsed;
    // The reader takes ownership of the file and closes it when it is destroyed.
    webm::FileReader reader(file);
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&parsed, &reader);
    EXPECT_TRUE(status.completed_ok()) << "parser status " << status.code;
    return parsed;
}

struct EncodeCase {
    const char* name;
    bool vp9;
    int profile;
    int passes;
    int deadline;
    const char* codecName;
    // Compared as a prefix, because ffprobe adds the byte order to deep formats, as in
    // yuv420p10le.
    const char* pixFmtStart;
};

TEST(Tvwebm, WritesFilesThatParseAndDecode) {
    const EncodeCase cases[] = {
        {"vp8 one pass", false, 0, 1, 0, "vp8", "yuv420p"},
        {"vp8 two passes in real time", false, 1, 2, 0, "vp8", "yuv420p"},
        {"vp9 profile 0", true, 0, 1, 0, "vp9", "yuv420p"},
        {"vp9 profile 1 (4:4:4)", true, 1, 1, 1, "vp9", "yuv444p"},
        {"vp9 profile 2 (10 bits)", true, 2, 1, 0, "vp9", "yuv420p10"},
        {"vp9 profile 3 two passes", true, 3, 2, 1, "vp9", "yuv444p10"},
    };
    const fs::path dir = testDir();
    int n = 0;
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Export e(dir / ("out" + std::to_string(n++) + ".webm"), c.vp9);
        e.settings.profile = c.profile;
        e.settings.passes = c.passes;
        // The encoder looks ahead in the two-pass cases only; the one-pass cases run without lag.
        e.settings.lagInFrames = c.passes == 2 ? 5 : 0;
        e.settings.deadlineMode = c.deadline;
        e.pairs = {{13, c.deadline == 0 ? 8 : 5}};
        // Adds two grey frames to the three default ones, which makes five.
        e.frames.colours.resize(5, 0x808080FFu);
        ASSERT_EQ(e.run(), WEBM_OK);
        // Each pass asks for the frames again, so two passes make 10 calls.
        EXPECT_EQ(e.frames.calls, 5 * c.passes);

        const Parsed p = parse(e.path);
        EXPECT_EQ(p.docType, "webm");
        EXPECT_EQ(p.codec, c.vp9 ? "V_VP9" : "V_VP8");
        EXPECT_EQ(p.width, 64u);
        EXPECT_EQ(p.height, 48u);
        // One frame at 25 per second lasts 1000000000 / 25 = 40000000 nanoseconds.
        EXPECT_EQ(p.defaultDuration, 40000000u);
        // Five frames of 40 milliseconds make 200.
        EXPECT_DOUBLE_EQ(p.duration, 200.0);
        EXPECT_TRUE(p.firstIsKey);
        // Times must rise strictly; two blocks with equal times would fail too.
        for (std::size_t i = 1; i < p.times.size(); ++i) EXPECT_LT(p.times[i - 1], p.times[i]);

        auto fields = probe(e.path);
        EXPECT_EQ(fields["codec_name"], c.codecName);
        EXPECT_EQ(fields["width"], "64");
        EXPECT_EQ(fields["height"], "48");
        EXPECT_EQ(fields["nb_read_frames"], "5");
        EXPECT_EQ(fields["r_frame_rate"], "25/1");
        EXPECT_EQ(fields["pix_fmt"].rfind(c.pixFmtStart, 0), 0u) << fields["pix_fmt"];
    }
}

TEST(Tvwebm, OddSizesAndFractionalRates) {
    const fs::path dir = testDir();
    Export e(dir / "odd.webm", true);
    // Both sides are odd, so the half-size colour planes cannot cover the picture without
    // rounding: 33 by 17 needs 17 by 9.
    e.frames.width = 33;
    e.frames.height = 17;
    e.frameRate = 29.97f;
    ASSERT_EQ(e.run(), WEBM_OK);
    auto fields = probe(e.path);
    EXPECT_EQ(fields["width"], "33");
    EXPECT_EQ(fields["height"], "17");
    EXPECT_EQ(fields["nb_read_frames"], "3");
    // The float 29.97f is not exactly 29.97, so the rate has to be rounded to the fraction
    // 2997/100 on its way into the file.
    EXPECT_EQ(fields["r_frame_rate"], "2997/100");
}

// Lossless VP9 decodes to the colours put in, within rounding, for every colour space and
// range; the stream states them, which only works when the record's colour-space and range
// controls (45 and 50) reach the encoder as its own constants.
TEST(Tvwebm, ColoursSurviveEveryColourSpace) {
    struct Case {
        int colorSpace;
        const char* space;
        const char* range;
    };
    // Odd numbers mean full range (pc) and even ones limited range (tv); 0 and 1 share one matrix,
    // 2 and 3 the other.
    const Case cases[] = {{0, "bt470bg", "tv"}, {1, "bt470bg", "pc"}, {2, "bt709", "tv"}, {3, "bt709", "pc"}};
    const fs::path dir = testDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorSpace);
        Export e(dir / ("cs" + std::to_string(c.colorSpace) + ".webm"), true);
        e.frames.bar = false;
        e.settings.colorSpace = c.colorSpace;
        e.settings.minQuantizer = 0;
        e.settings.maxQuantizer = 0;
        // Both values follow from the colour space: 3 gives 2 for control 45 and 3 % 2 = 1 for
        // control 50, while 0 gives 1 and 0.
        e.pairs = {{13, 8}, {45, c.colorSpace > 1 ? 2 : 1}, {50, c.colorSpace % 2}, {32, 1}};
        ASSERT_EQ(e.run(), WEBM_OK);
        auto fields = probe(e.path);
        EXPECT_EQ(fields["color_range"], c.range);
        EXPECT_EQ(fields["color_space"], c.space);
        const std::string rgb = firstFrameRgb(e.path);
        ASSERT_EQ(rgb.size(), 64u * 48u * 3u);
        // The cast matters where char is signed: the byte 0xC8 would otherwise read as -56. The
        // expected values are the channels of the first colour, 0xC86432FF.
        EXPECT_NEAR(static_cast<unsigned char>(rgb[0]), 0xC8, 4);
        EXPECT_NEAR(static_cast<unsigned char>(rgb[1]), 0x64, 4);
        EXPECT_NEAR(static_cast<unsigned char>(rgb[2]), 0x32, 4);
    }
}

TEST(Tvwebm, Vp8ColoursInStudioRange) {
    const fs::path dir = testDir();
    Export e(dir / "vp8.webm", false);
    e.frames.bar = false;
    e.settings.minQuantizer = 0;
    // A quantizer of up to 4 still loses a little, hence the wider tolerance of 6 below.
    e.settings.maxQuantizer = 4;
    ASSERT_EQ(e.run(), WEBM_OK);
    const std::string rgb = firstFrameRgb(e.path);
    ASSERT_EQ(rgb.size(), 64u * 48u * 3u);
    EXPECT_NEAR(static_cast<unsigned char>(rgb[0]), 0xC8, 6);
    EXPECT_NEAR(static_cast<unsigned char>(rgb[1]), 0x64, 6);
    EXPECT_NEAR(static_cast<unsigned char>(rgb[2]), 0x32, 6);
}

TEST(Tvwebm, ReportsProgressPerFrameAndPass) {
    const fs::path dir = testDir();
    Export e(dir / "p.webm", false);
    e.settings.passes = 2;
    e.settings.deadlineMode = 1;
    e.pairs = {{13, 5}};
    ASSERT_EQ(e.run(), WEBM_OK);
    // The fields are pass, number of passes, frames done and frame count. Passes and finished
    // frames count from 1, and the frame count starts over in the second pass.
    const std::vector<std::array<unsigned, 4>> expected{{1, 2, 1, 3}, {1, 2, 2, 3}, {1, 2, 3, 3},
                                                        {2, 2, 1, 3}, {2, 2, 2, 3}, {2, 2, 3, 3}};
    EXPECT_EQ(e.frames.progress, expected);
}

TEST(Tvwebm, ZeroThreadsCountAsOne) {
    const fs::path dir = testDir();
    Export e(dir / "t.webm", true);
    e.settings.threads = 0;
    EXPECT_EQ(e.run(), WEBM_OK);
    EXPECT_EQ(probe(e.path)["nb_read_frames"], "3");
}

// Every failure leaves an existing file at the path as it was and no other file beside it.
TEST(Tvwebm, FailuresGiveTheirCodesAndKeepTheOldFile) {
    struct Case {
        const char* name;
        int code;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*change)(Export&);
    };
    const Case cases[] = {
        {"empty path", WEBM_INVALID_INPUT, [](Export& e) { e.path.clear(); }},
        {"width 0", WEBM_INVALID_INPUT, [](Export& e) { e.frames.width = 0; }},
        {"no frames", WEBM_INVALID_INPUT, [](Export& e) { e.frames.colours.clear(); }},
        {"frame rate 0", WEBM_INVALID_INPUT, [](Export& e) { e.frameRate = 0; }},
        {"codec 2", WEBM_INVALID_INPUT, [](Export& e) { e.settings.codec = 2; }},
        {"three passes", WEBM_INVALID_INPUT, [](Export& e) { e.settings.passes = 3; }},
        {"colour space 4", WEBM_INVALID_INPUT, [](Export& e) { e.settings.colorSpace = 4; }},
        {"frame not delivered", WEBM_INVALID_INPUT, [](Export& e) { e.frames.failAt = 1; }},
        {"control 46 (the encoder's own colour-space number)", WEBM_CONTROL,
         [](Export& e) { e.pairs.push_back({46, 1}); }},
        {"control 51", WEBM_CONTROL, [](Export& e) { e.pairs.push_back({51, 1}); }},
        {"control 99", WEBM_CONTROL, [](Export& e) { e.pairs.push_back({99, 0}); }},
        {"VP9 control for VP8", WEBM_CONTROL, [](Export& e) { e.pairs.push_back({32, 1}); }},
        {"sharpness out of range", WEBM_CONTROL, [](Export& e) { e.pairs.push_back({16, 9}); }},
        {"minimum above maximum quantizer", WEBM_CONFIG, [](Export& e) { e.settings.minQuantizer = 40; e.settings.maxQuantizer = 10; }},
        {"stopped by progress", WEBM_STOPPED, [](Export& e) { e.frames.stopAfter = 2; }},
        {"missing folder", WEBM_FILE, [](Export& e) { e.path += ".d/none/x.webm"; }},
    };
    const fs::path dir = testDir();
    const fs::path target = dir / "old.webm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case. The temporary stream closes at the end of the statement,
        // so the text is on disk before the export runs.
        std::ofstream(target) << "old";
        Export e(target, false);
        // The change comes before run, which builds the records from the altered values. The
        // export is a VP8 one, which is why control 32 is refused.
        c.change(e);
        EXPECT_EQ(e.run(), c.code);
        std::ifstream in(target);
        std::string content;
        in >> content;
        EXPECT_EQ(content, "old");
        // One entry means that just the old file is there: no partial or temporary output remains,
        // even where the export failed midway.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(export_webm_animation(nullptr), WEBM_INVALID_INPUT);
}

TEST(Tvwebm, ReplacesAnExistingFile) {
    const fs::path dir = testDir();
    std::ofstream(dir / "a.webm") << "old";
    Export e(dir / "a.webm", false);
    ASSERT_EQ(e.run(), WEBM_OK);
    // One block per frame for the three default frames; the old text would not parse as a
    // container.
    EXPECT_EQ(parse(e.path).blocks, 3);
}

TEST(Tvwebm, KeepsACopyOfTheLastRecord) {
    const fs::path dir = testDir();
    Export e(dir / "r.webm", true);
    // Control 99 makes the export fail, which shows that the record is copied for failed calls as
    // well, including the controls from the refused one on.
    e.pairs = {{13, 8}, {45, 2}, {99, 1}};
    e.factor = {1, 0.5f, 0.25f, 0, 0, 0, 0};
    EXPECT_EQ(e.run(), WEBM_CONTROL);
    TvwebmRecordCopy copy{};
    ASSERT_EQ(tvwebm_last_record(&copy), 1);
    EXPECT_EQ(std::string(copy.outputPath), e.path);
    EXPECT_EQ(copy.width, 64);
    EXPECT_EQ(copy.frames.frameCount, 3);
    EXPECT_EQ(copy.settings.codec, 1);
    EXPECT_EQ(copy.rate.targetBitrate, 400);
    EXPECT_EQ(copy.keyframe.maxDistance, 128);
    EXPECT_FLOAT_EQ(copy.factor.aHalf, 0.25f);
    // Checked with a fatal assertion because the lines below index into the copied controls.
    ASSERT_EQ(copy.controlCount, 3);
    EXPECT_EQ(copy.controls[1].id, 45);
    EXPECT_EQ(copy.controls[2].id, 99);
    EXPECT_EQ(set_webm_flag(0, 0), WEBM_INVALID_INPUT);
}

}  // namespace
