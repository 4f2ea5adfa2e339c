// The Booleans of 2-D table parts over Open CASCADE: the general fuse of the inputs' edges and
// vertices, the regions the split edges bound (BOPAlgo_BuilderFace on the plane), their labels
// from the input domains, joining, grouping with vertex and edge pairs, and their histories.
#include "tavrel2csg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include <BOPAlgo_BuilderFace.hxx>
#include <BOPTools_AlgoTools3D.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IntTools_Context.hxx>
#include <Message_Alert.hxx>
#include <Message_Report.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <NCollection_DataMap.hxx>

#include "assochistory.h"
#include "box.h"
#include "csgopts.h"
#include "exception.h"
#include "geom2assembly.h"
#include "geomassoc.h"
#include "geomutil.h"
#include "inputtables.h"
#include "occtbooleans.h"
#include "occtbridge2.h"
#include "occtguard.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrel2part.h"
#include "tavrel3csg.h"
#include "tavrelmanifolds.h"

namespace qntavrel {

namespace {

using occt::EntityHistory;
using Origin = std::pair<int, int>;  // (input, domain label)
using Rows = std::array<std::vector<TopoDS_Shape>, 2>;

[[noreturn]] void notATablePart() { QN_THROW("Internal_geometry_error", "Tavrel2Part object expected"); }

// Subtask names only reach a runner that is there; a null runner means that the work goes on
// without progress reports.
void enter(CsgRunner* runner, const char* task) {
    if (runner) runner->setSubTask(task);
}

// The tables of the inputs: a part's own, an assembly's parts joined in its numbering.
using InputTables = TableInputs<Part2Table>;

// The parts of an assembly as one table: maps[p][d] numbers the vertices (d = 0) and edges
// (d = 1) of part p, maps[p][2][l + v(p)] its domain or void l (v(p) its voids).
Part2Table joinInNumbering(const std::vector<const Part2Table*>& parts,
                           const std::vector<std::array<std::vector<int>, 3>>& maps) {
    // Works in two passes: the first sums the row counts so that every row can be written straight
    // to its final place, the second copies each part's rows while translating vertex numbers and
    // labels. The label map of a part with 1 void and 2 domains has four entries: index 0 is void
    // -1, index 1 the exterior, indices 2 and 3 the domains 1 and 2.
    Part2Table out;
    std::size_t counts[2] = {0, 0};
    for (const Part2Table* t : parts) {
        counts[0] += t->vertices.size();
        counts[1] += t->edges.size();
    }
    out.vertices.resize(counts[0]);
    out.edges.resize(counts[1]);
    std::vector<char> hit[2] = {std::vector<char>(counts[0], 0), std::vector<char>(counts[1], 0)};
    out.type = parts.empty() ? -1 : parts.front()->type;
    out.gtol = 0.0;
    int lo = 0, hi = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Part2Table& t = *parts[p];
        const auto& m = maps[p];
        // The lookups below index the maps without bounds checks, so their sizes must match the
        // part exactly. The exterior must map to the exterior; otherwise label 0 would turn into a
        // domain or void of the assembly.
        if (m[0].size() != t.vertices.size() || m[1].size() != t.edges.size() ||
            m[2].size() != static_cast<std::size_t>(t.numVoids + 1 + t.numDomains) ||
            m[2][static_cast<std::size_t>(t.numVoids)] != 0)
            QN_THROW("Internal_geometry_error", "Assembly numbering incomplete");
        for (std::size_t d = 0; d < 2; ++d)
            for (int k : m[d]) {
                // The sizes of the maps add up to counts[d], so numbers that are in range and free
                // of duplicates form a permutation. This is what guarantees that each row of out
                // is written exactly once and none stays default constructed.
                if (k < 0 || static_cast<std::size_t>(k) >= counts[d] || hit[d][static_cast<std::size_t>(k)])
                    QN_THROW("Internal_geometry_error", "Assembly numbering not one to one");
                hit[d][static_cast<std::size_t>(k)] = 1;
            }
        // Labels are not tested for duplicates as the vertex and edge numbers are; only their
        // extremes are kept, which become numDomains and numVoids below. With the labels -2 to 5
        // the result has 2 voids and 5 domains.
        for (int l : m[2]) lo = std::min(lo, l), hi = std::max(hi, l);
        const auto label = [&](int l) { return m[2][static_cast<std::size_t>(l + t.numVoids)]; };
        // A negative vertex number marks an edge without end vertices and passes through
        // unchanged, since it has no entry in the map.
        const auto vertex = [&](int v) { return v < 0 ? v : m[0][static_cast<std::size_t>(v)]; };
        for (std::size_t v = 0; v < t.vertices.size(); ++v) {
            Part2Table::Vertex row = t.vertices[v];
            row.domain = label(row.domain);
            out.vertices[static_cast<std::size_t>(m[0][v])] = row;
        }
        for (std::size_t e = 0; e < t.edges.size(); ++e) {
            Part2Table::Edge row = t.edges[e];
            row.start = vertex(row.start);
            row.end = vertex(row.end);
            row.up = label(row.up);
            row.down = label(row.down);
            out.edges[static_cast<std::size_t>(m[1][e])] = row;
        }
        if (t.type != out.type) out.type = -1;
        out.gtol = std::max(out.gtol, t.gtol);
    }
    // No parts, or parts without a positive tolerance, leave 0 here; the default of a fresh table
    // takes its place.
    if (out.gtol <= 0) out.gtol = Part2Table().gtol;
    out.numDomains = hi;
    out.numVoids = -lo;
    checkTable(out);
    return out;
}

InputTables inputTables(const std::vector<std::shared_ptr<Geom>>& inputs) {
    return inputTablesOf<Tavrel2Part, Geom2Assembly, 3, Part2Table>(inputs, joinInNumbering, notATablePart);
}

// The scale and the largest coordinate of all inputs together (1 and 0 for none).
std::pair<double, double> scaleAndLargest(const std::vector<const Geom*>& inputs) {
    // Empty inputs are left out of the box. For a box from (-3, 0) to (1, 2) the largest
    // coordinate is 3, as the absolute values of both corners count.
    qngeom::Box box;
    for (const Geom* g : inputs) {
        const std::shared_ptr<qngeom::Box> b = g->getCoordBox(GeomMesh::BOX0);
        if (b && !b->isEmpty()) box.extend(*b);
    }
    // A scale of 1 keeps the later products and divisions by it meaningful, and a largest
    // coordinate of 0 makes the absolute repair tolerance 0.
    if (box.isEmpty()) return {1.0, 0.0};
    double largest = 0.0;
    for (int a = 0; a < 2; ++a)
        largest = std::max({largest, std::abs(box.getMinCoord(a)), std::abs(box.getMaxCoord(a))});
    const double s = box.getScale();
    return {s > 0 ? s : 1.0, largest};
}

int commonType(const std::vector<const Part2Table*>& tables) {
    if (tables.empty()) return -1;
    // Once the type has become -1 it stays so: a later table either is of type -1 itself or
    // differs and sets it again. The types 2, 1, 2 therefore give -1.
    int type = tables.front()->type;
    for (const Part2Table* t : tables)
        if (t->type != type) type = -1;
    return type;
}

double largestGTol(const std::vector<const Part2Table*>& tables, double given) {
    // The result is at least the given value and at least that of every table, so that no input is
    // held to a tighter tolerance than its own. It is positive even if all of them are 0.
    double gtol = given;
    for (const Part2Table* t : tables) gtol = std::max(gtol, t->gtol);
    return gtol > 0 ? gtol : Part2Table().gtol;
}

// The type asked for, or -1 where the table breaks its rules.
int fittingType(int type, const Part2Table& t) {
    // Type 0 allows no edges and no vertex inside a domain, type 1 no domains beside edges and no
    // isolated vertices, type 2 needs a domain on at least one side of each edge and around each
    // isolated vertex. Voids count as no domain here. The test reads labels, so it has to run
    // after applyLabels. Type -1 passes unchanged.
    for (const Part2Table::Edge& e : t.edges) {
        if (type == 0) return -1;
        if (type == 1 && (e.up >= 1 || e.down >= 1)) return -1;
        if (type == 2 && e.up < 1 && e.down < 1) return -1;
    }
    for (const Part2Table::Vertex& v : t.vertices) {
        if (!v.isolated) continue;
        if ((type == 0 && v.domain >= 1) || type == 1 || (type == 2 && v.domain < 1)) return -1;
    }
    return type;
}

// The inputs' edges and vertices after the general fuse (or gathered unchanged): a table with
// the labels that the back conversion gives them, the shape behind each of its rows, the images
// of every input sub-shape and the history of the inputs' vertices and edges.
struct Arrangement {
    // One entry per input, in input order. The faces in them are the input domains that regions
    // are later classified against, so they must live as long as the labelling goes on.
    std::vector<occt::TableShape2> shapes;
    Part2Table table;
    // rows[0] holds the vertex shapes and rows[1] the edge shapes, in the order of the table's
    // rows. Two parts that share a shape here coincide there, which is how pairs are found.
    Rows rows;
    std::vector<EntityHistory> history;
    std::function<std::vector<TopoDS_Shape>(const TopoDS_Shape&)> images;
};

// Runs from tables to shapes, through the fuse or a plain compound, and back to one table. The
// labels that come back are provisional: unionOf overwrites them from the regions. The given type
// is passed to the back conversion and gets tested against the final labels later.
Arrangement arrange(const std::vector<const Part2Table*>& tables, bool fuse, double fuzzy, double scale, int type,
                    double gtol, CsgRunner* runner) {
    Arrangement a;
    enter(runner, "convert");
    a.shapes.reserve(tables.size());
    for (const Part2Table* t : tables) a.shapes.push_back(occt::tableToShape2(*t, scale));
    // Every edge and isolated vertex an argument of its own, so that those of one input meet.
    TopTools_ListOfShape arguments;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        for (const TopoDS_Edge& e : a.shapes[i].edges) arguments.Append(e);
        // Only isolated vertices are added by themselves, because the others already come along as
        // ends of their edges.
        for (std::size_t v = 0; v < tables[i]->vertices.size(); ++v)
            if (tables[i]->vertices[v].isolated) arguments.Append(a.shapes[i].vertices[v]);
    }
    TopoDS_Shape result;
    if (fuse) {
        occt::FusedShapes f = occt::fuseShapes(arguments, fuzzy, runner);
        result = f.shape;
        a.images = std::move(f.images);
    } else {
        TopoDS_Compound all;
        BRep_Builder builder;
        builder.MakeCompound(all);
        for (TopTools_ListOfShape::Iterator it(arguments); it.More(); it.Next()) builder.Add(all, it.Value());
        result = all;
        // Without a fuse each shape is its own image, so the back conversion and the history need
        // no separate path for gathered inputs.
        a.images = [](const TopoDS_Shape& s) { return std::vector<TopoDS_Shape>{s}; };
    }
    enter(runner, "convert back");
    std::vector<occt::ShapeInput2> in;
    // These entries point into a.shapes and are used only for the conversion below, before a is
    // returned.
    for (std::size_t i = 0; i < tables.size(); ++i) in.push_back({tables[i], &a.shapes[i], a.images});
    a.table = occt::shapeToTable2(result, in, type, gtol, nullptr, &a.history, &a.rows);
    return a;
}

