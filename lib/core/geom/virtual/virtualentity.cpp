// The virtual entity kinds: their real-entity lists, renumbering, collapse, orientation and
// arc length, the text form and the partitioning operations.
#include "virtualentity.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "concomp.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom.h"
#include "geom2.h"
#include "geom3.h"
#include "geomreal.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

// Marked noreturn, so members that return a value can end in a call to it without a return
// statement. The base-class defaults use it to make an operation fail loudly for a kind that does
// not override it.
[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

// Maps every value other than -1 to Forward, 0 included, so callers can negate a Direction as an
// int and convert it back without a range check.
Direction toDirection(int d) { return d == -1 ? Reverse : Forward; }

// e as a RealEnt when it is one (the common member of composites), else null: the
// composites' lists read such members without two virtual calls each.
const RealEnt* plainReal(const VirtualEnt* e) { return e->isRealEnt() ? static_cast<const RealEnt*>(e) : nullptr; }

// Negates the directions of out[start, pos).
void negateRange(RealEntList& out, std::size_t start, std::size_t pos) {
    // Flips the signs and leaves the order alone. That suits lists whose entries do not follow one
    // another along a path; for consecutive edges use negateReverseRange.
    for (std::size_t k = start; k < pos; ++k) out[k].second = toDirection(-out[k].second);
}

// Negates and reverses out[start, pos).
void negateReverseRange(RealEntList& out, std::size_t start, std::size_t pos) {
    // Walking a chain backwards meets its last edge first, and each edge from its other end. So
    // {(3,+1),(5,-1)} becomes {(5,+1),(3,-1)}: the signs flip first, then the order.
    negateRange(out, start, pos);
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.begin() + static_cast<std::ptrdiff_t>(pos));
}

// Negates every pair and reverses the order of the parts.
void reverseParts(RealEntParts& parts) {
    // The order inside a part stays as it is. The pairs of one part lie side by side, pair j
    // belonging to member j of a merged edge, while the parts themselves follow one another along
    // the edge; so just the list of parts is turned round.
    for (RealEntList& part : parts)
        for (auto& pair : part) pair.second = toDirection(-pair.second);
    std::reverse(parts.begin(), parts.end());
}

// Counts first and fills second. The fill members write through an index and do not grow out, so
// it must have its final size beforehand; the assertion catches a kind whose count and fill
// disagree for the same wc.
void presizeAll(const VirtualEnt& e, bool wc, RealEntList& out) {
    out.resize(static_cast<std::size_t>(e.getNumAllRealEnt(wc)));
    std::size_t pos = 0;
    e.fillAllRealEnt(wc, out, pos);
    TAVREL_ASSERT(pos == out.size());
}

// The counterpart of presizeAll for the reduced list, in which a merged entity is represented by
// its first member alone.
void presize(const VirtualEnt& e, bool wc, RealEntList& out) {
    out.resize(static_cast<std::size_t>(e.getNumRealEnt(wc)));
    std::size_t pos = 0;
    e.fillRealEnt(wc, out, pos);
    TAVREL_ASSERT(pos == out.size());
}

// The first match wins when a real entity occurs more than once. A real entity that does not occur
// also gives 1, so the result cannot be used to test for membership.
int searchDirection(const VirtualEnt& e, int real) {
    RealEntList all;
    presizeAll(e, true, all);
    for (const auto& [r, d] : all)
        if (r == real) return d;
    return 1;
}

// The pieces entry of a real entity; null for a negative index (an entity that no longer
// exists has no pieces), "Internal_geometry_error" past the list.
const RealEntList* piecesOf(const RealEntParts& pieces, int real) {
    if (real < 0) return nullptr;
    if (static_cast<std::size_t>(real) >= pieces.size())
        QN_THROW("Internal_geometry_error", "Real entity", real, "The partition lists no pieces for the real entity.");
    return &pieces[static_cast<std::size_t>(real)];
}

// Members' part of updateRealEntFromParts shared by composites and merged edges.
void updateMembers(VirtualEntList& members, std::vector<int>& directions, const RealEntParts& pieces) {
    // pieces[r] tells what became of real entity r: an empty list means it is gone, one pair a new
    // index that may run the other way, several pairs a split. Virtual members pass the update
    // down; real members are handled here because a split or a reversal changes this container's
    // own lists.
    for (std::size_t i = 0; i < members.size(); ++i) {
        VirtualEnt& m = *members[i];
        if (m.isVirtual()) {
            m.updateRealEntFromParts(pieces);
            continue;
        }
        // A real member already updated through another path holds its new index.
        if (static_cast<RealEnt&>(m).visited) continue;
        const RealEntList* e = piecesOf(pieces, m.getRealEntIx());
        // A RealEnt holds a single index, so a split member is replaced by a composite of its
        // pieces. directions[i] stays: for a member of direction -1 the composite's list is
        // negated and reversed when it is read, which puts the pieces in the right order.
        if (e && e->size() > 1) {
            members[i] = std::make_shared<CompositeEnt>(*e);
            continue;
        }
        // RealEnt has no direction of its own and its update reads just the new index, so a
        // reversal must be recorded here. With direction -1 and the single piece (5, Reverse), the
        // member becomes 5 and the direction +1.
        if (e && e->size() == 1 && (*e)[0].second == Reverse) directions[i] = -directions[i];
        m.updateRealEntFromParts(pieces);
    }
}

// Wrapped entity's part of updateRealEntFromParts (collapsed and ignored entities).
void updateWrapped(VirtualEntPtr& wrapped, const RealEntParts& pieces, bool testVisited) {
    // Collapsed and ignored entities hold one entity and no direction beside it. A single reversed
    // piece therefore needs a composite to carry its Reverse, where updateMembers would flip a
    // direction entry instead.
    if (wrapped->isVirtual()) {
        wrapped->updateRealEntFromParts(pieces);
        return;
    }
    auto& real = static_cast<RealEnt&>(*wrapped);
    if (testVisited && real.visited) return;
    const RealEntList* e = piecesOf(pieces, real.realEnt);
    if (e && e->size() == 1 && (*e)[0].second == Reverse) {
        wrapped = std::make_shared<CompositeEnt>(*e);
    } else if (e && e->size() > 1) {
        wrapped = std::make_shared<CompositeEnt>(*e);
    } else {
        // Reached for a forward single piece, an empty list or a negative index. The RealEnt's own
        // update handles these three in place and leaves an object alone that is already marked
        // visited.
        wrapped->updateRealEntFromParts(pieces);
    }
}

} // namespace

// --- VirtualEnt ---

VirtualEnt::~VirtualEnt() = default;

void VirtualEnt::getAllRealEnt(bool withCollapsed, RealEntList& out) const { presizeAll(*this, withCollapsed, out); }
void VirtualEnt::getRealEnt(bool withCollapsed, RealEntList& out) const { presize(*this, withCollapsed, out); }
bool VirtualEnt::getRealEntParts(RealEntParts&) const { unsupported(); }
// False stands for "not part of a merge" and leaves the target untouched. Wrappers forward the
// question; the merged vertex gives the real answer.
bool VirtualEnt::getMergeTarget(int, int&) const { return false; }
int VirtualEnt::getRealEntDirection(int real) const { return searchDirection(*this, real); }
void VirtualEnt::addCollapsedRealEnt(std::set<int>&) const {}
void VirtualEnt::addMergedRealEnt(std::set<int>&) const {}
void VirtualEnt::partitionEdgAtParam(const std::vector<double>&, GeomRealCopyWrapper&, const Array<int, 2>&, double,
                                     bool&, bool&, VirtualEntList&, VirtualEntList&, qnvec::Vector<int>&,
                                     qnvec::Vector<int>&) const {
    unsupported();
}
void VirtualEnt::partitionFromRealMap(const RealSplitMap&, bool, GeomRealCopyWrapper&, VirtualEntList&,
                                      VirtualEntPtr&, qnvec::Vector<int>&, qnvec::Vector<int>&) const {
    unsupported();
}
void VirtualEnt::partitionEdg(const std::set<int>&, const Array<int, 2>&, VirtualEntList&, qnvec::Vector<int>&) const {
    unsupported();
}
void VirtualEnt::partitionFac(int, const std::set<int>&, const DomAdj&, VirtualEntList&) const { unsupported(); }
VirtualEntPtr VirtualEnt::collapse(const std::set<int>&) { unsupported(); }
void VirtualEnt::swapEdgOrient(GeomReal&) { unsupported(); }
void VirtualEnt::swapFacOrient(Geom3&) { unsupported(); }
double VirtualEnt::getArcLength(const GeomReal&) const { unsupported(); }

// Collects the whole set just to test it for emptiness, so the cost grows with the number of
// collapsed real entities. A collapsed entity without content adds nothing and so counts as none.
bool VirtualEnt::hasCollapsedRealEnt() const {
    std::set<int> s;
    addCollapsedRealEnt(s);
    return !s.empty();
}

bool VirtualEnt::hasMergedRealEnt() const {
    std::set<int> s;
    addMergedRealEnt(s);
    return !s.empty();
}

// --- RealEnt ---

VirtualEntPtr RealEnt::clone() const { return std::make_shared<RealEnt>(realEnt); }

// The direction is Forward without exception, because the container that holds a RealEnt keeps its
// direction and applies it afterwards. out must already reach past pos.
void RealEnt::fillAllRealEnt(bool, RealEntList& out, std::size_t& pos) const { out[pos++] = {realEnt, Forward}; }
void RealEnt::getAllRealEnt(bool, RealEntList& out) const { out.assign(1, {realEnt, Forward}); }
void RealEnt::fillRealEnt(bool, RealEntList& out, std::size_t& pos) const { out[pos++] = {realEnt, Forward}; }
void RealEnt::getRealEnt(bool, RealEntList& out) const { out.assign(1, {realEnt, Forward}); }

// The result tells whether a collapsed entity was met while the parts were gathered. A plain real
// entity is one part of one pair, so the answer is false.
bool RealEnt::getRealEntParts(RealEntParts& parts) const {
    parts.assign(1, RealEntList{{realEnt, Forward}});
    return false;
}

// One RealEnt object may be held by several containers and is then reached several times in a
// pass. The visited mark makes the map apply once: with {3 to 5, 5 to 8} a second visit would turn
// 3 into 8 instead of 5. The marks must be cleared with setVisited(false) before another pass. An
// index that the map lacks becomes -1.
void RealEnt::renumberRealEnt(const std::map<int, int>& map) {
    if (visited) return;
    visited = true;
    const auto it = map.find(realEnt);
    realEnt = it == map.end() ? -1 : it->second;
}

