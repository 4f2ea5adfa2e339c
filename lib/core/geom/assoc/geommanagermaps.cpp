// The entity maps of the geometry manager between any two objects of its graph: the raw entity
// map through common ancestors and the mapping operations of entities and objects built on it.
#include "geommanager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geom.h"
#include "geomattrib.h"
#include "tvboolvector.h"

#include "geommanagerfail.h"

using qngeom::GeomAssoc;

namespace {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
using Path = std::vector<std::pair<int, int>>;
using AssocPtr = std::shared_ptr<GeomAssoc>;

bool recordLess(const AncestorMap& a, const AncestorMap& b) {
    if (a.meetingPoint != b.meetingPoint) return a.meetingPoint < b.meetingPoint;
    return a.path < b.path;
}

bool sameRun(const AncestorMap& a, const AncestorMap& b) {
    return a.meetingPoint == b.meetingPoint && a.path == b.path;
}

int compareRuns(const AncestorMap& a, const AncestorMap& b) {
    if (recordLess(a, b)) return -1;
    return recordLess(b, a) ? 1 : 0;
}

// A new association holding the entry-wise sign of a + b.
AssocPtr sumOf(const GeomAssoc& a, const GeomAssoc& b) {
    auto r = std::make_shared<GeomAssoc>();
    r->sum(a, b);
    return r;
}

// Sorts the records stably and merges each run of equal meeting point and path into its first
// record, whose map becomes the sum of the run's maps in order; ready(map) is called on every
// map before it is read.
template <class Ready>
void sortAndMerge(std::vector<AncestorMap>& records, Ready&& ready) {
    std::stable_sort(records.begin(), records.end(), recordLess);
    std::size_t w = 0;
    for (std::size_t i = 0; i < records.size();) {
        std::size_t j = i + 1;
        AssocPtr map = records[i].map;
        for (; j < records.size() && sameRun(records[i], records[j]); ++j) {
            ready(map);
            ready(records[j].map);
            map = sumOf(*map, *records[j].map);
        }
        if (w != i) records[w] = std::move(records[i]);
        records[w].map = std::move(map);
        ++w;
        i = j;
    }
    records.resize(w);
}

// Whether s is the square identity.
bool isIdentity(const Sparse& s) {
    const auto n = static_cast<std::uint64_t>(s.getN());
    if (s.getM() != s.getN() || s.getNnz() != n) return false;
    const std::uint64_t* cp = s.getColPtr();
    const int* row = s.getRow();
    const double* val = s.getDoubleVal();
    for (std::uint64_t j = 0; j < n; ++j)
        if (cp[j] != j || row[j] != static_cast<int>(j) || val[j] != 1.0) return false;
    return true;
}

// Whether every stored value is its own sign (1, -1 or +0).
bool isSignValued(const Sparse& s) {
    const double* val = s.getDoubleVal();
    for (std::uint64_t k = 0; k < s.getNnz(); ++k)
        if (val[k] != 1.0 && val[k] != -1.0 && !(val[k] == 0.0 && !std::signbit(val[k]))) return false;
    return true;
}

// The maps a composition reads: the diagonal ones and those with entries.
bool isRead(const GeomAssoc& a, int p, int q) {
    return p == q || a.getAssocMapRef(p, q).getNnz() != 0;
}

// The sizes of the diagonal maps of the identity of counts (the exterior added at the top).
std::vector<int> identitySizes(const std::vector<int>& counts) {
    std::vector<int> sizes(counts);
    if (!sizes.empty()) ++sizes.back();
    return sizes;
}

// Whether step is a square identity without an extra domain map: composing it after a map
// gives that map again.
bool isIdentityStep(const GeomAssoc& step) {
    const int sdim = step.getSdim();
    if (sdim < 0 || step.getInputSdim() != sdim || step.hasExtraDomainMap()) return false;
    for (int p = 0; p <= sdim; ++p)
        for (int q = 0; q <= sdim; ++q)
            if (p == q ? !isIdentity(step.getAssocMapRef(p, p)) : step.getAssocMapRef(p, q).getNnz() != 0)
                return false;
    return true;
}

// Whether the diagonal maps of step have the given column counts.
bool hasSizes(const GeomAssoc& step, const std::vector<int>& sizes) {
    if (step.getSdim() + 1 != static_cast<int>(sizes.size())) return false;
    for (int p = 0; p <= step.getSdim(); ++p)
        if (step.getAssocMapRef(p, p).getN() != sizes[p]) return false;
    return true;
}

// Whether composing step after the identity whose diagonal maps have the given sizes gives
// step itself: square, without an extra domain map, the maps read fitting the sizes, every
// value a sign. Maps without entries off the diagonal are read by nothing.
bool composesToItself(const GeomAssoc& step, const std::vector<int>& sizes) {
    const int sdim = step.getSdim();
    if (sdim < 0 || step.getInputSdim() != sdim || static_cast<int>(sizes.size()) != sdim + 1 ||
        step.hasExtraDomainMap())
        return false;
    for (int p = 0; p <= sdim; ++p)
        for (int q = 0; q <= sdim; ++q) {
            if (!isRead(step, p, q)) continue;
            const Sparse& s = step.getAssocMapRef(p, q);
            if (s.getN() != sizes[q] || !isSignValued(s)) return false;
        }
    return true;
}

// Whether the identity step fits after the record map: of the same dimension, the rows of
// every map the composition reads matching the step's columns, no extra domain map. Records
// hold signs only (identities, compositions and sums signed, steps shared only when signed),
// so the composition gives the record again.
bool fitsBefore(const GeomAssoc& record, const GeomAssoc& step) {
    const int sdim = record.getSdim();
    if (sdim != step.getSdim() || record.hasExtraDomainMap()) return false;
    for (int p = 0; p <= sdim; ++p)
        for (int q = 0; q <= record.getInputSdim(); ++q)
            if (isRead(record, p, q) && record.getAssocMapRef(p, q).getM() != step.getAssocMapRef(p, p).getN())
                return false;
    return true;
}

// The kept-feature element of an object: (element 0 of the ID, negated with bit 2 of keepInfo;
// element 2 with bit 4, else 0).
std::pair<int, int> pathElement(const ID& id, int keepInfo) {
    const int g0 = id.empty() ? 0 : id[0];
    const int g = (keepInfo & 2) ? -g0 : g0;
    const int s = (keepInfo & 4) && id.size() > 2 ? id[2] : 0;
    return {g, s};
}

int absOf(int g) { return g < 0 ? -g : g; }

// Reconciles the paths of one meeting point's runs: s of the second list, f of the first.
void reconcilePaths(std::vector<AncestorMap>::iterator s0, std::vector<AncestorMap>::iterator s1,
                    std::vector<AncestorMap>::iterator f0, std::vector<AncestorMap>::iterator f1,
                    bool keepPathValues) {
    struct Entry {
        std::vector<int> values;  // sorted, without duplicates
        bool negative = false;
    };
    std::map<int, Entry> entries;
    for (auto r = s0; r != s1; ++r)
        for (auto& [g, v] : r->path) {
            Entry& e = entries[absOf(g)];
            auto at = std::lower_bound(e.values.begin(), e.values.end(), v);
            if (at == e.values.end() || *at != v) e.values.insert(at, v);
            e.negative = g < 0;
            g = absOf(g);
        }
    std::set<int> kept;
    for (auto r = f0; r != f1; ++r) {
        Path path;
        for (const auto& [g, v] : r->path) {
            const auto it = entries.find(absOf(g));
            if (it == entries.end()) continue;
            const Entry& e = it->second;
            if (keepPathValues) {
                path.emplace_back(absOf(g), v);
            } else {
                if (!e.negative && e.values.size() == 1) continue;
                auto above = std::upper_bound(e.values.begin(), e.values.end(), v);
                path.emplace_back(absOf(g), above == e.values.begin() ? e.values.front() : *(above - 1));
            }
            kept.insert(absOf(g));
        }
        std::sort(path.begin(), path.end());
        r->path = std::move(path);
    }
    for (auto r = s0; r != s1; ++r) {
        Path path;
        for (const auto& [g, v] : r->path) {
            const Entry& e = entries.at(g);
            bool keep;
            if (e.negative)
                keep = true;
            else if (!keepPathValues && e.values.size() == 1)
                keep = false;
            else
                keep = v != e.values.front() || kept.count(g) != 0;
            if (keep) path.emplace_back(g, v);
        }
        std::sort(path.begin(), path.end());
        r->path = std::move(path);
    }
}

// One object's share of a matched run: its index in its list and its summed map.
struct Gathered {
    int object;
    AssocPtr map;
};

// The records of a run gathered per object in order of first appearance, maps summed.
std::vector<Gathered> gather(std::vector<AncestorMap>::const_iterator r0, std::vector<AncestorMap>::const_iterator r1) {
    std::vector<Gathered> out;
    std::unordered_map<int, std::size_t> at;
    for (auto r = r0; r != r1; ++r) {
        const auto [it, fresh] = at.emplace(r->objectIndex, out.size());
        if (fresh)
            out.push_back({r->objectIndex, r->map});
        else
            out[it->second].map = sumOf(*out[it->second].map, *r->map);
    }
    return out;
}

// The associations collected for each pair (first-list object, second-list object), per
// first-list object in the order the pairs first received one.
class PairCollection {
public:
    explicit PairCollection(std::size_t firstCount) : lists_(firstCount) {}

