// The cut of a real geometry down to the real entities a virtual topology uses, which the
// deletion and the extraction of virtual geometries share.
#pragma once

#include <memory>
#include <vector>

#include "qnvecalloc.h"

class GeomReal;

namespace qngeom {

class VirtualTopo;

// The real geometry of the real entities used (per dimension, ascending, domains plus one, as
// VirtualTopo::getUsedRealEnt gives them) extracted from real into fresh, with newOf the dense
// renumbering for VirtualTopo::renumberRealEntDense: per dimension old real entity -> new one,
// -1 where dropped (domains old domain - 1 -> new domain - 1). False, with nothing made, when
// every real entity is used.
bool cutRealGeom(const GeomReal& real, const std::vector<qnvec::Vector<int>>& used, std::shared_ptr<GeomReal>& fresh,
                 std::vector<std::vector<int>>& newOf);

// What follows the renumbering of topo over fresh: domains naming a real domain twice rebuilt,
// ignored entities whose real entities all went dropped, the real counts updated.
void finishRealCut(VirtualTopo& topo, const GeomReal& fresh);

} // namespace qngeom
