// Geom3Virtual's tangent-continuous components of edge loops with their turning angles, face
// normals at vertices, and the largest face angle along virtual edges, against closed forms
// and the real geometry.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include <omp.h>

#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "freshprocess.h"
#include "geom3real.h"
#include "gridbox.h"
#include "real/cubegrid.h"
#include "threadcount.h"
#include "virtualfixtures.h"

namespace {

using qngeom::Direction;
using qngeom::Forward;
using qngeom::Reverse;
using qnvec::DVec3;
using virtualtest::compositeFacesOver;
using virtualtest::edgeBetween;
using virtualtest::keyOf;
using virtualtest::TopoEditor;
using virtualtest::virtualOver;

constexpr double kPi = std::numbers::pi;
using Loop = std::vector<std::pair<int, Direction>>;

std::shared_ptr<Geom3Real> real3(const std::shared_ptr<qntavrel::Tavrel3Part>& p) { return p; }

qnvec::Vector<std::shared_ptr<EdgePolygon>> polygonsOf(const Geom3Virtual& g, const Loop& loop) {
    qnvec::Vector<std::shared_ptr<EdgePolygon>> out;
    for (const auto& [e, dir] : loop) out.push_back(g.getEdgePolygon(e, false));
    return out;
}

// The surface object of one face in z = 0 bounded by the triangle from (0, 0) to (2, 0) to its
// apex (1, tan 75 deg) and back: base corners turning by 105 degrees, the apex by 150. The
// side from (2, 0) to the apex is two collinear edges, so the loop of edges 0, 1, 2, 3 turns at
// its vertices 1 and 3 (apex) and at vertex 0.
std::shared_ptr<qntavrel::Tavrel3Part> apexTriangle() {
    qntavrel::Part3Table t;
    t.type = 2;
    const double h = std::tan(75.0 * kPi / 180.0);
    const std::vector<DVec3> points{DVec3(0, 0, 0), DVec3(2, 0, 0), DVec3(1.5, h / 2, 0), DVec3(1, h, 0)};
    qntavrel::Part3Table::Face face;
    face.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -1, 3, -1, 5);
    face.parBox = {0.0, 2.0, 0.0, h};
    for (int k = 0; k < 4; ++k) {
        qntavrel::Part3Table::Vertex v;
        v.point = points[static_cast<std::size_t>(k)];
        t.vertices.push_back(v);
        face.vertexParams.push_back({k, v.point.x, v.point.y});
        const DVec3 to = points[static_cast<std::size_t>((k + 1) % 4)];
        qntavrel::Part3Table::Edge e;
        e.start = k;
        e.end = (k + 1) % 4;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(v.point, to - v.point, 0.0, 1.0);
        e.t0 = 0.0;
        e.t1 = 1.0;
        t.edges.push_back(e);
        face.edges.push_back({k, 1});
    }
    t.faces.push_back(face);
    return parttest::part(t);
}

// --- Tangent-continuous components of a loop ---

