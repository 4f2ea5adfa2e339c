// GeomAssembly: the assembly mixin, its entity numbering, extraction by part, the composition
// and canonization of parts with their histories, and the casts.
#include "geomassembly.h"

#include <cstdint>
#include <numeric>
#include <string>
#include <type_traits>

#include "assochistory.h"
#include "edgesplits.h"
#include "exception.h"
#include "geom.h"
#include "geom2.h"
#include "geomassoc.h"
#include "geompart.h"
#include "geomreal.h"
#include "prop.h"
#include "sparse.h"
#include "tavrelassert.h"

// Keeps two index maps in step, one from the entities of each part to assembly numbers and one
// back, and uses them to carry operations on parts over to the whole assembly. Requests are
// translated to part numbers, run on the part, and their results translated back. After a part has
// changed its entity counts, the maps are renumbered before new assembly numbers are read.
// Operations that recompose or canonize parts also join the parts' histories into one for the
// assembly. Domain lists hold the finite voids first, then the outside as 0, then the domains, so
// reading them takes an offset.
GeomAssembly::~GeomAssembly() = default;

namespace {

using Pair = std::pair<int, int>;

// The range includes sdim itself, which is the dimension of the domains. The value is handed back
// so that a caller can test it in the same expression.
int checkedDim(int d, int sdim) {
    if (d < 0 || d > sdim) QN_THROW("Internal_geometry_error", "Dimension", d, "Entity dimension outside the assembly");
    return d;
}

// The geometry of part p of the assembly.
const Geom& partGeom(const GeomAssembly& assembly, int p) {
    // The local pointer ends with this function, so the returned reference stays valid only as
    // long as the assembly itself holds the part. Replacing the part with setPart can end that.
    const std::shared_ptr<GeomPart> part = assembly.getPart(p);
    if (!part) QN_THROW("Internal_geometry_error", "Part", p, "Missing part");
    return part->geomPart();
}

// The assembly-to-part pair at position index of dimension d.
const Pair& assemblyPair(const qngeom::AssemblyToPartMap& ass2part, int d, std::int64_t index, int number) {
    // index is the position with any void offset already added, while number is the entity as the
    // caller knows it and serves only the error text.
    if (static_cast<std::size_t>(d) >= ass2part.size() || index < 0 ||
        static_cast<std::uint64_t>(index) >= ass2part[static_cast<std::size_t>(d)].size())
        QN_THROW("Internal_geometry_error", "Entity", number, "Entity number outside the assembly-to-part map");
    return ass2part[static_cast<std::size_t>(d)][static_cast<std::size_t>(index)];
}

// The assembly number of the part entity at position index of dimension d.
int assemblyNumber(const qngeom::PartToAssemblyMap& part2ass, int d, int part, std::int64_t index) {
    const auto ud = static_cast<std::size_t>(d);
    if (ud >= part2ass.size() || part < 0 || static_cast<std::size_t>(part) >= part2ass[ud].size())
        QN_THROW("Internal_geometry_error", "Part", part, "Part outside the part-to-assembly map");
    const auto& list = part2ass[ud][static_cast<std::size_t>(part)];
    // A part's domain list starts with its finite voids, so for domains the caller has to add the
    // part's void count to the index beforehand.
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size())
        QN_THROW("Internal_geometry_error", "Index", static_cast<int>(index), "Part entity outside the part-to-assembly map");
    return list[static_cast<std::size_t>(index)];
}

int partVoids(const qnvec::Vector<int>& voids, int part) {
    // A missing count throws and is not read as zero, because a wrong count would shift each
    // domain number derived from it.
    if (part < 0 || static_cast<std::size_t>(part) >= voids.size())
        QN_THROW("Internal_geometry_error", "Part", part, "No finite-void count for the part");
    return voids[static_cast<std::size_t>(part)];
}

// The part of every listed assembly entity (lists[i] of dimension i, domains read at number +
// nVoids), which must be one; local gets their part-local numbers.
int commonPart(const qngeom::AssemblyToPartMap& ass2part, int sdim, int nVoids,
               const std::vector<std::vector<int>>& lists, std::vector<std::vector<int>>& local) {
    // Stays -1 until the first entity fixes the part; each later entity has to agree with it.
    int part = -1;
    local.assign(lists.size(), {});
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const int d = static_cast<int>(i);
        // Domain n stands at position nVoids + n. With 2 finite voids, void -1 is at position 1,
        // the outside at 2 and domain 1 at 3.
        const std::int64_t offset = d == sdim ? nVoids : 0;
        for (int number : lists[i]) {
            const Pair& at = assemblyPair(ass2part, d, offset + number, number);
            if (part < 0)
                part = at.first;
            else if (at.first != part)
                QN_THROW("Entities_belong_to_different_parts");
            local[i].push_back(at.second);
        }
    }
    // Reached when the lists are all empty, since then nothing tells which part is meant.
    if (part < 0) QN_THROW("Internal_geometry_error", "No entity to extract");
    return part;
}

// list[k] + shift in assembly numbers of (part, d).
std::vector<int> toAssembly(const qngeom::PartToAssemblyMap& part2ass, int d, int part, const std::vector<int>& list,
                            int shift) {
    std::vector<int> out;
    out.reserve(list.size());
    // Order and duplicates of the list are kept. For domains shift is the part's void count: with
    // 2 voids, domain 1 is read at index 3 of the part's list.
    for (int k : list) out.push_back(assemblyNumber(part2ass, d, part, static_cast<std::int64_t>(k) + shift));
    return out;
}

