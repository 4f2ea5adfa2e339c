// The client side of a sketch for tests, fuzz targets and benchmarks: the record blocks of free
// segments and polygons, a grid and a point snapper, the snap settings a client applies before
// each step, an advisor that ignores every call, and one that snaps with a real SnapManager. Free
// of any test framework.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "draweditmanager.h"
#include "ideoperationadvisor.h"
#include "snapmanager.h"

namespace detest {

// Appends the little-endian bytes of an int or a double.
template <class T> void appendLE(std::vector<unsigned char>& bytes, T value) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    bytes.insert(bytes.end(), b, b + sizeof(T));
}

// A free line segment's record block (type 9): both ends editable unless told.
inline std::vector<unsigned char> lineSegmentBlock(const qnvec::DVec2& a, const qnvec::DVec2& b, int editable = 1) {
    std::vector<unsigned char> v;
    appendLE<int>(v, 9);
    appendLE(v, editable);
    appendLE(v, a.x);
    appendLE(v, a.y);
    appendLE(v, editable);
    appendLE(v, b.x);
    appendLE(v, b.y);
    return v;
}

// A free polygon's record block (type 4).
inline std::vector<unsigned char> polygonBlock(const std::vector<qnvec::DVec2>& points, bool closed = false) {
    std::vector<unsigned char> v;
    appendLE<int>(v, 4);
    appendLE<int>(v, closed ? 1 : 0);
    appendLE(v, static_cast<int>(points.size()));
    for (const auto& q : points) {
        appendLE(v, q.x);
        appendLE(v, q.y);
    }
    return v;
}

// A grid of spacing g: a coordinate within the tolerance of a multiple of g moves onto it.
class TestGridSnapper : public IGridSnapper {
public:
    explicit TestGridSnapper(double spacing = 1) : g(spacing) {}
    double g;
    bool snapX(double& x, double tolerance) const override { return snap(x, tolerance); }
    bool snapY(double& y, double tolerance) const override { return snap(y, tolerance); }

private:
    bool snap(double& v, double tolerance) const {
        const double s = std::round(v / g) * g;
        if (!(std::fabs(s - v) < tolerance)) return false;
        v = s;
        return true;
    }
};

// The first listed point within the tolerance.
class TestPointSnapper : public IPointSnapper {
public:
    std::vector<qnvec::DVec2> points;
    bool snap(qnvec::DVec2& position, double tolerance) const override {
        for (const auto& p : points)
            if ((p - position).norm() < tolerance) {
                position = p;
                return true;
            }
        return false;
    }
};

// The settings a client gives its snap manager before each snap.
struct SnapSettings {
    SnapMode mode = SnapModeFreePoint;
    bool geom = true;
    bool grid = false;
    double distance = 0.3;
};

// Applies the settings, snaps position and writes the snapped position back.
inline void snapWith(SnapManager& snap, const SnapSettings& settings, qnvec::DVec2& position) {
    snap.setSnapMode(settings.mode);
    snap.setSnapToGeom(settings.geom);
    snap.setSnapToGrid(settings.grid);
    snap.setSnapDistance(settings.distance);
    snap.snapPos(position);
    position = snap.getSnappedPos();
}

// An advisor that ignores every call and has no snap manager (getSnapManager throws
// std::logic_error); a client overrides what it uses.
class QuietAdvisor : public IDEOperationAdvisor {
public:
    int selectable = -1;

    int getSelectableEntityTypes() override { return selectable; }
    void reserved2() override {}
    void requestRedraw(bool) override {}
    void setCursor(int) override {}
    void operationCompleted() override {}
    void operationCompletedAtStart() override {}
    void reserved7() override {}
    void sendChanges(std::shared_ptr<qnutil::DrawEditManagerUpdateData>) override {}
    void handleRequest(const DEAdvisorRequest&) override {}
    void selectionChanged(const DrawEditManager&) override {}
    void setMouseCapture(bool) override {}
    void reserved12() override {}
    void reserved13() override {}
    void setSnappingActive(bool) override {}
    SnapManager& getSnapManager() override { throw std::logic_error("no snap manager"); }
    void snapPosition(qnvec::DVec2&, bool, bool) override {}
    void snappingFinished() override {}
    void reserved18() override {}
    void setFilletPreview(const qnvec::Vector<qnvec::DVec2>&, const qnvec::Vector<double>&,
                          const qnvec::Vector<qnvec::DVec2>&, const qnvec::Vector<qnvec::DVec2>&) override {}
};

// An advisor that snaps and otherwise only listens; snappingFinished resets the snap manager.
class SnappingClient : public QuietAdvisor {
public:
    explicit SnappingClient(DrawEditManager& manager) : snap(manager, grid, points) {}
    TestGridSnapper grid;
    TestPointSnapper points;
    SnapManager snap;
    SnapSettings settings;
    int sent = 0;

    void sendChanges(std::shared_ptr<qnutil::DrawEditManagerUpdateData>) override { ++sent; }
    SnapManager& getSnapManager() override { return snap; }
    void snapPosition(qnvec::DVec2& position, bool, bool) override { snapWith(snap, settings, position); }
    void snappingFinished() override { snap.reset(); }
};

}  // namespace detest
