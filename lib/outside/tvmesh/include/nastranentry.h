// qnmesh::NastranEntry, one entry of a Nastran file as the mesh library's reader finds it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tvmesh_export.h"

namespace qnmesh {

// An identifier, a tag, a model tag, a selection of entities of one dimension and a list of
// typed properties (a tag and an int, double, string or double-array value) addressed by
// index. Copies are independent values. Failures: "Internal_error_mesh_processing" (file
// "nastranentry") with a detail for a property index outside the list, a getter of another
// kind than the property's, and an entity number that updateEntities would push outside int.
class TVMESH_API NastranEntry {
public:
    using Value = std::variant<int, double, std::string, std::vector<double>>;

    NastranEntry();
    NastranEntry(int id, std::string tag, int dim, std::vector<int> entities);
    ~NastranEntry();

    int getId() const { return id_; }
    const std::string& getTag() const { return tag_; }
    const std::string& getModelTag() const { return modelTag_; }
    void setModelTag(std::string tag);
    int getDim() const { return dim_; }
    int getNumEntities() const { return static_cast<int>(entities_.size()); }
    const std::vector<int>& getEntities() const { return entities_; }
    // Adds n to every entity number (the offset of a model appended after others); on a
    // number leaving int nothing changes.
    void updateEntities(int n);

    void addProperty(std::string tag, Value value);
    int getNumProperties() const { return static_cast<int>(properties_.size()); }
    const std::string& getPropertyTag(int i) const;
    int getIntProperty(int i) const;
    double getDblProperty(int i) const;
    const std::string& getStrProperty(int i) const;
    const std::vector<double>& getDblArrProperty(int i) const;

private:
    const std::pair<std::string, Value>& property(int i) const;

    int id_ = 0;
    std::string tag_;
    std::string modelTag_;
    int dim_ = 0;
    std::vector<int> entities_;
    std::vector<std::pair<std::string, Value>> properties_;
};

}  // namespace qnmesh
