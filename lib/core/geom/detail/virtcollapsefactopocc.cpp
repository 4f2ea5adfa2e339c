// The planners of face collapses, collapse components and their partition points, and the edge
// splits that line the chains of a component up.
#include "virtcollapsefactopo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "concomp.h"
#include "dvec.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3.h"
#include "geom3virtual.h"
#include "geomreal.h"
#include "hashutil.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "virtualtopo.h"

#undef QN_SRC
#define QN_SRC (std::string("virtcollapsefactopo"))

namespace qngeom {

namespace {

constexpr double kSampleFractions[3] = {0.2717, 0.4863, 0.7352};

std::size_t at(int i) { return static_cast<std::size_t>(i); }

std::set<int> faceNumbers(const std::vector<int>& faces) {
    std::set<int> out;
    for (int f : faces) out.insert(f + 1);
    return out;
}

// The two end vertices of an edge in the (1, 0) list: a closed edge at one vertex gives it twice;
// an edge without vertex items answers false.
bool edgeEnds(const AdjList& edgVtx, int edge, int& a, int& b) {
    const AdjSet& items = edgVtx[at(edge)];
    if (items.size() == 2) {
        a = items[0].first;
        b = items[1].first;
        return true;
    }
    if (items.size() == 1 && items[0].second == 2) {
        a = b = items[0].first;
        return true;
    }
    return false;
}

double edgeLength(const Geom3& geom, int edge) {
    const std::shared_ptr<EdgePolygon>& polygon = geom.getEdgePolygon(edge, false);
    if (!polygon) return 0.0;
    polygon->checkError();
    return polygon->getTotArcLen();
}

// The point of a chain at the fraction of its length: on the edge whose parameter interval holds
// it (the first vertex parameter not below it ends that edge).
qnvec::DVec3 chainPoint(const Geom3& geom, const EdgeChain& chain, const std::vector<double>& params, double fraction) {
    std::size_t k = 1;
    while (k + 1 < params.size() && params[k] < fraction) ++k;
    const double lo = params[k - 1], hi = params[k];
    double local = hi > lo ? (fraction - lo) / (hi - lo) : 0.0;
    local = std::clamp(local, 0.0, 1.0);
    const auto& [edge, dir] = chain[k - 1];
    if (dir != Forward) local = 1.0 - local;
    const std::shared_ptr<EdgePolygon>& polygon = geom.getEdgePolygon(edge, false);
    TAVREL_ASSERT(polygon);
    const double s = local * polygon->getTotArcLen();
    qnvec::DVec3 p;
    polygon->edgeChainEval(1, &s, 0, &p, nullptr, nullptr, nullptr);
    return p;
}

// The largest distance between the points of two chains at the three sample fractions.
double sampleDistance(const Geom3& geom, const EdgeChain& c1, const std::vector<double>& p1, const EdgeChain& c2,
                      const std::vector<double>& p2) {
    double n = 0.0;
    for (double f : kSampleFractions)
        n = std::max(n, (chainPoint(geom, c1, p1, f) - chainPoint(geom, c2, p2, f)).norm());
    return n;
}

// Cumulative edge lengths of a chain divided by its length; lengths[k] the length of edge k.
double chainPositions(const Geom3& geom, const EdgeChain& chain, std::vector<double>& params,
                      std::vector<double>& lengths) {
    params.assign(1, 0.0);
    lengths.clear();
    double total = 0.0;
    for (const auto& [edge, dir] : chain) {
        const double l = edgeLength(geom, edge);
        lengths.push_back(l);
        total += l;
        params.push_back(total);
    }
    if (total > 0.0)
        for (double& p : params) p /= total;
    return total;
}

void lowerWeight(std::map<int, double>& weights, int key, double w) {
    auto [it, inserted] = weights.emplace(key, w);
    if (!inserted && w < it->second) it->second = w;
}

} // namespace

// --- Planning ---

void getFaceEdgeSet(int face, const DomAdj& adj, std::set<int>& edges) {
    for (const AdjItem& item : adj.getAdjForDimPair(2, 1, MergeVoids)[at(face)]) edges.insert(item.first);
}

void findFacesClosingEdges(const std::map<int, std::vector<int>>& capFaces, const DomAdj& adj, bool throwOnClose,
                           std::set<int>& faces) {
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    const int numVtx = adj.getNumEnt(0), numEdg = adj.getNumEnt(1);
    qnvec::Vector<std::pair<int, int>> pairs;
    pairs.reserve(capFaces.size());
    for (const auto& entry : capFaces) {
        int a = -1, b = -1;
        TAVREL_ASSERT(edgeEnds(edgVtx, entry.first, a, b));
        pairs.emplace_back(a, b);
    }
    qnvec::Vector<int> comp;
    conComp(comp, numVtx, pairs, true);

    std::vector<int> remembered;
    auto cap = capFaces.begin();
    for (int e = 0; e < numEdg; ++e) {
        while (cap != capFaces.end() && cap->first < e) ++cap;
        if (cap != capFaces.end() && cap->first == e) continue;
        const AdjSet& items = edgVtx[at(e)];
        // An edge that is closed already (one vertex at both ends, or none) cannot become so.
        if (items.size() < 2) continue;
        const int a = items[0].first, b = items[1].first;
        if (a == b || comp[at(a)] != comp[at(b)]) continue;
        if (throwOnClose) QN_THROW("Failed_to_collapse_face", "Edge", e + 1, "Edge becomes closed.");
        remembered.push_back(a);
    }
    if (remembered.empty()) return;

    std::set<int> edges;
    for (const auto& entry : capFaces) edges.insert(edges.end(), entry.first);
    std::map<int, int> edgeComp;
    const int n = adj.getAdjConComp(1, edges, edgeComp, std::vector<std::vector<int>>{std::vector<int>(at(numVtx), 1)});
    qnvec::TvBoolVector marked(at(n) + 1, false);
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, MergeVoids);
    for (int v : remembered)
        for (const AdjItem& item : vtxEdg[at(v)]) {
            const auto it = edgeComp.find(item.first);
            if (it != edgeComp.end()) marked.set(at(it->second));
        }
    for (const auto& [edge, list] : capFaces) {
        const auto it = edgeComp.find(edge);
        TAVREL_ASSERT(it != edgeComp.end());
        if (marked(at(it->second))) faces.insert(list.begin(), list.end());
    }
}

