// qnutil::Image, qnutil::ResizableImage and qnutil::matchedImage.
#include "image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qnutil {

namespace {

// Turns an R8G8B8A8 word into A8R8G8B8 by moving the low alpha byte to the top: 0x11223344 becomes
// 0x44112233. rotateLeft8 is the inverse.
constexpr std::uint32_t rotateRight8(std::uint32_t w) { return (w >> 8) | (w << 24); }
constexpr std::uint32_t rotateLeft8(std::uint32_t w) { return (w << 8) | (w >> 24); }
constexpr std::uint32_t byteSwap(std::uint32_t w) { return __builtin_bswap32(w); }
// Keeps the alpha and green bytes in place and exchanges the outer colour bytes, so it is its own
// inverse: 0x80112233 becomes 0x80332211 and back.
constexpr std::uint32_t swapRedBlue(std::uint32_t w) {
    return (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
}

int nonNegative(int v) { return v < 0 ? 0 : v; }

// Bytes of a width x height area (both non-negative); std::bad_alloc when they do not fit a
// 32-bit int. Tested factor by factor, so that no product can overflow.
int areaBytes(int width, int height) {
    // Dividing INT_MAX / 4 by the width gives the tallest height that fits. For a width of 20000
    // that is 26843, or 2147440000 bytes; a height of 26844 throws. A zero width skips the
    // division and yields 0.
    if (width > 0 && height > INT_MAX / 4 / width) throw std::bad_alloc();
    return width * height * 4;
}

std::uint32_t alphaMask(Image::Format f) { return f == Image::R8G8B8A8 ? 0x000000FFu : 0xFF000000u; }

// Fills a row with one word. Long rows bypass the cache with streaming stores, as memset does
// for large blocks, so a clear does not first read the memory it overwrites.
void fillRow(std::uint32_t* row, int width, std::uint32_t word) {
#if defined(__SSE2__)
    if (width >= 1024) {
        int x = 0;
        // Streaming stores need a 16-byte aligned address, so up to three words are written singly
        // until row + x reaches one.
        for (; x < width && (reinterpret_cast<std::uintptr_t>(row + x) & 15u) != 0; ++x) row[x] = word;
        const __m128i v = _mm_set1_epi32(static_cast<int>(word));
        for (; x + 4 <= width; x += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(row + x), v);
        for (; x < width; ++x) row[x] = word;
        // Streaming stores are weakly ordered. The fence makes them visible before any later
        // store, such as one that tells another thread this row is finished.
        _mm_sfence();
        return;
    }
#endif
    std::fill_n(row, width, word);
}

// Calls rowOp(row) on each of the height rows of width words, stride words apart; the rows
// are shared among the threads of a parallel loop whose work is the area.
template <class RowOp>
void forEachRow(std::uint32_t* pixels, int width, int height, std::int64_t stride, RowOp rowOp) {
    const std::uint64_t area = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // rowOp is shared by reference among the threads, so it must not change state of its own;
    // writing inside the row it is given is fine because rows do not overlap.
    qnbase::parallelFor(static_cast<std::uint64_t>(height), area, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t y = begin; y < end; ++y) rowOp(pixels + static_cast<std::int64_t>(y) * stride);
    });
}

}  // namespace

// Works on the word's value, not on its bytes in memory. A pair of formats not listed here returns
// the word unchanged.
std::uint32_t Image::convertPixel(std::uint32_t w, Format from, Format to) {
    if (from == to) return w;
    switch (from) {
    case R8G8B8A8:
        return to == A8R8G8B8 ? rotateRight8(w) : to == A8B8G8R8 ? byteSwap(w) : w;
    case A8R8G8B8:
        return to == R8G8B8A8 ? rotateLeft8(w) : to == A8B8G8R8 ? swapRedBlue(w) : w;
    case A8B8G8R8:
        return to == R8G8B8A8 ? byteSwap(w) : to == A8R8G8B8 ? swapRedBlue(w) : w;
    }
    return w;
}

Image::Image(Format format, float resolution, bool bottomToTop)
    : format_(format), ownsBuffer_(true), resolution_(resolution), bottomToTop_(bottomToTop) {}

Image::Image(int width, int height, Format format, float resolution, bool bottomToTop)
    : format_(format), ownsBuffer_(true), resolution_(resolution), bottomToTop_(bottomToTop) {
    width = nonNegative(width);
    height = nonNegative(height);
    // Checked before anything is allocated, so a size that is too large throws without leaving a
    // buffer behind.
    const int bytes = areaBytes(width, height);
    // An empty image still gets one word, so pixels_ is not null even when the width or height is
    // 0.
    const std::uint64_t words = std::max<std::uint64_t>(static_cast<std::uint64_t>(bytes) / 4, 1);
    // The trailing parentheses zero the buffer, which makes a new image fully transparent black in
    // all three formats.
    pixels_ = new std::uint32_t[words]();
    allocatedSize_ = words;
    width_ = width;
    height_ = height;
    bufferWidth_ = width;
    bufferSize_ = bytes;
}

