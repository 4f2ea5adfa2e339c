// Geom2Virtual: the delete operation, which turns a request into masks of entities to delete
// and to ignore.
#include "geom2virtual.h"

#include <memory>
#include <string>
#include <vector>

#include "domadj.h"
#include "geom2real.h"
#include "exception.h"
#include "prop.h"
#include "tvboolvector.h"
#include "virtualdelete.h"
#include "virtualedit.h"

// Split off geom2virtual.cpp: failures name the source unit geom2virtual.
#undef QN_SRC
#define QN_SRC (std::string("geom2virtual"))

namespace vd = qngeom::virtualdelete;

void Geom2Virtual::del(qnbase::Prop& in, qnbase::Prop& out) {
    qngeom::VirtualEdit::run(*this, [&] {
        vd::checkOptions(in, {"subdomain", "edge", "point"}, {"deladjent", "deladjvtx"});
        const bool delAdj = vd::switchOn(in, "deladjent"), delAdjVtx = vd::switchOn(in, "deladjvtx");
        // Masks over the full mesh counts, indices as the user numbers them: every index is
        // checked against the user's counts, which the physics adjacency covers.
        std::vector<int> counts, nEnt;
        getNEntMesh(counts);
        getNEnt(nEnt);
        // Over an identity topology the real geometry's adjacency and sides are this geometry's.
        const bool asReal = vd::answersAsReal(*virtTopo_, *realGeom_);
        const std::shared_ptr<qngeom::DomAdj> adj = asReal ? realGeom_->getDomAdj() : getDomAdj();
        std::vector<qnvec::TvBoolVector> del, ign;
        for (int d = 0; d <= 2; ++d) del.emplace_back(vd::at(counts[vd::at(d)]));
        for (int d = 0; d < 2; ++d) ign.emplace_back(vd::at(counts[vd::at(d)]));
        const int nV = nEnt[0], nE = nEnt[1], nD = nEnt[2];

        // Domains, and the edges between them.
        Array<int, 2> upDown;
        if (asReal)
            realGeom_->getUpDown(upDown, false);
        else
            getUpDown(upDown, false);
        qnvec::TvBoolVector& delDom = del[2];
        qnvec::TvBoolVector& delEdg = del[1];
        qnvec::TvBoolVector& ignEdg = ign[1];
        vd::markDomainsAndSides(in,
                                {"edge", "Edge_index_not_valid", "Edge",
                                 "An edge kept for ignoring has no two remaining domains."},
                                QN_SRC, nE, nD, upDown, delAdj, delDom, delEdg, ignEdg);

        const qngeom::AdjList& vtxEdg = adj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
        if (vd::isAll(in, "point")) QN_THROW("Internal_geometry_error", "Deleting every vertex is not supported.");
        const std::vector<int> points = vd::listOf(in, "point");
        if (int bad = 0; vd::outside(points, nV, bad))
            QN_THROW("Vertex_index_out_of_range", "Vertex", bad + 1);
        vd::markListed(points, vtxEdg, delEdg, ignEdg, del[0], ign[0], out, "warningvertices");
        if (delAdjVtx)
            for (int v = 0; v < nV; ++v) {
                const vd::RowCount c = vd::countRow(vtxEdg[vd::at(v)], delEdg, ignEdg);
                if (c.n == 0) continue;
                if (c.n == c.deleted)
                    del[0].set(vd::at(v));
                else if (c.n == c.deleted + c.ignored)
                    ign[0].set(vd::at(v));
            }

        const bool changes = del[0].count() + del[1].count() + del[2].count() + ign[0].count() + ign[1].count() > 0;
        deleteEntitiesVirtual(del, ign);
        // The flags belong to edge indices, which the deletion renumbers: they are made anew for
        // the new edges, as after reading.
        if (changes) {
            arcLengthParam_.clear();
            setupArcLengthParameters();
        }
    });
}
