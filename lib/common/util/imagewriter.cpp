// qnutil::ImageWriter, its write targets and qnutil::saveImage.
#include "imagewriter.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "exception.h"
#include "magickcore.h"

namespace qnutil {

namespace {

std::string lowerCase(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "%g" in the "C" locale.
std::string shortest(double v) {
    char buf[64];
    // Unlike printf, to_chars ignores the locale, so the decimal sign stays a point. Six
    // significant digits turn 72.0 into "72" and 96.012345 into "96.0123", and 64 characters hold
    // any such number.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

// Releases what the library handed out, whatever way the write ends.
struct MagickScope {
    LockedIMagickCore& core;
    ExceptionInfo exception;
    ImageInfo* options = nullptr;
    ::Image* picture = nullptr;
    void* bytes = nullptr;

    // Initialises the exception before any library call reports into it; the destructor destroys
    // it in turn.
    explicit MagickScope(LockedIMagickCore& c) : core(c) { core.GetExceptionInfo(&exception); }
    ~MagickScope() {
        // The encoded bytes were allocated by the library, so they go back through its own free
        // function rather than delete.
        if (bytes != nullptr) core.MagickFree(bytes);
        if (picture != nullptr) core.DestroyImage(picture);
        if (options != nullptr) core.DestroyImageInfo(options);
        core.DestroyExceptionInfo(&exception);
    }
    MagickScope(const MagickScope&) = delete;
    MagickScope& operator=(const MagickScope&) = delete;
};

// Copies the text with its terminating NUL and does not check the room. The caller must make sure
// that size + 1 characters fit; writeToTarget tests the long file name, and the format names are a
// few letters.
void copyName(char* field, const std::string& text) {
    std::memcpy(field, text.c_str(), text.size() + 1);
}

// Together with the process id it gives each target its own temporary name, even when several
// threads save to the same path. It is atomic for that reason.
std::atomic<unsigned> g_temporaryCounter{0};

}  // namespace

namespace detail {

ImageWriteTarget::ImageWriteTarget(TargetType type, const std::string& imageFormat)
    : type_(type), imageFormat_(imageFormat) {}

ImageWriteTarget::~ImageWriteTarget() = default;

bool ImageWriteTarget::isValid() const {
    return valid_ && ImageWriter::isSupportedImageType(imageFormat_);
}

// Keeps the address of the caller's string, not a copy, so that string has to outlive the target.
// The image format is taken from the path's extension.
ImageWriteTargetFile::ImageWriteTargetFile(const std::string& path)
    : ImageWriteTarget(File, ImageWriter::getImageFileExtension(path)), target_(&path) {}

ImageWriteTargetFile::~ImageWriteTargetFile() = default;

ImageWriteTargetBuffer::ImageWriteTargetBuffer(const std::string& imageFormat) : ImageWriteTarget(Buffer, imageFormat) {}

ImageWriteTargetBuffer::~ImageWriteTargetBuffer() = default;

ImageWriteTargetFileStream::ImageWriteTargetFileStream(const qnbase::UString& path)
    : ImageWriteTargetBuffer(ImageWriter::getImageFileExtension(path)) {
    initTarget(path);
}

ImageWriteTargetFileStream::ImageWriteTargetFileStream(ImageWriteTargetFileStream&& other) noexcept
    : ImageWriteTargetBuffer(other),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      stream_(std::move(other.stream_)) {
    // A moved-from string may still hold text. It is cleared so that the destructor of other does
    // not delete the temporary file that now belongs to this object.
    other.temporary_.clear();
    other.markInvalid();
}

ImageWriteTargetFileStream& ImageWriteTargetFileStream::operator=(ImageWriteTargetFileStream&& other) noexcept {
    if (this == &other) return *this;
    // Any unfinished temporary file of this target is removed first; after the assignment its name
    // would be lost.
    discard();
    ImageWriteTargetBuffer::operator=(other);
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    stream_ = std::move(other.stream_);
    other.temporary_.clear();
    other.markInvalid();
    return *this;
}

ImageWriteTargetFileStream::~ImageWriteTargetFileStream() {
    // Removes a temporary file that was not turned into the target. After a successful write
    // temporary_ is empty and nothing happens.
    discard();
}

void ImageWriteTargetFileStream::initTarget(const qnbase::UString& path) {
    // An unsupported format is turned away before any file is created.
    if (!ImageWriter::isSupportedImageType(getImageFormat())) {
        markInvalid();
        return;
    }
    std::string utf8;
    if (!path.getUtf8Str(utf8)) {
        markInvalid();
        return;
    }
    if (!utf8.empty() && utf8.back() == '\0') utf8.pop_back();
    target_ = utf8;
    // The temporary file lies beside the target, for example out.png.tmp-4711-1, so the final
    // rename stays within one directory and the existing file is untouched until then.
    temporary_ = target_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++g_temporaryCounter);
    stream_.open(temporary_, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!stream_.is_open()) {
        // An empty name means that there is nothing to clean up, so discard will not try to delete
        // a file that was not opened here.
        temporary_.clear();
        markInvalid();
    }
}

void ImageWriteTargetFileStream::discard() {
    if (temporary_.empty()) return;
    if (stream_.is_open()) stream_.close();
    std::remove(temporary_.c_str());
    temporary_.clear();
}

// Completes the save and works once: a successful call closes the stream and clears temporary_, so
// a second call throws. A failure removes the temporary file and leaves the old target in place.
void ImageWriteTargetFileStream::writeToBuffer(const unsigned char* bytes, std::uint64_t count) {
    bool ok = !temporary_.empty() && stream_.is_open();
    if (ok) {
        stream_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        stream_.close();
        // The state is tested after close because buffered data is flushed there, and a full disk
        // may show up only then. The rename comes last, so the target name does not refer to a
        // half-written file.
        ok = !stream_.fail() && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    }
    if (!ok) {
        discard();
        QN_THROW("Output_file_could_not_be_saved", "Export_image", target_);
    }
    temporary_.clear();
}

// Keeps a pointer to the caller's array, which must outlive this target.
ImageWriteTargetArray::ImageWriteTargetArray(qnvec::Vector<unsigned char>& array, const std::string& imageFormat)
    : ImageWriteTargetBuffer(imageFormat), array_(&array) {}

ImageWriteTargetArray::~ImageWriteTargetArray() = default;

void ImageWriteTargetArray::writeToBuffer(const unsigned char* bytes, std::uint64_t count) {
    // Replaces the array's earlier content rather than appending to it. Because it is cleared
    // first, bytes must not point into the array itself.
    array_->clear();
    array_->reserve(count);
    array_->insert(array_->end(), bytes, bytes + count);
}

}  // namespace detail

// Entries must be lower case, because isSupportedImageType lowers its argument before searching
// here.
const qnvec::Vector<std::string> ImageWriter::m_supportedFormats = {"jpg", "jpeg", "bmp", "tiff", "tif", "png", "gif"};

ImageWriter::ImageWriter(const Image& image) : image_(image), map_(toMagickPixelFormat(image.getFormat())) {
    // The pixels go to the library in stored order, so a bottom-to-top image would come out upside
    // down. saveImage turns such an image over first.
    if (image.isBottomToTopRowOrder()) QN_THROW("The ImageWriter only support Top-To-Bottom");
}

// The given format, not the image's own, decides how the pixel bytes are read. No conversion of
// the pixels takes place.
ImageWriter::ImageWriter(const Image& image, Image::Format format) : image_(image), map_(toMagickPixelFormat(format)) {
    if (image.isBottomToTopRowOrder()) QN_THROW("The ImageWriter only support Top-To-Bottom");
}

ImageWriter::~ImageWriter() = default;

std::string ImageWriter::getImageFileExtension(const std::string& name) {
    if (name.size() < 2) return std::string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    // Takes what follows the last dot, without the dot: "a.tar.gz" gives "gz". A name ending in a
    // dot gives an empty string.
    return name.substr(dot + 1);
}

std::string ImageWriter::getImageFileExtension(const qnbase::UString& name) {
    if (name.length() < 2) return std::string();
    // The string is walked from its end, so characters are gathered backwards: "photo.png"
    // collects "gnp", which is reversed to "png" at the dot. A non-ASCII character met before the
    // dot ends the search with an empty result.
    std::string reversed;
    auto it = name.end();
    while (it.prev()) {
        const std::uint32_t cp = *it;
        if (cp == '.') return std::string(reversed.rbegin(), reversed.rend());
        if (cp > 127) return std::string();
        reversed.push_back(static_cast<char>(cp));
    }
    return std::string();
}

bool ImageWriter::isSupportedImageType(std::string type) {
    const std::string lower = lowerCase(std::move(type));
    return std::find(m_supportedFormats.begin(), m_supportedFormats.end(), lower) != m_supportedFormats.end();
}

std::string ImageWriter::getMagickImageFormat(std::string type) {
    // The PNG fallback does not occur in writeToTarget, where the target's format has already been
    // checked.
    if (!isSupportedImageType(type)) return "PNG";
    const std::string upper = upperCase(std::move(type));
    if (upper == "TIF") return "TIFF";
    if (upper == "JPG") return "JPEG";
    return upper;
}

// Names the channels in the order of their bytes in little-endian memory. An A8B8G8R8 word has red
// in its low byte, so it is stored as red, green, blue, alpha and reads as "RGBA".
std::string ImageWriter::toMagickPixelFormat(Image::Format format) {
    switch (format) {
    case Image::A8B8G8R8:
        return "RGBA";
    case Image::A8R8G8B8:
        return "BGRA";
    default:
        return "ABGR";
    }
}

// Returns false if the target or the image is not valid, and throws if the library reports a
// problem. All library work happens under the lock, while the target decides whether the result
// goes to a file or through writeToBuffer.
bool ImageWriter::writeToTarget(ImageWriteTarget& target) const {
    if (!target.isValid()) return false;
    // No picture can be made of an empty area (and the library leaks on the attempt).
    if (!image_.isValid()) return false;
    std::string fileName;
    if (target.getType() == ImageWriteTarget::File) {
        const auto& path = static_cast<const ImageWriteTargetFile&>(target).getTarget();
        // The explicit format keeps the library from reading a prefix or a pipe in the path.
        fileName = getMagickImageFormat(target.getImageFormat()) + ":" + path;
        // Being strictly shorter than MaxTextExtent leaves room for the NUL that copyName adds. A
        // NUL within the path would cut the name short and write to a different file.
        if (fileName.size() >= MaxTextExtent || path.find('\0') != std::string::npos)
            QN_THROW("Output_file_could_not_be_saved", "Export_image", path);
    }
    // The library reads width x height contiguous words.
    std::unique_ptr<Image> contiguous;
    const Image* source = &image_;
    if (image_.getImageBufferWidth() != image_.getWidth()) {
        contiguous = std::make_unique<Image>(image_);
        source = contiguous.get();
    }

    auto core = qnbase::getMagickCore()->lock();
    bool result = false;
    // Failures are just noted inside the block. The report and the exception follow after
    // MagickScope has released the library's objects.
    bool failed = false;
    {
        MagickScope m(*core);
        m.options = core->CloneImageInfo(nullptr);
        m.picture = core->ConstituteImage(static_cast<unsigned long>(source->getWidth()),
                                          static_cast<unsigned long>(source->getHeight()), map_.c_str(), CharPixel,
                                          source->getImageBuffer(), &m.exception);
        if (m.exception.severity != UndefinedException) {
            core->CatchException(&m.exception);
            failed = true;
        } else if (m.picture != nullptr && m.options != nullptr) {
            const double res = source->getResolution();
            // Gives text such as "96x96". The resolution is set on both the options and the
            // picture, with inches as the unit.
            const std::string density = shortest(res) + "x" + shortest(res);
            m.options->units = PixelsPerInchResolution;
            // The library returns a newly allocated string, which then belongs to the options and
            // is freed along with them.
            m.options->density = core->GetPageGeometry(density.c_str());
            m.picture->units = PixelsPerInchResolution;
            m.picture->x_resolution = res;
            m.picture->y_resolution = res;
            m.picture->depth = 8;
            // With the alpha channel to be removed, the picture is marked as having none; the
            // pixel values themselves are not altered.
            m.picture->matte = target.getRemoveAlphaChannel() ? MagickFalse : MagickTrue;
            core->SetImageAttribute(m.picture, "Label", target.getLabel().c_str());
            // A level of 0 means that none was chosen and keeps the library's default quality.
            if (target.getCompressQualityLevel() != 0)
                m.options->quality = static_cast<unsigned long>(target.getCompressQualityLevel());
            if (target.getType() == ImageWriteTarget::File) {
                copyName(m.picture->filename, fileName);
                const unsigned ok = core->WriteImage(m.options, m.picture);
                // WriteImage records its problems in the picture's own exception, so that one is
                // examined here instead of m.exception.
                if (m.picture->exception.severity != UndefinedException) {
                    core->CatchException(&m.picture->exception);
                    failed = true;
                } else {
                    result = ok == 1;
                }
            } else {
                const std::string magick = getMagickImageFormat(target.getImageFormat());
                // In memory there is no file name to tell the format, so both the picture and the
                // options name it for ImageToBlob.
                copyName(m.picture->magick, magick);
                copyName(m.options->magick, magick);
                std::size_t length = 0;
                m.bytes = core->ImageToBlob(m.options, m.picture, &length, &m.exception);
                result = m.bytes != nullptr;
                if (m.exception.severity != UndefinedException) {
                    core->CatchException(&m.exception);
                    result = false;
                    failed = true;
                }
                // The target receives the data only after an encoding without any reported
                // condition. writeToBuffer may throw; MagickScope then still frees the bytes.
                if (m.bytes != nullptr && length != 0 && result)
                    static_cast<ImageWriteTargetBuffer&>(target).writeToBuffer(static_cast<unsigned char*>(m.bytes),
                                                                              length);
            }
        }
    }
    if (failed) {
        qnbase::getMagickCore()->reportEnvironment();
        if (target.getType() == ImageWriteTarget::File)
            QN_THROW("Output_file_could_not_be_saved", "Export_image",
                     static_cast<const ImageWriteTargetFile&>(target).getTarget());
        QN_THROW("Failed_to_write_image_target", "Export_image",
                 std::string("Image_library_internal_error_or_unsupported_image_target"));
    }
    return result;
}

bool saveImage(const Image& image, const std::string& path, bool removeAlpha) {
    std::unique_ptr<Image> upright;
    const Image* source = &image;
    if (image.isBottomToTopRowOrder()) {
        upright = std::make_unique<Image>(image.getWidth(), image.getHeight(), image.getFormat(), image.getResolution(),
                                          false);
        // fill sees opposite row orders and copies the rows reversed. upright has the same size,
        // so it is fully covered, and it lives until the write is done.
        upright->fill(image);
        source = upright.get();
    }
    ImageWriter writer(*source);
    ImageWriteTargetFile target(path);
    target.setRemoveAlphaChannel(removeAlpha);
    return writer.writeToTarget(target);
}

}  // namespace qnutil
