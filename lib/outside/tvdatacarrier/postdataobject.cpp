// The groups of shared blocks of a PostDataObject.
#include "postdataobject.h"

#include "exception.h"

namespace qndatacarrier {

PostDataObject::PostDataObject() = default;
PostDataObject::~PostDataObject() = default;

void PostDataObject::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_data_carrier_operation", "serializeRaw");
}
void PostDataObject::deserializeRaw(ISerialStream&) { QN_THROW("Unsupported_data_carrier_operation", "deserializeRaw"); }

int PostDataObject::getDataCarrierType() const { return 5; }

void PostDataObject::addVertices(const Vertices& block) { groups_.push_back(Group{block, nullptr, nullptr}); }

void PostDataObject::addElementIndices(const ElementIndices& block) {
    if (groups_.empty() || groups_.back().elementIndices) groups_.emplace_back();
    groups_.back().elementIndices = block;
}

void PostDataObject::addData(const Data& block) {
    if (groups_.empty() || groups_.back().data) groups_.emplace_back();
    groups_.back().data = block;
}

}  // namespace qndatacarrier
