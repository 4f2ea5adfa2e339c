// qnmesh::StlWriter and qnmesh::PlyWriter, the mesh library's STL and PLY writers.
#include "meshwriters.h"

#include "exception.h"

namespace qnmesh {

void StlWriter::write(const std::u16string&, const std::vector<std::shared_ptr<qndatacarrier::RenderDraw3D>>&,
                      const qnvec::Vector<std::u16string>&, qnbase::Prop&) {
    QN_THROW("Unsupported_mesh_operation", "StlWriter::write");
}

void StlWriter::write(const std::u16string&, const std::vector<std::shared_ptr<Mesh>>&, const qnvec::Vector<std::u16string>&,
                      qnbase::Prop&) {
    QN_THROW("Unsupported_mesh_operation", "StlWriter::write");
}

PlyWriter::PlyWriter(qnbase::Prop& options, const Mesh& mesh) : options_(options), mesh_(mesh) {}

void PlyWriter::write() {
    QN_THROW("Unsupported_mesh_operation", "PlyWriter::write");
}

}  // namespace qnmesh
