// The transfers shared by MatrixExch and VMatrixExch: one region copy between a Java array
// and a run of a dense matrix's values, bounded by the run. Failures carry the calling
// class's file.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "exchws.h"
#include "vectorjni.h"

namespace qnexch {

// A run of a matrix: its first value and its length in doubles.
struct Run {
    double* start;
    std::uint64_t length;
};

inline Run runOf(double address, std::uint64_t length) {
    return {reinterpret_cast<double*>(std::bit_cast<std::uintptr_t>(address)), length};
}

// n values from 1-based position pos must lie within the run.
inline void checkRun(const std::string& file, const char* argument, std::int64_t pos, std::int64_t n,
                     const Run& run) {
    if (pos < 1)
        throw qnbase::Exception(file, __LINE__, "Index_out_of_bounds_exch_processing",
                                "pos is " + std::to_string(pos) + ", counts from 1");
    if (n < 0)
        throw qnbase::Exception(file, __LINE__, "Index_out_of_bounds_exch_processing",
                                std::string(argument) + " is " + std::to_string(n) + ", must not be negative");
    if (static_cast<std::uint64_t>(pos - 1) + static_cast<std::uint64_t>(n) > run.length)
        throw qnbase::Exception(file, __LINE__, "Index_out_of_bounds_exch_processing",
                                std::string(argument) + " of " + std::to_string(n) + " from position " +
                                    std::to_string(pos) + " passes the " + std::to_string(run.length) +
                                    " values of the matrix");
}

// The Java array's values into the run from pos; a null array moves nothing.
inline void setValues(const std::string& file, JNIEnv* env, const Run& run, jdoubleArray in, jint pos) {
    const jsize n = in ? env->GetArrayLength(in) : 0;
    checkRun(file, "in", pos, n, run);
    if (n == 0) return;
    env->GetDoubleArrayRegion(in, 0, n, run.start + (pos - 1));
    qnjni::checkRegion(env);
}

// The run's values from pos into the Java array; a null array moves nothing.
inline void getValues(const std::string& file, JNIEnv* env, const Run& run, jdoubleArray out, jint pos) {
    const jsize n = out ? env->GetArrayLength(out) : 0;
    checkRun(file, "out", pos, n, run);
    if (n == 0) return;
    env->SetDoubleArrayRegion(out, 0, n, run.start + (pos - 1));
    qnjni::checkRegion(env);
}

// count values from the start of from to the start of to, which may overlap.
inline void copyValues(const std::string& file, const Run& to, const Run& from, jint count) {
    checkRun(file, "count", 1, count, from);
    checkRun(file, "count", 1, count, to);
    if (count > 0) std::memmove(to.start, from.start, static_cast<std::size_t>(count) * sizeof(double));
}


}  // namespace qnexch
