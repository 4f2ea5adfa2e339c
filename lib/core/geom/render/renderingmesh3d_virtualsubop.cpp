// RenderingMesh3D: the incremental updates that replay virtual sub-operations (ignoring and
// compositing, collapsing and merging) on a copy of a rendering mesh.
#include "renderingmesh3d.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dvec.h"
#include "exception.h"
#include "geomvirtualsubop.h"
#include "geom3virtual_render.h"
#include "hashutil.h"
#include "tavrelassert.h"
#include "transform.h"
#include "tvboolvector.h"

#undef QN_SRC
// Carries edge polylines and face triangulations through a change of topology by renumbering,
// joining or locally rebuilding them. Each update method takes the index maps or groups of one
// sub-operation and rewrites edgeMeshes or faceMeshes from the old numbering to the new one, where
// a negative target means the entity is gone. Embeddings and triangulations sit behind shared
// pointers, so data is copied before it is edited unless its detached flag marks it as private. An
// embedding's points and edges run parallel to its mesh's pointVertices and edgeVertices, and that
// pairing has to survive each step.
#define QN_SRC (std::string("renderingmesh3d_virtualsubop"))

namespace qngeom {

namespace {

using Embedding = EmbeddedFaceRenderingMesh;
using EmbeddingPtr = std::shared_ptr<EmbeddedFaceRenderingMesh>;

// A negative index would wrap to a huge value here, so callers check the sign first, mostly
// through inRange.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The sign is tested before the cast, so -1 is rejected instead of being compared as a huge
// unsigned number.
bool inRange(int i, std::size_t n) { return i >= 0 && at(i) < n; }

// nEntMesh[dim], checked to be a count.
int entityCount(const std::vector<int>& nEntMesh, int dim) {
    TAVREL_ASSERT(inRange(dim, nEntMesh.size()) && nEntMesh[at(dim)] >= 0);
    return nEntMesh[at(dim)];
}

// The slot's embedding, replaced by a private copy (sharing its mesh) unless already private.
Embedding& privateEmbedding(EmbeddingPtr& slot) {
    // Other holders of the pointer would see an edit made in place, so the first edit swaps a copy
    // into this slot and leaves theirs untouched.
    if (!slot->detached) {
        slot = std::make_shared<Embedding>(*slot);
        // Without the flag, each later call on this slot would make another copy.
        slot->detached = true;
    }
    return *slot;
}

// The embedding's triangulation, replaced by a private copy unless already private.
RenderingMesh3DFac& privateMesh(Embedding& e) {
    // This replaces e.mesh, so the embedding itself must already be private; renumberFaceEdges
    // calls privateEmbedding first for that reason.
    if (!e.mesh->detached) {
        e.mesh = std::make_shared<RenderingMesh3DFac>(*e.mesh);
        e.mesh->detached = true;
    }
    return *e.mesh;
}

// The last target of an entity change, -1 for none.
int lastTarget(const EntityChange& c) { return c.targets.size() > 0 ? c.targets[c.targets.size() - 1] : -1; }

// Faces before moved to their slots after through facMap.
std::vector<EmbeddingPtr> renumberFaces(const std::vector<EmbeddingPtr>& faces, int nFac,
                                        const std::vector<int>& facMap) {
    // The map needs one entry per old face. For example, facMap {0, -1, 1} with nFac 2 puts old
    // face 0 in slot 0 and old face 2 in slot 1, and drops old face 1. A new slot that no face
    // maps to stays null.
    TAVREL_ASSERT(facMap.size() == faces.size());
    std::vector<EmbeddingPtr> result(at(nFac));
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const int to = facMap[f];
        if (to < 0) continue;
        TAVREL_ASSERT(to < nFac);
        result[at(to)] = faces[f];
    }
    return result;
}

// A map that keeps its entries in order of first insertion.
template <class V>
struct OrderedIntMap {
    // Gives the position of a key in entries; the two members must be filled and cleared together
    // or the positions point at the wrong pairs.
    std::unordered_map<int, std::size_t> index;
    std::vector<std::pair<int, V>> entries;

    // The entry of key, inserted with value when new; second: whether it was new.
    std::pair<V*, bool> insert(int key, V value) {
        // The position offered is the current end of entries, which is right only for a new key.
        // For a known key the stored position stays and the value passed in is ignored.
        const auto [it, fresh] = index.try_emplace(key, entries.size());
        if (fresh) entries.emplace_back(key, std::move(value));
        // The pointer leads into the vector, so it holds only until the next new key is inserted;
        // callers use it at once.
        return {&entries[it->second].second, fresh};
    }
    V* find(int key) {
        const auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }
};

}  // namespace

// Only the face slots move. The embeddings are passed on as shared pointers, so no triangulation
// is copied.
void RenderingMesh3D::updateForIgnoFacCompDom(const std::vector<int>& nEntMesh, const std::vector<int>& facMap) {
    faceMeshes = renumberFaces(faceMeshes, entityCount(nEntMesh, 2), facMap);
}

// Accepts edge groups of exactly one member, so an empty group is refused as well. The check comes
// before the first change, which leaves the mesh as it was when the call is refused.
void RenderingMesh3D::updateForMergEdgCollFac(const std::vector<int>& nEntMesh, const EntityGroups& edgGroups,
                                              const std::vector<int>& facMap, const MutableAdjData&) {
    for (const auto& group : edgGroups)
        if (group.size() != 1)
            QN_THROW("Internal_geometry_error",
                     "merging edges not implemented yet in incremental update of rendering mesh");
    faceMeshes = renumberFaces(faceMeshes, entityCount(nEntMesh, 2), facMap);
}

