// Tests of the knitting of separate faces through the kernel's csg: faces whose edges and vertices
// coincide within the fuzzy value share them, and "solidify" closes their shell into a domain,
// compared with Open CASCADE's sewing of the same faces.
#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "assochistory.h"
#include "box.h"
#include "csgopts.h"
#include "geomassoc.h"
#include "itavrelgeomutil.h"
#include "knittiles.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "tavrelmanifolds.h"

namespace {

using namespace parttest;
using qntavrel::occt::TableShape;
using qntavrel::occt::tableToShape;

using knittest::c_shift;
using knittest::tiles;
constexpr double c_repairTol = 1e-5;

// The faces of all tables in one table, unconnected.
Part3Table together(const std::vector<Part3Table>& faces) {
    Part3Table all = faces.front();
    for (std::size_t k = 1; k < faces.size(); ++k) {
        Part3Table t = faces[k];
        const int v0 = static_cast<int>(all.vertices.size()), e0 = static_cast<int>(all.edges.size());
        for (Part3Table::Edge& e : t.edges) {
            e.start += v0;
            e.end += v0;
        }
        for (Part3Table::Face& f : t.faces) {
            for (auto& [e, value] : f.edges) e += e0;
            for (Part3Table::VertexParam& p : f.vertexParams) p.vertex += v0;
        }
        all.vertices.insert(all.vertices.end(), t.vertices.begin(), t.vertices.end());
        all.edges.insert(all.edges.end(), t.edges.begin(), t.edges.end());
        all.faces.insert(all.faces.end(), t.faces.begin(), t.faces.end());
    }
    return all;
}

double largestCoordinate(const std::vector<Part3Table>& tables) {
    double m = 0;
    for (const Part3Table& t : tables)
        for (const Part3Table::Vertex& v : t.vertices)
            m = std::max({m, std::abs(v.point.x), std::abs(v.point.y), std::abs(v.point.z)});
    return m;
}

struct Knit {
    std::shared_ptr<Geom> result;
    qnbase::Prop out;
};

// csg with kernelFlag1 and "repairtol" c_repairTol, solidified or not.
Knit knit(const std::vector<Part3Table>& tables, bool solidify) {
    qnbase::Prop in;
    in.init("csgopts", std::shared_ptr<qngeom::CsgOpts>(std::make_shared<qngeom::BooleanOpts>()));
    in.check("csgopts", false);
    in.initString("repairtol", "1e-5");
    in.check("repairtol", false);
    if (solidify) {
        in.initString("solidify", "on");
        in.check("solidify", false);
    }
    for (const char* name : {"gtol", "solidify"}) in.check(name, true);
    std::vector<std::shared_ptr<Geom>> inputs;
    for (const Part3Table& t : tables) inputs.push_back(part(t));
    Knit k;
    qnutil::RunInfo info;
    reported([&] { tavrelGeomUtil().csg(k.result, inputs, 3, false, in, k.out, info); });
    return k;
}

const Part3Table& tableOf(const std::shared_ptr<Geom>& g) { return dynamic_cast<const Tavrel3Part&>(*g).table(); }

// The shape of a result at the scale of the kernel's tolerances.
TableShape shapeOf(const std::shared_ptr<Geom>& g) {
    return tableToShape(tableOf(g), g->getCoordBox(GeomMesh::BOX0)->getScale());
}

// The shell that Open CASCADE's sewing makes of the faces' shapes, as a solid.
TopoDS_Shape sewn(const std::vector<Part3Table>& tables, double tol, bool solid) {
    BRepBuilderAPI_Sewing sewing(tol);
    for (const Part3Table& t : tables) {
        const TableShape s = tableToShape(t, 1.0);
        for (const TopoDS_Face& f : s.faces) sewing.Add(f);
    }
    sewing.Perform();
    const TopoDS_Shape shell = sewing.SewedShape();
    if (!solid) return shell;
    EXPECT_EQ(shell.ShapeType(), TopAbs_SHELL);
    return BRepBuilderAPI_MakeSolid(TopoDS::Shell(shell)).Solid();
}

// The topology of a shape by key points: vertices, edge and face centroids, and which edges
// bound each face and which vertices end each edge.
struct Topology {
    std::vector<gp_Pnt> vertices, edges, faces;
    std::vector<std::set<int>> faceEdges, edgeVertices;
};

gp_Pnt centroid(const TopoDS_Shape& s, bool face) {
    GProp_GProps props;
    if (face)
        BRepGProp::SurfaceProperties(s, props);
    else
        BRepGProp::LinearProperties(s, props);
    return props.CentreOfMass();
}

Topology topologyOf(const TopoDS_Shape& shape) {
    TopTools_IndexedMapOfShape v, e, f;
    TopExp::MapShapes(shape, TopAbs_VERTEX, v);
    TopExp::MapShapes(shape, TopAbs_EDGE, e);
    TopExp::MapShapes(shape, TopAbs_FACE, f);
    Topology t;
    for (int k = 1; k <= v.Extent(); ++k) t.vertices.push_back(BRep_Tool::Pnt(TopoDS::Vertex(v(k))));
    for (int k = 1; k <= e.Extent(); ++k) {
        t.edges.push_back(centroid(e(k), false));
        std::set<int> ends;
        for (TopExp_Explorer it(e(k), TopAbs_VERTEX); it.More(); it.Next()) ends.insert(v.FindIndex(it.Current()) - 1);
        t.edgeVertices.push_back(ends);
    }
    for (int k = 1; k <= f.Extent(); ++k) {
        t.faces.push_back(centroid(f(k), true));
        std::set<int> edges;
        for (TopExp_Explorer it(f(k), TopAbs_EDGE); it.More(); it.Next()) edges.insert(e.FindIndex(it.Current()) - 1);
        t.faceEdges.push_back(edges);
    }
    return t;
}

// For every point of a the point of b nearest to it, -1 where none lies within tol or two
// points of a would take the same one.
std::vector<int> matching(const std::vector<gp_Pnt>& a, const std::vector<gp_Pnt>& b, double tol) {
    std::vector<int> out;
    std::set<int> taken;
    for (const gp_Pnt& p : a) {
        int best = -1;
        for (std::size_t k = 0; k < b.size(); ++k)
            if (p.Distance(b[k]) <= tol && (best < 0 || p.Distance(b[k]) < p.Distance(b[static_cast<std::size_t>(best)])))
                best = static_cast<int>(k);
        if (best >= 0 && !taken.insert(best).second) best = -1;
        out.push_back(best);
    }
    return out;
}

std::set<int> mapped(const std::set<int>& s, const std::vector<int>& map) {
    std::set<int> out;
    for (int k : s) out.insert(map[static_cast<std::size_t>(k)]);
    return out;
}

// The same counts, and faces, edges and vertices matched by their key points with the same
// incidences.
void expectSameTopology(const TopoDS_Shape& ours, const TopoDS_Shape& peer, double tol) {
    const Topology a = topologyOf(ours), b = topologyOf(peer);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    ASSERT_EQ(a.edges.size(), b.edges.size());
    ASSERT_EQ(a.faces.size(), b.faces.size());
    const std::vector<int> v = matching(a.vertices, b.vertices, tol), e = matching(a.edges, b.edges, tol),
                           f = matching(a.faces, b.faces, tol);
    ASSERT_EQ(std::count(v.begin(), v.end(), -1), 0);
    ASSERT_EQ(std::count(e.begin(), e.end(), -1), 0);
    ASSERT_EQ(std::count(f.begin(), f.end(), -1), 0);
    for (std::size_t k = 0; k < a.faces.size(); ++k)
        EXPECT_EQ(mapped(a.faceEdges[k], e), b.faceEdges[static_cast<std::size_t>(f[k])]) << "face " << k;
    for (std::size_t k = 0; k < a.edges.size(); ++k)
        EXPECT_EQ(mapped(a.edgeVertices[k], v), b.edgeVertices[static_cast<std::size_t>(e[k])]) << "edge " << k;
}

// The images of input entity e of dimension d in parent i.
std::vector<int> imagesOf(const Geom& g, int parent, int d, int e) {
    const Sparse& m = g.getAssocHistory()->getParentMap(parent)->getAssocMapRef(d);
    std::vector<int> out;
    const double* vals = m.getDoubleVal();
    for (std::uint64_t k = m.getColPtr()[e]; k < m.getColPtr()[e + 1]; ++k)
        if (vals[k] != 0) out.push_back(static_cast<int>(m.getRow()[k]));
    return out;
}

// A point on each vertex, edge and face of a shape: the vertex, the middle of the edge's
// parameter range, the middle of the face's parameter box (inside for the faces here).
gp_Pnt sample(const TopoDS_Shape& s) {
    if (s.ShapeType() == TopAbs_VERTEX) return BRep_Tool::Pnt(TopoDS::Vertex(s));
    if (s.ShapeType() == TopAbs_EDGE) {
        const BRepAdaptor_Curve c(TopoDS::Edge(s));
        return c.Value((c.FirstParameter() + c.LastParameter()) / 2);
    }
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(TopoDS::Face(s), u0, u1, v0, v1);
    return BRepAdaptor_Surface(TopoDS::Face(s)).Value((u0 + u1) / 2, (v0 + v1) / 2);
}

double distance(const gp_Pnt& p, const TopoDS_Shape& s) {
    BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(p).Vertex(), s);
    return d.IsDone() ? d.Value() : 1e300;
}

