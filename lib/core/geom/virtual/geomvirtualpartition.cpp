// GeomVirtual: partitioning virtual edges at relative arc lengths through a copy-on-write holder
// of the real geometry, with the entity map of the operation.
#include "geomvirtual.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assochistory.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "prop.h"
#include "tavrelassert.h"
#include "virtualedit.h"
#include "virtualentity.h"
#include "virtualtopo.h"

// Split off geomvirtual.cpp: failures name the source unit geomvirtual.
#undef QN_SRC
#define QN_SRC (std::string("geomvirtual"))

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }
std::int64_t number(int i) { return static_cast<std::int64_t>(i) + 1; }

// Whether props holds a value for key, checked or not.
bool given(const qnbase::Prop& props, const std::string& key) {
    for (const std::string& name : props.getPropNames())
        if (name == key) return !props.getAnyUnchecked(key).empty();
    return false;
}

// The positions of an edge of one real edge that reach the real split, taken along the real
// edge: those the entity does not snap to the edge's own end vertices (with flag, within tol of
// the edge of length len; a closed edge without vertex snaps none), each p, or 1 - p when the
// real edge runs backwards, ascending.
std::vector<double> realSplitPositions(const std::vector<double>& params, bool flag, double tol, double len,
                                       bool ring, qngeom::Direction dir) {
    std::size_t first = 0, last = params.size();
    if (flag && !ring && len > 0.0 && !params.empty()) {
        const double rel = tol / len;
        const bool start = params.front() < rel;
        if (start) first = 1;
        if ((params.size() > 1 || !start) && params.back() > 1.0 - rel) --last;
    }
    std::vector<double> out;
    for (std::size_t k = first; k < last; ++k) out.push_back(dir == qngeom::Reverse ? 1.0 - params[k] : params[k]);
    std::sort(out.begin(), out.end());
    return out;
}

// Whether the real split drops one of the ascending positions: one within resTol of an end, or
// of the position before it.
bool realSplitDrops(const std::vector<double>& positions, double resTol) {
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const double x = positions[k];
        if (!(x > resTol && x < 1.0 - resTol)) return true;
        if (k > 0 && !(x - positions[k - 1] > resTol)) return true;
    }
    return false;
}

} // namespace

void GeomVirtual::partitionEdgesVirtual(const std::vector<int>& edges, qnbase::Prop& props) {
    props.check("arclenparam", false);
    if (!props.got("arclenparam"))
        QN_THROW("Internal_geometry_error", "Property", "arclenparam", "The partition positions are not given.");
    const bool onePerEdge = given(props, "vtxcoordproj") && edges.size() > 1;

    Geom& g = geomVirtual();
    const int nEdg = g.getNumEdg();
    for (int e : edges)
        if (e < 0 || e >= nEdg) QN_THROW("Edge_index_not_valid", "Edge", number(e));
    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    for (int e : edges)
        if (topo.isMeshControlEnt(1, e))
            QN_THROW("Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities",
                     "Edge", number(e));
    const qnbase::VecDouble stored = props.getVectorDouble("arclenparam");
    for (double p : stored)
        if (!(std::isfinite(p) && p > 0.0 && p < 1.0))
            QN_THROW("Internal_geometry_error", "Property", "arclenparam",
                     "A partition position is not a number strictly between 0 and 1.");
    if (onePerEdge && stored.size() != edges.size())
        QN_THROW("Internal_geometry_error", "Property", "arclenparam",
                 "With \"vtxcoordproj\" every listed edge takes one partition position.");

    std::vector<std::vector<double>> lists(edges.size());
    if (onePerEdge) {
        for (std::size_t i = 0; i < edges.size(); ++i) lists[i] = {stored[i]};
    } else {
        std::vector<double> sorted(stored.begin(), stored.end());
        std::sort(sorted.begin(), sorted.end());
        for (auto& list : lists) list = sorted;
    }

    const auto body = [&] {
        // Held for the wrapper, which reads the source until it has made its copy.
        const std::shared_ptr<GeomReal> source = geomRealPtr();
        useFullMeshGeometry(true);
        GeomRealCopyWrapper wrapper(*source);
        const std::shared_ptr<qngeom::GeomAssoc> split = partitionEdgesFromParam(edges, lists, false, wrapper);
        const std::shared_ptr<qngeom::GeomAssoc> canon = canonizeVirtual(wrapper.hasCopy());
        auto total = std::make_shared<qngeom::GeomAssoc>(g.getSdim());
        total->composeAssoc(*canon, *split);
        g.setAssocHistory(std::make_shared<AssocHistory>(total));
        useFullMeshGeometry(false);
        setupArcLengthParameters();
    };
    if (g.getSdim() == 3)
        qngeom::VirtualEdit::run(geom3virtual_cast(g), body);
    else
        qngeom::VirtualEdit::run(geom2virtual_cast(g), body);
}

