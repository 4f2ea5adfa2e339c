// Natives of the mesh file tests: an error log of two errors and two warnings put into a
// property list, the same exception thrown through the frame, an interpolation matrix of three
// double and three integer rows, Nastran entries given to a reader, and scripted conversions.
#include "com_tavrel_nativejni_mesh_MeshFileFixtures.h"

#include <memory>
#include <string>
#include <vector>

#include "interpolationmatrix.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "mesh.h"
#include "mesherrorlog.h"
#include "meshfixtures.h"
#include "meshimporter.h"
#include "meshjni.h"
#include "nastranentry.h"
#include "nastranfile.h"
#include "prop.h"
#include "qnjstring.h"
#include "serializable.h"
#include "standinrecorder.h"
#include "wsbox.h"

namespace {

template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

// Three levels (level 0 the newest), details and parameters, one of them not ASCII.
qnbase::Exception threeLevels() {
    qnbase::Exception e("meshops", 42, "Mesh_failed", "Face", 7);
    e.add("mesher", 108, "Boundary_layer_failed", "near the inlet");
    e.add("meshjni", 9, "Internal_error_mesh_processing", "Edge", std::string("e\xe9"));
    return e;
}

std::shared_ptr<qnmesh::MeshErrorLog> logFixture() {
    auto log = std::make_shared<qnmesh::MeshErrorLog>();
    log->addError(threeLevels());
    log->addError(qnbase::Exception("meshgeom", 3, "Invalid_mesh"));
    log->addWarning({{"Skewed_elements", "skew", 2, 11}, {"Low_quality", "qual", 3, 0}});
    log->addWarning({{"Small_edge", "edge", 1, 4}});
    return log;
}

std::shared_ptr<Mesh> fixture(const std::string& name) {
    if (name == "square") return meshfixtures::unitSquare(false);
    if (name == "cube") return meshfixtures::unitCube();
    if (name == "band") return meshfixtures::cylinderBand();
    QN_THROW("Internal_error_test", "no fixture " + name);
}

}  // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_mesh_MeshFileFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(putErrorLog)(JNIEnv* env, jclass, jobject list, jstring name) {
    body(env, [&] { qnjni::getWs<qnbase::Prop>(env, list).set(qnbase::jStr2CppStr(env, name), logFixture()); });
}

JNIEXPORT void JNICALL QN_FIX(throwLoggedError)(JNIEnv* env, jclass) {
    body(env, [&] { throw threeLevels(); });
}

// Rows {1, 2, 3}, {4.5}, {} and integer rows {7, 8}, {}, {9, 10, 11}.
JNIEXPORT void JNICALL QN_FIX(fillMatrix)(JNIEnv* env, jclass, jobject matrix) {
    body(env, [&] {
        auto& m = qnjni::getWs<qnbase::Serializable, qnmesh::InterpolationMatrix>(env, matrix);
        m.rows = {{1.0, 2.0, 3.0}, {4.5}, {}};
        m.intRows = {{7, 8}, {}, {9, 10, 11}};
    });
}

// Entry i: id 100 + i, tag "SET<i>", dimension 2, entities {i, i + 1}, and the properties
// ("PID", 5 + i), ("THICK", 0.25), ("NAME", "shell"), ("COEF", {1.5, -2}), ("EMPTY", {}).
JNIEXPORT void JNICALL QN_FIX(addNastranEntries)(JNIEnv* env, jclass, jobject reader, jint n) {
    body(env, [&] {
        auto& r = qnjni::getWs<MeshImporter, qnmesh::NastranReader>(env, reader);
        for (int i = 0; i < n; ++i) {
            auto e = std::make_shared<qnmesh::NastranEntry>(100 + i, "SET" + std::to_string(i), 2,
                                                            std::vector<int>{i, i + 1});
            e->addProperty("PID", 5 + i);
            e->addProperty("THICK", 0.25);
            e->addProperty("NAME", std::string("shell"));
            e->addProperty("COEF", std::vector<double>{1.5, -2.0});
            e->addProperty("EMPTY", std::vector<double>{});
            r.entries.push_back(std::move(e));
        }
    });
}

// The next conversion of op answers the named fixture meshes.
JNIEXPORT void JNICALL QN_FIX(scriptMeshes)(JNIEnv* env, jclass, jstring op, jobjectArray names) {
    body(env, [&] {
        std::vector<std::shared_ptr<Mesh>> meshes;
        for (const std::string& n : qnbase::jVStr2CppVStr(env, names)) meshes.push_back(fixture(n));
        qnmesh::standin::recorder().script(qnbase::jStr2CppStr(env, op), meshes);
    });
}

// "meshfileany" (any value) and "meshfileids" (a vector of int, default {6}), registered once.
JNIEXPORT void JNICALL QN_FIX(registerNames)(JNIEnv* env, jclass) {
    body(env, [&] {
        static const bool once = [] {
            qnbase::Prop::setCheckGlobal("meshfileany", new qnbase::ChkAny());
            qnbase::Prop::setCheckGlobal("meshfileids", new qnbase::ChkVectorInt(6));
            return true;
        }();
        (void)once;
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptSelection)(JNIEnv* env, jclass, jintArray selection) {
    body(env, [&] {
        std::vector<int> v;
        toCpp(env, selection, v);
        qnmesh::standin::recorder().script("MeshImportAssoc::mapFinalizedSelectionToCurrent", v);
    });
}

}  // extern "C"
