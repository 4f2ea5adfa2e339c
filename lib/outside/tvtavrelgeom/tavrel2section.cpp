// Tavrel2Part::fillCrossSection: the 2-D part of the planar faces of a 3-D part, in the
// coordinates of a work plane.
#include "tavrel2part.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfReal.hxx>

#include "array.h"
#include "exception.h"
#include "occtguard.h"
#include "prop.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tavrelocctmanifolds.h"

namespace qntavrel {

namespace {

using qnvec::DVec2;
using qnvec::DVec3;

// The orthonormal frame of a work plane: origin, first axis u, second axis v and normal u x v.
struct PlaneFrame {
    DVec3 origin, u, v, n;

    DVec2 point(const DVec3& p) const {
        const DVec3 d = p - origin;
        return {d * u, d * v};
    }
    DVec2 direction(const DVec3& d) const { return {d * u, d * v}; }
};

// The frame of "wrkpln" (the xy-plane without it), as Geom3Part reads and interprets it.
PlaneFrame workPlaneFrame(qnbase::Prop& prop, double tol) {
    if (prop.got("wrkpln")) prop.check("wrkpln", false);
    Array<double, 2> wp, rotation;
    Geom3Part::getWorkPlane(prop, wp);
    PlaneFrame f;
    Geom3Part::interpretWorkPlane(wp, rotation, f.origin, tol);
    f.u = DVec3(rotation(0, 0), rotation(1, 0), rotation(2, 0));
    f.v = DVec3(rotation(0, 1), rotation(1, 1), rotation(2, 1));
    f.n = DVec3(rotation(0, 2), rotation(1, 2), rotation(2, 2));
    return f;
}

[[noreturn]] void unsupportedEdge(std::size_t edge, const char* why) {
    QN_THROW("Unsupported_operation_on_this_type_of_object", "Edge", static_cast<int>(edge), why);
}

// The B-spline in the plane of a 3-D B-spline (which, lying in the plane, has its controls there).
std::shared_ptr<GeomCurve2> planeBSpline(const IBSplineCurve& s, const PlaneFrame& f, std::size_t edge) {
    if (s.getDegree() < 1 || s.getDegree() > 3) unsupportedEdge(edge, "B-spline of a degree above 3");
    qnvec::Vector<DVec2> ctrl;
    qnvec::Vector<double> weights;
    for (int j = 0; j < s.getNumCtrlPoints(); ++j) {
        ctrl.push_back(f.point(DVec3(s.getCtrlCoord(j, 0), s.getCtrlCoord(j, 1), s.getCtrlCoord(j, 2))));
        if (s.isRational()) weights.push_back(s.getWeight(j));
    }
    return std::make_shared<TavrelBSplineCurve2>(s.getDegree(), s.getKnots(), ctrl, weights);
}

// The exact B-spline form of an Open CASCADE curve, clamped over its range at the same
// parameters; the edge's interval [t0, t1] must lie within that range.
std::shared_ptr<GeomCurve2> planeOcctCurve(const TavrelOcctCurve3& c, const PlaneFrame& f, std::size_t edge,
                                           double t0, double t1) {
    return occt::guarded(QN_HERE, "Internal_geometry_error", [&]() -> std::shared_ptr<GeomCurve2> {
        Handle(Geom_BSplineCurve) form = c.splineForm();
        if (form.IsNull()) unsupportedEdge(edge, "Curve without B-spline form");
        form = Handle(Geom_BSplineCurve)::DownCast(form->Copy());
        if (form->IsPeriodic()) form->SetNotPeriodic();
        const int degree = form->Degree();
        if (degree < 1 || degree > 3) unsupportedEdge(edge, "B-spline of a degree above 3");
        const double eps = 1e-9 * (1.0 + std::abs(form->FirstParameter()) + std::abs(form->LastParameter()));
        if (t0 < form->FirstParameter() - eps || t1 > form->LastParameter() + eps)
            unsupportedEdge(edge, "Interval outside the curve's B-spline form");
        // Open CASCADE's non-periodic form need not end in full knots; the segment over its
        // whole range does, at the same parameters.
        form->Segment(form->FirstParameter(), form->LastParameter());
        TColStd_Array1OfReal flat(1, form->NbPoles() + degree + 1);
        form->KnotSequence(flat);
        qnvec::Vector<double> knots;
        for (int i = flat.Lower(); i <= flat.Upper(); ++i) knots.push_back(flat(i));
        qnvec::Vector<DVec2> ctrl;
        qnvec::Vector<double> weights;
        for (int i = 1; i <= form->NbPoles(); ++i) {
            const gp_Pnt& p = form->Pole(i);
            ctrl.push_back(f.point(DVec3(p.X(), p.Y(), p.Z())));
            if (form->IsRational()) weights.push_back(form->Weight(i));
        }
        return std::make_shared<TavrelBSplineCurve2>(degree, knots, ctrl, weights);
    });
}

// The conic a x^2 + b xy + c y^2 + d x + e y + f = 0 through five points: the null vector of
// their 5 x 6 system by elimination with partial pivoting; false when the points fix none.
bool conicThrough(const DVec2 (&q)[5], double (&coef)[6]) {
    double m[5][6];
    for (int i = 0; i < 5; ++i) {
        const double x = q[i].x, y = q[i].y;
        const double row[6] = {x * x, x * y, y * y, x, y, 1.0};
        std::copy(row, row + 6, m[i]);
    }
    int pivotCol[5];
    int free = -1;
    int r = 0;
    for (int col = 0; col < 6 && r < 5; ++col) {
        int best = r;
        for (int i = r + 1; i < 5; ++i)
            if (std::abs(m[i][col]) > std::abs(m[best][col])) best = i;
        if (!(std::abs(m[best][col]) > 1e-12)) {
            if (free >= 0) return false;
            free = col;
            continue;
        }
        std::swap(m[r], m[best]);
        for (int i = 0; i < 5; ++i) {
            if (i == r) continue;
            const double factor = m[i][col] / m[r][col];
            for (int j = 0; j < 6; ++j) m[i][j] -= factor * m[r][j];
        }
        pivotCol[r++] = col;
    }
    if (r < 5) return false;
    if (free < 0) free = 5;
    for (double& c : coef) c = 0.0;
    coef[free] = 1.0;
    for (int i = 0; i < 5; ++i) coef[pivotCol[i]] = -m[i][free] / m[i][pivotCol[i]];
    return true;
}

// The angle t of p on the ellipse centre + cos t u + sin t v (u, v not parallel).
double angleOn(const DVec2& centre, const DVec2& u, const DVec2& v, const DVec2& p) {
    const DVec2 d = p - centre;
    const double uv = qnvec::cross(u, v);
    return std::atan2(qnvec::cross(u, d) / uv, qnvec::cross(d, v) / uv);
}

// An Open CASCADE curve of the edge that is an ellipse in the plane (a rational quadratic spline
// form whose points lie on one ellipse within tol): row gets the TavrelEllipse2 over the angle,
// which starts at 0 at the curve's t0 and grows with the curve's parameter, and that interval.
// False where the curve is no such ellipse.
bool planeEllipse(const TavrelOcctCurve3& c, const Part3Table::Edge& e, const PlaneFrame& f, double tol,
                  Part2Table::Edge& row) {
    const Handle(Geom_BSplineCurve)& form = c.splineForm();
    if (form.IsNull() || !form->IsRational() || form->Degree() != 2) return false;
    constexpr int n = 24;
    DVec2 q[n + 1];
    for (int k = 0; k <= n; ++k) {
        DVec3 p;
        c.evaluate(e.t0 + (e.t1 - e.t0) * k / n, 0, &p, nullptr, nullptr, nullptr);
        q[k] = f.point(p);
    }
    // The fit in coordinates about the points' mean, scaled to their extent.
    DVec2 mean(0, 0);
    for (const DVec2& p : q) mean = mean + p * (1.0 / (n + 1));
    double extent = 0.0;
    for (const DVec2& p : q) extent = std::max(extent, (p - mean).norm());
    if (!(extent > 0)) return false;
    const DVec2 five[5] = {(q[1] - mean) * (1 / extent), (q[6] - mean) * (1 / extent),
                           (q[11] - mean) * (1 / extent), (q[16] - mean) * (1 / extent),
                           (q[21] - mean) * (1 / extent)};
    double k[6];
    if (!conicThrough(five, k)) return false;
    const double A = k[0], B = 0.5 * k[1], C = k[2];
    const double det = A * C - B * B;
    if (!(det > 0)) return false;
    const DVec2 centre((-k[3] * C + k[4] * B) / (2 * det), (-k[4] * A + k[3] * B) / (2 * det));
    const double level = -(A * centre.x * centre.x + 2 * B * centre.x * centre.y + C * centre.y * centre.y +
                           k[3] * centre.x + k[4] * centre.y + k[5]);
    const double mid = 0.5 * (A + C), half = std::hypot(0.5 * (A - C), B);
    const double l1 = mid + half, l2 = mid - half;
    if (!(level / l1 > 0) || !(level / l2 > 0)) return false;
    DVec2 e1 = std::abs(B) > 1e-14 * (std::abs(A) + std::abs(C)) ? DVec2(B, l1 - A)
                                                                 : (A >= C ? DVec2(1, 0) : DVec2(0, 1));
    e1.normalize();
    const DVec2 e2(-e1.y, e1.x);
    const DVec2 at = mean + centre * extent;
    DVec2 u = e1 * (extent * std::sqrt(level / l1)), v = e2 * (extent * std::sqrt(level / l2));
    // The angle grows with the curve's parameter.
    const auto wrap = [](double a) { return a - 2 * M_PI * std::floor((a + M_PI) / (2 * M_PI)); };
    if (wrap(angleOn(at, u, v, q[1]) - angleOn(at, u, v, q[0])) < 0) v = v * -1.0;
    // Rotated to start at q[0]: the same ellipse, at angle 0 there.
    const double start = angleOn(at, u, v, q[0]);
    const DVec2 u0 = u * std::cos(start) + v * std::sin(start),
                v0 = v * std::cos(start) - u * std::sin(start);
    double span = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double step = wrap(angleOn(at, u0, v0, q[i]) - angleOn(at, u0, v0, q[i - 1]));
        if (!(step > 0)) return false;
        span += step;
        const DVec2 back = at + u0 * std::cos(span) + v0 * std::sin(span);
        if (!((back - q[i]).norm() <= tol)) return false;
    }
    const bool full = e.start == e.end && std::abs(span - 2 * M_PI) <= 1e-9;
    if (!full && !(span < 2 * M_PI)) return false;
    row.curve = full ? std::make_shared<TavrelEllipse2>(at, u0, v0)
                     : std::make_shared<TavrelEllipse2>(at, u0, v0, 0.0, span);
    row.t0 = 0.0;
    row.t1 = full ? 2 * M_PI : span;
    return true;
}

// The curve of a 3-D edge in the plane, over the same parameters.
std::shared_ptr<GeomCurve2> planeCurve(const Part3Table::Edge& e, const PlaneFrame& f, std::size_t edge) {
    if (!e.curve) unsupportedEdge(edge, "Edge without curve");
    qnvec::Vector<double> n;
    if (const auto* line = dynamic_cast<const TavrelLine3*>(e.curve.get())) {
        line->getDefiningNumbers(n);
        return std::make_shared<TavrelLine2>(f.point(DVec3(n[0], n[1], n[2])),
                                             f.direction(DVec3(n[3], n[4], n[5])), n[6], n[7]);
    }
    if (const auto* circle = dynamic_cast<const TavrelCircle3*>(e.curve.get())) {
        // Center, e1, e2, radius, t0, t1, full.
        circle->getDefiningNumbers(n);
        const DVec2 c = f.point(DVec3(n[0], n[1], n[2]));
        const DVec2 e1 = f.direction(DVec3(n[3], n[4], n[5])), e2 = f.direction(DVec3(n[6], n[7], n[8]));
        if (n[12] != 0.0) return std::make_shared<TavrelCircle2>(c, e1, e2, n[9]);
        return std::make_shared<TavrelCircle2>(c, e1, e2, n[9], n[10], n[11]);
    }
    if (const auto* spline = dynamic_cast<const TavrelBSplineCurve3*>(e.curve.get()))
        return planeBSpline(*spline, f, edge);
    if (const auto* occtCurve = dynamic_cast<const TavrelOcctCurve3*>(e.curve.get()))
        return planeOcctCurve(*occtCurve, f, edge, e.t0, e.t1);
    unsupportedEdge(edge, "Curve of another class");
}

// Whether an edge lies in the plane within tol (its curve at five points of its interval, or its
// points).
bool edgeInPlane(const Part3Table::Edge& e, const PlaneFrame& f, double tol) {
    const auto near = [&](const DVec3& p) { return std::abs((p - f.origin) * f.n) <= tol; };
    if (!e.curve) return std::all_of(e.points.begin(), e.points.end(), near);
    for (int k = 0; k <= 4; ++k) {
        DVec3 p;
        e.curve->evaluate(e.t0 + 0.25 * k * (e.t1 - e.t0), 0, &p, nullptr, nullptr, nullptr);
        if (!near(p)) return false;
    }
    return true;
}

// Whether a face lies in the plane within tol (its surface at a grid over its parameter box),
// and the sign of its normal along the plane's.
bool faceInPlane(const Part3Table::Face& face, const PlaneFrame& f, double tol, int& side) {
    const auto& box = face.parBox;
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
            DVec3 p;
            face.surface->evaluate(box[0] + 0.5 * i * (box[1] - box[0]), box[2] + 0.5 * j * (box[3] - box[2]),
                                   0, &p, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (!(std::abs((p - f.origin) * f.n) <= tol)) return false;
        }
    DVec3 p, su, sv;
    face.surface->evaluate(0.5 * (box[0] + box[1]), 0.5 * (box[2] + box[3]), 1, &p, &su, &sv, nullptr,
                           nullptr, nullptr);
    const double along = (cross(su, sv) * f.n) * face.sense;
    if (!(std::abs(along) > 0)) return false;
    side = along > 0 ? 1 : -1;
    return true;
}

}  // namespace

