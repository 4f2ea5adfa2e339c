// qngeom::VirtualTopo: removal of the entities whose real entities an operation took away.
#include "virtualtopo.h"

#include <string>
#include <vector>

#include "exception.h"
#include "virtualentity.h"

// Split off virtualtopo.cpp: failures name the source unit virtualtopo.
#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

void VirtualTopo::removeLostEnt(std::vector<qnvec::Vector<int>>&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "This composition step is not available yet.");
}

void VirtualTopo::removeLostEntDim(int, qnvec::Vector<int>&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "This composition step is not available yet.");
}

} // namespace qngeom
