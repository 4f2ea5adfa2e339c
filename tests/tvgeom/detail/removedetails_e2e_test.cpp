// End-to-end tests of automatic detail removal on models built with Open CASCADE and on an
// imported STL: the fixtures against Open CASCADE's own checks, the records and tables of the
// defeatured models, the real geometry untouched, no face narrower than the size, the
// removed-details table against the counts, a clean stop before every call, from a step's own
// render and from another thread, and the progress seen by the run information.
#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <ShapeAnalysis_CheckSmallFace.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <thread>
#include <unistd.h>

#include "detail/detailfixtures.h"
#include "detail/occtmodels.h"
#include "detail/removedetailse2e.h"
#include "formats/meshimporttables.h"
#include "stlreader.h"

namespace {

using e2etest::Counts;
using qnvec::DVec3;
using e2etest::RunRecord;

// The options of the runs: sizes 0.5 absolute, no relative size, continuity 0.2, and the
// switches given ("on" or "off"; the others at their defaults).
qnbase::Prop options(const std::vector<std::pair<std::string, std::string>>& switches = {}) {
    meshtables::initialize();
    qnbase::Prop p;
    p.setDouble("maxrelsize", 0);
    p.setDouble("maxabssize", 0.5);
    p.setDouble("contangletol", 0.2);
    for (const auto& [k, v] : switches) p.initString(k, v);
    return p;
}

std::vector<std::pair<std::string, std::string>> onlyOn(const std::set<std::string>& on) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* k : {"shortedges", "smallfaces", "sliverfaces", "contvertices", "narrowfaceregions", "thindomains"})
        out.emplace_back(k, on.count(k) ? "on" : "off");
    return out;
}

// Open CASCADE's count of the distinct sub-shapes of a kind.
int mapCount(const TopoDS_Shape& s, TopAbs_ShapeEnum kind) {
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(s, kind, map);
    return map.Extent();
}

Counts occtCounts(const TopoDS_Shape& s) {
    return {mapCount(s, TopAbs_VERTEX), mapCount(s, TopAbs_EDGE), mapCount(s, TopAbs_FACE), mapCount(s, TopAbs_SOLID)};
}

double areaOf(const TopoDS_Face& f) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(f, props);
    return props.Mass();
}

// The three feature faces of the bracket: the fillet (the cylinder), the chamfer (the plane of
// normal (1, 0, 1)) and the corner triangle (the plane of normal (1, -1, -1)).
struct BracketFeatures {
    TopoDS_Face fillet, chamfer, corner;
};

BracketFeatures featuresOf(const TopoDS_Shape& s) {
    BracketFeatures out;
    for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face f = TopoDS::Face(x.Current());
        BRepAdaptor_Surface a(f);
        if (a.GetType() == GeomAbs_Cylinder) out.fillet = f;
        if (a.GetType() != GeomAbs_Plane) continue;
        const gp_Dir n = a.Plane().Axis().Direction();
        if (std::abs(std::abs(n.X()) - std::sqrt(0.5)) < 1e-9 && std::abs(std::abs(n.Z()) - std::sqrt(0.5)) < 1e-9) out.chamfer = f;
        if (std::abs(std::abs(n.Y()) - 1 / std::sqrt(3.0)) < 1e-9) out.corner = f;
    }
    return out;
}

