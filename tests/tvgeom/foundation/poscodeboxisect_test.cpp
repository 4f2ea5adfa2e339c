// Tests of qngeom::PosCodeBoxIsect: code tables, grid edges, coarsening, and random sets
// against brute force and CGAL.
#include "poscodeboxisect.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <random>

#include "boxoracle.h"
#include "catchexception.h"

using qngeom::Box;
using qngeom::PosCodeBoxIsect;
using qnvec::DVec2;
using qnvec::DVec3;

namespace qngeom {

// Holds only a reference, so the index has to outlive the probe. The vectors it returns are copies
// and may be kept, as the extend test does with the code list it takes before extending.
struct PosCodeBoxIsectProbe {
    const PosCodeBoxIsect& p;
    // Passes the grid cells lo and hi directly with an empty Box, so the expected codes below do
    // not depend on how coordinates are scaled to the grid.
    std::vector<unsigned> codes(qnvec::IVec<3> lo, qnvec::IVec<3> hi) const {
        qnvec::Vector<unsigned> out;
        p.getPositionCodes(Box(), lo, hi, out);
        return {out.begin(), out.end()};
    }
    unsigned code(int level, qnvec::IVec<3> cell) const { return p.getPosCode(level, cell); }
    unsigned markerMask() const { return p.markerMask_; }
    unsigned mask(unsigned c) const { return p.getMaskForIntersection(c); }
    int roundUp(double x) const { return p.roundDyadicUp(x); }
    int maxGridIndex(int j) const { return p.maxGridIndex_[j]; }
    std::size_t codeCount() const { return p.codes_.size(); }
    std::vector<std::pair<unsigned, int>> allCodes() const { return {p.codes_.begin(), p.codes_.end()}; }
};

}  // namespace qngeom

using Probe = qngeom::PosCodeBoxIsectProbe;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();

// Positions must lie in 0 to 31, and the unsigned 1u keeps a shift by 31 well defined. For
// example, bits({3, 6}) is 8 + 64 = 72.
unsigned bits(std::initializer_list<int> positions) {
    unsigned c = 0;
    for (int p : positions) c |= 1u << p;
    return c;
}

// Copies the pointers and not the boxes, so the index and the test share them; the extend test
// relies on this to see its own boxes grow.
PosCodeBoxIsect::BoxPtrs ptrs(const std::vector<std::shared_ptr<Box>>& v) { return {v.begin(), v.end()}; }

std::shared_ptr<Box> box2(double x0, double y0, double x1, double y1) {
    return std::make_shared<Box>(DVec2(x0, y0), DVec2(x1, y1));
}

// Keeps the order of p, so a comparison with a sorted list also checks the order of the output.
boxoracle::Pairs toPairs(const PosCodeBoxIsect::IndexPairs& p) { return {p.begin(), p.end()}; }

}  // namespace

