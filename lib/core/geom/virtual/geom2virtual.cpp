// Geom2Virtual: construction, copies and casts, the queries it answers through the topology and
// the real geometry, the orientation swap and transforms, and the evaluation of its edges by
// arc length on their polygons or on their real edges.
#include "geom2virtual.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dom2adj.h"
#include "edgepolygon.h"
#include "edgewrapper.h"
#include "exception.h"
#include "geom2edg.h"
#include "geom2real.h"
#include "geom2vtx.h"
#include "geomcurve2.h"
#include "parallel.h"
#include "qnarray.h"
#include "tavrelassert.h"
#include "virtualpolygoncache.h"
#include "virtualrealmap.h"
#include "virtualtopo.h"

namespace {

// A negative index would wrap to a huge value here, so callers rule it out first, by a range check
// or by clamping a count with std::max(n, 0).
std::size_t at(int i) { return static_cast<std::size_t>(i); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Throws the key of an operation of the virtual layer that this object does not offer.
#define TV_VIRTUAL_UNSUPPORTED(what) QN_THROW("Unsupported_operation_on_virtual_geometry", what)

// The real entities of entity e of dimension d, collapsed members excluded.
qngeom::RealEntList realEnts(const qngeom::VirtualTopo& topo, int d, int e) {
    qngeom::RealEntList out;
    topo.getRealEnt(d, e, out, false);
    return out;
}

} // namespace

// --- Construction and copies ---

Geom2Virtual::Geom2Virtual() : edgePolygons_(std::make_shared<qngeom::VirtualPolygonCache>()) {
    setVoidsLabeled(false);
}

Geom2Virtual::Geom2Virtual(int type) : Geom2(type), edgePolygons_(std::make_shared<qngeom::VirtualPolygonCache>()) {
    setVoidsLabeled(false);
}

// The copy shares the real geometry and the topology with other and takes its own copy of the
// polygon cache. Code that edits a shared part in place must therefore detach it first, as
// makeSwapPrivate does. The enable_shared_from_this base starts fresh, so the copy is not tied to
// the owner of other.
Geom2Virtual::Geom2Virtual(const Geom2Virtual& other)
    : Geom2(other), GeomVirtual(other), std::enable_shared_from_this<Geom2Virtual>(), realGeom_(other.realGeom_),
      virtTopo_(other.virtTopo_), edgePolygons_(other.edgePolygons_->copy()), arcLengthParam_(other.arcLengthParam_) {}

// The same sharing as in the copy constructor: afterwards both objects point to one real geometry
// and one topology, and whatever this object held before is released.
Geom2Virtual& Geom2Virtual::operator=(const Geom2Virtual& other) {
    if (this == &other) return *this;
    Geom2::operator=(other);
    realGeom_ = other.realGeom_;
    virtTopo_ = other.virtTopo_;
    edgePolygons_ = other.edgePolygons_->copy();
    arcLengthParam_ = other.arcLengthParam_;
    return *this;
}

Geom2Virtual::~Geom2Virtual() = default;

// The topology is deep-copied in both modes; shareReal decides only whether the real geometry is
// duplicated too. The topology must exist, since it is dereferenced. The polygon cache of target
// is not replaced here, which suits the newly constructed targets passed in below.
void Geom2Virtual::duplicateTo(Geom2Virtual& target, bool shareReal) const {
    target.realGeom_ = shareReal ? realGeom_ : geom2real_cast(realGeom_->duplicate());
    target.virtTopo_ = std::make_shared<qngeom::VirtualTopo>(*virtTopo_);
    target.arcLengthParam_ = arcLengthParam_;
    duplicateGeom(target);
}

std::shared_ptr<Geom> Geom2Virtual::duplicate() const {
    auto copy = std::make_shared<Geom2Virtual>();
    duplicateTo(*copy, false);
    return copy;
}

// Cheaper than duplicate() because both objects keep using one real geometry; copyGeomReal can
// separate them later.
std::shared_ptr<Geom> Geom2Virtual::duplicateVirt() const {
    auto copy = std::make_shared<Geom2Virtual>();
    duplicateTo(*copy, true);
    return copy;
}

// Fills only a missing or empty topology, so calling it again on a filled one changes nothing. For
// an empty one the real geometry has to be set already.
void Geom2Virtual::init() {
    if (!virtTopo_) virtTopo_ = std::make_shared<qngeom::VirtualTopo>();
    if (virtTopo_->isEmpty()) virtTopo_->init(*realGeom_);
}

void Geom2Virtual::initVirtual(const std::shared_ptr<GeomReal>& real) {
    realGeom_ = geom2real_cast(real);
    // Dropping the old topology makes init() build a new one from the new real geometry; a filled
    // one would be kept as it is. Objects that shared the old topology still hold it.
    virtTopo_.reset();
    init();
    setType(realGeom_->getType());
    resetEdgePolygons();
    resetAdjCache();
}

// These two dereference the pointer directly, so the real geometry must be set; the pointer
// versions below can return null.
GeomReal& Geom2Virtual::geomRealRef() { return *realGeom_; }
const GeomReal& Geom2Virtual::geomRealConstRef() const { return *realGeom_; }
std::shared_ptr<GeomReal> Geom2Virtual::geomRealPtr() { return realGeom_; }
std::shared_ptr<const GeomReal> Geom2Virtual::geomRealConstPtr() const { return realGeom_; }

void Geom2Virtual::copyGeomReal() { realGeom_ = geom2real_cast(realGeom_->duplicate()); }

// The topology is kept, and it refers to real entities by index, so the new real geometry must use
// the numbering the topology was made for. Polygons and adjacency derived from the old one are
// dropped.
void Geom2Virtual::setGeomReal(const std::shared_ptr<GeomReal>& real) {
    realGeom_ = geom2real_cast(real);
    resetEdgePolygons();
    resetAdjCache();
}

// Flags the edges to be evaluated by arc length: the virtual ones among the physics edges, and all
// mesh edges after them. With 5 mesh edges, 3 of them physics edges and only edge 1 virtual, a new
// table becomes 0, 1, 0, 1, 1.
void Geom2Virtual::setupArcLengthParameters() {
    const int n = virtTopo_->getNEntMesh(1);
    const int physics = virtTopo_->numPhysicsEnt.size() > 1 ? virtTopo_->numPhysicsEnt[1] : 0;
    // The table only grows. New slots start at 0 and flags already set stay set, as nothing in
    // this method clears one.
    if (arcLengthParam_.size() < at(std::max(n, 0))) arcLengthParam_.resize(at(n), 0);
    // The list in use can be shorter than the physics count, so the smaller of the two bounds the
    // isVirtual queries.
    const int listed = virtTopo_->getNumEnt(1);
    for (int i = 0; i < std::min(physics, listed); ++i)
        if (virtTopo_->isVirtual(1, i)) arcLengthParam_[at(i)] = 1;
    for (int i = std::max(physics, 0); i < n; ++i) arcLengthParam_[at(i)] = 1;
}

// An index outside the table gives false, so before setupArcLengthParameters has run on a new
// object its edges are evaluated on their real edges.
bool Geom2Virtual::useArcLengthParameters(int edge) const {
    return edge >= 0 && at(edge) < arcLengthParam_.size() && arcLengthParam_[at(edge)] != 0;
}

void Geom2Virtual::useFullMeshGeometry(bool full) {
    // Without mesh control entities there is no second list to switch to, and the caches stay
    // valid.
    if (!virtTopo_->hasMeshControlEnt()) return;
    // Both caches are indexed by the entities of the list in use, so they are dropped before the
    // list changes.
    resetAdjCache();
    resetEdgePolygons();
    if (full)
        virtTopo_->useFullMeshEnt();
    else
        virtTopo_->updatePhysicsEnt(*this);
}

// --- Casts ---

namespace {

Geom2Virtual* asGeom2Virtual(Geom& g) {
    // The dimension and the virtual flag are tested first; the dynamic_cast then gives null for an
    // object of another class, and the casts below turn null into an exception.
    if (g.getSdim() != 2 || !g.isVirtual()) return nullptr;
    return dynamic_cast<Geom2Virtual*>(&g);
}

} // namespace

std::shared_ptr<Geom2Virtual> geom2virtual_cast(const std::shared_ptr<Geom>& g) {
    Geom2Virtual* v = g ? asGeom2Virtual(*g) : nullptr;
    if (!v) QN_THROW("Internal_geometry_error", "Geom2Virtual object expected");
    // The aliasing constructor shares ownership with g while pointing to v, so the result keeps
    // the original object alive and no second control block arises.
    return std::shared_ptr<Geom2Virtual>(g, v);
}

std::shared_ptr<const Geom2Virtual> geom2virtual_const_ptr_cast(const std::shared_ptr<const Geom>& g) {
    // The const_cast only lets both versions use one helper; the result is const again.
    const Geom2Virtual* v = g ? asGeom2Virtual(const_cast<Geom&>(*g)) : nullptr;
    if (!v) QN_THROW("Internal_geometry_error", "Geom2Virtual object expected");
    return std::shared_ptr<const Geom2Virtual>(g, v);
}

Geom2Virtual& geom2virtual_cast(Geom& g) {
    Geom2Virtual* v = asGeom2Virtual(g);
    if (!v) QN_THROW("Internal_geometry_error", "Geom2Virtual object expected");
    return *v;
}

const Geom2Virtual& geom2virtual_cast(const Geom& g) { return geom2virtual_cast(const_cast<Geom&>(g)); }

const Geom2Virtual& geom2virtual_cast(const GeomVirtual& g) {
    const Geom& geom = g.geomVirtual();
    if (geom.getSdim() != 2) QN_THROW("Internal_geometry_error", "2D geometry expected");
    return geom2virtual_cast(geom);
}

// --- Counts, flags and forwarded queries ---

int Geom2Virtual::getNumVtx() const { return virtTopo_->getNumEnt(0); }
int Geom2Virtual::getNumEdg() const { return virtTopo_->getNumEnt(1); }
int Geom2Virtual::getNumDom() const { return virtTopo_->getNumEnt(2); }

bool Geom2Virtual::isVirtual(int dim, int ent) const { return virtTopo_->isVirtual(dim, ent); }
bool Geom2Virtual::isIgnored(int dim, int r) const { return virtTopo_->isIgnored(dim, r); }
bool Geom2Virtual::isRemoved(int dim, int r) const { return virtTopo_->isRemoved(dim, r); }
bool Geom2Virtual::isAssembly() const { return realGeom_->isAssembly(); }
bool Geom2Virtual::hasCadRep() const { return realGeom_->hasCadRep(); }

int Geom2Virtual::getNumParts() const {
    if (!realGeom_->isAssembly()) QN_THROW("Internal_geometry_error", "The real geometry is not an assembly");
    return realGeom_->getNumParts();
}

int Geom2Virtual::getRealVtxIx(int vertex) const { return virtTopo_->getRealVtxIx(vertex); }
int Geom2Virtual::getRealEdgIx(int edge) const { return virtTopo_->getRealEdgIx(edge); }

// The result is an index into the real geometry. Callers in this code read a negative value as an
// entity without a real counterpart, so it must be tested before it is used as an index.
int Geom2Virtual::getRealEntIx(int dim, int ent) const {
    switch (dim) {
    case 0: return getRealVtxIx(ent);
    case 1: return getRealEdgIx(ent);
    case 2: return virtTopo_->getRealDomIx(ent);
    default: QN_THROW("Internal geometry error.", "Dimension", dim);
    }
}

void Geom2Virtual::getNEntMesh(std::vector<int>& n) const {
    n.resize(3);
    for (int d = 0; d <= 2; ++d) n[at(d)] = virtTopo_->getNEntMesh(d);
}

void Geom2Virtual::getNEntPhysics(std::vector<int>& n) const {
    n.resize(3);
    // The list of physics counts may be shorter than three entries; a missing dimension counts as
    // 0.
    for (int d = 0; d <= 2; ++d)
        n[at(d)] = at(d) < virtTopo_->numPhysicsEnt.size() ? virtTopo_->numPhysicsEnt[at(d)] : 0;
}

void Geom2Virtual::getGeomToMeshGeom(int dim, std::map<int, std::vector<int>>& map) const {
    qngeom::VirtualTopo::IndexMap m;
    virtTopo_->getGeomToMeshGeom(dim, m);
    map.clear();
    for (const auto& [k, v] : m) map.emplace(k, std::vector<int>(v.begin(), v.end()));
}

// The box is that of the real geometry, so entities hidden or merged by the topology do not change
// it.
std::shared_ptr<qngeom::Box> Geom2Virtual::getCoordBox(BoxType type) const { return realGeom_->getCoordBox(type); }
std::shared_ptr<qngeom::Box> Geom2Virtual::makeBox(BoxType type) const { return realGeom_->getCoordBox(type); }

void Geom2Virtual::getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const {
    getSubMinMaxCoordVirtual(dom, min, max, type);
}

const Geom2Virtual& Geom2Virtual::getMeshGeometry(const std::vector<std::vector<int>>& sel,
                                                  std::shared_ptr<Geom>& holder) const {
    return geom2virtual_cast(getMeshGeometryVirtual(sel, holder));
}

void Geom2Virtual::checkValidityImpl(double scale) const { realGeom_->checkValidityImpl(scale); }

void Geom2Virtual::checkType(int) const {}

void Geom2Virtual::setUseSurfaceNormal(bool) {}

void Geom2Virtual::regenerateMfds() { realGeom_->regenerateMfds(); }

void Geom2Virtual::getEntityPartID(int dim, std::vector<int>& v) const {
    std::vector<int> real;
    realGeom_->getEntityPartID(dim, real);
    // The real geometry answers by real entity; this step carries the values over to the numbering
    // of the virtual entities.
    qngeom::mapRealEntityVector(*this, dim, real, v);
}

void Geom2Virtual::getEntityIndicesInPart(int dim, std::vector<int>& v) const {
    std::vector<int> real;
    realGeom_->getEntityIndicesInPart(dim, real);
    qngeom::mapRealEntityVector(*this, dim, real, v);
}

// Numbers the entities that have a real counterpart without gaps and gives the others -1. Edges
// with real indices 4, -1, 7 get 0, -1, 1 and a count of 2. Domains with the same indices get 0,
// 1, -1, 2, because slot 0 is the exterior and domain numbers start at 1.
void Geom2Virtual::getCompactMaps(std::vector<std::vector<int>>& maps, std::vector<int>& counts) const {
    maps.assign(3, {});
    counts.assign(3, 0);
    for (int d = 0; d <= 1; ++d) {
        const int n = virtTopo_->getNEntMesh(d);
        maps[at(d)].assign(at(std::max(n, 0)), -1);
        for (int i = 0; i < n; ++i)
            if (getRealEntIx(d, i) != -1) maps[at(d)][at(i)] = counts[at(d)]++;
    }
    const int nd = virtTopo_->getNEntMesh(2);
    maps[2].assign(at(std::max(nd, 0)) + 1, -1);
    maps[2][0] = 0;
    // The increment comes before the assignment, unlike for vertices and edges, so the first
    // domain gets 1 and the count still excludes the exterior.
    for (int i = 0; i < nd; ++i)
        if (virtTopo_->getRealDomIx(i) != -1) maps[2][at(i) + 1] = ++counts[2];
}

// Chains three parts: the checksum of the real geometry seeds that of the current topology, which
// seeds that of the mesh geometry. Changing the order would change the result for the same
// geometry.
std::uint64_t Geom2Virtual::calculateCheckSum() const {
    const std::uint64_t c1 = checksumTopology(realGeom_->calculateCheckSum());
    // The mesh geometry is returned by reference and may belong to holder, so holder has to live
    // until the last checksum is taken.
    std::shared_ptr<Geom> holder;
    const Geom2Virtual& mesh = getMeshGeometry({}, holder);
    return mesh.checksumTopology(c1);
}

std::shared_ptr<qngeom::DomAdj> Geom2Virtual::getDomAdjMeshGeom() const {
    Geom2Virtual temp;
    temp.realGeom_ = realGeom_;
    // useFullMeshEnt changes the topology in place, so the temporary gets its own copy and this
    // const object keeps its current list. The real geometry can stay shared.
    temp.virtTopo_ = std::make_shared<qngeom::VirtualTopo>(*virtTopo_);
    temp.arcLengthParam_ = arcLengthParam_;
    duplicateGeom(temp);
    if (temp.virtTopo_->hasMeshControlEnt()) {
        temp.resetAdjCache();
        temp.resetEdgePolygons();
        temp.virtTopo_->useFullMeshEnt();
    }
    return temp.getDomAdj();
}

// --- Entity and adjacency queries ---

void Geom2Virtual::getVtxCoord(Array<double, 2>& coords) const {
    const int n = getNumVtx();
    coords.resize(2, n);
    for (int v = 0; v < n; ++v) {
        qnvec::DVec2 p;
        getVertexCoord(v, p);
        coords(0, v) = p.x;
        coords(1, v) = p.y;
    }
}

// Gives NaN in both coordinates, not an exception, when the vertex has no real vertex or the real
// geometry returns no object for it.
void Geom2Virtual::getVertexCoord(int vertex, qnvec::DVec2& out) const {
    const int r = getRealVtxIx(vertex);
    const std::shared_ptr<Geom2Vtx> v = r < 0 ? nullptr : realGeom_->getVtx(r);
    out = v ? qnvec::DVec2(v->getCoord(0), v->getCoord(1)) : qnvec::DVec2(kNaN, kNaN);
}

void Geom2Virtual::getEdgVtx(Array<int, 2>& edgVtx) const {
    Array<int, 2> real;
    realGeom_->getEdgVtx(real);
    // A result of 0 or more is the index of the first edge that could not be mapped; the message
    // shows it one-based.
    const int lost = qngeom::mapRealEdgVtx(*virtTopo_, getNumEdg(), real, edgVtx);
    if (lost >= 0) QN_THROW("Internal_geometry_error", "Edge", lost + 1, "A real edge of the edge no longer exists");
}

// Takes the two sides of each edge from its first real edge, translated to virtual domain numbers,
// with 0 for the exterior. An edge without a real edge gets 0 on both sides.
void Geom2Virtual::getUpDownExt(Array<int, 2>& upDown) const {
    Array<int, 2> real;
    realGeom_->getUpDown(real, false);
    const int n = getNumEdg();
    upDown.resize(2, n);
    // Domain numbers start at 1 but topology indices at 0. Real domain 3 is looked up as index 2;
    // if that maps to virtual index 0, the result is domain 1. An index of -1 would come out as 0,
    // the exterior.
    auto virtDom = [&](int d) { return d <= 0 ? 0 : 1 + virtTopo_->getVirtEntIx(2, d - 1); };
    qngeom::RealEntList reals;
    for (int e = 0; e < n; ++e) {
        virtTopo_->getRealEnt(1, e, reals, false);
        if (reals.empty() || reals.front().first < 0) {
            upDown(0, e) = 0;
            upDown(1, e) = 0;
            continue;
        }
        const int r = reals.front().first;
        int up = virtDom(real(0, r)), down = virtDom(real(1, r));
        // A direction of -1 means the edge runs against its first real edge, so its up side is the
        // real down side.
        if (reals.front().second == -1) std::swap(up, down);
        upDown(0, e) = up;
        upDown(1, e) = down;
    }
}

// A vertex counts as isolated if its real vertex is, or if the topology has removed each real edge
// that meets it. The pair then holds true and the virtual number of the surrounding domain.
void Geom2Virtual::getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const {
    std::vector<std::pair<bool, int>> real;
    realGeom_->getVtxIsolDom(real, false);
    // Only the vertex-to-edge and vertex-to-domain relations are read below, so only these two are
    // requested.
    const std::shared_ptr<qngeom::DomAdj> adj = realGeom_->getDomAdjPartial({{0, 0}, {1, 2}});
    const auto& ve = adj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
    const auto& vd = adj->getAdjForDimPair(0, 2, qngeom::MergeVoids);
    const int n = getNumVtx();
    v.assign(at(n), {false, -1});
    auto virtDom = [&](int d) { return d <= 0 ? 0 : 1 + virtTopo_->getVirtEntIx(2, d - 1); };
    for (int i = 0; i < n; ++i) {
        const int r = getRealVtxIx(i);
        // Such a vertex keeps the initial pair (false, -1).
        if (r < 0) continue;
        if (real[at(r)].first) {
            v[at(i)] = {true, virtDom(real[at(r)].second)};
            continue;
        }
        bool onEdge = false;
        // Edge entries are zero-based and go straight to isRemoved, while the domain entries below
        // are one-based and need the - 1.
        for (const auto& item : ve[at(r)]) onEdge = onEdge || !virtTopo_->isRemoved(1, item.first);
        if (onEdge) continue;
        std::pair<bool, int> result(true, 0);
        // The first neighbouring domain that is not removed decides; if there is none, the vertex
        // is placed in the exterior, 0.
        for (const auto& item : vd[at(r)])
            if (item.first > 0 && !virtTopo_->isRemoved(2, item.first - 1)) {
                result.second = virtDom(item.first);
                break;
            }
        v[at(i)] = result;
    }
}

// Counts the entities that lie only in the exterior: edges with no domain but the exterior, and
// vertices that also meet no edge. For dimension 2 and above it returns the number of domains, for
// a negative dimension 0.
int Geom2Virtual::getNumFreeIsolEnt(int dim) const {
    if (dim >= 2) return getNumDom();
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    auto outsideOnly = [](const qngeom::AdjSet& doms) { return doms.size() == 1 && doms.begin()->first < 1; };
    int count = 0;
    if (dim == 1) {
        const auto& ed = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids);
        for (int e = 0; e < getNumEdg(); ++e)
            if (outsideOnly(ed[at(e)])) ++count;
    } else if (dim == 0) {
        const auto& ve = adj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
        const auto& vd = adj->getAdjForDimPair(0, 2, qngeom::MergeVoids);
        for (int v = 0; v < getNumVtx(); ++v)
            if (ve[at(v)].size() == 0 && outsideOnly(vd[at(v)])) ++count;
    }
    return count;
}

