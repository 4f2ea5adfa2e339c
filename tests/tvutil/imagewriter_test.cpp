// Tests of qnutil::ImageWriter and its targets against GraphicsMagick and the peer tools.
#include "imagewriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "exception.h"
#include "imagepeer.h"
#include "imagereader.h"

// GraphicsMagick's headers (through imagepeer.h) declare a global Image.
using QImage = qnutil::Image;
using qnutil::ImageWriter;

namespace {

// A 5 x 3 picture with distinct pixels and alpha from 255 down.
std::shared_ptr<QImage> sample(float resolution, QImage::Format format = QImage::R8G8B8A8) {
    // Red is 50x, green 100y, blue 0x33 and alpha 255 - 8(x + y), so pixel (4, 2) is 0xC8C833CF.
    // The setter takes R8G8B8A8 values whatever the format, so samples of different formats show
    // the same picture. The casts come before the shifts because 200 << 24 does not fit an int.
    auto image = std::make_shared<QImage>(5, 3, format, resolution, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image->setPixelR8G8B8A8(x, y, static_cast<std::uint32_t>(x * 50) << 24 |
                                              static_cast<std::uint32_t>(y * 100) << 16 | 0x3300u |
                                              static_cast<std::uint32_t>(255 - 8 * (x + y)));
    return image;
}

// The directory iterator gives no fixed order, so the names are sorted to be compared with a
// literal list.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string expectThrowKey(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e.getMessage(0);
    }
    return "<none>";
}

}  // namespace

// The extension is whatever follows the last dot, with its case kept. Slashes play no part, which
// is why "dir.d/file" gives "d/file", and a name without a dot gives an empty string.
TEST(ImageWriterTest, ExtensionsAndFormatNames) {
    struct Ext {
        const char* name;
        const char* ext;
    } exts[] = {{"a.b.PNG", "PNG"}, {"png", ""}, {"x", ""}, {".png", "png"}, {"dir.d/file", "d/file"}};
    for (const auto& k : exts) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(ImageWriter::getImageFileExtension(std::string(k.name)), k.ext);
        EXPECT_EQ(ImageWriter::getImageFileExtension(qnbase::UString(k.name)), k.ext);
    }
    // A non-ASCII character within the extension makes the result empty, while one before the dot
    // does no harm.
    EXPECT_EQ(ImageWriter::getImageFileExtension(qnbase::UString(u"a.p\u00e9g")), "");
    EXPECT_EQ(ImageWriter::getImageFileExtension(qnbase::UString(u"\u00e9.png")), "png");

    // Type names match in either case, with tif and jpg as short forms. An unsupported type still
    // gets a format name, PNG, so callers have to ask isSupportedImageType to tell the two apart.
    struct Fmt {
        const char* type;
        bool supported;
        const char* magick;
    } fmts[] = {{"tif", true, "TIFF"}, {"jpg", true, "JPEG"}, {"JPEG", true, "JPEG"}, {"Gif", true, "GIF"},
                {"JPG", true, "JPEG"}, {"bmp", true, "BMP"},  {"webp", false, "PNG"}, {"jpe", false, "PNG"},
                {"", false, "PNG"}};
    for (const auto& k : fmts) {
        SCOPED_TRACE(k.type);
        EXPECT_EQ(ImageWriter::isSupportedImageType(k.type), k.supported);
        EXPECT_EQ(ImageWriter::getMagickImageFormat(k.type), k.magick);
    }
    // The enum names the channels from the highest byte of the word down, the library's string
    // names them in memory order. On a little-endian machine one is the reverse of the other.
    EXPECT_EQ(ImageWriter::toMagickPixelFormat(QImage::R8G8B8A8), "ABGR");
    EXPECT_EQ(ImageWriter::toMagickPixelFormat(QImage::A8B8G8R8), "RGBA");
    EXPECT_EQ(ImageWriter::toMagickPixelFormat(QImage::A8R8G8B8), "BGRA");
}

