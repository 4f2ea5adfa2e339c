// The test hook of tvwebm: a copy of the last export record the library received, so that tests
// can check what a caller put into the records.
#pragma once

#include <cstdint>

#include "tvwebm.h"
#include "webmrecord.h"

extern "C" {

// The records as received, pointers kept as addresses only. Each sub-record is copied when its
// address is not null (the has... flags); at most 64 control pairs are copied.
struct TvwebmRecordCopy {
    std::int32_t received;  // 0 until a record arrived
    char outputPath[1024];  // cut to 1023 bytes
    std::int32_t width;
    std::int32_t height;
    float frameRate;
    std::int32_t hasFrames;
    std::int32_t hasSettings;
    std::int32_t hasProgress;
    std::int32_t hasRate;
    std::int32_t hasControls;
    std::int32_t hasKeyframe;
    std::int32_t hasFactor;
    WebmFrameSource frames;
    WebmEncoderSettings settings;
    WebmProgressRecord progress;
    WebmRateRecord rate;
    WebmKeyframeRecord keyframe;
    WebmFactorRecord factor;
    std::int32_t controlCount;  // as received
    WebmControlPair controls[64];
};

// Copies the last record into out; 1 when one was received since the library was loaded, else 0.
using TvwebmLastRecordFunction = int (*)(TvwebmRecordCopy* out);
TVWEBM_API int tvwebm_last_record(TvwebmRecordCopy* out);

}  // extern "C"
