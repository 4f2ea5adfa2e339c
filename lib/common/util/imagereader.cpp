// qnutil::ImageReader over GraphicsMagick, and qnutil::createImage and qnutil::resizeImage.
#include "imagereader.h"

#include <iostream>
#include <vector>

#include "exception.h"
#include "imagewriter.h"
#include "magickcore.h"
#include "wholefile.h"

namespace qnutil {

namespace {

// The one reader: decodes the file's bytes with BlobToImage while holding the library's lock.
class ImageReaderImpl : public ImageReader {
public:
    // The lock is taken here and held in core_ for as long as the reader lives. Other users of the
    // library may have to wait meanwhile, so a reader should be dropped once its pixels are out.
    ImageReaderImpl() : core_(qnbase::getMagickCore()->lock()) {}
    // The library objects are released in the destructor body, before the member core_ is
    // destroyed, so the lock is still held. Both pointers may be null if reading stopped early.
    ~ImageReaderImpl() override {
        if (picture_ != nullptr) core_->DestroyImage(picture_);
        if (options_ != nullptr) core_->DestroyImageInfo(options_);
    }

    bool readFile(const qnbase::UString& path) override {
        std::string utf8;
        path.getUtf8Str(utf8);
        // The converted path may end in a NUL character that counts towards the string's length;
        // it is dropped so that it does not become part of the file name.
        if (!utf8.empty() && utf8.back() == '\0') utf8.pop_back();
        std::string ascii;
        path.getAsciiString(ascii);
        return readNamed(utf8, ascii);
    }

    bool readPath(const std::string& path) override { return readNamed(path, path); }

    // Copies a rectangle of the decoded picture to out, in the channel order named by map. Nothing
    // here knows the size of out: the caller must provide room for columns x rows pixels of one
    // element per letter in map.
    bool extractPixelsImpl(std::int32_t x, std::int32_t y, std::uint32_t columns, std::uint32_t rows,
                           const std::string& map, PixelStorageType type, void* out) const override {
        if (picture_ == nullptr || out == nullptr) return false;
        // Checked as a number before the cast, since the caller's type is independent of the
        // library's enum. Values outside 0 to 5 fall back to CharPixel.
        const StorageType storage = (type >= 0 && type <= 5) ? static_cast<StorageType>(type) : CharPixel;
        ExceptionInfo exception;
        core_->GetExceptionInfo(&exception);
        const unsigned ok =
            core_->DispatchImage(picture_, x, y, columns, rows, map.c_str(), storage, out, &exception);
        bool result = ok == 1;
        // Any reported condition, including a mere warning, turns the result to false, even if the
        // call itself returned 1 and has filled out.
        if (exception.severity != UndefinedException) {
            core_->CatchException(&exception);
            result = false;
        }
        core_->DestroyExceptionInfo(&exception);
        return result;
    }

private:
    // Stores into options_ and picture_ without releasing earlier values, so it suits one call per
    // reader, which is how both create functions use it. osPath opens the file, while name is just
    // kept.
    bool readNamed(const std::string& osPath, const std::string& name) {
        std::vector<unsigned char> bytes;
        const WholeFileRead read = readWholeFile(osPath, bytes);
        if (read == WholeFileRead::notOpened) {
            std::cerr << "ImageReaderImpl ifstream is not opened!\n";
            return false;
        }
        // An empty file counts as a failure and does not reach the decoder.
        if (read != WholeFileRead::done || bytes.empty()) return false;
        ExceptionInfo exception;
        core_->GetExceptionInfo(&exception);
        options_ = core_->CloneImageInfo(nullptr);
        // The picture goes into the member at once. If the exception check below rejects it, the
        // destructor still releases it.
        picture_ = core_->BlobToImage(options_, bytes.data(), bytes.size(), &exception);
        bool ok = picture_ != nullptr;
        if (exception.severity != UndefinedException) {
            core_->CatchException(&exception);
            ok = false;
        }
        core_->DestroyExceptionInfo(&exception);
        // The exception is destroyed before this return, so both outcomes clean it up. The name
        // and the image data are set on success alone.
        if (!ok) return false;
        name_ = name;
        updateInfo();
        return true;
    }

    // Needs a non-null picture_. The horizontal resolution stands for both directions.
    void updateInfo() {
        width_ = static_cast<int>(picture_->columns);
        height_ = static_cast<int>(picture_->rows);
        if (picture_->units == PixelsPerCentimeterResolution) {
            // Converts dots per centimetre to dots per inch, taking a centimetre as 0.39 inch:
            // 37.8 gives about 96.9, which matchedImage truncates to 96.
            resolution_ = static_cast<float>(picture_->x_resolution / 0.39);
            hasDPI_ = true;
        } else if (picture_->units == PixelsPerInchResolution) {
            resolution_ = static_cast<float>(picture_->x_resolution);
            hasDPI_ = true;
        } else {
            // Without a known unit the stored number means nothing, so 72 is assumed and hasDPI_
            // tells callers that it did not come from the file.
            resolution_ = 72.0f;
            hasDPI_ = false;
        }
    }

