// Tests of the face map of the 3-D copy mapping on domain boundaries: the group matching through
// the edge map, the projection onto candidate faces, the inner points of faces without vertices,
// and the domain requests of the driver under a user matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include "copymap/copymap3fixture.h"
#include "copymap/copymapfixture.h"
#include "copymap/domaintables.h"
#include "copymapping3.h"
#include "dom3adj.h"
#include "geom3.h"

namespace {

using namespace copymap3test;
using namespace domaintables;
using copymaptest::expectFailure;
using qngeom::CopyMapping3;

constexpr double pi = std::numbers::pi;

// The mapping after the user-matrix steps of a domain copy: vertices checked under h, the
// transformation set, the edge map deduced; the face map is left to the test.
std::unique_ptr<CopyMapping3> userMapping(const GeomMesh& src, const GeomMesh& dst, const std::vector<int>& srcDomains,
                                          int dstDomain, const Array<double, 2>& h) {
    const qnvec::Vector<int> s(srcDomains.begin(), srcDomains.end()), d{dstDomain};
    auto m = std::make_unique<CopyMapping3>(src, dst, &src == &dst, s, d, CopyMapping3::EdgeMap{});
    m->setAdjacency(qngeom::dom3adj_cast(src.getDomAdj()), qngeom::dom3adj_cast(dst.getDomAdj()));
    qnvec::Vector<int> srcVtx, dstVtx, srcEdg, dstEdg;
    CopyMapping3::collectAdjacent(m->getSrcAdj(), s, 3, srcVtx, 0);
    CopyMapping3::collectAdjacent(m->getDstAdj(), d, 3, dstVtx, 0);
    CopyMapping3::collectAdjacent(m->getSrcAdj(), s, 3, srcEdg, 1);
    CopyMapping3::collectAdjacent(m->getDstAdj(), d, 3, dstEdg, 1);
    m->checkTransformation(h, srcVtx, dstVtx, 10 * m->getResTol());
    m->setHomMatrix(h);
    m->deduceEdgeMap(srcEdg, dstEdg, {}, m->getSrcAdj()(1, 0), m->getDstAdj()(1, 0), m->getSrcAdj()(0, 1));
    return m;
}

std::vector<int> asStd(const qnvec::Vector<int>& v) { return {v.begin(), v.end()}; }

// Inner points of every face of t, none given.
void noInnerPoints(CopyMapping3& m, const Part3Table& t) {
    m.setFaceInnerPoints(qnvec::Vector<qnvec::Vector<double>>(t.faces.size(), {0.0, 0.0, 0.0}),
                         qnvec::Vector<int>(t.faces.size(), -1));
}

const Array<double, 2> kMove = similarity3(DVec3(1, 2, 3), 0.7, 1.5, DVec3(4, -1, 2));

TEST(CopyMapping3FaceMap, GroupsMatchThroughTheEdgeMap) {
    struct Case {
        const char* name;
        Part3Table src;
        std::vector<int> srcDomains;
        Part3Table dst;
    };
    const Case cases[] = {
        // Both halves of the cut top join along the diagonal, which has no image.
        {"split top", splitTopBox(), {0}, parttest::cube()},
        // The face between the two source domains is left out and stays -1.
        {"shared face", twoBoxesSharingFace(), {0, 1}, qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 1, 1))},
        // The face inside the cube has no candidate; used on both sides, it counts as matched.
        {"face inside", cubeWithInnerFace(), {0}, parttest::cube()},
        {"plain cube", parttest::cube(), {0}, parttest::cube()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = parttest::part(c.src);
        auto b = image(c.dst, kMove);
        parttest::reported([&] {
            auto m = userMapping(*a, *b, c.srcDomains, 0, kMove);
            qnvec::Vector<qnvec::Vector<int>> candidates, groups;
            EXPECT_TRUE(m->mapBoundaryFaceGroups(qnvec::Vector<int>(c.srcDomains.begin(), c.srcDomains.end()), {0},
                                                 candidates, groups));
            EXPECT_EQ(asStd(m->getFacMap()), boxFaceMap(c.src, c.srcDomains, c.dst, 0));
            m->mapBoundaries(qnvec::Vector<int>(c.srcDomains.begin(), c.srcDomains.end()), {0});
            EXPECT_EQ(asStd(m->getFacMap()), boxFaceMap(c.src, c.srcDomains, c.dst, 0));
        });
    }
    {
        // In one geometry, the first box onto the second: the face they share is a source and
        // a destination face.
        const Part3Table t = twoBoxesSharingFace();
        auto a = parttest::part(t);
        const Array<double, 2> h = similarity3(DVec3(0, 0, 1), 0.0, 1.0, DVec3(1, 0, 0));
        auto m = userMapping(*a, *a, {0}, 1, h);
        m->mapBoundaries({0}, {1});
        EXPECT_EQ(asStd(m->getFacMap()), boxFaceMap(t, {0}, t, 1, DVec3(1, 0, 0)));
        EXPECT_EQ(m->getFacMap()[0], 1);
    }
    {
        // The two halves form one group of their own.
        auto a = parttest::part(splitTopBox());
        auto b = image(parttest::cube(), kMove);
        auto m = userMapping(*a, *b, {0}, 0, kMove);
        qnvec::Vector<CopyMapping3::FaceRecord> recs;
        for (int f = 0; f < 7; ++f) recs.push_back({f, false});
        qnvec::Vector<int> groupOf;
        qnvec::Vector<qnvec::Vector<int>> groups;
        m->groupSourceFaces(recs, qnvec::TvBoolVector(7), groupOf, groups);
        ASSERT_EQ(groups.size(), 6u);
        EXPECT_EQ(groupOf[5], groupOf[6]);
        EXPECT_EQ(asStd(groups[static_cast<std::size_t>(groupOf[5])]), (std::vector<int>{5, 6}));
    }
}

