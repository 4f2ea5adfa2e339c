// Tavrel3Part: the table check, the entities, the part's answers, its record, transforms, swaps,
// edge splits, face angles and the builders of blocks, cylinders and spheres.
#include "tavrel3part.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "assochistory.h"
#include "box.h"
#include "edgepolygon.h"
#include "edgesplit.h"
#include "exception.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "prop.h"
#include "serialstream.h"
#include "tavrelmanifolds.h"
#include "tavrelmeshsurf.h"
#include "tavrelocctmanifolds.h"
#include "transform.h"
#include "serializable.h"

namespace qntavrel {

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

[[noreturn]] void tableError(const std::string& what) { QN_THROW("Internal_geometry_error", what); }

// The parameters of p on the face's surface: Newton from the middle of the face's box, then,
// when that stays farther than tol, from the fine start grid; returns the distance.
double projectOnFace(const Part3Table::Face& f, const DVec3& p, double tol, DVec2& uv) {
    // The returned distance may exceed tol; checkValidityImpl compares it, while the edge split
    // and the normal computation go on with the nearest parameters found.
    const DVec2 mid((f.parBox[0] + f.parBox[1]) / 2, (f.parBox[2] + f.parBox[3]) / 2);
    double dist = std::numeric_limits<double>::infinity();
    f.surface->surfChainProject(1, &p, &uv, &dist, mid, tol, std::numeric_limits<double>::infinity(), 0);
    if (dist <= tol) return dist;
    DVec2 other;
    double d2 = std::numeric_limits<double>::infinity();
    f.surface->surfProject(p, other, d2, tol, std::numeric_limits<double>::infinity(), true, true);
    // The grid result is taken just when it is nearer, with parameters and distance replaced
    // together, so that the two always describe the same point.
    if (d2 < dist) {
        uv = other;
        dist = d2;
    }
    return dist;
}

std::string name(const char* kind, std::size_t i) { return std::string(kind) + " " + std::to_string(i); }

// The entity a table error names, spelt out only when an error is raised.
struct Who {
    // checkTable makes one of these per entity, and no string is built unless a check fails.
    const char* kind;
    std::size_t i;
};
std::string operator+(const Who& w, const char* text) { return name(w.kind, w.i) + text; }

}  // namespace

// The gate for tables from outside: the two table constructors, replaceTable, the edge split and
// the record reader pass through it before a table is installed, while setTable does not. Indices
// are tested before they are used, and the first violation throws.
void checkTable(const Part3Table& t) {
    if (t.type < -1 || t.type > 3) tableError("Type " + std::to_string(t.type) + " outside -1..3");
    if (t.numDomains < 0 || t.numVoids < 0) tableError("Negative number of domains or voids");
    // Written as a negated comparison so that NaN is refused too.
    if (!(t.gtol > 0) || !std::isfinite(t.gtol)) tableError("Tolerance not positive");
    const int nV = static_cast<int>(t.vertices.size()), nE = static_cast<int>(t.edges.size()),
              nF = static_cast<int>(t.faces.size());
    // Labels run from 1 to numDomains for domains and from -1 down to -numVoids for voids, with 0
    // for the exterior.
    const int lo = -t.numVoids, hi = t.numDomains;
    // The labels the entities name, not a flag per label: the counts come from records, and
    // their range need not fit in an int nor be backed by entities.
    std::vector<int> used;
    auto label = [&](int l, const Who& who) {
        if (l < lo || l > hi) tableError(who + ": label " + std::to_string(l) + " outside the domains and voids");
        used.push_back(l);
    };
    for (std::size_t i = 0; i < t.vertices.size(); ++i) {
        const Part3Table::Vertex& v = t.vertices[i];
        const Who who{"Vertex", i};
        if (!std::isfinite(v.point.x) || !std::isfinite(v.point.y) || !std::isfinite(v.point.z))
            tableError(who + ": point not finite");
        for (std::size_t k = 0; k < v.faces.size(); ++k) {
            if (v.faces[k] < 0 || v.faces[k] >= nF) tableError(who + ": face index out of range");
            // Strictly ascending order also rules out duplicates.
            if (k > 0 && v.faces[k] <= v.faces[k - 1]) tableError(who + ": faces not ascending");
        }
        if (v.isolated) {
            // Isolated vertices lie in a domain and not in a face, so they name a label. All
            // others must leave the domain at 0.
            if (!v.faces.empty()) tableError(who + ": isolated vertex inside a face");
            label(v.domain, who);
        } else if (v.domain != 0) {
            tableError(who + ": domain of a vertex that is not isolated");
        }
    }
    for (std::size_t i = 0; i < t.edges.size(); ++i) {
        const Part3Table::Edge& e = t.edges[i];
        const Who who{"Edge", i};
        if (e.start < -1 || e.start >= nV || e.end < -1 || e.end >= nV) tableError(who + ": vertex index out of range");
        // Both ends have a vertex or neither has one, so later code can test start alone to
        // recognise an edge without vertices.
        if ((e.start < 0) != (e.end < 0)) tableError(who + ": one end without vertex");
        if (e.sense != 1 && e.sense != -1) tableError(who + ": sense not 1 or -1");
        if (e.curve) {
            // The interval always increases; an edge that runs against its curve says so by sense
            // -1. An edge has either a curve or points, never both.
            if (!std::isfinite(e.t0) || !std::isfinite(e.t1) || !(e.t0 < e.t1)) tableError(who + ": interval not finite and increasing");
            if (!e.points.empty()) tableError(who + ": points beside a curve");
        } else {
            if (e.points.size() < 2) tableError(who + ": fewer than 2 points without a curve");
            for (const DVec3& p : e.points)
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) tableError(who + ": point not finite");
        }
        if (e.isolated)
            label(e.domain, who);
        else if (e.domain != 0)
            tableError(who + ": domain of an edge that is not isolated");
    }
    std::vector<char> edgeOnFace(static_cast<std::size_t>(nE), 0);
    // Per face the vertices that lie inside it.
    std::vector<std::vector<int>> inside(t.faces.size());
    for (std::size_t v = 0; v < t.vertices.size(); ++v)
        for (int f : t.vertices[v].faces) inside[static_cast<std::size_t>(f)].push_back(static_cast<int>(v));
    // Marks stamped with the face being checked (its edges, the vertices it gives parameters);
    // per vertex the edge ends leaving minus those entering along the face's boundary.
    std::vector<std::size_t> edgeSeen(static_cast<std::size_t>(nE), t.faces.size()),
        paramGiven(static_cast<std::size_t>(nV), t.faces.size());
    // The marks need no clearing, as their initial value is no valid face index and each face
    // stamps its own. balance, in contrast, carries sums and is set back to 0 after each face.
    std::vector<int> balance(static_cast<std::size_t>(nV), 0), ends, needed;
    for (std::size_t i = 0; i < t.faces.size(); ++i) {
        const Part3Table::Face& f = t.faces[i];
        const Who who{"Face", i};
        if (!f.surface) tableError(who + ": no surface");
        if (f.sense != 1 && f.sense != -1) tableError(who + ": sense not 1 or -1");
        label(f.up, who);
        label(f.down, who);
        // Equal limits are allowed, so the all-zero box of an imported face without parameters
        // passes, while a box with NaN fails.
        if (!(f.parBox[0] <= f.parBox[1]) || !(f.parBox[2] <= f.parBox[3])) tableError(who + ": parameter box empty");
        ends.clear();
        needed.clear();
        for (const auto& [edge, value] : f.edges) {
            if (edge < 0 || edge >= nE) tableError(who + ": edge index out of range");
            if (value != 1 && value != -1 && value != 2) tableError(who + ": edge value not 1, -1 or 2");
            if (edgeSeen[static_cast<std::size_t>(edge)] == i) tableError(who + ": edge " + std::to_string(edge) + " listed twice");
            edgeSeen[static_cast<std::size_t>(edge)] = i;
            edgeOnFace[static_cast<std::size_t>(edge)] = 1;
            const Part3Table::Edge& e = t.edges[static_cast<std::size_t>(edge)];
            if (e.start >= 0) {
                needed.push_back(e.start);
                needed.push_back(e.end);
                // An edge with value 2 is run through in both directions, so its ends would cancel
                // anyway. It still needs parameters for its vertices.
                if (value != 2) {
                    // Value 1 leaves the start and enters the end, value -1 the other way round.
                    // Edges 0-1, 1-2 and 0-2 with values 1, 1, -1 bring all three vertices to 0, a
                    // closed loop; with 1, 1, 1 vertex 0 would stay at 2.
                    balance[static_cast<std::size_t>(value == 1 ? e.start : e.end)] += 1;
                    balance[static_cast<std::size_t>(value == 1 ? e.end : e.start)] -= 1;
                    ends.push_back(e.start);
                    ends.push_back(e.end);
                }
            }
        }
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        for (int vertex : ends)
            if (balance[static_cast<std::size_t>(vertex)] != 0)
                tableError(who + ": boundary does not close into loops at vertex " + std::to_string(vertex));
        for (int vertex : ends) balance[static_cast<std::size_t>(vertex)] = 0;
        // Vertices inside the face need parameters just as those on its boundary do.
        needed.insert(needed.end(), inside[i].begin(), inside[i].end());
        for (const Part3Table::VertexParam& p : f.vertexParams) {
            if (p.vertex < 0 || p.vertex >= nV) tableError(who + ": parameter of a vertex out of range");
            if (!std::isfinite(p.u) || !std::isfinite(p.v)) tableError(who + ": vertex parameter not finite");
            if (paramGiven[static_cast<std::size_t>(p.vertex)] == i) tableError(who + ": vertex parameter listed twice");
            paramGiven[static_cast<std::size_t>(p.vertex)] = i;
        }
        // Sorted so that the error names the lowest vertex without parameters; repeated entries do
        // no harm.
        std::sort(needed.begin(), needed.end());
        for (int v : needed)
            if (paramGiven[static_cast<std::size_t>(v)] != i) tableError(who + ": no parameters of vertex " + std::to_string(v));
    }
    for (std::size_t i = 0; i < t.edges.size(); ++i)
        if (t.edges[i].isolated && edgeOnFace[i]) tableError(name("Edge", i) + ": isolated edge on a face");
    // The lowest label other than 0 that no entity names.
    std::sort(used.begin(), used.end());
    // missing moves up past each label found and jumps over 0. With one void, two domains and used
    // labels -1, 0, 2 it goes from -1 to 1, stops at 2, and domain 1 is reported.
    std::int64_t missing = lo == 0 ? 1 : lo;
    for (int l : used) {
        if (l < missing) continue;
        if (l > missing) break;
        missing = l + 1 == 0 ? 1 : static_cast<std::int64_t>(l) + 1;
    }
    if (missing <= hi)
        tableError((missing > 0 ? "Domain " : "Void ") + std::to_string(missing) + " not used");
}

