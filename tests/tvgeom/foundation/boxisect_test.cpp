// Tests of the event sweep and the box tree against brute force, CGAL and Boost.Geometry.
#include "boxisect.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "boxoracle.h"
#include "catchexception.h"
#include "geomtestutil.h"
#include "removalevent.h"

using namespace qngeom;
using qnvec::DVec2;
using qnvec::DVec3;

namespace {

using geomtest::box3;
using geomtest::EventPointEnd;

// Member boxes of one group (numbered by their index in boxes) and their events.
struct Sweep {
    // The group's list of types to intersect, filled with addIsect by each test before sweeping,
    // decides which groups are paired.
    std::shared_ptr<BoundingBox> group;
    std::vector<std::shared_ptr<BoundingBox>> members;
    EventPoints events;

    // Empty boxes are skipped because BoundingBox refuses them with an exception, yet the others
    // keep their index in boxes as id, so results compare directly with brute force over the same
    // vector. The non-empty boxes must share one dimension; the last one found sets it for the
    // group, and it stays 0 if there is none.
    Sweep(const std::vector<std::shared_ptr<Box>>& boxes, int groupNo, double tol, bool withEnds) {
        int sdim = 0;
        for (const auto& b : boxes) {
            if (!b->isEmpty()) sdim = b->getSdim();
        }
        group = std::make_shared<BoundingBox>(sdim, groupNo, 0.0);
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            if (boxes[i]->isEmpty()) continue;
            auto m = std::make_shared<BoundingBox>(i, tol, boxes[i]);
            // The first constructor argument is the type, not the id. The id stays -1 until set
            // here, and every pair would then read (-1, -1).
            m->setId(i);
            m->belongsTo(group);
            members.push_back(m);
            events.push_back(std::make_shared<bounds::EventPointStart>(m));
            // End events are optional. The sweep must give the same pairs without them, so both
            // forms are tested.
            if (withEnds) events.push_back(std::make_shared<EventPointEnd>(m));
        }
    }
};

// With ordered false the pair keeps which box came first. The one-group test relies on this,
// expecting {1, 0}, as do the comparisons of two lists, where the two ids index different vectors.
boxoracle::Pairs ids(const bounds::BoxPairs& pairs, bool ordered) {
    boxoracle::Pairs out;
    for (const auto& p : pairs) out.emplace_back(p.first->getId(), p.second->getId());
    return boxoracle::sortedPairs(out, ordered);
}

// The early return matters because a default Box has no axis to read. A box that is not empty must
// have three axes, or getMinCoord(2) throws.
Box3 toBox3(const Box& b) {
    if (b.isEmpty()) return Box3();
    return box3({b.getMinCoord(0), b.getMinCoord(1), b.getMinCoord(2)},
                {b.getMaxCoord(0), b.getMaxCoord(1), b.getMaxCoord(2)});
}

bool closedIntersect(BoundingBox a, BoundingBox b) { return a.intersect(b); }

}  // namespace

