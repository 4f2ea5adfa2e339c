// Tests of qnutil::Image, qnutil::ResizableImage, qnutil::matchedImage and the image stream
// operators.
#include "image.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <sstream>
#include <vector>

#include "exception.h"
#include "serialstream.h"

using qnutil::Color;
using qnutil::Image;
using qnutil::ResizableImage;

namespace {

// Exposes the allocated word count.
class ProbeImage : public ResizableImage {
public:
    using ResizableImage::ResizableImage;
    std::uint64_t allocated() const { return getAllocatedSize(); }
};

// The words are read as R8G8B8A8 whatever f is, row by row, and setPixelR8G8B8A8 converts them to
// f. rgba must hold w * h words, since operator[] does not check the index.
std::shared_ptr<Image> makeImage(int w, int h, Image::Format f, const std::vector<std::uint32_t>& rgba) {
    auto image = std::make_shared<Image>(w, h, f, 96.0f, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->setPixelR8G8B8A8(x, y, rgba[static_cast<std::size_t>(y * w + x)]);
    return image;
}

}  // namespace

TEST(ImageTest, ConstructionSizesAndOwnership) {
    // One side of 0 makes the image invalid, yet the buffer pointer is still not null, so callers
    // can pass it on without a test.
    const Image empty(0, 5, Image::R8G8B8A8, 72.0f, false);
    EXPECT_FALSE(empty.isValid());
    EXPECT_NE(empty.getImageBuffer(), nullptr);
    EXPECT_EQ(empty.getImageBufferSize(), 0);

    // A negative side becomes 0 on its own, and the other side keeps its value.
    const Image negative(-4, 3, Image::A8R8G8B8, 72.0f, true);
    EXPECT_EQ(negative.getWidth(), 0);
    EXPECT_EQ(negative.getHeight(), 3);

    std::uint32_t words[6] = {1, 2, 3, 4, 5, 6};
    {
        // The clamped width leaves nothing to store, but the image still has to hold the pointer
        // it was lent. The inner scope ends its life before the words are checked again.
        const Image borrowed(-3, 2, Image::R8G8B8A8, 72.0f, false, words);
        EXPECT_EQ(borrowed.getWidth(), 0);
        EXPECT_EQ(borrowed.getImageBuffer(), words);
    }
    EXPECT_EQ(words[0], 1u);  // still ours: ASan would report a free of stack memory

    const Image owned(3, 2, Image::A8B8G8R8, 150.0f, true);
    EXPECT_TRUE(owned.isValid());
    EXPECT_EQ(owned.getImageBufferSize(), 24);
    EXPECT_EQ(owned.getImageBufferWidth(), 3);
    // No pixel was set, so 0 shows that an owned buffer starts zeroed.
    EXPECT_EQ(owned.getPixel(2, 1, Image::A8B8G8R8), 0u);
    EXPECT_TRUE(owned.isBottomToTopRowOrder());
    EXPECT_EQ(Image::getBytesPerPixel(Image::A8R8G8B8), 4);
}

TEST(ImageTest, AreasBeyondThirtyTwoBitBytesFailAsOutOfMemory) {
    // The area is 2^32 words, which wraps to 0 in 32 bits. Computed that narrowly, the image would
    // look valid with no pixels behind it.
    EXPECT_THROW(Image(65536, 65536, Image::R8G8B8A8, 72.0f, false), std::bad_alloc);
    // 46341 squared is 2147488281, the first square above INT_MAX, so even the pixel count
    // overflows an int.
    EXPECT_THROW(Image(46341, 46341, Image::R8G8B8A8, 72.0f, false), std::bad_alloc);
    std::uint32_t w = 0;
    // The limit holds for a borrowed buffer too, although nothing would be allocated, because the
    // byte count must still fit an int.
    EXPECT_THROW(Image(INT_MAX, 2, Image::R8G8B8A8, 72.0f, false, &w), std::bad_alloc);
    ResizableImage r(Image::R8G8B8A8, 72.0f, false, true);
    EXPECT_THROW(r.setSize(70000, 70000), std::bad_alloc);
}

TEST(ImageTest, ExtremeSizesFailUnlessTheirBytesFitAnInt) {
    // The largest area of a 32-bit byte count is 536870911 words (2147483644 bytes).
    struct Case {
        int width;
        int height;
        int bytes;  // -1: std::bad_alloc
    };
    // One word more than the limit, 536870912, makes 2147483648 bytes, one past INT_MAX. A side of
    // 0 gives 0 bytes however long the other is, and -5 counts as 0.
    const Case cases[] = {
        {INT_MAX, INT_MAX, -1}, {INT_MAX, 1, -1},        {1, INT_MAX, -1},   {65536, 65536, -1},
        {1, 536870912, -1},     {536870912, 1, -1},      {536870911, 1, 2147483644},
        {1, 536870911, 2147483644}, {23170, 23170, 2147395600}, {INT_MAX, 0, 0},
        {0, INT_MAX, 0},        {-5, INT_MAX, 0},
    };
    // A single word backs every borrowed case, so the constructor must not read or write the
    // pixels it is told about.
    std::uint32_t word = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        if (c.bytes < 0) {
            EXPECT_THROW(Image(c.width, c.height, Image::R8G8B8A8, 72.0f, false), std::bad_alloc);
            EXPECT_THROW(Image(c.width, c.height, Image::R8G8B8A8, 72.0f, false, &word), std::bad_alloc);
            ResizableImage r(Image::R8G8B8A8, 72.0f, false, true);
            EXPECT_THROW(r.setSize(c.width, c.height), std::bad_alloc);
            continue;
        }
        // A borrowed buffer: the size is taken without allocating it.
        const Image borrowed(c.width, c.height, Image::R8G8B8A8, 72.0f, false, &word);
        EXPECT_EQ(borrowed.getImageBufferSize(), c.bytes);
    }
}

