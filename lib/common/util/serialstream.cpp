// The out-of-line parts of the serial streams: binary writers, the counter, the file streams
// and the text form.
#include "serialstream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <locale>
#include <ostream>
#include <stdexcept>

#include "qnnan.h"

// Moves numbers, characters and strings between memory and a stream, either as the machine's own
// bytes or as text tokens that each end in a blank. Most binary writers come down to writeBytes
// and most binary readers to getBytes, while the memory streams handle single values directly.
// Strings carry their length in front, and the binary readers check it against what the source can
// still hold before they read on. The text readers take their characters from nextChar, which also
// counts lines for error messages. The data hold no type marks, so reads must repeat the order and
// types of the writes.
const std::string c_endOfFileReached = "End_of_file_reached";

namespace {

// Characters per getBytes call when a binary string is read.
constexpr int c_stringChunk = 100;

// Spelled out so that the locale has no say. writeCharacter escapes by the same list that
// nextToken splits by, so a character that separates tokens but was not escaped would be lost on
// reading.
bool isTextSeparator(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The bytes go out in the order and layout they have in memory, without swapping, so a reader
// needs the same byte order and type sizes.
template <class T> const unsigned char* bytesOf(const T* p) {
    return reinterpret_cast<const unsigned char*>(p);
}

} // namespace

OSerialStream::~OSerialStream() = default;

ISerialStream::~ISerialStream() = default;

// Reads real and imaginary parts as alternating doubles through a fixed stack buffer. A count of
// 250 takes three passes of 100, 100 and 50 values, that is 200, 200 and 100 doubles. A count of
// zero or less reads nothing.
void ISerialStream::read(std::complex<double>* values, int count) {
    double pairs[2 * c_stringChunk];
    for (int done = 0; done < count;) {
        int n = std::min(count - done, c_stringChunk);
        read(pairs, 2 * n);
        for (int k = 0; k < n; ++k)
            values[done + k] = std::complex<double>(pairs[2 * k], pairs[2 * k + 1]);
        done += n;
    }
}

// The general array readers go value by value, as the text form needs; ISerialBinaryStream has
// block versions of its own. If a read throws, the elements before it are already filled.
void ISerialStream::read(double* values, int count) {
    for (int k = 0; k < count; ++k)
        read(values[k]);
}

void ISerialStream::read(float* values, int count) {
    for (int k = 0; k < count; ++k)
        read(values[k]);
}

void ISerialStream::read(int* values, int count) {
    for (int k = 0; k < count; ++k)
        read(values[k]);
}

// The default for a source that cannot tell its length: readCheckedCount then skips the comparison
// instead of refusing the count.
std::uint64_t ISerialStream::remainingBound() const {
    return c_unknownRemaining;
}

// Zero promises nothing, so the expected number of elements also comes out as zero.
std::uint64_t ISerialStream::sizeHint() const {
    return 0;
}

// Reads an int count and reports a status instead of throwing, which leaves the choice of error to
// the caller. With 4 bytes per element a count of 1000 needs 4000 bytes: it passes if 4000 are
// left and is tooLarge if 3999 are.
qnserial::CountRead qnserial::readCheckedCount(ISerialStream& is, std::uint64_t bytesPerElement) {
    CountRead c;
    is.read(c.count);
    // Asked after the count has been read, so that the bound covers just the bytes behind it.
    const std::uint64_t bound = is.remainingBound();
    c.bounded = bound != ISerialStream::c_unknownRemaining;
    // Has to be settled before the cast below, which would turn -1 into the largest 64-bit value.
    if (c.count < 0) {
        c.status = CountStatus::negative;
        return c;
    }
    const auto n = static_cast<std::uint64_t>(c.count);
    // Saturates rather than wraps, so that an absurd element size still compares as too large.
    c.bytes = bytesPerElement != 0 && n > std::numeric_limits<std::uint64_t>::max() / bytesPerElement
                  ? std::numeric_limits<std::uint64_t>::max()
                  : n * bytesPerElement;
    if (c.bounded && c.bytes > bound)
        c.status = CountStatus::tooLarge;
    // Without a bound, a large count is not taken at its word: expected is limited to what the
    // hint allows. A hint of 8000 bytes at 8 bytes per element gives 1000, even for a count of
    // 5000 above the chunk size.
    if (!c.bounded && c.count > c_countChunk) {
        const std::uint64_t hint = is.sizeHint();
        if (bytesPerElement != 0) c.expected = std::min<std::uint64_t>(n, hint / bytesPerElement);
    }
    return c;
}

// Comments are dropped, since the binary readers have no way to recognize and skip them.
void OSerialBinaryStream::addComment(std::string) {}

// Stores each character as a whole int, so with 4-byte ints "AB" takes 4 + 8 = 12 bytes. Going
// through signed char makes the stored number the same whether plain char is signed or not: byte
// 0xE9 becomes -23 everywhere, and the reader masks it back.
void OSerialBinaryStream::write(std::string s) {
    write(static_cast<int>(s.size()));
    int chunk[c_stringChunk];
    for (std::size_t done = 0; done < s.size();) {
        std::size_t n = std::min<std::size_t>(s.size() - done, c_stringChunk);
        for (std::size_t k = 0; k < n; ++k)
            chunk[k] = static_cast<signed char>(s[done + k]);
        writeBytes(bytesOf(chunk), n * sizeof(int));
        done += n;
    }
}

// The writeBytes versions below test for a count of zero before they touch the pointer, so an
// empty array may come with a null pointer.
void OSerialBinaryStream::write(const double* values, std::uint64_t count) {
    writeBytes(bytesOf(values), count * sizeof(double));
}

void OSerialBinaryStream::write(double value) {
    writeBytes(bytesOf(&value), sizeof value);
}

void OSerialBinaryStream::write(const float* values, std::uint64_t count) {
    writeBytes(bytesOf(values), count * sizeof(float));
}

void OSerialBinaryStream::write(float value) {
    writeBytes(bytesOf(&value), sizeof value);
}

// Shares the int layout: 4294967295 is stored with the bits of -1, and the reader's cast back
// restores it.
void OSerialBinaryStream::write(std::uint32_t value) {
    write(static_cast<int>(value));
}

void OSerialBinaryStream::write(std::int64_t value) {
    writeBytes(bytesOf(&value), sizeof value);
}

void OSerialBinaryStream::write(const int* values, std::uint64_t count) {
    writeBytes(bytesOf(values), count * sizeof(int));
}

void OSerialBinaryStream::write(int value) {
    writeBytes(bytesOf(&value), sizeof value);
}

void OSerialBinaryStream::write(unsigned char value) {
    writeBytes(&value, 1);
}

void OSerialBinaryStream::write(char value) {
    writeBytes(bytesOf(&value), 1);
}

// One byte holding 0 or 1, independent of how the compiler lays out a bool.
void OSerialBinaryStream::write(bool value) {
    writeByte(value ? 1 : 0);
}

// One byte per character, so "AB" takes 6 bytes here. Nothing in the stream tells the two string
// forms apart, so what is written here must be read with readCompact.
void OSerialBinaryStream::writeCompact(const std::string& s) {
    write(static_cast<int>(s.size()));
    if (!s.empty())
        writeBytes(bytesOf(s.data()), s.size());
}

// With an allocator of its own the vector's reallocation and range insert copy byte by byte,
// and resize costs a call and a memset. So room is made here, by appendGrowing, and a
// scalar's bytes are inserted into room that is known to be there: the room is computed as
// the vector's insert computes it, so that its reallocating branch folds away and a write
// compiles to one check, one store and the new end.
template <class T> inline void OSerialBinaryMemoryStream::append(T value) {
    SerialByteVector& v = *bytes_;
    const unsigned char* end = v.data() + v.size();
    const unsigned char* limit = v.data() + v.capacity();
    // For a vector that has no storage yet the distance is 0, so the first write goes to
    // appendGrowing.
    if (static_cast<std::size_t>(limit - end) < sizeof(T)) [[unlikely]]
        return appendGrowing(value);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    v.insert(v.end(), bytes, bytes + sizeof(T));
}

// The value comes in by copy, so it stays valid while grow exchanges the vector's storage.
template <class T> void OSerialBinaryMemoryStream::appendGrowing(T value) {
    grow(sizeof(T));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    bytes_->insert(bytes_->end(), bytes, bytes + sizeof(T));
}

// Makes room for count more bytes and leaves size and contents as they are. Capacity at least
// doubles, which keeps the cost of many small appends low: with size 90 and capacity 100, a need
// of 20 gives max(110, 200) = 200, and a need of 500 gives 590. If the allocation throws, the
// vector is unchanged.
void OSerialBinaryMemoryStream::grow(std::uint64_t count) {
    SerialByteVector& v = *bytes_;
    const std::size_t old = v.size();
    // Written as a subtraction because old + count could wrap around and slip past the test.
    if (count > v.max_size() - old)
        throw std::length_error("OSerialBinaryMemoryStream");
    // Capped before the multiplication, so that doubling cannot exceed what the vector may hold.
    const std::size_t doubled = v.capacity() > v.max_size() / 2 ? v.max_size() : 2 * v.capacity();
    SerialByteVector grown;
    grown.reserve(std::max<std::size_t>(old + count, doubled));
    grown.resize(old);
    // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
    if (old != 0)
        std::memcpy(grown.data(), v.data(), old);
    // The former storage is released with grown on return, so pointers taken into the vector
    // before the call are no longer valid.
    v.swap(grown);
}

void OSerialBinaryMemoryStream::write(double value) {
    append(value);
}

void OSerialBinaryMemoryStream::write(float value) {
    append(value);
}

void OSerialBinaryMemoryStream::write(std::uint32_t value) {
    append(value);
}

void OSerialBinaryMemoryStream::write(std::int64_t value) {
    append(value);
}

void OSerialBinaryMemoryStream::write(int value) {
    append(value);
}

void OSerialBinaryMemoryStream::write(unsigned char value) {
    append(value);
}

void OSerialBinaryMemoryStream::write(char value) {
    append(value);
}

void OSerialBinaryMemoryStream::write(bool value) {
    append(static_cast<unsigned char>(value ? 1 : 0));
}

// The bytes must not lie in the target vector itself, because grow may release them before they
// are copied.
void OSerialBinaryMemoryStream::writeBytes(const unsigned char* bytes, std::uint64_t count) {
    if (count == 0)
        return;
    SerialByteVector& v = *bytes_;
    const std::size_t old = v.size();
    // Room for the whole block is made once, so the resize calls in the loop never reallocate.
    if (count > v.capacity() - old)
        grow(count);
    // In pieces, so that the zeros resize writes and the bytes copied over them meet in the
    // cache instead of crossing memory twice.
    constexpr std::uint64_t c_piece = std::uint64_t{1} << 16;
    // 150000 bytes go over as pieces of 65536, 65536 and 18928.
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t n = std::min(c_piece, count - done);
        const std::size_t at = v.size();
        v.resize(at + n);
        std::memcpy(v.data() + at, bytes + done, n);
        done += n;
    }
}

