// qngeom::VirtualTopo: construction and copies, queries and index maps, the list-editing
// primitives and the switch between the physics and the full mesh lists.
#include "virtualtopo.h"

#include <algorithm>

#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "geom3.h"
#include "geomreal.h"
#include "sparse.h"
#include "tavrelassert.h"
#include "tvboolvector.h"

namespace qngeom {

namespace {

// A negative i wraps to a huge value, so a range test on the result alone rejects it too, whereas
// an unchecked [] does not.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The index of r in a real-entity-sized vector; "Tavrel_assertion_failure" outside it.
std::size_t realSlot(int r, std::size_t size, const char* what) {
    if (r < 0 || at(r) >= size)
        QN_THROW("Tavrel_assertion_failure", "Real entity", r,
                 std::string(what) + ": the real entity lies outside the real entity count.");
    return at(r);
}

} // namespace

VirtualTopo::VirtualTopo() = default;

// For dim = 3 the per-dimension vectors get four slots, 0 for vertices to 3 for domains, while
// collapsedEnt gets three: its slot k belongs to dimension k + 1, as vertices have no collapsed
// set. The std::max keeps the size of collapsedEnt from wrapping when dim is negative.
VirtualTopo::VirtualTopo(int dim)
    : sdim(dim), realToVirt(at(dim + 1)), ent(at(dim + 1)), meshEnt(at(dim + 1)),
      collapsedEnt(at(std::max(dim, 0))), numRealEnt(at(dim + 1), 0), numPhysicsEnt(at(dim + 1), 0),
      geomToMeshGeom(at(dim + 1)) {}

// Maps and counts are copied by value and the entities are cloned, so that the copy's lists share
// objects with each other where the source's lists do. The copy starts with changed false, so its
// first hasMeshControlEnt decides from the lists and not from an edit made to the source.
VirtualTopo::VirtualTopo(const VirtualTopo& other)
    : qnbase::Serializable(other), sdim(other.sdim), realToVirt(other.realToVirt), version(-1),
      collapsedEnt(other.collapsedEnt), numRealEnt(other.numRealEnt), numPhysicsEnt(other.numPhysicsEnt),
      geomToMeshGeom(other.geomToMeshGeom), changed(false) {
    // One memo for both lists: an object shared by ent and meshEnt, or by two containers,
    // stays one object in the copy. An entity at the same place of both lists is cloned once
    // for both without the memo, and both lists are filled in one pass, so that the second
    // holder's count is taken while the new object is still in cache.
    VirtualEntCloneMemo memo;
    ent.resize(other.ent.size());
    meshEnt.resize(other.meshEnt.size());
    // The loop runs to the longer of the two outer vectors. For a dimension that one of them
    // lacks, the empty list none takes its place, which makes both 0 and keeps the missing slot
    // from being indexed.
    for (std::size_t d = 0; d < std::max(other.meshEnt.size(), other.ent.size()); ++d) {
        static const VirtualEntList none;
        const VirtualEntList& mesh = d < other.meshEnt.size() ? other.meshEnt[d] : none;
        const VirtualEntList& phys = d < other.ent.size() ? other.ent[d] : none;
        if (d < meshEnt.size()) meshEnt[d].reserve(mesh.size());
        if (d < ent.size()) ent[d].reserve(phys.size());
        const std::size_t both = std::min(mesh.size(), phys.size());
        for (std::size_t i = 0; i < both; ++i) {
            // The comparison is of pointers, not contents: two equal but separate entities stay
            // separate in the copy. The last argument of cloneShared is the number of lists the
            // clone goes into at this place.
            if (mesh[i] == phys[i]) {
                meshEnt[d].push_back(cloneShared(mesh[i], memo, 2));
                ent[d].push_back(meshEnt[d].back());
            } else {
                meshEnt[d].push_back(cloneShared(mesh[i], memo, 1));
                ent[d].push_back(cloneShared(phys[i], memo, 1));
            }
        }
        // At most one of these two tail loops does anything, since both is the length of the
        // shorter list. Mesh-control and ignored entities, which sit behind the physics entities
        // in meshEnt, are cloned here.
        for (std::size_t i = both; i < mesh.size(); ++i) meshEnt[d].push_back(cloneShared(mesh[i], memo, 1));
        for (std::size_t i = both; i < phys.size(); ++i) ent[d].push_back(cloneShared(phys[i], memo, 1));
    }
}

// Both lists are released in one pass: an object both hold is freed while its count, taken
// down through the first list, is still in cache.
VirtualTopo::~VirtualTopo() {
    // Entries past the common length, and dimensions that one list lacks, are left to the vectors'
    // own destructors.
    for (std::size_t d = 0; d < std::min(ent.size(), meshEnt.size()); ++d) {
        VirtualEntList& phys = ent[d];
        VirtualEntList& mesh = meshEnt[d];
        const std::size_t both = std::min(phys.size(), mesh.size());
        for (std::size_t i = 0; i < both; ++i) {
            phys[i].reset();
            mesh[i].reset();
        }
    }
}


// --- Life cycle ---

void VirtualTopo::init(const Geom& real) {
    // Makes the topology the identity over real: entity i of each dimension is a plain entity
    // holding real entity i, and the map sends i to i. The verdicts stored by identityVerdict
    // describe the old lists, so the edits that replace list contents begin with this call.
    forgetIdentity();
    sdim = real.getSdim();
    const std::size_t n = at(sdim + 1);
    numRealEnt.assign(n, 0);
    realToVirt.assign(n, {});
    ent.assign(n, {});
    for (std::size_t d = 0; d < n; ++d) {
        const int count = real.getNumEnt(static_cast<int>(d));
        numRealEnt[d] = count;
        realToVirt[d].reserve(at(count));
        ent[d].reserve(at(count));
        for (int i = 0; i < count; ++i) {
            realToVirt[d].emplace(i, i);
            ent[d].push_back(std::make_shared<RealEnt>(i));
        }
    }
    // This copies pointers, not entities: both lists hold the same objects, so an entity edited
    // through meshEnt changes in ent as well until one of the lists gets a replacement object.
    meshEnt = ent;
    collapsedEnt.assign(at(sdim), {});
    // Every entity starts as physics; the block of mesh-control entities behind the physics block
    // is empty.
    numPhysicsEnt = numRealEnt;
    // Nothing has been rebuilt over the new lists yet, whatever the constructor sized.
    geomToMeshGeom.clear();
    fullMeshMap.clear();
}

// Refreshes the counts alone; lists and maps keep their numbering. The counts are the bounds that
// getVirtEntIxVec checks real indices against, so they must fit the numbering held by realToVirt
// before it is queried again.
void VirtualTopo::updateNumRealEnt(const GeomReal& real) {
    const Geom& g = real.geomReal();
    for (std::size_t d = 0; d < numRealEnt.size(); ++d) numRealEnt[d] = g.getNumEnt(static_cast<int>(d));
}

// --- Queries ---

int VirtualTopo::getNEntMesh(int d) const {
    // Counts back from the end over the ignored tail: a list of two plain entities, one composite
    // and two ignored ones gives 3. An ignored entity standing before a live one is still counted,
    // so the result is a position bound and not the number of live entities.
    const VirtualEntList& list = meshEnt[at(d)];
    std::size_t n = list.size();
    while (n > 0 && list[n - 1]->isIgnored()) --n;
    return static_cast<int>(n);
}

// This and the next three queries take e as a position in the physics list ent, not in meshEnt. An
// e outside that list throws through .at(), while d is used unchecked and must be a valid
// dimension.
void VirtualTopo::getAllRealEnt(int d, int e, RealEntList& out, bool withCollapsed) const {
    ent[at(d)].at(at(e))->getAllRealEnt(withCollapsed, out);
}

void VirtualTopo::getRealEnt(int d, int e, RealEntList& out, bool withCollapsed) const {
    ent[at(d)].at(at(e))->getRealEnt(withCollapsed, out);
}

int VirtualTopo::getNumAllRealEnt(int d, int e, bool withCollapsed) const {
    return ent[at(d)].at(at(e))->getNumAllRealEnt(withCollapsed);
}

int VirtualTopo::getNumRealEnt(int d, int e, bool withCollapsed) const {
    return ent[at(d)].at(at(e))->getNumRealEnt(withCollapsed);
}

// Unlike getRealEnt this accepts any d and e, and answers -1 outside the lists.
int VirtualTopo::realIx(int d, int e) const {
    if (d < 0 || at(d) >= ent.size()) return -1;
    const VirtualEntList& list = ent[at(d)];
    if (e < 0 || at(e) >= list.size()) return -1;
    return list[at(e)]->getRealEntIx();
}

// Goes from the real entity to its holder through realToVirt and asks the holder for the sense. It
// throws when the map has no holder, and also when the map was built from meshEnt and the holder
// lies behind the physics list.
int VirtualTopo::realDirection(int d, int r) const {
    const int e = getVirtEntIx(d, r);
    if (e < 0 || at(e) >= ent[at(d)].size())
        QN_THROW("Tavrel_assertion_failure", "Real entity", r, "No entity of the physics list holds the real entity.");
    return ent[at(d)][at(e)]->getRealEntDirection(r);
}

int VirtualTopo::getRealEdgDirection(int r) const { return realDirection(1, r); }
int VirtualTopo::getRealFacDirection(int r) const { return realDirection(2, r); }

// Callers read -1 as "no holder"; a dimension outside the map gives the same answer.
int VirtualTopo::getVirtEntIx(int d, int r) const {
    if (d < 0 || at(d) >= realToVirt.size()) return -1;
    return realToVirt[at(d)].get(r);
}

// The map is asked first, and the linear scan runs when it has no key and searchIgnored is set. An
// index found by the scan is a position in meshEnt at or past ent[d].size(), which is how
// getRealEdgPartIx recognises an ignored holder.
int VirtualTopo::findVirtEntIx(int d, int r, bool searchIgnored, bool flag) const {
    const int e = getVirtEntIx(d, r);
    if (e != -1 || !searchIgnored) return e;
    const VirtualEntList& list = meshEnt[at(d)];
    RealEntList reals;
    // The scan starts behind the physics list and passes over mesh-control entities, so a real
    // entity held by one of those alone still gives -1.
    for (std::size_t p = ent[at(d)].size(); p < list.size(); ++p) {
        if (!list[p]->isIgnored()) continue;
        list[p]->getAllRealEnt(flag, reals);
        for (const auto& pr : reals)
            if (pr.first == r) return static_cast<int>(p);
    }
    return -1;
}

// Turns the map into a vector over the real entities. With 4 real entities and the map {0->0,
// 1->0, 3->1} the result is 0, 0, -1, 1; if an ignored entity at position 2 holds real entity 2,
// withIgnored makes it 0, 0, 2, 1.
void VirtualTopo::getVirtEntIxVec(int d, bool withIgnored, qnvec::Vector<int>& out) const {
    const std::size_t n = at(numRealEnt[at(d)]);
    out.assign(n, -1);
    for (const auto& [r, e] : realToVirt[at(d)]) out[realSlot(r, n, "getVirtEntIxVec")] = e;
    if (!withIgnored) return;
    const VirtualEntList& list = meshEnt[at(d)];
    RealEntList reals;
    for (std::size_t p = ent[at(d)].size(); p < list.size(); ++p) {
        if (!list[p]->isIgnored()) continue;
        list[p]->getAllRealEnt(false, reals);
        // Positions written here refer to meshEnt, so a caller passing withIgnored must look up
        // values past the physics list there, as getMergedVtxMap does.
        for (const auto& pr : reals)
            if (pr.first != -1) out[realSlot(pr.first, n, "getVirtEntIxVec")] = static_cast<int>(p);
    }
}

bool VirtualTopo::isIgnored(int d, int r) const {
    if (getVirtEntIx(d, r) != -1) return false;
    // Vertices and domains (dimension sdim) are ignored without a key, collapsed or not.
    if (d > 0 && d < sdim) return at(d - 1) >= collapsedEnt.size() || !collapsedEnt[at(d - 1)].count(r);
    return true;
}

bool VirtualTopo::isVirtual(int d, int e) const { return ent[at(d)].at(at(e))->isVirtual(); }

// Works out which identities hold for the first n entities of dimension d, so that later queries
// can take a shortcut, and stores the answer. The entity list and the map are judged apart, as
// either can be the identity while the other is not.
std::uint64_t VirtualTopo::identityVerdict(int d, int n) const {
    std::uint64_t held = 0;
    const VirtualEntList& list = ent[at(d)];
    // The length test comes first because it also keeps list[at(i)] in range in the loop; a
    // negative n wraps in at() and fails it.
    bool plain = list.size() == at(n);
    for (int i = 0; plain && i < n; ++i) {
        const VirtualEnt& entity = *list[at(i)];
        plain = !entity.isVirtual() && entity.getRealEntIx() == i;
    }
    if (plain) held |= IdentityEntities;
    const auto& m = realToVirt[at(d)];
    if (m.hasKeysBelow(n)) {
        held |= IdentityKeys;
        // IdentityMap is tested only after the keys have passed, so a verdict with IdentityMap has
        // IdentityKeys too. The loop stops at the first key that maps elsewhere.
        bool self = true;
        for (auto it = m.begin(); self && it != m.end(); ++it) self = it->first == it->second;
        if (self) held |= IdentityMap;
    }
    // The upper 32 bits carry n, so a verdict stored for n = 5 can be told from one for n = 6.
    // kVerdictKnown marks the word as computed even when no identity holds.
    const std::uint64_t v = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) << 32) | kVerdictKnown | held;
    // The release store pairs with an acquire load in a reader. Threads that arrive here together
    // over unchanged lists with the same n store the same word, so the order of their stores does
    // not matter.
    verdicts_[at(d)].store(v, std::memory_order_release);
    return v;
}