// Shares the visited mark with renumberRealEnt, so the two passes cannot follow each other on an
// object without clearing it. The direction of a single piece is not read here; the containers
// deal with it before they call.
void RealEnt::updateRealEntFromParts(const RealEntParts& pieces) {
    if (visited) return;
    visited = true;
    const RealEntList* e = piecesOf(pieces, realEnt);
    if (!e) return;
    if (e->empty()) {
        realEnt = -1;
    } else if (e->size() == 1) {
        realEnt = (*e)[0].first;
    } else {
        // One object cannot stand for several pieces. updateMembers and updateWrapped replace such
        // an entity by a composite beforehand, so this is reached for holders that do not, such as
        // a merged vertex.
        QN_THROW("Internal_geometry_error", "Real entity", realEnt, "A real entity became several pieces.");
    }
}

// Containers test isVirtual() before they descend and keep a real member whole, since this kind of
// partition cuts between members, not inside a real edge.
void RealEnt::partitionEdg(const std::set<int>&, const Array<int, 2>&, VirtualEntList&, qnvec::Vector<int>&) const {
    QN_THROW("Internal_geometry_error", "A real entity is partitioned by its container.");
}

void RealEnt::partitionFac(int, const std::set<int>&, const DomAdj&, VirtualEntList&) const {
    QN_THROW("Internal_geometry_error", "A real entity is partitioned by its container.");
}

// The wrapper holds this very object, not a copy, so later renumbering reaches it through every
// holder. shared_from_this() requires that the object is owned by a shared_ptr. The caller must
// store the result in place of the old pointer.
VirtualEntPtr RealEnt::collapse(const std::set<int>& set) {
    if (set.count(realEnt)) return std::make_shared<CollapsedEnt>(shared_from_this());
    return shared_from_this();
}

// With no direction to flip, the edge is reversed in the real geometry itself. A composite, by
// contrast, turns round by changing its own lists and leaves the geometry alone.
void RealEnt::swapEdgOrient(GeomReal& real) {
    Geom& g = real.geomReal();
    const int sdim = g.getSdim();
    if (sdim == 2) {
        dynamic_cast<Geom2&>(g).swapEdgOrient(realEnt);
    } else if (sdim == 3) {
        dynamic_cast<Geom3&>(g).swapEdgOrient(realEnt);
    } else {
        QN_THROW("Internal_geometry_error", "Space dimension", sdim, "Edge orientation needs a 2-D or 3-D geometry.");
    }
}

void RealEnt::swapFacOrient(Geom3& real) { real.swapFacOrient(realEnt); }

// An edge without a polygon has length 0. Such an edge adds nothing to a composite's length, and
// partitionEdgAtParam refuses to split it.
double RealEnt::getArcLength(const GeomReal& real) const {
    const std::shared_ptr<EdgePolygon>& poly = real.geomReal().getEdgePolygon(realEnt, false);
    if (!poly) return 0.0;
    poly->checkError();
    return poly->getTotArcLen();
}

// --- MergedEnt ---

int MergedEnt::getNumAllRealEnt(bool wc) const {
    // The "all" lists cover every member of a merge, while the plain lists below answer for
    // members[0], the one that is kept. For real edges 2 and 6 merged into one, getAllRealEnt
    // gives both and getRealEnt gives 2.
    int n = 0;
    for (const auto& m : members) n += m->getNumAllRealEnt(wc);
    return n;
}

int MergedEnt::getNumRealEnt(bool wc) const { return members.empty() ? 0 : members[0]->getNumRealEnt(wc); }

void MergedEnt::fillRealEnt(bool wc, RealEntList& out, std::size_t& pos) const {
    if (!members.empty()) members[0]->fillRealEnt(wc, out, pos);
}

int MergedEnt::getRealEntIx() const { return members.empty() ? -1 : members[0]->getRealEntIx(); }

void MergedEnt::renumberRealEnt(const std::map<int, int>& map) {
    for (const auto& m : members) m->renumberRealEnt(map);
}

// The kept member's real entities go into the set as well, collapsed ones included, so the set
// holds everything that takes part in a merge and not just what was merged away.
void MergedEnt::addMergedRealEnt(std::set<int>& out) const {
    RealEntList all;
    presizeAll(*this, true, all);
    for (const auto& p : all) out.insert(p.first);
}

void MergedEnt::setVisited(bool v) {
    for (const auto& m : members) m->setVisited(v);
}

// --- MergedVtx ---

VirtualEntPtr MergedVtx::clone() const {
    // A deep copy in which a member held in two places becomes two objects. cloneShared keeps such
    // sharing.
    VirtualEntList m;
    m.reserve(members.size());
    for (const auto& x : members) m.push_back(x->clone());
    return std::make_shared<MergedVtx>(m);
}

void MergedVtx::fillAllRealEnt(bool wc, RealEntList& out, std::size_t& pos) const {
    for (const auto& m : members) m->fillAllRealEnt(wc, out, pos);
}

bool MergedVtx::getRealEntParts(RealEntParts&) const { unsupported(); }

// Answers which real vertex represents real after the merge: with members 4 and 9, asking for 9
// gives 4, and asking for 4 gives 4 too. Collapsed content is left out on both sides, so a merge
// whose kept member is collapsed answers false. target is written just on success.
bool MergedVtx::getMergeTarget(int real, int& target) const {
    RealEntList all;
    presizeAll(*this, false, all);
    for (const auto& p : all) {
        if (p.first != real) continue;
        RealEntList kept;
        if (!members.empty()) members[0]->getRealEnt(false, kept);
        if (kept.empty()) return false;
        target = kept[0].first;
        return true;
    }
    return false;
}

// Goes straight to the members rather than through updateMembers, since vertices have no
// directions to correct. A real member that became several pieces ends in the failure of RealEnt.
void MergedVtx::updateRealEntFromParts(const RealEntParts& pieces) {
    for (const auto& m : members) m->updateRealEntFromParts(pieces);
}

VirtualEntPtr MergedVtx::collapse(const std::set<int>&) { unsupported(); }

// --- MergedEdg ---

VirtualEntPtr MergedEdg::clone() const {
    VirtualEntList m;
    m.reserve(members.size());
    for (const auto& x : members) m.push_back(x->clone());
    return std::make_shared<MergedEdg>(m, directions);
}

void MergedEdg::fillAllRealEnt(bool wc, RealEntList& out, std::size_t& pos) const {
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t start = pos;
        members[i]->fillAllRealEnt(wc, out, pos);
        // Here just the signs of a reversed member's run flip and their order stays, unlike in a
        // composite's fill. Code that needs corresponding edges side by side uses getRealEntParts,
        // which also turns the order.
        if (directions[i] == -1) negateRange(out, start, pos);
    }
}

bool MergedEdg::getRealEntParts(RealEntParts& parts) const {
    parts.clear();
    if (members.empty()) return false;
    // The parts are expressed in members[0]'s own direction, and directions[0] is not applied. Say
    // member 0 is edges 1, 2 and member 1 is edges 7, 8 with direction -1: member 1's parts turn
    // into (8,-1), (7,-1), and the result is {(1,+1),(8,-1)}, {(2,+1),(7,-1)}.
    bool result = members[0]->getRealEntParts(parts);
    for (std::size_t i = 1; i < members.size(); ++i) {
        RealEntParts own;
        if (members[i]->getRealEntParts(own)) result = true;
        // Part j of each member is joined to part j of the others, so unequal counts would leave
        // parts without a partner.
        if (own.size() != parts.size())
            QN_THROW("Internal_geometry_error", "The members of a merged edge have different numbers of parts.");
        if (directions[i] == -1) reverseParts(own);
        for (std::size_t j = 0; j < own.size(); ++j) parts[j].insert(parts[j].end(), own[j].begin(), own[j].end());
    }
    return result;
}

void MergedEdg::updateRealEntFromParts(const RealEntParts& pieces) { updateMembers(members, directions, pieces); }

void MergedEdg::addCollapsedRealEnt(std::set<int>& out) const {
    for (const auto& m : members) m->addCollapsedRealEnt(out);
}

// Works in place: the members are replaced by what their own collapse returns and the same object
// comes back. Everyone who shares this entity sees the change, so it should not be called on one
// that must keep its old state.
VirtualEntPtr MergedEdg::collapse(const std::set<int>& set) {
    for (auto& m : members) m = m->collapse(set);
    return shared_from_this();
}

void MergedEdg::swapEdgOrient(GeomReal& real) {
    if (members.empty()) return;
    // Just the kept member is really reversed. The others stay as they are, so their directions
    // relative to it flip: {1, 1, -1} becomes {1, -1, 1}, and entry 0 is left alone because the
    // geometry changed under it.
    members[0]->swapEdgOrient(real);
    for (std::size_t i = 1; i < directions.size(); ++i) directions[i] = -directions[i];
}

double MergedEdg::getArcLength(const GeomReal& real) const {
    return members.empty() ? 0.0 : members[0]->getArcLength(real);
}

// --- CompositeEnt ---

CompositeEnt::CompositeEnt(const RealEntList& reals) {
    members.reserve(reals.size());
    directions.reserve(reals.size());
    for (const auto& [r, d] : reals) {
        members.push_back(std::make_shared<RealEnt>(r));
        directions.push_back(d);
    }
}

VirtualEntPtr CompositeEnt::clone() const {
    VirtualEntList m;
    m.reserve(members.size());
    for (const auto& x : members) m.push_back(x->clone());
    return std::make_shared<CompositeEnt>(m, directions);
}

int CompositeEnt::getNumAllRealEnt(bool wc) const {
    int n = 0;
    for (const auto& m : members) n += plainReal(m.get()) ? 1 : m->getNumAllRealEnt(wc);
    return n;
}

int CompositeEnt::getNumRealEnt(bool wc) const {
    int n = 0;
    for (const auto& m : members) n += plainReal(m.get()) ? 1 : m->getNumRealEnt(wc);
    return n;
}

