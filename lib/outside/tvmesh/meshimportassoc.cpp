// qnmesh::MeshImportAssoc, the associativity record of an imported mesh.
#include "meshimportassoc.h"

#include "exception.h"

namespace qnmesh {

MeshImportAssoc::MeshImportAssoc() = default;

MeshImportAssoc::MeshImportAssoc(std::string key, int numAssocEntries, bool containsOld, bool lightMigrated)
    : key_(std::move(key)), containsOld_(containsOld), lightMigrated_(lightMigrated), numAssocEntries_(numAssocEntries) {}

MeshImportAssoc::MeshImportAssoc(const MeshImportAssoc& other) = default;

MeshImportAssoc& MeshImportAssoc::operator=(const MeshImportAssoc& other) = default;

MeshImportAssoc::~MeshImportAssoc() = default;

void MeshImportAssoc::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::serializeRaw");
}

void MeshImportAssoc::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::deserializeRaw");
}

std::string MeshImportAssoc::getClassID() const {
    return "TvMeshImportAssoc";
}

bool MeshImportAssoc::containsOld() const {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::containsOld");
}

bool MeshImportAssoc::isLightMigrated() const {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::isLightMigrated");
}

std::string MeshImportAssoc::getKey() const {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::getKey");
}

int MeshImportAssoc::getNumAssocEntries() const {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::getNumAssocEntries");
}

int MeshImportAssoc::getNewAFID() {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::getNewAFID");
}

int MeshImportAssoc::getNewOperationID() {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::getNewOperationID");
}

void MeshImportAssoc::setVersion(int) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::setVersion");
}

void MeshImportAssoc::releaseVersion(int) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::releaseVersion");
}

void MeshImportAssoc::disposeFeature(int, int) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::disposeFeature");
}

int MeshImportAssoc::duplicateFeature(int, int, int) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::duplicateFeature");
}

void MeshImportAssoc::getGeomDim(int, qnbase::Prop&) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::getGeomDim");
}

void MeshImportAssoc::setDeleteMap(int, int, qnbase::Prop&) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::setDeleteMap");
}

void MeshImportAssoc::getGeomSelection(int, Mesh&, std::int64_t, bool, qnbase::Prop&) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::getGeomSelection");
}

int MeshImportAssoc::setGeomSelection(int, int, Mesh&, std::int64_t, qnbase::Prop&) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::setGeomSelection");
}

int MeshImportAssoc::updateAssoc(Mesh&, Mesh&, std::string, int, int, bool) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::updateAssoc");
}

void MeshImportAssoc::updateFinalAssoc(Mesh&, std::int64_t, qnbase::Prop&, qnbase::Prop&) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::updateFinalAssoc");
}

int MeshImportAssoc::migrator(Mesh&, Mesh&, qnbase::Prop&) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::migrator");
}

void MeshImportAssoc::updateOriginIndices(Mesh&, std::int64_t, Mesh&, std::int64_t, int) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::updateOriginIndices");
}

void MeshImportAssoc::mapFinalizedSelectionToCurrent(Mesh&, std::int64_t, Mesh&, std::int64_t, int, const std::vector<int>&, std::vector<int>&) {
    QN_THROW("Unsupported_mesh_operation", "MeshImportAssoc::mapFinalizedSelectionToCurrent");
}

}  // namespace qnmesh
