// Java string conversion: Latin-1 narrow text, modified UTF-8, UTF-16 wide text and UString.
#include "qnjstring.h"

#include <cstdint>
#include <type_traits>

#include "fileutil.h"
#include "jniarrayutil.h"
#include "qnjutil.h"

namespace qnbase {

namespace {

void appendUtf8Unit(std::string& out, std::uint32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

bool isCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// The units a narrow conversion copies from Java at a time.
constexpr jsize kUnitRun = 256;

// Java units of a string: GetStringChars released on scope exit.
class StringChars {
public:
    StringChars(JNIEnv* env, jstring s) : env_(env), s_(s), chars_(env->GetStringChars(s, nullptr)) {}
    ~StringChars() {
        if (chars_) env_->ReleaseStringChars(s_, chars_);
    }
    StringChars(const StringChars&) = delete;
    StringChars& operator=(const StringChars&) = delete;
    const jchar* get() const { return chars_; }

private:
    JNIEnv* env_;
    jstring s_;
    const jchar* chars_;
};

using qnutil::adoptLocalRef;
using qnutil::JObjectLocalRef;

jclass stringClass(JNIEnv* env) { return findClass(env, "java/lang/String"); }

}  // namespace

std::string toModifiedUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n && p[i] != 0) {
        unsigned char c = p[i];
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == 0xC0 && i + 1 < n && p[i + 1] == 0x80) {  // the modified form of U+0000
            out.append("\xC0\x80");
            i += 2;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if (!isCont(p[i + k])) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok && len == 3 && cp < 0x800) ok = false;
        if (ok && len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ok = false;
        if (!ok) {
            appendUtf8Unit(out, 0xFFFD);
            ++i;
            while (i < n && p[i] != 0 && isCont(p[i]) && len > 1) {  // the rest of a cut sequence
                ++i;
                --len;
            }
            continue;
        }
        if (len == 4) {
            std::uint32_t v = cp - 0x10000;
            appendUtf8Unit(out, 0xD800 | (v >> 10));
            appendUtf8Unit(out, 0xDC00 | (v & 0x3FF));
        } else {
            out.append(reinterpret_cast<const char*>(p + i), len);
        }
        i += len;
    }
    return out;
}

void jStr2CppStr(JNIEnv* env, jstring s, std::string& out) {
    out.clear();
    if (!s) return;
    const jsize n = env->GetStringLength(s);
    out.resize(static_cast<std::size_t>(n));
    // Runs of units through a stack buffer: no copy of the whole string on the heap. Every
    // region lies within the string, so none of the copies can raise.
    jchar units[kUnitRun];
    for (jsize at = 0; at < n; at += kUnitRun) {
        const jsize k = n - at < kUnitRun ? n - at : kUnitRun;
        env->GetStringRegion(s, at, k, units);
        char* to = out.data() + at;
        for (jsize i = 0; i < k; ++i) to[i] = static_cast<char>(units[i] <= 0xFF ? units[i] : '_');
    }
}

void jStr2CppWStr(JNIEnv* env, jstring s, std::u16string& out) {
    static_assert(sizeof(char16_t) == sizeof(jchar));
    out.clear();
    if (!s) return;
    const jsize n = env->GetStringLength(s);
    out.resize(static_cast<std::size_t>(n));
    // The whole string as one region, which cannot raise, straight into out.
    env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(out.data()));
}

void jStr2CppUStr(JNIEnv* env, jstring s, UString& out) {
    if (!s) {
        out.clear();
        return;
    }
    jsize n = env->GetStringLength(s);
    StringChars chars(env, s);
    if (!chars.get()) QN_THROW(JNI_exception);
    out.assign(reinterpret_cast<const char16_t*>(chars.get()), static_cast<std::uint64_t>(n));
}

void jStr2CppUTF8Str(JNIEnv* env, jstring s, std::string& out) {
    out.clear();
    if (!s) return;
    jsize n = env->GetStringUTFLength(s);
    const char* bytes = env->GetStringUTFChars(s, nullptr);
    if (!bytes) QN_THROW(JNI_exception);
    out.assign(bytes, static_cast<std::size_t>(n));
    env->ReleaseStringUTFChars(s, bytes);
}

std::string jStr2CppUTF8Str(JNIEnv* env, jstring s) {
    std::string out;
    jStr2CppUTF8Str(env, s, out);
    return out;
}

std::string jStr2CppUTF8Path(JNIEnv* env, jstring s) {
    std::u16string wide;
    jStr2CppWStr(env, s, wide);
    return *qn::UTF8String(wide);
}

