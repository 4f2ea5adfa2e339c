// The bodies shared by Vector2IntExch and Vector2DblExch: rows of one element type, owned or
// a share of a mesh's own rows. Failures carry the calling class's file.
#pragma once

#include <memory>
#include <string>

#include "exchws.h"
#include "mesh.h"
#include "meshjni.h"

namespace qnexch {

template <class Ws, class T>
struct Jagged {
    using Rows = qnvec::Vector<qnvec::Vector<T>>;
    using JArray = typename qnjni::JPrim<T>::ArrayType;

    static Rows& rowsOf(JNIEnv* env, jobject ws) { return *wsOf<Ws>(env, ws).container; }

    static qnvec::Vector<T>& rowOf(const std::string& file, JNIEnv* env, jobject ws, jint i) {
        Rows& rows = rowsOf(env, ws);
        checkIndex(file, __LINE__, "i", i, rows.size());
        return rows[static_cast<std::size_t>(i)];
    }

    // Rows of sizes[i] zeros; a negative size stores nothing.
    static void initWSDims(const std::string& file, JNIEnv* env, jobject ws, jintArray sizes) {
        qnvec::Vector<int> n;
        toCpp(env, sizes, n);
        for (std::size_t k = 0; k < n.size(); ++k)
            checkCount(file, __LINE__, ("sizes[" + std::to_string(k) + "]").c_str(), n[k]);
        auto rows = std::make_shared<Rows>(n.size());
        for (std::size_t k = 0; k < n.size(); ++k) (*rows)[k].resize(static_cast<std::size_t>(n[k]));
        storeHeld<Ws>(env, ws, std::move(rows));
    }

    // The mesh's rows named accepted, held through a share of the mesh, so that the view
    // outlives Java's release of the mesh and never frees the mesh's data.
    template <Rows& (Mesh::*Member)()>
    static void initWSMesh(const std::string& file, JNIEnv* env, jobject ws, jobject mesh, jstring what,
                           const char* accepted) {
        const std::string w = narrow(env, what);
        if (w != accepted)
            throw qnbase::Exception(file, __LINE__, "Index_out_of_bounds_exch_processing",
                                    "what is \"" + w + "\", expected \"" + accepted + "\"");
        std::shared_ptr<Mesh> m = qnjni::getWsObject<Mesh>(env, mesh);
        Rows& rows = ((*m).*Member)();
        storeHeld<Ws>(env, ws, std::shared_ptr<Rows>(std::move(m), &rows));
    }

    static jint getSize(const std::string& file, JNIEnv* env, jobject ws, jint i) {
        return static_cast<jint>(rowOf(file, env, ws, i).size());
    }

    // The method's result and its last JNI call.
    static JArray getArr(const std::string& file, JNIEnv* env, jobject ws, jint i) {
        const qnvec::Vector<T>& row = rowOf(file, env, ws, i);
        return qnjni::newArrayOf(env, row.data(), row.size(), true);
    }

    static double getAdr(const std::string& file, JNIEnv* env, jobject ws, jint i) {
        const qnvec::Vector<T>& row = rowOf(file, env, ws, i);
        if (row.empty())
            throw qnbase::Exception(file, __LINE__, "Index_out_of_bounds_exch_processing",
                                    "row " + std::to_string(i) + " is empty");
        return addressBits(row.data());
    }

    // values must have row i's length exactly; the row keeps its length and storage.
    static void setArr(const std::string& file, JNIEnv* env, jobject ws, jint i, JArray values) {
        qnvec::Vector<T>& row = rowOf(file, env, ws, i);
        const jsize n = values ? env->GetArrayLength(values) : 0;
        if (static_cast<std::size_t>(n) != row.size())
            throw qnbase::Exception(file, __LINE__, "Index_out_of_bounds_exch_processing",
                                    "values has length " + std::to_string(n) + ", row " + std::to_string(i) +
                                        " has " + std::to_string(row.size()));
        if (n == 0) return;
        // The method's last JNI call, over exactly the length just read: it cannot raise, and
        // nothing follows that would need the exception check first.
        qnjni::JPrim<T>::getRegion(env, values, 0, n, row.data());
    }
};

}  // namespace qnexch
