// Tests of the general fuse over Open CASCADE: the cells of overlapping blocks as domains with
// the volumes of the closed forms, and a history checked against a geometric brute force.
#include "occtbooleans.h"

#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <GProp_GProps.hxx>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "prop.h"
#include "real/parttables.h"
#include "transform.h"

namespace {

using namespace parttest;
using qntavrel::occt::BooleanResult;
using qntavrel::occt::generalFuse;
using qntavrel::occt::tableToShape;

double volume(const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(s, props);
    return props.Mass();
}

TEST(OcctBooleans, BoxThroughBoxGivesThreeCells) {
    const Part3Table a = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2));
    const Part3Table b = qntavrel::makeBlock(DVec3(1, 0.5, 0.5), DVec3(3, 1.5, 1.5));
    BooleanResult r;
    try {
        r = generalFuse({&a, &b}, 1e-9, 3.0);
    } catch (const qnbase::Exception& e) {
        FAIL() << e.toString();
    }
    EXPECT_EQ(r.table.type, 3);
    EXPECT_EQ(r.table.numDomains, 3);
    EXPECT_EQ(r.table.numVoids, 0);
    EXPECT_DOUBLE_EQ(r.absRepairTol, 3e-9);
    // The cells converted again: volumes 7 (a only), 1 (both) and 1 (b only).
    const qntavrel::occt::TableShape s = tableToShape(r.table, 3.0);
    std::vector<double> volumes;
    for (const TopoDS_Solid& solid : s.solids) volumes.push_back(volume(solid));
    std::sort(volumes.begin(), volumes.end());
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_NEAR(volumes[0], 1.0, 1e-9);
    EXPECT_NEAR(volumes[1], 1.0, 1e-9);
    EXPECT_NEAR(volumes[2], 7.0, 1e-9);
    // Domains numbered by first origin: a's cells first.
    ASSERT_EQ(r.history.size(), 2u);
    EXPECT_EQ(r.history[0][3].size(), 1u);
    std::set<int> ofA, ofB;
    for (const auto& [d, sign] : r.history[0][3][0]) ofA.insert(d);
    for (const auto& [d, sign] : r.history[1][3][0]) ofB.insert(d);
    EXPECT_EQ(ofA.size(), 2u);
    EXPECT_EQ(ofB.size(), 2u);
    EXPECT_EQ(*ofA.begin(), 1);
    EXPECT_EQ(ofA.count(*ofB.begin()) + ofA.count(*ofB.rbegin()), 1u);
    // b's faces along x and four of its edges split at a's face x = 2, which loses the
    // cross-section: 17 faces, 32 edges (4 new on x = 2), 20 vertices (4 new).
    EXPECT_EQ(r.table.faces.size(), 17u);
    EXPECT_EQ(r.table.edges.size(), 32u);
    EXPECT_EQ(r.table.vertices.size(), 20u);
    // Entities of a come first, in a's order: its unchanged vertices keep their numbers.
    for (std::size_t v = 0; v < 8; ++v) EXPECT_EQ(r.history[0][0][v], (std::vector<std::pair<int, int>>{{static_cast<int>(v), 1}}));

    // History against brute force: the middle of each result face lies on exactly the input
    // faces whose history names it, with sign +1 (no face turns); every input face is mapped.
    const Part3Table* inputs[2] = {&a, &b};
    for (std::size_t f = 0; f < r.table.faces.size(); ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        const Part3Table::Face& row = r.table.faces[f];
        DVec3 p;
        row.surface->surfEval0(qnvec::DVec2((row.parBox[0] + row.parBox[1]) / 2, (row.parBox[2] + row.parBox[3]) / 2), p);
        std::set<std::pair<int, int>> on, named;
        for (int i = 0; i < 2; ++i)
            for (std::size_t g = 0; g < inputs[i]->faces.size(); ++g) {
                const Part3Table::Face& q = inputs[i]->faces[g];
                DVec3 lo, hi;
                // Input faces are axis-parallel rectangles: on one when in its plane and box.
                qnvec::DVec2 uv0(q.parBox[0], q.parBox[2]), uv1(q.parBox[1], q.parBox[3]);
                q.surface->surfEval0(uv0, lo);
                q.surface->surfEval0(uv1, hi);
                const double c[3] = {p.x, p.y, p.z}, l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
                bool inside = true;
                for (int k = 0; k < 3; ++k)
                    inside = inside && c[k] >= std::min(l[k], h[k]) - 1e-9 && c[k] <= std::max(l[k], h[k]) + 1e-9;
                if (inside) on.emplace(i, static_cast<int>(g));
                for (const auto& [image, sign] : r.history[static_cast<std::size_t>(i)][2][g])
                    if (image == static_cast<int>(f)) {
                        named.emplace(i, static_cast<int>(g));
                        EXPECT_EQ(sign, 1);
                    }
            }
        EXPECT_EQ(on, named);
    }
    for (int i = 0; i < 2; ++i)
        for (std::size_t g = 0; g < inputs[i]->faces.size(); ++g) EXPECT_FALSE(r.history[static_cast<std::size_t>(i)][2][g].empty());
}

