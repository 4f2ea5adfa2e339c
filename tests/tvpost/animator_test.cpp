// Tests of qnpost::Animator: its settings, its refusals and the AVI and SWF files it writes,
// decoded by ffmpeg and read by the Python chunk and tag readers beside this file.
#include "animator.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "exception.h"
#include "image.h"
#include "imagepeer.h"
#include "imagereader.h"
#include "imagewriter.h"
#include "runinfo.h"
#include "standinrecorder.h"



namespace {

// Size of the ordinary frames. The disc's path in paintFrame is given for this width and scaled
// for others.
constexpr int c_width = 320;
constexpr int c_height = 240;

// A gradient with a disc that moves right by 20 pixels a frame; alpha, when asked, falls from
// 255 at the left to 0 at the right.
void paintFrame(qnutil::Image& image, int k, bool alpha) {
    const int w = image.getWidth();
    const int h = image.getHeight();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The centre starts at 40 and scales with the width: frame 3 at 320 pixels has it at
            // 100, frame 5 at 160 pixels has it at 140 * 160 / 320 = 70.
            const double dx = x - (40.0 + 20.0 * k) * w / c_width;
            const double dy = y - h / 2.0;
            // Signed distance from the disc's edge, negative inside. The radius is 48 pixels at a
            // width of 320.
            const double d = std::sqrt(dx * dx + dy * dy) - 0.15 * w;
            // The edge is a ramp four pixels wide: t is 1 from two pixels inside, 0.5 on the edge
            // and 0 from two pixels outside.
            const double t = std::clamp(0.5 - d / 4.0, 0.0, 1.0);  // soft disc edge
            auto mix = [t](double a, double b) { return static_cast<std::uint32_t>(std::lround(a + t * (b - a))); };
            const std::uint32_t r = mix(255.0 * x / (w - 1), 250.0);
            const std::uint32_t g = mix(255.0 * y / (h - 1), 220.0);
            const std::uint32_t b = mix(128.0, 30.0);
            // Multiplying before dividing keeps the integer ramp fine: at width 320, x = 160 gives
            // 255 - 40800 / 319 = 255 - 127 = 128.
            const std::uint32_t a = alpha ? 255u - 255u * static_cast<std::uint32_t>(x) / static_cast<std::uint32_t>(w - 1) : 255u;
            // Red is in the top byte and alpha in the lowest, the layout that sourceRgb takes
            // apart again.
            image.setPixelR8G8B8A8(x, y, (r << 24) | (g << 16) | (b << 8) | a);
        }
    }
}

// Paths of the source images that the tests share. They lie inside dir, so the folder is kept in
// the same object.
struct Frames {
    imagepeer::ScratchDir dir;
    std::vector<std::string> names;  // the 12 opaque frames, full paths
    std::string alpha;               // a frame with alpha, full path
    std::string small;               // a frame of another size, full path
};

// Builds the source images on the first call and returns the same object afterwards. The object is
// never deleted, so the reference stays valid for the whole run, and initialisation of the local
// static is thread-safe. Tests must not change the files, since later tests read them too.
const Frames& frames() {
    static Frames* made = [] {
        imagepeer::loadLibrary();
        auto* f = new Frames;
        for (int k = 0; k < 12; ++k) {
            qnutil::Image image(c_width, c_height, qnutil::Image::R8G8B8A8, 96.0f, false);
            paintFrame(image, k, false);
            f->names.push_back(f->dir.file("frame" + std::to_string(k) + ".png"));
            EXPECT_TRUE(qnutil::saveImage(image, f->names.back(), false));
        }
        // Frame 3 again, now with the alpha ramp, so that dropping alpha and compositing it give
        // different pixels.
        qnutil::Image alpha(c_width, c_height, qnutil::Image::R8G8B8A8, 96.0f, false);
        paintFrame(alpha, 3, true);
        f->alpha = f->dir.file("alpha.png");
        EXPECT_TRUE(qnutil::saveImage(alpha, f->alpha, false));
        qnutil::Image small(c_width / 2, c_height / 2, qnutil::Image::R8G8B8A8, 96.0f, false);
        paintFrame(small, 5, false);
        f->small = f->dir.file("small.png");
        EXPECT_TRUE(qnutil::saveImage(small, f->small, false));
        return f;
    }();
    return *made;
}

