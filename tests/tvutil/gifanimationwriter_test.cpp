// Tests of qnutil::GifAnimationWriter against GraphicsMagick, checked with gifsicle and gm.
#include "gifanimationwriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "exception.h"
#include "image.h"
#include "imagepeer.h"
#include "imagewriter.h"

using qnutil::GifAnimationWriter;

namespace {

// Frame files of 8 x 6 pixels, one colour each, written as PNG unless a name says otherwise.
qnvec::Vector<std::string> writeFrames(const imagepeer::ScratchDir& dir, const std::vector<std::string>& names) {
    const qnutil::Color colours[] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 160, 0, 255}};
    qnvec::Vector<std::string> paths;
    for (std::size_t i = 0; i < names.size(); ++i) {
        qnutil::Image frame(8, 6, qnutil::Image::R8G8B8A8, 96.0f, false);
        frame.clear(colours[i % 3]);
        paths.push_back(names[i].find('/') == std::string::npos ? dir.file(names[i]) : names[i]);
        EXPECT_TRUE(qnutil::saveImage(frame, paths.back(), false)) << paths.back();
    }
    return paths;
}

std::string thrownKey(const std::function<void()>& f, std::string* parameter = nullptr) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        if (parameter != nullptr && !e.getParams()[0].empty()) *parameter = e.getParamFirst(0, 0) + "=" + e.getParamSecond(0, 0);
        return e.getMessage(0) + "@" + e.getFile(0);
    }
    return "<none>";
}

}  // namespace

TEST(GifAnimationWriterTest, ThreeFramesWithDelayAndLabel) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const auto frames = writeFrames(dir, {"a.png", "b.png", "c.png"});
    GifAnimationWriter writer(frames);
    writer.setDelay(10);
    writer.setDelay(0);
    writer.setDelay(-5);
    writer.setLabel("Spin");
    const std::string gif = dir.file("anim.gif");
    ASSERT_TRUE(writer.writeToFile(gif));

    const std::string info = imagepeer::run("gifsicle --info '" + gif + "'");
    EXPECT_NE(info.find("3 images"), std::string::npos) << info;
    std::size_t delays = 0;
    for (std::size_t at = info.find("delay 0.10s"); at != std::string::npos; at = info.find("delay 0.10s", at + 1))
        ++delays;
    EXPECT_EQ(delays, 3u) << info;
    EXPECT_EQ(imagepeer::run("gm identify -format '%m %wx%h %T %n\\n' '" + gif + "'"),
              "GIF 8x6 10 3\nGIF 8x6 10 3\nGIF 8x6 10 3\n\n");

    // GIF keeps no label; a multi-page TIFF shows it on the first page, replacing the label that
    // the frame file brought; the other pages keep their own.
    const std::string tiff = dir.file("anim.tiff");
    ASSERT_TRUE(writer.writeToFile(tiff));
    EXPECT_EQ(imagepeer::run("gm identify -format '%m %l|%n\\n' '" + tiff + "'"), "TIFF Spin|3\nTIFF Tavrel|3\nTIFF Tavrel|3\n\n");
}

TEST(GifAnimationWriterTest, DefaultsAndCopies) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    auto frames = writeFrames(dir, {"a.png", "b.bmp"});
    GifAnimationWriter writer(frames);
    GifAnimationWriter copy(writer);
    frames.push_back(frames[0]);  // the copy shares the caller's list
    const std::string gif = dir.file("anim.gif");
    ASSERT_TRUE(copy.writeToFile(gif));
    EXPECT_EQ(imagepeer::run("gm identify -format '%T %n\\n' '" + gif + "'"), "50 3\n50 3\n50 3\n\n");
    const std::string tiff = dir.file("anim.tif");
    ASSERT_TRUE(writer.writeToFile(tiff));
    EXPECT_EQ(imagepeer::run("gm identify -format '%l\\n' '" + tiff + "[0]'"), "Tavrel\n\n");
}

