// FreeDECompositeCurve: reading the children, mirroring their parts, and forwarding drags,
// moves and snapping to the child that owns a part.
#include "freedecompositecurve.h"

#include <set>

#include "exception.h"
#include "freedebeziercurve.h"
#include "freedecirculararc.h"
#include "freedeedge.h"
#include "freedeinterpolationcurve.h"
#include "freedepolygon.h"
#include "freedraweditmanager.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;

// A closed polygon or interpolation curve returns to its own vertex 0: a loop that ends with it
// folds nothing, since its last primary vertex is a corner or its start, not an end of its own.
bool endsAtItsOwnStart(const FreeDECurveComponent& piece) {
    // Arcs and Bezier curves fall through to false, since they have an end vertex of their own
    // that can be folded.
    if (const auto* polygon = dynamic_cast<const FreeDEPolygon*>(&piece)) return polygon->isClosed() != 0;
    if (const auto* curve = dynamic_cast<const FreeDEInterpolationCurve*>(&piece)) return curve->isClosed();
    return false;
}

// Where the chain leaves a piece: its last primary vertex, the one that the next piece's start
// is shown on. That is the piece's end vertex, except for a closed interpolation curve, which
// has no end vertex and whose only primary vertex is its start.
const DEVertex* leavingVertex(const FreeDECurveComponent& piece) {
    // Null when the piece has no drawn object or no primary vertex, so callers that can meet such
    // a piece have to test for it.
    const FreeDERenderObject* s = piece.getObjectByIndex(0);
    if (s == nullptr || s->getPrimaryVertexCount() == 0) return nullptr;
    return &s->getDrawVertex(s->getPrimaryVertexCount() - 1);
}

}  // namespace

// A curve made without the flag counts as closed until setProperties reads another value.
FreeDECompositeCurve::FreeDECompositeCurve(FreeDrawEditManager& manager, int featureId)
    : FreeDECompositeCurve(manager, featureId, 1) {}

FreeDECompositeCurve::FreeDECompositeCurve(FreeDrawEditManager& manager, int featureId, int closed)
    : FreeDrawEditFeature(manager, featureId), closed_(closed) {}

// The origin lists hold addresses of vertices and edges inside the children's render objects. They
// stay valid here because the children are held by pointer, and moving the list does not move the
// children themselves. The base constructor takes only the base part of other, so the members read
// after it are still intact.
FreeDECompositeCurve::FreeDECompositeCurve(FreeDECompositeCurve&& other) noexcept
    : FreeDrawEditFeature(std::move(other)),
      closed_(other.closed_),
      endPointsCoincide_(other.endPointsCoincide_),
      folded_(other.folded_),
      children_(std::move(other.children_)),
      edgeChild_(std::move(other.edgeChild_)),
      vertexChild_(std::move(other.vertexChild_)),
      edgeOrigin_(std::move(other.edgeOrigin_)),
      vertexOrigin_(std::move(other.vertexOrigin_)),
      childVertexOffset_(std::move(other.childVertexOffset_)) {}

FreeDECompositeCurve& FreeDECompositeCurve::operator=(FreeDECompositeCurve&& other) noexcept {
    if (this != &other) {
        // Our own objects mirror the children that the other's replace.
        objectList().clear();
        FreeDrawEditFeature::operator=(std::move(other));
        closed_ = other.closed_;
        endPointsCoincide_ = other.endPointsCoincide_;
        folded_ = other.folded_;
        children_ = std::move(other.children_);
        edgeChild_ = std::move(other.edgeChild_);
        vertexChild_ = std::move(other.vertexChild_);
        edgeOrigin_ = std::move(other.edgeOrigin_);
        vertexOrigin_ = std::move(other.vertexOrigin_);
        childVertexOffset_ = std::move(other.childVertexOffset_);
    }
    return *this;
}

FreeDECompositeCurve::~FreeDECompositeCurve() = default;

void FreeDECompositeCurve::addChildBezierCurve(int degree, const qnvec::Vector<qnvec::DVec2>& controlPoints,
                                               const qnvec::Vector<double>& weights) {
    // The child's feature id is its index in the chain, taken before the child is appended.
    children_.push_back(std::make_unique<FreeDEBezierCurve>(getDrawEditManager(), getNumChildren(), degree,
                                                            controlPoints, weights));
    // The child gets its data from the constructor, so its snapshot has to be taken here. The test
    // for coinciding ends reads the snapshots and not the current values.
    children_.back()->setPropertiesPreTransformation();
}

