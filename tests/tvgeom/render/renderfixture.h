// Render data for the rendering-mesh tests: a hand-built render of a block part (fans from a
// centre vertex over every boundary segment, some edges with a middle vertex) with the vertex
// numbers that the transfer must give it, and comparisons of render data.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "domadj.h"
#include "real/parttables.h"
#include "renderdrawgeom.h"
#include "renderingmesh3d.h"

namespace rendertest {

using parttest::Part3Table;
using parttest::Tavrel3Part;
using qnvec::DVec3;

// Ties a render to the numbers expected of it. curveNumbers[e] and sheetNumbers[f] run index for
// index beside rd->curveVertexNumbers[e] and rd->sheetVertexNumbers[f], so a test can compare them
// entry by entry once the transfer has renumbered.
struct HandRender {
    std::shared_ptr<qndatacarrier::RenderGeom3D> rd;
    // The numbers the transfer gives: points 0..7, curve interiors in edge order, then sheet
    // interiors in face order.
    std::vector<std::vector<int>> curveNumbers;
    std::vector<std::vector<int>> sheetNumbers;
};

inline DVec3 pointOf(const Part3Table& t, int v) { return t.vertices[static_cast<std::size_t>(v)].point; }

// Edges with an odd number get a middle vertex. The hand numbering is scrambled on purpose
// (points counted down from 1000, interiors from 2000 backwards) so that the transfer must
// renumber.
inline HandRender handBlock(const Tavrel3Part& part) {
    const Part3Table& t = part.table();
    const int nv = static_cast<int>(t.vertices.size()), ne = static_cast<int>(t.edges.size()),
              nf = static_cast<int>(t.faces.size());
    HandRender h;
    h.rd = std::make_shared<qndatacarrier::RenderGeom3D>();
    auto& rd = *h.rd;
    // Sizes the points, curves and sheets that are reached by index below. The three vertex number
    // arrays are resized separately.
    rd.allocate(part.getNumDom(), nf, ne, nv);
    const auto adj = part.getDomAdj();
    rd.setCurveToPointAdjacent(adj->getAdjForDimPair(1, 0, qngeom::DropVoids));
    rd.setSheetToPointAdjacent(adj->getAdjForDimPair(2, 0, qngeom::DropVoids));
    rd.setSheetToCurveAdjacent(adj->getAdjForDimPair(2, 1, qngeom::DropVoids));
    rd.pointVertexNumbers.resize(static_cast<std::size_t>(nv));
    for (int v = 0; v < nv; ++v) {
        const DVec3 p = pointOf(t, v);
        rd.point(v) = {p.x, p.y, p.z};
        // Point 0 gets 1000 and point 7 gets 993, while the number expected after the transfer is
        // v itself.
        rd.pointVertexNumbers[static_cast<std::size_t>(v)] = 1000 - v;
    }
    // Both counters run on across curves and sheets, so no interior number is used twice. With 8
    // points, 12 edges and 6 faces, the middle vertices get 2000 down to 1995 by hand and 8 to 13
    // as expected; the centres then get 1994 down to 1989 and 14 to 19.
    int scrambled = 2000, counter = nv;
    rd.curveVertexNumbers.resize(static_cast<std::size_t>(ne));
    h.curveNumbers.resize(static_cast<std::size_t>(ne));
    // Kept in double so that the sheets below reuse the very positions the curves were built from.
    // Both are narrowed to float by the same cast, so a boundary vertex has identical coordinates
    // in the curve and in the sheet.
    std::vector<std::vector<DVec3>> polylines(static_cast<std::size_t>(ne));
    for (int e = 0; e < ne; ++e) {
        const auto& row = t.edges[static_cast<std::size_t>(e)];
        auto& poly = polylines[static_cast<std::size_t>(e)];
        poly.push_back(pointOf(t, row.start));
        if (e % 2) poly.push_back((pointOf(t, row.start) + pointOf(t, row.end)) * 0.5);
        poly.push_back(pointOf(t, row.end));
        auto& curve = rd.curve(e);
        for (const DVec3& p : poly)
            curve.appendVertex(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        curve.setValid(true);
        auto& numbers = rd.curveVertexNumbers[static_cast<std::size_t>(e)];
        auto& expected = h.curveNumbers[static_cast<std::size_t>(e)];
        // The end vertices repeat the numbers of their points, which makes curves meeting at a
        // point share a vertex. The pushes must follow the order of poly, with the same odd-edge
        // test, or numbers and positions drift apart.
        numbers.push_back(1000 - row.start);
        expected.push_back(row.start);
        if (e % 2) {
            numbers.push_back(scrambled--);
            expected.push_back(counter++);
        }
        numbers.push_back(1000 - row.end);
        expected.push_back(row.end);
    }
    rd.sheetVertexNumbers.resize(static_cast<std::size_t>(nf));
    h.sheetNumbers.resize(static_cast<std::size_t>(nf));
    for (int f = 0; f < nf; ++f) {
        const auto& face = t.faces[static_cast<std::size_t>(f)];
        // The boundary loop (counter-clockwise about the outward normal), as (position, hand
        // number, expected number).
        std::vector<DVec3> ring;
        std::vector<int> handNumbers, expected;
        // The edges of a face have to be listed head to tail around the loop, since the ring is
        // just their vertices strung together.
        for (const auto& [e, value] : face.edges) {
            const auto& poly = polylines[static_cast<std::size_t>(e)];
            const auto& hn = rd.curveVertexNumbers[static_cast<std::size_t>(e)];
            const auto& en = h.curveNumbers[static_cast<std::size_t>(e)];
            // The last vertex of each edge is left out because the next edge starts with it. An
            // edge with three vertices gives k = 0, 1 when value is 1, and k = 2, 1 when it is
            // walked backwards.
            for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
                const std::size_t k = value == 1 ? i : poly.size() - 1 - i;
                ring.push_back(poly[k]);
                handNumbers.push_back(hn[k]);
                expected.push_back(en[k]);
            }
        }
        DVec3 centre(0, 0, 0);
        for (const DVec3& p : ring) centre += p;
        centre *= 1.0 / static_cast<double>(ring.size());
        DVec3 normal(0, 0, 0);  // Newell's normal of the loop
        // The sum is twice the area vector of the closed loop, so its direction follows the
        // winding and does not depend on where the origin lies. The modulo adds the closing
        // segment from the last vertex to the first.
        for (std::size_t k = 0; k < ring.size(); ++k) normal += cross(ring[k], ring[(k + 1) % ring.size()]);
        // One unit normal serves the whole sheet, which fits a flat face. The loop must enclose
        // some area, otherwise this divides by zero.
        const DVec3 n = normal * (1.0 / normal.norm());
        auto& sheet = rd.sheet(f);
        const int m = static_cast<int>(ring.size());
        // The centre plus m ring vertices, and one triangle per boundary segment: four edges of
        // which two have a middle vertex give m = 6, so 7 vertices and 6 triangles.
        sheet.allocate(m + 1, m);
        const auto put = [&](int k, const DVec3& p) {
            sheet.setVertex(k, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                            static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z));
        };
        put(0, centre);
        for (int k = 0; k < m; ++k) put(k + 1, ring[static_cast<std::size_t>(k)]);
        // Ring vertex k sits at index k + 1, behind the centre. With m = 6 the first triangle is
        // (0, 1, 2) and the last wraps round to (0, 6, 1), all wound like the loop.
        for (int k = 0; k < m; ++k) sheet.setTriangle(k, 0, k + 1, (k + 1) % m + 1);
        // The table's solid numbers are one higher than those of the render: 1 becomes 0, and 0
        // becomes -1.
        sheet.setUpSolid(face.up - 1);
        sheet.setDownSolid(face.down - 1);
        sheet.setValid(true);
        sheet.setComplete(true);
        auto& numbers = rd.sheetVertexNumbers[static_cast<std::size_t>(f)];
        // The centre's number goes first, as the centre is vertex 0 of the sheet; the ring numbers
        // follow in the order of the put calls.
        numbers.push_back(scrambled--);
        numbers.insert(numbers.end(), handNumbers.begin(), handNumbers.end());
        auto& exp = h.sheetNumbers[static_cast<std::size_t>(f)];
        exp.push_back(-1);  // the centre, numbered below
        exp.insert(exp.end(), expected.begin(), expected.end());
    }
    for (auto& exp : h.sheetNumbers) exp[0] = counter++;
    return h;
}

