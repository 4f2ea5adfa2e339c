// The entry points of the outside native geometry kernel that our code calls (stand-in).
#pragma once

#include <string>

#define TVTAVRELGEOM_API __attribute__((visibility("default")))

// Initialises the kernel: registers the utility serial factory (qnutil::initializeUtil), which
// nothing else on the Java path does, then, once per process, installs the kernel interface
// (tavrelGeomUtil) and registers the serial factory of the kernel's manifolds; the library's
// finaliser clears the interface again. Throws the failure key set for it, before registering.
TVTAVRELGEOM_API void initializeTavrelGeom();

namespace qntavrelgeom::standin {
// How often initializeTavrelGeom ran.
TVTAVRELGEOM_API int calls();
// Makes every later initializeTavrelGeom throw key ("" for none).
TVTAVRELGEOM_API void setFailure(const std::string& key);
}  // namespace qntavrelgeom::standin
