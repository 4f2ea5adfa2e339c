// A plain transcription of the DXF reader's rules over std::istringstream, the oracle of the
// reader's tests and fuzz target: whether a text reads, the line of its failure, the layers,
// the entity counts per kind, the blocks, the unsupported type names and the z range.
#pragma once

#include <algorithm>
#include <limits>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace dxfref {

// Parses a drawing in one forward pass and gathers a Result for comparison with the real reader.
// pair() loads the next group into code_ and value_; read(), blocks() and entity() decide on that
// current pair and call pair() to move on, leaving the first pair they do not consume to their
// caller. A broken rule throws Fail up to run(), which reports the line reached so far. The stream
// and the counters are not reset, so a Reader serves for one run.
struct Block {
    std::string name;
    double baseX = 0;
    double baseY = 0;
    std::map<std::string, int> counts;
};

// After a failure the fields still hold what was gathered before it, so they describe a prefix of
// the drawing.
struct Result {
    bool ok = false;
    int line = 0;  // the failure's line
    std::vector<std::string> layers;
    std::map<std::string, int> counts;  // ENTITIES, per type name
    std::vector<Block> blocks;
    std::set<std::string> unsupported;
    // The infinities let the first z replace both ends of the range; minZ above maxZ afterwards
    // means that no z was read.
    double minZ = std::numeric_limits<double>::infinity();
    double maxZ = -std::numeric_limits<double>::infinity();
};

class Reader {
public:
    explicit Reader(const std::string& text) : in_(text) {}

    Result run() {
        try {
            read();
            r_.ok = true;
        } catch (const Fail&) {
            r_.ok = false;
            r_.line = line_;
        }
        return r_;
    }

private:
    struct Fail {};

    [[noreturn]] void fail() { throw Fail{}; }

    // One line to LF, CR or CR LF; false when the input ended before it ended.
    bool getLine(std::string& s) {
        s.clear();
        char c;
        while (in_.get(c)) {
            if (c == '\n') return true;
            if (c == '\r') {
                if (in_.peek() == '\n') in_.get(c);
                // When the CR is the last character, peek() sets eofbit; the flag is cleared and
                // the line still counts as ended.
                in_.clear();
                return true;
            }
            s.push_back(c);
        }
        return false;
    }

    void pair() {
        std::string l;
        bool ended = getLine(l);
        ++line_;
        std::istringstream s(l);
        s.imbue(std::locale::classic());
        // Leading blanks and text after the number are accepted, but an empty line or one without
        // a line end fails.
        if (!ended || !(s >> code_)) fail();
        ended = getLine(l);
        ++line_;
        value_.clear();
        for (char ch : l) {
            const unsigned char u = static_cast<unsigned char>(ch);
            // Control characters are dropped, so "a", tab, "b" becomes "ab". Bytes from 128 up
            // survive just in the name groups 2 and 8.
            if ((u >= 32 && u <= 126) || ((code_ == 2 || code_ == 8) && u >= 128)) value_.push_back(ch);
        }
        // The closing EOF is the one value that may lack a line end.
        if (code_ == 0 && value_ == "EOF") return;
        if (!ended) fail();
    }

    bool is(int c, const char* v) const { return code_ == c && value_ == v; }

    double num() {
        std::istringstream s(value_);
        s.imbue(std::locale::classic());
        double d;
        // Reads the leading number and ignores what follows, so "1.5x" gives 1.5. Text without a
        // number and values too large for a double fail.
        if (!(s >> d)) fail();
        return d;
    }

    int inum() {
        std::istringstream s(value_);
        s.imbue(std::locale::classic());
        int i;
        // "3.7" gives 3, since reading stops at the point; a value outside the range of int fails.
        if (!(s >> i)) fail();
        return i;
    }

    void z() {
        // The value enters the range at once, before the entity is known to be complete, and
        // entities inside blocks count too.
        const double d = num();
        r_.minZ = std::min(r_.minZ, d);
        r_.maxZ = std::max(r_.maxZ, d);
    }

