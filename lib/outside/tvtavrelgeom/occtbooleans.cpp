// The Booleans of table parts over Open CASCADE: the general fuse (BOPAlgo_PaveFiller and
// BRepAlgoAPI_BuilderAlgo), grouping, the self operations with ShapeUpgrade_UnifySameDomain and
// BOPAlgo_MakerVolume, and the joining of tables.
#include "occtbooleans.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <BOPAlgo_Alerts.hxx>
#include <BOPAlgo_MakerVolume.hxx>
#include <BOPAlgo_Options.hxx>
#include <BOPAlgo_PaveFiller.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepTools_History.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Surface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Message_Alert.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <Message_Report.hxx>
#include <NCollection_DataMap.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>

#include "geomassoc.h"
#include "geomutil.h"
#include "tavrelgeomutil.h"

namespace qntavrel::occt {

namespace {

using Images = std::function<std::vector<TopoDS_Shape>(const TopoDS_Shape&)>;

// Open CASCADE's progress of one algorithm reported into the runner's current sub-task. Show
// reports only while no cancel is asked and never throws into Open CASCADE; UserBreak answers
// the runner's cancel state.
class RunnerProgress final : public Message_ProgressIndicator {
public:
    // The pointer is kept but not owned, so the runner must outlive the algorithm that reports
    // here. A null runner is allowed: then nothing is reported and no break is asked.
    explicit RunnerProgress(CsgRunner* runner) : runner_(runner) {}

    Standard_Boolean UserBreak() override { return runner_ && runner_->shouldCancel(); }

