// Tests of the projections onto faces of Geom3Virtual: plain faces as the real geometry,
// composite faces against the brute-force minimum over their real faces, the closed forms of
// plane and cylinder and Open CASCADE's distance to the members' shapes; the order of the walk
// over the real faces seen through a counting surface; chains and graphs of points.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "box.h"
#include "exception.h"
#include "geomsurf.h"
#include "gridbox.h"
#include "occtbridge.h"
#include "projectiondata.h"
#include "tavrelmanifolds.h"
#include "virtualfixtures.h"

namespace {

using namespace virtualtest;
using qngeom::Param2d;
using Graph = std::vector<qnvec::SmallSet<int, 8>>;

// The angle π, used for the seams at u = 0 and u = π and for the quarter turn that gives the
// cylinder's second direction.
constexpr double kPi = M_PI;
// Together with face -1 this marks a parameter point as unknown: no start guess for a single
// projection, an open node in a graph.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Bitwise equality, stricter than ==: 0.0 and -0.0 differ. Two NaNs count as equal whatever their
// payload, since == would reject them and unset values must still compare.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }
bool same(const Param2d& a, const Param2d& b) { return same(a.u, b.u) && same(a.v, b.v) && a.face == b.face; }
bool same(const DVec3& a, const DVec3& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }

// Gives the index of the first virtual face, or -1 when every face is plain. The fixtures here
// join one set of members, so the first is the one wanted; the index must be checked or known to
// be valid before it is passed to a projection.
int compositeOf(const Geom3Virtual& g) {
    for (int f = 0; f < g.getNumFac(); ++f)
        if (g.isVirtual(2, f)) return f;
    return -1;
}

// Inserts the neighbours in the order listed, which matters: GraphCases writes {2, 0} for node 1
// and counts on 2 being its first neighbour. Indices are not checked, so the malformed graphs can
// be built here too.
Graph graphOf(const std::vector<std::vector<int>>& lists) {
    Graph g(lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i)
        for (int nb : lists[i]) g[i].insert(nb);
    return g;
}

// The nodes of an nu x nv structured mesh (u fastest) with their neighbours right, left, up and
// down where they exist.
Graph meshGraph(int nu, int nv) {
    // Node (i, j) has index j * nu + i. In a 3 x 2 mesh, node 4 is (1, 1) and gets 5, 3 and 1; it
    // has no upper neighbour because j + 1 = 2 is past the last row.
    Graph g(static_cast<std::size_t>(nu * nv));
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            auto& s = g[static_cast<std::size_t>(j * nu + i)];
            if (i + 1 < nu) s.insert(j * nu + i + 1);
            if (i > 0) s.insert(j * nu + i - 1);
            if (j + 1 < nv) s.insert((j + 1) * nu + i);
            if (j > 0) s.insert((j - 1) * nu + i);
        }
    return g;
}

// The brute-force answer over the members: the smallest distance of the real projections that
// land in their face's parameter box (relative margin 1e-4), else of all.
struct Brute {
    // Starting at infinity lets the first finite distance win. A NaN distance never compares
    // smaller, so it cannot be chosen.
    double dist = std::numeric_limits<double>::infinity();
    int face = -1;
    bool inside = false;
};

// Asks each member in turn without a start guess, so the answer owes nothing to the order or early
// stop of the walk under test. On equal distances the earlier member stays, because the comparison
// is strict.
Brute bruteForce(const Geom3Real& real, const std::vector<int>& members, const DVec3& p) {
    Brute in, out;
    for (int r : members) {
        Param2d res;
        const double d = real.pointProjectFac(r, Param2d(kNaN, kNaN, -1), p, res);
        Array<double, 2> box;
        real.getFacParBox(box, r);
        const qngeom::Box parBox(DVec2(box(0, 0), box(0, 1)), DVec2(box(1, 0), box(1, 1)));
        // Feet inside and outside the parameter box compete separately. A surface may reach beyond
        // its face, so an outside foot can be as near as or nearer than a real one without lying
        // on the face.
        Brute& slot = parBox.contains(DVec2(res.u, res.v), 1e-4) ? in : out;
        if (d < slot.dist) slot = {d, r, &slot == &in};
    }
    // An inside foot wins even over a nearer outside one; the outside slot counts only when no
    // member holds its foot.
    return in.face >= 0 ? in : out;
}

