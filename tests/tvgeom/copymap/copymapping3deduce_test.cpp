// Tests of the entity-map deduction of qngeom::CopyMapping3: the triangle similarities against
// Eigen, the vertex count against brute force, the auxiliary points in closed form, the
// candidates of symmetric faces against the permutations that keep their shape, the user point
// maps and several entities under one transformation.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "copymap/copymap3fixture.h"
#include "copymap/copymapfixture.h"
#include "copymapping3.h"
#include "dom3adj.h"
#include "real/cubegrid.h"
#include "runlog.h"

namespace {

using namespace copymap3test;
using copymaptest::expectFailure;
using qngeom::CopyMapping3;
using qnvec::DVec3;

// The using-declarations make inherited members public, so a test can set transfMatr_ and
// translVect_ by hand and read the key lists and candidate matrices that the mapping fills.
// Nothing is overridden, so the behaviour under test is that of CopyMapping3.
class OpenMapping3 : public CopyMapping3 {
public:
    using CopyMapping::candTransfMatr_;
    using CopyMapping::transfMatr_;
    using CopyMapping::translVect_;
    using CopyMapping3::CopyMapping3;
    using CopyMapping3::dstVertexKeys_;
    using CopyMapping3::srcVertexKeys_;
};

// Callers that pair two different meshes pass false for same. The adjacency is set before the
// object is handed out, because the deduction, the user point maps and the entity checks walk from
// faces to edges and vertices.
std::unique_ptr<OpenMapping3> mapping(const GeomMesh& src, const GeomMesh& dst, std::vector<int> s, std::vector<int> d,
                                      bool same = true) {
    // The edge map starts with one entry per destination edge, since it is indexed by destination
    // edge and holds what the source contributes.
    auto m = std::make_unique<OpenMapping3>(src, dst, same, qnvec::Vector<int>(s.begin(), s.end()),
                                            qnvec::Vector<int>(d.begin(), d.end()),
                                            CopyMapping3::EdgeMap(static_cast<std::size_t>(dst.getNumEnt(1))));
    m->setAdjacency(qngeom::dom3adj_cast(src.getDomAdj()), qngeom::dom3adj_cast(dst.getDomAdj()));
    return m;
}

// A null progress pointer for the calls whose progress is not looked at; RefusalsInTheirOrder
// passes a real one.
std::shared_ptr<qnutil::SimpleProgress> noProgress;

// m is read as rows, m[i][j] being row i and column j, and t becomes the fourth column. The last
// row stays 0 0 0 1 from the identity, so the result can be multiplied with homogeneous points.
Eigen::Matrix4d asEigen(const CopyMapping3::Matrix& m, const qnvec::Vector<double>& t) {
    Eigen::Matrix4d h = Eigen::Matrix4d::Identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) h(i, j) = m[i][j];
        h(i, 3) = t[i];
    }
    return h;
}

// Eigen's fit of the matched vertices, for a linear part of negative determinant through the
// mirror F = diag(-1, 1, 1).
Eigen::Matrix4d eigenFit(const Eigen::Matrix3Xd& src, const Eigen::Matrix3Xd& dst, bool improper) {
    // Eigen::umeyama returns a rotation with a positive scale, never a mirror. Points in a plane
    // are fitted equally well by a proper and an improper similarity, so the caller has to say
    // which one it wants to compare with.
    Eigen::Matrix3d f = Eigen::Matrix3d::Identity();
    if (improper) f(0, 0) = -1;
    Eigen::Matrix4d F = Eigen::Matrix4d::Identity();
    F.topLeftCorner<3, 3>() = f;
    const Eigen::Matrix3Xd fs = f * src;
    // The fit U takes the mirrored points F p to dst, so U * F takes the unmirrored p there. F has
    // to stand on the right, because it acts on the source first.
    return Eigen::umeyama(fs, dst, true) * F;
}

Eigen::Vector3d col(const Array<double, 2>& c, int v) {
    return {c(0, v), c(1, v), c(2, v)};
}

// The matched vertices of a vertex map, source and destination columns side by side.
void matched(const GeomMesh& src, const GeomMesh& dst, const qnvec::Vector<int>& vtxMap, Eigen::Matrix3Xd& s,
             Eigen::Matrix3Xd& d) {
    Array<double, 2> sc, dc;
    src.getVtxCoord(sc);
    dst.getVtxCoord(dc);
    std::vector<int> ds;
    // vtxMap is indexed by destination vertex and holds the source vertex, negative where nothing
    // is matched. For {-1, 4, 2} ds becomes {1, 2}, the columns of s are source vertices 4 and 2,
    // and those of d are destination vertices 1 and 2.
    for (std::size_t v = 0; v < vtxMap.size(); ++v)
        if (vtxMap[v] >= 0) ds.push_back(static_cast<int>(v));
    s.resize(3, static_cast<Eigen::Index>(ds.size()));
    d.resize(3, static_cast<Eigen::Index>(ds.size()));
    for (std::size_t k = 0; k < ds.size(); ++k) {
        s.col(static_cast<Eigen::Index>(k)) = col(sc, vtxMap[static_cast<std::size_t>(ds[k])]);
        d.col(static_cast<Eigen::Index>(k)) = col(dc, ds[k]);
    }
}

// The largest distance between the images of the matched source vertices under h and under
// Eigen's fit of them.
double gapToEigen(const Eigen::Matrix4d& h, const Eigen::Matrix3Xd& s, const Eigen::Matrix3Xd& d) {
    // Only images of matched vertices are compared, not the matrices. Two vertices, as on a
    // cylinder cap, leave the turn about their line open, so two correct matrices may differ while
    // their images agree. The reference takes its handedness from h.
    const Eigen::Matrix4d ref = eigenFit(s, d, h.topLeftCorner<3, 3>().determinant() < 0);
    double gap = 0.0;
    for (Eigen::Index k = 0; k < s.cols(); ++k) {
        const Eigen::Vector4d p(s(0, k), s(1, k), s(2, k), 1.0);
        gap = std::max(gap, (h * p - ref * p).head<3>().norm());
    }
    return gap;
}

// Normalizing the quaternion makes the matrix orthogonal with determinant +1. A mirror therefore
// enters a test only where the caller multiplies one in.
Eigen::Matrix3d randomRotation(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1, 1);
    return Eigen::Quaterniond(u(rng), u(rng), u(rng), u(rng)).normalized().toRotationMatrix();
}

Array<double, 2> homogeneous(const Eigen::Matrix3d& m, const Eigen::Vector3d& t) {
    Array<double, 2> h(4, 4);
    // The loops write the upper three rows and h(3, 3) is set at the end; the other three entries
    // of the last row get their zeros here.
    h.fill(0.0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) h(i, j) = m(i, j);
        h(i, 3) = t(i);
    }
    h(3, 3) = 1.0;
    return h;
}

// --- Candidate transformations ---

