// Tests of the cutting of faces through the kernel end to end: the tools made from vertex pairs
// and edges split planar and cylindrical faces in the general fuse, the areas and the shapes
// checked in Open CASCADE, the new edges against the tools by brute force.
#include "geom3.h"

#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geomassoc.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/assemblyfixtures.h"
#include "real/modellingfixtures.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "sparse.h"
#include "tavrel3part.h"

namespace {

using namespace parttest;
using GeomPtr = std::shared_ptr<Geom>;
using Pairs = std::set<std::pair<int, int>>;

const double pi = std::numbers::pi;

const Tavrel3Part& tablePart(const GeomPtr& g) {
    const auto* p = dynamic_cast<const Tavrel3Part*>(g.get());
    if (!p)
        throw std::runtime_error("no table part");
    return *p;
}

std::vector<int> counts(const Geom& g) {
    std::vector<int> n;
    g.getNEnt(n);
    return n;
}

DVec3 vertexAt(const Geom& g, int v) {
    Array<double, 2> xyz;
    g.getVtxCoordMesh(xyz);
    return DVec3(xyz(0, v), xyz(1, v), xyz(2, v));
}

int vertexNear(const Geom& g, const DVec3& p) {
    for (int v = 0; v < g.getNumVtx(); ++v)
        if ((vertexAt(g, v) - p).norm() < 1e-9)
            return v;
    return -1;
}

// The edge of g between the vertices at a and b.
int edgeBetween(const Geom& g, const DVec3& a, const DVec3& b) {
    const int va = vertexNear(g, a), vb = vertexNear(g, b);
    const qngeom::AdjList& edgVtx = g.getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    for (int e = 0; e < g.getNumEdg(); ++e) {
        std::set<int> ends;
        for (const qngeom::AdjItem& i : edgVtx.at(static_cast<std::size_t>(e)))
            ends.insert(i.first);
        if (ends == std::set<int>{va, vb})
            return e;
    }
    return -1;
}

// Splits the edges of g between the given ends at the fraction at of their length.
void splitEdgesAt(const GeomPtr& g, const std::vector<std::pair<DVec3, DVec3>>& ends, double at = 0.5) {
    std::vector<int> edges;
    for (const auto& [a, b] : ends) {
        edges.push_back(edgeBetween(*g, a, b));
        ASSERT_GE(edges.back(), 0);
    }
    qnbase::Prop split;
    split.setVectorDouble("arclenparam", {at});
    geom3_cast(g)->partitionEdges(edges, split);
}

int edgesAt(const Geom& g, int v) {
    return static_cast<int>(
        g.getDomAdj()->getAdjForDimPair(0, 1, qngeom::MergeVoids).at(static_cast<std::size_t>(v)).size());
}

int absOut(int o) {
    return o < 0 ? ~o : o;
}

std::vector<std::pair<int, int>> entries(const Geom& r, int d) {
    std::vector<std::pair<int, int>> e;
    r.getAssocHistory()->getParentMap(0)->getAssocMapRef(d).getVectorPair(e);
    return e;
}

// The edges of r that no edge of the geometry before gives.
std::vector<int> newEdges(const Geom& r) {
    std::set<int> old;
    for (const auto& [in, o] : entries(r, 1))
        old.insert(absOut(o));
    std::vector<int> fresh;
    for (int e = 0; e < r.getNumEdg(); ++e)
        if (!old.count(e))
            fresh.push_back(e);
    return fresh;
}

// The faces of r that face f of the geometry before becomes.
std::vector<int> imagesOf(const Geom& r, int f) {
    std::vector<int> out;
    for (const auto& [in, o] : entries(r, 2))
        if (in == f)
            out.push_back(absOut(o));
    return out;
}

double area(const TopoDS_Face& f) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(f, props, 1e-12);
    return props.Mass();
}

