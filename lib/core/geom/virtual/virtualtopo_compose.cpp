// qngeom::VirtualTopo: the composition of the input topologies of a Boolean operation over its
// real result, the merge of the inputs, the partitioning of merged edges split in part, the
// check of collapsed faces, the kinds of real entities and the domains that no input gave.
#include "virtualtopo.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "geomutil.h"
#include "prop.h"
#include "tavrelassert.h"
#include "tvboolvector.h"

#undef QN_SRC
#define QN_SRC (std::string("virtualtopo_csg"))

namespace qngeom {

namespace {

// A negative i wraps to a huge index, so callers either know that i is in range or go through
// checked(), which tests the sign first.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// One counter for the whole process, shared by all topologies. composeDomains raises it on each
// run that gets past applying the maps. It is atomic because compositions in different threads may
// raise it together.
std::atomic<long> fullCompositions{0};

// Index r of a list of size n; "Tavrel_assertion_failure" naming what outside it.
std::size_t checked(int r, std::size_t n, const char* what) {
    // The error carries r as it is, counted from 0, while most other throws in this file report r
    // + 1.
    if (r < 0 || at(r) >= n)
        QN_THROW("Tavrel_assertion_failure", "Real entity", r,
                 std::string(what) + ": the real entity lies outside the list it indexes.");
    return at(r);
}

// The row is returned by reference, so it is valid only as long as the list it comes from is alive
// and unchanged.
const AdjSet& row(const AdjList& list, int r, const char* what) { return list[checked(r, list.size(), what)]; }

std::vector<int> countsOf(const qnvec::Vector<int>& numRealEnt) {
    return std::vector<int>(numRealEnt.begin(), numRealEnt.end());
}

// The parameters at which a member of a merged edge left whole is cut so that it follows a
// member split into the given piece lengths: the running sums over the total, k - 1 values
// ascending (reversed members read them from the other end).
std::vector<double> cutsOf(const std::vector<double>& lengths, bool reversed) {
    double total = 0;
    for (double l : lengths) total += l;
    std::vector<double> cuts;
    double sum = 0;
    // The last length is left out because its running sum is the end of the edge, not a cut.
    // Lengths 1, 2, 1 have the total 4 and give the cuts 0.25 and 0.75; a single length gives
    // none.
    for (std::size_t i = 0; i + 1 < lengths.size(); ++i) {
        sum += lengths[i];
        cuts.push_back(total > 0 ? sum / total : 0.0);
    }
    // Mirroring turns the ascending order around, so the cuts are sorted again. Lengths 1, 1, 2
    // give 0.25 and 0.5, mirrored 0.75 and 0.5, returned as 0.5 and 0.75.
    if (reversed) {
        for (double& x : cuts) x = 1.0 - x;
        std::sort(cuts.begin(), cuts.end());
    }
    return cuts;
}

} // namespace

long VirtualTopo::fullCompositionCount() { return fullCompositions.load(); }

// --- Merge of the inputs ---

void VirtualTopo::appendEntList(int d, int P, int M, const VirtualEntList& list) {
    // P and M are running ends, not sizes: list holds its physics entities in [0, P), its mesh
    // control entities in [P, M) and its ignored entities from M on. The own list is laid out in
    // the same way.
    TAVREL_ASSERT(d >= 0 && at(d) < meshEnt.size());
    TAVREL_ASSERT(0 <= P && P <= M && at(M) <= list.size());
    VirtualEntList& own = meshEnt[at(d)];
    // Both counts describe the own list before the merge, so they are read before the swap and
    // before numPhysicsEnt grows.
    const int p = numPhysicsEnt[at(d)], m = getNEntMesh(d);
    TAVREL_ASSERT(0 <= p && p <= m);
    VirtualEntList out;
    out.reserve(own.size() + list.size());
    const auto take = [&out](const VirtualEntList& from, int a, int b) {
        out.insert(out.end(), from.begin() + a, from.begin() + b);
    };
    // The two lists are interleaved by kind so that the merged list keeps the order physics, mesh
    // control, ignored. With p = 2, m = 3 and 4 own entities, and P = M = 1 with 2 in list, the
    // result is own 0, own 1, list 0, own 2, own 3, list 1, and the physics count becomes 3.
    take(own, 0, p);
    take(list, 0, P);
    take(own, p, m);
    take(list, P, M);
    take(own, m, static_cast<int>(own.size()));
    take(list, M, static_cast<int>(list.size()));
    own.swap(out);
    numPhysicsEnt[at(d)] += P;
    forgetIdentity();
    changed = true;
}

// Entities are joined without renumbering, so both topologies must already refer to real entities
// by the numbers of the same result. composeVirtTopo applies the entity maps to a copy of each
// input before it calls this.
void VirtualTopo::appendTopo(const VirtualTopo& other) {
    TAVREL_ASSERT(other.sdim == sdim && other.meshEnt.size() == meshEnt.size());
    for (int d = 0; d <= sdim; ++d)
        appendEntList(d, other.numPhysicsEnt[at(d)], other.getNEntMesh(d), other.meshEnt[at(d)]);
    // Entry d - 1 of collapsedEnt belongs to dimension d, since vertices have no entry: edges are
    // at 0, faces at 1 and domains at 2.
    for (int d = 1; d <= sdim && at(d - 1) < other.collapsedEnt.size(); ++d)
        collapsedEnt[at(d - 1)].insert(other.collapsedEnt[at(d - 1)].begin(), other.collapsedEnt[at(d - 1)].end());
    changed = true;
}

// --- Merged edges split in part ---

std::shared_ptr<GeomAssoc> VirtualTopo::partitionMergedEdges(const std::vector<std::shared_ptr<VirtualTopo>>& inputs,
                                                             GeomRealCopyWrapper& real, InputEntityMaps& maps) {
    // The work runs in three passes: compare how many result edges each member of a merged edge
    // became and collect cuts for the members left whole, cut those edges in the real geometry,
    // then rewrite the maps and build the association from the edges before the cut to those after
    // it.
    changed = true;
    TAVREL_ASSERT(maps.size() >= inputs.size());
    RealSplitMap params;
    for (std::size_t g = 0; g < inputs.size(); ++g) {
        const VirtualTopo& in = *inputs[g];
        TAVREL_ASSERT(maps[g].size() > 1);
        const EntityMap& edgeMap = maps[g][1];
        const int inPhys = in.numPhysicsEnt[1], inMesh = in.getNEntMesh(1);
        for (std::size_t o = 0; o < in.meshEnt[1].size(); ++o) {
            RealEntParts parts;
            in.meshEnt[1][o]->getRealEntParts(parts);
            for (const RealEntList& part : parts) {
                // A part with a single member has no partner whose pieces it would have to match.
                if (part.size() < 2) continue;
                std::size_t f = 0;
                bool mismatch = false;
                std::vector<double> lengths;
                int reference = 1;
                for (const auto& [r, dir] : part) {
                    if (r < 0) continue;
                    const RealEntList& images = edgeMap[checked(r, edgeMap.size(), "partitionMergedEdges")];
                    const std::size_t k = images.size();
                    // A member without an image in the result takes no part in the comparison.
                    if (k == 0) continue;
                    // f is the piece count found so far, with 0 for none yet. Counts 1 and 3 can
                    // be reconciled by cutting the whole member in three, but 2 and 3 cannot,
                    // since neither member is whole, so that pair throws.
                    if (f != 0 && f != k) {
                        mismatch = true;
                        if (f != 1 && k != 1)
                            QN_THROW("Unsupported_operation_on_virtual_geometry", "Edge", r + 1,
                                     "Unsupported partitioning of merged edge.");
                    }
                    // The first split member sets the pattern: its arc lengths and its direction
                    // are kept. Later members with the same count do not measure again, and a
                    // whole member met after it leaves f as it is.
                    if (k > 1 && f != k) {
                        lengths.clear();
                        const Geom& result = real.geomReal().geomReal();
                        for (const auto& image : images) {
                            checked(image.first, at(result.getNumEnt(1)), "partitionMergedEdges (image)");
                            const std::shared_ptr<EdgePolygon>& polygon = result.getEdgePolygon(image.first, false);
                            double length = 0;
                            if (polygon) {
                                polygon->checkError();
                                length = polygon->getTotArcLen();
                            }
                            // An image without a polygon enters with length 0, so lengths has one
                            // value for each image and cutsOf returns k - 1 cuts.
                            lengths.push_back(length);
                        }
                        reference = dir;
                        f = k;
                    } else if (!(k == 1 && f > 1)) {
                        f = k;
                    }
                }
                if (!mismatch) continue;
                // Only the range between the physics and the mesh ends is refused. Physics edges
                // and ignored edges may be partitioned.
                if (static_cast<int>(o) >= inPhys && static_cast<int>(o) < inMesh)
                    QN_THROW("Unsupported_operation_on_virtual_geometry", "Edge", static_cast<int>(o) + 1,
                             "Partitioning of mesh control edge.");
                // A mismatch that did not throw paired a count of 1 with a larger one, and f keeps
                // the larger one.
                TAVREL_ASSERT(f >= 2);
                for (const auto& [r, dir] : part) {
                    if (r < 0) continue;
                    const RealEntList& images = edgeMap[at(r)];
                    // Split members already have their pieces, so only those with exactly one
                    // image get cuts.
                    if (images.size() != 1) continue;
                    const int m = images[0].first;
                    // m is a number in the result, as are the entries of collapsedEnt at this
                    // point, because the maps were applied before the inputs were appended.
                    if (collapsedEnt[0].count(m))
                        QN_THROW("Unsupported_operation_on_virtual_geometry", "Edge", m + 1,
                                 "Unsupported partitioning of collapsed edge.");
                    // Along the result edge: reversed against the split member when the member
                    // runs the other way in the merged edge, or its image runs against it.
                    const bool reversed = (dir != reference) != (images[0].second == Reverse);
                    // If two parts ask for cuts of the same result edge, emplace keeps the first
                    // set.
                    params.emplace(m, cutsOf(lengths, reversed));
                }
            }
        }
    }

    // The identity is built from the counts before any cut. It is the answer when nothing has to
    // be partitioned, and otherwise its vertex and edge maps are replaced below.
    std::shared_ptr<GeomAssoc> assoc = GeomAssoc::createIdentity(countsOf(numRealEnt), false);
    if (params.empty()) return assoc;

    // findVirtEntIx below looks up the entity holding a real edge, so the map for edges is
    // refreshed first.
    updateRealToVirtMap(1, true, false);
    std::vector<int> entities;
    std::set<int> seen;
    for (const auto& entry : params) {
        const int e = findVirtEntIx(1, entry.first, true, false);
        if (e == -1)
            QN_THROW("Tavrel_assertion_failure", "Edge", entry.first + 1,
                     "partitionMergedEdges: no edge entity holds the real edge to partition.");
        // One entity can hold several edges to cut. It is listed once, since partitionFromRealMap
        // gets all of params and a second call would meet edges already cut.
        if (seen.insert(e).second) entities.push_back(e);
    }
    // The old counts are saved because updateNumRealEnt overwrites them after the cuts, and the
    // association needs both sides.
    const int oldVtx = numRealEnt[0], oldEdg = numRealEnt[1];
    qnvec::Vector<int> vtxMap, edgMap;
    for (int e : entities) partitionFromRealMap(e, params, true, real, vtxMap, edgMap);
    updateNumRealEnt(real.geomReal());

    // Old vertices keep their numbers. The vertices that the cuts added lie above them and have no
    // old vertex to be mapped from.
    std::vector<int> vertices(at(oldVtx));
    for (int i = 0; i < oldVtx; ++i) vertices[at(i)] = i;
    assoc->setAssocMap(0, vertices, numRealEnt[0]);
    const int newEdg = numRealEnt[1];
    std::vector<int> labels(at(newEdg));
    std::vector<std::vector<int>> pieces(at(oldEdg));
    for (int k = 0; k < newEdg; ++k) {
        // edgMap leads from a new edge to the old one it came from. Where it has no entry or holds
        // -1, the edge is taken to have kept its number.
        const int from = at(k) < edgMap.size() && edgMap[at(k)] != -1 ? edgMap[at(k)] : k;
        labels[at(k)] = from;
        // Only edges that edgMap names are recorded as pieces. If old edge 4 became edges 4 and 9,
        // pieces[4] is {4, 9}, while an edge that no cut touched keeps an empty list.
        if (from != k || (at(k) < edgMap.size() && edgMap[at(k)] == k))
            pieces[checked(from, pieces.size(), "partitionMergedEdges (pieces)")].push_back(k);
    }
    assoc->setAssocMapFromLabels(1, labels, oldEdg);

    // The callers go on using maps, so the input edges must now lead to the pieces and not to the
    // edges before the cut.
    for (EntityMaps& input : maps) {
        if (input.size() < 2) continue;
        for (RealEntList& list : input[1]) {
            RealEntList out;
            out.reserve(list.size());
            for (const auto& [r, dir] : list) {
                // Fewer than two pieces means that the edge was not divided, and its entry is
                // copied unchanged.
                if (r < 0 || at(r) >= pieces.size() || pieces[at(r)].size() < 2) {
                    out.emplace_back(r, dir);
                    continue;
                }
                std::vector<int> split = pieces[at(r)];
                std::sort(split.begin(), split.end());
                // Ascending piece numbers are taken as the order along the old edge, so an image
                // that runs against it lists them backwards: with pieces 4 and 9, (4, Reverse)
                // becomes (9, Reverse), (4, Reverse).
                if (dir == Reverse) std::reverse(split.begin(), split.end());
                for (int p : split) out.emplace_back(p, dir);
            }
            list.swap(out);
        }
    }
    return assoc;
}

// --- Reverse maps and collapsed faces ---

void VirtualTopo::buildReverseMaps(const InputEntityMaps& maps, ReverseMaps& out) const {
    // Each result entity gets the list of pairs (input, entity in that input) that went into it.
    // If face 5 of input 1 maps to result face 7, out[2][7] receives (1, 5). An empty list means
    // that no input gave the entity, and two or more pairs mean that input entities coincide
    // there.
    out.assign(at(sdim + 1), {});
    for (int d = 0; d <= sdim; ++d) out[at(d)].assign(at(numRealEnt[at(d)]), {});
    for (std::size_t i = 0; i < maps.size(); ++i)
        for (int d = 0; d <= sdim && at(d) < maps[i].size(); ++d) {
            auto& list = out[at(d)];
            const EntityMap& map = maps[i][at(d)];
            for (std::size_t l = 0; l < map.size(); ++l)
                for (const auto& image : map[l])
                    list[checked(image.first, list.size(), "buildReverseMaps")].emplace_back(static_cast<int>(i),
                                                                                            static_cast<int>(l));
        }
}

void VirtualTopo::checkCollapsedFaces(const DomAdj& realAdj, const ReverseMaps& reverse) {
    // Collapsed faces exist only in 3D, where entry 1 of collapsedEnt holds them. Without them the
    // adjacencies are not even requested.
    if (sdim != 3 || collapsedEnt.size() < 2 || collapsedEnt[1].empty()) return;
    TAVREL_ASSERT(reverse.size() == 4);
    updateRealToVirtMap(1, true, true);
    copyFullMeshEnt();
    const AdjList& facEdg = realAdj.getAdjForDimPair(2, 1, MergeVoids);
    const AdjList& facVtx = realAdj.getAdjForDimPair(2, 0, MergeVoids);
    const AdjList& edgVtxAdj = realAdj.getAdjForDimPair(1, 0, MergeVoids);
    const AdjList& vtxEdg = realAdj.getAdjForDimPair(0, 1, MergeVoids);
    // The edge-vertex array in edge direction: value -1 marks the start vertex.
    Array<int, 2> edgVtx(2, realAdj.getNumEnt(1));
    for (int e = 0; e < realAdj.getNumEnt(1); ++e) {
        const AdjSet& vs = edgVtxAdj[at(e)];
        // Both ends start at -1, which stays where the edge has no such vertex. Value 2 marks a
        // vertex that is start and end at once, so a closed edge gets the same vertex twice.
        edgVtx(0, e) = edgVtx(1, e) = -1;
        for (const auto& [v, value] : vs) {
            if (value == -1 || value == 2) edgVtx(0, e) = v;
            if (value == 1 || value == 2) edgVtx(1, e) = v;
        }
    }
    qnvec::Vector<int> mergeMap;
    getMergedVtxMap(true, mergeMap);

    const std::set<int> faces = collapsedEnt[1];
    for (int face : faces) {
        const auto& owners = reverse[2][checked(face, reverse[2].size(), "checkCollapsedFaces (face)")];
        if (owners.empty())
            QN_THROW("Tavrel_assertion_failure", "Face", face + 1,
                     "checkCollapsedFaces: no input face went into the collapsed face.");
        if (owners.size() > 1)
            QN_THROW("Unsupported_operation_on_virtual_geometry", "Face", face + 1, "Overlapping collapsed faces.");
        const int input = owners[0].first;

        // The edges of the face are sorted into three sets: collapsed ones, foreign ones that no
        // entity holds or that another input gave, and the entities that merge several real edges.
        // An edge can be foreign while its holder goes into merged.
        std::set<int> collapsedEdges, foreign, merged;
        for (const auto& [e, value] : row(facEdg, face, "checkCollapsedFaces (face edges)")) {
            if (collapsedEnt[0].count(e)) {
                collapsedEdges.insert(e);
                continue;
            }
            if (value == 2) continue;
            const int holder = getVirtEntIx(1, e);
            if (holder == -1) {
                foreign.insert(e);
                continue;
            }
            const auto& edgeOwners = reverse[1][checked(e, reverse[1].size(), "checkCollapsedFaces (edge)")];
            if (edgeOwners.empty())
                QN_THROW("Tavrel_assertion_failure", "Edge", e + 1,
                         "checkCollapsedFaces: no input edge went into the edge.");
            if (edgeOwners.size() > 1)
                QN_THROW("Unsupported_operation_on_virtual_geometry", "Edge", e + 1, "Overlapping merged edges.");
            if (edgeOwners[0].first != input) foreign.insert(e);
            if (meshEnt[1][checked(holder, meshEnt[1].size(), "checkCollapsedFaces (holder)")]->hasMergedRealEnt())
                merged.insert(holder);
        }

        // partEdges gathers the real edges of the merged entities, and group numbers the vertices
        // that belong together at their boundaries. A vertex found in two lists stays in the first
        // group.
        std::set<int> partEdges;
        std::map<int, int> group;
        int groups = 0;
        for (int holder : merged) {
            RealEntParts parts;
            meshEnt[1][at(holder)]->getRealEntParts(parts);
            for (const RealEntList& part : parts)
                for (const auto& pr : part)
                    if (pr.first >= 0) partEdges.insert(pr.first);
            for (const std::vector<int>& members : getPartBoundaryVtx(parts, edgVtx, mergeMap)) {
                if (members.size() < 2) continue;
                for (int v : members)
                    if (v >= 0) group.emplace(v, groups);
                ++groups;
            }
        }

        // A foreign edge may cross the collapsed face only between vertices of one group. With the
        // groups {4, 9} and {2, 6}, an edge from 4 to 9 passes, while one from 4 to 6 or to an
        // ungrouped vertex throws.
        for (int e : foreign) {
            const AdjSet& ends = row(edgVtxAdj, e, "checkCollapsedFaces (edge vertices)");
            if (ends.size() != 2)
                QN_THROW("Tavrel_assertion_failure", "Edge", e + 1, "checkCollapsedFaces: the edge has not two vertices.");
            const auto a = group.find(ends.begin()->first), b = group.find(std::next(ends.begin())->first);
            if (a == group.end() || b == group.end() || a->second != b->second)
                QN_THROW("Unsupported_operation_on_virtual_geometry", "Face", face + 1,
                         "Unsupported partitioning of collapsed face.");
        }

        for (const auto& item : row(facVtx, face, "checkCollapsedFaces (face vertices)")) {
            const int v = item.first;
            bool accepted = false;
            for (const auto& edge : row(vtxEdg, v, "checkCollapsedFaces (vertex edges)"))
                if (collapsedEdges.count(edge.first) || partEdges.count(edge.first)) accepted = true;
            // A vertex that touches neither a collapsed edge nor a merged one must come from
            // exactly one input vertex, and from the same input as the face. Otherwise another
            // input meets the face there.
            if (accepted) continue;
            const auto& vertexOwners = reverse[0][checked(v, reverse[0].size(), "checkCollapsedFaces (vertex)")];
            if (vertexOwners.size() != 1 || vertexOwners[0].first != input)
                QN_THROW("Unsupported_operation_on_virtual_geometry", "Face", face + 1,
                         "Unsupported intersection of collapsed face.");
        }
    }
}

// --- Kinds of real entities ---

void VirtualTopo::getEntKinds(int d, const std::vector<std::vector<int>>& components, KindMap& out) {
    TAVREL_ASSERT(d >= 0 && d <= sdim);
    out.clear();
    const VirtualEntList& list = meshEnt[at(d)];
    const int p = numPhysicsEnt[at(d)], m = getNEntMesh(d);
    RealEntList reals;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The kinds are 0 for physics, 1 for mesh control and 2 for ignored, so a smaller number
        // means a more significant entity.
        const int kind = static_cast<int>(i) < p ? 0 : static_cast<int>(i) < m ? 1 : 2;
        list[i]->getRealEnt(true, reals);
        // The list runs from kind 0 to kind 2 and emplace keeps the first entry, so a real entity
        // held by several virtual ones gets its smallest kind.
        for (const auto& pr : reals)
            if (pr.first != -1) out.emplace(pr.first, kind);
    }
    if (sdim == 3)
        for (const std::vector<int>& component : components) {
            // Members of an imprint component share the smallest kind among them. With kinds 2 and
            // 1 for two members and none for a third, all three get 1; if no member has a kind,
            // all get 2.
            int kind = 2;
            for (int r : component) {
                const auto it = out.find(r);
                if (it != out.end()) kind = std::min(kind, it->second);
            }
            for (int r : component) out[r] = kind;
        }
    // A vertex that merging maps to another one is no longer there for other entities to meet, so
    // its presence in the kinds throws. Target -1 and a vertex mapped to itself pass.
    if (d == 0) {
        copyFullMeshEnt();
        updateRealToVirtMap(0, true, false);
        qnvec::Vector<int> target;
        getMergedVtxMap(true, target);
        for (const auto& entry : out) {
            const int t = target[checked(entry.first, target.size(), "getEntKinds (vertex)")];
            if (t != -1 && t != entry.first)
                QN_THROW("Unsupported_operation_on_virtual_geometry", "Vertex", entry.first + 1,
                         "Intersection with merged (removed) vertex.");
        }
    } else if (d == 1) {
        copyFullMeshEnt();
        RealEdgPartMap parts;
        getRealEdgParts(parts);
        for (const auto& entry : out)
            if (parts.count(entry.first))
                QN_THROW("Unsupported_operation_on_virtual_geometry", "Edge", entry.first + 1,
                         "Intersection with merged (removed) edge.");
    }
}