TEST(CopyMapping3Candidates, TrianglesGiveEigensSimilarity) {
    auto cube = parttest::part(parttest::cube());
    // The cube only serves to construct the mapping. transformationFromTriangles gets its six
    // points as arguments, so neither adjacency nor an edge map is set up.
    OpenMapping3 m(*cube, *cube, true, {0}, {1}, {});
    std::mt19937 rng(5);
    // The exponent lies in [-2, 2], so the scales run from about 0.14 to 7.4 and enlarging is
    // tested as often as shrinking.
    std::uniform_real_distribution<double> u(-1, 1), logScale(-2, 2);
    for (int trial = 0; trial < 80; ++trial) {
        SCOPED_TRACE(trial);
        const bool mirrored = trial % 2 == 1;
        const double s = std::exp(logScale(rng));
        Eigen::Matrix3d f = Eigen::Matrix3d::Identity();
        if (mirrored) f(0, 0) = -1;
        // The determinant is s cubed times that of f, so a is improper exactly in the odd trials,
        // where f mirrors x.
        const Eigen::Matrix3d a = s * randomRotation(rng) * f;
        const Eigen::Vector3d t(9 * u(rng), 9 * u(rng), 9 * u(rng));
        Eigen::Matrix3Xd src(3, 3);
        for (int j = 0; j < 3; ++j) src.col(j) = Eigen::Vector3d(u(rng), u(rng), u(rng));
        const Eigen::Matrix3Xd dst = (a * src).colwise() + t;
        auto v = [](const Eigen::Matrix3Xd& x, int j) { return DVec3(x(0, j), x(1, j), x(2, j)); };
        // Three points and their images lie in planes, so a proper and an improper similarity both
        // fit exactly. The last argument selects between them, and the return value 1 reports
        // success.
        ASSERT_EQ(
            m.transformationFromTriangles(v(src, 0), v(src, 1), v(src, 2), v(dst, 0), v(dst, 1), v(dst, 2), mirrored),
            1);
        const Eigen::Matrix4d h = asEigen(m.getTransfMatr(), m.getTranslVect());
        const Eigen::Matrix4d ref = eigenFit(src, dst, mirrored);
        // The bound is 1e-8 for scales up to 1 and grows with s beyond that, as the rounding
        // errors of the matrix entries do.
        EXPECT_LT((h - ref).cwiseAbs().maxCoeff(), 1e-9 * std::max(1.0, s) * 10) << h << "\n" << ref;
        EXPECT_NEAR(m.getCurInfo().scale, s, 1e-9 * s);
        // Here handedness is 0 for a mirrored transformation and 1 for a proper one; the value 2
        // appears only for domains that share a face.
        EXPECT_EQ(m.getCurInfo().handedness, mirrored ? 0 : 1);
        // The stored trace is that of the scaled linear part: a already contains s, so the
        // identity scaled by 2 would have trace 6, not 3.
        EXPECT_NEAR(m.getCurInfo().trace, a.trace(), 1e-9 * s);
    }
    // Side ratios that disagree by more than 1 %, angles whose cosines differ by more than 0.01,
    // a collinear source: no transformation.
    const DVec3 o(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    // The source legs are 1 and 1, the destination legs 1 and 1.02, so the side ratios 1 and 1.02
    // differ by 2 % while the right angle is kept.
    EXPECT_EQ(m.transformationFromTriangles(o, x, y, o, x, DVec3(0, 1.02, 0), false), 0);
    // The leg to (0.02, 1, 0) is longer by only 0.02 %, and the third side shrinks from 1.4142 to
    // 1.4001, still under 1 %. The cosine at o changes from 0 to 0.02, so it is the angle that
    // rules this triangle out.
    EXPECT_EQ(m.transformationFromTriangles(o, x, y, o, x, DVec3(0.02, 1, 0), false), 0);
    // Source and destination are identical here, yet three points on a line span no plane from
    // which a rotation could be taken.
    EXPECT_EQ(m.transformationFromTriangles(o, x, DVec3(2, 0, 0), o, x, DVec3(2, 0, 0), false), 0);
    // The counterpart just inside the limits: the ratios 1 and 1.005 differ by 0.5 %, and the
    // cosine at x moves only from 0.7071 to 0.7053.
    EXPECT_EQ(m.transformationFromTriangles(o, x, y, o, x, DVec3(0, 1.005, 0), false), 1);
}

TEST(CopyMapping3Candidates, VertexCountAgreesWithBruteForce) {
    // A prism of 60-gons and a rotated copy: the rotations by multiples of 6 degrees about the
    // axis carry vertices onto vertices, others none; random subsets on both sides.
    const Part3Table t = prismTable(60);
    auto a = parttest::part(t);
    const Array<double, 2> h0 = similarity3(DVec3(1, 2, 3), 0.7, 1.3, DVec3(1, -2, 0.5));
    auto b = image(t, h0);
    Array<double, 2> sc, dc;
    a->getVtxCoord(sc);
    b->getVtxCoord(dc);
    auto m = mapping(*a, *b, {0}, {0}, false);
    std::mt19937 rng(3);
    // The brute force uses the mapping's own tolerance, so both counts draw the line between hit
    // and miss at the same distance.
    const double tol = m->getResTol();
    // Trials whose brute force finds matches and trials whose brute force finds none.
    int matching = 0, missing = 0;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        qnvec::Vector<int> sv, dv;
        for (int v = 0; v < 120; ++v) {
            // About two thirds of the source vertices and half of the destination vertices are
            // kept, so some images land on vertices that are not in the list and must not be
            // counted.
            if (rng() % 3) sv.push_back(v);
            if (rng() % 2) dv.push_back(v);
        }
        m->prepareVertexKeys(sv, dv);
        const int turn = static_cast<int>(rng() % 60);
        // A turn of 10 gives 60 degrees, which carries the prism onto itself. Every fourth trial
        // adds 0.01 rad, about 0.57 degrees, which is no multiple of 6 degrees; those trials
        // supply the cases without a match.
        const double angle = 2 * std::numbers::pi * turn / 60 + (trial % 4 == 3 ? 0.01 : 0.0);
        const Array<double, 2> r = similarity3(DVec3(0, 0, 1), angle, 1.0, DVec3(0, 0, 0));
        Array<double, 2> h(4, 4);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // h = h0 * r turns the prism about its own axis first and then places it like b.
                // In the other order the turn would be about the global z axis after placing, and
                // the images would miss the vertices of b.
                h(i, j) = 0.0;
                for (int k = 0; k < 4; ++k) h(i, j) += h0(i, k) * r(k, j);
            }
        m->setHomMatrix(h);
        int brute = 0;
        for (int s : sv) {
            Eigen::Vector3d q = Eigen::Vector3d(h(0, 3), h(1, 3), h(2, 3));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) q(i) += h(i, j) * sc(j, s);
            bool hit = false;
            // The distance is the sum of the absolute coordinate differences. A source vertex
            // counts once, however many destination vertices lie within tol of its image.
            for (int d : dv) hit = hit || (q - col(dc, d)).cwiseAbs().sum() < tol;
            brute += hit;
        }
        // With nothing required there is no reason to stop early, so the count has to be complete.
        EXPECT_EQ(m->countMatchedVertices(0), brute);
        if (brute > 0)
            ++matching;
        else
            ++missing;
        // The range ends two above the number of source vertices, so a requirement out of reach
        // occurs even when every source vertex has a match.
        for (int required = 0; required <= static_cast<int>(sv.size()) + 2; ++required) {
            const int early = m->countMatchedVertices(required);
            // An early stop is allowed only if the count misses the requirement by more than one.
            // With brute = 10, requirements 0 to 11 must return 10, and from 12 on either 0 or 10
            // is accepted.
            if (brute + 1 >= required)
                EXPECT_EQ(early, brute) << required;
            else
                EXPECT_TRUE(early == 0 || early == brute) << required;
        }
    }
    // Without these two checks the comparison would also pass if all trials fell on one side, for
    // example with every count zero.
    EXPECT_GT(matching, 0);
    EXPECT_GT(missing, 0);
    // Destination keys sorted by key0, key1, key2; source keys in list order, z y x.
    m->prepareVertexKeys({5, 2}, {7, 3, 9});
    // The source list {5, 2} is not sorted: key 0 belongs to vertex 5 and starts with its z, key 1
    // belongs to vertex 2 and ends with its x.
    EXPECT_EQ(m->srcVertexKeys_[0].key0, sc(2, 5));
    EXPECT_EQ(m->srcVertexKeys_[1].key2, sc(0, 2));
    // The destinations were given as 7, 3, 9, so an ascending key0 comes from sorting by
    // coordinates and not from the order of the list.
    for (std::size_t k = 1; k < m->dstVertexKeys_.size(); ++k)
        EXPECT_LE(m->dstVertexKeys_[k - 1].key0, m->dstVertexKeys_[k].key0);
    // A singular matrix counts nothing.
    m->transfMatr_ = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    EXPECT_EQ(m->countMatchedVertices(0), 0);
}

