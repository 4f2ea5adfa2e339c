// qnmesh::MeshImportAssoc, the associativity record of an imported mesh.
#include "meshimportassoc.h"

#include <limits>

#include "exception.h"
#include "mesh.h"
#include "meshrecordio.h"
#include "prop.h"
#include "standinrecorder.h"

namespace qnmesh {

namespace {

constexpr int kRecordVersion = 1;

::standin::StandInRecorder& rec() {
    static ::standin::StandInRecorder& r = qnmesh::standin::recorder();
    return r;
}

template <class... A>
void record(const char* op, const A&... args) {
    if (!rec().quiet()) rec().call(op, false, false, args...);
}

// The scripted list replaces out; without one out stays.
void scriptedList(const char* op, qnbase::Prop& out) {
    const auto scripted = rec().result<std::shared_ptr<qnbase::Prop>>(op, nullptr);
    if (scripted) out = qnbase::Prop(*scripted);
}

int nextId(int& counter, const char* what) {
    if (counter == std::numeric_limits<int>::max())
        QN_THROW("Internal_error_mesh_processing", std::string(what) + " numbers exhausted");
    return ++counter;
}

}  // namespace

MeshImportAssoc::MeshImportAssoc() = default;

MeshImportAssoc::MeshImportAssoc(std::string key, int numAssocEntries, bool containsOld, bool lightMigrated)
    : key_(std::move(key)), containsOld_(containsOld), lightMigrated_(lightMigrated), numAssocEntries_(numAssocEntries) {}

MeshImportAssoc::MeshImportAssoc(const MeshImportAssoc& other) = default;

MeshImportAssoc& MeshImportAssoc::operator=(const MeshImportAssoc& other) = default;

MeshImportAssoc::~MeshImportAssoc() = default;

void MeshImportAssoc::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    os << kRecordVersion << key_ << featureCounter_ << operationCounter_ << containsOld_ << lightMigrated_
       << numAssocEntries_;
    os << static_cast<int>(versions_.size());
    for (int v : versions_) os << v;
}

void MeshImportAssoc::deserializeRaw(ISerialStream& is) {
    tvmesh::readVersion(is, kRecordVersion, "TvMeshImportAssoc");
    MeshImportAssoc r;
    is >> r.key_ >> r.featureCounter_ >> r.operationCounter_ >> r.containsOld_ >> r.lightMigrated_ >> r.numAssocEntries_;
    auto inconsistent = [](const std::string& detail) {
        QN_THROW("Internal_geometry_error", "TvMeshImportAssoc: " + detail);
    };
    if (r.featureCounter_ < 0) inconsistent("feature counter " + std::to_string(r.featureCounter_));
    if (r.operationCounter_ < 0) inconsistent("operation counter " + std::to_string(r.operationCounter_));
    if (r.numAssocEntries_ < 0) inconsistent("entry count " + std::to_string(r.numAssocEntries_));
    const int n = tvmesh::readCount(is, 4);
    for (int i = 0; i < n; ++i) {
        int v = 0;
        is >> v;
        if (!r.versions_.insert(v).second) inconsistent("version " + std::to_string(v) + " twice");
    }
    *this = std::move(r);
}

std::string MeshImportAssoc::getClassID() const {
    return "TvMeshImportAssoc";
}

bool MeshImportAssoc::containsOld() const {
    record("MeshImportAssoc::containsOld");
    return containsOld_;
}

bool MeshImportAssoc::isLightMigrated() const {
    record("MeshImportAssoc::isLightMigrated");
    return lightMigrated_;
}

std::string MeshImportAssoc::getKey() const {
    record("MeshImportAssoc::getKey");
    return key_;
}

int MeshImportAssoc::getNumAssocEntries() const {
    record("MeshImportAssoc::getNumAssocEntries");
    return numAssocEntries_;
}

int MeshImportAssoc::getNewAFID() {
    record("MeshImportAssoc::getNewAFID");
    return nextId(featureCounter_, "feature");
}

