// Natives of the Java-layer tests: work spaces holding fixture objects, failures thrown inside
// the frame, an interruptible native wait, the shared-pointer vectors, new wrappers and the
// stand-ins' counters and failure hooks.
#include "com_tavrel_nativejni_core_Fixtures.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "errorlog.h"
#include "exception.h"
#include "filehandler.h"
#include "image.h"
#include "inplacetestutil.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "runinfo.h"
#include "runlog.h"
#include "thread.h"
#include "threadjni.h"
#include "tvcluster.h"
#include "tvpost.h"
#include "tvsolver.h"
#include "tvtavrelgeom.h"
#include "vectorint.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

// String pairs and doubles in place, class "TestTable".
using Pairs = inplacetest::Table;

// Five bytes in place, without parameters, class "TestFixed".
using Five = inplacetest::Fixed;

}  // namespace

#define QN_FIXTURE(name) Java_com_tavrel_nativejni_core_Fixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIXTURE(makeVectorInt)(JNIEnv* env, jclass, jobject ws, jintArray values) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto v = std::make_shared<qnvec::Vector<int>>();
        toCpp(env, values, *v);
        qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<qnutil::VectorInt>(v));
    });
}

// The values of the VectorInt in ws; null for an empty box.
JNIEXPORT jintArray JNICALL QN_FIXTURE(vectorIntValues)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jintArray {
        auto v = qnjni::getWsShared<qnbase::Serializable, qnutil::VectorInt>(env, ws);
        if (!v) return nullptr;
        return toJavaNew(env, v->values ? *v->values : qnvec::Vector<int>());
    });
}

// pairs holds first, second, first, second ...
JNIEXPORT void JNICALL QN_FIXTURE(makePairs)(JNIEnv* env, jclass, jobject ws, jobjectArray pairs, jdoubleArray values) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto p = std::make_shared<Pairs>();
        qnbase::StringVec texts;
        qnbase::jVStr2CppVStr(env, pairs, texts);
        for (std::size_t i = 0; i + 1 < texts.size(); i += 2) p->pairs.emplace_back(texts[i], texts[i + 1]);
        toCpp(env, values, p->values);
        qnjni::createWs<qnbase::Serializable>(env, ws, std::move(p));
    });
}

// An empty in-place target of the same class.
JNIEXPORT void JNICALL QN_FIXTURE(makeEmptyPairs)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<Pairs>()); });
}

JNIEXPORT jobjectArray JNICALL QN_FIXTURE(pairsTexts)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& p = qnjni::getWs<qnbase::Serializable, Pairs>(env, ws);
        qnbase::StringVec texts;
        for (const auto& [a, b] : p.pairs) {
            texts.push_back(a);
            texts.push_back(b);
        }
        jobjectArray out = nullptr;
        qnbase::cppVStr2jVStr(env, texts, out);
        return out;
    });
}

JNIEXPORT jdoubleArray JNICALL QN_FIXTURE(pairsValues)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return toJavaNew(env, qnjni::getWs<qnbase::Serializable, Pairs>(env, ws).values); });
}

// content: at most 5 bytes, the rest stays 0.
JNIEXPORT void JNICALL QN_FIXTURE(makeFive)(JNIEnv* env, jclass, jobject ws, jbyteArray content) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto five = std::make_shared<Five>();
        qnvec::Vector<std::int8_t> bytes;
        toCpp(env, content, bytes);
        for (std::size_t i = 0; i < bytes.size() && i < 5; ++i) five->bytes[i] = static_cast<unsigned char>(bytes[i]);
        qnjni::createWs<qnbase::Serializable>(env, ws, std::move(five));
    });
}

JNIEXPORT jbyteArray JNICALL QN_FIXTURE(fiveBytes)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        const auto& five = qnjni::getWs<qnbase::Serializable, Five>(env, ws);
        return qnjni::newArrayOf(env, reinterpret_cast<const std::int8_t*>(five.bytes), 5);
    });
}

JNIEXPORT void JNICALL QN_FIXTURE(makeProp)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { qnjni::createWs<qnbase::Prop>(env, ws, std::make_shared<qnbase::Prop>()); });
}

// Stores a checked free string under name.
JNIEXPORT void JNICALL QN_FIXTURE(propPut)(JNIEnv* env, jclass, jobject ws, jstring name, jstring value) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& prop = qnjni::getWs<qnbase::Prop>(env, ws);
        std::string n, v;
        qnbase::jStr2CppStr(env, name, n);
        qnbase::jStr2CppStr(env, value, v);
        qnbase::Prop::setNoCheckGlobal(n);
        prop.setCheck(n, new qnbase::ChkString());
        prop.initString(n, v);
        prop.check(n, false);
    });
}

JNIEXPORT jstring JNICALL QN_FIXTURE(propGet)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        std::string n;
        qnbase::jStr2CppStr(env, name, n);
        return toJavaNew(env, qnjni::getWs<qnbase::Prop>(env, ws).getString(n));
    });
}

// A width x height image whose pixel (x, y) is 0xFF000000 | (y << 8) | x, as A8R8G8B8.
JNIEXPORT void JNICALL QN_FIXTURE(makeImage)(JNIEnv* env, jclass, jobject ws, jint width, jint height) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto image = std::make_shared<qnutil::Image>(width, height, qnutil::Image::R8G8B8A8, 72.0f, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image->setPixelA8R8G8B8(x, y, 0xFF000000u | (y << 8) | x);
        qnjni::createWs<qnutil::Image>(env, ws, std::move(image));
    });
}

