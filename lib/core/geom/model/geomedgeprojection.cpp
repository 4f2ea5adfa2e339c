// Geom::findPartitionEdgeProjections: the per-object edge lists and partition points of a
// selection of vertices and edges.
#include "geom.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

#include "dvec.h"
#include "edgepolygon.h"
#include "exception.h"
#include "prop.h"
#include "tvboolvector.h"

#include "geomsource.h"

namespace {

// One column of a selection array: a position in the object list and a zero-based edge or vertex
// number within that object. Entries from readSelection are in range, so later code uses them as
// subscripts without testing again.
struct Selected {
    int object;
    int index;
};

// The columns of a selection array, checked against the objects; an array without columns is
// an empty selection.
std::vector<Selected> readSelection(const Array<int, 2>& a, const std::string& name,
                                    const std::vector<std::shared_ptr<Geom>>& objects, bool edges) {
    const std::uint64_t n = a.extent(1);
    // Returns before the row test, so an empty array passes whatever its number of rows.
    if (n == 0) return {};
    if (a.extent(0) != 2)
        QN_THROW("Internal_geometry_error", "Rows", static_cast<std::size_t>(a.extent(0)),
                                name + " selection: two rows expected");
    std::vector<Selected> out;
    out.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        const int o = a(0, i), k = a(1, i);
        // The object index has to be tested first, because the entity count for the next test is
        // read from that object. For an object with 4 edges, edge numbers 0 to 3 pass and 4
        // throws. Repeated columns are kept as separate entries.
        if (o < 0 || static_cast<std::size_t>(o) >= objects.size())
            QN_THROW("Internal_geometry_error", "Column", static_cast<std::size_t>(i),
                                    name + " selection: object index outside the object list");
        const Geom& g = *objects[static_cast<std::size_t>(o)];
        if (k < 0 || k >= (edges ? g.getNumEdg() : g.getNumVtx()))
            QN_THROW("Internal_geometry_error", "Column", static_cast<std::size_t>(i),
                                    name + " selection: index outside the object");
        out.push_back({o, k});
    }
    return out;
}

} // namespace

