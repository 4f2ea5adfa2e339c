// The association builders of the geometry manager for histories, references, explicit pairs,
// embeddings, subsequences, imports, CAD imports and links, and rebuilt 1-D intervals.
#include "geommanager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "array.h"
#include "exception.h"
#include "geom.h"
#include "geom3part.h"
#include "geommanagerfail.h"
#include "hashutil.h"
#include "icadgeomutil.h"

namespace {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
using GeomList = GeomManager::GeomList;
using qngeom::GeomAssoc;
using PairList = GeomAssoc::PairList;

std::vector<int> countsOf(const Geom& g) {
    std::vector<int> n;
    g.getNEnt(n);
    return n;
}

// A history whose entry i is (i, maps[i]).
std::shared_ptr<AssocHistory> historyOf(const std::vector<std::shared_ptr<GeomAssoc>>& maps) {
    std::vector<AssocHistory::Entry> entries;
    entries.reserve(maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i) entries.emplace_back(static_cast<int>(i), maps[i]);
    return std::make_shared<AssocHistory>(entries);
}

// The same counts describe both sides of the map, so callers use this only where entity i of the
// parent and entity i of the output are taken to be the same.
std::shared_ptr<AssocHistory> identityHistory(const std::vector<int>& counts) {
    return std::make_shared<AssocHistory>(GeomAssoc::createIdentity(counts, false));
}

// Takes the caller's line so that the error points at the check that failed, not at this helper.
// The pair argument counts pairs, so callers pass half of the flat list position.
[[noreturn]] void explicitPairError(int line, std::size_t list, std::size_t pair, const std::string& why) {
    qngeom::geommanager::fail(line, "Internal_geometry_error",
                              "Pair list " + std::to_string(list) + ", pair " + std::to_string(pair) + ": " + why);
}

}  // namespace

void GeomManager::addParentRecorded(const ID& id, const ID& parentId, const std::shared_ptr<GeomAssoc>& map) {
    // The operation is recorded before it is applied, with the same id, parent and map, and only
    // while the graph is recording.
    if (graph_.isRecording()) recordOperation(std::make_shared<AssocOpAddParent>(id, parentId, map, 1));
    addParent(id, parentId, map);
}

// --- Histories and references ---

void GeomManager::addAssoc(const GeomList& geoms, const IDList& outputs, const IDList& inputs, int keep) {
    GEOMMANAGER_ASSERT(geoms.size() >= outputs.size());
    // All geometries are checked before the first registration, so a null one stops the call while
    // nothing has been added yet.
    for (std::size_t i = 0; i < outputs.size(); ++i) GEOMMANAGER_ASSERT(geoms[i] != nullptr);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Without inputs the geometry is not asked for its history at all. A null history also
        // drops the inputs, so that output is registered with no parents, just its entity counts.
        std::shared_ptr<AssocHistory> history = inputs.empty() ? nullptr : geoms[i]->getAssocHistory();
        addAssocObject(outputs[i], history, history ? inputs : IDList(), keep, countsOf(*geoms[i]));
    }
}

void GeomManager::addAssocRef(const ID& id) { addReference(id, 1); }

void GeomManager::addAssocRef(const IDList& ids) {
    // An ID that occurs twice in the list gains two references.
    for (const ID& id : ids) addReference(id, 1);
}

void GeomManager::addRemoveRefs(const IDList& ids, const qnvec::Vector<int>& signs) {
    // The shorter list sets the length, so surplus IDs or signs are ignored. Signs of 1, 0 and -1
    // add a reference to the first ID, leave the second alone and release the third; other values
    // also do nothing.
    const std::size_t n = std::min(ids.size(), signs.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (signs[i] == -1)
            releaseAssoc(ids[i]);
        else if (signs[i] == 1)
            addReference(ids[i], 1);
    }
}

// --- Explicit pairs ---

