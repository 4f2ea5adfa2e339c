// MeshImporter, the base of the mesh library's readers.
#include "meshimporter.h"

#include "mesh.h"

MeshImporter::MeshImporter() = default;

MeshImporter::~MeshImporter() = default;

void MeshImporter::setMeshes(std::vector<std::shared_ptr<Mesh>> meshes) {
    meshes_ = std::move(meshes);
}
