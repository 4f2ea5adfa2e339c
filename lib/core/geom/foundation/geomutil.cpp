// The geometry kernel's free functions: random numbers, binomials, periods, spline conversions
// and renumbering; the CSG runner.
#include "geomutil.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "commongeomutil.h"
#include "concomp.h"
#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "geom1.h"
#include "prop.h"
#include "qnnan.h"
#include "tavrelassert.h"

namespace {

// Collects helpers for the geometry code: a seeded random generator, spline conversions, the
// renumbering of domains and the maps between parts and their assembly, pair records, and a runner
// that reports progress and honours cancellation. The random functions share this one atomic seed.
// Domain numbers run from minus the void count through 0, the exterior, up to the domain count, so
// code that indexes by them first adds the void count. initAss2partIx inverts the part maps, and
// checkAss2partIx verifies that the two directions agree. The runner needs its tasks defined
// before they are started.
std::atomic<unsigned> g_seed{1};

// Unsigned arithmetic wraps on overflow, which the recurrence relies on; a signed type would make
// the overflow undefined.
unsigned nextSeed(unsigned seed) { return seed * 1103515245u + 12345u; }
// Uses 15 of the upper bits and maps them to 0 to 1, both ends included. Seed 1 steps to
// 1103527590, whose bits give 16838, so the first value is about 0.5139.
double seedValue(unsigned seed) { return static_cast<double>((seed >> 16) & 32767u) / 32767.0; }

} // namespace

double geomRand() {
    unsigned seed = g_seed.load(std::memory_order_relaxed);
    unsigned next = nextSeed(seed);
    // A failed exchange reloads seed with the current value, so next must be computed again from
    // it. That way concurrent callers each advance the sequence by one step and none is lost.
    // Relaxed order is enough because no other data depends on the seed.
    while (!g_seed.compare_exchange_weak(seed, next, std::memory_order_relaxed))
        next = nextSeed(seed);
    return seedValue(next);
}

void geomSRand(unsigned seed) { g_seed.store(seed, std::memory_order_relaxed); }

unsigned geomGetRandSeed() { return g_seed.load(std::memory_order_relaxed); }

