// The throw helper through which every source file of the geometry manager reports its failures,
// so that each names the manager's source, and the manager's assertion.
#pragma once

#include <string>

namespace qngeom::geommanager {

// "geommanager", the source file every failure of the manager names.
const std::string& source();

// Throws qnbase::Exception with key (and detail) from the manager's source at the given line.
[[noreturn]] void fail(int line, const std::string& key);
[[noreturn]] void fail(int line, const std::string& key, const std::string& detail);

}  // namespace qngeom::geommanager

// Throws "Tavrel_assertion_failure" from the manager's source, with this line and the failed
// condition as detail, when cond is false.
#define GEOMMANAGER_ASSERT(cond)                                                                   \
    do {                                                                                          \
        if (!(cond)) ::qngeom::geommanager::fail(__LINE__, "Tavrel_assertion_failure", #cond);    \
    } while (0)