// Appends to out in ascending order without clearing it. Domains come out 0-based here, unlike in
// getUsedRealEnt.
void VirtualTopo::getUnusedRealEnt(int d, qnvec::Vector<int>& out) const {
    const auto& m = realToVirt[at(d)];
    for (int r = 0; r < numRealEnt[at(d)]; ++r)
        if (!m.count(r)) out.push_back(r);
}

// Sets bits and clears none, so calls can accumulate into one vector. The caller sizes bits
// beforehand; a key past its end throws.
void VirtualTopo::markUsedRealEnt(int d, qnvec::TvBoolVector& bits) const {
    for (const auto& kv : realToVirt[at(d)]) bits.set(realSlot(kv.first, bits.size(), "markUsedRealEnt"));
}

// For each real vertex, finds its owner and asks that entity which real vertex it was merged into.
// Vertices without an owner keep -1.
void VirtualTopo::getMergedVtxMap(bool withIgnored, qnvec::Vector<int>& out) const {
    qnvec::Vector<int> owner;
    getVirtEntIxVec(0, withIgnored, owner);
    out.assign(owner.size(), -1);
    const VirtualEntList& phys = ent[0];
    const VirtualEntList& mesh = meshEnt[0];
    for (std::size_t r = 0; r < owner.size(); ++r) {
        const int p = owner[r];
        if (p < 0) continue;
        // Owners below the physics count came from the map and index ent[0]; larger ones came from
        // the ignored entities and index meshEnt[0].
        const VirtualEntList& list = at(p) < phys.size() ? phys : mesh;
        if (at(p) >= list.size())
            QN_THROW("Tavrel_assertion_failure", "Entity", p, "getMergedVtxMap: the entity lies outside the lists.");
        list[at(p)]->getMergeTarget(static_cast<int>(r), out[r]);
    }
}