    void Show(const Message_ProgressScope&, const Standard_Boolean) override {
        if (!runner_ || runner_->shouldCancel()) return;
        try {
            // GetPosition runs from 0 to 1, so a position of 0.25 is reported as 250 of 1000.
            runner_->setProgress(static_cast<int>(GetPosition() * 1000.0), 1000);
        } catch (...) {
            // A cancel asked between the test and the report: UserBreak answers it.
        }
    }

private:
    CsgRunner* runner_;
};

// Moves the runner to a named sub-task, or does nothing without a runner. The names passed in this
// file are the ones defineCsgTasks registers, so a new or renamed step has to be changed in both
// places.
void enter(CsgRunner* runner, const char* task) {
    if (runner) runner->setSubTask(task);
}

// After an algorithm has returned: a break asked through the progress indicator is the cancel,
// any other failure the algorithm's alerts.
template <class Algo> void checkAlgo(const Algo& algo, const char* what) {
    if (!algo.HasErrors()) return;
    // The break is tested before the general failure because a broken-off algorithm also has
    // errors; in the other order a cancel would be reported as a failed decomposition.
    if (algo.HasError(STANDARD_TYPE(BOPAlgo_AlertUserBreak))) CsgRunner::doCancel();
    QN_THROW("Internal_error_geometry_decomposition", std::string(what) + ": " + alertNames(algo.GetReport()));
}

// The type shared by all inputs, or -1 for none or for mixed ones. Once a differing type has set
// -1 it stays: types 3, 2, 3 give 3, then -1, then -1.
int commonType(const std::vector<const Part3Table*>& inputs) {
    if (inputs.empty()) return -1;
    int type = inputs.front()->type;
    for (const Part3Table* t : inputs)
        if (t->type != type) type = -1;
    return type;
}

// The largest absolute vertex coordinate, which callers multiply with the relative repair
// tolerance to get the absolute one: a tolerance of 1e-6 and a vertex at x = -200 give 2e-4. Just
// the vertices count, not how far curves or surfaces reach beyond them; without any vertex the
// result is 0.
double largestCoordinate(const std::vector<const Part3Table*>& inputs) {
    double largest = 0.0;
    for (const Part3Table* t : inputs)
        for (const Part3Table::Vertex& v : t->vertices)
            largest = std::max({largest, std::abs(v.point.x), std::abs(v.point.y), std::abs(v.point.z)});
    return largest;
}

// The coarsest tolerance among the inputs. Where no input has a positive one, the default of a
// fresh table is used.
double largestGTol(const std::vector<const Part3Table*>& inputs) {
    double gtol = 0.0;
    for (const Part3Table* t : inputs) gtol = std::max(gtol, t->gtol);
    return gtol > 0 ? gtol : Part3Table().gtol;
}

// The images of a shape in a history: the modified shapes, else the shape itself unless it
// was removed.
Images historyImages(const Handle(BRepTools_History)& history) {
    // The history is captured by value as a handle, so the returned function keeps it alive after
    // the algorithm that filled it is gone.
    return [history](const TopoDS_Shape& s) {
        std::vector<TopoDS_Shape> out;
        for (TopTools_ListOfShape::Iterator it(history->Modified(s)); it.More(); it.Next()) out.push_back(it.Value());
        // An empty list of modified shapes can mean unchanged or removed, and IsRemoved tells the
        // two apart. Without that test a deleted shape would count as its own image.
        if (out.empty() && !history->IsRemoved(s)) out.push_back(s);
        return out;
    };
}

// Images of solids by their faces, for algorithms that rebuild solids without recording them:
// a solid of result is an image of a solid whose faces' images are exactly its faces. Other
// shapes take the given images.
Images solidsByFaces(const TopoDS_Shape& result, Images faceImages) {
    struct Cell {
        TopoDS_Shape solid;
        TopTools_IndexedMapOfShape faces;
    };
    // The cells are held through a shared pointer, so that copying the returned function, which is
    // passed around by value, does not copy the face maps.
    auto cells = std::make_shared<std::vector<Cell>>();
    for (TopExp_Explorer it(result, TopAbs_SOLID); it.More(); it.Next()) {
        cells->push_back({it.Current(), {}});
        TopExp::MapShapes(it.Current(), TopAbs_FACE, cells->back().faces);
    }
    return [cells, faceImages](const TopoDS_Shape& s) {
        if (s.ShapeType() != TopAbs_SOLID) return faceImages(s);
        // A set that compares shapes without their orientation: a face met twice, or once in each
        // sense, counts once, as it does in the face map of a cell.
        TopTools_MapOfShape images;
        for (TopExp_Explorer it(s, TopAbs_FACE); it.More(); it.Next())
            for (const TopoDS_Shape& g : faceImages(it.Current())) images.Add(g);
        std::vector<TopoDS_Shape> out;
        for (const Cell& c : *cells) {
            // Equal counts together with every face of the cell being found mean equal sets. A
            // solid of 6 faces of which one was split in two has 7 image faces and matches a cell
            // of exactly those 7; a cell that also has a new dividing face does not match.
            if (c.faces.Extent() != images.Extent()) continue;
            bool same = true;
            for (int k = 1; same && k <= c.faces.Extent(); ++k) same = images.Contains(c.faces(k));
            if (same) out.push_back(c.solid);
        }
        return out;
    };
}

// The general fuse of the arguments: intersect (the pave filler), then build.
struct Fused {
    // The fused shape with the history from the arguments' sub-shapes to it. The history is not
    // null even when nothing was intersected, so historyImages can use it directly.
    TopoDS_Shape shape;
    Handle(BRepTools_History) history;
};

// Fuses the arguments in two stages, the pave filler for the intersections and the builder for the
// result, each checked before its output is used. Zero or one argument skips both and comes back
// wrapped in a compound, so callers can iterate over the result in either case.
Fused fuse(const TopTools_ListOfShape& arguments, double fuzzy, CsgRunner* runner) {
    enter(runner, "intersect");
    if (arguments.Extent() < 2) {
        // Nothing to intersect (the algorithm refuses fewer than two arguments).
        TopoDS_Compound alone;
        BRep_Builder builder;
        builder.MakeCompound(alone);
        for (TopTools_ListOfShape::Iterator it(arguments); it.More(); it.Next()) builder.Add(alone, it.Value());
        // An empty history reports nothing as modified or removed, which makes each shape its own
        // image.
        return {alone, new BRepTools_History()};
    }
    Handle(RunnerProgress) progress = new RunnerProgress(runner);
    BOPAlgo_PaveFiller filler;
    filler.SetArguments(arguments);
    filler.SetRunParallel(false);
    // The input shapes must stay as they are: the TableShape lists made from them are later used
    // as keys into the history, and one input can be looked up several times.
    filler.SetNonDestructive(true);
    filler.SetFuzzyValue(fuzzy);
    filler.Perform(progress->Start());
    checkAlgo(filler, "General fuse");
    enter(runner, "build");
    // The builder takes over the intersections already computed by the filler, which therefore has
    // to live until the build is done. The arguments, the fuzzy value and the non-destructive mode
    // are set to the same values on both.
    BRepAlgoAPI_BuilderAlgo algo(filler);
    algo.SetArguments(arguments);
    algo.SetRunParallel(false);
    algo.SetNonDestructive(true);
    // The history has to be asked for before Build; convertBack and groupParts trace input
    // entities to their images through it.
    algo.SetToFillHistory(true);
    algo.SetFuzzyValue(fuzzy);
    Handle(RunnerProgress) building = new RunnerProgress(runner);
    algo.Build(building->Start());
    checkAlgo(algo, "General fuse");
    return {algo.Shape(), algo.History()};
}

// The direct children of a compound, without descending further: a solid in it comes out as one
// solid and not as its faces.
TopTools_ListOfShape topLevel(const TopoDS_Shape& shape) {
    TopTools_ListOfShape out;
    for (TopoDS_Iterator it(shape); it.More(); it.Next()) out.Append(it.Value());
    return out;
}

// The arguments of the general fuse of the inputs' shapes: the non-empty ones; a single one
// gives its own solids and loose entities, which then fuse with each other.
TopTools_ListOfShape arguments(const std::vector<TableShape>& shapes) {
    TopTools_ListOfShape out;
    for (const TableShape& s : shapes)
        if (TopoDS_Iterator(s.shape).More()) out.Append(s.shape);
    // Example: of two inputs with one empty, a single shape remains and is replaced by its
    // children, so its solids are fused with each other. With two non-empty inputs each one stays
    // a single argument. If all are empty the list is empty and fuse returns an empty compound.
    return out.Extent() == 1 ? topLevel(out.First()) : out;
}

// The table of a shape made from the given inputs, with their histories.
BooleanResult convertBack(const TopoDS_Shape& shape, const std::vector<const Part3Table*>& tables,
                          const std::vector<TableShape>& shapes, const Images& images, int type, double gtol,
                          double scale, CsgRunner* runner) {
    enter(runner, "history");
    std::vector<ShapeInput> in;
    // The entries hold pointers into tables and shapes, so neither may be resized before
    // shapeToTable returns. All inputs share one image function because they went through the same
    // operation.
    for (std::size_t i = 0; i < tables.size(); ++i) in.push_back({tables[i], &shapes[i], images});
    enter(runner, "convert back");
    BooleanResult out;
    out.table = shapeToTable(shape, in, type, gtol, scale, nullptr, &out.history);
    return out;
}

// The images of a then b: each image under a replaced by its images under b.
Images composed(Images a, Images b) {
    // A shape that a removes has no images to pass on and so has none in the result. Duplicates
    // are dropped because two pieces from a may merge into one shape under b: s to {g1, g2}, then
    // both to h, gives h once.
    return [a, b](const TopoDS_Shape& s) {
        std::vector<TopoDS_Shape> out;
        for (const TopoDS_Shape& g : a(s))
            for (const TopoDS_Shape& h : b(g))
                if (std::find_if(out.begin(), out.end(), [&](const TopoDS_Shape& x) { return x.IsSame(h); }) == out.end())
                    out.push_back(h);
        return out;
    };
}

// A shape's closed cells and the images of its sub-shapes in them.
struct Cells {
    TopoDS_Compound shape;
    Images images;
};

// The solids that the closed shells of the shape's faces bound (BOPAlgo_MakerVolume without
// intersection), beside the faces bounding none and the edges and vertices on no face and in no
// solid, which stay as they are (their own images); edges and vertices inside solids go.
Cells closedCells(const TopoDS_Shape& shape, CsgRunner* runner) {
    // Collects in bound whatever belongs to a face or a solid of the shape. The edges and vertices
    // missing from it are the loose ones that are carried over further down.
    TopTools_IndexedMapOfShape faceMap, bound;
    TopExp::MapShapes(shape, TopAbs_FACE, faceMap);
    for (int k = 1; k <= faceMap.Extent(); ++k) TopExp::MapShapes(faceMap(k), bound);
    for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next()) TopExp::MapShapes(it.Current(), bound);
    enter(runner, "build");
    Cells out;
    BRep_Builder builder;
    builder.MakeCompound(out.shape);
    // Without faces no volume is built and no shape has a recorded image; the loose edges and
    // vertices then get theirs through stays alone.
    Images made = [](const TopoDS_Shape&) { return std::vector<TopoDS_Shape>(); };
    if (!faceMap.IsEmpty()) {
        TopTools_ListOfShape faces;
        for (int k = 1; k <= faceMap.Extent(); ++k) faces.Append(faceMap(k));
        BOPAlgo_MakerVolume volumes;
        volumes.SetArguments(faces);
        // With the intersection switched off, the faces must already meet along shared edges and
        // vertices. That holds for the result of a general fuse; faces that merely cross are not
        // split here.
        volumes.SetIntersect(false);
        volumes.SetRunParallel(false);
        volumes.SetToFillHistory(true);
        Handle(RunnerProgress) progress = new RunnerProgress(runner);
        volumes.Perform(progress->Start());
        checkAlgo(volumes, "Solidify");
        // The given solids are not copied into the result. Their faces went into the volume maker
        // with all others, so the solids found here are the cells those faces bound.
        for (TopExp_Explorer it(volumes.Shape(), TopAbs_SOLID); it.More(); it.Next()) builder.Add(out.shape, it.Current());
        made = historyImages(volumes.History());
    }
    // This map has to be filled before any loose face is added to the compound; otherwise such a
    // face would look as if it bounded a solid.
    TopTools_IndexedMapOfShape inSolids;
    TopExp::MapShapes(out.shape, TopAbs_FACE, inSolids);
    auto stays = std::make_shared<TopTools_MapOfShape>();
    // What bounds no volume stays loose.
    for (int k = 1; k <= faceMap.Extent(); ++k) {
        bool kept = false;
        // One image in a solid is enough to treat the face as used. A face with none is added
        // unchanged, and its edges and vertices are noted in stays so that they keep an image too.
        for (const TopoDS_Shape& g : made(faceMap(k))) kept = kept || inSolids.Contains(g);
        if (kept) continue;
        builder.Add(out.shape, faceMap(k));
        TopExp::MapShapes(faceMap(k), *stays);
    }
    TopTools_IndexedMapOfShape edges, vertices;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int k = 1; k <= edges.Extent(); ++k)
        if (!bound.Contains(edges(k))) {
            builder.Add(out.shape, edges(k));
            // Marks the edge's end vertices as covered, so that the vertex loop below does not add
            // them a second time as loose points.
            TopExp::MapShapes(edges(k), bound);
            TopExp::MapShapes(edges(k), *stays);
        }
    TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
    for (int k = 1; k <= vertices.Extent(); ++k)
        if (!bound.Contains(vertices(k))) {
            builder.Add(out.shape, vertices(k));
            stays->Add(vertices(k));
        }
    const Images kept = [made, stays](const TopoDS_Shape& s) {
        std::vector<TopoDS_Shape> images = made(s);
        // A shape without a recorded image is its own image if it was carried over loose or
        // belongs to something that was. Everything else without an image, such as an edge inside
        // a solid, has none and disappears from the history.
        if (images.empty() && stays->Contains(s)) images.push_back(s);
        return images;
    };
    out.images = solidsByFaces(out.shape, kept);
    return out;
}

