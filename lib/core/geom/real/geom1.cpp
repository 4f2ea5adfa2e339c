// GeomEntity, Geom1Vtx and Geom1: the 1-D slot answers, the type check, the adjacency builder
// and the casts.
#include "geom1.h"

#include <utility>

#include "../assoc/adjlistops.h"
#include "box.h"
#include "dom2adj.h"
#include "exception.h"
#include "tavrelcurve3.h"
#include "transform.h"

using qngeom::adjlist::PairList;

namespace {

// Marked noreturn so that a function returning a reference, such as getEdgePolygon, can end in
// this call without a return statement.
[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

[[noreturn]] void geom1Expected() { QN_THROW("Internal_geometry_error", "Geom1 object expected"); }

}  // namespace

GeomEntity::~GeomEntity() = default;

// --- Geom1Vtx ---

Geom1Vtx::Geom1Vtx(double coord) : coord_(coord) { setLabel(0); }

// Up and down are the labels of the domains on the two sides of the vertex; labels above 0 are
// domains, the rest are void.
Geom1Vtx::Geom1Vtx(double coord, int up, int down, std::shared_ptr<TavrelCurve3> base)
    : coord_(coord), up_(up), down_(down), base_(std::move(base)) {
    setLabel(0);
}

Geom1Vtx::Geom1Vtx(const Geom1Vtx& other) = default;
Geom1Vtx& Geom1Vtx::operator=(const Geom1Vtx& other) = default;
Geom1Vtx::~Geom1Vtx() = default;

// A vertex has no extent, so both ends of the box are its coordinate, whatever box type is asked
// for.
std::shared_ptr<qngeom::Box> Geom1Vtx::getCoordBox(GeomMesh::BoxType) const {
    return std::make_shared<qngeom::Box>(coord_, coord_);
}

// Passes no base curve, and the constructor sets the label to 0, so neither is carried over from
// this vertex.
std::shared_ptr<Geom1Vtx> Geom1Vtx::duplicate() const { return std::make_shared<Geom1Vtx>(coord_, up_, down_, nullptr); }

// The coordinate goes through a 1 x 1 array because transformPoints works on a point array in
// place; the up and down labels stay as they are.
void Geom1Vtx::transform(const qngeom::Transform& t) {
    Array<double, 2> p(1, 1);
    p(0, 0) = coord_;
    t.transformPoints(p);
    coord_ = p(0, 0);
}

// --- Geom1 ---

Geom1::Geom1() { setResTol(1e-10); }
Geom1::Geom1(int type) : Geom(type, 1e-10) { setResTol(1e-10); }
Geom1::Geom1(const Geom1& other) = default;
Geom1& Geom1::operator=(const Geom1& other) = default;
Geom1::~Geom1() = default;

bool Geom1::isEntityLinear(int, int) const { return true; }

// Throws for all dimensions although isEntityLinear answers true, so a caller must not take that
// answer as leave to ask for the data.
void Geom1::getLinearEntityData(int dim, int, LinearEntityData&) const {
    QN_THROW("Internal_geometry_error", "Dimension", dim, "No linear entity data in 1-D");
}

const std::shared_ptr<EdgePolygon>& Geom1::getEdgePolygon(int, bool) const { unsupported(); }

void Geom1::computeEdgePolygons() const { unsupported(); }

void Geom1::computeEdgePolygon(int) const { unsupported(); }

// Gives one row with a column per vertex, in vertex order; every vertex must be present, since the
// pointers are not tested here.
void Geom1::getVtxCoord(Array<double, 2>& coords) const {
    const int n = getNumVtx();
    coords.resize(1, n);
    for (int i = 0; i < n; ++i) coords(0, i) = getVtx(i)->getCoord();
}

// Dimension 1 counts domains without the voids, and a dimension outside 0..1 gives 0 instead of an
// error.
int Geom1::getNumEnt(int dim) const {
    switch (dim) {
    case 0:
        return getNumVtx();
    case 1:
        return getNumDom();
    default:
        return 0;
    }
}

std::shared_ptr<qngeom::DomAdj> Geom1::getDomAdj() const {
    // The pairs are read by column: vertex to vertex (0,0), vertex to domain (0,1) and domain to
    // domain (1,1).
    static const DimPairs full = {{0, 0, 1}, {0, 1, 1}};
    return getDomAdjPartial(full);
}

void Geom1::resetAdjCache() {}

bool Geom1::isVirtual(int, int) const { return false; }
bool Geom1::isVirtual() const { return false; }
bool Geom1::hasCadRep() const { return false; }
int Geom1::getNumEdg() const { return 0; }

void Geom1::getVtxIsolDomExt(std::vector<std::pair<bool, int>>&) const {
    QN_THROW("Internal_geometry_error", "No isolated vertex data in 1-D");
}

// Treats each domain as an edge: row 0 gets the vertex that has the domain on its up side, row 1
// the one that has it on its down side. With vertex 0 as (up 1, down 0) and vertex 1 as (up 0,
// down 1), domain 1 gets (0, 1). A side without a vertex stays -1.
void Geom1::getEdgVtx(Array<int, 2>& edgVtx) const {
    const int nDom = getNumDom();
    Array<int, 2> upDown;
    getUpDownExt(upDown);
    edgVtx.resize(2, nDom);
    for (int d = 0; d < nDom; ++d) edgVtx(0, d) = edgVtx(1, d) = -1;
    const int n = static_cast<int>(upDown.extent(1));
    for (int v = 0; v < n; ++v) {
        const int up = upDown(0, v), down = upDown(1, v);
        // Labels start at 1 and columns at 0; the range test also drops void labels, which would
        // otherwise index before the first column.
        if (up >= 1 && up <= nDom) edgVtx(0, up - 1) = v;
        if (down >= 1 && down <= nDom) edgVtx(1, down - 1) = v;
    }
}

std::shared_ptr<qngeom::DomAdj> Geom1::getDomAdjPartial(const DimPairs& pairs) const {
    const std::vector<int> counts = {getNumEnt(0), getNumEnt(1)};
    AdjGraphs graphs;
    // Voids are kept in the graphs, and the count of finite voids is handed over along with them.
    adj(pairs, graphs, true);
    return std::make_shared<qngeom::Dom2Adj>(1, counts, pairs, graphs, getNumFiniteVoids());
}

int Geom1::getEdgCrvSense(int) const { return 1; }
int Geom1::getBndMfdSense(int) const { return 1; }
void Geom1::setUseSurfaceNormal(bool) {}
void Geom1::getEdgParam(Array<double, 2>&) const {}
bool Geom1::isParallelEdgeEvalBuggy(int) const { return false; }

int Geom1::getNumIsolEnt(int dim) const {
    if (dim != 0) return 0;
    int n = 0;
    for (int i = 0; i < getNumVtx(); ++i)
        if (getVtx(i)->isIsolated()) ++n;
    return n;
}

// Builds the adjacency of each requested dimension pair from the up and down labels alone. Graphs
// is cleared first, so fewer than two rows in pairs leave it empty; entries of the longer row
// without a partner are ignored.
void Geom1::adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const {
    graphs.clear();
    if (pairs.size() < 2) return;
    using namespace qngeom::adjlist;
    bool haveUpDown = false;
    Array<int, 2> upDown;
    // The labels are fetched at the first valid pair and reused for the later ones, as they do not
    // depend on the pair.
    auto needUpDown = [&] {
        if (!haveUpDown) getUpDown(upDown, keepVoids), haveUpDown = true;
    };
    const std::size_t nPairs = std::min(pairs[0].size(), pairs[1].size());
    const PairList none;
    for (std::size_t k = 0; k < nPairs; ++k) {
        int d1 = pairs[0][k], d2 = pairs[1][k];
        const bool reversed = d1 > d2;
        // Ordering the pair leaves three cases to handle, and the range test need only look at the
        // low end of d1 and the high end of d2. Pair (2,0) becomes (0,2) and is rejected naming 2.
        if (reversed) std::swap(d1, d2);
        if (d1 < 0 || d2 > 1) QN_THROW("Illegal_domain_type_in_adjacency_algorithm", "Dimension", d1 < 0 ? d1 : d2);
        needUpDown();
        const int n = static_cast<int>(upDown.extent(1));
        PairList positive, negative, both;
        if (d1 == 0 && d2 == 0) {
            // Vertices are numbered along the line: neighbours share the domain between them.
            for (int i = 0; i + 1 < n; ++i)
                if (upDown(0, i) > 0 && upDown(1, i + 1) > 0) {
                    // Both directions are stored, so the relation is symmetric.
                    positive.emplace_back(i, i + 1);
                    positive.emplace_back(i + 1, i);
                }
            sortUnique(positive);
        } else if (d1 == 0) {
            // One (v, up) and one (v, down) per vertex, already in vertex order.
            for (int v = 0; v < n; ++v) {
                const int up = upDown(0, v), down = upDown(1, v);
                // A vertex with the same label on both sides is stored once in its own list: up 2,
                // down 2 gives (v,2) in both, while up 1, down 0 gives (v,1) in positive and (v,0)
                // in negative.
                if (up == down) {
                    both.emplace_back(v, up);
                } else {
                    positive.emplace_back(v, up);
                    negative.emplace_back(v, down);
                }
            }
        } else {
            for (int v = 0; v < n; ++v) {
                const int up = upDown(0, v), down = upDown(1, v);
                // Equal labels mean the vertex separates nothing, so no domain becomes its own
                // neighbour.
                if (up != down) {
                    positive.emplace_back(up, down);
                    positive.emplace_back(down, up);
                }
            }
            // Two regions can meet at several vertices: a lone domain 1 with label 0 on both sides
            // yields (1,0) and (0,1) twice, and one of each must remain.
            sortUnique(positive);
        }
        appendGraph(graphs, positive, negative, both, reversed);
    }
}

// Type -1 allows any mix of vertices and domains, type 0 no domain beside a vertex, and type 1 no
// isolated vertex.
void Geom1::checkType(int type) const {
    if (type < -1 || type > 1) QN_THROW("Internal_geometry_error", "Invalid geometry object type", type);
    if (type == -1) return;
    const int n = getNumVtx();
    for (int i = 0; i < n; ++i) {
        const std::shared_ptr<Geom1Vtx> v = getVtx(i);
        if (!v) continue;  // reported by the validity check
        if (type == 0 && (v->getUp() > 0 || v->getDown() > 0))
            QN_THROW("Internal_geometry_error", "Point objects must not contain domains: Vertex", i);
        if (type == 1 && v->isIsolated())
            QN_THROW("Internal_geometry_error", "Solid objects must not contain isolated vertices: Vertex", i);
    }
}

// The space dimension is the only test before the static cast, so every Geom with dimension 1 must
// derive from Geom1. A null pointer throws too.
std::shared_ptr<Geom1> geom1_cast(const std::shared_ptr<Geom>& g) {
    if (!g || g->getSdim() != 1) geom1Expected();
    return std::static_pointer_cast<Geom1>(g);
}

const Geom1& geom1_cast(const Geom& g) {
    if (g.getSdim() != 1) geom1Expected();
    return static_cast<const Geom1&>(g);
}

std::shared_ptr<const Geom1> geom1_const_ptr_cast(const std::shared_ptr<const Geom>& g) {
    if (!g || g->getSdim() != 1) geom1Expected();
    return std::static_pointer_cast<const Geom1>(g);
}
