// Position-code box intersection: dyadic cells on an integer grid, one sorted code array.
#include "poscodeboxisect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "exception.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

// Finds overlapping pairs among stored boxes, and the stored boxes hit by a query box, without
// testing each pair. init maps box corners to grid indices, covers each box with a few cells about
// its own size and sorts their codes, so that cells inside a cell lie directly before it. Pair
// search and queries walk that order and confirm candidates with an exact box test. Null and empty
// boxes keep their index but get no codes.
bool isStored(const std::shared_ptr<Box>& b) { return b && !b->isEmpty(); }

bool byCode(const std::pair<unsigned, int>& e, unsigned c) { return e.first < c; }

}  // namespace

PosCodeBoxIsect::PosCodeBoxIsect(const BoxPtrs& boxes) : boxes_(boxes) { init(); }

// A non-empty list needs at least one stored box, which supplies the dimension. An empty list
// leaves dimension_ at 0 and no codes, a state queryCells catches before it compares dimensions.
void PosCodeBoxIsect::init() {
    const std::size_t nBoxes = boxes_.size();
    lower_.assign(nBoxes, Corner());
    upper_.assign(nBoxes, Corner());
    codes_.clear();
    dimension_ = 0;
    if (nBoxes == 0) return;

    const auto first = std::find_if(boxes_.begin(), boxes_.end(), isStored);
    TAVREL_ASSERT(first != boxes_.end());
    const int n = (*first)->getSdim();
    TAVREL_ASSERT(n == 2 || n == 3);
    dimension_ = n;
    // Each level takes n coordinate bits and one marker bit of a 32-bit code: 2D gets 10 levels
    // with markers at bits 2, 5 up to 29, 3D gets 8 with markers at bits 3, 7 up to 31.
    levels_ = 32 / (n + 1);
    markerMask_ = 0;
    for (int k = 0; k < levels_; ++k) markerMask_ |= 1u << (n + k * (n + 1));

    Box all;
    for (const auto& b : boxes_) {
        if (!isStored(b)) continue;
        TAVREL_ASSERT(b->getSdim() == n);
        for (int j = 0; j < n; ++j) TAVREL_ASSERT(std::isfinite(b->getMinCoord(j)) && std::isfinite(b->getMaxCoord(j)));
        all.extend(*b);
    }
    for (int j = 0; j < 3; ++j) {
        origin_[j] = 0;
        scale_[j] = 1;
        maxGridIndex_[j] = 0;
    }
    for (int j = 0; j < n; ++j) {
        origin_[j] = all.getMinCoord(j);
        maxGridIndex_[j] = (1 << levels_) - 1;
        double extent = all.getMaxCoord(j) - all.getMinCoord(j);
        // A flat axis would otherwise divide by zero in the scale.
        if (extent < 1e-20) extent = 1e-20;
        scale_[j] = static_cast<double>(1 << levels_) / extent;
    }
    computeCorners();

    // Boxes long along one axis get cells far too wide across it, so that axis is made coarser.
    // For 200 boxes in 2D with rounded extents 256 by 4, the sums are 51200 and 800; 51200 exceeds
    // 32 * 200, q is 51200 / 3200 = 16, and the long axis drops from 1024 indices to 64.
    if (nBoxes > 100) {
        std::int64_t sums[3] = {0, 0, 0};
        for (std::size_t i = 0; i < nBoxes; ++i) {
            if (!isStored(boxes_[i])) continue;
            for (int j = 0; j < n; ++j) sums[j] += roundDyadicUp(upper_[i][j] - lower_[i][j]);
        }
        int w = 0;
        for (int j = 1; j < n; ++j) {
            if (sums[j] > sums[w]) w = j;
        }
        std::int64_t r = 0;
        for (int j = 0; j < n; ++j) {
            if (j != w) r = std::max(r, sums[j]);
        }
        const std::int64_t threshold = (n == 2 ? 32 : 16) * static_cast<std::int64_t>(nBoxes);
        if (sums[w] > threshold && r > 0) {
            const double q = static_cast<double>(sums[w]) / (4.0 * static_cast<double>(r));
            if (q > 1) {
                const int e = roundDyadicUp(q);
                if (e > 1) {
                    reScale(w, e);
                    computeCorners();
                }
            }
        }
    }

    qnvec::Vector<unsigned> cellCodes;
    for (std::size_t i = 0; i < nBoxes; ++i) {
        if (!isStored(boxes_[i])) continue;
        cellCodes.clear();
        getPositionCodes(*boxes_[i], lower_[i], upper_[i], cellCodes);
        for (unsigned c : cellCodes) codes_.emplace_back(c, static_cast<int>(i));
    }
    std::sort(codes_.begin(), codes_.end());
    codes_.erase(std::unique(codes_.begin(), codes_.end()), codes_.end());
}

