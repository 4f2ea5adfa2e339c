// qnmesh::PlyReader, the mesh library's reader of polygon (PLY) files (stand-in).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshimporter.h"

namespace qnmesh {

// Reads a PLY file whole on construction: "ply", the formats ascii, binary_little_endian and
// binary_big_endian 1.0, "comment" and "obj_info" lines (other unknown header lines are
// skipped), the scalar types char ... double and their int8 ... float64 names. Of the
// elements it keeps "vertex" (x, y, z; other properties skipped) and "face" (the
// "vertex_indices" or "vertex_index" list); other elements are skipped by their declared
// layout. convertToMeshes makes one 3-D mesh of entity 0: faces of 3 corners "tri", of 4
// "quad" (corners in tensor order), of more a fan of "tri" from corner 0.
//
// Limits, checked before anything is allocated: a header of at most 64 KiB and 1,000 lines,
// element counts that the bytes left can hold (one byte per ASCII value, the record size in
// binary), list counts up to 1,000, indices inside the vertices, values inside their type and
// finite coordinates. Failures (file "plyreader"): "Cannot_open_file" (detail: the path),
// "Error_parsing_file" (detail: what and where). One thread at a time.
class TVMESH_API PlyReader : public MeshImporter {
public:
    explicit PlyReader(const std::u16string& path);
    ~PlyReader() override;

    void convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) override;

private:
    // x, y, z per vertex; the corners of face f are corners_[faceStart_[f]] up to
    // corners_[faceStart_[f + 1]].
    std::vector<double> coords_;
    std::vector<std::int64_t> faceStart_;
    std::vector<int> corners_;
};

}  // namespace qnmesh