// --- Domains that no input gave ---

void VirtualTopo::composeDomains(bool noInputs, const GeomReal& real, const InputEntityMaps& maps) {
    changed = true;
    // Without inputs there is one set of maps, and it applies to this topology itself. With
    // inputs, composeVirtTopo has already applied the maps to their copies.
    if (noInputs && !maps.empty()) applyEntityMaps(maps[0]);
    ++fullCompositions;

    const Geom& g = real.geomReal();
    const int nDom = g.getNumEnt(sdim);
    std::vector<std::set<int>> contributors(at(nDom));
    for (std::size_t i = 0; i < maps.size(); ++i) {
        if (at(sdim) >= maps[i].size()) continue;
        for (const RealEntList& images : maps[i][at(sdim)])
            for (const auto& image : images)
                contributors[checked(image.first, contributors.size(), "composeDomains (domain map)")].insert(
                    static_cast<int>(i));
    }
    // newOf numbers the domains without a contributor from 0, and domainOf leads back. If only
    // domains 2, 4 and 6 lack one, newOf[6] is 2 and domainOf[2] is 6.
    std::vector<int> newOf(at(nDom), -1), domainOf;
    for (int d = 0; d < nDom; ++d)
        if (contributors[at(d)].empty()) {
            newOf[at(d)] = static_cast<int>(domainOf.size());
            domainOf.push_back(d);
        }
    if (domainOf.empty()) return;
    const int nNew = static_cast<int>(domainOf.size());

    const std::shared_ptr<DomAdj> adj = g.getDomAdj();
    const AdjList& boundary = adj->getAdjForDimPair(sdim, sdim - 1, MergeVoids);
    const std::set<int>& collapsedBoundary = collapsedEnt[at(sdim - 2)];
    std::set<int>& collapsedDomains = collapsedEnt[at(sdim - 1)];
    // The rows of this adjacency are shifted by one against the domain numbers, hence d + 1.
    const auto boundaryOf = [&](int d) -> const AdjSet& { return row(boundary, d + 1, "composeDomains (boundary)"); };
    // An empty collection counts as collapsed, because no entity in it fails the test.
    const auto allCollapsed = [&](const auto& entities) {
        for (const auto& e : entities)
            if (!collapsedBoundary.count(e)) return false;
        return true;
    };

    // This first pass looks at single domains. The grouping further down can add domains that only
    // collapse together with their neighbours.
    for (int d : domainOf) {
        std::vector<int> entities;
        for (const auto& item : boundaryOf(d)) entities.push_back(item.first);
        if (allCollapsed(entities)) collapsedDomains.insert(d);
    }

    Array<int, 2> upDown;
    g.getUpDown(upDown, true);
    const int nBoundary = g.getNumEnt(sdim - 1);
    qnvec::Vector<std::pair<int, int>> pairs;
    const VirtualEntList& lower = meshEnt[at(sdim - 1)];
    RealEntList reals;
    // The loop starts at the mesh end, so it visits just the ignored boundaries. These do not
    // separate anything, and the domains on their two sides grow together.
    for (std::size_t i = at(getNEntMesh(sdim - 1)); i < lower.size(); ++i) {
        lower[i]->getAllRealEnt(false, reals);
        for (const auto& pr : reals) {
            if (pr.first == -1) continue;
            checked(pr.first, at(nBoundary), "composeDomains (ignored boundary)");
            int sides[2] = {upDown(0, pr.first), upDown(1, pr.first)};
            bool skip = false;
            // upDown counts domains from 1, with 0 for a side outside them. With newOf[4] = 1 and
            // newOf[6] = 2, sides 5 and 7 become the pair (2, 3). A side on a domain that an input
            // gave drops the boundary, since that domain already has its place in the topology.
            for (int& s : sides) {
                if (s == 0) continue;
                if (s < 1 || s > nDom || newOf[at(s - 1)] == -1) {
                    skip = true;
                    break;
                }
                s = newOf[at(s - 1)] + 1;
            }
            if (!skip) pairs.emplace_back(sides[0], sides[1]);
        }
    }

    const int nVoids = g.getNumFiniteVoids();
    qnvec::Vector<int> mapping;
    findDomainMapping(pairs, std::vector<bool>(at(nNew + 1), false), nVoids, nNew, mapping);
    // In mapping the new domains follow the finite voids and one more entry, so domain k is read
    // at nVoids + 1 + k.
    const auto numberOf = [&](int k) { return mapping[checked(nVoids + 1 + k, mapping.size(), "composeDomains")]; };
    std::map<int, std::vector<int>> groups;
    for (int k = 0; k < nNew; ++k) {
        const int number = numberOf(k);
        if (number > 0) groups[number].push_back(domainOf[at(k)]);
    }

    for (const auto& [number, members] : groups) {
        std::set<int> outer;
        // A boundary seen a second time is taken out again, which leaves the outer boundary of the
        // group: {1, 2, 3} and {3, 4} give {1, 2, 4}.
        for (int d : members)
            for (const auto& item : boundaryOf(d))
                if (!outer.insert(item.first).second) outer.erase(item.first);
        if (allCollapsed(outer)) collapsedDomains.insert(members.begin(), members.end());
    }

    // Each group yields one entity, made at its first member that is not collapsed. Domains whose
    // number is not positive get none.
    std::set<int> handled;
    for (int k = 0; k < nNew; ++k) {
        const int d = domainOf[at(k)];
        if (collapsedDomains.count(d)) continue;
        const int number = numberOf(k);
        if (number <= 0 || !handled.insert(number).second) continue;
        const std::vector<int>& members = groups[number];
        VirtualEntPtr entity;
        if (members.size() == 1) {
            entity = std::make_shared<RealEnt>(members[0]);
        } else {
            RealEntList list;
            for (int m : members) list.emplace_back(m, Forward);
            entity = std::make_shared<CompositeEnt>(list);
        }
        addEnt(sdim, entity, 0);
    }
}

