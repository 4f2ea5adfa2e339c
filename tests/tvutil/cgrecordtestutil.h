// A minimal constraint-geometry change record that carries the types of the constraints to
// create, and the factory that makes it, for the tests' stand-in constraint-geometry library
// and the change-record fuzz target.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "draweditmanagerupdatedata.h"

namespace cgtest {

// Class identifier "CGDEMUpdateData", data type CGData, revision -1 at first; never a full
// update and never absorbs another record. Writes the common part, then the types.
class CGRecord : public qnutil::DrawEditManagerUpdateData {
public:
    CGRecord() : DrawEditManagerUpdateData(-1, CGData) {}

    std::string getClassID() const override { return "CGDEMUpdateData"; }
    bool fullUpdate() const override { return false; }
    std::shared_ptr<const qnutil::DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const qnutil::DrawEditManagerUpdateData>&) const override {
        return nullptr;
    }
    int getNumConstraintsToCreate() const override { return static_cast<int>(types_.size()); }
    // Throws std::out_of_range for an index outside the types.
    int getConstraintType(int index) const override { return types_.at(static_cast<std::size_t>(index)); }

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override {
        DrawEditManagerUpdateData::serializeRaw(os, prop);
        os << types_;
    }
    void deserializeRaw(ISerialStream& is) override {
        DrawEditManagerUpdateData::deserializeRaw(is);
        is >> types_;
    }

private:
    qnvec::Vector<int> types_;
};

// Makes empty CGRecords.
class CGRecordFactory : public qnutil::IDrawEditManagerUpdateDataFactory {
public:
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> createUpdateData() override {
        return std::make_shared<CGRecord>();
    }
};

}  // namespace cgtest