// Fills a region of fixed size. The test comes before the copy, so a write that does not fit
// leaves the region untouched: with 10 bytes left, 10 fit and 12 throw. cursor_ and remaining_
// must move together, or the test would no longer match the region's end.
void OSerialBinaryByteStream::writeBytes(const unsigned char* bytes, std::uint64_t count) {
    if (count > remaining_)
        QN_THROW("Error_writing_file", "File_block_size", count);
    if (count == 0)
        return;
    std::memcpy(cursor_, bytes, count);
    cursor_ += count;
    remaining_ -= count;
}

// Keeps only a pointer to os, which must outlive this object because the destructor may still
// write to it. Unbuffered streams get an empty buffer_.
OSerialBinaryFileStream::OSerialBinaryFileStream(std::ostream& os, const std::u16string& path, bool buffered)
    : os_(&os), buffered_(buffered), buffer_(buffered ? c_bufferSize : 0), path_(path) {}

// Hands over the bytes that writeBytes has held back; without this the tail of the data would be
// missing from os_.
OSerialBinaryFileStream::~OSerialBinaryFileStream() {
    flushBuffer();
}

void OSerialBinaryFileStream::flushBuffer() {
    if (bufferedCount_ > 0)
        os_->write(reinterpret_cast<const char*>(buffer_.data()), bufferedCount_);
    // Resetting the count makes a second call harmless, so the destructor writes nothing again
    // after close.
    bufferedCount_ = 0;
}

