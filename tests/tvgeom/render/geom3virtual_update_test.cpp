// Tests of the render data of virtual 3-D geometries: identity geometries reproduce the real
// render data, composites join it, a collapsed edge shrinks it, closed surfaces stay closed (CGAL),
// the full mesh numbering, failures per face and of malformed input, the common edge meshes,
// and two threads writing from one geometry.
#include "geom3virtual_render.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include "errorlog.h"
#include "exception.h"
#include "geom3virtual.h"
#include "render/virtualrenderfixtures.h"
#include "virtual/virtualcsgfixtures.h"
#include "virtualentity.h"
#include "virtualtopo.h"

namespace {

using namespace virtualrendertest;
using qndatacarrier::RenderDrawGeom3D;
using qndatacarrier::RenderGeom3D;
namespace PMP = CGAL::Polygon_mesh_processing;

constexpr double kNormalTol = 1.0 / (1 << 20);

RenderGeom3D update(const Geom3Virtual& g, const RenderDrawGeom3D& real, bool meshNumbering = false) {
    RenderGeom3D out;
    g.updateRenderVirtual(real, meshNumbering, out);
    return out;
}

// The thrown exception of f (an empty one when none).
template <class F> qnbase::Exception thrown(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e;
    }
    ADD_FAILURE() << "nothing thrown";
    return qnbase::Exception();
}

DVec3 position(const qndatacarrier::VertexN3D& v) {
    return DVec3(v.x, v.y, v.z);
}
DVec3 normal(const qndatacarrier::VertexN3D& v) {
    return DVec3(v.nx, v.ny, v.nz);
}

// A sheet's triangles as position triples, each rotated to start at its smallest corner.
using Triple = std::array<std::array<float, 3>, 3>;
std::vector<Triple> triangles(const qndatacarrier::Sheet3D& s) {
    std::vector<Triple> out;
    for (int t = 0; t < s.getNumberOfTriangles(); ++t) {
        const int* c = s.getTriangleArray() + 3 * t;
        Triple tri;
        for (int k = 0; k < 3; ++k) {
            const auto& v = s.getVertex(c[k]);
            tri[static_cast<std::size_t>(k)] = {v.x, v.y, v.z};
        }
        std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
        out.push_back(tri);
    }
    std::sort(out.begin(), out.end());
    return out;
}

double area(const qndatacarrier::Sheet3D& s) {
    double a = 0;
    for (int t = 0; t < s.getNumberOfTriangles(); ++t) {
        const int* c = s.getTriangleArray() + 3 * t;
        const DVec3 p = position(s.getVertex(c[0])), q = position(s.getVertex(c[1])),
                    r = position(s.getVertex(c[2]));
        a += 0.5 * qnvec::cross(q - p, r - p).norm();
    }
    return a;
}

// Everything of a carrier as text, to compare two of them whole.
std::string fingerprint(const RenderDrawGeom3D& rd) {
    std::ostringstream s;
    s.precision(9);
    const auto box = [&](const qndatacarrier::BoundingBox3D& b) {
        s << '[' << b.getMinX() << ' ' << b.getMaxX() << ' ' << b.getMinY() << ' ' << b.getMaxY() << ' '
          << b.getMinZ() << ' ' << b.getMaxZ() << ']';
    };
    const auto adjacent = [&](const qndatacarrier::Adjacent& a) {
        s << '{';
        for (int i = 0; i < a.getNumberOfEntities(); ++i) {
            for (int k = 0; k < a.getNumberOfAdjacents(i); ++k)
                s << a.getAdjacents(i)[k] << ':' << a.getAdjacentOrientations(i)[k] << ' ';
            s << ';';
        }
        s << '}';
    };
    box(rd.getBoundingBox3D());
    for (int i = 0; i < rd.getNumberOfPoints(); ++i)
        s << " p" << rd.getPoint(i).x << ',' << rd.getPoint(i).y << ',' << rd.getPoint(i).z;
    for (int n : rd.pointVertexNumbers)
        s << ' ' << n;
    for (int c = 0; c < rd.getNumberOfCurves(); ++c) {
        const auto& curve = rd.getCurve(c);
        s << "\nc" << curve.isValid();
        for (int k = 0; k < curve.getNumberOfVertices(); ++k)
            s << ' ' << curve.getVertex(k).x << ',' << curve.getVertex(k).y << ',' << curve.getVertex(k).z;
        box(curve.getBoundingBox());
    }
    for (const auto& l : rd.curveVertexNumbers) {
        s << "\nn";
        for (int n : l)
            s << ' ' << n;
    }
    for (int f = 0; f < rd.getNumberOfSheets(); ++f) {
        const auto& sheet = rd.getSheet(f);
        s << "\ns" << sheet.isValid() << sheet.isComplete() << ' ' << sheet.getUpSolid() << ' '
          << sheet.getDownSolid();
        for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
            const auto& v = sheet.getVertex(k);
            s << ' ' << v.x << ',' << v.y << ',' << v.z << ',' << v.nx << ',' << v.ny << ',' << v.nz;
        }
        for (int k = 0; k < 3 * sheet.getNumberOfTriangles(); ++k)
            s << ' ' << sheet.getTriangleArray()[k];
        box(sheet.getBoundingBox());
    }
    for (const auto& l : rd.sheetVertexNumbers) {
        s << "\nm";
        for (int n : l)
            s << ' ' << n;
    }
    for (int d = 0; d < rd.getNumberOfSolids(); ++d)
        box(rd.getBoundingBoxSolid(d));
    adjacent(rd.getPointToCurveAdjacent());
    adjacent(rd.getCurveToPointAdjacent());
    adjacent(rd.getPointToSheetAdjacent());
    adjacent(rd.getSheetToPointAdjacent());
    adjacent(rd.getCurveToSheetAdjacent());
    adjacent(rd.getSheetToCurveAdjacent());
    adjacent(rd.getPointToSolidAdjacent());
    adjacent(rd.getSolidToPointAdjacent());
    adjacent(rd.getCurveToSolidAdjacent());
    adjacent(rd.getSolidToCurveAdjacent());
    adjacent(rd.getSheetToSolidAdjacent());
    adjacent(rd.getSolidToSheetAdjacent());
    return s.str();
}

