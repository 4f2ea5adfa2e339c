// Real parts, their render data from the kernel's renderer and virtual geometries over them
// for the tests of the render data of virtual geometries, and the welding of render data into a
// CGAL surface mesh by global vertex numbers. Free of any test framework.
#pragma once

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geom3virtual.h"
#include "geomvirtual.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "real/planetables.h"
#include "virtual/gridbox.h"

namespace virtualrendertest {

using qntavrel::Part3Table;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

inline void init() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

inline std::shared_ptr<Tavrel3Part> part(const Part3Table& t) {
    init();
    return std::make_shared<Tavrel3Part>(t);
}

inline int edgeBetween(const Part3Table& t, int s, int e) {
    for (std::size_t i = 0; i < t.edges.size(); ++i)
        if (t.edges[i].start == s && t.edges[i].end == e)
            return static_cast<int>(i);
    return -1;
}

// --- Real parts ---

inline Part3Table unitCube() {
    return qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1));
}
inline std::shared_ptr<Tavrel3Part> unitBoxPart() {
    return part(unitCube());
}

using planetables::boxWithSplitTop;

// The block [0, 10] x [0, 1] x [0, 1] whose edge from vertex 0 to vertex 1 is three collinear
// real edges (x 0..3, 3..6, 6..10; inner vertices 8 and 9), listed in chain.
inline std::shared_ptr<Tavrel3Part> longEdgeBlock(std::vector<int>* chain = nullptr) {
    auto p = part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 1, 1)));
    const int e = edgeBetween(p->table(), 0, 1);
    std::vector<int> vertices, edges;
    p->partitionEdgeFromParam(e, {0.3, 0.6}, true, vertices, edges);
    if (chain)
        *chain = {edges.at(0), edges.at(1), edges.at(2)};
    return p;
}

// The unit cube whose top front edge (vertex 4 to 5) is split by vertex 8 at x = 0.999: the
// short piece from 8 to 5 is the last edge.
inline std::shared_ptr<Tavrel3Part> shortEdgeBox() {
    auto p = part(unitCube());
    std::vector<int> vertices, edges;
    p->partitionEdgeFromParam(edgeBetween(p->table(), 4, 5), {0.999}, true, vertices, edges);
    return p;
}

// The kernel's cylinder of radius 1 and height 2 about the z axis: two lateral half faces
// (faces 0 and 1), two discs each bounded by two half circles.
inline std::shared_ptr<Tavrel3Part> cylinder() {
    return part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0));
}

// The block [0, 4]^3 whose six sides are 4 x 4 grids of unit squares (one domain).
inline std::shared_ptr<Tavrel3Part> gridBox4() {
    init();
    return virtualtest::gridBox(4);
}

// A surface object of one planar disc of radius 2 in z = 0 bounded by one full circle without
// vertex.
inline std::shared_ptr<Tavrel3Part> ringDisc() {
    const double r = 2.0;
    Part3Table t;
    t.type = 2;
    Part3Table::Edge e;
    e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), r);
    e.t0 = 0.0;
    e.t1 = 2 * 3.14159265358979323846;
    t.edges.push_back(e);
    Part3Table::Face disc;
    disc.surface =
        std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -r, r, -r, r);
    disc.parBox = {-r, r, -r, r};
    disc.edges = {{0, 1}};
    t.faces.push_back(disc);
    return part(t);
}

// --- Render data ---

inline std::shared_ptr<qndatacarrier::RenderDrawGeom3D> renderOf(const Tavrel3Part& p, int level) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    p.generateRenderDrawGeom(rd, false, {}, level);
    return rd;
}

// --- Virtual geometries ---

inline std::shared_ptr<Geom3Virtual> identityOver(const std::shared_ptr<Tavrel3Part>& real) {
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    return g;
}

// g after one virtualize request of the options set writes.
inline std::shared_ptr<Geom3Virtual> virtualized(const std::shared_ptr<Tavrel3Part>& real,
                                                 const std::function<void(qnbase::Prop&)>& set) {
    auto g = identityOver(real);
    qnbase::Prop in, out;
    set(in);
    g->virtualize(in, out);
    return g;
}

// The split top composited: the splitting edge and its two vertices ignored.
inline std::shared_ptr<Geom3Virtual> compositeTop(const std::shared_ptr<Tavrel3Part>& real) {
    const int mid = real->getNumEdg() - 1;
    return virtualized(real, [mid](qnbase::Prop& p) {
        p.init("ignoedg", qnbase::VecInt{mid});
        p.init("ignovtx", qnbase::VecInt{8, 9});
    });
}

// The long edge's inner vertices ignored: one composite edge of three real edges.
inline std::shared_ptr<Geom3Virtual> compositeLongEdge(const std::shared_ptr<Tavrel3Part>& real) {
    return virtualized(real, [](qnbase::Prop& p) { p.init("ignovtx", qnbase::VecInt{8, 9}); });
}

