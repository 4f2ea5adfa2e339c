// Geom3Real, the 3-D geometry whose entities carry curves and surfaces, with its caches, its
// face-angle memo and the casts geom3real_cast and geom3real_const_ptr_cast.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "faceshapedata.h"
#include "geom3.h"
#include "geomreal.h"
#include "tvgeom_export.h"

class Geom3Vtx;
class Geom3Edg;
class Geom3Fac;
class GeomCurve3;
namespace qnvec {
class TvBoolVector;
}
namespace qngeom {
class Transform;
class RenderingMesh3D;
}  // namespace qngeom
class GeomManager;
namespace qndatacarrier {
class RenderDrawGeom;
class RenderDrawGeom3D;
}  // namespace qndatacarrier

// A 3-D geometry whose vertices, edges and faces are entity objects (getVtx, getEdg, getFac)
// backed by coordinates, curves and surfaces. It answers the geometric queries of the bases
// through them.
//
// Caches: render data and rendering meshes per render slot (shared by copies; no lock, one
// thread at a time; dropped by resetRenderCaches whenever the shape, the orientation or the
// numbering changes in place: transforms, reversals, edge splits, new tables), the transform
// from the parent geometry (shared), the memory estimate (an atomic, computed once) and the face-angle memo. The memo is one object shared by a geometry
// and its copies, with a lock of its own, filled by several threads at once; a geometry whose
// shape or numbering changes in place takes a fresh memo (renewAngleMemo) and its copies keep
// theirs.
//
// Slots this class does not offer throw "Unsupported_operation_on_this_type_of_object"
// (file geom3real).
class TVGEOM_API Geom3Real : public Geom3, public GeomReal {
    // The projection onto composite faces walks the real faces with chainProjectFac.
    friend class Geom3Virtual;

public:
    using EdgFacAdj = std::vector<qnvec::SmallSet<std::pair<int, int>, 4>>;

    Geom3Real();
    explicit Geom3Real(int type);
    Geom3Real(int type, double gtol);
    Geom3Real(const Geom3Real& other);
    Geom3Real& operator=(const Geom3Real& other);
    ~Geom3Real() override;

