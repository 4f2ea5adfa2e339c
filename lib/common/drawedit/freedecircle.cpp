// FreeDECircle: full circles and sectors, dragged by quadrant points, ends, centre or rim.
#include "freedecircle.h"

#include <cmath>
#include <numbers>

#include "deutil.h"

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

}  // namespace

FreeDECircle::FreeDECircle(FreeDrawEditManager& manager, int featureId) : FreeDEParamShape(manager, featureId, 5) {}

bool FreeDECircle::isFullCircle() const { return getSweep() >= twoPi; }

bool FreeDECircle::drawnFull() const { return drawnInFullForm(isFullCircle()); }

// The directions are quarter turns from the start angle: Vtx2 points along it, and rising numbers
// run counter-clockwise. With a start angle of 0, Vtx0 to Vtx3 are (-1, 0), (0, -1), (1, 0) and
// (0, 1).
qnvec::DVec2 FreeDECircle::vertexDirFromCenter(FullCircleVtx vertex) const {
    const double c = std::cos(getStartAngle());
    const double s = std::sin(getStartAngle());
    switch (vertex) {
    case Vtx0:
        return {-c, -s};
    case Vtx1:
        return {s, -c};
    case Vtx2:
        return {c, s};
    case Vtx3:
        return {-s, c};
    }
    return {0, 0};
}

void FreeDECircle::createObjects(const qnvec::Vector<int>& objectIds) {
    createRoundObject(objectIds, isFullCircle());
}

void FreeDECircle::updateObjects() {
    FreeDERenderObject* o = getObjectByIndex(0);
    if (o == nullptr) return;
    const qnvec::DVec2 c = getCentre();
    const double r = getRadius();
    if (drawnFull()) {
        for (int v = 0; v < 4; ++v) o->setVertexData(v, c + vertexDirFromCenter(static_cast<FullCircleVtx>(v)) * r);
        o->setVertexData(4, c);
        // Edge k ends at quadrant vertex k and starts at the next higher one (edge 3 at vertex 0).
        // That runs against the vertex numbering, hence the flag false for clockwise.
        o->setDataForCircularEdge(0, 1, 0, c, r, false);
        o->setDataForCircularEdge(3, 0, 3, c, r, false);
        o->setDataForCircularEdge(2, 3, 2, c, r, false);
        o->setDataForCircularEdge(1, 2, 1, c, r, false);
    } else {
        const double a = getStartAngle();
        const double b = a + getSweep();
        o->setVertexData(0, c + qnvec::DVec2(std::cos(a), std::sin(a)) * r);
        o->setVertexData(1, c + qnvec::DVec2(std::cos(b), std::sin(b)) * r);
        o->setVertexData(2, c);
        o->setDataForCircularEdge(0, 0, 1, c, r, true);
        o->setDataForStraightEdge(1, 2, 1);
        o->setDataForStraightEdge(2, 2, 0);
    }
}

// Nothing to copy back: the drag methods write the block's values directly.
void FreeDECircle::updateFeatureProps() {}

void FreeDECircle::dragEntity(int, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2&, bool,
                              bool) {
    // An empty answer ends the step before any value changes.
    const std::optional<bool> full = drawnFormOfPart(entity, isFullCircle());
    if (!full) return;
    const Values before = values_;
    if (*full)
        dragFull(entity, position);
    else
        dragSector(entity, position);
    dragStepDone(before);
    updateObjects();
}

void FreeDECircle::dragFull(const DEEntity* entity, const qnvec::DVec2& p) {
    const qnvec::DVec2 m = centreVertex(4);
    const int id = entity->getEntityId();
    if (entity->getEntityType() == EdgePart) {
        values_[2] = (p - m).norm();
    } else if (id == 4) {
        setCentre(p);
    } else {
        // The radius is the pointer's offset projected on the vertex's own direction, so sideways
        // movement does not count. With the centre at (0, 0), direction (1, 0) and the pointer at
        // (3, 4) it becomes 3, not 5. The absolute value keeps it from going negative when the
        // pointer crosses the centre.
        values_[2] = std::abs(((p - m) * vertexDirFromCenter(static_cast<FullCircleVtx>(id))));
    }
}

void FreeDECircle::dragSector(const DEEntity* entity, const qnvec::DVec2& p) {
    const qnvec::DVec2 m = centreVertex(2);
    const int id = entity->getEntityId();
    if (entity->getEntityType() == VertexPart) {
        if (id == 2) {
            setCentre(p);
        } else {
            values_[2] = (p - m).norm();
            if (id == 0)
                setStartFrom(p);
            else
                setEndFrom(p);
        }
    } else if (id == 2) {
        setStartFrom(p);
    } else if (id == 1) {
        setEndFrom(p);
    } else {
        values_[2] = (p - m).norm();
    }
}

// The start point follows the pointer; the end point keeps its angle.
void FreeDECircle::setStartFrom(const qnvec::DVec2& p) {
    const qnvec::DVec2 d = p - getCentre();
    const double start = DEUtil::angleInPeriod(d.x, d.y, 0);
    // The end angle comes from the snapshot, so repeated steps of one drag do not build on each
    // other. It is then shifted by whole turns to lie after the new start. For a snapshot start 0
    // and sweep pi/2, a pointer at angle pi gives start pi, end 5pi/2 and sweep 3pi/2.
    double end = snapshot_[4] + snapshot_[3];
    DEUtil::moveToCircleInterval(start, start + twoPi, end);
    values_[4] = start;
    values_[3] = end - start;
}

// The end point follows the pointer; the start angle stays.
void FreeDECircle::setEndFrom(const qnvec::DVec2& p) {
    double s = snapshot_[4];
    DEUtil::moveToCircleInterval(0, twoPi, s);
    const qnvec::DVec2 d = p - getCentre();
    // Searching the turn that begins at s keeps the sweep from going negative: with s at 3pi/2 and
    // the pointer at direction 0, e is 2pi and the sweep pi/2.
    const double e = DEUtil::angleInPeriod(d.x, d.y, s);
    values_[3] = e - s;
}

bool FreeDECircle::allowSnapping(const DEEntity* entity, bool, bool) {
    // On a full circle the centre can snap at any start angle. The quadrant points and arcs can do
    // so only while the start angle is axis-aligned, because the quadrant points turn with it.
    if (!isFullCircle()) return true;
    if (entity->getEntityType() == VertexPart && entity->getEntityId() == 4) return true;
    return DEUtil::isAxisAligned(getStartAngle());
}