namespace qngeom {

double GeomRandSequence::next() {
    // Advances the object's own seed and leaves the global one alone, so a sequence is repeatable
    // and unaffected by geomRand calls elsewhere.
    seed_ = nextSeed(seed_);
    return seedValue(seed_);
}

int binom(int n, int k) {
    static const int pascal[6][6] = {{1, 0, 0, 0, 0, 0},  {1, 1, 0, 0, 0, 0},  {1, 2, 1, 0, 0, 0},
                                     {1, 3, 3, 1, 0, 0},  {1, 4, 6, 4, 1, 0},  {1, 5, 10, 10, 5, 1}};
    // Out-of-range arguments give 0, which lets sums over binomials run past their ends without
    // special cases.
    if (n < 0 || k < 0 || k > n)
        return 0;
    if (n < 6)
        return pascal[n][k];
    // C(n, i + 1) = C(n, i) (n - i) / (i + 1) is exact at every step; the coefficients grow up
    // to the middle, so the first one beyond int decides.
    const int kk = std::min(k, n - k);
    // The product is formed before the division and may exceed int even when the result fits,
    // hence 64 bits. For C(10, 3) the steps are 10, 10 * 9 / 2 = 45 and 45 * 8 / 3 = 120.
    std::int64_t c = 1;
    for (int i = 0; i < kk; ++i) {
        c = c * (n - i) / (i + 1);
        TAVREL_ASSERT(c <= INT32_MAX);
    }
    return static_cast<int>(c);
}

double getInPeriod(double x, double period, double lower) {
    // Without a finite lower bound and a finite positive period there is no interval to move into,
    // so x comes back unchanged. Writing !(period > 0.0) also catches NaN.
    if (qnIsInf(lower) || !std::isfinite(x) || !std::isfinite(lower) || !(period > 0.0) || !std::isfinite(period))
        return x;
    if (x >= lower + period || x < lower)
        x -= std::floor((x - lower) / period) * period;
    // After the floor step x lies within rounding of the interval; the loops only settle it.
    for (int i = 0; i < 4 && x >= lower + period; ++i)
        x -= period;
    for (int i = 0; i < 4 && x < lower; ++i)
        x += period;
    return x;
}

double getCircularEdgeRelTol() { return 0.001; }

// Turns a chain of cubic Bezier segments into one cubic B-spline. P stores points as columns and D
// as rows. D must already have its final size, as the function checks it but does not resize it.
void convertBezierRepToBsplineRep(int dim, const qnvec::Vector<double>& breaks, qnvec::Vector<double>& knots,
                                  const Array<double, 2>& P, Array<double, 2>& D, bool closed) {
    const std::int64_t L = static_cast<std::int64_t>(breaks.size());
    if (L < 2 || dim < 1)
        QN_THROW("Internal_geometry_error", "Breaks", static_cast<int>(L), "At least two breaks expected");
    if (P.extent(0) != static_cast<std::uint64_t>(dim) || P.extent(1) != static_cast<std::uint64_t>(3 * (L - 1) + 1))
        QN_THROW("Internal_geometry_error", "Bezier points of dim rows and 3 (breaks - 1) + 1 columns expected");
    if (D.extent(0) != static_cast<std::uint64_t>(L + 2) || D.extent(1) != static_cast<std::uint64_t>(dim))
        QN_THROW("Internal_geometry_error", "Control points of breaks + 2 rows and dim columns expected");
    // Three extra knots at each end, together with the first and last break, give the fourfold end
    // knots of a clamped cubic. This presumes breaks that run from 0 to 1.
    knots.assign({0.0, 0.0, 0.0});
    knots.insert(knots.end(), breaks.begin(), breaks.end());
    knots.insert(knots.end(), {1.0, 1.0, 1.0});
    for (int c = 0; c < dim; ++c) {
        D(0, c) = P(c, 0);
        D(1, c) = P(c, 1);
        D(L, c) = P(c, 3 * L - 4);
        // A closed curve reuses the first point as its last, so the ends agree exactly and not
        // just within rounding.
        D(L + 1, c) = closed ? P(c, 0) : P(c, 3 * L - 3);
        for (std::int64_t l = 1; l <= L - 2; ++l) {
            // Divides by the combined width of the two spans that meet at break l, so breaks l - 1
            // and l + 1 must differ.
            const double e = (breaks[l] - breaks[l - 1]) / (breaks[l + 1] - breaks[l - 1]);
            const double f = 1.0 - e;
            // Each neighbouring segment predicts this control point by extending its inner leg
            // across the break; the sum is the average of both predictions, weighted by e and f.
            // They agree where the second derivative is continuous. With equal spans and points 0,
            // 1, ..., 6, the result is 2 + 4 - 0.5 - 2.5 = 3.
            D(l + 1, c) = P(c, 3 * l - 1) + P(c, 3 * l + 1) - f * P(c, 3 * l - 2) - e * P(c, 3 * l + 2);
        }
    }
}

// Splits a spline of degree p into Bezier segments by raising each inner knot to multiplicity p.
// Rows of W are control points; with more than one column the last is the weight and the others
// are already multiplied by it. Results are appended to segments, so earlier contents stay, as do
// segments finished before a false return.
bool nurbsToBezier(const Array<double, 2>& W, const qnvec::Vector<double>& U, int p,
                   std::vector<Array<double, 2>>& segments) {
    const std::int64_t rows = static_cast<std::int64_t>(W.extent(0));
    const std::int64_t cols = static_cast<std::int64_t>(W.extent(1));
    const std::int64_t nKnots = static_cast<std::int64_t>(U.size());
    if (p < 1 || cols < 1 || nKnots < 2 * (p + 1) || rows < p + 1)
        return false;
    const std::int64_t m = nKnots - 1;
    Array<double, 2> cur(p + 1, cols);
    Array<double, 2> nxt(p + 1, cols);
    qnvec::Vector<double> alphas(static_cast<std::size_t>(p));
    for (int i = 0; i <= p; ++i)
        for (std::int64_t c = 0; c < cols; ++c)
            cur(i, c) = W(i, c);
    auto finish = [&](Array<double, 2>& seg) {
        // Works on a copy because cur must keep its weighted form. The output coordinates are
        // divided by the weight, while the last column still holds the weight itself.
        Array<double, 2> out(seg);
        if (cols > 1)
            for (int i = 0; i <= p; ++i)
                for (std::int64_t c = 0; c + 1 < cols; ++c)
                    out(i, c) = seg(i, c) / seg(i, cols - 1);
        segments.push_back(std::move(out));
    };
    // a is the index of the knot where the first span begins. The span search takes a degree up to
    // MAX_DEGREE, so for higher degrees index p is used directly.
    std::int64_t a = BSplineEvaluator::findKnotSpan(std::min(p, BSplineEvaluator::MAX_DEGREE), U, U[p]);
    if (p > BSplineEvaluator::MAX_DEGREE)
        a = p;
    std::int64_t b = a + 1;
    while (b < m) {
        const std::int64_t i0 = b;
        // Moves b to the last of a run of equal knots, so mult counts the run. The test b < m
        // comes first and keeps U[b + 1] inside the array.
        while (b < m && U[b + 1] == U[b])
            ++b;
        const std::int64_t mult = b - i0 + 1;
        // A knot that already has multiplicity p or more separates the segments by itself and
        // needs no insertion.
        if (mult < p) {
            const double numer = U[b] - U[a];
            // These ratios are stored by offset from the knot's multiplicity. For p = 2 and knots
            // 0, 0, 0, 1, 2, 2, 2, the inner knot has mult 1 and the one ratio is (1 - 0) / (2 -
            // 0) = 0.5.
            for (std::int64_t j = p; j > mult; --j)
                alphas[j - mult - 1] = numer / (U[a + j] - U[a]);
            const std::int64_t r = p - mult;
            for (std::int64_t j = 1; j <= r; ++j) {
                const std::int64_t save = r - j;
                const std::int64_t s = mult + j;
                // Runs downwards because row k needs row k - 1 as it was before this pass.
                for (std::int64_t k = p; k >= s; --k) {
                    const double al = alphas[k - s];
                    for (std::int64_t c = 0; c < cols; ++c)
                        cur(k, c) = al * cur(k, c) + (1.0 - al) * cur(k - 1, c);
                }
                // The last row after each pass is also a control point of the following segment.
                // It is put aside here, as later passes overwrite it.
                if (b < m)
                    for (std::int64_t c = 0; c < cols; ++c)
                        nxt(save, c) = cur(p, c);
            }
        }
        finish(cur);
        if (b < m) {
            // The leading rows of the next segment were saved during insertion; the rest come
            // unchanged from W. In the example with p = 2 and b = 3, rows 1 and 2 are taken from W
            // rows 2 and 3.
            for (std::int64_t i = std::max<std::int64_t>(p - mult, 0); i <= p; ++i) {
                if (b - p + i >= rows || b - p + i < 0)
                    return false;
                for (std::int64_t c = 0; c < cols; ++c)
                    nxt(i, c) = W(b - p + i, c);
            }
            // The swap makes the prepared points current without copying; the old buffer is
            // refilled before it becomes current again.
            cur.swap(nxt);
            a = b;
            ++b;
        }
    }
    return true;
}

void findDomainMapping(qnvec::Vector<std::pair<int, int>>& pairs, const std::vector<bool>& flags, int nVoids,
                       int nDomains, qnvec::Vector<int>& map) {
    if (nVoids < 0 || nDomains < 0)
        QN_THROW("Internal_geometry_error", "Negative domain or void count");
    // The whole list is checked before the shift below, so a bad number throws while pairs still
    // has its original values.
    for (const auto& [a, b] : pairs)
        if (a < -nVoids || a > nDomains || b < -nVoids || b > nDomains)
            QN_THROW("Internal_geometry_error", "Domain", a < -nVoids || a > nDomains ? a : b,
                     "Domain number outside the voids and domains");
    // Shifts the numbers so that the lowest void becomes node 0 and the exterior node nVoids, as
    // node indices cannot be negative. The list is consumed: it is cleared after the components
    // are found.
    for (auto& [a, b] : pairs) {
        a += nVoids;
        b += nVoids;
    }
    const int nNodes = nVoids + nDomains + 1;
    qnvec::Vector<int> comp;
    const int nComp = conComp(comp, nNodes, pairs, true);
    pairs.clear();
    std::vector<char> marked(static_cast<std::size_t>(nComp), 0);
    for (int node = 0; node < nNodes; ++node) {
        const int domain = node - nVoids;
        const bool flagged = domain >= 0 && static_cast<std::size_t>(domain) < flags.size() && flags[domain];
        // One void, exterior or flagged domain is enough to mark its whole component, so domains
        // joined to it lose their positive number as well.
        if (node <= nVoids || flagged)
            marked[comp[node]] = 1;
    }
    const int exterior = comp[nVoids];
    int nMarked = 0;
    for (int c = 0; c < nComp; ++c)
        if (marked[c] && c != exterior)
            ++nMarked;
    qnvec::Vector<int> number(static_cast<std::size_t>(nComp));
    // The exterior component gets 0, other marked ones count up from -nMarked to -1, and the rest
    // from 1. With one void, three domains, no flags and domains 2 and 3 joined, -1 and 0 stay,
    // and 2 and 3 end up sharing one positive number.
    int nextNeg = -nMarked;
    int nextPos = 1;
    for (int c = 0; c < nComp; ++c) {
        if (c == exterior)
            number[c] = 0;
        else if (marked[c])
            number[c] = nextNeg++;
        else
            number[c] = nextPos++;
    }
    // Indexed by old number plus nVoids, which is the offset to pass to renumberDomainLabels.
    map.resize(static_cast<std::size_t>(nNodes));
    for (int node = 0; node < nNodes; ++node)
        map[node] = number[comp[node]];
}

void renumberDomainLabels(const std::vector<std::shared_ptr<Geom1Vtx>>& vertices, const qnvec::Vector<int>& map,
                          int offset) {
    const auto renumbered = [&](int label) {
        const std::int64_t at = static_cast<std::int64_t>(offset) + label;
        if (at < 0 || static_cast<std::uint64_t>(at) >= map.size())
            QN_THROW("Internal_geometry_error", "Domain", label, "Domain label outside the renumbering map");
        return map[static_cast<std::size_t>(at)];
    };
    // Labels are replaced in place, so a vertex listed twice would be mapped twice. Should a label
    // fall outside the map, the vertices before it keep their new labels.
    for (const std::shared_ptr<Geom1Vtx>& v : vertices) {
        v->setUp(renumbered(v->getUp()));
        v->setDown(renumbered(v->getDown()));
    }
}

qnvec::Vector<std::pair<int, int>> invertPart2assIx(const std::vector<qnvec::Vector<int>>& parts, bool domains,
                                                    const qnvec::Vector<int>& partVoids, int nVoids, std::size_t d) {
    if (domains && partVoids.size() < parts.size())
        QN_THROW("Internal_geometry_error", "Parts", static_cast<int>(parts.size()), "A void count per part expected");
    std::int64_t length = domains ? 1 : 0;
    // Each part's domain list includes the exterior, which all parts share in the assembly, so it
    // is taken off per part and counted once. Two parts with lists of 3 give 1 + 2 + 2 = 5
    // entries.
    for (const auto& list : parts)
        length += domains ? static_cast<std::int64_t>(list.size()) - 1 : static_cast<std::int64_t>(list.size());
    if (length < 0 || length > INT32_MAX)
        QN_THROW("Internal_geometry_error", "Assembly entity count out of range");
    qnvec::Vector<std::pair<int, int>> result(static_cast<std::size_t>(length), {0, 0});
    const std::int64_t s = domains ? nVoids : 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const int sk = domains ? partVoids[k] : 0;
        for (std::size_t l = 0; l < parts[k].size(); ++l) {
            // Domain values may be negative for voids, so they are shifted by the assembly's void
            // count. In the lower dimensions s is 0 and the value is the index itself.
            const std::int64_t ix = static_cast<std::int64_t>(parts[k][l]) + s;
            if (ix < 0 || ix >= length)
                QN_THROW("Internal_geometry_error", "Index", static_cast<int>(parts[k][l]),
                         "Assembly index outside the map of dimension " + std::to_string(d));
            // Stores the part and the domain's number within it, which is the list position less
            // the part's voids. Where several parts map to one entry, as with the exterior, the
            // last part wins. Entries no part maps to keep {0, 0}.
            result[static_cast<std::size_t>(ix)] = {static_cast<int>(k), static_cast<int>(l) - sk};
        }
    }
    return result;
}

