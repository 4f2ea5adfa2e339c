// Geom3Real: answers through the entity objects, the caches, the face-angle memo and the casts.
#include "geom3real.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "box.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3edg.h"
#include "geom3fac.h"
#include "geom3vtx.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "geomutil.h"
#include "hashutil.h"
#include "qnarray.h"
#include "renderdrawgeom.h"
#include "renderingmesh3d.h"
#include "tavrelassert.h"
#include "transform.h"
#include "tvboolvector.h"

namespace {

[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

[[noreturn]] void realExpected() { QN_THROW("Internal_geometry_error", "Geom3Real object expected"); }

}  // namespace

// The face-angle memo: four-int keys, one double each, under a lock of its own.
struct Geom3Real::AngleMemo {
    // The memo is split by key over shards with a plain lock each: a memo hit costs little
    // more than the bare lookup, and threads asking about different edges rarely meet on one
    // lock (a single lock made a team slower than one thread on a warm memo).
    // A shard's table is made by its first insertion, so that a geometry that never asks for
    // an angle pays for no tables.
    struct Shard {
        // A shard without a table answers null, as for a key it does not hold. The caller holds
        // the shard's lock, here and in insert, since neither takes it.
        const double* find(int key[4]) const { return map ? map->find(key) : nullptr; }
        void insert(int key[4], const double* angle) {
            if (!map) {
                map.emplace(4, 10000000, 2, true, false);
                map->setSortKeys(false);
            }
            map->insert(key, angle);
        }
        // Empty until the first insertion and again after clearAngleMemo; angleMemoSize skips a
        // shard in that state.
        std::optional<QnIntHashMap<double>> map;
        std::mutex lock;
    };
    static constexpr unsigned kShards = 64;

    // Multiplies each int by its own odd constant, so that swapping two ints of a key changes the
    // hash, and folds the high bits down because the remainder by 64 keeps only the low six. Key
    // {1, 0, 0, 0} gives h = 0x9E3779B1; its low six bits 0x31 xor 0x2E from the shifted value
    // give shard 31. The casts to unsigned make the products wrap, also for the negative ints that
    // a complemented face puts in a key.
    Shard& shardOf(const int key[4]) {
        std::uint32_t h = static_cast<std::uint32_t>(key[0]) * 0x9E3779B1u;
        h ^= static_cast<std::uint32_t>(key[1]) * 0x85EBCA77u;
        h ^= static_cast<std::uint32_t>(key[2]) * 0xC2B2AE3Du;
        h ^= static_cast<std::uint32_t>(key[3]) * 0x27D4EB2Fu;
        return shards[(h ^ (h >> 15)) % kShards];
    }