// The faces of the table whose closed shells bound domains; as closedCells.
BooleanResult solidifyPass(const Part3Table& table, double scale, CsgRunner* runner) {
    enter(runner, "convert");
    std::vector<TableShape> shapes;
    shapes.push_back(tableToShape(table, scale));
    const Cells cells = closedCells(shapes.front().shape, runner);
    return convertBack(cells.shape, {&table}, shapes, cells.images, 3, table.gtol, scale, runner);
}

// Whether an edge runs along a parameter line of a periodic surface of the face.
bool isoOnPeriodic(const TopoDS_Edge& edge, const TopoDS_Face& face) {
    const Handle(Geom_Surface) s = BRep_Tool::Surface(face);
    if (s.IsNull() || !(s->IsUPeriodic() || s->IsVPeriodic())) return false;
    double a = 0, b = 0;
    const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(edge, face, a, b);
    if (c.IsNull()) return false;
    // The midpoint is needed besides the ends: a closed parameter curve starts and ends at one
    // point and would otherwise show no extent in either direction and pass as a parameter line.
    const gp_Pnt2d p[3] = {c->Value(a), c->Value((a + b) / 2), c->Value(b)};
    double du = 0, dv = 0;
    for (int k = 1; k < 3; ++k) {
        du = std::max(du, std::abs(p[k].X() - p[0].X()));
        dv = std::max(dv, std::abs(p[k].Y() - p[0].Y()));
    }
    // The threshold grows with the extent of the curve. A full circle on a cylinder has du of
    // about 6.283 and dv of 0, so eps is about 6.3e-9 and dv lies below it.
    const double eps = 1e-9 * std::max({1.0, du, dv});
    return du < eps || dv < eps;
}