// Gathers small writes and sends larger ones straight on. The comparison is strict, so the buffer
// never fills completely: if its size were 1000 with 990 bytes waiting, 9 more would be kept,
// while 10 more would send out the 990 and then the 10 directly.
void OSerialBinaryFileStream::writeBytes(const unsigned char* bytes, std::uint64_t count) {
    if (buffered_) {
        if (static_cast<std::uint64_t>(bufferedCount_) + count < c_bufferSize) {
            if (count != 0)
                std::memcpy(buffer_.data() + bufferedCount_, bytes, count);
            bufferedCount_ += static_cast<int>(count);
            return;
        }
        // The waiting bytes are older and must reach os_ before the block that bypasses the
        // buffer.
        flushBuffer();
    }
    if (count != 0)
        os_->write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

// Only an ofstream can be closed; other targets are flushed instead. An ofstream in a failed state
// stays open with its error flags.
void OSerialBinaryFileStream::close() {
    flushBuffer();
    if (auto* file = dynamic_cast<std::ofstream*>(os_)) {
        if (!file->fail() && !file->bad())
            file->close();
    } else {
        os_->flush();
    }
}

// The classic locale gives a '.' as decimal point and no digit grouping, which is what the
// reader's from_chars expects, whatever the global locale is.
OSerialTextStream::OSerialTextStream(std::ostream& os) : os_(&os) {
    format_.imbue(std::locale::classic());
}

// String streams cannot be copied, and format_ holds nothing between writes, so the copy gets a
// fresh one and shares only the target.
OSerialTextStream::OSerialTextStream(const OSerialTextStream& other) : OSerialStream(other), os_(other.os_) {
    format_.imbue(std::locale::classic());
}

OSerialTextStream& OSerialTextStream::operator=(const OSerialTextStream& other) {
    os_ = other.os_;
    return *this;
}

OSerialTextStream::~OSerialTextStream() = default;

// NaN and infinities become fixed words that parseFloating knows. Finite values follow the
// target's flags and precision, so the caller decides how many digits survive: at precision 3,
// 0.123456 becomes "0.123 ". In general a double needs 17 digits to come back exactly, a float 9.
template <class F> void OSerialTextStream::writeFloating(F value) {
    if (std::isnan(value)) {
        os_->write("NAN ", 4);
    } else if (std::isinf(value)) {
        if (value > 0)
            os_->write("INF ", 4);
        else
            os_->write("-INF ", 5);
    } else {
        // format_ is reused, so the previous text has to go first or it would be written again.
        // Flags and precision are fetched for each value because the caller may change them
        // between writes.
        format_.str(std::string());
        format_.clear();
        format_.flags(os_->flags());
        format_.precision(os_->precision());
        format_ << value << ' ';
        const std::string& text = format_.str();
        os_->write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

namespace {

template <class I> void writeDecimal(std::ostream& os, I value) {
    char text[24];
    // The end passed is one short of the array, which keeps a place for the blank. The longest
    // 64-bit value, -9223372036854775808, has 20 characters, so the conversion cannot run out of
    // room.
    auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end++ = ' ';
    os.write(text, end - text);
}

} // namespace

// A separator would be skipped by the reader and a '#' would start a comment, so both are written
// as hexadecimal escapes: '#' is 0x23, its halves are 2 and 3, and "\x23 " goes out.
// tokenCharacter undoes this.
void OSerialTextStream::writeCharacter(unsigned char c) {
    if (isTextSeparator(c) || c == '#') {
        static const char hex[] = "0123456789ABCDEF";
        char text[5] = {'\\', 'x', hex[c >> 4], hex[c & 15], ' '};
        os_->write(text, 5);
    } else {
        char text[2] = {static_cast<char>(c), ' '};
        os_->write(text, 2);
    }
}

// Values end in a blank, so the '#' stands at the start of a token, the one place where nextToken
// takes it for a comment. The line end closes the comment, so the text itself must be a single
// line. An empty comment gives just a line break.
void OSerialTextStream::addComment(std::string comment) {
    if (!comment.empty()) {
        os_->write("# ", 2);
        os_->write(comment.data(), static_cast<std::streamsize>(comment.size()));
    }
    os_->put('\n');
}

// The text form has a single layout for strings, so either kind of write can be read by either
// kind of read.
void OSerialTextStream::write(std::string s) {
    writeCompact(s);
}

void OSerialTextStream::write(const double* values, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k)
        writeFloating(values[k]);
}

void OSerialTextStream::write(double value) {
    writeFloating(value);
}

void OSerialTextStream::write(const float* values, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k)
        writeFloating(values[k]);
}

void OSerialTextStream::write(float value) {
    writeFloating(value);
}

void OSerialTextStream::write(std::uint32_t value) {
    writeDecimal(*os_, value);
}

void OSerialTextStream::write(std::int64_t value) {
    writeDecimal(*os_, value);
}

void OSerialTextStream::write(const int* values, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k)
        writeDecimal(*os_, values[k]);
}

