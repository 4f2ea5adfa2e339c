// Tests of qnutil::ImageReader, createImage and resizeImage.
#include "imagereader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "exception.h"
#include "imagepeer.h"
#include "imagewriter.h"

// GraphicsMagick's headers (through imagepeer.h) declare a global Image.
using QImage = qnutil::Image;
using qnutil::ImageReader;

namespace {

// Writes a file with python3-pil; dpi "" keeps the file without a resolution.
void pilWrite(const std::string& path, const std::string& format, const std::string& save) {
    // The echo runs only when Python exits with 0, and run returns "<failed>" otherwise, so "ok"
    // proves the file was saved. The save text is pasted straight after the format argument and so
    // must be empty or start with a comma. The assertion leaves only this helper; a calling test
    // goes on.
    ASSERT_EQ(imagepeer::run("/usr/bin/python3 -c \"from PIL import Image; "
                             "im = Image.new('RGBA', (3, 2), (10, 20, 30, 255)); im.putpixel((2, 1), (1, 2, 3, 4)); "
                             "im.save('" + path + "', '" + format + "'" + save + ")\" && echo ok"),
              "ok\n");
}

}  // namespace

// The expected message appears only while no test of the process has called loadLibrary. This test
// stands first in the file, and gtest runs the tests of a suite in the order of their definition
// unless told to shuffle.
TEST(ImageReaderTest, NeedsTheLibrary) {
    try {
        ImageReader::create(std::string("/nonexistent.png"));
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "The image library has not been initialized.");
    }
}

TEST(ImageReaderTest, UnreadableFilesGiveNoReader) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    { std::ofstream(dir.file("empty.png")); }
    { std::ofstream(dir.file("junk.png")) << "this is not an image at all"; }
    // The capture spans both overloads, and find is satisfied by a single occurrence of the
    // message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ImageReader::create(dir.file("missing.png")), nullptr);
    EXPECT_EQ(ImageReader::create(qnbase::UString(dir.file("missing.png").c_str())), nullptr);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find("ImageReaderImpl ifstream is not opened!\n"), std::string::npos);
    EXPECT_EQ(ImageReader::create(dir.file("empty.png")), nullptr);
    std::filesystem::create_directory(dir.file("folder.png"));
    EXPECT_EQ(ImageReader::create(dir.file("folder.png")), nullptr);
    EXPECT_EQ(ImageReader::create(dir.file("junk.png")), nullptr);
    EXPECT_EQ(qnutil::createImage(dir.file("junk.png")), nullptr);
    std::uint32_t buffer[8];
    EXPECT_FALSE(qnutil::createImage(dir.file("junk.png"), buffer, sizeof buffer));
    // Each failed reader released the lock.
    EXPECT_NE(qnbase::getMagickCore()->lock(), nullptr);
}

TEST(ImageReaderTest, ResolutionUnitsOfPeerFiles) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    // The save member is Python source for extra arguments of im.save, in the form pilWrite
    // expects.
    struct Case {
        const char* name;
        const char* format;
        const char* save;
        bool hasDpi;
        int dpi;
    } cases[] = {
        {"inch.tif", "TIFF", ", dpi=(300, 300)", true, 300},
        {"none.png", "PNG", "", false, 72},
        {"cm.png", "PNG", ", dpi=(100, 100)", true, 100},  // stored per metre, read per centimetre / 0.39
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.file(k.name);
        pilWrite(path, k.format, k.save);
        auto reader = ImageReader::create(qnbase::UString(path.c_str()));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->getWidth(), 3);
        EXPECT_EQ(reader->getHeight(), 2);
        EXPECT_EQ(reader->hasDPI(), k.hasDpi);
        // 100 dpi is 39.37 pixels per centimetre; divided by 0.39 that is about 100.9, which the
        // cast cuts to 100. The result is therefore near the written value but not derived by the
        // exact factor 2.54.
        EXPECT_EQ(static_cast<int>(reader->getResolution()), k.dpi == 100 ? static_cast<int>(39.37f / 0.39f) : k.dpi);
        // A live reader keeps the library locked, and a second use on the same thread throws, as
        // the held-lock test below shows. It has to go before createImage opens the file again.
        reader.reset();
        const auto image = qnutil::createImage(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getFormat(), QImage::R8G8B8A8);
        EXPECT_FALSE(image->isBottomToTopRowOrder());
        // pilWrite's colour (10, 20, 30, 255) is 0A 14 1E FF in hex, red in the highest byte. The
        // odd pixel (2, 1) checks that rows and columns are not swapped and that alpha survives.
        EXPECT_EQ(image->getPixelR8G8B8A8(0, 0), 0x0A141EFFu);
        EXPECT_EQ(image->getPixelR8G8B8A8(2, 1), 0x01020304u);
        if (!k.hasDpi) {
            EXPECT_EQ(image->getResolution(), 72.0f);
        }
    }
}

