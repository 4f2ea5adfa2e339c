// IBSplineCurve, IBSplineSurf and IStraight: interfaces that the native kernel's manifolds mix
// in, so that their B-spline data and straightness can be asked for by a dynamic cast.
#pragma once

#include "qnvecalloc.h"
#include "tvgeom_export.h"

// The B-spline data of a curve: degree, knots, control points and, when rational, weights.
class TVGEOM_API IBSplineCurve {
public:
    virtual ~IBSplineCurve() = default;
    virtual bool isRational() const = 0;
    virtual int getDegree() const = 0;
    virtual const qnvec::Vector<double>& getKnots() const = 0;
    virtual int getNumCtrlPoints() const = 0;
    // Coordinate k of control point j.
    virtual double getCtrlCoord(int j, int k) const = 0;
    // The number of coordinates of a control point.
    virtual int getCtrlDim() const = 0;
    // Weight of control point j (1 for a polynomial curve).
    virtual double getWeight(int j) const = 0;
};

// The B-spline data of a tensor-product surface.
class TVGEOM_API IBSplineSurf {
public:
    virtual ~IBSplineSurf() = default;
    virtual bool isRational() const = 0;
    virtual int getDegree(int dir) const = 0;
    virtual const qnvec::Vector<double>& getKnots(int dir) const = 0;
    virtual int getNumCtrlPoints(int dir) const = 0;
    virtual double getCtrlCoord(int i, int j, int k) const = 0;
    virtual double getWeight(int i, int j) const = 0;
};

// Marks straight curves.
class TVGEOM_API IStraight {
public:
    virtual ~IStraight() = default;
    // Whether the line runs without end in both directions.
    virtual bool isUnbounded() const = 0;
};
