// The AVI writer of qnpost::Animator: a RIFF file with one video stream ("hdrl" with "avih"
// and a "strl" of "strh" and "strf", then the "movi" list of frame chunks and the "idx1"
// index), frames as baseline JPEG ("MJPG", chunks "00dc") or as 24-bit bottom-up BGR rows
// padded to four bytes (chunks "00db").
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "animationwriters.h"
#include "exception.h"
#include "imagewriter.h"
#include "qnvecalloc.h"
#include "replacementfile.h"

namespace qnpost::detail {

namespace {

// Least significant byte first, as RIFF stores numbers: 0x1234 is appended as 34 12. Bits above
// the low 16 are dropped.
void put16(std::string& b, std::uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Appends exactly four characters without a terminator, so shorter codes must be given with their
// trailing space, as "AVI " and "DIB ".
void putTag(std::string& b, const char* tag) { b.append(tag, 4); }

// Ends the export by throwing. As it never returns, callers carry on after a check without an else
// branch.
[[noreturn]] void fail(const std::string& output, const std::string& detail) {
    QN_THROW("Failed_to_create_animation", "Export_animation", output, detail);
}

// Offsets of the header fields known only once every frame is written.
struct Patches {
    std::size_t riffSize = 0;
    std::size_t maxBytesPerSec = 0;
    std::size_t avihBuffer = 0;
    std::size_t strhBuffer = 0;
    std::size_t moviSize = 0;
    std::size_t moviTag = 0;  // where "movi" stands: index offsets count from here
};

// Builds everything up to and including the "movi" tag and records in p where the zero
// placeholders stand. The size is fixed at 224 bytes, with "movi" at 220. s.fps must not be 0, as
// it is a divisor here.
std::string header(int width, int height, const AviSettings& s, std::uint32_t frames, Patches& p) {
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    const std::uint32_t rowBytes = (3 * w + 3) & ~3u;
    std::string b;
    putTag(b, "RIFF");
    p.riffSize = b.size();
    put32(b, 0);
    putTag(b, "AVI ");

    putTag(b, "LIST");
    // A list's size counts its four-byte type and its chunks with their eight-byte heads, but not
    // its own "LIST" tag and size field: 192 here, of which 116 belong to the inner "strl" list.
    // Adding a field below means changing these sums.
    put32(b, 4 + (8 + 56) + (12 + (8 + 56) + (8 + 40)));
    putTag(b, "hdrl");
    putTag(b, "avih");
    put32(b, 56);
    // Truncated to whole microseconds, 33333 at 30 frames per second; the exact rate is the rate
    // over scale pair in "strh".
    put32(b, static_cast<std::uint32_t>(1000000 / s.fps));  // microseconds per frame
    p.maxBytesPerSec = b.size();
    put32(b, 0);
    put32(b, 0);     // padding granularity
    put32(b, 0x10);  // has an index
    put32(b, frames);
    put32(b, 0);  // initial frames
    put32(b, 1);  // streams
    p.avihBuffer = b.size();
    put32(b, 0);
    put32(b, w);
    put32(b, h);
    for (int k = 0; k < 4; ++k) put32(b, 0);

    putTag(b, "LIST");
    put32(b, 4 + (8 + 56) + (8 + 40));
    putTag(b, "strl");
    putTag(b, "strh");
    put32(b, 56);
    putTag(b, "vids");
    putTag(b, s.motionJpeg ? "MJPG" : "DIB ");
    put32(b, 0);  // flags
    put16(b, 0);  // priority
    put16(b, 0);  // language
    put32(b, 0);  // initial frames
    put32(b, 1);  // scale
    put32(b, static_cast<std::uint32_t>(s.fps));
    put32(b, 0);  // start
    put32(b, frames);
    p.strhBuffer = b.size();
    put32(b, 0);
    put32(b, 0xFFFFFFFFu);  // default quality
    put32(b, 0);            // sample size: varies
    // The frame rectangle as left, top, right and bottom.
    put16(b, 0);
    put16(b, 0);
    put16(b, w);
    put16(b, h);
    putTag(b, "strf");
    put32(b, 40);
    put32(b, 40);
    put32(b, w);
    put32(b, h);  // positive: rows from the bottom
    put16(b, 1);
    put16(b, 24);
    if (s.motionJpeg)
        putTag(b, "MJPG");
    else
        put32(b, 0);  // uncompressed RGB
    put32(b, s.motionJpeg ? 3 * w * h : rowBytes * h);
    for (int k = 0; k < 4; ++k) put32(b, 0);

    putTag(b, "LIST");
    p.moviSize = b.size();
    put32(b, 0);
    p.moviTag = b.size();
    putTag(b, "movi");
    return b;
}

// The frame's rows from the bottom, blue, green, red, each row padded to four bytes.
void bgrRows(const qnutil::Image& image, std::string& out) {
    const int w = image.getWidth();
    const int h = image.getHeight();
    // Rounds up to a multiple of four: a width of 5 gives 15 bytes of colour and a row of 16.
    const std::size_t rowBytes = (3 * static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
    // Zeroing the whole buffer also sets the padding bytes, which the loop below steps over, and
    // clears what the previous frame left in out.
    out.assign(rowBytes * static_cast<std::size_t>(h), '\0');
    char* row = out.data();
    for (int y = h - 1; y >= 0; --y, row += rowBytes) {
        char* q = row;
        for (int x = 0; x < w; ++x) {
            // Red is in the highest byte and alpha in the lowest, so 0x11223344 is written as 33
            // 22 11 and the alpha 44 is dropped.
            const std::uint32_t p = image.getPixelR8G8B8A8(x, y);
            *q++ = static_cast<char>((p >> 8) & 0xFF);
            *q++ = static_cast<char>((p >> 16) & 0xFF);
            *q++ = static_cast<char>(p >> 24);
        }
    }
}

void jpeg(const qnutil::Image& image, int quality, const std::string& output, std::string& out) {
    qnvec::Vector<unsigned char> bytes;
    qnutil::ImageWriteTargetArray target(bytes, "jpg");
    target.setCompressQualityLevel(quality);
    target.setRemoveAlphaChannel(true);
    qnutil::ImageWriter writer(image);
    if (!writer.writeToTarget(target) || bytes.empty()) fail(output, "the frame could not be encoded");
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

// Needs at least one name in frames, since the first is read at once to fix the size that all
// others must match.
void writeAvi(const std::vector<std::string>& frames, const AviSettings& settings, const std::string& output,
              ExportProgress& progress) {
    std::shared_ptr<qnutil::Image> image = readFrame(frames[0], output, QN_SRC);
    const int width = image->getWidth();
    const int height = image->getHeight();

    qn::ReplacementFile file;
    if (!file.create(output)) fail(output, "cannot create the file");
    std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
    if (!out) fail(output, "cannot open the file");

    const auto count = static_cast<std::uint32_t>(frames.size());
    Patches patches;
    const std::string head = header(width, height, settings, count, patches);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    std::uint64_t position = head.size();
    // The full size of the index, known from the frame count alone, so that the limit check in the
    // loop can reserve room for it before each frame.
    const std::uint64_t indexBytes = 8 + 16 * std::uint64_t{count};

    std::string index;
    putTag(index, "idx1");
    put32(index, static_cast<std::uint32_t>(16 * std::uint64_t{count}));
    const char* chunkTag = settings.motionJpeg ? "00dc" : "00db";
    std::string data;
    std::uint32_t largest = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // Frame 0 was already read above for its size.
        if (k > 0) image = readFrame(frames[k], output, QN_SRC);
        if (image->getWidth() != width || image->getHeight() != height)
            fail(output, "frame " + frames[k] + " is not of the first frame's size");
        if (settings.motionJpeg)
            jpeg(*image, settings.quality, output, data);
        else
            bgrRows(*image, data);
        const std::uint64_t padded = data.size() + (data.size() & 1);
        // Checked before the frame is written; the limit also keeps every size and offset stored
        // below within 32 bits.
        if (position + 8 + padded + indexBytes > c_aviMaxBytes) fail(output, "the file would exceed 1 GiB");

        std::string chunk;
        putTag(chunk, chunkTag);
        put32(chunk, static_cast<std::uint32_t>(data.size()));
        putTag(index, chunkTag);
        put32(index, 0x10);  // key frame
        // Must be taken before position moves on. The first frame starts at 224 and gets offset 4,
        // just past the "movi" tag.
        put32(index, static_cast<std::uint32_t>(position - patches.moviTag));
        put32(index, static_cast<std::uint32_t>(data.size()));
        out.write(chunk.data(), 8);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Chunks start at even offsets. The pad byte counts in position but not in the chunk's
        // size: 101 bytes of data store size 101 and advance position by 110.
        if (data.size() & 1) out.put('\0');
        position += 8 + padded;
        largest = std::max(largest, static_cast<std::uint32_t>(data.size()));
        if (!out) fail(output, "write error");
        progress.frameDone(k, frames.size(), QN_SRC);
    }
    const std::uint64_t moviEnd = position;
    out.write(index.data(), static_cast<std::streamsize>(index.size()));
    position += index.size();

    // Overwrites four bytes in place. It moves the write position back into the header, so nothing
    // may be appended after the first call.
    auto patch = [&](std::size_t at, std::uint64_t value) {
        std::string b;
        put32(b, static_cast<std::uint32_t>(value));
        out.seekp(static_cast<std::streamoff>(at));
        out.write(b.data(), 4);
    };
    // The RIFF size leaves out its own tag and size field, eight bytes.
    patch(patches.riffSize, position - 8);
    patch(patches.moviSize, moviEnd - patches.moviTag);
    patch(patches.maxBytesPerSec, std::uint64_t{largest} * static_cast<std::uint64_t>(settings.fps));
    // The eight bytes added are the chunk's tag and size.
    patch(patches.avihBuffer, std::uint64_t{largest} + 8);
    patch(patches.strhBuffer, std::uint64_t{largest} + 8);
    // Closing flushes what is still buffered, so a late write failure, including one in the
    // patches, shows only in the check after it.
    out.close();
    if (!out) fail(output, "write error");
    // Last point at which a cancel can still leave the existing output untouched.
    progress.checkCancel(QN_SRC);
    if (!file.commit()) fail(output, "cannot replace the file");
}

}  // namespace qnpost::detail
