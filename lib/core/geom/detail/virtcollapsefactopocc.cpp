// The planners of face collapses, collapse components and their partition points, and the edge
// splits that line the chains of a component up.
#include "virtcollapsefactopo.h"

#include <string>

#include "exception.h"
#include "geom3virtual.h"
#include "tavrelassert.h"

#undef QN_SRC
// Each function here, the VirtCollapseFacTopoCC constructor included, does nothing but call notYet
// with its own name, so a call ends in an exception. The parameters are unnamed and never read,
// and the output lists, maps and sets are as the caller left them when the exception arrives.
#define QN_SRC (std::string("virtcollapsefactopo"))

namespace qngeom {

namespace {

// The attribute lets functions with a result, such as getChainEnds and propagate, end on this call
// without a return statement. It binds the body to throw on each path, since returning from a
// noreturn function is undefined behaviour.
[[noreturn]] void notYet(const char* what) { QN_THROW("Internal_geometry_error", what); }

} // namespace

void VirtCollapseFacTopo::planCollapse(const std::vector<int>&, const std::vector<int>&, const Geom3Virtual&,
                                       const VirtualTopo&, const DomAdj&, const DomAdj&, CollapsePlanList&) {
    notYet("VirtCollapseFacTopo::planCollapse");
}

void VirtCollapseFacTopo::planCollapseTol(const std::vector<int>&, bool, const Geom3Virtual&, const VirtualTopo&,
                                          const DomAdj&, const DomAdj&, double&, CollapsePlanList&,
                                          std::vector<int>&) {
    notYet("VirtCollapseFacTopo::planCollapseTol");
}

void findFacesClosingEdges(const std::map<int, std::vector<int>>&, const DomAdj&, bool, std::set<int>&) {
    notYet("findFacesClosingEdges");
}

void getFaceEdgeSet(int, const DomAdj&, std::set<int>&) { notYet("getFaceEdgeSet"); }

// An exception from a constructor leaves no object behind, so the const members below cannot be
// reached through an object built here.
VirtCollapseFacTopoCC::VirtCollapseFacTopoCC(const Geom3Virtual&, const CollapsePlanList&, const std::vector<int>&) {
    notYet("VirtCollapseFacTopoCC");
}

std::pair<int, int> VirtCollapseFacTopoCC::getChainEnds() const { notYet("VirtCollapseFacTopoCC::getChainEnds"); }

bool VirtCollapseFacTopoCC::propagate(const Geom3Virtual&, PartitionPointMap&) const {
    notYet("VirtCollapseFacTopoCC::propagate");
}

bool partitionEdgesForCollapse(const VirtCollapseFacTopoCC&, const PartitionPointMap&, Geom3Virtual&,
                               GeomRealCopyWrapper&, EdgePartitionMap&, std::vector<std::pair<int, int>>&,
                               std::vector<std::pair<int, int>>&, std::map<int, double>&, std::map<int, double>&,
                               std::vector<int>&) {
    notYet("partitionEdgesForCollapse");
}

void getCollapseEdgeChains(const EdgeChain&, GeomRealCopyWrapper&, VirtualTopo&) { notYet("getCollapseEdgeChains"); }

// No double comes back; control leaves with the key Internal_geometry_error and the function's
// name as the detail.
double matchChainParameters(const Geom3&, const std::vector<EdgeChain>&, std::vector<double>&,
                            std::vector<std::vector<double>>&, std::vector<std::vector<int>>&) {
    notYet("matchChainParameters");
}

} // namespace qngeom