// The adjacency and the boxes of a carrier without its vertex numbering.
std::string adjacencyPrint(const RenderDrawGeom3D& rd) {
    const std::string f = fingerprint(rd);
    return f.substr(f.find('{'));
}

// The valid sheets welded with the solid inside (a sheet whose up side is a solid turned over).
bool weldOutward(const RenderDrawGeom3D& rd, SurfaceMesh& mesh) {
    return weld(rd, mesh, [&rd](int f) { return rd.getSheet(f).getUpSolid() >= 0; });
}

void expectClosedSurface(const RenderDrawGeom3D& rd, double volume, double volumeTol) {
    SurfaceMesh mesh;
    ASSERT_TRUE(weldOutward(rd, mesh));
    EXPECT_TRUE(CGAL::is_closed(mesh));
    EXPECT_TRUE(CGAL::is_valid_polygon_mesh(mesh));
    EXPECT_TRUE(PMP::is_outward_oriented(mesh));
    EXPECT_FALSE(PMP::does_self_intersect(mesh));
    const long euler = static_cast<long>(mesh.number_of_vertices()) -
                       static_cast<long>(mesh.number_of_edges()) + static_cast<long>(mesh.number_of_faces());
    EXPECT_EQ(euler, 2);
    EXPECT_NEAR(PMP::volume(mesh), volume, volumeTol * std::abs(volume));
}

double weldedVolume(const RenderDrawGeom3D& rd) {
    SurfaceMesh mesh;
    EXPECT_TRUE(weldOutward(rd, mesh));
    return PMP::volume(mesh);
}

} // namespace

// --- Identity ---

// An identity geometry reproduces the real render data of every fixture at both levels: points,
// curves point by point, sheets triangle by triangle, up and down solids, boxes and all twelve
// adjacency lists; the full mesh numbering passes everything through unchanged.
TEST(Geom3VirtualRenderIdentity, ReproducesTheRealRenderData) {
    for (const Case& c : identityCases()) {
        for (int level : {0, 13}) {
            SCOPED_TRACE(testing::Message() << c.name << " level " << level);
            const auto real = renderOf(*c.real, level);
            const RenderGeom3D out = update(*c.virt, *real);
            ASSERT_EQ(out.getNumberOfPoints(), real->getNumberOfPoints());
            ASSERT_EQ(out.getNumberOfCurves(), real->getNumberOfCurves());
            ASSERT_EQ(out.getNumberOfSheets(), real->getNumberOfSheets());
            ASSERT_EQ(out.getNumberOfSolids(), real->getNumberOfSolids());
            for (int i = 0; i < out.getNumberOfPoints(); ++i) {
                EXPECT_EQ(out.getPoint(i).x, real->getPoint(i).x);
                EXPECT_EQ(out.getPoint(i).y, real->getPoint(i).y);
                EXPECT_EQ(out.getPoint(i).z, real->getPoint(i).z);
            }
            for (int e = 0; e < out.getNumberOfCurves(); ++e) {
                const auto &a = out.getCurve(e), &b = real->getCurve(e);
                EXPECT_EQ(a.isValid(), b.isValid()) << "curve " << e;
                ASSERT_EQ(a.getNumberOfVertices(), b.getNumberOfVertices()) << "curve " << e;
                for (int k = 0; k < a.getNumberOfVertices(); ++k) {
                    EXPECT_EQ(a.getVertex(k).x, b.getVertex(k).x);
                    EXPECT_EQ(a.getVertex(k).y, b.getVertex(k).y);
                    EXPECT_EQ(a.getVertex(k).z, b.getVertex(k).z);
                }
            }
            for (int f = 0; f < out.getNumberOfSheets(); ++f) {
                const auto &a = out.getSheet(f), &b = real->getSheet(f);
                EXPECT_EQ(a.isValid(), b.isValid()) << "sheet " << f;
                EXPECT_EQ(a.isComplete(), b.isComplete()) << "sheet " << f;
                EXPECT_EQ(a.getUpSolid(), b.getUpSolid()) << "sheet " << f;
                EXPECT_EQ(a.getDownSolid(), b.getDownSolid()) << "sheet " << f;
                EXPECT_EQ(triangles(a), triangles(b)) << "sheet " << f;
            }
            EXPECT_EQ(adjacencyPrint(out), adjacencyPrint(*real));
            const RenderGeom3D mesh = update(*c.virt, *real, true);
            EXPECT_EQ(fingerprint(mesh), fingerprint(out));
            // A drawing carrier, which has no entity maps, gets the same data.
            qndatacarrier::RenderDraw3D drawing;
            c.virt->updateRenderVirtual(*real, false, drawing);
            EXPECT_EQ(fingerprint(drawing), fingerprint(out));
        }
    }
}

// A closed edge without vertex: its curve's end points are points of their own (the kernel's
// renderer numbers the circle's two ends apart), not a failure of the whole update.
TEST(Geom3VirtualRenderIdentity, ClosedEdgeWithoutVertex) {
    const auto real = ringDisc();
    const auto rd = renderOf(*real, 0);
    RenderGeom3D out;
    ASSERT_NO_THROW(out = update(*identityOver(real), *rd));
    EXPECT_EQ(out.getNumberOfPoints(), 0);
    ASSERT_TRUE(out.getCurve(0).isValid());
    ASSERT_EQ(out.getCurve(0).getNumberOfVertices(), rd->getCurve(0).getNumberOfVertices());
    const auto& numbers = out.curveVertexNumbers[0];
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()),
              std::set<int>(rd->curveVertexNumbers[0].begin(), rd->curveVertexNumbers[0].end()));
}

// Written in place, the output is what a fresh carrier gets.
TEST(Geom3VirtualRenderIdentity, InPlace) {
    const auto real = boxWithSplitTop();
    const auto g = compositeTop(real);
    const auto rd = renderOf(*real, 0);
    const std::string expected = fingerprint(update(*g, *rd));
    g->updateRenderVirtual(*rd, false, *rd);
    EXPECT_EQ(fingerprint(*rd), expected);
}