// --- Entities ---

const Part3Table::Vertex& Tavrel3Vtx::row() const { return part_->table().vertices[static_cast<std::size_t>(index_)]; }
double Tavrel3Vtx::getCoord(int k) const {
    const DVec3& p = row().point;
    return k == 0 ? p.x : k == 1 ? p.y : p.z;
}
bool Tavrel3Vtx::isIsolated() const { return row().isolated; }
int Tavrel3Vtx::getDomain() const { return row().domain; }
void Tavrel3Vtx::getIsolatedFaces(std::vector<int>& faces) const { faces = row().faces; }
// The tolerance in the row counts for parts with a CAD representation; other parts answer with the
// base class's value.
double Tavrel3Vtx::getRelTol() const {
    if (!part_->hasCadRep()) return Geom3Vtx::getRelTol();
    return row().relTol;
}
double Tavrel3Vtx::getAbsTol() const {
    if (!part_->hasCadRep()) return Geom3Vtx::getAbsTol();
    const double scale = part_->getGScale(GeomMesh::BOX0);
    const double rel = row().relTol;
    // NaN in the row means that no tolerance is given, and the part's own takes its place. A
    // relative 1e-6 at scale 200 gives 2e-4.
    return (std::isnan(rel) ? part_->getGTol() : rel) * scale;
}

const Part3Table::Edge& Tavrel3Edg::row() const { return part_->table().edges[static_cast<std::size_t>(index_)]; }
// For an edge without vertices the index is -1 and getVtx throws, so ask getStartVtxIndex() first.
const Geom3Vtx& Tavrel3Edg::getStartVtx() const { return part_->getVtx(row().start); }
const Geom3Vtx& Tavrel3Edg::getEndVtx() const { return part_->getVtx(row().end); }
int Tavrel3Edg::getStartVtxIndex() const { return row().start; }
int Tavrel3Edg::getEndVtxIndex() const { return row().end; }
void Tavrel3Edg::getCurve(std::shared_ptr<GeomCurve3>& out) const { out = row().curve; }
bool Tavrel3Edg::hasPolyline() const { return !row().curve; }
// The lower end of the curve interval, whatever the sense: with sense -1 the edge itself starts at
// getEndParam().
double Tavrel3Edg::getStartParam() const { return row().t0; }
double Tavrel3Edg::getEndParam() const { return row().t1; }
int Tavrel3Edg::getSense() const { return row().sense; }
bool Tavrel3Edg::isIsolated() const { return row().isolated; }
int Tavrel3Edg::getDomain() const { return row().domain; }
double Tavrel3Edg::getRelTol() const { return row().relTol; }

namespace {

// The degree-1 B-spline through the points, parametrized by arc length.
std::shared_ptr<GeomCurve3> arcLengthPolyline(const std::vector<DVec3>& points) {
    // The end knots are doubled, as degree 1 needs: points at arc lengths 0, 3 and 5 give the
    // knots 0, 0, 3, 5, 5 for three control points.
    qnvec::Vector<double> knots;
    qnvec::Vector<DVec3> ctrl;
    double s = 0.0;
    knots.push_back(0.0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            const double d = (points[i] - points[i - 1]).norm();
            // A point equal to its predecessor would add a knot without length, so it is skipped.
            // If fewer than two points remain, there is no curve to build.
            if (d == 0.0) continue;
            s += d;
        }
        knots.push_back(s);
        ctrl.push_back(points[i]);
    }
    if (ctrl.size() < 2) QN_THROW("Internal_error_geometry_decomposition", "Polyline of length 0");
    knots.push_back(s);
    return std::make_shared<TavrelBSplineCurve3>(1, knots, ctrl, qnvec::Vector<double>());
}

}  // namespace

// Fills the edge's cached polygon. A failure is not thrown here but stored in the polygon, where
// checkError() raises it; code that takes a polygon calls that before using it.
void Tavrel3Edg::computeEdgePolygon(double tol, double scale, bool) const {
    const Part3Table::Edge& e = row();
    // A scale that is not positive counts as 1, so the tolerances do not collapse to zero.
    const double absTol = tol * (scale > 0 ? scale : 1.0);
    try {
        std::shared_ptr<GeomCurve3> arc;
        // With sense -1 the interval is passed from t1 to t0, so that arc length grows from the
        // edge's start to its end. Polyline points are stored in edge direction already.
        if (e.curve)
            arc = e.sense > 0 ? e.curve->approxArcLengthSplineCurve(e.t0, e.t1, 4, absTol, false)
                              : e.curve->approxArcLengthSplineCurve(e.t1, e.t0, 4, absTol, false);
        else
            arc = arcLengthPolyline(e.points);
        setEdgePolygon(std::make_shared<EdgePolygon>(arc, absTol, part_->getGTol() * (scale > 0 ? scale : 1.0)));
    } catch (const qnbase::Exception& failure) {
        setEdgePolygon(std::make_shared<EdgePolygon>(failure));
    }
}

const Part3Table::Face& Tavrel3Fac::row() const { return part_->table().faces[static_cast<std::size_t>(index_)]; }
int Tavrel3Fac::getUp() const { return row().up; }
int Tavrel3Fac::getDown() const { return row().down; }
int Tavrel3Fac::getSense() const { return row().sense; }
void Tavrel3Fac::getSurface(std::shared_ptr<GeomSurf>& out) const { out = row().surface; }
const GeomSurf& Tavrel3Fac::getSurfaceRef() const { return *row().surface; }
void Tavrel3Fac::getParBox(std::shared_ptr<qngeom::Box>& out) const {
    const auto& b = row().parBox;
    // The row holds both limits of the first parameter, then both of the second, while the box
    // wants its two corners: {0, 2, 1, 5} becomes (0, 1) and (2, 5).
    out = std::make_shared<qngeom::Box>(DVec2(b[0], b[2]), DVec2(b[1], b[3]));
}

