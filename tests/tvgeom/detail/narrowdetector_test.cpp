// Tests of the narrow-region detector, the thin-domain end test and the crease-edge choice.
#include "narrowdetector.h"

#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <ShapeAnalysis_CheckSmallFace.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "detailfixtures.h"
#include "exception.h"
#include "faceshapedata.h"
#include "narrowfaceregion.h"
#include "parallel.h"
#include "threadcount.h"

namespace {

using namespace qngeom;
using detailtest::fin;
using detailtest::Solid;
using detailtest::solidOf;
using qnvec::DVec2;
using qnvec::DVec3;

struct Failure {
    std::string key, file;
    bool operator==(const Failure&) const = default;
};

template <class F> Failure failureOf(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return {e.getMessage(0), e.getFile(0)};
    }
    return {};
}

// --- Thin-domain ends ---

// The top of a fin (face 4) as a strip along its two long edges.
std::shared_ptr<NarrowFaceRegionRegular> finTop(const Solid& s) { return detailtest::edgeStrip(*s.geom, 4, 3, 7, 2, 6); }

TEST(NarrowThinDomain, FinAnglesDecide) {
    const struct {
        double phi0, phi1;
        bool expected;
    } cases[] = {
        {90, 90, true},   // a wall with square sides
        {80, 80, false},  // 160 degrees together
        {90, 80, true},   // 170 degrees
        {80, 90, true},
        {100, 100, true}, // a fin narrowing downward
        {5, 90, false},   // a side nearly parallel to the top
        {55, 120, false}, // one side folding by less than 60 degrees
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.phi0) + " " + std::to_string(c.phi1));
        const Solid s = solidOf(fin(0.02, 1.0, c.phi0, c.phi1));
        const auto region = finTop(s);
        EXPECT_EQ(region->bordersThinDomain(4, *s.geom, 0.05), c.expected);
        auto list = std::make_shared<NarrowFaceRegions>(4, std::vector<std::shared_ptr<EdgeLoop>>{region->interval1()->loop()});
        list->addRegion(region);
        EXPECT_EQ(list->hasNarrowRegion(*s.geom, 0.05), c.expected);
    }
}

TEST(NarrowThinDomain, SlabSideIsAThinEnd) {
    // The 10 x 0.02 side of the slab (face at y = 0 after the block's numbering is found by
    // its corners) between its two long edges.
    const Solid s = solidOf(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 1, 0.02)));
    const auto& fv = s.geom->getDomAdj()->getAdjForDimPair(2, 0, MergeVoids);
    auto coord = [&](int v) {
        Array<double, 1> c(3);
        s.geom->getVtxCoord(c, v);
        return DVec3(c(0), c(1), c(2));
    };
    int face = -1;
    for (std::size_t f = 0; f < fv.size() && face == -1; ++f) {
        bool allY0 = true;
        for (const auto& [v, val] : fv[f]) allY0 = allY0 && coord(v).y == 0.0;
        if (allY0) face = static_cast<int>(f);
    }
    ASSERT_NE(face, -1);
    int v[4] = {-1, -1, -1, -1}; // (0,0,0), (10,0,0), (0,0,h), (10,0,h)
    for (const auto& [w, val] : fv[static_cast<std::size_t>(face)]) {
        const DVec3 p = coord(w);
        v[(p.x > 5 ? 1 : 0) + (p.z > 0.01 ? 2 : 0)] = w;
    }
    const auto region = detailtest::edgeStrip(*s.geom, face, v[0], v[1], v[2], v[3]);
    EXPECT_TRUE(region->bordersThinDomain(face, *s.geom, 0.05));
}

// The corner record of the fin top (face 4) between its two long edges, directions pointing
// into the strip at each corner; the side is -1, which may be the wrong one.
ThinDomainCorners finTopCorners(const Solid& s) {
    ThinDomainCorners r;
    r.face = 4;
    r.domain = 1;
    r.side = -1;
    const int e0 = detailtest::edgeBetween(*s.geom, 3, 7), e1 = detailtest::edgeBetween(*s.geom, 2, 6);
    const double len = 10.0;
    r.c[0] = {3, e0, 1, 0.0};
    r.c[1] = {7, e0, 1, len};
    r.c[2] = {6, e1, -1, 0.0};
    r.c[3] = {2, e1, -1, len};
    const auto& ev = s.geom->getDomAdj()->getAdjForDimPair(1, 0, MergeVoids);
    for (auto& c : r.c) {
        for (const auto& [w, val] : ev[static_cast<std::size_t>(c.edge)])
            if (w == c.vertex) c.arc = val == 1 ? 0.0 : len;
        c.dir = 0;
    }
    // Directions pointing into the strip at each corner.
    for (int k = 0; k < 4; ++k) {
        const bool atStart = r.c[k].arc == 0.0;
        const bool startSide = k == 0 || k == 3;
        const int along = atStart == startSide ? 1 : -1; // +1: the edge runs from the start side on
        r.c[k].dir = k < 2 ? along : -along;
    }
    return r;
}