// The child comes back without data; the caller fills it from the stream. An unknown type throws,
// because its block length is not known and nothing after it could be read.
std::unique_ptr<FreeDECurveComponent> FreeDECompositeCurve::createNewChild(int childFeatureId, int childType) {
    FreeDrawEditManager& m = getDrawEditManager();
    switch (childType) {
    case Polygon:
        return std::make_unique<FreeDEPolygon>(m, childFeatureId);
    case CircularArc:
        return std::make_unique<FreeDECircularArc>(m, childFeatureId);
    case BezierCurve:
        return std::make_unique<FreeDEBezierCurve>(m, childFeatureId);
    case InterpolationCurve:
        return std::make_unique<FreeDEInterpolationCurve>(m, childFeatureId);
    default:
        break;
    }
    QN_THROW("Feature type cannot be part of a Composite Curve", "Type", childType,
             "child " + std::to_string(childFeatureId));
}

// Writes the closed flag, the number of children and then each child's own block. Unlike the
// inbound block, it carries no child types.
void FreeDECompositeCurve::getProperties(OSerialBinaryByteStream& os) {
    os << closed_ << static_cast<int>(children_.size());
    for (auto& child : children_) child->getProperties(os);
}

std::uint64_t FreeDECompositeCurve::getPropertiesStreamSize() const {
    // The two leading ints take 8 bytes. This sum has to change together with getProperties.
    std::uint64_t size = 8;
    for (const auto& child : children_) size += child->getPropertiesStreamSize();
    return size;
}

void FreeDECompositeCurve::setProperties(ISerialBinaryByteStream& is) {
    is >> closed_;
    // Every child takes at least its type.
    const int n = readCount(is, 4);
    children_.resize(static_cast<std::size_t>(n));
    try {
        for (int i = 0; i < n; ++i) {
            int type = 0;
            is >> type;
            // The type decides which class reads the following bytes, so the child has to exist
            // before its properties are read. Replacing a child also outdates the mirror lists,
            // which describe the new children only after the next createObjects.
            children_[i] = createNewChild(i, type);
            children_[i]->setProperties(is);
            // createObjects compares the snapshot ends of the first and last child, so each child
            // needs a snapshot as soon as it is read.
            children_[i]->setPropertiesPreTransformation();
        }
    } catch (...) {
        // The children read so far stay; slots that never got one are dropped.
        while (!children_.empty() && !children_.back()) children_.pop_back();
        throw;
    }
}

void FreeDECompositeCurve::initEndPointsCoincide() {
    // An open or empty chain never has coinciding ends. Otherwise the first child's start is
    // compared with the last child's end, both from their snapshots.
    endPointsCoincide_ = closed_ != 0 && !children_.empty() &&
                         pointsCoincide(children_.front()->getOrigStartVertexCoord(),
                                        children_.back()->getOrigEndVertexCoord());
}

void FreeDECompositeCurve::setPropertiesPreTransformation() {
    initEndPointsCoincide();
    for (auto& child : children_) child->setPropertiesPreTransformation();
}

void FreeDECompositeCurve::restorePropertiesPreTransformation() {
    for (auto& child : children_) child->restorePropertiesPreTransformation();
}

// Returns the index after the last primary vertex of child j that gets a composite vertex. The
// last child of a folded chain loses one, because its end is shown on composite vertex 0. For a
// folded chain of two arcs this is 2 for the first and 1 for the second.
int FreeDECompositeCurve::lastMirroredVertex(int j, const FreeDERenderObject& s) const {
    const bool folded = folded_ && j + 1 == static_cast<int>(children_.size());
    return s.getPrimaryVertexCount() - (folded ? 1 : 0);
}

// The new vertex id equals the index at which child and origin are appended, so the lists and the
// object's vertices must grow together. Only the flags are copied here; the position follows in
// updateObjects.
void FreeDECompositeCurve::mirrorVertex(FreeDERenderObject& o, int child, const DEVertex& v) {
    o.createDrawVertex(o.getNumberOfDrawVertices(), v.isAuxiliary(), v.isDraggable(), v.isPickable());
    vertexChild_.push_back(child);
    vertexOrigin_.push_back(&v);
}

// Keeps the edge lists in step with the edge ids in the same way. The edge's geometry is copied in
// updateObjects.
void FreeDECompositeCurve::mirrorEdge(FreeDERenderObject& o, int child, const FreeDEEdge& e) {
    o.createDrawEdge(o.getNumberOfDrawEdges(), e.isAuxiliary(), e.isDraggable(), e.isPickable());
    edgeChild_.push_back(child);
    edgeOrigin_.push_back(&e);
}