// The history by brute force: every input entity has an image (knitting removes nothing), every
// result entity is the image of some input entity, and its sample point lies within tol on every
// input entity whose image it is.
void expectHistoryOnInputs(const std::shared_ptr<Geom>& g, const std::vector<Part3Table>& inputs, double tol) {
    const Geom& result = *g;
    const TableShape r = shapeOf(g);
    std::array<std::vector<bool>, 3> named = {std::vector<bool>(r.vertices.size()), std::vector<bool>(r.edges.size()),
                                              std::vector<bool>(r.faces.size())};
    ASSERT_EQ(result.getAssocHistory()->getNParents(), static_cast<int>(inputs.size()));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const TableShape s = tableToShape(inputs[i], 1.0);
        for (int d = 0; d < 3; ++d) {
            const std::size_t count = d == 0 ? s.vertices.size() : d == 1 ? s.edges.size() : s.faces.size();
            for (std::size_t e = 0; e < count; ++e) {
                const TopoDS_Shape in = d == 0 ? TopoDS_Shape(s.vertices[e])
                                        : d == 1 ? TopoDS_Shape(s.edges[e])
                                                 : TopoDS_Shape(s.faces[e]);
                const std::vector<int> images = imagesOf(result, static_cast<int>(i), d, static_cast<int>(e));
                EXPECT_FALSE(images.empty()) << "input " << i << " dimension " << d << " entity " << e;
                for (int k : images) {
                    const auto x = static_cast<std::size_t>(k);
                    named[static_cast<std::size_t>(d)][x] = true;
                    const TopoDS_Shape out = d == 0 ? TopoDS_Shape(r.vertices[x])
                                             : d == 1 ? TopoDS_Shape(r.edges[x])
                                                      : TopoDS_Shape(r.faces[x]);
                    EXPECT_LE(distance(sample(out), in), tol)
                        << "input " << i << " dimension " << d << " entity " << e << " image " << k;
                }
            }
        }
    }
    for (int d = 0; d < 3; ++d)
        for (std::size_t k = 0; k < named[static_cast<std::size_t>(d)].size(); ++k)
            EXPECT_TRUE(named[static_cast<std::size_t>(d)][k]) << "dimension " << d << " entity " << k << " of no input";
}

