// Java methods of xmesh Jdb: the material database's work space, the six methods that reach
// a variant's function through two calls, written out, and one row for every other method.
//
// A row names the Java method, its Java result and its Java arguments after (JNIEnv, jclass),
// then the operation of the database in ws with the Java arguments in Java order, each in its
// form (materialsshim.h). The database is taken from ws before any argument is converted.
#include "com_tavrel_nativejni_xmesh_Jdb.h"

#include <memory>
#include <string>
#include <string_view>

#include "jdb.h"
#include "materialsshim.h"
#include "wsbox.h"
#include "xmeshjni.h"

using namespace qnmaterialsjni;

namespace {

// The class's source file as its failures name it; the frame copies it only when a call fails.
constexpr std::string_view kFile = qnbase::detail::sourceStem(__FILE__);

// Every method of the class goes through here, so all of them fail with the same two keys. R is
// the JNI result type and has to be written at the call, since it can't be deduced from body. The
// line comes from the caller because __LINE__ written here would name this helper for every
// failure instead of the Java method that failed.
template <class R, class F>
R run(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, kFile, line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                        std::forward<F>(body));
}

// The type given to getWs matches the one createJdb gives to createWs, and the two have to change
// together. The result is a reference and no share of ownership, so it is good only while the work
// space keeps its database and must not outlive the call.
Jdb& jdbOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<Jdb>(env, ws);
}

// The number of the function of a variant, which the function operations take after the
// material.
int functionOf(Jdb& db, jint material, jint variable, jint phase, jint variant) {
    // The four numbers go down as Java gave them, and the answer is returned unchanged for the
    // caller to pass on. Taking the database instead of ws lets a caller use one lookup of the
    // work space for both of its calls.
    return db.getVariantFunc(material, variable, phase, variant);
}

}  // namespace

// Takes the parentheses off a parameter list. A row passes (jobject ws, jint group) as one macro
// argument, because bare commas would split it; "QN_ARGS params" then reads as a macro call and
// leaves jobject ws, jint group for the function's signature.
#define QN_ARGS(...) __VA_ARGS__
// The getChildGroups row becomes a function whose body runs forward(env, jdbOf(env, ws),
// &Jdb::getChildGroups, group) and returns a jintArray. The body uses the name ws, so each row's
// parameter list has to declare it. The operation is passed as a member pointer: its type is
// deduced, so an overloaded name would not compile without a cast, and default arguments don't
// apply, so a row must supply every parameter.
#define QN_JDB(name, R, params, ...)                                                                        \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_xmesh_Jdb_##name(JNIEnv* env, jclass,         \
                                                                             QN_ARGS params) {             \
        return run<R>(env, __LINE__, [&]() -> R { return forward(env, jdbOf(env, ws), __VA_ARGS__); });     \
    }

extern "C" {

// Has to run before the methods that read the database, since it puts into ws the object that
// jdbOf later takes out.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_Jdb_createJdb(JNIEnv* env, jclass, jobject ws, jstring text) {
    run<void>(env, __LINE__, [&] {
        // The string is kept in 16-bit units, the form Java strings have, and is not narrowed as
        // the search texts are. A null text gives an empty name, which still goes to the
        // constructor.
        std::u16string name;
        qnbase::jStr2CppWStr(env, text, name);
        // The database is fully built before createWs is entered, so a constructor that throws
        // leaves ws as it was.
        qnjni::createWs<Jdb>(env, ws, std::make_shared<Jdb>(name));
    });
}

// Names no database type, unlike creation and lookup. Once it has run, createJdb has to fill ws
// again before another method can use it.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_Jdb_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    run<void>(env, __LINE__, [&] { qnjni::cleanupWs(env, ws); });
}

// The material is needed twice: with variable, phase and variant to find the function, then with
// the function's number to ask about it. For material 4, variable 2, phase 0, variant 1, if
// getVariantFunc answers 7, the name returned is that of getFuncName(4, 7).
JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_xmesh_Jdb_getVariantFuncName(JNIEnv* env, jclass, jobject ws,
                                                                                jint material, jint variable,
                                                                                jint phase, jint variant) {
    return run<jstring>(env, __LINE__, [&] {
        Jdb& db = jdbOf(env, ws);
        // A failure in this first call leaves through the frame, so the second call never runs
        // with a number that was not obtained.
        const int function = functionOf(db, material, variable, phase, variant);
        // The conversion stays inside the body, so a failure to build the Java string is handled
        // by the same frame as a failure of the database.
        return toJava(env, db.getFuncName(material, function));
    });
}

// Follows the same two steps as getVariantFuncName and differs only in the second operation, so a
// change in how the function is found belongs in functionOf, where all six methods pick it up.
JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_xmesh_Jdb_getVariantFuncSubtype(JNIEnv* env, jclass, jobject ws,
                                                                                   jint material, jint variable,
                                                                                   jint phase, jint variant) {
    return run<jstring>(env, __LINE__, [&] {
        Jdb& db = jdbOf(env, ws);
        const int function = functionOf(db, material, variable, phase, variant);
        return toJava(env, db.getFuncSubtype(material, function));
    });
}

