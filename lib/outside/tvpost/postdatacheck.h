// The check of a result-data object's arrays that the computing operations and the plot makers
// make before they read them.
#pragma once

#include <cstddef>
#include <string>

#include "exception.h"
#include "postdata.h"

namespace qnpost::detail {

// Throws "Invalid_post_data" from file and line, its parameter "Array" naming the array and
// the index ("P[3]"), its detail the fault.
[[noreturn]] inline void invalidPostData(const std::string& file, int line, const std::string& array,
                                         std::size_t index, const std::string& detail) {
    throw qnbase::Exception(file, line, "Invalid_post_data", "Array", array + "[" + std::to_string(index) + "]",
                            detail);
}

// The shape of checked result data, read from its arrays (never from its counts).
struct PostShape {
    std::size_t points = 0;    // the length of the P rows
    std::size_t elements = 0;  // the length of the T rows
    std::size_t nodes = 0;     // the number of T rows
};

// Checks that data's arrays agree: P rows of one length, T rows of one length with every entry
// a point, grouping empty or one entry per point each in [0, points), D rows at least as long
// as the points. A fault throws "Invalid_post_data" from file (the operation's), its parameter
// "Array" naming the array and the index ("T[2][17]"), its detail the fault.
inline PostShape checkPostData(const PostData& data, const std::string& file, int line) {
    const auto fault = [&](const std::string& array, const std::string& what) {
        throw qnbase::Exception(file, line, "Invalid_post_data", "Array", array, what);
    };
    PostShape s;
    const auto& p = data.getP();
    if (!p.empty()) s.points = p[0].size();
    for (std::size_t r = 1; r < p.size(); ++r)
        if (p[r].size() != s.points)
            fault("P[" + std::to_string(r) + "]",
                  "length " + std::to_string(p[r].size()) + ", row 0 has " + std::to_string(s.points));
    const auto& t = data.getT();
    s.nodes = t.size();
    if (!t.empty()) s.elements = t[0].size();
    for (std::size_t r = 0; r < t.size(); ++r) {
        if (t[r].size() != s.elements)
            fault("T[" + std::to_string(r) + "]",
                  "length " + std::to_string(t[r].size()) + ", row 0 has " + std::to_string(s.elements));
        // A branch-free pass finds whether the row has a bad entry; only then is it looked for.
        const int* const row = t[r].data();
        bool bad = false;
        for (std::size_t e = 0; e < s.elements; ++e)
            bad |= static_cast<std::size_t>(row[e]) >= s.points;  // a negative entry wraps past any count
        if (!bad) [[likely]]
            continue;
        for (std::size_t e = 0; e < s.elements; ++e) {
            const int v = row[e];
            if (v < 0 || static_cast<std::size_t>(v) >= s.points)
                fault("T[" + std::to_string(r) + "][" + std::to_string(e) + "]",
                      "point " + std::to_string(v) + " outside " + std::to_string(s.points) + " points");
        }
    }
    const auto& g = data.getGrouping();
    if (!g.empty() && g.size() != s.points)
        fault("grouping", "length " + std::to_string(g.size()) + ", needs 0 or " + std::to_string(s.points));
    for (std::size_t i = 0; i < g.size(); ++i)
        if (g[i] < 0 || static_cast<std::size_t>(g[i]) >= s.points) [[unlikely]]
            fault("grouping[" + std::to_string(i) + "]",
                  "group " + std::to_string(g[i]) + " outside [0, " + std::to_string(s.points) + ")");
    const auto& d = data.getD();
    for (std::size_t r = 0; r < d.size(); ++r)
        if (d[r].size() < s.points)
            fault("D[" + std::to_string(r) + "]",
                  "length " + std::to_string(d[r].size()) + ", needs " + std::to_string(s.points));
    return s;
}

}  // namespace qnpost::detail