// Points along an edge of the shape, ends included.
std::vector<DVec3> samples(const TopoDS_Edge& e, int n = 9) {
    BRepAdaptor_Curve c(e);
    std::vector<DVec3> out;
    for (int k = 0; k < n; ++k) {
        const gp_Pnt p = c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * k / (n - 1));
        out.emplace_back(p.X(), p.Y(), p.Z());
    }
    return out;
}

double segmentDistance(const DVec3& p, const DVec3& a, const DVec3& b) {
    const DVec3 d = b - a;
    const double t = std::clamp(((p - a) * d) / (d * d), 0.0, 1.0);
    return (p - (a + d * t)).norm();
}

qnbase::Prop options() {
    qnbase::Prop in;
    in.set("toolsassoc", 0);
    in.set("checkignore", 0);
    return in;
}

qnbase::Vec2Int pairList(const Pairs& pairs) {
    qnbase::Vec2Int out;
    for (const auto& [a, b] : pairs)
        out.push_back(qnbase::VecInt{a, b});
    return out;
}

// The face of g that holds every vertex of vs.
int faceWith(const Geom& g, const std::vector<int>& vs) {
    const qngeom::AdjList& facVtx = g.getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    for (int f = 0; f < g.getNumEnt(2); ++f) {
        std::set<int> on;
        for (const qngeom::AdjItem& i : facVtx.at(static_cast<std::size_t>(f)))
            on.insert(i.first);
        if (std::all_of(vs.begin(), vs.end(), [&](int v) { return on.count(v) > 0; }))
            return f;
    }
    return -1;
}

// A planar face in z = 0 whose boundary holds a straight edge (3, from (-1.5, 1) to (-1.5, 2))
// and a quarter circle (1, about the origin from (1, 0) to (0, 1)); area 8.5 + pi / 4.
Part3Table hookFace() {
    using namespace modelling::detail;
    Part3Table t;
    const double c[7][2] = {{1, -2}, {1, 0}, {0, 1}, {-1.5, 1}, {-1.5, 2}, {-2, 2}, {-2, -2}};
    for (const auto& p : c)
        t.vertices.push_back(modelling::detail::vertexAt(DVec3(p[0], p[1], 0)));
    for (int k = 0; k < 7; ++k)
        t.edges.push_back(segment(t, k, (k + 1) % 7));
    t.edges[1].curve =
        std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0);
    t.edges[1].t0 = 0;
    t.edges[1].t1 = pi / 2;
    std::vector<std::pair<int, int>> b;
    for (int k = 0; k < 7; ++k)
        b.emplace_back(k, 1);
    planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), {-2, 1, -2, 2}, b);
    return t;
}

class FaceCutting : public ::testing::Test {
protected:
    void SetUp() override { init(); }
    qnutil::RunInfo info;
};

// A face cut by vertex pairs: the result, its shape, the face's pieces and their areas.
struct VertexCut {
    GeomPtr result;
    qntavrel::occt::TableShape shape;
    std::vector<int> pieces;
    std::vector<double> areas; // of the pieces, ascending
};

