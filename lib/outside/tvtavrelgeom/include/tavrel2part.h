// The native kernel's 2-D table part: the exchange format Part2Table, the part Tavrel2Part with
// its entities.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dvec.h"
#include "geom2edg.h"
#include "geom2part.h"
#include "geom2vtx.h"
#include "tvtavrelgeom.h"

class GeomCurve2;
class TavrelCurve2;
namespace qndatacarrier {
class RenderDrawEdit2D;
}

namespace qntavrel {

// The 2-D table, the plane counterpart of Part3Table.
//
// Numbering as the geometry model's: vertices and edges from 0; domains 1..numDomains, the
// exterior 0, finite voids -1..-numVoids. Curves are shared pointers, shared freely between
// edges and never changed in place.
//
// Vertex: point (x, y); isolated true only for a vertex on no edge, domain then the label of the
// region holding it (else false, 0).
//
// Edge: start, end (an open edge two distinct vertices; a closed edge one vertex twice, or -1,
// -1 without a vertex); curve (a TavrelCurve2; may be null, which checkValidityImpl reports);
// t0 < t1, the interval on the curve (a closed edge its whole period); sense +1 when the edge
// runs from curve(t0) at its start vertex to curve(t1) at its end vertex, -1 the other way; up
// the label left of the edge's direction from start to end, down the one on its right; alt0,
// alt1 an alternative interval (NaN: the interval). An edge inside a domain has up = down; an
// edge of a curve object has labels <= 0 on both sides.
//
// An edge reports the curve parameters at its start and end vertex, (t0, t1) or (t1, t0), as
// its start and end parameter; its polygon runs from its start vertex to its end vertex.
struct Part2Table {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();

    struct Vertex {
        qnvec::DVec2 point;
        bool isolated = false;
        int domain = 0;
    };
    struct Edge {
        int start = -1;
        int end = -1;
        std::shared_ptr<GeomCurve2> curve;
        double t0 = 0.0;
        double t1 = 1.0;
        int sense = 1;
        int up = 0;
        int down = 0;
        double alt0 = none;
        double alt1 = none;
    };