TEST(VirtualTangentChains, ComponentsAnglesAndStartOfLoops) {
    std::vector<int> chain;
    const auto block = virtualOver(real3(virtualtest::longEdgeBlock(&chain)));
    const auto box = virtualOver(real3(virtualtest::unitBox()));
    const auto triangle = virtualOver(real3(apexTriangle()));
    const auto boxPart = virtualtest::unitBox();
    const auto& cube = boxPart->table();
    // The top face (z = 1, normal +z) counter-clockwise about its normal, through the corners
    // 4, 5, 7, 6.
    const int e45 = edgeBetween(cube, 4, 5), e57 = edgeBetween(cube, 5, 7), e67 = edgeBetween(cube, 6, 7),
              e46 = edgeBetween(cube, 4, 6);
    // The long edge (0, then chain[1] and chain[2]) bounds the bottom face z = 0.
    const int b0 = 0, bottom = 4;
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Virtual> g;
        int face;
        Loop loop;
        std::vector<int> vertices;
        double cosTol;
        std::vector<int> components;
        std::vector<double> angles;
        int startIx;
    };
    const double apex = kPi / 6;
    const std::vector<Case> cases = {
        {"collinear open chain", block, bottom, {{b0, Forward}, {chain[1], Forward}, {chain[2], Forward}},
         {}, 0.985, {1, 1, 1}, {}, -1},
        {"collinear open chain backwards", block, bottom, {{chain[2], Reverse}, {chain[1], Reverse}, {b0, Reverse}},
         {}, 0.985, {1, 1, 1}, {}, -1},
        {"square about its normal", box, 5, {{e45, Forward}, {e57, Forward}, {e67, Reverse}, {e46, Reverse}},
         {4, 5, 7, 6}, 0.985, {1, 2, 3, 4}, {kPi / 2, kPi / 2, kPi / 2, kPi / 2}, 0},
        {"square against its normal", box, 5, {{e46, Forward}, {e67, Forward}, {e57, Reverse}, {e45, Reverse}},
         {4, 6, 7, 5}, 0.985, {1, 2, 3, 4}, {3 * kPi / 2, 3 * kPi / 2, 3 * kPi / 2, 3 * kPi / 2}, 0},
        // Only the apex between positions 2 and 3 is sharper than cosTol: the run after it
        // continues the first one across the closing junction.
        {"one kink, about the normal", triangle, 0, {{0, Forward}, {1, Forward}, {2, Forward}, {3, Forward}},
         {0, 1, 2, 3}, -0.5, {1, 1, 1, 1}, {apex}, 3},
        {"one kink, against the normal", triangle, 0, {{3, Reverse}, {2, Reverse}, {1, Reverse}, {0, Reverse}},
         {0, 3, 2, 1}, -0.5, {1, 1, 1, 1}, {2 * kPi - apex}, 1},
        // Every corner of the triangle is a kink at a stricter tolerance.
        {"three kinks", triangle, 0, {{0, Forward}, {1, Forward}, {2, Forward}, {3, Forward}},
         {0, 1, 2, 3}, 0.985, {1, 2, 2, 3}, {75.0 * kPi / 180, apex, 75.0 * kPi / 180}, 0},
        // An open chain that runs back along the edge it came by.
        {"doubling back", block, bottom, {{chain[1], Forward}, {chain[1], Reverse}}, {}, 0.985, {1, 2}, {0.0}, -1},
        {"empty", box, 5, {}, {}, 0.985, {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> vertices = c.vertices;
        if (vertices.empty() && !c.loop.empty()) {
            // An open chain: the vertices at which each position is entered, then its end.
            Array<int, 2> ev;
            c.g->getEdgVtx(ev);
            for (const auto& [e, dir] : c.loop) vertices.push_back(ev(dir == Forward ? 0 : 1, e));
            const auto& [e, dir] = c.loop.back();
            vertices.push_back(ev(dir == Forward ? 1 : 0, e));
        }
        std::vector<int> components{99};
        std::vector<double> angles{99.0};
        int startIx = 99;
        const int n = c.g->getContinuousTangentEdgeCC(c.face, c.loop, vertices, polygonsOf(*c.g, c.loop), components,
                                                       angles, startIx, c.cosTol);
        EXPECT_EQ(components, c.components);
        EXPECT_EQ(n, c.components.empty() ? 0 : *std::max_element(c.components.begin(), c.components.end()));
        ASSERT_EQ(angles.size(), c.angles.size());
        for (std::size_t k = 0; k < angles.size(); ++k) EXPECT_NEAR(angles[k], c.angles[k], 1e-9) << k;
        EXPECT_EQ(startIx, c.startIx);
    }
}

// The set form orders the edges along the face's boundary and numbers the components from 0,
// leaving the entries the map holds already.
TEST(VirtualTangentChains, EdgeSetsGiveComponentPerEdge) {
    std::vector<int> chain;
    const auto block = virtualOver(real3(virtualtest::longEdgeBlock(&chain)));
    const auto box = virtualOver(real3(virtualtest::unitBox()));
    const auto triangle = virtualOver(real3(apexTriangle()));
    qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;

    block->getEdgePolygons(polygons);
    std::map<int, int> components;
    EXPECT_EQ(block->getContinuousTangentEdgeCC(4, {0, chain[1], chain[2]}, polygons, components, 0.985), 1);
    EXPECT_EQ(components, (std::map<int, int>{{0, 0}, {chain[1], 0}, {chain[2], 0}}));

    // The loops start at their smallest edge and run along the face: about the top face's
    // normal (+z) from edge 4-5 on, and about the bottom face's (-z) from edge 0-2 on.
    box->getEdgePolygons(polygons);
    const auto boxPart = virtualtest::unitBox();
    const auto& cube = boxPart->table();
    auto edge = [&](int a, int b) { return edgeBetween(cube, a, b); };
    const std::map<int, int> top{{edge(4, 5), 0}, {edge(5, 7), 1}, {edge(6, 7), 2}, {edge(4, 6), 3}};
    const std::map<int, int> bottom{{edge(0, 2), 0}, {edge(2, 3), 1}, {edge(1, 3), 2}, {edge(0, 1), 3}};
    for (const auto& [face, expected] : {std::pair{5, top}, std::pair{4, bottom}}) {
        SCOPED_TRACE(face);
        std::set<int> loop;
        for (const auto& [e, c] : expected) loop.insert(e);
        components.clear();
        EXPECT_EQ(box->getContinuousTangentEdgeCC(face, loop, polygons, components, 0.985), 4);
        EXPECT_EQ(components, expected);
        // An entry the map holds already stays.
        const int kept = *loop.begin();
        components = {{kept, 7}};
        box->getContinuousTangentEdgeCC(face, loop, polygons, components, 0.985);
        std::map<int, int> withKept = expected;
        withKept[kept] = 7;
        EXPECT_EQ(components, withKept);
    }

    triangle->getEdgePolygons(polygons);
    components.clear();
    EXPECT_EQ(triangle->getContinuousTangentEdgeCC(0, {0, 1, 2, 3}, polygons, components, -0.5), 1);
    EXPECT_EQ(components, (std::map<int, int>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));

    components.clear();
    EXPECT_EQ(box->getContinuousTangentEdgeCC(5, {}, polygons, components, 0.985), 0);
    EXPECT_TRUE(components.empty());
}

// The 4k edges around a composite side of gridBox(k) form four straight runs of k edges, with a
// quarter turn about the side's normal at each corner.
TEST(VirtualTangentChains, CompositeSideOfAGridBox) {
    parttest::init();
    for (int k : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "k " << k);
        const auto real = real3(virtualtest::gridBox(k));
        const std::vector<int> side = virtualtest::gridBoxSide(k, 2, true);
        const auto g = compositeFacesOver(real, side);
        const int face = side.front();
        ASSERT_TRUE(g->isVirtual(2, face) || k == 1);
        const auto adj = g->getDomAdj();
        std::set<int> boundary;
        for (const auto& [e, s] : adj->getAdjForDimPair(2, 1, qngeom::MergeVoids)[static_cast<std::size_t>(face)])
            boundary.insert(e);
        ASSERT_EQ(boundary.size(), static_cast<std::size_t>(4 * k));

        qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;
        g->getEdgePolygons(polygons);
        std::map<int, int> byEdge;
        EXPECT_EQ(g->getContinuousTangentEdgeCC(face, boundary, polygons, byEdge, 0.985), 4);
        std::map<int, int> sizes;
        for (const auto& [e, c] : byEdge) ++sizes[c];
        EXPECT_EQ(sizes, (std::map<int, int>{{0, k}, {1, k}, {2, k}, {3, k}}));

        // The loop counter-clockwise about +z (by the sign of its area), and then reversed.
        qngeom::EdgeChain loop;
        std::vector<int> vertices;
        ASSERT_TRUE(adj->getConsecutiveEdges(boundary, loop, vertices));
        Array<double, 2> xyz;
        g->getVtxCoord(xyz);
        double area = 0;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const int a = vertices[i], b = vertices[(i + 1) % vertices.size()];
            area += xyz(0, a) * xyz(1, b) - xyz(0, b) * xyz(1, a);
        }
        if (area < 0) qngeom::DomAdj::reverseOrdering(loop, vertices);
        for (double turn : {kPi / 2, 3 * kPi / 2}) {
            std::vector<int> components;
            std::vector<double> angles;
            int startIx = -1;
            EXPECT_EQ(g->getContinuousTangentEdgeCC(face, loop, vertices, polygonsOf(*g, loop), components, angles,
                                                    startIx, 0.985),
                      4);
            ASSERT_EQ(angles.size(), 4u);
            for (double a : angles) EXPECT_NEAR(a, turn, 1e-9);
            ASSERT_GE(startIx, 0);
            // A component starts at a corner of the side.
            const int corner = vertices[static_cast<std::size_t>(startIx)];
            EXPECT_TRUE((xyz(0, corner) == 0 || xyz(0, corner) == k) && (xyz(1, corner) == 0 || xyz(1, corner) == k));
            qngeom::DomAdj::reverseOrdering(loop, vertices);
        }
    }
}