void initAss2partIx(const qnvec::Vector<int>& partVoids, int nVoids, const PartToAssemblyMap& part2ass,
                    AssemblyToPartMap& ass2part) {
    const std::size_t nDims = part2ass.size();
    // Built aside and swapped in at the end, so ass2part is unchanged if an inversion throws. The
    // last dimension is the one treated as domains.
    AssemblyToPartMap result(nDims);
    for (std::size_t d = 0; d < nDims; ++d)
        result[d] = invertPart2assIx(part2ass[d], d + 1 == nDims, partVoids, nVoids, d);
    ass2part.swap(result);
}

namespace {

// part2ass[d][part][index], or nothing when the pair lies outside the map.
bool partEntry(const PartToAssemblyMap& part2ass, std::size_t d, std::int64_t part, std::int64_t index, int& out) {
    if (d >= part2ass.size() || part < 0 || static_cast<std::uint64_t>(part) >= part2ass[d].size()) return false;
    const auto& list = part2ass[d][static_cast<std::size_t>(part)];
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size()) return false;
    out = list[static_cast<std::size_t>(index)];
    return true;
}

// ass2part[d][i], or nothing when i lies outside the map.
bool assemblyEntry(const AssemblyToPartMap& ass2part, std::size_t d, std::int64_t i, std::pair<int, int>& out) {
    if (d >= ass2part.size() || i < 0 || static_cast<std::uint64_t>(i) >= ass2part[d].size()) return false;
    out = ass2part[d][static_cast<std::size_t>(i)];
    return true;
}

} // namespace

