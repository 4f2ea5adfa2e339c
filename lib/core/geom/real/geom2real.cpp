// Geom2Real: answers through the entity objects, and the casts.
#include "geom2real.h"

#include <cmath>
#include <limits>

#include "edgepolygon.h"
#include "edgewrapper.h"
#include "exception.h"
#include "geom2edg.h"
#include "geom2vtx.h"
#include "geomcurve2.h"
#include "geomcurve3.h"
#include "tavrelassert.h"

namespace {

[[noreturn]] void realExpected() { QN_THROW("Internal_geometry_error", "Geom2Real object expected"); }

// Stands in for the coordinates of a null vertex and the parameters of a null edge in getVtxCoord
// and getEdgParam. NaN compares unequal to itself, so a caller has to test such entries with
// std::isnan and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

Geom2Real::Geom2Real() = default;
Geom2Real::Geom2Real(int type) : Geom2(type) {}
Geom2Real::Geom2Real(int type, double gtol) : Geom2(type, gtol) {}
Geom2Real::Geom2Real(const Geom2Real& other) = default;
Geom2Real& Geom2Real::operator=(const Geom2Real& other) = default;
Geom2Real::~Geom2Real() = default;

// Bounds-checked access for edgeEval, edgeProject and edgeChainProject: a bad index throws with
// its number, a null entity is an assertion. The local shared pointer ends with the call, so the
// reference relies on the geometry keeping the entity.
const Geom2Edg& Geom2Real::checkedEdge(int edge) const {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge);
    std::shared_ptr<Geom2Edg> e = getEdg(edge);
    TAVREL_ASSERT(e);
    return *e;
}

// Dimensions other than 1 count as linear without a look at the entity. An edge that is null or
// has no curve counts as not linear; otherwise its curve decides within the geometry's own
// tolerance.
bool Geom2Real::isEntityLinear(int dim, int ent) const {
    if (dim != 1) return true;
    std::shared_ptr<Geom2Edg> e = getEdg(ent);
    if (!e || !e->getCurve()) return false;
    return e->getCurve()->isLinear(getGTol());
}

const std::shared_ptr<EdgePolygon>& Geom2Real::getEdgePolygon(int edge, bool inParallel) const {
    std::shared_ptr<Geom2Edg> e = getEdg(edge);
    TAVREL_ASSERT(e);
    // The entity outlives this call: the geometry holds it.
    return e->ensureEdgePolygon(getResTol(), getGScale(BOX0), inParallel);
}

void Geom2Real::computeEdgePolygons() const {
    // The value is dropped; the call is there for what getGScale does before the base class
    // starts. computeEdgePolygon asks for the same BOX0 scale, so keep this ahead of the base
    // call.
    getGScale(BOX0);
    Geom::computeEdgePolygons();
}

void Geom2Real::getVtxCoord(Array<double, 2>& coords) const {
    const int n = getNumVtx();
    // An array that already has the right shape keeps its storage. With 3 vertices the shape is 2
    // by 3, one column per vertex.
    if (coords.extent(0) != 2 || coords.extent(1) != static_cast<std::uint64_t>(n)) coords.resize(2, n);
    for (int v = 0; v < n; ++v) {
        std::shared_ptr<Geom2Vtx> vtx = getVtx(v);
        for (int k = 0; k < 2; ++k) coords(k, v) = vtx ? vtx->getCoord(k) : kNaN;
    }
}

// The casts at the end of the file reject a geometry that reports itself virtual, so this answer
// is what lets a Geom2Real through them.
bool Geom2Real::isVirtual(int, int) const { return false; }
bool Geom2Real::isVirtual() const { return false; }
bool Geom2Real::hasCadRep() const { return false; }

int Geom2Real::getEdgCrvSense(int edge) const { return getBndMfdSense(edge); }

int Geom2Real::getBndMfdSense(int edge) const {
    std::shared_ptr<Geom2Edg> e = getEdg(edge);
    TAVREL_ASSERT(e);
    return e->getSense();
}

void Geom2Real::orientBnd(qnbase::Prop& prop) {
    orientBndAux(prop);
    // The cached adjacency may still describe the edge directions from before orientBndAux, so it
    // is dropped after the turning and not before it.
    resetAdjCache();
}

