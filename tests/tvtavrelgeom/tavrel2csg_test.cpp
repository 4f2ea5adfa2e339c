// Tests of the kernel's Booleans of 2-D parts: the slots csg and selfCsg in space dimension 2
// (knitting, regions against Boost.Geometry's polygon Booleans, grouping, failures); the
// dispatch end to end is tested in tests/tvgeom/model/geomcsg2_test.cpp.
#include "tavrel2csg.h"

#include <gtest/gtest.h>

#include <BOPTools_AlgoTools3D.hxx>
#include <IntTools_Context.hxx>

// GCC 12 sees the rescale factor of Boost.Geometry's overlay policies as maybe uninitialised (a
// false positive in inlined library code).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "assochistory.h"
#include "csgfixtures.h"
#include "csgopts.h"
#include "exception.h"
#include "geom1part.h"
#include "geom2.h"
#include "geom2assembly.h"
#include "geomassoc.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "occtbridge2.h"
#include "prop.h"
#include "real/tavrel2areas.h"
#include "real/tavrel2tables.h"
#include "runinfo.h"
#include "sparse.h"
#include "tavrelmanifolds.h"

namespace {

using namespace csgtest;
using kerneltest::detailOf;
using kerneltest::keyOf;
using qntavrel::Part2Table;
using qnvec::DVec2;
using table2test::domainAreas;
using table2test::segments;
using table2test::tableOf;
using GeomPtr = std::shared_ptr<Geom>;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;  // clockwise outer ring, as Boost's default
using BMulti = bg::model::multi_polygon<BPolygon>;

constexpr double kPi = std::numbers::pi;

// What a Boolean must leave alone in its inputs.
std::uint64_t snapshot(const GeomPtr& g) { return g->calculateCheckSum(); }

GeomPtr runCsg(std::vector<GeomPtr> inputs, bool assembly, qnbase::Prop& in, qnbase::Prop& out) {
    std::vector<std::uint64_t> before;
    for (const auto& g : inputs) before.push_back(snapshot(g));
    qnutil::RunInfo info;
    GeomPtr result;
    try {
        tavrelGeomUtil().csg(result, inputs, 2, assembly, in, out, info);
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(snapshot(inputs[i]), before[i]) << "input " << i;
    EXPECT_NE(result, nullptr);
    if (result) result->checkValidity();
    return result;
}

void runSelf(const GeomPtr& g, qnbase::Prop& in) {
    qnutil::RunInfo info;
    qnbase::Prop none;
    GeomPtr target = g;
    try {
        tavrelGeomUtil().selfCsg(target, none, in, none, info);
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
}

// A closed polygon (rings: the outer counter-clockwise, holes clockwise), the domain on the
// left of every edge.
Part2Table polygon(const std::vector<std::vector<DVec2>>& rings) {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    for (const auto& ring : rings) {
        const int v0 = static_cast<int>(t.vertices.size()), n = static_cast<int>(ring.size());
        for (const DVec2& p : ring) t.vertices.push_back({p});
        for (int k = 0; k < n; ++k) t.edges.push_back(table2test::segment(t, v0 + k, v0 + (k + 1) % n, 1, 0));
    }
    return t;
}

double totalArea(const Part2Table& t) {
    const std::vector<double> a = domainAreas(t);
    double sum = 0;
    for (double x : a) sum += x;
    return sum;
}

// Per domain a point inside it.
std::vector<DVec2> innerPoints(const Part2Table& t) {
    std::vector<DVec2> out(static_cast<std::size_t>(t.numDomains) + 1);
    const qntavrel::occt::TableShape2 s = qntavrel::occt::tableToShape2(t, 1.0);
    Handle(IntTools_Context) context = new IntTools_Context;
    for (std::size_t f = 0; f < s.faces.size(); ++f) {
        gp_Pnt p;
        gp_Pnt2d uv;
        EXPECT_EQ(BOPTools_AlgoTools3D::PointInFace(s.faces[f], p, uv, context), 0);
        out[static_cast<std::size_t>(s.faceDomain[f])] = DVec2(p.X(), p.Y());
    }
    return out;
}

class Tavrel2Csg : public ::testing::Test {
protected:
    void SetUp() override { table2test::init(); }
};

// Segment ends missing each other by 1e-6 on unit-size input knit with "repairtol" 1e-5: an
// open chain of three segments gives one curve object of 3 edges and 4 vertices, through csg of
// three parts and the self union of one; with "repairtol" 1e-7 nothing knits.
TEST_F(Tavrel2Csg, KnittingAnOpenChain) {
    const double g = 1e-6;
    const std::vector<std::pair<DVec2, DVec2>> chain{
        {{0, 0}, {1, 0}}, {{1 + g, 0}, {1, 1}}, {{1, 1 + g}, {0, 1}}};
    std::vector<GeomPtr> three;
    for (const auto& s : chain) three.push_back(table2test::part(segments({s})));
    qnbase::Prop in = options(booleanOpts(), {{"repairtol", "1e-5"}}), out;
    const GeomPtr r = runCsg(three, false, in, out);
    EXPECT_EQ(r->getNumVtx(), 4);
    EXPECT_EQ(r->getNumEdg(), 3);
    EXPECT_EQ(r->getNumDom(), 0);
    EXPECT_EQ(r->getType(), 1);
    EXPECT_DOUBLE_EQ(out.getDouble("usedrepairtol"), 1e-5);
    EXPECT_NEAR(out.getDouble("usedabsrepairtol"), 1e-5, 1e-9);
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 3);
    // The end of the first and the start of the second are one vertex.
    EXPECT_EQ(imagesOf(*r, 0, 0, 1), imagesOf(*r, 1, 0, 0));
    EXPECT_EQ(imagesOf(*r, 2, 1, 0).size(), 1u);

    const GeomPtr self = table2test::part(segments(chain));
    qnbase::Prop selfIn = options(booleanOpts(), {{"repairtol", "1e-5"}});
    runSelf(self, selfIn);
    EXPECT_EQ(self->getNumVtx(), 4);
    EXPECT_EQ(self->getNumEdg(), 3);
    EXPECT_EQ(self->getType(), 1);
    ASSERT_EQ(self->getAssocHistory()->getNParents(), 1);
    EXPECT_EQ(imagesOf(*self, 0, 0, 3), imagesOf(*self, 0, 0, 4));

    qnbase::Prop tight = options(booleanOpts(), {{"repairtol", "1e-7"}}), tightOut;
    EXPECT_EQ(runCsg(three, false, tight, tightOut)->getNumVtx(), 6);
}

// Three segments closing a triangle give 3/3 and no domain; with "solidify" one domain of the
// shoelace area (type 2). Two half circles whose ends miss by 1e-6 form a disc, and a circle
// (one closed edge without vertex) forms a solid.
TEST_F(Tavrel2Csg, KnittingClosesRegions) {
    const double g = 1e-6;
    const DVec2 a(0, 0), b(1, 0.2), c(0.3, 0.9);
    const double shoelace = 0.5 * std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    const GeomPtr triangle =
        table2test::part(segments({{a, b}, {{b.x + g, b.y}, c}, {{c.x, c.y - g}, {a.x + g, a.y}}}));
    for (const bool solidify : {false, true}) {
        SCOPED_TRACE(solidify);
        qnbase::Prop in = options(booleanOpts(), {{"repairtol", "1e-5"}, {"solidify", solidify ? "on" : "off"}}), out;
        const GeomPtr r = runCsg({triangle}, false, in, out);
        EXPECT_EQ(r->getNumVtx(), 3);
        EXPECT_EQ(r->getNumEdg(), 3);
        EXPECT_EQ(r->getNumDom(), solidify ? 1 : 0);
        EXPECT_EQ(r->getType(), solidify ? 2 : 1);
        if (solidify) {
            EXPECT_NEAR(totalArea(tableOf(*r)), shoelace, 1e-5);
        }
    }

    const double radius = 0.75;
    Part2Table halves;
    halves.type = 1;
    halves.vertices = {{{radius, 0}}, {{-radius, 0}}, {{-radius, g}}, {{radius, g}}};
    for (int k = 0; k < 2; ++k) {
        Part2Table::Edge e;
        e.start = 2 * k, e.end = 2 * k + 1;
        e.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, k * g), DVec2(1, 0), DVec2(0, 1), radius);
        e.t0 = k * kPi, e.t1 = (k + 1) * kPi;
        halves.edges.push_back(e);
    }
    Part2Table circle;
    circle.type = 1;
    Part2Table::Edge closed;
    closed.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(2, 1), DVec2(1, 0), DVec2(0, 1), radius);
    closed.t0 = 0, closed.t1 = 2 * kPi;
    circle.edges.push_back(closed);
    struct Case {
        const char* name;
        Part2Table table;
        int vertices, edges;
    } cases[] = {{"two half circles", halves, 2, 2}, {"circle", circle, 0, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        qnbase::Prop in = options(booleanOpts(), {{"repairtol", "1e-5"}, {"solidify", "on"}}), out;
        const GeomPtr r = runCsg({table2test::part(k.table)}, false, in, out);
        EXPECT_EQ(r->getNumVtx(), k.vertices);
        EXPECT_EQ(r->getNumEdg(), k.edges);
        EXPECT_EQ(r->getNumDom(), 1);
        EXPECT_EQ(r->getType(), 2);
        EXPECT_NEAR(totalArea(tableOf(*r)), kPi * radius * radius, 1e-5);
        // In place, the same.
        const GeomPtr self = table2test::part(k.table);
        qnbase::Prop selfIn = options(booleanOpts(), {{"repairtol", "1e-5"}, {"solidify", "on"}});
        runSelf(self, selfIn);
        EXPECT_EQ(self->getType(), 2);
        EXPECT_EQ(self->getNumDom(), 1);
    }
}

