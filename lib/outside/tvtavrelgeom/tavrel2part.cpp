// Tavrel2Part: the table check, the entities, the part's answers, its transforms, edge splits and
// extraction, its record and validity check.
#include "tavrel2part.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "box.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "edgesplit.h"
#include "exception.h"
#include "geomcurve2.h"
#include "geomutil.h"
#include "prop.h"
#include "serializable.h"
#include "serialstream.h"
#include "tavrelassert.h"
#include "tavreldxfexport.h"
#include "tavrelmanifolds.h"

namespace qntavrel {

using qnvec::DVec2;

namespace {

[[noreturn]] void tableError(const std::string& what) { QN_THROW("Internal_geometry_error", what); }

std::string name(const char* kind, std::size_t i) { return std::string(kind) + " " + std::to_string(i); }

bool finite(const DVec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// Throws at the first broken rule. It checks indices, labels and intervals only: an edge may lack
// a curve, and whether the curves meet their vertices is left to checkValidityImpl. The rest of
// the class indexes by start, end and labels without further tests, so a table must pass here
// before it becomes table_.
void checkTable(const Part2Table& t) {
    if (t.type < -1 || t.type > 2) tableError("Type " + std::to_string(t.type) + " outside -1..2");
    if (t.numDomains < 0 || t.numVoids < 0) tableError("Negative number of domains or voids");
    // Written as a negation so that NaN is refused too; the second test refuses infinity.
    if (!(t.gtol > 0) || !std::isfinite(t.gtol)) tableError("Tolerance not positive");
    const int nV = static_cast<int>(t.vertices.size());
    // Labels run from -numVoids to numDomains. The 64-bit type keeps the count hi - lo + 1 from
    // overflowing for large int values.
    const std::int64_t lo = -static_cast<std::int64_t>(t.numVoids), hi = t.numDomains;
    // An edge carries two labels and an isolated vertex one, and 0 comes on top: 3 edges and 2
    // vertices allow at most 2 * 3 + 2 + 1 = 9. Testing this first also bounds the allocation
    // below when the counts come from a record.
    if (hi - lo + 1 > static_cast<std::int64_t>(2 * t.edges.size() + t.vertices.size() + 1))
        tableError("More domains and voids than the entities can bound");
    // Slot l - lo belongs to label l: with two voids, label -2 has slot 0 and the exterior slot 2.
    std::vector<char> used(static_cast<std::size_t>(hi - lo + 1), 0);
    // Checks the range and marks the label as used, which the last loop needs.
    auto label = [&](int l, const std::string& who) {
        if (l < lo || l > hi) tableError(who + ": label " + std::to_string(l) + " outside the domains and voids");
        used[static_cast<std::size_t>(l - lo)] = 1;
    };
    for (std::size_t i = 0; i < t.vertices.size(); ++i) {
        const Part2Table::Vertex& v = t.vertices[i];
        const std::string who = name("Vertex", i);
        if (!finite(v.point)) tableError(who + ": point not finite");
        // Only an isolated vertex lies in a region of its own; for others the edges tell the
        // regions and the stored domain must be 0.
        if (v.isolated)
            label(v.domain, who);
        else if (v.domain != 0)
            tableError(who + ": domain of a vertex that is not isolated");
    }
    std::vector<char> onEdge(t.vertices.size(), 0);
    for (std::size_t i = 0; i < t.edges.size(); ++i) {
        const Part2Table::Edge& e = t.edges[i];
        const std::string who = name("Edge", i);
        if (e.start < -1 || e.start >= nV || e.end < -1 || e.end >= nV) tableError(who + ": vertex index out of range");
        // Both ends have a vertex or neither has. Later code therefore tests start alone before it
        // indexes with both.
        if ((e.start < 0) != (e.end < 0)) tableError(who + ": one end without vertex");
        if (e.sense != 1 && e.sense != -1) tableError(who + ": sense not 1 or -1");
        // The interval increases whatever the edge's direction, which sense alone holds.
        if (!std::isfinite(e.t0) || !std::isfinite(e.t1) || !(e.t0 < e.t1)) tableError(who + ": interval not finite and increasing");
        label(e.up, who);
        label(e.down, who);
        if (e.start >= 0) onEdge[static_cast<std::size_t>(e.start)] = onEdge[static_cast<std::size_t>(e.end)] = 1;
    }
    // This has to wait for the edge loop, since onEdge is complete only then.
    for (std::size_t i = 0; i < t.vertices.size(); ++i)
        if (t.vertices[i].isolated && onEdge[i]) tableError(name("Vertex", i) + ": isolated vertex on an edge");
    // The exterior may go without an entity; any other label needs at least one, so the numbering
    // has no gaps.
    for (std::int64_t l = lo; l <= hi; ++l)
        if (l != 0 && !used[static_cast<std::size_t>(l - lo)])
            tableError((l > 0 ? "Domain " : "Void ") + std::to_string(l) + ": bounded by no entity");
}

// --- Entities ---

const Part2Table::Vertex& Tavrel2Vtx::row() const { return part_->table().vertices[static_cast<std::size_t>(index_)]; }
// Any k other than 0 gives y.
double Tavrel2Vtx::getCoord(int k) const { return k == 0 ? row().point.x : row().point.y; }
bool Tavrel2Vtx::isIsolated() const { return row().isolated; }
int Tavrel2Vtx::getDomain() const { return row().domain; }

// An entity stores just its part and index and looks its row up on each call, so it follows
// changes made in place. The reference lasts no longer than the part's current edge vector.
const Part2Table::Edge& Tavrel2Edg::row() const { return part_->table().edges[static_cast<std::size_t>(index_)]; }
int Tavrel2Edg::getUp() const { return row().up; }
int Tavrel2Edg::getDown() const { return row().down; }
int Tavrel2Edg::getStartVtx() const { return row().start; }
int Tavrel2Edg::getEndVtx() const { return row().end; }
const std::shared_ptr<GeomCurve2>& Tavrel2Edg::getCurve() const { return row().curve; }
// With the interval [2, 5] and sense -1 the edge starts at parameter 5 and ends at 2.
double Tavrel2Edg::getStartParam() const { return row().sense > 0 ? row().t0 : row().t1; }
double Tavrel2Edg::getEndParam() const { return row().sense > 0 ? row().t1 : row().t0; }
// NaN stands for no alternative value. alt0 belongs to the edge's start, not to t0, which is why
// the two need no look at sense.
double Tavrel2Edg::getAltStartParam() const { return std::isnan(row().alt0) ? getStartParam() : row().alt0; }
double Tavrel2Edg::getAltEndParam() const { return std::isnan(row().alt1) ? getEndParam() : row().alt1; }
int Tavrel2Edg::getSense() const { return row().sense; }

// A failure of the kernel's own exception type does not leave this method: it is stored in the
// polygon and comes out when a user calls checkError, as the edge splits do.
void Tavrel2Edg::computeEdgePolygon(double resTol, double gScale, bool) const {
    const Part2Table::Edge& e = row();
    // A zero, negative or NaN scale falls back to 1, so that the tolerances are not wiped out.
    const double scale = gScale > 0 ? gScale : 1.0;
    const double absTol = resTol * scale;
    try {
        if (!e.curve) QN_THROW("Internal_geometry_error", "Edge without curve");
        // A reversed edge hands over its interval from t1 to t0, so that arc length grows from the
        // edge's start to its end.
        std::shared_ptr<GeomCurve2> arc = e.sense > 0 ? e.curve->approxArcLengthSplineCurve(e.t0, e.t1, 4, absTol, false)
                                                      : e.curve->approxArcLengthSplineCurve(e.t1, e.t0, 4, absTol, false);
        setEdgePolygon(std::make_shared<EdgePolygon>(arc, absTol, part_->getGTol() * scale));
    } catch (const qnbase::Exception& failure) {
        setEdgePolygon(std::make_shared<EdgePolygon>(failure));
    }
}

namespace {

// Shared by the edge's and the part's edgeEval. t is the curve's parameter and sense plays no
// part, so derivatives follow the curve's direction even on a reversed edge.
void evalRow(const Part2Table::Edge& e, double t, int nDeriv, DVec2* p, DVec2* d1, DVec2* d2, DVec2* d3) {
    if (!e.curve) QN_THROW("Internal_geometry_error", "Edge without curve");
    if (nDeriv < 0 || nDeriv > 3) QN_THROW("Internal_geometry_error", "Derivatives", nDeriv);
    e.curve->evaluate(t, nDeriv, p, d1, d2, d3);
}

}  // namespace

void Tavrel2Edg::edgeEval(double t, int nDeriv, DVec2* p, DVec2* d1, DVec2* d2, DVec2* d3) const {
    evalRow(row(), t, nDeriv, p, d1, d2, d3);
}

// The edge's interval is not handed to the curve, so t is a parameter of the curve and is not
// limited to [t0, t1] here.
void Tavrel2Edg::edgeProject(int n, const DVec2* points, double* t, double* dist, double tol) const {
    const Part2Table::Edge& e = row();
    if (!e.curve) QN_THROW("Internal_geometry_error", "Edge without curve");
    e.curve->curveProjectMany(n, points, t, dist, tol, std::numeric_limits<double>::infinity(), true, false);
}

// In contrast to edgeProject, the curve also gets a start value and the edge's sense.
void Tavrel2Edg::edgeChainProject(int n, const DVec2* points, double start, double* t, double* dist, double tol) const {
    const Part2Table::Edge& e = row();
    if (!e.curve) QN_THROW("Internal_geometry_error", "Edge without curve");
    e.curve->curveChainProject(n, points, t, dist, start, tol, std::numeric_limits<double>::infinity(), e.sense);
}

// Goes through the part, because the row, the polygon and the part's adjacency have to change
// together.
void Tavrel2Edg::swapOrient() { part_->swapEdgOrient(index_); }

// --- Part ---

namespace {

// Gives every edge that runs over part of its ellipse an ellipse of its own over its interval
// (one per curve and interval), so that the knots of its spline form are the edge's ends.
void ownEllipseRanges(Part2Table& t) {
    // Edges that share an ellipse and an interval go on sharing one curve, so they still get one
    // number in the curve list.
    std::map<std::tuple<const GeomCurve2*, double, double>, std::shared_ptr<GeomCurve2>> made;
    // The last curve class found to be no ellipse: its curves skip the cast across libraries.
    const std::type_info* plain = nullptr;
    for (std::size_t i = 0; i < t.edges.size(); ++i) {
        Part2Table::Edge& e = t.edges[i];
        // Comparing addresses of type information is only a shortcut: if one class had two
        // addresses, the cast below would merely run again.
        if (!e.curve || &typeid(*e.curve) == plain) continue;
        const auto* ellipse = dynamic_cast<const TavrelEllipse2*>(e.curve.get());
        if (!ellipse) plain = &typeid(*e.curve);
        // The comparison is exact on purpose: an ellipse that already has the edge's range is
        // kept, so running this twice changes nothing.
        if (!ellipse || (ellipse->getParMin(0) == e.t0 && ellipse->getParMax(0) == e.t1)) continue;
        // The entry is null when the key is new, which the next test uses to make the sub-range
        // once.
        std::shared_ptr<GeomCurve2>& own = made[{ellipse, e.t0, e.t1}];
        if (!own) {
            try {
                own = ellipse->subRange(e.t0, e.t1);
            } catch (const qnbase::Exception&) {
                // The exception is replaced by one that names the edge.
                tableError(name("Edge", i) + ": interval longer than a turn of its ellipse");
            }
        }
        e.curve = own;
    }
}

}  // namespace

// An empty part has type -1 and no entities until a table is set.
Tavrel2Part::Tavrel2Part() : Geom2Part(-1) {}

// The check and the ellipse ranges work on the argument and table_ is filled after them. The
// entities come last, because there is one for each row of the finished table.
Tavrel2Part::Tavrel2Part(Part2Table table) : Geom2Part(table.type, table.gtol) {
    checkTable(table);
    ownEllipseRanges(table);
    table_ = std::move(table);
    rebuildEntities();
}

// The rows are copied but the curve objects stay shared with the other part; duplicate gives
// copies of the curves as well. The entities can't be copied, since each points to its own part.
Tavrel2Part::Tavrel2Part(const Tavrel2Part& other) : Geom2Part(other), table_(other.table_) { rebuildEntities(); }

// Assignment to itself is left out early. The curves are shared with the other part, as in the
// copy constructor.
Tavrel2Part& Tavrel2Part::operator=(const Tavrel2Part& other) {
    if (this == &other) return *this;
    Geom2Part::operator=(other);
    table_ = other.table_;
    rebuildEntities();
    return *this;
}

Tavrel2Part::~Tavrel2Part() = default;

// Must follow every replacement of table_: the curve list holds addresses within the old edge
// vector, and the number of entities may differ. New edge objects also start without the polygons
// of the old ones. swapEdgOrient gets by without it, as it leaves the curves and the counts alone.
void Tavrel2Part::rebuildEntities() {
    {
        // The lock covers the cached list alone and is released before the entities are made.
        const std::lock_guard<std::mutex> lock(curveListMutex_);
        curveList_.reset();
    }
    vtx_.clear();
    edg_.clear();
    for (int i = 0; i < getNumVtx(); ++i) vtx_.push_back(std::make_shared<Tavrel2Vtx>(this, i));
    for (int i = 0; i < getNumEdg(); ++i) edg_.push_back(std::make_shared<Tavrel2Edg>(this, i));
}

// Doesn't check the table, so callers run checkTable first. The table's type and tolerance are not
// passed on to the base class; if they differ, the caller sets them there beforehand, as
// deserializeRaw does.
void Tavrel2Part::setTable(Part2Table table) {
    table_ = std::move(table);
    rebuildEntities();
    resetAdjCache();
    resetBoxes();
}

namespace {

// A copy of a kernel curve; another class throws "Unsupported_operation_on_this_type_of_object".
std::shared_ptr<GeomCurve2> copyCurve(const GeomCurve2& c) {
    // Each class is copied by its own copy constructor, so a further curve class needs its line
    // here before duplicate and transform can handle it.
    if (auto* p = dynamic_cast<const TavrelLine2*>(&c)) return std::make_shared<TavrelLine2>(*p);
    if (auto* p = dynamic_cast<const TavrelCircle2*>(&c)) return std::make_shared<TavrelCircle2>(*p);
    if (auto* p = dynamic_cast<const TavrelBSplineCurve2*>(&c)) return std::make_shared<TavrelBSplineCurve2>(*p);
    if (auto* p = dynamic_cast<const TavrelEllipse2*>(&c)) return std::make_shared<TavrelEllipse2>(*p);
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Curve of another kernel");
}

}  // namespace

// A deep copy: changing a curve of the result cannot reach this part.
std::shared_ptr<Geom> Tavrel2Part::duplicate() const {
    Part2Table t = table_;
    // Keeps the sharing: four edges on one circle get one copied circle among them, not four.
    std::map<const GeomCurve2*, std::shared_ptr<GeomCurve2>> copies;
    for (Part2Table::Edge& e : t.edges) {
        if (!e.curve) continue;
        auto& c = copies[e.curve.get()];
        if (!c) c = copyCurve(*e.curve);
        e.curve = c;
    }
    auto out = std::make_shared<Tavrel2Part>(t);
    // The void label flag is not a field of the table, so the constructor can't bring it over.
    out->setVoidsLabeled(voidsAreLabeled());
    duplicateGeom(*out);
    return out;
}

bool Tavrel2Part::isSolid() const { return getType() == 2; }

// Each edge counts 1 plus the segments of its curve: an edge of 10 segments and one without a
// curve give 11 + 1 = 12. The sum is kept in 64 bits and capped at the largest int.
int Tavrel2Part::getNumDxfExtraEnt() const {
    long long n = 0;
    for (const auto& e : table_.edges) n += 1 + (e.curve ? dxfSegmentCount(*e.curve, e.t0, e.t1) : 0);
    return static_cast<int>(std::min<long long>(n, std::numeric_limits<int>::max()));
}

// Free means that no domain touches the entity: labels below 1 are the exterior and the voids. For
// dimension 2 every domain counts, and an unknown dimension gives 0.
int Tavrel2Part::getNumFreeIsolEnt(int dim) const {
    int n = 0;
    switch (dim) {
    case 0:
        for (const auto& v : table_.vertices) n += v.isolated && v.domain < 1;
        return n;
    case 1:
        for (const auto& e : table_.edges) n += e.up < 1 && e.down < 1;
        return n;
    case 2:
        return table_.numDomains;
    default:
        return 0;
    }
}

// For a vertex on an edge the second value is 0, which checkTable demands, so it says nothing
// without the first.
void Tavrel2Part::getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const {
    v.resize(table_.vertices.size());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = {table_.vertices[i].isolated, table_.vertices[i].domain};
}

// An edge without vertices has -1 in both rows.
void Tavrel2Part::getEdgVtx(Array<int, 2>& ev) const {
    prepareEdgVtx();
    ev.resize(2, getNumEdg());
    for (int e = 0; e < getNumEdg(); ++e) {
        ev(0, e) = table_.edges[static_cast<std::size_t>(e)].start;
        ev(1, e) = table_.edges[static_cast<std::size_t>(e)].end;
    }
}

// Labels go out as stored, with voids negative; getEdgInt passes them through label first.
void Tavrel2Part::getUpDownExt(Array<int, 2>& ud) const {
    ud.resize(2, getNumEdg());
    for (int e = 0; e < getNumEdg(); ++e) {
        ud(0, e) = table_.edges[static_cast<std::size_t>(e)].up;
        ud(1, e) = table_.edges[static_cast<std::size_t>(e)].down;
    }
}

// One entry per edge with a curve, so a shared curve appears repeatedly. An edge without a curve
// is skipped, and the positions after it no longer match the edge numbers.
std::vector<std::shared_ptr<GeomMfd>> Tavrel2Part::getManifolds() const {
    std::vector<std::shared_ptr<GeomMfd>> out;
    for (const auto& e : table_.edges)
        if (e.curve) out.push_back(e.curve);
    return out;
}

// The object belongs to the table of the moment; once rebuildEntities has run, a new call returns
// a different one.
std::shared_ptr<Geom2Vtx> Tavrel2Part::getVtx(int vertex) const {
    if (vertex < 0 || vertex >= getNumVtx()) QN_THROW("Vertex_index_not_valid", "Vertex", vertex);
    return vtx_[static_cast<std::size_t>(vertex)];
}

std::shared_ptr<Geom2Edg> Tavrel2Part::getEdg(int edge) const {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge);
    return edg_[static_cast<std::size_t>(edge)];
}

void Tavrel2Part::edgeEval(int edge, double t, int nDeriv, DVec2* p, DVec2* d1, DVec2* d2, DVec2* d3) const {
    // An index outside the edges gets Geom2Real's own failure.
    if (edge < 0 || static_cast<std::size_t>(edge) >= table_.edges.size())
        return Geom2Real::edgeEval(edge, t, nDeriv, p, d1, d2, d3);
    // The exception is caught by reference, gets the edge number added and goes on as the same
    // object.
    try {
        evalRow(table_.edges[static_cast<std::size_t>(edge)], t, nDeriv, p, d1, d2, d3);
    } catch (qnbase::Exception& failure) {
        addEdgeEvalFailure(failure, edge);
        throw;
    }
}

// Turns an edge from vertex 0 to 1 with up 1, down 0 and sense 1 into one from 1 to 0 with up 0,
// down 1 and sense -1. t0 and t1 stay, because the interval must increase; on [0, 2] the start
// parameter moves from 0 to 2 through sense alone. A second call restores the edge.
void Tavrel2Part::swapEdgOrient(int edge) {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge);
    Part2Table::Edge& e = table_.edges[static_cast<std::size_t>(edge)];
    std::swap(e.start, e.end);
    std::swap(e.up, e.down);
    std::swap(e.alt0, e.alt1);
    e.sense = -e.sense;
    // The polygon runs in the edge's direction and is therefore out of date. The boxes stay, since
    // the same points are covered.
    edg_[static_cast<std::size_t>(edge)]->resetEdgePolygon();
    resetAdjCache();
}

// Drops what was derived from the curves, so that it is computed anew when next needed; the curves
// and the table stay as they are.
void Tavrel2Part::regenerateMfds() {
    for (auto& e : edg_) e->resetEdgePolygon();
    resetBoxes();
    resetAdjCache();
}

// The vertices and the curves' boxes over the edges' intervals (samples of a curve could miss
// the parts between them).
std::shared_ptr<qngeom::Box> Tavrel2Part::makeBox(BoxType) const {
    // Null until the first box that isn't empty, so that an empty box never enters the union.
    std::shared_ptr<qngeom::Box> box;
    auto add = [&](const qngeom::Box& b) {
        if (b.isEmpty()) return;
        if (!box)
            box = std::make_shared<qngeom::Box>(b);
        else
            box->extend(b);
    };
    for (const auto& v : table_.vertices) add(qngeom::Box(v.point, v.point));
    for (const auto& e : table_.edges)
        if (e.curve) add(*e.curve->getCoordBoxFromParBox(qngeom::Box(e.t0, e.t1)));
    // A part without extent gives an empty box, never a null pointer.
    return box ? box : std::make_shared<qngeom::Box>();
}

// Gathers the problems of all edges and throws once with the whole list; only a failure of
// checkType ends the check earlier. With a tolerance of 1e-6 and scale 10, an end may lie 1e-5
// from its vertex.
void Tavrel2Part::checkValidityImpl(double scale) const {
    checkType(getType());
    qnbase::ParamList problems;
    const double tol = getGTol() * scale;
    for (std::size_t i = 0; i < table_.edges.size(); ++i) {
        const Part2Table::Edge& e = table_.edges[i];
        if (!e.curve) {
            problems.emplace_back(name("Edge", i), "no curve");
            continue;
        }
        // An edge without vertices has no points to compare its ends with.
        if (e.start < 0) continue;
        DVec2 a, b;
        // A reversed edge starts at t1, so a is the point at the edge's start and b the one at its
        // end, whatever the sense.
        e.curve->curveEval0(e.sense > 0 ? e.t0 : e.t1, a);
        e.curve->curveEval0(e.sense > 0 ? e.t1 : e.t0, b);
        const DVec2& s = table_.vertices[static_cast<std::size_t>(e.start)].point;
        const DVec2& t = table_.vertices[static_cast<std::size_t>(e.end)].point;
        if (std::hypot(a.x - s.x, a.y - s.y) > tol) problems.emplace_back(name("Edge", i), "start away from its vertex");
        if (std::hypot(b.x - t.x, b.y - t.y) > tol) problems.emplace_back(name("Edge", i), "end away from its vertex");
    }
    if (!problems.empty()) throw qnbase::Exception(QN_SRC, __LINE__, "The_checked_geometry_is_invalid", problems);
}

namespace {

// The circle as the ellipse of the same parameter: centre and the images of e1 and e2 by radius.
std::shared_ptr<GeomCurve2> ellipseOf(const TavrelCircle2& c) {
    // Half a turn apart, p0 and p2 are opposite, so their midpoint is the centre. From p0 = (3,
    // 0), p1 = (1, 2) and p2 = (-1, 0) come the centre (1, 0) and the half axes (2, 0) and (0, 2).
    // The parameter keeps its meaning, so the edges' intervals stay valid.
    DVec2 p0, p1, p2;
    c.curveEval0(0.0, p0);
    c.curveEval0(0.5 * M_PI, p1);
    c.curveEval0(M_PI, p2);
    const DVec2 center = (p0 + p2) * 0.5;
    // A full circle needs no range; an arc hands its own over.
    if (c.isPeriodic()) return std::make_shared<TavrelEllipse2>(center, p0 - center, p1 - center);
    return std::make_shared<TavrelEllipse2>(center, p0 - center, p1 - center, c.getParMin(0), c.getParMax(0));
}

}  // namespace

// The new table is built aside and takes the old one's place only when every curve has been
// mapped, so an exception on the way leaves the part as it was.
void Tavrel2Part::transform(const qngeom::Transform& t, qnbase::Prop&, qnbase::Prop&) {
    if (t.getSdim() != 2) QN_THROW("Bad_transformation_inputs");
    Part2Table next = table_;
    // Every distinct curve is mapped once, as a copy, before anything of the part changes.
    std::map<const GeomCurve2*, std::shared_ptr<GeomCurve2>> mapped;
    for (Part2Table::Edge& e : next.edges) {
        if (!e.curve) continue;
        auto& m = mapped[e.curve.get()];
        if (!m) {
            std::shared_ptr<GeomCurve2> c;
            // Unequal scaling makes an ellipse of a circle, which TavrelCircle2 can't represent,
            // so the class changes before the map is applied. Under an isotropic map a circle
            // stays a circle and is simply copied.
            if (!t.isIsotropic())
                if (const auto* circle = dynamic_cast<const TavrelCircle2*>(e.curve.get())) c = ellipseOf(*circle);
            // A copy is needed even here, since copied parts share their curve objects and would
            // be moved along.
            if (!c) c = copyCurve(*e.curve);
            dynamic_cast<TavrelCurve2&>(*c).transform(t);
            m = c;
        }
        e.curve = m;
    }
    // An ellipse made from a circle has the circle's whole range, while its edges may cover less.
    // Doing this after the loop lets each shared curve be transformed once.
    ownEllipseRanges(next);
    for (Part2Table::Vertex& v : next.vertices) t.transformPoints(1, &v.point);
    // A mirror keeps each edge's direction and exchanges its sides.
    if (!t.isDetPositive())
        for (Part2Table::Edge& e : next.edges) std::swap(e.up, e.down);
    table_ = std::move(next);
    rebuildEntities();
    resetAdjCache();
    resetBoxes();
}

// The box covers the edges that separate the domain from something else. Both results are 2 by 1,
// x first.
void Tavrel2Part::getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType) const {
    if (dom < 1 || dom > getNumDom()) QN_THROW("Invalid_domain_number", "Domain", dom);
    qngeom::Box box;
    auto add = [&](const qngeom::Box& b) {
        if (b.isEmpty()) return;
        if (box.isEmpty())
            box = b;
        else
            box.extend(b);
    };
    for (const Part2Table::Edge& e : table_.edges) {
        // Equal labels mean an edge inside one region, which doesn't bound it.
        if (e.up == e.down || (e.up != dom && e.down != dom)) continue;
        if (e.curve) {
            add(*e.curve->getCoordBoxFromParBox(qngeom::Box(e.t0, e.t1)));
        } else if (e.start >= 0) {
            // Without a curve the edge counts as the segment between its vertices, whose corners
            // are sorted by coordinate.
            const DVec2& a = table_.vertices[static_cast<std::size_t>(e.start)].point;
            const DVec2& b = table_.vertices[static_cast<std::size_t>(e.end)].point;
            add(qngeom::Box(DVec2(std::min(a.x, b.x), std::min(a.y, b.y)), DVec2(std::max(a.x, b.x), std::max(a.y, b.y))));
        }
    }
    // Reached when no bounding edge has any extent to offer; the caller then gets no box at all.
    if (box.isEmpty()) QN_THROW("Invalid_domain_number", "Domain", dom);
    min.resize(2, 1);
    max.resize(2, 1);
    for (int k = 0; k < 2; ++k) {
        min(k, 0) = box.getMinCoord(k);
        max(k, 0) = box.getMaxCoord(k);
    }
}