    Shard shards[kShards];
};

// Every constructor leaves a memo in place, its own or a shared one, so the methods below use the
// pointer without a null test.
Geom3Real::Geom3Real() : edgeMaxFaceAngleCache_(std::make_shared<AngleMemo>()) {}
Geom3Real::Geom3Real(int type) : Geom3(type), edgeMaxFaceAngleCache_(std::make_shared<AngleMemo>()) {}
Geom3Real::Geom3Real(int type, double gtol)
    : Geom3(type, gtol), edgeMaxFaceAngleCache_(std::make_shared<AngleMemo>()) {}

// A copy shares the cached drawings, the meshes and the angle memo with its source through the
// pointers; only the vectors holding them are its own. An angle stored through one geometry is
// therefore found by the other until one of them calls renewAngleMemo. The size is an atomic,
// which cannot be copied, hence the explicit load.
Geom3Real::Geom3Real(const Geom3Real& other)
    : Geom3(other),
      GeomReal(other),
      cachedRenderings_(other.cachedRenderings_),
      renderingMeshCache_(other.renderingMeshCache_),
      transformFromParentGeom_(other.transformFromParentGeom_),
      sizeInMemory_(other.sizeInMemory_.load()),
      edgeMaxFaceAngleCache_(other.edgeMaxFaceAngleCache_) {}

// Written out by hand like the copy constructor: a new member has to be added to both, or
// assignment and copying give different results.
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

// Only faces and edges can be non-linear; any other dimension answers true. An edge without a
// curve is judged by its faces: it is linear if at least two adjoin it and every one of their
// surfaces is linear.
bool Geom3Real::isEntityLinear(int dim, int ent) const {
    // The same 100 x gtol decides what is a plane in getFaceShapeData and faceParallelWorkPlane,
    // so the three agree; change them together.
    const double tol = 100.0 * getGTol();
    if (dim == 2) return getFac(ent).getSurfaceRef().isLinear(tol);
    if (dim != 1) return true;
    if (std::shared_ptr<GeomCurve3> curve = getEdgeCurve(ent)) return curve->isLinear(tol);
    EdgAdjFac faces;
    getEdgAdjFac(ent, faces);
    // With one face or none there is no second surface to fix the edge's shape, so even an edge on
    // a plane is not called linear.
    if (faces.size() < 2) return false;
    for (const auto& [f, value] : faces)
        if (!getFac(f).getSurfaceRef().isLinear(tol)) return false;
    return true;
}

const std::shared_ptr<EdgePolygon>& Geom3Real::getEdgePolygon(int edge, bool inParallel) const {
    return getEdg(edge).ensureEdgePolygon(getResTol(), getGScale(BOX0), inParallel);
}

// Column e holds the parameter interval of edge e: 0 in row 0 and the polygon's total arc length
// in row 1, so an edge of length 2.5 gives (0, 2.5). A length already known is read directly;
// otherwise the polygon is built first.
void Geom3Real::getEdgParam(Array<double, 2>& params) const {
    const int n = getNumEdg();
    params.resize(2, n);
    // The tolerance and scale of the polygons still to be built, asked for at the first one.
    double tol = 0.0, scale = 0.0;
    bool asked = false;
    // The edges lie apart in memory: each is asked for a few edges ahead of its turn. An edge
    // that cannot be had fails at its turn, after the polygons before it are built.
    constexpr int ahead = 8;
    for (int e = 0; e < n; ++e) {
        if (e + ahead < n) {
            try {
                getEdg(e + ahead).prefetchBuiltPolygonLength();
            } catch (...) {
            }
        }
        const Geom3Edg& edg = getEdg(e);
        params(0, e) = 0.0;
        // Stays 0 if no polygon comes back, which gives the edge an empty interval.
        double len = 0.0;
        if (!edg.getBuiltPolygonLength(len)) {
            if (!asked) {
                tol = getResTol();
                scale = getGScale(BOX0);
                asked = true;
            }
            const std::shared_ptr<EdgePolygon>& poly = edg.ensureEdgePolygon(tol, scale, false);
            if (poly) {
                if (!poly->isValid()) poly->checkError();
                len = poly->getTotArcLen();
            }
        }
        params(1, e) = len;
    }
}

void Geom3Real::computeEdgePolygons() const {
    // The result is dropped: the call is made for what it leaves behind before the base class goes
    // over the edges.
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
// A true answer makes getVtxAbsTol take the vertex's absolute tolerance and lets
// getCachedRendering drop a mesh that lacks too many faces.
bool Geom3Real::hasCadRep() const { return false; }

// Sums the base size and those of the surfaces and the edge curves once and keeps the total. Zero
// stands for not yet computed, so a total of zero would be computed again at each call.
std::uint64_t Geom3Real::getSizeInMemory() const {
    const std::uint64_t known = sizeInMemory_.load(std::memory_order_acquire);
    if (known != 0) return known;
    std::uint64_t size = Geom::getSizeInMemory();
    for (int f = 0; f < getNumFac(); ++f) size += getFac(f).getSurfaceRef().getSizeInMemory();
    for (int e = 0; e < getNumEdg(); ++e)
        if (std::shared_ptr<GeomCurve3> curve = getEdgeCurve(e)) size += curve->getSizeInMemory();
    std::uint64_t expected = 0;
    // Threads may compute the size at the same time. Only the first one replaces the zero; the
    // others fail the exchange and return the stored value through the load below, so all callers
    // get the same number.
    sizeInMemory_.compare_exchange_strong(expected, size, std::memory_order_acq_rel);
    return sizeInMemory_.load(std::memory_order_acquire);
}

namespace {

// The edge's curve, or its approximating curve (tolerance 1e-6 x gScale) without one.
std::shared_ptr<GeomCurve3> curveOrApprox(const Geom3Real& g, int edge) {
    if (std::shared_ptr<GeomCurve3> curve = g.getEdgeCurve(edge)) return curve;
    return g.getEdg(edge).getApproxCurve(1e-6, g.getGScale(GeomMesh::BOX0));
}

// As curveOrApprox, with the edge's parameter interval: the edge's own on its curve, the whole
// range of an approximating curve.
std::shared_ptr<GeomCurve3> curveOverEdge(const Geom3Real& g, int edge, double& t0, double& t1) {
    if (std::shared_ptr<GeomCurve3> curve = g.getEdgeCurve(edge)) {
        t0 = g.getEdg(edge).getStartParam();
        t1 = g.getEdg(edge).getEndParam();
        return curve;
    }
    std::shared_ptr<GeomCurve3> approx = curveOrApprox(g, edge);
    t0 = approx->getParMin(0);
    t1 = approx->getParMax(0);
    return approx;
}

}  // namespace

// One int per edge, 1 if circular and 0 if not. The tolerance is the one
// getWorkPlaneFromCircularEdge tests with, so an edge marked 0 here gets no work plane there.
std::vector<int> Geom3Real::isEdgeCircular() const {
    std::vector<int> out(static_cast<std::size_t>(getNumEdg()), 0);
    for (int e = 0; e < getNumEdg(); ++e)
        if (curveOrApprox(*this, e)->getCircularData(qngeom::getCircularEdgeRelTol())) out[static_cast<std::size_t>(e)] = 1;
    return out;
}

void Geom3Real::getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const {
    const int n = getNumVtx();
    // Every entry is overwritten below, so a vector that already has the right length is reused as
    // it is.
    if (static_cast<int>(v.size()) != n) v.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = {getVtx(i).isIsolated(), getVtx(i).getDomain()};
}

int Geom3Real::getEdgCrvSense(int edge) const { return getEdg(edge).getSense(); }

int Geom3Real::getBndMfdSense(int face) const { return getFac(face).getSense(); }

void Geom3Real::orientBnd(qnbase::Prop& prop) {
    orientBndAux(prop);
    // Done after the reorientation, so that adjacency cached while orientBndAux ran does not
    // outlive it.
    resetAdjCache();
}

namespace {

// Gives null for a negative slot, for one past the end and for an empty entry alike, so the
// callers need a single test for not cached.
template <class T>
T* slotOf(std::vector<std::shared_ptr<T>>& v, int slot) {
    return slot >= 0 && static_cast<std::size_t>(slot) < v.size() ? v[static_cast<std::size_t>(slot)].get() : nullptr;
}

}  // namespace

// Looks for a finished drawing first and otherwise converts the cached mesh of the same slot. True
// can come with a non-empty missing, which lists per dimension the entities the mesh could not
// supply; a finished drawing leaves it empty. A drawing converted here is not stored: that takes a
// call of setCachedRendering.
bool Geom3Real::getCachedRendering(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& rd,
                                   std::vector<std::vector<int>>& missing, int level, bool flag) const {
    missing.clear();
    const int slot = qngeom::RenderingMesh3D::slotIndex(level, flag);
    if (slotOf(cachedRenderings_, slot)) {
        rd = cachedRenderings_[static_cast<std::size_t>(slot)];
        return true;
    }
    const qngeom::RenderingMesh3D* mesh = slotOf(renderingMeshCache_, slot);
    if (!mesh) return false;
    try {
        auto out = std::make_shared<qndatacarrier::RenderGeom3D>();
        rd = out;
        qngeom::RenderingMesh3D::toRenderDrawGeom(*mesh, *this, *out, missing);
    } catch (const qnbase::Exception&) {
        // rd already points at the half-filled drawing, so it is taken back along with the list
        // before the exception goes on.
        rd.reset();
        missing.clear();
        throw;
    }
    // With a CAD representation and flag false, a mesh that lacks more than half of the faces is
    // given up and reported as not cached. The division is an integer one: of 10 faces 5 may be
    // missing and 6 are too many; of 5 faces 2 may be missing and 3 are too many.
    if (!flag && hasCadRep() && !missing.empty() && static_cast<int>(missing[2].size()) > getNumFac() / 2) {
        // The vector keeps its length; slotOf then reads the empty entry as not cached, and
        // updateRenderingMeshCache builds a new mesh in it.
        renderingMeshCache_[static_cast<std::size_t>(slot)].reset();
        rd.reset();
        missing.clear();
        return false;
    }
    return true;
}

void Geom3Real::setCachedRendering(int level, bool flag, const std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& rd) const {
    const int slot = qngeom::RenderingMesh3D::slotIndex(level, flag);
    // A negative slot holds nothing; it would index before the vector.
    TAVREL_ASSERT(slot >= 0);
    // The slots skipped by growing hold null, which reads as not cached: storing slot 3 in an
    // empty vector makes four entries, three of them null. Storing a null drawing empties the
    // slot.
    if (cachedRenderings_.size() <= static_cast<std::size_t>(slot)) cachedRenderings_.resize(static_cast<std::size_t>(slot) + 1);
    cachedRenderings_[static_cast<std::size_t>(slot)] = rd;
}

// Brings an existing mesh up to date with the help of the missing lists, or builds one from the
// whole drawing, in which case missing is not used.
void Geom3Real::updateRenderingMeshCache(int level, bool flag, const qndatacarrier::RenderDrawGeom3D& rd,
                                         const std::vector<std::vector<int>>& missing) const {
    const int slot = qngeom::RenderingMesh3D::slotIndex(level, flag);
    TAVREL_ASSERT(slot >= 0);
    if (renderingMeshCache_.size() <= static_cast<std::size_t>(slot)) renderingMeshCache_.resize(static_cast<std::size_t>(slot) + 1);
    // A reference into the vector, valid because the vector is not resized again below.
    std::shared_ptr<qngeom::RenderingMesh3D>& entry = renderingMeshCache_[static_cast<std::size_t>(slot)];
    const qngeom::RenderingMesh3D::Counts counts{getNumVtx(), getNumEdg(), getNumFac()};
    try {
        if (entry)
            entry->setFromRenderDrawGeom(rd, counts, flag, missing);
        else
            entry = std::make_shared<qngeom::RenderingMesh3D>(rd, counts, flag);
    } catch (const qnbase::Exception&) {
        // A mesh whose update broke off may be half changed; dropping it makes the next request
        // start anew.
        entry.reset();
        throw;
    }
}

// Fills the caller's drawing from the mesh cache and leaves it untouched if the slot is empty.
// Whatever the mesh lacks is not reported: the list is local and dropped.
void Geom3Real::getRenderDrawGeomFromRenderingMeshCache(qndatacarrier::RenderDrawGeom* rd, int level, bool flag) const {
    auto* target = dynamic_cast<qndatacarrier::RenderDrawGeom3D*>(rd);
    // A null rd fails the cast as well, and the short circuit keeps getSDim from being called on
    // it.
    if (!target || rd->getSDim() != 3) QN_THROW("Internal_geometry_error", "RenderDrawGeom3D object expected");
    const qngeom::RenderingMesh3D* mesh = slotOf(renderingMeshCache_, qngeom::RenderingMesh3D::slotIndex(level, flag));
    if (!mesh) return;
    std::vector<std::vector<int>> missing;
    qngeom::RenderingMesh3D::toRenderDrawGeom(*mesh, *this, *target, missing);
}

// Works only on an empty mesh cache and only if every input is a real 3D geometry: one null,
// virtual or lower-dimensional input ends the call with nothing assembled. An entry that was reset
// still counts as an entry, so the cache is then not empty.
void Geom3Real::assembleRenderingMeshCache(const std::vector<std::shared_ptr<const Geom>>& inputs,
                                           const GeomManager& manager, qnbase::Prop& options) const {
    if (!renderingMeshCache_.empty()) return;
    std::vector<std::shared_ptr<const Geom3Real>> real;
    real.reserve(inputs.size());
    for (const auto& input : inputs) {
        if (!input || input->getSdim() != 3 || input->isVirtual()) return;
        real.push_back(geom3real_const_ptr_cast(input));
    }
    renderingMeshCache_ = qngeom::RenderingMesh3D::assembleFromInputs(*this, real, manager, options);
}

// Unlike the overload above, this one replaces whatever the mesh cache holds. The maps give for
// vertices, edges and faces, in this order, pairs of an index y and a signed index x.
void Geom3Real::assembleRenderingMeshCache(const std::shared_ptr<const Geom3Real>& source,
                                           const std::vector<std::vector<std::pair<int, int>>>& maps) const {
    TAVREL_ASSERT(source && maps.size() >= 3);
    std::vector<qngeom::RenderingMesh3D::EntityMap> entityMaps(3);
    std::vector<std::vector<qngeom::RenderingMesh3D::InverseEntityMap>> inverseMaps(3);
    for (int d = 0; d < 3; ++d) {
        qngeom::RenderingMesh3D::InverseEntityMap& inverse = inverseMaps[static_cast<std::size_t>(d)].emplace_back();
        for (const auto& [y, x] : maps[static_cast<std::size_t>(d)]) {
            inverse.emplace(y, x);
            // A negative x is the complement of an index, not its negative, so that index 0 can
            // carry the mark too: ~0 is -1. The pair (5, -4) gives k = 3 and the entry ~5 = -6.
            const int k = x >= 0 ? x : ~x;
            auto& sources = entityMaps[static_cast<std::size_t>(d)][k];
            // The first pair that names k decides; later ones do not add to it, though they do go
            // to the inverse map.
            if (sources.size() == 0) sources.insert({0, x >= 0 ? y : ~y});
        }
    }
    renderingMeshCache_ = qngeom::RenderingMesh3D::assembleFromGeom(*this, {source}, entityMaps, inverseMaps, false);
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

// The box is derived from the face's parameter box alone, so it covers the surface over that whole
// rectangle and may be larger than the trimmed face.
std::shared_ptr<qngeom::Box> Geom3Real::getFacBox(int face) const {
    std::shared_ptr<qngeom::Box> parBox;
    const Geom3Fac& fac = getFac(face);
    fac.getParBox(parBox);
    return fac.getSurfaceRef().getCoordBoxFromParBox(*parBox);
}

// Row 0 holds the lower and row 1 the upper bounds, with u in column 0 and v in column 1: u from 0
// to 2 and v from 1 to 3 give the rows (0, 1) and (2, 3).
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

// A real geometry has nothing to renumber, so each of the four dimensions gets the identity: three
// vertices give {0, 1, 2}. The first argument is not used.
void Geom3Real::getRealToVirtualMap(const std::vector<std::vector<int>>&, std::vector<std::vector<int>>& virt) const {
    virt.assign(4, {});
    for (int d = 0; d < 4; ++d) {
        const int n = getNumEnt(d);
        virt[static_cast<std::size_t>(d)].resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) virt[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)] = i;
    }
}

// Works on a duplicate, so this geometry's own history setting stays as it is.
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

// Face evaluation, projections, shapes, checksums and work planes follow the casts.

void Geom3Real::partitionEdgeFromParamReal(int edge, const std::vector<double>& parameters, bool flag,
                                           std::vector<int>& newVertices, std::vector<int>& newEdges) {
    partitionEdgeFromParam(edge, parameters, flag, newVertices, newEdges);
}

void Geom3Real::makeManifoldBodies(std::vector<std::shared_ptr<Geom3>>&) const { unsupported(); }

void Geom3Real::generateRenderDrawGeom(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>&, bool,
                                       const std::vector<std::vector<int>>&, int) const {
    unsupported();
}

// Null for an edge without a curve of its own. Callers test for this and turn to an approximating
// curve, to the polygon or to the adjacent faces.
std::shared_ptr<GeomCurve3> Geom3Real::getEdgeCurve(int edge) const {
    std::shared_ptr<GeomCurve3> curve;
    getEdg(edge).getCurve(curve);
    return curve;
}

// Chooses one of three sources: the vertex's absolute tolerance with a CAD representation, where
// scale is not used; gtol x scale if vertices carry no relative tolerance; else the vertex's own
// relative tolerance x scale. A relative tolerance of 1e-5 at scale 10 gives 1e-4.
double Geom3Real::getVtxAbsTol(int vertex, double scale) const {
    const Geom3Vtx& vtx = getVtx(vertex);
    if (hasCadRep()) return vtx.getAbsTol();
    if (!hasVertexRelTolWithoutCadRep()) return getGTol() * scale;
    // NaN marks the tolerance as unknown, so a vertex that throws and one that returns NaN both
    // end up with gtol.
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
    // A new object each time, never a change in place: copies of this geometry that hold the
    // former transform keep it unchanged.
    transformFromParentGeom_ = std::make_shared<const qngeom::Transform>(t);
}

// Looks the angle up and computes it only on a miss. The key consists of the edges, the faces and
// the flag; dir and edgFac take no part in it, so a hit returns the stored angle whatever they
// are.
double Geom3Real::edgeMaxFaceAngleSingleCached(int edge1, int face1, int edge2, int face2, bool flag,
                                               qngeom::Direction dir, const EdgFacAdj& edgFac) const {
    // The memo is replaced only while no other thread reads this geometry.
    AngleMemo* memo = edgeMaxFaceAngleCache_.get();
    // The flag is folded into the fourth int by complementing: face 7 is stored as 7 with the flag
    // and as -8 without it. This stays unambiguous as long as face2 is not negative.
    int key[4] = {edge1, edge2, face1, flag ? face2 : ~face2};
    AngleMemo::Shard& shard = memo->shardOf(key);
    {
        std::lock_guard<std::mutex> guard(shard.lock);
        // The value is copied out before the guard lets go of the lock, so nothing of the table is
        // used unprotected.
        if (const double* v = shard.find(key)) return *v;
    }
    // Computed outside the lock, so a slow angle does not hold up other keys of the shard. Two
    // threads that miss together both compute the angle and both insert it.
    const double angle = edgeMaxFaceAngleSingle(edge1, face1, edge2, face2, flag, dir, edgFac);
    std::lock_guard<std::mutex> guard(shard.lock);
    shard.insert(key, &angle);
    return angle;
}

// Locks one shard after the other, so while other threads insert, the sum need not match the memo
// at any single moment.
unsigned Geom3Real::angleMemoSize() const {
    unsigned n = 0;
    for (AngleMemo::Shard& shard : edgeMaxFaceAngleCache_->shards) {
        std::lock_guard<std::mutex> guard(shard.lock);
        if (shard.map) n += shard.map->getNInserted();
    }
    return n;
}

// Gives this geometry a memo of its own and leaves the old one to the copies that share it. Needed
// when only this geometry changes; the pointer itself is not guarded, so no other thread may be
// reading this geometry.
void Geom3Real::renewAngleMemo() { edgeMaxFaceAngleCache_ = std::make_shared<AngleMemo>(); }

// Empties the memo in place, so every geometry that shares it loses its entries too.
void Geom3Real::clearAngleMemo() {
    for (AngleMemo::Shard& shard : edgeMaxFaceAngleCache_->shards) {
        std::optional<QnIntHashMap<double>> entries;
        {
            std::lock_guard<std::mutex> guard(shard.lock);
            // The table moves to a local declared outside the guarded block and is destroyed after
            // the lock is released, which keeps the lock short however many entries there are.
            std::swap(shard.map, entries);
        }
    }
}

// Clears the vectors of this geometry only; a copy holds its own pointers and keeps its drawings
// and meshes.
void Geom3Real::resetRenderCaches() {
    cachedRenderings_.clear();
    renderingMeshCache_.clear();
}

// For a change of orientation. The angle memo is renewed rather than cleared, because a copy that
// shares it has not changed and its angles still hold.
void Geom3Real::resetOrientationCaches() {
    resetAdjCache();
    renewAngleMemo();
    resetFacTopo();
    resetRenderCaches();
}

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

// Reached from the other base class, so the dimension is asked through geomReal(); virtual
// geometries are not tested for here.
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

// Constness is taken off only to share the checks of the overload above; the return type puts it
// back.
const Geom3Real& geom3real_cast(const Geom& g) { return geom3real_cast(const_cast<Geom&>(g)); }

std::shared_ptr<const Geom3Real> geom3real_const_ptr_cast(const std::shared_ptr<const Geom>& g) {
    if (!g || g->getSdim() != 3 || g->isVirtual()) realExpected();
    auto out = std::dynamic_pointer_cast<const Geom3Real>(g);
    if (!out) realExpected();
    return out;
}

// --- Face evaluation, normals and the second fundamental form ---

namespace {

using qnvec::DVec2;
using qnvec::DVec3;

// Has two uses below: as the start parameter of a projection for which there is no guess, and as
// the normal reported at a singular point.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kNoLimit = std::numeric_limits<double>::max();

// One column of params per entry of faces, with u in row 0 and v in row 1.
void checkParamArrays(const std::vector<int>& faces, const Array<double, 2>& params) {
    if (faces.size() != params.extent(1)) QN_THROW("Number_of_faces_and_parameter_values_disagree");
    if (params.extent(0) != 2) QN_THROW("There_must_be_two_rows_in_parameter_data");
}

DVec3 column(const Array<double, 3>& D, std::uint64_t j, std::uint64_t k) { return {D(0, j, k), D(1, j, k), D(2, j, k)}; }

void setColumn(Array<double, 2>& a, std::uint64_t j, const DVec3& x) {
    a(0, j) = x.x;
    a(1, j) = x.y;
    a(2, j) = x.z;
}

DVec3 unit(const DVec3& x) {
    DVec3 out = x;
    out.normalize();
    return out;
}

// End (exclusive) of the run of equal faces starting at j.
std::size_t runEnd(const std::vector<int>& faces, std::size_t j) {
    // Lets the callers fetch surface and sense once per run. Faces {4, 4, 7, 4} give the runs [0,
    // 2), [2, 3) and [3, 4): equal faces that are not neighbours are not joined. j must be a valid
    // index.
    std::size_t e = j + 1;
    while (e < faces.size() && faces[e] == faces[j]) ++e;
    return e;
}

}  // namespace

// The gate for face indices coming from outside: it throws for one out of range, where the methods
// below would otherwise index with it.
const GeomSurf& Geom3Real::checkedSurface(int face) const {
    if (face < 0 || face >= getNumFac()) QN_THROW("Face_index_not_valid", "Face", face);
    return getFac(face).getSurfaceRef();
}

void Geom3Real::faceEval(int face, double u, double v, int order, DVec3* p, DVec3* du, DVec3* dv, DVec3* duu,
                         DVec3* duv, DVec3* dvv) const {
    checkedSurface(face).evaluate(u, v, order, p, du, dv, duu, duv, dvv);
}

void Geom3Real::faceDeriv(const std::vector<int>& faces, const Array<double, 2>& params, int order,
                          Array<double, 3>& out) const {
    checkParamArrays(faces, params);
    if (order < 0 || order > 2) QN_THROW("Internal_geometry_error", "Order", order);
    const std::size_t n = faces.size();
    // Order 0, 1 and 2 give 1, 3 and 6 layers: the point, then du and dv, then duu, duv and dvv.
    // faceFF2 relies on this order.
    const int m = (order + 1) * (order + 2) / 2;
    out.resize(3, static_cast<std::int64_t>(n), m);
    // The outer loop has no step of its own: j is advanced by the inner loop up to the end of the
    // run.
    for (std::size_t j = 0; j < n;) {
        const std::size_t end = runEnd(faces, j);
        const GeomSurf& surf = checkedSurface(faces[j]);
        for (; j < end; ++j) {
            DVec3 d[6];
            surf.evaluate(params(0, j), params(1, j), order, &d[0], order >= 1 ? &d[1] : nullptr,
                          order >= 1 ? &d[2] : nullptr, order >= 2 ? &d[3] : nullptr, order >= 2 ? &d[4] : nullptr,
                          order >= 2 ? &d[5] : nullptr);
            for (int k = 0; k < m; ++k) {
                out(0, j, k) = d[k].x;
                out(1, j, k) = d[k].y;
                out(2, j, k) = d[k].z;
            }
        }
    }
}

void Geom3Real::evalCoordFac(const qngeom::Param2d& par, DVec3& out) const {
    faceEval(par.face, par.u, par.v, 0, &out, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Normals of many points on one face, NaN at the singular ones. The argument face decides, not the
// face stored in each parameter pair.
void Geom3Real::faceNormal(int face, const std::vector<qngeom::Param2d>& pars, std::vector<DVec3>& normals) const {
    const GeomSurf& surf = checkedSurface(face);
    const double s = getBndMfdSense(face);
    const double tol = getGScale(BOX0) * getGTol();
    normals.resize(pars.size());
    for (std::size_t j = 0; j < pars.size(); ++j) {
        const DVec2 uv(pars[j].u, pars[j].v);
        if (surf.isSingular(uv, tol)) {
            normals[j] = DVec3(kNaN, kNaN, kNaN);
            continue;
        }
        DVec3 p, du, dv;
        surf.surfEval1(uv, p, du, dv);
        // The sense is multiplied in as a factor and therefore has to be 1 or -1 for the normal to
        // keep length one.
        normals[j] = unit(cross(du, dv)) * s;
    }
}

void Geom3Real::faceNormal(int face, const qngeom::Param2d& par, DVec3& normal, bool nanAtSingular) const {
    const GeomSurf& surf = checkedSurface(face);
    const DVec2 uv(par.u, par.v);
    // With nanAtSingular false the test is skipped, for callers such as getFacNormalInVtx that
    // have already made it.
    if (nanAtSingular && surf.isSingular(uv, getGScale(BOX0) * getGTol())) {
        normal = DVec3(kNaN, kNaN, kNaN);
        return;
    }
    DVec3 p, du, dv;
    surf.surfEval1(uv, p, du, dv);
    normal = unit(cross(du, dv));
    if (getBndMfdSense(face) < 0) normal = -normal;
}

// At an ordinary point this is faceNormal. Where the surface is singular the cross product of the
// derivatives says nothing, so the normal is worked out from two parameter points close by, on the
// regular side.
void Geom3Real::getFacNormalInVtx(int face, int vertex, DVec3& normal) const {
    const GeomSurf& surf = checkedSurface(face);
    DVec2 uv;
    getVtxParFac(face, vertex, uv);
    const qngeom::Param2d p{uv.x, uv.y, face};
    const double tol = getGScale(BOX0) * getGTol();
    if (!surf.isSingular(uv, tol)) {
        faceNormal(face, p, normal, false);
        return;
    }
    qnvec::Vector<qngeom::SingularVertexType> types;
    surf.singularEdge(qnvec::Vector<DVec2>{uv}, tol, types);
    // Both start at the vertex itself, because singularNeighbourParams leaves them as they are for
    // a type it does not handle.
    DVec2 lo = uv, hi = uv;
    singularNeighbourParams(surf, uv.x, uv.y, types[0], lo, hi);
    faceNormalSingular(p, qngeom::Param2d{lo.x, lo.y, face}, qngeom::Param2d{hi.x, hi.y, face}, normal);
}

// Works in two passes over each run of equal faces: first the cross product at every point, then a
// second normal that overwrites the first at those found singular. The singularity test is thus
// asked once per run, with all its points.
void Geom3Real::evalNormal(const std::vector<int>& faces, const Array<double, 2>& params,
                           Array<double, 2>& normals) const {
    checkParamArrays(faces, params);
    const std::size_t n = faces.size();
    normals.resize(3, static_cast<std::int64_t>(n));
    const double tol = getGScale(BOX0) * getGTol();
    qnvec::Vector<DVec2> pts;
    qnvec::Vector<qngeom::SingularVertexType> types;
    for (std::size_t j = 0; j < n;) {
        const std::size_t begin = j, end = runEnd(faces, j);
        const int f = faces[j];
        const GeomSurf& surf = checkedSurface(f);
        const int sense = getBndMfdSense(f);
        // The unit cross product of the first derivatives (left as computed when zero),
        // oriented by the face's sense, as evalFaceNormal gives it.
        pts.clear();
        pts.reserve(end - begin);
        for (; j < end; ++j) {
            const DVec2 uv(params(0, j), params(1, j));
            pts.push_back(uv);
            DVec3 p, du, dv;
            surf.surfEval1(uv, p, du, dv);
            DVec3 nrm = cross(du, dv);
            const double len = nrm.norm();
            // The test avoids a division by zero: a vanishing cross product is stored without
            // being scaled to length one.
            if (len > 0) nrm *= (sense < 0 ? -1.0 : 1.0) / len;
            else if (sense < 0) nrm = -nrm;
            setColumn(normals, j, nrm);
        }
        surf.singularEdge(pts, tol, types);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (types[i] == qngeom::NotSingular) continue;
            DVec2 lo = pts[i], hi = pts[i];
            singularNeighbourParams(surf, pts[i].x, pts[i].y, types[i], lo, hi);
            DVec3 nrm;
            faceNormalSingular(qngeom::Param2d{pts[i].x, pts[i].y, f}, qngeom::Param2d{lo.x, lo.y, f},
                               qngeom::Param2d{hi.x, hi.y, f}, nrm);
            // i counts within the run, so the run's first column has to be added.
            setColumn(normals, begin + i, nrm);
        }
    }
}

// Gives two tangents and the coefficients L, M and N for each point. The face's sense is not
// applied, so the signs follow the surface's own normal du x dv and not the oriented normal of
// evalNormal.
void Geom3Real::faceFF2(const std::vector<int>& faces, const Array<double, 2>& params, Array<double, 3>& tangents,
                        Array<double, 3>& ff2) const {
    checkParamArrays(faces, params);
    Array<double, 3> D;
    faceDeriv(faces, params, 2, D);
    const std::size_t n = faces.size();
    tangents.resize(3, static_cast<std::int64_t>(n), 2);
    ff2.resize(3, static_cast<std::int64_t>(n), 1);
    const double tol = getGScale(BOX0) * getGTol();
    qnvec::Vector<DVec2> pts;
    qnvec::Vector<qngeom::SingularVertexType> types;
    auto put = [&](std::size_t j, const DVec3& t1, const DVec3& t2, double L, double M, double N) {
        for (int c = 0; c < 3; ++c) {
            tangents(c, j, 0) = t1[c];
            tangents(c, j, 1) = t2[c];
        }
        ff2(0, j, 0) = L;
        ff2(1, j, 0) = M;
        ff2(2, j, 0) = N;
    };
    for (std::size_t j = 0; j < n;) {
        const std::size_t begin = j, end = runEnd(faces, j);
        // No range check is needed here: faceDeriv has already put every face through
        // checkedSurface.
        const GeomSurf& surf = getFac(faces[j]).getSurfaceRef();
        pts.clear();
        for (; j < end; ++j) pts.emplace_back(params(0, j), params(1, j));
        surf.singularEdge(pts, tol, types);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const std::size_t col = begin + i;
            if (types[i] == qngeom::NotSingular) {
                const DVec3 du = column(D, col, 1), dv = column(D, col, 2);
                const DVec3 nrm = unit(cross(du, dv));
                // At a regular point the tangents are the derivatives as they are, not of length
                // one, and L, M and N belong to them. At a singular point both come from
                // ff2Singular, where they refer to scaled tangents.
                put(col, du, dv, nrm * column(D, col, 3), nrm * column(D, col, 4), nrm * column(D, col, 5));
                continue;
            }
            DVec2 lo = pts[i], hi = pts[i];
            singularNeighbourParams(surf, pts[i].x, pts[i].y, types[i], lo, hi);
            DVec3 t1, t2;
            double L, M, N;
            ff2Singular(qngeom::Param2d{pts[i].x, pts[i].y, faces[begin]}, lo, hi, t1, t2, L, M, N);
            put(col, t1, t2, L, M, N);
        }
    }
}

// Finds two parameter points beside a singular one. Each step is the distance to the bound divided
// by the number of mesh points: for u = 0.4 in [0, 1] and 10 points, down is 0.36 and up is 0.46.
void Geom3Real::singularNeighbourParams(const GeomSurf& s, double u, double v, qngeom::SingularVertexType t,
                                        DVec2& lo, DVec2& hi) {
    const double x[2] = {u, v};
    double down[2], up[2];
    for (int k = 0; k < 2; ++k) {
        double mn = s.getParMin(k), mx = s.getParMax(k);
        // A periodic direction has no real end, so the range is taken as half a period to either
        // side; a point on the seam then still gets a neighbour both ways.
        if (s.isPeriodic(k)) {
            mn = x[k] - 0.5 * s.getPeriod(k);
            mx = x[k] + 0.5 * s.getPeriod(k);
        }
        const double nk = s.getMeshResPoints(k);
        down[k] = x[k] - (x[k] - mn) / nk;
        up[k] = x[k] + (mx - x[k]) / nk;
    }
    // Both neighbours move off the collapsed side in the same direction and spread along it. At
    // the lower v bound both take up[1], one with the smaller and one with the larger u.
    switch (t) {
    case qngeom::SingularVMin:
        lo = DVec2(down[0], up[1]);
        hi = DVec2(up[0], up[1]);
        break;
    case qngeom::SingularUMax:
        lo = DVec2(down[0], down[1]);
        hi = DVec2(down[0], up[1]);
        break;
    case qngeom::SingularVMax:
        lo = DVec2(down[0], down[1]);
        hi = DVec2(up[0], down[1]);
        break;
    case qngeom::SingularUMin:
        lo = DVec2(up[0], down[1]);
        hi = DVec2(up[0], up[1]);
        break;
    default:
        break;
    }
}

namespace {

// A sample of the surface near a singular point: unit normal, unit tangents and the second
// fundamental form scaled by the tangents' lengths.
struct FF2Sample {
    // A single sample holds vectors of length one. The mean of two does not restore that length,
    // so averaged vectors can be shorter.
    DVec3 n, eu, ev;
    double l = 0, m = 0, q = 0;