// Two blocks sharing a face: two domains, one interior face that both input faces map to, with
// opposite signs; the shared edges and vertices merge.
TEST(OcctBooleans, BlocksSharingAFaceShareOneInteriorFace) {
    const Part3Table a = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1));
    const Part3Table b = qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1));
    BooleanResult r;
    try {
        r = generalFuse({&a, &b}, 1e-9, 2.0);
    } catch (const qnbase::Exception& e) {
        FAIL() << e.toString();
    }
    EXPECT_EQ(r.table.numDomains, 2);
    EXPECT_EQ(r.table.faces.size(), 11u);
    EXPECT_EQ(r.table.edges.size(), 20u);
    EXPECT_EQ(r.table.vertices.size(), 12u);
    // a's face x = 1 is face 1, b's face x = 1 (its lower x side) face 0.
    ASSERT_EQ(r.history[0][2][1].size(), 1u);
    ASSERT_EQ(r.history[1][2][0].size(), 1u);
    const int shared = r.history[0][2][1][0].first;
    EXPECT_EQ(r.history[1][2][0][0].first, shared);
    EXPECT_EQ(r.history[0][2][1][0].second, -r.history[1][2][0][0].second);
    const Part3Table::Face& f = r.table.faces[static_cast<std::size_t>(shared)];
    EXPECT_EQ(std::set<int>({f.up, f.down}), std::set<int>({1, 2}));
    int interior = 0;
    for (const Part3Table::Face& g : r.table.faces) interior += g.up > 0 && g.down > 0;
    EXPECT_EQ(interior, 1);
    const qntavrel::occt::TableShape s = tableToShape(r.table, 2.0);
    for (const TopoDS_Solid& solid : s.solids) EXPECT_NEAR(volume(solid), 1.0, 1e-9);
}

// A cylinder through a block: four cells (the block outside the cylinder, their common part and
// the cylinder's ends above and below), new circles where the side meets the block.
TEST(OcctBooleans, CylinderThroughBlock) {
    const Part3Table a = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1));
    const Part3Table b = qntavrel::makeCylinder(DVec3(0.5, 0.5, -1), DVec3(0, 0, 1), 0.25, 3.0);
    BooleanResult r;
    try {
        r = generalFuse({&a, &b}, 1e-9, 2.0);
    } catch (const qnbase::Exception& e) {
        FAIL() << e.toString();
    }
    EXPECT_EQ(r.table.numDomains, 4);
    const qntavrel::occt::TableShape s = tableToShape(r.table, 2.0);
    std::vector<double> volumes;
    for (const TopoDS_Solid& solid : s.solids) volumes.push_back(volume(solid));
    std::sort(volumes.begin(), volumes.end());
    const double disc = M_PI / 16;
    ASSERT_EQ(volumes.size(), 4u);
    EXPECT_NEAR(volumes[0], disc, 1e-6);
    EXPECT_NEAR(volumes[1], disc, 1e-6);
    EXPECT_NEAR(volumes[2], disc, 1e-6);
    EXPECT_NEAR(volumes[3], 1 - disc, 1e-6);
    for (int i = 0; i < 2; ++i)
        for (const auto& images : r.history[static_cast<std::size_t>(i)][2]) EXPECT_FALSE(images.empty());
}

