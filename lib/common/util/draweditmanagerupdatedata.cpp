// Serialized forms, polymorphic reading and merge rules of the sketch change records, and the
// list of pending records.
#include "draweditmanagerupdatedata.h"

#include <algorithm>
#include <mutex>

#include "exception.h"
#include "prop.h"

namespace {

using qnutil::DrawEditManagerUpdateData;

// The first value of a record's data; a reader refuses a different one, so a change to the layout
// needs a new number.
constexpr int c_formatVersion = 0;

// The constraint-geometry factory, kept under DrawEditManagerUpdateData::cgLoadMutex.
std::weak_ptr<qnutil::IDrawEditManagerUpdateDataFactory>& cgFactory() {
    // The weak pointer means that registering a factory does not keep it alive: its owner must, or
    // reading a constraint-geometry record throws.
    static std::weak_ptr<qnutil::IDrawEditManagerUpdateDataFactory> factory;
    return factory;
}

// Reads a count written as unsigned: negative counts, and counts of elements (at least
// minBytes each) that cannot fit in what the stream can still hold, are refused.
qnserial::CountRead readCount(ISerialStream& is, std::uint64_t minBytes) {
    const qnserial::CountRead c = qnserial::readCheckedCount(is, minBytes);
    if (c.status != qnserial::CountStatus::ok)
        QN_THROW("Invalid_draw_edit_data", "Count", c.count);
    return c;
}

void writeCount(OSerialStream& os, std::size_t n) {
    os << static_cast<unsigned>(n);
}

void writePoints(OSerialStream& os, const qnvec::Vector<qnvec::DVec2>& points) {
    // The layout has to be the one that >> expects for a whole vector, because the readers take
    // point lists that way.
    writeCount(os, points.size());
    for (const auto& p : points)
        os << p;
}

void writeEdge(OSerialStream& os, const qnutil::FreeDrawEditGenericRep::Edge& e) {
    // The order of the fields is the format: readEdge must take them in the same sequence, and
    // c_minEdgeBytes must follow when a field is added.
    os << e.kind << e.degree << e.startVertex << e.endVertex << e.knots << e.weights;
    writePoints(os, e.controlPoints);
    os << e.startParam << e.endParam << e.center << e.radius << e.counterClockwise;
}

// Sizes list, empty, to the count and reads each element in place through readOne(element).
template <class List, class ReadOne>
void readElements(const qnserial::CountRead& count, List& list, ReadOne readOne) {
    // The callback receives a run of n elements starting at first, so the index into list is first
    // + i.
    qnserial::readCounted(list, count, [&](std::size_t first, int n) {
        for (int i = 0; i < n; ++i)
            readOne(list[first + static_cast<std::size_t>(i)]);
    });
}

// Writes a map of element lists: its size, then per entry the key, the list's size and each
// element through writeOne.
template <class Map, class WriteOne>
void writeKeyedLists(OSerialStream& os, const Map& map, WriteOne writeOne) {
    writeCount(os, map.size());
    for (const auto& [key, list] : map) {
        os << key;
        writeCount(os, list.size());
        for (const auto& element : list)
            writeOne(element);
    }
}

// Reads what writeKeyedLists wrote into map, emptied first; each element takes at least
// minBytes and is made by readOne. A repeated key replaces the earlier list.
template <class Map, class ReadOne>
void readKeyedLists(ISerialStream& is, Map& map, std::uint64_t minBytes, ReadOne readOne) {
    map.clear();
    // An entry takes at least 8 bytes, four for the key and four for the list's count, even if its
    // list is empty.
    const int n = readCount(is, 8).count;
    for (int i = 0; i < n; ++i) {
        int key = 0;
        is >> key;
        const qnserial::CountRead count = readCount(is, minBytes);
        // The list is filled before it enters the map, so a read that throws halfway leaves no
        // partial list under the key.
        typename Map::mapped_type list;
        readElements(count, list, readOne);
        map[key] = std::move(list);
    }
}

void readEdge(ISerialStream& is, qnutil::FreeDrawEditGenericRep::Edge& e) {
    is >> e.kind >> e.degree >> e.startVertex >> e.endVertex >> e.knots >> e.weights >> e.controlPoints;
    is >> e.startParam >> e.endParam >> e.center >> e.radius >> e.counterClockwise;
}

// The smallest binary size of one edge: four ints, three counts, five doubles (parameters,
// centre, radius) and a bool.
constexpr std::uint64_t c_minEdgeBytes = 4 * 4 + 3 * 4 + 5 * 8 + 1;

} // namespace