// Builds the new edge and face arrays beside the old ones. Faces that stand alone go through
// renumberFaceEdges, and larger groups are stitched into one triangulation by mergeFaceMeshes.
void RenderingMesh3D::updateForIgnoEdgCompFac(const std::vector<int>& nEntMesh, const std::vector<int>& edgMap,
                                              const EntityGroups& facGroups) {
    const int nEdg = entityCount(nEntMesh, 1);
    const int nFac = entityCount(nEntMesh, 2);
    TAVREL_ASSERT(edgMap.size() == edgeMeshes.size());
    std::vector<std::shared_ptr<RenderingMesh3DEdg>> edges(at(nEdg));
    for (std::size_t e = 0; e < edgMap.size(); ++e) {
        const int to = edgMap[e];
        if (to < 0) continue;
        TAVREL_ASSERT(to < nEdg);
        edges[at(to)] = edgeMeshes[e];
    }
    TAVREL_ASSERT(facGroups.size() == at(nFac));
    std::vector<EmbeddingPtr> faces(at(nFac));
    for (std::size_t j = 0; j < facGroups.size(); ++j) {
        const auto& group = facGroups[j];
        // An empty group leaves its new face without a mesh.
        if (group.empty()) continue;
        if (group.size() == 1) {
            // A lone face must keep its direction, because renumberFaceEdges changes edge numbers
            // only and never flips a triangle or normal.
            TAVREL_ASSERT(group[0].second == 1);
            faces[j] = renumberFaceEdges(group[0].first, edgMap);
        } else {
            faces[j] = mergeFaceMeshes(group, edgMap);
        }
    }
    // Both helpers look faces up in faceMeshes by old index, so the new arrays may replace the old
    // ones only after the last group is done.
    edgeMeshes = std::move(edges);
    faceMeshes = std::move(faces);
}

// Rewrites the edge numbers of one face and drops the edges whose target is negative. A face
// without a mesh yields null.
std::shared_ptr<EmbeddedFaceRenderingMesh> RenderingMesh3D::renumberFaceEdges(int f, const std::vector<int>& edgMap) {
    TAVREL_ASSERT(inRange(f, faceMeshes.size()));
    EmbeddingPtr slot = faceMeshes[at(f)];
    if (!slot) return nullptr;
    // A first pass finds out whether an edge disappears, because only then do the mesh's vertex
    // lists have to change.
    bool dropped = false;
    std::size_t kept = 0;
    for (const auto& [e, o] : slot->edges) {
        TAVREL_ASSERT(inRange(e, edgMap.size()));
        if (edgMap[at(e)] < 0)
            dropped = true;
        else
            ++kept;
    }
    Embedding& emb = privateEmbedding(slot);
    // Removing an edge also removes its entry in edgeVertices, which belongs to the triangulation
    // and so needs a private mesh. The vertices and triangles stay; the former edge simply becomes
    // interior.
    if (dropped) {
        RenderingMesh3DFac& mesh = privateMesh(emb);
        TAVREL_ASSERT(mesh.edgeVertices.size() == emb.edges.size());
        std::vector<std::pair<int, int>> edges;
        std::vector<std::vector<int>> edgeVertices;
        edges.reserve(kept);
        edgeVertices.reserve(kept);
        for (std::size_t k = 0; k < emb.edges.size(); ++k) {
            const int to = edgMap[at(emb.edges[k].first)];
            if (to < 0) continue;
            edges.emplace_back(to, emb.edges[k].second);
            edgeVertices.push_back(std::move(mesh.edgeVertices[k]));
        }
        emb.edges = std::move(edges);
        mesh.edgeVertices = std::move(edgeVertices);
    } else {
        // With no edge dropped, the edge numbers in the embedding are all that changes, and the
        // triangulation can stay shared.
        for (auto& edge : emb.edges) {
            const int to = edgMap[at(edge.first)];
            TAVREL_ASSERT(to >= 0);
            edge.first = to;
        }
    }
    return slot;
}

