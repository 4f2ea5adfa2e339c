// FreeDERectangle and FreeDESquare: corner and side drags of rotated boxes.
#include "freederectangle.h"

#include <algorithm>
#include <cmath>

#include "deutil.h"

namespace {

using qnvec::DVec2;

// Per dragged corner: the opposite corner G and G's neighbours along u and along v.
constexpr int oppositeCorner[4] = {2, 3, 0, 1};
// Indexed by the dragged corner, not by G. For corner 0, G is vertex 2; vertex 3 lies beside G
// along u and vertex 1 along v.
constexpr int neighbourAlongU[4] = {3, 2, 1, 0};
constexpr int neighbourAlongV[4] = {1, 0, 3, 2};
// Per side: its vertices (first, second) and the vertices across from them.
constexpr int sideVertices[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
// Ordered to match sideVertices entry by entry: side 1 has the vertices 1 and 2, and 0 and 3 stand
// across from them. The side drags rely on this pairing to keep the box rectangular.
constexpr int acrossVertices[4][2] = {{3, 2}, {0, 3}, {1, 0}, {2, 1}};

// Zero counts as positive, so a pointer level with G still gives the proportional drag a
// direction.
double sign(double x) { return x < 0 ? -1.0 : 1.0; }

DVec2 mid(const DVec2& a, const DVec2& b) { return (a + b) * 0.5; }

bool isCorner(const DEEntity* e) { return e->getEntityType() == VertexPart && e->getEntityId() < 4; }

}  // namespace

// u runs along the width and v, a quarter turn further, along the height. Both have length 1, so a
// dot product with them is a signed distance along that axis.
DVec2 FreeDEBoxShape::axisU() const { return {std::cos(getAngle()), std::sin(getAngle())}; }

DVec2 FreeDEBoxShape::axisV() const { return {-std::sin(getAngle()), std::cos(getAngle())}; }

// Needs a drawn object, as do setVertex and refreshEdges; the drag and update methods return early
// without one.
DVec2 FreeDEBoxShape::vertexAt(int id) const { return getObjectByIndex(0)->getDrawVertex(id).getCoord(); }

void FreeDEBoxShape::setVertex(int id, const DVec2& p) { getObjectByIndex(0)->setVertexData(id, p); }

void FreeDEBoxShape::createObjects(const qnvec::Vector<int>& objectIds) {
    FreeDERenderObject* object = appendSingleObject(objectIds);
    if (object == nullptr) return;
    FreeDERenderObject& o = *object;
    for (int i = 0; i < 4; ++i) {
        o.createDrawEdge(i, false, true, true);
        o.createDrawVertex(i, false, true, true);
    }
    o.createDrawVertex(4, true, true, true);
}

void FreeDEBoxShape::refreshEdges() {
    FreeDERenderObject* o = getObjectByIndex(0);
    for (int i = 0; i < 4; ++i) o->setDataForStraightEdge(i, (i + 1) % 4, i);
}

// Goes from values to vertices, the opposite way to updateFeatureProps. At angle 0, centre (0, 0),
// width 4 and height 2, vertices 0 to 3 land at (-2, -1), (2, -1), (2, 1) and (-2, 1).
void FreeDEBoxShape::updateObjects() {
    FreeDERenderObject* o = getObjectByIndex(0);
    if (o == nullptr) return;
    const DVec2 c = getCentre();
    const DVec2 hu = axisU() * (getWidth() / 2);
    const DVec2 hv = axisV() * (getHeight() / 2);
    o->setVertexData(0, c - hu - hv);
    o->setVertexData(1, c + hu - hv);
    o->setVertexData(2, c + hu + hv);
    o->setVertexData(3, c - hu + hv);
    o->setVertexData(4, c);
    refreshEdges();
}

// Lays out all five vertices from the side across, whose midpoint k stays put; s is the signed
// distance from k to the dragged side and other the length along it. For the 4 by 2 box at the
// origin, side 1 with s = 6 and other = 3 has k = (-2, 0), puts vertices 1 and 2 at (4, -1.5) and
// (4, 1.5) and the centre at (1, 0).
void FreeDEBoxShape::rebuildFromSide(int side, double s, double other) {
    const DVec2 n = side % 2 == 1 ? axisU() : axisV();
    const DVec2 t = side % 2 == 1 ? axisV() : axisU();
    // The vertex across from the side's first vertex lies at -t for the sides 0 and 1.
    const double firstSign = side < 2 ? -1.0 : 1.0;
    // Must be taken before the writes below, which move the two vertices it is made from.
    const DVec2 k = mid(vertexAt(acrossVertices[side][0]), vertexAt(acrossVertices[side][1]));
    const DVec2 half = t * (firstSign * std::abs(other) / 2);
    setVertex(acrossVertices[side][0], k + half);
    setVertex(acrossVertices[side][1], k - half);
    setVertex(sideVertices[side][0], k + half + n * s);
    setVertex(sideVertices[side][1], k - half + n * s);
    setVertex(4, k + n * (s / 2));
}

void FreeDEBoxShape::finishStep(const Values& before) {
    // The vertices may already show the rejected step, so they are laid out again from the
    // restored values.
    if (!dragStepDone(before)) updateObjects();
}

FreeDERectangle::FreeDERectangle(FreeDrawEditManager& manager, int featureId) : FreeDEBoxShape(manager, featureId, 5) {}

// Reads the values back from vertices that a drag has placed directly. Sizes are distances, so a
// box pulled through its fixed corner or side still gets positive ones; the angle is left alone.
void FreeDERectangle::updateFeatureProps() {
    if (getObjectByIndex(0) == nullptr) return;
    values_[2] = (vertexAt(0) - vertexAt(1)).norm();
    values_[3] = (vertexAt(0) - vertexAt(3)).norm();
    setCentre(vertexAt(4));
    refreshEdges();
}

void FreeDERectangle::dragEntity(int, const DEEntity* entity, const DVec2& position, const DVec2&, bool firstModifier,
                                 bool secondModifier) {
    if (getObjectByIndex(0) == nullptr) return;
    const int id = entity->getEntityId();
    const Values before = values_;
    // Without a snapshot ratio the proportional modes have nothing to keep.
    const bool proportional = secondModifier && snapshot_[2] != 0 && snapshot_[3] != 0;
    if (entity->getEntityType() == VertexPart && id == 4) {
        setCentre(position);
        updateObjects();
    } else if (entity->getEntityType() == VertexPart && id >= 0 && id < 4) {
        dragCorner(id, position, firstModifier, proportional);
    } else if (entity->getEntityType() == EdgePart && id >= 0 && id < 4) {
        dragSide(id, position, firstModifier, proportional);
    } else {
        return;
    }
    finishStep(before);
}

void FreeDERectangle::dragCorner(int corner, const DVec2& p, bool symmetric, bool proportional) {
    const DVec2 u = axisU();
    const DVec2 v = axisV();
    const double w0 = snapshot_[2];
    const double h0 = snapshot_[3];
    if (symmetric) {
        const DVec2 d = vertexAt(4) - p;
        // The centre stays fixed, so the pointer's distance along each axis is half a size.
        double w = 2 * std::abs(d * u);
        double h = 2 * std::abs(d * v);
        if (proportional) {
            // The side that is too small for the snapshot ratio grows and the other is kept. With
            // a snapshot of 4 by 2, w = 6 and h = 5 need a width of 10, so the box becomes 10 by
            // 5.
            if (w < h * w0 / h0)
                w = h * w0 / h0;
            else if (h < w * h0 / w0)
                h = w * h0 / w0;
        }
        values_[2] = w;
        values_[3] = h;
        updateObjects();
        return;
    }
    const DVec2 g = vertexAt(oppositeCorner[corner]);
    const DVec2 d = p - g;
    // a and b are signed, so the corner may cross to the other side of G, which stays where it is
    // drawn.
    const double a = d * u;
    const double b = d * v;
    DVec2 dragged = p;
    setVertex(neighbourAlongU[corner], g + u * a);
    setVertex(neighbourAlongV[corner], g + v * b);
    if (proportional) {
        const double wb = std::abs(b) * w0 / h0;  // the width the height asks for
        const double ha = std::abs(a) * h0 / w0;  // the height the width asks for
        // With a snapshot of 4 by 2, a = 6 and b = -4 ask for a width of 8, so the corner goes to
        // 8 along u and -4 along v from G. The signs keep the box on the pointer's side.
        if (wb > std::abs(a)) {
            setVertex(neighbourAlongU[corner], g + u * (sign(a) * wb));
            dragged = g + v * b + u * (sign(a) * wb);
        } else if (std::abs(b) < ha) {
            setVertex(neighbourAlongV[corner], g + v * (sign(b) * ha));
            dragged = g + u * a + v * (sign(b) * ha);
        }
    }
    setVertex(corner, dragged);
    setVertex(4, mid(g, dragged));
    updateFeatureProps();
}

void FreeDERectangle::dragSide(int side, const DVec2& p, bool symmetric, bool proportional) {
    // Sides 1 and 3 are crossed by u and change the width; sides 0 and 2 change the height.
    const bool widthSide = side % 2 == 1;
    const DVec2 n = widthSide ? axisU() : axisV();
    const double w0 = snapshot_[2];
    const double h0 = snapshot_[3];
    // The size across the dragged side's direction and the proportion of the other one.
    const double ratio = widthSide ? (proportional ? h0 / w0 : 0) : (proportional ? w0 / h0 : 0);
    if (symmetric) {
        const double size = 2 * std::abs((vertexAt(4) - p) * n);
        values_[widthSide ? 2 : 3] = size;
        if (proportional) values_[widthSide ? 3 : 2] = size * ratio;
        updateObjects();
        return;
    }
    if (proportional) {
        const DVec2 k = mid(vertexAt(acrossVertices[side][0]), vertexAt(acrossVertices[side][1]));
        const double s = (p - k) * n;
        // s may be negative once the pointer passes the fixed side; rebuildFromSide uses the
        // magnitude of the second size. With a snapshot of 4 by 2, side 1 at s = 6 gets a height
        // of 3.
        rebuildFromSide(side, s, s * ratio);
    } else {
        // Both vertices shift by the same distance along n, so pointer movement along the side has
        // no effect.
        const double a = (p - vertexAt(acrossVertices[side][0])) * n;
        setVertex(sideVertices[side][0], vertexAt(acrossVertices[side][0]) + n * a);
        setVertex(sideVertices[side][1], vertexAt(acrossVertices[side][1]) + n * a);
        // The two vertices are the ends of a diagonal, and the first has just been moved, so this
        // has to follow the writes above.
        setVertex(4, mid(vertexAt(sideVertices[side][0]), vertexAt(acrossVertices[side][1])));
    }
    updateFeatureProps();
}

bool FreeDERectangle::allowSnapping(const DEEntity* entity, bool, bool secondModifier) {
    if (entity->getEntityType() == VertexPart && entity->getEntityId() == 4) return true;
    // Under the second modifier the ratio helps to decide where the box ends, so a corner need not
    // land on a snapped pointer.
    return !secondModifier;
}

FreeDESquare::FreeDESquare(FreeDrawEditManager& manager, int featureId) : FreeDEBoxShape(manager, featureId, 4) {}

// One side gives the size, since each drag path makes the extents along u and v equal.
void FreeDESquare::updateFeatureProps() {
    if (getObjectByIndex(0) == nullptr) return;
    values_[2] = (vertexAt(0) - vertexAt(1)).norm();
    setCentre(vertexAt(4));
    refreshEdges();
}

void FreeDESquare::dragEntity(int, const DEEntity* entity, const DVec2& position, const DVec2&, bool firstModifier,
                              bool) {
    if (getObjectByIndex(0) == nullptr) return;
    const int id = entity->getEntityId();
    const Values before = values_;
    const DVec2 u = axisU();
    const DVec2 v = axisV();
    if (entity->getEntityType() == VertexPart && id == 4) {
        setCentre(position);
        updateObjects();
    } else if (isCorner(entity) && id >= 0) {
        if (firstModifier) {
            const DVec2 d = vertexAt(4) - position;
            // The larger distance wins: a pointer 3 along u and 1 along v from the centre gives a
            // side of 6.
            values_[2] = std::max(2 * std::abs(d * u), 2 * std::abs(d * v));
            updateObjects();
        } else {
            const DVec2 g = vertexAt(oppositeCorner[id]);
            const DVec2 d = position - g;
            const double a = d * u;
            const double b = d * v;
            // With a = 5 and b = -3, s is 5 and the corner goes to 5 along u and -5 along v from
            // G, so the square reaches at least as far as the pointer on both axes.
            const double s = std::max(std::abs(a), std::abs(b));
            const DVec2 dragged = g + u * (sign(a) * s) + v * (sign(b) * s);
            setVertex(neighbourAlongU[id], g + u * (sign(a) * s));
            setVertex(neighbourAlongV[id], g + v * (sign(b) * s));
            setVertex(id, dragged);
            setVertex(4, mid(g, dragged));
            updateFeatureProps();
        }
    } else if (entity->getEntityType() == EdgePart && id >= 0 && id < 4) {
        const DVec2 n = id % 2 == 1 ? u : v;
        if (firstModifier) {
            values_[2] = 2 * std::abs((vertexAt(4) - position) * n);
            updateObjects();
        } else {
            const DVec2 k = mid(vertexAt(acrossVertices[id][0]), vertexAt(acrossVertices[id][1]));
            const double s = (position - k) * n;
            // One s serves as distance and as side length; its sign decides only on which side of
            // the fixed edge the square lies.
            rebuildFromSide(id, s, s);
            updateFeatureProps();
        }
    } else {
        return;
    }
    finishStep(before);
}

bool FreeDESquare::allowSnapping(const DEEntity* entity, bool, bool) {
    if (entity->getEntityType() == VertexPart && entity->getEntityId() == 4) return true;
    // The angle is doubled, so a turn of 45 degrees is tested as one of 90.
    return DEUtil::isAxisAligned(2 * getAngle());
}
