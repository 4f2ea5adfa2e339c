// Natives of QnjstringTest: Java string and string-array conversion.
#include "com_tavrel_nativejni_bridge_QnjstringTest.h"

#include "jniframe.h"
#include "jniarrayutil.h"
#include "qnjstring.h"
#include "qnjutil.h"

namespace {

// Goes through signed 8-bit elements because a Java byte is signed; each keeps its bit pattern on
// the way to char, so -61 arrives as 0xC3. The length comes from the iterators, so zero bytes
// inside the array survive.
std::string bytesOf(JNIEnv* env, jbyteArray a) {
    qnvec::Vector<std::int8_t> v;
    toCpp(env, a, v);
    return std::string(v.begin(), v.end());
}

// Inverse of bytesOf. Handing the result back as bytes lets the Java side compare the exact native
// content, embedded zeros included, with no second string conversion in between that could hide an
// error.
jbyteArray bytesTo(JNIEnv* env, const std::string& s) {
    qnvec::Vector<std::int8_t> v(s.begin(), s.end());
    return toJavaNew(env, v);
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_narrow(JNIEnv* env, jclass, jstring s) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        // Not empty on purpose: a conversion that appended to its target, or left it untouched,
        // would show "stale" in the returned bytes.
        std::string out = "stale";
        toCpp(env, s, out);
        return bytesTo(env, out);
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_utf8(JNIEnv* env, jclass, jstring s) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] { return bytesTo(env, qnbase::jStr2CppUTF8Str(env, s)); });
}

JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_fromLatin1(JNIEnv* env, jclass,
                                                                                     jbyteArray b) {
    // The input is a byte array so that the caller chooses each native char exactly, for example
    // 0xE9 as a single char, before the std::string form of toJavaNew converts it.
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] { return toJavaNew(env, bytesOf(env, b)); });
}

JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_fromUtf8(JNIEnv* env, jclass,
                                                                                   jbyteArray b) {
    // Same route as fromLatin1 except for the converter. The bytes C3 A9 are one character in
    // UTF-8 but two in Latin-1, so such input tells the two natives apart.
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] { return toJavaNewUTF(env, bytesOf(env, b)); });
}

JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_wideAndUStringRoundTrip(JNIEnv* env, jclass,
                                                                                                  jstring s) {
    // Four conversions in a row: Java to u16string, back to a new Java string, that one to
    // UString, and back to Java again. A character lost or changed in any of them shows in the
    // result.
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        std::u16string w;
        toCpp(env, s, w);
        qnbase::UString u;
        qnbase::jStr2CppUStr(env, toJavaNew(env, w), u);
        return toJavaNew(env, u);
    });
}

// The pairs as "name=value" strings.
JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_propertyPairs(JNIEnv* env, jclass,
                                                                                             jobjectArray a) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        // The pair already present shows what the conversion does with earlier content: if it
        // appends, "kept=before" comes first in the result; if it replaces, that entry is missing.
        qnbase::ParamList pairs{{"kept", "before"}};
        qnbase::jVStr2CppVPStr(env, a, pairs);
        qnbase::StringVec out;
        for (const auto& p : pairs) out.push_back(p.first + "=" + p.second);
        return toJavaNew(env, out);
    });
}

// Appends to {"first"} with the qnbase form; on failure the Java side sees the failure and
// appendedBeforeFailure() tells how many were there.
static int lastCount = 0;

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_appendStrings(JNIEnv* env, jclass,
                                                                                             jobjectArray a) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::StringVec v{"first"};
        try {
            qnbase::jVStr2CppVStr(env, a, v);
        } catch (...) {
            // Taken before the rethrow because unwinding destroys v. The count includes "first",
            // so a failure after two appended strings records 3. A successful call does not write
            // here.
            lastCount = static_cast<int>(v.size());
            // A bare throw passes on the same exception object with its type intact, so the
            // enclosing frame gets the failure as if it had not been caught here.
            throw;
        }
        // The qnbase form delivers its array through this reference parameter instead of a return
        // value.
        jobjectArray out = nullptr;
        qnbase::cppVStr2jVStr(env, v, out);
        return out;
    });
}

// Reads 0 until an appendStrings call has failed, and keeps the count of the latest failure
// through later successful calls, so it has to be read after the failing call and before another
// one fails.
JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_appendedBeforeFailure(JNIEnv*, jclass) {
    return lastCount;
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_overwriteStrings(JNIEnv* env, jclass,
                                                                                                jobjectArray a) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        // Longer than a short input on purpose: with two strings coming in, a target that is
        // overwritten but not shrunk would return "stale" as its third and fourth elements.
        qnbase::WStringVec v{u"stale", u"stale", u"stale", u"stale"};
        toCpp(env, a, v);
        return toJavaNew(env, v);
    });
}

// String arrays of n elements through every native-to-Java form (many more elements than
// the VM's local-reference capacity); kind 0..4.
JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_bridge_QnjstringTest_manyStrings(JNIEnv* env, jclass,
                                                                                           jint kind, jint n) {
    // The spelled-out return type lets every branch convert to jobjectArray; with deduction, all
    // the return statements would need exactly the same type.
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&]() -> jobjectArray {
        qnbase::StringVec v;
        // Each element is different, "s0" to "s" followed by n - 1, so a repeated, missing or
        // misplaced one can be recognised. With n = 0 the list stays empty.
        for (int i = 0; i < n; ++i) v.push_back("s" + std::to_string(i));
        jobjectArray out = nullptr;
        switch (kind) {
        case 0:
            qnbase::cppVStr2jVStr(env, v, out);
            return out;
        case 1:
            return qnbase::cppVUTF8Str2jVStr(env, v);
        case 2:
            return toJavaNew(env, v);
        case 3: {
            // Two full rows, so 2n strings are created within one native call.
            qnbase::StringVecVec vv{v, v};
            return toJavaNew(env, vv);
        }
        default: {
            // An empty row after a full one covers the zero-length inner array. This branch also
            // takes any kind outside 0 to 3.
            qnbase::StringVecVec vv{v, {}};
            qnbase::cppVStrStr2jVStrStr(env, vv, out);
            return out;
        }
        }
    });
}

}  // extern "C"