// Two runs give equal tables.
TEST(OcctBooleans, RunsAreRepeatable) {
    const Part3Table a = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2));
    const Part3Table b = qntavrel::makeSphere(DVec3(2, 2, 2), 1.0);
    const BooleanResult r1 = generalFuse({&a, &b}, 1e-9, 4.0), r2 = generalFuse({&a, &b}, 1e-9, 4.0);
    ASSERT_EQ(r1.table.faces.size(), r2.table.faces.size());
    ASSERT_EQ(r1.table.edges.size(), r2.table.edges.size());
    ASSERT_EQ(r1.table.vertices.size(), r2.table.vertices.size());
    for (std::size_t v = 0; v < r1.table.vertices.size(); ++v)
        EXPECT_EQ((r1.table.vertices[v].point - r2.table.vertices[v].point).norm(), 0.0);
    for (std::size_t f = 0; f < r1.table.faces.size(); ++f) {
        EXPECT_EQ(r1.table.faces[f].edges, r2.table.faces[f].edges);
        EXPECT_EQ(r1.table.faces[f].parBox, r2.table.faces[f].parBox);
    }
    EXPECT_EQ(r1.history, r2.history);
}

// Four threads fusing separate inputs get the serial results.
TEST(OcctBooleans, ThreadsGetTheSerialResults) {
    std::vector<std::array<Part3Table, 2>> inputs;
    for (int k = 0; k < 4; ++k)
        inputs.push_back({qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2)),
                          qntavrel::makeBlock(DVec3(1, 0.5 + 0.1 * k, 0.5), DVec3(3, 1.5, 1.5 + 0.1 * k))});
    std::vector<BooleanResult> serial, parallel(4);
    for (auto& in : inputs) serial.push_back(generalFuse({&in[0], &in[1]}, 1e-9, 3.0));
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < 4; ++k)
        threads.emplace_back([&, k] { parallel[k] = generalFuse({&inputs[k][0], &inputs[k][1]}, 1e-9, 3.0); });
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(parallel[k].table.faces.size(), serial[k].table.faces.size());
        for (std::size_t v = 0; v < serial[k].table.vertices.size(); ++v)
            EXPECT_EQ((parallel[k].table.vertices[v].point - serial[k].table.vertices[v].point).norm(), 0.0);
        for (std::size_t f = 0; f < serial[k].table.faces.size(); ++f)
            EXPECT_EQ(parallel[k].table.faces[f].edges, serial[k].table.faces[f].edges);
        EXPECT_EQ(parallel[k].history, serial[k].history);
    }
}

