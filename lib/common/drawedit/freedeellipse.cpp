// FreeDEEllipse: full ellipses and sectors as rational quadratics, their drags and snapping.
#include "freedeellipse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "deentity.h"
#include "deutil.h"
#include "exception.h"

namespace {

using qnvec::DVec2;

constexpr double pi = std::numbers::pi;
constexpr double twoPi = 2 * pi;

// Start and end vertex of the quarter arcs of a full ellipse.
constexpr int quarterEdges[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};

// An exact elliptic quarter between two axis ends with the rectangle's corner between them.
const qnvec::Vector<double>& quarterWeights() {
    // The middle weight is the cosine of 45 degrees. On the unit circle from (1,0) over (1,1) to
    // (0,1), the curve's middle has x = (1 + 1.4142) / (2 + 1.4142) = 0.7071, exactly on the
    // circle. Stretching the points to an ellipse leaves the weights unchanged.
    static const qnvec::Vector<double> weights{1, 1 / std::numbers::sqrt2, 1};
    return weights;
}

// The ellipse parameter of the point at geometric angle phi from the first axis.
double ellipseParameter(double phi, double a, double b) {
    // For a = 2, b = 1 and 45 degrees this gives atan2(2, 1) = 63.4 degrees, and (2 cos, sin) of
    // that is (0.894, 0.894), which does lie at 45 degrees. On a circle both angles are the same.
    return a == b ? phi : std::atan2(a * std::sin(phi), b * std::cos(phi));
}

}  // namespace

// The six values, as the drags below use them, are centre x and y, the two semi-axes, the sweep
// and the rotation, in that order.
FreeDEEllipse::FreeDEEllipse(FreeDrawEditManager& manager, int featureId) : FreeDEParamShape(manager, featureId, 6) {}

bool FreeDEEllipse::isFullEllipse() const { return getSweep() >= twoPi; }

bool FreeDEEllipse::drawnFull() const { return drawnInFullForm(isFullEllipse()); }

// Even vertices lie on the first axis and odd ones on the second, opposite ends two ids apart.
// updateFull and dragFull choose the semi-axis by that parity.
DVec2 FreeDEEllipse::vertexDirFromCenter(int vertex) const {
    const DVec2 u1(std::cos(getRotation()), std::sin(getRotation()));
    const DVec2 u2(-u1.y, u1.x);
    switch (vertex) {
    case Vtx0:
        return u1 * -1.0;
    case Vtx1:
        return u2 * -1.0;
    case Vtx2:
        return u1;
    case Vtx3:
        return u2;
    default:
        return {0, 0};
    }
}

DVec2 FreeDEEllipse::rotatePoint(const DVec2& p) const {
    const double c = std::cos(getRotation());
    const double s = std::sin(getRotation());
    const DVec2 d = p - getCentre();
    // Turns p counter-clockwise about the centre by the rotation: at 90 degrees, centre + (1,0)
    // becomes centre + (0,1).
    return getCentre() + DVec2(c * d.x - s * d.y, s * d.x + c * d.y);
}

void FreeDEEllipse::createObjects(const qnvec::Vector<int>& objectIds) {
    createRoundObject(objectIds, isFullEllipse());
}

void FreeDEEllipse::updateObjects() {
    FreeDERenderObject* o = getObjectByIndex(0);
    if (o == nullptr) return;
    // The two forms number their parts differently. Full: vertices 0 to 3 are the axis ends and 4
    // the centre, with four quarter edges. Sector: vertices 0 and 1 are the arc's ends and 2 the
    // centre; edge 0 is the arc, edge 2 the start radius and edge 1 the end radius. Drags and
    // snapping rely on these ids.
    if (drawnFull())
        updateFull(*o);
    else
        updateSector(*o);
}

