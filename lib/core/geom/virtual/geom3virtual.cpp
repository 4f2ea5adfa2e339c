// Geom3Virtual: construction, copies and casts, the queries it answers itself or forwards to
// the real geometry, entity and adjacency queries through the topology, orientation swaps and
// transforms.
#include "geom3virtual.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <optional>

#include "../model/workerfailure.h"
#include "box.h"
#include "concomp.h"
#include "dom3adj.h"
#include "attachthread.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "parallel.h"
#include "qnarray.h"
#include "geom3edg.h"
#include "geom3fac.h"
#include "geom3real.h"
#include "geom3virtualrendercache.h"
#include "geom3vtx.h"
#include "renderdrawgeom.h"
#include "renderingmesh3d.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "virtualpolygoncache.h"
#include "virtualrealmap.h"
#include "virtualtopo.h"

namespace {

// A negative index would turn into a huge one, so test for -1 before converting.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The parts of the topology's identity test.
constexpr int kEntities = qngeom::VirtualTopo::IdentityEntities;
constexpr int kKeys = qngeom::VirtualTopo::IdentityKeys;
constexpr int kMap = qngeom::VirtualTopo::IdentityMap;

// Throws the key of an operation of the virtual layer that this object does not offer.
#define TV_VIRTUAL_UNSUPPORTED(what) QN_THROW("Unsupported_operation_on_virtual_geometry", what)

// The real entities of entity e of dimension d, collapsed members excluded.
qngeom::RealEntList realEnts(const qngeom::VirtualTopo& topo, int d, int e) {
    // Each item is (real index, direction), where -1 means that the real entity runs against
    // entity e; callers test for a negative index. The order matters too: getRealVtx1 takes the
    // front item of an edge as its start and getRealVtx2 the back item as its end.
    qngeom::RealEntList out;
    topo.getRealEnt(d, e, out, false);
    return out;
}

// Goes through getAllRealEnt instead of getRealEnt. The face adjacency and isolated edge queries
// read this list, while curves, surfaces and end vertices are read from realEnts.
qngeom::RealEntList allRealEnts(const qngeom::VirtualTopo& topo, int d, int e) {
    qngeom::RealEntList out;
    topo.getAllRealEnt(d, e, out, false);
    return out;
}

// The faces at an edge from the faces of its real edges: each (face, side) once, the side taken
// along the edge and, on a composite face, along the face (directionOf gives a real face's
// direction in the face holding it). realFaces is scratch.
template <class DirectionOf>
void edgAdjFacOfRealFaces(const Geom3Virtual& g, const Geom3Real& real, const qngeom::VirtualTopo& topo, int edge,
                          Geom3::EdgAdjFac& realFaces, Geom3::EdgAdjFac& out, DirectionOf&& directionOf) {
    // A side of 2 has no direction and is left as it is. For example, real face 5 at side 1 of a
    // real edge with direction -1 first gives -1; if face 5 also lies with direction -1 in
    // composite face f, the side flips back and the item becomes (f, 1).
    for (const auto& [r, dir] : allRealEnts(topo, 1, edge)) {
        if (r < 0) continue;
        real.getEdgAdjFac(r, realFaces);
        for (auto [rf, side] : realFaces) {
            if (dir == -1 && side != 2) side = -side;
            const int f = topo.getVirtEntIx(2, rf);
            if (f < 0) continue;
            // The direction is asked for last and for composite faces alone, since looking it up
            // can mean walking the composite's list of real faces.
            if (side != 2 && g.isVirtual(2, f) && directionOf(rf) == -1) side = -side;
            const std::pair<int, int> item(f, side);
            // Two real edges of one composite edge often meet the same face, so a pair is looked
            // up by value before it goes in. Pairs that differ in side, such as (3, 1) and (3,
            // -1), both stay.
            if (std::find(out.begin(), out.end(), item) == out.end()) out.insert(item);
        }
    }
}

} // namespace

// --- Construction and copies ---

Geom3Virtual::Geom3Virtual() : edgePolygons_(std::make_shared<qngeom::VirtualPolygonCache>()) { setVoidsLabeled(false); }

// Sets neither a real geometry nor a topology. initVirtual must run before the queries, or a
// member such as duplicateTo that fills both pointers.
Geom3Virtual::Geom3Virtual(int type) : Geom3(type), edgePolygons_(std::make_shared<qngeom::VirtualPolygonCache>()) {
    setVoidsLabeled(false);
}

// The copy shares the real geometry, the topology and the render cache with its source and gets
// its own polygon cache. Code that changes a shared object in place must part it first, as
// makeSwapPrivate does for swaps and pushRenderSubOp for the render cache.
Geom3Virtual::Geom3Virtual(const Geom3Virtual& other)
    : Geom3(other), GeomVirtual(other), std::enable_shared_from_this<Geom3Virtual>(), realGeom_(other.realGeom_),
      virtTopo_(other.virtTopo_), edgePolygons_(other.edgePolygons_->copy()), renderCache_(other.renderCache_) {}

Geom3Virtual& Geom3Virtual::operator=(const Geom3Virtual& other) {
    if (this == &other) return *this;
    Geom3::operator=(other);
    realGeom_ = other.realGeom_;
    virtTopo_ = other.virtTopo_;
    edgePolygons_ = other.edgePolygons_->copy();
    renderCache_ = other.renderCache_;
    return *this;
}

Geom3Virtual::~Geom3Virtual() = default;

// The topology is copied in both cases, so later edits of the target's entities leave this
// geometry alone. Only the real geometry can be shared. duplicateGeom comes last and so finds a
// target that has both.
void Geom3Virtual::duplicateTo(Geom3Virtual& target, bool shareReal) const {
    target.realGeom_ = shareReal ? realGeom_ : geom3real_cast(realGeom_->duplicate());
    target.virtTopo_ = std::make_shared<qngeom::VirtualTopo>(*virtTopo_);
    duplicateGeom(target);
}

std::shared_ptr<Geom> Geom3Virtual::duplicate() const {
    auto copy = std::make_shared<Geom3Virtual>();
    duplicateTo(*copy, false);
    return copy;
}

// Cheaper than duplicate, because the real geometry is shared. An orientation swap on either
// geometry later makes its own copy through makeSwapPrivate.
std::shared_ptr<Geom> Geom3Virtual::duplicateVirt() const {
    auto copy = std::make_shared<Geom3Virtual>();
    duplicateTo(*copy, true);
    return copy;
}

// Needs realGeom_. A topology that already has content is kept, so a second call changes nothing.
void Geom3Virtual::init() {
    if (!virtTopo_) virtTopo_ = std::make_shared<qngeom::VirtualTopo>();
    if (virtTopo_->isEmpty()) virtTopo_->init(*realGeom_);
}

void Geom3Virtual::initVirtual(const std::shared_ptr<GeomReal>& real) {
    realGeom_ = geom3real_cast(real);
    // Without the reset, init would find the old topology filled and keep it, with indices that
    // belong to the previous real geometry.
    virtTopo_.reset();
    init();
    setType(realGeom_->getType());
    resetEdgePolygons();
    resetAdjCache();
    dropFacTopo();
}

GeomReal& Geom3Virtual::geomRealRef() { return *realGeom_; }
const GeomReal& Geom3Virtual::geomRealConstRef() const { return *realGeom_; }
std::shared_ptr<GeomReal> Geom3Virtual::geomRealPtr() { return realGeom_; }
std::shared_ptr<const GeomReal> Geom3Virtual::geomRealConstPtr() const { return realGeom_; }

// Other holders of the old pointer keep the old object, so changes made after this call do not
// reach them.
void Geom3Virtual::copyGeomReal() { realGeom_ = geom3real_cast(realGeom_->duplicate()); }

void Geom3Virtual::csgVirtual(std::vector<std::shared_ptr<Geom>>& inputs, bool assembly, qnbase::Prop& in,
                              qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    // The caches are reset after the base call, so that whatever was cached while it ran goes as
    // well.
    GeomVirtual::csgVirtual(inputs, assembly, in, out, runInfo);
    resetAdjCache();
    resetEdgePolygons();
}