TEST(NarrowThinDomain, FalseCases) {
    // A sheet face has the same domain on both sides.
    const auto sheet = detailtest::rectangle(10, 0.02);
    const auto loops = detailtest::loopsOf(*sheet.geom);
    auto strip = std::make_shared<NarrowFaceRegionRegular>(loops[0]->makeInterval({0, 0.0}, {0, 10.0}),
                                                           loops[0]->makeInterval({2, 0.0}, {2, 10.0}));
    EXPECT_FALSE(strip->bordersThinDomain(0, *sheet.geom, 0.05));

    // Single-point intervals list no edges.
    const Solid s = solidOf(fin(0.02, 1.0, 90, 90));
    const auto top = finTop(s);
    auto p = top->interval1()->start(), q = top->interval2()->start();
    auto point = std::make_shared<NarrowFaceRegionRegular>(std::make_shared<EdgeLoopInterval>(p, p),
                                                           std::make_shared<EdgeLoopInterval>(q, q));
    EXPECT_FALSE(point->bordersThinDomain(4, *s.geom, 0.05));

    // A corner whose neighbour is excluded, or ambiguous.
    const ThinDomainCorners r = finTopCorners(s);
    const int e0 = r.c[0].edge;
    std::set<int> none;
    const bool base = isThinDomainEnd(*s.geom, r, none, 0.05);
    const bool flipped = [&] {
        ThinDomainCorners o = r;
        o.side = -o.side;
        return isThinDomainEnd(*s.geom, o, none, 0.05);
    }();
    EXPECT_TRUE(base || flipped);
    const auto& ef = s.geom->getDomAdj()->getAdjForDimPair(1, 2, MergeVoids);
    std::set<int> excluded;
    for (const auto& [f, val] : ef[static_cast<std::size_t>(e0)])
        if (f != 4) excluded.insert(f);
    EXPECT_FALSE(isThinDomainEnd(*s.geom, r, excluded, 0.05));
    EXPECT_FALSE(isThinDomainEnd(*s.geom, ThinDomainCorners{r.face, 7, r.side, r.c}, none, 0.05));
}

TEST(NarrowThinDomain, OppositeTangentsAreNoEnd) {
    // Reversing one corner's direction makes the tangents at that end opposite, so the end has
    // no strip direction; the record is otherwise a thin-domain end.
    const Solid s = solidOf(fin(0.02, 1.0, 90, 90));
    ThinDomainCorners r = finTopCorners(s);
    const std::set<int> none;
    if (!isThinDomainEnd(*s.geom, r, none, 0.05)) r.side = -r.side;
    ASSERT_TRUE(isThinDomainEnd(*s.geom, r, none, 0.05));
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ThinDomainCorners o = r;
        o.c[static_cast<std::size_t>(k)].dir = -o.c[static_cast<std::size_t>(k)].dir;
        EXPECT_FALSE(isThinDomainEnd(*s.geom, o, none, 0.05));
    }
}

// --- Creases ---

// The prism over a roof: the top of the cross-section folded by fold radians at (1, 1 + d)
// (faces 4 and 5 above, crease edge between vertices 3 and 8).
Solid roof(double fold) {
    const double d = std::tan(fold / 4) * 1.0;
    return solidOf(detailtest::prismAlongX({{0, 0}, {2, 0}, {2, 1}, {1, 1 + d * 2}, {0, 1}}, 3.0));
}

TEST(NarrowCreases, FoldedPlanesAgainstTolerance) {
    const Solid s = roof(0.01);
    const int crease = detailtest::edgeBetween(*s.geom, 3, 8);
    ASSERT_NE(crease, -1);
    std::map<int, std::shared_ptr<FaceShapeData>> shapes;
    std::pair<int, int> codes{-1, -1};
    EXPECT_TRUE(isSmoothCrease({{crease, Forward}}, *s.geom, 0.02, shapes, codes));
    EXPECT_EQ(codes, std::make_pair(0, 0));
    EXPECT_FALSE(isSmoothCrease({{crease, Forward}}, *s.geom, 0.005, shapes, codes));
    // A plane beside a cylinder is never a smooth crease.
    std::map<int, std::shared_ptr<FaceShapeData>> mixed = shapes;
    mixed[4] = std::make_shared<CylinderData>(DVec3(0, 0, 0), 1.0, DVec3(1, 0, 0));
    EXPECT_FALSE(isSmoothCrease({{crease, Forward}}, *s.geom, 1.0, mixed, codes));
    // A sharp edge of the block is not smooth.
    const int sharp = detailtest::edgeBetween(*s.geom, 2, 7);
    EXPECT_FALSE(isSmoothCrease({{sharp, Forward}}, *s.geom, 0.02, shapes, codes));
}

