// The serial stream operators of qnutil::Image pointers.
#include "image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "exception.h"
#include "serialstream.h"

// Writes a presence flag, then format, resolution, width, height and the pixel words in stored row
// order. operator>> reads the fields in exactly this order, so a change here needs the same change
// there.
OSerialStream& operator<<(OSerialStream& os, const std::shared_ptr<qnutil::Image>& image) {
    os.write(static_cast<bool>(image));
    if (!image) return os;
    os.write(static_cast<int>(image->getFormat()));
    os.write(image->getResolution());
    const int width = image->getWidth();
    const int height = image->getHeight();
    os.write(width);
    os.write(height);
    const auto* pixels = reinterpret_cast<const int*>(image->getImageBuffer());
    if (pixels == nullptr || width == 0 || height == 0) return os;
    const std::int64_t stride = image->getImageBufferWidth();
    if (stride == width) {
        os.write(pixels, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    } else {
        // Row padding is skipped, so a padded image produces the same words as a packed one and
        // the reader can take them as one run.
        for (int y = 0; y < height; ++y) os.write(pixels + y * stride, static_cast<std::uint64_t>(width));
    }
    return os;
}

// The caller's pointer is replaced only once a whole image has been read. An exception on the way
// leaves it as it was.
ISerialStream& operator>>(ISerialStream& is, std::shared_ptr<qnutil::Image>& image) {
    bool present = false;
    is.read(present);
    if (!present) {
        image.reset();
        return is;
    }
    int format = 0;
    float resolution = 0.0f;
    is.read(format);
    is.read(resolution);
    // The height counts rows of width words each.
    const qnserial::CountRead width = qnserial::readCheckedCount(is, 0);
    // A negative width is clamped to 0 here, since the cast to unsigned would make it huge; it is
    // still rejected by the status check below. For width 5 and height 3 the element size is 20
    // bytes, the total 60, and the image has 15 words.
    const qnserial::CountRead height =
        qnserial::readCheckedCount(is, 4 * static_cast<std::uint64_t>(std::max(width.count, 0)));
    // Tested as an int before the cast to Format, so that no value outside the enum's range gets
    // into an image.
    if (format < qnutil::Image::R8G8B8A8 || format > qnutil::Image::A8R8G8B8)
        QN_THROW("Error_reading_file", "Count", format);
    if (width.status != qnserial::CountStatus::ok) QN_THROW("Error_reading_file", "Count", width.count);
    if (height.status == qnserial::CountStatus::negative) QN_THROW("Error_reading_file", "Count", height.count);
    if (height.status == qnserial::CountStatus::tooLarge)
        QN_THROW("End_of_file_reached", "File_block_size", height.bytes);
    const std::uint64_t bytes = height.bytes;
    // Keeps the word count and the image's byte size within int, which the cast below and the
    // Image constructor rely on.
    if (bytes > static_cast<std::uint64_t>(INT_MAX)) QN_THROW("Error_reading_file", "Count", bytes);
    const auto f = static_cast<qnutil::Image::Format>(format);
    const int words = static_cast<int>(bytes / 4);
    // The stream has confirmed that this many bytes are left, so the image can be allocated first
    // and filled in place.
    if (height.bounded) {
        auto result = std::make_shared<qnutil::Image>(width.count, height.count, f, resolution, false);
        if (words > 0) is.read(reinterpret_cast<int*>(result->imageBuffer()), words);
        image = std::move(result);
        return is;
    }
    // The stream cannot tell what remains: the pixels are staged as they arrive.
    qnvec::Vector<int> staged;
    const qnserial::CountRead pixels{words, qnserial::CountStatus::ok, bytes, false};
    qnserial::readCounted(staged, pixels, [&](std::size_t first, int n) { is.read(staged.data() + first, n); });
    // Allocated after all the staged words have arrived, so a stream that ends early does not get
    // as far as creating the image.
    auto result = std::make_shared<qnutil::Image>(width.count, height.count, f, resolution, false);
    if (words > 0) std::memcpy(result->imageBuffer(), staged.data(), bytes);
    image = std::move(result);
    return is;
}
