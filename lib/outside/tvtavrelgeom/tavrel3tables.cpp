// The 3-D parts made from the Java model's tables, and the face and parameter tables that the
// part gives back for them.
#include "geomprim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exception.h"
#include "exchangetables.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "ibsplinecurve.h"
#include "parboxrule.h"
#include "prop.h"
#include "tavrel3part.h"
#include "tavrelcurve2.h"
#include "tavrelcurve3.h"
#include "tavrelmanifolds.h"
#include "tavrelsurf.h"

namespace qntavrel {

namespace {

// Counts list entries, not distinct edges, so an edge listed by two faces counts twice. Both
// getParEdgInt and getParEdgDbl size their output with it, which keeps their column counts equal.
int numIncidences(const Part3Table& t) {
    std::size_t n = 0;
    for (const Part3Table::Face& f : t.faces) n += f.edges.size();
    return static_cast<int>(n);
}

// The shared column count of getParVtxDbl and getParVtxInt; it must match the number of steps
// their nested loops take, or they would write past the output or leave columns unset.
int numParams(const Part3Table& t) {
    std::size_t n = 0;
    for (const Part3Table::Face& f : t.faces) n += f.vertexParams.size();
    return static_cast<int>(n);
}

}  // namespace

// Column i holds the parameter box of face i, its four values in the order parBox stores them.
// fromExchange reads facDbl in the same layout, so the two have to change together.
void Tavrel3Part::getFacDbl(Array<double, 2>& out) const {
    const int n = getNumFac();
    out.resize(4, n);
    for (int i = 0; i < n; ++i) {
        const auto& b = table_.faces[static_cast<std::size_t>(i)].parBox;
        for (int k = 0; k < 4; ++k) out(static_cast<std::size_t>(k), static_cast<std::size_t>(i)) = b[static_cast<std::size_t>(k)];
    }
}

// Surfaces are told apart by address, not by shape: two equal but separate surface objects get two
// indices. Faces using A, A, B, A get 0, 0, 1, 0 in row 0.
void Tavrel3Part::getFacInt(Array<int, 2>& out, bool keepNegative) const {
    const int n = getNumFac();
    // The surfaces' indices in order of first use, as getSurfaces lists them; faces in a row
    // mostly share their neighbour's surface.
    std::unordered_map<const GeomSurf*, int> index;
    const GeomSurf* last = nullptr;
    int lastIndex = -1;
    out.resize(4, n);
    for (int i = 0; i < n; ++i) {
        const Part3Table::Face& f = table_.faces[static_cast<std::size_t>(i)];
        if (f.surface.get() != last) {
            last = f.surface.get();
            // The size is taken before the insertion, so a new surface gets the next free index,
            // while for a known one emplace leaves the map alone and returns the entry it already
            // has.
            lastIndex = index.emplace(last, static_cast<int>(index.size())).first->second;
        }
        out(0, i) = lastIndex;
        out(1, i) = f.sense;
        out(2, i) = exchange::label(f.up, keepNegative);
        out(3, i) = exchange::label(f.down, keepNegative);
    }
}

// Walks the faces in order and each face's parameters in list order. getParVtxInt walks the same
// way, and only this shared order ties column k here to the face and vertex in column k there.
void Tavrel3Part::getParVtxDbl(Array<double, 2>& out) const {
    out.resize(2, numParams(table_));
    std::size_t k = 0;
    for (const Part3Table::Face& f : table_.faces)
        for (const Part3Table::VertexParam& p : f.vertexParams) {
            out(0, k) = p.u;
            out(1, k) = p.v;
            ++k;
        }
}

// Row 0 is the face and row 1 the vertex. A vertex with parameters on three faces takes three
// columns, one under each face.
void Tavrel3Part::getParVtxInt(Array<int, 2>& out) const {
    out.resize(2, numParams(table_));
    std::size_t k = 0;
    for (std::size_t i = 0; i < table_.faces.size(); ++i)
        for (const Part3Table::VertexParam& p : table_.faces[i].vertexParams) {
            out(0, k) = static_cast<int>(i);
            out(1, k) = p.vertex;
            ++k;
        }
}

// One column for each face and edge pair: the face, the edge and the value stored with the pair.
// Columns come out grouped by rising face index, whatever order the incidences were first given
// in.
void Tavrel3Part::getParEdgInt(Array<int, 2>& out) const {
    out.resize(3, numIncidences(table_));
    std::size_t k = 0;
    for (std::size_t i = 0; i < table_.faces.size(); ++i)
        for (const auto& [e, value] : table_.faces[i].edges) {
            out(0, k) = static_cast<int>(i);
            out(1, k) = e;
            out(2, k) = value;
            ++k;
        }
}

// No rows but still one column per incidence. fromExchange accepts this shape, since it asks for
// zero rows here and compares the column count with that of parEdgInt.
void Tavrel3Part::getParEdgDbl(Array<double, 2>& out) const { out.resize(0, numIncidences(table_)); }

// The table holds no parameter curves, so whatever the caller had in out is dropped and an empty
// list comes back; getMfdPreTypes stays in step with it.
void Tavrel3Part::getMfdPre(std::vector<std::shared_ptr<TavrelCurve2>>& out) const { out.clear(); }

void Tavrel3Part::getMfdPreTypes(std::vector<std::string>& out) const { out.clear(); }

}  // namespace qntavrel

