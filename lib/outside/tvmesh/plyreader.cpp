// qnmesh::PlyReader, the mesh library's PLY reader: the header's layout, then the ASCII or
// binary records of every element, keeping the vertex coordinates and the face corner lists.
#include "plyreader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>

#include "exception.h"
#include "fileutil.h"
#include "meshbuild.h"

namespace qnmesh {

namespace {

// Reads a PLY file whole into memory, turns its header into a Layout, and walks the records after
// it in the order the header declares them. readBody is written once against a small body
// interface (beginRecord, lineEnds, value, fail), which AsciiBody and BinaryBody implement, so the
// checks on counts, indices and coordinates are shared. Parsing happens in the constructor, which
// stores flat coordinates, corners and face offsets; convertToMeshes later builds triangles and
// quads from them. Malformed content ends in parseError, which throws.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr int kMaxHeaderLines = 1000;
// Compared as a double, because value() returns every scalar as one. The message in readBody
// spells the limit out as 1000 and has to change with it.
constexpr double kMaxListCount = 1000;

[[noreturn]] void parseError(const std::string& detail) {
    QN_THROW("Error_parsing_file", detail);
}

// The order has to match the rows of kScalars: info() indexes the table by enumerator and
// scalarByName() casts a row number back.
enum class Scalar { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

// Both spellings of a type lead to the same row. The size is the width in binary records; lowest
// and highest bound the values written as ASCII text.
struct ScalarInfo {
    const char* name;
    const char* sizedName;
    unsigned size;
    bool integral;
    double lowest;
    double highest;
};

constexpr ScalarInfo kScalars[] = {
    {"char", "int8", 1, true, -128.0, 127.0},
    {"uchar", "uint8", 1, true, 0.0, 255.0},
    {"short", "int16", 2, true, -32768.0, 32767.0},
    {"ushort", "uint16", 2, true, 0.0, 65535.0},
    {"int", "int32", 4, true, -2147483648.0, 2147483647.0},
    {"uint", "uint32", 4, true, 0.0, 4294967295.0},
    {"float", "float32", 4, false, -static_cast<double>(std::numeric_limits<float>::max()),
     static_cast<double>(std::numeric_limits<float>::max())},
    {"double", "float64", 8, false, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
};

const ScalarInfo& info(Scalar s) {
    return kScalars[static_cast<int>(s)];
}

bool scalarByName(std::string_view name, Scalar& out) {
    // The 8 is the number of rows in kScalars and must follow any change to the table.
    for (int k = 0; k < 8; ++k)
        if (name == kScalars[k].name || name == kScalars[k].sizedName) {
            out = static_cast<Scalar>(k);
            return true;
        }
    return false;
}

// For a list, type is that of the items and countType that of the length before them; for a single
// value countType is unused.
struct Property {
    std::string name;
    bool list = false;
    Scalar countType = Scalar::UInt8;
    Scalar type = Scalar::Float32;
};

struct Element {
    std::string name;
    std::uint64_t count = 0;
    std::vector<Property> props;
};

enum class Format { Ascii, BinaryLittle, BinaryBig };

// What the header declares, and where the vertex coordinates and the face corners sit in it.
struct Layout {
    // The int members hold positions in elements or in that element's props, with -1 for not
    // found. parseHeader returns only once vertexElem and the three coordProp are set; faceElem
    // may stay -1, for a file of points alone.
    Format format = Format::Ascii;
    std::vector<Element> elements;
    std::size_t bodyStart = 0;
    int vertexElem = -1;
    int coordProp[3] = {-1, -1, -1};
    int faceElem = -1;
    int cornerProp = -1;
};

// The views point into the text behind line, so they last only as long as the file data. A
// carriage return counts as a separator, which lets headers with CRLF line ends parse; a blank
// line gives an empty vector.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Makes file content fit for a message: at most 40 characters, with control characters shown as
// question marks, since a damaged file can hold anything in a token.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (s.size() > 40) out += "...";
    return out + "\"";
}

Layout parseHeader(const std::string& data) {
    Layout layout;
    bool haveFormat = false;
    std::size_t pos = 0;
    for (int lineNo = 1;; ++lineNo) {
        const std::string where = "header line " + std::to_string(lineNo) + ": ";
        if (lineNo > kMaxHeaderLines) parseError("header longer than " + std::to_string(kMaxHeaderLines) + " lines");
        if (pos >= data.size()) parseError(where + "the file ends before end_header");
        // The newline is sought only within the first 64 KiB of the file, so a large file that is
        // no PLY is not scanned to its end. Both terms are capped, which keeps the unsigned
        // difference from wrapping.
        const std::size_t window = std::min(data.size(), kMaxHeaderBytes) - std::min(pos, kMaxHeaderBytes);
        const std::size_t nl = std::string_view(data).substr(pos, window).find('\n');
        if (nl == std::string_view::npos) {
            // A failed search has two causes: the cap cut it short in a longer file, or the file
            // itself ran out of lines.
            if (data.size() > kMaxHeaderBytes) parseError("header longer than 64 KiB");
            parseError(where + "the file ends before end_header");
        }
        const std::string_view line = std::string_view(data).substr(pos, nl);
        pos += nl + 1;
        const std::vector<std::string_view> t = tokens(line);
        if (lineNo == 1) {
            if (t.size() != 1 || t[0] != "ply") parseError(where + "not a PLY file (no \"ply\" line)");
            continue;
        }
        if (t.empty()) continue;
        const std::string_view key = t[0];
        if (key == "end_header") {
            // The records begin at the byte right after the newline of end_header; in a binary
            // file even one byte more or less would shift every value.
            layout.bodyStart = pos;
            break;
        }
        if (key == "comment" || key == "obj_info") continue;
        if (key == "format") {
            if (haveFormat) parseError(where + "a second format line");
            if (t.size() != 3) parseError(where + "format needs a kind and a version");
            if (t[1] == "ascii")
                layout.format = Format::Ascii;
            else if (t[1] == "binary_little_endian")
                layout.format = Format::BinaryLittle;
            else if (t[1] == "binary_big_endian")
                layout.format = Format::BinaryBig;
            else
                parseError(where + "unknown format " + quoted(t[1]));
            if (t[2] != "1.0" && t[2] != "1") parseError(where + "unknown format version " + quoted(t[2]));
            haveFormat = true;
        } else if (key == "element") {
            if (t.size() != 3) parseError(where + "element needs a name and a count");
            Element e;
            e.name = std::string(t[1]);
            const auto r = std::from_chars(t[2].data(), t[2].data() + t[2].size(), e.count);
            // Comparing r.ptr with the token's end rejects trailing characters, as in "12x"; a
            // minus sign or a number beyond 64 bits fails through r.ec.
            if (r.ec != std::errc() || r.ptr != t[2].data() + t[2].size())
                parseError(where + "element count " + quoted(t[2]) + " is no count");
            layout.elements.push_back(std::move(e));
        } else if (key == "property") {
            // A property belongs to the element line most recently read, so one has to exist
            // before back() is used.
            if (layout.elements.empty()) parseError(where + "property before any element");
            Property p;
            if (t.size() >= 2 && t[1] == "list") {
                if (t.size() != 5) parseError(where + "a list property needs a count type, a type and a name");
                // An integral count type means the count can be cast to int in readBody without
                // losing a fraction.
                if (!scalarByName(t[2], p.countType) || !info(p.countType).integral)
                    parseError(where + "list count type " + quoted(t[2]) + " is no integer type");
                if (!scalarByName(t[3], p.type)) parseError(where + "unknown type " + quoted(t[3]));
                p.list = true;
                p.name = std::string(t[4]);
            } else {
                if (t.size() != 3) parseError(where + "a property needs a type and a name");
                if (!scalarByName(t[1], p.type)) parseError(where + "unknown type " + quoted(t[1]));
                p.name = std::string(t[2]);
            }
            layout.elements.back().props.push_back(std::move(p));
        }
        // Any other line is skipped.
    }
    if (!haveFormat) parseError("header without a format line");

    // Only the first element named vertex and the first named face are used. Later ones of the
    // same name stay in the layout, because their records still have to be read past.
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const Element& el = layout.elements[e];
        if (el.name == "vertex" && layout.vertexElem < 0) {
            layout.vertexElem = static_cast<int>(e);
            for (std::size_t p = 0; p < el.props.size(); ++p)
                for (int d = 0; d < 3; ++d)
                    if (!el.props[p].list && el.props[p].name == std::string(1, static_cast<char>('x' + d)) &&
                        layout.coordProp[d] < 0)
                        layout.coordProp[d] = static_cast<int>(p);
        } else if (el.name == "face" && layout.faceElem < 0) {
            layout.faceElem = static_cast<int>(e);
            for (std::size_t p = 0; p < el.props.size(); ++p)
                if (el.props[p].list && (el.props[p].name == "vertex_indices" || el.props[p].name == "vertex_index")) {
                    layout.cornerProp = static_cast<int>(p);
                    break;
                }
        }
    }
    if (layout.vertexElem < 0) parseError("header without a vertex element");
    if (layout.coordProp[0] < 0 || layout.coordProp[1] < 0 || layout.coordProp[2] < 0)
        parseError("vertex element without the properties x, y and z");
    // Corner indices are stored as int, so the highest vertex index has to fit one.
    if (layout.elements[static_cast<std::size_t>(layout.vertexElem)].count >
        static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        parseError("vertex count above " + std::to_string(std::numeric_limits<int>::max()));
    if (layout.faceElem >= 0) {
        if (layout.cornerProp < 0) parseError("face element without a vertex_indices list");
        const Property& p = layout.elements[static_cast<std::size_t>(layout.faceElem)].props[static_cast<std::size_t>(layout.cornerProp)];
        if (!info(p.type).integral) parseError("vertex_indices of type " + std::string(info(p.type).name));
    }

    // Every record occupies at least one byte per value in ASCII (a list's count may be left
    // out at a line's end), its record size with empty lists in binary.
    std::uint64_t left = data.size() - layout.bodyStart;
    // Bounds the declared counts by the bytes present before readBody allocates from them. A
    // binary vertex of three floats needs 12 bytes, so 10 vertices claim 120 and the next element
    // is checked against what is left.
    for (const Element& el : layout.elements) {
        std::uint64_t least = 0;
        for (const Property& p : el.props)
            least += layout.format == Format::Ascii ? (p.list ? 0 : 1) : info(p.list ? p.countType : p.type).size;
        // An ASCII record made up only of lists may be a blank line, yet its line still takes a
        // byte. Without this the count of such an element would go unchecked.
        if (!el.props.empty() && least == 0) least = 1;  // a line
        if (least == 0) continue;
        // Dividing avoids the overflow that count * least could produce; once the test has passed,
        // the product is at most left and the subtraction below cannot wrap.
        if (el.count > left / least)
            parseError("element " + el.name + ": " + std::to_string(el.count) + " records need at least " +
                       (el.count > std::numeric_limits<std::uint64_t>::max() / least ? std::string("more")
                                                                                      : std::to_string(el.count * least)) +
                       " bytes, " + std::to_string(left) + " follow the header");
        left -= el.count * least;
    }
    return layout;
}

// The record being read, named in failures ("element face 12").
struct Position {
    // Points at the name held in the Layout, which therefore has to outlive the reading.
    const std::string* element = nullptr;
    std::uint64_t record = 0;
    std::string text() const { return "element " + *element + " " + std::to_string(record); }
};

// The ASCII records: one line per record, whitespace-separated values.
class AsciiBody {
public:
    AsciiBody(const char* begin, const char* end) : p_(begin), end_(end), lineEnd_(end) {}