void VirtCollapseFacTopo::planCollapse(const std::vector<int>& keepEdges, const std::vector<int>& removeEdges,
                                       const Geom3Virtual& geom, const VirtualTopo& topo, const DomAdj& adj,
                                       const DomAdj& adjFull, CollapsePlanList& plans) {
    for (const std::vector<int>* list : {&keepEdges, &removeEdges})
        for (int e : *list)
            if (topo.isAdjToMeshControlEnt(1, e, adj, adjFull))
                QN_THROW("Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities",
                         "Edge", e + 1);
    const std::set<int> keep(keepEdges.begin(), keepEdges.end()), remove(removeEdges.begin(), removeEdges.end());
    std::set<int> all = keep;
    all.insert(remove.begin(), remove.end());
    if (all.size() < keep.size() + remove.size()) QN_THROW("Edge_selected_to_be_both_kept_and_removed");

    const AdjList& edgFac = adj.getAdjForDimPair(1, 2, MergeVoids);
    std::set<int> keepFaces, candidates;
    for (int e : keep)
        for (const AdjItem& item : edgFac[at(e)]) keepFaces.insert(item.first);
    for (int e : remove)
        for (const AdjItem& item : edgFac[at(e)])
            if (keepFaces.count(item.first)) candidates.insert(item.first);

    const std::vector<int> faces(candidates.begin(), candidates.end());
    std::vector<std::set<int>> edgeSets(faces.size());
    std::map<int, const std::set<int>*> edgesOf;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        getFaceEdgeSet(faces[i], adj, edgeSets[i]);
        edgesOf[faces[i]] = &edgeSets[i];
    }
    std::vector<std::shared_ptr<FaceCollData>> data;
    buildFaceCollData(faces, keep, remove, edgeSets, geom, topo, adj, adjFull, false, true, data);

    CollapsePlanList made;
    std::map<int, std::vector<int>> capFaces;
    for (const std::shared_ptr<FaceCollData>& d : data) {
        const std::set<int>& faceEdges = *edgesOf.at(d->face);
        for (int e : all)
            if (!faceEdges.count(e))
                QN_THROW("This_type_of_multiple_face_collapse_is_not_supported_by_this_operation_Use_the_Collapse_Faces_operation_instead",
                         "Face", std::set<int>{d->face + 1});
        CollapsePlanPtr plan = d->makePlan(geom, adj, adjFull);
        const auto edg = std::dynamic_pointer_cast<VirtCollapseFacTopoEdg>(plan);
        TAVREL_ASSERT(edg);
        for (const EdgeChain* c : {&edg->startCapEdges, &edg->endCapEdges})
            for (const auto& item : *c) capFaces[item.first].push_back(d->face);
        made.push_back(std::move(plan));
    }
    std::set<int> closing;
    findFacesClosingEdges(capFaces, adj, true, closing);
    plans.insert(plans.end(), made.begin(), made.end());
}