void GeomManager::addExplicitAssoc(const Geom& geom, const IDList& pairs, const ID& output, const ID& parent) {
    std::vector<int> counts = countsOf(geom);
    // A copy, because the top dimension is widened below and the parent's own counts must stay as
    // they are.
    std::vector<int> parentCounts = getAssocObject(parent).entityCounts;
    const std::size_t nd = pairs.size();
    // There is one pair list per dimension, starting at dimension 0. At least one is needed
    // because nd - 1 is used as an index, and nd may not exceed either count vector, since both
    // are indexed by dimension below.
    if (nd < 1 || nd > counts.size() || nd > parentCounts.size())
        qngeom::geommanager::fail(__LINE__, "Internal_geometry_error",
                                  "Pair lists: " + std::to_string(nd) + " for " + std::to_string(counts.size()) +
                                      " dimensions and " + std::to_string(parentCounts.size()) + " parent counts");
    // The top dimension gets one extra entity number on both sides. With counts {4, 3} and two
    // lists, the top list may name entities 0 to 3. The output's extra entity is taken off again
    // before registration.
    counts[nd - 1] += 1;
    parentCounts[nd - 1] += 1;
    for (std::size_t d = 0; d < nd; ++d) {
        const ID& list = pairs[d];
        // Each list is flat, with the parent entity first and the output entity second: {2, 0, 3,
        // 1} links parent 2 to entity 0 and parent 3 to entity 1.
        if (list.size() % 2 != 0)
            qngeom::geommanager::fail(__LINE__, "Internal_geometry_error",
                                      "Pair list " + std::to_string(d) + ": odd length " + std::to_string(list.size()));
        for (std::size_t k = 0; k < list.size(); k += 2) {
            if (list[k] < 0 || list[k] >= parentCounts[d])
                explicitPairError(__LINE__, d, k / 2, "parent entity " + std::to_string(list[k]) + " outside 0.." +
                                                          std::to_string(parentCounts[d] - 1));
            if (list[k + 1] < 0 || list[k + 1] >= counts[d])
                explicitPairError(__LINE__, d, k / 2, "entity " + std::to_string(list[k + 1]) + " outside 0.." +
                                                          std::to_string(counts[d] - 1));
        }
    }

    // The history has the single parent index 0, matching the one-element parent list in the
    // registration below, and its top dimension is nd - 1.
    auto history = std::make_shared<AssocHistory>(std::vector<int>{0}, static_cast<int>(nd) - 1);
    for (std::size_t d = 0; d < nd; ++d) {
        const ID& list = pairs[d];
        Sparse::IndexVector rows, cols;
        Sparse::DoubleVector vals;
        for (std::size_t k = 0; k < list.size(); k += 2) {
            // Rows are output entities and columns are parent entities, the reverse of the order
            // within a pair. The pair (2, 0) becomes row 0, column 2 with value 1.
            rows.push_back(static_cast<std::uint64_t>(list[k + 1]));
            cols.push_back(static_cast<std::uint64_t>(list[k]));
            vals.push_back(1.0);
        }
        const int di = static_cast<int>(d);
        history->fromTriplet(0, di, di, rows, cols, vals, counts[d], parentCounts[d]);
    }
    // The matrices keep the widened size, but the registered counts must hold real entities only.
    counts[nd - 1] -= 1;
    addAssocObject(output, history, IDList{parent}, 0, counts);
}

// --- Embeddings and subsequences ---

void GeomManager::addEmbedAssoc(const IDList& outputs, const IDList& inputs, const IDList& parents,
                                const IDList& references, const GeomList& outGeoms, const GeomList& parentGeoms) {
    GEOMMANAGER_ASSERT(inputs.size() == outputs.size() && outGeoms.size() == outputs.size());
    // parents and references run in parallel: a map is computed against references[k] but
    // registered under parents[k].
    GEOMMANAGER_ASSERT(parents.size() == references.size());
    GEOMMANAGER_ASSERT(parentGeoms.empty() || parentGeoms.size() == references.size());
    RawEntityMap raw;
    getRawEntityMap2(inputs, references, raw, false);
    GEOMMANAGER_ASSERT(raw.size() == inputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // A copy, since a dimension is appended below and the registration may move the table's
        // objects.
        std::vector<int> counts = getAssocObject(inputs[i]).entityCounts;
        IDList newParents;
        std::vector<std::shared_ptr<GeomAssoc>> maps;
        for (const auto& [kk, assoc] : raw[i]) {
            const std::size_t k = static_cast<std::size_t>(kk);
            // An output must not become its own parent. Skipping here, before either push, keeps
            // newParents and maps the same length.
            if (parents[k] == outputs[i]) continue;
            // historyOf numbers parents by position, so newParents and maps must grow together. If
            // raw[i] holds keys 0 and 2, parents[0] and parents[2] become history entries 0 and 1.
            newParents.push_back(parents[k]);
            const std::shared_ptr<Geom> parentGeom = parentGeoms.empty() ? nullptr : parentGeoms[k];
            const std::shared_ptr<AssocAdjInfo> adj = getAssocObject(references[k]).adjInfo;
            std::shared_ptr<GeomAssoc> map = assoc;
            // Refinement needs adjacency information or a parent geometry; with neither, the raw
            // map is embedded as it is. It has to come before createEmbedMap, which works on the
            // refined result.
            if (adj || parentGeom) map = assoc->getRefinedMapping(outGeoms[i], parentGeom, adj);
            maps.push_back(map->createEmbedMap());
        }
        // The embedded object has one more dimension than its input and no entities in it yet, so
        // {5, 4} becomes {5, 4, 0}.
        counts.push_back(0);
        addAssocObject(outputs[i], historyOf(maps), newParents, 0, counts);
    }
}

