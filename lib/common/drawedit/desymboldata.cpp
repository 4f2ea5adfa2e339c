// DESymbolData, the base of constraint and dimension symbols: factory, records, print form,
// boxes and the pickability of parts.
#include "desymboldata.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <unordered_map>

#include "deedge.h"
#include "derenderobject.h"
#include "desymboldataangle.h"
#include "desymboldatacircle.h"
#include "desymboldatadistance.h"
#include "desymboldataellipse.h"
#include "desymboldataequaldistance.h"
#include "desymboldataequalradius.h"
#include "desymboldatarectangle.h"
#include "desymboldatasimpleconstraint.h"
#include "desymboldatasquare.h"
#include "desymboldataradius.h"
#include "desymboldatatotaledgelength.h"
#include "desymbolpart.h"
#include "deutil.h"
#include "draweditmanager.h"
#include "exception.h"
#include "serializable.h"

namespace DESymbolDataUtil {

// Holds what the symbol kinds share: creation by class identifier, the base record, part layout,
// dragging and selection by marking. A stored shared symbol is read by taking its class
// identifier, making an empty symbol through the factory table and letting that symbol's
// deserializeRaw fill it. A kind's createParts sizes the parts list and can then use layoutLinear
// or layoutRadial, which make missing parts and update present ones in place. The drag methods go
// the other way and turn a point into layout fields through assignScalar, which raises the
// modified flag. Layout does not touch the bounding box, so computeBoundingBox has to run after
// it.
double CircleArc::getRelativeAngle(const qnvec::DVec2& p) const {
    double t = std::atan2(p.y - c.y, p.x - c.x);
    double s = sa;
    double e = ea;
    DEUtil::computeStartEndCirclePars(s, e, ccw);
    DEUtil::moveToCircleInterval(s, e, t);
    // An arc whose two ends coincide has no length to divide by and gives 0. Otherwise s = 0, e =
    // 2 and t = 0.5 give 0.25.
    return e != s ? (t - s) / (e - s) : 0.0;
}

// A point at distance 3 from the centre of an arc of radius 2 gives 1.5. The guard avoids a
// division by zero for an arc without a radius.
double CircleArc::getRelativeRadius(const qnvec::DVec2& p) const {
    return r > 0 ? (p - c).norm() / r : 0.0;
}

// Six values without a tag or count, so operator>> must take them in this same order. The arc is
// embedded in the records of the radius-like kinds, and a changed order would shift all that
// follows it there.
OSerialStream& operator<<(OSerialStream& os, const CircleArc& arc) {
    return os << arc.c.x << arc.c.y << arc.r << arc.sa << arc.ea << arc.ccw;
}

ISerialStream& operator>>(ISerialStream& is, CircleArc& arc) {
    return is >> arc.c.x >> arc.c.y >> arc.r >> arc.sa >> arc.ea >> arc.ccw;
}

std::ostream& operator<<(std::ostream& os, const CircleArc& arc) {
    return os << "c:" << arc.c << " r:" << arc.r << " sa:" << arc.sa << " ea:" << arc.ea << " ccw:" << arc.ccw;
}

}  // namespace DESymbolDataUtil

