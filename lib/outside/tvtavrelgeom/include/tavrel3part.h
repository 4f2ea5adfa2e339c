// The native kernel's 3-D table part: the exchange format Part3Table, the part Tavrel3Part with
// its entities, the builders makeBlock, makeCylinder, makeCone and makeSphere and the mesh
// import.
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dvec.h"
#include "geom3edg.h"
#include "geom3fac.h"
#include "geom3part.h"
#include "geom3vtx.h"
#include "tvtavrelgeom.h"

class GeomCurve3;
class GeomSurf;
class TavrelCurve2;
class TavrelCurve3;
class TavrelSurf;
class ImportedSurfaceMesh;
namespace qnutil {
class SimpleProgress;
}
namespace qngeom {
class GeomPrim;
}

namespace qntavrel {

// The 3-D table: the kernel's one exchange format, read and written by the Open CASCADE
// conversion, mesh import and every kernel operation.
//
// Numbering as the geometry model's: vertices, edges and faces from 0; domains 1..numDomains,
// the exterior 0, finite voids -1..-numVoids. Manifolds are shared pointers, shared freely and
// never changed in place (an operation that changes one makes a new one).
//
// Vertex: point; isolated only for a vertex on no edge and inside no face, domain then the
// label of the region holding it (else false, 0); faces, ascending: the faces inside which it
// lies (not isolated then); relTol (NaN: none, the part's gtol applies).
//
// Edge: start, end (an open edge two distinct vertices; a closed edge one vertex twice, or -1,
// -1 without a vertex); curve (may be null); t0 < t1, the interval on the curve (a closed edge
// its whole period); sense +1 when the edge runs from curve(t0) at its start vertex to curve(t1)
// at its end vertex, -1 the other way; points, only without a curve: the polyline from start to
// end (at least 2 points, the ends at the vertices); isolated and domain as for vertices, for an
// edge on no face; relTol.
//
// Face: surface (required); sense +1 when the normal is Su x Sv, -1 when it is -(Su x Sv); up
// is the label on the side the normal points into, down the other; parBox (u0, u1, v0, v1)
// within the surface's bounds, the smallest box holding the face in the parameter plane; edges:
// (edge, value) with +1 when the edge, from start to end, runs along the face's boundary
// traversed with the face on its left seen from the up side (counter-clockwise about the
// normal around the outside, clockwise around a hole), -1 against, 2 both ways; vertexParams:
// (vertex, u, v) for every vertex of its edges and every vertex inside it.
//
// Seams: an edge on both ends of a periodic direction of a face's box is listed once with value
// 2 (as is a slit, an edge inside the face); its vertices take the box's lower end in that
// direction. A face crossing its periodic surface's seam gets a surface of the same shape
// whose range starts at the face's lowest parameter, so boxes stay within bounds.
//
// Degenerate edges are never stored: a side of the box that the surface collapses to a point
// (a sphere's pole, a cone's apex) has no edge; the point is a vertex of the face, with the
// middle of that side as its parameters.
//
// Isolated faces have up = down (value 2 at their domain in (2,3)); a face of a surface object
// has labels <= 0 on both sides.
//
// Mesh faces imported without surface parameters (a TavrelMeshSurf without parameters) have
// parBox (0, 0, 0, 0) and vertexParams (v, 0, 0); the validity check skips their parameter tests.
struct Part3Table {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();

    struct Vertex {
        qnvec::DVec3 point;
        bool isolated = false;
        int domain = 0;
        std::vector<int> faces;
        double relTol = none;
    };
    struct Edge {
        int start = -1;
        int end = -1;
        std::shared_ptr<GeomCurve3> curve;
        double t0 = 0.0;
        double t1 = 1.0;
        int sense = 1;
        std::vector<qnvec::DVec3> points;
        bool isolated = false;
        int domain = 0;
        double relTol = none;
    };
    struct VertexParam {
        int vertex = 0;
        double u = 0.0;
        double v = 0.0;
    };
    struct Face {
        std::shared_ptr<GeomSurf> surface;
        int sense = 1;
        int up = 0;
        int down = 0;
        std::array<double, 4> parBox{0.0, 1.0, 0.0, 1.0};
        std::vector<std::pair<int, int>> edges;
        std::vector<VertexParam> vertexParams;
    };