// Blocks overlapping along x with common bottom, top, front and back planes: the pieces of those
// faces over the common part are images of both inputs and get new planes of the first input's
// frame over their extent, the shared edges new lines of the first input's; every box, interval
// and vertex parameter comes from projection onto them and lies within their bounds. The first
// block is stretched along x, so that its planes there have a u direction of length 2 (a
// bilinear spline in Open CASCADE) and their parameters differ from any Open CASCADE plane's.
TEST(OcctBooleans, MergedImagesGetManifoldsOfTheFirstInputsClass) {
    qntavrel::Tavrel3Part stretched(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 2)));
    {
        Array<double, 2> m(3, 3), shift(3, 1);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m(i, j) = i == j ? (i == 0 ? 2.0 : 1.0) : 0.0;
            shift(i, 0) = 0.0;
        }
        qnbase::Prop in, out;
        stretched.transform(qngeom::Transform(m, shift, false), in, out);
    }
    const Part3Table a = stretched.table();
    const Part3Table b = qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(3, 2, 2));
    BooleanResult r;
    try {
        r = generalFuse({&a, &b}, 1e-9, 3.0);
    } catch (const qnbase::Exception& e) {
        FAIL() << e.toString();
    }
    EXPECT_EQ(r.table.numDomains, 3);
    try {
        qntavrel::Tavrel3Part(r.table).checkValidity();
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
    // The result faces that both inputs name.
    std::map<int, std::vector<int>> namedBy[2];
    for (int i = 0; i < 2; ++i)
        for (std::size_t g = 0; g < 6; ++g)
            for (const auto& [image, sign] : r.history[static_cast<std::size_t>(i)][2][g]) namedBy[i][image].push_back(static_cast<int>(g));
    int merged = 0;
    for (std::size_t f = 0; f < r.table.faces.size(); ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        const Part3Table::Face& row = r.table.faces[f];
        const GeomSurf& s = *row.surface;
        EXPECT_GE(row.parBox[0], s.getParMin(0) - 1e-12);
        EXPECT_LE(row.parBox[1], s.getParMax(0) + 1e-12);
        EXPECT_GE(row.parBox[2], s.getParMin(1) - 1e-12);
        EXPECT_LE(row.parBox[3], s.getParMax(1) + 1e-12);
        const auto inA = namedBy[0].find(static_cast<int>(f)), inB = namedBy[1].find(static_cast<int>(f));
        if (inA == namedBy[0].end() || inB == namedBy[1].end()) continue;
        ++merged;
        const Part3Table::Face& from = a.faces[static_cast<std::size_t>(inA->second.front())];
        EXPECT_NE(row.surface, from.surface);
        qnvec::Vector<double> was, now;
        dynamic_cast<const qntavrel::TavrelPlane&>(*from.surface).getDefiningNumbers(was);
        dynamic_cast<const qntavrel::TavrelPlane&>(s).getDefiningNumbers(now);
        for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(now[i], was[i]) << i;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(row.parBox[i], now[9 + i], 1e-12) << i;
        // The common part spans x in [1, 2] and the full 2 along y or z.
        const double du = DVec3(now[3], now[4], now[5]).norm(), dv = DVec3(now[6], now[7], now[8]).norm();
        EXPECT_NEAR((row.parBox[1] - row.parBox[0]) * du * (row.parBox[3] - row.parBox[2]) * dv, 2.0, 1e-9);
    }
    EXPECT_EQ(merged, 4);
    for (std::size_t e = 0; e < r.table.edges.size(); ++e) {
        SCOPED_TRACE("edge " + std::to_string(e));
        const Part3Table::Edge& row = r.table.edges[e];
        EXPECT_GE(row.t0, row.curve->getParMin(0) - 1e-12);
        EXPECT_LE(row.t1, row.curve->getParMax(0) + 1e-12);
    }
}