// Unlike initVirtual, this keeps the topology, so the new real geometry must number its entities
// the way the topology expects. What was derived from the old real geometry is dropped.
void Geom3Virtual::setGeomReal(const std::shared_ptr<GeomReal>& real) {
    realGeom_ = geom3real_cast(real);
    dropRenderCache();
    resetEdgePolygons();
    resetAdjCache();
    dropFacTopo();
}

// The topology refers to real entities by index, so a CAD geometry can take over only with equal
// counts in dimensions 0 to 3; 9 vertices against 8 throws with Dimension 0. The checks all come
// before the assignment, so a refused geometry leaves this object as it was.
void Geom3Virtual::setCadGeometry(const std::shared_ptr<Geom3Real>& cad) {
    if (!cad || !cad->hasCadRep())
        QN_THROW("Internal_geometry_error", "The new geometry has no CAD representation");
    if (realGeom_->hasCadRep()) QN_THROW("Internal_geometry_error", "The geometry has a CAD representation already");
    for (int d = 0; d <= 3; ++d)
        if (cad->getNumEnt(d) != realGeom_->getNumEnt(d))
            QN_THROW("Internal_geometry_error", "Dimension", d, "The CAD geometry has other entity counts");
    realGeom_ = cad;
    dropRenderCache();
    resetEdgePolygons();
    resetAdjCache();
    dropFacTopo();
}


// Switches the topology between the full mesh entities (true) and the physics entities (false).
// Without mesh-control entities the call returns early and keeps the caches. Otherwise the caches
// go first: they describe the view being left, and updatePhysicsEnt is handed this geometry and
// must not meet stale adjacency.
void Geom3Virtual::useFullMeshGeometry(bool full) {
    if (!virtTopo_->hasMeshControlEnt()) return;
    resetAdjCache();
    resetEdgePolygons();
    dropFacTopo();
    if (full)
        virtTopo_->useFullMeshEnt();
    else
        virtTopo_->updatePhysicsEnt(*this);
}

// --- Casts ---

namespace {

// Answers null on a mismatch and leaves the throw to the casts below. The dimension and the
// virtual flag are tested before the dynamic cast.
Geom3Virtual* asGeom3Virtual(Geom& g) {
    if (g.getSdim() != 3 || !g.isVirtual()) return nullptr;
    return dynamic_cast<Geom3Virtual*>(&g);
}

} // namespace

// The result shares ownership with g while pointing at the derived object, so it keeps the
// geometry alive by itself. A null g throws, just as a wrong type does.
std::shared_ptr<Geom3Virtual> geom3virtual_cast(const std::shared_ptr<Geom>& g) {
    Geom3Virtual* v = g ? asGeom3Virtual(*g) : nullptr;
    if (!v) QN_THROW("Internal_geometry_error", "Geom3Virtual object expected");
    return std::shared_ptr<Geom3Virtual>(g, v);
}

std::shared_ptr<const Geom3Virtual> geom3virtual_const_ptr_cast(const std::shared_ptr<const Geom>& g) {
    // The const_cast only lets this cast share the helper, which changes nothing; the result is
    // const again.
    const Geom3Virtual* v = g ? asGeom3Virtual(const_cast<Geom&>(*g)) : nullptr;
    if (!v) QN_THROW("Internal_geometry_error", "Geom3Virtual object expected");
    return std::shared_ptr<const Geom3Virtual>(g, v);
}

Geom3Virtual& geom3virtual_cast(Geom& g) {
    Geom3Virtual* v = asGeom3Virtual(g);
    if (!v) QN_THROW("Internal_geometry_error", "Geom3Virtual object expected");
    return *v;
}

const Geom3Virtual& geom3virtual_cast(const Geom& g) { return geom3virtual_cast(const_cast<Geom&>(g)); }

// The dimension is tested first, so that a 2D virtual geometry gets its own message instead of the
// general one of the cast.
const Geom3Virtual& geom3virtual_cast(const GeomVirtual& g) {
    const Geom& geom = g.geomVirtual();
    if (geom.getSdim() != 3) QN_THROW("Internal_geometry_error", "3D geometry expected");
    return geom3virtual_cast(geom);
}

// --- Counts, flags and forwarded queries ---

int Geom3Virtual::getNumVtx() const { return virtTopo_->getNumEnt(0); }
// The counts are those of the view in use and can change with useFullMeshGeometry. Use getNEntMesh
// for the full mesh whichever view is active.
int Geom3Virtual::getNumEdg() const { return virtTopo_->getNumEnt(1); }
int Geom3Virtual::getNumFac() const { return virtTopo_->getNumEnt(2); }
int Geom3Virtual::getNumDom() const { return virtTopo_->getNumEnt(3); }

bool Geom3Virtual::isVirtual(int dim, int ent) const { return virtTopo_->isVirtual(dim, ent); }
bool Geom3Virtual::isAssembly() const { return realGeom_->isAssembly(); }
bool Geom3Virtual::hasCadRep() const { return realGeom_->hasCadRep(); }

// The number of parts is defined for assemblies alone; test isAssembly first to avoid the throw.
int Geom3Virtual::getNumParts() const {
    if (!realGeom_->isAssembly()) QN_THROW("Internal_geometry_error", "The real geometry is not an assembly");
    return realGeom_->getNumParts();
}

void Geom3Virtual::getNEntMesh(std::vector<int>& n) const {
    n.resize(4);
    for (int d = 0; d <= 3; ++d) n[at(d)] = virtTopo_->getNEntMesh(d);
}

// The topology's list of physics counts may hold fewer than four entries. A missing dimension is
// reported as 0, so the result has four entries in each case.
void Geom3Virtual::getNEntPhysics(std::vector<int>& n) const {
    n.resize(4);
    for (int d = 0; d <= 3; ++d)
        n[at(d)] = at(d) < virtTopo_->numPhysicsEnt.size() ? virtTopo_->numPhysicsEnt[at(d)] : 0;
}

void Geom3Virtual::getGeomToMeshGeom(int dim, std::map<int, std::vector<int>>& map) const {
    qngeom::VirtualTopo::IndexMap m;
    virtTopo_->getGeomToMeshGeom(dim, m);
    map.clear();
    for (const auto& [k, v] : m) map.emplace(k, std::vector<int>(v.begin(), v.end()));
}

// The box is that of the real geometry, so real entities that the topology leaves out still count
// in it. makeBox gives the same answer.
std::shared_ptr<qngeom::Box> Geom3Virtual::getCoordBox(BoxType type) const { return realGeom_->getCoordBox(type); }
std::shared_ptr<qngeom::Box> Geom3Virtual::makeBox(BoxType type) const { return realGeom_->getCoordBox(type); }

void Geom3Virtual::getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const {
    getSubMinMaxCoordVirtual(dom, min, max, type);
}

// The returned reference may point into the object that holder owns, so keep holder alive for as
// long as the reference is used.
const Geom3Virtual& Geom3Virtual::getMeshGeometry(const std::vector<std::vector<int>>& sel,
                                                  std::shared_ptr<Geom>& holder) const {
    return geom3virtual_cast(getMeshGeometryVirtual(sel, holder));
}

void Geom3Virtual::checkValidityImpl(double scale) const { realGeom_->checkValidityImpl(scale); }

// Does nothing, so no type is refused here.
void Geom3Virtual::checkType(int) const {}

// Counts entities that bound nothing of a higher dimension and lie in the outside. For dimension 3
// the answer is simply the number of domains, and a negative dimension gives 0.
int Geom3Virtual::getNumFreeIsolEnt(int dim) const {
    if (dim >= 3) return getNumDom();
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    auto list = [&](int a, int b) -> const qngeom::AdjList& {
        return adj->getAdjForDimPair(a, b, qngeom::MergeVoids);
    };
    // In these lists domains are numbered from 1, and values below 1 stand for the outside. A list
    // with the single item 0 passes; {1} and {0, 1} do not.
    auto outsideOnly = [](const qngeom::AdjSet& doms) { return doms.size() == 1 && doms.begin()->first < 1; };
    int count = 0;
    if (dim == 0) {
        const auto &ve = list(0, 1), &vf = list(0, 2), &vd = list(0, 3);
        for (int v = 0; v < getNumVtx(); ++v)
            if (ve[at(v)].size() == 0 && vf[at(v)].size() == 0 && outsideOnly(vd[at(v)])) ++count;
    } else if (dim == 1) {
        const auto &ef = list(1, 2), &ed = list(1, 3);
        for (int e = 0; e < getNumEdg(); ++e)
            if (ef[at(e)].size() == 0 && outsideOnly(ed[at(e)])) ++count;
    } else if (dim == 2) {
        const auto& fd = list(2, 3);
        for (int f = 0; f < getNumFac(); ++f)
            if (outsideOnly(fd[at(f)])) ++count;
    }
    return count;
}