TEST(PosCodeBoxIsect, CodeTables) {
    const PosCodeBoxIsect s3(ptrs({std::make_shared<Box>(DVec3(0, 0, 0), DVec3(1, 1, 1))}));
    const Probe p3{s3};
    // Bit k of coordinate a stands at 4k + a, and level L is marked at bit 4L - 1. The cells
    // differ in x and z, so level 1 with its marker at bit 3 is needed. There x = 5 keeps only its
    // bit 2 (position 8) and x = 6 keeps bits 1 and 2 (positions 4 and 8), while y = 9 gives 13
    // and z = 2 or 3 gives 6. Hence two codes.
    EXPECT_EQ(p3.codes({5, 9, 2}, {6, 9, 3}), (std::vector<unsigned>{bits({3, 6, 8, 13}), bits({3, 4, 6, 8, 13})}));
    // A single cell stays at level 0, which has no marker: x = 5 gives bits 0 and 8, y = 9 gives 1
    // and 13, and z = 2 gives 6.
    EXPECT_EQ(p3.codes({5, 9, 2}, {5, 9, 2}), (std::vector<unsigned>{bits({0, 1, 6, 8, 13})}));
    EXPECT_EQ(p3.code(8, {0, 0, 0}), bits({31}));
    EXPECT_EQ(p3.codes({0, 0, 0}, {255, 255, 255}), (std::vector<unsigned>{bits({31})}));
    // One marker for each of levels 1 to 8, at 4L - 1. A new level layout changes this mask and
    // the bit positions expected above together.
    EXPECT_EQ(p3.markerMask(), bits({3, 7, 11, 15, 19, 23, 27, 31}));
    // Level 1 at bit 3: the coordinate bits above it.
    EXPECT_EQ(p3.mask(bits({3, 6})), ~bits({0, 1, 2, 3, 7, 11, 15, 19, 23, 27, 31}));
    // Without a marker the code is of level 0, so its coordinate bits all count and only the
    // marker positions are masked out.
    EXPECT_EQ(p3.mask(bits({0, 6})), ~p3.markerMask());

    const PosCodeBoxIsect s2(ptrs({box2(0, 0, 1, 1)}));
    const Probe p2{s2};
    // In two dimensions a level takes three bits: coordinate a has bit k at 3k + a, and the marker
    // of level L is at 3L - 1. At level 1 the cells 3 and 4 fall into 1 and 2 on both axes, which
    // gives four codes with x running fastest.
    EXPECT_EQ(p2.codes({3, 3, 0}, {4, 4, 0}),
              (std::vector<unsigned>{bits({2, 3, 4}), bits({2, 4, 6}), bits({2, 3, 7}), bits({2, 6, 7})}));
    EXPECT_EQ(p2.code(10, {0, 0, 0}), bits({29}));
    EXPECT_EQ(p2.markerMask(), bits({2, 5, 8, 11, 14, 17, 20, 23, 26, 29}));
    // x from 1 to 8 needs cells of side 8 (level 3) and spans two of them.
    EXPECT_EQ(p2.codes({1, 0, 0}, {8, 3, 0}).size(), 2u);

    struct Round {
        double x;
        int up;
    } rounds[] = {{-1, 0}, {0, 0}, {0.5, 1}, {1, 1}, {1.5, 2}, {3, 4}, {4, 4}, {1000, 1024}, {1e9, 1024}};
    // Values up to 0 give 0, others go up to the next power of two, and the result is capped at
    // the grid size: 1024 in two dimensions, 256 in three.
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(p2.roundUp(r.x), r.up);
    }
    EXPECT_EQ(p3.roundUp(1e9), 256);
}

TEST(PosCodeBoxIsect, RandomSetsEqualBruteForceAndCgal) {
    struct Case {
        int n, dim;
    } cases[] = {{100, 2}, {101, 2}, {100, 3}, {101, 3}, {10000, 2}, {10000, 3}};
    unsigned seed = 40;
    // Sizes 100 and 101 lie on either side of the count at which coarsening begins, so both ways
    // of building the codes meet the oracles.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " boxes, dim " << c.dim);
        const auto boxes = boxoracle::randomBoxes(c.n, c.dim, seed++);
        const PosCodeBoxIsect s(ptrs(boxes));
        PosCodeBoxIsect::IndexPairs once;
        s.calculateIntersections(once, false);
        const auto want = boxoracle::bruteForce(boxes);
        EXPECT_EQ(boxoracle::sortedPairs(once), want);
        // Compared apart from the sorted lists, so that a pair reported as both (i, j) and (j, i)
        // shows up in the count.
        EXPECT_EQ(once.size(), want.size()) << "a pair listed in both orientations";
        EXPECT_EQ(want, c.dim == 2 ? boxoracle::cgalSelf<2>(boxes) : boxoracle::cgalSelf<3>(boxes));

        // The pair already held must survive the call. Being smaller than any pair of indices, it
        // also has to come first once the output is sorted.
        PosCodeBoxIsect::IndexPairs both = {{-1, -1}};
        s.calculateIntersections(both, true);
        ASSERT_EQ(both.size(), 2 * want.size() + 1);
        EXPECT_EQ(both[0], std::make_pair(-1, -1));

        // Queries: random boxes, one far outside, against brute force.
        auto queries = boxoracle::randomBoxes(60, c.dim, seed++);
        const auto pairsFor = [&] {
            PosCodeBoxIsect::IndexPairs out;
            s.calculateIntersectionsFor(ptrs(queries), out);
            return toPairs(out);
        }();
        boxoracle::Pairs wantFor;
        // The oracle yields (query, box) and the index yields (box, query), so the pairs are
        // turned round. That breaks their order, hence the sort below.
        for (const auto& [q, i] : boxoracle::bruteForce(queries, boxes)) wantFor.emplace_back(i, q);
        std::sort(wantFor.begin(), wantFor.end());
        EXPECT_EQ(pairsFor, wantFor);
        for (std::size_t q = 0; q < queries.size(); ++q) {
            qnvec::Vector<int> hits;
            s.calculateIntersectionsFor(*queries[q], hits);
            qnvec::Vector<int> expect;
            // wantFor is sorted by box first, so the boxes picked for one query come out
            // ascending, and the comparison of hits checks the order too.
            for (const auto& [i, qi] : wantFor) {
                if (qi == static_cast<int>(q)) expect.push_back(i);
            }
            EXPECT_EQ(hits, expect) << "query " << q;
            EXPECT_EQ(s.intersects(*queries[q]), !expect.empty());
        }
    }
}