    int type = -1;
    double gtol = 1e-10;
    int numDomains = 0;
    int numVoids = 0;
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
};

// Throws "Internal_geometry_error" with a detail naming the entity and the rule when the table
// breaks one: type, counts and tolerance, indices in range, senses in {1, -1}, a finite
// increasing interval, labels in [-numVoids, numDomains] with every domain and void used.
TVTAVRELGEOM_API void checkTable(const Part2Table& table);

class Tavrel2Part;
struct Tavrel2CurveList;

// The one reader of the kernel's row tables (the DXF import's parts and the Java creator's
// pinned rows): each table of two rows as the start addresses of its rows and the common row
// length. vtx: x and y of nVtx vertices; vtxDomain: nVtxDomain labels, the region of a vertex
// on no edge (isolated there; the entry of a vertex on an edge is not read); edgeVtx: start
// and end vertex of each edge (-1 both for a closed edge without vertex); edgePar: the
// parameters on its curve at start and end (the edge runs with sense -1 over the reversed
// interval when the start parameter is the larger); edgeCurve: its index in curves; edgeUpDown:
// its up and down labels. The part gets type objDim through the type check, voidsLabeled as
// its flag and gtol tol (0 gives 1e-10). Before any table is made, "Internal_geometry_error"
// naming the array and position: a negative length, lengths that disagree (vtx and vtxDomain;
// edgeVtx, edgePar, edgeUpDown and edgeCurve), objDim outside 0..2, a vertex index outside
// -1..nVtx - 1 or one end -1 alone, a curve index outside the list, an empty curve or one that
// is no TavrelCurve2, parameters not finite or equal, a tolerance negative or not finite. The
// labels are checked by checkTable, the type by Geom2::checkType.
TVTAVRELGEOM_API std::shared_ptr<Tavrel2Part> tableFromRows(
    int objDim, bool voidsLabeled, const double* const* vtx, int nVtx, const int* vtxDomain, int nVtxDomain,
    const int* const* edgeVtx, int nEdgeVtx, const double* const* edgePar, int nEdgePar, const int* edgeCurve,
    int nEdgeCurve, const int* const* edgeUpDown, int nEdgeUpDown,
    const std::vector<std::shared_ptr<GeomCurve2>>& curves, double tol);

// The vertex and edge entities of a Tavrel2Part: views of its table, owned by the part.
class TVTAVRELGEOM_API Tavrel2Vtx final : public Geom2Vtx {
public:
    Tavrel2Vtx(const Tavrel2Part* part, int index) : part_(part), index_(index) {}
    double getCoord(int k) const override;
    bool isIsolated() const override;
    int getDomain() const override;

private:
    const Part2Table::Vertex& row() const;
    const Tavrel2Part* part_;
    int index_;
};

class TVTAVRELGEOM_API Tavrel2Edg final : public Geom2Edg {
public:
    Tavrel2Edg(Tavrel2Part* part, int index) : part_(part), index_(index) {}
    int getUp() const override;
    int getDown() const override;
    int getStartVtx() const override;
    int getEndVtx() const override;
    const std::shared_ptr<GeomCurve2>& getCurve() const override;
    double getStartParam() const override;
    double getEndParam() const override;
    double getAltStartParam() const override;
    double getAltEndParam() const override;
    int getSense() const override;
    // The arc-length spline of the curve from the start vertex to the end vertex; a failure is
    // kept in the polygon.
    void computeEdgePolygon(double resTol, double gScale, bool flag) const override;
    // Without a curve "Internal_geometry_error" ("Edge without curve").
    void edgeEval(double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                  qnvec::DVec2* d3) const override;
    void edgeProject(int n, const qnvec::DVec2* points, double* t, double* dist, double tol) const override;
    // Parameters kept monotone along the edge's direction.
    void edgeChainProject(int n, const qnvec::DVec2* points, double start, double* t, double* dist,
                          double tol) const override;
    // Through the part's swapEdgOrient.
    void swapOrient() override;

private:
    const Part2Table::Edge& row() const;
    Tavrel2Part* part_;
    int index_;
};

// A 2-D part built from a Part2Table (checked before it is kept), giving its current table back.
// An edge over part of its ellipse gets an ellipse of its own over its interval (when the table
// is kept, read or transformed), so that the knots of the ellipse's spline form are the edge's
// ends. Copies share the curves and build their own polygons; duplicate copies the curves.
//
// Record "Tavrel2Part": version 1, type, voidsLabeled, gtol, resTol, domains, voids, each
// distinct curve once as a whole serializable object, the vertices, the edges (curves by index,
// -1 for none), the attribute block. At "compat" "3.5a", "4.0" or "4.0a" version 0 is written:
// no voidsLabeled, void labels and V written as 0 (read back with voidsLabeled cleared). Counts
// go through the checked-count reader, another version throws "Incompatible_native_file_version",
// the table is checked, and the part changes only once everything has been read.
class TVTAVRELGEOM_API Tavrel2Part final : public Geom2Part {
public:
    static constexpr std::uint32_t VERSION = 1;

    // An empty part of type -1.
    Tavrel2Part();
    // The part of table, checked by checkTable; a table given as an rvalue is moved in.
    explicit Tavrel2Part(Part2Table table);
    Tavrel2Part(const Tavrel2Part& other);
    Tavrel2Part& operator=(const Tavrel2Part& other);
    ~Tavrel2Part() override;

    const Part2Table& table() const { return table_; }

    static std::string getStaticClassID() { return "Tavrel2Part"; }
    std::string getClassID() const override { return getStaticClassID(); }
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    std::shared_ptr<Geom> duplicate() const override;

    bool isAssembly() const override { return false; }
    int getNumParts() const override { return 1; }
    // Type 2 (the solid object).
    bool isSolid() const override;
    // 0: isolated vertices outside every domain; 1: edges with no domain on either side; 2: the
    // domains; other 0.
    int getNumFreeIsolEnt(int dim) const override;
    int getNumVtx() const override { return static_cast<int>(table_.vertices.size()); }
    int getNumEdg() const override { return static_cast<int>(table_.edges.size()); }
    int getNumDom() const override { return table_.numDomains; }
    int getNumFiniteVoids() const override { return table_.numVoids; }
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const override;
    void getEdgVtx(Array<int, 2>& edgVtx) const override;
    void getUpDownExt(Array<int, 2>& upDown) const override;
    // The edges' curves in edge order (edges without a curve skipped).
    std::vector<std::shared_ptr<GeomMfd>> getManifolds() const override;
    // "Vertex_index_not_valid" ("Vertex") and "Edge_index_not_valid" ("Edge") with the index as
    // given.
    std::shared_ptr<Geom2Vtx> getVtx(int vertex) const override;
    std::shared_ptr<Geom2Edg> getEdg(int edge) const override;
    // Geom2Real's evaluation and failures, reaching the edge without copying its pointer.
    void edgeEval(int edge, double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                  qnvec::DVec2* d3) const override;
    void prepareEdgVtx() const override {}
    // --- dxf import ---
    // Merges vertices closer than getAbsTol() (an isolated one merged with an edge's vertex is
    // no longer isolated), drops the edges whose ends then meet and whose curve stays within
    // that distance of them, and the vertices left on no edge that were not isolated; drops
    // polygons, boxes and cached adjacency. The history stays.
    void cleanDxfImport() override;
    // Extractions (extractEntities) of every domain, of the edges with no domain on either
    // side and of the isolated vertices outside every domain; a kind without entities gives an
    // empty part of its type (2, 1, 0).
    void splitDxfImport(std::shared_ptr<Geom2>& solids, std::shared_ptr<Geom2>& curves,
                        std::shared_ptr<Geom2>& points) const override;

