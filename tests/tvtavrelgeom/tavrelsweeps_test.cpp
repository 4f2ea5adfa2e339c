// Tests of the kernel's extrusion (in layers, scaled and twisted) and revolution: volumes and areas of the bridge's shapes
// (BRepGProp) against closed forms, histories against a geometric brute force, the in-place
// members and the failures, which leave the part as it was.
#include "occtsweeps.h"

#include <gtest/gtest.h>

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/modellingfixtures.h"
#include "real/parttables.h"
#include "sweepfixtures.h"
#include "sweephistory.h"

namespace {

using namespace parttest;
using kerneltest::detailOf;
using kerneltest::keyOf;
using qnbase::Prop;

constexpr double pi = M_PI;

// The work plane of columns o, a and b.
SweepOptions& workPlane(SweepOptions& o, const DVec3& origin, const DVec3& a, const DVec3& b) {
    return o.array("wrkpln", 3, 3, {origin.x, a.x, b.x, origin.y, a.y, b.y, origin.z, a.z, b.z});
}

Part3Table square() {
    Part3Table t;
    for (const DVec3& p : {DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(1, 1, 0), DVec3(0, 1, 0)})
        t.vertices.push_back(modelling::detail::vertexAt(p));
    for (int k = 0; k < 4; ++k) t.edges.push_back(modelling::detail::segment(t, k, (k + 1) % 4));
    modelling::detail::planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), {0, 1, 0, 1},
                                  {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    return t;
}

// The square's boundary as a curve object: four isolated edges.
Part3Table squareOutline() {
    Part3Table t = square();
    t.faces.clear();
    t.type = 1;
    for (Part3Table::Edge& e : t.edges) e.isolated = true;
    return t;
}

std::shared_ptr<Geom3> extruded(const Part3Table& t, SweepOptions& o) {
    std::shared_ptr<Geom3> g = part(t);
    tavrelGeomUtil().extrude(g, o.prop, true);
    return g;
}

std::shared_ptr<Geom3> revolved(const Part3Table& t, SweepOptions& o) {
    std::shared_ptr<Geom3> g = part(t);
    Prop out;
    tavrelGeomUtil().revolve(g, o.prop, out, true);
    return g;
}

double volume(const Part3Table& t) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(shapeOf(t), props);
    return props.Mass();
}

// The volume integrated to a relative error of 1e-12, as B-spline faces need.
double fineVolume(const Part3Table& t) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(shapeOf(t), props, 1e-12);
    return props.Mass();
}

double area(const Part3Table& t) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shapeOf(t), props);
    return props.Mass();
}

TEST(TavrelSweeps, ExtrusionsHaveTheVolumesAndAreasOfTheClosedForms) {
    struct Case {
        const char* name;
        Part3Table table;
        std::function<void(SweepOptions&)> wp;
        double distance, volume, area;
        double lowZ, highZ;  // the z range of the result
    };
    const double r = 0.5;
    const std::vector<Case> cases = {
        {"square along its normal", square(), nullptr, 2.0, 2.0, 10.0, 0.0, 2.0},
        {"square against the work plane's normal", square(),
         [](SweepOptions& o) { workPlane(o, DVec3(0, 0, 5), DVec3(1, 0, 5), DVec3(0, 1, 5)); }, -0.5, 0.5, 4.0, -0.5, 0.0},
        {"face with a hole", modelling::planarFaceWithHole(), nullptr, 0.5, 4.0, 16.0 + 16.0 * 0.5, 0.0, 0.5},
        {"disc", modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), r), nullptr, 3.0,
         pi * r * r * 3.0, 2 * pi * r * r + 2 * pi * r * 3.0, 0.0, 3.0},
        // The oblique normal (0, -1, 1) / sqrt 2 of a tilted work plane: the prism's height 2 / sqrt 2.
        {"square along a tilted work plane", square(),
         [](SweepOptions& o) { workPlane(o, DVec3(0, 0, 0), DVec3(2, 0, 0), DVec3(0, 1, 1)); }, 2.0, std::sqrt(2.0), NAN,
         0.0, std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            SweepOptions o;
            o.distance(c.distance);
            if (c.wp) c.wp(o);
            const Part3Table t = tableOf(extruded(c.table, o));
            EXPECT_EQ(t.type, 3);
            EXPECT_EQ(t.numDomains, 1);
            EXPECT_EQ(t.faces.size(), 2 * c.table.faces.size() + c.table.edges.size());
            EXPECT_NEAR(volume(t), c.volume, 1e-9);
            if (!std::isnan(c.area)) {
                EXPECT_NEAR(area(t), c.area, 1e-9);
            }
            double lo = INFINITY, hi = -INFINITY;
            for (const Part3Table::Vertex& v : t.vertices) lo = std::min(lo, v.point.z), hi = std::max(hi, v.point.z);
            EXPECT_NEAR(lo, c.lowZ, 1e-12);
            EXPECT_NEAR(hi, c.highZ, 1e-12);
        });
    }
}

