// Geom3Real: answers through the entity objects, the caches, the face-angle memo and the casts.
#include "geom3real.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "box.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3edg.h"
#include "geom3fac.h"
#include "geom3vtx.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "geomutil.h"
#include "hashutil.h"
#include "transform.h"

namespace {

[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

[[noreturn]] void realExpected() { QN_THROW("Internal_geometry_error", "Geom3Real object expected"); }

}  // namespace

// The face-angle memo: four-int keys, one double each, under a lock of its own.
struct Geom3Real::AngleMemo {
    AngleMemo() : map(4, 10000000, 16, true, false) { map.setSortKeys(false); }
    QnIntHashMap<double> map;
    // A plain lock: a memo hit costs little more than the bare lookup.
    std::mutex lock;
};

Geom3Real::Geom3Real() : edgeMaxFaceAngleCache_(std::make_shared<AngleMemo>()) {}
Geom3Real::Geom3Real(int type) : Geom3(type), edgeMaxFaceAngleCache_(std::make_shared<AngleMemo>()) {}
Geom3Real::Geom3Real(int type, double gtol)
    : Geom3(type, gtol), edgeMaxFaceAngleCache_(std::make_shared<AngleMemo>()) {}

Geom3Real::Geom3Real(const Geom3Real& other)
    : Geom3(other),
      GeomReal(other),
      cachedRenderings_(other.cachedRenderings_),
      renderingMeshCache_(other.renderingMeshCache_),
      transformFromParentGeom_(other.transformFromParentGeom_),
      sizeInMemory_(other.sizeInMemory_.load()),
      edgeMaxFaceAngleCache_(other.edgeMaxFaceAngleCache_) {}

Geom3Real& Geom3Real::operator=(const Geom3Real& other) {
    if (this == &other) return *this;
    Geom3::operator=(other);
    GeomReal::operator=(other);
    cachedRenderings_ = other.cachedRenderings_;
    renderingMeshCache_ = other.renderingMeshCache_;
    transformFromParentGeom_ = other.transformFromParentGeom_;
    sizeInMemory_.store(other.sizeInMemory_.load());
    edgeMaxFaceAngleCache_ = other.edgeMaxFaceAngleCache_;
    return *this;
}

Geom3Real::~Geom3Real() = default;

bool Geom3Real::isEntityLinear(int dim, int ent) const {
    const double tol = 100.0 * getGTol();
    if (dim == 2) return getFac(ent).getSurfaceRef().isLinear(tol);
    if (dim != 1) return true;
    if (std::shared_ptr<GeomCurve3> curve = getEdgeCurve(ent)) return curve->isLinear(tol);
    EdgAdjFac faces;
    getEdgAdjFac(ent, faces);
    if (faces.size() < 2) return false;
    for (const auto& [f, value] : faces)
        if (!getFac(f).getSurfaceRef().isLinear(tol)) return false;
    return true;
}

const std::shared_ptr<EdgePolygon>& Geom3Real::getEdgePolygon(int edge, bool inParallel) const {
    return getEdg(edge).ensureEdgePolygon(getResTol(), getGScale(BOX0), inParallel);
}

void Geom3Real::computeEdgePolygons() const {
    getGScale(BOX0);
    Geom::computeEdgePolygons();
}

void Geom3Real::getVtxCoord(Array<double, 2>& coords) const {
    const int n = getNumVtx();
    coords.resize(3, n);
    for (int v = 0; v < n; ++v) {
        const Geom3Vtx& vtx = getVtx(v);
        for (int k = 0; k < 3; ++k) coords(k, v) = vtx.getCoord(k);
    }
}

bool Geom3Real::isVirtual(int, int) const { return false; }
bool Geom3Real::isVirtual() const { return false; }
bool Geom3Real::hasCadRep() const { return false; }

std::uint64_t Geom3Real::getSizeInMemory() const {
    const std::uint64_t known = sizeInMemory_.load(std::memory_order_acquire);
    if (known != 0) return known;
    std::uint64_t size = Geom::getSizeInMemory();
    for (int f = 0; f < getNumFac(); ++f) size += getFac(f).getSurfaceRef().getSizeInMemory();
    for (int e = 0; e < getNumEdg(); ++e)
        if (std::shared_ptr<GeomCurve3> curve = getEdgeCurve(e)) size += curve->getSizeInMemory();
    std::uint64_t expected = 0;
    sizeInMemory_.compare_exchange_strong(expected, size, std::memory_order_acq_rel);
    return sizeInMemory_.load(std::memory_order_acquire);
}

namespace {

// The edge's curve, or its approximating curve (tolerance 1e-6 x gScale) without one.
std::shared_ptr<GeomCurve3> curveOrApprox(const Geom3Real& g, int edge) {
    if (std::shared_ptr<GeomCurve3> curve = g.getEdgeCurve(edge)) return curve;
    return g.getEdg(edge).getApproxCurve(1e-6, g.getGScale(GeomMesh::BOX0));
}

}  // namespace

std::vector<int> Geom3Real::isEdgeCircular() const {
    std::vector<int> out(static_cast<std::size_t>(getNumEdg()), 0);
    for (int e = 0; e < getNumEdg(); ++e)
        if (curveOrApprox(*this, e)->getCircularData(qngeom::getCircularEdgeRelTol())) out[static_cast<std::size_t>(e)] = 1;
    return out;
}

void Geom3Real::getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const {
    const int n = getNumVtx();
    if (static_cast<int>(v.size()) != n) v.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = {getVtx(i).isIsolated(), getVtx(i).getDomain()};
}

int Geom3Real::getEdgCrvSense(int edge) const { return getEdg(edge).getSense(); }

int Geom3Real::getBndMfdSense(int face) const { return getFac(face).getSense(); }

void Geom3Real::orientBnd(qnbase::Prop& prop) {
    orientBndAux(prop);
    resetAdjCache();
}

bool Geom3Real::getCachedRendering(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>&, std::vector<std::vector<int>>&,
                                   int, bool) const {
    unsupported();
}
void Geom3Real::setCachedRendering(int, bool, const std::shared_ptr<qndatacarrier::RenderDrawGeom3D>&) const {
    unsupported();
}
void Geom3Real::updateRenderingMeshCache(int, bool, const qndatacarrier::RenderDrawGeom3D&,
                                         const std::vector<std::vector<int>>&) const {
    unsupported();
}
void Geom3Real::getRenderDrawGeomFromRenderingMeshCache(qndatacarrier::RenderDrawGeom*, int, bool) const {
    unsupported();
}
void Geom3Real::assembleRenderingMeshCache(const std::vector<std::shared_ptr<const Geom>>&, const GeomManager&,
                                           qnbase::Prop&) const {
    unsupported();
}
void Geom3Real::assembleRenderingMeshCache(const std::shared_ptr<const Geom3Real>&,
                                           const std::vector<std::vector<std::pair<int, int>>>&) const {
    unsupported();
}

void Geom3Real::computeEdgePolygon(int edge) const {
    getEdg(edge).ensureEdgePolygon(getResTol(), getGScale(BOX0), true);
}

bool Geom3Real::isParallelEdgeEvalBuggy(int) const { return false; }

void Geom3Real::getVtxCoord(Array<double, 1>& out, int vertex) const {
    const Geom3Vtx& vtx = getVtx(vertex);
    out.resize(3);
    for (int k = 0; k < 3; ++k) out(k) = vtx.getCoord(k);
}

int Geom3Real::getEdgNumMeshResPoints(int edge) const { return getEdg(edge).getNumMeshResPoints(); }

std::shared_ptr<GeomSurf> Geom3Real::getFacMfd(int face) const {
    std::shared_ptr<GeomSurf> surf;
    getFac(face).getSurface(surf);
    return surf;
}

std::shared_ptr<qngeom::Box> Geom3Real::getFacBox(int face) const {
    std::shared_ptr<qngeom::Box> parBox;
    const Geom3Fac& fac = getFac(face);
    fac.getParBox(parBox);
    return fac.getSurfaceRef().getCoordBoxFromParBox(*parBox);
}

void Geom3Real::getFacParBox(Array<double, 2>& out, int face) const {
    if (face < 0 || face >= getNumFac()) QN_THROW("Face_index_not_valid", "Face", face);
    std::shared_ptr<qngeom::Box> parBox;
    getFac(face).getParBox(parBox);
    if (!parBox || parBox->getSdim() < 2) QN_THROW("Internal_geometry_error", "Empty parameter box");
    out.resize(2, 2);
    for (int k = 0; k < 2; ++k) {
        out(0, k) = parBox->getMinCoord(k);
        out(1, k) = parBox->getMaxCoord(k);
    }
}

std::shared_ptr<CircularEdgeData> Geom3Real::getCircularData(int edge, double relTol) const {
    return curveOrApprox(*this, edge)->getCircularData(relTol);
}

std::vector<int> Geom3Real::getEdgeSpannedDimension() const {
    std::vector<int> out(static_cast<std::size_t>(getNumEdg()), 0);
    for (int e = 0; e < getNumEdg(); ++e) out[static_cast<std::size_t>(e)] = curveOrApprox(*this, e)->getSpannedDimension(1e-6);
    return out;
}

void Geom3Real::getRealToVirtualMap(const std::vector<std::vector<int>>&, std::vector<std::vector<int>>& virt) const {
    virt.assign(4, {});
    for (int d = 0; d < 4; ++d) {
        const int n = getNumEnt(d);
        virt[static_cast<std::size_t>(d)].resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) virt[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)] = i;
    }
}