// The regions that the edges of a table bound on the plane: per region its face, whether it is
// bounded, an inner point and its lowest edge; per edge the regions on its up and down side,
// per isolated vertex the bounded region holding it (-1 for none).
struct Regions {
    // faces, bounded, inner and lowestEdge run in parallel, indexed by region. For a region that
    // is not bounded, inner is a default point without meaning and must not be classified.
    std::vector<TopoDS_Face> faces;
    std::vector<char> bounded;
    std::vector<gp_Pnt2d> inner;
    std::vector<int> lowestEdge;
    // Index 0 is the up side, index 1 the down side. A side stays -1 if no face was found there,
    // which applyLabels reads as the exterior.
    std::vector<std::array<int, 2>> side;
    std::vector<int> vertexRegion;
};

// The simple loops among edges: connected sets whose every vertex has two edge ends, each as
// its edges (indices into edges) oriented to run counter-clockwise.
std::vector<std::vector<std::pair<int, TopAbs_Orientation>>> simpleLoops(const std::vector<TopoDS_Shape>& edges) {
    // Joins the edges into components by their shared vertices, rules out those with a vertex of
    // other than two edge ends, and walks the rest edge by edge. A closed edge with one vertex has
    // both ends there and so counts as a loop of one edge.
    TopTools_IndexedMapOfShape vertexIndex;
    std::vector<std::array<int, 2>> ends(edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        TopoDS_Vertex a, b;
        // The edge is taken forward so that end 0 is where its curve begins, whatever orientation
        // the shape carries. The walk and the area below rely on this.
        TopExp::Vertices(TopoDS::Edge(edges[e].Oriented(TopAbs_FORWARD)), a, b);
        // One edge without an end vertex gives up the search for all of them. regionsOf then hands
        // over every edge in both senses, which is slower but needs no loops.
        if (a.IsNull() || b.IsNull()) return {};
        ends[e] = {vertexIndex.Add(a) - 1, vertexIndex.Add(b) - 1};
    }
    const std::size_t nv = static_cast<std::size_t>(vertexIndex.Extent());
    // Per vertex its edge ends (edge, 0 first or 1 last); a vertex of more or fewer than two
    // marks its component as no simple loop.
    std::vector<std::vector<std::pair<int, int>>> around(nv);
    std::vector<std::size_t> parent(nv);
    for (std::size_t v = 0; v < nv; ++v) parent[v] = v;
    // Union-find with path halving: each step hangs a vertex onto its grandparent, which keeps
    // long chains of edges cheap to look up.
    const auto root = [&](std::size_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (std::size_t e = 0; e < edges.size(); ++e) {
        for (int end = 0; end < 2; ++end)
            around[static_cast<std::size_t>(ends[e][static_cast<std::size_t>(end)])].emplace_back(static_cast<int>(e), end);
        parent[root(static_cast<std::size_t>(ends[e][0]))] = root(static_cast<std::size_t>(ends[e][1]));
    }
    std::vector<char> simple(nv, 1), walked(edges.size(), 0);
    // The mark goes to the root of the component, so one branching or dangling vertex excludes all
    // edges connected to it. All edges must have been joined before this, or the root could still
    // change.
    for (std::size_t v = 0; v < nv; ++v)
        if (around[v].size() != 2) simple[root(v)] = 0;
    std::vector<std::vector<std::pair<int, TopAbs_Orientation>>> out;
    for (std::size_t e0 = 0; e0 < edges.size(); ++e0) {
        if (walked[e0] || !simple[root(static_cast<std::size_t>(ends[e0][0]))]) continue;
        std::vector<std::pair<int, TopAbs_Orientation>> loop;
        int e = static_cast<int>(e0), end = 1;  // arrived at the last vertex of e, run forward
        loop.emplace_back(e, TopAbs_FORWARD);
        walked[e0] = 1;
        for (;;) {
            const auto& here = around[static_cast<std::size_t>(ends[static_cast<std::size_t>(e)][static_cast<std::size_t>(end)])];
            // The vertex has exactly two edge ends, so the one that is not the arrival is the way
            // on. For a single closed edge this is its own first end, and the walk stops at once.
            const std::pair<int, int> next = here[0] == std::make_pair(e, end) ? here[1] : here[0];
            if (next.first == static_cast<int>(e0)) break;
            e = next.first;
            // An edge entered at end 0 is left at end 1 and so runs forward; one entered at end 1
            // runs reversed.
            end = 1 - next.second;
            walked[static_cast<std::size_t>(e)] = 1;
            loop.emplace_back(e, next.second == 0 ? TopAbs_FORWARD : TopAbs_REVERSED);
        }
        // The signed area of the loop through samples along its edges (exact for segments).
        double area = 0;
        gp_Pnt2d last;
        bool first = true;
        for (const auto& [k, o] : loop) {
            double f, l;
            const Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(edges[static_cast<std::size_t>(k)]), f, l);
            for (int j = 0; j <= 4; ++j) {
                const double u = o == TopAbs_FORWARD ? f + (l - f) * j / 4 : l - (l - f) * j / 4;
                const gp_Pnt p = c->Value(u);
                if (!first) area += last.X() * p.Y() - p.X() * last.Y();
                last = gp_Pnt2d(p.X(), p.Y());
                first = false;
            }
        }
        // Only the orientations flip; the edges stay in the order of the walk. Callers may use the
        // loop as a set of oriented edges but not as a path in list order.
        if (area < 0)
            for (auto& [k, o] : loop) o = o == TopAbs_FORWARD ? TopAbs_REVERSED : TopAbs_FORWARD;
        out.push_back(std::move(loop));
    }
    return out;
}

