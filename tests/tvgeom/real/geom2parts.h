// A 2-D test part answering from a table of vertices and edges, the curves the tests give its
// edges, a plane curve without spline form, and the brute-force adjacency of a table.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "assoc/adjfixture.h"
#include "box.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom2edg.h"
#include "geom2part.h"
#include "geom2vtx.h"
#include "initializegeom.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace geom2test {

using qnvec::DVec2;

// The function-local static runs the library's initialization once per process, however many parts
// are made.
inline void init() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

// One row of the vertex table. With only x and y given it is an ordinary vertex, not isolated and
// with domain 0.
struct Vtx {
    double x = 0, y = 0;
    bool isolated = false;
    int domain = 0;
};

// An edge over [t0, t1] of its curve; sense +1 runs from curve(t0) at start to curve(t1) at end.
// shape stands in for the curve when the polygon of an edge without curve is asked for.
struct Edg {
    // Indices into the table's vertices; both stay -1 for a closed edge without vertices, such as
    // the circle in squareWithHole.
    int start = -1, end = -1;
    std::shared_ptr<GeomCurve2> curve;
    // The defaults match the interval of line(), so a straight edge needs no interval of its own.
    // t0 stays the lower end even for a reversed edge.
    double t0 = 0, t1 = 1;
    int sense = 1;
    // The regions to the left and right of the edge as it runs from start to end: a positive
    // number is a domain, 0 the outside, a negative number a finite void.
    int up = 0, down = 0;
    // Read only when the polygon is built; evaluating the edge still fails without a curve.
    std::shared_ptr<GeomCurve2> shape;
};

// Plain data that Part answers from without checking it, so a test can also describe an
// inconsistent topology. The counts of domains and voids are given by hand and must be kept in
// step with the edge labels.
struct Table {
    int type = -1;
    std::vector<Vtx> vertices;
    std::vector<Edg> edges;
    int numDomains = 0;
    int numVoids = 0;
    std::vector<int> emptyVertices;  // getVtx gives an empty pointer
    std::vector<int> emptyEdges;     // getEdg gives an empty pointer
};

// A plane parabola (t, t^2) without spline form: not a kernel curve.
class Parabola final : public GeomCurve2 {
public:
    // Expects a <= b, because the box takes a as its lowest x and b as its highest. evaluate
    // itself does not limit t to the interval.
    Parabola(double a, double b) : a_(a), b_(b) {}
    double getParMin(int) const override { return a_; }
    double getParMax(int) const override { return b_; }
    bool isPeriodic() const override { return false; }
    bool isPeriodic(int) const override { return false; }
    double getPeriod(int) const override { return 0; }
    bool isInfinite(int) const override { return false; }
    // A constant, so parabolas over different intervals have the same checksum.
    std::uint64_t calculateCheckSum() const override { return 7; }
    // Ignores the parameter box passed in and answers for the whole interval.
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box&) const override {
        // The lowest y is 0 when the interval contains t = 0, otherwise the smaller of the end
        // values. For -1 to 2 the product is negative, so the box runs from (-1, 0) to (2, 4); for
        // 1 to 2 it would start at y = 1.
        const double lo = std::min({a_ * a_, b_ * b_, a_ * b_ > 0 ? std::min(a_ * a_, b_ * b_) : 0.0});
        return std::make_shared<qngeom::Box>(DVec2(a_, lo), DVec2(b_, std::max(a_ * a_, b_ * b_)));
    }
    // Writes a derivative only if n reaches its order and its pointer is set, so callers may pass
    // null for what they do not want.
    void evaluate(double t, int n, DVec2* p, DVec2* d1, DVec2* d2, DVec2* d3) const override {
        if (p) *p = DVec2(t, t * t);
        if (n >= 1 && d1) *d1 = DVec2(1, 2 * t);
        if (n >= 2 && d2) *d2 = DVec2(0, 2);
        if (n >= 3 && d3) *d3 = DVec2(0, 0);
    }

private:
    double a_, b_;
};

class Part;