    // --- Slots of the bases answered here ---
    // Faces: the surface's linearity with 100 gtol. Edges: the curve's; without a curve, true
    // when at least two faces hold the edge and all their surfaces are linear. Others: true.
    bool isEntityLinear(int dim, int ent) const override;
    // The edge's polygon, built first (resTol, gScale, inParallel) when it has none. Final:
    // getEdgParam reaches the polygons through the edges as this does.
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int edge, bool inParallel) const final;
    void computeEdgePolygons() const override;
    // As Geom3's, with the polygons reached through getEdg as getEdgePolygon does: the length
    // of a built polygon is read from its edge, and the tolerance and scale are asked for once.
    void getEdgParam(Array<double, 2>& params) const override;
    void getVtxCoord(Array<double, 2>& coords) const override;
    bool isVirtual(int dim, int ent) const override;
    bool isVirtual() const override;
    bool hasCadRep() const override;
    // Memoised once: the base estimate plus the surfaces and existing curves.
    std::uint64_t getSizeInMemory() const override;
    std::vector<int> isEdgeCircular() const override;
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const override;
    int getEdgCrvSense(int edge) const override;
    int getBndMfdSense(int face) const override;
    // Boundary orientation, then resetAdjCache.
    void orientBnd(qnbase::Prop& prop) override;
    // Builds the edge's polygon behind its once-flag (resTol, gScale, true).
    void computeEdgePolygon(int edge) const override;
    bool isParallelEdgeEvalBuggy(int edge) const override;
    void getVtxCoord(Array<double, 1>& out, int vertex) const override;
    int getEdgNumMeshResPoints(int edge) const override;
    std::shared_ptr<GeomSurf> getFacMfd(int face) const override;
    std::shared_ptr<qngeom::Box> getFacBox(int face) const override;
    // "Face_index_not_valid" ("Face" = index) outside the faces; a box of fewer than two
    // dimensions "Internal_geometry_error" ("Empty parameter box").
    void getFacParBox(Array<double, 2>& out, int face) const override;
    std::shared_ptr<CircularEdgeData> getCircularData(int edge, double relTol) const override;
    std::vector<int> getEdgeSpannedDimension() const override;
    void getRealToVirtualMap(const std::vector<std::vector<int>>& real,
                             std::vector<std::vector<int>>& virt) const override;
    // duplicate with an identity history.
    std::shared_ptr<Geom3> convertToTavrel() const override;
    void getSurfacesForFace(int face, std::vector<std::shared_ptr<GeomSurf>>& out) const override;

    // Face evaluation. Face numbers outside the faces throw "Face_index_not_valid" ("Face" =
    // number). The array forms take one face per column of a 2 x n parameter array and refuse
    // a count that differs ("Number_of_faces_and_parameter_values_disagree") or another row
    // count ("There_must_be_two_rows_in_parameter_data"), in that order; they fetch the surface
    // and classify singular points once per run of equal faces, so callers sort by face.
    void faceEval(int face, double u, double v, int order, qnvec::DVec3* p, qnvec::DVec3* du, qnvec::DVec3* dv,
                  qnvec::DVec3* duu, qnvec::DVec3* duv, qnvec::DVec3* dvv) const override;
    // out becomes 3 x n x m, m = 1, 3, 6 derivatives (value, d/du, d/dv, d2/du2, d2/dudv,
    // d2/dv2) for order 0, 1, 2; another order throws "Internal_geometry_error".
    void faceDeriv(const std::vector<int>& faces, const Array<double, 2>& params, int order,
                   Array<double, 3>& out) const override;
    void evalCoordFac(const qngeom::Param2d& par, qnvec::DVec3& out) const override;
    // Unit normals oriented by the face's sense; NaN at singular points.
    void faceNormal(int face, const std::vector<qngeom::Param2d>& pars,
                    std::vector<qnvec::DVec3>& normals) const override;
    // The oriented unit normal; NaN at a singular point only when nanAtSingular.
    void faceNormal(int face, const qngeom::Param2d& par, qnvec::DVec3& normal, bool nanAtSingular) const override;
    // The normal at the vertex's parameters, extrapolated from neighbours at a singular point.
    void getFacNormalInVtx(int face, int vertex, qnvec::DVec3& normal) const override;
    // normals becomes 3 x n: oriented unit normals, extrapolated at singular points.
    void evalNormal(const std::vector<int>& faces, const Array<double, 2>& params,
                    Array<double, 2>& normals) const override;
    // tangents becomes 3 x n x 2 and ff2 3 x n: at regular points the first derivatives and
    // the second fundamental form (L, M, N) against the unoriented unit normal; at singular
    // points two unit tangent directions and the coefficients scaled by the tangents' lengths,
    // extrapolated from neighbours.
    void faceFF2(const std::vector<int>& faces, const Array<double, 2>& params, Array<double, 3>& tangents,
                 Array<double, 3>& ff2) const override;

    // Projections onto faces (tolerance gScale x gtol, no distance limit). A point that cannot
    // be projected keeps what the surface's projection writes for it.
    double pointProjectFac(int face, const qngeom::Param2d& start, const qnvec::DVec3& point,
                           qngeom::Param2d& out) const override;
    // The nodes of an edge from its start to its end vertex, chained from the parameters of an
    // end vertex that is not singular on the face; with both singular from the middle node
    // outwards (a single node alone, without start guess).
    void edgProjectFac(int face, const std::vector<qnvec::DVec3>& points, bool startSingular, bool endSingular,
                       const qnvec::DVec2& startParam, const qnvec::DVec2& endParam,
                       std::vector<qnvec::DVec2>& out) const override;
    // One chain over all points without start guess.
    void edgProjectFac(int face, const std::vector<qnvec::DVec3>& points,
                       std::vector<qngeom::Param2d>& out) const override;
    // Lifts a graph of points onto the face: points whose parameter entry names the face stay;
    // the others are projected along paths of the graph, each from a neighbour already on the
    // face. A graph whose size differs from the points' or that names a neighbour outside
    // them throws "Internal_geometry_error" before anything is projected.
    void graphProjectFac(int face, const std::vector<qnvec::DVec3>& points,
                         const std::vector<qnvec::SmallSet<int, 8>>& graph, std::vector<qngeom::Param2d>& pars,
                         std::vector<qnvec::DVec3>& out) const override;
    // The non-virtual forms of the base stay visible beside the overrides.
    using Geom3::edgProjectFac;
    using Geom3::faceNormal;
    bool isSingularFac(const qngeom::Param2d& par) const override;
    // Whether a vertex of the face lies on a collapsed side of its surface.
    bool isSingularFac(int face) const override;
    qngeom::SingularVertexType singularParamFac(const qngeom::Param2d& par) const override;
    std::shared_ptr<qngeom::FaceShapeData> getFaceShapeData(int face, qngeom::Direction& dir,
                                                            qngeom::FaceShape wanted) const override;
    // Work planes: 3 x 3 arrays whose columns are the origin, a point on the first axis and a
    // third point of the plane.
    Array<double, 2> faceParallelWorkPlane(int face, const std::string& mode, bool flag) const override;
    Array<double, 2> planarEdgeWorkPlane(int edge, bool flag) const override;
    bool getWorkPlaneFromCircularEdge(int edge, Array<double, 2>& workPlane, bool flag) const override;
    // Always the same samples (a generator of its own seeded with 1; the process-wide seed is
    // left alone).
    Array<double, 2> edgeFaceWorkPlane(int edge, int face, double angle, bool flag) const override;

    // --- Slots of GeomReal ---
    Geom& geomReal() override { return *this; }
    const Geom& geomReal() const override { return *this; }
    // Forwards to partitionEdgeFromParam.
    void partitionEdgeFromParamReal(int edge, const std::vector<double>& parameters, bool flag,
                                    std::vector<int>& newVertices, std::vector<int>& newEdges) override;

    // --- Slots introduced by Geom3Real, in this order ---
    virtual const Geom3Vtx& getVtx(int vertex) const = 0;
    virtual const Geom3Edg& getEdg(int edge) const = 0;
    virtual const Geom3Fac& getFac(int face) const = 0;
    // The largest angle between the two faces along the edge.
    virtual double edgeMaxFaceAngleSingle(int edge1, int face1, int edge2, int face2, bool flag, qngeom::Direction dir,
                                          const EdgFacAdj& edgFac) const = 0;
    // Splits the edge at relative arc lengths; the lists as in
    // GeomReal::partitionEdgeFromParamReal.
    virtual void partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool flag,
                                        std::vector<int>& newVertices, std::vector<int>& newEdges) = 0;
    // Splits the edge at points (3 per point).
    virtual void partitionEdgeFromCoord(int edge, const std::vector<double>& coords, bool flag,
                                        std::vector<int>& newVertices, std::vector<int>& newEdges) = 0;
    // "Unsupported_operation_on_this_type_of_object" here.
    virtual void makeManifoldBodies(std::vector<std::shared_ptr<Geom3>>& out) const;
    // "Unsupported_operation_on_this_type_of_object" here.
    virtual void generateRenderDrawGeom(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& out, bool flag,
                                        const std::vector<std::vector<int>>& sel, int level) const;

    // --- Members ---
    std::shared_ptr<GeomCurve3> getEdgeCurve(int edge) const;
    std::shared_ptr<GeomSurf> getFaceSurface(int face) const { return getFacMfd(face); }
    // With a CAD representation the vertex's own absolute tolerance; else its relative
    // tolerance (gtol when NaN or when the vertex has none) times scale.
    double getVtxAbsTol(int vertex, double scale) const;
    // The neighbours lo and hi of a point on a collapsed side t of s: one mesh-resolution step
    // along the side on both sides and one step into the face. A regular point (type -1)
    // leaves them unchanged.
    static void singularNeighbourParams(const GeomSurf& s, double u, double v, qngeom::SingularVertexType t,
                                        qnvec::DVec2& lo, qnvec::DVec2& hi);
    // out gets one bit per face, set for the faces isSingularFac finds singular.
    void getSingularFaces(qnvec::TvBoolVector& out) const;
    // Projection of one point without start guess.
    void pointProjectFac(int face, const qnvec::DVec3& point, qnvec::DVec2& out) const;
    // Curve parameters and distances of points near an edge (tolerance gtol); without a curve
    // the edge polygon's arc lengths. "Edge_index_not_valid" ("Edge").
    void edgeProject(int edge, const std::vector<qnvec::DVec3>& points, std::vector<double>& params,
                     std::vector<double>& dist) const;
    // The work plane of the first face of a list of face numbers counted from 1, by mode
    // "boxcorner" (the corner of the vertices' parameters) or "facecenter" (the middle of the
    // parameter box). An empty list or a number that names no face throws
    // "Face_index_not_valid", another mode "Internal_geometry_error".
    void getFaceWorkPlane(const std::vector<int>& faces, const std::string& mode, bool flag,
                          Array<double, 2>& out) const;
    // A checksum of the face's surface, sense, edges and vertices that does not depend on the
    // numbering of vertices and edges. An edge without curve throws
    // "Unsupported_operation_on_this_type_of_object".
    std::uint64_t calculateFaceChecksum(int face) const;
    // The transform last recorded with "saveTransform"; null when none.
    const qngeom::Transform* getTransformFromParentGeom() const { return transformFromParentGeom_.get(); }
    // Replaces the recorded transform by a copy of t.
    void setTransformFromParentGeom(const qngeom::Transform& t) const;
    std::vector<std::shared_ptr<qngeom::RenderingMesh3D>>& getRenderingMeshCache() const {
        return renderingMeshCache_;
    }
    // The render caches per render slot (RenderingMesh3D::slotIndex of level and flag). They
    // take no lock: one thread at a time uses a geometry's render caches. A negative slot holds
    // nothing.
    //
    // rd shares the finished render data of the slot, or else becomes a new RenderGeom3D
    // written from the slot's mesh with the entities it lacks in missing (none: missing empty);
    // without either rd stays as passed. With flag false, a CAD representation and more than
    // half of the faces missing, the mesh is dropped, rd becomes null and missing empty.
    // Whether rd was set from the caches.
    bool getCachedRendering(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& rd, std::vector<std::vector<int>>& missing,
                            int level, bool flag) const;
    // The finished render data per slot (tests).
    const std::vector<std::shared_ptr<qndatacarrier::RenderDrawGeom3D>>& getCachedRenderings() const {
        return cachedRenderings_;
    }
    // Stores rd as the slot's finished render data. A negative slot: "Tavrel_assertion_failure".
    void setCachedRendering(int level, bool flag, const std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& rd) const;
    // Makes the slot's mesh from rd, or updates it with the entities of missing (lists 1 and 2).
    // A failure empties the slot and is thrown on; a negative slot is
    // "Tavrel_assertion_failure" and changes nothing.
    void updateRenderingMeshCache(int level, bool flag, const qndatacarrier::RenderDrawGeom3D& rd,
                                  const std::vector<std::vector<int>>& missing) const;
    // Writes the slot's mesh into rd (a 3-D carrier, else "Internal_geometry_error" with
    // "RenderDrawGeom3D object expected"); without a mesh rd is not touched.
    void getRenderDrawGeomFromRenderingMeshCache(qndatacarrier::RenderDrawGeom* rd, int level, bool flag) const;
    // When the cache is empty and every input is a real 3-D geometry, the cache assembled from
    // the inputs' caches through manager's parent maps (RenderingMesh3D::assembleFromInputs with
    // options); otherwise nothing changes. A failure passes on and leaves the cache as it was.
    void assembleRenderingMeshCache(const std::vector<std::shared_ptr<const Geom>>& inputs, const GeomManager& manager,
                                    qnbase::Prop& options) const;
    // Replaces the cache by the source's meshes carried over by per-dimension pairs (source
    // entity, this geometry's entity, ~entity for a reversal); the first pair of an entity
    // counts. No transform is applied.
    void assembleRenderingMeshCache(const std::shared_ptr<const Geom3Real>& source,
                                    const std::vector<std::vector<std::pair<int, int>>>& maps) const;
    // The memoised edgeMaxFaceAngleSingle, keyed by (edge1, edge2, face1, face2 or ~face2
    // without flag); the direction is not part of the key. The angle is computed outside the
    // memo's lock; the first value stored for a key stays.
    double edgeMaxFaceAngleSingleCached(int edge1, int face1, int edge2, int face2, bool flag, qngeom::Direction dir,
                                        const EdgFacAdj& edgFac) const;
    // Number of memoised angles (tests and benchmarks).
    unsigned angleMemoSize() const;

