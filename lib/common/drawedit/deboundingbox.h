// DEBoundingBox: the axis-aligned box of sketch entities, symbols and symbol parts.
#pragma once

#include "dvec.h"
#include "tvdrawedit_export.h"

// A plain value. An invalid box is empty whatever its four numbers are; the default box is
// invalid with all numbers 0.
class TVDRAWEDIT_API DEBoundingBox {
public:
    DEBoundingBox() = default;
    // A valid box; each pair is put in order.
    DEBoundingBox(double x0, double x1, double y0, double y1) { init(x0, x1, y0, y1); }
    void init(double x0, double x1, double y0, double y1);

    double getMinX() const { return minX_; }
    double getMaxX() const { return maxX_; }
    double getMinY() const { return minY_; }
    double getMaxY() const { return maxY_; }
    bool isValid() const { return valid_; }

    // An invalid box becomes the point; a valid one grows to take it. A point with a
    // coordinate that is not finite leaves the box as it is, invalid or not.
    void expandWithPoint(const qnvec::DVec2& p);
    // Grows to take the other box. An invalid other, or one with a bound that is not finite,
    // changes nothing; this box becomes a copy of the other when it is invalid or has such a
    // bound itself.
    void merge(const DEBoundingBox& other);
    // This box is valid and the other is invalid or inside it, borders included.
    bool contains(const DEBoundingBox& other) const;
    // Both are valid and overlap, touching borders included.
    bool intersects(const DEBoundingBox& other) const;

private:
    bool isFinite() const;

    double minX_ = 0;
    double maxX_ = 0;
    double minY_ = 0;
    double maxY_ = 0;
    bool valid_ = false;
};
