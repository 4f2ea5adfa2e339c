// qngeom::DxfReader: the pairs of a text DXF file, the section scan, the BLOCKS and ENTITIES
// sections, the dispatch to the entity kinds, and the throw helpers of the reader's units.
#include "dxfreader.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dxfreaderfail.h"
#include "exception.h"
#include "fileutil.h"
#include "prop.h"
#include "qnnan.h"

namespace qngeom {

namespace dxfreader {

// Reads a text DXF file in one pass while the DxfReader is constructed. Lines cuts the stream into
// lines, readCodeValuePair turns two of them into the current groupCode_ and value_, and read,
// readBlocks and readEntity steer by that one current pair. Entity constructors pull further pairs
// from the same reader, so each routine must leave the pair where the next one expects it: on the
// code 0 pair that starts the next item. Malformed input ends in an exception that carries the
// line number reached.
void fail(const char* key, const char* detail) {
    if (detail)
        QN_THROW(key, detail);
    QN_THROW(key);
}

void failInt(const char* key, const char* name, int value) {
    QN_THROW(key, name, value);
}

void failCancel(const char* key) {
    throw qnbase::CancelException(QN_SRC, __LINE__, key);
}

// The key comes first and each message is added as a further entry of the same exception, so an
// empty list gives an exception with the key alone.
void failWithMessages(const char* key, const std::vector<std::string>& messages) {
    qnbase::Exception e(QN_SRC, __LINE__, key);
    for (const std::string& m : messages)
        e.add(QN_SRC, __LINE__, m);
    throw e;
}

void failParse(int line) {
    QN_THROW("Error_parsing_file", "Line_number", line);
}

namespace {

// Unlike std::isspace this depends on no locale and accepts negative char values, which bytes
// above 127 have where char is signed.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Built once on first use and kept for the life of the process, so it is never freed.
const locale_t& cLocale() {
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

// Skips leading white space, takes one optional sign and reads digits up to the first other
// character, so "  10" gives 10 and "12abc" gives 12. Without any digit, or out of int range, it
// returns false and leaves value untouched.
bool parseInt(std::string_view s, int& value) {
    size_t pos = 0;
    while (pos < s.size() && isSpace(s[pos]))
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
        negative = s[pos++] == '-';
    if (pos == s.size() || !isDigit(s[pos]))
        return false;
    // Magnitudes up to 2^31 fit; one beyond that ends the digits' range check early.
    constexpr int64_t limit = int64_t(1) << 31;
    int64_t v = 0;
    for (; pos < s.size() && isDigit(s[pos]); ++pos) {
        v = 10 * v + (s[pos] - '0');
        // Leaving here keeps v far below the int64_t range however many digits follow.
        if (v > limit)
            return false;
    }
    if (negative)
        v = -v;
    // The loop lets 2147483648 through because its negative is a valid int; without a minus sign
    // it is refused here.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return false;
    value = static_cast<int>(v);
    return true;
}

// Gathers the longest text of the form sign, digits, point, digits, exponent and converts just
// that, ignoring what follows: "1.5abc" gives 1.5. Words such as "inf" and "nan" fail for want of
// a digit. On false, value may already have been overwritten, unlike in parseInt.
bool parseDouble(std::string_view s, double& value) {
    size_t pos = 0;
    const size_t size = s.size();
    while (pos < size && isSpace(s[pos]))
        ++pos;
    const size_t start = pos;
    if (pos < size && (s[pos] == '+' || s[pos] == '-'))
        ++pos;
    const size_t digits = pos;
    while (pos < size && isDigit(s[pos]))
        ++pos;
    bool mantissa = pos > digits;
    if (pos < size && s[pos] == '.') {
        const size_t fraction = ++pos;
        while (pos < size && isDigit(s[pos]))
            ++pos;
        // Digits on either side of the point are enough, so "5." and ".5" pass while "." alone
        // does not.
        mantissa = mantissa || pos > fraction;
    }
    if (!mantissa)
        return false;
    if (pos < size && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        if (pos < size && (s[pos] == '+' || s[pos] == '-'))
            ++pos;
        while (pos < size && isDigit(s[pos]))
            ++pos;
    }
    // from_chars takes no '+'; the gathered text must convert whole ("1.5e" does not).
    const char* first = s.data() + start + (s[start] == '+' ? 1 : 0);
    const char* last = s.data() + pos;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc())
        return end == last && std::isfinite(value);
    if (ec != std::errc::result_out_of_range)
        return false;
    // Overflow fails; underflow gives the nearest small value, as the C library does.
    char small[128];
    std::string large;
    const size_t n = static_cast<size_t>(last - first);
    char* text = small;
    // The terminating zero needs a place too: 127 characters still fit the array, 128 go to the
    // string.
    if (n >= sizeof small) {
        large.resize(n + 1);
        text = large.data();
    }
    std::memcpy(text, first, n);
    text[n] = 0;
    char* stop = nullptr;
    // The explicit locale keeps the point as decimal separator whatever locale the process has
    // set.
    value = strtod_l(text, &stop, cLocale());
    // An overflow such as "1e999" comes back infinite and is refused here.
    return stop == text + n && std::isfinite(value);
}

}  // namespace dxfreader

using dxfreader::failParse;

// The lines of the input through a block buffer that grows to hold a line longer than it.
// A line ends with LF, CR or CR LF; a CR at the very end of the input ends a line as well.
class DxfReader::Lines {
public:
    enum End { None, Open, Closed }; // no line left; a last line without end; a line