    FF2Sample mean(const FF2Sample& o) const {
        FF2Sample r;
        r.n = (n + o.n) * 0.5;
        r.eu = (eu + o.eu) * 0.5;
        r.ev = (ev + o.ev) * 0.5;
        r.l = 0.5 * (l + o.l);
        r.m = 0.5 * (m + o.m);
        r.q = 0.5 * (q + o.q);
        return r;
    }
};

// Divides by the lengths of du and dv and so must be called beside the singular point, not on it.
// The division makes the values independent of the speed of the parameters: n * duu = 18 with du
// of length 3 gives l = 2.
FF2Sample sampleFF2(const GeomSurf& surf, const DVec2& uv) {
    DVec3 p, du, dv, duu, duv, dvv;
    surf.surfEval2(uv, p, du, dv, duu, duv, dvv);
    FF2Sample r;
    r.n = unit(cross(du, dv));
    const double lu = du.norm(), lv = dv.norm();
    r.eu = du / lu;
    r.ev = dv / lv;
    r.l = (r.n * duu) / (lu * lu);
    r.m = (r.n * duv) / (lu * lv);
    r.q = (r.n * dvv) / (lv * lv);
    return r;
}

}  // namespace

// Estimates the form at a singular point as a limit: it samples both neighbours at up to four
// distances, averages each pair and extrapolates the averages to distance zero. If fewer than
// three levels are usable, the closest usable one is taken as it is.
void Geom3Real::ff2Singular(const qngeom::Param2d& p, const DVec2& lo, const DVec2& hi, DVec3& t1, DVec3& t2,
                            double& L, double& M, double& N) const {
    const GeomSurf& surf = checkedSurface(p.face);
    const DVec2 at(p.u, p.v);
    // Distances of the levels relative to the first. The factor w halves at each step and the
    // moves multiply: 1/2, 1/8, 1/64 and 1/1024 of the way, which divided by 1/2 gives these four.
    // They must be changed together with w.
    constexpr double h[4] = {1.0, 0.25, 1.0 / 32, 1.0 / 512};
    FF2Sample level[4];
    DVec2 a = lo, b = hi;
    double w = 0.5;
    int accepted = 0;
    double prevGap = 0;
    for (int k = 0; k < 4; ++k) {
        // Moves the point towards the singular one, keeping the fraction w of its remaining
        // distance.
        a = a * w + at * (1 - w);
        b = b * w + at * (1 - w);
        w *= 0.5;
        const FF2Sample sa = sampleFF2(surf, a), sb = sampleFF2(surf, b);
        const double gap = (sa.n - sb.n).norm2();
        level[k] = sa.mean(sb);
        // A level counts only if the normals of the two sides come closer together, up to
        // rounding, and the mean normal does not turn round. The first level is always accepted,
        // so accepted is at least 1 and level[accepted - 1] exists.
        if (k > 0 && !(gap < prevGap + 2.220446049250313e-14 && level[k].n * level[k - 1].n > 0)) break;
        prevGap = gap;
        accepted = k + 1;
    }
    if (accepted < 3) {
        const FF2Sample& r = level[accepted - 1];
        t1 = r.eu;
        t2 = r.ev;
        L = r.l;
        M = r.m;
        N = r.q;
        return;
    }
    const FF2Sample &x0 = level[accepted - 1], &x1 = level[accepted - 2], &x2 = level[accepted - 3];
    // Distances of the two coarser levels measured by the finest, which is at 1. With three
    // accepted levels r1 = 32 and r2 = 8.
    const double r1 = h[accepted - 3] / h[accepted - 1], r2 = h[accepted - 2] / h[accepted - 1];
    // Weights of the parabola through the three levels, taken at distance 0. For r1 = 32 and r2 =
    // 8 they are about 1.180, -0.190 and 0.011 and add up to 1, so a quantity equal at all levels
    // comes out unchanged.
    const double c0 = r1 * r2 / ((1 - r1) * (1 - r2)), c1 = -r1 / ((1 - r2) * (r2 - r1)),
                 c2 = r2 / ((1 - r1) * (r2 - r1));
    t1 = x0.eu * c0 + x1.eu * c1 + x2.eu * c2;
    t2 = x0.ev * c0 + x1.ev * c1 + x2.ev * c2;
    L = x0.l * c0 + x1.l * c1 + x2.l * c2;
    M = x0.m * c0 + x1.m * c1 + x2.m * c2;
    N = x0.q * c0 + x1.q * c1 + x2.q * c2;
}

bool Geom3Real::isSingularFac(const qngeom::Param2d& par) const {
    return checkedSurface(par.face).isSingular(DVec2(par.u, par.v), getGScale(BOX0) * getGTol());
}

// Tests the surface only at the face's vertices; a singular point elsewhere on the face is not
// found. A face beyond the adjacency list counts as regular.
bool Geom3Real::isSingularFac(int face) const {
    const GeomSurf& surf = checkedSurface(face);
    const double tol = getGScale(BOX0) * getGTol();
    const qngeom::AdjList& facVtx = getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    if (face >= static_cast<int>(facVtx.size())) return false;
    qnvec::Vector<qngeom::SingularVertexType> types;
    for (const qngeom::AdjItem& item : facVtx[static_cast<std::size_t>(face)]) {
        DVec2 uv;
        getVtxParFac(face, item.first, uv);
        surf.singularEdge(qnvec::Vector<DVec2>{uv}, tol, 1e-4, types);
        if (types[0] != qngeom::NotSingular) return true;
    }
    return false;
}

// Names the side on which the point is singular. The length tolerance is 1e-8 of the box scale,
// not gtol as in isSingularFac.
qngeom::SingularVertexType Geom3Real::singularParamFac(const qngeom::Param2d& par) const {
    qnvec::Vector<qngeom::SingularVertexType> types;
    checkedSurface(par.face)
        .singularEdge(qnvec::Vector<DVec2>{DVec2(par.u, par.v)}, getGScale(BOX0) * 1e-8, 1e-4, types);
    return types[0];
}

void Geom3Real::getSingularFaces(qnvec::TvBoolVector& out) const {
    const int n = getNumFac();
    out.resize(static_cast<std::size_t>(n));
    // Clears each bit first, so the result does not depend on what a reused vector held.
    for (int f = 0; f < n; ++f) out.clear(static_cast<std::size_t>(f));
    for (int f = 0; f < n; ++f)
        if (isSingularFac(f)) out.set(static_cast<std::size_t>(f));
}

// --- Projections onto faces and edges ---

void Geom3Real::chainProjectFac(int count, int face, const DVec3* points, double tol, const DVec2& start,
                                DVec2* params, double* dist) const {
    // Returns before the face index is checked and leaves the outputs untouched. edgProjectFac
    // relies on this when one side of its middle node has no points.
    if (count <= 0) return;
    checkedSurface(face).surfChainProject(count, points, params, dist, start, tol, kNoLimit, 0);
}

void Geom3Real::pointProjectFac(int face, const DVec3& point, DVec2& out) const {
    double dist = 0;
    chainProjectFac(1, face, &point, getGScale(BOX0) * getGTol(), DVec2(kNaN, kNaN), &out, &dist);
}

// Starts from a known parameter pair and returns the distance. Only u and v of start are used; the
// face comes from the argument and is written into the result.
double Geom3Real::pointProjectFac(int face, const qngeom::Param2d& start, const DVec3& point,
                                  qngeom::Param2d& out) const {
    DVec2 uv;
    double dist = 0;
    chainProjectFac(1, face, &point, getGScale(BOX0) * getGTol(), DVec2(start.u, start.v), &uv, &dist);
    out = qngeom::Param2d{uv.x, uv.y, face};
    return dist;
}

void Geom3Real::edgProjectFac(int face, const std::vector<DVec3>& points, std::vector<qngeom::Param2d>& out) const {
    const int n = static_cast<int>(points.size());
    std::vector<DVec2> uv(points.size());
    std::vector<double> dist(points.size());
    chainProjectFac(n, face, points.data(), getGScale(BOX0) * getGTol(), DVec2(kNaN, kNaN), uv.data(), dist.data());
    out.resize(points.size());
    for (std::size_t j = 0; j < points.size(); ++j) out[j] = qngeom::Param2d{uv[j].x, uv[j].y, face};
}

// The start parameters belong to the first point of the chain, or with backward to the last. For
// points A, B, C the chain then runs C, B, A, and the results are turned round again so that out
// matches the order of points.
void Geom3Real::edgProjectFacAux(int face, const DVec3* points, int count, const DVec2& start, bool backward,
                                 DVec2* out) const {
    if (count <= 0) return;
    const double tol = getGScale(BOX0) * getGTol();
    std::vector<double> dist(static_cast<std::size_t>(count));
    if (!backward) {
        chainProjectFac(count, face, points, tol, start, out, dist.data());
        return;
    }
    std::vector<DVec3> reversed(points, points + count);
    std::reverse(reversed.begin(), reversed.end());
    chainProjectFac(count, face, reversed.data(), tol, start, out, dist.data());
    std::reverse(out, out + count);
}

// Starts the chain at an end with definite parameters: at a singular end a whole line of
// parameters maps to one point, so its parameters make a poor start. A regular start is preferred,
// then a regular end taken backwards.
void Geom3Real::edgProjectFac(int face, const std::vector<DVec3>& points, bool startSingular, bool endSingular,
                              const DVec2& startParam, const DVec2& endParam, std::vector<DVec2>& out) const {
    const int n = static_cast<int>(points.size());
    out.resize(points.size());
    if (n == 0) return;
    if (!startSingular) {
        edgProjectFacAux(face, points.data(), n, startParam, false, out.data());
        return;
    }
    if (!endSingular) {
        edgProjectFacAux(face, points.data(), n, endParam, true, out.data());
        return;
    }
    // Both ends singular: from the middle node outwards; a single node alone.
    const int m = n / 2;
    DVec2 c;
    pointProjectFac(face, points[static_cast<std::size_t>(m)], c);
    edgProjectFacAux(face, points.data(), m, c, true, out.data());
    out[static_cast<std::size_t>(m)] = c;
    edgProjectFacAux(face, points.data() + m + 1, n - m - 1, c, false, out.data() + m + 1);
}

// Projects the points of a graph so that each chain starts beside a point whose parameters are
// known, if there is one. Entries of pars that already name this face are taken as given: their
// parameters stay and their points are copied to out.
void Geom3Real::graphProjectFac(int face, const std::vector<DVec3>& points,
                                const std::vector<qnvec::SmallSet<int, 8>>& graph, std::vector<qngeom::Param2d>& pars,
                                std::vector<DVec3>& out) const {
    const int n = static_cast<int>(points.size());
    if (graph.size() != points.size())
        QN_THROW("Internal_geometry_error", "Graph nodes", static_cast<std::int64_t>(graph.size()));
    // All neighbours are checked before anything is written, since the walk below uses them as
    // indices without further tests.
    for (int i = 0; i < n; ++i)
        for (int nb : graph[static_cast<std::size_t>(i)])
            if (nb < 0 || nb >= n) QN_THROW("Internal_geometry_error", "Neighbour", nb);
    const GeomSurf& surf = checkedSurface(face);
    const double tol = getGScale(BOX0) * getGTol();
    // Only entries added by the resize get these values; those the caller passed in stay, and one
    // that names another face is projected anew.
    pars.resize(points.size(), qngeom::Param2d{kNaN, kNaN, -1});
    out.resize(points.size());
    // The face stored in pars doubles as the visited mark of the walk, so no separate list is
    // needed.
    auto on = [&](int i) { return pars[static_cast<std::size_t>(i)].face == face; };
    // The first neighbour of i not yet on the face, or -1.
    auto freeNeighbour = [&](int i) {
        for (int nb : graph[static_cast<std::size_t>(i)])
            if (!on(nb)) return nb;
        return -1;
    };
    int remaining = 0;
    for (int i = 0; i < n; ++i) {
        if (on(i))
            out[static_cast<std::size_t>(i)] = points[static_cast<std::size_t>(i)];
        else
            ++remaining;
    }
    if (remaining == 0) return;
    int seed = -1, anchor = -1;
    // A seed next to a point on the face, else the first point off it without anchor.
    auto findSeed = [&]() {
        // Scans points already on the face for a free neighbour. A failed try sets seed back to -1
        // and the loop goes on; the first success also fixes the anchor.
        for (int i = 0; i < n && seed < 0; ++i)
            if (on(i) && (seed = freeNeighbour(i)) >= 0) anchor = i;
        if (seed >= 0) return;
        anchor = -1;
        // Reached for a part of the graph without any connection to a known point: the chain then
        // starts without a guess.
        for (int i = 0; i < n && seed < 0; ++i)
            if (!on(i)) seed = i;
    };
    findSeed();
    std::vector<int> path;
    std::vector<DVec3> pathPts;
    std::vector<DVec2> uv;
    std::vector<double> dist;
    while (seed >= 0) {
        path.assign(1, seed);
        // Marked before its u and v are known, so that the walk does not come back to it. The
        // values follow in the same round, before any point of this path can serve as an anchor.
        pars[static_cast<std::size_t>(seed)].face = face;
        // Follows free neighbours until there are none, so a path may end while other branches are
        // open. In the chain 0-1-2-3 with only 0 known, the seed is 1, the anchor 0 and the path
        // 1, 2, 3.
        for (int next; (next = freeNeighbour(path.back())) >= 0;) {
            pars[static_cast<std::size_t>(next)].face = face;
            path.push_back(next);
        }
        // Each round takes at least the seed off the count, so the loop ends.
        remaining -= static_cast<int>(path.size());
        pathPts.resize(path.size());
        for (std::size_t k = 0; k < path.size(); ++k) pathPts[k] = points[static_cast<std::size_t>(path[k])];
        uv.resize(path.size());
        dist.resize(path.size());
        const DVec2 start = anchor >= 0 ? DVec2(pars[static_cast<std::size_t>(anchor)].u,
                                                pars[static_cast<std::size_t>(anchor)].v)
                                        : DVec2(kNaN, kNaN);
        chainProjectFac(static_cast<int>(path.size()), face, pathPts.data(), tol, start, uv.data(), dist.data());
        for (std::size_t k = 0; k < path.size(); ++k) {
            qngeom::Param2d& par = pars[static_cast<std::size_t>(path[k])];
            par.u = uv[k].x;
            par.v = uv[k].y;
            surf.surfEval0(uv[k], out[static_cast<std::size_t>(path[k])]);
        }
        if (remaining <= 0) break;
        seed = -1;
        // Tries every second point of the finished path for an open branch, nodes 0, 2 and 4 of a
        // path of five. Branches at the others are not lost: findSeed goes through all points when
        // this finds none.
        for (std::size_t k = 0; k < path.size() && seed < 0; k += 2)
            if ((seed = freeNeighbour(path[k])) >= 0) anchor = path[k];
        if (seed < 0) findSeed();
    }
}

// Projects onto the edge's curve, or onto its polygon if it has no curve. An empty list gives
// empty results without asking for either.
void Geom3Real::edgeProject(int edge, const std::vector<DVec3>& points, std::vector<double>& params,
                            std::vector<double>& dist) const {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge);
    params.resize(points.size());
    dist.resize(points.size());
    if (points.empty()) return;
    const int n = static_cast<int>(points.size());
    if (std::shared_ptr<GeomCurve3> curve = getEdgeCurve(edge)) {
        curve->curveProjectMany(n, points.data(), params.data(), dist.data(), getGTol(), kNoLimit, true, false);
        return;
    }
    getEdgePolygon(edge, false)->edgeProject(n, points.data(), params.data(), dist.data(), getGTol());
}

