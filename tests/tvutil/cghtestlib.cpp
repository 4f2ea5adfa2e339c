// A stand-in constraint-geometry library for the tests: its "initLibrary" registers a factory
// of minimal "CGDEMUpdateData" records, and "releaseFactory" lets that factory go.
#include <memory>
#include <string>

#include "draweditmanagerupdatedata.h"

#define CGHTEST_API __attribute__((visibility("default")))

namespace {

// A constraint-geometry record that carries the types of the constraints to create.
class CGDEMUpdateData : public qnutil::DrawEditManagerUpdateData {
public:
    CGDEMUpdateData() : DrawEditManagerUpdateData(-1, CGData) {}

    std::string getClassID() const override { return "CGDEMUpdateData"; }
    bool fullUpdate() const override { return false; }
    std::shared_ptr<const qnutil::DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const qnutil::DrawEditManagerUpdateData>&) const override {
        return nullptr;
    }
    int getNumConstraintsToCreate() const override { return static_cast<int>(types_.size()); }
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

class Factory : public qnutil::IDrawEditManagerUpdateDataFactory {
public:
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> createUpdateData() override {
        return std::make_shared<CGDEMUpdateData>();
    }
};

std::shared_ptr<Factory> factory;
int initCount = 0;

} // namespace

extern "C" CGHTEST_API void initLibrary() {
    ++initCount;
    factory = std::make_shared<Factory>();
    qnutil::DrawEditManagerUpdateData::registerCGFactory(factory);
}

extern "C" CGHTEST_API void releaseFactory() {
    factory.reset();
}

extern "C" CGHTEST_API int initCalls() {
    return initCount;
}
