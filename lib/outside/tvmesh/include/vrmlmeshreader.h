// VrmlMeshReader, the mesh library's reader of VRML files (stand-in).
#pragma once

#include <string>

#include "meshimporter.h"
#include "vrmlreader.h"

// Reads a VRML file on construction through qngeom::VrmlReader (its failures and keys).
// convertToMeshes makes one 3-D mesh of "tri" elements, all of entity 0. One thread at a time.
class TVMESH_API VrmlMeshReader : public MeshImporter {
public:
    explicit VrmlMeshReader(const std::u16string& path);
    ~VrmlMeshReader() override;

    void convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) override;

private:
    qngeom::VrmlReader reader_;
};
