// ITavrelGeomUtil: the interface of the native geometry kernel, and its accessor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

namespace qnbase {
class Prop;
class Serializable;
} // namespace qnbase
namespace qnutil {
class RunInfo;
class SimpleProgress;
} // namespace qnutil
class Geom;
class Geom2;
class Geom3;
class Geom2Part;
class GeomMfd;
class GeomCurve2;
class GeomCurve3;
class ImportedSurfaceMesh;
struct LinearEntityData;

// The native geometry kernel, implemented by the library tvtavrelgeom, which installs its
// instance when it initialises and clears it in its finaliser. In every operation the first
// argument is the result, a shared pointer that the kernel fills. Slots that nothing here
// calls keep their places as reservedNN; kernel failures pass through as qnbase::Exception.
class TVGEOM_API ITavrelGeomUtil {
public:
    ITavrelGeomUtil() = default;
    ITavrelGeomUtil(const ITavrelGeomUtil&) = default;
    ITavrelGeomUtil& operator=(const ITavrelGeomUtil&) = default;
    virtual ~ITavrelGeomUtil();

    virtual void reserved01() = 0;
    // A new empty 2-D object of type k (0 points, 1 curves, 2 a solid) per call, the DXF
    // import's target of a layer's split.
    virtual void getDxfObject(std::shared_ptr<Geom2>& out, int k) = 0;
    virtual void createEmptyPart2(std::shared_ptr<Geom2Part>& out) = 0;
    virtual void createEmptyPart(std::shared_ptr<Geom>& out, int sdim) = 0;
    // objDim 0 points, 1 curves, 2 a region; the arrays each with their number of values, a
    // two-row table (vtx: x then y; edgeVtx: starts then ends; edgePar: start then end
    // parameters; edgeUpDown: up then down domains) its first row followed by its second.
    virtual void createPart2FromDxf(std::shared_ptr<Geom>& out, int objDim, bool flag, const double* vtxCoords,
                                    int nVtxCoords, const int* vtxDomain, int nVtxDomain, const int* edgeVtx,
                                    int nEdgeVtx, const double* edgePar, int nEdgePar, const int* edgeCurve,
                                    int nEdgeCurve, const int* edgeUpDown, int nEdgeUpDown,
                                    const std::vector<std::shared_ptr<GeomCurve2>>& curves, double tol) = 0;
    virtual void reserved06() = 0;
    virtual void reserved07() = 0;
    virtual void createGeomFromMesh(std::shared_ptr<Geom3>& out, const ImportedSurfaceMesh& mesh, bool flag,
                                    qnutil::SimpleProgress& progress) = 0;
    virtual void reserved09() = 0;
    virtual void csg(std::shared_ptr<Geom>& out, std::vector<std::shared_ptr<Geom>>& inputs, int sdim, bool flag,
                     qnbase::Prop& inProps, qnbase::Prop& outProps, qnutil::RunInfo& runInfo) = 0;
    // Changes geom in place.
    virtual void selfCsg(std::shared_ptr<Geom>& geom, qnbase::Prop& outList, qnbase::Prop& opts,
                         qnbase::Prop& freshOutList, qnutil::RunInfo& runInfo) = 0;
    virtual void createManifold(std::shared_ptr<GeomMfd>& out, const std::shared_ptr<qnbase::Serializable>& native) = 0;
    virtual void approxArcLengthSplineCurve2(std::shared_ptr<GeomCurve2>& out, const GeomCurve2& curve, double t0,
                                             double t1, int n, double tol, bool flag) = 0;
    virtual void approxArcLengthSplineCurve3(std::shared_ptr<GeomCurve3>& out, const GeomCurve3& curve, double t0,
                                             double t1, int n, double tol, bool flag) = 0;
    virtual void reserved15() = 0;
    // A rational Bezier curve of the given degree (1 to 25): degree + 1 control x, y and
    // weights.
    virtual void createBezierCurve2(std::shared_ptr<GeomCurve2>& out, int degree, const double* x, const double* y,
                                    const double* w) = 0;
    virtual void reserved17() = 0;
    virtual void reserved18() = 0;
    // ctrl: one control point (x, y, z, weight) per row.
    virtual void createBezierGeom(std::shared_ptr<Geom3>& out, int degree, const Array<double, 2>& ctrl) = 0;
    virtual void reserved20() = 0;
    virtual void reserved21() = 0;
    virtual void reserved22() = 0;
    virtual void reserved23() = 0;
    // A clamped B-spline curve: nKnots knots, nKnots - degree - 1 control points as x, y pairs.
    virtual void createBSplineCurve2(std::shared_ptr<GeomCurve2>& out, int degree, int nKnots, const double* knots,
                                     const double* ctrl, bool flag) = 0;
    virtual void reserved25() = 0;
    virtual void reserved26() = 0;
    // The same in space: control points as x, y, z triples.
    virtual void createBSplineCurve3(std::shared_ptr<GeomCurve3>& out, int degree, int nKnots, const double* knots,
                                     const double* ctrl, bool flag) = 0;
    virtual void reserved28() = 0;
    virtual void reserved29() = 0;
    virtual void reserved30() = 0;
    virtual void reserved31() = 0;
    virtual void reserved32() = 0;
    virtual void createRectangle(std::shared_ptr<Geom2>& out, int objDim, const std::string& rep, double xMin,
                                 double xMax, double yMin, double yMax) = 0;
    virtual void createEllipse(std::shared_ptr<Geom2>& out, int objDim, const std::string& rep, double cx, double cy,
                               double a, double b, double angle) = 0;
    virtual void reserved35() = 0;
    virtual void reserved36() = 0;
    virtual void reserved37() = 0;
    virtual void reserved38() = 0;
    virtual void reserved39() = 0;
    virtual void reserved40() = 0;
    // The unit sphere at the origin.
    virtual void createSphere(std::shared_ptr<Geom3>& out, int objDim, const std::string& rep) = 0;
    virtual void reserved42() = 0;
    virtual void reserved43() = 0;
    virtual void reserved44() = 0;
    // box: sdim x 2 (lower corner, extent); out is a 2-D or a 3-D curve object by the box's
    // row count.
    virtual void createLine(std::shared_ptr<Geom>& out, const Array<double, 2>& box, const LinearEntityData& line) = 0;
    // opts holds "wrkpln", the work plane.
    virtual void embed(std::shared_ptr<Geom3>& out, const std::shared_ptr<const Geom>& geom2, qnbase::Prop& opts) = 0;
    // geom is replaced by the result.
    virtual int extrude(std::shared_ptr<Geom3>& geom, qnbase::Prop& opts, bool flag) = 0;
    virtual void revolve(std::shared_ptr<Geom3>& geom, qnbase::Prop& inProps, qnbase::Prop& outProps, bool flag) = 0;

protected:
    // For the implementing library only: fills and empties the held instance.
    static void install(std::shared_ptr<ITavrelGeomUtil> instance);
    static void clear();

private:
    friend TVGEOM_API ITavrelGeomUtil& tavrelGeomUtil();
    static std::shared_ptr<ITavrelGeomUtil> theTavrelGeomUtil;
};

// The installed kernel; throws "Internal_geometry_error" with the detail "TavrelGeomUtil not
// available" and the parameter "hint", which names the initialiser initializeTavrelGeom (file
// itavrelgeomutil), when none is. Read without a lock after start-up.
TVGEOM_API ITavrelGeomUtil& tavrelGeomUtil();
