// Natives of the render-data tests: filled carriers of every class (the data-carrier stand-in's
// fixtures, a carrier without dimension and the rendering algorithms' fixtures) put into work
// spaces, the stand-in's failure hook, the extended-mesh stand-in's latches, and looks into
// boxes and objects that the Java classes do not offer.
#include "com_tavrel_nativejni_data_RenderFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "carrierfixtures.h"
#include "datacarrierstandin.h"
#include "exception.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "render/algofixtures.h"
#include "render/rendertables.h"
#include "rendermeshcollection.h"
#include "standinrecorder.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "virtual/virtualfixtures.h"
#include "wsbox.h"
#include "xmesh.h"

namespace {

using qndatacarrier::RenderDrawGeom;

template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

// A carrier of space dimension 0 without contents: every query that dispatches by dimension
// finds no algorithm for it.
class ZeroDimCarrier : public RenderDrawGeom {
public:
    ZeroDimCarrier() : RenderDrawGeom(0, 0) {}
    std::shared_ptr<RenderDrawGeom> clone() const override { return std::make_shared<ZeroDimCarrier>(*this); }
    std::string getClassID() const override { return "RenderFixtures::ZeroDimCarrier"; }
    int getDataCarrierType() const override { return -1; }
    std::uint64_t getSizeInMemory() const override { return sizeof(*this) + label.size(); }
};

// draw1D with each curve's box spanning its vertices, as the renderer of 1-D geometry writes it
// (the 1-D measures read the boxes).
std::shared_ptr<qndatacarrier::RenderDraw1D> line1D() {
    auto rd = carrierfixtures::draw1D();
    for (int c = 0; c < rd->getNumberOfCurves(); ++c) {
        auto& curve = rd->curve(c);
        if (curve.getNumberOfVertices() == 0) continue;
        float lo = curve.getVertex(0).x, hi = lo;
        for (int k = 1; k < curve.getNumberOfVertices(); ++k) {
            lo = std::min(lo, curve.getVertex(k).x);
            hi = std::max(hi, curve.getVertex(k).x);
        }
        curve.setBoundingBox(qndatacarrier::BoundingBox1D(lo, hi));
    }
    return rd;
}

// A kernel part rendered at level.
std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rendered(const std::shared_ptr<qntavrel::Tavrel3Part>& part,
                                                         int level) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    part->generateRenderDrawGeom(rd, false, {}, level);
    if (!rd) throw qnbase::Exception(QN_HERE, "Internal_error_test", "the part rendered nothing");
    return rd;
}

std::shared_ptr<RenderDrawGeom> carrier(const std::string& name, int level) {
    using qnvec::DVec3;
    if (name == "draw3D") return carrierfixtures::draw3D();
    if (name == "draw2D") return carrierfixtures::draw2D();
    if (name == "draw1D") return carrierfixtures::draw1D();
    if (name == "line1D") return line1D();
    if (name == "sketch") return carrierfixtures::sketch();
    if (name == "zero") return std::make_shared<ZeroDimCarrier>();
    if (name == "proj2D") return std::make_shared<qndatacarrier::RenderDrawProj2D>(0);
    if (name == "curves1D") return algofixture::threeCurves1D();
    if (name == "squareWithHole2D") return algofixture::squareWithHole2D();
    if (name == "cube") return rendered(parttest::part(parttest::cube()), level);
    if (name == "twoCubes") return rendered(virtualtest::twoBoxes(), level);
    if (name == "sphere") return rendered(parttest::part(qntavrel::makeSphere(DVec3(2, 0, 0), 1.0)), level);
    if (name == "holedBlock") return rendered(parttest::part(rendertest::blockWithHole()), level);
    return nullptr;
}

qnjni::WsBox& boxOf(JNIEnv* env, jobject ws) {
    return *static_cast<qnjni::WsBox*>(qnbase::getWsPtr(env, ws));
}

const qndatacarrier::PostDataObject& postOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, qndatacarrier::PostDataObject>(env, ws);
}

const qndatacarrier::PostDataObject::Group& groupOf(JNIEnv* env, jobject ws, jint g) {
    const auto& post = postOf(env, ws);
    if (g < 0 || g >= post.getNumberOfGroups())
        throw qnbase::Exception(QN_HERE, "Internal_error_test", "no group " + std::to_string(g));
    return post.getGroup(g);
}

::standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

}  // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_data_RenderFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(make)(JNIEnv* env, jclass, jobject ws, jstring name, jint level) {
    body(env, [&] {
        const std::string n = qnbase::jStr2CppStr(env, name);
        if (n == "postData")
            return qnjni::createWs<qnbase::Serializable>(env, ws, carrierfixtures::postData());
        if (n == "meshCollection") {
            auto c = std::make_shared<qndatacarrier::RenderMeshCollection>(3);
            c->addMesh(2, carrierfixtures::draw3D());
            c->addMesh(1, carrierfixtures::draw3D());
            return qnjni::createWs<qnbase::Serializable>(env, ws, c);
        }
        std::shared_ptr<RenderDrawGeom> c = carrier(n, level);
        if (!c) throw qnbase::Exception(QN_HERE, "Internal_error_test", "no fixture " + n);
        qnjni::createWs<RenderDrawGeom>(env, ws, std::move(c));
    });
}

JNIEXPORT void JNICALL QN_FIX(makeEmptyRenderBox)(JNIEnv* env, jclass, jobject ws) {
    body(env, [&] { qnjni::createWs<RenderDrawGeom>(env, ws, std::shared_ptr<RenderDrawGeom>()); });
}

JNIEXPORT void JNICALL QN_FIX(failNext)(JNIEnv* env, jclass, jint kind) {
    body(env, [&] { qndatacarrier::standin::failNext(static_cast<qndatacarrier::standin::Failure>(kind)); });
}

JNIEXPORT void JNICALL QN_FIX(setType)(JNIEnv* env, jclass, jobject ws, jint type) {
    body(env, [&] { qnjni::getWs<RenderDrawGeom>(env, ws).type = type; });
}

JNIEXPORT jstring JNICALL QN_FIX(className)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&]() -> jstring {
        const qnjni::WsBox& box = boxOf(env, ws);
        std::string name;
        if (!box.object())
            name = "";
        else if (box.tag() == qnjni::WsFamily<RenderDrawGeom>::tag) {
            const auto& object = *static_cast<const RenderDrawGeom*>(box.object().get());
            name = qnjni::WsBox::typeName(typeid(object));
        } else if (box.tag() == qnjni::WsFamily<qnbase::Serializable>::tag) {
            const auto& object = *static_cast<const qnbase::Serializable*>(box.object().get());
            name = qnjni::WsBox::typeName(typeid(object));
        } else
            name = "?";
        return toJavaNew(env, name);
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(isRenderBox)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&]() -> jboolean { return boxOf(env, ws).tag() == qnjni::WsFamily<RenderDrawGeom>::tag; });
}

JNIEXPORT jlong JNICALL QN_FIX(useCount)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] { return static_cast<jlong>(boxOf(env, ws).object().use_count()); });
}

JNIEXPORT jboolean JNICALL QN_FIX(sameObject)(JNIEnv* env, jclass, jobject a, jobject b) {
    return body(env, [&]() -> jboolean { return boxOf(env, a).object() == boxOf(env, b).object(); });
}

JNIEXPORT jint JNICALL QN_FIX(postGroups)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&]() -> jint { return postOf(env, ws).getNumberOfGroups(); });
}

JNIEXPORT jobjectArray JNICALL QN_FIX(postVertices)(JNIEnv* env, jclass, jobject ws, jint g) {
    return body(env, [&]() -> jobjectArray {
        const auto& v = groupOf(env, ws, g).vertices;
        return toJavaNew(env, v ? *v : std::vector<std::vector<double>>());
    });
}

JNIEXPORT jobjectArray JNICALL QN_FIX(postElements)(JNIEnv* env, jclass, jobject ws, jint g) {
    return body(env, [&]() -> jobjectArray {
        const auto& e = groupOf(env, ws, g).elementIndices;
        return toJavaNew(env, e ? *e : std::vector<std::vector<int>>());
    });
}

// Points, curves and faces of a projected carrier.
JNIEXPORT jintArray JNICALL QN_FIX(planeCounts)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&]() -> jintArray {
        const auto& p = qnjni::getWs<RenderDrawGeom, qndatacarrier::RenderDrawProj2D>(env, ws);
        return toJavaNew(env, std::vector<int>{p.getNumberOfPoints(), p.getNumberOfCurves(), p.getNumberOfFaces()});
    });
}

JNIEXPORT void JNICALL QN_FIX(latch)(JNIEnv* env, jclass, jstring op) {
    body(env, [&] { rec().latch(qnbase::jStr2CppStr(env, op)); });
}

JNIEXPORT void JNICALL QN_FIX(release)(JNIEnv* env, jclass, jstring op) {
    body(env, [&] { rec().release(qnbase::jStr2CppStr(env, op)); });
}

JNIEXPORT jboolean JNICALL QN_FIX(awaitLatched)(JNIEnv* env, jclass, jstring op, jint n, jint ms) {
    return body(env, [&]() -> jboolean {
        return rec().waitLatched(qnbase::jStr2CppStr(env, op), n, std::chrono::milliseconds(ms));
    });
}

}  // extern "C"