// --- The part ---

Tavrel3Part::Tavrel3Part() : Geom3Part(-1) {}

// Checks the caller's table before copying it, so a refused table costs no copy and no entity sees
// a bad index.
Tavrel3Part::Tavrel3Part(const Part3Table& table) : Geom3Part(table.type, table.gtol) {
    checkTable(table);
    table_ = table;
    rebuildEntities();
}

// The base class reads type and tolerance and checkTable runs over the rows before the move
// empties the argument.
Tavrel3Part::Tavrel3Part(Part3Table&& table) : Geom3Part(table.type, table.gtol) {
    checkTable(table);
    table_ = std::move(table);
    rebuildEntities();
}

// Entities refer back to the part that owns them, so they are made anew and not copied from the
// other part. The edges are then made once more from the other part's edges, bound to this one.
// The CAD data is constant and can be shared.
Tavrel3Part::Tavrel3Part(const Tavrel3Part& other)
    : Geom3Part(other), table_(other.table_), cadRep_(other.cadRep_), cad_(other.cad_) {
    rebuildEntities();
    for (std::size_t e = 0; e < edg_.size(); ++e) edg_[e] = std::make_unique<Tavrel3Edg>(*other.edg_[e], *this);
}

Tavrel3Part& Tavrel3Part::operator=(const Tavrel3Part& other) {
    // Needed beyond saving work: rebuildEntities clears the edges that the loop below would read
    // from when both parts are the same.
    if (this == &other) return *this;
    Geom3Part::operator=(other);
    table_ = other.table_;
    cadRep_ = other.cadRep_;
    cad_ = other.cad_;
    rebuildEntities();
    for (std::size_t e = 0; e < edg_.size(); ++e) edg_[e] = std::make_unique<Tavrel3Edg>(*other.edg_[e], *this);
    return *this;
}

Tavrel3Part::~Tavrel3Part() = default;

// Makes one entity object per table row and then the index from edges to faces, so table_ must be
// in place first. References obtained earlier from getVtx, getEdg or getFac are invalid
// afterwards.
void Tavrel3Part::rebuildEntities() {
    vtx_.clear();
    edg_.clear();
    fac_.clear();
    for (int i = 0; i < getNumVtx(); ++i) vtx_.push_back(std::make_unique<Tavrel3Vtx>(*this, i));
    for (int i = 0; i < getNumEdg(); ++i) edg_.push_back(std::make_unique<Tavrel3Edg>(*this, i));
    for (int i = 0; i < getNumFac(); ++i) fac_.push_back(std::make_unique<Tavrel3Fac>(*this, i));
    indexEdgeFaces();
}

// Drops what was derived from positions when the rows keep their numbers: polygons, boxes,
// adjacency, angles, face topology and render data. Entities and the edge-to-face index remain.
void Tavrel3Part::shapeChanged() {
    for (auto& e : edg_) e->resetEdgePolygon();
    resetBoxes();
    resetAdjCache();
    renewAngleMemo();
    resetFacTopo();
    resetRenderCaches();
}

// Installs a table without checking it and without touching the part's type or tolerance; the
// caller answers for both. It also drops the CAD data, so new CAD data must be set after this
// call.
void Tavrel3Part::setTable(Part3Table table) {
    table_ = std::move(table);
    cad_.reset();
    rebuildEntities();
    resetBoxes();
    resetAdjCache();
    renewAngleMemo();
    resetRenderCaches();
}

// Replaces the table with a way back: if the type does not fit the new entities, the previous
// table returns and the entities are rebuilt from it before the exception goes on.
void Tavrel3Part::replaceTable(Part3Table table) {
    checkTable(table);
    // Read before the table is moved from.
    const int type = table.type;
    Part3Table before = std::exchange(table_, std::move(table));
    try {
        // The type is checked against the new entities.
        rebuildEntities();
        setType(type);
    } catch (...) {
        table_ = std::move(before);
        rebuildEntities();
        throw;
    }
    // Reached once the type has been accepted, so a refused type changes neither tolerance nor CAD
    // data.
    setGTol(table_.gtol);
    cad_.reset();
    shapeChanged();
}

// Builds the copy from the table alone, then adds what the table does not hold: the CAD flag, the
// CAD data and the void labelling. Curves and surfaces stay shared between the two parts, which is
// why transform() never alters them in place.
std::shared_ptr<Geom> Tavrel3Part::duplicate() const {
    auto copy = std::make_shared<Tavrel3Part>(table_);
    copy->cadRep_ = cadRep_;
    copy->cad_ = cad_;
    copy->setVoidsLabeled(voidsAreLabeled());
    duplicateGeom(*copy);
    return copy;
}

std::shared_ptr<Geom3> Tavrel3Part::convertToTavrel() const {
    std::shared_ptr<Geom3> copy = Geom3Real::convertToTavrel();
    // The static casts presume that the base class returned a Tavrel3Part. CAD flag and data are
    // cleared on the copy alone.
    std::static_pointer_cast<Tavrel3Part>(copy)->cadRep_ = false;
    std::static_pointer_cast<Tavrel3Part>(copy)->cad_.reset();
    return copy;
}

// --- CAD data ---

void Tavrel3Part::setCadData(const std::u16string& bodyId, const std::vector<std::vector<int>>& ids) {
    // The lists hold the IDs of vertices, edges and faces in this order, one per entity and at the
    // entity's index. A count that does not match would shift the IDs, so it is refused.
    if (ids.size() != 3) QN_THROW("Internal_geometry_error", "CAD data needs three ID lists");
    for (int d = 0; d < 3; ++d)
        if (ids[static_cast<std::size_t>(d)].size() != static_cast<std::size_t>(getNumEnt(d)))
            QN_THROW("Internal_geometry_error", "CAD IDs of dimension " + std::to_string(d) + ": " +
                                                    std::to_string(ids[static_cast<std::size_t>(d)].size()) + " for " +
                                                    std::to_string(getNumEnt(d)) + " entities");
    // A new object takes the place of the old one, since copies of this part may still share the
    // old data.
    cad_ = std::make_shared<const CadData>(CadData{bodyId, ids});
}

std::u16string Tavrel3Part::getBodyID() const {
    if (!cad_) return Geom3Part::getBodyID();
    return cad_->bodyId;
}

void Tavrel3Part::getEntityIDs(std::vector<std::vector<int>>& out) const {
    if (!cad_) return Geom3Part::getEntityIDs(out);
    out = cad_->ids;
}

std::shared_ptr<AssocHistory> Tavrel3Part::calcCADLinkAssoc(const std::vector<std::shared_ptr<Geom>>& inputs,
                                                            bool flag) const {
    if (!cad_) return Geom3Part::calcCADLinkAssoc(inputs, flag);
    // Per dimension, this part's entities under each persistent ID.
    std::vector<std::unordered_map<int, std::vector<int>>> owners(3);
    // One ID may belong to several entities, hence a list per ID.
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t o = 0; o < cad_->ids[d].size(); ++o) owners[d][cad_->ids[d][o]].push_back(static_cast<int>(o));
    // Domains count one more than getNumDom(), for the exterior at 0. IDs do not cover domains, so
    // the exterior is the one domain pair that gets recorded.
    const std::vector<int> nOut{getNumVtx(), getNumEdg(), getNumFac(), getNumDom() + 1};
    const qngeom::GeomAssoc::PairList exterior{{0, 0}};
    std::vector<AssocHistory::Entry> entries;
    for (std::size_t j = 0; j < inputs.size(); ++j) {
        const auto* input = dynamic_cast<const Tavrel3Part*>(inputs[j].get());
        if (!input || !input->cad_) continue;
        std::vector<qngeom::GeomAssoc::PairList> pairs(3);
        bool shared = false;
        for (std::size_t d = 0; d < 3; ++d) {
            const std::vector<int>& ids = input->cad_->ids[d];
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // Links each input entity to all output entities with its ID: input IDs {10, 11}
                // and output IDs {11, 11, 12} give the pairs (1, 0) and (1, 1).
                const auto it = owners[d].find(ids[i]);
                if (it == owners[d].end()) continue;
                shared = true;
                for (int o : it->second) pairs[d].emplace_back(static_cast<int>(i), o);
            }
        }
        if (!shared) continue;
        const std::vector<int> nIn{input->getNumVtx(), input->getNumEdg(), input->getNumFac(), input->getNumDom() + 1};
        // The entry carries the input's position in the full list, so inputs skipped above do not
        // shift the numbers.
        entries.emplace_back(static_cast<int>(j),
                             std::make_shared<qngeom::GeomAssoc>(
                                 std::vector<const qngeom::GeomAssoc::PairList*>{&pairs[0], &pairs[1], &pairs[2], &exterior},
                                 nIn, nOut));
    }
    return std::make_shared<AssocHistory>(entries);
}

