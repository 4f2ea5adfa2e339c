// FreeDEPolygon: a chain of straight edges dragged by vertices or by edges.
#include "freedepolygon.h"

#include <algorithm>

#include "deutil.h"
#include "exception.h"
#include "freedraweditmanager.h"
#include "serialstream.h"

// Holds a chain of points, open or closed, and shows it as one object. setProperties checks and
// stores the points, createObjects fixes the number of vertices and edges, and updateObjects
// copies the coordinates. Edge drags take directions from the snapshot and write the live points,
// so a snapshot of the same length must exist before a drag. Once an object is drawn, its counts
// decide, not a recount of the points.
FreeDEPolygon::FreeDEPolygon(FreeDrawEditManager& manager, int featureId) : FreeDECurveComponent(manager, featureId) {}

void FreeDEPolygon::getProperties(OSerialBinaryByteStream& os) { writePointList(os, points_); }

void FreeDEPolygon::setProperties(ISerialBinaryByteStream& is) {
    int closed = 0;
    is >> closed;
    // Read into a local, so a failed check throws before closed_ or points_ changes.
    qnvec::Vector<qnvec::DVec2> points;
    readPointList(is, points);
    const int n = static_cast<int>(points.size());
    // Fewer than two vertices leave the last edge without an end vertex.
    if (n < 2) QN_THROW("Error_reading_file", "Count", n, "a polygon needs at least 2 points");
    // Closed with points A, B, A leaves 2 vertices and passes; closed with A, A leaves 1 and
    // throws.
    const int vertices = closed != 0 && endPointsCoincide(points) ? n - 1 : n;
    if (vertices < 2) QN_THROW("Error_reading_file", "Count", n, "a closed polygon needs at least 2 vertices");
    closed_ = closed;
    points_ = std::move(points);
}

void FreeDEPolygon::setPropertiesPreTransformation() { snapshotPoints_ = points_; }

void FreeDEPolygon::restorePropertiesPreTransformation() { points_ = snapshotPoints_; }

int FreeDEPolygon::vertexCount(const qnvec::Vector<qnvec::DVec2>& points) const {
    const int n = static_cast<int>(points.size());
    return closed_ != 0 && endPointsCoincide(points) ? n - 1 : n;
}

int FreeDEPolygon::edgeCount(int vertices) const {
    if (closed_ == 0) return std::max(vertices - 1, 0);
    // With two vertices a returning edge would lie on top of the first, so just one is made; three
    // vertices give three.
    return vertices == 2 ? 1 : vertices;
}

// The drawn count comes first because a drag can bring the first and last points of a closed
// polygon together, which would change a recount.
int FreeDEPolygon::getNumVertices() const {
    const FreeDERenderObject* o = drawnObject();
    return o != nullptr ? o->getNumberOfDrawVertices() : vertexCount(points_);
}

int FreeDEPolygon::getNumEdges() const {
    const FreeDERenderObject* o = drawnObject();
    return o != nullptr ? o->getNumberOfDrawEdges() : edgeCount(vertexCount(points_));
}

int FreeDEPolygon::getEndVertexIdForEdge(int edgeId) const {
    // With 4 edges, edge 3 ends at vertex 0. The last test is for the closed polygon of two
    // vertices, whose edge 0 is also the last one but must end at vertex 1.
    return closed_ != 0 && edgeId == getNumEdges() - 1 && getNumEdges() > 1 ? 0 : edgeId + 1;
}

void FreeDEPolygon::createObjects(const qnvec::Vector<int>& objectIds) {
    // Counted before the object exists, so with the absolute coincidence tolerance.
    const int vertices = vertexCount(points_);
    FreeDERenderObject* object = appendSingleObject(objectIds);
    if (object == nullptr) return;
    for (int v = 0; v < vertices; ++v) object->createDrawVertex(v, false, true, true);
    const int edges = edgeCount(vertices);
    for (int e = 0; e < edges; ++e) object->createDrawEdge(e, false, true, true);
}