    void add(int a, int b, AssocPtr map) {
        const auto [it, fresh] = at_.emplace(pairKey(a, b), lists_[a].size());
        if (fresh) lists_[a].emplace_back(b, std::vector<AssocPtr>());
        lists_[a][it->second].second.push_back(std::move(map));
    }

    void moveTo(std::vector<std::vector<std::pair<int, AssocPtr>>>& out) {
        for (std::size_t a = 0; a < lists_.size(); ++a)
            for (auto& [b, maps] : lists_[a]) {
                AssocPtr map = maps.size() == 1 ? maps[0] : GeomAssoc::addMany(maps);
                if (!map->isPracticallyEmpty()) out[a].emplace_back(b, std::move(map));
            }
    }

private:
    static std::uint64_t pairKey(int a, int b) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
    }

    std::vector<std::vector<std::pair<int, std::vector<AssocPtr>>>> lists_;
    std::unordered_map<std::uint64_t, std::size_t> at_;
};

// The table size the blocked product asks for: the smaller of the sum and the product.
unsigned pairTableSize(std::size_t na, std::size_t nb) {
    const std::uint64_t sum = static_cast<std::uint64_t>(na) + nb;
    const std::uint64_t product = static_cast<std::uint64_t>(na) * nb;
    const std::uint64_t n = std::min(sum, product);
    return n > UINT32_MAX / 2 ? UINT32_MAX / 2 : static_cast<unsigned>(n);
}

// The transposed maps (n, c) of a list's entries side by side, each entry's columns counting
// its output entities of dimension n.
struct Stacked {
    Sparse matrix;
    std::vector<int> offsets;  // entry k occupies [offsets[k], offsets[k + 1])
};

// The column count the maps (n, c) of the entries agree on (assertion otherwise): every
// diagonal map, and off the diagonal those with entries; -1 when none counts.
int commonColumns(const std::vector<Gathered>& list, int n, int c) {
    int cols = -1;
    for (const Gathered& g : list) {
        GEOMMANAGER_ASSERT(n <= g.map->getSdim() && c <= g.map->getInputSdim());
        const Sparse& s = g.map->getAssocMapRef(n, c);
        if (c != n && s.getNnz() == 0) continue;
        GEOMMANAGER_ASSERT(cols < 0 || cols == s.getN());
        cols = s.getN();
    }
    return cols;
}

