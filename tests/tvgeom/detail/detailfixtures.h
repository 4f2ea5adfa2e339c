// Planar faces as table parts under identity virtual geometries for the tests and benchmarks
// of the narrow-region graph: a builder of faces from point lists with lines, circular arcs,
// holes and bridge edges, the standard faces, closed forms of their edges and their loops.
// Free of GoogleTest, so that benchmarks include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "domadj.h"
#include "dvec.h"
#include "edgeloop.h"
#include "edgepolygon.h"
#include "geom3virtual.h"
#include "hashutil.h"
#include "initializegeom.h"
#include "narrowfaceregion.h"
#include "renderdrawgeom.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace detailtest {

using qntavrel::Part3Table;
using qnvec::DVec2;
using qnvec::DVec3;

constexpr double kPi = std::numbers::pi;

// One boundary edge: from its start point to the start of the next segment of its loop, a
// line, or an arc about centre, counter-clockwise unless clockwise is set.
struct Segment {
    DVec2 start;
    std::optional<DVec2> centre;
    bool clockwise = false;
};

// The closed form of one edge in its own direction by arc length s.
struct EdgeForm {
    bool arc = false;
    DVec2 a, b;         // a line from a to b
    DVec2 centre;       // an arc about centre of radius r from angle t0 over sweep (> 0),
    double r = 0, t0 = 0, sweep = 0;
    double sense = 1;   // counter-clockwise (1) or clockwise (-1)

    double length() const { return arc ? r * sweep : (b - a).norm(); }
    DVec3 point(double s) const {
        if (!arc) {
            const DVec2 p = a + (b - a) * (s / length());
            return {p.x, p.y, 0};
        }
        const double t = t0 + sense * s / r;
        return {centre.x + r * std::cos(t), centre.y + r * std::sin(t), 0};
    }
    DVec3 tangent(double s) const {
        if (!arc) {
            const DVec2 d = (b - a) * (1.0 / length());
            return {d.x, d.y, 0};
        }
        const double t = t0 + sense * s / r;
        return {-sense * std::sin(t), sense * std::cos(t), 0};
    }
};

// A new identity virtual geometry of class G over real, with its edge polygons computed.
template <class G = Geom3Virtual>
std::shared_ptr<G> identityGeom(const std::shared_ptr<qntavrel::Tavrel3Part>& real) {
    auto g = std::make_shared<G>();
    g->initVirtual(real);
    g->computeEdgePolygons();
    return g;
}

// A planar face in z = 0 (normal +z) as a surface object under an identity Geom3Virtual with
// its edge polygons computed. Loops are given counter-clockwise: the first is the outer
// boundary, the others holes. forms holds the closed form of every edge by edge number.
struct PlanarFace {
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> geom;
    std::vector<EdgeForm> forms;
};

inline void initKernel() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

class PlanarFaceBuilder {
public:
    // A loop of segments, each edge from its start to the next one's (cyclically).
    PlanarFaceBuilder& loop(const std::vector<Segment>& segments) {
        Loop l;
        for (const Segment& s : segments) {
            l.vertices.push_back(vertex(s.start));
            l.segments.push_back(s);
        }
        loops_.push_back(std::move(l));
        return *this;
    }
    // A loop of one closed full-circle edge about centre of radius r, starting at angle 0 at
    // a vertex, or without a vertex.
    PlanarFaceBuilder& circle(DVec2 centre, double r, bool withVertex) {
        Loop l;
        l.circleCentre = centre;
        l.circleRadius = r;
        if (withVertex) l.vertices.push_back(vertex(centre + DVec2(r, 0)));
        loops_.push_back(std::move(l));
        return *this;
    }
    // A straight edge from a to b (existing vertices) that the face uses on both sides.
    PlanarFaceBuilder& bridge(DVec2 a, DVec2 b) {
        bridges_.emplace_back(vertex(a), vertex(b));
        return *this;
    }

    PlanarFace build() const {
        initKernel();
        Part3Table t = table_;
        PlanarFace out;
        Part3Table::Face f;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        auto grow = [&](DVec2 p) {
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
            hi[0] = std::max(hi[0], p.x);
            hi[1] = std::max(hi[1], p.y);
        };
        for (std::size_t li = 0; li < loops_.size(); ++li) {
            const Loop& l = loops_[li];
            const int value = li == 0 ? 1 : -1;
            if (l.circleRadius > 0) {
                Part3Table::Edge e;
                e.start = e.end = l.vertices.empty() ? -1 : l.vertices[0];
                e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(l.circleCentre.x, l.circleCentre.y, 0),
                                                                    DVec3(1, 0, 0), DVec3(0, 1, 0), l.circleRadius);
                e.t0 = 0;
                e.t1 = 2 * kPi;
                f.edges.emplace_back(static_cast<int>(t.edges.size()), value);
                t.edges.push_back(e);
                EdgeForm form;
                form.arc = true;
                form.centre = l.circleCentre;
                form.r = l.circleRadius;
                form.sweep = 2 * kPi;
                out.forms.push_back(form);
                grow(l.circleCentre + DVec2(l.circleRadius, l.circleRadius));
                grow(l.circleCentre - DVec2(l.circleRadius, l.circleRadius));
                continue;
            }
            const std::size_t n = l.segments.size();
            for (std::size_t k = 0; k < n; ++k) {
                const DVec2 a = l.segments[k].start, b = l.segments[(k + 1) % n].start;
                Part3Table::Edge e;
                e.start = l.vertices[k];
                e.end = l.vertices[(k + 1) % n];
                EdgeForm form;
                if (l.segments[k].centre) {
                    const DVec2 c = *l.segments[k].centre;
                    const double r = (a - c).norm();
                    // A clockwise arc is a counter-clockwise one about the mirrored y axis.
                    const double sense = l.segments[k].clockwise ? -1.0 : 1.0;
                    double t0 = std::atan2(sense * (a.y - c.y), a.x - c.x), t1 = std::atan2(sense * (b.y - c.y), b.x - c.x);
                    while (t1 <= t0) t1 += 2 * kPi;
                    e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(c.x, c.y, 0), DVec3(1, 0, 0),
                                                                        DVec3(0, sense, 0), r, t0, t1);
                    e.t0 = t0;
                    e.t1 = t1;
                    form.arc = true;
                    form.centre = c;
                    form.r = r;
                    form.t0 = sense * t0;
                    form.sense = sense;
                    form.sweep = t1 - t0;
                    grow(c + DVec2(r, r));
                    grow(c - DVec2(r, r));
                } else {
                    const DVec2 d = b - a;
                    const double len = d.norm();
                    e.curve = std::make_shared<qntavrel::TavrelLine3>(DVec3(a.x, a.y, 0),
                                                                      DVec3(d.x / len, d.y / len, 0), 0.0, len);
                    e.t0 = 0;
                    e.t1 = len;
                    form.a = a;
                    form.b = b;
                }
                grow(a);
                f.edges.emplace_back(static_cast<int>(t.edges.size()), value);
                t.edges.push_back(e);
                out.forms.push_back(form);
            }
        }
        for (const auto& [va, vb] : bridges_) {
            const DVec3 a = t.vertices[static_cast<std::size_t>(va)].point, b = t.vertices[static_cast<std::size_t>(vb)].point;
            const DVec3 d = b - a;
            const double len = d.norm();
            Part3Table::Edge e;
            e.start = va;
            e.end = vb;
            e.curve = std::make_shared<qntavrel::TavrelLine3>(a, d * (1.0 / len), 0.0, len);
            e.t0 = 0;
            e.t1 = len;
            f.edges.emplace_back(static_cast<int>(t.edges.size()), 2);
            t.edges.push_back(e);
            EdgeForm form;
            form.a = DVec2(a.x, a.y);
            form.b = DVec2(b.x, b.y);
            out.forms.push_back(form);
        }
        f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), lo[0], hi[0],
                                                            lo[1], hi[1]);
        f.parBox = {lo[0], hi[0], lo[1], hi[1]};
        for (std::size_t v = 0; v < t.vertices.size(); ++v)
            f.vertexParams.push_back({static_cast<int>(v), t.vertices[v].point.x, t.vertices[v].point.y});
        t.faces.push_back(f);
        out.real = std::make_shared<qntavrel::Tavrel3Part>(t);
        out.geom = identityGeom(out.real);
        return out;
    }

private:
    struct Loop {
        std::vector<int> vertices;
        std::vector<Segment> segments;
        DVec2 circleCentre;
        double circleRadius = 0;
    };

    int vertex(DVec2 p) {
        for (std::size_t v = 0; v < table_.vertices.size(); ++v)
            if ((table_.vertices[v].point - DVec3(p.x, p.y, 0)).norm() == 0.0) return static_cast<int>(v);
        Part3Table::Vertex v;
        v.point = DVec3(p.x, p.y, 0);
        table_.vertices.push_back(v);
        return static_cast<int>(table_.vertices.size() - 1);
    }

    Part3Table table_ = [] {
        Part3Table t;
        t.type = 2;
        return t;
    }();
    std::vector<Loop> loops_;
    std::vector<std::pair<int, int>> bridges_;
};

// Straight segments through the points.
inline std::vector<Segment> polygon(const std::vector<DVec2>& points) {
    std::vector<Segment> out;
    for (const DVec2& p : points) out.push_back({p, std::nullopt});
    return out;
}

// n arcs of the circle about c of radius r from angle 0 on, counter-clockwise.
inline std::vector<Segment> arcs(DVec2 c, double r, int n) {
    std::vector<Segment> out;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * kPi * k / n;
        out.push_back({c + DVec2(r * std::cos(t), r * std::sin(t)), c});
    }
    return out;
}

// The square [0, side]^2.
inline PlanarFace unitSquare(double side = 1.0) {
    return PlanarFaceBuilder().loop(polygon({{0, 0}, {side, 0}, {side, side}, {0, side}})).build();
}

// [0, 2]^2 without (1, 2]^2: one reflex corner at (1, 1) (loop vertex 3).
inline PlanarFace lShape() {
    return PlanarFaceBuilder().loop(polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})).build();
}

// The unit disc bounded by four quarter arcs.
inline PlanarFace fourArcDisc() { return PlanarFaceBuilder().loop(arcs({0, 0}, 1, 4)).build(); }

// The four vertices of the unit disc at (1, 0), (0, 1), (-1, 0), (0, -1), the two arcs at
// (1, 0) flattened (centres (-0.5, -0.5) and (-0.5, 0.5)): a corner at loop vertex 0 (tangent
// dot 0.8), smooth elsewhere (dot 0.95 at vertices 1 and 3).
inline PlanarFace sharpVertexDisc() {
    return PlanarFaceBuilder()
        .loop({{{1, 0}, DVec2(-0.5, -0.5)}, {{0, 1}, DVec2(0, 0)}, {{-1, 0}, DVec2(0, 0)}, {{0, -1}, DVec2(-0.5, 0.5)}})
        .build();
}

// The unit disc bounded by one closed edge at the vertex (1, 0).
inline PlanarFace oneVertexDisc() { return PlanarFaceBuilder().circle({0, 0}, 1, true).build(); }