TEST(BoundingBox, ClosedAndOpenTouchingRules) {
    auto make = [](DVec3 lo, DVec3 hi, double tol, bool open) {
        BoundingBox b(0, tol, Box(lo, hi));
        b.setOpen(open);
        return b;
    };
    // Closed boxes meet if the gap is at most the sum of both tolerances: at 0.1 each, a gap of
    // 0.15 passes and 0.25 does not. Open boxes that merely share a face do not meet, but a flat
    // face or an edge lying on the other box's boundary does, while a single point at a corner
    // does not. The open rows at 0.01 allow a gap of 0.02, so the face at 1.1 is clear of the top
    // plane.
    struct Case {
        const char* name;
        DVec3 alo, ahi, blo, bhi;
        double tol;
        bool open, meet;
    } cases[] = {
        {"closed touching faces", {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 1, 1}, 0, false, true},
        {"closed gap within tolerance", {0, 0, 0}, {1, 1, 1}, {1.15, 0, 0}, {2, 1, 1}, 0.1, false, true},
        {"closed gap beyond tolerance", {0, 0, 0}, {1, 1, 1}, {1.25, 0, 0}, {2, 1, 1}, 0.1, false, false},
        {"open touching faces", {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 1, 1}, 0, true, false},
        {"open overlap", {0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}, {2, 2, 2}, 0, true, true},
        {"open face on the top plane", {0, 0, 0}, {1, 1, 1}, {0.2, 0.2, 1}, {0.8, 0.8, 1}, 0.01, true, true},
        {"open face above the top plane", {0, 0, 0}, {1, 1, 1}, {0.2, 0.2, 1.1}, {0.8, 0.8, 1.1}, 0.01, true, false},
        {"open edge touching on two axes", {0, 0, 0}, {1, 1, 1}, {0.2, 1, 1}, {0.8, 1, 1}, 0.01, true, true},
        {"open point touching on three axes", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 0.01, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = make(c.alo, c.ahi, c.tol, c.open);
        const auto b = make(c.blo, c.bhi, c.tol, c.open);
        EXPECT_EQ(a.intersect(b), c.meet);
        // The rule has to be symmetric, since the sweep may ask either box of a pair.
        EXPECT_EQ(b.intersect(a), c.meet);
    }
    // One closed box makes the closed rule apply.
    EXPECT_TRUE(closedIntersect(make({0, 0, 0}, {1, 1, 1}, 0, true), make({1, 0, 0}, {2, 1, 1}, 0, false)));
}

TEST(BoundingBox, ConstructionSharingAndFailures) {
    auto shared = std::make_shared<Box>(DVec2(0, 0), DVec2(1, 1));
    BoundingBox a(3, 0.5, shared);
    // A copied BoundingBox points to the same Box object rather than cloning it.
    BoundingBox copy(a);
    EXPECT_EQ(copy.getBox(), shared);
    // This form takes dimension, type and tolerance. Its lower bound starts at plus infinity, so
    // the first extend takes over the bounds of the other box instead of merging with a false
    // origin.
    BoundingBox grow(2, 7, 0.0);
    EXPECT_EQ(grow.getMinCoord(0), std::numeric_limits<double>::infinity());
    grow.extend(a);
    // After a gave 0 to 1 on both axes, this box lowers x to -1 and raises y to 3. The type stays
    // 7, as extending merges only bounds.
    grow.extend(BoundingBox(1, 0, Box(DVec2(-1, 2), DVec2(0, 3))));
    EXPECT_EQ(grow.getMinCoord(0), -1);
    EXPECT_EQ(grow.getMaxCoord(1), 3);
    EXPECT_EQ(grow.getType(), 7);
    EXPECT_EQ(a.getId(), -1);
    EXPECT_FALSE(a.isOpen());
    // The same unit side counts as a span at tolerance 0.5 and as none at 1.0, so the tolerance
    // decides whether a box is flat on an axis.
    EXPECT_TRUE(a.getSpan(0));
    EXPECT_FALSE(BoundingBox(0, 1.0, *shared).getSpan(0));
    // addIsect records the type of the other box, here 3, not its id, which is still -1.
    grow.addIsect(a);
    EXPECT_EQ(grow.endIsect() - grow.beginIsect(), 1);
    EXPECT_EQ(*grow.beginIsect(), 3);
    std::ostringstream os;
    // The text is that of the plain box; type and tolerance are not part of it.
    a.toStream(os);
    EXPECT_EQ(os.str(), "Box (0,1) (0,1) ");

    // Empty boxes are refused in both construction forms, shared and copied. The failures name
    // boxisect as their file, which sets them apart from those raised by Box itself.
    struct Case {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"shared empty box", [] { BoundingBox(0, 0, std::make_shared<Box>()); }},
        {"copied empty box", [] { BoundingBox(0, 0, Box()); }},
        {"dimensions differ", [&] { a.intersect(BoundingBox(0, 0, Box(DVec3(0, 0, 0), DVec3(1, 1, 1)))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = expectException(c.call);
        EXPECT_EQ(e.getMessage(0), "Internal_error_geometry_decomposition");
        EXPECT_EQ(e.getFile(0), "boxisect");
    }
}

TEST(BoxSweep, ActiveSetFindsWhatIntersectFinds) {
    // Boxes on a coarse grid, so that many touch; some open, some with tolerances, some of
    // two axes and one of four, which BoundingBox::intersect refuses against the others.
    std::mt19937 gen(7);
    // Lower bounds run from 0 to 3 and sides from 0 to 1.5, in steps of 0.5. Length 0 is allowed,
    // so flat boxes and points occur, which the open rule treats specially.
    std::uniform_int_distribution<int> cell(0, 6), len(0, 3), kind(0, 9);
    auto make = [&](int sdim) {
        Array<double, 2> lo(sdim, 1), hi(sdim, 1);
        for (int i = 0; i < sdim; ++i) {
            lo(i, 0) = cell(gen) * 0.5;
            hi(i, 0) = lo(i, 0) + len(gen) * 0.5;
        }
        // kind is uniform over ten values, so about three boxes in ten get the tolerance 0.1 and
        // about four in ten are open, drawn independently.
        auto b = std::make_shared<BoundingBox>(0, kind(gen) < 3 ? 0.1 : 0.0, Box(lo, hi));
        b->setOpen(kind(gen) < 4);
        return b;
    };
    // With 3 all boxes share a dimension and no query may throw. With 2 or 4 every tenth box and
    // every tenth query differs from the rest, which brings in the refusals.
    for (int sdimMix : {3, 2, 4}) {
        SCOPED_TRACE(sdimMix);
        bounds::BoxSet set;
        std::vector<BoundingBoxPtr> all;
        for (int i = 0; i < 300; ++i) {
            all.push_back(make(i % 10 == 0 ? sdimMix : 3));
            EXPECT_TRUE(set.insert(all.back()));
        }
        // Inserting a member a second time is refused, and the size check below would show a
        // hidden duplicate.
        EXPECT_FALSE(set.insert(all[5]));
        // Removals move later boxes into the freed places; the set keeps the rest once each.
        for (int i = 0; i < 300; i += 3) EXPECT_EQ(set.erase(all[i]), 1u);
        // all[0] went in the loop above, so erasing it again reports 0 and must not disturb the
        // 200 boxes left.
        EXPECT_EQ(set.erase(all[0]), 0u);
        EXPECT_EQ(set.size(), 200u);
        // Iteration must visit 200 distinct pointers. A box lost or doubled while places are
        // refilled would show here, even if size() were right.
        std::set<BoundingBox*> members;
        for (const auto& b : set) members.insert(b.get());
        EXPECT_EQ(members.size(), 200u);
        for (int i = 0; i < 300; ++i) EXPECT_EQ(set.count(all[i]), i % 3 == 0 ? 0u : 1u);

        for (int k = 0; k < 200; ++k) {
            SCOPED_TRACE(k);
            const auto q = make(k % 10 == 0 ? sdimMix : 3);
            // The reference asks every member directly. A throw is only noted so that the loop can
            // go on; one refusing member is enough to expect the whole set query to throw.
            std::set<BoundingBox*> expected, found;
            bool expectThrow = false;
            for (const auto& b : set) {
                try {
                    if (b->intersect(*q)) expected.insert(b.get());
                } catch (const qnbase::Exception&) {
                    expectThrow = true;
                }
            }
            try {
                // The insert result catches a box reported twice, which comparing the two sets
                // alone would hide.
                set.forEachIntersecting(*q, [&](const BoundingBoxPtr& b) { EXPECT_TRUE(found.insert(b.get()).second); });
                EXPECT_FALSE(expectThrow);
            } catch (const qnbase::Exception& e) {
                EXPECT_TRUE(expectThrow);
                EXPECT_TRUE(e.is("Internal_error_geometry_decomposition"));
                // A query that throws may have reported some boxes already, so found is incomplete
                // and is not compared.
                continue;
            }
            EXPECT_EQ(found, expected);
        }
        set.clear();
        EXPECT_TRUE(set.empty());
        // all[1] survived the removals, as 1 is not a multiple of 3, so a count of 0 shows that
        // clear also drops the lookup by box.
        EXPECT_EQ(set.count(all[1]), 0u);
    }
}

TEST(BoxSweep, QueueSortPicksTheAxisWithMostDistinctCoordinates) {
    // These sizes straddle a threshold: with 20 events axis 0 is taken even though y has more
    // distinct values, and with 21 the values are compared and y wins with 21 against 3.
    for (int n : {20, 21}) {
        SCOPED_TRACE(n);
        // Stacked in x (three values), spread in y.
        std::vector<std::shared_ptr<Box>> boxes;
        // The lower y falls from n to 1 as i grows, so on y the input is in reverse order and must
        // really be rearranged.
        for (int i = 0; i < n; ++i) boxes.push_back(std::make_shared<Box>(DVec2(i % 3, n - i), DVec2(5, 50)));
        Sweep s(boxes, 0, 0.0, false);
        const int axis = queueSort(2, s.events);
        EXPECT_EQ(axis, n == 20 ? 0 : 1);
        for (std::size_t i = 1; i < s.events.size(); ++i)
            EXPECT_LE(s.events[i - 1]->getCoord(axis), s.events[i]->getCoord(axis));
    }
    // Equal coordinates: starts first, stably otherwise.
    std::vector<std::shared_ptr<Box>> boxes = {std::make_shared<Box>(0, 1), std::make_shared<Box>(1, 2),
                                               std::make_shared<Box>(1, 1)};
    // The events at 1 are the starts of boxes 1 and 2 and the ends of boxes 0 and 2. Starts carry
    // order -1 and ends 1, so a box ending at 1 is still active when another starts there, and
    // touching boxes can be found.
    Sweep s(boxes, 0, 0.0, true);
    queueSort(1, s.events);
    std::vector<std::pair<double, int>> order;
    for (const auto& e : s.events) order.emplace_back(e->getCoord(0), e->getOrder());
    const std::vector<std::pair<double, int>> want = {{0, -1}, {1, -1}, {1, -1}, {1, 1}, {1, 1}, {2, 1}};
    EXPECT_EQ(order, want);
    // Boxes 1 and 2 both start at 1, so only the stability of the sort keeps them in insertion
    // order.
    EXPECT_EQ(s.events[1]->getBox()->getId(), 1);
    EXPECT_EQ(s.events[2]->getBox()->getId(), 2);
}

TEST(BoxSweep, OneGroupPairsTheLaterEventFirst) {
    std::vector<std::shared_ptr<Box>> boxes = {std::make_shared<Box>(DVec2(0, 0), DVec2(2, 2)),
                                               std::make_shared<Box>(DVec2(1, 1), DVec2(3, 3)),
                                               std::make_shared<Box>(DVec2(5, 5), DVec2(6, 6))};
    Sweep s(boxes, 0, 0.0, false);
    // A group is paired with itself only if it lists its own type; without this line members of
    // one group would not be tested against each other.
    s.group->addIsect(*s.group);
    queueSort(2, s.events);
    bounds::BoxPairs out;
    queueSweep(1, s.events, out);
    // Boxes 0 and 1 overlap from 1 to 2 on both axes. Box 1 starts later, so it comes first in the
    // pair, and box 2 starts at 5, away from both.
    EXPECT_EQ(ids(out, false), (boxoracle::Pairs{{1, 0}}));
}

TEST(BoxSweep, RandomSetsEqualBruteForceAndCgal) {
    struct Case {
        int n, dim;
        double tol;
        bool ends;
    } cases[] = {{100, 2, 0, false}, {101, 3, 0, true},   {100, 3, 0.25, true},
                 {10000, 2, 0, true}, {10000, 3, 0, true}, {2000, 3, 0, false}};
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " boxes, dim " << c.dim << ", tol " << c.tol << ", ends " << c.ends);
        // A new seed per case gives each its own boxes while a failing case can still be repeated.
        const auto boxes = boxoracle::randomBoxes(c.n, c.dim, seed++);
        Sweep s(boxes, 0, c.tol, c.ends);
        s.group->addIsect(*s.group);
        // The sweep reads events in order and does not sort them itself, so queueSort must come
        // first.
        queueSort(c.dim, s.events);
        bounds::BoxPairs out;
        queueSweep(1, s.events, out);
        const auto got = ids(out, true);
        // The sizes differ only if sortedPairs merged equal pairs, so this is the check that names
        // a repeated pair as such.
        EXPECT_EQ(got.size(), out.size()) << "a pair reported twice";
        EXPECT_EQ(got, boxoracle::bruteForce(boxes, c.tol));
        // The CGAL helpers receive only the boxes and no tolerance, so they can serve as a
        // reference only at tolerance 0. The dimension is a template argument and needs a branch
        // per value.
        if (c.tol == 0) {
            EXPECT_EQ(got, c.dim == 2 ? boxoracle::cgalSelf<2>(boxes) : boxoracle::cgalSelf<3>(boxes));
        }
    }
}

TEST(BoxSweep, DualSweepProcessesBothListsToTheEnd) {
    // a ends long before b's last event: the pair of b's later box must still be found.
    std::vector<std::shared_ptr<Box>> a = {std::make_shared<Box>(0, 10)};
    std::vector<std::shared_ptr<Box>> b = {std::make_shared<Box>(-1, -0.5), std::make_shared<Box>(5, 6)};
    // Without end events a has a single event, at 0, and is used up before b's box at 5 starts.
    // Box a must stay active after its list runs out.
    for (bool ends : {false, true}) {
        SCOPED_TRACE(ends);
        Sweep sa(a, 0, 0.0, ends), sb(b, 1, 0.0, ends);
        // Each group lists only the other, so pairs within one list are not reported.
        sa.group->addIsect(*sb.group);
        sb.group->addIsect(*sa.group);
        queueSort(1, sa.events);
        queueSort(1, sb.events);
        bounds::BoxPairs out;
        dualBoxSweep(sa.events, sb.events, 0, out);
        ASSERT_EQ(out.size(), 1u);
        // The first of the pair comes from the first list, whichever box starts later, unlike in
        // the one-group sweep. Here it is box 0 of a with box 1 of b, [5, 6]; [-1, -0.5] ends
        // before a starts.
        EXPECT_EQ(out[0].first->getId(), 0);
        EXPECT_EQ(out[0].second->getId(), 1);
    }
    bounds::BoxPairs none;
    Sweep sa(a, 0, 0.0, false);
    // An empty second list must give no pairs and no failure, with events still waiting in the
    // first.
    dualBoxSweep(sa.events, {}, 0, none);
    EXPECT_TRUE(none.empty());
}

TEST(BoxSweep, DualSweepEqualsBruteForceAndCgal) {
    struct Case {
        int n, dim;
        bool ends;
    } cases[] = {{100, 2, false}, {101, 3, true}, {10000, 3, true}, {10000, 2, true}, {1000, 3, false}};
    unsigned seed = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " boxes, dim " << c.dim << ", ends " << c.ends);
        const auto a = boxoracle::randomBoxes(c.n, c.dim, seed++);
        // The lists differ in length, for example 100 and 51, so neither sizes nor indices can be
        // swapped unnoticed.
        const auto b = boxoracle::randomBoxes(c.n / 2 + 1, c.dim, seed++);
        Sweep sa(a, 0, 0.0, c.ends), sb(b, 1, 0.0, c.ends);
        sa.group->addIsect(*sb.group);
        sb.group->addIsect(*sa.group);
        // The axis is chosen from the first list alone. Calling queueSort on the second could
        // choose another axis, and the two lists could then not be merged, so that one is sorted
        // by hand on the same axis.
        const int axis = queueSort(c.dim, sa.events);
        EventPoints& eb = sb.events;
        // The comparison repeats the order queueSort leaves: by coordinate, then starts before
        // ends. Without the second part a box of b could end before a box touching it has started.
        std::stable_sort(eb.begin(), eb.end(), [axis](const EventPointPtr& x, const EventPointPtr& y) {
            return x->getCoord(axis) < y->getCoord(axis) ||
                   (x->getCoord(axis) == y->getCoord(axis) && x->getOrder() < y->getOrder());
        });
        bounds::BoxPairs out;
        dualBoxSweep(sa.events, eb, axis, out);
        const auto got = ids(out, false);
        EXPECT_EQ(got, boxoracle::bruteForce(a, b));
        EXPECT_EQ(got, c.dim == 2 ? boxoracle::cgalBipartite<2>(a, b) : boxoracle::cgalBipartite<3>(a, b));
    }
}

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BgPoint = bg::model::point<double, 3, bg::cs::cartesian>;
using BgBox = bg::model::box<BgPoint>;

