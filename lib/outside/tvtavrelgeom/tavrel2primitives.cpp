// The kernel's 2-D primitives: circular arcs and sectors, ellipses, rectangles and empty virtual
// geometry, and the straight partitioning curves through pairs of vertices.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "array.h"
#include "exception.h"
#include "geom2.h"
#include "geommesh.h"
#include "geomprim.h"
#include "geomvirtual.h"
#include "tablerows.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tavrelprimitives.h"

namespace qngeom {

namespace {

using qntavrel::Part2Table;
using qntavrel::vertexAt;
using qnvec::DVec2;

constexpr double c_twoPi = 2.0 * std::numbers::pi;

// Refuses NaN and both infinities; name is the argument that the error reports.
void checkFinite(const char* name, double value) {
    if (!std::isfinite(value)) QN_THROW("Internal_geometry_error", name, value, "Not finite");
}

// Parameters t0 and t1 are given in increasing order whichever way the edge runs. A sense of 1
// goes from start at t0 to end at t1, and -1 goes from start at t1 back to end at t0.
Part2Table::Edge edgeOf(int start, int end, std::shared_ptr<GeomCurve2> curve, double t0, double t1, int sense) {
    Part2Table::Edge e;
    e.start = start;
    e.end = end;
    e.curve = std::move(curve);
    e.t0 = t0;
    e.t1 = t1;
    e.sense = sense;
    return e;
}

// The straight edge from vertex start at a to vertex end at b, parametrised by arc length.
Part2Table::Edge segment(int start, int end, const DVec2& a, const DVec2& b) {
    const DVec2 d = b - a;
    // The direction is divided by len, so a and b must be distinct. The sector radii meet this
    // because the centre and the rim are a positive r apart.
    const double len = d.norm();
    return edgeOf(start, end, std::make_shared<qntavrel::TavrelLine2>(a, d / len, 0.0, len), 0.0, len, 1);
}

}  // namespace

// Builds the part table directly: a full turn becomes one closed edge on one vertex, and a shorter
// arc gets an edge between two vertices. With solid set, a shorter arc is closed through the
// centre into a sector, while a full turn is a disc without a centre vertex. Angles are in
// radians.
std::shared_ptr<Geom2> GeomPrim::createCircularArc(double cx, double cy, double r, double a0, double a1, bool ccw,
                                                   bool solid) {
    checkFinite("cx", cx);
    checkFinite("cy", cy);
    checkFinite("r", r);
    checkFinite("a0", a0);
    checkFinite("a1", a1);
    if (!(r > 0)) QN_THROW("Internal_geometry_error", "r", r, "Radius not positive");
    const DVec2 c(cx, cy);
    const int sense = ccw ? 1 : -1;
    // Equal angles are refused here because a zero span would pass through the wrapping below
    // unchanged and give an edge without length.
    if (a0 == a1) QN_THROW("Internal_geometry_error", "a1", a1, "Arc without length (a0 = a1)");
    // The angle swept from a0 to a1 the given way round; 2 pi (to rounding) or more is the full
    // turn.
    double span = ccw ? a1 - a0 : a0 - a1;
    // Counter-clockwise from 3 pi/2 to pi/2 gives -pi, which wraps to pi. A span of -2 pi or less
    // is left negative, and the absolute value in the next test makes it a full turn.
    if (span < 0 && span > -c_twoPi) span += c_twoPi;
    const bool full = std::abs(span) >= c_twoPi * (1.0 - 1e-12);

    Part2Table t;
    t.type = solid ? 2 : 1;
    t.numDomains = solid ? 1 : 0;
    if (full) {
        // Parameter 0 of the circle at angle a0.
        const DVec2 e1(std::cos(a0), std::sin(a0)), e2(-e1.y, e1.x);
        // The edge starts and ends at this single vertex, so it must lie where the circle's
        // parameter is 0.
        t.vertices.push_back(vertexAt(c + e1 * r));
        t.edges.push_back(edgeOf(0, 0, std::make_shared<qntavrel::TavrelCircle2>(c, e1, e2, r), 0.0, c_twoPi, sense));
    } else {
        // Parameters are the angles; the edge runs from a0 to a0 + sense * span.
        const double lo = ccw ? a0 : a0 - span, hi = ccw ? a0 + span : a0;
        // This is hi when counter-clockwise and lo when clockwise. Clockwise from 0 to pi/2, span
        // is 3 pi/2, lo is -3 pi/2 and hi is 0; end is then -3 pi/2, the same point as pi/2.
        const double end = a0 + sense * span;
        auto circle = std::make_shared<qntavrel::TavrelCircle2>(c, DVec2(1, 0), DVec2(0, 1), r, lo, hi);
        t.vertices.push_back(vertexAt(c + DVec2(std::cos(a0), std::sin(a0)) * r));
        t.vertices.push_back(vertexAt(c + DVec2(std::cos(end), std::sin(end)) * r));
        t.edges.push_back(edgeOf(0, 1, std::move(circle), lo, hi, sense));
        // The two radii close the loop: arc 0 to 1, then rim to centre 1 to 2, then centre to rim
        // 2 to 0. Keeping this head-to-tail order lets one side of every edge face the sector.
        if (solid) {
            t.vertices.push_back(vertexAt(c));
            t.edges.push_back(segment(1, 2, t.vertices[1].point, c));
            t.edges.push_back(segment(2, 0, c, t.vertices[0].point));
        }
    }
    // The loop runs the way of the arc: the sector lies on its left when counter-clockwise.
    if (solid)
        for (Part2Table::Edge& e : t.edges) (ccw ? e.up : e.down) = 1;
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

std::shared_ptr<Geom2> GeomPrim::createEllip(int type, const std::string& rep, double cx, double cy, double a,
                                             double b, double angle) {
    return qntavrel::createEllipse(type, rep, cx, cy, a, b, angle);
}

std::shared_ptr<Geom2> GeomPrim::createRect(int type, const std::string& rep, double x0, double x1, double y0,
                                            double y1) {
    return qntavrel::createRectangle(type, rep, x0, x1, y0, y1);
}

std::shared_ptr<Geom> GeomPrim::createVirtual2D(int type) {
    std::shared_ptr<Geom> g = std::dynamic_pointer_cast<Geom>(GeomVirtual::createGeomVirtual(2));
    // The type is set afterwards because the factory call is given only the dimension.
    g->setType(type);
    return g;
}

}  // namespace qngeom

namespace qntavrel {

namespace {

// The coordinates of vertex v of the 2-D geometry geoms[g]; row names the table row refused.
qnvec::DVec2 tableVertex(const std::vector<std::shared_ptr<Geom>>& geoms, int g, int v, int row) {
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. A null entry is refused like an index out of range.
    if (g < 0 || static_cast<std::size_t>(g) >= geoms.size() || !geoms[static_cast<std::size_t>(g)])
        QN_THROW("Internal_geometry_error", "Row", row, "Vertex geometry index out of range");
    const Geom& geom = *geoms[static_cast<std::size_t>(g)];
    if (geom.getSdim() != 2) QN_THROW("Internal_geometry_error", "Row", row, "2-D vertex geometry expected");
    if (v < 0 || v >= geom.getNumVtx()) QN_THROW("Internal_geometry_error", "Row", row, "Vertex index out of range");
    // Rows of coords are x and y, and columns are the vertices, counted from 0.
    Array<double, 2> coords;
    geom.getVtxCoord(coords);
    const auto j = static_cast<std::uint64_t>(v);
    return {coords(0, j), coords(1, j)};
}

}  // namespace

// Works in two stages: every table row is first checked and turned into a point and direction,
// then the lines are made against one common bounding box. An invalid row therefore throws before
// any curve is created.
void Tavrel2Part::createPartitioningCurvesFromVtx(const std::vector<std::shared_ptr<Geom>>& geoms,
                                                  const std::vector<std::vector<int>>& domains,
                                                  const std::vector<std::shared_ptr<Geom>>& vtxGeoms,
                                                  const Array<int, 2>& table, std::vector<std::shared_ptr<Geom2>>& out,
                                                  qnbase::Prop&) {
    const auto rows = static_cast<int>(table.extent(0));
    // The width is checked only when there are rows, so an empty table of any shape is accepted.
    if (rows > 0 && table.extent(1) != 4)
        QN_THROW("Internal_geometry_error", "Columns", static_cast<int>(table.extent(1)),
                 "Each row must hold (geometry, vertex, geometry, vertex)");
    std::vector<LinearEntityData> lines(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const auto r = static_cast<std::uint64_t>(i);
        const qnvec::DVec2 a = tableVertex(vtxGeoms, table(r, 0), table(r, 1), i);
        const qnvec::DVec2 b = tableVertex(vtxGeoms, table(r, 2), table(r, 3), i);
        // The tolerance is relative to the largest coordinate. At (1000, 0) and (1000, 5e-8) the
        // limit is 1e-7, so the pair is refused; the same gap starting from the origin passes. Two
        // vertices at the origin give 0 > 0, which is false, and are refused too.
        const double scale = std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)});
        if (!((b - a).norm() > 1e-10 * scale))
            QN_THROW("Internal_geometry_error", "Row", i, "The two vertices coincide");
        LinearEntityData& line = lines[static_cast<std::size_t>(i)];
        line.point = qnvec::DVec3(a.x, a.y, 0.0);
        // The direction is not normalised; its length is the distance between the vertices.
        line.direction = qnvec::DVec3(b.x - a.x, b.y - a.y, 0.0);
    }
    // Without rows, out stays as it was and no bounding box is computed.
    if (rows == 0) return;
    Array<double, 2> box;
    // The box is taken from the given domains of geoms, not from the vertex geometries.
    Geom::getDomBoundingBox(geoms, domains, box, 1.1);
    std::vector<std::shared_ptr<Geom2>> curves;
    curves.reserve(lines.size());
    for (const LinearEntityData& line : lines) curves.push_back(geom2_cast(createLine(box, line)));
    // Appended only once all the lines exist, so a failure in createLine leaves out unchanged.
    // Earlier entries are kept, and the new curves follow in table row order.
    out.insert(out.end(), curves.begin(), curves.end());
}

}  // namespace qntavrel
