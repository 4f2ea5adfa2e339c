// EdgeWrapper, one interface for projecting points onto a 2-D edge, with EdgeWrapperCurve (by
// the edge's curve) and EdgeWrapperPoly (by its polygon).
#pragma once

#include <memory>

#include "dvec.h"
#include "tvgeom_export.h"

class EdgePolygon;
class GeomCurve2;

class TVGEOM_API EdgeWrapper {
public:
    EdgeWrapper() = default;
    EdgeWrapper(const EdgeWrapper&) = default;
    EdgeWrapper& operator=(const EdgeWrapper&) = default;
    virtual ~EdgeWrapper();
    // Projects n points independently: parameters and distances.
    virtual void edgeProject(int n, const qnvec::DVec2* points, double* t, double* dist, double tol) const = 0;
    // Projects n points that follow each other along the edge, the first from start.
    virtual void edgeChainProject(int n, const qnvec::DVec2* points, double start, double* t, double* dist,
                                  double tol) const = 0;
    virtual bool hasCurve() const = 0;
};

// Projects onto the curve (curve parameters); the sense is kept as given. Shares the curve.
class TVGEOM_API EdgeWrapperCurve final : public EdgeWrapper {
public:
    // curve must not be empty.
    EdgeWrapperCurve(const std::shared_ptr<GeomCurve2>& curve, int sense);
    ~EdgeWrapperCurve() override;
    void edgeProject(int n, const qnvec::DVec2* points, double* t, double* dist, double tol) const override;
    void edgeChainProject(int n, const qnvec::DVec2* points, double start, double* t, double* dist,
                          double tol) const override;
    bool hasCurve() const override { return true; }
    int getSense() const { return sense_; }

private:
    std::shared_ptr<GeomCurve2> curve_;
    int sense_;
};

// Projects onto the polygon (arc lengths); the chain projection ignores its start and projects
// as edgeProject does. Shares the polygon.
class TVGEOM_API EdgeWrapperPoly final : public EdgeWrapper {
public:
    explicit EdgeWrapperPoly(const std::shared_ptr<EdgePolygon>& polygon);
    ~EdgeWrapperPoly() override;
    void edgeProject(int n, const qnvec::DVec2* points, double* t, double* dist, double tol) const override;
    void edgeChainProject(int n, const qnvec::DVec2* points, double start, double* t, double* dist,
                          double tol) const override;
    bool hasCurve() const override { return false; }

private:
    std::shared_ptr<EdgePolygon> polygon_;
};