TEST(NarrowCreases, ChainBetweenFaces) {
    const Solid s = roof(0.01);
    const int crease = detailtest::edgeBetween(*s.geom, 3, 8);
    std::pair<int, int> faces;
    const EdgeChain c = getEdgeChainBetweenFaces(crease, Reverse, *s.geom, faces);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], std::make_pair(crease, Reverse));
    EXPECT_TRUE((faces == std::make_pair(4, 5)) || (faces == std::make_pair(5, 4)));

    // The box [0, 3] x [0, 1] x [0, 1] whose top and front faces share the edge at y = 0,
    // z = 1 split at x = 1 and 2: from its middle piece the chain runs over all three pieces.
    const Solid box = solidOf(detailtest::polyhedron(
        {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}, {0, 0, 1}, {3, 0, 1}, {3, 1, 1}, {0, 1, 1}, {1, 0, 1}, {2, 0, 1}},
        {{0, 3, 2, 1}, {4, 8, 9, 5, 6, 7}, {0, 1, 5, 9, 8, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}}));
    const int a = detailtest::edgeBetween(*box.geom, 4, 8), b = detailtest::edgeBetween(*box.geom, 8, 9),
              e = detailtest::edgeBetween(*box.geom, 9, 5);
    EXPECT_EQ(getEdgeChainBetweenFaces(b, Forward, *box.geom, faces),
              (EdgeChain{{a, Forward}, {b, Forward}, {e, Forward}}));
    EXPECT_EQ(getEdgeChainBetweenFaces(b, Reverse, *box.geom, faces),
              (EdgeChain{{e, Reverse}, {b, Reverse}, {a, Reverse}}));
    EXPECT_TRUE((faces == std::make_pair(1, 2)) || (faces == std::make_pair(2, 1)));

    const auto flat = detailtest::PlanarFaceBuilder()
                          .loop(detailtest::polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {0, 1}}))
                          .build();
    // A sheet face: its boundary edges have one face only, so the chain rule fails the edge.
    EXPECT_EQ(failureOf([&] { getEdgeChainBetweenFaces(0, Forward, *flat.geom, faces); }),
              (Failure{"Tavrel_assertion_failure", "narrowfaceregion"}));
}

