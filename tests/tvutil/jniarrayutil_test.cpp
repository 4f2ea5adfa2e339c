// Tests of the Java array helpers that need no Java VM: the transposition between Java rows
// and column-ordered arrays, against the plain element loop.
#include "jniarrayutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shapes around the bands of 16 and 32 rows: none, one, a band less and more one, several
// bands; strides wider than the rows they hold, so that nothing outside a row may be touched.
TEST(JniArrayUtilTest, TransposeMatchesTheElementLoopAcrossBands) {
    for (std::size_t rows : {0, 1, 15, 16, 17, 31, 32, 33, 48, 65}) {
        for (std::size_t cols : {0, 1, 7, 16, 17}) {
            SCOPED_TRACE("rows " + std::to_string(rows) + " cols " + std::to_string(cols));
            const std::size_t srcStride = cols + 3, dstStride = rows + 5;
            std::vector<double> src(rows * srcStride + 1);
            for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<double>(i) + 0.5;
            std::vector<double> dst(cols * dstStride + 1, -1.0), expected = dst;
            for (std::size_t b = 0; b < rows; ++b)
                for (std::size_t k = 0; k < cols; ++k) expected[k * dstStride + b] = src[b * srcStride + k];
            qnjni::detail::transposeInto(src.data(), srcStride, rows, cols, dst.data(), dstStride);
            EXPECT_EQ(dst, expected);
            std::vector<int> isrc(src.begin(), src.end()), idst(dst.size(), -1), iexpected(expected.begin(), expected.end());
            qnjni::detail::transposeInto(isrc.data(), srcStride, rows, cols, idst.data(), dstStride);
            EXPECT_EQ(idst, iexpected);
            std::fill(dst.begin(), dst.end(), -1.0);
            qnjni::detail::transposeInto<double, 32>(src.data(), srcStride, rows, cols, dst.data(), dstStride);
            EXPECT_EQ(dst, expected);
        }
    }
}

}  // namespace