// --- Edge splits ---

namespace {

// The curve of a piece over [t0, t1] of the edge's curve c: an ellipse gets its own sub-range,
// so that the knots of its spline form are the piece's ends; other curves are shared.
std::shared_ptr<GeomCurve2> pieceCurve(const std::shared_ptr<GeomCurve2>& c, double t0, double t1) {
    if (const auto* ellipse = dynamic_cast<const TavrelEllipse2*>(c.get())) return ellipse->subRange(t0, t1);
    return c;
}

}  // namespace

// The first piece keeps the edge's number, the others and the new vertices are appended, so no
// existing index changes. Splitting edge 2 of a part with 4 vertices and 5 edges at two positions
// gives newVertices 4, 5 and newEdges 2, 5, 6. If the edge is closed without a vertex, two
// positions give two pieces and newEdges 2, 5.
void Tavrel2Part::partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool,
                                         std::vector<int>& newVertices, std::vector<int>& newEdges) {
    // Called for its index check alone.
    getEdg(edge);
    newVertices.clear();
    // Set before the early return, so that a call with nothing to split reports the unchanged
    // edge.
    newEdges.assign(1, edge);
    const std::vector<double> kept = splitPositions(parameters, getResTol());
    if (kept.empty()) return;
    // A copy, since the pieces are built from it while the row itself gets replaced.
    const Part2Table::Edge orig = table_.edges[static_cast<std::size_t>(edge)];
    if (!orig.curve) QN_THROW("Internal_geometry_error", "Edge", edge, "Edge without curve");
    // A closed edge without vertex: its first and last pieces meet across its ends and become
    // one, which needs a curve with a period.
    const bool ring = orig.start < 0;
    // The piece across the ends needs a curve whose range can be moved: circles have startingAt,
    // ellipses subRange. Other periodic curves are refused below.
    const auto* circle = dynamic_cast<const TavrelCircle2*>(orig.curve.get());
    if (ring && !orig.curve->isPeriodic())
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", edge, "Closed edge on a curve without period");
    if (ring && !circle && !dynamic_cast<const TavrelEllipse2*>(orig.curve.get()))
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", edge, "Periodic curve of another kernel");
    const std::shared_ptr<EdgePolygon> poly = getEdgePolygon(edge, false);
    // A polygon that couldn't be computed carries its exception, which comes out here before
    // anything has changed.
    poly->checkError();
    const double len = poly->getTotArcLen();
    // The split points on the curve and their parameters, in order along the edge: the polygon
    // is only within its tolerance of the curve.
    const std::size_t K = kept.size();
    std::vector<DVec2> points(K);
    std::vector<double> along(K + 2);
    // The parameters in the edge's direction with its two ends: an edge over [0, 4] with sense -1,
    // split at 2, has 4, 2, 0.
    along.front() = orig.sense > 0 ? orig.t0 : orig.t1;
    along.back() = orig.sense > 0 ? orig.t1 : orig.t0;
    for (std::size_t k = 0; k < K; ++k) {
        // Positions are fractions of the arc length: 0.25 on an edge of length 8 means s = 2.
        const double s = kept[k] * len;
        poly->edgeChainEval(1, &s, 0, &points[k], nullptr, nullptr, nullptr);
        double t = 0.0, dist = 0.0;
        orig.curve->curveProject(points[k], t, dist, getGTol(), std::numeric_limits<double>::infinity(), true, false);
        // The projection looks at the curve without the edge's interval, so its result is brought
        // back into it.
        along[k + 1] = std::clamp(t, orig.t0, orig.t1);
        // The point is computed again from the final parameter, so that the new vertex lies on the
        // curve exactly where the pieces end.
        orig.curve->curveEval0(along[k + 1], points[k]);
    }
    Part2Table next = table_;
    const int firstVertex = static_cast<int>(next.vertices.size());
    const int firstEdge = static_cast<int>(next.edges.size());
    for (std::size_t k = 0; k < K; ++k) {
        Part2Table::Vertex v;
        v.point = points[k];
        next.vertices.push_back(v);
        newVertices.push_back(firstVertex + static_cast<int>(k));
    }
    // The period is asked for only where it is used, as other curves need not have one.
    const double period = ring ? orig.curve->getPeriod(0) : 0.0;
    const std::vector<EdgePiece> ends = splitPieces(edge, orig.start, orig.end, K, firstVertex, along, ring, period);
    // Starting from copies of the row, the pieces inherit sense and both labels.
    std::vector<Part2Table::Edge> pieces(ends.size(), orig);
    for (std::size_t j = 0; j < ends.size(); ++j) {
        Part2Table::Edge& p = pieces[j];
        p.start = ends[j].start;
        p.end = ends[j].end;
        p.t0 = ends[j].t0;
        p.t1 = ends[j].t1;
        p.curve = pieceCurve(orig.curve, p.t0, p.t1);
        // The alternative values stay with the edge's own ends.
        p.alt0 = j == 0 && !ring ? orig.alt0 : Part2Table::none;
        // A closed edge loses both values, because its old ends now lie inside a piece.
        p.alt1 = j + 1 == ends.size() && !ring ? orig.alt1 : Part2Table::none;
    }
    if (ring && circle) {
        // The circle's piece across its ends: on a copy whose range starts at the piece's lowest
        // parameter, so that the interval stays within the curve's range (an ellipse's own
        // sub-range runs past its period anyway).
        Part2Table::Edge& wrap = pieces[0];
        // If the piece runs from 5 to 7 on the old circle, the new one starts at 5 and the
        // interval becomes 0 to 2. The length stays the same and both ends keep their points.
        wrap.curve = circle->startingAt(ends[0].t0);
        wrap.t0 = 0.0;
        wrap.t1 = ends[0].t1 - ends[0].t0;
    }
    next.edges[static_cast<std::size_t>(edge)] = pieces[0];
    for (std::size_t j = 1; j < pieces.size(); ++j) next.edges.push_back(pieces[j]);
    // table_ is still untouched here, so a failed check leaves the part unsplit.
    checkTable(next);
    setTable(std::move(next));
    // Piece 0 is already in the list under the edge's old number.
    for (std::size_t j = 1; j < pieces.size(); ++j) newEdges.push_back(firstEdge + static_cast<int>(j - 1));
}