void Geom3Virtual::getEntityPartID(int dim, std::vector<int>& v) const {
    std::vector<int> real;
    // The values come in real numbering and have to pass through the topology before they fit this
    // geometry's entities.
    realGeom_->getEntityPartID(dim, real);
    qngeom::mapRealEntityVector(*this, dim, real, v);
}

void Geom3Virtual::getEntityIndicesInPart(int dim, std::vector<int>& v) const {
    std::vector<int> real;
    realGeom_->getEntityIndicesInPart(dim, real);
    qngeom::mapRealEntityVector(*this, dim, real, v);
}

std::uint64_t Geom3Virtual::calculateCheckSum() const {
    // The checksums are chained: the real geometry's value seeds that of this topology, and the
    // result seeds that of the mesh geometry's topology. The order is part of the value, and
    // holder must live until the last call returns.
    const std::uint64_t c1 = checksumTopology(realGeom_->calculateCheckSum());
    std::shared_ptr<Geom> holder;
    const Geom3Virtual& mesh = getMeshGeometry({}, holder);
    return mesh.checksumTopology(c1);
}

std::uint64_t Geom3Virtual::getSizeInMemory() const { return 4 * Geom::getSizeInMemory() + realGeom_->getSizeInMemory(); }

// Works on a temporary geometry, so the view and the caches of this one stay as they are. The real
// geometry can be shared, but the topology must be a copy because useFullMeshEnt changes it.
std::shared_ptr<qngeom::DomAdj> Geom3Virtual::getDomAdjMeshGeom() const {
    Geom3Virtual temp;
    temp.realGeom_ = realGeom_;
    temp.virtTopo_ = std::make_shared<qngeom::VirtualTopo>(*virtTopo_);
    duplicateGeom(temp);
    if (temp.virtTopo_->hasMeshControlEnt()) {
        // Both caches go before the switch, so that getDomAdj builds the adjacency of the full
        // mesh entities and does not answer from an earlier view.
        temp.resetAdjCache();
        temp.resetEdgePolygons();
        temp.virtTopo_->useFullMeshEnt();
    }
    return temp.getDomAdj();
}

void Geom3Virtual::getSurfacesForFace(int face, std::vector<std::shared_ptr<GeomSurf>>& out) const {
    out.clear();
    // A face without a real index gives a null entry and is not skipped, so the positions still
    // match the list of real faces. Callers must test for null.
    for (const auto& r : realEnts(*virtTopo_, 2, face)) out.push_back(r.first < 0 ? nullptr : realGeom_->getFacMfd(r.first));
}

// --- Representative entities ---

int Geom3Virtual::getRealVtxIx(int vertex) const { return virtTopo_->getRealVtxIx(vertex); }

// A composite edge has no single real edge that could stand for it, so it throws; the message
// numbers the edge from 1. getRealFacIx treats faces the same way.
int Geom3Virtual::getRealEdgIx(int edge) const {
    if (isVirtual(1, edge)) QN_THROW("Unsupported_operation_on_virtual_edge", "Edge", edge + 1);
    return virtTopo_->getRealEdgIx(edge);
}

int Geom3Virtual::getRealFacIx(int face) const {
    if (isVirtual(2, face)) QN_THROW("Unsupported_operation_on_virtual_face", "Face", face + 1);
    return virtTopo_->getRealFacIx(face);
}

// Has no test for composites, unlike getRealEdgIx and getRealFacIx: the topology's own answer is
// returned as it is.
int Geom3Virtual::getRealEntIx(int dim, int ent) const {
    switch (dim) {
    case 0: return virtTopo_->getRealVtxIx(ent);
    case 1: return virtTopo_->getRealEdgIx(ent);
    case 2: return virtTopo_->getRealFacIx(ent);
    case 3: return virtTopo_->getRealDomIx(ent);
    default: QN_THROW("Internal geometry error.", "Dimension", dim);
    }
}

qngeom::Direction Geom3Virtual::getRealFacDirection(int realFace) const {
    return static_cast<qngeom::Direction>(virtTopo_->getRealFacDirection(realFace));
}

double Geom3Virtual::getVtxAbsTol(int vertex, double x) const {
    return realGeom_->getVtxAbsTol(getRealVtxIx(vertex), x);
}

// The start of the edge lies on its first real edge: at that edge's start, or at its end if it
// runs backwards. With real edges (4, -1) and (7, 1), the start vertex is the end of edge 4, and
// getRealVtx2 gives the end of edge 7. Null means there is no real edge to ask. The vertex belongs
// to the real geometry.
const Geom3Vtx* Geom3Virtual::getRealVtx1(int edge) const {
    const qngeom::RealEntList reals = realEnts(*virtTopo_, 1, edge);
    if (reals.empty() || reals.front().first < 0) return nullptr;
    const Geom3Edg& e = realGeom_->getEdg(reals.front().first);
    return reals.front().second == -1 ? &e.getEndVtx() : &e.getStartVtx();
}

// Mirrors getRealVtx1 on the last real edge, so the two tests of the direction give opposite ends.
const Geom3Vtx* Geom3Virtual::getRealVtx2(int edge) const {
    const qngeom::RealEntList reals = realEnts(*virtTopo_, 1, edge);
    if (reals.empty() || reals.back().first < 0) return nullptr;
    const Geom3Edg& e = realGeom_->getEdg(reals.back().first);
    return reals.back().second == -1 ? &e.getStartVtx() : &e.getEndVtx();
}

int Geom3Virtual::getEdgCrvSense(int edge) const { return realGeom_->getEdgCrvSense(getRealEdgIx(edge)); }

// --- Entity and adjacency queries ---

void Geom3Virtual::getVtxCoord(Array<double, 1>& out, int vertex) const {
    const int r = getRealVtxIx(vertex);
    if (r < 0) QN_THROW("Vertex_index_is_not_valid", "Point", vertex + 1);
    realGeom_->getVtxCoord(out, r);
}

// Tests against the real geometry's count for the dimension. getEdgAdjFac asks the topology
// directly, because there the real edge count must not matter.
bool Geom3Virtual::isIdentity(int dim, int parts) const {
    return virtTopo_->isIdentity(dim, realGeom_->getNumEnt(dim), parts);
}