// Whether both boxes hold the same object (false for empty ones).
JNIEXPORT jboolean JNICALL QN_FIXTURE(sameObject)(JNIEnv* env, jclass, jobject a, jobject b) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto x = qnjni::getWsShared<qnbase::Serializable>(env, a);
        auto y = qnjni::getWsShared<qnbase::Serializable>(env, b);
        return x && x == y ? JNI_TRUE : JNI_FALSE;
    });
}

// initProxy (a, b).
JNIEXPORT void JNICALL QN_FIXTURE(initProxy)(JNIEnv* env, jclass, jobject a, jobject b) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::shareWs<qnbase::Serializable>(env, a, b); });
}

// The objects of from handed to the boxes of to; the result says which were present.
JNIEXPORT jbooleanArray JNICALL QN_FIXTURE(handOver)(JNIEnv* env, jclass, jobjectArray from, jobjectArray to) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnbase::SerializablePtrVector objects;
        qnbase::toCppSharedPtrVector(env, from, objects);
        if (to) qnbase::toJavaSharedPtrVector<qnbase::Serializable>(env, objects, to);
        qnvec::Vector<std::uint8_t> present;
        for (const auto& o : objects) present.push_back(o ? 1 : 0);
        return qnjni::newArrayOf(env, present.data(), present.size());
    });
}

// A new Wrapper holding a share of the object of ws.
JNIEXPORT jobject JNICALL QN_FIXTURE(newWrapper)(JNIEnv* env, jclass, jobject ws, jstring className) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        std::string name;
        qnbase::jStr2CppStr(env, className, name);
        return qnbase::newJavaWrapper<qnbase::Serializable>(env, name,
                                                            qnjni::getWsShared<qnbase::Serializable>(env, ws));
    });
}

// Throws inside the frame: 0 a qnbase::Exception, 1 std::bad_alloc, 2 std::runtime_error, 3 an
// int, 4 a cancel, 5 "JNI_exception" over a pending IllegalStateException; otherwise returns 7.
JNIEXPORT jint JNICALL QN_FIXTURE(fail)(JNIEnv* env, jclass, jint kind) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jint {
        switch (kind) {
            case 0: QN_THROW("Test_failure", "Kind", 0);
            case 1: throw std::bad_alloc();
            case 2: throw std::runtime_error("broken rule");
            case 3: throw 3;
            case 4: throw qnbase::CancelException(QN_HERE, "Test_cancel");
            case 5: {
                jclass c = env->FindClass("java/lang/IllegalStateException");
                if (c) {
                    env->ThrowNew(c, "from Java");
                    env->DeleteLocalRef(c);
                }
                QN_THROW(qnbase::JNI_exception);
            }
            default: return 7;
        }
    });
}

// Sleeps up to milliseconds on the calling thread; an interrupt of its registered thread ends
// the wait with java.lang.InterruptedException. True when the wait ran to its end.
JNIEXPORT jboolean JNICALL QN_FIXTURE(nativeWait)(JNIEnv* env, jclass, jint milliseconds) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        try {
            qnthread::Thread::sleep(static_cast<unsigned>(milliseconds));
        } catch (const qnthread::details::ThreadInterruptedException& e) {
            qnthread::details::throwException(env, e);
            QN_THROW(qnbase::JNI_exception);
        }
        return JNI_TRUE;
    });
}

// A native log on the run of info that records the values as convergence steps.
JNIEXPORT void JNICALL QN_FIXTURE(addConvergence)(JNIEnv* env, jclass, jobject info, jdoubleArray values) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnvec::Vector<double> v;
        toCpp(env, values, v);
        qnutil::RunLog log(qnjni::getWs<qnutil::RunInfo>(env, info), "converging", false, true, false);
        log.activateConv();
        for (double x : v) log.addConvValue(x);
    });
}

// Polls the run of info for a cancel every millisecond, up to milliseconds; true when seen.
JNIEXPORT jboolean JNICALL QN_FIXTURE(awaitCancel)(JNIEnv* env, jclass, jobject info, jint milliseconds) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& run = qnjni::getWs<qnutil::RunInfo>(env, info);
        for (jint t = 0; t < milliseconds; ++t) {
            if (run.isCancelled()) return JNI_TRUE;
            qnthread::Thread::sleep(1);
        }
        return run.isCancelled() ? JNI_TRUE : JNI_FALSE;
    });
}

// The name of the trace log's chosen report level.
JNIEXPORT jstring JNICALL QN_FIXTURE(reportLevel)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return toJavaNew(env, qnutil::ErrorLog::getInstance().getReportLevelAsString()); });
}

// Calls of the stand-ins: post, geometry kernel, solver, cluster init, finalize, abort.
JNIEXPORT jintArray JNICALL QN_FIXTURE(standInCalls)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnvec::Vector<int> calls = {qnpost::standin::calls(),
                                    qntavrelgeom::standin::calls(),
                                    qnsolver::standin::calls(),
                                    qncluster::standin::calls("initializeCluster"),
                                    qncluster::standin::calls("finalizeCluster"),
                                    qncluster::standin::calls("abortCluster")};
        return toJavaNew(env, calls);
    });
}

// Makes the stand-in entry point ("post", "geom", "solver" or a cluster function) fail with key.
JNIEXPORT void JNICALL QN_FIXTURE(setStandInFailure)(JNIEnv* env, jclass, jstring which, jstring key) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        std::string w, k;
        qnbase::jStr2CppStr(env, which, w);
        qnbase::jStr2CppStr(env, key, k);
        if (w == "post") {
            qnpost::standin::setFailure(k);
        } else if (w == "geom") {
            qntavrelgeom::standin::setFailure(k);
        } else if (w == "solver") {
            qnsolver::standin::setFailure(k);
        } else if (!qncluster::standin::setFailure(w, k)) {
            QN_THROW("Unknown_stand_in", "Name", w);
        }
    });
}

}  // extern "C"
