// Tests of qnvec::SmallSet and qnvec::IVec.
#include "smallset.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ivec.h"

namespace {

// Reads the elements out by index, in stored order, so a whole set can be compared in one check.
template <class T, int N>
std::vector<T> items(const qnvec::SmallSet<T, N>& s) {
    std::vector<T> out;
    for (int i = 0; i < s.size(); ++i) out.push_back(s[i]);
    return out;
}

TEST(SmallSet, KeepsOrderAndGrowsPastItsInlineRoom) {
    qnvec::SmallSet<std::pair<int, int>, 4> s;
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.capacity(), 4);
    // Only the address is kept. After the loop it must differ from begin(), which shows that the
    // elements left the inline storage.
    const void* inlineRoom = &*s.begin();
    std::vector<int> capacities;
    for (int i = 0; i < 20; ++i) {
        s.insert({i, i % 2 ? -1 : 1});
        capacities.push_back(s.capacity());
    }
    // Entry i is the capacity after i + 1 inserts. The fourth insert still fits in 4, while the
    // 5th, 9th and 17th each find the room full and double it.
    EXPECT_EQ(capacities[3], 4);
    EXPECT_EQ(capacities[4], 8);
    EXPECT_EQ(capacities[8], 16);
    EXPECT_EQ(capacities[16], 32);
    EXPECT_NE(static_cast<const void*>(&*s.begin()), inlineRoom);
    // The stored pair for 3 is (3, -1), so this one is new. It lands at index 20, not beside its
    // neighbour, because elements keep insertion order and are not sorted.
    s.insert({3, 1});
    ASSERT_EQ(s.size(), 21);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s[i], std::make_pair(i, i % 2 ? -1 : 1));
    EXPECT_EQ(s[20], std::make_pair(3, 1));

    s.clear();
    EXPECT_EQ(s.size(), 0);
    // Clearing drops the elements but keeps the grown storage.
    EXPECT_EQ(s.capacity(), 32);
}

TEST(SmallSet, ReserveGrowsOnceToTheNeededSize) {
    qnvec::SmallSet<int, 2> s;
    // A negative request, or one that already fits, changes nothing.
    s.reserve(-3);
    s.reserve(2);
    EXPECT_EQ(s.capacity(), 2);
    s.reserve(9);
    // Doubling 2 gives only 4, so the requested 9 is taken exactly.
    EXPECT_EQ(s.capacity(), 9);
    for (int i = 0; i < 9; ++i) s.insert(i);
    EXPECT_EQ(s.capacity(), 9);
    s.reserve(10);
    // One more than 9 is less than twice 9, so this time doubling decides.
    EXPECT_EQ(s.capacity(), 18);
}

// An element of the set itself can be appended while the set grows.
TEST(SmallSet, InsertOfAnOwnElementWhileGrowing) {
    qnvec::SmallSet<std::string, 2> s;
    s.insert(std::string(40, 'a'));
    s.insert(std::string(40, 'b'));
    // The set is full at 2, so the argument refers into storage that this very insert replaces.
    // The last insert does the same at 4 elements. Forty characters exceed the usual small-string
    // buffers, so a stale reference would be likely to show.
    s.insert(s[0]);
    s.insert(s[2]);
    s.insert(s[1]);
    EXPECT_EQ(items(s), (std::vector<std::string>{std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'a'),
                                                  std::string(40, 'a'), std::string(40, 'b')}));
}

TEST(SmallSet, CopiesAndMovesKeepElementsAndOrder) {
    // With inline room for 2, these sizes cover empty, partly filled, exactly full and heap
    // storage.
    for (int n : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(n);
        qnvec::SmallSet<std::shared_ptr<int>, 2> source;
        for (int i = 0; i < n; ++i) source.insert(std::make_shared<int>(i));

        qnvec::SmallSet<std::shared_ptr<int>, 2> copy(source);
        ASSERT_EQ(copy.size(), n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(copy[i], source[i]);
        if (n <= 2) {
            EXPECT_EQ(copy.capacity(), 2);
        }

        const std::shared_ptr<int>* heapItems = source.begin();
        qnvec::SmallSet<std::shared_ptr<int>, 2> moved(std::move(source));
        ASSERT_EQ(moved.size(), n);
        // A moved-from set is empty, back at its inline capacity, and is assigned to again below.
        EXPECT_EQ(source.size(), 0);
        EXPECT_EQ(source.capacity(), 2);
        if (n > 2) {
            // Beyond the inline room a move hands over the heap block itself, so the element
            // addresses stay the same.
            EXPECT_EQ(moved.begin(), heapItems);
        }
        for (int i = 0; i < n; ++i) EXPECT_EQ(*moved[i], i);

        qnvec::SmallSet<std::shared_ptr<int>, 2> assigned;
        // The target starts non-empty, so the assignment has to replace its content and not append
        // to it.
        assigned.insert(std::make_shared<int>(-1));
        assigned = moved;
        EXPECT_EQ(items(assigned), items(moved));
        assigned = assigned;
        EXPECT_EQ(assigned.size(), n);
        source = std::move(assigned);
        EXPECT_EQ(items(source), items(moved));
        EXPECT_EQ(assigned.size(), 0);
        source.insert(std::make_shared<int>(99));
        EXPECT_EQ(*source[n], 99);
    }
}

TEST(SmallSet, VectorsOfSetsReallocate) {
    std::vector<qnvec::SmallSet<std::pair<int, int>, 4>> rows;
    for (int r = 0; r < 50; ++r) {
        rows.emplace_back();
        // Row r gets r % 7 + 1 pairs, from 1 to 7, so the growing vector relocates both inline and
        // heap sets. Row 6, for example, ends in (6, 6).
        for (int i = 0; i <= r % 7; ++i) rows.back().insert({r, i});
    }
    for (int r = 0; r < 50; ++r) {
        ASSERT_EQ(rows[r].size(), r % 7 + 1);
        EXPECT_EQ(rows[r][r % 7], std::make_pair(r, r % 7));
    }
}

TEST(IVec, ValueAccessAndCopies) {
    qnvec::IVec<3> a(1, -2, 3);
    qnvec::IVec<3> b = a;
    b[1] = 7;
    EXPECT_EQ(a[1], -2);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 7);
    EXPECT_EQ(b[2], 3);
    qnvec::IVec<3> zero;
    EXPECT_EQ(zero[0] | zero[1] | zero[2], 0);
    EXPECT_EQ(qnvec::IVec<3>::size(), 3);
}

#if defined(TV_CHECKED_ACCESS) && TV_CHECKED_ACCESS
TEST(SmallSetDeathTest, CheckedBuildsStopAtAnIndexOutOfRange) {
    qnvec::SmallSet<int, 2> s;
    s.insert(1);
    // Index 1 lies within the capacity of 2 but past the single element, so the check is against
    // the size.
    EXPECT_DEATH(s[1] = 0, "index check failed");
    qnvec::IVec<2> v;
    EXPECT_DEATH(v[2] = 0, "index check failed");
}
#endif

}  // namespace
