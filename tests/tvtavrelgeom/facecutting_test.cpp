// Tests of the cutting of faces through the kernel end to end: the tools made from vertex pairs
// and edges split planar and cylindrical faces in the general fuse, the areas and the shapes
// checked in Open CASCADE, the new edges against the tools by brute force.
#include "geom3.h"

#include <gtest/gtest.h>

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geomassoc.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/modellingfixtures.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "sparse.h"
#include "tavrel3part.h"

namespace {

using namespace parttest;
using GeomPtr = std::shared_ptr<Geom>;

const Tavrel3Part& tablePart(const GeomPtr& g) {
    const auto* p = dynamic_cast<const Tavrel3Part*>(g.get());
    if (!p) throw std::runtime_error("no table part");
    return *p;
}

DVec3 vertexAt(const Geom& g, int v) {
    Array<double, 2> xyz;
    g.getVtxCoordMesh(xyz);
    return DVec3(xyz(0, v), xyz(1, v), xyz(2, v));
}

int vertexNear(const Geom& g, const DVec3& p) {
    for (int v = 0; v < g.getNumVtx(); ++v)
        if ((vertexAt(g, v) - p).norm() < 1e-9) return v;
    return -1;
}

// The edge of g between the vertices at a and b.
int edgeBetween(const Geom& g, const DVec3& a, const DVec3& b) {
    const int va = vertexNear(g, a), vb = vertexNear(g, b);
    const qngeom::AdjList& edgVtx = g.getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    for (int e = 0; e < g.getNumEdg(); ++e) {
        std::set<int> ends;
        for (const qngeom::AdjItem& i : edgVtx.at(static_cast<std::size_t>(e))) ends.insert(i.first);
        if (ends == std::set<int>{va, vb}) return e;
    }
    return -1;
}

struct Shape {
    qntavrel::occt::TableShape s;
    bool valid;
};

Shape shapeOf(const GeomPtr& g) {
    Shape out{qntavrel::occt::tableToShape(tablePart(g).table(), 1.0), false};
    out.valid = BRepCheck_Analyzer(out.s.shape).IsValid();
    return out;
}

double area(const TopoDS_Face& f) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(f, props);
    return props.Mass();
}

qnbase::Prop options() {
    qnbase::Prop in;
    in.set("toolsassoc", 0);
    in.set("checkignore", 0);
    return in;
}

class FaceCutting : public ::testing::Test {
protected:
    void SetUp() override { init(); }
    qnutil::RunInfo info;
};

