// NewtCalcSketchFillet: the least-squares problem of the two points where a circle of given
// radius touches both edges of a sketch corner.
#pragma once

#include "nlsqfunctor.h"
#include "tvdrawedit_export.h"

class DEEdge;

// Unknowns (tA, tB), the parameters on the first and the second edge (0 to 1 each); the
// residual is the difference of the two candidate centres, each edge point moved by the
// radius along the edge's unit left normal times its side (+1 or -1). Both edges are not
// owned and must outlive the solver; it holds the results of its last eval, which the other
// operations read. One solve at a time.
class TVDRAWEDIT_API NewtCalcSketchFillet : public NLSQFunctor {
public:
    // resTol = tol / 1000; normal-matrix values at most tol² count as zero.
    NewtCalcSketchFillet(const DEEdge* first, const DEEdge* second, double radius, double tol, int firstSide,
                         int secondSide);

    // 0.1.
    double getInitialMaxStep() override;
    // False when x or an edge evaluation is not finite.
    bool eval(const NLSQVector& x) override;
    void getResidual(NLSQVector& r) override;
    double getResTol() override;
    // The Newton step of the normal equations when it is regular and within maxStep in each
    // component, else the shifted step in the normal matrix's eigenbasis that keeps both
    // components within maxStep. Throws "No_tangent_found" when that step is not finite.
    bool getStep(NLSQVector& step, double maxStep) override;
    // An unknown whose flag is nonzero stays; the other takes its one-dimensional step.
    void getStepLocked(NLSQVector& step, double maxStep, const NLSQVector& locked) override;
    // Half the squared residual norm.
    double getObjective() override;
    void getObjGrad(NLSQVector& g) override;

private:
    const DEEdge* firstEdge_;
    const DEEdge* secondEdge_;
    double radius_;
    int firstSide_;
    int secondSide_;
    NLSQVector residual_;
    double resTol_;
    double tiny_;
    double g1_ = 0.0;
    double g2_ = 0.0;
    double a11_ = 0.0;
    double a12_ = 0.0;
    double a22_ = 0.0;
};
