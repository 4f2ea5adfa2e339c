// catchException: runs a callable and hands back the qnbase::Exception it threw, or an empty one.
#pragma once

#include "exception.h"

template <class F>
qnbase::Exception catchException(F f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e;
    }
    return qnbase::Exception();
}