TEST(CopyMapping3Candidates, BoxAndAuxiliaryPointCounts) {
    auto cube = parttest::part(parttest::cube());
    OpenMapping3 m(*cube, *cube, true, {0}, {1}, {});
    qnvec::Vector<DVec3> corners;
    // The bits of c are the coordinates: bit 0 is x, bit 1 y and bit 2 z, so c = 5 gives the
    // corner (1, 0, 1).
    for (int c = 0; c < 8; ++c) corners.push_back(DVec3(c & 1, (c >> 1) & 1, (c >> 2) & 1));
    // Extremes of the unit cube's vertices: smallest x, y, z at the origin, largest at (1,1,1).
    double ext[18] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Each case maps p to scale * p + shift, and covers tells whether the moved unit box contains
    // all the extreme points in ext.
    struct Case {
        DVec3 shift;
        double scale;
        bool covers;
    };
    // In x the second case spans 0.1 to 1.1 and loses the points at 0; in z the third spans -0.1
    // to 0.9 and loses those at 1. The fourth spans -0.1 to 1.1 in each direction and covers them,
    // the last ends at 0.9 and does not.
    for (const Case& c : {Case{{0, 0, 0}, 1.0, true}, Case{{0.1, 0, 0}, 1.0, false}, Case{{0, 0, -0.1}, 1.0, false},
                          Case{{-0.1, -0.1, -0.1}, 1.2, true}, Case{{0, 0, 0}, 0.9, false}}) {
        // boxCoversDestination takes the transformation from the object and not as an argument, so
        // both members have to be set before each call.
        m.transfMatr_ = {{c.scale, 0, 0}, {0, c.scale, 0}, {0, 0, c.scale}};
        m.translVect_ = {c.shift.x, c.shift.y, c.shift.z};
        EXPECT_EQ(m.boxCoversDestination(corners, ext), c.covers) << c.shift << " " << c.scale;
    }
    // A quarter turn about z, (x, y, z) to (-y, x, z): it takes (1, 0, 0) to (0, 1, 0) and (0, 1,
    // 0) to (-1, 0, 0).
    m.transfMatr_ = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    m.translVect_ = {0, 0, 0};
    const double tol = m.getResTol();
    const qnvec::Vector<DVec3> src = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // The third point is the first one shifted by half the tolerance, so the image (0, 1, 0) has
    // two partners; the last point has none.
    const qnvec::Vector<DVec3> dst = {{0, 1, 0}, {-1, 0, 0}, {0, 1 + 0.5 * tol, 0}, {0, 0, 1}};
    // Source points are counted, not pairs: the repeated (1, 0, 0) counts twice, but its two
    // partners do not double it. Counting pairs would give 5.
    EXPECT_EQ(m.countMatchedAuxPoints(src, dst), 3);
    EXPECT_EQ(m.countMatchedAuxPoints({}, dst), 0);
    m.transfMatr_ = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // This matrix has a zero row but still takes (1, 0, 0) to (0, 1, 0), which is in dst. The zero
    // therefore comes from the singular matrix and not from a lack of matches.
    EXPECT_EQ(m.countMatchedAuxPoints(src, dst), 0);
}

TEST(CopyMapping3Candidates, EmptyAndCoincidentDestinationsAndDuplicates) {
    auto cube = parttest::part(parttest::cube());
    auto m = mapping(*cube, *cube, {4}, {5});
    // Without destination vertices there is nothing to fit, and the result is a single candidate,
    // the identity with zero translation.
    m->generateCandidates({0, 1, 2, 3}, {}, 1, 1, 1e-5, false, {}, {}, {}, noProgress);
    ASSERT_EQ(m->getCandTransfMatr().size(), 1u);
    EXPECT_EQ(m->getCandTransfMatr()[0], (CopyMapping3::Matrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_EQ(m->getCandTranslVect()[0], (qnvec::Vector<double>{0, 0, 0}));
    // The identity candidate comes without an info entry, so the info list may be shorter than the
    // list of matrices; code that indexes both in parallel must allow for that.
    EXPECT_TRUE(m->getCandInfo().empty());
    expectFailure(
        [&] {
            // Three times the same vertex gives no distinct reference points, so no triangle can
            // be formed and the call fails instead of falling back to the identity.
            m->generateCandidates({0, 1, 2, 3}, {6, 6, 6}, 1, 1, 1e-5, false, {}, {}, {}, noProgress);
        },
        "Failed_to_copy_mesh", "Target vertex mapping failed.");
    // A source vertex listed twice yields every transformation twice: the copies are dropped.
    const auto& fv = m->getSrcAdj()(2, 0);
    qnvec::Vector<int> src, dst;
    // An adjacency row holds pairs of an entity and its side; only the vertex index goes into the
    // lists.
    for (const auto& [v, side] : fv[4]) src.push_back(v);
    for (const auto& [v, side] : fv[5]) dst.push_back(v);
    m->generateCandidates(src, dst, 1, 1, 1e-5, false, {}, {}, {}, noProgress);
    // The square has 8 symmetries in its plane, and each can keep or flip the normal, which makes
    // 16 similarities.
    EXPECT_EQ(m->getCandTransfMatr().size(), 16u);
    // Repeating two vertices makes the same triangles turn up again. The count stays at 16 only
    // because equal transformations are kept once.
    src.push_back(src[0]);
    src.push_back(src[1]);
    m->generateCandidates(src, dst, 1, 1, 1e-5, false, {}, {}, {}, noProgress);
    EXPECT_EQ(m->getCandTransfMatr().size(), 16u);
}

// --- Auxiliary points ---

TEST(CopyMapping3AuxPoints, CollinearityTable) {
    Array<double, 2> c(3, 8);
    const double tol = 1e-3;
    // Points 0, 1, 2 and 7 lie on the diagonal. Point 3 leaves it by 0.0005, under tol, and point
    // 4 by 0.1. Point 5 is within tol of point 0. Point 6 is about 0.0011 from point 0, above tol,
    // although each coordinate differs by only 0.0008.
    const DVec3 pts[8] = {{0, 0, 0},   {1, 1, 0},      {2, 2, 0},           {3, 3, 0.0005},
                          {3, 3, 0.1}, {0.0004, 0, 0}, {0.0008, 0.0008, 0}, {-1, -1, 0}};
    for (int v = 0; v < 8; ++v)
        for (int i = 0; i < 3; ++i) c(i, v) = pts[v][i];
    struct Case {
        qnvec::Vector<int> vertices;
        bool collinear;
    };
    // An empty list is not collinear, while one or two points are. In {0, 5, 4} point 5 coincides
    // with 0 within tol, so the direction has to come from 0 and 4. In {1, 0, 2, 4} three points
    // on the line do not hide the fourth one off it.
    for (const Case& k : std::vector<Case>{{{}, false},
                                           {{4}, true},
                                           {{0, 4}, true},
                                           {{0, 1, 2, 7}, true},
                                           {{0, 1, 3}, true},
                                           {{0, 1, 4}, false},
                                           {{0, 5, 4}, true},
                                           {{0, 5, 1, 2}, true},
                                           {{1, 0, 2, 4}, false}}) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(k.vertices.begin(), k.vertices.end())));
        EXPECT_EQ(CopyMapping3::areCollinear(c, k.vertices, tol), k.collinear);
    }
    // The first distinct pair differs by more than tol, but along no single axis.
    expectFailure([&] { CopyMapping3::areCollinear(c, {0, 6, 1}, tol); }, "Internal_mesh_error");
}

TEST(CopyMapping3AuxPoints, ClosedForms) {
    // The cap of a cylinder: two half circles between its two vertices, each giving the middle
    // of the segment moved by the radius towards it.
    const DVec3 centre(1, 2, 3);
    // Radius 2 and height 5, so the expected offset from the middle, 2, differs from the height
    // and from the segment length 4.
    auto cyl = parttest::part(qntavrel::makeCylinder(centre, DVec3(0, 0, 1), 2.0, 5.0));
    auto m = mapping(*cyl, *cyl, {2}, {3});
    Array<double, 2> coords;
    cyl->getVtxCoord(coords);
    qnvec::Vector<DVec3> out;
    m->addAuxPointsForLines(*cyl, coords, m->getSrcAdj(), {0, 1}, {0, 1}, out);
    ASSERT_EQ(out.size(), 2u);
    const DVec3 a(coords(0, 0), coords(1, 0), coords(2, 0)), b(coords(0, 1), coords(1, 1), coords(2, 1));
    // The segment lies in the cap, perpendicular to z, so the cross product has the segment's
    // length and the division leaves a unit vector in the cap across the segment.
    const DVec3 across = cross(DVec3(0, 0, 1), b - a) / (b - a).norm();
    for (const DVec3& p : out) {
        const double side = (p - centre) * across;
        // The product of two vectors is their dot product, so side is the signed distance from the
        // centre across the segment. The next check shows that nothing is left in the other
        // directions.
        EXPECT_NEAR(std::fabs(side), 2.0, 1e-9);
        EXPECT_NEAR(((p - centre) - across * side).norm(), 0.0, 1e-9);
    }
    // The order of the two points is not fixed, so only their opposite signs are checked: one
    // point for each half circle.
    EXPECT_LT((out[0] - centre) * across * ((out[1] - centre) * across), 0.0);

    // Touching edges along the line only: one default point, off the middle by half the length
    // in the direction the axis rule gives.
    auto cube = parttest::part(parttest::cube());
    auto c = mapping(*cube, *cube, {4}, {5});
    Array<double, 2> cc;
    cube->getVtxCoord(cc);
    const auto& edgVtx = c->getSrcAdj()(1, 0);
    struct Line {
        int edge;
        DVec3 offset;
    };
    for (int e = 0; e < cube->getNumEnt(1); ++e) {
        // The direction from the first to the second vertex matters, as the sign of the expected
        // offset follows it.
        const int s = edgVtx[static_cast<std::size_t>(e)][0].first, t = edgVtx[static_cast<std::size_t>(e)][1].first;
        const DVec3 ps(cc(0, s), cc(1, s), cc(2, s)), pt(cc(0, t), cc(1, t), cc(2, t));
        const DVec3 u = pt - ps;
        // The edges of the unit cube run along one axis, so one component of u is 1 or -1 and the
        // others are 0; 0.5 separates the two.
        const int axis = std::fabs(u.x) > 0.5 ? 0 : std::fabs(u.y) > 0.5 ? 1 : 2;
        // out is shared by the calls of this test; emptying it makes the size check count the
        // points of this edge alone.
        out.clear();
        c->addAuxPointsForSegment(*cube, c->getSrcAdj(), ps, pt, axis, {s, t}, {e}, out);
        ASSERT_EQ(out.size(), 1u);
        DVec3 w;
        // The offset runs along y for edges in x or z and along x for edges in y. An edge from (0,
        // 0, 0) to (1, 0, 0) gives (0.5, 0.5, 0), the same edge reversed gives (0.5, -0.5, 0).
        w[std::abs(axis - 1)] = u[axis] > 0 ? 1 : -1;
        EXPECT_NEAR((out[0] - (ps + u * 0.5 + w * 0.5)).norm(), 0.0, 1e-12) << e;
    }

    // Two user pairs on one source vertex: the detail follows the hint flag.
    for (bool hint : {true, false}) {
        // The pair handed in is vertex 1 twice, so its length is 0. The flag changes only the
        // detail text, which gains the advice to modify the mapping; the key stays the same.
        c->setShowMappingHint(hint);
        expectFailure(
            [&] {
                c->addAuxPointsForPair(*cube, cc, c->getSrcAdj(), {0, 1}, {0}, 1, 1, out);
            },
            "Failed_to_deduce_transformation",
            hint ? "Distance between mapping points is less than a tolerance. Modify the mapping."
                 : "Distance between mapping points is less than a tolerance.");
    }
}