// --- Face shape recognition ---

void Geom3Real::getFacBndPoints(int face, std::vector<DVec3>& out) const {
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    const qngeom::AdjList& facVtx = adj->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    const qngeom::AdjList& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    out.clear();
    if (face < 0 || face >= static_cast<int>(facVtx.size()) || face >= static_cast<int>(facEdg.size())) return;
    const auto& vtx = facVtx[static_cast<std::size_t>(face)];
    const auto& edg = facEdg[static_cast<std::size_t>(face)];
    out.reserve(vtx.size() + edg.size());
    for (const qngeom::AdjItem& item : vtx) {
        const Geom3Vtx& v = getVtx(item.first);
        out.emplace_back(v.getCoord(0), v.getCoord(1), v.getCoord(2));
    }
    for (const qngeom::AdjItem& item : edg) {
        const std::shared_ptr<EdgePolygon>& polygon = getEdgePolygon(item.first, false);
        polygon->checkError();
        const double half = 0.5 * polygon->getTotArcLen();
        DVec3 p;
        polygon->edgeChainEval(1, &half, 0, &p, nullptr, nullptr, nullptr);
        out.push_back(p);
    }
}

namespace {

DVec3 circleCenter(const DVec3& a, const DVec3& b, const DVec3& c) {
    DVec3 centre;
    GeomCurve3::getCircleCenter(a, b, c, centre);
    return centre;
}

// Whether the two difference vectors from p0 are parallel (rank 1 with relative tolerance 1e-6).
bool straight(const DVec3& p0, const DVec3& p1, const DVec3& p2) {
    Array<double, 2> m(3, 2);
    const DVec3 a = p1 - p0, b = p2 - p0;
    for (int c = 0; c < 3; ++c) {
        m(c, 0) = a[c];
        m(c, 1) = b[c];
    }
    return qnarray::rank(m, 1e-6) == 1;
}

// Takes the sign of a triple product. With p0 at the origin and a, b, c along x, y and z, e2 x e1
// is (0, 0, -1) and the result is Reverse; a product of zero gives Reverse too.
qngeom::Direction orientation(const DVec3& p0, const DVec3& a, const DVec3& b, const DVec3& c) {
    const DVec3 e1 = unit(a - p0), e2 = unit(b - p0), e3 = unit(c - p0);
    return cross(e2, e1) * e3 > 0 ? qngeom::Forward : qngeom::Reverse;
}

}  // namespace