// Per entity of dimension d of self, the chosen member of its assembly-to-part pair.
void pairMembers(const qngeom::AssemblyToPartMap& ass2part, const Geom& self, int d, int Pair::*member,
                 std::vector<int>& out) {
    const int sdim = self.getSdim();
    if (d < 0) QN_THROW("Internal_geometry_error", "Dimension", d, "Negative entity dimension");
    const bool domains = d >= sdim;
    // For domains the result gets one more entry, because entry 0 is the outside. With 3 domains
    // it has 4 entries, read from the void offset onwards; finite voids are not reported.
    const std::int64_t n = static_cast<std::int64_t>(self.getNumEnt(d)) + (domains ? 1 : 0);
    const std::int64_t offset = domains ? self.getNumFiniteVoids() : 0;
    std::vector<int> result(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    for (std::int64_t i = 0; i < n; ++i)
        result[static_cast<std::size_t>(i)] = assemblyPair(ass2part, d, offset + i, static_cast<int>(i)).*member;
    // The swap comes last, so out keeps its old content if a lookup throws.
    out.swap(result);
}

} // namespace

namespace qngeom {

// Numbers one dimension part after part. Below the domains, counts 2 and 3 give the lists {0, 1}
// and {2, 3, 4}. For domains, counts 2 and 1 with voids 1 and 0 give {-1, 0, 1, 2} and {0, 3}, and
// nVoids becomes 1.
void numberAssemblyDimension(bool domains, const std::vector<int>& counts, const std::vector<int>& voids,
                             std::vector<qnvec::Vector<int>>& lists, qnvec::Vector<int>& partVoids, int& nVoids) {
    const std::size_t nParts = counts.size();
    std::vector<qnvec::Vector<int>> out(nParts);
    qnvec::Vector<int> outVoids;
    // The sums are 64 bits wide so that they can be compared with INT32_MAX before anything is
    // narrowed to int. The extra 1 in the test is the outside.
    std::int64_t total = 0, voidTotal = 0;
    for (std::size_t p = 0; p < nParts; ++p) {
        const int v = domains && p < voids.size() ? voids[p] : 0;
        if (counts[p] < 0 || v < 0 || total + counts[p] + v + (domains ? 1 : 0) > INT32_MAX)
            QN_THROW("Internal_geometry_error", "Part", static_cast<int>(p), "Entity count out of range");
        total += counts[p] + v;
        voidTotal += v;
    }
    // Void numbers rise to -1 across the parts, so the first one depends on the total. This is why
    // a separate pass over the counts has to come first: with 3 voids in all, numbering starts at
    // -3.
    int next = 0, nextVoid = -static_cast<int>(voidTotal);
    if (domains) outVoids.resize(nParts);
    for (std::size_t p = 0; p < nParts; ++p) {
        auto& list = out[p];
        if (!domains) {
            list.resize(static_cast<std::size_t>(counts[p]));
            std::iota(list.begin(), list.end(), next);
            next += counts[p];
            continue;
        }
        // A part beyond the end of voids counts as having no finite void, as in the pass above.
        const int v = p < voids.size() ? voids[p] : 0, dom = counts[p];
        outVoids[p] = v;
        list.resize(static_cast<std::size_t>(v) + static_cast<std::size_t>(dom) + 1);
        std::iota(list.begin(), list.begin() + v, nextVoid);
        // Each part has its own entry for the outside, and all of them name the single outside of
        // the assembly.
        list[static_cast<std::size_t>(v)] = 0;
        // Real domains count from 1, because 0 is taken by the outside.
        std::iota(list.begin() + v + 1, list.end(), next + 1);
        nextVoid += v;
        next += dom;
    }
    // The outputs change only here, after the range checks have passed for the parts.
    lists.swap(out);
    partVoids.swap(outVoids);
    nVoids = static_cast<int>(voidTotal);
}

void buildAssemblyIndexMaps(int sdim, const std::vector<std::vector<int>>& counts, const std::vector<int>& voids,
                            qnvec::Vector<int>& partVoids, int& nVoids, PartToAssemblyMap& part2ass,
                            AssemblyToPartMap& ass2part) {
    const auto nDims = static_cast<std::size_t>(sdim) + 1;
    std::vector<std::vector<int>> byDim(nDims, std::vector<int>(counts.size()));
    // Turns counts by part into counts by dimension: {8, 12, 5} and {4, 4, 1} become {8, 4}, {12,
    // 4} and {5, 1}. A part whose list is too short counts as 0 in the dimensions it lacks.
    for (std::size_t d = 0; d < nDims; ++d)
        for (std::size_t p = 0; p < counts.size(); ++p) byDim[d][p] = d < counts[p].size() ? counts[p][d] : 0;
    buildAssemblyIndexMapsByDim(sdim, byDim, voids, partVoids, nVoids, part2ass, ass2part);
}

void buildAssemblyIndexMapsByDim(int sdim, const std::vector<std::vector<int>>& counts, const std::vector<int>& voids,
                                 qnvec::Vector<int>& partVoids, int& nVoids, PartToAssemblyMap& part2ass,
                                 AssemblyToPartMap& ass2part) {
    const auto nDims = static_cast<std::size_t>(sdim) + 1;
    if (counts.size() != nDims)
        QN_THROW("Internal_geometry_error", "Dimensions", static_cast<int>(counts.size()),
                 "One count list per dimension expected");
    // The maps are built in locals and swapped in at the end, so that an exception leaves the
    // caller's maps as they were.
    PartToAssemblyMap lists(nDims);
    AssemblyToPartMap inverse(nDims);
    qnvec::Vector<int> v;
    int nv = 0;
    for (std::size_t d = 0; d < nDims; ++d) {
        const std::vector<int>& c = counts[d];
        // The length of the first list sets the number of parts for the other dimensions.
        if (c.size() != counts[0].size())
            QN_THROW("Internal_geometry_error", "Dimension", static_cast<int>(d), "One count per part expected");
        const bool domains = d + 1 == nDims;
        qnvec::Vector<int> dimVoids;
        int dimNVoids = 0;
        numberAssemblyDimension(domains, c, voids, lists[d], dimVoids, dimNVoids);
        if (domains) {
            // The void counts come from the domain pass and must be in v and nv before the
            // inversion, which takes them as arguments.
            v.swap(dimVoids), nv = dimNVoids;
            inverse[d] = invertPart2assIx(lists[d], domains, v, nv, d);
            continue;
        }
        // Below the domains the numbers run on part after part: the inverse is the same
        // sequence of (part, index) pairs that invertPart2assIx would scatter.
        std::size_t total = 0;
        for (const auto& list : lists[d]) total += list.size();
        auto& pairs = inverse[d];
        pairs.resize(total);
        // Parts with 2 and 1 entities give (0, 0), (0, 1), (1, 0). The writes through this pointer
        // are not checked; they fit because pairs was sized to the sum of the same list lengths.
        std::pair<int, int>* at = pairs.data();
        for (std::size_t p = 0; p < lists[d].size(); ++p) {
            const int n = static_cast<int>(lists[d][p].size());
            for (int k = 0; k < n; ++k) *at++ = {static_cast<int>(p), k};
        }
    }
    part2ass.swap(lists);
    ass2part.swap(inverse);
    partVoids.swap(v);
    nVoids = nv;
}

void assemblyEntityPairs(const AssemblyToPartMap& ass2part, const Geom& self, int d, bool parts,
                         std::vector<int>& out) {
    // The first member of a pair is the part, the second the entity's number within that part.
    pairMembers(ass2part, self, d, parts ? &Pair::first : &Pair::second, out);
}

void assemblyToPartMapping(const AssemblyToPartMap& ass2part, const Geom& self, int part,
                           std::vector<std::vector<int>>& out) {
    const int sdim = self.getSdim();
    std::vector<std::vector<int>> result(static_cast<std::size_t>(sdim) + 1);
    for (int d = 0; d <= sdim; ++d) {
        // The added 1 skips the outside, so entry k of the domain list describes domain k + 1.
        const std::int64_t offset = d == sdim ? static_cast<std::int64_t>(self.getNumFiniteVoids()) + 1 : 0;
        auto& list = result[static_cast<std::size_t>(d)];
        // Entities of other parts keep -1. With no voids and parts of 2 and 1 domains, the domain
        // list for part 1 is {-1, -1, 1}.
        list.assign(static_cast<std::size_t>(std::max(self.getNumEnt(d), 0)), -1);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const Pair& at = assemblyPair(ass2part, d, offset + static_cast<std::int64_t>(k), static_cast<int>(k));
            if (at.first == part) list[k] = at.second;
        }
    }
    out.swap(result);
}

}  // namespace qngeom

