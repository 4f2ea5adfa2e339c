// qnutil::WebmAnimationWriter, which encodes a list of frame files into a VP8 or VP9 WebM file
// through the encoder library tvwebm, and qnutil::WebmOptions, its settings.
#pragma once

#include <functional>
#include <string>

#include "qnvecalloc.h"
#include "tvutil_export.h"
#include "ustring.h"
#include "webmrecord.h"

namespace qnutil {

// What the caller asks of one WebM export; values outside a field's range fall back as stated.
struct WebmOptions {
    const qnbase::UString* outputPath = nullptr;  // the output file
    std::string codec;             // exactly "vp8" selects VP8, anything else VP9
    int profile = 0;               // 0-3, else 1 for VP9 and 0 for VP8
    int width = 0;                 // frame width, at least 1
    int height = 0;                // frame height, at least 1
    float frameRate = 0.0f;        // frames per second, above 0
    int passes = 0;                // 1, else 2
    int deadlineMode = 0;          // 0 real time, 1 good, else 2 best quality
    int autoAltRef = 0;            // 1 enables alternate reference frames
    int lossless = 0;              // VP9: 1 lossless (quantizers 0-0)
    int targetBitrate = 0;         // kbit/s; 0 keeps the encoder's default
    int colorSpace = 0;            // 0-3 (BT.601/BT.709, studio/full range), else by codec and width
    int rateControlMode = 0;       // 0 variable, 1 constant, 2 constrained quality, else 0
    int ratePercent = 0;           // at most 100; negative counts as 100
    int cqLevel = 0;               // quality level with rate-control mode 2
    int frameParallelDecoding = 0; // VP9: -1 when several threads, 0 or negative off, positive on
    float sharpnessFactor = 0.0f;  // 1 softest (sharpness 0) to 0 (sharpness 7)
    int noiseSensitivity = 0;      // VP8 0-4, VP9 0 or 1
    int threads = 0;               // -1 all available threads; brought into 1-32
    int spare = 0;                 // not read
    int tileColumns = 0;           // VP9 log2 of tile columns; negative: from the thread count
    int lagInFrames = 0;           // with 2 passes, at most 25 (negative counts as 25)
    float qualityFactor = 0.0f;    // 0 slowest to 1 fastest encoding speed
    int autoKeyframes = 0;         // 1 places key frames automatically
    float factorA = 0.0f;
    float factorB = 0.0f;
    float factorC = 0.0f;
};

// Progress of an export: (pass, number of passes, frames done in this pass, number of frames);
// 0 goes on, any other value stops the export.
using WebmProgressFunction = std::function<int(unsigned int, unsigned int, unsigned int, unsigned int)>;

// Encodes frame files (image files of the size given in the options, in frame order) into one
// WebM file. Keeps a reference to the caller's list, which must outlive the writer. The encoder
// pulls each frame through createImage, which takes the imaging library's lock per frame.
class TVUTIL_API WebmAnimationWriter {
public:
    explicit WebmAnimationWriter(const qnvec::Vector<std::string>& fileNames);

    // True when the file was written. False without loading the encoder when fewer than 2
    // frames are listed, the output path is empty or not encodable, or a size or the frame
    // rate is out of range; false with a trace-log line (level error, module "util") when the
    // encoder fails, leaving an existing file at the output path unchanged; a frame file that
    // cannot be read or is not of the options' width and height is such a failure ("invalid
    // input"), met before that frame is encoded. Frames are decoded through the imaging
    // library, which must be loaded. A missing encoder library throws the
    // QnLib keys ("File_not_found", "Failed_to_load_library", "Symbol_not_found").
    bool write(const WebmOptions& options);
    // As write(options), reporting progress to progress; a progress function that throws stops
    // the export.
    bool write(const WebmOptions& options, const WebmProgressFunction& progress);

    // Frame number index as R8G8B8A8 words into buffer; false when the buffer's address or
    // size is 0, the index is not listed, the file cannot be read or does not fit the buffer,
    // and, while write runs, when the file is not of the options' width and height (the
    // encoder then gives up with "invalid input" before that frame is encoded).
    bool getFrame(unsigned int index, webm_image_t buffer) const;

private:
    bool writeImpl(const WebmOptions& options, void* data, WebmProgressCallback callback);

    const qnvec::Vector<std::string>& fileNames_;
    // The size every frame must have while write runs; 0 otherwise.
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

}  // namespace qnutil