// Simple loops go to BOPAlgo_BuilderFace once, counter-clockwise (its wire splitter walks a
// loop given in both senses in time growing with the square of its length); each one's outside
// is then a hole of the innermost bounded region holding it, or the unbounded region.
Regions regionsOf(const Part2Table& t, const Rows& rows, const Handle(Geom_Plane)& plane, double tol,
                  CsgRunner* runner) {
    // Lets the builder split the plane, measures the faces it returns, hangs the loops as holes
    // into the faces around them, and only then records which region lies on each side of an edge.
    // The holes must come first, as an edge's outer side is read from the hole wire.
    enter(runner, "build");
    Regions r;
    BRep_Builder builder;
    TopoDS_Face base;
    builder.MakeFace(base, plane, tol);
    TopTools_IndexedMapOfShape edgeIndex;
    // The map compares shapes without their orientation, so an edge is found again in a face
    // whichever way it runs there. Index minus one is the row, which needs a shape of its own
    // behind each row.
    for (const TopoDS_Shape& e : rows[1]) edgeIndex.Add(e);
    const auto loops = simpleLoops(rows[1]);
    std::vector<char> inLoop(rows[1].size(), 0);
    TopTools_ListOfShape edges;
    for (const auto& loop : loops)
        for (const auto& [e, o] : loop) {
            inLoop[static_cast<std::size_t>(e)] = 1;
            edges.Append(rows[1][static_cast<std::size_t>(e)].Oriented(o));
        }
    for (std::size_t e = 0; e < rows[1].size(); ++e) {
        if (inLoop[e]) continue;
        // An edge outside the simple loops may border a region on either side, and a wire uses an
        // edge in one sense only, so both senses are offered.
        edges.Append(rows[1][e].Oriented(TopAbs_FORWARD));
        edges.Append(rows[1][e].Oriented(TopAbs_REVERSED));
    }
    Handle(IntTools_Context) context = new IntTools_Context;
    BOPAlgo_BuilderFace areas;
    areas.SetFace(base);
    areas.SetShapes(edges);
    areas.SetContext(context);
    areas.SetRunParallel(false);
    areas.Perform();
    if (areas.HasErrors())
        QN_THROW("Internal_error_geometry_decomposition", "Regions: " + occt::alertNames(areas.GetReport()));
    std::vector<TopoDS_Face> faces;
    for (TopTools_ListOfShape::Iterator it(areas.Areas()); it.More(); it.Next()) faces.push_back(TopoDS::Face(it.Value()));
    // Per face its area: the unbounded region has no wire or only holes (a negative area). A
    // face with an open wire is a dangling chain walked one way and bounds nothing, whatever
    // area the wire seems to enclose.
    std::vector<double> area(faces.size(), 0.0);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        // A face without any wire is the whole plane; its area stays 0 and it counts as unbounded.
        if (!TopoDS_Iterator(faces[f]).More()) continue;
        bool open = false;
        for (TopExp_Explorer w(faces[f], TopAbs_WIRE); w.More() && !open; w.Next()) {
            TopoDS_Vertex first, last;
            TopExp::Vertices(TopoDS::Wire(w.Current()), first, last);
            open = !first.IsNull() && !last.IsNull() && !first.IsSame(last);
        }
        // Skipping the measurement leaves the area 0, so that the face is not taken for a bounded
        // region in any of the tests below.
        if (open) continue;
        GProp_GProps props;
        BRepGProp::SurfaceProperties(faces[f], props);
        area[f] = props.Mass();
    }
    if (!loops.empty()) {
        // Per bounded face its box; per loop the face it bounds.
        std::vector<Bnd_Box> box(faces.size());
        // Filled before any hole is added, so that an edge of a loop leads to the face inside that
        // loop and not to the one around it.
        NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> faceOfEdge;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (area[f] <= 0) continue;
            BRepBndLib::Add(faces[f], box[f]);
            for (TopExp_Explorer x(faces[f], TopAbs_EDGE); x.More(); x.Next()) faceOfEdge.Bind(x.Current(), static_cast<int>(f));
        }
        for (const auto& loop : loops) {
            const TopoDS_Edge& e = TopoDS::Edge(rows[1][static_cast<std::size_t>(loop.front().first)]);
            const int own = faceOfEdge.IsBound(e) ? faceOfEdge.Find(e) : -1;
            double f, l;
            // The middle of one edge stands for the whole loop in the search for its container.
            // This needs loops that do not cross one another.
            const gp_Pnt p = BRep_Tool::Curve(e, f, l)->Value((f + l) / 2);
            int container = -1;
            for (std::size_t k = 0; k < faces.size(); ++k) {
                if (static_cast<int>(k) == own || area[k] <= 0 || box[k].IsOut(p)) continue;
                // Of all faces holding the point the smallest wins. With nested loops of area 100,
                // 25 and 4 the last one lies in the first two and becomes a hole of the one with
                // 25. The areas are those from before the holes were added, so the order of the
                // loops does not change the outcome.
                if (container >= 0 && area[k] >= area[static_cast<std::size_t>(container)]) continue;
                if (BRepClass_FaceClassifier(faces[k], gp_Pnt2d(p.X(), p.Y()), tol).State() == TopAbs_IN)
                    container = static_cast<int>(k);
            }
            // A loop that lies in no bounded face has the unbounded region outside; nothing is
            // added, and that side of its edges stays -1.
            if (container < 0) continue;
            TopoDS_Wire hole;
            builder.MakeWire(hole);
            for (const auto& [k, o] : loop) builder.Add(hole, rows[1][static_cast<std::size_t>(k)].Oriented(o));
            // The loop runs counter-clockwise with its inside on the left. Reversed, it has the
            // container on the left, which is what a hole needs and what the side test below
            // reads.
            builder.Add(faces[static_cast<std::size_t>(container)], hole.Reversed());
        }
    }
    r.side.assign(t.edges.size(), {-1, -1});
    for (const TopoDS_Face& face : faces) {
        // Each pass appends one entry, so k is also the position in faces and area; skipping a
        // face here would shift all later regions against their areas.
        const int k = static_cast<int>(r.faces.size());
        const bool bounded = area[static_cast<std::size_t>(k)] > 0;
        gp_Pnt2d inner;
        if (bounded) {
            gp_Pnt p;
            // The origins of a region are decided at this one point, so a bounded region without
            // one cannot be labelled and ends the operation.
            if (BOPTools_AlgoTools3D::PointInFace(face, p, inner, context) != 0)
                QN_THROW("Internal_error_geometry_decomposition", "Region", k, "No point inside the region");
        }
        int lowest = std::numeric_limits<int>::max();
        for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
            const int index = edgeIndex.FindIndex(x.Current());
            if (index == 0) continue;
            const auto e = static_cast<std::size_t>(index - 1);
            lowest = std::min(lowest, static_cast<int>(e));
            const TopAbs_Orientation o = x.Current().Orientation();
            if (o == TopAbs_INTERNAL || o == TopAbs_EXTERNAL) {
                // An edge inside a face that does not bound it has the same region on both sides.
                r.side[e] = {k, k};
                continue;
            }
            // The region lies left of the edge run forward (the plane's normal is +z); the
            // table's up side is left of start to end, which is forward for sense +1.
            const bool left = o == TopAbs_FORWARD;
            // With sense +1 a forward edge puts the region on the up side and a reversed one on
            // the down side. With sense -1 the curve runs from end to start, and both answers
            // swap.
            r.side[e][left == (t.edges[e].sense > 0) ? 0 : 1] = k;
        }
        r.faces.push_back(face);
        r.bounded.push_back(bounded ? 1 : 0);
        r.inner.push_back(inner);
        r.lowestEdge.push_back(lowest);
    }
    r.vertexRegion.assign(t.vertices.size(), -1);
    for (std::size_t v = 0; v < t.vertices.size(); ++v) {
        // Vertices with edges need no region, since applyLabels gives them label 0. An isolated
        // vertex takes the first bounded region that has it strictly inside; on a boundary or
        // outside all of them it keeps -1.
        if (!t.vertices[v].isolated) continue;
        const gp_Pnt2d p(t.vertices[v].point.x, t.vertices[v].point.y);
        for (std::size_t k = 0; k < r.faces.size() && r.vertexRegion[v] < 0; ++k)
            if (r.bounded[k] && BRepClass_FaceClassifier(r.faces[k], p, tol).State() == TopAbs_IN)
                r.vertexRegion[v] = static_cast<int>(k);
    }
    return r;
}