TEST(CopyMapping3AuxPoints, EdgeReturningToTheSegmentStartGivesNoOffset) {
    // A polyline edge from B out and back, along the line to A and on past it: its middle lies
    // on the line, its 0.3 sample off it, its 0.8 sample at A.
    Part3Table t;
    t.type = 2;
    for (const DVec3& p : {DVec3(0, 0, 0), DVec3(2, 0, 0), DVec3(0, -1, 0)}) {
        Part3Table::Vertex v;
        v.point = p;
        v.isolated = true;
        t.vertices.push_back(v);
    }
    Part3Table::Edge e;
    e.start = 1, e.end = 2;
    // The pieces are 1, 1, 2 and 1 long, 5 together. Measured by length, 0.5 falls at 2.5 on (1.5,
    // 0, 0), 0.3 at 1.5 on (2, 0.5, 0), and 0.8 at 4 on (0, 0, 0).
    e.points = {DVec3(2, 0, 0), DVec3(2, 1, 0), DVec3(2, 0, 0), DVec3(0, 0, 0), DVec3(0, -1, 0)};
    e.isolated = true;
    t.edges.push_back(e);
    auto p = parttest::part(t);
    OpenMapping3 m(*p, *p, true, {}, {}, {});
    // This mapping is built without the mapping helper, so its adjacency has to be set here before
    // getSrcAdj is used.
    m.setAdjacency(qngeom::dom3adj_cast(p->getDomAdj()), qngeom::dom3adj_cast(p->getDomAdj()));
    qnvec::Vector<DVec3> out;
    m.addAuxPointsForSegment(*p, m.getSrcAdj(), DVec3(0, 0, 0), DVec3(2, 0, 0), 0, {0, 1}, {0}, out);
    ASSERT_EQ(out.size(), 1u);
    // The result is the default point: the middle (1, 0, 0) moved by half the length 2 along y,
    // positive because the segment runs in +x. The edge contributes no point of its own.
    EXPECT_NEAR((out[0] - DVec3(1, 1, 0)).norm(), 0.0, 1e-12);
}

// --- Deduction ---

// The vertex permutations of one face onto another that keep its edges and its distances
// (scaled by s), each with both orientations of the normal: (vertex map, sign of the
// determinant) as a candidate's result reads.
std::set<std::pair<std::vector<int>, int>> faceSymmetries(const GeomMesh& src, int sf, const GeomMesh& dst, int df,
                                                          double s) {
    auto verts = [](const GeomMesh& g, int f) {
        std::vector<int> out;
        for (const auto& [v, side] :
             g.getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids)[static_cast<std::size_t>(f)])
            out.push_back(v);
        // std::next_permutation stops at the descending order, so the walk covers all permutations
        // only if it starts from the sorted one.
        std::sort(out.begin(), out.end());
        return out;
    };
    auto edges = [](const GeomMesh& g) {
        std::set<std::pair<int, int>> out;
        const auto& ev = g.getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids);
        // Edges with a single end vertex, such as closed ones, join no pair and are left out.
        // Ordering the two ends makes the pair independent of the edge's direction.
        for (const auto& row : ev)
            if (row.size() == 2) out.insert(std::minmax(row[0].first, row[1].first));
        return out;
    };
    const std::vector<int> sv = verts(src, sf);
    std::vector<int> dv = verts(dst, df);
    const auto se = edges(src), de = edges(dst);
    Array<double, 2> sc, dc;
    src.getVtxCoord(sc);
    dst.getVtxCoord(dc);
    std::set<std::pair<std::vector<int>, int>> out;
    // All orders of dv are tried, with sv[i] going to dv[i]; that is 24 for a square and 720 for a
    // hexagon. Both faces need the same number of vertices, since dv is indexed by positions of
    // sv.
    do {
        bool ok = true;
        for (std::size_t i = 0; i < sv.size() && ok; ++i)
            for (std::size_t j = i + 1; j < sv.size() && ok; ++j) {
                ok = std::fabs(s * (col(sc, sv[i]) - col(sc, sv[j])).norm() -
                               (col(dc, dv[i]) - col(dc, dv[j])).norm()) < 1e-9;
                // Equal distances alone are not enough: a pair joined by an edge has to land on a
                // pair joined by an edge, and an unjoined pair on an unjoined one.
                ok = ok && se.count(std::minmax(sv[i], sv[j])) == de.count(std::minmax(dv[i], dv[j]));
            }
        // In a do-while loop continue jumps to the condition, so the next permutation is still
        // produced.
        if (!ok) continue;
        // The map has the form of getVtxMap: indexed by destination vertex, holding the source
        // vertex, and -1 for vertices off the face.
        std::vector<int> map(static_cast<std::size_t>(dst.getNumEnt(0)), -1);
        for (std::size_t i = 0; i < sv.size(); ++i) map[static_cast<std::size_t>(dv[i])] = sv[i];
        // The vertices of a plane face do not move under a mirror in its plane, so each vertex map
        // belongs to one proper and one improper similarity.
        out.insert({map, 1});
        out.insert({map, -1});
    } while (std::next_permutation(dv.begin(), dv.end()));
    return out;
}

struct Symmetric {
    const char* name;
    std::function<Part3Table()> table;
    int source, target;
    // The count includes both orientations of the normal: 8 * 2 for the square, 4 * 2 for the
    // rectangle, 12 * 2 for the hexagon and 4 * 2 for the cap with its two vertices.
    std::size_t count;
    // Whether the vertex map and the handedness tell the symmetries apart (not so for a face
    // with two vertices).
    bool byVertices;
};

