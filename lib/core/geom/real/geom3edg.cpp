// Geom3Edg: the edge polygon behind its once-flag, the default slots and the edge checksum.
#include "geom3edg.h"

#include <cmath>
#include <limits>

#include "edgepolygon.h"
#include "exception.h"
#include "geom3vtx.h"
#include "geomcurve3.h"

// Keeps an edge's polygon and its arc length, built on first demand and reused until reset.
// Readers test an atomic flag without locking, while building, resetting and copying hold the
// mutex, so the polygon and length must be in place before the flag is raised. Both the length
// query and the approximate curve come from that polygon, whereas the checksum comes from the
// curve and the end vertices.
Geom3Edg::Geom3Edg() = default;

Geom3Edg::Geom3Edg(const Geom3Edg& other) {
    // The source is locked so that no build or reset can change it between the three reads. The
    // polygon itself is shared with the copy, not duplicated.
    std::lock_guard<std::mutex> lock(other.polygonLock_);
    polygon_ = other.polygon_;
    polygonLength_ = other.polygonLength_;
    polygonBuilt_.store(other.polygonBuilt_.load(std::memory_order_acquire), std::memory_order_release);
}

Geom3Edg::~Geom3Edg() = default;

void Geom3Edg::getGeom2Edges(std::vector<std::shared_ptr<Geom2Edg>>&) const {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

double Geom3Edg::getRelTol() const { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

std::uint64_t Geom3Edg::calculateChecksum() const {
    std::shared_ptr<GeomCurve3> curve;
    getCurve(curve);
    if (!curve) QN_THROW("Unsupported_operation_on_this_type_of_object");
    const std::uint64_t a = getStartVtxIndex() >= 0 ? getStartVtx().calculateChecksum() : 0;
    const std::uint64_t b = getEndVtxIndex() >= 0 ? getEndVtx().calculateChecksum() : 0;
    const std::uint64_t c = curve->calculateCheckSum();
    // Unsigned arithmetic that may wrap. The start and end weigh differently, so swapping two
    // differing ends normally changes the sum: a=2, b=3, c=5 gives 1058 + 69 + 5 = 1132.
    return a * 529u + b * 23u + c;
}

const std::shared_ptr<EdgePolygon>& Geom3Edg::ensureEdgePolygon(double tol, double scale, bool flag) const {
    if (!polygonBuilt_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(polygonLock_);
        // Tested again because another thread may have finished the build while this one waited.
        // The arguments matter only to the call that builds, and a throwing build leaves the flag
        // down, so the next call tries again.
        if (!polygonBuilt_.load(std::memory_order_relaxed)) {
            computeEdgePolygon(tol, scale, flag);
            polygonBuilt_.store(true, std::memory_order_release);
        }
    }
    return polygon_;
}

void Geom3Edg::resetEdgePolygon() {
    std::lock_guard<std::mutex> lock(polygonLock_);
    polygon_.reset();
    polygonLength_ = 0.0;
    polygonBuilt_.store(false, std::memory_order_release);
}

bool Geom3Edg::getBuiltPolygonLength(double& length) const {
    if (!polygonBuilt_.load(std::memory_order_acquire) || std::isnan(polygonLength_)) return false;
    length = polygonLength_;
    return true;
}

void Geom3Edg::setEdgePolygon(const std::shared_ptr<EdgePolygon>& polygon) const {
    polygon_ = polygon;
    // No polygon gives length 0, while an invalid one gives NaN, which getBuiltPolygonLength
    // reports as no length.
    polygonLength_ = !polygon             ? 0.0
                     : polygon->isValid() ? polygon->getTotArcLen()
                                          : std::numeric_limits<double>::quiet_NaN();
}

const std::shared_ptr<GeomCurve3>& Geom3Edg::getApproxCurve(double tol, double scale) const {
    const std::shared_ptr<EdgePolygon>& poly = ensureEdgePolygon(tol, scale, false);
    if (!poly) QN_THROW("Internal_geometry_error", "Edge without polygon");
    poly->checkError();
    return poly->getApproxCurve3();
}

int Geom3Edg::getNumMeshResPoints() const {
    std::shared_ptr<GeomCurve3> curve;
    getCurve(curve);
    return curve ? curve->getMeshResPoints(0) : 20;
}
