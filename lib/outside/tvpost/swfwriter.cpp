// The Flash writer of qnpost::Animator: a version-8 SWF file, plain ("FWS") or with its body
// zlib-compressed ("CWS"). Tags: SetBackgroundColor, then per frame DefineBitsLossless (format
// 5, the frame composited opaque over the background), DefineShape (a rectangle of the stage
// filled with the clipped bitmap, 20 twips a pixel), PlaceObject2 at depth 1 (replacing the
// previous frame's shape after the first) and ShowFrame; End.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "animationwriters.h"
#include "exception.h"
#include "imagereader.h"
#include "replacementfile.h"

namespace qnpost::detail {

namespace {

// QN_THROW leaves the function by exception, and [[noreturn]] tells the compiler so. Callers
// therefore go on after a failed test without a return of their own.
[[noreturn]] void fail(const std::string& output, const std::string& detail) {
    QN_THROW("Failed_to_create_animation", "Export_animation", output, detail);
}

void put8(std::string& b, std::uint32_t v) { b += static_cast<char>(v & 0xFF); }
// Integers go out low byte first, whatever the byte order of the host: 0x0243 becomes the bytes 43
// 02.
void put16(std::string& b, std::uint32_t v) {
    put8(b, v);
    put8(b, v >> 8);
}
void put32(std::string& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Bit fields, most significant bit first, padded to whole bytes by align.
class Bits {
public:
    // Keeps only a reference, so the string must outlive the object. Bytes appended directly to
    // that string while a partial byte is pending here would land ahead of it.
    explicit Bits(std::string& out) : out_(out) {}
    // The last partial byte reaches the string only here or in align, so a Bits object has to go
    // out of scope before whole bytes are appended after it.
    ~Bits() { align(); }
    // Takes the low bits of value, from bit bits - 1 down to bit 0. Between calls used_ stays in
    // 0..7, because the eighth bit flushes at once.
    void put(std::uint32_t value, int bits) {
        for (int k = bits - 1; k >= 0; --k) {
            acc_ = static_cast<std::uint8_t>((acc_ << 1) | ((value >> k) & 1u));
            if (++used_ == 8) flush();
        }
    }
    // The cast keeps the two's complement pattern and put cuts it to the field: -3 in 4 bits is
    // written as 1101.
    void putSigned(std::int32_t value, int bits) { put(static_cast<std::uint32_t>(value), bits); }
    void align() {
        if (used_ > 0) {
            // Moves the pending bits to the top of the byte and fills with zeros: 101 becomes
            // 10100000. On a byte boundary nothing is written.
            acc_ = static_cast<std::uint8_t>(acc_ << (8 - used_));
            flush();
        }
    }

private:
    void flush() {
        out_ += static_cast<char>(acc_);
        acc_ = 0;
        used_ = 0;
    }
    std::string& out_;
    std::uint8_t acc_ = 0;
    int used_ = 0;
};

// Bits of a signed field that holds every value of [-|v|, |v|] of the arguments.
int signedBits(std::initializer_list<std::int32_t> values) {
    int bits = 1;
    for (std::int32_t v : values) {
        // A negative v is measured by -(v + 1), as two's complement reaches one further below
        // zero: -8 gives 7 and so 4 bits, and -1 gives 0 and so 1 bit.
        std::uint32_t m = static_cast<std::uint32_t>(v < 0 ? -(static_cast<std::int64_t>(v) + 1) : v);
        // Starts at 1 for the sign bit; the loop adds one for each magnitude bit.
        int n = 1;
        while (m != 0) {
            ++n;
            m >>= 1;
        }
        bits = std::max(bits, n);
    }
    return bits;
}

// The order is xMin, xMax, yMin, yMax, all in one width that is itself stored in 5 bits. For 640 x
// 480 pixels the maxima are 12800 and 9600 twips, so n is 15 and the 65 bits take 9 bytes.
void putRect(std::string& b, std::int32_t xMax, std::int32_t yMax) {
    Bits bits(b);
    const int n = signedBits({xMax, yMax});
    bits.put(static_cast<std::uint32_t>(n), 5);
    bits.putSigned(0, n);
    bits.putSigned(xMax, n);
    bits.putSigned(0, n);
    bits.putSigned(yMax, n);
}

void putTag(std::string& b, int code, const std::string& body) {
    // The short header packs the code above a 6-bit length. The length value 63 marks the long
    // form, so a body of exactly 63 bytes must take the other branch. A background tag of 3 bytes
    // gives 9 * 64 + 3 = 0x0243.
    if (body.size() < 63) {
        put16(b, static_cast<std::uint32_t>(code << 6) | static_cast<std::uint32_t>(body.size()));
    } else {
        put16(b, static_cast<std::uint32_t>(code << 6) | 0x3F);
        put32(b, static_cast<std::uint32_t>(body.size()));
    }
    b += body;
}

constexpr int c_tagEnd = 0;
constexpr int c_tagShowFrame = 1;
constexpr int c_tagDefineShape = 2;
constexpr int c_tagSetBackgroundColor = 9;
constexpr int c_tagDefineBitsLossless = 20;
constexpr int c_tagPlaceObject2 = 26;
constexpr std::int32_t c_twips = 20;

std::string defineBitsLossless(std::uint16_t id, const qnutil::Image& frame, std::uint32_t background,
                               const std::string& output) {
    const int w = frame.getWidth();
    const int h = frame.getHeight();
    const std::uint32_t bg[3] = {(background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF};
    // Four bytes a pixel keep each row a multiple of 32 bits, as the format asks, so no row
    // padding is needed.
    std::string pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, '\0');
    char* q = pixels.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = frame.getPixelR8G8B8A8(x, y);
            const std::uint32_t a = p & 0xFF;
            const std::uint32_t c[3] = {p >> 24, (p >> 16) & 0xFF, (p >> 8) & 0xFF};
            *q++ = 0;  // reserved
            // Blends each channel with its background channel; adding 127 rounds the division to
            // nearest. With a = 255 the colour stays as it is, with a = 0 it becomes the
            // background, and a = 128 with 200 over 0 gives 25727 / 255 = 100.
            for (int k = 0; k < 3; ++k) *q++ = static_cast<char>((a * c[k] + (255 - a) * bg[k] + 127) / 255);
        }
    }
    uLongf packed = compressBound(static_cast<uLong>(pixels.size()));
    std::string body;
    put16(body, id);
    put8(body, 5);
    put16(body, static_cast<std::uint32_t>(w));
    put16(body, static_cast<std::uint32_t>(h));
    const std::size_t start = body.size();
    // Makes room for the worst case, so that compress2 can write straight behind the 7 header
    // bytes. It then sets packed to the real size, and the second resize cuts off the unused tail.
    body.resize(start + packed);
    if (compress2(reinterpret_cast<Bytef*>(body.data() + start), &packed,
                  reinterpret_cast<const Bytef*>(pixels.data()), static_cast<uLong>(pixels.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        fail(output, "zlib failed on a frame");
    body.resize(start + packed);
    return body;
}

// Straight edges along one axis, split where a delta would not fit the 17 bits of a record.
void putEdges(Bits& bits, std::int32_t delta, bool vertical) {
    // 65535 needs 16 bits and a sign, which makes n = 17, and n - 2 = 15 is the most that the
    // 4-bit size field holds.
    constexpr std::int32_t c_longest = 65535;
    // A delta of 100000 twips becomes records of 65535 and 34465; a negative one is split the same
    // way with its sign kept. A zero delta writes no record.
    while (delta != 0) {
        const std::int32_t step = std::clamp(delta, -c_longest, c_longest);
        // The field stores n - 2, so n must not fall below 2; a step of -1 alone would need only 1
        // bit.
        const int n = std::max(2, signedBits({step}));
        bits.put(1, 1);  // edge record
        bits.put(1, 1);  // straight
        bits.put(static_cast<std::uint32_t>(n - 2), 4);
        bits.put(0, 1);  // along one axis
        bits.put(vertical ? 1 : 0, 1);
        bits.putSigned(step, n);
        delta -= step;
    }
}

std::string defineShape(std::uint16_t id, std::uint16_t bitmap, std::int32_t width, std::int32_t height) {
    std::string body;
    put16(body, id);
    putRect(body, width, height);
    put8(body, 1);     // one fill style
    put8(body, 0x41);  // clipped bitmap fill
    put16(body, bitmap);
    {
        // The block ends the Bits object before the next put8, which pads the matrix to a whole
        // byte in its right place. The scale 20 << 16 = 1310720 takes 21 bits and a sign, so n =
        // 22. It maps one bitmap pixel to 20 twips.
        Bits bits(body);  // the matrix: scale 20 (16.16), no rotation, no translation
        const std::int32_t scale = c_twips << 16;
        const int n = signedBits({scale});
        bits.put(1, 1);
        bits.put(static_cast<std::uint32_t>(n), 5);
        bits.putSigned(scale, n);
        bits.putSigned(scale, n);
        bits.put(0, 1);
        bits.put(0, 5);
    }
    put8(body, 0);     // no line styles
    put8(body, 0x10);  // one fill bit, no line bits
    {
        Bits bits(body);
        bits.put(0b000101, 6);  // style change: fill style 1, move to
        bits.put(1, 5);         // move bits
        bits.putSigned(0, 1);
        bits.putSigned(0, 1);
        bits.put(1, 1);  // fill style 1
        // Runs right, down, left and up, back to the start. With y pointing down, the inside lies
        // to the right of the direction of travel, the side that fill style 1 paints.
        putEdges(bits, width, false);
        putEdges(bits, height, true);
        putEdges(bits, -width, false);
        putEdges(bits, -height, true);
        bits.put(0, 6);  // end of shape
    }
    return body;
}

// The file after its 8-byte header, written plain or through zlib.
class Body {
public:
    Body(std::ofstream& out, bool compressed, const std::string& output)
        : out_(out), compressed_(compressed), output_(output) {
        if (compressed_ && deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) fail(output_, "zlib failed");
        // Set only after deflateInit has succeeded, so the destructor frees the zlib state just
        // when there is one, also when a later failure unwinds.
        open_ = compressed_;
    }
    ~Body() {
        if (open_) deflateEnd(&z_);
    }
    void write(const std::string& bytes) {
        // Counts bytes before compression, since the length field of a "CWS" file too gives the
        // uncompressed size.
        length_ += bytes.size();
        if (!compressed_) {
            out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return;
        }
        // zlib only reads the input, hence the const_cast. pump uses up all of it before
        // returning, so the caller may clear the string afterwards.
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z_.avail_in = static_cast<uInt>(bytes.size());
        pump(Z_NO_FLUSH);
    }
    void finish() {
        if (compressed_) pump(Z_FINISH);
    }
    std::uint64_t length() const { return length_; }

private:
    void pump(int flush) {
        char buffer[1 << 16];
        int rc;
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            z_.avail_out = sizeof buffer;
            rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) fail(output_, "zlib failed");
            out_.write(buffer, static_cast<std::streamsize>(sizeof buffer - z_.avail_out));
        } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    std::ofstream& out_;
    bool compressed_;
    const std::string& output_;
    z_stream z_{};
    bool open_ = false;
    std::uint64_t length_ = 0;
};

}  // namespace

void writeSwf(const std::vector<std::string>& frames, const SwfSettings& settings, const std::string& output,
              ExportProgress& progress) {
    // Needs at least one frame. The first is read before the file is created, as it supplies any
    // side not set: an 800 x 600 frame with width 400 and height 0 gives a 400 x 600 stage.
    std::shared_ptr<qnutil::Image> image = readFrame(frames[0], output, QN_SRC);
    const int width = settings.width > 0 ? settings.width : image->getWidth();
    const int height = settings.height > 0 ? settings.height : image->getHeight();
    if (width > c_swfMaxSide || height > c_swfMaxSide) fail(output, "stage size");

    qn::ReplacementFile file;
    if (!file.create(output)) fail(output, "cannot create the file");
    std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
    if (!out) fail(output, "cannot open the file");

    std::string head(settings.compressed ? "CWS" : "FWS");
    put8(head, 8);
    put32(head, 0);  // length, set at the end
    out.write(head.data(), static_cast<std::streamsize>(head.size()));

    Body body(out, settings.compressed, output);
    std::string b;
    putRect(b, width * c_twips, height * c_twips);
    // The rate is an 8.8 fixed-point number, low byte first: 25 is written as 00 19.
    put16(b, static_cast<std::uint32_t>(settings.fps) << 8);
    put16(b, static_cast<std::uint32_t>(frames.size()));
    std::string colour;
    put8(colour, settings.background >> 16);
    put8(colour, settings.background >> 8);
    put8(colour, settings.background);
    putTag(b, c_tagSetBackgroundColor, colour);
    body.write(b);

    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (k > 0) image = readFrame(frames[k], output, QN_SRC);
        // The shape's matrix maps pixels one to one onto the stage, so each frame must have the
        // stage's size; the first may differ as well when the settings give another size.
        if (image->getWidth() != width || image->getHeight() != height) image = qnutil::resizeImage(*image, width, height);
        // Bitmaps and shapes share one set of ids: frame 0 takes 1 and 2, frame 1 takes 3 and 4.
        const auto bitmapId = static_cast<std::uint16_t>(2 * k + 1);
        const auto shapeId = static_cast<std::uint16_t>(2 * k + 2);
        b.clear();
        putTag(b, c_tagDefineBitsLossless, defineBitsLossless(bitmapId, *image, settings.background, output));
        putTag(b, c_tagDefineShape, defineShape(shapeId, bitmapId, width * c_twips, height * c_twips));
        std::string place;
        put8(place, k == 0 ? 0x02 : 0x03);  // a character; after the first frame it replaces
        put16(place, 1);                    // depth
        put16(place, shapeId);
        putTag(b, c_tagPlaceObject2, place);
        putTag(b, c_tagShowFrame, "");
        body.write(b);
        if (8 + body.length() > 0xFFFFFFFFull) fail(output, "the file would exceed 4 GiB");
        if (!out) fail(output, "write error");
        progress.frameDone(k, frames.size(), QN_SRC);
    }
    b.clear();
    putTag(b, c_tagEnd, "");
    body.write(b);
    // Must come before the seek below, since the rest of the compressed stream belongs at the end
    // of the file.
    body.finish();

    std::string length;
    put32(length, static_cast<std::uint32_t>(8 + body.length()));
    out.seekp(4);
    out.write(length.data(), 4);
    // Closing flushes the buffered bytes, so the test after it also catches a write that fails
    // only then. The commit comes last; an error or a cancel before it leaves that step undone.
    out.close();
    if (!out) fail(output, "write error");
    progress.checkCancel(QN_SRC);
    if (!file.commit()) fail(output, "cannot replace the file");
}

}  // namespace qnpost::detail
