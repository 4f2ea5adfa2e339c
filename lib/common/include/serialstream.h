// The serial streams: abstract output and input streams with their binary and text kinds over
// memory, raw buffers, standard streams and byte counters.
#pragma once

#include <complex>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "exception.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"

// The byte vector that memory streams write to and read from.
using SerialByteVector = std::vector<unsigned char, qnvec::QnVecAlloc<unsigned char>>;

// The message key "End_of_file_reached" thrown by the binary inputs, set once at load.
extern TVUTIL_API const std::string c_endOfFileReached;

// Abstract output stream. The typed writes are reached through the stream operators of
// serializable.h; addComment and writeCompact are called directly. A stream never owns its
// sink; the sink must outlive it. Output to a standard stream throws nothing: the standard
// stream's state records write errors.
class TVUTIL_API OSerialStream {
public:
    virtual ~OSerialStream();
    // A comment: nothing in binary; "# " and the text (when not empty) and a line feed in text.
    virtual void addComment(std::string comment) = 0;
    // A string: its 32-bit length, then one int per character (binary) or the characters raw.
    virtual void write(std::string s) = 0;
    virtual void write(const double* values, std::uint64_t count) = 0;
    virtual void write(double value) = 0;
    virtual void write(const float* values, std::uint64_t count) = 0;
    virtual void write(float value) = 0;
    virtual void write(std::uint32_t value) = 0;
    virtual void write(std::int64_t value) = 0;
    virtual void write(const int* values, std::uint64_t count) = 0;
    virtual void write(int value) = 0;
    virtual void write(unsigned char value) = 0;
    virtual void write(char value) = 0;
    virtual void write(bool value) = 0;
    // A string as its 32-bit length and one byte per character.
    virtual void writeCompact(const std::string& s) = 0;
};

// Abstract input stream. Every read throws qnbase::Exception when the data ends or cannot be
// read ("End_of_file_reached" or "Error_reading_file", file "serialstream"). The source must
// outlive the stream.
class TVUTIL_API ISerialStream {
public:
    virtual ~ISerialStream();
    virtual void read(std::string& s) = 0;
    // count values as real, imaginary pairs, through the double-array read, 100 values a call.
    virtual void read(std::complex<double>* values, int count);
    // count scalar reads; nothing for a count of 0 or less.
    virtual void read(double* values, int count);
    virtual void read(float* values, int count);
    virtual void read(double& value) = 0;
    virtual void read(float& value) = 0;
    virtual void read(std::uint32_t& value) = 0;
    virtual void read(int* values, int count);
    virtual void read(std::int64_t& value) = 0;
    virtual void read(int& value) = 0;
    virtual void read(unsigned char& value) = 0;
    virtual void read(char& value) = 0;
    virtual void read(bool& value) = 0;
    virtual void readCompact(std::string& s) = 0;

    // An upper bound on the bytes that remain to be read, or c_unknownRemaining when the
    // source does not tell. Readers of counted data compare a count with it before they size
    // anything.
    virtual std::uint64_t remainingBound() const;
    // An estimate of the bytes that remain, used only to size a container once (never as a
    // limit, so an estimate too large or too small changes no result); 0 when the source
    // cannot tell.
    virtual std::uint64_t sizeHint() const;
    static constexpr std::uint64_t c_unknownRemaining = std::numeric_limits<std::uint64_t>::max();
};

// Binary writer: little-endian bytes, every typed write ending in writeBytes.
class TVUTIL_API OSerialBinaryStream : public OSerialStream {
public:
    void addComment(std::string comment) override;
    void write(std::string s) override;
    void write(const double* values, std::uint64_t count) override;
    void write(double value) override;
    void write(const float* values, std::uint64_t count) override;
    void write(float value) override;
    void write(std::uint32_t value) override;
    void write(std::int64_t value) override;
    void write(const int* values, std::uint64_t count) override;
    void write(int value) override;
    void write(unsigned char value) override;
    void write(char value) override;
    void write(bool value) override;
    void writeCompact(const std::string& s) override;
    virtual void writeBytes(const unsigned char* bytes, std::uint64_t count) = 0;

protected:
    void writeByte(unsigned char byte) { writeBytes(&byte, 1); }
};

