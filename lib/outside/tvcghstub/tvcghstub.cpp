// The constraint-geometry stand-in: record, implementation, factories and entry points.
#include "tvcghstub.h"

#include "deentity.h"
#include "draweditmanager.h"
#include "exception.h"
#include "idraweditmanagerfactory.h"
#include "serialstream.h"

namespace tvcghstub {

CGDEMUpdateData::CGDEMUpdateData(int revision) : DrawEditManagerUpdateData(revision, CGData) {}

CGDEMUpdateData::~CGDEMUpdateData() = default;

namespace {

// Least stream bytes of a selection and of a symbol entry.
constexpr std::uint64_t c_selectionBytes = 3 * 4 + 2 * 8;
constexpr std::uint64_t c_symbolBytes = 4 * 4;

void readSelections(ISerialStream& is, qnvec::Vector<DrawEditManager::EntitySelection>& out) {
    const qnserial::CountRead count = qnserial::readCheckedCount(is, c_selectionBytes);
    if (count.status != qnserial::CountStatus::ok) QN_THROW("Invalid_draw_edit_data", "Count", count.count);
    qnserial::readCounted(out, count, [&](std::size_t first, int n) {
        for (std::size_t i = first; i < first + static_cast<std::size_t>(n); ++i) {
            DrawEditManager::EntitySelection& s = out[i];
            is >> s.kind >> s.objectId >> s.partId >> s.coord.x >> s.coord.y;
            if (s.kind < -1 || s.kind > 1)
                QN_THROW("Invalid_draw_edit_data", "Selection_kind", s.kind, "a selection is a vertex, an edge or none");
        }
    });
}

}  // namespace

void CGDEMUpdateData::readSymbols(ISerialStream& is, qnvec::Vector<Symbol>& out) {
    const qnserial::CountRead count = qnserial::readCheckedCount(is, c_symbolBytes);
    if (count.status != qnserial::CountStatus::ok) QN_THROW("Invalid_draw_edit_data", "Count", count.count);
    std::set<int> ids;
    qnserial::readCounted(out, count, [&](std::size_t first, int n) {
        for (std::size_t i = first; i < first + static_cast<std::size_t>(n); ++i) {
            Symbol& s = out[i];
            is >> s.featureId >> s.index;
            readSelections(is, s.selections);
            is >> s.symbol;
            if (s.symbol == nullptr) QN_THROW("Invalid_draw_edit_data", "Symbol", static_cast<int>(i), "an empty symbol");
            const int id = s.symbol->getEntityId();
            if (id < 0) QN_THROW("Invalid_draw_edit_data", "Symbol_id", id, "a negative symbol id");
            if (!ids.insert(id).second) QN_THROW("Invalid_draw_edit_data", "Symbol_id", id, "a repeated symbol id");
        }
    });
}

void CGDEMUpdateData::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    DrawEditManagerUpdateData::serializeRaw(os, prop);
    FreeDEMUpdateData::writeVisibleObjectIDs(os, visibleObjectIds);
    FreeDEMUpdateData::writeGenericFeatureMap(os, genericFeatures);
    os << static_cast<int>(constraintTypes.size());
    for (int t : constraintTypes) os << t;
    os << static_cast<int>(symbols.size());
    for (const Symbol& s : symbols) {
        os << s.featureId << s.index << static_cast<int>(s.selections.size());
        for (const DrawEditManager::EntitySelection& e : s.selections)
            os << e.kind << e.objectId << e.partId << e.coord.x << e.coord.y;
        os << s.symbol;
    }
}

void CGDEMUpdateData::deserializeRaw(ISerialStream& is) {
    DrawEditManagerUpdateData::deserializeRaw(is);
    FreeDEMUpdateData::readVisibleObjectIDs(is, visibleObjectIds);
    FreeDEMUpdateData::readGenericFeatureMap(is, genericFeatures);
    const qnserial::CountRead count = qnserial::readCheckedCount(is, 4);
    if (count.status != qnserial::CountStatus::ok) QN_THROW("Invalid_draw_edit_data", "Count", count.count);
    qnvec::Vector<int> types;
    qnserial::readCounted(types, count, [&](std::size_t first, int n) { is.read(types.data() + first, n); });
    qnvec::Vector<Symbol> read;
    readSymbols(is, read);
    constraintTypes.swap(types);
    symbols.swap(read);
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
    SymbolTable fresh;
    std::set<int> freshIds;
    for (const CGDEMUpdateData::Symbol& s : d->symbols) {
        CGDEMUpdateData::Symbol copy = s;
        copy.symbol = s.symbol->duplicate();
        const int id = copy.symbol->getEntityId();
        freshIds.insert(id);
        fresh.emplace(id, std::move(copy));
    }
    // The free-drawing part applies only a newer revision; the symbols come in with it, before
    // the listeners hear of the new content.
    const bool applies = getManager().getRevision() < d->getRevision();
    symbols_.swap(fresh);
    symbolIds_.swap(freshIds);
    try {
        FreeDrawEditManager::applyChanges(free);
    } catch (...) {
        symbols_.swap(fresh);
        symbolIds_.swap(freshIds);
        throw;
    }
    if (!applies) {
        symbols_.swap(fresh);
        symbolIds_.swap(freshIds);
        return;
    }
    refreshLayout(true);
}

void CGDrawEditManager::refreshLayout(bool force) const {
    const std::shared_ptr<PlaneScreenMap> map = getPlaneScreenMapPtr();
    if (!force && map.get() == laidOutWith_) return;
    laidOutWith_ = map.get();
    for (const auto& [id, entry] : symbols_) {
        DESymbolData& symbol = *entry.symbol;
        if (symbol.getSymbolType() >= DESymbolDataUtil::Square) continue;
        symbol.createParts(getManager());
        if (map) symbol.computeBoundingBox(*map);
    }
}

const CGDEMUpdateData::Symbol& CGDrawEditManager::entryOf(int symbolId) const {
    const auto it = symbols_.find(symbolId);
    if (it == symbols_.end()) QN_THROW("Internal_geometry_error", "Symbol", symbolId, "no such symbol");
    return it->second;
}

const std::set<int>& CGDrawEditManager::getSymbolIds() const {
    refreshLayout(false);
    return symbolIds_;
}

DESymbolData& CGDrawEditManager::getSymbolDataFromId(int symbolId) {
    refreshLayout(false);
    return *entryOf(symbolId).symbol;
}

std::set<int> CGDrawEditManager::getSymbolIdsForFeature(int featureId) const {
    std::set<int> out;
    for (const auto& [id, entry] : symbols_)
        if (entry.featureId == featureId) out.insert(id);
    return out;
}

std::pair<int, int> CGDrawEditManager::getFeatureForSymbolId(int symbolId) const {
    const CGDEMUpdateData::Symbol& entry = entryOf(symbolId);
    return {entry.featureId, entry.index};
}

void CGDrawEditManager::getSymbolSelections(int symbolId,
                                            qnvec::Vector<DrawEditManager::EntitySelection>& out) const {
    const auto it = symbols_.find(symbolId);
    out = it == symbols_.end() ? qnvec::Vector<DrawEditManager::EntitySelection>() : it->second.selections;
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