// Per region the input domains (input, label) holding its inner point, sorted; only the
// inputs whose flag in use is set count.
std::vector<std::vector<Origin>> originsOf(const Regions& r, const std::vector<occt::TableShape2>& shapes,
                                           const std::vector<char>& use, double tol) {
    std::vector<std::vector<Origin>> out(r.faces.size());
    // One point per region is enough because after a fuse the edges of the inputs are among those
    // bounding the regions, so that a region lies either inside an input domain or outside it.
    // Unbounded regions keep an empty list.
    for (std::size_t k = 0; k < r.faces.size(); ++k) {
        if (!r.bounded[k]) continue;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            if (!use[i]) continue;
            for (std::size_t f = 0; f < shapes[i].faces.size(); ++f)
                if (BRepClass_FaceClassifier(shapes[i].faces[f], r.inner[k], tol).State() == TopAbs_IN)
                    out[k].emplace_back(static_cast<int>(i), shapes[i].faceDomain[f]);
        }
        // Sorting puts the lowest input and label in front, which label uses for the numbering.
        // Removing duplicates keeps a domain that was found through several faces from entering
        // the history twice.
        std::sort(out[k].begin(), out[k].end());
        out[k].erase(std::unique(out[k].begin(), out[k].end()), out[k].end());
    }
    return out;
}

