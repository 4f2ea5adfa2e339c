// Building the surface meshes of the mesh library's readers from per-node rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mesh.h"

namespace tvmesh {

// Per-node rows of one element type (row k: node k of every element) and one entity per element.
struct ElementRows {
    std::vector<std::vector<int>> nodes;
    std::vector<int> entities;
};

// A 3-D mesh of the three coordinate rows with the elements of the given types (empty rows
// skipped); the node indices must name existing vertices.
inline std::shared_ptr<Mesh> surfaceMesh(Mesh::DoubleRows coords,
                                         std::vector<std::pair<std::string, ElementRows*>> types) {
    auto mesh = std::make_shared<Mesh>(3, std::move(coords), Mesh::IntRows());
    for (auto& [name, rows] : types) {
        if (rows->entities.empty()) continue;
        std::vector<JArray<int>> views;
        views.reserve(rows->nodes.size());
        for (auto& r : rows->nodes) views.emplace_back(r.data(), static_cast<std::int64_t>(r.size()), "nodes");
        mesh->setElemBlk(name, 0, JArray<JArray<int>>(views.data(), static_cast<std::int64_t>(views.size())));
        mesh->setElemEntityBlk(name, 0,
                               JArray<int>(rows->entities.data(), static_cast<std::int64_t>(rows->entities.size())));
    }
    return mesh;
}

}  // namespace tvmesh