namespace {

// The fills of composites: real members written directly, the others through their fill.
template <bool All>
void fillComposite(const VirtualEntList& members, const std::vector<int>& directions, bool wc, RealEntList& out,
                   std::size_t& posRef) {
    // Works on a local position and writes it back at the end. out must already have room for the
    // whole composite, counted with the same wc.
    std::size_t pos = posRef;
    const std::size_t n = members.size();
    for (std::size_t i = 0; i < n; ++i) {
        const VirtualEnt* m = members[i].get();
        if (const RealEnt* r = plainReal(m)) {
            out[pos++] = {r->realEnt, toDirection(directions[i])};
            continue;
        }
        // A position of its own, so that pos stays in a register across the real members.
        std::size_t end = pos;
        if (All) {
            m->fillAllRealEnt(wc, out, end);
        } else {
            m->fillRealEnt(wc, out, end);
        }
        if (directions[i] == -1) negateReverseRange(out, pos, end);
        pos = end;
    }
    posRef = pos;
}

template <bool All>
void listComposite(const CompositeEnt& c, bool wc, RealEntList& out);

// The rest of a composite's list from member i on, once member i is not a RealEnt: out has one
// pair per member so far and is grown where a virtual member holds another number.
template <bool All>
[[gnu::noinline]] void listCompositeFrom(const CompositeEnt& c, bool wc, RealEntList& out, std::size_t i) {
    // Entered from listComposite with the pairs before i already written. Those members gave one
    // pair each, which is why the write position starts at i.
    const VirtualEntList& members = c.members;
    const std::vector<int>& directions = c.directions;
    const std::size_t n = members.size();
    std::size_t pos = i;
    for (; i < n; ++i) {
        const VirtualEnt* m = members[i].get();
        if (const RealEnt* r = plainReal(m)) {
            out[pos++] = {r->realEnt, toDirection(directions[i])};
            continue;
        }
        const int count = All ? m->getNumAllRealEnt(wc) : m->getNumRealEnt(wc);
        // One slot per member is already there, so a member with count pairs needs count - 1 more.
        // With three members of which the middle one holds three pairs, out grows from 3 to 5. A
        // member with no pairs, such as a collapsed one read without collapsed content, gives its
        // slot back: 3 becomes 2.
        out.resize(out.size() + static_cast<std::size_t>(count) - 1);
        std::size_t end = pos;
        if (All) {
            m->fillAllRealEnt(wc, out, end);
        } else {
            m->fillRealEnt(wc, out, end);
        }
        TAVREL_ASSERT(end == pos + static_cast<std::size_t>(count));
        if (directions[i] == -1) negateReverseRange(out, pos, end);
        pos = end;
    }
}

template <bool All>
[[gnu::noinline]] void listCompositeResized(const CompositeEnt& c, bool wc, RealEntList& out) {
    // After the resize the sizes agree, so the second entry into listComposite passes its size
    // test and the mutual call ends there.
    out.resize(c.members.size());
    listComposite<All>(c, wc, out);
}

// The list of a composite in one pass, sized for one pair per member. While the members are
// RealEnt objects (the common case) pair i is member i, written four members at a time with one
// branch. Resizing out and the first other member leave through calls in tail position, and
// the loop runs on pointers, so that this path makes no call and saves few registers.
template <bool All>
void listComposite(const CompositeEnt& c, bool wc, RealEntList& out) {
    const VirtualEntPtr* member = c.members.data();
    const VirtualEntPtr* const end = member + c.members.size();
    // Must come before the data pointer of out is taken, since a resize may move the storage.
    if (out.size() != c.members.size()) return listCompositeResized<All>(c, wc, out);
    // Raw pointers: the stores into out could otherwise alias the vectors' own pointers.
    const int* dir = c.directions.data();
    std::pair<int, Direction>* dst = out.data();
    auto real = [](const VirtualEnt* m) { return static_cast<const RealEnt*>(m)->realEnt; };
    for (; end - member >= 4; member += 4, dir += 4, dst += 4) {
        const VirtualEnt* a = member[0].get();
        const VirtualEnt* b = member[1].get();
        const VirtualEnt* d = member[2].get();
        const VirtualEnt* e = member[3].get();
        // The plain & evaluates all four tests, which leaves one branch per block; the tests have
        // no effect on one another. On a block with another kind the loop stops before it writes
        // any of the four, and the loop below finds the exact member.
        if (!(a->isRealEnt() & b->isRealEnt() & d->isRealEnt() & e->isRealEnt())) break;
        dst[0] = {real(a), toDirection(dir[0])};
        dst[1] = {real(b), toDirection(dir[1])};
        dst[2] = {real(d), toDirection(dir[2])};
        dst[3] = {real(e), toDirection(dir[3])};
    }
    // Takes the last members that do not fill a block of four, and also the rest of the list from
    // a block that was broken off. The first member that is no RealEnt hands everything from its
    // index on to listCompositeFrom.
    for (; member != end; ++member, ++dir, ++dst) {
        const VirtualEnt* m = member->get();
        if (!m->isRealEnt())
            return listCompositeFrom<All>(c, wc, out, static_cast<std::size_t>(member - c.members.data()));
        *dst = {real(m), toDirection(*dir)};
    }
}

} // namespace

void CompositeEnt::getAllRealEnt(bool wc, RealEntList& out) const { listComposite<true>(*this, wc, out); }
void CompositeEnt::getRealEnt(bool wc, RealEntList& out) const { listComposite<false>(*this, wc, out); }

void CompositeEnt::fillAllRealEnt(bool wc, RealEntList& out, std::size_t& pos) const {
    fillComposite<true>(members, directions, wc, out, pos);
}

void CompositeEnt::fillRealEnt(bool wc, RealEntList& out, std::size_t& pos) const {
    fillComposite<false>(members, directions, wc, out, pos);
}

bool CompositeEnt::getRealEntParts(RealEntParts& parts) const {
    // Members follow one another along the composite, so their parts are appended, whereas a
    // merged edge joins them side by side. A collapsed member gives no part and sets the result to
    // true, so parts can be shorter than members and its indices are not member indices.
    parts.clear();
    bool result = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i]->isCollapsed()) {
            result = true;
            continue;
        }
        RealEntParts own;
        if (members[i]->getRealEntParts(own)) result = true;
        if (directions[i] == -1) reverseParts(own);
        parts.insert(parts.end(), own.begin(), own.end());
    }
    return result;
}

int CompositeEnt::getRealEntIx() const {
    // Collapsed members are passed over because they no longer represent the entity. When every
    // member is collapsed, or there is none, the answer is -1.
    for (const auto& m : members)
        if (!m->isCollapsed()) return m->getRealEntIx();
    return -1;
}

void CompositeEnt::renumberRealEnt(const std::map<int, int>& map) {
    for (const auto& m : members) m->renumberRealEnt(map);
}

void CompositeEnt::updateRealEntFromParts(const RealEntParts& pieces) { updateMembers(members, directions, pieces); }

void CompositeEnt::addCollapsedRealEnt(std::set<int>& out) const {
    for (const auto& m : members) m->addCollapsedRealEnt(out);
}

void CompositeEnt::addMergedRealEnt(std::set<int>& out) const {
    for (const auto& m : members) m->addMergedRealEnt(out);
}

VirtualEntPtr CompositeEnt::collapse(const std::set<int>& set) {
    // The members are replaced in this object, which is then returned. A member that was collapsed
    // earlier is judged afresh against set, see CollapsedEnt::collapse.
    for (auto& m : members) m = m->collapse(set);
    return shared_from_this();
}

void CompositeEnt::swapEdgOrient(GeomReal&) {
    // Turns the virtual edge without touching the real geometry: members 2 (+1), 5 (-1) become 5
    // (+1), 2 (-1). Both lists must be reversed together, since directions[i] belongs to
    // members[i].
    std::reverse(members.begin(), members.end());
    std::reverse(directions.begin(), directions.end());
    for (int& d : directions) d = -d;
}

void CompositeEnt::swapFacOrient(Geom3&) {
    // The real faces of a composite have no order along it, so the signs are all there is to flip.
    for (int& d : directions) d = -d;
}

double CompositeEnt::getArcLength(const GeomReal& real) const {
    double len = 0.0;
    // Leaves out collapsed members, as partitionEdgAtParam does when it adds up lengths, so both
    // measure relative positions against the same total.
    for (const auto& m : members)
        if (!m->isCollapsed()) len += m->getArcLength(real);
    return len;
}

void CompositeEnt::setVisited(bool v) {
    for (const auto& m : members) m->setVisited(v);
}

// --- MeshKeepEnt ---

VirtualEntPtr MeshKeepEnt::clone() const {
    auto out = std::make_shared<MeshKeepEnt>(members.empty() ? VirtualEntPtr() : members[0]->clone());
    // The copy of an entity without members must have empty lists too. Otherwise the direction is
    // copied by hand, because the constructor is given just the entity.
    if (members.empty()) {
        out->members.clear();
        out->directions.clear();
    } else {
        out->directions[0] = directions[0];
    }
    return out;
}

bool MeshKeepEnt::getMergeTarget(int real, int& target) const {
    return !members.empty() && members[0]->getMergeTarget(real, target);
}

// --- CollapsedEnt ---

VirtualEntPtr CollapsedEnt::clone() const {
    return std::make_shared<CollapsedEnt>(wrappedEnt ? wrappedEnt->clone() : VirtualEntPtr());
}

// The content shows just when collapsed entities are asked for. The counts and the fills must test
// the same condition, or the size assertion of presize and presizeAll fails.
int CollapsedEnt::getNumAllRealEnt(bool wc) const { return wc && wrappedEnt ? wrappedEnt->getNumAllRealEnt(wc) : 0; }
int CollapsedEnt::getNumRealEnt(bool wc) const { return wc && wrappedEnt ? wrappedEnt->getNumRealEnt(wc) : 0; }

void CollapsedEnt::fillAllRealEnt(bool wc, RealEntList& out, std::size_t& pos) const {
    if (wc && wrappedEnt) wrappedEnt->fillAllRealEnt(wc, out, pos);
}

void CollapsedEnt::getAllRealEnt(bool wc, RealEntList& out) const { presizeAll(*this, wc, out); }

void CollapsedEnt::fillRealEnt(bool wc, RealEntList& out, std::size_t& pos) const {
    if (wc && wrappedEnt) wrappedEnt->fillRealEnt(wc, out, pos);
}

void CollapsedEnt::getRealEnt(bool wc, RealEntList& out) const { presize(*this, wc, out); }

bool CollapsedEnt::getRealEntParts(RealEntParts& parts) const {
    // Gives the parts of the content as if it were not collapsed. A composite skips collapsed
    // members before asking, but a merged edge does ask and needs the same number of parts from
    // each of its members.
    if (!wrappedEnt) unsupported();
    return wrappedEnt->getRealEntParts(parts);
}

int CollapsedEnt::getRealEntIx() const { return wrappedEnt ? wrappedEnt->getRealEntIx() : -1; }

void CollapsedEnt::renumberRealEnt(const std::map<int, int>& map) {
    if (wrappedEnt) wrappedEnt->renumberRealEnt(map);
}

void CollapsedEnt::updateRealEntFromParts(const RealEntParts& pieces) {
    if (wrappedEnt) updateWrapped(wrappedEnt, pieces, true);
}

void CollapsedEnt::addCollapsedRealEnt(std::set<int>& out) const {
    if (!wrappedEnt) return;
    RealEntList all;
    // Asks with collapsed content included, so entities collapsed further inside are reported as
    // well.
    wrappedEnt->getAllRealEnt(true, all);
    for (const auto& p : all) out.insert(p.first);
}

void CollapsedEnt::addMergedRealEnt(std::set<int>& out) const {
    if (wrappedEnt) wrappedEnt->addMergedRealEnt(out);
}

VirtualEntPtr CollapsedEnt::collapse(const std::set<int>& set) {
    // Drops this wrapper and lets the content decide anew, so set describes the complete new state
    // and is not added to the old one. For a collapsed real entity 4, a set with 4 gives a new
    // wrapper around it and a set without 4 gives the plain entity back.
    if (!wrappedEnt) unsupported();
    return wrappedEnt->collapse(set);
}

void CollapsedEnt::setVisited(bool v) {
    if (wrappedEnt) wrappedEnt->setVisited(v);
}

// --- IgnoEnt ---

