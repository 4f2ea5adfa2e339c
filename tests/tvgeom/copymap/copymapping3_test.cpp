// Tests of qngeom::CopyMapping3: the three-point similarity against Eigen, the input checks, the
// boundary components, the verification and the boundary-matching strategies on prisms.
#include "copymapping3.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <limits>
#include <random>

#include "copymap/copymap3fixture.h"
#include "copymap/copymapfixture.h"
#include "dom3adj.h"

namespace {

using namespace copymap3test;
using copymaptest::expectFailure;
using qngeom::CopyMapping3;

// The mapping with its protected state open to the tests.
class OpenMapping3 : public CopyMapping3 {
public:
    using CopyMapping3::CopyMapping3;
    using CopyMapping::dstVtxCoords_;
    using CopyMapping::edgMap_;
    using CopyMapping::srcVtxCoords_;
    using CopyMapping::vtxMap_;
    using CopyMapping3::dstBndVtx_;
};

using Pts = std::vector<double>;

// Builds a mapping ready for a single strategy or check to be called on it directly. The adjacency
// is handed over before the boundary is collected, and checkInput is not run here, so a test that
// wants the input checks has to call it itself.
std::unique_ptr<OpenMapping3> mapping(const GeomMesh& src, const GeomMesh& dst, std::vector<int> s, std::vector<int> d,
                                      bool same = true, CopyMapping3::EdgeMap edgMap = {}) {
    // An edge map left empty becomes one empty entry per destination edge, the size the maps are
    // indexed by. A map given by the test goes through unchanged.
    if (edgMap.empty()) edgMap.resize(static_cast<std::size_t>(dst.getNumEnt(1)));
    auto m = std::make_unique<OpenMapping3>(src, dst, same, qnvec::Vector<int>(s.begin(), s.end()),
                                            qnvec::Vector<int>(d.begin(), d.end()), edgMap);
    m->setAdjacency(qngeom::dom3adj_cast(src.getDomAdj()), qngeom::dom3adj_cast(dst.getDomAdj()));
    m->collectBoundaryEntities();
    return m;
}

// Writes the 3 x 3 matrix and the translation into the upper three rows of a 4 x 4 matrix. The
// last row stays 0 0 0 1 from the identity, so products with points of fourth coordinate 1 apply
// the whole transformation.
Eigen::Matrix4d asEigen(const CopyMapping3& m) {
    Eigen::Matrix4d h = Eigen::Matrix4d::Identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) h(i, j) = m.getTransfMatr()[i][j];
        h(i, 3) = m.getTranslVect()[i];
    }
    return h;
}

// Images eleven random points under a known similarity but gives the fit only the first three
// pairs. Three points lie in one plane, so a proper and a mirrored map both fit them; the other
// eight points show whether the requested one was returned.
TEST(CopyMapping3Fit, RecoversRandomSimilaritiesAsEigenDoes) {
    auto cube = parttest::part(parttest::cube());
    // The fixed seed gives the same sequence of trials on every run, so a failing trial number can
    // be reproduced.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1), logScale(-1.5, 1.5);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        // Odd trials put a reflection of x before the rotation, which makes the determinant of s *
        // r * f negative. Even trials keep it positive.
        const bool mirror = trial % 2 == 1;
        // The exponent lies in [-1.5, 1.5), so the scale runs from about 0.22 to about 4.5 and
        // shrinking is tried as often as growing.
        const double s = std::exp(logScale(rng));
        const Eigen::Matrix3d r = Eigen::Quaterniond(u(rng), u(rng), u(rng), u(rng)).normalized().toRotationMatrix();
        Eigen::Matrix3d f = Eigen::Matrix3d::Identity();
        if (mirror) f(0, 0) = -1;
        const Eigen::Vector3d t(5 * u(rng), 5 * u(rng), 5 * u(rng));
        Eigen::Matrix3Xd src(3, 11);
        for (int j = 0; j < 11; ++j) src.col(j) = Eigen::Vector3d(u(rng), u(rng), u(rng));
        const Eigen::Matrix3Xd dst = ((s * r * f) * src).colwise() + t;
        // Flat point lists hold coordinate i of point j at 3 * j + i, the layout that both
        // computeTransformation and getTransformation are given.
        Pts p(9), q(9);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) p[3 * j + i] = src(i, j), q[3 * j + i] = dst(i, j);
        OpenMapping3 m(*cube);
        ASSERT_EQ(m.computeTransformation(p.data(), q.data(), mirror), 1);
        // Eigen's fit of the three pairs; a mirrored one through F.
        Eigen::Matrix4d F = Eigen::Matrix4d::Identity();
        // Eigen::umeyama returns a proper rotation, never a reflection. The source is therefore
        // reflected before the fit, and F is multiplied on the right afterwards so that ref
        // applies to the unreflected points.
        F(0, 0) = f(0, 0);
        const Eigen::Matrix3Xd fs = f * src.leftCols(3);
        const Eigen::Matrix4d ref = Eigen::umeyama(fs, dst.leftCols(3), true) * F;
        const Eigen::Matrix4d h = asEigen(m);
        for (int j = 0; j < 11; ++j) {
            const Eigen::Vector4d x(src(0, j), src(1, j), src(2, j), 1.0);
            // Distances in the image grow with the scale, so the tolerance is multiplied by s to
            // stay equally strict for small and large images.
            EXPECT_LT(((h * x).head<3>() - dst.col(j)).norm(), 1e-9 * s) << "point " << j;
            EXPECT_LT(((h * x) - (ref * x)).norm(), 1e-9 * s) << "point " << j;
        }
        Array<double, 2> h4;
        // The entry point of the geometry must return the same numbers as the class, in
        // homogeneous form. The comparison is exact, so a second way of computing them with other
        // rounding would fail here.
        ASSERT_TRUE(cube->getTransformation(p, q, h4, mirror));
        ASSERT_EQ(h4.extent(0), 4u);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(h4(i, j), h(i, j));
    }
}