// Takes x, y pairs, projects each point on the edge's polygon and hands the arc lengths on as
// fractions: s = 2 on a length of 8 becomes 0.25. The other method then does the split.
void Tavrel2Part::partitionEdgeFromCoord(int edge, const std::vector<double>& coords, bool flag,
                                         std::vector<int>& newVertices, std::vector<int>& newEdges) {
    getEdg(edge);
    if (coords.size() % 2 != 0)
        QN_THROW("Internal_geometry_error", "Coordinates", static_cast<int>(coords.size()), "Two per point expected");
    const std::shared_ptr<EdgePolygon> poly = getEdgePolygon(edge, false);
    poly->checkError();
    const double len = poly->getTotArcLen();
    std::vector<double> rel;
    for (std::size_t i = 0; i < coords.size(); i += 2) {
        const DVec2 p(coords[i], coords[i + 1]);
        double s = 0.0, dist = 0.0;
        poly->edgeProject(1, &p, &s, &dist, getGTol());
        // An edge without length puts every point at position 0 and avoids a division by zero.
        rel.push_back(len > 0 ? s / len : 0.0);
    }
    partitionEdgeFromParam(edge, rel, flag, newVertices, newEdges);
}

// --- Extraction ---

std::shared_ptr<Tavrel2Part> Tavrel2Part::extract(const std::vector<std::vector<int>>& selection, bool keepInterior,
                                                  std::vector<std::vector<int>>& oldOfNew,
                                                  std::vector<std::vector<int>>& domainsOfNew) const {
    // selection[d] holds the entities of dimension d: vertices and edges count from 0, domains
    // from 1. Missing dimensions select nothing. All indices are checked up front, because the
    // loops below use them unchecked.
    if (selection.size() > 3) QN_THROW("Internal_geometry_error", "Invalid dimension of entity to extract.");
    const int nV = getNumVtx(), nE = getNumEdg(), N = table_.numDomains, V = table_.numVoids;
    const std::size_t nSel = selection.size();
    for (int x : nSel > 0 ? selection[0] : std::vector<int>())
        if (x < 0 || x >= nV) QN_THROW("Vertex_index_not_valid", "Vertex", x);
    for (int x : nSel > 1 ? selection[1] : std::vector<int>())
        if (x < 0 || x >= nE) QN_THROW("Edge_index_not_valid", "Edge", x);
    for (int x : nSel > 2 ? selection[2] : std::vector<int>())
        if (x < 1 || x > N) QN_THROW("Internal_geometry_error", "Domain", x, "Invalid domain index.");

    // The closure from the highest dimension given down: every entity of a selected one's
    // boundary joins, except, without the interior, an edge between two selected domains and a
    // vertex met only as both ends of a closed edge. Domains are indexed by label.
    const std::shared_ptr<qngeom::DomAdj> adjacency = getDomAdj();
    std::vector<std::vector<char>> in = {std::vector<char>(static_cast<std::size_t>(nV), 0),
                                         std::vector<char>(static_cast<std::size_t>(nE), 0),
                                         std::vector<char>(static_cast<std::size_t>(N) + 1, 0)};
    // The selected entities join at their own dimension before their boundaries are followed. An
    // edge between two selected domains that was also named in selection[1] therefore stays,
    // although the domains' pass skipped it.
    for (int e = static_cast<int>(nSel) - 1; e >= 0; --e) {
        for (int x : selection[static_cast<std::size_t>(e)]) in[static_cast<std::size_t>(e)][static_cast<std::size_t>(x)] = 1;
        for (int f = e - 1; f >= 0; --f) {
            const qngeom::AdjList& down = adjacency->getAdjForDimPair(e, f, qngeom::MergeVoids);
            // Holds what was selected and also what a higher dimension brought in, so the vertices
            // of a domain's edges are reached as well.
            const std::vector<char>& members = in[static_cast<std::size_t>(e)];
            for (std::size_t m = 0; m < members.size(); ++m) {
                if (!members[m]) continue;
                for (const auto& [ent, value] : down[m]) {
                    if (!keepInterior && f == 0 && value == 2) continue;
                    if (!keepInterior && f == 1 && e == 2) {
                        const Part2Table::Edge& edge = table_.edges[static_cast<std::size_t>(ent)];
                        // An edge with the same domain on both sides is not left out: its removal
                        // would join nothing.
                        if (edge.up != edge.down && edge.up > 0 && edge.down > 0 && in[2][static_cast<std::size_t>(edge.up)] &&
                            in[2][static_cast<std::size_t>(edge.down)])
                            continue;
                    }
                    in[static_cast<std::size_t>(f)][static_cast<std::size_t>(ent)] = 1;
                }
            }
        }
    }

    // The old domains joined through the edges left out; exterior 0, voids and groups holding
    // a domain left out negative, the others 1, 2, ...
    qnvec::Vector<std::pair<int, int>> pairs;
    // Without the edge its two sides are one region, so each edge left out contributes one pair of
    // labels to join.
    for (int e = 0; e < nE; ++e)
        if (!in[1][static_cast<std::size_t>(e)])
            pairs.emplace_back(table_.edges[static_cast<std::size_t>(e)].up, table_.edges[static_cast<std::size_t>(e)].down);
    // Slot 0 is never selected, so the exterior always counts as outside.
    std::vector<bool> outside(static_cast<std::size_t>(N) + 1);
    for (int d = 0; d <= N; ++d) outside[static_cast<std::size_t>(d)] = !in[2][static_cast<std::size_t>(d)];
    qnvec::Vector<int> mapping;
    qngeom::findDomainMapping(pairs, outside, V, N, mapping);
    // Labels start at -V, hence the shift: with V = 2, label -2 reads entry 0 and label 3 entry 5.
    auto mapped = [&](int label) { return mapping[static_cast<std::size_t>(label + V)]; };

    std::vector<std::vector<int>> lists(2);
    std::vector<int> newIndex[2] = {std::vector<int>(static_cast<std::size_t>(nV), -1),
                                    std::vector<int>(static_cast<std::size_t>(nE), -1)};
    // Keeps the old order: if vertices 0 and 2 of three stay, newIndex is 0, -1, 1 and the list is
    // 0, 2.
    for (std::size_t d = 0; d < 2; ++d)
        for (std::size_t i = 0; i < in[d].size(); ++i)
            if (in[d][i]) {
                newIndex[d][i] = static_cast<int>(lists[d].size());
                lists[d].push_back(static_cast<int>(i));
            }
    // domains[j] lists the old domains within new domain j, and entry 0 stands for the exterior.
    // If old domains 1 and 3 map to 1 and old domain 2 to -1, the result is {0}, {1, 3}.
    std::vector<std::vector<int>> domains(1, std::vector<int>{0});
    for (int k = 1; k <= N; ++k) {
        const int j = mapped(k);
        if (j <= 0) continue;
        if (domains.size() <= static_cast<std::size_t>(j)) domains.resize(static_cast<std::size_t>(j) + 1);
        domains[static_cast<std::size_t>(j)].push_back(k);
    }

    Part2Table t;
    t.gtol = table_.gtol;
    // The counts are the extremes of the new labels: -1, 0, 1, 2 means two domains and one void.
    for (int m : mapping) {
        t.numDomains = std::max(t.numDomains, m);
        t.numVoids = std::max(t.numVoids, -m);
    }
    std::vector<char> onEdge(static_cast<std::size_t>(nV), 0);
    for (int e : lists[1]) {
        Part2Table::Edge row = table_.edges[static_cast<std::size_t>(e)];
        if (row.start >= 0 && (newIndex[0][static_cast<std::size_t>(row.start)] < 0 || newIndex[0][static_cast<std::size_t>(row.end)] < 0)) {
            // Only the vertex of a closed edge is ever left out: the edge keeps no vertex.
            TAVREL_ASSERT(row.start == row.end);
            row.start = row.end = -1;
        } else if (row.start >= 0) {
            // onEdge goes by old vertex numbers, so it is marked before the ends are renumbered.
            onEdge[static_cast<std::size_t>(row.start)] = onEdge[static_cast<std::size_t>(row.end)] = 1;
            row.start = newIndex[0][static_cast<std::size_t>(row.start)];
            row.end = newIndex[0][static_cast<std::size_t>(row.end)];
        }
        row.up = mapped(row.up);
        row.down = mapped(row.down);
        t.edges.push_back(std::move(row));
    }
    // A vertex whose edges all stay behind lies isolated in the region they bounded; the labels
    // about it were all joined.
    std::vector<int> regionOf(static_cast<std::size_t>(nV), 0);
    for (const Part2Table::Edge& e : table_.edges)
        if (e.start >= 0) regionOf[static_cast<std::size_t>(e.start)] = regionOf[static_cast<std::size_t>(e.end)] = e.up;
    for (int v : lists[0]) {
        Part2Table::Vertex row = table_.vertices[static_cast<std::size_t>(v)];
        if (row.isolated) {
            // A vertex that was isolated before stays so; only its region gets the new label.
            row.domain = mapped(row.domain);
        } else if (!onEdge[static_cast<std::size_t>(v)]) {
            row.isolated = true;
            row.domain = mapped(regionOf[static_cast<std::size_t>(v)]);
        }
        t.vertices.push_back(row);
    }
    // The dimension asked for, when the result keeps that kind's rules.
    t.type = static_cast<int>(nSel) - 1;
    // Built from a copy of t, so that t is still there for the second attempt when checkType
    // refuses the type; type -1 then makes a part without such a claim.
    auto out = std::make_shared<Tavrel2Part>(t);
    try {
        out->checkType(t.type);
    } catch (const qnbase::Exception&) {
        t.type = -1;
        out = std::make_shared<Tavrel2Part>(t);
    }
    // Neither the resolution tolerance nor the void flag is in the table. The flag is set because
    // the new labels number the voids.
    out->setResTol(getResTol());
    out->setVoidsLabeled(true);
    // The outputs change last, so the caller's lists are intact after an exception.
    oldOfNew.swap(lists);
    domainsOfNew.swap(domains);
    return out;
}

