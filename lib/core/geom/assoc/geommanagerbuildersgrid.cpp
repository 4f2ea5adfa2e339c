// The geometry manager's builders of structured operations: array copies, the placeholder
// parents of extrusions, the product grid of a loft and the section and shifted objects of
// cross sections, each related to the previous run of its operation.
#include "geommanager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "geom.h"
#include "geommanagerfail.h"
#include "sparse.h"

namespace {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
using qngeom::GeomAssoc;

// The history whose entry j is (j, maps[j]); none of the maps is skipped.
std::shared_ptr<AssocHistory> historyOf(const std::vector<std::shared_ptr<GeomAssoc>>& maps) {
    std::vector<AssocHistory::Entry> entries;
    entries.reserve(maps.size());
    for (std::size_t j = 0; j < maps.size(); ++j) entries.emplace_back(static_cast<int>(j), maps[j]);
    return std::make_shared<AssocHistory>(entries);
}

// Element 2 of an ID, which the extrusion builder aligns parents by.
int element2(const ID& id) {
    GEOMMANAGER_ASSERT(id.size() > 2);
    return id[2];
}

// Whether the first elements of two IDs differ; an empty ID differs from every other.
bool otherGroup(const ID& a, const ID& b) { return a.empty() || b.empty() || a[0] != b[0]; }

// Grid sizes are multiplied in 64 bits and narrowed here, so a count beyond the range of int fails
// the assertion instead of wrapping.
int intOf(std::int64_t n) {
    GEOMMANAGER_ASSERT(n >= 0 && n <= std::numeric_limits<int>::max());
    return static_cast<int>(n);
}

// Triplets of a map with all values 1.
struct Triplets {
    // Parallel lists: entry k of the map lies at row rows[k] and column cols[k], so add appends to
    // both.
    Sparse::IndexVector rows, cols;
    void add(std::int64_t r, std::int64_t c) {
        rows.push_back(static_cast<std::uint64_t>(r));
        cols.push_back(static_cast<std::uint64_t>(c));
    }
    void setInto(GeomAssoc& a, int d, int m, int n) const {
        const Sparse::DoubleVector ones(rows.size(), 1.0);
        a.setAssocMapFromTriplet(d, d, rows, cols, ones, m, n);
    }
};

// Whether any map of the association stores an entry.
bool relatesAny(const GeomAssoc& a) {
    // Off-diagonal maps count too, and the extra domain map is asked for last because it is not
    // among the (p, q) maps.
    for (int p = 0; p <= a.getSdim(); ++p)
        for (int q = 0; q <= a.getInputSdim(); ++q)
            if (a.getAssocMapRef(p, q).getNnz() != 0) return true;
    return a.hasExtraDomainMap();
}

}  // namespace

// Gives a history and parents to an object that has neither. It takes no references on the
// parents, so the caller has to add them, and history needs one map per parent in the same order
// because the ancestor walk pairs them by index.
void GeomManager::setRootHistory(const ID& id, const std::shared_ptr<AssocHistory>& history, const IDList& parents) {
    const auto [slot, found] = graph_.objects.find(id);
    GEOMMANAGER_ASSERT(found);
    AssocObject* object = graph_.objects.valueAt(slot).get();
    GEOMMANAGER_ASSERT(object != nullptr);
    GEOMMANAGER_ASSERT(object->parents.empty());
    GEOMMANAGER_ASSERT(object->history == nullptr);
    object->history = history;
    object->parents = parents;
}

// --- Arrays ---