// Every change of a run against its counts: the table rows from what the calls with hasError 0
// removed.
void expectTableAgreesWithCounts(const RunRecord& run) {
    std::map<std::string, int> counted;
    Counts before = run.start;
    for (const auto& c : run.calls) {
        if (c.applied && c.hasError == 0) {
            const int entries = c.selections.empty() ? 0 : static_cast<int>(c.selections[0].size());
            if (c.name == "IgnoreVertices") counted["Ignored_vertices"] += before.vertices - c.counts.vertices;
            if (c.name == "IgnoreEdges") counted["Ignored_edges"] += entries;
            if (c.name == "IgnoreFaces" && c.counts.domains == before.domains)
                counted["Ignored_faces"] += before.faces - c.counts.faces;
            if (c.name == "CollapseEdges") counted["Collapsed_edges"] += before.edges - c.counts.edges;
            if (c.name == "CollapseFaces") counted["Collapsed_faces"] += entries;
            if (c.name == "CollapseFaceRegions") counted["Collapsed_face_regions"] += 1;
            counted["Collapsed_domains"] += before.domains - c.counts.domains;
        }
        before = c.counts;
    }
    std::map<std::string, int> table;
    for (const auto& row : run.table) {
        ASSERT_EQ(row.size(), 2u);
        table[row[0]] = std::stoi(row[1]);
    }
    for (const auto& [label, n] : counted) {
        SCOPED_TRACE(label);
        if (label == "Collapsed_face_regions")
            EXPECT_GE(table[label], n);
        else
            EXPECT_EQ(table[label], n);
    }
    for (const auto& [label, n] : table) EXPECT_GT(counted.count(label), 0u) << label << " " << n;
}

// What every run keeps: the held real geometry and its record unchanged, no level left open
// after a call, a finished run ending on 0.
struct Held {
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::uint64_t checksum;
    SerialByteVector bytes;
    explicit Held(const std::shared_ptr<qntavrel::Tavrel3Part>& r)
        : real(r), checksum(r->calculateCheckSum()), bytes(e2etest::recordBytes(*r)) {}
    void expectUntouched() const {
        EXPECT_EQ(real->calculateCheckSum(), checksum);
        EXPECT_TRUE(e2etest::recordBytes(*real) == bytes);
    }
};

void expectCleanCalls(const RunRecord& run) {
    ASSERT_FALSE(run.calls.empty());
    for (std::size_t k = 0; k < run.calls.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "call " << k);
        EXPECT_EQ(run.calls[k].nLogs, 0);
        if (!run.calls[k].applied) {
            EXPECT_TRUE(run.calls[k].name.empty());
        }
    }
    EXPECT_FALSE(run.calls.back().applied);
    EXPECT_EQ(run.calls.back().cont, 0);
}

// A fresh identity geometry over a model's real part.
std::shared_ptr<Geom3Virtual> fresh(const occtmodels::Model& m) {
    auto g = detailtest::identityGeom(m.real);
    return g;
}

// --- Fixtures ---

TEST(RemoveDetailsEndToEnd, FixturesAgreeWithOpenCascade) {
    {
        SCOPED_TRACE("bracket");
        const TopoDS_Shape bare = occtmodels::bracketBareShape(), bracket = occtmodels::bracketShape();
        EXPECT_EQ(occtCounts(bare), (Counts{12, 18, 8, 1}));
        EXPECT_EQ(occtCounts(bracket), (Counts{18, 27, 11, 1}));
        const BracketFeatures f = featuresOf(bracket);
        ASSERT_FALSE(f.fillet.IsNull());
        ASSERT_FALSE(f.chamfer.IsNull());
        ASSERT_FALSE(f.corner.IsNull());
        // A strip 0.079 wide (quarter circle of radius 0.05), a sliver of 0.03 sqrt 2, a
        // triangle of sides 0.03 sqrt 2.
        EXPECT_NEAR(areaOf(f.fillet), 4 * 0.05 * M_PI / 2, 1e-6);
        EXPECT_NEAR(areaOf(f.chamfer), 4 * 0.03 * std::sqrt(2.0), 1e-6);
        EXPECT_NEAR(areaOf(f.corner), std::sqrt(3.0) / 4 * 2 * 0.03 * 0.03, 1e-8);
        ShapeAnalysis_CheckSmallFace check;
        TopoDS_Edge e1, e2;
        EXPECT_TRUE(check.CheckStripFace(f.chamfer, e1, e2, 0.05));
        EXPECT_FALSE(check.CheckStripFace(f.fillet, e1, e2, 0.05));
        EXPECT_TRUE(check.CheckStripFace(f.chamfer, e1, e2, 0.15));
        EXPECT_TRUE(check.CheckStripFace(f.fillet, e1, e2, 0.15));
        EXPECT_GT(check.CheckSpotFace(f.corner, 0.05), 0);
    }
    {
        SCOPED_TRACE("plated block");
        EXPECT_EQ(occtCounts(occtmodels::platedBlockShape()), (Counts{12, 20, 11, 2}));
        const occtmodels::Model m = occtmodels::platedBlock();
        EXPECT_EQ(e2etest::countsOf(*m.geom), (Counts{12, 20, 11, 2}));
    }
    {
        SCOPED_TRACE("STL");
        const std::string bytes = occtmodels::stlOf(occtmodels::bracketBareShape(), 1e-3);
        ASSERT_GE(bytes.size(), 84u);
        std::uint32_t n = 0;
        std::memcpy(&n, bytes.data() + 80, 4);
        EXPECT_EQ(bytes.size(), 84 + 50 * static_cast<std::size_t>(n));
        EXPECT_EQ(n, 2u * 6 + 2u * 4);  // two triangles per rectangle, four per L-shaped side
    }
}

