// qngeom::VirtualTopo: the steps of composing a topology after a Boolean operation that place
// the entities the operation created and split or clean up the carried-over ones.
#include "virtualtopo.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "tvboolvector.h"
#include "virtualentity.h"

namespace qngeom {

namespace {

[[noreturn]] void notYet() {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "This composition step is not available yet.");
}

} // namespace

void VirtualTopo::getNewEntMask(int, const CsgEntityMaps&, qnvec::TvBoolVector&) const { notYet(); }

void VirtualTopo::addIntersectionEdges(const DomAdj&, const CsgEntityMaps&) { notYet(); }

void VirtualTopo::addNewVertices(const DomAdj&, const CsgEntityMaps&, const EntityKinds&, const EntityKinds&) {
    notYet();
}

void VirtualTopo::collectAdjByKind(int, const AdjSet&, const EntityKinds&, const std::vector<std::set<int>>&,
                                   std::set<int>&, InputSets&, std::set<int>&, InputSets&) const {
    notYet();
}

bool VirtualTopo::mustKeepVertex(int, const std::set<int>&, const std::set<int>&, const InputSets&,
                                 const InputSets&, const DomAdj&, int) const {
    notYet();
}

void VirtualTopo::unignoreEnt(int, int) { notYet(); }

void VirtualTopo::unignoreNonManifoldEdges(const DomAdj&, const EntityKinds&, EntityKinds&) { notYet(); }

void VirtualTopo::promoteVertices(const DomAdj&, const Array<int, 2>&, const EntityKinds&, const EntityKinds&,
                                  const CsgEntityMaps&) {
    notYet();
}

void VirtualTopo::splitEdgesAtVertices(const EntityKinds&, const Array<int, 2>&) { notYet(); }

void VirtualTopo::splitEntAtBoundary(int, const std::set<int>&, const DomAdj&) { notYet(); }

void VirtualTopo::splitIgnoredEdges(const DomAdj&, const Array<int, 2>&, const EntityKinds&,
                                    const qnvec::Vector<int>&, const std::vector<std::vector<int>>&) {
    notYet();
}

void VirtualTopo::splitIgnoredFaces(const DomAdj&) { notYet(); }

void VirtualTopo::mergeVerticesOfMergedEdges(std::map<int, int>&, const Array<int, 2>&) { notYet(); }

void VirtualTopo::collapseEdgesAtMergedVtx(const Array<int, 2>&, const std::map<int, int>&) { notYet(); }

void VirtualTopo::removeOverlappingEnt() { notYet(); }

} // namespace qngeom