void PosCodeBoxIsect::computeCorners() {
    auto clamped = [this](double x, int j) {
        const double g = gridCoord(x, j);
        return static_cast<int>(std::clamp(g, 0.0, static_cast<double>(maxGridIndex_[j])));
    };
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        if (!isStored(boxes_[i])) continue;
        for (int j = 0; j < dimension_; ++j) {
            lower_[i][j] = clamped(boxes_[i]->getMinCoord(j), j);
            upper_[i][j] = clamped(boxes_[i]->getMaxCoord(j), j);
        }
    }
}

// Gives the smallest power of two not below x, capped at 2^levels_, so 5 gives 8; zero and
// negative input give 0.
int PosCodeBoxIsect::roundDyadicUp(double x) const {
    if (x <= 0) return 0;
    if (x <= 1) return 1;
    int p = 1;
    for (int k = 0; k < levels_ && p < x; ++k) p *= 2;
    return p;
}

// Corners computed before this call no longer fit the grid, so computeCorners must follow.
void PosCodeBoxIsect::reScale(int dim, int factor) {
    maxGridIndex_[dim] = (maxGridIndex_[dim] + 1) / factor - 1;
    scale_[dim] /= factor;
}

// Picks the smallest level whose cell side b exceeds the largest corner difference e, so the box
// touches at most two cells per axis. For x from 5 to 9, e is 4 and b becomes 8 at level 3; base
// is 0, and since 9 - 0 >= 8 a second cell starts at 8.
void PosCodeBoxIsect::getPositionCodes(const Box&, const Corner& lower, const Corner& upper,
                                       qnvec::Vector<unsigned>& codes) const {
    const int n = dimension_;
    int e = 0;
    for (int j = 0; j < n; ++j) e = std::max(e, upper[j] - lower[j]);
    if (e == 0) {
        codes.push_back(getPosCode(0, lower));
        return;
    }
    int level = 0, b = 1;
    while (b <= e && level < levels_) {
        b *= 2;
        ++level;
    }
    Corner base;
    for (int j = 0; j < n; ++j) base[j] = lower[j] & ~(b - 1);
    Corner cells[8];
    int count = 1;
    cells[0] = base;
    for (int j = 0; j < n; ++j) {
        if (upper[j] - base[j] < b) continue;
        for (int c = 0; c < count; ++c) {
            cells[count + c] = cells[c];
            cells[count + c][j] += b;
        }
        count *= 2;
    }
    for (int c = 0; c < count; ++c) codes.push_back(getPosCode(level, cells[c]));
}

// Bit k of x moves to k * (n + 1), leaving gaps for the other axes and the marker. In 2D, x = 5
// sets bits 0 and 6, giving 65.
unsigned PosCodeBoxIsect::getPosCodeContribution(unsigned x) const {
    unsigned code = 0;
    for (int k = 0; k < levels_; ++k) {
        if ((x >> k) & 1u) code |= 1u << (k * (dimension_ + 1));
    }
    return code;
}

// Expects the coordinate bits below level to be zero. The marker then sits just above the bits in
// which smaller cells inside this one differ, so their codes are smaller and sort directly before
// it. Level 0 has no marker.
unsigned PosCodeBoxIsect::getPosCode(int level, const Corner& cell) const {
    unsigned code = 0;
    for (int j = 0; j < dimension_; ++j) code |= getPosCodeContribution(static_cast<unsigned>(cell[j])) << j;
    if (level >= 1) code |= 1u << (dimension_ + (level - 1) * (dimension_ + 1));
    return code;
}