void VirtCollapseFacTopo::planCollapseTol(const std::vector<int>& faces, bool force, const Geom3Virtual& geom,
                                          const VirtualTopo& topo, const DomAdj& adj, const DomAdj& adjFull,
                                          double& tol, CollapsePlanList& plans, std::vector<int>& postponed) {
    if (tol < 0) tol = 0.001 * geom.getMaxDist(GeomMesh::BOX1);
    std::vector<std::set<int>> edgeSets(faces.size());
    std::map<int, const std::set<int>*> edgesOf;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        getFaceEdgeSet(faces[i], adj, edgeSets[i]);
        edgesOf.emplace(faces[i], &edgeSets[i]);
    }
    std::vector<std::shared_ptr<FaceCollData>> data;
    buildFaceCollData(faces, {}, {}, edgeSets, geom, topo, adj, adjFull, false, true, data);

    std::set<int> usedAB, later;
    std::map<int, std::vector<int>> capFaces;
    CollapsePlanList made;
    std::vector<int> vertices;
    for (const std::shared_ptr<FaceCollData>& d : data) {
        const int f = d->face;
        if (!d->decide(geom, adj, *edgesOf.at(f), tol, force, vertices)) continue;
        if (!capFaces.empty())
            for (const std::set<int>* s : {&d->edgesA, &d->edgesB})
                for (int e : *s) {
                    const auto it = capFaces.find(e);
                    if (it != capFaces.end()) later.insert(it->second.begin(), it->second.end());
                }
        if (!usedAB.empty() &&
            std::any_of(d->edgesC.begin(), d->edgesC.end(), [&](int e) { return usedAB.count(e) != 0; })) {
            later.insert(f);
            continue;
        }
        usedAB.insert(d->edgesA.begin(), d->edgesA.end());
        usedAB.insert(d->edgesB.begin(), d->edgesB.end());
        for (int e : d->edgesC) capFaces[e].push_back(f);
        made.push_back(d->makePlan(geom, adj, adjFull));
    }
    if (!later.empty())
        for (auto it = capFaces.begin(); it != capFaces.end();) {
            std::vector<int>& list = it->second;
            list.erase(std::remove_if(list.begin(), list.end(), [&](int f) { return later.count(f) != 0; }), list.end());
            it = list.empty() ? capFaces.erase(it) : std::next(it);
        }
    const std::vector<int> deferred(later.begin(), later.end());
    std::set<int> dropped = later;
    findFacesClosingEdges(capFaces, adj, force, dropped);
    if (!dropped.empty())
        made.erase(std::remove_if(made.begin(), made.end(),
                                  [&](const CollapsePlanPtr& p) { return dropped.count(p->face) != 0; }),
                   made.end());
    plans.insert(plans.end(), made.begin(), made.end());
    postponed.insert(postponed.end(), deferred.begin(), deferred.end());
}

// --- Collapse components ---

