// A plain transcription of the ASCII STL line rules (qnGetline and a string stream in the
// classic locale per vertex line): the oracle of the reader's own tokenizer.
#pragma once

#include <algorithm>
#include <array>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "linereader.h"

namespace stlref {

// Parses ASCII STL text line by line with standard streams, as a reference result for comparison.
// readAscii draws its lines through nonempty and collects facets, the solid of each facet and the
// names; a return before the end leaves ok false, though facets read so far stay in the result.
struct Result {
    bool ok = false;
    std::vector<std::array<double, 9>> facets;
    std::vector<int> solids;
    std::vector<std::string> names;
};

// Returns false just for an overlong line. At the end of input it returns true with an empty line,
// which then fails the keyword tests of the caller.
inline bool nonempty(std::istream& in, std::string& line) {
    line.clear();
    while (in.good()) {
        qnGetline(in, line);
        // The reader's bound on a text line.
        if (line.size() > 65536) return false;
        if (!line.empty()) break;
    }
    return true;
}

inline Result readAscii(const std::string& bytes) {
    Result r;
    std::istringstream in(bytes);
    std::string line;
    int facets = 0;
    int nameless = 0;
    auto has = [&](const char* w) { return line.find(w) != std::string::npos; };
    auto next = [&] { return nonempty(in, line); };
    if (!next()) return r;
    for (;;) {
        if (has("solid")) {
            // Skips five letters and one separator from the line start, wherever "solid" was
            // found: "   solid part" gives "id part".
            size_t first = 6;
            while (first < line.size() && line[first] == ' ') ++first;
            size_t last = line.size();
            while (last > 0 && line[last - 1] == ' ') --last;
            if (first >= line.size() || last <= first + 1)
                r.names.push_back("unnamed" + std::to_string(++nameless));
            else
                r.names.push_back(line.substr(first, last - first));
            if (!next()) return r;
        } else if (facets == 0) {
            return r;
        }
        if (!has("facet")) break;
        ++facets;
        if (!next() || !has("outer loop")) return r;
        std::array<double, 9> f{};
        for (int i = 0; i < 3; ++i) {
            if (!next()) return r;
            std::replace(line.begin(), line.end(), ',', '.');
            std::istringstream ss(line);
            ss.imbue(std::locale::classic());
            std::string word;
            ss >> word;
            if (word != "vertex") return r;
            ss >> f[3 * i] >> f[3 * i + 1] >> f[3 * i + 2];
            if (ss.fail()) return r;
        }
        r.facets.push_back(f);
        r.solids.push_back(static_cast<int>(r.names.size()) - 1);
        if (!next() || !has("endloop")) return r;
        if (!next() || !has("endfacet")) return r;
        if (!next()) return r;
        // "endsolid" also contains "solid", so leaving this line current would open another solid
        // in the next round.
        if (has("endsolid") && !next()) return r;
    }
    if (facets == 0) return r;
    if (r.names.size() == 1 && r.names[0] == "unnamed1") r.names[0] = "unnamed";
    r.ok = true;
    return r;
}

}  // namespace stlref