// The maps (n, c) of the entries transposed and side by side, each with cols rows (an absent
// map as zeros); at an entry's top dimension its exterior (column 0 once transposed) is
// cleared.
Stacked stack(const std::vector<Gathered>& list, int n, int c, int cols, bool withExtra) {
    Stacked out;
    std::vector<Sparse> parts;
    parts.reserve(list.size());
    out.offsets.push_back(0);
    for (const Gathered& g : list) {
        const int rows = g.map->getAssocMapRef(n, n).getM();
        Sparse m = g.map->getAssocMap(n, c, withExtra);
        if (m.getN() != cols || m.getM() != rows) {
            // Off the diagonal an absent map relates nothing.
            GEOMMANAGER_ASSERT(m.getNnz() == 0);
            m.zeros(rows, cols, 0, false);
        }
        Sparse t = transpose(m, 1);
        if (n == g.map->getSdim() && rows > 0) {
            const std::uint64_t* cp = t.getColPtr();
            if (cp[1] != cp[0]) {
                qnvec::TvBoolVector flags(static_cast<std::size_t>(t.getN()), false);
                flags.set(0);
                t.zeroCols(flags);
            }
        }
        parts.push_back(std::move(t));
        out.offsets.push_back(out.offsets.back() + rows);
    }
    std::vector<const Sparse*> ptrs;
    ptrs.reserve(parts.size());
    for (const Sparse& p : parts) ptrs.push_back(&p);
    out.matrix.hcat(ptrs, cols);
    return out;
}

// The columns of the product at * sb: one column at a time, appended in canonical order to
// rows and vals. A column of one term copies at's column scaled; one of many terms sums them
// in a dense accumulator (many) or sorts them (few), as the array library's product does.
class ColumnProduct {
public:
    ColumnProduct(const Sparse& at, const Sparse& sb) : at_(at), sb_(sb) {}