// --- Orientation and transforms ---

void Geom2Virtual::orientBnd(qnbase::Prop& prop) {
    // The orientation step has to see the mesh control edges as well, so the full list is active
    // while it runs and the physics list is restored afterwards. Without mesh control entities
    // both switches do nothing.
    useFullMeshGeometry(true);
    orientBndAux(prop);
    useFullMeshGeometry(false);
}

// Copies and shareReal duplicates may hold the same real geometry or topology. Each is copied only
// when somebody else holds it too, so that a swap does not reach those objects.
void Geom2Virtual::makeSwapPrivate() {
    if (realGeom_.use_count() > 1) copyGeomReal();
    if (virtTopo_.use_count() > 1) virtTopo_ = std::make_shared<qngeom::VirtualTopo>(*virtTopo_);
}

void Geom2Virtual::swapEdgOrient(int edge) {
    // This must come before the swap, which works on the topology and the real geometry this
    // object holds at that moment.
    makeSwapPrivate();
    virtTopo_->swapEdgOrient(edge, *realGeom_);
    resetAdjCache();
    // Only the polygon of this edge depends on its direction, so the others stay cached.
    qngeom::dropVirtualEdgePolygon(*edgePolygons_, edge);
}

void Geom2Virtual::transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) {
    // Transforming a duplicate leaves other holders of the real geometry untouched, and this
    // object keeps its old one if transform throws. The topology holds no changed indices, but the
    // polygons follow the coordinates and are dropped.
    std::shared_ptr<Geom2Real> copy = geom2real_cast(realGeom_->duplicate());
    copy->transform(t, in, out);
    realGeom_ = copy;
    resetEdgePolygons();
}

