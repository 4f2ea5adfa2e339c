// The constraint-geometry stand-in: record, implementation, factories and entry points.
#include "tvcghstub.h"

#include <algorithm>
#include <cmath>

#include "deedge.h"
#include "deentity.h"
#include "derenderobject.h"
#include "desymboldataangle.h"
#include "desymboldatadistance.h"
#include "desymboldataequaldistance.h"
#include "desymboldataequalradius.h"
#include "desymboldataradius.h"
#include "desymboldatasimpleconstraint.h"
#include "desymboldatatotaledgelength.h"
#include "deutil.h"
#include "draweditmanager.h"
#include "exception.h"
#include "freedeedge.h"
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

constexpr double c_pi = 3.14159265358979323846;

DESymbolDataUtil::CircleArc arcOf(const DEEdge& edge) {
    qnvec::DVec2 centre;
    double radius = 0, a0 = 0, a1 = 0;
    edge.getCircleData(centre, radius);
    edge.getCircleAngles(a0, a1);
    return DESymbolDataUtil::CircleArc(centre, radius, a0, a1, 1);
}

double edgeLength(const DEEdge& edge) {
    qnvec::DVec2 s, e;
    edge.getStartEnd(s, e);
    if (edge.isStraight()) return (e - s).norm();
    if (edge.isCircular()) {
        const DESymbolDataUtil::CircleArc arc = arcOf(edge);
        double sweep = std::fmod(arc.ea - arc.sa, 2 * c_pi);
        if (sweep <= 0) sweep += 2 * c_pi;
        return arc.r * sweep;
    }
    constexpr int samples = 64;
    double length = 0;
    qnvec::DVec2 previous = s, p, d;
    for (int i = 1; i <= samples; ++i) {
        edge.evalPosDir(static_cast<double>(i) / samples, p, d);
        length += (p - previous).norm();
        previous = p;
    }
    return length;
}

// The manager's own copy of a record's symbol entry, its symbol counting as unmodified.
CGDEMUpdateData::Symbol heldCopy(const CGDEMUpdateData::Symbol& s) {
    CGDEMUpdateData::Symbol copy = s;
    copy.symbol = s.symbol->duplicate();
    copy.symbol->clearModified();
    return copy;
}

// Runs the kind's own drag of this mode when the symbol is of that kind.
template <class Kind> bool runKindDrag(DESymbolData& symbol, int mode, double x, double y) {
    auto* kind = dynamic_cast<Kind*>(&symbol);
    if (kind != nullptr) kind->computeSymbolProperties(mode, x, y);
    return kind != nullptr;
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

bool CGDEMUpdateData::fullUpdate() const { return full; }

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
    if (!d->fullUpdate()) return applySymbols(*d);
    FreeDEMUpdateData free(d->getRevision());
    free.generateFreeUpdateData(d->visibleObjectIds, {});
    for (const auto& [featureId, reps] : d->genericFeatures) {
        free.setGenericRepVecSize(featureId, static_cast<int>(reps.size()));
        for (std::size_t i = 0; i < reps.size(); ++i) *free.getNewRep(featureId, static_cast<int>(i)) = reps[i];
    }
    SymbolTable fresh;
    std::set<int> freshIds;
    for (const CGDEMUpdateData::Symbol& s : d->symbols) {
        CGDEMUpdateData::Symbol copy = heldCopy(s);
        const int id = copy.symbol->getEntityId();
        freshIds.insert(id);
        fresh.emplace(id, std::move(copy));
    }
    // The free-drawing part applies only a newer revision; the symbols come in with it, before
    // the listeners hear of the new content.
    const bool applies = getManager().getRevision() < d->getRevision();
    std::set<int> freshTemps;
    const auto swapTables = [&] {
        symbols_.swap(fresh);
        symbolIds_.swap(freshIds);
        tempIds_.swap(freshTemps);
    };
    swapTables();
    try {
        FreeDrawEditManager::applyChanges(free);
    } catch (...) {
        swapTables();
        throw;
    }
    if (!applies) return swapTables();
    refreshLayout(true);
}

