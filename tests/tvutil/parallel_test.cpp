// Tests of the loop sizing and partitions of qnbase::Parallel and of the parallel-loop
// helpers: results equal to a serial loop, and failures that reach only their own caller.
#include "parallel.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "exception.h"
#include "freshprocess.h"
#include "parallelexception.h"
#include "threadcount.h"

namespace {

// Half open: begin is included and end is not, so equal ends mean an empty range wherever they
// lie.
struct Range {
    uint64_t begin;
    uint64_t end;
    bool operator==(const Range& o) const { return begin == o.begin && end == o.end; }
};

// GoogleTest finds this operator by argument lookup and prints a range as [0,4) in a failure
// message instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const Range& r) {
    return os << "[" << r.begin << "," << r.end << ")";
}

// Asks for each thread's share in turn, so the index in the result is the thread number. A new
// Parallel per call keeps the block settings of one case out of the next.
std::vector<Range> plainRanges(uint64_t n, int threads, uint64_t blockMin, bool spread) {
    qnbase::Parallel p;
    p.setBlockSizeMin(blockMin, spread);
    std::vector<Range> ranges;
    for (int t = 0; t < threads; ++t) {
        Range r{};
        p.optimalWork(n, t, threads, r.begin, r.end);
        ranges.push_back(r);
    }
    return ranges;
}

// Work below 10000 stays on one thread. From 10000 on all available threads are used, up to 1024,
// and the number doesn't grow step by step with the work: 10000 items already take all 8.
TEST(Parallel, ThreadCountsFollowTheWorkSize) {
    struct Case {
        uint64_t work;
        int available;
        int threads;
    };
    for (const Case& c : std::vector<Case>{{9999, 8, 1},
                                           {10000, 8, 8},
                                           {10000, 1, 1},
                                           {10000, 2000, 1024},
                                           {1u << 30, 1024, 1024},
                                           {0, 4, 1}}) {
        SCOPED_TRACE(std::to_string(c.work) + " on " + std::to_string(c.available));
        EXPECT_EQ(qnbase::detail::threadsForWork(c.work, c.available), c.threads);
    }
}

// Small teams get at least 16 blocks. The blocks per thread then fall as the team grows: 4 each
// for 8 threads, 2 each for 32, one each for 128, and with 1024 threads there are fewer blocks
// than threads.
TEST(Parallel, NumberOfBlocks) {
    const std::vector<std::pair<int, int>> cases = {{1, 16},  {2, 16},  {4, 16},    {8, 32},    {16, 64},
                                                    {32, 64}, {64, 64}, {128, 128}, {1024, 208}};
    for (auto [threads, blocks] : cases) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(qnbase::detail::numberBlocks(threads), blocks);
    }
}

// Changes the OpenMP thread count, so it has to run in a process of its own. A loop is worth
// splitting when its work reaches 10000, two threads exist and the caller isn't inside a parallel
// region already.
void parallelizableWithTwoThreads() {
    omp_set_num_threads(2);
    qnbase::Parallel p;
    EXPECT_EQ(p.getNumberCPUs(), 2);
    EXPECT_FALSE(p.isParallelizable(9999));
    EXPECT_TRUE(p.isParallelizable(10000));
    p.setNumberThreads(10000);
    EXPECT_EQ(p.getNumberThreads(), 2);
    EXPECT_EQ(p.getNumberBlocks(), 16);
    p.setNumberThreads(9999);
    EXPECT_EQ(p.getNumberThreads(), 1);
    // Starts as true so that the check fails if the region never writes it. Just the master thread
    // writes, and the end of the region makes the value visible here.
    bool nested = true;
#pragma omp parallel num_threads(2)
    {
#pragma omp master
        nested = p.isParallelizable(10000);
    }
    EXPECT_FALSE(nested);
}

void parallelizableWithOneThread() {
    omp_set_num_threads(1);
    qnbase::Parallel p;
    EXPECT_FALSE(p.isParallelizable(10000));
    p.setNumberThreads(10000);
    EXPECT_EQ(p.getNumberThreads(), 1);
}

TEST(Parallel, ParallelizableNeedsWorkAndTwoThreads) {
    IN_FRESH_PROCESS(parallelizableWithTwoThreads());
    IN_FRESH_PROCESS(parallelizableWithOneThread());
}

