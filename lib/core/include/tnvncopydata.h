// TnVnCopyData, the caller-owned record of the candidate mappings a copy-mapping driver finds.
#pragma once

#include "qnvecalloc.h"

// Five parallel lists, one entry per candidate mapping: the linear part as rows, the
// translation, the vertex map (per destination vertex its source vertex, -1 for none), the edge
// map (per destination edge the flat list source edge, direction, ...) and the face map (3-D).
// Plain record: the drivers empty and append to it when asked to collect candidates.
struct TnVnCopyData {
    qnvec::Vector<qnvec::Vector<qnvec::Vector<double>>> transfMatrs;
    qnvec::Vector<qnvec::Vector<double>> translVects;
    qnvec::Vector<qnvec::Vector<int>> vtxMaps;
    qnvec::Vector<qnvec::Vector<qnvec::Vector<int>>> edgMaps;
    qnvec::Vector<qnvec::Vector<int>> facMaps;
};
