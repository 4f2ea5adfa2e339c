// qngeom::StlReader: the ASCII and binary STL parsers, exact welding, the conversions to mesh
// data and geometries, and the throw helper of the snapping and repair.
#include "stlreader.h"

#include <locale.h>
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <string_view>

#include "exception.h"
#include "fileutil.h"
#include "geom3.h"
#include "prop.h"
#include "runinfo.h"
#include "runlog.h"
#include "stlreaderfail.h"
#include "stlsnapmesh.h"
#include "stltrianglerepair.h"

namespace qngeom {

namespace stlreader {

void fail(const char* key, const char* detail) {
    if (detail) QN_THROW(key, detail);
    QN_THROW(key);
}

void adviseHugePages(const void* data, size_t bytes) {
    constexpr uintptr_t huge = uintptr_t(1) << 21;
    if (bytes < 4 * huge) return;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace stlreader

namespace {

// The longest line the ASCII form may hold; a longer one is no STL text.
constexpr size_t c_maxLine = 65536;

[[noreturn]] void parseError() { QN_THROW("Error_parsing_file"); }

// The lines of a text stream (LF, CR or CR LF ends) through a block buffer; a line longer
// than c_maxLine throws "Error_parsing_file".
class LineSource {
public:
    explicit LineSource(std::ifstream& in) : in_(in), buffer_(1 << 20) {}

    // The next line, or false at the end of the input with nothing read.
    bool next(std::string_view& line) {
        for (;;) {
            const char* begin = buffer_.data() + pos_;
            const char* end = buffer_.data() + count_;
            const char* p = buffer_.data() + std::min(nextOf('\n', lf_), nextOf('\r', cr_));
            if (p < end) {
                // A CR at the block's end may be the first half of CR LF.
                if (*p == '\r' && p + 1 == end && !eof_) {
                    refill();
                    continue;
                }
                if (static_cast<size_t>(p - begin) > c_maxLine) parseError();
                line = std::string_view(begin, p - begin);
                pos_ = (p - buffer_.data()) + 1;
                if (*p == '\r' && pos_ < count_ && buffer_[pos_] == '\n') ++pos_;
                return true;
            }
            if (static_cast<size_t>(end - begin) > c_maxLine) parseError();
            if (eof_) {
                if (begin == end) return false;
                line = std::string_view(begin, end - begin);
                pos_ = count_;
                return true;
            }
            refill();
        }
    }

    // The next line that is not empty, or an empty one at the end of the input.
    std::string_view nonempty() {
        std::string_view line;
        while (next(line))
            if (!line.empty()) return line;
        return {};
    }

private:
    // The offset of the first c at or after pos_, else count_; found by memchr and kept until
    // pos_ passes it or the buffer is refilled.
    size_t nextOf(char c, size_t& cached) {
        if (cached != c_unknown && cached >= pos_) return cached;
        const void* at = std::memchr(buffer_.data() + pos_, c, count_ - pos_);
        cached = at ? static_cast<size_t>(static_cast<const char*>(at) - buffer_.data()) : count_;
        return cached;
    }

    // Moves the unread rest to the front and reads more; false at the end of the input.
    bool refill() {
        const size_t rest = count_ - pos_;
        std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
        pos_ = 0;
        count_ = rest;
        lf_ = c_unknown;
        cr_ = c_unknown;
        in_.read(buffer_.data() + count_, static_cast<std::streamsize>(buffer_.size() - count_));
        const auto got = in_.gcount();
        count_ += static_cast<size_t>(got);
        if (got <= 0) eof_ = true;
        if (in_.bad()) parseError();
        return got > 0;
    }

    std::ifstream& in_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t count_ = 0;
    bool eof_ = false;
    static constexpr size_t c_unknown = ~size_t(0);
    size_t lf_ = c_unknown;
    size_t cr_ = c_unknown;
};

bool contains(std::string_view line, std::string_view word) { return line.find(word) != std::string_view::npos; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const locale_t& cLocale() {
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Reads a double at pos as formatted input of a string stream in the classic locale does,
// with every comma taken for a full stop: blanks skipped, then an optional sign, digits with
// at most one point, and an exponent only after a digit; the text so gathered must convert
// whole and finitely. Advances pos past the gathered text; false on failure.
bool readDouble(std::string_view s, size_t& pos, double& value) {
    while (pos < s.size() && isSpace(s[pos])) ++pos;
    const size_t start = pos;
    const size_t size = s.size();
    auto digit = [&](size_t k) { return k < size && s[k] >= '0' && s[k] <= '9'; };
    // The significant digits as an integer while they are at most 15, for the exact path below.
    uint64_t m = 0;
    int significant = 0;
    auto take = [&](size_t k) {
        const int d = s[k] - '0';
        if (significant == 0 && d == 0) return;
        if (++significant <= 15) m = 10 * m + static_cast<uint64_t>(d);
    };
    const bool negative = pos < size && s[pos] == '-';
    if (pos < size && (s[pos] == '+' || s[pos] == '-')) ++pos;
    const size_t digits = pos;
    while (digit(pos)) take(pos++);
    const bool whole = pos > digits;
    bool mantissa = whole;
    bool comma = false;
    bool exact = whole;
    int exponent = 0;
    if (pos < size && (s[pos] == '.' || s[pos] == ',')) {
        comma = s[pos] == ',';
        const size_t fraction = ++pos;
        while (digit(pos)) {
            take(pos++);
            --exponent;
        }
        mantissa = mantissa || pos > fraction;
        exact = exact && pos > fraction;
    }
    if (mantissa && pos < size && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        const bool down = pos < size && s[pos] == '-';
        if (pos < size && (s[pos] == '+' || s[pos] == '-')) ++pos;
        const size_t first = pos;
        int e = 0;
        while (digit(pos)) {
            if (pos - first < 4) e = 10 * e + (s[pos] - '0');
            ++pos;
        }
        exact = exact && pos > first && pos - first <= 4;
        exponent += down ? -e : e;
    }
    if (pos == start) return false;
    // At most 15 digits and a power of ten up to 1e22 are both exact doubles, so that one
    // multiplication or division rounds as the full conversion does.
    if (exact && significant <= 15 && exponent >= -22 && exponent <= 22) {
        static constexpr double c_powers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double x = static_cast<double>(m);
        value = exponent >= 0 ? x * c_powers[exponent] : x / c_powers[-exponent];
        if (negative) value = -value;
        return true;
    }
    if (!comma) {
        // The usual case converts in place; out-of-range text goes on to the copy below.
        const char* first = s.data() + start + (s[start] == '+' ? 1 : 0);
        const auto [end, ec] = std::from_chars(first, s.data() + pos, value);
        if (ec == std::errc()) return end == s.data() + pos && std::isfinite(value);
        if (ec != std::errc::result_out_of_range) return false;
    }
    char small[96];
    std::string large;
    char* text = small;
    const size_t n = pos - start;
    if (n >= sizeof small) {
        large.resize(n + 1);
        text = large.data();
    }
    for (size_t k = 0; k < n; ++k) text[k] = s[start + k] == ',' ? '.' : s[start + k];
    text[n] = 0;
    const char* first = text[0] == '+' ? text + 1 : text;
    const auto [end, ec] = std::from_chars(first, text + n, value);
    if (ec == std::errc()) return end == text + n && std::isfinite(value);
    if (ec == std::errc::result_out_of_range) {
        // Overflow fails; underflow gives the nearest small value, as the C library does.
        char* stop = nullptr;
        value = strtod_l(first, &stop, cLocale());
        return stop == text + n && std::isfinite(value);
    }
    return false;
}

void reserveForText(std::ifstream& in, std::vector<qnvec::DVec3>& points, std::vector<StlReader::Tri>& triangles) {
    // Room for the points of a typical text (some 64 bytes a corner), so that a large file
    // is read without growing the lists; any shortfall grows them as usual.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.clear();
    in.seekg(0, std::ios::beg);
    in.clear();
    if (size <= 0) return;
    const size_t corners = std::min<size_t>(static_cast<size_t>(size) / 64, size_t(1) << 28);
    try {
        points.reserve(corners);
        triangles.reserve(corners / 3);
    } catch (const std::bad_alloc&) {
        return;
    }
    stlreader::adviseHugePages(points.data(), points.capacity() * sizeof(qnvec::DVec3));
    stlreader::adviseHugePages(triangles.data(), triangles.capacity() * sizeof(StlReader::Tri));
}

}  // namespace

StlReader::StlReader() = default;
StlReader::StlReader(const StlReader& other) = default;
StlReader& StlReader::operator=(const StlReader& other) = default;
StlReader::~StlReader() = default;

StlReader::StlReader(const std::u16string& path) {
    if (path.empty()) QN_THROW("Internal_geometry_error");
    try {
        readAscii(path);
        return;
    } catch (const qnbase::Exception&) {
    }
    try {
        readBinary(path, true);
        return;
    } catch (const qnbase::Exception&) {
    } catch (const std::bad_alloc&) {
    }
    readBinary(path, false);
}

void StlReader::readAscii(const std::u16string& path) {
    points_.clear();
    triangles_.clear();
    solidNames_.clear();
    std::ifstream in;
    qn::openstream(in, path, std::ios::binary);
    if (!in.good()) QN_THROW("Cannot_open_STL_file", path);
    reserveForText(in, points_, triangles_);
    LineSource lines(in);
    int facets = 0;
    int nameless = 0;
    std::string_view line = lines.nonempty();
    for (;;) {
        if (contains(line, "solid")) {
            size_t first = 6;
            while (first < line.size() && line[first] == ' ') ++first;
            size_t last = line.size();
            while (last > 0 && line[last - 1] == ' ') --last;
            if (first >= line.size() || last <= first + 1)
                solidNames_.push_back("unnamed" + std::to_string(++nameless));
            else
                solidNames_.emplace_back(line.substr(first, last - first));
            line = lines.nonempty();
        } else if (facets == 0) {
            parseError();
        }
        if (!contains(line, "facet")) break;
        ++facets;
        if (!contains(lines.nonempty(), "outer loop")) parseError();
        const int32_t base = static_cast<int32_t>(points_.size());
        for (int i = 0; i < 3; ++i) {
            const std::string_view v = lines.nonempty();
            size_t pos = 0;
            while (pos < v.size() && isSpace(v[pos])) ++pos;
            size_t end = pos;
            while (end < v.size() && !isSpace(v[end])) ++end;
            // Commas read as full stops, in the keyword too.
            constexpr std::string_view keyword = "vertex";
            if (end - pos != keyword.size()) parseError();
            for (size_t k = 0; k < keyword.size(); ++k)
                if (v[pos + k] != keyword[k]) parseError();
            pos = end;
            qnvec::DVec3 p;
            if (!readDouble(v, pos, p.x) || !readDouble(v, pos, p.y) || !readDouble(v, pos, p.z)) parseError();
            points_.push_back(p);
        }
        if (points_.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) parseError();
        triangles_.push_back(Tri{static_cast<int32_t>(solidNames_.size()) - 1, {base, base + 1, base + 2}});
        if (!contains(lines.nonempty(), "endloop")) parseError();
        if (!contains(lines.nonempty(), "endfacet")) parseError();
        line = lines.nonempty();
        if (contains(line, "endsolid")) line = lines.nonempty();
    }
    if (facets == 0) parseError();
    if (solidNames_.size() == 1 && solidNames_[0] == "unnamed1") solidNames_[0] = "unnamed";
}

void StlReader::readBinary(const std::u16string& path, bool littleEndian) {
    points_.clear();
    triangles_.clear();
    solidNames_.clear();
    std::ifstream in;
    qn::openstream(in, path, std::ios::binary);
    if (!in.good()) QN_THROW("Cannot_open_STL_file", path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in.good()) parseError();
    unsigned char head[84];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) parseError();
    auto word = [littleEndian](const unsigned char* b) {
        uint32_t w = littleEndian ? (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24)
                                  : (uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24);
        return w;
    };
    const int32_t count = static_cast<int32_t>(word(head + 80));
    // Every declared record must be in the file before anything is allocated for it.
    if (count < 0 || 84 + 50 * static_cast<int64_t>(count) > static_cast<int64_t>(size)) parseError();
    try {
        points_.reserve(3 * static_cast<size_t>(count));
        triangles_.reserve(static_cast<size_t>(count));
        stlreader::adviseHugePages(points_.data(), points_.capacity() * sizeof(qnvec::DVec3));
        stlreader::adviseHugePages(triangles_.data(), triangles_.capacity() * sizeof(Tri));
        solidNames_.resize(1);
    } catch (const std::bad_alloc&) {
        parseError();
    }
    const bool swap = littleEndian != (std::endian::native == std::endian::little);
    // Records in blocks of 8192 (400 kB).
    constexpr int32_t block = 8192;
    std::vector<unsigned char> records(50 * static_cast<size_t>(std::min(count, block)));
    for (int32_t first = 0; first < count; first += block) {
        const int32_t n = std::min(block, count - first);
        if (!in.read(reinterpret_cast<char*>(records.data()), 50 * static_cast<std::streamsize>(n))) parseError();
        for (int32_t j = 0; j < n; ++j) {
            // The nine corner coordinates; a float is NaN or infinite where its exponent is all ones.
            uint32_t bits[9];
            std::memcpy(bits, records.data() + 50 * static_cast<size_t>(j) + 12, sizeof bits);
            if (swap)
                for (uint32_t& b : bits) b = __builtin_bswap32(b);
            bool finite = true;
            for (const uint32_t b : bits) finite &= (b & 0x7F800000u) != 0x7F800000u;
            if (!finite) parseError();
            float c[9];
            std::memcpy(c, bits, sizeof c);
            for (int i = 0; i < 3; ++i) points_.emplace_back(c[3 * i], c[3 * i + 1], c[3 * i + 2]);
            const int32_t k = first + j;
            triangles_.push_back(Tri{0, {3 * k, 3 * k + 1, 3 * k + 2}});
        }
    }
    solidNames_[0] = "unnamed";
}

void StlReader::checkProp(qnbase::Prop& options) {
    if (options.got("snaptol")) {
        options.check("snaptol", false);
        options.setDouble("repairtol", options.getDouble("snaptol"));
    }
    options.check("stltolrel", true);
    options.check("stltolabs", true);
}

void StlReader::snapVertices(const qnbase::Prop& options, qnbase::Prop& result, qnutil::RunLog& log,
                             const std::vector<qnvec::DVec3>& soup, std::vector<qnvec::DVec3>& points,
                             std::vector<Tri>& triangles) {
    const size_t n = triangles.size();
    if (n == 0) QN_THROW("Error_parsing_file", "STL file is empty.");
    if (n == 1)
        log.addMessage("STL_file_contains_1_triangle");
    else
        log.addMessage("STL_file_contains_X_triangles#" + std::to_string(n));

    // Exact welding: corners equal bit for bit become one point (0.0 and -0.0 stay apart).
    // An open-addressing table, hashed over the 24 bytes, of the new points' indices, each
    // beside the hash's upper half so that most probes end without reading the point; it is
    // kept at most half full, growing as points are added.
    {
        const size_t corners = 3 * n;
        auto hashOf = [](const uint64_t* b) {
            uint64_t h = b[0] * 0x9E3779B97F4A7C15ull;
            h = (h ^ (h >> 29) ^ b[1]) * 0xBF58476D1CE4E5B9ull;
            h = (h ^ (h >> 31) ^ b[2]) * 0x94D049BB133111EBull;
            return h ^ (h >> 32);
        };
        constexpr uint64_t empty = ~uint64_t(0);
        size_t size = 16;
        while (size < corners / 3) size *= 2;
        std::vector<uint64_t> table;
        std::vector<qnvec::DVec3> welded;
        welded.reserve(std::min(soup.size(), corners));
        stlreader::adviseHugePages(welded.data(), welded.capacity() * sizeof(qnvec::DVec3));
        size_t mask = 0;
        auto place = [&](uint64_t h, uint32_t index) {
            size_t slot = h & mask;
            while (table[slot] != empty) slot = (slot + 1) & mask;
            table[slot] = (h & 0xFFFFFFFF00000000ull) | index;
        };
        auto grow = [&](size_t to) {
            table.assign(to, empty);
            mask = to - 1;
            for (size_t i = 0; i < welded.size(); ++i) {
                uint64_t b[3];
                std::memcpy(b, &welded[i], sizeof b);
                place(hashOf(b), static_cast<uint32_t>(i));
            }
        };
        grow(size);
        // The corners' hashes are made a few corners ahead and their slots fetched early:
        // the table is read at random, the soup in order.
        constexpr size_t ahead = 16;
        uint64_t hashes[ahead];
        auto hashAt = [&](size_t c) {
            uint64_t b[3];
            std::memcpy(b, &soup[triangles[c / 3].v[c % 3]], sizeof b);
            const uint64_t h = hashOf(b);
            __builtin_prefetch(&table[h & mask]);
            return h;
        };
        for (size_t c = 0; c < std::min(ahead, corners); ++c) hashes[c] = hashAt(c);
        for (size_t c = 0; c < corners; ++c) {
            int32_t& v = triangles[c / 3].v[c % 3];
            const qnvec::DVec3& p = soup[v];
            uint64_t b[3];
            std::memcpy(b, &p, sizeof b);
            const uint64_t h = hashes[c % ahead];
            if (c + ahead < corners) hashes[c % ahead] = hashAt(c + ahead);
            const uint64_t tag = h & 0xFFFFFFFF00000000ull;
            size_t slot = h & mask;
            for (;;) {
                const uint64_t at = table[slot];
                if (at == empty) {
                    v = static_cast<int32_t>(welded.size());
                    welded.push_back(p);
                    if (2 * welded.size() > table.size())
                        grow(2 * table.size());
                    else
                        table[slot] = tag | static_cast<uint32_t>(v);
                    break;
                }
                if ((at & 0xFFFFFFFF00000000ull) == tag) {
                    const uint32_t index = static_cast<uint32_t>(at);
                    uint64_t w[3];
                    std::memcpy(w, &welded[index], sizeof w);
                    if (w[0] == b[0] && w[1] == b[1] && w[2] == b[2]) {
                        v = static_cast<int32_t>(index);
                        break;
                    }
                }
                slot = (slot + 1) & mask;
            }
        }
        points.swap(welded);
    }

    const double scale = StlSnapMesh::scaleFactorOf(points);
    double abs = options.getDouble("stltolabs");
    double rel = options.getDouble("stltolrel");
    if (abs != 0) {
        rel = abs * scale;
        if (rel > 1) QN_THROW("Too_large_repair_tolerance");
    } else {
        abs = rel / scale;
    }
    if (!StlSnapMesh::compactIfNothingToSnap(points, triangles, rel, scale)) {
        StlSnapMesh mesh(points, triangles);
        for (double step = 1e-9; step < rel; step *= 3) mesh.snapClusters(step);
        mesh.collapseShortEdges(rel);
        mesh.compact();
    }
    result.setDouble("stltolabs", abs);
    result.setDouble("stltolrel", rel);
    log.addMessage("Number_of_points_after_snapping_X#" + std::to_string(points.size()));
}

void StlReader::weldAndRepair(const qnbase::Prop& options, qnbase::Prop& result, qnutil::RunLog& log) {
    std::vector<qnvec::DVec3> points;
    std::vector<Tri> triangles;
    triangles.reserve(triangles_.size());
    stlreader::adviseHugePages(triangles.data(), triangles.capacity() * sizeof(Tri));
    triangles.assign(triangles_.begin(), triangles_.end());
    snapVertices(options, result, log, points_, points, triangles);
    const double t = result.getDouble("stltolabs");
    removeDegeneratedTriangles(points, triangles, t * t);
    points_.swap(points);
    triangles_.swap(triangles);
}

void StlReader::getArrays(Array<double, 2>& points, Array<int, 2>& triangles) const {
    points.resize(3, static_cast<int64_t>(points_.size()));
    for (size_t i = 0; i < points_.size(); ++i) {
        points(0, i) = points_[i].x;
        points(1, i) = points_[i].y;
        points(2, i) = points_[i].z;
    }
    triangles.resize(3, static_cast<int64_t>(triangles_.size()));
    for (size_t i = 0; i < triangles_.size(); ++i)
        for (int k = 0; k < 3; ++k) triangles(k, i) = triangles_[i].v[k];
}

void StlReader::convertToGeoms(qnbase::Prop& options, qnutil::RunInfo& info) {
    checkProp(options);
    GeomMeshImport::checkGeomImport(options, 3, true);
    qnutil::RunLog log(info, std::string(), true, true, false);
    options.setDouble("stltolrel", 1e-8);
    options.setDouble("stltolabs", 0.0);
    qnbase::Prop result;
    weldAndRepair(options, result, log);
    Array<double, 2> points;
    Array<int, 2> triangles;
    getArrays(points, triangles);
    geoms_.clear();
    options.setInt("creategeom", 1);
    createGeoms(points, triangles, options, info, log, 0.0, 1.0, geoms_);
}

void StlReader::convertToMeshData(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& info,
                                  Array<double, 2>& points) {
    checkProp(options);
    qnutil::RunLog log(info, std::string(), true, true, false);
    weldAndRepair(options, result, log);
    Array<int, 2> triangles;
    getArrays(points, triangles);
    // Solids left without triangles lose their names; the later domains move up, so that
    // label i keeps naming domain i.
    const int nSolids = static_cast<int>(solidNames_.size());
    std::vector<int> used(nSolids, 0);
    for (const Tri& t : triangles_)
        if (t.solid >= 0 && t.solid < nSolids) used[t.solid] = 1;
    std::vector<int> renumber(nSolids, -1);
    std::vector<std::string> kept;
    for (int s = 0; s < nSolids; ++s)
        if (used[s]) {
            renumber[s] = static_cast<int>(kept.size());
            kept.push_back(solidNames_[s]);
        }
    IntVec domains(triangles_.size());
    for (size_t i = 0; i < triangles_.size(); ++i) domains[i] = renumber[triangles_[i].solid];
    solidNames_.swap(kept);
    createMeshData(points, triangles, domains, options, info, log, 1.0);
}

void StlReader::getSelectionLabels(std::vector<std::string>& labels) const { labels = solidNames_; }

void StlReader::removeDegeneratedTriangles(const std::vector<qnvec::DVec3>& points, std::vector<Tri>& triangles,
                                           double tolerance) {
    StlTriangleRepair(points, triangles, tolerance).run();
}

void StlReader::removeDegeneratedTriangles(std::vector<std::vector<double>>& coords,
                                           std::vector<std::vector<int>>& triangles, double tolerance) {
    if (coords.empty() || triangles.empty()) return;
    if (coords.size() != 3 || triangles.size() != 3 || coords[1].size() != coords[0].size() ||
        coords[2].size() != coords[0].size() || triangles[1].size() != triangles[0].size() ||
        triangles[2].size() != triangles[0].size())
        QN_THROW("Internal_error", "Coordinate or index vectors of unequal lengths");
    const size_t np = coords[0].size();
    std::vector<qnvec::DVec3> points(np);
    for (size_t i = 0; i < np; ++i) points[i] = qnvec::DVec3(coords[0][i], coords[1][i], coords[2][i]);
    std::vector<Tri> tris(triangles[0].size());
    for (size_t i = 0; i < tris.size(); ++i) {
        tris[i].solid = 0;
        for (int k = 0; k < 3; ++k) {
            const int v = triangles[k][i];
            if (v < 0 || static_cast<size_t>(v) >= np) QN_THROW("Internal_error", "Point index out of range");
            tris[i].v[k] = v;
        }
    }
    removeDegeneratedTriangles(points, tris, tolerance);
    for (int k = 0; k < 3; ++k) {
        coords[k].resize(np);
        triangles[k].resize(tris.size());
        for (size_t i = 0; i < tris.size(); ++i) triangles[k][i] = tris[i].v[k];
    }
}

}  // namespace qngeom
