// FreeDECircularArc, the free arc of a circle between two angles.
#pragma once

#include "freedraweditfeature.h"
#include "tvdrawedit_export.h"

// One render object: vertex 0 at the start point, vertex 1 at the end point, vertex 2 at the
// centre (auxiliary); edge 0 the arc, edges 1 and 2 the radii from the centre to the start and
// to the end point (auxiliary). Angles that the arc computes lie in [-pi, pi). A drag step
// whose centre, radius or angles would not all be finite (the first modifier's pivots when the
// pointer lies on the tangent at the pivot, or the circle through three points on a line) is
// taken back: the arc keeps and shows the values it had before the step.
class TVDRAWEDIT_API FreeDECircularArc : public FreeDECurveComponent {
public:
    FreeDECircularArc(FreeDrawEditManager& manager, int featureId);

    // 44 bytes, inbound and outbound: centre x, y, radius, start angle, end angle (radians),
    // int clockwise (nonzero: clockwise from start to end).
    void getProperties(OSerialBinaryByteStream& os) override;
    std::uint64_t getPropertiesStreamSize() const override { return 44; }
    void setProperties(ISerialBinaryByteStream& is) override;
    void setPropertiesPreTransformation() override;
    void restorePropertiesPreTransformation() override;
    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateFeatureProps() override;
    // Without the first modifier one quantity follows the pointer (radius and an angle for an
    // end vertex, the centre, the radius and sense for the arc, an angle for a radius line).
    // With it the arc keeps passing through the end point not dragged and changes its centre
    // and radius instead.
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    // The whole arc once an edge, both end points or the centre are selected.
    void addEntitiesToMove(int objectIndex, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                           MoveState& moveState) override;
    // Shifts the snapshot centre; radius and angles stay.
    void moveObject(int objectIndex, const qnvec::DVec2& offset) override;
    // Only vertices snap, and the centre not while the first modifier is held.
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;

    // Vertex 0 and vertex 1; null for a placeholder.
    const DEVertex* getStartVertex() const override;
    const DEVertex* getEndVertex() const override;
    // The snapshot's start and end points.
    qnvec::DVec2 getOrigStartVertexCoord() const override;
    qnvec::DVec2 getOrigEndVertexCoord() const override;
    bool isCircularArc() const override { return true; }

    // Makes the arc clockwise exactly when the pointer's angle lies beyond the counter-clockwise
    // sweep from the start to the end angle, so that the arc passes the pointer's side.
    void updateClockwise(const qnvec::DVec2& position);

    const qnvec::DVec2& getCentre() const { return arc_.centre; }
    double getRadius() const { return arc_.radius; }
    double getStartAngle() const { return arc_.startAngle; }
    double getEndAngle() const { return arc_.endAngle; }
    int isClockwise() const { return arc_.clockwise; }

private:
    struct Arc {
        qnvec::DVec2 centre{0, 0};
        double radius = 0;
        double startAngle = 0;
        double endAngle = 0;
        int clockwise = 0;
    };

    double angleOf(const qnvec::DVec2& v) const;
    static qnvec::DVec2 pointAt(const Arc& arc, double angle);
    void dragPlain(DEEntityType type, int id, const qnvec::DVec2& p, const qnvec::DVec2& m);
    void dragThroughEnds(FreeDERenderObject& o, DEEntityType type, int id, const qnvec::DVec2& p);
    // The circle through q with its centre on the line through q along w and passing through
    // r; returns the signed distance t of the centre from q along w (0 when q is r).
    double pivot(const qnvec::DVec2& q, const qnvec::DVec2& w, const qnvec::DVec2& r);
    void updateEdges(FreeDERenderObject& o);

    Arc arc_;
    Arc snapshot_;
    double referenceAngle_;
};
