// The WebM writer of tvwebm: EBML elements built in memory and appended to the file.
#include "webmmuxer.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

namespace tvwebm {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a WebM file from nested EBML elements: small put functions append ids, sizes and values
// to byte vectors, which WebmMuxer writes to the file. begin writes the header with placeholders
// for the segment size and the duration and remembers where they lie, addFrame gathers blocks in
// cluster_, flushCluster writes them out, and finish seeks back to fill the placeholders. The
// calls must come in that order. The ids below already contain their EBML length marker, so putId
// writes them as they are.
constexpr std::uint32_t kEbml = 0x1A45DFA3;
constexpr std::uint32_t kEbmlVersion = 0x4286;
constexpr std::uint32_t kEbmlReadVersion = 0x42F7;
constexpr std::uint32_t kEbmlMaxIdLength = 0x42F2;
constexpr std::uint32_t kEbmlMaxSizeLength = 0x42F3;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::uint32_t kDocTypeVersion = 0x4287;
constexpr std::uint32_t kDocTypeReadVersion = 0x4285;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kTimecodeScale = 0x2AD7B1;
constexpr std::uint32_t kDuration = 0x4489;
constexpr std::uint32_t kMuxingApp = 0x4D80;
constexpr std::uint32_t kWritingApp = 0x5741;
constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kTrackNumber = 0xD7;
constexpr std::uint32_t kTrackUid = 0x73C5;
constexpr std::uint32_t kTrackType = 0x83;
constexpr std::uint32_t kFlagLacing = 0x9C;
constexpr std::uint32_t kCodecId = 0x86;
constexpr std::uint32_t kDefaultDuration = 0x23E383;
constexpr std::uint32_t kVideo = 0xE0;
constexpr std::uint32_t kPixelWidth = 0xB0;
constexpr std::uint32_t kPixelHeight = 0xBA;
constexpr std::uint32_t kColour = 0x55B0;
constexpr std::uint32_t kMatrixCoefficients = 0x55B1;
constexpr std::uint32_t kRange = 0x55B9;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kTimecode = 0xE7;
constexpr std::uint32_t kSimpleBlock = 0xA3;

// Timestamps are stored in milliseconds.
constexpr std::int64_t kNsPerTick = 1000000;
// A cluster is closed before its blocks' relative times (16-bit) could overflow.
constexpr std::int64_t kMaxClusterSpanMs = 30000;
constexpr std::size_t kMaxClusterBytes = 8u << 20;

void putId(Bytes& out, std::uint32_t id) {
    int n = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
}

// Size as an EBML variable-length integer of the fewest bytes (up to 8).
void putSize(Bytes& out, std::uint64_t size) {
    // A value of all ones is reserved for an unknown size, hence the minus one: 126 fits one byte
    // as FE, while 127 takes two, 40 7F. The marker bit in front of the 7n value bits tells a
    // reader the length.
    int n = 1;
    while (n < 8 && size >= (std::uint64_t{1} << (7 * n)) - 1) ++n;
    const std::uint64_t coded = size | (std::uint64_t{1} << (7 * n));
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(coded >> (8 * i)));
}

