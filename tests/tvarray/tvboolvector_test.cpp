// Tests of qnvec::TvBoolVector.
#include "tvboolvector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using qnvec::TvBoolVector;

// The size check comes first because v(i) is only meaningful below size(). count() is compared
// separately, since the loop stops at size() and would not notice a total that includes stray bits
// beyond it. A failed ASSERT leaves only this helper, so the calling test runs on.
void expectSame(const TvBoolVector& v, const std::vector<bool>& ref) {
    ASSERT_EQ(v.size(), ref.size());
    for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(v(i), ref[i]) << "bit " << i;
    EXPECT_EQ(v.count(), static_cast<std::size_t>(std::count(ref.begin(), ref.end(), true)));
}

TEST(TvBoolVector, ConstructorsAcrossWordBoundaries) {
    // The sizes sit on and beside multiples of 64: 63 leaves one bit of a 64-bit word unused, 64
    // fills it, 65 spills one bit over, and 200 is three words plus 8 bits.
    for (std::size_t n : {0, 1, 63, 64, 65, 128, 200}) {
        SCOPED_TRACE(n);
        expectSame(TvBoolVector(n), std::vector<bool>(n, false));
        expectSame(TvBoolVector(n, true), std::vector<bool>(n, true));
        expectSame(TvBoolVector(n, false), std::vector<bool>(n, false));
    }
    expectSame(TvBoolVector(), {});
}

// Growing with set bits must not resurrect bits that were cleared beyond the old size.
TEST(TvBoolVector, ShrinkThenGrowKeepsDroppedBitsClear) {
    // Bits 70 to 99 were true before the shrink and lie inside the vector again at size 130, where
    // they must read false.
    TvBoolVector v(100, true);
    v.resize(70);
    v.resize(130);
    std::vector<bool> ref(70, true);
    ref.resize(130, false);
    expectSame(v, ref);
    // Here growth fills with true: bits 10 to 65 are set, crossing the boundary at 64, so all 66
    // bits end up true.
    v.resize(10);
    v.resize(66, true);
    ref.resize(10);
    ref.resize(66, true);
    expectSame(v, ref);
}

TEST(TvBoolVector, CopiesAreIndependent) {
    TvBoolVector a(70);
    a.set(69);
    TvBoolVector b(a);
    b.clear(69);
    b.set(3);
    EXPECT_TRUE(a(69));
    EXPECT_FALSE(a(3));
    TvBoolVector c;
    c = a;
    a.clearAll();
    EXPECT_TRUE(c(69));
    EXPECT_EQ(c.count(), 1u);
    // A moved-from vector must be empty, with size and count both 0; this is a rule of the class
    // that the test holds it to.
    TvBoolVector moved(std::move(c));
    EXPECT_TRUE(moved(69));
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(c.count(), 0u);
}

// Random operation sequences against std::vector<bool>.
TEST(TvBoolVector, MatchesVectorOfBoolOnRandomSequences) {
    // The fixed seed makes a failure repeatable, and the traced round tells where it occurred.
    std::mt19937_64 rng(20261227);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TvBoolVector v;
        std::vector<bool> ref;
        for (int step = 0; step < 400; ++step) {
            const int op = static_cast<int>(rng() % 8);
            // An empty vector has no valid index, and a modulus by zero must be avoided; the 0
            // used then is never read, as the cases that use i check for emptiness.
            const std::size_t i = ref.empty() ? 0 : rng() % ref.size();
            switch (op) {
                case 0:
                    // The comma keeps both updates under the one condition, so vector and
                    // reference cannot drift apart.
                    if (!ref.empty()) v.set(i), ref[i] = true;
                    break;
                case 1:
                    if (!ref.empty()) v.clear(i), ref[i] = false;
                    break;
                case 2: {
                    const bool b = rng() & 1;
                    v.push_back(b);
                    ref.push_back(b);
                    break;
                }
                case 3: {
                    const std::size_t n = rng() % 300;
                    const bool fill = rng() & 1;
                    v.resize(n, fill);
                    ref.resize(n, fill);
                    break;
                }
                case 4:
                    // The extra draw lets this happen in about one step of 64, so that mixed bit
                    // patterns survive between the uniform fills.
                    if (rng() % 8 == 0) v.setAll(), std::fill(ref.begin(), ref.end(), true);
                    break;
                case 5:
                    if (rng() % 8 == 0) v.clearAll(), std::fill(ref.begin(), ref.end(), false);
                    break;
                case 6: {
                    // Copying and assigning back must change nothing, so ref stays as it is.
                    TvBoolVector copy(v);
                    v = copy;
                    break;
                }
                default:
                    if (!ref.empty()) {
                        ASSERT_EQ(v(i), ref[i]);
                    }
            }
            ASSERT_EQ(v.size(), ref.size());
        }
        expectSame(v, ref);
    }
}

}  // namespace
