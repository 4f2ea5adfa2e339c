// FreeDrawEditFeature, FreeDECurveComponent and FreeDERenderObject.
#include "freedraweditfeature.h"

#include <algorithm>
#include <cmath>

#include "exception.h"
#include "freedeedge.h"
#include "freedraweditmanager.h"
#include "serializable.h"
#include "serialstream.h"

// The owner is kept as a plain pointer that the object does not own, so it has to be rewritten
// whenever the object passes to another feature; adoptObjects does that.
FreeDERenderObject::FreeDERenderObject(FreeDrawEditFeature& owner, int objectId, bool editable)
    : DERenderObject(objectId, CurveObject, editable), owner_(&owner) {}

// Moving out the base part leaves the three members declared here untouched, so reading them from
// other afterwards is well defined.
FreeDERenderObject::FreeDERenderObject(FreeDERenderObject&& other) noexcept
    : DERenderObject(std::move(other)),
      owner_(other.owner_),
      primaryVertexCount_(other.primaryVertexCount_),
      primaryEdgeCount_(other.primaryEdgeCount_) {
    // Each edge holds a pointer to the object it belongs to. Without this step the moved edges
    // would still name the old object.
    repointEdges();
}

FreeDERenderObject::~FreeDERenderObject() = default;

void FreeDERenderObject::repointEdges() {
    for (int i = 0; i < getNumberOfDrawEdges(); ++i) getDrawEdge(i).object_ = this;
}

// The loop takes the first primaryEdgeCount_ list entries as the primary edges, so a shape has to
// create its primary edges before its auxiliary ones. With 4 primary and 2 auxiliary edges, edges
// 0 to 3 are entered and 4 and 5 are not.
void FreeDERenderObject::setupVtxToEdgAdj() {
    for (int i = 0; i < primaryEdgeCount_; ++i) {
        // An end without a vertex (id -1, as generic edges may have) has no adjacency.
        const FreeDEEdge& e = getDrawEdge(i);
        if (e.getStartVertex() >= 0) DERenderObject::getDrawVertex(e.getStartVertex()).addAdjEdge(i);
        if (e.getEndVertex() >= 0) DERenderObject::getDrawVertex(e.getEndVertex()).addAdjEdge(i);
    }
}

void FreeDERenderObject::drawVertexIDToGeomVertices(int, qnvec::Vector<int>&) const {}
void FreeDERenderObject::drawEdgeIDToGeomEdges(int, qnvec::Vector<int>&) const {}
void FreeDERenderObject::geomVertexToDrawVertexIDs(int, qnvec::Vector<int>&) const {}
void FreeDERenderObject::geomEdgeToDrawEdgeIDs(int, qnvec::Vector<int>&) const {}

void FreeDERenderObject::addChangedEntityToDEM(DESketchPart* part) const {
    owner_->getDrawEditManager().addChangedEntity(part);
}

bool FreeDERenderObject::allowsVertexXYSnapping() const { return owner_->allowsVertexXYSnapping(); }

// The id is stored in the vertex, but later lookups go by list position. A shape therefore creates
// its vertices in the order 0, 1, 2 and so on.
void FreeDERenderObject::createDrawVertex(int vertexId, bool auxiliary, bool draggable, bool pickable) {
    appendDrawVertex(DEVertex(*this, vertexId, 0, 0, auxiliary, draggable, pickable, !draggable, false, false));
    if (!auxiliary) ++primaryVertexCount_;
}

// The same order rule holds as for vertices. The edge is appended as a FreeDEEdge held by pointer,
// which is what lets getDrawEdge cast back to that type.
void FreeDERenderObject::createDrawEdge(int edgeId, bool auxiliary, bool draggable, bool pickable) {
    appendDrawEdge(std::make_shared<FreeDEEdge>(*this, edgeId, auxiliary, draggable, pickable, !draggable));
    if (!auxiliary) ++primaryEdgeCount_;
}

void FreeDERenderObject::setVertexData(int vertexId, double x, double y) {
    setVertexData(vertexId, qnvec::DVec2(x, y));
}