double volumeOf(const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(s, props);
    return props.Mass();
}

class Knitting3D : public ::testing::Test {
protected:
    void SetUp() override { init(); }
};

// Six faces of a block a x b x c, each its own input or all in one part: 8/12/6 shared
// entities, with "solidify" one domain of volume abc, as Open CASCADE's sewing knits them.
TEST_F(Knitting3D, SixFacesOfABlockKnitIntoItsShell) { reported([] {
    const double a = 1.0, b = 2.0, c = 3.0;
    const std::vector<Part3Table> faces = tiles(a, b, c, 1);
    const double tol = c_repairTol * largestCoordinate(faces);
    for (bool oneInput : {false, true}) {
        SCOPED_TRACE(oneInput);
        const std::vector<Part3Table> inputs = oneInput ? std::vector<Part3Table>{together(faces)} : faces;
        const Knit open = knit(inputs, false);
        ASSERT_NE(open.result, nullptr);
        const Part3Table& shell = tableOf(open.result);
        EXPECT_EQ(shell.vertices.size(), 8u);
        EXPECT_EQ(shell.edges.size(), 12u);
        EXPECT_EQ(shell.faces.size(), 6u);
        EXPECT_EQ(shell.numDomains, 0);
        EXPECT_EQ(shell.type, 2);
        EXPECT_DOUBLE_EQ(open.out.getDouble("usedrepairtol"), c_repairTol);
        EXPECT_DOUBLE_EQ(open.out.getDouble("usedabsrepairtol"), tol);
        expectSameTopology(shapeOf(open.result).shape, sewn(faces, tol, false), 10 * tol);
        expectHistoryOnInputs(open.result, inputs, 10 * tol);

        const Knit closed = knit(inputs, true);
        ASSERT_NE(closed.result, nullptr);
        const Part3Table& t = tableOf(closed.result);
        EXPECT_EQ(t.type, 3);
        EXPECT_EQ(t.numDomains, 1);
        EXPECT_EQ(t.numVoids, 0);
        for (const Part3Table::Face& f : t.faces) EXPECT_EQ(std::minmax(f.up, f.down), std::minmax(0, 1));
        const TableShape s = shapeOf(closed.result);
        ASSERT_EQ(s.solids.size(), 1u);
        EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
        EXPECT_NEAR(volumeOf(s.solids.front()), a * b * c, 1e-4);
        const TopoDS_Shape peer = sewn(faces, tol, true);
        EXPECT_NEAR(volumeOf(peer), a * b * c, 1e-4);
        expectSameTopology(s.shape, peer, 10 * tol);
        expectHistoryOnInputs(closed.result, inputs, 10 * tol);
    }
}); }