void FreeDEPolygon::updateObjects() {
    FreeDERenderObject* o = drawnObject();
    if (o == nullptr) return;
    const int vertices = o->getNumberOfDrawVertices();
    // Runs over the drawn vertices, which passes over a repeated closing point. points_ must hold
    // at least that many points.
    for (int v = 0; v < vertices; ++v) o->setVertexData(v, points_[v]);
    const int edges = o->getNumberOfDrawEdges();
    for (int e = 0; e < edges; ++e) o->setDataForStraightEdge(e, e, getEndVertexIdForEdge(e));
}

void FreeDEPolygon::updateFeatureProps() {}

// Keeps point and drawn vertex in step. It needs a drawn object, which dragEntity checks for
// before a drag gets here.
void FreeDEPolygon::setPoint(int vertexId, const qnvec::DVec2& p) {
    points_[vertexId] = p;
    drawnObject()->setVertexData(vertexId, p);
}

// Taken from the snapshot, so the direction stays the same through the whole drag, whatever
// earlier steps did to the points.
qnvec::DVec2 FreeDEPolygon::snapshotDirection(int edgeId) const {
    qnvec::DVec2 u = snapshotPoints_[getEndVertexIdForEdge(edgeId)] - snapshotPoints_[edgeId];
    return u.normalize();
}

void FreeDEPolygon::fixedLengthDragEdge(int edgeId, int vertexId, const qnvec::DVec2& position) {
    const qnvec::DVec2 u = snapshotDirection(edgeId);
    const qnvec::DVec2 n(-u.y, u.x);
    // The product of two vectors is the dot product, so g is signed. For the edge (0, 0)-(4, 0), n
    // is (0, 1); a pointer at (1, 3) gives g = 3 and puts vertex 1 at (4, 3).
    const double g = (position - snapshotPoints_[edgeId]) * n;
    setPoint(vertexId, snapshotPoints_[vertexId] + n * g);
}

void FreeDEPolygon::fixedAngleDragEdge(int edgeId, int vertexId, int adjacentEdgeId, const qnvec::DVec2& position) {
    const qnvec::DVec2 u = snapshotDirection(edgeId);
    qnvec::DVec2 crossing;
    double t = 0;
    // For the edge (0, 0)-(4, 0), a next edge (4, 0)-(6, 2) and a pointer at (1, 1), the line y =
    // 1 meets the neighbour at (5, 1), and the shared vertex goes there. It stays on the
    // neighbour's line, so the live points serve for the next step too.
    if (!crossing.lineIntersect(position, position + u, points_[getStartVertexIdForEdge(adjacentEdgeId)],
                                points_[getEndVertexIdForEdge(adjacentEdgeId)], t))
        crossing = position + u;
    setPoint(vertexId, crossing);
}

void FreeDEPolygon::dragEdge(int c, const qnvec::DVec2& position, const qnvec::DVec2& start) {
    const int edges = getNumEdges();
    if (edges == 1) {
        // The foot of the grabbed point on the edge follows the pointer.
        const qnvec::DVec2 u = snapshotDirection(0);
        // The foot is used instead of start because the grab may be slightly beside the line. Edge
        // (0, 0)-(4, 0) grabbed at (1, 0.5) has its foot at (1, 0); a pointer at (2, 3) gives the
        // offset (1, 3).
        const qnvec::DVec2 foot = snapshotPoints_[0] + u * ((start - snapshotPoints_[0]) * u);
        const qnvec::DVec2 offset = position - foot;
        for (std::size_t i = 0; i < points_.size(); ++i) points_[i] = snapshotPoints_[i] + offset;
        updateObjects();
        return;
    }
    const int last = edges - 1;
    const int e = getEndVertexIdForEdge(c);
    // In an open polygon edge 0 gets previous = -1 and the last edge gets next = edges, both
    // meaning no neighbour. In a closed one with 4 edges, edge 0 has the neighbours 3 and 1.
    const int previous = closed_ != 0 && c == 0 ? last : c - 1;
    const int next = closed_ != 0 && c == last ? 0 : c + 1;
    // Tested on the snapshot, so the kind of drag cannot switch halfway through.
    const auto parallel = [&](int k) {
        return DEUtil::linesAreParallel(snapshotPoints_[getStartVertexIdForEdge(k)],
                                        snapshotPoints_[getEndVertexIdForEdge(k)], snapshotPoints_[c],
                                        snapshotPoints_[e], 1e-12);
    };
    // The index test has to come first, here and for next below: parallel would otherwise read
    // points outside the snapshot.
    if (previous < 0 || parallel(previous))
        fixedLengthDragEdge(c, c, position);
    else
        fixedAngleDragEdge(c, c, previous, position);
    if (next < edges && !parallel(next))
        fixedAngleDragEdge(c, e, next, position);
    else
        fixedLengthDragEdge(c, e, position);
}