    void layer() {
        // Keeps the order of first appearance and compares names untrimmed, so "a" and "a " are
        // two layers.
        if (std::find(r_.layers.begin(), r_.layers.end(), value_) == r_.layers.end()) r_.layers.push_back(value_);
    }

    static std::string trim(const std::string& s) {
        const size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos) return "";
        return s.substr(a, s.find_last_not_of(' ') - a + 1);
    }

    void read() {
        // Passes over other sections. If neither of the two is found, pair() runs into the end of
        // the input and fails there.
        for (;;) {
            pair();
            if (!is(0, "SECTION")) continue;
            pair();
            if (is(2, "BLOCKS") || is(2, "ENTITIES")) break;
        }
        // BLOCKS is read just when it comes before ENTITIES; whatever follows the ENTITIES section
        // is skipped up to EOF.
        if (is(2, "BLOCKS")) blocks();
        while (!is(2, "ENTITIES")) pair();
        while (!is(0, "ENDSEC"))
            if (code_ != 0 || !entity(r_.counts)) pair();
        while (!is(0, "EOF")) pair();
    }

    void blocks() {
        pair();
        while (!is(0, "ENDSEC")) {
            if (code_ == 999) {
                pair();
                continue;
            }
            if (!is(0, "BLOCK")) fail();
            pair();
            Block b;
            // head holds until the first group 0 of the block. Groups 2, 10 and 20 also occur
            // inside entities, where they must not change the block's name or base point.
            bool x = false, y = false, head = true;
            int n = 0;
            while (!is(0, "ENDBLK") && !is(0, "ENDSEC")) {
                if (code_ == 0) {
                    head = false;
                    if (entity(b.counts))
                        ++n;
                    else
                        pair();
                    continue;
                }
                if (head && code_ == 2) b.name = trim(value_);
                if (head && code_ == 10) b.baseX = num(), x = true;
                if (head && code_ == 20) b.baseY = num(), y = true;
                pair();
            }
            // n counts the supported entities. A block without them may lack its base point; one
            // with a single LINE needs both coordinates.
            if (n > 0 && !(x && y)) fail();
            while (!is(0, "BLOCK") && !is(0, "ENDSEC")) pair();
            r_.blocks.push_back(b);
        }
    }

    bool entity(std::map<std::string, int>& counts) {
        // On entry the current pair is the group 0 that names the type. True means the entity was
        // consumed and a group 0 is current again; false means nothing was consumed, so the caller
        // must move on itself or it would loop forever.
        std::string t = value_;
        for (char& c : t)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        static const std::map<std::string, std::pair<std::set<int>, std::set<int>>> simple = {
            // type: (double codes, required codes besides 8)
            {"ARC", {{10, 20, 40, 50, 51}, {10, 20, 40, 50, 51}}},
            {"CIRCLE", {{10, 20, 40}, {10, 20, 40}}},
            {"ELLIPSE", {{10, 11, 20, 21, 40, 41, 42}, {10, 11, 20, 21, 40, 41, 42}}},
            {"INSERT", {{10, 20, 41, 42, 50, 44, 45}, {2, 10, 20}}},
            {"LINE", {{10, 11, 20, 21}, {10, 11, 20, 21}}},
            {"POINT", {{10, 20}, {10, 20}}},
            {"SOLID", {{10, 11, 12, 13, 20, 21, 22, 23}, {10, 11, 12, 13, 20, 21, 22, 23}}},
        };
        static const std::map<std::string, std::set<int>> zCodes = {
            {"ARC", {30}}, {"CIRCLE", {30}}, {"ELLIPSE", {30, 31}}, {"LINE", {30, 31}},
            {"POINT", {30}}, {"SOLID", {30, 31, 32, 33}}, {"INSERT", {}},
        };
        if (simple.count(t)) {
            pair();
            const auto& [doubles, required] = simple.at(t);
            std::set<int> seen;
            bool hasLayer = false;
            while (code_ != 0) {
                if (code_ == 8) {
                    layer();
                    hasLayer = true;
                } else if (t == "INSERT" && code_ == 2) {
                    // An INSERT must name its block; a name made of spaces counts as missing.
                    if (trim(value_).empty()) fail();
                } else if (t == "INSERT" && (code_ == 70 || code_ == 71)) {
                    inum();
                } else if (t == "INSERT" && code_ == 30) {
                } else if (doubles.count(code_)) {
                    num();
                } else if (zCodes.at(t).count(code_)) {
                    z();
                } else if (code_ == 210 || code_ == 220 || code_ == 230) {
                    num();
                }
                // A set, so a repeated group counts once and unknown groups do no harm.
                seen.insert(code_);
                pair();
            }
            // The pair after the entity has been read by now, so the line reported for a missing
            // group is that of the next group 0.
            if (!hasLayer) fail();
            for (int c : required)
                if (!seen.count(c)) fail();
        } else if (t == "LWPOLYLINE") {
            pair();
            size_t nx = 0, ny = 0;
            bool hasLayer = false;
            while (code_ != 0) {
                if (code_ == 8) layer(), hasLayer = true;
                else if (code_ == 10) num(), ++nx;
                else if (code_ == 20) num(), ++ny;
                else if (code_ == 42 || code_ == 210 || code_ == 220 || code_ == 230) num();
                else if (code_ == 70) inum();
                else if (code_ == 30) z();
                pair();
            }
            // Three x and two y values fail, as does a polyline without points. Bulges are not
            // matched against the points.
            if (!hasLayer || nx == 0 || nx != ny) fail();
        } else if (t == "SPLINE") {
            pair();
            size_t nx = 0, ny = 0, nk = 0, nw = 0;
            bool hasLayer = false, hasDegree = false;
            int degree = 0;
            while (code_ != 0) {
                if (code_ == 8) layer(), hasLayer = true;
                else if (code_ == 71) degree = inum(), hasDegree = true;
                else if (code_ == 10) num(), ++nx;
                else if (code_ == 20) num(), ++ny;
                else if (code_ == 40) num(), ++nk;
                else if (code_ == 41) num(), ++nw;
                else if (code_ == 210 || code_ == 220 || code_ == 230) num();
                else if (code_ == 30) z();
                pair();
            }
            // Missing weights count as one per control point, which lets the test below treat both
            // forms alike.
            if (nw == 0) nw = nx;
            // A cubic with 5 control points needs 5 + 3 + 1 = 9 knots. A degree below 1 is refused
            // before the cast, where a negative value would wrap to a huge count.
            if (!hasLayer || !hasDegree || degree < 1 || nx == 0 || ny != nx || nw != nx ||
                nk != nx + static_cast<size_t>(degree) + 1)
                fail();
        } else if (t == "POLYLINE") {
            pair();
            bool hasLayer = false;
            int flags = 0;
            // Other groups 0 do not end the loop, so a POLYLINE without SEQEND reads on to the end
            // of the input and fails.
            while (!is(0, "SEQEND")) {
                if (is(0, "VERTEX")) {
                    pair();
                    int nx = 0, ny = 0, nb = 0;
                    while (code_ != 0) {
                        if (code_ == 10) num(), ++nx;
                        else if (code_ == 20) num(), ++ny;
                        else if (code_ == 42) num(), ++nb;
                        else if (code_ == 30) z();
                        else if (code_ == 70) inum();
                        pair();
                    }
                    // Turns "no bulge" into the accepted count, so a vertex may have none or one,
                    // but not two.
                    if (nb == 0) nb = 1;
                    if (nx != 1 || ny != 1 || nb != 1) fail();
                    // The inner loop stopped at a group 0 that may be the next VERTEX; reading
                    // another pair here would lose it.
                    continue;
                }
                if (code_ == 8) layer(), hasLayer = true;
                else if (code_ == 70) flags = inum();
                else if (code_ == 210 || code_ == 220 || code_ == 230) num();
                pair();
            }
            (void)flags;
            if (!hasLayer) fail();
        } else {
            r_.unsupported.insert(t);
            return false;
        }
        ++counts[t];
        return true;
    }

    std::istringstream in_;
    int line_ = 0;
    int code_ = 0;
    std::string value_;
    Result r_;
};

inline Result read(const std::string& text) { return Reader(text).run(); }

}  // namespace dxfref