void Geom2Real::getEdgParam(Array<double, 2>& params) const {
    const int n = getNumEdg();
    if (params.extent(0) != 2 || params.extent(1) != static_cast<std::uint64_t>(n)) params.resize(2, n);
    for (int e = 0; e < n; ++e) {
        std::shared_ptr<Geom2Edg> edg = getEdg(e);
        params(0, e) = edg ? edg->getStartParam() : kNaN;
        params(1, e) = edg ? edg->getEndParam() : kNaN;
    }
}

// Unlike getEdgePolygon, a null edge is passed over silently, and the parallel flag is fixed to
// true.
void Geom2Real::computeEdgePolygon(int edge) const {
    if (std::shared_ptr<Geom2Edg> e = getEdg(edge)) e->ensureEdgePolygon(getResTol(), getGScale(BOX0), true);
}

// Throws for an index outside 0 to getNumVtx() - 1 and also for a null vertex, where getVtxCoord
// would write NaN. The output is assigned last, so a throw leaves it as it was.
void Geom2Real::getVertexCoord(int vertex, qnvec::DVec2& out) const {
    if (vertex < 0 || vertex >= getNumVtx()) QN_THROW("Vertex_index_not_valid", "Vertex", vertex);
    std::shared_ptr<Geom2Vtx> v = getVtx(vertex);
    if (!v) QN_THROW("Internal_geometry_error", "Vertex", vertex);
    out = qnvec::DVec2(v->getCoord(0), v->getCoord(1));
}

void Geom2Real::getAltEdgParam(Array<double, 2>& params) const {
    const int n = getNumEdg();
    // Filled locally and moved out at the end, so a null edge throws without touching the caller's
    // array.
    Array<double, 2> out(2, n);
    for (int e = 0; e < n; ++e) {
        std::shared_ptr<Geom2Edg> edg = getEdg(e);
        if (!edg) QN_THROW("Internal_geometry_error");
        out(0, e) = edg->getAltStartParam();
        out(1, e) = edg->getAltEndParam();
    }
    params = std::move(out);
}

// The result may be null for an edge without a curve; getEdgeWrapper and getCircularData test for
// that.
std::shared_ptr<GeomCurve2> Geom2Real::getEdgMfd(int edge) const {
    std::shared_ptr<Geom2Edg> e = getEdg(edge);
    TAVREL_ASSERT(e);
    return e->getCurve();
}

void Geom2Real::getEdgeCurve(int edge, std::shared_ptr<GeomCurve2>& curve, double& start, double& end) const {
    std::shared_ptr<Geom2Edg> e = getEdg(edge);
    TAVREL_ASSERT(e);
    curve = e->getCurve();
    start = e->getStartParam();
    end = e->getEndParam();
}

std::shared_ptr<EdgeWrapper> Geom2Real::getEdgeWrapper(int edge, const std::shared_ptr<EdgePolygon>&) const {
    return getEdgeWrapper(edge);
}

// An edge with a curve is wrapped together with its sense, since the curve may run against the
// edge. An edge without one falls back on its polygon, which is made if need be.
std::shared_ptr<EdgeWrapper> Geom2Real::getEdgeWrapper(int edge) const {
    if (std::shared_ptr<GeomCurve2> curve = getEdgMfd(edge))
        return std::make_shared<EdgeWrapperCurve>(curve, getEdgCrvSense(edge));
    return std::make_shared<EdgeWrapperPoly>(getEdgePolygon(edge, false));
}

int Geom2Real::getEdgNumMeshResPoints(int edge) const {
    std::shared_ptr<Geom2Edg> e = getEdg(edge);
    TAVREL_ASSERT(e);
    return e->getNumMeshResPoints();
}

