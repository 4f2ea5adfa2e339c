// qnmesh::ThreeMFReader and qnmesh::ThreeMFWriter, recorded.
#include "threemffile.h"

#include "recordedfiles.h"

namespace qnmesh {

// Logs the building and writing calls of a 3MF file under their own names. The add methods leave
// no trace in the reader's members, so the meshes of a conversion come only from what
// recordConversion returns.
ThreeMFReader::ThreeMFReader() {
    tvmesh::recordFile("ThreeMFReader::ThreeMFReader");
}

ThreeMFReader::~ThreeMFReader() = default;

void ThreeMFReader::addBuildItem(int object, const std::vector<std::vector<double>>& transform) {
    tvmesh::recordFile("ThreeMFReader::addBuildItem", object, transform);
}

void ThreeMFReader::addComponent(int object, int component, const std::vector<std::vector<double>>& transform) {
    tvmesh::recordFile("ThreeMFReader::addComponent", object, component, transform);
}

// The vectors go to the record as given; their sizes and the indices in triangles are not checked
// here.
void ThreeMFReader::addMesh(int object, const std::vector<std::vector<double>>& vertices,
                            const std::vector<std::vector<int>>& triangles, const std::vector<int>& properties) {
    tvmesh::recordFile("ThreeMFReader::addMesh", object, vertices, triangles, properties);
}

void ThreeMFReader::convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) {
    setMeshes(tvmesh::recordConversion("ThreeMFReader::convertToMeshes", options, result, run));
}

// The mesh arrives with the call, so one writer can take several meshes in turn.
void ThreeMFWriter::writeMesh(qnbase::Prop& options, const std::shared_ptr<Mesh>& mesh) {
    tvmesh::recordFile("ThreeMFWriter::writeMesh", &options, mesh);
}

}  // namespace qnmesh