void FreeDECompositeCurve::createObjects(const qnvec::Vector<int>& objectIds) {
    const int id = objectIdAt(objectIds, 0);
    // An id of 0 leaves an empty slot in the object list, and the children get no objects.
    if (id == 0) {
        objectList().resize(1);
        return;
    }
    // The children need real objects, which are dereferenced below, so they get a nonzero id.
    // These objects stay inside the children; the composite shows only their mirrored parts.
    for (auto& child : children_) child->createObjects({1});
    edgeChild_.clear();
    vertexChild_.clear();
    edgeOrigin_.clear();
    vertexOrigin_.clear();
    childVertexOffset_.clear();
    auto object = std::make_unique<FreeDERenderObject>(*this, id, true);
    FreeDERenderObject& o = *object;
    initEndPointsCoincide();
    // Fixed here together with the vertex lists. A later snapshot can change endPointsCoincide_,
    // but folded_ has to go on describing the vertices that were really created.
    folded_ = endPointsCoincide_ && !endsAtItsOwnStart(*children_.back());
    const int n = static_cast<int>(children_.size());
    for (int j = 0; j < n; ++j) {
        const FreeDERenderObject& s = *children_[j]->getObjectByIndex(0);
        const int last = lastMirroredVertex(j, s);
        // The offset is the composite id of the child's vertex 0. After the first child that
        // vertex is the previous child's last one, hence the 1 taken off. With 3 primary vertices
        // in child 0 and 2 in child 1 the offsets are 0 and 2, and vertex 1 of child 1 becomes
        // composite vertex 3.
        childVertexOffset_.push_back(o.getNumberOfDrawVertices() - (j > 0 ? 1 : 0));
        // Skipping vertex 0 of the later children shows each joint once, and the joint belongs to
        // the earlier child. Edges are not shared, so every primary edge is mirrored.
        for (int k = j > 0 ? 1 : 0; k < last; ++k) mirrorVertex(o, j, s.getDrawVertex(k));
        for (int l = 0; l < s.getPrimaryEdgeCount(); ++l) mirrorEdge(o, j, s.getDrawEdge(l));
    }
    // The auxiliary parts follow in a second pass, after the primary parts of all children. This
    // keeps the primary ids contiguous from 0, and updateObjects walks the parts in exactly this
    // order.
    for (int j = 0; j < n; ++j) {
        const FreeDERenderObject& s = *children_[j]->getObjectByIndex(0);
        for (int k = s.getPrimaryVertexCount(); k < s.getNumberOfDrawVertices(); ++k)
            mirrorVertex(o, j, s.getDrawVertex(k));
        for (int l = s.getPrimaryEdgeCount(); l < s.getNumberOfDrawEdges(); ++l) mirrorEdge(o, j, s.getDrawEdge(l));
    }
    objectList().push_back(std::move(object));
}

void FreeDECompositeCurve::updateObjects() {
    FreeDERenderObject* object = drawnObject();
    if (object == nullptr) return;
    FreeDERenderObject& o = *object;
    // The children go first, because everything below copies positions and edge data from their
    // objects.
    for (auto& child : children_) child->updateObjects();
    for (int v = 0; v < o.getNumberOfDrawVertices(); ++v) o.setVertexData(v, vertexOrigin_[v]->getCoord());
    const int n = static_cast<int>(children_.size());
    const int primaryVertices = o.getPrimaryVertexCount();
    // The edges take their composite vertex ids first, so that their boxes come from the
    // composite's own vertices.
    int i = 0;
    // The counter i runs through the composite edge ids in the order in which createObjects made
    // them: the primary edges of all children here, the auxiliary ones in the second loop.
    for (int j = 0; j < n; ++j) {
        const FreeDERenderObject& s = *children_[j]->getObjectByIndex(0);
        const int last = lastMirroredVertex(j, s);
        const int a = childVertexOffset_[j];
        // A child vertex beyond the mirrored ones is the end folded onto vertex 0, or, on a
        // closed interpolation curve, the point its edge is registered to end at, although the
        // spline returns to the curve's own vertex 0.
        const int beyond = folded_ && j + 1 == n ? 0 : a;
        // Translates a child's vertex id into the composite's and keeps a negative id as -1. In a
        // folded chain of two arcs, child 1 has offset 1 and last 1, so its arc runs from
        // composite vertex 1 to vertex 0.
        auto map = [&](int v) { return v < 0 ? -1 : (v < last ? a + v : beyond); };
        for (int l = 0; l < s.getPrimaryEdgeCount(); ++l, ++i) {
            const FreeDEEdge& e = s.getDrawEdge(l);
            o.setEdgeStartEnd(i, map(e.getStartVertex()), map(e.getEndVertex()));
            o.copyEdgeData(i, e);
        }
    }
    // b is the composite id of the current child's first auxiliary vertex.
    int b = primaryVertices;
    for (int j = 0; j < n; ++j) {
        const FreeDERenderObject& s = *children_[j]->getObjectByIndex(0);
        const int p = s.getPrimaryVertexCount();
        // An auxiliary edge can join vertices of both kinds, such as an arc's radius from the
        // centre to an end. In a folded chain of two arcs, the centre of child 1 has id 2 there
        // and becomes 2 + 3 - 2 = 3. Its end point gives 1 + 1 = 2, which equals the primary count
        // and therefore means the folded vertex 0.
        auto map = [&](int v) {
            if (v < 0) return -1;
            if (v >= p) return v + b - p;
            const int c = childVertexOffset_[j] + v;
            return c == primaryVertices ? 0 : c;
        };
        for (int l = s.getPrimaryEdgeCount(); l < s.getNumberOfDrawEdges(); ++l, ++i) {
            const FreeDEEdge& e = s.getDrawEdge(l);
            o.setEdgeStartEnd(i, map(e.getStartVertex()), map(e.getEndVertex()));
            o.copyEdgeData(i, e);
        }
        // Moves on by the number of auxiliary vertices of this child.
        b += s.getNumberOfDrawVertices() - p;
    }
}