// Keeps the coordinate bits that a cell shares with the cells inside it. Multiplying by -2 modulo
// 2^32 sets the bits above the marker; for the top 3D marker, bit 31, it wraps to 0, so every code
// matches.
unsigned PosCodeBoxIsect::getMaskForIntersection(unsigned code) const {
    const unsigned marker = code & markerMask_;
    if (marker == 0) return ~markerMask_;
    return (marker * static_cast<unsigned>(-2)) & ~markerMask_;
}

// Once outside is set, the returned position is only partly filled and must not be used.
PosCodeBoxIsect::Corner PosCodeBoxIsect::getPos(const Box& box, bool minCorner, bool& outside) const {
    Corner pos;
    for (int j = 0; j < dimension_; ++j) {
        double f = gridCoord(minCorner ? box.getMinCoord(j) : box.getMaxCoord(j), j);
        const double maxIndex = maxGridIndex_[j];
        if (f > maxIndex) {
            // The scale spreads the extent over one unit more than the last index, so a minimum up
            // to maxIndex + 1 can still touch a stored box; the further half unit is slack.
            if (minCorner && !outside && f > maxIndex + 1.5) {
                outside = true;
                return pos;
            }
            f = maxIndex;
        } else if (f < 0) {
            if (!minCorner && !outside) {
                outside = true;
                return pos;
            }
            f = 0;
        }
        pos[j] = static_cast<int>(f);
    }
    return pos;
}

// Boxes sharing a cell may still be apart, so integer corners are compared before the exact test.
bool PosCodeBoxIsect::intersect(int i, int k) const {
    for (int j = 0; j < dimension_; ++j) {
        if (upper_[i][j] < lower_[k][j] || upper_[k][j] < lower_[i][j]) return false;
    }
    return boxes_[i]->intersects(*boxes_[k]);
}