VirtCollapseFacTopoCC::VirtCollapseFacTopoCC(const Geom3Virtual& geom, const CollapsePlanList& plans,
                                             const std::vector<int>& planIndices) {
    std::set<int> used;
    for (int index : planIndices) {
        TAVREL_ASSERT(index >= 0 && at(index) < plans.size());
        const auto plan = std::dynamic_pointer_cast<VirtCollapseFacTopoEdg>(plans[at(index)]);
        TAVREL_ASSERT(plan);
        faces.push_back(plan->face);
        for (int c = 0; c < 2; ++c) {
            const EdgeChain& chain = c == 0 ? plan->chain1Edges : plan->chain2Edges;
            const std::vector<int>& verts = c == 0 ? plan->chain1Vertices : plan->chain2Vertices;
            if (chain.empty()) QN_THROW("Internal_geometry_error", "Face", std::set<int>{plan->face + 1});
            if (used.count(chain.front().first)) continue;
            TAVREL_ASSERT(verts.size() == chain.size() + 1);
            const bool isClosed = verts.front() == verts.back();
            if (edgeChains.empty())
                closed = isClosed;
            else if (c == 0)
                TAVREL_ASSERT(isClosed == closed);
            EdgeChain e = chain;
            std::vector<int> v = verts;
            if (!isClosed && !vertexChains.empty() && v.front() != vertexChains.front().front())
                DomAdj::reverseOrdering(e, v);
            for (const auto& item : e)
                if (!used.insert(item.first).second)
                    QN_THROW("Internal_geometry_error", "Face", std::set<int>{plan->face + 1});
            edgeChains.push_back(std::move(e));
            vertexChains.push_back(std::move(v));
            chainWeights.push_back(c == 0 ? plan->chain1Weight : plan->chain2Weight);
        }
    }
    for (const std::vector<int>& v : vertexChains) TAVREL_ASSERT((v.front() == v.back()) == closed);
    TAVREL_ASSERT(!edgeChains.empty());

    double lmin = std::numeric_limits<double>::infinity(), h = 0.0;
    std::vector<double> lengths;
    for (const EdgeChain& chain : edgeChains) {
        chainParams.emplace_back();
        const double len = chainPositions(geom, chain, chainParams.back(), lengths);
        // A chain without length has no positions to match along it.
        if (!(len > 0.0)) QN_THROW("Internal_geometry_error", "Face", faceNumbers(faces));
        chainLengths.push_back(len);
        for (double l : lengths) lmin = std::min(lmin, l);
        h = std::max(h, len);
    }
    const double n = sampleDistance(geom, edgeChains.front(), chainParams.front(), edgeChains.back(),
                                    chainParams.back());
    relTol = std::min(0.25, std::min(0.32 * lmin, n) / h);
    absTol = relTol * h;
}

std::pair<int, int> VirtCollapseFacTopoCC::getChainEnds() const {
    TAVREL_ASSERT(!vertexChains.empty() && !vertexChains.front().empty());
    return {vertexChains.front().front(), vertexChains.front().back()};
}

