// qndatacarrier::standin: the test hook of the render-data stand-in.
#pragma once

#include "tvdatacarrier_export.h"

namespace qndatacarrier::standin {

enum class Failure : int { None = 0, BadAlloc = 1, RuntimeError = 2 };

// Makes the next call of checkIsRegular, RenderDrawEdit2D::getVertex or getEdge (on any
// carrier and thread) throw std::bad_alloc or std::runtime_error instead of running; None
// disarms the hook. One call is failed per arming.
TVDATACARRIER_API void failNext(Failure failure);

// Throws what failNext armed, once; otherwise returns. Called by the hooked operations.
TVDATACARRIER_API void failIfArmed();

}  // namespace qndatacarrier::standin