void Geom3Virtual::getVtxCoord(Array<double, 2>& coords) const {
    // Where the topology is the identity in what a query reads, the real answer is the answer.
    if (isIdentity(0, kEntities)) {
        realGeom_->getVtxCoord(coords);
        return;
    }
    const int n = getNumVtx();
    coords.resize(3, n);
    for (int v = 0; v < n; ++v) {
        const int r = getRealVtxIx(v);
        // A vertex without a real vertex gets NaN coordinates, which keeps column v for vertex v.
        // The query for a single vertex throws in this case.
        if (r < 0) {
            for (int k = 0; k < 3; ++k) coords(k, v) = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        const Geom3Vtx& vtx = realGeom_->getVtx(r);
        for (int k = 0; k < 3; ++k) coords(k, v) = vtx.getCoord(k);
    }
}

void Geom3Virtual::getEdgVtx(Array<int, 2>& edgVtx) const {
    // The edges must be plain and unmoved, and the values read are vertex indices, so the vertex
    // map must be the identity too.
    if (isIdentity(1, kEntities) && isIdentity(0, kMap)) {
        realGeom_->getEdgVtx(edgVtx);
        return;
    }
    Array<int, 2> real;
    realGeom_->getEdgVtx(real);
    // The mapping returns the index of an edge that has lost a real edge, or a negative value when
    // there is none.
    const int lost = qngeom::mapRealEdgVtx(*virtTopo_, getNumEdg(), real, edgVtx);
    if (lost >= 0) QN_THROW("Internal_geometry_error", "Edge", lost + 1, "A real edge of the edge no longer exists");
}

void Geom3Virtual::getUpDownExt(Array<int, 2>& upDown) const {
    if (isIdentity(2, kEntities) && isIdentity(3, kMap)) {
        realGeom_->getUpDown(upDown, false);
        return;
    }
    Array<int, 2> real;
    realGeom_->getUpDown(real, false);
    const int n = getNumFac();
    upDown.resize(2, n);
    // Domains are numbered from 1 here, with 0 for the void, while the topology counts from 0.
    // Real domain 3 is looked up as 2, and an answer of 1 becomes domain 2. A lookup that gives -1
    // becomes 0, so a domain that is gone reads as void.
    auto virtDom = [&](int d) { return d <= 0 ? 0 : 1 + virtTopo_->getVirtEntIx(3, d - 1); };
    qngeom::RealEntList reals;
    for (int f = 0; f < n; ++f) {
        virtTopo_->getRealEnt(2, f, reals, false);
        if (reals.empty() || reals.front().first < 0) {
            upDown(0, f) = 0;
            upDown(1, f) = 0;
            continue;
        }
        const int r = reals.front().first;
        int up = virtDom(real(0, r)), down = virtDom(real(1, r));
        // If the real face runs against the virtual one, its two sides change places: up 2 and
        // down 0 become up 0 and down 2.
        if (reals.front().second == -1) std::swap(up, down);
        upDown(0, f) = up;
        upDown(1, f) = down;
    }
}

void Geom3Virtual::getEdgAdjFac(int edge, EdgAdjFac& out) const {
    // Plain edges and plain faces that map to themselves: the steps below give the real answer.
    // Edge e is then real edge e whatever the real edge count (an edge outside the list takes
    // the steps below); the faces must be all the real faces. This runs once per edge: no
    // exported call before the real geometry's own.
    const qngeom::VirtualTopo& topo = *virtTopo_;
    const int numEdg = topo.getNumEnt(1);
    if (edge >= 0 && edge < numEdg && topo.isIdentity(1, numEdg, kEntities) &&
        topo.isIdentity(2, realGeom_->getNumFac(), kEntities | kMap)) {
        realGeom_->getEdgAdjFac(edge, out);
        return;
    }
    edgAdjFacThroughTopology(edge, out);
}

// Adjacency that is already cached answers at once. Otherwise the faces of this one edge are
// worked out from its real edges, without building the adjacency of the whole geometry.
void Geom3Virtual::edgAdjFacThroughTopology(int edge, EdgAdjFac& out) const {
    if (const std::shared_ptr<qngeom::DomAdj> adj = getCachedDomAdj()) {
        out = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids)[at(edge)];
        return;
    }
    out.clear();
    EdgAdjFac realFaces;
    edgAdjFacOfRealFaces(*this, *realGeom_, *virtTopo_, edge, realFaces, out,
                         [this](int rf) { return virtTopo_->getRealFacDirection(rf); });
}

void Geom3Virtual::getEdgFac(std::vector<EdgAdjFac>& out) const {
    const qngeom::VirtualTopo& topo = *virtTopo_;
    const int numEdg = topo.getNumEnt(1);
    // In these cases the answer for a single edge needs no direction lookup, so the base version
    // is used. The condition mirrors the shortcut in getEdgAdjFac and should change together with
    // it.
    if (getCachedDomAdj() || (topo.isIdentity(1, numEdg, kEntities) &&
                              topo.isIdentity(2, realGeom_->getNumFac(), kEntities | kMap))) {
        Geom3::getEdgFac(out);
        return;
    }
    // The direction of each real face in the composite face holding it (the first holder, as
    // getRealFacDirection finds it), read once from each composite's list of real faces: asked
    // per edge, every lookup would walk its composite's whole list.
    const int numRealFac = realGeom_->getNumFac();
    std::vector<signed char> direction(at(numRealFac), 1);
    qngeom::RealEntList reals;
    for (int f = 0; f < getNumFac(); ++f) {
        if (!isVirtual(2, f)) continue;
        topo.getAllRealEnt(2, f, reals, true);
        // Walks backwards, so that the first entry of a real face is written last and wins: (8, 1)
        // followed later by (8, -1) leaves 1. The index test skips real faces that the topology
        // maps to another face.
        for (auto it = reals.rbegin(); it != reals.rend(); ++it)
            if (it->first >= 0 && it->first < numRealFac && topo.getVirtEntIx(2, it->first) == f)
                direction[at(it->first)] = static_cast<signed char>(it->second);
    }
    out.assign(at(numEdg), {});
    EdgAdjFac realFaces;
    for (int edge = 0; edge < numEdg; ++edge)
        edgAdjFacOfRealFaces(*this, *realGeom_, topo, edge, realFaces, out[at(edge)],
                             [&direction](int rf) { return static_cast<int>(direction[at(rf)]); });
}

// An entry (false, -1) means not isolated, (true, 0) isolated in the void, and (true, d) isolated
// in domain d, counted from 1. A vertex can be isolated here without being so in the real
// geometry, once the edges and faces at it have been removed.
void Geom3Virtual::getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const {
    std::vector<std::pair<bool, int>> real;
    realGeom_->getVtxIsolDom(real, false);
    const std::shared_ptr<qngeom::DomAdj> adj = realGeom_->getDomAdj();
    const auto& ve = adj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
    const auto& vf = adj->getAdjForDimPair(0, 2, qngeom::MergeVoids);
    const auto& vd = adj->getAdjForDimPair(0, 3, qngeom::MergeVoids);
    const int n = getNumVtx();
    if (v.size() != at(n)) v.resize(at(n));
    // The edges and faces only have to be unremoved, since their indices are not part of the
    // answer. The domain index is, so dimension 3 needs the map.
    if (isIdentity(0, kEntities) && isIdentity(1, kKeys) && isIdentity(2, kKeys) && isIdentity(3, kMap)) {
        // Nothing is removed and every index maps to itself: the steps below without lookups.
        for (int i = 0; i < n; ++i) {
            std::pair<bool, int> result(false, -1);
            if (real[at(i)].first) {
                const int d = real[at(i)].second;
                // A real domain of -1 leaves the vertex marked as not isolated; other values below
                // 1 become 0, the void.
                if (d != -1) result = {true, std::max(d, 0)};
            } else if (ve[at(i)].size() == 0 && vf[at(i)].size() == 0) {
                result = {true, 0};
                for (const auto& item : vd[at(i)])
                    if (item.first > 0) {
                        result.second = item.first;
                        break;
                    }
            }
            v[at(i)] = result;
        }
        return;
    }
    auto virtDom = [&](int d) { return 1 + virtTopo_->getVirtEntIx(3, d - 1); };
    for (int i = 0; i < n; ++i) {
        std::pair<bool, int> result(false, -1);
        const int r = getRealVtxIx(i);
        if (r >= 0) {
            if (real[at(r)].first) {
                const int d = real[at(r)].second;
                if (d != -1) result = {true, d <= 0 ? 0 : virtDom(d)};
            } else {
                // One remaining edge or face is enough to keep the vertex attached. If its edges 4
                // and 6 are both removed and it has no faces, it becomes isolated and takes the
                // first of its domains that still exists, or 0 if none does.
                bool free = true;
                for (const auto& item : ve[at(r)]) free = free && virtTopo_->isRemoved(1, item.first);
                for (const auto& item : vf[at(r)]) free = free && virtTopo_->isRemoved(2, item.first);
                if (free) {
                    result = {true, 0};
                    for (const auto& item : vd[at(r)])
                        if (item.first > 0 && !virtTopo_->isRemoved(3, item.first - 1)) {
                            result.second = virtDom(item.first);
                            break;
                        }
                }
            }
        }
        v[at(i)] = result;
    }
}

