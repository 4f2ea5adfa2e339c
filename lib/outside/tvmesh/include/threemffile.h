// qnmesh::ThreeMFReader and qnmesh::ThreeMFWriter, the mesh library's 3MF files (stand-in,
// recorded).
#pragma once

#include <memory>
#include <vector>

#include "meshimporter.h"

namespace qnmesh {

// Filled piece by piece (build items, components, meshes) and then converted. Recorded as
// "ThreeMFReader::" and the method's name: each feeder with its integers and rows,
// convertToMeshes as NastranReader's, answering the scripted
// std::vector<std::shared_ptr<Mesh>> (none by default).
class TVMESH_API ThreeMFReader : public MeshImporter {
public:
    ThreeMFReader();
    ~ThreeMFReader() override;

    void addBuildItem(int object, const std::vector<std::vector<double>>& transform);
    void addComponent(int object, int component, const std::vector<std::vector<double>>& transform);
    void addMesh(int object, const std::vector<std::vector<double>>& vertices, const std::vector<std::vector<int>>& triangles,
                 const std::vector<int>& properties);

    void convertToMeshes(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& run) override;
};

// Recorded as "ThreeMFWriter::writeMesh" with the options and the mesh.
class TVMESH_API ThreeMFWriter {
public:
    static void writeMesh(qnbase::Prop& options, const std::shared_ptr<Mesh>& mesh);
};

}  // namespace qnmesh
