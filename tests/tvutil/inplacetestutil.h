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

// PairsAndDoubles of class "TestTable", sized from its parameters.
class Table : public PairsAndDoubles {
public:
    std::string getClassID() const override { return "TestTable"; }

    void initFromParameters(const qnvec::Vector<int>& params) override {
        int index = 0;
        initDataFromParameters(pairs, params, index);
        values.resize(static_cast<std::size_t>(params.at(static_cast<std::size_t>(index))));
    }
};

// An in-place object without parameters: five fixed bytes.
class Fixed : public qnbase::InPlaceSerializable {
public:
    void serializeRaw(OSerialStream&, qnbase::Prop&) const override {}
    void deserializeRaw(ISerialStream&) override {}
    std::string getClassID() const override { return "TestFixed"; }
    void createParameters(qnvec::Vector<int>&) const override {}
    void createBlocks(InPlaceSerDataHolder& holder) override { holder.addDataBlock(5, bytes); }
    void initFromParameters(const qnvec::Vector<int>&) override {}

    unsigned char bytes[5] = {};
};

}  // namespace inplacetest