// Each scan stops at the first entry outside the cell, since inner cells are contiguous. All codes
// of a box have one level, so a pair always comes out the same way round: larger cell first or, at
// equal level, larger index first. A pair can meet in several cells, hence the final unique, which
// also sorts whatever out held on entry.
void PosCodeBoxIsect::calculateIntersections(IndexPairs& out, bool bothOrientations) const {
    for (auto p = static_cast<std::int64_t>(codes_.size()) - 1; p >= 0; --p) {
        const unsigned pc = codes_[p].first;
        const int pb = codes_[p].second;
        const unsigned m = getMaskForIntersection(pc);
        for (auto q = p - 1; q >= 0 && (codes_[q].first & m) == (pc & m); --q) {
            const int qb = codes_[q].second;
            if (qb == pb || !intersect(pb, qb)) continue;
            out.emplace_back(pb, qb);
            if (bothOrientations) out.emplace_back(qb, pb);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// May append the same box more than once; queryCells removes the repeats.
void PosCodeBoxIsect::calculateIntersectionsForPosCode(unsigned code, qnvec::Vector<int>& out) const {
    const int n = dimension_;
    // The cells that contain or equal the cell of code: one per level from its own up.
    const unsigned marker = code & markerMask_;
    int level = 0;
    // Inverts the marker position from getPosCode: bit 8 in 2D gives (8 - 2) / 3 + 1 = 3.
    if (marker != 0) level = (std::countr_zero(marker) - n) / (n + 1) + 1;
    const unsigned coords = code & ~markerMask_;
    for (int a = level; a <= levels_; ++a) {
        const int low = a * (n + 1);
        // The top 3D level gives low = 32, and shifting a 32-bit value by 32 is undefined.
        const unsigned keep = low >= 32 ? 0u : ~((1u << low) - 1u);
        const unsigned c = (coords & keep) | (a >= 1 ? 1u << (n + (a - 1) * (n + 1)) : 0u);
        auto it = std::lower_bound(codes_.begin(), codes_.end(), c, byCode);
        for (; it != codes_.end() && it->first == c; ++it) out.push_back(it->second);
    }
    // The cells inside it lie directly below it in the sorted array.
    const unsigned m = getMaskForIntersection(code);
    // Starts before the first entry equal to code, as the upward loop has already listed the equal
    // ones.
    auto q = std::lower_bound(codes_.begin(), codes_.end(), code, byCode) - codes_.begin() - 1;
    for (; q >= 0 && (codes_[q].first & m) == (code & m); --q) out.push_back(codes_[q].second);
}

// False means nothing can match; true means only that candidates were gathered by cell, so callers
// still test the boxes.
bool PosCodeBoxIsect::queryCells(const Box& box, qnvec::Vector<int>& candidates) const {
    if (box.isEmpty() || codes_.empty()) return false;
    if (box.getSdim() != dimension_)
        QN_THROW("Internal_error_geometry_decomposition", "Dimension", box.getSdim(), "query box of another dimension");
    // A NaN would fail both range comparisons in getPos and reach the cast to int, which is
    // undefined.
    for (int j = 0; j < dimension_; ++j) {
        if (std::isnan(box.getMinCoord(j)) || std::isnan(box.getMaxCoord(j))) return false;
    }
    bool outside = false;
    const Corner lower = getPos(box, true, outside);
    if (outside) return false;
    const Corner upper = getPos(box, false, outside);
    if (outside) return false;
    qnvec::Vector<unsigned> cellCodes;
    getPositionCodes(box, lower, upper, cellCodes);
    for (unsigned c : cellCodes) calculateIntersectionsForPosCode(c, candidates);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return true;
}

void PosCodeBoxIsect::calculateIntersectionsFor(const Box& box, qnvec::Vector<int>& out) const {
    qnvec::Vector<int> candidates;
    if (!queryCells(box, candidates)) return;
    for (int k : candidates) {
        if (boxes_[k]->intersects(box)) out.push_back(k);
    }
}

bool PosCodeBoxIsect::intersects(const Box& box) const {
    qnvec::Vector<int> candidates;
    if (!queryCells(box, candidates)) return false;
    return std::any_of(candidates.begin(), candidates.end(), [&](int k) { return boxes_[k]->intersects(box); });
}

// Pairs hold the stored index first and the query index second. Null queries are skipped but still
// count in the numbering.
void PosCodeBoxIsect::calculateIntersectionsFor(const BoxPtrs& queries, IndexPairs& out) const {
    qnvec::Vector<int> hits;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        if (!queries[i]) continue;
        hits.clear();
        calculateIntersectionsFor(*queries[i], hits);
        for (int k : hits) out.emplace_back(k, static_cast<int>(i));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Grows the shared Box objects themselves, so other holders see the change and a box listed twice
// grows twice. Corners and codes are then stale, hence the rebuild.
void PosCodeBoxIsect::extend(double d) {
    for (auto& b : boxes_) {
        if (b) b->extend(d);
    }
    init();
}

// An estimate: six doubles are charged per stored box even in 2D.
std::size_t PosCodeBoxIsect::getSizeInMemory() const {
    std::size_t bytes = sizeof(*this) + lower_.capacity() * sizeof(Corner) + upper_.capacity() * sizeof(Corner) +
                        boxes_.capacity() * sizeof(std::shared_ptr<Box>) + codes_.capacity() * sizeof(CodeEntry);
    for (const auto& b : boxes_) {
        if (isStored(b)) bytes += sizeof(Box) + 6 * sizeof(double);
    }
    return bytes;
}

// Each right shift brings the next axis under dimBits, and after n shifts the marker bits. The
// decimal values stay spread out, so index 5 on the first axis prints as 65 in 2D.
std::ostream& PosCodeBoxIsect::posCodeToStream(std::ostream& os, unsigned code) const {
    const int n = dimension_;
    unsigned dimBits = 0;
    for (int k = 0; k * (n + 1) < 32; ++k) dimBits |= 1u << (k * (n + 1));
    unsigned c = code;
    auto digits = [&](unsigned v) {
        for (int k = levels_ - 1; k >= 0; --k) os << ((v >> (k * (n + 1))) & 1u);
    };
    for (int i = 0; i < n; ++i) {
        os << "The start for " << i << " is ";
        digits(c & dimBits);
        os << " " << (c & dimBits) << "\n";
        c >>= 1;
    }
    os << "The size is        ";
    digits(c & dimBits);
    os << " " << (code & markerMask_) << "\n";
    return os;
}

}  // namespace qngeom
