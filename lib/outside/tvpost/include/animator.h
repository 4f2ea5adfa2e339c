// qnpost::Animator, which writes animations from image files: AVI videos (Motion JPEG or
// uncompressed frames) and Flash (SWF) files.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "tvpost.h"

namespace qnutil {
class RunInfo;
}

namespace qnpost {

// The compressor list is fixed when the animator is made; the selection and the quality
// factor are atomic, so they may be read and set from several threads while an export runs,
// which reads both once at its start. Every call is logged in the stand-in's recorder and
// waits in its latch when armed (an export after reading its settings).
//
// Both exports write the whole file beside the target and rename it over the target at the
// end: a failed or cancelled export leaves an existing file byte for byte as it was and no
// temporary file behind. Their failures are "Failed_to_create_animation" ("Export_animation" =
// the output path, UTF-8) with a detail, a cancel of the run information "<CANCEL>".
class TVPOST_API Animator {
public:
    Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;
    ~Animator();

    // The compressors offered: u"Motion JPEG" and u"Uncompressed" (or the test list).
    const std::vector<std::u16string>& getAVICompressors();
    // Selects compressor index; an index outside the list throws "Invalid_AVI_compressor"
    // and keeps the selection.
    void setAVICompressor(int index);
    double getAVIQualityFactor();
    // A factor outside [0, 1] or NaN throws "Invalid_AVI_quality_factor" and keeps the factor.
    void setAVIQualityFactor(double factor);

    // A RIFF AVI file at path (UTF-16) with one video stream of the named frames (relative
    // names under folder when folder is not empty) at fps frames per second (1 to 240), of the
    // first frame's size, alpha dropped. "Motion JPEG" stores baseline JPEG frames at quality
    // max(1, round(100 x factor)), "Uncompressed" 24-bit bottom-up BGR rows. At least two
    // frames, all of one size; a file above 2^30 bytes is refused. Progress goes into a run
    // log of run when given; a selection that names no compressor known here throws
    // "Invalid_AVI_compressor".
    void createCompressedAVI(const std::vector<std::u16string>& names, int fps, const std::u16string& path,
                             const std::u16string& folder, qnutil::RunInfo* run);
    // A version-8 SWF file at path: a stage of width x height pixels (a 0 takes that side of
    // the first frame; sides up to 8191; other frame sizes resized), fps frames per second (1
    // to 120), frames composited opaque over background 0xRRGGBB, compressed (CWS) when
    // compressed is 1, plain (FWS) when 0. Names are Latin-1 (each byte one character).
    void createFlash(const std::vector<std::string>& names, int width, int height, int fps, int background,
                     int compressed, const std::string& path, qnutil::RunInfo* run);

private:
    std::vector<std::u16string> compressors_;
    std::atomic<int> compressor_{0};
    std::atomic<double> factor_{0.75};
};

namespace standin {
// Makes animators made later offer list in place of the two compressors.
TVPOST_API void setAVICompressors(const std::vector<std::u16string>& list);
// Animators made later offer the two compressors again.
TVPOST_API void resetAVICompressors();
}  // namespace standin

}  // namespace qnpost
