// Projection of points, chains and graphs of points onto the faces of Geom3Virtual: plain
// faces through the real geometry, composite faces by walking their real faces.
#include "geom3virtual.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "box.h"
#include "exception.h"
#include "geom3fac.h"
#include "geom3real.h"
#include "geomsurf.h"
#include "virtualtopo.h"

#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

namespace {

using qnvec::DVec2;
using qnvec::DVec3;
using Starts = qnvec::SmallSet<qngeom::Param2d, 4>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::size_t at(int i) { return static_cast<std::size_t>(i); }

void checkFace(const Geom3Virtual& g, int face) {
    if (face < 0 || face >= g.getNumFac()) QN_THROW("Face_index_not_valid", "Index", face);
}

double axisGap(double x, double lo, double hi) { return x < lo ? lo - x : (x > hi ? x - hi : 0.0); }

// The distance from p to the candidate's coordinate box, 0 inside.
double boxDistance(const Geom3Virtual::ProjCompData::Candidate& c, const DVec3& p) {
    const double gx = axisGap(p.x, c.coordLo.x, c.coordHi.x);
    const double gy = axisGap(p.y, c.coordLo.y, c.coordHi.y);
    const double gz = axisGap(p.z, c.coordLo.z, c.coordHi.z);
    return std::sqrt(gx * gx + gy * gy + gz * gz);
}

// Whether uv lies in the candidate's parameter box enlarged by 1e-4 of its largest side.
bool inParBox(const Geom3Virtual::ProjCompData::Candidate& c, const DVec2& uv) {
    return uv.x >= c.parLo.x && uv.x <= c.parHi.x && uv.y >= c.parLo.y && uv.y <= c.parHi.y;
}

// The context of a composite face: one candidate per real face (collapsed members left out),
// in the topology's order.
Geom3Virtual::ProjCompData makeContext(const qngeom::VirtualTopo& topo, const Geom3Real& real, int face, double tol) {
    Geom3Virtual::ProjCompData ctx;
    qngeom::RealEntList reals;
    topo.getAllRealEnt(2, face, reals, false);
    ctx.candidates.reserve(reals.size());
    for (const auto& [r, direction] : reals) {
        Geom3Virtual::ProjCompData::Candidate c;
        c.face = r;
        const Geom3Fac& fac = real.getFac(r);
        fac.getParBox(c.parBox);
        if (!c.parBox || c.parBox->getSdim() != 2) QN_THROW("Internal_geometry_error", "Face", r, "Empty parameter box");
        c.coordBox = fac.getSurfaceRef().getCoordBoxFromParBox(*c.parBox);
        if (!c.coordBox || c.coordBox->getSdim() != 3)
            QN_THROW("Internal_geometry_error", "Face", r, "Empty coordinate box");
        const double m = 1e-4 * c.parBox->getMaxLength();
        c.parLo = DVec2(c.parBox->getMinCoord(0) - m, c.parBox->getMinCoord(1) - m);
        c.parHi = DVec2(c.parBox->getMaxCoord(0) + m, c.parBox->getMaxCoord(1) + m);
        for (int k = 0; k < 3; ++k) {
            c.coordLo[k] = c.coordBox->getMinCoord(k);
            c.coordHi[k] = c.coordBox->getMaxCoord(k);
        }
        ctx.candidates.push_back(std::move(c));
    }
    ctx.tol = tol;
    for (std::size_t j = 0; j < ctx.candidates.size(); ++j)
        ctx.byFace.emplace_back(ctx.candidates[j].face, static_cast<int>(j));
    std::sort(ctx.byFace.begin(), ctx.byFace.end());
    ctx.keys.resize(ctx.candidates.size());
    ctx.taken.resize(ctx.candidates.size());
    return ctx;
}

// The first start guess on face, or null.
const qngeom::Param2d* startOn(const Starts& starts, int face) {
    for (const qngeom::Param2d& s : starts)
        if (s.face == face) return &s;
    return nullptr;
}

} // namespace

// --- One point onto a composite face ---