void cppStr2jStr(JNIEnv* env, const std::string& s, jstring& out) {
    // Refused before the wide copy is made.
    (void)qnjni::javaLength(s.size());
    std::u16string units(s.size(), u'\0');
    for (std::size_t i = 0; i < s.size(); ++i) units[i] = static_cast<unsigned char>(s[i]);
    out = qnjni::newStringOf(env, units.data(), units.size());
    if (!out) QN_THROW(JNI_exception);
}

void cppWStr2jStr(JNIEnv* env, const std::u16string& s, jstring& out) {
    out = qnjni::newStringOf(env, s.data(), s.size());
    if (!out) QN_THROW(JNI_exception);
}

void cppUStr2jStr(JNIEnv* env, const UString& s, jstring& out) {
    out = qnjni::newStringOf(env, s.utf16Str(), static_cast<std::uint64_t>(s.getNoOfCodeUnits()));
    if (!out) QN_THROW(JNI_exception);
}

void cppUTF8Str2jStr(JNIEnv* env, const std::string& s, jstring& out) {
    out = env->NewStringUTF(toModifiedUtf8(s).c_str());
    if (!out) QN_THROW(JNI_exception);
}

namespace {

// Makes a String[] of v's size; each element made by make(element) and deleted once stored.
template <class Vec, class Make>
jobjectArray stringArray(JNIEnv* env, const Vec& v, Make make, int classLine, int arrayLine) {
    const jsize n = qnjni::javaLength(v.size());
    const JObjectLocalRef cls = adoptLocalRef(env, stringClass(env));
    if (!cls.get()) throw Exception(QN_SRC, classLine, JNI_exception);
    jobjectArray a = env->NewObjectArray(n, cls.as<jclass>(), nullptr);
    if (!a) throw Exception(QN_SRC, arrayLine, JNI_exception);
    return qnjni::fillRows(env, a, v.size(), [&](std::size_t i) { return make(v[i]); });
}

}  // namespace

void cppVStr2jVStr(JNIEnv* env, const StringVec& v, jobjectArray& out) {
    out = stringArray(
        env, v, [env](const std::string& s) { return toJavaNew(env, s); }, __LINE__, __LINE__);
}

void cppVWStr2jVStr(JNIEnv* env, const WStringVec& v, jobjectArray& out) {
    out = stringArray(
        env, v, [env](const std::u16string& s) { return toJavaNew(env, s); }, __LINE__, __LINE__);
}

void cppVUTF8Str2jVStr(JNIEnv* env, const StringVec& v, jobjectArray& out) {
    out = stringArray(
        env, v, [env](const std::string& s) { return toJavaNewUTF(env, s); }, __LINE__, __LINE__);
}

jobjectArray cppVUTF8Str2jVStr(JNIEnv* env, const StringVec& v) {
    jobjectArray out = nullptr;
    cppVUTF8Str2jVStr(env, v, out);
    return out;
}

void cppVUStr2jVStr(JNIEnv* env, const UStringVec& v, jobjectArray& out) {
    out = stringArray(
        env, v, [env](const UString& s) { return toJavaNew(env, s); }, __LINE__, __LINE__);
}

void cppVStrStr2jVStrStr(JNIEnv* env, const StringVecVec& v, jobjectArray& out) {
    const jsize n = qnjni::javaLength(v.size());
    const JObjectLocalRef cls = adoptLocalRef(env, env->FindClass("[Ljava/lang/String;"));
    if (!cls.get()) QN_THROW(JNI_exception);
    jobjectArray a = env->NewObjectArray(n, cls.as<jclass>(), nullptr);
    if (!a) QN_THROW(JNI_exception);
    out = qnjni::fillRows(env, a, v.size(), [&](std::size_t i) {
        jobjectArray row = nullptr;
        cppVStr2jVStr(env, v[i], row);
        return row;
    });
}

namespace {

// Appends the converted elements of a; a null element throws at line.
template <class Vec, class Conv>
void appendStrings(JNIEnv* env, jobjectArray a, Vec& out, Conv conv, int line) {
    if (!a) {
        out.clear();
        return;
    }
    jsize n = env->GetArrayLength(a);
    for (jsize i = 0; i < n; ++i) {
        const JObjectLocalRef e = adoptLocalRef(env, env->GetObjectArrayElement(a, i));
        if (env->ExceptionCheck() || !e.get()) throw Exception(QN_SRC, line, JNI_exception);
        typename Vec::value_type value;
        conv(static_cast<jstring>(e.get()), value);
        out.push_back(std::move(value));
    }
}

}  // namespace

void jVStr2CppVStr(JNIEnv* env, jobjectArray a, StringVec& out) {
    appendStrings(
        env, a, out, [env](jstring s, std::string& v) { jStr2CppStr(env, s, v); }, __LINE__);
}