TEST(ImageTest, PixelWordsConvertByMovingChannelBytes) {
    // As R8G8B8A8 this is red 11, green 22, blue 33, alpha 44. A8R8G8B8 moves alpha to the top
    // byte, giving 44112233, and A8B8G8R8 reverses all four bytes.
    const std::uint32_t pqrs = 0x11223344u;
    EXPECT_EQ(Image::convertPixel(pqrs, Image::R8G8B8A8, Image::A8R8G8B8), 0x44112233u);
    EXPECT_EQ(Image::convertPixel(pqrs, Image::R8G8B8A8, Image::A8B8G8R8), 0x44332211u);
    const Image::Format all[] = {Image::R8G8B8A8, Image::A8B8G8R8, Image::A8R8G8B8};
    for (auto from : all)
        for (auto to : all) {
            SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to));
            const std::uint32_t there = Image::convertPixel(pqrs, from, to);
            EXPECT_EQ(Image::convertPixel(there, to, from), pqrs);
            // The pixel is written in one format and read as a Color, so the stored layout must
            // not show through, whichever format the image has.
            Image image(1, 1, from, 72.0f, false);
            image.setPixel(0, 0, Image::R8G8B8A8, 0x10203040u);
            const Color c = image.getPixel(0, 0);
            EXPECT_EQ(c, Color(0x10, 0x20, 0x30, 0x40));
            image.setPixel(0, 0, to, there);
            EXPECT_EQ(image.getPixel(0, 0, to), there);
        }
    Image argb(1, 1, Image::A8R8G8B8, 72.0f, false);
    argb.setPixelR8G8B8A8(0, 0, 0xAABBCCDDu);
    EXPECT_EQ(argb.getPixelA8R8G8B8(0, 0), 0xDDAABBCCu);
}

TEST(ImageTest, ClearAndRemoveAlphaCoverTheAreaWithinTheStride) {
    // The rows are 3 pixels wide but 4 words apart, so words 3, 7 and 11 are padding that no
    // operation may touch.
    std::vector<std::uint32_t> words(4 * 3, 0x12345678u);
    Image strided(3, 3, Image::A8R8G8B8, 72.0f, false, words.data(), 4);
    // Only the low eight bits of a channel count: 300 - 256 = 44 = 0x2C, not a clamped 255. Alpha
    // 0 is stored as given.
    strided.clear(Color(300, 1, 2, 0));
    EXPECT_EQ(strided.getPixel(2, 2, Image::A8R8G8B8), 0x002C0102u);
    EXPECT_EQ(words[3], 0x12345678u);  // the padding word of row 0
    strided.removeAlpha();
    EXPECT_EQ(words[0], 0xFF2C0102u);
    EXPECT_EQ(words[7], 0x12345678u);

    Image rgba(300, 300, Image::R8G8B8A8, 72.0f, false);  // large enough for the parallel path
    rgba.clear(Color(1, 2, 3, 4));
    rgba.removeAlpha();
    // The steps reach y = 296 and x = 287 at most, so the last pixel gets its own check below. It
    // would show a parallel split that drops the end.
    for (int y = 0; y < 300; y += 37)
        for (int x = 0; x < 300; x += 41) ASSERT_EQ(rgba.getPixelR8G8B8A8(x, y), 0x010203FFu);
    EXPECT_EQ(rgba.getPixelR8G8B8A8(299, 299), 0x010203FFu);
}

