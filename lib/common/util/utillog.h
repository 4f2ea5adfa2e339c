// The trace-log module "util" of tvutil's own code, and the macro its trace lines go through.
#pragma once

#include "errorlog.h"
#include "exception.h"

namespace qnutil {

// The logger of module "util", submodule 0; the module is registered when tvutil loads.
const ModuleErrorLogger& utilLogger();

}  // namespace qnutil

// Writes one trace line under "util" from this source file and line when the level is
// logged; the arguments are not evaluated otherwise.
#define QN_UTIL_TRACE(level, ...)                                                                      \
    do {                                                                                               \
        ::qnutil::ErrorLog& qnTraceLog_ = ::qnutil::ErrorLog::getInstance();                           \
        if (qnTraceLog_.isLogged(::qnutil::ErrorLog::level, ::qnutil::utilLogger()))                    \
            qnTraceLog_.log(::qnutil::ErrorLog::level, ::qnutil::utilLogger(), QN_SRC.c_str(), __LINE__, \
                            __VA_ARGS__);                                                              \
    } while (0)