// --- Face normals at vertices ---

TEST(VirtualTangentChains, FaceNormalAtAVertexOverTheRealFaces) {
    const auto real = real3(virtualtest::unitBox());
    const auto identity = virtualOver(real);
    // Faces 4 (z = 0) and 5 (z = 1) are not neighbours; their composite holds 5 reversed.
    const auto composite = compositeFacesOver(real, {4, 5}, {5});
    // Vertices 0 (on z = 0, kept) and 7 (on z = 1) merged into vertex 0.
    const auto merged = virtualOver(real, [](TopoEditor& t) { t.merge(0, {0, 7}); });
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Virtual> g;
        int face, vertex;
        DVec3 normal;
    };
    const std::vector<Case> cases = {
        {"plain face", identity, 5, 7, DVec3(0, 0, 1)},
        {"forward member", composite, 4, 0, DVec3(0, 0, -1)},
        {"reversed member", composite, 4, 6, DVec3(0, 0, -1)},
        {"merged vertex, first member on the face", merged, 4, 0, DVec3(0, 0, -1)},
        {"merged vertex, second member on the face", merged, 5, 0, DVec3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVec3 n;
        c.g->getFacNormalInVtx(c.face, c.vertex, n);
        EXPECT_NEAR((n - c.normal).norm(), 0.0, 1e-12);
    }
    // Over an identity topology the real answer, bit for bit.
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 8; ++v) {
            DVec3 a, b;
            if (!keyOf([&] { real->getFacNormalInVtx(f, v, a); }).empty()) continue;
            identity->getFacNormalInVtx(f, v, b);
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << f << " " << v;
        }
    std::string file;
    EXPECT_EQ(keyOf([&] {
                  DVec3 n;
                  identity->getFacNormalInVtx(5, 0, n);
              },
                    &file),
              "Internal_geometry_error");
    EXPECT_EQ(file, "geom3virtual");
    DVec3 n;
    EXPECT_EQ(keyOf([&] { identity->getFacNormalInVtx(6, 0, n); }), "Face_index_not_valid");
    EXPECT_EQ(keyOf([&] { identity->getFacNormalInVtx(-1, 0, n); }), "Face_index_not_valid");
    EXPECT_EQ(keyOf([&] { identity->getFacNormalInVtx(0, 8, n); }), "Vertex_index_is_not_valid");
}