JNIEXPORT jdoubleArray JNICALL Java_com_tavrel_nativejni_xmesh_Jdb_getVariantIntervals(JNIEnv* env, jclass,
                                                                                      jobject ws, jint material,
                                                                                      jint variable, jint phase,
                                                                                      jint variant) {
    return run<jdoubleArray>(env, __LINE__, [&] {
        Jdb& db = jdbOf(env, ws);
        const int function = functionOf(db, material, variable, phase, variant);
        // The overload of toJava is chosen by the list's element type, here double, which has to
        // agree with the jdoubleArray declared for Java. An empty list gives an array of length 0,
        // not null.
        return toJava(env, db.getFuncIntervals(material, function));
    });
}

// The index takes no part in finding the function; it goes only to the second call. A Java caller
// that walks over several indices therefore repeats the variant lookup on each call.
JNIEXPORT jintArray JNICALL Java_com_tavrel_nativejni_xmesh_Jdb_getVariantFuncDegs(JNIEnv* env, jclass, jobject ws,
                                                                                  jint material, jint variable,
                                                                                  jint phase, jint variant,
                                                                                  jint index) {
    return run<jintArray>(env, __LINE__, [&] {
        Jdb& db = jdbOf(env, ws);
        const int function = functionOf(db, material, variable, phase, variant);
        return toJava(env, db.getFuncDegs(material, function, index));
    });
}

// Takes the same five numbers as getVariantFuncDegs and resolves them the same way, so equal
// arguments ask about the same function and index; there the list comes back as int, here as
// double.
JNIEXPORT jdoubleArray JNICALL Java_com_tavrel_nativejni_xmesh_Jdb_getVariantFuncCoeffs(JNIEnv* env, jclass,
                                                                                       jobject ws, jint material,
                                                                                       jint variable, jint phase,
                                                                                       jint variant, jint index) {
    return run<jdoubleArray>(env, __LINE__, [&] {
        Jdb& db = jdbOf(env, ws);
        const int function = functionOf(db, material, variable, phase, variant);
        return toJava(env, db.getFuncCoeffs(material, function, index));
    });
}

JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_xmesh_Jdb_getVariantFuncGenExpr(JNIEnv* env, jclass, jobject ws,
                                                                                   jint material, jint variable,
                                                                                   jint phase, jint variant,
                                                                                   jint index) {
    return run<jstring>(env, __LINE__, [&] {
        Jdb& db = jdbOf(env, ws);
        const int function = functionOf(db, material, variable, phase, variant);
        // The index is the last argument here too, after the material and the function number. All
        // three are plain ints, so the compiler would not notice if they were swapped.
        return toJava(env, db.getFuncGenExpr(material, function, index));
    });
}

}  // extern "C"

// Groups and materials.
QN_JDB(getRootGroup, jint, (jobject ws),
       &Jdb::getRootGroup)
QN_JDB(getChildGroups, jintArray, (jobject ws, jint group),
       &Jdb::getChildGroups, group)
QN_JDB(getChildMats, jintArray, (jobject ws, jint group),
       &Jdb::getChildMats, group)
QN_JDB(getGroupDescr, jstring, (jobject ws, jint group),
       &Jdb::getGroupDescr, group)
QN_JDB(getGroupParent, jint, (jobject ws, jint group),
       &Jdb::getGroupParent, group)
QN_JDB(getMatName, jstring, (jobject ws, jint material),
       &Jdb::getMatName, material)
QN_JDB(getMatUNS, jstring, (jobject ws, jint material),
       &Jdb::getMatUNS, material)
QN_JDB(getMatDIN, jstring, (jobject ws, jint material),
       &Jdb::getMatDIN, material)
QN_JDB(getMatComposition, jstring, (jobject ws, jint material),
       &Jdb::getMatComposition, material)
QN_JDB(getMatParent, jint, (jobject ws, jint material),
       &Jdb::getMatParent, material)
QN_JDB(getMatGroup, jint, (jobject ws, jint material),
       &Jdb::getMatParent, material)

// Variables, phases and variants.
QN_JDB(getNMatVars, jint, (jobject ws, jint material),
       &Jdb::getNMatVars, material)
QN_JDB(getMatVarName, jstring, (jobject ws, jint material, jint variable),
       &Jdb::getMatVarName, material, variable)
QN_JDB(getNVarPhases, jint, (jobject ws, jint material, jint variable),
       &Jdb::getNVarPhases, material, variable)
QN_JDB(getVarPhaseName, jstring, (jobject ws, jint material, jint variable, jint phase),
       &Jdb::getVarPhaseName, material, variable, phase)
QN_JDB(getNPhaseVariants, jint, (jobject ws, jint material, jint variable, jint phase),
       &Jdb::getNPhaseVariants, material, variable, phase)
QN_JDB(getVariantProps, jobjectArray, (jobject ws, jint material, jint variable, jint phase, jint variant),
       &Jdb::getVariantProps, material, variable, phase, variant)
QN_JDB(getVariantFuncSignature, jstring, (jobject ws, jint material, jint variable, jint phase, jint variant),
       &Jdb::getVariantFuncSignature, material, variable, phase, variant)

// Searches.
QN_JDB(groupSearch, jintArray, (jobject ws, jint n, jstring text),
       &Jdb::groupSearch, n, Narrow{text})
QN_JDB(matSearch, jintArray, (jobject ws, jint n, jobjectArray first, jobjectArray second),
       &Jdb::matSearch, n, Strings{first}, Strings{second})