// Merged edges come on trimmed copies of their curves: the curves themselves take their place
// (same parameters), so that the back conversion sees lines and circles.
void untrim(const TopoDS_Shape& shape) {
    BRep_Builder builder;
    for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(it.Current());
        TopLoc_Location where;
        double a = 0, b = 0;
        const Handle(Geom_Curve) c = BRep_Tool::Curve(e, where, a, b);
        const Handle(Geom_TrimmedCurve) trimmed = Handle(Geom_TrimmedCurve)::DownCast(c);
        // The explorer visits an edge once for each face it bounds. After the first visit the edge
        // no longer has a trimmed curve, so later visits end here.
        if (trimmed.IsNull()) continue;
        builder.UpdateEdge(e, trimmed->BasisCurve(), where, BRep_Tool::Tolerance(e));
        // The basis curve may extend beyond the trimmed piece, so the range read before the
        // exchange is set again to keep the edge between the same parameters.
        builder.Range(e, a, b);
    }
}

// ShapeUpgrade_UnifySameDomain over the table's shape, keeping the edges between faces of
// different labels (or other than two faces), the iso-parametric edges of periodic surfaces and
// the vertices at which exactly two distinct edges end: edges of one curve merge only through
// vertices that this call's face merging left with two edges, so that a split edge stays split.
BooleanResult unifyPass(const Part3Table& table, double scale, CsgRunner* runner) {
    enter(runner, "convert");
    std::vector<TableShape> shapes;
    shapes.push_back(tableToShape(table, scale));
    const TableShape& ts = shapes.front();
    enter(runner, "build");
    // Lists the faces along each edge, the reverse of the table, which lists edges by face. It
    // decides below which edges may go.
    std::vector<std::vector<int>> facesOf(table.edges.size());
    for (std::size_t f = 0; f < table.faces.size(); ++f)
        for (const auto& [e, value] : table.faces[f].edges) facesOf[static_cast<std::size_t>(e)].push_back(static_cast<int>(f));
    TopTools_MapOfShape keep;
    for (std::size_t e = 0; e < table.edges.size(); ++e) {
        const std::vector<int>& fs = facesOf[e];
        bool kept = fs.size() != 2;
        if (!kept) {
            const Part3Table::Face& f0 = table.faces[static_cast<std::size_t>(fs[0])];
            const Part3Table::Face& f1 = table.faces[static_cast<std::size_t>(fs[1])];
            // Compares the two domain labels of each face without regard to its sense: up 1, down
            // 0 matches up 0, down 1. Where the pairs differ, the edge separates faces lying
            // between different domains and must survive.
            kept = std::minmax(f0.up, f0.down) != std::minmax(f1.up, f1.down);
        }
        for (int f : fs) kept = kept || isoOnPeriodic(ts.edges[e], ts.faces[static_cast<std::size_t>(f)]);
        if (kept) keep.Add(ts.edges[e]);
    }
    std::vector<int> edgesAt(table.vertices.size(), 0);
    for (const Part3Table::Edge& e : table.edges) {
        if (e.start >= 0) ++edgesAt[static_cast<std::size_t>(e.start)];
        // A closed edge starts and ends at the same vertex and is counted there once, since the
        // test below is about distinct edges. A negative index means that the edge has no vertex
        // at that end.
        if (e.end >= 0 && e.end != e.start) ++edgesAt[static_cast<std::size_t>(e.end)];
    }
    for (std::size_t v = 0; v < table.vertices.size(); ++v)
        if (edgesAt[v] == 2) keep.Add(ts.vertices[v]);
    // The three flags switch on the merging of edges and of faces and switch off the joining of
    // B-splines. The shapes to keep must be handed over before Build.
    ShapeUpgrade_UnifySameDomain unify(ts.shape, Standard_True, Standard_True, Standard_False);
    unify.AllowInternalEdges(Standard_False);
    unify.KeepShapes(keep);
    unify.Build();
    const TopoDS_Shape result = unify.Shape();
    // This exchanges curves inside the existing edges and leaves the edges themselves the same
    // shapes, so the images from the history still match the result.
    untrim(result);
    const Images images = solidsByFaces(result, historyImages(unify.History()));
    return convertBack(result, {&table}, shapes, images, table.type, table.gtol, scale, runner);
}

// The identity history of a table.
EntityHistory identityHistory(const Part3Table& t) {
    // Each entity maps to itself with sign 1. Vertices, edges and faces are numbered from 0 but
    // domains from 1, so row k of the last list holds domain k + 1: two domains give the rows {1,
    // 1} and {2, 1}.
    EntityHistory h;
    const std::size_t counts[4] = {t.vertices.size(), t.edges.size(), t.faces.size(),
                                   static_cast<std::size_t>(t.numDomains)};
    for (int d = 0; d < 4; ++d) {
        h[static_cast<std::size_t>(d)].resize(counts[d]);
        for (std::size_t k = 0; k < counts[d]; ++k)
            h[static_cast<std::size_t>(d)][k].emplace_back(static_cast<int>(d == 3 ? k + 1 : k), 1);
    }
    return h;
}

