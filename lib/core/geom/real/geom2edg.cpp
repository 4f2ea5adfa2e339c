// Geom2Edg: the edge polygon behind its once-flag and the default slots.
#include "geom2edg.h"

#include "edgepolygon.h"
#include "exception.h"
#include "geomcurve2.h"

Geom2Edg::Geom2Edg() = default;

// Locks the source so that the polygon and its flag are copied as a matching pair even while
// another thread is building them. The polygon object is shared, and the new edge has its own
// mutex.
Geom2Edg::Geom2Edg(const Geom2Edg& other) {
    std::lock_guard<std::mutex> lock(other.polygonLock_);
    polygon_ = other.polygon_;
    polygonBuilt_.store(other.polygonBuilt_.load(std::memory_order_acquire), std::memory_order_release);
}

Geom2Edg::~Geom2Edg() = default;

double Geom2Edg::getRelTol() const { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

unsigned long long Geom2Edg::getChecksum() const { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

const std::shared_ptr<EdgePolygon>& Geom2Edg::getEdgePolygon() const { return polygon_; }

// Builds the polygon on the first call only. Later calls ignore their arguments and return the
// stored one until resetEdgePolygon.
const std::shared_ptr<EdgePolygon>& Geom2Edg::ensureEdgePolygon(double resTol, double gScale, bool flag) const {
    if (!polygonBuilt_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(polygonLock_);
        // Another thread may have finished the build while this one waited for the lock.
        if (!polygonBuilt_.load(std::memory_order_relaxed)) {
            computeEdgePolygon(resTol, gScale, flag);
            // Set last, so a thread that sees true also sees the finished polygon. If the
            // computation throws, the flag stays false and the next call tries again.
            polygonBuilt_.store(true, std::memory_order_release);
        }
    }
    return polygon_;
}

// References returned earlier refer to the member itself and become empty here.
void Geom2Edg::resetEdgePolygon() {
    // No other thread reads the edge meanwhile: an edge that has built nothing has nothing to drop.
    if (!polygonBuilt_.load(std::memory_order_acquire) && !polygon_) return;
    std::lock_guard<std::mutex> lock(polygonLock_);
    polygon_.reset();
    polygonBuilt_.store(false, std::memory_order_release);
}

const std::shared_ptr<GeomCurve2>& Geom2Edg::getApproxCurve(double resTol, double gScale) const {
    const std::shared_ptr<EdgePolygon>& poly = ensureEdgePolygon(resTol, gScale, false);
    if (!poly) QN_THROW("Internal_geometry_error", "Edge without polygon");
    poly->checkError();
    return poly->getApproxCurve2();
}

int Geom2Edg::getNumMeshResPoints() const {
    const std::shared_ptr<GeomCurve2>& curve = getCurve();
    return curve ? curve->getMeshResPoints(0) : 20;
}