TEST(ImageTest, FillFlipsConvertsAndKeepsUncoveredPixels) {
    const auto src = makeImage(2, 2, Image::R8G8B8A8, {0x01, 0x02, 0x03, 0x04});
    // The two images store their rows in opposite orders, so fill flips them: the source's lower
    // row 3, 4 becomes row 0 of the buffer.
    Image bottomUp(2, 2, Image::R8G8B8A8, 72.0f, true);
    bottomUp.fill(*src);
    EXPECT_EQ(bottomUp.getPixelR8G8B8A8(0, 0), 0x03u);
    EXPECT_EQ(bottomUp.getPixelR8G8B8A8(1, 1), 0x02u);
    // fill copies pixels only. The source has 96 and the target keeps its own 72.
    EXPECT_EQ(bottomUp.getResolution(), 72.0f);

    Image big(3, 3, Image::A8R8G8B8, 72.0f, false);
    big.clear(Color::WHITE);
    big.fill(*src);
    // The source word 4 reads back unchanged, though the target keeps it as A8R8G8B8. Pixels
    // outside the 2 x 2 source stay white.
    EXPECT_EQ(big.getPixelR8G8B8A8(1, 1), 0x04u);
    EXPECT_EQ(big.getPixelR8G8B8A8(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(big.getPixelR8G8B8A8(0, 2), 0xFFFFFFFFu);

    std::vector<std::uint32_t> words(3 * 2, 7);
    Image strided(2, 2, Image::R8G8B8A8, 72.0f, false, words.data(), 3);
    strided.fill(*src);
    // Rows start at words 0 and 3, and the 7 in words 2 and 5 shows that fill skips the padding.
    EXPECT_EQ(words, (std::vector<std::uint32_t>{1, 2, 7, 3, 4, 7}));
    // Copying packs the rows: the width in words drops from 3 to 2, and pixel (0, 1) must still be
    // found.
    const Image copy(strided);
    EXPECT_EQ(copy.getImageBufferWidth(), 2);
    EXPECT_EQ(copy.getPixelR8G8B8A8(0, 1), 3u);
}

TEST(ImageTest, DownsamplingWeightsColourByAlpha) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> block;
        std::uint32_t expected;
    } cases[] = {
        {"transparent", {0x11223300, 0x44556600, 0x77889900, 0xAABBCC00}, 0},
        {"opaque mean", {0x0A0000FF, 0x0B0000FF, 0x0C0000FF, 0x0E00FFFF}, 0x0B003FFF},
        {"one red", {0xFF0000FF, 0x00FF0000, 0x0000FF00, 0xFFFFFF00}, 0xFF00003F},
    };
    // Colours are averaged with alpha as weight, and results are cut, not rounded. In "opaque
    // mean" red is (10 + 11 + 12 + 14) / 4 = 11.75, so 0B. In "one red" the three transparent
    // pixels add no colour, and alpha is 255 / 4, so 3F. With a total alpha of 0 there is nothing
    // to divide by, and the result is 0.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        for (auto f : {Image::R8G8B8A8, Image::A8R8G8B8}) {
            const auto out = Image::createDownsampled(*makeImage(2, 2, f, k.block));
            EXPECT_EQ(out->getFormat(), f);
            EXPECT_EQ(out->getPixelR8G8B8A8(0, 0), k.expected);
        }
    }
    // Odd sides round up, so 3 x 3 becomes 2 x 2. The last column and row average just the pixels
    // they have: the full block gives (0 + 2 + 4 + 6) / 4 = 3, the column pair (10 + 20) / 2 = 18
    // in hex.
    auto three = makeImage(3, 3, Image::R8G8B8A8,
                           {0x000000FF, 0x020000FF, 0x100000FF, 0x040000FF, 0x060000FF, 0x200000FF, 0x300000FF,
                            0x500000FF, 0x12345678});
    const auto out = Image::createDownsampled(*three);
    EXPECT_EQ(out->getWidth(), 2);
    EXPECT_EQ(out->getHeight(), 2);
    // Half the pixels over the same extent means half the resolution, 96 / 2.
    EXPECT_EQ(out->getResolution(), 48.0f);
    EXPECT_EQ(out->getPixelR8G8B8A8(0, 0), 0x030000FFu);
    EXPECT_EQ(out->getPixelR8G8B8A8(1, 0), 0x180000FFu);  // column pair, alpha 510 / 2
    EXPECT_EQ(out->getPixelR8G8B8A8(0, 1), 0x400000FFu);  // row pair
    // The corner block has one pixel, which must come through exactly, alpha 78 included.
    EXPECT_EQ(out->getPixelR8G8B8A8(1, 1), 0x12345678u);
    const auto one = Image::createDownsampled(*makeImage(1, 1, Image::A8B8G8R8, {0x01020304}));
    EXPECT_EQ(one->getPixelR8G8B8A8(0, 0), 0x01020304u);
    // The result is stored top to bottom even when the source is not.
    Image bottomUp(2, 2, Image::R8G8B8A8, 10.0f, true);
    EXPECT_FALSE(Image::createDownsampled(bottomUp)->isBottomToTopRowOrder());
}