void GeomManager::addArrayAssoc(const IDList& outputs, const IDList& inputs, const IDList& prevOutputs,
                                const IDList& prevInputs, const qnvec::Vector<int>& copyIndices,
                                const std::vector<std::shared_ptr<Geom>>& geometries) {
    // Outputs lie input by input: d copies per input, copy i of input h at h * d + i. With 2
    // inputs and 6 outputs d is 3, and output 4 is copy 1 of input 1. The previous run is laid out
    // the same way with e copies per input.
    const std::size_t d = inputs.empty() ? 0 : outputs.size() / inputs.size();
    const std::size_t e = prevInputs.empty() ? 0 : prevOutputs.size() / prevInputs.size();
    if (d > 0) {
        GEOMMANAGER_ASSERT(copyIndices.size() == d && geometries.size() == outputs.size());
        // Entry i names the previous copy that copy i continues, negative for none. Staying below
        // e keeps the index built from it inside the block of one previous input.
        for (const int u : copyIndices) GEOMMANAGER_ASSERT(u < 0 || static_cast<std::size_t>(u) < e);

        RawEntityMap raw;
        // raw[h] lists pairs (k, map): previous input k shares ancestry with input h, and map
        // leads from the entities of k (columns) to those of h (rows).
        getRawEntityMap2(inputs, prevInputs, raw, false);
        const ID& first = outputs[0];
        IDList parents;
        for (std::size_t h = 0; h < inputs.size(); ++h) {
            const std::vector<int> counts = getAssocObject(inputs[h]).entityCounts;
            const Geom* geometry = geometries[h * d].get();
            const std::shared_ptr<AssocHistory> own = geometry ? geometry->getAssocHistory() : nullptr;
            // One geometry per input is read, that of its copy 0, and its single parent map serves
            // as the input link of all d copies.
            GEOMMANAGER_ASSERT(own != nullptr && own->getNParents() == 1);
            const std::shared_ptr<GeomAssoc> inputMap = own->getParentMap(0);

            const RawEntry& pairs = raw[h];
            std::vector<std::shared_ptr<GeomAssoc>> maps;
            maps.reserve(pairs.size() + 1);
            for (const auto& pair : pairs) maps.push_back(pair.second);
            const std::shared_ptr<AssocHistory> copyHistory = historyOf(maps);
            // A new copy that gets its input link is registered with it at once: the history of
            // the previous copies' maps and the input map, shared by the copies of this input.
            maps.push_back(inputMap);
            const std::shared_ptr<AssocHistory> linkedHistory = historyOf(maps);
            const auto rootHistory = std::make_shared<AssocHistory>(inputMap);
            const IDList inputOnly{inputs[h]};
            // A copy links to its input unless it already hangs below an object of another
            // group, which a reused copy's earlier input link is.
            auto linksInput = [&](const IDList& p) {
                // With no parents the link is needed, as nothing else would tie the copy to its
                // input. Otherwise the last parent decides: if element 0 of the outputs is 5, a
                // last parent starting with 5 gets the link and one starting with 3 does not.
                return p.empty() || (!p.back().empty() && !first.empty() && p.back()[0] == first[0]);
            };

            int linked = 0;
            for (std::size_t i = 0; i < d; ++i) {
                const ID& out = outputs[h * d + i];
                // Copy 0 gets 0 and the later copies 2. As an object's keepInfo, 0 adds nothing to
                // an ancestor path, while 2 adds a path element with element 0 of the ID negated
                // (see compose and pathElement).
                const int keep = i == 0 ? 0 : 2;
                const int u = copyIndices[i];
                if (graph_.findLive(out) == nullptr) {
                    if (u < 0) {
                        addAssocObject(out, rootHistory, inputOnly, keep, counts);
                        continue;
                    }
                    // Copy u of each related previous input becomes a parent, in the order of
                    // pairs, so that parent j belongs to map j of the history. With e = 3, u = 1
                    // and pair.first = 2 this is prevOutputs[7].
                    parents.clear();
                    for (const auto& pair : pairs)
                        parents.push_back(prevOutputs[static_cast<std::size_t>(u) +
                                                      static_cast<std::size_t>(pair.first) * e]);
                    if (linksInput(parents)) {
                        // The input goes last because linkedHistory holds inputMap last. When no
                        // previous input is related, parents was empty and the input is the one
                        // parent, matching a history of one map.
                        parents.push_back(inputs[h]);
                        addAssocObject(out, linkedHistory, parents, keep, counts);
                    } else {
                        addAssocObject(out, copyHistory, parents, keep, counts);
                    }
                    continue;
                }
                // A reused ID only gains a reference.
                addAssocObject(out, nullptr, IDList(), keep, counts);
                // The parents are read from the graph and not from this run's pairs, since a
                // reused copy keeps the links it was given when it was registered.
                if (linksInput(getAssocObject(out).parents)) {
                    if (graph_.isRecording())
                        recordOperation(std::make_shared<AssocOpAddParent>(out, inputs[h], inputMap, 1));
                    addParent(out, inputs[h], inputMap);
                    ++linked;
                }
            }
            // Covers the links made through addParent in the loop above, one reference for each;
            // copies registered with their parents are not counted in linked.
            addReference(inputs[h], linked);
        }
    }

    // A walk marks objects with three consecutive stamps and then leaves the counter at the
    // second. If it marked with 13, 14 and 15, the counter stands at 14 and moves to 17 here, so
    // that no old mark can be taken for a current one.
    graph_.stamp += 3;
    // Runs after the new links are in place. Outputs are compared position by position, so an ID
    // that moved to another place in the list is handled like one that is gone.
    for (std::size_t j = 0; j < prevOutputs.size(); ++j)
        if (j >= outputs.size() || prevOutputs[j] != outputs[j]) dropForeignLastParent(prevOutputs[j]);
}

