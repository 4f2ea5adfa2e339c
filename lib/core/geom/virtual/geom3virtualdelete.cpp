// Geom3Virtual: the delete operation, which turns a request into masks of entities to delete
// and to ignore.
#include "geom3virtual.h"

#include <memory>
#include <string>
#include <vector>

#include "domadj.h"
#include "geom3real.h"
#include "exception.h"
#include "prop.h"
#include "tvboolvector.h"
#include "virtualdelete.h"
#include "virtualedit.h"

// Split off geom3virtual.cpp: failures name the source unit geom3virtual.
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

namespace vd = qngeom::virtualdelete;

void Geom3Virtual::del(qnbase::Prop& in, qnbase::Prop& out) {
    qngeom::VirtualEdit::run(*this, [&] {
        vd::checkOptions(in, {"subdomain", "face", "edge", "point"}, {"deladjent"});
        const bool delAdj = vd::switchOn(in, "deladjent");
        // Masks over the full mesh counts, indices as the user numbers them: every index is
        // checked against the user's counts, which the physics adjacency covers.
        std::vector<int> counts, nEnt;
        getNEntMesh(counts);
        getNEnt(nEnt);
        // Over an identity topology the real geometry's adjacency and sides are this geometry's.
        const bool asReal = vd::answersAsReal(*virtTopo_, *realGeom_);
        const std::shared_ptr<qngeom::DomAdj> adj = asReal ? realGeom_->getDomAdj() : getDomAdj();
        std::vector<qnvec::TvBoolVector> del, ign;
        for (int d = 0; d <= 3; ++d) del.emplace_back(vd::at(counts[vd::at(d)]));
        for (int d = 0; d < 3; ++d) ign.emplace_back(vd::at(counts[vd::at(d)]));
        const int nV = nEnt[0], nE = nEnt[1], nF = nEnt[2], nD = nEnt[3];

        // Domains, and the faces between them.
        Array<int, 2> upDown;
        if (asReal)
            realGeom_->getUpDown(upDown, false);
        else
            getUpDown(upDown, false);
        qnvec::TvBoolVector& delDom = del[3];
        qnvec::TvBoolVector& delFac = del[2];
        qnvec::TvBoolVector& ignFac = ign[2];
        const qnvec::TvBoolVector userDom =
            vd::markDomainsAndSides(in,
                                    {"face", "Face_index_not_valid", "Face",
                                     "A face kept for ignoring has no two remaining domains."},
                                    QN_SRC, nF, nD, upDown, delAdj, delDom, delFac, ignFac);

        // Edges: deleted with all their faces, ignored when none or two of their faces remain.
        const qngeom::AdjList& edgFac = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids);
        const qngeom::AdjList& edgDom = adj->getAdjForDimPair(1, 3, qngeom::MergeVoids);
        qnvec::TvBoolVector& delEdg = del[1];
        qnvec::TvBoolVector& ignEdg = ign[1];
        if (vd::isAll(in, "edge")) QN_THROW("Internal_geometry_error", "Deleting every edge is not supported.");
        const std::vector<int> edges = vd::listOf(in, "edge");
        if (int bad = 0; vd::outside(edges, nE, bad)) QN_THROW("Edge_index_not_valid", "Edge", bad + 1);
        vd::markListed(edges, edgFac, delFac, ignFac, delEdg, ignEdg, out, "warningedges");
        if (delAdj)
            for (int e = 0; e < nE; ++e) {
                const vd::RowCount c = vd::countRow(edgFac[vd::at(e)], delFac, ignFac);
                if (c.n > 0) {
                    if (c.n == c.deleted)
                        delEdg.set(vd::at(e));
                    else if (c.n == c.deleted + c.ignored)
                        ignEdg.set(vd::at(e));
                } else if (vd::domainSet(delDom, vd::firstDomain(edgDom, e))) {
                    delEdg.set(vd::at(e));
                }
            }

        // Vertices, against their edges and faces.
        const qngeom::AdjList& vtxEdg = adj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
        const qngeom::AdjList& vtxFac = adj->getAdjForDimPair(0, 2, qngeom::MergeVoids);
        const qngeom::AdjList& vtxDom = adj->getAdjForDimPair(0, 3, qngeom::MergeVoids);
        if (vd::isAll(in, "point")) QN_THROW("Internal_geometry_error", "Deleting every vertex is not supported.");
        const std::vector<int> points = vd::listOf(in, "point");
        if (int bad = 0; vd::outside(points, nV, bad))
            QN_THROW("Vertex_index_out_of_range", "Vertex", bad + 1);
        vd::markListed(points, vtxEdg, delEdg, ignEdg, del[0], ign[0], out, "warningvertices");
        if (delAdj)
            for (int v = 0; v < nV; ++v) {
                const vd::RowCount f = vd::countRow(vtxFac[vd::at(v)], delFac, ignFac);
                const vd::RowCount e = vd::countRow(vtxEdg[vd::at(v)], delEdg, ignEdg);
                if (f.n > 0 || e.n > 0) {
                    if (f.deleted == f.n && e.deleted == e.n)
                        del[0].set(vd::at(v));
                    else if (f.deleted + f.ignored == f.n && e.deleted + e.ignored == e.n)
                        ign[0].set(vd::at(v));
                } else if (vd::domainSet(userDom, vd::firstDomain(vtxDom, v))) {
                    del[0].set(vd::at(v));
                }
            }

        // The entities change: no render data of the old ones may be read as the new ones'.
        dropRenderCache();
        deleteEntitiesVirtual(del, ign);
    });
}