// Cuts one face of g by the tools of the vertex pairs (through the nearest-vertex pairing when
// byNearest, which must give the pairs, else the pairs as given) with "partobjtovtxpair" and
// "checkignore" set, and
// checks what holds for every such cut: the input unchanged, a valid shape, the face's pieces
// summing to its area, every named vertex with exactly one edge more per pair naming it.
VertexCut cutByVertexPairs(const GeomPtr& g, int face, const Pairs& pairs, bool byNearest, double faceArea,
                           qnutil::RunInfo& info) {
    VertexCut c;
    Array<double, 2> xyz;
    g->getVtxCoordMesh(xyz);
    std::vector<std::vector<GeomPtr>> tools;
    qnbase::Vec2Int named;
    if (byNearest) {
        std::vector<int> vertices;
        for (const auto& [a, b] : pairs)
            vertices.insert(vertices.end(), {a, b});
        std::vector<std::vector<int>> flat;
        reported([&] { geom3_cast(g)->createPartitioningObjectsFromVtx({face}, vertices, tools, flat); });
        EXPECT_EQ(flat, std::vector<std::vector<int>>{vertices}) << "the nearest-vertex pairing";
        for (const std::vector<int>& p : flat)
            named.emplace_back(p.begin(), p.end());
    } else {
        tools.emplace_back();
        reported([&] { tools[0] = geom3_cast(g)->createPartitioningObjectsFromVtxPairs(face, xyz, pairs); });
        named = pairList(pairs);
    }
    EXPECT_EQ(tools.size(), 1u);
    if (tools.size() != 1)
        return c;
    EXPECT_EQ(tools[0].size(), pairs.size());

    const std::vector<int> before = counts(*g);
    // No cut makes a vertex between two edges: nothing to hide, the result stays real.
    qnbase::Prop in = options(), out;
    in.set("checkignore", 1);
    in.setVector2Int("partobjtovtxpair", named);
    reported([&] { c.result = Geom3::partitionFaces(g, {face}, tools, in, out, info); });
    EXPECT_EQ(counts(*g), before);
    if (!c.result)
        return c;
    EXPECT_FALSE(c.result->isVirtual());
    EXPECT_TRUE(out.got("usedrepairtol"));
    EXPECT_TRUE(out.got("usedabsrepairtol"));

    c.shape = qntavrel::occt::tableToShape(tablePart(c.result).table(), 1.0);
    EXPECT_TRUE(BRepCheck_Analyzer(c.shape.shape).IsValid());
    c.pieces = imagesOf(*c.result, face);
    double sum = 0;
    for (int f : c.pieces) {
        c.areas.push_back(area(c.shape.faces.at(static_cast<std::size_t>(f))));
        sum += c.areas.back();
    }
    std::sort(c.areas.begin(), c.areas.end());
    EXPECT_NEAR(sum, faceArea, 1e-9 * faceArea);

    std::map<int, int> times;
    for (const auto& [a, b] : pairs)
        ++times[a], ++times[b];
    for (const auto& [v, n] : times) {
        const int w = vertexNear(*c.result, vertexAt(*g, v));
        EXPECT_GE(w, 0) << "vertex " << v;
        if (w >= 0) {
            EXPECT_EQ(edgesAt(*c.result, w), edgesAt(*g, v) + n) << "vertex " << v;
        }
    }
    return c;
}

