// qnmesh::PlyReader, the mesh library's PLY reader.
#include "plyreader.h"

#include "exception.h"

namespace qnmesh {

PlyReader::PlyReader(const std::u16string&) {
    QN_THROW("Unsupported_mesh_operation", "PlyReader");
}

PlyReader::~PlyReader() = default;

void PlyReader::convertToMeshes(qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) {
    QN_THROW("Unsupported_mesh_operation", "PlyReader::convertToMeshes");
}

}  // namespace qnmesh
