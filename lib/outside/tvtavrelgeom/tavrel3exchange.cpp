// The exchange tables of the kernel's 3-D part and its single-curve and single-surface forms.
#include "tavrel3part.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "box.h"
#include "exception.h"
#include "exchangetables.h"
#include "tavrelcurve3.h"
#include "tavrelsurf.h"

#undef QN_SRC
// Reads the part's table_ out as arrays and manifold lists, and fills an empty part from one curve
// or one surface. Curves are numbered by walking the edges in table order and counting each curve
// at its first use, so the indices written by getEdgInt agree with the positions in getCurves;
// surfaces are listed the same way over the faces. The two creation methods check their input with
// checkCreation, build a complete Part3Table in a local variable and hand it to replaceTable as
// the last step, so an exception before that leaves the part as it was.
#define QN_SRC (std::string("tavrel3part"))

namespace qntavrel {

namespace {

using qnvec::DVec2;
using qnvec::DVec3;

using exchange::label;

// The distinct manifolds of the entities in order of first use, with their first entities
// (both left empty without keep); add gives each entity the index of its manifold (-1 for
// none). The manifolds seen are found through an open-addressing table of their indices, at
// least twice as many slots as entities.
template <class M> struct MfdList {
    // Runs parallel to first: first[k] is the entity that brought in mfds[k], which the getters
    // name in their errors.
    std::vector<std::shared_ptr<M>> mfds;
    std::vector<int> first;

    // Two slots per entity and two spare ones, rounded up to a power of two, keep the table at
    // most half full, so a probe always meets a free slot and the size minus one works as a bit
    // mask. Three entities give 8 slots.
    explicit MfdList(std::size_t entities, bool keep = true)
        : keep_(keep), slots(std::bit_ceil(2 * entities + 2), -1) {}

    // Starts fetching the slot where m is looked up first.
    void prefetch(const std::shared_ptr<M>& m) const {
        if (m) __builtin_prefetch(&slots[hash(m.get()) & (slots.size() - 1)]);
    }

    // Probes linearly from the hashed slot until it meets m or a free slot. Addresses are
    // compared, so two equal but separate objects get two indices. Edges with curves A, B, A and
    // none return 0, 1, 0 and -1. The table never grows, so the constructor must be given the full
    // number of entities.
    int add(const std::shared_ptr<M>& m, int entity) {
        if (!m) return -1;
        const std::size_t mask = slots.size() - 1;
        std::size_t k = hash(m.get()) & mask;
        while (slots[k] >= 0 && keys[static_cast<std::size_t>(slots[k])] != m.get()) k = (k + 1) & mask;
        if (slots[k] < 0) {
            // The index is taken from keys, which is filled even without keep, so both modes
            // number alike.
            slots[k] = static_cast<int>(keys.size());
            keys.push_back(m.get());
            if (keep_) {
                mfds.push_back(m);
                first.push_back(entity);
            }
        }
        return slots[k];
    }

private:
    static std::size_t hash(const M* m) {
        // Alignment leaves the lowest address bits nearly constant, so they are dropped; the
        // multiplication spreads the others upwards and the last shift brings well mixed bits down
        // to where the mask reads.
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(m) >> 4) * 0x9E3779B97F4A7C15ull >> 20);
    }

    bool keep_;
    std::vector<int> slots;
    // Bare addresses without ownership; they stay meaningful while the part's table holds the
    // manifolds.
    std::vector<const M*> keys;
};

MfdList<GeomCurve3> curveList(const Part3Table& t) {
    MfdList<GeomCurve3> out(t.edges.size());
    constexpr std::size_t ahead = 8;
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        if (e + ahead < t.edges.size()) out.prefetch(t.edges[e + ahead].curve);
        out.add(t.edges[e].curve, static_cast<int>(e));
    }
    return out;
}

MfdList<GeomSurf> surfaceList(const Part3Table& t) {
    MfdList<GeomSurf> out(t.faces.size());
    for (std::size_t f = 0; f < t.faces.size(); ++f)
        out.add(t.faces[f].surface, static_cast<int>(f));
    return out;
}

// Type and tolerance do not count, so a table in which only these are set still passes as empty.
bool isEmptyTable(const Part3Table& t) {
    return t.vertices.empty() && t.edges.empty() && t.faces.empty() && t.numDomains == 0 && t.numVoids == 0;
}

// Callers run this before they dereference the pointer they were given. The negated comparison
// form also rejects a NaN tolerance.
void checkCreation(const Part3Table& t, bool given, const char* what, double tol) {
    if (!(std::isfinite(tol) && tol > 0.0))
        QN_THROW("Internal_geometry_error", "Tolerance", tol, "Tolerance must be finite and positive");
    if (!given)
        QN_THROW("Internal_geometry_error", std::string(what) + " expected");
    if (!isEmptyTable(t))
        QN_THROW("Internal_geometry_error", "Part is not empty");
}