// A star-shaped random polygon about c with a star-shaped hole.
struct RandomPolygon {
    std::vector<DVec2> outer, hole;  // counter-clockwise and clockwise
};
RandomPolygon randomPolygon(std::mt19937& rng, DVec2 c) {
    std::uniform_real_distribution<double> outerR(0.7, 1.0), holeR(0.2, 0.4), jitter(-0.2, 0.2);
    RandomPolygon p;
    const int n = 7 + static_cast<int>(rng() % 5), m = 5 + static_cast<int>(rng() % 3);
    for (int k = 0; k < n; ++k) {
        const double t = 2 * kPi * (k + 0.5 + jitter(rng)) / n, r = outerR(rng);
        p.outer.emplace_back(c.x + r * std::cos(t), c.y + r * std::sin(t));
    }
    for (int k = m - 1; k >= 0; --k) {
        const double t = 2 * kPi * (k + 0.5 + jitter(rng)) / m, r = holeR(rng);
        p.hole.emplace_back(c.x + 0.1 + r * std::cos(t), c.y + r * std::sin(t));
    }
    return p;
}
BPolygon boostOf(const RandomPolygon& p) {
    BPolygon out;
    for (auto it = p.outer.rbegin(); it != p.outer.rend(); ++it) bg::append(out.outer(), BPoint(it->x, it->y));
    bg::append(out.outer(), BPoint(p.outer.back().x, p.outer.back().y));
    out.inners().resize(1);
    for (auto it = p.hole.rbegin(); it != p.hole.rend(); ++it) bg::append(out.inners()[0], BPoint(it->x, it->y));
    bg::append(out.inners()[0], BPoint(p.hole.back().x, p.hole.back().y));
    bg::correct(out);
    return out;
}
// The area of the holes of a multi-polygon.
double holeArea(const BMulti& m) {
    double sum = 0;
    for (const BPolygon& p : m)
        for (const auto& ring : p.inners()) sum += std::abs(bg::area(ring));
    return sum;
}

