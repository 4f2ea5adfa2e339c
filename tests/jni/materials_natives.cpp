// Natives of the materials and thermodynamics tests: the layouts that the stand-in's
// property-package objects and material databases check indices against, and the results
// of the kinds that only those operations give (wide texts, shared lists that may be null, the
// pair of the managers' initialisation). The log, failures and latches are XmeshFixtures'.
#include "com_tavrel_nativejni_xmesh_MaterialsFixtures.h"

#include <memory>
#include <string>
#include <utility>

#include "capeopenthermo.h"
#include "jdb.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "standinrecorder.h"
#include "xmesh.h"

namespace {

template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

std::string name(JNIEnv* env, jstring op) {
    return qnbase::jStr2CppStr(env, op);
}

}  // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_xmesh_MaterialsFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(setThermoLayout)(JNIEnv* env, jclass, jint managers, jint packages, jint compounds,
                                               jint phases) {
    body(env, [&] { xmesh::standin::setThermoLayout({managers, packages, compounds, phases}); });
}

JNIEXPORT void JNICALL QN_FIX(setJdbLayout)(JNIEnv* env, jclass, jintArray counts) {
    body(env, [&] {
        qnvec::Vector<int> c;
        toCpp(env, counts, c);
        if (c.size() != 7) QN_THROW("Internal_error_test", "seven counts");
        xmesh::standin::setJdbLayout({c[0], c[1], c[2], c[3], c[4], c[5], c[6]});
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptWide)(JNIEnv* env, jclass, jstring op, jstring v) {
    body(env, [&] {
        std::u16string w;
        qnbase::jStr2CppWStr(env, v, w);
        rec().script(name(env, op), w);
    });
}

JNIEXPORT void JNICALL QN_FIX(repeatWide)(JNIEnv* env, jclass, jstring op, jstring v) {
    body(env, [&] {
        std::u16string w;
        qnbase::jStr2CppWStr(env, v, w);
        rec().repeat(name(env, op), w);
    });
}

// A shared list of narrow strings; a null array scripts a null pointer.
JNIEXPORT void JNICALL QN_FIX(scriptList)(JNIEnv* env, jclass, jstring op, jobjectArray v) {
    body(env, [&] {
        CapeOpenThermo::StrListPtr list;
        if (v) list = std::make_shared<CapeOpenThermo::StrList>(qnbase::jVStr2CppVStr(env, v));
        rec().script(name(env, op), list);
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptRows)(JNIEnv* env, jclass, jstring op, jobjectArray v) {
    body(env, [&] {
        CapeOpenThermo::StrListListPtr rows;
        if (v) {
            rows = std::make_shared<CapeOpenThermo::StrListList>();
            qnbase::jVStrStr2CppVStrStr(env, v, *rows);
        }
        rec().script(name(env, op), rows);
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptDoubleList)(JNIEnv* env, jclass, jstring op, jdoubleArray v) {
    body(env, [&] {
        CapeOpenThermo::DoubleListPtr list;
        if (v) {
            list = std::make_shared<CapeOpenThermo::DoubleList>();
            toCpp(env, v, *list);
        }
        rec().script(name(env, op), list);
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptPair)(JNIEnv* env, jclass, jstring op, jstring first, jstring second) {
    body(env, [&] {
        rec().script(name(env, op), std::make_pair(qnbase::jStr2CppStr(env, first), qnbase::jStr2CppStr(env, second)));
    });
}

}  // extern "C"