// --- Face angles along virtual edges ---

// Every edge of g with its first two faces.
struct AngleInput {
    std::vector<int> edges, faces1, faces2;
};

AngleInput firstTwoFaces(const Geom3& g) {
    AngleInput in;
    const auto& edgFac = g.getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    for (int e = 0; e < g.getNumEdg(); ++e) {
        const auto& faces = edgFac[static_cast<std::size_t>(e)];
        if (faces.size() < 2) continue;
        in.edges.push_back(e);
        in.faces1.push_back(faces[0].first);
        in.faces2.push_back(faces[1].first);
    }
    return in;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
    return true;
}

TEST(VirtualTangentChains, FaceAnglesOverAnIdentityAreTheRealOnes) {
    parttest::init();
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        // Separate parts, so that neither call finds the other's memoised angles.
        const std::shared_ptr<Geom3Real> real = cubegrid::makePart(3), other = cubegrid::makePart(3);
        const auto g = virtualOver(real);
        const AngleInput in = firstTwoFaces(*g);
        ASSERT_GE(in.edges.size(), 16u);
        std::vector<double> ours, theirs;
        g->edgeMaxFaceAngle(in.edges, in.faces1, in.faces2, ours, flag);
        other->edgeMaxFaceAngle(in.edges, in.faces1, in.faces2, theirs, flag);
        EXPECT_TRUE(sameBits(ours, theirs));
        // Below the parallel threshold as well.
        const std::vector<int> e(in.edges.begin(), in.edges.begin() + 5), a(in.faces1.begin(), in.faces1.begin() + 5),
            b(in.faces2.begin(), in.faces2.begin() + 5);
        std::vector<double> few;
        virtualOver(cubegrid::makePart(3))->edgeMaxFaceAngle(e, a, b, few, flag);
        EXPECT_TRUE(sameBits(few, std::vector<double>(theirs.begin(), theirs.begin() + 5)));
    }
}

