// Extrusion and revolution of table parts over Open CASCADE (BRepPrimAPI_MakePrism and
// BRepPrimAPI_MakeRevol, layers whose sections scale or turn joined by BRepOffsetAPI_ThruSections):
// the options, the sweep, and the history from the part before.
#include "occtsweeps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Builder.hxx>
#include <ShapeFix_Shell.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Ax1.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include "assochistory.h"
#include "box.h"
#include "exception.h"
#include "geom3.h"
#include "geom3part.h"
#include "geomassoc.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "occtbooleans.h"
#include "occtbridge.h"
#include "occtguard.h"
#include "prop.h"
#include "tavrel3part.h"

namespace qntavrel {

namespace sweep {

bool finite(const DVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

DVec3 column(const Array<double, 2>& a, std::uint64_t j, std::uint64_t rows) {
    return DVec3(a(0, j), a(1, j), rows > 2 ? a(2, j) : 0.0);
}

// "wrkpln" as a frame, the xy-plane without it: the geometry model's interpretation of work
// planes (Geom3Part::interpretWorkPlane, relative tolerance 1e-10), its singular planes and
// non-finite entries reported with the option's name.
std::optional<Frame> readWorkPlane(const qnbase::Prop& prop) {
    if (!prop.got("wrkpln")) return std::nullopt;
    const qnbase::Array2DDoublePtr wp = prop.getArray2DDouble("wrkpln");
    if (!wp || wp->extent(0) != 3 || wp->extent(1) != 3) QN_THROW("Work_plane_must_be_3x3", "Property", "wrkpln");
    for (std::uint64_t i = 0; i < 3; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            if (!std::isfinite((*wp)(i, j))) QN_THROW("Work_plane_is_singular", "Property", "wrkpln");
    Array<double, 2> r;
    Frame f;
    try {
        Geom3Part::interpretWorkPlane(*wp, r, f.origin, 1e-10);
    } catch (const qnbase::Exception& e) {
        if (!e.is("Work_plane_is_singular")) throw;
        QN_THROW("Work_plane_is_singular", "Property", "wrkpln");
    }
    f.e1 = DVec3(r(0, 0), r(1, 0), r(2, 0));
    f.e2 = DVec3(r(0, 1), r(1, 1), r(2, 1));
    f.n = DVec3(r(0, 2), r(1, 2), r(2, 2));
    return f;
}

[[noreturn]] void unsupportedOption(const char* name, const char* detail) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Option", name, detail);
}

[[noreturn]] void badOption(const char* name, const char* detail) {
    QN_THROW("Internal_geometry_error", "Option", name, detail);
}

// The normal Su x Sv of face 0 at the middle of its box, of unit length.
DVec3 firstFaceNormal(const Part3Table& t) {
    const Part3Table::Face& f = t.faces.front();
    DVec3 p, su, sv;
    f.surface->surfEval1(qnvec::DVec2((f.parBox[0] + f.parBox[1]) / 2, (f.parBox[2] + f.parBox[3]) / 2), p, su, sv);
    const DVec3 n = qnvec::cross(su, sv);
    const double len = n.norm();
    if (!(len > 0) || !std::isfinite(len)) QN_THROW("Internal_geometry_error", "Face", 0, "No extrusion direction");
    return n * (1.0 / len);
}

// A prism along a direction that lies in a face everywhere (a plane, a cylinder along its
// axis), or along a free edge everywhere (a straight curve object swept along itself), is flat:
// checked at the middle and the corners of each face's box and at five points of each free edge,
// and refused naming the direction's option and the entity.
void checkNotFlat(const Part3Table& t, const DVec3& direction) {
    const DVec3 d = direction * (1.0 / direction.norm());
    constexpr double tol = 1e-9;
    for (std::size_t k = 0; k < t.faces.size(); ++k) {
        const Part3Table::Face& f = t.faces[k];
        const std::array<double, 4>& b = f.parBox;
        const double us[3] = {b[0], (b[0] + b[1]) / 2, b[1]}, vs[3] = {b[2], (b[2] + b[3]) / 2, b[3]};
        bool flat = true;
        for (double u : us)
            for (double v : vs) {
                DVec3 p, su, sv;
                f.surface->surfEval1(qnvec::DVec2(u, v), p, su, sv);
                const DVec3 n = qnvec::cross(su, sv);
                const double len = n.norm();
                if (len > 0 && std::isfinite(len) && std::abs(qnvec::dot(n, d)) > tol * len) flat = false;
            }
        if (flat)
            QN_THROW("Internal_geometry_error", "Option", "wrkpln",
                     "The extrusion direction lies in face " + std::to_string(k));
    }
    for (std::size_t k = 0; k < t.edges.size(); ++k) {
        const Part3Table::Edge& e = t.edges[k];
        if (!e.isolated) continue;
        bool flat = true;
        for (int j = 0; j <= 4 && flat; ++j) {
            DVec3 tangent;
            if (e.curve) {
                DVec3 p;
                e.curve->curveEval1(e.t0 + (e.t1 - e.t0) * j / 4, p, tangent);
            } else if (e.points.size() >= 2) {
                const std::size_t i = std::min(e.points.size() - 2, e.points.size() * static_cast<std::size_t>(j) / 5);
                tangent = e.points[i + 1] - e.points[i];
            }
            const double len = tangent.norm();
            if (!(len > 0) || !std::isfinite(len) || qnvec::cross(tangent, d).norm() > tol * len) flat = false;
        }
        if (flat)
            QN_THROW("Internal_geometry_error", "Option", "wrkpln",
                     "The extrusion direction runs along edge " + std::to_string(k));
    }
}

// Within a layer the section runs from the previous state's linear map A to this one's B
// through (1 - t) A + t B; where that map loses its rank (a half turn or more between the two,
// or scales that exchange their axes' order under a turn) the ruled sides pass through a line
// and the solid folds onto itself. Its determinant is a quadratic in t, positive at both ends.
void checkLayersTurnSafely(const std::vector<Layer>& layers) {
    const auto linear = [](double sx, double sy, double twist) {
        const double c = std::cos(twist), s = std::sin(twist);
        return std::array<double, 4>{c * sx, -s * sy, s * sx, c * sy};
    };
    const auto det = [](const std::array<double, 4>& m) { return m[0] * m[3] - m[1] * m[2]; };
    std::array<double, 4> a = linear(1.0, 1.0, 0.0);
    for (const Layer& l : layers) {
        const std::array<double, 4> b = linear(l.sx, l.sy, l.twist);
        std::array<double, 4> mid;
        for (std::size_t i = 0; i < 4; ++i) mid[i] = (a[i] + b[i]) / 2;
        const double d0 = det(a), d1 = det(b), dm = det(mid);
        const double qa = 2 * d0 + 2 * d1 - 4 * dm, qb = 4 * dm - 3 * d0 - d1;
        double lowest = std::min(d0, d1);
        if (qa > 0) {
            const double t = -qb / (2 * qa);
            if (t > 0 && t < 1) lowest = std::min(lowest, d0 + qb * t + qa * t * t);
        }
        if (!(lowest > 1e-9 * std::min(d0, d1)))
            badOption(l.twist != 0.0 ? "twist" : "scale", "A layer's sections would fold through its axis");
        a = b;
    }
}

// The layers of "distance" 1 x n with "scale" (1 x n or 2 x n) and "twist" (n angles), all checked
// before any work: one sign, magnitudes strictly growing, scales positive and finite, twists finite,
// a work plane with either.
std::vector<Layer> readLayers(const qnbase::Prop& prop, const Array<double, 2>& d, bool workPlane) {
    if (d.extent(0) != 1) badOption("distance", "The distances must be 1 x n");
    const std::uint64_t n = d.extent(1);
    std::vector<Layer> layers(n);
    for (std::uint64_t k = 0; k < n; ++k) {
        const double v = d(0, k);
        if (!std::isfinite(v) || v == 0.0) badOption("distance", "The distance must be finite and nonzero");
        if (k > 0 && (std::signbit(v) != std::signbit(d(0, 0)) || !(std::abs(v) > std::abs(d(0, k - 1)))))
            badOption("distance", "The distances must have one sign and strictly growing magnitude");
        layers[k].distance = v;
    }
    const bool shaped = prop.got("scale") || prop.got("twist");
    if (shaped && !workPlane)
        badOption(prop.got("scale") ? "scale" : "twist", "A scaled or twisted extrusion needs \"wrkpln\"");
    if (prop.got("scale")) {
        const qnbase::Array2DDoublePtr s = prop.getArray2DDouble("scale");
        if (!s || (s->extent(0) != 1 && s->extent(0) != 2) || s->extent(1) != n)
            badOption("scale", "The scales must be 1 x n or 2 x n for n distances");
        for (std::uint64_t k = 0; k < n; ++k) {
            const double sx = (*s)(0, k), sy = (*s)(s->extent(0) - 1, k);
            if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0))
                badOption("scale", "The scales must be positive and finite");
            layers[k].sx = sx;
            layers[k].sy = sy;
        }
    }
    if (prop.got("twist")) {
        const qnbase::VecDouble t = prop.getVectorDouble("twist");
        if (t.size() != n) badOption("twist", "One twist angle per distance expected");
        for (std::uint64_t k = 0; k < n; ++k) {
            if (!std::isfinite(t[k])) badOption("twist", "The twist angles must be finite");
            layers[k].twist = t[k];
        }
    }
    checkLayersTurnSafely(layers);
    return layers;
}

Sweep readExtrusion(const Part3Table& t, const qnbase::Prop& prop) {
    if (!prop.got("distance")) badOption("distance", "No extrusion distance");
    const qnbase::Array2DDoublePtr d = prop.getArray2DDouble("distance");
    if (!d || d->size() == 0) badOption("distance", "No extrusion distance");
    const bool shaped = d->size() > 1 || prop.got("scale") || prop.got("twist");
    std::vector<Layer> layers;
    if (shaped) layers = readLayers(prop, *d, prop.got("wrkpln"));
    const double distance = shaped ? layers.back().distance : (*d)(0, 0);
    if (!std::isfinite(distance) || distance == 0.0) badOption("distance", "The distance must be finite and nonzero");
    const std::optional<Frame> wp = readWorkPlane(prop);
    if (!wp && t.faces.empty()) QN_THROW("Internal_geometry_error", "No extrusion direction");
    Sweep s;
    s.frame = wp.value_or(Frame());
    if (!wp) s.frame.n = firstFaceNormal(t);
    s.vector = s.frame.n * distance;
    if (!finite(s.vector) || !(s.vector.norm() > 0)) badOption("distance", "The distance must be finite and nonzero");
    checkNotFlat(t, s.vector);
    s.layers = std::move(layers);
    return s;
}

// Points of every vertex and along every edge.
std::vector<DVec3> samplePoints(const Part3Table& t) {
    std::vector<DVec3> out;
    for (const Part3Table::Vertex& v : t.vertices) out.push_back(v.point);
    for (const Part3Table::Edge& e : t.edges) {
        if (!e.curve) {
            out.insert(out.end(), e.points.begin(), e.points.end());
            continue;
        }
        constexpr int n = 16;
        for (int k = 0; k <= n; ++k) {
            DVec3 p;
            e.curve->curveEval0(e.t0 + (e.t1 - e.t0) * k / n, p);
            out.push_back(p);
        }
    }
    return out;
}

// Points strictly on both sides of the axis: a radial direction against the longest one.
void checkAxisSide(const Part3Table& t, const DVec3& point, const DVec3& axis, double tol) {
    const std::vector<DVec3> points = samplePoints(t);
    std::vector<DVec3> radial;
    radial.reserve(points.size());
    DVec3 far(0, 0, 0);
    for (const DVec3& p : points) {
        const DVec3 w = (p - point) - axis * qnvec::dot(p - point, axis);
        radial.push_back(w);
        if (w.norm2() > far.norm2()) far = w;
    }
    if (!(far.norm() > tol)) return;
    const DVec3 ref = far * (1.0 / far.norm());
    for (const DVec3& w : radial)
        if (qnvec::dot(w, ref) < -tol)
            QN_THROW("Internal_geometry_error", "Option", "revaxis", "Revolution axis crosses the part");
}

Sweep readRevolution(const Part3Table& t, const qnbase::Prop& in, double tol, bool screw) {
    if (!in.got("revaxis")) badOption("revaxis", "No revolution axis");
    const qnbase::Array2DDoublePtr a = in.getArray2DDouble("revaxis");
    if (!a || a->extent(1) != 2 || (a->extent(0) != 3 && a->extent(0) != 2))
        badOption("revaxis", "The axis must be 3 x 2, or 2 x 2 in the work plane");
    Sweep s;
    s.revolution = true;
    if (a->extent(0) == 3) {
        s.point = column(*a, 0, 3);
        s.axis = column(*a, 1, 3);
    } else {
        const Frame f = readWorkPlane(in).value_or(Frame());
        s.point = f.origin + f.e1 * (*a)(0, 0) + f.e2 * (*a)(1, 0);
        s.axis = f.e1 * (*a)(0, 1) + f.e2 * (*a)(1, 1);
    }
    const double len = s.axis.norm();
    if (!finite(s.point) || !std::isfinite(len) || !(len > 0)) badOption("revaxis", "The axis needs a finite direction");
    s.axis *= 1.0 / len;
    checkAxisSide(t, s.point, s.axis, tol);
    if (in.got("angles")) {
        const qnbase::VecDouble angles = in.getVectorDouble("angles");
        if (angles.empty() || angles.size() > 2) badOption("angles", "One or two angles expected");
        s.start = angles.size() == 2 ? angles[0] : 0.0;
        const double end = angles.back();
        s.span = end - s.start;
        if (!std::isfinite(s.start) || !std::isfinite(s.span) || !(s.span > 0))
            badOption("angles", screw ? "The span must be positive and finite" : "The span must lie in (0, 2 pi]");
        if (!screw && s.span > c_twoPi * (1 + 1e-12)) badOption("angles", "The span must lie in (0, 2 pi]");
        if (!screw && s.span >= c_twoPi * (1 - 1e-12)) s.span = c_twoPi;
    }
    return s;
}

double scaleOf(const Tavrel3Part& part) {
    const std::shared_ptr<qngeom::Box> b = part.getCoordBox(GeomMesh::BOX0);
    const double s = b && !b->isEmpty() ? b->getScale() : 0.0;
    return s > 0 && std::isfinite(s) ? s : 1.0;
}

// The motion of the profile to its bottom (top) copy.
gp_Trsf motion(const Sweep& s, bool top) {
    gp_Trsf t;
    if (!s.revolution) {
        if (top) t.SetTranslation(vec(s.vector));
        return t;
    }
    const double angle = s.start + (top ? s.span : 0.0);
    if (angle != 0.0) t.SetRotation(gp_Ax1(pnt(s.point), gp_Dir(vec(s.axis))), angle);
    return t;
}

// A point on an edge and its direction from start to end there: the middle of its interval, or
// of its middle polyline segment.
void edgeDirection(const Part3Table::Edge& e, DVec3& p, DVec3& d) {
    if (e.curve) {
        e.curve->curveEval1((e.t0 + e.t1) / 2, p, d);
        d *= static_cast<double>(e.sense);
        return;
    }
    const std::size_t k = (e.points.size() - 2) / 2;
    p = (e.points[k] + e.points[k + 1]) * 0.5;
    d = e.points[k + 1] - e.points[k];
}

// The direction from start to end of an edge at the point of it nearest q.
DVec3 edgeDirectionNear(const Part3Table::Edge& e, const DVec3& q, double tol) {
    if (e.curve) {
        double t = 0.0, dist = 0.0;
        e.curve->curveProject(q, t, dist, tol, std::numeric_limits<double>::infinity(), false, false);
        DVec3 p, d;
        e.curve->curveEval1(t, p, d);
        return d * static_cast<double>(e.sense);
    }
    std::size_t best = 0;
    double bestDist = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k + 1 < e.points.size(); ++k) {
        const double dist = ((e.points[k] + e.points[k + 1]) * 0.5 - q).norm();
        if (dist < bestDist) bestDist = dist, best = k;
    }
    return e.points[best + 1] - e.points[best];
}

