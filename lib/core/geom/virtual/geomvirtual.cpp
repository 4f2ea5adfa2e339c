// GeomVirtual: the factory, the services shared by the 2-D and 3-D virtual geometries and the
// casts to the mixin.
#include "geomvirtual.h"

#include <algorithm>
#include <cmath>

#include "box.h"
#include "exception.h"
#include "geom2.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomcurve3.h"
#include "hashutil.h"
#include "geomassoc.h"
#include "geompart.h"
#include "geomreal.h"
#include "itavrelgeomutil.h"
#include "sparse.h"
#include "prop.h"
#include "virtualedit.h"
#include "virtualtopo.h"

GeomVirtual::~GeomVirtual() = default;

void GeomVirtual::csgVirtual(std::vector<std::shared_ptr<Geom>>&, bool, qnbase::Prop&, qnbase::Prop&,
                             qnutil::RunInfo&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry",
             "Boolean operations on virtual geometries are not available.");
}

void GeomVirtual::virtualizeVirtual(qnbase::Prop& in, qnbase::Prop& out) {
    for (const char* key : {"ignofac", "ignoedg", "ignovtx", "compedg", "compfac", "compdom", "colledg", "collfac",
                            "collfacregions", "collfactovtxtol", "collfacnarrowtol", "mergvtx", "mergedgkeep",
                            "mergedgremove", "ignoadj", "ignomerged", "forcekeepvtx", "forcecollapse"})
        in.check(key, true);
    in.check("keepformesh", false);
    in.check("render", true);
    in.check("meshrender", true);
    in.assertChecked();

    Geom& g = geomVirtual();
    std::shared_ptr<qngeom::DomAdj> physAdj = g.getDomAdj();
    const auto body = [&] {
        g.setType(-1);
        useFullMeshGeometry(true);
        virtualizeAux(in, out, physAdj);
        useFullMeshGeometry(false);
        setupArcLengthParameters();
        g.updateType();
    };
    if (g.getSdim() == 3)
        qngeom::VirtualEdit::run(geom3virtual_cast(g), body);
    else
        qngeom::VirtualEdit::run(geom2virtual_cast(g), body);
}

void GeomVirtual::solidifyVirtual() {
    QN_THROW("Unsupported_operation_on_virtual_geometry", "Solidification of virtual geometries is not available.");
}

void GeomVirtual::compAssemblyPartVirtual(std::shared_ptr<Geom>&, int, std::vector<std::shared_ptr<Geom>>&,
                                          qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) {
    QN_THROW("Unsupported_operation_on_virtual_geometry",
             "Composition of assembly parts with virtual geometries is not available.");
}

std::shared_ptr<GeomVirtual> GeomVirtual::createGeomVirtual(int sdim) {
    std::shared_ptr<GeomVirtual> g;
    if (sdim == 2)
        g = std::make_shared<Geom2Virtual>();
    else
        g = std::make_shared<Geom3Virtual>();
    std::shared_ptr<Geom> part;
    tavrelGeomUtil().createEmptyPart(part, sdim);
    std::shared_ptr<GeomReal> real = std::dynamic_pointer_cast<GeomReal>(part);
    if (!real) QN_THROW("Internal_geometry_error", "Real geometry object expected");
    g->initVirtual(real);
    return g;
}

std::shared_ptr<qngeom::GeomAssoc> GeomVirtual::getRealToVirtAssoc() const {
    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    auto assoc = std::make_shared<qngeom::GeomAssoc>(topo.sdim);
    for (int d = 0; d <= topo.sdim; ++d) topo.getRealToVirtMap(d, assoc->getAssocMapRef(d));
    return assoc;
}

const GeomVirtual& GeomVirtual::getMeshGeometryVirtual(const std::vector<std::vector<int>>& keep,
                                                       std::shared_ptr<Geom>& holder) const {
    if (!virtualTopoConstRef().meshEntCountsDiffer()) return *this;
    std::shared_ptr<Geom> copy = geomVirtual().duplicateVirt();
    GeomVirtual& v = geomvirtual_cast(*copy);
    if (keep.empty()) {
        v.useFullMeshGeometry(true);
    } else {
        std::vector<qnvec::Vector<int>> lists;
        for (const auto& k : keep) lists.emplace_back(k.begin(), k.end());
        v.virtualTopo()->buildPhysicsEnt(lists, false, v);
    }
    holder = copy;
    return v;
}

