// The one guard around the kernel's calls into Open CASCADE, which turns what Open CASCADE raises
// into the kernel's exceptions. Private to the kernel: no public header includes it.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>

#include "exception.h"

namespace qntavrel::occt {

// "<type name>: <message>" of an Open CASCADE failure.
inline std::string failureText(const Standard_Failure& failure) {
    const char* message = failure.GetMessageString();
    return std::string(failure.DynamicType()->Name()) + ": " + (message ? message : "");
}

// Runs f, reporting what it raises with the caller's file and line (QN_HERE): Standard_OutOfMemory
// and std::bad_alloc as "Out_of_memory_geometry_processing", any other Standard_Failure as
// failureKey, both with the failure's text as detail. The project's own exceptions pass
// unchanged. Every entry of the kernel that reaches Open CASCADE runs its calls inside it, and no
// noexcept function or destructor of the kernel calls Open CASCADE, so that nothing Open CASCADE
// raises ends the process.
template <class F> decltype(auto) guarded(std::string_view file, int line, const char* failureKey, F&& f) {
    try {
        return f();
    } catch (const Standard_OutOfMemory& failure) {
        throw qnbase::Exception(std::string(file), line, "Out_of_memory_geometry_processing",
                                failureText(failure));
    } catch (const std::bad_alloc&) {
        throw qnbase::Exception(std::string(file), line, "Out_of_memory_geometry_processing");
    } catch (const Standard_Failure& failure) {
        throw qnbase::Exception(std::string(file), line, failureKey, failureText(failure));
    }
}

}  // namespace qntavrel::occt