// Open CASCADE's distance from p to the members' faces.
double occtDistance(const qntavrel::occt::TableShape& shape, const std::vector<int>& members, const DVec3& p) {
    // The members go into one compound so that a single query yields the minimum over them. The
    // faces are trimmed, so this distance respects their edges, unlike one to the whole surface.
    BRep_Builder builder;
    TopoDS_Compound faces;
    builder.MakeCompound(faces);
    // Members are numbers of real faces, and shape.faces is indexed by the same numbers.
    for (int r : members) builder.Add(faces, shape.faces[static_cast<std::size_t>(r)]);
    BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(gp_Pnt(p.x, p.y, p.z)).Vertex(), faces);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a double.
    EXPECT_TRUE(d.IsDone());
    return d.Value();
}

// (1, 1, 0.5) has length sqrt(2.25) = 1.5, so the scaled axis is a unit vector and a height along
// it is a true length.
const DVec3 kCylCentre(0.5, -1.0, 2.0), kCylAxis = DVec3(1, 1, 0.5) * (1.0 / 1.5);
constexpr double kCylRadius = 1.5, kCylHeight = 3.0;

std::shared_ptr<Tavrel3Part> cylinderPart() {
    return parttest::part(qntavrel::makeCylinder(kCylCentre, kCylAxis, kCylRadius, kCylHeight));
}

// --- Plain faces ---

TEST(VirtualFaceProjection, PlainFacesProjectBitForBitAsTheRealGeometry) {
    // Held as the base geometry so that both sides of each comparison go through the same
    // interface, once directly and once through the virtual geometry laid over it.
    const auto r = std::shared_ptr<Geom3Real>(parttest::part(qntavrel::makeSphere(DVec3(1, 2, 3), 2.0)));
    const auto g = virtualOver(r);
    // A fixed seed repeats the same points on each run with a given library, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    std::vector<DVec3> points;
    for (int i = 0; i < 10; ++i) {
        const double a = 0.2 + 0.1 * i, b = 0.1 + 0.05 * i;
        // A point on the sphere of radius 2 about (1, 2, 3), moved by up to 0.3 along each axis,
        // so points lie on both sides of the surface and the feet are not trivially the points.
        points.push_back(DVec3(1, 2, 3) + DVec3(std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)) * 2.0 +
                         DVec3(u(rng), u(rng), u(rng)));
    }
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        for (const DVec3& p : points) {
            Param2d a, b;
            const Param2d start(0.5, 0.5, f);
            // Both the returned distance and the parameters must agree to the last bit; a
            // tolerance would hide a second computation that only comes close.
            EXPECT_TRUE(same(g->pointProjectFac(f, start, p, a), r->pointProjectFac(f, start, p, b)));
            EXPECT_TRUE(same(a, b));
        }
        std::vector<Param2d> ca, cb;
        g->edgProjectFac(f, points, ca);
        r->edgProjectFac(f, points, cb);
        // The sizes must match before the loop indexes both vectors.
        ASSERT_EQ(ca.size(), cb.size());
        for (std::size_t j = 0; j < ca.size(); ++j) EXPECT_TRUE(same(ca[j], cb[j])) << j;
        std::vector<DVec2> da, db;
        g->edgProjectFac(f, points, false, true, DVec2(0.3, 0.2), DVec2(0, 0), da);
        r->edgProjectFac(f, points, false, true, DVec2(0.3, 0.2), DVec2(0, 0), db);
        ASSERT_EQ(da.size(), db.size());
        for (std::size_t j = 0; j < da.size(); ++j) EXPECT_TRUE(same(da[j].x, db[j].x) && same(da[j].y, db[j].y));
        // A chain of ten nodes, one for each point. The count must follow the points, since a
        // graph with too few nodes is refused.
        const Graph graph = graphOf({{1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {8}});
        // The parameters are input and output at once, so both calls start from identical vectors
        // with each node open.
        std::vector<Param2d> pa(points.size(), Param2d(kNaN, kNaN, -1)), pb = pa;
        std::vector<DVec3> xa, xb;
        g->graphProjectFac(f, points, graph, pa, xa);
        r->graphProjectFac(f, points, graph, pb, xb);
        for (std::size_t j = 0; j < pa.size(); ++j) {
            EXPECT_TRUE(same(pa[j], pb[j])) << j;
            EXPECT_TRUE(same(xa[j], xb[j])) << j;
        }
    }
}