void OSerialTextStream::write(int value) {
    writeDecimal(*os_, value);
}

void OSerialTextStream::write(unsigned char value) {
    writeCharacter(value);
}

void OSerialTextStream::write(char value) {
    writeCharacter(static_cast<unsigned char>(value));
}

void OSerialTextStream::write(bool value) {
    os_->write(value ? "1 " : "0 ", 2);
}

// Writes the length, a blank, the characters as they are and a closing blank: "a b" becomes "3 a b
// ". Nothing is escaped, because the reader goes by the length and not by separators.
void OSerialTextStream::writeCompact(const std::string& s) {
    writeDecimal(*os_, static_cast<int>(s.size()));
    // The reader takes CR LF inside a string as the LF of a text-mode file, so a CR that
    // stands before an LF is written twice, as a text-mode writer would have written it.
    std::size_t start = 0;
    // For a, CR, LF, b the length written is 4, though a, CR, CR, LF, b go out: the reader keeps
    // the first CR and folds the second with the LF. Comparing k + 1 with the size avoids the
    // wraparound that size() - 1 would have on an empty string.
    for (std::size_t k = 0; k + 1 < s.size(); ++k) {
        if (s[k] == '\r' && s[k + 1] == '\n') {
            os_->write(s.data() + start, static_cast<std::streamsize>(k + 1 - start));
            os_->put('\r');
            start = k + 1;
        }
    }
    os_->write(s.data() + start, static_cast<std::streamsize>(s.size() - start));
    os_->put(' ');
}