// The two half spheres share both their edges: the edge map leaves two candidates for each, and
// the projection of a transformed point decides. The destination is the ball moved; a matrix
// that also turns it by pi about its axis carries each half onto the other.
TEST(CopyMapping3FaceMap, TwoCandidatesResolvedByProjection) {
    const Part3Table plain = twoHalfSpheres();
    auto b = image(plain, similarity3(DVec3(0, 0, 1), 0.0, 2.0, DVec3(1, 2, 3)));
    for (double turn : {0.0, pi}) {
        SCOPED_TRACE(turn);
        const Array<double, 2> h = similarity3(DVec3(0, 0, 1), turn, 2.0, DVec3(1, 2, 3));
        const std::vector<int> expected = turn == 0.0 ? std::vector<int>{0, 1} : std::vector<int>{1, 0};
        {
            // The vertices inside the faces have no image: they are projected.
            const Part3Table t = twoHalfSpheres(true);
            auto a = parttest::part(t);
            auto m = userMapping(*a, *b, {0}, 0, h);
            qnvec::Vector<qnvec::Vector<int>> candidates, groups;
            EXPECT_FALSE(m->mapBoundaryFaceGroups({0}, {0}, candidates, groups));
            ASSERT_EQ(candidates.size(), 2u);
            EXPECT_EQ(asStd(candidates[0]), (std::vector<int>{0, 1}));
            noInnerPoints(*m, t);
            m->mapBoundaries({0}, {0});
            EXPECT_EQ(asStd(m->getFacMap()), expected);
        }
        auto a = parttest::part(plain);
        {
            // Every vertex has an image: the inner points are projected.
            auto m = userMapping(*a, *b, {0}, 0, h);
            m->setFaceInnerPoints({{0.6, 0.8, 0.0}, {-0.28, -0.96, 0.0}}, {1, 1});
            m->mapBoundaries({0}, {0});
            EXPECT_EQ(asStd(m->getFacMap()), expected);
            // A point that is not finite lies on no candidate.
            auto nan = userMapping(*a, *b, {0}, 0, h);
            nan->setFaceInnerPoints({{std::nan(""), 0.8, 0.0}, {-0.28, -0.96, 0.0}}, {1, 1});
            expectFailure([&] { nan->mapBoundaries({0}, {0}); }, "Failed_to_copy_mesh",
                          "Could not find a map on boundaries.");
        }
        {
            // An inner point needed but not given, or never set.
            auto m = userMapping(*a, *b, {0}, 0, h);
            m->setFaceInnerPoints({{0.6, 0.8, 0.0}, {-0.28, -0.96, 0.0}}, {0, 1});
            expectFailure([&] { m->mapBoundaries({0}, {0}); }, "Internal_mesh_error", "Face mapping error.");
            auto never = userMapping(*a, *b, {0}, 0, h);
            expectFailure([&] { never->mapBoundaries({0}, {0}); }, "Internal_mesh_error", "Face mapping error.");
        }
    }
}

