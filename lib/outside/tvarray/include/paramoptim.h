// qnarray::paramOptimSolver, the parameter optimisation of the array library (stand-in): it
// records what it is given and answers in the second list.
#pragma once

#include <string>
#include <vector>

#include "prop.h"
#include "tvarray_export.h"

namespace qnarray {

// Records the identities of both lists and whether the calling thread's Java environment is
// reachable (qnbase::QnJCall::getEnv), then sets the int "optimcalls" of second to the number
// of calls so far. Throws the failure set by standin::setOptimFailure.
TVARRAY_API void paramOptimSolver(qnbase::Prop& first, qnbase::Prop& second);

namespace standin {
struct OptimCall {
    const void* first;
    const void* second;
    bool envReached;
};
// The calls since the last reset, oldest first.
TVARRAY_API std::vector<OptimCall> optimCalls();
TVARRAY_API void resetOptim();
// Recording on (the default) or off; off, calls are only counted per thread (that count goes
// to "optimcalls"), with no lock and no failure.
TVARRAY_API void setOptimRecording(bool on);
// kind 0 none, 1 qnbase::Exception with key text, 2 std::bad_alloc, 3 std::runtime_error(text).
TVARRAY_API void setOptimFailure(int kind, const std::string& text);
}  // namespace standin

}  // namespace qnarray