// Each char becomes one UTF-16 unit without any decoding, so this is right for ASCII paths only.
// Tests that need other characters append them as literals.
std::vector<std::u16string> wide(const std::vector<std::string>& names) {
    std::vector<std::u16string> out;
    for (const std::string& n : names) out.emplace_back(n.begin(), n.end());
    return out;
}
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string thrownKey(const std::function<void()>& f, std::string* parameter = nullptr) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        if (parameter != nullptr && !e.getParams()[0].empty())
            *parameter = e.getParamFirst(0, 0) + "=" + e.getParamSecond(0, 0);
        return e.getMessage(0) + "@" + e.getFile(0);
    }
    return "<none>";
}

// The decoded frames of a video as rgb24 bytes, one string per frame; empty when ffmpeg fails.
std::vector<std::string> decode(const std::string& path, int width, int height) {
    // The raw frames go to a file beside the video and are removed after reading, so that they do
    // not show up in a later folder listing.
    const std::string raw = path + ".rgb";
    if (imagepeer::run("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'") == "<failed>")
        return {};
    const std::string bytes = imagepeer::fileBytes(raw);
    std::filesystem::remove(raw);
    const std::size_t frame = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    std::vector<std::string> out;
    // A 320 by 240 frame takes 230400 bytes. An incomplete frame at the end is dropped, so callers
    // check the number of frames before they index them.
    for (std::size_t at = 0; at + frame <= bytes.size(); at += frame) out.push_back(bytes.substr(at, frame));
    return out;
}

// The source frame as rgb24, composited over background (0xRRGGBB) or with alpha dropped.
std::string sourceRgb(const std::string& path, int width, int height, long background = -1) {
    std::shared_ptr<qnutil::Image> image = qnutil::createImage(path);
    // Frames of another size are brought to the stage size first, because the comparison goes byte
    // by byte.
    if (image->getWidth() != width || image->getHeight() != height) image = qnutil::resizeImage(*image, width, height);
    std::string out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = image->getPixelR8G8B8A8(x, y);
            // A negative background means alpha is dropped: with a at 255 the formula below gives
            // back c unchanged.
            const std::uint32_t a = background < 0 ? 255 : p & 0xFF;
            for (int s = 24; s >= 8; s -= 8) {
                const std::uint32_t c = (p >> s) & 0xFF;
                // The pixel has alpha below its colours and the background has not, so the same
                // channel sits eight bits lower: shifts 24, 16, 8 become 16, 8, 0.
                const std::uint32_t bg = background < 0 ? 0 : (static_cast<std::uint32_t>(background) >> (s - 8)) & 0xFF;
                // Adding 127 rounds to nearest. With a = 128, c = 200 and bg = 51 the sum is
                // 32077, and (32077 + 127) / 255 gives 126.
                out += static_cast<char>((a * c + (255 - a) * bg + 127) / 255);
            }
        }
    }
    return out;
}

// Peak signal-to-noise ratio in dB over all bytes. The loop runs over a, so b must be at least as
// long. A mean squared error of about 65 gives 30 dB.
double psnr(const std::string& a, const std::string& b) {
    double se = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        // Through unsigned char, because plain char may be signed and bytes above 127 would then
        // count as negative.
        const double d = static_cast<unsigned char>(a[k]) - static_cast<double>(static_cast<unsigned char>(b[k]));
        se += d * d;
    }
    // Equal strings have no error to divide by, so 99 stands for a perfect match.
    return se == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (se / static_cast<double>(a.size())));
}