// The up normal of a face at the point of its surface nearest q.
DVec3 faceNormalNear(const Part3Table::Face& f, const DVec3& q, double tol) {
    qnvec::DVec2 uv;
    double dist = 0.0;
    f.surface->surfProject(q, uv, dist, tol, std::numeric_limits<double>::infinity(), false, false);
    DVec3 p, su, sv;
    f.surface->surfEval1(uv, p, su, sv);
    return qnvec::cross(su, sv) * static_cast<double>(f.sense);
}

// The profile of a table's shape: its solids' faces in place of the solids, the free entities.
TopoDS_Compound profileOf(const occt::TableShape& in) {
    TopoDS_Compound out;
    BRep_Builder b;
    b.MakeCompound(out);
    TopTools_MapOfShape added;
    for (TopoDS_Iterator it(in.shape); it.More(); it.Next()) {
        if (it.Value().ShapeType() != TopAbs_SOLID) {
            b.Add(out, it.Value());
            continue;
        }
        for (TopExp_Explorer f(it.Value(), TopAbs_FACE); f.More(); f.Next())
            if (added.Add(f.Current())) b.Add(out, f.Current());
    }
    return out;
}

int sweptType(const Part3Table& t) {
    if (!t.faces.empty()) return 3;
    if (!t.edges.empty()) return 2;
    return 1;
}