double distance(const DVec3& a, const DVec3& b) {
    return std::sqrt((a - b).norm2());
}

DVec3 surfacePoint(const TavrelSurf& s, double u, double v) {
    DVec3 p;
    s.evaluate(u, v, 0, &p, nullptr, nullptr, nullptr, nullptr, nullptr);
    return p;
}

} // namespace

void Tavrel3Part::getVtxDbl(Array<double, 2>& out) const {
    const int n = getNumVtx();
    out.resize(3, n);
    for (int i = 0; i < n; ++i) {
        const DVec3& p = table_.vertices[static_cast<std::size_t>(i)].point;
        out(0, i) = p.x;
        out(1, i) = p.y;
        out(2, i) = p.z;
    }
}

void Tavrel3Part::getVtxInt(Array<int, 2>& out, bool keepNegative) const {
    exchange::vertexInts(table_.vertices, getNumVtx(), out, keepNegative);
}

void Tavrel3Part::getEdgDbl(Array<double, 2>& out) const {
    const int n = getNumEdg();
    out.resize(2, n);
    for (int i = 0; i < n; ++i) {
        const auto& e = table_.edges[static_cast<std::size_t>(i)];
        out(0, i) = e.t0;
        out(1, i) = e.t1;
    }
}

// Writes one column per edge: start vertex, end vertex, curve index, sense and domain label, the
// last being 0 unless the edge is isolated. An edge without a curve gets curve index -1.
void Tavrel3Part::getEdgInt(Array<int, 2>& out, bool keepNegative) const {
    const int n = getNumEdg();
    // The curve indices in the same pass over the rows.
    MfdList<GeomCurve3> curves(static_cast<std::size_t>(n), false);
    constexpr int ahead = 8;
    out.resize(5, n);
    for (int i = 0; i < n; ++i) {
        if (i + ahead < n) curves.prefetch(table_.edges[static_cast<std::size_t>(i + ahead)].curve);
        const auto& e = table_.edges[static_cast<std::size_t>(i)];
        out(0, i) = e.start;
        out(1, i) = e.end;
        out(2, i) = curves.add(e.curve, i);
        out(3, i) = e.sense;
        out(4, i) = e.isolated ? label(e.domain, keepNegative) : 0;
    }
}

// The result is gathered in a local list and moved at the end, so a curve of another type throws
// with out untouched. Edges without a curve add nothing, and a curve shared by several edges
// appears once.
void Tavrel3Part::getCurves(std::vector<std::shared_ptr<TavrelCurve3>>& out) const {
    const auto curves = curveList(table_);
    std::vector<std::shared_ptr<TavrelCurve3>> list;
    list.reserve(curves.mfds.size());
    for (std::size_t k = 0; k < curves.mfds.size(); ++k) {
        auto c = std::dynamic_pointer_cast<TavrelCurve3>(curves.mfds[k]);
        if (!c)
            QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", curves.first[k],
                     "Curve of another kernel");
        list.push_back(std::move(c));
    }
    out = std::move(list);
}

void Tavrel3Part::getSurfaces(std::vector<std::shared_ptr<TavrelSurf>>& out) const {
    const auto surfaces = surfaceList(table_);
    std::vector<std::shared_ptr<TavrelSurf>> list;
    list.reserve(surfaces.mfds.size());
    for (std::size_t k = 0; k < surfaces.mfds.size(); ++k) {
        auto s = std::dynamic_pointer_cast<TavrelSurf>(surfaces.mfds[k]);
        if (!s)
            QN_THROW("Unsupported_operation_on_this_type_of_object", "Face", surfaces.first[k],
                     "Surface of another kernel");
        list.push_back(std::move(s));
    }
    out = std::move(list);
}

// Curves come first, so with three curves the type of surface 0 stands at entry 3. Both lists are
// fetched before out changes.
void Tavrel3Part::getMfdTypes(std::vector<std::string>& out) const {
    std::vector<std::shared_ptr<TavrelCurve3>> curves;
    std::vector<std::shared_ptr<TavrelSurf>> surfaces;
    getCurves(curves);
    getSurfaces(surfaces);
    std::vector<std::string> types;
    types.reserve(curves.size() + surfaces.size());
    for (const auto& c : curves)
        types.push_back(c->getClassID());
    for (const auto& s : surfaces)
        types.push_back(s->getClassID());
    out = std::move(types);
}