// Selects in one dimension and keeps interior edges. labels[0] and labels[1] give the old vertex
// and edge of each new one, labels[2] the old domain, with entry 0 for the exterior.
std::shared_ptr<Geom> Tavrel2Part::extractEntities(int dim, const std::vector<int>& ents,
                                                   std::vector<std::vector<int>>& labels) const {
    if (dim < 0 || dim > 2) QN_THROW("Internal_geometry_error", "Invalid dimension of entity to extract.");
    std::vector<std::vector<int>> selection(static_cast<std::size_t>(dim) + 1), lists, domains;
    selection[static_cast<std::size_t>(dim)] = ents;
    std::shared_ptr<Tavrel2Part> out = extract(selection, true, lists, domains);
    std::vector<int> domainLabels;
    for (const std::vector<int>& d : domains) {
        // With the interior kept, selected domains don't merge, so each new domain comes from
        // exactly one old one and a flat list is enough.
        TAVREL_ASSERT(d.size() == 1);
        domainLabels.push_back(d[0]);
    }
    lists.push_back(std::move(domainLabels));
    labels.swap(lists);
    return out;
}

// Leaves interior edges out, so domains can merge and domainMap needs a list per new domain.
std::shared_ptr<Geom> Tavrel2Part::extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                           std::vector<std::vector<int>>& map,
                                                           std::vector<std::vector<int>>& domainMap) const {
    return extract(entities, false, map, domainMap);
}