// Only boxes that are not empty may come here, since the inverted bounds of an empty Box3 would
// make an invalid Boost box. Both callers check first.
BgBox toBg(const Box3& b) {
    return BgBox(BgPoint(b.getMinCoord(0), b.getMinCoord(1), b.getMinCoord(2)),
                 BgPoint(b.getMaxCoord(0), b.getMaxCoord(1), b.getMaxCoord(2)));
}

}  // namespace

TEST(BoxTree, QueriesEqualBruteForceAndRtree) {
    for (int n : {100, 101, 10000}) {
        SCOPED_TRACE(n);
        const auto boxes = boxoracle::randomBoxes(n, 3, 100 + n);
        qnvec::Vector<Box3> b3;
        bgi::rtree<std::pair<BgBox, int>, bgi::rstar<16>> rtree;
        for (int i = 0; i < n; ++i) {
            b3.push_back(toBox3(*boxes[i]));
            // Empty boxes stay out of the R-tree but keep their place in b3, so the stored index i
            // fits both.
            if (!boxes[i]->isEmpty()) rtree.insert({toBg(b3.back()), i});
        }
        const BoxTree tree(b3);
        EXPECT_EQ(tree.getSDim(), 3);
        const auto queries = boxoracle::randomBoxes(200, 3, 7 + n);
        std::mt19937 gen(n);
        // The points reach 5 beyond 0 and beyond twice the cube root of n, about -5 to 14.3 for n
        // = 100, so their spread grows with the number of boxes.
        std::uniform_real_distribution<double> coord(-5, 2 * std::pow(n, 1.0 / 3) + 5);
        for (const auto& q : queries) {
            const Box3 qb = toBox3(*q);
            // n + 5 is larger than any box index, so after sorting it must come last, which is why
            // it is added to want only after the R-tree comparison.
            qnvec::Vector<int> got = {n + 5, n + 5};  // appended to, then sorted and deduplicated
            tree.calculateIntersectionsFor(qb, got);
            qnvec::Vector<int> want;
            for (int i = 0; i < n; ++i) {
                if (b3[i].intersects(qb)) want.push_back(i);
            }
            // An empty query has no valid Boost form, so only brute force covers it; it finds
            // nothing and got must then hold just n + 5.
            if (!qb.isEmpty()) {
                std::vector<std::pair<BgBox, int>> hits;
                rtree.query(bgi::intersects(toBg(qb)), std::back_inserter(hits));
                qnvec::Vector<int> fromRtree;
                for (const auto& h : hits) fromRtree.push_back(h.second);
                std::sort(fromRtree.begin(), fromRtree.end());
                EXPECT_EQ(fromRtree, want);
            }
            want.push_back(n + 5);
            EXPECT_EQ(got, want);

            // The guess is a real box at its true distance, never nearer than the nearest.
            const DVec3 p(coord(gen), coord(gen), coord(gen));
            double dist = -1;
            const int k = tree.getClosestBoxGuess(p, dist);
            // This has to stop the test, because k indexes b3 in the next line and -1 would read
            // outside the vector.
            ASSERT_GE(k, 0);
            EXPECT_DOUBLE_EQ(dist, b3[k].getDistanceTo(p));
            std::vector<std::pair<BgBox, int>> nearest;
            rtree.query(bgi::nearest(BgPoint(p.x, p.y, p.z), 1), std::back_inserter(nearest));
            ASSERT_EQ(nearest.size(), 1u);
            // The result is a guess, so a box farther away than the nearest is allowed. The slack
            // of 1e-12 only absorbs rounding in the two distances.
            EXPECT_GE(dist, b3[nearest[0].second].getDistanceTo(p) - 1e-12);
        }
    }
}