namespace {

using Factory = std::shared_ptr<DESymbolData> (*)();

// The concrete kinds by class identifier; filled once on first use.
const std::unordered_map<std::string, Factory>& factoryTable() {
    // The keys are the class names as DE_SYMBOL_KIND spells them, the same strings that getClassID
    // puts into records. Renaming a class therefore changes the key, and records with the former
    // name no longer find an entry. A new kind needs a line here, or its records can be written
    // but not read back through a shared pointer.
    static const std::unordered_map<std::string, Factory> table = [] {
        std::unordered_map<std::string, Factory> t;
        t[DESymbolDataCoincident::getStaticClassID()] = &DESymbolDataCoincident::create;
        t[DESymbolDataConcentric::getStaticClassID()] = &DESymbolDataConcentric::create;
        t[DESymbolDataParallel::getStaticClassID()] = &DESymbolDataParallel::create;
        t[DESymbolDataPerpendicular::getStaticClassID()] = &DESymbolDataPerpendicular::create;
        t[DESymbolDataPosition::getStaticClassID()] = &DESymbolDataPosition::create;
        t[DESymbolDataTangent::getStaticClassID()] = &DESymbolDataTangent::create;
        t[DESymbolDataSquare::getStaticClassID()] = &DESymbolDataSquare::create;
        t[DESymbolDataRectangle::getStaticClassID()] = &DESymbolDataRectangle::create;
        t[DESymbolDataCircle::getStaticClassID()] = &DESymbolDataCircle::create;
        t[DESymbolDataEllipse::getStaticClassID()] = &DESymbolDataEllipse::create;
        t[DESymbolDataEqualRadius::getStaticClassID()] = &DESymbolDataEqualRadius::create;
        t[DESymbolDataRadius::getStaticClassID()] = &DESymbolDataRadius::create;
        t[DESymbolDataDistance::getStaticClassID()] = &DESymbolDataDistance::create;
        t[DESymbolDataAngle::getStaticClassID()] = &DESymbolDataAngle::create;
        t[DESymbolDataTotalEdgeLength::getStaticClassID()] = &DESymbolDataTotalEdgeLength::create;
        t[DESymbolDataEqualDistance::getStaticClassID()] = &DESymbolDataEqualDistance::create;
        return t;
    }();
    return table;
}

}  // namespace

// The symbol type is fixed here by the concrete kind. deserializeRaw compares the stored type with
// it and does not overwrite it.
DESymbolData::DESymbolData(DESymbolDataUtil::DESymbolType type, int id)
    : DEObject(id, CgSymbolObject), symbolType_(type) {}

DESymbolData::~DESymbolData() = default;

const DESymbolPart& DESymbolData::getPart(int index) const {
    // The range is tested before the entry is touched. An entry can be empty even within the
    // range, because resizeParts adds empty ones.
    if (index < 0 || index >= getNumberOfParts() || parts_[index] == nullptr)
        QN_THROW("Tavrel_assertion_failure", "Part", index, "no symbol part at this index");
    return *parts_[index];
}

// Guards the two-element arrays behind accessors such as DESymbolDataAngle::getDir: a k of -1 or 2
// fails here instead of indexing outside the array.
std::size_t DESymbolData::pairIndex(int k) {
    if (k != 0 && k != 1) QN_THROW("Tavrel_assertion_failure", "Index", k, "a symbol pair has the indices 0 and 1");
    return static_cast<std::size_t>(k);
}

std::shared_ptr<DESymbolData> DESymbolData::create(const std::string& classId) {
    const auto& table = factoryTable();
    const auto it = table.find(classId);
    // An identifier without a table entry is an error, so callers get a symbol or an exception,
    // not a null pointer.
    if (it == table.end()) QN_THROW("Incompatible_native_file_version", "Class", classId);
    return it->second();
}

// The reader takes id, type, marking and policy first, which is the part the DEEntity call writes.
// The symbol type goes out as a plain int, so the numbers of DESymbolType are part of the stored
// format and must not be reassigned.
void DESymbolData::serializeRaw(OSerialStream& os) const {
    DEEntity::serializeRaw(os);
    os << static_cast<int>(symbolType_) << valid_ << modified_;
}

// Everything is read into locals and stored only after both type checks, so a record of the wrong
// type leaves the symbol's fields as they were. The stream has still moved on by what was read.
void DESymbolData::deserializeRaw(ISerialStream& is) {
    int id = 0;
    int type = 0;
    int marking = 0;
    int policy = 0;
    int symbolType = 0;
    bool valid = false;
    bool modified = false;
    is >> id >> type >> marking >> policy;
    if (type != CgSymbolObject) QN_THROW("Incompatible_version", "Entity_type", type);
    is >> symbolType;
    if (symbolType != symbolType_) QN_THROW("Incompatible_version", "Symbol_type", symbolType);
    is >> valid >> modified;
    restoreRaw(id, CgSymbolObject, marking, static_cast<DERenderPolicy>(policy));
    valid_ = valid;
    modified_ = modified;
}

