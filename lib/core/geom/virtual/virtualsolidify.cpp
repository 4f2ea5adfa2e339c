// The in-place conversions of virtual geometries (solidify, coerce) and the composition of an
// assembly part with further geometries into a new virtual geometry.
#include "geomvirtual.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom2assembly.h"
#include "geom2real.h"
#include "geom2virtual.h"
#include "geom3assembly.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geomassembly.h"
#include "geomreal.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrelassert.h"
#include "virtualedit.h"
#include "virtualtopo.h"

// The mixin's operations and their helpers fail as the mixin.
#undef QN_SRC
#define QN_SRC (std::string("geomvirtual"))

namespace {

// The real geometry under an input: the input itself when it is real.
std::shared_ptr<Geom> realSide(const std::shared_ptr<Geom>& g) {
    if (!g->isVirtual()) return g;
    std::shared_ptr<GeomReal> real = geomvirtual_cast(*g).geomRealPtr();
    if (!real) QN_THROW("Internal_geometry_error", "Real geometry object expected");
    return std::shared_ptr<Geom>(real, &real->geomReal());
}

} // namespace

void GeomVirtual::solidifyVirtual() {
    Geom& g = geomVirtual();
    const auto body = [&] {
        // The real geometry may be shared (duplicateVirt siblings, sub-geometries, the Java
        // layer): only a duplicate is solidified, and kept only when the composition succeeds.
        copyGeomReal();
        geomRealRef().geomReal().solidify();
        GeomRealCopyWrapper wrapper(geomRealRef());
        const qnbase::Prop none;
        composeVirtTopo(wrapper, none, {}, false, false, true);
        useFullMeshGeometry(false);
        g.setType(-1);
        g.updateType();
        setupArcLengthParameters();
        g.resetAdjCache();
        resetEdgePolygons();
    };
    if (g.getSdim() == 3) {
        Geom3Virtual& g3 = geom3virtual_cast(g);
        qngeom::VirtualEdit::run(g3, [&] {
            body();
            g3.dropRenderCache();
        });
    } else {
        qngeom::VirtualEdit::run(geom2virtual_cast(g), body);
    }
}

void GeomVirtual::compAssemblyPartVirtual(std::shared_ptr<Geom>& assembly, int part,
                                          std::vector<std::shared_ptr<Geom>>& inputs, qnbase::Prop& in,
                                          qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    Geom& self = geomVirtual();
    const int sdim = self.getSdim();
    // The dispatch checks the inputs only up to the first virtual one.
    TAVREL_ASSERT(assembly && assembly->getSdim() == sdim);
    for (const auto& g : inputs) TAVREL_ASSERT(g && g->getSdim() == sdim);
    std::shared_ptr<Geom> realAssembly = realSide(assembly);
    const std::shared_ptr<GeomAssembly> asAssembly = geomassembly_cast(realAssembly);
    std::vector<std::shared_ptr<Geom>> realInputs;
    realInputs.reserve(inputs.size());
    for (const auto& g : inputs) realInputs.push_back(realSide(g));
    std::shared_ptr<Geom> result = GeomAssembly::compAssemblyPartReal(asAssembly, part, realInputs, in, out, runInfo);

    std::shared_ptr<Geom> empty;
    if (sdim == 2)
        empty = std::make_shared<Geom2Assembly>();
    else
        empty = std::make_shared<Geom3Assembly>();
    initVirtual(geomreal_cast(empty));
    setGeomReal(geomreal_cast(result));

    std::vector<std::shared_ptr<Geom>> sources;
    sources.reserve(inputs.size() + 1);
    sources.push_back(assembly);
    sources.insert(sources.end(), inputs.begin(), inputs.end());
    GeomRealCopyWrapper wrapper(geomRealRef());
    composeVirtTopo(wrapper, out, sources, false, false, false);
    useFullMeshGeometry(false);
    self.setType(-1);
    self.updateType();
}