// Stitches the triangulations of a group into one. Vertices get composite numbers in three rounds:
// topological points first, then edge vertices, then whatever the triangles still reach. Points
// and edges are looked up by their entity number, so two members that share one also share its
// composite vertices. Afterwards triangles, positions and normals are written with each member's
// transform and orientation applied.
std::shared_ptr<EmbeddedFaceRenderingMesh> RenderingMesh3D::mergeFaceMeshes(
    const std::vector<std::pair<int, int>>& group, const std::vector<int>& edgMap) const {
    std::vector<const Embedding*> members;
    members.reserve(group.size());
    for (const auto& [f, direction] : group) {
        TAVREL_ASSERT(inRange(f, faceMeshes.size()));
        const Embedding* emb = faceMeshes[at(f)].get();
        // One member without a mesh leaves the whole composite without one, since a partial
        // triangulation would have a hole.
        if (!emb) return nullptr;
        members.push_back(emb);
    }

    OrderedIntMap<int> pointMap;
    OrderedIntMap<std::vector<int>> edgeMap;
    // Per member, the composite number of each local vertex, with -1 for one not numbered yet.
    std::vector<std::vector<int>> localMap(members.size());
    // The next free composite number, and in the end the vertex count of the result.
    int n = 0;
    std::size_t numTris = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const Embedding& emb = *members[m];
        const RenderingMesh3DFac& mesh = *emb.mesh;
        TAVREL_ASSERT(mesh.pointVertices.size() == emb.points.size() && mesh.edgeVertices.size() == emb.edges.size());
        TAVREL_ASSERT(mesh.triCorners[1].size() == mesh.triCorners[0].size() &&
                      mesh.triCorners[2].size() == mesh.triCorners[0].size());
        localMap[m].assign(mesh.vertices.size(), -1);
        numTris += mesh.triCorners[0].size();
    }

    // Points have to be numbered before edges, so that the end vertices of an edge already agree
    // between members when the edge is stitched. Two triangles with four distinct points between
    // them leave n at 4.
    for (std::size_t m = 0; m < members.size(); ++m) {
        const Embedding& emb = *members[m];
        const RenderingMesh3DFac& mesh = *emb.mesh;
        for (std::size_t j = 0; j < emb.points.size(); ++j) {
            // The current n is only a proposal: a point met earlier returns its first number, and
            // n does not advance.
            const auto [value, fresh] = pointMap.insert(emb.points[j], n);
            if (fresh) ++n;
            const int local = mesh.pointVertices[j];
            TAVREL_ASSERT(inRange(local, localMap[m].size()));
            localMap[m][at(local)] = *value;
        }
    }

    for (std::size_t m = 0; m < members.size(); ++m) {
        const Embedding& emb = *members[m];
        const RenderingMesh3DFac& mesh = *emb.mesh;
        std::vector<int>& local = localMap[m];
        for (std::size_t k = 0; k < emb.edges.size(); ++k) {
            const auto [e, o] = emb.edges[k];
            const std::vector<int>& list = mesh.edgeVertices[k];
            const std::size_t len = list.size();
            for (int v : list) TAVREL_ASSERT(inRange(v, local.size()));
            // With o other than 1 the list is read backwards, so that both faces along a shared
            // edge walk its vertices in the same direction.
            const bool forward = o == 1;
            auto vertexAt = [&](std::size_t l) { return at(list[forward ? l : len - 1 - l]); };
            // The edge was met before, on another member or earlier on this one, so its stored
            // numbers are taken over. If the first face numbered an edge {0, 4, 1}, the middle
            // vertex here becomes 4 too. An entry that already holds a different number means the
            // two sides do not match, and the assertion stops the merge.
            if (std::vector<int>* stored = edgeMap.find(e)) {
                // A shared edge is stitched only when both sides have the same vertex count.
                TAVREL_ASSERT(stored->size() == len);
                for (std::size_t l = 0; l < len; ++l) {
                    const int value = (*stored)[l];
                    int& entry = local[vertexAt(l)];
                    TAVREL_ASSERT(value != -1 && (entry == -1 || entry == value));
                    entry = value;
                }
            } else {
                // The first face to meet the edge gives numbers to the vertices that are still
                // open and stores the list for the other side. The ends normally have theirs from
                // the points.
                std::vector<int> values(len);
                for (std::size_t l = 0; l < len; ++l) {
                    int& entry = local[vertexAt(l)];
                    if (entry == -1) entry = n++;
                    values[l] = entry;
                }
                edgeMap.insert(e, std::move(values));
            }
        }
    }

    auto result = std::make_shared<RenderingMesh3DFac>();
    result->detached = true;
    for (auto& corners : result->triCorners) corners.reserve(numTris);
    std::vector<int> signs(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
        const Embedding& emb = *members[m];
        const RenderingMesh3DFac& mesh = *emb.mesh;
        std::vector<int>& local = localMap[m];
        // The sign combines the face's own orientation with its direction in the group and decides
        // whether normals flip.
        signs[m] = emb.orientation * group[m].second;
        // A mirroring transform reverses the turning sense of a triangle but carries the normal
        // along, so the winding needs one more flip than the normal. With orientation 1, direction
        // -1 and a positive determinant, net is -1 and (c0, c1, c2) is stored as (c0, c2, c1);
        // with a negative determinant net is 1 and the order stays.
        const int net = emb.transform.getDet() < 0 ? -signs[m] : signs[m];
        const std::size_t tris = mesh.triCorners[0].size();
        for (std::size_t t = 0; t < tris; ++t) {
            int c[3];
            for (int i = 0; i < 3; ++i) {
                const int v = mesh.triCorners[at(i)][t];
                TAVREL_ASSERT(inRange(v, local.size()));
                int& entry = local[at(v)];
                // Vertices still open at this point lie on no point or edge of the face, so each
                // gets a number of its own.
                if (entry == -1) entry = n++;
                c[i] = entry;
            }
            result->triCorners[0].push_back(c[0]);
            result->triCorners[net == -1 ? 2 : 1].push_back(c[1]);
            result->triCorners[net == -1 ? 1 : 2].push_back(c[2]);
        }
    }
    TAVREL_ASSERT(result->triCorners[0].size() == numTris);
    // Only now is n final, because the triangle loop above was still handing out numbers.
    result->vertices.resize(at(n));

    for (std::size_t m = 0; m < members.size(); ++m) {
        const Embedding& emb = *members[m];
        const RenderingMesh3DFac& mesh = *emb.mesh;
        const std::vector<int>& local = localMap[m];
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            // A local vertex that no point, edge or triangle reaches has no place in the result.
            TAVREL_ASSERT(local[i] >= 0);
            const auto& v = mesh.vertices[i];
            qnvec::DVec3 p(v[0], v[1], v[2]);
            qnvec::DVec3 nv(v[3], v[4], v[5]);
            emb.transform.transformPoint(p);
            emb.transform.transformVector(nv);
            if (signs[m] == -1) nv = qnvec::DVec3(-nv.x, -nv.y, -nv.z);
            // A vertex shared by several members is written once for each of them, so the last
            // member in the group decides its position and normal.
            result->vertices[at(local[i])] = {static_cast<float>(p.x),  static_cast<float>(p.y),
                                              static_cast<float>(p.z),  static_cast<float>(nv.x),
                                              static_cast<float>(nv.y), static_cast<float>(nv.z)};
        }
    }

    std::vector<int> points;
    points.reserve(pointMap.entries.size());
    result->pointVertices.reserve(pointMap.entries.size());
    // Insertion order keeps points and pointVertices parallel and makes the result independent of
    // hash order.
    for (const auto& [vertex, composite] : pointMap.entries) {
        points.push_back(vertex);
        result->pointVertices.push_back(composite);
    }
    std::vector<std::pair<int, int>> edges;
    for (auto& [e, list] : edgeMap.entries) {
        TAVREL_ASSERT(inRange(e, edgMap.size()));
        const int to = edgMap[at(e)];
        // An edge without a target now lies inside the composite face. It leaves the edge list,
        // while its vertices remain as ordinary ones.
        if (to < 0) continue;
        // The stored lists were brought into the edge's own direction during stitching, hence the
        // 1 whatever the members had.
        edges.emplace_back(to, 1);
        result->edgeVertices.push_back(list);
    }
    // No transform or orientation is handed over, because the vertices and windings written above
    // already include those of the members.
    auto merged = std::make_shared<Embedding>(std::move(result), points, edges);
    merged->detached = true;
    return merged;
}

// The two steps share only edgGroups; the face step works on vertex indices and does not read the
// edge polylines.
void RenderingMesh3D::updateForIgnoVtxCompEdg(const std::vector<std::vector<EntityChange>>& entityChanges,
                                              const EntityGroups& edgGroups) {
    composeEdgeMeshes(edgGroups);
    updateFacesForIgnoredVertices(entityChanges, edgGroups);
}