void Tavrel3Part::createNativeCurve(const std::shared_ptr<TavrelCurve3>& curve, double tol) {
    checkCreation(table_, curve != nullptr, "Curve", tol);
    const double t0 = curve->getParMin(0), t1 = curve->getParMax(0);
    // The ends are evaluated below, so both must be finite; the negated comparison also refuses a
    // range of zero length.
    if (curve->isInfinite(0) || !std::isfinite(t0) || !std::isfinite(t1) || !(t0 < t1))
        QN_THROW("Internal_geometry_error", "Curve parameter range must be finite and increasing");
    DVec3 a, b;
    curve->evaluate(t0, 0, &a, nullptr, nullptr, nullptr);
    curve->evaluate(t1, 0, &b, nullptr, nullptr, nullptr);
    // The tolerance is relative to the size of the curve's box: 1e-6 with a scale of 50 lets ends
    // 5e-5 apart count as one point. A scale that is zero or NaN is replaced by 1, which makes the
    // tolerance absolute.
    double scale = curve->getCoordBoxFromParBox(qngeom::Box(t0, t1))->getScale();
    if (!(scale > 0.0))
        scale = 1.0;
    // A closed curve gets a single vertex at t0 and an edge from 0 to 0; an open one gets two
    // vertices and an edge from 0 to 1.
    const bool closed = curve->isPeriodic(0) || distance(a, b) <= tol * scale;

    Part3Table t;
    t.type = 1;
    t.gtol = tol;
    Part3Table::Vertex va;
    va.point = a;
    t.vertices.push_back(va);
    if (!closed) {
        Part3Table::Vertex vb;
        vb.point = b;
        t.vertices.push_back(vb);
    }
    Part3Table::Edge e;
    e.start = 0;
    e.end = closed ? 0 : 1;
    e.curve = curve;
    e.t0 = t0;
    e.t1 = t1;
    // No face carries the edge, so it is isolated and its own domain entry, 0, says where it lies.
    e.isolated = true;
    e.domain = 0;
    t.edges.push_back(std::move(e));
    replaceTable(std::move(t));
}

