// Tests of qnarray::DenseMatrix and of the property-value functions that need no Java VM.
#include "densematrix.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include "exception.h"
#include "vectorjni.h"

namespace {

// Runs f and checks that it throws a qnbase::Exception that carries key and has file as its first
// file name. If f returns normally, that is recorded as a failure, and an exception of another
// type passes through uncaught.
template <class F> void expectKey(const char* key, const char* file, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        EXPECT_EQ(e.getFile(0), file);
    }
}

TEST(DenseMatrixTest, SizesOfRealAndComplexRuns) {
    const qnarray::DenseMatrix real({3, 4}, false), complex({2, 0, 5}, true), complexOne({2, 3}, true);
    EXPECT_EQ(real.numel(), 12u);
    // The run length counts doubles, not elements: {2, 3} complex has 6 elements and so 12
    // doubles, while the zero extent in {2, 0, 5} makes the run empty.
    EXPECT_EQ(real.runLength(), 12u);
    EXPECT_TRUE(real.isReal());
    EXPECT_EQ(complex.runLength(), 0u);
    EXPECT_EQ(complexOne.runLength(), 12u);
    EXPECT_FALSE(complexOne.isReal());
    for (std::uint64_t k = 0; k < 12; ++k) EXPECT_EQ(complexOne.data()[k], 0.0);
    EXPECT_EQ(qnarray::DenseMatrix().numel(), 0u);
    expectKey("Array_size_mismatch", "densematrix", [] { qnarray::DenseMatrix({2, -1}, false); });
    // The product is 2^90, which a 64-bit count would wrap to 0, so the overflow has to be noticed
    // before any storage is requested.
    EXPECT_THROW(qnarray::DenseMatrix({1 << 30, 1 << 30, 1 << 30}, true), std::bad_alloc);
}

TEST(DenseMatrixTest, ValuesShareThroughClones) {
    boost::any v = std::make_shared<qnarray::DenseMatrix>(qnarray::DenseMatrix::Dims{2}, true);
    // Copying the any copies the shared_ptr inside it, so both values refer to one matrix and must
    // report the same address.
    boost::any clone = v;
    EXPECT_EQ(qnarray::getMatrixNumel(clone), 4u);
    EXPECT_EQ(qnarray::getMatrixAdr(nullptr, v), qnarray::getMatrixAdr(nullptr, clone));
    EXPECT_FALSE(qnarray::isMatrixReal(nullptr, clone));
    expectKey("Array_not_a_dense_matrix", "vectorjni", [] { qnarray::getMatrixNumel(boost::any(7)); });
    // A null pointer of the right type must fail with the same key as a value of the wrong type.
    expectKey("Array_not_a_dense_matrix", "vectorjni", [] { qnarray::getMatrixNumel(boost::any(qnarray::DenseMatrixPtr())); });
}

TEST(DenseMatrixTest, ListsOfMatrices) {
    boost::any v;
    qnarray::setVMatrixLen(nullptr, v, 3, 99);
    EXPECT_EQ(qnarray::getVMatrixLen(nullptr, v), 3);
    EXPECT_EQ(qnarray::getVMatrixNumel(v, 2), 0u);
    EXPECT_TRUE(qnarray::isVMatrixReal(nullptr, v, 0));
    // With length 3 the valid indices are 0 to 2; these are the nearest ones outside.
    for (int i : {-1, 3}) {
        SCOPED_TRACE(i);
        expectKey("Array_size_mismatch", "vectorjni", [&] { qnarray::getVMatrixNumel(v, i); });
        expectKey("Array_size_mismatch", "vectorjni", [&] { qnarray::getVMatrixAdr(nullptr, v, i); });
    }
    expectKey("Array_size_mismatch", "vectorjni", [&] { qnarray::setVMatrixLen(nullptr, v, -1, 0); });
    // The refused length must leave the list as it was.
    EXPECT_EQ(qnarray::getVMatrixLen(nullptr, v), 3);
    expectKey("Array_not_a_dense_matrix", "vectorjni", [&] { qnarray::getMatrixNumel(v); });
}

}  // namespace
