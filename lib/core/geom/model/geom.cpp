// Geom: construction, type codes, the base answers of the virtual table, the box cache with
// scales and tolerances, counts and topology queries, edge polygons and attributes.
#include "geom.h"

#include "geom3edg.h"
#include "geom3real.h"
#include "geomcurve3.h"
#include "geomsurf.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include <boost/any.hpp>

#include "workerfailure.h"
#include "../assoc/assocread.h"
#include "assochistory.h"
#include "attachthread.h"
#include "box.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "filehash.h"
#include "geomassoc.h"
#include "geomattrib.h"
#include "parallel.h"
#include "geommfd.h"
#include "prop.h"
#include "qnnan.h"
#include "sparse.h"

// The lock of the box cache, shared by the copies of a geometry. A POSIX mutex, so that plain
// threads (Java threads outside any OpenMP team) exclude each other as OpenMP threads do.
struct Geom::BoxLock {
    std::mutex mutex;
};

namespace {

[[noreturn]] void unsupported() {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

} // namespace

Geom::Geom() : boxLock_(std::make_shared<BoxLock>()) {}

// A gtol of exactly 0 selects 1e-10. init has no such replacement and stores a 0 as given.
Geom::Geom(int type, double gtol) : type_(type), gtol_(gtol == 0 ? 1e-10 : gtol), boxLock_(std::make_shared<BoxLock>()) {}

// The attribute list is copied but its pointers are not cloned, so source and copy refer to the
// same attribute objects, as they do to the same lock. duplicateGeom is the way to get separate
// ones.
Geom::Geom(const Geom& other)
    : GeomMesh(other), type_(other.type_), gtol_(other.gtol_), voidsLabeled_(other.voidsLabeled_),
      attribs_(other.attribs_), boxLock_(other.boxLock_) {
    copyBoxes(other);
}

Geom& Geom::operator=(const Geom& other) {
    if (this == &other) return *this;
    GeomMesh::operator=(other);
    type_ = other.type_;
    gtol_ = other.gtol_;
    voidsLabeled_ = other.voidsLabeled_;
    attribs_ = other.attribs_;
    boxLock_ = other.boxLock_;
    copyBoxes(other);
    return *this;
}

// Under the source's lock, so that a fill running on the source meanwhile is seen whole or not
// at all.
void Geom::copyBoxes(const Geom& other) {
    std::lock_guard<std::mutex> lock(other.boxLock_->mutex);
    // Only the pointers are copied, so both geometries refer to one box object. A later resetBoxes
    // on either of them drops its own pointer and leaves the other's box alone.
    box0_ = other.box0_;
    box1_ = other.box1_;
    // The held lock orders the load, so relaxed is enough there. The release store pairs with the
    // acquire load in getCoordBox: a reader that sees true also sees the pointer stored before it.
    box0Valid_.store(other.box0Valid_.load(std::memory_order_relaxed), std::memory_order_release);
    box1Valid_.store(other.box1Valid_.load(std::memory_order_relaxed), std::memory_order_release);
}

Geom::~Geom() = default;

void Geom::init(int type, double gtol, double resTol) {
    type_ = type;
    gtol_ = gtol;
    setResTol(resTol);
    // Boxes made before this call may not fit the new state, so both are dropped and the next
    // getCoordBox makes them again.
    resetBoxes();
}

void Geom::setType(int type) {
    checkType(type);
    type_ = type;
}

// Settles an open type (-1) as the highest dimension with a nonzero getNumFreeIsolEnt, provided no
// lower dimension has one too. In 3-D, counts 0, 0, 4, 0 for dimensions 0 to 3 give type 2, while
// 0, 5, 4, 0 is a mixture and stays -1. A type that is already set is not touched.
void Geom::updateType() {
    if (type_ != -1) return;
    int d = getSdim();
    while (d >= 0 && getNumFreeIsolEnt(d) == 0) --d;
    for (int lower = 0; lower < d; ++lower)
        if (getNumFreeIsolEnt(lower) > 0) {
            type_ = -1;
            return;
        }
    // When every dimension counts 0, d has run down to -1 and the type stays open.
    type_ = d;
}

// --- Base answers of the virtual table ---

std::shared_ptr<Geom> Geom::duplicateVirt() const { unsupported(); }

void Geom::getEntityPartID(int dim, std::vector<int>& v) const {
    // The top dimension has one entry more than it has entities, because domain numbers start at 1
    // and 0 is an index of its own: 3 domains give 4 entries. The base class knows a single part,
    // so each entry is part 0.
    const int n = getNumEnt(dim) + (dim >= getSdim() ? 1 : 0);
    v.assign(static_cast<std::size_t>(n), 0);
}

void Geom::getEntityIndicesInPart(int dim, std::vector<int>& v) const {
    const int n = getNumEnt(dim) + (dim >= getSdim() ? 1 : 0);
    v.resize(static_cast<std::size_t>(n));
    // With a single part, an entity has the same index in the part as in the whole geometry.
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
}

bool Geom::hasCadRep() const { return false; }

// gtol_ is relative to the size of the geometry: 1e-10 at a scale of 2 gives 2e-10. getGScale
// turns a zero scale into 1, so a geometry without extent still gets gtol_ itself. The first call
// may have to make the box.
double Geom::getAbsTol() const { return gtol_ * getGScale(BOX0); }

// An estimate from entity counts, not a measurement. In 2-D, 1 domain with 4 vertices and 4 edges
// gives 1024 + 2048 * (4 + 4 * 4) = 41984.
std::uint64_t Geom::getSizeInMemory() const {
    const int sdim = getSdim();
    const std::uint64_t d = static_cast<std::uint64_t>(getNumEnt(sdim));
    std::uint64_t size = 1024 * d;
    if (sdim == 0) return size;
    const std::uint64_t v = static_cast<std::uint64_t>(getNumEnt(0));
    if (sdim == 1) return size + 8192 * v;
    const std::uint64_t e = static_cast<std::uint64_t>(getNumEnt(1));
    if (sdim == 2) return size + 2048 * (v + 4 * e);
    const std::uint64_t f = static_cast<std::uint64_t>(getNumEnt(2));
    return size + 3072 * (v + 4 * e + 8 * f);
}

std::vector<int> Geom::isEdgeCircular() const { unsupported(); }

int Geom::getNumFreeIsolEnt(int) const { unsupported(); }

int Geom::getNumConComp() const { return getDomAdj()->getNumConComp(); }

void Geom::getEdgVtxVec(std::vector<qngeom::StartEnd>& v) const {
    Array<int, 2> ev;
    getEdgVtx(ev);
    // An array with fewer than two rows holds no start and end pair, so it gives an empty list
    // instead of a read outside the array.
    const std::size_t n = ev.extent(0) >= 2 ? ev.extent(1) : 0;
    v.resize(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = qngeom::StartEnd{ev(0, i), ev(1, i)};
}

std::shared_ptr<qngeom::DomAdj> Geom::getDomAdjMeshGeom() const { return getDomAdj(); }

// Ignored here, where the neighbouring base answers throw, so a caller can set it without knowing
// the kind of geometry.
void Geom::setUseSurfaceNormal(bool) {}

void Geom::orientBnd(qnbase::Prop&) { unsupported(); }

void Geom::swapBndOrient() { unsupported(); }

std::vector<std::shared_ptr<GeomMfd>> Geom::getManifolds() const { unsupported(); }

// An override that answers true keeps computeEdgePolygons from evaluating that edge in a worker;
// the edge is left to the serial pass after the parallel loop.
bool Geom::isParallelEdgeEvalBuggy(int) const { return false; }

void Geom::coerce(int, qnbase::Prop&, qnbase::Prop&) { QN_THROW("Unsupported_operation_on_assembly_object"); }

void Geom::del(qnbase::Prop&, qnbase::Prop&) { QN_THROW("Unsupported_operation_on_assembly_object"); }

std::shared_ptr<Geom> Geom::extractEntities(int, const std::vector<int>&, std::vector<std::vector<int>>&) const {
    unsupported();
}

// Makes one piece for each entity of the geometry's own dimension and gives each piece an
// association history that leads back to this geometry. A geometry whose type is still -1 has no
// such dimension and is refused.
void Geom::split(qnbase::Prop&, qnbase::Prop&, std::vector<std::shared_ptr<Geom>>& pieces) const {
    const int type = getType();
    if (type < 0) unsupported();
    const int count = getNumEnt(type);
    pieces.assign(static_cast<std::size_t>(count), nullptr);
    // Domains are numbered from 1 and lower entities from 0. The first piece of a solid in 3-D is
    // therefore domain 1, but the first piece of a surface geometry in 3-D is face 0.
    const int offset = type == getSdim() ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<qngeom::GeomAssoc> assoc;
        // This picks the overload that returns a GeomAssoc, which throws when nothing was
        // extracted, so the piece can be used without a test.
        std::shared_ptr<Geom> piece = extractEntities(type, {i + offset}, assoc);
        piece->setAssocHistory(std::make_shared<AssocHistory>(assoc));
        pieces[static_cast<std::size_t>(i)] = piece;
    }
}

// Runs the overload that reports labels, then turns these into an association between source and
// result. Entry j of labels[d] names the source entity of new entity j. Dimensions below the top
// go through setAssocMapFromLabels; the top one is inverted here by hand.
std::shared_ptr<Geom> Geom::extractEntities(int dim, const std::vector<int>& ents,
                                            std::shared_ptr<qngeom::GeomAssoc>& assoc) const {
    const int s = getSdim();
    std::vector<int> nOld, nNew;
    getNEntMesh(nOld);
    std::vector<std::vector<int>> labels;
    std::shared_ptr<Geom> g = extractEntities(dim, ents, labels);
    if (!g) QN_THROW("Internal_geometry_error", "No extracted object");
    g->getNEntMesh(nNew);
    // The loops below index all three lists by dimension, so their lengths have to agree before
    // the first access.
    if (labels.size() != static_cast<std::size_t>(s) + 1 || nOld.size() != labels.size() || nNew.size() != labels.size())
        QN_THROW("Internal_geometry_error", "Extraction labels: one list per dimension expected");
    auto out = std::make_shared<qngeom::GeomAssoc>(s);
    for (int d = 0; d < s; ++d) {
        const auto k = static_cast<std::size_t>(d);
        // Below the top dimension a negative label is the bitwise complement of an index: -3 is ~2
        // and means entity 2. Both forms are brought back to the plain index for the comparison
        // with the source count.
        for (int label : labels[k])
            if ((label < 0 ? ~label : label) >= nOld[k])
                QN_THROW("Internal_geometry_error", "Label", label, "Extraction label outside the source entities");
        out->setAssocMapFromLabels(d, labels[k], nOld[k], nNew[k]);
    }
    const auto top = static_cast<std::size_t>(s);
    // Indexed by source domain, holding the new domain number, with 0 for a domain that was not
    // extracted. With 4 source domains and top labels {0, 3}, the result is {0, 0, 0, 1, 0}:
    // source domain 3 became domain 1.
    std::vector<int> domains(static_cast<std::size_t>(nOld[top]) + 1, 0);
    // Starts at 1 because entry 0 belongs to domain 0, which stays 0. If two new domains name the
    // same source domain, the later one is kept.
    for (std::size_t j = 1; j < labels[top].size(); ++j) {
        const int label = labels[top][j];
        if (label < 0 || label > nOld[top])
            QN_THROW("Internal_geometry_error", "Label", label, "Extraction label outside the source domains");
        domains[static_cast<std::size_t>(label)] = static_cast<int>(j);
    }
    out->setAssocMap(s, domains, nNew[top] + 1);
    // Assigned last, so a throw from one of the checks leaves the caller's pointer as it was.
    assoc = out;
    return g;
}

void Geom::getNEntMesh(std::vector<int>& n) const { getNEnt(n); }

void Geom::getNEntPhysics(std::vector<int>& n) const { getNEnt(n); }

// The base class is meshed as it stands: the result refers to this object itself, and the holder
// argument is not filled.
const Geom& Geom::getMeshGeometry(const std::vector<std::vector<int>>&, std::shared_ptr<Geom>&) const { return *this; }

// Cleared so that entries from an earlier use of the caller's map cannot be taken for an answer.
void Geom::getGeomToMeshGeom(int, std::map<int, std::vector<int>>& map) const { map.clear(); }

bool Geom::automaticVirtualProcessing(qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) { unsupported(); }

std::shared_ptr<AssocHistory> Geom::calcCADLinkAssoc(const std::vector<std::shared_ptr<Geom>>&, bool) const {
    unsupported();
}

// Takes up to 16 sample points with their directions on the entity, scales the directions to unit
// length and leaves the fit to guessCurvatureFromSamples. The base sampleBoundaryEntity handles
// edges only, so dim 2 needs a class that overrides it.
void Geom::getCurvaturePropertiesStartGuess(int dim, int ent, double tol, bool cylinder, Array<double, 2>& points,
                                            Array<double, 1>& guess) const {
    using qnvec::DVec3;
    const int sdim = getSdim();
    Array<double, 2> dirs;
    const int n = sampleBoundaryEntity(dim, ent, 16, points, dirs);
    // Fewer than two samples show no change of direction to estimate a curvature from. The message
    // counts entities from 1, so index 4 is reported as 5.
    if (n < 2) QN_THROW("Failed_evaluate_principal_curvatures", dim == 2 ? "Face" : "Edge", ent + 1);
    // Reads column j as a 3-D vector; in 2-D the third component is 0, so one vector type serves
    // both dimensions.
    const auto column = [sdim](const Array<double, 2>& a, int j) {
        const auto k = static_cast<std::uint64_t>(j);
        return DVec3(a(0, k), a(1, k), sdim > 2 ? a(2, k) : 0.0);
    };
    std::vector<DVec3> pts, units;
    pts.reserve(static_cast<std::size_t>(n));
    units.reserve(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        pts.push_back(column(points, j));
        const DVec3 w = column(dirs, j);
        units.push_back(w * (1.0 / w.norm()));
    }
    if (!guessCurvatureFromSamples(dim, sdim, tol, cylinder, pts, units, guess))
        QN_THROW("Internal_geometry_error", "Sample points are not co-planar, although normals are parallel.");
}

// --- Boxes, scales and tolerances ---

std::shared_ptr<qngeom::Box>& Geom::getBox(BoxType type) const { return type == BOX0 ? box0_ : box1_; }

// Makes the box on first use and keeps it until resetBoxes. Once the flag is set, callers pass
// without taking the lock.
std::shared_ptr<qngeom::Box> Geom::getCoordBox(BoxType type) const {
    std::atomic<bool>& valid = type == BOX0 ? box0Valid_ : box1Valid_;
    if (!valid.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(boxLock_->mutex);
        // Asked again under the lock, because another thread may have made the box between the
        // first test and the moment the lock was gained.
        if (!valid.load(std::memory_order_relaxed)) {
            // Runs with the lock held, and std::mutex is not recursive. makeBox must therefore not
            // reach getCoordBox on this geometry or a copy that shares the lock, which also rules
            // out getGScale, getAbsTol and getMinCoord.
            std::shared_ptr<qngeom::Box> box = makeBox(type);
            // A throw here or in makeBox leaves the flag false, so the next call tries again.
            if (!box) QN_THROW("Internal_geometry_error", "No coordinate box made");
            getBox(type) = std::move(box);
            // Set after the pointer and with release order, or a reader on the path without the
            // lock could find the flag true and the pointer still empty.
            valid.store(true, std::memory_order_release);
        }
    }
    return getBox(type);
}

// getCoordBox makes a box only while its flag is false, so a change of the coordinates has to be
// followed by this call or the old box keeps being returned. It takes the box lock itself and must
// not be called by a thread that holds it.
void Geom::resetBoxes() const {
    std::lock_guard<std::mutex> lock(boxLock_->mutex);
    box0Valid_.store(false, std::memory_order_release);
    box1Valid_.store(false, std::memory_order_release);
    getBox(BOX0).reset();
    getBox(BOX1).reset();
}

double Geom::getTrueGScale(BoxType type) const { return getCoordBox(type)->getScale(); }

// A box without extent has scale 0. Callers multiply by the result, as getAbsTol does, and a
// factor of 0 would wipe out their tolerance.
double Geom::getGScale(BoxType type) const {
    const double s = getTrueGScale(type);
    return s == 0 ? 1.0 : s;
}

double Geom::getMinCoord(int axis, BoxType type) const {
    if (axis < 0 || axis >= getSdim()) QN_THROW("Internal_geometry_error", "Axis", axis, "Axis outside the space dimension");
    const std::shared_ptr<qngeom::Box> box = getCoordBox(type);
    // An empty box answers 0 for the minimum as well as the maximum, so differences such as those
    // in getMaxDist come out as 0.
    return box->isEmpty() ? 0.0 : box->getMinCoord(axis);
}

double Geom::getMaxCoord(int axis, BoxType type) const {
    if (axis < 0 || axis >= getSdim()) QN_THROW("Internal_geometry_error", "Axis", axis, "Axis outside the space dimension");
    const std::shared_ptr<qngeom::Box> box = getCoordBox(type);
    return box->isEmpty() ? 0.0 : box->getMaxCoord(axis);
}

// The longest side of the box, not its diagonal: sides 2, 5 and 3 give 5. A single point or an
// empty box gives 1, so the result is always positive.
double Geom::getMaxDist(BoxType type) const {
    const int sdim = getSdim();
    double dist = 0.0;
    for (int i = 0; i < sdim; ++i) dist = std::max(dist, getMaxCoord(i, type) - getMinCoord(i, type));
    return dist > 0 ? dist : 1.0;
}

// Writes minimum and maximum in turn for each axis, so out needs room for twice the space
// dimension. A 2-D box from 0 to 2 and from 1 to 5 gives 0, 2, 1, 5.
void Geom::getBounds(double* out, bool type) const {
    const std::shared_ptr<qngeom::Box> box = getCoordBox(type ? BOX1 : BOX0);
    const int sdim = getSdim();
    for (int i = 0; i < sdim; ++i) {
        // An axis that the box does not have is reported as 0 to 0 instead of being read from it.
        const bool have = !box->isEmpty() && i < box->getSdim();
        out[2 * i] = have ? box->getMinCoord(i) : 0.0;
        out[2 * i + 1] = have ? box->getMaxCoord(i) : 0.0;
    }
}

// Joins the boxes of the listed domains and scales the result about its centre. Column 0 of out is
// the lower corner; column 1 is the size along each axis, not the upper corner.
void Geom::getDomBoundingBox(const std::vector<std::shared_ptr<Geom>>& geoms, const std::vector<std::vector<int>>& doms,
                             Array<double, 2>& out, double factor) {
    if (geoms.empty()) QN_THROW("Internal_geometry_error", "No geometry given");
    if (doms.size() != geoms.size())
        QN_THROW("Internal_geometry_error", "Domain lists", doms.size(), "One domain list per geometry expected");
    const int n = geoms[0]->getSdim();
    // Infinite start values let the first domain replace both bounds, wherever it lies.
    std::vector<double> lower(static_cast<std::size_t>(n), std::numeric_limits<double>::infinity());
    std::vector<double> upper(static_cast<std::size_t>(n), -std::numeric_limits<double>::infinity());
    Array<double, 2> mn, mx;
    for (std::size_t k = 0; k < geoms.size(); ++k)
        for (int d : doms[k]) {
            geoms[k]->getSubMinMaxCoord(d, mn, mx, BOX0);
            // The first geometry sets the space dimension n. This test makes sure that the other
            // boxes have the n rows and the one column that are read below.
            if (mn.extent(0) < static_cast<std::uint64_t>(n) || mx.extent(0) < static_cast<std::uint64_t>(n) ||
                mn.extent(1) < 1 || mx.extent(1) < 1)
                QN_THROW("Internal_geometry_error", "Domain", d, "Domain box of another space dimension");
            for (int i = 0; i < n; ++i) {
                lower[i] = std::min(lower[i], mn(i, 0));
                upper[i] = std::max(upper[i], mx(i, 0));
            }
        }
    out.resize(n, 2);
    // Half of the added size goes to each side. For bounds 2 and 6 with factor 1.5, f is 0.25 and
    // the size 4, so the lower bound becomes 1 and the size 6: the range 1 to 7 keeps its centre
    // 4.
    const double f = (factor - 1) * 0.5;
    for (int i = 0; i < n; ++i) {
        const double size = upper[i] - lower[i];
        out(i, 0) = lower[i] - f * size;
        out(i, 1) = factor * size;
    }
}

// --- Counts and topology ---

void Geom::getNEnt(std::vector<int>& n) const {
    const int sdim = getSdim();
    n.resize(static_cast<std::size_t>(sdim + 1));
    for (int d = 0; d <= sdim; ++d) n[static_cast<std::size_t>(d)] = getNumEnt(d);
}

// Looks only below the space dimension, so a geometry that has domains but no boundaries or
// vertices counts as empty. In 0-D the loop does not run and the answer is true.
bool Geom::empty() const {
    const int sdim = getSdim();
    for (int d = 0; d < sdim; ++d)
        if (getNumEnt(d) != 0) return false;
    return true;
}

// getUpDownExt may report voids as negative numbers. Without keepVoids they are folded into domain
// 0, so a column holding -2 and 3 becomes 0 and 3.
void Geom::getUpDown(Array<int, 2>& upDown, bool keepVoids) const {
    getUpDownExt(upDown);
    if (keepVoids) return;
    for (std::uint64_t j = 0; j < upDown.extent(1); ++j)
        for (std::uint64_t i = 0; i < upDown.extent(0); ++i)
            if (upDown(i, j) < 0) upDown(i, j) = 0;
}

void Geom::getVtxIsolDom(std::vector<std::pair<bool, int>>& v, bool keepVoids) const {
    getVtxIsolDomExt(v);
    if (keepVoids) return;
    // The number is treated as a domain only where the flag says isolated; the other entries keep
    // theirs, even a negative one.
    for (auto& [isolated, dom] : v)
        if (isolated && dom < 0) dom = 0;
}

void Geom::getVtxCoordMesh(Array<double, 2>& coords) const {
    // Declared outside the call so that a geometry placed in it lives until getVtxCoord has
    // finished with the returned reference.
    std::shared_ptr<Geom> holder;
    getMeshGeometry({}, holder).getVtxCoord(coords);
}

void Geom::checkValidity() const { checkValidityImpl(getGScale(BOX0)); }

// --- Edge polygons ---

namespace {

// Serves twice: as the block size of the parallel loop and as the edge count below which
// computeEdgePolygons does without it.
constexpr int c_edgeBlock = 50;
constexpr std::uint64_t c_edgeWork = 10000;

// The first failure among the workers of one computeEdgePolygons call. It belongs to that
// call alone, so calls on other threads at the same time neither see nor take it.
class EdgeFailure {
public:
    // Keeps the failure being handled when none is kept yet; else drops it.
    void storeCurrent() {
        // Made before the lock is taken, so other failing workers wait only for the test and the
        // move.
        qnbase::Exception e = qngeom::currentWorkerFailure(QN_SRC, __LINE__);
        std::lock_guard<std::mutex> lock(lock_);
        if (!failure_) failure_ = std::move(e);
    }
    // Throws the kept failure, if any.
    void rethrow() {
        std::lock_guard<std::mutex> lock(lock_);
        if (failure_) throw *failure_;
    }

private:
    std::mutex lock_;
    std::optional<qnbase::Exception> failure_;
};

} // namespace

// With fewer than 50 edges this is a plain loop, and an exception goes straight to the caller.
// From 50 on, blocks of edges are spread over workers, the first failure is thrown after the loop,
// and edges that must not be evaluated in parallel follow one by one on the calling thread.
void Geom::computeEdgePolygons() const {
    const int nEdg = getNumEdg();
    if (nEdg < c_edgeBlock) {
        for (int i = 0; i < nEdg; ++i) computeEdgePolygon(i);
        return;
    }
    EdgeFailure failure;
    // Whether the loop left an edge for the serial pass (an edge of a failed block may be
    // missed; the serial pass does not run after a failure).
    std::atomic<bool> deferred{false};
    qnbase::parallelForBlocks(static_cast<std::uint64_t>(nEdg), c_edgeBlock, c_edgeWork,
                              [&](std::uint64_t begin, std::uint64_t end) {
                                  // An exception ends its own block but does not leave the worker.
                                  // The loop sees a normal return, and the failure is kept for the
                                  // rethrow below.
                                  try {
                                      for (std::uint64_t i = begin; i < end; ++i) {
                                          if (isParallelEdgeEvalBuggy(static_cast<int>(i)))
                                              deferred.store(true, std::memory_order_relaxed);
                                          else
                                              computeEdgePolygon(static_cast<int>(i));
                                      }
                                  } catch (...) {
                                      failure.storeCurrent();
                                  }
                                  // Placed after the handler, so it runs for a failed block as
                                  // well as for a complete one.
                                  qnutil::AttachThread::clear();
                              });
    failure.rethrow();
    // Saves a second walk over the edges when no worker met one to put off.
    if (!deferred.load(std::memory_order_relaxed)) return;
    for (int i = 0; i < nEdg; ++i)
        if (isParallelEdgeEvalBuggy(i)) computeEdgePolygon(i);
}

namespace {

// The polygon of an edge, valid, for the queries that evaluate it.
const EdgePolygon& checkedPolygon(const std::shared_ptr<EdgePolygon>& polygon, int edge) {
    // The reference returned from here owns nothing; it holds only as long as a shared pointer
    // elsewhere keeps the polygon alive.
    if (!polygon) QN_THROW("Internal_geometry_error", "Edge", edge, "Edge polygon missing");
    polygon->checkError();
    return *polygon;
}

} // namespace

void Geom::getLinearEntityDataForEdge(int edge, LinearEntityData& data) const {
    const int sdim = getSdim();
    if (sdim != 2 && sdim != 3) unsupported();
    const EdgePolygon& polygon = checkedPolygon(getEdgePolygon(edge, false), edge);
    // A line is given by one point and a direction, so evaluating at arc length 0, the start of
    // the edge, is enough. Whether the edge is really straight is not tested here.
    const double s = 0.0;
    polygon.edgeChainEval(1, &s, 1, &data.point, &data.direction, static_cast<qnvec::DVec3*>(nullptr), nullptr);
    data.direction *= 1.0 / data.direction.norm();
}

int Geom::sampleBoundaryEntity(int dim, int ent, int n, Array<double, 2>& coords, Array<double, 2>& derivs) const {
    const int sdim = getSdim();
    if (dim != 1 || (sdim != 2 && sdim != 3)) unsupported();
    if (n < 0) QN_THROW("Internal_geometry_error", "Points", n, "Negative number of sample points");
    const EdgePolygon& polygon = checkedPolygon(getEdgePolygon(ent, false), ent);
    const double length = polygon.getTotArcLen();
    std::vector<double> s(static_cast<std::size_t>(n));
    // The points divide the edge into n + 1 equal parts and leave out both ends: n = 3 on a length
    // of 8 gives 2, 4 and 6.
    for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = (i + 1) * length / (n + 1);
    std::vector<qnvec::DVec3> p(s.size()), d1(s.size());
    // With n = 0 there is nothing to evaluate, and the results become arrays with sdim rows and no
    // columns.
    if (n > 0) polygon.edgeChainEval(n, s.data(), 1, p.data(), d1.data(), static_cast<qnvec::DVec3*>(nullptr), nullptr);
    coords.resize(sdim, n);
    derivs.resize(sdim, n);
    for (int i = 0; i < n; ++i) {
        const qnvec::DVec3& q = p[static_cast<std::size_t>(i)];
        const qnvec::DVec3& d = d1[static_cast<std::size_t>(i)];
        // Copied into arrays so that the loop can pick components by index; in 2-D the z component
        // is left out.
        const double qc[3] = {q.x, q.y, q.z}, dc[3] = {d.x, d.y, d.z};
        for (int j = 0; j < sdim; ++j) {
            coords(j, i) = qc[j];
            derivs(j, i) = dc[j];
        }
    }
    return n;
}

// Returns the vertex coordinates themselves as the single layer of out. The two unnamed arguments
// have no influence. Column i belongs to vtx(i), so a vertex listed twice gets two equal columns.
void Geom::vertexDeriv(const Array<int, 1>& vtx, const Array<double, 2>&, int, Array<double, 3>& out) const {
    Array<double, 2> coords;
    getVtxCoord(coords);
    const int nVtx = getNumEnt(0);
    const int sdim = getSdim();
    const std::int64_t m = static_cast<std::int64_t>(vtx.extent(0));
    out.resize(sdim, m, 1);
    for (std::int64_t i = 0; i < m; ++i) {
        const int v = vtx(i);
        if (v < 0 || v >= nVtx) QN_THROW("Vertex_index_not_valid", "Vertex", v);
        for (int j = 0; j < sdim; ++j) out(j, i, 0) = coords(j, v);
    }
}

// --- Attributes ---

void Geom::addAttrib(const std::shared_ptr<qnbase::Attribute>& attrib) {
    if (!attrib) QN_THROW("Internal_geometry_error", "No attribute given");
    attribs_.push_back(attrib);
}

const std::shared_ptr<qnbase::Attribute> Geom::getAttrib(std::string classId) const {
    for (const auto& a : attribs_)
        if (a->getClassID() == classId) return a;
    return {};
}

void Geom::rmAttrib(std::string classId) {
    attribs_.erase(std::remove_if(attribs_.begin(), attribs_.end(),
                                  [&](const std::shared_ptr<qnbase::Attribute>& a) { return a->getClassID() == classId; }),
                   attribs_.end());
}

// Writes the first count attributes, so count must not exceed the length of the list. The number
// goes ahead of the records because deserializeAttributes reads it to know how many follow.
void Geom::writeAttributes(OSerialStream& os, std::size_t count, bool commentAfterEach) const {
    os.addComment("Attributes");
    os << static_cast<int>(count);
    os.addComment("nof attributes");
    for (std::size_t i = 0; i < count; ++i) {
        // Each attribute gets an empty property set of its own, so nothing one of them stores
        // there reaches the next.
        qnbase::Prop none;
        attribs_[i]->serialize(os, none);
        if (commentAfterEach) os.addComment("");
    }
}

void Geom::serializeAttributes(OSerialStream& os, qnbase::Prop& prop) const {
    // The value "off" leaves out all attributes, not just those that hold associations. The count
    // 0 is still written, which keeps the stream readable.
    const bool off = prop.isString("assocattrib") && prop.getString("assocattrib") == "off";
    writeAttributes(os, off ? 0 : attribs_.size(), true);
}

void Geom::deserializeAttributes(ISerialStream& is) {
    // The least an attribute takes in either stream kind: its class identifier and the three
    // integers that open its record.
    constexpr std::uint64_t c_minAttributeBytes = 8;
    const qnserial::CountRead c = qngeom::assocread::readCount(is, c_minAttributeBytes, QN_HERE);
    AttribList read;
    // A count that is not bounded is not trusted with memory in advance: at most c_countChunk
    // entries are reserved, and the list grows as records really arrive.
    read.reserve(static_cast<std::size_t>(c.bounded ? c.count : std::min<std::int64_t>(c.count, qnserial::c_countChunk)));
    for (int i = 0; i < c.count; ++i) {
        const std::shared_ptr<qnbase::Serializable> object = qnbase::Serializable::deserializePolymorphic(is);
        std::shared_ptr<qnbase::Attribute> attrib = std::dynamic_pointer_cast<qnbase::Attribute>(object);
        // Reached by an object of another class and by a null object alike; the latter is reported
        // with an empty class name.
        if (!attrib) QN_THROW("Unknown_attribute", object ? object->getClassID() : std::string());
        // An association attribute without an association is read, to move past it in the stream,
        // and then dropped.
        if (attrib->getClassID() == "AssocAttrib" &&
            !boost::any_cast<std::shared_ptr<qngeom::GeomAssoc>>(attrib->getVal()))
            continue;
        read.push_back(std::move(attrib));
    }
    // The records were gathered in a separate list, so a failure while reading leaves attribs_
    // unchanged. With the room reserved first, the insert below needs no allocation.
    if (attribs_.capacity() < attribs_.size() + read.size()) attribs_.reserve(attribs_.size() + read.size());
    attribs_.insert(attribs_.end(), read.begin(), read.end());
}

// --- Checksums and adjacency export ---

namespace {

// The records of graph in sorted order: the graph's own when its flag says sorted, else those
// of a sorted copy in scratch, so that readers on several threads never sort a shared graph.
const std::vector<AdjacencyGraph<int>::Record>& sortedRecords(const AdjacencyGraph<int>& graph,
                                                              AdjacencyGraph<int>& scratch) {
    // The result refers to the graph or to scratch. In the second case it is valid only until
    // scratch is used for another graph.
    if (graph.sorted) return graph.records;
    scratch.records = graph.records;
    scratch.sortRecords();
    return scratch.records;
}

// The largest piece of coordinate bytes handed to one fold: whole word pairs within int32_t.
constexpr std::uint64_t c_foldPiece = std::uint64_t{1} << 30;

// A product of 32-bit integers taken modulo 2^32 and sign-extended to 64 bits.
std::uint64_t product32(int a, std::uint32_t b) {
    // The multiplication is done unsigned, since signed overflow would be undefined. 30000 *
    // 100000 is 3000000000, which wraps to -1294967296 and is then extended with its sign; -1 * 10
    // stays -10.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * b)));
}

} // namespace

// Folds the vertex coordinates, then the shapes of curves and surfaces, then the adjacency into
// one number. Each step builds on the value before it, so changing the order of the steps changes
// the checksum.
std::uint64_t Geom::calculateCheckSum() const {
    const int sdim = getSdim();
    if (sdim == 0) return 1;
    const bool cad = hasCadRep();
    // The start value separates the kinds of geometry: 4 and 5 in 2-D, 6 and 7 in 3-D, the even
    // one with a CAD representation.
    std::uint64_t h = 2u * static_cast<std::uint64_t>(sdim) + (cad ? 0u : 1u);
    Array<double, 2> coords;
    getVtxCoord(coords);
    if (coords.extent(1) > 0 && coords.extent(0) != static_cast<std::uint64_t>(sdim))
        QN_THROW("Internal_geometry_error", "Vertex coordinates: one row per space dimension expected");
    // Every vertex adds an even number of words, so folding the block at once, in pieces of whole
    // word pairs, gives the value of folding vertex by vertex.
    const auto* bytes = reinterpret_cast<const unsigned char*>(coords.data());
    for (std::uint64_t left = 8 * coords.size(); left > 0;) {
        const std::uint64_t piece = std::min<std::uint64_t>(left, c_foldPiece);
        h = qnutil::processHash(h, bytes, static_cast<std::int32_t>(piece));
        bytes += piece;
        left -= piece;
    }
    // Geometries in 1-D, and those in 2-D with a CAD representation, match neither branch and add
    // no shapes, only coordinates and adjacency.
    if (sdim > 1 && !cad) {
        for (const std::shared_ptr<GeomMfd>& m : getManifolds()) h = h * 23u + m->calculateCheckSum();
    } else if (sdim == 3) {
        // The edge curves and face manifolds of a geometry with a CAD representation are read
        // through the real 3-D geometry; an edge without curve adds its polyline, the
        // approximating curve of its polygon.
        const Geom3Real& real = geom3real_cast(*this);
        for (int e = 0; e < real.getNumEdg(); ++e) {
            std::shared_ptr<GeomCurve3> curve = real.getEdgeCurve(e);
            if (!curve) curve = real.getEdg(e).getApproxCurve(1e-6, real.getGScale(BOX0));
            h = h * 23u + curve->calculateCheckSum();
        }
        for (int f = 0; f < real.getNumFac(); ++f) h = h * 29u + real.getFacMfd(f)->calculateCheckSum();
    }
    return checksumTopology(h);
}

std::uint64_t Geom::checksumTopology(std::uint64_t seed) const {
    const int sdim = getSdim();
    if (sdim <= 0) return seed;
    // Lists the pairs of dimensions b and c with b not above c, except the top dimension with
    // itself. For 2-D these are (0,0), (0,1), (0,2), (1,1) and (1,2), and the graphs are folded in
    // this order.
    DimPairs pairs(2);
    for (int b = 0; b < sdim; ++b)
        for (int c = b; c <= sdim; ++c) {
            pairs[0].push_back(b);
            pairs[1].push_back(c);
        }
    AdjGraphs graphs;
    getDomAdj()->getAdjGraphs(pairs, graphs);
    std::uint64_t h = seed;
    // One scratch graph is enough, as each graph is folded before the next overwrites it. The
    // records need sorted order because every step multiplies h by 31: the record first 1, second
    // 2, value -1 takes h from 1 to 31 + 20 - 1 + 100000 = 100050.
    AdjacencyGraph<int> scratch;
    for (const auto& graph : graphs)
        for (const auto& r : sortedRecords(*graph, scratch))
            h = h * 31u + product32(r.second, 10u) + static_cast<std::uint64_t>(static_cast<std::int64_t>(r.value)) +
                product32(r.first, 100000u);
    return h;
}

int Geom::calcAdjChecksum() const {
    // Without boundaries there is no adjacency to sum up, so the number of vertices is the answer.
    if (getSdim() == 0) return getNumVtx();
    return getDomAdj()->calcAdjChecksum();
}

// Stores one sparse matrix per dimension pair in out under "adj". Rows are entities of the pair's
// first dimension and columns those of its second. An empty list of pairs stores an empty vector.
void Geom::adjSparse(const DimPairs& pairs, qnbase::Prop& out) const {
    if (pairs.size() != 2 || pairs[0].size() != pairs[1].size())
        QN_THROW("Internal_geometry_error", "Dimension pairs: two lists of equal length expected");
    const std::size_t k = pairs[0].size();
    auto matrices = std::make_shared<std::vector<Sparse>>(k);
    if (k > 0) {
        AdjGraphs graphs;
        adj(pairs, graphs, false);
        if (graphs.size() != k) QN_THROW("Internal_geometry_error", "One adjacency graph per dimension pair expected");
        const int sdim = getSdim();
        AdjacencyGraph<int> scratch;
        for (std::size_t i = 0; i < k; ++i) {
            const int d1 = pairs[0][i], d2 = pairs[1][i];
            // The top dimension gets one more row for domain 0, so 3 domains make 4 rows and
            // domain numbers serve as indices directly; the columns follow the same rule.
            const int m = getNumEnt(d1) + (d1 == sdim ? 1 : 0);
            const int n = getNumEnt(d2) + (d2 == sdim ? 1 : 0);
            const auto& records = sortedRecords(*graphs[i], scratch);
            Sparse::IndexVector rows(records.size()), cols(records.size());
            Sparse::DoubleVector vals(records.size());
            for (std::size_t j = 0; j < records.size(); ++j) {
                // A negative index becomes one far outside the matrix, which the fill refuses.
                rows[j] = static_cast<std::uint64_t>(static_cast<std::int64_t>(records[j].first));
                cols[j] = static_cast<std::uint64_t>(static_cast<std::int64_t>(records[j].second));
                vals[j] = records[j].value;
            }
            (*matrices)[i].vectorTripletToSparse(rows, cols, vals, m, n);
            (*matrices)[i].format(1, true);
        }
    }
    // Set after all matrices are filled, so a throw on the way leaves out without a partial
    // result.
    out.set("adj", matrices);
}

// --- Duplication and association records ---

void Geom::duplicateGeom(Geom& target) const {
    // Unlike the copy constructor, this gives target box and attribute objects of its own, and
    // target keeps its own lock. Only the attribute values stay shared.
    target.type_ = type_;
    target.gtol_ = gtol_;
    target.setResTol(getResTol());
    target.voidsLabeled_ = voidsLabeled_;
    {
        // This is the source's lock, which keeps a fill or reset of its boxes away. Nothing guards
        // target, so no other thread may use it during the call.
        std::lock_guard<std::mutex> lock(boxLock_->mutex);
        target.box0_ = box0_ ? std::make_shared<qngeom::Box>(*box0_) : nullptr;
        target.box1_ = box1_ ? std::make_shared<qngeom::Box>(*box1_) : nullptr;
        target.box0Valid_.store(box0Valid_.load());
        target.box1Valid_.store(box1Valid_.load());
    }
    // The copies are appended. Attributes that target already holds stay in front, where getAttrib
    // finds them first.
    for (const std::shared_ptr<qnbase::Attribute>& attrib : attribs_) {
        boost::any value = attrib->getVal();
        std::shared_ptr<qnbase::Attribute> copy = qnbase::Attribute::create(attrib->getClassID(), value);
        // Some value constructors hold a copy of what they are given (the history attribute's
        // does); setVal makes the new attribute share the very value.
        copy->setVal(value);
        target.attribs_.push_back(std::move(copy));
    }
}

const std::shared_ptr<AssocHistory> Geom::getAssocHistory() const {
    const std::shared_ptr<qnbase::Attribute> a = getAttrib("AssocHistoryAttrib");
    if (!a) return nullptr;
    // The cast needs exactly this pointer type in the attribute and throws boost::bad_any_cast
    // otherwise; a missing attribute has already given null above.
    return boost::any_cast<std::shared_ptr<AssocHistory>>(a->getVal());
}

void Geom::setAssocHistory(const std::shared_ptr<AssocHistory>& h) {
    const std::shared_ptr<qnbase::Attribute> a = getAttrib("AssocHistoryAttrib");
    // An existing attribute is given the new value in place, so the list never gains a second
    // history. A null h removes the attribute, and without one it changes nothing.
    if (a) {
        if (h)
            a->setVal(boost::any(h));
        else
            rmAttrib("AssocHistoryAttrib");
    } else if (h) {
        // Through setVal, which shares h; the value constructor would hold a copy.
        auto attrib = std::make_shared<qngeom::AssocHistoryAttrib>();
        attrib->setVal(boost::any(h));
        addAttrib(attrib);
    }
}

void Geom::setIdentityAssocHistory(bool reversedBoundaries) {
    std::vector<int> counts;
    getNEnt(counts);
    // The identity has to be built from the present counts, so call this after the entities are
    // final.
    setAssocHistory(std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(counts, reversedBoundaries)));
}

const std::shared_ptr<qngeom::GeomAssoc> Geom::getGeomAssoc() const {
    const std::shared_ptr<qnbase::Attribute> a = getAttrib("AssocAttrib");
    if (!a) return nullptr;
    return boost::any_cast<std::shared_ptr<qngeom::GeomAssoc>>(a->getVal());
}

// --- Casts ---

std::shared_ptr<Geom> geom_cast(const std::shared_ptr<qnbase::Serializable>& g) {
    // A null g and an object of another class both end in the exception below, so the result is
    // never null. The returned pointer shares ownership with g.
    std::shared_ptr<Geom> out = std::dynamic_pointer_cast<Geom>(g);
    if (!out) QN_THROW("Internal_geometry_error", "Geom object expected");
    return out;
}
