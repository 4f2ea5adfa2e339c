// The log forms of the result-data operations' arguments, shared by their sources.
#pragma once

#include <cstdint>
#include <vector>

#include "array.h"
#include "standinrecorder.h"
#include "tvpost.h"

namespace qnpost::detail {

using Rec = ::standin::StandInRecorder;

inline Rec& rec() { return qnpost::standin::recorder(); }

// A packed bit vector as its booleans.
struct Bits {
    const std::vector<bool>& v;
};

inline void recordArg(Rec::Args& a, const Bits& b) {
    a.raw("[");
    for (std::size_t i = 0; i < b.v.size(); ++i) {
        if (i) a.raw(", ");
        a.add(static_cast<bool>(b.v[i]));
    }
    a.raw("]");
}

// A dense array as its entries (rank 1) or its rows (rank 2).
template <class T, int N>
struct Dense {
    const Array<T, N>& v;
};

template <class T>
void recordArg(Rec::Args& a, const Dense<T, 1>& d) {
    a.raw("[");
    for (std::uint64_t i = 0; i < d.v.extent(0); ++i) {
        if (i) a.raw(", ");
        a.add(d.v(i));
    }
    a.raw("]");
}

template <class T>
void recordArg(Rec::Args& a, const Dense<T, 2>& d) {
    a.raw("[");
    for (std::uint64_t i = 0; i < d.v.extent(0); ++i) {
        if (i) a.raw(", ");
        a.raw("[");
        for (std::uint64_t j = 0; j < d.v.extent(1); ++j) {
            if (j) a.raw(", ");
            a.add(d.v(i, j));
        }
        a.raw("]");
    }
    a.raw("]");
}

template <class T, int N>
Dense<T, N> dense(const Array<T, N>& v) {
    return {v};
}

// Logs op with its arguments, waits in its latch and throws its scripted failure.
template <class... A>
void record(const char* op, const A&... args) {
    if (!rec().quiet()) rec().call(op, false, false, args...);
}

}  // namespace qnpost::detail