// The order of checks matters here: an unsupported extension returns false before the library is
// asked for, while a valid target gets as far as the exception. The test needs a process in which
// loadLibrary has not run yet.
TEST(ImageWriterTest, InvalidTargetsNeedNoLibraryAndMakeNoFile) {
    imagepeer::ScratchDir dir;
    const auto image = sample(96.0f);
    ImageWriter writer(*image);
    const std::string path = dir.file("a.xyz");
    qnutil::ImageWriteTargetFile file(path);
    EXPECT_FALSE(writer.writeToTarget(file));
    qnutil::ImageWriteTargetFileStream stream{qnbase::UString(path.c_str())};
    EXPECT_FALSE(stream.isValid());
    EXPECT_FALSE(writer.writeToTarget(stream));
    // The extension is fine here, but the folder does not exist, so the stream target is invalid
    // from its construction on.
    qnutil::ImageWriteTargetFileStream missingFolder{qnbase::UString(dir.file("none/a.png").c_str())};
    EXPECT_FALSE(missingFolder.isValid());
    EXPECT_TRUE(folderEntries(dir.path()).empty());

    const std::string validPath = dir.file("a.png");
    qnutil::ImageWriteTargetFile valid(validPath);
    EXPECT_EQ(expectThrowKey([&] { writer.writeToTarget(valid); }), "The image library has not been initialized.");
    // The writer's constructor itself refuses bottom-to-top images. saveImage accepts them, as the
    // test of strided images at the end shows.
    QImage bottomUp(2, 2, QImage::R8G8B8A8, 72.0f, true);
    EXPECT_EQ(expectThrowKey([&] { ImageWriter w(bottomUp); }), "The ImageWriter only support Top-To-Bottom");
}

TEST(ImageWriterTest, FilesDecodeInThePeersWithSizeResolutionAndLabel) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const auto image = sample(150.0f);
    // 150 pixels per inch divided by 2.54 is 59.055 per centimetre, the unit gm reports for PNG
    // and BMP; PIL's value rounds back to 150. The keepsLabel flag speaks of what gm finds.
    struct Case {
        const char* ext;
        const char* gmResolution;  // as gm identify prints it; "" when the format keeps none
        const char* pilDpi;
        bool keepsLabel;
    } cases[] = {
        {"png", "59.05x59.05 pixels/centimeter", "150", true},
        {"jpg", "150x150 pixels/inch", "150", false},
        {"tif", "150x150 pixels/inch", "150", true},
        {"bmp", "59.05x59.05 pixels/centimeter", "150", false},
        {"gif", "", "-", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ext);
        const std::string path = dir.file(std::string("out.") + k.ext);
        ImageWriter writer(*image);
        qnutil::ImageWriteTargetFile target(path);
        target.setLabel("Sample label");
        ASSERT_TRUE(writer.writeToTarget(target));
        const std::string info = imagepeer::run("gm identify -verbose '" + path + "'");
        EXPECT_NE(info.find("Geometry: 5x3"), std::string::npos) << info;
        // An empty expectation skips the check, as for GIF, where PIL must report no resolution
        // either.
        if (*k.gmResolution) {
            EXPECT_NE(info.find(std::string("Resolution: ") + k.gmResolution), std::string::npos);
        }
        EXPECT_EQ(info.find("Label: Sample label") != std::string::npos, k.keepsLabel);
        // The pil helper finds the label in PNG files only. For TIFF it prints "-", although gm
        // does see the label there.
        EXPECT_EQ(imagepeer::pil(path),
                  std::string("5 3 ") + k.pilDpi + " " + (std::string(k.ext) == "png" ? "Sample label" : "-") + "\n");
    }
}

