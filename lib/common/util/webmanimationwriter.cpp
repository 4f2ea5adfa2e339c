// qnutil::WebmAnimationWriter: the mapping of WebmOptions to the encoder's records and the
// frame and progress callbacks that tvwebm calls.
#include "webmanimationwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "exception.h"
#include "imagereader.h"
#include "threadcount.h"
#include "utillog.h"
#include "webmcore.h"

namespace qnutil {

namespace {

// The records handed to the encoder; the export record points into the others.
struct WebmRecords {
    // The export record keeps this string's c_str(), so the string must neither change nor move
    // once makeRecords has filled the record.
    std::string outputPath;
    WebmFrameSource frames{};
    WebmEncoderSettings settings{};
    WebmRateRecord rate{};
    WebmKeyframeRecord keyframe{};
    WebmFactorRecord factor{};
    // controls points at this vector's storage; adding a pair after that pointer is taken could
    // leave it dangling.
    qnvec::Vector<WebmControlPair> pairs;
    WebmControlList controls{};
    WebmProgressRecord progress{};
    WebmExportRecord record{};
};

// Recovers the writer from the context pointer that makeRecords stored in the frame source.
// Exceptions from getFrame end here as "not delivered", so none unwinds through the encoder that
// made the call.
int frameCallback(unsigned int index, webm_image_t* image, void* context) {
    if (context == nullptr || image == nullptr || image->data == nullptr || image->size == 0)
        return WEBM_FRAME_NOT_DELIVERED;
    try {
        return static_cast<const WebmAnimationWriter*>(context)->getFrame(index, *image) ? 0
                                                                                         : WEBM_FRAME_NOT_DELIVERED;
    } catch (...) {
        return WEBM_FRAME_NOT_DELIVERED;
    }
}

// Here data is the address of the caller's progress function, passed down by write. Without a
// usable function the result is 0; an exception is turned into 1 rather than passed on to the
// encoder.
int progressWrapper(unsigned int pass, unsigned int passes, unsigned int done, unsigned int frames, void* data) {
    const auto* progress = static_cast<const WebmProgressFunction*>(data);
    if (progress == nullptr || !*progress) return 0;
    try {
        return (*progress)(pass, passes, done, frames);
    } catch (...) {
        return 1;
    }
}

// int(x) (truncated toward zero) of the speed and sharpness steps, at most top; a negative
// result counts as top.
int truncatedStep(double x, int top) {
    // NaN and out-of-range values are caught before the cast, which would be undefined for them.
    // Values between -1 and 0 still truncate to 0: with top 5, a quality factor of 1.125 gives
    // -0.625 and so 0, while 1.25 gives -1.25 and so 5.
    if (std::isnan(x) || x >= top || x <= -1.0) return top;
    return static_cast<int>(x);
}

// The records for options; false for options that cannot be encoded.
bool makeRecords(const WebmOptions& o, std::size_t frameCount, const void* writer, void* data,
                 WebmProgressCallback callback, WebmRecords& r) {
    if (o.outputPath == nullptr || o.outputPath->getNoOfCodeUnits() == 0) return false;
    if (!o.outputPath->getUtf8Str(r.outputPath)) return false;
    // Drops one trailing NUL if the conversion left it in the string; a path that held nothing
    // else is then refused by the next check.
    if (!r.outputPath.empty() && r.outputPath.back() == '\0') r.outputPath.pop_back();
    if (r.outputPath.empty()) return false;
    // The negated comparison also refuses a NaN frame rate, which "frameRate <= 0" would let
    // through.
    if (o.width < 1 || o.height < 1 || !(o.frameRate > 0.0f)) return false;

    // Every codec string except exactly "vp8" selects VP9, including an empty or misspelt one.
    const bool vp9 = o.codec != "vp8";
    const int profile = o.profile >= 0 && o.profile <= 3 ? o.profile : vp9 ? 1 : 0;
    const int passes = o.passes == 1 ? 1 : 2;
    const int deadline = o.deadlineMode == 0 || o.deadlineMode == 1 ? o.deadlineMode : 2;
    // An out-of-range value picks a default: 0 for VP8, and for VP9 1 below a width of 700,
    // otherwise 3. A 640 wide VP9 animation gets 1, a 1280 wide one 3.
    const int colorSpace = o.colorSpace >= 0 && o.colorSpace <= 3 ? o.colorSpace : !vp9 ? 0 : o.width < 700 ? 1 : 3;
    const int rateMode = o.rateControlMode >= 0 && o.rateControlMode <= 2 ? o.rateControlMode : 0;
    // One-pass encoding always uses 0; with two passes a negative value means 25, which is also
    // the upper limit.
    const int lag = passes == 2 ? (o.lagInFrames < 0 ? 25 : std::min(o.lagInFrames, 25)) : 0;
    const bool losslessRange = vp9 && o.lossless == 1;
    const int minQuantizer = losslessRange ? 0 : 4;
    const int maxQuantizer = losslessRange ? 0 : 63;

    int threads = o.threads == -1 ? MAXAVAILABLETHREADS() : o.threads;
    // The minimum of 1 also covers zero and negative settings other than -1.
    threads = threads < 2 ? 1 : std::min(threads, 32);

    auto& pairs = r.pairs;
    pairs.clear();
    if (o.autoAltRef == 1) pairs.push_back({14, 1});
    // Deadline mode 2 sends no speed pair. For a quality factor of 0.5, mode 1 gives 2.5, cut to
    // 2, and mode 0 gives 7.5, cut to 7.
    if (deadline == 0 || deadline == 1) {
        const int top = deadline == 1 ? 5 : 15;
        pairs.push_back({13, truncatedStep((1.0 - static_cast<double>(o.qualityFactor)) * top, top)});
    }
    if (vp9) {
        // Pairs 45 and 50 together encode the colour space: 0 becomes (1, 0), 1 becomes (1, 1), 2
        // becomes (2, 0) and 3 becomes (2, 1).
        pairs.push_back({45, colorSpace > 1 ? 2 : 1});
        pairs.push_back({50, colorSpace == 1 || colorSpace == 3 ? 1 : 0});
    }
    if (rateMode == 2) {
        // The unsigned conversion turns a negative level into a huge number, so -1 ends at the
        // maximum, 63, not the minimum. A level of 2 is raised to 4; in the lossless range both
        // limits are 0.
        auto cq = static_cast<unsigned int>(o.cqLevel);
        cq = std::max(cq, static_cast<unsigned int>(minQuantizer));
        cq = std::min(cq, static_cast<unsigned int>(maxQuantizer));
        pairs.push_back({25, static_cast<std::int32_t>(cq)});
    }
    if (vp9) pairs.push_back({32, o.lossless != 0 ? 1 : 0});
    // This block can change threads, so it has to run before pair 35 and the settings record read
    // the value.
    if (vp9 && threads > 1) {
        auto t = o.tileColumns >= 0 ? static_cast<unsigned int>(o.tileColumns)
                                    : static_cast<unsigned int>(std::log(static_cast<double>(threads)) / std::log(2.0));
        const auto width = static_cast<unsigned int>(o.width);
        t = std::max(t, width / 4096);
        // The upper width limit is applied last and so wins. With 8 threads and no tile setting t
        // starts at 3; a width of 640 allows 640 / 256 = 2, so t becomes 2.
        t = std::min(t, width / 256);
        threads = static_cast<int>(std::min(static_cast<unsigned int>(threads), t * t));
        pairs.push_back({33, static_cast<std::int32_t>(t)});
    }
    if (vp9) {
        const int fpd = o.frameParallelDecoding;
        // -1 follows the final thread count; any other negative value counts as off.
        pairs.push_back({35, fpd == -1 ? (threads > 1 ? 1 : 0) : fpd > 0 ? 1 : 0});
    }
    // The scale is inverted: factor 1 gives 0, factor 0 gives 7, and 0.5 gives 3.5, cut to 3.
    pairs.push_back({16, truncatedStep((1.0 - static_cast<double>(o.sharpnessFactor)) * 7, 7)});
    if (vp9)
        pairs.push_back({38, o.noiseSensitivity == 1 ? 1 : 0});
    else
        pairs.push_back({15, o.noiseSensitivity >= 0 && o.noiseSensitivity <= 4 ? o.noiseSensitivity : 0});

    r.rate = {rateMode, 0, 0, 0, o.targetBitrate, o.ratePercent < 0 ? 100 : std::min(o.ratePercent, 100), 0, 400};
    r.keyframe = {o.autoKeyframes == 1 ? 1 : 0, 0, 128};
    // One positive factor is enough to set the leading flag; each factor is followed by its half,
    // so 2 is stored as 2 and 1.
    r.factor = {o.factorA > 0 || o.factorB > 0 || o.factorC > 0 ? 1 : 0,
                o.factorA, o.factorA * 0.5f, o.factorB, o.factorB * 0.5f, o.factorC, o.factorC * 0.5f};
    // Taken only after the last push_back, since growth of the vector may move its data.
    r.controls = {pairs.data(), static_cast<std::int32_t>(pairs.size()), 0};

    WebmEncoderSettings& s = r.settings;
    s.codec = vp9 ? 1 : 0;
    s.passes = passes;
    s.deadlineMode = deadline;
    s.minQuantizer = minQuantizer;
    s.maxQuantizer = maxQuantizer;
    s.profile = profile;
    s.threads = threads;
    s.lagInFrames = lag;
    // Rate mode 1 is reported as 0 here; the rate record still carries the real mode.
    s.qualityMode = rateMode == 2 ? 2 : 0;
    s.rate = &r.rate;
    s.controls = &r.controls;
    s.keyframe = &r.keyframe;
    s.reserved64 = 0;
    s.colorSpace = colorSpace;
    s.factor = &r.factor;

    // The const_cast only fits the record's void pointer; frameCallback casts back to a const
    // writer before using it.
    r.frames = {0, static_cast<std::int32_t>(frameCount), 0, const_cast<void*>(writer), &frameCallback};
    r.progress = {data, callback};
    r.record = {r.outputPath.c_str(), o.width, o.height, o.frameRate, 0, &r.frames, &r.settings, &r.progress};
    return true;
}

void logResult(int code) {
    switch (code) {
    case WEBM_OK:
    // A stopped export logs nothing, yet writeImpl still returns false for it.
    case WEBM_STOPPED:
        return;
    case WEBM_INVALID_INPUT:
        QN_UTIL_TRACE(error, "Webm animation export failed due to invalid input.");
        return;
    case WEBM_MEMORY:
        QN_UTIL_TRACE(error, "Webm animation export memory allocation failure.");
        return;
    case WEBM_CLEANUP:
        QN_UTIL_TRACE(error, "Webm animation export failed to cleanup encoder context properly.");
        return;
    case WEBM_CONFIG:
        QN_UTIL_TRACE(error, "Webm animation export encoder config error.");
        return;
    case WEBM_CONTROL:
        QN_UTIL_TRACE(error, "Webm animation export encoder control option error.");
        return;
    case WEBM_FILE:
        QN_UTIL_TRACE(error, "Webm animation export file error.");
        return;
    case WEBM_ENCODER:
        QN_UTIL_TRACE(error, "Webm animation export LibVpx error.");
        return;
    case WEBM_MUXER:
        QN_UTIL_TRACE(error, "Webm animation export LibWebm error.");
        return;
    default:
        QN_UTIL_TRACE(error, "Webm animation export unknown error.");
        return;
    }
}

}  // namespace

WebmAnimationWriter::WebmAnimationWriter(const qnvec::Vector<std::string>& fileNames) : fileNames_(fileNames) {}

bool WebmAnimationWriter::write(const WebmOptions& options) {
    return writeImpl(options, nullptr, nullptr);
}

bool WebmAnimationWriter::write(const WebmOptions& options, const WebmProgressFunction& progress) {
    // Passing the address is enough because the export finishes before write returns;
    // progressWrapper reads it back as const.
    return writeImpl(options, const_cast<WebmProgressFunction*>(&progress), &progressWrapper);
}

// The image descriptor is copied, but its data pointer still leads to the caller's memory, which
// is where the pixels are written.
bool WebmAnimationWriter::getFrame(unsigned int index, webm_image_t buffer) const {
    if (buffer.data == nullptr || buffer.size == 0 || index >= fileNames_.size()) return false;
    const auto reader = ImageReader::create(fileNames_[index]);
    if (!reader) return false;
    // The encoder takes the words row by row at the animation's width: a frame of any other
    // size would come out sheared or cut.
    if (frameWidth_ > 0 && (reader->getWidth() != frameWidth_ || reader->getHeight() != frameHeight_)) return false;
    // The size is computed in 64 bits: a 40000 by 40000 frame needs 6.4 billion bytes, which would
    // overflow 32 bits.
    const auto w = static_cast<std::uint64_t>(reader->getWidth());
    const auto h = static_cast<std::uint64_t>(reader->getHeight());
    if (buffer.size < w * h * 4) return false;
    return reader->extractPixels(0, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), "ABGR", 0,
                                 buffer.data);
}

bool WebmAnimationWriter::writeImpl(const WebmOptions& options, void* data, WebmProgressCallback callback) {
    if (fileNames_.size() < 2) return false;
    WebmRecords records;
    if (!makeRecords(options, fileNames_.size(), this, data, callback, records)) return false;
    const qnbase::WebmCoreFunctions entry = qnbase::getWebmCore()->functions();
    // The size must be set before the export, because getFrame compares each image with it during
    // the call. It is state of the writer, so one writer serves one export at a time; the 0
    // restored afterwards switches the comparison off.
    frameWidth_ = options.width;
    frameHeight_ = options.height;
    const int code = entry.exportWebmAnimation(&records.record);
    frameWidth_ = 0;
    frameHeight_ = 0;
    logResult(code);
    return code == WEBM_OK;
}

}  // namespace qnutil