// Builds a matrix with one row per mesh entity, without the ignored tail, and one column per real
// entity, holding 1 or -1 by the sense. With 3 real edges, an edge made of real edge 2 forward and
// real edge 0 reversed gives the row -1, 0, 1.
void VirtualTopo::getRealToVirtMap(int d, Sparse& out) const {
    // Domains get a leading row and column for the exterior, which maps to itself; domain i then
    // sits in row i + 1.
    const int s = d == sdim ? 1 : 0;
    const int rows = getNEntMesh(d);
    Sparse::IndexVector ri, ci;
    Sparse::DoubleVector vals;
    if (s) {
        ri.push_back(0);
        ci.push_back(0);
        vals.push_back(1.0);
    }
    RealEntList reals;
    const VirtualEntList& list = meshEnt[at(d)];
    for (int i = 0; i < rows; ++i) {
        list[at(i)]->getAllRealEnt(false, reals);
        for (const auto& [r, dir] : reals) {
            if (r < 0) continue;
            ri.push_back(static_cast<std::uint64_t>(i + s));
            ci.push_back(static_cast<std::uint64_t>(r + s));
            vals.push_back(dir == Forward ? 1.0 : -1.0);
        }
    }
    out.vectorTripletToSparse(ri, ci, vals, rows + s, numRealEnt[at(d)] + s);
}