TEST(GifAnimationWriterTest, UnreadableFrameThrowsAndWritesNothing) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    auto frames = writeFrames(dir, {"a.png", "b.png"});
    std::ofstream(dir.file("bad.png")) << "not an image";
    const struct {
        const char* name;
        std::string frame;
    } cases[] = {{"missing", dir.file("none.png")},
                 {"undecodable", dir.file("bad.png")},
                 {"empty", dir.file("e.png")},
                 {"directory", dir.file("folder.png")}};
    std::ofstream(dir.file("e.png")).close();
    std::filesystem::create_directory(dir.file("folder.png"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qnvec::Vector<std::string> list = frames;
        list.insert(list.begin() + 1, c.frame);
        GifAnimationWriter writer(list);
        const std::string gif = dir.file("anim.gif");
        std::string parameter;
        testing::internal::CaptureStderr();
        EXPECT_EQ(thrownKey([&] { writer.writeToFile(gif); }, &parameter),
                  "Failed_to_create_animation@gifanimationwriter");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(parameter, "Export_animation=" + gif);
        EXPECT_NE(err.find("GraphicMagick dynamic library Path : "), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(gif));
    }
}

TEST(GifAnimationWriterTest, FailedExportKeepsTheExistingFileAndLeavesNothingBehind) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    auto frames = writeFrames(dir, {"a.png", "b.png"});
    const std::string gif = dir.file("anim.gif");
    std::ofstream(gif) << "previous";
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(dir.file("")),
                                           std::filesystem::directory_iterator());
    qnvec::Vector<std::string> broken = frames;
    broken.push_back(dir.file("none.png"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(thrownKey([&] { GifAnimationWriter(broken).writeToFile(gif); }),
              "Failed_to_create_animation@gifanimationwriter");
    testing::internal::GetCapturedStderr();
    std::ifstream in(gif);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")), std::filesystem::directory_iterator()),
              filesBefore);

    ASSERT_TRUE(GifAnimationWriter(frames).writeToFile(gif));
    EXPECT_EQ(imagepeer::run("gm identify -format '%m %n\\n' '" + gif + "'"), "GIF 2\nGIF 2\n\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")), std::filesystem::directory_iterator()),
              filesBefore);
}

TEST(GifAnimationWriterTest, RefusedWithoutTouchingTheLibrary) {
    // No library is loaded in this process: these return before any use of it.
    imagepeer::ScratchDir dir;
    const qnvec::Vector<std::string> none;
    const qnvec::Vector<std::string> one{dir.file("a.png")};
    EXPECT_FALSE(GifAnimationWriter(none).writeToFile(dir.file("x.gif")));
    EXPECT_FALSE(GifAnimationWriter(one).writeToFile(""));
    EXPECT_FALSE(GifAnimationWriter(one).writeToFile(dir.file("x.xyz")));
    EXPECT_FALSE(GifAnimationWriter(one).writeToFile(dir.file("gif")));
    EXPECT_EQ(thrownKey([&] { GifAnimationWriter(one).writeToFile(dir.file(std::string(2100, 'n') + ".gif")); }),
              "Failed_to_create_animation@gifanimationwriter");
    EXPECT_EQ(thrownKey([&] { GifAnimationWriter(one).writeToFile(dir.file("x.gif")); }),
              "The image library has not been initialized.@magickcore");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The library obeys format prefixes and pipes in file names; frames are read by content and
// the output carries its explicit format, so names like these stay plain files.
TEST(GifAnimationWriterTest, PrefixesAndPipesInNamesStayLiteral) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const auto frames = writeFrames(dir, {"f1.png", "f2.png"});
    std::filesystem::rename(frames[0], "txt:f1.png");
    std::filesystem::rename(frames[1], "|f2.png");
    const qnvec::Vector<std::string> literal{"txt:f1.png", "|f2.png"};
    GifAnimationWriter writer(literal);
    ASSERT_TRUE(writer.writeToFile("txt:b.gif"));
    ASSERT_TRUE(writer.writeToFile("|x.gif"));
    for (const char* name : {"txt:b.gif", "|x.gif"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(imagepeer::fileBytes(name).substr(0, 6), "GIF89a");
        EXPECT_EQ(imagepeer::run(std::string("gm identify -format '%m %n\\n' 'GIF:") + name + "'"),
                  "GIF 2\nGIF 2\n\n");
    }
}