    void append(int j, std::vector<int>& rows, std::vector<double>& vals) {
        const std::uint64_t* bp = sb_.getColPtr();
        const int* brow = sb_.getRow();
        const double* bval = sb_.getDoubleVal();
        const std::uint64_t* ap = at_.getColPtr();
        const int* arow = at_.getRow();
        const double* aval = at_.getDoubleVal();
        if (bp[j + 1] - bp[j] == 1) {
            const int k = brow[bp[j]];
            const double bv = bval[bp[j]];
            for (std::uint64_t p = ap[k]; p < ap[k + 1]; ++p) {
                rows.push_back(arow[p]);
                vals.push_back(aval[p] * bv);
            }
            return;
        }
        std::uint64_t count = 0;
        for (std::uint64_t q = bp[j]; q < bp[j + 1]; ++q) count += ap[brow[q] + 1] - ap[brow[q]];
        if (count > 64) {
            if (mark_.empty()) {
                mark_.assign(static_cast<std::size_t>(at_.getM()), -1);
                acc_.resize(static_cast<std::size_t>(at_.getM()));
            }
            touched_.clear();
            for (std::uint64_t q = bp[j]; q < bp[j + 1]; ++q)
                for (std::uint64_t p = ap[brow[q]]; p < ap[brow[q] + 1]; ++p) {
                    const int i = arow[p];
                    if (mark_[i] != j) {
                        mark_[i] = j;
                        acc_[i] = aval[p] * bval[q];
                        touched_.push_back(i);
                    } else {
                        acc_[i] += aval[p] * bval[q];
                    }
                }
            std::sort(touched_.begin(), touched_.end());
            for (int i : touched_) {
                rows.push_back(i);
                vals.push_back(acc_[i]);
            }
            return;
        }
        terms_.clear();
        for (std::uint64_t q = bp[j]; q < bp[j + 1]; ++q)
            for (std::uint64_t p = ap[brow[q]]; p < ap[brow[q] + 1]; ++p) terms_.emplace_back(arow[p], aval[p] * bval[q]);
        std::sort(terms_.begin(), terms_.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (std::size_t s = 0; s < terms_.size(); ++s) {
            if (s > 0 && terms_[s].first == terms_[s - 1].first) {
                vals.back() += terms_[s].second;
            } else {
                rows.push_back(terms_[s].first);
                vals.push_back(terms_[s].second);
            }
        }
    }

private:
    const Sparse& at_;
    const Sparse& sb_;
    std::vector<int> mark_;
    std::vector<double> acc_;
    std::vector<int> touched_;
    std::vector<std::pair<int, double>> terms_;
};

// The blocked product of one matched run (list a of the first list, list b of the second).
// The product of each dimension pair is cut into its blocks as its columns are computed, one
// column block (entry of b) at a time: the block of every entry of a met there is counted,
// then filled from the columns kept for it, and handed to its association as it is.
void blockedProduct(const std::vector<Gathered>& a, const std::vector<Gathered>& b, bool withExtra,
                    PairCollection& collection) {
    GEOMMANAGER_ASSERT(!a.empty());
    const int sdim = a[0].map->getSdim();
    using PairKey = std::pair<int, int>;
    IdHashTable<PairKey, AssocPtr> assocs;
    assocs.resize(pairTableSize(a.size(), b.size()));
    // The product's columns of one column block, with their starts.
    std::vector<int> colRows;
    std::vector<double> colVals;
    std::vector<std::size_t> colStart;
    std::vector<int> local(a.size(), -1);  // a's entry -> its block in the current column block
    std::vector<int> touched;
    for (int n = 0; n <= sdim; ++n)
        for (int c = 0; c <= sdim; ++c) {
            const int colsB = commonColumns(b, n, c);
            if (colsB < 0 && c != n) continue;
            const int colsA = commonColumns(a, n, c);
            if (colsA < 0 && c != n) continue;
            GEOMMANAGER_ASSERT(colsA < 0 || colsB < 0 || colsA == colsB);
            const int cols = std::max(colsA, colsB);
            if (cols <= 0 && c != n) continue;
            const Stacked sb = stack(b, n, c, std::max(cols, 0), withExtra);
            const Stacked sa = stack(a, n, c, std::max(cols, 0), withExtra);
            const Sparse at = transpose(sa.matrix, 1);
            if (at.getNnz() == 0 || sb.matrix.getNnz() == 0) continue;
            ColumnProduct product(at, sb.matrix);

            std::vector<int> rowOwner(static_cast<std::size_t>(at.getM()));  // row -> entry of a
            for (std::size_t k = 0; k + 1 < sa.offsets.size(); ++k)
                std::fill(rowOwner.begin() + sa.offsets[k], rowOwner.begin() + sa.offsets[k + 1], static_cast<int>(k));
            IdHashTable<PairKey, int> blocks;
            blocks.resize(pairTableSize(a.size(), b.size()));
            struct Block {
                int ia;
                Sparse::IntVector rows;
                Sparse::IndexVector colStarts;
                Sparse::DoubleVector vals;
                std::size_t filled = 0;
            };
            std::vector<Block> list;
            for (std::size_t jb = 0; jb + 1 < sb.offsets.size(); ++jb) {
                const int first = sb.offsets[jb];
                const int width = sb.offsets[jb + 1] - first;
                colRows.clear();
                colVals.clear();
                colStart.assign(1, 0);
                list.clear();
                for (int o = 0; o < width; ++o) {
                    product.append(first + o, colRows, colVals);
                    for (std::size_t e = colStart.back(); e < colRows.size(); ++e) {
                        const int ia = rowOwner[colRows[e]];
                        if (local[ia] < 0) {
                            local[ia] = static_cast<int>(list.size());
                            touched.push_back(ia);
                            list.push_back({ia, {}, Sparse::IndexVector(static_cast<std::size_t>(width) + 1, 0), {}, 0});
                        }
                        ++list[static_cast<std::size_t>(local[ia])].colStarts[static_cast<std::size_t>(o) + 1];
                    }
                    colStart.push_back(colRows.size());
                }
                for (Block& blk : list) {
                    for (int o = 0; o < width; ++o) blk.colStarts[o + 1] += blk.colStarts[o];
                    blk.rows.resize(blk.colStarts[static_cast<std::size_t>(width)]);
                    blk.vals.resize(blk.rows.size());
                }
                for (int o = 0; o < width; ++o)
                    for (std::size_t e = colStart[o]; e < colStart[o + 1]; ++e) {
                        const int ia = rowOwner[colRows[e]];
                        Block& blk = list[static_cast<std::size_t>(local[ia])];
                        blk.rows[blk.filled] = colRows[e] - sa.offsets[ia];
                        blk.vals[blk.filled++] = colVals[e];
                    }
                for (int ia : touched) local[ia] = -1;
                touched.clear();
                // Every block holds entries, so a map without any has received none yet; the
                // maps no block reaches are sized at the end.
                for (std::size_t k = 0; k < list.size(); ++k) {
                    Block& blk = list[k];
                    const auto [bslot, bfresh] = blocks.findOrInsert({blk.ia, static_cast<int>(jb)});
                    GEOMMANAGER_ASSERT(bfresh);
                    blocks.valueAt(bslot) = static_cast<int>(k);  // its place in the column block
                    const auto [slot, fresh] = assocs.findOrInsert({blk.ia, static_cast<int>(jb)});
                    AssocPtr& target = assocs.valueAt(slot);
                    if (fresh) target = std::make_shared<GeomAssoc>(sdim);
                    GEOMMANAGER_ASSERT(target != nullptr);
                    Sparse& m = target->getAssocMapRef(n);
                    const int rows = a[static_cast<std::size_t>(blk.ia)].map->getAssocMapRef(n, n).getM();
                    Sparse block;
                    block.flat2sparse(std::move(blk.rows), std::move(blk.colStarts), std::move(blk.vals), rows, width);
                    if (m.getNnz() == 0)
                        m = std::move(block);
                    else
                        m = m + block;
                }
            }
        }
    for (auto item : assocs) {
        const AssocPtr& map = item.value();
        const auto [ia, jb] = item.key();
        const GeomAssoc& ma = *a[static_cast<std::size_t>(ia)].map;
        const GeomAssoc& mb = *b[static_cast<std::size_t>(jb)].map;
        for (int k = 0; k <= sdim; ++k) {
            Sparse& m = map->getAssocMapRef(k);
            if (m.getNnz() == 0) m.zeros(ma.getAssocMapRef(k, k).getM(), mb.getAssocMapRef(k, k).getM(), 0, false);
        }
        if (!map->isPracticallyEmpty())
            collection.add(a[static_cast<std::size_t>(ia)].object, b[static_cast<std::size_t>(jb)].object, map);
    }
}

// The pairwise form of one matched run.
void pairwise(const std::vector<Gathered>& a, const std::vector<Gathered>& b, bool withExtra,
              PairCollection& collection) {
    for (const Gathered& x : a)
        for (const Gathered& y : b) {
            auto r = std::make_shared<GeomAssoc>();
            r->composeAncestorMaps(*x.map, *y.map, withExtra);
            if (!r->isPracticallyEmpty()) collection.add(x.object, y.object, std::move(r));
        }
}

// The walks of one raw entity map over the graph, with the traversal counter T.
class RawWalk {
public:
    explicit RawWalk(AssocGraph& graph) : graph_(graph) {}

    // Marks the ancestors of the first list and the meeting points seen from the second list;
    // resets the ancestor cache of everything visited. Returns the number of meeting points.
    int prepare(const IDList& first, const IDList& second) {
        graph_.stamp += 3;
        const int p = static_cast<int>(graph_.stamp);
        std::vector<AssocObject*> stack;
        for (const ID& id : first) {
            stack.push_back(&live(id));
            while (!stack.empty()) {
                AssocObject* o = stack.back();
                stack.pop_back();
                o->ancestorCache.reset();
                if (o->stamp == p) continue;
                o->stamp = p;
                if (o->history) pushParents(*o, stack);
            }
        }
        int counter = 0;
        for (const ID& id : second) {
            stack.push_back(&live(id));
            while (!stack.empty()) {
                AssocObject* o = stack.back();
                stack.pop_back();
                o->ancestorCache.reset();
                if (o->stamp == p) {
                    o->stamp = p + 1;
                    o->work = counter++;
                } else if (o->stamp != p + 1 && o->stamp != p + 2) {
                    o->stamp = p + 2;
                    if (o->history) pushParents(*o, stack);
                }
            }
        }
        graph_.stamp += 1;
        return counter;
    }

