// qngeom::GeomMeshImport, the partition of an imported surface mesh into faces, edge curves and
// element arrays, and qngeom::GeomImportSimpleProgress, the progress sink of the kernel's mesh import.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "array.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "runlog.h"
#include "tvboolvector.h"
#include "tvgeom_export.h"

namespace qnbase {
class Prop;
}  // namespace qnbase
namespace qnutil {
class RunInfo;
}  // namespace qnutil
class Geom3;

namespace qngeom {

// Maps a task progress t in [0, 1] onto start + (end - start) t of a run log while the run
// information is active. Neither pointer is owned; both outlive the sink.
class TVGEOM_API GeomImportSimpleProgress : public qnutil::SimpleProgress {
public:
    GeomImportSimpleProgress(qnutil::RunInfo* runInfo, qnutil::RunLog* runLog, double start, double end);
    ~GeomImportSimpleProgress() override;
    void setTaskProgress(double t) override;
    // The run log's last (absolute) progress while the run is active, else 0.
    double getTaskProgress() override;

private:
    qnutil::RunInfo* runInfo_;
    qnutil::RunLog* runLog_;
    double start_;
    double end_;
};

// Cuts a surface mesh of triangles and quadrilaterals into faces (by angle, area and
// curvature rules), orients and optionally parameterizes each face, finds the vertices and
// edge curves of the face boundaries and keeps the result as element arrays. Points are a
// 3 x n array; a quadrilateral lists its corners in tensor order (0-1-3-2 around, 1-2 a
// diagonal). Copies are independent. Failures are qnbase::Exception of file geommeshimport:
// "Mesh_to_import_is_invalid" (shapes, indices, non-finite points, domain numbers, a
// quadrilateral diagonal shared by other elements), "All_triangles_in_surface_mesh_are_singular",
// "Face_cannot_be_parameterized" (optionally with "Face"), "Internal_geometry_error", and
// the option getters' keys. A failed analyze keeps the element arrays as they were, but may
// have changed keepFace, faceOrigin and the parameterized-faces flag.
class TVGEOM_API GeomMeshImport {
public:
    template <class T>
    using Vec = qnvec::Vector<T>;
    using IntVec = Vec<int>;
    using IntVec2 = Vec<IntVec>;
    using DoubleVec = Vec<double>;
    using DoubleVec2 = Vec<DoubleVec>;

    // The working record of one triangle or one half of a quadrilateral.
    struct Triangle {
        double x[3];
        double y[3];
        double z[3];
        double u[3];
        double v[3];
        // Unit normal of (p1 - p0) x (p2 - p0); zero for a singular triangle.
        double normal[3];
        double area;
        int ptIx[3];
        // Edge k joins corners k and (k + 1) mod 3.
        int edgeIx[3];
        // The record across edge k in the same list, or -1.
        int neighIx[3];
        // The other half of a quadrilateral in the same list, or -1.
        int triQuadIx;
        int facIx;
        int up;
        int down;
        // The accepted input triangle, or the quadrilateral, the record comes from.
        int elemIx;
        bool visited;
        bool singular;
        double curv[2];
    };
    using TriList = Vec<Triangle>;

    GeomMeshImport();
    GeomMeshImport(const GeomMeshImport& other);
    GeomMeshImport& operator=(const GeomMeshImport& other);
    virtual ~GeomMeshImport();

    // Declares and completes the import options of options for space dimension sdim (2 or
    // 3), storing defaults for absent ones; with assertAll every given option must be one of
    // them ("Unknown_or_unsupported_property"). Bad values throw "Invalid_property_value".
    static void checkGeomImport(qnbase::Prop& options, int sdim, bool assertAll);

    const IntVec2& getElemVtx() const { return elemVtx_; }
    const IntVec2& getElemEdg() const { return elemEdg_; }
    const DoubleVec2& getParEdg() const { return parEdg_; }
    const IntVec& getDomEdg() const { return domEdg_; }
    const IntVec2& getElemTri() const { return elemTri_; }
    const DoubleVec2& getParTri() const { return parTri_; }
    const IntVec& getDomTri() const { return domTri_; }
    const IntVec2& getUdTri() const { return udTri_; }
    const IntVec2& getElemQuad() const { return elemQuad_; }
    const DoubleVec2& getParQuad() const { return parQuad_; }
    const IntVec& getDomQuad() const { return domQuad_; }
    const IntVec2& getUdQuad() const { return udQuad_; }

protected:
    using Groups = Vec<TriList>;
    using EdgeList = Vec<std::pair<int, int>>;

