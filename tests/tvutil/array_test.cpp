// Tests of the dense array: layout, the resize rule, copies and the failure behaviour.
#include "array.h"

#include <complex>
#include <cstdint>
#include <new>
#include <utility>

#include <gtest/gtest.h>

namespace {

// Checks the state shared by default-constructed, moved-from and failed arrays, in which all
// extents are zero. An array resized to (0, 3) has no elements either but keeps its extent of 3,
// so it would not pass here.
template <class T, int N>
void expectEmpty(const Array<T, N>& a) {
    EXPECT_EQ(a.size(), 0u);
    EXPECT_NE(a.data(), nullptr);
    // The first stride is 1 even without elements. A higher stride is the product of the extents
    // below it, hence 0 when they are all 0.
    EXPECT_EQ(a.stride(0), 1u);
    for (int k = 0; k < N; ++k) {
        EXPECT_EQ(a.extent(k), 0u) << k;
        if (k > 0) {
            EXPECT_EQ(a.stride(k), 0u) << k;
        }
    }
}

TEST(Array, ColumnOrderLayout) {
    Array<double, 2> a(3, 2);
    for (int i = 0; i < 6; ++i) a.data()[i] = i;
    // The first index runs fastest, so element (i, j) of this 3 by 2 array lies at i + 3 j: (2, 1)
    // is at 2 + 3 = 5.
    EXPECT_EQ(a(2, 1), 5.0);
    EXPECT_EQ(a(1, 0), 1.0);
    EXPECT_EQ(&a(0, 1), a.data() + 3);
    EXPECT_EQ(a.stride(1), 3u);

    Array<int, 3> b(2, 3, 4);
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(b.stride(0), 1u);
    EXPECT_EQ(b.stride(1), 2u);
    EXPECT_EQ(b.stride(2), 6u);
    // Compares addresses, so no values need to be set. The last element (1, 2, 3) lies at 1 + 2 *
    // 2 + 3 * 6 = 23, the end of the 24 elements.
    for (std::uint64_t k = 0; k < 4; ++k)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t i = 0; i < 2; ++i) EXPECT_EQ(&b(i, j, k), b.data() + i + j * 2 + k * 6);
}

TEST(Array, ResizeKeepsTheBlockOnlyForTheSameCount) {
    Array<double, 2> a(2, 3);
    for (int i = 0; i < 6; ++i) a.data()[i] = 10 + i;
    const double* block = a.data();
    // Both shapes hold six elements, so the block stays and its values are read in the new shape:
    // a(0, 1) was element 2 with value 12 and is now element 3 with value 13.
    a.resize(3, 2);
    EXPECT_EQ(a.data(), block);
    EXPECT_EQ(a.extent(0), 3u);
    EXPECT_EQ(a.extent(1), 2u);
    EXPECT_EQ(a.stride(1), 3u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.data()[i], 10 + i);

    // Eight elements no longer match the six in the block. Nothing is expected of the old values
    // after this, so the array is filled before it is read.
    a.resize(4, 2);
    EXPECT_EQ(a.size(), 8u);
    EXPECT_EQ(a.stride(1), 4u);
    a.fill(1.5);
    EXPECT_EQ(a(3, 1), 1.5);
}

TEST(Array, EmptyArraysPointAtTheDummy) {
    Array<double, 2> a(4, 3);
    a.resize(0, 3);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.extent(1), 3u);
    // The address is kept to show that empty arrays of this type share one dummy, whichever extent
    // is zero and however they became empty.
    const double* dummy = a.data();
    ASSERT_NE(dummy, nullptr);
    a.resize(5, 0);
    EXPECT_EQ(a.data(), dummy);
    EXPECT_EQ((Array<double, 2>().data()), dummy);
    Array<double, 2> copy(a);
    EXPECT_EQ(copy.data(), dummy);
    EXPECT_EQ(copy.extent(0), 5u);
    a.fill(2.0);
    expectEmpty(Array<int, 3>());
}

TEST(Array, CopiesAreIndependent) {
    Array<double, 1> source(5);
    for (int i = 0; i < 5; ++i) source(i) = i;
    Array<double, 1> copy(source);
    copy(2) = 42;
    EXPECT_EQ(source(2), 2.0);
    EXPECT_NE(copy.data(), source.data());
    EXPECT_EQ(copy.extent(0), 5u);

    Array<int, 2> m(2, 2), n(3, 3);
    m.fill(7);
    // The target had nine elements and takes over the source's shape as well as its values.
    n = m;
    EXPECT_EQ(n.size(), 4u);
    EXPECT_EQ(n.extent(0), 2u);
    EXPECT_EQ(n(1, 1), 7);
    n(1, 1) = 8;
    EXPECT_EQ(m(1, 1), 7);
    // Self-assignment must not release the block before copying from it; the 8 written above has
    // to survive.
    n = n;
    EXPECT_EQ(n(1, 1), 8);
    n = Array<int, 2>();
    expectEmpty(n);

    Array<double, 3> r(2, 2, 2), s;
    r.fill(3.0);
    s = r;
    EXPECT_EQ(s(1, 1, 1), 3.0);
    EXPECT_EQ(s.stride(2), 4u);
}