// --- Extrusion bases ---

void GeomManager::addExtrudeBaseAssoc(const IDList& outputs, const IDList& inputs, const IDList& prevOutputs,
                                      const IDList& prevInputs, bool byInstance) {
    // With the same outputs the placeholders were dealt with by the earlier run, so neither links
    // nor references are touched.
    if (prevOutputs == outputs) return;
    // Output f extrudes input f; the previous outputs are indexed by previous input.
    GEOMMANAGER_ASSERT(inputs.size() >= outputs.size() && prevOutputs.size() >= prevInputs.size());

    RawEntityMap raw;
    getRawEntityMap2(inputs, prevInputs, raw, false);
    // A history without parents for placeholders that continue nothing. It is not null, so the
    // test for a missing history below passes over such a placeholder from then on.
    const auto empty = std::make_shared<AssocHistory>(std::vector<int>(), 3);
    for (std::size_t f = 0; f < outputs.size(); ++f) {
        const IDList parents = getAssocObject(outputs[f]).parents;
        const RawEntry& pairs = raw[f];
        std::vector<std::size_t> previous;
        std::vector<std::shared_ptr<GeomAssoc>> maps, sectionMaps;
        // The three lists stay in step: entry j of previous, maps and sectionMaps comes from the
        // same pair, and the parents collected below follow that order.
        for (const auto& [k, map] : pairs) {
            previous.push_back(static_cast<std::size_t>(k));
            maps.push_back(map);
            sectionMaps.push_back(map->createSectionMap());
        }
        const std::shared_ptr<AssocHistory> mapHistory = historyOf(maps);
        const std::shared_ptr<AssocHistory> sectionHistory = historyOf(sectionMaps);

        // Each parent takes the parent of the previous output with the same element 2, searched
        // forward from the last match.
        std::vector<int> position(parents.size(), -1);
        if (!previous.empty()) {
            std::vector<int> a(parents.size());
            for (std::size_t p = 0; p < parents.size(); ++p) a[p] = element2(parents[p]);
            // The alignment is worked out against the first related previous output and then
            // applied to all of them, hence the size check where the positions are used.
            const IDList& before = getAssocObject(prevOutputs[previous[0]]).parents;
            const int n = static_cast<int>(before.size());
            std::vector<int> b(before.size());
            for (std::size_t q = 0; q < before.size(); ++q) b[q] = element2(before[q]);
            int next = 0;
            for (std::size_t p = 0; p < parents.size(); ++p) {
                // An element of -1 may also match the last but one parent, even if that one is
                // already taken. With previous elements 0, -1, -1 and the same three now, the
                // positions become 0, 1, 1. With a single previous parent next drops to -1, which
                // the loop start corrects.
                if (a[p] == -1 && next == n - 1) --next;
                // A step back before the first parent starts at the first.
                for (int q = std::max(next, 0); q < n; ++q) {
                    if (b[static_cast<std::size_t>(q)] != a[p]) continue;
                    position[p] = q;
                    // Later parents search behind this match, so an unmatched parent leaves next
                    // where it was: previous elements 0, 1, -1 against 0, 1, 2, -1 give positions
                    // 0, 1, -1, 2.
                    next = q + 1;
                    break;
                }
            }
        }

        for (std::size_t t = 0; t < parents.size(); ++t) {
            AssocObject& object = getAssocObject(parents[t]);
            // Fills a placeholder that nothing else shares and that has no history yet;
            // setRootHistory asserts the latter, so a parent that got its history earlier must be
            // skipped.
            if (object.refCount <= 1 && object.history == nullptr) {
                if (position[t] < 0) {
                    setRootHistory(parents[t], empty, IDList());
                } else {
                    IDList from;
                    for (const std::size_t k : previous) {
                        const IDList& before = getAssocObject(prevOutputs[k]).parents;
                        GEOMMANAGER_ASSERT(static_cast<std::size_t>(position[t]) < before.size());
                        from.push_back(before[static_cast<std::size_t>(position[t])]);
                        // setRootHistory stores the parent IDs without counting them, so the
                        // reference is taken here.
                        addReference(from.back(), 1);
                    }
                    // Parents at odd positions take the section form of the maps and those at even
                    // positions the full maps; both histories list the previous outputs in the
                    // same order as from.
                    setRootHistory(parents[t], t % 2 == 1 ? sectionHistory : mapHistory, from);
                }
            }
            // The base placeholder stands for the input itself: element 2 equal to 0 when going by
            // instance, else the first parent. It gets an identity link to the input if the input
            // belongs to another group than the output.
            const bool base = byInstance ? element2(parents[t]) == 0 : t == 0;
            if (base && otherGroup(inputs[f], outputs[f])) {
                const std::shared_ptr<GeomAssoc> identity = GeomAssoc::createIdentity(object.entityCounts, false);
                if (graph_.isRecording())
                    recordOperation(std::make_shared<AssocOpAddParent>(parents[t], inputs[f], identity, 1));
                addParent(parents[t], inputs[f], identity);
                addReference(inputs[f], 1);
            }
        }
    }

    // The counter moves past the marks of the walk above before the parents of the previous
    // outputs are visited.
    graph_.stamp += 3;
    for (const ID& previousOutput : prevOutputs) {
        const IDList parents = getAssocObject(previousOutput).parents;
        for (const ID& parent : parents) dropForeignLastParent(parent);
    }
}