TEST(NarrowCreases, ShapeRulesChooseOneStretch) {
    // A strip on the bottom of the roof between its two long edges at y = 0 and y = 2; the
    // shape codes of the neighbours come from the cache.
    const Solid s = roof(0.01);
    const int bottom = 2; // side of polygon edge 0: from (0, 0) to (2, 0)
    const auto region = detailtest::edgeStrip(*s.geom, bottom, 0, 5, 1, 6, 1.0 / 3, 2.0 / 3);
    const std::set<int> e1 = [&] {
        std::set<int> out;
        for (const auto& [e, d] : region->interval1()->getEdgeList()) out.insert(e);
        return out;
    }();
    const std::set<int> e2 = [&] {
        std::set<int> out;
        for (const auto& [e, d] : region->interval2()->getEdgeList()) out.insert(e);
        return out;
    }();
    // Both long edges are square edges of the prism: no smooth crease, nothing added.
    std::map<int, std::shared_ptr<FaceShapeData>> shapes;
    std::set<int> ignore;
    region->collectIgnoreEdges(0.175, 0.02, 0.1, *s.geom, shapes, ignore);
    EXPECT_TRUE(ignore.empty());
    // With a tolerance above 90 degrees both are smooth creases between planes: the tie
    // falls to the smaller edge index.
    region->collectIgnoreEdges(0.175, 2.0, 0.1, *s.geom, shapes, ignore);
    const int w1 = *e1.begin(), w2 = *e2.begin();
    EXPECT_EQ(ignore, w1 < w2 ? e1 : e2);
    // An edge already chosen makes the region add nothing.
    std::set<int> taken{*e2.begin()};
    region->collectIgnoreEdges(0.175, 2.0, 0.1, *s.geom, shapes, taken);
    EXPECT_EQ(taken, (std::set<int>{*e2.begin()}));

    // The shape rules with the faces beside the two stretches set in the cache.
    const auto& ef = s.geom->getDomAdj()->getAdjForDimPair(1, 2, MergeVoids);
    auto besides = [&](int e) {
        for (const auto& [f, v] : ef[static_cast<std::size_t>(e)])
            if (f != bottom) return f;
        return -1;
    };
    const int f1 = besides(*e1.begin()), f2 = besides(*e2.begin());
    auto plane = [] { return std::make_shared<PlaneData>(DVec3(), DVec3(0, 0, 1)); };
    auto cyl = [] { return std::make_shared<CylinderData>(DVec3(), 1.0, DVec3(1, 0, 0)); };
    auto sph = [] { return std::make_shared<SphereData>(DVec3(), 1.0); };
    const struct {
        const char* name;
        std::shared_ptr<FaceShapeData> bottomShape, shape1, shape2;
        int expected; // 1: interval1's edges, 2: interval2's, 0: none
    } cases[] = {
        {"plane beside plane, both", plane(), plane(), plane(), w1 < w2 ? 1 : 2},
        {"cylinder-cylinder ignored before cylinder-sphere", cyl(), cyl(), sph(), 1},
        {"cylinder-sphere against cylinder-cylinder", cyl(), sph(), cyl(), 2},
        {"sphere-sphere before cylinder-sphere", sph(), sph(), cyl(), 1},
        {"plane beside a cylinder: no crease on that side", plane(), cyl(), plane(), 2},
        {"no crease on either side", plane(), cyl(), sph(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, std::shared_ptr<FaceShapeData>> cache{{bottom, c.bottomShape}, {f1, c.shape1}, {f2, c.shape2}};
        std::set<int> got;
        region->collectIgnoreEdges(0.175, 2.0, 0.1, *s.geom, cache, got);
        EXPECT_EQ(got, c.expected == 0 ? std::set<int>{} : c.expected == 1 ? e1 : e2);
    }
}

TEST(NarrowCreases, GeometricRuleByDistancesAlongTheCreases) {
    // A prism over the trapezoid (0, 0), (4, 0), (3, 1), (1, 1): a strip on its bottom between
    // the middle thirds of the long edges y = 0 (4 long) and y = 1 (2 long), every face set to
    // a cylinder or sphere so that both creases are cylinder-sphere ones. From the ends of the
    // crease y = 1 the crease y = 0 is 1 away, from the ends of y = 0 the crease y = 1 is
    // sqrt(2) away; the ends lie sqrt(2) apart along the loop.
    const Solid s = solidOf(detailtest::polyhedron(
        {{0, 0, 0}, {4, 0, 0}, {3, 1, 0}, {1, 1, 0}, {0, 0, 1}, {4, 0, 1}, {3, 1, 1}, {1, 1, 1}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}));
    const auto region = detailtest::edgeStrip(*s.geom, 0, 0, 1, 3, 2, 1.0 / 3, 2.0 / 3);
    const int e1 = detailtest::edgeBetween(*s.geom, 0, 1), e2 = detailtest::edgeBetween(*s.geom, 3, 2);
    ASSERT_LT(e2, e1); // the tie-break alone would pick the y = 1 stretch
    auto cyl = [] { return std::make_shared<CylinderData>(DVec3(), 1.0, DVec3(1, 0, 0)); };
    auto sph = [] { return std::make_shared<SphereData>(DVec3(), 1.0); };
    const struct {
        double maxSize;
        int expected;
    } cases[] = {
        {0.4, e1}, // d = 1.2: the ends are far apart, 1 < d decides for the nearer crease
        {0.1, e2}, // d = 0.3: neither distance is below d, the smaller edge index decides
        {0.6, e2}, // d = 1.8: the ends are not far apart along the loop, no distance is taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSize);
        std::map<int, std::shared_ptr<FaceShapeData>> shapes{{0, cyl()}, {2, sph()}, {4, sph()}};
        std::set<int> got;
        region->collectIgnoreEdges(0.175, 2.0, c.maxSize, *s.geom, shapes, got);
        EXPECT_EQ(got, std::set<int>{c.expected});
    }
}

// --- Detection ---

struct Detected {
    std::shared_ptr<NarrowFaceRegions> regions;
    int loops = 0;
};

// The detector on face of g with the sampled render at spacing w / 3.
Detected detectOn(const Geom3Virtual& g, int face, double w) {
    const detailtest::SampledRender r = detailtest::sampleRender(g, w / 3);
    NarrowFaceRegionsDetector d(g, *r.render, r.points, face, w, r.arcLengths);
    Detected out;
    out.loops = static_cast<int>(d.loops().size());
    out.regions = d.detect();
    return out;
}

std::vector<std::shared_ptr<NarrowFaceRegion>> regionsOf(const Detected& r) {
    std::vector<std::shared_ptr<NarrowFaceRegion>> out;
    if (r.regions)
        for (const auto& x : r.regions->regions())
            if (x) out.push_back(x);
    return out;
}

std::set<int> edgesOf(const EdgeLoopInterval& i) {
    std::set<int> out;
    for (const auto& [e, d] : i.getEdgeList()) out.insert(e);
    return out;
}

TEST(NarrowDetect, StripGivesOneRegularRegionOnItsLongEdges) {
    for (double w : {0.1, 1.0, 10.0}) {
        SCOPED_TRACE(w);
        const auto f = detailtest::stripFace(0.5 * w, 10 * w);
        const auto rs = regionsOf(detectOn(*f.geom, 0, w));
        ASSERT_EQ(rs.size(), 1u);
        EXPECT_EQ(rs[0]->getKind(), NarrowFaceRegion::RegularKind);
        std::set<std::set<int>> got{edgesOf(*rs[0]->interval1()), edgesOf(*rs[0]->interval2())};
        EXPECT_EQ(got, (std::set<std::set<int>>{{0}, {2}}));
        EXPECT_NE(rs[0]->interval1()->start()->getVertex(), -1);
        EXPECT_NE(rs[0]->interval1()->end()->getVertex(), -1);
    }
}

TEST(NarrowDetect, SquareWideEnoughGivesNothing) {
    const auto f = detailtest::unitSquare(3.0);
    const detailtest::SampledRender r = detailtest::sampleRender(*f.geom, 1.0 / 3);
    NarrowFaceRegionsDetector d(*f.geom, *r.render, r.points, 0, 1.0, r.arcLengths);
    EXPECT_EQ(d.finder().pairCount(), 0);
    EXPECT_EQ(d.detect(), nullptr);
}

TEST(NarrowDetect, RingGivesAnAnnulusAndThreeLoopsNothing) {
    const auto ring = detailtest::ring();
    const auto rs = regionsOf(detectOn(*ring.geom, 0, 1.2));
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0]->getKind(), NarrowFaceRegion::AnnulusKind);
    EXPECT_FALSE(rs[0]->interval1()->end());

    const auto three = detailtest::ringWithThirdLoop();
    const detailtest::SampledRender r = detailtest::sampleRender(*three.geom, 0.4);
    NarrowFaceRegionsDetector d(*three.geom, *r.render, r.points, 0, 1.2, r.arcLengths);
    ASSERT_EQ(d.loops().size(), 3u);
    const auto regions = d.detect();
    for (const auto& x : regionsOf({regions, 3})) {
        SCOPED_TRACE(detailtest::regionText(regions));
        EXPECT_NE(x->getLoopPair(), std::make_pair(0, 1));
    }
    EXPECT_TRUE(d.closedLoopPairs().contains({0, 1}));
}