void OSerialBinaryCountStream::addComment(std::string) {}
// Only adds up the bytes that OSerialBinaryStream would produce. The sizes stand here as plain
// numbers, so a change to a writer's layout must be repeated here. A string counts 4 for its
// length and 4 per character.
void OSerialBinaryCountStream::write(std::string s) {
    count_ += 4 + 4 * static_cast<std::uint64_t>(s.size());
}
void OSerialBinaryCountStream::write(const double*, std::uint64_t count) {
    count_ += 8 * count;
}
void OSerialBinaryCountStream::write(double) {
    count_ += 8;
}
void OSerialBinaryCountStream::write(const float*, std::uint64_t count) {
    count_ += 4 * count;
}
void OSerialBinaryCountStream::write(float) {
    count_ += 4;
}
void OSerialBinaryCountStream::write(std::uint32_t) {
    count_ += 4;
}
void OSerialBinaryCountStream::write(std::int64_t) {
    count_ += 8;
}
void OSerialBinaryCountStream::write(const int*, std::uint64_t count) {
    count_ += 4 * count;
}
void OSerialBinaryCountStream::write(int) {
    count_ += 4;
}
void OSerialBinaryCountStream::write(unsigned char) {
    count_ += 1;
}
void OSerialBinaryCountStream::write(char) {
    count_ += 1;
}
void OSerialBinaryCountStream::write(bool) {
    count_ += 1;
}
// Matches the compact layout: 4 bytes of length and one per character.
void OSerialBinaryCountStream::writeCompact(const std::string& s) {
    count_ += 4 + s.size();
}