bool checkAss2partIx(const Geom& geom, const qnvec::Vector<int>& partVoids, int nVoids,
                     const PartToAssemblyMap& part2ass, const AssemblyToPartMap& ass2part) {
    const int sdim = geom.getSdim();
    std::pair<int, int> at;
    int back = 0;
    for (int d = 0; d < sdim; ++d) {
        const auto ud = static_cast<std::size_t>(d);
        // Follows each entity to its part and back again, and requires the same number to return.
        // This catches wrong entries as well as maps that are too short for the geometry.
        for (int i = 0; i < geom.getNumEnt(d); ++i)
            if (!assemblyEntry(ass2part, ud, i, at) || !partEntry(part2ass, ud, at.first, at.second, back) || back != i)
                return false;
    }
    const auto top = static_cast<std::size_t>(sdim);
    for (int j = -nVoids; j <= geom.getNumEnt(sdim); ++j) {
        if (!assemblyEntry(ass2part, top, static_cast<std::int64_t>(j) + nVoids, at)) return false;
        // With no parts there is no list through which the exterior could return, so its round
        // trip is skipped.
        if (j == 0 && top < part2ass.size() && part2ass[top].empty()) continue;
        if (at.first < 0 || static_cast<std::size_t>(at.first) >= partVoids.size()) return false;
        // The stored number counts from the part's exterior, so the part's void count is added to
        // get back to a list position.
        const std::int64_t index = static_cast<std::int64_t>(at.second) + partVoids[static_cast<std::size_t>(at.first)];
        if (!partEntry(part2ass, top, at.first, index, back) || back != j) return false;
    }
    return true;
}

