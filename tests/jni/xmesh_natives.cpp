// Natives of the extended-mesh tests: the stand-in recorder's log, scripts, failures and
// latches, and boxes and looks into extended meshes that Java cannot make itself.
#include "com_tavrel_nativejni_xmesh_XmeshFixtures.h"

#include <chrono>
#include <memory>
#include <string>

#include "geom.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "mesh.h"
#include "meshjni.h"
#include "qnjstring.h"
#include "recorder_natives.h"
#include "standinrecorder.h"
#include "wsbox.h"
#include "xmesh.h"
#include "xmeshjni.h"

namespace {

// Both keys reach the frame through body, so each native that runs through it reports under the
// same two keys.
constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

using Rec = standin::StandInRecorder;

// Returned by reference, so what a native scripts or latches changes the recorder itself and not a
// copy.
Rec& rec() {
    return xmesh::standin::recorder();
}

// Copies the Java array into a vector of its own, so the result does not depend on the Java array
// afterwards.
qnvec::Vector<int> ints(JNIEnv* env, jintArray a) {
    qnvec::Vector<int> out;
    toCpp(env, a, out);
    return out;
}

// A mesh base that is no Mesh.
class OtherMesh : public qnmesh::MeshBase {};

// Wraps the work of a native in qnjni::frame. The return type is deduced, so the same helper
// serves lambdas that return nothing and those that return a Java value.
template <class F>
auto body(JNIEnv* env, F&& f) {
    // QN_HERE is expanded here and not in the calling native, so the op or the key has to tell the
    // natives apart.
    return qnjni::frame(env, QN_HERE, oom, internal, std::forward<F>(f));
}

}  // namespace

// The JVM finds a native by its exported name: QN_FIX(log) becomes
// Java_com_tavrel_nativejni_xmesh_XmeshFixtures_log. Renaming the Java class, its package or a
// method therefore needs the same change here.
#define QN_FIX(name) Java_com_tavrel_nativejni_xmesh_XmeshFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(reset)(JNIEnv* env, jclass) {
    body(env, [&] {
        rec().reset();
        rec().setLatchTimeout(std::chrono::milliseconds(10000));
        // The revision start is set through XEvalConst and not through the recorder, so it has its
        // own line here; without it a value from setRevisionStart could carry over into the next
        // test.
        XEvalConst::setRevisionStart(0);
    });
}

JNIEXPORT void JNICALL QN_FIX(setLogging)(JNIEnv* env, jclass, jboolean on) {
    body(env, [&] { rec().setLogging(on); });
}

// Entry i as "op(args)".
JNIEXPORT jobjectArray JNICALL QN_FIX(log)(JNIEnv* env, jclass) {
    return body(env, [&] {
        // log and flags each read the recorder afresh, so their arrays match index by index only
        // if nothing is recorded between the two calls.
        return toJavaNew(env, recnatives::log(rec()));
    });
}