// --- Lofts ---

void GeomManager::computeLoftColRowMap(const ID& s, const ID& r, std::vector<int>& columns,
                                       std::vector<std::vector<int>>& rows, int& p, int& q) {
    RawEntityMap raw;
    // Rows are the vertices of s and columns those of r, so columns[i] becomes the previous vertex
    // that vertex i continues, or -1. A row found in several columns keeps the highest one, as c
    // ascends.
    getRawEntityMap(IDList{s}, IDList{r}, IDList(), raw, false, false);
    if (!raw.empty() && !raw[0].empty()) {
        const Sparse& vertices = raw[0][0].second->getAssocMapRef(0);
        p = vertices.getM();
        q = vertices.getN();
        columns.assign(static_cast<std::size_t>(p), -1);
        const std::uint64_t* start = vertices.getColPtr();
        const int* row = vertices.getRow();
        for (int c = 0; c < q; ++c)
            for (std::uint64_t k = start[c]; k < start[c + 1]; ++k) columns[static_cast<std::size_t>(row[k])] = c;
    } else {
        // Without a common ancestor the sizes come from the objects themselves, and the steps
        // below still spread the previous vertices over the new ones.
        const std::vector<int>& sCounts = getAssocObject(s).entityCounts;
        const std::vector<int>& rCounts = getAssocObject(r).entityCounts;
        GEOMMANAGER_ASSERT(!sCounts.empty() && !rCounts.empty() && sCounts[0] >= 0 && rCounts[0] >= 0);
        p = sCounts[0];
        q = rCounts[0];
        columns.assign(static_cast<std::size_t>(p), -1);
    }
    rows.assign(static_cast<std::size_t>(p), {});
    // Without previous vertices nothing is continued.
    if (q == 0) return;

    auto at = [&](int i) -> int& { return columns[static_cast<std::size_t>(i)]; };
    auto mirror = [&] {
        for (int& c : columns)
            if (c >= 0) c = q - 1 - c;
    };

    // Counts the direction of neighbouring mapped vertices, skipping unmapped ones. For 3, 2, -1,
    // 0 there are two falls and no rise, so with q = 4 the list is mirrored to 0, 1, -1, 3 and the
    // rest can assume rising order.
    int rises = 0, falls = 0, last = -1;
    for (const int c : columns) {
        if (c < 0) continue;
        if (last >= 0) {
            if (c > last) ++rises;
            if (c < last) ++falls;
        }
        last = c;
    }
    const bool reversed = falls > rises;
    if (reversed) mirror();

    int b = 0;
    while (b < p && at(b) < 0) ++b;
    // Anchors vertex 0 to previous vertex 0 unless the first mapped vertex already continues 0; in
    // that case the unmapped vertices before it stay at -1.
    if (b > 0 && (b == p || at(b) > 0)) {
        at(0) = 0;
        b = 0;
    }
    // Keeps the entries that rise, drops the others and fills the gaps in order, with the last
    // vertex anchored to the last previous one.
    while (b < p) {
        const int v = at(b);
        int e = -1;
        for (int k = b + 1; k < p; ++k) {
            if (at(k) > v) {
                e = k;
                break;
            }
            // An entry that does not rise above v is dropped, so duplicates and crossings cannot
            // survive and the gap can be refilled.
            at(k) = -1;
        }
        if (e < 0) {
            e = p - 1;
            // Stops at the last vertex, or when the last previous vertex is used up; the vertices
            // after b then keep -1.
            if (b >= e || v >= q - 1) break;
            at(e) = q - 1;
        }
        // With p = 5, q = 3 and nothing mapped, the anchors give 0 and 2 at the ends, and this
        // fill gives 0, 1, -1, -1, 2: it stops when the previous vertices between the anchors run
        // out.
        for (int k = b + 1, w = v + 1; k < e && w < at(e); ++k, ++w) at(k) = w;
        b = e;
    }
    if (reversed) mirror();

    int w = -1;
    for (int j = 0; j < p; ++j) {
        const int v = at(j);
        // Segment m follows previous vertex m. In reversed order the segment after v is v - 1,
        // wrapping from 0 to q - 1. Unmapped vertices repeat the last segment: 0, 1, -1, -1, 2
        // gives 0, 1, 1, 1, 2, so previous segment 1 is continued by three new ones.
        if (v >= 0) w = !reversed ? v : (v - 1 < 0 ? q - 1 : v - 1);
        if (w >= 0) rows[static_cast<std::size_t>(j)].push_back(w);
    }
}