// --- Pair candidates and pair records ---

void getPairCandidates(const qnbase::Prop& opts, std::vector<bool>& candidates) {
    if (opts.isString("paircand")) {
        // A plain string is a switch: "all" selects every object and other strings select none.
        // The vector is filled in place, so the caller must size it beforehand.
        const bool all = opts.getString("paircand") == "all";
        std::fill(candidates.begin(), candidates.end(), all);
        return;
    }
    const qnbase::VecStr names = opts.getVectorString("paircand");
    if (!opts.isVectorString("ns") || opts.getVectorString("ns").size() != candidates.size())
        QN_THROW("Number_of_objects_must_match_length_of_property_ns");
    const qnbase::VecStr objects = opts.getVectorString("ns");
    // Names are matched through ns, whose i-th entry names object i; this is why its length must
    // equal the number of candidates. Requested names that ns lacks have no effect.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        candidates[i] = std::find(names.begin(), names.end(), objects[i]) != names.end();
}

namespace {

// Whether two entities of dimension d are neighbours: equal, or sharing an entity of d - 1
// (down[e] lists those of e in ascending order; no list in dimension 0).
bool neighbours(int a, int b, const AdjList* down) {
    if (a == b) return true;
    if (!down) return false;
    const AdjSet& x = (*down)[static_cast<std::size_t>(a)];
    const AdjSet& y = (*down)[static_cast<std::size_t>(b)];
    // Walks both lists together and advances the one with the smaller key, which finds a common
    // entity in linear time but relies on the ascending order. Keys 1, 4 and 2, 4 meet at 4.
    for (auto i = x.begin(), j = y.begin(); i != x.end() && j != y.end();) {
        if (i->first == j->first) return true;
        if (i->first < j->first)
            ++i;
        else
            ++j;
    }
    return false;
}

// Appends the sorted, unique entities to list and the new length to offsets.
void appendRecord(std::vector<int>& entities, qnbase::VecInt& list, qnbase::VecInt& offsets) {
    std::sort(entities.begin(), entities.end());
    entities.erase(std::unique(entities.begin(), entities.end()), entities.end());
    list.insert(list.end(), entities.begin(), entities.end());
    offsets.push_back(static_cast<int>(list.size()));
}

} // namespace