TEST(CopyMapping3Fit, TranslationMirrorAndRefusals) {
    auto cube = parttest::part(parttest::cube());
    OpenMapping3 m(*cube);
    // The second triangle is the first one moved by (3, 4, 5): for example (0, 2, 0) goes to (3,
    // 6, 5). The edges keep length and direction, so the expected matrix is the identity.
    const Pts p = {0, 0, 0, 1, 0, 0, 0, 2, 0}, q = {3, 4, 5, 4, 4, 5, 3, 6, 5};
    ASSERT_EQ(m.computeTransformation(p.data(), q.data(), 0), 1);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(m.getTransfMatr()[i][j], i == j ? 1.0 : 0.0);
        EXPECT_DOUBLE_EQ(m.getTranslVect()[i], q[i] - p[i]);
    }
    // Mirrored: p1 - p0 and p2 - p0 kept, their normal z reversed.
    ASSERT_EQ(m.computeTransformation(p.data(), q.data(), 1), 1);
    // The expected matrix is diag(1, 1, -1). The triangle lies in z = 0, so reversing its normal
    // moves none of the three points and the same pairs still fit.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(m.getTransfMatr()[i][j], i != j ? 0.0 : i == 2 ? -1.0 : 1.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Pts src, dst;
    };
    // Each entry breaks one condition. In the angle case the third target point has length
    // sqrt(0.09 + 0.910116), about 1.00006, so the edge lengths nearly agree and the angle has to
    // give the mismatch away. In the collinear case source and target are identical, yet three
    // points on a line leave the rotation about that line open.
    const std::vector<Case> refused = {
        {"second edge ratio 1.2 against 1", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0, 1.2, 0}},
        {"angles differ", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0.3, 0.954, 0}},
        {"collinear source", {0, 0, 0, 1, 2, 3, 2, 4, 6}, {0, 0, 0, 1, 2, 3, 2, 4, 6}},
        {"coincident source", {0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {"NaN point", {0, 0, 0, 1, 0, 0, 0, nan, 0}, {0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {"infinite point", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0, 1, HUGE_VAL}},
    };
    // Points that cannot be fitted are an ordinary outcome: the class returns 0 and the geometry
    // returns false, neither throws.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.computeTransformation(c.src.data(), c.dst.data(), 0), 0);
        Array<double, 2> h;
        EXPECT_FALSE(cube->getTransformation(c.src, c.dst, h, false));
    }
    Array<double, 2> h;
    // A list that does not hold three points is a misuse by the caller and throws. The lengths 8
    // and 12 are tried on the source and on the target side in turn.
    expectFailure([&] { cube->getTransformation(Pts(8, 0.0), Pts(9, 0.0), h, false); }, "Internal_geometry_error");
    expectFailure([&] { cube->getTransformation(Pts(9, 0.0), Pts(12, 0.0), h, false); }, "Internal_geometry_error");
}