// --- Composite faces against independent answers ---

TEST(VirtualFaceProjection, GridSideCompositeAgreesWithBruteForceThePlaneAndOpenCascade) {
    const auto r = gridBox(8);
    // These members form the side in the plane z = 0, which is why the expected foot of (x, y, z)
    // is (x, y, 0).
    const std::vector<int> side = gridBoxSide(8, 2, false);
    const auto g = compositeFacesOver(r, side);
    const int c = compositeOf(*g);
    ASSERT_GE(c, 0);
    // Turns the relative geometry tolerance into a length by scaling it with the size of the
    // model.
    const double tol = g->getGScale(GeomMesh::BOX0) * g->getGTol();
    const auto shape = qntavrel::occt::tableToShape(r->table(), g->getGScale(GeomMesh::BOX0));
    std::mt19937 rng(11);
    // x and y reach one unit past the 8 x 8 side, so points beyond the edge are tested as well as
    // points over it.
    std::uniform_real_distribution<double> xy(-1.0, 9.0), z(-0.5, 0.5);
    int insideFeet = 0;
    for (int i = 0; i < 150; ++i) {
        const DVec3 p(xy(rng), xy(rng), z(rng));
        SCOPED_TRACE(testing::Message() << "point " << p.x << " " << p.y << " " << p.z);
        Param2d res;
        const double d = g->pointProjectFac(c, Param2d(kNaN, kNaN, -1), p, res);
        const Brute brute = bruteForce(*r, side, p);
        EXPECT_NEAR(d, brute.dist, tol);
        // The result must name a real member face, not the composite; it is checked first because
        // the face number is used for the evaluation below.
        ASSERT_NE(std::find(side.begin(), side.end(), res.face), side.end());
        DVec3 foot;
        g->evalCoordFac(res, foot);
        // Ties the two outputs together: the distance returned must be the one to the point that
        // the returned parameters describe.
        EXPECT_NEAR((foot - p).norm(), d, tol);
        const bool inside = p.x > 0 && p.x < 8 && p.y > 0 && p.y < 8;
        // Beyond the edge only the brute-force answer applies. There the foot may lie on a surface
        // past its face, so |z| and the distance to trimmed faces need not match it.
        if (!inside) continue;
        ++insideFeet;
        // The foot straight below, on the member whose box holds it.
        EXPECT_NEAR(d, std::abs(p.z), tol);
        EXPECT_NEAR((foot - DVec3(p.x, p.y, 0)).norm(), 0.0, tol);
        // The comparisons include the ends, so a foot on an edge shared by two members passes with
        // either.
        const auto box = r->getFacBox(res.face);
        EXPECT_TRUE(p.x >= box->getMinCoord(0) && p.x <= box->getMaxCoord(0) && p.y >= box->getMinCoord(1) &&
                    p.y <= box->getMaxCoord(1));
        EXPECT_NEAR(d, occtDistance(shape, side, p), 1e-7);
    }
    // Guards against a test that checks nothing: about 0.8 * 0.8 * 150 = 96 points are expected
    // over the side.
    EXPECT_GT(insideFeet, 50);
}