// The unit disc bounded by one closed edge without a vertex.
inline PlanarFace vertexlessDisc() { return PlanarFaceBuilder().circle({0, 0}, 1, false).build(); }

// The ring between the circles of radius 2 and 1 about 0, four arcs each.
inline PlanarFace ring() { return PlanarFaceBuilder().loop(arcs({0, 0}, 2, 4)).loop(arcs({0, 0}, 1, 4)).build(); }

// The square [0, 3]^2 with the hole [1, 2]^2, joined by a bridge edge (edge 8) from (0, 0) to
// (1, 1) that the face uses both ways.
inline PlanarFace squareWithBridgedHole() {
    return PlanarFaceBuilder()
        .loop(polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}))
        .loop(polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}}))
        .bridge({0, 0}, {1, 1})
        .build();
}

// A convex loop of 2 n edges about 0: arcs of the circle of radius r alternating with chords,
// each arc and chord spanning the same angle.
inline PlanarFace arcsAndChords(int n, double r) {
    std::vector<Segment> s;
    for (int k = 0; k < 2 * n; ++k) {
        const double t = kPi * k / n;
        const DVec2 p(r * std::cos(t), r * std::sin(t));
        if (k % 2 == 0)
            s.push_back({p, DVec2(0, 0)});
        else
            s.push_back({p, std::nullopt});
    }
    return PlanarFaceBuilder().loop(s).build();
}

// The loops of face 0 of g in the order of the adjacency's getEdgeLoops, numbered by it.
inline std::vector<std::shared_ptr<qngeom::EdgeLoop>> loopsOf(const Geom3Virtual& g, int face = 0) {
    std::vector<std::shared_ptr<qngeom::EdgeLoop>> out;
    const auto chains = g.getDomAdj()->getEdgeLoops(face, false);
    for (std::size_t i = 0; i < chains.size(); ++i)
        out.push_back(std::make_shared<qngeom::EdgeLoop>(g, face, static_cast<int>(i), chains[i]));
    return out;
}

// A partition of the square [0, 3]^2 with the hole [1, 2]^2: hole edge 4, from (1, 1) to
// (2, 1) and run backwards by the hole loop, split at (1.5, 1) into edges 4 and 5, the later
// edges renumbered by one. pieces and points are by old edge, as the partition update takes them.
struct HoleEdgeSplit {
    PlanarFace before, after;
    std::vector<qngeom::EdgeChain> pieces;
    std::vector<std::shared_ptr<CoordHashMap>> points;
};

inline HoleEdgeSplit holeEdgeSplit() {
    HoleEdgeSplit s;
    s.before = PlanarFaceBuilder()
                   .loop(polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}))
                   .loop(polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}}))
                   .build();
    s.after = PlanarFaceBuilder()
                  .loop(polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}))
                  .loop(polygon({{1, 1}, {1.5, 1}, {2, 1}, {2, 2}, {1, 2}}))
                  .build();
    for (int e = 0; e < 4; ++e) s.pieces.push_back({{e, qngeom::Forward}});
    s.pieces.push_back({{4, qngeom::Forward}, {5, qngeom::Forward}});
    for (int e = 5; e < 8; ++e) s.pieces.push_back({{e + 1, qngeom::Forward}});
    s.points.resize(8);
    s.points[4] = std::make_shared<CoordHashMap>(1, 1e-9, 4, true, 1.0, 0.5);
    const double half = 0.5;
    s.points[4]->insert(&half, 0, true);
    return s;
}

// The loop of a face that holds edge e.
inline std::shared_ptr<qngeom::EdgeLoop> loopWithEdge(const Geom3Virtual& g, int e) {
    for (const auto& l : loopsOf(g))
        if (l->getItemIndex(e) != -1) return l;
    return nullptr;
}

// The edge point of the face's boundary at p (within 1e-9) on an item of loop, by the closed
// forms; (-1, -1) for none.
inline qngeom::EdgeArcPos edgePointAt(const PlanarFace& f, const qngeom::EdgeLoop& loop, DVec2 p) {
    for (const auto& [e, d] : loop.items()) {
        const EdgeForm& form = f.forms[static_cast<std::size_t>(e)];
        double s;
        if (!form.arc) {
            const DVec2 u = form.b - form.a;
            s = std::clamp(((p - form.a).x * u.x + (p - form.a).y * u.y) / u.norm(), 0.0, form.length());
        } else {
            double t = std::atan2(p.y - form.centre.y, p.x - form.centre.x) - form.t0;
            while (t < 0) t += 2 * kPi;
            while (t >= 2 * kPi) t -= 2 * kPi;
            s = form.r * t;
            if (s > form.length()) continue;
        }
        const DVec3 q = form.point(s);
        if (std::hypot(q.x - p.x, q.y - p.y) < 1e-9) return {e, s * loop.getItemLength(e) / form.length()};
    }
    return {};
}

// The rectangle [0, w] x [0, h].
inline PlanarFace rectangle(double w, double h) { return PlanarFaceBuilder().loop(polygon({{0, 0}, {w, 0}, {w, h}, {0, h}})).build(); }

// The triangle (0, 0), (d, 0.5), (0, 1): a pocket of two straight sides toward its tip.
inline PlanarFace wedge(double d) { return PlanarFaceBuilder().loop(polygon({{0, 0}, {d, 0.5}, {0, 1}})).build(); }

// A strip between two boundary stretches: interval1 from a1 to b1 on its loop, interval2 from
// a2 to b2 on its loop, each running toward b in the given direction (+1 with the loop).
struct StripEnds {
    std::shared_ptr<qngeom::EdgeLoop> loop1, loop2;
    qngeom::EdgeArcPos a1, b1, a2, b2;
    int dir1 = 1, dir2 = 1;
};

inline std::shared_ptr<qngeom::EdgeLoopInterval> intervalOf(qngeom::EdgeLoop& loop, const qngeom::EdgeArcPos& a,
                                                            const qngeom::EdgeArcPos& b, int dir) {
    if (dir == 1) return loop.makeInterval(a, b);
    auto i = loop.makeInterval(b, a);
    i->reverse();
    return i;
}

inline std::shared_ptr<qngeom::NarrowFaceRegionRegular> strip(const StripEnds& s) {
    return std::make_shared<qngeom::NarrowFaceRegionRegular>(intervalOf(*s.loop1, s.a1, s.b1, s.dir1),
                                                             intervalOf(*s.loop2, s.a2, s.b2, s.dir2));
}

// A list of up to n regions of the face of loops that share positions, intervals and sides at
// random: Regular strips (fresh straight sides, or sides taken from earlier regions or along
// a stretch), rings of whole loops and necks of single positions; some entries empty when
// withEmpty. Positions lie inside edges or at loop vertices.
inline std::shared_ptr<qngeom::NarrowFaceRegions> randomRegionGraph(int face,
                                                                    const std::vector<std::shared_ptr<qngeom::EdgeLoop>>& loops,
                                                                    int n, std::mt19937& rng, bool withEmpty = false) {
    using namespace qngeom;
    auto list = std::make_shared<NarrowFaceRegions>(face, loops);
    std::vector<std::vector<std::shared_ptr<EdgeLoopPosition>>> positions(loops.size());
    std::vector<std::vector<std::shared_ptr<EdgeLoopInterval>>> intervals(loops.size());
    std::vector<std::shared_ptr<NarrowBnd>> sides;
    auto pick = [&](int m) { return static_cast<int>(rng() % static_cast<unsigned>(m)); };
    // Only loops with items that have entries take part.
    const int usable = static_cast<int>(loops.size());
    auto position = [&](int l) -> std::shared_ptr<EdgeLoopPosition> {
        auto& pool = positions[static_cast<std::size_t>(l)];
        if (!pool.empty() && pick(3) != 0) return pool[static_cast<std::size_t>(pick(static_cast<int>(pool.size())))];
        EdgeLoop& loop = *loops[static_cast<std::size_t>(l)];
        std::shared_ptr<EdgeLoopPosition> p;
        if (pick(4) == 0) {
            p = std::make_shared<EdgeLoopPositionVtx>(loops[static_cast<std::size_t>(l)], pick(loop.size()));
        } else {
            for (int tries = 0; tries < 100 && !p; ++tries) {
                const EdgeArcPos q = loop.getEdgeArc(loop.getLength() * std::uniform_real_distribution<double>(0, 1)(rng));
                if (loop.getItemIndex(q.edge) != -1) p = loop.makePosition(q);
            }
            if (!p) p = std::make_shared<EdgeLoopPositionVtx>(loops[static_cast<std::size_t>(l)], 0);
        }
        pool.push_back(p);
        return p;
    };
    auto interval = [&](int l, bool whole) -> std::shared_ptr<EdgeLoopInterval> {
        auto& pool = intervals[static_cast<std::size_t>(l)];
        if (!whole && !pool.empty() && pick(3) == 0) {
            const auto& i = pool[static_cast<std::size_t>(pick(static_cast<int>(pool.size())))];
            if (i->end()) return i;
        }
        auto i = whole ? std::make_shared<EdgeLoopInterval>(position(l))
                       : std::make_shared<EdgeLoopInterval>(position(l), position(l));
        if (pick(2) == 0) i->reverse();
        pool.push_back(i);
        return i;
    };
    for (int k = 0; k < n; ++k) {
        const int l1 = pick(usable), l2 = pick(usable);
        const int kind = pick(10);
        std::shared_ptr<NarrowFaceRegion> r;
        if (kind == 0) {
            auto side = std::make_shared<NarrowBndPair>(position(l1), position(l2));
            r = std::make_shared<NarrowFaceRegionAnnulus>(interval(l1, true), interval(l2, true), side);
            sides.push_back(side);
        } else if (kind == 1) {
            auto p = position(l1), q = position(l2);
            std::shared_ptr<NarrowBnd> side = std::make_shared<NarrowBndPair>(p, q);
            r = std::make_shared<NarrowFaceRegionEdge>(std::make_shared<EdgeLoopInterval>(p, p),
                                                       std::make_shared<EdgeLoopInterval>(q, q), side);
            sides.push_back(side);
        } else if (kind <= 5 || sides.size() < 2) {
            auto reg = std::make_shared<NarrowFaceRegionRegular>(interval(l1, false), interval(l2, false));
            sides.push_back(reg->side1());
            sides.push_back(reg->side2());
            r = reg;
        } else {
            std::shared_ptr<NarrowBnd> s1 = sides[static_cast<std::size_t>(pick(static_cast<int>(sides.size())))];
            std::shared_ptr<NarrowBnd> s2;
            const int how = pick(3);
            if (how == 0)
                s2 = std::make_shared<NarrowBndLoopInterval>(interval(l1, false));
            else if (how == 1)
                s2 = std::make_shared<NarrowBndEdgeList>(std::vector<std::pair<int, int>>{{pick(8), 1}, {pick(8), -1}});
            else
                s2 = sides[static_cast<std::size_t>(pick(static_cast<int>(sides.size())))];
            sides.push_back(s2);
            r = std::make_shared<NarrowFaceRegionRegular>(interval(l1, false), interval(l2, false), s1, s2);
        }
        list->addRegion(r);
    }
    if (withEmpty)
        for (int k = 0; k < n / 10; ++k) list->removeRegion(pick(n));
    return list;
}