// Appends every written byte to the caller's vector; nothing is cleared first. The vector
// holds exactly the bytes written so far after every call. The scalar writes append their
// bytes directly (the same bytes that writeBytes would append), and the vector grows by
// doubling, its old bytes moved by one copy.
class TVUTIL_API OSerialBinaryMemoryStream : public OSerialBinaryStream {
public:
    explicit OSerialBinaryMemoryStream(SerialByteVector& bytes) : bytes_(&bytes) {}
    using OSerialBinaryStream::write;
    void write(double value) override;
    void write(float value) override;
    void write(std::uint32_t value) override;
    void write(std::int64_t value) override;
    void write(int value) override;
    void write(unsigned char value) override;
    void write(char value) override;
    void write(bool value) override;
    void writeBytes(const unsigned char* bytes, std::uint64_t count) override;

private:
    template <class T> void append(T value);
    template <class T> [[gnu::noinline]] void appendGrowing(T value);
    // Makes room for count more bytes beyond the size.
    void grow(std::uint64_t count);

    SerialByteVector* bytes_;
};

// Copies every written byte into the caller's buffer of capacity bytes (OSerialBinaryCountStream
// gives the exact size of a writing). A write that does not fit throws "Error_writing_file"
// with parameter "File_block_size" = its byte count and writes nothing of it.
class TVUTIL_API OSerialBinaryByteStream : public OSerialBinaryStream {
public:
    OSerialBinaryByteStream(unsigned char* buffer, std::uint64_t capacity)
        : cursor_(buffer), remaining_(capacity) {}
    void writeBytes(const unsigned char* bytes, std::uint64_t count) override;
    // The bytes still free in the buffer.
    std::uint64_t remaining() const { return remaining_; }

private:
    unsigned char* cursor_;
    std::uint64_t remaining_;
};

// Writes onto a standard output stream, optionally through a 1024-byte buffer. The path is
// kept (copied) only for getFilepath. The destructor writes out buffered bytes.
class TVUTIL_API OSerialBinaryFileStream : public OSerialBinaryStream {
public:
    static constexpr int c_bufferSize = 1024;

    OSerialBinaryFileStream(std::ostream& os, const std::u16string& path, bool buffered);
    OSerialBinaryFileStream(const OSerialBinaryFileStream& other) = default;
    OSerialBinaryFileStream& operator=(const OSerialBinaryFileStream& other) = default;
    ~OSerialBinaryFileStream() override;

    void writeBytes(const unsigned char* bytes, std::uint64_t count) override;
    // Writes out the buffered bytes; then, when the stream is a std::ofstream that has not
    // failed, closes it (closing failures set its fail bit). Any other stream is flushed.
    void close();
    const std::u16string& getFilepath() const { return path_; }

private:
    void flushBuffer();

    std::ostream* os_;
    bool buffered_;
    std::vector<unsigned char> buffer_;
    int bufferedCount_ = 0;
    std::u16string path_;
};

// Writes the text form onto a standard output stream. Floating-point values take the
// precision and flags of that stream and are written in the "C" numeric locale; NaN and the
// infinities are written NAN, INF and -INF. A char that is whitespace or '#' is written as
// the four-character token "\xHH" (two upper-case hex digits), so that it reads back.
class TVUTIL_API OSerialTextStream : public OSerialStream {
public:
    explicit OSerialTextStream(std::ostream& os);
    OSerialTextStream(const OSerialTextStream& other);
    OSerialTextStream& operator=(const OSerialTextStream& other);
    ~OSerialTextStream() override;

    void addComment(std::string comment) override;
    void write(std::string s) override;
    void write(const double* values, std::uint64_t count) override;
    void write(double value) override;
    void write(const float* values, std::uint64_t count) override;
    void write(float value) override;
    void write(std::uint32_t value) override;
    void write(std::int64_t value) override;
    void write(const int* values, std::uint64_t count) override;
    void write(int value) override;
    void write(unsigned char value) override;
    void write(char value) override;
    void write(bool value) override;
    void writeCompact(const std::string& s) override;

private:
    template <class F> void writeFloating(F value);
    void writeCharacter(unsigned char c);

    std::ostream* os_;
    std::ostringstream format_;
};

// Counts the bytes that a binary writer would produce, storing nothing.
class TVUTIL_API OSerialBinaryCountStream : public OSerialStream {
public:
    OSerialBinaryCountStream() = default;
    std::uint64_t getCount() const { return count_; }

    void addComment(std::string comment) override;
    void write(std::string s) override;
    void write(const double* values, std::uint64_t count) override;
    void write(double value) override;
    void write(const float* values, std::uint64_t count) override;
    void write(float value) override;
    void write(std::uint32_t value) override;
    void write(std::int64_t value) override;
    void write(const int* values, std::uint64_t count) override;
    void write(int value) override;
    void write(unsigned char value) override;
    void write(char value) override;
    void write(bool value) override;
    void writeCompact(const std::string& s) override;

private:
    std::uint64_t count_ = 0;
};

