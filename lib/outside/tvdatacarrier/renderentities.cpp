// The boxes and adjacency lists of the render entities.
#include "renderentities.h"

#include <cfloat>

namespace qndatacarrier {

namespace {

// Closed intervals per axis: touching counts, an empty interval (min > max) meets nothing.
bool overlap(const float* a, const float* b, int axes) {
    // Bounds lie as min, max pairs, so axis k sits at 2k and 2k + 1. The last two tests turn away
    // inverted intervals: (5, 1) against (0, 10) passes the first two (5 <= 10, 0 <= 1) and fails
    // only at 5 <= 1. A NaN bound fails its comparisons and so meets nothing.
    for (int k = 0; k < axes; ++k)
        if (!(a[2 * k] <= b[2 * k + 1] && b[2 * k] <= a[2 * k + 1] && a[2 * k] <= a[2 * k + 1] &&
              b[2 * k] <= b[2 * k + 1]))
            return false;
    return true;
}

}  // namespace

// Starts inverted, hence empty: intersects gives false for a default box, even against itself.
BoundingBox1D::BoundingBox1D() : b_{FLT_MAX, -FLT_MAX} {}
BoundingBox1D::BoundingBox1D(float minX, float maxX) : b_{minX, maxX} {}
// Rounding to float can close tiny gaps: 1.0 and 1.00000001 become the same bound.
BoundingBox1D::BoundingBox1D(double minX, double maxX)
    : BoundingBox1D(static_cast<float>(minX), static_cast<float>(maxX)) {}
bool BoundingBox1D::intersects(const BoundingBox1D& other) const { return overlap(b_, other.b_, 1); }

BoundingBox2D::BoundingBox2D() : b_{FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX} {}
BoundingBox2D::BoundingBox2D(float minX, float maxX, float minY, float maxY) : b_{minX, maxX, minY, maxY} {}
BoundingBox2D::BoundingBox2D(double minX, double maxX, double minY, double maxY)
    : BoundingBox2D(static_cast<float>(minX), static_cast<float>(maxX), static_cast<float>(minY),
                    static_cast<float>(maxY)) {}
bool BoundingBox2D::intersects(const BoundingBox2D& other) const { return overlap(b_, other.b_, 2); }

BoundingBox3D::BoundingBox3D() : b_{FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX} {}
BoundingBox3D::BoundingBox3D(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
    : b_{minX, maxX, minY, maxY, minZ, maxZ} {}
BoundingBox3D::BoundingBox3D(double minX, double maxX, double minY, double maxY, double minZ, double maxZ)
    : BoundingBox3D(static_cast<float>(minX), static_cast<float>(maxX), static_cast<float>(minY),
                    static_cast<float>(maxY), static_cast<float>(minZ), static_cast<float>(maxZ)) {}
bool BoundingBox3D::intersects(const BoundingBox3D& other) const { return overlap(b_, other.b_, 3); }
// Exact comparison without tolerance; two default boxes are equal.
bool BoundingBox3D::operator==(const BoundingBox3D& other) const {
    for (int k = 0; k < 6; ++k)
        if (b_[k] != other.b_[k]) return false;
    return true;
}

// Flattens the sets into shared arrays: sets of 2, 0 and 3 pairs give start_ = 0, 2, 2, 5, so set
// i occupies start_[i] up to, but not including, start_[i + 1].
Adjacent::Adjacent(const List& list) {
    std::size_t total = 0;
    for (const auto& set : list) total += set.size();
    start_.reserve(list.size() + 1);
    entities_.reserve(total);
    orientations_.reserve(total);
    // The leading 0 lets the first set be read like the others.
    start_.push_back(0);
    for (const auto& set : list) {
        for (const auto& [entity, orientation] : set) {
            entities_.push_back(entity);
            orientations_.push_back(orientation);
        }
        start_.push_back(static_cast<int>(entities_.size()));
    }
}

int Adjacent::getNumberOfAdjacents(int i) const {
    if (i < 0 || i >= getNumberOfEntities()) return 0;
    return start_[static_cast<std::size_t>(i) + 1] - start_[static_cast<std::size_t>(i)];
}

// The array has no terminator; its length comes from getNumberOfAdjacents(i). With a length of 0
// the pointer must not be read.
const int* Adjacent::getAdjacents(int i) const {
    if (i < 0 || i >= getNumberOfEntities()) return nullptr;
    return entities_.data() + start_[static_cast<std::size_t>(i)];
}

// Uses the same offsets as getAdjacents, so element j here belongs to element j there.
const int* Adjacent::getAdjacentOrientations(int i) const {
    if (i < 0 || i >= getNumberOfEntities()) return nullptr;
    return orientations_.data() + start_[static_cast<std::size_t>(i)];
}

}  // namespace qndatacarrier