TEST(NarrowDetect, TongueAndStubs) {
    const double a = 0.5, w = 1.0;
    const auto tongue = detailtest::tongue(a, 3.0);
    const auto rs = regionsOf(detectOn(*tongue.geom, 0, w));
    ASSERT_EQ(rs.size(), 1u);
    const auto& r = *rs[0];
    EXPECT_EQ(r.getKind(), NarrowFaceRegion::RegularKind);
    EXPECT_NEAR(r.interval1()->getLength(), 3.0, 1e-6);
    EXPECT_NEAR(r.interval2()->getLength(), 3.0, 1e-6);
    const auto& reg = static_cast<const NarrowFaceRegionRegular&>(r);
    std::multiset<int> sides{reg.side1()->getKind(), reg.side2()->getKind()};
    EXPECT_EQ(sides, (std::multiset<int>{NarrowBnd::PairKind, NarrowBnd::LoopIntervalKind}));
    const auto& mouth = reg.side1()->getKind() == NarrowBnd::PairKind ? reg.side1() : reg.side2();
    std::set<int> corners{mouth->getFirst()->getVertex(), mouth->getSecond()->getVertex()};
    EXPECT_EQ(corners, (std::set<int>{3, 6}));

    // Stubs whose loop stretch is 1.7 and 2 times the mouth.
    EXPECT_TRUE(regionsOf(detectOn(*detailtest::tongue(a, 0.35 * a).geom, 0, w)).empty());
    EXPECT_EQ(regionsOf(detectOn(*detailtest::tongue(a, 0.5 * a).geom, 0, w)).size(), 1u);
}

TEST(NarrowDetect, NeckGivesAnEdgeRegionAtItsTips) {
    const double w = 1.0;
    const auto close = detailtest::neck(0.8 * w);
    const auto rs = regionsOf(detectOn(*close.geom, 0, w));
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0]->getKind(), NarrowFaceRegion::EdgeKind);
    const auto side = rs[0]->getFirstBnd();
    EXPECT_EQ((std::set<int>{side->getFirst()->getVertex(), side->getSecond()->getVertex()}), (std::set<int>{2, 7}));

    const auto wide = detailtest::neck(1.4 * w);
    const detailtest::SampledRender r = detailtest::sampleRender(*wide.geom, w / 3);
    NarrowFaceRegionsDetector d(*wide.geom, *r.render, r.points, 0, w, r.arcLengths);
    EXPECT_EQ(d.finder().pairCount(), 0);
    EXPECT_EQ(d.detect(), nullptr);
}