namespace {

// getUsedRealEnt over the entities that forEach(d, f) hands to f, dimension by dimension.
template <class ForEach>
void usedRealEnt(int sdim, const qnvec::Vector<int>& counts, const DomAdj& realAdj, const ForEach& forEach,
                 std::vector<qnvec::Vector<int>>& out) {
    // Dimensions run from the domains down, because whether an ignored entity counts depends on
    // the finished marks one dimension higher. Entities that are not ignored mark all their real
    // entities, collapsed ones included.
    std::vector<qnvec::TvBoolVector> used(at(sdim + 1));
    RealEntList reals;
    for (int d = sdim; d >= 0; --d) {
        const std::size_t n = at(counts[at(d)]);
        qnvec::TvBoolVector& bits = used[at(d)];
        bits.resize(n);
        bits.clearAll();
        // The adjacency is fetched for dimensions below sdim - 1 alone. In the top two dimensions
        // up stays null, and the branches below leave or skip the ignored case before reading it.
        const AdjList* up = d < sdim - 1 ? &realAdj.getAdjForDimPair(d, d + 1, MergeVoids) : nullptr;
        forEach(d, [&](const VirtualEnt& e) {
            if (e.isRealEnt()) {
                const int r = static_cast<const RealEnt&>(e).realEnt;
                if (r >= 0) bits.set(realSlot(r, n, "getUsedRealEnt"));
                return;
            }
            e.getAllRealEnt(true, reals);
            // An ignored entity of dimension sdim - 1 keeps nothing alive. In lower dimensions it
            // counts when one of its real entities borders a used one: in 3-D, an ignored edge
            // over real edge 7 counts if row 7 names a used face, and then all its real edges are
            // marked.
            if (e.isIgnored() && d != sdim) {
                if (d == sdim - 1) return;
                bool touches = false;
                for (const auto& pr : reals) {
                    if (pr.first < 0 || at(pr.first) >= up->size()) continue;
                    for (const auto& item : (*up)[at(pr.first)])
                        if (item.first >= 0 && at(item.first) < used[at(d + 1)].size() && used[at(d + 1)](at(item.first)))
                            touches = true;
                }
                if (!touches) return;
            }
            for (const auto& pr : reals)
                if (pr.first >= 0) bits.set(realSlot(pr.first, n, "getUsedRealEnt"));
        });
    }
    out.assign(at(sdim + 1), {});
    for (int d = 0; d <= sdim; ++d) {
        // Domains leave this function 1-based, the form the cut of a real geometry takes: used
        // domains 0 and 2 come out as 1 and 3. Other dimensions stay 0-based.
        const int shift = d == sdim ? 1 : 0;
        const qnvec::TvBoolVector& bits = used[at(d)];
        for (std::size_t i = 0; i < bits.size(); ++i)
            if (bits(i)) out[at(d)].push_back(static_cast<int>(i) + shift);
    }
}

} // namespace

// Takes in every entity of meshEnt, mesh-control and ignored ones too, with the topology's own
// real counts.
void VirtualTopo::getUsedRealEnt(const DomAdj& realAdj, std::vector<qnvec::Vector<int>>& out) const {
    usedRealEnt(
        sdim, numRealEnt, realAdj,
        [this](int d, const auto& f) {
            for (const auto& e : meshEnt[at(d)]) f(*e);
        },
        out);
}

// The variant for a subset: an entity takes part when its bit in marked is set, bits past the list
// are disregarded, and a dimension missing from marked contributes nothing. The caller supplies
// the real counts, one per dimension up to sdim.
void VirtualTopo::getUsedRealEnt(const std::vector<qnvec::TvBoolVector>& marked, const qnvec::Vector<int>& counts,
                                 const DomAdj& realAdj, std::vector<qnvec::Vector<int>>& out) const {
    TAVREL_ASSERT(counts.size() >= at(sdim + 1));
    usedRealEnt(
        sdim, counts, realAdj,
        [this, &marked](int d, const auto& f) {
            if (at(d) >= marked.size()) return;
            const VirtualEntList& list = meshEnt[at(d)];
            const qnvec::TvBoolVector& mask = marked[at(d)];
            const std::size_t n = std::min(mask.size(), list.size());
            for (std::size_t i = 0; i < n; ++i)
                if (mask(i)) f(*list[i]);
        },
        out);
}

