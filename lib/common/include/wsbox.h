// qnjni::WsBox, the work-space box that the peer of every Java CPointer holds, with its typed
// reads and the create, clean-up and share helpers of the Java native methods.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "qnjutil.h"
#include "tvutil_export.h"

namespace qnjni {

// The tag of a family of native objects: FNV-1a (64 bits) of the family's name, so that tags
// made by different libraries compare equal.
constexpr std::uint64_t familyTag(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// A family of native objects that work spaces hold: its base class and every class derived
// from it. Declared once per base with QN_WS_FAMILY at namespace scope, beside the class or
// below; this header declares those of tvutil.
template <class Base>
struct WsFamily;

}  // namespace qnjni

#define QN_WS_FAMILY(Base)                                                  \
    template <>                                                             \
    struct qnjni::WsFamily<Base> {                                          \
        static constexpr std::string_view name = #Base;                     \
        static constexpr std::uint64_t tag = ::qnjni::familyTag(#Base);     \
    }

namespace qnjni {

// What a peer points to: the family's tag and a shared pointer to the object (seen as the
// family's base), possibly empty. Shared work spaces hand out shares of the object; raw peers
// (run information, run logs) use the same box, which then owns its object alone. An empty
// box keeps its family's tag. Boxes are made and freed only through make and free, so that
// tvutil's allocator owns every box whichever library asks for one.
class TVUTIL_API WsBox {
public:
    // A new box; throws std::bad_alloc.
    static WsBox* make(std::uint64_t tag, std::shared_ptr<void> object);
    // Releases the box's share of its object and frees the box; nothing for null.
    static void free(WsBox* box) noexcept;

    std::uint64_t tag() const noexcept { return tag_; }
    const std::shared_ptr<void>& object() const noexcept { return object_; }
    // Replaces the object; the previous one is released.
    void setObject(std::shared_ptr<void> object) noexcept {
        exactType_.store(nullptr, std::memory_order_relaxed);
        object_ = std::move(object);
    }

    // The exact class of the object as a typed read found it (null until one did, and again
    // after setObject): a later read of the same class skips the walk to the object's type.
    const std::type_info* exactType() const noexcept { return exactType_.load(std::memory_order_relaxed); }
    void setExactType(const std::type_info* type) const noexcept { exactType_.store(type, std::memory_order_relaxed); }

    // Throws (wsbox, "Internal_error_JNI") with the detail naming the class expected.
    [[noreturn]] static void wrongClass(const std::string& expected);
    // The readable name of a C++ type, for wrongClass.
    static std::string typeName(const std::type_info& type);

private:
    WsBox(std::uint64_t tag, std::shared_ptr<void> object) noexcept : tag_(tag), object_(std::move(object)) {}
    ~WsBox() = default;