TEST(CopyMapping3Deduction, SymmetricFacesGiveOneCandidatePerSymmetry) {
    const std::vector<Symmetric> cases = {
        {"square", [] { return parttest::cube(); }, 4, 5, 16, true},
        {"rectangle", [] { return qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 1, 3)); }, 4, 5, 8, true},
        {"hexagon", [] { return prismTable(6); }, 1, 0, 24, true},
        {"cylinder cap", [] { return qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0); }, 3, 2, 8,
         false},
    };
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1, 1), logScale(-1, 1);
    for (const Symmetric& c : cases) {
        SCOPED_TRACE(c.name);
        const Part3Table t = c.table();
        const double s = std::exp(logScale(rng));
        // The placement itself is proper, so improper candidates can come only from the symmetries
        // of the face.
        const Array<double, 2> h = homogeneous(s * randomRotation(rng), Eigen::Vector3d(3 * u(rng), u(rng), u(rng)));
        auto a = parttest::part(t);
        auto b = image(t, h);
        auto m = mapping(*a, *b, {c.source}, {c.target}, false);
        // A record that comes in holding an entry keeps it; the mapping ends at its own first.
        TnVnCopyData data;
        // The entry at index 0 is there beforehand, so the results of this run start at index 1.
        // That is why the size is count + 1 and the loops below begin at 1.
        data.transfMatrs.push_back({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
        data.translVects.push_back({0, 0, 0});
        data.vtxMaps.push_back({});
        data.edgMaps.push_back({});
        data.facMaps.push_back({});
        // The second argument asks for all candidates to be recorded in data, the third is the
        // dimension of the entities.
        m->deduceMapping(data, true, 2, noProgress);
        ASSERT_EQ(data.transfMatrs.size(), c.count + 1);
        // After trying all candidates the object has to be back at the first one it recorded, not
        // at the last one tried.
        EXPECT_EQ(m->getTransfMatr(), data.transfMatrs[1]);
        EXPECT_EQ(m->getVtxMap(), data.vtxMaps[1]);
        EXPECT_EQ(m->getEdgMap(), data.edgMaps[1]);
        std::set<std::pair<std::vector<int>, int>> got;
        for (std::size_t k = 1; k < data.transfMatrs.size(); ++k) {
            const Eigen::Matrix4d hk = asEigen(data.transfMatrs[k], data.translVects[k]);
            // Each pair of candidates must differ as matrices. For the cap this is the only check
            // that they are distinct, because vertex maps and signs repeat there.
            for (std::size_t j = 1; j < k; ++j)
                EXPECT_GT((hk - asEigen(data.transfMatrs[j], data.translVects[j])).cwiseAbs().sum(), 1e-6)
                    << j << " " << k;
            const int sign = hk.topLeftCorner<3, 3>().determinant() > 0 ? 1 : -1;
            const auto& vm = data.vtxMaps[k];
            got.insert({std::vector<int>(vm.begin(), vm.end()), sign});
            Eigen::Matrix3Xd sp, dp;
            matched(*a, *b, vm, sp, dp);
            EXPECT_LT(gapToEigen(hk, sp, dp), 1e-9 * std::max(1.0, s) * 10);
            // The candidate is written under the property names that a copy result uses, so
            // checkResult can judge it like a finished output.
            qnbase::Prop out;
            out.setVector2Double("transfMatr", data.transfMatrs[k]);
            out.setVectorDouble("translVect", data.translVects[k]);
            out.setVectorInt("vtxmap", vm);
            out.setVector2Int("edgmap", data.edgMaps[k]);
            EXPECT_EQ(checkResult(*a, *b, c.target, out, 1e-6), "") << k;
        }
        // A cap has two vertices, hence at most 2 vertex maps times 2 signs, too few to tell 8
        // candidates apart.
        if (c.byVertices) {
            EXPECT_EQ(got, faceSymmetries(*a, c.source, *b, c.target, s));
        }
    }
}

TEST(CopyMapping3Deduction, EdgeMapsDecideBetweenVertexSymmetries) {
    // A half side of a cylinder onto the other half: its four vertices form a rectangle with 8
    // symmetries, but only the 4 that carry the arcs onto arcs bulging the same way map edges.
    auto cyl = parttest::part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 3.0));
    auto m = mapping(*cyl, *cyl, {0}, {1});
    TnVnCopyData data;
    m->deduceMapping(data, true, 2, noProgress);
    // The two counts show the two stages: 8 transformations fit the vertices and remain in the
    // candidate list, and the 4 that also yield an edge map reach data.
    EXPECT_EQ(data.transfMatrs.size(), 4u);
    EXPECT_EQ(m->getCandTransfMatr().size(), 8u);
    // Straight edges onto arcs: the vertices fit, no edge map does.
    auto box = parttest::part(qntavrel::makeBlock(DVec3(-1, 0, 0), DVec3(1, 1, 3)));
    // The block measures 2 by 1 by 3, so its 2 by 3 face has the same corner rectangle as the half
    // side with diameter 2 and height 3. The failure can therefore come only from the edges.
    auto n = mapping(*box, *cyl, {2}, {1}, false);
    expectFailure([&] { n->deduceMapping(data, false, 2, noProgress); },
                  "Transformation_does_not_map_source_onto_destination", "Source and destination are not compatible.");
}

TEST(CopyMapping3Deduction, RandomSimilaritiesAreRecovered) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-1, 1), logScale(-1.5, 1.5);
    // The number beside each table is the face used on both sides. The 18 trials take the three
    // tables in turn, six times each.
    const std::vector<std::pair<Part3Table, int>> fixtures = {
        {prismTable(7), 0}, {prismTable(5, 2, 3), 0}, {qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3)), 3}};
    for (int trial = 0; trial < 18; ++trial) {
        SCOPED_TRACE(trial);
        const auto& [t, face] = fixtures[static_cast<std::size_t>(trial % 3)];
        const double s = std::exp(logScale(rng));
        auto a = parttest::part(t);
        auto b = image(t, homogeneous(s * randomRotation(rng), Eigen::Vector3d(5 * u(rng), 5 * u(rng), 5 * u(rng))));
        auto m = mapping(*a, *b, {face}, {face}, false);
        TnVnCopyData data;
        m->deduceMapping(data, false, 2, noProgress);
        // With the second argument false the result stays in the mapping and data is left empty.
        EXPECT_TRUE(data.transfMatrs.empty());
        Eigen::Matrix3Xd sp, dp;
        matched(*a, *b, m->getVtxMap(), sp, dp);
        // The faces have symmetries, so the similarity that made b need not be the one found. The
        // check therefore fits whichever vertex map was chosen and compares with that fit.
        EXPECT_LT(gapToEigen(asEigen(m->getTransfMatr(), m->getTranslVect()), sp, dp), 1e-9 * std::max(1.0, s) * 10);
        qnbase::Prop out;
        m->setOutput(out);
        EXPECT_EQ(checkResult(*a, *b, face, out, 1e-6 * std::max(1.0, s)), "");
    }
}

TEST(CopyMapping3Deduction, RefusalsInTheirOrder) {
    auto cube = parttest::part(parttest::cube());
    auto flat = parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 0.5, 1)));
    auto big = parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2)));
    auto tri = parttest::part(prismTable(3));
    TnVnCopyData data;
    struct Case {
        const char* name;
        const GeomMesh* src;
        const GeomMesh* dst;
        std::vector<int> source, target;
        const char* key;
        const char* detail;
    };
    const char* incompatible = "Source and destination are not compatible.";
    // The first case breaks two rules, two destinations and no source, and must be refused for the
    // destinations; this fixes the order of the checks. In the third a triangle meets a four-sided
    // face, in the fourth a 1 by 1 square meets a 1 by 0.5 rectangle.
    const std::vector<Case> cases = {
        {"two destinations",
         cube.get(),
         cube.get(),
         {},
         {4, 5},
         "Failed_to_copy_mesh",
         "Only one destination edge can be specified."},
        {"no source", cube.get(), cube.get(), {}, {5}, "Failed_to_copy_mesh", "A source edge must be specified."},
        {"fewer source edges", tri.get(), tri.get(), {1}, {2}, "Failed_to_copy_mesh", incompatible},
        {"destination edge too short", cube.get(), flat.get(), {4}, {4}, "Failed_to_copy_mesh", incompatible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = mapping(*c.src, *c.dst, c.source, c.target, false);
        expectFailure([&] { m->deduceMapping(data, false, 2, noProgress); }, c.key, c.detail);
    }
    // Twice the size passes the scale test and maps; the candidate loop reports its start at
    // half the progress range.
    struct Recorder : qnutil::SimpleProgress {
        // Each reported value is kept, so the test can check how often progress was reported as
        // well as the value.
        std::vector<double> seen;
        void setTaskProgress(double p) override { seen.push_back(p); }
        double getTaskProgress() override { return seen.empty() ? 0.0 : seen.back(); }
    };
    auto recorder = std::make_shared<Recorder>();
    // The pointer to the base class goes into the call while recorder keeps the derived type,
    // through which seen is read afterwards.
    std::shared_ptr<qnutil::SimpleProgress> progress = recorder;
    auto m = mapping(*cube, *big, {4}, {5}, false);
    m->deduceMapping(data, false, 2, progress);
    EXPECT_NEAR(m->getCurInfo().scale, 2.0, 1e-12);
    // Comparing the whole list means that exactly one report is made, at the start of the
    // candidate loop.
    EXPECT_EQ(recorder->seen, std::vector<double>{0.5});
}