// Follows getVtxIsolDomExt one dimension up: only faces can keep an edge attached, and the domain
// is found in the same way.
void Geom3Virtual::getEdgIsolDomExt(std::vector<std::pair<bool, int>>& out) const {
    std::vector<std::pair<bool, int>> real;
    realGeom_->getEdgIsolDom(real, false);
    const std::shared_ptr<qngeom::DomAdj> adj = realGeom_->getDomAdj();
    const auto& ef = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    const auto& ed = adj->getAdjForDimPair(1, 3, qngeom::MergeVoids);
    const int n = getNumEdg();
    // Built afresh: an edge without real edges answers (false, 0) whatever the list held.
    out.assign(at(n), {false, 0});
    if (isIdentity(1, kEntities) && isIdentity(2, kKeys) && isIdentity(3, kMap)) {
        // Nothing is removed and every index maps to itself: the steps below without lookups.
        for (int i = 0; i < n; ++i) {
            std::pair<bool, int> result(false, -1);
            if (real[at(i)].first) {
                const int d = real[at(i)].second;
                if (d != -1) result = {true, std::max(d, 0)};
            } else if (ef[at(i)].size() == 0) {
                result = {true, 0};
                for (const auto& item : ed[at(i)])
                    if (item.first > 0) {
                        result.second = item.first;
                        break;
                    }
            }
            out[at(i)] = result;
        }
        return;
    }
    auto virtDom = [&](int d) { return 1 + virtTopo_->getVirtEntIx(3, d - 1); };
    for (int i = 0; i < n; ++i) {
        const qngeom::RealEntList reals = allRealEnts(*virtTopo_, 1, i);
        if (reals.empty()) continue;
        // The first real edge answers for a whole composite edge. If its index is negative, the
        // entry becomes (false, -1).
        const int r = reals.front().first;
        std::pair<bool, int> result(false, -1);
        if (r >= 0) {
            if (real[at(r)].first) {
                const int d = real[at(r)].second;
                if (d != -1) result = {true, d <= 0 ? 0 : virtDom(d)};
            } else {
                bool free = true;
                for (const auto& item : ef[at(r)]) free = free && virtTopo_->isRemoved(2, item.first);
                if (free) {
                    result = {true, 0};
                    for (const auto& item : ed[at(r)])
                        if (item.first > 0 && !virtTopo_->isRemoved(3, item.first - 1)) {
                            result.second = virtDom(item.first);
                            break;
                        }
                }
            }
        }
        out[at(i)] = result;
    }
}

// Lists for each vertex the faces, in ascending order and each once, that meet it at a point
// without a used edge leading there. The quick path answers from the real geometry's own lists;
// the general path must also follow merged vertices, composite faces and edges that are no longer
// used.
void Geom3Virtual::getIsolVtxFac(std::vector<std::vector<int>>& out) const {
    const std::shared_ptr<qngeom::DomAdj> adj = realGeom_->getDomAdj();
    const auto* adj3 = dynamic_cast<const qngeom::Dom3Adj*>(adj.get());
    TAVREL_ASSERT(adj3 != nullptr);
    const std::vector<std::vector<int>>& isolated = adj3->getIsolVtxFac();
    // Collapsed edges join several real vertices into one, which the quick path does not handle.
    const bool noCollapsed = virtTopo_->collapsedEnt.size() < 2 || virtTopo_->collapsedEnt[1].empty();
    if (noCollapsed && isIdentity(0, kEntities | kMap) && isIdentity(1, kKeys) && isIdentity(2, kMap)) {
        // Every vertex is its real vertex, every real edge is used and every face maps to
        // itself: a real isolated face stays isolated unless an edge at the vertex bounds it.
        const auto& ve = adj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
        const auto& ef = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids);
        const int n = getNumVtx();
        out.assign(at(n), {});
        for (int v = 0; v < n && at(v) < isolated.size(); ++v) {
            if (isolated[at(v)].empty()) continue;
            std::vector<int>& faces = out[at(v)];
            for (int l : isolated[at(v)]) {
                // An edge at the vertex that has this face beside it ties the face to the vertex,
                // so the face is not isolated there.
                bool bounded = false;
                for (const auto& e : ve[at(v)])
                    for (const auto& f : ef[at(e.first)]) bounded = bounded || f.first == l;
                if (!bounded) faces.push_back(l);
            }
            // Gives the same order and uniqueness as the general path, whose pairs are sorted by
            // face.
            std::sort(faces.begin(), faces.end());
            faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
        }
        return;
    }
    std::vector<EdgAdjFac> edgFac;
    realGeom_->getEdgFac(edgFac);
    Array<int, 2> edgVtx;
    realGeom_->getEdgVtx(edgVtx);
    const int nv = realGeom_->getNumVtx(), ne = realGeom_->getNumEdg();

    // The real edges at each real vertex, as ranges of one list.
    std::vector<int> edgStart(at(nv) + 1, 0), edgList;
    // An end outside the vertex range counts as no end. The counting pass and the filling pass
    // both use this test, and they must agree or the ranges would not match the list.
    auto endOf = [&edgVtx, nv](int k, int e) {
        const int v = edgVtx(k, e);
        return v >= 0 && v < nv ? v : -1;
    };
    for (int e = 0; e < ne; ++e)
        for (int k = 0; k < 2; ++k)
            if (const int v = endOf(k, e); v >= 0) ++edgStart[at(v) + 1];
    for (std::size_t v = 0; v < at(nv); ++v) edgStart[v + 1] += edgStart[v];
    edgList.resize(at(edgStart[at(nv)]));
    {
        // The write positions advance in a copy, because edgStart must keep the starts for the
        // lookups below. An edge with both ends at one vertex is listed twice, which does no harm
        // as repeated pairs are grouped later.
        std::vector<int> fill(edgStart.begin(), edgStart.end() - 1);
        for (int e = 0; e < ne; ++e)
            for (int k = 0; k < 2; ++k)
                if (const int v = endOf(k, e); v >= 0) edgList[at(fill[at(v)]++)] = e;
    }

    // Real vertices joined through collapsed edges form one group.
    qnvec::Vector<std::pair<int, int>> links;
    // A collapsed edge links its two ends only if both exist; one with a missing end joins
    // nothing.
    if (!virtTopo_->collapsedEnt.empty() && virtTopo_->collapsedEnt.size() > 1)
        for (int e : virtTopo_->collapsedEnt[1])
            if (e >= 0 && e < ne && edgVtx(0, e) >= 0 && edgVtx(1, e) >= 0) links.emplace_back(edgVtx(0, e), edgVtx(1, e));
    qnvec::Vector<int> comp;
    const int ncomp = conComp(comp, nv, links, true);
    // A group belongs to one virtual vertex, that of its highest-numbered real vertex that has
    // one. If real vertices 3 and 9 are joined and map to 2 and 5, both count as vertex 5. A group
    // without a virtual vertex keeps -1 and is left out.
    std::vector<int> compVirt(at(ncomp), -1), compBest(at(ncomp), -1);
    for (int r = 0; r < nv; ++r) {
        const int v = virtTopo_->getVirtEntIx(0, r);
        if (v >= 0 && r > compBest[at(comp[at(r)])]) {
            compBest[at(comp[at(r)])] = r;
            compVirt[at(comp[at(r)])] = v;
        }
    }
    // The real vertices of each virtual vertex, as ranges of one list.
    const int n = getNumVtx();
    // Built in two passes like the edge ranges above: count, sum, then fill through a copy of the
    // starts.
    std::vector<int> groupStart(at(n) + 1, 0), groupList;
    auto virtOf = [&](int r) {
        const int v = compVirt[at(comp[at(r)])];
        return v >= 0 && v < n ? v : -1;
    };
    for (int r = 0; r < nv; ++r)
        if (const int v = virtOf(r); v >= 0) ++groupStart[at(v) + 1];
    for (std::size_t v = 0; v < at(n); ++v) groupStart[v + 1] += groupStart[v];
    groupList.resize(at(groupStart[at(n)]));
    {
        std::vector<int> fill(groupStart.begin(), groupStart.end() - 1);
        for (int r = 0; r < nv; ++r)
            if (const int v = virtOf(r); v >= 0) groupList[at(fill[at(v)]++)] = r;
    }

    // Marks the real edges that the topology still uses; the others cannot bound a face at a
    // vertex.
    qnvec::TvBoolVector used(static_cast<std::size_t>(ne));
    virtTopo_->markUsedRealEnt(1, used);

    // A virtual face is isolated at virtual vertex v when one of its real faces lies at a real
    // vertex of v (through an edge there or as the real vertex's isolated face) and none of its
    // real faces is bounded by a used real edge at a real vertex of v. Each (face, touched) pair
    // met is listed; a face is isolated when none of its pairs touches.
    out.assign(at(n), {});
    std::vector<std::pair<int, char>> met;
    for (int v = 0; v < n; ++v) {
        met.clear();
        for (int g = groupStart[at(v)]; g < groupStart[at(v) + 1]; ++g) {
            const int r = groupList[at(g)];
            for (int k = edgStart[at(r)]; k < edgStart[at(r) + 1]; ++k) {
                const int e = edgList[at(k)];
                // An unused edge still shows that its faces reach this vertex, but does not tie
                // them to it. This is how a face can become isolated at a vertex after its edges
                // there have been dropped.
                const char touched = used(static_cast<std::size_t>(e)) ? 1 : 0;
                for (const auto& item : edgFac[at(e)])
                    if (const int m = virtTopo_->getVirtEntIx(2, item.first); m >= 0) met.emplace_back(m, touched);
            }
            // The list may be shorter than the number of real vertices, hence the size test.
            if (at(r) < isolated.size())
                for (int l : isolated[at(r)])
                    if (const int m = virtTopo_->getVirtEntIx(2, l); m >= 0) met.emplace_back(m, 0);
        }
        if (met.empty()) continue;
        std::sort(met.begin(), met.end());
        // Sorting has brought the pairs of each face together. From (4, 0), (4, 1), (7, 0), face 4
        // is touched by a used edge and drops out, and face 7 is reported.
        for (std::size_t i = 0; i < met.size();) {
            std::size_t j = i;
            bool touched = false;
            for (; j < met.size() && met[j].first == met[i].first; ++j) touched = touched || met[j].second;
            if (!touched) out[at(v)].push_back(met[i].first);
            i = j;
        }
    }
}

