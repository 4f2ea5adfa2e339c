// TavrelCurve3: the base of the native kernel's space curves, with the defaults they inherit.
#pragma once

#include <memory>
#include <vector>

#include "array.h"
#include "box.h"
#include "geomcurve3.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "tvgeom_export.h"

class TavrelCurve2;
namespace qngeom {
class Transform;
}

// A space curve of the native kernel, as TavrelCurve2 in the plane.
class TVGEOM_API TavrelCurve3 : public GeomCurve3, public qnbase::Serializable {
public:
    bool isPeriodic() const override { return false; }
    bool isPeriodic(int) const override { return false; }
    double getPeriod(int) const override;
    bool isInfinite(int) const override { return false; }

    virtual void kernelReserved1() = 0;
    // Null: no degree change by default.
    virtual std::shared_ptr<TavrelCurve3> changeDegree(int degree) const;
    // Throws "Internal_error_geometry_decomposition".
    virtual void subDivide(const Array<double, 2>& pars, std::vector<std::shared_ptr<TavrelCurve3>>& pieces) const;
    // The curve's B-spline form (null when it has none).
    virtual std::shared_ptr<TavrelCurve3> getSplineForm() const = 0;
    virtual void kernelReserved2() = 0;
    // Throws "Unsupported_operation_on_this_type_of_manifold".
    virtual std::shared_ptr<TavrelCurve2> convertTo2D() const;
    virtual void kernelReserved3() = 0;
    virtual double subDivideParam(double t) const { return t; }
    // False, t unchanged.
    virtual bool revertDirection(double& t);
    virtual void kernelReserved4() = 0;
    virtual void kernelReserved5() = 0;
    virtual void kernelReserved6() = 0;
    virtual void kernelReserved7() = 0;
    virtual void kernelReserved8() = 0;
    virtual void setApproxFactor(double factor) = 0;
    virtual bool isDividable() const { return false; }
    virtual bool isSmooth() const { return true; }
    virtual bool isStorable() const { return true; }
    // As TavrelCurve2::getEvaluatedBox.
    virtual std::shared_ptr<qngeom::Box> getEvaluatedBox(const qngeom::Box& parBox) const;
    virtual void convertFromNurbsPar(Array<double, 2>&) const {}
    virtual void transform(const qngeom::Transform& t) = 0;
    virtual void convertToNurbsPar(Array<double, 2>&) const {}
    virtual void getCurvatureDiscontinuityPoints(qnvec::Vector<double>&) const {}

    // Shrinks the curve by f: transform by the uniform scale 1 / f.
    void scale(double f);
};