std::shared_ptr<Geom3> Geom3Real::convertToTavrel() const {
    std::shared_ptr<Geom> copy = duplicate();
    std::shared_ptr<Geom3Real> real = geom3real_cast(copy);
    real->setIdentityAssocHistory(false);
    return real;
}

void Geom3Real::getSurfacesForFace(int face, std::vector<std::shared_ptr<GeomSurf>>& out) const {
    out.clear();
    out.push_back(getFacMfd(face));
}

void Geom3Real::faceEval(int, double, double, int, qnvec::DVec3*, qnvec::DVec3*, qnvec::DVec3*, qnvec::DVec3*,
                         qnvec::DVec3*, qnvec::DVec3*) const {
    unsupported();
}
void Geom3Real::faceDeriv(const std::vector<int>&, const Array<double, 2>&, int, Array<double, 3>&) const {
    unsupported();
}
void Geom3Real::evalCoordFac(const qngeom::Param2d&, qnvec::DVec3&) const { unsupported(); }
void Geom3Real::faceNormal(int, const std::vector<qngeom::Param2d>&, std::vector<qnvec::DVec3>&) const {
    unsupported();
}
void Geom3Real::faceNormal(int, const qngeom::Param2d&, qnvec::DVec3&, bool) const { unsupported(); }
void Geom3Real::getFacNormalInVtx(int, int, qnvec::DVec3&) const { unsupported(); }
void Geom3Real::evalNormal(const std::vector<int>&, const Array<double, 2>&, Array<double, 2>&) const {
    unsupported();
}
void Geom3Real::faceFF2(const std::vector<int>&, const Array<double, 2>&, Array<double, 3>&, Array<double, 3>&) const {
    unsupported();
}
double Geom3Real::pointProjectFac(int, const qngeom::Param2d&, const qnvec::DVec3&, qngeom::Param2d&) const {
    unsupported();
}
void Geom3Real::edgProjectFac(int, const std::vector<qnvec::DVec3>&, bool, bool, const qnvec::DVec2&,
                              const qnvec::DVec2&, std::vector<qnvec::DVec2>&) const {
    unsupported();
}
void Geom3Real::edgProjectFac(int, const std::vector<qnvec::DVec3>&, std::vector<qngeom::Param2d>&) const {
    unsupported();
}
void Geom3Real::graphProjectFac(int, const std::vector<qnvec::DVec3>&, const std::vector<qnvec::SmallSet<int, 8>>&,
                                std::vector<qngeom::Param2d>&, std::vector<qnvec::DVec3>&) const {
    unsupported();
}
bool Geom3Real::isSingularFac(const qngeom::Param2d&) const { unsupported(); }
bool Geom3Real::isSingularFac(int) const { unsupported(); }
qngeom::SingularVertexType Geom3Real::singularParamFac(const qngeom::Param2d&) const { unsupported(); }
std::shared_ptr<qngeom::FaceShapeData> Geom3Real::getFaceShapeData(int, qnvec::DVec3&, int) const { unsupported(); }
Array<double, 2> Geom3Real::faceParallelWorkPlane(int, const std::string&, bool) const { unsupported(); }
Array<double, 2> Geom3Real::planarEdgeWorkPlane(int, bool) const { unsupported(); }
bool Geom3Real::getWorkPlaneFromCircularEdge(int, Array<double, 2>&, bool) const { unsupported(); }
Array<double, 2> Geom3Real::edgeFaceWorkPlane(int, int, int, bool) const { unsupported(); }

