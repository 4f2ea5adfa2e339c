// qndatacarrier::PostDataObject, the drawable form of result data: groups of shared vertex,
// element-index and data blocks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "renderdrawgeom.h"
#include "serializable.h"
#include "tvdatacarrier_export.h"

namespace qndatacarrier {

// Groups of three blocks, each held by shared pointer, so that a producer may fill a block
// after adding it and the object sees the filled block. addVertices opens a new group;
// addElementIndices and addData set that block of the last group (opening a group when there
// is none, or when the last group has that block already). The record form is not built yet:
// serializeRaw and deserializeRaw throw "Unsupported_data_carrier_operation".
class TVDATACARRIER_API PostDataObject : public qnbase::Serializable, public IDataCarrier {
public:
    using Vertices = std::shared_ptr<std::vector<std::vector<double>>>;
    using ElementIndices = std::shared_ptr<std::vector<std::vector<int>>>;
    using Data = std::shared_ptr<std::vector<std::vector<double>>>;

    struct Group {
        Vertices vertices;
        ElementIndices elementIndices;
        Data data;
    };

    PostDataObject();
    PostDataObject(const PostDataObject&) = default;
    PostDataObject& operator=(const PostDataObject&) = default;
    ~PostDataObject() override;

    std::string getClassID() const override { return "PostDataObject"; }
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;

    // Three lists: all x, all y, all z.
    void addVertices(const Vertices& block);
    // Two lists: the first and second node of each line element, from 0 within the group.
    void addElementIndices(const ElementIndices& block);
    void addData(const Data& block);

    int getNumberOfGroups() const { return static_cast<int>(groups_.size()); }
    // The group's blocks; null where none was added. Does not check its index.
    const Group& getGroup(int g) const { return groups_[static_cast<std::size_t>(g)]; }

private:
    std::vector<Group> groups_;
};

}  // namespace qndatacarrier