// The walk over the candidates follows the ascending (key, position) order, the start guess's
// candidate first when there is exactly one start guess. The order is drawn one candidate at a
// time, and the keys are only computed once the first candidate has not settled the point.
double Geom3Virtual::pointProjectFacComp(const Starts& starts, const DVec3& point, ProjCompData& ctx,
                                         qngeom::Param2d& out) const {
    const int n = static_cast<int>(ctx.candidates.size());
    if (n == 0) QN_THROW("Internal_error_geometry_processing", "No real face to project onto");
    const auto& cands = ctx.candidates;
    double* keys = ctx.keys.data();
    unsigned char* taken = ctx.taken.data();
    std::fill(taken, taken + n, 0);

    // The candidates on the faces of the start guesses, each once.
    std::vector<int>& onStart = ctx.onStart;
    onStart.clear();
    for (int i = 0; i < starts.size(); ++i) {
        const int face = starts[i].face;
        bool seen = false;
        for (int k = 0; k < i && !seen; ++k) seen = starts[k].face == face;
        if (seen) continue;
        const auto range = std::equal_range(ctx.byFace.begin(), ctx.byFace.end(), std::make_pair(face, 0),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = range.first; it != range.second; ++it) onStart.push_back(it->second);
    }

    // The candidate known to come first without the keys: the start guess's candidate (the last
    // one on its face) when there is one start guess; with several, the only candidate on a
    // start guess's face when its box holds the point (its shifted key is then below every other
    // key).
    int first = -1;
    if (starts.size() == 1) {
        for (int j : onStart) first = std::max(first, j);
    } else if (onStart.size() == 1 && boxDistance(cands[at(onStart[0])], point) == 0.0) {
        first = onStart[0];
    }

    bool keysMade = false;
    auto makeKeys = [&] {
        double largest = 0.0;
        for (int j = 0; j < n; ++j) {
            keys[j] = boxDistance(cands[at(j)], point);
            largest = std::max(largest, keys[j]);
        }
        if (starts.size() != 1) {
            const double m = largest == 0.0 ? 1.0 : largest;
            for (int j : onStart) keys[j] -= m;
        }
        keysMade = true;
    };
    // The untaken candidate of the smallest (key, position), or -1.
    auto next = [&]() {
        int best = -1;
        for (int j = 0; j < n; ++j)
            if (!taken[j] && (best < 0 || keys[j] < keys[best])) best = j;
        return best;
    };

    double insideDist = kInf, outsideDist = kInf;
    int insideFace = -1, outsideFace = -1;
    DVec2 insideUv, outsideUv;
    int current = first;
    if (current < 0) {
        makeKeys();
        current = next();
    }
    while (current >= 0) {
        taken[current] = 1;
        const ProjCompData::Candidate& c = cands[at(current)];
        const qngeom::Param2d* start = startOn(starts, c.face);
        const DVec2 from = start ? DVec2(start->u, start->v) : DVec2(kNaN, kNaN);
        DVec2 uv;
        double dist = kInf;
        realGeom_->chainProjectFac(1, c.face, &point, ctx.tol, from, &uv, &dist);
        if (!inParBox(c, uv)) {
            if (dist < outsideDist) {
                outsideDist = dist;
                outsideFace = c.face;
                outsideUv = uv;
            }
        } else {
            if (dist < insideDist) {
                insideDist = dist;
                insideFace = c.face;
                insideUv = uv;
            }
            if (start && dist < ctx.tol) break;
        }
        if (!keysMade) makeKeys();
        current = next();
        // No farther box can hold an inside point closer than the best one found. The test also
        // runs after a candidate whose projection fell outside: an inside result found before
        // it already wins over every later candidate.
        if (current >= 0 && insideFace >= 0 && keys[current] - ctx.tol > insideDist) break;
    }
    if (insideFace < 0 && outsideFace < 0) QN_THROW("Internal_error_geometry_processing", "No projection found");
    if (insideFace >= 0) {
        out = qngeom::Param2d(insideUv.x, insideUv.y, insideFace);
        return insideDist;
    }
    out = qngeom::Param2d(outsideUv.x, outsideUv.y, outsideFace);
    return outsideDist;
}

// --- Projection operations ---

double Geom3Virtual::pointProjectFac(int face, const qngeom::Param2d& start, const DVec3& point,
                                     qngeom::Param2d& out) const {
    checkFace(*this, face);
    if (!isVirtual(2, face)) return realGeom_->pointProjectFac(getRealFacIx(face), start, point, out);
    ProjCompData ctx = makeContext(*virtTopo_, *realGeom_, face, getGScale(BOX0) * getGTol());
    Starts starts;
    starts.insert(start);
    return pointProjectFacComp(starts, point, ctx, out);
}

void Geom3Virtual::edgProjectFac(int face, const std::vector<DVec3>& points, bool startSingular, bool endSingular,
                                 const DVec2& startParam, const DVec2& endParam, std::vector<DVec2>& out) const {
    checkFace(*this, face);
    realGeom_->edgProjectFac(getRealFacIx(face), points, startSingular, endSingular, startParam, endParam, out);
}