void Geom3Real::partitionEdgeFromParamReal(int edge, const std::vector<double>& parameters, bool flag,
                                           std::vector<int>& newVertices, std::vector<int>& newEdges) {
    partitionEdgeFromParam(edge, parameters, flag, newVertices, newEdges);
}

void Geom3Real::makeManifoldBodies(std::vector<std::shared_ptr<Geom3>>&) const { unsupported(); }

void Geom3Real::generateRenderDrawGeom(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>&, bool,
                                       const std::vector<std::vector<int>>&, int) const {
    unsupported();
}

std::shared_ptr<GeomCurve3> Geom3Real::getEdgeCurve(int edge) const {
    std::shared_ptr<GeomCurve3> curve;
    getEdg(edge).getCurve(curve);
    return curve;
}

double Geom3Real::getVtxAbsTol(int vertex, double scale) const {
    const Geom3Vtx& vtx = getVtx(vertex);
    if (hasCadRep()) return vtx.getAbsTol();
    double rel = std::numeric_limits<double>::quiet_NaN();
    try {
        rel = vtx.getRelTol();
    } catch (const qnbase::Exception&) {
        // A vertex without a tolerance of its own takes gtol.
    }
    if (std::isnan(rel)) rel = getGTol();
    return rel * scale;
}

void Geom3Real::setTransformFromParentGeom(const qngeom::Transform& t) const {
    transformFromParentGeom_ = std::make_shared<const qngeom::Transform>(t);
}

