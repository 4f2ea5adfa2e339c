// Helix sweeps and sweeps along curves of table parts over Open CASCADE
// (BRepOffsetAPI_MakePipeShell, one pipe per wire of the section, planar caps on its end
// sections): the options, the spines, the pipes and the history from the section.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <BRepAdaptor_CompCurve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Shell.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_Curve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <ShapeFix_Shell.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax3.hxx>
#include <gp_XY.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include "assochistory.h"
#include "exception.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "occtbooleans.h"
#include "occtbridge.h"
#include "occtguard.h"
#include "occtsweeps.h"
#include "prop.h"
#include "tavrel3part.h"

namespace qntavrel {

namespace {

using namespace sweep;

// The unit normal of the plane holding points within tol: a zero vector when they lie on one line
// (any plane through it holds them), none when no plane does.
std::optional<DVec3> planeNormal(const std::vector<DVec3>& points, double tol) {
    if (points.empty()) return DVec3(0, 0, 0);
    const DVec3 a = points.front();
    DVec3 b = a;
    for (const DVec3& p : points)
        if ((p - a).norm() > (b - a).norm()) b = p;
    const double len = (b - a).norm();
    if (!(len > tol)) return DVec3(0, 0, 0);
    const DVec3 d = (b - a) * (1.0 / len);
    DVec3 c = a;
    double off = 0.0;
    for (const DVec3& p : points)
        if (const double w = qnvec::cross(p - a, d).norm(); w > off) off = w, c = p;
    if (!(off > tol)) return DVec3(0, 0, 0);
    DVec3 n = qnvec::cross(b - a, c - a);
    n *= 1.0 / n.norm();
    for (const DVec3& p : points)
        if (!(std::abs(qnvec::dot(p - a, n)) <= tol)) return std::nullopt;
    return n;
}

// Points of a face: the corners, edge middles and middle of its box on the surface, and its vertices.
std::vector<DVec3> facePoints(const Part3Table& t, const Part3Table::Face& f) {
    std::vector<DVec3> out;
    const std::array<double, 4>& b = f.parBox;
    for (double u : {b[0], (b[0] + b[1]) / 2, b[1]})
        for (double v : {b[2], (b[2] + b[3]) / 2, b[3]}) {
            DVec3 p;
            f.surface->surfEval0(qnvec::DVec2(u, v), p);
            out.push_back(p);
        }
    for (const Part3Table::VertexParam& vp : f.vertexParams)
        out.push_back(t.vertices[static_cast<std::size_t>(vp.vertex)].point);
    return out;
}

// The vertices, edge points and face points of a table.
std::vector<DVec3> allPoints(const Part3Table& t) {
    std::vector<DVec3> out = samplePoints(t);
    for (const Part3Table::Face& f : t.faces) {
        const std::vector<DVec3> p = facePoints(t, f);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

double planeTol(const Part3Table& t, double scale) { return 10 * t.gtol * scale; }

// What the pipes sweep of a table: its faces (each with all its wires) and the chains of its free
// edges, each chain as (edge, forward) from one end (a closed chain from its lowest edge).
struct Profile {
    std::vector<int> faces;
    std::vector<std::vector<std::pair<int, bool>>> chains;
};

// The edges of a table as chains through vertices of at most two of them. Branching chains and
// edges of no curve and no points are refused naming the argument.
std::vector<std::vector<std::pair<int, bool>>> edgeChains(const Part3Table& t, const std::vector<int>& edges,
                                                          const char* name) {
    std::vector<std::vector<int>> at(t.vertices.size());
    for (int e : edges) {
        const Part3Table::Edge& row = t.edges[static_cast<std::size_t>(e)];
        for (int v : {row.start, row.end})
            if (v >= 0) at[static_cast<std::size_t>(v)].push_back(e);
    }
    for (std::size_t v = 0; v < at.size(); ++v)
        if (at[v].size() > 2)
            unsupportedOption(name, ("The edges branch at vertex " + std::to_string(v)).c_str());
    std::vector<bool> done(t.edges.size(), false);
    std::vector<std::vector<std::pair<int, bool>>> chains;
    const auto walk = [&](int e, int from) {
        std::vector<std::pair<int, bool>> chain;
        while (e >= 0 && !done[static_cast<std::size_t>(e)]) {
            done[static_cast<std::size_t>(e)] = true;
            const Part3Table::Edge& row = t.edges[static_cast<std::size_t>(e)];
            const bool forward = row.start == from || from < 0;
            chain.emplace_back(e, forward);
            const int next = forward ? row.end : row.start;
            int following = -1;
            if (next >= 0)
                for (int f : at[static_cast<std::size_t>(next)])
                    if (!done[static_cast<std::size_t>(f)]) following = f;
            e = following;
            from = next;
        }
        return chain;
    };
    // Open chains from their ends first, then the closed ones.
    for (int pass = 0; pass < 2; ++pass)
        for (int e : edges) {
            if (done[static_cast<std::size_t>(e)]) continue;
            const Part3Table::Edge& row = t.edges[static_cast<std::size_t>(e)];
            const bool startEnd = row.start >= 0 && at[static_cast<std::size_t>(row.start)].size() == 1;
            const bool endEnd = row.end >= 0 && at[static_cast<std::size_t>(row.end)].size() == 1;
            if (pass == 0 && !startEnd && !endEnd) continue;
            chains.push_back(walk(e, startEnd || pass == 1 ? row.start : row.end));
        }
    return chains;
}

// The faces and free edge chains of a section. Faces sharing an edge, and vertices on no edge, are
// not offered (naming the argument).
Profile profileOfTable(const Part3Table& t, const char* name) {
    Profile p;
    std::vector<int> uses(t.edges.size(), 0);
    for (std::size_t f = 0; f < t.faces.size(); ++f) {
        p.faces.push_back(static_cast<int>(f));
        for (const auto& [e, value] : t.faces[f].edges) uses[static_cast<std::size_t>(e)] += value == 2 ? 2 : 1;
    }
    std::vector<int> freeEdges;
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        if (uses[e] > 1)
            unsupportedOption(name, ("A sweep of faces sharing edge " + std::to_string(e) + " is not offered").c_str());
        if (uses[e] == 0) freeEdges.push_back(static_cast<int>(e));
    }
    std::vector<bool> onEdge(t.vertices.size(), false);
    for (const Part3Table::Edge& e : t.edges)
        for (int v : {e.start, e.end})
            if (v >= 0) onEdge[static_cast<std::size_t>(v)] = true;
    for (std::size_t v = 0; v < t.vertices.size(); ++v)
        if (!onEdge[v])
            unsupportedOption(name, ("A sweep of vertex " + std::to_string(v) + " on no edge is not offered").c_str());
    p.chains = edgeChains(t, freeEdges, name);
    return p;
}

// One chain of a curve argument (the spine, the guide), refused naming it otherwise.
std::vector<std::pair<int, bool>> oneChain(const Part3Table& t, const char* name) {
    if (t.edges.empty()) badOption(name, "No edges");
    std::vector<int> all(t.edges.size());
    for (std::size_t e = 0; e < all.size(); ++e) all[e] = static_cast<int>(e);
    std::vector<std::vector<std::pair<int, bool>>> chains;
    try {
        chains = edgeChains(t, all, name);
    } catch (const qnbase::Exception& e) {
        if (!e.is("Unsupported_operation_on_this_type_of_object")) throw;
        badOption(name, "The edges do not form one chain");
    }
    if (chains.size() != 1) badOption(name, "The edges do not form one chain");
    return chains.front();
}

// A chain as a wire from the given end: reversed when its other end lies nearer to near.
TopoDS_Wire chainWire(const Part3Table& t, const occt::TableShape& s, std::vector<std::pair<int, bool>> chain,
                      const DVec3& nearTo) {
    const auto endPoint = [&](const std::pair<int, bool>& link, bool last) {
        const Part3Table::Edge& row = t.edges[static_cast<std::size_t>(link.first)];
        const int v = link.second != last ? row.start : row.end;
        return v >= 0 ? t.vertices[static_cast<std::size_t>(v)].point : nearTo;
    };
    if ((endPoint(chain.back(), true) - nearTo).norm() < (endPoint(chain.front(), false) - nearTo).norm()) {
        std::reverse(chain.begin(), chain.end());
        for (auto& link : chain) link.second = !link.second;
    }
    BRepBuilderAPI_MakeWire w;
    for (const auto& [e, forward] : chain) {
        const TopoDS_Edge& edge = s.edges[static_cast<std::size_t>(e)];
        w.Add(forward ? edge : TopoDS::Edge(edge.Reversed()));
    }
    if (!w.IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Chain failed (BRepBuilderAPI_MakeWire)");
    return w.Wire();
}

DVec3 centroid(const std::vector<DVec3>& points) {
    DVec3 c(0, 0, 0);
    for (const DVec3& p : points) c += p;
    return points.empty() ? c : c * (1.0 / static_cast<double>(points.size()));
}

const char* pipeStatus(BRepBuilderAPI_PipeError e) {
    switch (e) {
    case BRepBuilderAPI_PipeDone: return "PipeDone";
    case BRepBuilderAPI_PipeNotDone: return "PipeNotDone";
    case BRepBuilderAPI_PlaneNotIntersectGuide: return "PlaneNotIntersectGuide";
    case BRepBuilderAPI_ImpossibleContact: return "ImpossibleContact";
    }
    return "unknown";
}

// The edges and vertices of a wire in the order of a walk along it: the vertex where each edge is
// entered, then for an open wire its last vertex.
struct WireWalk {
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Vertex> vertices;
};

WireWalk walkOf(const TopoDS_Wire& w) {
    WireWalk out;
    for (BRepTools_WireExplorer x(w); x.More(); x.Next()) {
        out.edges.push_back(x.Current());
        out.vertices.push_back(x.CurrentVertex());
    }
    if (!out.edges.empty() && !BRep_Tool::IsClosed(w)) {
        const TopoDS_Vertex last = TopExp::LastVertex(out.edges.back(), true);
        if (!last.IsNull()) out.vertices.push_back(last);
    }
    return out;
}

// How a pipe moves its sections: the spine, its end vertices, and the law set on each pipe.
struct Law {
    TopoDS_Wire spine;
    TopoDS_Vertex first, last;
    std::function<void(BRepOffsetAPI_MakePipeShell&)> mode;
    double tol3d = 1e-6;
};

// The pipe of one wire: its sides, its first and last sections walked in the order of the wire's.
struct Pipe {
    TopoDS_Shape sides;
    WireWalk profile, first, last;
    TopoDS_Wire firstWire, lastWire;
};

Pipe pipeOf(const TopoDS_Wire& w, const TopoDS_Wire* end, const Law& law) {
    BRepOffsetAPI_MakePipeShell maker(law.spine);
    law.mode(maker);
    maker.SetTolerance(law.tol3d, law.tol3d, 1e-4);
    maker.Add(w, law.first, false, false);
    if (end) maker.Add(*end, law.last, false, false);
    maker.Build();
    if (!maker.IsDone())
        QN_THROW("Internal_error_geometry_decomposition", "Status", pipeStatus(maker.GetStatus()),
                 "Pipe failed (BRepOffsetAPI_MakePipeShell)");
    Pipe p;
    p.sides = maker.Shape();
    p.firstWire = TopoDS::Wire(maker.FirstShape());
    p.lastWire = TopoDS::Wire(maker.LastShape());
    p.profile = walkOf(w);
    p.first = walkOf(p.firstWire);
    p.last = walkOf(p.lastWire);
    if (p.first.edges.size() != p.profile.edges.size() || p.last.edges.size() != p.profile.edges.size() ||
        p.first.vertices.size() != p.profile.vertices.size() || p.last.vertices.size() != p.profile.vertices.size())
        QN_THROW("Internal_error_geometry_decomposition", "The pipe's sections do not match its profile");
    return p;
}

// Twice the area a wire encloses in the plane of frame, counter-clockwise about its normal
// positive, from points along its edges in the wire's order.
double signedArea(const TopoDS_Wire& w, const gp_Ax3& frame) {
    std::vector<gp_XY> ring;
    for (BRepTools_WireExplorer x(w); x.More(); x.Next()) {
        double f = 0.0, l = 0.0;
        const Handle(Geom_Curve) c = BRep_Tool::Curve(x.Current(), f, l);
        if (c.IsNull()) continue;
        const bool reversed = x.Current().Orientation() == TopAbs_REVERSED;
        for (int k = 0; k < 16; ++k) {
            const gp_Vec d(frame.Location(), c->Value(reversed ? l - (l - f) * k / 16 : f + (l - f) * k / 16));
            ring.emplace_back(d.Dot(gp_Vec(frame.XDirection())), d.Dot(gp_Vec(frame.YDirection())));
        }
    }
    double area = 0.0;
    for (std::size_t k = 0; k < ring.size(); ++k) area += ring[k].Crossed(ring[(k + 1) % ring.size()]);
    return area;
}

// A planar cap on a section: the face on plane bounded by outer and holes, the outer wire turned
// counter-clockwise about the plane's normal and the holes against it.
TopoDS_Face capOf(const Handle(Geom_Surface)& surface, const TopoDS_Wire& outer, const std::vector<TopoDS_Wire>& holes) {
    const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(surface);
    if (plane.IsNull()) QN_THROW("Internal_error_geometry_decomposition", "Cap failed (not on a plane)");
    // The plane's parameters are the coordinates along its first and second axes.
    const gp_Ax3 frame = plane->Position();
    const auto turned = [&](const TopoDS_Wire& w, bool counterClockwise) {
        return (signedArea(w, frame) > 0) == counterClockwise ? w : TopoDS::Wire(w.Reversed());
    };
    BRepBuilderAPI_MakeFace make(plane, turned(outer, true), false);
    for (const TopoDS_Wire& h : holes) make.Add(turned(h, false));
    if (!make.IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Cap failed (BRepBuilderAPI_MakeFace)");
    TopoDS_Face face = make.Face();
    TopTools_ListOfShape edges;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) edges.Append(e.Current());
    BRepLib::BuildPCurveForEdgesOnPlane(edges, face);
    return face;
}

// Points along the edges of wires, for the plane of a section copy.
std::vector<DVec3> wirePoints(const std::vector<TopoDS_Wire>& wires) {
    std::vector<DVec3> out;
    for (const TopoDS_Wire& w : wires)
        for (TopExp_Explorer e(w, TopAbs_EDGE); e.More(); e.Next()) {
            double f = 0.0, l = 0.0;
            const Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Current()), f, l);
            if (c.IsNull()) continue;
            for (int k = 0; k <= 8; ++k) out.push_back(ours(c->Value(f + (l - f) * k / 8).XYZ()));
        }
    return out;
}

// The plane of a section copy through the points along its edges (within tol of it).
Handle(Geom_Surface) planeThrough(const TopoDS_Wire& w, double tol) {
    const std::vector<DVec3> points = wirePoints({w});
    const std::optional<DVec3> n = planeNormal(points, tol);
    if (!n || !(n->norm() > 0))
        QN_THROW("Internal_error_geometry_decomposition", "The end section is not planar");
    return new Geom_Plane(pnt(centroid(points)), gp_Dir(vec(*n)));
}

// The sign of the outward normal of cap, as the closed shell holds it, along direction: 0 where
// they are nearly orthogonal (the shell's orientation is then found by classification).
double outwardAlong(const TopoDS_Shell& shell, const TopoDS_Face& cap, const gp_Vec& direction) {
    for (TopExp_Explorer x(shell, TopAbs_FACE); x.More(); x.Next()) {
        if (!x.Current().IsSame(cap)) continue;
        const TopoDS_Face& face = TopoDS::Face(x.Current());
        BRepAdaptor_Surface s(face);
        gp_Pnt p;
        gp_Vec du, dv;
        s.D1((s.FirstUParameter() + s.LastUParameter()) / 2, (s.FirstVParameter() + s.LastVParameter()) / 2, p, du, dv);
        gp_Vec n = du.Crossed(dv);
        if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
        const double scale = n.Magnitude() * direction.Magnitude();
        const double dot = n.Dot(direction);
        if (!(std::abs(dot) > 1e-6 * scale)) return 0.0;
        return dot > 0 ? 1.0 : -1.0;
    }
    return 0.0;
}

// What the pipes of a section make: the shape, and per input vertex, edge and face its first and
// last copies.
struct Piped {
    TopoDS_Compound shape;
    TopTools_DataMapOfShapeShape first, last;
};

// The pipes of every wire of the profile (its shapes section, of table t) and of the matching
// wires of the end section, when given; each face closed by caps into a solid.
Piped pipeAll(const Part3Table& t, const occt::TableShape& section, const Profile& profile, const Part3Table* endTable,
              const occt::TableShape* endShape, const Law& law, double scale) {
    // The wires to sweep: each face's outer wire then its holes, then the chains.
    const auto wiresOf = [](const TopoDS_Face& f) {
        std::vector<TopoDS_Wire> out{BRepTools::OuterWire(f)};
        for (TopoDS_Iterator it(f); it.More(); it.Next())
            if (!it.Value().IsSame(out.front())) out.push_back(TopoDS::Wire(it.Value()));
        return out;
    };
    const auto chainsOf = [](const occt::TableShape& s, const Profile& p) {
        std::vector<TopoDS_Wire> out;
        for (const auto& chain : p.chains) {
            BRepBuilderAPI_MakeWire w;
            for (const auto& [e, forward] : chain) {
                const TopoDS_Edge& edge = s.edges[static_cast<std::size_t>(e)];
                w.Add(forward ? edge : TopoDS::Edge(edge.Reversed()));
            }
            if (!w.IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Chain failed (BRepBuilderAPI_MakeWire)");
            out.push_back(w.Wire());
        }
        return out;
    };
    std::optional<Profile> endProfile;
    if (endTable) endProfile = profileOfTable(*endTable, "endSection");

    BRepAdaptor_CompCurve spine(law.spine);
    gp_Pnt start;
    gp_Vec startTangent;
    spine.D1(spine.FirstParameter(), start, startTangent);

    Piped out;
    BRep_Builder b;
    b.MakeCompound(out.shape);
    const auto record = [&](const Pipe& p) {
        for (std::size_t k = 0; k < p.profile.edges.size(); ++k) {
            out.first.Bind(p.profile.edges[k], p.first.edges[k]);
            out.last.Bind(p.profile.edges[k], p.last.edges[k]);
        }
        for (std::size_t k = 0; k < p.profile.vertices.size(); ++k) {
            out.first.Bind(p.profile.vertices[k], p.first.vertices[k]);
            out.last.Bind(p.profile.vertices[k], p.last.vertices[k]);
        }
    };
    const auto endMismatch = [] { badOption("endSection", "The end section's wires do not match the section's"); };
    for (std::size_t i = 0; i < profile.faces.size(); ++i) {
        const TopoDS_Face& f = section.faces[static_cast<std::size_t>(profile.faces[i])];
        const std::vector<TopoDS_Wire> wires = wiresOf(f);
        std::vector<TopoDS_Wire> ends;
        if (endProfile) {
            if (endProfile->faces.size() != profile.faces.size()) endMismatch();
            ends = wiresOf(endShape->faces[static_cast<std::size_t>(endProfile->faces[i])]);
            if (ends.size() != wires.size()) endMismatch();
        }
        std::vector<Pipe> pipes;
        for (std::size_t k = 0; k < wires.size(); ++k) {
            if (endProfile && walkOf(ends[k]).edges.size() != walkOf(wires[k]).edges.size()) endMismatch();
            pipes.push_back(pipeOf(wires[k], endProfile ? &ends[k] : nullptr, law));
            record(pipes.back());
        }
        std::vector<TopoDS_Wire> firstHoles, lastHoles;
        for (std::size_t k = 1; k < pipes.size(); ++k) {
            firstHoles.push_back(pipes[k].firstWire);
            lastHoles.push_back(pipes[k].lastWire);
        }
        const double tol = planeTol(t, scale) + law.tol3d;
        Handle(Geom_Surface) base = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(f));
        if (base.IsNull()) base = planeThrough(pipes.front().firstWire, tol);
        const TopoDS_Face bottom = capOf(base, pipes.front().firstWire, firstHoles);
        const TopoDS_Face top = capOf(planeThrough(pipes.front().lastWire, tol), pipes.front().lastWire, lastHoles);
        out.first.Bind(f, bottom);
        out.last.Bind(f, top);
        TopoDS_Shell shell;
        b.MakeShell(shell);
        b.Add(shell, bottom);
        b.Add(shell, top);
        for (const Pipe& p : pipes)
            for (TopExp_Explorer side(p.sides, TopAbs_FACE); side.More(); side.Next()) b.Add(shell, side.Current());
        ShapeFix_Shell fix(shell);
        fix.FixFaceOrientation(shell);
        TopoDS_Shell closed = fix.Shell();
        if (BRepCheck_Shell(closed).Closed() != BRepCheck_NoError)
            QN_THROW("Internal_error_geometry_decomposition", "The swept shell is not closed");
        // The spine leaves the start section into the solid: the bottom cap faces against it.
        const double along = outwardAlong(closed, bottom, startTangent);
        if (along > 0) closed.Reverse();
        TopoDS_Solid solid;
        b.MakeSolid(solid);
        b.Add(solid, closed);
        if (along == 0) BRepLib::OrientClosedSolid(solid);
        b.Add(out.shape, solid);
    }
    const std::vector<TopoDS_Wire> chains = chainsOf(section, profile);
    std::vector<TopoDS_Wire> endChains;
    if (endProfile) {
        endChains = chainsOf(*endShape, *endProfile);
        if (endChains.size() != chains.size()) endMismatch();
    }
    for (std::size_t k = 0; k < chains.size(); ++k) {
        if (endProfile && walkOf(endChains[k]).edges.size() != walkOf(chains[k]).edges.size()) endMismatch();
        const Pipe p = pipeOf(chains[k], endProfile ? &endChains[k] : nullptr, law);
        record(p);
        for (TopExp_Explorer side(p.sides, TopAbs_FACE); side.More(); side.Next()) b.Add(out.shape, side.Current());
    }
    return out;
}

// The table of the piped shape and the history from the section (its shapes in): every entity to
// its first and last copies, placed by start and end for the signs.
SweepResult tableOfPipes(const Part3Table& table, const occt::TableShape& in, const Piped& piped,
                         const std::function<TopoDS_Shape(const TopoDS_Shape&)>& atStart, const gp_GTrsf& start,
                         const gp_GTrsf& end, double scale) {
    SweepResult out = unswept(table);
    const auto find = [](const TopTools_DataMapOfShapeShape& m, const TopoDS_Shape& x) {
        return m.IsBound(x) ? m.Find(x) : TopoDS_Shape();
    };
    const std::vector<CopyOf> copyOf{[&](const TopoDS_Shape& x) { return find(piped.first, atStart(x)); },
                                     [&](const TopoDS_Shape& x) { return find(piped.last, atStart(x)); }};
    std::vector<occt::ShapeInput> inputs{{&table, &in, [&](const TopoDS_Shape& x) {
                                              std::vector<TopoDS_Shape> images;
                                              for (const CopyOf& c : copyOf)
                                                  if (const TopoDS_Shape s = c(x); !s.IsNull()) images.push_back(s);
                                              return images;
                                          }}};
    std::array<std::vector<TopoDS_Shape>, 3> shapes;
    out.table = occt::shapeToTable(piped.shape, inputs, sweptType(table), table.gtol, scale, nullptr, nullptr, &shapes);
    sweptHistory(table, in, out.table, shapes, copyOf, {start, end}, scale, out.history);
    return out;
}

// --- Helix sweep ---

struct Helix {
    Sweep turn;
    double rise = 0.0;  // per full turn
};

Helix readHelix(const Part3Table& t, const qnbase::Prop& prop, double scale) {
    Helix h;
    h.turn = readRevolution(t, prop, t.gtol * scale, true);
    if (!prop.got("distance")) badOption("distance", "No rise per turn");
    const qnbase::Array2DDoublePtr d = prop.getArray2DDouble("distance");
    if (!d || d->extent(0) != 1 || d->extent(1) != 1) badOption("distance", "The rise per turn must be 1 x 1");
    h.rise = (*d)(0, 0);
    if (!std::isfinite(h.rise) || h.rise == 0.0) badOption("distance", "The rise per turn must be finite and nonzero");
    for (std::size_t f = 0; f < t.faces.size(); ++f)
        if (!planeNormal(facePoints(t, t.faces[f]), planeTol(t, scale)))
            unsupportedOption("distance", ("A helix sweep of the curved face " + std::to_string(f) + " is not offered").c_str());
    if (h.turn.span > c_twoPi * (1 + 1e-12)) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const DVec3& p : allPoints(t)) {
            const double z = qnvec::dot(p - h.turn.point, h.turn.axis);
            lo = std::min(lo, z), hi = std::max(hi, z);
        }
        if (hi - lo >= std::abs(h.rise) - t.gtol * scale)
            QN_THROW("Internal_geometry_error", "Option", "angles", "Helix sweep meets itself");
    }
    return h;
}