TEST(CopyMapping3Fit, ThirdPairIsTakenOnlyBeyondTheCollinearityLimit) {
    auto cube = parttest::part(parttest::cube());
    auto m = mapping(*cube, *cube, {0}, {1});
    // 1 - cos of the angle between (1, 0, 0) and (1, y, 0) is 1e-4 at y0.
    const double y0 = std::sqrt(1.0 / ((1 - 1e-4) * (1 - 1e-4)) - 1.0);
    // The limit value y0 is about 0.01414. The factor 1.001 lifts 1 - cos to about 1.002e-4 and
    // 0.999 lowers it to about 0.998e-4, so the two runs enclose the limit closely.
    for (const auto& [y, taken] : {std::pair{y0 * 1.001, true}, std::pair{y0 * 0.999, false}}) {
        // Coordinates are stored with one column per vertex: the columns are (0, 0, 0), (1, 0, 0)
        // and (1, y, 0). Both sides get the same array, so nothing but the collinearity of the
        // points can decide the result.
        Array<double, 2> c(3, 3);
        c.fill(0.0);
        c(0, 1) = 1.0, c(0, 2) = 1.0, c(1, 2) = y;
        m->dstVtxCoords_ = c;
        m->srcVtxCoords_ = c;
        m->dstBndVtx_ = {0, 1, 2};
        m->vtxMap_ = {0, 1, 2};
        qnvec::Vector<double> s, d;
        EXPECT_EQ(m->pickIndependentPointPairs(s, d), taken) << y;
        // Three points make nine numbers. When the third is turned down, the two pairs already
        // chosen stay in the list, which leaves six.
        EXPECT_EQ(d.size(), taken ? 9u : 6u);
    }
}

// The faces of geometry g around edge e.
std::vector<int> facesOfEdge(const GeomMesh& g, int e) {
    // The adjacency entry of an edge is a list of (face, side) pairs. The side is dropped and the
    // order kept, so the size of the result is the number of entries.
    std::vector<int> out;
    for (const auto& [f, side] : g.getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids)[static_cast<std::size_t>(e)])
        out.push_back(f);
    return out;
}

// Does for a vertex what facesOfEdge does for an edge, starting from dimension 0 instead of 1.
std::vector<int> facesOfVertex(const GeomMesh& g, int v) {
    std::vector<int> out;
    for (const auto& [f, side] : g.getDomAdj()->getAdjForDimPair(0, 2, qngeom::MergeVoids)[static_cast<std::size_t>(v)])
        out.push_back(f);
    return out;
}