// The vertex permutations of a domain onto another that keep its edges and distances (scaled
// by s), as vertex maps.
std::set<std::vector<int>> domainSymmetries(const GeomMesh& src, const GeomMesh& dst, double s) {
    Array<double, 2> sc, dc;
    src.getVtxCoord(sc);
    dst.getVtxCoord(dc);
    auto edges = [](const GeomMesh& g) {
        std::set<std::pair<int, int>> out;
        for (const auto& row : g.getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids))
            if (row.size() == 2) out.insert(std::minmax(row[0].first, row[1].first));
        return out;
    };
    const auto se = edges(src), de = edges(dst);
    // perm[i] is the destination vertex for source vertex i. It starts ascending so that all
    // orders are visited, which for 8 vertices are 40320.
    std::vector<int> perm(static_cast<std::size_t>(dst.getNumEnt(0)));
    std::iota(perm.begin(), perm.end(), 0);
    std::set<std::vector<int>> out;
    do {
        bool ok = true;
        for (std::size_t i = 0; i < perm.size() && ok; ++i)
            for (std::size_t j = i + 1; j < perm.size() && ok; ++j) {
                const int a = static_cast<int>(i), b = static_cast<int>(j);
                ok = std::fabs(s * (col(sc, a) - col(sc, b)).norm() - (col(dc, perm[i]) - col(dc, perm[j])).norm()) <
                         1e-9 &&
                     se.count(std::minmax(a, b)) == de.count(std::minmax(perm[i], perm[j]));
            }
        if (!ok) continue;
        std::vector<int> map(perm.size(), -1);
        // This inverts the permutation, since vertex maps are indexed by destination: perm = {2,
        // 0, 1} becomes map = {1, 2, 0}. No sign is kept, because the vertices of a solid span
        // space and fix the handedness.
        for (std::size_t i = 0; i < perm.size(); ++i) map[static_cast<std::size_t>(perm[i])] = static_cast<int>(i);
        out.insert(map);
    } while (std::next_permutation(perm.begin(), perm.end()));
    return out;
}

TEST(CopyMapping3Deduction, SymmetricDomainsGiveOneCandidatePerSymmetry) {
    // The cube has 24 rotations and as many improper symmetries, 48 in all; a box with three
    // different sides keeps only 8.
    struct Case {
        const char* name;
        Part3Table table;
        std::size_t count;
    };
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-1, 1), logScale(-1, 1);
    for (const Case& c : {Case{"cube", parttest::cube(), 48},
                          Case{"box", qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3)), 8}}) {
        SCOPED_TRACE(c.name);
        const double s = std::exp(logScale(rng));
        auto a = parttest::part(c.table);
        auto b = image(c.table, homogeneous(s * randomRotation(rng), Eigen::Vector3d(4 * u(rng), u(rng), u(rng))));
        auto m = mapping(*a, *b, {0}, {0}, false);
        TnVnCopyData data;
        m->deduceMapping(data, true, 3, noProgress);
        ASSERT_EQ(data.transfMatrs.size(), c.count);
        EXPECT_EQ(m->getTransfMatr(), data.transfMatrs[0]);
        EXPECT_EQ(m->getFacMap(), data.facMaps[0]);
        std::set<std::vector<int>> got;
        Array<double, 2> sc, dc;
        a->getVtxCoord(sc);
        b->getVtxCoord(dc);
        for (std::size_t k = 0; k < data.transfMatrs.size(); ++k) {
            const auto& vm = data.vtxMaps[k];
            // The vertex map alone identifies a domain candidate, so inserting it twice would mean
            // that two candidates are the same.
            EXPECT_TRUE(got.insert(std::vector<int>(vm.begin(), vm.end())).second) << "twice: " << k;
            Eigen::Matrix3Xd sp, dp;
            matched(*a, *b, vm, sp, dp);
            const Eigen::Matrix4d hk = asEigen(data.transfMatrs[k], data.translVects[k]);
            const Eigen::Matrix4d ref = eigenFit(sp, dp, hk.topLeftCorner<3, 3>().determinant() < 0);
            // The corners of a box do not lie in one plane, so the fit is unique and the matrices
            // can be compared directly, unlike for faces.
            EXPECT_LT((hk - ref).cwiseAbs().maxCoeff(), 1e-9 * std::max(1.0, s) * 10) << k;
            // Every source face onto the destination face through the images of its vertices.
            const auto& fm = data.facMaps[k];
            const auto& sfv = a->getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
            const auto& dfv = b->getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
            ASSERT_EQ(fm.size(), 6u);
            for (int f = 0; f < 6; ++f) {
                // The face map runs the other way from the vertex map: it is indexed by source
                // face and holds the destination face.
                const int g = fm[static_cast<std::size_t>(f)];
                ASSERT_GE(g, 0);
                // vm gives the source vertex of each destination vertex, so the images of v are
                // found by searching for the entries equal to v.
                std::set<int> images, expected;
                for (const auto& [v, side] : sfv[static_cast<std::size_t>(f)])
                    for (std::size_t d = 0; d < vm.size(); ++d)
                        if (vm[d] == v) images.insert(static_cast<int>(d));
                for (const auto& [v, side] : dfv[static_cast<std::size_t>(g)]) expected.insert(v);
                EXPECT_EQ(images, expected) << k << " face " << f;
            }
        }
        EXPECT_EQ(got, domainSymmetries(*a, *b, s));
    }
}

TEST(CopyMapping3Deduction, DomainsSharingAFacePreferMirrorsThatKeepIt) {
    // Two neighbouring cubes of a grid: the 4 mirrors that map their common face onto itself
    // get handedness 2 and come first, the other mirrors 1, like the proper candidates.
    const cubegrid::Grid g{2};
    auto p = parttest::part(cubegrid::makeTable(2));
    auto m = mapping(*p, *p, {0}, {1});
    TnVnCopyData data;
    m->deduceMapping(data, false, 3, noProgress);
    // All 48 symmetries of the cube are candidates, with one info entry each and in the same
    // order, so entry 0 describes the transformation chosen first.
    ASSERT_EQ(m->getCandInfo().size(), 48u);
    EXPECT_EQ(m->getCandInfo()[0].handedness, 2);
    int kept = 0;
    for (const auto& info : m->getCandInfo()) {
        // For two domains with a common face no candidate is marked 0, unlike the mirrored
        // triangles at the start: mirrors that move the common face share the value 1 with the
        // proper ones.
        EXPECT_NE(info.handedness, 0);
        kept += info.handedness == 2;
    }
    // Eight similarities carry one cube onto the other and the common square onto itself, one for
    // each symmetry of the square. Half of them are improper, and those 4 get the value 2.
    EXPECT_EQ(kept, 4);
    const Eigen::Matrix4d h = asEigen(m->getTransfMatr(), m->getTranslVect());
    EXPECT_LT((h.topLeftCorner<3, 3>().determinant()), 0);
    const int shared = g.face(0, 1, 0, 0);
    // A face that both domains share must be its own image; a candidate that moved it would send
    // it to another face of the second cube.
    EXPECT_EQ(m->getFacMap()[static_cast<std::size_t>(shared)], shared);
}

// --- User point maps and several entities ---