// Drags go straight to the children, which hold the data, so there is nothing to copy back.
void FreeDECompositeCurve::updateFeatureProps() {}

// The chain wraps around exactly where the object shows it closed, whatever the latest
// snapshot made of the ends: the folded end has no vertex of its own and must follow vertex 0.
int FreeDECompositeCurve::previousChild(int c) const {
    // In a folded chain of three children, the one before child 0 is child 2. In a chain that is
    // not folded the answer is -1, and the callers then leave that side alone.
    if (c > 0) return c - 1;
    return folded_ && !children_.empty() ? static_cast<int>(children_.size()) - 1 : -1;
}

// The mirror image of previousChild: the last child is followed by child 0 only when the chain is
// folded.
int FreeDECompositeCurve::nextChild(int c) const {
    if (c + 1 < static_cast<int>(children_.size())) return c + 1;
    return folded_ && !children_.empty() ? 0 : -1;
}

// Closes the gap that dragging child c leaves at one of its joints. The target is read from c's
// drawn vertex, so c has to be dragged and updated first. The neighbour is dragged directly and
// not through the composite, so the correction does not run on along the chain.
void FreeDECompositeCurve::moveAdjacentFeatureVertex(int c, bool next, const DVec2& start, bool firstModifier,
                                                     bool secondModifier) {
    const int n = next ? nextChild(c) : previousChild(c);
    if (n < 0) return;
    FreeDECurveComponent& neighbour = *children_[n];
    // The neighbour's end that meets child c goes where c's end now is.
    const DEVertex* joint = next ? neighbour.getStartVertex() : leavingVertex(neighbour);
    const DEVertex* target = next ? leavingVertex(*children_[c]) : children_[c]->getStartVertex();
    if (joint == nullptr || target == nullptr) return;
    // An arc is dragged as if the first modifier were held. Otherwise its new radius would also
    // move its far end and open the next joint.
    neighbour.dragEntity(0, joint, target->getCoord(), start, firstModifier || neighbour.isCircularArc(),
                         secondModifier);
}

void FreeDECompositeCurve::movePreviousAdjacentFeatureVertex(int c, const DVec2& start, bool firstModifier,
                                                             bool secondModifier) {
    moveAdjacentFeatureVertex(c, false, start, firstModifier, secondModifier);
}

void FreeDECompositeCurve::moveNextAdjacentFeatureVertex(int c, const DVec2& start, bool firstModifier,
                                                         bool secondModifier) {
    moveAdjacentFeatureVertex(c, true, start, firstModifier, secondModifier);
}