// The argument is the start vertex of a quarter, and the result is the rectangle corner between it
// and the quarter's end. Around the origin with semi-axes 2 and 1 and no rotation, Vtx1 at (0,-1)
// gives (-2,-1), on the way to Vtx0 at (-2,0).
DVec2 FreeDEEllipse::calcFullEllipseInnerControlPoint(int vertex) const {
    const DVec2 c = getCentre();
    const double a = getSemiAxis1();
    const double b = getSemiAxis2();
    const DVec2 u1 = vertexDirFromCenter(Vtx2);
    const DVec2 u2 = vertexDirFromCenter(Vtx3);
    switch (vertex) {
    case Vtx0:
        return c - u1 * a + u2 * b;
    case Vtx1:
        return c - u2 * b - u1 * a;
    case Vtx2:
        return c + u1 * a - u2 * b;
    case Vtx3:
        return c + u2 * b + u1 * a;
    default:
        return {0, 0};
    }
}

void FreeDEEllipse::updateFull(FreeDERenderObject& o) const {
    const DVec2 c = getCentre();
    // Vertices go first, since the quarters below read their end points back from them.
    for (int v = 0; v < 4; ++v) o.setVertexData(v, c + vertexDirFromCenter(v) * (v % 2 == 0 ? getSemiAxis1() : getSemiAxis2()));
    o.setVertexData(4, c);
    for (int i = 0; i < 4; ++i) {
        const int s = quarterEdges[i][0];
        const int e = quarterEdges[i][1];
        const qnvec::Vector<DVec2> controls{o.getDrawVertex(s).getCoord(), calcFullEllipseInnerControlPoint(s),
                                            o.getDrawVertex(e).getCoord()};
        o.setDataForBezierEdge(i, s, e, degree_, controls, quarterWeights());
    }
}

void FreeDEEllipse::updateSector(FreeDERenderObject& o) const {
    const double a = getSemiAxis1();
    const double b = getSemiAxis2();
    const DVec2 c = getCentre();
    // The whole arc is worked out with the axes unrotated and turned into place only at the end,
    // so the start angle is 0 here.
    double ts = ellipseParameter(0, a, b);
    double te = ellipseParameter(getSweep(), a, b);
    DEUtil::moveToCircleInterval(0, twoPi, ts);
    DEUtil::moveToCircleInterval(0, twoPi, te);
    // The end must not lie below the start, because the arc's middle is taken halfway between
    // them. With ts at a full turn and te at a quarter turn, ts drops to 0 and the middle falls at
    // 45 degrees instead of 225.
    if (ts > te) ts -= twoPi;
    const DVec2 s = c + DVec2(a * std::cos(ts), b * std::sin(ts));
    const DVec2 e = c + DVec2(a * std::cos(te), b * std::sin(te));
    const DVec2 startTangent(-a * std::sin(ts), b * std::cos(ts));
    const DVec2 endTangent(-a * std::sin(te), b * std::cos(te));
    const qnvec::DVec3 qw = calcSectorArcInnerCtrlPoint(s, e, startTangent, endTangent, a, b, ts, te);
    // Rotation moves the three control points but leaves the weight qw.z valid.
    const DVec2 rs = rotatePoint(s);
    const DVec2 re = rotatePoint(e);
    const DVec2 rq = rotatePoint({qw.x, qw.y});
    o.setVertexData(2, c);
    o.setVertexData(0, rs);
    o.setVertexData(1, re);
    o.setDataForStraightEdge(2, 2, 0);
    o.setDataForStraightEdge(1, 2, 1);
    o.setDataForBezierEdge(0, 0, 1, degree_, {rs, rq, re}, {1, qw.z, 1});
}