// The block's faces moved apart by more than the fuzzy value: only the three faces at each of two
// opposite corners, moved together, share their edges and corner, and nothing closes.
TEST_F(Knitting3D, FacesFartherApartThanTheFuzzyValueStaySeparate) { reported([] {
    const std::vector<Part3Table> faces = tiles(1.0, 2.0, 3.0, 1, 1e-3);
    const Knit closed = knit(faces, true);
    ASSERT_NE(closed.result, nullptr);
    const Part3Table& t = tableOf(closed.result);
    EXPECT_EQ(t.vertices.size(), 14u);
    EXPECT_EQ(t.edges.size(), 18u);
    EXPECT_EQ(t.faces.size(), 6u);
    EXPECT_EQ(t.numDomains, 0);
    expectHistoryOnInputs(closed.result, faces, 1e-6);
}); }

// A block's surface tiled into 6 n^2 faces: 6 n^2 + 2 vertices, 12 n^2 edges, one domain.
TEST_F(Knitting3D, TiledBlockSurfaceKnitsIntoOneDomain) { reported([] {
    const double a = 2.0, b = 1.0, c = 1.5;
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        const std::vector<Part3Table> faces = tiles(a, b, c, n);
        const double tol = c_repairTol * largestCoordinate(faces);
        const Knit closed = knit(faces, true);
        ASSERT_NE(closed.result, nullptr);
        const Part3Table& t = tableOf(closed.result);
        EXPECT_EQ(t.vertices.size(), static_cast<std::size_t>(6 * n * n + 2));
        EXPECT_EQ(t.edges.size(), static_cast<std::size_t>(12 * n * n));
        EXPECT_EQ(t.faces.size(), static_cast<std::size_t>(6 * n * n));
        EXPECT_EQ(t.numDomains, 1);
        const TableShape s = shapeOf(closed.result);
        ASSERT_EQ(s.solids.size(), 1u);
        EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
        EXPECT_NEAR(volumeOf(s.solids.front()), a * b * c, 1e-4);
        expectSameTopology(s.shape, sewn(faces, tol, true), 10 * tol);
        expectHistoryOnInputs(closed.result, faces, 10 * tol);
    }
}); }

// The faces of a cylinder, each its own part, those of the given parity moved by c_shift along
// sign (1, 1, 1).
std::vector<Part3Table> cylinderFaces(double r, double h, int moved, double sign) {
    const std::shared_ptr<Geom> whole = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), r, h));
    std::vector<Part3Table> out;
    for (int f = 0; f < 4; ++f) {
        std::shared_ptr<qngeom::GeomAssoc> assoc;
        const std::shared_ptr<Geom> face = whole->extractEntities(2, {f}, assoc);
        if (f % 2 == moved) {
            Array<double, 2> d(3, 1);
            for (int k = 0; k < 3; ++k) d(k, 0) = sign * c_shift / std::sqrt(3.0);
            qnbase::Prop in, out;
            face->move(d, in, out);
        }
        out.push_back(tableOf(face));
    }
    return out;
}

// Two half cylinders and the discs closing them, separate and apart by c_shift: the cylinder's
// 4/6/4 with "solidify" one domain of volume pi r^2 h, as the sewing knits them. Either half
// moved, either way: the merged edges on the seam then lie on one side of it or on the other.
TEST_F(Knitting3D, CurvedFacesKnitIntoACylinder) { reported([] {
    const double r = 1.0, h = 2.0;
    for (const auto& [moved, sign] : {std::pair(0, 1.0), std::pair(1, 1.0), std::pair(0, -1.0), std::pair(1, -1.0)}) {
        SCOPED_TRACE(std::to_string(moved) + (sign > 0 ? " +" : " -"));
        const std::vector<Part3Table> faces = cylinderFaces(r, h, moved, sign);
        ASSERT_EQ(faces.size(), 4u);
        const double tol = c_repairTol * largestCoordinate(faces);
        const Knit closed = knit(faces, true);
        ASSERT_NE(closed.result, nullptr);
        const Part3Table& t = tableOf(closed.result);
        EXPECT_EQ(t.vertices.size(), 4u);
        EXPECT_EQ(t.edges.size(), 6u);
        EXPECT_EQ(t.faces.size(), 4u);
        EXPECT_EQ(t.numDomains, 1);
        const TableShape s = shapeOf(closed.result);
        ASSERT_EQ(s.solids.size(), 1u);
        EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
        EXPECT_NEAR(volumeOf(s.solids.front()), M_PI * r * r * h, 1e-4);
        expectSameTopology(s.shape, sewn(faces, tol, true), 10 * tol);
        expectHistoryOnInputs(closed.result, faces, 10 * tol);
    }
}); }

}  // namespace