// Only the vertex position is set here. The edge setters have to follow for edges whose geometry
// and box depend on it.
void FreeDERenderObject::setVertexData(int vertexId, const qnvec::DVec2& p) {
    DERenderObject::getDrawVertex(vertexId).setPos(p);
}

void FreeDERenderObject::setDataForStraightEdge(int edgeId, int startVertex, int endVertex) {
    FreeDEEdge& e = getDrawEdge(edgeId);
    e.setDataForStraightEdge(startVertex, endVertex);
    // The box is derived from the edge's data, so it is computed after the new data is in place;
    // the other setters keep the same order.
    e.computeBoundingBox();
}

void FreeDERenderObject::setDataForCircularEdge(int edgeId, int startVertex, int endVertex,
                                                const qnvec::DVec2& center, double radius, bool counterClockwise) {
    FreeDEEdge& e = getDrawEdge(edgeId);
    e.setDataForCircularEdge(startVertex, endVertex, center, radius, counterClockwise);
    e.computeBoundingBox();
}

void FreeDERenderObject::setDataForSplineEdge(int edgeId, int startVertex, int endVertex, double startParam,
                                              double endParam, int degree, const qnvec::Vector<double>& knots,
                                              const qnvec::Vector<qnvec::DVec2>& controlPoints,
                                              const qnvec::Vector<double>& weights) {
    FreeDEEdge& e = getDrawEdge(edgeId);
    e.setDataForSplineEdge(startVertex, endVertex, startParam, endParam, degree, knots, controlPoints, weights);
    e.computeBoundingBox();
}

// The knot vector is chosen from the degree alone and the rest is handed to the spline setter. A
// clamped segment needs control points + degree + 1 knots: 3 + 2 + 1 = 6 for degree 2 and 4 + 3 +
// 1 = 8 for degree 3. Every degree other than 2 gets the cubic knots, so callers have to pass 2 or
// 3.
void FreeDERenderObject::setDataForBezierEdge(int edgeId, int startVertex, int endVertex, int degree,
                                              const qnvec::Vector<qnvec::DVec2>& controlPoints,
                                              const qnvec::Vector<double>& weights) {
    static const qnvec::Vector<double> quadratic{0, 0, 0, 1, 1, 1};
    static const qnvec::Vector<double> cubic{0, 0, 0, 0, 1, 1, 1, 1};
    setDataForSplineEdge(edgeId, startVertex, endVertex, 0, 1, degree, degree == 2 ? quadratic : cubic, controlPoints,
                         weights);
}

// Changes the end vertex ids only; unlike the geometry setters it does not recompute the box.
void FreeDERenderObject::setEdgeStartEnd(int edgeId, int startVertex, int endVertex) {
    getDrawEdge(edgeId).setStartEndVertex(startVertex, endVertex);
}

void FreeDERenderObject::copyEdgeData(int edgeId, const FreeDEEdge& source) {
    FreeDEEdge& e = getDrawEdge(edgeId);
    e.copyData(source);
    e.computeBoundingBox();
}

// The cast is unchecked. It holds as long as edges enter the list as FreeDEEdge, the way
// createDrawEdge appends them.
FreeDEEdge& FreeDERenderObject::getDrawEdge(int edgeId) {
    return static_cast<FreeDEEdge&>(DERenderObject::getDrawEdge(edgeId));
}

const FreeDEEdge& FreeDERenderObject::getDrawEdge(int edgeId) const {
    return static_cast<const FreeDEEdge&>(DERenderObject::getDrawEdge(edgeId));
}

FreeDrawEditFeature::FreeDrawEditFeature(FreeDrawEditManager& manager, int featureId)
    : manager_(&manager), featureId_(featureId) {}

FreeDrawEditFeature::FreeDrawEditFeature(FreeDrawEditFeature&& other) noexcept
    : manager_(other.manager_), featureId_(other.featureId_) {
    adoptObjects(other, false);
}