void FreeDECompositeCurve::dragEntity(int, const DEEntity* entity, const DVec2& position, const DVec2& start,
                                      bool firstModifier, bool secondModifier) {
    const DEEntityType type = entity->getEntityType();
    const int id = entity->getEntityId();
    // Stays -1 when the entity matches no mirrored part; then no child is dragged and the objects
    // are only redrawn.
    int c = -1;
    if (type == VertexPart && id >= 0 && id < static_cast<int>(vertexOrigin_.size())) {
        c = vertexChild_[id];
        FreeDECurveComponent& child = *children_[c];
        const DEVertex* v = vertexOrigin_[id];
        // An arc keeps its other end where it is when one of its ends is dragged.
        const bool arcEnd = child.isCircularArc() && (v == child.getStartVertex() || v == child.getEndVertex());
        child.dragEntity(0, v, position, start, firstModifier || arcEnd, secondModifier);
    } else if (type == EdgePart && id >= 0 && id < static_cast<int>(edgeOrigin_.size())) {
        c = edgeChild_[id];
        children_[c]->dragEntity(0, edgeOrigin_[id], position, start, firstModifier, secondModifier);
    }
    // Both neighbours are adjusted whichever part was dragged, since dragging an edge or a centre
    // can move both ends. A joint vertex belongs to the earlier child, so the later one follows as
    // its next neighbour. Composite vertex 0 of a folded chain belongs to child 0, and the last
    // child follows as the previous one.
    if (c >= 0) {
        movePreviousAdjacentFeatureVertex(c, start, firstModifier, secondModifier);
        moveNextAdjacentFeatureVertex(c, start, firstModifier, secondModifier);
    }
    updateObjects();
}

void FreeDECompositeCurve::addEntitiesToMove(int, const qnvec::Vector<int>& edgeIds,
                                             const qnvec::Vector<int>& vertexIds, MoveState& moveState) {
    // Collects each affected child once, however many of its parts are selected, for the pass over
    // the neighbours below.
    std::set<int> touched;
    for (int e : edgeIds) {
        if (e < 0 || e >= static_cast<int>(edgeOrigin_.size())) continue;
        const int c = edgeChild_[e];
        // The child knows its parts by its own ids, so the id is taken from the mirrored origin
        // and not from the composite.
        children_[c]->addEntitiesToMove(0, {edgeOrigin_[e]->getEntityId()}, {}, moveState);
        touched.insert(c);
    }
    for (int v : vertexIds) {
        if (v < 0 || v >= static_cast<int>(vertexOrigin_.size())) continue;
        const int c = vertexChild_[v];
        children_[c]->addEntitiesToMove(0, {}, {vertexOrigin_[v]->getEntityId()}, moveState);
        touched.insert(c);
    }
    for (int c : touched) {
        FreeDECurveComponent& child = *children_[c];
        const MoveState::Entry& entry = moveState.getEntry(&child);
        // An entry with an object index means that the whole child moves, and both of its joints
        // go along. Otherwise a neighbour is involved only if the vertex at the shared joint is
        // recorded. When the middle one of three children moves whole, child 0 gets its leaving
        // vertex and child 2 its start vertex.
        const bool whole = !entry.objectIndices.empty();
        if (const int p = previousChild(c); p >= 0 && (whole || entry.vertexIds.count(child.getStartVertex()->getEntityId()))) {
            FreeDECurveComponent& prev = *children_[p];
            prev.addEntitiesToMove(0, {}, {leavingVertex(prev)->getEntityId()}, moveState);
        }
        // Asks for the leaving vertex and not the end vertex, because a closed interpolation curve
        // has no end vertex.
        if (const int q = nextChild(c); q >= 0 && (whole || entry.vertexIds.count(leavingVertex(child)->getEntityId()))) {
            FreeDECurveComponent& next = *children_[q];
            next.addEntitiesToMove(0, {}, {next.getStartVertex()->getEntityId()}, moveState);
        }
    }
}

// addEntitiesToMove records entries for the children but none for the composite itself, so a call
// here means that the move state was filled in some other way.
void FreeDECompositeCurve::moveObject(int objectIndex, const DVec2&) {
    QN_THROW("Internal_error", "Object", objectIndex, "a composite curve moves through its children");
}

bool FreeDECompositeCurve::allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) {
    // The child that owns the part decides, and it is asked with its own vertex or edge because
    // its rule can depend on the part's id. Ids outside the lists do not snap.
    const int id = entity->getEntityId();
    if (entity->getEntityType() == VertexPart && id >= 0 && id < static_cast<int>(vertexOrigin_.size()))
        return children_[vertexChild_[id]]->allowSnapping(vertexOrigin_[id], firstModifier, secondModifier);
    if (entity->getEntityType() == EdgePart && id >= 0 && id < static_cast<int>(edgeOrigin_.size()))
        return children_[edgeChild_[id]]->allowSnapping(edgeOrigin_[id], firstModifier, secondModifier);
    return false;
}

// The part id has to be a valid index of the list for its type, since it is not checked here. Any
// type other than an edge is looked up as a vertex. For a joint the answer is the earlier child.
// The composite keeps ownership of the returned child.
FreeDECurveComponent* FreeDECompositeCurve::getChildFeatureOwningThePart(const RDEntity& part) const {
    if (part.type == EdgePart) return children_[edgeChild_[part.partId]].get();
    return children_[vertexChild_[part.partId]].get();
}