// Fills virt[d][r] with the entity of the mesh geometry that holds real entity r of dimension d,
// or -1 if there is none. The argument real is the selection handed to getMeshGeometry, not a list
// to be mapped.
void Geom3Virtual::getRealToVirtualMap(const std::vector<std::vector<int>>& real,
                                       std::vector<std::vector<int>>& virt) const {
    std::shared_ptr<Geom> holder;
    const Geom3Virtual& mesh = getMeshGeometry(real, holder);
    virt.assign(4, {});
    for (int d = 0; d <= 3; ++d) {
        virt[at(d)].assign(at(realGeom_->getNumEnt(d)), -1);
        for (const auto& [r, v] : mesh.virtTopo_->realToVirt[at(d)])
            if (v >= 0 && r >= 0 && at(r) < virt[at(d)].size()) virt[at(d)][at(r)] = v;
    }
}

// False means that no suitable mesh is cached and the target has not been filled; this is an
// ordinary outcome. A target of another type throws.
bool Geom3Virtual::getRenderDrawGeomFromRenderingMeshCache(qndatacarrier::RenderDrawGeom* target, int level,
                                                           bool flag) const {
    auto* rd = dynamic_cast<qndatacarrier::RenderDrawGeom3D*>(target);
    if (!rd) QN_THROW("Internal_geometry_error", "RenderDrawGeom3D object expected");
    if (!renderCache_) return false;
    // The records count the full mesh list; with mesh-control entities it is not what is drawn.
    std::vector<int> mesh;
    getNEntMesh(mesh);
    if (mesh[0] != getNumVtx() || mesh[1] != getNumEdg() || mesh[2] != getNumFac()) return false;
    const qngeom::RenderingMesh3D* cached = renderCache_->getRenderingMesh(level, flag, true);
    if (!cached) return false;
    std::vector<std::vector<int>> missing;
    qngeom::RenderingMesh3D::toRenderDrawGeom(*cached, *this, *rd, missing);
    // Only this kind of target has index maps. They are sized by the counts of the view in use,
    // which the test above has shown to equal the mesh counts for vertices, edges and faces.
    if (auto* maps = dynamic_cast<qndatacarrier::RenderGeom3D*>(rd)) {
        maps->initPointMap(getNumVtx());
        maps->initEdgeMap(getNumEdg());
        maps->initFaceMap(getNumFac());
        maps->initDomainMap(getNumDom());
    }
    return true;
}

// A cache that already holds meshes, or that a copy of this geometry shares, must not change: its
// meshes show the state before the operation. The operation then goes into a new cache that has
// the old one as its parent. Otherwise it is added to the cache at hand, so operations in a row
// gather in one place.
void Geom3Virtual::pushRenderSubOp(std::shared_ptr<qngeom::GeomVirtualSubOp>&& op) {
    TAVREL_ASSERT(renderCache_);
    bool built = false;
    for (const auto& m : renderCache_->meshes) built = built || m != nullptr;
    if (built || renderCache_.use_count() > 1) {
        auto child = std::make_shared<qngeom::Geom3VirtualRenderCache>();
        // The old cache is moved into the child before renderCache_ is assigned again, so it stays
        // alive as the parent.
        child->parent = std::move(renderCache_);
        renderCache_ = std::move(child);
    }
    renderCache_->push(std::move(op));
}

// Stores nothing; the arguments are ignored.
void Geom3Virtual::setVirtRenderCache(int, bool, const qndatacarrier::RenderDrawGeom3D&) const {}

// --- Orientation ---

void Geom3Virtual::orientBnd(qnbase::Prop& prop) {
    // The work is done with the full mesh entities active, so mesh-control entities take part, and
    // the physics view is restored afterwards.
    dropRenderCache();
    useFullMeshGeometry(true);
    orientBndAux(prop);
    useFullMeshGeometry(false);
}

void Geom3Virtual::preSwapOrient() {
    // Must come first, so that the real geometry being prepared is the one that will be swapped
    // and not one still shared with a copy.
    makeSwapPrivate();
    realGeom_->preSwapOrient();
}

void Geom3Virtual::postSwapOrient(bool flag) { realGeom_->postSwapOrient(flag); }

// Copies what other geometries share before a swap changes it in place. Once the pointers are sole
// owners nothing is copied, so a run of swaps pays for this once. A pointer obtained from
// geomRealPtr and still held counts as an owner too and causes a copy.
void Geom3Virtual::makeSwapPrivate() {
    if (realGeom_.use_count() > 1) copyGeomReal();
    if (virtTopo_.use_count() > 1) virtTopo_ = std::make_shared<qngeom::VirtualTopo>(*virtTopo_);
}

// The swap may reach into the real geometry, so both objects are made private first. Of the
// polygons only that of this edge is dropped, as the others keep their direction.
void Geom3Virtual::swapEdgOrient(int edge) {
    makeSwapPrivate();
    virtTopo_->swapEdgOrient(edge, *realGeom_);
    dropRenderCache();
    resetAdjCache();
    dropFacTopo();
    qngeom::dropVirtualEdgePolygon(*edgePolygons_, edge);
}

// The edge polygons stay, since turning a face over does not change the course of its edges.
void Geom3Virtual::swapFacOrient(int face) {
    makeSwapPrivate();
    virtTopo_->swapFacOrient(face, *realGeom_);
    dropRenderCache();
    resetAdjCache();
    dropFacTopo();
}

// --- New geometries from the real one ---

std::shared_ptr<Geom3> Geom3Virtual::convertToTavrel() const {
    auto copy = std::make_shared<Geom3Virtual>();
    // Shares the real geometry because it is replaced on the next line; a duplicate would be
    // thrown away.
    duplicateTo(*copy, true);
    copy->realGeom_ = geom3real_cast(std::shared_ptr<Geom3>(realGeom_->convertToTavrel()));
    copy->setIdentityAssocHistory(false);
    return copy;
}

std::shared_ptr<Geom> Geom3Virtual::scale(const Array<double, 2>& factors, const Array<double, 2>& point) const {
    std::shared_ptr<Geom> real = realGeom_->scale(factors, point);
    auto copy = std::make_shared<Geom3Virtual>();
    // Sets the type and the caches to suit the scaled geometry. The topology it builds is then
    // replaced by a copy of this one's, which keeps the virtual entities.
    copy->initVirtual(geom3real_cast(real));
    copy->virtTopo_ = std::make_shared<qngeom::VirtualTopo>(*virtTopo_);
    duplicateGeom(*copy);
    return copy;
}

void Geom3Virtual::transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) {
    // The transform runs on a duplicate that is taken over only when it has succeeded. A throw
    // leaves this geometry unchanged, and others that share the real geometry never see the move.
    // The adjacency cache stays, because moving points does not change what is connected.
    std::shared_ptr<Geom3Real> copy = geom3real_cast(realGeom_->duplicate());
    copy->transform(t, in, out);
    realGeom_ = copy;
    dropRenderCache();
    resetEdgePolygons();
    dropFacTopo();
}