// Groups the pairs by the two parts they join, splits each group into connected regions and writes
// one source and one destination record per region. The caller's pairs are reordered, and some may
// be swapped, in the process.
void setPairsInProp(int d, std::vector<std::pair<int, int>>& pairs, const std::vector<std::pair<int, int>>& ass2part,
                    const std::shared_ptr<DomAdj>& adjacency, qnbase::Prop& out) {
    // The entities of d - 1 bounding each entity of d, and those of d each of them bounds.
    const AdjList* down = nullptr;
    const AdjList* up = nullptr;
    if (adjacency && d > 0) {
        down = &adjacency->getAdjForDimPair(d, d - 1, KeepVoids);
        up = &adjacency->getAdjForDimPair(d - 1, d, KeepVoids);
    }
    const int nMap = static_cast<int>(ass2part.size());
    // Entities index both the map and the adjacency list, so the check below covers both sizes;
    // without a list the map's size serves for both.
    const int nAdj = down ? static_cast<int>(down->size()) : nMap;
    for (const auto& [a, b] : pairs)
        if (a < 0 || b < 0 || a >= nMap || b >= nMap || a >= nAdj || b >= nAdj)
            QN_THROW("Internal_geometry_error", "Pair", std::to_string(a) + " " + std::to_string(b),
                     "Pair entity outside the assembly-to-part map");
    const auto part = [&](int e) { return ass2part[static_cast<std::size_t>(e)].first; };
    // Puts the lower part first, so that pairs between the same two parts share one key whichever
    // way round they were given.
    for (auto& p : pairs)
        if (part(p.second) < part(p.first)) std::swap(p.first, p.second);
    // Sorting by part key makes each group contiguous, and sorting by entity within a group is
    // what allows the binary search for a source below.
    std::sort(pairs.begin(), pairs.end(), [&](const std::pair<int, int>& x, const std::pair<int, int>& y) {
        const std::pair<int, int> kx(part(x.first), part(x.second)), ky(part(y.first), part(y.second));
        return kx != ky ? kx < ky : x < y;
    });

    qnbase::VecInt srcOffsets{0}, srcEntities, dstOffsets{0}, dstEntities;
    std::vector<int> src, dst;
    for (std::size_t g0 = 0; g0 < pairs.size();) {
        const std::pair<int, int> key(part(pairs[g0].first), part(pairs[g0].second));
        std::size_t g1 = g0;
        while (g1 < pairs.size() && std::pair<int, int>(part(pairs[g1].first), part(pairs[g1].second)) == key) ++g1;
        const int n = static_cast<int>(g1 - g0);
        // Without adjacency all pairs of a group stay in component 0 and form a single region.
        qnvec::Vector<int> comp(static_cast<std::size_t>(n), 0);
        int nComp = 1;
        if (adjacency) {
            // Links between pairs whose sources are neighbours and whose destinations are too.
            // The group is sorted by source: the pairs of one source form one run.
            std::vector<std::pair<int, int>> runs;  // source -> [first, last) within the group
            qnvec::Vector<std::pair<int, int>> links;
            const auto runOf = [&](int source) {
                // INT32_MIN sorts before every valid destination, so the search lands on the first
                // pair of this source, or gives an empty run if the group has none.
                auto it = std::lower_bound(pairs.begin() + static_cast<std::ptrdiff_t>(g0),
                                           pairs.begin() + static_cast<std::ptrdiff_t>(g1), std::pair<int, int>(source, INT32_MIN));
                auto end = it;
                while (end != pairs.begin() + static_cast<std::ptrdiff_t>(g1) && end->first == source) ++end;
                return std::pair<int, int>(static_cast<int>(it - pairs.begin() - static_cast<std::ptrdiff_t>(g0)),
                                           static_cast<int>(end - pairs.begin() - static_cast<std::ptrdiff_t>(g0)));
            };
            std::vector<int> sources;
            for (int i = 0; i < n; ++i) {
                const auto& p = pairs[g0 + static_cast<std::size_t>(i)];
                // Candidates are the source itself and the entities that share a boundary entity
                // with it, so pairs need not be compared with the whole group. In dimension 0
                // there is no boundary list, so distinct point pairs stay in separate regions.
                sources.assign(1, p.first);
                if (down)
                    for (const AdjItem& b : (*down)[static_cast<std::size_t>(p.first)])
                        if (b.first >= 0 && static_cast<std::size_t>(b.first) < up->size())
                            for (const AdjItem& e : (*up)[static_cast<std::size_t>(b.first)]) sources.push_back(e.first);
                std::sort(sources.begin(), sources.end());
                sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
                for (int s : sources) {
                    if (s < p.first) continue;  // each link once, from the smaller source
                    const auto [from, to] = runOf(s);
                    // For the pair's own source the run includes the pair itself and earlier ones;
                    // j > i leaves out the self-link and repeats.
                    for (int j = from; j < to; ++j)
                        if (j > i && neighbours(p.second, pairs[g0 + static_cast<std::size_t>(j)].second, down))
                            links.emplace_back(i, j);
                }
            }
            nComp = conComp(comp, n, links, true);
        }
        std::vector<std::vector<int>> members(static_cast<std::size_t>(nComp));
        for (int i = 0; i < n; ++i) members[static_cast<std::size_t>(comp[static_cast<std::size_t>(i)])].push_back(i);
        for (const std::vector<int>& region : members) {
            src.clear();
            dst.clear();
            for (int i : region) {
                src.push_back(pairs[g0 + static_cast<std::size_t>(i)].first);
                dst.push_back(pairs[g0 + static_cast<std::size_t>(i)].second);
            }
            // Source and destination are appended once each per region, which keeps both offset
            // lists the same length and region i at the same position in both. Linked pairs (3, 7)
            // and (4, 8) give sources 3, 4 and destinations 7, 8.
            appendRecord(src, srcEntities, srcOffsets);
            appendRecord(dst, dstEntities, dstOffsets);
        }
        g0 = g1;
    }
    out.setVector2Int("pairs" + std::to_string(d), qnbase::Vec2Int{srcOffsets, srcEntities, dstOffsets, dstEntities});
}

} // namespace qngeom

