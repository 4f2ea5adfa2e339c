// qnutil::Image, the in-memory RGBA raster of 32-bit pixel words, qnutil::ResizableImage,
// qnutil::matchedImage and the serial stream operators of image pointers.
#pragma once

#include <cstdint>
#include <memory>

#include "color.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"

class OSerialStream;
class ISerialStream;

namespace qnutil {

// A rectangle of 32-bit pixel words in one of three channel orders, with a resolution in dots
// per inch and a row order. Pixel (x, y) is the word at y x getImageBufferWidth() + x, x from
// the left, y the memory row (row 0 first in memory; the bottom row of the picture when
// isBottomToTopRowOrder()). An image either owns its buffer (allocated and freed by it, stride
// equal to the width, at least one word) or borrows the caller's, which it never frees or
// reallocates and which must outlive it. Not locked: one thread at a time may change it.
// Allocation failures, and sizes whose bytes do not fit a 32-bit int, throw std::bad_alloc.
class TVUTIL_API Image {
public:
    // Channel order of a pixel word, named from the most significant byte down.
    enum Format : int { R8G8B8A8 = 0, A8B8G8R8 = 1, A8R8G8B8 = 2 };

    // Owned buffer of max(width x height, 1) zero words; a negative size is stored as 0.
    Image(int width, int height, Format format, float resolution, bool bottomToTop);
    // Borrowed buffer with stride width; a negative size is stored as 0.
    Image(int width, int height, Format format, float resolution, bool bottomToTop, std::uint32_t* data);
    // Borrowed buffer with the given stride in words (at least the width when the pixels are used).
    Image(int width, int height, Format format, float resolution, bool bottomToTop, std::uint32_t* data,
          int bufferWidth);
    // Owned deep copy with contiguous rows.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    Format getFormat() const { return format_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    float getResolution() const { return resolution_; }
    bool isBottomToTopRowOrder() const { return bottomToTop_; }
    const std::uint32_t* getImageBuffer() const { return pixels_; }
    std::uint32_t* imageBuffer() { return pixels_; }
    // width x height x 4 bytes, whatever the stride.
    int getImageBufferSize() const { return bufferSize_; }
    // Row stride in words.
    int getImageBufferWidth() const { return bufferWidth_; }
    int getBytesPerPixel() const { return 4; }
    static int getBytesPerPixel(Format) { return 4; }
    // Pixels present and both sizes above 0.
    bool isValid() const { return pixels_ != nullptr && width_ > 0 && height_ > 0; }

    // The word w, stored in format from, with each channel byte moved to its place in to.
    static std::uint32_t convertPixel(std::uint32_t w, Format from, Format to);

    // Pixel access: x in [0, width), y in [0, height), not checked.
    Color getPixel(int x, int y) const;
    std::uint32_t getPixel(int x, int y, Format f) const {
        return convertPixel(pixels_[static_cast<std::int64_t>(y) * bufferWidth_ + x], format_, f);
    }
    void setPixel(int x, int y, Format f, std::uint32_t value) {
        pixels_[static_cast<std::int64_t>(y) * bufferWidth_ + x] = convertPixel(value, f, format_);
    }
    std::uint32_t getPixelA8R8G8B8(int x, int y) const { return getPixel(x, y, A8R8G8B8); }
    std::uint32_t getPixelR8G8B8A8(int x, int y) const { return getPixel(x, y, R8G8B8A8); }
    void setPixelA8R8G8B8(int x, int y, std::uint32_t value) { setPixel(x, y, A8R8G8B8, value); }
    void setPixelR8G8B8A8(int x, int y, std::uint32_t value) { setPixel(x, y, R8G8B8A8, value); }

    // Every pixel of the width x height area becomes c (low 8 bits of each channel).
    void clear(const Color& c);
    // Sets the alpha byte of every pixel to 0xFF; colour bytes are unchanged.
    void removeAlpha();
    // Copies the overlap of src into this image (min of both sizes), converting the format and
    // reversing the rows when the row orders differ; other pixels keep their contents.
    void fill(const Image& src);
    // A new owned top-to-bottom image of half the size (rounded up) and half the resolution;
    // each pixel is the alpha-weighted mean of its source block (rows keep src's memory order).
    static std::shared_ptr<Image> createDownsampled(const Image& src);

protected:
    // No buffer: 0 x 0, no pixels, owning, nothing allocated.
    Image(Format format, float resolution, bool bottomToTop);

    std::uint64_t getAllocatedSize() const { return allocatedSize_; }
    // For an owned buffer: (re)allocates capacity words unless that many are allocated
    // (capacity <= 0 means max(width x height, 1)); contents are undefined after a
    // reallocation. Then sets the size with stride width. Nothing for a borrowed buffer.
    void allocateBuffer(int width, int height, std::int64_t capacity);
    void deallocateBuffer();
    void setSizeIntern(int width, int height, int bufferWidth);

private:
    void copyFrom(const Image& other);

    Format format_;
    bool ownsBuffer_;
    float resolution_;
    bool bottomToTop_;
    int width_ = 0;
    int height_ = 0;
    int bufferSize_ = 0;
    int bufferWidth_ = 0;
    std::uint32_t* pixels_ = nullptr;
    std::uint64_t allocatedSize_ = 0;
};

// An image whose size can change in place. With growBuffer, a buffer that must grow (or
// shrink below a third) is allocated at one and a half times the requested area.
class TVUTIL_API ResizableImage : public Image {
public:
    ResizableImage(Format format, float resolution, bool bottomToTop, bool growBuffer);
    ResizableImage(const ResizableImage& other);
    // Copies, as the copy constructor does.
    ResizableImage(ResizableImage&& other);
    ~ResizableImage() override;

    // False (nothing changes) when the size is the current one; else resizes the buffer
    // (contents undefined) and returns true, also for a borrowed buffer, which stays as it is.
    // A negative size counts as 0.
    bool setSize(int width, int height);
    bool getGrowBuffer() const { return growBuffer_; }

private:
    bool growBuffer_;
};

// The listed image whose resolution (truncated) equals dpi, else the first one closest to it
// (differences of 65536 or more never match); empty entries are skipped; empty when none.
TVUTIL_API std::shared_ptr<Image> matchedImage(const qnvec::Vector<std::shared_ptr<Image>>& images, int dpi);

}  // namespace qnutil

// Writes bool "present", then (int format, float resolution, int width, int height and the
// pixel words as width x height ints, rows contiguous).
TVUTIL_API OSerialStream& operator<<(OSerialStream& os, const std::shared_ptr<qnutil::Image>& image);
// Reads what operator<< writes into a new owned top-to-bottom image (null when "present" is
// false). A negative size or unknown format throws "Error_reading_file" (file "imagestream",
// parameter "Count"); pixels beyond what the stream can still hold throw
// "End_of_file_reached" ("File_block_size" = the bytes asked for), both before the image is
// allocated. Stream failures pass through; the pointer is changed only on success.
TVUTIL_API ISerialStream& operator>>(ISerialStream& is, std::shared_ptr<qnutil::Image>& image);
