// FreeDEEllipse, a free ellipse or elliptic sector drawn as exact rational quadratics.
#pragma once

#include <utility>

#include "dvec.h"
#include "freedeparamshape.h"
#include "tvdrawedit_export.h"

// Block (48 bytes, read and written alike): centre x, centre y, semi-axis 1, semi-axis 2,
// sweep, rotation. The first axis points along the rotation, the second a quarter turn on.
// A sweep of 2 pi or more is a full ellipse: the four axis ends (vertices 0 to 3, see
// FullEllipseVtx), four quarter arcs (edge i from quarterEdges[i].first to .second) and the
// auxiliary centre, vertex 4. A smaller sweep is a sector from the first axis' positive end
// counter-clockwise through that geometric angle: arc start (vertex 0), arc end (1), centre
// (2), the arc (edge 0), the end radius (edge 1, from 2 to 1) and the start radius (edge 2,
// from 2 to 0). Every curved edge is one rational quadratic segment. The drawn form is fixed
// when the objects are created. A drag step whose values are not all finite, or that leaves
// a sector that cannot be drawn, is taken back: the shape keeps and shows what it had.
// updateObjects of a sector whose middle point cannot be placed on its arc throws "Q not
// found".
class TVDRAWEDIT_API FreeDEEllipse : public FreeDEParamShape {
public:
    // The axis ends: 0 the negative and 2 the positive end of the first axis, 1 the negative
    // and 3 the positive end of the second.
    enum FullEllipseVtx { Vtx0 = 0, Vtx1 = 1, Vtx2 = 2, Vtx3 = 3 };

    FreeDEEllipse(FreeDrawEditManager& manager, int featureId);

    void createObjects(const qnvec::Vector<int>& objectIds) override;
    void updateObjects() override;
    void updateFeatureProps() override;
    // Decides which axis the following drag scales: the one whose end is nearer the start.
    void preDragEntity(const qnvec::DVec2& start) override;
    void dragEntity(int objectIndex, const DEEntity* entity, const qnvec::DVec2& position, const qnvec::DVec2& start,
                    bool firstModifier, bool secondModifier) override;
    // The centre always; the other parts while the rotation (and a sector's sweep) stands at
    // a multiple of pi / 2.
    bool allowSnapping(const DEEntity* entity, bool firstModifier, bool secondModifier) override;
    bool allowsVertexXYSnapping() const override { return false; }

    // The unit direction from the centre to an axis end; (0, 0) for any other value.
    qnvec::DVec2 vertexDirFromCenter(int vertex) const;

    double getSemiAxis1() const { return values_[2]; }
    double getSemiAxis2() const { return values_[3]; }
    double getSweep() const { return values_[4]; }
    double getRotation() const { return values_[5]; }
    bool isFullEllipse() const;
    bool dragScalesAxis1() const { return dragScalesAxis1_; }

private:
    bool drawnFull() const;
    void updateFull(FreeDERenderObject& o) const;
    void updateSector(FreeDERenderObject& o) const;
    qnvec::DVec2 calcFullEllipseInnerControlPoint(int vertex) const;
    // The inner control point (x, y) and its weight (z) of the rational quadratic from p0 to
    // p2 with end tangents t0 and t2 that passes the unrotated ellipse's point at the middle
    // of the parameters t0par and t2par.
    qnvec::DVec3 calcSectorArcInnerCtrlPoint(const qnvec::DVec2& p0, const qnvec::DVec2& p2, const qnvec::DVec2& t0,
                                             const qnvec::DVec2& t2, double a, double b, double t0par,
                                             double t2par) const;
    static double calcInnerCtrlPointWeight(double u, const qnvec::DVec2& p0, const qnvec::DVec2& q,
                                           const qnvec::DVec2& p2, const qnvec::DVec2& m);
    qnvec::DVec2 rotatePoint(const qnvec::DVec2& p) const;
    // The first-axis end and the second-axis end of the quadrant that p lies in.
    std::pair<int, int> findClosestExtremePoints(const qnvec::DVec2& p) const;
    void modifyClosestAxisLength(const qnvec::DVec2& p);
    // The grabbed axis scaled as the pointer's distance e along it over the start's.
    void scaleGrabbedAxis(double e, double d, bool keepRatio, bool absolute);
    // Semi-axis `axis` (value 2 or 3) set to v; keepRatio scales the other one along from the
    // snapshot's proportions.
    void setSemiAxis(int axis, double v, bool keepRatio);
    void dragFull(const DEEntity* entity, const qnvec::DVec2& p, double e, double d, bool keepRatio);
    void dragSector(const DEEntity* entity, const qnvec::DVec2& p, double e, double d);

    static constexpr int degree_ = 2;
    bool dragScalesAxis1_ = false;
    qnvec::DVec2 dragAxisDir_{0, 0};
};