// --- Booleans and edge partitioning ---

void Geom2Virtual::csgVirtual(std::vector<std::shared_ptr<Geom>>& inputs, bool assembly, qnbase::Prop& in,
                              qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    GeomVirtual::csgVirtual(inputs, assembly, in, out, runInfo);
    // The flags follow the edges of the topology, so they are set after the operation has produced
    // it.
    setupArcLengthParameters();
}

void Geom2Virtual::partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) {
    partitionEdgesVirtual(edges, prop);
}

// --- Edge polygons ---

const std::shared_ptr<EdgePolygon>& Geom2Virtual::getEdgePolygon(int edge, bool force) const {
    // Null stands for an index without a slot and becomes the exception below.
    qngeom::VirtualPolygonBlock* block = qngeom::virtualPolygonBlock(*edgePolygons_, *this, edge);
    if (!block) QN_THROW("Edge_index_not_valid", "Index", edge);
    // The builder is passed as a callback that writes to the polygon it is given, so an edge
    // already in the cache need not be built again unless force is set.
    return qngeom::fillVirtualEdgePolygon(*block, edge, force, [&](std::shared_ptr<EdgePolygon>& out) {
        qngeom::buildVirtualEdgePolygon<2>(*this, *realGeom_, *virtTopo_, edge, out);
    });
}