// Runs checkInput on small inputs and compares the exact refusal. The faces and edges used are
// searched for in the adjacency instead of being written as numbers, so the cases do not depend on
// how the parts are numbered.
TEST(CopyMapping3Input, ChecksInTheirOrder) {
    auto cube = parttest::part(parttest::cube());
    auto fork = parttest::part(parttest::nonManifoldEdge());
    auto touching = parttest::part(parttest::merge(parttest::cube(), qntavrel::makeBlock(DVec3(1, 1, 1), DVec3(2, 2, 2))));
    // The edge of the fork with four faces, and the vertex the two touching blocks share.
    int forkEdge = -1;
    for (int e = 0; e < fork->getNumEnt(1) && forkEdge < 0; ++e)
        if (facesOfEdge(*fork, e).size() == 4) forkEdge = e;
    ASSERT_GE(forkEdge, 0);
    const std::vector<int> around = facesOfEdge(*fork, forkEdge);
    int shared = -1;
    // A corner of one block has three faces, so the corner that both blocks use is the one with 3
    // + 3 = 6.
    for (int v = 0; v < touching->getNumEnt(0) && shared < 0; ++v)
        if (facesOfVertex(*touching, v).size() == 6) shared = v;
    ASSERT_GE(shared, 0);
    const std::vector<int> atShared = facesOfVertex(*touching, shared);
    // Two faces of the vertex that share no edge: one from each block.
    int fa = atShared[0], fb = -1;
    {
        const auto& facEdg = touching->getDomAdj()->getAdjForDimPair(2, 1, qngeom::MergeVoids);
        // Face fa counts as sharing an edge with itself and is skipped. Faces of the same block
        // that meet at a corner share an edge, so what remains belongs to the other block; the
        // last such face is kept.
        for (int f : atShared) {
            bool common = f == fa;
            for (const auto& a : facEdg[static_cast<std::size_t>(fa)])
                for (const auto& b : facEdg[static_cast<std::size_t>(f)]) common = common || a.first == b.first;
            if (!common) fb = f;
        }
    }
    ASSERT_GE(fb, 0);
    const std::vector<int> cubeEdge0 = facesOfEdge(*cube, 0);
    ASSERT_EQ(cubeEdge0.size(), 2u);
    // Edge 0 has two faces, so the search for a face that is neither of them ends at 2 at the
    // latest.
    int otherFace = 0;
    while (otherFace == cubeEdge0[0] || otherFace == cubeEdge0[1]) ++otherFace;

    struct Case {
        const char* name;
        const GeomMesh* geom;
        std::vector<int> source, target;
        // May be null, in which case the edge map keeps its empty entries. The lambdas capture
        // local variables by reference and have to be called while this test is running.
        std::function<void(CopyMapping3::EdgeMap&)> edges;
        const char* detail;  // nullptr: accepted
    };
    const int dstFace = otherFace;
    const auto& dstEdges = cube->getDomAdj()->getAdjForDimPair(2, 1, qngeom::MergeVoids)[static_cast<std::size_t>(dstFace)];
    const int dstEdge = dstEdges[0].first;
    // The second entry has two faults, two destination faces and no source. It expects the message
    // about the destination, which fixes that this check comes before the one for an empty source.
    const std::vector<Case> cases = {
        {"two faces sharing an edge", cube.get(), cubeEdge0, {dstFace}, nullptr, nullptr},
        {"two destination faces, empty source", cube.get(), {}, {0, 1}, nullptr,
         "Only one destination domain can be specified."},
        {"empty source", cube.get(), {}, {0}, nullptr, "The source domain must be specified."},
        {"edge pair off the destination", cube.get(), cubeEdge0, {dstFace},
         [&](CopyMapping3::EdgeMap& m) {
             // Finds the lowest edge that does not bound the destination face.
             int e = 0;
             while (std::any_of(dstEdges.begin(), dstEdges.end(), [&](const auto& x) { return x.first == e; })) ++e;
             // The index of an edge map is the destination edge; its entry holds the source edge
             // followed by the direction. Here the index is the wrong part.
             m[static_cast<std::size_t>(e)] = {0, 1};
         },
         "Incorrect specification of targetedg"},
        {"source edge off the source", cube.get(), {cubeEdge0[0]}, {dstFace},
         [&](CopyMapping3::EdgeMap& m) {
             const auto& own = cube->getDomAdj()->getAdjForDimPair(2, 1, qngeom::MergeVoids)[static_cast<std::size_t>(cubeEdge0[0])];
             int x = 0;
             while (std::any_of(own.begin(), own.end(), [&](const auto& y) { return y.first == x; })) ++x;
             // The reverse of the case above: the index is a proper edge of the destination face,
             // while the source edge x does not bound the source face.
             m[static_cast<std::size_t>(dstEdge)] = {x, 1};
         },
         "Incorrect specification of sourceedg"},
        {"two edge pairs", cube.get(), cubeEdge0, {dstFace},
         [&](CopyMapping3::EdgeMap& m) {
             m[static_cast<std::size_t>(dstEdges[0].first)] = {0, 1};
             m[static_cast<std::size_t>(dstEdges[1].first)] = {0, 1};
         },
         "Several specified edge pairs is not supported"},
        {"three faces around one edge", fork.get(), {around[0], around[1], around[2]}, {around[3]}, nullptr,
         "Incorrect topology of source domain"},
        {"faces touching at a vertex", touching.get(), {fa, fb}, {0}, nullptr, "The source domains must be connected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyMapping3::EdgeMap em(static_cast<std::size_t>(c.geom->getNumEnt(1)));
        if (c.edges) c.edges(em);
        auto m = mapping(*c.geom, *c.geom, c.source, c.target, true, em);
        const std::string detail = c.detail ? c.detail : "";
        if (detail.empty()) {
            EXPECT_NO_THROW(m->checkInput());
        } else {
            // Message, detail and file are all compared, so a refusal by a different check does
            // not pass for the expected one.
            try {
                m->checkInput();
                ADD_FAILURE() << "accepted";
            } catch (const qnbase::Exception& e) {
                EXPECT_EQ(e.getMessage(0), "Failed_to_deduce_transformation");
                EXPECT_EQ(e.getDetail(0), detail);
                EXPECT_EQ(e.getFile(0), "copymapping3");
            }
        }
    }
}

// Feeds hand-made edge components to setEdgeComponents, first pairs that must be refused, then one
// whose stored form is compared entry by entry.
TEST(CopyMapping3Input, EdgeComponentsRefuseIncompatibleSides) {
    auto p = prism(3);
    auto m = mapping(*p, *p, {0}, {1});
    CopyMapping3::EdgeComponent loop;
    loop.edges = {0, 1, 2};
    loop.directions = {1, 1, 7};
    loop.vertices = {0, 1, 2};
    const qnvec::TvBoolVector one(1, true), none(1, false), two(2, true);
    // One source component stands against two destination components, so the counts already
    // differ.
    expectFailure([&] { m->setEdgeComponents({loop}, {loop, loop}, one, two); }, "Failed_to_deduce_transformation",
                  "Source and destination are not compatible.");
    // The counts agree now, but the source component is flagged closed and the destination
    // component open.
    expectFailure([&] { m->setEdgeComponents({loop}, {loop}, one, none); }, "Failed_to_deduce_transformation",
                  "Source and destination are not compatible.");
    // An open chain gets the far end of its last edge and a closing entry; odd directions become 0.
    CopyMapping3::EdgeComponent open = loop;
    open.edges = {0, 1};
    open.directions = {1, 5};
    open.vertices = {0, 1};
    // The chain 0, 1 ends at vertex 2, which is appended to its vertices, and the edge list is
    // closed with -1. The direction 5 is neither 1 nor -1 and is stored as 0. The destination has
    // the edges of a loop but is passed as open, so it gets a closing entry too.
    m->setEdgeComponents({open}, {loop}, none, none);
    const auto& c = m->getSrcEdgeComponents().at(0);
    EXPECT_EQ(c.edges, (qnvec::Vector<int>{0, 1, -1}));
    EXPECT_EQ(c.directions, (qnvec::Vector<int>{1, 0, 0}));
    EXPECT_EQ(c.vertices, (qnvec::Vector<int>{0, 1, 2}));
    EXPECT_EQ(m->getDstEdgeComponents().at(0).directions, (qnvec::Vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(m->getDstEdgeComponents().at(0).edges, (qnvec::Vector<int>{0, 1, 2, -1}));
}

// Runs the fast path of a face copy and checks its result independently.
struct FaceCopy {
    // The options in can be changed between construction and run. The mapping m is set by run, and
    // check reads its tolerance through m, so run has to come first.
    std::shared_ptr<Tavrel3Part> src, dst;
    qnbase::Prop in, out;
    std::shared_ptr<CopyMapping3> m;

    FaceCopy(std::shared_ptr<Tavrel3Part> s, std::shared_ptr<Tavrel3Part> d, std::vector<int> source, int target)
        : src(std::move(s)), dst(std::move(d)), in(faceCopyOptions(source, {target})) {}
    void run() {
        for (const char* name : {"source", "target", "direction", "showmappinghint"}) in.check(name, true);
        // The destination goes before the source here, the reverse of the constructor's order.
        m = GeomMeshCopyTestPeer::aux(*dst, *src, in, out);
    }
    std::string check() const {
        const int target = in.getVectorInt("target")[0];
        return checkResult(*src, *dst, target, out, 10 * m->getResTol());
    }
};

TEST(CopyMapping3Strategies, PrismTopOntoBottomThroughConnectingEdges) {
    auto p = prism(5);
    auto m = mapping(*p, *p, {0}, {1});
    ASSERT_TRUE(m->matchVerticesByConnectingEdges());
    // Top corner i (vertex 5 + i) above bottom corner i.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m->getVtxMap()[5 + i], i);
    FaceCopy f(p, p, {0}, 1);
    f.run();
    EXPECT_EQ(f.check(), "");
    EXPECT_NEAR(f.out.getVectorDouble("translVect")[2], 1.0, 1e-12);
}

TEST(CopyMapping3Strategies, SplitSideFacesAreCrossedFaceByFace) {
    for (const auto& [levels, split] : {std::pair{2, 1}, std::pair{3, 2}, std::pair{1, 3}}) {
        SCOPED_TRACE(testing::Message() << "levels " << levels << " split " << split);
        auto p = prism(4, levels, split);
        auto m = mapping(*p, *p, {0}, {1});
        // With more than one level the match by connecting edges has to fail. The same mapping
        // then goes on to the side faces, so the failed attempt must leave it fit for the next
        // strategy.
        if (levels > 1) {
            EXPECT_FALSE(m->matchVerticesByConnectingEdges());
        }
        ASSERT_TRUE(m->mapEdgesAcrossSideFaces());
        // An entry holds two numbers, source edge and direction, for each edge of its chain. With
        // split 2 a destination edge is covered by two source edges and the entry has four
        // numbers.
        for (int e : m->getDstBndEdg()) EXPECT_EQ(m->getEdgMap()[static_cast<std::size_t>(e)].size(), 2u * split);
        FaceCopy f(p, p, {0}, 1);
        f.run();
        EXPECT_EQ(f.check(), "");
    }
}

TEST(CopyMapping3Strategies, ARingOfSideFacesWithoutSourceEdgeEnds) {
    // A box: the destination a side face, the source its neighbour; from the destination's
    // bottom edge the walk runs round bottom, far side, top and back without a source edge.
    auto p = prism(4);
    auto m = mapping(*p, *p, {3}, {2});
    // A stale value placed before the walk. Finding -1 afterwards shows that the failed walk
    // resets the vertex map rather than leaving it as it was.
    m->vtxMap_[0] = 7;
    EXPECT_FALSE(m->mapEdgesAcrossSideFaces());
    for (int v : m->getVtxMap()) EXPECT_EQ(v, -1);
    for (const auto& entry : m->getEdgMap()) EXPECT_TRUE(entry.empty());
    // The reset empties the entries but keeps one per edge, so later code can still index the map
    // by destination edge.
    EXPECT_EQ(m->getEdgMap().size(), static_cast<std::size_t>(p->getNumEnt(1)));
}

TEST(CopyMapping3Strategies, CoincidentFacesOfTwoGeometriesMatchByDistance) {
    const Part3Table t = prismTable(6);
    auto a = parttest::part(t);
    const double tol = mapping(*a, *a, {0}, {0})->getResTol();
    // The limit for the squared distance is 3 tol^2, not tol^2. Factor 0.99 gives about 2.94 tol^2
    // and matches, 1.01 gives about 3.06 tol^2 and does not.
    for (const auto& [factor, matches] : {std::pair{0.0, true}, std::pair{0.99, true}, std::pair{1.01, false}}) {
        SCOPED_TRACE(factor);
        const double d = factor * tol;  // along (1, 1, 1): squared distance 3 d^2
        auto b = image(t, similarity3(DVec3(0, 0, 1), 0.0, 1.0, DVec3(d, d, d)));
        auto m = mapping(*a, *b, {0}, {0}, false);
        EXPECT_EQ(m->matchVerticesByDistance(), matches);
        if (!matches) {
            for (int v : m->getVtxMap()) EXPECT_EQ(v, -1);
        }
        // The whole fast path is run just for the exact copy; the shifted one tests the limit of
        // the distance match alone.
        if (matches && factor == 0.0) {
            FaceCopy f(a, b, {0}, 0);
            f.run();
            EXPECT_EQ(f.check(), "");
        }
    }
}

TEST(CopyMapping3Strategies, FacesSharingAnEdgeMapThroughIt) {
    // These are the same neighbouring side faces for which the walk over the side faces finds no
    // source edge. Their common edge gives the relation instead.
    auto p = prism(4);
    auto m = mapping(*p, *p, {3}, {2});
    ASSERT_TRUE(m->mapCommonEdge());
    FaceCopy f(p, p, {3}, 2);
    f.run();
    EXPECT_EQ(f.check(), "");
}

TEST(CopyMapping3Verify, MiddleSourceEdgeSharedAndPartialChainsFail) {
    auto p = prism(4, 1, 2);
    FaceCopy f(p, p, {0}, 1);
    f.run();
    ASSERT_EQ(f.check(), "");
    // Loads a second mapping with the finished result of the first. It has to verify before
    // anything is changed, so that each refusal below can be put down to the one entry altered.
    auto m = mapping(*p, *p, {0}, {1});
    m->setEdgeMap(f.m->getEdgMap());
    m->vtxMap_ = f.m->getVtxMap();
    m->setHomMatrix(*f.out.getArray2DDouble("matrixhom"));
    ASSERT_TRUE(m->verifyTransformation());
    const auto& bnd = m->getDstBndEdg();
    const int e0 = bnd[0], e1 = bnd[1];
    // The start vertex of e0 mapped onto the middle of its chain: the walk takes one edge of two.
    int start = -1;
    // Side 1 marks the vertex at which the edge starts, the end from which the chain is followed.
    for (const auto& [v, side] : p->getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids)[static_cast<std::size_t>(e0)])
        if (side == 1) start = v;
    const auto& chain = m->getEdgMap()[static_cast<std::size_t>(e0)];
    // The chain reads edge, direction, edge, direction, so its edges are at 0 and 2. The vertex
    // that both have in common is the middle of the chain.
    int middle = -1;
    for (const auto& [v, side] : p->getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids)[static_cast<std::size_t>(chain[0])])
        for (const auto& [w, side2] : p->getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids)[static_cast<std::size_t>(chain[2])])
            if (v == w) middle = v;
    ASSERT_GE(middle, 0);
    const int kept = m->vtxMap_[static_cast<std::size_t>(start)];
    m->vtxMap_[static_cast<std::size_t>(start)] = middle;
    qnvec::Vector<std::pair<int, int>> pairs;
    m->getMappedSourceChain(e0, pairs);
    EXPECT_EQ(pairs.size(), 1u);
    EXPECT_FALSE(m->checkEdgeChainShape(e0));
    // A vertex away from every edge of the entry: nothing taken, nothing checked, refused.
    m->vtxMap_[static_cast<std::size_t>(start)] = 8;
    m->getMappedSourceChain(e0, pairs);
    EXPECT_TRUE(pairs.empty());
    EXPECT_FALSE(m->checkEdgeChainShape(e0));
    // Puts the right vertex back and verifies again, so the next refusal cannot come from the
    // vertex changes.
    m->vtxMap_[static_cast<std::size_t>(start)] = kept;
    ASSERT_TRUE(m->verifyTransformation());
    // Two destination edges now claim the same source edges, while the chain meant for e1 is
    // claimed by none.
    m->edgMap_[static_cast<std::size_t>(e1)] = m->edgMap_[static_cast<std::size_t>(e0)];
    EXPECT_FALSE(m->verifyTransformation());
}