// The settings are changed after the copy was made and still reach it. With at least 2 items per
// block, 5 items feed two of the four threads. Spread out these are threads 0 and 2, so thread 1
// gets nothing; packed together it would get [3,5).
TEST(Parallel, CopiesShareSettings) {
    qnbase::Parallel a;
    qnbase::Parallel b = a;
    a.setParallelOff(true);
    a.setBlockSizeMin(2, true);
    EXPECT_TRUE(b.getParallelOff());
    uint64_t begin = 0, end = 0;
    b.optimalWork(5, 1, 4, begin, end);
    EXPECT_EQ(begin, end); // thread 1 of 4 is empty only with the spread flag
    EXPECT_EQ(a.getPID(), 0);
}

// Leftover items go to the first threads, so 10 items on 3 threads split into 4, 3 and 3. With a
// minimum block of 2, 5 items feed just two threads, with 3 and 2 items. These are threads 0 and 1
// in the packed form and threads 0 and 2 in the spread one.
TEST(Parallel, PlainPartitionExamples) {
    using R = std::vector<Range>;
    EXPECT_EQ(plainRanges(10, 3, 1, false), (R{{0, 4}, {4, 7}, {7, 10}}));
    EXPECT_EQ(plainRanges(5, 4, 2, false), (R{{0, 3}, {3, 5}, {5, 5}, {5, 5}}));
    const R spread = plainRanges(5, 4, 2, true);
    EXPECT_EQ(spread[0], (Range{0, 3}));
    EXPECT_EQ(spread[2], (Range{3, 5}));
    EXPECT_EQ(spread[1].begin, spread[1].end);
    EXPECT_EQ(spread[3].begin, spread[3].end);
    EXPECT_EQ(plainRanges(0, 3, 1, false), (R{{0, 0}, {0, 0}, {0, 0}}));
}

TEST(Parallel, PlainPartitionCoversEveryItemOnce) {
    for (uint64_t n : {1u, 2u, 3u, 7u, 10u, 63u, 64u, 100u, 1001u}) {
        for (int threads : {1, 2, 3, 4, 7, 16}) {
            // Includes a minimum of 0 and one larger than any n in the list; neither may lose an
            // item or hand it out twice.
            for (uint64_t blockMin : {0u, 1u, 2u, 5u, 40u, 2000u}) {
                for (bool spread : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "n=" << n << " T=" << threads << " m=" << blockMin
                                                      << " spread=" << spread);
                    std::vector<int> hits(n, 0);
                    for (const Range& r : plainRanges(n, threads, blockMin, spread)) {
                        ASSERT_LE(r.begin, r.end);
                        ASSERT_LE(r.end, n);
                        for (uint64_t i = r.begin; i < r.end; ++i)
                            ++hits[i];
                    }
                    for (uint64_t i = 0; i < n; ++i)
                        ASSERT_EQ(hits[i], 1) << "item " << i;
                }
            }
        }
    }
}

