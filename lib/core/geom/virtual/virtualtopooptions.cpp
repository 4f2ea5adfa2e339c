// qngeom::VirtualTopo: reading the options of a virtualize call into a qngeom::VirtualOpData,
// and the record's own operations.
#include "virtualtopo.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "prop.h"
#include "virtualopdata.h"

// Split off virtualtopo.cpp: failures name the source unit virtualtopo.
#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

// A negative index would turn into a huge position, so indices read from the request are
// range-checked before they get here.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

const char* const kMeshControl =
    "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities";

// The indices of a selection key: its int vector, or for "all" 0 to count - 1; "none" and an
// absent key give false.
bool selection(const qnbase::Prop& in, const char* key, int count, std::vector<int>& out) {
    // Callers pass the same list for one key after another, so it is emptied before any return; a
    // false result also means an empty list.
    out.clear();
    if (!in.got(key)) return false;
    if (in.isString(key)) {
        if (in.getString(key) != "all") return false;
        for (int i = 0; i < count; ++i) out.push_back(i);
        return true;
    }
    // The entries are copied unchecked, with duplicates and order kept. Each caller tests the
    // range before it uses an entry as an index.
    const qnbase::VecInt listed = in.getVectorInt(key);
    out.assign(listed.begin(), listed.end());
    return true;
}

// An index list read as given: every entry in [0, count), else key with parameter name = the
// entry + 1.
std::vector<int> checkedList(const qnbase::Prop& in, const char* option, int count, const char* key,
                             const char* name) {
    const qnbase::VecInt listed = in.getVectorInt(option);
    std::vector<int> list(listed.begin(), listed.end());
    // The first bad entry ends the read. Numbers in messages count from 1, so with count 4 the
    // entry 4 is refused and reported as 5.
    for (int i : list)
        if (i < 0 || i >= count) QN_THROW(key, name, i + 1);
    return list;
}

int rows(const DomAdj& adj, int d1, int d2) {
    return static_cast<int>(adj.getAdjForDimPair(d1, d2, MergeVoids).size());
}

// An index outside the list counts as a row of size 0, which lets the full mesh and physics
// adjacencies be compared even where one has fewer rows.
std::size_t rowSize(const AdjList& list, int i) { return i >= 0 && at(i) < list.size() ? list[at(i)].size() : 0; }

} // namespace

// Derives the flag from the marks again, for use after marks were changed. A mark counts when it
// is exactly 1, the value readOperationProps writes.
void VirtualOpData::updateHasIgnoVtx() { hasIgnoVtx = std::find(ignoVtx.begin(), ignoVtx.end(), 1) != ignoVtx.end(); }

void VirtualOpData::updateHasIgnoEdg() { hasIgnoEdg = std::find(ignoEdg.begin(), ignoEdg.end(), 1) != ignoEdg.end(); }

namespace {

// Moves each flag to the new index of its entity. With old2new {0, -1, 1}, n = 2 and flags {1, 1,
// 0} the result is {1, 0}: the middle entity is gone and its flag with it. New entities that
// nothing maps to get 0.
void renumberFlags(const std::vector<int>& old2new, int n, std::vector<int>& flags) {
    std::vector<int> out(at(std::max(n, 0)), 0);
    for (std::size_t i = 0; i < old2new.size() && i < flags.size(); ++i) {
        const int j = old2new[i];
        if (j < 0) continue;
        if (j >= n) QN_THROW("Tavrel_assertion_failure", "Index", j + 1, "An entity maps past the new entities.");
        out[at(j)] = flags[i];
    }
    // The result is built in a second vector because writing in place could overwrite a flag that
    // a later step still has to read.
    flags.swap(out);
}

} // namespace

// Carries the collapse and composite marks over to a new edge numbering. The ignoEdg marks and the
// has-flags are left untouched, so hasCompEdg can stay true after the last marked edge is gone.
void VirtualOpData::renumberEdg(const std::vector<int>& old2new, int n) {
    renumberFlags(old2new, n, collEdg);
    renumberFlags(old2new, n, compEdg);
}

void VirtualOpData::renumberFac(const std::vector<int>& old2new, int n) { renumberFlags(old2new, n, compFac); }