void CGDrawEditManager::refreshLayout(bool force) const {
    const std::shared_ptr<PlaneScreenMap> map = getPlaneScreenMapPtr();
    if (!force && map.get() == laidOutWith_) return;
    laidOutWith_ = map.get();
    for (const auto& [id, entry] : symbols_) layOut(*entry.symbol);
}

void CGDrawEditManager::layOut(DESymbolData& symbol) const {
    if (symbol.getSymbolType() >= DESymbolDataUtil::Square) return;
    symbol.createParts(getManager());
    if (const std::shared_ptr<PlaneScreenMap> map = getPlaneScreenMapPtr()) symbol.computeBoundingBox(*map);
}

void CGDrawEditManager::applySymbols(const CGDEMUpdateData& d) {
    for (const CGDEMUpdateData::Symbol& s : d.symbols) {
        CGDEMUpdateData::Symbol copy = heldCopy(s);
        const int id = copy.symbol->getEntityId();
        layOut(*copy.symbol);
        symbols_[id] = std::move(copy);
        symbolIds_.insert(id);
        tempIds_.erase(id);
    }
}

std::shared_ptr<qnutil::DrawEditManagerUpdateData> CGDrawEditManager::getChanges(bool full) {
    if (!full) return nullptr;
    auto record = std::make_shared<CGDEMUpdateData>(getManager().getRevision());
    record->full = false;
    for (auto& [id, entry] : symbols_) {
        DESymbolData& symbol = *entry.symbol;
        const bool committed = tempIds_.count(id) != 0 && (symbol.getMarking() & NotPickable) == 0;
        const bool modified = tempIds_.count(id) == 0 && symbol.isModified();
        if (!committed && !modified) continue;
        CGDEMUpdateData::Symbol copy = entry;
        copy.symbol = symbol.duplicate();
        record->symbols.push_back(std::move(copy));
        symbol.clearModified();
    }
    if (record->symbols.empty()) return nullptr;
    return record;
}

bool CGDrawEditManager::pickPoint(const DrawEditManager::EntitySelection& pick, qnvec::DVec2& point) const {
    const DEEntity* entity = getManager().getEntity(pick);
    if (const auto* vertex = dynamic_cast<const DEVertex*>(entity)) {
        point = vertex->getCoord();
        return true;
    }
    if (const auto* edge = dynamic_cast<const DEEdge*>(entity)) {
        qnvec::DVec2 direction;
        edge->evalPosDir(0.5, point, direction);
        return true;
    }
    return false;
}

