// Fillets and chamfers at the corners of the kernel's 2-D parts, over Open CASCADE's ChFi2d.
#include "tavrel2part.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <BndLib_Add2dCurve.hxx>
#include <Bnd_Box2d.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ChFi2d_ChamferAPI.hxx>
#include <ChFi2d_FilletAPI.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAPI.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include "assochistory.h"
#include "box.h"
#include "exception.h"
#include "geomassoc.h"
#include "geomcurve2.h"
#include "occtbooleans.h"
#include "occtbridge2.h"
#include "occtguard.h"
#include "prop.h"

namespace qntavrel {

namespace {

using qnvec::DVec2;

// One corner: its vertex and its two edges, the lower-numbered first.
struct Corner {
    int vertex;
    int edges[2];
};

// Per vertex the edges that end there, an edge once per end.
std::vector<std::vector<int>> edgeEnds(const Part2Table& t) {
    std::vector<std::vector<int>> out(t.vertices.size());
    for (std::size_t e = 0; e < t.edges.size(); ++e)
        if (t.edges[e].start >= 0) {
            out[static_cast<std::size_t>(t.edges[e].start)].push_back(static_cast<int>(e));
            out[static_cast<std::size_t>(t.edges[e].end)].push_back(static_cast<int>(e));
        }
    return out;
}

// The unit direction leaving vertex v along edge e.
DVec2 outward(const Part2Table& t, int e, int v) {
    const Part2Table::Edge& row = t.edges[static_cast<std::size_t>(e)];
    const bool atStart = row.start == v;
    const double param = (atStart == (row.sense > 0)) ? row.t0 : row.t1;
    DVec2 p, d;
    row.curve->curveEval1(param, p, d);
    const double s = (atStart ? 1.0 : -1.0) * row.sense, n = std::hypot(d.x, d.y);
    return n > 0 ? DVec2(s * d.x / n, s * d.y / n) : DVec2(0, 0);
}

// The corners of "point": the listed vertices (each with exactly two edges, else
// "Internal_geometry_error" naming it) or with "all" every vertex where two edges meet at an angle.
std::vector<Corner> readCorners(const qnbase::Prop& in, const Part2Table& t) {
    std::vector<int> listed;
    bool all = false;
    if (in.got("point")) {
        if (in.isString("point"))
            all = in.getString("point") == "all";
        else
            for (int v : in.getVectorInt("point"))
                listed.push_back(v);
    }
    const int nV = static_cast<int>(t.vertices.size());
    for (int v : listed)
        if (v < 0 || v >= nV)
            QN_THROW("Vertex_index_not_valid", "Vertex", v);
    if (all)
        for (int v = 0; v < nV; ++v)
            listed.push_back(v);
    const std::vector<std::vector<int>> around = edgeEnds(t);
    std::vector<Corner> out;
    std::vector<char> seen(static_cast<std::size_t>(nV), 0);
    for (int v : listed) {
        const std::vector<int>& ends = around[static_cast<std::size_t>(v)];
        const bool two = ends.size() == 2 && ends[0] != ends[1] &&
                         t.edges[static_cast<std::size_t>(ends[0])].curve &&
                         t.edges[static_cast<std::size_t>(ends[1])].curve;
        if (all) {
            if (!two)
                continue;
            const DVec2 a = outward(t, ends[0], v), b = outward(t, ends[1], v);
            if (std::hypot(a.x + b.x, a.y + b.y) <= 1e-9)
                continue;
        } else if (!two) {
            QN_THROW("Internal_geometry_error", "Vertex", v, "A corner needs exactly two edges");
        }
        if (seen[static_cast<std::size_t>(v)])
            QN_THROW("Internal_geometry_error", "Vertex", v, "Vertex listed twice");
        seen[static_cast<std::size_t>(v)] = 1;
        out.push_back({v, {std::min(ends[0], ends[1]), std::max(ends[0], ends[1])}});
    }
    return out;
}

// The values of option name, one or one per corner, each positive and finite.
std::vector<double> readSizes(qnbase::Prop& in, const char* name, std::size_t corners) {
    in.check(name, false);
    if (!in.got(name))
        QN_THROW("Internal_geometry_error", "Option", name, "Option missing");
    const auto raw = in.getVectorDouble(name);
    std::vector<double> values(raw.begin(), raw.end());
    if (values.size() != 1 && values.size() != corners)
        QN_THROW("Internal_geometry_error", "Option", name, "One value or one per vertex expected");
    for (double x : values)
        if (!(x > 0) || !std::isfinite(x))
            QN_THROW("Internal_geometry_error", "Option", name, "Not positive and finite");
    if (values.size() == 1)
        values.assign(std::max<std::size_t>(corners, 1), values.front());
    return values;
}

double scaleOf(const Tavrel2Part& part) {
    const std::shared_ptr<qngeom::Box> b = part.getCoordBox(GeomMesh::BOX0);
    const double s = b && !b->isEmpty() ? b->getScale() : 0.0;
    return s > 0 && std::isfinite(s) ? s : 1.0;
}

[[noreturn]] void failedAt(int vertex, const char* what) {
    QN_THROW("Internal_error_geometry_decomposition", "Vertex", vertex, what);
}

// The parameter of p on the edge's curve within its range, failing at vertex when p is off it.
double paramOn(const TopoDS_Edge& edge, const gp_Pnt& p, double tol, int vertex) {
    double f, l;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(edge, f, l);
    gp_Pnt proj;
    double t;
    const double d = ShapeAnalysis_Curve().Project(c, p, tol, proj, t, f, l, false);
    if (!(d <= 10 * tol))
        failedAt(vertex, "Corner point off its edge");
    return t;
}

// A new edge and the box of its curve on the plane.
struct NewEdge {
    TopoDS_Edge edge;
    Bnd_Box2d box;
};

Bnd_Box2d boxOn(const TopoDS_Edge& e, const Handle(Geom_Plane)& plane, double tol) {
    Bnd_Box2d b;
    double f, l;
    const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(e, plane, TopLoc_Location(), f, l);
    BndLib_Add2dCurve::Add(c, f, l, tol, b);
    return b;
}

// Whether a new edge meets another new edge or a kept edge anywhere but at a vertex both
// share: candidate pairs by their boxes, then the intersections of their curves on the plane.
bool crossesAnother(std::vector<NewEdge>& made, const std::vector<const TopoDS_Edge*>& kept,
                    const Handle(Geom_Plane)& plane, double tol) {
    if (made.empty())
        return false;
    for (NewEdge& m : made)
        m.box = boxOn(m.edge, plane, tol);
    std::vector<std::pair<const TopoDS_Edge*, Bnd_Box2d>> others;
    for (const NewEdge& m : made)
        others.push_back({&m.edge, m.box});
    for (const TopoDS_Edge* e : kept)
        others.push_back({e, boxOn(*e, plane, tol)});
    const auto meetOnlyAtSharedVertices = [&](const TopoDS_Edge& a, const TopoDS_Edge& b) {
        double fa, la, fb, lb;
        const Handle(Geom2d_Curve) ca = BRep_Tool::CurveOnSurface(a, plane, TopLoc_Location(), fa, la);
        const Handle(Geom2d_Curve) cb = BRep_Tool::CurveOnSurface(b, plane, TopLoc_Location(), fb, lb);
        Geom2dAPI_InterCurveCurve cross(new Geom2d_TrimmedCurve(ca, fa, la), new Geom2d_TrimmedCurve(cb, fb, lb), tol);
        if (cross.NbSegments() > 0)
            return false;
        TopoDS_Vertex a0, a1, b0, b1;
        TopExp::Vertices(a, a0, a1);
        TopExp::Vertices(b, b0, b1);
        for (int k = 1; k <= cross.NbPoints(); ++k) {
            const gp_Pnt2d q = cross.Point(k);
            bool atShared = false;
            for (const TopoDS_Vertex& v : {a0, a1})
                if (v.IsSame(b0) || v.IsSame(b1)) {
                    const gp_Pnt p = BRep_Tool::Pnt(v);
                    atShared = atShared || q.Distance(gp_Pnt2d(p.X(), p.Y())) <= 10 * tol;
                }
            if (!atShared)
                return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < made.size(); ++i)
        for (std::size_t j = 0; j < others.size(); ++j) {
            if (j == i || (j < made.size() && j < i) || made[i].box.IsOut(others[j].second))
                continue;
            if (!meetOnlyAtSharedVertices(made[i].edge, *others[j].first))
                return true;
        }
    return false;
}

// The edge on edge's curve (its curve representations kept) from a to b over [f, l].
TopoDS_Edge trimmedCopy(const TopoDS_Edge& edge, const TopoDS_Vertex& a, const TopoDS_Vertex& b, double f,
                        double l) {
    BRep_Builder builder;
    TopoDS_Edge out = TopoDS::Edge(edge.Oriented(TopAbs_FORWARD).EmptyCopied());
    builder.Add(out, a.Oriented(TopAbs_FORWARD));
    builder.Add(out, b.Oriented(TopAbs_REVERSED));
    builder.Range(out, f, l);
    return out;
}

// The association of the edit: per dimension input entity to its images (domains by label, the
// exterior to the exterior).
std::shared_ptr<AssocHistory> editAssoc(const occt::EntityHistory& h, const Part2Table& input,
                                        const Part2Table& result) {
    const auto counts = [](const Part2Table& t) {
        return std::array<int, 4>{static_cast<int>(t.vertices.size()), static_cast<int>(t.edges.size()), t.numDomains,
                                  0};
    };
    return std::make_shared<AssocHistory>(occt::historyAssoc(h, 2, counts(input), counts(result)));
}

// The table with every corner cut by a fillet of radius sizes1[k] (chamfer false) or a chamfer
// of sizes1[k] along the corner's first edge and sizes2[k] along its second, and its history.
std::pair<Part2Table, occt::EntityHistory> cutCorners(const Part2Table& table, double scale,
                                                      const std::vector<Corner>& corners, bool chamfer,
                                                      const std::vector<double>& sizes1,
                                                      const std::vector<double>& sizes2) {
    // The cuts change the shape only near the corners, where the new edges are checked below;
    // the rest is the part's own.
    const occt::TableShape2 in = occt::tableToShape2(table, scale, false);
    const double tol = std::max(table.gtol * scale, Precision::Confusion());
    std::vector<TopoDS_Edge> current = in.edges;
    std::vector<char> changed(table.edges.size(), 0);
    std::vector<std::vector<TopoDS_Edge>> added(table.edges.size());
    std::vector<NewEdge> made2d;
    const gp_Pln plane(in.plane->Pln());
    BRep_Builder builder;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const Corner& c = corners[k];
        try {
            const TopoDS_Vertex& corner = in.vertices[static_cast<std::size_t>(c.vertex)];
            const gp_Pnt at = BRep_Tool::Pnt(corner);
            TopoDS_Edge& e1 = current[static_cast<std::size_t>(c.edges[0])];
            TopoDS_Edge& e2 = current[static_cast<std::size_t>(c.edges[1])];
            TopoDS_Edge cut, m1, m2;
            if (chamfer) {
                ChFi2d_ChamferAPI api(e1, e2);
                if (!api.Perform())
                    failedAt(c.vertex, "Chamfer failed");
                cut = api.Result(m1, m2, sizes1[k], sizes2[k]);
            } else {
                ChFi2d_FilletAPI api(e1, e2, plane);
                if (!api.Perform(sizes1[k]) || api.NbResults(at) < 1)
                    failedAt(c.vertex, "Fillet failed");
                cut = api.Result(at, m1, m2);
            }
            if (cut.IsNull())
                failedAt(c.vertex, chamfer ? "Chamfer without result" : "Fillet without result");
            double f, l;
            Handle(Geom_Curve) curve = BRep_Tool::Curve(cut, f, l);
            if (curve.IsNull())
                failedAt(c.vertex, "Corner edge without curve");
            if (Handle(Geom_TrimmedCurve) trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve))
                curve = trimmed->BasisCurve();
            const gp_Pnt pf = curve->Value(f), pl = curve->Value(l);
            // The end of the new edge on the first edge: the one nearer to it.
            double df, dl;
            {
                double a, b;
                const Handle(Geom_Curve) c1 = BRep_Tool::Curve(e1, a, b);
                gp_Pnt proj;
                double t;
                df = ShapeAnalysis_Curve().Project(c1, pf, tol, proj, t, a, b, false);
                dl = ShapeAnalysis_Curve().Project(c1, pl, tol, proj, t, a, b, false);
            }
            const bool firstOnE1 = df <= dl;
            TopoDS_Vertex vf, vl;
            builder.MakeVertex(vf, pf, tol);
            builder.MakeVertex(vl, pl, tol);
            const TopoDS_Vertex& onE1 = firstOnE1 ? vf : vl;
            const TopoDS_Vertex& onE2 = firstOnE1 ? vl : vf;
            TopoDS_Edge made;
            builder.MakeEdge(made, curve, tol);
            builder.Add(made, vf.Oriented(TopAbs_FORWARD));
            builder.Add(made, vl.Oriented(TopAbs_REVERSED));
            builder.Range(made, f, l);
            builder.UpdateVertex(vf, f, made, tol);
            builder.UpdateVertex(vl, l, made, tol);
            // Its curve on the plane too, as the other edges have it, so that nothing downstream
            // projects it again.
            builder.UpdateEdge(made, GeomAPI::To2d(curve, plane), in.plane, TopLoc_Location(), tol);
            made2d.push_back({made, {}});
            bool e1EndsHere = false;
            for (int side = 0; side < 2; ++side) {
                TopoDS_Edge& e = side == 0 ? e1 : e2;
                const TopoDS_Vertex& fresh = side == 0 ? onE1 : onE2;
                double a, b;
                BRep_Tool::Range(e, a, b);
                const double t = paramOn(e, BRep_Tool::Pnt(fresh), tol, c.vertex);
                TopoDS_Vertex first, last;
                TopExp::Vertices(e, first, last);
                const bool atStart = first.IsSame(corner);
                if (!atStart && !last.IsSame(corner))
                    failedAt(c.vertex, "Corner vertex lost");
                // The edge keeps at least ten tolerances of length, as a parameter length.
                const double speed = BRep_Tool::Curve(e, a, b)->DN(t, 1).Magnitude();
                const double minLength = speed > 0 ? 10 * tol / speed : b - a;
                if (atStart ? t >= b - minLength || t <= a : t <= a + minLength || t >= b)
                    failedAt(c.vertex, "The corner consumes an edge");
                e = atStart ? trimmedCopy(e, fresh, last, t, b) : trimmedCopy(e, first, fresh, a, t);
                if (side == 0)
                    e1EndsHere = !atStart;
                changed[static_cast<std::size_t>(c.edges[side])] = 1;
            }
            // Along the first edge's direction the new edge runs from it to the second where the
            // first edge ends at the corner, the other way where it starts there.
            const bool forward = e1EndsHere == firstOnE1;
            added[static_cast<std::size_t>(c.edges[0])].push_back(
                TopoDS::Edge(made.Oriented(forward ? TopAbs_FORWARD : TopAbs_REVERSED)));
        } catch (const Standard_OutOfMemory&) {
            throw;
        } catch (const Standard_Failure& failure) {
            // What Open CASCADE raises at a corner is that corner's failure.
            failedAt(c.vertex, occt::failureText(failure).c_str());
        }
    }

    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
    for (std::size_t e = 0; e < changed.size(); ++e) {
        if (!changed[e])
            continue;
        if (added[e].empty()) {
            reshape->Replace(in.edges[e], current[e]);
            continue;
        }
        TopoDS_Compound pieces;
        builder.MakeCompound(pieces);
        builder.Add(pieces, current[e]);
        for (const TopoDS_Edge& x : added[e])
            builder.Add(pieces, x);
        reshape->Replace(in.edges[e], pieces);
    }
    const TopoDS_Shape result = reshape->Apply(in.shape);
    // The input's shape is valid and the kept edges are parts of its edges: only a new edge can
    // cross something.
    std::vector<const TopoDS_Edge*> kept;
    for (std::size_t e = 0; e < current.size(); ++e) kept.push_back(&current[e]);
    if (crossesAnother(made2d, kept, in.plane, tol))
        QN_THROW("Internal_error_geometry_decomposition",
                 chamfer ? "Chamfer gives an invalid shape" : "Fillet gives an invalid shape");
    auto images = [&](const TopoDS_Shape& sub) -> std::vector<TopoDS_Shape> {
        if (sub.ShapeType() == TopAbs_EDGE) {
            const int e = in.entityOf.Find(sub);
            if (changed[static_cast<std::size_t>(e)])
                return {current[static_cast<std::size_t>(e)]};
        } else if (sub.ShapeType() == TopAbs_FACE) {
            return {reshape->Value(sub)};
        }
        return {};
    };
    std::vector<occt::EntityHistory> history;
    Part2Table out = occt::shapeToTable2(result, {occt::ShapeInput2{&table, &in, images}}, table.type,
                                         table.gtol, nullptr, &history);
    return {std::move(out), std::move(history.front())};
}

} // namespace

