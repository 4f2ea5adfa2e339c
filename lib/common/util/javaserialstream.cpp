// The binary serial streams over a Java QnLoad object.
#include "javaserialstream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "exception.h"
#include "jniarrayutil.h"
#include "qnjstring.h"
#include "qnjutil.h"
#include "vmobj.h"

namespace {

const char* const c_qnLoadClass = "com/tavrel/nativejni/QnLoad";

// Looked up on first use and kept for the life of the process.
std::atomic<jmethodID> writeId{nullptr};
std::atomic<jmethodID> readId{nullptr};
std::atomic<jmethodID> getBufferId{nullptr};
std::atomic<jmethodID> getErrorId{nullptr};
std::atomic<jmethodID> availableId{nullptr};

// A Java exception raised by a call stays pending for the Java caller.
void checkJavaException(JNIEnv* env) {
    if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
}

// The QnLoad class, or null when it cannot be found. A Java exception pending before the
// lookup is the caller's: it stays pending, and no other JNI call is made.
jclass lookUpQnLoad(JNIEnv* env) {
    checkJavaException(env);
    return qnbase::findClass(env, c_qnLoadClass);
}

// The QnLoad class as a local reference, deleted on scope exit. Throws "JNI_exception" when
// a Java exception is pending already (it reaches the Java caller as it is), and
// "Internal_error_callback" when the class cannot be found or obj is not an instance of it,
// so that no method is ever called on an object of another class.
class QnLoadClass {
public:
    QnLoadClass(JNIEnv* env, jobject obj) : env_(env), cls_(qnutil::adoptLocalRef(env, lookUpQnLoad(env))) {
        if (!cls_.get()) {
            env_->ExceptionClear();
            QN_THROW("Internal_error_callback", "Class", c_qnLoadClass);
        }
        if (!obj || !env_->IsInstanceOf(obj, cls_.as<jclass>()))
            QN_THROW("Internal_error_callback", "Class", c_qnLoadClass);
    }
    QnLoadClass(const QnLoadClass&) = delete;
    QnLoadClass& operator=(const QnLoadClass&) = delete;

    jmethodID method(std::atomic<jmethodID>& slot, const char* name, const char* signature) const {
        jmethodID id = slot.load(std::memory_order_acquire);
        if (id) return id;
        id = env_->GetMethodID(cls_.as<jclass>(), name, signature);
        if (!id) {
            env_->ExceptionClear();
            QN_THROW("Internal_error_callback", "Method", name);
        }
        slot.store(id, std::memory_order_release);
        return id;
    }

private:
    JNIEnv* env_;
    const qnutil::JObjectLocalRef cls_;
};

// Throws the Java side's message key, or "Internal_error_callback" when it gives none.
[[noreturn]] void throwJavaError(JNIEnv* env, jobject obj, const QnLoadClass& cls) {
    jmethodID id = cls.method(getErrorId, "getError", "()Ljava/lang/String;");
    const qnutil::JObjectLocalRef text = qnutil::adoptLocalRef(env, env->CallObjectMethod(obj, id));
    checkJavaException(env);
    if (!text.get()) QN_THROW("Internal_error_callback");
    std::string key;
    qnbase::jStr2CppStr(env, text.as<jstring>(), key);
    QN_THROW(key);
}

}  // namespace

OSerialBinaryJavaStream::OSerialBinaryJavaStream(JNIEnv* env, jobject& obj)
    : env_(env), obj_(&obj), buffer_(BUFFER_SIZE) {}

OSerialBinaryJavaStream::~OSerialBinaryJavaStream() {
    if (count_ == 0 || !env_ || env_->ExceptionCheck()) return;
    try {
        flushBuffer();
    } catch (...) {
    }
}