    bool hasParameterizedFaces() const { return parameterizedFaces_; }

    // Partitions the mesh and fills every element array. keepFace holds one flag per input
    // domain (empty: all partitioned) and one per face on return; faceOrigin receives the
    // group or face each face beyond the initial numbers was cut from (cleared first).
    void analyze(const Array<double, 2>& points, const Array<int, 2>& triangles, const IntVec& triDomains,
                 const DoubleVec2& triParams, const IntVec2& triUpDown, const Array<double, 2>& triCurv,
                 const Array<int, 2>& quads, const IntVec& quadDomains, const DoubleVec2& quadParams,
                 const IntVec2& quadUpDown, const Array<double, 2>& quadCurv, qnvec::TvBoolVector& keepFace,
                 std::map<int, int>& faceOrigin, const qnbase::Prop& options, qnutil::RunInfo& runInfo,
                 qnutil::RunLog& runLog, double progressStart, double progressEnd);
    // Drops repeated triangles (any corner order) and their domain numbers, then partitions
    // the mesh when the option "creategeom" is 1, else stores it as mesh data.
    void createMeshData(const Array<double, 2>& points, Array<int, 2>& triangles, IntVec& domains,
                        const qnbase::Prop& options, qnutil::RunInfo& runInfo, qnutil::RunLog& runLog,
                        double progressEnd);
    // Partitions the mesh and has the native kernel build one geometry, appended to result.
    void createGeoms(const Array<double, 2>& points, Array<int, 2> triangles, const qnbase::Prop& options,
                     qnutil::RunInfo& runInfo, qnutil::RunLog& runLog, double progressStart, double progressEnd,
                     std::vector<std::shared_ptr<Geom3>>& result);

    void determineFace(TriList& records, int seed, int faceNo, double neighLimit, double seedLimit, double extrLimit,
                       double curvLimit, bool planar, bool extruded, bool curved, double& area, IntVec& faceList);
    void orientFace(TriList& records);
    bool checkNeighOrientation(int h, int k, int o, const TriList& records) const;
    void swapOrientation(int index, TriList& records);
    void updateTriFromFacIx(int nFaces, Groups& groups, IntVec& seeds);
    // Diagnostic: one line on standard output.
    void printTriInfo(const Triangle& t) const;

    bool mergeSmallFaces(Groups& groups, const Array<double, 2>& points, const EdgeList& edgeList, double totalArea,
                         double cleanup, double neighLimit, bool paramsGiven, int faceParam,
                         qnvec::TvBoolVector& keepFace, IntVec& faceMap);
    bool mergeSmallFace(int face, std::map<int, IntVec>& faceRecords, TriList& records, DoubleVec& faceAreas,
                        const Array<double, 2>& points, const EdgeList& edgeList, double limit, bool paramsGiven,
                        int faceParam);
    void calcAvgFaceNormal(const TriList& records, qnvec::DVec3& centre, qnvec::DVec3& normal) const;
    bool parameterizableFaceAux(const IntVec& list, int seed, const TriList& records, qnvec::DVec3& origin,
                                qnvec::DVec3& direction) const;
    bool parameterizableFace(int seed, const TriList& records, qnvec::DVec3& origin, qnvec::DVec3& direction) const;
    void parameterizeFaceAux(const IntVec& list, TriList& records, const qnvec::DVec3& origin,
                             const qnvec::DVec3& direction);
    void parameterizeFace(TriList& records, const qnvec::DVec3& origin, const qnvec::DVec3& direction);

private:
    // Vertices, edge curves and element arrays of the faces in groups (one list per face).
    void buildBoundary(Groups& groups, const Array<double, 2>& points, const EdgeList& edgeList,
                       const Vec<char>& openPoint, double cornerLimit, bool orientParams, int nTriangles, int nQuads);

    bool parameterizedFaces_;
    IntVec2 elemVtx_;
    IntVec2 elemEdg_;
    DoubleVec2 parEdg_;
    IntVec domEdg_;
    IntVec2 elemTri_;
    DoubleVec2 parTri_;
    IntVec domTri_;
    IntVec2 udTri_;
    IntVec2 elemQuad_;
    DoubleVec2 parQuad_;
    IntVec domQuad_;
    IntVec2 udQuad_;
};

}  // namespace qngeom