// --- The composition ---

std::shared_ptr<GeomAssoc> VirtualTopo::composeVirtTopo(const std::vector<std::shared_ptr<VirtualTopo>>& inputs,
                                                        GeomRealCopyWrapper& real, bool group, bool imprint, bool,
                                                        const qnbase::Prop& outProp, InputEntityMaps& maps) {
    // The order is fixed: append the mapped inputs, cut merged edges, check collapsed faces, add
    // the missing domains, then create and split entities from low to high dimension, and clean up
    // at the end. maps is changed on the way if edges are cut.
    changed = true;
    const std::size_t n = inputs.size();
    if (n == 0 ? maps.size() != 1 : maps.size() != n)
        QN_THROW("Tavrel_assertion_failure", "Inputs", static_cast<int>(n),
                 "composeVirtTopo: the entity maps do not match the inputs.");
    // Topologies of another shape than their dimension would be indexed past their vectors.
    const auto wellShaped = [](const VirtualTopo& t) {
        const std::size_t n = static_cast<std::size_t>(t.sdim + 1);
        return (t.sdim == 2 || t.sdim == 3) && t.meshEnt.size() == n && t.numPhysicsEnt.size() == n &&
               t.numRealEnt.size() == n && t.realToVirt.size() == n && t.collapsedEnt.size() == n - 1;
    };
    TAVREL_ASSERT(wellShaped(*this));
    for (const auto& input : inputs) TAVREL_ASSERT(input && input->sdim == sdim && wellShaped(*input));

    for (std::size_t i = 0; i < n; ++i) {
        // A copy is renumbered, so the input keeps its own numbering. partitionMergedEdges still
        // needs that, since it looks up the original edges through maps.
        VirtualTopo copy(*inputs[i]);
        copy.applyEntityMaps(maps[i]);
        appendTopo(copy);
    }
    updateNumRealEnt(real.geomReal());

    std::shared_ptr<GeomAssoc> assoc;
    if (sdim == 3) {
        assoc = partitionMergedEdges(inputs, real, maps);
        if (n > 0) {
            ReverseMaps reverse;
            // The reverse maps are built only now because partitionMergedEdges may have replaced
            // edge images in maps and raised the counts they are sized by.
            buildReverseMaps(maps, reverse);
            checkCollapsedFaces(*real.geomReal().geomReal().getDomAdj(), reverse);
        }
    } else {
        assoc = GeomAssoc::createIdentity(countsOf(numRealEnt), false);
    }

    composeDomains(n == 0, real.geomReal(), maps);

    CompIx compIx(at(sdim));
    CompEnts compEnts(at(sdim));
    if (group) {
        // Grouping without imprinting lets the parts keep their entities as they are, so none of
        // the splitting below is run.
        if (!imprint) return assoc;
        for (int k = 0; k < sdim; ++k) {
            getImprintComponents(k, numRealEnt[at(k)], outProp, compIx[at(k)], compEnts[at(k)]);
            if (k + 1 < sdim) addImprintedEnt(k, real.geomReal(), compIx, compEnts[at(k)]);
        }
    }
    // The steps below look for what the inputs did to each other, so without inputs the
    // composition is complete here.
    if (n == 0) return assoc;

    // The entities the operation created, split or made coincide. Each step reads the
    // physics list as the full mesh list up to its ignored tail.
    const std::shared_ptr<DomAdj> adjPtr = real.geomReal().geomReal().getDomAdj();
    // adjPtr stays in scope so that this reference holds through all the steps below. It is taken
    // after the partitioning, which can add edges and vertices.
    const DomAdj& adj = *adjPtr;
    Array<int, 2> edgVtx;
    real.geomReal().geomReal().getEdgVtx(edgVtx);
    static const std::vector<std::vector<int>> noComponents;
    static const qnvec::Vector<int> noIndices;
    const auto components = [&](int k) -> const std::vector<std::vector<int>>& {
        return at(k) < compEnts.size() ? compEnts[at(k)] : noComponents;
    };
    std::vector<KindMap> kinds(3);
    KindMap &vertexKinds = kinds[0], &edgeKinds = kinds[1], &faceKinds = kinds[2];
    if (sdim == 3) {
        // Each kind map is read before the steps that use it and after those that add entities of
        // its dimension: intersection edges come before the edge kinds, and new vertices before
        // the vertex kinds.
        getEntKinds(2, noComponents, faceKinds);
        copyFullMeshEnt();
        if (!group) addIntersectionEdges(adj, maps);
    }
    getEntKinds(1, components(1), edgeKinds);
    copyFullMeshEnt();
    addNewVertices(adj, maps, edgeKinds, faceKinds);
    getEntKinds(0, components(0), vertexKinds);
    copyFullMeshEnt();
    splitEdgesAtVertices(vertexKinds, edgVtx);

    // Ignored entities do not divide anything, so only those of kind 0 or 1 are passed on to split
    // faces and domains.
    const auto notIgnored = [](const KindMap& k) {
        std::set<int> out;
        for (const auto& [r, kind] : k)
            if (kind != 2) out.insert(r);
        return out;
    };
    copyFullMeshEnt();
    splitEntAtBoundary(2, notIgnored(edgeKinds), adj);
    if (sdim == 3) {
        copyFullMeshEnt();
        splitEntAtBoundary(3, notIgnored(faceKinds), adj);
        if (!group) {
            copyFullMeshEnt();
            unignoreNonManifoldEdges(adj, faceKinds, edgeKinds);
        }
    }
    copyFullMeshEnt();
    promoteVertices(adj, edgVtx, edgeKinds, faceKinds, maps);
    copyFullMeshEnt();
    splitIgnoredEdges(adj, edgVtx, faceKinds, compIx.size() > 1 ? compIx[1] : noIndices, components(1));
    if (sdim == 3) {
        copyFullMeshEnt();
        splitIgnoredFaces(adj);
        std::map<int, int> vertexGroups;
        copyFullMeshEnt();
        mergeVerticesOfMergedEdges(vertexGroups, edgVtx);
        // Collapsing edges depends on the vertex groups filled just before, and is left out when
        // no vertices were merged.
        if (!vertexGroups.empty()) {
            copyFullMeshEnt();
            collapseEdgesAtMergedVtx(edgVtx, vertexGroups);
        }
    }
    copyFullMeshEnt();
    std::vector<qnvec::Vector<int>> oldToNew;
    removeLostEnt(oldToNew);
    copyFullMeshEnt();
    removeOverlappingEnt();
    // kinds is keyed by real entities, so it still fits after the removals above, which change the
    // lists of virtual entities.
    if (group) {
        copyFullMeshEnt();
        promoteImprintedEnt(kinds, compIx, compEnts, adj, edgVtx);
    }
    copyFullMeshEnt();
    return assoc;
}

} // namespace qngeom
