// The records through which the WebM encoder library tvwebm receives an animation export: the
// export record, the frame source, the encoder settings and their sub-records, with fixed byte
// layouts (64-bit, little-endian) shared by the caller and the library.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// A frame buffer handed in by the encoder: the caller writes width x height R8G8B8A8 words
// (bytes in memory: alpha, blue, green, red), rows from the top.
struct webm_image_t {
    void* data;
    std::uint64_t size;  // bytes
};

// Fills image with frame number index; 0 when the frame was delivered, 10 otherwise.
using WebmFrameCallback = int (*)(unsigned int index, webm_image_t* image, void* context);
// Progress of an export: (pass, number of passes, frames done in this pass, number of frames)
// and the caller's data; 0 lets the export go on, any other value stops it (result code 1).
using WebmProgressCallback = int (*)(unsigned int pass, unsigned int passes, unsigned int done,
                                     unsigned int frames, void* data);

struct WebmFrameSource {
    std::uint64_t reserved;  // 0
    std::int32_t frameCount;
    std::int32_t unused;
    void* context;
    WebmFrameCallback getFrame;
};

struct WebmProgressRecord {
    void* data;                     // null when no callback was given
    WebmProgressCallback callback;  // null when none was given
};

// Rate control: endUsage 0 variable, 1 constant, 2 constrained quality; bitrate in kbit/s;
// biasPercent 0-100 (two-pass variable-rate bias); the section limits in percent.
struct WebmRateRecord {
    std::int32_t endUsage;
    std::int32_t dropFrameThreshold;
    std::int32_t resizeAllowed;
    std::int32_t reserved;
    std::int32_t targetBitrate;
    std::int32_t biasPercent;
    std::int32_t minSectionPercent;
    std::int32_t maxSectionPercent;
};

// Key frames: mode 1 places them automatically, 0 at fixed distances; distances in frames.
struct WebmKeyframeRecord {
    std::int32_t mode;
    std::int32_t minDistance;
    std::int32_t maxDistance;
};

struct WebmFactorRecord {
    std::int32_t enabled;  // 1 when any of a, b, c is above 0
    float a;
    float aHalf;
    float b;
    float bHalf;
    float c;
    float cHalf;
};

// One encoder control: identifier in the VP8/VP9 encoder interface's numbering, and value.
struct WebmControlPair {
    std::int32_t id;
    std::int32_t value;
};

struct WebmControlList {
    WebmControlPair* pairs;
    std::int32_t count;
    std::int32_t unused;
};

struct WebmEncoderSettings {
    std::int32_t codec;         // 0 VP8, 1 VP9
    std::int32_t passes;        // 1 or 2
    std::int32_t deadlineMode;  // 0 real time, 1 good quality, 2 best quality
    std::int32_t minQuantizer;  // 0-63
    std::int32_t maxQuantizer;  // 0-63
    std::int32_t profile;       // 0-3
    std::int32_t threads;
    std::int32_t lagInFrames;
    std::int32_t qualityMode;   // 2 with constrained-quality rate control, else 0
    std::int32_t unused36;
    WebmRateRecord* rate;
    WebmControlList* controls;
    WebmKeyframeRecord* keyframe;
    std::int32_t reserved64;    // 0
    // 0 BT.601 studio range, 1 BT.601 full range, 2 BT.709 studio range, 3 BT.709 full range.
    std::int32_t colorSpace;
    WebmFactorRecord* factor;
};

struct WebmExportRecord {
    const char* outputPath;  // UTF-8, zero-terminated
    std::int32_t width;
    std::int32_t height;
    float frameRate;  // frames per second
    std::int32_t unused20;
    WebmFrameSource* frames;
    WebmEncoderSettings* settings;
    WebmProgressRecord* progress;
};

// Result codes of export_webm_animation.
enum WebmResult : int {
    WEBM_OK = 0,
    WEBM_STOPPED = 1,          // stopped by the progress callback
    WEBM_INVALID_INPUT = 2,    // a record, a setting or a frame that cannot be used
    WEBM_MEMORY = 3,
    WEBM_CLEANUP = 4,          // the encoder context could not be released
    WEBM_CONFIG = 5,           // the encoder refused its configuration
    WEBM_CONTROL = 6,          // an unknown control or one the encoder refused
    WEBM_FILE = 7,             // the output file could not be written
    WEBM_ENCODER = 8,          // the encoder failed on a frame
    WEBM_MUXER = 9,            // the container could not be written
};

// Frame callback answer for a frame that was not delivered.
constexpr int WEBM_FRAME_NOT_DELIVERED = 10;

using WebmExportFunction = int (*)(WebmExportRecord* record);
using WebmSetFlagFunction = int (*)(int flag, int value);

}  // extern "C"

static_assert(sizeof(webm_image_t) == 16);
static_assert(offsetof(WebmFrameSource, frameCount) == 8 && offsetof(WebmFrameSource, context) == 16 &&
              offsetof(WebmFrameSource, getFrame) == 24);
static_assert(offsetof(WebmProgressRecord, callback) == 8);
static_assert(sizeof(WebmRateRecord) == 32 && sizeof(WebmKeyframeRecord) == 12 && sizeof(WebmFactorRecord) == 28);
static_assert(offsetof(WebmControlList, count) == 8 && sizeof(WebmControlPair) == 8);
static_assert(offsetof(WebmEncoderSettings, lagInFrames) == 28 && offsetof(WebmEncoderSettings, qualityMode) == 32 &&
              offsetof(WebmEncoderSettings, rate) == 40 && offsetof(WebmEncoderSettings, controls) == 48 &&
              offsetof(WebmEncoderSettings, keyframe) == 56 && offsetof(WebmEncoderSettings, reserved64) == 64 &&
              offsetof(WebmEncoderSettings, colorSpace) == 68 && offsetof(WebmEncoderSettings, factor) == 72);
static_assert(offsetof(WebmExportRecord, width) == 8 && offsetof(WebmExportRecord, frameRate) == 16 &&
              offsetof(WebmExportRecord, frames) == 24 && offsetof(WebmExportRecord, settings) == 32 &&
              offsetof(WebmExportRecord, progress) == 40);