    int type = -1;
    double gtol = 1e-10;
    int numDomains = 0;
    int numVoids = 0;
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    std::vector<Face> faces;
};

// Throws "Internal_geometry_error" with a detail naming the entity and the rule when the table
// breaks one: indices in range, senses in {1, -1} and edge-face values in {1, -1, 2}, an edge
// at most once per face, labels in [-numVoids, numDomains] with every domain and void used, a
// finite interval or enough points, every face's boundary closing into loops, complete
// vertexParams.
TVTAVRELGEOM_API void checkTable(const Part3Table& table);

class Tavrel3Part;

// The vertex, edge and face entities of a Tavrel3Part: views of its table, owned by the part.
class TVTAVRELGEOM_API Tavrel3Vtx final : public Geom3Vtx {
public:
    Tavrel3Vtx(const Tavrel3Part& part, int index) : part_(&part), index_(index) {}
    double getCoord(int k) const override;
    bool isIsolated() const override;
    int getDomain() const override;
    void getIsolatedFaces(std::vector<int>& faces) const override;
    // With the CAD switch on: the table's relTol, and relTol x the part's scale (gtol x scale
    // for NaN); otherwise "Unsupported_operation_on_this_type_of_object".
    double getRelTol() const override;
    double getAbsTol() const override;

private:
    const Part3Table::Vertex& row() const;
    const Tavrel3Part* part_;
    int index_;
};

class TVTAVRELGEOM_API Tavrel3Edg final : public Geom3Edg {
public:
    Tavrel3Edg(const Tavrel3Part& part, int index) : part_(&part), index_(index) {}
    // A copy sharing other's polygon, viewing part.
    Tavrel3Edg(const Tavrel3Edg& other, const Tavrel3Part& part) : Geom3Edg(other), part_(&part), index_(other.index_) {}
    const Geom3Vtx& getStartVtx() const override;
    const Geom3Vtx& getEndVtx() const override;
    int getStartVtxIndex() const override;
    int getEndVtxIndex() const override;
    void getCurve(std::shared_ptr<GeomCurve3>& out) const override;
    bool hasPolyline() const override;
    double getStartParam() const override;
    double getEndParam() const override;
    int getSense() const override;
    bool isIsolated() const override;
    int getDomain() const override;
    // One arc-length curve from the start to the end vertex: the kernel's arc-length
    // approximation of the curve over its interval in its sense, tolerance tol x scale, or the
    // arc-length polyline of the points. A failure is kept in the polygon.
    void computeEdgePolygon(double tol, double scale, bool flag) const override;
    double getRelTol() const override;

private:
    const Part3Table::Edge& row() const;
    const Tavrel3Part* part_;
    int index_;
};

class TVTAVRELGEOM_API Tavrel3Fac final : public Geom3Fac {
public:
    Tavrel3Fac(const Tavrel3Part& part, int index) : part_(&part), index_(index) {}
    int getUp() const override;
    int getDown() const override;
    int getSense() const override;
    void getSurface(std::shared_ptr<GeomSurf>& out) const override;
    const GeomSurf& getSurfaceRef() const override;
    void getParBox(std::shared_ptr<qngeom::Box>& out) const override;

private:
    const Part3Table::Face& row() const;
    const Tavrel3Part* part_;
    int index_;
};

// The kernel's 3-D part, made from a checked Part3Table and giving its current table back.
// Copies share the manifolds, the published edge polygons, the cached adjacency and the angle
// memo until one of them changes in place.
//
// Optional CAD data beside the table: a body ID and one persistent ID per vertex, edge and face,
// as the CAD kernel's translation of a CAD model puts them on a part (setCadData). Copies and
// duplicate carry it, transforms and orientation swaps keep it (the numbering stays); every
// operation that gives the part a new table (Booleans, sweeps, deletion, coercion, fillets, the
// edge split, replaceTable, convertToTavrel) drops it, since its IDs would name other entities.
//
// Record "Tavrel3Part": version 2, type, voidsLabeled, the CAD flag, gtol, resTol, N, V, each
// distinct manifold once as a polymorphic record, vertices, edges and faces (manifolds by
// index, -1 for none), the CAD data (a flag; with it the body ID's UTF-16 units and the three
// ID lists, each counted), the attribute block; version 1 has no CAD data. At "compat" "3.5a",
// "4.0" or "4.0a" version 0 is written: no voidsLabeled, void labels and V written as 0 (read
// back with voidsLabeled cleared), no CAD data. Counts go through the checked-count reader, ID
// lists of another length than the entities read throw "Internal_geometry_error", another
// version throws
// "Incompatible_native_file_version", the table is checked, and the part changes only once
// everything has been read. Not final: tests derive from it to stand in for geometries that
// answer some queries differently.
class TVTAVRELGEOM_API Tavrel3Part : public Geom3Part {
public:
    static constexpr std::uint32_t VERSION = 2;