// The counts come from the parts themselves and not from the index maps. They are therefore right
// even while the maps are out of date, which updateAssemIndexMaps relies on.
void GeomAssembly::getNEntPart(std::vector<std::vector<int>>& out) const {
    const int nParts = geomAssembly().getNumParts();
    std::vector<std::vector<int>> counts(static_cast<std::size_t>(std::max(nParts, 0)));
    for (int p = 0; p < nParts; ++p) {
        partGeom(*this, p).getNEnt(counts[static_cast<std::size_t>(p)]);
    }
    out.swap(counts);
}

// Renumbers dimension d from the current counts of the parts, so existing assembly numbers may
// change. A changed part must already be in place when this runs.
void GeomAssembly::updateAssemIndexMaps(int d) {
    const Geom& self = geomAssembly();
    const int sdim = self.getSdim();
    checkedDim(d, sdim);
    const int nParts = std::max(self.getNumParts(), 0);
    const bool domains = d == sdim;
    std::vector<int> counts(static_cast<std::size_t>(nParts)), partVoidCounts(static_cast<std::size_t>(nParts));
    if (!domains) {
        std::vector<std::vector<int>> n;
        getNEntPart(n);
        for (int p = 0; p < nParts; ++p) {
            const auto& c = n[static_cast<std::size_t>(p)];
            counts[static_cast<std::size_t>(p)] = static_cast<std::size_t>(d) < c.size() ? c[static_cast<std::size_t>(d)] : 0;
        }
    } else {
        // Domains need the void count of each part too, because the voids take up the front of the
        // part's list.
        for (int p = 0; p < nParts; ++p) {
            const Geom& part = partGeom(*this, p);
            counts[static_cast<std::size_t>(p)] = part.getNumDom();
            partVoidCounts[static_cast<std::size_t>(p)] = part.getNumFiniteVoids();
        }
    }
    std::vector<qnvec::Vector<int>> lists;
    qnvec::Vector<int> voids;
    int nVoids = 0;
    qngeom::numberAssemblyDimension(domains, counts, partVoidCounts, lists, voids, nVoids);

    // The inverse: every part writes its entries, the shared outer void last by the last part.
    qnvec::Vector<Pair> inverse = qngeom::invertPart2assIx(lists, domains, voids, nVoids, static_cast<std::size_t>(d));

    // The members are touched only once the new lists and their inverse are complete. An exception
    // before this point leaves the maps unchanged.
    qngeom::AssemblyToPartMap& ass2part = getAss2PartIxRef();
    qngeom::PartToAssemblyMap& part2ass = getPart2AssIxRef();
    const auto nDims = static_cast<std::size_t>(sdim) + 1;
    // The outer lists only grow, which keeps the dimensions that this call does not renumber.
    if (ass2part.size() < nDims) ass2part.resize(nDims);
    if (part2ass.size() < nDims) part2ass.resize(nDims);
    ass2part[static_cast<std::size_t>(d)].swap(inverse);
    part2ass[static_cast<std::size_t>(d)].swap(lists);
    if (domains) getPartNFiniteVoidsRef().swap(voids);
    // The total is stored on each call and is 0 for a dimension below the domains. Loops over the
    // dimensions therefore run upwards, so that the domain pass comes last and sets the final
    // value.
    getNFiniteVoidsRef() = nVoids;
}

