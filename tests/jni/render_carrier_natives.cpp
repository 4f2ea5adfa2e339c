// Natives of the carrier work-space tests beside the shared render fixtures: the 3-D fixture's
// contents in a carrier of any 3-D class, looks into carriers, a carrier whose copy fails and the
// lists of a mesh collection.
#include "com_tavrel_nativejni_data_RenderCarrierFixtures.h"

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "carrierfixtures.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "renderdrawedit2d.h"
#include "renderdrawgeom.h"
#include "rendermeshcollection.h"
#include "wsbox.h"

namespace {

using namespace qndatacarrier;
using Family = RenderDrawGeom;

// Gives every native here the same two failure keys. QN_HERE is expanded in this helper, so the
// place handed to the frame is the same for all of them, not that of the individual native.
template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

// Yields a reference into the carrier held by ws, not a copy, so changes made through it, as in
// fill3D and setBox, stay in the work space. Without a template argument it gives the family's
// base class.
template <class C = Family>
C& carrierOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<Family, C>(env, ws);
}

// A 3-D drawing carrier whose copy fails as kind says.
class FailingCopy : public RenderDraw3D {
public:
    explicit FailingCopy(int kind) : kind_(kind) {}
    std::shared_ptr<RenderDrawGeom> clone() const override {
        // Running out of memory gets its own exception type so that callers can tell it from other
        // failures; every kind except 1 ends in the runtime_error below. Both paths throw, so no
        // return is needed.
        if (kind_ == 1) throw std::bad_alloc();
        throw std::runtime_error("copy refused");
    }

private:
    int kind_;
};

// Guards watched, since watch and released may be called from different threads.
std::mutex watchedMutex;
// Weak, so that watching does not itself keep the object alive. There is one slot: a later watch
// replaces the earlier one.
std::weak_ptr<void> watched;

// The object of ws's box, whatever its family.
const std::shared_ptr<void>& objectOf(JNIEnv* env, jobject ws) {
    // The cast from an untyped pointer is unchecked, so ws must hold a WsBox. The reference is to
    // be used while that box exists; watch turns it into a weak pointer at once.
    return static_cast<qnjni::WsBox*>(qnbase::getWsPtr(env, ws))->object();
}

// Tries the drawing classes in turn and the first match answers; a FailingCopy, for instance,
// counts as a RenderDraw3D. A carrier of no listed class gives 0, the same as one whose flags are
// all clear.
int flagsOf(const RenderDrawGeom& c) {
    if (auto* d = dynamic_cast<const RenderDraw1D*>(&c)) return d->getFlags();
    if (auto* d = dynamic_cast<const RenderDraw2D*>(&c)) return d->getFlags();
    if (auto* d = dynamic_cast<const RenderDraw3D*>(&c)) return d->getFlags();
    if (auto* d = dynamic_cast<const RenderDrawProj2D*>(&c)) return d->getFlags();
    if (auto* d = dynamic_cast<const RenderDrawEdit2D*>(&c)) return d->getFlags();
    return 0;
}

}  // namespace

// Builds the full exported name by pasting, so the argument must match the Java method's name
// exactly for the JVM to find the native.
#define QN_FIX(name) Java_com_tavrel_nativejni_data_RenderCarrierFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(fill3D)(JNIEnv* env, jclass, jobject ws) {
    body(env, [&] {
        auto& c = carrierOf<RenderDrawGeom3D>(env, ws);
        // make_tuple copies the three values, which is essential because the next assignment
        // overwrites the members; the tie afterwards refers to the members themselves and writes
        // the copies back.
        const auto keep = std::make_tuple(c.id, c.label, c.type);
        // Assigns through a RenderDrawGeom3D reference, so the object in ws keeps its own class,
        // for example a drawing class derived from it, and only takes over the fixture's contents.
        c = *carrierfixtures::draw3D();
        std::tie(c.id, c.label, c.type) = keep;
        // Has to follow the assignment, which would otherwise replace the curve again. It relies
        // on the fixture having at least one curve.
        c.curve(0).setValid(false);
    });
}