TEST(ImageTest, ResizableImageGrowsByHalfAndKeepsBorrowedBuffers) {
    ProbeImage r(Image::R8G8B8A8, 72.0f, false, true);
    EXPECT_EQ(r.allocated(), 0u);
    // 100 words are needed and half as many are added, 150 in all. The return value tells whether
    // the size changed, so repeating the call gives false.
    EXPECT_TRUE(r.setSize(10, 10));
    EXPECT_EQ(r.allocated(), 150u);
    EXPECT_FALSE(r.setSize(10, 10));
    EXPECT_TRUE(r.setSize(10, 11));
    // 110 words fit into the 150 held, and the count then becomes 110, without the extra half.
    EXPECT_EQ(r.allocated(), 110u);
    EXPECT_TRUE(r.setSize(20, 20));
    EXPECT_EQ(r.allocated(), 600u);
    // The buffer size follows the used area, 400 * 4 = 1600 bytes, and not the 600 words
    // allocated.
    EXPECT_EQ(r.getImageBufferSize(), 1600);
    EXPECT_TRUE(r.setSize(1, 1));
    EXPECT_EQ(r.allocated(), 1u);  // below a third: 3 x 1 / 2

    // With false as the last argument there is no reserve, so 4 x 5 takes exactly 20 words.
    ProbeImage exact(Image::R8G8B8A8, 72.0f, false, false);
    exact.setSize(4, 5);
    EXPECT_EQ(exact.allocated(), 20u);
    const ProbeImage copy(exact);
    EXPECT_EQ(copy.getWidth(), 4);
    EXPECT_EQ(copy.allocated(), 20u);
}

TEST(ImageTest, MatchedImagePicksExactThenClosestFirst) {
    auto a = std::make_shared<Image>(1, 1, Image::R8G8B8A8, 72.9f, false);
    auto b = std::make_shared<Image>(1, 1, Image::R8G8B8A8, 150.0f, false);
    auto c = std::make_shared<Image>(1, 1, Image::R8G8B8A8, 96.0f, false);
    auto d = std::make_shared<Image>(1, 1, Image::R8G8B8A8, 104.0f, false);
    // The leading null entry has to be skipped. 96 and 104 are both 4 away from 100, and c wins
    // that tie because it comes before d.
    const qnvec::Vector<std::shared_ptr<Image>> list = {nullptr, a, b, c, d};
    EXPECT_EQ(qnutil::matchedImage(list, 100), c);
    EXPECT_EQ(qnutil::matchedImage(list, 72), a);
    EXPECT_EQ(qnutil::matchedImage(list, 150), b);
    EXPECT_EQ(qnutil::matchedImage({}, 72), nullptr);
    EXPECT_EQ(qnutil::matchedImage({nullptr}, 72), nullptr);
    // Being the only candidate is not enough: 70000 is too far from 0 to count as a match.
    auto far = std::make_shared<Image>(1, 1, Image::R8G8B8A8, 70000.0f, false);
    EXPECT_EQ(qnutil::matchedImage({far}, 0), nullptr);
}

