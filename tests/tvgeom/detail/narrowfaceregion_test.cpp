// The narrow-region graph: sharing-preserving copies of random graphs against a brute-force
// traversal, copies independent of their source, the list's entries and covers, the kinds'
// settled and declared operations; and the merge rules on hand-built strips, rings and pockets.
#include "narrowfaceregion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "detailfixtures.h"
#include "exception.h"

namespace {

using detailtest::DVec2;
using detailtest::edgePointAt;
using detailtest::loopsOf;
using detailtest::PlanarFace;
using namespace qngeom;

// The parts of an exception that the tests compare. All three strings stay empty when the call
// under test returned normally, so an empty key stands for "nothing was thrown".
struct Failure {
    std::string key, file, detail;
    bool operator==(const Failure&) const = default;
};

// Runs the callable and turns a qnbase::Exception into its message key, file and detail. An
// exception of another type is not caught here and reaches the test framework, so the test fails
// instead of reporting a wrong key.
template <class F> Failure failureOf(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return {e.getMessage(0), e.getFile(0), e.getDetail(0)};
    }
    return {};
}

const std::string kAssertKey = "Tavrel_assertion_failure";

// --- A brute-force walk of a graph ---

// One step of the walk: the object met, its type and the values it holds.
struct Visit {
    // The address serves as identity and is never dereferenced, so a walk may outlive its graph.
    // It is null for an empty list entry or an absent end of a pair side.
    const void* object;
    // Codes for what was met: -1 a null, 0 a loop, 1 a position with vertex index -1, 2 a position
    // with another vertex index, 3 an interval, 10 plus the kind for a side, 20 plus the kind for
    // a region, 100 the list. The offsets keep side and region kinds apart.
    int type;
    std::vector<double> values;
};

// Goes depth first from list to regions, sides, intervals, positions and loops, and keeps no set
// of visited objects. An object reached by two paths is therefore recorded twice with the same
// address, which is what lets the comparison see sharing. It still ends, because no step leads
// back up to a region or the list.
class Walk {
public:
    std::vector<Visit> steps;

    // The loops are walked before the regions, so a loop that no region reaches is compared too.
    // An empty entry leaves a null step, so a copy that dropped or moved the entry would no longer
    // match.
    void list(const NarrowFaceRegions& l) {
        steps.push_back({&l, 100, {double(l.face()), double(l.stamp())}});
        for (const auto& loop : l.loops()) this->loop(*loop);
        for (const auto& r : l.regions())
            if (r)
                region(*r);
            else
                steps.push_back({nullptr, -1, {}});
    }
    // All numbers of the loop go into one vector of doubles, in a fixed order, so a single exact
    // comparison covers its tolerance, lengths, edges with directions, vertices and chain ids.
    void loop(const EdgeLoop& l) {
        Visit v{&l, 0, {double(l.loopNumber()), double(l.stamp()), double(l.breakVertex()), l.tol()}};
        v.values.insert(v.values.end(), l.cumLength().begin(), l.cumLength().end());
        for (const auto& [e, d] : l.items()) v.values.insert(v.values.end(), {double(e), double(d)});
        v.values.insert(v.values.end(), l.vertices().begin(), l.vertices().end());
        v.values.insert(v.values.end(), l.chainIds().begin(), l.chainIds().end());
        steps.push_back(std::move(v));
    }
    // Walks on into the loop each time, even if that loop was recorded before. The repeated step
    // proves that a copied position refers to the copied loop and not to the source's, or to a
    // second copy of it.
    void position(const EdgeLoopPosition& p) {
        steps.push_back({&p, p.getVertexIndex() == -1 ? 1 : 2,
                         {p.getLoopParam(), double(p.getVertexIndex()), double(p.stamp())}});
        loop(*p.loop());
    }
    // An interval may have no end, as those of an annulus do. The 0 or 1 among its values records
    // this, so an end lost in copying shows up here and not just as a shift of the later steps.
    void interval(const EdgeLoopInterval& i) {
        steps.push_back({&i, 3, {double(i.direction()), double(i.end() != nullptr), double(i.stamp())}});
        position(*i.start());
        if (i.end()) position(*i.end());
    }
    // Records the side first and then what it holds: an edge list has its edges among the values,
    // a pair goes on to its two positions, either of which may be null, and a loop interval goes
    // on to that interval.
    void side(const NarrowBnd& s) {
        Visit v{&s, 10 + s.getKind(), {double(s.stamp())}};
        if (s.getKind() == NarrowBnd::EdgeListKind)
            for (const auto& [e, d] : static_cast<const NarrowBndEdgeList&>(s).edges())
                v.values.insert(v.values.end(), {double(e), double(d)});
        steps.push_back(std::move(v));
        if (s.getKind() == NarrowBnd::PairKind) {
            for (const auto& p : {s.getFirst(), s.getSecond()})
                if (p)
                    position(*p);
                else
                    steps.push_back({nullptr, -1, {}});
        } else if (s.getKind() == NarrowBnd::LoopIntervalKind) {
            interval(*static_cast<const NarrowBndLoopInterval&>(s).interval());
        }
    }
    // The second side is asked for only when the region is of the regular kind; the other kinds
    // are walked with their first side alone. The intervals come before the sides, so positions
    // shared by both appear at least twice in the walk.
    void region(const NarrowFaceRegion& r) {
        steps.push_back({&r, 20 + r.getKind(), {double(r.stamp())}});
        interval(*r.interval1());
        interval(*r.interval2());
        side(*r.getFirstBnd());
        if (r.getKind() == NarrowFaceRegion::RegularKind) side(*r.getSecondBnd());
    }
};

Walk walkOf(const NarrowFaceRegions& l) {
    Walk w;
    w.list(l);
    return w;
}

// The copy's walk matches the source's step by step, the copy of x is the copy of y exactly
// when x is y, and no object is in both.
void expectIsomorphicCopy(const Walk& src, const Walk& cp) {
    // The loop below indexes both walks with one counter, so their lengths must agree first. An
    // ASSERT leaves just this helper; the calling test carries on after it.
    ASSERT_EQ(src.steps.size(), cp.steps.size());
    std::set<const void*> sourceObjects;
    for (const Visit& v : src.steps) sourceObjects.insert(v.object);
    for (std::size_t i = 0; i < src.steps.size(); ++i) {
        const Visit &a = src.steps[i], &b = cp.steps[i];
        ASSERT_EQ(a.type, b.type) << i;
        // Nulls are left out because an empty entry puts a null into sourceObjects, and the
        // equally empty entry of a correct copy would then count as a shared object.
        if (a.object) {
            ASSERT_EQ(sourceObjects.count(b.object), 0u) << i;
        }
        ASSERT_EQ(a.values, b.values) << i;
        // Compares this step with every earlier one. If steps 3 and 7 of the source are the same
        // position, steps 3 and 7 of the copy must be one object too; if they differ in the
        // source, they must differ in the copy. This catches both sharing lost and sharing wrongly
        // added.
        for (std::size_t j = 0; j < i; ++j)
            ASSERT_EQ(a.object == src.steps[j].object, b.object == cp.steps[j].object) << i << " " << j;
    }
}

