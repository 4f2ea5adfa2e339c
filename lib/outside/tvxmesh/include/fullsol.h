// FullSol, a full solution vector of the outside extended-mesh library (stand-in).
#pragma once

#include "tvxmesh_export.h"

// An empty full solution, as result evaluation makes for each call.
class TVXMESH_API FullSol {
public:
    FullSol();
    ~FullSol();
};
