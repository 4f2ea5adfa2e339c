// MeshImporter, the common base of the outside mesh library's file readers (stand-in).
#pragma once

#include <memory>
#include <vector>

#include "tvmesh_export.h"

class Mesh;
namespace qnbase {
class Prop;
}  // namespace qnbase
namespace qnutil {
class RunInfo;
}  // namespace qnutil

// A reader that converts what it was opened on into meshes. The meshes are shared: the reader
// keeps its shares and hands out further ones. Default visibility: readers are held in work
// spaces by this base and cast to their class in other libraries.
class TVMESH_API MeshImporter {
public:
    MeshImporter();
    MeshImporter(const MeshImporter&) = delete;
    MeshImporter& operator=(const MeshImporter&) = delete;
    virtual ~MeshImporter();

    // Converts into meshes, replacing those of an earlier conversion; the first list holds the
    // options, the second receives what the reader reports. Keys: the reader's.
    virtual void convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) = 0;
    // The meshes of the last conversion in a stable order; empty before one.
    const std::vector<std::shared_ptr<Mesh>>& getMeshes() const { return meshes_; }

protected:
    void setMeshes(std::vector<std::shared_ptr<Mesh>> meshes);

private:
    std::vector<std::shared_ptr<Mesh>> meshes_;
};