TEST(CopyMapping3UserMaps, VertexPairsAndTheirFailures) {
    const Part3Table t = prismTable(4);
    auto a = parttest::part(t), b = parttest::part(t);
    {
        // A square onto its coincident copy from one vertex pair: both walks fit, the plain one
        // (the larger trace) wins.
        FaceCopy f(a, b, {0}, 0);
        // A single pair fixes one corner but leaves open which way round the loop is followed. The
        // forward walk gives the identity with trace 3, the largest a rotation can have, so it
        // beats the backward one.
        f.in.set("sourcevtx", qnbase::VecInt{0});
        f.in.set("destinationvtx", qnbase::VecInt{0});
        f.run();
        EXPECT_EQ(f.check(), "");
        const auto m = f.out.getVector2Double("transfMatr");
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i][i], 1.0, 1e-9);
    }
    {
        // Two pairs, the second rotating the square by a quarter turn.
        FaceCopy f(a, b, {0}, 0);
        f.in.set("sourcevtx", qnbase::VecInt{0, 1});
        f.in.set("destinationvtx", qnbase::VecInt{1, 2});
        f.run();
        EXPECT_EQ(f.check(), "");
        // Source 0 was paired with destination 1, and the map is read by destination vertex, hence
        // entry 1 holds 0.
        EXPECT_EQ(f.out.getVectorInt("vtxmap")[1], 0);
    }
    // One object serves three failing runs; the vertex lists are overwritten before each. Two
    // source vertices against one destination vertex fail first.
    FaceCopy g(a, b, {0}, 0);
    g.in.set("sourcevtx", qnbase::VecInt{0, 1});
    g.in.set("destinationvtx", qnbase::VecInt{1});
    expectFailure([&] { g.run(); }, "Failed_to_determine_entity_mapping", "Incorrect point map.");
    g.in.set("sourcevtx", qnbase::VecInt{0});
    g.in.set("destinationvtx", qnbase::VecInt{99});
    expectFailure([&] { g.run(); }, "Failed_to_determine_entity_mapping", "Incorrect point map.");
    // Vertex 4 exists, so it passes the range check that stops 99. It fails later, when it is
    // looked up on the boundary of the source face, and with another message.
    g.in.set("sourcevtx", qnbase::VecInt{4});  // a top vertex, not on the bottom face
    g.in.set("destinationvtx", qnbase::VecInt{0});
    expectFailure([&] { g.run(); }, "Failed_to_deduce_transformation", "Vertex not found on source edge component.");
    auto m = mapping(*a, *b, {0}, {0}, false);
    // Called directly, the deduction checks the lengths itself. Through the options, unequal lists
    // are already stopped as an incorrect point map.
    expectFailure([&] { m->deduceTransformationFromVertices({0, 1}, {0, 1, 2}); }, "Failed_to_deduce_transformation",
                  "Wrong number of source and destination vertices specified.");
}

