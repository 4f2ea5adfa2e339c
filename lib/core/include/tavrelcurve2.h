// TavrelCurve2: the base of the native kernel's plane curves, with the defaults they inherit.
#pragma once

#include <climits>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "box.h"
#include "geomcurve2.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "tvgeom_export.h"

class DxfWriter;
class TavrelCurve3;
namespace qngeom {
class Transform;
}

// A plane curve of the native kernel, serializable by the kernel's own records. The kernel's
// classes supply the bounds, the coordinate box, the evaluation and the kernel-defined slots
// (pure here; kernelReservedN are called by the kernel only); the checksum is the one
// override in the kernel's class that answers both bases. Copies share the manifold lock.
class TVGEOM_API TavrelCurve2 : public GeomCurve2, public qnbase::Serializable {
public:
    bool isPeriodic() const override { return false; }
    bool isPeriodic(int) const override { return false; }
    double getPeriod(int) const override;
    bool isInfinite(int) const override { return false; }

    virtual void kernelReserved1() = 0;
    // Null: no degree change by default.
    virtual std::shared_ptr<TavrelCurve2> changeDegree(int degree) const;
    // Throws "Internal_error_geometry_decomposition".
    virtual void subDivide(const Array<double, 2>& pars, std::vector<std::shared_ptr<TavrelCurve2>>& pieces) const;
    virtual double subDivideParam(double t) const { return t; }
    // The curve's B-spline form (null when it has none).
    virtual std::shared_ptr<TavrelCurve2> getSplineForm() const = 0;
    virtual void kernelReserved2() = 0;
    // Throws "Cannot_embed_this_geometry_representation".
    virtual std::shared_ptr<TavrelCurve3> embed(const qngeom::Transform& t) const;
    virtual void kernelReserved3() = 0;
    // Throws "Unsupported_operation_on_this_type_of_manifold".
    virtual void exportDxf2D(double t0, double t1, std::ostream& os, DxfWriter& writer, int& handle,
                             const std::string& layer) const;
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
    virtual int getSort() const { return INT_MAX; }
    // The box of the curve points at max(11, getMeshResPoints(0) / 2) parameters spread over
    // parBox, or over one period from 0 when the box spans a period: a sampled estimate. An
    // empty parBox gives an empty box, one of another dimension than 1 throws
    // "Internal_geometry_error".
    virtual std::shared_ptr<qngeom::Box> getEvaluatedBox(const qngeom::Box& parBox) const;
    virtual int getNumberOfCurveSegments() const { return 1; }
    virtual void convertFromNurbsPar(Array<double, 2>&) const {}
    virtual void transform(const qngeom::Transform& t) = 0;
    virtual void convertToNurbsPar(Array<double, 2>&) const {}
    virtual void getCurvatureDiscontinuityPoints(qnvec::Vector<double>&) const {}

    // Shrinks the curve by f: transform by the uniform scale 1 / f.
    void scale(double f);
};