// --- Static helpers of the virtual operations ---

void Geom3Virtual::determineOld2NewEnt(int n,
                                       const std::vector<std::vector<std::pair<int, qngeom::Direction>>>& groups,
                                       std::vector<int>& old2new) {
    // Members of group i get the new index i, and entities in no group get -1. With n = 5 and the
    // groups {0, 2} and {3}, the result is 0, -1, 0, 1, -1. An entity named in two groups keeps
    // the later one, and an index outside 0 to n - 1 throws.
    old2new.assign(at(n), -1);
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (const auto& member : groups[i]) old2new.at(at(member.first)) = static_cast<int>(i);
}

// Rewrites the set through a table like that of determineOld2NewEnt. With 0, -1, 0, 1, -1 the set
// {0, 2, 3} becomes {0, 1}: merged entities fall together, and removed ones drop out if
// allowRemoved permits them. The result is built aside, so a bad index throws without harming
// ents.
void Geom3Virtual::updateEntSet(const std::vector<int>& old2new, bool allowRemoved, std::set<int>& ents) {
    std::set<int> result;
    for (int s : ents) {
        const int v = old2new.at(at(s));
        TAVREL_ASSERT(v >= -1 && (allowRemoved || v >= 0));
        if (v != -1) result.insert(v);
    }
    ents.swap(result);
}

void Geom3Virtual::partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) {
    partitionEdgesVirtual(edges, prop);
    dropRenderCache();
}

// --- Edge polygons ---

const std::shared_ptr<EdgePolygon>& Geom3Virtual::fillEdgePolygon(int edge, bool force) const {
    // The method is const but fills the cache behind edgePolygons_. The lambda holds the recipe
    // for building the polygon, and the cache helper decides with force whether it is needed.
    qngeom::VirtualPolygonBlock* block = qngeom::virtualPolygonBlock(*edgePolygons_, *this, edge);
    if (!block) QN_THROW("Edge_index_not_valid", "Index", edge);
    return qngeom::fillVirtualEdgePolygon(*block, edge, force, [&](std::shared_ptr<EdgePolygon>& out) {
        qngeom::buildVirtualEdgePolygon<3>(*this, *realGeom_, *virtTopo_, edge, out);
    });
}

// The returned pointer is ignored: the point of the call is the polygon it leaves in the cache.
void Geom3Virtual::computeEdgePolygon(int edge) const { (void)getEdgePolygon(edge, true); }

void Geom3Virtual::computeEdgePolygons() const {
    // The preparation must come before the base class computes the polygons one by one.
    qngeom::prepareVirtualEdgePolygons(*this, *realGeom_, *edgePolygons_);
    Geom::computeEdgePolygons();
}

// Computes nothing; polygons are built again when they are next asked for.
void Geom3Virtual::resetEdgePolygons() { edgePolygons_ = std::make_shared<qngeom::VirtualPolygonCache>(); }

std::vector<int> Geom3Virtual::isEdgeCircular() const {
    std::vector<int> out(at(getNumEdg()), 0);
    for (int e = 0; e < getNumEdg(); ++e) out[at(e)] = getEdgePolygon(e, false)->isCircular() ? 1 : 0;
    return out;
}

std::vector<int> Geom3Virtual::getEdgeSpannedDimension() const {
    std::vector<int> out(at(getNumEdg()), 0);
    for (int e = 0; e < getNumEdg(); ++e) out[at(e)] = getEdgePolygon(e, false)->getSpannedDimension(1e-6);
    return out;
}

int Geom3Virtual::getEdgNumMeshResPoints(int edge) const {
    return qngeom::meshResPointsOverParts(*this, realEnts(*virtTopo_, 1, edge),
                                          [&](int r) -> const Geom3Edg& {
                                              // Each part must have a real edge, since the index
                                              // is used directly.
                                              TAVREL_ASSERT(r >= 0);
                                              return realGeom_->getEdg(r);
                                          });
}

// --- Arc lengths of points along edges ---

void Geom3Virtual::computeEdgVtxArcLen(const EdgePolygon& polygon, const std::vector<int>& points,
                                       const std::vector<qnvec::DVec3>& coords, double tol, std::vector<double>& out,
                                       std::vector<qnvec::DVec3>& scratchPoints, std::vector<double>& scratchDist) {
    // points holds indices into coords in order along the edge, from its start to its end. out[k]
    // is the arc length of point k + 1; the start, at 0, is not stored. With points {4, 9, 2, 7}
    // on an edge of length 10, out has three entries: those of points 9 and 2, and then 10.
    const std::size_t c = points.size();
    // An empty list leaves out untouched, whereas a single point clears it.
    if (c == 0) return;
    // One point has no end to measure to.
    if (c == 1) {
        out.clear();
        return;
    }
    out.resize(c - 1);
    polygon.checkError();
    out[c - 2] = polygon.getTotArcLen();
    if (c == 2) return;
    scratchPoints.resize(c - 2);
    scratchDist.resize(c - 2);
    for (std::size_t k = 0; k + 2 < c; ++k) scratchPoints[k] = coords.at(at(points[k + 1]));
    // The straight distance from the start to the first inner point is handed to the projection as
    // its starting value. The projection fills the first c - 2 entries and leaves the total
    // length, already set in the last one.
    const double start = (scratchPoints[0] - coords.at(at(points[0]))).norm();
    polygon.edgeChainProject(static_cast<int>(c - 2), scratchPoints.data(), start, out.data(), scratchDist.data(), tol);
}

void Geom3Virtual::computeEdgVtxArcLenBlock(int block, const std::vector<int>& edges,
                                            const std::vector<std::vector<int>>& points,
                                            const std::vector<qnvec::DVec3>& coords, double tol,
                                            std::vector<std::vector<double>>& out,
                                            std::vector<qnvec::DVec3>& scratchPoints,
                                            std::vector<double>& scratchDist) const {
    // Blocks hold 50 edges and the last one may be shorter: of 120 edges, block 2 covers positions
    // 100 to 119. The 50 must match the block count worked out in computeEdgVtxArcLenPar.
    const std::size_t begin = at(block) * 50, end = std::min(edges.size(), begin + 50);
    for (std::size_t i = begin; i < end; ++i) {
        const int e = edges[i];
        computeEdgVtxArcLen(*getEdgePolygon(e, false), points.at(at(e)), coords, tol, out.at(at(e)), scratchPoints,
                            scratchDist);
    }
}

void Geom3Virtual::computeEdgVtxArcLenPar(const std::vector<int>& edges, const std::vector<std::vector<int>>& points,
                                          const std::vector<qnvec::DVec3>& coords, double tol,
                                          std::vector<std::vector<double>>& out) const {
    const std::size_t n = edges.size();
    // Short lists run on the calling thread, where a failure simply passes to the caller.
    if (n < 50) {
        std::vector<qnvec::DVec3> scratchPoints;
        std::vector<double> scratchDist;
        for (int e : edges)
            computeEdgVtxArcLen(*getEdgePolygon(e, false), points.at(at(e)), coords, tol, out.at(at(e)), scratchPoints,
                                scratchDist);
        return;
    }
    // The first failure of this call's workers, kept for this caller alone.
    std::mutex failureLock;
    std::optional<qnbase::Exception> failure;
    // Rounds the number of blocks up, so 120 edges give 3. Results are stored by edge number, so
    // workers do not write to the same entry as long as no edge is listed twice. The caller must
    // size out beforehand, since at() throws on a missing entry and nothing here enlarges the
    // outer list.
    qnbase::parallelForBlocks((n + 49) / 50, 1, 10000, [&](std::uint64_t b, std::uint64_t e) {
        thread_local std::vector<qnvec::DVec3> scratchPoints;
        thread_local std::vector<double> scratchDist;
        for (std::uint64_t block = b; block < e; ++block) {
            // No exception may leave a worker, so it is caught here and turned into one that can
            // be thrown later. The remaining blocks still run, and the first failure to take the
            // lock is the one kept.
            try {
                computeEdgVtxArcLenBlock(static_cast<int>(block), edges, points, coords, tol, out, scratchPoints,
                                         scratchDist);
            } catch (...) {
                qnbase::Exception caught = qngeom::currentWorkerFailure(QN_SRC, __LINE__);
                std::lock_guard<std::mutex> guard(failureLock);
                if (!failure) failure = std::move(caught);
            }
            // Runs after each block, whether it failed or not, before the thread goes on to the
            // next.
            qnutil::AttachThread::clear();
        }
    });
    // Thrown on the calling thread after the parallel call has returned, so no worker still uses
    // the scratch data or the lock.
    if (failure) throw *failure;
}