    explicit Lines(std::istream& in) : in_(in), buffer_(1 << 20) {}

    // The view points into buffer_ and holds only until the next call, which may move or
    // reallocate the bytes. On None, line is left as it was.
    End next(std::string_view& line) {
        for (;;) {
            const char* data = buffer_.data();
            const char* begin = data + pos_;
            const char* end = data + count_;
            const char* p = begin;
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
            if (p < end) {
                // A CR at the block's end may be the first half of CR LF.
                if (*p == '\r' && p + 1 == end && !eof_) {
                    // pos_ has not moved, so the line is scanned again from its start with more
                    // bytes behind it. If none come, eof_ is set and the CR then ends the line by
                    // itself.
                    refill();
                    continue;
                }
                line = std::string_view(begin, static_cast<size_t>(p - begin));
                pos_ = static_cast<size_t>(p - data) + 1;
                // Taking the LF along makes CR LF one line end; otherwise an empty line would
                // follow each line and shift codes against values.
                if (*p == '\r' && pos_ < count_ && buffer_[pos_] == '\n')
                    ++pos_;
                return Closed;
            }
            if (eof_) {
                if (begin == end)
                    return None;
                line = std::string_view(begin, static_cast<size_t>(end - begin));
                pos_ = count_;
                return Open;
            }
            refill();
        }
    }

private:
    // Moves the unread bytes to the front and fills the space behind them. If they already take up
    // the whole buffer, one line is longer than it, and the size doubles. There is thus always
    // room for at least one byte, so a count of zero means the end of input and not a full buffer.
    void refill() {
        const size_t rest = count_ - pos_;
        std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
        pos_ = 0;
        count_ = rest;
        if (count_ == buffer_.size())
            buffer_.resize(2 * buffer_.size());
        in_.read(buffer_.data() + count_, static_cast<std::streamsize>(buffer_.size() - count_));
        const auto got = in_.gcount();
        count_ += static_cast<size_t>(got);
        // A read error ends the input like its end.
        if (got <= 0)
            eof_ = true;
    }

