// Mesh, the mesh of the outside mesh library (stand-in), and qnmesh::MeshBase, its library base.
//
// The model. A mesh has a space dimension sdim (0 to 3) and mesh vertices: sdim rows of
// doubles, row d holding coordinate d of every vertex (getMeshVtxRef). Its elements are kept
// per element type present, in BMType's order of types: a node table (per element its
// getNumNodes() 0-based vertex indices, corners first), per element the number of the entity
// it meshes, and per element an incomplete flag. An element of dimension d < sdim meshes
// entity k of dimension d (numbered from 0); an element of dimension sdim meshes a domain
// (numbered from 1). The entity numbers of the types are the rows of getAllGeomDomRef, one row
// per present type in type order. Entities of dimension sdim - 1 carry their up and down
// domains (getBndUpDown; 0 the outside). Type indices (the int type of the queries) index
// getTypes.
//
// A mesh without element types keeps the rows of getAllGeomDomRef as free rows: they are kept,
// copied and checksummed as they are; the first element type set replaces them by the entity
// rows.
//
// As a GeomMesh a mesh answers its geometric entities: getNumEnt(d) is one more than the
// largest entity number of its elements of dimension d (0 without them; domains: the largest
// domain number), vertices are the "vtx" elements' nodes. Caches (adjacency, edge polygons,
// components) are built under one mutex per mesh, so const
// queries may run on several threads at once; every mutator, every call of getMeshVtxRef or
// getAllGeomDomRef and touch() drops them.
//
// Recorded operations (copy, smooth, enrich, ..., see the declarations) record their calls in
// qnmesh::standin::recorder() with their arguments and answer a scripted result or their
// default; those given run information fail with qnbase::CancelException "<CANCEL>" when the
// run is cancelled at entry or while they wait in their latch.
//
// Failures are qnbase::Exception (source "mesh", "meshtables", "meshgeom" or "meshops", the file
// of the operation's topic): "Internal_error_mesh_processing"
// for rows, blocks and views that disagree, "Invalid_element_type" for an unknown type name,
// "Invalid_mesh" for a mesh that fails its check, "Unsupported_mesh_operation" for what the
// stand-in does not offer. Default visibility: meshes are held in boost::any values and cast in
// other libraries.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adjacencygraph.h"
#include "bmtype.h"
#include "dvec.h"
#include "geommesh.h"
#include "jarray.h"
#include "qnvecalloc.h"
#include "tvmesh_export.h"

class Geom;
class Mesh;
class SelectionSerializable;
namespace qnbase {
class Prop;
}
namespace qnutil {
class RunInfo;
}
namespace qndatacarrier {
class RenderDrawGeom;
class RenderMeshCollection;
}
namespace standin {
class StandInRecorder;
}

namespace qnmesh {

// The base of the library's mesh classes. Objects handed out by shared pointer know their
// owner, so that getMesh can share them.
class TVMESH_API MeshBase : public std::enable_shared_from_this<MeshBase> {
public:
    MeshBase() = default;
    MeshBase(const MeshBase&) : std::enable_shared_from_this<MeshBase>() {}
    MeshBase& operator=(const MeshBase&) { return *this; }
    virtual ~MeshBase();

    // A share of this object as a Mesh; empty when it is no Mesh or no shared pointer owns it.
    std::shared_ptr<Mesh> getMesh() const;
    // The number of mesh vertices; "Unsupported_mesh_operation" here.
    virtual int getNumMeshVtx() const;
    // Whether high-order data changed since it was stored; "Unsupported_mesh_operation" here.
    virtual bool hasUpdatedHighOrderData() const;
};

// Registers the "TvMesh" record's serial factory (once per process; later calls do nothing).
TVMESH_API void initializeMesh();
// It also makes the "TvInterpolationMatrix" and "TvMeshImportAssoc" records and registers the
// options "filename", "stlformat" and "plyformat" of the STL and PLY writers.

namespace standin {
// The recorder of every recorded operation of this library.
TVMESH_API ::standin::StandInRecorder& recorder();
}  // namespace standin

}  // namespace qnmesh

