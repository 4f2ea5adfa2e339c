// Geom3Virtual::updateRenderVirtual, the render data of a virtual 3-D geometry made from that of
// its real geometry, and the common edge meshes of merged edges (RenderFaceUpdate::mergeEdgeMesh,
// RenderFaceUpdate::getCommonEdgeMesh).
#include "geom3virtual_render.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domadj.h"
#include "errorlog.h"
#include "exception.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "hashutil.h"
#include "renderdrawgeom.h"
#include "virtualentity.h"
#include "virtualtopo.h"

// Split off geom3virtual_render.cpp: failures name the source unit geom3virtual_render.
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual_render"))

using qnvec::DVec3;
using MergedSegs = RenderFaceUpdate::MergedSegMap;

namespace {

// Turns an int index into the vector's index type. A negative value would wrap to a huge index, so
// callers test for -1 or a negative number before they come here.
std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}

// The trace-log module of the render update; registered on first use.
const qnutil::ModuleErrorLogger& renderLogger() {
    // A function-local static is built once, on the first call, and C++ makes that step
    // thread-safe, so the module is registered a single time.
    static const qnutil::ModuleErrorLogger logger = [] {
        const char* subModules[] = {"virtualrender", ""};
        return qnutil::ModuleErrorLogger(qnutil::ErrorLog::getInstance().registerModule("geom", subModules),
                                         0);
    }();
    return logger;
}

// A box of doubles, empty (every minimum above its maximum) until something is added.
struct Box {
    // The infinities are the neutral start for min and max: the first point added replaces all six
    // limits without a separate "empty" flag.
    double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};
    // The stored limit is the first argument of min and max, so a NaN coordinate compares false
    // and leaves the limits as they were.
    void add(double x, double y, double z) {
        const double p[3] = {x, y, z};
        for (int i = 0; i < 3; ++i)
            lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
    }
    // Widens by another box. An empty box as produced by box(), with minimum FLT_MAX and maximum
    // -FLT_MAX, leaves an empty box inverted and does not move the limits of a filled one.
    void add(const qndatacarrier::BoundingBox3D& b) {
        lo[0] = std::min(lo[0], double(b.getMinX())), hi[0] = std::max(hi[0], double(b.getMaxX()));
        lo[1] = std::min(lo[1], double(b.getMinY())), hi[1] = std::max(hi[1], double(b.getMaxY()));
        lo[2] = std::min(lo[2], double(b.getMinZ())), hi[2] = std::max(hi[2], double(b.getMaxZ()));
    }
    // As floats; an empty axis keeps the float range inverted.
    qndatacarrier::BoundingBox3D box() const {
        // The clamp comes before the cast because converting a double beyond the float range is
        // undefined in C++. An untouched axis goes from +inf/-inf to FLT_MAX/-FLT_MAX and so still
        // reads as empty.
        const auto f = [](double v) {
            return static_cast<float>(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
        };
        return {f(lo[0]), f(hi[0]), f(lo[1]), f(hi[1]), f(lo[2]), f(hi[2])};
    }
};

// The checks of the caller's real render data, before anything is written.
// kind and value name the list: a curve or sheet by its number from 1, the points by their count.
void checkNumbers(const std::vector<int>& numbers, const char* kind, int value) {
    for (const int n : numbers)
        if (n < 0)
            QN_THROW("Tavrel_assertion_failure", qnbase::IntParams{{kind, value}, {"Number", n}},
                     "Negative vertex number");
}

// Throws on the first mismatch. The update later indexes points, curves and sheets by real entity
// number without testing again, so the three counts must agree with the geometry before anything
// else is looked at.
void checkRealRender(const qndatacarrier::RenderDrawGeom3D& real, int nv, int ne, int nf) {
    if (real.getNumberOfPoints() != nv)
        QN_THROW("Tavrel_assertion_failure",
                 qnbase::IntParams{{"Points", real.getNumberOfPoints()}, {"Vertices", nv}},
                 "The real render data has another number of points than the real geometry has vertices");
    if (real.getNumberOfCurves() != ne)
        QN_THROW("Tavrel_assertion_failure",
                 qnbase::IntParams{{"Curves", real.getNumberOfCurves()}, {"Edges", ne}},
                 "The real render data has another number of curves than the real geometry has edges");
    if (real.getNumberOfSheets() != nf)
        QN_THROW("Tavrel_assertion_failure",
                 qnbase::IntParams{{"Sheets", real.getNumberOfSheets()}, {"Faces", nf}},
                 "The real render data has another number of sheets than the real geometry has faces");
    // Vertex merging and the point step read pointVertexNumbers by real vertex index, so there
    // must be exactly one number per vertex.
    if (real.pointVertexNumbers.size() != at(nv))
        QN_THROW(
            "Tavrel_assertion_failure",
            qnbase::IntParams{{"Points", nv}, {"Numbers", static_cast<int>(real.pointVertexNumbers.size())}},
            "The point vertex numbers do not match the points");
    checkNumbers(real.pointVertexNumbers, "Points", nv);
    // These loops run over the lists that exist, which may be fewer than the curves or sheets.
    // Whether a valid curve or sheet has its list is tested separately below.
    for (std::size_t c = 0; c < real.curveVertexNumbers.size(); ++c)
        checkNumbers(real.curveVertexNumbers[c], "Curve", static_cast<int>(c) + 1);
    for (std::size_t s = 0; s < real.sheetVertexNumbers.size(); ++s)
        checkNumbers(real.sheetVertexNumbers[s], "Sheet", static_cast<int>(s) + 1);
    // An invalid curve may lack its number list or have one of another length. The update relies
    // on the match for valid curves, whose numbers stand for their points in order.
    for (int c = 0; c < ne; ++c) {
        const qndatacarrier::Curve3D& curve = real.getCurve(c);
        if (!curve.isValid())
            continue;
        // The size test comes first, so the list is not indexed when it is missing.
        if (at(c) >= real.curveVertexNumbers.size() ||
            real.curveVertexNumbers[at(c)].size() != at(curve.getNumberOfVertices()))
            QN_THROW("Tavrel_assertion_failure", "Curve", c + 1,
                     "The curve's vertex numbers do not match its vertices");
    }
    for (int s = 0; s < nf; ++s) {
        const qndatacarrier::Sheet3D& sheet = real.getSheet(s);
        if (!sheet.isValid())
            continue;
        const int n = sheet.getNumberOfVertices();
        if (at(s) >= real.sheetVertexNumbers.size() || real.sheetVertexNumbers[at(s)].size() != at(n))
            QN_THROW("Tavrel_assertion_failure", "Sheet", s + 1,
                     "The sheet's vertex numbers do not match its vertices");
        // Corners lie three to a triangle and count within the sheet, from 0 to n - 1. The message
        // turns a corner position into a triangle number from 1: corner 7 gives 7 / 3 + 1 = 3.
        const int* corners = sheet.getTriangleArray();
        const int nc = 3 * sheet.getNumberOfTriangles();
        for (int k = 0; k < nc; ++k)
            if (corners[k] < 0 || corners[k] >= n)
                QN_THROW("Tavrel_assertion_failure",
                         qnbase::IntParams{{"Sheet", s + 1}, {"Triangle", k / 3 + 1}},
                         "A triangle corner lies outside the sheet's vertices");
    }
}