// Recognises a plane, a sphere or a cylinder from sample points and then checks the candidate
// sphere or cylinder against the boundary. A face that does not fit gives null if a certain shape
// was wanted, and a plain FaceShapeData if wanted is NoShape.
std::shared_ptr<qngeom::FaceShapeData> Geom3Real::getFaceShapeData(int face, qngeom::Direction& dir,
                                                                   qngeom::FaceShape wanted) const {
    using namespace qngeom;
    dir = Forward;
    Array<double, 2> box;
    getFacParBox(box, face);
    const GeomSurf& surf = getFac(face).getSurfaceRef();
    const int s = getBndMfdSense(face);
    const double um = 0.5 * (box(0, 0) + box(1, 0)), vm = 0.5 * (box(0, 1) + box(1, 1));
    // The samples lie an eighth of the range inside the box: for [0, 1] they are 0.125, 0.5 and
    // 0.875. At the ends themselves the points of a closed direction would coincide and fix no
    // circle.
    const double ua = 0.75 * box(0, 0) + 0.25 * um, ub = 0.75 * box(1, 0) + 0.25 * um;
    const double va = 0.75 * box(0, 1) + 0.25 * vm, vb = 0.75 * box(1, 1) + 0.25 * vm;
    auto at = [&](double u, double v) {
        DVec3 p;
        surf.surfEval0(DVec2(u, v), p);
        return p;
    };
    const DVec3 P0 = at(um, vm), P1 = at(ua, vm), P2 = at(ub, vm), P3 = at(um, va), P4 = at(um, vb);
    if (surf.isLinear(100.0 * getGTol())) {
        if (wanted == CylinderShape || wanted == SphereShape) return nullptr;
        // P0 to P2 runs along u and P0 to P4 along v, so the product has the direction of du x dv
        // before the sense is applied.
        DVec3 n = unit(cross(P2 - P0, P4 - P0));
        if (s == -1) n = -n;
        return std::make_shared<PlaneData>(P0, n);
    }
    if (wanted == PlaneShape) return nullptr;
    const bool uStraight = straight(P0, P1, P2), vStraight = straight(P0, P3, P4);
    const double tol = 10.0 * getGScale(BOX0) * getResTol();
    auto none = [&]() -> std::shared_ptr<FaceShapeData> {
        return wanted == NoShape ? std::make_shared<FaceShapeData>() : nullptr;
    };
    auto onBoundary = [&](const FaceShapeData& candidate) {
        std::vector<DVec3> points;
        getFacBndPoints(face, points);
        return candidate.checkPoints(points, 10.0 * tol);
    };
    if (!uStraight && !vStraight) {
        if (wanted == CylinderShape) return nullptr;
        const DVec3 Q1 = at(ua, va), Q2 = at(ua, vb), Q3 = at(ub, va), Q4 = at(ub, vb);
        // Compares the centres of two circles along u, at va and vb, and below those of two along
        // v. On a sphere the meridians share the centre and the parallels do not, so exactly one
        // of the two distances must be within tol.
        const double dU = (circleCenter(Q1, P3, Q3) - circleCenter(Q2, P4, Q4)).norm();
        const double dV = (circleCenter(Q1, P1, Q2) - circleCenter(Q3, P2, Q4)).norm();
        if ((dU < tol && dV < tol) || (dU > tol && dV > tol)) return none();
        // The family with the common centre consists of great circles, so its middle circle gives
        // the sphere's centre.
        const DVec3 c = dU < tol ? circleCenter(P1, P0, P2) : circleCenter(P3, P0, P4);
        auto sphere = std::make_shared<SphereData>(c, (c - P0).norm());
        if (!onBoundary(*sphere)) return none();
        dir = orientation(P0, P1, P2, P4);
        if (s == -1) dir = dir == Forward ? Reverse : Forward;
        return sphere;
    }
    if (wanted == SphereShape) return nullptr;
    // The straight direction gives the axis and the other one the circle, whose centre and
    // distance to P0 give a point on the axis and the radius.
    const DVec3 c = vStraight ? circleCenter(P1, P0, P2) : circleCenter(P3, P0, P4);
    const DVec3 axis = vStraight ? unit(P4 - P3) : unit(P2 - P1);
    auto cylinder = std::make_shared<CylinderData>(c, (c - P0).norm(), axis);
    if (!onBoundary(*cylinder)) return none();
    // If the lines along u are the straight ones, u and v change roles, which turns the handedness
    // round; the result is therefore inverted.
    if (vStraight)
        dir = orientation(P0, P1, P2, P4);
    else
        dir = orientation(P0, P3, P4, P2) == Forward ? Reverse : Forward;
    if (s == -1) dir = dir == Forward ? Reverse : Forward;
    return cylinder;
}

