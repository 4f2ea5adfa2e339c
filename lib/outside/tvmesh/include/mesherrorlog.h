// qnmesh::MeshErrorLog, the error log of the outside mesh library's operations (stand-in).
#pragma once

#include <string>

#include "qnvecalloc.h"
#include "tvmesh_export.h"

namespace qnmesh {

// The errors and warnings that a mesh operation reports; empty until operations fill them.
class TVMESH_API MeshErrorLog {
public:
    MeshErrorLog();
    ~MeshErrorLog();

private:
    qnvec::Vector<std::string> errors_;
    qnvec::Vector<std::string> warnings_;
};

}  // namespace qnmesh