namespace {

// Reads the 32-bit length of a string (bytesPerCharacter each in the stream) and checks it
// against what can remain.
qnserial::CountRead readLength(ISerialStream& is, std::uint64_t bytesPerCharacter) {
    qnserial::CountRead c = qnserial::readCheckedCount(is, bytesPerCharacter);
    // A negative length is reported by its value. One that is too large means that the data would
    // end inside the string, so it is reported as end of file, together with the bytes it would
    // need.
    if (c.status == qnserial::CountStatus::negative)
        QN_THROW("Error_reading_file", "Count", c.count);
    if (c.status == qnserial::CountStatus::tooLarge)
        QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
    return c;
}

} // namespace

void ISerialBinaryStream::read(std::string& s) {
    const qnserial::CountRead c = readLength(*this, sizeof(int));
    // The callback fills n characters of s from position first on and relies on s being that long
    // already.
    qnserial::readCounted(s, c, [&](std::size_t first, int n) {
        int chunk[c_stringChunk];
        for (int done = 0; done < n;) {
            const int k = std::min(n - done, c_stringChunk);
            getBytes(reinterpret_cast<unsigned char*>(chunk), static_cast<std::uint64_t>(k) * sizeof(int));
            char* out = s.data() + first + done;
            // The mask undoes the sign extension of the writer: -23 & 0xFF is 233, which is byte
            // 0xE9 again.
            for (int j = 0; j < k; ++j)
                out[j] = static_cast<char>(chunk[j] & 0xFF);
            done += k;
        }
    });
}

void ISerialBinaryStream::readCompact(std::string& s) {
    const qnserial::CountRead c = readLength(*this, 1);
    qnserial::readCounted(s, c, [&](std::size_t first, int n) {
        getBytes(reinterpret_cast<unsigned char*>(s.data() + first), static_cast<std::uint64_t>(n));
    });
}

// The test also keeps a negative count from becoming a huge byte count in the cast.
void ISerialBinaryStream::read(double* values, int count) {
    if (count > 0)
        getBytes(reinterpret_cast<unsigned char*>(values),
                 static_cast<std::uint64_t>(count) * sizeof(double));
}

void ISerialBinaryStream::read(float* values, int count) {
    if (count > 0)
        getBytes(reinterpret_cast<unsigned char*>(values), static_cast<std::uint64_t>(count) * sizeof(float));
}

void ISerialBinaryStream::read(int* values, int count) {
    if (count > 0)
        getBytes(reinterpret_cast<unsigned char*>(values), static_cast<std::uint64_t>(count) * sizeof(int));
}

void ISerialBinaryStream::read(std::uint32_t& value) {
    int v;
    read(v);
    value = static_cast<std::uint32_t>(v);
}

// position_ never passes the end, so the subtraction cannot wrap. On failure neither value nor
// position_ changes. memcpy is needed because the bytes may lie at an address that is not aligned
// for T.
template <class T> inline void ISerialBinaryMemoryStream::take(T& value) {
    if (sizeof(T) > bytes_->size() - position_) [[unlikely]]
        QN_THROW("End_of_file_reached", "File_block_size", sizeof(T));
    std::memcpy(&value, bytes_->data() + position_, sizeof(T));
    position_ += sizeof(T);
}

void ISerialBinaryMemoryStream::read(double& value) {
    take(value);
}

void ISerialBinaryMemoryStream::read(float& value) {
    take(value);
}

void ISerialBinaryMemoryStream::read(std::uint32_t& value) {
    take(value);
}

void ISerialBinaryMemoryStream::read(std::int64_t& value) {
    take(value);
}

void ISerialBinaryMemoryStream::read(int& value) {
    take(value);
}

void ISerialBinaryMemoryStream::read(unsigned char& value) {
    take(value);
}

