// qnutil::ImageWriter, which encodes an image through GraphicsMagick, its write targets (a file
// named by path, a file written through a stream, a byte array) and qnutil::saveImage.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "image.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"
#include "ustring.h"

namespace qnutil {

namespace detail {

// Where an encoded image goes and how: the type name (file extension) that selects the
// encoder, the "Label" attribute, alpha and quality. Valid while its valid flag is set and its
// type is one of the supported ones.
class TVUTIL_API ImageWriteTarget {
public:
    enum TargetType : int { File = 0, Buffer = 1 };

    virtual ~ImageWriteTarget();

    bool isValid() const;
    TargetType getType() const { return type_; }
    const std::string& getLabel() const { return label_; }
    void setLabel(const std::string& label) { label_ = label; }
    const std::string& getImageFormat() const { return imageFormat_; }
    // 0: the library's default quality; otherwise its quality setting (e.g. 1-100 for JPEG).
    int getCompressQualityLevel() const { return compressQualityLevel_; }
    void setCompressQualityLevel(int level) { compressQualityLevel_ = level; }
    // True: the image is written without an alpha channel.
    bool getRemoveAlphaChannel() const { return removeAlphaChannel_; }
    void setRemoveAlphaChannel(bool remove) { removeAlphaChannel_ = remove; }

protected:
    ImageWriteTarget(TargetType type, const std::string& imageFormat);
    ImageWriteTarget(const ImageWriteTarget& other) = default;
    ImageWriteTarget& operator=(const ImageWriteTarget& other) = default;
    void markInvalid() { valid_ = false; }

private:
    bool valid_ = true;
    TargetType type_;
    bool removeAlphaChannel_ = false;
    int compressQualityLevel_ = 0;
    std::string imageFormat_;
    std::string label_ = "Tavrel";
};

// A file that the library writes itself, named by path (UTF-8). The type is the path's
// extension. Keeps a reference to the caller's path, which must outlive the target.
class TVUTIL_API ImageWriteTargetFile : public ImageWriteTarget {
public:
    explicit ImageWriteTargetFile(const std::string& path);
    ImageWriteTargetFile(const ImageWriteTargetFile& other) = default;
    ~ImageWriteTargetFile() override;
    const std::string& getTarget() const { return *target_; }

private:
    const std::string* target_;
};

// A target that receives the encoded bytes through writeToBuffer.
class TVUTIL_API ImageWriteTargetBuffer : public ImageWriteTarget {
public:
    explicit ImageWriteTargetBuffer(const std::string& imageFormat);
    ~ImageWriteTargetBuffer() override;
    // Receives the whole encoded file once; failures throw qnbase::Exception.
    virtual void writeToBuffer(const unsigned char* bytes, std::uint64_t count) = 0;

protected:
    ImageWriteTargetBuffer(const ImageWriteTargetBuffer& other) = default;
    ImageWriteTargetBuffer& operator=(const ImageWriteTargetBuffer& other) = default;
};

// A file named by a UTF-16 path, of the type given by its extension. The bytes go to a
// temporary file beside the target, opened at construction (a target whose temporary file
// cannot be made is invalid), and replace the target by a rename once written: a failed
// encode leaves an existing file unchanged and makes none. The temporary file is removed when
// the target goes unused. Moves take over the temporary file; not copyable.
class TVUTIL_API ImageWriteTargetFileStream : public ImageWriteTargetBuffer {
public:
    explicit ImageWriteTargetFileStream(const qnbase::UString& path);
    ImageWriteTargetFileStream(ImageWriteTargetFileStream&& other) noexcept;
    ImageWriteTargetFileStream& operator=(ImageWriteTargetFileStream&& other) noexcept;
    ~ImageWriteTargetFileStream() override;

    // Writes the bytes to the temporary file and renames it over the target; throws
    // "Output_file_could_not_be_saved" (file "imagewriter", "Export_image" = the path) when
    // writing or renaming fails, leaving the target as it was.
    void writeToBuffer(const unsigned char* bytes, std::uint64_t count) override;

private:
    void initTarget(const qnbase::UString& path);
    void discard();

    std::string target_;
    std::string temporary_;
    std::ofstream stream_;
};

// A caller's byte array, which receives exactly the encoded file (its contents replaced). Keeps
// a reference to the array, which must outlive the target.
class TVUTIL_API ImageWriteTargetArray : public ImageWriteTargetBuffer {
public:
    ImageWriteTargetArray(qnvec::Vector<unsigned char>& array, const std::string& imageFormat);
    ImageWriteTargetArray(const ImageWriteTargetArray& other) = default;
    ~ImageWriteTargetArray() override;
    void writeToBuffer(const unsigned char* bytes, std::uint64_t count) override;

private:
    qnvec::Vector<unsigned char>* array_;
};

}  // namespace detail

using detail::ImageWriteTarget;
using detail::ImageWriteTargetArray;
using detail::ImageWriteTargetBuffer;
using detail::ImageWriteTargetFile;
using detail::ImageWriteTargetFileStream;

// Encodes one top-to-bottom image, 8 bits a channel with alpha, through the imaging library.
// Keeps a reference to the image, which must outlive the writer. An image whose stride is not
// its width is passed with its rows copied together.
class TVUTIL_API ImageWriter {
public:
    // Throws "The ImageWriter only support Top-To-Bottom" (file "imagewriter") for a
    // bottom-to-top image.
    explicit ImageWriter(const Image& image);
    ~ImageWriter();
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // False without touching the library when the target is invalid or the image has no
    // pixels (zero area), and when the library
    // makes no picture or writes nothing without reporting an error; true when written. With
    // the library's lock held. Throws "The image library has not been initialized."; a file
    // target whose path is too long for the library, or one the library fails to write, throws
    // "Output_file_could_not_be_saved" ("Export_image" = the path); a failed encode for a
    // buffer target throws "Failed_to_write_image_target" ("Export_image" =
    // "Image_library_internal_error_or_unsupported_image_target"). Library failures first write
    // the library's environment to standard error. A file target is written as the format of
    // its extension ("PNG:" + path), so the library reads no prefix or pipe in the path.
    bool writeToTarget(ImageWriteTarget& target) const;

    // The text after the last '.'; empty for a name shorter than 2 characters or without '.'.
    static std::string getImageFileExtension(const std::string& name);
    // The same over code points; empty also when a code point above 127 follows the last '.'.
    static std::string getImageFileExtension(const qnbase::UString& name);
    // Whether the lower-cased type is jpg, jpeg, bmp, tiff, tif, png or gif.
    static bool isSupportedImageType(std::string type);
    // The library's format name: the upper-cased type ("TIF" -> "TIFF", "JPG" -> "JPEG");
    // "PNG" for an unsupported type.
    static std::string getMagickImageFormat(std::string type);
    // The library's map string of a pixel format: "RGBA", "BGRA", else "ABGR".
    static std::string toMagickPixelFormat(Image::Format format);

private:
    ImageWriter(const Image& image, Image::Format format);

    // The supported type names in lower case, fixed at load.
    static const qnvec::Vector<std::string> m_supportedFormats;

    const Image& image_;
    std::string map_;
};

// Writes the image (upright, copying a bottom-to-top one) to path as the type of its
// extension; the result and failures are those of ImageWriter::writeToTarget.
TVUTIL_API bool saveImage(const Image& image, const std::string& path, bool removeAlpha);

}  // namespace qnutil
