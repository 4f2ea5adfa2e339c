// Java methods of geom StlWriterJNI: STL files written from render data or from meshes by the
// mesh library's STL writer.
#include "com_tavrel_nativejni_geom_StlWriterJNI.h"

#include <memory>
#include <string>
#include <vector>

#include "jniframe.h"
#include "mesh.h"
#include "meshjni.h"
#include "meshwriters.h"
#include "prop.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "renderdrawgeom.h"
#include "wsbox.h"

namespace {

constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

// The names narrowed (units above U+00FF "_"), each byte widened to the unit of its code.
qnvec::Vector<std::u16string> wideNames(JNIEnv* env, jobjectArray names) {
    qnbase::StringVec narrow;
    qnbase::jVStr2CppVStr(env, names, narrow);
    qnvec::Vector<std::u16string> out;
    out.reserve(narrow.size());
    for (const std::string& s : narrow) {
        std::u16string w(s.size(), u'\0');
        for (std::size_t i = 0; i < s.size(); ++i) w[i] = static_cast<unsigned char>(s[i]);
        out.push_back(std::move(w));
    }
    return out;
}

// The objects (a null element: "JNI_exception", an element without work space or with an empty
// box: an empty pointer, refused by the writer), the path, the names, then the options.
template <class Objects>
void write(JNIEnv* env, jstring path, const Objects& objects, jobjectArray names, jobject options) {
    std::u16string p;
    qnbase::jStr2CppWStr(env, path, p);
    const qnvec::Vector<std::u16string> n = wideNames(env, names);
    qnbase::Prop& o = qnjni::getWs<qnbase::Prop>(env, options);
    qnmesh::StlWriter::write(p, objects, n, o);
}

}  // namespace

extern "C" {

// A render-data box holding another carrier than RenderDraw3D: "Internal_error_JNI".
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_StlWriterJNI_writeGeomToStl(JNIEnv* env, jclass, jstring path,
                                                                                  jobjectArray renderData,
                                                                                  jobjectArray names, jobject options) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        std::vector<std::shared_ptr<qndatacarrier::RenderDrawGeom>> data;
        qnbase::toCppSharedPtrVector(env, renderData, data);
        std::vector<std::shared_ptr<qndatacarrier::RenderDraw3D>> objects;
        objects.reserve(data.size());
        for (const auto& d : data) {
            auto o = std::dynamic_pointer_cast<qndatacarrier::RenderDraw3D>(d);
            if (d && !o) qnjni::WsBox::wrongClass("qndatacarrier::RenderDraw3D");
            objects.push_back(std::move(o));
        }
        write(env, path, objects, names, options);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_StlWriterJNI_writeMeshToStl(JNIEnv* env, jclass, jstring path,
                                                                                  jobjectArray meshes,
                                                                                  jobjectArray names, jobject options) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        std::vector<std::shared_ptr<Mesh>> objects;
        qnbase::toCppSharedPtrVector(env, meshes, objects);
        write(env, path, objects, names, options);
    });
}

}  // extern "C"