// For every part of two or more real edges, enters each real edge but the first with its entity
// index, the first real edge and the sense relative to it. For entity 3 with the part (4, 1), (7,
// -1), real edge 7 gets (3, 4, -1); with (4, -1), (7, -1) the senses cancel and it gets (3, 4, 1).
void VirtualTopo::getRealEdgParts(RealEdgPartMap& out) const {
    auto enter = [&out](const VirtualEnt& e, int index) {
        RealEntParts parts;
        e.getRealEntParts(parts);
        for (const RealEntList& part : parts) {
            if (part.size() < 2) continue;
            const auto [r0, s0] = part[0];
            for (std::size_t k = 1; k < part.size(); ++k)
                out.emplace(part[k].first, std::make_tuple(index, r0, s0 * part[k].second));
        }
    };
    for (std::size_t i = 0; i < ent[1].size(); ++i) enter(*ent[1][i], static_cast<int>(i));
    const VirtualEntList& mesh = meshEnt[1];
    // Walks the ignored tail backwards and stops at the first live entity or at the physics block,
    // so mesh-control edges are not entered. Ignored edges have no physics index and get -1.
    for (std::size_t p = mesh.size(); p > at(numPhysicsEnt[1]); --p) {
        if (!mesh[p - 1]->isIgnored()) break;
        enter(*mesh[p - 1], -1);
    }
}

// Returns the part holding real edge r, turned so that r itself runs forward: for r = 7 the part
// (4, 1), (7, -1) comes back as (4, -1), (7, 1). The order of the entries stays. The caller must
// ask for an edge that lies in a part of at least two.
void VirtualTopo::getRealEdgPartIx(int r, RealEntList& out) const {
    const int e = findVirtEntIx(1, r, true, false);
    TAVREL_ASSERT(e >= 0);
    // findVirtEntIx gives positions past the physics list for ignored holders, and those must not
    // index ent.
    if (at(e) >= ent[1].size())
        QN_THROW("Tavrel_assertion_failure", "Edge", r, "The real edge lies only in an ignored entity.");
    RealEntParts parts;
    ent[1][at(e)]->getRealEntParts(parts);
    for (const RealEntList& part : parts) {
        for (const auto& pr : part) {
            if (pr.first != r) continue;
            TAVREL_ASSERT(part.size() >= 2);
            out = part;
            if (pr.second == Reverse)
                for (auto& q : out) q.second = q.second == Forward ? Reverse : Forward;
            return;
        }
    }
    QN_THROW("Tavrel_assertion_failure", "Edge", r, "No part of the edge entity holds the real edge.");
}

// Covers all of meshEnt[1], ignored edges included, and adds to what out already holds.
void VirtualTopo::addFacEdgData(const Array<int, 2>& edgVtx, std::set<int>& out) const {
    for (std::size_t e = 0; e < meshEnt[1].size(); ++e) addEdgPartVtx(static_cast<int>(e), edgVtx, out);
}

// Here e is a position in meshEnt. Both real end vertices of each real edge in a part of two or
// more are collected, through edgVtx indexed by real edge; a part of a single real edge adds
// nothing.
void VirtualTopo::addEdgPartVtx(int e, const Array<int, 2>& edgVtx, std::set<int>& out) const {
    RealEntParts parts;
    meshEnt[1].at(at(e))->getRealEntParts(parts);
    for (const RealEntList& part : parts) {
        if (part.size() < 2) continue;
        for (const auto& pr : part) {
            if (pr.first < 0) continue;
            const std::size_t r = realSlot(pr.first, edgVtx.extent(1), "addEdgPartVtx");
            out.insert(edgVtx(0, r));
            out.insert(edgVtx(1, r));
        }
    }
}

// --- Editing primitives ---

void VirtualTopo::updateRealToVirtMap(int d, bool fromMesh, bool flag) {
    // The map is rebuilt from scratch. With fromMesh its values are positions in meshEnt and may
    // lie past ent, so realDirection can then throw for them.
    forgetIdentity();
    auto& m = realToVirt[at(d)];
    m.clear();
    const VirtualEntList& list = fromMesh ? meshEnt[at(d)] : ent[at(d)];
    RealEntList reals;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An existing key is kept: the first holder wins.
        if (list[i]->isRealEnt()) {
            const int r = static_cast<const RealEnt&>(*list[i]).realEnt;
            if (r >= 0) m.emplace(r, static_cast<int>(i));
            continue;
        }
        list[i]->getAllRealEnt(flag, reals);
        for (const auto& pr : reals)
            if (pr.first >= 0) m.emplace(pr.first, static_cast<int>(i));
    }
}

