// EdgeWrapperCurve and EdgeWrapperPoly: projection onto a 2-D edge by its curve or its polygon.
#include "edgewrapper.h"

#include <limits>

#include "edgepolygon.h"
#include "geomcurve2.h"

EdgeWrapper::~EdgeWrapper() = default;

// Shares ownership of the curve, which must not be null because both projections dereference it
// unchecked.
EdgeWrapperCurve::EdgeWrapperCurve(const std::shared_ptr<GeomCurve2>& curve, int sense) : curve_(curve), sense_(sense) {}

EdgeWrapperCurve::~EdgeWrapperCurve() = default;

// The search distance is passed as infinity, so this call sets no upper limit on how far a point
// may lie from the curve.
void EdgeWrapperCurve::edgeProject(int n, const qnvec::DVec2* points, double* t, double* dist, double tol) const {
    curve_->curveProjectMany(n, points, t, dist, tol, std::numeric_limits<double>::infinity(), true, false);
}

// The curve's own call takes start after the two output arrays, unlike this signature, so keep the
// argument order when editing.
void EdgeWrapperCurve::edgeChainProject(int n, const qnvec::DVec2* points, double start, double* t, double* dist,
                                        double tol) const {
    curve_->curveChainProject(n, points, t, dist, start, tol, std::numeric_limits<double>::infinity(), 0);
}

EdgeWrapperPoly::EdgeWrapperPoly(const std::shared_ptr<EdgePolygon>& polygon) : polygon_(polygon) {}

EdgeWrapperPoly::~EdgeWrapperPoly() = default;

void EdgeWrapperPoly::edgeProject(int n, const qnvec::DVec2* points, double* t, double* dist, double tol) const {
    polygon_->edgeProject(n, points, t, dist, tol);
}

// The start parameter is left unnamed because the polygon projection takes none; the result is
// that of edgeProject for the same points.
void EdgeWrapperPoly::edgeChainProject(int n, const qnvec::DVec2* points, double, double* t, double* dist,
                                       double tol) const {
    polygon_->edgeProject(n, points, t, dist, tol);
}