// --- Composites ---

// The composite top's sheet has the area of the two real sheets; every output normal has unit
// length and is the normal of the real sheet vertex it comes from; every triangle faces with its
// three vertex normals. Likewise the cylinder's composite side and every side of the grid box.
TEST(Geom3VirtualRenderComposite, SheetsJoinTheRealSheets) {
    for (const Case& c : operatedCases()) {
        if (c.name == "composite edge" || c.name == "collapsed edge")
            continue;
        for (int level : {0, 13}) {
            SCOPED_TRACE(testing::Message() << c.name << " level " << level);
            const auto real = renderOf(*c.real, level);
            const RenderGeom3D out = update(*c.virt, *real);
            const qngeom::VirtualTopo& topo = *c.virt->virtualTopo();
            ASSERT_EQ(out.getNumberOfSheets(), c.virt->getNumFac());
            for (int f = 0; f < out.getNumberOfSheets(); ++f) {
                SCOPED_TRACE(testing::Message() << "face " << f);
                const auto& sheet = out.getSheet(f);
                ASSERT_TRUE(sheet.isValid());
                EXPECT_TRUE(sheet.isComplete());
                qngeom::RealEntList members;
                topo.getRealEnt(2, f, members, false);
                double sum = 0;
                for (const auto& [r, dir] : members)
                    sum += area(real->getSheet(r));
                EXPECT_NEAR(area(sheet), sum, 1e-12 * sum);
                for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
                    const auto& v = sheet.getVertex(k);
                    const DVec3 n = normal(v);
                    EXPECT_NEAR(n.norm(), 1.0, kNormalTol);
                    bool found = false;
                    for (const auto& [r, dir] : members) {
                        const auto& rs = real->getSheet(r);
                        for (int j = 0; j < rs.getNumberOfVertices() && !found; ++j) {
                            const auto& w = rs.getVertex(j);
                            if (w.x != v.x || w.y != v.y || w.z != v.z)
                                continue;
                            found = true;
                            const DVec3 expected = normal(w) * (dir == qngeom::Reverse ? -1.0 : 1.0);
                            EXPECT_LT((n - expected).norm(), kNormalTol);
                        }
                        if (found)
                            break;
                    }
                    EXPECT_TRUE(found) << "vertex " << k;
                }
                for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
                    const int* tc = sheet.getTriangleArray() + 3 * t;
                    const DVec3 p = position(sheet.getVertex(tc[0])), q = position(sheet.getVertex(tc[1])),
                                r = position(sheet.getVertex(tc[2]));
                    const DVec3 g = qnvec::cross(q - p, r - p);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_GT(g * normal(sheet.getVertex(tc[k])), 0.0) << "triangle " << t;
                }
            }
        }
    }
}

// The composite edge of three real curves of n1, n2 and n3 vertices is one curve of
// n1 + n2 + n3 - 2 vertices through them; its two joints are new output points, numbered after
// the points.
TEST(Geom3VirtualRenderComposite, CompositeEdgeJoinsThreeCurves) {
    std::vector<int> chain;
    const auto real = longEdgeBlock(&chain);
    const auto g = compositeLongEdge(real);
    const auto rd = renderOf(*real, 13);
    const RenderGeom3D out = update(*g, *rd);
    const int e = g->virtualTopo()->getVirtEntIx(1, chain[0]);
    ASSERT_GE(e, 0);
    std::vector<DVec3> expected;
    for (std::size_t j = 0; j < chain.size(); ++j) {
        const auto& curve = rd->getCurve(chain[j]);
        for (int k = j == 0 ? 0 : 1; k < curve.getNumberOfVertices(); ++k)
            expected.push_back(DVec3(curve.getVertex(k).x, curve.getVertex(k).y, curve.getVertex(k).z));
    }
    const auto& curve = out.getCurve(e);
    ASSERT_TRUE(curve.isValid());
    ASSERT_EQ(curve.getNumberOfVertices(), static_cast<int>(expected.size()));
    int n = 0;
    for (int r : chain)
        n += rd->getCurve(r).getNumberOfVertices();
    EXPECT_EQ(curve.getNumberOfVertices(), n - 2);
    for (int k = 0; k < curve.getNumberOfVertices(); ++k)
        EXPECT_EQ((DVec3(curve.getVertex(k).x, curve.getVertex(k).y, curve.getVertex(k).z) -
                   expected[static_cast<std::size_t>(k)])
                      .norm(),
                  0.0);
    const auto& numbers = out.curveVertexNumbers[static_cast<std::size_t>(e)];
    ASSERT_EQ(numbers.size(), expected.size());
    EXPECT_LT(numbers.front(), out.getNumberOfPoints());
    EXPECT_LT(numbers.back(), out.getNumberOfPoints());
    for (std::size_t k = 1; k + 1 < numbers.size(); ++k)
        EXPECT_GE(numbers[k], out.getNumberOfPoints());
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), numbers.size());
    EXPECT_EQ(out.getNumberOfPoints(), g->getNumVtx());
}

// --- Closed surfaces ---

// Every output of the fixtures welded by its vertex numbers is a closed, outward 2-manifold of
// genus 0 free of self-intersections, with the volume of the real render data welded alike.
TEST(Geom3VirtualRenderClosed, OutputsAreClosedOutwardManifolds) {
    std::vector<Case> cases = identityCases();
    for (const Case& c : operatedCases())
        if (c.name != "collapsed edge")
            cases.push_back(c);
    for (const Case& c : cases) {
        for (int level : {0, 13}) {
            SCOPED_TRACE(testing::Message() << c.name << " level " << level);
            const auto real = renderOf(*c.real, level);
            const RenderGeom3D out = update(*c.virt, *real);
            expectClosedSurface(out, weldedVolume(*real), 1e-12);
        }
    }
}

// --- Collapse ---