// --- narrow detection fixtures ---

// A render of a face's boundary built by hand: render point v is geometry vertex v, each edge
// sampled at chosen arc lengths by the geometry's own edgeEvalArcLenPar, so points and arc
// lengths are exact. The carrier holds only the vertex numbers; points holds the coordinates.
struct SampledRender {
    std::shared_ptr<qndatacarrier::RenderDraw3D> render;
    std::vector<DVec3> points;
    std::vector<std::vector<double>> arcLengths;
};

// Samples every edge at the arc lengths that cuts(e, length) gives (strictly inside
// (0, length), ascending); the edge's end is added.
template <class Cuts> SampledRender sampleRender(const Geom3Virtual& g, Cuts&& cuts) {
    SampledRender out;
    const std::shared_ptr<qngeom::DomAdj> adj = g.getDomAdj();
    const qngeom::AdjList& edgVtx = adj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    const int nv = g.getNumVtx(), ne = g.getNumEdg();
    out.points.assign(static_cast<std::size_t>(nv), DVec3(0, 0, 0));
    std::vector<int> startOf(static_cast<std::size_t>(ne), -1), endOf(static_cast<std::size_t>(ne), -1);
    for (int e = 0; e < ne; ++e) {
        const double len = g.getEdgePolygon(e, false)->getTotArcLen();
        for (const auto& [v, value] : edgVtx[static_cast<std::size_t>(e)]) {
            if (value == 1 || value == 2) startOf[static_cast<std::size_t>(e)] = v;
            if (value == -1 || value == 2) endOf[static_cast<std::size_t>(e)] = v;
            DVec3 p;
            g.edgeEvalArcLenPar0(e, value == -1 ? len : 0.0, p);
            out.points[static_cast<std::size_t>(v)] = p;
        }
    }
    out.render = std::make_shared<qndatacarrier::RenderDraw3D>();
    out.render->allocate(0, 0, ne, nv);
    for (int v = 0; v < nv; ++v) out.render->pointVertexNumbers.push_back(v);
    for (int e = 0; e < ne; ++e) {
        const double len = g.getEdgePolygon(e, false)->getTotArcLen();
        std::vector<int> line;
        std::vector<double> arcsOut;
        auto addPoint = [&](double s) {
            DVec3 p;
            g.edgeEvalArcLenPar0(e, s, p);
            out.points.push_back(p);
            line.push_back(static_cast<int>(out.points.size() - 1));
        };
        const int vs = startOf[static_cast<std::size_t>(e)], ve = endOf[static_cast<std::size_t>(e)];
        if (vs >= 0) line.push_back(vs); else addPoint(0.0);
        for (double s : cuts(e, len)) {
            addPoint(s);
            arcsOut.push_back(s);
        }
        if (ve >= 0) line.push_back(ve); else line.push_back(line.front());
        arcsOut.push_back(len);
        out.render->curveVertexNumbers.push_back(std::move(line));
        out.arcLengths.push_back(std::move(arcsOut));
    }
    return out;
}

// Every edge sampled evenly, its pieces at most spacing long.
inline SampledRender sampleRender(const Geom3Virtual& g, double spacing) {
    return sampleRender(g, [spacing](int, double len) {
        const int n = std::max(1, static_cast<int>(std::ceil(len / spacing - 1e-9)));
        std::vector<double> cuts;
        for (int k = 1; k < n; ++k) cuts.push_back(len * k / n);
        return cuts;
    });
}

// Every edge sampled at random spacings between 0.5 and 1.5 times spacing.
inline SampledRender sampleRenderRandom(const Geom3Virtual& g, double spacing, std::mt19937& rng) {
    std::uniform_real_distribution<double> step(0.5 * spacing, 1.5 * spacing);
    return sampleRender(g, [&](int, double len) {
        std::vector<double> cuts;
        for (double s = step(rng); s < len - 0.25 * spacing; s += step(rng)) cuts.push_back(s);
        return cuts;
    });
}

// The kernel's own render of the face's part at level (0 or 13), curves only: points from
// getAllVertices, the arc lengths of polyline points 1 to n - 1 by projection onto the edge
// polygons, the last one each polygon's total length.
inline SampledRender kernelRender(const PlanarFace& f, int level) {
    SampledRender out;
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    f.real->generateRenderDrawGeom(rd, true, {{}, {}, {}}, level);
    out.points = rd->getAllVertices();
    for (int e = 0; e < static_cast<int>(rd->curveVertexNumbers.size()); ++e) {
        const auto& line = rd->curveVertexNumbers[static_cast<std::size_t>(e)];
        const std::shared_ptr<EdgePolygon>& poly = f.geom->getEdgePolygon(e, false);
        std::vector<double> arcsOut;
        for (std::size_t k = 1; k + 1 < line.size(); ++k) {
            double s, d;
            poly->edgeProject(1, &out.points[static_cast<std::size_t>(line[k])], &s, &d, f.geom->getAbsTol());
            arcsOut.push_back(s);
        }
        if (line.size() > 1) arcsOut.push_back(poly->getTotArcLen());
        out.arcLengths.push_back(std::move(arcsOut));
    }
    out.render = std::make_shared<qndatacarrier::RenderDraw3D>();
    out.render->pointVertexNumbers = rd->pointVertexNumbers;
    out.render->curveVertexNumbers = rd->curveVertexNumbers;
    return out;
}

// The strip [0, length] x [0, a]: edges 0 and 2 are the long sides.
inline PlanarFace stripFace(double a, double length) { return rectangle(length, a); }

// A plate [0, 4 l + 4] x [0, 2] with a tongue of width a and length l on its top edge,
// x in [2 l + 2 - a / 2, 2 l + 2 + a / 2]: edges 3, 4, 5 run up its right side, across its tip
// and down its left side; the mouth corners are vertices 3 and 6.
inline PlanarFace tongue(double a, double l) {
    const double W = 4 * l + 4, x0 = W / 2 - a / 2;
    return PlanarFaceBuilder()
        .loop(polygon({{0, 0}, {W, 0}, {W, 2}, {x0 + a, 2}, {x0 + a, 2 + l}, {x0, 2 + l}, {x0, 2}, {0, 2}}))
        .build();
}

// The rectangle [0, 4] x [-2, 2] with two V-notches of half angle 30 degrees from its bottom
// and top edges whose tips (vertices 2 and 7) face each other at (2, -g / 2) and (2, g / 2).
inline PlanarFace neck(double g) {
    const double b = (2 - g / 2) * std::tan(kPi / 6);
    return PlanarFaceBuilder()
        .loop(polygon({{0, -2}, {2 - b, -2}, {2, -g / 2}, {2 + b, -2}, {4, -2}, {4, 2}, {2 + b, 2}, {2, g / 2},
                       {2 - b, 2}, {0, 2}}))
        .build();
}

// The rectangle [0, 2 + length] x [-2, 2] with two rectangular notches leaving a corridor of
// width c between x = 1 and x = 1 + length: edges 2 and 8 are its bottom and top sides.
inline PlanarFace corridor(double c, double length) {
    const double x1 = 1 + length, W = 2 + length;
    return PlanarFaceBuilder()
        .loop(polygon({{0, -2}, {1, -2}, {1, -c / 2}, {x1, -c / 2}, {x1, -2}, {W, -2}, {W, 2}, {x1, 2}, {x1, c / 2},
                       {1, c / 2}, {1, 2}, {0, 2}}))
        .build();
}

// The annular sector between the arcs of radius r and r + a about 0 from angle 0 to phi:
// edge 0 radial at angle 0, edge 1 the outer arc, edge 2 radial at phi, edge 3 the inner arc.
inline PlanarFace annularSector(double r, double a, double phi) {
    const DVec2 e(std::cos(phi), std::sin(phi));
    return PlanarFaceBuilder()
        .loop({{{r, 0}, std::nullopt}, {{r + a, 0}, DVec2(0, 0)}, {e * (r + a), std::nullopt},
               {e * r, DVec2(0, 0), true}})
        .build();
}

// The ring between the circles of radius 2 and 1 about 0 with a third loop, a square hole of
// side 0.2 about (0, 1.5) inside the band.
inline PlanarFace ringWithThirdLoop() {
    return PlanarFaceBuilder()
        .loop(arcs({0, 0}, 2, 4))
        .loop(arcs({0, 0}, 1, 4))
        .loop(polygon({{-0.1, 1.4}, {0.1, 1.4}, {0.1, 1.6}, {-0.1, 1.6}}))
        .build();
}

// Two unit squares meeting at the corner (1, 1) in one loop: the boundary touches itself at
// vertex 2, which four edge ends use.
inline PlanarFace touchingFace() {
    return PlanarFaceBuilder().loop(polygon({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}})).build();
}

// A serpentine channel of width a: m legs of height h at pitch 2 a, joined alternately at
// the top and the bottom, 4 m straight edges (m = 10 gives 40).
inline PlanarFace serpentine(int m = 10, double a = 1.0, double h = 10.0) {
    std::vector<DVec2> p{{0, 0}};
    for (int i = 0; i + 1 < m; ++i)
        if (i % 2 == 0) {
            const double x = 2 * a * i;
            p.insert(p.end(), {{x + a, 0}, {x + a, h - a}, {x + 2 * a, h - a}, {x + 2 * a, 0}});
        }
    const double xr = 2 * a * (m - 1) + a;
    p.insert(p.end(), {{xr, 0}, {xr, h}});
    for (int i = m - 2; i >= 0; --i)
        if (i % 2 == 1) {
            const double x = 2 * a * i;
            p.insert(p.end(), {{x + 2 * a, h}, {x + 2 * a, a}, {x + a, a}, {x + a, h}});
        }
    p.push_back({0, h});
    return PlanarFaceBuilder().loop(polygon(p)).build();
}

// A star-shaped polygon about 0 of n vertices at random angles and radii in [1, 2].
inline PlanarFace randomStar(int n, std::mt19937& rng) {
    std::uniform_real_distribution<double> radius(1.0, 2.0), jitter(-0.3, 0.3);
    std::vector<DVec2> p;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * kPi * (k + 0.5 + jitter(rng)) / n;
        const double r = radius(rng);
        p.emplace_back(r * std::cos(t), r * std::sin(t));
    }
    return PlanarFaceBuilder().loop(polygon(p)).build();
}