namespace qnutil {

IDrawEditManagerUpdateDataFactory::~IDrawEditManagerUpdateDataFactory() = default;

// Stays null until setCGHLibraryLoader is called; reading a constraint-geometry record before that
// throws.
void (*DrawEditManagerUpdateData::loadCGHLibrary)() = nullptr;

DrawEditManagerUpdateData::DrawEditManagerUpdateData(int revision, DEMUpdateDataType type)
    : revision_(revision), dataType_(type) {}

DrawEditManagerUpdateData::~DrawEditManagerUpdateData() = default;

void DrawEditManagerUpdateData::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    // Derived records call this first, so a record's data begins with version, revision and type,
    // the order in which deserializeRaw reads them.
    os << c_formatVersion << revision_ << static_cast<int>(dataType_);
}

void DrawEditManagerUpdateData::deserializeRaw(ISerialStream& is) {
    int version = 0;
    int revision = 0;
    int type = 0;
    is >> version;
    // Checked before anything else is read, since the rest may be laid out differently under
    // another version.
    if (version != c_formatVersion)
        QN_THROW("Incompatible_native_file_version");
    is >> revision >> type;
    // Catches data whose type does not match the class chosen from the identifier. revision_ is
    // set after this test, so a refused record keeps its old revision.
    if (type != static_cast<int>(dataType_))
        QN_THROW("Invalid_draw_edit_data", "Data_type", type);
    revision_ = revision;
}

int DrawEditManagerUpdateData::getNumConstraintsToCreate() const {
    return 0;
}

int DrawEditManagerUpdateData::getConstraintType(int) const {
    return 0;
}

std::shared_ptr<DrawEditManagerUpdateData>
DrawEditManagerUpdateData::deserializePolymorphic(ISerialStream& is) {
    // The identifier picks the class, an empty record of that class is made, and the record then
    // reads its own data. An unknown identifier throws, so record is not null when deserializeRaw
    // is called.
    std::string id;
    is >> id;
    std::shared_ptr<DrawEditManagerUpdateData> record;
    if (id == "CGDEMUpdateData") {
        std::lock_guard<std::recursive_mutex> lock(cgLoadMutex());
        if (!loadCGHLibrary)
            QN_THROW("Internal_geometry_error", "missing CGH library loader");
        // The loader runs for each such record, so it has to accept repeated calls. The factory is
        // looked up afterwards because the loader is what registers it.
        loadCGHLibrary();
        std::shared_ptr<IDrawEditManagerUpdateDataFactory> factory = cgFactory().lock();
        if (!factory)
            QN_THROW("Internal_geometry_error", "missing CG factory");
        record = factory->createUpdateData();
        if (!record)
            QN_THROW("Internal_geometry_error", "missing CG factory");
    } else if (id == "FreeDEMUpdateData") {
        // The revision -1 is a placeholder that deserializeRaw replaces with the stored one.
        record = std::make_shared<FreeDEMUpdateData>(-1);
    } else if (id == "SelectionDEMUpdateData") {
        record = std::make_shared<SelectionDEMUpdateData>(-1);
    } else if (id == "ClearDEMUpdateData") {
        record = std::make_shared<ClearDEMUpdateData>();
    } else {
        QN_THROW("Tavrel_assertion_failure");
    }
    record->deserializeRaw(is);
    return record;
}

void DrawEditManagerUpdateData::registerCGFactory(
    const std::shared_ptr<IDrawEditManagerUpdateDataFactory>& factory) {
    std::lock_guard<std::recursive_mutex> lock(cgLoadMutex());
    cgFactory() = factory;
}

void DrawEditManagerUpdateData::setCGHLibraryLoader(void (*loader)()) {
    loadCGHLibrary = loader;
}

std::recursive_mutex& DrawEditManagerUpdateData::cgLoadMutex() {
    // Recursive, because the loader registers the factory from within the reading path.
    static std::recursive_mutex mutex;
    return mutex;
}

FreeDrawEditGenericRep::~FreeDrawEditGenericRep() = default;

std::string FreeDrawEditGenericRep::getClassID() const {
    return "FreeDrawEditGenericRep";
}

