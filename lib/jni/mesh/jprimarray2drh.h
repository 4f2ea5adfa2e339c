// jPrimArray2DRH, the pinning holder of a Java int[][] or double[][] whose rows the mesh
// library reads and writes in place through a JArray<JArray<T>> view.
#pragma once

#include <jni.h>

#include <cstdint>
#include <vector>

#include "exception.h"
#include "jarray.h"
#include "jniarrayutil.h"
#include "qnjutil.h"

// Fetches every row of the Java matrix and its length first (a null row throws
// "JNI_exception" before anything is pinned; a null matrix has no rows), then pins the rows
// in row order with the critical form. Between construction and destruction the thread makes
// no other JNI call. The destructor releases every row with mode 0 (what the library wrote
// reaches Java), in row order, then deletes the rows' local references. Rows may differ in
// length; each view carries its own.
template <class T>
    requires qnjni::IntOrDouble<T>
class jPrimArray2DRH {
public:
    using A = typename qnjni::JPrim<T>::ArrayType;

    jPrimArray2DRH(JNIEnv* env, jobjectArray a, const char* name = "block") : env_(env) {
        const jsize n = a ? env->GetArrayLength(a) : 0;
        refs_.reserve(static_cast<std::size_t>(n));
        views_.reserve(static_cast<std::size_t>(n));
        try {
            for (jsize i = 0; i < n; ++i) {
                jobject row = env->GetObjectArrayElement(a, i);
                if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
                if (!row) QN_THROW(qnbase::JNI_exception, "Row", static_cast<int>(i));
                refs_.push_back(static_cast<A>(row));
                views_.emplace_back(nullptr, env->GetArrayLength(static_cast<A>(row)), name);
            }
            for (std::size_t i = 0; i < refs_.size(); ++i) {
                void* p = env->GetPrimitiveArrayCritical(refs_[i], nullptr);
                if (!p) QN_THROW(qnbase::JNI_exception, "Row", static_cast<int>(i));
                views_[i] = JArray<T>(static_cast<T*>(p), views_[i].size(), name);
                ++pinned_;
            }
        } catch (...) {
            releaseAll();
            throw;
        }
        rows_ = JArray<JArray<T>>(views_.data(), static_cast<std::int64_t>(views_.size()), name);
    }
    jPrimArray2DRH(const jPrimArray2DRH&) = delete;
    jPrimArray2DRH& operator=(const jPrimArray2DRH&) = delete;
    ~jPrimArray2DRH() { releaseAll(); }

    const JArray<JArray<T>>& rows() const noexcept { return rows_; }
    std::size_t size() const noexcept { return views_.size(); }

private:
    void releaseAll() noexcept {
        for (std::size_t i = 0; i < pinned_; ++i) env_->ReleasePrimitiveArrayCritical(refs_[i], views_[i].data(), 0);
        pinned_ = 0;
        for (A r : refs_) env_->DeleteLocalRef(r);
        refs_.clear();
    }

    JNIEnv* env_;
    std::vector<A> refs_;
    std::vector<JArray<T>> views_;
    std::size_t pinned_ = 0;
    JArray<JArray<T>> rows_;
};
