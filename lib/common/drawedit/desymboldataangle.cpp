// DESymbolDataAngle: record, print form, layout and dragging.
#include "desymboldataangle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <utility>

#include "deutil.h"
#include "exception.h"
#include "serializable.h"

// Shows the angle between two edges as a circular arrow, two leader lines and a label, all derived
// from the stored intersection, directions and radius. createParts computes the geometry from
// these fields and makes or updates the three parts. computeSymbolProperties goes the other way
// and turns a dragged point into radius, inside flag or label position. It does not touch the
// parts, so createParts has to run again before they show the drag.
DESymbolDataAngle::DESymbolDataAngle(int id) : DESymbolData(DESymbolDataUtil::Angle, id) {}

void DESymbolDataAngle::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    os << arrowRadius_ << labelPos_ << arrowInt_ << almostParallel_ << isect_.x << isect_.y << dir_[0].x << dir_[0].y
       << dir_[1].x << dir_[1].y << text_ << edgeStraight_[0] << edgeStraight_[1] << edgeStart_[0].x
       << edgeStart_[0].y << edgeStart_[1].x << edgeStart_[1].y << edgeEnd_[0].x << edgeEnd_[0].y << edgeEnd_[1].x
       << edgeEnd_[1].y;
}

// The base part comes first and throws on a wrong type before any angle field is changed. The
// fields after it are read straight into the members, in the order serializeRaw writes them.
void DESymbolDataAngle::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    is >> arrowRadius_ >> labelPos_ >> arrowInt_ >> almostParallel_ >> isect_.x >> isect_.y >> dir_[0].x >>
        dir_[0].y >> dir_[1].x >> dir_[1].y >> text_ >> edgeStraight_[0] >> edgeStraight_[1] >> edgeStart_[0].x >>
        edgeStart_[0].y >> edgeStart_[1].x >> edgeStart_[1].y >> edgeEnd_[0].x >> edgeEnd_[0].y >> edgeEnd_[1].x >>
        edgeEnd_[1].y;
}

void DESymbolDataAngle::print(std::ostream& os) const {
    DESymbolData::print(os);
    os << " aRad:" << arrowRadius_ << " lPos:" << labelPos_ << " int:" << arrowInt_ << " txt:" << text_
       << " isect:" << isect_ << " dir:" << dir_[0] << " " << dir_[1];
}

// Exchanges edge 0 with edge 1, not the two ends of one edge. Directions and straight flags stay
// at their index.
void DESymbolDataAngle::swapEdgeStartEnd() {
    std::swap(edgeStart_[0], edgeStart_[1]);
    std::swap(edgeEnd_[0], edgeEnd_[1]);
}