    std::shared_ptr<LockedIMagickCore> core_;
    ::Image* picture_ = nullptr;
    ImageInfo* options_ = nullptr;
    std::string name_;
};

// Releases what a resize got from the library.
struct ResizeScope {
    LockedIMagickCore& core;
    ExceptionInfo exception;
    ::Image* source = nullptr;
    ::Image* resized = nullptr;
    // The exception must be initialised before the first library call that may report into it, and
    // the destructor relies on that too.
    explicit ResizeScope(LockedIMagickCore& c) : core(c) { core.GetExceptionInfo(&exception); }
    ~ResizeScope() {
        if (source != nullptr) core.DestroyImage(source);
        if (resized != nullptr) core.DestroyImage(resized);
        core.DestroyExceptionInfo(&exception);
    }
    // A copy would hold the same library pointers and destroy them a second time.
    ResizeScope(const ResizeScope&) = delete;
    ResizeScope& operator=(const ResizeScope&) = delete;
};

}  // namespace

ImageReader::~ImageReader() = default;

std::shared_ptr<ImageReader> ImageReader::create(const std::string& path) {
    auto reader = std::make_shared<ImageReaderImpl>();
    // On failure the reader goes out of scope here, which frees what was decoded and gives up the
    // lock.
    if (!reader->readPath(path)) return nullptr;
    return reader;
}

std::shared_ptr<ImageReader> ImageReader::create(const qnbase::UString& path) {
    auto reader = std::make_shared<ImageReaderImpl>();
    if (!reader->readFile(path)) return nullptr;
    return reader;
}

bool ImageReader::extractPixels(std::int32_t x, std::int32_t y, std::uint32_t columns, std::uint32_t rows,
                                const std::string& map, PixelStorageType type, void* out) const {
    return extractPixelsImpl(x, y, columns, rows, map, type, out);
}

std::shared_ptr<Image> createImage(const std::string& path) {
    auto reader = ImageReader::create(path);
    if (!reader) return nullptr;
    float resolution = reader->getResolution();
    // Catches a file that names a unit but holds a zero or tiny value. A file without a unit
    // arrives here as 72 from updateInfo and keeps that.
    if (resolution < 0.5f) resolution = 96.0f;
    auto image = std::make_shared<Image>(reader->getWidth(), reader->getHeight(), Image::R8G8B8A8, resolution, false);
    // "ABGR" is the byte order of an R8G8B8A8 word in little-endian memory, where the low alpha
    // byte comes first. The new image has no row padding, so the library can fill it in one go.
    reader->extractPixels(0, 0, static_cast<std::uint32_t>(image->getWidth()),
                          static_cast<std::uint32_t>(image->getHeight()), "ABGR", 0, image->imageBuffer());
    return image;
}

bool createImage(const std::string& path, void* buffer, std::uint64_t size) {
    auto reader = ImageReader::create(path);
    if (!reader || buffer == nullptr) return false;
    const auto w = static_cast<std::uint64_t>(reader->getWidth());
    const auto h = static_cast<std::uint64_t>(reader->getHeight());
    // The size can be tested only after decoding, when the dimensions are known. A 100 x 50
    // picture needs 20000 bytes; a larger buffer is accepted and its tail is not used.
    if (size < w * h * 4) return false;
    return reader->extractPixels(0, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), "ABGR", 0,
                                 buffer);
}

// Returns a new image in all cases. A target size below 1 or equal to the current one gives a
// plain copy. If the library fails at creating the source or scaling it, the result is a
// transparent image of the requested size, not null.
std::shared_ptr<Image> resizeImage(const Image& image, int width, int height) {
    if (width < 1 || height < 1 || (width == image.getWidth() && height == image.getHeight()))
        return std::make_shared<Image>(image);
    std::unique_ptr<Image> contiguous;
    const Image* src = &image;
    // ConstituteImage takes no row stride, so padded rows have to be packed first; the copy
    // constructor does that.
    if (image.getImageBufferWidth() != image.getWidth()) {
        contiguous = std::make_unique<Image>(image);
        src = contiguous.get();
    }
    auto result = std::make_shared<Image>(width, height, image.getFormat(), image.getResolution(), false);
    if (!src->isValid()) return result;
    // The same map is used going in and coming out, so the channels return in the image's own
    // format.
    const std::string map = ImageWriter::toMagickPixelFormat(image.getFormat());
    auto core = qnbase::getMagickCore()->lock();
    // Declared after core, so it is destroyed first and can still use the library for its cleanup.
    ResizeScope r(*core);
    r.source = core->ConstituteImage(static_cast<unsigned long>(src->getWidth()),
                                     static_cast<unsigned long>(src->getHeight()), map.c_str(), CharPixel,
                                     src->getImageBuffer(), &r.exception);
    core->CatchException(&r.exception);
    if (r.source == nullptr) return result;
    r.resized = core->ResizeImage(r.source, static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                                  GaussianFilter, 0.8, &r.exception);
    core->CatchException(&r.exception);
    if (r.resized == nullptr) return result;
    core->DispatchImage(r.resized, 0, 0, static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                        map.c_str(), CharPixel, result->imageBuffer(), &r.exception);
    core->CatchException(&r.exception);
    return result;
}

}  // namespace qnutil
