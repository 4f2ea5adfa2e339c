// qnmesh::ThreeMFReader and qnmesh::ThreeMFWriter, recorded.
#include "threemffile.h"

#include "exception.h"

namespace qnmesh {

ThreeMFReader::ThreeMFReader() = default;

ThreeMFReader::~ThreeMFReader() = default;

void ThreeMFReader::addBuildItem(int, const std::vector<std::vector<double>>&) {
    QN_THROW("Unsupported_mesh_operation", "ThreeMFReader::addBuildItem");
}

void ThreeMFReader::addComponent(int, int, const std::vector<std::vector<double>>&) {
    QN_THROW("Unsupported_mesh_operation", "ThreeMFReader::addComponent");
}

void ThreeMFReader::addMesh(int, const std::vector<std::vector<double>>&, const std::vector<std::vector<int>>&,
                            const std::vector<int>&) {
    QN_THROW("Unsupported_mesh_operation", "ThreeMFReader::addMesh");
}

void ThreeMFReader::convertToMeshes(qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) {
    QN_THROW("Unsupported_mesh_operation", "ThreeMFReader::convertToMeshes");
}

void ThreeMFWriter::writeMesh(qnbase::Prop&, const std::shared_ptr<Mesh>&) {
    QN_THROW("Unsupported_mesh_operation", "ThreeMFWriter::writeMesh");
}

}  // namespace qnmesh