// The general fuse of the top-level shapes of one table.
BooleanResult selfFusePass(const Part3Table& table, double fuzzy, double scale, CsgRunner* runner) {
    enter(runner, "convert");
    std::vector<TableShape> shapes;
    shapes.push_back(tableToShape(table, scale));
    const TopTools_ListOfShape own = topLevel(shapes.front().shape);
    // A table without any shapes is returned as it is, with the identity history, and skips the
    // fuse and the conversion back.
    if (own.IsEmpty()) {
        BooleanResult out;
        out.table = table;
        out.history.push_back(identityHistory(table));
        return out;
    }
    const Fused f = fuse(own, fuzzy, runner);
    return convertBack(f.shape, {&table}, shapes, historyImages(f.history), table.type, table.gtol, scale, runner);
}

// The pairs of candidate parts whose entities share a key shape; keys[p][d] lists per entity of
// part p its key shapes.
std::array<std::vector<std::array<int, 4>>, 3> sharedPairs(
    const std::vector<std::array<std::vector<std::vector<TopoDS_Shape>>, 3>>& keys, const std::vector<bool>& candidates,
    int pairDims) {
    std::array<std::vector<std::array<int, 4>>, 3> out;
    for (int d = 0; d < 3; ++d) {
        // pairDims is a bit mask by dimension: 5, with bits 0 and 2 set, asks for vertex and face
        // pairs and leaves the edge list empty.
        if (!(pairDims & (1 << d))) continue;
        NCollection_DataMap<TopoDS_Shape, std::vector<std::pair<int, int>>, TopTools_ShapeMapHasher> owners;
        std::vector<TopoDS_Shape> order;
        for (std::size_t p = 0; p < keys.size(); ++p) {
            if (!candidates[p]) continue;
            const auto& perEntity = keys[p][static_cast<std::size_t>(d)];
            for (std::size_t k = 0; k < perEntity.size(); ++k)
                for (const TopoDS_Shape& s : perEntity[k]) {
                    // The map compares shapes without their orientation, so a face used in
                    // opposite senses by two parts is still one key. The order list records each
                    // key once, for the loop over the keys below.
                    if (!owners.IsBound(s)) {
                        owners.Bind(s, {});
                        order.push_back(s);
                    }
                    owners.ChangeFind(s).emplace_back(static_cast<int>(p), static_cast<int>(k));
                }
        }
        // The set sorts the pairs and drops repeats: two entities that share several pieces after
        // the fuse still form one pair.
        std::set<std::array<int, 4>> pairs;
        for (const TopoDS_Shape& s : order) {
            const std::vector<std::pair<int, int>>& list = owners.Find(s);
            for (std::size_t a = 0; a < list.size(); ++a)
                for (std::size_t b = a + 1; b < list.size(); ++b) {
                    std::pair<int, int> x = list[a], y = list[b];
                    // Entities of the same part are not paired with each other. In each entry the
                    // lower part number comes first: entity 3 of part 0 and entity 5 of part 2
                    // give {0, 3, 2, 5}.
                    if (x.first == y.first) continue;
                    if (y.first < x.first) std::swap(x, y);
                    pairs.insert({x.first, x.second, y.first, y.second});
                }
        }
        out[static_cast<std::size_t>(d)].assign(pairs.begin(), pairs.end());
    }
    return out;
}

}  // namespace

// Joins the class names of the failure alerts with commas for use in an error message; warnings
// are left out, and a report without failures gives an empty string.
std::string alertNames(const Handle(Message_Report)& report) {
    std::string out;
    for (Message_ListOfAlert::Iterator it(report->GetAlerts(Message_Fail)); it.More(); it.Next()) {
        if (!out.empty()) out += ", ";
        out += it.Value()->DynamicType()->Name();
    }
    return out;
}

// Changes the process-wide default that Boolean algorithms created later start from, so it reaches
// beyond this file. The algorithms run here also switch off parallel mode on their own objects.
void setSerial() { BOPAlgo_Options::SetParallelMode(false); }

// Registers the sub-tasks that enter selects by name. selfOperation may enter the same ones again,
// as each of its passes converts to shapes and back.
void defineCsgTasks(CsgRunner& runner) {
    runner.defineTask("convert", "Converting to Open CASCADE shapes", 1.0);
    runner.defineTask("intersect", "Intersecting", 4.0);
    runner.defineTask("build", "Building the result", 2.0);
    runner.defineTask("history", "Collecting the history", 0.5);
    runner.defineTask("convert back", "Converting the result", 1.5);
}

// Chains two histories, where the images in a are numbers in the table that b starts from. The
// result has one row per entity of a, and an entity whose images all vanish in b keeps an empty
// row.
EntityHistory composeHistory(const EntityHistory& a, const EntityHistory& b) {
    EntityHistory out;
    for (std::size_t d = 0; d < 4; ++d) {
        out[d].resize(a[d].size());
        for (std::size_t e = 0; e < a[d].size(); ++e)
            for (const auto& [m, s] : a[d][e]) {
                // Domain m is found in row m - 1, the others in row m. If domain 2 became domain 3
                // and row 2 of b says {5, 1}, then domain 2 ends as {5, 1}. Images without a row
                // in b are skipped.
                const std::size_t row = d == 3 ? static_cast<std::size_t>(m - 1) : static_cast<std::size_t>(m);
                if (m < (d == 3 ? 1 : 0) || row >= b[d].size()) continue;
                for (const auto& [r, t] : b[d][row]) {
                    // Signs multiply, so two reversals give 1 again. The sign is part of the
                    // comparison, so the same image with opposite signs stays as two entries.
                    const std::pair<int, int> image(r, s * t);
                    if (std::find(out[d][e].begin(), out[d][e].end(), image) == out[d][e].end())
                        out[d][e].push_back(image);
                }
            }
    }
    return out;
}

