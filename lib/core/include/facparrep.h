// The parameter-plane description of a face (qngeom::FacParRep) and the per-face topology
// records that face meshers read (VirtualFacTopo with its vertex, edge and real-face records).
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "array.h"
#include "dvec.h"
#include "geomsurf.h"

class EdgePolygon;

namespace qngeom {

// One real face in its parameter plane. Local vertex numbers are positions in the face's
// vertex list, local edge numbers positions in its edge list (both in adjacency order).
// A plain value.
struct FacParRep {
    // 2 x vertices: column i is the (u, v) of local vertex i on the face.
    Array<double, 2> vtxPar;
    // Per local vertex: NotSingular, or the side of the parameter box the surface collapses there.
    std::vector<SingularVertexType> vtxSingType;
    // Per local edge: local start and end vertex, -1 where the edge has none.
    std::vector<std::pair<int, int>> edgVtx;
    // Per local edge: (1, 1) when the face uses the edge on both sides; (1, 0) when the edge's
    // value in the face equals the face's manifold sense; (0, 1) otherwise.
    std::vector<std::pair<int, int>> edgUse;
    // Global vertex and edge number of every local vertex and edge.
    std::vector<int> vtxIds;
    std::vector<int> edgIds;
    // 2 x 2: (0, k) lower and (1, k) upper bound of parameter k.
    Array<double, 2> parBox;
};

}  // namespace qngeom

// One local vertex of a mesh face.
struct VirtualVtxFac {
    // The vertex of this geometry at the point; -1 when the point is not one of its vertices.
    int virtVtx = 0;
    // The vertex of the underlying real geometry (the same number for a real geometry).
    int realVtx = 0;
    qnvec::DVec3 coord;
};

// One local edge of a mesh face, evaluated by arc length on its polygon.
struct VirtualEdgFac {
    // The edge of this geometry that the local edge is (part of); -1 for an edge inside a
    // composite face.
    int virtEdg = 0;
    // The real edges of the local edge in its direction, and the direction (+1 or -1) of each
    // (left empty for the records of a real geometry).
    std::vector<int> realEdges;
    std::vector<int> realDirs;
    // Shared with the caller's polygon list.
    std::shared_ptr<EdgePolygon> polygon;
    double startArcLen = 0.0;
    double endArcLen = 0.0;
    // Positions in the face record's vertices: both -1 without vertices, equal for a closed edge.
    int startVtx = 0;
    int endVtx = 0;
    // The real-face record (index into realFaces) on the +1 and the -1 side; -1 when none.
    int posSideFac = 0;
    int negSideFac = 0;
    // Whether the edge can bound the face twice (always false for a real geometry).
    bool repeated = false;
};

// One real face of a mesh face, with its parameter data.
struct VirtualFacFac {
    int realFac = 0;
    // +1 or -1: the orientation of the real face within the mesh face.
    int dir = 0;
    // Positions in the face record's vertices of this real face's vertices.
    std::vector<int> vertices;
    // Per edge of the real face: (local edge, -1, 0) for a real geometry; a repeated edge
    // paired with another real face's entry holds (partner's local edge, own local edge,
    // relative orientation).
    std::vector<std::array<int, 3>> edgeRefs;
    // (u, v) and singular-point type of each entry of vertices.
    std::vector<qnvec::DVec2> params;
    std::vector<qngeom::SingularVertexType> singular;
    // 2 x 2 as FacParRep::parBox; empty until filled.
    Array<double, 2> parBox;
};

// The topology of one mesh face: its vertices and edges in adjacency order and the real faces
// that make it up (exactly one for a real geometry). Held by shared_ptr; a plain value.
struct VirtualFacTopo {
    int face = 0;
    std::vector<VirtualVtxFac> vertices;
    std::vector<VirtualEdgFac> edges;
    std::vector<VirtualFacFac> realFaces;
    // Whether the face is a mesh-control entity (false for a real geometry).
    bool meshControl = false;
};