TEST(VirtualFaceProjection, CylinderCompositeAgreesWithBruteForceTheCylinderAndOpenCascade) {
    const auto r = cylinderPart();
    const std::vector<int> side = {0, 1};
    const auto g = compositeFacesOver(r, side);
    const int c = compositeOf(*g);
    ASSERT_GE(c, 0);
    const double tol = g->getGScale(GeomMesh::BOX0) * g->getGTol();
    const auto shape = qntavrel::occt::tableToShape(r->table(), g->getGScale(GeomMesh::BOX0));
    // The frame of the angle: u = 0 at e1, u = pi / 2 at e2.
    DVec3 x0, x1;
    // The directions are read from the geometry itself, so the test does not depend on how the
    // cylinder chooses its zero angle. At v = 0 the points lie on the circle about the centre;
    // subtracting it and dividing by the radius leaves unit vectors.
    r->faceEval0(0, 0.0, 0.0, x0);
    r->faceEval0(0, kPi / 2, 0.0, x1);
    const DVec3 e1 = (x0 - kCylCentre) * (1.0 / kCylRadius), e2 = (x1 - kCylCentre) * (1.0 / kCylRadius);
    std::mt19937 rng(5);
    // Radii run from 0.9 to 2.1, on both sides of the surface at 1.5. Heights stay between 0.15
    // and 2.85, so the foot never falls on an end circle.
    std::uniform_real_distribution<double> angle(0.0, 2 * kPi), radius(0.6 * kCylRadius, 1.4 * kCylRadius),
        height(0.05 * kCylHeight, 0.95 * kCylHeight);
    for (int i = 0; i < 120; ++i) {
        const double a = angle(rng), rho = radius(rng), h = height(rng);
        // Near the seams either face is a correct answer, and u could be 0 or 2π for the same
        // point, so the exact checks below would not hold.
        if (std::abs(a - kPi) < 1e-6 || a < 1e-6 || 2 * kPi - a < 1e-6) continue;
        const DVec3 p = kCylCentre + kCylAxis * h + (e1 * std::cos(a) + e2 * std::sin(a)) * rho;
        SCOPED_TRACE(testing::Message() << "angle " << a << " radius " << rho << " height " << h);
        Param2d res;
        const double d = g->pointProjectFac(c, Param2d(kNaN, kNaN, -1), p, res);
        // The foot lies on the same ray from the axis, so radius 2.1 gives 0.6, and radius 0.9
        // gives 0.6 as well.
        EXPECT_NEAR(d, std::abs(rho - kCylRadius), tol);
        EXPECT_EQ(res.face, a < kPi ? 0 : 1);
        // The angle runs on across the members: face 1 has u between π and 2π and does not begin
        // again at 0.
        EXPECT_NEAR(res.u, a, 1e-8);
        EXPECT_NEAR(res.v, h, 1e-8);
        EXPECT_NEAR(d, bruteForce(*r, side, p).dist, tol);
        EXPECT_NEAR(d, occtDistance(shape, side, p), 1e-7);
    }
}

// A plane whose projections append (surface id, point) to a log.
class CountingPlane : public qntavrel::TavrelPlane {
public:
    using Log = std::vector<std::pair<int, DVec3>>;
    // The plane is z = 0 with u = x and v = y, each from -10 to 10. The log is not owned and must
    // outlive the surface.
    CountingPlane(int id, Log* log)
        : qntavrel::TavrelPlane(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -10, 10, -10, 10), id_(id), log_(log) {}
    void surfProjectImpl(const ProjectionData<GeomSurf>& d, DVec2* uv, double* dist) const override {
        // Each point is logged before the real projection, so an attempt that throws is recorded
        // too. The method is const, yet it may append because only the pointer is a member.
        for (int j = 0; j < d.numPoints; ++j) log_->emplace_back(id_, d.points[j]);
        qntavrel::TavrelPlane::surfProjectImpl(d, uv, dist);
    }

private:
    int id_;
    Log* log_;
};

// Faces of z = 0 side by side, [i, i + 1] x [0, 1] (face i, two unless asked for more), each on
// its own counting plane reaching beyond the faces, joined into one composite face.
struct CountingPair {
    // Declared first so that it is destroyed last, after the geometry whose planes point to it.
    // Those planes keep its address, so a pair has to be used where it was built.
    CountingPlane::Log log;
    std::shared_ptr<Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> g;
    int face = -1;

