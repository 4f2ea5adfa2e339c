// Start-up of the native geometry kernel.
#pragma once

#include "tvtavrelgeom_export.h"

// Installs the kernel interface (tavrelGeomUtil) and registers the serial factory of the
// kernel's manifolds, once per process; later calls do nothing. The library's finaliser
// clears the interface again.
TVTAVRELGEOM_API void initializeTavrelGeom();