// The screw motion through angle: the turn about the axis and the rise it brings.
gp_Trsf screw(const Helix& h, double angle) {
    gp_Trsf turn, rise;
    if (angle != 0.0) turn.SetRotation(gp_Ax1(pnt(h.turn.point), gp_Dir(vec(h.turn.axis))), angle);
    rise.SetTranslation(vec(h.turn.axis * (h.rise * angle / c_twoPi)));
    return rise * turn;
}

SweepResult runHelix(const Part3Table& table, const Helix& h, const Profile& profile, double scale) {
    SweepResult out = unswept(table);
    if (table.edges.empty()) {
        out.table = table;
        return out;
    }
    const occt::TableShape in = occt::tableToShape(table, scale);
    std::optional<BRepBuilderAPI_Transform> start;
    if (h.turn.start != 0.0) start.emplace(in.shape, screw(h, h.turn.start), true);
    const auto atStart = [&](const TopoDS_Shape& x) { return start ? start->ModifiedShape(x) : x; };
    occt::TableShape moved = in;
    if (start) {
        for (auto& v : moved.vertices) v = TopoDS::Vertex(atStart(v));
        for (auto& e : moved.edges) e = TopoDS::Edge(atStart(e));
        for (auto& f : moved.faces) f = TopoDS::Face(atStart(f));
    }

    // The spine: a helix on a cylinder about the axis through the profile's farthest point.
    const std::vector<DVec3> points = allPoints(table);
    DVec3 far(0, 0, 0);
    for (const DVec3& p : points) {
        const DVec3 w = (p - h.turn.point) - h.turn.axis * qnvec::dot(p - h.turn.point, h.turn.axis);
        if (w.norm2() > far.norm2()) far = w;
    }
    double radius = far.norm();
    gp_Dir e1;
    if (radius > table.gtol * scale) {
        e1 = gp_Dir(vec(far));
    } else {
        radius = scale;
        e1 = gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(vec(h.turn.axis))).XDirection();
    }
    const gp_Ax3 frame(pnt(h.turn.point), gp_Dir(vec(h.turn.axis)), e1);
    Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(frame, radius);
    const double a = h.turn.start, rise = h.rise / c_twoPi;
    const gp_Dir2d dir(1.0, rise);
    const double length = h.turn.span * std::hypot(1.0, rise);
    Handle(Geom2d_Line) line = new Geom2d_Line(gp_Pnt2d(a, rise * a), dir);
    BRepBuilderAPI_MakeEdge helixEdge(line, cylinder, 0.0, length);
    if (!helixEdge.IsDone()) QN_THROW("Internal_error_geometry_decomposition", "Helix failed (BRepBuilderAPI_MakeEdge)");
    const TopoDS_Edge edge = helixEdge.Edge();
    const int turns = static_cast<int>(std::ceil(h.turn.span / c_twoPi));
    if (!BRepLib::BuildCurve3d(edge, 1e-9 * scale, GeomAbs_C2, 14, 16 * turns + 16))
        QN_THROW("Internal_error_geometry_decomposition", "Helix failed (BRepLib::BuildCurve3d)");
    Law law;
    BRepBuilderAPI_MakeWire spine(edge);
    law.spine = spine.Wire();
    TopExp::Vertices(law.spine, law.first, law.last);
    const gp_Dir binormal(vec(h.turn.axis));
    law.mode = [binormal](BRepOffsetAPI_MakePipeShell& m) { m.SetMode(binormal); };
    law.tol3d = 1e-7 * scale;

    const Piped piped = pipeAll(table, moved, profile, nullptr, nullptr, law, scale);
    return tableOfPipes(table, in, piped, atStart, gp_GTrsf(screw(h, h.turn.start)),
                        gp_GTrsf(screw(h, h.turn.start + h.turn.span)), scale);
}