TEST(CopyMapping3UserMaps, EdgePairsOnRotatedCopiesAndPeriodicSources) {
    const Part3Table t = prismTable(5);
    auto a = parttest::part(t);
    auto b = image(t, similarity3(DVec3(1, 2, 3), 0.7, 2.0, DVec3(1, -2, 0.5)));
    // The copy is turned, doubled in size and moved, so a match by position cannot stand in for
    // the edge pair.
    for (const char* direction : {"auto", "same", "opposite"}) {
        SCOPED_TRACE(direction);
        FaceCopy f(a, b, {0}, 0);
        f.in.set("direction", std::string(direction));
        f.in.set("sourceedg", qnbase::VecInt{2});
        f.in.set("targetedg", qnbase::VecInt{2});
        f.run();
        EXPECT_EQ(f.check(), "");
        const int code = std::string(direction) == "same" ? 1 : std::string(direction) == "auto" ? 0 : -1;
        // The run writes the edge pair back into the input options as an edge map: entry 2 holds
        // source edge 2 and the direction code, 1 for same, 0 for auto and -1 for opposite.
        EXPECT_EQ(f.in.getVector2Int("edgmap")[2], (qnvec::Vector<int>{2, code}));
        // Edge 2 runs from vertex 2 to 3 in both geometries; "opposite" puts 3 onto 2.
        const auto vtx = f.out.getVectorInt("vtxmap");
        // With auto the mapping chooses the direction itself, so no particular vertex is demanded
        // there.
        if (code != 0) {
            EXPECT_EQ(vtx[2], code == 1 ? 2 : 3);
        }
    }
    // Every edge of the bottom loop onto one top edge: the source chain closes on itself.
    auto p = prism(3);
    FaceCopy f(p, p, {0}, 1);
    f.in.set("direction", std::string("same"));
    f.in.set("sourceedg", qnbase::VecInt{0, 1, 2});
    f.in.set("targetedg", qnbase::VecInt{3});
    expectFailure([&] { f.run(); }, "Failed_to_deduce_transformation", "Periodic source edges are not supported.");
}

