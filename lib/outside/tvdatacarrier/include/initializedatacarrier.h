// qndatacarrier::initializeDataCarrier, the start-up of the render-data library.
#pragma once

#include "tvdatacarrier_export.h"

namespace qndatacarrier {

// Registers the serial factory of the library's classes, once per process whatever the
// number of calls and threads.
TVDATACARRIER_API void initializeDataCarrier();

}  // namespace qndatacarrier
