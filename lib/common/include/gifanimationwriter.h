// qnutil::GifAnimationWriter, which joins a list of frame image files into one animated file
// (normally a GIF) through the imaging library.
#pragma once

#include <string>

#include "qnvecalloc.h"
#include "tvutil_export.h"

namespace qnutil {

// Joins frame files (narrow UTF-8 paths, in frame order) into one multi-image file. Keeps a
// reference to the caller's list, which must outlive the writer and its copies.
class TVUTIL_API GifAnimationWriter {
public:
    // Label "Tavrel", delay 50 hundredths of a second.
    explicit GifAnimationWriter(const qnvec::Vector<std::string>& fileNames);
    GifAnimationWriter(const GifAnimationWriter& other) = default;
    GifAnimationWriter(GifAnimationWriter&& other) = default;

    // Hundredths of a second between frames; values below 1 are ignored.
    void setDelay(int delay);
    // The "Label" attribute of the first frame.
    void setLabel(const std::string& label);

    // Reads every frame (each file read into memory and decoded by content) and writes them
    // into path as the format of its extension (jpg, jpeg, bmp, tiff, tif, png, gif), each
    // frame with the delay, the label on the first, holding the imaging library's lock
    // throughout. False without touching the library for an empty list, an empty path or a
    // path without a supported extension; false when no frame was read or the library writes
    // nothing without reporting an error; true when written. Throws "The image library has
    // not been initialized." before the library is loaded, and "Failed_to_create_animation"
    // ("Export_animation" = path) for a path too long for the library, a frame that cannot be
    // read or decoded (nothing is written then) and a failed write, the last two after the
    // library's environment lines on standard error.
    bool writeToFile(const std::string& path);

private:
    std::string label_;
    const qnvec::Vector<std::string>& fileNames_;
    int delay_;
};

}  // namespace qnutil