bool VirtCollapseFacTopoCC::propagate(const Geom3Virtual&, PartitionPointMap& partitionPoints) const {
    const double tol = 1.75 * relTol;
    // d1 = 0 is within any tolerance: with tol 0, positions match only where they coincide.
    const auto within = [tol](double d) { return d < tol || d == 0.0; };
    const std::size_t numChains = edgeChains.size();

    std::vector<std::set<int>> recordVertices(numChains);
    for (std::size_t i = 0; i < numChains; ++i)
        for (const auto& item : edgeChains[i]) {
            const auto it = partitionPoints.find(item.first);
            if (it == partitionPoints.end()) continue;
            for (const PartitionPointRecord& r : it->second) recordVertices[i].insert(r.vertices.begin(), r.vertices.end());
        }

    struct Entry {
        double pos;
        int id;
    };
    std::vector<Entry> merged{{0.0, 0}, {1.0, 1}};
    std::vector<std::vector<int>> groups(2);
    const auto newId = [&](std::vector<Entry>::iterator where, double p) {
        const int id = static_cast<int>(groups.size());
        merged.insert(where, Entry{p, id});
        groups.emplace_back();
        return id;
    };
    const auto around = [&](double p) {
        const auto next = std::upper_bound(merged.begin(), merged.end(), p,
                                           [](double x, const Entry& e) { return x < e.pos; });
        TAVREL_ASSERT(next != merged.begin());
        TAVREL_ASSERT(next != merged.end());
        return next;
    };

    std::vector<std::vector<int>> vertexIds(numChains);
    // Per chain and chain edge, the ids its existing records took, in the chain's direction.
    std::vector<std::vector<std::vector<int>>> recordIds(numChains);
    for (std::size_t i = 0; i < numChains; ++i) {
        const std::vector<int>& verts = vertexChains[i];
        const std::vector<double>& params = chainParams[i];
        std::vector<int>& ids = vertexIds[i];
        ids.assign(verts.size(), 0);
        ids.back() = 1;
        for (std::size_t k = 1; k + 1 < verts.size(); ++k) {
            if (!closed) TAVREL_ASSERT(!recordVertices[i].count(verts[k]));
            const double p = params[k];
            const auto next = around(p);
            const auto prev = std::prev(next);
            const double d1 = p - prev->pos, d2 = next->pos - p;
            int id;
            if (d1 < d2 && within(d1) && prev->id != ids[k - 1])
                id = prev->id;
            else if (d2 < tol)
                id = next->id;
            else
                id = newId(next, p);
            ids[k] = id;
            groups[at(id)].push_back(verts[k]);
        }
        recordIds[i].resize(edgeChains[i].size());
        for (std::size_t j = 0; j < edgeChains[i].size(); ++j) {
            const auto& [edge, dir] = edgeChains[i][j];
            const auto it = partitionPoints.find(edge);
            if (it == partitionPoints.end()) continue;
            std::vector<PartitionPointRecord> records = it->second;
            if (dir != Forward) {
                std::reverse(records.begin(), records.end());
                for (PartitionPointRecord& r : records) r.param = 1.0 - r.param;
            }
            std::vector<int>& taken = recordIds[i][j];
            int before = ids[j];
            for (std::size_t r = 0; r < records.size(); ++r) {
                const double s = params[j] + records[r].param * (params[j + 1] - params[j]);
                const auto next = around(s);
                const auto prev = std::prev(next);
                const double d1 = s - prev->pos, d2 = next->pos - s;
                int id;
                if (d1 < d2 && within(d1) && prev->id != before)
                    id = prev->id;
                else if (d2 >= tol || (r + 1 < records.size() && records[r + 1].param - records[r].param <= d2) ||
                         next->id == ids[j + 1])
                    id = newId(next, s);
                else
                    id = next->id;
                if (std::find(taken.begin(), taken.end(), id) != taken.end())
                    QN_THROW("Internal_geometry_error", "Face", faceNumbers(faces));
                taken.push_back(id);
                groups[at(id)].insert(groups[at(id)].end(), records[r].vertices.begin(), records[r].vertices.end());
                before = id;
            }
        }
    }

    std::vector<int> rank(groups.size());
    for (std::size_t k = 0; k < merged.size(); ++k) rank[at(merged[k].id)] = static_cast<int>(k);

    bool changed = false;
    for (std::size_t i = 0; i < numChains; ++i) {
        const std::vector<int>& verts = vertexChains[i];
        const std::set<int> own(verts.begin(), verts.end());
        const auto skipped = [&](int id) {
            if (closed) return false;
            for (int v : groups[at(id)])
                if (own.count(v) || recordVertices[i].count(v)) return true;
            return false;
        };
        for (std::size_t j = 0; j < edgeChains[i].size(); ++j) {
            // Plain locals: the record lambda below reads the direction.
            const int edge = edgeChains[i][j].first;
            const bool along = edgeChains[i][j].second == Forward;
            const int a = rank[at(vertexIds[i][j])], b = rank[at(vertexIds[i][j + 1])];
            TAVREL_ASSERT(b > a);
            const int n = b - a - 1;
            if (n == 0) continue;
            const double pa = merged[at(a)].pos, pb = merged[at(b)].pos;
            const auto recordAt = [&](int k) {
                PartitionPointRecord r;
                r.param = (merged[at(k)].pos - pa) / (pb - pa);
                if (!along) r.param = 1.0 - r.param;
                r.vertices = groups[at(merged[at(k)].id)];
                return r;
            };
            const auto it = partitionPoints.find(edge);
            std::vector<PartitionPointRecord> out;
            if (it == partitionPoints.end()) {
                for (int k = a + 1; k < b; ++k)
                    if (!skipped(merged[at(k)].id)) out.push_back(recordAt(k));
                if (out.empty()) continue;
            } else {
                std::vector<PartitionPointRecord> existing = it->second;
                const int c = static_cast<int>(existing.size());
                TAVREL_ASSERT(n >= c);
                if (n == c) continue;
                if (!along) std::reverse(existing.begin(), existing.end());
                const std::vector<int>& taken = recordIds[i][j];
                TAVREL_ASSERT(taken.size() == existing.size());
                std::size_t q = 0;
                bool added = false;
                for (int k = a + 1; k < b; ++k) {
                    if (q < existing.size() && rank[at(taken[q])] == k) {
                        out.push_back(existing[q++]);
                        continue;
                    }
                    TAVREL_ASSERT(q >= existing.size() || rank[at(taken[q])] > k);
                    if (skipped(merged[at(k)].id)) continue;
                    out.push_back(recordAt(k));
                    added = true;
                }
                TAVREL_ASSERT(q == existing.size());
                if (!added) continue;
            }
            if (!along) std::reverse(out.begin(), out.end());
            partitionPoints[edge] = std::move(out);
            changed = true;
        }
    }
    return changed;
}