    // An empty part of type -1.
    Tavrel3Part();
    // Checks the table (checkTable) and keeps it (taking it over from an rvalue).
    explicit Tavrel3Part(const Part3Table& table);
    explicit Tavrel3Part(Part3Table&& table);
    Tavrel3Part(const Tavrel3Part& other);
    Tavrel3Part& operator=(const Tavrel3Part& other);
    ~Tavrel3Part() override;

    const Part3Table& table() const { return table_; }
    // Replaces the table by table for the kernel's in-place operations: the entities are rebuilt,
    // edge polygons, coordinate boxes and the adjacency cache dropped and a fresh angle memo
    // taken; type code and gtol become the table's. A table that checkTable refuses, or a type
    // that its entities refuse, throws with the part unchanged.
    void replaceTable(Part3Table table);
    // The CAD-representation switch (tests); kept in the record.
    void setCadRep(bool on) { cadRep_ = on; }
    bool hasCadRep() const override { return cadRep_; }
    // The table's vertices carry tolerances only with a CAD representation.
    bool hasVertexRelTolWithoutCadRep() const override { return false; }

    // Sets the CAD data: the body ID and ids[d], one persistent ID per entity of dimension d = 0,
    // 1, 2. Another number of lists, or a list of another length than the entity count, throws
    // "Internal_geometry_error" and sets nothing. Independent of the CAD switch.
    void setCadData(const std::u16string& bodyId, const std::vector<std::vector<int>>& ids);
    void clearCadData() { cad_.reset(); }
    bool hasCadData() const { return cad_ != nullptr; }
    // With CAD data its body ID and its three ID lists; without, the base's
    // "Unsupported_operation_on_this_type_of_object".
    std::u16string getBodyID() const override;
    void getEntityIDs(std::vector<std::vector<int>>& out) const override;
    // Without CAD data the base's "Unsupported_operation_on_this_type_of_object". With it, one
    // entry per input that is a Tavrel3Part with CAD data sharing a persistent ID with this
    // part, in input order, its parent index the input's position: +1 in maps (0, 0), (1, 1)
    // and (2, 2) from each input entity to each entity of this part with an equal ID, and in map
    // (3, 3) only the exterior pair. Other inputs are skipped; the flag is not read.
    std::shared_ptr<AssocHistory> calcCADLinkAssoc(const std::vector<std::shared_ptr<Geom>>& inputs,
                                                   bool flag) const override;

    static std::string getStaticClassID() { return "Tavrel3Part"; }
    std::string getClassID() const override { return getStaticClassID(); }
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    std::shared_ptr<Geom> duplicate() const override;

    int getNumVtx() const override { return static_cast<int>(table_.vertices.size()); }
    int getNumEdg() const override { return static_cast<int>(table_.edges.size()); }
    int getNumFac() const override { return static_cast<int>(table_.faces.size()); }
    int getNumDom() const override { return table_.numDomains; }
    int getNumFiniteVoids() const override { return table_.numVoids; }
    // Edge curves in edge order (edges without a curve skipped), then face surfaces.
    std::vector<std::shared_ptr<GeomMfd>> getManifolds() const override;
    void getEdgAdjFac(int edge, EdgAdjFac& out) const override;
    // A vertex not on the face: "Internal_geometry_error".
    void getVtxParFac(int face, int vertex, qnvec::DVec2& out) const override;
    // "Vertex_index_not_valid" ("Vertex"), "Edge_index_not_valid" ("Edge"),
    // "Face_index_not_valid" ("Face") with the index as given.
    const Geom3Vtx& getVtx(int vertex) const override;
    const Geom3Edg& getEdg(int edge) const override;
    const Geom3Fac& getFac(int face) const override;
    void prepareEdgVtx() const override {}
    // As the bases', read from the table in one pass (through the entities when a subclass
    // counts other entities than the table holds).
    void getVtxCoord(Array<double, 2>& coords) const override;
    using Geom3Part::getVtxCoord;
    void getEdgVtx(Array<int, 2>& edgVtx) const override;
    void getUpDownExt(Array<int, 2>& upDown) const override;

