// qnmesh::NastranReader and qnmesh::NastranWriter, the mesh library's Nastran files (stand-in,
// recorded).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "meshimporter.h"
#include "nastranentry.h"

namespace qnmesh {

// Recorded: the constructor and convertToMeshes record their calls in
// qnmesh::standin::recorder() as "NastranReader::NastranReader" (the path) and
// "NastranReader::convertToMeshes" (the two lists and the run information; "<CANCEL>" when the
// run is cancelled at entry or in the call's latch); convertToMeshes answers the scripted
// std::vector<std::shared_ptr<Mesh>> (none by default). entries is filled by whoever scripts
// the reader (a test's hook); the Java side reads it directly and shares the entries.
class TVMESH_API NastranReader : public MeshImporter {
public:
    explicit NastranReader(const std::u16string& path);
    ~NastranReader() override;

    void convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) override;

    std::vector<std::shared_ptr<NastranEntry>> entries;
};

// Recorded: "NastranWriter::NastranWriter" and "NastranWriter::write", each with the options and
// the mesh.
class TVMESH_API NastranWriter {
public:
    NastranWriter(qnbase::Prop& options, const Mesh& mesh);
    void write();

private:
    qnbase::Prop& options_;
    const Mesh& mesh_;
};

}  // namespace qnmesh