// Appends the entities of a part from first onwards at the end of the assembly's numbering, so
// existing numbers stay. If parts of 4 and 3 edges are numbered and part 0 gains one edge, that
// edge becomes 7 and the list of part 0 becomes {0, 1, 2, 3, 7}.
void GeomAssembly::updateAssemIndexMapsAux(int d, int part, int first) {
    const Geom& self = geomAssembly();
    const int sdim = self.getSdim();
    // Appending does not work for domains, since a new finite void would go in front and move the
    // entries behind it.
    if (checkedDim(d, sdim) == sdim)
        QN_THROW("Internal_geometry_error", "Dimension", d, "Domains are renumbered only by updateAssemIndexMaps");
    if (part < 0 || part >= self.getNumParts())
        QN_THROW("Internal_geometry_error", "Part", part, "Part outside the assembly");
    const int n = partGeom(*this, part).getNumEnt(d);
    // This has to equal the current length of toPart, because the pair for entity next is placed
    // at the end of that list.
    int next = self.getNumEnt(d);
    qngeom::AssemblyToPartMap& ass2part = getAss2PartIxRef();
    qngeom::PartToAssemblyMap& part2ass = getPart2AssIxRef();
    const auto ud = static_cast<std::size_t>(d);
    if (ud >= ass2part.size() || ud >= part2ass.size() || static_cast<std::size_t>(part) >= part2ass[ud].size())
        QN_THROW("Internal_geometry_error", "Part", part, "Maps not built for the part");
    auto& toAssembly = part2ass[ud][static_cast<std::size_t>(part)];
    auto& toPart = ass2part[ud];
    // Entities before first are numbered already; any other first would number some twice or
    // leave a gap.
    if (first < 0 || static_cast<std::size_t>(first) != toAssembly.size())
        QN_THROW("Internal_geometry_error", "First", first, "First entity differs from the part's numbered count");
    // Nothing was added to the part, so both maps are already complete.
    if (first >= n) return;
    // Both lists reserve their room before either is extended. A failed allocation then cannot
    // leave one map longer than the other.
    toAssembly.reserve(toAssembly.size() + static_cast<std::size_t>(n - first));
    toPart.reserve(toPart.size() + static_cast<std::size_t>(n - first));
    for (int k = first; k < n; ++k) {
        toAssembly.push_back(next++);
        toPart.emplace_back(part, k);
    }
}

void GeomAssembly::computeEntityPartID(const Geom& self, int d, std::vector<int>& out) const {
    qngeom::assemblyEntityPairs(getAss2PartIx(), self, d, true, out);
}

void GeomAssembly::computeEntityIndicesInPart(const Geom& self, int d, std::vector<int>& out) const {
    qngeom::assemblyEntityPairs(getAss2PartIx(), self, d, false, out);
}

// Gives one list per dimension, with the number inside the part for its own entities and -1 for
// those of other parts.
void GeomAssembly::extractAss2PartIxMapping(int part, std::vector<std::vector<int>>& out) const {
    const Geom& self = geomAssembly();
    if (part < 0 || part >= self.getNumParts())
        QN_THROW("Internal_geometry_error", "Part", part, "Part outside the assembly");
    qngeom::assemblyToPartMapping(getAss2PartIx(), self, part, out);
}

std::shared_ptr<Geom> GeomAssembly::extractEntitiesAssembly(int d, const std::vector<int>& entities,
                                                            std::vector<std::vector<int>>& map) const {
    const Geom& self = geomAssembly();
    const int sdim = self.getSdim();
    checkedDim(d, sdim);
    // Only list d is filled; the lower ones stay empty and have no say in which part is chosen.
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(d) + 1), local;
    lists[static_cast<std::size_t>(d)] = entities;
    const int part = commonPart(getAss2PartIx(), sdim, self.getNumFiniteVoids(), lists, local);
    // This is the part's own void count, used to read its domain list on the way back. The
    // assembly's total was needed only for looking up the pairs.
    const int v = partVoids(getPartNFiniteVoids(), part);

    std::vector<std::vector<int>> partMap;
    std::shared_ptr<Geom> result =
        partGeom(*this, part).extractEntities(d, local[static_cast<std::size_t>(d)], partMap);
    std::vector<std::vector<int>> translated(static_cast<std::size_t>(sdim) + 1);
    // Dimensions that the part's map does not cover end up as empty lists.
    for (std::size_t i = 0; i < translated.size() && i < partMap.size(); ++i) {
        const int dim = static_cast<int>(i);
        translated[i] = toAssembly(getPart2AssIx(), dim, part, partMap[i], dim == sdim ? v : 0);
    }
    // The caller's map is replaced only after extraction and translation have both succeeded.
    map.swap(translated);
    return result;
}

std::shared_ptr<Geom> GeomAssembly::extractEntitiesExplicitAssembly(const std::vector<std::vector<int>>& entities,
                                                                    std::vector<std::vector<int>>& map,
                                                                    std::vector<std::vector<int>>& domainMap) const {
    const Geom& self = geomAssembly();
    const int sdim = self.getSdim();
    // Fewer lists than dimensions are accepted; the absent ones count as nothing selected.
    if (entities.size() > static_cast<std::size_t>(sdim) + 1)
        QN_THROW("Internal_geometry_error", "Dimensions", entities.size(), "More entity lists than dimensions");
    std::vector<std::vector<int>> local;
    // Entities of several dimensions may be mixed, but together they must come from one part.
    const int part = commonPart(getAss2PartIx(), sdim, self.getNumFiniteVoids(), entities, local);
    const int v = partVoids(getPartNFiniteVoids(), part);

    std::vector<std::vector<int>> partMap, partDomains;
    std::shared_ptr<Geom> result =
        geomreal_cast(partGeom(*this, part)).extractEntitiesExplicit(local, partMap, partDomains);
    // Has no list for the domains, because the part reports those separately in partDomains.
    std::vector<std::vector<int>> translated(static_cast<std::size_t>(sdim));
    for (std::size_t i = 0; i < translated.size() && i < partMap.size(); ++i)
        translated[i] = toAssembly(getPart2AssIx(), static_cast<int>(i), part, partMap[i], 0);
    std::vector<std::vector<int>> domains;
    domains.reserve(partDomains.size());
    // Each list of part domains stays a list of its own. Only its numbers change, shifted by the
    // part's finite voids.
    for (const auto& list : partDomains) domains.push_back(toAssembly(getPart2AssIx(), sdim, part, list, v));
    map.swap(translated);
    domainMap.swap(domains);
    return result;
}

