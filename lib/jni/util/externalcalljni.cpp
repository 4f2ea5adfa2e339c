// Java methods of util ExternalCall: functions of a user library called by name. Every Java
// argument is copied into a native buffer that ends in one guard element (all bytes 0xAE);
// after the call the guards are checked and the buffers copied back. A damaged guard or an
// overwritten string means the function wrote where it must not, and the process ends.
#include "com_tavrel_nativejni_util_ExternalCall.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "externalcall.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "wsbox.h"

QN_WS_FAMILY(qnbase::ExternalCall);

namespace {

constexpr const char* oom = "Out_of_memory_array_processing";
constexpr const char* failed = "Error_in_external_function";

template <class T>
T guardValue() {
    T g;
    std::memset(&g, 0xAE, sizeof g);
    return g;
}

template <class T>
bool isGuard(const T& v) {
    const T g = guardValue<T>();
    return std::memcmp(&v, &g, sizeof v) == 0;
}

// The platform's fatal exit for a function that damaged its buffers: nothing may run on.
[[noreturn]] void corrupted() {
    static const char message[] = "Memory corruption detected in external function.\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    std::abort();
}

// A Java string as the function sees it: Latin-1 bytes or UTF-16 units, zero-terminated. A
// null string is the empty one.
struct Text {
    std::string narrow;
    std::u16string wide;
    bool isWide = false;

