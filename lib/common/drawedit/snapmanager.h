// The snapping records that the sketch implementations fill for the snap manager.
#pragma once

#include "dvec.h"
#include "tvdrawedit_export.h"

class DEEdge;

// The client's snap manager; its interface comes with the snapping operations.
class SnapManager;

// One direction in which the previous drawing step may be continued.
struct TVDRAWEDIT_API DirectionData {
    // Unit length.
    qnvec::DVec2 direction;
    // 1 the direction of the previously drawn segment, 6 the continuation of an edge that ends
    // at the previous vertex.
    int source = 0;
    // -1 for edges.
    int refId = -1;
    int refIndex = -1;
    // The continued edge for source 6, else null.
    const DEEdge* edge = nullptr;
};
