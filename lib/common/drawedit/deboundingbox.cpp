// DEBoundingBox: the axis-aligned box of sketch entities.
#include "deboundingbox.h"

#include <cmath>

void DEBoundingBox::init(double x0, double x1, double y0, double y1) {
    minX_ = x0 > x1 ? x1 : x0;
    maxX_ = x0 > x1 ? x0 : x1;
    minY_ = y0 > y1 ? y1 : y0;
    maxY_ = y0 > y1 ? y0 : y1;
    valid_ = true;
}

void DEBoundingBox::expandWithPoint(const qnvec::DVec2& p) {
    // A NaN bound would never be replaced, an infinite one would swallow every later point.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (!valid_) {
        minX_ = maxX_ = p.x;
        minY_ = maxY_ = p.y;
        valid_ = true;
        return;
    }
    if (p.x < minX_) minX_ = p.x;
    if (p.x > maxX_) maxX_ = p.x;
    if (p.y < minY_) minY_ = p.y;
    if (p.y > maxY_) maxY_ = p.y;
}

bool DEBoundingBox::isFinite() const {
    return std::isfinite(minX_) && std::isfinite(maxX_) && std::isfinite(minY_) && std::isfinite(maxY_);
}

void DEBoundingBox::merge(const DEBoundingBox& other) {
    // A NaN bound would stay in the merged box for good, since no comparison with it holds.
    if (!other.valid_ || !other.isFinite()) return;
    if (!valid_ || !isFinite()) {
        init(other.minX_, other.maxX_, other.minY_, other.maxY_);
        return;
    }
    if (other.minX_ < minX_) minX_ = other.minX_;
    if (other.maxX_ > maxX_) maxX_ = other.maxX_;
    if (other.minY_ < minY_) minY_ = other.minY_;
    if (other.maxY_ > maxY_) maxY_ = other.maxY_;
}

bool DEBoundingBox::contains(const DEBoundingBox& other) const {
    if (!valid_) return false;
    if (!other.valid_) return true;
    return other.minX_ >= minX_ && other.maxX_ <= maxX_ && other.minY_ >= minY_ && other.maxY_ <= maxY_;
}

bool DEBoundingBox::intersects(const DEBoundingBox& other) const {
    return valid_ && other.valid_ && other.minX_ <= maxX_ && other.maxX_ >= minX_ && other.minY_ <= maxY_ &&
           other.maxY_ >= minY_;
}