qnvec::DVec3 FreeDEEllipse::calcSectorArcInnerCtrlPoint(const DVec2& p0, const DVec2& p2, const DVec2& t0,
                                                        const DVec2& t2, double a, double b, double t0par,
                                                        double t2par) const {
    DVec2 q;
    if (!DEUtil::lineIntersect(p0, p0 + t0, p2, p2 + t2, q)) {
        const DVec2 mid = (p0 + p2) * 0.5;
        return {mid.x, mid.y, 1};
    }
    // The point at the middle parameter lies on the wanted arc and tells the arc from its
    // complement, which has the same ends and tangents.
    const double tm = (t0par + t2par) / 2;
    const DVec2 m = getCentre() + DVec2(a * std::cos(tm), b * std::sin(tm));
    DVec2 r;
    if (!DEUtil::lineIntersect(p0, p2, q, m, r)) QN_THROW("Q not found", "Sweep", getSweep());
    // r is where the chord meets the line from q to m. The ratio of its distances to the two ends
    // gives the curve parameter at which m is reached; equal distances give k = 1 and u = 0.5.
    const double k = std::sqrt((p0 - r).norm() / (r - p2).norm());
    const double u = k / (k + 1);
    return {q.x, q.y, calcInnerCtrlPointWeight(u, p0, q, p2, m)};
}

double FreeDEEllipse::calcInnerCtrlPointWeight(double u, const DVec2& p0, const DVec2& q, const DVec2& p2,
                                               const DVec2& m) {
    const DVec2 qm = q - m;
    // Solves the rational quadratic for the weight that makes it pass through m at u, projected on
    // q - m. A unit quarter circle with u = 0.5 gives 0.0607 / 0.0858 = 0.7071. An arc over half a
    // turn gets a negative weight: 270 degrees gives -0.7071.
    return ((1 - u) * (1 - u) * ((m - p0) * qm) + u * u * ((m - p2) * qm)) / (2 * u * (1 - u) * (qm * qm));
}

void FreeDEEllipse::updateFeatureProps() {}

std::pair<int, int> FreeDEEllipse::findClosestExtremePoints(const DVec2& p) const {
    const DVec2 d = p - DVec2(snapshot_[0], snapshot_[1]);
    const double r = getRotation();
    // The angle is taken in the turn that begins at the rotation, so the quadrants can be tested
    // in rising order. The first of the pair is an end of the first axis, the second an end of the
    // second axis, as modifyClosestAxisLength expects.
    const double alpha = DEUtil::angleInPeriod(d.x, d.y, r);
    if (alpha < r + pi / 2) return {Vtx2, Vtx3};
    if (alpha < r + pi) return {Vtx0, Vtx3};
    if (alpha < r + 3 * pi / 2) return {Vtx0, Vtx1};
    return {Vtx2, Vtx1};
}

void FreeDEEllipse::modifyClosestAxisLength(const DVec2& p) {
    const auto [first, second] = findClosestExtremePoints(p);
    const DVec2 d1 = vertexDirFromCenter(first);
    const DVec2 d2 = vertexDirFromCenter(second);
    const DVec2 toSecond = p - (getCentre() + d2 * getSemiAxis2());
    const DVec2 toFirst = p - (getCentre() + d1 * getSemiAxis1());
    // The axis whose end is nearer to p is scaled, the second one on a tie. With semi-axes 4 and 2
    // and p at (3,1), the squared distances are 2 to (4,0) and 10 to (0,2), so the first axis is
    // taken.
    dragScalesAxis1_ = toSecond * toSecond > toFirst * toFirst;
    dragAxisDir_ = dragScalesAxis1_ ? d1 : d2;
}

// The axis is chosen from the starting point, so it does not switch while the pointer moves;
// dragEntity projects onto the direction stored here.
void FreeDEEllipse::preDragEntity(const DVec2& start) { modifyClosestAxisLength(start); }

void FreeDEEllipse::scaleGrabbedAxis(double e, double d, bool keepRatio, bool absolute) {
    const int grabbed = dragScalesAxis1_ ? 2 : 3;
    // Scales the snapshot length by pointer distance over grab distance: a semi-axis of 4 grabbed
    // at 3 and pulled to 6 becomes 8.
    double v = e / (d / snapshot_[grabbed]);
    if (absolute) v = std::abs(v);
    setSemiAxis(grabbed, v, keepRatio);
}