void Geom2Virtual::computeEdgePolygon(int edge) const { (void)getEdgePolygon(edge, true); }

void Geom2Virtual::computeEdgePolygons() const {
    qngeom::prepareVirtualEdgePolygons(*this, *realGeom_, *edgePolygons_);
    Geom::computeEdgePolygons();
}

// Installs a new cache instead of emptying the old one; polygon references obtained earlier must
// not be relied on after this call.
void Geom2Virtual::resetEdgePolygons() { edgePolygons_ = std::make_shared<qngeom::VirtualPolygonCache>(); }

// --- Evaluation of edges ---

void Geom2Virtual::checkEdge(int edge) const {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid", "Index", edge);
}

namespace {

// The real edge object of real edge r.
const Geom2Edg& realEdge(const Geom2Real& real, int r) {
    // A virtual edge can have real index -1, which fails this assertion, so callers first branch
    // on the arc-length flag or reject virtual edges.
    TAVREL_ASSERT(r >= 0 && r < real.getNumEdg());
    const std::shared_ptr<Geom2Edg> e = real.getEdg(r);
    TAVREL_ASSERT(e != nullptr);
    // The geometry holds its edge objects: the reference outlives this call.
    return *e;
}

} // namespace

// For an arc-length edge t is the distance along the polygon, for others the parameter of the real
// edge. The polygon is built on first use if the cache lacks it.
void Geom2Virtual::edgeEval(int edge, double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                            qnvec::DVec2* d3) const {
    // A filled slot of the cache is read directly: a block never holds more slots than edges.
    qngeom::VirtualPolygonBlock* block = edgePolygons_->block();
    const bool cached = block && edge >= 0 && edge < block->size;
    // An index inside the block is known to be valid, which saves the call to getNumEdg on this
    // often used path. The check is outside the try, so a bad index is reported without the
    // evaluation context added below.
    if (!cached && (edge < 0 || edge >= getNumEdg())) QN_THROW("Edge_index_not_valid", "Index", edge);
    try {
        if (useArcLengthParameters(edge)) {
            // The acquire load comes before the slot is read: a thread that sees the flag set by a
            // release store also sees the polygon written before it.
            const EdgePolygon* polygon = cached && block->built[at(edge)].load(std::memory_order_acquire)
                                             ? block->polygons[at(edge)].get()
                                             : getEdgePolygon(edge, false).get();
            polygon->edgeChainEval(1, &t, nDeriv, p, d1, d2, d3);
        } else
            realEdge(*realGeom_, getRealEdgIx(edge)).edgeEval(t, nDeriv, p, d1, d2, d3);
    } catch (qnbase::Exception& e) {
        e.add(QN_HERE, "Failed_evaluate_derivative_edge", "Edge", edge + 1);
        throw;
    }
}