    // Moves to the next line whatever remains of the previous one, so surplus values at a line's
    // end are ignored. The first call stays at the start of the body, which line_ == 0 marks. The
    // body keeps only the address of where, so the caller's Position must live on while records
    // are read.
    void beginRecord(const Position& where) {
        where_ = &where;
        if (line_ > 0) p_ = lineEnd_ < end_ ? lineEnd_ + 1 : end_;
        if (p_ >= end_) fail("the file ends");
        ++line_;
        const void* nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
        // The last line may lack its newline and then runs to the end of the data.
        lineEnd_ = nl ? static_cast<const char*>(nl) : end_;
    }
    // Whether the record's line holds no further value.
    bool lineEnds() {
        skipSpace();
        return p_ >= lineEnd_;
    }
    double value(Scalar type) {
        skipSpace();
        if (p_ >= lineEnd_) fail("the line ends before a value");
        const char* start = p_;
        while (p_ < lineEnd_ && !isSpace(*p_)) ++p_;
        const char* first = start;
        // from_chars accepts no leading plus, so it is stepped over when something follows it.
        // Messages quote from start and thus still show it.
        if (*first == '+' && p_ - first > 1) ++first;
        const ScalarInfo& s = info(type);
        double v = 0;
        if (s.integral) {
            long long i = 0;
            const auto r = std::from_chars(first, p_, i);
            // The whole token has to be consumed, so "1.5" or "7a" is no integer.
            if (r.ec != std::errc() || r.ptr != p_) fail(quoted(std::string_view(start, p_ - start)) + " is no " + s.name);
            v = static_cast<double>(i);
        } else {
            const auto r = std::from_chars(first, p_, v);
            if (r.ptr != p_ || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
                fail(quoted(std::string_view(start, p_ - start)) + " is no " + s.name);
            if (r.ec == std::errc::result_out_of_range) {
                // Underflow reads as zero; overflow is outside the type.
                v = std::fabs(v) > 1.0 ? std::numeric_limits<double>::infinity() : 0.0;
                if (v != 0.0) fail(quoted(std::string_view(start, p_ - start)) + " outside " + s.name);
            }
        }
        // Applies the declared type's range to the text: "300" declared uchar fails here. It also
        // covers integers that fit long long but not the type. NaN and infinity pass, since a
        // property that is not used may hold them; readBody refuses them for x, y and z.
        if (!std::isnan(v) && !std::isinf(v) && (v < s.lowest || v > s.highest))
            fail(quoted(std::string_view(start, p_ - start)) + " outside " + s.name);
        return v;
    }
    [[noreturn]] void fail(const std::string& what) const {
        parseError(where_->text() + " (line " + std::to_string(line_) + " of the records): " + what);
    }

private:
    // Includes the carriage return, so that in a file with CRLF line ends it is not taken as part
    // of the last value.
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
    void skipSpace() {
        while (p_ < lineEnd_ && isSpace(*p_)) ++p_;
    }

    const char* p_;
    const char* end_;
    const char* lineEnd_;
    const Position* where_ = nullptr;
    std::uint64_t line_ = 0;
};

// The binary records in one byte order.
template <bool BigEndian>
class BinaryBody {
public:
    BinaryBody(const char* begin, const char* end) : p_(begin), end_(end) {}