// After the short edge's collapse: one point for the merged vertex, no curve for the edge, no
// triangle of zero area, every triangle facing with its real face, a closed genus-0 surface, and
// an area within that of the real triangles touching the collapsed edge.
TEST(Geom3VirtualRenderCollapse, ShortEdgeShrinksToAPoint) {
    const auto real = shortEdgeBox();
    const int shortEdge = real->getNumEdg() - 1;
    const auto g = collapsedShortEdge(real);
    for (int level : {0, 13}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const auto rd = renderOf(*real, level);
        const RenderGeom3D out = update(*g, *rd);
        EXPECT_EQ(out.getNumberOfPoints(), real->getNumVtx() - 1);
        EXPECT_EQ(out.getNumberOfCurves(), real->getNumEdg() - 1);
        EXPECT_EQ(g->virtualTopo()->getVirtEntIx(1, shortEdge), -1);
        const qngeom::VirtualTopo& topo = *g->virtualTopo();
        // The collapsed edge's end points and its vertex numbers.
        const auto& shortNumbers = rd->curveVertexNumbers[static_cast<std::size_t>(shortEdge)];
        const std::set<int> shortSet(shortNumbers.begin(), shortNumbers.end());
        double realArea = 0, touching = 0, outArea = 0;
        for (int f = 0; f < rd->getNumberOfSheets(); ++f) {
            const auto& s = rd->getSheet(f);
            realArea += area(s);
            const auto& numbers = rd->sheetVertexNumbers[static_cast<std::size_t>(f)];
            for (int t = 0; t < s.getNumberOfTriangles(); ++t) {
                const int* c = s.getTriangleArray() + 3 * t;
                bool touches = false;
                for (int k = 0; k < 3; ++k)
                    touches = touches || shortSet.count(numbers[static_cast<std::size_t>(c[k])]) > 0;
                if (!touches)
                    continue;
                const DVec3 p = position(s.getVertex(c[0])), q = position(s.getVertex(c[1])),
                            r = position(s.getVertex(c[2]));
                touching += 0.5 * qnvec::cross(q - p, r - p).norm();
            }
        }
        for (int f = 0; f < out.getNumberOfSheets(); ++f) {
            const auto& s = out.getSheet(f);
            ASSERT_TRUE(s.isValid()) << "face " << f;
            outArea += area(s);
            qngeom::RealEntList members;
            topo.getRealEnt(2, f, members, false);
            ASSERT_EQ(members.size(), 1u);
            const DVec3 faceNormal = normal(rd->getSheet(members[0].first).getVertex(0));
            for (int t = 0; t < s.getNumberOfTriangles(); ++t) {
                const int* c = s.getTriangleArray() + 3 * t;
                const DVec3 p = position(s.getVertex(c[0])), q = position(s.getVertex(c[1])),
                            r = position(s.getVertex(c[2]));
                const DVec3 n = qnvec::cross(q - p, r - p);
                EXPECT_GT(n.norm(), 0.0) << "face " << f << " triangle " << t;
                EXPECT_GT(n * faceNormal, 0.0) << "face " << f << " triangle " << t;
            }
        }
        EXPECT_LT(std::abs(outArea - realArea), touching);
        // The vertex that gave way is drawn nowhere: every sheet vertex on the collapsed edge's
        // curve lies at the merged vertex's point.
        const int merged = topo.getVirtEntIx(0, real->getNumVtx() - 1);
        ASSERT_GE(merged, 0);
        const auto& kept = out.getPoint(merged);
        std::set<std::array<float, 3>> onShortCurve;
        const auto& shortCurve = rd->getCurve(shortEdge);
        for (int k = 0; k < shortCurve.getNumberOfVertices(); ++k)
            onShortCurve.insert(
                {shortCurve.getVertex(k).x, shortCurve.getVertex(k).y, shortCurve.getVertex(k).z});
        const std::array<float, 3> keptAt = {static_cast<float>(kept.x), static_cast<float>(kept.y),
                                             static_cast<float>(kept.z)};
        ASSERT_TRUE(onShortCurve.count(keptAt));
        for (int f = 0; f < out.getNumberOfSheets(); ++f)
            for (int k = 0; k < out.getSheet(f).getNumberOfVertices(); ++k) {
                const auto& v = out.getSheet(f).getVertex(k);
                const std::array<float, 3> at = {v.x, v.y, v.z};
                if (onShortCurve.count(at)) {
                    EXPECT_EQ(at, keptAt) << "face " << f << " vertex " << k;
                }
            }
        SurfaceMesh mesh;
        ASSERT_TRUE(weldOutward(out, mesh));
        EXPECT_TRUE(CGAL::is_closed(mesh));
        EXPECT_TRUE(CGAL::is_valid_polygon_mesh(mesh));
        const long euler = static_cast<long>(mesh.number_of_vertices()) -
                           static_cast<long>(mesh.number_of_edges()) +
                           static_cast<long>(mesh.number_of_faces());
        EXPECT_EQ(euler, 2);
    }
}

// --- Merged edges ---

// Two squares, each bounded by its own copy of their common side, with the copies and their ends
// merged: the second square's vertices on that side are drawn at the first's, so the two sheets
// weld into one disc of 6 vertices, 9 edges and 4 triangles.
TEST(Geom3VirtualRenderMerge, MergedCopiesShareTheirPoints) {
    const auto real = csgtest::twoSquaresWithCopies();
    const auto g = csgtest::mergedSquares(real);
    ASSERT_EQ(g->getNumVtx(), 6);
    ASSERT_EQ(g->getNumEdg(), 7);
    const auto rd = renderOf(*real, 0);
    const RenderGeom3D out = update(*g, *rd);
    EXPECT_EQ(out.getNumberOfPoints(), 6);
    EXPECT_EQ(out.getNumberOfCurves(), 7);
    ASSERT_EQ(out.getNumberOfSheets(), 2);
    double total = 0;
    for (int f = 0; f < 2; ++f) {
        ASSERT_TRUE(out.getSheet(f).isValid());
        total += area(out.getSheet(f));
    }
    EXPECT_NEAR(total, 2.0, 1e-12);
    SurfaceMesh mesh;
    ASSERT_TRUE(weld(out, mesh));
    EXPECT_EQ(mesh.number_of_vertices(), 6u);
    EXPECT_EQ(mesh.number_of_edges(), 9u);
    EXPECT_EQ(mesh.number_of_faces(), 4u);
    EXPECT_TRUE(CGAL::is_valid_polygon_mesh(mesh));
}

