// Natives of the mesh tests: the shared mesh fixtures put into Java work spaces, boxes that
// Java cannot make itself, and the mesh library's recorder (log, scripts, failures, latches).
#include "com_tavrel_nativejni_mesh_MeshFixtures.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "geom0.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "mesh.h"
#include "meshfixtures.h"
#include "meshjni.h"
#include "prop.h"
#include "qnjstring.h"
#include "renderdrawgeom.h"
#include "rendermeshcollection.h"
#include "selectionserializable.h"
#include "recorder_natives.h"
#include "standinrecorder.h"
#include "wsbox.h"

namespace {

using Rec = standin::StandInRecorder;

Rec& rec() {
    return qnmesh::standin::recorder();
}

// A mesh whose adjacency answers one graph fewer than pairs asked for.
class ShortAdjMesh : public Mesh {
public:
    // Copies the Mesh part of m, so the new object doesn't depend on m afterwards and differs from
    // a plain mesh only in the overridden adj.
    explicit ShortAdjMesh(const Mesh& m) : Mesh(m) {}
    void adj(const IntRows& pairs, AdjGraphs& graphs) const override {
        Mesh::adj(pairs, graphs);
        // The base call has to come first, since it supplies the graphs. Only the last one is
        // dropped and the earlier ones keep their positions; the check is needed because pop_back
        // on an empty container is undefined.
        if (!graphs.empty()) graphs.pop_back();
    }
};

// A mesh whose adjacency hands out its (1, 0) graph reversed, so that it arrives unsorted.
class ReversedAdjMesh : public Mesh {
public:
    explicit ReversedAdjMesh(const Mesh& m) : Mesh(m) {}
    void adj(const IntRows& pairs, AdjGraphs& graphs) const override {
        Mesh::adj(pairs, graphs);
        // Every graph that comes back is reversed, whichever pair it answers. Clearing sorted
        // keeps the flag in step with the record order; a graph of one record keeps its order but
        // is still marked unsorted.
        for (auto& g : graphs) {
            std::reverse(g->records.begin(), g->records.end());
            g->sorted = false;
        }
    }
};

std::shared_ptr<Mesh> fixture(const std::string& name) {
    if (name == "square") return meshfixtures::unitSquare(false);
    if (name == "squareTri") return meshfixtures::unitSquare(true);
    if (name == "cube") return meshfixtures::unitCube();
    if (name == "arc") return meshfixtures::quarterArc();
    if (name == "band") return meshfixtures::cylinderBand();
    if (name == "tri2") return meshfixtures::tri2Patch();
    if (name == "incomplete") return meshfixtures::incompleteDomain2();
    // Both variants start from the same quad-flag square as "square", so a test can compare their
    // answers with the unmodified mesh. The base may go out of scope here because the variant
    // holds its own copy.
    if (name == "shortAdj" || name == "reversedAdj") {
        auto base = meshfixtures::unitSquare(false);
        std::shared_ptr<Mesh> m;
        if (name == "shortAdj")
            m = std::make_shared<ShortAdjMesh>(*base);
        else
            m = std::make_shared<ReversedAdjMesh>(*base);
        return m;
    }
    // Throwing here means that callers never get a null mesh for an unknown name. They call
    // fixture inside body, so the exception is raised within the frame.
    QN_THROW("Internal_error_test", "no fixture " + name);
}

// The return type follows the lambda. Lambdas that compute a C++ bool therefore declare jboolean
// themselves, so that the native gets the JNI type.
template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

std::string str(JNIEnv* env, jstring s) {
    return qnbase::jStr2CppStr(env, s);
}

}  // namespace

// The JVM finds these natives by their exported symbol, so the package, class and method names
// must match the Java declaration exactly. After a rename on one side only, the first call ends in
// an UnsatisfiedLinkError.
#define QN_FIX(name) Java_com_tavrel_nativejni_mesh_MeshFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(makeMesh)(JNIEnv* env, jclass, jobject target, jstring name) {
    body(env, [&] { qnjni::createWs<Mesh>(env, target, fixture(str(env, name))); });
}