// Builds a type 2 part with one face from the parameter rectangle. A side that shrinks to a point
// gives no edge, the two opposite sides of a periodic direction give one common edge, and corners
// that meet this way give one vertex. A sphere periodic in u with poles at both v ends becomes two
// vertices and one edge; a torus periodic in both directions becomes one vertex and two edges.
void Tavrel3Part::createNativeSurf(const std::shared_ptr<TavrelSurf>& surface, double tol) {
    checkCreation(table_, surface != nullptr, "Surface", tol);
    const TavrelSurf& s = *surface;
    double lo[2], hi[2];
    bool periodic[2];
    for (int dir = 0; dir < 2; ++dir) {
        lo[dir] = s.getParMin(dir);
        hi[dir] = s.getParMax(dir);
        if (s.isInfinite(dir) || !std::isfinite(lo[dir]) || !std::isfinite(hi[dir]) || !(lo[dir] < hi[dir]))
            QN_THROW("Internal_geometry_error", "Direction", dir,
                     "Surface parameter direction must be finite and increasing");
        periodic[dir] = s.isPeriodic(dir);
    }
    double scale = s.getCoordBoxFromParBox(qngeom::Box(DVec2(lo[0], lo[1]), DVec2(hi[0], hi[1])))->getScale();
    if (!(scale > 0.0))
        scale = 1.0;

    // Corners 0 (u0, v0), 1 (u0, v1), 2 (u1, v0), 3 (u1, v1), in the order that makes the first of
    // each joined group the one at the box's lower ends.
    const std::array<DVec2, 4> corner = {DVec2(lo[0], lo[1]), DVec2(lo[0], hi[1]), DVec2(hi[0], lo[1]),
                                         DVec2(hi[0], hi[1])};
    // The sides counter-clockwise in the parameter plane: the curve (iso direction, value), its
    // corners at its lower and upper parameter, and the value along the boundary.
    struct Side {
        // The parameter held fixed at t; the side runs along the other one, 1 - isoDir. The first
        // side holds v at its lower end and runs in u from corner 0 to corner 2.
        int isoDir;
        double t;
        int from, to;
        // 1 where the boundary follows the curve, -1 where it runs against it, 2 for a seam that
        // bounds the face from both sides.
        int value;
        bool collapsed = false;
        bool kept = true;
    };
    std::array<Side, 4> sides = {Side{1, lo[1], 0, 2, 1}, Side{0, hi[0], 2, 3, 1}, Side{1, hi[1], 1, 3, -1},
                                 Side{0, lo[0], 0, 1, -1}};
    // Each corner points towards the representative of its group, and a representative points to
    // itself.
    std::array<int, 4> group = {0, 1, 2, 3};
    auto find = [&](int c) {
        while (group[static_cast<std::size_t>(c)] != c)
            c = group[static_cast<std::size_t>(c)];
        return c;
    };
    // The smaller number stays the representative. Joining 2 with 3 and then 0 with 2 leads corner
    // 3 through 2 to 0.
    auto join = [&](int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b)
            group[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    };
    // The first collapsed side found at each corner, or -1; it decides below where the vertex gets
    // its parameters.
    std::array<int, 4> collapsedSide = {-1, -1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        Side& side = sides[static_cast<std::size_t>(k)];
        const int along = 1 - side.isoDir;
        const DVec3 first = surfacePoint(s, corner[static_cast<std::size_t>(side.from)].x,
                                         corner[static_cast<std::size_t>(side.from)].y);
        // Comparing only the two ends would take a closed side, such as a circle, for a point, so
        // eight samples are compared with the first corner. Over a range from 0 to 4 they lie at
        // 0.5, 1, ..., 4, and the first one too far away ends the loop.
        bool collapsed = true;
        for (int j = 1; j <= 8 && collapsed; ++j) {
            const double w = lo[along] + (hi[along] - lo[along]) * j / 8.0;
            const DVec3 p = side.isoDir == 0 ? surfacePoint(s, side.t, w) : surfacePoint(s, w, side.t);
            collapsed = distance(p, first) <= tol * scale;
        }
        side.collapsed = collapsed;
        if (collapsed) {
            side.kept = false;
            join(side.from, side.to);
            for (int c : {side.from, side.to})
                if (collapsedSide[static_cast<std::size_t>(c)] < 0)
                    collapsedSide[static_cast<std::size_t>(c)] = k;
        }
    }
    // The side at the upper u repeats the one at the lower u, so only the lower one stays, as a
    // seam, and the corners facing each other in u become one. A lower side that has collapsed
    // stays dropped, and its value is then not read.
    if (periodic[0]) {
        sides[1].kept = false;
        sides[3].value = 2;
        join(0, 2);
        join(1, 3);
    }
    if (periodic[1]) {
        sides[2].kept = false;
        sides[0].value = 2;
        join(0, 1);
        join(2, 3);
    }

    // One vertex per group that an edge or a collapsed side uses, numbered in corner order.
    std::array<int, 4> vertexOf = {-1, -1, -1, -1};
    std::array<bool, 4> used = {false, false, false, false};
    for (const Side& side : sides)
        if (side.kept || side.collapsed) {
            used[static_cast<std::size_t>(find(side.from))] = true;
            used[static_cast<std::size_t>(find(side.to))] = true;
        }
    Part3Table t;
    t.type = 2;
    t.gtol = tol;
    Part3Table::Face face;
    face.surface = surface;
    face.parBox = {lo[0], hi[0], lo[1], hi[1]};
    // Only representatives get a vertex. This has to come before the edges, which look their end
    // vertices up in vertexOf.
    for (int c = 0; c < 4; ++c) {
        if (find(c) != c || !used[static_cast<std::size_t>(c)])
            continue;
        // The parameters of a collapsed side's point are the side's middle.
        DVec2 par = corner[static_cast<std::size_t>(c)];
        // The whole group is searched, since the collapsed side may touch a joined corner and not
        // the representative. For a pole at the lower v the parameters become the middle of the u
        // range and the lower v.
        for (int m = 0; m < 4; ++m)
            if (find(m) == c && collapsedSide[static_cast<std::size_t>(m)] >= 0) {
                const Side& side =
                    sides[static_cast<std::size_t>(collapsedSide[static_cast<std::size_t>(m)])];
                const int along = 1 - side.isoDir;
                par = corner[static_cast<std::size_t>(side.from)];
                (along == 0 ? par.x : par.y) = 0.5 * (lo[along] + hi[along]);
                break;
            }
        vertexOf[static_cast<std::size_t>(c)] = static_cast<int>(t.vertices.size());
        Part3Table::Vertex v;
        v.point = surfacePoint(s, par.x, par.y);
        t.vertices.push_back(v);
        face.vertexParams.push_back({vertexOf[static_cast<std::size_t>(c)], par.x, par.y});
    }
    for (const Side& side : sides) {
        if (!side.kept)
            continue;
        std::shared_ptr<TavrelCurve3> curve;
        s.getIsoCurve(side.isoDir, side.t, curve, tol);
        Part3Table::Edge e;
        // Both ends go through the group's representative, so a side whose corners were joined
        // starts and ends at the same vertex.
        e.start = vertexOf[static_cast<std::size_t>(find(side.from))];
        e.end = vertexOf[static_cast<std::size_t>(find(side.to))];
        e.curve = curve;
        // The edge takes its range from the curve that getIsoCurve returned, not from the
        // surface's own bounds.
        e.t0 = curve->getParMin(0);
        e.t1 = curve->getParMax(0);
        // The size before the push is the index the edge is about to get.
        face.edges.emplace_back(static_cast<int>(t.edges.size()), side.value);
        t.edges.push_back(std::move(e));
    }
    t.faces.push_back(std::move(face));
    replaceTable(std::move(t));
}

} // namespace qntavrel