namespace qngeom {

namespace {

using qntavrel::Part3Table;
using qnvec::DVec2;
using qnvec::DVec3;

// Being marked as not returning, it lets callers use the checked value straight after the test,
// without an else branch.
[[noreturn]] void refuse(const char* table, int column, const std::string& what) {
    QN_THROW("Internal_geometry_error", table, column, what);
}

// The column count of a table that must have rows rows; an empty table (0 x 0) has none.
template <class T>
int columnsOf(const Array<T, 2>& a, int rows, const char* table) {
    // This test comes before the one for an empty table because rows may itself be 0: a 0 x 7
    // parEdgDbl must report 7 columns, not 0.
    if (a.extent(0) == static_cast<std::uint64_t>(rows)) {
        if (a.extent(1) > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            QN_THROW("Internal_geometry_error", "Table", table, "Too many columns");
        return static_cast<int>(a.extent(1));
    }
    // Where rows are needed, a table without rows counts as having no columns. A 2 x 0 table where
    // 3 rows are needed is still refused, as its row count is wrong.
    if (a.size() == 0 && a.extent(0) == 0) return 0;
    QN_THROW("Internal_geometry_error", "Table", table,
             "Has " + std::to_string(a.extent(0)) + " rows, needs " + std::to_string(rows));
}

// The row count is checked first, through columnsOf, so a table of the wrong shape is reported as
// such and not as a column mismatch.
template <class T>
void sameColumns(const Array<T, 2>& a, int rows, const char* table, int n, const char* other) {
    const int m = columnsOf(a, rows, table);
    if (m != n)
        QN_THROW("Internal_geometry_error", "Table", table,
                 std::to_string(m) + " columns, " + other + " has " + std::to_string(n));
}

// The range is lo up to but not including n. Callers pass lo = -1 where an index may name nothing:
// with lo = -1 and n = 3, the values -1, 0, 1 and 2 pass and 3 is refused.
void checkIndex(int i, int lo, int n, const char* table, int column, const char* what) {
    if (i < lo || i >= n) refuse(table, column, std::string(what) + " " + std::to_string(i) + " out of range");
}

// The labels met, which give the domain and void counts.
struct Labels {
    // Both start at 0, so label 0 adds to neither count and a model without labels has no domains
    // and no voids.
    int lo = 0, hi = 0;
    void note(int l) {
        lo = std::min(lo, l);
        hi = std::max(hi, l);
    }
    // The counts are the furthest labels met, not the number of different ones: 1, 3 and -2 give
    // three domains and two voids. Every label has to be noted before this runs.
    void setCounts(Part3Table& t) const {
        t.numDomains = hi;
        t.numVoids = -lo;
    }
};

// Written as a negated condition, so that NaN, infinity, zero and negative values all end in the
// throw. A caller for whom 0 means a default must deal with it before calling.
double tolerance(double tol, const char* name) {
    if (!(std::isfinite(tol) && tol > 0.0))
        QN_THROW("Internal_geometry_error", name, tol, "Tolerance must be finite and positive");
    return tol;
}

// Vertices on no edge of a face whose parameters the face lists lie inside it; edges that no
// face names lie isolated in the domain their row gave, keeping it, the others keep none.
void placeFree(Part3Table& t, Labels& labels) {
    // For a vertex, the last face found to have an edge ending there. Storing the face index
    // instead of a flag means that nothing has to be cleared between faces.
    std::vector<int> onFace(t.vertices.size(), -1);
    std::vector<char> used(t.edges.size(), 0);
    for (std::size_t f = 0; f < t.faces.size(); ++f) {
        const int face = static_cast<int>(f);
        for (const auto& [e, value] : t.faces[f].edges) {
            const Part3Table::Edge& edge = t.edges[static_cast<std::size_t>(e)];
            used[static_cast<std::size_t>(e)] = 1;
            // An end of -1 means that the edge has no vertex there, as on a closed curve, so there
            // is nothing to mark.
            if (edge.start >= 0) onFace[static_cast<std::size_t>(edge.start)] = face;
            if (edge.end >= 0) onFace[static_cast<std::size_t>(edge.end)] = face;
        }
        // Runs only after all edges of this face have been marked; otherwise a vertex at the end
        // of a later edge would be taken for one inside the face.
        for (const Part3Table::VertexParam& p : t.faces[f].vertexParams) {
            std::vector<int>& in = t.vertices[static_cast<std::size_t>(p.vertex)].faces;
            // Looking at the last entry is enough to avoid duplicates here: faces are visited in
            // rising order, so repeated parameters of one vertex on one face meet that face at the
            // back of the list.
            if (onFace[static_cast<std::size_t>(p.vertex)] != face && (in.empty() || in.back() != face))
                in.push_back(face);
        }
    }
    // Domain labels are noted only for isolated edges, so a number left in the row of an edge that
    // bounds a face cannot raise the domain or void count.
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        Part3Table::Edge& edge = t.edges[e];
        edge.isolated = !used[e];
        if (edge.isolated)
            labels.note(edge.domain);
        else
            edge.domain = 0;
    }
}

// The part of the table, through the type check.
std::shared_ptr<qntavrel::Tavrel3Part> partOf(Part3Table t) {
    auto part = std::make_shared<qntavrel::Tavrel3Part>();
    part->replaceTable(std::move(t));
    return part;
}

// The ten exchange tables; curveOf(index, edge) and surfaceOf(index, face) give the manifolds
// that the indices name (curveOf may give none for -1).
template <class CurveOf, class SurfaceOf>
Part3Table fromExchange(int type, const Array<double, 2>& vtxDbl, const Array<int, 2>& vtxInt,
                        const Array<double, 2>& edgDbl, const Array<int, 2>& edgInt, const Array<double, 2>& facDbl,
                        const Array<int, 2>& facInt, const Array<double, 2>& parVtxDbl, const Array<int, 2>& parVtxInt,
                        const Array<double, 2>& parEdgDbl, const Array<int, 2>& parEdgInt, CurveOf&& curveOf,
                        SurfaceOf&& surfaceOf, double gtol) {
    // All shapes are settled before any element is read. The loops below index with these counts
    // and make no bounds checks of their own on the tables.
    const int nV = columnsOf(vtxDbl, 3, "vtxDbl");
    sameColumns(vtxInt, 2, "vtxInt", nV, "vtxDbl");
    const int nE = columnsOf(edgDbl, 2, "edgDbl");
    sameColumns(edgInt, 5, "edgInt", nE, "edgDbl");
    const int nF = columnsOf(facDbl, 4, "facDbl");
    sameColumns(facInt, 4, "facInt", nF, "facDbl");
    const int nP = columnsOf(parVtxDbl, 2, "parVtxDbl");
    sameColumns(parVtxInt, 2, "parVtxInt", nP, "parVtxDbl");
    const int nI = columnsOf(parEdgInt, 3, "parEdgInt");
    // The table carries no values, so it may be left out altogether or have one empty column per
    // incidence, as getParEdgDbl returns it.
    if (const int m = columnsOf(parEdgDbl, 0, "parEdgDbl"); m != 0 && m != nI)
        QN_THROW("Internal_geometry_error", "Table", "parEdgDbl",
                 std::to_string(m) + " columns, parEdgInt has " + std::to_string(nI));

    Part3Table t;
    t.type = type;
    t.gtol = gtol;
    Labels labels;
    t.vertices.resize(static_cast<std::size_t>(nV));
    for (int i = 0; i < nV; ++i) {
        Part3Table::Vertex& v = t.vertices[static_cast<std::size_t>(i)];
        v.point = DVec3(vtxDbl(0, i), vtxDbl(1, i), vtxDbl(2, i));
        const int isolated = vtxInt(0, i);
        if (isolated != 0 && isolated != 1) refuse("vtxInt", i, "Row 0 must be 0 or 1");
        v.isolated = isolated == 1;
        // The domain row matters only for an isolated vertex. For the others it is replaced by 0
        // and not noted, so it has no effect on the counts.
        v.domain = v.isolated ? vtxInt(1, i) : 0;
        if (v.isolated) labels.note(v.domain);
    }
    t.edges.resize(static_cast<std::size_t>(nE));
    for (int i = 0; i < nE; ++i) {
        Part3Table::Edge& e = t.edges[static_cast<std::size_t>(i)];
        e.start = edgInt(0, i);
        e.end = edgInt(1, i);
        checkIndex(e.start, -1, nV, "edgInt", i, "Start vertex");
        checkIndex(e.end, -1, nV, "edgInt", i, "End vertex");
        e.curve = curveOf(edgInt(2, i), i);
        e.t0 = edgDbl(0, i);
        e.t1 = edgDbl(1, i);
        e.sense = edgInt(3, i);
        // Kept as given for now: whether the edge is isolated is known only once the incidences
        // are in, and placeFree then keeps or clears it.
        e.domain = edgInt(4, i);
    }
    t.faces.resize(static_cast<std::size_t>(nF));
    for (int i = 0; i < nF; ++i) {
        Part3Table::Face& f = t.faces[static_cast<std::size_t>(i)];
        f.surface = surfaceOf(facInt(0, i), i);
        f.sense = facInt(1, i);
        f.up = facInt(2, i);
        f.down = facInt(3, i);
        // Both sides are noted, since a domain or void may show up on just one side of a face.
        labels.note(f.up);
        labels.note(f.down);
        for (int k = 0; k < 4; ++k) f.parBox[static_cast<std::size_t>(k)] = facDbl(k, i);
    }
    // Incidences are regrouped by face, keeping their column order within each face. Columns for
    // faces 1, 0, 1 become one entry for face 0 and two for face 1.
    for (int k = 0; k < nI; ++k) {
        const int face = parEdgInt(0, k), edge = parEdgInt(1, k);
        checkIndex(face, 0, nF, "parEdgInt", k, "Face");
        checkIndex(edge, 0, nE, "parEdgInt", k, "Edge");
        t.faces[static_cast<std::size_t>(face)].edges.emplace_back(edge, parEdgInt(2, k));
    }
    for (int k = 0; k < nP; ++k) {
        const int face = parVtxInt(0, k), vertex = parVtxInt(1, k);
        checkIndex(face, 0, nF, "parVtxInt", k, "Face");
        checkIndex(vertex, 0, nV, "parVtxInt", k, "Vertex");
        t.faces[static_cast<std::size_t>(face)].vertexParams.push_back({vertex, parVtxDbl(0, k), parVtxDbl(1, k)});
    }
    // Needs the edges and vertex parameters of every face to be filled in, and must precede the
    // counts because it notes the labels of the isolated edges.
    placeFree(t, labels);
    labels.setCounts(t);
    return t;
}

// A missing property gives 1e-10, but one that is present must be a valid tolerance: an explicit 0
// is refused, not replaced by the default.
double gtolOf(qnbase::Prop& prop) { return prop.got("gtol") ? tolerance(prop.getDouble("gtol"), "gtol") : 1e-10; }

// The parameters of p on s: the nearest point (a plane's in closed form), in the period of near
// where given.
DVec2 projectOn(const GeomSurf& s, const DVec3& p, double tol, const DVec2* near = nullptr) {
    DVec2 uv;
    double dist = 0.0;
    if (dynamic_cast<const qntavrel::TavrelPlane*>(&s))
        uv = qntavrel::parbox::planeFoot(s, p, nullptr);
    else
        s.surfProject(p, uv, dist, tol, std::numeric_limits<double>::infinity(), false, false);
    // Adds the whole number of periods that brings the value within half a period of near. With
    // period 6.283, near 6.2 and a projected 0.1, 6.1 / 6.283 rounds to 1 and the result is 6.383,
    // just past near instead of a turn behind it.
    if (near)
        for (int d = 0; d < 2; ++d)
            if (s.isPeriodic(d)) {
                const double period = s.getPeriod(d);
                uv[d] += period * std::round(((*near)[d] - uv[d]) / period);
            }
    return uv;
}

DVec3 curvePoint(const GeomCurve3& c, double t) {
    DVec3 p;
    c.evaluate(t, 0, &p, nullptr, nullptr, nullptr);
    return p;
}

// The parameter box and vertex parameters of every face from its edges and the vertices
// inside it, by the kernel's box rule on samples along the edges' curves.
void placeOnFaces(Part3Table& t, const std::vector<std::vector<int>>& inside) {
    // A curved edge is sampled at nine points, i from 0 to 8, so both of its ends are included.
    constexpr int samples = 8;
    // Projections are made a thousand times tighter than the part's tolerance, 1e-13 for the
    // default 1e-10, to keep their error small beside it.
    const double tol = 1e-3 * t.gtol;
    // The last face that listed each vertex, used like onFace in placeFree: a new face index makes
    // old marks void without a reset.
    std::vector<int> seen(t.vertices.size(), -1);
    for (std::size_t f = 0; f < t.faces.size(); ++f) {
        Part3Table::Face& face = t.faces[f];
        // The face's surface and its edges' curves are dereferenced without a test, so the caller
        // must have refused missing ones, as createTavrel3Part31 does.
        const GeomSurf& s = *face.surface;
        // values[0] collects u and values[1] collects v over all edges and inside vertices of the
        // face, while along and free describe one edge at a time and are cleared for the next.
        std::array<std::vector<double>, 2> values;
        std::array<bool, 2> full = {false, false};
        std::vector<DVec2> along;
        std::vector<std::array<bool, 2>> free;
        for (const auto& [e, value] : face.edges) {
            const Part3Table::Edge& edge = t.edges[static_cast<std::size_t>(e)];
            const GeomCurve3& c = *edge.curve;
            // A straight edge gives only its two ends, and no turning points are looked for
            // between them.
            const bool straight = dynamic_cast<const IStraight*>(&c) != nullptr;
            const int n = straight ? 1 : samples;
            along.clear();
            free.clear();
            for (int i = 0; i <= n; ++i) {
                // Each sample is placed in the period of the one before, so the path stays
                // continuous where it crosses the seam. With period 6.283, a sample at 6.0
                // followed by a projected 0.2 is stored as 6.483; left at 0.2, it would stretch
                // the box over nearly the whole turn.
                const DVec2 uv = projectOn(s, curvePoint(c, edge.t0 + (edge.t1 - edge.t0) * i / n), tol,
                                           along.empty() ? nullptr : &along.back());
                // A coordinate counts towards the box only where freeAt flags it. The point goes
                // into along either way, as the path must be complete and the next sample is
                // placed near it.
                free.push_back(qntavrel::parbox::freeAt(s, uv));
                if (free.back()[0]) values[0].push_back(uv.x);
                if (free.back()[1]) values[1].push_back(uv.y);
                along.push_back(uv);
            }
            // Eight steps can miss the furthest point of a curved path. The callback lets
            // refineTurns project the curve at parameters between samples, placing each result in
            // the period of sample i.
            if (!straight)
                qntavrel::parbox::refineTurns(along, free, edge.t0, edge.t1, [&](double x, std::size_t i) {
                    return projectOn(s, curvePoint(c, x), tol, &along[i]);
                }, values);
            if (value == 2) qntavrel::parbox::noteSeam(s, along, full);
        }
        // Inside vertices count as well, so the box covers them even where the edges alone would
        // give a smaller one. They lie on no path, so there is no neighbour to place them by.
        for (int v : inside[f]) {
            const DVec2 uv = projectOn(s, t.vertices[static_cast<std::size_t>(v)].point, tol);
            const auto counts = qntavrel::parbox::freeAt(s, uv);
            if (counts[0]) values[0].push_back(uv.x);
            if (counts[1]) values[1].push_back(uv.y);
        }
        // The box must be found before any vertex is placed, because inBox and snap both work from
        // it.
        if (!qntavrel::parbox::fromSamples(s, values, full, face.parBox))
            refuse("face", static_cast<int>(f), "No boundary to find the parameter box from");
        const int id = static_cast<int>(f);
        // Lists a vertex at most once per face, though neighbouring edges share their ends: edges
        // 0-1, 1-2 and 2-0 give three entries, not six. An end of -1 is passed over.
        auto place = [&](int v) {
            if (v < 0 || seen[static_cast<std::size_t>(v)] == id) return;
            seen[static_cast<std::size_t>(v)] = id;
            const DVec2 uv = qntavrel::parbox::inBox(s, face.parBox,
                                                     projectOn(s, t.vertices[static_cast<std::size_t>(v)].point, tol));
            Part3Table::VertexParam p{v, uv.x, uv.y};
            qntavrel::parbox::snap(s, face.parBox, p);
            face.vertexParams.push_back(p);
        };
        for (const auto& [e, value] : face.edges) {
            place(t.edges[static_cast<std::size_t>(e)].start);
            place(t.edges[static_cast<std::size_t>(e)].end);
        }
        // The inside vertices go into the same list as the edge ends. placeFree later tells them
        // apart by their not being the end of an edge of the face.
        for (int v : inside[f]) place(v);
    }
}

}  // namespace

// Curves and surfaces come in separate lists, each with its own numbering from 0. The boxes and
// vertex parameters are taken from the tables as given and not computed. The part shares ownership
// of the curves and surfaces with the caller.
std::shared_ptr<Geom3Real> GeomPrim::createTavrel3Part55(
    int type, bool voidsLabeled, const Array<double, 2>& vtxDbl, const Array<int, 2>& vtxInt,
    const Array<double, 2>& edgDbl, const Array<int, 2>& edgInt, const Array<double, 2>& facDbl,
    const Array<int, 2>& facInt, const Array<double, 2>& parVtxDbl, const Array<int, 2>& parVtxInt,
    const Array<double, 2>& parEdgDbl, const Array<int, 2>& parEdgInt,
    const std::vector<std::shared_ptr<TavrelCurve3>>& curves, const std::vector<std::shared_ptr<TavrelSurf>>& surfaces,
    const std::vector<std::shared_ptr<TavrelCurve2>>& parCurves, qnbase::Prop& prop) {
    (void)parCurves;
    const int nCurves = static_cast<int>(curves.size()), nSurfaces = static_cast<int>(surfaces.size());
    auto curveOf = [&](int k, int edge) -> std::shared_ptr<GeomCurve3> {
        checkIndex(k, -1, nCurves, "edgInt", edge, "Curve");
        // An edge may go without a curve, so -1 gives null here, while surfaceOf starts its range
        // at 0 because a face must have a surface.
        if (k < 0) return nullptr;
        if (!curves[static_cast<std::size_t>(k)]) refuse("edgInt", edge, "Curve " + std::to_string(k) + " is empty");
        return curves[static_cast<std::size_t>(k)];
    };
    auto surfaceOf = [&](int k, int face) -> std::shared_ptr<GeomSurf> {
        checkIndex(k, 0, nSurfaces, "facInt", face, "Surface");
        if (!surfaces[static_cast<std::size_t>(k)])
            refuse("facInt", face, "Surface " + std::to_string(k) + " is empty");
        return surfaces[static_cast<std::size_t>(k)];
    };
    auto part = partOf(fromExchange(type, vtxDbl, vtxInt, edgDbl, edgInt, facDbl, facInt, parVtxDbl, parVtxInt,
                                    parEdgDbl, parEdgInt, curveOf, surfaceOf, gtolOf(prop)));
    part->setVoidsLabeled(voidsLabeled);
    return part;
}

// Curves and surfaces share one list and one numbering here, so an index in range may still name
// the wrong kind; the casts in the two lookups decide that.
std::shared_ptr<Geom3Real> GeomPrim::createTavrel3Part32(
    int type, bool voidsLabeled, const Array<double, 2>& vtxDbl, const Array<int, 2>& vtxInt,
    const Array<double, 2>& edgDbl, const Array<int, 2>& edgInt, const Array<double, 2>& facDbl,
    const Array<int, 2>& facInt, const Array<double, 2>& parVtxDbl, const Array<int, 2>& parVtxInt,
    const Array<double, 2>& parEdgDbl, const Array<int, 2>& parEdgInt,
    const std::vector<std::shared_ptr<GeomMfd>>& manifolds,
    const std::vector<std::shared_ptr<TavrelCurve2>>& parCurves, qnbase::Prop& prop) {
    (void)parCurves;
    const int n = static_cast<int>(manifolds.size());
    auto curveOf = [&](int k, int edge) -> std::shared_ptr<GeomCurve3> {
        checkIndex(k, -1, n, "edgInt", edge, "Manifold");
        if (k < 0) return nullptr;
        // An empty entry also casts to null, so it is refused with the same message as a manifold
        // of the wrong kind.
        auto c = std::dynamic_pointer_cast<GeomCurve3>(manifolds[static_cast<std::size_t>(k)]);
        if (!c) refuse("edgInt", edge, "Manifold " + std::to_string(k) + " is no 3-D curve");
        return c;
    };
    auto surfaceOf = [&](int k, int face) -> std::shared_ptr<GeomSurf> {
        checkIndex(k, 0, n, "facInt", face, "Manifold");
        auto s = std::dynamic_pointer_cast<GeomSurf>(manifolds[static_cast<std::size_t>(k)]);
        if (!s) refuse("facInt", face, "Manifold " + std::to_string(k) + " is no surface");
        return s;
    };
    auto part = partOf(fromExchange(type, vtxDbl, vtxInt, edgDbl, edgInt, facDbl, facInt, parVtxDbl, parVtxInt,
                                    parEdgDbl, parEdgInt, curveOf, surfaceOf, gtolOf(prop)));
    part->setVoidsLabeled(voidsLabeled);
    return part;
}

// The tables come as arrays of row pointers, read as table[row][column], with only the column
// counts passed along; the caller must supply all the rows read below. There are no boxes or
// vertex parameters among them, so placeOnFaces computes these from the geometry.
std::shared_ptr<Geom3> GeomPrim::createTavrel3Part31(
    int type, bool voidsLabeled, const double* const* vtx, int nV, const int* vtxDomain, int nVtxDomain,
    const int* const* edgeVtx, int nEdgeVtx, const double* const* edgePar, int nEdgePar, const int* const* edgeCurve,
    int nEdgeCurve, const int* const* face, int nFace, const int* const* inc, int nInc, const int* const* extra,
    int nExtra, const std::vector<std::shared_ptr<TavrelCurve2>>& parCurves,
    const std::vector<std::shared_ptr<GeomMfd>>& manifolds, double tol) {
    const int nE = nEdgeVtx;
    auto sameCount = [](int n, int m, const char* table, const char* other) {
        if (n != m)
            QN_THROW("Internal_geometry_error", "Table", table,
                     std::to_string(n) + " columns, " + other + " has " + std::to_string(m));
    };
    // Must come before the resizes below, where a negative count cast to an unsigned size would
    // become a huge one.
    for (const auto& [n, table] : {std::pair{nV, "vtx"}, {nVtxDomain, "vtxDomain"}, {nEdgeVtx, "edgeVtx"},
                                   {nEdgePar, "edgePar"}, {nEdgeCurve, "edgeCurve"}, {nFace, "face"}, {nInc, "inc"},
                                   {nExtra, "extra"}})
        if (n < 0) QN_THROW("Internal_geometry_error", "Table", table, "Negative column count");
    // The vertex domains may be left out as a whole; isolated vertices then get domain 0.
    if (nVtxDomain != 0) sameCount(nVtxDomain, nV, "vtxDomain", "vtx");
    sameCount(nEdgePar, nE, "edgePar", "edgeVtx");
    sameCount(nEdgeCurve, nE, "edgeCurve", "edgeVtx");
    const int nMfd = static_cast<int>(manifolds.size()), nPar = static_cast<int>(parCurves.size());

    Part3Table t;
    t.type = type;
    // Here 0 asks for the default, so it is caught before tolerance, which would refuse it.
    t.gtol = tol == 0.0 ? 1e-10 : tolerance(tol, "Tolerance");
    Labels labels;
    t.vertices.resize(static_cast<std::size_t>(nV));
    for (int i = 0; i < nV; ++i) t.vertices[static_cast<std::size_t>(i)].point = DVec3(vtx[0][i], vtx[1][i], vtx[2][i]);
    t.edges.resize(static_cast<std::size_t>(nE));
    for (int i = 0; i < nE; ++i) {
        Part3Table::Edge& e = t.edges[static_cast<std::size_t>(i)];
        e.start = edgeVtx[0][i];
        e.end = edgeVtx[1][i];
        checkIndex(e.start, -1, nV, "edgeVtx", i, "Start vertex");
        checkIndex(e.end, -1, nV, "edgeVtx", i, "End vertex");
        const double a = edgePar[0][i], b = edgePar[1][i];
        // The range is stored in rising order and its direction moves into the sense: parameters 5
        // and 2 become t0 = 2, t1 = 5 and sense -1. Equal values count as forward.
        e.t0 = std::min(a, b);
        e.t1 = std::max(a, b);
        e.sense = a <= b ? 1 : -1;
        const int k = edgeCurve[0][i];
        // Unlike in the exchange tables, -1 is not accepted: each edge needs a curve, since
        // placeOnFaces samples it.
        checkIndex(k, 0, nMfd, "edgeCurve", i, "Manifold");
        e.curve = std::dynamic_pointer_cast<GeomCurve3>(manifolds[static_cast<std::size_t>(k)]);
        if (!e.curve) refuse("edgeCurve", i, "Manifold " + std::to_string(k) + " is no 3-D curve");
    }
    t.faces.resize(static_cast<std::size_t>(nFace));
    for (int i = 0; i < nFace; ++i) {
        Part3Table::Face& f = t.faces[static_cast<std::size_t>(i)];
        const int code = face[0][i];
        // The index is shifted by one so that surface 0 can carry a sign too: 1 is surface 0
        // forward, -3 is surface 2 reversed, and 0 itself names nothing.
        if (code == 0) refuse("face", i, "Row 0 must be sense x (surface index + 1)");
        const int k = std::abs(code) - 1;
        checkIndex(k, 0, nMfd, "face", i, "Manifold");
        f.surface = std::dynamic_pointer_cast<GeomSurf>(manifolds[static_cast<std::size_t>(k)]);
        if (!f.surface) refuse("face", i, "Manifold " + std::to_string(k) + " is no surface");
        f.sense = code > 0 ? 1 : -1;
        f.up = face[1][i];
        f.down = face[2][i];
        labels.note(f.up);
        labels.note(f.down);
    }
    for (int k = 0; k < nInc; ++k) {
        const int fi = inc[0][k], ei = inc[1][k];
        checkIndex(fi, 0, nFace, "inc", k, "Face");
        checkIndex(ei, 0, nE, "inc", k, "Edge");
        // The parameter curve indices are only checked for range, -1 standing for none; the
        // incidence keeps just the edge and the value in row 2.
        checkIndex(inc[3][k], -1, nPar, "inc", k, "Parameter curve");
        checkIndex(inc[4][k], -1, nPar, "inc", k, "Parameter curve");
        t.faces[static_cast<std::size_t>(fi)].edges.emplace_back(ei, inc[2][k]);
    }
    std::vector<std::vector<int>> inside(static_cast<std::size_t>(nFace));
    std::vector<int> isolatedIn(static_cast<std::size_t>(nE), 0);
    // Row 0 decides how the other two rows are read: (0, 4, 2) puts vertex 4 inside face 2, while
    // (1, 4, 2) puts edge 4 in domain 2. If an edge appears more than once, its last column
    // counts.
    for (int k = 0; k < nExtra; ++k) {
        const int a = extra[1][k], b = extra[2][k];
        switch (extra[0][k]) {
            case 0:
                checkIndex(a, 0, nV, "extra", k, "Vertex");
                checkIndex(b, 0, nFace, "extra", k, "Face");
                inside[static_cast<std::size_t>(b)].push_back(a);
                break;
            case 1:
                checkIndex(a, 0, nE, "extra", k, "Edge");
                isolatedIn[static_cast<std::size_t>(a)] = b;
                break;
            default:
                refuse("extra", k, "Row 0 must be 0 or 1");
        }
    }
    // Edges without a column in extra get domain 0. A domain given for an edge that turns out to
    // bound a face is cleared again by placeFree.
    for (int i = 0; i < nE; ++i) t.edges[static_cast<std::size_t>(i)].domain = isolatedIn[static_cast<std::size_t>(i)];

    // The order matters: placeFree finds the vertices inside a face through the vertex parameters
    // that placeOnFaces writes.
    placeOnFaces(t, inside);
    placeFree(t, labels);
    // A vertex on no edge and in no face lies isolated in its domain.
    std::vector<char> bound(static_cast<std::size_t>(nV), 0);
    // Ends of all edges count here, those of isolated edges too, so a vertex on an isolated edge
    // is not isolated itself.
    for (const Part3Table::Edge& e : t.edges) {
        if (e.start >= 0) bound[static_cast<std::size_t>(e.start)] = 1;
        if (e.end >= 0) bound[static_cast<std::size_t>(e.end)] = 1;
    }
    for (int i = 0; i < nV; ++i) {
        Part3Table::Vertex& v = t.vertices[static_cast<std::size_t>(i)];
        // Relies on the face lists that placeFree has just filled; run any earlier, this would
        // take vertices inside faces for isolated ones.
        if (bound[static_cast<std::size_t>(i)] || !v.faces.empty()) continue;
        v.isolated = true;
        v.domain = nVtxDomain > 0 ? vtxDomain[i] : 0;
        labels.note(v.domain);
    }
    // Comes last because the isolated vertices above may bring in labels that no face or edge has.
    labels.setCounts(t);
    auto part = partOf(std::move(t));
    part->setVoidsLabeled(voidsLabeled);
    return part;
}

}  // namespace qngeom
