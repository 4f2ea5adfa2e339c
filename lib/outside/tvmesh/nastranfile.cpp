// qnmesh::NastranReader and qnmesh::NastranWriter, recorded.
#include "nastranfile.h"

#include "exception.h"

namespace qnmesh {

NastranReader::NastranReader(const std::u16string&) {}

NastranReader::~NastranReader() = default;

void NastranReader::convertToMeshes(qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) {
    QN_THROW("Unsupported_mesh_operation", "NastranReader::convertToMeshes");
}

NastranWriter::NastranWriter(qnbase::Prop& options, const Mesh& mesh) : options_(options), mesh_(mesh) {}

void NastranWriter::write() {
    QN_THROW("Unsupported_mesh_operation", "NastranWriter::write");
}

}  // namespace qnmesh