// A composite edge answers the largest angle of its real edges; a merged edge takes each face
// at the member that bounds it.
TEST(VirtualTangentChains, FaceAnglesAlongCompositeAndMergedEdges) {
    std::vector<int> chain;
    const auto block = real3(virtualtest::longEdgeBlock(&chain));
    const auto composite = virtualOver(block, [&](TopoEditor& t) {
        t.composite(1, {{0, 1}, {chain[1], 1}, {chain[2], 1}});
    });
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        // The long edge joins the sides y = 0 (face 2) and z = 0 (face 4).
        std::vector<double> ours, real;
        composite->edgeMaxFaceAngle({0}, {2}, {4}, ours, flag);
        virtualtest::longEdgeBlock()->edgeMaxFaceAngle({0, chain[1], chain[2]}, {2, 2, 2}, {4, 4, 4}, real, flag);
        ASSERT_EQ(ours.size(), 1u);
        EXPECT_EQ(ours[0], *std::max_element(real.begin(), real.end()));
        EXPECT_NEAR(ours[0], kPi / 2, 1e-9);
    }

    // Around the composite top of gridBox(2) every edge meets a side face at a right angle,
    // the composite answering through its member at that edge.
    const auto grid = compositeFacesOver(real3(virtualtest::gridBox(2)), virtualtest::gridBoxSide(2, 2, true));
    const int top = virtualtest::gridBoxSide(2, 2, true).front();
    AngleInput around;
    const auto gridAdj = grid->getDomAdj();
    const auto& gridEdgFac = gridAdj->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    for (const auto& [e, s] : gridAdj->getAdjForDimPair(2, 1, qngeom::MergeVoids)[static_cast<std::size_t>(top)])
        for (const auto& [f, v] : gridEdgFac[static_cast<std::size_t>(e)])
            if (f != top) {
                around.edges.push_back(e);
                around.faces1.push_back(top);
                around.faces2.push_back(f);
            }
    ASSERT_EQ(around.edges.size(), 8u);
    std::vector<double> rightAngles;
    grid->edgeMaxFaceAngle(around.edges, around.faces1, around.faces2, rightAngles, false);
    for (double a : rightAngles) EXPECT_NEAR(a, kPi / 2, 1e-9);

    // The box's edges along x at (y, z) = (0, 0) (faces 2, y = 0, and 4, z = 0) and (1, 1)
    // (faces 3, y = 1, and 5, z = 1) merged into one.
    const auto boxPart = virtualtest::unitBox();
    const auto& cube = boxPart->table();
    const int low = edgeBetween(cube, 0, 1), high = edgeBetween(cube, 6, 7);
    ASSERT_EQ(low, 0);
    const auto merged = virtualOver(real3(virtualtest::unitBox()), [&](TopoEditor& t) { t.merge(1, {low, high}); });
    struct Case {
        int face1, face2;
        double angle;
    };
    // The angle between the outward normals of the two faces.
    for (const Case& c : {Case{2, 3, kPi}, Case{2, 5, kPi / 2}, Case{4, 3, kPi / 2}, Case{5, 4, kPi},
                          Case{2, 4, kPi / 2}}) {
        SCOPED_TRACE(testing::Message() << "faces " << c.face1 << " " << c.face2);
        std::vector<double> angles;
        merged->edgeMaxFaceAngle({0}, {c.face1}, {c.face2}, angles, false);
        ASSERT_EQ(angles.size(), 1u);
        EXPECT_NEAR(angles[0], c.angle, 1e-9);
        // With the flag the real geometry compares each face's sense on its own member edge.
        const auto sideEdge = [&](int f) { return f == 2 || f == 4 ? low : high; };
        const auto& edgFac = boxPart->getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
        merged->edgeMaxFaceAngle({0}, {c.face1}, {c.face2}, angles, true);
        EXPECT_EQ(angles[0], boxPart->edgeMaxFaceAngleSingle(sideEdge(c.face1), c.face1, sideEdge(c.face2), c.face2,
                                                             true, Forward, edgFac));
    }
}

