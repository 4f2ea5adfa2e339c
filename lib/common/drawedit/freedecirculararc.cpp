// FreeDECircularArc: an arc dragged by its ends, centre, radii or rim, with or without
// keeping its end points.
#include "freedecirculararc.h"

#include <cmath>
#include <numbers>

#include "deutil.h"
#include "freedraweditmanager.h"
#include "serialstream.h"

// The reference angle is the lower end of the period that angleOf maps into, which gives the
// computed angles their range from -pi up to pi.
FreeDECircularArc::FreeDECircularArc(FreeDrawEditManager& manager, int featureId)
    : FreeDECurveComponent(manager, featureId), referenceAngle_(-std::numbers::pi) {}

void FreeDECircularArc::getProperties(OSerialBinaryByteStream& os) {
    os << arc_.centre.x << arc_.centre.y << arc_.radius << arc_.startAngle << arc_.endAngle << arc_.clockwise;
}

void FreeDECircularArc::setProperties(ISerialBinaryByteStream& is) {
    is >> arc_.centre.x >> arc_.centre.y >> arc_.radius >> arc_.startAngle >> arc_.endAngle >> arc_.clockwise;
}

void FreeDECircularArc::setPropertiesPreTransformation() { snapshot_ = arc_; }

void FreeDECircularArc::restorePropertiesPreTransformation() { arc_ = snapshot_; }

double FreeDECircularArc::angleOf(const qnvec::DVec2& v) const {
    return DEUtil::angleInPeriod(v.x, v.y, referenceAngle_);
}

qnvec::DVec2 FreeDECircularArc::pointAt(const Arc& arc, double angle) {
    return arc.centre + qnvec::DVec2(std::cos(angle), std::sin(angle)) * arc.radius;
}

void FreeDECircularArc::createObjects(const qnvec::Vector<int>& objectIds) {
    FreeDERenderObject* o = appendSingleObject(objectIds);
    if (o == nullptr) return;
    // The primary parts come before the auxiliary ones. A composite curve relies on this: it takes
    // the vertices below the primary count as points of the chain and the last of them as the
    // place where the chain leaves the arc.
    o->createDrawVertex(0, false, true, true);
    o->createDrawVertex(1, false, true, true);
    o->createDrawVertex(2, true, true, true);
    o->createDrawEdge(0, false, true, true);
    o->createDrawEdge(1, true, true, true);
    o->createDrawEdge(2, true, true, true);
}

// Separate from updateObjects so that a drag with the first modifier can redraw the edges without
// recomputing the end points from the angles.
void FreeDECircularArc::updateEdges(FreeDERenderObject& o) {
    o.setDataForStraightEdge(1, 2, 0);
    o.setDataForStraightEdge(2, 2, 1);
    o.setDataForCircularEdge(0, 0, 1, arc_.centre, arc_.radius, arc_.clockwise == 0);
}

void FreeDECircularArc::updateObjects() {
    FreeDERenderObject* o = drawnObject();
    if (o == nullptr) return;
    o->setVertexData(2, arc_.centre);
    o->setVertexData(0, pointAt(arc_, arc_.startAngle));
    o->setVertexData(1, pointAt(arc_, arc_.endAngle));
    updateEdges(*o);
}

void FreeDECircularArc::updateFeatureProps() {}

void FreeDECircularArc::updateClockwise(const qnvec::DVec2& position) {
    const double start = arc_.startAngle;
    double end = arc_.endAngle;
    // The end is lifted into the turn that begins at the start, so that both angles compare
    // directly. For start 0 and end pi/2, a pointer at pi/4 gives a counter-clockwise arc, and one
    // at pi lies beyond the end and gives a clockwise arc.
    DEUtil::moveToCircleInterval(start, start + 2 * std::numbers::pi, end);
    const qnvec::DVec2 d = position - arc_.centre;
    const double a = DEUtil::angleInPeriod(d.x, d.y, start);
    arc_.clockwise = a > end ? 1 : 0;
}

void FreeDECircularArc::dragEntity(int, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2&,
                                   bool firstModifier, bool) {
    const DEEntityType type = entity->getEntityType();
    const int id = entity->getEntityId();
    FreeDERenderObject* o = drawnObject();
    if ((type != VertexPart && type != EdgePart) || id < 0 || id > 2 || o == nullptr) return;
    // Kept so that a step with a non-finite result can be undone as a whole. The drag helpers
    // divide without testing for zero and leave that case to the check below.
    const Arc before = arc_;
    if (firstModifier)
        dragThroughEnds(*o, type, id, position);
    else
        dragPlain(type, id, position, o->getDrawVertex(2).getCoord());
    const bool finite = isFinite(arc_.centre) && std::isfinite(arc_.radius) && std::isfinite(arc_.startAngle) &&
                        std::isfinite(arc_.endAngle);
    if (!finite) {
        arc_ = before;
        updateObjects();
        return;
    }
    if (!firstModifier) {
        updateObjects();
        return;
    }
    // The end point not dragged stays where it is drawn, on the new circle.
    o->setVertexData(2, arc_.centre);
    // Only the dragged end is written. dragThroughEnds reads both ends from the drawn vertices, so
    // recomputing the other one from its angle would feed rounding errors into the next step.
    if (type == VertexPart && id != 2) o->setVertexData(id, position);
    updateEdges(*o);
}

