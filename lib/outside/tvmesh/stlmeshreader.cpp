// StlMeshReader, the mesh library's STL reader over qngeom::StlReader.
#include "stlmeshreader.h"

#include "array.h"
#include "meshbuild.h"
#include "prop.h"
#include "runinfo.h"

// Turns the triangles of an STL file into one surface mesh. Parsing is left to reader_;
// convertToMeshes rearranges its points and triangles into the rows that surfaceMesh takes.
StlMeshReader::StlMeshReader(const std::u16string& path) : reader_(path) {}

StlMeshReader::~StlMeshReader() = default;

void StlMeshReader::convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) {
    Array<double, 2> points;
    reader_.convertToMeshData(options, result, run, points);
    const std::uint64_t n = points.extent(1);
    // One row per axis: point i ends up as coords[0][i], coords[1][i], coords[2][i].
    Mesh::DoubleRows coords(3);
    for (std::size_t d = 0; d < 3; ++d) {
        coords[d].resize(n);
        for (std::uint64_t i = 0; i < n; ++i) coords[d][i] = points(d, i);
    }
    const auto& tri = reader_.getElemTri();
    const auto& dom = reader_.getDomTri();
    tvmesh::ElementRows tris;
    // Without exactly three corner rows tris stays empty, and the mesh is still built from the
    // points alone.
    if (tri.size() == 3) {
        for (const auto& row : tri) tris.nodes.emplace_back(row.begin(), row.end());
        tris.entities.assign(dom.begin(), dom.end());
    }
    setMeshes({tvmesh::surfaceMesh(std::move(coords), {{"tri", &tris}})});
}

void StlMeshReader::getSelectionLabels(std::vector<std::string>& labels) const {
    reader_.getSelectionLabels(labels);
}
