// qnmesh::MeshErrorLog of the stand-in mesh library.
#include "mesherrorlog.h"

namespace qnmesh {

MeshErrorLog::MeshErrorLog() = default;

MeshErrorLog::~MeshErrorLog() = default;

}  // namespace qnmesh