    // --- dxf export ---
    // The edges plus the segments their lines and polylines hand to the DXF writer.
    int getNumDxfExtraEnt() const override;

    // Exchanges the vertices, up and down and the alternative values, flips the sense and drops
    // the edge's polygon and the cached adjacency.
    void swapEdgOrient(int edge) override;
    // Drops every polygon, the boxes and the cached adjacency.
    void regenerateMfds() override;
    // Edge ends farther than gtol x scale from their vertices and edges without a curve, thrown
    // together as "The_checked_geometry_is_invalid" with (name, text) pairs.
    void checkValidityImpl(double scale) const override;

    // Maps copies of every curve first (a refusal leaves the part untouched), then the points;
    // a map that is not a similarity turns each circle into the TavrelEllipse2 it becomes (same
    // parameter), and a mirror exchanges up and down of every edge. Polygons, boxes and the
    // cached adjacency are dropped. Another space dimension throws "Bad_transformation_inputs".
    void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) override;
    using Geom::transform;
    // The box (2 x 1 each) of the edges that bound domain dom (up and down differ, one is dom),
    // whatever the box type; a domain outside 1..N or bounded by no edge throws
    // "Invalid_domain_number" ("Domain").
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const override;

    // Extraction. A selection lists entities per dimension (vertices, edges, domains 1..N; at
    // most three lists, the last the highest dimension given). From the highest dimension down,
    // each selected entity brings the entities of its boundary. The old domains joined through
    // the edges left out form the new ones (qngeom::findDomainMapping): the exterior's group
    // 0, groups holding a void or a domain not selected become finite voids, the others
    // domains 1, 2, ... in order. A vertex whose edges all stay behind becomes isolated in its
    // region, a closed edge whose vertex stays behind keeps no vertex. The new part (curves
    // shared, voids labelled, no attributes) has the type of the highest dimension given when
    // it keeps that type's rules, else -1. Index failures: "Vertex_index_not_valid" ("Vertex"),
    // "Edge_index_not_valid" ("Edge"), "Internal_geometry_error" ("Invalid domain index." for a
    // domain, "Invalid dimension of entity to extract." for more lists or another dimension).
    //
    // The entities ents of dimension dim with their whole boundary; labels gets the old vertex
    // and edge of every new one and, per new domain from 0, its old domain.
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::vector<std::vector<int>>& labels) const override;
    // extractEntities of the domains doms (at least one, else "Internal_geometry_error"
    // "Invalid domain index."), with the old edges and vertices of the new ones.
    void getSubReps(const std::vector<int>& doms, std::shared_ptr<Geom2>& out, std::vector<int>& edges,
                    std::vector<int>& vertices) const override;
    // Splits at relative arc lengths in (0, 1) (sorted, duplicates and ends within resTol
    // dropped): the edge keeps the first piece, the new vertices and edges are appended in order
    // along it from its start. newVertices gets the new vertices in that order, newEdges the
    // edges the old edge became in that order: the edge itself first, then the appended ones
    // ([edge] when nothing is left to split at). The pieces share the edge's curve and
    // its sides; an ellipse piece gets its own TavrelEllipse2 over its interval, and the
    // alternative values stay at the edge's own start and end (the inner ends take the
    // interval). The flag is not read. A closed edge without vertex gets its vertices at the
    // split points; its first and last pieces, which meet across its ends, become the one piece
    // the edge keeps (from the last new vertex to the first; a circle's on a copy whose range
    // starts there), the other pieces follow it from the first new vertex; its curve must be a
    // full circle or ellipse ("Unsupported_operation_on_this_type_of_object" otherwise). An edge
    // without curve throws "Internal_geometry_error"; the part is unchanged on failure.
    void partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool flag,
                                std::vector<int>& newVertices, std::vector<int>& newEdges) override;
    // The same at the points (x, y each), projected onto the edge's polygon first; an odd count
    // throws "Internal_geometry_error".
    void partitionEdgeFromCoord(int edge, const std::vector<double>& coords, bool flag, std::vector<int>& newVertices,
                                std::vector<int>& newEdges) override;
    // The selection without its interior: an edge between two selected domains stays behind
    // (the two merge), as does a vertex met only as both ends of a selected closed edge. map
    // gets the old vertex and edge of every new one, domainMap per new domain from 0 the old
    // domains it is made of ([0] for domain 0).
    std::shared_ptr<Geom> extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                  std::vector<std::vector<int>>& map,
                                                  std::vector<std::vector<int>>& domainMap) const override;

    // The cross section in the work plane "wrkpln" of prop (3 x 3: origin, a point on the first
    // axis, a point fixing the plane; the xy-plane when absent): section must be a Tavrel3Part
    // whose faces lie in that plane. Vertex k and edge k become vertex k and edge k at their
    // coordinates along the plane's first and second axes; lines, circles and B-splines take
    // their 2-D classes over the same parameters, an Open CASCADE curve that is an ellipse a
    // TavrelEllipse2 over its angle from the edge's t0 (0 there, growing with the curve's
    // parameter), another Open CASCADE curve its exact B-spline form, clamped, over the same
    // parameters. Face f becomes domain f + 1: an edge's up and down are
    // the faces on its left and right, seen along the plane's normal (first axis x second
    // axis) from its start to its end, 0 where there is none, both for an edge inside a face. A
    // vertex inside a face lies isolated in its domain. The type is derived (updateType), the
    // tolerances are section's; the history stays as it is.
    //
    // Failures, all before the part changes: another class "Internal_geometry_error"
    // ("Tavrel3Part object expected"); "Work_plane_must_be_3x3", "Work_plane_is_singular"; a
    // face or edge off the plane, or two faces on one side of an edge, "Internal_geometry_error"
    // naming it; another curve, an edge without curve or a B-spline of a degree above 3
    // "Unsupported_operation_on_this_type_of_object" naming the edge.
    void fillCrossSection(const Geom3Part& section, qnbase::Prop& prop) override;

    // --- Deletion and coercion (tavreledit) ---
    // Deletion as Tavrel3Part::del with edges as the boundary: "point", "edge", "subdomain" and
    // "deladjent"; "all" selects the edges with domains on both sides, every domain and the
    // vertices isolated inside a domain; vertices used only by deleted edges go with them, a
    // listed vertex of a kept edge throws "Internal_geometry_error" naming both. Same keys,
    // domain mapping, type and history.
    void del(qnbase::Prop& in, qnbase::Prop& out) override;
    // Coercion as Tavrel3Part::coerce: 2 solidifies a part of type 0 or 1 first, then drops the
    // edges and vertices outside every domain; 1 clears the labels and drops the vertices on no
    // edge; 0 keeps the vertices only, isolated in the exterior; -1 keeps all.
    void coerce(int type, qnbase::Prop& in, qnbase::Prop& out) override;

    // --- Fillets and chamfers (occtfillets2), in place; out is not written ---
    // At every vertex of "point" (a list of vertices, or "all": every vertex where exactly two
    // edges meet at an angle), the corner is cut by a circle arc of radius "radii" (one value, or
    // one per vertex in selection order) tangent to both edges, or by a segment from "dist1"
    // along the lower-numbered edge to "dist2" (default "dist1") along the other. The corner
    // vertex has no image, the shortened edges keep their curves and map to themselves, the new
    // edge and its vertices are new. Before any work: an index out of range
    // "Vertex_index_not_valid" ("Vertex"); a listed vertex without exactly two edges, a value not
    // positive and finite or lists of another length "Internal_geometry_error" naming the vertex
    // or the option. A cut that Open CASCADE does not make, or that consumes an edge, throws
    // "Internal_error_geometry_decomposition" naming the vertex; the part is then unchanged.
    void fillet(qnbase::Prop& in, qnbase::Prop& out);
    void chamfer(qnbase::Prop& in, qnbase::Prop& out);

    // --- Exchange tables and single-curve parts (tavrel2exchange) ---
    // The tables the Java side reads, in the layout the creators from rows read back: one column
    // per entity in index order, each table resized to its shape. Labels below 0 (finite voids)
    // become 0 unless keepNegative is set; vertex and curve indices keep their -1.
    //
    // 2 x V: x and y.
    void getVtxDbl(Array<double, 2>& out) const;
    // 2 x V: 1 for an isolated vertex, else 0; the domain of an isolated vertex, else 0.
    void getVtxInt(Array<int, 2>& out, bool keepNegative) const;
    // 4 x E: t0, t1, alt0, alt1 (NaN for no alternative interval).
    void getEdgDbl(Array<double, 2>& out) const;
    // 6 x E: start, end (-1 both for a closed edge without vertex), the edge's curve as an index
    // in getCurves (-1 for an edge without a curve), sense, up, down.
    void getEdgInt(Array<int, 2>& out, bool keepNegative) const;
    // The same four tables row by row: rows[r], of getNumVtx() or getNumEdg() entries, takes
    // row r of the table (2, 2, 4 and 6 rows).
    void getVtxDbl(double* const* rows) const;
    void getVtxInt(int* const* rows, bool keepNegative) const;
    void getEdgDbl(double* const* rows) const;
    void getEdgInt(int* const* rows, bool keepNegative) const;
    // The distinct curves of the edges in order of first use by edge, shared; a curve of another
    // class than TavrelCurve2 throws "Unsupported_operation_on_this_type_of_object" naming the
    // edge.
    void getCurves(std::vector<std::shared_ptr<TavrelCurve2>>& out) const;
    // The class identifier of every entry of getCurves, in its order; its failure as there.
    void getMfdTypes(std::vector<std::string>& out) const;
    // The number of edges: the pieces of splitToPrim.
    int getNumPrimEnt() const { return getNumEdg(); }
    // The part, which must be empty ("Internal_geometry_error", "Part is not empty"), becomes
    // the curve object (type 1) of curve: one edge over the curve's parameter range, sense +1,
    // sharing the curve, labels 0; two end vertices, or one vertex at curve(t0) when the curve is
    // periodic or its ends lie within tol x the scale of its box (1 for a point box); gtol tol.
    // Before any change "Internal_geometry_error": a tolerance that is not finite and positive
    // ("Tolerance"), an empty curve, a parameter range that is not finite and increasing.
    void createNativeCurve(const std::shared_ptr<TavrelCurve2>& curve, double tol);
    // Piece i of list, an empty Tavrel2Part, becomes in place the curve object of edge i: the
    // edge's vertices (none for a closed edge without vertex), one edge sharing its curve,
    // interval, alternative interval and sense, labels 0, this part's gtol. list must hold
    // getNumPrimEnt() geometries, each an empty Tavrel2Part and none twice; otherwise
    // "Internal_geometry_error" naming the position ("Piece") before any piece changes. in and
    // out are not read.
    void splitToPrim(qnbase::Prop& in, qnbase::Prop& out, const std::vector<std::shared_ptr<Geom>>& list) const;

    // --- The kernel's in-place Booleans (tavrel2csg) ---
    // Replaces the table and then the history: the table is checked (checkTable) and its type
    // against the new entities; a refusal throws with the part unchanged.
    void replaceTable(Part2Table table, const std::shared_ptr<AssocHistory>& history);

    // --- Sketch operations (tavrel2sketch) ---
    // Tangents: with values (x, y) from that point to the circle of the edge "edge" of in (absent:
    // edge 0); with other the common tangents of that circle and the circle of other's edge
    // "edge2". "tangentpoints" (2 x 2k, each tangent as a pair of columns: the point and its
    // touching point, or the touching points on this circle and on other's, outer tangents
    // first) and "tangentcount" k into out, set. A point inside the circle gives k = 0, one on
    // it (within getAbsTol) k = 1; circles one inside the other or concentric 0, and touching
    // circles count the tangent at their touching point once (3 outside, 1 inside). Edge options hold one index ("Internal_geometry_error"
    // naming the option otherwise, "Edge_index_not_valid" ("Edge") outside the edges); an edge
    // that is no TavrelCircle2 throws "Internal_geometry_error" ("Edge"), as do values that are
    // not one finite point when other is empty.
    void calcTangent(const std::shared_ptr<Tavrel2Part>& other, const Array<double, 1>& values, qnbase::Prop& in,
                     qnbase::Prop& out) const;
    // Moves the vertices "editvtx" to "editcoord" (2 x n), the straight edges at them following
    // on new lines over their own intervals; "editededges" (ascending) into out. The history
    // stays. Before any change: both options needed and of matching size, finite coordinates,
    // no vertex twice ("Internal_geometry_error"), an index outside "Vertex_index_not_valid"
    // ("Vertex"); a curved edge at a moved vertex, or a straight one whose ends would meet,
    // "Internal_geometry_error" naming the edge.
    void editObject(qnbase::Prop& in, qnbase::Prop& out);
    // Removes every vertex on exactly two edges that continue one another through it with the
    // same regions on either side: both straight and the vertex within tol x the box scale of
    // the line between their far ends, or both on one circle (centres and radii within that
    // distance) turning the same way. The two edges become one (a line from 0 to 1, an arc or,
    // for a closed chain, a full circle keeping one vertex); the history maps both to it and the
    // vertex to nothing. A tolerance negative or not finite throws "Internal_geometry_error".
    void removeVertices(double tol);
    // Straight partitioning curves through vertex pairs of table's rows (a, va, b, vb): vertex
    // va of vtxGeoms[a] to vertex vb of vtxGeoms[b], one curve object (createLine) per row
    // appended to out in row order, reaching across the box of the listed domains
    // (Geom::getDomBoundingBox) widened by 10 %. Every row is checked before any curve is made:
    // an index out of range (an empty or non-2-D vertex geometry included) and two coinciding
    // points throw "Internal_geometry_error" ("Row", the row index), rows without four columns
    // the same key ("Columns"). No rows: nothing. prop is not read.
    static void createPartitioningCurvesFromVtx(const std::vector<std::shared_ptr<Geom>>& geoms,
                                                const std::vector<std::vector<int>>& domains,
                                                const std::vector<std::shared_ptr<Geom>>& vtxGeoms,
                                                const Array<int, 2>& table, std::vector<std::shared_ptr<Geom2>>& out,
                                                qnbase::Prop& prop);
    // The sketch carrier of the part, replacing render's vertices and edges: one vertex per
    // vertex, one edge per edge from its start to its end vertex, as k rational Bezier pieces of
    // degree d sharing their ends (k d + 1 weighted control points): a straight edge degree 1, a
    // circle arc degree 2 in pieces of at most a quarter turn (middle weight the cosine of half
    // the piece's angle), a polyline its segments, an ellipse its exact spline form's pieces, a
    // B-spline (or another curve's spline form) its knot spans within the edge's interval.
    // Nothing is flagged. An edge without curve throws "Internal_geometry_error", a curve without
    // a spline form "Unsupported_operation_on_this_type_of_object", both naming the edge, before
    // render changes.
    void createRenderDrawEdit(qndatacarrier::RenderDrawEdit2D& render) const;