// In a team of `threads` (fixed for the process), the face angles of every edge equal those
// asked 15 at a time, each call on the caller alone; so do the first 15 and the first 16 entries,
// the second list taking the team.
void anglesAgreeOverThreads(int threads) {
    parttest::init();
    omp_set_num_threads(threads);
    ASSERT_EQ(AVAILABLETHREADS(), threads);
    auto edited = [&] {
        const auto real = real3(virtualtest::gridBox(3));
        return compositeFacesOver(real, virtualtest::gridBoxSide(3, 2, true));
    };
    const auto g = edited();
    const AngleInput in = firstTwoFaces(*g);
    ASSERT_GE(in.edges.size(), 32u);
    auto slice = [](const std::vector<int>& v, std::size_t b, std::size_t e) {
        return std::vector<int>(v.begin() + static_cast<std::ptrdiff_t>(b), v.begin() + static_cast<std::ptrdiff_t>(e));
    };
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        std::vector<double> serial, some;
        const auto fresh = edited();
        for (std::size_t b = 0; b < in.edges.size(); b += 15) {
            const std::size_t e = std::min(in.edges.size(), b + 15);
            fresh->edgeMaxFaceAngle(slice(in.edges, b, e), slice(in.faces1, b, e), slice(in.faces2, b, e), some, flag);
            serial.insert(serial.end(), some.begin(), some.end());
        }
        std::vector<double> all;
        edited()->edgeMaxFaceAngle(in.edges, in.faces1, in.faces2, all, flag);
        EXPECT_TRUE(sameBits(all, serial));
        for (std::size_t n : {15u, 16u}) {
            SCOPED_TRACE(n);
            edited()->edgeMaxFaceAngle(slice(in.edges, 0, n), slice(in.faces1, 0, n), slice(in.faces2, 0, n), some,
                                       flag);
            EXPECT_TRUE(sameBits(some, std::vector<double>(serial.begin(), serial.begin() + static_cast<std::ptrdiff_t>(n))));
        }
    }
}