TEST(TavrelSweeps, RevolutionsHaveThePappusVolumes) {
    struct Case {
        const char* name;
        Part3Table table;
        double fullVolume;
    };
    const double R = 3.0, r = 0.5;
    const std::vector<Case> cases = {
        {"rectangle", modelling::rectangleInXzPlane(), 3 * pi},
        {"half disc", modelling::halfDiscInXzPlane(r), 4.0 / 3.0 * pi * r * r * r},
        {"disc off the axis", modelling::planarDisc(DVec3(R, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), r),
         2 * pi * pi * R * r * r},
    };
    struct Turn {
        const char* name;
        std::function<void(SweepOptions&)> set;
        double share;
    };
    const std::vector<Turn> turns = {
        {"full turn by default", [](SweepOptions&) {}, 1.0},
        {"full turn as one angle", [](SweepOptions& o) { o.angles({2 * pi}); }, 1.0},
        {"quarter turn", [](SweepOptions& o) { o.angles({pi / 2}); }, 0.25},
        {"quarter turn from pi", [](SweepOptions& o) { o.angles({pi, 1.5 * pi}); }, 0.25},
    };
    for (const Case& c : cases)
        for (const Turn& turn : turns) {
            SCOPED_TRACE(std::string(c.name) + ", " + turn.name);
            reported([&] {
                SweepOptions o;
                o.axis(DVec3(0, 0, 0), DVec3(0, 0, 1));
                turn.set(o);
                const Part3Table t = tableOf(revolved(c.table, o));
                EXPECT_EQ(t.type, 3);
                EXPECT_EQ(t.numDomains, 1);
                EXPECT_NEAR(volume(t), c.fullVolume * turn.share, 1e-9 * c.fullVolume);
            });
        }
    // The axis in the coordinates of the xz work plane: its second axis, z.
    reported([] {
        SweepOptions o;
        workPlane(o, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1)).array("revaxis", 2, 2, {0, 0, 0, 1});
        o.angles({pi / 2});
        EXPECT_NEAR(volume(tableOf(revolved(modelling::rectangleInXzPlane(), o))), 0.75 * pi, 1e-9);
    });
}

// Two unit squares in z = 0 sharing the edge x = 1 (edge 6), both normals +z.
Part3Table twoSquares() {
    Part3Table t;
    for (int k = 0; k < 6; ++k) t.vertices.push_back(modelling::detail::vertexAt(DVec3(k % 3, k / 3, 0)));
    const int ends[7][2] = {{0, 1}, {1, 2}, {2, 5}, {5, 4}, {4, 3}, {3, 0}, {1, 4}};
    for (const auto& e : ends) t.edges.push_back(modelling::detail::segment(t, e[0], e[1]));
    auto plane = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0, 2, 0, 1);
    const std::vector<std::pair<int, int>> boundary[2] = {{{0, 1}, {6, 1}, {4, 1}, {5, 1}}, {{1, 1}, {2, 1}, {3, 1}, {6, -1}}};
    const int corners[2][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}};
    for (int f = 0; f < 2; ++f) {
        Part3Table::Face face;
        face.surface = plane;
        face.parBox = {static_cast<double>(f), f + 1.0, 0, 1};
        face.edges = boundary[f];
        for (int v : corners[f])
            face.vertexParams.push_back({v, t.vertices[static_cast<std::size_t>(v)].point.x, t.vertices[static_cast<std::size_t>(v)].point.y});
        t.faces.push_back(face);
    }
    t.type = 2;
    return t;
}

// Faces sharing an edge give solids sharing the face that edge sweeps.
TEST(TavrelSweeps, FacesSharingAnEdgeGiveSolidsSharingAFace) {
    reported([] {
        SweepOptions o;
        o.distance(1.5);
        const std::shared_ptr<Geom3> g = extruded(twoSquares(), o);
        const Part3Table t = tableOf(g);
        EXPECT_EQ(t.numDomains, 2);
        ASSERT_EQ(t.faces.size(), 11u);
        EXPECT_NEAR(volume(t), 3.0, 1e-9);
        const auto images = imagesOf(*g->getAssocHistory()->getParentMap(0), 1, 6);
        EXPECT_EQ(images.size(), 2u);
        int shared = 0;
        for (const Part3Table::Face& f : t.faces)
            if (std::min(f.up, f.down) == 1 && std::max(f.up, f.down) == 2) {
                ++shared;
                DVec3 p;
                middleNormal(f, p);
                EXPECT_NEAR(p.x, 1.0, 1e-12);
            }
        EXPECT_EQ(shared, 1);
    });
}

// The square with edge 0 running from vertex 1 to 0 against its line (sense -1).
Part3Table squareWithReversedEdge() {
    Part3Table t = square();
    std::swap(t.edges[0].start, t.edges[0].end);
    t.edges[0].sense = -1;
    t.faces[0].edges[0].second = -1;
    return t;
}

// The square facing -z: sense -1, its boundary clockwise about +z.
Part3Table squareFacingDown() {
    Part3Table t = square();
    t.faces[0].sense = -1;
    for (auto& [e, value] : t.faces[0].edges) value = -value;
    return t;
}