// The same squares with the two copies sampled apart (a point at y = 0.3 on the first, at 0.5 on
// the second, each sheet fanned to its own point): the common side is drawn through 0, 0.3, 0.5
// and 1, each sheet split at the other's point, and the sheets still weld into one disc.
TEST(Geom3VirtualRenderMerge, MergedCopiesGetTheCommonEdgeMesh) {
    const auto real = csgtest::twoSquaresWithCopies();
    const auto g = csgtest::mergedSquares(real);
    auto rd = std::dynamic_pointer_cast<RenderDrawGeom3D>(renderOf(*real, 0)->clone());
    // Curve 1 runs from (1, 0) up to (1, 1), curve 7 back down.
    const auto reCurve = [&](int e, const std::vector<DVec3>& points, const std::vector<int>& numbers) {
        auto& curve = rd->curve(e);
        curve.clear();
        for (const DVec3& p : points)
            curve.appendVertex(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        rd->curveVertexNumbers[static_cast<std::size_t>(e)] = numbers;
    };
    reCurve(1, {DVec3(1, 0, 0), DVec3(1, 0.3, 0), DVec3(1, 1, 0)}, {1, 100, 2});
    reCurve(7, {DVec3(1, 1, 0), DVec3(1, 0.5, 0), DVec3(1, 0, 0)}, {7, 101, 4});
    const auto reSheet = [&](int f, const std::vector<DVec3>& points, const std::vector<int>& numbers,
                             const std::vector<std::array<int, 3>>& tris) {
        auto& sheet = rd->sheet(f);
        sheet.allocate(static_cast<int>(points.size()), static_cast<int>(tris.size()));
        for (std::size_t k = 0; k < points.size(); ++k)
            sheet.setVertex(static_cast<int>(k), static_cast<float>(points[k].x),
                            static_cast<float>(points[k].y), 0.f, 0.f, 0.f, 1.f);
        for (std::size_t t = 0; t < tris.size(); ++t)
            sheet.setTriangle(static_cast<int>(t), tris[t][0], tris[t][1], tris[t][2]);
        rd->sheetVertexNumbers[static_cast<std::size_t>(f)] = numbers;
    };
    reSheet(0, {DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(1, 1, 0), DVec3(0, 1, 0), DVec3(1, 0.3, 0)},
            {0, 1, 2, 3, 100}, {{0, 1, 4}, {0, 4, 2}, {0, 2, 3}});
    reSheet(1, {DVec3(1, 0, 0), DVec3(2, 0, 0), DVec3(2, 1, 0), DVec3(1, 1, 0), DVec3(1, 0.5, 0)},
            {4, 5, 6, 7, 101}, {{1, 2, 3}, {1, 3, 4}, {1, 4, 0}});
    const RenderGeom3D out = update(*g, *rd);
    const int side = g->virtualTopo()->getVirtEntIx(1, 1);
    ASSERT_GE(side, 0);
    const auto& curve = out.getCurve(side);
    ASSERT_TRUE(curve.isValid());
    std::vector<double> ys;
    for (int k = 0; k < curve.getNumberOfVertices(); ++k)
        ys.push_back(curve.getVertex(k).y);
    EXPECT_EQ(ys, (std::vector<double>{0, 0.3f, 0.5f, 1}));
    double total = 0;
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(testing::Message() << "face " << f);
        ASSERT_TRUE(out.getSheet(f).isValid());
        EXPECT_EQ(out.getSheet(f).getNumberOfVertices(), 6);
        EXPECT_EQ(out.getSheet(f).getNumberOfTriangles(), 4);
        total += area(out.getSheet(f));
    }
    EXPECT_NEAR(total, 2.0, 1e-6);
    SurfaceMesh mesh;
    ASSERT_TRUE(weld(out, mesh));
    EXPECT_EQ(mesh.number_of_vertices(), 8u);
    EXPECT_EQ(mesh.number_of_faces(), 8u);
    EXPECT_EQ(mesh.number_of_edges(), 15u);
    EXPECT_TRUE(CGAL::is_valid_polygon_mesh(mesh));
    // The curve's points are the sheets' points on the side.
    const auto& numbers = out.curveVertexNumbers[static_cast<std::size_t>(side)];
    for (int f = 0; f < 2; ++f) {
        const auto& sheetNumbers = out.sheetVertexNumbers[static_cast<std::size_t>(f)];
        for (int n : numbers)
            EXPECT_NE(std::find(sheetNumbers.begin(), sheetNumbers.end(), n), sheetNumbers.end())
                << "face " << f;
    }
}

// --- The full mesh numbering ---

// A vertex without real vertex at the front of the full mesh list: the point count shrinks by
// one, the lists are compacted back to those of the real render, and the point map names the
// kept mesh vertices.
TEST(Geom3VirtualRenderMeshNumbering, EntityWithoutRealEntityIsLeftOut) {
    const auto real = boxWithSplitTop();
    const auto g = identityOver(real);
    auto topo = std::make_shared<qngeom::VirtualTopo>(*g->virtualTopo());
    topo->meshEnt[0].insert(topo->meshEnt[0].begin(), std::make_shared<qngeom::MergedVtx>());
    topo->forgetIdentity();
    g->setVirtualTopo(topo);
    ASSERT_EQ(topo->getNEntMesh(0), real->getNumVtx() + 1);
    const auto rd = renderOf(*real, 0);
    const RenderGeom3D out = update(*g, *rd, true);
    EXPECT_EQ(out.getNumberOfPoints(), real->getNumVtx());
    EXPECT_EQ(adjacencyPrint(out), adjacencyPrint(*rd));
    std::vector<int> expected;
    for (int v = 0; v < real->getNumVtx(); ++v)
        expected.push_back(v + 1);
    expected.push_back(0);
    EXPECT_EQ(out.getPointMap(), expected);
    // The physics numbering keeps every vertex.
    const RenderGeom3D physics = update(*g, *rd, false);
    EXPECT_EQ(fingerprint(physics), fingerprint(update(*identityOver(real), *rd)));
}