// Each offset is the work that comes before its item, so the weights here are 10, 40, 40 and 10.
// Two threads split the work of 100 into [0,50) and [50,100), and an item goes to the thread whose
// share contains its offset. Offsets 0 and 10 fall to the first; 50 lies right on the border and
// belongs to the second.
TEST(Parallel, WeightedPartitionFollowsTheOffsets) {
    qnbase::Parallel p;
    const std::vector<uint64_t> offsets = {0, 10, 50, 90};
    uint64_t b = 0, e = 0;
    p.optimalWork(4, 100, 0, 2, offsets.data(), b, e);
    EXPECT_EQ((Range{b, e}), (Range{0, 2}));
    p.optimalWork(4, 100, 1, 2, offsets.data(), b, e);
    EXPECT_EQ((Range{b, e}), (Range{2, 4}));
    // Without any work the items still go somewhere: all to the first thread.
    const std::vector<uint64_t> none = {0, 0, 0};
    p.optimalWork(3, 0, 0, 2, none.data(), b, e);
    EXPECT_EQ((Range{b, e}), (Range{0, 3}));
    p.optimalWork(3, 0, 1, 2, none.data(), b, e);
    EXPECT_EQ(b, e);

    // Items 0..n-1 of weight i % 5 + (i % 3 == 0 ? 0 : 7); some weigh nothing.
    for (uint64_t n : {1u, 5u, 17u, 200u}) {
        std::vector<uint64_t> offs(n);
        uint64_t total = 0;
        for (uint64_t i = 0; i < n; ++i) {
            // The offset is stored before the weight is added, so the first is 0, and an item of
            // weight 0 has the same offset as the item after it.
            offs[i] = total;
            total += i % 5 + (i % 3 == 0 ? 0 : 7);
        }
        for (int threads : {1, 2, 3, 8, 64}) {
            for (bool spread : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " T=" << threads << " spread=" << spread);
                p.setBlockSizeMin(spread ? 30 : 1, spread);
                std::vector<int> hits(n, 0);
                for (int t = 0; t < threads; ++t) {
                    p.optimalWork(n, total, t, threads, offs.data(), b, e);
                    ASSERT_LE(b, e);
                    ASSERT_LE(e, n);
                    uint64_t wb = 0, we = 0;
                    // Splitting the total work with the plain partition gives the share of work
                    // that the weighted one should have followed for this thread.
                    p.optimalWork(total, t, threads, wb, we);
                    for (uint64_t i = b; i < e; ++i) {
                        ++hits[i];
                        // The check is left out where the share reaches the end of the work,
                        // because items without weight at the end have an offset equal to the
                        // total, which lies outside every half-open share. With n = 1 the single
                        // item weighs 0 and the total is 0, yet it still has to be handed out.
                        if (we < total) {
                            EXPECT_TRUE(offs[i] >= wb && offs[i] < we) << "item " << i;
                        }
                    }
                }
                for (uint64_t i = 0; i < n; ++i)
                    ASSERT_EQ(hits[i], 1) << "item " << i;
            }
        }
    }
}

// Depends on the index alone, so the result can't vary with the thread or the order in which items
// are computed.
uint64_t itemValue(uint64_t i) {
    return (i * 2654435761u) % 1000003u;
}

TEST(ParallelLoops, ResultsEqualSerialResults) {
    const uint64_t n = 100000;
    std::vector<uint64_t> serial(n);
    for (uint64_t i = 0; i < n; ++i)
        serial[i] = itemValue(i);

    std::vector<uint64_t> offsets(n);
    uint64_t total = 0;
    for (uint64_t i = 0; i < n; ++i) {
        offsets[i] = total;
        // Every seventh item weighs nothing and must be visited all the same.
        total += i % 7;
    }

    for (int helper = 0; helper < 5; ++helper) {
        SCOPED_TRACE(helper);
        std::vector<uint64_t> out(n, 0);
        // Atomic because a faulty partition could let two threads visit the same item; the double
        // visit should then be counted and not be lost in a race. The writes to out need no such
        // care as long as the ranges don't overlap.
        std::vector<std::atomic<int>> visits(n);
        auto body = [&](uint64_t b, uint64_t e) {
            for (uint64_t i = b; i < e; ++i) {
                out[i] = itemValue(i);
                ++visits[i];
            }
        };
        switch (helper) {
        case 0:
            qnbase::parallelFor(n, body);
            break;
        case 1:
            // The middle argument is the work size, here the smallest one that goes parallel,
            // independent of the number of items.
            qnbase::parallelFor(n, 10000, body);
            break;
        case 2:
            qnbase::parallelForBlocks(n, 50, 10000, body);
            break;
        case 3:
            qnbase::parallelForBlocks(n, 0, n, body);
            break;
        case 4:
            qnbase::parallelForWeighted(n, total, offsets.data(), body);
            break;
        }
        EXPECT_EQ(out, serial);
        for (uint64_t i = 0; i < n; ++i)
            ASSERT_EQ(visits[i].load(), 1) << "item " << i;
    }
}

// The largest size, 9999, is just below the limit for going parallel. The plain counters in hits
// rely on all bodies running on the calling thread, and three helpers make three hits per item.
TEST(ParallelLoops, SmallAndEmptyLoopsRunOnTheCaller) {
    for (uint64_t n : {0u, 1u, 9999u}) {
        SCOPED_TRACE(n);
        std::vector<int> hits(n, 0);
        std::atomic<int> otherThread{0};
        auto body = [&](uint64_t b, uint64_t e) {
            // True only inside a region that runs on more than one thread.
            if (omp_in_parallel())
                ++otherThread;
            for (uint64_t i = b; i < e; ++i)
                ++hits[i];
        };
        qnbase::parallelFor(n, body);
        qnbase::parallelForBlocks(n, 100, n, body);
        std::vector<uint64_t> offsets(n, 0); // all items weigh nothing: total work 0
        qnbase::parallelForWeighted(n, 0, offsets.data(), body);
        EXPECT_EQ(otherThread.load(), 0);
        for (uint64_t i = 0; i < n; ++i)
            ASSERT_EQ(hits[i], 3);
    }
}

