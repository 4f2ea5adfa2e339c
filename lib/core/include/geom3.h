// Geom3, the abstract base of every geometry of space dimension 3, and the casts geom3_cast and
// geom3_const_ptr_cast.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "array.h"
#include "direction.h"
#include "domadj.h"
#include "domadjcache.h"
#include "dvec.h"
#include "geom.h"
#include "geomsurf.h"
#include "meshelem.h"
#include "smallset.h"
#include "tvgeom_export.h"

class GeomSurf;
class GeomCurve3;
struct CircularEdgeData;
struct VirtualFacTopo;
struct VirtualFacFac;
class EdgePolygon;

namespace qngeom {
class Box;
class FaceShapeData;
enum FaceShape : int;
struct FacParRep;
}  // namespace qngeom

// The geometry of space dimension 3: vertices, edges, faces and domains (dimensions 0 to 3).
// Type codes: -1 none imposed, 0 point, 1 curve, 2 surface, 3 solid object.
//
// It keeps two caches: the face topology records (shared, never copied, by copies) and the
// complete adjacency, a qngeom::DomAdjCache that copies start sharing; resetAdjCache on a copy
// leaves the source's cache. Every operation that changes the topology calls resetAdjCache.
//
// The slots introduced here are the 3-D queries that the real geometry, the part, the assembly
// and the virtual geometry answer. Slots whose operations this class does not offer throw
// "Unsupported_operation_on_this_type_of_object" (file geom3).
class TVGEOM_API Geom3 : public Geom {
public:
    using GeomMesh::getVtxCoord;
    using EdgAdjFac = qnvec::SmallSet<std::pair<int, int>, 4>;

    // Type -1, gtol 1e-10.
    Geom3();
    explicit Geom3(int type);
    Geom3(int type, double gtol);
    Geom3(const Geom3& other);
    Geom3& operator=(const Geom3& other);
    ~Geom3() override;