// The largest difference of a single byte, which an average such as psnr could hide. Here too b
// must be at least as long as a.
int largestDifference(const std::string& a, const std::string& b) {
    int worst = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        worst = std::max(worst, std::abs(static_cast<unsigned char>(a[k]) - static_cast<unsigned char>(b[k])));
    return worst;
}

// One line of comma-separated fields. ffprobe prints them in its own order, not the order asked
// for: codec, width, height, pixel format, rate, frames. With -count_frames the last is the number
// of frames really read, not a number from the header.
std::string probe(const std::string& path) {
    return imagepeer::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate -of csv=p=0 '" +
                          path + "'");
}

// What a reader script prints (its first fault, or "ok"), whatever its exit status.
std::string checker(const std::string& script, const std::string& args) {
    std::string text;
    // Standard error is joined in, so a Python traceback becomes part of the text and shows in the
    // failed comparison with "ok".
    const std::string command = std::string("/usr/bin/python3 ") + TV_TVPOST_TEST_DIR + "/" + script + " " + args + " 2>&1";
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
        pclose(p);
    }
    return text;
}

// Sorted because directory iteration has no fixed order and the tests compare with a list written
// out by hand.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Common ground of the suites below: shared source frames, clean recorder state and an output
// folder for each test.
class AnimatorFixture : public ::testing::Test {
protected:
    // The frames are made before the recorder is reset, so a test starts with an empty recorder
    // and logging off, whether or not it was the first to need them.
    void SetUp() override {
        frames();
        qnpost::standin::recorder().reset();
        qnpost::standin::recorder().setLogging(false);
    }
    void TearDown() override {
        // The compressor list is shared state that the settings test replaces. Without this,
        // animators made by later tests would offer the wrong list.
        qnpost::standin::resetAVICompressors();
        qnpost::standin::recorder().reset();
    }
    // GoogleTest makes a new fixture object for each test, so each has its own folder and can
    // compare its full listing.
    imagepeer::ScratchDir out;
};


}  // namespace

// The suite has the same name as the class under test but sits in the global namespace, so the
// tests write qnpost::Animator in full.
class Animator : public AnimatorFixture {};

TEST_F(Animator, SettingsAndTheirRefusals) {
    qnpost::Animator a;
    // The position in this list is the number setAVICompressor takes: 0 is Motion JPEG, 1 is
    // uncompressed, and 2 is the first one refused.
    EXPECT_EQ(a.getAVICompressors(), (std::vector<std::u16string>{u"Motion JPEG", u"Uncompressed"}));
    EXPECT_EQ(a.getAVIQualityFactor(), 0.75);
    std::string param;
    EXPECT_EQ(thrownKey([&] { a.setAVICompressor(2); }, &param), "Invalid_AVI_compressor@animator");
    EXPECT_EQ(thrownKey([&] { a.setAVICompressor(-1); }), "Invalid_AVI_compressor@animator");
    a.setAVIQualityFactor(1.0);
    // The range is 0 to 1 with both ends allowed. NaN is tried because it compares false with
    // either bound, so a test for "below 0 or above 1" would let it pass.
    for (double bad : {-0.01, 1.01, std::nan("")})
        EXPECT_EQ(thrownKey([&] { a.setAVIQualityFactor(bad); }), "Invalid_AVI_quality_factor@animator") << bad;
    // The refused values must leave the last accepted one in place.
    EXPECT_EQ(a.getAVIQualityFactor(), 1.0);
    a.setAVIQualityFactor(0.0);
    EXPECT_EQ(a.getAVIQualityFactor(), 0.0);

    // An animator offers the list of its making; a selection it does not know is refused at the export.
    qnpost::standin::setAVICompressors({});
    qnpost::Animator none;
    EXPECT_TRUE(none.getAVICompressors().empty());
    EXPECT_EQ(thrownKey([&] { none.setAVICompressor(0); }), "Invalid_AVI_compressor@animator");
    EXPECT_EQ(thrownKey([&] { none.createCompressedAVI(wide(frames().names), 25, wide(out.file("a.avi")), u"", nullptr); }),
              "Invalid_AVI_compressor@animator");
    // A list with a name that the export has no writer for: the selection is valid in the list,
    // yet the export must refuse it.
    qnpost::standin::setAVICompressors({u"Cinepak"});
    qnpost::Animator other;
    EXPECT_EQ(thrownKey([&] { other.createCompressedAVI(wide(frames().names), 25, wide(out.file("a.avi")), u"", nullptr); }),
              "Invalid_AVI_compressor@animator");
    // The first animator was made before the list changed and still has its two entries.
    EXPECT_EQ(a.getAVICompressors().size(), 2u);
    EXPECT_TRUE(listing(out.path()).empty());
}

