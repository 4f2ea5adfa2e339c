// The remove-details operation kinds, their render levels and the operation lists of a process.
#include "removedetailsoperation.h"

#include "geom3virtual.h"
#include "prop.h"

namespace qngeom {

// Tells for each kind of remove-details operation which render level it asks for, and builds the
// operation lists of an automatic process. The levels are fixed answers that depend on the kind
// alone. initProcessOperations turns the process's switches into three lists, the first two equal
// and the third with its own order and additions.
RemoveDetailsOperation::~RemoveDetailsOperation() = default;

RenderingMesh::RenderLevel RemoveDetailsIgnoreContVtx::getRenderLevel() const { return RenderingMesh::RenderNone; }
RenderingMesh::RenderLevel RemoveDetailsCollapseFacThinDom::getRenderLevel() const { return RenderingMesh::RenderFine; }
RenderingMesh::RenderLevel RemoveDetailsIgnoreFacThinDom::getRenderLevel() const { return RenderingMesh::RenderNone; }
RenderingMesh::RenderLevel RemoveDetailsCollapseSmallSliverFac::getRenderLevel() const {
    return RenderingMesh::RenderFine;
}
// The name of a kind does not settle its level: most ignoring kinds ask for none, but this one
// asks for coarse and the one for sliver face edges for fine.
RenderingMesh::RenderLevel RemoveDetailsIgnoreEdgFacRegions::getRenderLevel() const {
    return RenderingMesh::RenderCoarse;
}
RenderingMesh::RenderLevel RemoveDetailsCollapseFacRegions::getRenderLevel() const {
    return RenderingMesh::RenderCoarse;
}
RenderingMesh::RenderLevel RemoveDetailsIgnoreEdgAdjShortEdg::getRenderLevel() const {
    return RenderingMesh::RenderNone;
}
RenderingMesh::RenderLevel RemoveDetailsCollapseShortEdg::getRenderLevel() const { return RenderingMesh::RenderFine; }
RenderingMesh::RenderLevel RemoveDetailsIgnoreEdgSliverFac::getRenderLevel() const { return RenderingMesh::RenderFine; }
RenderingMesh::RenderLevel RemoveDetailsIgnoreVtxShortEdg::getRenderLevel() const { return RenderingMesh::RenderNone; }
RenderingMesh::RenderLevel RemoveDetailsIgnoreIsolEdg::getRenderLevel() const { return RenderingMesh::RenderNone; }
RenderingMesh::RenderLevel RemoveDetailsIgnoreIsolVtx::getRenderLevel() const { return RenderingMesh::RenderNone; }

// Starts from empty lists, so a repeated call replaces the old ones. Slots 0 to 2 are filled,
// which needs nIterations to be at least 3.
void AutomaticVirtualProcess::initProcessOperations() {
    using Op = std::shared_ptr<RemoveDetailsOperation>;
    operations_.assign(nIterations, {});
    std::vector<Op>& first = operations_[0];
    if (contVertices_) first.push_back(std::make_shared<RemoveDetailsIgnoreContVtx>());
    if (thinDomains_) {
        first.push_back(std::make_shared<RemoveDetailsCollapseFacThinDom>());
        first.push_back(std::make_shared<RemoveDetailsIgnoreFacThinDom>());
    }
    // Either switch is enough, and with both set the operation still enters the list once.
    if (smallFaces_ || sliverFaces_) first.push_back(std::make_shared<RemoveDetailsCollapseSmallSliverFac>());
    if (sliverFaces_) first.push_back(std::make_shared<RemoveDetailsIgnoreEdgSliverFac>());
    if (narrowFaceRegions_) {
        first.push_back(std::make_shared<RemoveDetailsIgnoreEdgFacRegions>());
        first.push_back(std::make_shared<RemoveDetailsCollapseFacRegions>());
    }
    if (shortEdges_) {
        first.push_back(std::make_shared<RemoveDetailsIgnoreVtxShortEdg>());
        first.push_back(std::make_shared<RemoveDetailsCollapseShortEdg>());
    }
    // These two depend on no switch, so even with everything off each list holds them.
    first.push_back(std::make_shared<RemoveDetailsIgnoreIsolEdg>());
    first.push_back(std::make_shared<RemoveDetailsIgnoreIsolVtx>());

    // Copies the pointers, not the operations: the first two lists share the same objects, so
    // state kept in one would show in both. The third list gets objects of its own.
    operations_[1] = first;

    std::vector<Op>& last = operations_[2];
    if (contVertices_) last.push_back(std::make_shared<RemoveDetailsIgnoreContVtx>());
    if (thinDomains_) {
        last.push_back(std::make_shared<RemoveDetailsCollapseFacThinDom>());
        last.push_back(std::make_shared<RemoveDetailsIgnoreFacThinDom>());
    }
    // Here the sliver edges come before the collapse of small and sliver faces, the reverse of the
    // first list.
    if (sliverFaces_) last.push_back(std::make_shared<RemoveDetailsIgnoreEdgSliverFac>());
    if (smallFaces_ || sliverFaces_) last.push_back(std::make_shared<RemoveDetailsCollapseSmallSliverFac>());
    if (narrowFaceRegions_) {
        last.push_back(std::make_shared<RemoveDetailsIgnoreEdgFacRegions>());
        last.push_back(std::make_shared<RemoveDetailsCollapseFacRegions>());
    }
    if (shortEdges_) {
        last.push_back(std::make_shared<RemoveDetailsIgnoreVtxShortEdg>());
        last.push_back(std::make_shared<RemoveDetailsIgnoreEdgAdjShortEdg>());
        last.push_back(std::make_shared<RemoveDetailsCollapseShortEdg>());
    }
    last.push_back(std::make_shared<RemoveDetailsIgnoreIsolEdg>());
    last.push_back(std::make_shared<RemoveDetailsIgnoreIsolVtx>());
    // Continuous vertices get a second entry at the end. With contVertices_ as the only switch the
    // first list has 3 operations and this one 4.
    if (contVertices_) last.push_back(std::make_shared<RemoveDetailsIgnoreContVtx>());
}

} // namespace qngeom