// --- Face checksums ---

namespace {

// Orders vertices by coordinate depth, then the next, treating coordinates within tol as equal.
void sortByCoordinate(const Geom3Real& g, std::vector<int>::iterator first, std::vector<int>::iterator last,
                      double tol, int depth, int maxDepth) {
    auto coord = [&](int v) { return g.getVtx(v).getCoord(depth); };
    // Sorts by the exact values: a comparison with a tolerance would not be a valid ordering for
    // std::sort. The tolerance is applied afterwards, when groups are formed.
    std::sort(first, last, [&](int a, int b) { return coord(a) < coord(b); });
    if (depth >= maxDepth) return;
    for (auto group = first; group != last;) {
        auto end = group + 1;
        // Members are compared with the first of the group, not with their predecessor, so small
        // steps cannot add up. With tol 0.1 the values 0, 0.06 and 0.12 give the groups {0, 0.06}
        // and {0.12}.
        const double c0 = coord(*group);
        while (end != last && std::abs(coord(*end) - c0) < tol) ++end;
        if (end - group >= 2) sortByCoordinate(g, group, end, tol, depth + 1, maxDepth);
        group = end;
    }
}

}  // namespace

// Combines surface, sense, edges and vertices into a value meant not to depend on how these are
// numbered. The unsigned arithmetic wraps, which is part of the result.
std::uint64_t Geom3Real::calculateFaceChecksum(int face) const {
    const GeomSurf& surf = checkedSurface(face);
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    const auto& edges = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids)[static_cast<std::size_t>(face)];
    const auto& vertices = adj->getAdjForDimPair(2, 0, qngeom::MergeVoids)[static_cast<std::size_t>(face)];
    std::uint64_t h = surf.calculateCheckSum() + (getBndMfdSense(face) == -1 ? 673u : 1982u);
    h = h * 23 + static_cast<std::uint64_t>(edges.size());
    // Edge checksums are only added, so their order in the adjacency list does not matter.
    for (const qngeom::AdjItem& item : edges) h += getEdg(item.first).calculateChecksum();
    std::vector<int> order;
    order.reserve(vertices.size());
    for (const qngeom::AdjItem& item : vertices) order.push_back(item.first);
    // The vertex checksums below are chained and do depend on order: a then b adds 23a + b, b then
    // a adds 23b + a. Sorting by x, y and z first makes the order follow from the geometry.
    sortByCoordinate(*this, order.begin(), order.end(), getAbsTol(), 0, 2);
    h = h * 23 + static_cast<std::uint64_t>(order.size());
    for (int v : order) h = h * 23 + getVtx(v).calculateChecksum();
    return h;
}