// The union of two random polygons with holes: the domains of both inputs cover their
// intersection, those of one input only their differences (Boost.Geometry's areas), each
// domain's history names exactly the inputs that hold a point inside it, and the void cells
// (made domains by a solidification in place) cover the holes of the union.
TEST_F(Tavrel2Csg, BooleansAgainstBoostGeometry) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> shift(0.4, 0.9);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const RandomPolygon pa = randomPolygon(rng, {0, 0}), pb = randomPolygon(rng, {shift(rng), shift(rng) - 0.6});
        const BPolygon ba = boostOf(pa), bb = boostOf(pb);
        BMulti both, onlyA, onlyB, united;
        bg::intersection(ba, bb, both);
        bg::difference(ba, bb, onlyA);
        bg::difference(bb, ba, onlyB);
        bg::union_(ba, bb, united);
        const std::vector<GeomPtr> inputs{table2test::part(polygon({pa.outer, pa.hole})),
                                          table2test::part(polygon({pb.outer, pb.hole}))};
        // A fuzzy value below the polygons' closest features (the default merges a vertex with
        // an edge of the other polygon passing within 2e-4).
        qnbase::Prop in = options(booleanOpts(), {{"repairtol", "1e-9"}}), out;
        const GeomPtr r = runCsg(inputs, false, in, out);
        const Part2Table& t = tableOf(*r);
        EXPECT_EQ(r->getType(), 2);
        const std::vector<double> areas = domainAreas(t);
        const std::vector<DVec2> inner = innerPoints(t);
        double sums[3] = {0, 0, 0};  // both, only A, only B
        const Images fromA = imagesOf(*r, 0, 2, 1), fromB = imagesOf(*r, 1, 2, 1);
        for (int d = 1; d <= t.numDomains; ++d) {
            const bool inA = std::count(fromA.begin(), fromA.end(), std::pair(d, 1)) > 0;
            const bool inB = std::count(fromB.begin(), fromB.end(), std::pair(d, 1)) > 0;
            const BPoint p(inner[static_cast<std::size_t>(d)].x, inner[static_cast<std::size_t>(d)].y);
            EXPECT_EQ(inA, bg::within(p, ba)) << "domain " << d;
            EXPECT_EQ(inB, bg::within(p, bb)) << "domain " << d;
            ASSERT_TRUE(inA || inB);
            sums[inA && inB ? 0 : inA ? 1 : 2] += areas[static_cast<std::size_t>(d)];
        }
        // Open CASCADE places the crossings within its confusion distance (1e-7).
        EXPECT_NEAR(sums[0], bg::area(both), 1e-6);
        EXPECT_NEAR(sums[1], bg::area(onlyA), 1e-6);
        EXPECT_NEAR(sums[2], bg::area(onlyB), 1e-6);
        // The domains first by their first origin: those of input 0 before those of input 1 only.
        for (std::size_t k = 0; k < fromA.size(); ++k) EXPECT_EQ(fromA[k].first, static_cast<int>(k) + 1);

        const GeomPtr solid = r->duplicate();
        qnbase::Prop fill = options(booleanOpts(), {{"solidify", "on"}, {"repairtol", "1e-9"}});
        runSelf(solid, fill);
        EXPECT_EQ(solid->getNumDom(), t.numDomains + t.numVoids);
        EXPECT_NEAR(totalArea(tableOf(*solid)) - totalArea(t), holeArea(united), 1e-6);
    }
}