void DESymbolData::print(std::ostream& os) const {
    os << getClassID() << " id:" << getEntityId() << " valid:" << valid_;
}

void DESymbolData::computeBoundingBox(const PlaneScreenMap& map) {
    // With 0 for both masks no part is filtered out.
    boundingBox_ = getMarkedBoundingBox(map, 0, 0);
}

DEBoundingBox DESymbolData::getMarkedBoundingBox(const PlaneScreenMap& map, int include, int exclude) const {
    DEBoundingBox box;
    for (const auto& part : parts_) {
        if (part == nullptr) continue;
        const int m = part->getMarking();
        // Exclusion wins over inclusion: with include 1 and exclude 2, a part marked 3 is left out
        // and one marked 1 is merged. If no part qualifies, the default-constructed box is
        // returned.
        if ((include == 0 || (m & include) != 0) && (m & exclude) == 0) box.merge(part->calcBoundingBox(map));
    }
    return box;
}

void DESymbolData::assign(qnvec::DVec2& target, const qnvec::DVec2& value) {
    assignScalar(target.x, value.x);
    assignScalar(target.y, value.y);
}

// NaN is tested first because std::clamp would hand it back unchanged, as its comparisons with NaN
// are false.
double DESymbolData::clampUnit(double f) { return std::isnan(f) ? 1.0 : std::clamp(f, 0.0, 1.0); }

qnvec::DVec2 DESymbolData::unitOr(const qnvec::DVec2& v, const qnvec::DVec2& fallback) {
    qnvec::DVec2 u = v;
    u.normalize();
    // The test looks at the result of normalising, not at the input, so it also catches vectors
    // whose length underflows or overflows.
    return std::isfinite(u.x) && std::isfinite(u.y) && u.norm2() > 0 ? u : fallback;
}

// Counts entries only; an entry within the count may still be empty, which presentParts checks
// separately with hasPart.
void DESymbolData::requireParts(int needed) const {
    if (getNumberOfParts() < needed)
        QN_THROW("Tavrel_assertion_failure", "Parts", getNumberOfParts(), "the symbol is not laid out");
}

// Uses the entries first, first + 1 and first + 2, and partEntry does no range check, so the
// caller must have resized the list to at least first + 3. The casts rely on those entries holding
// an arrow, leader lines and a label in this order. startHead and useAnchors are handed over only
// when a part is made; an update passes just geometry and text.
void DESymbolData::layoutLinear(int first, const LinearDimension& d, const std::string& text) {
    std::shared_ptr<DESymbolPart>& arrow = partEntry(first);
    if (arrow != nullptr)
        static_cast<DESymbolPartArrow&>(*arrow).updatePart(d.arrowStart, d.arrowEnd, d.inside, d.externalLength);
    else
        arrow = std::make_shared<DESymbolPartArrow>(first, d.arrowStart, d.arrowEnd, d.inside, d.startHead, true, false,
                                                    d.externalLength, *this);
    std::shared_ptr<DESymbolPart>& lines = partEntry(first + 1);
    if (lines != nullptr)
        static_cast<DESymbolPartLeaderLines&>(*lines).updatePart(d.lineStart, d.lineEnd, d.lineDir);
    else
        lines = std::make_shared<DESymbolPartLeaderLines>(first + 1, d.lineStart, d.lineEnd, d.lineDir, true, *this);
    std::shared_ptr<DESymbolPart>& label = partEntry(first + 2);
    if (label != nullptr)
        static_cast<DESymbolPartTextLabel&>(*label).updatePart(text, d.labelPos);
    else
        label = std::make_shared<DESymbolPartTextLabel>(first + 2, text, d.labelPos, qnvec::DVec2(0, 0), d.useAnchors,
                                                        false, *this);
}