// A mesh (see the file comment). Copies are independent values.
class TVMESH_API Mesh : public qnmesh::MeshBase, public GeomMesh {
public:
    using DoubleRows = qnvec::Vector<qnvec::Vector<double>>;
    using IntRows = qnvec::Vector<qnvec::Vector<int>>;
    using IntVec = qnvec::Vector<int>;
    using AdjGraphs = std::vector<std::shared_ptr<AdjacencyGraph<int>>>;
    using Prop = qnbase::Prop;
    using RunInfo = qnutil::RunInfo;
    using GeomPtr = std::shared_ptr<Geom>;

    // The process-wide element renumbering version (set from Java by any thread).
    static std::atomic<int> renumberElemVersion;

    // An empty mesh of space dimension 0.
    Mesh();
    // An empty mesh of space dimension sdim, 0 to 3, else "Internal_error_mesh_processing".
    explicit Mesh(int sdim);
    // sdim from 0 to 3 and exactly sdim vertex rows of one length, else
    // "Internal_error_mesh_processing". The domain rows are free rows (no element types).
    Mesh(int sdim, DoubleRows vertices, IntRows domains);
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    ~Mesh() override;

    // The rows themselves, valid while the mesh lives; writing through them changes the mesh.
    // Each call drops the caches; a writer that keeps the reference calls touch() after writing.
    DoubleRows& getMeshVtxRef();
    IntRows& getAllGeomDomRef();
    // The vertex rows for reading, valid until the mesh changes; the caches stay.
    const DoubleRows& getMeshVtx() const;
    // Drops the caches (adjacency, edge polygons, components).
    void touch() const;

    // The "TvMesh" record, version 1. Reading checks counts, indices and entity numbers
    // ("Internal_geometry_error" with a detail), refuses other versions with
    // "Incompatible_native_file_version" and leaves the mesh unchanged on failure.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvMesh".
    std::string getClassID() const override;
    // qnutil::processHash from 0 over, in this order: the space dimension (one 32-bit word);
    // the number of vertex rows, then per row its length and its doubles; the number of domain
    // (or entity) rows, then per row its length and its ints (counts and lengths as 32-bit
    // words). With element types, then per type its name (length, bytes), its node table and
    // its incomplete flags (each as a row), and the two up/down rows. Every part is fed in
    // whole 8-byte pairs where it has them, so the value is that of one pass over each part.
    std::uint64_t calculateCheckSum() const override;

