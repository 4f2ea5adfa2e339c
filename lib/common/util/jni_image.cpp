// Java methods of util Image: a native RGBA image made from a file or bytes, resized, saved,
// and its size, resolution and pixels read.
#include "com_tavrel_nativejni_util_Image.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "image.h"
#include "imagereader.h"
#include "imagewriter.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "ustring.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_graphics3d";
constexpr const char* internal = "Internal_error_graphics3d";

qnutil::Image& image(JNIEnv* env, jobject ws) { return qnjni::getWs<qnutil::Image>(env, ws); }

qnbase::UString ustring(JNIEnv* env, jstring s) {
    qnbase::UString out;
    qnbase::jStr2CppUStr(env, s, out);
    return out;
}

// A size that must not be negative.
void checkSize(const std::string& file, int line, const char* argument, jint size) {
    qnjni::checkIndex(file, line, internal, argument, size, std::numeric_limits<std::int64_t>::max());
}

}  // namespace

#define QN_IMAGE(name) Java_com_tavrel_nativejni_util_Image_##name

extern "C" {

// dpi below 1 takes the file's resolution (72 when it states none).
JNIEXPORT jboolean JNICALL QN_IMAGE(createNative)(JNIEnv* env, jclass, jobject ws, jstring path, jint dpi) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jboolean {
        auto reader = qnutil::ImageReader::create(ustring(env, path));
        if (!reader) return JNI_FALSE;
        if (dpi < 1) dpi = static_cast<jint>(reader->getResolution());
        const int width = reader->getWidth(), height = reader->getHeight();
        auto made = std::make_shared<qnutil::Image>(width, height, qnutil::Image::R8G8B8A8, static_cast<float>(dpi),
                                                    false);
        reader->extractPixels(0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), "ABGR",
                              qnutil::ImageReader::PixelStorageType(0), made->imageBuffer());
        reader.reset();
        qnjni::createWs<qnutil::Image>(env, ws, std::move(made));
        return JNI_TRUE;
    });
}

// data holds width x height pixels of the bytes red, green, blue, alpha: on this little-endian
// platform exactly the words of an A8B8G8R8 image.
JNIEXPORT jboolean JNICALL QN_IMAGE(createNativeFromByteBuffer)(JNIEnv* env, jclass, jobject ws, jint width,
                                                                jint height, jint dpi, jbyteArray data) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        checkSize(QN_HERE, "width", width);
        checkSize(QN_HERE, "height", height);
        const std::int64_t bytes = std::int64_t{4} * width * height;
        qnjni::checkLength(env, QN_HERE, internal, "data", data, bytes);
        auto made = std::make_shared<qnutil::Image>(width, height, qnutil::Image::A8B8G8R8, static_cast<float>(dpi),
                                                    false);
        if (bytes > 0) {
            jbyteArrayRH pinned(env, data, nullptr, 0);
            std::memcpy(made->imageBuffer(), pinned.get(), static_cast<std::size_t>(bytes));
        }
        qnjni::createWs<qnutil::Image>(env, ws, std::move(made));
        return JNI_TRUE;
    });
}

JNIEXPORT void JNICALL QN_IMAGE(cleanupNative)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

// A label that is not ASCII, or a path whose extension is no image type, writes nothing. The
// file is written beside the target and renamed over it, so a failure leaves any previous file.
JNIEXPORT jboolean JNICALL QN_IMAGE(save)(JNIEnv* env, jclass, jobject ws, jstring path, jstring label) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jboolean {
        const qnutil::Image& source = image(env, ws);
        qnbase::UString file = ustring(env, path);
        std::string ascii;
        if (!ustring(env, label).getAsciiString(ascii)) return JNI_FALSE;
        qnutil::ImageWriter writer(source);
        qnutil::ImageWriteTargetFileStream target(file);
        target.setLabel(ascii);
        target.setRemoveAlphaChannel(false);
        return writer.writeToTarget(target) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jint JNICALL QN_IMAGE(getWidth)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return static_cast<jint>(image(env, ws).getWidth()); });
}

JNIEXPORT jint JNICALL QN_IMAGE(getHeight)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return static_cast<jint>(image(env, ws).getHeight()); });
}

// Another size replaces the box's image by a resized one; holders of the old one keep it.
JNIEXPORT void JNICALL QN_IMAGE(resize)(JNIEnv* env, jclass, jobject ws, jint width, jint height) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnjni::WsBox& box = qnjni::getWsBox<qnutil::Image>(env, ws);
        const qnutil::Image& current = image(env, ws);
        if (width == current.getWidth() && height == current.getHeight()) return;
        box.setObject(std::static_pointer_cast<qnutil::Image>(qnutil::resizeImage(current, width, height)));
    });
}

JNIEXPORT jint JNICALL QN_IMAGE(getResolution)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return static_cast<jint>(image(env, ws).getResolution()); });
}

// out needs width x height elements.
JNIEXPORT void JNICALL QN_IMAGE(getARGB)(JNIEnv* env, jclass, jobject ws, jintArray out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        const qnutil::Image& source = image(env, ws);
        const int width = source.getWidth(), height = source.getHeight();
        const std::int64_t n = std::int64_t{width} * height;
        qnjni::checkLength(env, QN_HERE, internal, "out", out, n);
        if (n == 0) return;
        jintArrayRH pinned(env, out, nullptr, 0);
        jint* dst = pinned.get();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                dst[std::int64_t{y} * width + x] = static_cast<jint>(source.getPixelA8R8G8B8(x, y));
    });
}

JNIEXPORT jint JNICALL QN_IMAGE(getARGB2)(JNIEnv* env, jclass, jobject ws, jint x, jint y) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        const qnutil::Image& source = image(env, ws);
        qnjni::checkIndex(QN_HERE, internal, "x", x, source.getWidth());
        qnjni::checkIndex(QN_HERE, internal, "y", y, source.getHeight());
        return static_cast<jint>(source.getPixelA8R8G8B8(x, y));
    });
}

// 0 when the file states no resolution or cannot be read.
JNIEXPORT jint JNICALL QN_IMAGE(getActualImageDPINative)(JNIEnv* env, jclass, jstring path) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jint {
        auto reader = qnutil::ImageReader::create(ustring(env, path));
        if (!reader || !reader->hasDPI()) return 0;
        return static_cast<jint>(reader->getResolution());
    });
}

}  // extern "C"