// The lists of a virtual geometry's view: the physics entities or the full mesh list.
struct View {
    // Held by reference, so a View must not outlive the topology it reads.
    const qngeom::VirtualTopo& topo;
    bool mesh;
    // Picks the list by dimension d (0 vertices, 1 edges, 2 faces, 3 domains) and position m,
    // which must lie below count(d) for the same view because nothing is tested here.
    const qngeom::VirtualEnt& entity(int d, int m) const {
        return mesh ? *topo.meshEnt[at(d)][at(m)] : *topo.ent[at(d)][at(m)];
    }
    int count(int d) const { return mesh ? topo.getNEntMesh(d) : topo.getNumEnt(d); }
};

// rows of x with a map of their own and columns with theirs, compacted into rowsOut rows.
qngeom::AdjList compacted(const qngeom::AdjList& x, const std::vector<int>& rowMap,
                          const std::vector<int>& colMap, int rowsOut) {
    // The result must have its final row count before the call. The maps hold the new index for
    // each old one, with -1 for an entity that is left out.
    qngeom::AdjList y(at(rowsOut));
    qngeom::DomAdj::compactify(x, rowMap, colMap, y);
    return y;
}

} // namespace

// --- Common edge meshes ---

void RenderFaceUpdate::getCommonEdgeMesh(const std::vector<std::vector<DVec3>>& polylines,
                                         std::vector<std::vector<std::pair<int, int>>>& match,
                                         std::vector<DVec3>& common) {
    // Each match list holds pairs (point index in that polyline, index in the common mesh). On the
    // early return below there is one empty list per polyline, so callers can still index it.
    match.assign(polylines.size(), {});
    common.clear();
    if (polylines.empty() || polylines[0].empty())
        return;
    // Arc-length parameters of every polyline, the shortest non-zero segment and the longest
    // total length.
    std::vector<std::vector<double>> params(polylines.size());
    double a = std::numeric_limits<double>::infinity(), c = 0.0;
    for (std::size_t i = 0; i < polylines.size(); ++i) {
        const auto& poly = polylines[i];
        auto& t = params[i];
        t.assign(poly.size(), 0.0);
        for (std::size_t k = 1; k < poly.size(); ++k) {
            const double len = (poly[k] - poly[k - 1]).norm();
            // Zero-length segments are passed over, since a minimum of 0 would make the matching
            // tolerance 0 as well.
            if (len > 0)
                a = std::min(a, len);
            t[k] = t[k - 1] + len;
        }
        const double total = t.empty() ? 0.0 : t.back();
        c = std::max(c, total);
        // Parameters run from 0 to 1, so polylines of different length can be compared: segments
        // of length 1 and 3 give 0, 0.25, 1. A polyline without length would divide by zero, so
        // its last point gets 1 and the others 0.
        for (std::size_t k = 0; k < t.size(); ++k)
            t[k] = total > 0 ? t[k] / total : (k + 1 == t.size() ? 1.0 : 0.0);
    }
    const int nFirst = static_cast<int>(polylines[0].size());
    // This case has to leave early, because the tolerance below divides by c.
    if (c == 0.0) {
        // Nothing has length: the common mesh is the first polyline's two ends.
        common = {polylines[0].front(), polylines[0].back()};
        for (std::size_t i = 0; i < polylines.size(); ++i) {
            const int n = static_cast<int>(polylines[i].size());
            if (n == 0)
                continue;
            // The first point goes to common point 0 and the last to 1. Points between them get no
            // pair, and a one-point polyline matches the start alone.
            match[i].push_back({0, 0});
            if (n > 1)
                match[i].push_back({n - 1, 1});
        }
        return;
    }
    struct Record {
        double t;
        int poly;
        int point;
    };
    std::vector<Record> records;
    // The first polyline enters with all its points, which puts its own ends at the two ends of
    // the common mesh.
    records.push_back({0.0, 0, 0});
    for (int k = 1; k < nFirst; ++k)
        records.push_back({params[0][at(k)], 0, k});
    // The other polylines enter with their inner points alone. Their ends are tied to the common
    // ends further down, whatever their positions are.
    for (std::size_t i = 1; i < polylines.size(); ++i)
        for (std::size_t k = 1; k + 1 < polylines[i].size(); ++k)
            records.push_back({params[i][k], static_cast<int>(i), static_cast<int>(k)});
    // At equal parameters the lower polyline comes first, so the first record is the start of
    // polyline 0. The stable sort keeps coinciding points of one polyline in their own order.
    std::stable_sort(records.begin(), records.end(), [](const Record& x, const Record& y) {
        if (x.t != y.t)
            return x.t < y.t;
        return x.poly < y.poly;
    });
    // Sorted, the records within the tolerance of a class's first parameter join that class;
    // its position is that of its lowest polyline.
    const double tol = a * 0.2 / c;
    std::vector<int> classOf(records.size());
    std::vector<int> classOwner;
    double classStart = 0.0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const Record& rec = records[r];
        // The tolerance is a fifth of the shortest segment, as a fraction of the longest polyline:
        // 1 against 10 gives 0.02. Neighbours of one polyline with a non-zero segment between them
        // lie at least a / c apart and so stay in separate classes. The distance is taken from the
        // start of the class, so 0.30, 0.315, 0.33 split before 0.33 instead of chaining into one
        // class.
        if (common.empty() || rec.t - classStart > tol) {
            classStart = rec.t;
            common.push_back(polylines[at(rec.poly)][at(rec.point)]);
            classOwner.push_back(rec.poly);
        } else if (rec.poly < classOwner.back()) {
            // The position changes to that of the lower polyline, but classStart stays, so the
            // reach of the class does not move with its owner.
            common.back() = polylines[at(rec.poly)][at(rec.point)];
            classOwner.back() = rec.poly;
        }
        classOf[r] = static_cast<int>(common.size()) - 1;
    }
    const int last = static_cast<int>(common.size()) - 1;
    // Polyline 0 is left out here and below, because its ends were records and get their pairs
    // from the loop over the records.
    for (std::size_t i = 1; i < polylines.size(); ++i) {
        const int n = static_cast<int>(polylines[i].size());
        if (n > 0)
            match[i].push_back({0, 0});
    }
    for (std::size_t r = 0; r < records.size(); ++r)
        match[at(records[r].poly)].push_back({records[r].point, classOf[r]});
    for (std::size_t i = 1; i < polylines.size(); ++i) {
        const int n = static_cast<int>(polylines[i].size());
        if (n > 1)
            match[i].push_back({n - 1, last});
    }
    // The end pairs were appended around the inner ones, so sorting puts each list in point order.
    // Example: parameters 0, 0.5, 1 and 0, 0.3, 1 give the common mesh 0, 0.3, 0.5, 1, with match
    // lists (0,0) (1,2) (2,3) and (0,0) (1,1) (2,3).
    for (auto& m : match)
        std::sort(m.begin(), m.end());
}