// Holds its own copy of the row and has no way to change it, which is why copies of a part can
// share their vertices.
class Vertex final : public Geom2Vtx {
public:
    explicit Vertex(const Vtx& v) : v_(v) {}
    double getCoord(int k) const override { return k == 0 ? v_.x : v_.y; }
    bool isIsolated() const override { return v_.isolated; }
    int getDomain() const override { return v_.domain; }

private:
    Vtx v_;
};

// Keeps its own copy of the row, so turning this edge around changes neither the table nor the
// edge of another part. The counter of polygon builds is shared by pointer.
class Edge final : public Geom2Edg {
public:
    Edge(const Edg& e, std::shared_ptr<std::atomic<int>> builds) : e_(e), builds_(std::move(builds)) {}
    Edge(const Edge& other) = default;
    const Edg& row() const { return e_; }
    int getUp() const override { return e_.up; }
    int getDown() const override { return e_.down; }
    int getStartVtx() const override { return e_.start; }
    int getEndVtx() const override { return e_.end; }
    const std::shared_ptr<GeomCurve2>& getCurve() const override { return e_.curve; }
    // The interval is stored ascending and turned by the sense: an edge over 0.5 to 2.0 with sense
    // -1 starts at 2.0 and ends at 0.5.
    double getStartParam() const override { return e_.sense > 0 ? e_.t0 : e_.t1; }
    double getEndParam() const override { return e_.sense > 0 ? e_.t1 : e_.t0; }
    // Independent of the curve's interval: 0 and 1 until setAlt gives others.
    double getAltStartParam() const override { return alt_[0]; }
    double getAltEndParam() const override { return alt_[1]; }
    int getSense() const override { return e_.sense; }
    void computeEdgePolygon(double resTol, double gScale, bool) const override {
        // Counted before anything can fail, so a failed build counts as well.
        ++*builds_;
        const std::shared_ptr<GeomCurve2>& c = e_.curve ? e_.curve : e_.shape;
        // A scale of zero or less is taken as 1, which leaves the relative tolerance as the
        // absolute one; a tolerance of 0.001 at scale 5 becomes 0.005.
        const double absTol = resTol * (gScale > 0 ? gScale : 1.0);
        try {
            // Thrown inside the try block on purpose: the edge then stores a polygon made from the
            // failure instead of letting the exception out of this call.
            if (!c) QN_THROW("Internal_geometry_error", "Edge without curve");
            // The limits are swapped for a reversed edge so that the polygon runs from the edge's
            // start to its end.
            auto arc = e_.sense > 0 ? c->approxArcLengthSplineCurve(e_.t0, e_.t1, 4, absTol, false)
                                    : c->approxArcLengthSplineCurve(e_.t1, e_.t0, 4, absTol, false);
            setEdgePolygon(std::make_shared<EdgePolygon>(arc, absTol, 1e-10 * (gScale > 0 ? gScale : 1.0)));
        } catch (const qnbase::Exception& failure) {
            // Catches the library's own exceptions only; any other type passes through to the
            // caller.
            setEdgePolygon(std::make_shared<EdgePolygon>(failure));
        }
    }
    // t is the curve's parameter and is not turned by the sense, so on a reversed edge the first
    // derivative points against the edge's direction.
    void edgeEval(double t, int n, DVec2* p, DVec2* d1, DVec2* d2, DVec2* d3) const override {
        if (!e_.curve) QN_THROW("Internal_geometry_error", "Edge without curve");
        if (n < 0 || n > 3) QN_THROW("Internal_geometry_error", "Derivatives", n);
        e_.curve->evaluate(t, n, p, d1, d2, d3);
    }
    // Needs an edge with a curve; shape is not consulted. The parameters returned are the curve's
    // own.
    void edgeProject(int n, const DVec2* pts, double* t, double* dist, double tol) const override {
        e_.curve->curveProjectMany(n, pts, t, dist, tol, std::numeric_limits<double>::infinity(), true, false);
    }
    void edgeChainProject(int n, const DVec2* pts, double start, double* t, double* dist, double tol) const override {
        e_.curve->curveChainProject(n, pts, t, dist, start, tol, std::numeric_limits<double>::infinity(), e_.sense);
    }
    // Everything that depends on direction changes together: ends, side labels, alternative
    // parameters and sense. t0 and t1 must stay, since getStartParam and getEndParam already
    // follow the sense; swapping them too would undo the turn. Calling it twice restores the edge.
    void swapOrient() override {
        std::swap(e_.start, e_.end);
        std::swap(e_.up, e_.down);
        std::swap(alt_[0], alt_[1]);
        e_.sense = -e_.sense;
    }
    void setAlt(double a, double b) { alt_[0] = a, alt_[1] = b; }

private:
    Edg e_;
    double alt_[2] = {0, 1};
    std::shared_ptr<std::atomic<int>> builds_;
};