std::shared_ptr<NarrowFaceRegions> copyOfList(NarrowFaceRegions& l) {
    return std::static_pointer_cast<NarrowFaceRegions>(l.clone());
}

// A partition in which each edge is replaced by itself, run forward: for 3 edges the pieces are
// {0}, {1} and {2}. Passing it to a loop's updateAfterPartition still changes the loop's stamp,
// which is the change the tests look for.
std::vector<EdgeChain> identityPieces(int edges) {
    std::vector<EdgeChain> pieces(static_cast<std::size_t>(edges));
    for (int e = 0; e < edges; ++e) pieces[static_cast<std::size_t>(e)] = {{e, Forward}};
    return pieces;
}

// --- NarrowRegionModel ---

TEST(NarrowRegionModel, CopiesOfRandomGraphsKeepTheirSharing) {
    const PlanarFace f = detailtest::ring();
    // The seed is fixed, so each run builds the same sequence of graphs and a failing trial can be
    // repeated.
    std::mt19937 rng(140);
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        const auto loops = loopsOf(*f.geom);
        // The first trial asks for 200 regions, the others for between 1 and 60. Trials 1, 4, 7
        // and 10 also pass true for the generator's last argument.
        const int n = trial == 0 ? 200 : 1 + static_cast<int>(rng() % 60);
        auto list = detailtest::randomRegionGraph(0, loops, n, rng, trial % 3 == 1);
        // Taken before the clone, so the later comparison with the source also catches a change
        // made by the copying itself, such as a moved stamp.
        const Walk before = walkOf(*list);
        auto copy = copyOfList(*list);
        expectIsomorphicCopy(before, walkOf(*copy));
        EXPECT_EQ(copy->regions().size(), list->regions().size());
        EXPECT_EQ(copy->face(), 0);

        // Changes to the copy leave the source as it was.
        std::vector<std::shared_ptr<EdgeLoopInterval>> copied;
        // Holds interval1 and interval2 of each region side by side, so an even index and the one
        // after it belong to the same region. Empty entries add nothing.
        for (const auto& r : copy->regions())
            if (r) copied.insert(copied.end(), {r->interval1(), r->interval2()});
        for (const auto& l : copy->loops()) l->updateAfterPartition(*f.geom, identityPieces(8));
        // The intervals are changed to disturb the copy; whether a merge succeeds does not matter,
        // so its exception is swallowed and the reversal after it is skipped. Writing k + 1 <
        // size() keeps the unsigned arithmetic right when there are no regions.
        for (std::size_t k = 0; k + 1 < copied.size(); k += 2) {
            try {
                copied[k]->mergeWith(*copied[k + 1]);
                copied[k]->reverse();
            } catch (const qnbase::Exception&) {
            }
        }
        for (const auto& r : copy->regions()) {
            try {
                if (r) r->reverse();
            } catch (const qnbase::Exception&) {
                // A side of real edges cannot be reversed.
            }
        }
        const Walk after = walkOf(*list);
        ASSERT_EQ(after.steps.size(), before.steps.size());
        for (std::size_t i = 0; i < after.steps.size(); ++i) {
            // The addresses must match as well as the values: the source has to hold the same
            // objects as before, not equal replacements.
            ASSERT_EQ(after.steps[i].object, before.steps[i].object) << i;
            ASSERT_EQ(after.steps[i].values, before.steps[i].values) << i;
        }
        // A second copy shares nothing with the first.
        const Walk second = walkOf(*copyOfList(*list));
        // The first copy is walked again after all its changes. It was alive while the second copy
        // was made, so no address of the second can be a reused one of the first, although the
        // second copy is already gone here.
        std::set<const void*> first;
        for (const Visit& v : walkOf(*copy).steps) first.insert(v.object);
        for (const Visit& v : second.steps)
            if (v.object) {
                ASSERT_EQ(first.count(v.object), 0u);
            }
    }
}

// The one region has both intervals on loop 0, so loop 1 is reached through the list alone. A copy
// that followed only the regions would leave loop 1 shared between the copies, and updating it in
// one would then show in the other.
TEST(NarrowRegionModel, TwoCopiesShareNoLoopEvenWithoutRegions) {
    const PlanarFace f = detailtest::ring();
    const auto loops = loopsOf(*f.geom);
    auto list = std::make_shared<NarrowFaceRegions>(0, loops);
    auto i = loops[0]->makeVertexInterval(0, 2);
    list->addRegion(std::make_shared<NarrowFaceRegionRegular>(i, loops[0]->makeVertexInterval(3, 2)));
    auto c1 = copyOfList(*list);
    auto c2 = copyOfList(*list);
    for (std::size_t k = 0; k < loops.size(); ++k) {
        EXPECT_NE(c1->loops()[k], c2->loops()[k]);
        EXPECT_NE(c1->loops()[k], loops[k]);
    }
    // Updating one copy's unreached loop changes neither the other nor the source.
    c1->loops()[1]->updateAfterPartition(*f.geom, identityPieces(8));
    EXPECT_EQ(c2->loops()[1]->stamp(), loops[1]->stamp());
    EXPECT_NE(c1->loops()[1]->stamp(), loops[1]->stamp());
    // The cached copy stays until a reset; a fresh object advances to 1.
    EXPECT_EQ(list->getUpdateCopy(), list->getUpdateCopy());
    auto cached = list->getUpdateCopy();
    list->resetUpdateCopy();
    EXPECT_NE(list->getUpdateCopy(), cached);
    EXPECT_EQ(std::make_shared<NarrowFaceRegions>(0, loops)->advanceStamp(), 1);
    // The region has been copied several times by now and its stamp still goes to 1, as for a
    // fresh object: copying does not advance the source's stamps.
    EXPECT_EQ(list->regions()[0]->advanceStamp(), 1);
}