TEST(BoxTree, SplitsCoveringBoxesAndSharing) {
    // 17 small disjoint boxes along the diagonal and one box covering the union.
    qnvec::Vector<Box3> boxes;
    // Box i runs from i to i + 0.5 on each axis, so the union is a cube from 0 to 16.5.
    for (int i = 0; i < 17; ++i) boxes.push_back(box3({i * 1.0, i * 1.0, i * 1.0}, {i + 0.5, i + 0.5, i + 0.5}));
    const BoxTree small(boxes);
    ASSERT_TRUE(small.getRoot());
    // Seventeen boxes are enough to split the root, and as none of them covers it, all of them
    // move down to the children.
    EXPECT_FALSE(small.getRoot()->isLeaf());
    EXPECT_TRUE(small.getRoot()->indices.empty());
    for (const auto& c : small.getRoot()->children) EXPECT_TRUE(c->isLeaf());
    // The value follows the side of the root box, 16 + 0.5 = 16.5.
    EXPECT_DOUBLE_EQ(small.getRMin(), 0.009 * 16.5);

    boxes.push_back(box3({-1, -1, -1}, {20, 20, 20}));
    const BoxTree tree(boxes);
    // A box covering the whole node is kept there instead of being handed to the children. The
    // argument of covers is a place in indices: place 0 holds box 17, while box 0 itself is one of
    // the small ones.
    ASSERT_EQ(tree.getRoot()->indices.size(), 1u);
    EXPECT_EQ(tree.getRoot()->indices[0], 17);
    EXPECT_TRUE(tree.getRoot()->covers(0));
    qnvec::Vector<int> out;
    // The query lies within box 8, from 8 to 8.5, and within the covering box, so hits from a leaf
    // and from the root must both arrive.
    tree.calculateIntersectionsFor(box3({8.2, 8.2, 8.2}, {8.3, 8.3, 8.3}), out);
    EXPECT_EQ(out, (qnvec::Vector<int>{8, 17}));

    // Copies share the nodes; scaling scales the boxes and the node boxes.
    BoxTree copy(tree);
    EXPECT_EQ(copy.getRoot(), tree.getRoot());
    copy.scale(2);
    EXPECT_EQ(copy.getBoxes()[3].getMinCoord(0), 6);
    // Only the copy was scaled, yet the root seen through the original reads 2 * 20 = 40. Code
    // that reads node boxes directly must expect this; queries on the original still have to
    // answer for unscaled boxes, as the degenerate test checks.
    EXPECT_EQ(tree.getRoot()->box.getMaxCoord(0), 40);
    out.clear();
    copy.calculateIntersectionsFor(box3({16.4, 16.4, 16.4}, {16.6, 16.6, 16.6}), out);
    EXPECT_EQ(out, (qnvec::Vector<int>{8, 17}));
    double dist = 0;
    // Scaled box 3 runs from 6 to 7 and contains the point. So does the covering box, also at
    // distance 0, but the small box is the one returned.
    EXPECT_EQ(copy.getClosestBoxGuess(DVec3(6.1, 6.1, 6.1), dist), 3);
    EXPECT_DOUBLE_EQ(dist, 0);
}

