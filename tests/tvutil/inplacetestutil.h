// An in-place object of string pairs and doubles, for the tests and the fuzz target of in-place
// block transfer; each derived class gives its class identifier and its way of sizing itself.
#pragma once

#include "blockserialization.h"
#include "serializable.h"

namespace inplacetest {

// Parameters: those of the pairs, then the number of doubles. Blocks: the pairs' strings, then
// the doubles as one block. The stream form is empty.
class PairsAndDoubles : public qnbase::InPlaceSerializable {
public:
    void serializeRaw(OSerialStream&, qnbase::Prop&) const override {}
    void deserializeRaw(ISerialStream&) override {}

    void createParameters(qnvec::Vector<int>& params) const override {
        getBlockSerializationParameters(pairs, params);
        params.push_back(static_cast<int>(values.size()));
    }
    void createBlocks(InPlaceSerDataHolder& holder) override {
        getBlockSerialization(pairs, holder);
        holder.addDataBlock(static_cast<int>(values.size() * sizeof(double)), values.data());
    }

    qnbase::StringPairVector pairs;
    qnvec::Vector<double> values;
};

}  // namespace inplacetest