void Tavrel2Part::fillCrossSection(const Geom3Part& section, qnbase::Prop& prop) {
    const auto* part = dynamic_cast<const Tavrel3Part*>(&section);
    if (!part) QN_THROW("Internal_geometry_error", "Tavrel3Part object expected");
    const Part3Table& s = part->table();
    const PlaneFrame frame = workPlaneFrame(prop, s.gtol);
    const double scale = section.getGScale(BOX0);
    const double tol = std::max(s.gtol, section.getResTol()) * (scale > 0 ? scale : 1.0);

    std::vector<int> faceSide(s.faces.size(), 0);
    for (std::size_t f = 0; f < s.faces.size(); ++f)
        if (!faceInPlane(s.faces[f], frame, tol, faceSide[f]))
            QN_THROW("Internal_geometry_error", "Face", static_cast<int>(f), "Face off the work plane");
    for (std::size_t e = 0; e < s.edges.size(); ++e)
        if (!edgeInPlane(s.edges[e], frame, tol))
            QN_THROW("Internal_geometry_error", "Edge", static_cast<int>(e), "Edge off the work plane");

    Part2Table t;
    t.type = -1;
    t.gtol = s.gtol;
    t.numDomains = static_cast<int>(s.faces.size());
    for (const Part3Table::Vertex& v : s.vertices) {
        Part2Table::Vertex row;
        row.point = frame.point(v.point);
        t.vertices.push_back(row);
    }
    for (std::size_t i = 0; i < s.edges.size(); ++i) {
        const Part3Table::Edge& e = s.edges[i];
        Part2Table::Edge row;
        row.start = e.start;
        row.end = e.end;
        row.sense = e.sense;
        const auto* occtCurve = dynamic_cast<const TavrelOcctCurve3*>(e.curve.get());
        if (!occtCurve || !planeEllipse(*occtCurve, e, frame, tol, row)) {
            row.curve = planeCurve(e, frame, i);
            row.t0 = e.t0;
            row.t1 = e.t1;
        }
        t.edges.push_back(row);
    }
    // Sides from the faces: +1 runs with the face on its left about the face's normal.
    std::vector<char> upSet(s.edges.size(), 0), downSet(s.edges.size(), 0);
    const auto setSide = [&](std::size_t e, bool up, int label) {
        std::vector<char>& set = up ? upSet : downSet;
        int& side = up ? t.edges[e].up : t.edges[e].down;
        if (set[e] && side != label)
            QN_THROW("Internal_geometry_error", "Edge", static_cast<int>(e),
                     "Two faces on one side of the edge");
        set[e] = 1;
        side = label;
    };
    for (std::size_t f = 0; f < s.faces.size(); ++f) {
        const int label = static_cast<int>(f) + 1;
        for (const auto& [e, value] : s.faces[f].edges) {
            const auto edge = static_cast<std::size_t>(e);
            if (value == 2) {
                setSide(edge, true, label);
                setSide(edge, false, label);
            } else {
                setSide(edge, value * faceSide[f] > 0, label);
            }
        }
    }
    std::vector<char> onEdge(s.vertices.size(), 0);
    for (const Part2Table::Edge& e : t.edges)
        if (e.start >= 0)
            onEdge[static_cast<std::size_t>(e.start)] = onEdge[static_cast<std::size_t>(e.end)] = 1;
    for (std::size_t v = 0; v < s.vertices.size(); ++v)
        if (!onEdge[v]) {
            t.vertices[v].isolated = true;
            t.vertices[v].domain = s.vertices[v].faces.empty() ? 0 : s.vertices[v].faces.front() + 1;
        }

    // The table is checked and its type derived on a part of its own before this one changes.
    Tavrel2Part made(t);
    made.updateType();
    const int type = made.getType();
    setTable(made.table());
    setGTol(s.gtol);
    setResTol(section.getResTol());
    setVoidsLabeled(true);
    setType(type);
}

}  // namespace qntavrel