TEST_F(Animator, RefusedExportsKeepTheExistingFileAndLeaveNothingBehind) {
    const Frames& f = frames();
    const std::string avi = out.file("keep.avi");
    const std::string swf = out.file("keep.swf");
    std::ofstream(avi) << "old video";
    std::ofstream(swf) << "old flash";
    std::vector<std::string> mixed = f.names;
    // Frame 4 has half the width and height of frame 0; an AVI must refuse it, while the Flash
    // export resizes such a frame.
    mixed[4] = f.small;
    std::vector<std::string> unreadable = f.names;
    // The seven frames before this one are readable, so looking at the first frame alone would not
    // find the fault.
    unreadable[7] = out.file("missing.png");
    qnpost::Animator a;
    struct Case {
        const char* name;
        std::function<void()> call;
        // The file the exception must name in its parameter. It points to avi or swf above, which
        // outlive the cases.
        const std::string* target;
    };
    const std::vector<std::string> one{f.names[0]};
    // Each case spoils one argument and keeps the rest valid, so a refusal can be put down to that
    // argument. Several values lie just past a limit, such as the background 0x1000000, one above
    // the largest 0xRRGGBB value.
    const std::vector<Case> cases{
        {"one frame", [&] { a.createCompressedAVI(wide(one), 25, wide(avi), u"", nullptr); }, &avi},
        {"rate 0", [&] { a.createCompressedAVI(wide(f.names), 0, wide(avi), u"", nullptr); }, &avi},
        {"rate 241", [&] { a.createCompressedAVI(wide(f.names), 241, wide(avi), u"", nullptr); }, &avi},
        {"frame of another size", [&] { a.createCompressedAVI(wide(mixed), 25, wide(avi), u"", nullptr); }, &avi},
        {"unreadable frame", [&] { a.createCompressedAVI(wide(unreadable), 25, wide(avi), u"", nullptr); }, &avi},
        {"flash one frame", [&] { a.createFlash(one, 0, 0, 12, 0, 0, swf, nullptr); }, &swf},
        {"flash stage", [&] { a.createFlash(f.names, 8192, 0, 12, 0, 0, swf, nullptr); }, &swf},
        {"flash negative side", [&] { a.createFlash(f.names, -1, 0, 12, 0, 0, swf, nullptr); }, &swf},
        {"flash rate", [&] { a.createFlash(f.names, 0, 0, 121, 0, 0, swf, nullptr); }, &swf},
        {"flash background", [&] { a.createFlash(f.names, 0, 0, 12, 0x1000000, 0, swf, nullptr); }, &swf},
        {"flash compression", [&] { a.createFlash(f.names, 0, 0, 12, 0, 2, swf, nullptr); }, &swf},
        {"flash unreadable", [&] { a.createFlash(unreadable, 0, 0, 12, 0, 1, swf, nullptr); }, &swf},
        {"flash frames", [&] { a.createFlash(std::vector<std::string>(32768, f.names[0]), 0, 0, 12, 0, 0, swf, nullptr); }, &swf},
    };
    for (const Case& c : cases) {
        std::string param;
        const std::string key = thrownKey(c.call, &param);
        // The check may be made in the animator or in either writer, so the file part of the key
        // may differ; the message may not.
        EXPECT_TRUE(key == "Failed_to_create_animation@animator" || key == "Failed_to_create_animation@aviwriter" ||
                    key == "Failed_to_create_animation@swfwriter")
            << c.name << ": " << key;
        EXPECT_EQ(param, "Export_animation=" + *c.target) << c.name;
    }
    // Checked once after all cases: one refused export that touched its target would show here.
    EXPECT_EQ(imagepeer::fileBytes(avi), "old video");
    EXPECT_EQ(imagepeer::fileBytes(swf), "old flash");
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"keep.avi", "keep.swf"}));
}

