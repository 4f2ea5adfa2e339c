// qngeom::VirtualTopo: the helpers that single operations share (widening deletion and
// extraction masks, the join test of edges at a vertex, entity-to-item sets, type names).
#include "virtualtopo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "domadj.h"
#include "dvec.h"
#include "edgepolygon.h"
#include "exception.h"
#include "tvboolvector.h"

#undef QN_SRC
// Defined after the includes, so it replaces the value they leave behind for the throws below.
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

// A negative index would wrap to a huge value here, so signs and bounds are tested before the
// result is used as a subscript.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The class of a candidate of expandDeleteMasks: how it lies among the deleted entities above.
enum class HiddenClass { None, Outside, Between, Inside };

// A set of real entity indices as bits, grown on insertion; a negative index is never held.
struct RealBits {
    qnvec::TvBoolVector bits;
    explicit RealBits(std::size_t n = 0) : bits(n) {}
    bool count(int r) const { return r >= 0 && at(r) < bits.size() && bits(at(r)); }
    void insert(int r) {
        if (r < 0) return;
        // Growth at least doubles, so a run of rising indices does not resize on each insertion:
        // with 4 bits, inserting 4 gives max(5, 8) = 8, and inserting 20 gives max(21, 8) = 21.
        if (at(r) >= bits.size()) bits.resize(std::max(at(r) + 1, 2 * bits.size()));
        bits.set(at(r));
    }
};

} // namespace

