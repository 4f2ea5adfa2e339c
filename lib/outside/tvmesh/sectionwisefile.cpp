// qnmesh::SectionwiseReader and qnmesh::SectionwiseWriter, recorded.
#include "sectionwisefile.h"

#include "recordedfiles.h"

namespace qnmesh {

// Hands its calls to the tvmesh recording functions and parses nothing itself. A conversion passes
// whatever recordConversion returns straight to setMeshes.
SectionwiseReader::SectionwiseReader(const std::u16string& path) {
    tvmesh::recordFile("SectionwiseReader::SectionwiseReader", path);
}

SectionwiseReader::~SectionwiseReader() = default;

void SectionwiseReader::convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) {
    setMeshes(tvmesh::recordConversion("SectionwiseReader::convertToMeshes", options, result, run));
}

SectionwiseWriter::SectionwiseWriter(qnbase::Prop& options, std::shared_ptr<Mesh> mesh)
    : options_(options), mesh_(std::move(mesh)) {
    // The parameter mesh has been moved from in the initialiser list, so the record has to take
    // mesh_.
    tvmesh::recordFile("SectionwiseWriter::SectionwiseWriter", &options, mesh_);
}

void SectionwiseWriter::write() {
    tvmesh::recordFile("SectionwiseWriter::write", &options_, mesh_);
}

}  // namespace qnmesh