// --- The STL bracket's import ---

std::string writeTemp(const std::string& bytes) {
    char name[] = "/tmp/removedetailse2eXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return "";
    close(fd);
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return name;
}

std::shared_ptr<qntavrel::Tavrel3Part> importStl(const std::string& bytes) {
    const std::string path = writeTemp(bytes);
    qngeom::StlReader reader(std::u16string(path.begin(), path.end()));
    std::remove(path.c_str());
    qnbase::Prop opts;
    opts.initDouble("facecleanup", 0);
    qnutil::RunInfo info;
    reader.convertToGeoms(opts, info);
    if (reader.getGeoms().size() != 1) return nullptr;
    return std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(reader.getGeoms()[0]);
}

// The imported bare bracket is one closed domain whose faces all render.
TEST(RemoveDetailsEndToEnd, ImportedBracketRendersEveryFace) {
    occtmodels::bracketBare();  // the kernel
    const auto real = importStl(occtmodels::stlOf(occtmodels::bracketBareShape(), 1e-3));
    ASSERT_TRUE(real);
    EXPECT_EQ(real->getNumDom(), 1);
    auto g = detailtest::identityGeom(real);
    EXPECT_EQ(e2etest::eulerOf(*g), 2);
    const auto renderer = std::make_shared<detailtest::GeomRenderer>(detailtest::GeomRenderer::Kind::Full);
    const auto rd = renderer->render(*g, 0);
    for (int f = 0; f < rd->getNumberOfSheets(); ++f) EXPECT_TRUE(rd->getSheet(f).isValid()) << f;
    // The measures of the faces add up to the bracket's area.
    double area = 0;
    for (const auto& m : e2etest::faceMeasures(*g)) area += m.area;
    EXPECT_NEAR(area, 2 * (10 + 7) + 4 * (10 + 1 + 9 + 7 + 1 + 8), 1e-9);
}

// --- Runs of the edge and vertex steps ---

// The notch box of notch 0.03: nine edges shorter than 0.05 that the short-edge steps remove.
struct EdgeRun {
    occtmodels::Model model = occtmodels::notchBox(0.03);
    qnbase::Prop opts = options(onlyOn({"shortedges", "contvertices"}));
    RunRecord run(const e2etest::Hooks& hooks = {}) const {
        return e2etest::runRemoveDetails(fresh(model), opts, std::make_shared<detailtest::GeomRenderer>(detailtest::GeomRenderer::Kind::Full), hooks);
    }
};

