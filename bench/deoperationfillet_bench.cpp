// The fillet operation: one preview step (radius from the pointer, the fillet computation, which
// no corner limits here, preview) over 50 corners on straight and circular edges, against the
// closed-form fillets of the same corners at the same radius.
#include "deoperationfillet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "bench_ratio.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "ideoperationadvisor.h"
#include "snapclient.h"

namespace {

using qnvec::DVec2;
using Rep = qnutil::FreeDrawEditGenericRep;

constexpr int nCorners = 50;

Rep::Edge straight(int a, int b) {
    Rep::Edge e;
    e.kind = 0;
    e.degree = -1;
    e.startVertex = a;
    e.endVertex = b;
    return e;
}

// Corner k at offset o: even k two straight edges at an angle between 60 and 120 degrees, odd k
// the line from (4, 3) to the right and the arc of radius 5 about o clockwise down to (5, 0).
struct Corner {
    DVec2 v;
    DVec2 dA, dB;           // straight corners
    DVec2 lineDir, centre;  // line-arc corners
    double arcRadius = 0;
    bool arc = false;
};

Rep cornerRep(int k, Corner& c) {
    const DVec2 o(20.0 * (k % 10), 20.0 * (k / 10));
    Rep r;
    r.numVertices = 3;
    if (k % 2 == 0) {
        const double angle = (60.0 + 60.0 * k / nCorners) * M_PI / 180;
        c.v = o;
        c.dA = DVec2(1, 0);
        c.dB = DVec2(std::cos(angle), std::sin(angle));
        r.vertexCoords = {o, o + c.dA * 10, o + c.dB * 10};
        r.edges = {straight(0, 1), straight(0, 2)};
    } else {
        c.arc = true;
        c.v = o + DVec2(4, 3);
        c.lineDir = DVec2(1, 0);
        c.centre = o;
        c.arcRadius = 5;
        r.vertexCoords = {c.v, o + DVec2(14, 3), o + DVec2(5, 0)};
        Rep::Edge e = straight(0, 2);
        e.kind = 1;
        e.center = o;
        e.radius = 5;
        e.counterClockwise = false;
        r.edges = {straight(0, 1), e};
    }
    r.numEdges = 2;
    return r;
}

// An advisor that only takes the preview.
class PreviewAdvisor : public detest::QuietAdvisor {
public:
    qnvec::Vector<DVec2> centres;
    void setFilletPreview(const qnvec::Vector<DVec2>& c, const qnvec::Vector<double>&, const qnvec::Vector<DVec2>&,
                          const qnvec::Vector<DVec2>&) override {
        centres = c;
    }
};

struct Sketch {
    DrawEditManager m;
    PreviewAdvisor advisor;
    std::vector<Corner> corners{nCorners};

    Sketch() {
        FreeDEMUpdateData d(1);
        FreeDEMUpdateData::VisibleObjectMap visible;
        for (int k = 0; k < nCorners; ++k) visible[1].push_back(2 * k + 1);
        d.generateFreeUpdateData(visible, {});
        d.setGenericRepVecSize(1, nCorners);
        for (int k = 0; k < nCorners; ++k) *d.getNewRep(1, k) = cornerRep(k, corners[k]);
        m.applyChanges(d);
        DEOperationInput input;
        input.advisor = &advisor;
        m.activateOperation(Fillet, input);
        for (int k = 1; k < nCorners; ++k) m.markEntity({2 * k + 1, 0, VertexPart}, Selected, true, false);
        m.setSketchStatus(SketchStatus(1));
        send(DEEntityEventType::Pressed, {1, 0, VertexPart}, {0, 0});
    }
    bool send(DEEntityEventType type, const RDEntity& e, const DVec2& p) {
        DEEntityEvent ev;
        ev.type = static_cast<int>(type);
        ev.entity = e;
        ev.position = p;
        return m.handleEntityEvent(ev);
    }
};

// Two pointers in turn near the pressed corner (the origin, edges along the x axis and at 60
// degrees), so that every move computes again.
DVec2 pointer(int i) { return {i % 2 == 0 ? 0.8 : 0.9, 0.3}; }

// The radius that a pointer sets at the pressed corner: its foot on the bisector, at 30 degrees,
// is that far from the x axis.
double radiusAt(const DVec2& p) {
    const DVec2 b(std::cos(M_PI / 6), std::sin(M_PI / 6));
    return (p * b) * b.y;
}

void BM_PreviewStep_ours(benchmark::State& state) {
    Sketch s;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(s.send(DEEntityEventType::Moved, {}, pointer(i++)));
    if (s.advisor.centres.size() != nCorners) state.SkipWithError("not every corner was previewed");
}
BENCHMARK(BM_PreviewStep_ours)->Name("PreviewStep50/ours")->Unit(benchmark::kMicrosecond);

struct Fillet {
    DVec2 centre, first, second;
};

// The closed forms: for two straight edges the tangent points at R / tan(θ/2) and the centre
// at R / sin(θ/2) along the bisector; for a line and an arc (fillet outside the circle) the
// centre where the line offset by R meets the circle of radius r + R.
Fillet closedForm(const Corner& c, double radius) {
    Fillet f;
    if (!c.arc) {
        const double theta = std::acos(c.dA * c.dB);
        DVec2 b = c.dA + c.dB;
        b.normalize();
        f.centre = c.v + b * (radius / std::sin(theta / 2));
        f.first = c.v + c.dA * (radius / std::tan(theta / 2));
        f.second = c.v + c.dB * (radius / std::tan(theta / 2));
        return f;
    }
    const DVec2 n(c.lineDir.y, -c.lineDir.x);  // towards the circle's centre side
    const DVec2 p0 = c.v + n * radius;
    const DVec2 w = p0 - c.centre;
    const double rr = c.arcRadius + radius;
    const double b = w * c.lineDir;
    const double s = -b + std::sqrt(b * b - (w.norm2() - rr * rr));
    f.centre = p0 + c.lineDir * s;
    f.first = f.centre - n * radius;
    f.second = c.centre + (f.centre - c.centre) * (c.arcRadius / rr);
    return f;
}

void BM_PreviewStep_peer(benchmark::State& state) {
    Sketch s;
    std::vector<Fillet> out(nCorners);
    int i = 0;
    for (auto _ : state) {
        const double r = radiusAt(pointer(i++));
        for (int k = 0; k < nCorners; ++k) out[k] = closedForm(s.corners[k], r);
        benchmark::DoNotOptimize(out.data());
    }
    // Both give the same centres for the last pointer.
    s.send(DEEntityEventType::Moved, {}, pointer(i - 1));
    for (int k = 0; k < nCorners; ++k)
        if ((out[k].centre - s.advisor.centres[k]).norm() > 1e-9) state.SkipWithError("closed form and preview differ");
}
BENCHMARK(BM_PreviewStep_peer)->Name("PreviewStep50/peer")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