void ISerialBinaryMemoryStream::read(char& value) {
    take(value);
}

// Read as a byte first, because a bool must not hold other bit patterns than its two values; every
// nonzero byte counts as true.
void ISerialBinaryMemoryStream::read(bool& value) {
    unsigned char byte;
    take(byte);
    value = byte != 0;
}

void ISerialBinaryFileStream::getBytes(unsigned char* bytes, std::uint64_t count) {
    if (count == 0)
        return;
    is_->read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    // Counted before the checks, so that a read that falls short still keeps consumed_ in step
    // with the stream. If 8 bytes are wanted and 5 are left, 5 are added and the end-of-file error
    // follows.
    consumed_ += static_cast<std::uint64_t>(is_->gcount());
    if (static_cast<std::uint64_t>(is_->gcount()) == count && !is_->fail())
        return;
    if (is_->eof())
        QN_THROW("End_of_file_reached", "File_block_size", count);
    QN_THROW("Error_reading_file");
}

// Measures the source once and afterwards only subtracts consumed_. At position 120 with 20 bytes
// consumed and the end at 500, start_ is 100 and 380 bytes are left; 80 bytes later it is 300
// without another seek. This works only while all reading goes through getBytes.
std::uint64_t ISerialBinaryFileStream::remainingBound() const {
    if (!measured_) {
        // Set before the attempts, so that a source that cannot seek is not probed again on every
        // call.
        measured_ = true;
        std::streambuf* buf = is_->rdbuf();
        if (!is_->good() || !buf)
            return c_unknownRemaining;
        // Seeks on the buffer and not on the stream, which leaves the stream's state flags alone.
        auto here = buf->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        if (here == std::streampos(-1))
            return c_unknownRemaining;
        auto end = buf->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        // Must come before the result is judged, or an early return would leave the stream at its
        // end.
        buf->pubseekpos(here, std::ios_base::in);
        if (end == std::streampos(-1) || end < here)
            return c_unknownRemaining;
        start_ = static_cast<std::int64_t>(std::streamoff(here)) - static_cast<std::int64_t>(consumed_);
        end_ = static_cast<std::int64_t>(std::streamoff(end));
    }
    if (end_ < 0)
        return c_unknownRemaining;
    std::int64_t left = end_ - start_ - static_cast<std::int64_t>(consumed_);
    return left < 0 ? 0 : static_cast<std::uint64_t>(left);
}

void ISerialBinaryFileStream::seekg(std::uint64_t position) {
    is_->seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
    // The old measurement belongs to the old position, so counting restarts at zero and the next
    // remainingBound measures anew.
    measured_ = false;
    consumed_ = 0;
}

std::int64_t ISerialBinaryFileStream::tellg() {
    return static_cast<std::int64_t>(is_->tellg());
}

void ISerialTextStream::fail() const {
    QN_THROW("Error_reading_file", "Line_number", lineCount_ + 1);
}

// Takes characters straight from the buffer, which skips the setup of a formatted read for each
// one. It returns only real characters, since the end of the data throws, and so the callers need
// no test for it.
int ISerialTextStream::nextChar() {
    std::streambuf* buf = is_->rdbuf();
    if (!buf || is_->fail())
        fail();
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
        // sbumpc does not touch the stream's flags, so they are set by hand.
        is_->setstate(std::ios_base::eofbit | std::ios_base::failbit);
        fail();
    }
    // CR LF counts as one line end: the CR counts and an LF right after it does not. A lone CR or
    // LF counts as well.
    if (c == '\r' || (c == '\n' && previous_ != '\r'))
        ++lineCount_;
    previous_ = static_cast<char>(c);
    return c;
}