TEST(BoxTree, ManyCoveringBoxesAtANodeWithChildrenStayReachable) {
    // A split root, then 40 boxes that cover the whole root: they stay at the root.
    qnvec::Vector<Box3> boxes;
    for (int i = 0; i < 16; ++i) boxes.push_back(box3({i * 1.0, 0, 0}, {i + 0.5, 0.5, 0.5}));
    // The row of 16 boxes is thin in y and z; this box at the far corner stretches the small
    // boxes' union to a cube of side 16.
    boxes.push_back(box3({15.5, 15.5, 15.5}, {16, 16, 16}));
    for (int i = 0; i < 40; ++i) boxes.push_back(box3({-1, -1, -1}, {17, 17, 17}));
    const BoxTree tree(boxes);
    // All 40 stay in one node that also has children. A query that read indices only at leaves
    // would miss every one of them.
    EXPECT_EQ(tree.getRoot()->indices.size(), 40u);
    qnvec::Vector<int> out;
    tree.calculateIntersectionsFor(box3({3.1, 0.1, 0.1}, {3.2, 0.2, 0.2}), out);
    // The hits are box 3, from 3 to 3.5 in x, and the 40 covering boxes numbered 17 to 56; sorting
    // puts 3 first.
    EXPECT_EQ(out.size(), 41u);
    EXPECT_EQ(out[0], 3);
}