// Builds one polyline per new edge. A group of one passes its mesh on unchanged and shared, while
// a longer group is joined end to end in group order.
void RenderingMesh3D::composeEdgeMeshes(const EntityGroups& edgGroups) {
    std::vector<std::shared_ptr<RenderingMesh3DEdg>> edges(edgGroups.size());
    for (std::size_t k = 0; k < edgGroups.size(); ++k) {
        const auto& group = edgGroups[k];
        for (const auto& member : group) TAVREL_ASSERT(inRange(member.first, edgeMeshes.size()));
        if (group.size() == 1) {
            TAVREL_ASSERT(group[0].second == 1);
            edges[k] = edgeMeshes[at(group[0].first)];
            continue;
        }
        // Neighbours share their joint vertex, so polylines of 3 and 4 vertices give 1 + 2 + 3 =
        // 6.
        std::size_t total = 1;
        bool complete = true;
        for (const auto& member : group) {
            const RenderingMesh3DEdg* poly = edgeMeshes[at(member.first)].get();
            if (!poly) {
                complete = false;
                break;
            }
            total += poly->vertices.size() - 1;
        }
        // If a member has no polyline, the composite edge is left null.
        if (!complete) continue;
        // An empty group also arrives here and gets a mesh with no vertices rather than a null
        // pointer.
        auto joined = std::make_shared<RenderingMesh3DEdg>();
        if (!group.empty()) joined->vertices.reserve(total);
        for (std::size_t m = 0; m < group.size(); ++m) {
            const auto& vertices = edgeMeshes[at(group[m].first)]->vertices;
            const std::size_t c = vertices.size();
            // Members other than the last leave out their final vertex, which the next member
            // supplies as its first. Taking it twice would create a segment of zero length.
            const std::size_t take = m + 1 == group.size() ? c : (c > 0 ? c - 1 : 0);
            // A member with direction -1 is read from its end, so that the joined polyline runs
            // one way throughout.
            for (std::size_t i = 0; i < take; ++i)
                joined->vertices.push_back(vertices[group[m].second == -1 ? c - 1 - i : i]);
        }
        edges[k] = std::move(joined);
    }
    edgeMeshes = std::move(edges);
}

// Brings the faces in line with the new vertices and edges. Unchanged faces are only renumbered;
// on changed ones ignored points are removed and the edge lists are joined into composites. The
// triangles themselves stay as they are.
void RenderingMesh3D::updateFacesForIgnoredVertices(const std::vector<std::vector<EntityChange>>& entityChanges,
                                                    const EntityGroups& edgGroups) {
    if (edgesOnly) return;
    TAVREL_ASSERT(entityChanges.size() >= 3);
    const auto& vtxChanges = entityChanges[0];
    const auto& edgChanges = entityChanges[1];
    const auto& facChanges = entityChanges[2];
    TAVREL_ASSERT(facChanges.size() == faceMeshes.size());
    auto vertexTarget = [&](int p) {
        TAVREL_ASSERT(inRange(p, vtxChanges.size()));
        return lastTarget(vtxChanges[at(p)]);
    };
    auto edgeChange = [&](int e) -> const EntityChange& {
        TAVREL_ASSERT(inRange(e, edgChanges.size()));
        return edgChanges[at(e)];
    };
    // True for a new edge made of exactly one old edge in its old direction, the only kind that
    // can be handled by renumbering.
    auto isPlainEdge = [&](int t) {
        return inRange(t, edgGroups.size()) && edgGroups[at(t)].size() == 1 && edgGroups[at(t)][0].second == 1;
    };

    std::unordered_map<int, std::size_t> edgePosition;
    std::vector<int> handled;
    for (std::size_t f = 0; f < faceMeshes.size(); ++f) {
        EmbeddingPtr& slot = faceMeshes[f];
        if (!slot) continue;
        // The triangulation can stay shared here, since only numbers in the embedding change. An
        // unchanged face must not hold an ignored vertex or a changed edge, which the assertions
        // below enforce.
        if (!facChanges[f].changed) {
            Embedding& emb = privateEmbedding(slot);
            for (int& p : emb.points) {
                const int t = vertexTarget(p);
                TAVREL_ASSERT(t >= 0);
                p = t;
            }
            for (auto& edge : emb.edges) {
                const EntityChange& change = edgeChange(edge.first);
                const int t = lastTarget(change);
                TAVREL_ASSERT(!change.changed && t >= 0 && isPlainEdge(t));
                edge.first = t;
            }
            continue;
        }

        // This refers into the embedding owned by slot, so slot must not be reassigned until the
        // end of the loop body.
        const Embedding& old = *slot;
        std::shared_ptr<RenderingMesh3DFac> mesh = old.mesh;
        // A mesh that is already private is edited directly, which saves copying the triangles.
        if (!mesh->detached) {
            mesh = std::make_shared<RenderingMesh3DFac>(*old.mesh);
            mesh->detached = true;
        }
        TAVREL_ASSERT(mesh->pointVertices.size() == old.points.size() && mesh->edgeVertices.size() == old.edges.size());

        std::vector<int> points;
        std::vector<int> pointVertices;
        for (std::size_t k = 0; k < old.points.size(); ++k) {
            const int t = vertexTarget(old.points[k]);
            // An ignored vertex loses its entry as a topological point, but its mesh vertex stays
            // because triangles still use it.
            if (t < 0) continue;
            points.push_back(t);
            pointVertices.push_back(mesh->pointVertices[k]);
        }
        points.shrink_to_fit();
        pointVertices.shrink_to_fit();
        mesh->pointVertices = std::move(pointVertices);

        edgePosition.clear();
        // Lets the members of a composite be found by edge number. For an edge listed twice on the
        // face, the first position counts.
        for (std::size_t k = 0; k < old.edges.size(); ++k) edgePosition.try_emplace(old.edges[k].first, k);

        handled.clear();
        std::vector<std::pair<int, int>> edges;
        std::vector<std::vector<int>> edgeVertices;
        for (std::size_t k = 0; k < old.edges.size(); ++k) {
            const auto [e, o] = old.edges[k];
            const EntityChange& change = edgeChange(e);
            const int t = lastTarget(change);
            if (!change.changed) {
                TAVREL_ASSERT(t >= 0 && isPlainEdge(t));
                edges.emplace_back(t, o);
                // The list can be moved out, because an unchanged edge is the sole member of its
                // group and no composite will read it later.
                edgeVertices.push_back(std::move(mesh->edgeVertices[k]));
                continue;
            }
            TAVREL_ASSERT(inRange(t, edgGroups.size()));
            // Several old edges lead to the same composite, which is written once, at the first of
            // its members to turn up. The search is linear over the composites already met on this
            // face.
            bool seen = false;
            for (int h : handled) seen = seen || h == t;
            if (seen) continue;
            handled.push_back(t);
            const auto& group = edgGroups[at(t)];
            std::vector<std::size_t> positions;
            positions.reserve(group.size());
            // Counts the vertices as composeEdgeMeshes does, so the composite has as many entries
            // on the face as in its polyline.
            std::size_t total = 1;
            for (const auto& member : group) {
                const auto it = edgePosition.find(member.first);
                // Every member of a composite edge along this face must border it.
                TAVREL_ASSERT(it != edgePosition.end());
                positions.push_back(it->second);
                const std::size_t len = mesh->edgeVertices[it->second].size();
                total += len > 0 ? len - 1 : 0;
            }
            std::vector<int> list;
            list.reserve(total);
            for (std::size_t m = 0; m < group.size(); ++m) {
                const std::vector<int>& member = mesh->edgeVertices[positions[m]];
                const std::size_t len = member.size();
                const std::size_t take = m + 1 == group.size() ? len : (len > 0 ? len - 1 : 0);
                for (std::size_t i = 0; i < take; ++i) list.push_back(member[group[m].second == -1 ? len - 1 - i : i]);
            }
            edges.emplace_back(t, 1);
            edgeVertices.push_back(std::move(list));
        }
        edges.shrink_to_fit();
        edgeVertices.shrink_to_fit();
        mesh->edgeVertices = std::move(edgeVertices);

        auto emb = std::make_shared<Embedding>(old, nullptr, false, std::move(points), std::move(edges));
        // The constructor was given null for the mesh, so the edited one is attached here, before
        // the embedding goes into the slot.
        emb->mesh = std::move(mesh);
        emb->detached = true;
        slot = std::move(emb);
    }
}