// Works in real entities and writes back to the masks of virtual ones. The masked entities are
// first expanded into del. A downward pass then collects the ignored lower neighbours as
// candidates without touching del, and a second pass classifies each by its upper neighbours.
// Those that loose admits join del and set the mask of their owner. Bits are only added, none
// cleared.
void VirtualTopo::expandDeleteMasks(std::vector<qnvec::TvBoolVector>& masks, const DomAdj& realAdj, bool loose) const {
    const std::size_t dims = at(sdim + 1);
    // Bits rather than ordered sets: the candidates are looked up once per neighbour.
    std::vector<RealBits> del;
    // The real counts give the starting size only; a dimension without a count, or with a negative
    // one, starts empty and grows on insertion.
    for (std::size_t d = 0; d < dims; ++d)
        del.emplace_back(at(std::max(d < numRealEnt.size() ? numRealEnt[d] : 0, 0)));
    RealEntList reals;
    for (std::size_t d = 0; d < dims && d < masks.size(); ++d) {
        // Mask and entity list may differ in length; flags beyond the last entity are ignored.
        const std::size_t n = std::min(masks[d].size(), meshEnt[d].size());
        for (std::size_t i = 0; i < n; ++i) {
            if (!masks[d](i)) continue;
            const VirtualEnt& e = *meshEnt[d][i];
            if (e.isRealEnt()) {
                del[d].insert(static_cast<const RealEnt&>(e).realEnt);
                continue;
            }
            e.getAllRealEnt(false, reals);
            for (const auto& pr : reals)
                if (pr.first >= 0) del[d].insert(pr.first);
        }
    }
    std::vector<qnvec::Vector<int>> owner(dims);
    // Real index to virtual index for each dimension below sdim. The top slot stays empty, which
    // is enough because candidates lie below sdim.
    for (int d = 0; d < sdim; ++d) getVirtEntIxVec(d, true, owner[at(d)]);

    // Lower real entities of deleted ones whose entity is ignored: hidden parts of what goes.
    std::vector<RealBits> candidates(dims);
    for (int h = sdim; h >= 1; --h) {
        for (int l = h - 1; l >= 0; --l) {
            const AdjList& down = realAdj.getAdjForDimPair(h, l, DropVoids);
            const qnvec::Vector<int>& own = owner[at(l)];
            const qnvec::TvBoolVector& gone = del[at(h)].bits;
            for (std::size_t bit = 0; bit < gone.size(); ++bit) {
                if (!gone(bit)) continue;
                const int r = static_cast<int>(bit);
                if (at(r) >= down.size())
                    QN_THROW("Internal_geometry_error", "Entity", r + 1,
                             "A deleted real entity lies outside the real adjacency.");
                for (const auto& [g, value] : down[at(r)]) {
                    (void)value;
                    // collapsedEnt starts at edges, so dimension l is at l - 1 and vertices have
                    // no entry.
                    if (l > 0 && collapsedEnt[at(l - 1)].count(g)) continue;
                    if (del[at(l)].count(g)) continue;
                    const int e = g >= 0 && at(g) < own.size() ? own[at(g)] : -1;
                    if (e == -1 || at(e) >= meshEnt[at(l)].size())
                        QN_THROW("Internal_geometry_error", "Entity", g + 1,
                                 "A real neighbour of a deleted entity belongs to no entity.");
                    // Reached only with a valid owner, so the second pass can index owner and
                    // meshEnt for a candidate without checking again.
                    if (meshEnt[at(l)][at(e)]->isIgnored()) candidates[at(l)].insert(g);
                }
            }
        }
    }

    // Must run from high to low dimension: a face added to del here counts as deleted when its
    // edges and vertices are classified next.
    for (int l = sdim - 1; l >= 0; --l) {
        const qnvec::TvBoolVector& found = candidates[at(l)].bits;
        for (std::size_t bit = 0; bit < found.size(); ++bit) {
            if (!found(bit)) continue;
            const int g = static_cast<int>(bit);
            HiddenClass cls = HiddenClass::None;
            bool done = false;
            for (int h = l + 1; h <= sdim && !done; ++h) {
                const AdjList& up = realAdj.getAdjForDimPair(l, h, DropVoids);
                if (at(g) >= up.size()) continue;
                const AdjSet& row = up[at(g)];
                if (row.size() == 0) continue;
                const RealBits& gone = del[at(h)];
                // One surviving neighbour above settles the class as Outside. A single neighbour
                // of dimension sdim is exempt, deleted or not, and is judged by the last branches
                // instead.
                if (h < sdim || row.size() >= 2) {
                    for (const auto& item : row)
                        if (!gone.count(item.first)) {
                            cls = HiddenClass::Outside;
                            done = true;
                            break;
                        }
                    if (done) break;
                }
                // cls is still None on entry. One neighbour with value 2 gives Inside, two such
                // neighbours go from Inside to Between, and any other value gives Between at once.
                if (h == l + 1 && h < sdim) {
                    for (const auto& item : row) {
                        if (item.second == 2)
                            cls = cls == HiddenClass::None ? HiddenClass::Inside : HiddenClass::Between;
                        else
                            cls = HiddenClass::Between;
                    }
                } else if (h < sdim) {
                    if (row.size() >= 2)
                        cls = HiddenClass::Between;
                    else if (cls == HiddenClass::None)
                        cls = HiddenClass::Inside;
                } else if (row.size() == 1) {
                    // Between from the lower dimensions becomes Outside when just one entity of
                    // dimension sdim lies above; with two or more, all deleted, it stays Between.
                    if (cls == HiddenClass::Between) {
                        cls = HiddenClass::Outside;
                        done = true;
                    } else if (l < sdim - 1 || row.begin()->second == 2) {
                        cls = HiddenClass::Inside;
                    } else {
                        cls = HiddenClass::Outside;
                        done = true;
                    }
                } else {
                    cls = HiddenClass::Between;
                }
            }
            // Both modes take Between; loose adds Inside and the other mode Outside. None, left
            // when no upper row had entries, is not added in either.
            const bool add = loose ? (cls == HiddenClass::Between || cls == HiddenClass::Inside)
                                   : (cls == HiddenClass::Outside || cls == HiddenClass::Between);
            if (!add) continue;
            del[at(l)].insert(g);
            const int e = owner[at(l)][at(g)];
            // A mask shorter than the owner's index is not extended; the real entity still counts
            // as deleted for the dimensions below.
            if (at(l) < masks.size() && at(e) < masks[at(l)].size()) masks[at(l)].set(at(e));
        }
    }
}

