// The removal event that users of the sweep derive, shared by the tests and the benchmark.
#pragma once

#include "boxisect.h"

namespace geomtest {

// At the upper bound plus the tolerance, after the starts of the same coordinate, it takes
// its box out of the active set of its group.
class EventPointEnd : public qngeom::bounds::EventPointBox {
public:
    using EventPointBox::EventPointBox;
    double getCoord(int axis) const override { return box_->getMaxCoord(axis) + box_->getTol(); }
    int getOrder() const override { return 1; }
    bool intersect(const qngeom::BoundingBox& other) const override { return other.intersect(*box_); }
    void build(qngeom::bounds::BoxSets& sets) override { sets[box_->getBelong()]->erase(box_); }
};

}  // namespace geomtest