std::shared_ptr<qngeom::GeomAssoc> historyAssoc(const EntityHistory& h, int sdim, const std::array<int, 4>& inCounts,
                                                const std::array<int, 4>& outCounts,
                                                const std::array<std::vector<int>, 4>* renumber) {
    auto assoc = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) {
        const auto k = static_cast<std::size_t>(d);
        Sparse::IndexVector rows, cols;
        Sparse::DoubleVector vals;
        // In the top dimension, row and column 0 stand for the exterior, which maps to itself and
        // which the history does not list. That is why the sizes below grow by one there: 2
        // domains in and 3 out give a 4 by 3 map.
        if (d == sdim) {
            rows.push_back(0);
            cols.push_back(0);
            vals.push_back(1.0);
        }
        const auto& list = h[k];
        for (std::size_t e = 0; e < list.size(); ++e)
            for (const auto& [r, sign] : list[e]) {
                // The domain list of renumber is indexed by the domain number itself, so it needs
                // an entry for 0 as well, while the history lists start with domain 1.
                const int row = renumber ? (*renumber)[k][static_cast<std::size_t>(r)] : r;
                rows.push_back(static_cast<std::uint64_t>(row));
                cols.push_back(static_cast<std::uint64_t>(d == sdim ? e + 1 : e));
                vals.push_back(sign);
            }
        const int domain = d == sdim ? 1 : 0;
        assoc->setAssocMapFromTriplet(d, d, rows, cols, vals, outCounts[k] + domain, inCounts[k] + domain);
    }
    return assoc;
}

std::shared_ptr<qngeom::GeomAssoc> historyAssoc(const EntityHistory& h, const Part3Table& input,
                                                const std::array<int, 4>& counts,
                                                const std::array<std::vector<int>, 4>* renumber) {
    return historyAssoc(h, 3, tableCounts(input), counts, renumber);
}

std::array<int, 4> tableCounts(const Part3Table& t) {
    return {static_cast<int>(t.vertices.size()), static_cast<int>(t.edges.size()), static_cast<int>(t.faces.size()),
            t.numDomains};
}

// Copies the rows of all parts into one table at the places the maps give. All maps are checked
// before the first row is written, and the finished table is checked once more at the end.
Part3Table joinInNumbering(const std::vector<const Part3Table*>& parts,
                           const std::vector<std::array<std::vector<int>, 4>>& maps) {
    if (maps.size() != parts.size()) QN_THROW("Internal_geometry_error", "Join: one map per part expected");
    Part3Table out;
    std::size_t counts[3] = {0, 0, 0};
    for (const Part3Table* t : parts) {
        counts[0] += t->vertices.size();
        counts[1] += t->edges.size();
        counts[2] += t->faces.size();
    }
    std::vector<bool> hit[3];
    for (int d = 0; d < 3; ++d) hit[d].assign(counts[d], false);
    int lo = 0, hi = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Part3Table& t = *parts[p];
        // The label map covers the voids, the exterior and the domains in ascending order. One
        // void and two domains need four entries, for the labels -1, 0, 1 and 2.
        const std::size_t own[4] = {t.vertices.size(), t.edges.size(), t.faces.size(),
                                    static_cast<std::size_t>(t.numVoids + 1 + t.numDomains)};
        for (int d = 0; d < 4; ++d) {
            const std::vector<int>& m = maps[p][static_cast<std::size_t>(d)];
            if (m.size() != own[d])
                QN_THROW("Internal_geometry_error", "Join: the map of part " + std::to_string(p) + " in dimension " +
                                                        std::to_string(d) + " does not match its entities");
            for (int k : m) {
                if (d == 3) {
                    // Labels, unlike entities, may be shared between parts, so just their range is
                    // recorded. It starts at 0, so the joined table has no voids or domains unless
                    // some label asks for them.
                    lo = std::min(lo, k);
                    hi = std::max(hi, k);
                    continue;
                }
                // No target is used twice and the map sizes add up to the totals, so together the
                // maps fill every row of the joined table exactly once.
                if (k < 0 || static_cast<std::size_t>(k) >= counts[d] || hit[d][static_cast<std::size_t>(k)])
                    QN_THROW("Internal_geometry_error", "Join: entity " + std::to_string(k) + " of dimension " +
                                                            std::to_string(d) + " mapped twice or outside");
                hit[d][static_cast<std::size_t>(k)] = true;
            }
            if (d == 3 && m[static_cast<std::size_t>(t.numVoids)] != 0)
                QN_THROW("Internal_geometry_error", "Join: the exterior of part " + std::to_string(p) + " is not 0");
        }
    }
    out.type = commonType(parts);
    out.gtol = largestGTol(parts);
    out.numDomains = hi;
    out.numVoids = -lo;
    out.vertices.resize(counts[0]);
    out.edges.resize(counts[1]);
    out.faces.resize(counts[2]);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Part3Table& t = *parts[p];
        const auto& m = maps[p];
        // Labels start at -numVoids, so the offset turns them into an index: with one void, label
        // -1 reads entry 0 and the exterior entry 1.
        auto label = [&](int l) { return m[3][static_cast<std::size_t>(l + t.numVoids)]; };
        // Negative vertex indices mean no vertex and pass through unchanged.
        auto vertex = [&](int v) { return v < 0 ? v : m[0][static_cast<std::size_t>(v)]; };
        for (std::size_t v = 0; v < t.vertices.size(); ++v) {
            Part3Table::Vertex row = t.vertices[v];
            row.domain = label(row.domain);
            for (int& f : row.faces) f = m[2][static_cast<std::size_t>(f)];
            // The map need not keep the order of the faces, so the renumbered list is sorted
            // again.
            std::sort(row.faces.begin(), row.faces.end());
            out.vertices[static_cast<std::size_t>(m[0][v])] = std::move(row);
        }
        for (std::size_t e = 0; e < t.edges.size(); ++e) {
            Part3Table::Edge row = t.edges[e];
            row.start = vertex(row.start);
            row.end = vertex(row.end);
            row.domain = label(row.domain);
            out.edges[static_cast<std::size_t>(m[1][e])] = std::move(row);
        }
        for (std::size_t f = 0; f < t.faces.size(); ++f) {
            Part3Table::Face row = t.faces[f];
            row.up = label(row.up);
            row.down = label(row.down);
            for (auto& [e, value] : row.edges) e = m[1][static_cast<std::size_t>(e)];
            for (Part3Table::VertexParam& vp : row.vertexParams) vp.vertex = vertex(vp.vertex);
            out.faces[static_cast<std::size_t>(m[2][f])] = std::move(row);
        }
    }
    checkTable(out);
    return out;
}