    // Maps copies of every manifold first (a refusal leaves the part untouched), then the
    // points; a negative determinant swaps every face's up and down. Polygons, boxes and the
    // adjacency cache are dropped, and the part takes a fresh angle memo.
    void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) override;
    using Geom::transform;
    // Negates the sense and the face's values (2 stays) and exchanges up and down; the
    // caches that depend on the orientation go (Geom3Real::resetOrientationCaches).
    void swapFacOrient(int face) override;
    // Exchanges start and end, negates the sense and the edge's values, reverses the points
    // and drops the edge's polygon and the caches that depend on the orientation.
    void swapEdgOrient(int edge) override;
    // The largest angle in [0, pi] between the faces' unit normals at the edge points at
    // (k + 1/2)/n of its arc length, n = max(4, its mesh resolution points), projected onto
    // both surfaces; with flag the second normal is negated when both faces use the edge with
    // the same value. The direction is not read.
    double edgeMaxFaceAngleSingle(int edge1, int face1, int edge2, int face2, bool flag, qngeom::Direction dir,
                                  const EdgFacAdj& edgFac) const override;
    // Splits at relative arc lengths in (0, 1) (sorted, duplicates and ends within resTol
    // dropped): the edge keeps the first piece, the new vertices and edges are appended in order
    // along it from its start. newVertices gets the new vertices in that order, newEdges the
    // edges the old edge became in that order: the edge itself first, then the appended ones
    // ([edge] when nothing is left to split at). Faces on the edge get the appended edges with
    // the edge's value. The flag is not read. A closed edge
    // without vertex gets its vertices at the split points; its first and last pieces, which
    // meet across its ends, become the one piece the edge keeps (from the last new vertex to the
    // first, on a copy of the curve whose range starts there), the other pieces follow it from
    // the first new vertex. Its curve needs a period ("Unsupported_operation_on_this_type_of_object"
    // otherwise).
    void partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool flag,
                                std::vector<int>& newVertices, std::vector<int>& newEdges) override;
    // The same at the points (3 coordinates each), projected onto the edge first.
    void partitionEdgeFromCoord(int edge, const std::vector<double>& coords, bool flag, std::vector<int>& newVertices,
                                std::vector<int>& newEdges) override;
    // The geometry check at scale (see the class comment of the kernel table); problems are
    // thrown together as "The_checked_geometry_is_invalid" after the type check.
    void checkValidityImpl(double scale) const override;

    // Render data of the part, a new RenderGeom3D, at level 0 or 1 (the standard display) or
    // 13 (fine): circles and the angular directions of cylinders, cones, spheres and tori in
    // steps of sqrt(4 d) radians, other curves bisected until their chords lie within d x gScale,
    // with d = c_renderDeflection0 for levels 0 and 1 and c_renderDeflection13 for 13 (so any
    // circle of the part stays within d x gScale of its chords); straight edges and straight
    // directions take one segment. Another level throws
    // "Unsupported_operation_on_this_type_of_object".
    //
    // Points are the vertices, curves the edge polylines from start to end; planar faces (with
    // any number of holes) are ear-clipped from their boundary, faces of those four surfaces are
    // grids over their parameter boxes with one vertex per collapsed side and per seam point.
    // Triangles wind counter-clockwise seen from the up side, normals are the face's unit
    // normals. A face whose boundary vertices do not all meet its curves' vertices, and a face on
    // any other surface, stays not valid. Vertex numbers: points 0 .. V-1, curve interiors in
    // edge order, sheet interiors in face order; every sheet vertex on a curve carries the
    // curve vertex's number. With flag only curves are made. With a non-empty lists[1] or
    // lists[2] only the listed edges and faces become valid; numbers are those of a full render,
    // and the curves bounding a listed face keep their numbers.
    void generateRenderDrawGeom(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& out, bool flag,
                                const std::vector<std::vector<int>>& lists, int level) const override;
    static constexpr double c_renderDeflection0 = 2e-3;
    static constexpr double c_renderDeflection13 = 1e-4;

    // Gives up the CAD switch (the kernel's own copy of a CAD part).
    std::shared_ptr<Geom3> convertToTavrel() const override;

    // The extracted part: the vertices, edges and faces whose mask bits are set, in ascending
    // order (new entity i is the i-th kept one), the manifolds shared. Labels go through the
    // domain mapping (new label of old label l at l + getNumFiniteVoids()), which also gives the
    // counts (domains its largest value, voids minus its smallest); voids are labelled. Faces
    // keep the incidences of kept edges and the parameters of kept vertices; a closed edge whose
    // vertex was left out keeps no vertex. A kept vertex on no kept edge lies inside the kept
    // faces it touched. A kept edge without kept faces, or vertex without kept edges and faces,
    // lies isolated: in the new domain of the faces around it when each of them was left out
    // between two selected domains, else in its own isolation domain mapped, or in the exterior
    // (0) when it had none. The type is the one its free entities give (updateType), the
    // tolerances are this part's, no attributes are taken.
    //
    // flag: the new part keeps this part's CAD-representation switch; false gives a plain
    // kernel part (the kernel's own operations, such as extruding extracted faces, take it).
    //
    // Masks of other lengths than this part's counts (domains getNumDom() + 1), a mapping of
    // another length, or an open edge kept without one of its vertices, throw
    // "Internal_geometry_error"; so does a result that breaks the table's rules.
    void buildExtractedPart(std::shared_ptr<Geom3Part>& out, const std::vector<qnvec::TvBoolVector>& masks, bool flag,
                            std::vector<int>& domainMap) const override;

    // --- Exchange tables, single-curve and single-surface parts (tavrel3exchange) ---
    // The tables the Java side reads, in the layout the creators from rows read back: one column
    // per entity in index order, each table resized to its shape. Labels below 0 (finite voids)
    // become 0 unless keepNegative is set; vertex and curve indices keep their -1.
    //
    // 3 x V: x, y and z.
    void getVtxDbl(Array<double, 2>& out) const;
    // 2 x V: 1 for an isolated vertex, else 0; the domain of an isolated vertex, else 0.
    void getVtxInt(Array<int, 2>& out, bool keepNegative) const;
    // 2 x E: t0 and t1.
    void getEdgDbl(Array<double, 2>& out) const;
    // 5 x E: start, end (-1 both for a closed edge without vertex), the edge's curve as an index
    // in getCurves, sense, the isolation domain (0 for an edge on a face). An edge without a
    // curve has index -1: its polyline is not exchanged.
    void getEdgInt(Array<int, 2>& out, bool keepNegative) const;
    // The distinct curves of the edges in order of first use by edge, and the distinct surfaces
    // of the faces in order of first use by face, shared. A curve that is no TavrelCurve3, or a
    // surface that is no TavrelSurf, throws "Unsupported_operation_on_this_type_of_object"
    // naming the edge or face.
    void getCurves(std::vector<std::shared_ptr<TavrelCurve3>>& out) const;
    void getSurfaces(std::vector<std::shared_ptr<TavrelSurf>>& out) const;
    // The class identifier of every entry of getCurves, then of getSurfaces; their failures.
    void getMfdTypes(std::vector<std::string>& out) const;
    // The part, which must be empty ("Internal_geometry_error", "Part is not empty"), becomes
    // the curve object (type 1) of curve: one edge isolated in domain 0 over the curve's
    // parameter range, sense +1, sharing the curve; two end vertices, or one vertex at curve(t0)
    // when the curve is periodic or its ends lie within tol x the scale of its box (1 for a
    // point box); gtol tol. Before any change "Internal_geometry_error": a tolerance that is not
    // finite and positive ("Tolerance"), an empty curve, a parameter range that is not finite
    // and increasing.
    void createNativeCurve(const std::shared_ptr<TavrelCurve3>& curve, double tol);
    // The part, which must be empty, becomes the surface object (type 2) of surface: one face
    // over the surface's whole parameter box, sense +1, labels 0 and 0, bounded by edges on the
    // iso-parameter curves of its sides (TavrelSurf::getIsoCurve, sense +1 along the curve):
    // v = v0 and u = u1 with value +1, v = v1 and u = u0 with -1. A side that the surface
    // collapses to a point (its points within tol x the scale of the surface's box) has no edge:
    // its point is a vertex with the side's middle as parameters. A periodic direction has one
    // seam edge of value 2, on its lower side, whose vertices take the box's lower end in that
    // direction. Vertices are the box's corners as these rules join them; gtol tol. Before any
    // change "Internal_geometry_error": createNativeCurve's tolerance and emptiness, an empty
    // surface, an infinite or unbounded parameter direction ("Direction"); the failure of
    // getIsoCurve of a surface that offers none passes unchanged.
    void createNativeSurf(const std::shared_ptr<TavrelSurf>& surface, double tol);

    // --- Face and parameter tables (tavrel3tables) ---
    // Further exchange tables in the same layout, read back by GeomPrim::createTavrel3Part55.
    //
    // 4 x F: the face's parBox u0, u1, v0, v1.
    void getFacDbl(Array<double, 2>& out) const;
    // 4 x F: the face's surface as an index in getSurfaces, sense, up, down (labels as in
    // getVtxInt).
    void getFacInt(Array<int, 2>& out, bool keepNegative) const;
    // 2 x P: u and v, and 2 x P: face and vertex, of every face's vertexParams, face after face in
    // their order.
    void getParVtxDbl(Array<double, 2>& out) const;
    void getParVtxInt(Array<int, 2>& out) const;
    // 3 x I: face, edge and value of every face's edges, face after face in their order.
    void getParEdgInt(Array<int, 2>& out) const;
    // The kernel keeps no curves in the faces' parameter planes: 0 x I (one empty column per
    // incidence of getParEdgInt), and empty lists of such curves and of their class identifiers.
    void getParEdgDbl(Array<double, 2>& out) const;
    void getMfdPre(std::vector<std::shared_ptr<TavrelCurve2>>& out) const;
    void getMfdPreTypes(std::vector<std::string>& out) const;
    // The creators from these tables set the voids-labelled flag.
    friend class qngeom::GeomPrim;

    // --- Deletion and coercion (tavreledit) ---
    // Deletes the entities that "point", "edge", "face" and "subdomain" select ("all", "none"
    // or a list; entities from 0, domains from 1; "none" stored for an absent one), "deladjent"
    // (int, default 1, stored checked by the caller) deleting too every face whose positive
    // labels all name deleted domains; then in.assertChecked(). "all" selects the faces with
    // domains on both sides, every domain, and the edges and vertices isolated inside a domain;
    // other strings select nothing. Edges and vertices used only by deleted entities go with
    // them; the labels joined through deleted faces form the new domains
    // (qngeom::findDomainMapping: the exterior's group 0, groups holding a void or a deleted
    // domain voids, the others domains by smallest label). The type is derived again
    // (updateType); the history becomes one entry from the part before. An index outside the
    // counts throws "Vertex_index_not_valid" ("Vertex"), "Edge_index_not_valid" ("Edge"),
    // "Face_index_not_valid" ("Face") or "Domain_index_out_of_range" ("Domain"); a listed edge
    // of a kept face, or vertex of a kept edge, "Internal_geometry_error" naming both. The part
    // changes only once the new table has passed checkTable.
    void del(qnbase::Prop& in, qnbase::Prop& out) override;
    // Coerces to type: 3 solidifies a part of type 0..2 first (Geom::solidify, its history
    // composed in), then drops the faces, edges and vertices outside every domain; 2 clears
    // the labels and drops the edges and vertices on no face; 1 drops faces and domains and the
    // vertices on no edge; 0 keeps the vertices only, isolated in the exterior; -1 keeps all
    // and sets type -1. Voids dissolve into the exterior except for -1. "repairtol" is checked
    // when present, then in.assertChecked(); another type throws
    // "Internal_error_geometry_decomposition" before anything changes. History as del's.
    void coerce(int type, qnbase::Prop& in, qnbase::Prop& out) override;

    // The part becomes its extrusion (BRepPrimAPI_MakePrism) by "distance" (1 x 1, nonzero and
    // finite) times the unit normal of "wrkpln", or without "wrkpln" the normal Su x Sv of the
    // first face at the middle of its box. Faces give solids (type 3), edges without faces faces
    // (type 2), vertices alone edges (type 1). The history has one entry from the part before:
    // every vertex, edge and face to its bottom copy (itself) and its top copy, signs from the
    // geometry; generated entities and domains come from nothing. A one-parent history the part
    // carried is composed before it. Returns 0, the index of that entry; the flag is not read.
    // In layers: "distance" 1 x n (one sign, magnitudes strictly growing), "scale" (1 x n
    // uniform, or 2 x n along the work plane's axes, positive) and "twist" (n angles about its
    // normal), each the section's state at the end of layer k, scaled and turned about the work
    // plane's origin ("wrkpln" required with either). A layer that only moves its section is a
    // prism, any other joined by ruled faces (BRepOffsetAPI_ThruSections per wire); each face
    // gives a domain per layer, the sections between layers interior faces, each free edge a
    // band of faces; the history maps every entity to its copies at the bottom and at every
    // layer's end. Throws, the part unchanged: "Internal_geometry_error" naming "distance" for a
    // missing or bad distance, "scale" and "twist" for bad values, lengths other than the
    // distances' or no "wrkpln", "No extrusion direction" without faces and "wrkpln";
    // "Work_plane_must_be_3x3" and "Work_plane_is_singular" for a bad "wrkpln";
    // "Unsupported_operation_on_this_type_of_object" naming "scale" or "twist" for ruled layers
    // of faces sharing an edge or of free edges branching at a vertex; the conversion's keys for
    // results it refuses; Open CASCADE failures as guarded ("Internal_error_geometry_decomposition").
    int extrude(qnbase::Prop& prop, bool flag);
    // The part becomes its revolution (BRepPrimAPI_MakeRevol) about "revaxis" (3 x 2, point and
    // direction; or 2 x 2, both in the coordinates of "wrkpln", the xy-plane without it) by
    // "angles" (one value: from 0 to it; two: from the first to the second; the span in
    // (0, 2 pi], 2 pi without the key). A full turn closes without caps: the input's faces have
    // no image, its edges and vertices go to the seam. History and types as for extrude; out is
    // not written, the flag not read. Throws, the part unchanged: "Internal_geometry_error" with
    // "Revolution axis crosses the part" when points lie strictly on both sides of the axis
    // (checked first), naming "revaxis" or "angles" for a missing or bad axis and bad angles;
    // the rest as extrude.
    void revolve(qnbase::Prop& in, qnbase::Prop& out, bool flag);
    // The part becomes its helix sweep (BRepOffsetAPI_MakePipeShell along a helix about the axis,
    // the axis the fixed binormal): its faces (solids, type 3) or edges (faces, type 2) moved by
    // the screw motion about "revaxis" through "angles" as revolve reads them, the span any
    // positive angle (2 pi without the key), rising by "distance" (1 x 1, nonzero and finite)
    // along the axis per full turn; the motion through an angle turns by it and rises by its share
    // of a turn, so that the sweep starts from the part screwed to the first angle. Every face
    // must be planar; the sections at both ends close each face's pipes into a domain. The history
    // is revolve's: every vertex, edge and face to its copies at the start and at the end, signs
    // from the geometry, generated entities and domains from nothing, a one-parent history the part
    // carried composed before it. Throws, the part unchanged: "Internal_geometry_error" with
    // "Helix sweep meets itself" (naming "angles") when the span exceeds a full turn while the
    // part's extent along the axis reaches the rise per turn; naming "distance" for a missing or
    // bad rise; revolve's failures of "revaxis" and "angles";
    // "Unsupported_operation_on_this_type_of_object" for a curved face, faces sharing an edge,
    // free edges branching at a vertex or a vertex on no edge; a pipe that Open CASCADE cannot
    // make "Internal_error_geometry_decomposition" with its status; the rest as extrude.
    void helixSweep(qnbase::Prop& prop);
    // A new part, section swept along spine (BRepOffsetAPI_MakePipeShell): the section is taken
    // through its convertToTavrel copy, which must be a Tavrel3Part in one plane (its faces give
    // solids, type 3, its edges without faces faces, type 2); spine's edges must form one chain,
    // run from its end nearer the section's centre, and must not start along the section's plane.
    // guide's edges, one chain run from its end nearer the spine's start, fix the section's turn
    // (each spine point's normal toward the guide's point at the same share of its length); an
    // empty guide gives the corrected Frenet frame. endSection, when not empty, is the section's
    // shape at the spine's end: planar, with the section's faces, wires and edges per wire in
    // order; an empty one keeps the section's shape. The history has one parent, the section's
    // copy: its vertices, edges and faces to their copies at the start and at the end, signs from
    // the geometry. prop is not read. Throws before any work "Internal_geometry_error" naming
    // "section", "spine", "guide" or "endSection" for a missing geometry, a section that is not a
    // Tavrel3Part, has no edges or is not planar, a spine or guide that is not one chain, an end
    // section that is not planar or does not match; "Unsupported_operation_on_this_type_of_object"
    // as helixSweep for sections it does not offer; Open CASCADE's failures as helixSweep.
    static std::shared_ptr<Tavrel3Part> curveSweep(const std::shared_ptr<Geom3Part>& section,
                                                   const std::shared_ptr<Tavrel3Part>& spine,
                                                   const std::shared_ptr<Tavrel3Part>& guide,
                                                   const std::shared_ptr<Tavrel3Part>& endSection, qnbase::Prop& prop);

    // --- Edge extraction (tavrel3primitives) ---
    // Copies of the edges edges[k] of parts[k] (sharing their curves, keeping interval, sense,
    // points and tolerance) join this part as edges isolated in the exterior, appended in input
    // order; lengths gets each copied edge's arc length (its source's edge polygon, as
    // getEdgLength gives it) in the same order. Each end vertex of a copy is merged with the
    // first vertex within tol x scale, this part's (in index order) before those the copies
    // brought (in order of arrival), or becomes a new vertex; scale is the largest absolute
    // coordinate of this part's vertices and the copies' ends (1 when all are 0). With replace
    // the part's own vertices, edges and faces are dropped first. The type is derived again
    // (updateType from -1) and the history and CAD data go. Before anything changes: edges of
    // another length than parts, or a tol that is not finite or negative, throw
    // "Internal_geometry_error" ("edges", "tol"); an empty entry of parts with edges listed
    // "Internal_geometry_error" ("parts"); an index outside its part "Edge_index_not_valid"
    // ("Edge"). An empty entry with no edges listed is skipped.
    void extractEdgesFrom(const std::vector<std::shared_ptr<Tavrel3Part>>& parts,
                          const std::vector<std::vector<int>>& edges, double tol, bool replace,
                          std::vector<double>& lengths);