// Builds one common mesh for an edge and the edges merged into it, appends its inner points to
// pts, and records in mergedSegs which of them fall inside each original segment. Both the curve
// step and the face update read that record, which is how a curve and its faces come to use the
// same points.
void RenderFaceUpdate::mergeEdgeMesh(int edge, const std::vector<std::pair<int, qngeom::Direction>>& merged,
                                     const std::vector<std::vector<int>>& edgePoints, std::vector<DVec3>& pts,
                                     const std::map<int, int>& /*moveTo*/,
                                     const std::map<int, int>& /*copyOf*/, std::set<int>& swapVtx,
                                     MergedSegs& mergedSegs) {
    // The point indices of each polyline in the order of the common mesh.
    std::vector<std::vector<int>> indices;
    // The target edge goes in first, in its own direction. As polyline 0 it supplies the ends of
    // the common mesh and wins the position where points fall together.
    indices.push_back(edgePoints[at(edge)]);
    for (const auto& [e, dir] : merged) {
        // A copy, since the reversal must not touch the caller's point lists, which the curve and
        // sheet steps read later.
        std::vector<int> list = edgePoints[at(e)];
        if (dir == qngeom::Reverse)
            std::reverse(list.begin(), list.end());
        indices.push_back(std::move(list));
    }
    // Positions are copied out of pts before the common points are appended to it.
    std::vector<std::vector<DVec3>> polylines(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
        for (const int p : indices[i])
            polylines[i].push_back(pts[at(p)]);
    std::vector<std::vector<std::pair<int, int>>> match;
    std::vector<DVec3> common;
    getCommonEdgeMesh(polylines, match, common);
    // The inner common points become new points.
    std::vector<int> commonPoint(common.size(), -1);
    // The first and last common points stay at -1, because the curves' own end points serve there.
    // With fewer than three common points nothing is added.
    for (std::size_t k = 1; k + 1 < common.size(); ++k) {
        commonPoint[k] = static_cast<int>(pts.size());
        pts.push_back(common[k]);
        swapVtx.insert(commonPoint[k]);
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const auto& m = match[i];
        for (std::size_t s = 0; s + 1 < m.size(); ++s) {
            // Neighbouring points of one curve that match common points 0 and 2 have common point
            // 1 between them. With a difference below 2 there is nothing to insert.
            const int c0 = m[s].second, c1 = m[s + 1].second;
            if (c1 - c0 < 2)
                continue;
            const int p = indices[i][at(m[s].first)], q = indices[i][at(m[s + 1].first)];
            if (p == q)
                continue;
            // The key is the point pair in ascending order, so a segment is found from either
            // direction.
            auto& entry = mergedSegs[{std::min(p, q), std::max(p, q)}];
            // Forward means that the inner points run from the smaller point index to the larger.
            // For p = 9 and q = 4 the key is (4, 9) and the direction Reverse, as the points are
            // listed from 9 towards 4.
            entry.first = p < q ? qngeom::Forward : qngeom::Reverse;
            // A segment met again replaces its earlier points instead of adding to them.
            entry.second.clear();
            for (int k = c0 + 1; k < c1; ++k)
                entry.second.insert(commonPoint[at(k)]);
        }
    }
}

// --- The render data of a virtual 3-D geometry ---

void Geom3Virtual::updateRenderVirtual(const qndatacarrier::RenderDrawGeom3D& real, bool meshNumbering,
                                       qndatacarrier::RenderDrawGeom3D& out) const {
    // Addresses are compared as untyped pointers, so the test asks whether both arguments are the
    // same object.
    if (static_cast<const void*>(&real) == static_cast<const void*>(&out)) {
        // Written in place: the real render data is read from a copy, since out is emptied first.
        const std::shared_ptr<qndatacarrier::RenderDrawGeom> copy = real.clone();
        // The shared pointer keeps the copy alive through the nested call, in which the two
        // objects differ, so the recursion goes one level deep. The reference cast throws if the
        // copy is of another type.
        updateRenderVirtual(dynamic_cast<const qndatacarrier::RenderDrawGeom3D&>(*copy), meshNumbering, out);
        return;
    }
    const qngeom::VirtualTopo& topo = *virtTopo_;
    const Geom3Real& realGeom = *realGeom_;
    const int nRealV = realGeom.getNumVtx(), nRealE = realGeom.getNumEdg(), nRealF = realGeom.getNumFac();
    // Has to run before out.allocate, so that a rejected input leaves the output as it was.
    checkRealRender(real, nRealV, nRealE, nRealF);

    // 1. Counts, index maps, adjacency.
    const View view{topo, meshNumbering};
    // fullCount is the number of entities in the chosen view and outCount the number written. They
    // differ when the mesh list holds entities without a real counterpart.
    int fullCount[4], outCount[4];
    std::vector<int> entMap[4];
    bool renumbered[4] = {false, false, false, false};
    for (int d = 0; d <= 3; ++d) {
        fullCount[d] = view.count(d);
        outCount[d] = fullCount[d];
        if (!meshNumbering)
            continue;
        std::vector<int>& map = entMap[d];
        // Row 0 of the domain map is the exterior and keeps index 0, so domains count from 1 there
        // while vertices, edges and faces count from 0.
        int next = d == 3 ? 1 : 0;
        if (d == 3)
            map.push_back(0);
        // Entities with a real counterpart are numbered in order and the rest get -1. Real indices
        // 4, -1, 7 give 0, -1, 1 and a count of 2 for vertices; for domains the map is 0, 1, -1,
        // 2, again with a count of 2.
        for (int m = 0; m < fullCount[d]; ++m)
            map.push_back(view.entity(d, m).getRealEntIx() != -1 ? next++ : -1);
        outCount[d] = d == 3 ? next - 1 : next;
        renumbered[d] = outCount[d] != fullCount[d];
    }
    // Domain maps over the lists that leave the exterior out (domain m is row m).
    std::vector<int> domMap;
    // Shifts the exterior row away: entMap[3] = 0, 1, -1, 2 becomes 0, -1, 1.
    if (meshNumbering)
        for (int m = 0; m < fullCount[3]; ++m)
            domMap.push_back(entMap[3][at(m + 1)] < 0 ? -1 : entMap[3][at(m + 1)] - 1);
    // The shared pointers must stay in scope for the whole method, as the adjacency lists below
    // are references into what they own.
    const std::shared_ptr<qngeom::DomAdj> adj = meshNumbering ? getDomAdjMeshGeom() : getDomAdj();
    const std::shared_ptr<qngeom::DomAdj> realAdj = realGeom.getDomAdj();
    const qngeom::AdjList& realFacEdg = realAdj->getAdjForDimPair(2, 1, qngeom::DropVoids);
    const qngeom::AdjList& realEdgFac = realAdj->getAdjForDimPair(1, 2, qngeom::DropVoids);
    const qngeom::AdjList& realEdgVtx = realAdj->getAdjForDimPair(1, 0, qngeom::DropVoids);
    const auto list = [&](int a, int b) -> const qngeom::AdjList& {
        return adj->getAdjForDimPair(a, b, qngeom::DropVoids);
    };
    // Domains need domMap, because the lists fetched here have no row for the exterior and
    // entMap[3] would be one off.
    const auto mapOf = [&](int d) -> const std::vector<int>& { return d == 3 ? domMap : entMap[d]; };
    // The list (a, b) of the output, compacted when either dimension was renumbered.
    const auto outList = [&](int a, int b) -> qngeom::AdjList {
        // Without renumbering the map is the identity, so the list is copied as it is. In physics
        // numbering the maps are empty, and this branch is the one taken.
        if (!renumbered[a] && !renumbered[b])
            return list(a, b);
        return compacted(list(a, b), mapOf(a), mapOf(b), outCount[a]);
    };

    // Real curves' and sheets' point lists, one per real entity.
    const std::vector<std::vector<int>>* edgePointsPtr = &real.curveVertexNumbers;
    const std::vector<std::vector<int>>* sheetPointsPtr = &real.sheetVertexNumbers;
    std::vector<std::vector<int>> paddedEdges, paddedSheets;
    // Lists may be missing for trailing invalid curves, which the checks allow. Padding with empty
    // lists lets later code index by real edge; the copy is made just when it is needed.
    if (real.curveVertexNumbers.size() < at(nRealE)) {
        paddedEdges = real.curveVertexNumbers;
        paddedEdges.resize(at(nRealE));
        edgePointsPtr = &paddedEdges;
    }
    if (real.sheetVertexNumbers.size() < at(nRealF)) {
        paddedSheets = real.sheetVertexNumbers;
        paddedSheets.resize(at(nRealF));
        sheetPointsPtr = &paddedSheets;
    }
    const std::vector<std::vector<int>>& edgePoints = *edgePointsPtr;
    const std::vector<std::vector<int>>& sheetPoints = *sheetPointsPtr;

    // 2. Sizes and the overall box.
    out.allocate(outCount[3], outCount[2], outCount[1], outCount[0]);
    out.setBoundingBox3D(qndatacarrier::BoundingBox3D(getMinCoord(0, BOX1), getMaxCoord(0, BOX1),
                                                      getMinCoord(1, BOX1), getMaxCoord(1, BOX1),
                                                      getMinCoord(2, BOX1), getMaxCoord(2, BOX1)));
    // Null when the output is not a RenderGeom3D. The maps from output index back to entity index
    // are then left out.
    auto* renderGeom = dynamic_cast<qndatacarrier::RenderGeom3D*>(&out);

    // 3. All real points and the vertex identification.
    std::vector<DVec3> pts = real.getAllVertices();
    // pointMergeReal leads from a real vertex to the vertex it merges into, edgeCollapse from a
    // real edge to the vertex it shrinks to, and edgeMerge from a real edge to its target edge and
    // a sign for the direction.
    std::map<int, int> pointMergeReal, edgeCollapse;
    std::map<int, std::pair<int, int>> edgeMerge;
    topo.getRenderFaceData(*realAdj, pointMergeReal, edgeMerge);
    topo.getRenderEdgeData(*realAdj, pointMergeReal, edgeCollapse);
    // Inverts edgeMerge: for each target edge, the edges merged into it. A common mesh has to be
    // computed from all of them at once. A negative sign means that the edge runs against its
    // target.
    std::vector<std::vector<std::pair<int, qngeom::Direction>>> mergedInto(at(nRealE));
    for (const auto& [e, target] : edgeMerge)
        if (target.first >= 0 && target.first < nRealE)
            mergedInto[at(target.first)].push_back(
                {e, target.second < 0 ? qngeom::Reverse : qngeom::Forward});

    // 4. and 5. Merge copies of the target points; collapsed curves move onto their point.
    std::map<int, int> copyOf, moveTo, copyBack, numberAs;
    // Collects the points appended to pts, both copies of merge targets and inner common points,
    // for the face update.
    std::set<int> swapVtx;
    MergedSegs mergedSegs;
    // Sends a point to a copy of its target and makes that copy on first use. With 20 points so
    // far, moving 3 and then 5 onto 8 creates point 20 once and sets both to 20.
    const auto moveOnto = [&](int moved, int target) {
        auto it = copyOf.find(target);
        if (it == copyOf.end()) {
            it = copyOf.emplace(target, static_cast<int>(pts.size())).first;
            pts.push_back(pts[at(target)]);
            swapVtx.insert(it->second);
        }
        // A point moved twice keeps the later destination, so a collapse in the loop below
        // overrides a vertex merge.
        moveTo[moved] = it->second;
    };
    for (const auto& [m, t] : pointMergeReal)
        moveOnto(real.pointVertexNumbers[at(m)], real.pointVertexNumbers[at(t)]);
    // A collapsed edge moves with all its points, ends and inner ones alike, onto the point of its
    // vertex.
    for (int m = 0; m < nRealE; ++m) {
        const auto c = edgeCollapse.find(m);
        if (c != edgeCollapse.end())
            for (const int p : edgePoints[at(m)])
                moveOnto(p, real.pointVertexNumbers[at(c->second)]);
        if (mergedInto[at(m)].empty())
            continue;
        // What the merge appends starts here, so the loop below visits the new common points and
        // not the copies made earlier.
        const int before = static_cast<int>(pts.size());
        RenderFaceUpdate::mergeEdgeMesh(m, mergedInto[at(m)], edgePoints, pts, moveTo, copyOf, swapVtx,
                                        mergedSegs);
        // A common point placed at a real point of one of the merged curves is numbered as that
        // point, so that the faces on either side share its number as they share its place.
        for (int k = before; k < static_cast<int>(pts.size()); ++k) {
            // Exact comparison is right here, because a common point's position is copied
            // unchanged from a point of one of these curves. Returns the first such point, or -1.
            const auto sameAs = [&](int e) {
                for (const int p : edgePoints[at(e)])
                    if (pts[at(p)].x == pts[at(k)].x && pts[at(p)].y == pts[at(k)].y &&
                        pts[at(p)].z == pts[at(k)].z)
                        return p;
                return -1;
            };
            // The target edge is searched first and then the merged ones in order, so where
            // several points share the place the target's point gives the number.
            int p = sameAs(m);
            for (std::size_t j = 0; p < 0 && j < mergedInto[at(m)].size(); ++j)
                p = sameAs(mergedInto[at(m)][j].first);
            if (p >= 0)
                numberAs[k] = p;
        }
    }
    // 6.
    for (const auto& [target, copy] : copyOf)
        copyBack[copy] = target;

    // 7. Points.
    QnIntHashSet keepPts(static_cast<unsigned>(std::max(outCount[0], 1)), true);
    // Holds the output number of each point in pts, -1 until one is given. It is read through
    // numbered, so that coinciding points share one entry. Vertices are numbered first, then curve
    // points, then sheet points.
    std::vector<int> outPoint(pts.size(), -1);
    // The point whose output index a point of pts takes.
    std::vector<int> numbered(pts.size());
    // Each point stands for itself unless numberAs redirects it. If common point 43 lies at real
    // point 12, both use the entry of 12.
    std::iota(numbered.begin(), numbered.end(), 0);
    for (const auto& [k, p] : numberAs)
        numbered[at(k)] = p;
    // Point i is vertex number i, also where no real vertex gives it a position.
    out.pointVertexNumbers.resize(at(outCount[0]));
    std::iota(out.pointVertexNumbers.begin(), out.pointVertexNumbers.end(), 0);
    std::vector<int>* pointMap = renderGeom ? &renderGeom->initPointMap(fullCount[0]) : nullptr;
    for (int m = 0; m < fullCount[0]; ++m) {
        // A vertex without a real counterpart keeps its place in the output but gets no position
        // from here.
        const int rv = view.entity(0, m).getRealEntIx();
        if (rv < 0 || rv >= nRealV)
            continue;
        const int i = meshNumbering ? entMap[0][at(m)] : m;
        if (i < 0)
            continue;
        out.point(i) = real.getPoint(rv);
        int key = real.pointVertexNumbers[at(rv)];
        // The set is keyed by the real point number, not by the output index i, since the face
        // update works on the points in pts.
        keepPts.insert(&key);
        outPoint[at(key)] = i;
        if (pointMap)
            (*pointMap)[at(i)] = m;
    }
    // Points that are no vertices are numbered from here on, across curves and sheets: with 8
    // vertices the first one gets 8.
    int nextPoint = outCount[0];

    // 8. Curves.
    SortedIntPairHash<int> curveSegs(static_cast<unsigned>(std::max(nRealE, 1)));
    // Gives the original target of a moved point, going over its copy: 3 leads to copy 20 and back
    // to 8. An unmoved point is returned as it is. Curve ends need this because the vertex step
    // numbered the target and not the copy.
    const auto target = [&](int p) {
        const auto moved = moveTo.find(p);
        if (moved == moveTo.end())
            return p;
        const auto back = copyBack.find(moved->second);
        return back == copyBack.end() ? p : back->second;
    };
    const auto vertexless = [&](int r) { return realEdgVtx[at(r)].size() == 0; };
    if (outCount[1] > 0 || outCount[2] > 0) {
        out.setPointToCurveAdjacent(outList(0, 1));
        out.setCurveToPointAdjacent(outList(1, 0));
        out.curveVertexNumbers.assign(at(outCount[1]), {});
        std::vector<int>* edgeMap = renderGeom ? &renderGeom->initEdgeMap(fullCount[1]) : nullptr;
        qngeom::RealEntList reals;
        std::vector<int> chain;
        for (int c = 0; c < fullCount[1]; ++c) {
            const int k = meshNumbering ? entMap[1][at(c)] : c;
            if (k < 0)
                continue;
            if (edgeMap)
                (*edgeMap)[at(k)] = c;
            view.entity(1, c).getRealEnt(false, reals);
            qndatacarrier::Curve3D& curve = out.curve(k);
            // One unusable real edge makes the whole curve invalid. The range test must stand
            // before getCurve, and the test for an empty point list lets the code below rely on a
            // first point.
            bool valid = !reals.empty();
            for (const auto& [r, dir] : reals)
                valid =
                    valid && r >= 0 && r < nRealE && real.getCurve(r).isValid() && !edgePoints[at(r)].empty();
            if (!valid) {
                curve.setValid(false);
                continue;
            }
            chain.clear();
            // Joins the real edges into one chain of point indices, each edge turned into the
            // direction of the virtual edge.
            for (std::size_t j = 0; j < reals.size(); ++j) {
                std::vector<int> pl = edgePoints[at(reals[j].first)];
                if (reals[j].second == qngeom::Reverse)
                    std::reverse(pl.begin(), pl.end());
                const std::size_t n = pl.size();
                for (std::size_t q = 0; q < n; ++q) {
                    const int p = pl[q];
                    // Only the ends of a real edge go over to their merge target. Inner points
                    // keep their own index.
                    const int written = q == 0 || q + 1 == n ? target(p) : p;
                    // The first point of a later edge is skipped, as the last point of the edge
                    // before it stands for that joint.
                    if (q == 0) {
                        if (j == 0)
                            chain.push_back(written);
                        continue;
                    }
                    const int prev = pl[q - 1];
                    // The lookup uses the points as listed in the real edge, not the merged ones,
                    // because mergedSegs was filled from those same lists.
                    const auto seg = mergedSegs.find({std::min(prev, p), std::max(prev, p)});
                    if (seg != mergedSegs.end()) {
                        // The stored order fits when the stored direction and the direction of
                        // travel agree. For key (4, 9) stored as Reverse, going from 9 to 4
                        // compares false with false, so the points are taken as listed; going from
                        // 4 to 9 takes them backwards.
                        const bool forward = (seg->second.first == qngeom::Forward) == (prev < p);
                        const auto& inner = seg->second.second;
                        if (forward)
                            for (int s = 0; s < inner.size(); ++s)
                                chain.push_back(inner[s]);
                        else
                            for (int s = inner.size() - 1; s >= 0; --s)
                                chain.push_back(inner[s]);
                    }
                    // A real edge whose two ends were merged onto one point adds no point.
                    if (chain.back() != written)
                        chain.push_back(written);
                }
            }
            const int n = static_cast<int>(chain.size());
            curve.reserve(n);
            std::vector<int>& numbers = out.curveVertexNumbers[at(k)];
            numbers.resize(at(n));
            Box box;
            for (int s = 0; s < n; ++s) {
                const int p = chain[at(s)];
                const DVec3& x = pts[at(p)];
                // The box is fed the rounded floats that are written as vertices, so rounding
                // cannot put a vertex outside it.
                const float fx = static_cast<float>(x.x), fy = static_cast<float>(x.y),
                            fz = static_cast<float>(x.z);
                curve.appendVertex(fx, fy, fz);
                box.add(fx, fy, fz);
                // Records the segments as finally drawn. The face update receives them, so this
                // step has to be complete before the sheets are built.
                if (s > 0)
                    curveSegs.insert(chain[at(s - 1)], p);
                if (s > 0 && s + 1 < n) {
                    // An inner point must be new. A number already present would mean that it is
                    // also a vertex or belongs to another place on a curve, and the two would then
                    // be confused in the output.
                    if (outPoint[at(numbered[at(p)])] >= 0)
                        QN_THROW("Tavrel_assertion_failure", qnbase::IntParams{{"Edge", c + 1}, {"Point", p}},
                                 "An inner curve point has an output point already");
                    outPoint[at(numbered[at(p)])] = nextPoint++;
                } else if (outPoint[at(numbered[at(p)])] < 0 &&
                           vertexless(s == 0 ? reals.front().first : reals.back().first)) {
                    // An end of a closed real edge without vertex is a point of its own.
                    outPoint[at(numbered[at(p)])] = nextPoint++;
                } else if (outPoint[at(numbered[at(p)])] < 0) {
                    QN_THROW("Tavrel_assertion_failure", qnbase::IntParams{{"Edge", c + 1}, {"Point", p}},
                             "A curve end point has no output point");
                }
                // By now the point has a number: from the vertex step, from a branch above, or
                // from the other end of the same closed curve.
                numbers[at(s)] = outPoint[at(numbered[at(p)])];
            }
            curve.setValid(true);
            curve.setBoundingBox(box.box());
        }
    }

    // 9. Sheets.
    std::vector<int> faceUp(at(outCount[2]), -1), faceDown(at(outCount[2]), -1);
    if (outCount[2] > 0) {
        out.setPointToSheetAdjacent(outList(0, 2));
        out.setSheetToPointAdjacent(outList(2, 0));
        out.setCurveToSheetAdjacent(outList(1, 2));
        out.setSheetToCurveAdjacent(outList(2, 1));
        out.sheetVertexNumbers.assign(at(outCount[2]), {});
        std::vector<int>* faceMap = renderGeom ? &renderGeom->initFaceMap(fullCount[2]) : nullptr;
        // The virtual domain (output solid) of a real domain, -1 for none.
        std::vector<int> meshDomOf;
        if (meshNumbering) {
            // Inverts the domain lists of the view. A real domain listed by several virtual
            // domains goes to the first of them.
            meshDomOf.assign(at(std::max(realGeom.getNumDom(), 0)), -1);
            qngeom::RealEntList doms;
            for (int m = 0; m < fullCount[3]; ++m) {
                view.entity(3, m).getAllRealEnt(false, doms);
                for (const auto& [r, dir] : doms)
                    if (r >= 0 && at(r) < meshDomOf.size() && meshDomOf[at(r)] == -1)
                        meshDomOf[at(r)] = m;
            }
        }
        // Translates a real solid index into an output solid index. A negative index stays -1, and
        // in mesh numbering so does a domain that was dropped from the output.
        const auto solidOf = [&](int realSolid) {
            if (realSolid < 0)
                return -1;
            int v = -1;
            if (meshNumbering) {
                v = at(realSolid) < meshDomOf.size() ? meshDomOf[at(realSolid)] : -1;
                return v < 0 ? -1 : domMap[at(v)];
            }
            return topo.getVirtEntIx(3, realSolid);
        };

        DirectLevelMap<int> pointVtx(static_cast<int>(pts.size()), -1);
        // Marks real faces as they are drawn. It lives outside the face loop because it must catch
        // a real face claimed by two virtual faces.
        qnvec::TvBoolVector faceUsed(at(nRealF), false);
        std::vector<std::pair<int, qngeom::Direction>> faces;
        std::set<int> faceEdges;
        // A vertex is a pair of position and normal. These buffers are cleared for each face and
        // keep their storage between faces.
        RenderVertexArray verts;
        // vtxOrig runs parallel to verts and gives each vertex its point in pts, negative for a
        // vertex without one. newIndex is brought to the same length later.
        std::vector<int> vtxOrig, triFace, newIndex, edgeList;
        std::vector<RenderTriUpdate> tris;
        for (int f = 0; f < fullCount[2]; ++f) {
            const int k = meshNumbering ? entMap[2][at(f)] : f;
            if (k < 0)
                continue;
            if (faceMap)
                (*faceMap)[at(k)] = f;
            qngeom::RealEntList reals;
            view.entity(2, f).getRealEnt(false, reals);
            faces.clear();
            Box unionBox;
            bool complete = true, anyValid = false;
            int first = -1;
            qngeom::Direction firstDir = qngeom::Forward;
            // Only valid sheets are drawn (and only theirs were checked).
            for (const auto& [r, dir] : reals) {
                if (r < 0 || r >= nRealF)
                    continue;
                const qndatacarrier::Sheet3D& sheet = real.getSheet(r);
                // Boxes of invalid sheets count too. This union is used when the face cannot be
                // drawn, so that it still has an extent.
                unionBox.add(sheet.getBoundingBox());
                if (faceUsed(at(r)))
                    QN_THROW("Tavrel_assertion_failure",
                             qnbase::IntParams{{"Face", f + 1}, {"Real face", r + 1}},
                             "A real face belongs to two virtual faces");
                if (sheet.isValid()) {
                    faces.push_back({r, dir});
                    faceUsed.set(at(r));
                    anyValid = true;
                    // The first valid sheet decides which solids lie above and below the whole
                    // face, so its direction is kept with it.
                    if (first < 0)
                        first = r, firstDir = dir;
                } else {
                    complete = false;
                }
            }
            qndatacarrier::Sheet3D& sheet = out.sheet(k);
            if (!anyValid) {
                sheet.setBoundingBox(unionBox.box());
                sheet.setValid(false);
                continue;
            }
            // One point-to-vertex map serves all faces. It moves to the level of this face instead
            // of being built anew.
            pointVtx.setLevel(f);
            // Sorted first, so that the set is built in linear time.
            edgeList.clear();
            // Edges shared by two of the real faces appear twice here and are reduced to one: 5,
            // 2, 5 becomes 2, 5.
            for (const auto& [r, dir] : faces)
                for (const auto& [e, value] : realFacEdg[at(r)])
                    edgeList.push_back(e);
            std::sort(edgeList.begin(), edgeList.end());
            faceEdges = std::set<int>(edgeList.begin(), std::unique(edgeList.begin(), edgeList.end()));
            const RenderFaceUpdate update(topo, faces, real, curveSegs, swapVtx, edgeCollapse, faceEdges,
                                          realEdgFac, edgePoints, sheetPoints, faceUsed, moveTo, copyBack);
            verts.clear();
            vtxOrig.clear();
            triFace.clear();
            tris.clear();
            // A face whose triangulation throws a qnbase::Exception is logged and marked invalid
            // with the union box, and the loop goes on to the next face. Other exception types
            // leave the method.
            try {
                update.updateTriangulation(keepPts, pts, verts, pointVtx, vtxOrig, tris, triFace, mergedSegs);
            } catch (const qnbase::Exception& e) {
                sheet.setBoundingBox(unionBox.box());
                sheet.setValid(false);
                qnutil::ErrorLog& log = qnutil::ErrorLog::getInstance();
                if (log.isLogged(qnutil::ErrorLog::warning, renderLogger())) {
                    // The message and detail are read at index 0, so an exception without entries
                    // is logged with empty strings.
                    const bool any = !e.empty();
                    log.log(qnutil::ErrorLog::warning, renderLogger(), "geom3virtual_render", __LINE__,
                            "Face %d: retriangulation failed: %s: %s", f + 1,
                            any ? e.getMessage(0).c_str() : "", any ? e.getDetail(0).c_str() : "");
                }
                continue;
            }

            // Up and down solids of the first valid real sheet, in the face's direction.
            const qndatacarrier::Sheet3D& firstSheet = real.getSheet(first);
            int up = firstSheet.getUpSolid(), down = firstSheet.getDownSolid();
            // A face that runs against its first real sheet sees the two sides exchanged.
            if (firstDir == qngeom::Reverse)
                std::swap(up, down);
            faceUp[at(k)] = solidOf(up);
            faceDown[at(k)] = solidOf(down);

            // Merge copies fall back onto their target's vertex; unused vertices go.
            const int nv0 = static_cast<int>(verts.size());
            // nv0 is the count before vertices are appended below. The triangles refer to these
            // first nv0 vertices, so remap needs no entries for the later ones.
            newIndex.assign(at(nv0), -1);
            std::vector<int> remap(at(nv0));
            for (int v = 0; v < nv0; ++v) {
                remap[at(v)] = v;
                const int q = vtxOrig[at(v)];
                if (q < 0)
                    continue;
                const auto back = copyBack.find(q);
                if (back == copyBack.end())
                    continue;
                const int t = back->second;
                // For a vertex on copy 20 of point 8, the face's vertex for point 8 is used. If
                // the face has none, one is made at the target's position with the normal of the
                // copy's vertex, and set in the map so that later copies find it.
                if (!pointVtx.isValid(t)) {
                    pointVtx.set(t, static_cast<int>(verts.size()));
                    verts.push_back({pts[at(t)], verts[at(v)].second});
                    // vtxOrig and newIndex grow together with verts, because the output loop below
                    // runs over verts and indexes both.
                    vtxOrig.push_back(t);
                    newIndex.push_back(-1);
                }
                remap[at(v)] = pointVtx[t].value;
            }
            int used = 0;
            // Corners must be redirected before used vertices are marked, otherwise the replaced
            // ones would count as used.
            for (RenderTriUpdate& t : tris)
                for (int c = 0; c < 3; ++c)
                    t.setVtx(c, remap[at(t.getVertices()[c])]);
            for (const RenderTriUpdate& t : tris)
                for (int c = 0; c < 3; ++c) {
                    const int v = t.getVertices()[c];
                    if (newIndex[at(v)] < 0)
                        newIndex[at(v)] = 0;
                }
            // Numbers the marked vertices in order without gaps: marks 0, -1, 0 become 0, -1, 1,
            // and used ends at 2.
            for (int& n : newIndex)
                n = n < 0 ? -1 : used++;

            // The output sheet.
            sheet.allocate(used, static_cast<int>(tris.size()));
            std::vector<int>& numbers = out.sheetVertexNumbers[at(k)];
            numbers.assign(at(used), 0);
            Box box;
            for (std::size_t v = 0; v < verts.size(); ++v) {
                const int i = newIndex[v];
                if (i < 0)
                    continue;
                const DVec3& x = verts[v].first;
                const DVec3& nrm = verts[v].second;
                const float fx = static_cast<float>(x.x), fy = static_cast<float>(x.y),
                            fz = static_cast<float>(x.z);
                sheet.setVertex(i, fx, fy, fz, static_cast<float>(nrm.x), static_cast<float>(nrm.y),
                                static_cast<float>(nrm.z));
                box.add(fx, fy, fz);
                const int q = vtxOrig[v];
                if (q < 0) {
                    // A vertex without a point in pts belongs to this sheet alone and gets a fresh
                    // number.
                    numbers[at(i)] = nextPoint++;
                } else {
                    // A point seen before, on a vertex, a curve or an earlier sheet, keeps its
                    // number, and a new one is stored for the sheets still to come. Sheets that
                    // meet at a point thus name it by the same number.
                    int& o = outPoint[at(numbered[at(q)])];
                    if (o < 0)
                        o = nextPoint++;
                    numbers[at(i)] = o;
                }
            }
            for (std::size_t t = 0; t < tris.size(); ++t) {
                const int* c = tris[t].getVertices();
                // Corners go through newIndex once more, since the sheet holds just the used
                // vertices. Marking gave each corner an index that is not negative.
                sheet.setTriangle(static_cast<int>(t), newIndex[at(c[0])], newIndex[at(c[1])],
                                  newIndex[at(c[2])]);
            }
            sheet.setValid(true);
            // False when one of the real sheets was invalid and is therefore absent from the drawn
            // face.
            sheet.setComplete(complete);
            sheet.setUpSolid(faceUp[at(k)]);
            sheet.setDownSolid(faceDown[at(k)]);
            sheet.setBoundingBox(box.box());
        }
    }

    // 9i. Solids.
    if (outCount[3] > 0) {
        out.setPointToSolidAdjacent(outList(0, 3));
        out.setSolidToPointAdjacent(outList(3, 0));
        out.setCurveToSolidAdjacent(outList(1, 3));
        // The two lists from solids to curves and to sheets are kept in variables because the box
        // loop below reads them again.
        const qngeom::AdjList solidCurves = outList(3, 1);
        out.setSolidToCurveAdjacent(solidCurves);
        out.setSheetToSolidAdjacent(outList(2, 3));
        const qngeom::AdjList solidSheets = outList(3, 2);
        out.setSolidToSheetAdjacent(solidSheets);
        std::vector<int>* domainMap = renderGeom ? &renderGeom->initDomainMap(fullCount[3]) : nullptr;
        for (int m = 0; m < fullCount[3]; ++m) {
            const int i = meshNumbering ? domMap[at(m)] : m;
            if (i < 0)
                continue;
            if (domainMap)
                (*domainMap)[at(i)] = m;
            Box box;
            // Uses the boxes stored by the curve and sheet steps, so solids must come last.
            // Invalid sheets and curves are passed over, and a solid with no valid one gets an
            // inverted, empty box.
            for (const auto& [s, value] : solidSheets[at(i)])
                if (s >= 0 && s < outCount[2] && out.getSheet(s).isValid())
                    box.add(out.getSheet(s).getBoundingBox());
            for (const auto& [c, value] : solidCurves[at(i)])
                if (c >= 0 && c < outCount[1] && out.getCurve(c).isValid())
                    box.add(out.getCurve(c).getBoundingBox());
            out.setBoundingBoxSolid(i, box.box());
        }
    }
}