// The history of a sweep: every input vertex, edge and face to the copies of its shape
// (copyOf[k], placed by maps[k]) that the result holds, once each, signs from the mapped edge
// directions and face normals (the cross product of the mapped derivatives, which maps normals
// by the cofactor matrix) against the result's at the mapped points. shapes are the result's
// sub-shapes behind its table rows; history is sized for the input.
void sweptHistory(const Part3Table& table, const occt::TableShape& in, const Part3Table& result,
                  const std::array<std::vector<TopoDS_Shape>, 3>& shapes, const std::vector<CopyOf>& copyOf,
                  const std::vector<gp_GTrsf>& maps, double scale, occt::EntityHistory& history) {
    TopTools_DataMapOfShapeInteger index[3];
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t k = 0; k < shapes[d].size(); ++k) index[d].Bind(shapes[d][k], static_cast<int>(k));
    const auto at = [](const gp_GTrsf& g, const DVec3& p) {
        gp_XYZ x(p.x, p.y, p.z);
        g.Transforms(x);
        return ours(x);
    };
    const auto along = [](const gp_GTrsf& g, const DVec3& v) { return ours(g.VectorialPart() * gp_XYZ(v.x, v.y, v.z)); };
    const auto copies = [&](std::size_t d, const TopoDS_Shape& x) {
        std::vector<std::pair<int, std::size_t>> found;
        for (std::size_t k = 0; k < copyOf.size(); ++k) {
            const TopoDS_Shape c = copyOf[k](x);
            if (c.IsNull() || !index[d].IsBound(c)) continue;
            const int r = index[d].Find(c);
            if (std::none_of(found.begin(), found.end(), [&](const auto& f) { return f.first == r; }))
                found.emplace_back(r, k);
        }
        return found;
    };
    const double tol = 1e-3 * table.gtol * scale;
    for (std::size_t v = 0; v < in.vertices.size(); ++v)
        for (const auto& [r, k] : copies(0, in.vertices[v])) history[0][v].emplace_back(r, 1);
    for (std::size_t e = 0; e < in.edges.size(); ++e) {
        DVec3 p, d;
        edgeDirection(table.edges[e], p, d);
        for (const auto& [r, k] : copies(1, in.edges[e])) {
            const DVec3 there = edgeDirectionNear(result.edges[static_cast<std::size_t>(r)], at(maps[k], p), tol);
            history[1][e].emplace_back(r, qnvec::dot(along(maps[k], d), there) < 0 ? -1 : 1);
        }
    }
    for (std::size_t f = 0; f < in.faces.size(); ++f) {
        const Part3Table::Face& row = table.faces[f];
        DVec3 p, su, sv;
        row.surface->surfEval1(qnvec::DVec2((row.parBox[0] + row.parBox[1]) / 2, (row.parBox[2] + row.parBox[3]) / 2), p,
                               su, sv);
        for (const auto& [r, k] : copies(2, in.faces[f])) {
            const DVec3 mapped = qnvec::cross(along(maps[k], su), along(maps[k], sv)) * static_cast<double>(row.sense);
            const DVec3 there = faceNormalNear(result.faces[static_cast<std::size_t>(r)], at(maps[k], p), tol);
            history[2][f].emplace_back(r, qnvec::dot(mapped, there) < 0 ? -1 : 1);
        }
    }
}