VirtualEntPtr IgnoEnt::clone() const {
    return wrappedEnt ? std::make_shared<IgnoEnt>(wrappedEnt->clone()) : std::make_shared<IgnoEnt>();
}

// Being ignored hides nothing from the lists: counts and fills pass straight through to the
// content. An ignored entity may also be empty, and then it counts 0.
int IgnoEnt::getNumAllRealEnt(bool wc) const { return wrappedEnt ? wrappedEnt->getNumAllRealEnt(wc) : 0; }
int IgnoEnt::getNumRealEnt(bool wc) const { return wrappedEnt ? wrappedEnt->getNumRealEnt(wc) : 0; }

void IgnoEnt::fillAllRealEnt(bool wc, RealEntList& out, std::size_t& pos) const {
    if (wrappedEnt) wrappedEnt->fillAllRealEnt(wc, out, pos);
}

void IgnoEnt::fillRealEnt(bool wc, RealEntList& out, std::size_t& pos) const {
    if (wrappedEnt) wrappedEnt->fillRealEnt(wc, out, pos);
}

bool IgnoEnt::getRealEntParts(RealEntParts& parts) const {
    if (!wrappedEnt) {
        parts.clear();
        return false;
    }
    return wrappedEnt->getRealEntParts(parts);
}

bool IgnoEnt::getMergeTarget(int real, int& target) const {
    return wrappedEnt && wrappedEnt->getMergeTarget(real, target);
}

void IgnoEnt::renumberRealEnt(const std::map<int, int>& map) {
    if (wrappedEnt) wrappedEnt->renumberRealEnt(map);
}

void IgnoEnt::updateRealEntFromParts(const RealEntParts& pieces) {
    if (wrappedEnt) updateWrapped(wrappedEnt, pieces, false);
}

void IgnoEnt::addCollapsedRealEnt(std::set<int>& out) const {
    if (wrappedEnt) wrappedEnt->addCollapsedRealEnt(out);
}

void IgnoEnt::addMergedRealEnt(std::set<int>& out) const {
    if (wrappedEnt) wrappedEnt->addMergedRealEnt(out);
}

VirtualEntPtr IgnoEnt::collapse(const std::set<int>& set) {
    // Keeps the entity ignored whatever happens to the content. A new wrapper is made, so unlike
    // in the composite kinds the result is another object and the caller must store it.
    if (!wrappedEnt) return std::make_shared<IgnoEnt>();
    return std::make_shared<IgnoEnt>(wrappedEnt->collapse(set));
}

void IgnoEnt::setVisited(bool v) {
    if (wrappedEnt) wrappedEnt->setVisited(v);
}

// --- Text form ---

namespace {

// Bounds the recursion of readEntity through readMembers and the other readers, so deeply nested
// text ends in a parse error instead of exhausting the stack. The outermost entity has depth 1.
constexpr int maxTextDepth = 256;

[[noreturn]] void parseError(const std::string& what, std::size_t pos) {
    QN_THROW("Error_parsing_file", what + " at position " + std::to_string(pos) + ".");
}

void appendInt(std::string& out, int v) {
    // The longest int, -2147483648, takes 11 characters, so 16 suffice and the conversion cannot
    // run out of room. The blank that follows is part of the format, since readInt insists on it.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
    out.push_back(' ');
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The decimal integer at pos (leading white space skipped, an optional sign, the digits up to
// the first other character; none reads as 0), then pos moves past the next blank.
int readInt(const std::string& t, std::size_t& pos) {
    // From the first digit of "12 7 " it returns 12 and leaves pos on the 7. From "12x 7 " it also
    // returns 12, as everything up to the next blank is passed over.
    const std::size_t n = t.size();
    std::size_t q = pos;
    while (q < n && isSpace(t[q])) ++q;
    if (q >= n) parseError("The text ends where a number is expected", pos);
    bool negative = false;
    if (t[q] == '+' || t[q] == '-') negative = t[q++] == '-';
    long long v = 0;
    while (q < n && t[q] >= '0' && t[q] <= '9') {
        v = v * 10 + (t[q] - '0');
        // Tested after every digit, so v cannot get near the limit of long long. One more than
        // INT_MAX is let through here because it is the magnitude of INT_MIN; the test after the
        // sign is applied rejects it for a positive number.
        if (v > static_cast<long long>(INT_MAX) + 1) parseError("A number outside int found", pos);
        ++q;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) parseError("A number outside int found", pos);
    // The blank follows the digits in every text the writer makes.
    const std::size_t blank = q < n && t[q] == ' ' ? q : t.find(' ', q);
    // Even the last number of a text needs its blank, so a text cut off within a number is
    // reported rather than read as a shorter number.
    if (blank == std::string::npos) parseError("The text ends without the blank after a number", pos);
    pos = blank + 1;
    return static_cast<int>(v);
}

// A member count, checked against what the rest of the text can hold (every member takes at
// least its tag and blank).
std::size_t readCount(const std::string& t, std::size_t& pos) {
    // Keeps the place of the count, because readInt moves pos and the failures should point at the
    // number itself.
    const std::size_t at = pos;
    const int n = readInt(t, pos);
    if (n < 0) parseError("A negative member count " + std::to_string(n) + " found", at);
    // Checked before the callers resize their lists, so a wrong count cannot cause a huge
    // allocation. Five characters are the four of the tag and one blank: with 12 characters left
    // at most 2 members fit, and a count of 3 is refused.
    if (static_cast<std::size_t>(n) > (t.size() - pos) / 5)
        parseError("A member count " + std::to_string(n) + " larger than the rest of the text can hold found", at);
    return static_cast<std::size_t>(n);
}

// Moves pos over a two-character filler, which is not checked.
void skipFiller(const std::string& t, std::size_t& pos) {
    if (t.size() - pos < 2) parseError("The text ends where a filler is expected", pos);
    pos += 2;
}

// The readers of the kinds' fields at a nesting depth (the entity's own, from 1); the slots
// readText start at 1.
VirtualEntPtr readEntity(const std::string& t, std::size_t& pos, int depth);

void readMembers(const std::string& t, std::size_t& pos, VirtualEntList& members, std::vector<int>& directions,
                 int depth) {
    // Reads a count, then an entity and its direction for each member: "Comp 2 Real 3 1 Real 7 -1
    // " gives members 3 and 7 with directions 1 and -1.
    const std::size_t n = readCount(t, pos);
    members.resize(n);
    directions.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        members[i] = readEntity(t, pos, depth + 1);
        // Any number but 1 reads as -1, so after reading, the lists hold just these two values,
        // which the sign tests elsewhere rely on.
        directions[i] = readInt(t, pos) == 1 ? 1 : -1;
    }
}

void readMergedVtx(MergedVtx& e, const std::string& t, std::size_t& pos, int depth) {
    // Vertices have no direction, and a filler stands where a member of an edge has one: "MerV 2
    // Real 4 1 Real 9 1 ".
    const std::size_t n = readCount(t, pos);
    e.members.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        e.members[i] = readEntity(t, pos, depth + 1);
        skipFiller(t, pos);
    }
}

void readCollapsed(CollapsedEnt& e, const std::string& t, std::size_t& pos, int depth) {
    // One filler comes before the content and one after it, as in "Coll 1 Real 4 1 ". Skipping
    // both keeps pos in step with what follows.
    skipFiller(t, pos);
    e.wrappedEnt = readEntity(t, pos, depth + 1);
    skipFiller(t, pos);
}

void readIgnored(IgnoEnt& e, const std::string& t, std::size_t& pos, int depth) {
    if (pos >= t.size()) parseError("The text ends where an ignored entity's content is expected", pos);
    if (t[pos] == '-') {
        // The blank after the '-' is required but stays unread.
        if (pos + 1 >= t.size() || t[pos + 1] != ' ') parseError("No blank after '-' found", pos);
        // pos ends on the blank, not behind it. A number read next passes over it as leading white
        // space.
        ++pos;
        e.wrappedEnt.reset();
        return;
    }
    e.wrappedEnt = readEntity(t, pos, depth + 1);
}

std::uint32_t word(const char* s) {
    // Copies the bytes instead of casting the pointer, which avoids alignment trouble. Text and
    // tag literals go through the same copy, so the comparison does not depend on the byte order.
    std::uint32_t w;
    std::memcpy(&w, s, 4);
    return w;
}

VirtualEntPtr readEntity(const std::string& t, std::size_t& pos, int depth) {
    // Checked first because the subtraction of pos from the size below would wrap round for a
    // larger pos.
    if (pos > t.size()) throw std::out_of_range("readVirtualEnt: position beyond the end of the text");
    if (depth > maxTextDepth) parseError("Nesting deeper than 256 levels found", pos);
    const std::size_t len = std::min<std::size_t>(4, t.size() - pos);
    const char* tag = t.data() + pos;
    // With fewer than four characters left w is 0, which matches none of the tags, so the function
    // falls through to the final failure and reports what was there.
    const std::uint32_t w = len == 4 ? word(tag) : 0;
    // Steps over the tag and the character after it, which is not compared with a blank. It runs
    // once the tag is known, so that an unknown tag and a text that breaks off give different
    // messages.
    auto body = [&] {
        if (t.size() - pos < 5) parseError("The text ends after the tag <" + std::string(tag, len) + ">", pos);
        pos += 5;
    };
    if (w == word("Real")) {
        auto e = std::make_shared<RealEnt>();
        body();
        e->realEnt = readInt(t, pos);
        return e;
    }
    // Both kinds have the same layout, and MeshKeepEnt is a CompositeEnt, so one reader fills
    // either. Just the object that is created differs.
    if (w == word("Comp") || w == word("Mesh")) {
        std::shared_ptr<CompositeEnt> e =
            w == word("Comp") ? std::make_shared<CompositeEnt>() : std::make_shared<MeshKeepEnt>();
        body();
        readMembers(t, pos, e->members, e->directions, depth);
        return e;
    }
    if (w == word("MerE")) {
        auto e = std::make_shared<MergedEdg>();
        body();
        readMembers(t, pos, e->members, e->directions, depth);
        return e;
    }
    if (w == word("MerV")) {
        auto e = std::make_shared<MergedVtx>();
        body();
        readMergedVtx(*e, t, pos, depth);
        return e;
    }
    if (w == word("Coll")) {
        auto e = std::make_shared<CollapsedEnt>();
        body();
        readCollapsed(*e, t, pos, depth);
        return e;
    }
    if (w == word("Igno")) {
        auto e = std::make_shared<IgnoEnt>();
        body();
        readIgnored(*e, t, pos, depth);
        return e;
    }
    QN_THROW("Error_parsing_file", "Expected a virtual entity, found <" + std::string(tag, len) + ">");
}

void writeMembers(std::string& out, const VirtualEntList& members, const std::vector<int>& directions) {
    // The mirror image of readMembers: the count, then each entity followed by its direction. A
    // change to one must be made in the other.
    appendInt(out, static_cast<int>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        members[i]->writeText(out);
        appendInt(out, directions[i]);
    }
}

} // namespace