// The width is the same whatever the value, so finish can overwrite the size later without moving
// what follows.
void putEightByteSize(Bytes& out, std::uint64_t size) {
    out.push_back(0x01);
    for (int i = 6; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
}

// Uses the fewest bytes that hold the value but at least one, so 0 is stored as one zero byte.
// 1000000 is 0F4240 and takes three.
void putUint(Bytes& out, std::uint32_t id, std::uint64_t value) {
    int n = 1;
    while (n < 8 && (value >> (8 * n)) != 0) ++n;
    putId(out, id);
    putSize(out, static_cast<std::uint64_t>(n));
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putDoubleBits(Bytes& out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void putString(Bytes& out, std::uint32_t id, std::string_view text) {
    putId(out, id);
    putSize(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

void putMaster(Bytes& out, std::uint32_t id, const Bytes& children) {
    putId(out, id);
    putSize(out, children.size());
    out.insert(out.end(), children.begin(), children.end());
}

}  // namespace

int WebmMuxer::write(const Bytes& bytes) {
    if (bytes.empty()) return 0;
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() ? 0 : 7;
}

int WebmMuxer::begin(const VideoTrack& track) {
    if (begun_) return 9;
    begun_ = true;
    Bytes header;
    Bytes ebml;
    putUint(ebml, kEbmlVersion, 1);
    putUint(ebml, kEbmlReadVersion, 1);
    putUint(ebml, kEbmlMaxIdLength, 4);
    putUint(ebml, kEbmlMaxSizeLength, 8);
    putString(ebml, kDocType, "webm");
    putUint(ebml, kDocTypeVersion, 4);
    putUint(ebml, kDocTypeReadVersion, 2);
    putMaster(header, kEbml, ebml);

    putId(header, kSegment);
    const std::size_t segmentSizeOffset = header.size();
    putEightByteSize(header, 0);
    const std::size_t segmentDataOffset = header.size();

    Bytes info;
    putUint(info, kTimecodeScale, kNsPerTick);
    putId(info, kDuration);
    putSize(info, 8);
    // The position inside info is noted here and becomes a header offset only once info's own id
    // and size are in the header, as those bytes lie in front of it.
    const std::size_t durationInInfo = info.size();
    putDoubleBits(info, 0.0);
    putString(info, kMuxingApp, "tvwebm");
    putString(info, kWritingApp, "tvwebm");
    putId(header, kInfo);
    putSize(header, info.size());
    const std::size_t durationOffset = header.size() + durationInInfo;
    header.insert(header.end(), info.begin(), info.end());

    Bytes colour;
    // These are the codes of the Matroska colour element: matrix 1 is BT.709 and 6 is BT.601;
    // range 1 is studio and 2 is full.
    putUint(colour, kMatrixCoefficients, track.bt709 ? 1 : 6);
    putUint(colour, kRange, track.fullRange ? 2 : 1);
    Bytes video;
    putUint(video, kPixelWidth, static_cast<std::uint64_t>(track.width));
    putUint(video, kPixelHeight, static_cast<std::uint64_t>(track.height));
    putMaster(video, kColour, colour);
    Bytes entry;
    putUint(entry, kTrackNumber, 1);
    putUint(entry, kTrackUid, 1);
    putUint(entry, kTrackType, 1);
    putUint(entry, kFlagLacing, 0);
    putString(entry, kCodecId, track.vp9 ? "V_VP9" : "V_VP8");
    if (track.frameDurationNs != 0) putUint(entry, kDefaultDuration, track.frameDurationNs);
    putMaster(entry, kVideo, video);
    Bytes tracks;
    putMaster(tracks, kTrackEntry, entry);
    putMaster(header, kTracks, tracks);

    // The remembered offsets count from the current position, so the header need not start at byte
    // 0 of the file.
    const long start = std::ftell(file_);
    if (start < 0) return 7;
    segmentSizeAt_ = start + static_cast<long>(segmentSizeOffset);
    segmentDataAt_ = start + static_cast<long>(segmentDataOffset);
    durationAt_ = start + static_cast<long>(durationOffset);
    return write(header);
}

// Writes the gathered blocks as one cluster. Their total length is known by now, so the size can
// go in front without seeking back. cluster_ is emptied even when writing failed.
int WebmMuxer::flushCluster() {
    if (cluster_.empty()) return 0;
    Bytes head;
    putId(head, kCluster);
    Bytes timecode;
    putUint(timecode, kTimecode, static_cast<std::uint64_t>(clusterStartMs_));
    putSize(head, timecode.size() + cluster_.size());
    head.insert(head.end(), timecode.begin(), timecode.end());
    int code = write(head);
    if (code == 0) code = write(cluster_);
    cluster_.clear();
    return code;
}

int WebmMuxer::addFrame(const std::uint8_t* data, std::size_t size, std::int64_t timestampNs, bool key,
                        bool invisible) {
    if (!begun_ || finished_ || timestampNs < 0 || (data == nullptr && size != 0)) return 9;
    // lastNs_ starts at -1, so time 0 is accepted for the first frame. A repeated time of 40000000
    // ns becomes 41000000; the test before the addition keeps it from overflowing.
    if (timestampNs <= lastNs_) {
        if (lastNs_ > std::numeric_limits<std::int64_t>::max() - kNsPerTick) return 9;
        timestampNs = lastNs_ + kNsPerTick;
    }
    lastNs_ = timestampNs;
    // Rounds to the nearest millisecond: 33366700 ns becomes 33 and 66733400 ns becomes 67.
    const std::int64_t ms = (timestampNs + kNsPerTick / 2) / kNsPerTick;
    // A key frame starts a new cluster, so that playback can begin there. The flush must come
    // before clusterStartMs_ changes, since flushCluster writes that time for the old blocks.
    if (!cluster_.empty() &&
        (key || ms - clusterStartMs_ > kMaxClusterSpanMs || cluster_.size() + size > kMaxClusterBytes)) {
        if (int code = flushCluster(); code != 0) return code;
    }
    if (cluster_.empty()) clusterStartMs_ = ms;
    const std::int64_t relative = ms - clusterStartMs_;
    if (relative < 0 || relative > std::numeric_limits<std::int16_t>::max()) return 9;

    putId(cluster_, kSimpleBlock);
    // The four extra bytes are the track number, the 16-bit relative time and the flags.
    putSize(cluster_, size + 4);
    cluster_.push_back(0x81);  // track 1
    cluster_.push_back(static_cast<std::uint8_t>(relative >> 8));
    cluster_.push_back(static_cast<std::uint8_t>(relative));
    // 0x80 marks a key frame and 0x08 an invisible one.
    cluster_.push_back(static_cast<std::uint8_t>((key ? 0x80 : 0) | (invisible ? 0x08 : 0)));
    if (size != 0) cluster_.insert(cluster_.end(), data, data + size);
    ++frames_;
    return 0;
}

int WebmMuxer::finish(std::int64_t durationNs) {
    if (!begun_ || finished_) return 9;
    // Set before anything is written, so a finish that failed cannot be tried again: the next call
    // returns 9.
    finished_ = true;
    if (int code = flushCluster(); code != 0) return code;
    const long end = std::ftell(file_);
    if (end < 0) return 7;
    Bytes size;
    const std::uint64_t segmentBytes = static_cast<std::uint64_t>(end - segmentDataAt_);
    for (int i = 6; i >= 0; --i) size.push_back(static_cast<std::uint8_t>(segmentBytes >> (8 * i)));
    Bytes duration;
    // Stored in milliseconds, the unit of the timecode scale: 2000000000 ns becomes 2000.0.
    putDoubleBits(duration, static_cast<double>(durationNs) / static_cast<double>(kNsPerTick));
    // Skips the leading 01 byte, which marks an eight-byte size, and overwrites the seven value
    // bytes behind it. The size runs from the segment's first child to the end, so the last
    // cluster had to be flushed before measuring.
    if (std::fseek(file_, segmentSizeAt_ + 1, SEEK_SET) != 0 || write(size) != 0) return 7;
    if (std::fseek(file_, durationAt_, SEEK_SET) != 0 || write(duration) != 0) return 7;
    if (std::fseek(file_, end, SEEK_SET) != 0) return 7;
    return std::fflush(file_) == 0 ? 0 : 7;
}

}  // namespace tvwebm