std::shared_ptr<qngeom::GeomAssoc> GeomVirtual::partitionEdgesFromParam(const std::vector<int>& edges,
                                                                        const std::vector<std::vector<double>>& params,
                                                                        bool flag, GeomRealCopyWrapper& real) {
    TAVREL_ASSERT(params.size() >= edges.size());
    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    const int sdim = topo.sdim;
    const std::size_t dims = at(sdim + 1);
    const Geom& before = real.geomReal().geomReal();
    std::vector<qnvec::Vector<int>> origin(dims);
    std::vector<int> oldCounts(dims);
    for (int d = 0; d <= sdim; ++d) {
        qnvec::Vector<int>& o = origin[at(d)];
        o.resize(at(before.getNumEnt(d)));
        for (std::size_t r = 0; r < o.size(); ++r) o[r] = static_cast<int>(r);
        oldCounts[at(d)] = topo.getNumEnt(d);
    }
    const std::vector<std::map<int, int>> oldRealToVirt = qngeom::orderedMaps(topo.realToVirt);

    const double derived = std::nan("");
    for (std::size_t i = 0; i < edges.size(); ++i)
        partitionEdgeFromParam(edges[i], params[i], flag, real, origin[0], origin[1], derived);
    useFullMeshGeometry(true);

    const qngeom::VirtualTopo& after = virtualTopoConstRef();
    std::vector<std::vector<std::set<int>>> newReal(dims);
    std::vector<std::vector<int>> realToOld(dims);
    qngeom::RealEntList reals;
    for (int d = 0; d <= sdim; ++d) {
        std::vector<std::set<int>>& sets = newReal[at(d)];
        sets.resize(at(after.getNumEnt(d)));
        for (int j = 0; j < after.getNumEnt(d); ++j) {
            after.getRealEnt(d, j, reals, false);
            for (const auto& pr : reals)
                if (pr.first >= 0) sets[at(j)].insert(pr.first);
        }
        realToOld[at(d)].assign(origin[at(d)].begin(), origin[at(d)].end());
    }
    return createAssoc(newReal, realToOld, oldRealToVirt, oldCounts);
}

void GeomVirtual::partitionEdgeFromParam(int edge, const std::vector<double>& params, bool flag,
                                         GeomRealCopyWrapper& real, qnvec::Vector<int>& vtxMap,
                                         qnvec::Vector<int>& edgMap, double tol) {
    const Geom& g = geomVirtual();
    const std::shared_ptr<EdgePolygon> polygon = g.getEdgePolygon(edge, false);
    double len = 0.0;
    if (polygon) {
        polygon->checkError();
        len = polygon->getTotArcLen();
    }
    if (std::isnan(tol)) tol = g.getResTol() * len;
    for (std::size_t i = 1; i < params.size(); ++i)
        if (0.5 * tol > (params[i] - params[i - 1]) * len)
            QN_THROW("Partitioning_vertices_coincide", "Edge", number(edge));

    // The real split drops positions close to one another or to an end, after which the piece
    // count no longer fits: on an edge of one real edge that is a user's choice of positions.
    qngeom::VirtualTopo& topo = *virtualTopo();
    TAVREL_ASSERT(edge >= 0 && at(edge) < topo.meshEnt[1].size());
    const qngeom::VirtualEntPtr& entity = topo.meshEnt[1][at(edge)];
    if (entity->getNumRealEnt(false) == 1) {
        qngeom::RealEntList reals;
        entity->getRealEnt(false, reals);
        const Geom& realGeom = real.geomReal().geomReal();
        bool ring = false;
        if (flag) {
            Array<int, 2> edgVtx;
            realGeom.getEdgVtx(edgVtx);
            const int r = reals[0].first;
            ring = r >= 0 && static_cast<std::uint64_t>(r) < edgVtx.extent(1) && edgVtx(0, static_cast<std::uint64_t>(r)) < 0;
        }
        const double entityLen = flag ? entity->getArcLength(real.geomReal()) : 0.0;
        const std::vector<double> positions = realSplitPositions(params, flag, tol, entityLen, ring, reals[0].second);
        if (realSplitDrops(positions, realGeom.getResTol()))
            QN_THROW("Partitioning_vertices_coincide", "Edge", number(edge));
    }

    topo.partitionEdgeFromParam(edge, params, flag, tol, real, vtxMap, edgMap);
    if (real.hasCopy()) setGeomReal(real.getCopy());
}