TEST(NarrowDetect, AnnularSectorBandFollowsTheArcs) {
    for (double w : {0.1, 1.0, 10.0})
        for (double frac : {0.3, 0.6, 0.9}) {
            SCOPED_TRACE(std::to_string(w) + " " + std::to_string(frac));
            const double a = frac * w, r0 = 5 * w, phi = 1.0;
            const auto f = detailtest::annularSector(r0, a, phi);
            const auto rs = regionsOf(detectOn(*f.geom, 0, w));
            ASSERT_EQ(rs.size(), 1u);
            EXPECT_EQ(rs[0]->getKind(), NarrowFaceRegion::RegularKind);
            std::set<std::set<int>> got{edgesOf(*rs[0]->interval1()), edgesOf(*rs[0]->interval2())};
            EXPECT_EQ(got, (std::set<std::set<int>>{{1}, {3}}));
            // Each end lies near its corner along the arc.
            for (const auto& i : {rs[0]->interval1(), rs[0]->interval2()})
                for (const auto& p : {i->start(), i->end()}) {
                    const DVec3 x = p->getPoint();
                    const double ang = std::atan2(x.y, x.x);
                    const double rad = std::hypot(x.x, x.y);
                    const double off = std::min(std::abs(ang), std::abs(phi - ang)) * rad;
                    EXPECT_LE(off, 0.2 * a + 0.01 * w);
                }
        }
}

TEST(NarrowDetect, ShortLoopDisc) {
    const auto f = detailtest::oneVertexDisc();
    const auto rs = regionsOf(detectOn(*f.geom, 0, 4.0));
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0]->getKind(), NarrowFaceRegion::RegularKind);
}

TEST(NarrowDetect, FacesWithoutLoopsGiveNothingWithoutError) {
    const auto propeller = detailtest::propellerFace();
    EXPECT_EQ(failureOf([&] { propeller.geom->getDomAdj()->getEdgeLoops(0, false); }).key,
              "Unsupported_topology_at_vertex");
    for (const auto& f : {detailtest::propellerFace(), detailtest::vertexlessDisc()}) {
        Detected r;
        EXPECT_NO_THROW(r = detectOn(*f.geom, 0, 1.5));
        EXPECT_EQ(r.loops, 0);
        EXPECT_EQ(r.regions, nullptr);
    }
}

TEST(NarrowDetect, BandWalk) {
    // A corridor of width 0.5 between two straight edges: from the middle the walk stops
    // where the banks reach their corners, 2 from the start on each.
    const double w = 1.0;
    const auto f = detailtest::corridor(0.5, 4.0);
    const detailtest::SampledRender r = detailtest::sampleRender(*f.geom, w / 3);
    NarrowFaceRegionsDetector d(*f.geom, *r.render, r.points, 0, w, r.arcLengths);
    const auto& loop = d.loops()[0];
    const EdgeArcPos pa{2, 2.0}, pb{8, 2.0}; // (3, -0.25) and (3, 0.25)
    int type = -1;
    double lenA = -1, lenB = -1;
    const auto side = d.traceBand(loop, loop, pa, pb, type, lenA, lenB);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(side->getKind(), NarrowBnd::PairKind);
    EXPECT_NEAR(lenA, 2.0, 1e-9);
    EXPECT_NEAR(lenB, 2.0, 1e-9);
    EXPECT_NEAR(side->getFirst()->getPoint().x, 1.0, 1e-9);
    EXPECT_NEAR(side->getSecond()->getPoint().x, 1.0, 1e-9);
    // Points farther apart than the width, and one point twice, start no band.
    EXPECT_EQ(d.traceBand(loop, loop, pa, {8, 0.5}, type, lenA, lenB), nullptr);
    EXPECT_EQ(d.traceBand(loop, loop, pa, pa, type, lenA, lenB), nullptr);

    // The chord relaxes to about the perpendicular from a slanted start.
    EdgeArcPos p{2, 2.0}, q{8, 1.8};
    DVec3 binA, binB;
    EXPECT_EQ(d.relaxChord(*loop, *loop, 0.1, p, q, binA, binB), 0);
    const DVec3 chord = loop->getPoint(q) - loop->getPoint(p);
    EXPECT_LT(std::abs(chord.x) / chord.norm(), 0.15);
    EXPECT_GT(binA.norm(), 0.0);

    // A slot narrower than the width ends at its tip with a side along the loop.
    const auto slot = detailtest::stripFace(0.5, 10);
    const detailtest::SampledRender rs = detailtest::sampleRender(*slot.geom, w / 3);
    NarrowFaceRegionsDetector ds(*slot.geom, *rs.render, rs.points, 0, w, rs.arcLengths);
    const auto tip = ds.traceBand(ds.loops()[0], ds.loops()[0], {0, 4.0}, {2, 6.0}, type, lenA, lenB);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getKind(), NarrowBnd::LoopIntervalKind);
}