// Binary reader: every typed read ends in getBytes. A string whose stored length is negative
// throws "Error_reading_file"; one longer than what can remain throws "End_of_file_reached"
// with "File_block_size" = the bytes it asks for, before the string is sized.
class TVUTIL_API ISerialBinaryStream : public ISerialStream {
public:
    void read(std::string& s) override;
    void read(double* values, int count) override;
    void read(float* values, int count) override;
    void read(double& value) override { getValue(value); }
    void read(float& value) override { getValue(value); }
    void read(std::uint32_t& value) override;
    void read(int* values, int count) override;
    void read(std::int64_t& value) override { getValue(value); }
    void read(int& value) override { getValue(value); }
    void read(unsigned char& value) override { getValue(value); }
    void read(char& value) override { getValue(value); }
    void read(bool& value) override { value = getByte() != 0; }
    void readCompact(std::string& s) override;
    virtual void getBytes(unsigned char* bytes, std::uint64_t count) = 0;

protected:
    unsigned char getByte() {
        unsigned char b;
        getBytes(&b, 1);
        return b;
    }

private:
    template <class T> void getValue(T& value) {
        unsigned char raw[sizeof(T)];
        getBytes(raw, sizeof(T));
        std::memcpy(&value, raw, sizeof(T));
    }
};

// Reads from the caller's byte vector, from its start. A read that passes the end throws
// "End_of_file_reached" with "File_block_size" = the bytes asked for and leaves the position.
// The scalar reads take their bytes directly, as getBytes would.
class TVUTIL_API ISerialBinaryMemoryStream : public ISerialBinaryStream {
public:
    explicit ISerialBinaryMemoryStream(const SerialByteVector& bytes) : bytes_(&bytes) {}
    using ISerialBinaryStream::read;
    void read(double& value) override;
    void read(float& value) override;
    void read(std::uint32_t& value) override;
    void read(std::int64_t& value) override;
    void read(int& value) override;
    void read(unsigned char& value) override;
    void read(char& value) override;
    void read(bool& value) override;
    void getBytes(unsigned char* bytes, std::uint64_t count) override {
        if (count > bytes_->size() - position_)
            QN_THROW("End_of_file_reached", "File_block_size", count);
        if (count == 0)
            return;
        std::memcpy(bytes, bytes_->data() + position_, count);
        position_ += count;
    }
    std::uint64_t remainingBound() const override { return bytes_->size() - position_; }
    std::uint64_t position() const { return position_; }

private:
    template <class T> void take(T& value);

    const SerialByteVector* bytes_;
    std::uint64_t position_ = 0;
};

// Reads at most length bytes from the caller's raw buffer (a negative length reads nothing).
// A read of more than remains throws "Error_reading_file" and leaves the cursor.
class TVUTIL_API ISerialBinaryByteStream : public ISerialBinaryStream {
public:
    ISerialBinaryByteStream(const unsigned char* data, int length)
        : cursor_(data), remaining_(length < 0 ? 0 : length) {}
    void getBytes(unsigned char* bytes, std::uint64_t count) override {
        if (count > static_cast<std::uint64_t>(remaining_))
            QN_THROW("Error_reading_file");
        if (count == 0)
            return;
        std::memcpy(bytes, cursor_, count);
        cursor_ += count;
        remaining_ -= static_cast<std::int64_t>(count);
    }
    std::uint64_t remainingBound() const override { return static_cast<std::uint64_t>(remaining_); }

private:
    const unsigned char* cursor_;
    std::int64_t remaining_;
};

// Reads from a standard input stream. A read that meets the end of the file throws
// "End_of_file_reached" with "File_block_size" = the bytes asked for; any other failure
// "Error_reading_file". The path is kept (copied) only for getFilepath.
class TVUTIL_API ISerialBinaryFileStream : public ISerialBinaryStream {
public:
    ISerialBinaryFileStream(std::istream& is, const std::u16string& path) : is_(&is), path_(path) {}
    void getBytes(unsigned char* bytes, std::uint64_t count) override;
    // The bytes between the position and the end when the stream can seek, else unknown. The
    // end is taken once (and again after seekg); the position follows the reads.
    std::uint64_t remainingBound() const override;
    const std::u16string& getFilepath() const { return path_; }
    // Moves the standard stream to the absolute byte position.
    void seekg(std::uint64_t position);
    // The standard stream's absolute position (-1 when it cannot tell).
    std::int64_t tellg();

private:
    std::istream* is_;
    std::u16string path_;
    std::uint64_t consumed_ = 0;
    mutable bool measured_ = false;
    mutable std::int64_t start_ = -1;
    mutable std::int64_t end_ = -1;
};