// Curves come first, then surfaces. Polyline edges add nothing and a shared manifold appears once
// per use, so a position in this list is not an entity number.
std::vector<std::shared_ptr<GeomMfd>> Tavrel3Part::getManifolds() const {
    std::vector<std::shared_ptr<GeomMfd>> out;
    for (const Part3Table::Edge& e : table_.edges)
        if (e.curve) out.push_back(e.curve);
    for (const Part3Table::Face& f : table_.faces) out.push_back(f.surface);
    return out;
}

void Tavrel3Part::getEdgAdjFac(int edge, EdgAdjFac& out) const {
    // Called for its range check; the index is used unchecked in the next line.
    getEdg(edge);
    out = edgFac_[static_cast<std::size_t>(edge)];
}

void Tavrel3Part::indexEdgeFaces() {
    // Turns the edge lists of the faces around. It holds copies of the values, so it must run
    // again after any change to them, as both orientation swaps do.
    edgFac_.assign(table_.edges.size(), {});
    for (std::size_t f = 0; f < table_.faces.size(); ++f)
        for (const auto& [e, value] : table_.faces[f].edges)
            edgFac_[static_cast<std::size_t>(e)].insert({static_cast<int>(f), value});
}

void Tavrel3Part::getVtxParFac(int face, int vertex, DVec2& out) const {
    // Validates the face index before the table is read.
    getFac(face);
    for (const Part3Table::VertexParam& p : table_.faces[static_cast<std::size_t>(face)].vertexParams)
        if (p.vertex == vertex) {
            out = DVec2(p.u, p.v);
            return;
        }
    QN_THROW("Internal_geometry_error", "Vertex", vertex, "Vertex not on the face");
}

const Geom3Vtx& Tavrel3Part::getVtx(int vertex) const {
    if (vertex < 0 || vertex >= getNumVtx()) QN_THROW("Vertex_index_not_valid", "Vertex", vertex);
    return *vtx_[static_cast<std::size_t>(vertex)];
}

const Geom3Edg& Tavrel3Part::getEdg(int edge) const {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge);
    return *edg_[static_cast<std::size_t>(edge)];
}

const Geom3Fac& Tavrel3Part::getFac(int face) const {
    if (face < 0 || face >= getNumFac()) QN_THROW("Face_index_not_valid", "Face", face);
    return *fac_[static_cast<std::size_t>(face)];
}

void Tavrel3Part::getVtxCoord(Array<double, 2>& coords) const {
    const int n = getNumVtx();
    // Reads the coordinates straight from the table, but when the count and the rows disagree the
    // base class's way through the entities is taken.
    if (static_cast<std::size_t>(n) != table_.vertices.size()) {
        Geom3Part::getVtxCoord(coords);
        return;
    }
    coords.resize(3, n);
    for (int v = 0; v < n; ++v) {
        const DVec3& p = table_.vertices[static_cast<std::size_t>(v)].point;
        coords(0, v) = p.x;
        coords(1, v) = p.y;
        coords(2, v) = p.z;
    }
}

void Tavrel3Part::getEdgVtx(Array<int, 2>& edgVtx) const {
    const int n = getNumEdg();
    if (static_cast<std::size_t>(n) != table_.edges.size()) {
        Geom3Part::getEdgVtx(edgVtx);
        return;
    }
    // An array that already has the right shape keeps its storage. Edges without vertices show -1
    // in both rows.
    if (edgVtx.extent(0) != 2 || edgVtx.extent(1) != static_cast<std::uint64_t>(n)) edgVtx.resize(2, n);
    prepareEdgVtx();
    for (int e = 0; e < n; ++e) {
        const Part3Table::Edge& row = table_.edges[static_cast<std::size_t>(e)];
        edgVtx(0, e) = row.start;
        edgVtx(1, e) = row.end;
    }
}

void Tavrel3Part::getUpDownExt(Array<int, 2>& upDown) const {
    const int n = getNumFac();
    if (static_cast<std::size_t>(n) != table_.faces.size()) {
        Geom3Part::getUpDownExt(upDown);
        return;
    }
    // Row 0 holds the label on the up side and row 1 the one on the down side.
    upDown.resize(2, n);
    for (int f = 0; f < n; ++f) {
        const Part3Table::Face& row = table_.faces[static_cast<std::size_t>(f)];
        upDown(0, f) = row.up;
        upDown(1, f) = row.down;
    }
}

std::shared_ptr<qngeom::Box> Tavrel3Part::makeBox(BoxType) const {
    std::shared_ptr<qngeom::Box> box;
    // The first box that is not empty is copied and later ones extend it. A part without any
    // extent gets a default box and not a null pointer.
    auto add = [&](const qngeom::Box& b) {
        if (b.isEmpty()) return;
        if (!box)
            box = std::make_shared<qngeom::Box>(b);
        else
            box->extend(b);
    };
    for (const Part3Table::Vertex& v : table_.vertices) add(qngeom::Box(v.point, v.point));
    for (const Part3Table::Edge& e : table_.edges) {
        if (e.curve)
            add(*e.curve->getCoordBoxFromParBox(qngeom::Box(e.t0, e.t1)));
        else
            for (const DVec3& p : e.points) add(qngeom::Box(p, p));
    }
    for (const Part3Table::Face& f : table_.faces)
        add(*f.surface->getCoordBoxFromParBox(
            qngeom::Box(DVec2(f.parBox[0], f.parBox[2]), DVec2(f.parBox[1], f.parBox[3]))));
    return box ? box : std::make_shared<qngeom::Box>();
}

// --- Transforms and swaps ---

namespace {

// A copy of a kernel manifold; another class throws "Unsupported_operation_on_this_type_of_object".
std::shared_ptr<GeomCurve3> copyCurve(const GeomCurve3& c) {
    // Each kernel class is copied by its own copy constructor. A curve class added to the kernel
    // needs a line here too, or parts that use it can no longer be transformed.
    if (auto* p = dynamic_cast<const TavrelLine3*>(&c)) return std::make_shared<TavrelLine3>(*p);
    if (auto* p = dynamic_cast<const TavrelCircle3*>(&c)) return std::make_shared<TavrelCircle3>(*p);
    if (auto* p = dynamic_cast<const TavrelBSplineCurve3*>(&c)) return std::make_shared<TavrelBSplineCurve3>(*p);
    if (auto* p = dynamic_cast<const TavrelHelix*>(&c)) return std::make_shared<TavrelHelix>(*p);
    if (auto* p = dynamic_cast<const TavrelOcctCurve3*>(&c)) return std::make_shared<TavrelOcctCurve3>(*p);
    // By class identifier: a binary that holds its own copy of this template instance's
    // virtual table (a test, under the address sanitizer) makes the cast fail.
    if (auto* s = dynamic_cast<const qnbase::Serializable*>(&c); s && s->getClassID() == "TavrelPolyline3")
        return std::make_shared<TavrelPolyline3>(static_cast<const TavrelPolyline3&>(c));
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Curve of another kernel");
}

// The counterpart for surfaces, with the same need to be extended for each new class.
std::shared_ptr<GeomSurf> copySurf(const GeomSurf& s) {
    if (auto* p = dynamic_cast<const TavrelPlane*>(&s)) return std::make_shared<TavrelPlane>(*p);
    if (auto* p = dynamic_cast<const TavrelCylinder*>(&s)) return std::make_shared<TavrelCylinder>(*p);
    if (auto* p = dynamic_cast<const TavrelSphere*>(&s)) return std::make_shared<TavrelSphere>(*p);
    if (auto* p = dynamic_cast<const TavrelPolarPlane*>(&s)) return std::make_shared<TavrelPolarPlane>(*p);
    if (auto* p = dynamic_cast<const TavrelCone*>(&s)) return std::make_shared<TavrelCone>(*p);
    if (auto* p = dynamic_cast<const TavrelTorus*>(&s)) return std::make_shared<TavrelTorus>(*p);
    if (auto* p = dynamic_cast<const TavrelMeshSurf*>(&s)) return std::make_shared<TavrelMeshSurf>(*p);
    if (auto* p = dynamic_cast<const TavrelOcctSurf*>(&s)) return std::make_shared<TavrelOcctSurf>(*p);
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Surface of another kernel");
}

// A cast to a reference: an object of another class raises std::bad_cast, so the callers have no
// null case to test.
TavrelCurve3& kernelCurve(GeomCurve3& c) { return dynamic_cast<TavrelCurve3&>(c); }
TavrelSurf& kernelSurf(GeomSurf& s) { return dynamic_cast<TavrelSurf&>(s); }

}  // namespace

