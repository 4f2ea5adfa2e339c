// Geom3Virtual: the virtualize driver, which runs the virtual operations of one request in their
// fixed order, and the entry points of the face collapse steps.
#include "geom3virtual.h"

#include <memory>
#include <string>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "virtualopdata.h"
#include "virtualtopo.h"
#include "virtualizesteps.h"

// Split off geom3virtual.cpp: failures name the source unit geom3virtual.
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

using qngeom::virtualizesteps::flagAll;

// Throws when the key is missing, so callers get a named error instead of handling an absent
// option themselves.
template <class T> std::shared_ptr<T> sharedOption(const qnbase::Prop& in, const char* key) {
    if (!in.got(key)) QN_THROW("Internal_error_property_processing", std::string("Option ") + key + " is not given.");
    return in.get<std::shared_ptr<T>>(key);
}

} // namespace

void Geom3Virtual::virtualize(qnbase::Prop& in, qnbase::Prop& out) { virtualizeVirtual(in, out); }

// Steps run from faces and domains down to edges and then vertices, because each one can add flags
// or renumber entities that the next one reads from op. physAdj must be set on entry, and it is
// replaced through the reference each time the adjacency is rebuilt.
void Geom3Virtual::virtualizeAux(qnbase::Prop& in, qnbase::Prop& out, std::shared_ptr<qngeom::DomAdj>& physAdj) {
    // True while physAdj lags behind the geometry. Rebuilding is put off until a step that reads
    // physAdj is about to run.
    bool changed = false;
    // Fetches physAdj with the full mesh geometry switched off, then leaves it switched on
    // whatever the setting was before.
    const auto refresh = [&] {
        useFullMeshGeometry(false);
        physAdj = getDomAdj();
        useFullMeshGeometry(true);
    };

    // Indices are zero-based and checked against the vertex count before any operation runs; with
    // 8 vertices, index 8 is rejected and reported as vertex 9.
    std::vector<int> forceKeep;
    if (in.got("forcekeepvtx")) {
        const qnbase::VecInt listed = in.getVectorInt("forcekeepvtx");
        forceKeep.assign(listed.begin(), listed.end());
        const int nV = physAdj->getNumEnt(0);
        for (int v : forceKeep)
            if (v < 0 || v >= nV) QN_THROW("Vertex_index_is_not_valid", "Vertex", v + 1);
    }

    qngeom::VirtualOpData op;
    {
        const std::shared_ptr<qngeom::DomAdj> meshAdj = getDomAdj();
        virtTopo_->readOperationProps(in, *meshAdj, *physAdj, op);
    }

    // Comes after the request has been read, so a request that throws while being read leaves the
    // history and the cache as they were.
    setIdentityAssocHistory(false);
    dropRenderCache();

    if (op.hasIgnoFac || op.hasCompDom) {
        std::vector<int> facOld2New;
        compositeDom3D(op.compDom, op.ignoAdj, *physAdj, op.ignoVtx, op.ignoEdg, op.ignoFac, facOld2New, op.keepForMesh);
        op.updateHasIgnoEdg();
        op.updateHasIgnoVtx();
        // Face lists still waiting in op use the old numbers, so they are mapped to the new ones
        // before the face collapse and edge steps use them.
        op.renumberFac(facOld2New, getNumFac());
        changed = true;
    }

    if (op.hasCollFac) {
        const bool force = in.getInt("forcecollapse") != 0;
        // Works on a copy, which is reported back after the call, so the value in op stays as
        // requested.
        double tol = op.collFacToVtxTol;
        std::vector<int> vertices, edges, faces;
        collapseFac(op.mergEdgKeep, op.mergEdgRemove, op.collFac, force, tol, vertices, edges, faces);
        out.setDouble("collfactovtxtol", tol);
        // Merged edges and vertices are flagged here so that the edge and vertex steps below
        // remove them, even if the request listed none. The collapsed faces are reported only in
        // the other case.
        if (op.ignoMerged) {
            op.ignoAdj = true;
            if (!edges.empty()) {
                flagAll(op.ignoEdg, getNumEdg(), edges);
                op.hasIgnoEdg = true;
            }
            if (!vertices.empty()) {
                flagAll(op.ignoVtx, getNumVtx(), vertices);
                op.hasIgnoVtx = true;
            }
        } else {
            out.setVectorInt("collapsedfac", qnbase::VecInt(faces.begin(), faces.end()));
        }
        changed = true;
    }

    if (op.hasCollFacRegions) {
        double width = op.collFacNarrowTol;
        const auto render = sharedOption<qndatacarrier::RenderDrawGeom>(in, "render");
        // The cast gives null for any other kind of render data, which is caught before the
        // collapse starts.
        const auto render3 = std::dynamic_pointer_cast<qndatacarrier::RenderDrawGeom3D>(render);
        if (!render3) QN_THROW("Internal_error_property_processing", "Option render holds no 3-D render data.");
        const auto meshRender = sharedOption<GeomMesh>(in, "meshrender");
        const bool force = in.getInt("forcecollapse") != 0;
        int found = 0, collapsed = 0;
        std::vector<int> processed;
        collapseFacNarrowRegions(op.collFacRegions, render3, force, meshRender, width, found, collapsed, processed);
        out.setDouble("collfacnarrowtol", width);
        out.setVectorInt("facprocessed", qnbase::VecInt(processed.begin(), processed.end()));
        out.setInt("narrowfound", found);
        out.setInt("narrowcoll", collapsed);
        changed = true;
    }

    if (op.hasIgnoEdg || op.hasCompFac) {
        // compositeEnt2D reads physAdj, so earlier face changes must be in it first. The second
        // refresh picks up the result of that call, and changed stays false so that later steps do
        // not rebuild again.
        if (changed) {
            refresh();
            changed = false;
        }
        std::vector<int> edgOld2New;
        compositeEnt2D(op.compFac, op.ignoAdj, *physAdj, op.ignoVtx, op.ignoEdg, edgOld2New, op.keepForMesh);
        refresh();
        if (selfIntersectingFac())
            QN_THROW("The_operation_resulted_in_an_invalid_geometry", "Self-intersecting face generated.");
        // A listed vertex past the current vertices has no flag to clear.
        for (int v : forceKeep)
            if (at(v) < op.ignoVtx.size()) op.ignoVtx[at(v)] = 0;
        // Clearing the kept vertices may leave no flag set, in which case the vertex step runs
        // only for requested composite edges.
        op.updateHasIgnoVtx();
        op.renumberEdg(edgOld2New, getNumEdg());
    }

    if (op.hasCollEdg) {
        if (changed) refresh();
        const std::shared_ptr<qngeom::DomAdj> meshAdj = getDomAdj();
        std::vector<int> merged;
        collapseEdg(op.mergVtxKeep, op.mergVtxRemove, op.collEdg, *physAdj, *meshAdj, merged);
        std::vector<qngeom::StartEnd> ends;
        getEdgVtxVec(ends);
        // A negative result means that no edge is broken; index 0 is a real edge and is reported
        // as edge 1.
        if (const int e = qngeom::virtualizesteps::firstBrokenEdge(*virtTopo_, ends); e >= 0)
            QN_THROW("The_operation_resulted_in_an_invalid_geometry", "Edge", e + 1,
                     "An edge lost its real edges or its two end vertices.");
        if (op.ignoMerged && !merged.empty()) {
            qngeom::virtualizesteps::flagAll(op.ignoVtx, getNumVtx(), merged);
            op.updateHasIgnoVtx();
        }
        changed = true;
    }

    if (op.hasIgnoVtx || op.hasCompEdg) {
        // physAdj is not rebuilt after this step, so the caller receives it as it was before
        // compositeEdg ran.
        if (changed) refresh();
        std::vector<int> dropped;
        compositeEdg(op.compEdg, *physAdj, op.ignoVtx, dropped, op.keepForMesh);
    }
}