    void beginRecord(const Position& where) { where_ = &where; }
    // Binary records have no line ends, so a list's count is read from the data each time.
    bool lineEnds() { return false; }
    // Copies the bytes out, reverses them for big-endian files and widens the result to double,
    // which holds all eight types exactly. The length is checked first, so the copy stays inside
    // the data.
    double value(Scalar type) {
        const unsigned n = info(type).size;
        if (static_cast<std::size_t>(end_ - p_) < n) fail("the file ends");
        unsigned char b[8];
        std::memcpy(b, p_, n);
        p_ += n;
        if (BigEndian)
            for (unsigned i = 0; i < n / 2; ++i) std::swap(b[i], b[n - 1 - i]);
        switch (type) {
        case Scalar::Int8: return static_cast<double>(static_cast<std::int8_t>(b[0]));
        case Scalar::UInt8: return static_cast<double>(b[0]);
        case Scalar::Int16: return static_cast<double>(load<std::int16_t>(b));
        case Scalar::UInt16: return static_cast<double>(load<std::uint16_t>(b));
        case Scalar::Int32: return static_cast<double>(load<std::int32_t>(b));
        case Scalar::UInt32: return static_cast<double>(load<std::uint32_t>(b));
        case Scalar::Float32: return static_cast<double>(load<float>(b));
        case Scalar::Float64: return load<double>(b);
        }
        return 0;
    }
    [[noreturn]] void fail(const std::string& what) const { parseError(where_->text() + ": " + what); }

private:
    template <class T>
    static T load(const unsigned char* b) {
        T v;
        // memcpy is used because a value can start at any byte, where reading through a cast
        // pointer could be misaligned.
        std::memcpy(&v, b, sizeof v);
        return v;
    }