Image::Image(int width, int height, Format format, float resolution, bool bottomToTop, std::uint32_t* data)
    : Image(width, height, format, resolution, bottomToTop, data, nonNegative(width)) {}

// Borrows the caller's pixels: nothing is copied, and deallocateBuffer will not free them, so data
// has to outlive the image. bufferWidth is the distance in words between row starts and is taken
// as given. bufferSize_ counts width x height and leaves out any padding between rows.
Image::Image(int width, int height, Format format, float resolution, bool bottomToTop, std::uint32_t* data,
             int bufferWidth)
    : format_(format), ownsBuffer_(false), resolution_(resolution), bottomToTop_(bottomToTop), pixels_(data) {
    width_ = nonNegative(width);
    height_ = nonNegative(height);
    bufferSize_ = areaBytes(width_, height_);
    bufferWidth_ = bufferWidth;
}

// The copy owns its pixels even when other only borrows them, so it stays usable after the
// borrowed memory is gone.
Image::Image(const Image& other)
    : format_(other.format_), ownsBuffer_(true), resolution_(other.resolution_), bottomToTop_(other.bottomToTop_) {
    copyFrom(other);
}

Image::~Image() {
    deallocateBuffer();
}

// Overwrites pixels_ without freeing it, so it suits an object that owns no buffer yet, as in the
// copy constructor. The copy is packed: bufferWidth_ becomes the width and row padding is dropped,
// which resizeImage and ImageWriter use to get contiguous pixels.
void Image::copyFrom(const Image& other) {
    const std::uint64_t area = static_cast<std::uint64_t>(other.width_) * static_cast<std::uint64_t>(other.height_);
    const std::uint64_t words = std::max<std::uint64_t>(area, 1);
    pixels_ = new std::uint32_t[words]();
    allocatedSize_ = words;
    width_ = other.width_;
    height_ = other.height_;
    bufferWidth_ = other.width_;
    bufferSize_ = other.bufferSize_;
    // With no source pixels the copy keeps its size and the zeroed words from the allocation.
    if (area == 0 || other.pixels_ == nullptr) return;
    if (other.bufferWidth_ == other.width_) {
        std::memcpy(pixels_, other.pixels_, area * 4);
        return;
    }
    // Source rows start bufferWidth_ words apart and target rows width_ words apart. The 64-bit
    // products keep the offsets from overflowing int in large images.
    for (int y = 0; y < height_; ++y)
        std::memcpy(pixels_ + static_cast<std::int64_t>(y) * width_,
                    other.pixels_ + static_cast<std::int64_t>(y) * other.bufferWidth_,
                    static_cast<std::size_t>(width_) * 4);
}

Color Image::getPixel(int x, int y) const {
    return Color(getPixel(x, y, R8G8B8A8), Color::RGBA);
}

void Image::clear(const Color& c) {
    // The colour is converted once into this image's layout, so the row loop can store a ready
    // word. Words between the width and the buffer width are left alone.
    const std::uint32_t word = convertPixel(c.getRGBA(), R8G8B8A8, format_);
    if (pixels_ == nullptr) return;
    const int width = width_;
    forEachRow(pixels_, width, height_, bufferWidth_, [=](std::uint32_t* row) { fillRow(row, width, word); });
}

void Image::removeAlpha() {
    const std::uint32_t mask = alphaMask(format_);
    if (pixels_ == nullptr) return;
    const int width = width_;
    forEachRow(pixels_, width, height_, bufferWidth_, [=](std::uint32_t* row) {
        // Setting all alpha bits makes the pixel opaque and keeps its colour: with A8R8G8B8,
        // 0x40112233 becomes 0xFF112233.
        for (int x = 0; x < width; ++x) row[x] |= mask;
    });
}