// Per region its label; per result domain (1..) the input domains it lies in.
struct Labelled {
    // Positive values are domains, negative ones voids, 0 the exterior. domainOrigins is indexed
    // by the label itself, so its entry 0 is unused.
    std::vector<int> region;
    std::vector<std::vector<Origin>> domainOrigins;
    int numVoids = 0;
};

// The domains are numbered first, as the voids are defined by having one as a neighbour. The
// origins are taken by value because they move into the result. Three regions with the first
// origins (0,2), (0,1) and none get the labels 2, 1 and, with solidify, 3.
Labelled label(const Regions& r, std::vector<std::vector<Origin>> origins, bool solidify) {
    const std::size_t n = r.faces.size();
    std::vector<std::size_t> domains;
    for (std::size_t k = 0; k < n; ++k)
        if (r.bounded[k] && (solidify || !origins[k].empty())) domains.push_back(k);
    // By first origin, those without after the others; then by lowest edge.
    const Origin none(std::numeric_limits<int>::max(), 0);
    // Several regions share a first origin when an input domain was split; the lowest edge then
    // orders them, so their numbers follow the order of the edges.
    std::sort(domains.begin(), domains.end(), [&](std::size_t a, std::size_t b) {
        const Origin oa = origins[a].empty() ? none : origins[a].front();
        const Origin ob = origins[b].empty() ? none : origins[b].front();
        return std::tie(oa, r.lowestEdge[a]) < std::tie(ob, r.lowestEdge[b]);
    });
    Labelled out;
    out.region.assign(n, 0);
    out.domainOrigins.resize(domains.size() + 1);
    for (std::size_t d = 0; d < domains.size(); ++d) {
        out.region[domains[d]] = static_cast<int>(d) + 1;
        out.domainOrigins[d + 1] = std::move(origins[domains[d]]);
    }
    std::vector<char> nextToDomain(n, 0);
    for (const auto& [a, b] : r.side) {
        // A missing side stands for the unbounded region, which can neither be a domain nor become
        // a void.
        if (a < 0 || b < 0) continue;
        if (out.region[static_cast<std::size_t>(a)] > 0) nextToDomain[static_cast<std::size_t>(b)] = 1;
        if (out.region[static_cast<std::size_t>(b)] > 0) nextToDomain[static_cast<std::size_t>(a)] = 1;
    }
    std::vector<std::size_t> voids;
    // A bounded region without a domain next to it keeps label 0, for instance one enclosed only
    // by curves that border no domain. With solidify every bounded region already has a positive
    // label and no voids arise.
    for (std::size_t k = 0; k < n; ++k)
        if (r.bounded[k] && out.region[k] == 0 && nextToDomain[k]) voids.push_back(k);
    std::sort(voids.begin(), voids.end(), [&](std::size_t a, std::size_t b) { return r.lowestEdge[a] < r.lowestEdge[b]; });
    // The counter is raised before it is negated, so the first void is -1.
    for (std::size_t k : voids) out.region[k] = -++out.numVoids;
    return out;
}

// Merged vertices keep the first one's point, so that the ends of the other edges may lie up to
// the fuzzy value away: the tolerance grows to twice the largest such distance relative to
// scale (a margin for the result's own scale).
void coverEnds(Part2Table& t, double scale) {
    double largest = 0.0;
    for (const Part2Table::Edge& e : t.edges) {
        if (e.start < 0) continue;
        // The curve parameters always run from t0 to t1, while the sense tells which of the two
        // belongs to the start vertex. Mixing them up would measure the length of the edge instead
        // of the gap at its ends.
        qnvec::DVec2 a, b;
        e.curve->curveEval0(e.sense > 0 ? e.t0 : e.t1, a);
        e.curve->curveEval0(e.sense > 0 ? e.t1 : e.t0, b);
        const qnvec::DVec2& s = t.vertices[static_cast<std::size_t>(e.start)].point;
        const qnvec::DVec2& u = t.vertices[static_cast<std::size_t>(e.end)].point;
        largest = std::max({largest, std::hypot(a.x - s.x, a.y - s.y), std::hypot(b.x - u.x, b.y - u.y)});
    }
    // A largest gap of 0.003 at scale 2 gives a relative tolerance of at least 2 * 0.003 / 2 =
    // 0.003. The tolerance only grows.
    t.gtol = std::max(t.gtol, 2 * largest / scale);
}

// The labels of l on the table whose regions r are.
void applyLabels(Part2Table& t, const Regions& r, const Labelled& l) {
    // Region -1 means that no bounded region was found and becomes the exterior.
    const auto of = [&](int k) { return k < 0 ? 0 : l.region[static_cast<std::size_t>(k)]; };
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        t.edges[e].up = of(r.side[e][0]);
        t.edges[e].down = of(r.side[e][1]);
    }
    for (std::size_t v = 0; v < t.vertices.size(); ++v)
        t.vertices[v].domain = t.vertices[v].isolated ? of(r.vertexRegion[v]) : 0;
    // Entry 0 of the origins is unused, hence one less than their number.
    t.numDomains = static_cast<int>(l.domainOrigins.size()) - 1;
    t.numVoids = l.numVoids;
}

