// qngeom::GeomVirtualSubOp, the immutable records of the virtual sub-operations that a render
// cache replays on its rendering mesh, with the adjacency data they keep in step with it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "smallset.h"
#include "tvgeom_export.h"

namespace qngeom {

class RenderingMesh3D;

// (entity, sign) sets per entity, as the adjacency of a DomAdj holds them.
using SubOpAdjSet = qnvec::SmallSet<std::pair<int, int>, 4>;
using SubOpAdjList = std::vector<SubOpAdjSet>;
// Per entity after, the (entity before, direction +1 or -1) pairs that it stands for.
using SubOpGroups = std::vector<std::vector<std::pair<int, int>>>;

// The vertex, edge and face adjacency of one render cache in the numbering of its meshes:
// vtxEdg (edge, sign of the vertex on it: +1 start, -1 end), vtxFac (face, 1), edgVtx (the two
// ends as (vertex, +1) and (vertex, -1)), edgFac (face, side +1 or -1, 2 for both sides). A
// plain record; a copy copies the counts and every list.
struct TVGEOM_API MutableAdjData {
    int nVtx = 0;
    int nEdg = 0;
    int nFac = 0;
    SubOpAdjList vtxEdg;
    SubOpAdjList vtxFac;
    SubOpAdjList edgVtx;
    SubOpAdjList edgFac;
};

// What one entity before a vertex ignore becomes: whether it changed and its targets after.
struct TVGEOM_API EntityChange {
    bool changed = false;
    qnvec::SmallSet<int, 2> targets;
};
// Vertices, edges and faces.
using EntityChanges = std::vector<std::vector<EntityChange>>;

// What one vertex before a collapse becomes: the vertex after and whether it was merged away.
struct TVGEOM_API VtxMerge {
    int vtx = -1;
    bool merged = false;
};

// A recorded sub-operation. apply moves one slot's mesh and the cache's adjacency data from the
// numbering before the operation to the numbering after it; it only reads the record, so one
// record can be replayed any number of times, and it catches nothing: a failure leaves mesh
// and adj partly updated. Records whose numbering does not fit adj throw
// "Tavrel_assertion_failure" (file geomvirtualsubop); the mesh updates throw their own keys
// (file renderingmesh3d_virtualsubop).
class TVGEOM_API GeomVirtualSubOp {
public:
    virtual ~GeomVirtualSubOp();
    virtual void apply(RenderingMesh3D& mesh, MutableAdjData& adj) const = 0;
};

// nEntMesh in every record: the mesh entity counts per dimension 0..3 after the operation.

// Vertices ignored and the edges through them composited: vtxMap before -> after (-1
// ignored), edgGroups per edge after.
class TVGEOM_API IgnoVtxCompEdg final : public GeomVirtualSubOp {
public:
    IgnoVtxCompEdg(std::vector<int> nEntMesh, std::vector<int> vtxMap, SubOpGroups edgGroups);
    void apply(RenderingMesh3D& mesh, MutableAdjData& adj) const override;
    // The entity changes of the record over adj in its state before the record.
    void entityChanges(const MutableAdjData& adj, EntityChanges& out) const;
    // The adjacency update alone, with the entity changes of adj.
    void updateAdj(const EntityChanges& changes, MutableAdjData& adj) const;

    const std::vector<int> nEntMesh;
    const std::vector<int> vtxMap;
    const SubOpGroups edgGroups;
};

// Edges ignored and the faces across them composited: edgMap before -> after, facGroups per
// face after.
class TVGEOM_API IgnoEdgCompFac final : public GeomVirtualSubOp {
public:
    IgnoEdgCompFac(std::vector<int> nEntMesh, std::vector<int> edgMap, SubOpGroups facGroups);
    void apply(RenderingMesh3D& mesh, MutableAdjData& adj) const override;
    void updateAdj(MutableAdjData& adj) const;

    const std::vector<int> nEntMesh;
    const std::vector<int> edgMap;
    const SubOpGroups facGroups;
};

// Faces ignored and the domains across them composited: facMap before -> after; domGroups
// (first members the domains before) is kept for the record and not read.
class TVGEOM_API IgnoFacCompDom final : public GeomVirtualSubOp {
public:
    IgnoFacCompDom(std::vector<int> nEntMesh, std::vector<int> facMap, SubOpGroups domGroups);
    void apply(RenderingMesh3D& mesh, MutableAdjData& adj) const override;
    void updateAdj(MutableAdjData& adj) const;

    const std::vector<int> nEntMesh;
    const std::vector<int> facMap;
    const SubOpGroups domGroups;
};

// Edges collapsed and their end vertices merged: vtxGroups per vertex after (the kept vertex
// first), edgLists per edge after (the edges before it stands for, with direction),
// edgCollapsed per edge before (nonzero: collapsed). nEntMesh holds the vertex and edge counts
// after the collapse and the face and domain counts before the faces it degenerated go.
class TVGEOM_API MergVtxCollEdg final : public GeomVirtualSubOp {
public:
    MergVtxCollEdg(std::vector<int> nEntMesh, SubOpGroups vtxGroups, SubOpGroups edgLists,
                   std::vector<int> edgCollapsed);
    void apply(RenderingMesh3D& mesh, MutableAdjData& adj) const override;
    // vtxMerge over adj.nVtx and edgMap over adj.nEdg; an edge list without an uncollapsed
    // edge, or whose first one runs reversed, throws "Tavrel_assertion_failure".
    void deriveMaps(const MutableAdjData& adj, std::vector<VtxMerge>& vtxMerge, std::vector<int>& edgMap) const;
    void updateAdj(const std::vector<VtxMerge>& vtxMerge, const std::vector<int>& edgMap, MutableAdjData& adj) const;

    const std::vector<int> nEntMesh;
    const SubOpGroups vtxGroups;
    const SubOpGroups edgLists;
    const std::vector<int> edgCollapsed;
};

// The faces that an edge collapse degenerated removed: edgGroups one (edge, +1) group per edge
// after, facCollapsed per face before. Groups of other than one member throw
// "Internal_geometry_error" ("merging edges not implemented yet in incremental update of
// rendering mesh").
class TVGEOM_API MergEdgCollFac final : public GeomVirtualSubOp {
public:
    MergEdgCollFac(std::vector<int> nEntMesh, SubOpGroups edgGroups, std::vector<int> facCollapsed);
    void apply(RenderingMesh3D& mesh, MutableAdjData& adj) const override;
    // The faces before, renumbered densely without the collapsed ones.
    std::vector<int> faceMap() const;
    void updateAdj(const std::vector<int>& facMap, MutableAdjData& adj) const;

    const std::vector<int> nEntMesh;
    const SubOpGroups edgGroups;
    const std::vector<int> facCollapsed;
};

} // namespace qngeom