// The narrow point-pair search without a spatial index, for comparisons: every query tests
// every segment of the face's boundary, in order of squared distance, ties by segment number,
// with the radius rules and tests of the finder. Planar faces only (normal from the first
// vertex of the face).
class BruteForcePairs {
public:
    BruteForcePairs(const Geom3Virtual& g, const qndatacarrier::RenderDrawGeom3D& render,
                    const std::vector<DVec3>& points, int face, double w,
                    const std::vector<std::vector<double>>& arcs)
        : g_(g), pts_(points), arcs_(arcs), w_(w) {
        const std::shared_ptr<qngeom::DomAdj> adj = g.getDomAdj();
        const auto& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
        const auto& edgVtx = adj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
        const auto& facVtx = adj->getAdjForDimPair(2, 0, qngeom::MergeVoids);
        g.getFacNormalInVtx(face, facVtx[static_cast<std::size_t>(face)].begin()->first, normal_);
        tol_ = g.getAbsTol();
        for (const auto& [e, value] : facEdg[static_cast<std::size_t>(face)]) {
            if (value == 2) continue;
            if (edgVtx[static_cast<std::size_t>(e)].size() == 0) return;
        }
        std::vector<int> edges;
        for (const auto& item : facEdg[static_cast<std::size_t>(face)]) {
            const int e = item.first, value = item.second;
            if (value == 2 || orient_.count(e)) continue;
            orient_[e] = value == 1 ? 1 : -1;
            edges.push_back(e);
            line_[e] = &render.curveVertexNumbers[static_cast<std::size_t>(e)];
            for (const auto& end : edgVtx[static_cast<std::size_t>(e)]) {
                const int v = end.first, s = end.second;
                auto add = [&](int sign) {
                    if (!recordOf_.count(v)) recordOf_[v] = static_cast<int>(records_.size()), records_.push_back({v, {}});
                    auto& ends = records_[static_cast<std::size_t>(recordOf_[v])].second;
                    if (std::find(ends.begin(), ends.end(), std::make_pair(e, sign)) == ends.end()) ends.push_back({e, sign});
                };
                if (s == 2) add(1), add(-1);
                else add(s == 1 ? 1 : -1);
                (s == -1 ? end_ : start_)[e] = v;
                if (s == 2) end_[e] = v;
            }
        }
        for (int e : edges) {
            const auto& pl = *line_[e];
            for (int k = 0; k + 1 < static_cast<int>(pl.size()); ++k) segs_.push_back({e, k});
            for (int k = 0; k < static_cast<int>(pl.size()); ++k) uses_[pl[static_cast<std::size_t>(k)]].push_back({e, k});
        }
        for (const auto& [p, u] : uses_) width_[p] = w;
        const std::vector<int>& vp = render.pointVertexNumbers;
        bool stopped = false;
        for (int r = 0; r < static_cast<int>(records_.size()) && !stopped; ++r) {
            const int v = records_[static_cast<std::size_t>(r)].first, pV = vp[static_cast<std::size_t>(v)];
            const std::size_t n = uses_[pV].size();
            if (n == 4) continue;
            if (n != 2) { stopped = true; break; }
            double P = w;
            for (int seg : near(pV, 1.5 * w)) {
                const int e = segs_[static_cast<std::size_t>(seg)].first, k = segs_[static_cast<std::size_t>(seg)].second;
                const auto& pl = *line_[e];
                if (pl[static_cast<std::size_t>(k)] == pV || pl[static_cast<std::size_t>(k) + 1] == pV) continue;
                bool stop = false;
                auto corner = [&](int other, int op) {
                    if (tested_.count({v, other})) return;
                    const double d2 = (pts_[static_cast<std::size_t>(pV)] - pts_[static_cast<std::size_t>(op)]).norm2();
                    if (d2 > w * w) return;
                    tested_.insert({v, other});
                    const std::size_t before = pairs_.size();
                    if (corners(r, recordOf_[other], pV, op, d2) || pairs_.size() == before) return;
                    P = std::min(P, std::sqrt(d2));
                    for (std::size_t i = before; i < pairs_.size(); ++i)
                        if (pairs_[i].first.edge == e || pairs_[i].second.edge == e) stop = true;
                };
                if (k == 0) corner(start_[e], pl.front());
                if (k + 2 == static_cast<int>(pl.size())) corner(end_[e], pl.back());
                if (stop) break;
                const std::size_t before = pairs_.size();
                if (!pointSegment(seg, pV)) {
                    if (pairs_.size() == before + 1) P = std::min(P, std::sqrt(pairs_.back().dist2));
                    break;
                }
            }
            width_[pV] = std::min(width_[pV], P);
        }
        if (stopped) return;
        const double widest = 1.25 * w;
        for (int e : edges) {
            const auto& pl = *line_[e];
            const int K = static_cast<int>(pl.size());
            for (int s = 1; s <= K - 2; ++s) {
                const int j = s % 2 ? (s + 1) / 2 : K - 1 - s / 2, nb = s % 2 ? j - 1 : j + 1;
                const int p = pl[static_cast<std::size_t>(j)];
                double P = width_[pl[static_cast<std::size_t>(nb)]];
                if (P > widest) continue;
                if (!(P > 0)) P = tol_ > 0 ? std::min(tol_, widest) : widest;
                for (;;) {
                    bool found = false;
                    for (int seg : near(p, 1.5 * P)) {
                        const auto [e2, k2] = segs_[static_cast<std::size_t>(seg)];
                        const auto& pl2 = *line_[e2];
                        if (pl2[static_cast<std::size_t>(k2)] == p || pl2[static_cast<std::size_t>(k2) + 1] == p) continue;
                        const std::size_t before = pairs_.size();
                        if (pointSegment(seg, p)) continue;
                        if (pairs_.size() == before + 1) width_[p] = std::sqrt(pairs_.back().dist2), found = true;
                        break;
                    }
                    if (found || P == widest) break;
                    P = std::min(widest, 2 * P);
                }
            }
        }
        std::sort(pairs_.begin(), pairs_.end());
        pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
    }

    const std::vector<qngeom::NarrowPointPair>& pairs() const { return pairs_; }

private:
    static DVec3 unitOf(const DVec3& v) { return v * (1.0 / v.norm()); }
    const DVec3& P(int i) const { return pts_[static_cast<std::size_t>(i)]; }
    double arcAt(int e, int j) const { return j == 0 ? 0.0 : arcs_[static_cast<std::size_t>(e)][static_cast<std::size_t>(j - 1)]; }
    double total(int e) const {
        const auto& a = arcs_[static_cast<std::size_t>(e)];
        return a.empty() ? g_.getEdgePolygon(e, false)->getTotArcLen() : a.back();
    }
    DVec3 tangent(int e, double s) const {
        DVec3 x, t;
        g_.getEdgePolygon(e, false)->edgeChainEval(1, &s, 1, &x, &t, nullptr, nullptr);
        return unitOf(t);
    }
    // Segments closer than x to point p: every one of them, ordered by (distance, number).
    std::vector<int> near(int p, double x) const {
        std::vector<std::pair<double, int>> found;
        for (int i = 0; i < static_cast<int>(segs_.size()); ++i) {
            const auto [e, k] = segs_[static_cast<std::size_t>(i)];
            const auto& pl = *line_.at(e);
            const DVec3 a = P(pl[static_cast<std::size_t>(k)]), b = P(pl[static_cast<std::size_t>(k) + 1]);
            const DVec3 d = b - a;
            const double len2 = d.norm2();
            const double t = len2 > 0 ? std::clamp(qnvec::dot(P(p) - a, d) / len2, 0.0, 1.0) : 0.0;
            const double d2 = (P(p) - (a + d * t)).norm2();
            if (d2 < x * x) found.emplace_back(d2, i);
        }
        std::sort(found.begin(), found.end());
        std::vector<int> out;
        for (const auto& f : found) out.push_back(f.second);
        return out;
    }
    bool across(const DVec3& p1, const DVec3& p2, const DVec3& t1, const DVec3& t2, int mode) const {
        if (std::fabs(qnvec::dot(normal_, t2)) > 0.9) return false;
        const DVec3 b1 = unitOf(qnvec::cross(normal_, t1)), b2 = unitOf(qnvec::cross(normal_, t2));
        const DVec3 d = unitOf(p2 - p1);
        const double v = mode == 1 ? 0.8 : 0.5;
        return qnvec::dot(d, b1) >= v && -qnvec::dot(d, b2) >= v;
    }
    DVec3 segDir(int e, int j) const {
        const auto& pl = *line_.at(e);
        const int j0 = j == 0 ? 0 : j - 1;
        return unitOf(P(pl[static_cast<std::size_t>(j0) + 1]) - P(pl[static_cast<std::size_t>(j0)])) * double(orient_.at(e));
    }
    bool pointSegment(int seg, int q) {
        const auto [e, k] = segs_[static_cast<std::size_t>(seg)];
        const auto& pl = *line_.at(e);
        const DVec3 A = P(pl[static_cast<std::size_t>(k)]), B = P(pl[static_cast<std::size_t>(k) + 1]);
        const double chord = (B - A).norm();
        if (!(chord > 0)) return true;
        const DVec3 u = (B - A) * (orient_.at(e) / chord);
        const auto& uses = uses_.at(q);
        int taken = -1;
        double score = 0;
        for (int i = 0; i < static_cast<int>(uses.size()); ++i) {
            const double g = -qnvec::dot(u, segDir(uses[static_cast<std::size_t>(i)].first, uses[static_cast<std::size_t>(i)].second));
            if (g >= 0.1 && (taken < 0 || g >= score)) taken = i, score = g;
        }
        if (taken < 0 && uses.size() == 1) taken = 0, score = std::max(0.1, -qnvec::dot(u, segDir(uses[0].first, uses[0].second)));
        if (taken < 0) return true;
        const auto [h, j] = uses[static_cast<std::size_t>(taken)];
        const bool atV = j == 0 || j + 1 == static_cast<int>(line_.at(h)->size());
        if (!atV && score < 0.65) return true;
        const double arcQ = arcAt(h, j), c = arcAt(e, k);
        const double L = std::min(chord, total(e) - c);
        if (!(L > 0)) return true;
        const DVec3 d = (B - A) * (1.0 / L);
        double s = qnvec::dot(P(q) - A, d);
        bool footV = false;
        if (!(s > 0)) s = 0, footV = k == 0;
        else if (s >= L) s = L, footV = k + 2 == static_cast<int>(pl.size());
        if (atV && footV) return false;
        const DVec3 X = A + d * s;
        if ((P(q) - X).norm2() > 4 * w_ * w_) return false;
        DVec3 F;
        double t;
        const auto& poly = g_.getEdgePolygon(e, false);
        if (s == L) F = B, t = arcAt(e, k + 1);
        else if (s == 0) F = A, t = c;
        else {
            double dist;
            poly->edgeChainProject(1, &X, c + s, &t, &dist, tol_);
            poly->edgeChainEval(1, &t, 0, &F, nullptr, nullptr, nullptr);
        }
        const double d2 = (P(q) - F).norm2();
        if (d2 > 1.5625 * w_ * w_) return false;
        const DVec3 t2 = tangent(e, c + s) * double(orient_.at(e));
        DVec3 t1;
        if (atV) {
            const DVec3 t0 = segDir(uses[0].first, uses[0].second), t1b = segDir(uses[1].first, uses[1].second);
            const double a0 = -qnvec::dot(t0, t2), a1 = -qnvec::dot(t1b, t2);
            t1 = std::max(a0, a1) < 0.7 ? unitOf(t0 + t1b) : (a1 < a0 ? t0 : t1b);
        } else {
            t1 = tangent(h, arcQ) * double(orient_.at(h));
        }
        if (!across(P(q), F, t1, t2, 2)) return true;
        pairs_.emplace_back(qngeom::EdgeArcPos{h, arcQ}, qngeom::EdgeArcPos{e, t}, d2, atV || footV ? 1 : 2);
        return false;
    }
    bool corners(int ra, int rb, int pa, int pb, double d2) {
        const auto& A = records_[static_cast<std::size_t>(ra)].second;
        const auto& B = records_[static_cast<std::size_t>(rb)].second;
        if (A.size() != 2 || B.size() != 2) return false;
        struct C { int in, out; double inArc, outArc; DVec3 back, out_; bool reflex; };
        auto make = [&](const std::vector<std::pair<int, int>>& ends, int p) {
            const int iIn = orient_.at(ends[0].first) * ends[0].second == -1 ? 0 : 1;
            C c{};
            for (int i = 0; i < 2; ++i) {
                const auto [e, sign] = ends[static_cast<std::size_t>(i)];
                const double arc = sign == 1 ? 0.0 : total(e);
                const DVec3 t = tangent(e, arc) * double(sign);
                (i == iIn ? c.in : c.out) = e;
                (i == iIn ? c.inArc : c.outArc) = arc;
                (i == iIn ? c.back : c.out_) = t;
            }
            if (qnvec::dot(c.back, c.out_) > 0.998)
                for (int i = 0; i < 2; ++i) {
                    const auto [e, sign] = ends[static_cast<std::size_t>(i)];
                    const auto& pl = *line_.at(e);
                    const DVec3 t = unitOf(P(sign == 1 ? pl[1] : pl[pl.size() - 2]) - P(p));
                    (i == iIn ? c.back : c.out_) = t;
                }
            c.reflex = qnvec::dot(c.back, c.out_) > -0.99 && qnvec::dot(qnvec::cross(c.out_, c.back), normal_) < 0;
            return c;
        };
        const C a = make(A, pa), b = make(B, pb);
        const DVec3 &pA = P(pa), &pB = P(pb);
        bool added = false;
        const double x1 = qnvec::dot(b.out_, a.back), x2 = qnvec::dot(b.back, a.out_);
        if (x1 > 0.1 && across(pA, pB, -a.back, b.out_, 0))
            pairs_.emplace_back(qngeom::EdgeArcPos{a.in, a.inArc}, qngeom::EdgeArcPos{b.out, b.outArc}, d2, 0), added = true;
        if (x2 > 0.1 && across(pA, pB, a.out_, -b.back, 0))
            pairs_.emplace_back(qngeom::EdgeArcPos{a.out, a.outArc}, qngeom::EdgeArcPos{b.in, b.inArc}, d2, 0), added = true;
        if (!(x1 > 0) && !(x2 > 0) && (a.reflex || b.reflex)) {
            if (!across(pA, pB, unitOf(a.out_ - a.back), unitOf(b.out_ - b.back), 1)) return true;
            pairs_.emplace_back(qngeom::EdgeArcPos{a.in, a.inArc}, qngeom::EdgeArcPos{b.out, b.outArc}, d2, 0);
            return false;
        }
        return !added;
    }