// The domain entries of the inputs' histories: input domain (i, l) to every result domain
// whose origins hold it.
void domainHistory(std::vector<EntityHistory>& history, const std::vector<const Part2Table*>& tables,
                   const Labelled& l) {
    // history must already hold one entry per table; its domain lists are replaced, since the back
    // conversion knew nothing of the new labels. Domain l is stored at index l - 1.
    for (std::size_t i = 0; i < tables.size(); ++i)
        history[i][2].assign(static_cast<std::size_t>(tables[i]->numDomains), {});
    // Two overlapping discs, one per input, give three regions. Those with the origins {(0,1)} and
    // {(0,1),(1,1)} become domains 1 and 2 in the order of their lowest edges, and {(1,1)} becomes
    // 3. Input 0's domain then leads to 1 and 2, input 1's to the overlap and 3.
    for (std::size_t d = 1; d < l.domainOrigins.size(); ++d)
        for (const auto& [i, label] : l.domainOrigins[d])
            history[static_cast<std::size_t>(i)][2][static_cast<std::size_t>(label - 1)].emplace_back(static_cast<int>(d), 1);
}

struct Result {
    Part2Table table;
    std::vector<EntityHistory> history;
};

// The labelled union of the inputs (fused or gathered) with one history per input.
Result unionOf(const std::vector<const Part2Table*>& tables, bool fuse, double fuzzy, bool solidify, int type,
               double gtol, double scale, CsgRunner* runner) {
    // Needs at least one table, as the plane is taken from the first input's shapes; csg2Impl
    // treats the empty case itself. Without fuse only the labelling is new. The tolerance is
    // relative, so it is multiplied by scale for the geometric tests.
    Arrangement a = arrange(tables, fuse, fuzzy, scale, type, gtol, runner);
    const Regions r = regionsOf(a.table, a.rows, a.shapes.front().plane, gtol * scale, runner);
    enter(runner, "history");
    const Labelled l = label(r, originsOf(r, a.shapes, std::vector<char>(tables.size(), 1), gtol * scale), solidify);
    applyLabels(a.table, r, l);
    coverEnds(a.table, scale);
    // The type can only be tested once the labels are final, and checkTable must see the final
    // labels, tolerance and type together.
    a.table.type = fittingType(type, a.table);
    checkTable(a.table);
    domainHistory(a.history, tables, l);
    return {std::move(a.table), std::move(a.history)};
}

// The inputs joined unchanged in input order: domains and voids shifted by those before.
Result joined(const std::vector<const Part2Table*>& tables, int type, double gtol) {
    Result out;
    out.table.type = type;
    out.table.gtol = gtol;
    int domains = 0, voids = 0;
    for (const Part2Table* t : tables) {
        const int v0 = static_cast<int>(out.table.vertices.size());
        // Domains shift up and voids shift down. After a part with 2 domains and 1 void, the next
        // part's domain 1 becomes 3 and its void -1 becomes -2, while the exterior stays 0.
        const auto shift = [&](int l) { return l > 0 ? l + domains : l < 0 ? l - voids : 0; };
        EntityHistory h;
        for (Part2Table::Vertex row : t->vertices) {
            row.domain = shift(row.domain);
            // The history entry is the current size, so it has to be written before the row is
            // appended.
            h[0].push_back({{static_cast<int>(out.table.vertices.size()), 1}});
            out.table.vertices.push_back(row);
        }
        for (Part2Table::Edge row : t->edges) {
            // Edges without end vertices keep their negative markers; shifting these would make
            // them point at real vertices.
            if (row.start >= 0) row.start += v0, row.end += v0;
            row.up = shift(row.up);
            row.down = shift(row.down);
            h[1].push_back({{static_cast<int>(out.table.edges.size()), 1}});
            out.table.edges.push_back(row);
        }
        for (int d = 1; d <= t->numDomains; ++d) h[2].push_back({{d + domains, 1}});
        // The offsets grow only after all rows of the part are done, because shift reads them by
        // reference.
        domains += t->numDomains;
        voids += t->numVoids;
        out.history.push_back(std::move(h));
    }
    out.table.numDomains = domains;
    out.table.numVoids = voids;
    checkTable(out.table);
    return out;
}

std::array<int, 4> counts2(const Part2Table& t) {
    // The fourth count belongs to a dimension that a 2-D part does not have.
    return {static_cast<int>(t.vertices.size()), static_cast<int>(t.edges.size()), t.numDomains, 0};
}

std::shared_ptr<AssocHistory> historyOf(const Result& r, const std::vector<const Part2Table*>& tables) {
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps;
    for (std::size_t i = 0; i < tables.size(); ++i)
        maps.push_back(occt::historyAssoc(r.history[i], 2, counts2(*tables[i]), counts2(r.table)));
    return std::make_shared<AssocHistory>(maps);
}