// --- Sweep along a curve ---

std::shared_ptr<Tavrel3Part> tavrelCopy(const std::shared_ptr<Geom3Part>& g, const char* name) {
    if (!g) badOption(name, "No geometry");
    auto part = std::dynamic_pointer_cast<Tavrel3Part>(g->convertToTavrel());
    if (!part) QN_THROW("Internal_geometry_error", "Option", name, "Tavrel3Part object expected");
    return part;
}

// The checked normal of a planar section (zero for a straight one), refused naming the argument.
DVec3 sectionNormal(const Part3Table& t, const char* name, double scale) {
    const std::optional<DVec3> n = planeNormal(allPoints(t), planeTol(t, scale));
    if (!n) badOption(name, "The section is not planar");
    return *n;
}

// The linear centre and length of wires.
std::pair<DVec3, double> centreOf(const std::vector<TopoDS_Wire>& wires) {
    BRep_Builder b;
    TopoDS_Compound c;
    b.MakeCompound(c);
    for (const TopoDS_Wire& w : wires) b.Add(c, w);
    GProp_GProps props;
    BRepGProp::LinearProperties(c, props);
    return {ours(props.CentreOfMass().XYZ()), props.Mass()};
}

// The similarity from the section's first copy to its last (for the history's signs): centres of
// the copies onto each other, their planes' normals, oriented along the spine, and the directions to
// a matching vertex onto each other, scaled by their lengths' ratio. A straight section takes the
// spine's tangent off its line for the normal.
gp_GTrsf sectionMotion(const std::vector<TopoDS_Wire>& firstWires, const std::vector<TopoDS_Wire>& lastWires,
                       const std::vector<std::pair<TopoDS_Vertex, TopoDS_Vertex>>& vertexPairs, const DVec3& t0,
                       const DVec3& t1, double tol) {
    const auto frameOf = [&](const std::vector<TopoDS_Wire>& wires, bool last, const DVec3& tangent, double& length) {
        const auto [c, len] = centreOf(wires);
        length = len;
        DVec3 far(0, 0, 0);
        for (const auto& [v0, v1] : vertexPairs) {
            const DVec3 w = ours(BRep_Tool::Pnt(last ? v1 : v0).XYZ()) - c;
            if (w.norm() > far.norm()) far = w;
        }
        std::optional<DVec3> n = planeNormal(wirePoints(wires), tol);
        DVec3 normal = n && n->norm() > 0 ? *n : tangent - far * (qnvec::dot(tangent, far) / std::max(far.norm2(), 1e-300));
        if (qnvec::dot(normal, tangent) < 0) normal *= -1.0;
        normal *= 1.0 / std::max(normal.norm(), 1e-300);
        DVec3 e = far - normal * qnvec::dot(far, normal);
        if (!(e.norm() > tol)) e = ours(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(vec(normal))).XDirection().XYZ());
        e *= 1.0 / e.norm();
        return std::array<DVec3, 4>{c, e, qnvec::cross(normal, e), normal};
    };
    double l0 = 1.0, l1 = 1.0;
    const std::array<DVec3, 4> a = frameOf(firstWires, false, t0, l0);
    const std::array<DVec3, 4> b = frameOf(lastWires, true, t1, l1);
    const double s = l0 > 0 ? l1 / l0 : 1.0;
    gp_Mat m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0.0;
            for (int k = 1; k <= 3; ++k) {
                const double bi[3] = {b[k].x, b[k].y, b[k].z}, aj[3] = {a[k].x, a[k].y, a[k].z};
                v += bi[i] * aj[j];
            }
            m.SetValue(i + 1, j + 1, s * v);
        }
    gp_GTrsf g;
    g.SetVectorialPart(m);
    const gp_XYZ c0(a[0].x, a[0].y, a[0].z), c1(b[0].x, b[0].y, b[0].z);
    g.SetTranslationPart(c1 - m * c0);
    return g;
}