void Tavrel3Part::transform(const qngeom::Transform& t, qnbase::Prop&, qnbase::Prop&) {
    if (t.getSdim() != 3) QN_THROW("Bad_transformation_inputs");
    // All work goes into a copy of the table, so a manifold that cannot be copied or mapped leaves
    // the part untouched.
    Part3Table next = table_;
    // Every distinct manifold is mapped once, as a copy, before anything of the part changes.
    std::map<const GeomMfd*, std::shared_ptr<GeomMfd>> mapped;
    for (Part3Table::Edge& e : next.edges) {
        if (!e.curve) continue;
        // The entry is null at the first visit and filled then. Edges or faces that shared a
        // manifold before share its mapped copy afterwards, and none is transformed twice.
        auto& m = mapped[e.curve.get()];
        if (!m) {
            std::shared_ptr<GeomCurve3> c = copyCurve(*e.curve);
            kernelCurve(*c).transform(t);
            m = c;
        }
        e.curve = std::static_pointer_cast<GeomCurve3>(m);
    }
    for (Part3Table::Face& f : next.faces) {
        auto& m = mapped[f.surface.get()];
        if (!m) {
            std::shared_ptr<GeomSurf> s = copySurf(*f.surface);
            kernelSurf(*s).transform(t);
            m = s;
        }
        f.surface = std::static_pointer_cast<GeomSurf>(m);
    }
    for (Part3Table::Vertex& v : next.vertices) t.transformPoint(v.point);
    for (Part3Table::Edge& e : next.edges) t.transformPoints(static_cast<int>(e.points.size()), e.points.data());
    // A mirroring map turns the cross product of the surface derivatives to the other side. The
    // sense stays, so the labels change places: up 1, down 0 becomes up 0, down 1.
    if (!t.isDetPositive())
        for (Part3Table::Face& f : next.faces) std::swap(f.up, f.down);
    table_ = std::move(next);
    shapeChanged();
}

void Tavrel3Part::swapFacOrient(int face) {
    getFac(face);
    Part3Table::Face& f = table_.faces[static_cast<std::size_t>(face)];
    // Sense, labels and edge values have to turn together. Negating all values keeps the boundary
    // loops closed, and 2 stands for both directions and stays.
    f.sense = -f.sense;
    std::swap(f.up, f.down);
    for (auto& [e, value] : f.edges)
        if (value != 2) value = -value;
    indexEdgeFaces();
    resetOrientationCaches();
}

void Tavrel3Part::swapEdgOrient(int edge) {
    getEdg(edge);
    Part3Table::Edge& e = table_.edges[static_cast<std::size_t>(edge)];
    // The curve and its increasing interval stay; the direction lives in the sense, or in the
    // order of the points. An edge from 3 to 5 with value 1 becomes 5 to 3 with value -1, so the
    // face's boundary still runs from 3 to 5.
    std::swap(e.start, e.end);
    e.sense = -e.sense;
    std::reverse(e.points.begin(), e.points.end());
    for (Part3Table::Face& f : table_.faces)
        for (auto& [fe, value] : f.edges)
            if (fe == edge && value != 2) value = -value;
    indexEdgeFaces();
    // The polygon runs by arc length from start to end, so the cached one now points the wrong
    // way.
    edg_[static_cast<std::size_t>(edge)]->resetEdgePolygon();
    resetOrientationCaches();
}

// --- Face angles ---

namespace {

// The unit normal of the face at the projection of p onto its surface.
DVec3 faceNormalAt(const Part3Table::Face& f, const DVec3& p, double tol) {
    DVec2 uv;
    projectOnFace(f, p, tol, uv);
    DVec3 q, su, sv;
    f.surface->surfEval1(uv, q, su, sv);
    DVec3 n = cross(su, sv);
    const double len = n.norm();
    // At a point where the surface derivatives are parallel or zero there is no normal, and the
    // test also catches NaN.
    if (!(len > 0)) QN_THROW("Failed_to_compute_normal_on_face.");
    return n * (f.sense / len);
}

int valueOf(const Geom3Real::EdgFacAdj& edgFac, int edge, int face) {
    // 0 serves as the answer for an edge without that face, since it is none of the stored values
    // 1, -1 and 2.
    if (edge < 0 || edge >= static_cast<int>(edgFac.size())) return 0;
    for (const auto& [f, value] : edgFac[static_cast<std::size_t>(edge)])
        if (f == face) return value;
    return 0;
}

}  // namespace

double Tavrel3Part::edgeMaxFaceAngleSingle(int edge1, int face1, int edge2, int face2, bool flag, qngeom::Direction,
                                           const EdgFacAdj& edgFac) const {
    getFac(face1);
    getFac(face2);
    // The samples lie on edge1 alone; edge2 contributes just its value on face2.
    const std::shared_ptr<EdgePolygon>& poly = getEdgePolygon(edge1, true);
    poly->checkError();
    const double len = poly->getTotArcLen();
    // At least four samples, so that a short or straight edge is still looked at in several
    // places.
    const int n = std::max(4, getEdgNumMeshResPoints(edge1));
    const double tol = getGScale(BOX0) * getGTol();
    const Part3Table::Face& f1 = table_.faces[static_cast<std::size_t>(face1)];
    const Part3Table::Face& f2 = table_.faces[static_cast<std::size_t>(face2)];
    // Faces that run along their shared edge in opposite directions have normals on matching
    // sides. With equal values one normal points the other way and is turned before comparing.
    const bool negate = flag && valueOf(edgFac, edge1, face1) == valueOf(edgFac, edge2, face2);
    double angle = 0.0;
    for (int k = 0; k < n; ++k) {
        // Takes the middles of n equal stretches, which keeps off the edge's ends: with n = 4 and
        // length 8 the samples lie at 1, 3, 5 and 7.
        const double s = (k + 0.5) / n * len;
        DVec3 p;
        poly->edgeChainEval(1, &s, 0, &p, nullptr, nullptr, nullptr);
        const DVec3 n1 = faceNormalAt(f1, p, tol);
        DVec3 n2 = faceNormalAt(f2, p, tol);
        if (negate) n2 = n2 * -1.0;
        // Rounding can push the product of two unit vectors just beyond 1, where acos would give
        // NaN. The result is the largest angle found, in radians from 0 to pi.
        const double c = std::clamp(dot(n1, n2), -1.0, 1.0);
        angle = std::max(angle, std::acos(c));
    }
    return angle;
}

// --- Edge splits ---

namespace {

// The periodic curve c with its parameter range starting at c's parameter t.
std::shared_ptr<GeomCurve3> startingAt(const GeomCurve3& c, double t) {
    if (auto* circle = dynamic_cast<const TavrelCircle3*>(&c)) return circle->startingAt(t);
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Periodic curve of another kernel");
}

}  // namespace

