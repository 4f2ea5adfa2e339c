// VrmlMeshReader, the mesh library's VRML reader over qngeom::VrmlReader.
#include "vrmlmeshreader.h"

#include "exception.h"

VrmlMeshReader::VrmlMeshReader(const std::u16string& path) : reader_(path) {}

VrmlMeshReader::~VrmlMeshReader() = default;

void VrmlMeshReader::convertToMeshes(qnbase::Prop&, qnbase::Prop&, qnutil::RunInfo&) {
    QN_THROW("Unsupported_mesh_operation", "VrmlMeshReader::convertToMeshes");
}