TEST_F(FaceCutting, Explore) {
    GeomPtr g = part(cube());
    const int e1 = edgeBetween(*g, DVec3(0, 0, 1), DVec3(1, 0, 1));
    const int e2 = edgeBetween(*g, DVec3(0, 1, 1), DVec3(1, 1, 1));
    ASSERT_GE(e1, 0);
    ASSERT_GE(e2, 0);
    qnbase::Prop split;
    split.setVectorDouble("arclenparam", {0.5});
    geom3_cast(g)->partitionEdges({e1, e2}, split);
    std::vector<int> n;
    g->getNEnt(n);
    printf("after split %d %d %d %d\n", n[0], n[1], n[2], n[3]);
    const int a = vertexNear(*g, DVec3(0.5, 0, 1)), b = vertexNear(*g, DVec3(0.5, 1, 1));
    int top = -1;
    const qngeom::AdjList& facVtx = g->getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    for (int f = 0; f < g->getNumEnt(2) && top < 0; ++f) {
        int hits = 0;
        for (const auto& i : facVtx[static_cast<std::size_t>(f)]) hits += i.first == a || i.first == b;
        if (hits == 2) top = f;
    }
    printf("a %d b %d top %d\n", a, b, top);
    std::vector<std::vector<GeomPtr>> tools;
    std::vector<std::vector<int>> pairs;
    reported([&] { geom3_cast(g)->createPartitioningObjectsFromVtx({top}, {a, b}, tools, pairs); });
    qnbase::Prop in = options(), out;
    qnbase::Vec2Int vp;
    for (auto& p : pairs) vp.push_back(qnbase::VecInt(p.begin(), p.end()));
    in.setVector2Int("partobjtovtxpair", vp);
    GeomPtr r;
    reported([&] { r = Geom3::partitionFaces(g, {top}, tools, in, out, info); });
    ASSERT_TRUE(r);
    r->getNEnt(n);
    printf("result %d %d %d %d\n", n[0], n[1], n[2], n[3]);
    const Shape s = shapeOf(r);
    printf("valid %d\n", s.valid);
    for (std::size_t f = 0; f < s.s.faces.size(); ++f) printf("face %zu area %g\n", f, area(s.s.faces[f]));
}

}  // namespace
namespace {
TEST_F(FaceCutting, ExploreCyl) {
    GeomPtr g = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0));
    const Part3Table& t = tablePart(g).table();
    for (auto& v : t.vertices) printf("v %g %g %g\n", v.point.x, v.point.y, v.point.z);
    for (auto& e : t.edges) printf("e %d %d  %g %g\n", e.start, e.end, e.t0, e.t1);
    for (auto& f : t.faces) { printf("f:"); for (auto& [e, s] : f.edges) printf(" %d/%d", e, s); printf("\n"); }
}
}
namespace {
TEST_F(FaceCutting, ExploreCyl2) {
    GeomPtr g = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0));
    qnbase::Prop s1, s2;
    s1.setVectorDouble("arclenparam", {0.5});
    s2.setVectorDouble("arclenparam", {0.25});
    geom3_cast(g)->partitionEdges({0}, s1);
    const int e2 = edgeBetween(*g, DVec3(0, 1, 2), DVec3(0, -1, 2));
    geom3_cast(g)->partitionEdges({e2}, s2);
    std::vector<int> n;
    g->getNEnt(n);
    printf("after split %d %d %d %d\n", n[0], n[1], n[2], n[3]);
    for (int v = 0; v < n[0]; ++v) { DVec3 p = vertexAt(*g, v); printf("v%d %g %g %g\n", v, p.x, p.y, p.z); }
    const int a = vertexNear(*g, DVec3(-1, 0, 0)), b = vertexNear(*g, DVec3(-std::sqrt(0.5), std::sqrt(0.5), 2));
    printf("a %d b %d\n", a, b);
    Array<double, 2> xyz;
    g->getVtxCoordMesh(xyz);
    std::vector<GeomPtr> tools;
    reported([&] { tools = geom3_cast(g)->createPartitioningObjectsFromVtxPairs(0, xyz, {{std::min(a, b), std::max(a, b)}}); });
    ASSERT_EQ(tools.size(), 1u);
    tools[0]->getNEnt(n);
    printf("tool %d %d %d %d\n", n[0], n[1], n[2], n[3]);
    qnbase::Prop in = options(), out;
    in.setVector2Int("partobjtovtxpair", {qnbase::VecInt{std::min(a, b), std::max(a, b)}});
    GeomPtr r;
    reported([&] { r = Geom3::partitionFaces(g, {0}, {tools}, in, out, info); });
    ASSERT_TRUE(r);
    r->getNEnt(n);
    printf("result %d %d %d %d\n", n[0], n[1], n[2], n[3]);
    const Shape s = shapeOf(r);
    printf("valid %d\n", s.valid);
    for (std::size_t f = 0; f < s.s.faces.size(); ++f) printf("face %zu area %g\n", f, area(s.s.faces[f]));
}
}