// Straight cuts of planar faces: between vertices made on opposite edges of a block's top
// (through the nearest-vertex pairing), two cuts crossing there, a cut ending at a vertex inside
// the face, and cuts from a square's boundary to its hole's (one keeps it one face, two split
// it). The new edges lie on the segments of the pairs.
TEST_F(FaceCutting, VertexPairsCutPlanarFaces) {
    const DVec3 top[4] = {DVec3(0, 0, 1), DVec3(1, 0, 1), DVec3(1, 1, 1), DVec3(0, 1, 1)};
    const DVec3 south(0.5, 0, 1), north(0.5, 1, 1), west(0, 0.5, 1), east(1, 0.5, 1);
    const auto splitTop = [&](const GeomPtr& g, bool all) {
        std::vector<std::pair<DVec3, DVec3>> ends{{top[0], top[1]}, {top[3], top[2]}};
        if (all)
            ends.insert(ends.end(), {{top[1], top[2]}, {top[0], top[3]}});
        splitEdgesAt(g, ends);
    };
    const auto pairOf = [](const Geom& g, const DVec3& a, const DVec3& b) {
        const int va = vertexNear(g, a), vb = vertexNear(g, b);
        return std::pair<int, int>(std::min(va, vb), std::max(va, vb));
    };
    struct Case {
        std::string name;
        std::function<GeomPtr()> make;
        std::function<Pairs(const Geom&)> pairs;
        bool byNearest;
        double faceArea;
        std::vector<int> counts;
        std::vector<double> areas;
    };
    const std::vector<Case> cases = {
        {"opposite edges of the top",
         [&] {
             GeomPtr g = part(cube());
             splitTop(g, false);
             return g;
         },
         [&](const Geom& g) { return Pairs{pairOf(g, south, north)}; },
         true,
         1,
         {10, 15, 7, 1},
         {0.5, 0.5}},
        {"two crossing cuts",
         [&] {
             GeomPtr g = part(cube());
             splitTop(g, true);
             return g;
         },
         [&](const Geom& g) {
             return Pairs{pairOf(g, south, north), pairOf(g, west, east)};
         },
         false,
         1,
         {13, 20, 9, 1},
         {0.25, 0.25, 0.25, 0.25}},
        {"to a vertex inside the face",
         [] {
             Part3Table t = cube();
             Part3Table::Vertex inside;
             inside.point = DVec3(0.5, 0.5, 1.0);
             inside.faces = {5};
             t.vertices.push_back(inside);
             t.faces[5].vertexParams.push_back({8, 0.5, 0.5});
             return GeomPtr(part(t));
         },
         [&](const Geom& g) { return Pairs{pairOf(g, top[0], DVec3(0.5, 0.5, 1))}; },
         false,
         1,
         {9, 13, 6, 1},
         {1}},
        {"one cut to the hole",
         [] { return GeomPtr(part(modelling::planarFaceWithHole())); },
         [](const Geom&) {
             return Pairs{{0, 4}};
         },
         false,
         8,
         {8, 9, 1, 0},
         {8}},
        {"two cuts to the hole",
         [] { return GeomPtr(part(modelling::planarFaceWithHole())); },
         [](const Geom&) {
             return Pairs{{0, 4}, {2, 6}};
         },
         false,
         8,
         {8, 10, 2, 0},
         {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeomPtr g = c.make();
        const Pairs pairs = c.pairs(*g);
        std::vector<int> named;
        for (const auto& [a, b] : pairs)
            named.insert(named.end(), {a, b});
        const int face = faceWith(*g, named);
        ASSERT_GE(face, 0);
        const VertexCut cut = cutByVertexPairs(g, face, pairs, c.byNearest, c.faceArea, info);
        if (!cut.result)
            continue;
        EXPECT_EQ(counts(*cut.result), c.counts);
        ASSERT_EQ(cut.areas.size(), c.areas.size());
        for (std::size_t k = 0; k < c.areas.size(); ++k)
            EXPECT_NEAR(cut.areas[k], c.areas[k], 1e-9);
        for (int e : newEdges(*cut.result))
            for (const DVec3& p : samples(cut.shape.edges.at(static_cast<std::size_t>(e)))) {
                double d = 1e300;
                for (const auto& [a, b] : pairs)
                    d = std::min(d, segmentDistance(p, vertexAt(*g, a), vertexAt(*g, b)));
                EXPECT_LT(d, 1e-9) << "edge " << e;
            }
    }
}

// The half side of a cylinder (radius 1, height 2) cut between a vertex on its bottom circle and
// one on its top: by the disc standing on the chord across the face (a new edge on an ellipse)
// and, for vertices above each other, along a generator. The new edge lies on the disc's plane
// and on the cylinder; the pieces make up the half side's area pi r h.
TEST_F(FaceCutting, VertexPairsCutTheCylinderSide) {
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        double topAt; // where the top half circle is split, from its start
        DVec3 a, b;
        bool byNearest;
    };
    const Case cases[] = {
        {"across", 0.25, DVec3(-1, 0, 0), DVec3(-h, h, 2), false},
        {"along a generator", 0.5, DVec3(-1, 0, 0), DVec3(-1, 0, 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeomPtr g = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0));
        splitEdgesAt(g, {{DVec3(0, 1, 0), DVec3(0, -1, 0)}});
        splitEdgesAt(g, {{DVec3(0, 1, 2), DVec3(0, -1, 2)}}, c.topAt);
        const int a = vertexNear(*g, c.a), b = vertexNear(*g, c.b);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        ASSERT_EQ(faceWith(*g, {a, b}), 0);
        Array<double, 2> xyz;
        g->getVtxCoordMesh(xyz);
        const std::vector<GeomPtr> discs =
            geom3_cast(g)->createPartitioningObjectsFromVtxPairs(0, xyz, {{std::min(a, b), std::max(a, b)}});
        ASSERT_EQ(discs.size(), 1u);
        EXPECT_EQ(counts(*discs[0]), (std::vector<int>{2, 2, 1, 0})) << "a disc";

        const VertexCut cut =
            cutByVertexPairs(g, 0, {{std::min(a, b), std::max(a, b)}}, c.byNearest, 2 * pi, info);
        ASSERT_TRUE(cut.result);
        EXPECT_EQ(counts(*cut.result), (std::vector<int>{6, 9, 5, 1}));
        EXPECT_EQ(cut.pieces.size(), 2u);
        const std::vector<int> fresh = newEdges(*cut.result);
        ASSERT_EQ(fresh.size(), 1u);
        const DVec3 radial(c.a.x + c.b.x, c.a.y + c.b.y, 0);
        const DVec3 n = qnvec::cross(c.b - c.a, radial), centre = (c.a + c.b) / 2;
        for (const DVec3& p : samples(cut.shape.edges.at(static_cast<std::size_t>(fresh[0])), 17)) {
            EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9);
            EXPECT_NEAR((p - centre) * n / n.norm(), 0.0, 1e-9);
        }
    }
}

