// qnmesh::NastranReader and qnmesh::NastranWriter, recorded.
#include "nastranfile.h"

#include "recordedfiles.h"

namespace qnmesh {

// Reader and writer do no Nastran parsing or formatting here: each call is passed to the recorder
// under its own name, and the meshes a conversion yields are those the recorder answers.
NastranReader::NastranReader(const std::u16string& path) {
    tvmesh::recordFile("NastranReader::NastranReader", path);
}

NastranReader::~NastranReader() = default;

// A cancelled run throws inside recordConversion, so setMeshes is not reached.
void NastranReader::convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) {
    setMeshes(tvmesh::recordConversion("NastranReader::convertToMeshes", options, result, run));
}

NastranWriter::NastranWriter(qnbase::Prop& options, const Mesh& mesh) : options_(options), mesh_(mesh) {
    tvmesh::recordFile("NastranWriter::NastranWriter", &options, &mesh);
}

void NastranWriter::write() {
    tvmesh::recordFile("NastranWriter::write", &options_, &mesh_);
}

}  // namespace qnmesh