namespace {

// A merged-away vertex: the vertex it merges into and that vertex's position.
struct MergedTarget {
    int kept;
    // Given in the coordinates of the edge polylines; prepareFaceMerge takes it through the
    // inverse of the face transform before using it as a face vertex.
    std::array<float, 3> position;
};
using MergedTargets = std::unordered_map<int, MergedTarget>;
// Per face, per kept vertex, the collapsed edges of its group on the face.
using CollapseFaces = OrderedIntMap<OrderedIntMap<std::vector<int>>>;

// The inputs of one collapse update, shared by its steps.
struct CollapseUpdate {
    // The inputs are held by reference, so this object must not outlive the call that created it.
    const MergVtxCollEdg& record;
    const std::vector<VtxMerge>& vtxMerge;
    const std::vector<int>& edgMap;
    const MutableAdjData& adj;
    // Filled by collectMergedVertexTargets and needed by both the edge and the face step.
    MergedTargets mergedTargets;
    // Filled by collectCollapseFaces; a face found here is retriangulated, any other is only
    // renumbered.
    CollapseFaces collapseFaces;

    const SubOpAdjSet& adjSet(const SubOpAdjList& list, int i) const {
        TAVREL_ASSERT(inRange(i, list.size()));
        return list[at(i)];
    }
    const VtxMerge& merge(int v) const {
        TAVREL_ASSERT(inRange(v, vtxMerge.size()));
        return vtxMerge[at(v)];
    }
    // Negative for an edge that does not survive the collapse.
    int edgeTarget(int e) const {
        TAVREL_ASSERT(inRange(e, edgMap.size()));
        return edgMap[at(e)];
    }
};

// Records for each merged-away vertex which vertex replaces it and where that one lies. The first
// member of a group is the one kept, and groups of one have nothing to merge.
void collectMergedVertexTargets(const std::vector<std::shared_ptr<RenderingMesh3DEdg>>& edges, CollapseUpdate& u) {
    for (const auto& group : u.record.vtxGroups) {
        if (group.size() < 2) continue;
        const int kept = group[0].first;
        const SubOpAdjSet& at0 = u.adjSet(u.adj.vtxEdg, kept);
        // A kept vertex without an edge has no position to give its merged vertices.
        TAVREL_ASSERT(at0.size() > 0);
        // Any edge at the kept vertex would do, so the first is used. Sign 1 means the edge starts
        // there: for a polyline a, b, c the position is a, otherwise c.
        const auto [e, sign] = at0[0];
        TAVREL_ASSERT(inRange(e, edges.size()) && edges[at(e)] && !edges[at(e)]->vertices.empty());
        const auto& vertices = edges[at(e)]->vertices;
        const MergedTarget target{kept, sign == 1 ? vertices.front() : vertices.back()};
        for (std::size_t m = 1; m < group.size(); ++m) u.mergedTargets.try_emplace(group[m].first, target);
    }
}

// Renumbers the polylines and moves the ends that lay at a merged-away vertex onto the kept one.
// Interior vertices stay put, and so does the vertex count on which the face lists depend.
std::vector<std::shared_ptr<RenderingMesh3DEdg>> updateEdgeMeshesForCollapse(
    const std::vector<std::shared_ptr<RenderingMesh3DEdg>>& edges, const CollapseUpdate& u) {
    const int nEdg = entityCount(u.record.nEntMesh, 1);
    TAVREL_ASSERT(u.edgMap.size() == edges.size());
    std::vector<std::shared_ptr<RenderingMesh3DEdg>> result(at(nEdg));
    for (std::size_t e = 0; e < edges.size(); ++e) {
        TAVREL_ASSERT(edges[e] != nullptr);
        const int b = u.edgMap[e];
        if (b < 0) continue;
        TAVREL_ASSERT(b < nEdg);
        std::shared_ptr<RenderingMesh3DEdg> copy;
        for (const auto& [v, s] : u.adjSet(u.adj.edgVtx, static_cast<int>(e))) {
            const auto it = u.mergedTargets.find(v);
            if (it == u.mergedTargets.end()) continue;
            // The copy is made at the first end that moves and reused for the second, so untouched
            // edges keep sharing their polyline.
            if (!copy) copy = std::make_shared<RenderingMesh3DEdg>(*edges[e]);
            TAVREL_ASSERT(!copy->vertices.empty());
            (s == 1 ? copy->vertices.front() : copy->vertices.back()) = it->second.position;
        }
        result[at(b)] = copy ? std::move(copy) : edges[e];
    }
    return result;
}

// Finds the faces that a collapse touches, and for each kept vertex the collapsed edges of its
// group on that face. Faces that merely meet a merged-away vertex are entered with an empty edge
// list, since their corner moves as well.
void collectCollapseFaces(CollapseUpdate& u) {
    std::vector<int> collapsed;
    OrderedIntMap<std::vector<int>> faceEdges;
    for (const auto& group : u.record.vtxGroups) {
        if (group.size() < 2) continue;
        const int kept = group[0].first;
        collapsed.clear();
        for (std::size_t m = 1; m < group.size(); ++m)
            for (const auto& [e, sign] : u.adjSet(u.adj.vtxEdg, group[m].first)) {
                TAVREL_ASSERT(inRange(e, u.record.edgCollapsed.size()));
                if (u.record.edgCollapsed[at(e)] == 0) continue;
                // An edge between two merged-away vertices of the group is reached from both ends
                // but must be listed once.
                bool seen = false;
                for (int c : collapsed) seen = seen || c == e;
                if (!seen) collapsed.push_back(e);
            }
        // The scratch map is reused between groups; both halves are cleared so that stale
        // positions cannot survive.
        faceEdges.index.clear();
        faceEdges.entries.clear();
        for (int e : collapsed)
            for (const auto& [f, side] : u.adjSet(u.adj.edgFac, e)) faceEdges.insert(f, {}).first->push_back(e);
        for (auto& [f, edges] : faceEdges.entries) {
            const bool fresh = u.collapseFaces.insert(f, {}).first->insert(kept, std::move(edges)).second;
            // A face lists each kept vertex once.
            TAVREL_ASSERT(fresh);
        }
        // This has to follow the loop above. Insertion leaves an existing entry alone, so faces
        // with collapsed edges keep their lists; done first, the empty entries would make the
        // assertion on fresh fail.
        for (std::size_t m = 1; m < group.size(); ++m)
            for (const auto& [f, one] : u.adjSet(u.adj.vtxFac, group[m].first))
                u.collapseFaces.insert(f, {}).first->insert(kept, {});
    }
}

// The local retriangulation of one face at the collapse.
struct FaceRetriangulation {
    const CollapseUpdate& u;
    const EmbeddedFaceRenderingMesh& E;
    const RenderingMesh3DFac& M;
    // Starts as the mesh's vertices in the face's own coordinates and grows by the kept vertices
    // and duplicates that prepareFaceMerge appends.
    RenderVertexArray verts;
    std::vector<RenderTriUpdate> tris;
    // From a kept vertex to its local index in verts.
    std::unordered_map<int, int> keptLocal;
    // From the local index of a kept vertex to that of its duplicate, which stands in as merge
    // target until resolveMergeMap folds it back.
    std::unordered_map<int, int> dupOf;
    // From a local vertex that disappears to the duplicate it merges into.
    std::map<int, int> mergeTo;
    // Working map during the retriangulation; resolveMergeMap overwrites it with the final one.
    std::vector<int> vmap;