void GeomVirtual::getSubMinMaxCoordVirtual(int dom, Array<double, 2>& min, Array<double, 2>& max,
                                           GeomMesh::BoxType type) const {
    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    qngeom::RealEntList reals;
    topo.getAllRealEnt(topo.sdim, dom - 1, reals, false);
    const Geom& real = geomRealConstRef().geomReal();
    bool first = true;
    for (const auto& r : reals) {
        if (r.first < 0) continue;
        Array<double, 2> lo, hi;
        real.getSubMinMaxCoord(r.first + 1, lo, hi, type);
        if (first) {
            min = lo;
            max = hi;
            first = false;
            continue;
        }
        for (std::uint64_t i = 0; i < min.extent(0) && i < lo.extent(0); ++i)
            for (std::uint64_t j = 0; j < min.extent(1) && j < lo.extent(1); ++j) {
                min(i, j) = std::min(min(i, j), lo(i, j));
                max(i, j) = std::max(max(i, j), hi(i, j));
            }
    }
}

std::shared_ptr<CircularEdgeData> GeomVirtual::getCircularDataVirtual(int edge, qngeom::Direction& dir,
                                                                   double relTol) const {
    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    qngeom::RealEntList reals;
    topo.getRealEnt(1, edge, reals, false);
    if (reals.empty()) return nullptr;
    const Geom& real = geomRealConstRef().geomReal();
    const int sdim = real.getSdim();
    std::vector<std::shared_ptr<CircularEdgeData>> parts;
    qngeom::Direction firstDir = qngeom::Forward;
    for (std::size_t i = 0; i < reals.size(); ++i) {
        if (reals[i].first < 0) return nullptr;
        std::shared_ptr<CircularEdgeData> c;
        if (sdim == 2) {
            qngeom::Direction d = qngeom::Forward;
            c = dynamic_cast<const Geom2&>(real).getCircularData(reals[i].first, d, relTol);
            if (i == 0) firstDir = d;
        } else {
            c = dynamic_cast<const Geom3&>(real).getCircularData(reals[i].first, relTol);
        }
        if (!c) return nullptr;
        parts.push_back(c);
    }
    double scale = 0.0;
    for (const auto& c : parts) {
        scale = std::max(scale, c->radius);
        for (int k = 0; k < sdim; ++k) scale = std::max(scale, std::fabs(c->center[k]));
    }
    CoordHashMap circles(4, scale, static_cast<unsigned>(parts.size()), false, relTol, 0.1);
    qnvec::DVec3 centre(0, 0, 0);
    double radius = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const double key[4] = {parts[i]->radius, parts[i]->center[0], parts[i]->center[1],
                               sdim == 2 ? 0.0 : parts[i]->center[2]};
        // A part that matches no stored circle lies on another circle.
        if (circles.insert(key, static_cast<int>(i), true).second && i > 0) return nullptr;
        centre += parts[i]->center;
        radius += parts[i]->radius;
    }
    const double n = static_cast<double>(parts.size());
    if (sdim == 2)
        dir = reals.front().second == -1 ? (firstDir == qngeom::Forward ? qngeom::Reverse : qngeom::Forward) : firstDir;
    return std::make_shared<CircularEdgeData>(centre / n, radius / n);
}

namespace {

GeomVirtual* asVirtual(Geom& g) {
    if (g.getSdim() <= 1 || !g.isVirtual()) return nullptr;
    return dynamic_cast<GeomVirtual*>(&g);
}

} // namespace

std::shared_ptr<GeomVirtual> geomvirtual_cast(std::shared_ptr<Geom>& g) {
    GeomVirtual* v = g ? asVirtual(*g) : nullptr;
    if (!v) QN_THROW("Internal_geometry_error", "Virtual geometry object expected");
    return std::shared_ptr<GeomVirtual>(g, v);
}

GeomVirtual& geomvirtual_cast(Geom& g) {
    GeomVirtual* v = asVirtual(g);
    if (!v) QN_THROW("Internal_geometry_error", "Virtual geometry object expected");
    return *v;
}

const GeomVirtual& geomvirtual_cast(const Geom& g) { return geomvirtual_cast(const_cast<Geom&>(g)); }

std::shared_ptr<Geom> geom_cast(const std::shared_ptr<GeomVirtual>& g) {
    if (!g) QN_THROW("Internal_geometry_error", "Geom object expected");
    return std::shared_ptr<Geom>(g, &g->geomVirtual());
}