JNIEXPORT void JNICALL QN_FIX(setBox)(JNIEnv* env, jclass, jobject ws, jfloatArray b) {
    body(env, [&] {
        std::vector<float> v;
        toCpp(env, b, v);
        auto& c = carrierOf(env, ws);
        // Class and length must agree: two values for a 1-D carrier set its box, while the same
        // two for a 2-D carrier fall through both tests and end in the exception, as does an empty
        // array.
        if (auto* c1 = dynamic_cast<RenderDrawGeom1D*>(&c); c1 && v.size() == 2)
            c1->setBoundingBox1D(BoundingBox1D(v[0], v[1]));
        else if (auto* c2 = dynamic_cast<RenderDrawGeom2D*>(&c); c2 && v.size() == 4)
            c2->setBoundingBox2D(BoundingBox2D(v[0], v[1], v[2], v[3]));
        else
            throw std::runtime_error("setBox: a 1-D carrier and two values, or a 2-D one and four");
    });
}

JNIEXPORT jintArray JNICALL QN_FIX(codes)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] {
        const auto& c = carrierOf(env, ws);
        // The order is part of the contract with the reader, who can only go by index: type, id,
        // flags, data carrier type.
        return toJavaNew(env, std::vector<int>{c.type, c.id, flagsOf(c), c.getDataCarrierType()});
    });
}

JNIEXPORT jstring JNICALL QN_FIX(label)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] { return toJavaNew(env, carrierOf(env, ws).label); });
}

JNIEXPORT jintArray JNICALL QN_FIX(counts3D)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] {
        const auto& c = carrierOf<RenderDrawGeom3D>(env, ws);
        return toJavaNew(env, std::vector<int>{c.getNumberOfPoints(), c.getNumberOfCurves(), c.getNumberOfSheets(),
                                               c.getNumberOfSolids()});
    });
}

JNIEXPORT jdoubleArray JNICALL QN_FIX(snap1D)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] { return toJavaNew(env, carrierOf<RenderDraw1D>(env, ws).getSnapCoord()); });
}

JNIEXPORT jobjectArray JNICALL QN_FIX(snap2D)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] { return toJavaNew(env, carrierOf<RenderDraw2D>(env, ws).getSnapCoord()); });
}

JNIEXPORT jintArray JNICALL QN_FIX(featureInts)(JNIEnv* env, jclass, jobject ws, jint type) {
    return body(env, [&]() -> jintArray {
        const auto& c = carrierOf<RenderDraw2D>(env, ws);
        const auto t = static_cast<qngraphics3d::FeatureDataType>(type);
        // A missing feature comes back as Java null, which keeps it apart from a feature that is
        // present with an empty list.
        return c.hasFeatureData(t) ? toJavaNew(env, c.getFeatureInts(t)) : nullptr;
    });
}

JNIEXPORT jdoubleArray JNICALL QN_FIX(featureDoubles)(JNIEnv* env, jclass, jobject ws, jint type) {
    return body(env, [&]() -> jdoubleArray {
        const auto& c = carrierOf<RenderDraw2D>(env, ws);
        const auto t = static_cast<qngraphics3d::FeatureDataType>(type);
        return c.hasFeatureData(t) ? toJavaNew(env, c.getFeatureDoubles(t)) : nullptr;
    });
}

JNIEXPORT void JNICALL QN_FIX(watch)(JNIEnv* env, jclass, jobject ws) {
    body(env, [&] {
        std::lock_guard<std::mutex> lock(watchedMutex);
        watched = objectOf(env, ws);
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(released)(JNIEnv*, jclass) {
    std::lock_guard<std::mutex> lock(watchedMutex);
    // True once the last shared owner is gone, so any other holder of the same object delays it.
    // It is also true before the first watch, because an empty weak pointer counts as expired.
    return watched.expired() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL QN_FIX(makeFailingCopy)(JNIEnv* env, jclass, jobject ws, jint kind) {
    // Creating the work space succeeds; the chosen failure appears later, when something clones
    // the carrier.
    body(env, [&] { qnjni::createWs<Family>(env, ws, std::make_shared<FailingCopy>(kind)); });
}

JNIEXPORT void JNICALL QN_FIX(addMesh)(JNIEnv* env, jclass, jobject ws, jint dim) {
    body(env, [&] {
        // The collection is stored under the Serializable family, so carrierOf does not fit here.
        // The mesh is an empty 1-D drawing whatever dim is, which is enough for counting the
        // entries of a list.
        qnjni::getWs<qnbase::Serializable, RenderMeshCollection>(env, ws).addMesh(dim, std::make_shared<RenderDraw1D>());
    });
}

JNIEXPORT jint JNICALL QN_FIX(numMeshes)(JNIEnv* env, jclass, jobject ws, jint dim) {
    return body(env, [&] { return qnjni::getWs<qnbase::Serializable, RenderMeshCollection>(env, ws).getNumMeshes(dim); });
}

}  // extern "C"