void GeomManager::addSubsequenceAssoc(const GeomList& outGeoms, const GeomList& inGeoms, const IDList& outputs,
                                      const IDList& inputs, GeomManager& sub, const IDList& subOutputs,
                                      const IDList& subInputs) {
    GEOMMANAGER_ASSERT(outGeoms.size() == outputs.size());
    GEOMMANAGER_ASSERT(subOutputs.size() == outputs.size());
    GEOMMANAGER_ASSERT(inGeoms.size() == inputs.size());
    // The subsequence input k stands for input k.
    GEOMMANAGER_ASSERT(subInputs.size() <= inputs.size());
    for (const auto& g : outGeoms) GEOMMANAGER_ASSERT(g != nullptr);
    RawEntityMap raw;
    // The maps are looked up in the subsequence's own manager under its own IDs; the results are
    // registered below in this manager under the outer IDs.
    sub.getRawEntityMap2(subOutputs, subInputs, raw, false);
    GEOMMANAGER_ASSERT(raw.size() == outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        IDList parents;
        std::vector<std::shared_ptr<GeomAssoc>> maps;
        for (const auto& [kk, assoc] : raw[i]) {
            const std::size_t k = static_cast<std::size_t>(kk);
            if (inputs[k] == outputs[i]) continue;
            parents.push_back(inputs[k]);
            // Input geometries may be null, unlike output geometries; the raw map is then used
            // without refinement.
            maps.push_back(inGeoms[k] ? assoc->getRefinedMapping(outGeoms[i], inGeoms[k], nullptr) : assoc);
        }
        addAssocObject(outputs[i], historyOf(maps), parents, 0, countsOf(*outGeoms[i]));
    }
}

// --- Imports ---

void GeomManager::addImportAssoc(const GeomList& geoms, const IDList& outputs, const IDList& previous) {
    GEOMMANAGER_ASSERT(geoms.size() >= outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) GEOMMANAGER_ASSERT(geoms[i] != nullptr);
    // Identity is all or nothing: one previous object that is not live, or one differing entity
    // count, drops it for every output. Only counts are compared, not coordinates. Equal list
    // lengths also keep geoms[a] in range below.
    bool identity = outputs.size() == previous.size();
    for (std::size_t a = 0; identity && a < previous.size(); ++a) {
        const AssocObject* p = graph_.findLive(previous[a]);
        if (!p) {
            identity = false;
            break;
        }
        for (std::size_t d = 0; d < p->entityCounts.size() && identity; ++d)
            identity = p->entityCounts[d] == geoms[a]->getNumEnt(static_cast<int>(d));
    }
    if (!identity) {
        // Empty inputs make addAssoc register the outputs without parents, so nothing is tracked
        // back to the previous import.
        addAssoc(geoms, outputs, IDList(), 0);
        return;
    }
    for (std::size_t j = 0; j < outputs.size(); ++j) {
        // A copy: the registration may move the table's objects.
        const std::vector<int> counts = getAssocObject(previous[j]).entityCounts;
        addAssocObject(outputs[j], identityHistory(counts), IDList{previous[j]}, 0, counts);
    }
}

void GeomManager::addCADImportAssoc(const GeomList& geoms, const GeomList& prevGeoms, const IDList& outputs,
                                    const IDList& previous) {
    GEOMMANAGER_ASSERT(outputs.size() >= geoms.size());
    for (const auto& g : geoms) GEOMMANAGER_ASSERT(g != nullptr);
    std::vector<qnvec::Vector<int>> first(outputs.begin(), outputs.end());
    std::vector<qnvec::Vector<int>> second(previous.begin(), previous.end());
    std::vector<std::shared_ptr<AssocHistory>> histories;
    cadGeomUtil().calcImportAssoc(geoms, prevGeoms, first, second, histories);
    // No histories means that the CAD kernel utility gave no mapping, and the count comparison
    // decides instead. That path asserts at least as many geometries as outputs, so together with
    // the check above it takes equal lengths only.
    if (histories.empty()) {
        addImportAssoc(geoms, outputs, previous);
        return;
    }
    GEOMMANAGER_ASSERT(histories.size() == geoms.size());
    for (const auto& h : histories) GEOMMANAGER_ASSERT(h != nullptr);
    for (std::size_t i = 0; i < geoms.size(); ++i)
        addAssocObject(outputs[i], histories[i], previous, 0, countsOf(*geoms[i]));
}