    // --- Slots of GeomMesh and Geom answered here ---
    int getSdim() const override { return 3; }
    // Edges: the base's edge data. Faces: the first vertex of the face (adjacency, voids
    // merged) whose normal getFacNormalInVtx gives, with that normal; when every vertex fails
    // "Failed_to_compute_normal_on_face." with "Face". Other dimensions
    // "Internal_geometry_error".
    void getLinearEntityData(int dim, int ent, LinearEntityData& data) const override;
    // Vertices, edges, faces, domains; 0 for another dimension.
    int getNumEnt(int dim) const override;
    // The cached complete adjacency. A cache whose vertex or edge count no longer matches
    // throws "Tavrel_assertion_failure".
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override;
    void resetAdjCache() override;
    // "Unsupported_operation_on_this_type_of_object": parts and assemblies answer.
    int getNumParts() const override;
    bool hasCadRep() const override;
    // "Unsupported_operation_on_this_type_of_object".
    bool isSolid() const override;
    int getNumConComp() const override;
    // The cached adjacency when there is one (the pairs are then ignored), else a new Dom3Adj
    // of the pairs, not cached.
    std::shared_ptr<qngeom::DomAdj> getDomAdjPartial(const DimPairs& pairs) const override;

protected:
    // The builder of the 3-D adjacency lists; a dimension outside 0..3 throws
    // "Illegal_domain_type_in_adjacency_algorithm" when its column is reached.
    void adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const override;

public:
    void setUseSurfaceNormal(bool use) override;
    // Reverses every edge, and every face unless the geometry has a CAD representation (whose
    // faces keep the kernel's orientation), then postSwapOrient(false); the association
    // history gets the reversed faces and edges negated.
    void swapBndOrient() override;
    // Dimension 1: the base's edge samples. Dimension 2: side x side samples of the parameter
    // box of each of the face's surfaces (side = ceil(sqrt(ceil(n / surfaces)))), with the
    // points and the unnormalised Su x Sv (not oriented by the face's sense); returns their
    // number. Another dimension "Unsupported_operation_on_this_type_of_object"; n < 0, no
    // surface, a failure to get them or too few parameter samples "Internal_geometry_error".
    int sampleBoundaryEntity(int dim, int ent, int n, Array<double, 2>& coords,
                             Array<double, 2>& derivs) const override;
    // The union of the face boxes of the faces between domain dom (from 1) and another label;
    // a domain outside 1..getNumDom() or without such a face throws "Invalid_domain_number"
    // ("Domain"). The box type is not read.
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const override;
    // 2 x edges: row 0 is 0, row 1 the arc length of the edge's polygon.
    void getEdgParam(Array<double, 2>& params) const override;
    bool isParallelEdgeEvalBuggy(int edge) const override;
    // resetAdjCache, then Geom::canonize.
    void canonize(qnbase::Prop& prop) override;

protected:
    // The object-type rules of 3-D geometries; a type outside -1..3 throws
    // "Internal_geometry_error" ("Invalid geometry object type" = type).
    void checkType(int type) const override;

public:
    // --- Slots introduced by Geom3, in this order ---
    virtual int getNumFac() const = 0;
    // Per vertex the faces in which it lies isolated.
    virtual void getIsolVtxFac(std::vector<std::vector<int>>& out) const = 0;
    // (face, value) pairs of one edge, value 1, -1 or 2.
    virtual void getEdgAdjFac(int edge, EdgAdjFac& out) const = 0;
    // Per edge (isolated inside a domain, domain label).
    virtual void getEdgIsolDomExt(std::vector<std::pair<bool, int>>& out) const = 0;
    // Point and derivatives up to order (0..2) of the face's surface at (u, v); outputs beyond
    // the order may be null.
    virtual void faceEval(int face, double u, double v, int order, qnvec::DVec3* p, qnvec::DVec3* du,
                          qnvec::DVec3* dv, qnvec::DVec3* duu, qnvec::DVec3* duv, qnvec::DVec3* dvv) const = 0;
    virtual void faceDeriv(const std::vector<int>& faces, const Array<double, 2>& params, int order,
                           Array<double, 3>& out) const = 0;
    virtual void evalCoordFac(const qngeom::Param2d& par, qnvec::DVec3& out) const = 0;
    virtual void faceNormal(int face, const std::vector<qngeom::Param2d>& pars,
                            std::vector<qnvec::DVec3>& normals) const = 0;
    virtual void faceNormal(int face, const qngeom::Param2d& par, qnvec::DVec3& normal, bool flag) const = 0;
    virtual void getFacNormalInVtx(int face, int vertex, qnvec::DVec3& normal) const = 0;
    virtual void evalNormal(const std::vector<int>& faces, const Array<double, 2>& params,
                            Array<double, 2>& normals) const = 0;
    virtual void faceFF2(const std::vector<int>& faces, const Array<double, 2>& params, Array<double, 3>& tangents,
                         Array<double, 3>& ff2) const = 0;
    // Returns the distance.
    virtual double pointProjectFac(int face, const qngeom::Param2d& start, const qnvec::DVec3& point,
                                   qngeom::Param2d& out) const = 0;
    virtual void edgProjectFac(int face, const std::vector<qnvec::DVec3>& points, bool startSingular, bool endSingular,
                               const qnvec::DVec2& startParam, const qnvec::DVec2& endParam,
                               std::vector<qnvec::DVec2>& out) const = 0;
    virtual void edgProjectFac(int face, const std::vector<qnvec::DVec3>& points,
                               std::vector<qngeom::Param2d>& out) const = 0;
    virtual void graphProjectFac(int face, const std::vector<qnvec::DVec3>& points,
                                 const std::vector<qnvec::SmallSet<int, 8>>& graph, std::vector<qngeom::Param2d>& pars,
                                 std::vector<qnvec::DVec3>& out) const = 0;
    // The coordinates of one vertex (length 3).
    virtual void getVtxCoord(Array<double, 1>& out, int vertex) const = 0;
    // (u, v) of a vertex on a face.
    virtual void getVtxParFac(int face, int vertex, qnvec::DVec2& out) const = 0;
    virtual int getEdgNumMeshResPoints(int edge) const = 0;
    virtual std::shared_ptr<GeomSurf> getFacMfd(int face) const = 0;
    virtual bool isSingularFac(const qngeom::Param2d& par) const = 0;
    virtual bool isSingularFac(int face) const = 0;
    virtual qngeom::SingularVertexType singularParamFac(const qngeom::Param2d& par) const = 0;
    virtual std::shared_ptr<qngeom::Box> getFacBox(int face) const = 0;
    // 2 x 2: (0, k) lower and (1, k) upper bound of parameter k.
    virtual void getFacParBox(Array<double, 2>& out, int face) const = 0;
    // Per entry the largest angle between the two faces along the edge.
    virtual void edgeMaxFaceAngle(const std::vector<int>& edges, const std::vector<int>& faces1,
                                  const std::vector<int>& faces2, std::vector<double>& angles, bool flag) const = 0;
    // The face's plane, cylinder or sphere when it is the wanted shape (NoShape: any); a plain
    // record when any was wanted and none is recognised; null otherwise. dir gets the face's
    // orientation relative to the shape (1 on entry).
    virtual std::shared_ptr<qngeom::FaceShapeData> getFaceShapeData(int face, qngeom::Direction& dir,
                                                                    qngeom::FaceShape wanted) const = 0;
    virtual std::shared_ptr<CircularEdgeData> getCircularData(int edge, double relTol) const = 0;
    virtual Array<double, 2> faceParallelWorkPlane(int face, const std::string& text, bool flag) const = 0;
    virtual std::vector<int> getEdgeSpannedDimension() const = 0;
    virtual Array<double, 2> planarEdgeWorkPlane(int edge, bool flag) const = 0;
    virtual bool getWorkPlaneFromCircularEdge(int edge, Array<double, 2>& workPlane, bool flag) const = 0;
    // The plane through a straight edge, turned by angle (radians) about it from the tangent
    // plane of the adjacent face.
    virtual Array<double, 2> edgeFaceWorkPlane(int edge, int face, double angle, bool flag) const = 0;
    virtual void partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) = 0;
    // Builds one record per face (polygons: one per edge, indexed by edge number) once, under
    // a lock shared by the copies; later calls do nothing while the face count is unchanged
    // and throw "Internal_geometry_error" ("The geometry has been modified") after it changed.
    // A failure on face j is rethrown with "Failed_to_analyze_local_face_topology" ("Face" =
    // j + 1) on top, leaving no records; an edge without a polygon in the list is one.
    virtual void setupVirtFacTopo(const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons) const;
    virtual void getRealToVirtualMap(const std::vector<std::vector<int>>& real,
                                     std::vector<std::vector<int>>& virt) const = 0;
    // A copy in the native kernel's own representation.
    virtual std::shared_ptr<Geom3> convertToTavrel() const = 0;
    virtual void preSwapOrient() = 0;
    virtual void postSwapOrient(bool flag) = 0;
    virtual void swapEdgOrient(int edge) = 0;
    virtual void swapFacOrient(int face) = 0;
    virtual void getSurfacesForFace(int face, std::vector<std::shared_ptr<GeomSurf>>& out) const = 0;
    // Fills params, singular and parBox of a record whose realFac and vertices are set;
    // globalVertices are the vertex numbers in the order of record.vertices.
    virtual void fillParRepData(VirtualFacFac& record, const std::vector<int>& globalVertices) const;

    // --- Members ---
    void faceEval0(int face, double u, double v, qnvec::DVec3& p) const {
        faceEval(face, u, v, 0, &p, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void faceEval1(int face, double u, double v, qnvec::DVec3& p, qnvec::DVec3& du, qnvec::DVec3& dv) const {
        faceEval(face, u, v, 1, &p, &du, &dv, nullptr, nullptr, nullptr);
    }
    void faceEval2(int face, double u, double v, qnvec::DVec3& p, qnvec::DVec3& du, qnvec::DVec3& dv,
                   qnvec::DVec3& duu, qnvec::DVec3& duv, qnvec::DVec3& dvv) const {
        faceEval(face, u, v, 2, &p, &du, &dv, &duu, &duv, &dvv);
    }
    // out gets one list per edge, getEdgAdjFac of the edge. A geometry that can answer all
    // edges at once cheaper than edge by edge overrides it.
    virtual void getEdgFac(std::vector<EdgAdjFac>& out) const;
    // getEdgIsolDomExt; unless keepNegative, isolated edges in a void get label 0.
    void getEdgIsolDom(std::vector<std::pair<bool, int>>& out, bool keepNegative) const;
    // 1 when the two faces use the edge in opposite senses (b x c = -1), -1 otherwise.
    qngeom::Direction getFacAdjFacSense(int face1, int face2, int edge) const;
    // Whether the face's shape record of a cylinder (1) or a sphere (2) exists.
    bool isCylindrical(int face) const;
    bool isSpherical(int face) const;
    // The face topology records; a length other than getNumFac() throws
    // "Internal_geometry_error" ("Incorrect virtual face description").
    const std::vector<std::shared_ptr<const VirtualFacTopo>>& getVirtFacTopo() const;
    // Writes a duplicate as the text native geometry file "geomdebug.qna" in the working
    // directory. A debugging aid.
    void dumpToFile() const;
    // The similarity carrying three source points onto three destination points, each nine
    // values (x, y, z per point), mirrored on request, as the 4 x 4 homogeneous matrix h; false
    // when the edge ratios or angles disagree, the source points are collinear or a value is
    // not finite. Lists of other than nine values throw "Internal_geometry_error".
    bool getTransformation(const std::vector<double>& srcPoints, const std::vector<double>& dstPoints,
                           Array<double, 2>& h, bool mirror) const;
    // Copy mappings onto this geometry, the destination, through GeomMesh::getCopyMapping3d.
    // The forms without source map this geometry onto itself; those without a record use a
    // fresh one and do not collect. source is the geometry the mesh is copied from.
    void getCopyMapping(qnbase::Prop& in, qnbase::Prop& out) const;
    void getCopyMapping(qnbase::Prop& in, qnbase::Prop& out, std::shared_ptr<qnutil::SimpleProgress>& progress,
                        TnVnCopyData& copyData, bool collect) const;
    void getCopyMapping(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                        std::shared_ptr<qnutil::SimpleProgress>& progress) const;
    void getCopyMapping(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                        std::shared_ptr<qnutil::SimpleProgress>& progress, TnVnCopyData& copyData,
                        bool collect) const;

    // --- Work planes, extrusion, revolution and primitive placement ---
    // A work plane is a 3 x 3 array whose columns are the origin, a point on the first axis and
    // a point that fixes the plane with the other two.
    //
    // The work plane through base with the given normal (of unit length): its first axis is
    // the coordinate axis x, y or z least aligned with the normal (ties keep the earlier),
    // made orthogonal to it, the second axis normal x first. workPlane is sized 3 x 3. A normal
    // without any component below 1 in absolute value throws "Tavrel_assertion_failure".
    static void createWorkPlaneFromBaseNormal(const qnvec::DVec3& base, const qnvec::DVec3& normal,
                                              Array<double, 2>& workPlane);
    // The work plane of a circular edge (getWorkPlaneFromCircularEdge). An edge outside
    // [0, getNumEdg()) throws "Edge_index_not_valid" ("Edge"), an edge that is no circle
    // "You_must_specify_a_circular_edge".
    Array<double, 2> circularEdgeWorkPlane(int edge, bool flag) const;
    // A new geometry: the faces of prop's "faces" (planar, in one plane when several) extracted
    // into a new kernel part and extruded by the kernel, which reads its own options from prop;
    // with "inputhandling" "unite" the extrusion united with geometry, the history then running
    // from geometry. geometry itself is never changed. Keys: "Property_not_given" without
    // "faces", the list's type error for a value of another type, "Face_index_not_valid",
    // "Unsupported_operation_on_face_with_virtual_edge" and
    // "Unsupported_operation_on_face_with_virtual_point" for faces of a virtual geometry that
    // are not plain, "Internal_geometry_error" ("Geom3Part object expected") over another real
    // geometry than a part, "Input_faces_must_lie_in_a_plane",
    // "The_union_between_input_and_extruded_geometry_failed" on top of a failed union; the
    // kernel's failures pass on.
    static std::shared_ptr<Geom3> extrudeFaces(std::shared_ptr<Geom3> geometry, qnbase::Prop& prop);
    // The same with the kernel's revolution (in and out handed to it);
    // "The_union_between_input_and_revolved_geometry_failed" on top of a failed union.
    static std::shared_ptr<Geom3> revolveFaces(std::shared_ptr<Geom3> geometry, qnbase::Prop& in, qnbase::Prop& out);
    // Places a primitive built along the z axis, in place: rotated by angle (radians) about z,
    // its z axis turned onto axis, translated by position and then mapped by the homogeneous
    // 4 x 4 matrix. Non-finite numbers, or a matrix of another size or singular, throw
    // "Bad_transformation_inputs" before the geometry is touched.
    void transformPrim(const double position[3], const double axis[3], double angle, const Array<double, 2>& matrix);
    // geometry with each listed face split by its own tool list (tools[k] for faces[k]): see
    // Geom::partitionEntities, which gives the options, the history and the keys.
    static std::shared_ptr<Geom> partitionFaces(std::shared_ptr<Geom> geometry, const std::vector<int>& faces,
                                                const std::vector<std::vector<std::shared_ptr<Geom>>>& tools,
                                                qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo);

    // --- Orientation and normal continuity ---
    // The number of components of the faces, joined across an edge when the largest angle
    // between two of them along their common edges is at most maxAngle (radians); out maps
    // each face of the set to its component (from 1).
    int getContinuousNormalFaceCC(const std::set<int>& faces, const qngeom::DomAdj& adj, std::map<int, int>& out,
                                  double maxAngle) const;
    // The normal at one parameter point (the virtual form with flag false).
    void faceNormal(int face, const qngeom::Param2d& par, qnvec::DVec3& normal) const {
        faceNormal(face, par, normal, false);
    }
    // The unit normal at p, a singular point of the face's parametrisation, extrapolated from
    // the normals of two sequences of points approaching p from a and from b (parameter points
    // of p's face; their face fields are not read). A virtual geometry throws
    // "Unsupported_operation_on_virtual_geometry".
    void faceNormalSingular(const qngeom::Param2d& p, const qngeom::Param2d& a, const qngeom::Param2d& b,
                            qnvec::DVec3& normal) const;

    // --- Parameter representation, projection and sampling ---
    // The face's vertices, edges and parameter box in its parameter plane (adj: this
    // geometry's adjacency). A virtual face throws "Unsupported_operation_on_virtual_face".
    void getFacParRep(int face, const qngeom::DomAdj& adj, qngeom::FacParRep& out) const;
    // (u, v) on the face of each point of a chain along the edge (points in the edge's
    // direction), started at the edge's regular end vertex, or from the middle point when both
    // ends are singular (then at least 4 points, else
    // "Edge_adjacent_to_singularity_in_both_ends_must_be_resolved_by_at_least_4_points" with
    // "Edge" = edge + 1). The polygon is not read. An edge that rep does not hold throws
    // "Internal_geometry_error"; a virtual face "Unsupported_operation_on_virtual_face".
    void chainProjectEdgFac(int edge, int face, const std::shared_ptr<EdgePolygon>& polygon,
                            const qngeom::FacParRep& rep, const std::vector<qnvec::DVec3>& points,
                            std::vector<qnvec::DVec2>& out) const;
    // The same result through the virtual edgProjectFac, given the end vertices' parameters
    // and singularity from rep (NaN parameters for a missing vertex); same failures.
    void edgProjectFac(int face, int edge, const std::vector<qnvec::DVec3>& points, const qngeom::FacParRep& rep,
                       std::vector<qnvec::DVec2>& out) const;
    // Arc-length parameters s and distances of n points projected as a chain onto the edge,
    // the first from start. "Edge_index_not_valid" ("Edge") outside the edges.
    void edgeChainProject(int edge, int n, const qnvec::DVec3* points, double start, double* s, double* dist) const;
    // Point and derivatives up to order (0..3) at arc length s of the edge; outputs above the
    // order may be null. "Edge_index_not_valid" ("Edge") outside the edges; another order, or a
    // null output within it, "Internal_geometry_error".
    void edgeEvalArcLenPar(int edge, double s, int order, qnvec::DVec3* x, qnvec::DVec3* dx, qnvec::DVec3* ddx,
                           qnvec::DVec3* dddx) const;
    void edgeEvalArcLenPar0(int edge, double s, qnvec::DVec3& x) const {
        edgeEvalArcLenPar(edge, s, 0, &x, nullptr, nullptr, nullptr);
    }
    void edgeEvalArcLenPar1(int edge, double s, qnvec::DVec3& x, qnvec::DVec3& dx) const {
        edgeEvalArcLenPar(edge, s, 1, &x, &dx, nullptr, nullptr);
    }
    void edgeEvalArcLenPar2(int edge, double s, qnvec::DVec3& x, qnvec::DVec3& dx, qnvec::DVec3& ddx) const {
        edgeEvalArcLenPar(edge, s, 2, &x, &dx, &ddx, nullptr);
    }
    void edgeEvalArcLenPar3(int edge, double s, qnvec::DVec3& x, qnvec::DVec3& dx, qnvec::DVec3& ddx,
                            qnvec::DVec3& dddx) const {
        edgeEvalArcLenPar(edge, s, 3, &x, &dx, &ddx, &dddx);
    }
    // The cosine between the direction in which the first edge of a vertex's (edge, value)
    // list arrives at the vertex and the one in which the second leaves it: 1 for a smooth
    // continuation, -1 for a fold. A list of other than two entries, or a value other than 1
    // or -1, throws "Tavrel_assertion_failure".
    static double getEdgTangentDeviationAtVtx(const qngeom::AdjSet& vertexEdges,
                                              const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons);

    // --- Partitioning tools ---
    // Surfaces that cut the selected domains (domains[k] of objects[k]) along the selected
    // faces (faces[i] of tools[i]). "partitionwith" "faces": out is resized to the tool objects
    // and entry i is the extraction of faces[i], its history (i, the extraction's association).
    // Any other string: per tool object, in this order, one square per distinct plane (covering
    // the selected domains' box), one cylinder per distinct cylinder that reaches the ball of
    // half the box diagonal about the box centre (1.2 times that radius long on both sides of
    // the centre's foot on the axis), one sphere per distinct sphere, each appended to out
    // with a one-parent history (i, the face's association). A face without shape data or of
    // no known shape throws "Internal_geometry_error", the tools made so far staying in out.
    // Before any tool is made: lists that do not correspond throw "Internal_geometry_error"
    // naming them, a face outside its tool object "Face_index_not_valid" ("Face"), an absent
    // or non-string "partitionwith" the property list's key. Kernel failures pass through.
    static void createPartitioningSurfFromFac(const std::vector<std::shared_ptr<Geom>>& objects,
                                              const std::vector<std::vector<int>>& domains,
                                              const std::vector<std::shared_ptr<Geom3>>& tools,
                                              const std::vector<std::vector<int>>& faces,
                                              std::vector<std::shared_ptr<Geom3>>& out, const qnbase::Prop& prop);
    // Per face of faces (out resized to them), one tool per selected edge on it, in ascending
    // edge order, each with a history (0, the edge's association): on a planar face a line
    // across the face box enlarged by 1.2 for a straight edge, the full circle of a circular
    // edge; on a curved face a square in the plane through a straight edge and the mean face
    // normal at its ends (normals that cancel: "Internal_geometry_error"), or in the plane of
    // a curved edge. Keys: a face without selected
    // edges, or an edge on no face of faces or listed twice (checked once the tools are made),
    // "Each_selected_edge_must_be_adjacent_to_a_selected_face"; an edge of a planar face
    // neither straight nor circular "Edge_adjacent_to_planar_face_must_be_straight_or_circular";
    // a circular edge without two vertices "Tavrel_assertion_failure"; an entity outside the
    // geometry "Face_index_not_valid" or "Edge_index_not_valid" before any tool is made.
    void createPartitioningObjectsFromEdg(const std::vector<int>& faces, const std::vector<int>& edges,
                                          std::vector<std::vector<std::shared_ptr<Geom3>>>& out) const;
    // Per face of faces, the pairs of each selected vertex on it with its nearest other
    // selected vertex on it (ties to the smaller number), each pair once and in ascending order,
    // with the tools of createPartitioningObjectsFromVtxPairs for them: tools and pairs (flat:
    // first, second, ...) get one entry per face. Keys: a face with fewer than two selected
    // vertices "Each_selected_face_must_be_adjacent_to_at_least_two_selected_vertices"; a vertex
    // on no face of faces or listed twice (checked once the tools are made)
    // "Each_selected_vertex_must_be_adjacent_to_a_selected_face"; an entity outside the
    // geometry "Face_index_not_valid" or "Vertex_index_not_valid" before any tool is made.
    void createPartitioningObjectsFromVtx(const std::vector<int>& faces, const std::vector<int>& vertices,
                                          std::vector<std::vector<std::shared_ptr<Geom>>>& tools,
                                          std::vector<std::vector<int>>& pairs) const;
    // One tool per vertex pair (a, b), in the set's order, on face: the straight segment from a
    // to b when the face is planar and virtual or both vertices lie on its surface within 1e-7
    // of the true scale (BOX1), else a disc whose rim passes through a and b, standing on the
    // chord in the plane of the chord and the mean face normal. coords: 3 rows, the vertices'
    // coordinates by column. No history is set. Before any tool is made: coordinates of other
    // than 3 rows or a pair naming a column outside them throw "Internal_geometry_error", a face
    // or vertex outside the geometry "Face_index_not_valid" or "Vertex_index_not_valid". A pair
    // of coincident points, or (for a disc) face normals at its ends that cancel or a chord along
    // their mean, has no tool: "Internal_geometry_error", nothing returned.
    std::vector<std::shared_ptr<Geom>> createPartitioningObjectsFromVtxPairs(
        int face, const Array<double, 2>& coords, const std::set<std::pair<int, int>>& pairs) const;
    // The square of side 4 m (m the largest extent of box, 1 for none) about the box centre
    // projected into the work plane, embedded there. box: 3 rows of (corner, extent). Another
    // box shape throws "Internal_geometry_error", another work plane shape
    // "Work_plane_must_be_3x3", a first axis of length 0 or a third point on the first axis
    // "Work_plane_is_singular"; kernel failures pass through.
    static std::shared_ptr<Geom3> createPartitioningRectangle(const Array<double, 2>& box,
                                                              const Array<double, 2>& workPlane);

protected:
    // Orients every face and edge consistently, recording the reversals in the history; the
    // body of the real and virtual geometries' orientBnd. Faces between a domain and no domain
    // get the domain below; the others follow the first face of their edge-connected manifold
    // component; edges of one face follow its boundary, the others the first edge of their
    // chain through vertices of two edges. The property list is not read.
    void orientBndAux(qnbase::Prop& prop);

    // The lock under which setupVirtFacTopo fills virtFacTopo_, shared by the copies.
    std::mutex& facTopoMutex() const;

    // The cached adjacency as it is (empty when none), read under the cache's lock.
    std::shared_ptr<qngeom::DomAdj> getCachedDomAdj() const { return domAdjCache_.get(); }
    // From now on this geometry and other keep one cached adjacency: a drop or a fill through
    // either is seen by both (geometries that share the entities they are answered from).
    void shareAdjCache(const Geom3& other) { domAdjCache_.share(other.domAdjCache_); }
    // An empty cached adjacency of its own, no longer shared with anyone.
    void detachAdjCache() { domAdjCache_ = qngeom::DomAdjCache(); }
    // Drops the face topology records, for a change that leaves the face count but not the
    // records (an orientation swap); the next setupVirtFacTopo builds them anew. Copies keep
    // the records they hold.
    void resetFacTopo();

    mutable std::vector<std::shared_ptr<const VirtualFacTopo>> virtFacTopo_;

private:
    struct FacTopoLock;

    qngeom::DomAdjCache domAdjCache_;
    std::shared_ptr<FacTopoLock> facTopoLock_;
};

// g as a Geom3, sharing ownership, when its space dimension is 3; otherwise
// "Internal_geometry_error" ("Geom3 object expected"). g must hold an object.
TVGEOM_API std::shared_ptr<Geom3> geom3_cast(const std::shared_ptr<Geom>& g);
TVGEOM_API std::shared_ptr<const Geom3> geom3_const_ptr_cast(const std::shared_ptr<const Geom>& g);
// The mesher-facing object as a Geom3: a class identifier "mesh" and anything that is no Geom
// of space dimension 3 are refused as above.
TVGEOM_API const Geom3& geom3_cast(const GeomMesh& g);