void GeomManager::addLoftAssoc(const std::shared_ptr<Geom>& loft, const ID& output, IDList& inputs,
                               const std::vector<std::shared_ptr<Geom>>& sections, const IDList& aux,
                               const IDList& prevAux) {
    // aux[0] is the ID of the product grid, aux[1] and aux[2] those of the two sections; prevAux
    // has the same layout or is empty on a first run.
    GEOMMANAGER_ASSERT(sections.size() == 2 && aux.size() == 3 && (prevAux.size() == 3 || prevAux.empty()));
    GEOMMANAGER_ASSERT(loft != nullptr);
    std::shared_ptr<AssocHistory> sectionHistory[2];
    for (int k = 0; k < 2; ++k) {
        GEOMMANAGER_ASSERT(sections[static_cast<std::size_t>(k)] != nullptr);
        sectionHistory[k] = sections[static_cast<std::size_t>(k)]->getAssocHistory();
        GEOMMANAGER_ASSERT(sectionHistory[k] != nullptr && sectionHistory[k]->getNParents() >= 1);
    }

    std::vector<int> counts[2];
    for (int k = 0; k < 2; ++k) {
        sectionHistory[k]->getParentMap(0)->getNumOutputEnt(counts[k]);
        GEOMMANAGER_ASSERT(!counts[k].empty());
        // The section objects must be in the graph before computeLoftColRowMap walks from them,
        // and they take inputs as it is before the grid is appended.
        addAssocObject(aux[static_cast<std::size_t>(k) + 1], sectionHistory[k], inputs, 0, counts[k]);
    }
    // Sections of 4 and 3 vertices give a grid of 12 vertices, 24 edges and 12 faces.
    const std::int64_t h64 = static_cast<std::int64_t>(counts[0][0]) * counts[1][0];
    const int h = intOf(h64);
    const int h2 = intOf(2 * h64);

    std::shared_ptr<AssocHistory> product;
    IDList productParents;
    if (!prevAux.empty()) {
        std::vector<int> c0, c1;
        std::vector<std::vector<int>> r0, r1;
        int p0 = 0, q0 = 0, p1 = 0, q1 = 0;
        computeLoftColRowMap(aux[1], prevAux[1], c0, r0, p0, q0);
        computeLoftColRowMap(aux[2], prevAux[2], c1, r1, p1, q1);
        // The walk and the section's own counts must agree, since the grid rows below are numbered
        // with p0 and p1 but sized with h.
        GEOMMANAGER_ASSERT(p0 == counts[0][0]);
        GEOMMANAGER_ASSERT(p1 == counts[1][0]);
        const int hq = intOf(static_cast<std::int64_t>(q0) * q1);
        const int hq2 = intOf(2 * static_cast<std::int64_t>(hq));

        // Grid vertex i p1 + j pairs section-0 vertex i with section-1 vertex j; the edges pair a
        // vertex with a segment, section 1's segments first; face i p1 + j pairs segments i, j.
        Triplets vertices, edges, faces;
        for (int i = 0; i < p0; ++i) {
            const std::int64_t base = static_cast<std::int64_t>(i) * p1;
            const auto& segments0 = r0[static_cast<std::size_t>(i)];
            const int ci = c0[static_cast<std::size_t>(i)];
            for (int j = 0; j < p1; ++j) {
                const int cj = c1[static_cast<std::size_t>(j)];
                const auto& segments1 = r1[static_cast<std::size_t>(j)];
                // Needs both vertices mapped. With p1 = 3 and q1 = 4, the pair i = 1, j = 2
                // continuing 2 and 3 relates grid vertex 5 to previous vertex 11.
                if (ci >= 0 && cj >= 0) vertices.add(base + j, static_cast<std::int64_t>(ci) * q1 + cj);
                if (ci >= 0)
                    for (const int l : segments1) edges.add(base + j, static_cast<std::int64_t>(ci) * q1 + l);
                // Edges along section 0 form the second half of the numbering, shifted by h in the
                // rows and by q0 * q1 in the columns. With p0 = 2, p1 = 3, q0 = 3, q1 = 4, row 6 +
                // 5 = 11 meets column (0 + 3) * 4 + 3 = 15 for m = 0.
                if (cj >= 0)
                    for (const int m : segments0) edges.add(h + base + j, static_cast<std::int64_t>(m + q0) * q1 + cj);
                for (const int m : segments0)
                    for (const int l : segments1) faces.add(base + j, static_cast<std::int64_t>(m) * q1 + l);
            }
        }
        auto grid = std::make_shared<GeomAssoc>(3);
        vertices.setInto(*grid, 0, h, hq);
        edges.setInto(*grid, 1, h2, hq2);
        faces.setInto(*grid, 2, h, hq);
        // The grid has no domains, so its top map is sized for the exterior alone.
        grid->getAssocMapRef(3) = Sparse(1, 1);
        product = std::make_shared<AssocHistory>(grid);
        productParents.push_back(prevAux[0]);
    }
    // On a first run the history is null and there are no parents, so the grid starts its own
    // ancestry.
    addAssocObject(aux[0], product, productParents, 0, {h, h2, h, 0});

    // The grid becomes the last parent of the loft, and the caller sees the longer list. The
    // loft's history needs a matching last map, as the ancestor walk asserts equal numbers of maps
    // and parents.
    inputs.push_back(aux[0]);
    std::vector<int> loftCounts;
    loft->getNEnt(loftCounts);
    addAssocObject(output, loft->getAssocHistory(), inputs, 0, loftCounts);
}

