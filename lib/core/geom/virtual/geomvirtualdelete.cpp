// GeomVirtual: applying deletion and ignore masks to the topology, and cutting unused real
// entities out of the real geometry.
#include "geomvirtual.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "virtualentity.h"
#include "virtualdelete.h"
#include "virtualrealcut.h"
#include "virtualtopo.h"

// Split off geomvirtual.cpp: failures name the source unit geomvirtual.
#undef QN_SRC
// Applies deletion and ignore masks to the virtual topology, then shrinks the real geometry to
// what the topology still uses. Masks are widened to the full mesh when mesh-control entities make
// the two views differ, and a deletion carries the ignore masks over to the new numbers. Ignoring
// goes through the composite methods, which build on the association history set here. The cut
// extracts the used real entities, renumbers the topology's references to them and updates its
// counts.
#define QN_SRC (std::string("geomvirtual"))

namespace {

// A negative index becomes a huge size, so a test such as at(label[l]) < old.size() turns down -1
// as well.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

bool anySet(const std::vector<qnvec::TvBoolVector>& masks) {
    return std::any_of(masks.begin(), masks.end(), [](const qnvec::TvBoolVector& m) { return m.count() > 0; });
}

// The mask as flags over n entities (bits past n dropped, missing ones 0).
std::vector<int> flagsOf(const qnvec::TvBoolVector& mask, int n) {
    std::vector<int> out(at(std::max(n, 0)), 0);
    for (std::size_t i = 0; i < out.size() && i < mask.size(); ++i) out[i] = mask(i) ? 1 : 0;
    return out;
}

} // namespace

// Takes one deletion mask per dimension and ignore masks for all but the domains; both sets are
// changed in place. With no bit set in either, the call only stores an identity history and leaves
// the view and the type alone.
void GeomVirtual::deleteEntitiesVirtual(std::vector<qnvec::TvBoolVector>& del, std::vector<qnvec::TvBoolVector>& ign) {
    Geom& g = geomVirtual();
    const int sdim = g.getSdim();
    TAVREL_ASSERT(del.size() == at(sdim + 1) && ign.size() == at(sdim));
    const bool anyDel = anySet(del), anyIgn = anySet(ign);
    if (!anyDel) {
        const qngeom::VirtualTopo& topo = virtualTopoConstRef();
        std::vector<int> counts(at(sdim + 1));
        for (int d = 0; d <= sdim; ++d) counts[at(d)] = topo.getNEntMesh(d);
        g.setAssocHistory(std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(counts, false)));
        if (!anyIgn) return;
    }

    std::vector<int> nEnt, nEntFull;
    g.getNEnt(nEnt);
    // The two views differ only with mesh-control entities; without them the masks are in the
    // full mesh numbering already and neither adjacency is needed.
    const bool hasMeshCtrl = virtualTopoConstRef().meshEntCountsDiffer();
    std::shared_ptr<qngeom::DomAdj> adjA, adjB;
    // Has to be read before the switch to the full mesh, just as adjB has to be read after it,
    // because the adjacency follows the view in force.
    if (hasMeshCtrl) adjA = g.getDomAdj();
    useFullMeshGeometry(true);
    g.getNEnt(nEntFull);
    if (hasMeshCtrl) adjB = g.getDomAdj();

    if (hasMeshCtrl) {
        const qngeom::VirtualTopo& topo = virtualTopoConstRef();
        for (int d = 0; d <= sdim; ++d) {
            const qnvec::TvBoolVector& dm = del[at(d)];
            const qnvec::TvBoolVector* im = d < sdim ? &ign[at(d)] : nullptr;
            // The masks still use the numbers of the first view here, so this check must come
            // before they are widened.
            for (int l = 0; l < nEnt[at(d)]; ++l) {
                const bool listed =
                    (at(l) < dm.size() && dm(at(l))) || (im && at(l) < im->size() && (*im)(at(l)));
                // The adjacencies number domains from 1.
                if (listed && topo.isAdjToMeshControlEnt(d, d == sdim ? l + 1 : l, *adjA, *adjB))
                    QN_THROW("Unsupported_operation_on_virtual_geometry",
                             "Entity to delete is adjacent to a mesh control entity.");
            }
        }
        for (int d = 0; d <= sdim; ++d) {
            mapSelectionToFullMesh(d, del[at(d)], adjB);
            if (d < sdim) mapSelectionToFullMesh(d, ign[at(d)], adjB);
        }
    }

    if (anyDel) {
        const std::shared_ptr<qngeom::DomAdj> realAdj = geomRealConstRef().geomReal().getDomAdj();
        std::vector<std::vector<int>> labels;
        virtualTopo()->deleteEntities(del, adjB ? *adjB : *realAdj, *realAdj, labels);
        g.resetAdjCache();
        resetEdgePolygons();
        auto assoc = std::make_shared<qngeom::GeomAssoc>(sdim);
        // The labels lead from new to old entities. Domains have one more old number than there
        // are entities, for the exterior.
        for (int d = 0; d <= sdim; ++d)
            assoc->setAssocMapFromLabels(d, labels[at(d)], d == sdim ? nEntFull[at(d)] + 1 : nEntFull[at(d)]);
        g.setAssocHistory(std::make_shared<AssocHistory>(assoc));
        if (anyIgn)
            for (int d = sdim - 1; d >= 0; --d) {
                const qnvec::TvBoolVector& old = ign[at(d)];
                const std::vector<int>& label = labels[at(d)];
                qnvec::TvBoolVector moved(label.size());
                // Bit l of the moved mask is the bit of the old entity that l came from: with
                // labels {0, 2}, an ignore bit on old edge 2 moves to edge 1.
                for (std::size_t l = 0; l < label.size(); ++l)
                    if (at(label[l]) < old.size() && old(at(label[l]))) moved.set(l);
                ign[at(d)] = std::move(moved);
            }
    }

    // Goes from high to low dimension because the masks are not renumbered between steps. Ignoring
    // edges leaves the vertex numbers alone, whereas ignoring vertices first would merge edges and
    // shift the edge mask.
    if (anyIgn)
        for (int d = sdim - 1; d >= 0; --d) {
            if (ign[at(d)].count() == 0) continue;
            // The adjacency is fetched anew for each dimension, as the step before may have
            // changed the entities. It comes from the view that is not the full mesh, while the
            // flags are sized by the full one.
            useFullMeshGeometry(false);
            std::shared_ptr<qngeom::DomAdj> adj = g.getDomAdj();
            useFullMeshGeometry(true);
            std::vector<int> flags = flagsOf(ign[at(d)], g.getNumEnt(d));
            if (d == 2 && sdim == 3) {
                compositeDom(flags, false, *adj, false);
            } else if (d == 1) {
                const std::vector<int> none(at(g.getNumEnt(2)), 0);
                std::vector<int> ignoVtx(at(g.getNumVtx()), 0), edgOld2New;
                compositeEnt2D(none, false, *adj, ignoVtx, flags, edgOld2New, false);
            } else {
                std::vector<int> edgOld2New;
                compositeEdg({}, *adj, flags, edgOld2New, false);
            }
        }

    deleteUnusedRealGeom();
    useFullMeshGeometry(false);
    g.setType(-1);
    // Over an identity topology the free isolated entities are the real geometry's, counted
    // without an adjacency.
    const Geom& real = geomRealConstRef().geomReal();
    if (qngeom::virtualdelete::answersAsReal(virtualTopoConstRef(), real))
        g.setType(qngeom::virtualdelete::typeByFreeEntities(real));
    else
        g.updateType();
}