int MeshImportAssoc::getNewOperationID() {
    record("MeshImportAssoc::getNewOperationID");
    return nextId(operationCounter_, "operation");
}

void MeshImportAssoc::setVersion(int version) {
    record("MeshImportAssoc::setVersion", version);
    versions_.insert(version);
}

void MeshImportAssoc::releaseVersion(int version) {
    record("MeshImportAssoc::releaseVersion", version);
    versions_.erase(version);
}

void MeshImportAssoc::disposeFeature(int feature, int version) {
    record("MeshImportAssoc::disposeFeature", feature, version);
}

int MeshImportAssoc::duplicateFeature(int feature, int fromVersion, int toVersion) {
    record("MeshImportAssoc::duplicateFeature", feature, fromVersion, toVersion);
    return rec().result<int>("MeshImportAssoc::duplicateFeature", 0);
}

void MeshImportAssoc::getGeomDim(int feature, qnbase::Prop& out) {
    record("MeshImportAssoc::getGeomDim", feature, &out);
    scriptedList("MeshImportAssoc::getGeomDim", out);
}

void MeshImportAssoc::setDeleteMap(int feature, int version, qnbase::Prop& map) {
    record("MeshImportAssoc::setDeleteMap", feature, version, &map);
}

void MeshImportAssoc::getGeomSelection(int feature, Mesh& mesh, std::int64_t entity, bool current, qnbase::Prop& out) {
    record("MeshImportAssoc::getGeomSelection", feature, &mesh, static_cast<long long>(entity), current, &out);
    scriptedList("MeshImportAssoc::getGeomSelection", out);
}

int MeshImportAssoc::setGeomSelection(int feature, int version, Mesh& mesh, std::int64_t entity,
                                      qnbase::Prop& selection) {
    record("MeshImportAssoc::setGeomSelection", feature, version, &mesh, static_cast<long long>(entity), &selection);
    return rec().result<int>("MeshImportAssoc::setGeomSelection", 0);
}

int MeshImportAssoc::updateAssoc(Mesh& first, Mesh& second, std::string tag, int feature, int version, bool keep) {
    record("MeshImportAssoc::updateAssoc", &first, &second, tag, feature, version, keep);
    return rec().result<int>("MeshImportAssoc::updateAssoc", 0);
}

void MeshImportAssoc::updateFinalAssoc(Mesh& mesh, std::int64_t entity, qnbase::Prop& in, qnbase::Prop& out) {
    record("MeshImportAssoc::updateFinalAssoc", &mesh, static_cast<long long>(entity), &in, &out);
    scriptedList("MeshImportAssoc::updateFinalAssoc", out);
}

int MeshImportAssoc::migrator(Mesh& first, Mesh& second, qnbase::Prop& options) {
    record("MeshImportAssoc::migrator", &first, &second, &options);
    return rec().result<int>("MeshImportAssoc::migrator", 0);
}

void MeshImportAssoc::updateOriginIndices(Mesh& first, std::int64_t firstEntity, Mesh& second,
                                          std::int64_t secondEntity, int dim) {
    record("MeshImportAssoc::updateOriginIndices", &first, static_cast<long long>(firstEntity), &second,
           static_cast<long long>(secondEntity), dim);
}

void MeshImportAssoc::mapFinalizedSelectionToCurrent(Mesh& first, std::int64_t firstEntity, Mesh& second,
                                                     std::int64_t secondEntity, int dim, const std::vector<int>& selection,
                                                     std::vector<int>& out) {
    record("MeshImportAssoc::mapFinalizedSelectionToCurrent", &first, static_cast<long long>(firstEntity), &second,
           static_cast<long long>(secondEntity), dim, selection, out);
    out = rec().result<std::vector<int>>("MeshImportAssoc::mapFinalizedSelectionToCurrent", out);
}

}  // namespace qnmesh