// --- Edge splits ---

bool partitionEdgesForCollapse(const VirtCollapseFacTopoCC& cc, const PartitionPointMap& partitionPoints,
                               Geom3Virtual& geom, GeomRealCopyWrapper& wrapper, EdgePartitionMap& partitions,
                               std::vector<std::pair<int, int>>& vertexPairs,
                               std::vector<std::pair<int, int>>& edgePairs, std::map<int, double>& vertexWeights,
                               std::map<int, double>& edgeWeights, std::vector<int>& newEdgeToOld) {
    std::vector<int> counts;
    geom.getNEntPhysics(counts);
    int nextVtx = counts[0], nextEdg = counts[1];
    bool split = false;
    std::vector<std::vector<int>> newVertices;
    std::vector<EdgeChain> newEdges;
    const auto append = [](const EdgePartitionInfo& info, Direction dir, std::vector<int>& verts, EdgeChain& edges) {
        if (dir == Forward) {
            verts.insert(verts.end(), info.vertices.begin(), info.vertices.end());
            edges.insert(edges.end(), info.edges.begin(), info.edges.end());
        } else {
            verts.insert(verts.end(), info.vertices.rbegin(), info.vertices.rend());
            for (auto it = info.edges.rbegin(); it != info.edges.rend(); ++it) edges.emplace_back(it->first, Reverse);
        }
    };
    for (std::size_t c = 0; c < cc.edgeChains.size(); ++c) {
        const double x = cc.chainWeights[c];
        const std::vector<int>& chainVerts = cc.vertexChains[c];
        std::vector<int> verts{chainVerts.front()};
        EdgeChain edges;
        for (std::size_t t = 0; t < cc.edgeChains[c].size(); ++t) {
            const auto [e, dir] = cc.edgeChains[c][t];
            const auto points = partitionPoints.find(e);
            if (points == partitionPoints.end()) {
                edges.emplace_back(e, dir);
                verts.push_back(chainVerts[t + 1]);
                lowerWeight(edgeWeights, e, x);
                continue;
            }
            auto known = partitions.find(e);
            if (known == partitions.end()) {
                std::vector<double> params;
                for (const PartitionPointRecord& r : points->second) params.push_back(r.param);
                const int k = static_cast<int>(params.size());
                qnvec::Vector<int> vtxMap, edgMap;
                geom.partitionEdgeFromParam(e, params, false, wrapper, vtxMap, edgMap, cc.absTol / 2);
                std::vector<int> after;
                geom.getNEntPhysics(after);
                // The caller pairs entities by these numbers: a split numbered otherwise is refused.
                if (after[0] != nextVtx + k || after[1] != nextEdg + k)
                    QN_THROW("Internal_geometry_error", "Edge", e + 1,
                             "The split's new vertices and edges are not numbered as predicted.");
                newEdgeToOld.insert(newEdgeToOld.end(), at(k), e);
                auto info = std::make_shared<EdgePartitionInfo>();
                info->edges.emplace_back(e, Forward);
                for (int m = 0; m < k; ++m) {
                    info->edges.emplace_back(nextEdg + m, Forward);
                    info->vertices.push_back(nextVtx + m);
                }
                TAVREL_ASSERT(info->edges.size() == at(k) + 1);
                nextEdg += k;
                nextVtx += k;
                known = partitions.emplace(e, info).first;
                split = true;
            }
            const EdgePartitionInfo& info = *known->second;
            TAVREL_ASSERT(info.edges.size() == info.vertices.size() + 1);
            for (const auto& piece : info.edges) lowerWeight(edgeWeights, piece.first, x);
            append(info, dir, verts, edges);
            verts.push_back(chainVerts[t + 1]);
        }
        const bool isClosed = chainVerts.front() == chainVerts.back();
        for (std::size_t k = isClosed ? 0 : 1; k + 1 < verts.size(); ++k) lowerWeight(vertexWeights, verts[k], x);
        newVertices.push_back(std::move(verts));
        newEdges.push_back(std::move(edges));
    }

    if (newVertices.size() > 1) {
        const std::vector<int>& first = newVertices.front();
        const EdgeChain& firstEdges = newEdges.front();
        for (std::size_t i = 1; i < newVertices.size(); ++i) {
            const std::vector<int>& v = newVertices[i];
            TAVREL_ASSERT(v.size() == first.size());
            for (std::size_t j = 1; j + 1 < v.size(); ++j) vertexPairs.emplace_back(first[j], v[j]);
            if (v.front() == v.back() && v.front() != first.front()) vertexPairs.emplace_back(first.front(), v.front());
            TAVREL_ASSERT(newEdges[i].size() + 1 == v.size());
            for (std::size_t j = 0; j < newEdges[i].size(); ++j)
                edgePairs.emplace_back(firstEdges[j].first, newEdges[i][j].first);
        }
    }
    return split;
}