void RealEnt::writeText(std::string& out) const {
    out.append("Real ");
    appendInt(out, realEnt);
}

void MergedVtx::writeText(std::string& out) const {
    out.append("MerV ");
    appendInt(out, static_cast<int>(members.size()));
    for (const auto& m : members) {
        m->writeText(out);
        out.append("1 ");
    }
}

void MergedEdg::writeText(std::string& out) const {
    out.append("MerE ");
    writeMembers(out, members, directions);
}

void CompositeEnt::writeText(std::string& out) const {
    // The tag comes from the object, so a kind derived from the composite can share this writer
    // and still be read back as itself.
    out.append(getTag());
    out.push_back(' ');
    writeMembers(out, members, directions);
}

void CollapsedEnt::writeText(std::string& out) const {
    out.append("Coll 1 ");
    if (wrappedEnt) wrappedEnt->writeText(out);
    out.append("1 ");
}

void IgnoEnt::writeText(std::string& out) const {
    out.append("Igno ");
    if (wrappedEnt) {
        wrappedEnt->writeText(out);
    } else {
        out.append("- ");
    }
}

// The readText members start behind the tag and its separator, with pos on the first field;
// readVirtualEnt starts on the tag. Both leave pos behind what they have read.
void RealEnt::readText(const std::string& text, std::size_t& pos) { realEnt = readInt(text, pos); }

void MergedVtx::readText(const std::string& text, std::size_t& pos) { readMergedVtx(*this, text, pos, 1); }
void MergedEdg::readText(const std::string& text, std::size_t& pos) { readMembers(text, pos, members, directions, 1); }
void CompositeEnt::readText(const std::string& text, std::size_t& pos) { readMembers(text, pos, members, directions, 1); }
void CollapsedEnt::readText(const std::string& text, std::size_t& pos) { readCollapsed(*this, text, pos, 1); }
void IgnoEnt::readText(const std::string& text, std::size_t& pos) { readIgnored(*this, text, pos, 1); }

VirtualEntPtr readVirtualEnt(const std::string& text, std::size_t& pos) { return readEntity(text, pos, 1); }

// --- Partitioning ---

namespace {

// The start (end) vertex of a pair: of the real edge's own start (end) for +1, else the other.
int vertexOf(const Array<int, 2>& edgVtx, int edge, Direction d, bool start) {
    if (edge < 0 || static_cast<std::uint64_t>(edge) >= edgVtx.extent(1) || edgVtx.extent(0) < 2)
        QN_THROW("Internal_geometry_error", "Edge", edge, "The real edge lies outside the edge-vertex table.");
    // Takes row 0 for the start of a forward edge or the end of a reversed one, else row 1. For an
    // edge from vertex 3 to vertex 8 the start is 3 with Forward and 8 with Reverse. A closed edge
    // without vertex has a negative entry, which is passed on to the caller.
    const bool first = start == (d == Forward);
    return edgVtx(first ? 0 : 1, static_cast<std::uint64_t>(edge));
}

[[noreturn]] void zeroLength() { QN_THROW("Internal_geometry_error", "Partitioning of an edge of zero length."); }

// Splits real edge e at params in real's private copy: vertices gets the new real vertices,
// edges the real edges e became in order along it (e first), as the real split reports them;
// every one of them, e included, maps back to e in edgMap. Checks both lists before the origin
// lists are extended.
void splitRealEdge(GeomRealCopyWrapper& real, int e, const std::vector<double>& params, std::vector<int>& vertices,
                   std::vector<int>& edges, qnvec::Vector<int>& vtxMap, qnvec::Vector<int>& edgMap) {
    // The copy must exist before the split writes to the geometry, because until then the real
    // geometry is the shared source.
    real.makeCopy();
    real.geomReal().partitionEdgeFromParamReal(e, params, true, vertices, edges);
    // Callers match vertex k with position k by index, so a split that left out a position would
    // shift every later vertex.
    if (vertices.size() != params.size())
        QN_THROW("Tavrel_assertion_failure", "Edge", e,
                 "The real split made " + std::to_string(vertices.size()) + " vertices for " +
                     std::to_string(params.size()) + " positions.");
    if (edges.empty() || edges.front() != e)
        QN_THROW("Tavrel_assertion_failure", "Edge", e, "The real split does not list the edge as its first piece.");
    for (int k : edges)
        if (k < 0) QN_THROW("Tavrel_assertion_failure", "Edge", k, "The real split reported a negative edge.");
    // A new vertex has no origin, hence one entry of -1 for each. The edge list may instead have
    // to grow up to a given index: when edge 2 of five splits into edges 2 and 5, edgMap grows
    // from 5 to 6 entries and entries 2 and 5 both hold 2.
    vtxMap.insert(vtxMap.end(), vertices.size(), -1);
    for (int k : edges) {
        if (edgMap.size() <= static_cast<std::size_t>(k)) edgMap.resize(static_cast<std::size_t>(k) + 1, -1);
        edgMap[static_cast<std::size_t>(k)] = e;
    }
}

VirtualEntPtr pieceEntity(const VirtualEntList& members, const std::vector<int>& directions) {
    // A single forward member can stand for the piece by itself. A single reversed one still needs
    // a composite, or its direction would be lost.
    if (members.size() == 1 && directions[0] == 1) return members[0];
    return std::make_shared<CompositeEnt>(members, directions);
}

std::vector<double> reversedPositions(const std::vector<double>& params) {
    // Positions measured from the other end: {0.2, 0.7} becomes {0.3, 0.8}. Reading the list
    // backwards keeps the result ascending.
    std::vector<double> out(params.rbegin(), params.rend());
    for (double& v : out) v = 1.0 - v;
    return out;
}

} // namespace

void RealEnt::partitionEdgAtParam(const std::vector<double>& params, GeomRealCopyWrapper& real,
                                  const Array<int, 2>& edgVtx, double tol, bool& atStart, bool& atEnd,
                                  VirtualEntList& newVtx, VirtualEntList& newEdg, qnvec::Vector<int>& vtxMap,
                                  qnvec::Vector<int>& edgMap) const {
    const std::size_t n = params.size();
    newVtx.clear();
    newEdg.clear();
    // Nothing to place: the edge comes back as one piece, and both flags are cleared because on
    // return they tell whether an end vertex was taken, not whether it might be.
    if (n == 0) {
        atStart = atEnd = false;
        newEdg.push_back(clone());
        return;
    }
    const double len = getArcLength(real.geomReal());
    if (!(len > 0.0)) zeroLength();
    // tol is a length while the positions are fractions of the edge, so it is converted once. On
    // an edge of length 10 a tol of 0.01 lets positions below 0.001 take the start vertex, if
    // atStart allows it.
    const double rel = tol / len;
    // A closed edge without vertex has no end vertex to take: every position splits it.
    if (vertexOf(edgVtx, realEnt, Forward, true) < 0) atStart = atEnd = false;
    const bool startTaken = atStart && params[0] < rel;
    atStart = startTaken;
    // The test on n stops a lone position that already took the start vertex from taking the end
    // vertex as well, which could happen on an edge shorter than about twice the tolerance.
    const bool endTaken = atEnd && (n > 1 || !startTaken) && params[n - 1] > 1.0 - rel;
    atEnd = endTaken;
    std::vector<double> split;
    for (std::size_t k = 0; k < n; ++k) {
        if ((k == 0 && startTaken) || (k == n - 1 && endTaken)) continue;
        split.push_back(params[k]);
    }
    std::vector<int> vertices, edges;
    // If the end vertices took every position there is nothing to split, and the real geometry is
    // not copied.
    if (!split.empty()) splitRealEdge(real, realEnt, split, vertices, edges, vtxMap, edgMap);
    // The order is start vertex, split vertices, end vertex, which is the order of params. Each
    // position gives exactly one entry, so newVtx[k] belongs to params[k].
    newVtx.reserve(n);
    if (startTaken) newVtx.push_back(std::make_shared<RealEnt>(vertexOf(edgVtx, realEnt, Forward, true)));
    for (int v : vertices) newVtx.push_back(std::make_shared<RealEnt>(v));
    if (endTaken) newVtx.push_back(std::make_shared<RealEnt>(vertexOf(edgVtx, realEnt, Forward, false)));
    // No real split took place, so the whole edge is the single piece.
    if (edges.empty()) {
        newEdg.push_back(clone());
    } else {
        for (int e : edges) newEdg.push_back(std::make_shared<RealEnt>(e));
    }
}