    const Geom3Virtual& g_;
    const std::vector<DVec3>& pts_;
    const std::vector<std::vector<double>>& arcs_;
    double w_, tol_ = 0;
    DVec3 normal_;
    std::map<int, int> orient_, start_, end_, recordOf_;
    std::map<int, const std::vector<int>*> line_;
    std::vector<std::pair<int, std::vector<std::pair<int, int>>>> records_;
    std::vector<std::pair<int, int>> segs_;
    std::map<int, std::vector<std::pair<int, int>>> uses_;
    std::map<int, double> width_;
    std::set<std::pair<int, int>> tested_;
    std::vector<qngeom::NarrowPointPair> pairs_;
};

// --- detector fixtures ---

// A solid under an identity Geom3Virtual with its edge polygons computed.
struct Solid {
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> geom;
};

inline Solid solidOf(const Part3Table& t) {
    initKernel();
    Solid s;
    s.real = std::make_shared<qntavrel::Tavrel3Part>(t);
    s.geom = identityGeom(s.real);
    return s;
}

// A polyhedron of one domain from its vertices and its faces, each a vertex cycle
// counter-clockwise about the outward normal: straight edges made on first use, planar faces
// with the domain below.
inline Part3Table polyhedron(const std::vector<DVec3>& points, const std::vector<std::vector<int>>& faces) {
    Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    for (const DVec3& q : points) {
        Part3Table::Vertex v;
        v.point = q;
        t.vertices.push_back(v);
    }
    std::vector<std::pair<int, int>> ends;
    auto edgeOf = [&](int a, int b) -> std::pair<int, int> {
        for (std::size_t k = 0; k < ends.size(); ++k) {
            if (ends[k] == std::make_pair(a, b)) return {static_cast<int>(k), 1};
            if (ends[k] == std::make_pair(b, a)) return {static_cast<int>(k), -1};
        }
        Part3Table::Edge e;
        e.start = a;
        e.end = b;
        const DVec3 d = points[static_cast<std::size_t>(b)] - points[static_cast<std::size_t>(a)];
        e.curve = std::make_shared<qntavrel::TavrelLine3>(points[static_cast<std::size_t>(a)], d * (1.0 / d.norm()), 0.0,
                                                          d.norm());
        e.t0 = 0;
        e.t1 = d.norm();
        t.edges.push_back(e);
        ends.emplace_back(a, b);
        return {static_cast<int>(ends.size() - 1), 1};
    };
    for (const auto& cycle : faces) {
        Part3Table::Face f;
        DVec3 n;
        for (std::size_t k = 0; k < cycle.size(); ++k) {
            const DVec3& a = points[static_cast<std::size_t>(cycle[k])];
            const DVec3& b = points[static_cast<std::size_t>(cycle[(k + 1) % cycle.size()])];
            n += cross(a, b);
        }
        n.normalize();
        const DVec3 origin = points[static_cast<std::size_t>(cycle[0])];
        DVec3 du = points[static_cast<std::size_t>(cycle[1])] - origin;
        du.normalize();
        const DVec3 dv = cross(n, du);
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (std::size_t k = 0; k < cycle.size(); ++k) {
            const DVec3 r = points[static_cast<std::size_t>(cycle[k])] - origin;
            const double uv[2] = {dot(r, du), dot(r, dv)};
            for (int c = 0; c < 2; ++c) {
                lo[c] = std::min(lo[c], uv[c]);
                hi[c] = std::max(hi[c], uv[c]);
            }
            f.vertexParams.push_back({cycle[k], uv[0], uv[1]});
            f.edges.push_back(edgeOf(cycle[k], cycle[(k + 1) % cycle.size()]));
        }
        f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, du, dv, lo[0], hi[0], lo[1], hi[1]);
        f.parBox = {lo[0], hi[0], lo[1], hi[1]};
        f.down = 1;
        t.faces.push_back(f);
    }
    return t;
}

// The prism over the polygon yz (counter-clockwise in the (y, z) plane) from x = 0 to length:
// vertices k at x = 0 and n + k at x = length; faces: the cap at x = 0, the cap at x =
// length, then one side per polygon edge k (from point k to k + 1), face 2 + k.
inline Part3Table prismAlongX(const std::vector<DVec2>& yz, double length) {
    const int n = static_cast<int>(yz.size());
    std::vector<DVec3> p;
    for (double x : {0.0, length})
        for (const DVec2& q : yz) p.emplace_back(x, q.x, q.y);
    std::vector<std::vector<int>> faces;
    std::vector<int> cap0, cap1;
    for (int k = 0; k < n; ++k) {
        cap0.push_back(n - 1 - k);
        cap1.push_back(n + k);
    }
    faces.push_back(cap0);
    faces.push_back(cap1);
    for (int k = 0; k < n; ++k) faces.push_back({k, (k + 1) % n, n + (k + 1) % n, n + k});
    return polyhedron(p, faces);
}

// A fin of length 10 whose top face (face 4) is the strip [0, 10] x [0, a] at z = h; its long
// sides descend from the edges y = 0 and y = a with outward normals at angles phi0 and phi1
// (degrees) from the top's normal +z: the thin-domain angles of the top. Vertices 3 and 2 are
// the top's corners (0, 0, h) and (0, a, h), 7 and 6 those at x = 10.
inline Part3Table fin(double a, double h, double phi0, double phi1) {
    const double c0 = std::cos(phi0 * kPi / 180) / std::sin(phi0 * kPi / 180);
    const double c1 = std::cos(phi1 * kPi / 180) / std::sin(phi1 * kPi / 180);
    return prismAlongX({{-h * c0, 0}, {a + h * c1, 0}, {a, h}, {0, h}}, 10.0);
}

// The edge of g between vertices a and b, -1 for none.
inline int edgeBetween(const Geom3Virtual& g, int a, int b) {
    const auto& ev = g.getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    for (std::size_t e = 0; e < ev.size(); ++e) {
        bool hasA = false, hasB = false;
        for (const auto& [v, val] : ev[e]) {
            hasA = hasA || v == a;
            hasB = hasB || v == b;
        }
        if (hasA && hasB) return static_cast<int>(e);
    }
    return -1;
}

// A strip region on face whose interval1 runs along the edge from vertex a0 toward a1 and
// whose interval2 along the edge from b0 toward b1 (a0 facing b0), each over the fractions t0
// to t1 of its edge, on the face's loop with both edges.
inline std::shared_ptr<qngeom::NarrowFaceRegionRegular> edgeStrip(const Geom3Virtual& g, int face, int a0, int a1, int b0,
                                                                  int b1, double t0 = 0.0, double t1 = 1.0) {
    using namespace qngeom;
    const int ea = edgeBetween(g, a0, a1), eb = edgeBetween(g, b0, b1);
    std::shared_ptr<EdgeLoop> loop;
    const auto chains = g.getDomAdj()->getEdgeLoops(face, false);
    for (std::size_t i = 0; i < chains.size() && !loop; ++i) {
        auto l = std::make_shared<EdgeLoop>(g, face, static_cast<int>(i), chains[i]);
        if (l->getItemIndex(ea) != -1) loop = l;
    }
    const auto& ev = g.getDomAdj()->getAdjForDimPair(1, 0, MergeVoids);
    // +1 when v is the start of e.
    auto startsAt = [&](int e, int v) {
        for (const auto& [w, val] : ev[static_cast<std::size_t>(e)])
            if (w == v) return val == 1 ? 1 : -1;
        return 0;
    };
    auto stretch = [&](int e, int v0) {
        const int along = startsAt(e, v0);
        const double len = loop->getItemLength(e);
        const EdgeArcPos p{e, along == 1 ? t0 * len : (1 - t0) * len}, q{e, along == 1 ? t1 * len : (1 - t1) * len};
        if (loop->items()[static_cast<std::size_t>(loop->getItemIndex(e))].second == along) return loop->makeInterval(p, q);
        auto i = loop->makeInterval(q, p);
        i->reverse();
        return i;
    };
    auto i1 = stretch(ea, a0);
    auto i2 = stretch(eb, b0);
    if (i1->direction() != 1) {
        i1->reverse();
        i2->reverse();
    }
    return std::make_shared<NarrowFaceRegionRegular>(i1, i2);
}