FreeDrawEditFeature& FreeDrawEditFeature::operator=(FreeDrawEditFeature&& other) noexcept {
    // Assigning a feature to itself has to stop here: adoptObjects would append to the very list
    // it is iterating over.
    if (this != &other) {
        featureId_ = other.featureId_;
        adoptObjects(other, true);
    }
    return *this;
}

FreeDrawEditFeature::~FreeDrawEditFeature() = default;

// Moves the pointers, not the render objects, so each object keeps its address. From {A, null, B}
// this feature receives the same three entries, and the source is left with three null ones, its
// length unchanged. With append set, the entries already here keep their indices and the new ones
// follow.
void FreeDrawEditFeature::adoptObjects(FreeDrawEditFeature& from, bool append) {
    if (!append) objects_.clear();
    for (auto& entry : from.objects_) {
        // The objects report their changes through their owner: they follow the move.
        if (entry) entry->owner_ = this;
        // Placeholders are carried over too, since dropping one would shift the index of every
        // later object.
        objects_.push_back(std::move(entry));
    }
}

void FreeDrawEditFeature::updateBoundingBox() {
    for (auto& object : objects_)
        if (object) object->computeBoundingBox();
}

void FreeDrawEditFeature::preDragEntity(const qnvec::DVec2&) {}

int FreeDrawEditFeature::getFeatureId() const { return featureId_; }

int FreeDrawEditFeature::getNumObjects() const { return static_cast<int>(objects_.size()); }

// Because placeholders are left out, a position in the result need not be the object index:
// entries with ids 5, none, 9 give {5, 9}, where 9 belongs to index 2.
qnvec::Vector<int> FreeDrawEditFeature::getObjectIds() {
    qnvec::Vector<int> ids;
    for (const auto& object : objects_)
        if (object) ids.push_back(object->getEntityId());
    return ids;
}

// A null result is a valid answer for a placeholder, so callers have to test it before use.
FreeDERenderObject* FreeDrawEditFeature::getObjectByIndex(int index) const {
    if (index < 0 || index >= getNumObjects()) QN_THROW("Tavrel_assertion_failure", "Index", index);
    return objects_[index].get();
}

bool FreeDrawEditFeature::allowsVertexXYSnapping() const { return true; }

// The reported size fixes the buffer before anything is written, and the stream is bounded by it.
// A shape that writes too much fails inside the stream, one that writes too little is caught by
// the remaining count.
qnvec::Vector<unsigned char> FreeDrawEditFeature::writePropertyBlock() {
    const std::uint64_t size = getPropertiesStreamSize();
    qnvec::Vector<unsigned char> block(size);
    OSerialBinaryByteStream os(block.data(), size);
    try {
        getProperties(os);
    } catch (const qnbase::Exception& e) {
        // Only the stream's own write failure is translated into a size mismatch; other exceptions
        // pass on unchanged.
        if (e.getMessage(0) != "Error_writing_file") throw;
        QN_THROW("Tavrel_assertion_failure", "Block_size", size, "the shape writes more than it reports");
    }
    // A reported size of 40 with 32 bytes written leaves 8, and the block is refused rather than
    // handed on with an unfilled tail.
    if (os.remaining() != 0)
        QN_THROW("Tavrel_assertion_failure", "Block_size", size, "the shape writes less than it reports");
    return block;
}

bool FreeDrawEditFeature::pointsCoincide(const qnvec::DVec2& p, const qnvec::DVec2& q) const {
    double tolerance = 1e-10;
    // A box of 200 by 50 gives a tolerance of 200 * 1e-10 = 2e-8. Features with several objects, a
    // placeholder or no valid box yet keep the absolute 1e-10.
    if (objects_.size() == 1 && objects_[0] && objects_[0]->getBoundingBox().isValid()) {
        const DEBoundingBox box = objects_[0]->getBoundingBox();
        tolerance *= std::max(box.getMaxX() - box.getMinX(), box.getMaxY() - box.getMinY());
    }
    return std::abs(p.x - q.x) < tolerance && std::abs(p.y - q.y) < tolerance;
}