// Keeps a pointer to runInfo, which must therefore outlive the runner. With report false no
// progress is written, but cancellation is still checked.
CsgRunner::CsgRunner(qnutil::RunInfo& runInfo, const std::string& name, bool report)
    : runInfo_(&runInfo), log_(runInfo, true, false), report_(report) {
    if (report_)
        log_.init(name, false);
}

// Weights are relative and need not add up to 1. Define all tasks before starting the first, since
// a later one changes the total and so the share of each.
void CsgRunner::defineTask(const std::string& name, const std::string& message, double weight) {
    totalWeight_ += weight;
    tasks_.push_back({name, message, weight});
}

void CsgRunner::setSubTask(const std::string& name) {
    checkCancel();
    if (!report_)
        return;
    double sum = 0.0;
    // Adds up the weights of the tasks defined before the requested one to find where its share
    // begins. Weights 1 and 3 give the second task 0.25 to 1. If a name occurs twice, the first is
    // used.
    for (const Task& task : tasks_) {
        if (task.name == name) {
            runInfo_->setProgressMessage(task.message);
            if (totalWeight_ > 0.0) {
                start_ = sum / totalWeight_;
                end_ = (sum + task.weight) / totalWeight_;
            } else {
                // With no weight there are no shares to divide, so the task gets an empty interval
                // at 0 instead of a division by zero.
                start_ = end_ = 0.0;
            }
            subTaskOffset_ = 0.0;
            setProgress(0, 1);
            return;
        }
        sum += task.weight;
    }
    QN_THROW("Internal_geometry_error", "Sub-task", name);
}