SweepResult runCurveSweep(const Part3Table& table, const Profile& profile, const Part3Table& spine,
                          const std::vector<std::pair<int, bool>>& spineChain, const Part3Table& guide,
                          const std::vector<std::pair<int, bool>>& guideChain, const Part3Table* end,
                          const DVec3& normal, double scale) {
    SweepResult out = unswept(table);
    const occt::TableShape in = occt::tableToShape(table, scale);
    const occt::TableShape spineShape = occt::tableToShape(spine, scale);
    Law law;
    law.spine = chainWire(spine, spineShape, spineChain, centroid(samplePoints(table)));
    TopExp::Vertices(law.spine, law.first, law.last);
    if (law.last.IsNull()) law.last = law.first;
    BRepAdaptor_CompCurve along(law.spine);
    gp_Pnt p0, p1;
    gp_Vec d0, d1;
    along.D1(along.FirstParameter(), p0, d0);
    along.D1(along.LastParameter(), p1, d1);
    const DVec3 t0 = ours(d0.XYZ()), t1 = ours(d1.XYZ());
    if (normal.norm() > 0 && !(std::abs(qnvec::dot(normal, t0)) > 1e-6 * t0.norm()))
        badOption("spine", "The spine starts along the section's plane");
    std::optional<occt::TableShape> guideShape;
    if (!guide.edges.empty()) {
        guideShape = occt::tableToShape(guide, scale);
        const TopoDS_Wire g = chainWire(guide, *guideShape, guideChain, ours(p0.XYZ()));
        law.mode = [g](BRepOffsetAPI_MakePipeShell& m) { m.SetMode(g, true, BRepFill_NoContact); };
    } else {
        law.mode = [](BRepOffsetAPI_MakePipeShell& m) { m.SetMode(false); };
    }
    law.tol3d = 1e-6 * scale;
    std::optional<occt::TableShape> endShape;
    if (end) endShape = occt::tableToShape(*end, scale);
    const Piped piped = pipeAll(table, in, profile, end, endShape ? &*endShape : nullptr, law, scale);

    // The section's copies for the signs of the history's last images.
    std::vector<TopoDS_Wire> firstWires, lastWires;
    std::vector<std::pair<TopoDS_Vertex, TopoDS_Vertex>> vertexPairs;
    for (const TopoDS_Vertex& v : in.vertices)
        if (piped.first.IsBound(v) && piped.last.IsBound(v))
            vertexPairs.emplace_back(TopoDS::Vertex(piped.first.Find(v)), TopoDS::Vertex(piped.last.Find(v)));
    const auto wiresOfCopies = [&](const TopTools_DataMapOfShapeShape& m) {
        std::vector<TopoDS_Wire> out;
        BRep_Builder b;
        for (const TopoDS_Edge& e : in.edges) {
            if (!m.IsBound(e)) continue;
            TopoDS_Wire w;
            b.MakeWire(w);
            b.Add(w, m.Find(e));
            out.push_back(w);
        }
        return out;
    };
    firstWires = wiresOfCopies(piped.first);
    lastWires = wiresOfCopies(piped.last);
    const gp_GTrsf motion = sectionMotion(firstWires, lastWires, vertexPairs, t0, t1, planeTol(table, scale) + law.tol3d);
    return tableOfPipes(
        table, in, piped, [](const TopoDS_Shape& x) { return x; }, gp_GTrsf(), motion, scale);
}

}  // namespace