namespace {

qnserial::CountRead checkedCount(ISerialStream& is, std::uint64_t bytesPerElement) {
    const qnserial::CountRead c = qnserial::readCheckedCount(is, bytesPerElement);
    if (c.status != qnserial::CountStatus::ok) QN_THROW("Error_reading_file", "Count", c.count);
    return c;
}

}  // namespace

// Reads the count alone; the elements stay in the stream for the caller to read.
int FreeDrawEditFeature::readCount(ISerialStream& is, std::uint64_t bytesPerElement) {
    return checkedCount(is, bytesPerElement).count;
}

void FreeDrawEditFeature::readIntList(ISerialStream& is, qnvec::Vector<int>& list) {
    const qnserial::CountRead c = checkedCount(is, sizeof(std::int32_t));
    // The callback receives the first index and the length of a run, so it has to write at that
    // offset and not from the start of the list.
    qnserial::readCounted(list, c, [&](std::size_t first, int n) { is.read(list.data() + first, n); });
}

void FreeDrawEditFeature::writeIntList(OSerialStream& os, const qnvec::Vector<int>& list) {
    os << static_cast<int>(list.size());
    for (int v : list) os << v;
}

void FreeDrawEditFeature::readPointList(ISerialStream& is, qnvec::Vector<qnvec::DVec2>& points) {
    // A point is two doubles of 8 bytes, hence 16 per element: a count of 3 is accepted only if 48
    // bytes remain.
    const qnserial::CountRead c = checkedCount(is, 16);
    qnserial::readCounted(points, c, [&](std::size_t first, int n) {
        for (int i = 0; i < n; ++i) is >> points[first + i].x >> points[first + i].y;
    });
}

void FreeDrawEditFeature::writePointList(OSerialStream& os, const qnvec::Vector<qnvec::DVec2>& points) {
    os << static_cast<int>(points.size());
    for (const qnvec::DVec2& p : points) os << p.x << p.y;
}

int FreeDrawEditFeature::objectIdAt(const qnvec::Vector<int>& ids, int index) {
    return index >= 0 && index < static_cast<int>(ids.size()) ? ids[index] : 0;
}

bool FreeDrawEditFeature::isFinite(const qnvec::DVec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// An empty list counts as finite.
bool FreeDrawEditFeature::allFinite(const qnvec::Vector<qnvec::DVec2>& points) {
    return std::all_of(points.begin(), points.end(), [](const qnvec::DVec2& p) { return isFinite(p); });
}

// Selections may arrive over several calls and add up in this feature's entry. With a count of 4,
// vertices 0 and 1 are first kept as single vertices; once 2 and 3 follow, the entry turns into a
// whole move of object 0. An edge switches to the whole move at once.
void FreeDrawEditFeature::addWholeWhenComplete(const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                                               std::size_t count, MoveState& moveState) {
    MoveState::Entry& entry = moveState.getEntry(this);
    if (!entry.objectIndices.empty()) return;
    if (edgeIds.empty()) {
        entry.vertexIds.insert(vertexIds.begin(), vertexIds.end());
        if (entry.vertexIds.size() < count) return;
    }
    entry.objectIndices.push_back(0);
    // The vertices are dropped because moveUpdate would otherwise move the object and then also
    // drag each of them.
    entry.vertexIds.clear();
}

bool FreeDECurveComponent::endPointsCoincide(const qnvec::Vector<qnvec::DVec2>& points) const {
    return !points.empty() && pointsCoincide(points.back(), points.front());
}

// The object lives on the heap, so the returned reference stays valid when the list grows.
FreeDERenderObject& FreeDrawEditFeature::appendObject(int objectId) {
    objects_.push_back(std::make_unique<FreeDERenderObject>(*this, objectId, true));
    return *objects_.back();
}

FreeDERenderObject* FreeDrawEditFeature::appendSingleObject(const qnvec::Vector<int>& objectIds) {
    const int id = objectIdAt(objectIds, 0);
    if (id == 0) {
        // The placeholder keeps index 0 valid, so the feature still counts one entry although
        // nothing is drawn.
        objects_.resize(1);
        return nullptr;
    }
    return &appendObject(id);
}