// Coaxial cylinders of one radius overlapping along their axis: the half side faces over the
// common height are merged into new cylinders of the first input's frame over that height, their
// angle boxes joined across the period ([pi, 2 pi] for the second half, its vertices at 2 pi).
// Two equal spheres: boxes and pole parameters by projection equal the first sphere's.
TEST(OcctBooleans, MergedCurvedFacesFollowTheSeamAndPoleRules) {
    const Part3Table a = qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0);
    const Part3Table b = qntavrel::makeCylinder(DVec3(0, 0, 1), DVec3(0, 0, 1), 1.0, 2.0);
    BooleanResult r;
    try {
        r = generalFuse({&a, &b}, 1e-9, 3.0);
    } catch (const qnbase::Exception& e) {
        FAIL() << e.toString();
    }
    try {
        qntavrel::Tavrel3Part(r.table).checkValidity();
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
    std::set<int> ofB;
    for (const auto& images : r.history[1][2])
        for (const auto& [image, sign] : images) ofB.insert(image);
    std::vector<std::array<double, 4>> boxes;
    for (std::size_t g = 0; g < 2; ++g)
        for (const auto& [image, sign] : r.history[0][2][g]) {
            if (!ofB.count(image)) continue;
            const Part3Table::Face& row = r.table.faces[static_cast<std::size_t>(image)];
            SCOPED_TRACE("face " + std::to_string(image));
            ASSERT_NE(dynamic_cast<const qntavrel::TavrelCylinder*>(row.surface.get()), nullptr);
            EXPECT_NE(row.surface, a.faces[g].surface);
            EXPECT_NEAR(row.surface->getParMin(1), 1.0, 1e-9);
            EXPECT_NEAR(row.surface->getParMax(1), 2.0, 1e-9);
            boxes.push_back(row.parBox);
        }
    ASSERT_EQ(boxes.size(), 2u);
    std::sort(boxes.begin(), boxes.end());
    // Two equal spheres: every face merged onto the first's sphere (kept: its class has no bounds
    // to widen), the poles at the middle of their collapsed sides.
    const Part3Table c = qntavrel::makeSphere(DVec3(0, 0, 0), 1.0), d = qntavrel::makeSphere(DVec3(0, 0, 0), 1.0);
    BooleanResult spheres;
    try {
        spheres = generalFuse({&c, &d}, 1e-9, 1.0);
        qntavrel::Tavrel3Part(spheres.table).checkValidity();
    } catch (const qnbase::Exception& e) {
        FAIL() << e.toString();
    }
    ASSERT_EQ(spheres.table.faces.size(), 8u);
    for (std::size_t f = 0; f < 8; ++f) {
        SCOPED_TRACE("sphere face " + std::to_string(f));
        const Part3Table::Face& row = spheres.table.faces[f];
        EXPECT_EQ(row.surface, c.faces[f].surface);
        for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(row.parBox[j], c.faces[f].parBox[j], 1e-9) << j;
        for (const Part3Table::VertexParam& p : row.vertexParams) {
            const auto q = std::find_if(c.faces[f].vertexParams.begin(), c.faces[f].vertexParams.end(),
                                        [&](const Part3Table::VertexParam& r) { return r.vertex == p.vertex; });
            ASSERT_NE(q, c.faces[f].vertexParams.end());
            EXPECT_NEAR(p.u, q->u, 1e-9);
            EXPECT_NEAR(p.v, q->v, 1e-9);
        }
    }
    const std::array<double, 4> expected[2] = {{0, M_PI, 1, 2}, {M_PI, 2 * M_PI, 1, 2}};
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(boxes[i][j], expected[i][j], 1e-9) << i << " " << j;
}

// Face f of t alone, with its edges and vertices renumbered, as a surface object.
Part3Table onlyFace(const Part3Table& t, std::size_t f) {
    Part3Table out;
    out.type = 2;
    out.gtol = t.gtol;
    std::map<int, int> vertices, edges;
    Part3Table::Face face = t.faces[f];
    face.up = face.down = 0;
    for (auto& [e, value] : face.edges) {
        Part3Table::Edge edge = t.edges[static_cast<std::size_t>(e)];
        for (int* v : {&edge.start, &edge.end}) {
            const auto [it, fresh] = vertices.emplace(*v, static_cast<int>(out.vertices.size()));
            if (fresh) out.vertices.push_back(t.vertices[static_cast<std::size_t>(*v)]);
            *v = it->second;
        }
        edges[e] = static_cast<int>(out.edges.size());
        out.edges.push_back(edge);
        e = edges[e];
    }
    for (auto& p : face.vertexParams) p.vertex = vertices.at(p.vertex);
    out.faces.push_back(face);
    return out;
}