void OSerialBinaryJavaStream::writeBytes(const unsigned char* bytes, std::uint64_t count) {
    while (count > 0) {
        if (count_ == BUFFER_SIZE) flushBuffer();
        std::uint64_t n = std::min<std::uint64_t>(count, BUFFER_SIZE - count_);
        std::memcpy(buffer_.data() + count_, bytes, n);
        count_ += n;
        bytes += n;
        count -= n;
    }
}

void OSerialBinaryJavaStream::close() { flushBuffer(); }

void OSerialBinaryJavaStream::flushBuffer() {
    QnLoadClass cls(env_, *obj_);
    jmethodID id = cls.method(writeId, "write", "([B)I");
    const jsize n = qnjni::javaLength(count_);
    jint result = 0;
    {
        const qnutil::JObjectLocalRef array = qnutil::adoptLocalRef(env_, env_->NewByteArray(n));
        checkJavaException(env_);
        env_->SetByteArrayRegion(array.as<jbyteArray>(), 0, n, reinterpret_cast<const jbyte*>(buffer_.data()));
        // The bytes are handed over now: a failed call does not send them a second time.
        count_ = 0;
        result = env_->CallIntMethod(*obj_, id, array.get());
    }
    checkJavaException(env_);
    if (result == 0) throwJavaError(env_, *obj_, cls);
}

ISerialBinaryJavaStream::ISerialBinaryJavaStream(JNIEnv* env, jobject& obj) : env_(env), obj_(&obj) {}

ISerialBinaryJavaStream::~ISerialBinaryJavaStream() = default;

void ISerialBinaryJavaStream::getBytes(unsigned char* bytes, std::uint64_t count) {
    while (count > 0) {
        if (position_ == buffer_.size()) {
            // A chunk that the read wants whole goes straight to its place.
            const std::uint64_t direct = refill(bytes, count);
            bytes += direct;
            count -= direct;
            continue;
        }
        std::uint64_t n = std::min<std::uint64_t>(count, buffer_.size() - position_);
        std::memcpy(bytes, buffer_.data() + position_, n);
        position_ += n;
        bytes += n;
        count -= n;
    }
}

std::uint64_t ISerialBinaryJavaStream::sizeHint() const {
    QnLoadClass cls(env_, *obj_);
    const jint ahead = env_->CallIntMethod(*obj_, cls.method(availableId, "available", "()I"));
    checkJavaException(env_);
    return (buffer_.size() - position_) + static_cast<std::uint64_t>(std::max<jint>(ahead, 0));
}

std::uint64_t ISerialBinaryJavaStream::refill(unsigned char* direct, std::uint64_t room) {
    QnLoadClass cls(env_, *obj_);
    jint length = env_->CallIntMethod(*obj_, cls.method(readId, "read", "()I"));
    checkJavaException(env_);
    if (length == 0) throwJavaError(env_, *obj_, cls);
    if (length == -1) QN_THROW("End_of_file_reached");
    if (length < -1) QN_THROW("Internal_error_callback", "Chunk_length", static_cast<int>(length));
    const qnutil::JObjectLocalRef array =
        qnutil::adoptLocalRef(env_, env_->CallObjectMethod(*obj_, cls.method(getBufferId, "getBuffer", "()[B")));
    checkJavaException(env_);
    if (!array.get()) QN_THROW("Internal_error_callback");
    jsize available = env_->GetArrayLength(array.as<jbyteArray>());
    if (length > available) QN_THROW("Internal_error_callback", "Chunk_length", static_cast<int>(length));
    const auto whole = static_cast<std::uint64_t>(length);
    if (whole <= room) {
        buffer_.clear();
        position_ = 0;
        env_->GetByteArrayRegion(array.as<jbyteArray>(), 0, length, reinterpret_cast<jbyte*>(direct));
        checkJavaException(env_);
        return whole;
    }
    buffer_.resize(static_cast<std::size_t>(length));
    position_ = 0;
    env_->GetByteArrayRegion(array.as<jbyteArray>(), 0, length, reinterpret_cast<jbyte*>(buffer_.data()));
    checkJavaException(env_);
    return 0;
}
