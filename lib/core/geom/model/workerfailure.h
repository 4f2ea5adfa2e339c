// The failure being handled inside a worker of a parallel loop, in the form the loop's caller
// receives it.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "exception.h"

namespace qngeom {

// Called inside a catch block: a qnbase::Exception as it is, std::bad_alloc as
// "Out_of_memory_geometry_processing", anything else as "Internal_error_geometry_processing"
// (with the text of a std::exception as detail), reported from file and line.
inline qnbase::Exception currentWorkerFailure(const std::string& file, int line) {
    try {
        throw;
    } catch (const qnbase::Exception& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return qnbase::Exception(file, line, "Out_of_memory_geometry_processing");
    } catch (const std::exception& e) {
        const char* what = e.what();
        return qnbase::Exception(file, line, "Internal_error_geometry_processing",
                                 std::string(what && *what ? what : "Unknown exception"));
    } catch (...) {
        return qnbase::Exception(file, line, "Internal_error_geometry_processing");
    }
}

} // namespace qngeom