private:
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override;
    void rebuildEntities();
    // The (face, value) lists of every edge, ascending by face.
    void indexEdgeFaces();
    // Drops everything derived from the shape or numbering (edge polygons, boxes, the cached
    // adjacency, the face topology records, the render caches) and takes a fresh angle memo.
    void shapeChanged();
    void setTable(Part3Table table);
    // Keeps an edited table: replaceTable, with deriveType updateType (the table taking the
    // type), then the history.
    void keepEdited(Part3Table table, bool deriveType, const std::shared_ptr<AssocHistory>& history);

    struct CadData {
        std::u16string bodyId;
        std::vector<std::vector<int>> ids;
    };

    Part3Table table_;
    bool cadRep_ = false;
    // Never changed in place: copies share it.
    std::shared_ptr<const CadData> cad_;
    std::vector<std::unique_ptr<Tavrel3Vtx>> vtx_;
    std::vector<std::unique_ptr<Tavrel3Edg>> edg_;
    std::vector<std::unique_ptr<Tavrel3Fac>> fac_;
    std::vector<EdgAdjFac> edgFac_;
};

// The axis-parallel box from lo to hi: vertex v has coordinate i at hi when bit i of v is set,
// 12 straight edges from the lower to the higher vertex, 6 planar faces (face 2 axis + side,
// normals outward). Type 3: domain 1 below every face; type 2: labels 0.
TVTAVRELGEOM_API Part3Table makeBlock(const qnvec::DVec3& lo, const qnvec::DVec3& hi, int type = 3);
// A cylinder: two half side faces on one cylinder surface, 4 vertices, 6 edges; type 3 adds two
// discs of two half circles each (4/6/4), type 2 is the tube (4/6/2).
TVTAVRELGEOM_API Part3Table makeCylinder(const qnvec::DVec3& centre, const qnvec::DVec3& axis, double radius,
                                         double height, int type = 3);
