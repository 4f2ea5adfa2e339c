// Face-collapse plans, the collapse data of faces to collapse and the shape rules of a one-loop
// face.
#include "virtcollapsefactopo.h"

#include <string>

#include "exception.h"
#include "geom3virtual.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

[[noreturn]] void notYet(const char* what) { QN_THROW("Internal_geometry_error", what); }

} // namespace

std::vector<int> getChainVertices(const DomAdj&, const EdgeChain&) { notYet("getChainVertices"); }

VirtCollapseFacTopo::VirtCollapseFacTopo(int f) : face(f) {}

VirtCollapseFacTopo::~VirtCollapseFacTopo() = default;

void VirtCollapseFacTopo::gatherChainVertices(const std::vector<int>&, const std::vector<int>&) {
    notYet("VirtCollapseFacTopo::gatherChainVertices");
}

VirtCollapseFacTopoVtx::VirtCollapseFacTopoVtx(int f, const std::vector<int>&, const std::set<int>&,
                                               const Geom3Virtual&, const DomAdj&)
    : VirtCollapseFacTopo(f) {
    notYet("VirtCollapseFacTopoVtx");
}

void VirtCollapseFacTopoVtx::addToMergeLists(std::vector<int>&, std::vector<int>&, std::map<int, double>&,
                                             std::map<int, std::vector<int>>&) const {
    notYet("VirtCollapseFacTopoVtx::addToMergeLists");
}

VirtCollapseFacTopoEdg::VirtCollapseFacTopoEdg(int f, const EdgeChain&, const std::vector<int>&, double,
                                               const EdgeChain&, const std::vector<int>&, double,
                                               const std::set<int>&, const DomAdj&)
    : VirtCollapseFacTopo(f), chain1Weight(0.0), chain2Weight(0.0) {
    notYet("VirtCollapseFacTopoEdg");
}

VirtCollapseFacTopoEdg::VirtCollapseFacTopoEdg(int f, const EdgeChain& c1Edges, const std::vector<int>& c1Vertices,
                                               double c1Weight, const EdgeChain& c2Edges,
                                               const std::vector<int>& c2Vertices, double c2Weight,
                                               const EdgeChain& sEdges, const std::vector<int>& sVertices,
                                               const EdgeChain& eEdges, const std::vector<int>& eVertices)
    : VirtCollapseFacTopo(f), chain1Edges(c1Edges), chain1Vertices(c1Vertices), chain1Weight(c1Weight),
      chain2Edges(c2Edges), chain2Vertices(c2Vertices), chain2Weight(c2Weight), startCapEdges(sEdges),
      startCapVertices(sVertices), endCapEdges(eEdges), endCapVertices(eVertices) {}

void VirtCollapseFacTopoEdg::addToMergeLists(std::vector<int>&, std::vector<int>&, std::map<int, double>&,
                                             std::map<int, std::vector<int>>&) const {
    notYet("VirtCollapseFacTopoEdg::addToMergeLists");
}

FaceCollData::FaceCollData(int f, bool selection, std::set<int> a, std::set<int> b, std::set<int> c)
    : face(f), hasSelection(selection), edgesA(std::move(a)), edgesB(std::move(b)), edgesC(std::move(c)) {}

FaceCollData::~FaceCollData() = default;

bool FaceCollData::orderChains(const Geom3Virtual&, const DomAdj&, const DomAdj&, EdgeChain&, std::vector<int>&,
                               double&, EdgeChain&, std::vector<int>&, double&) const {
    notYet("FaceCollData::orderChains");
}

FaceCollDataOneEdgeComp::FaceCollDataOneEdgeComp(int f) : FaceCollData(f, false, {}, {}, {}) {}

FaceCollDataOneEdgeComp::FaceCollDataOneEdgeComp(int f, const std::set<int>& keepEdges,
                                                 const std::set<int>& removeEdges, const std::set<int>& otherEdges)
    : FaceCollData(f, true, keepEdges, removeEdges, otherEdges) {}

bool FaceCollDataOneEdgeComp::decide(const Geom3Virtual&, const DomAdj&, const std::set<int>&, double, bool,
                                     std::vector<int>&) {
    notYet("FaceCollDataOneEdgeComp::decide");
}

std::pair<int, int> FaceCollDataOneEdgeComp::getEndsA(const DomAdj&) const {
    notYet("FaceCollDataOneEdgeComp::getEndsA");
}

std::pair<int, int> FaceCollDataOneEdgeComp::getEndsB(const DomAdj&) const {
    notYet("FaceCollDataOneEdgeComp::getEndsB");
}

CollapsePlanPtr FaceCollDataOneEdgeComp::makePlan(const Geom3Virtual&, const DomAdj&, const DomAdj&) const {
    notYet("FaceCollDataOneEdgeComp::makePlan");
}

FaceCollDataAnnulus::FaceCollDataAnnulus(int f, bool selection, std::set<int> a, std::set<int> b, std::set<int> c,
                                         int va, int vb)
    : FaceCollData(f, selection, std::move(a), std::move(b), std::move(c)), vtxA(va), vtxB(vb) {}

bool FaceCollDataAnnulus::decide(const Geom3Virtual&, const DomAdj&, const std::set<int>&, double, bool,
                                 std::vector<int>&) {
    return true;
}

std::pair<int, int> FaceCollDataAnnulus::getEndsA(const DomAdj&) const { return {vtxA, vtxA}; }

std::pair<int, int> FaceCollDataAnnulus::getEndsB(const DomAdj&) const { return {vtxB, vtxB}; }

CollapsePlanPtr FaceCollDataAnnulus::makePlan(const Geom3Virtual&, const DomAdj&, const DomAdj&) const {
    notYet("FaceCollDataAnnulus::makePlan");
}

void buildFaceCollData(const std::vector<int>&, const std::set<int>&, const std::set<int>&,
                       const std::vector<std::set<int>>&, const Geom3Virtual&, const VirtualTopo&, const DomAdj&,
                       const DomAdj&, bool, bool, std::vector<std::shared_ptr<FaceCollData>>&) {
    notYet("buildFaceCollData");
}

void computeChainWeights(const Geom3Virtual&, const DomAdj&, const DomAdj&, std::pair<int, int>, const std::set<int>&,
                         std::pair<int, int>, const std::set<int>&, double&, double&) {
    notYet("computeChainWeights");
}

bool splitIntoTwoSides(const EdgeChain&, const CollapsePolygons&, const std::vector<double>&, int&,
                       std::vector<int>&) {
    notYet("splitIntoTwoSides");
}

} // namespace qngeom