    std::uint64_t tag_;
    std::shared_ptr<void> object_;
    mutable std::atomic<const std::type_info*> exactType_{nullptr};
};

// Frees a box on scope exit unless released (a create whose store failed).
class WsBoxOwner {
public:
    explicit WsBoxOwner(WsBox* box) noexcept : box_(box) {}
    WsBoxOwner(const WsBoxOwner&) = delete;
    WsBoxOwner& operator=(const WsBoxOwner&) = delete;
    ~WsBoxOwner() { WsBox::free(box_); }
    WsBox* get() const noexcept { return box_; }
    WsBox* release() noexcept {
        WsBox* b = box_;
        box_ = nullptr;
        return b;
    }

private:
    WsBox* box_;
};

namespace detail {

// wrongClass naming T, out of line so that the typed reads stay small enough to inline.
template <class T>
[[noreturn, gnu::cold, gnu::noinline]] void wrongClassOf() {
    WsBox::wrongClass(WsBox::typeName(typeid(T)));
}

// box's object as T, T being Family or a class derived from it; null for an empty box, and
// wrongClass for a box of another family or an object of another subclass.
template <class Family, class T>
T* objectAs(const WsBox& box) {
    static_assert(std::is_base_of_v<Family, T>, "T must belong to the family");
    if (box.tag() != WsFamily<Family>::tag) [[unlikely]]
        wrongClassOf<T>();
    auto* base = static_cast<Family*>(box.object().get());
    if constexpr (std::is_same_v<Family, T>) {
        return base;
    } else {
        if (!base) return nullptr;
        if (box.exactType() == &typeid(T)) return static_cast<T*>(base);
        // An object of exactly the class asked for needs no walk of the class graph.
        if (typeid(*base) == typeid(T)) {
            box.setExactType(&typeid(T));
            return static_cast<T*>(base);
        }
        T* t = dynamic_cast<T*>(base);
        if (!t) wrongClassOf<T>();
        return t;
    }
}

}  // namespace detail

// The box of obj, of family Family. Throws "Internal_error_JNI" (qnjutil) for a null obj or a
// peer of 0, and (wsbox) for a box of another family.
template <class Family>
WsBox& getWsBox(JNIEnv* env, jobject obj) {
    auto* box = static_cast<WsBox*>(qnbase::getWsPtr(env, obj));
    // The family's declared name, so that a library that only sees the family's header (no
    // type information of its own) can hold boxes of it.
    if (box->tag() != WsFamily<Family>::tag) [[unlikely]]
        WsBox::wrongClass(std::string(WsFamily<Family>::name));
    return *box;
}

// The object of obj's box as T (Family or a subclass), without taking a share. Throws
// "Internal_error_JNI" for a null obj, a peer of 0, an empty box, or a box of another family
// or subclass (detail: the class expected).
template <class Family, class T = Family>
T& getWs(JNIEnv* env, jobject obj) {
    T* t = detail::objectAs<Family, T>(*static_cast<WsBox*>(qnbase::getWsPtr(env, obj)));
    if (!t) [[unlikely]]
        detail::wrongClassOf<T>();
    return *t;
}

// A share of the object of obj's box as T; empty for an empty box. Throws as getWs, an empty
// box excepted.
template <class Family, class T = Family>
std::shared_ptr<T> getWsShared(JNIEnv* env, jobject obj) {
    const WsBox& box = *static_cast<WsBox*>(qnbase::getWsPtr(env, obj));
    T* t = detail::objectAs<Family, T>(box);
    return std::shared_ptr<T>(box.object(), t);
}

// A share of the object of obj's box as T, which must be there: throws as getWs.
template <class Family, class T = Family>
std::shared_ptr<T> getWsObject(JNIEnv* env, jobject obj) {
    std::shared_ptr<T> t = getWsShared<Family, T>(env, obj);
    if (!t) [[unlikely]]
        detail::wrongClassOf<T>();
    return t;
}

// As getWsShared, but a null obj or a peer of 0 gives an empty pointer.
template <class Family, class T = Family>
std::shared_ptr<T> getWsSharedOrNull(JNIEnv* env, jobject obj) {
    auto* box = static_cast<WsBox*>(qnbase::getWsPtrOrNull(env, obj));
    if (!box) return nullptr;
    T* t = detail::objectAs<Family, T>(*box);
    return std::shared_ptr<T>(box->object(), t);
}

// As getWs, but a null obj or a peer of 0 gives null.
template <class Family, class T = Family>
T* getWsOrNull(JNIEnv* env, jobject obj) {
    auto* box = static_cast<WsBox*>(qnbase::getWsPtrOrNull(env, obj));
    return box ? detail::objectAs<Family, T>(*box) : nullptr;
}

// A new box of family Family holding object (possibly empty), stored in target's peer. When
// the store fails (a null target, a peer already set: "Internal_error_JNI"), the box and with
// it this share of the object are released and target keeps its peer.
template <class Family, class T>
void createWs(JNIEnv* env, jobject target, std::shared_ptr<T> object) {
    static_assert(std::is_base_of_v<Family, T>, "T must belong to the family");
    WsBoxOwner box(WsBox::make(WsFamily<Family>::tag, std::static_pointer_cast<Family>(std::move(object))));
    qnbase::setWsPtr(env, target, box.get());
    box.release();
}

// Frees obj's box, whatever its family (releasing its share of the object), then sets peer
// to 0; a peer of 0 is only written 0 again. Throws "Internal_error_JNI" for a null obj.
inline void cleanupWs(JNIEnv* env, jobject obj) {
    WsBox::free(static_cast<WsBox*>(qnbase::getWsPtrOrNull(env, obj)));
    qnbase::setNullWsPtr(env, obj);
}

// to's box takes a share of from's object and releases what it held (initProxy(a, b) is
// shareWs(a, b), updateFromProxy(a, b) is shareWs(b, a)). Both must hold boxes of the family.
template <class Family>
void shareWs(JNIEnv* env, jobject from, jobject to) {
    WsBox& source = getWsBox<Family>(env, from);
    WsBox& target = getWsBox<Family>(env, to);
    target.setObject(source.object());
}

// obj's box (of the family) takes object, releasing what it held.
template <class Family, class T>
void assignWs(JNIEnv* env, jobject obj, std::shared_ptr<T> object) {
    static_assert(std::is_base_of_v<Family, T>, "T must belong to the family");
    getWsBox<Family>(env, obj).setObject(std::static_pointer_cast<Family>(std::move(object)));
}

}  // namespace qnjni

// The families of tvutil's classes.
namespace qnbase {
class Serializable;
class FileHandler;
class Prop;
}  // namespace qnbase
namespace qnutil {
class Image;
class RunInfo;
class RunLog;
class DrawEditManagerUpdateData;
class FreeDrawEditGenericRep;
}  // namespace qnutil
namespace qnthread {
class Thread;
}  // namespace qnthread
class BlockSerialization;
class BlockDeserialization;
class Serialization;
class Deserialization;

QN_WS_FAMILY(qnbase::Serializable);
QN_WS_FAMILY(qnbase::FileHandler);
QN_WS_FAMILY(qnbase::Prop);
QN_WS_FAMILY(qnutil::Image);
QN_WS_FAMILY(qnutil::RunInfo);
QN_WS_FAMILY(qnutil::RunLog);
// Every kind of sketch update record is one family; readers take the kind they need.
QN_WS_FAMILY(qnutil::DrawEditManagerUpdateData);
QN_WS_FAMILY(qnutil::FreeDrawEditGenericRep);
QN_WS_FAMILY(qnthread::Thread);
QN_WS_FAMILY(BlockSerialization);
QN_WS_FAMILY(BlockDeserialization);
QN_WS_FAMILY(Serialization);
QN_WS_FAMILY(Deserialization);

// The families of the geometry library (geometries; manifolds, the boxes of Java curve and
// surface objects) and of the data-carrier library's render data.
class Geom;
class GeomMfd;
class DrawEditManagerState;
namespace qndatacarrier {
class RenderDrawGeom;
}  // namespace qndatacarrier
namespace qngeom {
class DxfReader;
class GeomMeshImport;
class AutomaticVirtualProcess;
}  // namespace qngeom

QN_WS_FAMILY(Geom);
QN_WS_FAMILY(GeomMfd);
QN_WS_FAMILY(qndatacarrier::RenderDrawGeom);
// The readers of geometry files (DXF; STL and VRML through their common base), the automatic
// detail-removal process and the client-side sketch state.
QN_WS_FAMILY(qngeom::DxfReader);
QN_WS_FAMILY(qngeom::GeomMeshImport);
QN_WS_FAMILY(qngeom::AutomaticVirtualProcess);
QN_WS_FAMILY(DrawEditManagerState);