// Finite voids are the closed cells of the result's faces that lie in no result solid, numbered
// by their lowest face; their faces take the void's label on the side towards it. The volumes
// of the domains (converted again) and of each void (the shell of its faces) against the closed
// forms.
TEST(OcctBooleans, FiniteVoidsAreTheCellsInNoSolid) {
    auto block = [](double x0, double y0, double z0, double x1, double y1, double z1) {
        return qntavrel::makeBlock(DVec3(x0, y0, z0), DVec3(x1, y1, z1));
    };
    struct Case {
        const char* name;
        std::vector<Part3Table> inputs;
        std::vector<double> domains;  // volumes, ascending
        std::vector<double> voids;    // volumes, by void number
    };
    const Case cases[] = {
        {"six slabs around a cavity",
         {block(0, 0, 0, 3, 3, 1), block(0, 0, 2, 3, 3, 3), block(0, 0, 1, 3, 1, 2), block(0, 2, 1, 3, 3, 2),
          block(0, 1, 1, 1, 2, 2), block(2, 1, 1, 3, 2, 2)},
         {1, 1, 3, 3, 9, 9},
         {1}},
        {"a box with a cavity, a box beside it", {blockWithVoid(), block(4, 0, 0, 5, 1, 1)}, {1, 26}, {1}},
        {"a box and a planar face across it",
         {block(0, 0, 0, 1, 1, 1), onlyFace(qntavrel::makeBlock(DVec3(-1, -1, 0.5), DVec3(2, 2, 1.5), 2), 4)},
         {0.5, 0.5},
         {}},
        {"nested cells facing one void", {blockWithVoid(), block(1.25, 1.25, 1.25, 1.75, 1.75, 1.75)}, {0.125, 26}, {0.875}},
        {"a box with a cavity beside six slabs around another",
         {blockWithVoid(), block(4, 0, 0, 7, 3, 1), block(4, 0, 2, 7, 3, 3), block(4, 0, 1, 7, 1, 2),
          block(4, 2, 1, 7, 3, 2), block(4, 1, 1, 5, 2, 2), block(6, 1, 1, 7, 2, 2)},
         {1, 1, 3, 3, 9, 9, 26},
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const Part3Table*> in;
        for (const Part3Table& t : c.inputs) in.push_back(&t);
        BooleanResult r;
        try {
            r = generalFuse(in, 1e-9, 3.0);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
            continue;
        }
        ASSERT_EQ(r.table.numDomains, static_cast<int>(c.domains.size()));
        ASSERT_EQ(r.table.numVoids, static_cast<int>(c.voids.size()));
        const qntavrel::occt::TableShape s = tableToShape(r.table, 3.0);
        std::vector<double> volumes;
        for (const TopoDS_Solid& solid : s.solids) volumes.push_back(volume(solid));
        ASSERT_EQ(volumes.size(), c.domains.size());
        std::sort(volumes.begin(), volumes.end());
        for (std::size_t d = 0; d < volumes.size(); ++d) EXPECT_NEAR(volumes[d], c.domains[d], 1e-9) << d;
        for (std::size_t k = 0; k < c.voids.size(); ++k) {
            const int label = -static_cast<int>(k) - 1;
            TopoDS_Shell shell;
            BRep_Builder b;
            b.MakeShell(shell);
            std::size_t lowest = r.table.faces.size();
            for (std::size_t f = 0; f < r.table.faces.size(); ++f) {
                const Part3Table::Face& row = r.table.faces[f];
                if (row.up != label && row.down != label) continue;
                lowest = std::min(lowest, f);
                EXPECT_NE(row.up, row.down);
                // Normals out of the void: the up normal where the void is below.
                const bool upNormal = (row.sense * s.normalSign[f] > 0) == (row.down == label);
                b.Add(shell, upNormal ? s.faces[f] : TopoDS::Face(s.faces[f].Reversed()));
            }
            EXPECT_NEAR(volume(shell), c.voids[k], 1e-9) << "void " << label;
            // Numbered by the lowest face: void k's lowest face below void k + 1's.
            if (k > 0) {
                std::size_t before = r.table.faces.size();
                for (std::size_t f = 0; f < r.table.faces.size(); ++f)
                    if (r.table.faces[f].up == label + 1 || r.table.faces[f].down == label + 1) before = std::min(before, f);
                EXPECT_LT(before, lowest);
            }
        }
        try {
            qntavrel::Tavrel3Part(r.table).checkValidity();
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
        }
    }
}

TEST(OcctBooleans, NoInputsGiveAnEmptyTable) {
    const BooleanResult r = generalFuse({}, 1e-9, 1.0);
    EXPECT_TRUE(r.table.faces.empty());
    EXPECT_EQ(r.table.numDomains, 0);
    EXPECT_TRUE(r.history.empty());
    EXPECT_EQ(r.absRepairTol, 0.0);
}

}  // namespace
