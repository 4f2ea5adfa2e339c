// Geom2Virtual: the virtualize driver, which runs the virtual operations of one request in their
// fixed order.
#include "geom2virtual.h"

#include <memory>
#include <string>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "prop.h"
#include "virtualopdata.h"
#include "virtualtopo.h"
#include "virtualizesteps.h"

// Split off geom2virtual.cpp: failures name the source unit geom2virtual.
#undef QN_SRC
// Code split over several sources reports failures under one unit name, so a throw below carries
// geom2virtual.
#define QN_SRC (std::string("geom2virtual"))

namespace {

// The partial adjacency the driver works with: edges and vertices to domains, vertices to edges.
const qngeom::DimPairs kPairs = {{1, 0, 0}, {2, 2, 1}};

} // namespace

void Geom2Virtual::virtualize(qnbase::Prop& in, qnbase::Prop& out) { virtualizeVirtual(in, out); }

// Each step may renumber what the next one reads. physAdj is therefore both input and output: the
// first step gets the caller's adjacency, and a later one gets a rebuilt one if an earlier step
// ran.
void Geom2Virtual::virtualizeAux(qnbase::Prop& in, qnbase::Prop&, std::shared_ptr<qngeom::DomAdj>& physAdj) {
    bool changed = false;
    // Takes physAdj with the full mesh geometry switched off, then switches it on again for the
    // step that follows.
    const auto refresh = [&] {
        useFullMeshGeometry(false);
        physAdj = getDomAdjPartial(kPairs);
        useFullMeshGeometry(true);
    };

    qngeom::VirtualOpData op;
    {
        const std::shared_ptr<qngeom::DomAdj> meshAdj = getDomAdjPartial(kPairs);
        virtTopo_->readOperationProps(in, *meshAdj, *physAdj, op);
    }
    setIdentityAssocHistory(false);

    if (op.hasIgnoEdg || op.hasCompDom) {
        // The edge lists in op were read in the old numbering. They must be carried over before
        // the collapse and composite edge steps use them.
        std::vector<int> edgOld2New;
        compositeEnt2D(op.compDom, op.ignoAdj, *physAdj, op.ignoVtx, op.ignoEdg, edgOld2New, op.keepForMesh);
        useFullMeshGeometry(true);
        op.updateHasIgnoVtx();
        op.renumberEdg(edgOld2New, getNumEdg());
        changed = true;
    }

    if (op.hasCollEdg) {
        if (changed) refresh();
        const std::shared_ptr<qngeom::DomAdj> meshAdj = getDomAdjPartial(kPairs);
        std::vector<int> merged;
        collapseEdg(op.mergVtxKeep, op.mergVtxRemove, op.collEdg, *physAdj, *meshAdj, merged);
        std::vector<qngeom::StartEnd> ends;
        getEdgVtxVec(ends);
        if (const int e = qngeom::virtualizesteps::firstBrokenEdge(*virtTopo_, ends); e >= 0)
            QN_THROW("The_operation_resulted_in_an_invalid_geometry", "Edge", e + 1,
                     "An edge lost its real edges or its two end vertices.");
        // Merged vertices join the ignored ones only on request. The flag is updated here because
        // the last step tests it and would otherwise be skipped.
        if (op.ignoMerged && !merged.empty()) {
            qngeom::virtualizesteps::flagAll(op.ignoVtx, getNumVtx(), merged);
            op.updateHasIgnoVtx();
        }
        changed = true;
    }

    if (op.hasIgnoVtx || op.hasCompEdg) {
        if (changed) refresh();
        std::vector<int> dropped;
        compositeEdg(op.compEdg, *physAdj, op.ignoVtx, dropped, op.keepForMesh);
        useFullMeshGeometry(true);
    }
}