// The tools of a straight and a circular boundary edge of a planar face: the line cuts off the
// strip x < -1.5, the full circle the unit disc whose quarter the face's boundary already holds.
// The new edges lie on the line and on the circle.
TEST_F(FaceCutting, EdgeToolsCutAPlanarFace) {
    const GeomPtr g = part(hookFace());
    std::vector<std::vector<std::shared_ptr<Geom3>>> tools3;
    reported([&] { geom3_cast(g)->createPartitioningObjectsFromEdg({0}, {3, 1}, tools3); });
    ASSERT_EQ(tools3.size(), 1u);
    ASSERT_EQ(tools3[0].size(), 2u);
    EXPECT_EQ(counts(*tools3[0][0]), (std::vector<int>{2, 2, 0, 0})) << "the circle of edge 1";
    EXPECT_EQ(counts(*tools3[0][1]), (std::vector<int>{2, 1, 0, 0})) << "the line of edge 3";
    const std::vector<std::vector<GeomPtr>> tools = {{tools3[0][0], tools3[0][1]}};

    // Without "checkignore": the line's end on the boundary and the circle's second vertex lie
    // between two edges and would be hidden in the virtual layer.
    qnbase::Prop in = options(), out;
    in.set("toolsassoc", 1);
    in.set("toolshistory", 1);
    GeomPtr r;
    reported([&] { r = Geom3::partitionFaces(g, {0}, tools, in, out, info); });
    ASSERT_TRUE(r);
    EXPECT_EQ(counts(*g), (std::vector<int>{7, 7, 1, 0}));
    EXPECT_EQ(counts(*r), (std::vector<int>{9, 11, 3, 0}));
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(tablePart(r).table(), 1.0);
    EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
    std::vector<double> areas;
    for (int f : imagesOf(*r, 0))
        areas.push_back(area(s.faces.at(static_cast<std::size_t>(f))));
    std::sort(areas.begin(), areas.end());
    const std::vector<double> expected = {2, pi, 6.5 - 0.75 * pi};
    ASSERT_EQ(areas.size(), expected.size());
    for (std::size_t k = 0; k < areas.size(); ++k)
        EXPECT_NEAR(areas[k], expected[k], 1e-9);

    // Through the tools' own histories the face's edges 1 and 3 name the result's edges on the
    // circle and on the line, among them every new edge.
    const std::shared_ptr<AssocHistory> history = r->getAssocHistory();
    ASSERT_EQ(history->getNParents(), 2);
    std::vector<std::pair<int, int>> fromTools;
    history->getParentMap(1)->getAssocMapRef(1).getVectorPair(fromTools);
    std::set<int> named;
    for (const auto& [in, o] : fromTools) {
        ASSERT_TRUE(in == 1 || in == 3) << in;
        named.insert(absOut(o));
        for (const DVec3& p : samples(s.edges.at(static_cast<std::size_t>(absOut(o))))) {
            EXPECT_NEAR(p.z, 0.0, 1e-12);
            EXPECT_NEAR(in == 1 ? std::hypot(p.x, p.y) : p.x, in == 1 ? 1.0 : -1.5, 1e-9) << "edge " << o;
        }
    }
    const std::vector<int> fresh = newEdges(*r);
    EXPECT_EQ(fresh.size(), 3u);
    for (int e : fresh)
        EXPECT_TRUE(named.count(e)) << "new edge " << e;
}