// kind: "geom" (a point geometry), "emptygeom" (a geometry box without geometry), "emptymesh",
// "renderdata" (an empty RenderDraw3D), "collection" (a 3-D render-mesh collection),
// "selection" (an empty selection), "prop" (an empty list).
JNIEXPORT void JNICALL QN_FIX(makeBox)(JNIEnv* env, jclass, jobject target, jstring kind) {
    body(env, [&] {
        const std::string k = str(env, kind);
        // Each match returns at once, so the throw at the end is reached only for a kind that
        // matched nothing.
        if (k == "geom") return qnjni::createWs<Geom>(env, target, std::make_shared<Geom0>(0, 1, 0.0));
        // The null pointer is typed, so the box is still created for Geom but has no object in it;
        // this differs from a work space that was given no box.
        if (k == "emptygeom") return qnjni::createWs<Geom>(env, target, std::shared_ptr<Geom>());
        if (k == "emptymesh") return qnjni::createWs<Mesh>(env, target, std::shared_ptr<Mesh>());
        if (k == "renderdata")
            return qnjni::createWs<qndatacarrier::RenderDrawGeom>(env, target,
                                                                  std::make_shared<qndatacarrier::RenderDraw3D>());
        // Stored under the base type Serializable, the same pair of types that collectionCounts
        // names when it fetches the collection.
        if (k == "collection")
            return qnjni::createWs<qnbase::Serializable>(env, target,
                                                         std::make_shared<qndatacarrier::RenderMeshCollection>(3));
        if (k == "selection")
            return qnjni::createWs<qnbase::Serializable>(env, target, std::make_shared<SelectionSerializable>());
        if (k == "prop") return qnjni::createWs<qnbase::Prop>(env, target, std::make_shared<qnbase::Prop>());
        QN_THROW("Internal_error_test", "no box " + k);
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(sameObject)(JNIEnv* env, jclass, jobject a, jobject b) {
    return body(env, [&]() -> jboolean {
        auto* x = static_cast<qnjni::WsBox*>(qnbase::getWsPtr(env, a));
        auto* y = static_cast<qnjni::WsBox*>(qnbase::getWsPtr(env, b));
        // Compares identity, not content: two equal meshes made separately differ, while two boxes
        // without an object compare equal because both pointers are null.
        return x->object() == y->object();
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(holdsObject)(JNIEnv* env, jclass, jobject a) {
    return body(env, [&]() -> jboolean { return static_cast<qnjni::WsBox*>(qnbase::getWsPtr(env, a))->object() != nullptr; });
}

// The number of carriers per dimension of the collection in p.
JNIEXPORT jintArray JNICALL QN_FIX(collectionCounts)(JNIEnv* env, jclass, jobject p) {
    return body(env, [&] {
        auto& c = qnjni::getWs<qnbase::Serializable, qndatacarrier::RenderMeshCollection>(env, p);
        qnvec::Vector<int> n;
        // The upper bound is inclusive: for space dimension 3 the result has four entries, for
        // dimensions 0, 1, 2 and 3.
        for (int d = 0; d <= c.getSDim(); ++d) n.push_back(c.getNumMeshes(d));
        return toJavaNew(env, n);
    });
}

JNIEXPORT jint JNICALL QN_FIX(renumberElemVersion)(JNIEnv*, jclass) {
    // Read from a static member, so the value belongs to the class and not to one mesh. The atomic
    // load needs neither env nor the frame.
    return Mesh::renumberElemVersion.load();
}

JNIEXPORT void JNICALL QN_FIX(reset)(JNIEnv* env, jclass) {
    body(env, [&] {
        rec().reset();
        // Set after reset, so the ten seconds hold whatever reset does to the timeout.
        rec().setLatchTimeout(std::chrono::milliseconds(10000));
    });
}

JNIEXPORT jobjectArray JNICALL QN_FIX(log)(JNIEnv* env, jclass) {
    return body(env, [&] {
        return toJavaNew(env, recnatives::log(rec()));
    });
}

// Entry i's flags: "g" guarded, "r" runnable, "-" for none.
JNIEXPORT jobjectArray JNICALL QN_FIX(flags)(JNIEnv* env, jclass) {
    return body(env, [&] {
        return toJavaNew(env, recnatives::flags(rec(), false));
    });
}

// kind: 1 qnbase::Exception with text as key, 2 bad_alloc, 3 runtime_error.
JNIEXPORT void JNICALL QN_FIX(fail)(JNIEnv* env, jclass, jstring op, jint kind, jstring text) {
    // The cast does not check kind, so the numbers passed from Java must stay in step with the
    // values of Rec::Failure.
    body(env, [&] { rec().fail(str(env, op), static_cast<Rec::Failure>(kind), str(env, text)); });
}

JNIEXPORT void JNICALL QN_FIX(latch)(JNIEnv* env, jclass, jstring op) {
    body(env, [&] { rec().latch(str(env, op)); });
}

JNIEXPORT void JNICALL QN_FIX(release)(JNIEnv* env, jclass, jstring op) {
    body(env, [&] { rec().release(str(env, op)); });
}

JNIEXPORT jboolean JNICALL QN_FIX(awaitLatched)(JNIEnv* env, jclass, jstring op, jint n, jint ms) {
    // ms limits this wait only and is separate from the latch timeout set in reset.
    return body(env, [&]() -> jboolean { return rec().waitLatched(str(env, op), n, std::chrono::milliseconds(ms)); });
}

// The next toGeom answers the point geometry (true) or none.
JNIEXPORT void JNICALL QN_FIX(scriptGeom)(JNIEnv* env, jclass, jstring op, jboolean some) {
    body(env, [&] {
        // Declared as a pointer to Geom, not Geom0, so that script receives the same type whether
        // there is a geometry or a null pointer.
        std::shared_ptr<Geom> g;
        if (some) g = std::make_shared<Geom0>(0, 1, 0.0);
        rec().script(str(env, op), g);
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptMesh)(JNIEnv* env, jclass, jstring op, jstring name) {
    // The fixture is built before script is called, so an unknown name throws and leaves nothing
    // scripted.
    body(env, [&] { rec().script(str(env, op), fixture(str(env, name))); });
}

JNIEXPORT void JNICALL QN_FIX(scriptTangents)(JNIEnv* env, jclass, jdoubleArray xyz) {
    body(env, [&] {
        qnvec::Vector<double> v;
        toCpp(env, xyz, v);
        qnvec::Vector<qnvec::DVec3> t;
        // Takes whole triples only: seven values give two vectors, from i = 0 and i = 3, and the
        // seventh is ignored. Writing i + 2 < size also avoids the unsigned wrap that size - 2
        // would have on an empty array.
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) t.emplace_back(v[i], v[i + 1], v[i + 2]);
        rec().script("getEdgTangentAtVtx", t);
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptInts)(JNIEnv* env, jclass, jstring op, jintArray v) {
    body(env, [&] {
        qnvec::Vector<int> out;
        toCpp(env, v, out);
        // The values were copied into a native vector first, so the scripted answer is unaffected
        // by later changes to the Java array.
        rec().script(str(env, op), out);
    });
}

}  // extern "C"