// Voids: a square with a square void, composed with a square inside the void; a bounded region
// in no domain next to a domain is a void, one next to none the exterior. Without kernelFlag1
// the inputs are joined, domains and voids shifted.
TEST_F(Tavrel2Csg, VoidsAndJoining) {
    const GeomPtr withVoid = table2test::part(table2test::squareWithVoid());
    const GeomPtr inner = table2test::part(table2test::square({1.25, 1.25}, {1.75, 1.75}));
    const GeomPtr loose = table2test::part(segments({{{5, 0}, {6, 0}}, {{6, 0}, {5.5, 1}}, {{5.5, 1}, {5, 0}}}));
    qnbase::Prop in = options(booleanOpts()), out;
    const GeomPtr r = runCsg({withVoid, inner, loose}, false, in, out);
    const Part2Table& t = tableOf(*r);
    EXPECT_EQ(t.numDomains, 2);
    EXPECT_EQ(t.numVoids, 1);
    EXPECT_EQ(r->getType(), -1);
    const std::vector<double> areas = domainAreas(t);
    EXPECT_NEAR(areas[1], 8, 1e-12);
    EXPECT_NEAR(areas[2], 0.25, 1e-12);
    // The loose triangle's edges bound no domain: 0 on both sides.
    for (const auto& [e, sign] : imagesOf(*r, 2, 1, 0)) EXPECT_EQ(t.edges[static_cast<std::size_t>(e)].up, 0);

    qnbase::Prop join = options(canonizationOpts()), joinOut;
    const GeomPtr j = runCsg({inner, withVoid}, false, join, joinOut);
    const Part2Table& jt = tableOf(*j);
    EXPECT_EQ(jt.numDomains, 2);
    EXPECT_EQ(jt.numVoids, 1);
    EXPECT_EQ(j->getNumEdg(), 12);
    EXPECT_EQ(jt.edges[8].up, -1);
    EXPECT_EQ(jt.edges[8].down, 2);
    EXPECT_EQ(imagesOf(*j, 1, 1, 3), (Images{{7, 1}}));
    EXPECT_EQ(imagesOf(*j, 1, 2, 1), (Images{{2, 1}}));
    EXPECT_TRUE(joinOut.isDouble("usedabsrepairtol"));
}

