// FreeDEBezierPolygon: Bezier segments held, drawn and dragged as a composite curve.
#include "freedebezierpolygon.h"

#include <cstdint>
#include <string>
#include <utility>

#include "exception.h"
#include "freedebeziercurve.h"
#include "freedecompositecurve.h"
#include "freedraweditmanager.h"
#include "serialstream.h"

FreeDEBezierPolygon::FreeDEBezierPolygon(FreeDrawEditManager& manager, int featureId)
    : FreeDrawEditFeature(manager, featureId) {}

FreeDEBezierPolygon::FreeDEBezierPolygon(FreeDEBezierPolygon&& other) noexcept
    : FreeDrawEditFeature(std::move(other)),
      closed_(other.closed_),
      suppressClosingSegment_(other.suppressClosingSegment_),
      segmentDegrees_(std::move(other.segmentDegrees_)),
      points_(std::move(other.points_)),
      pointWeights_(std::move(other.pointWeights_)) {}

FreeDEBezierPolygon& FreeDEBezierPolygon::operator=(FreeDEBezierPolygon&& other) noexcept {
    if (this != &other) {
        FreeDrawEditFeature::operator=(std::move(other));
        closed_ = other.closed_;
        suppressClosingSegment_ = other.suppressClosingSegment_;
        segmentDegrees_ = std::move(other.segmentDegrees_);
        points_ = std::move(other.points_);
        pointWeights_ = std::move(other.pointWeights_);
    }
    return *this;
}

FreeDEBezierPolygon::~FreeDEBezierPolygon() = default;

std::size_t FreeDEBezierPolygon::writtenPointCount() const {
    return segmentDegrees_.empty() ? 0 : points_.size() - (segmentDegrees_.size() - 1);
}

void FreeDEBezierPolygon::getProperties(OSerialBinaryByteStream& os) {
    os << static_cast<int>(writtenPointCount());
    std::size_t i = 0;
    for (std::size_t j = 0; j < segmentDegrees_.size(); ++j) {
        // A later segment's first point is the joint that the one before wrote last.
        const std::size_t end = i + static_cast<std::size_t>(segmentDegrees_[j]) + 1;
        for (std::size_t k = j == 0 ? i : i + 1; k < end; ++k) os << points_[k].x << points_[k].y;
        i = end;
    }
}

std::uint64_t FreeDEBezierPolygon::getPropertiesStreamSize() const { return 4 + 16 * writtenPointCount(); }

void FreeDEBezierPolygon::setProperties(ISerialBinaryByteStream& is) {
    int closed = 0;
    int suppress = 0;
    is >> closed >> suppress;
    qnvec::Vector<int> degrees;
    readIntList(is, degrees);
    std::int64_t expected = 0;
    for (int d : degrees) {
        if (d < 0) QN_THROW("Error_reading_file", "Count", d, "a Bezier segment has a negative degree");
        expected += static_cast<std::int64_t>(d) + 1;
    }
    const int m = readCount(is, 24);
    if (m != expected)
        QN_THROW("Error_reading_file", "Count", m,
                 "the segments' degrees need " + std::to_string(expected) + " points");
    qnvec::Vector<qnvec::DVec2> points(static_cast<std::size_t>(m));
    qnvec::Vector<double> weights(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) is >> points[i].x >> points[i].y >> weights[i];
    closed_ = closed;
    suppressClosingSegment_ = suppress;
    segmentDegrees_ = std::move(degrees);
    points_ = std::move(points);
    pointWeights_ = std::move(weights);
}

void FreeDEBezierPolygon::setPropertiesPreTransformation() {
    if (curve_) curve_->setPropertiesPreTransformation();
}

void FreeDEBezierPolygon::restorePropertiesPreTransformation() {
    if (!curve_) return;
    curve_->restorePropertiesPreTransformation();
    updateFeatureProps();
}

void FreeDEBezierPolygon::createObjects(const qnvec::Vector<int>& objectIds) {
    curve_ = std::make_unique<FreeDECompositeCurve>(getDrawEditManager(), 0, closed_);
    std::size_t i = 0;
    for (int d : segmentDegrees_) {
        const std::size_t end = i + static_cast<std::size_t>(d) + 1;
        curve_->addChildBezierCurve(d, qnvec::Vector<qnvec::DVec2>(points_.begin() + i, points_.begin() + end),
                                    qnvec::Vector<double>(pointWeights_.begin() + i, pointWeights_.begin() + end));
        i = end;
    }
    if (closed_ != 0 && suppressClosingSegment_ == 0 && !points_.empty())
        curve_->addChildBezierCurve(1, {points_.back(), points_.front()}, {1.0, 1.0});
    curve_->createObjects(objectIds);
}

void FreeDEBezierPolygon::updateObjects() {
    if (curve_) curve_->updateObjects();
}

void FreeDEBezierPolygon::updateBoundingBox() {
    if (curve_) curve_->updateBoundingBox();
}

void FreeDEBezierPolygon::updateFeatureProps() {
    if (!curve_) return;
    std::size_t i = 0;
    for (std::size_t j = 0; j < segmentDegrees_.size(); ++j) {
        const auto* segment =
            static_cast<const FreeDEBezierCurve*>(curve_->getChildFeatureByIndex(static_cast<int>(j)));
        for (const qnvec::DVec2& p : segment->getControlPoints()) points_[i++] = p;
    }
}

void FreeDEBezierPolygon::dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position,
                                     const qnvec::DVec2& start, bool firstModifier, bool secondModifier) {
    if (!curve_) return;
    curve_->dragEntity(objectIndex, entity, position, start, firstModifier, secondModifier);
    updateFeatureProps();
}

void FreeDEBezierPolygon::addEntitiesToMove(int, const qnvec::Vector<int>&, const qnvec::Vector<int>&, MoveState&) {}

void FreeDEBezierPolygon::moveObject(int, const qnvec::DVec2&) {
    QN_THROW("Internal_error", "a Bezier polygon is not moved as a selection");
}

bool FreeDEBezierPolygon::allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) {
    return curve_ ? curve_->allowSnapping(entity, firstModifier, secondModifier) : false;
}

int FreeDEBezierPolygon::getNumObjects() const { return curve_ ? curve_->getNumObjects() : 0; }

qnvec::Vector<int> FreeDEBezierPolygon::getObjectIds() {
    return curve_ ? curve_->getObjectIds() : qnvec::Vector<int>();
}

FreeDERenderObject* FreeDEBezierPolygon::getObjectByIndex(int index) const {
    return curve_ ? curve_->getObjectByIndex(index) : FreeDrawEditFeature::getObjectByIndex(index);
}