// A vertex pair whose segment misses the face: "partobjtovtxpair" finds no new edge at its
// vertices and the cut fails, the input unchanged; without the pairs the face stays whole.
TEST_F(FaceCutting, PairWhoseCurveMissesTheFace) {
    const GeomPtr g = part(cube());
    Array<double, 2> xyz;
    g->getVtxCoordMesh(xyz);
    // The diagonal of the bottom face, given to the top face.
    const std::vector<GeomPtr> tools = geom3_cast(g)->createPartitioningObjectsFromVtxPairs(4, xyz, {{0, 3}});
    ASSERT_EQ(tools.size(), 1u);
    qnbase::Prop in = options(), out;
    in.setVector2Int("partobjtovtxpair", {qnbase::VecInt{0, 3}});
    try {
        Geom3::partitionFaces(g, {5}, {tools}, in, out, info);
        ADD_FAILURE() << "no failure";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Curve_between_vertices_is_not_inside_face") << e.toString();
    }
    EXPECT_EQ(counts(*g), (std::vector<int>{8, 12, 6, 1}));

    qnbase::Prop plain = options();
    GeomPtr r;
    reported([&] { r = Geom3::partitionFaces(g, {5}, {tools}, plain, out, info); });
    ASSERT_TRUE(r);
    EXPECT_EQ(counts(*r), (std::vector<int>{8, 12, 6, 1}));
}

} // namespace