// Three triangles meeting at the origin in one loop: six edge ends at vertex 0, where the
// edge loops answer "Unsupported_topology_at_vertex".
inline PlanarFace propellerFace() {
    return PlanarFaceBuilder()
        .loop(polygon({{0, 0}, {2, 0}, {2, 1}, {0, 0}, {-1, 2}, {-2, 1}, {0, 0}, {-1, -2}, {1, -2}}))
        .build();
}

// The canonical text of a face's region list, one line per region: kind (R, A, E), the loop
// numbers of the two intervals, each interval as start..end with its direction (positions as
// vN for the vertex entity N or eN@ARC for an edge point, "whole" for a whole-loop interval)
// and the kinds of the sides (P straight, L along the loop, E edge list). Empty for none.
inline std::string positionText(const qngeom::EdgeLoopPosition* p) {
    if (!p) return "whole";
    char buf[64];
    if (p->getVertex() != -1) {
        std::snprintf(buf, sizeof buf, "v%d", p->getVertex());
    } else {
        const qngeom::EdgeArcPos a = p->getEdgeArc();
        std::snprintf(buf, sizeof buf, "e%d@%.6f", a.edge, a.arc);
    }
    return buf;
}

inline std::string intervalText(const qngeom::EdgeLoopInterval& i) {
    return "L" + std::to_string(i.loop()->loopNumber()) + "[" + positionText(i.start().get()) + ".." +
           positionText(i.end().get()) + (i.direction() == 1 ? " +" : " -") + "]";
}

inline std::string regionText(const std::shared_ptr<qngeom::NarrowFaceRegions>& list) {
    if (!list) return "";
    std::string out;
    const char kinds[] = {'R', 'A', 'E'};
    const char sides[] = {'P', 'L', 'E'};
    for (const auto& r : list->regions()) {
        if (!r) continue;
        out += kinds[r->getKind()];
        out += " " + intervalText(*r->interval1()) + " " + intervalText(*r->interval2()) + " ";
        out += sides[r->getFirstBnd()->getKind()];
        out += sides[r->getSecondBnd()->getKind()];
        out += "\n";
    }
    return out;
}

// --- face-collapse planning, component and partition fixtures ---

// One side of a sheet face: from the previous vertex to vertex to, straight or an arc about
// centre (counter-clockwise unless clockwise). Sides between the same two vertices share one
// edge when their tags and kinds agree; another tag makes a second edge between them. A new
// straight edge runs along the side, or against it with flip.
struct SheetSide {
    SheetSide(int to_, std::optional<DVec2> centre_ = std::nullopt, bool clockwise_ = false, int tag_ = 0,
              bool flip_ = false)
        : to(to_), centre(centre_), clockwise(clockwise_), tag(tag_), flip(flip_) {}
    int to;
    std::optional<DVec2> centre;
    bool clockwise;
    int tag;
    bool flip;
};

// A planar sheet in z = 0 of several faces (normal +z) sharing edges, under an identity
// Geom3Virtual with its edge polygons computed. Vertices are numbered in order of vertex(),
// edges in order of first use (each stored in the direction of its first use), faces in
// order of face().
class PlanarSheetBuilder {
public:
    int vertex(DVec2 p) {
        Part3Table::Vertex v;
        v.point = DVec3(p.x, p.y, 0);
        table_.vertices.push_back(v);
        return static_cast<int>(table_.vertices.size() - 1);
    }
    // A face whose outer loop runs counter-clockwise from start through the sides.
    int face(int start, const std::vector<SheetSide>& sides) {
        Part3Table::Face f;
        int from = start;
        for (const SheetSide& s : sides) {
            f.edges.push_back(edge(from, s));
            from = s.to;
        }
        table_.faces.push_back(f);
        return static_cast<int>(table_.faces.size() - 1);
    }
    // A round hole in face: one closed edge about c of radius r, at a vertex (c + (r, 0)) or
    // without one.
    int hole(int face, DVec2 c, double r, bool withVertex) {
        Part3Table::Edge e;
        e.start = e.end = withVertex ? vertex(c + DVec2(r, 0)) : -1;
        e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(c.x, c.y, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), r);
        e.t0 = 0;
        e.t1 = 2 * kPi;
        table_.edges.push_back(e);
        extent_.push_back({DVec3(c.x - r, c.y - r, 0), DVec3(c.x + r, c.y + r, 0)});
        const int index = static_cast<int>(table_.edges.size() - 1);
        table_.faces[static_cast<std::size_t>(face)].edges.emplace_back(index, -1);
        return index;
    }

    PlanarFace build() const {
        initKernel();
        Part3Table t = table_;
        t.type = 2;
        for (Part3Table::Face& f : t.faces) {
            std::set<int> vs;
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            for (const auto& [e, value] : f.edges) {
                const Part3Table::Edge& edge = t.edges[static_cast<std::size_t>(e)];
                if (edge.start >= 0) vs.insert(edge.start);
                if (edge.end >= 0) vs.insert(edge.end);
                for (const DVec3& p : extent_[static_cast<std::size_t>(e)]) {
                    lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
                    hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
                }
            }
            f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), lo[0],
                                                                hi[0], lo[1], hi[1]);
            f.parBox = {lo[0], hi[0], lo[1], hi[1]};
            for (int v : vs) {
                const DVec3& p = t.vertices[static_cast<std::size_t>(v)].point;
                f.vertexParams.push_back({v, p.x, p.y});
            }
        }
        PlanarFace out;
        out.real = std::make_shared<qntavrel::Tavrel3Part>(t);
        out.geom = identityGeom(out.real);
        return out;
    }

private:
    std::pair<int, int> edge(int from, const SheetSide& s) {
        const auto key = std::make_tuple(std::min(from, s.to), std::max(from, s.to), s.tag, s.centre.has_value());
        const auto it = edges_.find(key);
        if (it != edges_.end()) {
            const Part3Table::Edge& e = table_.edges[static_cast<std::size_t>(it->second)];
            return {it->second, e.start == from ? 1 : -1};
        }
        const bool flip = s.flip && !s.centre;
        const int first = flip ? s.to : from, second = flip ? from : s.to;
        const DVec3 a3 = table_.vertices[static_cast<std::size_t>(first)].point,
                    b3 = table_.vertices[static_cast<std::size_t>(second)].point;
        const DVec2 a(a3.x, a3.y), b(b3.x, b3.y);
        Part3Table::Edge e;
        e.start = first;
        e.end = second;
        std::vector<DVec3> box{a3, b3};
        if (s.centre) {
            const DVec2 c = *s.centre;
            const double r = (a - c).norm(), sense = s.clockwise ? -1.0 : 1.0;
            double t0 = std::atan2(sense * (a.y - c.y), a.x - c.x), t1 = std::atan2(sense * (b.y - c.y), b.x - c.x);
            while (t1 <= t0) t1 += 2 * kPi;
            e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(c.x, c.y, 0), DVec3(1, 0, 0), DVec3(0, sense, 0),
                                                                r, t0, t1);
            e.t0 = t0;
            e.t1 = t1;
            box.push_back(DVec3(c.x - r, c.y - r, 0));
            box.push_back(DVec3(c.x + r, c.y + r, 0));
        } else {
            const DVec2 d = b - a;
            const double len = d.norm();
            e.curve = std::make_shared<qntavrel::TavrelLine3>(a3, DVec3(d.x / len, d.y / len, 0), 0.0, len);
            e.t0 = 0;
            e.t1 = len;
        }
        table_.edges.push_back(e);
        extent_.push_back(box);
        const int index = static_cast<int>(table_.edges.size() - 1);
        edges_[key] = index;
        return {index, flip ? -1 : 1};
    }

    Part3Table table_;
    std::vector<std::vector<DVec3>> extent_;
    std::map<std::tuple<int, int, int, bool>, int> edges_;
};

// A stack of n slivers [0, length] x [k w, (k + 1) w]: vertex 2 k at (0, k w), 2 k + 1 at
// (length, k w); face k is sliver k, its bottom edge running along +x. With holes, face n is
// the plate [0, length] x [-length, 0] below the stack with two round holes of radius
// length / 10: one closed edge at one vertex about (length / 4, -length / 2) and one without a
// vertex about (3 length / 4, -length / 2).
struct SliverPlate {
    PlanarFace sheet;
    std::vector<int> bottom, top, left, right;  // edges per sliver
    int oneVertexHole = -1, vertexlessHole = -1;
};

inline SliverPlate sliverPlate(int n, double length, double w, bool holes = false) {
    PlanarSheetBuilder b;
    std::vector<int> l, r;
    for (int k = 0; k <= n; ++k) {
        l.push_back(b.vertex(DVec2(0, k * w)));
        r.push_back(b.vertex(DVec2(length, k * w)));
    }
    SliverPlate out;
    for (int k = 0; k < n; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        b.face(l[i], {{r[i]}, {r[i + 1]}, {l[i + 1]}, {l[i]}});
    }
    if (holes) {
        const int p0 = b.vertex(DVec2(0, -length)), p1 = b.vertex(DVec2(length, -length));
        const int plate = b.face(p0, {{p1}, {r[0]}, {l[0]}, {p0}});
        out.oneVertexHole = b.hole(plate, DVec2(length / 4, -length / 2), length / 10, true);
        out.vertexlessHole = b.hole(plate, DVec2(3 * length / 4, -length / 2), length / 10, false);
    }
    out.sheet = b.build();
    // Edges in order of first use: sliver k adds bottom (k = 0 only), right, top, left.
    int next = 0;
    for (int k = 0; k < n; ++k) {
        out.bottom.push_back(k == 0 ? next++ : out.top.back());
        out.right.push_back(next++);
        out.top.push_back(next++);
        out.left.push_back(next++);
    }
    return out;
}

// Two slivers: face 0 the horizontal [0, 1] x [0, 0.05] (edges 0 bottom, 1 its right end from
// (1, 0) to (1, 0.05), 2 top, 3 left end), face 1 the upright [1, 1.05] x [0, 1], whose left
// side is face 0's right end (edge 1) and the edge on from (1, 0.05) to (1, 1).
inline PlanarFace endInLongSide() {
    PlanarSheetBuilder b;
    const int a = b.vertex({0, 0}), c = b.vertex({1, 0}), d = b.vertex({1, 0.05}), e = b.vertex({0, 0.05});
    const int f = b.vertex({1.05, 0}), g = b.vertex({1.05, 1}), h = b.vertex({1, 1});
    b.face(a, {{c}, {d}, {e}, {a}});
    b.face(c, {{f}, {g}, {h}, {d}, {c}});
    return b.build();
}