TEST(RemoveDetailsEndToEnd, EdgeStepsKeepTheRealGeometryAndCountWhatTheyRemove) {
    const EdgeRun e;
    const Held held(e.model.real);
    const RunRecord run = e.run();
    held.expectUntouched();
    expectCleanCalls(run);
    expectTableAgreesWithCounts(run);
    int applied = 0;
    for (const auto& c : run.calls) {
        if (!c.applied) continue;
        ++applied;
        EXPECT_TRUE(c.name == "CollapseEdges" || c.name == "IgnoreVertices" || c.name == "IgnoreEdges") << c.name;
        EXPECT_EQ(c.hasError, 0);
        EXPECT_TRUE(c.scale == 0.1 || c.scale == 0.3 || c.scale == 1.0) << c.scale;
    }
    EXPECT_GT(applied, 0);
    // The nine notch edges collapse: the box is left.
    EXPECT_EQ(run.calls.back().counts, (Counts{8, 12, 6, 1}));
    EXPECT_EQ(run.table, (std::vector<std::vector<std::string>>{{"Collapsed_edges", "9"}}));
    // Every short edge is gone: none shorter than the size is left, the same again.
    auto g = fresh(e.model);
    qnbase::Prop opts = e.opts;
    const RunRecord again = e2etest::runRemoveDetails(g, opts, std::make_shared<detailtest::GeomRenderer>(detailtest::GeomRenderer::Kind::Full));
    for (int k = 0; k < g->getNumEdg(); ++k) EXPECT_GE(g->getEdgePolygon(k, false)->getTotArcLen(), 0.5) << k;
    EXPECT_EQ(e2etest::eulerOf(*g), 2);
    EXPECT_EQ(again.calls.back().checksum, run.calls.back().checksum);
}

// A cancel requested before call k: the call answers false with -1, the queue unmoved, and the
// geometry as the uncancelled run left it after call k - 1.
void expectStopBeforeEveryCall(const std::function<RunRecord(const e2etest::Hooks&)>& runWith) {
    const RunRecord full = runWith({});
    const std::size_t K = full.calls.size();
    ASSERT_GE(K, 2u);
    for (std::size_t k = 0; k + 1 < K; ++k) {
        SCOPED_TRACE(testing::Message() << "cancel before call " << k << " of " << K);
        e2etest::Hooks hooks;
        hooks.beforeCall = [k](int call, qnutil::RunInfo& info) {
            if (static_cast<std::size_t>(call) == k) info.cancel();
        };
        const RunRecord r = runWith(hooks);
        ASSERT_EQ(r.calls.size(), k + 1);
        const auto& c = r.calls.back();
        EXPECT_FALSE(c.applied);
        EXPECT_EQ(c.cont, -1);
        EXPECT_EQ(c.levelAfter, c.levelBefore);
        EXPECT_EQ(c.opAfter, c.opBefore);
        EXPECT_EQ(c.checksum, k == 0 ? full.startChecksum : full.calls[k - 1].checksum);
        EXPECT_EQ(c.nLogs, 0);
    }
}

TEST(RemoveDetailsEndToEnd, EdgeStepsStopCleanlyBeforeEveryCall) {
    const EdgeRun e;
    expectStopBeforeEveryCall([&](const e2etest::Hooks& h) { return e.run(h); });
}

// A second thread cancels at a random moment: the geometry is the uncancelled run's after some
// call, or before it where that call's record says hasError 1.
void expectRandomCancelsLandBetweenCalls(const std::function<RunRecord(const e2etest::Hooks&)>& runWith, int rounds) {
    const RunRecord full = runWith({});
    std::vector<std::uint64_t> states{full.startChecksum};
    for (const auto& c : full.calls) states.push_back(c.checksum);
    std::mt19937 rng(86);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const int delayUs = std::uniform_int_distribution<int>(0, 20000)(rng);
        std::atomic<bool> started{false};
        qnutil::RunInfo shared;
        e2etest::Hooks hooks;
        hooks.beforeCall = [&](int call, qnutil::RunInfo& info) {
            if (call != 0) return;
            shared = info;
            started = true;
        };
        std::thread canceller([&] {
            while (!started) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            shared.cancel();
        });
        RunRecord r;
        try {
            r = runWith(hooks);
        } catch (...) {
            canceller.join();
            throw;
        }
        canceller.join();
        ASSERT_FALSE(r.calls.empty());
        const auto& last = r.calls.back();
        const bool known = std::find(states.begin(), states.end(), last.checksum) != states.end();
        EXPECT_TRUE(known || last.hasError == 1) << "a state between calls";
        EXPECT_TRUE(last.cont == -1 || last.cont == 0);
        qnutil::RunInfo reset;
        reset.initRun(nullptr, nullptr, false, true);
    }
}