// Returns null and leaves the direction untouched when the edge has no curve. Otherwise the
// direction is written even if the curve reports no circular data.
std::shared_ptr<CircularEdgeData> Geom2Real::getCircularData(int edge, qngeom::Direction& direction,
                                                             double relTol) const {
    std::shared_ptr<GeomCurve2> curve = getEdgMfd(edge);
    if (!curve) return nullptr;
    qngeom::Direction sense = qngeom::Forward;
    std::shared_ptr<CircularEdgeData> c = curve->getCircularData(sense, relTol);
    direction = sense;
    // The curve answers for its own direction, and an edge of sense -1 runs against it: Forward
    // from the curve becomes Reverse for the edge.
    if (getEdgCrvSense(edge) == -1) direction = sense == qngeom::Forward ? qngeom::Reverse : qngeom::Forward;
    return c;
}

void Geom2Real::edgeEval(int edge, double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                         qnvec::DVec2* d3) const {
    // Outside the try block, so a bad index does not get the note about a failed evaluation.
    const Geom2Edg& e = checkedEdge(edge);
    try {
        e.edgeEval(t, nDeriv, p, d1, d2, d3);
    } catch (qnbase::Exception& ex) {
        addEdgeEvalFailure(ex, edge);
        // A bare throw passes on the same exception object, including the entry just added through
        // the reference.
        throw;
    }
}

void Geom2Real::addEdgeEvalFailure(qnbase::Exception& failure, int edge) {
    failure.add(QN_HERE, "Failed_evaluate_derivative_edge", "Edge", edge);
}

void Geom2Real::edgeProject(int edge, int n, const qnvec::DVec2* points, double* t, double* dist) const {
    checkedEdge(edge).edgeProject(n, points, t, dist, getGTol());
}

void Geom2Real::edgeChainProject(int edge, int n, const qnvec::DVec2* points, double start, double* t,
                                 double* dist) const {
    checkedEdge(edge).edgeChainProject(n, points, start, t, dist, getGTol());
}

void Geom2Real::swapEdgOrient(int edge) {
    std::shared_ptr<Geom2Edg> e = getEdg(edge);
    TAVREL_ASSERT(e);
    e->swapOrient();
}

void Geom2Real::partitionEdgeFromParamReal(int edge, const std::vector<double>& parameters, bool flag,
                                           std::vector<int>& newVertices, std::vector<int>& newEdges) {
    partitionEdgeFromParam(edge, parameters, flag, newVertices, newEdges);
}

// The argument is already a Geom2, so the space dimension needs no test here as it does in the
// overloads below. The result is not null: each failure ends in realExpected.
std::shared_ptr<Geom2Real> geom2real_cast(const std::shared_ptr<Geom2>& g) {
    if (!g || g->isVirtual()) realExpected();
    auto out = std::dynamic_pointer_cast<Geom2Real>(g);
    if (!out) realExpected();
    return out;
}

std::shared_ptr<Geom2Real> geom2real_cast(const std::shared_ptr<Geom>& g) {
    if (!g || g->getSdim() != 2 || g->isVirtual()) realExpected();
    auto out = std::dynamic_pointer_cast<Geom2Real>(g);
    if (!out) realExpected();
    return out;
}

// Takes no isVirtual test, as the argument is already a GeomReal; the dimension is read through
// geomReal().
std::shared_ptr<Geom2Real> geom2real_cast(const std::shared_ptr<GeomReal>& g) {
    if (!g || g->geomReal().getSdim() != 2) realExpected();
    auto out = std::dynamic_pointer_cast<Geom2Real>(g);
    if (!out) realExpected();
    return out;
}

Geom2Real& geom2real_cast(Geom& g) {
    if (g.getSdim() != 2 || g.isVirtual()) realExpected();
    auto* out = dynamic_cast<Geom2Real*>(&g);
    if (!out) realExpected();
    return *out;
}

// The const_cast serves to share the checks of the overload above, which only queries the object;
// the result is const again.
const Geom2Real& geom2real_cast(const Geom& g) { return geom2real_cast(const_cast<Geom&>(g)); }

std::shared_ptr<const Geom2Real> geom2real_const_ptr_cast(const std::shared_ptr<const Geom>& g) {
    if (!g || g->getSdim() != 2 || g->isVirtual()) realExpected();
    auto out = std::dynamic_pointer_cast<const Geom2Real>(g);
    if (!out) realExpected();
    return out;
}