int CGDrawEditManager::createTempSymbol(DEConstraintType type,
                                        const qnvec::Vector<DrawEditManager::EntitySelection>& selections) {
    qnvec::Vector<qnvec::DVec2> points;
    for (const DrawEditManager::EntitySelection& pick : selections) {
        qnvec::DVec2 p;
        if (!pickPoint(pick, p)) return -1;
        points.push_back(p);
    }
    if (points.empty()) return -1;
    std::shared_ptr<DESymbolData> symbol;
    switch (type) {
    case Distance:
    case HorizontalDistance:
    case VerticalDistance: {
        if (points.size() != 2) return -1;
        auto distance = std::make_shared<DESymbolDataDistance>();
        const qnvec::DVec2 dir = type == Distance ? qnvec::DVec2(0, 0)
                                 : type == HorizontalDistance ? qnvec::DVec2(1, 0) : qnvec::DVec2(0, 1);
        distance->setPos(0, points[0]);
        distance->setPos(1, points[1]);
        distance->setDir(dir);
        const qnvec::DVec2 d = points[1] - points[0];
        distance->setText(DEUtil::formatDimensionValue(type == Distance ? d.norm() : std::abs(d * dir)));
        symbol = distance;
        break;
    }
    case Angle: {
        qnvec::Vector<DrawEditManager::EntitySelection> edges = selections;
        if (edges.size() == 1 && edges[0].kind == 0) findAdjacentEdges(selections[0], edges);
        if (edges.size() != 2) return -1;
        auto angle = std::make_shared<DESymbolDataAngle>();
        qnvec::DVec2 start[2], end[2];
        for (int k = 0; k < 2; ++k) {
            const auto* edge = dynamic_cast<const DEEdge*>(getManager().getEntity(edges[static_cast<std::size_t>(k)]));
            if (edge == nullptr || !edge->isStraight()) return -1;
            edge->getStartEnd(start[k], end[k]);
            qnvec::DVec2 dir = end[k] - start[k];
            angle->setDir(k, dir.normalize());
            angle->setEdgeStraight(k, true);
            angle->setEdgeStart(k, start[k]);
            angle->setEdgeEnd(k, end[k]);
        }
        qnvec::DVec2 isect;
        const bool crossing = DEUtil::lineIntersect(start[0], end[0], start[1], end[1], isect);
        angle->setAlmostParallel(!crossing || DEUtil::almostParallel(angle->getDir(0), angle->getDir(1)));
        angle->setIsect(crossing ? isect : start[0]);
        const double cosine = std::clamp(angle->getDir(0) * angle->getDir(1), -1.0, 1.0);
        angle->setText(DEUtil::formatDimensionValue(std::acos(cosine) * 180 / c_pi));
        symbol = angle;
        break;
    }
    case Radius:
    case EqualRadius: {
        const std::size_t n = type == Radius ? 1 : 2;
        if (selections.size() != n) return -1;
        DESymbolDataUtil::CircleArc arcs[2];
        for (std::size_t k = 0; k < n; ++k) {
            const auto* edge = dynamic_cast<const DEEdge*>(getManager().getEntity(selections[k]));
            if (edge == nullptr || !edge->isCircular()) return -1;
            arcs[k] = arcOf(*edge);
        }
        const std::string text = DEUtil::formatDimensionValue(arcs[0].r);
        if (type == Radius) {
            auto radius = std::make_shared<DESymbolDataRadius>();
            radius->setArc(arcs[0]);
            radius->setText(text);
            symbol = radius;
        } else {
            auto equal = std::make_shared<DESymbolDataEqualRadius>();
            equal->setPosData(0, arcs[0]);
            equal->setPosData(1, arcs[1]);
            equal->setLabel(text);
            symbol = equal;
        }
        break;
    }
    case EqualDistance: {
        if (points.size() != 4) return -1;
        auto equal = std::make_shared<DESymbolDataEqualDistance>();
        for (int k = 0; k < 2; ++k) {
            equal->setStartPos(k, points[static_cast<std::size_t>(2 * k)]);
            equal->setEndPos(k, points[static_cast<std::size_t>(2 * k + 1)]);
        }
        equal->setLabel(DEUtil::formatDimensionValue((points[1] - points[0]).norm()));
        symbol = equal;
        break;
    }
    case TotalEdgeLength: {
        double length = 0;
        for (const DrawEditManager::EntitySelection& pick : selections) {
            const auto* edge = dynamic_cast<const DEEdge*>(getManager().getEntity(pick));
            if (edge == nullptr) return -1;
            length += edgeLength(*edge);
        }
        auto total = std::make_shared<DESymbolDataTotalEdgeLength>();
        total->setPos(points[0]);
        total->setLabelCrd(points[0]);
        total->setText(DEUtil::formatDimensionValue(length));
        symbol = total;
        break;
    }
    case Position:
        if (points.size() != 1 || selections[0].kind != 0) return -1;
        symbol = std::make_shared<DESymbolDataPosition>();
        break;
    case Coincident:
        symbol = std::make_shared<DESymbolDataCoincident>();
        break;
    case Perpendicular:
        symbol = std::make_shared<DESymbolDataPerpendicular>();
        break;
    case Tangent:
        symbol = std::make_shared<DESymbolDataTangent>();
        break;
    case Concentric:
        symbol = std::make_shared<DESymbolDataConcentric>();
        break;
    case Parallel:
        symbol = std::make_shared<DESymbolDataParallel>();
        break;
    default:
        return -1;
    }
    if (auto* simple = dynamic_cast<DESymbolDataSimpleConstraint*>(symbol.get())) simple->setBasePos(points[0]);
    const int id = (symbolIds_.empty() ? 0 : *symbolIds_.rbegin()) + 1;
    symbol->updateEntityId(id);
    symbol->markStyle(NotPickable | NotDraggable, true);
    CGDEMUpdateData::Symbol entry;
    entry.selections = selections;
    entry.symbol = symbol;
    symbols_[id] = std::move(entry);
    symbolIds_.insert(id);
    tempIds_.insert(id);
    layOut(*symbol);
    return id;
}

