// Natives of the property-list tests: test checks, a look into a list's entries, boxes of every
// shared kind with counts of their live objects, and values that only native code stores.
#include "com_tavrel_nativejni_util_PropFixtures.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/type_index.hpp>

#include "exception.h"
#include "geom0.h"
#include "interpolationmatrix.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "mesh.h"
#include "mesherrorlog.h"
#include "meshjni.h"
#include "postdata.h"
#include "prop.h"
#include "qnjstring.h"
#include "renderdrawgeom.h"
#include "solution.h"
#include "sparse.h"
#include "wsbox.h"
#include "xmesh.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

using qnbase::Prop;

// A 2-D point geometry, enough for a list that only holds it.
class PlaneGeom : public Geom0 {
public:
    PlaneGeom() : Geom0(0, 1, 0.0) {}
    int getSdim() const override { return 2; }
};

// Every object makeBox made, by kind.
std::map<std::string, std::vector<std::weak_ptr<void>>> made;

template <class Family, class T>
void boxOf(JNIEnv* env, jobject p, const std::string& kind, bool empty, std::shared_ptr<T> object) {
    if (empty) object.reset();
    if (object) made[kind].push_back(object);
    qnjni::createWs<Family>(env, p, std::move(object));
}

qnjni::WsBox& rawBox(JNIEnv* env, jobject p) {
    return *static_cast<qnjni::WsBox*>(qnbase::getWsPtr(env, p));
}

// The address of the object a stored shared pointer of a shared kind holds; null for others.
const void* storedObject(const boost::any& v) {
    if (auto* p = boost::any_cast<qnbase::PropPtr>(&v)) return p->get();
    if (auto* p = boost::any_cast<std::shared_ptr<Mesh>>(&v)) return p->get();
    if (auto* p = boost::any_cast<std::shared_ptr<GeomMesh>>(&v)) return p->get();
    if (auto* p = boost::any_cast<std::shared_ptr<Xmesh>>(&v)) return p->get();
    if (auto* p = boost::any_cast<std::shared_ptr<Solution>>(&v)) return p->get();
    if (auto* p = boost::any_cast<std::shared_ptr<PostData>>(&v)) return p->get();
    if (auto* p = boost::any_cast<std::shared_ptr<qnmesh::InterpolationMatrix>>(&v)) return p->get();
    if (auto* p = boost::any_cast<std::shared_ptr<qndatacarrier::RenderDrawGeom>>(&v)) return p->get();
    return nullptr;
}

}  // namespace

#define QN_PROP_FIXTURE(name) Java_com_tavrel_nativejni_util_PropFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_PROP_FIXTURE(registerChecks)(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        Prop::setCheckGlobal("alpha", new qnbase::ChkInt(7));
        Prop::setCheckGlobal("alphabet", new qnbase::ChkString(qnbase::VecStr{"red", "green"}));
        Prop::setCheckGlobal("beta", new qnbase::ChkDouble());
        Prop::setCheckGlobal("delta", new qnbase::ChkAny());
        Prop::setNoCheckGlobal("gamma");
        Prop::setCheckGlobal("multi", new qnbase::ChkInt());
        Prop::appendCheckGlobal("multi", new qnbase::ChkVectorDouble());
    });
}

JNIEXPORT jobjectArray JNICALL QN_PROP_FIXTURE(entryInfo)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        const Prop& list = qnjni::getWs<Prop>(env, ws);
        std::string n;
        qnbase::jStr2CppStr(env, name, n);
        qnbase::VecStr info{"false", "false", ""};
        bool exists = false;
        for (const std::string& k : list.getPropNames()) exists = exists || k == n;
        if (exists) {
            const boost::any& v = list.getAnyUnchecked(n);
            bool checked = true;
            try {
                (void)list.getAny(n);
            } catch (const qnbase::Exception&) {
                checked = false;
            }
            info = {"true", checked ? "true" : "false", boost::typeindex::type_index(v.type()).pretty_name()};
        }
        return toJavaNew(env, info);
    });
}