// The part of input i in a grouping with imprint: the images of its vertices and edges, and the
// edges and isolated vertices of the arrangement inside its domains, labelled by its domains
// only. Input i comes first in the conversion, so that its own entities keep its order, curves
// and senses. history gets input i's history into the part, keys the shape behind each part row.
Part2Table imprintedPart(const Arrangement& a, const std::vector<const Part2Table*>& tables, std::size_t i,
                         bool solidify, double scale, double tol, EntityHistory& history, Rows& keys,
                         CsgRunner* runner) {
    // Selects the edges and vertices of the arrangement that belong to this part, converts them to
    // a table of their own, and finds regions and labels again for this table alone. Regions of
    // the whole arrangement cannot be reused, as edges of other inputs outside the part's domains
    // are left out here.
    const Part2Table& t = a.table;
    const occt::TableShape2& own = a.shapes[i];
    const auto insideOwn = [&](const qnvec::DVec2& p) {
        for (const TopoDS_Face& f : own.faces)
            if (BRepClass_FaceClassifier(f, gp_Pnt2d(p.x, p.y), tol).State() == TopAbs_IN) return true;
        return false;
    };
    std::vector<char> keepEdge(t.edges.size(), 0), onEdge(t.vertices.size(), 0);
    // Images of the input's own edges stay even where they border no domain, so that its free
    // curves are not lost.
    for (const auto& images : a.history[i][1])
        for (const auto& [e, sign] : images) keepEdge[static_cast<std::size_t>(e)] = 1;
    TopoDS_Compound compound;
    BRep_Builder builder;
    builder.MakeCompound(compound);
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const Part2Table::Edge& row = t.edges[e];
        // After the fuse an edge does not cross the input's boundaries, so its middle decides for
        // all of it. An input without faces has no inside and takes no foreign edges.
        if (!keepEdge[e] && !own.faces.empty()) {
            qnvec::DVec2 mid;
            row.curve->curveEval0((row.t0 + row.t1) / 2, mid);
            keepEdge[e] = insideOwn(mid) ? 1 : 0;
        }
        if (!keepEdge[e]) continue;
        builder.Add(compound, a.rows[1][e]);
        for (int v : {row.start, row.end})
            if (v >= 0) onEdge[static_cast<std::size_t>(v)] = 1;
    }
    std::vector<char> keepVertex(t.vertices.size(), 0);
    for (const auto& images : a.history[i][0])
        for (const auto& [v, sign] : images) keepVertex[static_cast<std::size_t>(v)] = 1;
    for (std::size_t v = 0; v < t.vertices.size(); ++v) {
        // A vertex on a kept edge is already in the compound through that edge. Adding it once
        // more would also offer it as a vertex of its own.
        if (onEdge[v]) continue;
        if (keepVertex[v] || (t.vertices[v].isolated && !own.faces.empty() && insideOwn(t.vertices[v].point)))
            builder.Add(compound, a.rows[0][v]);
    }
    std::vector<occt::ShapeInput2> in{{tables[i], &a.shapes[i], a.images}};
    for (std::size_t j = 0; j < tables.size(); ++j)
        if (j != i) in.push_back({tables[j], &a.shapes[j], a.images});
    std::vector<EntityHistory> histories;
    Part2Table part = occt::shapeToTable2(compound, in, solidify ? 2 : tables[i]->type, tables[i]->gtol, nullptr,
                                          &histories, &keys);
    const Regions r = regionsOf(part, keys, own.plane, tol, runner);
    // Only input i may give origins. Otherwise a region inside another input's domain but outside
    // this one's would become a domain of this part.
    std::vector<char> use(a.shapes.size(), 0);
    use[i] = 1;
    const Labelled l = label(r, originsOf(r, a.shapes, use, tol), solidify);
    applyLabels(part, r, l);
    coverEnds(part, scale);
    part.type = fittingType(part.type, part);
    checkTable(part);
    history = std::move(histories.front());
    // The origins carry the input number i, so domainHistory needs a list long enough to be
    // indexed by it. All entries use the table of input i, and only entry i is read.
    std::vector<EntityHistory> one(a.shapes.size());
    domainHistory(one, std::vector<const Part2Table*>(a.shapes.size(), tables[i]), l);
    history[2] = one[i][2];
    return part;
}

std::shared_ptr<Geom> groupAssembly(const std::vector<const Part2Table*>& tables, const CsgOptions& o, double fuzzy,
                                    double scale, double gtol, const qnbase::Prop& in, qnbase::Prop& outProps,
                                    CsgRunner& runner) {
    // All inputs are candidates unless the options narrow them down. Candidates restrict the pairs
    // only, not the parts or the imprinting.
    std::vector<bool> candidates(tables.size(), true);
    qngeom::getPairCandidates(in, candidates);
    // Bit 1 asks for vertex pairs and bit 2 for edge pairs; higher bits are dropped.
    const int pairDims = o.createPairs & 3;
    Geom2Assembly::PartList parts;
    std::vector<EntityHistory> history(tables.size());
    // Indexed by input, dimension and entity, each with the list of fused shapes behind it.
    // Entities of two parts that share a shape are paired further down.
    std::vector<std::array<std::vector<std::vector<TopoDS_Shape>>, 3>> keys(tables.size());
    if (!tables.empty()) {
        // The fuse runs even if the parts stay unchanged, as its images are the only link between
        // entities of different parts.
        const Arrangement a = arrange(tables, true, fuzzy, scale, -1, gtol, &runner);
        const double tol = gtol * scale;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            Part2Table t;
            if (o.imprint) {
                Rows rows;
                t = imprintedPart(a, tables, i, o.solidify, scale, tol, history[i], rows, &runner);
                for (std::size_t d = 0; d < 2; ++d)
                    for (const TopoDS_Shape& s : rows[d]) keys[i][d].push_back({s});
            } else {
                // The part keeps its own table, so its history is the identity, while the keys are
                // the fused images. An edge that the fuse cut into three pieces has three keys,
                // each of which can match another part.
                t = *tables[i];
                for (std::size_t v = 0; v < t.vertices.size(); ++v) {
                    history[i][0].push_back({{static_cast<int>(v), 1}});
                    keys[i][0].push_back(a.images(a.shapes[i].vertices[v]));
                }
                for (std::size_t e = 0; e < t.edges.size(); ++e) {
                    history[i][1].push_back({{static_cast<int>(e), 1}});
                    keys[i][1].push_back(a.images(a.shapes[i].edges[e]));
                }
                for (int d = 1; d <= t.numDomains; ++d) history[i][2].push_back({{d, 1}});
            }
            t.gtol = std::max(t.gtol, o.gtol);
            parts.push_back(std::make_shared<Tavrel2Part>(t));
        }
    }
    int type = parts.empty() ? -1 : parts.front()->getType();
    for (const auto& p : parts)
        if (p->getType() != type) type = -1;
    auto assembly = std::make_shared<Geom2Assembly>(type);
    double assemblyGTol = gtol;
    for (const auto& p : parts) assemblyGTol = std::max(assemblyGTol, p->getGTol());
    assembly->initFromParts(type, true, assemblyGTol, qngeom::CsgParam::defaultResTol, parts);
    const qngeom::PartToAssemblyMap& part2ass = assembly->getPart2AssIx();
    const qngeom::AssemblyToPartMap& ass2part = assembly->getAss2PartIx();
    const std::array<int, 4> counts = {assembly->getNumVtx(), assembly->getNumEdg(), assembly->getNumDom(), 0};
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps;
    // The histories so far lead into the single parts. They are translated here to the numbering
    // of the assembly, which exists only after initFromParts.
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const auto& part = static_cast<const Tavrel2Part&>(*parts[i]).table();
        std::array<std::vector<int>, 4> renumber;
        for (std::size_t d = 0; d < 2; ++d) renumber[d].assign(part2ass[d][i].begin(), part2ass[d][i].end());
        renumber[2].assign(static_cast<std::size_t>(part.numDomains + 1), 0);
        // The map of the assembly starts at the lowest void, so with 2 voids domain 1 is found at
        // index 3. Entry 0 of renumber stays 0 for the exterior.
        for (int l = 1; l <= part.numDomains; ++l)
            renumber[2][static_cast<std::size_t>(l)] = part2ass[2][i][static_cast<std::size_t>(l + part.numVoids)];
        maps.push_back(occt::historyAssoc(history[i], 2, counts2(*tables[i]), counts, &renumber));
    }
    assembly->setAssocHistory(std::make_shared<AssocHistory>(maps));
    const auto pairs = occt::pairsOfSharedShapes(keys, candidates, pairDims);
    std::shared_ptr<qngeom::DomAdj> adjacency;
    for (std::size_t d = 0; d < 2; ++d) {
        if (!(pairDims & (1 << d))) continue;
        std::vector<std::pair<int, int>> numbered;
        for (const auto& [p, x, q, y] : pairs[d])
            numbered.emplace_back(part2ass[d][static_cast<std::size_t>(p)][static_cast<std::size_t>(x)],
                                  part2ass[d][static_cast<std::size_t>(q)][static_cast<std::size_t>(y)]);
        if (o.imprint) {
            std::sort(numbered.begin(), numbered.end());
            writeCoincidingPairs(static_cast<int>(d), numbered, outProps);
            continue;
        }
        // The adjacency is computed at most once and only if pairs are really to be split, then
        // shared by both dimensions.
        if (o.splitPairs && !adjacency) adjacency = assembly->getDomAdj();
        const std::vector<std::pair<int, int>> map(ass2part[d].begin(), ass2part[d].end());
        qngeom::setPairsInProp(static_cast<int>(d), numbered, map, o.splitPairs ? adjacency : nullptr, outProps);
    }
    return assembly;
}

