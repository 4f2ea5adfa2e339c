// Java methods of xmesh Xmesh that extend the mesh, set up assembly and build the mapping
// matrices: the option lists are validated here before any lock is taken, and the matrices
// land in the result list as "T" (and "colind").
#include "com_tavrel_nativejni_xmesh_Xmesh.h"

#include <optional>
#include <utility>

#include "runinfo.h"
#include "solution.h"
#include "sparse.h"
#include "xmeshshim.h"

using namespace qnxmeshjni;

namespace {

// Unlike run of xmeshshim.h, this takes the two failure keys from the caller and opens no call
// guard; a body that needs one opens its own QnJCall.
template <class R, class F>
R frame(JNIEnv* env, int line, const char* oom, const char* internal, F&& body) {
    return qnjni::frame(env, "Xmesh", line, oom, internal, std::forward<F>(body));
}

constexpr const char* oomXmesh = "Out_of_memory_xmesh_processing";
constexpr const char* internalXmesh = "Internal_error_xmesh_processing";

// Each string of "domwise", when given, must be "auto", "on" or "off" exactly.
void checkDomwise(qnbase::Prop& prop) {
    if (!prop.got("domwise")) return;
    // The comparison is case-sensitive and covers the whole list: "auto", "ON" fails at its second
    // entry, while an empty list passes.
    for (const std::string& s : prop.getVectorString("domwise"))
        if (s != "auto" && s != "on" && s != "off")
            throw qnbase::Exception("Xmesh", __LINE__, "Property_Domwise_has_illegal_value");
}

// Names are checked in the order written, so the earliest bad property decides which failure is
// reported.
void check(qnbase::Prop& prop, std::initializer_list<std::pair<const char*, bool>> names) {
    for (const auto& [name, useDefault] : names) prop.check(name, useDefault);
}

}  // namespace

#define QN_XFN(name) Java_com_tavrel_nativejni_xmesh_Xmesh_##name