void FreeDrawEditGenericRep::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    // The counts are kept beside the vectors and must agree with them; a mismatch throws before
    // anything is written.
    if (numVertices < 0 || static_cast<std::size_t>(numVertices) != vertexCoords.size() || numEdges < 0 ||
        static_cast<std::size_t>(numEdges) != edges.size())
        QN_THROW("Tavrel_assertion_failure");
    os << numVertices;
    // writePoints writes the count again, so two vertices give 2, 2 and then the points. The
    // reader compares both numbers.
    writePoints(os, vertexCoords);
    os << numEdges;
    for (const auto& e : edges)
        writeEdge(os, e);
}

void FreeDrawEditGenericRep::deserializeRaw(ISerialStream& is) {
    int vertexCount = 0;
    is >> vertexCount >> vertexCoords;
    numVertices = vertexCount;
    if (vertexCount < 0 || static_cast<std::size_t>(vertexCount) != vertexCoords.size())
        QN_THROW("Invalid_draw_edit_data", "Count", vertexCount);
    // The smallest edge is 16 + 12 + 40 + 1 = 69 bytes, so a count of 1000 is refused unless the
    // stream can still hold 69000 bytes.
    const qnserial::CountRead edgeCount = readCount(is, c_minEdgeBytes);
    // readElements expects an empty list, so edges from an earlier read are dropped first.
    edges.clear();
    readElements(edgeCount, edges, [&](Edge& e) { readEdge(is, e); });
    numEdges = edgeCount.count;
}

ClearDEMUpdateData::ClearDEMUpdateData() : DrawEditManagerUpdateData(-1, ClearData) {}

ClearDEMUpdateData::~ClearDEMUpdateData() = default;

std::string ClearDEMUpdateData::getClassID() const {
    return "ClearDEMUpdateData";
}

bool ClearDEMUpdateData::fullUpdate() const {
    return true;
}

std::shared_ptr<const DrawEditManagerUpdateData>
ClearDEMUpdateData::tryMerge(const std::shared_ptr<const DrawEditManagerUpdateData>& next) const {
    // A full update makes the cleared state irrelevant, so next takes this record's place. Null
    // means that the two cannot be merged and both must be kept.
    if (next && next->fullUpdate())
        return next;
    return nullptr;
}

DrawEditData::DrawEditData(DrawEditData&& other) noexcept : records_(std::move(other.records_)) {}

DrawEditData& DrawEditData::operator=(DrawEditData&& other) noexcept {
    if (this == &other)
        return *this;
    changeId_ = other.changeId_;
    records_ = std::move(other.records_);
    return *this;
}

void DrawEditData::addData(const std::shared_ptr<const DrawEditManagerUpdateData>& data) {
    // A null record is ignored and does not count as a change.
    if (!data)
        return;
    changeId_.markChange();
    // A full update replaces whatever is pending: a list of A and B followed by the full update F
    // becomes just F.
    if (records_.empty() || data->fullUpdate()) {
        records_.clear();
        records_.push_back(data);
        return;
    }
    // The newest record alone is offered the merge, which keeps the order of the older ones. With
    // a free record pending, constraint-geometry data takes its place, while a selection record is
    // appended.
    std::shared_ptr<const DrawEditManagerUpdateData> merged = records_.back()->tryMerge(data);
    if (merged)
        records_.back() = std::move(merged);
    else
        records_.push_back(data);
}

} // namespace qnutil

using qnutil::DrawEditManagerUpdateData;

FreeDEMUpdateData::FreeDEMUpdateData(int revision) : DrawEditManagerUpdateData(revision, FreeData) {}

FreeDEMUpdateData::~FreeDEMUpdateData() = default;

std::string FreeDEMUpdateData::getClassID() const {
    return "FreeDEMUpdateData";
}

bool FreeDEMUpdateData::fullUpdate() const {
    return true;
}

std::shared_ptr<const DrawEditManagerUpdateData>
FreeDEMUpdateData::tryMerge(const std::shared_ptr<const DrawEditManagerUpdateData>& next) const {
    // Constraint-geometry data replaces a free record even when it is not a full update.
    if (next && (next->getDataType() == CGData || next->fullUpdate()))
        return next;
    return nullptr;
}

void FreeDEMUpdateData::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    // The base part goes first, then the three maps, in the order that deserializeRaw reads them.
    DrawEditManagerUpdateData::serializeRaw(os, prop);
    writeVisibleObjectIDs(os, visibleObjectIds_);
    writeKeyedLists(os, featureByteData_, [&](unsigned char b) { os << b; });
    writeGenericFeatureMap(os, genericFeatureMap_);
}