// Keeps the interior, so domains stay apart. The lists of old edges and vertices are handed over;
// the domain list is dropped.
void Tavrel2Part::getSubReps(const std::vector<int>& doms, std::shared_ptr<Geom2>& out, std::vector<int>& edges,
                             std::vector<int>& vertices) const {
    if (doms.empty()) QN_THROW("Internal_geometry_error", "Invalid domain index.");
    std::vector<std::vector<int>> lists, domains;
    std::shared_ptr<Tavrel2Part> sub = extract({{}, {}, doms}, true, lists, domains);
    out = sub;
    edges.swap(lists[1]);
    vertices.swap(lists[0]);
}

// --- Record ---

namespace {

// The record form of "compat": the releases before void labels write version 0.
bool oldForm(qnbase::Prop& prop) {
    // Without the property the current form is written.
    if (!prop.isString("compat")) return false;
    const std::string c = prop.getString("compat");
    return c == "3.5a" || c == "4.0" || c == "4.0a";
}

// A count of elements of at least bytes each, refused with the stream's keys.
int readCount(ISerialStream& is, std::uint64_t bytes) {
    // bytes is the least size of one element in the stream, so a count too large is refused before
    // memory is asked for it.
    const qnserial::CountRead c = qnserial::readCheckedCount(is, bytes);
    if (c.status == qnserial::CountStatus::negative) QN_THROW("Error_reading_file", "Count", c.count);
    if (c.status == qnserial::CountStatus::tooLarge) QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
    return c.count;
}

template <class T> void reserveSome(std::vector<T>& v, int n) {
    // Reserves one chunk at most and lets the vector grow beyond it as elements really arrive.
    v.reserve(static_cast<std::size_t>(std::min<std::int64_t>(n, qnserial::c_countChunk)));
}

int readFlag(ISerialStream& is, const char* what) {
    int x = 0;
    is >> x;
    // Any other number means the stream is not where the reader expects it, so reading stops
    // instead of taking it as true.
    if (x != 0 && x != 1) QN_THROW("Internal_geometry_error", std::string(what) + " flag not 0 or 1");
    return x;
}

}  // namespace

