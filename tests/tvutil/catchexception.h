// catchException and expectException: run a callable and hand back the qnbase::Exception it threw.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "exception.h"

namespace catchexception_detail {

template <class F>
std::optional<qnbase::Exception> caught(F& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace catchexception_detail

// The exception f threw, or an empty one when it threw none.
template <class F>
qnbase::Exception catchException(F f) {
    return catchexception_detail::caught(f).value_or(qnbase::Exception());
}

// The exception f threw; when it threw none, a test failure and an exception whose only key
// is "none", so that the caller's checks on the key fail readably.
template <class F>
qnbase::Exception expectException(F f) {
    std::optional<qnbase::Exception> e = catchexception_detail::caught(f);
    if (e) return *e;
    ADD_FAILURE() << "no exception";
    return qnbase::Exception(QN_HERE, "none");
}
