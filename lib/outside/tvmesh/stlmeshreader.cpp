// StlMeshReader, the mesh library's STL reader over qngeom::StlReader.
#include "stlmeshreader.h"

#include "exception.h"

StlMeshReader::StlMeshReader(const std::u16string& path) : reader_(path) {}

StlMeshReader::~StlMeshReader() = default;

void StlMeshReader::convertToMeshes(qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) {
    QN_THROW("Unsupported_mesh_operation", "StlMeshReader::convertToMeshes");
}

void StlMeshReader::getSelectionLabels(std::vector<std::string>& labels) const {
    reader_.getSelectionLabels(labels);
}
