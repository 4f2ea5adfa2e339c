// The serial stream operators of qnutil::Image pointers.
#include "image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "exception.h"
#include "serialstream.h"

namespace {

constexpr std::int64_t c_chunkWords = 1 << 16;

}  // namespace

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
        for (int y = 0; y < height; ++y) os.write(pixels + y * stride, static_cast<std::uint64_t>(width));
    }
    return os;
}

ISerialStream& operator>>(ISerialStream& is, std::shared_ptr<qnutil::Image>& image) {
    bool present = false;
    is.read(present);
    if (!present) {
        image.reset();
        return is;
    }
    int format = 0;
    float resolution = 0.0f;
    int width = 0;
    int height = 0;
    is.read(format);
    is.read(resolution);
    is.read(width);
    is.read(height);
    if (format < qnutil::Image::R8G8B8A8 || format > qnutil::Image::A8R8G8B8)
        QN_THROW("Error_reading_file", "Count", format);
    if (width < 0) QN_THROW("Error_reading_file", "Count", width);
    if (height < 0) QN_THROW("Error_reading_file", "Count", height);
    const std::uint64_t words = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t bytes = words * 4;
    const std::uint64_t bound = is.remainingBound();
    if (bound != ISerialStream::c_unknownRemaining && bytes > bound)
        QN_THROW("End_of_file_reached", "File_block_size", bytes);
    if (bytes > static_cast<std::uint64_t>(INT_MAX)) QN_THROW("Error_reading_file", "Count", bytes);
    const auto f = static_cast<qnutil::Image::Format>(format);
    if (bound != ISerialStream::c_unknownRemaining) {
        auto result = std::make_shared<qnutil::Image>(width, height, f, resolution, false);
        if (words > 0) is.read(reinterpret_cast<int*>(result->imageBuffer()), static_cast<int>(words));
        image = std::move(result);
        return is;
    }
    // The stream cannot tell what remains: the pixels are staged as they arrive.
    qnvec::Vector<int> staged;
    for (std::int64_t done = 0; done < static_cast<std::int64_t>(words);) {
        const std::int64_t k = std::min<std::int64_t>(static_cast<std::int64_t>(words) - done, c_chunkWords);
        staged.resize(static_cast<std::size_t>(done + k));
        is.read(staged.data() + done, static_cast<int>(k));
        done += k;
    }
    auto result = std::make_shared<qnutil::Image>(width, height, f, resolution, false);
    if (words > 0) std::memcpy(result->imageBuffer(), staged.data(), words * 4);
    image = std::move(result);
    return is;
}
