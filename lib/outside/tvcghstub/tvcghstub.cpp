// The constraint-geometry stand-in: record, implementation, factories and entry points.
#include "tvcghstub.h"

#include "draweditmanager.h"
#include "exception.h"
#include "idraweditmanagerfactory.h"
#include "serialstream.h"

namespace tvcghstub {

CGDEMUpdateData::CGDEMUpdateData(int revision) : DrawEditManagerUpdateData(revision, CGData) {}

CGDEMUpdateData::~CGDEMUpdateData() = default;

void CGDEMUpdateData::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    DrawEditManagerUpdateData::serializeRaw(os, prop);
    FreeDEMUpdateData::writeVisibleObjectIDs(os, visibleObjectIds);
    FreeDEMUpdateData::writeGenericFeatureMap(os, genericFeatures);
    os << static_cast<int>(constraintTypes.size());
    for (int t : constraintTypes) os << t;
}

void CGDEMUpdateData::deserializeRaw(ISerialStream& is) {
    DrawEditManagerUpdateData::deserializeRaw(is);
    FreeDEMUpdateData::readVisibleObjectIDs(is, visibleObjectIds);
    FreeDEMUpdateData::readGenericFeatureMap(is, genericFeatures);
    const qnserial::CountRead count = qnserial::readCheckedCount(is, 4);
    if (count.status != qnserial::CountStatus::ok) QN_THROW("Invalid_draw_edit_data", "Count", count.count);
    constraintTypes.clear();
    qnserial::readCounted(constraintTypes, count,
                          [&](std::size_t first, int n) { is.read(constraintTypes.data() + first, n); });
}

std::string CGDEMUpdateData::getClassID() const { return "CGDEMUpdateData"; }

bool CGDEMUpdateData::fullUpdate() const { return true; }

std::shared_ptr<const qnutil::DrawEditManagerUpdateData>
CGDEMUpdateData::tryMerge(const std::shared_ptr<const qnutil::DrawEditManagerUpdateData>& next) const {
    if (next && (next->getDataType() == CGData || next->fullUpdate())) return next;
    return nullptr;
}

int CGDEMUpdateData::getNumConstraintsToCreate() const { return static_cast<int>(constraintTypes.size()); }

int CGDEMUpdateData::getConstraintType(int index) const {
    if (index < 0 || index >= getNumConstraintsToCreate())
        QN_THROW("Tavrel_assertion_failure", "Index", index, "constraint type");
    return constraintTypes[static_cast<std::size_t>(index)];
}

bool CGDrawEditManager::isCompatible(const qnutil::DrawEditManagerUpdateData& data) const {
    return data.getDataType() == qnutil::DrawEditManagerUpdateData::CGData;
}

void CGDrawEditManager::applyChanges(const qnutil::DrawEditManagerUpdateData& data) {
    const auto* d = dynamic_cast<const CGDEMUpdateData*>(&data);
    if (d == nullptr) QN_THROW("Tavrel_assertion_failure", "a constraint-geometry record of an unknown class");
    FreeDEMUpdateData free(d->getRevision());
    free.generateFreeUpdateData(d->visibleObjectIds, {});
    for (const auto& [featureId, reps] : d->genericFeatures) {
        free.setGenericRepVecSize(featureId, static_cast<int>(reps.size()));
        for (std::size_t i = 0; i < reps.size(); ++i) *free.getNewRep(featureId, static_cast<int>(i)) = reps[i];
    }
    FreeDrawEditManager::applyChanges(free);
}

namespace {

class ManagerFactory : public IDrawEditManagerFactory {
public:
    std::unique_ptr<DrawEditManagerImpl> create(DrawEditManager& manager) override {
        return std::make_unique<CGDrawEditManager>(manager);
    }
};

class RecordFactory : public qnutil::IDrawEditManagerUpdateDataFactory {
public:
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> createUpdateData() override {
        return std::make_shared<CGDEMUpdateData>(-1);
    }
};

int initCalls = 0;
std::shared_ptr<ManagerFactory> managerFactory;
std::shared_ptr<RecordFactory> recordFactory;

}  // namespace

}  // namespace tvcghstub

extern "C" void initLibrary() {
    using namespace tvcghstub;
    ++initCalls;
    managerFactory = std::make_shared<ManagerFactory>();
    recordFactory = std::make_shared<RecordFactory>();
    DrawEditManager::registerCGFactory(managerFactory);
    qnutil::DrawEditManagerUpdateData::registerCGFactory(recordFactory);
}

extern "C" int tvcghstubInitCalls() { return tvcghstub::initCalls; }

extern "C" void tvcghstubReleaseFactories() {
    tvcghstub::managerFactory.reset();
    tvcghstub::recordFactory.reset();
}
