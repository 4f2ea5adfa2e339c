// Geom3Virtual: collapsing faces onto vertices and curves, pass by pass, through face-collapse
// plans and their components.
#include "geom3virtual.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "concomp.h"
#include "domadj.h"
#include "exception.h"
#include "geom3real.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "sparse.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "virtcollapsefactopo.h"
#include "virtuallists.h"
#include "virtualtopo.h"

// Split off geom3virtual.cpp: failures name the source unit geom3virtual.
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

namespace {

using qngeom::Direction;
using qngeom::vlist::endsOf;
using qngeom::Forward;
using DirGroups = std::vector<std::vector<std::pair<int, Direction>>>;

// Turns an int index into a container index without a range check. A negative value wraps to a
// huge one, so tests of the form at(x) < size() in this file reject -1 as well as indices past the
// end.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The (column, row) pairs of a map, a reversed entry's row as its one's complement.
std::vector<std::pair<int, int>> pairsOf(const Sparse& map) {
    std::vector<std::pair<int, int>> pairs;
    map.getVectorPair(pairs);
    return pairs;
}

// The image of old under the pairs: the row of its first pair (decoded when signed), or -1.
int imageOf(const std::vector<std::pair<int, int>>& pairs, int old, bool decodeSign) {
    // Linear scan in which the first pair with a matching column wins. With decodeSign a stored
    // row of -4 comes back as ~(-4) = 3, so a decoded image is never negative and -1 stays free to
    // mean "no image".
    for (const auto& [c, r] : pairs)
        if (c == old) return (decodeSign && r < 0) ? ~r : r;
    return -1;
}

// Groups of n nodes labelled by concomp over the symmetric pair lists: members ascending.
std::vector<std::vector<int>> componentsOf(int n, const qnvec::Vector<int>& from, const qnvec::Vector<int>& to) {
    // The labels must start at 1, since label 1 fills members[0]. With n = 0 concomp is not called
    // and the result is an empty list.
    qnvec::Vector<int> label(at(n), 0);
    if (n > 0) concomp(label, from, to);
    int labels = 0;
    for (int l : label) labels = std::max(labels, l);
    std::vector<std::vector<int>> members(at(labels));
    // Walking v upwards keeps each group sorted, so members.front() is its lowest index.
    // collapseFacImpl uses that as the default vertex to keep.
    for (int v = 0; v < n; ++v) members[at(label[at(v)] - 1)].push_back(v);
    return members;
}

// Groups of n nodes by conComp over undirected pairs: members ascending.
std::vector<std::vector<int>> componentsOf(int n, const std::vector<std::pair<int, int>>& pairs) {
    qnvec::Vector<std::pair<int, int>> links(pairs.begin(), pairs.end());
    qnvec::Vector<int> comp;
    const int count = conComp(comp, n, links, true);
    std::vector<std::vector<int>> members(at(count));
    // Labels from conComp are used directly as positions here, so they count from 0, unlike those
    // of concomp in the overload above. A node that no pair names still needs a group, because
    // callers use the group's position as the new entity number.
    for (int v = 0; v < n; ++v) members[at(comp[at(v)])].push_back(v);
    return members;
}

// Moves the member of least score to the front (a strictly smaller score replaces, the first
// member wins ties); a member without a score breaks an invariant.
void frontByScore(std::vector<std::pair<int, Direction>>& group, const std::map<int, double>& scores) {
    // The group must not be empty, as group[0] is swapped at the end. With members 5, 7, 9 scored
    // 2.0, 1.0, 1.0, member 7 wins, 9 does not replace it on a tie, and the swap gives 7, 5, 9.
    std::size_t best = 0;
    double bestScore = 0.0;
    for (std::size_t k = 0; k < group.size(); ++k) {
        const auto it = scores.find(group[k].first);
        TAVREL_ASSERT(it != scores.end());
        if (k == 0 || it->second < bestScore) {
            best = k;
            bestScore = it->second;
        }
    }
    std::swap(group[0], group[best]);
}

// Returns null for a plan that collapses to a vertex, which callers read as "not an edge plan".
// The pointer is borrowed from the plan and is valid only while the plan list holds it.
const qngeom::VirtCollapseFacTopoEdg* edgePlan(const qngeom::CollapsePlanPtr& p) {
    return p->collapsesToVtx() ? nullptr : dynamic_cast<const qngeom::VirtCollapseFacTopoEdg*>(p.get());
}

// Sorting the two end vertices makes chains that run in opposite directions compare equal: a chain
// from 8 to 3 and one from 3 to 8 both give (3, 8). Vertices inside the chain play no part in the
// key.
std::pair<int, int> lineKey(const qngeom::VirtCollapseFacTopoEdg& p) {
    TAVREL_ASSERT(!p.chain1Vertices.empty());
    const int a = p.chain1Vertices.front(), b = p.chain1Vertices.back();
    return {std::min(a, b), std::max(a, b)};
}

} // namespace

