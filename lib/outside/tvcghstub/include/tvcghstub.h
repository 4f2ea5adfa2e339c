// The constraint-geometry stand-in: its change record CGDEMUpdateData, its manager
// implementation and the entry points that the sketch manager and the tests call by name.
#pragma once

#include <memory>
#include <string>

#include "draweditmanagerupdatedata.h"
#include "freedraweditmanager.h"

// The library is opened by name; its entry points and classes are visible to the loader.
#define TVCGHSTUB_API __attribute__((visibility("default")))

namespace tvcghstub {

// Class identifier "CGDEMUpdateData", data type CGData: after the common part the visible-object
// and generic-feature maps in FreeDEMUpdateData's form, then the list of constraint types. A full
// update. Counts are checked before anything is sized ("Invalid_draw_edit_data", "Count").
class TVCGHSTUB_API CGDEMUpdateData : public qnutil::DrawEditManagerUpdateData {
public:
    explicit CGDEMUpdateData(int revision);
    ~CGDEMUpdateData() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override;
    bool fullUpdate() const override;
    // next when it is a constraint-geometry record or a full update, else null.
    std::shared_ptr<const qnutil::DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const qnutil::DrawEditManagerUpdateData>& next) const override;
    int getNumConstraintsToCreate() const override;
    // An index outside the list throws "Tavrel_assertion_failure".
    int getConstraintType(int index) const override;

    FreeDEMUpdateData::VisibleObjectMap visibleObjectIds;
    FreeDEMUpdateData::GenericFeatureMap genericFeatures;
    qnvec::Vector<int> constraintTypes;
};

// A free-drawing manager that takes constraint-geometry records only (and supports
// constraints): it applies a record as the free-drawing record of generic features with the
// same revision, so that the sketch shows fixed objects.
class TVCGHSTUB_API CGDrawEditManager : public FreeDrawEditManager {
public:
    using FreeDrawEditManager::FreeDrawEditManager;

    bool isCompatible(const qnutil::DrawEditManagerUpdateData& data) const override;
    // A kind-0 record of another class throws "Tavrel_assertion_failure".
    void applyChanges(const qnutil::DrawEditManagerUpdateData& data) override;
    bool supportsConstraints() const override { return true; }
};

}  // namespace tvcghstub

extern "C" {
// Registers and keeps both factories; counts its calls.
TVCGHSTUB_API void initLibrary();
// Test hooks: the number of initLibrary calls, and releasing both factories.
TVCGHSTUB_API int tvcghstubInitCalls();
TVCGHSTUB_API void tvcghstubReleaseFactories();
}