// Splits p - p0 into a share along v and a signed distance across it. With p0 = (0, 0), v = (10,
// 0) and p = (4, 3), r is 40 / 100 = 0.4 and displ is 30 / 10 = 3.
void DESymbolData::dragLinear(int mode, const qnvec::DVec2& p0, const qnvec::DVec2& v, const qnvec::DVec2& p,
                              bool& inside, double& labelPos, double& displ) {
    const double l2 = v.norm2();
    // Written as a negation so that a NaN length returns too.
    if (!(l2 > 0)) return;
    const double r = ((p - p0) * v) / l2;
    // The arrow counts as inside while p projects between the two ends; r = 1.2 makes it outside,
    // whereas a label dragged there is clamped to 1.
    if (mode == 0)
        assignScalar(inside, 0 <= r && r <= 1);
    else
        assignScalar(labelPos, clampUnit(r));
    // The normal (-v.y, v.x) is v turned a quarter counter-clockwise, so points to the left of v
    // get a positive displacement. It is as long as v, hence the division by the length.
    assignScalar(displ, ((p - p0) * qnvec::DVec2(-v.y, v.x)) / std::sqrt(l2));
}

// For a = (0, 0), b = (4, 0) and end = (6, 1) the squared distances are 37 and 5, so the line
// starts at b.
qnvec::DVec2 DESymbolData::leaderStartAtEdge(const qnvec::DVec2& end, const qnvec::DVec2& a, const qnvec::DVec2& b) {
    if (end.onSegment(a, b, 1e-10)) return end;
    return (end - a).norm2() < (end - b).norm2() ? a : b;
}

// The ends must be final before this call, since each start is chosen from its end. Starts that
// find no usable edge keep the value the caller put there.
void DESymbolData::attachToSelectedEdges(const DrawEditManager& manager, int first, const PointPair& ends,
                                         PointPair& starts) const {
    qnvec::Vector<DrawEditManager::EntitySelection> selections;
    manager.getSymbolSelections(getEntityId(), selections);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t at = static_cast<std::size_t>(first) + i;
        if (at >= selections.size()) break;
        const DrawEditManager::EntitySelection& s = selections[at];
        if (s.kind != 1 || s.objectId < 0 || !manager.objectExists(s.objectId)) continue;
        const DERenderObject& object = manager.getObject(s.objectId);
        // The part id is checked against the object's edge count before it is used as an edge
        // index.
        if (s.partId < 0 || s.partId >= object.getNumberOfDrawEdges()) continue;
        const DEEdge& edge = object.getDrawEdge(s.partId);
        if (!edge.isStraight()) continue;
        qnvec::DVec2 a;
        qnvec::DVec2 b;
        edge.getStartEnd(a, b);
        starts[i] = leaderStartAtEdge(ends[i], a, b);
    }
}

// Arrow tip and label lie on one ray from the centre: for radius 2 and labelRadius 0.5 the tip is
// 2 away and the label 1. The list must already reach arrowIndex + 1.
void DESymbolData::layoutRadial(int arrowIndex, const DESymbolDataUtil::CircleArc& arc, double angDispl,
                                double labelRadius, const std::string& text, bool useAnchors, bool transformShift) {
    const double theta = DEUtil::calculateMidAngleAfterDisplacement(arc, angDispl);
    const qnvec::DVec2 dir(std::cos(theta), std::sin(theta));
    const qnvec::DVec2 p = arc.c + dir * arc.r;
    std::shared_ptr<DESymbolPart>& arrow = partEntry(arrowIndex);
    if (arrow != nullptr)
        static_cast<DESymbolPartArrow&>(*arrow).updatePart(arc.c, p, true, 0.0f);
    else
        arrow = std::make_shared<DESymbolPartArrow>(arrowIndex, arc.c, p, true, false, true, true, 0.0f, *this);
    const qnvec::DVec2 q = arc.c + dir * (labelRadius * arc.r);
    std::shared_ptr<DESymbolPart>& label = partEntry(arrowIndex + 1);
    if (label != nullptr)
        static_cast<DESymbolPartTextLabel&>(*label).updatePart(text, q);
    else
        label = std::make_shared<DESymbolPartTextLabel>(arrowIndex + 1, text, q, qnvec::DVec2(0, 0), useAnchors,
                                                        transformShift, *this);
}