void FreeDEEllipse::setSemiAxis(int axis, double v, bool keepRatio) {
    const int other = axis == 2 ? 3 : 2;
    values_[axis] = v;
    // The ratio comes from the snapshot, so repeated steps do not let it drift: 4 and 2 with v = 6
    // give 3.
    if (keepRatio) values_[other] = snapshot_[other] / snapshot_[axis] * v;
}

void FreeDEEllipse::dragFull(const DEEntity* entity, const DVec2& p, double e, double d, bool keepRatio) {
    const int id = entity->getEntityId();
    if (entity->getEntityType() == EdgePart) {
        scaleGrabbedAxis(e, d, keepRatio, true);
    } else if (id == 4) {
        setCentre(p);
    } else {
        // An axis end: its own axis follows the pointer's distance from the centre.
        setSemiAxis(id % 2 == 0 ? 2 : 3, std::abs((p - centreVertex(4)) * vertexDirFromCenter(id)), keepRatio);
    }
}

void FreeDEEllipse::dragSector(const DEEntity* entity, const DVec2& p, double e, double d) {
    const int id = entity->getEntityId();
    if (entity->getEntityType() == VertexPart) {
        if (id == 2)
            setCentre(p);
        else
            scaleGrabbedAxis(std::max(0.0, e), d, false, false);
        return;
    }
    const DVec2 fromCentre = p - getCentre();
    if (id == 0) {
        scaleGrabbedAxis(std::max(0.0, e), d, false, false);
    } else if (id == 2) {
        // Only the rotation changes, so the sector turns as a whole and keeps its sweep.
        values_[5] = DEUtil::angleInPeriod(fromCentre.x, fromCentre.y, 0);
    } else {
        double s = snapshot_[5];
        DEUtil::moveToCircleInterval(0, twoPi, s);
        double t = DEUtil::angleInPeriod(fromCentre.x, fromCentre.y, 0);
        // Lifting the pointer's angle into the turn that starts at s keeps the sweep from going
        // negative: s = 300 degrees and a pointer at 30 become 390 - 300 = 90.
        DEUtil::moveToCircleInterval(s, s + twoPi, t);
        values_[4] = t - s;
    }
}

void FreeDEEllipse::dragEntity(int, const DEEntity* entity, const DVec2& position, const DVec2& start, bool,
                               bool secondModifier) {
    const std::optional<bool> full = drawnFormOfPart(entity, isFullEllipse());
    if (!full) return;
    const DVec2 snapshotCentre(snapshot_[0], snapshot_[1]);
    // Both distances are measured from the snapshot's centre along the grabbed axis. e keeps its
    // sign to show when the pointer crosses the centre; d is the unsigned distance at the grab.
    const double e = (position - snapshotCentre) * dragAxisDir_;
    const double d = std::abs((start - snapshotCentre) * dragAxisDir_);
    const Values before = values_;
    if (*full)
        dragFull(entity, position, e, d, secondModifier);
    else
        dragSector(entity, position, e, d);
    if (!dragStepDone(before)) {
        updateObjects();
        return;
    }
    // calcSectorArcInnerCtrlPoint can throw "Q not found". updateSector calls it before setting
    // any vertex, so a failed attempt has not half-moved the object.
    try {
        updateObjects();
    } catch (const qnbase::Exception&) {
        // A sector whose arc cannot be built from the new values keeps the old ones.
        values_ = before;
        updateObjects();
    }
}

bool FreeDEEllipse::allowSnapping(const DEEntity* entity, bool, bool) {
    const bool full = drawnFull();
    if (entity->getEntityType() == VertexPart && entity->getEntityId() == (full ? 4 : 2)) return true;
    if (!DEUtil::isAxisAligned(getRotation())) return false;
    // The centre may snap whatever the angles. A sector's other parts also need an aligned sweep,
    // because its end radius lies at rotation plus sweep: with rotation 0 and a sweep of 60
    // degrees that radius is slanted.
    return full || DEUtil::isAxisAligned(getSweep());
}