TEST(ImageWriterTest, LosslessFormatsReadBackPixelForPixel) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    // Each format writes the same logical picture, so a wrong channel order for one of them shows
    // as a colour difference on reading back. The files are overwritten from one format to the
    // next.
    for (auto format : {QImage::R8G8B8A8, QImage::A8B8G8R8, QImage::A8R8G8B8}) {
        const auto image = sample(96.0f, format);
        for (const char* ext : {"png", "bmp", "tiff"}) {
            SCOPED_TRACE(std::string(ext) + " format " + std::to_string(format));
            const std::string path = dir.file(std::string("p.") + ext);
            // The last argument is false to keep alpha; with true the PNG in the next test comes
            // out as plain RGB.
            ASSERT_TRUE(qnutil::saveImage(*image, path, false));
            const auto back = qnutil::createImage(path);
            ASSERT_TRUE(back);
            ASSERT_EQ(back->getWidth(), 5);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(back->getPixelR8G8B8A8(x, y), image->getPixelR8G8B8A8(x, y)) << x << "," << y;
        }
    }
}

TEST(ImageWriterTest, DensityTextAndOptions) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const std::string tif = dir.file("d.tif");
    // The half must survive: a density cut to a whole number would read 72x72.
    ASSERT_TRUE(qnutil::saveImage(*sample(72.5f), tif, false));
    EXPECT_NE(imagepeer::run("gm identify -verbose '" + tif + "'").find("Resolution: 72.5x72.5 pixels/inch"),
              std::string::npos);
    const std::string png = dir.file("d300.png");
    ASSERT_TRUE(qnutil::saveImage(*sample(300.0f), png, true));
    auto reader = qnutil::ImageReader::create(png);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->hasDPI());
    // 300 dpi is stored as about 118.11 pixels per centimetre, and 118.11 / 0.39 is about 302.8,
    // cut to 302. The reader's figure thus differs from the one written.
    EXPECT_EQ(static_cast<int>(reader->getResolution()), 302);
    // Frees the library for the JPEG writes further down on this thread.
    reader.reset();
    EXPECT_EQ(imagepeer::run("/usr/bin/python3 -c \"from PIL import Image; print(Image.open('" + png + "').mode)\""),
              "RGB\n");

    // The same picture is encoded at both ends of the quality scale; the sizes differ only if the
    // level reaches the encoder.
    std::vector<std::size_t> sizes;
    for (int quality : {5, 95}) {
        qnvec::Vector<unsigned char> bytes;
        qnutil::ImageWriteTargetArray target(bytes, "jpg");
        target.setCompressQualityLevel(quality);
        ASSERT_TRUE(ImageWriter(*sample(96.0f)).writeToTarget(target));
        sizes.push_back(bytes.size());
    }
    EXPECT_LT(sizes[0], sizes[1]);
}

TEST(ImageWriterTest, BufferTargetsHoldExactlyTheEncodedFile) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const auto image = sample(96.0f);
    // The vector starts with 5000 filler bytes. They have to be replaced, not appended to or left
    // as a tail, or the comparison with the file would fail.
    qnvec::Vector<unsigned char> bytes(5000, 0xAB);
    qnutil::ImageWriteTargetArray array(bytes, "PNG");
    ASSERT_TRUE(ImageWriter(*image).writeToTarget(array));
    const std::string path = dir.file("s.png");
    {
        // The inner scope destroys the stream target before the file is read back.
        qnutil::ImageWriteTargetFileStream stream{qnbase::UString(path.c_str())};
        ASSERT_TRUE(stream.isValid());
        ASSERT_TRUE(ImageWriter(*image).writeToTarget(stream));
    }
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), imagepeer::fileBytes(path));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "\x89PNG");
    // Nothing but the finished file may remain in the folder, so a helper file left behind would
    // fail here.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"s.png"});
}