// --- CAD links ---

void GeomManager::addCADLinkAssoc(const GeomList& outGeoms, const GeomList& inGeoms, const IDList& outputs,
                                  const IDList& inputs, const std::vector<std::string>& outTags,
                                  const std::vector<std::string>& inTags, const std::vector<unsigned char>& byBody,
                                  qnvec::Vector<int>& inputIndices, bool flag) {
    const std::size_t n = outputs.size();
    GEOMMANAGER_ASSERT(outGeoms.size() >= n && outTags.size() >= n && byBody.size() >= n);
    GEOMMANAGER_ASSERT(inGeoms.size() >= inputs.size() && inTags.size() >= inputs.size());
    // Each output starts at -1, meaning no single input is known for it.
    inputIndices.assign(n, -1);
    std::vector<char> done(n, 0);
    // Outputs are handled in groups of equal tag. With tags A, B, A the first pass registers
    // outputs 0 and 2, the second registers 1, and the third is skipped through done.
    for (std::size_t i = 0; i < n; ++i) {
        if (done[i]) continue;
        const std::string& tag = outTags[i];
        GeomList selGeoms;
        IDList selIds;
        std::vector<int> selIndex;
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            if (inTags[j] != tag) continue;
            selGeoms.push_back(inGeoms[j]);
            selIds.push_back(inputs[j]);
            // Remembers the position in the full input list, because everything below works with
            // positions in the filtered lists.
            selIndex.push_back(static_cast<int>(j));
        }
        for (std::size_t h = i; h < n; ++h) {
            if (done[h] || outTags[h] != tag) continue;
            GEOMMANAGER_ASSERT(outGeoms[h] != nullptr);
            if (byBody[h] != 0 && !selGeoms.empty()) {
                const std::u16string body = geom3part_cast(outGeoms[h])->getBodyID();
                // The list size stands for "not found", which also lets the loop stop at the first
                // body that matches.
                std::size_t match = selGeoms.size();
                for (std::size_t s = 0; s < selGeoms.size() && match == selGeoms.size(); ++s) {
                    GEOMMANAGER_ASSERT(selGeoms[s] != nullptr);
                    if (geom3part_cast(selGeoms[s])->getBodyID() == body) match = s;
                }
                if (match == selGeoms.size()) {
                    // The body ID is part of the key itself.
                    qnbase::Exception failure;
                    failure.add(qngeom::geommanager::source(), __LINE__, u"Unknown body ID: " + body);
                    throw failure;
                }
                const std::vector<int> counts = countsOf(*outGeoms[h]);
                // A body match links the output to that one input entity by entity, using the
                // output's own counts.
                addAssocObject(outputs[h], identityHistory(counts), IDList{selIds[match]}, 0, counts);
                inputIndices[h] = selIndex[match];
            } else {
                qnvec::Vector<int> parentIndices;
                addCADLinkAssoc(outGeoms[h], selGeoms, outputs[h], selIds, parentIndices, flag);
                // The returned index counts within the filtered inputs and is translated back:
                // with selIndex {1, 3}, a lone parent index 1 yields input 3. With no or several
                // parents, a sole input of the same tag is used, otherwise -1.
                if (parentIndices.size() == 1 && parentIndices[0] >= 0 &&
                    static_cast<std::size_t>(parentIndices[0]) < selIndex.size())
                    inputIndices[h] = selIndex[static_cast<std::size_t>(parentIndices[0])];
                else if (selIndex.size() == 1)
                    inputIndices[h] = selIndex[0];
                else
                    inputIndices[h] = -1;
            }
            done[h] = 1;
        }
    }
}

void GeomManager::addCADLinkAssoc(const std::shared_ptr<Geom>& geom, const GeomList& inputs, const ID& output,
                                  const IDList& inputIds, qnvec::Vector<int>& parentIndices, bool flag) {
    const std::vector<int> counts = countsOf(*geom);
    const std::shared_ptr<AssocHistory> history = geom->calcCADLinkAssoc(inputs, flag);
    // Indices are appended, so the caller passes an empty vector. A null history leaves it empty
    // and registers the output without parents.
    if (history)
        for (int e = 0; e < history->getNParents(); ++e) parentIndices.push_back(history->getParentIndex(e));
    addAssocObject(output, history, history ? inputIds : IDList(), 0, counts);
}