    // Stops every path through a blocked object that is not a meeting point.
    void block(const IDList& blocked) {
        const int t = static_cast<int>(graph_.stamp);
        for (const ID& id : blocked) {
            AssocObject& o = live(id);
            if (o.stamp != t) o.stamp = t + 2;
        }
    }

    // Counts how often each object's records will be read: once per list entry naming it and
    // once per parent link of an object that inherits. A cache is let go after its last read,
    // so that a long sequence keeps only the records still needed.
    void countReaders(const IDList& lists0, const IDList& lists1) {
        readers_.clear();
        std::unordered_set<const AssocObject*> seen;
        std::vector<AssocObject*> stack;
        for (const IDList* list : {&lists0, &lists1})
            for (const ID& id : *list) {
                AssocObject& root = live(id);
                ++readers_[&root];
                stack.push_back(&root);
                while (!stack.empty()) {
                    AssocObject* o = stack.back();
                    stack.pop_back();
                    if (!seen.insert(o).second || !inherits(*o)) continue;
                    for (const ID& p : o->parents) {
                        AssocObject& parent = live(p);
                        ++readers_[&parent];
                        stack.push_back(&parent);
                    }
                }
            }
    }

    // Appends the ancestor records of id to out with the given object index, building the
    // memo of every object on the way (post-order over the parents).
    void records(const ID& id, int objectIndex, bool withExtra, std::vector<AncestorMap>& out) {
        AssocObject& root = live(id);
        if (!root.ancestorCache) build(id, root, withExtra);
        for (const AncestorMap& r : *root.ancestorCache) {
            ready(r.map);
            out.push_back(r);
            out.back().objectIndex = objectIndex;
        }
        release(root);
    }

private:
    // A meeting point's record map: the identity of its counts, filled in place when it is
    // first read, so that a step composed after it can stand for the composition itself.
    AssocPtr identity(const std::vector<int>& counts) {
        // Counts the identity refuses fail now, as they would when it is made.
        if (std::any_of(counts.begin(), counts.end(), [](int c) { return c < 0; }))
            return GeomAssoc::createIdentity(counts, false);
        auto map = std::make_shared<GeomAssoc>();
        pending_.emplace(map.get(), std::make_pair(map, counts));
        return map;
    }

    // Fills map when it is a pending identity.
    void ready(const AssocPtr& map) {
        const auto it = pending_.find(map.get());
        if (it == pending_.end()) return;
        *map = std::move(*GeomAssoc::createIdentity(it->second.second, false));
        pending_.erase(it);
    }

    // step after map (a record), as composeAssoc gives it: an operand itself where the
    // product would equal it (an identity on either side), else a new association.
    // identityStep caches whether step is an identity (-1 not known yet).
    AssocPtr after(const AssocPtr& step, const AssocPtr& map, bool withExtra, int& identityStep) {
        if (identityStep < 0) identityStep = isIdentityStep(*step) ? 1 : 0;
        const auto it = pending_.find(map.get());
        if (it != pending_.end()) {
            const std::vector<int> sizes = identitySizes(it->second.second);
            if (identityStep && hasSizes(*step, sizes)) return map;
            if (composesToItself(*step, sizes)) return step;
            ready(map);
        } else if (identityStep && fitsBefore(*map, *step)) {
            return map;
        }
        auto out = std::make_shared<GeomAssoc>();
        out->composeAssoc(*step, *map, withExtra);
        return out;
    }

    void release(AssocObject& o) {
        const auto it = readers_.find(&o);
        GEOMMANAGER_ASSERT(it != readers_.end() && it->second > 0);
        if (--it->second == 0) o.ancestorCache.reset();
    }

    struct Frame {
        const ID* id;
        AssocObject* object;
        std::size_t next;
    };

    AssocObject& live(const ID& id) {
        AssocObject* o = graph_.findLive(id);
        GEOMMANAGER_ASSERT(o != nullptr);
        return *o;
    }

    // Pushes the parents so that they are popped in their order.
    void pushParents(const AssocObject& o, std::vector<AssocObject*>& stack) {
        for (std::size_t i = o.parents.size(); i-- > 0;) stack.push_back(&live(o.parents[i]));
    }

    // Whether the object's records are composed from its parents'.
    bool inherits(const AssocObject& o) const {
        const int t = static_cast<int>(graph_.stamp);
        return o.stamp != t && o.history && o.stamp != t + 2 && !o.parents.empty();
    }

    void build(const ID& id, AssocObject& root, bool withExtra) {
        std::vector<Frame> stack{{&id, &root, 0}};
        std::unordered_set<const AssocObject*> open{&root};
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (inherits(*top.object) && top.next < top.object->parents.size()) {
                const ID& parentId = top.object->parents[top.next++];
                AssocObject& parent = live(parentId);
                if (parent.ancestorCache) continue;
                // A cycle of parent links has no ancestry to compose.
                GEOMMANAGER_ASSERT(open.insert(&parent).second);
                stack.push_back({&parentId, &parent, 0});
                continue;
            }
            compose(*top.id, *top.object, withExtra);
            open.erase(top.object);
            stack.pop_back();
        }
    }

    // The records of an object whose parents' records are complete.
    void compose(const ID& id, AssocObject& o, bool withExtra) {
        const int t = static_cast<int>(graph_.stamp);
        auto records = std::make_shared<std::vector<AncestorMap>>();
        std::vector<char> through;  // per record: came through a parent of another group
        if (o.stamp == t) {
            records->push_back({o.work, -1, {}, identity(o.entityCounts)});
            through.push_back(0);
        } else if (inherits(o)) {
            GEOMMANAGER_ASSERT(o.history->getNParents() == static_cast<int>(o.parents.size()));
            for (std::size_t i = 0; i < o.parents.size(); ++i) {
                const ID& parentId = o.parents[i];
                AssocObject& parent = live(parentId);
                GEOMMANAGER_ASSERT(parent.ancestorCache != nullptr);
                const AssocPtr& step = o.history->getParentMap(static_cast<int>(i));
                GEOMMANAGER_ASSERT(step != nullptr);
                const char bit = !id.empty() && !parentId.empty() && id[0] == parentId[0] ? 0 : 1;
                int identityStep = -1;
                for (const AncestorMap& r : *parent.ancestorCache) {
                    records->push_back({r.meetingPoint, -1, r.path, after(step, r.map, withExtra, identityStep)});
                    through.push_back(bit);
                }
                release(parent);
            }
            if (records->empty()) o.stamp = t + 2;
        }
        if (o.keepInfo > 0) {
            const std::pair<int, int> element = pathElement(id, o.keepInfo);
            for (std::size_t k = 0; k < records->size(); ++k)
                if (through[k]) (*records)[k].path.push_back(element);
        }
        sortAndMerge(*records, [this](const AssocPtr& map) { ready(map); });
        o.ancestorCache = std::move(records);
    }