namespace {

// The edge as an index of the assembly's edges; "Edge_index_not_valid" with the index as given.
void checkAssemblyEdge(const Geom& self, int edge) {
    if (edge < 0 || edge >= self.getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge);
}

} // namespace

// Works in stages: split the edges inside their parts, canonize the parts that changed, rebuild
// the index maps, then join the maps of the parts into one history from the old assembly to the
// new one.
void GeomAssembly::partitionEdgesAssembly(const std::vector<int>& edges, qnbase::Prop& prop) {
    namespace splits = qngeom::edgesplits;
    Geom& self = geomAssembly();
    const int sdim = self.getSdim();
    const auto nDims = static_cast<std::size_t>(sdim) + 1;
    // Options and edge numbers are tested before the first split, so bad input leaves the geometry
    // untouched.
    splits::checkOptions(prop);
    for (int e : edges) checkAssemblyEdge(self, e);
    // The old counts must be taken now: the splits change them, and they later give the column
    // counts and offsets of the history.
    std::vector<int> c0;
    self.getNEnt(c0);
    std::vector<std::vector<int>> n0;
    getNEntPart(n0);
    const std::size_t nParts = n0.size();
    // Part and local number of each edge are looked up before any split, while the index maps
    // still match the parts.
    std::vector<Pair> located;
    located.reserve(edges.size());
    for (int e : edges) located.push_back(assemblyPair(getAss2PartIx(), 1, e, e));
    // labels[p][e] is the edge of part p, as numbered before the call, that edge e stems from. It
    // starts as the identity, and each split passes its created edges and their source k to
    // recordOrigins.
    std::vector<std::vector<int>> labels(nParts);
    for (std::size_t p = 0; p < nParts; ++p) {
        labels[p].resize(static_cast<std::size_t>(n0[p][1]));
        std::iota(labels[p].begin(), labels[p].end(), 0);
    }

    std::vector<int> vertices, created;
    splits::forEachSplit(prop, edges.size(), sdim, [&](std::size_t i, bool fromParam, const std::vector<double>& values) {
        const auto [p, k] = located[i];
        const std::shared_ptr<GeomPart> part = getPart(p);
        if (!part) QN_THROW("Internal_geometry_error", "Part", p, "Missing part");
        if (fromParam)
            part->partitionEdgeFromParamPart(k, values, true, vertices, created);
        else
            part->partitionEdgeFromCoordPart(k, values, true, vertices, created);
        if (!splits::recordOrigins(labels[static_cast<std::size_t>(p)], created, k))
            QN_THROW("Tavrel_assertion_failure", "Edge", k, "The split reported a negative edge");
    });
    // An edge with no label would have no column in the map built from the labels, so this is
    // checked for each part before any map is made.
    for (std::size_t p = 0; p < nParts; ++p) {
        const int orphan = splits::firstWithoutOrigin(labels[p], partGeom(*this, static_cast<int>(p)).getNumEdg());
        if (orphan >= 0)
            QN_THROW("Internal_geometry_error", "Edge", orphan, "Edge without origin after splitting");
    }

    // Per part the map from the part before the call to the part after the splits and, for a
    // split part, its canonization; kept as (input, output) pairs per dimension.
    std::vector<std::vector<std::vector<Pair>>> kept(nParts, std::vector<std::vector<Pair>>(nDims));
    for (std::size_t p = 0; p < nParts; ++p) {
        Geom& part = getPart(static_cast<int>(p))->geomPart();
        std::vector<int> counts;
        part.getNEnt(counts);
        std::shared_ptr<qngeom::GeomAssoc> map = qngeom::GeomAssoc::createIdentity(counts, false);
        // A higher vertex count marks a part as split. Other parts are not canonized and keep the
        // identity map.
        if (part.getNumVtx() > n0[p][0]) {
            // The old vertices keep their numbers through the splits. The new ones have no origin
            // and so appear only in the size of the map.
            std::vector<int> oldVertices(static_cast<std::size_t>(n0[p][0]));
            std::iota(oldVertices.begin(), oldVertices.end(), 0);
            map->setAssocMap(0, oldVertices, part.getNumVtx());
            map->setAssocMapFromLabels(1, labels[p], n0[p][1]);
            qnbase::Prop canonizeOptions;
            part.canonize(canonizeOptions);
            const std::shared_ptr<AssocHistory> canonized = part.getAssocHistory();
            if (!canonized) QN_THROW("Tavrel_assertion_failure", "Part", static_cast<int>(p), "Canonization left no association history");
            auto total = std::make_shared<qngeom::GeomAssoc>(sdim);
            // The second argument is applied first: from the part before the call to the split
            // part, and from there through the canonization.
            total->composeAssoc(*canonized->getParentMap(0), *map);
            map = total;
        }
        // Flattened to pairs at once, since the assembly map is later filled dimension by
        // dimension across the parts.
        for (std::size_t d = 0; d < nDims; ++d) map->getAssocMapRef(static_cast<int>(d)).getVectorPair(kept[p][d]);
    }

    // The parts are numbered afresh from their counts after the canonization, with the cached
    // adjacency of the old numbering dropped first.
    self.resetAdjCache();
    initIndexMaps();
    std::vector<std::vector<int>> n1;
    getNEntPart(n1);

    auto assoc = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (std::size_t d = 0; d < nDims; ++d) {
        const bool top = d + 1 == nDims;
        Sparse::IndexVector rows, cols;
        Sparse::DoubleVector vals;
        if (top) {
            // The one outside of the assembly; the parts' own outside pairs are not repeated.
            rows.push_back(0);
            cols.push_back(0);
            vals.push_back(1.0);
        }
        // The offsets are the entity counts of the preceding parts. If part 0 went from 4 edges to
        // 5, edge 0 of part 1 moves from column 4 to row 5.
        std::int64_t inOffset = 0, outOffset = 0;
        for (std::size_t p = 0; p < nParts; ++p) {
            for (const auto& [in, out] : kept[p][d]) {
                // A reversed image is stored as its bitwise complement, so that entity 0 can be
                // reversed too. Image 3 reversed is -4, and ~-4 gives 3 again with the value -1.
                const bool reversed = out < 0;
                const int o = reversed ? ~out : out;
                if (top && in == 0 && o == 0) continue;
                // The outside stays 0 on either side and takes no offset, because the parts share
                // it. Part domains count from 1, so adding the offset continues the numbering
                // without a gap.
                rows.push_back(static_cast<std::uint64_t>(top && o == 0 ? 0 : o + outOffset));
                cols.push_back(static_cast<std::uint64_t>(top && in == 0 ? 0 : in + inOffset));
                vals.push_back(reversed ? -1.0 : 1.0);
            }
            inOffset += n0[p][d];
            outOffset += n1[p][d];
        }
        // The domain map has one more row and column, for the outside.
        const int extra = top ? 1 : 0;
        assoc->setAssocMapFromTriplet(static_cast<int>(d), static_cast<int>(d), rows, cols, vals,
                                      self.getNumEnt(static_cast<int>(d)) + extra, c0[d] + extra);
    }
    self.setAssocHistory(std::make_shared<AssocHistory>(assoc));
}