void CompositeEnt::partitionEdgAtParam(const std::vector<double>& params, GeomRealCopyWrapper& real,
                                       const Array<int, 2>& edgVtx, double tol, bool& atStart, bool& atEnd,
                                       VirtualEntList& newVtx, VirtualEntList& newEdg, qnvec::Vector<int>& vtxMap,
                                       qnvec::Vector<int>& edgMap) const {
    const std::size_t m = members.size(), n = params.size();
    // cum[i] becomes the relative position at which member i starts. Lengths 2, collapsed, 6 give
    // {0, 2, 2, 8} and after the division {0, 0.25, 0.25, 1}; the collapsed member takes up no
    // room.
    std::vector<double> cum(m + 1, 0.0);
    int c = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const bool collapsed = members[i]->isCollapsed();
        cum[i + 1] = cum[i] + (collapsed ? 0.0 : members[i]->getArcLength(real.geomReal()));
        if (!collapsed) ++c;
    }
    if (!(cum[m] > 0.0)) zeroLength();
    const double total = cum[m];
    for (std::size_t i = 1; i <= m; ++i) cum[i] /= total;
    newVtx.assign(n, VirtualEntPtr());
    // n positions separate at most n + 1 pieces. Slots that stay empty, because a position took an
    // outer end vertex, are left out at the end.
    std::vector<VirtualEntList> pieceMembers(n + 1);
    std::vector<std::vector<int>> pieceDirs(n + 1);
    // p is the piece being filled, j the next position to place, and consumed the number already
    // handed to members. q numbers the members that have length, and r is the q of the last member
    // whose end vertex was taken.
    std::size_t p = 0, j = 0, consumed = 0;
    int q = -1, r = -1;
    auto put = [&](const VirtualEntPtr& e, int d) {
        pieceMembers[p].push_back(e);
        pieceDirs[p].push_back(d);
    };
    for (std::size_t i = 0; i < m; ++i) {
        const int d = directions[i];
        const double L = cum[i], K = cum[i + 1];
        // A member without length cannot be split and joins the piece that is open at this point.
        if (K - L == 0.0) {
            put(members[i], d);
            continue;
        }
        ++q;
        // All positions are placed, so the remaining members complete the open piece, and since a
        // member follows the last position it cannot have taken the end.
        if (j == n) {
            put(members[i], d);
            atEnd = false;
            continue;
        }
        // The next position lies beyond this member, which goes whole into the open piece. If no
        // position came before it, the start of the composite was not taken either.
        if (params[j] > K) {
            put(members[i], d);
            if (consumed == 0) atStart = false;
            continue;
        }
        const bool lastMember = q == c - 1;
        const std::size_t first = j;
        std::vector<double> local;
        // Rescales to the member's own range. With cum {0, 0.25, 1} and positions 0.1, 0.25,
        // 0.625, the first member gets 0.1 / 0.25 = 0.4. The second gets 0 and 0.375 / 0.75 = 0.5,
        // because 0.25 is not below K and so stays for it.
        local.push_back((params[j] - L) / (K - L));
        ++j;
        // The last member takes whatever is left regardless of K, so rounding cannot leave a
        // position unplaced.
        while (j < n && (lastMember || params[j] < K)) {
            local.push_back((params[j] - L) / (K - L));
            ++j;
        }
        consumed += local.size();
        // The member measures along its own direction, so for a reversed one the positions are
        // mirrored here, the flags swapped with them, and the results turned back after the call.
        if (d == -1) local = reversedPositions(local);
        // The start of the first member is no snapping target while the previous member took
        // its end (there is no previous member for the first one).
        bool startAllowed = (atStart || q > 0) && !(r >= 0 && r == q - 1);
        // A joint between two members has a vertex to offer whether or not the caller allows the
        // outer ends to be taken; just the last member depends on atEnd.
        bool endAllowed = atEnd || q < c - 1;
        if (d == -1) std::swap(startAllowed, endAllowed);
        VirtualEntList vtx, edg;
        members[i]->partitionEdgAtParam(local, real, edgVtx, tol, startAllowed, endAllowed, vtx, edg, vtxMap, edgMap);
        if (d == -1) {
            std::swap(startAllowed, endAllowed);
            std::reverse(vtx.begin(), vtx.end());
            std::reverse(edg.begin(), edg.end());
        }
        const bool startTaken = startAllowed, endTaken = endAllowed;
        if (endTaken) r = q;
        if (q == 0) {
            if (startTaken) {
                atStart = true;
                // The first position sits on the start vertex of the whole edge, so no piece lies
                // before it. Collapsed members that came first are already in slot 0 and move to
                // slot 1, where they join the first real piece, and slot 0 stays empty.
                std::swap(pieceMembers[0], pieceMembers[1]);
                std::swap(pieceDirs[0], pieceDirs[1]);
                TAVREL_ASSERT(p == 0);
                p = 1;
            } else {
                atStart = false;
            }
        } else if (startTaken) {
            // A position on the joint with the previous member ends the open piece before any part
            // of this member is added.
            ++p;
        }
        TAVREL_ASSERT(first + vtx.size() <= n);
        // first is the index of this member's first position, so the vertices land at the places
        // of their own positions.
        for (std::size_t k = 0; k < vtx.size(); ++k) newVtx[first + k] = vtx[k];
        for (std::size_t k = 0; k < edg.size(); ++k) {
            TAVREL_ASSERT(p <= n);
            put(edg[k], d);
            // Every cut inside the member closes a piece, and a taken end vertex closes one after
            // its last part. In the example with members A and B, A gives pieces {A1}, {A2}, the
            // joint starts a new one, and B gives {B1}, {B2}: four pieces for three positions.
            if (k + 1 < edg.size() || endTaken) ++p;
        }
        if (lastMember) {
            if (endTaken) {
                atEnd = true;
                TAVREL_ASSERT(p == n);
                // Steps back so that collapsed members after this one join the last real piece
                // instead of forming a piece of their own.
                p = n - 1;
            } else {
                atEnd = false;
            }
        }
    }
    newEdg.clear();
    for (std::size_t k = 0; k <= n; ++k)
        if (!pieceMembers[k].empty()) newEdg.push_back(pieceEntity(pieceMembers[k], pieceDirs[k]));
}

void MergedEdg::partitionEdgAtParam(const std::vector<double>& params, GeomRealCopyWrapper& real,
                                    const Array<int, 2>& edgVtx, double tol, bool& atStart, bool& atEnd,
                                    VirtualEntList& newVtx, VirtualEntList& newEdg, qnvec::Vector<int>& vtxMap,
                                    qnvec::Vector<int>& edgMap) const {
    const std::size_t m = members.size();
    std::vector<VirtualEntList> vtx(m), edg(m);
    bool firstStart = atStart, firstEnd = atEnd;
    for (std::size_t i = 0; i < m; ++i) {
        // Each member is split at the same places of the common edge, so a reversed one gets the
        // mirrored positions.
        const std::vector<double> local = directions[i] == -1 ? reversedPositions(params) : params;
        bool s = atStart, e = atEnd;
        members[i]->partitionEdgAtParam(local, real, edgVtx, tol, s, e, vtx[i], edg[i], vtxMap, edgMap);
        if (i == 0) {
            firstStart = s;
            firstEnd = e;
        } else {
            // Piece k and vertex k of the members are joined below, which makes sense just when
            // all of them were cut into equal numbers.
            TAVREL_ASSERT(edg[i].size() == edg[0].size() && vtx[i].size() == vtx[0].size());
            TAVREL_ASSERT(s == firstStart && e == firstEnd);
        }
        // Afterwards index k means the same place on every member. The pieces still run backwards
        // themselves, which is why the merged pieces keep the original directions.
        if (directions[i] == -1) {
            std::reverse(vtx[i].begin(), vtx[i].end());
            std::reverse(edg[i].begin(), edg[i].end());
        }
    }
    atStart = firstStart;
    atEnd = firstEnd;
    const std::size_t n = params.size(), pieces = m ? edg[0].size() : 0;
    newVtx.assign(n, VirtualEntPtr());
    for (std::size_t k = 0; k < n && m; ++k) {
        VirtualEntList v;
        for (std::size_t i = 0; i < m; ++i) v.push_back(k < vtx[i].size() ? vtx[i][k] : VirtualEntPtr());
        TAVREL_ASSERT(k < vtx[0].size());
        newVtx[k] = std::make_shared<MergedVtx>(v);
    }
    newEdg.assign(pieces, VirtualEntPtr());
    for (std::size_t k = 0; k < pieces; ++k) {
        VirtualEntList e;
        for (std::size_t i = 0; i < m; ++i) e.push_back(edg[i][k]);
        newEdg[k] = std::make_shared<MergedEdg>(e, directions);
    }
}

void RealEnt::partitionFromRealMap(const RealSplitMap& splitMap, bool, GeomRealCopyWrapper& real,
                                   VirtualEntList& newVtx, VirtualEntPtr& result, qnvec::Vector<int>& vtxMap,
                                   qnvec::Vector<int>& edgMap) const {
    // The positions are looked up by real index. An edge that the map does not name is copied and
    // newVtx is left alone; one that it names becomes a composite of its pieces, so the virtual
    // edge stays one entity.
    const auto it = splitMap.find(realEnt);
    if (it == splitMap.end()) {
        result = clone();
        return;
    }
    std::vector<int> vertices, edges;
    splitRealEdge(real, realEnt, it->second, vertices, edges, vtxMap, edgMap);
    // Replaces the list, whereas the composite and merged kinds append to theirs. They therefore
    // pass a fresh list for each member.
    newVtx.clear();
    for (int v : vertices) newVtx.push_back(std::make_shared<RealEnt>(v));
    RealEntList pairs;
    for (int e : edges) pairs.emplace_back(e, Forward);
    result = std::make_shared<CompositeEnt>(pairs);
}

void CompositeEnt::partitionFromRealMap(const RealSplitMap& splitMap, bool perMember, GeomRealCopyWrapper& real,
                                        VirtualEntList& newVtx, VirtualEntPtr& result, qnvec::Vector<int>& vtxMap,
                                        qnvec::Vector<int>& edgMap) const {
    VirtualEntList parts(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i]->isCollapsed()) {
            // The collapsed member is carried over as the same object and its real edges are not
            // split, even if the map names them.
            parts[i] = members[i];
            continue;
        }
        VirtualEntList vtx;
        members[i]->partitionFromRealMap(splitMap, perMember, real, vtx, parts[i], vtxMap, edgMap);
        if (directions[i] == -1) std::reverse(vtx.begin(), vtx.end());
        newVtx.insert(newVtx.end(), vtx.begin(), vtx.end());
    }
    result = std::make_shared<CompositeEnt>(parts, directions);
}

void MergedEdg::partitionFromRealMap(const RealSplitMap& splitMap, bool perMember, GeomRealCopyWrapper& real,
                                     VirtualEntList& newVtx, VirtualEntPtr& result, qnvec::Vector<int>& vtxMap,
                                     qnvec::Vector<int>& edgMap) const {
    const std::size_t m = members.size();
    VirtualEntList parts(m);
    if (m == 0) {
        result = std::make_shared<MergedEdg>(parts, directions);
        return;
    }
    const int d0 = directions[0];
    // With perMember the map names the real edges of every member, and the new vertices are listed
    // one after another without being merged. Otherwise just the first member's entries count, and
    // they are transferred to the others below.
    if (perMember) {
        for (std::size_t i = 0; i < m; ++i) {
            VirtualEntList vtx;
            members[i]->partitionFromRealMap(splitMap, true, real, vtx, parts[i], vtxMap, edgMap);
            if (directions[i] != d0) std::reverse(vtx.begin(), vtx.end());
            newVtx.insert(newVtx.end(), vtx.begin(), vtx.end());
        }
    } else {
        std::vector<VirtualEntList> vtx(m);
        RealEntList first;
        members[0]->getRealEnt(false, first);
        members[0]->partitionFromRealMap(splitMap, false, real, vtx[0], parts[0], vtxMap, edgMap);
        if (d0 == -1) std::reverse(vtx[0].begin(), vtx[0].end());
        for (std::size_t i = 1; i < m; ++i) {
            RealEntList own;
            members[i]->getRealEnt(false, own);
            if (directions[i] != d0) {
                std::reverse(own.begin(), own.end());
                for (auto& pr : own) pr.second = toDirection(-pr.second);
            }
            // Real edge t of this member is taken as the partner of real edge t of the first,
            // which needs equal numbers.
            TAVREL_ASSERT(own.size() == first.size());
            RealSplitMap transferred;
            for (std::size_t t = 0; t < first.size(); ++t) {
                const auto it = splitMap.find(first[t].first);
                if (it == splitMap.end()) continue;
                // Partners that run opposite ways measure from opposite ends. Positions {0.2, 0.5}
                // on a forward edge become {0.8, 0.5} on its reversed partner, and {0.5, 0.8} once
                // sorted.
                std::vector<double> values = it->second;
                if (first[t].second != own[t].second)
                    for (double& v : values) v = 1.0 - v;
                // The real split pairs its points with the kept member's only in ascending order.
                std::sort(values.begin(), values.end());
                transferred.emplace(own[t].first, std::move(values));
            }
            members[i]->partitionFromRealMap(transferred, false, real, vtx[i], parts[i], vtxMap, edgMap);
            if (directions[i] != d0) std::reverse(vtx[i].begin(), vtx[i].end());
            TAVREL_ASSERT(vtx[i].size() == vtx[0].size());
        }
        // The vertices are appended, because newVtx may already hold those of earlier entities.
        const std::size_t base = newVtx.size();
        newVtx.resize(base + vtx[0].size());
        for (std::size_t k = 0; k < vtx[0].size(); ++k) {
            VirtualEntList v;
            for (std::size_t i = 0; i < m; ++i) v.push_back(vtx[i][k]);
            newVtx[base + k] = std::make_shared<MergedVtx>(v);
        }
    }
    result = std::make_shared<MergedEdg>(parts, directions);
}

