// The work-space helpers of the render carrier classes of the Java package data: the row macro
// with its frame, the typed reads of render boxes, creation, clean-up and the in-place box.
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <utility>

#include "exception.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "qnjutil.h"
#include "renderdrawgeom.h"
#include "wsbox.h"

namespace carrierws {

using Family = qndatacarrier::RenderDrawGeom;

inline constexpr const char* kOom = "Out_of_memory_when_transferring_data";
inline constexpr const char* kInternal = "Internal_error_exch_processing";

// ws's carrier as C (the family's base or a class derived from it). A null CPointer, a peer of
// 0, an empty box, a box of another family or a carrier of another class: "Internal_error_JNI"
// naming C.
template <class C = Family>
C& carrierOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<Family, C>(env, ws);
}

// A new work space in ws holding carrier, labelled with the narrowed label. Nothing is stored
// when the label cannot be read or ws already has a work space ("Internal_error_JNI"); the new
// carrier is then freed.
template <class C>
void createLabelled(JNIEnv* env, jobject ws, std::shared_ptr<C> carrier, jstring label) {
    std::string text;
    qnbase::jStr2CppStr(env, label, text);
    carrier->setLabel(text);
    qnjni::createWs<Family>(env, ws, std::move(carrier));
}

template <class C>
void create(JNIEnv* env, jobject ws, std::shared_ptr<C> carrier) {
    qnjni::createWs<Family>(env, ws, std::move(carrier));
}

// Frees ws's render box, whatever carrier it holds (or none); a peer of 0 is only written 0
// again. A box of another family is refused with "Internal_error_JNI" and kept.
inline void cleanup(JNIEnv* env, jobject ws) {
    if (qnbase::getWsPtrOrNull(env, ws)) (void)qnjni::getWsBox<Family>(env, ws);
    qnjni::cleanupWs(env, ws);
}

// The carriers' boxes written into the first entries of a Java float[], which must hold at
// least two (1-D: minimum and maximum x) or four (2-D: then minimum and maximum y): a shorter
// or null array throws (file, line, "Internal_error_exch_processing") and nothing is written.
// The 1-D box is pinned with jPrimArrayRH, the 2-D one with jfloatArrayRH, both copying back.
inline void writeBox1D(JNIEnv* env, const std::string& file, int line, jfloatArray box,
                       const qndatacarrier::BoundingBox1D& b) {
    (void)qnjni::checkLength(env, file, line, kInternal, "box", box, 2);
    jPrimArrayRH<float> pinned(env, box);
    pinned.get()[0] = b.getMinX();
    pinned.get()[1] = b.getMaxX();
    pinned.release(0);
}

inline void writeBox2D(JNIEnv* env, const std::string& file, int line, jfloatArray box,
                       const qndatacarrier::BoundingBox2D& b) {
    (void)qnjni::checkLength(env, file, line, kInternal, "box", box, 4);
    jfloatArrayRH pinned(env, box, nullptr, 0);
    float* out = pinned.get();
    out[0] = b.getMinX();
    out[1] = b.getMaxX();
    out[2] = b.getMinY();
    out[3] = b.getMaxY();
}

}  // namespace carrierws

#define QN_CARRIER_ARGS(...) __VA_ARGS__
// One Java method of class cls: its JNI name's tail, Java result type, Java arguments after
// (JNIEnv, jclass), then the body, run in the frame with the keys oom and internal.
#define QN_CARRIER_ROW_KEYS(cls, name, oom, internal, R, params, ...)                                           \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_data_##cls##_##name(JNIEnv* env, jclass,          \
                                                                               QN_CARRIER_ARGS params) {     \
        return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> R { __VA_ARGS__ });                           \
    }
#define QN_CARRIER_ROW(cls, name, R, params, ...) \
    QN_CARRIER_ROW_KEYS(cls, name, ::carrierws::kOom, ::carrierws::kInternal, R, params, __VA_ARGS__)