// Tests whether an edge is straight or a face is flat. Each real part must be linear by itself;
// then points from all the parts are tested together, because straight or flat parts may still
// meet at an angle. Vertices and domains count as linear, and an entity without samples does not.
bool Geom3Virtual::isEntityLinear(int dim, int ent) const {
    if (dim <= 0 || dim > 2) return true;
    std::vector<qnvec::DVec3> samples;
    for (const auto& [r, dir] : realEnts(*virtTopo_, dim, ent)) {
        if (r < 0 || !realGeom_->isEntityLinear(dim, r)) return false;
        Array<double, 2> coords;
        if (dim == 1) {
            const std::shared_ptr<GeomCurve3> curve = realGeom_->getEdgeCurve(r);
            if (!curve) return false;
            curve->getCoordForSpannedDim(coords);
        } else {
            realGeom_->getFacMfd(r)->getCoordForSpannedDim(coords);
        }
        for (std::uint64_t j = 0; j < coords.extent(1); ++j) samples.emplace_back(coords(0, j), coords(1, j), coords(2, j));
    }
    if (samples.empty()) return false;
    const qnvec::DVec3 p0 = samples.front();
    std::vector<qnvec::DVec3> points;
    // For composites, points on the boundary join the samples, so that the test also covers where
    // the entity ends.
    if (isVirtual(dim, ent)) {
        const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
        Array<double, 1> x;
        const qngeom::AdjSet& vertices = adj->getAdjForDimPair(dim, 0, qngeom::MergeVoids)[at(ent)];
        if (dim == 1) TAVREL_ASSERT(vertices.size() == 2);
        for (const auto& item : vertices) {
            getVtxCoord(x, item.first);
            points.emplace_back(x(0), x(1), x(2));
        }
        if (dim == 2)
            for (const auto& item : adj->getAdjForDimPair(2, 1, qngeom::MergeVoids)[at(ent)]) {
                const std::shared_ptr<EdgePolygon>& polygon = getEdgePolygon(item.first, false);
                polygon->checkError();
                const double length = polygon->getTotArcLen();
                // Three inner points on each bounding edge catch a curved edge whose end vertices
                // alone would look flat. On an edge of length 10 they lie at 1.74, 4.87 and 7.93.
                for (double f : {0.174, 0.487, 0.793}) {
                    const double s = f * length;
                    qnvec::DVec3 q;
                    polygon->edgeChainEval(1, &s, 0, &q, nullptr, nullptr, nullptr);
                    points.push_back(q);
                }
            }
    }
    // The first sample is the reference point p0 and is left out, as its difference would be a
    // zero column.
    points.insert(points.end(), samples.begin() + 1, samples.end());
    Array<double, 2> diff(3, static_cast<std::int64_t>(points.size()));
    for (std::size_t j = 0; j < points.size(); ++j) {
        const qnvec::DVec3 d = points[j] - p0;
        diff(0, j) = d.x;
        diff(1, j) = d.y;
        diff(2, j) = d.z;
    }
    // The rank is the number of independent directions from p0. Differences (1, 0, 0) and (2, 0,
    // 0) have rank 1, which suits an edge; with (1, 1, 0) added the rank is 2, which fails for an
    // edge and suits a face. Points that all coincide give 0 and fail for both.
    return qnarray::rank(diff, getGTol()) == dim;
}
std::shared_ptr<CircularEdgeData> Geom3Virtual::getCircularData(int edge, double relTol) const {
    // The shared routine also reports a direction, which this query does not pass on.
    qngeom::Direction unused = qngeom::Forward;
    return getCircularDataVirtual(edge, unused, relTol);
}
namespace {

// A work plane of three points, one a column.
Array<double, 2> planeColumns(const qnvec::DVec3& a, const qnvec::DVec3& b, const qnvec::DVec3& c) {
    Array<double, 2> out(3, 3);
    const qnvec::DVec3* points[3] = {&a, &b, &c};
    for (int j = 0; j < 3; ++j) {
        out(0, j) = points[j]->x;
        out(1, j) = points[j]->y;
        out(2, j) = points[j]->z;
    }
    return out;
}

qnvec::DVec3 coordOf(const Geom3Vtx& v) { return {v.getCoord(0), v.getCoord(1), v.getCoord(2)}; }

qnvec::DVec3 polygonPoint(const EdgePolygon& p, double s, qnvec::DVec3* tangent = nullptr) {
    qnvec::DVec3 x;
    // The position is given as arc length from the start of the edge. The first derivative is
    // requested only if the caller wants the tangent.
    p.edgeChainEval(1, &s, tangent ? 1 : 0, &x, tangent, nullptr, nullptr);
    return x;
}

} // namespace

Array<double, 2> Geom3Virtual::planarEdgeWorkPlane(int edge, bool atStart) const {
    const std::shared_ptr<EdgePolygon>& polygon = getEdgePolygon(edge, false);
    polygon->checkError();
    qnvec::DVec3 n;
    // An edge whose polygon yields no plane normal within the tolerance cannot define a plane and
    // throws.
    if (!polygon->getNormal(n, 1e-4)) QN_THROW("You_must_specify_a_planar_curved_edge");
    qnvec::DVec3 tangent;
    qnvec::DVec3 p = polygonPoint(*polygon, atStart ? 0.0 : polygon->getTotArcLen(), &tangent);
    // The polygon's point is replaced by the coordinates of the real vertex where there is one, so
    // the plane passes through the vertex itself. The tangent still comes from the polygon.
    if (const Geom3Vtx* v = atStart ? getRealVtx1(edge) : getRealVtx2(edge)) p = coordOf(*v);
    tangent /= tangent.norm();
    // The side is square to both the normal and the tangent, so the three points span the plane of
    // the edge. With normal (0, 0, 1) and tangent (1, 0, 0) the side is (0, 1, 0). Both vectors
    // are scaled to length 1, which puts the second and third points one unit from p.
    qnvec::DVec3 side = cross(n, tangent);
    side /= side.norm();
    return planeColumns(p, p + tangent, p + side);
}

// Answers false and leaves workPlane untouched if the edge is not circular or no circle can be
// fitted; unlike planarEdgeWorkPlane, it does not throw for an unsuitable shape.
bool Geom3Virtual::getWorkPlaneFromCircularEdge(int edge, Array<double, 2>& workPlane, bool atStart) const {
    const std::shared_ptr<EdgePolygon>& polygon = getEdgePolygon(edge, false);
    polygon->checkError();
    if (!polygon->isCircular()) return false;
    const double length = polygon->getTotArcLen();
    const Geom3Vtx* v1 = getRealVtx1(edge);
    const Geom3Vtx* v2 = getRealVtx2(edge);
    const qnvec::DVec3 start = v1 ? coordOf(*v1) : polygonPoint(*polygon, 0.0);
    // The circle is fitted through the start, the point at half the arc length and the end. Real
    // vertices are preferred for the ends, with the polygon as a fallback.
    const qnvec::DVec3 middle = polygonPoint(*polygon, 0.5 * length);
    const qnvec::DVec3 end = v2 ? coordOf(*v2) : polygonPoint(*polygon, length);
    qnvec::DVec3 centre, normal;
    // The relative tolerance is multiplied by the size of the geometry to give a length.
    if (!GeomCurve3::getCircle(qnvec::Vector<qnvec::DVec3>{start, middle, end}, centre, normal,
                               getGScale(BOX0) * getGTol()))
        return false;
    // The points are the centre, the chosen end of the edge and a point along the circle's normal.
    // The plane therefore contains the axis and a radius, and stands square to the circle's own
    // plane.
    workPlane = planeColumns(centre, atStart ? start : end, centre + normal);
    return true;
}