// Splits one edge and appends the new entities to the numbering. Existing assembly numbers stay
// valid, unlike in partitionEdgesAssembly, which canonizes and renumbers.
void GeomAssembly::partitionEdgeFromParamAssembly(int edge, const std::vector<double>& parameters, bool flag,
                                                  std::vector<int>& newVertices, std::vector<int>& newEdges) {
    Geom& self = geomAssembly();
    checkAssemblyEdge(self, edge);
    const auto [p, k] = assemblyPair(getAss2PartIx(), 1, edge, edge);
    const std::shared_ptr<GeomPart> part = getPart(p);
    if (!part) QN_THROW("Internal_geometry_error", "Part", p, "Missing part");
    // These counts from before the split tell updateAssemIndexMapsAux where the new entities of
    // the part begin. Read after the split, they would make it find nothing to add.
    const int vp = part->geomPart().getNumVtx(), ep = part->geomPart().getNumEdg();
    std::vector<int> vertices, edges;
    part->partitionEdgeFromParamPart(k, parameters, flag, vertices, edges);
    self.resetAdjCache();
    // The maps must be extended before the translation below, which looks up the new vertices and
    // edges in them.
    updateAssemIndexMapsAux(0, p, vp);
    updateAssemIndexMapsAux(1, p, ep);
    newVertices = toAssembly(getPart2AssIx(), 0, p, vertices, 0);
    newEdges = toAssembly(getPart2AssIx(), 1, p, edges, 0);
}

// --- Composition and canonization of parts ---

namespace {

// Calls f(row, column, value) for every stored entry of m whose value is not 0, column by column.
template <class F>
void forEachNonzero(const Sparse& m, F&& f) {
    if (m.getNnz() == 0) return;
    const std::uint64_t* colPtr = m.getColPtr();
    const int* row = m.getRow();
    const double* val = m.getDoubleVal();
    // The entries of column c lie from colPtr[c] up to but not including colPtr[c + 1]. With
    // colPtr {0, 2, 3}, entries 0 and 1 belong to column 0 and entry 2 to column 1.
    for (int c = 0; c < m.getN(); ++c)
        for (std::uint64_t k = colPtr[c]; k < colPtr[c + 1]; ++k)
            if (val[k] != 0.0) f(row[k], c, val[k]);
}

// Triplets of one map, summed into a rows x cols map (d, d) of assoc.
struct Triplets {
    Sparse::IndexVector rows, cols;
    Sparse::DoubleVector vals;
    // Rows are entities of the result, columns entities of the input.
    void add(int r, int c, double v) {
        rows.push_back(static_cast<std::uint64_t>(r));
        cols.push_back(static_cast<std::uint64_t>(c));
        vals.push_back(v);
    }
    void store(qngeom::GeomAssoc& assoc, int d, int nRows, int nCols) const {
        assoc.setAssocMapFromTriplet(d, d, rows, cols, vals, nRows, nCols);
    }
};

}  // namespace