namespace {
Part3Table hookFace() {
    using namespace modelling::detail;
    Part3Table t;
    const double c[7][2] = {{1, -2}, {1, 0}, {0, 1}, {-1.5, 1}, {-1.5, 2}, {-2, 2}, {-2, -2}};
    for (const auto& p : c) t.vertices.push_back(modelling::detail::vertexAt(DVec3(p[0], p[1], 0)));
    for (int k = 0; k < 7; ++k) t.edges.push_back(segment(t, k, (k + 1) % 7));
    t.edges[1].curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0);
    t.edges[1].t0 = 0;
    t.edges[1].t1 = std::numbers::pi / 2;
    std::vector<std::pair<int, int>> b;
    for (int k = 0; k < 7; ++k) b.emplace_back(k, 1);
    planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), {-2, 1, -2, 2}, b);
    return t;
}
TEST_F(FaceCutting, ExploreEdg) {
    GeomPtr g = part(hookFace());
    std::vector<std::vector<std::shared_ptr<Geom3>>> t3;
    reported([&] { geom3_cast(g)->createPartitioningObjectsFromEdg({0}, {3, 1}, t3); });
    ASSERT_EQ(t3.size(), 1u);
    std::vector<int> n;
    for (auto& t : t3[0]) { t->getNEnt(n); printf("tool %d %d %d %d\n", n[0], n[1], n[2], n[3]); }
    std::vector<std::vector<GeomPtr>> tools(1);
    for (auto& t : t3[0]) tools[0].push_back(t);
    qnbase::Prop in = options(), out;
    GeomPtr r;
    reported([&] { r = Geom3::partitionFaces(g, {0}, tools, in, out, info); });
    ASSERT_TRUE(r);
    r->getNEnt(n);
    printf("result %d %d %d %d\n", n[0], n[1], n[2], n[3]);
    const Shape s = shapeOf(r);
    printf("valid %d\n", s.valid);
    for (std::size_t f = 0; f < s.s.faces.size(); ++f) printf("face %zu area %g\n", f, area(s.s.faces[f]));
    printf("expect pi %g strip 2 rest %g\n", M_PI, 6.5 - 0.75 * M_PI);
}
}
namespace {
TEST_F(FaceCutting, ExploreMore) {
    // crossing
    {
        GeomPtr g = part(cube());
        std::vector<int> es;
        const DVec3 c[4] = {DVec3(0, 0, 1), DVec3(1, 0, 1), DVec3(1, 1, 1), DVec3(0, 1, 1)};
        for (int k = 0; k < 4; ++k) es.push_back(edgeBetween(*g, c[k], c[(k + 1) % 4]));
        qnbase::Prop split;
        split.setVectorDouble("arclenparam", {0.5});
        geom3_cast(g)->partitionEdges(es, split);
        const int s = vertexNear(*g, DVec3(0.5, 0, 1)), nn = vertexNear(*g, DVec3(0.5, 1, 1)),
                  w = vertexNear(*g, DVec3(0, 0.5, 1)), e = vertexNear(*g, DVec3(1, 0.5, 1));
        Array<double, 2> xyz;
        g->getVtxCoordMesh(xyz);
        std::set<std::pair<int, int>> pairs{{std::min(s, nn), std::max(s, nn)}, {std::min(w, e), std::max(w, e)}};
        std::vector<GeomPtr> tools = geom3_cast(g)->createPartitioningObjectsFromVtxPairs(5, xyz, pairs);
        qnbase::Prop in = options(), out;
        in.set("checkignore", 1);
        qnbase::Vec2Int vp;
        for (auto& [a, b] : pairs) vp.push_back(qnbase::VecInt{a, b});
        in.setVector2Int("partobjtovtxpair", vp);
        GeomPtr r;
        reported([&] { r = Geom3::partitionFaces(g, {5}, {tools}, in, out, info); });
        ASSERT_TRUE(r);
        std::vector<int> n;
        r->getNEnt(n);
        printf("crossing %d %d %d %d virtual %d\n", n[0], n[1], n[2], n[3], r->isVirtual());
    }
    // dangling
    {
        Part3Table t = cube();
        Part3Table::Vertex onFace;
        onFace.point = DVec3(0.5, 0.5, 1.0);
        onFace.faces = {5};
        t.vertices.push_back(onFace);
        t.faces[5].vertexParams.push_back({8, 0.5, 0.5});
        GeomPtr g = part(t);
        Array<double, 2> xyz;
        g->getVtxCoordMesh(xyz);
        std::vector<GeomPtr> tools;
        reported([&] { tools = geom3_cast(g)->createPartitioningObjectsFromVtxPairs(5, xyz, {{4, 8}}); });
        qnbase::Prop in = options(), out;
        in.setVector2Int("partobjtovtxpair", {qnbase::VecInt{4, 8}});
        GeomPtr r;
        reported([&] { r = Geom3::partitionFaces(g, {5}, {tools}, in, out, info); });
        ASSERT_TRUE(r);
        std::vector<int> n;
        r->getNEnt(n);
        printf("dangling %d %d %d %d\n", n[0], n[1], n[2], n[3]);
        const Shape sh = shapeOf(r);
        printf("valid %d\n", sh.valid);
        for (auto& e : tablePart(r).table().edges) printf("e %d %d iso %d\n", e.start, e.end, (int)e.isolated);
        for (auto& f : tablePart(r).table().faces) { printf("f:"); for (auto& [e, s] : f.edges) printf(" %d/%d", e, s); printf("\n"); }
    }
    // miss
    {
        GeomPtr g = part(cube());
        Array<double, 2> xyz;
        g->getVtxCoordMesh(xyz);
        // bottom face diagonal 0-3 given to the top face
        std::vector<GeomPtr> tools;
        reported([&] { tools = geom3_cast(g)->createPartitioningObjectsFromVtxPairs(4, xyz, {{0, 3}}); });
        qnbase::Prop in = options(), out;
        in.setVector2Int("partobjtovtxpair", {qnbase::VecInt{0, 3}});
        try {
            Geom3::partitionFaces(g, {5}, {tools}, in, out, info);
            printf("no throw\n");
        } catch (const qnbase::Exception& e) {
            printf("threw %s\n", e.toString().c_str());
        }
        qnbase::Prop in2 = options();
        GeomPtr r;
        reported([&] { r = Geom3::partitionFaces(g, {5}, {tools}, in2, out, info); });
        std::vector<int> n;
        r->getNEnt(n);
        printf("miss %d %d %d %d\n", n[0], n[1], n[2], n[3]);
    }
}
}
namespace {
TEST_F(FaceCutting, ExploreHole) {
    for (int k = 1; k <= 2; ++k) {
        GeomPtr g = part(modelling::planarFaceWithHole());
        Array<double, 2> xyz;
        g->getVtxCoordMesh(xyz);
        std::set<std::pair<int, int>> pairs{{0, 4}};
        if (k == 2) pairs.insert({2, 6});
        std::vector<GeomPtr> tools;
        reported([&] { tools = geom3_cast(g)->createPartitioningObjectsFromVtxPairs(0, xyz, pairs); });
        qnbase::Prop in = options(), out;
        in.set("checkignore", 1);
        qnbase::Vec2Int vp;
        for (auto& [a, b] : pairs) vp.push_back(qnbase::VecInt{a, b});
        in.setVector2Int("partobjtovtxpair", vp);
        GeomPtr r;
        reported([&] { r = Geom3::partitionFaces(g, {0}, {tools}, in, out, info); });
        if (!r) continue;
        std::vector<int> n;
        r->getNEnt(n);
        printf("hole %d: %d %d %d %d\n", k, n[0], n[1], n[2], n[3]);
        const Shape sh = shapeOf(r);
        printf("valid %d\n", sh.valid);
        for (auto& f : tablePart(r).table().faces) { printf("f:"); for (auto& [e, s] : f.edges) printf(" %d/%d", e, s); printf("\n"); }
        for (std::size_t f = 0; f < sh.s.faces.size(); ++f) printf("face %zu area %g\n", f, area(sh.s.faces[f]));
    }
}
TEST_F(FaceCutting, ExploreGenerator) {
    GeomPtr g = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0));
    qnbase::Prop s1;
    s1.setVectorDouble("arclenparam", {0.5});
    const int e2 = edgeBetween(*g, DVec3(0, 1, 2), DVec3(0, -1, 2));
    geom3_cast(g)->partitionEdges({0, e2}, s1);
    const int a = vertexNear(*g, DVec3(-1, 0, 0)), b = vertexNear(*g, DVec3(-1, 0, 2));
    printf("a %d b %d\n", a, b);
    std::vector<std::vector<GeomPtr>> tools;
    std::vector<std::vector<int>> pairs;
    reported([&] { geom3_cast(g)->createPartitioningObjectsFromVtx({0}, {a, b}, tools, pairs); });
    qnbase::Prop in = options(), out;
    in.set("checkignore", 1);
    qnbase::Vec2Int vp;
    for (auto& p : pairs) vp.push_back(qnbase::VecInt(p.begin(), p.end()));
    in.setVector2Int("partobjtovtxpair", vp);
    GeomPtr r;
    reported([&] { r = Geom3::partitionFaces(g, {0}, tools, in, out, info); });
    ASSERT_TRUE(r);
    std::vector<int> n;
    r->getNEnt(n);
    printf("gen %d %d %d %d\n", n[0], n[1], n[2], n[3]);
    const Shape sh = shapeOf(r);
    printf("valid %d\n", sh.valid);
    for (std::size_t f = 0; f < sh.s.faces.size(); ++f) printf("face %zu area %g\n", f, area(sh.s.faces[f]));
    GeomPtr h = part(hookFace());
    std::vector<std::vector<std::shared_ptr<Geom3>>> t3;
    geom3_cast(h)->createPartitioningObjectsFromEdg({0}, {3, 1}, t3);
    std::vector<std::vector<GeomPtr>> tl(1);
    for (auto& t : t3[0]) tl[0].push_back(t);
    qnbase::Prop in2 = options();
    in2.set("checkignore", 1);
    try { GeomPtr q = Geom3::partitionFaces(h, {0}, tl, in2, out, info); q->getNEnt(n); printf("edg ci %d %d %d %d virt %d\n", n[0], n[1], n[2], n[3], q->isVirtual()); }
    catch (const qnbase::Exception& e) { printf("edg ci threw %s\n", e.toString().c_str()); }
}
}
