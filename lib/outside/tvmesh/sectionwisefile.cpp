// qnmesh::SectionwiseReader and qnmesh::SectionwiseWriter, recorded.
#include "sectionwisefile.h"

#include "exception.h"

namespace qnmesh {

SectionwiseReader::SectionwiseReader(const std::u16string&) {}

SectionwiseReader::~SectionwiseReader() = default;

void SectionwiseReader::convertToMeshes(qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) {
    QN_THROW("Unsupported_mesh_operation", "SectionwiseReader::convertToMeshes");
}

SectionwiseWriter::SectionwiseWriter(qnbase::Prop& options, std::shared_ptr<Mesh> mesh)
    : options_(options), mesh_(std::move(mesh)) {}

void SectionwiseWriter::write() {
    QN_THROW("Unsupported_mesh_operation", "SectionwiseWriter::write");
}

}  // namespace qnmesh
