// The work-space family of the online library's reduced-order-model data that Java holds.
#pragma once

#include "wsbox.h"

class ROMData;

QN_WS_FAMILY(ROMData);