// Two modes share the pass loop. With an empty faces list the plans come from keepEdges and
// removeEdges and one pass is made. Otherwise planCollapseTol plans from the work list, which may
// take several passes, and toVtxTol is handed to it by reference. The vertex and edge results are
// gathered in sets during the passes and translated to the final numbering after canonizeVirtual.
void Geom3Virtual::collapseFac(const std::vector<int>& keepEdges, const std::vector<int>& removeEdges,
                               const std::vector<int>& faces, bool forceCollapse, double& toVtxTol,
                               std::vector<int>& outVtx, std::vector<int>& outEdg, std::vector<int>& outFac) {
    outVtx.clear();
    outEdg.clear();
    outFac.clear();
    // Held for the wrapper, which reads the source until it has made its copy.
    const std::shared_ptr<GeomReal> source = geomRealPtr();
    GeomRealCopyWrapper wrapper(*source);
    // The request's lists were checked against the geometry at the start of the request; a
    // step before this one may have removed entities they name.
    {
        // The flag selects which geometry getDomAdj describes, so it is set back to true at once
        // for the code that follows. The indices are checked against the adjacency taken with
        // false. Errors report numbers counted from 1, so face 0 is named 1.
        useFullMeshGeometry(false);
        const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
        useFullMeshGeometry(true);
        const int nF = adj->getNumEnt(2), nE = adj->getNumEnt(1);
        for (int f : faces)
            if (f < 0 || f >= nF) QN_THROW("Face_index_not_valid", "Face", f + 1);
        for (const std::vector<int>* list : {&keepEdges, &removeEdges})
            for (int e : *list)
                if (e < 0 || e >= nE) QN_THROW("Edge_index_is_not_valid", "Edge", e + 1);
    }
    std::vector<int> working = faces;
    // These sets live across passes. collapseFacImpl renumbers what earlier passes put in them
    // before it adds its own entries, so they follow the current numbering instead of that of the
    // request.
    std::set<int> vtxSet, edgSet;
    for (;;) {
        // faces has to be tested first: in edge-list mode working is empty from the start, and
        // without that test the single pass of that mode would not run.
        if (!faces.empty() && working.empty()) break;
        // Both adjacencies are fetched again for each pass, because the pass before may have
        // changed the topology they describe.
        useFullMeshGeometry(false);
        const std::shared_ptr<qngeom::DomAdj> adjA = getDomAdj();
        useFullMeshGeometry(true);
        const std::shared_ptr<qngeom::DomAdj> adjB = getDomAdj();

        qngeom::CollapsePlanList plans;
        std::vector<int> remaining;
        if (faces.empty())
            qngeom::VirtCollapseFacTopo::planCollapse(keepEdges, removeEdges, *this, *virtTopo_, *adjA, *adjB, plans);
        else
            qngeom::VirtCollapseFacTopo::planCollapseTol(working, forceCollapse, *this, *virtTopo_, *adjA, *adjB,
                                                         toVtxTol, plans, remaining);
        if (plans.empty()) break;

        qnvec::TvBoolVector sel;
        std::shared_ptr<qngeom::GeomAssoc> stepAssoc;
        const bool applied =
            collapseFacImpl(plans, forceCollapse, wrapper, *adjA, *adjB, vtxSet, edgSet, sel, stepAssoc);
        for (std::size_t i = 0; i < plans.size(); ++i)
            if (sel(i)) outFac.push_back(plans[i]->face);
        // The step's association is chained behind the existing history, so the stored history
        // keeps covering the steps made before this pass.
        if (applied && stepAssoc) {
            auto history = std::make_shared<AssocHistory>(stepAssoc);
            if (const std::shared_ptr<AssocHistory> before = getAssocHistory()) history->preCompose(*before);
            setAssocHistory(history);
        }
        if (faces.empty()) break;
        if (applied && stepAssoc) {
            // A face whose neighbours' collapse removed it leaves the work list.
            const std::vector<std::pair<int, int>> facePairs = pairsOf(stepAssoc->getAssocMapRef(2));
            std::vector<int> renumbered;
            for (int f : remaining)
                if (const int g = imageOf(facePairs, f, true); g >= 0) renumbered.push_back(g);
            remaining.swap(renumbered);
        }
        // A pass that applied nothing and kept the list as long would repeat itself.
        if (!applied && remaining.size() >= working.size()) break;
        // Going round again needs progress: an applied collapse or a shorter list. With 5 faces in
        // working and 4 in remaining the loop goes on even if the pass applied nothing.
        working.swap(remaining);
    }

    // This also runs when no pass applied anything. Its maps carry the last renumbering, through
    // which the collected vertices and edges are translated below.
    const std::shared_ptr<qngeom::GeomAssoc> canon = canonizeVirtual(wrapper.hasCopy());
    // Faces collapsed all round a vertex may leave it on no edge without making it isolated,
    // which no valid geometry holds: the request is refused (the caller restores the geometry).
    {
        // The adjacency is read after canonizeVirtual so that its vertex positions match those of
        // the isolated list.
        const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
        const qngeom::AdjList& vtxEdg = adj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
        std::vector<std::pair<bool, int>> isolated;
        getVtxIsolDomExt(isolated);
        for (std::size_t v = 0; v < vtxEdg.size() && v < isolated.size(); ++v)
            if (vtxEdg[v].size() == 0 && !isolated[v].first)
                QN_THROW("Failed_to_collapse_face", "Vertex", static_cast<int>(v) + 1,
                         "Vertex left on no edge.");
    }
    const std::vector<std::pair<int, int>> vtxPairs = pairsOf(canon->getAssocMapRef(0));
    const std::vector<std::pair<int, int>> edgPairs = pairsOf(canon->getAssocMapRef(1));
    // Vertex rows are taken as they are, while edge rows may be signed for orientation and are
    // decoded. An entity without an image keeps the number it had.
    for (int v : vtxSet) {
        const int w = imageOf(vtxPairs, v, false);
        outVtx.push_back(w >= 0 ? w : v);
    }
    for (int e : edgSet) {
        const int w = imageOf(edgPairs, e, true);
        outEdg.push_back(w >= 0 ? w : e);
    }
    auto history = std::make_shared<AssocHistory>(canon);
    if (const std::shared_ptr<AssocHistory> before = getAssocHistory()) history->preCompose(*before);
    setAssocHistory(history);
}