// Decides in stages, cheapest first: the edge counts, then how many edges remain after skipping,
// then their lengths, and only for two long enough edges the angle between their tangents.
bool VirtualTopo::canJoinEdgesAtVtx(const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons, int v,
                                    const std::vector<int>& edgeFlags, const AdjSet& row, int nOther, int nEdges,
                                    bool noTolerance) const {
    (void)v;
    const int n = static_cast<int>(row.size());
    if (!noTolerance && n != nOther) return false;
    if (n <= 1) return true;
    auto lengthOf = [&polygons](int e) {
        if (e < 0 || at(e) >= polygons.size())
            QN_THROW("Internal_geometry_error", "Edge", e + 1, "The edge at the vertex has no edge polygon.");
        const std::shared_ptr<EdgePolygon>& p = polygons[at(e)];
        if (!p) return 0.0;
        p->checkError();
        return p->getTotArcLen();
    };
    // Taken over skipped edges too, so a long skipped edge raises the length below which a kept
    // edge counts as short.
    double longest = 0.0;
    std::pair<int, int> kept[2];
    double keptLength[2] = {0.0, 0.0};
    int numKept = 0;
    bool third = false;
    for (const auto& [e, dir] : row) {
        const double length = lengthOf(e);
        longest = std::max(longest, length);
        const bool skipped = (noTolerance && e >= nEdges) || (at(e) < edgeFlags.size() && edgeFlags[at(e)] != 0);
        if (skipped) continue;
        if (numKept == 2) {
            third = true;
            continue;
        }
        kept[numKept] = {e, dir};
        keptLength[numKept] = length;
        ++numKept;
    }
    // Tested after the loop, so every edge in the row has had its polygon checked even when the
    // answer is no.
    if (third) return false;
    if (numKept < 2) return true;
    const double factor = noTolerance ? 0.0 : (sdim == 3 ? 0.05 : 0.01);
    // With sdim 3 and a longest edge of 10, a kept edge up to 0.5 long joins whatever its
    // direction; with noTolerance only zero length does. A null polygon has length 0 and returns
    // here, so the dereference below is valid.
    if (keptLength[0] <= factor * longest || keptLength[1] <= factor * longest) return true;
    // Both tangents point into the vertex; the edges continue each other when the first is
    // close to the reverse of the second.
    qnvec::DVec3 tangent[2];
    for (int k = 0; k < 2; ++k) {
        const EdgePolygon& p = *polygons[at(kept[k].first)];
        // Direction 1 means the edge starts at the vertex, so its derivative at 0 points away and
        // is negated; any other value uses the derivative at the full arc length.
        const bool starts = kept[k].second == 1;
        const double s = starts ? 0.0 : keptLength[k];
        qnvec::DVec3 point, deriv;
        p.edgeChainEval(1, &s, 1, &point, &deriv, nullptr, nullptr);
        tangent[k] = starts ? -deriv : deriv;
    }
    const qnvec::DVec3 a = tangent[0], b = -tangent[1];
    // atan2 of cross and dot needs no unit vectors and yields 0 to pi. A straight continuation
    // gives 0 and a right-angled corner pi / 2, beyond the limit of 22.5 degrees.
    const double angle = std::atan2(cross(a, b).norm(), dot(a, b));
    return angle <= std::numbers::pi / 8;
}

// Inverts the item lists for dimension d: if items 0 and 2 both hold entity 5, out[5] becomes {0,
// 2}. Repeated members collapse in the set, and indices outside 0 to n - 1 are dropped.
void VirtualTopo::mapEntToItems(int d, int n, const std::vector<std::vector<std::vector<Group>>>& items,
                                std::vector<std::set<int>>& out) {
    out.assign(at(std::max(n, 0)), {});
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (d < 0 || at(d) >= items[i].size()) continue;
        for (const Group& part : items[i][at(d)])
            for (const auto& member : part)
                if (member.first >= 0 && member.first < n) out[at(member.first)].insert(static_cast<int>(i));
    }
}

// Dimension 2 is "Face" for sdim 3, "Domain" for sdim 2 and empty for any other sdim. Every d
// other than 0, 1 and 2 also gives "Domain".
std::string VirtualTopo::getEntTypeName(int sdim, int d, bool lower) {
    std::string name;
    if (d == 0)
        name = "Vertex";
    else if (d == 1)
        name = "Edge";
    else if (d == 2 && sdim == 3)
        name = "Face";
    else if (d == 2 && sdim != 2)
        return "";
    else
        name = "Domain";
    // The empty name has already returned, so name[0] exists; the unsigned char cast keeps the
    // argument in the range tolower accepts.
    if (lower) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

} // namespace qngeom