// --- Work planes ---

namespace {

Array<double, 2> planeColumns(const DVec3& a, const DVec3& b, const DVec3& c) {
    Array<double, 2> out(3, 3);
    setColumn(out, 0, a);
    setColumn(out, 1, b);
    setColumn(out, 2, c);
    return out;
}

// Columns P, P + du, P + dv (flag) or P, P + dv, P - du for unit du and dv.
Array<double, 2> faceAxesPlane(const DVec3& p, const DVec3& du, const DVec3& dv, bool flag) {
    // Both forms have the same normal, since dv x (-du) equals du x dv; flag false only turns the
    // axes by a quarter turn about it.
    return flag ? planeColumns(p, p + du, p + dv) : planeColumns(p, p + dv, p - du);
}

DVec3 vertexPoint(const Geom3Real& g, int v) {
    const Geom3Vtx& vtx = g.getVtx(v);
    return {vtx.getCoord(0), vtx.getCoord(1), vtx.getCoord(2)};
}

// Number of singular values of a above limit in magnitude.
int countSingularValues(const Array<double, 2>& a, double limit) {
    Array<double, 1> sv;
    qnarray::svd(a, sv, 3);
    int count = 0;
    for (std::uint64_t i = 0; i < sv.extent(0); ++i)
        if (std::abs(sv(i)) > limit) ++count;
    return count;
}

}  // namespace

Array<double, 2> Geom3Real::faceParallelWorkPlane(int face, const std::string& mode, bool flag) const {
    if (face < 0 || face >= getNumFac()) QN_THROW("Face_index_not_valid");
    if (!getFac(face).getSurfaceRef().isLinear(100.0 * getGTol())) QN_THROW("You_must_specify_a_planar_face");
    Array<double, 2> out;
    // The index here counts from 0, while getFaceWorkPlane expects numbers from 1.
    getFaceWorkPlane({face + 1}, mode, flag, out);
    return out;
}

