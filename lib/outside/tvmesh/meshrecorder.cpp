// The recorder and the initialiser of the stand-in mesh library.
#include "mesh.h"

#include <mutex>

#include "interpolationmatrix.h"
#include "meshimportassoc.h"
#include "prop.h"
#include "serializable.h"
#include "standinrecorder.h"

namespace {

// Makes the library's serializable objects.
class MeshFactory : public qnbase::SerialFactory {
public:
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any&) override {
        if (classId == "TvMesh") return std::make_shared<Mesh>();
        if (classId == "TvInterpolationMatrix") return std::make_shared<qnmesh::InterpolationMatrix>();
        if (classId == "TvMeshImportAssoc") return std::make_shared<qnmesh::MeshImportAssoc>();
        return nullptr;
    }
};

}  // namespace

::standin::StandInRecorder& qnmesh::standin::recorder() {
    static ::standin::StandInRecorder rec;
    return rec;
}

void qnmesh::initializeMesh() {
    static std::once_flag once;
    std::call_once(once, [] { qnbase::Serializable::addFactory(std::make_shared<MeshFactory>()); });
    // The options of the STL and PLY writers.
    static std::once_flag options;
    std::call_once(options, [] {
        qnbase::Prop::setCheckGlobal("filename", new qnbase::ChkWString());
        qnbase::Prop::setCheckGlobal("stlformat", new qnbase::ChkString("binary", {"binary", "ascii"}, {"Binary", "ASCII"}));
        qnbase::Prop::setCheckGlobal("plyformat", new qnbase::ChkString("binary", {"binary", "ascii"}, {"Binary", "ASCII"}));
    });
}