void DESymbolDataAngle::createParts(const DrawEditManager&) {
    constexpr double pi = std::numbers::pi;
    // Must come before the partEntry calls, which do not check the range. Entries already present
    // are kept and updated below.
    resizeParts(3);
    double radius = arrowRadius_;
    if (std::isnan(radius)) {
        const double m = std::max((edgeStart_[0] - edgeEnd_[0]).norm2(), (edgeStart_[1] - edgeEnd_[1]).norm2());
        // An unplaced arrow gets 0.3 of the longer edge's length: edges of length 3 and 10 give m
        // = 100 and a radius of 3. Two edges without length give 1. The field itself stays NaN.
        radius = m > 0 ? 0.3 * std::sqrt(m) : 1.0;
    }
    const double a0 = std::atan2(dir_[0].y, dir_[0].x);
    double a1 = std::atan2(dir_[1].y, dir_[1].x);
    // atan2 jumps at pi, so the second angle is lifted by a turn to keep the sweep
    // counter-clockwise: 135 and -135 degrees become 135 and 225, a sweep of 90.
    if (a1 < a0) a1 += 2 * pi;
    const bool inside = arrowInt_ && !almostParallel_;

    std::shared_ptr<DESymbolPart>& arrow = partEntry(0);
    if (arrow != nullptr)
        static_cast<DESymbolPartCircArrow&>(*arrow).updatePart(a0, a1, radius, isect_, inside);
    else
        arrow = std::make_shared<DESymbolPartCircArrow>(0, a0, a1, radius, isect_, inside, true, true, pi / 8, *this);

    PointPair starts{isect_, isect_};
    // For almost parallel edges the second line starts at the end of edge 1 nearer to the
    // intersection; a tie takes the edge's end point.
    if (almostParallel_)
        starts[1] = (edgeStart_[1] - isect_).norm2() < (edgeEnd_[1] - isect_).norm2() ? edgeStart_[1] : edgeEnd_[1];
    // A zero direction points where its angle does, at the end of the circular arrow.
    const auto unitDir = [this](std::size_t k, double angle) {
        return unitOr(dir_[k], qnvec::DVec2(std::cos(angle), std::sin(angle)));
    };
    PointPair ends;
    ends[0] = isect_ + unitDir(0, a0) * radius;
    if (!almostParallel_) {
        ends[1] = starts[1] + unitDir(1, a1) * radius;
    } else {
        const double len = dir_[1].norm();
        const double t = len == 0 ? 0.0 : (dir_[1] * (ends[0] - starts[1])) / len;
        ends[1] = starts[1] + dir_[1] * t;
    }
    // Runs after both ends are set, because ends[1] above is computed from the unattached
    // starts[1].
    for (std::size_t k = 0; k < 2; ++k)
        if (edgeStraight_[k]) starts[k] = leaderStartAtEdge(ends[k], edgeStart_[k], edgeEnd_[k]);

    std::shared_ptr<DESymbolPart>& lines = partEntry(1);
    if (lines != nullptr)
        static_cast<DESymbolPartLeaderLines&>(*lines).updatePart(starts, ends, dir_);
    else
        lines = std::make_shared<DESymbolPartLeaderLines>(1, starts, ends, dir_, true, *this);

    // Position 0 lies at direction 0 and 1 at direction 1; angles 0 and 90 degrees with 0.5 put
    // the label at 45.
    const double theta = a0 + labelPos_ * (a1 - a0);
    const qnvec::DVec2 q = isect_ + qnvec::DVec2(std::cos(theta), std::sin(theta)) * radius;
    std::shared_ptr<DESymbolPart>& label = partEntry(2);
    if (label != nullptr)
        static_cast<DESymbolPartTextLabel&>(*label).updatePart(text_, q);
    else
        label = std::make_shared<DESymbolPartTextLabel>(2, text_, q, qnvec::DVec2(0, 0), true, false, *this);
    // Comes last so that parts made in this call are covered too.
    syncPickable();
}

void DESymbolDataAngle::computeSymbolProperties(int mode, double x, double y) {
    double a0 = std::atan2(dir_[0].y, dir_[0].x);
    double a1 = std::atan2(dir_[1].y, dir_[1].x);
    DEUtil::computeStartEndCirclePars(a0, a1, true);
    const qnvec::DVec2 delta(x - isect_.x, y - isect_.y);
    double tau = std::atan2(delta.y, delta.x);
    DEUtil::moveToCircleInterval(a0, a1, tau);
    if (almostParallel_ && labelPos_ != 0) assignScalar(labelPos_, 0.0);
    if (mode == 0) {
        assignScalar(arrowRadius_, delta.norm());
        // The arrow is inside while the dragged point lies in the sector between the two
        // directions.
        assignScalar(arrowInt_, a0 <= tau && tau <= a1);
    } else if (mode == 2) {
        if (almostParallel_) return;
        assignScalar(arrowRadius_, delta.norm());
        // Equal angles leave no sweep to divide by and give 0. Angles 0 and 90 degrees with the
        // point at 30 give 1/3.
        assignScalar(labelPos_, a1 != a0 ? clampUnit((tau - a0) / (a1 - a0)) : 0.0);
    } else {
        QN_THROW("Internal_geometry_error", "Mode", mode, "no such angle drag mode");
    }
}