TEST(CopyMapping3UserPoints, EdgePairDirectionsAndChecks) {
    auto cube = parttest::part(parttest::cube());
    auto m = mapping(*cube, *cube, {4}, {5});
    const auto& faceEdges = m->getSrcAdj()(2, 1);
    const int se = faceEdges[4][0].first, de = faceEdges[5][0].first;
    const auto& ev = m->getSrcAdj()(1, 0);
    // The two ends of an edge are told apart by their side value: this returns the one with side
    // 1, and unmarked returns the other, whichever comes first in the row.
    auto marked = [&](int e) {
        const auto& row = ev[static_cast<std::size_t>(e)];
        return row[0].second == 1 ? row[0].first : row[1].first;
    };
    auto unmarked = [&](int e) {
        const auto& row = ev[static_cast<std::size_t>(e)];
        return row[0].second == 1 ? row[1].first : row[0].first;
    };
    using Pairs = qnvec::Vector<std::pair<int, int>>;
    struct Case {
        const char* direction;
        Pairs pairs;
        bool opposite;
    };
    // The expected pairs are built from the side values and not from vertex numbers, so they hold
    // for any numbering of the cube. Their order in the list is compared too.
    const int sM = marked(se), sU = unmarked(se), dM = marked(de), dU = unmarked(de);
    for (const Case& c :
         {Case{"auto", {{sM, dM}, {sU, dU}, {sU, dM}, {sM, dU}}, false}, Case{"opposite", {{sU, dM}, {sM, dU}}, true},
          Case{"same", {{sM, dM}, {sU, dU}}, false}, Case{"anything", {{sM, dM}, {sU, dU}}, false}}) {
        SCOPED_TRACE(c.direction);
        auto k = mapping(*cube, *cube, {4}, {5});
        k->setEdgeMapFromProp(se, de, c.direction, 2, false);
        EXPECT_EQ(k->getPointPairs(), c.pairs);
        // The flag is set only for the explicit opposite direction. With auto both directions are
        // offered as four pairs and it stays false; an unknown word acts like same.
        EXPECT_EQ(k->getOppositeEdgePair(), c.opposite);
        ASSERT_TRUE(k->getHasEdgeMidpoints());
        Array<double, 2> cc;
        cube->getVtxCoord(cc);
        // The midpoint is the mean of the two end points, the same for both directions.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(k->getSrcEdgeMidpoint()(i), 0.5 * (cc(i, sM) + cc(i, sU)), 1e-12);
    }
    struct Refusal {
        const char* name;
        std::function<void(CopyMapping3&)> call;
        const char* key;
        const char* detail;
    };
    // The cube has 12 edges, so edge 99 does not exist; it gets the same text as an existing edge
    // that lies off the destination face.
    const std::vector<Refusal> refusals = {
        {"dimension 1", [&](CopyMapping3& k) { k.setEdgeMapFromProp(se, de, "auto", 1, false); },
         "Internal_error_accessing_mesh_fields", nullptr},
        {"edge off the destination", [&](CopyMapping3& k) { k.setEdgeMapFromProp(se, se, "auto", 2, false); },
         "Failed_to_copy_mesh", "Destination edge does not belong to destination face (edge map prop)"},
        {"edge off the source", [&](CopyMapping3& k) { k.setEdgeMapFromProp(de, de, "auto", 2, false); },
         "Failed_to_copy_mesh", "Source edge does not belong to source face (edg map prop)"},
        {"edge far out", [&](CopyMapping3& k) { k.setEdgeMapFromProp(se, 99, "auto", 2, false); },
         "Failed_to_copy_mesh", "Destination edge does not belong to destination face (edge map prop)"},
        {"vertex off the destination", [&](CopyMapping3& k) { k.setVertexMapFromProp({0}, {0}, 2); },
         "Failed_to_copy_mesh", "Destination vertex does not belong to destination face (point map prop)"},
        {"vertex off the source", [&](CopyMapping3& k) { k.setVertexMapFromProp({7}, {7}, 2); }, "Failed_to_copy_mesh",
         "Source vertex does not belong to source face (point map prop)"},
        {"lengths differ",
         [&](CopyMapping3& k) {
             k.setVertexMapFromProp({0, 2}, {7}, 2);
         },
         "Failed_to_copy_mesh", "Source and destination vertex mapping failed."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // Each refusal gets a fresh mapping, so that point pairs from an earlier call cannot
        // influence it.
        auto k = mapping(*cube, *cube, {4}, {5});
        expectFailure([&] { r.call(*k); }, r.key, r.detail ? r.detail : "");
    }
    // A negative entity index is refused like one beyond the count.
    for (int bad : {-1, 6}) {
        // The cube's faces are 0 to 5, so -1 and 6 are the nearest invalid indices on either side.
        // Each is tried once as the source and once as the destination.
        SCOPED_TRACE(bad);
        auto k = mapping(*cube, *cube, {bad}, {5});
        expectFailure([&] { k->setVertexMapFromProp({0}, {7}, 2); }, "Internal_error_accessing_mesh_fields");
        auto d = mapping(*cube, *cube, {4}, {bad});
        expectFailure([&] { d->setEdgeMapFromProp(se, de, "auto", 2, false); }, "Internal_error_accessing_mesh_fields");
    }
}

TEST(CopyMapping3UserPoints, PairsFixTheFirstReferencePoints) {
    // The square onto a rotated copy: one pair leaves the 4 symmetries that fix that corner,
    // two pairs along an edge the 2 orientations of the normal.
    const Part3Table t = parttest::cube();
    auto a = parttest::part(t);
    auto b = image(t, similarity3(DVec3(1, 1, 0), 0.8, 1.5, DVec3(0, 3, 1)));
    auto probe = mapping(*a, *b, {4}, {4}, false);
    const auto& fv = probe->getSrcAdj()(2, 0)[4];
    const int v0 = fv[0].first;
    int v1 = -1;
    // v0 has three edges on the cube, but only two of them lie in the face. The search accepts a
    // neighbour only if it is also among the face's vertices, so v0 and v1 bound an edge of the
    // square.
    for (const auto& [e, side] : probe->getSrcAdj()(0, 1)[static_cast<std::size_t>(v0)])
        for (const auto& [w, s2] : probe->getSrcAdj()(1, 0)[static_cast<std::size_t>(e)])
            if (w != v0 && std::any_of(fv.begin(), fv.end(), [&](const auto& x) { return x.first == w; })) v1 = w;
    ASSERT_GE(v1, 0);
    for (std::size_t pairs : {1u, 2u}) {
        SCOPED_TRACE(pairs);
        auto m = mapping(*a, *b, {4}, {4}, false);
        // Both meshes come from the same table, so equal vertex numbers denote a corner and its
        // image.
        qnvec::Vector<int> sv{v0}, dv{v0};
        if (pairs == 2) sv.push_back(v1), dv.push_back(v1);
        // The pairs have to be set before deduceMapping, which takes its first reference points
        // from them.
        m->setVertexMapFromProp(sv, dv, 2);
        TnVnCopyData data;
        m->deduceMapping(data, true, 2, noProgress);
        // Of the 16 similarities, a fixed corner leaves the identity and the mirror in its
        // diagonal, each with two normals: 4. A second corner on the same edge removes the
        // diagonal mirror and leaves 2.
        EXPECT_EQ(data.transfMatrs.size(), pairs == 1 ? 4u : 2u);
        for (const auto& vm : data.vtxMaps)
            for (std::size_t k = 0; k < sv.size(); ++k) EXPECT_EQ(vm[static_cast<std::size_t>(dv[k])], sv[k]);
    }
}

TEST(CopyMapping3UserPoints, TwoPairsOnACollinearDestinationGiveTheAuxiliaryPoints) {
    // The cap of a cylinder onto the cap of a rotated copy, both vertices paired: the auxiliary
    // points come from the pair's line and leave the 4 maps that keep both vertices.
    const Part3Table t = qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0);
    auto a = parttest::part(t);
    auto b = image(t, similarity3(DVec3(0, 1, 1), 0.5, 2.0, DVec3(1, 1, 1)));
    auto m = mapping(*a, *b, {3}, {3}, false);
    m->setVertexMapFromProp({2, 3}, {2, 3}, 2);
    TnVnCopyData data;
    m->deduceMapping(data, true, 2, noProgress);
    // With both vertices held, the cap can still be mirrored across their line within its plane,
    // and the normal can be kept or flipped: 2 * 2 maps.
    EXPECT_EQ(data.transfMatrs.size(), 4u);
    for (const auto& vm : data.vtxMaps) {
        EXPECT_EQ(vm[2], 2);
        EXPECT_EQ(vm[3], 3);
    }
    qnvec::Vector<DVec3> out;
    Array<double, 2> c;
    b->getVtxCoord(c);
    // Called directly on the destination, the two arcs 2 and 3 between the vertices give one point
    // each, on opposite sides of the line.
    m->addAuxPointsForPair(*b, c, m->getDstAdj(), {2, 3}, {2, 3}, 2, 3, out);
    EXPECT_EQ(out.size(), 2u);
}

// Three boxes of one part, apart from each other; each of sizes s.
Part3Table threeBoxes(const std::vector<DVec3>& size, const std::vector<DVec3>& at) {
    Part3Table t = qntavrel::makeBlock(at[0], at[0] + size[0]);
    // Merging appends, so the entities of box k follow those of the boxes before it and its faces
    // start at 6 k. size and at need equal lengths and at least one entry.
    for (std::size_t k = 1; k < at.size(); ++k) t = parttest::merge(t, qntavrel::makeBlock(at[k], at[k] + size[k]));
    return t;
}

TEST(CopyMapping3Multiple, TranslatedFacesUnderOneTransformation) {
    // The bottoms of three boxes onto the tops of three translated boxes in one part, listed in
    // another order: one transformation and per source position its destination position.
    const std::vector<DVec3> size = {{1, 1, 1}, {2, 1, 1}, {1, 3, 1}};
    Part3Table t = threeBoxes(size, {{0, 0, 0}, {3, 0, 0}, {7, 0, 0}});
    t = parttest::merge(t, threeBoxes(size, {{0, 0, 5}, {3, 0, 5}, {7, 0, 5}}));
    auto p = parttest::part(t);
    // Faces 6 k + 4 are the bottoms of box k, 6 k + 5 the tops.
    auto m = mapping(*p, *p, {4, 10, 16}, {29, 35, 23});
    m->mapMultipleEntities(2, noProgress);
    // The destinations 29, 35 and 23 are the tops of boxes 4, 5 and 3. Source 0, the bottom of box
    // 0, belongs to box 3 at position 2, source 1 to box 4 at position 0 and source 2 to box 5 at
    // position 1.
    EXPECT_EQ(m->getTgtMapSrc(), (qnvec::Vector<int>{2, 0, 1}));
    const Eigen::Matrix4d h = asEigen(m->getTransfMatr(), m->getTranslVect());
    Eigen::Matrix4d expected = Eigen::Matrix4d::Identity();
    // The bottoms lie at z = 0, the upper boxes start at z = 5 and are 1 high, so their tops lie
    // at 6.
    expected(2, 3) = 6;
    // Either the translation by 6 in z or a mirror in a horizontal plane maps bottoms onto tops.
    const Eigen::Vector4d probe(0.3, 0.4, 0, 1);
    // The probe lies in the plane of the bottoms, where translation and mirror agree. It is off
    // the axes, so a turn or a shift within the plane would show.
    EXPECT_NEAR((h * probe - expected * probe).norm(), 0.0, 1e-9);
    auto k = mapping(*p, *p, {4, 10}, {29});
    expectFailure([&] { k->mapMultipleEntities(2, noProgress); }, "Failed_to_copy_mesh",
                  "Number of source entities does not match number of destination entities.");
}

