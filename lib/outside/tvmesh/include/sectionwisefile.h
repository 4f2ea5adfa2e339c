// qnmesh::SectionwiseReader and qnmesh::SectionwiseWriter, the mesh library's own sectionwise
// mesh files (stand-in, recorded).
#pragma once

#include <memory>
#include <string>

#include "meshimporter.h"

namespace qnmesh {

// Recorded as NastranReader ("SectionwiseReader::SectionwiseReader",
// "SectionwiseReader::convertToMeshes"): convertToMeshes answers the scripted
// std::vector<std::shared_ptr<Mesh>> (none by default).
class TVMESH_API SectionwiseReader : public MeshImporter {
public:
    explicit SectionwiseReader(const std::u16string& path);
    ~SectionwiseReader() override;

    void convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) override;
};

// Recorded ("SectionwiseWriter::SectionwiseWriter", "SectionwiseWriter::write", each with the
// options and the mesh); holds a share of the mesh until it ends.
class TVMESH_API SectionwiseWriter {
public:
    SectionwiseWriter(qnbase::Prop& options, std::shared_ptr<Mesh> mesh);
    void write();

private:
    qnbase::Prop& options_;
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace qnmesh