TEST(ParallelLoops, InParallelRegionTellsWorkersFromTheCaller) {
    EXPECT_FALSE(qnbase::inParallelRegion());
    std::atomic<int> disagree{0};
    // Few items but a work size of 10000, which is enough to ask for a team. The body compares
    // both answers on whichever thread it runs; when just one processor is available both are
    // false.
    qnbase::parallelForBlocks(64, 1, 10000, [&](uint64_t, uint64_t) {
        if (qnbase::inParallelRegion() != (omp_in_parallel() != 0)) ++disagree;
    });
    EXPECT_EQ(disagree.load(), 0);
}

// Items 7 and 150000 both fail and may do so on different threads. The caller must get one
// exception with a single message, so the failures are neither stacked nor dropped.
TEST(ParallelLoops, FirstFailureReachesTheCaller) {
    const uint64_t n = 200000;
    for (int helper = 0; helper < 3; ++helper) {
        SCOPED_TRACE(helper);
        auto body = [](uint64_t b, uint64_t e) {
            for (uint64_t i = b; i < e; ++i)
                if (i == 7 || i == 150000)
                    QN_THROW("Item_failed", "Item", i);
        };
        try {
            if (helper == 0)
                qnbase::parallelFor(n, body);
            if (helper == 1)
                qnbase::parallelForBlocks(n, 50, n, body);
            if (helper == 2) {
                std::vector<uint64_t> offsets(n);
                // Offsets 0, 1, 2 and so on give every item the weight 1, hence the total of n.
                std::iota(offsets.begin(), offsets.end(), 0);
                qnbase::parallelForWeighted(n, n, offsets.data(), body);
            }
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Item_failed"));
            EXPECT_EQ(e.getDepth(), 1);
        }
        // Nothing stays behind, neither for the next loop nor in the process-wide store.
        EXPECT_NO_THROW(qnbase::parallelFor(n, [](uint64_t, uint64_t) {}));
        EXPECT_FALSE(qnbase::ParallelException().safeHasException());
    }
}

// The first call is large enough for a team and the second runs serially on the caller. On both
// ways an exception that isn't a qnbase::Exception has to arrive with its own type. One range
// starts at 0, so one body call throws.
TEST(ParallelLoops, OtherFailuresKeepTheirType) {
    auto body = [](uint64_t b, uint64_t) {
        if (b == 0)
            throw std::out_of_range("first range");
    };
    EXPECT_THROW(qnbase::parallelFor(100000, body), std::out_of_range);
    EXPECT_THROW(qnbase::parallelFor(10, body), std::out_of_range);
}

// Two threads run their loops side by side, one failing and one not. The failure must come out of
// the loop it belongs to, and repeating the pair 20 times gives them more chances to overlap.
TEST(ParallelLoops, ConcurrentLoopsSeeOnlyTheirOwnFailures) {
    const uint64_t n = 100000;
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> failingThrew{false};
        std::atomic<bool> cleanThrew{false};
        std::thread failing([&] {
            try {
                qnbase::parallelFor(n, [](uint64_t b, uint64_t) {
                    // Exactly one range starts at 0 whatever the split, so this loop fails in
                    // every round.
                    if (b == 0)
                        QN_THROW("Loop_failed");
                });
            } catch (const qnbase::Exception&) {
                failingThrew = true;
            }
        });
        std::thread clean([&] {
            try {
                // The handler below takes every type, both to notice a stray failure of any kind
                // and because an exception leaving a thread's function would end the process.
                qnbase::parallelForBlocks(n, 10, n, [](uint64_t, uint64_t) {});
            } catch (...) {
                cleanThrew = true;
            }
        });
        // Both joins come before the assertions: a failed ASSERT returns at once, and destroying a
        // thread that wasn't joined ends the process.
        failing.join();
        clean.join();
        ASSERT_TRUE(failingThrew.load());
        ASSERT_FALSE(cleanThrew.load());
    }
}