// The reference points to token_ and holds until the next call. Exactly one separator behind the
// token is consumed, which readRaw depends on: after "3 " the next character is the first of the
// string. A token must be followed by a separator, because running into the end of the data
// throws.
const std::string& ISerialTextStream::nextToken() {
    int c = nextChar();
    for (;;) {
        if (c == '#') {
            while (c != '\n' && c != '\r')
                c = nextChar();
        } else if (!isTextSeparator(static_cast<unsigned char>(c))) {
            break;
        }
        c = nextChar();
    }
    token_.clear();
    // The loop above stopped at a character that is no separator, so the token has at least one
    // character; tokenCharacter relies on that.
    while (!isTextSeparator(static_cast<unsigned char>(c))) {
        token_.push_back(static_cast<char>(c));
        c = nextChar();
    }
    return token_;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Parses an integer prefix of the token as a stream extraction would ("+" allowed).
template <class I> bool parseInteger(const std::string& token, I& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // Only a prefix has to be a number, so "12abc" gives 12. A value out of range fails through
    // ec.
    return ec == std::errc() && ptr != first;
}

template <class F> bool parseFloating(const std::string& token, F& value) {
    if (token == "NAN") {
        value = static_cast<F>(qnGetNaN());
        return true;
    }
    if (token == "INF" || token == "-INF") {
        value = static_cast<F>(token[0] == '-' ? -qnGetInf() : qnGetInf());
        return true;
    }
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+')
        ++first;
    // from_chars would also accept words such as "inf" and "nan" in any case. This test and the
    // next let through only digits, '.' and '-', so "-.5" is read, while "nan" and "-inf" are
    // refused and the writer's capital words stay the only ones.
    if (first == last ||
        !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.' || *first == '-'))
        return false;
    if (*first == '-' &&
        (first + 1 == last || !(std::isdigit(static_cast<unsigned char>(first[1])) || first[1] == '.')))
        return false;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr != first;
}

} // namespace

void ISerialTextStream::read(double& value) {
    if (!parseFloating(nextToken(), value))
        fail();
}

void ISerialTextStream::read(float& value) {
    if (!parseFloating(nextToken(), value))
        fail();
}

void ISerialTextStream::read(std::uint32_t& value) {
    if (!parseInteger(nextToken(), value))
        fail();
}

void ISerialTextStream::read(std::int64_t& value) {
    if (!parseInteger(nextToken(), value))
        fail();
}

void ISerialTextStream::read(int& value) {
    if (!parseInteger(nextToken(), value))
        fail();
}

// Read as a number, so that "2" is an error and not true.
void ISerialTextStream::read(bool& value) {
    long v;
    if (!parseInteger(nextToken(), v) || (v != 0 && v != 1))
        fail();
    value = v == 1;
}

// Undoes writeCharacter: "\x20" gives 2 * 16 + 0 = 32, a blank. Other tokens give their first
// character, including a lone backslash.
unsigned char ISerialTextStream::tokenCharacter() {
    const std::string& t = nextToken();
    if (t.size() == 4 && t[0] == '\\' && t[1] == 'x') {
        int hi = hexDigit(t[2]);
        int lo = hexDigit(t[3]);
        if (hi >= 0 && lo >= 0)
            return static_cast<unsigned char>(hi * 16 + lo);
    }
    return static_cast<unsigned char>(t[0]);
}

void ISerialTextStream::read(unsigned char& value) {
    value = tokenCharacter();
}

void ISerialTextStream::read(char& value) {
    value = static_cast<char>(tokenCharacter());
}

// Reads the length as a token and then exactly that many characters, so blanks and '#' inside the
// string are plain data. The closing blank stays in the stream and is skipped by the next
// nextToken.
void ISerialTextStream::readRaw(std::string& s) {
    int n;
    read(n);
    if (n < 0)
        fail();
    s.clear();
    // At most 65536 characters are reserved ahead, so a damaged length cannot claim much memory
    // before the data run out.
    s.reserve(static_cast<std::size_t>(std::min(n, 1 << 16)));
    for (int k = 0; k < n; ++k) {
        int c = nextChar();
        // Files written in text mode hold CR LF where the string held LF.
        if (c == '\r' && is_->rdbuf()->sgetc() == '\n')
            c = nextChar();
        s.push_back(static_cast<char>(c));
    }
}

void ISerialTextStream::read(std::string& s) {
    readRaw(s);
}

void ISerialTextStream::readCompact(std::string& s) {
    readRaw(s);
}
