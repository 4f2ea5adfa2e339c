// tvwebm::convertFrame, the conversion of R8G8B8A8 frames to the YUV planes that the encoder takes.
#pragma once

#include <cstdint>

#include <vpx/vpx_image.h>

namespace tvwebm {

struct ColourSetup {
    bool bt709 = false;      // BT.709 coefficients, else BT.601
    bool fullRange = false;  // samples over the whole range, else studio range (16-235 for 8 bits)
};

// Writes the width x height R8G8B8A8 words (rows from the top) into the planes of image, which
// has that size and one of the formats I420, I444, I42016 or I44416 (16-bit formats at the bit
// depth the image states, 8 to 12). Chroma of 4:2:0 is the mean of each 2 x 2 block, the last
// column and row repeated at odd sizes. Alpha is ignored.
void convertFrame(const std::uint32_t* words, int width, int height, const ColourSetup& setup, vpx_image_t& image);

}  // namespace tvwebm