void csg2Impl(std::shared_ptr<Geom>& out, const std::vector<std::shared_ptr<Geom>>& inputs, bool assembly,
              const qnbase::Prop& in, qnbase::Prop& outProps, qnutil::RunInfo& runInfo) {
    const CsgOptions o = readCsgOptions(in);
    const InputTables tables = inputTables(inputs);
    std::vector<const Geom*> geoms;
    for (const std::shared_ptr<Geom>& g : inputs) geoms.push_back(g.get());
    const auto [scale, largest] = scaleAndLargest(geoms);
    // The relative tolerance refers to the largest coordinate: 1e-6 at a largest coordinate of 200
    // gives 2e-4. Without intersect nothing merges over a distance, but the value is still
    // reported below.
    const double absRepairTol = o.repairTol * largest;
    const double fuzzy = o.intersect ? absRepairTol : 0.0;
    const double gtol = largestGTol(tables.tables, o.gtol);
    const int type = o.solidify ? 2 : commonType(tables.tables);
    CsgRunner runner(runInfo, "Boolean operation", true);
    occt::defineCsgTasks(runner);
    std::shared_ptr<Geom> result;
    if (assembly) {
        result = groupAssembly(tables.tables, o, fuzzy, scale, gtol, in, outProps, runner);
    } else {
        Result r;
        // Without inputs there is no plane and no common type, so the result is an empty part of
        // type -1.
        if (tables.tables.empty())
            r.table.type = -1;
        else if (o.intersect || o.solidify)
            r = unionOf(tables.tables, o.intersect, fuzzy, o.solidify, type, gtol, scale, &runner);
        else
            r = joined(tables.tables, type, gtol);
        auto part = std::make_shared<Tavrel2Part>(r.table);
        part->setAssocHistory(historyOf(r, tables.tables));
        result = part;
    }
    outProps.setDouble("usedrepairtol", o.repairTol);
    outProps.setDouble("usedabsrepairtol", absRepairTol);
    // The output is assigned last, so an exception on the way leaves it as it was.
    out = result;
}

}  // namespace

void Tavrel2Part::replaceTable(Part2Table table, const std::shared_ptr<AssocHistory>& history) {
    keepEdited(std::move(table), false, history);
    // The argument has been moved from by now, so the tolerance must be read from the stored
    // table.
    setGTol(table_.gtol);
}

void csg2(std::shared_ptr<Geom>& out, const std::vector<std::shared_ptr<Geom>>& inputs, bool assembly,
          const qnbase::Prop& in, qnbase::Prop& outProps, qnutil::RunInfo& runInfo) {
    occt::guarded(QN_HERE, "Internal_error_geometry_decomposition",
                  [&] { csg2Impl(out, inputs, assembly, in, outProps, runInfo); });
}

void selfCsg2(Tavrel2Part& part, const qnbase::Prop& opts, qnutil::RunInfo& runInfo) {
    const CsgOptions o = readCsgOptions(opts);
    // With neither intersecting nor solidifying there are no regions to build, and the part is
    // handed to canonization.
    if (!o.intersect && !o.solidify) return canonize2(part, false, false);
    occt::guarded(QN_HERE, "Internal_error_geometry_decomposition", [&] {
        // The list points at the part's own table. Everything that reads it, including the history
        // with its old counts, must be finished before replaceTable puts the new one in its place.
        const std::vector<const Part2Table*> tables{&part.table()};
        const auto [scale, largest] = scaleAndLargest({&part});
        const double fuzzy = o.intersect ? o.repairTol * largest : 0.0;
        CsgRunner runner(runInfo, "Self operation", true);
        occt::defineCsgTasks(runner);
        Result r = unionOf(tables, o.intersect, fuzzy, o.solidify, o.solidify ? 2 : part.table().type,
                           largestGTol(tables, o.gtol), scale, &runner);
        // Made before the replacement because it counts the vertices, edges and domains of the
        // part as it was.
        const std::shared_ptr<AssocHistory> history = historyOf(r, tables);
        part.replaceTable(std::move(r.table), history);
    });
}

}  // namespace qntavrel