void FreeDECircularArc::dragPlain(DEEntityType type, int id, const qnvec::DVec2& p, const qnvec::DVec2& m) {
    if (type == VertexPart) {
        if (id == 2) {
            arc_.centre = p;
            return;
        }
        // Both ends are drawn from the one radius, so the end not dragged slides along its own
        // ray.
        arc_.radius = (p - m).norm();
        (id == 0 ? arc_.startAngle : arc_.endAngle) = angleOf(p - arc_.centre);
        return;
    }
    if (id == 0) {
        arc_.radius = (p - m).norm();
        updateClockwise(p);
    } else {
        (id == 1 ? arc_.startAngle : arc_.endAngle) = angleOf(p - arc_.centre);
    }
}

double FreeDECircularArc::pivot(const qnvec::DVec2& q, const qnvec::DVec2& w, const qnvec::DVec2& r) {
    const qnvec::DVec2 h = (r - q) / 2;
    const double s = h.norm();
    if (s == 0) {
        arc_.centre = q;
        return 0;
    }
    // With w of length 1, this t puts the centre equally far from q and r. For q (0, 0), w (1, 0)
    // and r (1, 1), h is (0.5, 0.5), t is 0.5 / 0.5 = 1, and the centre (1, 0) is at distance 1
    // from both. If w is perpendicular to h the result is not finite and dragEntity takes the step
    // back.
    const double t = s * s / (h * w);
    arc_.radius = std::abs(t);
    arc_.centre = q + w * t;
    return t;
}

void FreeDECircularArc::dragThroughEnds(FreeDERenderObject& o, DEEntityType type, int id, const qnvec::DVec2& p) {
    const qnvec::DVec2 s = o.getDrawVertex(0).getCoord();
    const qnvec::DVec2 e = o.getDrawVertex(1).getCoord();
    // pivot uses the absolute value of t as the radius, so its direction has to be a unit vector.
    const auto unit = [](qnvec::DVec2 v) { return v.normalize(); };
    if (type == VertexPart && id == 0) {
        // The centre moves along the end point's radius line, which keeps the tangent there.
        // Normally t is negative and the end angle stays exactly as it is. A positive t means that
        // the centre has crossed to the other side of the end point, so its angle is measured
        // again.
        if (pivot(e, {std::cos(arc_.endAngle), std::sin(arc_.endAngle)}, p) > 0)
            arc_.endAngle = angleOf(e - arc_.centre);
        arc_.startAngle = angleOf(p - arc_.centre);
        return;
    }
    if (type == VertexPart && id == 1) {
        if (pivot(s, {std::cos(arc_.startAngle), std::sin(arc_.startAngle)}, p) > 0)
            arc_.startAngle = angleOf(s - arc_.centre);
        arc_.endAngle = angleOf(p - arc_.centre);
        return;
    }
    if (type == EdgePart && id == 0) {
        // The circle through S, P and E.
        const qnvec::DVec2 b = p - s;
        const qnvec::DVec2 c = e - s;
        // For S (0, 0), P (1, 1) and E (2, 0), d is -4 and the centre becomes (-4, 0) / -4 = (1,
        // 0). Three points on a line make d zero.
        const double d = 2 * cross(b, c);
        arc_.centre = s + qnvec::DVec2(c.y * b.norm2() - b.y * c.norm2(), b.x * c.norm2() - c.x * b.norm2()) / d;
        arc_.radius = (s - arc_.centre).norm();
        arc_.startAngle = angleOf(s - arc_.centre);
        arc_.endAngle = angleOf(e - arc_.centre);
        // Needs the new centre and both new angles, so it comes last.
        updateClockwise(p);
        return;
    }
    // The centre or a radius line: the centre moves along the bisector of the chord.
    if (type == EdgePart && id == 2)
        pivot(e, unit(p - e), s);
    else
        pivot(s, unit(p - s), e);
    arc_.startAngle = angleOf(s - arc_.centre);
    arc_.endAngle = angleOf(e - arc_.centre);
}

void FreeDECircularArc::addEntitiesToMove(int, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                                          MoveState& moveState) {
    // The centre alone stands for the whole arc, so no end point is asked for; without it both
    // ends are needed.
    bool centre = false;
    for (int v : vertexIds) centre = centre || v == 2;
    addWholeWhenComplete(edgeIds, vertexIds, centre ? 0 : 2, moveState);
}

void FreeDECircularArc::moveObject(int, const qnvec::DVec2& offset) {
    // The offset counts from the snapshot and not from the last step: a centre at (1, 0) moved by
    // (1, 0) and then by (3, 0) ends at (4, 0).
    const qnvec::DVec2 c = snapshot_.centre + offset;
    if (isFinite(c)) arc_.centre = c;
}

bool FreeDECircularArc::allowSnapping(const DEEntity* entity, bool firstModifier, bool) {
    if (entity->getEntityType() != VertexPart) return false;
    // With the first modifier the centre is bound to the bisector of the chord and could not
    // follow a snapped position.
    return !(firstModifier && entity->getEntityId() == 2);
}

// The pointer leads into the render object. A composite curve stores such addresses and compares
// them to recognise the ends, so they hold only until the objects are created anew.
const DEVertex* FreeDECircularArc::getStartVertex() const {
    const FreeDERenderObject* o = drawnObject();
    return o != nullptr ? &o->getDrawVertex(0) : nullptr;
}

const DEVertex* FreeDECircularArc::getEndVertex() const {
    const FreeDERenderObject* o = drawnObject();
    return o != nullptr ? &o->getDrawVertex(1) : nullptr;
}

qnvec::DVec2 FreeDECircularArc::getOrigStartVertexCoord() const { return pointAt(snapshot_, snapshot_.startAngle); }

qnvec::DVec2 FreeDECircularArc::getOrigEndVertexCoord() const { return pointAt(snapshot_, snapshot_.endAngle); }