// Places the inputs side by side without intersecting them, so coinciding entities stay separate.
// Each input's numbers are shifted by the totals of those before it, and every entity has exactly
// one image with sign 1.
BooleanResult joinTables(const std::vector<const Part3Table*>& inputs, double repairTol) {
    BooleanResult out;
    out.repairTol = repairTol;
    out.absRepairTol = repairTol * largestCoordinate(inputs);
    std::vector<std::array<std::vector<int>, 4>> maps(inputs.size());
    int offsets[3] = {0, 0, 0}, domains = 0, voids = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Part3Table& t = *inputs[i];
        const std::size_t own[3] = {t.vertices.size(), t.edges.size(), t.faces.size()};
        for (int d = 0; d < 3; ++d) {
            for (std::size_t k = 0; k < own[d]; ++k) maps[i][static_cast<std::size_t>(d)].push_back(offsets[d] + static_cast<int>(k));
            offsets[d] += static_cast<int>(own[d]);
        }
        // Domains shift upwards, voids downwards, and the exterior stays 0. After inputs with 2
        // domains and 1 void in total, domain 1 becomes 3 and void -1 becomes -2.
        for (int l = -t.numVoids; l <= t.numDomains; ++l)
            maps[i][3].push_back(l < 0 ? l - voids : l > 0 ? l + domains : 0);
        EntityHistory h;
        for (int d = 0; d < 3; ++d)
            for (int k : maps[i][static_cast<std::size_t>(d)]) h[static_cast<std::size_t>(d)].push_back({{k, 1}});
        for (int l = 1; l <= t.numDomains; ++l) h[3].push_back({{l + domains, 1}});
        out.history.push_back(std::move(h));
        domains += t.numDomains;
        voids += t.numVoids;
    }
    // Without inputs the result keeps its default table and an empty history.
    if (!inputs.empty()) out.table = joinInNumbering(inputs, maps);
    return out;
}

BooleanResult generalFuse(const std::vector<const Part3Table*>& inputs, double repairTol, double scale, bool solidify,
                          CsgRunner* runner) {
    BooleanResult out;
    out.repairTol = repairTol;
    out.absRepairTol = repairTol * largestCoordinate(inputs);
    if (inputs.empty()) return out;
    BooleanResult fused = guarded(QN_HERE, "Internal_error_geometry_decomposition", [&] {
        enter(runner, "convert");
        std::vector<TableShape> shapes;
        shapes.reserve(inputs.size());
        for (const Part3Table* t : inputs) shapes.push_back(tableToShape(*t, scale));
        // Each non-empty input enters as one argument, and the tolerance is the absolute one,
        // scaled by the largest coordinate of all inputs together.
        const Fused f = fuse(arguments(shapes), out.absRepairTol, runner);
        if (!solidify)
            return convertBack(f.shape, inputs, shapes, historyImages(f.history), commonType(inputs),
                               inputs.front()->gtol, scale, runner);
        // The cells of the fused shape itself: its table is made once.
        const Cells cells = closedCells(f.shape, runner);
        // The history takes two steps, from the inputs to the fused shape and from there to the
        // cells, and the composed images join them into one.
        return convertBack(cells.shape, inputs, shapes, composed(historyImages(f.history), cells.images), 3,
                           inputs.front()->gtol, scale, runner);
    });
    // Just the table and the history are taken over; assigning the whole result would overwrite
    // the tolerances set above.
    out.table = std::move(fused.table);
    out.history = std::move(fused.history);
    return out;
}