void VirtualTopo::addEnt(int d, const VirtualEntPtr& entity, int kind) {
    // meshEnt holds three blocks in order: physics, mesh control, ignored. Each kind goes to the
    // end of its block: with 3 physics, 1 mesh-control and 2 ignored entities, kind 0 lands at
    // position 3, kind 1 at 4 and kind 2 at 6. Neither ent nor realToVirt follows; useFullMeshEnt
    // rebuilds both.
    forgetIdentity();
    VirtualEntList& list = meshEnt[at(d)];
    switch (kind) {
    case 0:
        TAVREL_ASSERT(numPhysicsEnt[at(d)] >= 0 && at(numPhysicsEnt[at(d)]) <= list.size());
        list.insert(list.begin() + numPhysicsEnt[at(d)], entity);
        ++numPhysicsEnt[at(d)];
        break;
    case 1:
        list.insert(list.begin() + getNEntMesh(d), entity);
        break;
    case 2:
        // A live entity is wrapped, as getNEntMesh recognises the tail by isIgnored; unwrapped, it
        // would make the ignored entities before it count as live.
        list.push_back(entity->isIgnored() ? entity : std::make_shared<IgnoEnt>(entity));
        break;
    default:
        QN_THROW("Internal_geometry_error", "Kind", kind, "An entity is added as physics (0), mesh control (1) or ignored (2).");
    }
    changed = true;
}

void VirtualTopo::applyEntMap(int d, const qnvec::Vector<int>& map, bool onEnt, bool shrink) {
    // map[i] is the new position of entry i, or -1 to remove it. When two entries share a target,
    // the later one stays.
    forgetIdentity();
    VirtualEntList& list = onEnt ? ent[at(d)] : meshEnt[at(d)];
    const std::size_t oldSize = list.size();
    const std::size_t used = std::min(map.size(), oldSize);
    // This loop checks the whole map before the list is touched, so a bad index throws with the
    // list as it was. It also finds the largest target, which fixes the new length.
    int largest = -1;
    for (std::size_t i = 0; i < used; ++i) {
        if (map[i] < -1 || (map[i] >= 0 && at(map[i]) >= oldSize))
            QN_THROW("Tavrel_assertion_failure", "Entity", static_cast<int>(i),
                     "The entity map gives an index outside the list.");
        largest = std::max(largest, map[i]);
    }
    if (onEnt) {
        // The physics list keeps its length unless shrink is set, with empty ignored entities in
        // the gaps: the map 1, -1, 0 over a, b, c gives c, a and an empty one. Entries past the
        // end of the map are dropped.
        VirtualEntList next(oldSize);
        for (std::size_t i = 0; i < used; ++i)
            if (map[i] >= 0) next[at(map[i])] = list[i];
        if (shrink) next.resize(at(largest + 1));
        for (auto& e : next)
            if (!e) e = std::make_shared<IgnoEnt>();
        list.swap(next);
        updateRealToVirtMap(d, false, false);
    } else {
        // In the mesh list nothing removed is lost: the map 1, -1, 0 over a, b, c gives c, a and
        // then b wrapped as ignored. Entries past the end of the map follow unchanged.
        VirtualEntList next(at(largest + 1));
        VirtualEntList removed;
        for (std::size_t i = 0; i < used; ++i) {
            if (map[i] >= 0) {
                next[at(map[i])] = list[i];
            } else {
                // Each -1 is counted off the physics block, so the map must give -1 to physics
                // entities alone.
                --numPhysicsEnt[at(d)];
                removed.push_back(std::make_shared<IgnoEnt>(list[i]));
            }
        }
        for (auto& e : next)
            if (!e) e = std::make_shared<IgnoEnt>();
        next.insert(next.end(), removed.begin(), removed.end());
        next.insert(next.end(), list.begin() + static_cast<std::ptrdiff_t>(used), list.end());
        list.swap(next);
    }
    changed = true;
}

// Builds the new list with one entity per group, in group order; the indices in a group are
// positions in the old list. An entity that no group names drops out, except in the ignored tail
// of meshEnt.
void VirtualTopo::compositeEntGroups(int d, const std::vector<Group>& groups, bool onEnt) {
    forgetIdentity();
    VirtualEntList& list = onEnt ? ent[at(d)] : meshEnt[at(d)];
    VirtualEntList next;
    next.reserve(groups.size());
    for (const Group& g : groups) {
        VirtualEntList members;
        std::vector<int> directions;
        for (const auto& [i, dir] : g) {
            // An index outside the list gives an empty ignored member instead of an error, so
            // members and directions keep equal lengths.
            members.push_back(i >= 0 && at(i) < list.size() ? list[at(i)] : std::make_shared<IgnoEnt>());
            directions.push_back(dir == -1 ? -1 : 1);
        }
        if (members.empty()) {
            next.push_back(std::make_shared<IgnoEnt>());
        } else if (members.size() == 1) {
            // A group of one passes the same object on, without a composite around it.
            next.push_back(members[0]);
        } else {
            next.push_back(std::make_shared<CompositeEnt>(members, directions));
        }
    }
    if (onEnt) {
        list.swap(next);
        updateRealToVirtMap(d, false, false);
    } else {
        // The tail kept here starts at getNEntMesh, behind the mesh-control entities, so groups
        // for meshEnt have to name those as well if they are to survive.
        next.insert(next.end(), list.begin() + getNEntMesh(d), list.end());
        list.swap(next);
    }
    changed = true;
}