void Tavrel2Part::fillet(qnbase::Prop& in, qnbase::Prop&) {
    in.check("point", false);
    const std::vector<Corner> corners = readCorners(in, table_);
    const std::vector<double> radii = readSizes(in, "radii", corners.size());
    in.assertChecked();
    if (corners.empty())
        return;
    const double scale = scaleOf(*this);
    auto [t, h] = occt::guarded(QN_HERE, "Internal_error_geometry_decomposition",
                                [&] { return cutCorners(table_, scale, corners, false, radii, radii); });
    std::shared_ptr<AssocHistory> history = editAssoc(h, table_, t);
    keepEdited(std::move(t), false, history);
}

void Tavrel2Part::chamfer(qnbase::Prop& in, qnbase::Prop&) {
    in.check("point", false);
    const std::vector<Corner> corners = readCorners(in, table_);
    const std::vector<double> dist1 = readSizes(in, "dist1", corners.size());
    in.check("dist2", false);
    const std::vector<double> dist2 = in.got("dist2") ? readSizes(in, "dist2", corners.size()) : dist1;
    in.assertChecked();
    if (corners.empty())
        return;
    const double scale = scaleOf(*this);
    auto [t, h] = occt::guarded(QN_HERE, "Internal_error_geometry_decomposition",
                                [&] { return cutCorners(table_, scale, corners, true, dist1, dist2); });
    std::shared_ptr<AssocHistory> history = editAssoc(h, table_, t);
    keepEdited(std::move(t), false, history);
}

} // namespace qntavrel