double matchChainParameters(const Geom3& geom3, const std::vector<EdgeChain>& chains, std::vector<double>& mergedParams,
                            std::vector<std::vector<double>>& chainParams,
                            std::vector<std::vector<int>>& chainIndices) {
    const std::size_t numChains = chains.size();
    chainParams.assign(numChains, {});
    chainIndices.assign(numChains, {});
    mergedParams.clear();
    if (numChains == 0) return 0.0;

    double lmin = std::numeric_limits<double>::infinity(), sum = 0.0;
    std::vector<double> lengths;
    std::size_t inner = 0;
    for (std::size_t i = 0; i < numChains; ++i) {
        TAVREL_ASSERT(!chains[i].empty());
        sum += chainPositions(geom3, chains[i], chainParams[i], lengths);
        for (double l : lengths) lmin = std::min(lmin, l);
        inner += chains[i].size() - 1;
    }
    const double mean = sum / static_cast<double>(numChains);
    double q = 0.0;
    if (mean > 0.0) {
        const double n = sampleDistance(geom3, chains.front(), chainParams.front(), chains.back(), chainParams.back());
        q = std::min(0.25, std::min(0.32 * lmin, n) / mean);
    }

    std::vector<std::size_t> order(numChains);
    for (std::size_t i = 0; i < numChains; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return chains[a].size() < chains[b].size(); });
    const std::size_t longest = order.back();
    bool singleOthers = true;
    for (std::size_t i = 0; i < numChains; ++i)
        if (i != longest && chains[i].size() != 1) singleOthers = false;
    if (singleOthers) {
        mergedParams = chainParams[longest];
        const int last = static_cast<int>(mergedParams.size()) - 1;
        for (std::size_t i = 0; i < numChains; ++i) {
            if (i == longest) {
                chainIndices[i].resize(mergedParams.size());
                for (int k = 0; k <= last; ++k) chainIndices[i][at(k)] = k;
            } else {
                chainIndices[i] = {0, last};
            }
        }
        return q * mean;
    }

    // Ids from 1 in order of first appearance; positions[id] is the id's position.
    std::vector<double> positions{0.0};
    std::vector<std::vector<int>> ids(numChains);
    const auto assign = [&](auto&& lookup) {
        for (std::size_t i : order) {
            const std::vector<double>& p = chainParams[i];
            std::vector<int>& chainIds = ids[i];
            chainIds.assign(p.size(), 0);
            for (std::size_t k = 1; k + 1 < p.size(); ++k) {
                const int id = lookup(p[k]);
                TAVREL_ASSERT(chainIds[k - 1] != id);
                chainIds[k] = id;
            }
        }
    };
    if (q > 0.0) {
        CoordHashMap grid(1, 1.0, static_cast<unsigned>(inner), false, 2.0 * q, 0.49);
        assign([&](double p) {
            const auto [value, fresh] = grid.insert(&p, static_cast<int>(positions.size()), true);
            if (fresh) positions.push_back(p);
            return *value;
        });
    } else {
        // Without a tolerance positions match only where they are equal.
        std::map<double, int> exact;
        assign([&](double p) {
            const auto [it, fresh] = exact.emplace(p, static_cast<int>(positions.size()));
            if (fresh) positions.push_back(p);
            return it->second;
        });
    }
    const int endId = static_cast<int>(positions.size());
    positions.push_back(1.0);

    std::vector<int> byPosition(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) byPosition[k] = static_cast<int>(k);
    std::stable_sort(byPosition.begin() + 1, byPosition.end() - 1,
                     [&](int a, int b) { return positions[at(a)] < positions[at(b)]; });
    std::vector<int> rank(positions.size());
    mergedParams.resize(positions.size());
    for (std::size_t k = 0; k < byPosition.size(); ++k) {
        rank[at(byPosition[k])] = static_cast<int>(k);
        mergedParams[k] = positions[at(byPosition[k])];
    }
    for (std::size_t i = 0; i < numChains; ++i) {
        std::vector<int>& out = chainIndices[i];
        out.resize(ids[i].size());
        for (std::size_t k = 0; k < ids[i].size(); ++k) out[k] = rank[at(ids[i][k])];
        out.front() = 0;
        out.back() = rank[at(endId)];
    }
    return q * mean;
}