// The order of the values is the format: deserializeRaw reads them in the same sequence, and a
// change to one needs the same change to the other.
void Tavrel2Part::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    const bool old = oldForm(prop);
    // The old form knows no voids: label -2 is written as 0, label 3 stays 3.
    auto lab = [&](int l) { return old && l < 0 ? 0 : l; };
    os << (old ? 0u : VERSION);
    os.addComment("version");
    os << getType();
    os.addComment("type");
    // The reader expects this flag from version 1 on and must not find it in version 0.
    if (!old) {
        os << (voidsAreLabeled() ? 1 : 0);
        os.addComment("voidsLabeled");
    }
    os << getGTol() << getResTol();
    os.addComment("gtol resTol");
    // The count has to drop to 0 together with the labels, or checkTable would find voids without
    // any entity on reading.
    os << table_.numDomains << (old ? 0 : table_.numVoids);
    os.addComment("domains voids");
    // Each distinct curve is written once, in order of first use, and edges refer to it by
    // position. Edges that shared a curve share it again after reading.
    std::vector<const GeomCurve2*> curves;
    std::map<const GeomCurve2*, int> index;
    for (const auto& e : table_.edges)
        if (e.curve && index.emplace(e.curve.get(), static_cast<int>(curves.size())).second) curves.push_back(e.curve.get());
    os << static_cast<int>(curves.size());
    os.addComment("curves");
    for (const GeomCurve2* c : curves) {
        const auto* ser = dynamic_cast<const qnbase::Serializable*>(c);
        if (!ser) QN_THROW("Internal_geometry_error", "Curve without a record");
        ser->serialize(os, prop);
    }
    os << static_cast<int>(table_.vertices.size());
    os.addComment("vertices");
    for (const auto& v : table_.vertices) {
        os << v.point.x << v.point.y << (v.isolated ? 1 : 0) << lab(v.domain);
        os.addComment("");
    }
    os << static_cast<int>(table_.edges.size());
    os.addComment("edges");
    for (const auto& e : table_.edges) {
        // An edge without a curve gets -1. The lookup always succeeds, since the loop above
        // entered every edge's curve.
        os << e.start << e.end << (e.curve ? index.at(e.curve.get()) : -1) << e.t0 << e.t1 << e.sense << lab(e.up)
           << lab(e.down) << e.alt0 << e.alt1;
        os.addComment("");
    }
    serializeAttributes(os, prop);
}

