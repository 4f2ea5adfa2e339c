// qnbase::loadGraphicsMagick, which loads the imaging library that every image operation needs.
#pragma once

#include <string>

#include "tvutil_export.h"

namespace qnbase {

// Loads and initialises GraphicsMagick from folder once per process and returns true; later
// calls return true at once and ignore their argument. The first load runs under a mutex, so
// concurrent first calls load once. Failures throw (see MagickCoreLoader in magickcore.h) and
// leave nothing loaded, so a later call tries again.
TVUTIL_API bool loadGraphicsMagick(const std::string& folder);

}  // namespace qnbase