    // Gathers the local vertices of the points that are not merged away. The size passed to the
    // set is at least 1, even for a face without points.
    QnIntHashSet collectFixedVertices() const {
        QnIntHashSet fixed(static_cast<unsigned>(std::max<std::size_t>(E.points.size(), 1)), true);
        for (std::size_t k = 0; k < E.points.size(); ++k) {
            if (u.merge(E.points[k]).merged) continue;
            int key = M.pointVertices[k];
            fixed.insert(&key);
        }
        return fixed;
    }

    // Sorts the segments of the face's edges into those that collapse and those that remain as
    // boundary. A first pass counts them so that both tables get their size up front: a list of 5
    // vertices counts as 4 segments, an empty one as 0.
    void collectFaceSegments(SortedIntPairHash<int>& collapsedSegs, SortedIntPairHashMap<bool>& boundarySegs) const {
        unsigned nCollapsed = 0;
        unsigned nBoundary = 0;
        for (std::size_t k = 0; k < E.edges.size(); ++k) {
            const unsigned len = static_cast<unsigned>(M.edgeVertices[k].size());
            const unsigned segs = len > 0 ? len - 1 : 0;
            (u.edgeTarget(E.edges[k].first) < 0 ? nCollapsed : nBoundary) += segs;
        }
        collapsedSegs = SortedIntPairHash<int>(nCollapsed);
        boundarySegs = SortedIntPairHashMap<bool>(nBoundary);
        for (std::size_t k = 0; k < E.edges.size(); ++k) {
            const std::vector<int>& list = M.edgeVertices[k];
            const bool isCollapsed = u.edgeTarget(E.edges[k].first) < 0;
            for (std::size_t i = 1; i < list.size(); ++i) {
                // Smaller index first, so the segment from 7 to 3 and the one from 3 to 7 share
                // the key (3, 7).
                const int a = std::min(list[i - 1], list[i]);
                const int b = std::max(list[i - 1], list[i]);
                if (isCollapsed)
                    collapsedSegs.insert(a, b);
                else
                    boundarySegs.getValue(boundarySegs.insert(a, b).first) = true;
            }
        }
    }

