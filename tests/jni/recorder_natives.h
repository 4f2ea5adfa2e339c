// What the test natives of every recording stand-in read from its recorder: the log as
// "op(args)" lines and each entry's flags.
#pragma once

#include <string>

#include "qnjstring.h"
#include "standinrecorder.h"

namespace recnatives {

// Entry i as "op(args)".
inline qnbase::StringVec log(const standin::StandInRecorder& rec) {
    qnbase::StringVec out;
    for (const auto& e : rec.entries()) out.push_back(e.op + "(" + e.args + ")");
    return out;
}

// Entry i's flags: "g" guarded, "l" locked (when asked), "r" runnable, in this order, "-" for
// none.
inline qnbase::StringVec flags(const standin::StandInRecorder& rec, bool withLocked = true) {
    qnbase::StringVec out;
    for (const auto& e : rec.entries()) {
        const std::string f =
            std::string(e.guarded ? "g" : "") + (withLocked && e.locked ? "l" : "") + (e.runnable ? "r" : "");
        out.push_back(f.empty() ? "-" : f);
    }
    return out;
}

}  // namespace recnatives