void CGDrawEditManager::deleteTempSymbol(int symbolId) {
    if (tempIds_.erase(symbolId) == 0) QN_THROW("Internal_geometry_error", "Symbol", symbolId, "not a temporary symbol");
    symbols_.erase(symbolId);
    symbolIds_.erase(symbolId);
}

void CGDrawEditManager::computeSymbolProperties(int symbolId, int partId, double x, double y) {
    DESymbolData& symbol = *entryOf(symbolId).symbol;
    const qnvec::DVec2 p(x, y);
    // Placing an angle (mode 3) moves its label.
    const bool dragged = runKindDrag<DESymbolDataDistance>(symbol, partId, x, y) ||
                         runKindDrag<DESymbolDataAngle>(symbol, partId == 3 ? 2 : partId, x, y) ||
                         runKindDrag<DESymbolDataRadius>(symbol, partId, x, y) ||
                         runKindDrag<DESymbolDataEqualDistance>(symbol, partId, x, y) ||
                         runKindDrag<DESymbolDataEqualRadius>(symbol, partId, x, y);
    if (!dragged) {
        if (auto* total = dynamic_cast<DESymbolDataTotalEdgeLength*>(&symbol)) {
            total->setLabelCrd(p);
        } else if (auto* simple = dynamic_cast<DESymbolDataSimpleConstraint*>(&symbol)) {
            const std::shared_ptr<PlaneScreenMap> map = getPlaneScreenMapPtr();
            const double scale = map ? map->getWorldToScreenFactor(simple->getBasePos()) : 1.0;
            simple->setDispl((p - simple->getBasePos()) * scale);
        } else {
            QN_THROW("Internal_geometry_error", "Symbol", symbolId, "this symbol cannot be placed");
        }
    }
    layOut(symbol);
}

void CGDrawEditManager::findAdjacentEdges(const DrawEditManager::EntitySelection& selection,
                                          qnvec::Vector<DrawEditManager::EntitySelection>& out) const {
    out.clear();
    if (selection.kind != 0) return;
    const auto* vertex = dynamic_cast<const DEVertex*>(getManager().getEntity(selection));
    if (vertex == nullptr) return;
    for (int edgeId : vertex->getAdjEdges()) {
        DrawEditManager::EntitySelection edge;
        edge.kind = 1;
        edge.objectId = selection.objectId;
        edge.partId = edgeId;
        out.push_back(edge);
    }
}

void CGDrawEditManager::findAdjacentVertices(const DrawEditManager::EntitySelection& selection,
                                             DrawEditManager::EntitySelection& first,
                                             DrawEditManager::EntitySelection& second) const {
    first = DrawEditManager::EntitySelection();
    second = DrawEditManager::EntitySelection();
    if (selection.kind != 1) return;
    const auto* edge = dynamic_cast<const FreeDEEdge*>(getManager().getEntity(selection));
    if (edge == nullptr) return;
    const DERenderObject& object = getManager().getObject(selection.objectId);
    auto vertexAt = [&](int id, DrawEditManager::EntitySelection& out) {
        if (id < 0 || id >= object.getNumberOfDrawVertices()) return;
        out.kind = 0;
        out.objectId = selection.objectId;
        out.partId = id;
    };
    vertexAt(edge->getStartVertex(), first);
    vertexAt(edge->getEndVertex(), second);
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
    if (tempIds_.count(symbolId) != 0) return {-1, -1};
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
