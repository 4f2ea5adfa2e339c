// tvwebm::WebmMuxer, which writes one video track of VP8 or VP9 frames into a WebM (Matroska)
// file: the EBML header, the segment's information and track, and the frames in clusters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tvwebm {

struct VideoTrack {
    bool vp9 = false;
    int width = 0;
    int height = 0;
    std::uint64_t frameDurationNs = 0;  // written as the track's default duration when not 0
    bool bt709 = false;                 // matrix coefficients: BT.709, else BT.601
    bool fullRange = false;
};

// Writes to an open, seekable file that the caller owns; the segment's size and duration are
// filled in by finish. Every operation returns 0, 7 (the file could not be written) or 9 (the
// frames cannot be stored: timestamps out of order or out of range, a frame after finish).
class WebmMuxer {
public:
    explicit WebmMuxer(std::FILE* file) : file_(file) {}

    int begin(const VideoTrack& track);
    // One encoded frame at its presentation time in nanoseconds; a time not after the previous
    // frame's is moved 1 ms past it, as players expect strictly increasing block times.
    int addFrame(const std::uint8_t* data, std::size_t size, std::int64_t timestampNs, bool key, bool invisible);
    // Writes the last cluster and fills in the segment size and the duration (ns).
    int finish(std::int64_t durationNs);

    std::uint64_t framesWritten() const { return frames_; }

private:
    int flushCluster();
    int write(const std::vector<std::uint8_t>& bytes);

    std::FILE* file_;
    bool begun_ = false;
    bool finished_ = false;
    long segmentSizeAt_ = 0;   // file offset of the segment's 8-byte size
    long segmentDataAt_ = 0;   // file offset of the segment's first child
    long durationAt_ = 0;      // file offset of the duration's 8-byte value
    std::vector<std::uint8_t> cluster_;
    std::int64_t clusterStartMs_ = 0;
    std::int64_t lastNs_ = -1;
    std::uint64_t frames_ = 0;
};

}  // namespace tvwebm
