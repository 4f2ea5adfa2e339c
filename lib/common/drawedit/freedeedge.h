// FreeDEEdge, the edge of a free-drawing render object: a straight segment, a circular arc
// or a rational B-spline between two of its object's vertices.
#pragma once

#include "deedge.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class FreeDERenderObject;

// The normalised parameter t runs from 0 at the start to 1 at the end of every kind. A new
// edge has no geometry (curve type -1): it renders nothing and its evaluations throw
// "Unknown curve type". A new geometry marks the edge changed only when it really differs
// from the old one or when one of its vertices is marked changed. Vertex ids are not
// range-checked: they are -1 or below the object's vertex count.
class TVDRAWEDIT_API FreeDEEdge : public DEEdge {
public:
    enum CurveType : int { NoCurve = -1, Straight = 0, Circular = 1, Spline = 2 };

    FreeDEEdge(const FreeDERenderObject& object, int edgeId, bool auxiliary, bool draggable, bool pickable,
               bool fixed);
    ~FreeDEEdge() override;

    // 2 straight, 198 circular, twice the spline segments, 0 without geometry.
    int getNumberOfRenderVertices() const override;
    // The polyline as consecutive segment pairs, as floats.
    void fillRenderVertices(DERenderVerticesCollector& collector) const override;
    const DERenderObject& getObject() const override;
    bool isStraight() const override { return curveType_ == Straight; }
    bool isCircular() const override { return curveType_ == Circular; }
    // The vertices' coordinates, read live; a vertex id of -1 gives the cached point.
    void getStartEnd(qnvec::DVec2& start, qnvec::DVec2& end) const override;
    // Throws "Tavrel_assertion_failure" unless circular.
    void getCircleData(qnvec::DVec2& center, double& radius) const override;
    // The smaller angle first. Throws "Tavrel_assertion_failure" unless circular.
    void getCircleAngles(double& first, double& second) const override;
    void evalPosDir(double t, qnvec::DVec2& position, qnvec::DVec2& direction) const override;
    // A spline of degree 1 gives a zero second derivative.
    void evalEdge2(double t, qnvec::DVec2& position, qnvec::DVec2& firstDerivative,
                   qnvec::DVec2& secondDerivative) const override;

    int getStartVertex() const { return startVertex_; }
    int getEndVertex() const { return endVertex_; }
    void setStartEndVertex(int start, int end);
    int getCurveType() const { return curveType_; }
    double getStartParam() const { return startParam_; }
    double getEndParam() const { return endParam_; }
    // The spline data as the last spline geometry or copy set it.
    int getDegree() const { return degree_; }
    const qnvec::Vector<double>& getKnots() const { return knots_; }
    const qnvec::Vector<qnvec::DVec2>& getControlPoints() const { return controlPoints_; }
    const qnvec::Vector<double>& getWeights() const { return weights_; }

    void setDataForStraightEdge(int startVertex, int endVertex);
    // The arc about center from the start vertex to the end vertex, counter-clockwise when the
    // flag is set.
    void setDataForCircularEdge(int startVertex, int endVertex, const qnvec::DVec2& center, double radius,
                                bool counterClockwise);
    void setDataForSplineEdge(int startVertex, int endVertex, double startParam, double endParam, int degree,
                              const qnvec::Vector<double>& knots, const qnvec::Vector<qnvec::DVec2>& controlPoints,
                              const qnvec::Vector<double>& weights);
    // Takes the other's geometry and end points, not its vertex ids; a changed other marks
    // this edge changed.
    void copyData(const FreeDEEdge& other);
    // Marks the edge changed when one of its vertices is.
    void updateChangedStatusFromVertices();

private:
    friend class FreeDERenderObject;

    void evalStraight(double t, qnvec::DVec2& position, qnvec::DVec2& derivative) const;
    void evalSpline(double u, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2) const;

    const FreeDERenderObject* object_;
    int startVertex_ = -1;
    int endVertex_ = -1;
    int curveType_ = NoCurve;
    double startParam_ = 0;
    double endParam_ = 0;
    qnvec::DVec2 center_;
    double radius_ = 0;
    int degree_ = 0;
    qnvec::Vector<double> knots_;
    qnvec::Vector<qnvec::DVec2> controlPoints_;
    qnvec::Vector<double> weights_;
    qnvec::DVec2 startCoord_;
    qnvec::DVec2 endCoord_;
};