// The split edge of the top kept for meshing: the physics numbering draws the composite top,
// the mesh numbering the full mesh list with the kept edge and its vertices; both are closed.
TEST(Geom3VirtualRenderMeshNumbering, MeshControlEntitiesAreDrawnInTheMeshView) {
    const auto real = boxWithSplitTop();
    const int mid = real->getNumEdg() - 1;
    const auto g = virtualized(real, [mid](qnbase::Prop& p) {
        p.init("ignoedg", qnbase::VecInt{mid});
        p.initInt("keepformesh", 1);
    });
    const qngeom::VirtualTopo& topo = *g->virtualTopo();
    ASSERT_GT(topo.getNEntMesh(1), g->getNumEdg());
    const auto rd = renderOf(*real, 0);
    const RenderGeom3D physics = update(*g, *rd, false);
    const RenderGeom3D mesh = update(*g, *rd, true);
    EXPECT_EQ(physics.getNumberOfCurves(), g->getNumEdg());
    EXPECT_EQ(physics.getNumberOfSheets(), g->getNumFac());
    EXPECT_EQ(mesh.getNumberOfPoints(), topo.getNEntMesh(0));
    EXPECT_EQ(mesh.getNumberOfCurves(), topo.getNEntMesh(1));
    EXPECT_EQ(mesh.getNumberOfSheets(), topo.getNEntMesh(2));
    const double volume = weldedVolume(*rd);
    {
        SCOPED_TRACE("physics");
        expectClosedSurface(physics, volume, 1e-12);
    }
    {
        SCOPED_TRACE("mesh");
        expectClosedSurface(mesh, volume, 1e-12);
    }
    // The mesh view's adjacency, as the geometry itself gives it in that view.
    const auto adj = g->getDomAdjMeshGeom();
    const auto& edgeFaces = adj->getAdjForDimPair(1, 2, qngeom::DropVoids);
    ASSERT_EQ(mesh.getCurveToSheetAdjacent().getNumberOfEntities(), static_cast<int>(edgeFaces.size()));
    for (std::size_t e = 0; e < edgeFaces.size(); ++e)
        EXPECT_EQ(mesh.getCurveToSheetAdjacent().getNumberOfAdjacents(static_cast<int>(e)),
                  edgeFaces[e].size());
}

// --- Failures ---

// A curve running through a vertex number that the sheets of its faces lack fails their
// retriangulation: those sheets are not valid and carry the box of their real sheets, the trace
// log names the faces, every other face is written.
TEST(Geom3VirtualRenderFailures, FailingFaceCostsOnlyItsSheet) {
    const auto real = shortEdgeBox();
    const auto g = identityOver(real);
    auto rd = std::dynamic_pointer_cast<RenderDrawGeom3D>(renderOf(*real, 0)->clone());
    // Edge 0 gets a middle vertex of a number no sheet has.
    const int e = 0;
    auto& curve = rd->curve(e);
    std::vector<qndatacarrier::Vertex3D> vertices;
    for (int k = 0; k < curve.getNumberOfVertices(); ++k)
        vertices.push_back(curve.getVertex(k));
    const auto& a = vertices.front();
    const auto& b = vertices.back();
    vertices.insert(vertices.begin() + 1, {0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)});
    curve.clear();
    for (const auto& v : vertices)
        curve.appendVertex(v.x, v.y, v.z);
    auto& numbers = rd->curveVertexNumbers[static_cast<std::size_t>(e)];
    numbers.insert(numbers.begin() + 1, 100000);

    const std::string logFile =
        std::string(::testing::TempDir()) + "virtualrender" + std::to_string(::getpid()) + ".log";
    qnutil::ErrorLog& log = qnutil::ErrorLog::getInstance();
    ASSERT_TRUE(log.setTargetToFile(logFile));
    log.setReportLevel(qnutil::ErrorLog::warning);
    log.activateAllModuleReporting();
    log.setActive(true);
    const RenderGeom3D out = update(*g, *rd);
    log.closeTarget();

    const auto adj = real->getDomAdj();
    std::set<int> failing;
    for (const auto& [f, side] : adj->getAdjForDimPair(1, 2, qngeom::DropVoids)[static_cast<std::size_t>(e)])
        failing.insert(f);
    ASSERT_EQ(failing.size(), 2u);
    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    for (int f = 0; f < out.getNumberOfSheets(); ++f) {
        SCOPED_TRACE(testing::Message() << "face " << f);
        const auto& s = out.getSheet(f);
        if (failing.count(f)) {
            EXPECT_FALSE(s.isValid());
            EXPECT_EQ(s.getBoundingBox(), rd->getSheet(f).getBoundingBox());
            EXPECT_NE(text.str().find("Face " + std::to_string(f + 1) + ":"), std::string::npos)
                << text.str();
        } else {
            EXPECT_TRUE(s.isValid());
            EXPECT_EQ(triangles(s), triangles(rd->getSheet(f)));
        }
    }
    EXPECT_NE(text.str().find("Internal_geometry_error"), std::string::npos) << text.str();
    std::remove(logFile.c_str());
}