    explicit CountingPair(int n = 2) {
        Part3Table t;
        t.type = 2;
        std::vector<int> members;
        for (int i = 0; i < n; ++i) {
            Part3Table::Face f;
            // The surface id equals the face number, so the log reads directly as the order in
            // which faces were tried.
            f.surface = std::make_shared<CountingPlane>(i, &log);
            f.parBox = {double(i), double(i + 1), 0, 1};
            t.faces.push_back(f);
            members.push_back(i);
        }
        // Tests read the log from its start, so building the part and the composite must not
        // project anything onto these planes.
        real = parttest::part(t);
        g = compositeFacesOver(real, members);
        face = compositeOf(*g);
    }
    // One entry for each projected point, in order and with repeats kept.
    std::vector<int> faces() const {
        std::vector<int> out;
        for (const auto& [id, p] : log) out.push_back(id);
        return out;
    }
};

TEST(VirtualFaceProjection, TheWalkTriesTheStartGuessFaceFirstAndStopsEarly) {
    struct Case {
        const char* name;
        std::vector<Param2d> starts;  // several go through a graph of known neighbours
        DVec3 point;
        // The exact sequence of faces expected in the log; an extra attempt fails the case just as
        // a missing one does.
        std::vector<int> tried;
        // -1 accepts either face, for a point on the shared edge reached without a start.
        int face;
        double dist;
        int members = 2;
    };
    const Param2d none(kNaN, kNaN, -1), on0(0.5, 0.5, 0), on1(1.5, 0.5, 1), on1b(1.2, 0.4, 1);
    // The early stop in numbers: for (0.5, 0.5, 0.2) face 0 gives distance 0.2, while face 1's box
    // begins at x = 1, which is 0.5 away and cannot do better, so only face 0 is tried.
    const std::vector<Case> cases = {
        {"in both boxes, start on 1", {on1}, DVec3(1, 0.5, 0), {1}, 1, 0.0},
        {"in both boxes, start on 0", {on0}, DVec3(1, 0.5, 0), {0}, 0, 0.0},
        {"in both boxes, no start", {none}, DVec3(1, 0.5, 0), {0, 1}, -1, 0.0},
        {"next box farther than the distance", {none}, DVec3(0.5, 0.5, 0.2), {0}, 0, 0.2},
        {"start face misses, the next holds", {on1}, DVec3(0.5, 0.5, 0), {1, 0}, 0, 0.0},
        {"every projection outside", {none}, DVec3(3, 0.5, 0.1), {1, 0}, 1, 0.1},
        {"starts on both faces, in both boxes", {on1, on0}, DVec3(1, 0.5, 0), {0}, 0, 0.0},
        {"starts on both faces, above face 1", {on0, on1}, DVec3(1.5, 0.5, 0.3), {1, 0}, 1, 0.3},
        {"two starts on face 1, point on face 0", {on1, on1b}, DVec3(0.5, 0.5, 0), {0, 1}, 0, 0.0},
        // The start guesses' face comes first though its box lies farther than face 0's.
        {"two starts on face 1, point above face 0", {on1, on1b}, DVec3(0.5, 0.5, 0.3), {1, 0}, 0, 0.3},
        {"no start guess at all", {}, DVec3(1.7, 0.5, 0.05), {1}, 1, 0.05},
        // Face 0 holds the point, face 1 misses it, and face 2's box lies farther than face 0's
        // point: the walk ends after the miss.
        {"the stop after a miss", {on0, on1}, DVec3(0.5, 0.5, 0.3), {0, 1}, 0, 0.3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair for each case, so the log begins empty.
        CountingPair pair(c.members);
        ASSERT_GE(pair.face, 0);
        Param2d res;
        double d = -1;
        // The unknown guess counts as one start and comes this way; an empty list or several
        // starts go through a graph.
        if (c.starts.size() == 1) {
            d = pair.g->pointProjectFac(pair.face, c.starts[0], c.point, res);
        } else {
            // The point is node 0; its known neighbours lie far away so that no jump is seen.
            std::vector<DVec3> points{c.point};
            std::vector<Param2d> pars{Param2d(kNaN, kNaN, -1)};
            std::vector<std::vector<int>> lists{{}};
            for (const Param2d& s : c.starts) {
                // The size before the push is the index the new neighbour will get. Two starts
                // give the lists {1, 2}, {0}, {0}.
                lists[0].push_back(static_cast<int>(points.size()));
                lists.push_back({0});
                // These nodes are already known, so they are not projected and add nothing to the
                // log.
                points.push_back(DVec3(0, 0, 50));
                pars.push_back(s);
            }
            std::vector<DVec3> coords;
            pair.g->graphProjectFac(pair.face, points, graphOf(lists), pars, coords);
            res = pars[0];
            // The graph call returns no distance, so it is measured from the coordinates it wrote
            // for node 0.
            d = (coords[0] - c.point).norm();
        }
        EXPECT_EQ(pair.faces(), c.tried);
        if (c.face >= 0) {
            EXPECT_EQ(res.face, c.face);
        }
        EXPECT_NEAR(d, c.dist, 1e-12);
        DVec3 foot;
        pair.g->evalCoordFac(res, foot);
        // Holds for the point at x = 3 as well: it lies past both faces, but the planes reach to
        // 10, so the foot stays straight below instead of moving to the edge at x = 2.
        EXPECT_NEAR(foot.x, c.point.x, 1e-12);
        EXPECT_NEAR(foot.y, c.point.y, 1e-12);
        EXPECT_NEAR(foot.z, 0.0, 1e-12);
    }
}

TEST(VirtualFaceProjection, ChainsCarryTheRealFaceOfEachPoint) {
    const auto r = cylinderPart();
    const auto g = compositeFacesOver(r, {0, 1});
    const int c = compositeOf(*g);
    DVec3 x0, x1;
    r->faceEval0(0, 0.0, 0.0, x0);
    r->faceEval0(0, kPi / 2, 0.0, x1);
    const DVec3 e1 = (x0 - kCylCentre) * (1.0 / kCylRadius), e2 = (x1 - kCylCentre) * (1.0 / kCylRadius);
    std::vector<DVec3> points;
    std::vector<double> angles;
    for (int i = 0; i <= 24; ++i) {
        // Angles run from 2.013 to 4.413 and cross the seam at π between i = 11 (3.113) and i = 12
        // (3.213). The offset 0.013 keeps each point clear of the seam.
        const double a = 2.0 + 0.1 * i + 0.013;
        angles.push_back(a);
        points.push_back(kCylCentre + kCylAxis * 1.2 + (e1 * std::cos(a) + e2 * std::sin(a)) * (kCylRadius + 0.05));
    }
    // The vector begins with a stale entry, so the size check shows that the call replaces the
    // contents instead of appending.
    std::vector<Param2d> out{Param2d(9, 9, 9)};
    g->edgProjectFac(c, points, out);
    ASSERT_EQ(out.size(), points.size());
    for (std::size_t j = 0; j < points.size(); ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(out[j].face, angles[j] < kPi ? 0 : 1);
        EXPECT_NEAR(out[j].u, angles[j], 1e-8);
        EXPECT_NEAR(out[j].v, 1.2, 1e-8);
    }
    // Across the grid side: each point on the unit square below it.
    const auto grid = gridBox(4);
    const auto h = compositeFacesOver(grid, gridBoxSide(4, 2, true));
    std::vector<DVec3> line;
    // The points run diagonally from (0.1, 0.3) to (3.71, 3.53), 0.02 above the side z = 4, and so
    // pass over a number of different members.
    for (int i = 0; i < 20; ++i) line.push_back(DVec3(0.1 + 0.19 * i, 0.3 + 0.17 * i, 4.02));
    std::vector<Param2d> res;
    h->edgProjectFac(compositeOf(*h), line, res);
    for (std::size_t j = 0; j < line.size(); ++j) {
        const auto box = grid->getFacBox(res[j].face);
        EXPECT_TRUE(line[j].x >= box->getMinCoord(0) && line[j].x <= box->getMaxCoord(0) &&
                    line[j].y >= box->getMinCoord(1) && line[j].y <= box->getMaxCoord(1))
            << j;
    }
    // The form with parameter vectors needs one surface.
    std::vector<DVec2> uv;
    std::string file;
    EXPECT_EQ(keyOf([&] { g->edgProjectFac(c, points, false, false, DVec2(0, 0), DVec2(0, 0), uv); }, &file),
              "Unsupported_operation_on_virtual_face");
    // The error must come from the virtual geometry itself, not from a real face it handed the
    // call to.
    EXPECT_EQ(file, "geom3virtual");
}

// --- Graphs ---

TEST(VirtualFaceProjection, GraphCases) {
    struct Case {
        const char* name;
        std::vector<DVec3> points;
        std::vector<std::vector<int>> graph;
        std::vector<Param2d> pars;
        // The points in the order they were projected (indices).
        std::vector<int> order;
    };
    const Param2d none(kNaN, kNaN, -1);
    // In the march, node 2 is known and its first open neighbour is 1, which leads to 0. Nothing
    // open is left next to 0, so the search returns to 3, a neighbour of node 2.
    const std::vector<Case> cases = {
        {"all known", {DVec3(0.2, 0.2, 0.1), DVec3(1.5, 0.5, 0.2)}, {{1}, {0}},
         {Param2d(0.2, 0.2, 0), Param2d(1.5, 0.5, 1)}, {}},
        // From the first known point's pending neighbour, then along first open neighbours.
        {"march from the known point", {DVec3(0.1, 0.5, 0), DVec3(0.3, 0.5, 0), DVec3(0.5, 0.5, 0), DVec3(0.7, 0.5, 0)},
         {{1}, {0, 2}, {1, 3}, {2}}, {none, none, Param2d(0.5, 0.5, 0), none}, {1, 0, 3}},
        // Node 1 lies 0.3 above the face, its first neighbour 0.1 from it: a jump, projected
        // again once a neighbour is known; node 2 likewise after node 1.
        {"jumps are deferred", {DVec3(0.2, 0.5, 0), DVec3(0.5, 0.5, 0.3), DVec3(0.5, 0.6, 0.3)}, {{1}, {2, 0}, {1}},
         {none, none, none}, {0, 1, 2, 1, 2}},
        {"isolated points", {DVec3(1.2, 0.1, 0.1), DVec3(0.3, 0.7, 0.0), DVec3(1.9, 0.9, 0.2)}, {{}, {}, {}},
         {none, none, none}, {0, 1, 2}},
        // With no neighbour known the search takes the first open point with a known neighbour.
        {"search for a known neighbour", {DVec3(0.2, 0.2, 0), DVec3(0.4, 0.2, 0), DVec3(1.4, 0.2, 0), DVec3(1.6, 0.2, 0)},
         {{}, {}, {3}, {2}}, {none, none, none, Param2d(1.6, 0.2, 1)}, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingPair pair;
        std::vector<Param2d> pars = c.pars;
        std::vector<DVec3> coords;
        pair.g->graphProjectFac(pair.face, c.points, graphOf(c.graph), pars, coords);
        std::vector<int> order;
        // Logged points are matched to nodes by exact bits, so the points within a case must all
        // differ.
        for (const auto& [id, p] : pair.log) {
            for (std::size_t i = 0; i < c.points.size(); ++i)
                if (same(p, c.points[i])) {
                    order.push_back(static_cast<int>(i));
                    break;
                }
        }
        // A point is tried on one or two faces: count each projection of a point once.
        order.erase(std::unique(order.begin(), order.end()), order.end());
        // Only adjacent repeats were dropped, so a node projected again later still shows: the
        // deferred jumps stay 0, 1, 2, 1, 2.
        EXPECT_EQ(order, c.order);
        ASSERT_EQ(pars.size(), c.points.size());
        ASSERT_EQ(coords.size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            SCOPED_TRACE(i);
            // A node known on entry keeps its parameters, and its coordinates are the input point,
            // not a foot: (0.2, 0.2, 0.1) keeps z = 0.1.
            if (c.pars[i].face != -1) {
                EXPECT_TRUE(same(pars[i], c.pars[i]));
                EXPECT_TRUE(same(coords[i], c.points[i]));
                continue;
            }
            ASSERT_NE(pars[i].face, -1);
            DVec3 foot;
            pair.g->evalCoordFac(pars[i], foot);
            // Bitwise, because the coordinates of a projected node have to be the evaluation of
            // its own parameters.
            EXPECT_TRUE(same(coords[i], foot));
            EXPECT_NEAR(foot.x, c.points[i].x, 1e-12);
            EXPECT_NEAR(foot.y, c.points[i].y, 1e-12);
            EXPECT_NEAR(foot.z, 0.0, 1e-12);
            // No open point of these cases lies on the shared edge x = 1, so the expected face is
            // unambiguous.
            EXPECT_EQ(pars[i].face, c.points[i].x < 1 ? 0 : 1);
        }
    }
}

TEST(VirtualFaceProjection, MalformedGraphsAreRefusedBeforeAnythingIsProjected) {
    CountingPair pair;
    const std::vector<DVec3> points{DVec3(0.2, 0.2, 0), DVec3(0.4, 0.2, 0)};
    const std::vector<std::pair<const char*, Graph>> graphs = {
        {"too few nodes", graphOf({{1}})},
        {"neighbour past the points", graphOf({{1}, {2}})},
        {"negative neighbour", graphOf({{-1}, {0}})},
    };
    for (const auto& [name, graph] : graphs) {
        SCOPED_TRACE(name);
        // Deliberately of the wrong length and with odd values, so that any resizing or writing
        // before the refusal would show below.
        std::vector<Param2d> pars{Param2d(5, 5, 7)};
        std::vector<DVec3> coords;
        EXPECT_EQ(keyOf([&] { pair.g->graphProjectFac(pair.face, points, graph, pars, coords); }),
                  "Internal_geometry_error");
        // An empty log proves that the whole graph is checked before the first projection, even
        // where only a later node is bad.
        EXPECT_TRUE(pair.log.empty());
        ASSERT_EQ(pars.size(), 1u);
        EXPECT_TRUE(same(pars[0], Param2d(5, 5, 7)));
        EXPECT_TRUE(coords.empty());
    }
}

TEST(VirtualFaceProjection, AStructuredMeshLandsOnTheGridFacesBelowIt) {
    const auto r = gridBox(8);
    const auto g = compositeFacesOver(r, gridBoxSide(8, 0, true));
    const int c = compositeOf(*g);
    const int n = 40;
    std::vector<DVec3> points;
    // i runs fastest here, as in meshGraph; otherwise the neighbour lists would join nodes that
    // are not adjacent. The nodes are about 0.2 apart and at most 0.01 off the side x = 8, so no
    // projection looks like a jump.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            points.push_back(DVec3(8.0 + 0.01 * std::sin(i + j), 0.05 + 7.9 * i / (n - 1), 0.05 + 7.9 * j / (n - 1)));
    // Passed in empty, so no node is known beforehand; the call has to size both vectors, which
    // are indexed by node below.
    std::vector<Param2d> pars;
    std::vector<DVec3> coords;
    g->graphProjectFac(c, points, meshGraph(n, n), pars, coords);
    // The floor of 1e-6 keeps the bound usable when the geometry's own tolerance is tighter.
    const double tol = g->getGScale(GeomMesh::BOX0) * std::max(g->getGTol(), 1e-6);
    for (std::size_t k = 0; k < points.size(); ++k) {
        SCOPED_TRACE(k);
        const DVec3 foot(8.0, points[k].y, points[k].z);
        EXPECT_NEAR((coords[k] - foot).norm(), 0.0, tol);
        const auto box = r->getFacBox(pars[k].face);
        EXPECT_TRUE(foot.y >= box->getMinCoord(1) && foot.y <= box->getMaxCoord(1) && foot.z >= box->getMinCoord(2) &&
                    foot.z <= box->getMaxCoord(2));
    }
}

// The real projection's failure reaches the caller.
TEST(VirtualFaceProjection, APointThatCannotBeProjectedFailsWithAKey) {
    CountingPair pair;
    Param2d res;
    const std::string key =
        keyOf([&] { (void)pair.g->pointProjectFac(pair.face, Param2d(kNaN, kNaN, -1), DVec3(kNaN, 0, 0), res); });
    // Only the presence of a key is required, since which one appears is up to the real
    // projection.
    EXPECT_FALSE(key.empty());
}

} // namespace