// Renumbers the real indices inside the entities and the collapsed sets; realToVirt keeps the old
// keys until updateRealToVirtMap runs.
void VirtualTopo::renumberRealEnt(const std::vector<std::map<int, int>>& maps) {
    forgetIdentity();
    for (std::size_t d = 0; d < maps.size() && d < meshEnt.size(); ++d) {
        // All flags are cleared before any entity is renumbered, in a loop of its own, because an
        // object can have several holders. Under the map {2->5, 5->1}, an entity over real 2
        // renumbered twice would end at 1 instead of 5.
        for (const auto& e : meshEnt[d]) e->setVisited(false);
        for (const auto& e : meshEnt[d]) e->renumberRealEnt(maps[d]);
    }
    for (std::size_t k = 0; k < collapsedEnt.size(); ++k) {
        // Slot k holds dimension k + 1 and is left alone when maps has no entry for it. Collapsed
        // entities without an image fall out of the set.
        if (k + 1 >= maps.size()) continue;
        std::set<int> images;
        for (int r : collapsedEnt[k]) {
            const auto it = maps[k + 1].find(r);
            if (it != maps[k + 1].end()) images.insert(it->second);
        }
        collapsedEnt[k].swap(images);
    }
    changed = true;
}

// Does the same as renumberRealEnt with vectors in place of maps, where -1 marks a dropped real
// entity. Here too realToVirt has to be rebuilt afterwards.
void VirtualTopo::renumberRealEntDense(const std::vector<std::vector<int>>& newOf) {
    forgetIdentity();
    for (std::size_t d = 0; d < newOf.size() && d < meshEnt.size(); ++d) {
        for (const auto& e : meshEnt[d]) {
            if (e->isRealEnt())
                static_cast<RealEnt&>(*e).visited = false;
            else
                e->setVisited(false);
        }
        for (const auto& e : meshEnt[d]) qngeom::renumberRealEntDense(*e, newOf[d]);
    }
    for (std::size_t k = 0; k < collapsedEnt.size(); ++k) {
        if (k + 1 >= newOf.size()) continue;
        const std::vector<int>& m = newOf[k + 1];
        std::set<int> images;
        // Indices outside the vector are dropped like those mapped to -1.
        for (int r : collapsedEnt[k])
            if (r >= 0 && at(r) < m.size() && m[at(r)] != -1) images.insert(m[at(r)]);
        collapsedEnt[k].swap(images);
    }
    changed = true;
}

void VirtualTopo::swapEdgOrient(int e, GeomReal& real) { meshEnt[1].at(at(e))->swapEdgOrient(real); }
void VirtualTopo::swapFacOrient(int e, Geom3& real) { meshEnt[2].at(at(e))->swapFacOrient(real); }

// --- Mesh-control entities and physics lists ---