// Splits an edge at relative arc lengths. The first piece keeps the edge's index, while further
// pieces and the new vertices are appended, so existing indices stay valid. The new table is built
// beside the old one and checked before it is installed.
void Tavrel3Part::partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool,
                                         std::vector<int>& newVertices, std::vector<int>& newEdges) {
    getEdg(edge);
    newVertices.clear();
    newEdges.assign(1, edge);
    const Part3Table::Edge& e0 = table_.edges[static_cast<std::size_t>(edge)];
    // A closed edge without vertex: its first and last pieces meet across its ends and become
    // one, which needs a curve with a period.
    const bool ring = e0.start < 0;
    if (ring && e0.curve && !e0.curve->isPeriodic())
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", edge, "Closed edge on a curve without period");
    const std::vector<double> kept = splitPositions(parameters, getResTol());
    // Without a usable position the part stays as it is, with no new vertex and the edge itself as
    // the one entry of newEdges.
    if (kept.empty()) return;
    const std::shared_ptr<EdgePolygon> poly = getEdgePolygon(edge, false);
    poly->checkError();
    const double len = poly->getTotArcLen();
    const double tol = getGScale(BOX0) * getGTol();
    Part3Table next = table_;
    // A copy, because e0 refers into table_, which is replaced further down.
    const Part3Table::Edge orig = e0;
    // The split points and, with a curve, their curve parameters in the order along the edge;
    // the points of the polygon, which is only within its tolerance of the curve, are moved
    // onto the curve.
    std::vector<DVec3> points(kept.size());
    std::vector<double> params(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const double s = kept[k] * len;
        poly->edgeChainEval(1, &s, 0, &points[k], nullptr, nullptr, nullptr);
        if (orig.curve) {
            double t = 0.0, dist = 0.0;
            orig.curve->curveProject(points[k], t, dist, getGTol(), std::numeric_limits<double>::infinity(), true, false);
            // The projection may fall beyond the edge's interval, so it is brought back to the
            // interval before the point is evaluated again.
            params[k] = std::clamp(t, orig.t0, orig.t1);
            orig.curve->curveEval0(params[k], points[k]);
        }
    }
    const int firstVertex = static_cast<int>(next.vertices.size());
    const int firstEdge = static_cast<int>(next.edges.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        Part3Table::Vertex v;
        v.point = points[k];
        next.vertices.push_back(v);
        newVertices.push_back(firstVertex + static_cast<int>(k));
    }
    // Pieces j = 0..K along the edge: from vertex a_j to a_{j+1}.
    const std::size_t K = kept.size();
    std::vector<double> along;  // curve parameters of the piece ends along the edge
    if (orig.curve) {
        // Lists the piece ends in edge direction, so with sense -1 the values fall: interval 0 to
        // 10 split at 7 and 4 gives 10, 7, 4, 0.
        along.push_back(orig.sense > 0 ? orig.t0 : orig.t1);
        along.insert(along.end(), params.begin(), params.end());
        along.push_back(orig.sense > 0 ? orig.t1 : orig.t0);
    }
    // Stays 0 unless a closed edge on a curve is split, the one case in which a piece crosses the
    // end of the period.
    const double period = ring && orig.curve ? orig.curve->getPeriod(0) : 0.0;
    const std::vector<EdgePiece> ends = splitPieces(edge, orig.start, orig.end, K, firstVertex, along, ring, period);
    // The polyline points of each piece (edges without curve).
    std::vector<std::vector<DVec3>> polyPieces(K + 1);
    if (!orig.curve) {
        std::vector<double> cum(orig.points.size(), 0.0);
        for (std::size_t i = 1; i < orig.points.size(); ++i) cum[i] = cum[i - 1] + (orig.points[i] - orig.points[i - 1]).norm();
        const double total = cum.back();
        std::size_t j = 0;
        polyPieces[0].push_back(orig.points.front());
        for (std::size_t i = 1; i < orig.points.size(); ++i) {
            // Several splits may fall into one segment, hence the loop. Points at lengths 0, 4 and
            // 10 with a split at 5 give the pieces 0, 4, 5 and 5, 10: the split point ends one
            // piece and begins the next.
            while (j < K && kept[j] * total < cum[i]) {
                polyPieces[j].push_back(points[j]);
                polyPieces[j + 1].push_back(points[j]);
                ++j;
            }
            polyPieces[j].push_back(orig.points[i]);
        }
    }
    // Each piece starts as a copy of the original, so sense, tolerance, isolation and domain carry
    // over.
    std::vector<Part3Table::Edge> pieces(ends.size(), orig);
    for (std::size_t j = 0; j < ends.size(); ++j) {
        Part3Table::Edge& p = pieces[j];
        p.start = ends[j].start;
        p.end = ends[j].end;
        if (orig.curve) {
            p.t0 = ends[j].t0;
            p.t1 = ends[j].t1;
        } else {
            p.points = polyPieces[j];
        }
    }
    if (ring) {
        // The piece from the last split point across the edge's ends to the first: on a copy of
        // the curve whose range starts at the piece's lowest parameter, so that the interval
        // stays within the curve's range.
        Part3Table::Edge& wrap = pieces[0];
        if (orig.curve) {
            // The copied curve starts at the piece's first parameter, so the interval is counted
            // from 0: ends of 4 and 7.28 are stored as 0 and 3.28.
            wrap.curve = startingAt(*orig.curve, ends[0].t0);
            wrap.t0 = 0.0;
            wrap.t1 = ends[0].t1 - ends[0].t0;
        } else {
            wrap.points = polyPieces[K];
            // Joins the last polyline piece to the first. The first point of piece 0 is the place
            // where the closed edge meets itself and already ends piece K, so it is left out.
            wrap.points.insert(wrap.points.end(), polyPieces[0].begin() + 1, polyPieces[0].end());
        }
    }
    next.edges[static_cast<std::size_t>(edge)] = pieces[0];
    for (std::size_t j = 1; j < pieces.size(); ++j) next.edges.push_back(pieces[j]);
    for (Part3Table::Face& f : next.faces) {
        int value = 0;
        // The pieces inherit the value that the whole edge had on this face, so the loop stays
        // closed through the new vertices; 0 means that the edge is not on the face.
        for (const auto& [fe, v] : f.edges)
            if (fe == edge) value = v;
        if (value == 0) continue;
        for (std::size_t j = 1; j < pieces.size(); ++j) f.edges.emplace_back(firstEdge + static_cast<int>(j - 1), value);
        // Each new vertex lies on the boundary of this face and needs parameters there, or
        // checkTable would refuse the table.
        for (std::size_t k = 0; k < K; ++k) {
            DVec2 uv;
            projectOnFace(f, points[k], tol, uv);
            f.vertexParams.push_back({firstVertex + static_cast<int>(k), uv.x, uv.y});
        }
    }
    checkTable(next);
    table_ = std::move(next);
    // The stored IDs match the former entity counts and would no longer fit.
    cad_.reset();
    rebuildEntities();
    resetBoxes();
    resetAdjCache();
    renewAngleMemo();
    resetRenderCaches();
    // Together with the first entry set above, newEdges lists the pieces in their order from the
    // first.
    for (std::size_t j = 1; j < pieces.size(); ++j) newEdges.push_back(firstEdge + static_cast<int>(j - 1));
}

// Turns points into relative arc lengths by projecting them onto the edge's polygon, then splits
// as partitionEdgeFromParam does. A point 3 along an edge of length 12 becomes 0.25.
void Tavrel3Part::partitionEdgeFromCoord(int edge, const std::vector<double>& coords, bool flag,
                                         std::vector<int>& newVertices, std::vector<int>& newEdges) {
    getEdg(edge);
    if (coords.size() % 3 != 0) QN_THROW("Internal_geometry_error", "Coordinates", static_cast<int>(coords.size()), "Three per point expected");
    const std::shared_ptr<EdgePolygon> poly = getEdgePolygon(edge, false);
    poly->checkError();
    const double len = poly->getTotArcLen();
    std::vector<double> rel;
    for (std::size_t i = 0; i < coords.size(); i += 3) {
        const DVec3 p(coords[i], coords[i + 1], coords[i + 2]);
        double s = 0.0, dist = 0.0;
        // The distance is not looked at: a point beside the edge splits it at its projection.
        poly->edgeProject(1, &p, &s, &dist, getGTol());
        rel.push_back(len > 0 ? s / len : 0.0);
    }
    partitionEdgeFromParam(edge, rel, flag, newVertices, newEdges);
}