// Boxes that touch, points, boxes inverted on a later axis (not empty), NaN and infinite
// bounds, many equal boxes: every query answers as Box3::intersects over all boxes, on a
// scaled copy with its scaled boxes and on the original, which scaling the copy leaves alone.
TEST(BoxTree, DegenerateBoxesEqualBruteForce) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    qnvec::Vector<Box3> boxes;
    // Neighbours in this grid of unit boxes share faces, edges and corners, so a query on a grid
    // line must hit on both sides of it.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) boxes.push_back(box3({i * 1.0, j * 1.0, 0}, {i + 1.0, j + 1.0, 1}));
    // These are points at y = 3, which is itself a grid line, from x = 0 to 9.75.
    for (int i = 0; i < 40; ++i) boxes.push_back(box3({i * 0.25, 3, 0.5}, {i * 0.25, 3, 0.5}));
    // Equal boxes cannot be separated by splitting, so building the tree must end without relying
    // on that.
    for (int i = 0; i < 30; ++i) boxes.push_back(box3({2, 2, 2}, {3, 3, 3}));
    // The y bounds run from 5 down to 4. The box still counts as not empty, so the tree has to
    // treat it just as Box3::intersects does.
    boxes.push_back(box3({1, 5, 0}, {2, 4, 1}));
    boxes.push_back(box3({nan, 0, 0}, {1, 1, 1}));
    boxes.push_back(box3({0, 0, 0}, {1, nan, 1}));
    boxes.push_back(box3({-inf, 4, 0}, {inf, 4.5, 0.2}));
    boxes.push_back(box3({-inf, -inf, -inf}, {inf, inf, inf}));
    boxes.push_back(Box3());
    // Among these, (1, 1, 0) is a corner shared by four grid boxes, (12, 12, 1) touches the grid
    // only at its last corner, and the box from 50 to 60 is far from everything but the box with
    // infinite bounds.
    const qnvec::Vector<Box3> queries = {
        box3({1, 1, 0}, {1, 1, 0}),       box3({2.5, 2.5, 2.5}, {2.6, 2.6, 2.6}), box3({0, 3, 0.5}, {10, 3, 0.5}),
        box3({-100, 4.2, 0.1}, {-99, 4.3, 0.1}), box3({1.5, 4.5, 0.5}, {1.6, 4.6, 0.6}), box3({12, 12, 1}, {13, 13, 2}),
        box3({-1, -1, -1}, {20, 20, 20}),  box3({50, 50, 50}, {60, 60, 60}),
    };
    BoxTree tree(boxes);
    // The copy is taken before scaling and shares the nodes. Both passes run after the scaling, so
    // pass 0 shows that the original still answers correctly through them.
    BoxTree copy(tree);
    qnvec::Vector<Box3> scaledBoxes = boxes;
    copy.scale(0.5);
    // Halving is exact for these bounds in binary, so boxes that touched still touch and the
    // brute-force answer stays comparable.
    for (auto& b : scaledBoxes) b.scale(0.5);
    for (int pass = 0; pass < 2; ++pass) {
        const BoxTree& t = pass ? copy : tree;
        const qnvec::Vector<Box3>& all = pass ? scaledBoxes : boxes;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " query " << q);
            Box3 qb = queries[q];
            // The query has to shrink with the boxes, or pass 1 would ask about another region.
            if (pass) qb.scale(0.5);
            qnvec::Vector<int> got;
            t.calculateIntersectionsFor(qb, got);
            qnvec::Vector<int> want;
            for (int i = 0; i < static_cast<int>(all.size()); ++i)
                if (all[i].intersects(qb)) want.push_back(i);
            // want is filled by rising index, so equality also demands that the tree returns
            // sorted indices without repeats.
            EXPECT_EQ(got, want);
        }
    }
}