TEST(Array, MoveAndSwapExchangeBlocks) {
    Array<double, 2> a(2, 3), b(1, 1);
    a.fill(1.0);
    b.fill(2.0);
    const double* blockA = a.data();
    a.swap(b);
    // The same address under the other name shows that blocks were exchanged and no elements
    // copied.
    EXPECT_EQ(b.data(), blockA);
    EXPECT_EQ(b.extent(1), 3u);
    EXPECT_EQ(a(0, 0), 2.0);

    Array<double, 2> moved(std::move(b));
    EXPECT_EQ(moved.data(), blockA);
    // Reading b after the move is intended: a moved-from array must be a valid empty one, not
    // merely destructible.
    expectEmpty(b);
    a = std::move(moved);
    EXPECT_EQ(a.data(), blockA);
    EXPECT_EQ(a.size(), 6u);
    expectEmpty(moved);
}

TEST(Array, ComplexBlocksStartAtZero) {
    Array<std::complex<double>, 1> z(4);
    // No fill comes first, so the zeros must come from the construction itself.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(z(i), std::complex<double>(0, 0));
    z(1) = {1, 2};
    Array<std::complex<double>, 1> w(z);
    EXPECT_EQ(w(1), std::complex<double>(1, 2));
}

// Requests that cannot be had leave the array empty and valid and throw std::bad_alloc.
TEST(Array, FailedRequestsLeaveAnEmptyArray) {
    {
        Array<double, 1> a(5);
        EXPECT_THROW(a.resize(-1), std::bad_alloc);
        expectEmpty(a);
        // The array can be used again after a refused request.
        a.resize(3);
        EXPECT_EQ(a.size(), 3u);
    }
    EXPECT_THROW((Array<int, 1>(-4)), std::bad_alloc);
    struct Case {
        const char* name;
        std::int64_t e0, e1, e2;
    } cases[] = {
        {"negative row count", -2, 3, 1},
        {"negative last extent", 2, 3, -1},
        {"product beyond 64 bits", std::int64_t(1) << 32, std::int64_t(1) << 32, 2},
        {"beyond the addressable size", std::int64_t(1) << 30, std::int64_t(1) << 31, 1},
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizer's allocator stops the process on such a request instead of failing it.
        {"exhausted storage", std::int64_t(1) << 28, std::int64_t(1) << 28, 1},
#endif
    };
    // The limits are separate ones: 2^32 * 2^32 wraps to 0 in 64 bits and could pass for an empty
    // request, while 2^30 * 2^31 = 2^61 elements can be counted but take 2^64 bytes as doubles.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array<double, 3> a(2, 2, 2);
        EXPECT_THROW(a.resize(c.e0, c.e1, c.e2), std::bad_alloc);
        expectEmpty(a);
        Array<double, 2> b(4, 4);
        // Folding the last two extents into one takes the same request through two dimensions; a
        // negative last extent stays negative, 3 * -1 = -3.
        EXPECT_THROW(b.resize(c.e0, c.e1 * c.e2), std::bad_alloc);
        expectEmpty(b);
    }
    Array<double, 3> zero(2, 2, 2);
    // One zero extent makes the request empty although 2^40 * 2^40 alone exceeds 64 bits, so this
    // must not count as an overflow. The large extents are still recorded.
    zero.resize(std::int64_t(1) << 40, std::int64_t(1) << 40, 0);
    EXPECT_EQ(zero.size(), 0u);
    EXPECT_EQ(zero.extent(0), std::uint64_t(1) << 40);
}

#if defined(TV_CHECKED_ACCESS) && TV_CHECKED_ACCESS
TEST(ArrayDeathTest, CheckedBuildsStopAtAnIndexOutOfRange) {
    Array<double, 2> a(3, 2);
    // Offset 3 lies inside the block of six, where it is element (0, 1), so a check of the total
    // offset would miss this. Each index has to be held against its own extent.
    EXPECT_DEATH(a(3, 0) = 1, "index check failed");
    EXPECT_DEATH(a(0, 2) = 1, "index check failed");
}
#endif

}  // namespace