void CsgRunner::setSubTaskProgressOffset(double offset) {
    checkCancel();
    // The offset is the fraction of the current task already done; later progress is spread over
    // what remains. setSubTask sets it back to 0.
    subTaskOffset_ = offset;
    setProgress(0, 1);
}

void CsgRunner::setProgress(int done, int total) {
    // Comes before the report test so that a silent runner can be cancelled too. Long loops should
    // call this often, as it is also where they stop.
    checkCancel();
    if (!report_)
        return;
    // A total of 0 or less counts as no progress, and the clamp keeps an overshooting count within
    // the task's share.
    const double f = total > 0 ? std::clamp(static_cast<double>(done) / total, 0.0, 1.0) : 0.0;
    const double base = start_ + (end_ - start_) * subTaskOffset_;
    // For a share of 0.25 to 1 and an offset of 0.5, base is 0.625, and 1 of 2 steps gives 0.625 +
    // 0.5 * 0.375 = 0.8125.
    const double value = base + f * (end_ - base);
    // Reported progress just moves forward; starting an earlier task or lowering the offset leaves
    // the last value in place.
    if (value > log_.getLastProgress())
        log_.setProgress(value);
}

void CsgRunner::checkCancel() const {
    if (shouldCancel())
        doCancel();
}

bool CsgRunner::shouldCancel() const { return runInfo_->isActive() && runInfo_->isCancelled(); }

// Leaves by exception, so callers of the progress methods must be ready to unwind at each such
// call.
void CsgRunner::doCancel() { throw qnbase::CancelException(QN_SRC, __LINE__, "CSG_operation_cancelled"); }