TEST(TavrelSweeps, ExtrusionHistoryMapsToBottomAndTopCopies) {
    struct Case {
        const char* name;
        Part3Table in;
    };
    const std::vector<Case> cases = {{"face with a hole", modelling::planarFaceWithHole()},
                                     {"edge against its curve", squareWithReversedEdge()},
                                     {"face against its surface", squareFacingDown()}};
    // Signs -1 seen for edges and faces over all cases: copies that turn are covered.
    bool turned[2] = {false, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            const Part3Table& in = c.in;
            const DVec3 d(0, 0, -0.5);
            SweepOptions o;
            o.distance(-0.5);
            workPlane(o, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0));
            const std::shared_ptr<Geom3> g = extruded(in, o);
            const Part3Table out = tableOf(g);
            const std::size_t V = in.vertices.size(), E = in.edges.size();
            ASSERT_EQ(out.vertices.size(), 2 * V);
            ASSERT_EQ(out.edges.size(), 2 * E + V);
            ASSERT_EQ(out.faces.size(), 2 + E);
            const std::shared_ptr<AssocHistory> h = g->getAssocHistory();
            ASSERT_TRUE(h);
            ASSERT_EQ(h->getNParents(), 1);
            EXPECT_EQ(h->getParentIndex(0), 0);
            const qngeom::GeomAssoc& a = *h->getParentMap(0);
            const auto same = [](DVec3 p) { return p; };
            expectBruteForceHistory(in, out, a, {{same, same}, {[d](DVec3 p) { return p + d; }, same}}, true);
            // The bottom copies are the input's entities with their numbers.
            for (int v = 0; v < static_cast<int>(V); ++v) EXPECT_TRUE(imagesOf(a, 0, v).count({v, 1}));
            for (int e = 0; e < static_cast<int>(E); ++e) EXPECT_TRUE(imagesOf(a, 1, e).count({e, 1}));
            EXPECT_TRUE(imagesOf(a, 2, 0).count({0, 1}));
            for (int dim = 1; dim <= 2; ++dim)
                for (int k = 0; k < (dim == 1 ? static_cast<int>(E) : 1); ++k)
                    for (const auto& [r, sign] : imagesOf(a, dim, k)) turned[dim - 1] = turned[dim - 1] || sign < 0;
            // Generated: the side edges from the vertices, the side faces from the edges, the solid.
            EXPECT_EQ(generated(a, 0), 0);
            EXPECT_EQ(generated(a, 1), static_cast<int>(V));
            EXPECT_EQ(generated(a, 2), static_cast<int>(E));
            EXPECT_EQ(imagesOf(a, 3, 0), (std::set<std::pair<int, int>>{{0, 1}}));
            EXPECT_EQ(generated(a, 3), 1);
        });
    }
    EXPECT_TRUE(turned[0]);
    EXPECT_TRUE(turned[1]);
}

TEST(TavrelSweeps, RevolutionHistoryMapsToTheTurnedCopiesOrTheSeam) {
    const auto rotation = [](double angle) {
        return [angle](DVec3 p) {
            return DVec3(p.x * std::cos(angle) - p.y * std::sin(angle), p.x * std::sin(angle) + p.y * std::cos(angle), p.z);
        };
    };
    const Part3Table in = modelling::rectangleInXzPlane();
    for (const auto& [angles, share] : std::vector<std::pair<qnbase::VecDouble, double>>{
             {{pi / 2}, 0.25}, {{pi / 3, pi}, 1.0 / 3.0}, {{2 * pi}, 1.0}}) {
        SCOPED_TRACE("angles to " + std::to_string(angles.back()));
        reported([&, &angles = angles, share = share] {
            SweepOptions o;
            o.axis(DVec3(0, 0, -1), DVec3(0, 0, 2)).angles(angles);
            const std::shared_ptr<Geom3> g = revolved(in, o);
            const Part3Table out = tableOf(g);
            EXPECT_NEAR(volume(out), 3 * pi * share, 1e-9);
            const bool full = share == 1.0;
            const double a0 = angles.size() == 2 ? angles[0] : 0.0;
            const std::shared_ptr<AssocHistory> h = g->getAssocHistory();
            ASSERT_TRUE(h);
            ASSERT_EQ(h->getNParents(), 1);
            expectBruteForceHistory(in, out, *h->getParentMap(0),
                                    {{rotation(a0), rotation(a0)}, {rotation(angles.back()), rotation(angles.back())}},
                                    !full);
            // A full turn has no caps: the four swept faces only.
            EXPECT_EQ(out.faces.size(), full ? 4u : 6u);
        });
    }
}

TEST(TavrelSweeps, HalfDiscTurnsIntoABallThroughItsPoles) {
    reported([] {
        SweepOptions o;
        o.axis(DVec3(0, 0, 0), DVec3(0, 0, 1));
        const std::shared_ptr<Geom3> g = revolved(modelling::halfDiscInXzPlane(2.0), o);
        const Part3Table out = tableOf(g);
        EXPECT_NEAR(volume(out), 32.0 / 3.0 * pi, 1e-9);
        EXPECT_NEAR(area(out), 16 * pi, 1e-9);
        const qngeom::GeomAssoc& a = *g->getAssocHistory()->getParentMap(0);
        // The poles stay, the arc is the seam, the diameter on the axis sweeps nothing.
        for (int v = 0; v < 2; ++v) EXPECT_EQ(imagesOf(a, 0, v).size(), 1u);
        EXPECT_EQ(imagesOf(a, 1, 0).size(), 1u);
        EXPECT_TRUE(imagesOf(a, 1, 1).empty());
        EXPECT_TRUE(imagesOf(a, 2, 0).empty());
    });
}

TEST(TavrelSweeps, EdgesWithoutFacesSweepIntoFaces) {
    reported([] {
        SweepOptions o;
        o.distance(3.0);
        workPlane(o, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0));
        const Part3Table t = tableOf(extruded(squareOutline(), o));
        EXPECT_EQ(t.type, 2);
        EXPECT_EQ(t.numDomains, 0);
        EXPECT_EQ(t.faces.size(), 4u);
        EXPECT_NEAR(area(t), 12.0, 1e-9);
        SweepOptions turn;
        turn.axis(DVec3(0, 0, 0), DVec3(0, 0, 1)).angles({pi});
        Part3Table segment = modelling::rectangleInXzPlane();
        segment.faces.clear();
        segment.type = 1;
        for (Part3Table::Edge& e : segment.edges) e.isolated = true;
        // The rectangle's outline half a turn: two half annuli and two half cylinder walls.
        const Part3Table r = tableOf(revolved(segment, turn));
        EXPECT_EQ(r.type, 2);
        EXPECT_NEAR(area(r), 2 * (pi * (4 - 1) / 2) + pi * 1 + pi * 2, 1e-9);
    });
}