private:
    friend std::shared_ptr<Tavrel2Part> tableFromRows(int, bool, const double* const*, int, const int*, int,
                                                      const int* const*, int, const double* const*, int, const int*,
                                                      int, const int* const*, int,
                                                      const std::vector<std::shared_ptr<GeomCurve2>>&, double);

    // The extraction of both forms; keepInterior keeps every boundary entity.
    std::shared_ptr<Tavrel2Part> extract(const std::vector<std::vector<int>>& selection, bool keepInterior,
                                         std::vector<std::vector<int>>& oldOfNew,
                                         std::vector<std::vector<int>>& domainsOfNew) const;
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override;
    void rebuildEntities();
    void setTable(Part2Table table);
    // Keeps an edited table: checkTable, the table and its type (both restored when the type
    // is refused), with deriveType updateType (the table taking the type), then the history.
    void keepEdited(Part2Table table, bool deriveType, const std::shared_ptr<AssocHistory>& history);

    // The numbering of the distinct curves that getEdgInt and getCurves give, made on first use
    // and dropped with the entities whenever the table changes.
    std::shared_ptr<const Tavrel2CurveList> curveList() const;

    Part2Table table_;
    std::vector<std::shared_ptr<Tavrel2Vtx>> vtx_;
    std::vector<std::shared_ptr<Tavrel2Edg>> edg_;
    mutable std::mutex curveListMutex_;
    mutable std::shared_ptr<const Tavrel2CurveList> curveList_;
};

}  // namespace qntavrel

// The part g holds, sharing ownership; an empty pointer or any other kind of geometry throws
// "Internal_geometry_error" ("Tavrel2Part object expected").
TVTAVRELGEOM_API std::shared_ptr<qntavrel::Tavrel2Part> tavrel2part_cast(const std::shared_ptr<Geom>& g);
