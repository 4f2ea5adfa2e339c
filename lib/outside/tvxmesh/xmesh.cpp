// Xmesh of the stand-in extended-mesh library.
#include "xmesh.h"

#include "exception.h"

Xmesh::Xmesh() = default;

Xmesh::~Xmesh() = default;

void Xmesh::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_xmesh_operation", "Xmesh::serializeRaw");
}

void Xmesh::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_xmesh_operation", "Xmesh::deserializeRaw");
}

std::string Xmesh::getClassID() const {
    return "TvXmesh";
}
