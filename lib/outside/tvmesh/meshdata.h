// The private parts of Mesh shared by the mesh library's sources: a type's table and the caches.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "domadj.h"
#include "edgepolygon.h"
#include "mesh.h"

struct Mesh::TypeTable {
    BMType type;
    // Per element its getNumNodes() vertex indices.
    IntVec nodes;
    // Per element 1 when incomplete.
    IntVec incomplete;
};

struct Mesh::Cache {
    std::mutex mutex;
    std::shared_ptr<qngeom::DomAdj> domAdj;
    std::vector<std::shared_ptr<EdgePolygon>> polygons;
    bool polygonsMade = false;
    int conComp = -1;
};