// Loops nested three deep, each a separate closed edge or segment loop: with "solidify" every ring
// between two of them is a domain of its own area; a square ring inside the innermost circle
// and a circle beside them on the outside make no difference to the rings.
TEST_F(Tavrel2Csg, NestedLoopsBoundNestedRegions) {
    Part2Table t;
    t.type = 1;
    const double radii[] = {3, 2, 1};
    for (const double radius : radii) {
        Part2Table::Edge c;
        c.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), radius);
        c.t0 = 0, c.t1 = 2 * kPi;
        t.edges.push_back(c);
    }
    Part2Table::Edge beside;
    beside.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(10, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    beside.t0 = 0, beside.t1 = 2 * kPi;
    t.edges.push_back(beside);
    const int v0 = static_cast<int>(t.vertices.size());
    t.vertices = {{{-0.5, -0.5}}, {{0.5, -0.5}}, {{0.5, 0.5}}, {{-0.5, 0.5}}};
    for (int k = 0; k < 4; ++k) t.edges.push_back(table2test::segment(t, v0 + k, v0 + (k + 1) % 4, 0, 0));
    qnbase::Prop in = options(booleanOpts(), {{"solidify", "on"}}), out;
    const GeomPtr r = runCsg({table2test::part(t)}, false, in, out);
    ASSERT_EQ(r->getNumDom(), 5);
    std::vector<double> areas = domainAreas(tableOf(*r));
    std::sort(areas.begin() + 1, areas.end());
    const std::vector<double> expected{0, 1, kPi - 1, kPi, 3 * kPi, 5 * kPi};
    for (std::size_t d = 1; d < expected.size(); ++d) EXPECT_NEAR(areas[d], expected[d], 1e-9) << d;
    // Without "solidify" a curve object bounds nothing.
    qnbase::Prop plain = options(booleanOpts()), plainOut;
    EXPECT_EQ(runCsg({table2test::part(t)}, false, plain, plainOut)->getNumDom(), 0);
}