// Positions of sheets and curves equal exactly, triangles equal, validity equal.
inline void expectSameGeometry(const qndatacarrier::RenderDrawGeom3D& a, const qndatacarrier::RenderDrawGeom3D& b) {
    // The counts are asserted because the loops index both renders by the counts of a. A failed
    // ASSERT leaves only this function, so the caller carries on. Vertex numbers and adjacency are
    // not compared.
    ASSERT_EQ(a.getNumberOfPoints(), b.getNumberOfPoints());
    ASSERT_EQ(a.getNumberOfCurves(), b.getNumberOfCurves());
    ASSERT_EQ(a.getNumberOfSheets(), b.getNumberOfSheets());
    for (int i = 0; i < a.getNumberOfPoints(); ++i) {
        EXPECT_EQ(a.getPoint(i).x, b.getPoint(i).x);
        EXPECT_EQ(a.getPoint(i).y, b.getPoint(i).y);
        EXPECT_EQ(a.getPoint(i).z, b.getPoint(i).z);
    }
    for (int c = 0; c < a.getNumberOfCurves(); ++c) {
        SCOPED_TRACE(testing::Message() << "curve " << c);
        const auto &x = a.getCurve(c), &y = b.getCurve(c);
        ASSERT_EQ(x.isValid(), y.isValid());
        // Two invalid curves count as equal, whatever they hold.
        if (!x.isValid()) continue;
        ASSERT_EQ(x.getNumberOfVertices(), y.getNumberOfVertices());
        for (int i = 0; i < x.getNumberOfVertices(); ++i) {
            EXPECT_EQ(x.getVertex(i).x, y.getVertex(i).x);
            EXPECT_EQ(x.getVertex(i).y, y.getVertex(i).y);
            EXPECT_EQ(x.getVertex(i).z, y.getVertex(i).z);
        }
    }
    for (int s = 0; s < a.getNumberOfSheets(); ++s) {
        SCOPED_TRACE(testing::Message() << "sheet " << s);
        const auto &x = a.getSheet(s), &y = b.getSheet(s);
        ASSERT_EQ(x.isValid(), y.isValid());
        if (!x.isValid()) continue;
        EXPECT_EQ(x.getUpSolid(), y.getUpSolid());
        EXPECT_EQ(x.getDownSolid(), y.getDownSolid());
        ASSERT_EQ(x.getNumberOfVertices(), y.getNumberOfVertices());
        ASSERT_EQ(x.getNumberOfTriangles(), y.getNumberOfTriangles());
        // Three indices per triangle in one flat array. The comparison is strict: the same
        // triangle starting from another corner, (1, 2, 0) for (0, 1, 2), fails.
        for (int i = 0; i < 3 * x.getNumberOfTriangles(); ++i)
            ASSERT_EQ(x.getTriangleArray()[i], y.getTriangleArray()[i]);
        for (int i = 0; i < x.getNumberOfVertices(); ++i) {
            const auto &p = x.getVertex(i), &q = y.getVertex(i);
            EXPECT_EQ(p.x, q.x);
            EXPECT_EQ(p.y, q.y);
            EXPECT_EQ(p.z, q.z);
            // Normals within 2^-23 relative: a transformed normal is normalised again.
            const double tol = std::ldexp(1.0, -23) * 2;
            // The bound is absolute for each component and comes to 2^-22, about 2.4e-7.
            EXPECT_NEAR(p.nx, q.nx, tol);
            EXPECT_NEAR(p.ny, q.ny, tol);
            EXPECT_NEAR(p.nz, q.nz, tol);
        }
    }
}

}  // namespace rendertest