// The sliver [0, 1] x [0, 0.05] (face 0, edges 0 bottom, 1 right end, 2 top, 3 left end) and a
// lens (face 1) between its right end and an arc (edge 4) from (1, 0) to (1, 0.05) bulging to
// +x: shrinking edge 1 closes edge 4.
inline PlanarFace sliverBesideLens() {
    PlanarSheetBuilder b;
    const int a = b.vertex({0, 0}), c = b.vertex({1, 0}), d = b.vertex({1, 0.05}), e = b.vertex({0, 0.05});
    b.face(a, {{c}, {d}, {e}, {a}});
    b.face(c, {{d, DVec2(1, 0.025)}, {c}});
    return b.build();
}

// A fan of chains from P = (0, 0) (vertex 0) to Q = (1, 0) (vertex 1), bottom to top: the
// straight edge P Q (edge 0); P M Q through M above the segment whose arc-length position is
// mid (vertex 2, edges 1 and 2); the arc of the circle through P and Q about (0.5, -0.5) (edge
// 3, bulging to y = 0.207). Face 0 between the first two, face 1 between the last two.
struct ChainFan {
    PlanarFace sheet;
    DVec2 m;
};

// The point at height h above P Q whose distances to P and Q are in the ratio mid : 1 - mid.
inline DVec2 pointAtChainPosition(double mid, double h) {
    const double k = (1 - mid) / mid;
    // k^2 (x^2 + h^2) = (1 - x)^2 + h^2
    const double a = k * k - 1, bb = 2, c = (k * k - 1) * h * h - 1;
    const double x = std::abs(a) < 1e-15 ? -c / bb : (-bb + std::sqrt(bb * bb - 4 * a * c)) / (2 * a);
    return {x, h};
}

inline ChainFan chainFan(double mid = 0.4) {
    PlanarSheetBuilder b;
    ChainFan out;
    out.m = pointAtChainPosition(mid, 0.05);
    const int p = b.vertex({0, 0}), q = b.vertex({1, 0}), m = b.vertex(out.m);
    b.face(p, {{q}, {m}, {p}});
    b.face(p, {{m}, {q}, {p, DVec2(0.5, -0.5)}});
    out.sheet = b.build();
    return out;
}

// Two coincident chains P M Q and P M' Q (M' at M, another vertex) with a crack between them:
// face 0 below between the straight edge P Q (edge 0) and P M' Q (M' vertex 3, edges 2 and 1
// from P, stored from P as those of P M Q are, so that both evaluate alike), face 1 above between P M Q (M vertex 2, edges 3 and 4 from P) and P N Q through N
// at position 0.7 and height 0.2 (vertex 4, edges 6 and 5 from P).
inline PlanarFace crackedFan(double mid = 0.4) {
    PlanarSheetBuilder b;
    const DVec2 mp = pointAtChainPosition(mid, 0.05);
    const int p = b.vertex({0, 0}), q = b.vertex({1, 0}), m = b.vertex(mp), m2 = b.vertex(mp);
    const int n = b.vertex(pointAtChainPosition(0.7, 0.2));
    b.face(p, {{q}, {m2, std::nullopt, false, 0, true}, {p, std::nullopt, false, 0, true}});
    b.face(p, {{m}, {q}, {n}, {p}});
    return b.build();
}

// The rectangle [0, 10] x [0, 1] with its bottom made of three real edges at x = 3 and 6 (edges
// 0, 1, 2), then the right side (3), top from (10, 1) to (0, 1) (4) and left side (5); vertices 0
// (0, 0), 1 (3, 0), 2 (6, 0), 3 (10, 0), 4 (10, 1), 5 (0, 1).
inline PlanarFace threeBesideOne() {
    PlanarSheetBuilder b;
    const int v0 = b.vertex({0, 0}), v1 = b.vertex({3, 0}), v2 = b.vertex({6, 0}), v3 = b.vertex({10, 0});
    const int v4 = b.vertex({10, 1}), v5 = b.vertex({0, 1});
    b.face(v0, {{v1}, {v2}, {v3}, {v4}, {v5}, {v0}});
    return b.build();
}

// Horizontal chains from x = 0 to x = 1, chain j at height ys[j] through inner vertices at
// xs[j] (ascending, inside (0, 1)), with the slivers between neighbouring chains as faces (their
// ends upright edges). chains[j] is chain j's edge chain along +x.
struct ChainStack {
    PlanarFace sheet;
    std::vector<qngeom::EdgeChain> chains;
};

inline ChainStack chainStack(const std::vector<double>& ys, const std::vector<std::vector<double>>& xs) {
    PlanarSheetBuilder b;
    std::vector<std::vector<int>> verts(ys.size());
    for (std::size_t j = 0; j < ys.size(); ++j) {
        verts[j].push_back(b.vertex({0, ys[j]}));
        for (double x : xs[j]) verts[j].push_back(b.vertex({x, ys[j]}));
        verts[j].push_back(b.vertex({1, ys[j]}));
    }
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
        std::vector<SheetSide> sides;
        for (std::size_t k = 1; k < verts[j].size(); ++k) sides.push_back({verts[j][k]});
        for (std::size_t k = verts[j + 1].size(); k-- > 0;) sides.push_back({verts[j + 1][k]});
        sides.push_back({verts[j][0]});
        b.face(verts[j][0], sides);
    }
    ChainStack out;
    out.sheet = b.build();
    const Part3Table& t = out.sheet.real->table();
    for (const std::vector<int>& v : verts) {
        qngeom::EdgeChain c;
        for (std::size_t k = 0; k + 1 < v.size(); ++k)
            for (std::size_t e = 0; e < t.edges.size(); ++e) {
                const Part3Table::Edge& edge = t.edges[e];
                if (edge.start == v[k] && edge.end == v[k + 1]) c.emplace_back(static_cast<int>(e), qngeom::Forward);
                if (edge.end == v[k] && edge.start == v[k + 1]) c.emplace_back(static_cast<int>(e), qngeom::Reverse);
            }
        out.chains.push_back(c);
    }
    return out;
}

// --- face-collapse plan fixtures ---

// n arcs of the circle about c of radius r from angle phase on, counter-clockwise.
inline std::vector<Segment> arcsFrom(DVec2 c, double r, int n, double phase) {
    std::vector<Segment> out;
    for (int k = 0; k < n; ++k) {
        const double t = phase + 2 * kPi * k / n;
        out.push_back({c + DVec2(r * std::cos(t), r * std::sin(t)), c});
    }
    return out;
}

// The ring between the circle of radius 2 (four arcs from angle phi, loop A) and the circle of
// radius 1 (four arcs from angle 0): smooth at every vertex. The nearest vertex pairs lie at
// angles phi and 0, where the cut line meets the inner loop's tangent with |cos| =
// 2 |sin phi| / |b - a| and the outer one's with |sin phi| / |b - a|.
inline PlanarFace phasedRing(double phi) {
    return PlanarFaceBuilder().loop(arcsFrom({0, 0}, 2, 4, phi)).loop(arcs({0, 0}, 1, 4)).build();
}

// The ring between the circle of radius 2 (four arcs from angle phi, loop A, smooth) and a
// pentagonal hole with a corner at (1, 0) whose first edge leaves straight up: the nearest
// pair is (2 cos phi, 2 sin phi) and (1, 0) for small negative phi, where the cut line meets
// the outer tangent with |cos| = |sin phi| / |b - a|.
inline PlanarFace ringWithCornerHole(double phi) {
    return PlanarFaceBuilder()
        .loop(arcsFrom({0, 0}, 2, 4, phi))
        .loop(polygon({{1, 0}, {1, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}, {0.5, -0.5}}))
        .build();
}

// The closed form of the cut-line cosines of the rings above for the outer phase phi: the
// larger of the two (phasedRing) and the outer one (ringWithCornerHole).
inline double phasedRingCosine(double phi) {
    const DVec2 a(2 * std::cos(phi), 2 * std::sin(phi)), b(1, 0);
    return 2 * std::abs(std::sin(phi)) / (b - a).norm();
}
inline double outerCutCosine(double phi) {
    const DVec2 a(2 * std::cos(phi), 2 * std::sin(phi)), b(1, 0);
    return std::abs(std::sin(phi)) / (b - a).norm();
}

// The phase in (lo, hi) at which the increasing closed form f reaches value (bisection).
template <class F> double phaseFor(F&& f, double value, double lo, double hi) {
    for (int k = 0; k < 200; ++k) {
        const double m = 0.5 * (lo + hi);
        (f(m) < value ? lo : hi) = m;
    }
    return 0.5 * (lo + hi);
}

// The ring of radius 2 and the circle of radius 1 about (1, 0) inside it, touching at the
// vertex (2, 0), which has four edges of the face.
inline PlanarFace touchingRing() {
    return PlanarFaceBuilder().loop(arcs({0, 0}, 2, 4)).loop(arcs({1, 0}, 1, 4)).build();
}

// Rings between two circles of one closed edge each, at one vertex each or without vertices.
inline PlanarFace oneEdgeCircleRing(bool withVertices) {
    return PlanarFaceBuilder().circle({0, 0}, 2, withVertices).circle({0, 0}, 1, withVertices).build();
}

// The square [x0, x0 + 6] x [0, 6] with three square holes: four boundary loops.
inline PlanarFace fourLoopFace(double x0 = 0.0) {
    auto square = [x0](double x, double y, double a) {
        return polygon({{x0 + x, y}, {x0 + x + a, y}, {x0 + x + a, y + a}, {x0 + x, y + a}});
    };
    return PlanarFaceBuilder().loop(square(0, 0, 6)).loop(square(1, 1, 1)).loop(square(3, 1, 1)).loop(square(1, 3, 1)).build();
}

// The faces of the given planar faces in one sheet, face i the first face of faces[i] (which
// must not touch), with isolated vertices added to the faces named in isolated (at the
// point given).
inline PlanarFace sheetOf(const std::vector<PlanarFace>& faces, const std::vector<std::pair<int, DVec2>>& isolated = {}) {
    Part3Table t = faces.front().real->table();
    PlanarFace out;
    out.forms = faces.front().forms;
    for (std::size_t i = 1; i < faces.size(); ++i) {
        const Part3Table& b = faces[i].real->table();
        const int nv = static_cast<int>(t.vertices.size()), ne = static_cast<int>(t.edges.size());
        t.vertices.insert(t.vertices.end(), b.vertices.begin(), b.vertices.end());
        for (auto e : b.edges) {
            if (e.start >= 0) e.start += nv;
            if (e.end >= 0) e.end += nv;
            t.edges.push_back(e);
        }
        for (auto f : b.faces) {
            for (auto& [e, value] : f.edges) e += ne;
            for (auto& q : f.vertexParams) q.vertex += nv;
            t.faces.push_back(f);
        }
        out.forms.insert(out.forms.end(), faces[i].forms.begin(), faces[i].forms.end());
    }
    for (const auto& [face, p] : isolated) {
        Part3Table::Vertex v;
        v.point = DVec3(p.x, p.y, 0);
        v.faces = {face};
        t.vertices.push_back(v);
        t.faces[static_cast<std::size_t>(face)].vertexParams.push_back({static_cast<int>(t.vertices.size() - 1), p.x, p.y});
    }
    out.real = std::make_shared<qntavrel::Tavrel3Part>(t);
    out.geom = identityGeom(out.real);
    return out;
}