TEST(ImageStreamTest, RoundTripsInBinaryAndText) {
    // 0xDEAD and 0xBEEF are the padding words of the two rows. They must not reach the stream.
    std::vector<std::uint32_t> words = {0x01020304, 0x05060708, 0xDEAD, 0xFFFFFFFF, 0x80000000, 0xBEEF};
    auto strided = std::make_shared<Image>(2, 2, Image::A8R8G8B8, 150.5f, true, words.data(), 3);
    const std::shared_ptr<Image> none;

    SerialByteVector bytes;
    OSerialBinaryMemoryStream bos(bytes);
    bos << strided << none;
    // One byte for the non-null flag, 16 for format, resolution, width and height, 16 for four
    // pixels, and one for the null flag. With padding the pixels would take 24.
    EXPECT_EQ(bytes.size(), 1 + 16 + 16 + 1u);
    std::ostringstream text;
    // Nine significant digits are enough to bring any float back exactly from text.
    text.precision(9);
    OSerialTextStream tos(text);
    tos << strided << none;

    ISerialBinaryMemoryStream bis(bytes);
    std::istringstream tin(text.str());
    ISerialTextStream tis(tin);
    for (ISerialStream* is : {static_cast<ISerialStream*>(&bis), static_cast<ISerialStream*>(&tis)}) {
        // gone starts with an image, so that reading the null flag has to reset it.
        std::shared_ptr<Image> back, gone = std::make_shared<Image>(1, 1, Image::R8G8B8A8, 1.0f, false);
        *is >> back >> gone;
        ASSERT_TRUE(back);
        EXPECT_EQ(gone, nullptr);
        EXPECT_EQ(back->getFormat(), Image::A8R8G8B8);
        EXPECT_EQ(back->getResolution(), 150.5f);
        // The row order is not stored. The words come back in buffer order, and the image says top
        // to bottom although the source did not.
        EXPECT_FALSE(back->isBottomToTopRowOrder());
        EXPECT_EQ(back->getImageBufferWidth(), 2);
        const std::uint32_t expected[] = {0x01020304, 0x05060708, 0xFFFFFFFF, 0x80000000};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(back->getImageBuffer()[i], expected[i]);
    }
}

TEST(ImageStreamTest, RefusesBadHeadersBeforeAllocating) {
    struct Case {
        const char* name;
        int format, width, height;
        const char* key;
    } cases[] = {
        {"negative width", 0, -1, 4, "Error_reading_file"},
        {"negative height", 0, 4, INT_MIN, "Error_reading_file"},
        {"unknown format", 3, 1, 1, "Error_reading_file"},
        {"beyond the data", 1, 50000, 50000, "End_of_file_reached"},
        {"a few words short", 2, 2, 2, "End_of_file_reached"},
    };
    // Valid formats are 0 to 2. 50000 x 50000 needs 10^10 bytes, so the binary reader must compare
    // the size with the remaining data before it allocates. In the last case four pixels are
    // announced but one word follows.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto writeHeader = [&k](OSerialStream& os) {
            os.write(true);
            os.write(k.format);
            os.write(72.0f);
            os.write(k.width);
            os.write(k.height);
            os.write(7);
        };
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        writeHeader(os);
        std::ostringstream text;
        OSerialTextStream tos(text);
        writeHeader(tos);
        ISerialBinaryMemoryStream is(bytes);
        // The target starts with an image, so that a failed read can be seen to leave it alone.
        auto keep = std::make_shared<Image>(1, 1, Image::R8G8B8A8, 1.0f, false);
        auto before = keep;
        // Only qnbase::Exception is caught. A std::bad_alloc from trying the huge size first would
        // escape and fail the test.
        try {
            is >> keep;
            ADD_FAILURE() << "binary: no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), k.key);
        }
        EXPECT_EQ(keep, before);
        // The text stream cannot tell what remains: the pixels stop at the end of the data.
        std::istringstream tin(text.str());
        ISerialTextStream tis(tin);
        EXPECT_THROW(tis >> keep, qnbase::Exception);
        EXPECT_EQ(keep, before);
    }
}

TEST(ImageStreamTest, EveryTruncatedPrefixFails) {
    auto image = std::make_shared<Image>(2, 1, Image::A8B8G8R8, 72.0f, false);
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os << image;
    // The full stream has 1 + 16 + 8 = 25 bytes, so the cuts run from an empty stream to one
    // missing its last byte. They fall inside the flag, each header field and the pixels.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        SerialByteVector cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ISerialBinaryMemoryStream is(cut);
        std::shared_ptr<Image> back;
        try {
            is >> back;
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "End_of_file_reached");
        }
        // A half-read image must not be handed out, even when just the last pixel byte is missing.
        EXPECT_EQ(back, nullptr);
    }
}