// Grouping: two rectangles sharing an edge give one edge pair and two vertex pairs; with imprint
// the larger rectangle's edge is split where the smaller one's ends, without imprint the parts
// are the inputs.
TEST_F(Tavrel2Csg, GroupingWithEdgeAndVertexPairs) {
    const std::vector<GeomPtr> inputs{table2test::part(table2test::square({0, 0}, {1, 1})),
                                      table2test::part(table2test::square({1, 0}, {2, 1}))};
    qnbase::Prop in = options(booleanOpts(), {}, true), out;
    const GeomPtr r = runCsg(inputs, true, in, out);
    ASSERT_TRUE(r->isAssembly());
    EXPECT_EQ(r->getNumParts(), 2);
    EXPECT_EQ(r->getNumDom(), 2);
    EXPECT_EQ(r->getType(), 2);
    EXPECT_EQ(out.getVector2Int("pairs1"), (qnbase::Vec2Int{{0, 1}, {1}, {0, 1}, {7}}));
    EXPECT_EQ(out.getVector2Int("pairs0").at(1).size(), 2u);
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 2);
    EXPECT_EQ(imagesOf(*r, 1, 2, 1), (Images{{2, 1}}));
    // Input 1's edge 3, from (1, 1) down to (1, 0), is the second part's edge 3 (assembly edge 7),
    // its sign following the directions (the shared edge may run the other input's way).
    const Images shared = imagesOf(*r, 1, 1, 3);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].first, 7);
    const Part2Table& second = tableOf(*geom2assembly_cast(r)->getParts()[1]);
    const Part2Table::Edge& e = second.edges[3];
    const double dy = second.vertices[static_cast<std::size_t>(e.end)].point.y -
                      second.vertices[static_cast<std::size_t>(e.start)].point.y;
    EXPECT_EQ(shared[0].second, dy < 0 ? 1 : -1);

    const std::vector<GeomPtr> tall{table2test::part(table2test::square({0, 0}, {1, 2})),
                                    table2test::part(table2test::square({1, 0}, {2, 1}))};
    qnbase::Prop imprint = options(booleanOpts(), {}, true), imprintOut;
    const auto split = geom2assembly_cast(runCsg(tall, true, imprint, imprintOut));
    EXPECT_EQ(split->getParts()[0]->getNumEdg(), 5);
    EXPECT_EQ(split->getParts()[1]->getNumEdg(), 4);
    EXPECT_EQ(imprintOut.getVector2Int("pairs1").at(1).size(), 1u);
    qnbase::Prop plain = options(booleanOpts(), {{"imprint", "off"}}, true), plainOut;
    const auto kept = geom2assembly_cast(runCsg(tall, true, plain, plainOut));
    EXPECT_EQ(kept->getParts()[0]->getNumEdg(), 4);
    EXPECT_EQ(plainOut.getVector2Int("pairs1").at(1).size(), 1u);
    // An assembly as input is its parts joined in its numbering.
    qnbase::Prop again = options(booleanOpts()), againOut;
    const GeomPtr composed = runCsg({split}, false, again, againOut);
    EXPECT_EQ(composed->getNumDom(), 2);
    EXPECT_EQ(composed->getNumEdg(), 8);
}

// Inputs that are not 2-D table parts, failing before anything changes; no inputs give an empty
// part; selfCsg with canonization options keeps the table.
TEST_F(Tavrel2Csg, RefusalsAndCanonization) {
    qnbase::Prop in = options(booleanOpts()), out;
    qnutil::RunInfo info;
    GeomPtr result;
    const GeomPtr square = table2test::part(table2test::square());
    const std::vector<double> x{0, 1};
    const GeomPtr line = std::make_shared<Geom1Part>(0, x.data(), 2, 1e-10);
    for (bool assembly : {false, true}) {
        for (std::vector<GeomPtr> inputs : {std::vector<GeomPtr>{square, line}, std::vector<GeomPtr>{nullptr}}) {
            EXPECT_EQ(keyOf([&] { tavrelGeomUtil().csg(result, inputs, 2, assembly, in, out, info); }),
                      "Internal_geometry_error@tavrel2csg");
            EXPECT_EQ(detailOf([&] { tavrelGeomUtil().csg(result, inputs, 2, assembly, in, out, info); }),
                      "Tavrel2Part object expected");
        }
    }
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(out.got("usedrepairtol"));
    qnbase::Prop e = options(booleanOpts()), eOut;
    const GeomPtr empty = runCsg({}, false, e, eOut);
    EXPECT_EQ(empty->getNumEdg(), 0);
    EXPECT_EQ(empty->getAssocHistory()->getNParents(), 0);

    const GeomPtr kept = table2test::part(table2test::twoSquares());
    const std::uint64_t before = kept->calculateCheckSum();
    qnbase::Prop canon = options(canonizationOpts());
    runSelf(kept, canon);
    EXPECT_EQ(kept->calculateCheckSum(), before);
    EXPECT_EQ(imagesOf(*kept, 0, 1, 3), (Images{{3, 1}}));
}

}  // namespace