// --- Validity ---

void Tavrel3Part::checkValidityImpl(double scale) const {
    // The type is checked first. After that, problems are gathered and thrown together at the end,
    // so one call reports all misplaced vertices and edges.
    checkType(getType());
    qnbase::ParamList problems;
    auto vtxTol = [&](int v) {
        const double rel = table_.vertices[static_cast<std::size_t>(v)].relTol;
        // A vertex may carry a tolerance of its own; NaN stands for none.
        return (std::isnan(rel) ? getGTol() : rel) * scale;
    };
    auto far = [](const DVec3& a, const DVec3& b, double tol) { return (a - b).norm() > tol; };
    for (std::size_t i = 0; i < table_.edges.size(); ++i) {
        const Part3Table::Edge& e = table_.edges[i];
        if (e.start < 0) continue;
        DVec3 a, b;
        if (e.curve) {
            // The sense tells which end of the interval is the edge's start.
            e.curve->curveEval0(e.sense > 0 ? e.t0 : e.t1, a);
            e.curve->curveEval0(e.sense > 0 ? e.t1 : e.t0, b);
        } else {
            a = e.points.front();
            b = e.points.back();
        }
        if (far(a, table_.vertices[static_cast<std::size_t>(e.start)].point, vtxTol(e.start)))
            problems.emplace_back(name("Vertex", static_cast<std::size_t>(e.start)), "Not at the start of edge " + std::to_string(i));
        if (far(b, table_.vertices[static_cast<std::size_t>(e.end)].point, vtxTol(e.end)))
            problems.emplace_back(name("Vertex", static_cast<std::size_t>(e.end)), "Not at the end of edge " + std::to_string(i));
    }
    for (std::size_t fi = 0; fi < table_.faces.size(); ++fi) {
        const Part3Table::Face& f = table_.faces[fi];
        // Mesh faces imported without surface parameters have none to test.
        const auto* mesh = dynamic_cast<const TavrelMeshSurf*>(f.surface.get());
        const bool noParams = mesh && !mesh->hasParameters();
        for (const Part3Table::VertexParam& p : f.vertexParams) {
            if (noParams) break;
            DVec3 q;
            f.surface->surfEval0(DVec2(p.u, p.v), q);
            if (far(q, table_.vertices[static_cast<std::size_t>(p.vertex)].point, vtxTol(p.vertex)))
                problems.emplace_back(name("Vertex", static_cast<std::size_t>(p.vertex)),
                                      "Not at its parameters on face " + std::to_string(fi));
        }
        for (const auto& [edge, value] : f.edges) {
            const Part3Table::Edge& e = table_.edges[static_cast<std::size_t>(edge)];
            std::vector<DVec3> samples;
            if (e.curve) {
                // Samples the curve at the quarter points, such as 2, 4 and 6 on an interval from
                // 0 to 8; the ends are covered by the vertex tests. Polylines are tested at all
                // their points.
                for (int k = 1; k <= 3; ++k) {
                    DVec3 q;
                    e.curve->curveEval0(e.t0 + (e.t1 - e.t0) * k / 4.0, q);
                    samples.push_back(q);
                }
            } else {
                samples = e.points;
            }
            for (const DVec3& q : samples) {
                DVec2 uv;
                // The first sample off the face is enough, so an edge is reported at most once per
                // face.
                if (projectOnFace(f, q, getGTol() * scale, uv) > getGTol() * scale) {
                    problems.emplace_back(name("Edge", static_cast<std::size_t>(edge)), "Not on face " + std::to_string(fi));
                    break;
                }
            }
        }
    }
    if (!problems.empty()) throw qnbase::Exception(QN_SRC, __LINE__, "The_checked_geometry_is_invalid", problems);
}

// --- Record ---

namespace {

// The record form of "compat": the releases before void labels write version 0.
bool oldForm(qnbase::Prop& prop) {
    // A missing or different "compat" selects the current form.
    if (!prop.isString("compat")) return false;
    const std::string c = prop.getString("compat");
    return c == "3.5a" || c == "4.0" || c == "4.0a";
}

// A count of elements of at least bytes each, refused with the stream's keys.
int readCount(ISerialStream& is, std::uint64_t bytes) {
    // bytes must be a lower bound for the size of one element. Too high a figure would refuse
    // valid records near the end of the stream, while a count that the stream cannot hold is
    // turned down before memory is reserved for it.
    const qnserial::CountRead c = qnserial::readCheckedCount(is, bytes);
    if (c.status == qnserial::CountStatus::negative) QN_THROW("Error_reading_file", "Count", c.count);
    if (c.status == qnserial::CountStatus::tooLarge) QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
    return c.count;
}

template <class T> void reserveSome(std::vector<T>& v, int n) {
    // Caps the reservation, so a large count does not claim its memory before the elements have
    // been read; push_back grows the vector beyond that.
    v.reserve(static_cast<std::size_t>(std::min<std::int64_t>(n, qnserial::c_countChunk)));
}

int readFlag(ISerialStream& is, const char* what) {
    int x = 0;
    is >> x;
    if (x != 0 && x != 1) QN_THROW("Internal_geometry_error", std::string(what) + " flag not 0 or 1");
    return x;
}

}  // namespace

// Writes the record in exactly the order in which deserializeRaw reads it, so a change here needs
// its match there and a new version number.
void Tavrel3Part::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    const bool old = oldForm(prop);
    // The old form knows no voids: negative labels become 0 and the void count is written as 0,
    // which keeps labels and counts consistent.
    auto lab = [&](int l) { return old && l < 0 ? 0 : l; };
    os << (old ? 0u : VERSION);
    os.addComment("version");
    os << getType();
    os.addComment("type");
    if (!old) {
        os << (voidsAreLabeled() ? 1 : 0);
        os.addComment("voidsLabeled");
    }
    os << (cadRep_ ? 1 : 0);
    os.addComment("cad");
    os << getGTol() << getResTol();
    os.addComment("gtol resTol");
    os << table_.numDomains << (old ? 0 : table_.numVoids);
    os.addComment("domains voids");
    // Every distinct manifold once, in order of first use.
    std::vector<const GeomMfd*> mfds;
    std::map<const GeomMfd*, int> index;
    auto note = [&](const GeomMfd* m) {
        // emplace succeeds just for a manifold not seen before, whose index is then its place in
        // mfds. Two edges on curve A and a face on surface S write A and S once and refer to them
        // by 0, 0 and 1.
        if (m && index.emplace(m, static_cast<int>(mfds.size())).second) mfds.push_back(m);
    };
    for (const Part3Table::Edge& e : table_.edges) note(e.curve.get());
    for (const Part3Table::Face& f : table_.faces) note(f.surface.get());
    // -1 marks an edge without a curve; the reader then relies on the points.
    auto indexOf = [&](const GeomMfd* m) { return m ? index.at(m) : -1; };
    os << static_cast<int>(mfds.size());
    os.addComment("manifolds");
    for (const GeomMfd* m : mfds) {
        const auto* ser = dynamic_cast<const qnbase::Serializable*>(m);
        if (!ser) QN_THROW("Internal_geometry_error", "Manifold without a record");
        ser->serialize(os, prop);
    }
    os << static_cast<int>(table_.vertices.size());
    os.addComment("vertices");
    for (const Part3Table::Vertex& v : table_.vertices) {
        os << v.point << (v.isolated ? 1 : 0) << lab(v.domain) << static_cast<int>(v.faces.size());
        for (int f : v.faces) os << f;
        os << v.relTol;
        os.addComment("");
    }
    os << static_cast<int>(table_.edges.size());
    os.addComment("edges");
    for (const Part3Table::Edge& e : table_.edges) {
        os << e.start << e.end << indexOf(e.curve.get()) << e.t0 << e.t1 << e.sense
           << static_cast<int>(e.points.size());
        for (const DVec3& p : e.points) os << p;
        os << (e.isolated ? 1 : 0) << lab(e.domain) << e.relTol;
        os.addComment("");
    }
    os << static_cast<int>(table_.faces.size());
    os.addComment("faces");
    for (const Part3Table::Face& f : table_.faces) {
        os << indexOf(f.surface.get()) << f.sense << lab(f.up) << lab(f.down);
        for (double b : f.parBox) os << b;
        os << static_cast<int>(f.edges.size());
        for (const auto& [e, value] : f.edges) os << e << value;
        os << static_cast<int>(f.vertexParams.size());
        for (const Part3Table::VertexParam& p : f.vertexParams) os << p.vertex << p.u << p.v;
        os.addComment("");
    }
    // The CAD block belongs to the newer form, so old records go straight from the faces to the
    // attributes.
    if (!old) {
        os << (cad_ ? 1 : 0);
        os.addComment("cad data");
        if (cad_) {
            os << static_cast<int>(cad_->bodyId.size());
            for (char16_t c : cad_->bodyId) os << static_cast<int>(c);
            os.addComment("body ID");
            for (const std::vector<int>& ids : cad_->ids) {
                os << static_cast<int>(ids.size());
                for (int id : ids) os << id;
                os.addComment("");
            }
        }
    }
    serializeAttributes(os, prop);
}