TEST(CopyMapping3FaceMap, FacesWithoutVerticesMatchedByInnerPoints) {
    const Part3Table t = torusShell();
    auto a = parttest::part(t);
    auto b = image(t, kMove);
    const std::vector<DVec3> onBoth = {DVec3(4, 0, 0), DVec3(0, 3.5, 0)};
    struct Case {
        const char* name;
        std::vector<DVec3> points;
        std::vector<int> given;
        const char* detail;
    };
    const Case cases[] = {
        {"both hit", onBoth, {1, 1}, nullptr},
        {"one missed", {DVec3(4, 0, 0), DVec3(0, 4, 0)}, {1, 1}, "Unmapped destination face was found."},
        {"one off every face", {DVec3(4, 0, 0), DVec3(0, 3.8, 0)}, {1, 1}, "Unmapped destination face was found."},
        {"one not given", onBoth, {1, 0}, "Face mapping error."},
        {"not finite", {DVec3(4, 0, 0), DVec3(std::nan(""), 3.5, 0)}, {1, 1}, "Unmapped destination face was found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = userMapping(*a, *b, {0}, 0, kMove);
        qnvec::Vector<qnvec::Vector<double>> p;
        for (const DVec3& q : c.points) p.push_back({q.x, q.y, q.z});
        m->setFaceInnerPoints(p, qnvec::Vector<int>(c.given.begin(), c.given.end()));
        if (!c.detail) {
            m->mapBoundaries({0}, {0});
            EXPECT_EQ(asStd(m->getFacMap()), (std::vector<int>{0, 1}));
        } else {
            expectFailure([&] { m->mapBoundaries({0}, {0}); }, "Internal_mesh_error", c.detail);
        }
    }
    auto never = userMapping(*a, *b, {0}, 0, kMove);
    expectFailure([&] { never->mapBoundaries({0}, {0}); }, "Internal_mesh_error",
                  "Array with inner point coordinates for each face was not specified.");

    // Three source faces onto two: every destination face hit, one source face not.
    auto cut = parttest::part(torusShellCutOuter());
    for (double y : {-4.0, -3.8}) {
        SCOPED_TRACE(y);
        CopyMapping3 m(*cut, *b, false, {0}, {0}, {});
        m.setAdjacency(qngeom::dom3adj_cast(cut->getDomAdj()), qngeom::dom3adj_cast(b->getDomAdj()));
        m.setHomMatrix(kMove);
        m.setFaceInnerPoints({{0, 4, 0}, {3.5, 0, 0}, {0, y, 0}}, {1, 1, 1});
        if (y == -4.0) {
            m.mapBoundaries({0}, {0});
            EXPECT_EQ(asStd(m.getFacMap()), (std::vector<int>{0, 1, 0}));
        } else {
            expectFailure([&] { m.mapBoundaries({0}, {0}); }, "Internal_mesh_error",
                          "Unmapped boundary source face was found.");
        }
    }
}

// A source face that finds no destination face is a failed face map, not a face left out: the
// void of the source has nothing to land on.
TEST(CopyMapping3FaceMap, SourceFaceWithoutDestinationFails) {
    auto a = parttest::part(parttest::blockWithVoid());
    auto b = image(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(3, 3, 3)), kMove);
    auto m = userMapping(*a, *b, {0}, 0, kMove);
    qnvec::Vector<qnvec::Vector<int>> candidates, groups;
    EXPECT_FALSE(m->mapBoundaryFaceGroups({0}, {0}, candidates, groups));
    expectFailure([&] { m->mapBoundaries({0}, {0}); }, "Failed_to_copy_mesh", "Could not find a map on boundaries.");
}