// Returns false, with the real geometry unchanged, when all real entities are in use.
bool GeomVirtual::deleteUnusedRealGeom() {
    const GeomReal& real = geomRealConstRef();
    qngeom::VirtualTopo& topo = *virtualTopo();
    std::vector<qnvec::Vector<int>> used;
    topo.getUsedRealEnt(*real.geomReal().getDomAdj(), used);
    std::shared_ptr<GeomReal> fresh;
    std::vector<std::vector<int>> newOf;
    if (!qngeom::cutRealGeom(real, used, fresh, newOf)) return false;
    // The old real geometry may go with the replacement: it is not read after it.
    setGeomReal(fresh);
    // Must precede finishRealCut, which works on references that already carry the new numbers.
    topo.renumberRealEntDense(newOf);
    qngeom::finishRealCut(topo, *fresh);
    return true;
}

namespace qngeom {

// When it returns false, fresh and newOf are left untouched. The test compares counts only, so
// used must not list an entity twice.
bool cutRealGeom(const GeomReal& real, const std::vector<qnvec::Vector<int>>& used, std::shared_ptr<GeomReal>& fresh,
                 std::vector<std::vector<int>>& newOf) {
    const Geom& old = real.geomReal();
    const int sdim = old.getSdim();
    TAVREL_ASSERT(used.size() == at(sdim + 1));
    bool all = true;
    for (int d = 0; d <= sdim && all; ++d) all = static_cast<int>(used[at(d)].size()) == old.getNumEnt(d);
    if (all) return false;

    std::vector<std::vector<int>> selection(at(sdim + 1)), kept, domains;
    for (int d = 0; d <= sdim; ++d) selection[at(d)].assign(used[at(d)].begin(), used[at(d)].end());
    const std::shared_ptr<Geom> extracted = real.extractEntitiesExplicit(selection, kept, domains);
    fresh = geomreal_cast(extracted);
    TAVREL_ASSERT(fresh && kept.size() >= at(sdim));

    newOf.assign(at(sdim + 1), {});
    // Entities that the extraction does not keep stay at -1.
    for (int d = 0; d <= sdim; ++d) newOf[at(d)].assign(at(std::max(old.getNumEnt(d), 0)), -1);
    const auto assign = [&newOf](int d, int from, int to) {
        std::vector<int>& m = newOf[at(d)];
        TAVREL_ASSERT(from >= 0);
        if (at(from) >= m.size()) m.resize(at(from) + 1, -1);
        m[at(from)] = to;
    };
    // kept lists the old number of each new entity, and this inverts it: kept {0, 3, 4} out of
    // five edges gives {0, -1, -1, 1, 2}.
    for (int d = 0; d < sdim; ++d)
        for (std::size_t j = 0; j < kept[at(d)].size(); ++j) assign(d, kept[at(d)][j], static_cast<int>(j));
    // Slot 0 is skipped, and both numberings count domains from 1: old domain 4 listed in slot 2
    // sets entry 3 to 1.
    for (std::size_t j = 1; j < domains.size(); ++j)
        for (int k : domains[j]) assign(sdim, k - 1, static_cast<int>(j) - 1);
    return true;
}

void finishRealCut(VirtualTopo& topo, const GeomReal& fresh) {
    topo.rebuildDomEnt();
    for (int d = 0; d < topo.sdim; ++d) topo.removeDeletedMeshEnt(d);
    topo.updateNumRealEnt(fresh);
}

} // namespace qngeom