TEST(TavrelSweeps, MembersChangeThePartInPlace) {
    reported([] {
        auto p = std::static_pointer_cast<Tavrel3Part>(part(square()));
        const Tavrel3Part copy(*p);
        // A one-parent history from parent 4 is composed before the extrusion's.
        const std::vector<int> counts = {4, 4, 1, 0};
        p->setAssocHistory(std::make_shared<AssocHistory>(
            std::vector<AssocHistory::Entry>{{4, qngeom::GeomAssoc::createIdentity(counts, false)}}));
        SweepOptions o;
        o.distance(1.0);
        EXPECT_EQ(p->extrude(o.prop, false), 0);
        EXPECT_EQ(p->table().type, 3);
        EXPECT_EQ(p->getNumDom(), 1);
        EXPECT_EQ(p->getNumFac(), 6);
        EXPECT_EQ(copy.getNumFac(), 1);
        const std::shared_ptr<AssocHistory> h = p->getAssocHistory();
        ASSERT_EQ(h->getNParents(), 1);
        EXPECT_EQ(h->getParentIndex(0), 4);
        EXPECT_EQ(imagesOf(*h->getParentMap(0), 2, 0).size(), 2u);
        EXPECT_NEAR(volume(p->table()), 1.0, 1e-9);

        auto q = std::static_pointer_cast<Tavrel3Part>(part(modelling::rectangleInXzPlane()));
        SweepOptions turn;
        turn.axis(DVec3(0, 0, 0), DVec3(0, 0, 1)).angles({pi / 2});
        Prop out;
        q->revolve(turn.prop, out, false);
        EXPECT_EQ(q->table().type, 3);
        EXPECT_NEAR(volume(q->table()), 0.75 * pi, 1e-9);
        EXPECT_TRUE(out.getPropNames().empty());
        EXPECT_EQ(q->getAssocHistory()->getNParents(), 1);
    });
}

TEST(TavrelSweeps, SlotsLeaveTheGivenPartAndRefuseOtherGeometries) {
    reported([] {
        std::shared_ptr<Geom3> g = part(square());
        const std::shared_ptr<Geom3> before = g;
        const std::uint64_t sum = before->calculateCheckSum();
        SweepOptions o;
        o.distance(1.0);
        EXPECT_EQ(tavrelGeomUtil().extrude(g, o.prop, true), 0);
        EXPECT_NE(g, before);
        EXPECT_EQ(before->calculateCheckSum(), sum);
        EXPECT_EQ(tableOf(before).faces.size(), 1u);
        EXPECT_FALSE(before->getAssocHistory());
    });
    std::shared_ptr<Geom3> none;
    SweepOptions o;
    o.distance(1.0);
    EXPECT_EQ(keyOf([&] { tavrelGeomUtil().extrude(none, o.prop, true); }), "Internal_geometry_error@occtsweeps");
}

// Four threads extruding and revolving separate parts give the serial results.
// Extrusion, revolution and deletion on separate parts in four threads at once: the kernel
// shares nothing between parts beyond what is read-only.
TEST(TavrelModellingThreads, ExtrudeRevolveAndDeleteGiveTheSerialResults) {
    const auto run = [](int k) {
        SweepOptions o;
        if (k % 3 == 0) {
            o.distance(k + 1.0);
            return extruded(modelling::planarFaceWithHole(), o)->calculateCheckSum();
        }
        if (k % 3 == 2) {
            auto blocks = std::make_shared<Tavrel3Part>(modelling::twoBlocksSharingFace());
            Prop in, out;
            in.init("face", std::string("all"));
            blocks->del(in, out);
            return blocks->calculateCheckSum();
        }
        o.axis(DVec3(0, 0, 0), DVec3(0, 0, 1)).angles({k * 0.5});
        return revolved(modelling::halfDiscInXzPlane(k), o)->calculateCheckSum();
    };
    expectSerialResults(run);
}

// Layered extrusion: distances 1 x n, scales (one row, or two along the work plane's axes, of
// their own length) and twists, given where not empty.
SweepOptions& layered(SweepOptions& o, const std::vector<double>& distances,
                      const std::vector<std::vector<double>>& scales = {}, const qnbase::VecDouble& twists = {}) {
    const int n = static_cast<int>(distances.size());
    o.array("distance", 1, n, distances);
    if (!scales.empty()) {
        std::vector<double> byRows;
        for (const auto& row : scales) byRows.insert(byRows.end(), row.begin(), row.end());
        o.array("scale", static_cast<int>(scales.size()), static_cast<int>(scales.front().size()), byRows);
    }
    if (!twists.empty()) {
        o.prop.init("twist", twists);
        o.prop.check("twist", false);
    }
    return o;
}

// The section's state at the end of a layer in the xy work plane through origin: p mapped by the
// scales (sx, sy) and the turn phi about the origin, then raised by d.
std::function<DVec3(DVec3)> layerMotion(const DVec3& origin, double d, double sx, double sy, double phi) {
    return [=](DVec3 p) {
        const DVec3 q = p - origin;
        const double x = sx * q.x, y = sy * q.y;
        return origin + DVec3(std::cos(phi) * x - std::sin(phi) * y, std::sin(phi) * x + std::cos(phi) * y, q.z + d);
    };
}