TEST(RemoveDetailsEndToEnd, EdgeStepsStopCleanlyFromAnotherThread) {
    const EdgeRun e;
    expectRandomCancelsLandBetweenCalls([&](const e2etest::Hooks& h) { return e.run(h); }, 12);
}

// --- Whole runs of every step ---

// The sub-shapes behind the entities of a model's real part, as the bridge reports them.
std::array<std::vector<TopoDS_Shape>, 3> shapesOf(const occtmodels::Model& m) {
    std::array<std::vector<TopoDS_Shape>, 3> shapes;
    qntavrel::occt::shapeToTable(m.shape, {}, 3, 1e-10, 1.0, nullptr, nullptr, &shapes);
    return shapes;
}

int realFaceOf(const std::array<std::vector<TopoDS_Shape>, 3>& shapes, const TopoDS_Face& f) {
    for (std::size_t i = 0; i < shapes[2].size(); ++i)
        if (shapes[2][i].IsSame(f)) return static_cast<int>(i);
    return -1;
}

// The real faces behind the faces a record names (its first selection, 1-based).
std::set<int> realFacesNamed(const e2etest::Call& c) {
    std::set<int> out;
    if (c.selections.empty()) return out;
    for (int f : c.selections[0])
        if (f >= 1 && f <= static_cast<int>(c.realFacesBefore.size()))
            out.insert(c.realFacesBefore[static_cast<std::size_t>(f - 1)].begin(),
                       c.realFacesBefore[static_cast<std::size_t>(f - 1)].end());
    return out;
}

std::vector<const e2etest::Call*> appliedCalls(const RunRecord& run) {
    std::vector<const e2etest::Call*> out;
    for (const auto& c : run.calls)
        if (c.applied) out.push_back(&c);
    return out;
}

using Table = std::vector<std::vector<std::string>>;

// The faces of the final geometry narrower than size (the width of the rectangle of their
// area and perimeter) that no rule names: more than one loop, a side of a thin domain, a face
// over real faces of a failed collapse.
std::vector<int> unnamedNarrowFaces(const Geom3Virtual& g, const RunRecord& run, double size) {
    std::set<int> failedReal;
    for (const auto& c : run.calls)
        if (c.applied && c.hasError == 1) {
            const std::set<int> named = realFacesNamed(c);
            failedReal.insert(named.begin(), named.end());
        }
    const auto measures = e2etest::faceMeasures(g);
    const auto real = e2etest::realFacesOf(g);
    std::vector<int> out;
    for (int f = 0; f < g.getNumFac(); ++f) {
        const auto& m = measures[static_cast<std::size_t>(f)];
        if (qngeom::rectangleWidth(m.area, m.perimeter) >= size * (1 - 1e-9)) continue;
        if (m.loops > 1 || run.process->getSliverFacThinDom().count(f)) continue;
        bool failed = false;
        for (int r : real[static_cast<std::size_t>(f)]) failed = failed || failedReal.count(r);
        if (!failed) out.push_back(f);
    }
    return out;
}

struct FinalState {
    std::shared_ptr<Geom3Virtual> geom;
    RunRecord run;
};

// The run, a failure reported with its key, detail and file before it ends the test.
RunRecord reportedRun(const std::shared_ptr<Geom3Virtual>& g, const qnbase::Prop& opts, const e2etest::Hooks& hooks) {
    try {
        return e2etest::runRemoveDetails(g, opts, std::make_shared<detailtest::GeomRenderer>(detailtest::GeomRenderer::Kind::Full), hooks);
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString() << " (" << e.getFile(0) << ")";
        throw;
    }
}

FinalState runOn(const occtmodels::Model& m, const qnbase::Prop& opts, const e2etest::Hooks& hooks = {}) {
    FinalState s{fresh(m), {}};
    s.run = reportedRun(s.geom, opts, hooks);
    return s;
}