// Copies share the curves and the polygons built so far; the edges are their own.
class Part : public Geom2Part {
public:
    // Builds all vertices and edges first and empties the listed ones afterwards, so that the
    // remaining indices still match the table. The indices in both lists must lie within the
    // table.
    explicit Part(const Table& t) : Geom2Part(t.type, 1e-10), t_(t), builds_(std::make_shared<std::atomic<int>>(0)) {
        for (const Vtx& v : t.vertices) vtx_.push_back(std::make_shared<Vertex>(v));
        for (const Edg& e : t.edges) edg_.push_back(std::make_shared<Edge>(e, builds_));
        for (int v : t.emptyVertices) vtx_[static_cast<std::size_t>(v)].reset();
        for (int e : t.emptyEdges) edg_[static_cast<std::size_t>(e)].reset();
    }
    // Vertices are shared because they cannot change, but edges are copied because swapOrient
    // changes them. An empty edge stays empty, and the shared counter adds up the builds of all
    // copies.
    Part(const Part& other) : Geom2Part(other), t_(other.t_), vtx_(other.vtx_), builds_(other.builds_) {
        for (const auto& e : other.edg_) edg_.push_back(e ? std::make_shared<Edge>(*e) : nullptr);
    }

    // How many polygons the edges of this part and its copies have built.
    int polygonBuilds() const { return builds_->load(); }
    // Gives direct access for changes such as setAlt. The edge must not be one of the emptied
    // ones, and changes made here reset no cache.
    Edge& edge(int e) { return *edg_[static_cast<std::size_t>(e)]; }