// Copies the overlap of both images from the first column on, converting the format and mirroring
// the rows where the two differ. Pixels outside the overlap keep their old values, and a missing
// buffer on either side makes this a no-op.
void Image::fill(const Image& src) {
    if (pixels_ == nullptr || src.pixels_ == nullptr) return;
    const int rows = std::min(height_, src.height_);
    const int cols = std::min(width_, src.width_);
    if (rows <= 0 || cols <= 0) return;
    const bool flip = bottomToTop_ != src.bottomToTop_;
    const std::int64_t dstStride = bufferWidth_;
    const std::int64_t srcStride = src.bufferWidth_;
    // One block copy is right only if neither buffer has padding. The last two tests together give
    // that: equal buffer widths, and this one equal to the common width.
    if (format_ == src.format_ && !flip && width_ == src.width_ && height_ == src.height_ &&
        bufferWidth_ == src.bufferWidth_ && bufferWidth_ == width_) {
        std::memcpy(pixels_, src.pixels_, static_cast<std::size_t>(width_) * height_ * 4);
        return;
    }
    for (int i = 0; i < rows; ++i) {
        // With opposite row orders the rows are read backwards: for three rows, targets 0, 1, 2
        // take sources 2, 1, 0.
        const int s = flip ? rows - 1 - i : i;
        std::uint32_t* dst = pixels_ + i * dstStride;
        const std::uint32_t* from = src.pixels_ + s * srcStride;
        if (format_ == src.format_) {
            std::memcpy(dst, from, static_cast<std::size_t>(cols) * 4);
        } else {
            for (int x = 0; x < cols; ++x) dst[x] = convertPixel(from[x], src.format_, format_);
        }
    }
}

namespace {

struct Rgba {
    std::uint32_t r, g, b, a;
};

Rgba channels(std::uint32_t w) { return Rgba{w >> 24, (w >> 16) & 0xFFu, (w >> 8) & 0xFFu, w & 0xFFu}; }

// The alpha-weighted mean colour of n source words (R8G8B8A8) with alpha sum / n.
std::uint32_t combine(const std::uint32_t* words, int n) {
    // 32 bits are ample: createDownsampled passes at most four words, and 4 * 255 * 255 is 260100.
    std::uint32_t sumA = 0, sumR = 0, sumG = 0, sumB = 0;
    for (int i = 0; i < n; ++i) {
        const Rgba c = channels(words[i]);
        sumA += c.a;
        sumR += c.r * c.a;
        sumG += c.g * c.a;
        sumB += c.b * c.a;
    }
    // Fully transparent input has no weights to divide by, so it gives transparent black.
    if (sumA == 0) return 0;
    // Weighting by alpha keeps the hidden colour of transparent pixels out of the result. Opaque
    // red 0xFF0000FF with transparent green 0x00FF0000 gives red 65025 / 255 = 255, green 0 and
    // alpha 255 / 2 = 127, so 0xFF00007F. A weighted mean cannot exceed 255, so the shifted
    // channels do not run into one another.
    const std::uint32_t r = sumR / sumA, g = sumG / sumA, b = sumB / sumA, a = sumA / static_cast<std::uint32_t>(n);
    return r << 24 | g << 16 | b << 8 | a;
}

}  // namespace

// Halves the image by merging 2 x 2 blocks, rounding odd sizes up. A 5 x 3 source gives 3 x 2: two
// full blocks, one vertical pair in the last column, two horizontal pairs in the last row, and the
// corner pixel. The resolution is halved too, so the physical size stays about the same.
std::shared_ptr<Image> Image::createDownsampled(const Image& src) {
    const int outW = (src.width_ + 1) / 2;
    const int outH = (src.height_ + 1) / 2;
    auto out = std::make_shared<Image>(outW, outH, src.format_, src.resolution_ * 0.5f, false);
    if (src.pixels_ == nullptr) return out;
    // w and h count full pairs, while outW and outH round up. For an odd source width, index w is
    // therefore the extra last output column.
    const int w = src.width_ / 2;
    const int h = src.height_ / 2;
    const Format f = src.format_;
    const std::int64_t stride = src.bufferWidth_;
    const auto at = [&](int x, int y) { return convertPixel(src.pixels_[y * stride + x], f, R8G8B8A8); };
    std::uint32_t* dst = out->pixels_;
    const std::int64_t outStride = out->bufferWidth_;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row0 = src.pixels_ + (2 * y) * stride;
        const std::uint32_t* row1 = row0 + stride;
        std::uint32_t* o = dst + y * outStride;
        // R8G8B8A8 is the layout combine works in, so these words can be read directly without
        // converting in and out.
        if (f == R8G8B8A8) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t q[4] = {row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]};
                o[x] = combine(q, 4);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t q[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                            at(2 * x + 1, 2 * y + 1)};
                o[x] = convertPixel(combine(q, 4), R8G8B8A8, f);
            }
        }
        // The last source column, 2 * w, has no right neighbour, so its output pixel is the mean
        // of two vertical neighbours.
        if (src.width_ % 2 != 0) {
            const std::uint32_t q[2] = {at(2 * w, 2 * y), at(2 * w, 2 * y + 1)};
            o[w] = convertPixel(combine(q, 2), R8G8B8A8, f);
        }
    }
    // The last source row, 2 * h, has no row below it, so pixels are merged in horizontal pairs.
    if (src.height_ % 2 != 0) {
        std::uint32_t* o = dst + h * outStride;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t q[2] = {at(2 * x, 2 * h), at(2 * x + 1, 2 * h)};
            o[x] = convertPixel(combine(q, 2), R8G8B8A8, f);
        }
        // The corner has no partner at all and is copied as stored; both images share one format,
        // so no conversion is needed.
        if (src.width_ % 2 != 0) o[w] = src.pixels_[(2 * h) * stride + 2 * w];
    }
    return out;
}