    const char* p_;
    const char* end_;
    const Position* where_ = nullptr;
};

// Coordinates are interleaved as x, y, z per vertex. Face f owns the corners from faceStart[f] up
// to faceStart[f + 1]: a triangle followed by a quad gives 0, 3, 7.
struct Read {
    std::vector<double> coords;
    std::vector<std::int64_t> faceStart;
    std::vector<int> corners;
};

// Body is chosen at compile time, so the three formats share this walk. Elements may come in
// either order, because faces are checked against the vertex count in the header and not against
// coordinates already read.
template <class Body>
Read readBody(const Layout& layout, Body body) {
    Read out;
    const std::uint64_t nv = layout.elements[static_cast<std::size_t>(layout.vertexElem)].count;
    out.coords.resize(3 * nv);
    // The leading 0 makes faceStart one longer than the number of faces, which convertToMeshes
    // relies on; with no faces it holds just this entry.
    out.faceStart.push_back(0);
    std::uint64_t triangles = 0;
    Position where;
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const Element& el = layout.elements[e];
        // An element without properties takes no bytes and no line. Calling beginRecord for it
        // would swallow lines of the next element, and its count was not bounded by the header
        // check.
        if (el.props.empty()) continue;
        const bool isVertex = static_cast<int>(e) == layout.vertexElem;
        const bool isFace = static_cast<int>(e) == layout.faceElem;
        if (isFace) {
            out.faceStart.reserve(el.count + 1);
            out.corners.reserve(3 * el.count);
        }
        for (std::uint64_t r = 0; r < el.count; ++r) {
            where.element = &el.name;
            where.record = r;
            body.beginRecord(where);
            for (std::size_t p = 0; p < el.props.size(); ++p) {
                const Property& prop = el.props[p];
                if (!prop.list) {
                    // Values nobody needs are read as well, because reading is what moves the body
                    // on to the next property.
                    const double v = body.value(prop.type);
                    if (isVertex)
                        for (int d = 0; d < 3; ++d)
                            if (static_cast<int>(p) == layout.coordProp[d]) {
                                if (!std::isfinite(v)) body.fail(std::string(1, static_cast<char>('x' + d)) + " is not finite");
                                // Vertex 2 has its y at 3 * 2 + 1 = 7.
                                out.coords[3 * r + static_cast<std::uint64_t>(d)] = v;
                            }
                    continue;
                }
                // For the corner list this also skips the push to faceStart below, so such a
                // record adds no face.
                if (body.lineEnds()) continue;  // a list left out at the line's end is empty
                const double count = body.value(prop.countType);
                // The range is checked before the cast to int and before the loop, so a corrupt
                // count cannot set off a huge read.
                if (count < 0 || count > kMaxListCount)
                    body.fail("list count " + std::to_string(static_cast<long long>(count)) + " outside 0 to 1000");
                const int n = static_cast<int>(count);
                const bool corners = isFace && static_cast<int>(p) == layout.cornerProp;
                if (corners && n < 3) body.fail("a face of " + std::to_string(n) + " corners");
                for (int k = 0; k < n; ++k) {
                    const double v = body.value(prop.type);
                    if (!corners) continue;
                    // Valid indices run from 0 to nv - 1. The test precedes the cast, as a uint
                    // index can exceed int.
                    if (v < 0 || v >= static_cast<double>(nv))
                        body.fail("vertex index " + std::to_string(static_cast<long long>(v)) + " outside " +
                                  std::to_string(nv) + " vertices");
                    out.corners.push_back(static_cast<int>(v));
                }
                if (corners) {
                    // Counts the triangles convertToMeshes will make: a face of 5 corners adds 3,
                    // while a quad adds none because it stays whole. Both totals are kept within
                    // int.
                    triangles += n == 4 ? 0 : static_cast<std::uint64_t>(n - 2);
                    if (triangles > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
                        out.faceStart.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
                        body.fail("more faces than a mesh holds");
                    out.faceStart.push_back(static_cast<std::int64_t>(out.corners.size()));
                }
            }
        }
    }
    return out;
}

std::string readWhole(const std::u16string& path) {
    std::ifstream in;
    qn::openstream(in, path, std::ios::binary);
    if (!in.good()) QN_THROW("Cannot_open_file", path);
    std::string data;
    std::vector<char> chunk(1 << 20);
    // The last chunk is usually short, which makes read() fail although bytes arrived; testing
    // gcount() keeps that tail. The next round then reads nothing and ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        data.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    // Separates a real read error from the ordinary end of the file, which leaves badbit unset.
    if (in.bad()) QN_THROW("Cannot_open_file", path);
    return data;
}

}  // namespace

// The body objects hold pointers into data, so data must stay alive and unchanged until readBody
// returns. The Read they produce owns its contents and is moved into the members at the end.
PlyReader::PlyReader(const std::u16string& path) {
    const std::string data = readWhole(path);
    const Layout layout = parseHeader(data);
    const char* begin = data.data() + layout.bodyStart;
    const char* end = data.data() + data.size();
    Read r;
    switch (layout.format) {
    case Format::Ascii: r = readBody(layout, AsciiBody(begin, end)); break;
    case Format::BinaryLittle: r = readBody(layout, BinaryBody<false>(begin, end)); break;
    case Format::BinaryBig: r = readBody(layout, BinaryBody<true>(begin, end)); break;
    }
    coords_ = std::move(r.coords);
    faceStart_ = std::move(r.faceStart);
    corners_ = std::move(r.corners);
}

PlyReader::~PlyReader() = default;

// Leaves the stored arrays untouched and builds fresh rows from them.
void PlyReader::convertToMeshes(qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) {
    const std::size_t nv = coords_.size() / 3;
    Mesh::DoubleRows rows(3);
    for (std::size_t d = 0; d < 3; ++d) {
        rows[d].resize(nv);
        // Turns the interleaved coordinates into one row per axis.
        for (std::size_t i = 0; i < nv; ++i) rows[d][i] = coords_[3 * i + d];
    }
    tvmesh::ElementRows tris, quads;
    tris.nodes.resize(3);
    quads.nodes.resize(4);
    // Written as f + 1 < size so that the single entry of a file without faces gives no round.
    for (std::size_t f = 0; f + 1 < faceStart_.size(); ++f) {
        const int* c = corners_.data() + faceStart_[f];
        const std::int64_t n = faceStart_[f + 1] - faceStart_[f];
        // Quads are kept whole with their last two corners exchanged: 10 11 12 13 is stored as 10
        // 11 13 12.
        if (n == 4) {
            // Cyclic order to tensor order.
            const int q[4] = {c[0], c[1], c[3], c[2]};
            for (int k = 0; k < 4; ++k) quads.nodes[static_cast<std::size_t>(k)].push_back(q[k]);
            quads.entities.push_back(0);
            continue;
        }
        // Splits the other faces into a fan around the first corner, keeping their orientation:
        // corners 0 to 4 give 0 1 2, 0 2 3 and 0 3 4. A triangle passes through as a single round.
        for (std::int64_t k = 1; k + 1 < n; ++k) {
            tris.nodes[0].push_back(c[0]);
            tris.nodes[1].push_back(c[k]);
            tris.nodes[2].push_back(c[k + 1]);
            tris.entities.push_back(0);
        }
    }
    setMeshes({tvmesh::surfaceMesh(std::move(rows), {{"tri", &tris}, {"quad", &quads}})});
}

}  // namespace qnmesh