// --- Rebuilt intervals ---

void GeomManager::addIntervalAssoc(const Geom& geom, const Geom& previous, const ID& output, const ID& parent) {
    GEOMMANAGER_ASSERT(geom.getSdim() == 1 && previous.getSdim() == 1);
    Array<double, 2> oldCoords, newCoords;
    previous.getVtxCoord(oldCoords);
    geom.getVtxCoord(newCoords);
    const int nOld = previous.getNumEnt(0), nNew = geom.getNumEnt(0);
    GEOMMANAGER_ASSERT(oldCoords.size() == static_cast<std::uint64_t>(nOld) &&
                       newCoords.size() == static_cast<std::uint64_t>(nNew));
    const double* oldX = oldCoords.data();
    const double* newX = newCoords.data();
    // Interval numbers are shifted by one: 0 is the outside and i lies between vertices i - 1 and
    // i, hence one more than the number of real intervals.
    const std::vector<int> nIn{nOld, previous.getNumEnt(1) + 1};
    std::vector<int> nOut{nNew, geom.getNumEnt(1) + 1};

    PairList vertices, intervals;
    // With equal vertex counts the mapping goes by index alone, even if the vertices have moved;
    // the coordinates matter only in the other branch.
    if (nOld == nNew) {
        vertices.reserve(static_cast<std::size_t>(nNew));
        intervals.reserve(static_cast<std::size_t>(nNew));
        for (int i = 0; i < nNew; ++i) vertices.emplace_back(i, i);
        for (int i = 0; i < nNew; ++i) intervals.emplace_back(i, i);
        GEOMMANAGER_ASSERT(nNew <= std::min(nIn[1], nOut[1]) || nNew == 0);
    } else {
        // The scale covers the new vertices too, so that their cells stay in the int range and
        // the cells never collapse to one.
        double m = 0.0;
        for (int i = 0; i < nOld; ++i) m = std::max(m, std::abs(oldX[i]));
        for (int k = 0; k < nNew; ++k) m = std::max(m, std::abs(newX[k]));
        // Keeps the scale and the tolerance derived from it above zero when all coordinates are 0.
        if (m == 0.0) m = 1.0;
        CoordHashMap map(1, m, static_cast<unsigned>(nOld), true, 1e-9, 0.001);
        for (int i = 0; i < nOld; ++i) map.insert(oldX + i, i, true);
        // Pairs are (old, new). A new vertex with no old vertex at its position gets no pair.
        for (int k = 0; k < nNew; ++k)
            if (const int* hit = map.find(newX + k)) vertices.emplace_back(*hit, k);

        intervals.emplace_back(0, 0);
        if (nNew >= 2) {
            const double tol = m * 1e-8;
            // i is carried over from one new interval to the next, so the scan is a single merge
            // pass and relies on both coordinate lists being ascending. For old {0, 1, 2} and new
            // {0, 2} it yields (0, 0), (1, 1) and (2, 1).
            int i = 0;
            for (int k = 1; k < nNew; ++k) {
                const double c = newX[k - 1], d = newX[k];
                while (i < nOld && c + tol >= oldX[i]) ++i;
                // The new interval starts at or beyond the last old vertex, so neither it nor any
                // later one overlaps an old interval.
                if (i == nOld) break;
                // When i is 0 the interval starts left of the first old vertex, and that part has
                // no old interval to pair with.
                if (i > 0) intervals.emplace_back(i, k);
                // Adds each further old interval that begins before the new one ends. The
                // tolerance stops an end that merely touches an old vertex from claiming the next
                // interval.
                while (i + 1 < nOld && d - tol > oldX[i]) {
                    intervals.emplace_back(i + 1, k);
                    ++i;
                }
            }
        }
        for (const auto& [i, k] : intervals) GEOMMANAGER_ASSERT(i < nIn[1] && k < nOut[1]);
    }
    const auto assoc = std::make_shared<GeomAssoc>(std::vector<const PairList*>{&vertices, &intervals}, nIn, nOut);
    // The outside interval was needed for the map's size only; the registered counts leave it out.
    nOut[1] -= 1;
    addAssocObject(output, std::make_shared<AssocHistory>(assoc), IDList{parent}, 0, nOut);
}