// A sweep's result before any work: a history sized for the table's entities and domains, with
// no images yet.
SweepResult unswept(const Part3Table& table) {
    SweepResult out;
    out.history[0].resize(table.vertices.size());
    out.history[1].resize(table.edges.size());
    out.history[2].resize(table.faces.size());
    out.history[3].resize(static_cast<std::size_t>(table.numDomains));
    return out;
}

Swept sweptFrom(const Tavrel3Part& part, SweepResult r, bool composeBefore) {
    Swept out;
    out.history =
        std::make_shared<AssocHistory>(occt::historyAssoc(r.history, part.table(), occt::tableCounts(r.table)));
    const std::shared_ptr<AssocHistory> before = part.getAssocHistory();
    if (composeBefore && before && before->getNParents() == 1) out.history->preCompose(*before);
    out.table = std::move(r.table);
    return out;
}

}  // namespace sweep

namespace {

using namespace sweep;

SweepResult runSweep(const Part3Table& table, const Sweep& s, double scale) {
    SweepResult out = unswept(table);
    if (table.vertices.empty() && table.edges.empty() && table.faces.empty()) {
        out.table = table;
        return out;
    }
    const occt::TableShape in = occt::tableToShape(table, scale);
    TopoDS_Shape profile = profileOf(in);
    // A revolution from another angle than 0 starts from the profile turned there.
    std::optional<BRepBuilderAPI_Transform> start;
    const gp_Trsf bottom = motion(s, false), top = motion(s, true);
    if (s.revolution && s.start != 0.0) {
        start.emplace(profile, bottom, true);
        profile = start->Shape();
    }
    const auto atStart = [&](const TopoDS_Shape& x) { return start ? start->ModifiedShape(x) : x; };
    std::optional<BRepPrimAPI_MakePrism> prism;
    std::optional<BRepPrimAPI_MakeRevol> revol;
    TopoDS_Shape result;
    if (!s.revolution) {
        prism.emplace(profile, vec(s.vector), false, true);
        if (!prism->IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Extrusion failed");
        result = prism->Shape();
    } else {
        const gp_Ax1 axis(pnt(s.point), gp_Dir(vec(s.axis)));
        if (s.fullTurn()) revol.emplace(profile, axis, false);
        else revol.emplace(profile, axis, s.span, false);
        if (!revol->IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Revolution failed");
        result = revol->Shape();
    }
    if (!BRepCheck_Analyzer(result).IsValid())
        QN_THROW("Internal_error_geometry_decomposition", "The swept shape is not valid");
    const auto first = [&](const TopoDS_Shape& x) {
        return prism ? prism->FirstShape(atStart(x)) : revol->FirstShape(atStart(x));
    };
    const auto last = [&](const TopoDS_Shape& x) {
        return prism ? prism->LastShape(atStart(x)) : revol->LastShape(atStart(x));
    };
    std::vector<occt::ShapeInput> inputs{{&table, &in, nullptr}};
    // Turned first: the bottom copies keep the input's numbers.
    if (start) inputs.front().images = [&](const TopoDS_Shape& x) { return std::vector<TopoDS_Shape>{atStart(x)}; };
    std::array<std::vector<TopoDS_Shape>, 3> shapes;
    out.table = occt::shapeToTable(result, inputs, sweptType(table), table.gtol, scale, nullptr, nullptr, &shapes);

    const std::vector<CopyOf> copyOf{first, last};
    sweptHistory(table, in, out.table, shapes, copyOf, {gp_GTrsf(bottom), gp_GTrsf(top)}, scale, out.history);
    return out;
}

// The section's state at the end of a layer as an affine map: scaled along the work plane's axes
// and turned about its normal, both about its origin, then moved along the normal.
gp_GTrsf layerMap(const Frame& f, const Layer& l) {
    const double c = std::cos(l.twist), s = std::sin(l.twist);
    // Columns e1, e2, n in world coordinates, and the map in the frame: turn after scale.
    const DVec3 cols[3] = {f.e1, f.e2, f.n};
    const double local[3][3] = {{c * l.sx, -s * l.sy, 0}, {s * l.sx, c * l.sy, 0}, {0, 0, 1}};
    gp_Mat m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // (F L F^T)(i, j) with F = [e1 e2 n].
            double v = 0.0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    const double fa[3] = {cols[a].x, cols[a].y, cols[a].z}, fb[3] = {cols[b].x, cols[b].y, cols[b].z};
                    v += fa[i] * local[a][b] * fb[j];
                }
            m.SetValue(i + 1, j + 1, v);
        }
    const gp_XYZ o(f.origin.x, f.origin.y, f.origin.z);
    gp_GTrsf g;
    g.SetVectorialPart(m);
    g.SetTranslationPart(o - m * o + gp_XYZ(f.n.x, f.n.y, f.n.z) * l.distance);
    return g;
}

// The same map as a similarity where the scales are equal.
gp_Trsf layerSimilarity(const Frame& f, const Layer& l) {
    gp_Trsf scale, turn, move;
    if (l.sx != 1.0) scale.SetScale(pnt(f.origin), l.sx);
    if (l.twist != 0.0) turn.SetRotation(gp_Ax1(pnt(f.origin), gp_Dir(vec(f.n))), l.twist);
    move.SetTranslation(vec(f.n * l.distance));
    return move * turn * scale;
}

bool sameShape(const Layer& a, const Layer& b) { return a.sx == b.sx && a.sy == b.sy && a.twist == b.twist; }

// An extrusion in layers: the sections at the ends of the layers copies of the profile, joined by
// prisms where a layer only moves its section, by ruled faces (BRepOffsetAPI_ThruSections per wire)
// otherwise. Each face of the profile gives one solid per layer, bounded by its sections; each free
// edge a band of one face per layer, each free vertex a chain of segments.
SweepResult runLayers(const Part3Table& table, const Sweep& s, double scale) {
    SweepResult out = unswept(table);
    if (table.vertices.empty() && table.edges.empty() && table.faces.empty()) {
        out.table = table;
        return out;
    }
    const occt::TableShape in = occt::tableToShape(table, scale);
    const TopoDS_Shape profile = profileOf(in);
    const std::size_t n = s.layers.size();
    std::vector<Layer> states{Layer()};
    states.insert(states.end(), s.layers.begin(), s.layers.end());

    // Faces of the profile, free edges and free vertices.
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces, vertexEdges;
    TopExp::MapShapesAndAncestors(profile, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    TopExp::MapShapesAndAncestors(profile, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
    std::vector<TopoDS_Face> faces;
    {
        TopTools_MapOfShape seen;
        for (TopExp_Explorer f(profile, TopAbs_FACE); f.More(); f.Next())
            if (seen.Add(f.Current())) faces.push_back(TopoDS::Face(f.Current()));
    }
    std::vector<TopoDS_Edge> freeEdges;
    std::vector<TopoDS_Vertex> freeVertices;
    for (int k = 1; k <= edgeFaces.Extent(); ++k)
        if (edgeFaces(k).IsEmpty()) freeEdges.push_back(TopoDS::Edge(edgeFaces.FindKey(k)));
    for (int k = 1; k <= vertexEdges.Extent(); ++k)
        if (vertexEdges(k).IsEmpty()) freeVertices.push_back(TopoDS::Vertex(vertexEdges.FindKey(k)));

    bool ruled = false;
    for (std::size_t k = 1; k <= n; ++k) ruled = ruled || !sameShape(states[k - 1], states[k]);
    const char* shaping = std::any_of(s.layers.begin(), s.layers.end(), [](const Layer& l) { return l.sx != 1.0 || l.sy != 1.0; })
                              ? "scale"
                              : "twist";
    if (ruled) {
        // Ruled faces are made per wire: an edge between two faces would get one side face per
        // face, free edges branching at a vertex one segment per chain.
        for (int k = 1; k <= edgeFaces.Extent(); ++k)
            if (edgeFaces(k).Extent() > 1)
                unsupportedOption(shaping,
                                  "A scaled or twisted extrusion of faces sharing an edge is not offered");
        for (int k = 1; k <= vertexEdges.Extent(); ++k) {
            TopTools_MapOfShape free;
            for (TopTools_ListIteratorOfListOfShape it(vertexEdges(k)); it.More(); it.Next())
                if (edgeFaces.FindFromKey(it.Value()).IsEmpty()) free.Add(it.Value());
            if (free.Extent() > 2)
                unsupportedOption(shaping, "A scaled or twisted extrusion of free edges branching at a vertex is not offered");
        }
    }
    // The free edges in chains, each in the order of a walk along it: from an end where it has
    // one, each edge from the vertex the last one ended at.
    std::vector<std::vector<TopoDS_Edge>> chains;
    {
        TopTools_MapOfShape done;
        const auto freeAt = [&](const TopoDS_Vertex& v) {
            std::vector<TopoDS_Edge> out;
            for (TopTools_ListIteratorOfListOfShape it(vertexEdges.FindFromKey(v)); it.More(); it.Next())
                if (edgeFaces.FindFromKey(it.Value()).IsEmpty() &&
                    std::none_of(out.begin(), out.end(), [&](const TopoDS_Edge& e) { return e.IsSame(it.Value()); }))
                    out.push_back(TopoDS::Edge(it.Value()));
            return out;
        };
        const auto walk = [&](TopoDS_Edge e, TopoDS_Vertex from) {
            std::vector<TopoDS_Edge> chain;
            while (!e.IsNull() && done.Add(e)) {
                chain.push_back(e);
                TopoDS_Vertex v1, v2;
                TopExp::Vertices(e, v1, v2);
                const TopoDS_Vertex next = v1.IsSame(from) ? v2 : v1;
                TopoDS_Edge following;
                if (!next.IsNull())
                    for (const TopoDS_Edge& f : freeAt(next))
                        if (!done.Contains(f)) following = f;
                e = following;
                from = next;
            }
            return chain;
        };
        // Open chains from their ends first, then the closed ones.
        for (int pass = 0; pass < 2; ++pass)
            for (const TopoDS_Edge& e : freeEdges) {
                if (done.Contains(e)) continue;
                TopoDS_Vertex v1, v2;
                TopExp::Vertices(e, v1, v2);
                const bool end = v1.IsNull() || freeAt(v1).size() == 1;
                if (pass == 0 && !end) continue;
                chains.push_back(walk(e, v1));
            }
    }

    // copy[k](x): the copy of the profile's sub-shape x at the end of layer k (the profile itself at 0).
    std::vector<std::function<TopoDS_Shape(const TopoDS_Shape&)>> copy(n + 1);
    copy[0] = [](const TopoDS_Shape& x) { return x; };
    std::vector<std::unique_ptr<BRepPrimAPI_MakePrism>> prisms;
    std::vector<std::unique_ptr<BRepBuilderAPI_Transform>> similar;
    std::vector<std::unique_ptr<BRepBuilderAPI_GTransform>> affine;
    std::vector<std::unique_ptr<BRepOffsetAPI_ThruSections>> lofts;
    BRep_Builder b;
    TopoDS_Compound result;
    b.MakeCompound(result);
    TopoDS_Shape section = profile;
    const auto ruledBetween = [&](const TopoDS_Wire& w0, const TopoDS_Wire& w1) {
        lofts.push_back(std::make_unique<BRepOffsetAPI_ThruSections>(false, true));
        BRepOffsetAPI_ThruSections& t = *lofts.back();
        t.CheckCompatibility(false);
        t.AddWire(w0);
        t.AddWire(w1);
        t.Build();
        if (!t.IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Ruled layer failed (BRepOffsetAPI_ThruSections)");
        return t.Shape();
    };
    for (std::size_t k = 1; k <= n; ++k) {
        const auto& before = copy[k - 1];
        if (sameShape(states[k - 1], states[k])) {
            const DVec3 v = s.frame.n * (states[k].distance - states[k - 1].distance);
            prisms.push_back(std::make_unique<BRepPrimAPI_MakePrism>(section, vec(v), false, true));
            BRepPrimAPI_MakePrism& p = *prisms.back();
            if (!p.IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Extrusion failed (BRepPrimAPI_MakePrism)");
            for (TopoDS_Iterator it(p.Shape()); it.More(); it.Next()) b.Add(result, it.Value());
            copy[k] = [&p, before](const TopoDS_Shape& x) { return p.LastShape(before(x)); };
            section = p.LastShape();
            continue;
        }
        const Layer& l = states[k];
        if (l.sx == l.sy) {
            similar.push_back(std::make_unique<BRepBuilderAPI_Transform>(profile, layerSimilarity(s.frame, l), true));
            BRepBuilderAPI_Transform& t = *similar.back();
            if (!t.IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Section failed (BRepBuilderAPI_Transform)");
            copy[k] = [&t](const TopoDS_Shape& x) { return t.ModifiedShape(x); };
            section = t.Shape();
        } else {
            affine.push_back(std::make_unique<BRepBuilderAPI_GTransform>(profile, layerMap(s.frame, l), true));
            BRepBuilderAPI_GTransform& t = *affine.back();
            if (!t.IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Section failed (BRepBuilderAPI_GTransform)");
            copy[k] = [&t](const TopoDS_Shape& x) {
                const TopTools_ListOfShape& m = t.Modified(x);
                return m.IsEmpty() ? x : m.First();
            };
            section = t.Shape();
        }
        const auto& after = copy[k];
        for (const TopoDS_Face& f : faces) {
            TopoDS_Shell shell;
            b.MakeShell(shell);
            b.Add(shell, before(f));
            b.Add(shell, after(f));
            for (TopExp_Explorer w(f, TopAbs_WIRE); w.More(); w.Next())
                for (TopExp_Explorer side(ruledBetween(TopoDS::Wire(before(w.Current())), TopoDS::Wire(after(w.Current()))),
                                          TopAbs_FACE);
                     side.More(); side.Next())
                    b.Add(shell, side.Current());
            ShapeFix_Shell fix(shell);
            fix.FixFaceOrientation(shell);
            TopoDS_Solid solid;
            b.MakeSolid(solid);
            b.Add(solid, fix.Shell());
            BRepLib::OrientClosedSolid(solid);
            b.Add(result, solid);
        }
        for (const std::vector<TopoDS_Edge>& chain : chains) {
            BRepBuilderAPI_MakeWire w0, w1;
            for (const TopoDS_Edge& e : chain) {
                w0.Add(TopoDS::Edge(before(e)));
                w1.Add(TopoDS::Edge(after(e)));
            }
            if (!w0.IsDone() || !w1.IsDone())
                QN_THROW("Internal_error_geometry_decomposition", "Chain failed (BRepBuilderAPI_MakeWire)");
            for (TopExp_Explorer side(ruledBetween(w0.Wire(), w1.Wire()), TopAbs_FACE); side.More(); side.Next())
                b.Add(result, side.Current());
        }
        for (const TopoDS_Vertex& v : freeVertices) {
            BRepBuilderAPI_MakeEdge segment(TopoDS::Vertex(before(v)), TopoDS::Vertex(after(v)));
            if (!segment.IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Segment failed (BRepBuilderAPI_MakeEdge)");
            b.Add(result, segment.Edge());
        }
    }
    if (!BRepCheck_Analyzer(result).IsValid())
        QN_THROW("Internal_error_geometry_decomposition", "The swept shape is not valid");
    std::vector<occt::ShapeInput> inputs{{&table, &in, nullptr}};
    std::array<std::vector<TopoDS_Shape>, 3> shapes;
    out.table = occt::shapeToTable(result, inputs, sweptType(table), table.gtol, scale, nullptr, nullptr, &shapes);

    std::vector<gp_GTrsf> maps;
    for (const Layer& l : states) maps.push_back(layerMap(s.frame, l));
    sweptHistory(table, in, out.table, shapes, copy, maps, scale, out.history);
    return out;
}

Swept sweepPart(const Tavrel3Part& part, const Sweep& s, double scale) {
    SweepResult r = occt::guarded(QN_HERE, "Internal_error_geometry_decomposition",
                                  [&] { return s.layered() ? runLayers(part.table(), s, scale) : runSweep(part.table(), s, scale); });
    return sweptFrom(part, std::move(r), true);
}

Tavrel3Part& tablePart(const std::shared_ptr<Geom3>& geom) {
    auto* part = dynamic_cast<Tavrel3Part*>(geom.get());
    if (!part) QN_THROW("Internal_geometry_error", "Tavrel3Part object expected");
    return *part;
}

std::shared_ptr<Geom3> newPart(Swept&& swept) {
    auto part = std::make_shared<Tavrel3Part>(std::move(swept.table));
    part->setAssocHistory(swept.history);
    return part;
}

}  // namespace

int Tavrel3Part::extrude(qnbase::Prop& prop, bool) {
    const Sweep s = readExtrusion(table_, prop);
    Swept swept = sweepPart(*this, s, scaleOf(*this));
    replaceTable(std::move(swept.table));
    setAssocHistory(swept.history);
    return 0;
}

void Tavrel3Part::revolve(qnbase::Prop& in, qnbase::Prop&, bool) {
    const double scale = scaleOf(*this);
    const Sweep s = readRevolution(table_, in, table_.gtol * scale);
    Swept swept = sweepPart(*this, s, scale);
    replaceTable(std::move(swept.table));
    setAssocHistory(swept.history);
}

int extrude(std::shared_ptr<Geom3>& geom, qnbase::Prop& opts, bool) {
    const Tavrel3Part& part = tablePart(geom);
    const Sweep s = readExtrusion(part.table(), opts);
    geom = newPart(sweepPart(part, s, scaleOf(part)));
    return 0;
}

void revolve(std::shared_ptr<Geom3>& geom, qnbase::Prop& in, qnbase::Prop&, bool) {
    const Tavrel3Part& part = tablePart(geom);
    const double scale = scaleOf(part);
    const Sweep s = readRevolution(part.table(), in, part.table().gtol * scale);
    geom = newPart(sweepPart(part, s, scale));
}

}  // namespace qntavrel
