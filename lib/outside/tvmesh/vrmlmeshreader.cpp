// VrmlMeshReader, the mesh library's VRML reader over qngeom::VrmlReader.
#include "vrmlmeshreader.h"

#include "meshbuild.h"

// Turns the points and triangles that reader_ holds into one surface mesh. The conversion ignores
// its options, result and run arguments.
VrmlMeshReader::VrmlMeshReader(const std::u16string& path) : reader_(path) {}

VrmlMeshReader::~VrmlMeshReader() = default;

void VrmlMeshReader::convertToMeshes(qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) {
    const Array<double, 2>& points = reader_.getPtCoord();
    const Array<int, 2>& triangles = reader_.getTriangles();
    const std::uint64_t n = points.extent(1), m = triangles.extent(1);
    Mesh::DoubleRows coords(3);
    for (std::size_t d = 0; d < 3; ++d) {
        coords[d].resize(n);
        for (std::uint64_t i = 0; i < n; ++i) coords[d][i] = points(d, i);
    }
    tvmesh::ElementRows tris;
    // Stored by corner, not by triangle: triangle t is nodes[0][t], nodes[1][t], nodes[2][t].
    tris.nodes.assign(3, std::vector<int>(m));
    for (std::uint64_t t = 0; t < m; ++t)
        for (std::size_t k = 0; k < 3; ++k) tris.nodes[k][t] = triangles(k, t);
    // One entity number per triangle; they all share entity 0.
    tris.entities.assign(m, 0);
    setMeshes({tvmesh::surfaceMesh(std::move(coords), {{"tri", &tris}})});
}
