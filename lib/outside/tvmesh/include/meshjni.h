// The work-space families of the mesh library's objects that Java holds: meshes and mesh
// error logs (interpolation matrices belong to the qnbase::Serializable family).
#pragma once

#include "wsbox.h"

class Mesh;
namespace qnmesh {
class MeshErrorLog;
}  // namespace qnmesh

QN_WS_FAMILY(Mesh);
QN_WS_FAMILY(qnmesh::MeshErrorLog);

// Mesh file readers are held by their common base, Nastran entries as themselves.
class MeshImporter;
namespace qnmesh {
class NastranEntry;
}  // namespace qnmesh

QN_WS_FAMILY(MeshImporter);
QN_WS_FAMILY(qnmesh::NastranEntry);
