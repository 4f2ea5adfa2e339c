// SelectionSerializable, a named selection of entities of one dimension of a geometry or mesh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serializable.h"
#include "tvgeom_export.h"

// A label, the tag of the geometry or mesh it belongs to, a dimension and entity numbers in the
// caller's order. Class identifier "Selection"; copies copy every field. The record:
//   version 0 (unsigned, "Version"), label ("Label"), tag ("Geometry/mesh tag"), dimension
//   ("Dimension"), n ("Number of entities"), the comment "Entities", n ints each followed by
//   an empty comment.
// Reading refuses a version other than 0 with "Incompatible_native_file_version" (source
// "selectionserializable"), a negative n with "Error_reading_file" ("Count") and an n beyond
// what the stream holds with "End_of_file_reached" ("File_block_size"); on any failure the
// selection is left as it was.
class TVGEOM_API SelectionSerializable : public qnbase::Serializable {
public:
    static constexpr std::uint32_t VERSION = 0;

    // Empty label, tag and entities; dimension 0 until a record is read.
    SelectionSerializable();
    SelectionSerializable(std::string label, std::string tag, int dim, std::vector<int> entities);
    SelectionSerializable(const SelectionSerializable&) = default;
    SelectionSerializable& operator=(const SelectionSerializable&) = default;
    ~SelectionSerializable() override;

    const std::string& getLabel() const { return label_; }
    const std::string& getTag() const { return tag_; }
    int getDim() const { return dim_; }
    const std::vector<int>& getEntities() const { return entities_; }
    void setEntities(const std::vector<int>& entities) { entities_ = entities; }
    // Removes every copy of each listed number, keeping the order of the others.
    void removeEntities(const std::vector<int>& list);

    std::string getClassID() const override { return getStaticClassID(); }
    static std::string getStaticClassID() { return "Selection"; }
    static bool isStaticClassID(const std::string& id) { return id == "Selection"; }

    // The property list is not consulted.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;

private:
    std::string label_;
    std::string tag_;
    int dim_ = 0;
    std::vector<int> entities_;
};