// Fuses all inputs to find which entities coincide, but returns one table per input. With imprint
// each table is rebuilt from its own fused pieces; without it the inputs come back unchanged and
// the fuse serves the pairs alone.
GroupResult groupParts(const std::vector<const Part3Table*>& inputs, double repairTol, double scale, bool imprint,
                       const std::vector<bool>& candidates, int pairDims, CsgRunner* runner) {
    GroupResult out;
    out.repairTol = repairTol;
    out.absRepairTol = repairTol * largestCoordinate(inputs);
    if (inputs.empty()) return out;
    if (candidates.size() != inputs.size()) QN_THROW("Internal_geometry_error", "Group: one candidate flag per input");
    guarded(QN_HERE, "Internal_error_geometry_decomposition", [&] {
        enter(runner, "convert");
        std::vector<TableShape> shapes;
        shapes.reserve(inputs.size());
        for (const Part3Table* t : inputs) shapes.push_back(tableToShape(*t, scale));
        const Fused f = fuse(arguments(shapes), out.absRepairTol, runner);
        const Images images = historyImages(f.history);
        enter(runner, "history");
        std::vector<std::array<std::vector<std::vector<TopoDS_Shape>>, 3>> keys(inputs.size());
        if (!imprint) {
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                const auto addKeys = [&](int d, const auto& list) {
                    // Adds one entry per entity even if it has no image, so that the position in
                    // the list remains the entity's number in its table.
                    for (const auto& s : list) keys[i][static_cast<std::size_t>(d)].push_back(images(s));
                };
                addKeys(0, shapes[i].vertices);
                addKeys(1, shapes[i].edges);
                addKeys(2, shapes[i].faces);
                out.parts.push_back(*inputs[i]);
                out.history.push_back(identityHistory(*inputs[i]));
            }
        } else {
            enter(runner, "convert back");
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                // Input i first, so that its own entities keep its order; what it shares with
                // other inputs stays its own (its manifold, its sense), not a merge.
                auto own = std::make_shared<TopTools_MapOfShape>();
                const auto addImages = [&](const auto& list) {
                    for (const auto& s : list)
                        for (const TopoDS_Shape& g : images(s)) own->Add(g);
                };
                addImages(shapes[i].vertices);
                addImages(shapes[i].edges);
                addImages(shapes[i].faces);
                const Images others = [images, own](const TopoDS_Shape& s) {
                    std::vector<TopoDS_Shape> out;
                    for (const TopoDS_Shape& g : images(s))
                        if (!own->Contains(g)) out.push_back(g);
                    return out;
                };
                std::vector<ShapeInput> in;
                in.push_back({inputs[i], &shapes[i], images});
                for (std::size_t j = 0; j < inputs.size(); ++j)
                    if (j != i) in.push_back({inputs[j], &shapes[j], others});
                // Part i is put together from the images of its own top-level shapes alone,
                // although the images of the other inputs are known to the conversion. If two of
                // these shapes have an image in common, it is added once.
                TopoDS_Compound part;
                BRep_Builder builder;
                builder.MakeCompound(part);
                TopTools_MapOfShape added;
                for (TopoDS_Iterator it(shapes[i].shape); it.More(); it.Next())
                    for (const TopoDS_Shape& s : images(it.Value()))
                        if (added.Add(s)) builder.Add(part, s);
                std::vector<EntityHistory> history;
                std::array<std::vector<TopoDS_Shape>, 3> entities;
                out.parts.push_back(shapeToTable(part, in, inputs[i]->type, inputs[i]->gtol, scale, nullptr, &history,
                                                 &entities));
                // Input i was put first in the list, so the first history is its own; those of the
                // other inputs are dropped.
                out.history.push_back(std::move(history.front()));
                for (int d = 0; d < 3; ++d)
                    for (const TopoDS_Shape& s : entities[static_cast<std::size_t>(d)])
                        keys[i][static_cast<std::size_t>(d)].push_back({s});
            }
        }
        out.pairs = sharedPairs(keys, candidates, pairDims);
        return 0;
    });
    return out;
}

// Runs the chosen passes in a fixed order, each on the table the previous one left. The fuse comes
// before solidify because closedCells does not intersect faces itself. With no pass chosen, the
// table comes back as it was with the identity history.
BooleanResult selfOperation(const Part3Table& table, bool fuseOn, bool unify, bool solidify, double repairTol,
                            double scale, CsgRunner* runner) {
    BooleanResult out;
    out.repairTol = repairTol;
    out.absRepairTol = repairTol * largestCoordinate({&table});
    out.table = table;
    out.history.push_back(identityHistory(table));
    auto pass = [&](auto&& run) {
        BooleanResult r = guarded(QN_HERE, "Internal_error_geometry_decomposition", run);
        // Each pass reports its history from its own input table, so it is chained onto what has
        // been gathered so far, and the result still starts from the entities of the original
        // table.
        out.history.front() = composeHistory(out.history.front(), r.history.front());
        out.table = std::move(r.table);
    };
    if (fuseOn) pass([&] { return selfFusePass(out.table, out.absRepairTol, scale, runner); });
    if (unify) pass([&] { return unifyPass(out.table, scale, runner); });
    if (solidify) pass([&] { return solidifyPass(out.table, scale, runner); });
    // Without solidify the type of the input is kept, whatever the passes produced; solidifyPass
    // sets its own.
    if (!solidify) out.table.type = table.type;
    return out;
}

FusedShapes fuseShapes(const TopTools_ListOfShape& arguments, double fuzzy, CsgRunner* runner) {
    const Fused f = fuse(arguments, fuzzy, runner);
    // The image function shares ownership of the history, so it can be used for as long as the
    // caller keeps it.
    return {f.shape, historyImages(f.history)};
}

std::array<std::vector<std::array<int, 4>>, 3> pairsOfSharedShapes(
    const std::vector<std::array<std::vector<std::vector<TopoDS_Shape>>, 3>>& keys, const std::vector<bool>& candidates,
    int pairDims) {
    return sharedPairs(keys, candidates, pairDims);
}

}  // namespace qntavrel::occt