    // --- GeomMesh ---
    int getSdim() const override;
    // Both boxes are the box of the mesh vertices: min and max of each coordinate in turn.
    void getBounds(double* out, bool type) const override;
    // Whether edge (dim 1) or face (dim 2) ent is straight or planar within resTol x gScale.
    bool isEntityLinear(int dim, int ent) const override;
    void getLinearEntityData(int dim, int ent, LinearEntityData& data) const override;
    // The polygon of edge (0 to getNumEnt(1) - 1, space dimension 2 or 3, else
    // "Internal_error_mesh_processing"): the edge's element chain walked from an end (a closed
    // chain from its first element's start), one straight arc-length segment per element
    // (two for a second-order one, through its midpoint node). Elements that do not form one
    // path, or a segment of zero length, leave the failure in the polygon. computeEdgePolygons
    // builds every edge's polygon; both cache them until the caches are dropped.
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int edge, bool inParallel) const override;
    void computeEdgePolygons() const override;
    // The geometric vertices (the nodes of the "vtx" elements, by entity number).
    void getVtxCoord(Array<double, 2>& coords) const override;
    int getNumEnt(int dim) const override;
    // The adjacency of the geometric entities, from the elements, with the values a geometry
    // gives: an edge's start vertex 1 and its end -1 (2 for a closed edge), an edge in a face
    // 1 when the face's elements run along the edge's direction, -1 against it and 2 both ways,
    // an entity of dimension sdim - 1 and its up domain 1, its down domain -1 (2 when they are
    // one); other incidences 1, through the element corners and through the entities between.
    // Cached until the caches are dropped; space dimension 0: "Unsupported_mesh_operation".
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override;
    void resetAdjCache() override;
    // The largest coordinate magnitude; 1 without vertices.
    double getGScale(BoxType type) const override;
    using GeomMesh::generateRenderDraw;

    // --- Element types and counts ---
    virtual int getNumTypes() const;
    // The names of the present types, in type order.
    void getTypes(qnvec::Vector<std::string>& out) const;
    // The position of a type name in getTypes, -1 when absent.
    virtual int getTypeInd(const std::string& type) const;
    // Per type index (a bad index: "Internal_error_mesh_processing").
    int getNumDom(int type) const;  // distinct entities meshed by the type's elements
    int getNumVertices(int type) const;
    int getNumNodes(int type) const;
    int getEDim(int type) const;
    int getElemOrder(int type) const;
    bool isSimplexElem(int type) const;
    bool isBlockElem(int type) const;
    bool isPrismElem(int type) const;
    // All elements of the type (incomplete ones included); by name 0 when absent.
    virtual int getNumElem(int type) const;
    virtual int getNumElem(const std::string& type) const;
    // The elements of the type that mesh one of the entities of list.
    int getNumElem(int type, const IntVec& list) const;
    int getNumIncompleteElem(int type) const;
    int getNumMeshVtx() const override;
    // The mesh vertices used by the elements of dimension n that mesh an entity of list.
    int getNumMeshVtxSel(int n, const IntVec& list) const;
    // Connected components of the elements through shared vertices.
    int getNumConComp() const;
    std::uint64_t getSizeInMemory() const;
    // The entity numbers of the type's elements, one per element.
    virtual const IntVec& getGeomDom(int type) const;
    bool hasIncompleteDomains() const;
    // The domains with incomplete elements, ascending without repeats.
    IntVec getIncompleteDomains() const;
    // flags[k] (k < n) becomes 1 when entity k + 1 of dimension dim has elements, else 0. An n
    // beyond the view: "Internal_error_mesh_processing".
    virtual void meshedDomains(int dim, int n, const JArray<int>& flags) const;
    // Per entity k of dimension n, out[k] the length, area or volume of its elements by their
    // corners (domains: out[k] for domain k + 1); getNumEnt(n) values. More values than the
    // view holds: "Internal_error_mesh_processing".
    void getVolume(const JArray<double>& out, int n) const;
    // Two rows: per entity of dimension sdim - 1 its up and down domain.
    void getBndUpDown(Array<int, 2>& out) const;
    // The up and down rows themselves (two rows, one entry per entity of dimension sdim - 1).
    IntRows& getUpDownRef();
    // All mesh vertices, sdim rows.
    void getVtxCoord(DoubleRows& coords) const;
    // Throws "Invalid_mesh" with a detail when a table disagrees.
    void checkValidMesh() const;

    // --- Blocks (layout: one row per node; see the methods) ---
    // Row k of rows receives node k of the elements n, n + 1, ... of type, row by row, each row
    // as long as its view; a position past the elements: "Internal_error_mesh_processing"
    // (earlier rows stay written).
    void getElemBlk(const std::string& type, int n, const JArray<JArray<int>>& rows) const;
    // Writes node k of elements n, n + 1, ... from row k. Within the existing elements rows may
    // have any lengths; to grow past the end (n at most the count) all rows must have one
    // length; node indices must name existing vertices. A new type is added in type order.
    void setElemBlk(const std::string& type, int n, const JArray<JArray<int>>& rows);
    // One entity number per element from n.
    void getElemEntityBlk(const std::string& type, int n, const JArray<int>& view) const;
    void setElemEntityBlk(const std::string& type, int n, const JArray<int>& view);
    // sdim rows, coordinate d of the vertices from n.
    void getMeshVertexBlk(int n, const JArray<JArray<double>>& rows) const;
    void setMeshVertexBlk(int n, const JArray<JArray<double>>& rows);
    // Marks element elem of type (incomplete or not); a bad type or element:
    // "Internal_error_mesh_processing".
    void setIncompleteElem(const std::string& type, int elem, bool incomplete);

    // --- Adjacency ---
    // One new graph per column (d1, d2) of pairs, in element order (unsorted): (entity of d1,
    // entity of d2, value) per adjacent pair. The entities of dimension 0 are the mesh
    // vertices, those of dimension d > 0 the elements of dimension d in type order (by their
    // corners). Entities of two dimensions are adjacent when the lower one's corners are all
    // corners of the higher one (value 1 at the start and -1 at the end of a dimension-1
    // element, else 1); of one dimension d > 0 when they share at least d corners; vertices when
    // an element of dimension 1 joins them. pairs has two rows of one length and dimensions 0 to
    // sdim, else "Internal_error_mesh_processing".
    virtual void adj(const IntRows& pairs, AdjGraphs& graphs) const;
    // Recorded; a scripted std::shared_ptr<qnbase::Prop> replaces the box's list.
    void adjSparse(const IntRows& pairs, std::shared_ptr<Prop>& box);

    // --- Real operations ---
    // Appends other's vertices and elements (same space dimension, nodes shifted).
    void merge(const Mesh& other);
    // target becomes a copy of this mesh.
    void duplicate(Mesh& target) const;
    // Each vertex scaled componentwise by f, rotated by x (radians) about the axis through a
    // along b (none for x = 0), then moved by c.
    void transform(const qnvec::DVec3& a, const qnvec::DVec3& b, double x, const qnvec::DVec3& f,
                   const qnvec::DVec3& c);
    // Space dimension 3 with z = 0 (a 3-D mesh is left alone).
    void convertTo3D();
    // Second-order types become their linear ones (midpoint nodes dropped).
    void makeLinear();
    // Drops vertices no element uses and renumbers the nodes.
    void removeUnusedMeshVtx();
    // Replaces the mesh by a RenderDraw3D's or RenderGeom3D's points ("vtx"), curves ("edg")
    // and sheet triangles ("tri"), entities the carrier's indices, vertices joined by its
    // global vertex numbers; another carrier: "Internal_error_mesh_processing".
    void createFromRenderDrawGeom(const qndatacarrier::RenderDrawGeom& data);

    // --- Recorded operations ---
    void copy(const GeomPtr& geom, Prop& first, Prop& second, RunInfo& run);
    void copy(const std::shared_ptr<GeomMesh>& view, const std::shared_ptr<Mesh>& source, const GeomPtr& geom,
              Prop& first, Prop& second, RunInfo& run);
    void smooth(Prop& first, Prop& second, const GeomPtr& geom);
    void enrich(Prop& first, Prop& second, RunInfo& run);
    // A scripted std::shared_ptr<Mesh> is written into box.
    void improveParameterization(std::shared_ptr<Mesh>& box, Prop& prop, RunInfo& run);
    IntVec partitionClosedEdges(int n);
    void initOriginIndices();
    void del(Prop& first, Prop& second);
    void canonize(std::string a, std::string b, const std::shared_ptr<Mesh>& other, IntRows& out);
    void updateTriMeshCollEdg(int n, const IntVec& list);
    void renumberElem(bool flag);
    void checkValid();
    void checkValid(const GeomPtr& geom);
    void checkAgainstGeom(const GeomPtr& geom, bool flag);
    void checkInvertedElem(Prop& first, Prop& second);
    void checkSelections(const std::vector<std::shared_ptr<SelectionSerializable>>& selections, IntVec& out,
                         bool flag);
    void buildMeshOperation(const GeomPtr& geom, Prop& first, Prop& second, RunInfo& run);
    void buildMeshImportOperation(Prop& first, Prop& second, RunInfo& run);
    void getOperationDefaults(const GeomPtr& geom, Prop& first, Prop& second);
    void getControlEntitiesToKeep(const GeomPtr& geom, IntRows& out);
    void getCopyMapping(Prop& first, Prop& second);
    // A scripted std::shared_ptr<Geom>, else an empty one.
    GeomPtr toGeom(Prop& prop, RunInfo& run);
    static void generateRenderDraw(const std::vector<GeomPtr>& geoms, const qnvec::Vector<unsigned char>& flags,
                                   int n, const std::string& text,
                                   const std::vector<std::shared_ptr<qndatacarrier::RenderDrawGeom>>& renderData,
                                   RunInfo& run);
    // Default: a new RenderDraw3D of a 3-D mesh (points of "vtx", curves of "edg", sheets of
    // "tri" elements, per entity) put into box; a scripted std::shared_ptr<RenderDrawGeom>
    // replaces it.
    void generateRenderDrawGeom(const GeomPtr& geom, const IntRows& lists, int a, int b, int c,
                                const std::string& text, std::shared_ptr<qndatacarrier::RenderDrawGeom>& box,
                                RunInfo& run) const;
    // Default: per entity dimension d with a non-empty list, one RenderDraw3D of the elements of
    // those entities added under d.
    void generateMeshCollection(const GeomPtr& geom, const IntRows& lists,
                                qndatacarrier::RenderMeshCollection& collection) const;
    void calcQual(const JArray<double>& out, int n, Prop& prop) const;
    void getQualityDistribution(int a, const IntVec& list, int b, IntVec& out, Prop& prop) const;
    void getStatistics(int a, const IntVec& list, qnvec::Vector<double>& out, Prop& prop) const;
    void getHGradMax(const GeomPtr& geom, int n, const IntVec& list, qnvec::Vector<double>& out) const;
    void edgeMaxFaceAngle(const IntVec& a, const IntVec& b, const IntVec& c, qnvec::Vector<double>& out,
                          bool flag) const;
    void getEdgTangentAtVtx(const IntVec& a, const IntVec& b, int n, qnvec::Vector<qnvec::DVec3>& out) const;
    void getEntityRank(int n, IntVec& out) const;
    void getEdgParam(DoubleRows& out) const;
    double getMeanElemSize(const IntRows& lists) const;
    bool hasUpdatedHighOrderData() const override;
    IntVec storedHighOrderDataOrders() const;