// A cone from the base disc about centre to the apex at centre + height axis (axis of unit
// length): vertices 0 and 1 at centre +- radius e1, the apex 2; edges 0 and 1 the half circles of
// the base from 0 to 1 and back, 2 and 3 the generators from 0 and 1 to the apex; faces 0 and 1
// the two half sides on one TavrelCone whose apex side v = 0 has no edge, type 3 adding the base
// disc (3/4/3), type 2 the open side surface (3/4/2). Normals outward. The frame (e1, e2, axis)
// is makeCylinder's.
TVTAVRELGEOM_API Part3Table makeCone(const qnvec::DVec3& centre, const qnvec::DVec3& axis, double radius,
                                     double height, int type = 3);
// A sphere of eight octant faces on one sphere surface, the poles as vertices (6/12/8).
TVTAVRELGEOM_API Part3Table makeSphere(const qnvec::DVec3& centre, double radius, int type = 3);
// The part of a partitioned surface mesh (the kernel's mesh import). The view is checked first
// (lengths of x, y, z and of each element kind's lists, point indices, parTri six lists, all
// empty or one entry per triangle, faces not negative nor repeated; "Internal_geometry_error"
// with a detail naming the array, nothing built). Vertex k sits at point elemVtx[0][k]; each
// curve number c becomes edge c on a TavrelPolyline3 through its elements' points at their
// arc-length parameters (closed when its ends meet, with vertices -1 and -1 when no vertex is
// there); each listed face, in ascending order, a TavrelMeshSurf of its triangles whose normal is
// theirs, with the up and down pair of udTri covering the most area. Closed shells (each edge
// with two face sides in the shell) keep their labels, all of them exchanged when the sum of
// their signed volumes is negative; faces of open shells get 0 and 0. The type is the part's
// updateType. Fills vertexMap (vertex k for entry k) and edgeMap (the edge of each element);
// progress goes from 0 to 1.
TVTAVRELGEOM_API std::shared_ptr<Tavrel3Part> makePartFromMesh(const ImportedSurfaceMesh& mesh,
                                                               qnutil::SimpleProgress& progress);

}  // namespace qntavrel

// The part g holds, sharing ownership; an empty pointer or any other kind of geometry throws
// "Internal_geometry_error" ("Tavrel3Part object expected").
TVTAVRELGEOM_API std::shared_ptr<qntavrel::Tavrel3Part> tavrel3part_cast(const std::shared_ptr<Geom>& g);
