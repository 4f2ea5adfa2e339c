// jVDblVDbl2CppV, the array library's reading of a Vector from Java arrays of real and
// imaginary parts, and the functions through which Java reaches dense matrices in property
// values.
#pragma once

#include <jni.h>

#include <cstdint>

#include <boost/any.hpp>

#include "densematrix.h"

#include "sparse.h"
#include "tvarray_export.h"

// out becomes the values of re (a null re counts as length 0): a real vector when im is null or
// both are empty, else a complex one with the imaginary parts of im. An im of another length
// than re throws "Array_size_mismatch" (vectorjni) and leaves out as it was; a failed copy
// "JNI_exception".
TVARRAY_API void jVDblVDbl2CppV(JNIEnv* env, jdoubleArray re, jdoubleArray im, Vector& out);

// Dense matrices held in property values (densematrix.h): a matrix value is a
// qnarray::DenseMatrixPtr, a list value a qnarray::DenseMatrixListPtr. A value of another kind,
// or a null pointer, throws "Array_not_a_dense_matrix" (vectorjni); an index outside a list
// "Array_size_mismatch"; negative dimensions "Array_size_mismatch" (densematrix). Addresses are the bits
// of the run's first double. The complex flag of the set functions is "complex".
namespace qnarray {

TVARRAY_API double getMatrixAdr(JNIEnv* env, boost::any& value);
// A new int[] of the dimensions; "JNI_exception" when it cannot be made, "Array_size_mismatch"
// for a dimension beyond Java's int.
TVARRAY_API jintArray getMatrixDim(JNIEnv* env, boost::any& value);
TVARRAY_API bool isMatrixReal(JNIEnv* env, boost::any& value);
// value becomes a new matrix of zeros of the dimensions (null dims: none).
TVARRAY_API void setMatrixDim(JNIEnv* env, boost::any& value, jintArray dims, bool complex);
// The doubles of the matrix's run (2 numel when complex), for bounds checks.
TVARRAY_API std::uint64_t getMatrixNumel(const boost::any& value);

TVARRAY_API double getVMatrixAdr(JNIEnv* env, boost::any& value, int i);
TVARRAY_API jintArray getVMatrixDim(JNIEnv* env, boost::any& value, int i);
TVARRAY_API int getVMatrixLen(JNIEnv* env, boost::any& value);
TVARRAY_API bool isVMatrixReal(JNIEnv* env, boost::any& value, int i);
// value becomes a new list of a empty matrices; b is not used. A negative a throws
// "Array_size_mismatch".
TVARRAY_API void setVMatrixLen(JNIEnv* env, boost::any& value, int a, int b);
// Matrix i of the list becomes a new matrix of zeros of the dimensions.
TVARRAY_API void setVMatrixDim(JNIEnv* env, boost::any& value, jintArray dims, bool complex, int i);
TVARRAY_API std::uint64_t getVMatrixNumel(const boost::any& value, int i);

}  // namespace qnarray