// Replaces one part by its composition with inputs and returns the outcome as a new assembly. In
// its history parent 0 is the old assembly and parent v is inputs[v - 1].
std::shared_ptr<Geom> GeomAssembly::compAssemblyPartReal(const std::shared_ptr<GeomAssembly>& assembly, int part,
                                                         std::vector<std::shared_ptr<Geom>>& inputs, qnbase::Prop& in,
                                                         qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    if (!assembly) QN_THROW("Internal_geometry_error", "Assembly object expected.");
    const Geom& source = assembly->geomAssembly();
    const int sdim = source.getSdim();
    if (part < 0 || part >= source.getNumParts())
        QN_THROW("Internal_geometry_error", "Part", part, "Part outside the assembly");

    // The work is done on a duplicate, which is the object that gets the new part and the new
    // numbering.
    std::shared_ptr<Geom> result = source.duplicate();
    GeomAssembly& target = geomassembly_cast(*result);
    std::shared_ptr<GeomPart> oldPartMixin = target.getPart(part);
    std::shared_ptr<Geom> oldPart = geom_cast(oldPartMixin);
    // Pairs, void total and counts are copied here because setPart and the renumbering below
    // overwrite them, while parent 0 still has to be read in the old numbering.
    const qngeom::AssemblyToPartMap oldAss2Part = target.getAss2PartIx();
    const int oldVoids = target.getNFiniteVoidsRef();
    std::vector<int> oldCounts;
    result->getNEnt(oldCounts);

    std::vector<std::shared_ptr<Geom>> list;
    list.reserve(inputs.size() + 1);
    // The old part goes first, so that parent 0 of the composition's history belongs to it and the
    // inputs follow from parent 1 on.
    list.push_back(oldPart);
    list.insert(list.end(), inputs.begin(), inputs.end());
    std::shared_ptr<Geom> composed = Geom::comp(list, sdim, in, out, runInfo);
    TAVREL_ASSERT(composed);
    const std::shared_ptr<AssocHistory> composedHistory = composed->getAssocHistory();
    TAVREL_ASSERT(composedHistory);

    target.setPart(part, composed);
    result->resetAdjCache();
    // The counts are read from the parts, so the composed part has to be set before this. The
    // numbers of other parts can move as well, so each dimension is renumbered.
    for (int d = 0; d <= sdim; ++d) target.updateAssemIndexMaps(d);

    std::vector<int> newCounts, composedCounts;
    result->getNEnt(newCounts);
    composed->getNEnt(composedCounts);
    const qngeom::PartToAssemblyMap& part2ass = target.getPart2AssIx();
    const qnvec::Vector<int>& newPartVoids = target.getPartNFiniteVoids();

    // partMap: from the composed part's entities to their new assembly numbers. The domains are
    // read behind the composed part's own finite voids.
    auto partMap = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) {
        const auto ud = static_cast<std::size_t>(d);
        const bool domains = d == sdim;
        // For domains entry 0 is left at its initial 0, which maps the outside to the outside; the
        // loop then starts at 1.
        std::vector<int> inToOut(static_cast<std::size_t>(composedCounts[ud]) + (domains ? 1 : 0));
        const int shift = domains ? partVoids(newPartVoids, part) : 0;
        for (std::size_t k = domains ? 1 : 0; k < inToOut.size(); ++k)
            inToOut[k] = assemblyNumber(part2ass, d, part, static_cast<std::int64_t>(k) + shift);
        partMap->setAssocMap(d, inToOut, newCounts[ud] + (domains ? 1 : 0));
    }

    // Parent 0, the old assembly: other parts' entities one to one, the composed part's entities
    // from the old part's entities they were derived from.
    qngeom::GeomAssoc derived;
    // Leads from the old part's entities through the composed part to the new assembly numbers.
    derived.composeAssoc(*partMap, *composedHistory->getParentMap(0));
    auto parent0 = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) {
        const auto ud = static_cast<std::size_t>(d);
        const bool domains = d == sdim;
        const int extra = domains ? 1 : 0;
        // images[c] collects the new assembly numbers that entity c of the old part became. It may
        // hold several if the entity was divided, or none if it vanished, which leaves an empty
        // column in parent 0.
        std::vector<std::vector<int>> images;
        const Sparse& m = derived.getAssocMapRef(d);
        images.resize(static_cast<std::size_t>(std::max(m.getN(), 0)));
        forEachNonzero(m, [&](int r, int c, double) { images[static_cast<std::size_t>(c)].push_back(r); });
        Triplets t;
        // The outside is entered once here, and the loop below starts behind it.
        if (domains) t.add(0, 0, 1.0);
        for (int k = extra; k < oldCounts[ud] + extra; ++k) {
            // k is an old assembly number, so it is looked up in the saved pairs at the old void
            // offset.
            const Pair& at = assemblyPair(oldAss2Part, d, (domains ? oldVoids : 0) + static_cast<std::int64_t>(k), k);
            if (at.first != part) {
                // An entity of another part keeps its number within that part, and only its
                // assembly number can differ. The lookup therefore uses the new map and the new
                // void counts.
                const int shift = domains ? partVoids(newPartVoids, at.first) : 0;
                t.add(assemblyNumber(part2ass, d, at.first, static_cast<std::int64_t>(at.second) + shift), k, 1.0);
                continue;
            }
            if (at.second < 0 || static_cast<std::size_t>(at.second) >= images.size())
                QN_THROW("Internal_geometry_error", "Entity", k, "Old part entity outside the composition's history");
            for (int r : images[static_cast<std::size_t>(at.second)])
                if (r >= 0) t.add(r, k, 1.0);
        }
        t.store(*parent0, d, newCounts[ud] + extra, oldCounts[ud] + extra);
    }

    std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps{parent0};
    // Inputs have no old assembly numbers, so their maps need only the step from the composed part
    // to the new assembly.
    for (std::size_t v = 1; v < list.size(); ++v) {
        auto map = std::make_shared<qngeom::GeomAssoc>();
        map->composeAssoc(*partMap, *composedHistory->getParentMap(static_cast<int>(v)));
        maps.push_back(std::move(map));
    }
    result->setAssocHistory(std::make_shared<AssocHistory>(maps));
    return result;
}