// The shapes of one-loop faces (edge k from loop point k to k + 1).
// A flat triangle: the angle at (2, 0.5) is 152 degrees, the short sides together 1.03 times
// the long one.
inline PlanarFace flatTriangle() { return PlanarFaceBuilder().loop(polygon({{0, 0}, {4, 0}, {2, 0.5}})).build(); }
// A sharp triangle: 9 degrees at the origin, sides 4 (edge 0), 0.63 (edge 1) and 3.85 (edge 2).
inline PlanarFace sharpTriangle() { return PlanarFaceBuilder().loop(polygon({{0, 0}, {4, 0}, {3.8, 0.6}})).build(); }
// A triangle that is neither: all angles 60 degrees.
inline PlanarFace equilateralTriangle() {
    return PlanarFaceBuilder().loop(polygon({{0, 0}, {1, 0}, {0.5, std::sqrt(3.0) / 2}})).build();
}
// A lens between (0, 0) and (2, 0): edge 0 the lower arc, edge 1 the upper one. Wide: both arcs
// of radius 2 (side ratio 1); tall: a nearly flat lower arc and a major upper arc of radius 1.5
// (side ratio about 3.6).
inline PlanarFace lens(bool tall) {
    if (tall) return PlanarFaceBuilder().loop({{{0, 0}, DVec2(1, 11.43)}, {{2, 0}, DVec2(1, 1.118033988749895)}}).build();
    return PlanarFaceBuilder().loop({{{0, 0}, DVec2(1, std::sqrt(3.0))}, {{2, 0}, DVec2(1, -std::sqrt(3.0))}}).build();
}
// A trapezoid strip: edge 0 the bottom (4), edge 2 the top (3.8), edges 1 and 3 the slanted ends
// (1.005); width 1.
inline PlanarFace trapezoidStrip() {
    return PlanarFaceBuilder().loop(polygon({{0, 0}, {4, 0}, {3.9, 1}, {0.1, 1}})).build();
}
// A rhombus 10 x 2.5: two sharp corners (28 degrees) at (0, 0) and (10, 0), two nearly straight
// ones (152 degrees).
inline PlanarFace rhombusSliver() {
    return PlanarFaceBuilder().loop(polygon({{0, 0}, {5, -1.25}, {10, 0}, {5, 1.25}})).build();
}
// A zigzag strip of three pieces per side: edges 0 to 2 the lower zigzag, edge 3 the right end
// (0.3), edges 4 to 6 the upper zigzag, edge 7 the left end (0.25).
inline PlanarFace zigzagStrip() {
    return PlanarFaceBuilder()
        .loop(polygon({{0, 0}, {3, 1}, {6, 0}, {9, 1}, {9, 1.3}, {6, 0.3}, {3, 1.3}, {0, 0.25}}))
        .build();
}
// A quadrilateral with a 39 degree corner whose sides fit no rule: 4, 3.2, 1.5 and 2.
inline PlanarFace skewQuadrilateral() {
    return PlanarFaceBuilder().loop(polygon({{0, 0}, {4, 0}, {1.5, 2}, {0, 2}})).build();
}
// An arrowhead: a reflex corner of 286 degrees at (2, 0) between sides of 4.27 and 2.5.
inline PlanarFace arrowhead() {
    return PlanarFaceBuilder().loop(polygon({{0, 0}, {4, -1.5}, {2, 0}, {4, 1.5}})).build();
}
// A block 10 long with its edge at y = z = 1 chamfered: the prism over the square [0, 1]^2 cut
// at (1, 0.9) and (0.9, 1); the chamfer (face 4) meets its two neighbours at 45 degrees along
// the edges from vertex 2 to 7 and from 3 to 8.
inline Part3Table chamferedBlock() { return prismAlongX({{0, 0}, {1, 0}, {1, 0.9}, {0.9, 1}, {0, 1}}, 10.0); }
// A regular hexagon of side 1: six pieces that are no strip.
inline PlanarFace hexagon() {
    std::vector<DVec2> p;
    for (int k = 0; k < 6; ++k) p.emplace_back(std::cos(kPi * k / 3), std::sin(kPi * k / 3));
    return PlanarFaceBuilder().loop(polygon(p)).build();
}
// The rectangle [0, 2] x [0, 1] with vertices at (1, 0) and (1, 1): edges 0, 1 the bottom, 2 the
// right end, 3, 4 the top, 5 the left end.
inline PlanarFace splitRectangle() {
    return PlanarFaceBuilder().loop(polygon({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}})).build();
}

// --- cut-out fixtures: faces before and after a narrow region is cut out of them ---

// Planar faces in z = 0 (normal +z) over straight edges between the points: edges[k] runs from
// point a to point b, faces[f] lists (edge, 1 along the face's counter-clockwise boundary or
// -1 against it). Entity numbers are the list positions. The points listed in isolated lie
// loose inside face 0.
inline PlanarFace planarSheet(const std::vector<DVec2>& points, const std::vector<std::pair<int, int>>& edges,
                              const std::vector<std::vector<std::pair<int, int>>>& faces,
                              const std::vector<int>& isolated = {}) {
    initKernel();
    Part3Table t;
    t.type = 2;
    PlanarFace out;
    for (const DVec2& p : points) {
        Part3Table::Vertex v;
        v.point = DVec3(p.x, p.y, 0);
        t.vertices.push_back(v);
    }
    for (int v : isolated) t.vertices[static_cast<std::size_t>(v)].faces = {0};
    for (const auto& [a, b] : edges) {
        const DVec2 pa = points[static_cast<std::size_t>(a)], pb = points[static_cast<std::size_t>(b)];
        const DVec2 d = pb - pa;
        const double len = d.norm();
        Part3Table::Edge e;
        e.start = a;
        e.end = b;
        e.curve =
            std::make_shared<qntavrel::TavrelLine3>(DVec3(pa.x, pa.y, 0), DVec3(d.x / len, d.y / len, 0), 0.0, len);
        e.t0 = 0;
        e.t1 = len;
        t.edges.push_back(e);
        EdgeForm form;
        form.a = pa;
        form.b = pb;
        out.forms.push_back(form);
    }
    for (const auto& items : faces) {
        Part3Table::Face f;
        f.edges = items;
        std::set<int> vertices;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (const auto& [e, value] : items)
            for (int v : {edges[static_cast<std::size_t>(e)].first, edges[static_cast<std::size_t>(e)].second}) {
                vertices.insert(v);
                const DVec2 p = points[static_cast<std::size_t>(v)];
                lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
                hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
            }
        f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), lo[0],
                                                            hi[0], lo[1], hi[1]);
        f.parBox = {lo[0], hi[0], lo[1], hi[1]};
        if (t.faces.empty()) vertices.insert(isolated.begin(), isolated.end());
        for (int v : vertices)
            f.vertexParams.push_back({v, points[static_cast<std::size_t>(v)].x, points[static_cast<std::size_t>(v)].y});
        t.faces.push_back(f);
    }
    out.real = std::make_shared<qntavrel::Tavrel3Part>(t);
    out.geom = identityGeom(out.real);
    return out;
}

// The corridor face of corridor(c, length) and the same sheet after the corridor was cut out:
// old edges keep their numbers, cut edge 12 runs from vertex 2 up to vertex 9 (x = 1), cut
// edge 13 from vertex 3 up to vertex 8 (x = 1 + length); face 0 is the left part, face 1 the
// corridor piece (edges 2, 13, 8 and 12 reversed), face 2 the right part.
struct CorridorCut {
    PlanarFace before, after;
    std::vector<qngeom::EdgeChain> edgeLists;  // by old edge: itself
    std::set<int> cutEdges;
};

inline CorridorCut corridorCut(double c, double length) {
    const double x1 = 1 + length, W = 2 + length;
    const std::vector<DVec2> p{{0, -2}, {1, -2}, {1, -c / 2}, {x1, -c / 2}, {x1, -2}, {W, -2},
                               {W, 2},  {x1, 2}, {x1, c / 2}, {1, c / 2},  {1, 2},  {0, 2}};
    std::vector<std::pair<int, int>> edges;
    for (int k = 0; k < 12; ++k) edges.emplace_back(k, (k + 1) % 12);
    edges.emplace_back(2, 9);
    edges.emplace_back(3, 8);
    CorridorCut out;
    out.before = corridor(c, length);
    out.after = planarSheet(p, edges,
                            {{{0, 1}, {1, 1}, {12, 1}, {9, 1}, {10, 1}, {11, 1}},
                             {{2, 1}, {13, 1}, {8, 1}, {12, -1}},
                             {{3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {13, -1}}});
    for (int e = 0; e < 12; ++e) out.edgeLists.push_back({{e, qngeom::Forward}});
    out.cutEdges = {12, 13};
    return out;
}

// The neck face of neck(g) and the same sheet cut between its tips: old edges keep their
// numbers, cut edge 10 runs from vertex 2 up to vertex 7; face 0 is the left part, face 1 the
// right part (edge 10 reversed).
struct NeckCut {
    PlanarFace before, after;
    std::vector<qngeom::EdgeChain> edgeLists;  // by old edge: itself
    std::set<int> cutEdges;
};

inline NeckCut neckCut(double g) {
    const double b = (2 - g / 2) * std::tan(kPi / 6);
    const std::vector<DVec2> p{{0, -2}, {2 - b, -2}, {2, -g / 2}, {2 + b, -2}, {4, -2},
                               {4, 2},  {2 + b, 2},  {2, g / 2},  {2 - b, 2}, {0, 2}};
    std::vector<std::pair<int, int>> edges;
    for (int k = 0; k < 10; ++k) edges.emplace_back(k, (k + 1) % 10);
    edges.emplace_back(2, 7);
    NeckCut out;
    out.before = neck(g);
    out.after = planarSheet(p, edges,
                            {{{0, 1}, {1, 1}, {10, 1}, {7, 1}, {8, 1}, {9, 1}},
                             {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {10, -1}}});
    for (int e = 0; e < 10; ++e) out.edgeLists.push_back({{e, qngeom::Forward}});
    out.cutEdges = {10};
    return out;
}

// A strip whose width grows by a fifth of the length walked along its long edges: edge 0 from
// (0, -a / 2) and edge 2 back to (0, a / 2), each of length len at slope sin 0.1 away from the
// axis, joined by the end edges 1 (wide) and 3 (narrow, length a). The width w is reached at
// arc length 5 (w - a) from the narrow end.
inline PlanarFace taperedStrip(double a, double len) {
    const double s = 0.1, c = std::sqrt(1 - s * s);
    const DVec2 end(len * c, a / 2 + len * s);
    return PlanarFaceBuilder().loop(polygon({{0, -a / 2}, {end.x, -end.y}, end, {0, a / 2}})).build();
}

} // namespace detailtest