// Builds a plane tangent to the first face of the list; further entries are ignored. The origin is
// the middle of the parameter box for facecenter and the lowest parameter corner for boxcorner.
void Geom3Real::getFaceWorkPlane(const std::vector<int>& faces, const std::string& mode, bool flag,
                                 Array<double, 2>& out) const {
    if (faces.empty()) QN_THROW("Face_index_not_valid");
    const int f = faces[0] - 1;
    if (f < 0 || f >= getNumFac()) QN_THROW("Face_index_not_valid", "Face", faces[0]);
    if (mode != "boxcorner" && mode != "facecenter") QN_THROW("Internal_geometry_error");
    const GeomSurf& surf = getFac(f).getSurfaceRef();
    DVec3 p, du, dv;
    if (mode == "facecenter") {
        Array<double, 2> box;
        getFacParBox(box, f);
        surf.surfEval1(DVec2(0.5 * (box(0, 0) + box(1, 0)), 0.5 * (box(0, 1) + box(1, 1))), p, du, dv);
        out = faceAxesPlane(p, unit(du), unit(dv), flag);
        return;
    }
    DVec2 corner(0.0, 0.0);
    const qngeom::AdjList& facVtx = getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    if (f < static_cast<int>(facVtx.size())) {
        bool first = true;
        for (const qngeom::AdjItem& item : facVtx[static_cast<std::size_t>(f)]) {
            DVec2 uv;
            getVtxParFac(f, item.first, uv);
            // The minimum is taken for u and v separately, so the corner need not be a vertex: (2,
            // 0) and (0, 3) give (0, 0). A face without vertices keeps the initial (0, 0).
            corner = first ? uv : DVec2(std::min(corner.x, uv.x), std::min(corner.y, uv.y));
            first = false;
        }
    }
    surf.surfEval1(corner, p, du, dv);
    // A derivative that vanishes (a collapsed side at the corner) is taken a parameter step away.
    const double limit = getGScale(BOX0) * getGTol();
    const double step = surf.getParTol(getGScale(BOX0) * std::sqrt(getGTol()));
    DVec3 q, d1, d2;
    // The fourth power makes the test far wider than limit suggests: with a limit of 1e-8 a
    // derivative shorter than 0.01 counts as vanished. du vanishes along a side of constant v, so
    // the step goes in v; for dv it goes in u.
    if (std::pow(du.norm(), 4) < limit) {
        corner.y += step;
        surf.surfEval1(corner, q, d1, d2);
        // Only the direction is taken from the shifted point; p keeps the origin at the original
        // corner.
        du = d1;
    }
    if (std::pow(dv.norm(), 4) < limit) {
        corner.x += step;
        surf.surfEval1(corner, q, d1, d2);
        dv = d2;
    }
    out = faceAxesPlane(p, unit(du), unit(dv), flag);
}

// The plane in which the edge lies, with its origin at the start or, without flag, at the end. The
// first axis is the tangent there and the second is perpendicular to it in the same plane.
Array<double, 2> Geom3Real::planarEdgeWorkPlane(int edge, bool flag) const {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid");
    double t0, t1;
    const std::shared_ptr<GeomCurve3> curve = curveOverEdge(*this, edge, t0, t1);
    DVec3 n;
    // Three points always span a plane; a twisted curve (a helix) is refused by its samples.
    if (!curve->getNormal(n, t0, t1, 1e-4) || curve->getSpannedDimension(1e-4) > 2)
        QN_THROW("You_must_specify_a_planar_curved_edge");
    n.normalize();
    const Geom3Edg& e = getEdg(edge);
    const int vertex = flag ? e.getStartVtxIndex() : e.getEndVtxIndex();
    DVec3 p, tangent;
    curve->evaluate(flag ? t0 : t1, 1, &p, &tangent, nullptr, nullptr);
    // A closed edge without vertex starts at its curve's point.
    const DVec3 origin = vertex >= 0 ? vertexPoint(*this, vertex) : p;
    tangent.normalize();
    // The curve may run against the edge; the tangent is turned so that it follows the edge's
    // direction.
    if (getEdgCrvSense(edge) < 0) tangent = -tangent;
    return planeColumns(origin, origin + tangent, origin + unit(cross(n, tangent)));
}

// Returns false and leaves workPlane as it was if the edge is not circular, lacks a vertex or
// gives no circle through its start, middle and end.
bool Geom3Real::getWorkPlaneFromCircularEdge(int edge, Array<double, 2>& workPlane, bool flag) const {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid");
    double t0, t1;
    const std::shared_ptr<GeomCurve3> curve = curveOverEdge(*this, edge, t0, t1);
    if (!curve->getCircularData(qngeom::getCircularEdgeRelTol())) return false;
    const Geom3Edg& e = getEdg(edge);
    if (e.getStartVtxIndex() < 0 || e.getEndVtxIndex() < 0) return false;
    const DVec3 start = vertexPoint(*this, e.getStartVtxIndex()), end = vertexPoint(*this, e.getEndVtxIndex());
    DVec3 middle;
    curve->evaluate(0.5 * (t0 + t1), 0, &middle, nullptr, nullptr, nullptr);
    DVec3 centre, normal;
    if (!GeomCurve3::getCircle(qnvec::Vector<DVec3>{start, middle, end}, centre, normal,
                               getGScale(BOX0) * getGTol()))
        return false;
    // The second axis point is the centre moved along the circle's normal, so the plane contains
    // the circle's axis and stands across the circle rather than in it.
    workPlane = planeColumns(centre, flag ? start : end, centre + normal);
    return true;
}

// Lays a plane through a straight edge, turned by angle out of the tangent plane of an adjacent
// face. The face must have one tangent plane all along the edge, which is tested by samples.
Array<double, 2> Geom3Real::edgeFaceWorkPlane(int edge, int face, double angle, bool flag) const {
    // Created anew with a fixed seed, so the same input is sampled at the same places at each
    // call.
    qngeom::GeomRandSequence random(1);
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid");
    if (face < 0 || face >= getNumFac()) QN_THROW("Face_index_not_valid");
    EdgAdjFac adjacent;
    getEdgAdjFac(edge, adjacent);
    int side = 0;
    for (const auto& [f, value] : adjacent)
        if (f == face) {
            side = value;
            break;
        }
    if (side == 0) QN_THROW("Face_not_adjacent_to_edge");
    // Combines the face's own sense with its side of the edge; the sign decides below on which
    // side of the edge the face lies in parameter space.
    const int w = getBndMfdSense(face) * side;
    const double limit = getGScale(BOX0) * getGTol();

    const std::shared_ptr<EdgePolygon>& polygon = getEdgePolygon(edge, false);
    polygon->checkError();
    const double length = polygon->getTotArcLen();
    DVec3 samples[5];
    for (DVec3& x : samples) edgeEvalArcLenPar0(edge, random.next() * length, x);
    // Differences from the first sample: for a straight edge they all lie along one line, so at
    // most one singular value exceeds the limit.
    Array<double, 2> spread(5, 3);
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c) spread(i, c) = samples[i][c] - samples[0][c];
    if (countSingularValues(spread, limit) > 1) QN_THROW("Edge_not_straight");

    const Geom3Edg& e = getEdg(edge);
    const int startVtx = e.getStartVtxIndex(), endVtx = e.getEndVtxIndex();
    // A closed edge is never straight.
    if (startVtx < 0 || endVtx < 0 || startVtx == endVtx) QN_THROW("Edge_not_straight");
    const DVec3 A = vertexPoint(*this, startVtx), B = vertexPoint(*this, endVtx);
    DVec2 p1, p2;
    getVtxParFac(face, startVtx, p1);
    getVtxParFac(face, endVtx, p2);
    const GeomSurf& surf = getFac(face).getSurfaceRef();
    const DVec2 d = p2 - p1;
    // The edge's parameter chord turned by a quarter: d = (1, 0) gives (0, 1) for a positive w and
    // (0, -1) otherwise. It keeps the chord's length, so the step below is a thousandth of that
    // length.
    const DVec2 inward = w > 0 ? DVec2(-d.y, d.x) : DVec2(d.y, -d.x);
    DVec3 inner;
    surf.surfEval0((p1 + p2) * 0.5 + inward * 0.001, inner);
    const DVec3 M = (A + B) * 0.5;

    // Both derivatives at three random places along the edge, side by side. If the tangent planes
    // agree, all six vectors lie in one plane and at most two singular values exceed the limit.
    Array<double, 2> tangents(3, 6);
    for (int k = 0; k < 3; ++k) {
        const double r = random.next();
        DVec3 q, du, dv;
        surf.surfEval1(p1 * r + p2 * (1 - r), q, du, dv);
        for (int c = 0; c < 3; ++c) {
            tangents(c, 2 * k) = du[c];
            tangents(c, 2 * k + 1) = dv[c];
        }
    }
    if (countSingularValues(tangents, limit) > 2) QN_THROW("Tangent plane not well-defined.");

    DVec2 uv;
    double dist = 0;
    surf.surfProjectMany(1, &M, &uv, &dist, limit, kNoLimit, false, false);
    DVec3 q, du, dv;
    surf.surfEval1(uv, q, du, dv);
    const DVec3 n = cross(du, dv), E = B - A;
    // Lies in the tangent plane, perpendicular to the edge. Its sign is open until the comparison
    // with inner, a point just inside the face, makes it point into the face.
    DVec3 t = cross(n, E);
    if ((inner - M) * t < 0) t = -t;
    const DVec3 m = cross(E, t);
    const DVec3 P1 = flag ? A : B, P2 = flag ? B : A;
    const double l = (P1 - P2).norm();
    // Without flag the angle is turned to the other side of the face, along -m instead of m.
    const double a = flag ? angle : -angle;
    // The fallback to 1 only avoids a division by zero; a vanishing vector then contributes
    // nothing.
    const double lt = t.norm() > 0 ? t.norm() : 1.0, lm = m.norm() > 0 ? m.norm() : 1.0;
    // The third point is as far from P1 as P2 is. Angle 0 puts it along t, in the tangent plane on
    // the face's side; a right angle puts it along m, perpendicular to the face.
    return planeColumns(P1, P2, P1 + (t * (std::cos(a) / lt) + m * (std::sin(a) / lm)) * l);
}