// One layer of height h over a section of area A, scaled by s and turned by phi about the work
// plane's origin, holds h A (s^2 + s cos phi + 1) / 3: the section at height t is the linear image
// (1 - t) I + t s R(phi) of the base. Layers are domains, their sections interior faces.
TEST(TavrelSweeps, LayersHaveTheVolumesOfTheLinearSections) {
    const auto closed = [](double h, double a, double s, double phi) { return h * a * (s * s + s * std::cos(phi) + 1) / 3; };
    struct Case {
        const char* name;
        Part3Table table;
        DVec3 origin;
        std::vector<double> distances;
        std::vector<std::vector<double>> scales;
        qnbase::VecDouble twists;
        double volume;
        double tol = 1e-9;  // relative
    };
    const double A = 8.0;  // the face with a hole
    const std::vector<Case> cases = {
        {"prisms in two layers", square(), DVec3(0, 0, 0), {1, 2.5}, {}, {}, 2.5},
        // Faces sharing an edge: one side face on it per layer, a domain per face and layer.
        {"two squares in prisms", twoSquares(), DVec3(0, 0, 0), {1, 2}, {}, {}, 4.0},
        {"scaled by 2", square(), DVec3(0, 0, 0), {1}, {{2}}, {}, closed(1, 1, 2, 0)},
        {"twisted by pi / 2", square(), DVec3(0.5, 0.5, 0), {2}, {}, {pi / 2}, 2.0 * 2 / 3},
        {"twisted by pi / 2 about a corner", square(), DVec3(0, 0, 0), {1}, {}, {pi / 2}, 2.0 / 3},
        {"scaled by 1 / 2 and twisted by pi / 3, downwards", square(), DVec3(0.2, 0.3, 0), {-3}, {{0.5}}, {pi / 3},
         closed(3, 1, 0.5, pi / 3)},
        // det((1 - t) I + t diag(2, 1)) = 1 + t.
        {"scaled by 2 along the first axis", square(), DVec3(0, 0, 0), {1}, {{2}, {1}}, {}, 1.5},
        {"face with a hole twisted", modelling::planarFaceWithHole(), DVec3(1.5, 1.5, 0), {1}, {}, {0.3},
         closed(1, A, 1, 0.3)},
        // Discs: cones between scaled circles, ruled B-spline faces between turned ones.
        {"disc scaled by 2", modelling::planarDisc(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5), DVec3(0, 0, 0),
         {1}, {{2}}, {}, closed(1, pi / 4, 2, 0)},
        {"disc twisted about its centre", modelling::planarDisc(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5),
         DVec3(0, 0, 0), {1}, {{1.5}}, {1.0}, closed(1, pi / 4, 1.5, 1.0), 1e-8},
        {"disc twisted about another point", modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5),
         DVec3(0, 0, 0), {1}, {}, {0.5}, closed(1, pi / 4, 1, 0.5), 1e-8},
        // The affine copy of a circle is a B-spline of another parameter than the circle's angle,
        // so that the rulings join points slightly apart: within 1e-4.
        {"disc scaled along one axis", modelling::planarDisc(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5),
         DVec3(0, 0, 0), {1}, {{2}, {1}}, {}, 1.5 * pi / 4, 1e-4},
        // A prism, a scaled layer and a twisted one: 1 + 7 / 3 + 4 * 2 / 3.
        {"prism, scale, twist", square(), DVec3(0, 0, 0), {1, 2, 3}, {{1, 2, 2}}, {0, 0, pi / 2}, 6.0},
        // Prisms of a disc in layers, alone and beside ruled layers.
        {"disc in prisms", modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5), DVec3(0, 0, 0),
         {1, 2}, {}, {}, 2 * pi / 4},
        {"disc in a prism, then twisted", modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5),
         DVec3(0, 0, 0), {1, 2}, {}, {0, 0.5}, pi / 4 + closed(1, pi / 4, 1, 0.5), 1e-8},
        {"disc twisted, then in a prism", modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5),
         DVec3(0, 0, 0), {1, 3}, {}, {0.5, 0.5}, closed(1, pi / 4, 1, 0.5) + 2 * pi / 4, 1e-8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            SweepOptions o;
            workPlane(layered(o, c.distances, c.scales, c.twists), c.origin, c.origin + DVec3(1, 0, 0),
                      c.origin + DVec3(0, 1, 0));
            const Part3Table t = tableOf(extruded(c.table, o));
            const std::size_t n = c.distances.size();
            EXPECT_EQ(t.type, 3);
            EXPECT_EQ(t.numDomains, static_cast<int>(n * c.table.faces.size()));
            // A section per layer end, a side face per edge and layer.
            EXPECT_EQ(t.faces.size(), (n + 1) * c.table.faces.size() + n * c.table.edges.size());
            EXPECT_NEAR(fineVolume(t), c.volume, c.tol * c.volume);
            EXPECT_TRUE(BRepCheck_Analyzer(shapeOf(t)).IsValid());
            // Every section but the bottom and the top lies between two layers.
            std::size_t interior = 0;
            for (const Part3Table::Face& f : t.faces) {
                DVec3 mid;
                const bool flat = qnvec::cross(middleNormal(f, mid), DVec3(0, 0, 1)).norm() < 1e-9;
                interior += flat && f.up > 0 && f.down > 0 ? 1 : 0;
            }
            EXPECT_EQ(interior, (n - 1) * c.table.faces.size());
        });
    }
}