// Reads the text form that OSerialTextStream writes. Tokens are separated by whitespace; a
// '#' that starts a token opens a comment to the end of its line; a string is its length
// token and then exactly that many raw characters. Every failure (end of file, a failed
// read, a token that does not convert, a negative string length) throws "Error_reading_file"
// with "Line_number" = the 1-based line where reading stopped.
class TVUTIL_API ISerialTextStream : public ISerialStream {
public:
    explicit ISerialTextStream(std::istream& is) : is_(&is) {}

    void read(std::string& s) override;
    void read(double& value) override;
    void read(float& value) override;
    void read(std::uint32_t& value) override;
    void read(std::int64_t& value) override;
    void read(int& value) override;
    void read(unsigned char& value) override;
    void read(char& value) override;
    void read(bool& value) override;
    void readCompact(std::string& s) override;

    // Lines completed so far.
    int lineCount() const { return lineCount_; }

private:
    int nextChar();
    const std::string& nextToken();
    unsigned char tokenCharacter();
    void readRaw(std::string& s);
    [[noreturn]] void fail() const;

    std::istream* is_;
    char previous_ = 0;
    int lineCount_ = 0;
    std::string token_;
};

// The checked-count reader that every reader of counted data calls before it sizes anything.
namespace qnserial {

enum class CountStatus { ok, negative, tooLarge };

// What readCheckedCount found.
struct CountRead {
    int count = 0;                        // the value read
    CountStatus status = CountStatus::ok;
    std::uint64_t bytes = 0;              // count * bytesPerElement (0 for a negative count)
    bool bounded = false;                 // the stream knows what remains: the whole count may be sized at once
    std::uint64_t expected = 0;           // unbounded: the elements the stream's size hint backs, reserved at once
};

// Reads a count (the stream's int) and compares it with remainingBound(): negative when it is
// below 0, tooLarge when count * bytesPerElement exceeds a known bound, else ok. Without a
// bound, a count beyond one growth step also takes what sizeHint() backs as expected.
// bytesPerElement is the least each element occupies in the stream. Throws only what the
// read of the int throws: the caller throws its own key for a status other than ok.
TVUTIL_API CountRead readCheckedCount(ISerialStream& is, std::uint64_t bytesPerElement);

// The one growth step, in elements, where the remaining size is unknown.
inline constexpr std::int64_t c_countChunk = 1 << 16;

// Sizes v to c.count elements (none when c.status is not ok) and fills them through
// readRange(std::size_t first, int n), which reads elements [first, first + n): all at once
// when c.bounded (elements v already holds are kept for readRange to overwrite), else from
// empty, growing c_countChunk elements at a time, so that a count the data does not back
// costs at most one chunk before the read fails.
// Containers whose elements are plain bytes in one block, which readCounted moves by one copy
// when it grows them (the container's own growth moves them one by one under our allocator).
template <class Vec>
concept ContiguousTrivial = std::is_trivially_copyable_v<typename Vec::value_type> && requires(Vec& v) {
    { v.data() } -> std::same_as<typename Vec::value_type*>;
    v.reserve(std::size_t{1});
};

// Resizes v to size elements, growing its capacity by doubling but not past limit.
template <class Vec> void growCounted(Vec& v, std::size_t size, std::size_t limit) {
    if constexpr (ContiguousTrivial<Vec>) {
        if (size > v.capacity()) {
            const std::size_t doubled = 2 * v.capacity();
            Vec grown;
            grown.reserve(doubled > size ? (doubled < limit ? doubled : limit) : size);
            grown.resize(size);
            if (!v.empty())
                std::memcpy(grown.data(), v.data(), v.size() * sizeof(typename Vec::value_type));
            v.swap(grown);
            return;
        }
    }
    v.resize(size);
}

template <class Vec, class ReadRange> void readCounted(Vec& v, const CountRead& c, ReadRange readRange) {
    const std::int64_t n = c.status == CountStatus::ok ? c.count : 0;
    if (c.bounded) {
        v.resize(static_cast<std::size_t>(n));
        if (n > 0)
            readRange(std::size_t{0}, static_cast<int>(n));
        return;
    }
    v.clear();
    if constexpr (requires { v.reserve(std::size_t{1}); })
        if (c.expected > 0)
            v.reserve(static_cast<std::size_t>(c.expected < static_cast<std::uint64_t>(n) ? c.expected : n));
    for (std::int64_t done = 0; done < n;) {
        const std::int64_t k = n - done < c_countChunk ? n - done : c_countChunk;
        growCounted(v, static_cast<std::size_t>(done + k), static_cast<std::size_t>(n));
        readRange(static_cast<std::size_t>(done), static_cast<int>(k));
        done += k;
    }
}

} // namespace qnserial