// Runs one pass: collapse short edges, group edge plans into components, split edges at shared
// points, merge vertices and edges, then collapse the faces. Bit i of sel tells that the face of
// plans[i] collapsed. The result is false when nothing was applied, and stepAssoc is then the
// identity. It can be true with no bit set, when just the edge collapse took effect.
bool Geom3Virtual::collapseFacImpl(const std::vector<std::shared_ptr<qngeom::VirtCollapseFacTopo>>& plans,
                                   bool strict, GeomRealCopyWrapper& wrapper, qngeom::DomAdj& adjA,
                                   qngeom::DomAdj& adjB, std::set<int>& vtxSet, std::set<int>& edgSet,
                                   qnvec::TvBoolVector& sel, std::shared_ptr<qngeom::GeomAssoc>& stepAssoc) {
    std::vector<int> counts;
    getNEntMesh(counts);
    const std::size_t nPlans = plans.size();

    // Phase 1: the edges to collapse, dropping the plans whose edges would break the geometry.
    std::vector<int> facFlags(at(counts[2]), 0);
    sel = qnvec::TvBoolVector(nPlans);
    sel.clearAll();
    // The identity is set up front so that the early returns below leave a usable association.
    stepAssoc = qngeom::GeomAssoc::createIdentity(counts, false);
    std::vector<int> edgeFlags(at(counts[1]), 0);
    std::set<int> excludedFaces;
    std::vector<int> from, to;
    std::map<int, double> vtxScore;
    std::map<int, std::vector<int>> edgeFaces;
    // Plans are dropped by face number, and plan indices stay unchanged, so sel and planOfFace can
    // keep using positions in plans.
    const auto active = [&](std::size_t i) { return !excludedFaces.count(plans[i]->face); };
    // Every round rebuilds the merge lists from the plans still active, since a dropped plan must
    // leave no vertex pair, score or edge behind. The loop ends when collapseEnt excludes no edge.
    for (;;) {
        from.clear();
        to.clear();
        vtxScore.clear();
        edgeFaces.clear();
        for (std::size_t i = 0; i < nPlans; ++i)
            if (active(i)) plans[i]->addToMergeLists(from, to, vtxScore, edgeFaces);
        std::fill(edgeFlags.begin(), edgeFlags.end(), 0);
        for (const auto& [e, fs] : edgeFaces) {
            TAVREL_ASSERT(e >= 0 && at(e) < edgeFlags.size());
            edgeFlags[at(e)] = 1;
        }
        std::set<int> excludedEdges;
        // In strict mode the failure goes to the caller. Otherwise it becomes a plain "not
        // applied", which is possible here because none of the apply calls below has run yet.
        try {
            virtTopo_->collapseEnt(edgeFlags, adjA, adjB, strict, facFlags, excludedEdges);
        } catch (const qnbase::Exception&) {
            if (strict) throw;
            return false;
        }
        if (excludedEdges.empty()) break;
        // One excluded edge drops the plan of every face listed for it, as those plans count on
        // that edge collapsing.
        for (int e : excludedEdges) {
            const auto it = edgeFaces.find(e);
            TAVREL_ASSERT(it != edgeFaces.end());
            excludedFaces.insert(it->second.begin(), it->second.end());
        }
        // The flags filled for the rejected set of edges must not leak into the next attempt.
        std::fill(facFlags.begin(), facFlags.end(), 0);
    }

    // Phase 2: the vertices of the collapsed edges merge.
    DirGroups groups;
    std::vector<int> removed(at(counts[0]), 0);
    {
        const qnvec::Vector<int> f(from.begin(), from.end()), t(to.begin(), to.end());
        for (const std::vector<int>& members : componentsOf(counts[0], f, t)) {
            // The scored vertex with the least score survives, and vertices without a score are
            // passed over. For members 2, 5, 9 with scores 0.3 for 5 and 0.1 for 9, vertex 9 is
            // kept, the group becomes 9, 2, 5, and 2 and 5 are marked removed. A group of one
            // needs no score.
            int kept = members.front();
            if (members.size() > 1) {
                bool scored = false;
                double best = 0.0;
                for (int v : members) {
                    const auto it = vtxScore.find(v);
                    if (it == vtxScore.end()) continue;
                    if (!scored || it->second < best) {
                        kept = v;
                        best = it->second;
                    }
                    scored = true;
                }
                TAVREL_ASSERT(scored);
            }
            std::vector<std::pair<int, Direction>> g{{kept, Forward}};
            for (int v : members)
                if (v != kept) {
                    g.emplace_back(v, Forward);
                    removed[at(v)] = 1;
                }
            groups.push_back(std::move(g));
        }
    }
    // groups has to stay as built, because the association and the vertex renumbering below read
    // it. The adjacency update and applyCollapseEdg work with this copy.
    DirGroups extended = groups;
    {
        const std::shared_ptr<qngeom::DomAdj> realAdj = wrapper.geomReal().geomReal().getDomAdj();
        virtTopo_->updateAdjAfterCollapse(adjA, *realAdj, edgeFlags, extended);
    }
    qngeom::VirtualTopo::Groups edgeChains;
    qngeom::VirtualTopo::compositeEdgChains(removed, {}, edgeFlags, adjB.getAdjForDimPair(0, 1, qngeom::MergeVoids),
                                            adjB.getAdjForDimPair(1, 0, qngeom::MergeVoids), edgeChains, false);
    std::vector<int> domFlags;
    determineCollDomFromFac(facFlags, adjA, adjB, domFlags);

    // These counts describe the state before the collapse, which setCollapseEdgAssoc needs, so
    // they are read before applyCollapseEdg.
    const int nV1 = getNumVtx(), nF1 = getNumFac(), nD1 = getNumDom();
    virtTopo_->applyCollapseEdg(extended, edgeChains, edgeFlags, {}, {});
    std::shared_ptr<qngeom::GeomAssoc> acc = setCollapseEdgAssoc(nV1, nF1, nD1, groups, edgeFlags, {}, {});
    const bool edgesCollapsed = std::find(edgeFlags.begin(), edgeFlags.end(), 1) != edgeFlags.end();
    if (edgesCollapsed) {
        // The position of a group or chain is the new entity number. If chain 4 holds edges 7 and
        // 9, both map to 4. Collapsed edges keep -1, meaning they have no image.
        std::vector<int> vtxOld2New, edgOld2New(at(counts[1]), -1);
        determineOld2NewEnt(counts[0], groups, vtxOld2New);
        updateEntSet(vtxOld2New, true, vtxSet);
        for (std::size_t i = 0; i < edgeChains.size(); ++i)
            for (const auto& [e, dir] : edgeChains[i])
                if (at(e) < edgOld2New.size() && edgeFlags[at(e)] != 1) edgOld2New[at(e)] = static_cast<int>(i);
        updateEntSet(edgOld2New, true, edgSet);
        // A group of two or more is a vertex made by merging, so it is reported under its new
        // number.
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i].size() > 1) vtxSet.insert(static_cast<int>(i));
        // Edge plans still hold vertex and edge numbers from before the collapse. They gather
        // their chains again in the new numbering before lineKey and the components read them.
        for (std::size_t i = 0; i < nPlans; ++i)
            if (active(i) && !plans[i]->collapsesToVtx()) plans[i]->gatherChainVertices(vtxOld2New, edgOld2New);
    }

    // Phase 3: components of edge plans that collapse onto one line.
    useFullMeshGeometry(true);
    std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    int nV2 = getNumVtx(), nE2 = getNumEdg();
    const int nF2 = getNumFac(), nD2 = getNumDom();
    const int physVtx = virtTopo_->numPhysicsEnt[0], physEdg = virtTopo_->numPhysicsEnt[1];
    // adjFF refers into adj, so adj has to stay alive and unchanged as long as the reference is
    // used.
    const qngeom::AdjList& adjFF = adj->getAdjForDimPair(2, 2, qngeom::MergeVoids);

    std::set<int> collapsedByEdges;
    for (std::size_t f = 0; f < facFlags.size(); ++f)
        if (facFlags[f] == 1) collapsedByEdges.insert(static_cast<int>(f));
    // From here the flags mark two kinds of face: those the edge collapse already took, and those
    // of the active plans. collapsedByEdges keeps the first kind apart, so that no component is
    // built on them.
    facFlags.assign(at(nF2), 0);
    for (int f : collapsedByEdges)
        if (at(f) < facFlags.size()) facFlags[at(f)] = 1;
    std::map<int, std::size_t> planOfFace;
    for (std::size_t i = 0; i < nPlans; ++i)
        if (active(i)) {
            const int f = plans[i]->face;
            TAVREL_ASSERT(f >= 0 && at(f) < facFlags.size());
            facFlags[at(f)] = 1;
            planOfFace[f] = i;
        }

    // Each component grows over neighbouring faces whose plans have the same line key as its
    // opening face. A neighbour owned by another component is recorded as a link instead. Two
    // touching components are linked when the later one is walked, since the earlier one's faces
    // are visited by then.
    std::vector<std::vector<int>> components;
    std::map<std::size_t, int> componentOfPlan;
    std::set<int> visited;
    std::vector<std::pair<int, int>> componentLinks;
    for (std::size_t i = 0; i < nPlans; ++i) {
        const int f0 = plans[i]->face;
        const auto* opener = edgePlan(plans[i]);
        if (!active(i) || !opener || visited.count(f0) || collapsedByEdges.count(f0)) continue;
        const int c = static_cast<int>(components.size());
        components.push_back({static_cast<int>(i)});
        componentOfPlan[i] = c;
        const std::pair<int, int> key = lineKey(*opener);
        std::vector<int> queue{f0};
        visited.insert(f0);
        // The queue grows during the walk, so it is indexed and its size read anew each time; a
        // range loop would break on push_back.
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const int f = queue[q];
            if (at(f) >= adjFF.size()) continue;
            for (const auto& [g, code] : adjFF[at(f)]) {
                const auto it = planOfFace.find(g);
                if (it == planOfFace.end() || collapsedByEdges.count(g)) continue;
                const auto* other = edgePlan(plans[it->second]);
                if (!other) continue;
                if (visited.count(g)) {
                    const auto owner = componentOfPlan.find(it->second);
                    TAVREL_ASSERT(owner != componentOfPlan.end());
                    if (owner->second != c) componentLinks.emplace_back(c, owner->second);
                } else if (lineKey(*other) == key) {
                    visited.insert(g);
                    queue.push_back(g);
                    components[at(c)].push_back(static_cast<int>(it->second));
                    componentOfPlan[it->second] = c;
                }
            }
        }
    }

    std::vector<std::shared_ptr<qngeom::VirtCollapseFacTopoCC>> cc;
    for (const std::vector<int>& planIndices : components)
        cc.push_back(std::make_shared<qngeom::VirtCollapseFacTopoCC>(*this, plans, planIndices));
    const int nComp = static_cast<int>(cc.size());
    // Components joined by links, directly or through others, form one super-component. Its
    // members share partition points and edge scores in the later phases.
    std::vector<int> superOf(at(nComp), 0);
    std::vector<std::vector<int>> supers;
    if (nComp > 0) {
        supers = componentsOf(nComp, componentLinks);
        for (std::size_t s = 0; s < supers.size(); ++s)
            for (int c : supers[s]) superOf[at(c)] = static_cast<int>(s);
    }

    // Conflicts: a component whose two ends lie inside two different chains of another one.
    std::vector<char> bad(at(nComp), 0);
    for (const std::vector<int>& members : supers) {
        // Maps each vertex strictly inside a chain to that chain's index. A chain 4, 6, 7, 9
        // contributes 6 and 7, and its ends are left out.
        std::vector<std::map<int, int>> inner(members.size());
        for (std::size_t m = 0; m < members.size(); ++m) {
            const auto& chains = cc[at(members[m])]->vertexChains;
            for (std::size_t k = 0; k < chains.size(); ++k)
                for (std::size_t j = 1; j + 1 < chains[k].size(); ++j) inner[m][chains[k][j]] = static_cast<int>(k);
        }
        for (std::size_t m = 0; m < members.size(); ++m) {
            const auto [a, b] = cc[at(members[m])]->getChainEnds();
            for (std::size_t o = 0; o < members.size() && !bad[at(members[m])]; ++o) {
                if (o == m) continue;
                const auto ia = inner[o].find(a), ib = inner[o].find(b);
                // If the other component has chains 4, 6, 9 and 4, 7, 9, a component ending at 6
                // and 7 is in conflict. Two ends inside the same chain are accepted.
                if (ia != inner[o].end() && ib != inner[o].end() && ia->second != ib->second) bad[at(members[m])] = 1;
            }
            // Clearing the flags keeps these faces out of sel and out of the face collapse, while
            // the phases below skip the component through bad.
            if (bad[at(members[m])])
                for (int f : cc[at(members[m])]->faces)
                    if (at(f) < facFlags.size()) facFlags[at(f)] = 0;
        }
    }

    bool anySelected = false;
    for (std::size_t i = 0; i < nPlans; ++i) {
        const int f = plans[i]->face;
        if (active(i) && at(f) < facFlags.size() && facFlags[at(f)] == 1) {
            sel.set(i);
            anySelected = true;
        }
    }
    if (!anySelected) {
        // The edge collapse stays applied: history and work list follow it.
        if (!edgesCollapsed) return false;
        stepAssoc = acc;
        return true;
    }

    // Phase 4: partition points agreed per super-component, then the edge splits.
    std::vector<qngeom::PartitionPointMap> shared(supers.size());
    // Runs to a fixed point: a point added by one component may give another in the same
    // super-component something new to pass on. The loop stops after a full round in which no
    // component reports a change.
    for (bool changed = true; changed;) {
        changed = false;
        for (int c = 0; c < nComp; ++c)
            if (!bad[at(c)] && cc[at(c)]->propagate(*this, shared[at(superOf[at(c)])])) changed = true;
    }
    // The position is an edge number after splitting and the value is the edge it came from. It
    // starts as the identity over the first physEdg edges.
    std::vector<int> partitionMap(at(physEdg));
    for (int e = 0; e < physEdg; ++e) partitionMap[at(e)] = e;
    qngeom::EdgePartitionMap partitions;
    std::vector<std::pair<int, int>> vtxPairs, edgPairs;
    std::map<int, double> vtxRecords;
    std::vector<std::map<int, double>> edgRecords(supers.size());
    bool partitioned = false;
    for (int c = 0; c < nComp; ++c) {
        if (bad[at(c)]) continue;
        const int s = superOf[at(c)];
        if (qngeom::partitionEdgesForCollapse(*cc[at(c)], shared[at(s)], *this, wrapper, partitions, vtxPairs,
                                              edgPairs, vtxRecords, edgRecords[at(s)], partitionMap))
            partitioned = true;
    }
    TAVREL_ASSERT(partitionMap.size() == at(virtTopo_->numPhysicsEnt[1]));
    // The edges beyond the physics ones follow after any new physics edges. With physEdg = 10, nE2
    // = 12 and one edge added by a split, the map has 11 entries, and positions 11 and 12 then
    // receive 10 and 11.
    for (int e = physEdg; e < nE2; ++e) partitionMap.push_back(e);
    if (partitioned) {
        const std::shared_ptr<qngeom::GeomAssoc> split = setPartitionEdgAssoc(physVtx, nV2, nE2, partitionMap);
        // The newer step goes first and the accumulated one second, so acc still leads from the
        // numbering at the start of the pass to the current one.
        auto composed = std::make_shared<qngeom::GeomAssoc>(3);
        composed->composeAssoc(*split, *acc);
        acc = composed;
        useFullMeshGeometry(true);
        nV2 = getNumVtx();
        nE2 = getNumEdg();
    }

    // Phase 5: the vertices and edges of the components merge and the faces collapse.
    std::shared_ptr<qngeom::DomAdj> adjA2;
    const auto refresh = [&] {
        useFullMeshGeometry(false);
        adjA2 = getDomAdj();
        useFullMeshGeometry(true);
    };
    int nVAfter = nV2;
    if (vtxPairs.empty()) {
        refresh();
    } else {
        const std::vector<std::vector<int>> members = componentsOf(nV2, vtxPairs);
        std::vector<int> label(at(nV2), 0);
        for (std::size_t l = 0; l < members.size(); ++l)
            for (int v : members[l]) label[at(v)] = static_cast<int>(l);
        // Checked before mergeVtx changes anything: an edge with ends 3 and 8 in one group would
        // turn into a loop. Edges that are closed already pass. The error is thrown whatever
        // strict is, and names the edge by its number at the start of the pass.
        const std::shared_ptr<qngeom::DomAdj> now = getDomAdj();
        const qngeom::AdjList& edgVtx = now->getAdjForDimPair(1, 0, qngeom::MergeVoids);
        for (std::size_t e = 0; e < edgVtx.size(); ++e) {
            int a = -1, b = -1;
            TAVREL_ASSERT(endsOf(edgVtx[e], a, b));
            if (a == b || label[at(a)] != label[at(b)]) continue;
            const int input = qngeom::GeomAssoc::getInputEntity(acc->getAssocMapRef(1), static_cast<int>(e));
            TAVREL_ASSERT(input >= 0);
            QN_THROW("Failed_to_collapse_face", "Edge", input + 1, "Edge becomes closed.");
        }
        DirGroups vtxGroups;
        for (const std::vector<int>& m : members) {
            TAVREL_ASSERT(!m.empty());
            std::vector<std::pair<int, Direction>> g;
            for (int v : m) g.emplace_back(v, Forward);
            // The first member is the vertex that survives. Groups of one are skipped because they
            // may have no score, which frontByScore would reject.
            if (g.size() > 1) frontByScore(g, vtxRecords);
            vtxGroups.push_back(std::move(g));
        }
        virtTopo_->mergeVtx(vtxGroups);
        refresh();
        std::vector<int> old2new;
        determineOld2NewEnt(nV2, vtxGroups, old2new);
        updateEntSet(old2new, false, vtxSet);
        for (std::size_t i = 0; i < vtxGroups.size(); ++i)
            if (vtxGroups[i].size() > 1) vtxSet.insert(static_cast<int>(i));
        const std::shared_ptr<qngeom::GeomAssoc> merge = setMergeVtxAssoc(nV2, vtxGroups);
        auto composed = std::make_shared<qngeom::GeomAssoc>(3);
        composed->composeAssoc(*merge, *acc);
        acc = composed;
        nVAfter = getNumVtx();
    }

    std::shared_ptr<qngeom::DomAdj> adjB2 = getDomAdj();
    const int nEBefore = getNumEdg();
    DirGroups edgeGroups;
    std::vector<int> removedEdge(at(nEBefore), 0);
    {
        // An edge may have scores from one super-component only. The merge into edgScores keeps
        // the first score it meets, so a second owner would otherwise go unnoticed.
        std::map<int, int> superOfEdge;
        for (std::size_t s = 0; s < edgRecords.size(); ++s)
            for (const auto& [e, score] : edgRecords[s]) {
                const auto [it, fresh] = superOfEdge.emplace(e, static_cast<int>(s));
                TAVREL_ASSERT(fresh || it->second == static_cast<int>(s));
            }
        std::map<int, double> edgScores;
        for (const auto& records : edgRecords) edgScores.insert(records.begin(), records.end());
        const qngeom::AdjList& edgVtx = adjB2->getAdjForDimPair(1, 0, qngeom::MergeVoids);
        for (const std::vector<int>& m : componentsOf(nEBefore, edgPairs)) {
            std::vector<std::pair<int, Direction>> g;
            for (int e : m) g.emplace_back(e, Forward);
            if (g.size() > 1) {
                frontByScore(g, edgScores);
                // Directions are relative to the kept edge: if it runs from 3 to 8, an edge from 8
                // to 3 is marked Reverse. The ends match because the vertices were merged first;
                // any other pair of ends breaks an invariant.
                int ka = -1, kb = -1;
                TAVREL_ASSERT(endsOf(edgVtx.at(at(g[0].first)), ka, kb));
                for (std::size_t k = 1; k < g.size(); ++k) {
                    int a = -1, b = -1;
                    TAVREL_ASSERT(endsOf(edgVtx.at(at(g[k].first)), a, b));
                    removedEdge[at(g[k].first)] = 1;
                    if (a == ka && b == kb)
                        g[k].second = Forward;
                    else if (a == kb && b == ka)
                        g[k].second = qngeom::Reverse;
                    else
                        TAVREL_ASSERT(false);
                }
            }
            edgeGroups.push_back(std::move(g));
        }
    }
    // Taken before the chains are built, so that a change in the number of real vertices shows
    // that the adjacency must be fetched again.
    const int realVtxBefore = wrapper.geomReal().geomReal().getNumEnt(0);
    for (const auto& g : edgeGroups)
        if (g.size() > 1) qngeom::getCollapseEdgeChains(g, wrapper, *virtTopo_);
    // Once the wrapper has made a copy, that copy becomes this geometry's real geometry, ahead of
    // the adjacency and edge data read below.
    if (wrapper.hasCopy()) setGeomReal(wrapper.getCopy());
    if (wrapper.geomReal().geomReal().getNumEnt(0) != realVtxBefore) {
        refresh();
        adjB2 = getDomAdj();
    }

    std::vector<std::vector<std::pair<int, int>>> facGroups;
    determineCompositeFac(removedEdge, facFlags, adjB2->getAdjForDimPair(1, 2, qngeom::MergeVoids),
                          adjB2->getAdjForDimPair(2, 1, qngeom::MergeVoids), facGroups);
    // Faces and domains keep their numbers through the pass; the adjacency before it still
    // holds the boundary of faces that the edge collapse left without edges, whose vertices the
    // current one would count as lying inside their domain.
    determineCollDomFromFac(facFlags, adjA, adjB, domFlags);
    // Read after getCollapseEdgeChains, so that it describes the real edges as that step left
    // them.
    Array<int, 2> realEdgVtx;
    wrapper.geomReal().geomReal().getEdgVtx(realEdgVtx);
    virtTopo_->applyCollapseFac(edgeGroups, facGroups, facFlags, domFlags, realEdgVtx);

    {
        std::vector<int> old2new;
        determineOld2NewEnt(nEBefore, edgeGroups, old2new);
        const std::vector<std::pair<int, int>> accEdges = pairsOf(acc->getAssocMapRef(1));
        std::set<int> mapped;
        for (int e : edgSet) {
            const int w = imageOf(accEdges, e, true);
            if (w >= 0 && at(w) < old2new.size() && old2new[at(w)] >= 0) mapped.insert(old2new[at(w)]);
        }
        // A group of several edges is a merged edge of this pass, reported under its group's
        // position.
        for (std::size_t i = 0; i < edgeGroups.size(); ++i)
            if (edgeGroups[i].size() > 1) mapped.insert(static_cast<int>(i));
        edgSet.swap(mapped);
    }

    const std::shared_ptr<qngeom::GeomAssoc> fac =
        setCollapseFacAssoc(nVAfter, nEBefore, nF2, nD2, edgeGroups, facGroups, domFlags);
    auto composed = std::make_shared<qngeom::GeomAssoc>(3);
    // The complete step, from the start of the pass to its end. collapseFac reads its face map to
    // renumber the work list and adds it to the history.
    composed->composeAssoc(*fac, *acc);
    stepAssoc = composed;
    return true;
}