// Projects every selected vertex on every selected edge, then pairs them. Each output list has one
// entry per object, and within an object the edge numbers and the points are in the same order:
// edge entry j belongs to parameter j of a virtual object, or to the j-th group of coordinates of
// any other.
void Geom::findPartitionEdgeProjections(std::vector<std::shared_ptr<Geom>>& objects, const Array<int, 2>& vertices,
                                        const Array<int, 2>& edges, std::shared_ptr<qnbase::Prop>& out) {
    if (objects.empty()) QN_THROW("Internal_geometry_error", "Objects: empty object list");
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (!objects[i])
            QN_THROW("Internal_geometry_error", "Object", i, "Objects: empty object");
    if (!out) QN_THROW("Internal_geometry_error", "No output property list");
    const std::vector<Selected> selVtx = readSelection(vertices, "Vertex", objects, false);
    const std::vector<Selected> selEdg = readSelection(edges, "Edge", objects, true);
    const std::size_t nv = selVtx.size(), ne = selEdg.size();
    // A single edge or a single vertex combines with everything on the other side: 1 edge and 4
    // vertices give 4 points. Otherwise the counts must match, so 2 edges with 3 vertices throws,
    // while two empty selections pass and give empty lists.
    const bool oneToOne = ne != 1 && nv != 1;
    if (oneToOne && ne != nv)
        QN_THROW("For_multiple_edge_and_vertex_selection_the_number_of_selected_edges_and_vertices_must_be_the_same");

    const Geom& first = *objects[0];
    // The first object sets the space dimension and the projection tolerance for all objects.
    const int sdim = first.getSdim();
    const auto s = static_cast<std::size_t>(std::clamp(sdim, 0, 3));
    const double tol = first.getGScale(BOX0) * first.getGTol();

    // Coordinates and edge ends of the objects the selection names, read once each.
    std::vector<Array<double, 2>> coords(objects.size());
    std::vector<Array<int, 2>> edgVtx(objects.size());
    std::vector<char> haveCoords(objects.size(), 0), haveEdgVtx(objects.size(), 0);
    std::vector<qnvec::DVec3> points(nv);
    for (std::size_t i = 0; i < nv; ++i) {
        const auto o = static_cast<std::size_t>(selVtx[i].object);
        if (!haveCoords[o]) objects[o]->getVtxCoord(coords[o]), haveCoords[o] = 1;
        const std::uint64_t rows = std::min<std::uint64_t>(coords[o].extent(0), s);
        // Coordinates beyond the space dimension stay zero, so a planar vertex is projected as a
        // point with z = 0.
        double p[3] = {0.0, 0.0, 0.0};
        for (std::uint64_t r = 0; r < rows; ++r) p[r] = coords[o](r, static_cast<std::uint64_t>(selVtx[i].index));
        points[i] = qnvec::DVec3(p[0], p[1], p[2]);
    }

    // Per selected edge the relative arc length and the distance of every selected vertex.
    std::vector<std::vector<double>> param(ne, std::vector<double>(nv)), dist(ne, std::vector<double>(nv));
    for (std::size_t m = 0; m < ne && nv > 0; ++m) {
        const auto [object, k] = selEdg[m];
        const auto o = static_cast<std::size_t>(object);
        const std::shared_ptr<EdgePolygon>& poly = objects[o]->getEdgePolygon(k, false);
        if (!poly) QN_THROW("Internal_geometry_error", "Edge", k, "No edge polygon");
        if (!poly->isValid()) poly->checkError();
        poly->edgeProject(static_cast<int>(nv), points.data(), param[m].data(), dist[m].data(), tol);
        const double length = poly->getTotArcLen();
        // Arc length becomes a fraction of the edge: 2.5 on an edge of length 10 gives 0.25. An
        // edge of zero length gives 0 instead of a division by zero.
        for (double& t : param[m]) t = length > 0.0 ? t / length : 0.0;
        if (!haveEdgVtx[o]) objects[o]->getEdgVtx(edgVtx[o]), haveEdgVtx[o] = 1;
        const int start = edgVtx[o](0, static_cast<std::uint64_t>(k)), end = edgVtx[o](1, static_cast<std::uint64_t>(k));
        // A vertex that already ends the edge would win with distance zero. An infinite distance
        // sorts it last, so the one-to-one pairing takes it only when no other vertex is left. The
        // object is compared too, since equal vertex numbers in different objects are different
        // vertices.
        for (std::size_t i = 0; i < nv; ++i)
            if (selVtx[i].object == object && (selVtx[i].index == start || selVtx[i].index == end))
                dist[m][i] = std::numeric_limits<double>::infinity();
    }

    std::vector<std::vector<int>> outEdges(objects.size());
    std::vector<std::vector<double>> outParam(objects.size()), outCoord(objects.size());
    // Virtual objects receive the relative arc length, others the first s coordinates. Those are
    // the coordinates of the selected vertex itself, not of its projection on the edge.
    auto appendPoint = [&](std::size_t o, std::size_t m, std::size_t i) {
        if (objects[o]->isVirtual()) {
            outParam[o].push_back(param[m][i]);
            return;
        }
        const double p[3] = {points[i].x, points[i].y, points[i].z};
        outCoord[o].insert(outCoord[o].end(), p, p + s);
    };
    // Edges choose in selection order, each taking its nearest vertex still free. With distances
    // {1, 2} for the first edge and {0.5, 5} for the second, the first takes vertex 0 and the
    // second is left with vertex 1. The counts are equal here, so every edge finds one.
    if (oneToOne) {
        qnvec::TvBoolVector taken(nv, false);
        std::vector<std::size_t> order(nv);
        for (std::size_t m = 0; m < ne; ++m) {
            const auto o = static_cast<std::size_t>(selEdg[m].object);
            // Restarting from selection order makes the stable sort settle equal distances in
            // favour of the vertex selected earlier, independent of the previous edge.
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return dist[m][a] < dist[m][b]; });
            outEdges[o].push_back(selEdg[m].index);
            for (std::size_t i : order) {
                if (taken(i)) continue;
                taken.set(i);
                appendPoint(o, m, i);
                break;
            }
        }
    } else {
        for (std::size_t m = 0; m < ne; ++m) {
            const auto o = static_cast<std::size_t>(selEdg[m].object);
            // The edge number is repeated once per vertex to stay in step with the points appended
            // next: edge 7 with 3 vertices adds 7, 7, 7.
            outEdges[o].insert(outEdges[o].end(), nv, selEdg[m].index);
            for (std::size_t i = 0; i < nv; ++i) appendPoint(o, m, i);
        }
    }
    // Objects without a selected edge keep empty lists, so positions still match the object list.
    out->set("edges", std::move(outEdges));
    out->set("param", std::move(outParam));
    out->set("coord", std::move(outCoord));
}
