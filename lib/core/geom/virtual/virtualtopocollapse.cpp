// qngeom::VirtualTopo: the collapse and merge primitives, which check a collapse of edges or
// faces and rewrite the full mesh lists into merged, collapsed and removed entities.
#include "virtualtopo.h"

#include <string>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "geomvirtual.h"
#include "virtualentity.h"

// Split off virtualtopo.cpp: failures name the source unit virtualtopo.
#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

bool VirtualTopo::checkCollapseEdgAllowed(int, const std::vector<int>&, const DomAdj&, const DomAdj&, bool) const {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Collapsing edges is not available.");
}

bool VirtualTopo::checkMeshControlEdg(int, const AdjSet&, const AdjSet&) const {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Collapsing edges is not available.");
}

bool VirtualTopo::collapseEnt(const std::vector<int>&, const DomAdj&, const DomAdj&, bool, std::vector<int>&,
                              std::set<int>&) const {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Collapsing edges is not available.");
}

void VirtualTopo::updateAdjAfterCollapse(const DomAdj&, const DomAdj&, const std::vector<int>&, DirGroups&) const {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Collapsing edges is not available.");
}

void VirtualTopo::mergeVtx(const DirGroups&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Merging vertices is not available.");
}

void VirtualTopo::mergeEdg(const DirGroups&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Merging edges is not available.");
}

void VirtualTopo::collapseFlaggedEnt(int, const std::vector<int>&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Collapsing entities is not available.");
}

void VirtualTopo::recordCollapsedRealEnt(int, int) {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Collapsing entities is not available.");
}

void VirtualTopo::applyCollapseEdg(const DirGroups&, const Groups&, const std::vector<int>&, const std::vector<int>&,
                                   const std::vector<int>&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Collapsing edges is not available.");
}

void VirtualTopo::applyCollapseFac(const DirGroups&, const Groups&, const std::vector<int>&, const std::vector<int>&,
                                   const Array<int, 2>&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Collapsing faces is not available.");
}

bool VirtualTopo::collapseEdg(int, int, GeomVirtual&, const DomAdj&, const DomAdj&, const DomAdj&, std::vector<int>&,
                              std::vector<int>&, bool&, DirGroups&, Groups&) const {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Collapsing edges is not available.");
}

// Stands in until the vertex scoring of the edge collapse is built (it belongs to the
// geometry-level collapse, which replaces this body).
void computeEdgAngleData(const GeomVirtual&, const std::vector<int>&, const DomAdj&,
                         std::vector<std::pair<double, int>>&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Scoring vertices for a collapse is not available.");
}

} // namespace qngeom