TEST(VirtualTangentChains, FaceAnglesOfOneThread) { IN_FRESH_PROCESS(anglesAgreeOverThreads(1)); }
TEST(VirtualTangentChains, FaceAnglesOfFifteenThreads) { IN_FRESH_PROCESS(anglesAgreeOverThreads(15)); }

// A face that no real edge of a merged edge bounds fails at its index, on one thread and in a
// team; the call's own failure reaches its caller.
TEST(VirtualTangentChains, FailingEdgeReachesTheCaller) {
    const auto boxPart = virtualtest::unitBox();
    const auto& cube = boxPart->table();
    const int low = edgeBetween(cube, 0, 1), high = edgeBetween(cube, 6, 7);
    const auto merged = virtualOver(real3(virtualtest::unitBox()), [&](TopoEditor& t) { t.merge(1, {low, high}); });
    const AngleInput good = firstTwoFaces(*merged);
    for (std::size_t n : {3u, 40u}) {
        SCOPED_TRACE(n);
        AngleInput in;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = i % good.edges.size();
            in.edges.push_back(good.edges[k]);
            in.faces1.push_back(good.faces1[k]);
            in.faces2.push_back(good.faces2[k]);
        }
        // The merged edge (0) with faces 2 (y = 0) and 0 (x = 0), which neither member bounds.
        in.edges[n / 2] = 0;
        in.faces1[n / 2] = 2;
        in.faces2[n / 2] = 0;
        std::vector<double> angles;
        std::string file;
        EXPECT_EQ(keyOf([&] { merged->edgeMaxFaceAngle(in.edges, in.faces1, in.faces2, angles, false); }, &file),
                  "Internal_geometry_error");
        EXPECT_EQ(file, "geom3virtual");
    }
    // Edge 1 (x = 0, z = 0) bounds face 0 (x = 0) but not face 5 (z = 1), and it is alone in
    // its part.
    std::vector<double> angles;
    EXPECT_EQ(keyOf([&] { merged->edgeMaxFaceAngle({1}, {0}, {5}, angles, false); }), "Tavrel_assertion_failure");
}

TEST(VirtualTangentChains, FaceAngleIndicesAreChecked) {
    const auto g = virtualOver(real3(virtualtest::unitBox()));
    const int ne = g->getNumEdg(), nf = g->getNumFac();
    struct Case {
        std::vector<int> edges, faces1, faces2;
        const char* key;
        const char* param;
        int value;
    };
    const std::vector<Case> cases = {
        {{0, 1}, {2}, {4, 4}, "Input_vectors_must_have_the_same_length", nullptr, 0},
        {{0}, {2}, {4, 4}, "Input_vectors_must_have_the_same_length", nullptr, 0},
        {{0, -1}, {2, 2}, {4, 4}, "Edge_index_not_valid", "Edge", 0},
        {{0, ne}, {2, 2}, {4, 4}, "Edge_index_not_valid", "Edge", ne + 1},
        {{0, 0}, {2, -3}, {4, 4}, "Face_index_not_valid", "Face", -2},
        {{0, 0}, {2, 2}, {4, nf}, "Face_index_not_valid", "Face", nf + 1},
        // The faces do not bound the edge, but the index check of the next entry comes first.
        {{0, 0}, {0, 2}, {1, nf}, "Face_index_not_valid", "Face", nf + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.value);
        std::vector<double> angles{7.0};
        try {
            g->edgeMaxFaceAngle(c.edges, c.faces1, c.faces2, angles, false);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), c.key);
            EXPECT_EQ(e.getFile(0), "geom3virtual");
            if (c.param) {
                ASSERT_EQ(e.nParams(0), 1);
                EXPECT_EQ(e.getParamFirst(0, 0), c.param);
                EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.value));
            }
        }
        EXPECT_EQ(angles, std::vector<double>{7.0});
    }
    std::vector<double> angles{7.0};
    g->edgeMaxFaceAngle({}, {}, {}, angles, true);
    EXPECT_TRUE(angles.empty());
}

} // namespace