TEST_F(Animator, CancelledRunStopsTheExportWithCancel) {
    qnutil::RunInfo run;
    run.initRun(nullptr, nullptr, false, true);
    // The run is cancelled before the export starts, so the export has to notice it by itself.
    run.cancel();
    qnpost::Animator a;
    const std::string avi = out.file("c.avi");
    std::ofstream(avi) << "old";
    try {
        a.createCompressedAVI(wide(frames().names), 25, wide(avi), u"", &run);
        ADD_FAILURE() << "no cancel";
    } catch (const qnbase::Exception& e) {
        // Only the first eight characters, the length of "<CANCEL>", are compared; more text may
        // follow.
        EXPECT_EQ(e.getMessage(0).substr(0, 8), "<CANCEL>");
    }
    EXPECT_THROW(a.createFlash(frames().names, 0, 0, 12, 0, 1, out.file("c.swf"), &run), qnbase::CancelException);
    EXPECT_EQ(imagepeer::fileBytes(avi), "old");
    EXPECT_EQ(listing(out.path()), std::vector<std::string>{"c.avi"});
    // A cancel is not an error to report, so the run's log stays empty.
    EXPECT_EQ(run.getNLogs(), 0);
}

TEST_F(Animator, CallsAreLoggedWithTheirArguments) {
    auto& rec = qnpost::standin::recorder();
    rec.setLogging(true);
    qnpost::Animator a;
    a.setAVICompressor(1);
    a.getAVIQualityFactor();
    // The background is written as 0xFF to show that the log gives numbers in decimal, 255 below.
    a.createFlash({frames().names[0], frames().names[1]}, 0, 0, 12, 0xFF, 0, out.file("l.swf"), nullptr);
    const auto log = rec.entries();
    // The four are the constructor, the setter, the getter and the export.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].op, "Animator");
    EXPECT_EQ(log[1].op + "(" + log[1].args + ")", "setAVICompressor(#1, 1)");
    EXPECT_EQ(log[2].op, "getAVIQualityFactor");
    EXPECT_EQ(log[3].op, "createFlash");
    // The object comes first as a number, lists stand in brackets, strings are quoted and a null
    // pointer is written as null.
    EXPECT_EQ(log[3].args, "#1, [\"" + frames().names[0] + "\", \"" + frames().names[1] + "\"], 0, 0, 12, 255, 0, \"" +
                               out.file("l.swf") + "\", null");
}

class AviWriter : public AnimatorFixture {};

TEST_F(AviWriter, MotionJpegDecodesToTheSourcesWithQualityFromTheFactor) {
    qnpost::Animator a;
    const std::string lo = out.file("lo.avi");
    const std::string hi = out.file("hi.avi");
    // Written with the default factor 0.75, before the higher one is set for the second file.
    a.createCompressedAVI(wide(frames().names), 25, wide(lo), u"", nullptr);
    a.setAVIQualityFactor(0.95);
    a.createCompressedAVI(wide(frames().names), 25, wide(hi), u"", nullptr);
    EXPECT_EQ(probe(lo), "mjpeg,320,240,yuvj420p,25/1,12\n");
    // The arguments are width, height, frames, rate and chunk id. In AVI, "dc" marks compressed
    // video and "db" uncompressed frames, and 00 is the stream number.
    EXPECT_EQ(checker("avicheck.py", "'" + lo + "' 320 240 12 25 00dc"), "ok\n");
    const auto dlo = decode(lo, c_width, c_height);
    const auto dhi = decode(hi, c_width, c_height);
    // Asserted, not just expected, because the loop below indexes both lists and would read past
    // the end of a shorter one.
    ASSERT_EQ(dlo.size(), 12u);
    ASSERT_EQ(dhi.size(), 12u);
    for (std::size_t k = 0; k < 12; ++k) {
        const std::string src = sourceRgb(frames().names[k], c_width, c_height);
        const double p = psnr(dlo[k], src);
        EXPECT_GE(p, 30.0) << k;
        // A higher factor should not make a frame worse; half a dB of slack allows for small
        // differences in single frames.
        EXPECT_GE(psnr(dhi[k], src), p - 0.5) << k;
    }
}

