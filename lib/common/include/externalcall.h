// qnbase::ExternalCall, calls by name into a user's shared library with up to six
// double or pointer arguments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qnlib.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"

namespace qnbase {

// A user library kept loaded while any copy lives; copies share the library.
// Running the user's function is the point: it is neither guarded nor sandboxed, and
// its own failures are not translated.
class TVUTIL_API ExternalCall {
public:
    // Loads the library (UTF-16 file name) as QnLib does, with flag true; throws the
    // loading keys of QnLib.
    explicit ExternalCall(const std::u16string& fileName);
    ExternalCall(const ExternalCall& other) = default;
    ExternalCall& operator=(const ExternalCall& other) = default;
    virtual ~ExternalCall();

    // Calls the exported function `function` with kinds.size() arguments: argument i is
    // doubles[i] when kinds[i] is 2 and pointers[i] otherwise; the entries that a kind
    // does not select are ignored. Returns the function's result as a signed 64-bit
    // integer (meaningless for a function that returns a floating-point value).
    // The symbol is looked up on every call. Before anything is called it throws
    // (source "externalcall"): "Symbol_not_found" (from QnLib) for an unknown name,
    // "Too_many_arguments_in_function_call" for more than six arguments, and
    // "Missing_argument_in_function_call" ("Argument" = its index) when the vector that
    // an argument's kind selects has no entry for it. The object stays usable.
    std::int64_t invoke(const std::string& function, const qnvec::Vector<std::int32_t>& kinds,
                        const qnvec::Vector<double>& doubles, const qnvec::Vector<void*>& pointers) const;

private:
    std::shared_ptr<QnLib> library_;
};

}  // namespace qnbase
