// RenderingMesh3D: the incremental updates that replay virtual sub-operations (ignoring and
// compositing, collapsing and merging) on a copy of a rendering mesh.
#include "renderingmesh3d.h"

#include <string>

#include "exception.h"
#include "tavrelassert.h"

#undef QN_SRC
#define QN_SRC (std::string("renderingmesh3d_virtualsubop"))

namespace qngeom {

namespace {
[[noreturn]] void unsupported(const char* what) { QN_THROW("Unsupported_operation_on_this_type_of_object", what); }
}  // namespace

void RenderingMesh3D::updateForIgnoFacCompDom(const std::vector<int>&, const std::vector<int>&) {
    unsupported("updateForIgnoFacCompDom");
}
void RenderingMesh3D::updateForMergEdgCollFac(const std::vector<int>&, const EntityGroups&, const std::vector<int>&,
                                              const MutableAdjData&) {
    unsupported("updateForMergEdgCollFac");
}
void RenderingMesh3D::updateForIgnoEdgCompFac(const std::vector<int>&, const std::vector<int>&, const EntityGroups&) {
    unsupported("updateForIgnoEdgCompFac");
}
void RenderingMesh3D::updateForIgnoVtxCompEdg(const std::vector<std::vector<EntityChange>>&, const EntityGroups&) {
    unsupported("updateForIgnoVtxCompEdg");
}
void RenderingMesh3D::updateForMergVtxCollEdg(const MergVtxCollEdg&, const std::vector<VertexMerge>&,
                                              const std::vector<int>&, const MutableAdjData&) {
    unsupported("updateForMergVtxCollEdg");
}
std::shared_ptr<EmbeddedFaceRenderingMesh> RenderingMesh3D::renumberFaceEdges(int, const std::vector<int>&) {
    unsupported("renumberFaceEdges");
}
std::shared_ptr<EmbeddedFaceRenderingMesh> RenderingMesh3D::mergeFaceMeshes(const std::vector<std::pair<int, int>>&,
                                                                            const std::vector<int>&) const {
    unsupported("mergeFaceMeshes");
}
void RenderingMesh3D::composeEdgeMeshes(const EntityGroups&) { unsupported("composeEdgeMeshes"); }
void RenderingMesh3D::updateFacesForIgnoredVertices(const std::vector<std::vector<EntityChange>>&, const EntityGroups&) {
    unsupported("updateFacesForIgnoredVertices");
}

}  // namespace qngeom