TEST(PosCodeBoxIsect, CoarseningStartsAt101Boxes) {
    // Long thin boxes along x: the x sums dwarf the others, so x is coarsened.
    for (int n : {100, 101, 3000}) {
        SCOPED_TRACE(n);
        std::mt19937 gen(n);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<std::shared_ptr<Box>> boxes;
        for (int i = 0; i < n; ++i) {
            // Boxes are 20 to 50 long in x but only 0.05 thick in y and z, so the lengths add up
            // on one axis alone.
            const double x = u(gen) * 50, y = u(gen) * 10, z = u(gen) * 10;
            boxes.push_back(std::make_shared<Box>(DVec3(x, y, z), DVec3(x + 20 + u(gen) * 30, y + 0.05, z + 0.05)));
        }
        const PosCodeBoxIsect s(ptrs(boxes));
        const Probe p{s};
        if (n == 100)
            EXPECT_EQ(p.maxGridIndex(0), 255);
        else
            EXPECT_LT(p.maxGridIndex(0), 255);
        EXPECT_EQ(p.maxGridIndex(1), 255);
        PosCodeBoxIsect::IndexPairs out;
        s.calculateIntersections(out, false);
        EXPECT_EQ(boxoracle::sortedPairs(out), boxoracle::bruteForce(boxes));
        // Stored boxes serve as queries, so each query must at least find itself, also on the
        // coarsened grid.
        for (int q = 0; q < 20; ++q) {
            qnvec::Vector<int> hits;
            s.calculateIntersectionsFor(*boxes[q], hits);
            qnvec::Vector<int> want;
            for (int i = 0; i < n; ++i) {
                if (boxes[i]->intersects(*boxes[q])) want.push_back(i);
            }
            EXPECT_EQ(hits, want);
        }
    }
}

