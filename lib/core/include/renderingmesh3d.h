// qngeom::RenderingMesh3D, the cached display triangulation of a 3-D geometry for one cache
// slot, with its shared edge polylines (RenderingMesh3DEdg) and placed face triangulations
// (EmbeddedFaceRenderingMesh over RenderingMesh3DFac), its transfer into render data and its
// assembly from the meshes of source geometries.
#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "smallset.h"
#include "transform.h"
#include "tvgeom_export.h"

class Geom;
class Geom3Real;
class GeomManager;
namespace qnbase {
class Prop;
}
namespace qndatacarrier {
class RenderDrawGeom3D;
}

namespace qngeom {

struct EntityChange;
struct MutableAdjData;
class MergVtxCollEdg;
struct VtxMerge;

// The polyline of one edge, from the edge's start vertex to its end vertex.
struct TVGEOM_API RenderingMesh3DEdg {
    std::vector<std::array<float, 3>> vertices;
};

// The triangulation of one face in its own local coordinates. A copy copies every field.
struct TVGEOM_API RenderingMesh3DFac {
    // Position x, y, z then normal nx, ny, nz of each local vertex.
    std::vector<std::array<float, 6>> vertices;
    // Corner 0, 1 and 2 of each triangle, as local vertex indices.
    std::array<std::vector<int>, 3> triCorners;
    // Per face point (the embedding's points), the local vertex there.
    std::vector<int> pointVertices;
    // Per face edge (the embedding's edges), the local vertices along it in the edge's order.
    std::vector<std::vector<int>> edgeVertices;
    // True while this object is a private copy made during one incremental update.
    bool detached = false;
};

class RenderingMesh3D;

// One face of one geometry: a shared local triangulation placed by a transform. A copy shares
// mesh and copies every other field.
struct TVGEOM_API EmbeddedFaceRenderingMesh {
    // From render sheet `sheet`: the sheet's vertices and triangles, its points and curves
    // (sheet-to-point and sheet-to-curve adjacency) matched to local vertices through the global
    // vertex numbers, the first local vertex of a repeated number winning. A point or a curve
    // vertex that the sheet lacks throws "Face <f> : vertex <p> is not respected in render mesh"
    // or "Face <f> : edge <c> is not respected in render mesh" (numbers from 1).
    EmbeddedFaceRenderingMesh(const qndatacarrier::RenderDrawGeom3D& rd, int sheet);
    // Shares source's mesh under new points and edges; the transform is source's followed by t
    // when t is given; flip negates the orientation.
    EmbeddedFaceRenderingMesh(const EmbeddedFaceRenderingMesh& source, const Transform* t, bool flip,
                              std::vector<int> points, std::vector<std::pair<int, int>> edges);
    // Takes over mesh; identity transform, orientation +1.
    EmbeddedFaceRenderingMesh(std::shared_ptr<RenderingMesh3DFac>&& mesh, const std::vector<int>& points,
                              const std::vector<std::pair<int, int>>& edges);
    EmbeddedFaceRenderingMesh(const EmbeddedFaceRenderingMesh&) = default;
    EmbeddedFaceRenderingMesh& operator=(const EmbeddedFaceRenderingMesh&) = default;

    std::shared_ptr<RenderingMesh3DFac> mesh;
    // 0-based geometry vertices of the face's points, in the order of mesh->pointVertices.
    std::vector<int> points;
    // (geometry edge, +1 or -1) per face edge, in the order of mesh->edgeVertices; -1: the
    // geometry edge runs against that local vertex list.
    std::vector<std::pair<int, int>> edges;
    Transform transform{3};
    // -1: normals are negated on output and the corner order flips.
    int orientation = 1;
    bool detached = false;
};

// The rendering mesh of one cache slot: one polyline slot per geometry edge and one face slot
// per geometry face (null = none), sized to the geometry's counts for life. Polylines,
// embeddings and their meshes may be shared by several meshes, slots and geometries and are
// never changed in place: writers replace a slot.
//
// Only a curve with exactly two curve-to-point entries is taken into a mesh, so closed edges,
// and the faces they bound, are never cached and are reported missing on every transfer.
//
// Broken invariants throw "Tavrel_assertion_failure" (file renderingmesh3d).
class TVGEOM_API RenderingMesh3D {
public:
    using Counts = std::array<int, 3>;
    using EntityMap = std::unordered_map<int, qnvec::SmallSet<std::pair<int, int>, 4>>;
    using InverseEntityMap = std::unordered_map<int, int>;

    // The cache slot of (level, flag): (flag ? level : level + 3) - 1; negative means none.
    static int slotIndex(int level, bool flag) { return (flag ? level : level + 3) - 1; }