// What every whole run keeps: the real part, clean calls, the table, V - E + 2F - L = 2, no
// face narrower than the size.
void expectSoundRun(const FinalState& s, const Held& held) {
    held.expectUntouched();
    expectCleanCalls(s.run);
    expectTableAgreesWithCounts(s.run);
    EXPECT_EQ(e2etest::eulerOf(*s.geom), 2);
    EXPECT_EQ(unnamedNarrowFaces(*s.geom, s.run, 0.5), std::vector<int>{});
}

TEST(RemoveDetailsEndToEnd, BracketLosesItsThreeFeatures) {
    const occtmodels::Model m = occtmodels::bracket();
    ASSERT_EQ(e2etest::countsOf(*m.geom), (Counts{18, 27, 11, 1}));
    const Held held(m.real);
    const auto shapes = shapesOf(m);
    const BracketFeatures features = featuresOf(m.shape);
    const int chamfer = realFaceOf(shapes, features.chamfer), fillet = realFaceOf(shapes, features.fillet);
    ASSERT_GE(chamfer, 0);
    ASSERT_GE(fillet, 0);
    {
        SCOPED_TRACE("short edges, small and sliver faces");
        const FinalState s = runOn(m, options(onlyOn({"shortedges", "smallfaces", "sliverfaces"})));
        expectSoundRun(s, held);
        const auto applied = appliedCalls(s.run);
        ASSERT_EQ(applied.size(), 3u);
        EXPECT_EQ(applied[0]->name, "CollapseFaces");
        EXPECT_EQ(applied[0]->scale, 0.1);
        EXPECT_EQ(realFacesNamed(*applied[0]), std::set<int>{chamfer});
        EXPECT_EQ(applied[1]->name, "CollapseEdges");
        EXPECT_EQ(applied[1]->scale, 0.1);
        ASSERT_EQ(applied[1]->selections.size(), 1u);
        EXPECT_EQ(applied[1]->selections[0].size(), 3u);
        EXPECT_EQ(applied[2]->name, "CollapseFaces");
        EXPECT_EQ(applied[2]->scale, 0.3);
        EXPECT_EQ(realFacesNamed(*applied[2]), std::set<int>{fillet});
        for (const auto* c : applied) EXPECT_EQ(c->hasError, 0);
        EXPECT_EQ(s.run.table, (Table{{"Collapsed_edges", "3"}, {"Collapsed_faces", "2"}}));
        EXPECT_EQ(e2etest::countsOf(*s.geom), (Counts{12, 18, 8, 1}));
    }
    {
        SCOPED_TRACE("every switch at its default");
        const FinalState s = runOn(m, options());
        expectSoundRun(s, held);
        EXPECT_EQ(e2etest::countsOf(*s.geom), (Counts{12, 18, 8, 1}));
    }
    // Open CASCADE's defeaturing of the same three faces gives the bare bracket's counts.
    BRepAlgoAPI_Defeaturing defeature;
    defeature.SetShape(m.shape);
    defeature.AddFaceToRemove(features.fillet);
    defeature.AddFaceToRemove(features.chamfer);
    defeature.AddFaceToRemove(features.corner);
    defeature.SetRunParallel(false);
    defeature.Build();
    ASSERT_TRUE(defeature.IsDone());
    EXPECT_EQ(occtCounts(defeature.Shape()), (Counts{12, 18, 8, 1}));
}

TEST(RemoveDetailsEndToEnd, PlatedBlockBecomesOneBox) {
    const occtmodels::Model m = occtmodels::platedBlock();
    const Held held(m.real);
    const FinalState s = runOn(m, options());
    expectSoundRun(s, held);
    EXPECT_EQ(e2etest::countsOf(*s.geom), (Counts{8, 12, 6, 1}));
    const auto applied = appliedCalls(s.run);
    const auto collapse = std::find_if(applied.begin(), applied.end(), [](const auto* c) { return c->name == "CollapseFaces"; });
    ASSERT_NE(collapse, applied.end());
    EXPECT_EQ((*collapse)->selections.at(0).size(), 4u);
    EXPECT_EQ((*collapse)->scale, 0.3);
    ASSERT_NE(collapse + 1, applied.end());
    EXPECT_EQ(collapse[1]->name, "IgnoreFaces");
    EXPECT_EQ(collapse[1]->scale, 0.3);
    EXPECT_EQ(s.run.table, (Table{{"Collapsed_faces", "4"}, {"Collapsed_domains", "1"}}));
}

