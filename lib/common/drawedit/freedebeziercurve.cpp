// FreeDEBezierCurve: a rational Bezier curve dragged by its control points or moved whole.
#include "freedebeziercurve.h"

#include <utility>

#include "exception.h"
#include "freedraweditmanager.h"
#include "serialstream.h"

FreeDEBezierCurve::FreeDEBezierCurve(FreeDrawEditManager& manager, int featureId)
    : FreeDECurveComponent(manager, featureId) {}

FreeDEBezierCurve::FreeDEBezierCurve(FreeDrawEditManager& manager, int featureId, int degree,
                                     qnvec::Vector<qnvec::DVec2> controlPoints, qnvec::Vector<double> weights)
    : FreeDECurveComponent(manager, featureId),
      degree_(degree),
      controlPoints_(std::move(controlPoints)),
      weights_(std::move(weights)) {}

FreeDEBezierCurve::FreeDEBezierCurve(FreeDEBezierCurve&& other) noexcept
    : FreeDECurveComponent(std::move(other)),
      degree_(other.degree_),
      controlPoints_(std::move(other.controlPoints_)),
      weights_(std::move(other.weights_)) {}

FreeDEBezierCurve& FreeDEBezierCurve::operator=(FreeDEBezierCurve&& other) noexcept {
    if (this != &other) {
        FreeDECurveComponent::operator=(std::move(other));
        degree_ = other.degree_;
        controlPoints_ = std::move(other.controlPoints_);
        weights_ = std::move(other.weights_);
    }
    return *this;
}

void FreeDEBezierCurve::getProperties(OSerialBinaryByteStream& os) {
    os << degree_;
    for (std::size_t i = 0; i < controlPoints_.size(); ++i)
        os << controlPoints_[i].x << controlPoints_[i].y << (i < weights_.size() ? weights_[i] : 1.0);
}

void FreeDEBezierCurve::setProperties(ISerialBinaryByteStream& is) {
    // The degree is the count checked; the last of its degree + 1 triples is read, or fails,
    // in the stream.
    const int degree = readCount(is, 24);
    const std::size_t n = static_cast<std::size_t>(degree) + 1;
    qnvec::Vector<qnvec::DVec2> points(n);
    qnvec::Vector<double> weights(n);
    for (std::size_t i = 0; i < n; ++i) is >> points[i].x >> points[i].y >> weights[i];
    degree_ = degree;
    controlPoints_ = std::move(points);
    weights_ = std::move(weights);
}

void FreeDEBezierCurve::setPropertiesPreTransformation() { snapshotControlPoints_ = controlPoints_; }

void FreeDEBezierCurve::restorePropertiesPreTransformation() {
    if (snapshotControlPoints_.size() == controlPoints_.size()) controlPoints_ = snapshotControlPoints_;
}

void FreeDEBezierCurve::checkDegree() const {
    // The lists hold degree + 1 entries for every degree accepted here.
    if (degree_ < 1 || degree_ > 3 || controlPoints_.size() != static_cast<std::size_t>(degree_) + 1 ||
        weights_.size() != controlPoints_.size())
        QN_THROW("Curve degree not supported", "Degree", degree_);
}

void FreeDEBezierCurve::createObjects(const qnvec::Vector<int>& objectIds) {
    if (objectIdAt(objectIds, 0) != 0) checkDegree();
    FreeDERenderObject* o = appendSingleObject(objectIds);
    if (o == nullptr) return;
    o->createDrawEdge(0, false, true, true);
    o->createDrawVertex(0, false, true, true);
    o->createDrawVertex(1, false, true, true);
    for (int v = 2; v <= degree_; ++v) o->createDrawVertex(v, true, true, true);
}

void FreeDEBezierCurve::updateObjects() {
    FreeDERenderObject* o = drawnObject();
    if (o == nullptr) return;
    checkDegree();
    o->setVertexData(0, controlPoints_[0]);
    for (int v = 2; v <= degree_; ++v) o->setVertexData(v, controlPoints_[v - 1]);
    o->setVertexData(1, controlPoints_[degree_]);
    if (degree_ == 1)
        o->setDataForStraightEdge(0, 0, 1);
    else
        o->setDataForBezierEdge(0, 0, 1, degree_, controlPoints_, weights_);
}

void FreeDEBezierCurve::updateFeatureProps() {}

void FreeDEBezierCurve::dragEntity(int, const DEEntity* entity, const qnvec::DVec2& position,
                                   const qnvec::DVec2& start, bool, bool) {
    const DEEntityType type = entity->getEntityType();
    if (type == VertexPart) {
        checkDegree();
        const int id = entity->getEntityId();
        if (id < 0 || id > degree_) return;
        const qnvec::Vector<qnvec::DVec2> before = controlPoints_;
        controlPoints_[id == 0 ? 0 : id == 1 ? degree_ : id - 1] = position;
        if (!allFinite(controlPoints_)) controlPoints_ = before;
    } else if (type == EdgePart) {
        moveObject(0, position - start);
    } else {
        return;
    }
    updateObjects();
}

void FreeDEBezierCurve::addEntitiesToMove(int, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                                          MoveState& moveState) {
    addWholeWhenComplete(edgeIds, vertexIds, static_cast<std::size_t>(degree_ < 0 ? 0 : degree_) + 1, moveState);
}

void FreeDEBezierCurve::moveObject(int, const qnvec::DVec2& offset) {
    if (snapshotControlPoints_.size() != controlPoints_.size()) return;
    const qnvec::Vector<qnvec::DVec2> before = controlPoints_;
    for (std::size_t i = 0; i < controlPoints_.size(); ++i) controlPoints_[i] = snapshotControlPoints_[i] + offset;
    if (!allFinite(controlPoints_)) controlPoints_ = before;
}

bool FreeDEBezierCurve::allowSnapping(const DEEntity* entity, bool, bool) {
    return entity->getEntityType() == VertexPart;
}

const DEVertex* FreeDEBezierCurve::getStartVertex() const {
    checkDegree();
    const FreeDERenderObject* o = drawnObject();
    return o != nullptr ? &o->getDrawVertex(0) : nullptr;
}

const DEVertex* FreeDEBezierCurve::getEndVertex() const {
    checkDegree();
    const FreeDERenderObject* o = drawnObject();
    return o != nullptr ? &o->getDrawVertex(1) : nullptr;
}

qnvec::DVec2 FreeDEBezierCurve::getOrigStartVertexCoord() const {
    return snapshotControlPoints_.empty() ? qnvec::DVec2(0, 0) : snapshotControlPoints_.front();
}

qnvec::DVec2 FreeDEBezierCurve::getOrigEndVertexCoord() const {
    return snapshotControlPoints_.empty() ? qnvec::DVec2(0, 0) : snapshotControlPoints_.back();
}