    std::string getClassID() const override { return "Geom2TestPart"; }
    void serializeRaw(OSerialStream&, qnbase::Prop&) const override { QN_THROW("Unsupported_operation_on_this_type_of_object"); }
    void deserializeRaw(ISerialStream&) override { QN_THROW("Unsupported_operation_on_this_type_of_object"); }
    std::shared_ptr<Geom> duplicate() const override { return std::make_shared<Part>(*this); }
    bool isAssembly() const override { return false; }
    int getNumParts() const override { return 1; }
    int getNumVtx() const override { return static_cast<int>(vtx_.size()); }
    int getNumEdg() const override { return static_cast<int>(edg_.size()); }
    int getNumDom() const override { return t_.numDomains; }
    int getNumFiniteVoids() const override { return t_.numVoids; }
    // An empty vertex keeps its place in the list, reported as not isolated with domain 0.
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const override {
        v.assign(vtx_.size(), {false, 0});
        for (std::size_t i = 0; i < vtx_.size(); ++i)
            if (vtx_[i]) v[i] = {vtx_[i]->isIsolated(), vtx_[i]->getDomain()};
    }
    // One column per edge, start in row 0 and end in row 1. An empty edge gives -1 twice, the same
    // answer as a closed edge without vertices.
    void getEdgVtx(Array<int, 2>& ev) const override {
        ev.resize(2, getNumEdg());
        for (int e = 0; e < getNumEdg(); ++e) {
            const auto& x = edg_[static_cast<std::size_t>(e)];
            ev(0, e) = x ? x->getStartVtx() : -1;
            ev(1, e) = x ? x->getEndVtx() : -1;
        }
    }
    // Same layout, up in row 0 and down in row 1; an empty edge reads as having the outside on
    // both sides.
    void getUpDownExt(Array<int, 2>& ud) const override {
        ud.resize(2, getNumEdg());
        for (int e = 0; e < getNumEdg(); ++e) {
            const auto& x = edg_[static_cast<std::size_t>(e)];
            ud(0, e) = x ? x->getUp() : 0;
            ud(1, e) = x ? x->getDown() : 0;
        }
    }
    // Spans the table's vertices only, whatever box type is asked for, so a curve bulging beyond
    // them does not widen it. Vertices listed as empty still count, because the table's rows are
    // read and not the objects.
    std::shared_ptr<qngeom::Box> makeBox(BoxType) const override {
        // Starts inverted so that the first vertex sets both corners.
        DVec2 lo(1e300, 1e300), hi(-1e300, -1e300);
        for (const auto& v : t_.vertices) {
            lo = DVec2(std::min(lo.x, v.x), std::min(lo.y, v.y));
            hi = DVec2(std::max(hi.x, v.x), std::max(hi.y, v.y));
        }
        // Without vertices the corners would still be inverted, so the unit box is returned
        // instead.
        if (t_.vertices.empty()) return std::make_shared<qngeom::Box>(DVec2(0, 0), DVec2(1, 1));
        return std::make_shared<qngeom::Box>(lo, hi);
    }
    void getSubMinMaxCoord(int, Array<double, 2>&, Array<double, 2>&, BoxType) const override { unsupported(); }
    void transform(const qngeom::Transform&, qnbase::Prop&, qnbase::Prop&) override { unsupported(); }
    // Accepts every table, so parts with deliberately broken topology can be used.
    void checkValidityImpl(double) const override {}
    void getSubReps(const std::vector<int>&, std::shared_ptr<Geom2>&, std::vector<int>&, std::vector<int>&) const override {
        unsupported();
    }
    // Reversed edges: polygons and adjacency are dropped.
    void regenerateMfds() override {
        for (auto& e : edg_)
            if (e) e->resetEdgePolygon();
        resetAdjCache();
    }
    void swapEdgOrient(int edge) override {
        // The base class turns the edge first; the cached adjacency was built for the old
        // direction and is dropped afterwards.
        Geom2Real::swapEdgOrient(edge);
        resetAdjCache();
    }
    // An index outside the table throws std::out_of_range, while an emptied entry gives a null
    // pointer.
    std::shared_ptr<Geom2Vtx> getVtx(int v) const override { return vtx_.at(static_cast<std::size_t>(v)); }
    std::shared_ptr<Geom2Edg> getEdg(int e) const override { return edg_.at(static_cast<std::size_t>(e)); }
    void partitionEdgeFromParam(int, const std::vector<double>&, bool, std::vector<int>&, std::vector<int>&) override {
        unsupported();
    }
    void partitionEdgeFromCoord(int, const std::vector<double>&, bool, std::vector<int>&, std::vector<int>&) override {
        unsupported();
    }
    // Nothing to prepare, as the constructor has already made every vertex and edge.
    void prepareEdgVtx() const override {}
    std::shared_ptr<Geom> extractEntitiesExplicit(const std::vector<std::vector<int>>&, std::vector<std::vector<int>>&,
                                                  std::vector<std::vector<int>>&) const override {
        unsupported();
    }
    // Exposed for the tests of the protected parts.
    using Geom2::checkType;
    using Geom2::getCachedDomAdj;
    using Geom2::adj;

private:
    // Marked noreturn so that functions with a result, such as extractEntitiesExplicit, can end in
    // this call without a return statement.
    [[noreturn]] static void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }
    Table t_;
    std::vector<std::shared_ptr<Vertex>> vtx_;
    std::vector<std::shared_ptr<Edge>> edg_;
    std::shared_ptr<std::atomic<int>> builds_;
};

// The usual way to make a part, as it initializes the library before the constructor runs.
inline std::shared_ptr<Part> part(const Table& t) {
    init();
    return std::make_shared<Part>(t);
}

// --- Curves ---
inline std::shared_ptr<GeomCurve2> line(DVec2 a, DVec2 b) {
    return std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
}
inline std::shared_ptr<GeomCurve2> circle(DVec2 c, double r) {
    return std::make_shared<qntavrel::TavrelCircle2>(c, DVec2(1, 0), DVec2(0, 1), r);
}
// Angles are in radians from the x axis, counter-clockwise. A clockwise edge uses the same curve
// with sense -1, not swapped angles.
inline std::shared_ptr<GeomCurve2> arc(DVec2 c, double r, double t0, double t1) {
    return std::make_shared<qntavrel::TavrelCircle2>(c, DVec2(1, 0), DVec2(0, 1), r, t0, t1);
}