// The history maps every input entity to its copy at the bottom and at the end of every layer:
// brute force against the mapped input, the bottom copies keeping the input's numbers.
TEST(TavrelSweeps, LayerHistoryMapsToEveryLayerEnd) {
    struct Case {
        const char* name;
        Part3Table in;
        std::vector<double> distances;
        std::vector<std::vector<double>> scales;  // two rows
        qnbase::VecDouble twists;
    };
    const std::vector<Case> cases = {
        {"square in prisms", square(), {0.5, 1.0, 2.0}, {{1, 1, 1}, {1, 1, 1}}, {0, 0, 0}},
        {"square scaled and twisted", square(), {1, 2}, {{2, 0.5}, {2, 0.5}}, {0.5, -0.5}},
        {"face with a hole, scaled apart", modelling::planarFaceWithHole(), {-1, -2}, {{1.5, 1.5}, {1, 2}}, {0, 0.2}},
        {"face against its surface", squareFacingDown(), {1, 2}, {{1, 2}, {1, 2}}, {0.4, 0.4}},
        {"disc in a prism, then twisted", modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5),
         {1, 2}, {{1, 1}, {1, 1}}, {0, 0.5}},
    };
    const DVec3 origin(0.25, 0.5, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            const Part3Table& in = c.in;
            SweepOptions o;
            workPlane(layered(o, c.distances, c.scales, c.twists), origin, origin + DVec3(1, 0, 0), origin + DVec3(0, 1, 0));
            const std::shared_ptr<Geom3> g = extruded(in, o);
            const Part3Table out = tableOf(g);
            const std::size_t n = c.distances.size(), V = in.vertices.size(), E = in.edges.size();
            ASSERT_EQ(out.vertices.size(), (n + 1) * V);
            ASSERT_EQ(out.edges.size(), (n + 1) * E + n * V);
            ASSERT_EQ(out.faces.size(), n + 1 + n * E);
            EXPECT_EQ(out.numDomains, static_cast<int>(n));
            const std::shared_ptr<AssocHistory> h = g->getAssocHistory();
            ASSERT_TRUE(h);
            ASSERT_EQ(h->getNParents(), 1);
            const qngeom::GeomAssoc& a = *h->getParentMap(0);
            std::vector<std::pair<std::function<DVec3(DVec3)>, std::function<DVec3(DVec3)>>> motions;
            const auto same = [](DVec3 p) { return p; };
            motions.emplace_back(same, same);
            for (std::size_t k = 0; k < n; ++k)
                motions.emplace_back(layerMotion(origin, c.distances[k], c.scales[0][k], c.scales[1][k], c.twists[k]),
                                     [](DVec3 v) { return v; });  // the sections' normals stay along z
            expectBruteForceHistory(in, out, a, motions, true);
            for (int v = 0; v < static_cast<int>(V); ++v) EXPECT_TRUE(imagesOf(a, 0, v).count({v, 1}));
            for (int e = 0; e < static_cast<int>(E); ++e) EXPECT_TRUE(imagesOf(a, 1, e).count({e, 1}));
            EXPECT_TRUE(imagesOf(a, 2, 0).count({0, 1}));
            // Generated: the side edges and faces of every layer, every layer's domain but the first.
            EXPECT_EQ(generated(a, 1), static_cast<int>(n * V));
            EXPECT_EQ(generated(a, 2), static_cast<int>(n * E));
            EXPECT_EQ(generated(a, 3), static_cast<int>(n));
        });
    }
}

// Three free segments from the origin to (1, 0, 0), (-1, 0, 0) and (0, 1, 0).
Part3Table branchingEdges() {
    Part3Table t;
    for (const DVec3& p : {DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(-1, 0, 0), DVec3(0, 1, 0)})
        t.vertices.push_back(modelling::detail::vertexAt(p));
    for (int k = 1; k <= 3; ++k) t.edges.push_back(modelling::detail::segment(t, 0, k));
    for (Part3Table::Edge& e : t.edges) e.isolated = true;
    t.type = 1;
    return t;
}