namespace {

// The deletion that coerces g (over its own adjacency) to type: 0 points, 1 curves, 2 in 3-D
// surfaces, and solid for any other value (g solidified already). Lists hold 0-based indices.
qnbase::Prop coercionDeletion(const Geom& g, int type) {
    const int sdim = g.getSdim();
    const bool solid = type == -1 || type == sdim;
    const std::shared_ptr<qngeom::DomAdj> adj = g.getDomAdj();
    const auto every = [&](int d) {
        qnbase::VecInt all(static_cast<std::size_t>(g.getNumEnt(d)));
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        return all;
    };
    // The entities of dimension d with no neighbour of dimension to.
    const auto without = [&](int d, int to) {
        const qngeom::AdjList& rows = adj->getAdjForDimPair(d, to, qngeom::MergeVoids);
        qnbase::VecInt out;
        for (int i = 0; i < g.getNumEnt(d); ++i)
            if (rows[static_cast<std::size_t>(i)].size() == 0) out.push_back(i);
        return out;
    };
    // The entities of dimension d whose only domain is the exterior (or a void).
    const auto exteriorOnly = [&](int d) {
        const qngeom::AdjList& rows = adj->getAdjForDimPair(d, sdim, qngeom::MergeVoids);
        qnbase::VecInt out;
        for (int i = 0; i < g.getNumEnt(d); ++i) {
            const qngeom::AdjSet& row = rows[static_cast<std::size_t>(i)];
            if (row.size() == 1 && row.begin()->first < 1) out.push_back(i);
        }
        return out;
    };

    qnbase::Prop list;
    list.initInt("deladjent", 0);
    if (sdim == 2) list.initInt("deladjvtx", 0);
    if (solid) {
        list.init("point", exteriorOnly(0));
        list.init("edge", exteriorOnly(1));
        if (sdim == 3) list.init("face", exteriorOnly(2));
        return list;
    }
    list.initString("subdomain", "all");
    if (type == 0) {
        if (sdim == 3) list.init("face", every(2));
        list.init("edge", every(1));
    } else if (type == 1) {
        if (sdim == 3) list.init("face", every(2));
        list.init("point", without(0, 1));
    } else {
        list.init("edge", without(1, 2));
        list.init("point", without(0, 2));
    }
    return list;
}

// The history of a solid coercion after its deletion, reaching back over the solidification
// (history taken before the deletion).
void reachBack(Geom& g, const std::shared_ptr<AssocHistory>& before) {
    const std::shared_ptr<AssocHistory> now = g.getAssocHistory();
    if (!before || !now) QN_THROW("Internal_geometry_error", "A coercion step left no history.");
    auto h = std::make_shared<AssocHistory>(*now);
    h->preCompose(*before);
    g.setAssocHistory(h);
}

} // namespace

// --- Geom3Virtual ---
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

void Geom3Virtual::coerce(int type, qnbase::Prop&, qnbase::Prop& out) {
    if (type < -1 || type > 3)
        QN_THROW("Internal_error_geometry_decomposition", "Invalid from/to range in coercion");
    // Another holder than this object would see the type change of the real geometry.
    const bool sharedReal = realGeom_.use_count() > 1;
    const std::shared_ptr<Geom3Real> atCall = realGeom_;
    const int realTypeAtCall = realGeom_->getType();
    qngeom::VirtualEdit::run(*this, [&] {
        const bool solid = type == -1 || type == 3;
        std::shared_ptr<AssocHistory> solidified;
        if (solid) {
            solidifyVirtual();
            solidified = getAssocHistory();
        }
        qnbase::Prop list = coercionDeletion(*this, type);
        try {
            del(list, out);
            if (solid) reachBack(*this, solidified);
            // The real geometry carries the type too, once it holds only what the type allows.
            if (realGeom_ == atCall && sharedReal) copyGeomReal();
            realGeom_->setType(type);
        } catch (...) {
            if (realGeom_ == atCall) realGeom_->setType(realTypeAtCall);
            throw;
        }
        dropRenderCache();
        resetAdjCache();
        resetEdgePolygons();
    });
}

void Geom3Virtual::compAssemblyPartVirtual(std::shared_ptr<Geom>& assembly, int part,
                                           std::vector<std::shared_ptr<Geom>>& inputs, qnbase::Prop& in,
                                           qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    GeomVirtual::compAssemblyPartVirtual(assembly, part, inputs, in, out, runInfo);
    resetAdjCache();
    resetEdgePolygons();
}

// --- Geom2Virtual ---
#undef QN_SRC
#define QN_SRC (std::string("geom2virtual"))

void Geom2Virtual::coerce(int type, qnbase::Prop&, qnbase::Prop& out) {
    if (type < -1 || type > 2)
        QN_THROW("Internal_error_geometry_decomposition", "Invalid from/to range in coercion");
    qngeom::VirtualEdit::run(*this, [&] {
        const bool solid = type == -1 || type == 2;
        std::shared_ptr<AssocHistory> solidified;
        if (solid) {
            solidifyVirtual();
            solidified = getAssocHistory();
        }
        qnbase::Prop list = coercionDeletion(*this, type);
        del(list, out);
        if (solid) reachBack(*this, solidified);
        setupArcLengthParameters();
    });
}

void Geom2Virtual::compAssemblyPartVirtual(std::shared_ptr<Geom>& assembly, int part,
                                           std::vector<std::shared_ptr<Geom>>& inputs, qnbase::Prop& in,
                                           qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    GeomVirtual::compAssemblyPartVirtual(assembly, part, inputs, in, out, runInfo);
    setupArcLengthParameters();
}