void Geom3Virtual::edgProjectFac(int face, const std::vector<DVec3>& points, std::vector<qngeom::Param2d>& out) const {
    checkFace(*this, face);
    if (!isVirtual(2, face)) {
        out.resize(points.size());
        realGeom_->edgProjectFac(getRealFacIx(face), points, out);
        return;
    }
    ProjCompData ctx = makeContext(*virtTopo_, *realGeom_, face, getGScale(BOX0) * getGTol());
    out.resize(points.size());
    Starts starts;
    starts.insert(qngeom::Param2d(kNaN, kNaN, -1));
    for (std::size_t j = 0; j < points.size(); ++j) {
        (void)pointProjectFacComp(starts, points[j], ctx, out[j]);
        starts[0] = out[j];
    }
}

void Geom3Virtual::graphProjectFac(int face, const std::vector<DVec3>& points,
                                   const std::vector<qnvec::SmallSet<int, 8>>& graph,
                                   std::vector<qngeom::Param2d>& pars, std::vector<DVec3>& out) const {
    checkFace(*this, face);
    if (!isVirtual(2, face)) {
        realGeom_->graphProjectFac(getRealFacIx(face), points, graph, pars, out);
        return;
    }
    const int n = static_cast<int>(points.size());
    if (graph.size() != points.size())
        QN_THROW("Internal_geometry_error", "Graph nodes", static_cast<std::int64_t>(graph.size()));
    for (int i = 0; i < n; ++i)
        for (int nb : graph[at(i)])
            if (nb < 0 || nb >= n) QN_THROW("Internal_geometry_error", "Neighbour", nb);
    ProjCompData ctx =
        makeContext(*virtTopo_, *realGeom_, face, getGScale(BOX0) * std::max(getGTol(), 1e-6));
    pars.resize(points.size(), qngeom::Param2d(kNaN, kNaN, -1));
    out.resize(points.size());
    std::vector<unsigned char> done(points.size(), 0);
    auto known = [&](int i) { return pars[at(i)].face != -1; };
    int pending = 0;
    for (int i = 0; i < n; ++i) {
        if (known(i)) {
            done[at(i)] = 1;
            out[at(i)] = points[at(i)];
        } else {
            ++pending;
        }
    }
    if (pending == 0) return;

    Starts starts;
    auto knownNeighbours = [&](int i) {
        starts.clear();
        for (int nb : graph[at(i)])
            if (known(nb)) starts.insert(pars[at(nb)]);
    };
    auto firstOpenNeighbour = [&](int i) {
        for (int nb : graph[at(i)])
            if (!done[at(nb)]) return nb;
        return -1;
    };

    int a = -1;
    for (int i = 0; i < n && a < 0; ++i)
        if (known(i)) a = firstOpenNeighbour(i);
    if (a < 0)
        for (int i = 0; i < n && a < 0; ++i)
            if (!done[at(i)]) a = i;

    const double jump = 0.005 * getGScale(BOX1);
    std::vector<int> deferred;
    int scan = 0;
    while (a >= 0) {
        knownNeighbours(a);
        qngeom::Param2d& par = pars[at(a)];
        const double d = pointProjectFacComp(starts, points[at(a)], ctx, par);
        done[at(a)] = 1;
        --pending;
        int next = -1;
        const auto& around = graph[at(a)];
        const bool jumped = d > jump && around.size() > 0 &&
                            (points[at(a)] - points[at(around[0])]).norm2() < d * d;
        if (jumped) {
            // Taken for a jump onto a wrong face: projected again once its neighbours are known.
            par.face = -1;
            deferred.push_back(a);
            for (int nb : around) {
                if (!known(nb)) continue;
                if ((next = firstOpenNeighbour(nb)) >= 0) break;
            }
        } else {
            evalCoordFac(par, out[at(a)]);
            next = firstOpenNeighbour(a);
        }
        if (pending == 0) break;
        if (next < 0) {
            while (scan < n && done[at(scan)]) ++scan;
            if (scan == n) break;
            for (int i = scan; i < n && next < 0; ++i) {
                if (done[at(i)]) continue;
                for (int nb : graph[at(i)])
                    if (known(nb)) {
                        next = i;
                        break;
                    }
            }
            if (next < 0) next = scan;
        }
        a = next;
    }

    std::vector<std::pair<int, int>> order;
    while (!deferred.empty()) {
        order.clear();
        for (int p : deferred) {
            int count = 0;
            for (int nb : graph[at(p)]) count += known(nb) ? 1 : 0;
            order.emplace_back(count, p);
        }
        std::sort(order.begin(), order.end(), std::greater<>());
        const int most = order.front().first;
        const int threshold = most > 1 ? most / 2 : most;
        deferred.clear();
        for (const auto& [count, p] : order) {
            if (count < threshold) {
                deferred.push_back(p);
                continue;
            }
            knownNeighbours(p);
            (void)pointProjectFacComp(starts, points[at(p)], ctx, pars[at(p)]);
            evalCoordFac(pars[at(p)], out[at(p)]);
        }
    }
}