// Reads everything into local objects and checks it before the part changes, so a damaged record
// leaves the part as it was. Version 0 lacks the void flag, and the CAD block exists from version
// 2 on.
void Tavrel3Part::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is >> version;
    if (version < 0 || version > static_cast<int>(VERSION)) QN_THROW("Incompatible_native_file_version", "Version", version);
    Part3Table t;
    is >> t.type;
    const int voidsLabeled = version >= 1 ? readFlag(is, "Void label") : 0;
    const int cad = readFlag(is, "CAD");
    double resTol = 0.0;
    is >> t.gtol >> resTol >> t.numDomains >> t.numVoids;
    // The resolution tolerance is not part of the table, so checkTable would not catch a bad one.
    if (!(resTol > 0) || !std::isfinite(resTol)) QN_THROW("Internal_geometry_error", "Resolution tolerance not positive");
    // The least a manifold record takes: its class identifier and version.
    std::vector<std::shared_ptr<GeomMfd>> mfds;
    const int nMfd = readCount(is, 8);
    reserveSome(mfds, nMfd);
    for (int i = 0; i < nMfd; ++i) {
        std::shared_ptr<qnbase::Serializable> obj = qnbase::Serializable::deserializePolymorphic(is);
        std::shared_ptr<GeomMfd> m = std::dynamic_pointer_cast<GeomMfd>(obj);
        if (!m) QN_THROW("Internal_geometry_error", "Manifold " + std::to_string(i) + ": not a curve or surface");
        mfds.push_back(std::move(m));
    }
    // Hands out the same shared pointer for equal indices, so entities that shared a manifold when
    // written share it again.
    auto mfd = [&](int i, const std::string& who) -> const std::shared_ptr<GeomMfd>& {
        if (i < 0 || i >= static_cast<int>(mfds.size())) QN_THROW("Internal_geometry_error", who + ": manifold index out of range");
        return mfds[static_cast<std::size_t>(i)];
    };
    const int nV = readCount(is, 24 + 16);
    reserveSome(t.vertices, nV);
    for (int i = 0; i < nV; ++i) {
        Part3Table::Vertex v;
        is >> v.point;
        v.isolated = readFlag(is, "Isolated") != 0;
        is >> v.domain;
        const int nf = readCount(is, 4);
        reserveSome(v.faces, nf);
        for (int k = 0; k < nf; ++k) {
            int f = 0;
            is >> f;
            v.faces.push_back(f);
        }
        is >> v.relTol;
        t.vertices.push_back(std::move(v));
    }
    const int nE = readCount(is, 48);
    reserveSome(t.edges, nE);
    for (int i = 0; i < nE; ++i) {
        Part3Table::Edge e;
        int curve = -1;
        is >> e.start >> e.end >> curve >> e.t0 >> e.t1 >> e.sense;
        // A negative index means a polyline edge. Whether points are present in its place is left
        // to checkTable.
        if (curve >= 0) {
            e.curve = std::dynamic_pointer_cast<GeomCurve3>(mfd(curve, name("Edge", static_cast<std::size_t>(i))));
            if (!e.curve) QN_THROW("Internal_geometry_error", name("Edge", static_cast<std::size_t>(i)) + ": manifold is no space curve");
        }
        const int np = readCount(is, 24);
        reserveSome(e.points, np);
        for (int k = 0; k < np; ++k) {
            DVec3 p;
            is >> p;
            e.points.push_back(p);
        }
        e.isolated = readFlag(is, "Isolated") != 0;
        is >> e.domain >> e.relTol;
        t.edges.push_back(std::move(e));
    }
    const int nF = readCount(is, 56);
    reserveSome(t.faces, nF);
    for (int i = 0; i < nF; ++i) {
        Part3Table::Face f;
        int surf = -1;
        is >> surf >> f.sense >> f.up >> f.down;
        // The cast returns null for a curve, so a face that names the wrong kind of manifold is
        // refused.
        f.surface = std::dynamic_pointer_cast<GeomSurf>(mfd(surf, name("Face", static_cast<std::size_t>(i))));
        if (!f.surface) QN_THROW("Internal_geometry_error", name("Face", static_cast<std::size_t>(i)) + ": manifold is no surface");
        for (double& b : f.parBox) is >> b;
        const int ne = readCount(is, 8);
        reserveSome(f.edges, ne);
        for (int k = 0; k < ne; ++k) {
            int e = 0, value = 0;
            is >> e >> value;
            f.edges.emplace_back(e, value);
        }
        const int np = readCount(is, 20);
        reserveSome(f.vertexParams, np);
        for (int k = 0; k < np; ++k) {
            Part3Table::VertexParam p;
            is >> p.vertex >> p.u >> p.v;
            f.vertexParams.push_back(p);
        }
        t.faces.push_back(std::move(f));
    }
    std::shared_ptr<const CadData> cadData;
    // The version test comes first because older records have no flag here, and reading one would
    // consume the beginning of the attributes.
    if (version >= 2 && readFlag(is, "CAD data") != 0) {
        CadData c;
        const int nUnits = readCount(is, 4);
        c.bodyId.reserve(static_cast<std::size_t>(std::min<std::int64_t>(nUnits, qnserial::c_countChunk)));
        for (int k = 0; k < nUnits; ++k) {
            int unit = 0;
            is >> unit;
            // Tested before the cast to char16_t, which would silently cut off higher bits.
            if (unit < 0 || unit > 0xFFFF) QN_THROW("Internal_geometry_error", "Body ID: unit outside UTF-16");
            c.bodyId.push_back(static_cast<char16_t>(unit));
        }
        const std::size_t counts[3] = {t.vertices.size(), t.edges.size(), t.faces.size()};
        c.ids.resize(3);
        for (std::size_t d = 0; d < 3; ++d) {
            const int n = readCount(is, 4);
            // Keeps the rule of setCadData, one ID per entity, and settles it before the list is
            // resized.
            if (static_cast<std::size_t>(n) != counts[d])
                QN_THROW("Internal_geometry_error", "CAD IDs of dimension " + std::to_string(d) + ": " +
                                                        std::to_string(n) + " for " + std::to_string(counts[d]) +
                                                        " entities");
            c.ids[d].resize(counts[d]);
            for (int& id : c.ids[d]) is >> id;
        }
        cadData = std::make_shared<const CadData>(std::move(c));
    }
    checkTable(t);
    // The attributes go to an empty part; this part takes everything once all has been read.
    Tavrel3Part read;
    // Carries type, tolerances and attributes, with no entities of its own. If reading the
    // attributes throws, this object is lost and the part is not affected.
    read.init(t.type, t.gtol, resTol);
    read.cadRep_ = cad != 0;
    read.setVoidsLabeled(voidsLabeled != 0);
    read.deserializeAttributes(is);
    *this = read;
    // Follows the assignment, which brought in the empty table of the temporary part. As setTable
    // clears the CAD data, that has to come last.
    setTable(std::move(t));
    cad_ = std::move(cadData);
}

}  // namespace qntavrel

std::shared_ptr<qntavrel::Tavrel3Part> tavrel3part_cast(const std::shared_ptr<Geom>& g) {
    // A null pointer and an object of another class both end in the exception, so the result is
    // never null. It shares ownership with the argument.
    auto out = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(g);
    if (!out) QN_THROW("Internal_geometry_error", "Tavrel3Part object expected");
    return out;
}