protected:
    // As Geom's: the nodes of the entity's elements as points, with the edge tangents or face
    // normals averaged at each node as their directions, give the start centre and radius.
    void getCurvaturePropertiesStartGuess(int dim, int ent, double tol, bool flag, Array<double, 2>& points,
                                          Array<double, 1>& guess) const override;

private:
    struct TypeTable;
    struct Cache;

    // The number of vertices; throws when the rows disagree.
    std::size_t vertexCount() const;
    // vertexCount(), after checking that every node names a vertex (rows written through
    // getMeshVtxRef may have dropped some): "Internal_error_mesh_processing".
    std::size_t checkedVertexCount() const;
    const TypeTable& table(int type) const;
    TypeTable* findTable(const std::string& name);
    const TypeTable* findTable(const std::string& name) const;
    TypeTable& addTable(const std::string& name);
    int tableIndex(const TypeTable& t) const;
    static int elemCount(const TypeTable& t);
    // Mesh vertex v, zero beyond sdim.
    qnvec::DVec3 vertex(int v) const;
    // The length, area or volume of element e by its corners.
    double elementMeasure(const TypeTable& t, int e) const;
    // The corners of the elements of dimension dim meshing entity ent, each once, in order.
    std::vector<int> entityCorners(int dim, int ent) const;
    // Per edge (getNumEnt(1) of them) its elements: the two corners, the midpoint node (-1 for
    // none) and the element's index among the elements of dimension 1 in type order.
    using EdgeSegments = std::vector<std::vector<std::array<int, 4>>>;
    EdgeSegments edgeSegments() const;
    std::shared_ptr<EdgePolygon> makeEdgePolygon(int edge, const std::vector<std::array<int, 4>>& segments) const;
    // Builds every edge's polygon into the cache unless it holds them; the cache mutex is held.
    void fillEdgePolygons() const;
    std::shared_ptr<qngeom::DomAdj> makeDomAdj() const;
    void changed();

    int sdim_ = 0;
    DoubleRows vertices_;
    // Free rows without types; the entity rows, one per table, with types.
    IntRows domains_;
    std::vector<TypeTable> tables_;
    IntRows upDown_;
    std::unique_ptr<Cache> cache_;
};

// p as a Mesh, sharing p's ownership; empty for an empty p or an object that is no Mesh.
TVMESH_API std::shared_ptr<Mesh> meshCast(const std::shared_ptr<qnmesh::MeshBase>& p);