    AssocGraph& graph_;
    std::unordered_map<const AssocObject*, int> readers_;
    // Identities not filled yet, held so that their addresses stay theirs.
    std::unordered_map<const GeomAssoc*, std::pair<AssocPtr, std::vector<int>>> pending_;
};

}  // namespace

void GeomManager::getParentMaps(const ID& id, int dim, IDList& parentIds, std::vector<Sparse>& maps) const {
    getParentMaps(id, dim, dim, parentIds, maps);
}

void GeomManager::getParentMaps(const ID& id, int dim1, int dim2, IDList& parentIds,
                                std::vector<Sparse>& maps) const {
    parentIds.clear();
    const AssocObject* object = graph_.findLive(id);
    if (object == nullptr) return;
    parentIds = object->parents;
    if (dim1 < 0 || dim2 < 0) return;
    maps.clear();
    if (object->parents.empty()) return;
    GEOMMANAGER_ASSERT(object->history != nullptr &&
                       object->history->getNParents() == static_cast<int>(object->parents.size()));
    maps.reserve(object->parents.size());
    for (int i = 0; i < object->history->getNParents(); ++i) {
        const GeomAssoc* map = object->history->getParentMap(i).get();
        GEOMMANAGER_ASSERT(map != nullptr && dim1 <= map->getSdim() && dim2 <= map->getInputSdim());
        maps.push_back(map->getAssocMapRef(dim1, dim2));
    }
}


void GeomManager::getRawEntityMap(const IDList& first, const IDList& second, const IDList& blocked,
                                  RawEntityMap& out, bool includeExtraDomain, bool keepPathValues) {
    out.assign(first.size(), RawEntry());
    for (const ID& id : first)
        if (id.empty()) return;
    for (const ID& id : second)
        if (id.empty()) return;
    RawWalk walk(graph_);
    if (walk.prepare(first, second) == 0) return;

    std::vector<AncestorMap> secondRecords;
    std::vector<AncestorMap> firstRecords;
    try {
        walk.block(blocked);
        walk.countReaders(second, first);
        for (std::size_t j = 0; j < second.size(); ++j)
            walk.records(second[j], static_cast<int>(j), includeExtraDomain, secondRecords);
        for (std::size_t i = 0; i < first.size(); ++i)
            walk.records(first[i], static_cast<int>(i), includeExtraDomain, firstRecords);
    } catch (...) {
        walk.prepare(first, second);
        throw;
    }
    walk.prepare(first, second);

    std::stable_sort(secondRecords.begin(), secondRecords.end(), recordLess);
    std::stable_sort(firstRecords.begin(), firstRecords.end(), recordLess);
    using It = std::vector<AncestorMap>::iterator;
    auto byMeetingPoint = [](const AncestorMap& a, const AncestorMap& b) { return a.meetingPoint < b.meetingPoint; };
    for (It s0 = secondRecords.begin(); s0 != secondRecords.end();) {
        const It s1 = std::upper_bound(s0, secondRecords.end(), *s0, byMeetingPoint);
        const auto [f0, f1] = std::equal_range(firstRecords.begin(), firstRecords.end(), *s0, byMeetingPoint);
        if (f0 != f1) {
            reconcilePaths(s0, s1, f0, f1, keepPathValues);
            std::stable_sort(s0, s1, recordLess);
            std::stable_sort(f0, f1, recordLess);
        }
        s0 = s1;
    }

    PairCollection collection(first.size());
    It f = firstRecords.begin();
    for (It s0 = secondRecords.begin(); s0 != secondRecords.end();) {
        It s1 = s0 + 1;
        while (s1 != secondRecords.end() && sameRun(*s0, *s1)) ++s1;
        while (f != firstRecords.end() && compareRuns(*f, *s0) < 0) ++f;
        It f1 = f;
        while (f1 != firstRecords.end() && compareRuns(*f1, *s0) == 0) ++f1;
        if (f != f1) {
            const std::vector<Gathered> a = gather(f, f1);
            const std::vector<Gathered> b = gather(s0, s1);
            if (a.size() < 3 || b.size() < 3)
                pairwise(a, b, includeExtraDomain, collection);
            else
                blockedProduct(a, b, includeExtraDomain, collection);
        }
        f = f1;
        s0 = s1;
    }
    collection.moveTo(out);
}

void GeomManager::getRawEntityMap2(const IDList& first, const IDList& second, RawEntityMap& out,
                                   bool includeExtraDomain) {
    getRawEntityMap(first, second, IDList(), out, includeExtraDomain, false);
}

