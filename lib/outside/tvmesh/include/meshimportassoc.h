// qnmesh::MeshImportAssoc, the mesh library's associativity record of an imported mesh
// (stand-in).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "serializable.h"
#include "tvmesh_export.h"

class Mesh;
namespace qnbase {
class Prop;
}  // namespace qnbase

namespace qnmesh {

// The record's own state: a key, the set versions, the counters behind getNewAFID and
// getNewOperationID, the old and light-migrated flags and the number of entries. Every
// operation records its call in qnmesh::standin::recorder() as "MeshImportAssoc::" and its
// name, with its arguments (meshes and lists as objects); those of that state answer from
// it, the others take their scripted result (an int, or a qnbase::Prop that replaces the
// output list) and otherwise answer 0 and leave their output alone. Copies are independent
// values. One thread at a time per record.
//
// The record "TvMeshImportAssoc", version 1, refuses other versions with
// "Incompatible_native_file_version", reads counts through the checked-count reader and leaves
// the record unchanged on failure. Default visibility: held in work spaces of the
// qnbase::Serializable family and cast in other libraries.
class TVMESH_API MeshImportAssoc : public qnbase::Serializable {
public:
    MeshImportAssoc();
    MeshImportAssoc(std::string key, int numAssocEntries, bool containsOld, bool lightMigrated);
    MeshImportAssoc(const MeshImportAssoc& other);
    MeshImportAssoc& operator=(const MeshImportAssoc& other);
    ~MeshImportAssoc() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvMeshImportAssoc".
    std::string getClassID() const override;

    bool containsOld() const;
    bool isLightMigrated() const;
    std::string getKey() const;
    int getNumAssocEntries() const;
    // The next feature and operation numbers, counting from 1.
    int getNewAFID();
    int getNewOperationID();
    // Adds the version to, or removes it from, the set versions.
    void setVersion(int version);
    void releaseVersion(int version);
    const std::set<int>& getVersions() const { return versions_; }

    void disposeFeature(int feature, int version);
    int duplicateFeature(int feature, int fromVersion, int toVersion);
    void getGeomDim(int feature, qnbase::Prop& out);
    void setDeleteMap(int feature, int version, qnbase::Prop& map);
    void getGeomSelection(int feature, Mesh& mesh, std::int64_t entity, bool current, qnbase::Prop& out);
    int setGeomSelection(int feature, int version, Mesh& mesh, std::int64_t entity, qnbase::Prop& selection);
    int updateAssoc(Mesh& first, Mesh& second, std::string tag, int feature, int version, bool keep);
    void updateFinalAssoc(Mesh& mesh, std::int64_t entity, qnbase::Prop& in, qnbase::Prop& out);
    int migrator(Mesh& first, Mesh& second, qnbase::Prop& options);
    void updateOriginIndices(Mesh& first, std::int64_t firstEntity, Mesh& second, std::int64_t secondEntity, int dim);
    void mapFinalizedSelectionToCurrent(Mesh& first, std::int64_t firstEntity, Mesh& second, std::int64_t secondEntity,
                                        int dim, const std::vector<int>& selection, std::vector<int>& out);

private:
    std::string key_;
    std::set<int> versions_;
    int featureCounter_ = 0;
    int operationCounter_ = 0;
    bool containsOld_ = false;
    bool lightMigrated_ = false;
    int numAssocEntries_ = 0;
};

}  // namespace qnmesh
