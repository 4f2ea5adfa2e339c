// DESymbolDataDistance: record, print form, layout and dragging.
#include "desymboldatadistance.h"

#include <cmath>
#include <ostream>

#include "exception.h"
#include "serializable.h"

DESymbolDataDistance::DESymbolDataDistance(int id) : DESymbolData(DESymbolDataUtil::Distance, id) {}

void DESymbolDataDistance::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    os << arrowDispl_ << labelPos_ << arrowInt_ << pos_[0].x << pos_[0].y << pos_[1].x << pos_[1].y << dir_.x << dir_.y
       << text_;
}

void DESymbolDataDistance::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    is >> arrowDispl_ >> labelPos_ >> arrowInt_ >> pos_[0].x >> pos_[0].y >> pos_[1].x >> pos_[1].y >> dir_.x >>
        dir_.y >> text_;
}

void DESymbolDataDistance::print(std::ostream& os) const {
    DESymbolData::print(os);
    os << " aDispl:" << arrowDispl_ << " lPos:" << labelPos_ << " int:" << arrowInt_ << " pos:" << pos_[0] << " "
       << pos_[1] << " dir:" << dir_ << " txt:" << text_;
}

void DESymbolDataDistance::createParts(const DrawEditManager& manager) {
    resizeParts(3);
    const qnvec::DVec2 d = pos_[1] - pos_[0];
    const double a = std::isnan(arrowDispl_) ? 0.1 * d.norm() : arrowDispl_;
    const bool noDirection = !(dir_.norm2() > 0);
    // Coincident points without a direction are measured along the x axis.
    const qnvec::DVec2 u = unitOr(noDirection ? d : dir_, qnvec::DVec2(1, 0));
    // The measured vector: d projected on the measuring direction, kept from vanishing against
    // the coordinates.
    qnvec::DVec2 w = u * ((u * d) / u.norm());
    const double floor2 = (pos_[0].norm2() + pos_[1].norm2()) * 1e-20;
    if (w.norm2() <= floor2) w = u * std::sqrt(floor2);
    // A measured vector that still vanishes (both points at the origin) takes the normal of u.
    const qnvec::DVec2 n = unitOr(qnvec::DVec2(-w.y, w.x), qnvec::DVec2(-u.y, u.x));

    LinearDimension l;
    l.arrowStart = pos_[0] + n * a;
    l.arrowEnd = l.arrowStart + w;
    l.inside = arrowInt_;
    l.externalLength = static_cast<float>(0.5 * w.norm());
    l.startHead = noDirection;
    l.lineStart = {pos_[0], pos_[1]};
    l.lineEnd = {l.arrowStart, pos_[1] + n * a - (d - w)};
    l.lineDir = {n, n};
    attachToSelectedEdges(manager, 0, l.lineEnd, l.lineStart);
    l.labelPos = l.arrowStart + w * labelPos_;
    l.useAnchors = true;
    layoutLinear(0, l, text_);
    syncPickable();
}

void DESymbolDataDistance::computeSymbolProperties(int mode, double x, double y) {
    if (mode != 0 && mode != 2) QN_THROW("Internal_geometry_error", "Mode", mode, "no such distance drag mode");
    // The layout's unit measuring direction, so that the dragged values match what it shows.
    const bool hasDirection = dir_.norm2() > 0;
    qnvec::DVec2 u = dir_;
    if (hasDirection) u.normalize();
    const qnvec::DVec2 p1 = hasDirection ? pos_[0] + u * (u * (pos_[1] - pos_[0])) : pos_[1];
    qnvec::DVec2 v = p1 - pos_[0];
    const double floor2 = (p1.norm2() + pos_[0].norm2()) * 1e-20;
    if (v.norm2() <= floor2) v = u * std::sqrt(floor2);
    dragLinear(mode, pos_[0], v, qnvec::DVec2(x, y), arrowInt_, labelPos_, arrowDispl_);
}