extern "C" {

JNIEXPORT void JNICALL QN_XFN(meshExtend)(JNIEnv* env, jclass, jobject ws, jobject prop, jobject runnable,
                                          jobject info) {
    frame<void>(env, __LINE__, oomXmesh, internalXmesh, [&] {
        Xmesh& x = xmeshOf(env, ws);
        qnbase::Prop& p = propOf(env, prop);
        p.check("blocksize", true);
        // The check object has to be set before the next line, which checks "mcase" against it.
        p.setCheck("mcase", new qnbase::ChkVectorInt());
        p.check("mcase", false);
        // Declared outside the branch so that a locally made RunInfo lives until meshExtend
        // returns. It is built only when info holds none, and in that case runnable is not used.
        std::optional<qnutil::RunInfo> own;
        qnutil::RunInfo* run = qnjni::getWsOrNull<qnutil::RunInfo>(env, info);
        if (run) run->setjRunnable(env, runnable);
        else run = &own.emplace();
        x.meshExtend(*run, p);
    });
}

JNIEXPORT jboolean JNICALL QN_XFN(meshExtendOK)(JNIEnv* env, jclass, jobject ws) {
    return frame<jboolean>(env, __LINE__, oomXmesh, internalXmesh, [&]() -> jboolean {
        // The value true asks for the exclusive guard. It is opened before the work space is read,
        // so the lookup is covered as well.
        qnbase::QnJCall call(env, true, "Xmesh", __LINE__);
        return xmeshOf(env, ws).getMeshExtendOK();
    });
}

JNIEXPORT jint JNICALL QN_XFN(varExtend)(JNIEnv* env, jclass, jobject ws) {
    return frame<jint>(env, __LINE__, oomXmesh, internalXmesh, [&]() -> jint {
        qnbase::QnJCall call(env, true, "Xmesh", __LINE__);
        return xmeshOf(env, ws).varExtend();
    });
}

JNIEXPORT void JNICALL QN_XFN(assemInit)(JNIEnv* env, jclass, jobject ws, jobject prop, jobject sol) {
    frame<void>(env, __LINE__, "Out_of_memory_asseminit", "Internal_error_asseminit", [&] {
        qnbase::QnJCall call(env, true, "Xmesh", __LINE__);
        Xmesh& x = xmeshOf(env, ws);
        qnbase::Prop& p = propOf(env, prop);
        Solution& s = qnjni::getWs<qnbase::Serializable, Solution>(env, sol);
        // Both property checks come before the model lock, so a bad option fails without waiting
        // for it.
        Xmesh::assemInitCheck(p);
        p.assertChecked();
        XmeshLock lock(x);
        x.assemInit(p, s);
    });
}

JNIEXPORT void JNICALL QN_XFN(xMapSolJac)(JNIEnv* env, jclass, jobject ws, jobject other, jobject prop,
                                          jobject result) {
    frame<void>(env, __LINE__, "Out_of_memory_xmapsoljac", "Internal_error_xmapsoljac", [&] {
        qnbase::QnJCall call(env, true, "Xmesh", __LINE__);
        Xmesh& x = xmeshOf(env, ws);
        const Xmesh& second = xmeshOf(env, other);
        qnbase::Prop& p = propOf(env, prop);
        qnbase::Prop& out = propOf(env, result);
        check(p, {{"assemtol", true}, {"blocksize", true}, {"cachepattern", true}, {"complexfun", true},
                  {"complex", true}, {"domwise", false}});
        // Runs after "domwise" has passed its own check and before the remaining names, so an
        // illegal value here is reported ahead of a bad "gmap".
        checkDomwise(p);
        check(p, {{"gmap", true}, {"hashsize", true}, {"matherr", true}, {"mcase", false}, {"mcasesrc", false},
                  {"assempara", true}, {"solcomp", true}});
        p.assertChecked();
        // The matrix is built in a local and set in the result list only after xMapSolJac
        // returned, so a failed build adds no "T".
        Sparse matrix;
        qnutil::RunInfo info;
        XmeshLock first(x);
        // The same extended mesh twice is locked once: a second lock from this thread would
        // deadlock.
        std::optional<XmeshLock> next;
        // Addresses are compared because two different work spaces may hold the same object. The
        // optional lives to the end of the body, so the second lock, when taken, is held through
        // the computation and released before the first.
        if (&second != &x) next.emplace(second);
        x.xMapSolJac(info, p, second, matrix);
        out.set("T", Sparse(matrix));
    });
}

JNIEXPORT void JNICALL QN_XFN(xSORVecMatrix)(JNIEnv* env, jclass, jobject ws, jobject prop, jobject result) {
    frame<void>(env, __LINE__, "Out_of_memory_xSORVecMatrix", "Internal_error_xSORVecMatrix", [&] {
        qnbase::QnJCall call(env, true, "Xmesh", __LINE__);
        Xmesh& x = xmeshOf(env, ws);
        qnbase::Prop& p = propOf(env, prop);
        qnbase::Prop& out = propOf(env, result);
        check(p, {{"assemtol", true}, {"blocksize", true}, {"hashsize", true}, {"mcase", false},
                  {"assempara", true}, {"solcomp", true}});
        p.assertChecked();
        Sparse matrix;
        // Passed by reference for the operation to fill. If it is still null afterwards, the
        // result gets "T" but no "colind".
        std::shared_ptr<Array<int, 1>> indices;
        XmeshLock lock(x);
        x.xSORVecMatrix(p, matrix, indices);
        out.set("T", Sparse(matrix));
        if (indices) {
            const auto n = static_cast<std::int64_t>(indices->extent(0));
            // The vector's length is an int, so a count above 2147483647 has to be refused before
            // the cast below would change it.
            if (n > std::numeric_limits<int>::max()) QN_THROW("Out_of_memory_xSORVecMatrix");
            Vector colind(static_cast<int>(n), false);
            // Entry i takes index i with its value unchanged: 0, 3, 5 arrive as 0, 3, 5.
            for (std::uint64_t i = 0; i < indices->extent(0); ++i) colind.getdArr()(i) = (*indices)(i);
            out.set("colind", std::move(colind));
        }
    });
}

}  // extern "C"