    // From render data with counts (vertices, edges, faces) that its point, curve and sheet
    // counts must equal; every edge and face listed.
    RenderingMesh3D(const qndatacarrier::RenderDrawGeom3D& rd, const Counts& counts, bool edgesOnly);
    // Empty slots for numEdges edges and numFaces faces.
    RenderingMesh3D(bool edgesOnly, int numEdges, int numFaces);

    // Rebuilds the slots of the edges of lists[1] and (unless flag) the faces of lists[2]; lists
    // is empty or holds at least three lists. Every listed number is checked against the slot
    // counts before any slot changes. A curve that is not valid or lacks its two end points, a
    // sheet that is not valid or whose embedding fails keeps the slot's old content.
    void setFromRenderDrawGeom(const qndatacarrier::RenderDrawGeom3D& rd, const Counts& counts, bool flag,
                               const std::vector<std::vector<int>>& lists);
    void clearDetachedFlags();

    // Writes mesh into rd as the render data of geom (a 3-D geometry): points, curves, sheets,
    // boxes, the twelve adjacency lists and one global vertex numbering (points 0 .. V-1, then
    // curve interiors in edge order and sheet interiors in face order). missing becomes empty
    // when the mesh covers everything, else four lists: edges without a polyline in list 1,
    // faces without an embedding in list 2 (unless edgesOnly).
    static void toRenderDrawGeom(const RenderingMesh3D& mesh, const Geom& geom, qndatacarrier::RenderDrawGeom3D& rd,
                                 std::vector<std::vector<int>>& missing);
    // The polyline of edge into render curve edge: its ends take startNumber and endNumber, its
    // interior vertices the counter's next values.
    static void writeEdgeToRenderDrawGeom(const RenderingMesh3D& mesh, qndatacarrier::RenderDrawGeom3D& rd, int edge,
                                          int startNumber, int endNumber, int& counter);
    // The embedding of face into render sheet face, placed and oriented, its boundary vertices
    // numbered as the points and curves written before it. upDown is 2 x faces (up, down).
    static void writeFaceToRenderDrawGeom(const RenderingMesh3D& mesh, qndatacarrier::RenderDrawGeom3D& rd,
                                          const Array<int, 2>& upDown, int face, int& counter);

    using EntitySources = EntityMap::mapped_type;

    // The cache of output from the caches of inputs, through the parent maps that manager
    // holds for output's assoc ID. prop: "thisAssocID" (output's ID), "inAssocIDs" (one ID per
    // input, in input order), "outAssocIDs" (checked only) and "transform" (when given, the
    // output's similarity transform from its parent is applied). Missing or mistyped keys throw
    // the property list's keys; the rest as buildEntityMaps and assembleFromGeom. Nothing of
    // output, inputs or manager changes.
    static std::vector<std::shared_ptr<RenderingMesh3D>> assembleFromInputs(
        const Geom3Real& output, const std::vector<std::shared_ptr<const Geom3Real>>& inputs,
        const GeomManager& manager, qnbase::Prop& prop);
    // Fills entityMaps (three, one per dimension 0..2) and inverseMaps (three, one per input
    // each) from the parent maps of "thisAssocID": an input whose ID is a parent contributes
    // that parent's maps, reversals moved onto the input side; inputs that are no parent, and a
    // repeated input under its ID, contribute nothing. Entries that are not one-to-one copies
    // are pruned before the inverse maps are made. "Tavrel_assertion_failure": another number
    // of input IDs than inputs, two different geometries under one ID, a parent map entry
    // outside the output's or the input's entity counts, an input edge or face mapped twice.
    static void buildEntityMaps(const Geom3Real& output, const std::vector<std::shared_ptr<const Geom3Real>>& inputs,
                                const GeomManager& manager, const qnbase::Prop& prop,
                                std::vector<EntityMap>& entityMaps,
                                std::vector<std::vector<InverseEntityMap>>& inverseMaps);
    // Erases the edge entries for which isCopiedEdge fails, then the face entries for which
    // isCopiedFace fails. The crosswise edges are accepted when output or an input has a CAD
    // representation.
    static void pruneEntityMaps(const Geom3Real& output, const std::vector<std::shared_ptr<const Geom3Real>>& inputs,
                                std::vector<EntityMap>& entityMaps);
    // Whether output edge edge with sources is the copy of one input edge: one source, both
    // ends mapped singly from the same input onto the input edge's ends (swapped for a reversed
    // source). With cad, ends matched crosswise also count, and the source's sign is flipped in
    // sources.
    static bool isCopiedEdge(const Geom3Real& output, const std::vector<std::shared_ptr<const Geom3Real>>& inputs,
                             const std::vector<EntityMap>& entityMaps, int edge, EntitySources& sources, bool cad);
    // Whether output face face with sources is the copy of one input face: one source, every
    // vertex and edge of the face mapped singly from that input onto the input face's vertices
    // and edges, as many of each on both sides.
    static bool isCopiedFace(const Geom3Real& output, const std::vector<std::shared_ptr<const Geom3Real>>& inputs,
                             const std::vector<EntityMap>& entityMaps, int face, const EntitySources& sources);