    // Decides where each disappearing vertex of face w goes. Say the mesh has vertices 0 to 9, the
    // kept vertex is local 2 and the merged one local 5: vertex 10 is added as a copy of 2, and 5
    // maps to 10. A collapsed edge {5, 7, 2} then sends 7 and 2 to 10 as well.
    void prepareFaceMerge(int w) {
        std::unordered_map<int, std::size_t> pointPos;
        std::unordered_map<int, std::size_t> edgePos;
        for (std::size_t k = 0; k < E.points.size(); ++k) pointPos.try_emplace(E.points[k], k);
        for (std::size_t k = 0; k < E.edges.size(); ++k) edgePos.try_emplace(E.edges[k].first, k);
        std::unique_ptr<Transform> inverse;
        for (std::size_t k = 0; k < E.points.size(); ++k) {
            const auto it = u.mergedTargets.find(E.points[k]);
            if (it == u.mergedTargets.end()) continue;
            const int kept = it->second.kept;
            const int local = M.pointVertices[k];
            const auto keptPos = pointPos.find(kept);
            if (keptPos != pointPos.end()) {
                keptLocal.try_emplace(kept, M.pointVertices[keptPos->second]);
            } else if (keptLocal.find(kept) == keptLocal.end()) {
                // Inverted at most once per face, and only if a kept vertex is not yet on it.
                if (!inverse) {
                    inverse = std::make_unique<Transform>(E.transform);
                    inverse->invert();
                }
                const auto& p = it->second.position;
                qnvec::DVec3 position(p[0], p[1], p[2]);
                inverse->transformPoint(position);
                // The kept vertex has no normal on this face, so it borrows that of the vertex it
                // replaces.
                const qnvec::DVec3 normal = verts[at(local)].second;
                verts.emplace_back(position, normal);
                keptLocal[kept] = static_cast<int>(verts.size()) - 1;
            }
            const int t = keptLocal[kept];
            // Several vertices merging into the same kept one share a single duplicate.
            if (dupOf.find(t) == dupOf.end()) {
                const auto copy = verts[at(t)];
                verts.push_back(copy);
                dupOf[t] = static_cast<int>(verts.size()) - 1;
            }
            mergeTo.try_emplace(local, dupOf[t]);
        }
        const auto faceIt = u.collapseFaces.index.find(w);
        if (faceIt == u.collapseFaces.index.end()) return;
        for (const auto& [kept, edges] : u.collapseFaces.entries[faceIt->second].second.entries) {
            const auto keptIt = keptLocal.find(kept);
            // Set by the loop above, so this holds only if the face has a point that merges into
            // the kept vertex. That is required even where the edge list is empty.
            TAVREL_ASSERT(keptIt != keptLocal.end());
            const auto dupIt = dupOf.find(keptIt->second);
            TAVREL_ASSERT(dupIt != dupOf.end());
            for (int e : edges) {
                const auto pos = edgePos.find(e);
                TAVREL_ASSERT(pos != edgePos.end());
                for (int v : M.edgeVertices[pos->second]) mergeTo.try_emplace(v, dupIt->second);
            }
        }
    }

    // Turns mergeTo into the final vertex map and folds each duplicate back onto its kept vertex.
    // With 5, 7 and 2 going to 10, the copy of 2, the entries for 2, 5, 7 and 10 all become 2,
    // while other vertices map to themselves.
    void resolveMergeMap() {
        std::unordered_map<int, int> original;
        for (const auto& [t, dup] : dupOf) original.emplace(dup, t);
        // Sized anew from verts, which was handed to the retriangulation steps in between.
        vmap.resize(verts.size());
        for (std::size_t i = 0; i < verts.size(); ++i) {
            const auto m = mergeTo.find(static_cast<int>(i));
            const int a = m != mergeTo.end() ? m->second : static_cast<int>(i);
            const auto o = original.find(a);
            vmap[i] = o != original.end() ? o->second : a;
        }
    }

    int mapped(int v) const {
        TAVREL_ASSERT(inRange(v, vmap.size()));
        return vmap[at(v)];
    }

    // Writes the points of the new face. When merged and kept points land on the same vertex, the
    // first one supplies the entry and the rest are skipped, so a mesh vertex is listed once.
    void remapFacePoints(RenderingMesh3DFac& N, std::vector<int>& points) const {
        std::vector<char> seen(verts.size(), 0);
        for (std::size_t i = 0; i < E.points.size(); ++i) {
            const int a = mapped(M.pointVertices[i]);
            TAVREL_ASSERT(a >= 0);
            if (seen[at(a)]) continue;
            seen[at(a)] = 1;
            points.push_back(u.merge(E.points[i]).vtx);
            N.pointVertices.push_back(a);
        }
    }

    // Collapsed edges are left out. The others keep their orientation and list length, and so
    // still match their polylines vertex by vertex.
    void remapFaceEdges(RenderingMesh3DFac& N, std::vector<std::pair<int, int>>& edges) const {
        for (std::size_t k = 0; k < E.edges.size(); ++k) {
            const int b = u.edgeTarget(E.edges[k].first);
            if (b < 0) continue;
            edges.emplace_back(b, E.edges[k].second);
            std::vector<int> list;
            list.reserve(M.edgeVertices[k].size());
            for (int v : M.edgeVertices[k]) list.push_back(mapped(v));
            N.edgeVertices.push_back(std::move(list));
        }
    }