// The top face of the ledge plate: the plane z = 1 that holds the boss footprint as a hole.
TopoDS_Face ledgeTop(const TopoDS_Shape& s) {
    for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face f = TopoDS::Face(x.Current());
        BRepAdaptor_Surface a(f);
        if (a.GetType() == GeomAbs_Plane && std::abs(a.Plane().Location().Z() - 1) < 1e-9 &&
            std::abs(std::abs(a.Plane().Axis().Direction().Z()) - 1) < 1e-12 && std::abs(areaOf(f) - (60 - 6 * 2.9)) < 1e-6)
            return f;
    }
    return {};
}

TEST(RemoveDetailsEndToEnd, LedgePlateLosesItsStripAndSlotPlateStays) {
    {
        SCOPED_TRACE("ledge plate");
        const occtmodels::Model m = occtmodels::ledgePlate();
        const Held held(m.real);
        const int top = realFaceOf(shapesOf(m), ledgeTop(m.shape));
        ASSERT_GE(top, 0);
        const FinalState s = runOn(m, options());
        expectSoundRun(s, held);
        const auto applied = appliedCalls(s.run);
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0]->name, "CollapseFaceRegions");
        EXPECT_EQ(applied[0]->scale, 0.3);
        EXPECT_EQ(applied[0]->hasError, 0);
        EXPECT_EQ(realFacesNamed(*applied[0]), std::set<int>{top});
        EXPECT_EQ(s.run.table, (Table{{"Collapsed_face_regions", "1"}}));
        EXPECT_EQ(e2etest::countsOf(*s.geom), (Counts{16, 25, 11, 1}));
    }
    {
        SCOPED_TRACE("slot plate");
        const occtmodels::Model m = occtmodels::slotPlate();
        const Held held(m.real);
        const FinalState s = runOn(m, options());
        held.expectUntouched();
        expectCleanCalls(s.run);
        EXPECT_TRUE(appliedCalls(s.run).empty());
        EXPECT_TRUE(s.run.table.empty());
        EXPECT_EQ(e2etest::countsOf(*s.geom), e2etest::countsOf(*m.geom));
        EXPECT_EQ(s.run.calls.back().checksum, s.run.startChecksum);
    }
}

TEST(RemoveDetailsEndToEnd, WholeRunsStopCleanlyBeforeEveryCall) {
    for (const char* name : {"bracket", "ledge plate"}) {
        SCOPED_TRACE(name);
        const occtmodels::Model m = std::string(name) == "bracket" ? occtmodels::bracket() : occtmodels::ledgePlate();
        const qnbase::Prop opts = options();
        expectStopBeforeEveryCall([&](const e2etest::Hooks& h) { return runOn(m, opts, h).run; });
    }
}

// The narrow-region step renders the cut geometry again from inside its call: a cancel from
// that render ends the call with its record kept, and the render sees one stoppable level.
TEST(RemoveDetailsEndToEnd, CancelFromTheRegionStepsRender) {
    const occtmodels::Model m = occtmodels::ledgePlate();
    const qnbase::Prop opts = options();
    const RunRecord full = runOn(m, opts).run;
    std::vector<std::vector<int>> stoppable;
    int renderedInCall = -1, call = -1;
    e2etest::Hooks hooks;
    hooks.beforeCall = [&](int k, qnutil::RunInfo&) { call = k; };
    hooks.onRenderInCall = [&](int, qnutil::RunInfo& info) {
        qnvec::Vector<int> v;
        info.getRunInfoStoppable(v);
        stoppable.emplace_back(v.begin(), v.end());
        if (renderedInCall < 0) {
            renderedInCall = call;
            info.cancel();
        }
    };
    const RunRecord r = runOn(m, opts, hooks).run;
    ASSERT_GE(renderedInCall, 0) << "the step rendered from inside its call";
    ASSERT_EQ(r.calls.size(), static_cast<std::size_t>(renderedInCall) + 1);
    const auto& c = r.calls.back();
    EXPECT_FALSE(c.applied);
    EXPECT_EQ(c.cont, -1);
    EXPECT_EQ(c.name, "CollapseFaceRegions");
    EXPECT_EQ(c.hasError, 0);
    EXPECT_EQ(c.checksum, full.calls.at(static_cast<std::size_t>(renderedInCall)).checksum);
    EXPECT_EQ(c.nLogs, 0);
    for (const auto& v : stoppable) EXPECT_EQ(v, std::vector<int>{1});
}