// A composite face with one invalid real sheet is written but not complete; without any valid
// sheet it is not valid with the union box; a domain with no valid sheet or curve keeps the
// inverted float box, which meets nothing.
TEST(Geom3VirtualRenderFailures, InvalidRealSheets) {
    const auto real = boxWithSplitTop();
    const auto g = compositeTop(real);
    const int top = g->virtualTopo()->getVirtEntIx(2, 5);
    ASSERT_EQ(g->virtualTopo()->getVirtEntIx(2, 6), top);
    {
        auto rd = std::dynamic_pointer_cast<RenderDrawGeom3D>(renderOf(*real, 0)->clone());
        rd->sheet(6).setValid(false);
        const RenderGeom3D out = update(*g, *rd);
        EXPECT_TRUE(out.getSheet(top).isValid());
        EXPECT_FALSE(out.getSheet(top).isComplete());
        EXPECT_EQ(triangles(out.getSheet(top)), triangles(rd->getSheet(5)));
    }
    {
        auto rd = std::dynamic_pointer_cast<RenderDrawGeom3D>(renderOf(*real, 0)->clone());
        rd->sheet(5).setValid(false);
        rd->sheet(6).setValid(false);
        const RenderGeom3D out = update(*g, *rd);
        EXPECT_FALSE(out.getSheet(top).isValid());
        const auto &a = rd->getSheet(5).getBoundingBox(), &b = rd->getSheet(6).getBoundingBox();
        const qndatacarrier::BoundingBox3D expected(
            std::min(a.getMinX(), b.getMinX()), std::max(a.getMaxX(), b.getMaxX()),
            std::min(a.getMinY(), b.getMinY()), std::max(a.getMaxY(), b.getMaxY()),
            std::min(a.getMinZ(), b.getMinZ()), std::max(a.getMaxZ(), b.getMaxZ()));
        EXPECT_EQ(out.getSheet(top).getBoundingBox(), expected);
    }
    {
        auto rd = std::dynamic_pointer_cast<RenderDrawGeom3D>(renderOf(*real, 0)->clone());
        for (int f = 0; f < rd->getNumberOfSheets(); ++f)
            rd->sheet(f).setValid(false);
        for (int e = 0; e < rd->getNumberOfCurves(); ++e)
            rd->curve(e).setValid(false);
        const RenderGeom3D out = update(*g, *rd);
        ASSERT_EQ(out.getNumberOfSolids(), 1);
        const auto box = out.getBoundingBoxSolid(0);
        EXPECT_EQ(box, qndatacarrier::BoundingBox3D());
        EXPECT_GT(box.getMinX(), box.getMaxX());
        EXPECT_FALSE(box.intersects(qndatacarrier::BoundingBox3D(-10.f, 10.f, -10.f, 10.f, -10.f, 10.f)));
    }
}

// Malformed real render data fails before the output changes, naming what disagrees.
TEST(Geom3VirtualRenderFailures, MalformedRealDataFailsFirst) {
    const auto real = boxWithSplitTop();
    const auto g = identityOver(real);
    using Edit = std::function<void(RenderDrawGeom3D&)>;
    struct Mutation {
        const char* name;
        Edit edit;
        const char* param;
        const char* value;
    };
    const std::vector<Mutation> mutations = {
        {"render data of another part", nullptr, "Points", "8"},
        {"a point number missing", [](RenderDrawGeom3D& rd) { rd.pointVertexNumbers.pop_back(); }, "Points",
         "10"},
        {"a valid curve without its numbers",
         [](RenderDrawGeom3D& rd) { rd.curveVertexNumbers[3].pop_back(); }, "Curve", "4"},
        {"a valid sheet without its numbers", [](RenderDrawGeom3D& rd) { rd.sheetVertexNumbers[2].clear(); },
         "Sheet", "3"},
        {"a negative number", [](RenderDrawGeom3D& rd) { rd.sheetVertexNumbers[1][0] = -4; }, "Sheet", "2"},
        {"a triangle corner outside its sheet",
         [](RenderDrawGeom3D& rd) {
             auto& s = rd.sheet(4);
             s.setTriangle(0, 0, 1, s.getNumberOfVertices());
         },
         "Sheet", "5"},
    };
    for (const Mutation& m : mutations) {
        SCOPED_TRACE(m.name);
        std::shared_ptr<RenderDrawGeom3D> rd;
        if (m.edit) {
            rd = std::dynamic_pointer_cast<RenderDrawGeom3D>(renderOf(*real, 0)->clone());
            m.edit(*rd);
        } else {
            rd = renderOf(*part(unitCube()), 0);
        }
        RenderGeom3D out;
        out.allocate(0, 0, 0, 3);
        out.label = "untouched";
        const qnbase::Exception e = thrown([&] { g->updateRenderVirtual(*rd, false, out); });
        EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
        EXPECT_EQ(e.getFile(0), "geom3virtual_render");
        ASSERT_GE(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), m.param);
        EXPECT_EQ(e.getParamSecond(0, 0), m.value);
        EXPECT_EQ(out.getNumberOfPoints(), 3);
        EXPECT_EQ(out.label, "untouched");
    }
}

// Topologies breaking the invariants the render update relies on: a real face in two faces, a
// curve ending at a real vertex that no vertex stands for.
TEST(Geom3VirtualRenderFailures, BrokenTopologyInvariants) {
    const auto real = unitBoxPart();
    const auto rd = renderOf(*real, 0);
    {
        const auto g = identityOver(real);
        auto topo = std::make_shared<qngeom::VirtualTopo>(*g->virtualTopo());
        topo->ent[2].push_back(topo->ent[2][0]);
        topo->forgetIdentity();
        g->setVirtualTopo(topo);
        const qnbase::Exception e = thrown([&] { update(*g, *rd); });
        EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
        EXPECT_EQ(e.getFile(0), "geom3virtual_render");
        EXPECT_EQ(e.getParamFirst(0, 1), "Real face");
        EXPECT_EQ(e.getParamSecond(0, 1), "1");
    }
    {
        const auto g = identityOver(real);
        auto topo = std::make_shared<qngeom::VirtualTopo>(*g->virtualTopo());
        topo->ent[0].erase(topo->ent[0].begin());
        topo->updateRealToVirtMap(0, false, false);
        g->setVirtualTopo(topo);
        const qnbase::Exception e = thrown([&] { update(*g, *rd); });
        EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
        EXPECT_EQ(e.getFile(0), "geom3virtual_render");
        EXPECT_EQ(e.getDetail(0), "A curve end point has no output point");
    }
}

// --- Common edge meshes ---

namespace {

std::vector<DVec3> alongX(std::initializer_list<double> xs) {
    std::vector<DVec3> out;
    for (double x : xs)
        out.push_back(DVec3(x, 0, 0));
    return out;
}

std::vector<double> xsOf(const std::vector<DVec3>& points) {
    std::vector<double> out;
    for (const DVec3& p : points)
        out.push_back(p.x);
    return out;
}

} // namespace