void Tavrel3Part::helixSweep(qnbase::Prop& prop) {
    const double scale = scaleOf(*this);
    const Helix h = readHelix(table_, prop, scale);
    const Profile profile = profileOfTable(table_, "distance");
    SweepResult r = occt::guarded(QN_HERE, "Internal_error_geometry_decomposition",
                                  [&] { return runHelix(table_, h, profile, scale); });
    Swept swept = sweptFrom(*this, std::move(r), true);
    replaceTable(std::move(swept.table));
    setAssocHistory(swept.history);
}

std::shared_ptr<Tavrel3Part> Tavrel3Part::curveSweep(const std::shared_ptr<Geom3Part>& section,
                                                     const std::shared_ptr<Tavrel3Part>& spine,
                                                     const std::shared_ptr<Tavrel3Part>& guide,
                                                     const std::shared_ptr<Tavrel3Part>& endSection, qnbase::Prop&) {
    const std::shared_ptr<Tavrel3Part> part = tavrelCopy(section, "section");
    if (!spine) badOption("spine", "No geometry");
    if (!guide) badOption("guide", "No geometry");
    if (!endSection) badOption("endSection", "No geometry");
    const Part3Table& t = part->table();
    const double scale = scaleOf(*part);
    if (t.edges.empty()) badOption("section", "The section has no edges");
    const Profile profile = profileOfTable(t, "section");
    const DVec3 normal = sectionNormal(t, "section", scale);
    const std::vector<std::pair<int, bool>> spineChain = oneChain(spine->table(), "spine");
    std::vector<std::pair<int, bool>> guideChain;
    if (!guide->table().edges.empty()) guideChain = oneChain(guide->table(), "guide");
    const Part3Table& endTable = endSection->table();
    const bool ends = !endTable.vertices.empty() || !endTable.edges.empty() || !endTable.faces.empty();
    if (ends) {
        sectionNormal(endTable, "endSection", scale);
        const Profile endProfile = profileOfTable(endTable, "endSection");
        if (endProfile.faces.size() != profile.faces.size() || endProfile.chains.size() != profile.chains.size())
            badOption("endSection", "The end section's wires do not match the section's");
    }
    // The result spans the spine: its tolerances follow the largest of the inputs.
    const double extent = std::max({scale, scaleOf(*spine), scaleOf(*guide), scaleOf(*endSection)});
    SweepResult r = occt::guarded(QN_HERE, "Internal_error_geometry_decomposition", [&] {
        return runCurveSweep(t, profile, spine->table(), spineChain, guide->table(), guideChain,
                             ends ? &endTable : nullptr, normal, extent);
    });
    Swept swept = sweptFrom(*part, std::move(r), false);
    auto out = std::make_shared<Tavrel3Part>(std::move(swept.table));
    out->setAssocHistory(swept.history);
    return out;
}

}  // namespace qntavrel