// Turns the request into one mark per full mesh entity for each operation, and into index lists
// for merges and face collapse. The two adjacencies serve to refuse operations on entities that
// mesh control has split or hidden connections of. A refusal throws partway, leaving op partly
// filled.
void VirtualTopo::readOperationProps(qnbase::Prop& in, const DomAdj& meshAdj, const DomAdj& physAdj,
                                     VirtualOpData& op) const {
    std::vector<int> n(at(sdim + 1));
    for (int d = 0; d <= sdim; ++d) n[at(d)] = getNEntMesh(d);
    std::vector<int> list;

    // Read first because the edge, face and vertex checks below depend on it.
    op.keepForMesh = in.got("keepformesh") && in.getInt("keepformesh") != 0;

    // Edges to ignore.
    const AdjList& meshEdgUp = meshAdj.getAdjForDimPair(1, 2, MergeVoids);
    const AdjList& physEdgUp = physAdj.getAdjForDimPair(1, 2, MergeVoids);
    // The physics row count limits which edges may be ignored, although the marks are sized for
    // the full mesh list.
    const int nE = static_cast<int>(physEdgUp.size());
    op.ignoEdg.assign(at(n[1]), 0);
    op.hasIgnoEdg = false;
    if (selection(in, "ignoedg", nE, list)) {
        IndexMap split;
        getGeomToMeshGeom(1, split);
        // Offending entities are gathered in a set, so one error names them all, sorted and
        // without repeats.
        std::set<int> problems;
        for (int i : list) {
            if (i < 0 || i >= nE || i >= n[1]) QN_THROW("Edge_index_is_not_valid", "Edge", i + 1);
            op.ignoEdg[at(i)] = 1;
            op.hasIgnoEdg = true;
            if (op.keepForMesh) continue;
            // An edge with three faces in the full mesh but two in the physics view is a problem,
            // since the third face is there through mesh control. An edge with three in both
            // passes this test.
            if ((rowSize(meshEdgUp, i) > 2 && rowSize(physEdgUp, i) <= 2) || split.count(i)) problems.insert(i + 1);
        }
        if (!problems.empty()) QN_THROW(kMeshControl, "Edge", problems);
    }

    // Faces to composite and to ignore.
    if (sdim == 3) {
        op.compFac.assign(at(n[2]), 0);
        if (selection(in, "compfac", n[2], list))
            for (int i : list) {
                if (i < 0 || i >= n[2]) QN_THROW("Face_index_not_valid", "Face", i + 1);
                op.compFac[at(i)] = 1;
                op.hasCompFac = true;
            }
        op.ignoFac.assign(at(n[2]), 0);
        if (selection(in, "ignofac", n[2], list)) {
            IndexMap split;
            getGeomToMeshGeom(2, split);
            std::set<int> problems;
            for (int i : list) {
                if (i < 0 || i >= n[2]) QN_THROW("Face_index_is_not_valid", "Face", i + 1);
                op.ignoFac[at(i)] = 1;
                op.hasIgnoFac = true;
                if (split.count(i)) problems.insert(i + 1);
            }
            // With keepForMesh the gathered faces are dropped and the marks stay as set.
            if (!problems.empty() && !op.keepForMesh) QN_THROW(kMeshControl, "Face", problems);
        }
    }

    // Vertices to ignore; a mesh-control vertex has more edges in the full mesh view.
    const AdjList& meshVtxEdg = meshAdj.getAdjForDimPair(0, 1, MergeVoids);
    const AdjList& physVtxEdg = physAdj.getAdjForDimPair(0, 1, MergeVoids);
    const int nV = static_cast<int>(physVtxEdg.size());
    // Strictly more edges are needed: three in the full mesh against two in the physics view is a
    // hit, equal counts are not. A vertex past the physics rows gives false.
    const auto meshControlVtx = [&](int v) { return v >= 0 && v < nV && rowSize(meshVtxEdg, v) > rowSize(physVtxEdg, v); };
    op.ignoVtx.assign(at(n[0]), 0);
    if (selection(in, "ignovtx", nV, list)) {
        std::set<int> problems;
        for (int i : list) {
            if (i < 0 || i >= nV || i >= n[0]) QN_THROW("Vertex_index_is_not_valid", "Vertex", i + 1);
            op.ignoVtx[at(i)] = 1;
            op.hasIgnoVtx = true;
            if (meshControlVtx(i)) problems.insert(i + 1);
        }
        if (!problems.empty() && !op.keepForMesh) QN_THROW(kMeshControl, "Point", problems);
    }

    // Edges to composite and to collapse.
    op.compEdg.assign(at(n[1]), 0);
    if (selection(in, "compedg", n[1], list))
        for (int i : list) {
            if (i < 0 || i >= n[1]) QN_THROW("Edge_index_is_not_valid", "Edge", i + 1);
            op.compEdg[at(i)] = 1;
            op.hasCompEdg = true;
        }
    op.collEdg.assign(at(n[1]), 0);
    if (in.got("colledg")) {
        // Collapsing an edge affects its end vertices, so they are tested rather than the edge. An
        // edge with two such ends is still reported once.
        const AdjList& physEdgVtx = physAdj.getAdjForDimPair(1, 0, MergeVoids);
        std::set<int> problems;
        for (int i : in.getVectorInt("colledg")) {
            if (i < 0 || i >= n[1]) QN_THROW("Edge_index_is_not_valid", "Edge", i + 1);
            op.collEdg[at(i)] = 1;
            op.hasCollEdg = true;
            // The range check above used the full mesh count, which can exceed the physics rows,
            // hence this second test.
            if (at(i) < physEdgVtx.size())
                for (const auto& [v, code] : physEdgVtx[at(i)])
                    if (meshControlVtx(v)) problems.insert(i + 1);
        }
        // Unlike the ignore operations, a collapse is refused here even with keepForMesh.
        if (!problems.empty()) QN_THROW(kMeshControl, "Edge", problems);
    }

    // A vertex merge: exactly the kept and the removed vertex, two physics vertices.
    op.mergVtxKeep = op.mergVtxRemove = -1;
    if (in.got("mergvtx")) {
        const qnbase::VecInt pair = in.getVectorInt("mergvtx");
        if (pair.size() != 2) QN_THROW("Invalid_property_value", "Property_name", "mergvtx");
        for (int v : pair)
            if (v < 0 || v >= nV) QN_THROW("Vertex_index_is_not_valid", "Vertex", v + 1);
        if (pair[0] == pair[1]) QN_THROW("Vertex_is_selected_to_be_both_kept_and_removed");
        op.mergVtxKeep = pair[0];
        op.mergVtxRemove = pair[1];
        // A vertex merge raises the edge collapse flag without marking an edge, so hasCollEdg can
        // be true while collEdg is all 0.
        op.hasCollEdg = true;
        // Only the vertex that disappears is tested; the kept one may have mesh-control edges.
        if (meshControlVtx(op.mergVtxRemove)) QN_THROW(kMeshControl, "Point", op.mergVtxRemove + 1);
    }

    // Face collapse, narrow regions and edge merges: lists in the request's own numbering.
    if (sdim == 3) {
        // These lists are checked against the physics counts, not the full mesh counts used for
        // the mark arrays.
        const int physFac = rows(physAdj, 2, 1), physEdg = nE;
        op.hasCollFac = op.hasCollFacRegions = false;
        if (in.got("collfac")) {
            op.collFac = checkedList(in, "collfac", physFac, "Face_index_not_valid", "Face");
            op.collFacToVtxTol = in.getDouble("collfactovtxtol");
            op.hasCollFac = true;
        }
        if (in.got("collfacregions")) {
            op.collFacRegions = checkedList(in, "collfacregions", physFac, "Face_index_not_valid", "Face");
            op.collFacNarrowTol = in.getDouble("collfacnarrowtol");
            op.hasCollFacRegions = true;
        }
        if (in.got("mergedgkeep")) {
            op.mergEdgKeep = checkedList(in, "mergedgkeep", physEdg, "Edge_index_is_not_valid", "Edge");
            // Either edge merge list raises hasCollFac, so that flag does not imply that collFac
            // has entries.
            op.hasCollFac = true;
        }
        if (in.got("mergedgremove")) {
            op.mergEdgRemove = checkedList(in, "mergedgremove", physEdg, "Edge_index_is_not_valid", "Edge");
            op.hasCollFac = true;
        }
    }

    // Domains to composite, counted from 0.
    op.compDom.assign(at(n[at(sdim)]), 0);
    if (selection(in, "compdom", n[at(sdim)], list))
        for (int i : list) {
            if (i < 0 || i >= n[at(sdim)]) QN_THROW("Domain_index_not_valid", "Domain", i + 1);
            op.compDom[at(i)] = 1;
            op.hasCompDom = true;
        }

    // Here just the value 1 switches the option on, while keepformesh accepts any nonzero value: 2
    // sets keepForMesh but not ignoAdj.
    op.ignoAdj = in.got("ignoadj") && in.getInt("ignoadj") == 1;
    op.ignoMerged = in.got("ignomerged") && in.getInt("ignomerged") == 1;
}

} // namespace qngeom