TEST(ImageWriterTest, FailedEncodeKeepsTheExistingFileAndMakesNone) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const std::string path = dir.file("keep.jpg");
    { std::ofstream(path) << "old contents"; }
    // Beyond JPEG's largest width, and without pixels: the library returns no bytes.
    const QImage tooWide(70000, 1, QImage::R8G8B8A8, 72.0f, false);
    const QImage empty(0, 0, QImage::R8G8B8A8, 72.0f, false);
    for (const QImage* image : {&tooWide, &empty}) {
        // One target exists already and the other does not. Both must count as valid, yet neither
        // may be truncated or created until encoding has succeeded.
        for (const std::string& target : {path, dir.file("new.jpg")}) {
            SCOPED_TRACE(target);
            qnutil::ImageWriteTargetFileStream stream{qnbase::UString(target.c_str())};
            ASSERT_TRUE(stream.isValid());
            EXPECT_FALSE(ImageWriter(*image).writeToTarget(stream));
        }
    }
    EXPECT_EQ(imagepeer::fileBytes(path), "old contents");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"keep.jpg"});
}

TEST(ImageWriterTest, FileTargetFailuresThrowWithThePath) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    const auto image = sample(96.0f);
    const std::string missing = dir.file("none/a.png");
    // Linux file systems commonly limit a name to 255 bytes, so this one of 3004 cannot be created
    // even though its folder exists. The exception must still carry the whole path.
    const std::string tooLong = dir.file(std::string(3000, 'a') + ".png");
    for (const std::string& path : {missing, tooLong}) {
        qnutil::ImageWriteTargetFile target(path);
        // Whatever is printed during the failure is captured and dropped. The capture has to end
        // in each round, because gtest allows one stderr capture at a time.
        testing::internal::CaptureStderr();
        try {
            ImageWriter(*image).writeToTarget(target);
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Output_file_could_not_be_saved");
            EXPECT_EQ(e.getParamFirst(0, 0), "Export_image");
            EXPECT_EQ(e.getParamSecond(0, 0), path);
        }
        testing::internal::GetCapturedStderr();
    }
}

TEST(ImageWriterTest, PathsAreTakenLiterally) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    // The names have to be relative, since a folder in front would hide their special beginnings.
    // GraphicsMagick itself reads "txt:" and "PNG:" as format prefixes and a leading "|" as a
    // command. The working directory belongs to the whole process, so other tests should use
    // absolute paths.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const auto image = sample(96.0f);
    for (const char* name : {"txt:b.png", "|x.png", "PNG:c.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(qnutil::saveImage(*image, name, false));
        EXPECT_EQ(imagepeer::fileBytes(dir.file(name)).substr(0, 4), "\x89PNG");
    }
    // The list follows byte order, as folderEntries sorts: P, then t, then the bar.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"PNG:c.png", "txt:b.png", "|x.png"}));
}

TEST(ImageWriterTest, StridedAndBottomToTopImagesAreWrittenUpright) {
    imagepeer::loadLibrary();
    imagepeer::ScratchDir dir;
    // Two rows of two pixels with a stride of 3 words; the third word of each row is padding that
    // must not reach the file.
    std::vector<std::uint32_t> words = {0x010101FF, 0x020202FF, 0xDEADBEEF, 0x030303FF, 0x040404FF, 0xDEADBEEF};
    const QImage strided(2, 2, QImage::R8G8B8A8, 72.0f, false, words.data(), 3);
    const QImage bottomUp(2, 2, QImage::R8G8B8A8, 72.0f, true, words.data(), 3);
    // Grey levels in reading order. The bottom-up image takes the first row in memory as its
    // lowest, so 3 and 4 come first.
    const std::uint32_t upright[2][4] = {{1, 2, 3, 4}, {3, 4, 1, 2}};
    int i = 0;
    for (const QImage* image : {&strided, &bottomUp}) {
        SCOPED_TRACE(i);
        const std::string path = dir.file("w" + std::to_string(i) + ".png");
        ASSERT_TRUE(qnutil::saveImage(*image, path, false));
        const auto back = qnutil::createImage(path);
        ASSERT_TRUE(back);
        // A level is spread over red, green and blue with full alpha: 3 * 0x01010100 | 0xFF is
        // 0x030303FF.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(back->getPixelR8G8B8A8(k % 2, k / 2), upright[i][k] * 0x01010100u | 0xFFu);
        ++i;
    }
}
