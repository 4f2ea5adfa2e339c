// DESymbolData, the base of constraint and dimension symbols, and the circle-arc record of
// the radius-like symbols.
#pragma once

#include <memory>

#include "deboundingbox.h"
#include "deentity.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DESymbolPart;

namespace DESymbolDataUtil {

// The kind of a symbol.
enum DESymbolType : int {
    Distance = 0,
    TotalEdgeLength = 1,
    Angle = 2,
    Position = 3,
    Radius = 4,
    Coincident = 5,
    Perpendicular = 6,
    Tangent = 7,
    Parallel = 8,
    Concentric = 9,
    EqualDistance = 10,
    EqualRadius = 11,
    Square = 12,
    Rectangle = 13,
    Circle = 14,
    Ellipse = 15
};

// A circle arc: centre, radius, start and end angle (radians) and orientation.
struct TVDRAWEDIT_API CircleArc {
    qnvec::DVec2 c;
    double r = 0;
    double sa = 0;
    double ea = 0;
    bool ccw = true;

    CircleArc() = default;
    // ccw is orientation != 0 (a NaN orientation gives true).
    CircleArc(const qnvec::DVec2& center, double radius, double startAngle, double endAngle, double orientation)
        : c(center), r(radius), sa(startAngle), ea(endAngle), ccw(orientation != 0) {}
};

}  // namespace DESymbolDataUtil

// A constraint or dimension symbol: its type, its display parts (shared with copies) and the
// box last computed. The kinds derive from it.
class TVDRAWEDIT_API DESymbolData : public DEObject {
public:
    ~DESymbolData() override;

    DEBoundingBox getBoundingBox() const override { return boundingBox_; }
    DESymbolDataUtil::DESymbolType getSymbolType() const { return symbolType_; }
    int getNumberOfParts() const { return static_cast<int>(parts_.size()); }
    // The index must be below getNumberOfParts and the entry present.
    const DESymbolPart& getPart(int index) const { return *parts_[index]; }

protected:
    DESymbolData(DESymbolDataUtil::DESymbolType type, int id);
    DESymbolData(const DESymbolData&) = default;
    DESymbolData& operator=(const DESymbolData&) = default;

    // Resizes the parts list to n entries: existing ones stay, new ones are empty.
    void resizeParts(int n) { parts_.resize(static_cast<std::size_t>(n)); }
    // The entry at index, for the kinds that build their parts.
    std::shared_ptr<DESymbolPart>& partEntry(int index) { return parts_[index]; }
    void setBoundingBox(const DEBoundingBox& box) { boundingBox_ = box; }

private:
    qnvec::Vector<std::shared_ptr<DESymbolPart>> parts_;
    DESymbolDataUtil::DESymbolType symbolType_;
    DEBoundingBox boundingBox_;
};