void Geom2Virtual::edgeProject(int edge, int n, const qnvec::DVec2* points, double* t, double* dist) const {
    checkEdge(edge);
    // The tolerance is relative to the size of the geometry: a scale of 10 and a relative
    // tolerance of 1e-6 give 1e-5.
    const double tol = getGScale(BOX0) * getGTol();
    if (useArcLengthParameters(edge))
        getEdgePolygon(edge, false)->edgeProject(n, points, t, dist, tol);
    else
        realEdge(*realGeom_, getRealEdgIx(edge)).edgeProject(n, points, t, dist, tol);
}

void Geom2Virtual::edgeChainProject(int edge, int n, const qnvec::DVec2* points, double start, double* t,
                                    double* dist) const {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge);
    const double tol = getGScale(BOX0) * getGTol();
    if (useArcLengthParameters(edge))
        getEdgePolygon(edge, false)->edgeChainProject(n, points, start, t, dist, tol);
    else
        realEdge(*realGeom_, getRealEdgIx(edge)).edgeChainProject(n, points, start, t, dist, tol);
}

namespace {

// The range (0, length) of a polygon, its recorded failure thrown.
double polygonLength(const EdgePolygon& polygon) {
    polygon.checkError();
    return polygon.getTotArcLen();
}

// The parameter ranges of g's edges, 2 x edges: (0, length) for an arc-length edge, for any
// other its real edge's column of real (the real geometry's ranges), NaN without a real edge.
void virtualEdgParams(const Geom2Virtual& g, const Array<double, 2>& real, Array<double, 2>& params) {
    const int n = g.getNumEdg();
    // An array that already has the right shape is reused; all its entries are overwritten below.
    if (params.extent(0) != 2 || params.extent(1) != at(n)) params.resize(2, n);
    for (int e = 0; e < n; ++e) {
        if (g.useArcLengthParameters(e)) {
            params(0, e) = 0.0;
            // This can build the polygon, so asking for the ranges may cost as much as computing
            // the polygons of all arc-length edges.
            params(1, e) = polygonLength(*g.getEdgePolygon(e, false));
            continue;
        }
        const int r = g.getRealEntIx(1, e);
        params(0, e) = r < 0 ? kNaN : real(0, r);
        params(1, e) = r < 0 ? kNaN : real(1, r);
    }
}

} // namespace