// Closed forms: inner points at 0.3 and 0.5 of two polylines on one segment give the common
// points 0, 0.3, 0.5, 1; points within the tolerance share one; a zero-length segment does not
// shrink the tolerance; polylines of no length give their two ends.
TEST(Geom3VirtualRenderCommonEdgeMesh, ClosedForms) {
    using Match = std::vector<std::vector<std::pair<int, int>>>;
    struct Closed {
        const char* name;
        std::vector<std::vector<DVec3>> polylines;
        std::vector<double> common;
        Match match;
    };
    const std::vector<Closed> cases = {
        {"two inner points",
         {alongX({0, 0.3, 1}), alongX({0, 0.5, 1})},
         {0, 0.3, 0.5, 1},
         {{{0, 0}, {1, 1}, {2, 3}}, {{0, 0}, {1, 2}, {2, 3}}}},
        {"within the tolerance",
         {alongX({0, 0.3, 1}), alongX({0, 0.3 + 1e-9, 1})},
         {0, 0.3, 1},
         {{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}}},
        {"a zero-length segment",
         {alongX({0, 0, 0.3, 1}), alongX({0, 0.301, 1})},
         {0, 0.3, 1},
         {{{0, 0}, {1, 0}, {2, 1}, {3, 2}}, {{0, 0}, {1, 1}, {2, 2}}}},
        {"no length",
         {alongX({0.5, 0.5, 0.5}), alongX({0.5, 0.5})},
         {0.5, 0.5},
         {{{0, 0}, {2, 1}}, {{0, 0}, {1, 1}}}},
        {"three polylines",
         {alongX({0, 1}), alongX({0, 0.25, 1}), alongX({0, 0.75, 1})},
         {0, 0.25, 0.75, 1},
         {{{0, 0}, {1, 3}}, {{0, 0}, {1, 1}, {2, 3}}, {{0, 0}, {1, 2}, {2, 3}}}},
    };
    for (const Closed& c : cases) {
        SCOPED_TRACE(c.name);
        Match match;
        std::vector<DVec3> common;
        RenderFaceUpdate::getCommonEdgeMesh(c.polylines, match, common);
        EXPECT_EQ(xsOf(common), c.common);
        EXPECT_EQ(match, c.match);
    }
}

// A merged edge running backwards: its segments are matched against the target's common mesh
// from its far end, and each segment's entry holds its inner common points in the target's
// direction with the direction from its smaller to its larger point.
TEST(Geom3VirtualRenderCommonEdgeMesh, ReversedMergedEdgeMatchesBackwards) {
    std::vector<DVec3> pts = {DVec3(0, 0, 0), DVec3(0.3, 0, 0), DVec3(1, 0, 0),
                              DVec3(1, 0, 0), DVec3(0.5, 0, 0), DVec3(0, 0, 0)};
    const std::vector<std::vector<int>> edgePoints = {{0, 1, 2}, {3, 4, 5}};
    std::set<int> swapVtx;
    RenderFaceUpdate::MergedSegMap segs;
    RenderFaceUpdate::mergeEdgeMesh(0, {{1, qngeom::Reverse}}, edgePoints, pts, {}, {}, swapVtx, segs);
    ASSERT_EQ(pts.size(), 8u);
    EXPECT_EQ(xsOf({pts[6], pts[7]}), (std::vector<double>{0.3, 0.5}));
    EXPECT_EQ(swapVtx, (std::set<int>{6, 7}));
    ASSERT_EQ(segs.size(), 2u);
    // The target's segment from 0.3 to 1 holds 0.5, running from point 1 to point 2.
    const auto& t = segs.at({1, 2});
    EXPECT_EQ(t.first, qngeom::Forward);
    ASSERT_EQ(t.second.size(), 1);
    EXPECT_EQ(t.second[0], 7);
    // The merged edge's segment from 0.5 (point 4) to 0 (point 5) holds 0.3; along the common
    // mesh it runs from point 5 to point 4, against the order of its key.
    const auto& m = segs.at({4, 5});
    EXPECT_EQ(m.first, qngeom::Reverse);
    ASSERT_EQ(m.second.size(), 1);
    EXPECT_EQ(m.second[0], 6);
}

// --- Threads ---

namespace {

struct RaceJob {
    const Geom3Virtual* g;
    const RenderDrawGeom3D* real;
    bool meshNumbering;
    RenderGeom3D out;
    std::string error;
};

void* raceRun(void* arg) {
    auto* job = static_cast<RaceJob*>(arg);
    try {
        job->g->updateRenderVirtual(*job->real, job->meshNumbering, job->out);
    } catch (const qnbase::Exception& e) {
        job->error = e.toString();
    }
    return nullptr;
}

} // namespace

// Two POSIX threads writing two outputs from one virtual geometry of each fixture give the serial
// result each.
TEST(VirtualRenderRace, TwoThreadsGiveTheSerialResult) {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer does not see libgomp's own synchronisation, and building the cases
    // runs parallel loops (edge polygons): under it each team is its caller alone, which leaves
    // the state the two threads share to be checked.
    omp_set_num_threads(1);
#endif
    std::vector<Case> cases = operatedCases();
    for (const Case& c : identityCases())
        cases.push_back(c);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto real = renderOf(*c.real, 0);
        // The geometry's lazy caches as a first caller leaves them.
        (void)c.virt->getDomAdj();
        (void)c.virt->getDomAdjMeshGeom();
        for (bool meshNumbering : {false, true}) {
            const std::string serial = fingerprint(update(*c.virt, *real, meshNumbering));
            RaceJob jobs[2] = {{c.virt.get(), real.get(), meshNumbering, {}, {}},
                               {c.virt.get(), real.get(), meshNumbering, {}, {}}};
            pthread_t threads[2];
            for (int i = 0; i < 2; ++i)
                ASSERT_EQ(pthread_create(&threads[i], nullptr, raceRun, &jobs[i]), 0);
            for (pthread_t t : threads)
                pthread_join(t, nullptr);
            for (const RaceJob& j : jobs) {
                EXPECT_EQ(j.error, "");
                EXPECT_EQ(fingerprint(j.out), serial);
            }
        }
    }
}