namespace {

// The top dimension of the first association of an entry: the highest with output entities,
// -1 when none has any.
int topDimension(const GeomAssoc& map) {
    std::vector<int> counts;
    map.getNumOutputEnt(counts);
    for (int d = static_cast<int>(counts.size()) - 1; d >= 0; --d)
        if (counts[d] != 0) return d;
    return -1;
}

// Every row index of column j of s.
template <class F>
void forRows(const Sparse& s, int j, F&& f) {
    const std::uint64_t* cp = s.getColPtr();
    const int* row = s.getRow();
    for (std::uint64_t k = cp[j]; k < cp[j + 1]; ++k) f(row[k]);
}

void sortUnique(GeomManager::ID& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

IDList toIntLists(const std::vector<std::vector<int>>& maps) {
    IDList out;
    out.reserve(maps.size());
    for (const auto& m : maps) out.emplace_back(m.begin(), m.end());
    return out;
}

}  // namespace

void GeomManager::calcEntityMaps(const ID& from, const ID& to, const std::shared_ptr<Geom>& fromGeom,
                                 const std::shared_ptr<Geom>& toGeom, IDList& maps) {
    int sdim;
    std::vector<int> counts;
    int fromVoids = 0;
    std::shared_ptr<AssocAdjInfo> fromAdj;
    if (from.empty()) {
        GEOMMANAGER_ASSERT(fromGeom != nullptr);
        sdim = fromGeom->getSdim();
        for (int d = 0; d <= sdim; ++d) counts.push_back(fromGeom->getNumEnt(d));
        fromVoids = fromGeom->getNumFiniteVoids();
    } else {
        const AssocObject& o = graph_.getAssocObject(from);
        sdim = static_cast<int>(o.entityCounts.size()) - 1;
        counts = o.entityCounts;
        fromAdj = o.adjInfo;
        if (fromAdj)
            fromVoids = fromAdj->getNFiniteVoids();
        else if (fromGeom)
            fromVoids = fromGeom->getNumFiniteVoids();
    }
    GEOMMANAGER_ASSERT(sdim >= 0 && fromVoids >= 0);
    for (int c : counts) GEOMMANAGER_ASSERT(c >= 0);
    const int toVoids = toGeom ? toGeom->getNumFiniteVoids() : 0;
    maps.assign(static_cast<std::size_t>(sdim + 1), ID());
    auto unmapped = [&] {
        for (int d = 0; d < sdim; ++d) maps[d].assign(static_cast<std::size_t>(counts[d]), -1);
        maps[sdim].assign(static_cast<std::size_t>(fromVoids + counts[sdim] + 1), -toVoids - 1);
    };

    if (from.empty() || to.empty()) {
        unmapped();
        auto toCount = [&](int d) { return toGeom && d <= toGeom->getSdim() ? toGeom->getNumEnt(d) : 0; };
        for (int d = 0; d < sdim; ++d)
            for (int j = 0; j < std::min(counts[d], toCount(d)); ++j) maps[d][j] = j;
        // The exterior and every common domain, the last one included.
        for (int i = 0; i <= std::min(counts[sdim], toCount(sdim)); ++i) maps[sdim][fromVoids + i] = i;
        for (int k = -std::min(toVoids, fromVoids); k <= 0; ++k) maps[sdim][fromVoids + k] = k;
        return;
    }

    RawEntityMap raw;
    getRawEntityMap(IDList{from}, IDList{to}, IDList(), raw, false, false);
    if (raw[0].empty()) {
        unmapped();
        maps[sdim][fromVoids] = 0;
        return;
    }
    if (!fromAdj && fromGeom) fromAdj = std::make_shared<AssocAdjInfo>(*fromGeom);
    std::shared_ptr<AssocAdjInfo> toAdj = graph_.getAssocObject(to).adjInfo;
    if (!toAdj && toGeom) toAdj = std::make_shared<AssocAdjInfo>(*toGeom);
    std::vector<std::vector<int>> result;
    raw[0][0].second->getEntityMaps(sdim, counts, fromVoids, fromGeom, fromAdj, toGeom, toAdj, result);
    maps = toIntLists(result);
}

void GeomManager::calcEntityMapsNoDomain(const ID& from, const ID& to, IDList& maps) {
    const AssocObject& o = graph_.getAssocObject(from);
    const std::vector<int> counts = o.entityCounts;
    const int sdim = static_cast<int>(counts.size()) - 1;
    GEOMMANAGER_ASSERT(sdim >= 0);
    for (int c : counts) GEOMMANAGER_ASSERT(c >= 0);
    RawEntityMap raw;
    const AssocObject* target = graph_.findLive(to);
    if (target) getRawEntityMap(IDList{from}, IDList{to}, IDList(), raw, false, false);
    if (!target || raw[0].empty() || sdim == 0) {
        maps.assign(static_cast<std::size_t>(sdim), ID());
        for (int d = 0; d < sdim; ++d) maps[d].assign(static_cast<std::size_t>(counts[d]), -1);
        return;
    }
    std::vector<std::vector<int>> result;
    raw[0][0].second->getEntityMaps(sdim - 1, counts, 0, nullptr, o.adjInfo, nullptr, target->adjInfo, result);
    maps = toIntLists(result);
}

void GeomManager::mapEntities(const IDList& sources, const IDList& sourceEntities, int dim, const IDList& blocked,
                              const IDList& targets, IDList& out) {
    GEOMMANAGER_ASSERT(sourceEntities.size() == sources.size());
    RawEntityMap raw;
    getRawEntityMap(targets, sources, blocked, raw, true, false);
    out.assign(targets.size(), ID());
    for (std::size_t k = 0; k < targets.size(); ++k) {
        ID& list = out[k];
        for (const auto& [source, map] : raw[k]) {
            GEOMMANAGER_ASSERT(dim >= 0 && dim <= map->getSdim() && dim <= map->getInputSdim());
            const Sparse& s = map->getAssocMapRef(dim);
            const int skip = dim == map->getSdim() ? 0 : -1;
            for (int e : sourceEntities[source]) {
                GEOMMANAGER_ASSERT(e >= 0 && e < s.getN());
                forRows(s, e, [&](int r) {
                    if (r != skip) list.push_back(r);
                });
            }
        }
        sortUnique(list);
    }
}

void GeomManager::mapIndividualObjects(const IDList& from, const IDList& to, const qnvec::Vector<int>& hints,
                                       qnvec::Vector<int>& out) {
    GEOMMANAGER_ASSERT(hints.size() == to.size());
    out.assign(from.size(), -1);
    std::vector<char> matched(to.size(), 0);
    for (const bool keepPathValues : {true, false}) {
        RawEntityMap raw;
        getRawEntityMap(to, from, IDList(), raw, false, keepPathValues);
        std::vector<int> top(to.size(), -1);
        for (std::size_t k = 0; k < to.size(); ++k)
            if (!raw[k].empty()) top[k] = topDimension(*raw[k][0].second);
        for (int level = 0; level <= 1; ++level)
            for (int pass = 0; pass < 3; ++pass)
                for (std::size_t k = 0; k < to.size(); ++k) {
                    if (matched[k] || raw[k].empty()) continue;
                    const int d = top[k] - level;
                    if (d < 0) continue;
                    for (const auto& [f, map] : raw[k]) {
                        if (pass == 0 && f != hints[k]) continue;
                        if (pass == 1 && (from[f].empty() || to[k].empty() || from[f][0] != to[k][0])) continue;
                        if (out[f] != -1 || map->isPracticallyEmpty(d)) continue;
                        out[f] = static_cast<int>(k);
                        matched[k] = 1;
                        break;
                    }
                }
    }
}

void GeomManager::mapObjects(const IDList& sources, const IDList& blocked, const IDList& targets,
                             qnvec::Vector<int>& out, bool strict) {
    RawEntityMap raw;
    getRawEntityMap(targets, sources, blocked, raw, false, false);
    std::vector<char> derivedOnly(targets.size(), 0);
    // An empty ID leaves the graph untouched: nothing can be listed then.
    auto hasEmpty = [](const IDList& list) {
        return std::any_of(list.begin(), list.end(), [](const ID& id) { return id.empty(); });
    };
    if (!strict && !hasEmpty(sources) && !hasEmpty(targets)) {
        graph_.stamp += 3;
        const int t = static_cast<int>(graph_.stamp);
        for (const ID& id : sources) {
            AssocObject& o = graph_.getAssocObject(id);
            o.stamp = t;
            o.work = 1;
        }
        struct Frame {
            AssocObject* object;
            std::size_t next;
        };
        for (std::size_t k = 0; k < targets.size(); ++k) {
            AssocObject& root = graph_.getAssocObject(targets[k]);
            if (root.stamp != t) {
                // Post-order: an object answers true when it has parents and all of them do.
                root.stamp = t;
                root.work = 0;
                std::vector<Frame> stack{{&root, 0}};
                while (!stack.empty()) {
                    Frame& top = stack.back();
                    AssocObject& o = *top.object;
                    if (top.next > 0 && graph_.getAssocObject(o.parents[top.next - 1]).work == 0) {
                        o.work = 0;
                        stack.pop_back();
                        continue;
                    }
                    if (top.next == o.parents.size()) {
                        o.work = o.parents.empty() ? 0 : 1;
                        stack.pop_back();
                        continue;
                    }
                    AssocObject& parent = graph_.getAssocObject(o.parents[top.next++]);
                    if (parent.stamp == t) continue;
                    parent.stamp = t;
                    parent.work = 0;
                    stack.push_back({&parent, 0});
                }
            }
            derivedOnly[k] = root.work != 0;
        }
    }
    out.clear();
    for (std::size_t k = 0; k < targets.size(); ++k) {
        if (raw[k].empty()) continue;
        if (derivedOnly[k]) {
            out.push_back(static_cast<int>(k));
            continue;
        }
        const GeomAssoc& firstMap = *raw[k][0].second;
        const int t = topDimension(firstMap);
        if (t < 0) continue;
        const int sdim = firstMap.getSdim();
        auto hits = [&](int d, int& count) {
            std::vector<int> counts;
            firstMap.getNumOutputEnt(counts);
            count = counts[d] + (d == sdim ? 1 : 0);
            std::vector<char> hit(static_cast<std::size_t>(count), 0);
            for (const auto& pair : raw[k]) {
                GEOMMANAGER_ASSERT(d <= pair.second->getSdim() && d <= pair.second->getInputSdim());
                const Sparse& s = pair.second->getAssocMapRef(d);
                GEOMMANAGER_ASSERT(s.getM() == count);
                const int* row = s.getRow();
                for (std::uint64_t e = 0; e < s.getNnz(); ++e) hit[row[e]] = 1;
            }
            return hit;
        };
        int n = 0;
        const std::vector<char> hit = hits(t, n);
        const int first = t == sdim ? 1 : 0;
        bool all = true;
        bool any = false;
        for (int e = first; e < n; ++e) {
            if (hit[e])
                any = true;
            else
                all = false;
        }
        bool listed = strict ? all : any;
        if (!strict && !any && t == sdim) {
            if (t == 0) {
                listed = true;
            } else {
                int m = 0;
                const std::vector<char> below = hits(t - 1, m);
                listed = std::all_of(below.begin(), below.end(), [](char c) { return c != 0; });
            }
        }
        if (listed) out.push_back(static_cast<int>(k));
    }
}

void GeomManager::mapObjectsToEntities(const IDList& sources, int maxDim, const IDList& blocked,
                                       const IDList& targets, qnvec::Vector<IDList>& out) {
    GEOMMANAGER_ASSERT(maxDim >= -1);
    RawEntityMap raw;
    getRawEntityMap(targets, sources, blocked, raw, true, false);
    out.assign(targets.size(), IDList(static_cast<std::size_t>(maxDim + 1)));
    std::vector<char> hit;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        if (raw[k].empty()) continue;
        for (int d = 0; d <= maxDim; ++d) {
            // The rows hit, marked by row and read in order.
            int rows = 0;
            for (const auto& pair : raw[k]) {
                GEOMMANAGER_ASSERT(d <= pair.second->getSdim() && d <= pair.second->getInputSdim());
                rows = std::max(rows, pair.second->getAssocMapRef(d).getM());
            }
            hit.assign(static_cast<std::size_t>(rows), 0);
            for (const auto& pair : raw[k]) {
                const Sparse& s = pair.second->getAssocMapRef(d);
                const int* row = s.getRow();
                for (std::uint64_t e = 0; e < s.getNnz(); ++e) hit[row[e]] = 1;
            }
            for (int r = d == maxDim ? 1 : 0; r < rows; ++r)
                if (hit[r]) out[k][d].push_back(r);
        }
    }
}