TEST(CopyMapping3UserMaps, EdgeInputFromOutsideIsRangeChecked) {
    auto p = prism(3);
    struct Case {
        const char* name;
        std::function<void(qnbase::Prop&)> set;
        const char* detail;
    };
    // These values arrive as options and are checked before they are used as indices. Some details
    // read as in the checkInput test, but the message is about the entity mapping, which tells the
    // two stages apart.
    const std::vector<Case> cases = {
        {"targetedg beyond the edges", [](qnbase::Prop& in) { in.set("targetedg", qnbase::VecInt{99}), in.set("sourceedg", qnbase::VecInt{0}); },
         "Incorrect specification of targetedg"},
        {"negative sourceedg", [](qnbase::Prop& in) { in.set("targetedg", qnbase::VecInt{3}), in.set("sourceedg", qnbase::VecInt{-4}); },
         "Incorrect specification of sourceedg"},
        {"two target edges", [](qnbase::Prop& in) { in.set("targetedg", qnbase::VecInt{3, 4}); },
         "Only one destination edge can be specified"},
        {"target edge without source", [](qnbase::Prop& in) { in.set("targetedg", qnbase::VecInt{3}); },
         "No source edge was specified."},
        {"edgmap entry beyond the edges",
         [](qnbase::Prop& in) {
             // The pair {0, 1} is valid in itself; it is its place at index 39 that lies beyond
             // the edges of the prism.
             qnbase::Vec2Int m(40);
             m[39] = {0, 1};
             in.setVector2Int("edgmap", m);
         },
         "Incorrect specification of targetedg"},
        {"edgmap entry of odd length", [](qnbase::Prop& in) { in.setVector2Int("edgmap", qnbase::Vec2Int{{}, {}, {}, {0}}); },
         "Incorrect specification of sourceedg"},
        {"edgmap source edge beyond the edges",
         [](qnbase::Prop& in) { in.setVector2Int("edgmap", qnbase::Vec2Int{{}, {}, {}, {77, 1}}); },
         "Incorrect specification of sourceedg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case, because a run can write into its options and would carry one case
        // over into the next.
        FaceCopy f(p, p, {0}, 1);
        c.set(f.in);
        expectFailure([&] { f.run(); }, "Failed_to_determine_entity_mapping", c.detail);
    }
    // A short edge map is brought to one entry per destination edge.
    FaceCopy f(p, p, {0}, 1);
    // Four entries, the last for destination edge 3, are enough as input. The output has to be
    // extended with entries for the remaining edges.
    f.in.setVector2Int("edgmap", qnbase::Vec2Int{{}, {}, {}, {0, 1}});
    f.run();
    EXPECT_EQ(f.check(), "");
    EXPECT_EQ(f.out.getVector2Int("edgmap").size(), static_cast<std::size_t>(p->getNumEnt(1)));
}

TEST(CopyMapping3Strategies, NoRelationFailsWithTheHintOrWithout) {
    // The top of one prism onto the bottom of another geometry far away: nothing applies.
    const Part3Table t = prismTable(3);
    auto a = parttest::part(t);
    auto b = image(t, similarity3(DVec3(0, 0, 1), 0.3, 1.0, DVec3(5, 0, 0)));
    // The hint option changes the wording of the failure but not the outcome: both runs must
    // throw.
    for (int hint : {1, 0}) {
        FaceCopy f(a, b, {1}, 0);
        f.in.set("showmappinghint", hint);
        expectFailure([&] { f.run(); },
                      hint ? "Unable_to_determine_relation_for_boundaries._Try_to_specify_a_mapping"
                           : "Unable_to_determine_relation_for_boundaries");
    }
}

}  // namespace