// Canonizes each part in place, renumbers the assembly and records how its new entities follow
// from the old ones. The parts' own histories use part numbers, so both ends are translated to
// assembly numbers.
void GeomAssembly::canonizeParts() {
    Geom& self = geomAssembly();
    const int sdim = self.getSdim();
    const int nParts = std::max(self.getNumParts(), 0);
    const auto nDims = static_cast<std::size_t>(sdim) + 1;
    std::vector<int> oldCounts;
    self.getNEnt(oldCounts);
    self.resetAdjCache();

    // origins[p][d][e]: the (old entity, value) pairs of entity e of part p after canonization;
    // for domains e = 0 is the outside and e = k domain k.
    std::vector<std::vector<std::vector<std::vector<std::pair<int, double>>>>> origins(
        static_cast<std::size_t>(nParts));
    for (int p = 0; p < nParts; ++p) {
        Geom& g = const_cast<Geom&>(partGeom(*this, p));
        qnbase::Prop options;
        g.canonize(options);
        const std::shared_ptr<AssocHistory> h = g.getAssocHistory();
        TAVREL_ASSERT(h);
        const qngeom::GeomAssoc& map = *h->getParentMap(0);
        auto& partOrigins = origins[static_cast<std::size_t>(p)];
        partOrigins.resize(nDims);
        for (int d = 0; d <= sdim; ++d) {
            auto& list = partOrigins[static_cast<std::size_t>(d)];
            list.resize(static_cast<std::size_t>(g.getNumEnt(d)) + (d == sdim ? 1 : 0));
            // Rows are entities after the canonization and columns those before it. Zero entries
            // are skipped by the walk, so each value reduces to 1 or -1 by its sign.
            forEachNonzero(map.getAssocMapRef(d), [&](int r, int c, double v) {
                if (r < 0 || static_cast<std::size_t>(r) >= list.size())
                    QN_THROW("Internal_geometry_error", "Part", p, "Canonization history of another size than the part");
                list[static_cast<std::size_t>(r)].emplace_back(c, v > 0.0 ? 1.0 : -1.0);
            });
        }
    }

    // The canonization leaves the index maps alone, so they still hold the old numbering here.
    // They must be copied before updateAssemIndexMaps replaces them.
    const qngeom::PartToAssemblyMap oldPart2Ass = getPart2AssIx();
    const qnvec::Vector<int> oldPartVoids = getPartNFiniteVoids();
    for (int d = 0; d <= sdim; ++d) updateAssemIndexMaps(d);

    std::vector<int> newCounts;
    // Read after the renumbering, as these are the row counts of the new map; oldCounts gives the
    // columns.
    self.getNEnt(newCounts);
    const int nVoids = self.getNumFiniteVoids();
    auto assoc = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) {
        const auto ud = static_cast<std::size_t>(d);
        const bool domains = d == sdim;
        const int extra = domains ? 1 : 0;
        Triplets t;
        if (domains) t.add(0, 0, 1.0);
        for (int k = extra; k < newCounts[ud] + extra; ++k) {
            // k runs over new assembly numbers, so the pair comes from the rebuilt map. The column
            // further down comes from the saved one.
            const Pair& at = assemblyPair(getAss2PartIx(), d, (domains ? nVoids : 0) + static_cast<std::int64_t>(k), k);
            const auto& list = origins[static_cast<std::size_t>(at.first)][ud];
            // The old void count of the part applies, since old domain numbers are looked up. With
            // 2 old voids, old domain 1 is read at index 3.
            const int shift = domains ? partVoids(oldPartVoids, at.first) : 0;
            bool found = false;
            if (at.second >= 0 && static_cast<std::size_t>(at.second) < list.size())
                for (const auto& [old, value] : list[static_cast<std::size_t>(at.second)]) {
                    // The outside is no origin for a domain; its own entry was added before the
                    // loop.
                    if (domains && old == 0) continue;
                    t.add(k, assemblyNumber(oldPart2Ass, d, at.first, static_cast<std::int64_t>(old) + shift), value);
                    found = true;
                }
            // Each new entity needs at least one origin. A domain whose sole recorded origin is
            // the outside has none by this test and throws.
            if (!found)
                QN_THROW("Internal_geometry_error", "Entity", k, "Part entity without origin after canonization");
        }
        t.store(*assoc, d, newCounts[ud] + extra, oldCounts[ud] + extra);
    }
    self.setAssocHistory(std::make_shared<AssocHistory>(assoc));
}

// --- Casts ---

namespace {

// g's assembly mixin, const when g is; the tests of geomassembly_cast.
template <class G>
auto& assemblyOf(G& g) {
    using Assembly = std::conditional_t<std::is_const_v<G>, const GeomAssembly, GeomAssembly>;
    if (!g.isAssembly()) QN_THROW("Internal_geometry_error", "Assembly object expected.");
    const int sdim = g.getSdim();
    if (sdim != 2 && sdim != 3) QN_THROW("Internal_geometry_error", "Sdim", sdim, "Assembly of space dimension 2 or 3 expected");
    // GeomAssembly is a mixin beside Geom and not derived from it, so the object has to be
    // searched at run time; a static cast could not cross over. If it is absent, the error names
    // the type expected for the space dimension.
    if (auto* assembly = dynamic_cast<Assembly*>(&g)) return *assembly;
    QN_THROW("Internal_geometry_error", sdim == 2 ? "Geom2Assembly object expected" : "Geom3Assembly object expected");
}

} // namespace

std::shared_ptr<GeomAssembly> geomassembly_cast(std::shared_ptr<Geom>& g) {
    if (!g) return nullptr;
    // The result shares ownership with g but points at the mixin inside the same object, so the
    // geometry lives as long as either pointer does. A null input gives null, while a geometry
    // that is not an assembly throws.
    return std::shared_ptr<GeomAssembly>(g, &assemblyOf(*g));
}

std::shared_ptr<GeomAssembly> geomassembly_cast(std::shared_ptr<Geom2> g) {
    if (!g) return nullptr;
    if (!g->isAssembly()) QN_THROW("Internal_geometry_error", "Assembly object expected.");
    auto* assembly = dynamic_cast<GeomAssembly*>(g.get());
    if (!assembly) QN_THROW("Internal_geometry_error", "Geom2Assembly object expected");
    // The raw pointer was taken before g is moved from. The new pointer takes over g's share of
    // the ownership and points at the mixin.
    return std::shared_ptr<GeomAssembly>(std::move(g), assembly);
}

GeomAssembly& geomassembly_cast(Geom& g) { return assemblyOf(g); }

const GeomAssembly& geomassembly_cast(const Geom& g) { return assemblyOf(g); }