void Image::allocateBuffer(int width, int height, std::int64_t capacity) {
    // A borrowed buffer cannot be resized; the call then leaves both the pixels and the dimensions
    // as they were.
    if (!ownsBuffer_) return;
    width = nonNegative(width);
    height = nonNegative(height);
    // Runs before the old buffer is released, so a size that does not fit throws while the image
    // is still intact.
    const int bytes = areaBytes(width, height);
    if (capacity <= 0) capacity = std::max<std::int64_t>(bytes / 4, 1);
    // An equal capacity reuses the buffer with its old words: going from 4 x 6 to 6 x 4 keeps the
    // same 24. A new buffer is not zeroed here, so callers must write the pixels before reading
    // them.
    if (static_cast<std::uint64_t>(capacity) != allocatedSize_) {
        deallocateBuffer();
        pixels_ = new std::uint32_t[static_cast<std::uint64_t>(capacity)];
        allocatedSize_ = static_cast<std::uint64_t>(capacity);
    }
    width_ = width;
    height_ = height;
    bufferWidth_ = width;
    bufferSize_ = bytes;
}

// Clearing pointer and size after the delete makes a second call harmless. The width and height
// stay as they are, and a borrowed buffer is left untouched.
void Image::deallocateBuffer() {
    if (ownsBuffer_) delete[] pixels_;
    if (ownsBuffer_) {
        pixels_ = nullptr;
        allocatedSize_ = 0;
    }
}

// Changes the geometry alone, with no allocation, no range check and no update of bufferSize_. The
// caller must make sure that the rows still lie within the buffer.
void Image::setSizeIntern(int width, int height, int bufferWidth) {
    width_ = width;
    height_ = height;
    bufferWidth_ = bufferWidth;
}

ResizableImage::ResizableImage(Format format, float resolution, bool bottomToTop, bool growBuffer)
    : Image(format, resolution, bottomToTop), growBuffer_(growBuffer) {}

ResizableImage::ResizableImage(const ResizableImage& other) : Image(other), growBuffer_(other.growBuffer_) {}

// A named rvalue reference is an lvalue, so Image(other) runs the copy constructor: the pixels are
// copied and other keeps its own.
ResizableImage::ResizableImage(ResizableImage&& other) : Image(other), growBuffer_(other.growBuffer_) {}

ResizableImage::~ResizableImage() = default;

bool ResizableImage::setSize(int width, int height) {
    width = nonNegative(width);
    height = nonNegative(height);
    // Returns false when nothing changed, so a true result tells the caller that the old contents
    // can no longer be relied on.
    if (width == getWidth() && height == getHeight()) return false;
    const std::int64_t n = static_cast<std::int64_t>(width) * height;
    std::int64_t request = n;
    if (growBuffer_) {
        const auto allocated = static_cast<std::int64_t>(getAllocatedSize());
        // n + n / 2 is 3n / 2 without the overflow of 3n at the largest areas.
        request = (n > allocated || n < allocated / 3) ? n + n / 2 : 0;
    }
    allocateBuffer(width, height, request);
    return true;
}

std::shared_ptr<Image> matchedImage(const qnvec::Vector<std::shared_ptr<Image>>& images, int dpi) {
    std::shared_ptr<Image> best;
    // Doubles as the limit of the search: an image 65536 or more away from dpi is not chosen, and
    // without a closer one the result is null.
    std::int64_t bestDifference = 65536;
    for (const auto& image : images) {
        if (!image) continue;
        const float res = image->getResolution();
        // Truncated toward zero; resolutions beyond int never match.
        if (!(std::fabs(res) < 2147483520.0f)) continue;
        // An image at 96.9 therefore counts as 96 and is returned at once for a dpi of 96. The
        // range test above comes first because converting an out-of-range float to int is
        // undefined; being negated, it rejects NaN as well.
        const int r = static_cast<int>(res);
        if (r == dpi) return image;
        const std::int64_t d = std::llabs(static_cast<std::int64_t>(r) - dpi);
        // The strict comparison lets the earlier image win a tie: for a dpi of 96, resolutions 72
        // and 120 are both 24 away and the first in the list is taken.
        if (d < bestDifference) {
            best = image;
            bestDifference = d;
        }
    }
    return best;
}

}  // namespace qnutil