TEST_F(AviWriter, UncompressedFramesAreTheSourcesWithAlphaDropped) {
    qnpost::Animator a;
    a.setAVICompressor(1);
    std::vector<std::string> names(frames().names.begin(), frames().names.begin() + 4);
    names.push_back(frames().alpha);
    // Relative names are read under the folder; the output name keeps its UTF-16 text.
    std::vector<std::u16string> relative;
    for (const std::string& n : names) relative.push_back(wide(std::filesystem::path(n).filename().string()));
    // U+0100 does not fit in one byte, so a name narrowed on its way to the file system would be
    // lost. On disk it is the UTF-8 pair C4 80 used below.
    const std::u16string target = wide(out.path()) + u"/r\u0100.avi";
    a.createCompressedAVI(relative, 7, target, wide(frames().dir.path()), nullptr);
    const std::string path = out.path() + "/r\xC4\x80.avi";
    EXPECT_EQ(probe(path), "rawvideo,320,240,bgr24,7/1,5\n");
    EXPECT_EQ(checker("avicheck.py", "'" + path + "' 320 240 5 7 00db"), "ok\n");
    const auto decoded = decode(path, c_width, c_height);
    ASSERT_EQ(decoded.size(), 5u);
    // Nothing is lost without compression, so the bytes must be equal. EXPECT_TRUE around the
    // comparison avoids printing two strings of 230400 bytes when they differ.
    for (std::size_t k = 0; k < 5; ++k) EXPECT_TRUE(decoded[k] == sourceRgb(names[k], c_width, c_height)) << k;
}

class SwfWriter : public AnimatorFixture {};

TEST_F(SwfWriter, PlainFileHoldsTheFramesOverTheBackground) {
    qnpost::Animator a;
    std::vector<std::string> names(frames().names.begin(), frames().names.begin() + 5);
    names.push_back(frames().alpha);
    names.push_back(frames().small);  // resized to the stage
    const std::string path = out.file("p.swf");
    // Its three bytes, 0x33, 0x66 and 0xCC, all differ, so swapped channels would show.
    const long background = 0x3366CC;
    // A stage of 0 by 0 takes the size of the frames, here 320 by 240 as the checks below expect.
    a.createFlash(names, 0, 0, 10, static_cast<int>(background), 0, path, nullptr);
    EXPECT_EQ(checker("swfcheck.py", "'" + path + "' 320 240 7 10 " + std::to_string(background)), "ok\n");
    EXPECT_EQ(probe(path), "rawvideo,320,240,0rgb,10/1,7\n");
    const auto decoded = decode(path, c_width, c_height);
    ASSERT_EQ(decoded.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) {
        const std::string src = sourceRgb(names[k], c_width, c_height, background);
        // The first five are opaque and already at stage size, so they must match exactly. The
        // composited and the resized frame may differ by 1 per byte for rounding.
        if (k < 5)
            EXPECT_TRUE(decoded[k] == src) << k;
        else
            EXPECT_LE(largestDifference(decoded[k], src), 1) << k;
    }
}

