// Tests of the Java array helpers that need no Java VM: the transposition between Java rows
// and column-ordered arrays, against the plain element loop, and the length check that every
// size handed to the VM passes, reached before any call into it.
#include "jniarrayutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

// The in-place kernels between pinned rows and columns, for doubles and ints (lines of 8 and 16
// elements): odd and even row counts up to a band of 128 and more, widths around a line, columns
// wider than the band, so that nothing outside the band's entries may be touched.
TEST(JniArrayUtilTest, RowsAndColumnsKernelsMatchTheElementLoop) {
    for (std::size_t nb : {0, 1, 2, 3, 16, 17, 127, 128, 130}) {
        for (std::size_t n : {0, 1, 2, 7, 8, 9, 16, 17, 33}) {
            SCOPED_TRACE("rows " + std::to_string(nb) + " width " + std::to_string(n));
            const std::size_t stride = nb + 3;
            auto check = [&](auto zero) {
                using T = decltype(zero);
                std::vector<std::vector<T>> rows(nb, std::vector<T>(n + 1, T(-1)));
                std::vector<T*> rowPtrs;
                for (std::size_t b = 0; b < nb; ++b) {
                    for (std::size_t k = 0; k < n; ++k) rows[b][k] = static_cast<T>(1000 * b + k);
                    rowPtrs.push_back(rows[b].data());
                }
                std::vector<T> cols(n * stride + 1, T(-1)), expected = cols;
                for (std::size_t b = 0; b < nb; ++b)
                    for (std::size_t k = 0; k < n; ++k) expected[k * stride + b] = rows[b][k];
                qnjni::detail::rowsToColumns(rowPtrs.data(), nb, n, cols.data(), stride);
                EXPECT_EQ(cols, expected);
                std::vector<std::vector<T>> back(nb, std::vector<T>(n + 1, T(-1)));
                std::vector<T*> backPtrs;
                for (auto& r : back) backPtrs.push_back(r.data());
                qnjni::detail::columnsToRows(cols.data(), stride, nb, n, backPtrs.data());
                EXPECT_EQ(back, rows);
            };
            check(0.0);
            check(0);
        }
    }
}

TEST(JniArrayUtilTest, JavaLengthStopsAtTheLargestJavaArray) {
    EXPECT_EQ(qnjni::javaLength(0), 0);
    EXPECT_EQ(qnjni::javaLength((std::uint64_t{1} << 31) - 1), 2147483647);
    for (std::uint64_t n : {std::uint64_t{1} << 31, std::uint64_t{1} << 32, ~std::uint64_t{0}}) {
        SCOPED_TRACE(n);
        try {
            qnjni::javaLength(n);
            ADD_FAILURE() << "accepted";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Out_of_memory_array_processing");
            EXPECT_EQ(e.getFile(0), "jniarrayutil");
        }
    }
}

// A JNIEnv whose only functions are those that make strings, arrays and classes; each counts
// its call and fails. Any other call would find a null function.
struct CountingEnv {
    static inline int calls = 0;
    JNINativeInterface_ table{};
    JNIEnv env{};
    CountingEnv() {
        calls = 0;
        table.NewString = [](JNIEnv*, const jchar*, jsize) -> jstring { return ++calls, nullptr; };
        table.NewObjectArray = [](JNIEnv*, jsize, jclass, jobject) -> jobjectArray { return ++calls, nullptr; };
        table.FindClass = [](JNIEnv*, const char*) -> jclass { return ++calls, nullptr; };
        table.NewIntArray = [](JNIEnv*, jsize) -> jintArray { return ++calls, nullptr; };
        table.NewDoubleArray = [](JNIEnv*, jsize) -> jdoubleArray { return ++calls, nullptr; };
        table.SetIntArrayRegion = [](JNIEnv*, jintArray, jsize, jsize, const jint*) { ++calls; };
        table.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_TRUE; };
        env.functions = &table;
    }
};

// A string or array of 2^31 or 2^32 elements fails with the length key before the VM is asked
// for anything; the sizes are only claimed, never allocated.
TEST(JniArrayUtilTest, OversizedStringsAndArraysNeverReachTheVm) {
    const char16_t units[1] = {u'a'};
    const std::int32_t ints[1] = {1};
    const double doubles[1] = {1.0};
    for (std::uint64_t n : {std::uint64_t{1} << 31, std::uint64_t{1} << 32}) {
        const struct {
            const char* name;
            std::function<void(JNIEnv*)> call;
        } cases[] = {
            {"string", [&](JNIEnv* env) { qnjni::newStringOf(env, units, n); }},
            {"int[]", [&](JNIEnv* env) { qnjni::newArrayOf(env, ints, n); }},
            {"double[]", [&](JNIEnv* env) { qnjni::newArrayOf(env, doubles, n); }},
            {"String[]", [&](JNIEnv* env) {
                 qnjni::rowsOf(env, 0, n, "java/lang/String", [](std::size_t) -> jobject { return nullptr; });
             }},
            {"write into int[]", [&](JNIEnv* env) { qnjni::writeArrayFrom(env, ints, n, jintArray{}); }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(n));
            CountingEnv vm;
            try {
                c.call(&vm.env);
                ADD_FAILURE() << "accepted";
            } catch (const qnbase::Exception& e) {
                EXPECT_EQ(e.getMessage(0), "Out_of_memory_array_processing");
            }
            EXPECT_EQ(CountingEnv::calls, 0);
        }
    }
    // The largest length passes the check and reaches the VM.
    CountingEnv vm;
    EXPECT_EQ(qnjni::newStringOf(&vm.env, units, (std::uint64_t{1} << 31) - 1), nullptr);
    EXPECT_EQ(CountingEnv::calls, 1);
}

}  // namespace