void Geom2Virtual::getEdgParam(Array<double, 2>& params) const {
    Array<double, 2> real;
    realGeom_->getEdgParam(real);
    virtualEdgParams(*this, real, params);
}

void Geom2Virtual::getAltEdgParam(Array<double, 2>& params) const {
    Array<double, 2> real;
    // The alternative ranges matter only for edges evaluated on their real edge; an arc-length
    // edge gets (0, length) in both queries.
    realGeom_->getAltEdgParam(real);
    virtualEdgParams(*this, real, params);
}

// An arc-length edge has no curve of its own, so it gets a spline approximating its polygon. The
// end value is that spline's own upper parameter limit, not the polygon length that getEdgParam
// returns.
void Geom2Virtual::getEdgeCurve(int edge, std::shared_ptr<GeomCurve2>& curve, double& start, double& end) const {
    checkEdge(edge);
    if (!useArcLengthParameters(edge)) {
        realGeom_->getEdgeCurve(getRealEdgIx(edge), curve, start, end);
        return;
    }
    const std::shared_ptr<EdgePolygon>& polygon = getEdgePolygon(edge, false);
    polygon->checkError();
    curve = polygon->getSingleSplineApprox2();
    start = 0.0;
    end = curve->getParMax(0);
}

std::shared_ptr<EdgeWrapper> Geom2Virtual::getEdgeWrapper(int edge, const std::shared_ptr<EdgePolygon>& polygon) const {
    checkEdge(edge);
    // The given polygon is used only for an arc-length edge; for others it is ignored and the real
    // geometry supplies the wrapper.
    if (useArcLengthParameters(edge)) return std::make_shared<EdgeWrapperPoly>(polygon);
    return realGeom_->getEdgeWrapper(getRealEdgIx(edge));
}