TEST_F(SwfWriter, CompressedFileInflatesToThePlainOne) {
    qnpost::Animator a;
    const std::string plain = out.file("s.swf");
    const std::string packed = out.file("s_c.swf");
    // A stage given in both sides resizes every frame; a Latin-1 name byte is its own character.
    a.createFlash(frames().names, 200, 100, 24, 0, 0, plain, nullptr);
    // The name is one byte, E9, on the way in; on disk the same character is the two UTF-8 bytes
    // C3 A9.
    a.createFlash(frames().names, 200, 100, 24, 0, 1, out.path() + "/s_c\xE9.swf", nullptr);
    const std::string p = imagepeer::fileBytes(plain);
    const std::string c = imagepeer::fileBytes(out.path() + "/s_c\xC3\xA9.swf");
    // Both files must be longer than the 8-byte header, or the subtraction p.size() - 8 below
    // would wrap around.
    ASSERT_GT(p.size(), 8u);
    ASSERT_GT(c.size(), 8u);
    EXPECT_EQ(c.substr(0, 3), "CWS");
    EXPECT_EQ(c.substr(3, 5), p.substr(3, 5));  // version and the plain length
    // In a compressed SWF the first 8 bytes stay plain and the rest is one zlib stream, so the
    // buffer is the plain file's size less 8.
    std::string inflated(p.size() - 8, '\0');
    // Goes in as the size of the buffer and comes back as the number of bytes written. A longer
    // stream would not return Z_OK, and a shorter one fails the comparison of got below.
    uLongf got = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &got, reinterpret_cast<const Bytef*>(c.data() + 8),
                         static_cast<uLong>(c.size() - 8)),
              Z_OK);
    EXPECT_EQ(got, inflated.size());
    EXPECT_TRUE(inflated == p.substr(8));
    EXPECT_EQ(checker("swfcheck.py", "'" + plain + "' 200 100 12 24 0"), "ok\n");
    EXPECT_EQ(probe(plain), "rawvideo,200,100,0rgb,24/1,12\n");
}

class AnimatorRace : public AnimatorFixture {};

// One export waits in its latch after reading its settings while eight threads change and read
// them: the file is made with the settings of the export's start.
TEST_F(AnimatorRace, AnExportUsesTheSettingsOfItsStart) {
    auto& rec = qnpost::standin::recorder();
    qnpost::Animator a;
    a.setAVICompressor(1);
    // Set before the thread starts, so the export cannot run past the latch.
    rec.latch("createCompressedAVI");
    const std::string path = out.file("race.avi");
    std::string failure;
    std::thread exporter([&] {
        // An exception that left the thread's function would end the process, so thrownKey turns
        // it into text, which is read only after the join.
        failure = thrownKey([&] { a.createCompressedAVI(wide(frames().names), 25, wide(path), u"", nullptr); });
    });
    // Until the export is held in the latch it may not have read its settings, and a change made
    // earlier would rightly count.
    ASSERT_TRUE(rec.waitLatched("createCompressedAVI", 1, std::chrono::seconds(10)));
    std::vector<std::thread> threads;
    std::atomic<int> listed{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 200; ++k) {
                a.setAVICompressor((t + k) % 2 == 0 ? 0 : 1);
                // All threads write the same value, so each can expect to read 0.5 back whatever
                // the others do. The compressor does alternate, and only the length of its list is
                // checked.
                a.setAVIQualityFactor(0.5);
                if (a.getAVIQualityFactor() == 0.5 && a.getAVICompressors().size() == 2) listed.fetch_add(1);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Leaves Motion JPEG selected when the export goes on, so settings read too late would give
    // mjpeg instead of the rawvideo expected below.
    a.setAVICompressor(0);
    rec.release("createCompressedAVI");
    exporter.join();
    EXPECT_EQ(failure, "<none>");
    // Eight threads of 200 rounds each, with no round reading a wrong value.
    EXPECT_EQ(listed.load(), 1600);
    EXPECT_EQ(probe(path), "rawvideo,320,240,bgr24,25/1,12\n");
}