    Text(JNIEnv* env, jstring s, bool w) : isWide(w) {
        if (w)
            toCpp(env, s, wide);
        else
            toCpp(env, s, narrow);
    }
    void* data() { return isWide ? static_cast<void*>(wide.data()) : static_cast<void*>(narrow.data()); }
    std::size_t bytes() const { return isWide ? wide.size() * 2 : narrow.size(); }
    // Whether the zero-terminated text at p equals this one.
    bool equals(const void* p) const {
        if (isWide) return std::u16string(static_cast<const char16_t*>(p)) == wide;
        return std::strcmp(static_cast<const char*>(p), narrow.c_str()) == 0;
    }
};

jstring newString(JNIEnv* env, const void* p, bool wide) {
    jstring s = nullptr;
    if (wide)
        qnbase::cppWStr2jStr(env, std::u16string(static_cast<const char16_t*>(p)), s);
    else
        qnbase::cppStr2jStr(env, std::string(static_cast<const char*>(p)), s);
    return s;
}

// One argument of kind 4 or more: its buffers, and the check and copy back after the call.
class Argument {
public:
    virtual ~Argument() = default;
    // The value of the argument's slot.
    virtual void* slot() = 0;
    // Checks the guards (false: damage) and writes the buffers back into o, the Java object
    // that the argument was made from.
    virtual bool restore(JNIEnv* env, jobject o) = 0;
};

// A one-dimensional primitive array, its elements then the guard.
template <class T>
class PrimArray : public Argument {
public:
    using A = typename qnjni::JPrim<T>::ArrayType;
    PrimArray(JNIEnv* env, A a) {
        const jsize n = a ? env->GetArrayLength(a) : 0;
        // Left uninitialised: the region copy fills it.
        buf_.reset(new T[static_cast<std::size_t>(n) + 1]);
        if (n) qnjni::JPrim<T>::getRegion(env, a, 0, n, buf_.get());
        qnjni::checkRegion(env);
        buf_[n] = guardValue<T>();
    }
    void* slot() override { return buf_.get(); }
    bool restore(JNIEnv* env, jobject o) override {
        const auto a = static_cast<A>(o);
        const jsize n = a ? env->GetArrayLength(a) : 0;
        if (!isGuard(buf_[n])) return false;
        if (n) qnjni::JPrim<T>::setRegion(env, a, 0, n, buf_.get());
        qnjni::checkRegion(env);
        return true;
    }

private:
    std::unique_ptr<T[]> buf_;
};

// A matrix: the row pointers then a guard entry; each row its elements then the guard. A null
// row is a row of length 0.
template <class T>
class PrimMatrix : public Argument {
public:
    using A = typename qnjni::JPrim<T>::ArrayType;
    PrimMatrix(JNIEnv* env, jobjectArray a) {
        const jsize rows = a ? env->GetArrayLength(a) : 0;
        rows_.resize(static_cast<std::size_t>(rows));
        pointers_.resize(static_cast<std::size_t>(rows) + 1);
        for (jsize r = 0; r < rows; ++r) {
            const qnutil::JObjectLocalRef row = qnjni::element(env, a, r);
            const jsize n = row.get() ? env->GetArrayLength(static_cast<A>(row.get())) : 0;
            rows_[r].reset(new T[static_cast<std::size_t>(n) + 1]);
            if (n) qnjni::JPrim<T>::getRegion(env, static_cast<A>(row.get()), 0, n, rows_[r].get());
            qnjni::checkRegion(env);
            rows_[r][n] = guardValue<T>();
            pointers_[r] = rows_[r].get();
        }
        pointers_[rows] = guardValue<void*>();
    }
    void* slot() override { return pointers_.data(); }
    bool restore(JNIEnv* env, jobject o) override {
        const auto a = static_cast<jobjectArray>(o);
        const jsize rows = a ? env->GetArrayLength(a) : 0;
        if (!isGuard(pointers_[rows])) return false;
        for (jsize r = 0; r < rows; ++r) {
            const qnutil::JObjectLocalRef row = qnjni::element(env, a, r);
            const jsize n = row.get() ? env->GetArrayLength(static_cast<A>(row.get())) : 0;
            if (!isGuard(rows_[r][n])) return false;
            if (n) qnjni::JPrim<T>::setRegion(env, static_cast<A>(row.get()), 0, n, rows_[r].get());
            qnjni::checkRegion(env);
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<T[]>> rows_;
    std::vector<void*> pointers_;
};

// A string, read-only for the function.
class StringArg : public Argument {
public:
    StringArg(JNIEnv* env, jstring s, bool wide) : wide_(wide), text_(env, s, wide) {}
    void* slot() override { return text_.data(); }
    bool restore(JNIEnv* env, jobject o) override {
        Text fresh(env, static_cast<jstring>(o), wide_);
        return std::memcmp(text_.data(), fresh.data(), fresh.bytes()) == 0;
    }

private:
    bool wide_;
    Text text_;
};

// A String[]: pointers to the copies (null for a null element) then a guard entry. The
// function may point entries at strings of its own or at null; those become the Java elements.
class StringArray : public Argument {
public:
    StringArray(JNIEnv* env, jobjectArray a, bool wide) : wide_(wide) {
        const jsize n = a ? env->GetArrayLength(a) : 0;
        texts_.reserve(static_cast<std::size_t>(n));
        pointers_.resize(static_cast<std::size_t>(n) + 1);
        for (jsize k = 0; k < n; ++k) {
            const qnutil::JObjectLocalRef e = qnjni::element(env, a, k);
            texts_.emplace_back(env, static_cast<jstring>(e.get()), wide);
            pointers_[k] = e.get() ? texts_.back().data() : nullptr;
        }
        pointers_[n] = guardValue<void*>();
    }
    void* slot() override { return pointers_.data(); }
    bool restore(JNIEnv* env, jobject o) override {
        const auto a = static_cast<jobjectArray>(o);
        const jsize n = a ? env->GetArrayLength(a) : 0;
        if (!isGuard(pointers_[n])) return false;
        for (jsize k = 0; k < n; ++k) {
            const qnutil::JObjectLocalRef e = qnjni::element(env, a, k);
            const void* p = pointers_[k];
            if (!p) {
                if (e.get()) {
                    env->SetObjectArrayElement(a, k, nullptr);
                    qnjni::checkRegion(env);
                }
                continue;
            }
            if (e.get() && Text(env, static_cast<jstring>(e.get()), wide_).equals(p)) continue;
            const qnutil::JObjectLocalRef s = qnutil::adoptLocalRef(env, newString(env, p, wide_));
            env->SetObjectArrayElement(a, k, s.get());
            qnjni::checkRegion(env);
        }
        return true;
    }

private:
    bool wide_;
    std::vector<Text> texts_;
    std::vector<void*> pointers_;
};

// The Java class that an argument of kind needs, by signature; null for kinds without one.
const char* classOf(int kind) {
    switch (kind) {
        case 4: return "java/lang/String";
        case 6: return "[Z";
        case 7: return "[B";
        case 8: return "[S";
        case 9: return "[I";
        case 10: return "[[I";
        case 11: return "[J";
        case 12: return "[Ljava/lang/String;";
        case 13: return "[F";
        case 15: return "[D";
        case 16: return "[[D";
        default: return nullptr;
    }
}

std::unique_ptr<Argument> makeArgument(JNIEnv* env, int kind, jobject o, bool wide) {
    switch (kind) {
        case 4: return std::make_unique<StringArg>(env, static_cast<jstring>(o), wide);
        case 6: return std::make_unique<PrimArray<std::uint8_t>>(env, static_cast<jbooleanArray>(o));
        case 7: return std::make_unique<PrimArray<std::int8_t>>(env, static_cast<jbyteArray>(o));
        case 8: return std::make_unique<PrimArray<std::int16_t>>(env, static_cast<jshortArray>(o));
        case 9: return std::make_unique<PrimArray<std::int32_t>>(env, static_cast<jintArray>(o));
        case 10: return std::make_unique<PrimMatrix<std::int32_t>>(env, static_cast<jobjectArray>(o));
        case 11: return std::make_unique<PrimArray<std::int64_t>>(env, static_cast<jlongArray>(o));
        case 12: return std::make_unique<StringArray>(env, static_cast<jobjectArray>(o), wide);
        case 13: return std::make_unique<PrimArray<float>>(env, static_cast<jfloatArray>(o));
        case 15: return std::make_unique<PrimArray<double>>(env, static_cast<jdoubleArray>(o));
        default: return std::make_unique<PrimMatrix<double>>(env, static_cast<jobjectArray>(o));
    }
}

// An argument object that is not of its kind's class would be read as the wrong type.
void checkClass(JNIEnv* env, int kind, jobject o, int position) {
    if (!o) return;
    const qnutil::JObjectLocalRef cls = qnutil::adoptLocalRef(env, env->FindClass(classOf(kind)));
    if (!cls.get()) QN_THROW(qnbase::JNI_exception);
    if (!env->IsInstanceOf(o, static_cast<jclass>(cls.get())))
        QN_THROW(failed, "Argument", position, std::string("not of class ") + classOf(kind));
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_ExternalCall_initWS(JNIEnv* env, jclass, jobject ws,
                                                                          jstring path) {
    qnjni::frame(env, QN_HERE, oom, failed, [&] {
        std::u16string file;
        qnbase::jStr2CppWStr(env, path, file);
        qnjni::createWs<qnbase::ExternalCall>(env, ws, std::make_shared<qnbase::ExternalCall>(file));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_ExternalCall_close(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, failed,
                 [&] { qnjni::getWsBox<qnbase::ExternalCall>(env, ws).setObject(nullptr); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_ExternalCall_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, failed, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jlong JNICALL Java_com_tavrel_nativejni_util_ExternalCall_externalMethodCall(
    JNIEnv* env, jclass, jobject ws, jstring function, jboolean wide, jintArray kinds, jlongArray longs,
    jdoubleArray doubles, jobjectArray arguments) {
    return qnjni::frame(env, QN_HERE, oom, failed, [&] {
        const std::shared_ptr<qnbase::ExternalCall> library = qnjni::getWsShared<qnbase::ExternalCall>(env, ws);
        if (!library) QN_THROW(failed, "the library is closed");
        std::string name;
        toCpp(env, function, name);
        qnvec::Vector<std::int32_t> kindList;
        qnvec::Vector<std::int64_t> longList;
        qnvec::Vector<double> doubleList;
        toCpp(env, kinds, kindList);
        toCpp(env, longs, longList);
        toCpp(env, doubles, doubleList);
        const jsize n = arguments ? env->GetArrayLength(arguments) : 0;
        if (static_cast<jsize>(kindList.size()) != n)
            QN_THROW(failed, "Kinds", static_cast<int>(kindList.size()), std::to_string(n) + " arguments");

        qnvec::Vector<void*> slots(static_cast<std::size_t>(n), nullptr);
        std::vector<std::unique_ptr<Argument>> held(static_cast<std::size_t>(n));
        for (jsize k = 0; k < n; ++k) {
            const int kind = kindList[k];
            if (kind == 1) {
                if (static_cast<std::size_t>(k) >= longList.size()) QN_THROW(failed, "Argument", k, "no long value");
                slots[k] = reinterpret_cast<void*>(static_cast<std::intptr_t>(longList[k]));
            } else if (kind == 2) {
                if (static_cast<std::size_t>(k) >= doubleList.size())
                    QN_THROW(failed, "Argument", k, "no double value");
            } else if (kind >= 4) {
                if (!classOf(kind)) QN_THROW(failed, "Kind", kind);
                const qnutil::JObjectLocalRef o = qnjni::element(env, arguments, k);
                checkClass(env, kind, o.get(), k);
                held[k] = makeArgument(env, kind, o.get(), wide);
                slots[k] = held[k]->slot();
            }
        }

        const std::int64_t result = library->invoke(name, kindList, doubleList, slots);

        // Positions in order, stopping at the first damage; the argument objects are fetched
        // again, as their references were local to the loop above.
        for (jsize k = 0; k < n; ++k) {
            if (!held[k]) continue;
            const qnutil::JObjectLocalRef o = qnjni::element(env, arguments, k);
            if (!held[k]->restore(env, o.get())) corrupted();
        }
        return static_cast<jlong>(result);
    });
}

}  // extern "C"