namespace {

// The pairs of two faces that share a cut vertex (on the block's top and front, the vertex on
// their common edge): "partobjtovtxpair" names it in both lists and it ends two new edges; the
// tools' vertices map onto the pairs' vertices.
TEST_F(FaceCutting, TwoFacesSharingACutVertex) {
    const GeomPtr g = part(cube());
    splitEdgesAt(g, {{DVec3(0, 0, 1), DVec3(1, 0, 1)},
                     {DVec3(0, 1, 1), DVec3(1, 1, 1)},
                     {DVec3(0, 0, 0), DVec3(1, 0, 0)}});
    const int a = vertexNear(*g, DVec3(0.5, 0, 1)), b = vertexNear(*g, DVec3(0.5, 1, 1)),
              c = vertexNear(*g, DVec3(0.5, 0, 0));
    const int top = faceWith(*g, {a, b}), front = faceWith(*g, {a, c});
    ASSERT_TRUE(top >= 0 && front >= 0 && top != front);
    std::vector<std::vector<GeomPtr>> tools;
    std::vector<std::vector<int>> flat;
    reported([&] { geom3_cast(g)->createPartitioningObjectsFromVtx({top, front}, {a, b, c}, tools, flat); });
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0], (std::vector<int>{std::min(a, b), std::max(a, b)}));
    EXPECT_EQ(flat[1], (std::vector<int>{std::min(a, c), std::max(a, c)}));

    qnbase::Prop in = options(), out;
    in.set("toolsassoc", 1);
    in.set("toolshistory", 0);
    qnbase::Vec2Int named;
    for (const std::vector<int>& p : flat)
        named.emplace_back(p.begin(), p.end());
    in.setVector2Int("partobjtovtxpair", named);
    GeomPtr r;
    reported([&] { r = Geom3::partitionFaces(g, {top, front}, tools, in, out, info); });
    ASSERT_TRUE(r);
    EXPECT_EQ(counts(*r), (std::vector<int>{11, 17, 8, 1}));
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(tablePart(r).table(), 1.0);
    EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
    for (int f : {top, front}) {
        const std::vector<int> pieces = imagesOf(*r, f);
        ASSERT_EQ(pieces.size(), 2u);
        for (int p : pieces)
            EXPECT_NEAR(area(s.faces.at(static_cast<std::size_t>(p))), 0.5, 1e-9);
    }
    const int ra = vertexNear(*r, DVec3(0.5, 0, 1));
    EXPECT_EQ(edgesAt(*r, ra), 4);
    EXPECT_EQ(edgesAt(*r, vertexNear(*r, DVec3(0.5, 1, 1))), 3);
    EXPECT_EQ(edgesAt(*r, vertexNear(*r, DVec3(0.5, 0, 0))), 3);

    // One parent per tool position: the segment of each face, its ends on the pair's vertices.
    const std::shared_ptr<AssocHistory> history = r->getAssocHistory();
    ASSERT_EQ(history->getNParents(), 2);
    std::vector<std::pair<int, int>> ends;
    history->getParentMap(1)->getAssocMapRef(0).getVectorPair(ends);
    std::set<int> at;
    for (const auto& [in, o] : ends)
        at.insert(absOut(o));
    EXPECT_EQ(at, (std::set<int>{ra, vertexNear(*r, DVec3(0.5, 1, 1)), vertexNear(*r, DVec3(0.5, 0, 0))}));
}

// A face of an assembly's second part cut along its diagonal: the result is the assembly with
// that part cut, its vertex pair satisfied in the assembly's numbering.
TEST_F(FaceCutting, FaceOfAnAssemblyPart) {
    const GeomPtr g = asmtest::assemble3(asmtest::twoCubes(false));
    const int a = vertexNear(*g, DVec3(2, 0, 1)), b = vertexNear(*g, DVec3(3, 1, 1));
    const int top = faceWith(*g, {a, b});
    ASSERT_GE(top, 0);
    std::vector<std::vector<GeomPtr>> tools;
    std::vector<std::vector<int>> flat;
    reported([&] { geom3_cast(g)->createPartitioningObjectsFromVtx({top}, {a, b}, tools, flat); });
    ASSERT_EQ(tools.size(), 1u);
    qnbase::Prop in = options(), out;
    qnbase::Vec2Int named;
    for (const std::vector<int>& p : flat)
        named.emplace_back(p.begin(), p.end());
    in.setVector2Int("partobjtovtxpair", named);
    GeomPtr r;
    reported([&] { r = Geom3::partitionFaces(g, {top}, tools, in, out, info); });
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isAssembly());
    EXPECT_EQ(counts(*g), (std::vector<int>{16, 24, 12, 2}));
    EXPECT_EQ(counts(*r), (std::vector<int>{16, 25, 13, 2}));
    EXPECT_EQ(imagesOf(*r, top).size(), 2u);
    for (const DVec3& p : {DVec3(2, 0, 1), DVec3(3, 1, 1)})
        EXPECT_EQ(edgesAt(*r, vertexNear(*r, p)), 4);
    EXPECT_EQ(edgesAt(*r, vertexNear(*r, DVec3(0, 0, 1))), 3) << "the first part unchanged";
}

} // namespace