void FreeDEMUpdateData::deserializeRaw(ISerialStream& is) {
    DrawEditManagerUpdateData::deserializeRaw(is);
    readVisibleObjectIDs(is, visibleObjectIds_);
    // The minimum of 1 is the size of one byte element, so a list may claim no more bytes than the
    // stream can still hold.
    readKeyedLists(is, featureByteData_, 1, [&](unsigned char& b) { is >> b; });
    readGenericFeatureMap(is, genericFeatureMap_);
}

void FreeDEMUpdateData::writeVisibleObjectIDs(OSerialStream& os, const VisibleObjectMap& map) {
    writeCount(os, map.size());
    for (const auto& [key, ids] : map)
        os << key << ids;
}

void FreeDEMUpdateData::readVisibleObjectIDs(ISerialStream& is, VisibleObjectMap& map) {
    map.clear();
    // The least entry is again 8 bytes: the key and the count of an empty identifier list.
    const int n = readCount(is, 8).count;
    for (int i = 0; i < n; ++i) {
        int key = 0;
        qnvec::Vector<int> ids;
        is >> key >> ids;
        map[key] = std::move(ids);
    }
}

void FreeDEMUpdateData::writeGenericFeatureMap(OSerialStream& os, const GenericFeatureMap& map) {
    // serialize takes a Prop by reference, so one empty object is shared by all the
    // representations written.
    qnbase::Prop empty;
    writeKeyedLists(os, map, [&](const qnutil::FreeDrawEditGenericRep& rep) { rep.serialize(os, empty); });
}

void FreeDEMUpdateData::readGenericFeatureMap(ISerialStream& is, GenericFeatureMap& map) {
    // A representation is at least its class identifier's length and three counts.
    readKeyedLists(is, map, 16, [&](qnutil::FreeDrawEditGenericRep& rep) { rep.deserialize(is); });
}

void FreeDEMUpdateData::generateFreeUpdateData(const VisibleObjectMap& visibleObjectIds,
                                               const FeatureByteMap& featureByteData) {
    // Replaces the identifiers and the byte data; the generic representations and the revision
    // stay as they were.
    visibleObjectIds_ = visibleObjectIds;
    featureByteData_ = featureByteData;
}

void FreeDEMUpdateData::setGenericRepVecSize(int key, int n) {
    if (n < 0)
        QN_THROW("Tavrel_assertion_failure");
    // Drops the representations stored under key, so pointers that getNewRep gave out for it are
    // no longer valid.
    genericFeatureMap_[key] = qnvec::Vector<qnutil::FreeDrawEditGenericRep>(static_cast<std::size_t>(n));
}

qnutil::FreeDrawEditGenericRep* FreeDEMUpdateData::getNewRep(int key, int index) {
    // Call setGenericRepVecSize for the key first: an unknown key gets an empty list here, and
    // then any index throws. The map owns the returned object.
    auto& reps = genericFeatureMap_[key];
    if (index < 0 || static_cast<std::size_t>(index) >= reps.size())
        QN_THROW("Tavrel_assertion_failure");
    return &reps[static_cast<std::size_t>(index)];
}

SelectionDEMUpdateData::SelectionDEMUpdateData(int revision)
    : DrawEditManagerUpdateData(revision, SelectionData) {}

SelectionDEMUpdateData::~SelectionDEMUpdateData() = default;

std::string SelectionDEMUpdateData::getClassID() const {
    return "SelectionDEMUpdateData";
}

bool SelectionDEMUpdateData::fullUpdate() const {
    // A selection record describes a step and not a whole state, so addData does not discard the
    // pending records for it.
    return false;
}

std::shared_ptr<const DrawEditManagerUpdateData>
SelectionDEMUpdateData::tryMerge(const std::shared_ptr<const DrawEditManagerUpdateData>&) const {
    // Selection records are not merged, so successive ones stay in the list in the order they were
    // added.
    return nullptr;
}

void SelectionDEMUpdateData::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    DrawEditManagerUpdateData::serializeRaw(os, prop);
    // deserializeRaw must read these fields in the same order.
    os << sequence << objectId << partKind << marking << unmarkedPartIds << markedPartIds << restart;
}

void SelectionDEMUpdateData::deserializeRaw(ISerialStream& is) {
    DrawEditManagerUpdateData::deserializeRaw(is);
    is >> sequence >> objectId >> partKind >> marking >> unmarkedPartIds >> markedPartIds >> restart;
}
