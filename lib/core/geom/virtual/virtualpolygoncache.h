// The edge-polygon cache of the virtual geometries; its types sit in geomvirtual.h, where the
// geometries' inline reads of built slots see them.
#pragma once

#include "geomvirtual.h"