void jVStr2CppVWStr(JNIEnv* env, jobjectArray a, WStringVec& out) {
    appendStrings(
        env, a, out, [env](jstring s, std::u16string& v) { jStr2CppWStr(env, s, v); }, __LINE__);
}

void jVStr2CppVUTF8Str(JNIEnv* env, jobjectArray a, StringVec& out) {
    appendStrings(
        env, a, out, [env](jstring s, std::string& v) { jStr2CppUTF8Str(env, s, v); }, __LINE__);
}

void jVStr2CppVUStr(JNIEnv* env, jobjectArray a, UStringVec& out) {
    appendStrings(
        env, a, out, [env](jstring s, UString& v) { jStr2CppUStr(env, s, v); }, __LINE__);
}

void jVStrStr2CppVStrStr(JNIEnv* env, jobjectArray a, StringVecVec& out) {
    if (!a) {
        out.clear();
        return;
    }
    jsize n = env->GetArrayLength(a);
    for (jsize i = 0; i < n; ++i) {
        const JObjectLocalRef row = adoptLocalRef(env, env->GetObjectArrayElement(a, i));
        if (env->ExceptionCheck()) QN_THROW(JNI_exception);
        StringVec v;
        if (row.get()) jVStr2CppVStr(env, static_cast<jobjectArray>(row.get()), v);
        out.push_back(std::move(v));
    }
}

void jVStr2CppVPStr(JNIEnv* env, jobjectArray a, ParamList& out) {
    if (!a) {
        out.clear();
        return;
    }
    jsize n = env->GetArrayLength(a);
    if (n % 2 != 0) QN_THROW("Odd_number_of_property_value_strings");
    for (jsize k = 0; k < n; k += 2) {
        const JObjectLocalRef name = adoptLocalRef(env, env->GetObjectArrayElement(a, k));
        if (env->ExceptionCheck() || !name.get()) QN_THROW(JNI_exception);
        const JObjectLocalRef value = adoptLocalRef(env, env->GetObjectArrayElement(a, k + 1));
        if (env->ExceptionCheck() || !value.get()) QN_THROW(JNI_exception);
        std::string nm, val;
        jStr2CppStr(env, static_cast<jstring>(name.get()), nm);
        jStr2CppStr(env, static_cast<jstring>(value.get()), val);
        out.emplace_back(std::move(nm), std::move(val));
    }
}

}  // namespace qnbase

void toCpp(JNIEnv* env, jstring s, std::string& out) { qnbase::jStr2CppStr(env, s, out); }

void toCpp(JNIEnv* env, jstring s, std::u16string& out) { qnbase::jStr2CppWStr(env, s, out); }

namespace {

// Converts a String[] (Vec of strings) or a String[][] (Vec of such Vecs) element by element;
// a null array gives an empty out.
template <class Vec>
void toCppStrings(JNIEnv* env, jobjectArray a, Vec& out) {
    if (!a) {
        out.clear();
        return;
    }
    jsize n = env->GetArrayLength(a);
    out.resize(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        const qnutil::JObjectLocalRef e = qnutil::adoptLocalRef(env, env->GetObjectArrayElement(a, i));
        if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
        using Elem = typename Vec::value_type;
        if constexpr (std::is_same_v<Elem, std::string> || std::is_same_v<Elem, std::u16string>)
            toCpp(env, static_cast<jstring>(e.get()), out[i]);
        else
            toCppStrings(env, static_cast<jobjectArray>(e.get()), out[i]);
    }
}

}  // namespace

void toCpp(JNIEnv* env, jobjectArray a, qnbase::StringVec& out) { toCppStrings(env, a, out); }
void toCpp(JNIEnv* env, jobjectArray a, qnbase::WStringVec& out) { toCppStrings(env, a, out); }
void toCpp(JNIEnv* env, jobjectArray a, qnbase::StringVecVec& out) { toCppStrings(env, a, out); }
void toCpp(JNIEnv* env, jobjectArray a, qnbase::WStringVecVec& out) { toCppStrings(env, a, out); }

jstring toJavaNew(JNIEnv* env, const std::string& s) {
    jstring out = nullptr;
    qnbase::cppStr2jStr(env, s, out);
    return out;
}

jstring toJavaNew(JNIEnv* env, const std::u16string& s) {
    jstring out = nullptr;
    qnbase::cppWStr2jStr(env, s, out);
    return out;
}

jstring toJavaNew(JNIEnv* env, const qnbase::UString& s) {
    jstring out = nullptr;
    qnbase::cppUStr2jStr(env, s, out);
    return out;
}

jstring toJavaNewUTF(JNIEnv* env, const std::string& s) {
    jstring out = nullptr;
    qnbase::cppUTF8Str2jStr(env, s, out);
    return out;
}
