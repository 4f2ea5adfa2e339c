// The AVI and SWF writers behind qnpost::Animator, and what they share: frames read from
// image files, progress and cancel through the run information, the output written beside its
// target.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "runlog.h"

namespace qnutil {
class RunInfo;
}

namespace qnpost::detail {

// Progress of one export in a run log of run (when given), and its cancel: frameDone throws
// "<CANCEL>" (file of the writer) once the run is cancelled.
class ExportProgress {
public:
    ExportProgress(qnutil::RunInfo* run, const char* description);
    // Call after frame k (from 0) of n; throws "<CANCEL>" when the run was cancelled.
    void frameDone(std::size_t k, std::size_t n, const std::string& file);
    void checkCancel(const std::string& file) const;

private:
    qnutil::RunInfo* run_;
    std::optional<qnutil::RunLog> log_;
};

// The frame at path (UTF-8) as a top-to-bottom image of bytes R, G, B, A (A8B8G8R8 words); "Failed_to_create_animation"
// (file of the writer, "Export_animation" = output) naming the frame when it cannot be read.
std::shared_ptr<qnutil::Image> readFrame(const std::string& path, const std::string& output, const std::string& file);

struct AviSettings {
    bool motionJpeg = true;
    int quality = 75;  // JPEG quality 1 to 100
    int fps = 25;
};

// Writes the frames (UTF-8 paths) as an AVI file at output (UTF-8); the checks of
// Animator::createCompressedAVI are the caller's, the frame sizes and the file size this
// writer's.
void writeAvi(const std::vector<std::string>& frames, const AviSettings& settings, const std::string& output,
              ExportProgress& progress);

struct SwfSettings {
    int width = 0;   // 0: the first frame's
    int height = 0;  // 0: the first frame's
    int fps = 12;
    std::uint32_t background = 0;  // 0xRRGGBB
    bool compressed = false;
};

// Writes the frames (UTF-8 paths) as an SWF file at output (UTF-8).
void writeSwf(const std::vector<std::string>& frames, const SwfSettings& settings, const std::string& output,
              ExportProgress& progress);

// The most frames an SWF file holds here: every frame defines a bitmap and a shape, and
// character identifiers have 16 bits.
constexpr std::size_t c_swfMaxFrames = 32767;
constexpr int c_swfMaxSide = 8191;
// The largest AVI file written (no OpenDML extension).
constexpr std::uint64_t c_aviMaxBytes = std::uint64_t{1} << 30;

}  // namespace qnpost::detail