// The inner loops are large enough to be split on their own. Inside a region they must instead
// call their body once, with the whole range.
TEST(ParallelLoops, NestedLoopsRunSeriallyOverTheWholeRange) {
    const uint64_t n = 20000;
    std::vector<int> calls(4, 0);
    std::vector<uint64_t> covered(4, 0);
    qnbase::parallelFor(4, 10000, [&](uint64_t b, uint64_t e) {
        for (uint64_t k = b; k < e; ++k)
            qnbase::parallelFor(n, [&](uint64_t ib, uint64_t ie) {
                // Needs no atomic: an index k belongs to one outer thread, and the inner loop runs
                // on that same thread.
                ++calls[k];
                covered[k] += ie - ib;
            });
    });
    EXPECT_EQ(calls, std::vector<int>(4, 1));
    EXPECT_EQ(covered, std::vector<uint64_t>(4, n));
}

// The largest team that ran a piece of each helper's loop of n items over a work size of 10^5,
// with every item covered once.
std::vector<int> teamSizes() {
    const uint64_t n = 256;
    std::vector<int> out;
    for (int helper = 0; helper < 3; ++helper) {
        std::vector<std::atomic<int>> visits(n);
        std::atomic<int> team{0};
        auto body = [&](uint64_t b, uint64_t e) {
            // Keeps the maximum without a lock. A failed exchange reloads t with the value another
            // thread stored, and the loop ends once the stored team is at least as large as this
            // one.
            int t = team.load();
            while (t < omp_get_num_threads() && !team.compare_exchange_weak(t, omp_get_num_threads())) {
            }
            for (uint64_t i = b; i < e; ++i) ++visits[i];
        };
        std::vector<uint64_t> offsets(n);
        // Each item weighs 1000, so the weighted loop has a work of 256000, far above the limit of
        // 10000 although there are just 256 items.
        for (uint64_t i = 0; i < n; ++i) offsets[i] = i * 1000;
        if (helper == 0) qnbase::parallelFor(n, 100000, body);
        if (helper == 1) qnbase::parallelForBlocks(n, 1, 100000, body);
        if (helper == 2) qnbase::parallelForWeighted(n, n * 1000, offsets.data(), body);
        // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
        for (uint64_t i = 0; i < n; ++i) EXPECT_EQ(visits[i].load(), 1) << "helper " << helper << " item " << i;
        out.push_back(team.load());
    }
    return out;
}

// Sets the OpenMP thread count and therefore runs in its own process. Each expected vector has one
// entry per helper, so all three helpers have to respect the cap.
void scopedTeamSizesOnFour() {
    omp_set_num_threads(4);
    ASSERT_EQ(AVAILABLETHREADS(), 4);
    const std::vector<int> four(3, 4), two(3, 2), one(3, 1);
    EXPECT_EQ(teamSizes(), four);
    {
        qnbase::ScopedTeamSize serial(1);
        EXPECT_EQ(teamSizes(), one);
        // The cap limits the teams of loops, not the reported number of available threads.
        EXPECT_EQ(AVAILABLETHREADS(), 4);
        EXPECT_FALSE(qnbase::Parallel().isParallelizable(100000));
        EXPECT_EQ(qnbase::Parallel().getNumberThreads(), 1);
        {
            // An inner scope replaces the outer cap, even with a larger one: 2 holds here although
            // 1 was set outside. When it ends the cap goes back to 1, not to the full team.
            qnbase::ScopedTeamSize inner(2);
            EXPECT_EQ(teamSizes(), two);
        }
        EXPECT_EQ(teamSizes(), one);
        // Another thread keeps the whole team.
        std::vector<int> other;
        // The cap belongs to the thread that set it. The vector is read after the join, so it
        // needs no lock.
        std::thread([&] { other = teamSizes(); }).join();
        EXPECT_EQ(other, four);
    }
    EXPECT_EQ(teamSizes(), four);
    // A cap of zero or less still leaves a team of one, and the items are covered as usual.
    for (int cap : {0, -3}) {
        qnbase::ScopedTeamSize s(cap);
        EXPECT_EQ(teamSizes(), one) << cap;
    }
    // Never more than the process's team.
    qnbase::ScopedTeamSize wide(16);
    EXPECT_EQ(teamSizes(), four);
}

TEST(ParallelLoops, ScopedTeamSizeCapsTheTeamsOfItsThread) {
    IN_FRESH_PROCESS(scopedTeamSizesOnFour());
}

} // namespace