// Entry i's flags: "g" guarded, "l" locked, "r" runnable, in this order, "-" for none.
JNIEXPORT jobjectArray JNICALL QN_FIX(flags)(JNIEnv* env, jclass) {
    return body(env, [&] {
        return toJavaNew(env, recnatives::flags(rec()));
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptInt)(JNIEnv* env, jclass, jstring op, jint v) {
    // The C++ type of the second argument selects the kind of result that is scripted, so the
    // casts in these natives matter: int here, bool, std::uint64_t and std::int64_t in the ones
    // below.
    body(env, [&] { rec().script(qnbase::jStr2CppStr(env, op), static_cast<int>(v)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptBool)(JNIEnv* env, jclass, jstring op, jboolean v) {
    // jboolean is an unsigned 8-bit integer; the comparison makes a real bool of it, so that the
    // value is not scripted as a number.
    body(env, [&] { rec().script(qnbase::jStr2CppStr(env, op), v != 0); });
}

JNIEXPORT void JNICALL QN_FIX(scriptSize)(JNIEnv* env, jclass, jstring op, jlong v) {
    // The conversion to unsigned wraps: -1 from Java becomes 18446744073709551615, which lets a
    // test script sizes above the range of jlong.
    body(env, [&] { rec().script(qnbase::jStr2CppStr(env, op), static_cast<std::uint64_t>(v)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptId)(JNIEnv* env, jclass, jstring op, jlong v) {
    // Stays signed, unlike scriptSize, so a negative id arrives as it was given.
    body(env, [&] { rec().script(qnbase::jStr2CppStr(env, op), static_cast<std::int64_t>(v)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptString)(JNIEnv* env, jclass, jstring op, jstring v) {
    body(env, [&] { rec().script(qnbase::jStr2CppStr(env, op), qnbase::jStr2CppStr(env, v)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptStrings)(JNIEnv* env, jclass, jstring op, jobjectArray v) {
    body(env, [&] { rec().script(qnbase::jStr2CppStr(env, op), qnbase::jVStr2CppVStr(env, v)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptStringRows)(JNIEnv* env, jclass, jstring op, jobjectArray v) {
    body(env, [&] {
        qnbase::Vec2Str rows;
        qnbase::jVStrStr2CppVStrStr(env, v, rows);
        rec().script(qnbase::jStr2CppStr(env, op), rows);
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptInts)(JNIEnv* env, jclass, jstring op, jintArray v) {
    body(env, [&] { rec().script(qnbase::jStr2CppStr(env, op), ints(env, v)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptDoubles)(JNIEnv* env, jclass, jstring op, jdoubleArray v) {
    body(env, [&] {
        qnvec::Vector<double> d;
        toCpp(env, v, d);
        rec().script(qnbase::jStr2CppStr(env, op), d);
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptPairs)(JNIEnv* env, jclass, jstring op, jintArray firsts, jintArray seconds) {
    body(env, [&] {
        const auto a = ints(env, firsts);
        const auto b = ints(env, seconds);
        Xmesh::IntPairVec pairs;
        // Stops at the shorter array: firsts {1, 2, 3} with seconds {4, 5} give (1, 4) and (2, 5),
        // and the 3 is dropped.
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) pairs.emplace_back(a[i], b[i]);
        rec().script(qnbase::jStr2CppStr(env, op), pairs);
    });
}

// Geometry tags for getGeomTags and getGeomTagPairs, mesh tags (or null) for getUsedMeshes.
JNIEXPORT void JNICALL QN_FIX(scriptTags)(JNIEnv* env, jclass, jstring op, jobjectArray tags, jlongArray ids,
                                          jboolean mesh, jboolean none) {
    body(env, [&] {
        const auto t = qnbase::jVStr2CppVStr(env, tags);
        qnvec::Vector<std::int64_t> id;
        toCpp(env, ids, id);
        const std::string name = qnbase::jStr2CppStr(env, op);
        if (mesh) {
            // Stays a null pointer when none is set, which is a different result from an empty
            // list: empty tags without none give a list of no entries. none has no effect when
            // mesh is false.
            std::shared_ptr<Xmesh::MeshTagList> list;
            if (!none) {
                list = std::make_shared<Xmesh::MeshTagList>();
                // tags sets the count, so ids must hold at least as many entries; further ids are
                // ignored.
                for (std::size_t i = 0; i < t.size(); ++i) list->push_back({id[i], t[i]});
            }
            rec().script(name, list);
        } else {
            Xmesh::GeomTagList list;
            for (std::size_t i = 0; i < t.size(); ++i) list.push_back({id[i], t[i]});
            rec().script(name, list);
        }
    });
}

// A mesh result: "none" (empty), "other" (a base that is no Mesh) or "mesh" (a new Mesh).
JNIEXPORT void JNICALL QN_FIX(scriptMeshBase)(JNIEnv* env, jclass, jstring op, jstring kind) {
    body(env, [&] {
        const std::string k = qnbase::jStr2CppStr(env, kind);
        // Stays null for "none", and equally for a kind that neither test below matches.
        Xmesh::MeshBasePtr p;
        if (k == "other") p = std::make_shared<OtherMesh>();
        if (k == "mesh") p = std::make_shared<Mesh>();
        rec().script(qnbase::jStr2CppStr(env, op), p);
    });
}

// kind: 0 none, 1 qnbase::Exception with text as key, 2 bad_alloc, 3 runtime_error, 4 int.
JNIEXPORT void JNICALL QN_FIX(fail)(JNIEnv* env, jclass, jstring op, jint kind, jstring text) {
    body(env, [&] {
        // kind is cast straight to Rec::Failure, so the numbers used in Java must follow the
        // values of that enum. text is converted whatever the kind is.
        rec().fail(qnbase::jStr2CppStr(env, op), static_cast<Rec::Failure>(kind), qnbase::jStr2CppStr(env, text));
    });
}

JNIEXPORT void JNICALL QN_FIX(latch)(JNIEnv* env, jclass, jstring op) {
    // latch, awaitLatched and release refer to an operation by its string, so a test must pass the
    // same op to all three.
    body(env, [&] { rec().latch(qnbase::jStr2CppStr(env, op)); });
}

JNIEXPORT void JNICALL QN_FIX(release)(JNIEnv* env, jclass, jstring op) {
    body(env, [&] { rec().release(qnbase::jStr2CppStr(env, op)); });
}

JNIEXPORT jboolean JNICALL QN_FIX(awaitLatched)(JNIEnv* env, jclass, jstring op, jint n, jint ms) {
    return body(env, [&]() -> jboolean {
        // ms is the limit for this wait alone; it does not change the timeout given to
        // setLatchTimeout.
        return rec().waitLatched(qnbase::jStr2CppStr(env, op), n, std::chrono::milliseconds(ms));
    });
}

JNIEXPORT void JNICALL QN_FIX(setLatchTimeout)(JNIEnv* env, jclass, jint ms) {
    // Holds until the next call or until reset, which puts back 10000 ms.
    body(env, [&] { rec().setLatchTimeout(std::chrono::milliseconds(ms)); });
}

JNIEXPORT void JNICALL QN_FIX(addWarning)(JNIEnv* env, jclass, jobject ws, jstring text) {
    // Two types are named because an extended mesh lies in a box of qnbase::Serializable: the
    // first is the type of the box, the second the type wanted from it.
    body(env, [&] { qnjni::getWs<qnbase::Serializable, Xmesh>(env, ws).addWarning(qnbase::jStr2CppStr(env, text)); });
}

JNIEXPORT void JNICALL QN_FIX(setRevisionStart)(JNIEnv* env, jclass, jint start) {
    body(env, [&] { XEvalConst::setRevisionStart(start); });
}

JNIEXPORT jstring JNICALL QN_FIX(modelTag)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] { return toJavaNew(env, qnjni::getWs<qnbase::Serializable, Xmesh>(env, ws).getModelTag()); });
}

// The Java object of the extended mesh's provider, null without one.
JNIEXPORT jobject JNICALL QN_FIX(providerObject)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&]() -> jobject {
        auto p = qnjni::getWs<qnbase::Serializable, Xmesh>(env, ws).getNativeModelEntityProvider();
        // The caller gets a new local reference, which stays valid after return independently of
        // the reference that the provider holds.
        return p ? env->NewLocalRef(static_cast<jobject>(*p)) : nullptr;
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(hasProvider)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&]() -> jboolean {
        return qnjni::getWs<qnbase::Serializable, Xmesh>(env, ws).getNativeModelEntityProvider() != nullptr;
    });
}

// A box of the kind in the empty p: "mesh" (a new Mesh), "emptymesh" (an empty Mesh box),
// "geom" (an empty geometry box), "xmeshnull" (an empty extended-mesh box).
JNIEXPORT void JNICALL QN_FIX(makeBox)(JNIEnv* env, jclass, jobject p, jstring kind) {
    // The template argument fixes the type of the box even when the pointer in it is null, so an
    // empty Mesh box and an empty geometry box remain different kinds.
    body(env, [&] {
        const std::string k = qnbase::jStr2CppStr(env, kind);
        if (k == "mesh") qnjni::createWs<Mesh>(env, p, std::make_shared<Mesh>());
        else if (k == "emptymesh") qnjni::createWs<Mesh>(env, p, std::shared_ptr<Mesh>());
        else if (k == "geom") qnjni::createWs<Geom>(env, p, std::shared_ptr<Geom>());
        else if (k == "xmeshnull") qnjni::createWs<qnbase::Serializable>(env, p, std::shared_ptr<Xmesh>());
        else QN_THROW("Internal_error_test", k);
    });
}

// The owners of the object in p's box (0 for an empty box).
JNIEXPORT jlong JNICALL QN_FIX(useCount)(JNIEnv* env, jclass, jobject p) {
    return body(env, [&]() -> jlong {
        // The cast is static, so p must already carry a WsBox.
        return static_cast<const qnjni::WsBox*>(qnbase::getWsPtr(env, p))->object().use_count();
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(sameObject)(JNIEnv* env, jclass, jobject a, jobject b) {
    return body(env, [&]() -> jboolean {
        // Compares which object is held and not its contents: two separate new meshes differ,
        // while two empty boxes count as the same.
        return static_cast<const qnjni::WsBox*>(qnbase::getWsPtr(env, a))->object() ==
               static_cast<const qnjni::WsBox*>(qnbase::getWsPtr(env, b))->object();
    });
}

// A result of op: the list that source holds, shared.
JNIEXPORT void JNICALL QN_FIX(scriptList)(JNIEnv* env, jclass, jstring op, jobject source) {
    // The recorder becomes a further owner of the list, so the scripted result is the very object
    // in source and later changes to it show in both.
    body(env, [&] { rec().script(qnbase::jStr2CppStr(env, op), qnjni::getWsShared<qnbase::Prop>(env, source)); });
}

// to, which holds a list box, shares from's list.
JNIEXPORT void JNICALL QN_FIX(shareList)(JNIEnv* env, jclass, jobject from, jobject to) {
    body(env, [&] { qnjni::shareWs<qnbase::Prop>(env, from, to); });
}

JNIEXPORT void JNICALL QN_FIX(registerOptionChecks)(JNIEnv* env, jclass) {
    body(env, [&] { xmesh::standin::registerOptionChecks(); });
}

}  // extern "C"