// Free edges in layers give a band of faces per edge and layer; a free vertex a chain of segments.
TEST(TavrelSweeps, EdgesInLayersGiveBandsOfFaces) {
    reported([] {
        SweepOptions o;
        workPlane(layered(o, {1, 2, 4}), DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0));
        const Part3Table t = tableOf(extruded(squareOutline(), o));
        EXPECT_EQ(t.type, 2);
        EXPECT_EQ(t.numDomains, 0);
        EXPECT_EQ(t.faces.size(), 3u * 4u);
        EXPECT_EQ(t.edges.size(), 4u * 4u + 3u * 4u);
        EXPECT_NEAR(area(t), 4 * 4.0, 1e-9);
    });
    // The outline twisted in two layers about its centre: one closed band per layer, its side
    // edges shared, the history to the turned copies.
    reported([] {
        const DVec3 origin(0.5, 0.5, 0);
        SweepOptions o;
        workPlane(layered(o, {1, 2}, {}, {pi / 4, pi / 2}), origin, origin + DVec3(1, 0, 0), origin + DVec3(0, 1, 0));
        const Part3Table in = squareOutline();
        const std::shared_ptr<Geom3> g = extruded(in, o);
        const Part3Table t = tableOf(g);
        EXPECT_EQ(t.type, 2);
        EXPECT_EQ(t.faces.size(), 2u * 4u);
        EXPECT_EQ(t.vertices.size(), 3u * 4u);
        EXPECT_EQ(t.edges.size(), 3u * 4u + 2u * 4u);
        EXPECT_TRUE(BRepCheck_Analyzer(shapeOf(t)).IsValid());
        const qngeom::GeomAssoc& a = *g->getAssocHistory()->getParentMap(0);
        const auto same = [](DVec3 p) { return p; };
        expectBruteForceHistory(in, t, a,
                                {{same, same},
                                 {layerMotion(origin, 1, 1, 1, pi / 4), same},
                                 {layerMotion(origin, 2, 1, 1, pi / 2), same}},
                                true);
    });
    // One segment from (0, 0, 0) to (1, 0, 0) twisted by pi / 2 about the z axis through (0.5, 0)
    // over height 1: the saddle z = ... of the hyperbolic paraboloid, and the segment between
    // them; scaled: a trapezoid of area h (1 + s) / 2.
    Part3Table seg;
    seg.vertices.push_back(modelling::detail::vertexAt(DVec3(0, 0, 0)));
    seg.vertices.push_back(modelling::detail::vertexAt(DVec3(1, 0, 0)));
    seg.edges.push_back(modelling::detail::segment(seg, 0, 1));
    seg.edges[0].isolated = true;
    seg.vertices.push_back(modelling::detail::vertexAt(DVec3(3, 3, 0)));
    seg.vertices[2].isolated = true;
    seg.type = 1;
    reported([&] {
        SweepOptions o;
        workPlane(layered(o, {1, 2}, {{3, 3}}), DVec3(0.5, 0, 0), DVec3(1.5, 0, 0), DVec3(0.5, 1, 0));
        const std::shared_ptr<Geom3> g = extruded(seg, o);
        const Part3Table t = tableOf(g);
        EXPECT_EQ(t.type, 2);
        EXPECT_EQ(t.faces.size(), 2u);
        EXPECT_EQ(t.vertices.size(), 3u * 3u);
        EXPECT_EQ(t.edges.size(), 3u + 2u * 3u);
        EXPECT_NEAR(area(t), 1 * (1 + 3) / 2.0 + 1 * 3, 1e-9);
        // The free vertex goes to its scaled copies.
        const qngeom::GeomAssoc& a = *g->getAssocHistory()->getParentMap(0);
        const std::set<std::pair<int, int>> images = imagesOf(a, 0, 2);
        EXPECT_EQ(images.size(), 3u);
        for (const DVec3& p : {DVec3(3, 3, 0), DVec3(0.5 + 3 * 2.5, 9, 1), DVec3(0.5 + 3 * 2.5, 9, 2)})
            EXPECT_TRUE(std::any_of(images.begin(), images.end(), [&](const auto& r) {
                return near(t.vertices[static_cast<std::size_t>(r.first)].point, p);
            })) << p.x << " " << p.y << " " << p.z;
    });
}

