// RenderingMesh3D: the entity maps of an assembly from the parent maps of the associativity
// graph, and their pruning to the edges and faces that are one-to-one copies.
#include "renderingmesh3d.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "geom3real.h"
#include "geommanager.h"
#include "idhashtable.h"
#include "prop.h"
#include "sparse.h"
#include "tavrelassert.h"

#undef QN_SRC
#define QN_SRC (std::string("renderingmesh3d"))

namespace qngeom {

namespace {

using Inputs = std::vector<std::shared_ptr<const Geom3Real>>;
using ID = qnvec::Vector<int>;

// A reversed entity e is stored as ~e, so that entity 0 can carry a direction too (~0 is -1). Both
// forms decode to e: decode(3) and decode(-4) give 3.
int decode(int v) { return v >= 0 ? v : ~v; }

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The (start, end) vertices of row, an edge's edge-to-vertex entries: the first entry is the
// start when its value is 1, else the second. False unless the row has exactly two entries.
bool edgeEnds(const AdjSet& row, int& start, int& end) {
    if (row.size() != 2) return false;
    // Row {(5, -1), (8, 1)} gives start 8 and end 5. Only the first entry's value is read; a row
    // refused above leaves start and end unchanged.
    const bool firstStarts = row[0].second == 1;
    start = row[firstStarts ? 0 : 1].first;
    end = row[firstStarts ? 1 : 0].first;
    return true;
}

// The single source of entity e in map, when it has exactly one.
const std::pair<int, int>* singleSource(const RenderingMesh3D::EntityMap& map, int e) {
    const auto it = map.find(e);
    return it != map.end() && it->second.size() == 1 ? &it->second[0] : nullptr;
}

bool listed(const AdjSet& row, int entity) {
    for (const AdjItem& item : row)
        if (item.first == entity) return true;
    return false;
}

}  // namespace

std::vector<std::shared_ptr<RenderingMesh3D>> RenderingMesh3D::assembleFromInputs(const Geom3Real& output,
                                                                                  const Inputs& inputs,
                                                                                  const GeomManager& manager,
                                                                                  qnbase::Prop& prop) {
    for (const char* key : {"inAssocIDs", "outAssocIDs", "thisAssocID", "transform"}) prop.check(key, false);
    const bool useTransform = prop.got("transform");
    std::vector<EntityMap> entityMaps;
    std::vector<std::vector<InverseEntityMap>> inverseMaps;
    buildEntityMaps(output, inputs, manager, prop, entityMaps, inverseMaps);
    return assembleFromGeom(output, inputs, entityMaps, inverseMaps, useTransform);
}

void RenderingMesh3D::buildEntityMaps(const Geom3Real& output, const Inputs& inputs, const GeomManager& manager,
                                      const qnbase::Prop& prop, std::vector<EntityMap>& entityMaps,
                                      std::vector<std::vector<InverseEntityMap>>& inverseMaps) {
    const ID thisID = prop.getVectorInt("thisAssocID");
    const qnbase::Vec2Int& inIDs = prop.getVector2IntReference("inAssocIDs");
    TAVREL_ASSERT(inIDs.size() == inputs.size());
    for (const auto& input : inputs) TAVREL_ASSERT(input);

    GeomManager::IDList parents;
    std::vector<std::vector<Sparse>> maps(3);
    // maps[d][p] is taken to belong to parents[p] in each of the three dimensions; the size check
    // below guards that pairing.
    for (int d = 0; d < 3; ++d) manager.getParentMaps(thisID, d, parents, maps[at(d)]);
    for (const auto& m : maps) TAVREL_ASSERT(m.size() == parents.size());

    // Parent position by ID (the first position of a repeated ID), and the input recorded there.
    IdHashTable<ID, int> position;
    position.resize(static_cast<unsigned>(parents.size()));
    for (std::size_t p = 0; p < parents.size(); ++p) {
        const auto [slot, added] = position.findOrInsert(parents[p]);
        if (added) position.valueAt(slot) = static_cast<int>(p);
    }
    // -1 means no partner. An input whose ID is no parent, or repeats an earlier input's ID, keeps
    // parentOf at -1 and adds nothing to the entity maps. With parents {A, B} and input IDs {A, C,
    // A}, parentOf becomes {0, -1, -1} and inputOf {0, -1}.
    std::vector<int> inputOf(parents.size(), -1);
    std::vector<int> parentOf(inputs.size(), -1);
    for (std::size_t v = 0; v < inputs.size(); ++v) {
        const auto [slot, found] = position.find(inIDs[v]);
        if (!found) continue;
        const int p = position.valueAt(slot);
        const int u = inputOf[at(p)];
        if (u < 0) {
            inputOf[at(p)] = static_cast<int>(v);
            parentOf[v] = p;
            continue;
        }
        // A repeated ID must name the same geometry object as its first input. Its entities are
        // credited to that first input alone, so the repeat does not look like a second source
        // when the maps are pruned.
        TAVREL_ASSERT(parentOf[at(u)] == p);
        TAVREL_ASSERT(inputs[at(u)].get() == inputs[v].get());
    }

    entityMaps.assign(3, EntityMap());
    std::vector<std::pair<int, int>> pairs;
    for (int d = 0; d < 3; ++d) {
        const int outCount = output.getNumEnt(d);
        EntityMap& map = entityMaps[at(d)];
        for (std::size_t v = 0; v < inputs.size(); ++v) {
            if (parentOf[v] < 0) continue;
            const int inCount = inputs[v]->getNumEnt(d);
            pairs.clear();
            maps[at(d)][at(parentOf[v])].getVectorPair(pairs);
            for (auto [a, b] : pairs) {
                // The direction is moved to the input side, so that b can serve as a plain key and
                // index. Complementing both keeps their relative direction: (2, ~3) becomes (~2,
                // 3), and (~2, ~3) becomes (2, 3).
                if (b < 0) a = ~a, b = ~b;
                // The stored counts of an ID may disagree with its geometry's: every entity is
                // checked before an adjacency list is read with it.
                TAVREL_ASSERT(b < outCount);
                TAVREL_ASSERT(decode(a) < inCount);
                map[b].insert({static_cast<int>(v), a});
            }
        }
    }

    // Pruning must come before the inverse maps are built: it drops edges and faces and may turn
    // the direction of an edge, which inverses made earlier would not reflect.
    pruneEntityMaps(output, inputs, entityMaps);

    inverseMaps.assign(3, std::vector<InverseEntityMap>(inputs.size()));
    for (int d = 0; d < 3; ++d)
        for (const auto& [L, sources] : entityMaps[at(d)])
            for (const auto& [v, n] : sources) {
                InverseEntityMap& inverse = inverseMaps[at(d)][at(v)];
                // The key is the plain input entity and the direction moves to the output side:
                // output 3 with source ~2 stores ~3 under key 2. The assertion holds an input edge
                // or face to one output entity; a vertex may turn up again.
                const bool added = n < 0 ? inverse.emplace(~n, ~L).second : inverse.emplace(n, L).second;
                if (d > 0) TAVREL_ASSERT(added);
            }
}

// Edges go first, since isCopiedFace looks up the sources of a face's edges: dropping an edge here
// also drops the faces that list it. The vertex map is read but left whole.
void RenderingMesh3D::pruneEntityMaps(const Geom3Real& output, const Inputs& inputs,
                                      std::vector<EntityMap>& entityMaps) {
    TAVREL_ASSERT(entityMaps.size() >= 3);
    bool cad = output.hasCadRep();
    for (const auto& input : inputs) cad = cad || input->hasCadRep();
    EntityMap& edges = entityMaps[1];
    for (auto it = edges.begin(); it != edges.end();)
        it = isCopiedEdge(output, inputs, entityMaps, it->first, it->second, cad) ? std::next(it) : edges.erase(it);
    EntityMap& faces = entityMaps[2];
    for (auto it = faces.begin(); it != faces.end();)
        it = isCopiedFace(output, inputs, entityMaps, it->first, it->second) ? std::next(it) : faces.erase(it);
}

// The edge needs one source edge, and its two end vertices need one source each, in the same input
// and matching the ends of that edge. With cad set, a match with the ends exchanged is accepted
// too, and the direction in sources is corrected in place.
bool RenderingMesh3D::isCopiedEdge(const Geom3Real& output, const Inputs& inputs,
                                   const std::vector<EntityMap>& entityMaps, int edge, EntitySources& sources,
                                   bool cad) {
    if (sources.size() != 1) return false;
    const auto [v, s] = sources[0];
    int start = 0, end = 0;
    if (!edgeEnds(output.getDomAdj()->getAdjForDimPair(1, 0, DropVoids)[at(edge)], start, end)) return false;
    const std::pair<int, int>* startSource = singleSource(entityMaps[0], start);
    const std::pair<int, int>* endSource = singleSource(entityMaps[0], end);
    if (!startSource || !endSource || startSource->first != v || endSource->first != v) return false;
    int inStart = 0, inEnd = 0;
    if (!edgeEnds(inputs[at(v)]->getDomAdj()->getAdjForDimPair(1, 0, DropVoids)[at(decode(s))], inStart, inEnd))
        return false;
    // A source stored as ~e runs against the output edge. If edge 4 runs from 7 to 9, source ~4 is
    // compared as 9 to 7; when the output's ends come from 7 and 9, the cad branch below turns the
    // source into 4 and keeps the edge.
    if (s < 0) std::swap(inStart, inEnd);
    if (inStart == startSource->second && inEnd == endSource->second) return true;
    if (cad && inStart == endSource->second && inEnd == startSource->second) {
        sources[0].second = ~s;
        return true;
    }
    return false;
}

// The vertices and edges of the face must each have one source, in the face's own input, that the
// source face lists as well. Edge directions are decoded away, so membership counts here and
// orientation does not.
bool RenderingMesh3D::isCopiedFace(const Geom3Real& output, const Inputs& inputs,
                                   const std::vector<EntityMap>& entityMaps, int face, const EntitySources& sources) {
    if (sources.size() != 1) return false;
    const auto [v, s] = sources[0];
    const int inFace = decode(s);
    const auto outAdj = output.getDomAdj();
    const auto inAdj = inputs[at(v)]->getDomAdj();
    // Dimension 0 against the face-to-vertex lists, then 1 against the face-to-edge lists.
    for (int d = 0; d < 2; ++d) {
        const AdjSet& outRow = outAdj->getAdjForDimPair(2, d, DropVoids)[at(face)];
        const AdjSet& inRow = inAdj->getAdjForDimPair(2, d, DropVoids)[at(inFace)];
        if (outRow.size() != inRow.size()) return false;
        for (const AdjItem& item : outRow) {
            const std::pair<int, int>* source = singleSource(entityMaps[at(d)], item.first);
            if (!source || source->first != v) return false;
            if (!listed(inRow, d == 0 ? source->second : decode(source->second))) return false;
        }
    }
    return true;
}

}  // namespace qngeom