    // The cache of output from the caches of inputs: entityMaps per dimension 0..2 (output
    // entity -> (input, signed input entity)), inverseMaps per dimension and input (input entity
    // -> signed output entity; ~n marks a reversal). Edges and faces that are one-to-one copies
    // share or copy the inputs' polylines and re-embed their faces; with useTransform the
    // output's similarity transform from its parent is applied (no such transform: empty cache).
    static std::vector<std::shared_ptr<RenderingMesh3D>> assembleFromGeom(
        const Geom3Real& output, const std::vector<std::shared_ptr<const Geom3Real>>& inputs,
        const std::vector<EntityMap>& entityMaps, const std::vector<std::vector<InverseEntityMap>>& inverseMaps,
        bool useTransform);
    // The output points and (edge, orientation) list of input face embedding source = (input,
    // signed face) of inputMesh; false when a point or edge is not mapped or the output mesh
    // lacks the mapped edge's polyline.
    static bool mapFaceEmbedding(const RenderingMesh3D& inputMesh,
                                 const std::vector<std::vector<InverseEntityMap>>& inverseMaps,
                                 const std::pair<int, int>& source, const RenderingMesh3D& outputMesh,
                                 std::vector<int>& points, std::vector<std::pair<int, int>>& edges);

    // --- incremental updates of virtual sub-operations ---
    // Each moves this mesh from the entity numbering before a recorded virtual operation to the
    // numbering after it, copy-on-write: slot vectors are replaced, shared polylines, embeddings
    // and triangulations are never edited; private copies carry `detached` until
    // clearDetachedFlags. Maps are indexed by the entity before (-1: gone); group lists by the
    // entity after, of (entity before, +1 or -1). Broken invariants throw
    // "Tavrel_assertion_failure" (file renderingmesh3d_virtualsubop); a failure leaves the mesh
    // partly updated.
    using EntityGroups = std::vector<std::vector<std::pair<int, int>>>;

    // Faces renumbered through facMap into nEntMesh[2] slots.
    void updateForIgnoFacCompDom(const std::vector<int>& nEntMesh, const std::vector<int>& facMap);
    // Drops collapsed faces (facMap -1) and renumbers the others; every edge group must have one
    // member, else "Internal_geometry_error" before anything changes. adj is not read.
    void updateForMergEdgCollFac(const std::vector<int>& nEntMesh, const EntityGroups& edgGroups,
                                 const std::vector<int>& facMap, const MutableAdjData& adj);
    // Edges renumbered through edgMap, composite faces stitched from their members.
    void updateForIgnoEdgCompFac(const std::vector<int>& nEntMesh, const std::vector<int>& edgMap,
                                 const EntityGroups& facGroups);
    // Composite edges joined from their members' polylines, faces along them and at ignored
    // vertices given new boundaries; entityChanges holds the vertex, edge and face changes.
    void updateForIgnoVtxCompEdg(const std::vector<std::vector<EntityChange>>& entityChanges,
                                 const EntityGroups& edgGroups);
    // After an edge collapse: polylines of surviving edges follow merged ends, collapsed edges
    // lose theirs, faces at collapsed edges or merged vertices are retriangulated locally, the
    // others renumbered. vtxMerge and edgMap are derived from record; adj is the adjacency data
    // before the record.
    void updateForMergVtxCollEdg(const MergVtxCollEdg& record, const std::vector<VtxMerge>& vtxMerge,
                                 const std::vector<int>& edgMap, const MutableAdjData& adj);

    // The embedding of face f after an edge renumbering (null for a null slot).
    std::shared_ptr<EmbeddedFaceRenderingMesh> renumberFaceEdges(int f, const std::vector<int>& edgMap);
    // One embedding in geometry coordinates for the composite face of group (null when a member
    // has none).
    std::shared_ptr<EmbeddedFaceRenderingMesh> mergeFaceMeshes(const std::vector<std::pair<int, int>>& group,
                                                               const std::vector<int>& edgMap) const;
    void composeEdgeMeshes(const EntityGroups& edgGroups);
    void updateFacesForIgnoredVertices(const std::vector<std::vector<EntityChange>>& entityChanges,
                                       const EntityGroups& edgGroups);

    bool edgesOnly;
    std::vector<std::shared_ptr<RenderingMesh3DEdg>> edgeMeshes;
    std::vector<std::shared_ptr<EmbeddedFaceRenderingMesh>> faceMeshes;
};

}  // namespace qngeom
