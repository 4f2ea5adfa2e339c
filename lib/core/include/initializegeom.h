// qngeom::initializeGeom, the initialisation of the geometry library.
#pragma once

#include "tvgeom_export.h"

namespace qngeom {

// Initialises the array library, registers the geometry option vocabulary with the
// process-wide property checks and appends a GeomSerialFactory to the serialization factories.
// Runs once per process: calls made while the first one runs wait for it, and later calls
// return at once. A failure of the first call (memory exhausted) passes out of it and leaves
// the registrations made so far; later calls do nothing.
TVGEOM_API void initializeGeom();

}  // namespace qngeom
