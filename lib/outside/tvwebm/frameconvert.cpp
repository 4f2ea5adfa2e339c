// RGB to YUV conversion for tvwebm, in 16-bit fixed point over each row.
#include "frameconvert.h"

#include <algorithm>
#include <cmath>

namespace tvwebm {

namespace {

// out = (offset << shift + cr R + cg G + cb B + half) >> shift, coefficients in units of 2^-16.
struct Row {
    std::int32_t r, g, b;
};

// Everything that depends on colour setup and bit depth, worked out once per frame so that the
// pixel loops use integers alone.
struct Coefficients {
    Row y, u, v;
    std::int32_t yOffset;
    std::int32_t cOffset;
    std::int32_t maxValue;
};

Coefficients coefficientsFor(const ColourSetup& setup, int depth) {
    const double kr = setup.bt709 ? 0.2126 : 0.299;
    const double kb = setup.bt709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    const double maxValue = std::ldexp(1.0, depth) - 1.0;
    // One 8-bit step in units of the target depth: at 10 bits steps is 4, so studio luma spans 219
    // * 4 = 876 codes from offset 64, up to 940.
    const double steps = std::ldexp(1.0, depth - 8);
    const double yScale = setup.fullRange ? maxValue / 255.0 : 219.0 * steps / 255.0;
    const double cScale = setup.fullRange ? maxValue / 255.0 : 224.0 * steps / 255.0;
    auto fixed = [](double x) { return static_cast<std::int32_t>(std::lround(x * 65536.0)); };
    Coefficients c{};
    c.y = {fixed(yScale * kr), fixed(yScale * kg), fixed(yScale * kb)};
    // U is the scaled difference of blue and luma. The red and green weights together cancel the
    // blue one, so a grey pixel lands on cOffset; V does the same around red.
    c.u = {fixed(-cScale * kr / (2 * (1 - kb))), fixed(-cScale * kg / (2 * (1 - kb))), fixed(cScale * 0.5)};
    c.v = {fixed(cScale * 0.5), fixed(-cScale * kg / (2 * (1 - kr))), fixed(-cScale * kb / (2 * (1 - kr)))};
    c.yOffset = setup.fullRange ? 0 : static_cast<std::int32_t>(16 * steps);
    c.cOffset = static_cast<std::int32_t>(std::ldexp(1.0, depth - 1));
    c.maxValue = static_cast<std::int32_t>(maxValue);
    return c;
}

// Red sits in the top byte and alpha in the lowest, which is never read.
inline std::int32_t red(std::uint32_t w) { return static_cast<std::int32_t>(w >> 24); }
inline std::int32_t green(std::uint32_t w) { return static_cast<std::int32_t>((w >> 16) & 0xFF); }
inline std::int32_t blue(std::uint32_t w) { return static_cast<std::int32_t>((w >> 8) & 0xFF); }

// The sample of channel values that are the sum of 2^extra pixels. Channel sums stay below
// 2^10 and coefficients below 2^17, so the sum fits 32 bits.
inline std::int32_t sample(const Row& k, std::int32_t offset, std::int32_t maxValue, std::int32_t r, std::int32_t g,
                           std::int32_t b, int extra) {
    // The shift removes the 16 fraction bits and divides by the pixel count at once, so a block
    // mean is rounded a single time.
    const int shift = 16 + extra;
    const std::int32_t sum = (offset << shift) + k.r * r + k.g * g + k.b * b + (1 << (shift - 1));
    // The clamp matters for saturated colours: full-range 8-bit pure blue gives U = (128 * 65536 +
    // 32768 * 255 + 32768) >> 16 = 256, which is cut to 255.
    return std::clamp(sum >> shift, 0, maxValue);
}

template <typename Sample>
Sample* planeRow(vpx_image_t& image, int plane, int row) {
    // The stride counts bytes, so it is applied before the cast to Sample; widening row first
    // keeps the product from overflowing int.
    return reinterpret_cast<Sample*>(image.planes[plane] + static_cast<std::ptrdiff_t>(row) * image.stride[plane]);
}

template <typename Sample>
void convert(const std::uint32_t* words, int width, int height, const Coefficients& c, bool subsampled,
             vpx_image_t& image) {
    const std::int32_t yr = c.y.r, yg = c.y.g, yb = c.y.b;
    // Offset and rounding half are folded into one constant. Studio BT.601 white at 8 bits comes
    // to 235.
    const std::int32_t yBase = (c.yOffset << 16) + (1 << 15);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = words + static_cast<std::ptrdiff_t>(y) * width;
        Sample* out = planeRow<Sample>(image, VPX_PLANE_Y, y);
        // Luma never leaves the range for channel values of 0-255, so it needs no clamp.
        for (int x = 0; x < width; ++x) {
            const std::uint32_t w = in[x];
            out[x] = static_cast<Sample>(
                (yBase + yr * static_cast<std::int32_t>(w >> 24) + yg * static_cast<std::int32_t>((w >> 16) & 0xFF) +
                 yb * static_cast<std::int32_t>((w >> 8) & 0xFF)) >>
                16);
        }
        // Subsampled chroma needs two source rows at a time, so it is left to the second pass
        // below.
        if (subsampled) continue;
        Sample* u = planeRow<Sample>(image, VPX_PLANE_U, y);
        Sample* v = planeRow<Sample>(image, VPX_PLANE_V, y);
        for (int x = 0; x < width; ++x) {
            u[x] = static_cast<Sample>(sample(c.u, c.cOffset, c.maxValue, red(in[x]), green(in[x]), blue(in[x]), 0));
            v[x] = static_cast<Sample>(sample(c.v, c.cOffset, c.maxValue, red(in[x]), green(in[x]), blue(in[x]), 0));
        }
    }
    if (!subsampled) return;
    // Rounding up gives an odd last row its own chroma row: height 5 makes 3, and for cy = 2
    // bottom falls back to top, as row 5 does not exist.
    for (int cy = 0; cy < (height + 1) / 2; ++cy) {
        const std::uint32_t* top = words + static_cast<std::ptrdiff_t>(2 * cy) * width;
        const std::uint32_t* bottom = 2 * cy + 1 < height ? top + width : top;
        Sample* u = planeRow<Sample>(image, VPX_PLANE_U, cy);
        Sample* v = planeRow<Sample>(image, VPX_PLANE_V, cy);
        for (int cx = 0; cx < (width + 1) / 2; ++cx) {
            const int x0 = 2 * cx;
            const int x1 = x0 + 1 < width ? x0 + 1 : x0;
            // Plain sums of four pixels, at most 1020; sample divides them by 4 through extra = 2.
            const std::int32_t r = red(top[x0]) + red(top[x1]) + red(bottom[x0]) + red(bottom[x1]);
            const std::int32_t g = green(top[x0]) + green(top[x1]) + green(bottom[x0]) + green(bottom[x1]);
            const std::int32_t b = blue(top[x0]) + blue(top[x1]) + blue(bottom[x0]) + blue(bottom[x1]);
            u[cx] = static_cast<Sample>(sample(c.u, c.cOffset, c.maxValue, r, g, b, 2));
            v[cx] = static_cast<Sample>(sample(c.v, c.cOffset, c.maxValue, r, g, b, 2));
        }
    }
}

}  // namespace

void convertFrame(const std::uint32_t* words, int width, int height, const ColourSetup& setup, vpx_image_t& image) {
    const bool wide = (image.fmt & VPX_IMG_FMT_HIGHBITDEPTH) != 0;
    // The horizontal shift alone decides, since the accepted formats halve chroma in both
    // directions or in neither.
    const bool subsampled = image.x_chroma_shift == 1;
    // The image's bit_depth is consulted for 16-bit storage alone; the other formats are converted
    // as 8 bits.
    const int depth = wide ? static_cast<int>(image.bit_depth) : 8;
    const Coefficients c = coefficientsFor(setup, depth);
    if (wide)
        convert<std::uint16_t>(words, width, height, c, subsampled, image);
    else
        convert<std::uint8_t>(words, width, height, c, subsampled, image);
}

}  // namespace tvwebm