TEST(NarrowThinDomain, DetectedSlabSidesBorderTheSlab) {
    // The four thin sides of the slab give strips that are thin ends of its domain; its two
    // broad faces give none.
    const Solid slab = solidOf(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 1, 0.02)));
    int thin = 0;
    for (int f = 0; f < slab.geom->getNumFac(); ++f) {
        SCOPED_TRACE(f);
        const Detected d = detectOn(*slab.geom, f, 0.05);
        if (!d.regions) continue;
        EXPECT_TRUE(d.regions->hasNarrowRegion(*slab.geom, 0.05));
        ++thin;
    }
    EXPECT_EQ(thin, 4);
}

// --- Open CASCADE's strip check as a second opinion ---

// The two edges of a four-edged face that make it a strip: by the detector (one Regular
// region whose intervals are two whole edges) and by CheckStripFace with tolerance w on a
// peer face, matched by edge midpoints; (-1, -1) for no strip.
std::pair<int, int> ourStrip(const Geom3Virtual& g, int face, double w) {
    const auto rs = regionsOf(detectOn(g, face, w));
    if (rs.size() != 1 || rs[0]->getKind() != NarrowFaceRegion::RegularKind) return {-1, -1};
    const EdgeChain a = rs[0]->interval1()->getEdges(), b = rs[0]->interval2()->getEdges();
    if (a.size() != 1 || b.size() != 1) return {-1, -1};
    return {std::min(a[0].first, b[0].first), std::max(a[0].first, b[0].first)};
}

int edgeAtMidpoint(const Geom3Virtual& g, const gp_Pnt& m) {
    for (int e = 0; e < g.getNumEdg(); ++e) {
        DVec3 p;
        g.edgeEvalArcLenPar0(e, 0.5 * g.getEdgePolygon(e, false)->getTotArcLen(), p);
        if ((p - DVec3(m.X(), m.Y(), m.Z())).norm() < 1e-9) return e;
    }
    return -1;
}

std::pair<int, int> peerStrip(const Geom3Virtual& g, const TopoDS_Face& face, double w) {
    ShapeAnalysis_CheckSmallFace check;
    TopoDS_Edge e1, e2;
    if (!check.CheckStripFace(face, e1, e2, w)) return {-1, -1};
    auto mid = [](const TopoDS_Edge& e) {
        BRepAdaptor_Curve c(e);
        return c.Value(0.5 * (c.FirstParameter() + c.LastParameter()));
    };
    const int a = edgeAtMidpoint(g, mid(e1)), b = edgeAtMidpoint(g, mid(e2));
    return {std::min(a, b), std::max(a, b)};
}

TEST(NarrowDetect, StripsAgreeWithOpenCascade) {
    // Rectangles [0, L] x [0, a] built from their corners, each with the peer's face from the
    // same corners; widths kept more than 10 % away from every short edge's length.
    const struct {
        double a, length, w;
    } rects[] = {{0.5, 10, 1.0}, {0.05, 2, 0.1}, {2.0, 10, 1.0}, {3.0, 3.0, 1.0}, {4.0, 40, 5.0}, {0.3, 1.0, 0.45}};
    for (const auto& r : rects) {
        SCOPED_TRACE(std::to_string(r.a) + " x " + std::to_string(r.length) + " w " + std::to_string(r.w));
        const auto f = detailtest::rectangle(r.length, r.a);
        BRepBuilderAPI_MakePolygon poly(gp_Pnt(0, 0, 0), gp_Pnt(r.length, 0, 0), gp_Pnt(r.length, r.a, 0),
                                        gp_Pnt(0, r.a, 0), Standard_True);
        const TopoDS_Face peer = BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True).Face();
        const auto ours = ourStrip(*f.geom, 0, r.w);
        EXPECT_EQ(ours, peerStrip(*f.geom, peer, r.w));
        if (r.a < r.w) {
            EXPECT_EQ(ours, std::make_pair(0, 2));
        }
    }
    // The faces of the thin slab and of the peer's box of the same size, matched by their
    // edges' midpoints.
    const double w = 0.05;
    const Solid slab = solidOf(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 1, 0.02)));
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 1, 0.02).Shape();
    int strips = 0;
    for (TopExp_Explorer x(box, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face peer = TopoDS::Face(x.Current());
        std::set<int> edges;
        for (TopExp_Explorer y(peer, TopAbs_EDGE); y.More(); y.Next()) {
            BRepAdaptor_Curve c(TopoDS::Edge(y.Current()));
            edges.insert(edgeAtMidpoint(*slab.geom, c.Value(0.5 * (c.FirstParameter() + c.LastParameter()))));
        }
        int face = -1;
        const auto& fe = slab.geom->getDomAdj()->getAdjForDimPair(2, 1, MergeVoids);
        for (std::size_t k = 0; k < fe.size(); ++k) {
            std::set<int> mine;
            for (const auto& [e, v] : fe[k]) mine.insert(e);
            if (mine == edges) face = static_cast<int>(k);
        }
        ASSERT_NE(face, -1);
        SCOPED_TRACE(face);
        const auto ours = ourStrip(*slab.geom, face, w);
        EXPECT_EQ(ours, peerStrip(*slab.geom, peer, w));
        if (ours.first != -1) ++strips;
    }
    EXPECT_EQ(strips, 4);
}

