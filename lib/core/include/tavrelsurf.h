// TavrelSurf: the base of the native kernel's surfaces, with the defaults they inherit.
#pragma once

#include <memory>

#include "array.h"
#include "box.h"
#include "dvec.h"
#include "geomsurf.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "tvgeom_export.h"

class TavrelCurve3;
namespace qngeom {
class Transform;
}

// A surface of the native kernel, serializable by the kernel's own records; as TavrelCurve2.
class TVGEOM_API TavrelSurf : public GeomSurf, public qnbase::Serializable {
public:
    bool isPeriodic() const override { return false; }
    bool isPeriodic(int) const override { return false; }
    double getPeriod(int) const override;
    bool isInfinite(int) const override { return false; }

    // The surface's B-spline form (null when it has none).
    virtual std::shared_ptr<TavrelSurf> getSplineForm() const = 0;
    virtual void setApproxFactor(double factor) = 0;
    virtual void kernelReserved1() = 0;
    virtual void kernelReserved2() = 0;
    virtual void kernelReserved3() = 0;
    virtual void kernelReserved4() = 0;
    virtual void kernelReserved5() = 0;
    virtual void kernelReserved6() = 0;
    virtual void kernelReserved7() = 0;
    virtual bool isDividable() const { return false; }
    virtual bool isSmooth() const { return true; }
    virtual bool isStorable() const { return true; }
    // Throws "Internal_geometry_error".
    virtual void setSplitParam(int dir, double t);
    // The box of the surface points on a grid of max(6, getMeshResPoints(i) / 3) parameters per
    // direction over parBox (over one period from 0 where the box spans more). An empty parBox
    // gives an empty box, one of another dimension than 2 throws "Internal_geometry_error".
    virtual std::shared_ptr<qngeom::Box> getEvaluatedBox(const qngeom::Box& parBox) const;
    // Throws "Internal_error_geometry_decomposition": only tensor-product surfaces have them.
    virtual void getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double tol) const;
    virtual void convertFromNurbsPar(Array<double, 2>&) const {}
    virtual void transform(const qngeom::Transform& t) = 0;
    virtual void convertToNurbsPar(Array<double, 2>&) const {}
    virtual void getCurvatureDiscontinuityPoints(qnvec::Vector<double>&) const {}

    // Shrinks the surface by f: transform by the uniform scale 1 / f.
    void scale(double f);
    // Su x Sv (not normalised) at the first of five trial parameters where it is not zero;
    // five zero normals throw "Internal_error_geometry".
    qnvec::DVec3 getNormal() const;
};