// --- Cross sections ---

void GeomManager::addCrossSectionAssoc(const std::vector<std::shared_ptr<Geom>>& sections, const IDList& outputs,
                                       const IDList& inputs, const IDList& sectionIds, const IDList& shiftedIds,
                                       const std::vector<std::shared_ptr<Geom>>& parentGeometries,
                                       const IDList& parentIds, const IDList& parentSectionIds,
                                       const IDList& parentShiftedIds) {
    const std::size_t n = sections.size();
    GEOMMANAGER_ASSERT(outputs.size() == n && inputs.size() == n && sectionIds.size() == n &&
                       shiftedIds.size() == n);
    const std::size_t np = parentGeometries.size();
    GEOMMANAGER_ASSERT(parentIds.size() == np && parentSectionIds.size() == np && parentShiftedIds.size() == np);
    std::vector<std::shared_ptr<AssocHistory>> histories(n);
    for (std::size_t f = 0; f < n; ++f) {
        GEOMMANAGER_ASSERT(sections[f] != nullptr);
        histories[f] = sections[f]->getAssocHistory();
        // Parent map 0 relates the section to the input entities lying in the plane, map 1 to
        // those it cuts, one dimension higher; both are read below.
        GEOMMANAGER_ASSERT(histories[f] != nullptr && histories[f]->getNParents() >= 2);
    }

    std::vector<std::vector<int>> sectionCounts(n);
    std::vector<std::shared_ptr<GeomAssoc>> sectionMaps(n);
    for (std::size_t f = 0; f < n; ++f) {
        const std::vector<int> counts = getAssocObject(inputs[f]).entityCounts;
        GEOMMANAGER_ASSERT(counts.size() == 4);
        const Geom& section = *sections[f];
        const int nv = section.getNumEnt(0), ne = section.getNumEnt(1), nd = section.getNumEnt(2);
        sections[f]->getNEnt(sectionCounts[f]);
        const GeomAssoc& inPlane = *histories[f]->getParentMap(0);
        const GeomAssoc& shifted = *histories[f]->getParentMap(1);

        auto sectionMap = std::make_shared<GeomAssoc>(3);
        // The section becomes a 3D object without domains: its own domains count as faces, so the
        // maps up to dimension 2 keep their indices.
        for (int i = 0; i <= 2; ++i)
            for (int j = 0; j <= 2; ++j) sectionMap->getAssocMapRef(i, j) = inPlane.getAssocMapRef(i, j);
        // One row for the exterior, and a column for each input domain plus the exterior: 5
        // domains give 1 by 6.
        sectionMap->getAssocMapRef(3, 3) = Sparse(1, counts[3] + 1);
        sectionMaps[f] = sectionMap;
        addAssocObject(sectionIds[f], std::make_shared<AssocHistory>(sectionMap), IDList{inputs[f]}, 0,
                       {nv, ne, nd, 0});

        auto shiftedMap = std::make_shared<GeomAssoc>(3);
        shiftedMap->getAssocMapRef(0, 0) = Sparse(0, counts[0]);
        // Moves both dimensions up by one, so that a section vertex is related to an input edge,
        // an edge to a face and a domain to a domain. The object has no vertices, hence the counts
        // 0, nv, ne, nd.
        for (int i = 0; i <= 2; ++i)
            for (int j = 0; j <= 2; ++j) shiftedMap->getAssocMapRef(i + 1, j + 1) = shifted.getAssocMapRef(i, j);
        addAssocObject(shiftedIds[f], std::make_shared<AssocHistory>(shiftedMap), IDList{inputs[f]}, 0,
                       {0, nv, ne, nd});
    }

    // Section objects that relate no entity (a plane holding none of the inputs' entities, the
    // usual cut) pair with nothing: their walk is left out, and only its checks remain.
    RawEntityMap rawS, rawH;
    if (std::any_of(sectionMaps.begin(), sectionMaps.end(), [](const auto& a) { return relatesAny(*a); })) {
        getRawEntityMap(sectionIds, parentSectionIds, IDList(), rawS, false, false);
    } else {
        rawS.assign(n, RawEntry());
        // getRawEntityMap returns before any lookup if an ID in either list is empty, so the
        // liveness check is left out in that case too.
        const auto isEmpty = [](const ID& id) { return id.empty(); };
        if (std::none_of(sectionIds.begin(), sectionIds.end(), isEmpty) &&
            std::none_of(parentSectionIds.begin(), parentSectionIds.end(), isEmpty))
            for (const ID& id : parentSectionIds) GEOMMANAGER_ASSERT(graph_.findLive(id) != nullptr);
    }
    getRawEntityMap(shiftedIds, parentShiftedIds, IDList(), rawH, false, false);
    for (std::size_t j = 0; j < n; ++j) {
        // Keyed by parent index, which merges the section and shifted maps of one parent and lists
        // the parents in ascending order.
        std::map<int, std::shared_ptr<GeomAssoc>> byParent;
        for (const auto& [k, map] : rawS[j])
            if (parentSectionIds[static_cast<std::size_t>(k)] != sectionIds[j]) byParent[k] = map->create2DMap(0);
        for (const auto& [k, map] : rawH[j]) {
            // An object shared by both runs under the same ID is passed over, here and for the
            // sections above.
            if (parentShiftedIds[static_cast<std::size_t>(k)] == shiftedIds[j]) continue;
            std::shared_ptr<GeomAssoc> lifted = map->create2DMap(1);
            auto [it, added] = byParent.emplace(k, lifted);
            // The parent already has a map from the section objects, so the shifted relations are
            // added to it and the parent is listed once.
            if (!added) it->second->add(*lifted);
        }
        IDList parents;
        std::vector<std::shared_ptr<GeomAssoc>> maps;
        for (const auto& [k, map] : byParent) {
            const std::size_t kk = static_cast<std::size_t>(k);
            parents.push_back(parentIds[kk]);
            const std::shared_ptr<AssocAdjInfo> adj = getAssocObject(parentIds[kk]).adjInfo;
            // Refined against the geometry and adjacency of that same parent, so index kk has to
            // pick the ID, the geometry and the adjacency together.
            maps.push_back(map->getRefinedMapping(sections[j], parentGeometries[kk], adj));
        }
        // Map j of the history belongs to parents[j]. If no parent was related both lists are
        // empty and the output has no ancestors.
        addAssocObject(outputs[j], historyOf(maps), parents, 0, sectionCounts[j]);
        setAdjInfo(outputs[j], *sections[j]);
    }
}
