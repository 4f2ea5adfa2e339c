// GeomMfd: the abstract base of the curve and surface manifolds that carry real geometry.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "array.h"
#include "box.h"
#include "dvec.h"
#include "omplock.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

// A manifold with getDim() parameter directions (1 for curves, 2 for surfaces), numbered 0 ..
// getDim() - 1, in a space of getSdim() coordinates. A parameter point is a qnvec::DVec2 also
// for curves (the second coordinate is then ignored); coordinate arrays have one row per space
// coordinate and one column per point.
//
// Two values are computed on first use and cached: the factor that turns a geometric tolerance
// into a parameter tolerance (getParTol) and the linear-tolerance limit (getLinearTolLimit).
// Values and flags are atomics, published with release order, so any thread may fill them; two
// threads that race compute one value twice and store the same result. The manifold's lock (an
// OpenMP simple lock, acting only inside a parallel region) is shared by copies. Copies keep the
// cached values of the original. A subclass whose shape changes calls resetCaches.
class TVGEOM_API GeomMfd {
public:
    GeomMfd();
    GeomMfd(const GeomMfd& other);
    GeomMfd& operator=(const GeomMfd& other);
    virtual ~GeomMfd();

    virtual int getDim() const = 0;
    virtual int getSdim() const = 0;
    // Parameter bounds of direction dir; either may be infinite.
    virtual double getParMin(int dir) const = 0;
    virtual double getParMax(int dir) const = 0;
    // Whether some direction is periodic.
    virtual bool isPeriodic() const = 0;
    virtual bool isPeriodic(int dir) const = 0;
    // +infinity for a direction that is not periodic.
    virtual double getPeriod(int dir) const = 0;
    virtual bool isInfinite(int dir) const = 0;
    // The manifold can be evaluated everywhere in and near its parameter box (true by default).
    // False makes the projections skip start guesses outside the box and sampleParameterSpace
    // refuse.
    virtual bool isContinuous() const;
    // Whether par lies within the parameter bounds widened by tol (directions < getDim()).
    virtual bool singlePointInside(const qnvec::DVec2& par, double tol) const;
    // pars holds one parameter point per column (at most getDim() rows, each tested); inside
    // gets 1 for each column within the widened bounds, else 0.
    virtual void pointInside(const Array<double, 2>& pars, qnvec::Vector<int>& inside, double tol) const;
    // Points per direction of mesh-like sampling: 20.
    virtual int getMeshResPoints(int dir) const;
    // The manifold's checksum, an unsigned 64-bit fold of its defining data; the kernel's curves
    // and surfaces implement it, and the geometry checksums call it.
    virtual std::uint64_t calculateCheckSum() const = 0;
    // Memory estimate in bytes: 1024.
    virtual std::size_t getSizeInMemory() const;
    // Hook for subclasses that keep transient data; does nothing here.
    virtual void resetTransientData(bool all);
    // Coordinate box of the part of the manifold over parBox (a box of getDim() dimensions).
    virtual std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const = 0;
    // tol >= getLinearTolLimit().
    virtual bool isLinear(double tol) const;
    // The parametrization is affine (false here).
    virtual bool isLinearlyParametrized() const;
    // Sample coordinates (getSdim() rows, one column per sample) for the linearity test.
    virtual void getCoordForSpannedDim(Array<double, 2>& coords) const = 0;
    // The d^dim interior points of a regular grid over box (2 x getDim(): column i holds the
    // bounds of direction i), d = ceil(n^(1/dim)); out gets dim rows, one column per sample, the
    // first direction running fastest. n below 1 gives no samples. Throws
    // "Unsupported_operation_on_this_type_of_object" unless 1 <= dim < sdim <= 3 and the manifold
    // is continuous (out untouched), "Tavrel_assertion_failure" for a box of another shape.
    virtual void sampleParameterSpace(int n, const Array<double, 2>& box, Array<double, 2>& out) const;
    // Sum of getResPoints over the directions, three times that when fine.
    virtual int getMaxNumberOfStartGuesses(bool fine) const;
    // 10.
    virtual int getMaxMeshAdaptionLevels() const;
    // Grid points per direction for projection start guesses: 2.
    virtual int getResPoints(int dir) const;

    // A new box of getDim() dimensions from getParMin(i) to getParMax(i).
    std::shared_ptr<qngeom::Box> getParBox() const;
    std::shared_ptr<qngeom::Box> getFullCoordBox() const;
    // gtol times the cached tolerance factor (computed on first use).
    double getParTol(double gtol) const {
        if (parTolFactorValid_.load(std::memory_order_acquire))
            return gtol * parTolFactor_.load(std::memory_order_relaxed);
        return gtol * fillParTolFactor();
    }
    // The (getDim()+1)-th largest over the largest singular value of the samples of
    // getCoordForSpannedDim taken relative to the first: near 0 for a straight curve or a planar
    // surface; 0 when linearly parametrized or when all samples coincide. Fewer than getDim() + 1
    // samples or coordinates throw "Tavrel_assertion_failure". Cached.
    double getLinearTolLimit() const;
    // Subtracts the first column from every column of coords (in place) and returns the
    // numerical rank, counting singular values above tol times the largest: 1 for points on a
    // line, 2 in a plane.
    static int getSpannedDimensionFromPoints(Array<double, 2>& coords, double tol);
    // derivs(c, i, k): coordinate c of derivative k (0 the point, 1 and 2 the parameter
    // derivatives) at point i. normals gets (rows of derivs) x (points) and, by getSdim(), the
    // planar normal (-y', x') or the surface normal Su x Sv, not normalised; other space
    // dimensions write nothing. Too few rows or derivatives throw
    // "Internal_error_geometry_decomposition".
    void evalNormal(const Array<double, 3>& derivs, Array<double, 2>& normals) const;

protected:
    // 10 x (largest parameter extent, a period for periodic directions) / (largest side of the
    // full coordinate box, taken as 1 when it is null, 0 or infinite).
    virtual double calcGTolToParTolFactor() const;
    // Invalidates both cached values.
    void resetCaches();

private:
    double fillParTolFactor() const;
    void copyCaches(const GeomMfd& other);

    mutable std::atomic<double> parTolFactor_{0.0};
    mutable std::atomic<double> linearTolLimit_{0.0};
    mutable std::atomic<bool> parTolFactorValid_{false};
    mutable std::atomic<bool> linearTolLimitValid_{false};
    std::shared_ptr<qnbase::OmpLock> lock_;
};