TEST(NarrowRegionModel, EntriesRemovedAndCompacted) {
    const PlanarFace f = detailtest::ring();
    const auto loops = loopsOf(*f.geom);
    auto list = std::make_shared<NarrowFaceRegions>(0, loops);
    std::vector<std::shared_ptr<NarrowFaceRegion>> made;
    for (int k = 0; k < 4; ++k) {
        // The modulus closes the round: for k = 3 the interval runs from vertex 3 back to vertex
        // 0.
        made.push_back(std::make_shared<NarrowFaceRegionRegular>(loops[0]->makeVertexInterval(k, (k + 1) % 4),
                                                                 loops[1]->makeVertexInterval(k, (k + 1) % 4)));
        list->addRegion(made.back());
    }
    // Creates the cached copy on purpose, so that the null found after the removal shows that
    // removeRegion drops it. Without this call the check would hold trivially.
    list->getUpdateCopy();
    // Removal empties the slot and does not shift the others, so indices held elsewhere stay valid
    // until compactRegions is called.
    list->removeRegion(1);
    EXPECT_EQ(list->updateCopy(), nullptr);
    EXPECT_EQ(list->regions()[1], nullptr);
    EXPECT_EQ(list->regions().size(), 4u);
    // A reset, a copy and the covers pass the empty entry; the copy keeps it empty.
    list->resetUpdateCopy();
    auto copy = copyOfList(*list);
    ASSERT_EQ(copy->regions().size(), 4u);
    EXPECT_EQ(copy->regions()[1], nullptr);
    EXPECT_NE(copy->regions()[2], nullptr);
    const EdgeArcPos outer = loops[0]->getEdgeArc(0.1), inner = loops[1]->getEdgeArc(0.1);
    EXPECT_NO_THROW(list->coversPointPair(NarrowPointPair(outer, inner, 1.0, 2)));
    // Squeezes out the null entries and keeps the order: the list 0, null, 2, 3 becomes 0, 2, 3.
    // From here on the old indices 2 and 3 no longer fit.
    list->compactRegions();
    EXPECT_EQ(list->regions(), (std::vector<std::shared_ptr<NarrowFaceRegion>>{made[0], made[2], made[3]}));
}

TEST(NarrowRegionModel, RegularSidesAreTheIntervalsEnds) {
    const PlanarFace f = detailtest::ring();
    const auto loops = loopsOf(*f.geom);
    auto i1 = loops[0]->makeVertexInterval(0, 1), i2 = loops[1]->makeVertexInterval(2, 1);
    auto r = std::make_shared<NarrowFaceRegionRegular>(i1, i2);
    ASSERT_EQ(r->side1()->getKind(), NarrowBnd::PairKind);
    // Pointers are compared, not coordinates: the side made by the constructor holds the very
    // positions of the intervals, the first side their starts and the second their ends. Code that
    // moves an end relies on this link.
    EXPECT_EQ(r->side1()->getFirst(), i1->start());
    EXPECT_EQ(r->side1()->getSecond(), i2->start());
    EXPECT_EQ(r->side2()->getFirst(), i1->end());
    EXPECT_EQ(r->side2()->getSecond(), i2->end());
    EXPECT_TRUE(r->side1()->getEdges().empty());
    EXPECT_EQ(r->getLoopPair(), std::make_pair(0, 1));
    const auto& pair = static_cast<const NarrowBndPair&>(*r->side1());
    // The tolerance of 0 asks for the exact same number, which holds if the length is worked out
    // from the same two points in the same way.
    EXPECT_NEAR(pair.getLength(), (i1->start()->getPoint() - i2->start()->getPoint()).norm(), 0);
    // The three results: 0 for the same two positions in the same order, 1 for the same positions
    // swapped, and 2 when they are not the same two, here because one is the interval's end and
    // not its start.
    EXPECT_EQ(pair.compareEnds(NarrowBndPair(i1->start(), i2->start())), 0);
    EXPECT_EQ(pair.compareEnds(NarrowBndPair(i2->start(), i1->start())), 1);
    EXPECT_EQ(pair.compareEnds(NarrowBndPair(i1->end(), i2->start())), 2);

    // Reversal: the other interval first, both reversed; the sides swapped and reversed.
    const auto s1 = r->side1(), s2 = r->side2();
    // Saved beforehand because after the reversal these positions are the ends of their intervals,
    // and start() would return the others.
    const auto i1s = i1->start(), i2s = i2->start();
    // With interval1 from A to B and interval2 from C to D, the sides are (A, C) and (B, D).
    // Afterwards interval1 runs from D to C and interval2 from B to A, and the sides are (D, B)
    // and (C, A), so each side still joins the starts or the ends of the two intervals.
    r->reverse();
    EXPECT_EQ(r->interval1(), i2);
    EXPECT_EQ(r->interval2(), i1);
    EXPECT_EQ(i1->direction(), -1);
    EXPECT_EQ(r->side1(), s2);
    EXPECT_EQ(r->side2(), s1);
    EXPECT_EQ(s1->getFirst(), i2s);
    EXPECT_EQ(s1->getSecond(), i1s);
    // The sides follow the intervals' ends again.
    EXPECT_EQ(r->side1()->getFirst(), r->interval1()->start());
    EXPECT_EQ(r->side2()->getSecond(), r->interval2()->end());

    // syncBndEnds after an interval end moved.
    const auto p = loops[0]->makePosition(loops[0]->getEdgeArc(0.3));
    r->resetUpdateCopy();
    // Setting the end changes the interval alone; the pair side goes on holding the old position
    // until syncBndEnds copies the new one over. Code that moves an interval's end has to make
    // both calls.
    r->interval2()->setEnd(p);
    r->syncBndEnds();
    EXPECT_EQ(r->side2()->getSecond(), p);
}

