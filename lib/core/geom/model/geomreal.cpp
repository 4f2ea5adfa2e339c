// GeomReal: the real-geometry mixin, its casts and the image lists of real operations.
#include "geomreal.h"

#include "exception.h"
#include "geom.h"

GeomReal::~GeomReal() = default;

// --- Casts ---

// --- Image lists of real operations ---