TEST(PosCodeBoxIsect, EdgesOfTheGridAndEmptyBoxes) {
    // Union [0, 10] x [0, 10]; box 1 is empty and keeps its index.
    const auto boxes = std::vector<std::shared_ptr<Box>>{box2(0, 0, 5, 5), std::make_shared<Box>(), box2(5, 0, 10, 10),
                                                         box2(7, 7, 8, 8)};
    const PosCodeBoxIsect s(ptrs(boxes));
    PosCodeBoxIsect::IndexPairs out;
    s.calculateIntersections(out, false);
    EXPECT_EQ(boxoracle::sortedPairs(out), (boxoracle::Pairs{{0, 2}, {2, 3}}));  // 0 and 2 only touch

    // The union is 10 wide and the grid has 1024 cells a side, so a cell is about 0.0098. The
    // query that starts 1.5 cells beyond the maximum begins near 10.0146.
    const double cell = 10.0 / 1024;
    struct Query {
        const char* name;
        Box box;
        qnvec::Vector<int> hits;
    } queries[] = {
        {"inside", Box(DVec2(7.5, 7.5), DVec2(7.6, 7.6)), {2, 3}},
        {"touching the union's maximum face", Box(DVec2(10, 9), DVec2(12, 12)), {2}},
        {"starting a grid cell beyond the maximum", Box(DVec2(10 + 1.5 * cell, 0), DVec2(12, 12)), {}},
        {"ending below the union", Box(DVec2(-3, -3), DVec2(-0.001, 4)), {}},
        {"touching the union's minimum face", Box(DVec2(-3, -3), DVec2(0, 0)), {0}},
        {"infinite", Box(DVec2(-inf, -inf), DVec2(inf, inf)), {0, 2, 3}},
        {"infinite upper only", Box(DVec2(7.5, 7.5), DVec2(inf, 7.6)), {2, 3}},
        {"NaN", Box(DVec2(qnan, 1), DVec2(2, 2)), {}},
        {"empty", Box(), {}},
    };
    // Both query forms must agree, and the hits are expected in ascending order. Even the infinite
    // query leaves out index 1, as an empty box meets nothing.
    for (const auto& q : queries) {
        SCOPED_TRACE(q.name);
        qnvec::Vector<int> hits;
        s.calculateIntersectionsFor(q.box, hits);
        EXPECT_EQ(hits, q.hits);
        EXPECT_EQ(s.intersects(q.box), !q.hits.empty());
    }
    // A query of another dimension than the stored boxes is an error and not an empty answer.
    const auto e = expectException([&] { s.intersects(Box(DVec3(0, 0, 0), DVec3(1, 1, 1))); });
    EXPECT_EQ(e.getMessage(0), "Internal_error_geometry_decomposition");
    EXPECT_EQ(e.getFile(0), "poscodeboxisect");

    // An empty list finds nothing and only sorts what the output held.
    const PosCodeBoxIsect none(PosCodeBoxIsect::BoxPtrs{});
    PosCodeBoxIsect::IndexPairs held = {{3, 1}, {1, 2}, {3, 1}};
    none.calculateIntersections(held, true);
    EXPECT_EQ(toPairs(held), (boxoracle::Pairs{{1, 2}, {3, 1}}));
    EXPECT_FALSE(none.intersects(Box(DVec2(0, 0), DVec2(1, 1))));
}

TEST(PosCodeBoxIsect, ExtendRebuildsFromTheGrownSharedBoxes) {
    auto boxes = std::vector<std::shared_ptr<Box>>{box2(0, 0, 1, 1), box2(2, 0, 3, 1), box2(5, 5, 6, 6)};
    PosCodeBoxIsect s(ptrs(boxes));
    const auto before = Probe{s}.allCodes();
    // Extending by 0 must reproduce the same codes with the same box indices in the same order.
    s.extend(0);
    EXPECT_EQ(Probe{s}.allCodes(), before);
    PosCodeBoxIsect::IndexPairs out;
    s.calculateIntersections(out, false);
    EXPECT_TRUE(out.empty());

    const PosCodeBoxIsect copy(s);
    // Each side moves out by 0.5: box 0 then ends at 1.5 in x, where box 1 now starts, so they
    // touch. Box 2 starts at 4.5 and stays apart.
    s.extend(0.5);
    EXPECT_EQ(boxes[0]->getMaxCoord(0), 1.5);  // the caller's boxes grew
    s.calculateIntersections(out, false);
    EXPECT_EQ(boxoracle::sortedPairs(out), (boxoracle::Pairs{{0, 1}}));
    EXPECT_GT(s.getSizeInMemory(), sizeof(PosCodeBoxIsect) + 3 * sizeof(Box));
    EXPECT_GE(copy.getSizeInMemory(), sizeof(PosCodeBoxIsect));
}

TEST(PosCodeBoxIsect, RefusedBoxLists) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Box>> boxes;
    } cases[] = {
        {"one-dimensional", {std::make_shared<Box>(), std::make_shared<Box>(0, 1)}},
        {"only empty boxes", {std::make_shared<Box>(), std::make_shared<Box>()}},
        {"mixed dimensions", {box2(0, 0, 1, 1), std::make_shared<Box>(DVec3(0, 0, 0), DVec3(1, 1, 1))}},
        {"NaN coordinate", {box2(0, 0, 1, 1), box2(0, qnan, 1, 1)}},
        {"infinite coordinate", {box2(0, 0, 1, inf)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor itself must throw. A list of only empty boxes is refused, whereas the
        // list without boxes in the grid edge test is accepted.
        const auto e = expectException([&] { PosCodeBoxIsect s(ptrs(c.boxes)); });
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "poscodeboxisect");
    }
}