    // Drops vertices that nothing refers to any more, such as duplicates and merged ones, and
    // closes the gaps. It must run last, since it reads the finished point and edge lists of N and
    // the remapped triangles.
    void compactFaceVertices(RenderingMesh3DFac& N) const {
        std::vector<int> number(verts.size(), 0);
        auto use = [&](int v) {
            TAVREL_ASSERT(inRange(v, number.size()));
            number[at(v)] = 1;
        };
        for (int v : N.pointVertices) use(v);
        for (const auto& list : N.edgeVertices)
            for (int v : list) use(v);
        for (const auto& t : tris)
            for (int i = 0; i < 3; ++i) use(t.getVertices()[i]);
        int next = 0;
        // Turns use marks into new numbers: {1, 0, 1, 1} becomes {0, -1, 1, 2}.
        for (int& n : number) n = n ? next++ : -1;
        for (int& v : N.pointVertices) v = number[at(v)];
        for (auto& list : N.edgeVertices)
            for (int& v : list) v = number[at(v)];
        N.vertices.resize(at(next));
        for (std::size_t i = 0; i < verts.size(); ++i) {
            if (number[i] < 0) continue;
            const auto& [p, n] = verts[i];
            N.vertices[at(number[i])] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                                         static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
        }
        for (auto& corners : N.triCorners) corners.reserve(tris.size());
        for (const auto& t : tris)
            for (int i = 0; i < 3; ++i) N.triCorners[at(i)].push_back(number[at(t.getVertices()[i])]);
    }
};

// Builds a new embedding with its own mesh and leaves the old one unmodified, so it does not
// matter who else shares it. The order is fixed: collect the segments, append the merge targets,
// retriangulate, resolve the vertex map, then write out the compacted mesh.
EmbeddingPtr retriangulateCollapseFace(const EmbeddingPtr& slot, int w, const CollapseUpdate& u) {
    const EmbeddedFaceRenderingMesh& E = *slot;
    const RenderingMesh3DFac& M = *E.mesh;
    TAVREL_ASSERT(M.pointVertices.size() == E.points.size() && M.edgeVertices.size() == E.edges.size());
    const std::size_t nTri = M.triCorners[0].size();
    TAVREL_ASSERT(M.triCorners[1].size() == nTri && M.triCorners[2].size() == nTri);
    // Checked once up front, because later steps use these indices on the vertex array without
    // testing them again.
    for (int v : M.pointVertices) TAVREL_ASSERT(inRange(v, M.vertices.size()));
    for (const auto& list : M.edgeVertices)
        for (int v : list) TAVREL_ASSERT(inRange(v, M.vertices.size()));
    for (const auto& corners : M.triCorners)
        for (int v : corners) TAVREL_ASSERT(inRange(v, M.vertices.size()));

    FaceRetriangulation r{u, E, M, {}, {}, {}, {}, {}, {}};
    const QnIntHashSet fixedVertices = r.collectFixedVertices();
    SortedIntPairHash<int> collapsedSegs;
    SortedIntPairHashMap<bool> boundarySegs;
    r.collectFaceSegments(collapsedSegs, boundarySegs);
    // A merged point adds at most two vertices, the kept one and its duplicate, hence twice the
    // number of points.
    r.verts.reserve(M.vertices.size() + 2 * E.points.size());
    for (const auto& v : M.vertices) r.verts.emplace_back(qnvec::DVec3(v[0], v[1], v[2]), qnvec::DVec3(v[3], v[4], v[5]));
    r.tris.reserve(nTri);
    for (std::size_t t = 0; t < nTri; ++t)
        r.tris.emplace_back(M.triCorners[0][t], M.triCorners[1][t], M.triCorners[2][t], r.verts);
    r.prepareFaceMerge(w);

    // Both maps start as the identity and must cover the appended vertices too, so this comes
    // after prepareFaceMerge.
    DirectLevelMap<int> levels(static_cast<int>(r.verts.size()), 0);
    r.vmap.resize(r.verts.size());
    for (int k = 0; k < static_cast<int>(r.verts.size()); ++k) {
        levels.set(k, k);
        r.vmap[at(k)] = k;
    }
    RenderFaceUpdate::bisectSpanningTriEdg(collapsedSegs, boundarySegs, r.verts, levels, r.vmap, r.tris);
    // Sized from the triangle list as it stands after the bisecting step, which was handed that
    // list to work on.
    qnvec::TvBoolVector keep(r.tris.size(), true);
    RenderFaceUpdate::removedCollapsedComponents(fixedVertices, collapsedSegs, r.mergeTo, boundarySegs, r.verts, levels,
                                                 r.vmap, r.tris, keep);
    std::size_t kept = 0;
    // Closes up the list in place. The write position never passes the read position, so flags {1,
    // 0, 1} move triangle 2 into slot 1 and leave two.
    for (std::size_t t = 0; t < r.tris.size(); ++t)
        if (keep(t)) r.tris[kept++] = r.tris[t];
    r.tris.resize(kept);
    // Many vertices share one duplicate, so the set reduces the map to its distinct targets.
    std::set<int> targets;
    for (const auto& [from, to] : r.mergeTo) targets.insert(to);
    RenderFaceUpdate::swapTriEdg(targets, boundarySegs, r.verts, r.vmap, r.tris);
    // Only possible after the last retriangulation step, as it overwrites the vmap passed to those
    // steps. The corner loop below and the remap calls rely on the result.
    r.resolveMergeMap();
    for (auto& t : r.tris)
        for (int i = 0; i < 3; ++i) t.setVtx(i, r.mapped(t.getVertices()[i]));

    auto N = std::make_shared<RenderingMesh3DFac>();
    N->detached = true;
    std::vector<int> points;
    std::vector<std::pair<int, int>> edges;
    r.remapFacePoints(*N, points);
    r.remapFaceEdges(*N, edges);
    r.compactFaceVertices(*N);
    auto result = std::make_shared<EmbeddedFaceRenderingMesh>(E, nullptr, false, std::move(points), std::move(edges));
    result->mesh = std::move(N);
    result->detached = true;
    return result;
}

}  // namespace

// Moves and renumbers the edge polylines, then rebuilds the faces at a collapse and renumbers the
// rest. Faces keep their index throughout.
void RenderingMesh3D::updateForMergVtxCollEdg(const MergVtxCollEdg& record, const std::vector<VtxMerge>& vtxMerge,
                                              const std::vector<int>& edgMap, const MutableAdjData& adj) {
    CollapseUpdate u{record, vtxMerge, edgMap, adj, {}, {}};
    // Has to come before the edge update, because the adjacency data names edges by their old
    // numbers.
    collectMergedVertexTargets(edgeMeshes, u);
    edgeMeshes = updateEdgeMeshesForCollapse(edgeMeshes, u);
    if (edgesOnly) return;
    collectCollapseFaces(u);

    qnvec::TvBoolVector handled(faceMeshes.size(), false);
    for (const auto& [w, kepts] : u.collapseFaces.entries) {
        TAVREL_ASSERT(inRange(w, faceMeshes.size()));
        // Marked even when the face has no mesh; such a slot stays null.
        handled.set(at(w));
        if (faceMeshes[at(w)]) faceMeshes[at(w)] = retriangulateCollapseFace(faceMeshes[at(w)], w, u);
    }
    for (std::size_t j = 0; j < faceMeshes.size(); ++j) {
        if (handled(j) || !faceMeshes[j]) continue;
        // Only numbers change on these faces, so the embedding is made private while the
        // triangulation stays shared.
        EmbeddedFaceRenderingMesh& emb = privateEmbedding(faceMeshes[j]);
        for (int& p : emb.points) {
            // A face away from every collapse cannot hold a merged-away vertex.
            TAVREL_ASSERT(!u.merge(p).merged);
            p = u.merge(p).vtx;
        }
        for (auto& edge : emb.edges) {
            const int b = u.edgeTarget(edge.first);
            // A collapsed edge here would mean that collectCollapseFaces missed the face, and a
            // negative number would end up in its edge list.
            TAVREL_ASSERT(b >= 0);
            edge.first = b;
        }
    }
}

}  // namespace qngeom