TEST(CopyMapping3FaceMap, InnerPointListsAreChecked) {
    auto a = parttest::part(parttest::cube());
    struct Case {
        const char* name;
        qnvec::Vector<qnvec::Vector<double>> points;
        qnvec::Vector<int> flags;
        const char* detail;
    };
    const qnvec::Vector<double> o{0, 0, 0};
    const Case cases[] = {
        {"points short", {o, o, o, o, o}, {1, 1, 1, 1, 1, 1}, "faceInnerPoints has fewer entries than the source has faces."},
        {"flags short", {o, o, o, o, o, o}, {1, 1}, "faceInnerPointsIsSet has fewer entries than the source has faces."},
        {"two coordinates", {o, o, {1, 2}, o, o, o}, {1, 1, 1, 1, 1, 1},
         "faceInnerPoints holds a point with fewer than three coordinates."},
        {"not given, not read", {o, o, {1, 2}, o, o, {}}, {1, 1, -1, 1, 1, 0}, nullptr},
        {"longer lists", {o, o, o, o, o, o, {7, 8, 9, 10}}, {0, 0, 0, 0, 0, 1, 1, 1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyMapping3 m(*a, *a, true, {0}, {0}, {});
        if (c.detail) {
            expectFailure([&] { m.setFaceInnerPoints(c.points, c.flags); }, "Internal_mesh_error", c.detail);
            EXPECT_TRUE(m.getFacInnerPoints().empty());
            continue;
        }
        m.setFaceInnerPoints(c.points, c.flags);
        ASSERT_EQ(m.getFacInnerPoints().size(), 6u);
        for (std::size_t f = 0; f < 6; ++f) {
            EXPECT_EQ(m.getFacInnerPoints()[f].given, c.flags[f] == 1);
            EXPECT_EQ(m.getFacInnerPoints()[f].point.size(), 3u);
        }
        // A second call appends.
        m.setFaceInnerPoints(c.points, c.flags);
        EXPECT_EQ(m.getFacInnerPoints().size(), 12u);
    }
}

TEST(GetCopyMapping3d, UserTransformationOfDomainsWritesTheFaceMap) {
    const Part3Table t = splitTopBox(), d = parttest::cube();
    auto a = parttest::part(t);
    auto b = image(d, kMove);
    std::shared_ptr<qnutil::SimpleProgress> progress;
    qnbase::Prop in = domainCopyOptions({0}, {0}, kMove), out;
    setInnerPoints(in, std::vector<DVec3>(7, DVec3(0, 0, 0)), std::vector<int>(7, 0));
    b->getCopyMapping(*a, in, out, progress);
    for (const char* key : {"transfMatr", "translVect", "vtxmap", "edgmap", "matrixhom", "facmap"})
        EXPECT_TRUE(out.got(key)) << key;
    EXPECT_EQ(asStd(out.getVectorInt("facmap")), boxFaceMap(t, {0}, d, 0));
    // Every destination edge (the cube's 12) carries a chain.
    ASSERT_EQ(out.getVector2Int("edgmap").size(), 12u);
    for (const auto& chain : out.getVector2Int("edgmap")) EXPECT_FALSE(chain.empty());

    // The Java lists are passed as they are: one entry short is refused.
    qnbase::Prop shortIn = domainCopyOptions({0}, {0}, kMove), shortOut;
    setInnerPoints(shortIn, std::vector<DVec3>(7, DVec3(0, 0, 0)), std::vector<int>(7, 0));
    shortIn.set("faceInnerPointsIsSet", qnbase::VecInt(6, 0));
    expectFailure([&] { b->getCopyMapping(*a, shortIn, shortOut, progress); }, "Internal_mesh_error",
                  "faceInnerPointsIsSet has fewer entries than the source has faces.");

    // A domain without vertices: the inner points decide.
    const Part3Table shell = torusShell();
    auto s = parttest::part(shell);
    auto moved = image(shell, kMove);
    qnbase::Prop sin = domainCopyOptions({0}, {0}, kMove), sout;
    setInnerPoints(sin, {DVec3(0, -4, 0), DVec3(-3.5, 0, 0)}, {1, 1});
    moved->getCopyMapping(*s, sin, sout, progress);
    EXPECT_EQ(asStd(sout.getVectorInt("facmap")), (std::vector<int>{0, 1}));
}

// Domain requests from eight threads on one fresh part, its adjacency and edge polygons built
// by the first ones: the cut box onto a box, through the edge map, and half spheres onto half
// spheres turned by pi, through the projection of the inner points.
TEST(GetCopyMapping3dRace, DomainRequestsOnOneSharedPart) {
    const DVec3 c1(10, 0, 0), c2(13, 0, 0);
    const Part3Table t = parttest::merge(
        parttest::merge(parttest::merge(splitTopBox(), qntavrel::makeBlock(DVec3(3, 0, 0), DVec3(4, 1, 1))),
                        twoHalfSpheres(false, c1)),
        twoHalfSpheres(false, c2));
    ASSERT_EQ(t.faces.size(), 17u);
    auto request = [&](int k) {
        std::vector<DVec3> points(t.faces.size(), DVec3(0, 0, 0));
        std::vector<int> given(t.faces.size(), 0);
        points[13] = c1 + DVec3(0.6, 0.8, 0), points[14] = c1 + DVec3(-0.28, -0.96, 0);
        given[13] = given[14] = 1;
        Array<double, 2> h = k % 2 ? similarity3(DVec3(0, 0, 1), 0.0, 1.0, DVec3(3, 0, 0))
                                   : similarity3(DVec3(0, 0, 1), pi, 1.0, DVec3(0, 0, 0));
        if (!(k % 2))
            for (int i = 0; i < 3; ++i) h(i, 3) = c2[i] - (h(i, 0) * c1.x + h(i, 1) * c1.y + h(i, 2) * c1.z);
        qnbase::Prop in = k % 2 ? domainCopyOptions({0}, {1}, h) : domainCopyOptions({2}, {3}, h);
        setInnerPoints(in, points, given);
        return in;
    };
    qnbase::Prop expected[2];
    {
        auto fresh = parttest::part(t);
        for (int k = 0; k < 2; ++k) {
            qnbase::Prop in = request(k);
            fresh->getCopyMapping(in, expected[k]);
        }
    }
    // The cut top onto the other box's top; the half spheres swapped.
    const std::vector<int> boxes = asStd(expected[1].getVectorInt("facmap")), balls = asStd(expected[0].getVectorInt("facmap"));
    EXPECT_EQ(boxes[5], 12);
    EXPECT_EQ(boxes[6], 12);
    EXPECT_EQ(balls[13], 16);
    EXPECT_EQ(balls[14], 15);
    auto shared = parttest::part(t);
    std::vector<qnbase::Prop> outs(8);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            qnbase::Prop in = request(k);
            shared->getCopyMapping(in, outs[static_cast<std::size_t>(k)]);
        });
    for (auto& th : threads) th.join();
    for (int k = 0; k < 8; ++k) {
        const qnbase::Prop& e = expected[k % 2];
        EXPECT_EQ(outs[k].getVectorInt("facmap"), e.getVectorInt("facmap"));
        EXPECT_EQ(outs[k].getVectorInt("vtxmap"), e.getVectorInt("vtxmap"));
        EXPECT_EQ(outs[k].getVector2Int("edgmap"), e.getVector2Int("edgmap"));
        EXPECT_EQ(outs[k].getVector2Double("transfMatr"), e.getVector2Double("transfMatr"));
    }
}

}  // namespace