// The short edge collapsed: vertices 5 and 8 merged.
inline std::shared_ptr<Geom3Virtual> collapsedShortEdge(const std::shared_ptr<Tavrel3Part>& real) {
    const int shortEdge = real->getNumEdg() - 1;
    return virtualized(real, [shortEdge](qnbase::Prop& p) { p.init("colledg", qnbase::VecInt{shortEdge}); });
}

// The two lateral faces of the cylinder composited.
inline std::shared_ptr<Geom3Virtual> compositeCylinderSides(const std::shared_ptr<Tavrel3Part>& real) {
    return virtualized(real, [](qnbase::Prop& p) { p.init("compfac", qnbase::VecInt{0, 1}); });
}

// The edges of a grid box that lie inside one of its sides (not on a block edge).
inline qnbase::VecInt gridBoxInnerEdges(const Part3Table& t, int k) {
    qnbase::VecInt out;
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const DVec3& a = t.vertices[static_cast<std::size_t>(t.edges[e].start)].point;
        const DVec3& b = t.vertices[static_cast<std::size_t>(t.edges[e].end)].point;
        const double ca[3] = {a.x, a.y, a.z}, cb[3] = {b.x, b.y, b.z};
        int onSides = 0;
        for (int c = 0; c < 3; ++c)
            if (ca[c] == cb[c] && (ca[c] == 0.0 || ca[c] == k))
                ++onSides;
        if (onSides < 2)
            out.push_back(static_cast<int>(e));
    }
    return out;
}

// Every side of a grid box composited into one face: the block.
inline std::shared_ptr<Geom3Virtual> compositeGridSides(const std::shared_ptr<Tavrel3Part>& real, int k) {
    const qnbase::VecInt inner = gridBoxInnerEdges(real->table(), k);
    return virtualized(real, [&inner](qnbase::Prop& p) {
        p.init("ignoedg", inner);
        p.initString("ignoadj", "on");
    });
}

// A real part with its virtual geometry under test.
struct Case {
    std::string name;
    std::shared_ptr<Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> virt;
};

// The identity geometries of every fixture part.
inline std::vector<Case> identityCases() {
    std::vector<Case> out;
    for (auto& [name, real] :
         std::vector<std::pair<std::string, std::shared_ptr<Tavrel3Part>>>{{"split top", boxWithSplitTop()},
                                                                           {"long edge", longEdgeBlock()},
                                                                           {"short edge", shortEdgeBox()},
                                                                           {"cylinder", cylinder()},
                                                                           {"grid box", gridBox4()}})
        out.push_back({name, real, identityOver(real)});
    return out;
}

// The operated geometries of the fixtures.
inline std::vector<Case> operatedCases() {
    std::vector<Case> out;
    auto top = boxWithSplitTop();
    out.push_back({"composite top", top, compositeTop(top)});
    auto block = longEdgeBlock();
    out.push_back({"composite edge", block, compositeLongEdge(block)});
    auto box = shortEdgeBox();
    out.push_back({"collapsed edge", box, collapsedShortEdge(box)});
    auto cyl = cylinder();
    out.push_back({"composite cylinder", cyl, compositeCylinderSides(cyl)});
    auto grid = gridBox4();
    out.push_back({"composite grid", grid, compositeGridSides(grid, 4)});
    return out;
}

// --- Welding ---

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The valid sheets of rd welded by their global vertex numbers, each sheet turned over where
// flip(sheet) is true; false (with what was built so far) when a number has two positions or a
// triangle does not fit (an edge used a third time or twice the same way).
inline bool weld(const qndatacarrier::RenderDrawGeom3D& rd, SurfaceMesh& mesh,
                 const std::function<bool(int)>& flip = {}) {
    std::map<int, SurfaceMesh::Vertex_index> vertex;
    std::map<int, std::array<float, 3>> position;
    for (int f = 0; f < rd.getNumberOfSheets(); ++f) {
        const auto& sheet = rd.getSheet(f);
        if (!sheet.isValid())
            continue;
        const auto& numbers = rd.sheetVertexNumbers[static_cast<std::size_t>(f)];
        for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
            const auto& v = sheet.getVertex(k);
            const int n = numbers[static_cast<std::size_t>(k)];
            const auto [it, added] = position.emplace(n, std::array<float, 3>{v.x, v.y, v.z});
            if (added)
                vertex[n] = mesh.add_vertex(Kernel::Point_3(v.x, v.y, v.z));
            else if (it->second != std::array<float, 3>{v.x, v.y, v.z})
                return false;
        }
        const bool turn = flip && flip(f);
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
            const int* c = sheet.getTriangleArray() + 3 * t;
            auto a = vertex[numbers[static_cast<std::size_t>(c[0])]],
                 b = vertex[numbers[static_cast<std::size_t>(c[1])]],
                 d = vertex[numbers[static_cast<std::size_t>(c[2])]];
            if (turn)
                std::swap(a, b);
            if (mesh.add_face(a, b, d) == SurfaceMesh::null_face())
                return false;
        }
    }
    return true;
}

} // namespace virtualrendertest