void DESymbolData::dragRadial(bool label, const DESymbolDataUtil::CircleArc& arc, const qnvec::DVec2& p,
                              double& labelRadius, double& angDispl) {
    if (label) {
        double g = arc.getRelativeRadius(p);
        // Limits the label radius to 1, so the label is not dragged beyond the arc: with radius 2,
        // a point at distance 3 gives 1.5 and becomes 1, while one at distance 1 keeps 0.5. The
        // negated test turns NaN into 1 as well.
        if (!(g < 1)) g = 1;
        assignScalar(labelRadius, g);
    }
    // The displacement counts from the middle of the arc, so it stays within -0.5 and 0.5: a
    // relative angle of 0.75 stores 0.25, and a point beyond the end stores 0.5.
    assignScalar(angDispl, clampUnit(arc.getRelativeAngle(p)) - 0.5);
}

// readRadiusFields must take these in the same order.
void DESymbolData::writeRadiusFields(OSerialStream& os, double labelRadius, double angDispl,
                                     const DESymbolDataUtil::CircleArc& arc, const std::string& text) {
    os << labelRadius << angDispl << arc << text;
}

void DESymbolData::readRadiusFields(ISerialStream& is, double& labelRadius, double& angDispl,
                                    DESymbolDataUtil::CircleArc& arc, std::string& text) {
    is >> labelRadius >> angDispl >> arc >> text;
}

void DESymbolData::printRadiusFields(std::ostream& os, double labelRadius, double angDispl,
                                     const DESymbolDataUtil::CircleArc& arc, const std::string& text) {
    os << " lr:" << labelRadius << " aDispl:" << angDispl << " " << arc << " txt:" << text;
}

// Works on the parts present at the moment, so it belongs after they have been made. As it only
// sets restrictions, a part restricted earlier is not released here when the symbol becomes
// pickable again.
void DESymbolData::syncPickable() {
    const bool notPickable = !isPickable();
    const bool draggable = isDraggable();
    for (const auto& part : parts_) {
        if (part == nullptr) continue;
        if (notPickable)
            part->markStyle(NotPickable | NotDraggable, true);
        else if (!draggable || !part->isPickable())
            part->markDraggable(false);
    }
}

OSerialStream& operator<<(OSerialStream& os, const DESymbolData& symbol) {
    os.writeCompact(symbol.getClassID());
    symbol.serializeRaw(os);
    return os;
}

ISerialStream& operator>>(ISerialStream& is, DESymbolData& symbol) {
    std::string id;
    is.readCompact(id);
    // This form fills an existing symbol and cannot change its kind, so the identifier must match
    // before any field is read.
    if (id != symbol.getClassID()) QN_THROW("Incompatible_version", "Class", id);
    symbol.deserializeRaw(is);
    return is;
}

// A leading 0 or 1 tells null from present. The identifier is written with the plain string
// operator, not writeCompact, so this record cannot be read by the operator for a symbol
// reference, or the other way round.
OSerialStream& operator<<(OSerialStream& os, const std::shared_ptr<DESymbolData>& symbol) {
    if (symbol == nullptr) return os << 0;
    os << 1 << symbol->getClassID();
    symbol->serializeRaw(os);
    return os;
}

ISerialStream& operator>>(ISerialStream& is, std::shared_ptr<DESymbolData>& symbol) {
    int set = 0;
    is >> set;
    if (set == 0) return is;
    std::string id;
    is >> id;
    // The caller's pointer is replaced only after the whole record was read; an exception on the
    // way leaves it pointing at its former symbol.
    std::shared_ptr<DESymbolData> fresh = DESymbolData::create(id);
    fresh->deserializeRaw(is);
    symbol = std::move(fresh);
    return is;
}

std::ostream& operator<<(std::ostream& os, const DESymbolData& symbol) {
    symbol.print(os);
    return os;
}