void FreeDEPolygon::dragEntity(int, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                               bool, bool) {
    const DEEntityType type = entity->getEntityType();
    if (type != VertexPart && type != EdgePart) return;
    const int id = entity->getEntityId();
    // Drags start from a snapshot of these very points.
    if (drawnObject() == nullptr || snapshotPoints_.size() != points_.size() || id < 0 ||
        id >= (type == VertexPart ? getNumVertices() : getNumEdges()))
        return;
    const qnvec::Vector<qnvec::DVec2> before = points_;
    if (type == VertexPart)
        setPoint(id, position);
    else
        dragEdge(id, position, start);
    // A closed polygon that repeats its first point keeps repeating it.
    if (closed_ != 0 && (type == EdgePart || id == 0) && endPointsCoincide(snapshotPoints_))
        points_.back() = points_.front();
    if (!allFinite(points_)) {
        points_ = before;
        // setPoint or dragEdge has already drawn the rejected step, so the restored points must be
        // drawn again.
        updateObjects();
    }
}

void FreeDEPolygon::addEntitiesToMove(int, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                                      MoveState& moveState) {
    // A selected edge stands for its two ends.
    qnvec::Vector<int> vertices = vertexIds;
    for (int e : edgeIds) {
        vertices.push_back(getStartVertexIdForEdge(e));
        vertices.push_back(getEndVertexIdForEdge(e));
    }
    // The edge list stays empty because the ends are already among the vertices. In an open chain
    // of 4 vertices, edges 0 and 2 contribute 0, 1, 2 and 3 and so cover it.
    addWholeWhenComplete({}, vertices, static_cast<std::size_t>(std::max(getNumVertices(), 0)), moveState);
}

void FreeDEPolygon::moveObject(int, const qnvec::DVec2& offset) {
    if (snapshotPoints_.size() != points_.size()) return;
    const qnvec::Vector<qnvec::DVec2> before = points_;
    for (std::size_t i = 0; i < points_.size(); ++i) points_[i] = snapshotPoints_[i] + offset;
    // Nothing has been drawn yet, so restoring the points is enough here, unlike in dragEntity.
    if (!allFinite(points_)) points_ = before;
}

bool FreeDEPolygon::allowSnapping(const DEEntity* entity, bool, bool) { return entity->getEntityType() == VertexPart; }

const DEVertex* FreeDEPolygon::getStartVertex() const {
    const FreeDERenderObject* o = drawnObject();
    return o != nullptr && o->getNumberOfDrawVertices() > 0 ? &o->getDrawVertex(0) : nullptr;
}

const DEVertex* FreeDEPolygon::getEndVertex() const {
    const FreeDERenderObject* o = drawnObject();
    return o != nullptr && o->getNumberOfDrawVertices() > 0 ? &o->getDrawVertex(o->getNumberOfDrawVertices() - 1)
                                                            : nullptr;
}

qnvec::DVec2 FreeDEPolygon::getOrigStartVertexCoord() const {
    return snapshotPoints_.empty() ? qnvec::DVec2(0, 0) : snapshotPoints_.front();
}

qnvec::DVec2 FreeDEPolygon::getOrigEndVertexCoord() const {
    if (snapshotPoints_.empty()) return {0, 0};
    // A closed chain A, B, C ends at A even when its last point does not repeat the first.
    return closed_ != 0 ? snapshotPoints_.front() : snapshotPoints_.back();
}
