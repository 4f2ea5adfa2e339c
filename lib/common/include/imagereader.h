// qnutil::ImageReader, which decodes an image file through GraphicsMagick and copies its
// pixels out, and the free functions createImage and resizeImage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image.h"
#include "tvutil_export.h"
#include "ustring.h"

namespace qnutil {

// A decoded image file: its size, its resolution and its pixels on request. A reader holds the
// imaging library's lock for its whole life, so the thread holding one must release it before
// it writes, resizes or reads another image. Files are read into memory and decoded from
// there; the library sees no file name.
class TVUTIL_API ImageReader {
public:
    // Storage type of one channel value, passed to the library (0: one unsigned byte); values
    // outside 0-5 are passed as 0.
    using PixelStorageType = int;

    virtual ~ImageReader();

    // A reader of the file, or empty when it cannot be read or decoded (a line on standard
    // error tells why the file did not open). Throws "The image library has not been
    // initialized." before the library is loaded.
    static std::shared_ptr<ImageReader> create(const std::string& path);
    static std::shared_ptr<ImageReader> create(const qnbase::UString& path);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // Dots per inch: the file's horizontal resolution (per centimetre values divided by 0.39),
    // else 72.
    float getResolution() const { return resolution_; }
    // Whether the file states its resolution.
    bool hasDPI() const { return hasDPI_; }

    // Copies the block (x, y, columns, rows) as channel values in the order of map (e.g.
    // "ABGR" for R8G8B8A8 words) into out, which holds columns x rows x map length values;
    // false when the library fails.
    bool extractPixels(std::int32_t x, std::int32_t y, std::uint32_t columns, std::uint32_t rows,
                       const std::string& map, PixelStorageType type, void* out) const;

protected:
    ImageReader() = default;
    virtual bool readFile(const qnbase::UString& path) = 0;
    virtual bool readPath(const std::string& path) = 0;
    virtual bool extractPixelsImpl(std::int32_t x, std::int32_t y, std::uint32_t columns, std::uint32_t rows,
                                   const std::string& map, PixelStorageType type, void* out) const = 0;

    int height_ = 0;
    int width_ = 0;
    float resolution_ = 72.0f;
    bool hasDPI_ = false;
};

// A new top-to-bottom R8G8B8A8 image of the file (resolution 96 when the file's is below 0.5),
// or empty when it cannot be read.
TVUTIL_API std::shared_ptr<Image> createImage(const std::string& path);
// The file's pixels as R8G8B8A8 words, rows from the top, into buffer; false when the file
// cannot be read, when buffer is null or size (bytes) is below width x height x 4, or when the
// pixels cannot be extracted.
TVUTIL_API bool createImage(const std::string& path, void* buffer, std::uint64_t size);
// A new top-to-bottom image of the given size, resized with a Gaussian filter (blur 0.8) by the
// library; a copy when a size is below 1 or equals the image's (the library is then not used).
// When the library fails, the result is the zero-filled image of the given size.
TVUTIL_API std::shared_ptr<Image> resizeImage(const Image& image, int width, int height);

}  // namespace qnutil