JNIEXPORT jlong JNICALL QN_PROP_FIXTURE(useCount)(JNIEnv* env, jclass, jobject p) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&]() -> jlong { return rawBox(env, p).object().use_count(); });
}

JNIEXPORT void JNICALL QN_PROP_FIXTURE(makeBox)(JNIEnv* env, jclass, jobject p, jstring kindName, jboolean empty) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        std::string kind;
        qnbase::jStr2CppStr(env, kindName, kind);
        const bool e = empty == JNI_TRUE;
        if (kind == "mesh") {
            boxOf<Mesh>(env, p, kind, e,
                        std::make_shared<Mesh>(2, Mesh::DoubleRows{{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
                                               Mesh::IntRows{{1}}));
        } else if (kind == "xmesh") {
            boxOf<qnbase::Serializable>(env, p, kind, e, std::make_shared<Xmesh>());
        } else if (kind == "solution") {
            boxOf<qnbase::Serializable>(env, p, kind, e, std::make_shared<Solution>("u"));
        } else if (kind == "postdata") {
            boxOf<qnbase::Serializable>(env, p, kind, e, std::make_shared<PostData>());
        } else if (kind == "interpolation") {
            auto m = std::make_shared<qnmesh::InterpolationMatrix>();
            m->rows = {{1.0, 2.0}, {3.0}};
            m->intRows = {{4, 5}};
            boxOf<qnbase::Serializable>(env, p, kind, e, m);
        } else if (kind == "errorlog") {
            boxOf<qnmesh::MeshErrorLog>(env, p, kind, e, std::make_shared<qnmesh::MeshErrorLog>());
        } else if (kind == "geom") {
            boxOf<Geom>(env, p, kind, e, std::make_shared<PlaneGeom>());
        } else if (kind == "render") {
            boxOf<qndatacarrier::RenderDrawGeom>(env, p, kind, e, std::make_shared<qndatacarrier::RenderDraw3D>());
        } else {
            QN_THROW(internal, "unknown kind " + kind);
        }
    });
}

JNIEXPORT jint JNICALL QN_PROP_FIXTURE(live)(JNIEnv* env, jclass, jstring kindName) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jint {
        std::string kind;
        qnbase::jStr2CppStr(env, kindName, kind);
        int n = 0;
        for (const auto& w : made[kind]) n += w.expired() ? 0 : 1;
        return n;
    });
}

JNIEXPORT jlong JNICALL QN_PROP_FIXTURE(checksum)(JNIEnv* env, jclass, jobject p) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jlong {
        const qnjni::WsBox& box = rawBox(env, p);
        if (box.tag() == qnjni::WsFamily<Mesh>::tag) return static_cast<jlong>(qnjni::getWs<Mesh>(env, p).calculateCheckSum());
        return static_cast<jlong>(
            qnjni::getWs<qnbase::Serializable, qnmesh::InterpolationMatrix>(env, p).calculateCheckSum());
    });
}