protected:
    // Gives this geometry a fresh, empty angle memo; copies keep the one they share.
    void renewAngleMemo();
    // Empties the angle memo in place: every geometry that shares it sees it empty (copies
    // whose entities change with this geometry's).
    void clearAngleMemo();
    // Drops this geometry's render data and rendering meshes of every slot; copies keep theirs.
    void resetRenderCaches();
    // After an edge or face of this geometry was reversed in place: drops the caches that
    // depend on the orientation (the adjacency, the face topology records, the render caches)
    // and renews the angle memo.
    void resetOrientationCaches();
    // Whether the vertices answer getRelTol without a CAD representation; a part whose vertices
    // have tolerances only with one answers false, so that getVtxAbsTol takes gtol without
    // asking them.
    virtual bool hasVertexRelTolWithoutCadRep() const { return true; }

private:
    struct AngleMemo;

    const GeomSurf& checkedSurface(int face) const;
    // Tangent directions and scaled second fundamental form at a singular point, extrapolated
    // from pairs of samples approaching it between lo and hi.
    void ff2Singular(const qngeom::Param2d& p, const qnvec::DVec2& lo, const qnvec::DVec2& hi, qnvec::DVec3& t1,
                     qnvec::DVec3& t2, double& L, double& M, double& N) const;
    void chainProjectFac(int count, int face, const qnvec::DVec3* points, double tol, const qnvec::DVec2& start,
                         qnvec::DVec2* params, double* dist) const;
    void edgProjectFacAux(int face, const qnvec::DVec3* points, int count, const qnvec::DVec2& start, bool backward,
                          qnvec::DVec2* out) const;
    // The face's vertices, then the middle of each of its edges' polygons.
    void getFacBndPoints(int face, std::vector<qnvec::DVec3>& out) const;

    mutable std::vector<std::shared_ptr<qndatacarrier::RenderDrawGeom3D>> cachedRenderings_;
    mutable std::vector<std::shared_ptr<qngeom::RenderingMesh3D>> renderingMeshCache_;
    mutable std::shared_ptr<const qngeom::Transform> transformFromParentGeom_;
    mutable std::atomic<std::uint64_t> sizeInMemory_{0};
    std::shared_ptr<AngleMemo> edgeMaxFaceAngleCache_;
};

// Casts refusing with "Internal_geometry_error" ("Geom3Real object expected"): a 3-D geometry
// that is not virtual is a Geom3Real.
TVGEOM_API std::shared_ptr<Geom3Real> geom3real_cast(const std::shared_ptr<Geom3>& g);
TVGEOM_API std::shared_ptr<Geom3Real> geom3real_cast(const std::shared_ptr<Geom>& g);
TVGEOM_API std::shared_ptr<Geom3Real> geom3real_cast(const std::shared_ptr<GeomReal>& g);
TVGEOM_API Geom3Real& geom3real_cast(Geom& g);
TVGEOM_API const Geom3Real& geom3real_cast(const Geom& g);
TVGEOM_API std::shared_ptr<const Geom3Real> geom3real_const_ptr_cast(const std::shared_ptr<const Geom>& g);
// The real mixin of a real 3-D geometry.
inline GeomReal& geomreal_cast(Geom3Real& g) { return g; }