// Reads into local objects and touches this part only after everything has been read and checked,
// so a broken record leaves it as it was.
void Tavrel2Part::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is >> version;
    if (version < 0 || version > static_cast<int>(VERSION)) QN_THROW("Incompatible_native_file_version", "Version", version);
    Part2Table t;
    is >> t.type;
    // Version 0 has no such flag and counts as not labeled.
    const int voidsLabeled = version >= 1 ? readFlag(is, "Void label") : 0;
    double resTol = 0.0;
    is >> t.gtol >> resTol >> t.numDomains >> t.numVoids;
    // checkTable can't cover this value, as the table has no field for it.
    if (!(resTol > 0) || !std::isfinite(resTol)) QN_THROW("Internal_geometry_error", "Resolution tolerance not positive");
    std::vector<std::shared_ptr<GeomCurve2>> curves;
    const int nCurves = readCount(is, 8);
    reserveSome(curves, nCurves);
    for (int i = 0; i < nCurves; ++i) {
        std::shared_ptr<qnbase::Serializable> obj = qnbase::Serializable::deserializePolymorphic(is);
        std::shared_ptr<GeomCurve2> c = std::dynamic_pointer_cast<GeomCurve2>(obj);
        // Also catches an object that was read properly but is of another kind, as the cast then
        // gives null.
        if (!c) QN_THROW("Internal_geometry_error", name("Curve", static_cast<std::size_t>(i)) + ": not a plane curve");
        curves.push_back(std::move(c));
    }
    // A vertex is two doubles and two ints, 2 * 8 + 2 * 4 = 24 bytes.
    const int nV = readCount(is, 24);
    reserveSome(t.vertices, nV);
    for (int i = 0; i < nV; ++i) {
        Part2Table::Vertex v;
        is >> v.point.x >> v.point.y;
        v.isolated = readFlag(is, "Isolated") != 0;
        is >> v.domain;
        t.vertices.push_back(v);
    }
    // An edge is six ints and four doubles, 6 * 4 + 4 * 8 = 56 bytes.
    const int nE = readCount(is, 56);
    reserveSome(t.edges, nE);
    for (int i = 0; i < nE; ++i) {
        Part2Table::Edge e;
        int curve = -1;
        is >> e.start >> e.end >> curve >> e.t0 >> e.t1 >> e.sense >> e.up >> e.down >> e.alt0 >> e.alt1;
        // Checked here because the number is gone once the edge holds its curve; the other indices
        // wait for checkTable.
        if (curve < -1 || curve >= static_cast<int>(curves.size()))
            QN_THROW("Internal_geometry_error", name("Edge", static_cast<std::size_t>(i)) + ": curve index out of range");
        if (curve >= 0) e.curve = curves[static_cast<std::size_t>(curve)];
        t.edges.push_back(std::move(e));
    }
    // The check comes before the ellipse ranges, as in the constructor, so those see finite and
    // increasing intervals.
    checkTable(t);
    ownEllipseRanges(t);
    // The attributes go to an empty part; this part takes everything once all has been read.
    Tavrel2Part read;
    // Brings type and tolerances into the base class, from where the assignment below carries them
    // into this part.
    read.init(t.type, t.gtol, resTol);
    read.setVoidsLabeled(voidsLabeled != 0);
    read.deserializeAttributes(is);
    *this = read;
    // Has to follow the assignment, which replaces table_ by the empty table of read.
    setTable(std::move(t));
}

}  // namespace qntavrel

// Returns the same object with shared ownership. A null g throws as well, since its cast gives
// null.
std::shared_ptr<qntavrel::Tavrel2Part> tavrel2part_cast(const std::shared_ptr<Geom>& g) {
    auto out = std::dynamic_pointer_cast<qntavrel::Tavrel2Part>(g);
    if (!out) QN_THROW("Internal_geometry_error", "Tavrel2Part object expected");
    return out;
}