TEST(CopyMapping3Multiple, FinalTextsByDimension) {
    // Two opposite faces of a cube onto two adjacent ones, two parallel edges at distance 1 onto
    // two at distance sqrt 2: no one similarity fits both.
    auto cube = parttest::part(parttest::cube());
    auto m = mapping(*cube, *cube, {0, 1}, {0, 2});
    expectFailure([&] { m->mapMultipleEntities(2, noProgress); }, "Failed_to_copy_mesh",
                  "Source and destination faces are not compatible. Split a single multiple copy operation into "
                  "several operations.");
    Array<double, 2> cc;
    cube->getVtxCoord(cc);
    const auto& ev = m->getSrcAdj()(1, 0);
    // Edges along z through (x, y): find them by their ends.
    auto zEdge = [&](double x, double y) {
        // The coordinates of the cube are exactly 0 or 1, so they can be compared with ==. Both
        // ends must share x and y, which leaves only the edge running in z; -1 means there is
        // none.
        for (std::size_t e = 0; e < ev.size(); ++e) {
            const int a = ev[e][0].first, b = ev[e][1].first;
            if (cc(0, a) == x && cc(0, b) == x && cc(1, a) == y && cc(1, b) == y) return static_cast<int>(e);
        }
        return -1;
    };
    // Each edge has length 1 on both sides, which fixes the scale at 1; the distance 1 between the
    // sources can then not become sqrt 2.
    auto k = mapping(*cube, *cube, {zEdge(0, 0), zEdge(1, 0)}, {zEdge(0, 0), zEdge(1, 1)});
    expectFailure([&] { k->mapMultipleEntities(1, noProgress); }, "Failed_to_copy_mesh",
                  "Source and destination edges are not compatible. Split a single multiple copy operation into "
                  "several operations.");
    // A closed edge with one vertex as the source: no diameter to take a scale from.
    auto tube = parttest::part(parttest::seamTube());
    auto c = mapping(*tube, *tube, {0}, {1});
    expectFailure([&] { c->mapMultipleEntities(1, noProgress); }, "Internal_mesh_error",
                  "Scaling factor evaluation failed");
    // The same edges onto themselves fit.
    auto same = mapping(*cube, *cube, {zEdge(0, 0), zEdge(1, 0)}, {zEdge(1, 0), zEdge(0, 0)});
    same->mapMultipleEntities(1, noProgress);
    // Only the size is checked, because the assignment is not unique: the identity gives {1, 0},
    // while a mirror that exchanges the two edges gives {0, 1}.
    EXPECT_EQ(same->getTgtMapSrc().size(), 2u);
}

TEST(CopyMapping3Multiple, ArrayOfThreeDomainsKeepsTheMapsOfTheLastPair) {
    // Three equal boxes unevenly spaced (domains 0 to 2) and their images under the translation t
    // (domains 3 to 5), the images listed as 5, 3, 4.
    const DVec3 size(1, 1.5, 2), t(0.5, 5, 1);
    // The boxes are equal, but the steps 2.5 and 3.5 between them differ. Running through the row
    // in reverse would give 3.5 and 2.5, so just one assignment of sources to destinations fits.
    const std::vector<DVec3> at = {{0, 0, 0}, {2.5, 0, 0}, {6, 0, 0}};
    std::vector<DVec3> moved;
    for (const DVec3& a : at) moved.push_back(a + t);
    auto p = parttest::part(parttest::merge(threeBoxes({size, size, size}, at), threeBoxes({size, size, size}, moved)));
    const std::vector<int> dst = {5, 3, 4};
    auto m = mapping(*p, *p, {0, 1, 2}, dst);
    m->mapMultipleEntities(3, noProgress);
    Eigen::Matrix4d expected = Eigen::Matrix4d::Identity();
    expected.block<3, 1>(0, 3) = Eigen::Vector3d(t.x, t.y, t.z);
    EXPECT_LT((asEigen(m->getTransfMatr(), m->getTranslVect()) - expected).norm(), 1e-9);
    // Source domains 0, 1 and 2 go to 3, 4 and 5, which stand at positions 1, 2 and 0 of dst. The
    // entries are positions in that list, not domain numbers.
    ASSERT_EQ(m->getTgtMapSrc(), (qnvec::Vector<int>{1, 2, 0}));

    Array<double, 2> c;
    p->getVtxCoord(c);
    const auto& adj = m->getSrcAdj();
    auto preimage = [&](int v) {
        // u is the vertex whose translate lies on v. Vertices of the source boxes have no such u
        // and give -1.
        for (int u = 0; u < static_cast<int>(c.extent(1)); ++u)
            if ((DVec3(c(0, u), c(1, u), c(2, u)) + t - DVec3(c(0, v), c(1, v), c(2, v))).norm() < 1e-9) return u;
        return -1;
    };
    auto entities = [&](int d1, int d2, int e) {
        std::set<int> out;
        // Rows for domains are shifted by one, so domain e is read from row e + 1; faces, edges
        // and vertices use their own number.
        for (const auto& [x, s] : adj(d1, d2)[static_cast<std::size_t>(e) + (d1 == 3 ? 1 : 0)]) out.insert(x);
        return out;
    };
    // Every source domain's translated corners are the corners of its destination.
    for (int k = 0; k < 3; ++k) {
        std::set<int> preimages;
        // The position from tgtMapSrc first has to be looked up in dst to get the domain, whose
        // corners are then traced back to source corners.
        for (int v : entities(3, 0, dst[static_cast<std::size_t>(m->getTgtMapSrc()[k])])) preimages.insert(preimage(v));
        EXPECT_EQ(preimages, entities(3, 0, k)) << k;
    }
    // The vertex, edge and face maps are those of the pair placed last, source 1 onto domain 4;
    // the other destinations take theirs from the transformation and tgtMapSrc.
    const std::set<int> lastVertices = entities(3, 0, 4), lastEdges = entities(3, 1, 4), lastFaces = entities(3, 2, 1);
    const qnvec::Vector<int>& vm = m->getVtxMap();
    // Destination vertices of domains 3 and 5 must read -1 although they have partners. Code that
    // needs all pairs cannot rely on this map alone.
    for (int v = 0; v < static_cast<int>(vm.size()); ++v)
        EXPECT_EQ(vm[v], lastVertices.count(v) ? preimage(v) : -1) << v;
    const CopyMapping3::EdgeMap& em = m->getEdgMap();
    for (int e = 0; e < static_cast<int>(em.size()); ++e) {
        if (!lastEdges.count(e)) {
            EXPECT_TRUE(em[e].empty()) << e;
            continue;
        }
        // An entry for a matched edge holds the source edge and then its relative direction. A
        // translation keeps the direction, so the second value is 1 and, as checked below, start
        // goes to start and end to end.
        ASSERT_EQ(em[e].size(), 2u) << e;
        EXPECT_EQ(em[e][1], 1) << e;
        const auto& se = adj(1, 0)[static_cast<std::size_t>(em[e][0])];
        const auto& de = adj(1, 0)[static_cast<std::size_t>(e)];
        EXPECT_EQ(se[0].first, preimage(de[0].first)) << e;
        EXPECT_EQ(se[1].first, preimage(de[1].first)) << e;
    }
    const qnvec::Vector<int>& fm = m->getFacMap();
    for (int f = 0; f < static_cast<int>(fm.size()); ++f) {
        if (!lastFaces.count(f)) {
            EXPECT_EQ(fm[f], -1) << f;
            continue;
        }
        ASSERT_GE(fm[f], 0) << f;
        std::set<int> preimages;
        // fm[f] is the destination face of source face f, so its vertices moved back by t have to
        // be the vertices of f.
        for (int v : entities(2, 0, fm[f])) preimages.insert(preimage(v));
        EXPECT_EQ(preimages, entities(2, 0, f)) << f;
    }
}

} // namespace