std::shared_ptr<EdgeWrapper> Geom2Virtual::getEdgeWrapper(int edge) const {
    checkEdge(edge);
    if (useArcLengthParameters(edge)) return std::make_shared<EdgeWrapperPoly>(getEdgePolygon(edge, false));
    return realGeom_->getEdgeWrapper(getRealEdgIx(edge));
}

std::shared_ptr<GeomCurve2> Geom2Virtual::getEdgMfd(int edge) const {
    checkEdge(edge);
    // The test is isVirtual, not the arc-length flag, so an edge that is flagged but not virtual
    // still returns the curve of its real edge.
    if (isVirtual(1, edge)) QN_THROW("Unsupported_operation_on_virtual_edge", "Edge", edge + 1);
    return realEdge(*realGeom_, getRealEdgIx(edge)).getCurve();
}

int Geom2Virtual::getEdgCrvSense(int edge) const {
    checkEdge(edge);
    if (isVirtual(1, edge)) QN_THROW("Unsupported_operation_on_virtual_edge", "Edge", edge + 1);
    return realEdge(*realGeom_, getRealEdgIx(edge)).getSense();
}

int Geom2Virtual::getBndMfdSense(int edge) const { return getEdgCrvSense(edge); }

int Geom2Virtual::getEdgNumMeshResPoints(int edge) const {
    checkEdge(edge);
    return qngeom::meshResPointsOverParts(*this, realEnts(*virtTopo_, 1, edge),
                                          [&](int r) -> const Geom2Edg& { return realEdge(*realGeom_, r); });
}

