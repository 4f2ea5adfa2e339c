// Binary serial streams whose bytes pass in chunks through a Java object of the class
// com/tavrel/nativejni/QnLoad.
#pragma once

#include <jni.h>

#include <cstdint>
#include <vector>

#include "serialstream.h"
#include "tvutil_export.h"

// Collects written bytes and hands each full buffer of BUFFER_SIZE bytes to the Java method
// "write" ([B)I; a full buffer goes out when one more byte arrives or at close. The stream
// belongs to the thread of env and keeps a reference to the caller's jobject variable, which
// must outlive it. A Java failure ("write" returned 0) throws the text of "getError" as the
// message key, or "Internal_error_callback" when that is null; a missing class or method, or
// an object that is not a QnLoad, throws "Internal_error_callback"; an exception raised in
// Java, or pending before the stream calls Java, stays pending and throws
// qnbase::JNI_exception.
class TVUTIL_API OSerialBinaryJavaStream : public OSerialBinaryStream {
public:
    OSerialBinaryJavaStream(JNIEnv* env, jobject& obj);
    OSerialBinaryJavaStream(const OSerialBinaryJavaStream& other) = default;
    OSerialBinaryJavaStream& operator=(const OSerialBinaryJavaStream&) = delete;
    // Sends what close did not; a failure there is swallowed, so callers that must see it
    // call close first.
    ~OSerialBinaryJavaStream() override;

    void writeBytes(const unsigned char* bytes, std::uint64_t count) override;
    // Sends the buffered bytes, also when there are none (an empty array).
    void close();

private:
    static constexpr int BUFFER_SIZE = 40000;
    void flushBuffer();

    JNIEnv* env_;
    jobject* obj_;
    std::vector<unsigned char> buffer_;
    std::uint64_t count_ = 0;
};

// Reads the chunks that the Java method "read" ()I announces and "getBuffer" ()[B holds. A
// chunk length of -1 ends the data ("End_of_file_reached"); 0 is a Java failure, reported as
// by the output stream; a length below -1 or beyond the array throws
// "Internal_error_callback" with "Chunk_length". Bytes read before a failed refill have
// been delivered. Made by the native file loader only.
class ISerialBinaryJavaStream : public ISerialBinaryStream {
public:
    ISerialBinaryJavaStream(JNIEnv* env, jobject& obj);
    ~ISerialBinaryJavaStream() override;

    void getBytes(unsigned char* bytes, std::uint64_t count) override;
    // The bytes buffered here and those the Java method "available" ()I says its stream holds.
    std::uint64_t sizeHint() const override;

private:
    // Fetches the next chunk: into direct, returning its length, when it fits in room bytes;
    // else into the buffer, returning 0.
    std::uint64_t refill(unsigned char* direct, std::uint64_t room);

    JNIEnv* env_;
    jobject* obj_;
    std::vector<unsigned char> buffer_;
    std::uint64_t position_ = 0;
};