// The failures, each before anything changes: key, the named option where there is one.
TEST(TavrelSweeps, FailuresNameTheirCauseAndLeaveThePart) {
    struct Case {
        const char* name;
        Part3Table table;
        bool revolution;
        std::function<void(SweepOptions&)> set;
        std::string key, option;
    };
    const auto extrusion = [](double d) { return [d](SweepOptions& o) { o.distance(d); }; };
    const auto turn = [](qnbase::VecDouble angles) {
        return [angles](SweepOptions& o) {
            o.axis(DVec3(0, 0, 0), DVec3(0, 0, 1)).angles(angles);
        };
    };
    const std::string internal = "Internal_geometry_error@occtsweeps";
    const std::string unsupported = "Unsupported_operation_on_this_type_of_object@occtsweeps";
    // Layers in the xy work plane.
    const auto layers = [](std::vector<double> d, std::vector<std::vector<double>> s, qnbase::VecDouble t) {
        return [=](SweepOptions& o) { workPlane(layered(o, d, s, t), DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0)); };
    };
    const std::vector<Case> cases = {
        {"no direction", squareOutline(), false, extrusion(1.0), internal, ""},
        {"no distance", square(), false, [](SweepOptions&) {}, internal, "distance"},
        {"zero distance", square(), false, extrusion(0.0), internal, "distance"},
        {"infinite distance", square(), false, extrusion(INFINITY), internal, "distance"},
        {"NaN distance", square(), false, extrusion(NAN), internal, "distance"},
        {"distances not growing", square(), false, layers({2, 1}, {}, {}), internal, "distance"},
        {"distances repeated", square(), false, layers({1, 1}, {}, {}), internal, "distance"},
        {"distances of both signs", square(), false, layers({1, -2}, {}, {}), internal, "distance"},
        {"zero among the distances", square(), false, layers({0, 1}, {}, {}), internal, "distance"},
        {"NaN among the distances", square(), false, layers({1, NAN}, {}, {}), internal, "distance"},
        {"distances 2 x 1", square(), false, [](SweepOptions& o) { o.array("distance", 2, 1, {1, 2}); }, internal, "distance"},
        {"scale without a work plane", square(), false,
         [](SweepOptions& o) { layered(o, {1}, {{2}}); }, internal, "scale"},
        {"twist without a work plane", square(), false,
         [](SweepOptions& o) { layered(o, {1}, {}, {1.0}); }, internal, "twist"},
        {"scales of another length", square(), false, layers({1, 2}, {{2}}, {}), internal, "scale"},
        {"scales 3 x n", square(), false, layers({1}, {{2}, {2}, {2}}, {}), internal, "scale"},
        {"zero scale", square(), false, layers({1}, {{0}}, {}), internal, "scale"},
        {"negative scale", square(), false, layers({1}, {{2}, {-1}}, {}), internal, "scale"},
        {"infinite scale", square(), false, layers({1}, {{INFINITY}}, {}), internal, "scale"},
        {"NaN scale", square(), false, layers({1, 2}, {{1, NAN}}, {}), internal, "scale"},
        {"twists of another length", square(), false, layers({1, 2}, {}, {1.0}), internal, "twist"},
        {"NaN twist", square(), false, layers({1}, {}, {NAN}), internal, "twist"},
        {"infinite twist", square(), false, layers({1, 2}, {}, {0, INFINITY}), internal, "twist"},
        // Sides that would pass through the axis: half a turn within a layer.
        {"half a turn in a layer", square(), false, layers({1}, {}, {pi}), internal, "twist"},
        {"half a turn between layers", square(), false, layers({1, 2}, {}, {1.0, 1.0 + pi}), internal, "twist"},
        {"twisted faces sharing an edge", twoSquares(), false, layers({1}, {}, {1.0}), unsupported, "twist"},
        {"scaled free edges branching at a vertex", branchingEdges(), false, layers({1}, {{2}}, {}), unsupported,
         "scale"},
        {"work plane 3 x 2", square(), false, [](SweepOptions& o) { o.distance(1).array("wrkpln", 3, 2, {0, 1, 0, 0, 0, 0}); },
         "Work_plane_must_be_3x3@occtsweeps", "wrkpln"},
        {"singular work plane", square(), false,
         [](SweepOptions& o) { workPlane(o.distance(1), DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(2, 0, 0)); },
         "Work_plane_is_singular@occtsweeps", "wrkpln"},
        {"work plane of one point", square(), false,
         [](SweepOptions& o) { workPlane(o.distance(1), DVec3(1, 1, 1), DVec3(1, 1, 1), DVec3(1, 1, 1)); },
         "Work_plane_is_singular@occtsweeps", "wrkpln"},
        {"axis crossing the part", modelling::rectangleInXzPlane(), true,
         [](SweepOptions& o) { o.axis(DVec3(1.5, 0, 0), DVec3(0, 0, 1)); }, internal, "revaxis"},
        // The axis check comes first.
        {"axis crossing, bad angles", modelling::rectangleInXzPlane(), true,
         [](SweepOptions& o) { o.axis(DVec3(1.5, 0, 0), DVec3(0, 0, 1)).angles({}); }, internal, "revaxis"},
        {"arc crossing the axis between its ends", modelling::planarDisc(DVec3(0.5, 0, 0), DVec3(0, 0, 1), DVec3(1, 0, 0), 1),
         true, [](SweepOptions& o) { o.axis(DVec3(0, 0, 0), DVec3(0, 0, 1)); }, internal, "revaxis"},
        {"no axis", modelling::rectangleInXzPlane(), true, [](SweepOptions&) {}, internal, "revaxis"},
        {"axis 3 x 1", modelling::rectangleInXzPlane(), true, [](SweepOptions& o) { o.array("revaxis", 3, 1, {0, 0, 1}); },
         internal, "revaxis"},
        {"axis without direction", modelling::rectangleInXzPlane(), true,
         [](SweepOptions& o) { o.axis(DVec3(0, 0, 0), DVec3(0, 0, 0)); }, internal, "revaxis"},
        {"no angles", modelling::rectangleInXzPlane(), true, turn({}), internal, "angles"},
        {"three angles", modelling::rectangleInXzPlane(), true, turn({0, 1, 2}), internal, "angles"},
        {"zero span", modelling::rectangleInXzPlane(), true, turn({1, 1}), internal, "angles"},
        {"negative span", modelling::rectangleInXzPlane(), true, turn({-1}), internal, "angles"},
        {"more than a turn", modelling::rectangleInXzPlane(), true, turn({0, 7}), internal, "angles"},
        {"NaN angle", modelling::rectangleInXzPlane(), true, turn({NAN}), internal, "angles"},
        // Prisms that would be flat: along the face's own plane, along a straight free edge.
        {"extrusion in the face's plane", square(), false,
         [](SweepOptions& o) { workPlane(o.distance(1), DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1)); }, internal,
         "wrkpln"},
        {"extrusion along an edge", squareOutline(), false,
         [](SweepOptions& o) { workPlane(o.distance(1), DVec3(0, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1)); }, internal,
         "wrkpln"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = std::static_pointer_cast<Tavrel3Part>(part(c.table));
        const std::uint64_t sum = p->calculateCheckSum();
        SweepOptions o;
        c.set(o);
        Prop out;
        std::string option;
        const std::string key = keyOf([&] {
            try {
                if (c.revolution) p->revolve(o.prop, out, false);
                else p->extrude(o.prop, false);
            } catch (const qnbase::Exception& e) {
                if (!e.getParams().empty() && !e.getParams()[0].empty()) option = e.getParamSecond(0, 0);
                throw;
            }
        });
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(option, c.option);
        EXPECT_EQ(p->calculateCheckSum(), sum);
        EXPECT_EQ(p->table().type, c.table.type);
        EXPECT_FALSE(p->getAssocHistory());
        // The slot fails the same way and keeps its pointer.
        std::shared_ptr<Geom3> g = part(c.table);
        const std::shared_ptr<Geom3> held = g;
        EXPECT_EQ(keyOf([&] {
                      if (c.revolution) tavrelGeomUtil().revolve(g, o.prop, out, true);
                      else tavrelGeomUtil().extrude(g, o.prop, true);
                  }),
                  c.key);
        EXPECT_EQ(g, held);
    }
    EXPECT_EQ(detailOf([] {
                  auto p = part(modelling::rectangleInXzPlane());
                  SweepOptions o;
                  o.axis(DVec3(1.5, 0, 0), DVec3(0, 0, 1));
                  Prop out;
                  p->revolve(o.prop, out, false);
              }),
              "Revolution axis crosses the part");
    EXPECT_EQ(detailOf([] {
                  auto p = part(squareOutline());
                  SweepOptions o;
                  o.distance(1);
                  p->extrude(o.prop, false);
              }),
              "No extrusion direction");
}

}  // namespace