JNIEXPORT void JNICALL QN_PROP_FIXTURE(storeNative)(JNIEnv* env, jclass, jobject ws, jstring name, jstring kindName) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        Prop& list = qnjni::getWs<Prop>(env, ws);
        std::string n, kind;
        qnbase::jStr2CppStr(env, name, n);
        qnbase::jStr2CppStr(env, kindName, kind);
        auto table = [](int rows, int cols) {
            auto a = std::make_shared<Array<double, 2>>(rows, cols);
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < cols; ++j) (*a)(i, j) = 10.0 * i + j;
            return a;
        };
        if (kind == "arrayInt") {
            auto a = std::make_shared<Array<int, 1>>(3);
            (*a)(0) = 3;
            (*a)(1) = -1;
            (*a)(2) = 4;
            list.set(n, a);
        } else if (kind == "array2D") {
            list.set(n, table(3, 2));
        } else if (kind == "array2D0x0") {
            list.set(n, table(0, 0));
        } else if (kind == "array2D3x0") {
            list.set(n, table(3, 0));
        } else if (kind == "array2DInt") {
            auto a = std::make_shared<Array<int, 2>>(2, 3);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 3; ++j) (*a)(i, j) = 10 * i + j;
            list.set(n, a);
        } else if (kind == "vector2Dbl") {
            list.set(n, qnbase::Vec2Double{{0.5, 1.5}, {}, {-2.0}});
        } else if (kind == "vector2DblEmpty") {
            list.set(n, qnbase::Vec2Double());
        } else if (kind == "vectorWString") {
            list.set(n, qnbase::VecWStr{u"a\U0001F600", u"", u"\u00e9"});
        } else if (kind == "nullMesh") {
            list.set(n, std::shared_ptr<Mesh>());
        } else if (kind == "errorLog") {
            list.set(n, std::make_shared<qnmesh::MeshErrorLog>());
        } else if (kind == "nullArray2D") {
            list.set(n, qnbase::Array2DDoublePtr());
        } else {
            QN_THROW(internal, "unknown kind " + kind);
        }
    });
}

JNIEXPORT void JNICALL QN_PROP_FIXTURE(storeBytes)(JNIEnv* env, jclass, jobject ws, jstring name, jbyteArray bytes) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        Prop& list = qnjni::getWs<Prop>(env, ws);
        std::string n;
        qnbase::jStr2CppStr(env, name, n);
        qnvec::Vector<std::int8_t> b;
        toCpp(env, bytes, b);
        list.set(n, std::string(b.begin(), b.end()));
    });
}

JNIEXPORT jbyteArray JNICALL QN_PROP_FIXTURE(storedBytes)(JNIEnv* env, jclass, jobject ws, jstring name, jint index) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jbyteArray {
        const Prop& list = qnjni::getWs<Prop>(env, ws);
        std::string n;
        qnbase::jStr2CppStr(env, name, n);
        const boost::any& v = list.getAnyUnchecked(n);
        const std::string& s =
            index < 0 ? boost::any_cast<const std::string&>(v) : boost::any_cast<const qnbase::VecStr&>(v).at(index);
        return qnjni::newArrayOf(env, reinterpret_cast<const std::int8_t*>(s.data()), s.size());
    });
}

JNIEXPORT jcharArray JNICALL QN_PROP_FIXTURE(storedUnits)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jcharArray {
        const Prop& list = qnjni::getWs<Prop>(env, ws);
        std::string n;
        qnbase::jStr2CppStr(env, name, n);
        const auto& s = boost::any_cast<const std::u16string&>(list.getAnyUnchecked(n));
        return qnjni::newArrayOf(env, s.data(), s.size());
    });
}

JNIEXPORT jobjectArray JNICALL QN_PROP_FIXTURE(vectorParts)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        const Prop& list = qnjni::getWs<Prop>(env, ws);
        std::string n;
        qnbase::jStr2CppStr(env, name, n);
        const auto& v = boost::any_cast<const Vector&>(list.getAnyUnchecked(n));
        std::vector<Array<double, 1>> parts{v.getdArr()};
        if (!v.isReal()) parts.push_back(v.getdArrImag());
        return toJavaNew(env, parts);
    });
}

JNIEXPORT jboolean JNICALL QN_PROP_FIXTURE(holds)(JNIEnv* env, jclass, jobject ws, jstring name, jint index,
                                                  jobject p) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jboolean {
        const Prop& list = qnjni::getWs<Prop>(env, ws);
        std::string n;
        qnbase::jStr2CppStr(env, name, n);
        const boost::any& v = list.getAnyUnchecked(n);
        const void* stored =
            index < 0 ? storedObject(v) : boost::any_cast<const qnbase::VecProp&>(v).at(index).get();
        return stored != nullptr && stored == rawBox(env, p).object().get() ? JNI_TRUE : JNI_FALSE;
    });
}

}  // extern "C"