// An edge is linear if each of its real edges is and all their sample points lie on one line. Two
// straight edges meeting at a corner thus fail, though each passes alone. Other dimensions always
// give true.
bool Geom2Virtual::isEntityLinear(int dim, int ent) const {
    if (dim != 1) return true;
    checkEdge(ent);
    std::vector<qnvec::DVec2> samples;
    for (const auto& [r, dir] : realEnts(*virtTopo_, 1, ent)) {
        if (r < 0 || !realGeom_->isEntityLinear(1, r)) return false;
        const std::shared_ptr<GeomCurve2>& curve = realEdge(*realGeom_, r).getCurve();
        if (!curve) continue;
        Array<double, 2> coords;
        curve->getCoordForSpannedDim(coords);
        for (std::uint64_t j = 0; j < coords.extent(1); ++j) samples.emplace_back(coords(0, j), coords(1, j));
    }
    // Without a sample point there is no line to test against.
    if (samples.empty()) return false;
    const qnvec::DVec2 p0 = samples.front();
    std::vector<qnvec::DVec2> points;
    // The end vertices of a virtual edge are tested along with the samples, so an end off the line
    // makes the edge nonlinear.
    if (isVirtual(1, ent)) {
        const qngeom::AdjSet& vertices = getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids)[at(ent)];
        TAVREL_ASSERT(vertices.size() == 2);
        for (const auto& item : vertices) {
            qnvec::DVec2 x;
            getVertexCoord(item.first, x);
            points.push_back(x);
        }
    }
    // The first sample is the reference point p0 and would add only a zero column.
    points.insert(points.end(), samples.begin() + 1, samples.end());
    Array<double, 2> diff(2, static_cast<std::int64_t>(points.size()));
    for (std::size_t j = 0; j < points.size(); ++j) {
        diff(0, j) = points[j].x - p0.x;
        diff(1, j) = points[j].y - p0.y;
    }
    // Differences that are multiples of one direction have rank 1: (1, 1) and (2, 2) pass, (1, 1)
    // and (2, 1) give rank 2 and fail. If all points coincide the rank is 0, and the edge is not
    // linear either.
    return qnarray::rank(diff, getGTol()) == 1;
}

std::shared_ptr<CircularEdgeData> Geom2Virtual::getCircularData(int edge, qngeom::Direction& direction,
                                                               double relTol) const {
    return getCircularDataVirtual(edge, direction, relTol);
}
