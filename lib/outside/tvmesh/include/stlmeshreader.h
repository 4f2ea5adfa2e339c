// StlMeshReader, the mesh library's reader of stereolithography (STL) files (stand-in).
#pragma once

#include <string>
#include <vector>

#include "meshimporter.h"
#include "stlreader.h"

// Reads an STL file on construction through qngeom::StlReader (its failures and keys, file
// "stlreader"). convertToMeshes welds and repairs with the options' "stltolabs" and "stltolrel"
// (the tolerances used go to the result list) and makes one 3-D mesh of "tri" elements whose
// entity is the index of the triangle's solid. One thread at a time.
class TVMESH_API StlMeshReader : public MeshImporter {
public:
    explicit StlMeshReader(const std::u16string& path);
    ~StlMeshReader() override;

    void convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) override;
    // The solid names in file order ("unnamed" for a binary file), replacing labels' content.
    void getSelectionLabels(std::vector<std::string>& labels) const;

private:
    qngeom::StlReader reader_;
};