void getCollapseEdgeChains(const EdgeChain& edgeGroup, GeomRealCopyWrapper& wrapper, VirtualTopo& topo) {
    TAVREL_ASSERT(!edgeGroup.empty() && edgeGroup.front().second == Forward);
    std::vector<EdgeChain> chains(edgeGroup.size());
    for (std::size_t i = 0; i < edgeGroup.size(); ++i) {
        RealEntList reals;
        topo.getRealEnt(1, edgeGroup[i].first, reals, false);
        if (edgeGroup[i].second != Forward) {
            std::reverse(reals.begin(), reals.end());
            for (auto& r : reals) r.second = r.second == Forward ? Reverse : Forward;
        }
        chains[i].assign(reals.begin(), reals.end());
    }
    std::vector<double> merged;
    std::vector<std::vector<double>> params;
    std::vector<std::vector<int>> indices;
    matchChainParameters(geom3_cast(wrapper.geomReal().geomReal()), chains, merged, params, indices);
    if (merged.size() <= 2) return;

    for (std::size_t i = 0; i < edgeGroup.size(); ++i) {
        RealSplitMap records;
        const std::vector<int>& idx = indices[i];
        for (std::size_t t = 0; t < chains[i].size(); ++t) {
            const int from = idx[t], to = idx[t + 1];
            if (to <= from + 1) continue;
            const double start = params[i][t], end = params[i][t + 1];
            std::vector<double> local;
            for (int k = from + 1; k < to; ++k) {
                const double u = (merged[at(k)] - start) / (end - start);
                local.push_back(chains[i][t].second == Forward ? u : 1.0 - u);
            }
            std::sort(local.begin(), local.end());
            records[chains[i][t].first] = std::move(local);
        }
        if (records.empty()) continue;
        qnvec::Vector<int> vtxMap, edgMap;
        topo.partitionFromRealMap(edgeGroup[i].first, records, false, wrapper, vtxMap, edgMap);
    }
}

} // namespace qngeom
