// qndatacarrier::PostDataObject, the drawable form of result data: groups of shared vertex,
// element-index, boundary-index, vertex-element, normal and data blocks, with an object type,
// a data layout, an identifier and string properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "postdatainfo.h"
#include "renderdrawgeom.h"
#include "serializable.h"
#include "tvdatacarrier_export.h"

namespace qndatacarrier {

// Groups of blocks, each held by shared pointer, so that a producer may fill a block after
// adding it and the object sees the filled block; copies share the blocks. addVertices opens a
// new group; every other add* sets its block of the last group (opening a group when there is
// none, or when the last group has that block already). Readers by group number refuse a
// number outside the groups with "Invalid_data_carrier_index" (file "postdataobject") and read
// a block never added as empty. Const operations compute on each call and may run on several
// threads at once. The record is the in-place parameters followed by the blocks' values; a
// failed read changes nothing.
class TVDATACARRIER_API PostDataObject : public qnbase::InPlaceSerializable, public IDataCarrier {
public:
    enum Type : int { TYPE_FIRST = 0, TYPE_LAST = 36 };
    using Vertices = std::shared_ptr<std::vector<std::vector<double>>>;
    using ElementIndices = std::shared_ptr<std::vector<std::vector<int>>>;
    using Data = std::shared_ptr<std::vector<std::vector<double>>>;
    using IntList = std::shared_ptr<std::vector<int>>;
    using Normals = std::shared_ptr<std::vector<std::vector<float>>>;

    struct Group {
        Vertices vertices;
        ElementIndices elementIndices;
        Data data;
        ElementIndices boundaryIndices;
        IntList vertexElems;
        Normals normals;
        IntList normalIndices;
    };

    // Type 0, an empty layout, flags 0.
    PostDataObject();
    // An empty object; a type outside 0 to 36 throws "Invalid_data_carrier_index"; flags is kept.
    PostDataObject(Type type, const PostDataInfo& info, int flags);
    PostDataObject(const PostDataObject&) = default;
    PostDataObject& operator=(const PostDataObject&) = default;
    ~PostDataObject() override;

    std::string getClassID() const override { return "PostDataObject"; }
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;

    // In-place transfer: the parameters give the type, flags, identifier, layout, every block's
    // shape and the properties; the blocks are the rows of each group in the order of Group's
    // fields, then the properties' strings. initFromParameters refuses parameters that do not
    // describe an object (a negative or overlong count, a shape beyond the parameters, a type
    // or layout row outside its range, more than 2^31 - 1 bytes of blocks) with
    // "Invalid_render_data_record" (file "postdataobject"), the object unchanged.
    void createParameters(qnvec::Vector<int>& params) const override;
    void createBlocks(InPlaceSerDataHolder& holder) override;
    void initFromParameters(const qnvec::Vector<int>& params) override;

    // Three lists: all x, all y, all z (or as many rows as the space has directions).
    void addVertices(const Vertices& block);
    // Rows of vertex numbers from 0 within the group: the nodes of each element, row by row.
    void addElementIndices(const ElementIndices& block);
    void addData(const Data& block);
    void addBoundaryIndices(const ElementIndices& block);
    void addVertexElems(const IntList& block);
    // Normal rows (x, y, z) and, per output position, the normal number to take.
    void addNormals(const Normals& normals, const IntList& indices);

    // Empties the groups, the identifier and the properties; type, layout and flags stay.
    void clear();
    Type getType() const { return type_; }
    const PostDataInfo& info() const { return info_; }
    int getFlags() const { return flags_; }

    int getGroups() const { return static_cast<int>(groups_.size()); }
    int getNumberOfGroups() const { return getGroups(); }
    // The group's blocks; null where none was added. Does not check its index.
    const Group& getGroup(int g) const { return groups_[static_cast<std::size_t>(g)]; }

    const std::vector<std::vector<double>>& getVertices(int group) const;
    const std::vector<std::vector<int>>& getElementIndices(int group) const;
    const std::vector<std::vector<int>>& getBoundaryIndices(int group) const;
    const std::vector<int>& getVertexElems(int group) const;
    // True when some group has normals.
    bool hasNormals() const;
    const std::vector<std::vector<float>>& getNormals(int group) const;
    const std::vector<int>& getNormalIndices(int group) const;
    // Row info().getIndex(type) of the group's data block. A type the layout lacks, a row the
    // block lacks or a group outside throws "Invalid_data_carrier_index".
    const std::vector<double>& getData(int group, PostDataInfo::DataType type) const;
    // The smallest and largest value of getData, NaN skipped; NaN when no value is left.
    double getDataMin(int group, PostDataInfo::DataType type) const;
    double getDataMax(int group, PostDataInfo::DataType type) const;
    // Per coordinate row, [min, max] of that row over all groups (NaN skipped); as many rows as
    // the group with the most vertex rows has; no rows without vertices.
    std::vector<std::vector<double>> getBounds() const;

    int getObjectID() const { return objectId_; }
    void setObjectID(int id) { objectId_ = id; }
    // An absent property reads "".
    std::string getProperty(std::string name) const;
    void setProperty(std::string name, std::string value);
    const qnbase::StringPairVector& getProperties() const { return properties_; }

private:
    // As initFromParameters, the blocks taking blockBytes bytes at most.
    void initFromParameters(const qnvec::Vector<int>& params, std::uint64_t blockBytes);
    const Group& group(int g) const;

    Type type_ = TYPE_FIRST;
    PostDataInfo info_;
    int flags_ = 0;
    int objectId_ = 0;
    std::vector<Group> groups_;
    qnbase::StringPairVector properties_;
};

}  // namespace qndatacarrier