TEST(ImageReaderTest, CreateImageIntoACallersBuffer) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const std::string path = dir.file("b.png");
    pilWrite(path, "PNG", "");
    // A 3 x 2 picture needs 6 words, or 24 bytes. The seventh word is a guard that must keep its
    // value, and a size of 23 is one byte short and refused.
    std::uint32_t buffer[7] = {0, 0, 0, 0, 0, 0, 0xCAFEu};
    EXPECT_FALSE(qnutil::createImage(path, buffer, 23));
    EXPECT_FALSE(qnutil::createImage(path, nullptr, 24));
    ASSERT_TRUE(qnutil::createImage(path, buffer, 24));
    EXPECT_EQ(buffer[0], 0x0A141EFFu);
    EXPECT_EQ(buffer[5], 0x01020304u);
    EXPECT_EQ(buffer[6], 0xCAFEu);
}

TEST(ImageReaderTest, NonAsciiPathsAndHeldLock) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const std::string path = dir.file("\xc3\xa9t\xc3\xa9.png");
    pilWrite(path, "PNG", "");
    qnbase::UString wide;
    wide.initUtf8(path);
    auto reader = ImageReader::create(wide);
    ASSERT_TRUE(reader);
    std::uint32_t one = 0;
    // "ABGR" names the bytes in memory order. On a little-endian machine red thus lands in the
    // highest byte of the word, which gives 0x01020304 for the pixel at column 2, row 1.
    EXPECT_TRUE(reader->extractPixels(2, 1, 1, 1, "ABGR", 0, &one));
    EXPECT_EQ(one, 0x01020304u);
    // The reader holds the library: this thread may not write meanwhile, another one waits.
    const QImage image(1, 1, QImage::R8G8B8A8, 72.0f, false);
    qnvec::Vector<unsigned char> bytes;
    qnutil::ImageWriteTargetArray target(bytes, "png");
    EXPECT_THROW(qnutil::ImageWriter(image).writeToTarget(target), qnbase::Exception);
    bool written = false;
    // The writer on the second thread can finish only after the reset below frees the library, so
    // the reset must come before the join or the join would never return. The flag is read after
    // the join, when the thread can no longer write it.
    std::thread other([&] { written = qnutil::ImageWriter(image).writeToTarget(target); });
    reader.reset();
    other.join();
    EXPECT_TRUE(written);
}

TEST(ImageReaderTest, ResizeCopiesWithoutTheLibraryForTrivialSizes) {
    auto image = std::make_shared<QImage>(3, 2, QImage::A8R8G8B8, 50.0f, true);
    image->setPixelA8R8G8B8(1, 1, 0x11223344u);
    // A zero or negative side and the unchanged size each give a new image of the original size,
    // with pixels and row order kept.
    for (auto size : {std::pair{0, 10}, std::pair{5, -1}, std::pair{3, 2}}) {
        const auto copy = qnutil::resizeImage(*image, size.first, size.second);
        EXPECT_NE(copy, image);
        EXPECT_EQ(copy->getWidth(), 3);
        EXPECT_EQ(copy->getPixelA8R8G8B8(1, 1), 0x11223344u);
        EXPECT_TRUE(copy->isBottomToTopRowOrder());
    }
}

TEST(ImageReaderTest, ResizeThroughTheLibrary) {
    imagepeer::loadLibrary();
    // Each row holds 4 pixels in a stride of 5 words. With one colour everywhere, scaling must
    // return exactly that colour, so a padding word taken for a pixel would show up in the result.
    std::vector<std::uint32_t> words(5 * 4, 0xDEADBEEFu);
    QImage strided(4, 4, QImage::A8B8G8R8, 120.0f, false, words.data(), 5);
    strided.clear(qnutil::Color(40, 80, 120, 255));
    const auto half = qnutil::resizeImage(strided, 2, 3);
    EXPECT_EQ(half->getWidth(), 2);
    EXPECT_EQ(half->getHeight(), 3);
    EXPECT_EQ(half->getFormat(), QImage::A8B8G8R8);
    EXPECT_EQ(half->getResolution(), 120.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(half->getPixelR8G8B8A8(x, y), 0x285078FFu) << x << "," << y;
}