TEST(NarrowRegionModel, PointPairCovers) {
    const PlanarFace f = detailtest::ring();
    const auto loops = loopsOf(*f.geom);
    // The lambdas below take fractions of the loop, so 0.1 means a tenth of the way round
    // whichever loop it is.
    const double L0 = loops[0]->getLength(), L1 = loops[1]->getLength();
    auto on0 = [&](double x) { return loops[0]->getEdgeArc(x * L0); };
    auto on1 = [&](double x) { return loops[1]->getEdgeArc(x * L1); };
    auto i1 = detailtest::intervalOf(*loops[0], on0(0.1), on0(0.3), 1);
    // Runs against the loop, from 0.3 back to 0.1. It holds the fractions between them, such as
    // 0.2, and not the long way round through 0.6.
    auto i2 = detailtest::intervalOf(*loops[1], on1(0.3), on1(0.1), -1);
    auto regular = std::make_shared<NarrowFaceRegionRegular>(i1, i2);
    // Both intervals are given a start and no end, which stands for the whole loop. That is why a
    // pair at 0.8 and 0.4 counts as covered, as long as its points lie on different loops.
    auto annulus = std::make_shared<NarrowFaceRegionAnnulus>(
        std::make_shared<EdgeLoopInterval>(i1->start()), std::make_shared<EdgeLoopInterval>(i2->start()),
        std::make_shared<NarrowBndPair>(i1->start(), i2->start()));
    auto p = loops[0]->makePosition(on0(0.6)), q = loops[1]->makePosition(on1(0.6));
    // Each interval starts and ends at the same position, so the neck covers the single pair (0.6,
    // 0.6), and moving one point to 0.7 is enough to lose it.
    auto neck = std::make_shared<NarrowFaceRegionEdge>(std::make_shared<EdgeLoopInterval>(p, p),
                                                       std::make_shared<EdgeLoopInterval>(q, q),
                                                       std::make_shared<NarrowBndPair>(p, q));
    // A strip with its second side along loop 0 covers points strictly inside that side.
    auto along = std::make_shared<NarrowFaceRegionRegular>(
        i1, i2, std::make_shared<NarrowBndPair>(i1->start(), i2->start()),
        std::make_shared<NarrowBndLoopInterval>(detailtest::intervalOf(*loops[0], on0(0.7), on0(0.9), 1)));
    // A regular region needs one point in each interval, with the ends included. A side along the
    // loop can stand in for an interval, but without its ends: 0.8 lies inside 0.7 to 0.9 and
    // counts, while 0.9 itself does not.
    const struct {
        const char* what;
        std::shared_ptr<NarrowFaceRegion> r;
        EdgeArcPos a, b;
        bool covered;
    } cases[] = {
        {"regular, both inside", regular, on0(0.2), on1(0.2), true},
        {"regular, at the ends", regular, on0(0.1), on1(0.1), true},
        {"regular, one outside", regular, on0(0.2), on1(0.5), false},
        {"regular, both on one loop", regular, on0(0.2), on0(0.25), false},
        {"annulus, across", annulus, on0(0.8), on1(0.4), true},
        {"annulus, one loop only", annulus, on0(0.8), on0(0.4), false},
        {"neck, at both positions", neck, on0(0.6), on1(0.6), true},
        {"neck, one position", neck, on0(0.6), on1(0.7), false},
        {"side along the loop, strictly inside", along, on0(0.8), on1(0.2), true},
        {"side along the loop, at its end", along, on0(0.9), on1(0.2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.r->coversPointPair(NarrowPointPair(c.a, c.b, 0.0, 2)), c.covered);
    }
    auto list = std::make_shared<NarrowFaceRegions>(0, loops);
    list->addRegion(regular);
    list->addRegion(neck);
    // The strip stops at 0.3, so this pair is covered by the neck alone: one covering region is
    // enough for the list. The pair at 0.5 lies in neither.
    EXPECT_TRUE(list->coversPointPair(NarrowPointPair(on0(0.6), on1(0.6), 0, 2)));
    EXPECT_FALSE(list->coversPointPair(NarrowPointPair(on0(0.5), on1(0.5), 0, 2)));
}

TEST(NarrowRegionModel, PointPairOrder) {
    // The constructor puts the point on the lower edge first, so a pair found from either end is
    // stored alike: edges 5 and 2 come out as 2 and 5.
    const NarrowPointPair swapped({5, 0.5}, {2, 0.1}, 1.0, 1);
    EXPECT_EQ(swapped.first, (EdgeArcPos{2, 0.1}));
    EXPECT_EQ(swapped.second, (EdgeArcPos{5, 0.5}));
    // On one edge the arc decides the order, so 0.2 comes before 0.9.
    const NarrowPointPair sameEdge({3, 0.9}, {3, 0.2}, 1.0, 1);
    EXPECT_EQ(sameEdge.first.arc, 0.2);
    // In ascending order, with neighbours differing in one deciding key. The last number counts
    // first, which puts distance 5 with 0 ahead of distance 1 with 1; then the distance; then the
    // first edge; then the second edge.
    const NarrowPointPair cases[] = {{{1, 0}, {2, 0}, 5.0, 0}, {{1, 0}, {2, 0}, 1.0, 1}, {{1, 0}, {2, 0}, 2.0, 1},
                                     {{1, 0}, {3, 0}, 2.0, 1}, {{2, 0}, {3, 0}, 2.0, 1}, {{0, 0}, {1, 0}, 0.5, 2}};
    for (std::size_t k = 0; k + 1 < std::size(cases); ++k) {
        EXPECT_TRUE(cases[k] < cases[k + 1]) << k;
        EXPECT_FALSE(cases[k + 1] < cases[k]) << k;
    }
    EXPECT_TRUE(cases[2] == NarrowPointPair({2, 0}, {1, 0}, 2.0, 1));
}

TEST(NarrowRegionModel, SettledAndDeclaredOperations) {
    const PlanarFace f = detailtest::ring();
    const auto loops = loopsOf(*f.geom);
    auto i1 = loops[0]->makeVertexInterval(0, 1), i2 = loops[1]->makeVertexInterval(2, 1);
    auto regular = std::make_shared<NarrowFaceRegionRegular>(i1, i2);
    auto side = std::make_shared<NarrowBndPair>(i1->start(), i2->start());
    auto annulus = std::make_shared<NarrowFaceRegionAnnulus>(std::make_shared<EdgeLoopInterval>(i1->start()),
                                                             std::make_shared<EdgeLoopInterval>(i2->start()), side);
    auto neck = std::make_shared<NarrowFaceRegionEdge>(loops[0]->makeVertexInterval(3, 3),
                                                       loops[1]->makeVertexInterval(0, 0), side);
    // The pairs are an edge and a direction, where 1 comes back as Forward and -1 as Reverse. The
    // 4 is the stamp, chosen other than 0 so that the clone's stamp can be told from it.
    auto edges = std::make_shared<NarrowBndEdgeList>(std::vector<std::pair<int, int>>{{3, 1}, {5, -1}}, 4);
    auto alongSide = std::make_shared<NarrowBndLoopInterval>(i1);
    std::set<std::pair<int, int>> pairs;
    // These containers are passed to all the calls below and must come out as they went in, so one
    // check at the end covers the whole group.
    std::vector<int> flags(16, 0);
    std::map<int, std::shared_ptr<FaceShapeData>> shapes;
    std::set<int> ignore;
    bool ok = true;
    const DomAdj& adj = *f.geom->getDomAdj();

    // What the kinds settle themselves.
    EXPECT_FALSE(neck->bordersThinDomain(0, *f.geom, 1.0));
    EXPECT_EQ(neck->makeCollapsePlan(*f.geom, adj, adj, {0}, ok), nullptr);
    annulus->collectCutVertexPairs(pairs);
    annulus->markBndEdges(flags);
    annulus->collectIgnoreEdges(0.1, 0.1, 1.0, *f.geom, shapes, ignore);
    neck->collectIgnoreEdges(0.1, 0.1, 1.0, *f.geom, shapes, ignore);
    alongSide->collectVertexPair(pairs);
    EXPECT_TRUE(pairs.empty() && ignore.empty());
    EXPECT_EQ(flags, std::vector<int>(16, 0));
    EXPECT_FALSE(annulus->isShortPocket() || neck->isShortPocket());
    EXPECT_FALSE(annulus->overlapsLoopSide(*regular) || neck->overlapsLoopSide(*regular));
    // Annulus and neck return themselves and not a copy, so a caller can put the result back in
    // place of the region without asking its kind.
    EXPECT_EQ(annulus->closeToAnnulus(1.0), annulus);
    EXPECT_EQ(neck->closeToAnnulus(1.0), neck);
    EXPECT_EQ(edges->stamp(), 4);
    EXPECT_EQ(edges->getEdges(), (EdgeChain{{3, Forward}, {5, Reverse}}));
    EXPECT_EQ(std::static_pointer_cast<NarrowBndEdgeList>(edges->clone())->edges(), edges->edges());
    // The clone takes over the edges but not the stamp: it starts from 0 although the source
    // stands at 4.
    EXPECT_EQ(edges->clone()->stamp(), 0);
    EXPECT_EQ(alongSide->getEdges(), i1->getEdges());
    EXPECT_EQ(alongSide->getFirst(), i1->start());
    EXPECT_EQ(alongSide->getSecond(), i1->end());

    // Operations the kind does not support must fail with the assertion key instead of returning
    // something. A call that returned normally would give an empty key and fail the comparison.
    const struct {
        const char* name;
        std::function<void()> call;
        std::string key;
    } cases[] = {
        {"NarrowBndEdgeList::classifyPoint", [&] { edges->classifyPoint({0, 0.1}); }, kAssertKey},
        {"NarrowBndEdgeList::getFirst", [&] { edges->getFirst(); }, kAssertKey},
        {"NarrowBndEdgeList::getSecond", [&] { edges->getSecond(); }, kAssertKey},
        {"NarrowBndEdgeList::setFirst", [&] { edges->setFirst(nullptr); }, kAssertKey},
        {"NarrowBndEdgeList::setSecond", [&] { edges->setSecond(nullptr); }, kAssertKey},
        {"NarrowBndEdgeList::overlapsRegionIntervals", [&] { edges->overlapsRegionIntervals(*regular); }, kAssertKey},
        {"NarrowBndEdgeList::collectVertexPair", [&] { edges->collectVertexPair(pairs); }, kAssertKey},
        {"NarrowBndEdgeList::updateAfterCut", [&] { edges->updateAfterCut({}, {}); }, kAssertKey},
        {"NarrowBndEdgeList::reverse", [&] { edges->reverse(); }, kAssertKey},
        {"NarrowFaceRegionAnnulus::joinWith", [&] { annulus->joinWith(*regular); }, kAssertKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Failure got = failureOf(c.call);
        EXPECT_EQ(got.key, c.key);
        EXPECT_EQ(got.file, "narrowfaceregion");
    }

    // Only necks: no narrow region, without asking anything unsupported.
    auto necks = std::make_shared<NarrowFaceRegions>(0, loops);
    necks->addRegion(neck);
    EXPECT_FALSE(necks->hasNarrowRegion(*f.geom, 1.0));
}

TEST(NarrowRegionModel, RegionNotHeldBySharedPointer) {
    const PlanarFace f = detailtest::ring();
    const auto loops = loopsOf(*f.geom);
    // Lives on the stack with no shared owner. closeToAnnulus returns the region itself as a
    // shared pointer, which cannot be had here, and the failure must be the library's own
    // exception: a std::bad_weak_ptr would pass through failureOf uncaught.
    NarrowFaceRegionRegular alone(loops[0]->makeVertexInterval(0, 1), loops[1]->makeVertexInterval(2, 1));
    EXPECT_EQ(failureOf([&] { alone.closeToAnnulus(1.0); }).key, kAssertKey);
    EXPECT_EQ(failureOf([&] { alone.closeToAnnulus(1.0); }).file, "narrowfaceregion");
}

// --- NarrowRegionMerge ---

// Strips across the rectangle [0, 10] x [0, 1] between x = a and x = b: interval1 along the
// bottom (with the loop), interval2 along the top (against it).
struct Rect {
    // Must be declared before loops, because members are initialised in the order of declaration
    // and the loops are taken from this face.
    PlanarFace f = detailtest::rectangle(10, 1);
    std::vector<std::shared_ptr<EdgeLoop>> loops = loopsOf(*f.geom);
    EdgeArcPos bottom(double x) const { return edgePointAt(f, *loops[0], {x, 0}); }
    // The loop starts at (0, 0), runs 10 along the bottom and 1 up the right side, and comes back
    // along the top, so the point at x on top has the parameter 10 + 1 + (10 - x) = 21 - x. The
    // expected values 19 and 15 below come from x = 2 and x = 6.
    EdgeArcPos top(double x) const { return edgePointAt(f, *loops[0], {x, 1}); }
    std::shared_ptr<NarrowFaceRegionRegular> strip(double a, double b) const {
        return detailtest::strip({loops[0], loops[0], bottom(a), bottom(b), top(a), top(b), 1, -1});
    }
    double param(const std::shared_ptr<EdgeLoopPosition>& p) const { return p->getLoopParam(); }
};

// Strips between the two circles of the ring from angle a to angle b (counter-clockwise):
// interval1 on the outer loop with it, interval2 on the inner loop against it.
struct Ring {
    PlanarFace f = detailtest::ring();
    std::vector<std::shared_ptr<EdgeLoop>> loops = loopsOf(*f.geom);
    // The angle may go past a full turn, since it enters through the cosine and sine; the strip
    // round the ring makes use of this. The outer circle has radius 2, so one radian is an arc of
    // 2.
    EdgeArcPos outer(double t) const { return edgePointAt(f, *loops[0], {2 * std::cos(t), 2 * std::sin(t)}); }
    EdgeArcPos inner(double t) const { return edgePointAt(f, *loops[1], {std::cos(t), std::sin(t)}); }
    std::shared_ptr<NarrowFaceRegionRegular> strip(double a, double b) const {
        return detailtest::strip({loops[0], loops[1], outer(a), outer(b), inner(a), inner(b), 1, -1});
    }
};

// Checks the fixtures apart from the merge rules, with the points named in the order the loop
// meets them: rising x on the bottom, falling x on top, falling angle on the inner circle. If this
// test fails, the numbers expected in the merge tests no longer hold.
TEST(NarrowRegionMerge, FixturesRunAsAssumed) {
    const Rect r;
    ASSERT_EQ(r.loops.size(), 1u);
    EXPECT_NEAR(r.loops[0]->getDistance(r.bottom(2), r.bottom(4)), 2.0, 1e-12);
    EXPECT_NEAR(r.loops[0]->getDistance(r.top(4), r.top(2)), 2.0, 1e-12);
    const Ring g;
    ASSERT_EQ(g.loops.size(), 2u);
    EXPECT_NEAR(g.loops[0]->getDistance(g.outer(0.5), g.outer(1.5)), 2.0, 1e-3);
    EXPECT_NEAR(g.loops[1]->getDistance(g.inner(1.5), g.inner(0.5)), 1.0, 1e-3);
}

// mergeWith answers through its result and the code together. A new region comes with code 0. Null
// with 0 means the two have nothing to do with each other, null with 1 that the new region is
// already covered by the existing one, and null with 2 that the new region covers the existing
// one. The entry is passed by reference and may be replaced.
TEST(NarrowRegionMerge, NewRegionAgainstExisting) {
    const double w = 1.0;
    {
        SCOPED_TRACE("disjoint loops");
        const Ring g;
        // Both intervals of the new region lie on the outer loop and both of the existing one on
        // the inner, so they have no loop in common and the entry must remain the same object.
        auto n = std::make_shared<NarrowFaceRegionRegular>(
            detailtest::intervalOf(*g.loops[0], g.outer(0.2), g.outer(0.4), 1),
            detailtest::intervalOf(*g.loops[0], g.outer(2.4), g.outer(2.2), 1));
        std::shared_ptr<NarrowFaceRegion> o = std::make_shared<NarrowFaceRegionRegular>(
            detailtest::intervalOf(*g.loops[1], g.inner(0.4), g.inner(0.2), 1),
            detailtest::intervalOf(*g.loops[1], g.inner(2.2), g.inner(2.4), 1));
        const auto entry = o;
        int code = -1;
        EXPECT_EQ(n->mergeWith(w, o, code), nullptr);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(o, entry);
    }
    {
        SCOPED_TRACE("identical");
        const Rect r;
        auto n = r.strip(2, 4);
        std::shared_ptr<NarrowFaceRegion> o = r.strip(2, 4);
        // Keeps the original region alive, so a different address found after the call means a new
        // object and not the old memory used again.
        const auto entry = o;
        const auto os = o->interval1()->start();
        int code = -1;
        EXPECT_EQ(n->mergeWith(w, o, code), nullptr);
        EXPECT_EQ(code, 1);
        // The entry is the snapshot taken before the merge: the same stretches, other objects.
        EXPECT_NE(o, entry);
        EXPECT_NE(o->interval1()->start(), os);
        EXPECT_EQ(o->interval1()->start()->loop(), r.loops[0]);
        EXPECT_NEAR(r.param(o->interval1()->start()), 2.0, 1e-12);
        EXPECT_NEAR(r.param(o->interval1()->end()), 4.0, 1e-12);
        EXPECT_NEAR(r.param(o->interval2()->start()), 21.0 - 2.0, 1e-12);
        EXPECT_EQ(o->interval2()->direction(), -1);
    }
    {
        SCOPED_TRACE("containing");
        const Rect r;
        std::shared_ptr<NarrowFaceRegion> o = r.strip(2, 4);
        int code = -1;
        // Strip 1 to 5 contains 2 to 4, hence code 2. The next call works on the entry this one
        // leaves behind, which still covers 2 to 4 and so contains 2.5 to 3.5, hence code 1.
        EXPECT_EQ(r.strip(1, 5)->mergeWith(w, o, code), nullptr);
        EXPECT_EQ(code, 2);
        EXPECT_EQ(r.strip(2.5, 3.5)->mergeWith(w, o, code), nullptr);
        EXPECT_EQ(code, 1);
    }
    {
        SCOPED_TRACE("continuing strips");
        const Rect r;
        // Touches the existing strip at x = 4 and nowhere else. The new region is the later one
        // along the bottom, yet the result has to start at the existing strip's x = 2.
        auto n = r.strip(4, 6);
        std::shared_ptr<NarrowFaceRegion> o = r.strip(2, 4);
        const auto existing = o;
        int code = -1;
        const auto merged = n->mergeWith(w, o, code);
        EXPECT_EQ(code, 0);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->getKind(), NarrowFaceRegion::RegularKind);
        EXPECT_NEAR(merged->interval1()->getLength(), 4.0, 1e-12);
        EXPECT_NEAR(merged->interval2()->getLength(), 4.0, 1e-12);
        EXPECT_NEAR(r.param(merged->interval1()->start()), 2.0, 1e-12);
        EXPECT_NEAR(r.param(merged->interval1()->end()), 6.0, 1e-12);
        EXPECT_NEAR(r.param(merged->interval2()->start()), 19.0, 1e-12);
        EXPECT_NEAR(r.param(merged->interval2()->end()), 15.0, 1e-12);
        // Its sides close it at x = 2 and x = 6.
        EXPECT_EQ(merged->getFirstBnd()->getFirst(), merged->interval1()->start());
        EXPECT_EQ(merged->getSecondBnd()->getSecond(), merged->interval2()->end());
    }
    {
        SCOPED_TRACE("a strip round the ring");
        const Ring g;
        // Together with the second strip, from 3.5 to about 6.58, this goes once round and the two
        // meet at both ends. Joining at one end gives a strip whose ends coincide, which has to
        // close to an annulus.
        auto n = g.strip(0.3, 3.5);
        std::shared_ptr<NarrowFaceRegion> o = g.strip(3.5, 0.3 + 2 * detailtest::kPi);
        int code = -1;
        const auto merged = n->mergeWith(w, o, code);
        EXPECT_EQ(code, 0);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->getKind(), NarrowFaceRegion::AnnulusKind);
        EXPECT_EQ(merged->interval1()->end(), nullptr);
        EXPECT_EQ(merged->interval2()->end(), nullptr);
        EXPECT_EQ(merged->getLoopPair(), std::make_pair(0, 1));
        EXPECT_EQ(merged->getFirstBnd()->getFirst(), merged->interval1()->start());
    }
}