// A straight edge between two vertices of the table, with its up and down labels.
inline Edg straight(const Table& t, int s, int e, int up, int down) {
    const DVec2 a(t.vertices[static_cast<std::size_t>(s)].x, t.vertices[static_cast<std::size_t>(s)].y);
    const DVec2 b(t.vertices[static_cast<std::size_t>(e)].x, t.vertices[static_cast<std::size_t>(e)].y);
    Edg out;
    out.start = s, out.end = e, out.curve = line(a, b), out.up = up, out.down = down;
    return out;
}

// --- Fixtures ---
// The unit square, edges counter-clockwise with the domain on their left (up).
inline Table square(DVec2 lo = {0, 0}, DVec2 hi = {1, 1}) {
    Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    // The modulo closes the loop: edge 3 runs from vertex 3 back to vertex 0.
    for (int i = 0; i < 4; ++i) t.edges.push_back(straight(t, i, (i + 1) % 4, 1, 0));
    return t;
}

// The square [0, 4]^2 with a hole of radius 1 about (2, 2): a closed circle edge without vertices.
inline Table squareWithHole() {
    Table t = square({0, 0}, {4, 4});
    // Start and end are left at -1, which marks the edge as having no vertices.
    Edg c;
    c.curve = circle({2, 2}, 1.0);
    c.t0 = 0, c.t1 = 2 * std::numbers::pi;
    c.up = 0, c.down = 1;  // counter-clockwise: the hole on the left
    t.edges.push_back(c);
    return t;
}

// Two unit squares side by side sharing the edge x = 1 (edge 3: domain 1 up, domain 2 down).
inline Table twoSquares() {
    Table t;
    t.type = 2;
    t.numDomains = 2;
    t.vertices = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    t.edges = {straight(t, 0, 1, 1, 0), straight(t, 1, 2, 2, 0), straight(t, 2, 3, 2, 0), straight(t, 1, 4, 1, 2),
               straight(t, 3, 4, 2, 0), straight(t, 4, 5, 1, 0), straight(t, 5, 0, 1, 0)};
    return t;
}

// The square [0, 3]^2 with the square [1, 2]^2 inside as the finite void -1.
inline Table squareWithVoid() {
    Table t = square({0, 0}, {3, 3});
    t.numVoids = 1;
    Table in = square({1, 1}, {2, 2});
    for (auto v : in.vertices) t.vertices.push_back(v);
    for (auto e : in.edges) {
        // The inner square's indices start at 0 again, so they move past the four outer vertices:
        // its edge from 3 to 0 becomes 7 to 4. The curves already lie in the right place.
        e.start += 4, e.end += 4;
        // The inner loop is counter-clockwise too, so the void is on its left and the surrounding
        // domain on its right.
        e.up = -1, e.down = 1;
        t.edges.push_back(e);
    }
    return t;
}

// An open polyline of three edges (a curve object) and two free points.
inline Table curveAndPoints() {
    Table t;
    t.type = -1;
    t.vertices = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {5, 5, true, 0}, {6, 5, true, 0}};
    // Both labels are 0 since there is no domain on either side. Vertices 4 and 5 belong to no
    // edge and are marked isolated in the table.
    t.edges = {straight(t, 0, 1, 0, 0), straight(t, 1, 2, 0, 0), straight(t, 2, 3, 0, 0)};
    return t;
}

// The unit square with an isolated vertex and an edge lying inside the domain.
inline Table squareWithInnerEntities() {
    Table t = square({0, 0}, {4, 4});
    t.vertices.push_back({2, 2, true, 1});
    t.vertices.push_back({1, 1});
    t.vertices.push_back({1, 3});
    // Domain 1 on both sides marks an edge that lies inside the domain instead of bounding it.
    t.edges.push_back(straight(t, 5, 6, 1, 1));
    return t;
}

// The topology of a table as the brute-force adjacency fixture takes it.
inline adjtest::Topo topoOf(const Table& t) {
    return adjtest::topoOf2d(t);
}

}  // namespace geom2test