    // Only a reference: the stream must outlive this object.
    std::istream& in_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t count_ = 0;
    bool eof_ = false;
};

namespace {

// The bytes of a value kept: blank and printable ASCII, and for names also 128 to 255.
void filterValue(std::string_view line, bool name, std::string& out) {
    auto keep = [name](unsigned char c) { return (c >= 32 && c <= 126) || (name && c >= 128); };
    size_t k = 0;
    while (k < line.size() && keep(static_cast<unsigned char>(line[k])))
        ++k;
    // A line with nothing to drop is copied in one go; otherwise copying resumes byte by byte
    // after the clean start, so "A", tab, "B" becomes "AB".
    if (k == line.size()) {
        out.assign(line.data(), line.size());
        return;
    }
    out.assign(line.data(), k);
    for (; k < line.size(); ++k)
        if (keep(static_cast<unsigned char>(line[k])))
            out.push_back(line[k]);
}

// Constructing the entity is what reads its pairs from the reader. If that throws, list has not
// been changed.
template <class Kind> void append(DxfReader& reader, std::vector<std::shared_ptr<DxfEntity>>& list) {
    list.push_back(std::make_shared<Kind>(reader));
}

// The result is a view into s and shares its lifetime; a string of blanks alone gives an empty
// view.
std::string_view trimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// The z range starts inverted, so the first z read sets both ends, and a file without any z keeps
// minZ_ above maxZ_. The stream is opened as binary because Lines handles CR and LF itself.
DxfReader::DxfReader(const std::u16string& path) : minZ_(qnGetInf()), maxZ_(-qnGetInf()) {
    if (path.empty())
        QN_THROW("Cannot_open_file", path);
    qn::openstream(stream_, path, std::ios::in | std::ios::binary);
    if (!stream_.good())
        QN_THROW("Cannot_open_file", path);
    lines_ = std::make_unique<Lines>(stream_);
    read();
    // Lines refers to stream_ of this very object, so it must not survive into a later move. It is
    // needed only during read.
    lines_.reset();
}

// lines_ is left out because it is empty once a reader has been constructed. A new data member
// must be added both here and in the move assignment, or its value is lost in a move.
DxfReader::DxfReader(DxfReader&& other) noexcept
    : stream_(std::move(other.stream_)), lineNumber_(other.lineNumber_), groupCode_(other.groupCode_),
      value_(std::move(other.value_)), blocks_(std::move(other.blocks_)),
      entities_(std::move(other.entities_)), layerSet_(std::move(other.layerSet_)),
      layerNames_(std::move(other.layerNames_)), minZ_(other.minZ_), maxZ_(other.maxZ_), gtol_(other.gtol_),
      repairtol_(other.repairtol_), geoms_(std::move(other.geoms_)), coercionMode_(other.coercionMode_),
      processedEntities_(other.processedEntities_), warnings_(std::move(other.warnings_)),
      unsupportedTypes_(std::move(other.unsupportedTypes_)),
      issuedWarnings_(std::move(other.issuedWarnings_)) {
    // Entities keep a pointer to their reader, which would otherwise still point at the object
    // moved from.
    adoptEntities();
}

DxfReader& DxfReader::operator=(DxfReader&& other) noexcept {
    if (this == &other)
        return *this;
    stream_ = std::move(other.stream_);
    lineNumber_ = other.lineNumber_;
    groupCode_ = other.groupCode_;
    value_ = std::move(other.value_);
    blocks_ = std::move(other.blocks_);
    entities_ = std::move(other.entities_);
    layerSet_ = std::move(other.layerSet_);
    layerNames_ = std::move(other.layerNames_);
    minZ_ = other.minZ_;
    maxZ_ = other.maxZ_;
    gtol_ = other.gtol_;
    repairtol_ = other.repairtol_;
    geoms_ = std::move(other.geoms_);
    coercionMode_ = other.coercionMode_;
    processedEntities_ = other.processedEntities_;
    warnings_ = std::move(other.warnings_);
    unsupportedTypes_ = std::move(other.unsupportedTypes_);
    issuedWarnings_ = std::move(other.issuedWarnings_);
    adoptEntities();
    return *this;
}

DxfReader::~DxfReader() = default;

// Covers the entities inside blocks as well as the top-level ones, since both use the same back
// pointer.
void DxfReader::adoptEntities() {
    for (auto& e : entities_)
        e->reader = this;
    for (auto& b : blocks_)
        for (auto& e : b.entities)
            e->reader = this;
}

int DxfReader::getLayerCount() const {
    return static_cast<int>(layerNames_.size());
}

// The names appear in the order in which the file first used them, as addLayer keeps it.
void DxfReader::getLayers(qnbase::Prop& result) const {
    result.initVectorString("layers", qnbase::VecStr(layerNames_.begin(), layerNames_.end()));
    result.check("layers", true);
}

// Reports the last line read, which for a bad value is the value's own line, the second of its
// pair.
void DxfReader::throwCorruptFile() const {
    failParse(lineNumber_);
}

// Reads the code line, then the value line, into groupCode_ and value_, replacing the previous
// pair. The counter rises before each check, so an error names the line at fault. Running out of
// input throws, and the callers' loops rely on that to end.
void DxfReader::readCodeValuePair() {
    // Line numbers are ints: a file of more lines is refused before they overflow.
    if (lineNumber_ > std::numeric_limits<int>::max() - 2) throwCorruptFile();
    std::string_view line;
    Lines::End end = lines_->next(line);
    ++lineNumber_;
    if (end != Lines::Closed || !dxfreader::parseInt(line, groupCode_))
        throwCorruptFile();
    end = lines_->next(line);
    ++lineNumber_;
    // next leaves the view alone here, so it would still refer to the code line, whose bytes may
    // have moved.
    if (end == Lines::None)
        line = {};
    filterValue(line, groupCode_ == 2 || groupCode_ == 8, value_);
    // The final EOF marker may end the file without a line end.
    if (groupCode_ == 0 && value_ == "EOF")
        return;
    // Any other pair whose value lacks a line end is taken as a file cut short.
    if (end != Lines::Closed)
        throwCorruptFile();
}

bool DxfReader::pairEquals(int code, const char* text) const {
    return groupCode_ == code && value_ == text;
}

// Skips to the BLOCKS or ENTITIES section, reads blocks if they come first, then the entities,
// then runs on to the EOF marker. No loop tests for the end of input: a file without ENTITIES or
// EOF ends in the exception of readCodeValuePair.
void DxfReader::read() {
    for (;;) {
        readCodeValuePair();
        if (!pairEquals(0, "SECTION"))
            continue;
        readCodeValuePair();
        if (pairEquals(2, "BLOCKS") || pairEquals(2, "ENTITIES"))
            break;
    }
    if (pairEquals(2, "BLOCKS"))
        readBlocks();
    while (!pairEquals(2, "ENTITIES"))
        readCodeValuePair();
    // After a successful readEntity the current pair is already the next code 0 pair, and reading
    // on would lose that entity. Only a pair that was not consumed is stepped over.
    while (!pairEquals(0, "ENDSEC"))
        if (groupCode_ != 0 || !readEntity(entities_))
            readCodeValuePair();
    while (!pairEquals(0, "EOF"))
        readCodeValuePair();
}

// Starts on the section's name pair and returns on its ENDSEC pair, adding one DxfBlock for each
// BLOCK record.
void DxfReader::readBlocks() {
    readCodeValuePair();
    while (!pairEquals(0, "ENDSEC")) {
        // Code 999 is a DXF comment and may stand between blocks, where otherwise only BLOCK is
        // accepted.
        if (groupCode_ == 999) {
            readCodeValuePair();
            continue;
        }
        if (!pairEquals(0, "BLOCK"))
            throwCorruptFile();
        readCodeValuePair();
        DxfBlock block;
        bool seenX = false;
        bool seenY = false;
        // Name and base point come from the BLOCK record's own pairs, before its first
        // entity; the pairs of entities the reader passes over never change them.
        bool header = true;
        // ENDSEC ends a block too, so a missing ENDBLK does not draw the rest of the file into it.
        while (!pairEquals(0, "ENDBLK") && !pairEquals(0, "ENDSEC")) {
            if (groupCode_ == 0) {
                header = false;
                if (!readEntity(block.entities))
                    readCodeValuePair();
                continue;
            }
            if (header) {
                if (groupCode_ == 2) {
                    // DxfInsert trims its blockName in the same way, so blanks around either name
                    // do not keep the two from comparing equal.
                    block.name = trimBlanks(value_);
                } else if (groupCode_ == 10) {
                    if (!dxfreader::parseDouble(value_, block.baseX))
                        throwCorruptFile();
                    seenX = true;
                } else if (groupCode_ == 20) {
                    if (!dxfreader::parseDouble(value_, block.baseY))
                        throwCorruptFile();
                    seenY = true;
                }
            }
            readCodeValuePair();
        }
        // The base point matters only where there is something to place, so an empty block may
        // lack it.
        if (!block.entities.empty() && !(seenX && seenY))
            throwCorruptFile();
        // ENDBLK can carry pairs of its own, which are passed over here up to the next block or
        // the section's end.
        while (!pairEquals(0, "BLOCK") && !pairEquals(0, "ENDSEC"))
            readCodeValuePair();
        blocks_.push_back(std::move(block));
    }
}

// Expects the current pair to be code 0 with the entity's type. True means the entity was read and
// appended and the pair has moved on; false means the type is unknown and nothing was consumed, so
// the caller must advance. Types match in any ASCII letter case.
bool DxfReader::readEntity(std::vector<std::shared_ptr<DxfEntity>>& list) {
    // A copy is needed, as it is changed to upper case and may be moved into the set below.
    std::string name = value_;
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    void (*make)(DxfReader&, std::vector<std::shared_ptr<DxfEntity>>&) = nullptr;
    if (name == "LINE")
        make = append<DxfLine>;
    else if (name == "ARC")
        make = append<DxfArc>;
    else if (name == "CIRCLE")
        make = append<DxfCircle>;
    else if (name == "LWPOLYLINE")
        make = append<DxfLWPolyLine>;
    else if (name == "INSERT")
        make = append<DxfInsert>;
    else if (name == "POINT")
        make = append<DxfPoint>;
    else if (name == "POLYLINE")
        make = append<DxfPolyLine>;
    else if (name == "ELLIPSE")
        make = append<DxfEllipse>;
    else if (name == "SPLINE")
        make = append<DxfSpline>;
    else if (name == "SOLID")
        make = append<DxfSolid>;
    if (!make) {
        unsupportedTypes_.insert(std::move(name));
        return false;
    }
    // Steps off the code 0 pair first, because most entity constructors loop until code 0 and
    // would stop at once.
    readCodeValuePair();
    make(*this, list);
    return true;
}

// The set decides whether a name is new, and the vector keeps the order of first use.
void DxfReader::addLayer(const std::string& name) {
    if (layerSet_.insert(name).second)
        layerNames_.push_back(name);
}

// Widens the z range of the whole file; a value that is no finite number is refused before it can
// touch the range.
void DxfReader::checkZ(const std::string& text) {
    double z;
    if (!dxfreader::parseDouble(text, z))
        throwCorruptFile();
    if (z > maxZ_)
        maxZ_ = z;
    if (z < minZ_)
        minZ_ = z;
}

}  // namespace qngeom
