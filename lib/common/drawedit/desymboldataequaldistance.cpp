// DESymbolDataEqualDistance: record, print form, layout and dragging.
#include "desymboldataequaldistance.h"

#include <cmath>
#include <ostream>

#include "exception.h"
#include "serializable.h"

DESymbolDataEqualDistance::DESymbolDataEqualDistance(int id) : DESymbolData(DESymbolDataUtil::EqualDistance, id) {}

void DESymbolDataEqualDistance::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    for (std::size_t k = 0; k < 2; ++k) os << arrowDispl_[k] << labelPos_[k] << arrowInt_[k];
    os << label_ << startPos_[0].x << startPos_[0].y << startPos_[1].x << startPos_[1].y << endPos_[0].x
       << endPos_[0].y << endPos_[1].x << endPos_[1].y;
}

void DESymbolDataEqualDistance::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    for (std::size_t k = 0; k < 2; ++k) is >> arrowDispl_[k] >> labelPos_[k] >> arrowInt_[k];
    is >> label_ >> startPos_[0].x >> startPos_[0].y >> startPos_[1].x >> startPos_[1].y >> endPos_[0].x >>
        endPos_[0].y >> endPos_[1].x >> endPos_[1].y;
}

void DESymbolDataEqualDistance::print(std::ostream& os) const {
    DESymbolData::print(os);
    os << " aDispl:" << arrowDispl_[0] << " " << arrowDispl_[1] << " lPos:" << labelPos_[0] << " " << labelPos_[1]
       << " int:" << arrowInt_[0] << " " << arrowInt_[1] << " label:" << label_ << " start:" << startPos_[0] << " "
       << startPos_[1] << " end:" << endPos_[0] << " " << endPos_[1];
}

void DESymbolDataEqualDistance::createParts(const DrawEditManager& manager) {
    resizeParts(6);
    for (std::size_t k = 0; k < 2; ++k) {
        const qnvec::DVec2& s = startPos_[k];
        const qnvec::DVec2& e = endPos_[k];
        // Coincident points are measured along the x axis.
        const qnvec::DVec2 u = unitOr(e - s, qnvec::DVec2(1, 0));
        const double length = (e - s) * u;
        const qnvec::DVec2 n(-u.y, u.x);
        const double a = std::isnan(arrowDispl_[k]) ? 0.1 * length : arrowDispl_[k];

        LinearDimension l;
        l.arrowStart = s + n * a;
        l.arrowEnd = l.arrowStart + u * length;
        l.inside = arrowInt_[k];
        l.externalLength = static_cast<float>(0.5 * length);
        l.startHead = true;
        l.lineStart = {s, e};
        l.lineEnd = {l.arrowStart, l.arrowEnd};
        l.lineDir = {n, n};
        attachToSelectedEdges(manager, static_cast<int>(2 * k), l.lineEnd, l.lineStart);
        l.labelPos = l.arrowStart + u * (labelPos_[k] * length);
        l.useAnchors = false;
        layoutLinear(static_cast<int>(3 * k), l, label_);
    }
    syncPickable();
}

void DESymbolDataEqualDistance::computeSymbolProperties(int mode, double x, double y) {
    if (mode < 0 || mode > 5) QN_THROW("Internal_geometry_error", "Mode", mode, "no such equal-distance drag mode");
    const std::size_t k = static_cast<std::size_t>(mode / 3);
    if (mode % 3 == 1) return;
    dragLinear(mode % 3, startPos_[k], endPos_[k] - startPos_[k], qnvec::DVec2(x, y), arrowInt_[k], labelPos_[k],
               arrowDispl_[k]);
}