TEST(RemoveDetailsEndToEnd, WholeRunsStopCleanlyFromAnotherThread) {
    const occtmodels::Model m = occtmodels::bracket();
    const qnbase::Prop opts = options();
    expectRandomCancelsLandBetweenCalls([&](const e2etest::Hooks& h) { return runOn(m, opts, h).run; }, 6);
}

// Whether every corner of every triangle of the real faces lies within tol of the plane
// through p with normal n.
bool onPlane(const qntavrel::Part3Table& t, const std::vector<int>& realFaces, const DVec3& p, const DVec3& n, double tol) {
    const DVec3 u = n * (1 / n.norm());
    for (int r : realFaces) {
        const auto& s = dynamic_cast<const qntavrel::TavrelMeshSurf&>(*t.faces[static_cast<std::size_t>(r)].surface);
        for (const DVec3& q : s.points())
            if (std::abs(dot(q - p, u)) > tol) return false;
    }
    return !realFaces.empty();
}

TEST(RemoveDetailsEndToEnd, StlBracketLosesItsFeatureFaces) {
    occtmodels::bracketBare();  // the kernel
    const auto real = importStl(occtmodels::stlOf(occtmodels::bracketShape(), 1e-3));
    ASSERT_TRUE(real);
    const Held held(real);
    auto g = detailtest::identityGeom(real);
    const auto onFeaturePlanes = [&](const Geom3Virtual& geom) {
        const auto& t = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(geom.getGeomReal())->table();
        int chamfer = 0, corner = 0;
        for (const auto& faces : e2etest::realFacesOf(geom)) {
            chamfer += onPlane(t, faces, DVec3(10, 0, 0.97), DVec3(1, 0, 1), 1e-6);
            corner += onPlane(t, faces, DVec3(9.97, 0, 0), DVec3(1, -1, -1), 1e-6);
        }
        return std::make_pair(chamfer, corner);
    };
    // The imported chamfer and corner are faces of their own before the run.
    EXPECT_EQ(onFeaturePlanes(*g), std::make_pair(1, 1));
    const RunRecord run = reportedRun(g, options(), {});
    held.expectUntouched();
    expectCleanCalls(run);
    expectTableAgreesWithCounts(run);
    std::size_t operations = 0;
    for (const auto& l : run.process->getOperations()) operations += l.size();
    EXPECT_LE(run.calls.size(), operations + 1);
    EXPECT_EQ(e2etest::eulerOf(*g), 2);
    EXPECT_EQ(onFeaturePlanes(*g), std::make_pair(0, 0)) << "faces on the chamfer's or the corner's plane are left";
    EXPECT_EQ(unnamedNarrowFaces(*g, run, 0.5), std::vector<int>{});
}

// The boss plate with one boss: after the vertex steps and the chamfer and fillet collapses
// the virtual render update must still take the geometry, so that the run reaches its end.
TEST(RemoveDetailsEndToEnd, BossPlateRunsToItsEnd) {
    const occtmodels::Model m = occtmodels::bossPlate(1);
    const Held held(m.real);
    const FinalState s = runOn(m, options());
    held.expectUntouched();
    expectCleanCalls(s.run);
    expectTableAgreesWithCounts(s.run);
    EXPECT_EQ(e2etest::eulerOf(*s.geom), 2);
}

}  // namespace