void IgnoEnt::partitionFromRealMap(const RealSplitMap& splitMap, bool perMember, GeomRealCopyWrapper& real,
                                   VirtualEntList& newVtx, VirtualEntPtr& result, qnvec::Vector<int>& vtxMap,
                                   qnvec::Vector<int>& edgMap) const {
    if (!wrappedEnt) {
        result = std::make_shared<IgnoEnt>();
        return;
    }
    VirtualEntPtr inner;
    wrappedEnt->partitionFromRealMap(splitMap, perMember, real, newVtx, inner, vtxMap, edgMap);
    result = std::make_shared<IgnoEnt>(inner);
}

void CompositeEnt::partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                                qnvec::Vector<int>& splitDone) const {
    const std::size_t m = members.size();
    std::vector<RealEntList> lists(m);
    // Turns every list into the composite's direction, so that the last pair of one list and the
    // first of the next meet at the joint. Collapsed content is included, as it still has vertices
    // there.
    for (std::size_t i = 0; i < m; ++i) {
        members[i]->getRealEnt(true, lists[i]);
        if (directions[i] == -1) {
            std::reverse(lists[i].begin(), lists[i].end());
            for (auto& pr : lists[i]) pr.second = toDirection(-pr.second);
        }
    }
    // One piece is open at any time; put adds to it and open starts the next.
    std::vector<VirtualEntList> pm(1);
    std::vector<std::vector<int>> pd(1);
    auto put = [&](const VirtualEntPtr& e, int d) {
        pm.back().push_back(e);
        pd.back().push_back(d);
    };
    auto open = [&] {
        pm.emplace_back();
        pd.emplace_back();
    };
    for (std::size_t i = 0; i < m; ++i) {
        const int d = directions[i];
        bool placed = false;
        if (members[i]->isVirtual()) {
            VirtualEntList sub;
            members[i]->partitionEdg(splitVtx, edgVtx, sub, splitDone);
            if (sub.size() > 1) {
                // The pieces come in the member's own order, so a reversed member's are turned
                // round; each keeps direction d. A member that did not split is added below as the
                // original object.
                if (d == -1) std::reverse(sub.begin(), sub.end());
                put(sub[0], d);
                for (std::size_t k = 1; k < sub.size(); ++k) {
                    open();
                    put(sub[k], d);
                }
                placed = true;
            }
        }
        if (!placed) put(members[i], d);
        if (i + 1 == m) break;
        // The joint vertex is the end of the left member or, if that holds no usable real edge,
        // the start of the right one. If neither has one there is nothing to compare and the piece
        // goes on.
        int v = -1;
        if (!lists[i].empty() && lists[i].back().first != -1) {
            v = vertexOf(edgVtx, lists[i].back().first, lists[i].back().second, false);
        } else if (!lists[i + 1].empty() && lists[i + 1].front().first != -1) {
            v = vertexOf(edgVtx, lists[i + 1].front().first, lists[i + 1].front().second, true);
        } else {
            continue;
        }
        if (splitVtx.count(v)) {
            // Tells the caller where a cut was really made. A vertex that cuts at two joints is
            // listed twice.
            splitDone.push_back(v);
            open();
        }
    }
    VirtualEntList made;
    std::vector<bool> dropped;
    for (std::size_t k = 0; k < pm.size(); ++k) {
        VirtualEntPtr e = pieceEntity(pm[k], pd[k]);
        std::set<int> collapsed;
        e->addCollapsedRealEnt(collapsed);
        RealEntList all;
        e->getAllRealEnt(true, all);
        made.push_back(e);
        // True when every real entity of the piece is collapsed, so that the piece would be an
        // edge without extent.
        dropped.push_back(collapsed.size() >= all.size());
    }
    std::size_t firstKept = made.size(), lastKept = 0;
    // Collapsed pieces at either end are cut off: for a collapsed C followed by A and B, cut
    // between C and A, the result is the one piece {A, B}. Between two kept pieces such a piece
    // would leave a gap and is refused. If all are collapsed, firstKept stays past the end and
    // pieces is empty.
    for (std::size_t k = 0; k < made.size(); ++k)
        if (!dropped[k]) {
            firstKept = std::min(firstKept, k);
            lastKept = k;
        }
    pieces.clear();
    for (std::size_t k = firstKept; k < made.size() && k <= lastKept; ++k) {
        if (dropped[k])
            QN_THROW("Internal_geometry_error", "A piece of only collapsed real entities lies inside a composite edge.");
        pieces.push_back(made[k]);
    }
}

void MergedEdg::partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                             qnvec::Vector<int>& /*splitDone*/) const {
    // n is the common number of pieces, -1 until a member has set it. A real member counts as one
    // piece, so it cannot be merged with a member that splits.
    long n = -1;
    std::vector<VirtualEntList> rows;
    const int d0 = directions.empty() ? 1 : directions[0];
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!members[i]->isVirtual()) {
            if (n != -1 && n != 1)
                QN_THROW("Internal_geometry_error", "Unexpected partitioning of merged edge.");
            n = 1;
            continue;
        }
        VirtualEntList sub;
        qnvec::Vector<int> discarded;
        members[i]->partitionEdg(splitVtx, edgVtx, sub, discarded);
        const long len = static_cast<long>(sub.size());
        if (n != -1 && n != len) QN_THROW("Internal_geometry_error", "Unexpected partitioning of merged edge.");
        // When n exceeds 1 this is member 0, since a real member before it would have fixed n at
        // 1. Its order defines the rows and the others are compared with its direction d0.
        if (n == -1) {
            n = len;
            TAVREL_ASSERT(n != 0);
            if (n > 1) {
                rows.assign(static_cast<std::size_t>(n), VirtualEntList(members.size()));
                for (long k = 0; k < n; ++k) rows[static_cast<std::size_t>(k)][i] = sub[static_cast<std::size_t>(k)];
            }
        } else if (n > 1) {
            for (long k = 0; k < n; ++k) {
                // A member that runs opposite to member 0 fills the rows from the back: of three
                // pieces its piece 0 goes to row 2 and its piece 2 to row 0.
                const long row = directions[i] * d0 == 1 ? k : n - 1 - k;
                rows[static_cast<std::size_t>(row)][i] = sub[static_cast<std::size_t>(k)];
            }
        }
    }
    pieces.clear();
    if (n <= 1) {
        pieces.push_back(clone());
        return;
    }
    for (const auto& row : rows) pieces.push_back(std::make_shared<MergedEdg>(row, directions));
}

void MeshKeepEnt::partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                               qnvec::Vector<int>& splitDone) const {
    pieces.clear();
    if (members.empty() || !members[0]->isVirtual()) {
        pieces.push_back(clone());
        return;
    }
    members[0]->partitionEdg(splitVtx, edgVtx, pieces, splitDone);
    for (auto& p : pieces) p = std::make_shared<MeshKeepEnt>(p);
}

void CollapsedEnt::partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                                qnvec::Vector<int>& splitDone) const {
    pieces.clear();
    if (!wrappedEnt || !wrappedEnt->isVirtual()) {
        pieces.push_back(clone());
        return;
    }
    wrappedEnt->partitionEdg(splitVtx, edgVtx, pieces, splitDone);
    // Checked after the content has been partitioned, so a collapsed composite is accepted as long
    // as no cut falls inside it.
    if (pieces.size() > 1) QN_THROW("Unsupported_operation_on_virtual_geometry", "Partitioning of collapsed edge.");
    for (auto& p : pieces) p = std::make_shared<CollapsedEnt>(p);
}

void IgnoEnt::partitionEdg(const std::set<int>& splitVtx, const Array<int, 2>& edgVtx, VirtualEntList& pieces,
                           qnvec::Vector<int>& splitDone) const {
    pieces.clear();
    if (!wrappedEnt || !wrappedEnt->isVirtual()) {
        pieces.push_back(clone());
        return;
    }
    wrappedEnt->partitionEdg(splitVtx, edgVtx, pieces, splitDone);
    for (auto& p : pieces) p = std::make_shared<IgnoEnt>(p);
}

void VirtualEnt::partitionEdgAtVtx(std::set<int>& splitVtx, const Array<int, 2>& edgVtx,
                                   const qnvec::Vector<int>& mergeMap, VirtualEntList& pieces,
                                   qnvec::Vector<int>& splitDone) const {
    RealEntParts parts;
    getRealEntParts(parts);
    const std::vector<std::vector<int>> bnd = getPartBoundaryVtx(parts, edgVtx, mergeMap);
    // Skips the first and the last boundary, which are the ends of the edge and not joints. Where
    // the kept member has a split vertex, the other members' vertices at that joint are added, so
    // that merged members are cut at matching places: with {5, 12} at a joint and 5 in the set, 12
    // joins it. The caller's set is changed.
    for (std::size_t k = 1; k + 1 < bnd.size(); ++k) {
        if (bnd[k].empty() || !splitVtx.count(bnd[k][0])) continue;
        for (std::size_t j = 1; j < bnd[k].size(); ++j)
            if (bnd[k][j] >= 0) splitVtx.insert(bnd[k][j]);
    }
    partitionEdg(splitVtx, edgVtx, pieces, splitDone);
}

std::vector<std::vector<int>> getPartBoundaryVtx(const RealEntParts& parts, const Array<int, 2>& edgVtx,
                                                 const qnvec::Vector<int>& mergeMap) {
    // Row k holds the vertices before part k and row k + 1 those after it, with one column for
    // each merged member; n parts give n + 1 rows.
    std::vector<std::vector<int>> out(parts.size() + 1);
    auto merged = [&](int v) {
        if (v >= 0 && static_cast<std::size_t>(v) < mergeMap.size() && mergeMap[static_cast<std::size_t>(v)] != -1)
            return mergeMap[static_cast<std::size_t>(v)];
        return v;
    };
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::size_t s = parts[k].size();
        // -2 marks a slot that nothing has filled yet, as distinct from -1 for a place without a
        // real edge.
        if (out[k].size() < s) out[k].resize(s, -2);
        if (out[k + 1].size() < s) out[k + 1].resize(s, -2);
        for (std::size_t j = 0; j < s; ++j) {
            const auto [e, d] = parts[k][j];
            if (e == -1) {
                // An absent edge fills just the slots that are still open, so a vertex supplied by
                // the neighbouring part survives.
                if (out[k][j] == -2) out[k][j] = -1;
                if (out[k + 1][j] == -2) out[k + 1][j] = -1;
                continue;
            }
            int a = vertexOf(edgVtx, e, d, true), b = vertexOf(edgVtx, e, d, false);
            // Column 0 belongs to the kept member, and just this one is translated through the
            // merge map. The other columns keep the real vertex numbers that their own edges have,
            // which partitionEdgAtVtx needs in order to cut them.
            if (j == 0) {
                a = merged(a);
                b = merged(b);
            }
            out[k][j] = a;
            out[k + 1][j] = b;
        }
    }
    return out;
}