void VirtualTopo::copyFullMeshEnt() {
    // Gives ent the leading run of meshEnt up to its first ignored entity, mesh-control entities
    // included, sharing the objects. realToVirt still describes the old list afterwards.
    forgetIdentity();
    ent.resize(meshEnt.size());
    for (std::size_t d = 0; d < meshEnt.size(); ++d) {
        const VirtualEntList& list = meshEnt[d];
        std::size_t n = 0;
        while (n < list.size() && (list[n]->isRealEnt() || !list[n]->isIgnored())) ++n;
        ent[d].assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

void VirtualTopo::useFullMeshEnt() {
    // The copy must come first, since the maps are rebuilt from ent.
    copyFullMeshEnt();
    for (int d = 0; d <= sdim; ++d) updateRealToVirtMap(d, false, false);
}

// A dimension that ent lacks counts as a difference, even when meshEnt has nothing live there.
bool VirtualTopo::meshEntCountsDiffer() const {
    for (std::size_t d = 0; d < meshEnt.size(); ++d)
        if (d >= ent.size() || static_cast<int>(ent[d].size()) != getNEntMesh(static_cast<int>(d))) return true;
    return false;
}

bool VirtualTopo::hasMeshControlEnt() {
    // The call consumes the flag: the first one after an edit answers true whatever the lists
    // hold, and the next one judges by the lists. Two calls in a row can therefore disagree.
    if (changed) {
        changed = false;
        return true;
    }
    for (std::size_t d = 0; d < meshEnt.size(); ++d) {
        const int n = getNEntMesh(static_cast<int>(d));
        // Testing the last live entity is enough, as mesh-control entities sit at the end of the
        // live block.
        if (n > 0 && meshEnt[d][at(n - 1)]->isMeshKeep()) return true;
    }
    return meshEntCountsDiffer();
}

// Vertices never count. Another entity counts when it lies behind the physics block or when
// geomToMeshGeom has a key for it.
bool VirtualTopo::isMeshControlEnt(int d, int e) const {
    if (d <= 0) return false;
    if (at(d) < numPhysicsEnt.size() && e >= numPhysicsEnt[at(d)]) return true;
    if (geomToMeshGeom.empty() || at(d) >= geomToMeshGeom.size()) return false;
    return geomToMeshGeom[at(d)].count(e) > 0;
}

void VirtualTopo::getGeomToMeshGeom(int d, IndexMap& out) const {
    // While no map has been built, out comes back empty for any d, even an invalid one; the
    // dimension is checked once there is something to index. getFullMeshMap keeps the same rule.
    out.clear();
    if (geomToMeshGeom.empty()) return;
    if (d < 0 || at(d) >= geomToMeshGeom.size()) QN_THROW("Unsupported_dimension", "Dimension", d);
    out = geomToMeshGeom[at(d)];
}

void VirtualTopo::getFullMeshMap(int d, IndexMap& out) const {
    out.clear();
    if (fullMeshMap.empty()) return;
    if (d < 0 || at(d) >= fullMeshMap.size()) QN_THROW("Unsupported_dimension", "Dimension", d);
    out = fullMeshMap[at(d)];
}

// --- Entity maps of a Boolean operation ---

namespace {

// The checks of applyEntityMap, run for every dimension before any is applied.
void checkEntityMap(const VirtualTopo& t, int d, const VirtualTopo::EntityMap& map) {
    if (d < 0 || at(d) >= t.meshEnt.size()) QN_THROW("Unsupported_dimension", "Dimension", d);
    // A real entity in use must have an entry in the map. The entry may be empty, meaning no image
    // is left, but a negative image is refused.
    const auto image = [&](int r, const char* what) -> const RealEntList& {
        if (r < 0 || at(r) >= map.size())
            QN_THROW("Tavrel_assertion_failure", "Real entity", r,
                     std::string(what) + ": the entity map lists no images for the real entity.");
        const RealEntList& e = map[at(r)];
        for (const auto& pr : e)
            if (pr.first < 0)
                QN_THROW("Tavrel_assertion_failure", "Real entity", r,
                         std::string(what) + ": the entity map gives a negative image.");
        return e;
    };
    RealEntList reals;
    for (const VirtualEntPtr& entity : t.meshEnt[at(d)]) {
        entity->getAllRealEnt(true, reals);
        for (const auto& pr : reals)
            if (pr.first != -1) image(pr.first, "applyEntityMap");
    }
    if (d > 0 && at(d - 1) < t.collapsedEnt.size())
        for (int r : t.collapsedEnt[at(d - 1)]) {
            // A collapsed edge may move or vanish but not split: two or more images throw, with
            // the edge number given 1-based.
            const RealEntList& e = image(r, "applyEntityMap (collapsed entities)");
            if (d == 1 && e.size() >= 2)
                QN_THROW("Unsupported_operation_on_virtual_geometry", "Edge", r + 1, "Partitioning of collapsed edge.");
        }
}

} // namespace

void VirtualTopo::applyEntityMap(int d, const EntityMap& map) {
    // The check precedes every change, so a map that fails it leaves the topology as it was.
    checkEntityMap(*this, d, map);
    VirtualEntList& list = meshEnt[at(d)];
    std::set<int>* collapsed = d > 0 && at(d - 1) < collapsedEnt.size() ? &collapsedEnt[at(d - 1)] : nullptr;

    forgetIdentity();
    changed = true;
    // Flags are cleared for the whole list first, so that an entity reached through several
    // holders takes its new index once.
    for (const VirtualEntPtr& entity : list) entity->setVisited(false);
    for (VirtualEntPtr& entity : list) {
        if (entity->isVirtual()) {
            entity->updateRealEntFromParts(map);
            continue;
        }
        auto& real = static_cast<RealEnt&>(*entity);
        // A plain entity reached before through another holder holds its new index already.
        if (real.visited || real.realEnt < 0) {
            entity->updateRealEntFromParts(map);
            continue;
        }
        const RealEntList& e = map[at(real.realEnt)];
        // A plain entity holds an index and no sense, so a reversed image needs a composite, and
        // so does an edge, face or domain split in several. With map[3] = (5, 1), (6, 1), an edge
        // over real 3 becomes a composite of 5 and 6; with map[3] = (4, 1) it stays plain over 4.
        // The replacement goes into meshEnt alone, so ent has to be refreshed from it.
        if ((e.size() == 1 && e[0].second == Reverse) || (e.size() >= 2 && d != 0))
            entity = std::make_shared<CompositeEnt>(e);
        else
            entity->updateRealEntFromParts(map);
    }
    if (collapsed) {
        // Images are gathered in a new set before the swap, so that an image equal to an old index
        // not yet visited is not mapped again.
        std::set<int> images;
        for (int r : *collapsed)
            for (const auto& pr : map[at(r)]) images.insert(pr.first);
        collapsed->swap(images);
    }
}

void VirtualTopo::applyEntityMaps(const EntityMaps& maps) {
    if (maps.size() > meshEnt.size())
        QN_THROW("Tavrel_assertion_failure", "Dimension", static_cast<int>(maps.size()) - 1,
                 "applyEntityMaps: the entity maps have more dimensions than the topology.");
    // Every dimension is checked before the first is applied; otherwise a failure in the edge map
    // could leave the vertices already renumbered. An empty map means the dimension stays as it
    // is.
    for (std::size_t d = 0; d < maps.size(); ++d)
        if (!maps[d].empty()) checkEntityMap(*this, static_cast<int>(d), maps[d]);
    for (std::size_t d = 0; d < maps.size(); ++d)
        if (!maps[d].empty()) applyEntityMap(static_cast<int>(d), maps[d]);
}

} // namespace qngeom