TEST(NarrowRegionMerge, CloseToAnnulus) {
    const double w = 1.0;
    const Ring g;
    // interval1 round the outer loop from one vertex to itself, interval2 leaving a gap on the
    // inner loop below three widths (but not from a vertex), or above it.
    const struct {
        const char* what;
        double gap;
        bool ring;
    } cases[] = {{"gap of 2.5 widths", 2.5, true}, {"gap of 3.5 widths", 3.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs once round the loop but still has an end, at the same vertex as its start. Closing
        // the strip removes that end, which is how an interval of an annulus is told from one of a
        // strip.
        auto i1 = g.loops[0]->makeVertexInterval(1, 1);
        // Inner loop (radius 1, run clockwise): a gap of arc c.gap from angle 0.2 on, forward.
        auto i2 = detailtest::intervalOf(*g.loops[1], g.inner(0.2), g.inner(0.2 - c.gap), -1);
        auto strip = std::make_shared<NarrowFaceRegionRegular>(i1, i2);
        // The interval runs against the loop, so the uncovered part lies forward from its start to
        // its end. For a gap of 2.5 the interval itself covers about 2 pi - 2.5 = 3.78 of the
        // inner circle.
        ASSERT_NEAR(g.loops[1]->forwardDistance(i2->start()->getLoopParam(), i2->end()->getLoopParam()), c.gap, 1e-3);
        const auto result = strip->closeToAnnulus(w);
        if (!c.ring) {
            // A gap of 3.5 is over three widths of 1.0, so the strip itself comes back and its
            // intervals keep their ends.
            EXPECT_EQ(result, strip);
            EXPECT_NE(i2->end(), nullptr);
            continue;
        }
        ASSERT_EQ(result->getKind(), NarrowFaceRegion::AnnulusKind);
        // The annulus takes over the strip's own interval objects and changes them, so the strip
        // must not be used as a strip after a successful closing.
        EXPECT_EQ(result->interval1(), i1);
        EXPECT_EQ(i1->end(), nullptr);
        EXPECT_EQ(i2->end(), nullptr);
        EXPECT_EQ(result->getFirstBnd()->getSecond(), i2->start());
        EXPECT_EQ(result->getFirstBnd()->getFirst(), i1->start());
    }
    // The other way round: interval2 from one vertex to itself, interval1 on the outer loop
    // leaving a gap of 2.5 widths from its end forward to its start.
    {
        SCOPED_TRACE("gap on the first loop");
        // This interval runs with the loop, so the gap lies forward from its end to its start. An
        // angle of 1.25 on radius 2 gives an arc of 2.5, again below three widths.
        auto i1 = g.loops[0]->makeInterval(g.outer(0.2), g.outer(0.2 - 1.25));
        auto i2 = g.loops[1]->makeVertexInterval(2, 2);
        ASSERT_NEAR(g.loops[0]->forwardDistance(i1->end()->getLoopParam(), i1->start()->getLoopParam()), 2.5, 1e-3);
        auto strip = std::make_shared<NarrowFaceRegionRegular>(i1, i2);
        const auto result = strip->closeToAnnulus(w);
        ASSERT_EQ(result->getKind(), NarrowFaceRegion::AnnulusKind);
        EXPECT_EQ(i1->end(), nullptr);
        EXPECT_EQ(i2->end(), nullptr);
        // The new start lies in the gap.
        const double t = i1->start()->getLoopParam();
        EXPECT_LT(g.loops[0]->forwardDistance(g.loops[0]->getLoopParam(g.outer(0.2 - 1.25)), t), 2.5);
    }
    // Both on one loop: itself.
    const Rect r;
    auto s = r.strip(2, 4);
    EXPECT_EQ(s->closeToAnnulus(w), s);
}

TEST(NarrowRegionMerge, CornersWithinThreeWidthsBecomeOne) {
    const double w = 1.0;
    const Rect r;
    // a from x = 2 to 4, b from 4 to 6 sharing the bottom corner; the top corners 0.5 apart.
    auto a = r.strip(2, 4);
    auto b = std::make_shared<NarrowFaceRegionRegular>(
        detailtest::intervalOf(*r.loops[0], r.bottom(4), r.bottom(6), 1),
        detailtest::intervalOf(*r.loops[0], r.top(4.5), r.top(6), -1));
    b->resetUpdateCopy();
    // Makes the bottom corner one position object held by both strips, so the top corners are what
    // is left to bring together. The pair side is then synced, as it still holds the old start.
    b->interval1()->setStart(a->interval1()->end());
    b->syncBndEnds();
    NarrowFaceRegion::snapCorners(*a, w, *b);
    EXPECT_EQ(a->interval2()->end(), b->interval2()->start());
    // The corners were at x = 4 and x = 4.5, with parameters 17 and 16.5. Both are replaced by one
    // position halfway, at 16.75, which is x = 4.25.
    EXPECT_NEAR(r.param(a->interval2()->end()), 21.0 - 4.25, 1e-12);
    EXPECT_EQ(a->getSecondBnd()->getSecond(), a->interval2()->end());
    EXPECT_EQ(b->getFirstBnd()->getSecond(), b->interval2()->start());

    // Beyond three widths nothing moves.
    auto c = r.strip(2, 4);
    // The top corners now lie at x = 4 and x = 7.5, a distance of 3.5 against a limit of 3 widths.
    auto d = std::make_shared<NarrowFaceRegionRegular>(
        detailtest::intervalOf(*r.loops[0], r.bottom(4), r.bottom(9), 1),
        detailtest::intervalOf(*r.loops[0], r.top(7.5), r.top(9), -1));
    d->interval1()->setStart(c->interval1()->end());
    d->syncBndEnds();
    const auto before = d->interval2()->start();
    NarrowFaceRegion::snapCorners(*c, w, *d);
    EXPECT_EQ(d->interval2()->start(), before);
    EXPECT_NE(c->interval2()->end(), before);

    // A neck keeps its own position.
    auto p = r.loops[0]->makePosition(r.top(4.4));
    auto neck = std::make_shared<NarrowFaceRegionEdge>(std::make_shared<EdgeLoopInterval>(a->interval1()->end(),
                                                                                          a->interval1()->end()),
                                                       std::make_shared<EdgeLoopInterval>(p, p),
                                                       std::make_shared<NarrowBndPair>(a->interval1()->end(), p));
    auto e = r.strip(2, 4);
    e->interval1()->setEnd(a->interval1()->end());
    e->syncBndEnds();
    // The neck's top position is at x = 4.4 and the strip's corner at x = 4. There is no averaging
    // here: the strip takes over the neck's position object. With two necks neither could give
    // way, so that call must fail.
    NarrowFaceRegion::snapCorners(*neck, w, *e);
    EXPECT_EQ(e->interval2()->end(), p);
    EXPECT_EQ(failureOf([&] { NarrowFaceRegion::snapCorners(*neck, w, *neck); }).key, kAssertKey);
}

TEST(NarrowRegionMerge, JoinWith) {
    const Rect r;
    auto a = r.strip(2, 4), b = r.strip(4, 6);
    b->resetUpdateCopy();
    // Both corners are made common objects before joining, in the state that snapping the corners
    // produces.
    b->interval1()->setStart(a->interval1()->end());
    b->interval2()->setStart(a->interval2()->end());
    b->syncBndEnds();
    auto bSide2 = b->side2();
    // The first strip is extended in place and returned. It takes over the second strip's far side
    // and interval ends as the same objects, so the two strips share parts afterwards.
    EXPECT_EQ(a->joinWith(*b), a);
    EXPECT_EQ(a->side2(), bSide2);
    EXPECT_EQ(a->interval1()->end(), b->interval1()->end());
    // A neck joined with a strip is a new strip sharing the strip's parts.
    auto p = a->interval1()->start(), q = a->interval2()->start();
    auto neck = std::make_shared<NarrowFaceRegionEdge>(std::make_shared<EdgeLoopInterval>(p, p),
                                                       std::make_shared<EdgeLoopInterval>(q, q),
                                                       std::make_shared<NarrowBndPair>(p, q));
    // A neck has no length to extend, so the result is a new regular region that uses the strip's
    // interval objects and its far side.
    const auto joined = neck->joinWith(*a);
    ASSERT_EQ(joined->getKind(), NarrowFaceRegion::RegularKind);
    EXPECT_NE(joined, a);
    EXPECT_EQ(joined->interval1(), a->interval1());
    EXPECT_EQ(joined->getSecondBnd(), a->getSecondBnd());
    auto other = std::make_shared<NarrowFaceRegionEdge>(std::make_shared<EdgeLoopInterval>(q, q),
                                                        std::make_shared<EdgeLoopInterval>(p, p),
                                                        std::make_shared<NarrowBndPair>(q, p));
    // Two necks over the same two positions add nothing to each other, even with the order
    // swapped, so the first one is returned as it is.
    EXPECT_EQ(neck->joinWith(*other), neck);
}

TEST(NarrowRegionMerge, ShortPockets) {
    // A pocket: the mouth a straight cut from P on one side to Q on the other, the bottom a
    // side along the boundary; its stretch the loop from P forward to Q.
    struct Pocket {
        const char* what;
        std::function<PlanarFace()> face;
        DVec2 p, pIn, qIn, q;  // P, then toward the bottom on both sides, Q
        double ratio;          // stretch / mouth
        bool dropped;
    };
    // On the rectangle the mouth is 1 and the stretch runs along u, the short edge of 1 and u
    // again. The ratio is 1 + 2u, so 0.35 gives 1.7 and 0.5 gives 2.
    const double u17 = 0.35, u2 = 0.5;
    // With P and Q at distance 1 from the tip the stretch is 2 and the mouth 1 / len, where len is
    // the length of a side, so the ratio is 2 len. For d9, len is the root of 20 + 0.25, which is
    // 4.5, giving 9; for d11 it is the root of 30.25, which is 5.5, giving 11.
    const double d9 = 0.5 * std::sqrt(80.0), d11 = 0.5 * std::sqrt(120.0);
    auto onWedge = [](double d, double s, bool upper) {  // s from the tip (d, 0.5) along a side
        const double len = std::hypot(d, 0.5);
        return DVec2(d - s * d / len, upper ? 0.5 + s * 0.5 / len : 0.5 - s * 0.5 / len);
    };
    // The cases come in pairs on either side of a limit that depends on the number of chains in
    // the stretch: with three chains 1.7 is dropped and 2 is kept, with two chains 9 is dropped
    // and 11 is kept.
    const Pocket cases[] = {
        {"three chains, 1.7 times the mouth", [] { return detailtest::rectangle(10, 1); }, {10 - u17, 0},
         {10 - u17 / 2, 0}, {10 - u17 / 2, 1}, {10 - u17, 1}, 1.7, true},
        {"three chains, 2 times the mouth", [] { return detailtest::rectangle(10, 1); }, {10 - u2, 0}, {10 - u2 / 2, 0},
         {10 - u2 / 2, 1}, {10 - u2, 1}, 2.0, false},
        {"two chains, 9 times the mouth", [&] { return detailtest::wedge(d9); }, onWedge(d9, 1.0, false),
         onWedge(d9, 0.5, false), onWedge(d9, 0.5, true), onWedge(d9, 1.0, true), 9.0, true},
        {"two chains, 11 times the mouth", [&] { return detailtest::wedge(d11); }, onWedge(d11, 1.0, false),
         onWedge(d11, 0.5, false), onWedge(d11, 0.5, true), onWedge(d11, 1.0, true), 11.0, false},
    };
    for (const Pocket& c : cases) {
        SCOPED_TRACE(c.what);
        const PlanarFace f = c.face();
        const auto loop = loopsOf(*f.geom)[0];
        auto at = [&](DVec2 x) { return edgePointAt(f, *loop, x); };
        auto i1 = loop->makeInterval(at(c.p), at(c.pIn));
        auto i2 = detailtest::intervalOf(*loop, at(c.q), at(c.qIn), -1);
        // Starts at the end of the first interval and ends at the end of the second, sharing both
        // position objects. The three parts thus follow each other along the loop from P to Q
        // without a gap.
        auto bottom = std::make_shared<EdgeLoopInterval>(i1->end(), i2->end());
        auto pocket = std::make_shared<NarrowFaceRegionRegular>(i1, i2, std::make_shared<NarrowBndPair>(i1->start(), i2->start()),
                                                                std::make_shared<NarrowBndLoopInterval>(bottom));
        const auto j = pocket->getLoopInterval();
        ASSERT_NE(j, nullptr);
        // The cast holds because the first side was built as a pair just above. After the reversal
        // below the first side is the one along the loop, and this cast would be wrong.
        const double mouth = static_cast<const NarrowBndPair&>(*pocket->side1()).getLength();
        EXPECT_NEAR(j->getLength() / mouth, c.ratio, 1e-6);
        EXPECT_EQ(pocket->isShortPocket(), c.dropped);
        // The same pocket seen from its other side.
        pocket->reverse();
        EXPECT_EQ(pocket->side1()->getKind(), NarrowBnd::LoopIntervalKind);
    }
    // Two straight sides: no pocket.
    const Rect r;
    EXPECT_FALSE(r.strip(2, 4)->isShortPocket());
    EXPECT_EQ(r.strip(2, 4)->getLoopInterval(), nullptr);
}

TEST(NarrowRegionMerge, LoopSidesOverlap) {
    const Rect r;
    auto a = r.strip(2, 4);
    // A strip whose second side runs along the bottom from x = 3 to 5 overlaps a's interval1.
    auto b = std::make_shared<NarrowFaceRegionRegular>(
        detailtest::intervalOf(*r.loops[0], r.bottom(6), r.bottom(7), 1),
        detailtest::intervalOf(*r.loops[0], r.top(6), r.top(7), -1), std::make_shared<NarrowBndPair>(nullptr, nullptr),
        std::make_shared<NarrowBndLoopInterval>(detailtest::intervalOf(*r.loops[0], r.bottom(3), r.bottom(5), 1)));
    // The question is not symmetric: it sets the sides along the loop of the region asked against
    // the intervals of the other. Here 3 to 5 meets 2 to 4, while the plain strip has two straight
    // sides and so nothing to set against the other.
    EXPECT_TRUE(b->overlapsLoopSide(*a));
    EXPECT_FALSE(a->overlapsLoopSide(*b));
    auto c = r.strip(8, 9);
    EXPECT_FALSE(b->overlapsLoopSide(*c));
    int code = -1;
    std::shared_ptr<NarrowFaceRegion> entry = a;
    // The intervals of the new region, at x = 6 to 7, stay clear of the existing strip, so the
    // overlap of its side alone decides. It is answered like a region already covered: no result
    // and code 1.
    EXPECT_EQ(b->mergeWith(1.0, entry, code), nullptr);
    EXPECT_EQ(code, 1);
}

} // namespace