void CompositeEnt::partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const {
    // The virtual members are partitioned first and their pieces laid out in one list, each with
    // the direction of its member. The grouping below then works on these units and does not look
    // inside them.
    VirtualEntList flat;
    std::vector<int> flatDirs;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i]->isVirtual()) {
            VirtualEntList sub;
            members[i]->partitionFac(dim, cut, adj, sub);
            for (const auto& e : sub) {
                flat.push_back(e);
                flatDirs.push_back(directions[i]);
            }
        } else {
            flat.push_back(members[i]);
            flatDirs.push_back(directions[i]);
        }
    }
    if (dim < 1 || dim > adj.getSdim())
        QN_THROW("Internal_geometry_error", "Dimension", dim, "No boundary dimension for the face partition.");
    const AdjList& list = adj.getAdjForDimPair(dim, dim - 1, MergeVoids);
    // In the highest dimension the rows of the adjacency start one place later, so real entity f
    // is found in row f + 1; below that it is row f.
    const int shift = dim == adj.getSdim() ? 1 : 0;
    const int nBnd = adj.getNumEnt(dim - 1);
    std::vector<std::pair<int, int>> owners(static_cast<std::size_t>(std::max(nBnd, 0)), {-1, -1});
    std::set<int> seen;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        RealEntList reals;
        flat[i]->getRealEnt(true, reals);
        std::set<int> own, boundary;
        for (const auto& pr : reals) {
            const int f = pr.first;
            // A real entity counts for the first unit that holds it. Repeats are skipped, because
            // passing its boundary a second time would cancel it out.
            if (f == -1 || seen.count(f) || !own.insert(f).second) continue;
            const std::size_t at = static_cast<std::size_t>(f + shift);
            if (f < 0 || at >= list.size())
                QN_THROW("Internal_geometry_error", "Entity", f, "The real entity lies outside the adjacency.");
            // Keeps what occurs an odd number of times, which removes boundaries between real
            // entities of the same unit. Faces bounded by {1, 2, 3} and {3, 4, 5} leave {1, 2, 4,
            // 5}.
            for (const auto& item : list[at])
                if (!boundary.erase(item.first)) boundary.insert(item.first);
        }
        seen.insert(own.begin(), own.end());
        for (int t : boundary) {
            // A cut entity gets no owners and so makes no link, which is what separates the units
            // on its two sides.
            if (cut.count(t)) continue;
            if (t < 0 || t >= nBnd)
                QN_THROW("Internal_geometry_error", "Entity", t, "A boundary entity lies outside the adjacency.");
            auto& o = owners[static_cast<std::size_t>(t)];
            if (o.first == -1) {
                o.first = static_cast<int>(i);
            } else if (o.second == -1) {
                o.second = static_cast<int>(i);
            } else {
                QN_THROW("Internal_geometry_error", "Entity", t,
                         "A boundary entity lies on three or more pieces of a composite.");
            }
        }
    }
    qnvec::Vector<std::pair<int, int>> links;
    // An entity with one owner lies on the outer boundary and links nothing.
    for (const auto& o : owners)
        if (o.first != -1 && o.second != -1) links.push_back(o);
    qnvec::Vector<int> comp;
    // Units connected through uncut boundaries form one piece. With units 0, 1, 2, entity 7
    // between 0 and 1, entity 9 between 1 and 2, and 9 in cut, the one link (0, 1) gives the
    // pieces {0, 1} and {2}.
    const int nComp = conComp(comp, static_cast<int>(flat.size()), links, true);
    std::vector<VirtualEntList> groups(static_cast<std::size_t>(nComp));
    std::vector<std::vector<int>> groupDirs(static_cast<std::size_t>(nComp));
    for (std::size_t i = 0; i < flat.size(); ++i) {
        groups[static_cast<std::size_t>(comp[i])].push_back(flat[i]);
        groupDirs[static_cast<std::size_t>(comp[i])].push_back(flatDirs[i]);
    }
    pieces.clear();
    for (std::size_t g = 0; g < groups.size(); ++g) pieces.push_back(pieceEntity(groups[g], groupDirs[g]));
}

void MeshKeepEnt::partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const {
    pieces.clear();
    if (members.empty() || !members[0]->isVirtual()) {
        pieces.push_back(clone());
        return;
    }
    members[0]->partitionFac(dim, cut, adj, pieces);
    for (auto& p : pieces) p = std::make_shared<MeshKeepEnt>(p);
}

void CollapsedEnt::partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const {
    pieces.clear();
    if (!wrappedEnt || !wrappedEnt->isVirtual()) {
        pieces.push_back(clone());
        return;
    }
    // Unlike partitionEdg, this accepts several pieces and wraps each as collapsed again.
    wrappedEnt->partitionFac(dim, cut, adj, pieces);
    for (auto& p : pieces) p = std::make_shared<CollapsedEnt>(p);
}

void IgnoEnt::partitionFac(int dim, const std::set<int>& cut, const DomAdj& adj, VirtualEntList& pieces) const {
    pieces.clear();
    if (!wrappedEnt || !wrappedEnt->isVirtual()) {
        pieces.push_back(clone());
        return;
    }
    wrappedEnt->partitionFac(dim, cut, adj, pieces);
    for (auto& p : pieces) p = std::make_shared<IgnoEnt>(p);
}

// --- Renumbering through a dense map ---

namespace {

// Kinds outside the seven renumber through the member, over the map built once from newOf.
struct DenseRenumber {
    // A reference, so the caller's list must outlive this object; renumberRealEntDense creates it
    // for a single call.
    const std::vector<int>& newOf;
    std::map<int, int> asMap;
    bool mapMade = false;

    void run(VirtualEnt& e) {
        if (e.isRealEnt()) {
            auto& r = static_cast<RealEnt&>(e);
            if (r.visited) return;
            r.visited = true;
            // Gives what the map form gives: with {2, -1, 0}, entity 0 becomes 2, 1 becomes -1, 2
            // becomes 0, and 5, beyond the list, becomes -1. The visited mark applies as there, so
            // it must be cleared before the pass.
            r.realEnt = r.realEnt >= 0 && static_cast<std::size_t>(r.realEnt) < newOf.size()
                            ? newOf[static_cast<std::size_t>(r.realEnt)]
                            : -1;
        } else if (e.isIgnored() && dynamic_cast<IgnoEnt*>(&e)) {
            // The common wrapper of the ignored tail, tried first by its flag.
            auto& ig = static_cast<IgnoEnt&>(e);
            if (ig.wrappedEnt) run(*ig.wrappedEnt);
        } else if (auto* c = dynamic_cast<CompositeEnt*>(&e)) {
            for (const auto& m : c->members) run(*m);
        } else if (auto* m = dynamic_cast<MergedEnt*>(&e)) {
            for (const auto& x : m->members) run(*x);
        } else if (auto* co = dynamic_cast<CollapsedEnt*>(&e)) {
            if (co->wrappedEnt) run(*co->wrappedEnt);
        } else if (auto* ig = dynamic_cast<IgnoEnt*>(&e)) {
            if (ig->wrappedEnt) run(*ig->wrappedEnt);
        } else {
            if (!mapMade) {
                // The keys rise, so the hint at the end makes each insertion cheap. Entries of -1
                // are left out because a RealEnt turns an index missing from the map into -1
                // anyway.
                for (std::size_t i = 0; i < newOf.size(); ++i)
                    if (newOf[i] != -1) asMap.emplace_hint(asMap.end(), static_cast<int>(i), newOf[i]);
                mapMade = true;
            }
            e.renumberRealEnt(asMap);
        }
    }
};

} // namespace

void renumberRealEntDense(VirtualEnt& entity, const std::vector<int>& newOf) { DenseRenumber{newOf, {}, false}.run(entity); }

// --- Cloning with shared objects kept ---

VirtualEntPtr cloneShared(const VirtualEntPtr& entity, VirtualEntCloneMemo& memo, long holders) {
    if (!entity) return entity;
    // Objects without other owners are reached once: only shared ones go through the memo.
    const bool shared = entity.use_count() > holders;
    // holders is the number of references the caller accounts for, and more than that means
    // another owner exists. Members are passed with 1, the reference of their list: a member of
    // two composites has a count of 2 and goes through the memo. The memo is keyed by address, so
    // the originals must stay alive as long as it is used.
    const VirtualEnt* e = entity.get();
    if (shared) {
        const auto found = memo.find(e);
        if (found != memo.end()) return found->second;
    }
    auto cloneList = [&](const VirtualEntList& in) {
        VirtualEntList out;
        out.reserve(in.size());
        for (const auto& m : in) out.push_back(cloneShared(m, memo, 1));
        return out;
    };
    VirtualEntPtr out;
    if (e->isRealEnt()) {
        // Built from the index alone, so the visited mark of the original is not carried over.
        out = std::make_shared<RealEnt>(static_cast<const RealEnt*>(e)->realEnt);
    } else if (const auto* mk = dynamic_cast<const MeshKeepEnt*>(e)) {
        // Tested before CompositeEnt, because a MeshKeepEnt passes that cast too and would come
        // out as a plain composite.
        auto k = std::make_shared<MeshKeepEnt>();
        k->members = cloneList(mk->members);
        k->directions = mk->directions;
        out = k;
    } else if (const auto* c = dynamic_cast<const CompositeEnt*>(e)) {
        // Lists moved into place: the constructors from lists would copy them once more.
        auto k = std::make_shared<CompositeEnt>();
        k->members = cloneList(c->members);
        k->directions = c->directions;
        out = k;
    } else if (const auto* me = dynamic_cast<const MergedEdg*>(e)) {
        auto k = std::make_shared<MergedEdg>();
        k->members = cloneList(me->members);
        k->directions = me->directions;
        out = k;
    } else if (const auto* mv = dynamic_cast<const MergedVtx*>(e)) {
        auto k = std::make_shared<MergedVtx>();
        k->members = cloneList(mv->members);
        out = k;
    } else if (const auto* co = dynamic_cast<const CollapsedEnt*>(e)) {
        out = std::make_shared<CollapsedEnt>(cloneShared(co->wrappedEnt, memo, 1));
    } else if (const auto* ig = dynamic_cast<const IgnoEnt*>(e)) {
        out = std::make_shared<IgnoEnt>(cloneShared(ig->wrappedEnt, memo, 1));
    } else {
        // Any other kind copies itself, and sharing inside it is not tracked by the memo.
        out = entity->clone();
    }
    // Entered once the copy is complete, so the next holder of the same entity receives this very
    // copy and the sharing of the original is rebuilt.
    if (shared) memo.emplace(e, out);
    return out;
}

} // namespace qngeom
