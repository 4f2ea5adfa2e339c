// qngeom::VirtualOpData, the validated options of one virtualize call as per-entity flags and
// plain index lists.
#pragma once

#include <vector>

#include "tvgeom_export.h"

namespace qngeom {

// The request of one virtualize call, filled by VirtualTopo::readOperationProps and carried
// by the driver from step to step. A flag list holds one int (0 or 1) per entity of the full
// mesh list of its dimension; the index lists (mergEdgKeep, mergEdgRemove, collFac,
// collFacRegions) are in the numbering of the request and are never renumbered. A plain value
// record: every field is public.
struct TVGEOM_API VirtualOpData {
    bool hasIgnoVtx = false;
    std::vector<int> ignoVtx;
    bool hasIgnoEdg = false;
    std::vector<int> ignoEdg;
    bool hasIgnoFac = false;
    std::vector<int> ignoFac;
    bool hasCollEdg = false;
    std::vector<int> collEdg;
    bool hasCompEdg = false;
    std::vector<int> compEdg;
    bool hasCompFac = false;
    std::vector<int> compFac;
    bool hasCompDom = false;
    // One flag per domain, counted from 0.
    std::vector<int> compDom;
    // The vertices of a vertex merge; -1 when none.
    int mergVtxKeep = -1;
    int mergVtxRemove = -1;
    std::vector<int> mergEdgKeep;
    std::vector<int> mergEdgRemove;
    bool hasCollFac = false;
    std::vector<int> collFac;
    bool hasCollFacRegions = false;
    std::vector<int> collFacRegions;
    double collFacToVtxTol = -1.0;
    double collFacNarrowTol = -1.0;
    bool ignoAdj = false;
    bool ignoMerged = false;
    bool keepForMesh = false;

    // hasIgnoVtx (hasIgnoEdg) becomes whether some entry of ignoVtx (ignoEdg) is 1.
    void updateHasIgnoVtx();
    void updateHasIgnoEdg();
    // collEdg and compEdg become n zeros each, entity old2new[i] getting the old flags of edge
    // i wherever old2new[i] is not negative; ignoEdg stays. A target outside [0, n) throws
    // "Tavrel_assertion_failure" (file virtualtopo).
    void renumberEdg(const std::vector<int>& old2new, int n);
    // The same for compFac; ignoFac stays.
    void renumberFac(const std::vector<int>& old2new, int n);
};

} // namespace qngeom