TEST(BoxTree, EmptyTrees) {
    const BoxTree none(qnvec::Vector<Box3>{});
    EXPECT_FALSE(none.getRoot());
    EXPECT_EQ(none.getSDim(), 0);
    // Even a tree without a root sorts the output and removes repeats, so callers can rely on that
    // form in every case.
    qnvec::Vector<int> out = {4, 2, 4};
    none.calculateIntersectionsFor(box3({0, 0, 0}, {1, 1, 1}), out);
    EXPECT_EQ(out, (qnvec::Vector<int>{2, 4}));
    double dist = 0;
    // With nothing to choose, the index is -1 and the distance is set to infinity instead of
    // keeping its old value; the index must be checked before use.
    EXPECT_EQ(none.getClosestBoxGuess(DVec3(0, 0, 0), dist), -1);
    EXPECT_EQ(dist, std::numeric_limits<double>::infinity());

    // Boxes that are all empty count as no boxes: the dimension stays 0, a large query finds
    // nothing, and the guess is -1 although the list holds two entries.
    const BoxTree allEmpty(qnvec::Vector<Box3>{Box3(), Box3()});
    EXPECT_EQ(allEmpty.getSDim(), 0);
    out.clear();
    allEmpty.calculateIntersectionsFor(box3({-10, -10, -10}, {10, 10, 10}), out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(allEmpty.getClosestBoxGuess(DVec3(0, 0, 0), dist), -1);
}