// --- Races and teams ---

struct FaceJob {
    std::shared_ptr<Geom3Virtual> geom;
    int face;
    detailtest::SampledRender render;
    double width;
};

std::vector<FaceJob> raceJobs() {
    std::vector<FaceJob> jobs;
    auto addAll = [&](const std::shared_ptr<Geom3Virtual>& g, double w) {
        const detailtest::SampledRender r = detailtest::sampleRender(*g, w / 3);
        for (int f = 0; f < g->getNumFac(); ++f) jobs.push_back({g, f, r, w});
    };
    addAll(solidOf(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 1, 0.02))).geom, 0.05);
    addAll(solidOf(fin(0.2, 1.0, 90, 80)).geom, 0.3);
    addAll(detailtest::stripFace(0.5, 5).geom, 1.0);
    addAll(detailtest::ring().geom, 1.2);
    addAll(detailtest::tongue(0.5, 3).geom, 1.0);
    return jobs;
}

std::string detectText(const FaceJob& j) {
    NarrowFaceRegionsDetector d(*j.geom, *j.render.render, j.render.points, j.face, j.width, j.render.arcLengths);
    return detailtest::regionText(d.detect());
}

TEST(NarrowDetectRace, ThreadsGiveTheTextsOfOne) {
    const std::vector<FaceJob> jobs = raceJobs();
    std::vector<std::vector<std::string>> texts(8, std::vector<std::string>(jobs.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t j = 0; j < jobs.size(); ++j) texts[t][j] = detectText(jobs[j]);
        });
    for (auto& t : threads) t.join();
    for (int t = 1; t < 8; ++t) EXPECT_EQ(texts[t], texts[0]);
    EXPECT_TRUE(std::any_of(texts[0].begin(), texts[0].end(), [](const std::string& s) { return !s.empty(); }));
}

// Detectors over 64 faces from a team of `team` through the parallel-loop helpers give the
// texts of a plain loop. The team size is read once per process (ctest runs each test in its
// own), so a process that already fixed another size skips.
void teamGivesTheSerialTexts(int team) {
    omp_set_num_threads(team);
    if (AVAILABLETHREADS() != team) GTEST_SKIP() << "the team size of this process is fixed already";
    std::vector<FaceJob> jobs;
    const std::vector<FaceJob> base = raceJobs();
    while (jobs.size() < 64) jobs.push_back(base[jobs.size() % base.size()]);
    std::vector<std::string> serial(jobs.size());
    for (std::size_t j = 0; j < jobs.size(); ++j) serial[j] = detectText(jobs[j]);
    std::vector<std::string> got(jobs.size());
    std::atomic<int> inRegion{0};
    qnbase::parallelForBlocks(jobs.size(), 1, 10000, [&](std::uint64_t b, std::uint64_t e) {
        if (qnbase::inParallelRegion()) ++inRegion;
        for (std::uint64_t j = b; j < e; ++j) got[j] = detectText(jobs[j]);
    });
    EXPECT_EQ(got, serial);
    if (team > 1) {
        EXPECT_GT(inRegion.load(), 0);
    }
}

TEST(NarrowDetect, TeamOf1GivesTheSerialTexts) { teamGivesTheSerialTexts(1); }
TEST(NarrowDetect, TeamOf4GivesTheSerialTexts) { teamGivesTheSerialTexts(4); }
TEST(NarrowDetect, TeamOf15GivesTheSerialTexts) { teamGivesTheSerialTexts(15); }

} // namespace