double Geom3Real::edgeMaxFaceAngleSingleCached(int edge1, int face1, int edge2, int face2, bool flag,
                                               qngeom::Direction dir, const EdgFacAdj& edgFac) const {
    // The memo is replaced only while no other thread reads this geometry.
    AngleMemo* memo = edgeMaxFaceAngleCache_.get();
    int key[4] = {edge1, edge2, face1, flag ? face2 : ~face2};
    {
        std::lock_guard<std::mutex> guard(memo->lock);
        if (const double* v = memo->map.find(key)) return *v;
    }
    const double angle = edgeMaxFaceAngleSingle(edge1, face1, edge2, face2, flag, dir, edgFac);
    std::lock_guard<std::mutex> guard(memo->lock);
    memo->map.insert(key, &angle);
    return angle;
}

unsigned Geom3Real::angleMemoSize() const {
    std::lock_guard<std::mutex> guard(edgeMaxFaceAngleCache_->lock);
    return edgeMaxFaceAngleCache_->map.getNInserted();
}

void Geom3Real::renewAngleMemo() { edgeMaxFaceAngleCache_ = std::make_shared<AngleMemo>(); }

std::shared_ptr<Geom3Real> geom3real_cast(const std::shared_ptr<Geom3>& g) {
    if (!g || g->isVirtual()) realExpected();
    auto out = std::dynamic_pointer_cast<Geom3Real>(g);
    if (!out) realExpected();
    return out;
}

std::shared_ptr<Geom3Real> geom3real_cast(const std::shared_ptr<Geom>& g) {
    if (!g || g->getSdim() != 3 || g->isVirtual()) realExpected();
    auto out = std::dynamic_pointer_cast<Geom3Real>(g);
    if (!out) realExpected();
    return out;
}

std::shared_ptr<Geom3Real> geom3real_cast(const std::shared_ptr<GeomReal>& g) {
    if (!g || g->geomReal().getSdim() != 3) realExpected();
    auto out = std::dynamic_pointer_cast<Geom3Real>(g);
    if (!out) realExpected();
    return out;
}

Geom3Real& geom3real_cast(Geom& g) {
    if (g.getSdim() != 3 || g.isVirtual()) realExpected();
    auto* out = dynamic_cast<Geom3Real*>(&g);
    if (!out) realExpected();
    return *out;
}

const Geom3Real& geom3real_cast(const Geom& g) { return geom3real_cast(const_cast<Geom&>(g)); }

std::shared_ptr<const Geom3Real> geom3real_const_ptr_cast(const std::shared_ptr<const Geom>& g) {
    if (!g || g->getSdim() != 3 || g->isVirtual()) realExpected();
    auto out = std::dynamic_pointer_cast<const Geom3Real>(g);
    if (!out) realExpected();
    return out;
}
