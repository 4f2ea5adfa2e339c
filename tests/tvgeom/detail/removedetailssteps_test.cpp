// Tests of the remove-details requests and of the edge and vertex steps: short edges against
// Open CASCADE's lengths, chains of short edges, continuous vertices, the operation records and
// the atomicity of a refused request.
#include "removedetailsoperation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "automaticvirtualprocess.h"
#include "detail/occtmodels.h"
#include "edgepolygon.h"
#include "detail/removedetailsstepsfixtures.h"
#include "errorlog.h"
#include "exception.h"
#include "geom3virtual.h"
#include "prop.h"
#include "virtual/virtualsnapshot.h"

namespace {

using namespace stepstest;
using qngeom::RemoveDetailsCollapseShortEdg;
using qngeom::RemoveDetailsIgnoreContVtx;
using qngeom::RemoveDetailsIgnoreVtxShortEdg;

double lengthOf(const Geom3Virtual& g, int e) { return g.getEdgePolygon(e, false)->getTotArcLen(); }

std::set<int> occtShorter(const occtmodels::Model& m, double size) {
    std::set<int> out;
    for (std::size_t e = 0; e < m.edges.size(); ++e)
        if (occtmodels::occtLength(m.edges[e]) < size) out.insert(static_cast<int>(e));
    return out;
}

// The record keys and values of an operation record written by a step.
void expectRecord(const qnbase::Prop& out, const std::string& name, const std::vector<std::string>& props,
                  const std::vector<std::string>& values, const std::vector<int>& input, int hasError) {
    EXPECT_EQ(out.getInt("VirtOpContinue"), 1);
    EXPECT_EQ(out.getString("VirtOpName"), name);
    EXPECT_EQ(out.getInt("hasError"), hasError);
    const qnbase::VecStr p = out.getVectorString("VirtOpProperties"), v = out.getVectorString("VirtOpValues");
    EXPECT_EQ(std::vector<std::string>(p.begin(), p.end()), props);
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.end()), values);
    const qnbase::VecStr s = out.getVectorString("VirtOpSelections");
    EXPECT_EQ(std::vector<std::string>(s.begin(), s.end()), std::vector<std::string>{"input"});
    const qnbase::Vec2Int e = out.getVector2Int("VirtOpSelectionEntities");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(std::vector<int>(e[0].begin(), e[0].end()), input);
    EXPECT_FALSE(out.got("VirtOpProcess"));
}

// --- Short edges against Open CASCADE's lengths ---

// The collapse step's candidates are the edges shorter than the size by Open CASCADE's measure
// (sizes 1 % off each length); on the notch box every one of them sits at a sharp corner and is
// collapsed; on the chamfered box each lies at the end of a face narrower than twice the size
// (the chamfer, then the box faces it shortened) and stays for the face collapse.
TEST(RemoveDetailsStepsLengths, CandidatesAreTheEdgesOpenCascadeMeasuresShorter) {
    const double notch = 0.05;
    struct Case {
        const char* name;
        occtmodels::Model model;
        std::vector<double> lengths;
        bool collapsed;
    };
    Case cases[] = {{"notch box", occtmodels::notchBox(notch), {notch, 1 - notch}, true},
                    {"chamfered box", occtmodels::chamferedBox(0.1), {0.1 * std::sqrt(2.0), 0.9}, false}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (double length : c.lengths)
            for (double size : {0.99 * length, 1.01 * length}) {
                SCOPED_TRACE(size);
                const auto p = processOf(c.model.geom, Options(0.5, 0.1, {"shortedges"}));
                auto rd = renderOf(*c.model.real, *c.model.geom, 13);
                p->setRenderDrawGeom(rd, 13);
                const std::set<int> expected = occtShorter(c.model, size);
                std::vector<int> edges;
                RemoveDetailsCollapseShortEdg().findShortEdges(size, p->getContAngleTolShortEdg(), *c.model.geom, *p,
                                                               edges);
                EXPECT_EQ(p->isAnyDetailFound(), !expected.empty());
                if (c.collapsed)
                    EXPECT_EQ(std::set<int>(edges.begin(), edges.end()), expected);
                else
                    EXPECT_TRUE(edges.empty());
            }
    }
    EXPECT_EQ(occtShorter(cases[0].model, 0.06).size(), 9u);
    EXPECT_EQ(occtShorter(cases[1].model, 0.15).size(), 2u);
}

// Through the driver's order: the collapse of the notch's edges is one "CollapseEdges" record.
TEST(RemoveDetailsStepsLengths, NotchEdgesCollapseInOneRecord) {
    occtmodels::Model m = occtmodels::notchBox(0.05);
    const auto p = processOf(m.geom, Options(0.6, 0.1, {"shortedges"}));
    const auto op = advanceTo<RemoveDetailsCollapseShortEdg>(*p, 0);
    ASSERT_TRUE(op);
    auto rd = renderOf(*m.real, *m.geom, 13);
    p->setRenderDrawGeom(rd, 13);
    qnbase::Prop out;
    ASSERT_TRUE(op->apply(*p, *m.geom, out));
    std::vector<int> notch;
    for (int e : occtShorter(m, 0.06)) notch.push_back(e + 1);
    expectRecord(out, "CollapseEdges", {"ignoremerged"}, {"off"}, notch, out.getInt("hasError"));
    if (out.getInt("hasError") == 0) {
        EXPECT_LT(m.geom->getNumEdg(), 21);
        for (int e = 0; e < m.geom->getNumEdg(); ++e) EXPECT_GE(lengthOf(*m.geom, e), 0.06);
    }
}

// --- Chains of short edges ---

// 0.2, 0.2 and 0.7 for M = 1 merge into one segment of 1.1: only the outer vertices stay, and
// the composite edge is the whole chain. Golden record: no properties, vertices 1-based.
TEST(RemoveDetailsStepsChains, ThreePiecesBecomeOneEdge) {
    SplitEdgeBox b = splitEdgeBox();
    const auto p = processOf(b.geom, Options(1.0, 0.1, {"shortedges"}));
    const auto op = advanceTo<RemoveDetailsIgnoreVtxShortEdg>(*p, 2);
    ASSERT_TRUE(op);
    ASSERT_DOUBLE_EQ(p->getDetailScale(), 1.0);
    qnbase::Prop out;
    ASSERT_TRUE(op->apply(*p, *b.geom, out));
    expectRecord(out, "IgnoreVertices", {}, {}, {9, 10}, 0);
    EXPECT_EQ(b.geom->getNumVtx(), 8);
    EXPECT_EQ(b.geom->getNumEdg(), 12);
    int longest = 0;
    for (int e = 0; e < b.geom->getNumEdg(); ++e)
        if (std::abs(lengthOf(*b.geom, e) - 1.1) < 1e-9) ++longest;
    EXPECT_EQ(longest, 4);
    const auto rows = p->getRemovedDetailsInfo();
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0], (std::vector<std::string>{"Ignored_vertices", "2"}));
    // Nothing short is left to join.
    qnbase::Prop again;
    EXPECT_FALSE(op->apply(*p, *b.geom, again));
    EXPECT_FALSE(again.got("VirtOpName"));
}

// A hole of twelve short edges: longer than M it is cut into composite edges of at least M
// (summed from the pieces), shorter than M it keeps exactly its least smooth vertex (the one
// pushed out) and becomes one closed edge.
TEST(RemoveDetailsStepsChains, ClosedLoopsAgainstTheSize) {
    const double side = 0.1, total = 12 * side;
    for (double m : {0.35, 0.5, 1.5}) {
        SCOPED_TRACE(m);
        detailtest::PlanarFace f = polygonSheet(0.01, side, 0.05);
        const auto p = processOf(f.geom, Options(m, 0.1, {"shortedges"}));
        const auto op = advanceTo<RemoveDetailsIgnoreVtxShortEdg>(*p, 2);
        ASSERT_TRUE(op);
        qnbase::Prop out;
        ASSERT_TRUE(op->apply(*p, *f.geom, out));
        ASSERT_EQ(out.getInt("hasError"), 0);
        const int holeEdges = f.geom->getNumEdg() - 7;
        double sum = 0;
        for (int e = 7; e < f.geom->getNumEdg(); ++e) {
            sum += lengthOf(*f.geom, e);
            if (total >= m) {
                EXPECT_GE(lengthOf(*f.geom, e), m - 1e-9);
            }
        }
        EXPECT_NEAR(sum, total + 0.0, 0.2 * side);
        if (total < m) {
            const qnbase::Vec2Int e = out.getVector2Int("VirtOpSelectionEntities");
            // Every hole vertex but the pushed one (vertex 7, label 8) is ignored.
            std::vector<int> expected;
            for (int v = 8; v < 19; ++v) expected.push_back(v + 1);
            EXPECT_EQ(std::vector<int>(e[0].begin(), e[0].end()), expected);
            EXPECT_LE(holeEdges, 2);
        } else {
            EXPECT_GE(holeEdges, 2);
            EXPECT_LE(holeEdges, static_cast<int>(total / m));
        }
    }
}

// --- Continuous vertices ---

// The three vertices turning by turn go exactly when turn <= tolerance x the iteration's
// scale (0.1, 0.3, 1.0), never the corners or the hole's 30-degree vertices.
TEST(RemoveDetailsStepsContinuity, TurnAgainstScaledTolerance) {
    const double tol = 0.2;
    struct Case {
        double turn;
        int firstIteration;  // -1: never
    } cases[] = {{0.01, 0}, {0.019, 0}, {0.021, 1}, {0.05, 1}, {0.07, 2}, {0.19, 2}, {0.25, -1}};
    for (const Case& c : cases)
        for (int it = 0; it < 3; ++it) {
            SCOPED_TRACE(testing::Message() << "turn " << c.turn << " iteration " << it);
            detailtest::PlanarFace f = polygonSheet(c.turn, 0.3);
            const auto p = processOf(f.geom, Options(0.5, tol, {"contvertices"}));
            const auto op = advanceTo<RemoveDetailsIgnoreContVtx>(*p, it);
            ASSERT_TRUE(op);
            qnbase::Prop out;
            const bool expected = c.firstIteration >= 0 && it >= c.firstIteration;
            ASSERT_EQ(op->apply(*p, *f.geom, out), expected);
            if (!expected) continue;
            expectRecord(out, "IgnoreVertices", {}, {}, {2, 3, 4}, 0);
            EXPECT_TRUE(p->isAnyDetailFound());
            EXPECT_EQ(f.geom->getNumVtx(), 19 - 3);
        }
}

// A vertex between a selected and an unselected edge is never continuous.
TEST(RemoveDetailsStepsContinuity, SelectionBoundsTheVertices) {
    detailtest::PlanarFace f = polygonSheet(0.01, 0.3);
    // Edge 1 (label 2) runs from vertex 1 to vertex 2: vertex 1 has the unselected edge 0.
    const auto p = processOf(f.geom, Options(0.5, 0.2, {"contvertices"}).select(1, {2, 3, 4}));
    const auto op = advanceTo<RemoveDetailsIgnoreContVtx>(*p, 0);
    qnbase::Prop out;
    ASSERT_TRUE(op->apply(*p, *f.geom, out));
    expectRecord(out, "IgnoreVertices", {}, {}, {3, 4}, 0);
}

// --- Records ---

// The record format, by hand: keys, no process, bool properties "off", entities 1-based.
TEST(RemoveDetailsStepsRecords, GoldenRecords) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, bool>> props;
        std::vector<int> input;
        std::vector<int> written;
    } cases[] = {{"IgnoreVertices", {}, {7, 8}, {8, 9}},
                 {"IgnoreEdges", {{"ignorevtx", false}}, {0}, {1}},
                 {"CollapseEdges", {{"ignoremerged", false}}, {0, 4}, {1, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qngeom::AutomaticVirtualProcess::PropertyList props;
        std::vector<std::string> names, values;
        for (const auto& [n, v] : c.props) {
            qngeom::AutomaticVirtualProcess::set(props, n, v);
            names.push_back(n);
            values.push_back("off");
        }
        qnbase::Prop out;
        RemoveDetailsOperation::writeOperationRecord(out, c.name, {{"input", c.input}}, props, false);
        expectRecord(out, c.name, names, values, c.written, 0);
        const qnbase::VecStr keys = out.getPropNames();
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
                  (std::set<std::string>{"VirtOpContinue", "VirtOpName", "hasError", "VirtOpProperties", "VirtOpValues",
                                         "VirtOpSelections", "VirtOpSelectionEntities"}));
    }
}

// --- A refused request ---

// A geometry whose virtual operations all fail.
class RefusingGeom : public Geom3Virtual {
public:
    void virtualizeAux(qnbase::Prop&, qnbase::Prop&, std::shared_ptr<qngeom::DomAdj>&) override {
        QN_THROW("Vertex_cannot_be_ignored", "Refused by the test geometry.");
    }
};

// The step still counts as issued (true, hasError 1); geometry, history, view and the
// process's counters, sets and selection are as before, and the dropped failure is in the
// trace log.
TEST(RemoveDetailsStepsAtomicity, RefusedRequestChangesNothing) {
    detailtest::PlanarFace f = polygonSheet(0.01, 0.3);
    auto g = detailtest::identityGeom<RefusingGeom>(f.real);
    const auto p = processOf(g, Options(0.5, 0.2, {"contvertices"}).select(2, {1}));
    const auto op = advanceTo<RemoveDetailsIgnoreContVtx>(*p, 0);
    const virtualtest::VirtualSnapshot before = virtualtest::VirtualSnapshot::of(*g);
    std::vector<std::vector<bool>> selectedBefore(3);
    for (int d = 0; d < 3; ++d)
        for (int e = 0; e < g->getNumEnt(d); ++e) selectedBefore[d].push_back(p->selected(d, e));
    const std::set<int> isolVtx = p->getIsolVtx(), isolEdg = p->getIsolEdg(), isolFac = p->getIsolFac();

    const std::string log = testing::TempDir() + "removedetails_refused.log";
    qnutil::ErrorLog& trace = qnutil::ErrorLog::getInstance();
    ASSERT_TRUE(trace.setTargetToFile(log));
    trace.setReportLevel(qnutil::ErrorLog::warning);
    trace.activateAllModuleReporting();
    trace.setActive(true);
    trace.flushAfterEachMessage(true);
    qnbase::Prop out;
    const bool issued = op->apply(*p, *g, out);
    trace.closeTarget();

    EXPECT_TRUE(issued);
    expectRecord(out, "IgnoreVertices", {}, {}, {2, 3, 4}, 1);
    virtualtest::expectUnchanged(*g, before);
    EXPECT_TRUE(p->getRemovedDetailsInfo()->empty());
    for (int d = 0; d < 3; ++d)
        for (int e = 0; e < g->getNumEnt(d); ++e) EXPECT_EQ(p->selected(d, e), selectedBefore[d][e]);
    EXPECT_EQ(p->getIsolVtx(), isolVtx);
    EXPECT_EQ(p->getIsolEdg(), isolEdg);
    EXPECT_EQ(p->getIsolFac(), isolFac);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Vertex_cannot_be_ignored"), std::string::npos) << text.str();
    std::remove(log.c_str());
}

} // namespace

namespace {

using qngeom::RemoveDetailsIgnoreEdgAdjShortEdg;
using qngeom::RemoveDetailsIgnoreIsolEdg;
using qngeom::RemoveDetailsIgnoreIsolVtx;

// --- Closed edges ---

// A small round hole bounded by a closed edge at one vertex is short, but never a short-edge
// candidate: no step of the short edges finds it or fails on it.
TEST(RemoveDetailsStepsClosedEdges, RoundHoleIsNoCandidate) {
    detailtest::PlanarFace f = squareWithRoundHole(0.05);
    ASSERT_LT(lengthOf(*f.geom, 4), 0.5);
    const auto p = processOf(f.geom, Options(1.0, 0.1, {"shortedges"}));
    auto rd = renderOf(*f.real, *f.geom, 13);
    p->setRenderDrawGeom(rd, 13);
    std::vector<int> edges{-1};
    RemoveDetailsCollapseShortEdg().findShortEdges(1.0, 1.0, *f.geom, *p, edges);
    EXPECT_TRUE(edges.empty());
    const auto vertices = advanceTo<RemoveDetailsIgnoreVtxShortEdg>(*p, 2);
    qnbase::Prop out;
    EXPECT_FALSE(vertices->apply(*p, *f.geom, out));
    EXPECT_FALSE(RemoveDetailsIgnoreEdgAdjShortEdg().apply(*p, *f.geom, out));
    EXPECT_FALSE(p->isAnyDetailFound());
    EXPECT_FALSE(out.got("VirtOpName"));
}

// --- Isolated entities ---

// An edge lying loose in a planar face is spared while the process knows it from its creation;
// one it does not know is ignored, and the vertices that this leaves isolated go next.
TEST(RemoveDetailsStepsIsolated, KnownEntitiesStayNewOnesGo) {
    detailtest::PlanarFace loose = squareWithLooseEdge();
    const auto knowing = processOf(loose.geom, Options(0.5, 0.1));
    EXPECT_EQ(knowing->getIsolEdg(), (std::set<int>{4}));
    qnbase::Prop none;
    EXPECT_FALSE(RemoveDetailsIgnoreIsolEdg().apply(*knowing, *loose.geom, none));
    EXPECT_FALSE(RemoveDetailsIgnoreIsolVtx().apply(*knowing, *loose.geom, none));
    EXPECT_FALSE(none.got("VirtOpName"));

    // A process made on the plain square knows no isolated entity.
    const auto p = processOf(detailtest::unitSquare(4.0).geom, Options(0.5, 0.1));
    ASSERT_TRUE(p->getIsolEdg().empty());
    qnbase::Prop edges;
    ASSERT_TRUE(RemoveDetailsIgnoreIsolEdg().apply(*p, *loose.geom, edges));
    expectRecord(edges, "IgnoreEdges", {"ignorevtx"}, {"off"}, {5}, 0);
    EXPECT_EQ(loose.geom->getNumEdg(), 4);
    qnbase::Prop vertices;
    EXPECT_EQ(loose.geom->getNumVtx(), 6);
    {
        ASSERT_TRUE(RemoveDetailsIgnoreIsolVtx().apply(*p, *loose.geom, vertices));
        expectRecord(vertices, "IgnoreVertices", {}, {}, {5, 6}, 0);
        EXPECT_EQ(loose.geom->getNumVtx(), 4);
    }
    const auto rows = p->getRemovedDetailsInfo();
    ASSERT_GE(rows->size(), 1u);
    EXPECT_EQ((*rows)[rows->size() - 1], (std::vector<std::string>{"Ignored_edges", "1"}));
}

// --- Side edges of short edges ---

// The top edges beyond a cut at x = 0.95 are short; at their inner ends the splitting edge of
// the two coplanar top faces is the one side edge, ignored in one "IgnoreEdges" record; the
// outer ends (box corners) have no continuation. With a size below the short edges nothing is
// found.
TEST(RemoveDetailsStepsSideEdges, CoplanarSplitterIsIgnored) {
    struct Case {
        double cut;
        double size;
        bool ignored;
    } cases[] = {{0.95, 0.1, true}, {0.95, 0.04, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        SplitTopBox b = splitTopBox(c.cut);
        const auto p = processOf(b.geom, Options(c.size, 0.2, {"shortedges"}));
        const auto op = advanceTo<RemoveDetailsIgnoreEdgAdjShortEdg>(*p, 2);
        ASSERT_TRUE(op);
        qnbase::Prop out;
        ASSERT_EQ(op->apply(*p, *b.geom, out), c.ignored);
        EXPECT_EQ(p->isAnyDetailFound(), c.ignored);
        if (!c.ignored) continue;
        expectRecord(out, "IgnoreEdges", {"ignorevtx"}, {"off"}, {b.splitter + 1}, 0);
        EXPECT_EQ(b.geom->getNumFac(), 6);
    }
}

} // namespace

#include "detail/removedetailsscripted.h"
#include "runinfo.h"

namespace {

// --- Through the driver ---

// Drives the process on g over real to its end as the Java side does, rendering whenever the
// next step asks for it; the names and 1-based input lists of the records, in order.
std::vector<std::pair<std::string, std::vector<int>>> drive(const std::shared_ptr<AutomaticVirtualProcess>& p,
                                                            const qntavrel::Tavrel3Part& real, Geom3Virtual& g) {
    std::vector<std::pair<std::string, std::vector<int>>> records;
    qnutil::RunInfo runInfo;
    for (int calls = 0; calls < 100; ++calls) {
        if (const int level = p->getNextRenderLevel(); level != -1) {
            auto rd = renderOf(real, g, level);
            p->setRenderDrawGeom(rd, level);
        }
        qnbase::Prop in, out;
        in.init("virtopprocess", p);
        const bool applied = g.automaticVirtualProcessing(in, out, runInfo);
        if (out.got("VirtOpName")) {
            EXPECT_EQ(out.getInt("hasError"), 0) << out.getString("VirtOpName");
            const qnbase::Vec2Int e = out.getVector2Int("VirtOpSelectionEntities");
            records.emplace_back(out.getString("VirtOpName"), std::vector<int>(e[0].begin(), e[0].end()));
        }
        if (!applied && out.getInt("VirtOpContinue") == 0) return records;
    }
    ADD_FAILURE() << "the process did not finish";
    return records;
}

// The split edge: its first two pieces join in iteration 1 (M = 0.285), the rest in iteration 2
// (M = 0.95), vertex 9 being vertex 8 by then.
TEST(RemoveDetailsStepsDriver, SplitEdgeJoinsIterationByIteration) {
    SplitEdgeBox b = splitEdgeBox();
    const auto p = processOf(b.geom, Options(0.95, 0.1, {"shortedges"}));
    const auto records = drive(p, *b.real, *b.geom);
    using R = std::vector<std::pair<std::string, std::vector<int>>>;
    EXPECT_EQ(records, (R{{"IgnoreVertices", {9}}, {"IgnoreVertices", {9}}}));
    EXPECT_EQ(b.geom->getNumEdg(), 12);
    EXPECT_EQ(*p->getRemovedDetailsInfo(), (AutomaticVirtualProcess::Table{{"Ignored_vertices", "2"}}));
    EXPECT_TRUE(p->finished());
}

// Beside the short top edges the splitting edge goes, and then the continuous vertices it
// leaves; the selection of the top face's pieces follows the renumbering.
TEST(RemoveDetailsStepsDriver, SideEdgeThenContinuousVertices) {
    SplitTopBox b = splitTopBox(0.95);
    const int m1 = b.geom->getNumVtx() - 2;
    const auto p = processOf(b.geom, Options(0.1, 0.2, {"shortedges", "contvertices"}));
    const auto records = drive(p, *b.real, *b.geom);
    using R = std::vector<std::pair<std::string, std::vector<int>>>;
    EXPECT_EQ(records, (R{{"IgnoreEdges", {b.splitter + 1}}, {"IgnoreVertices", {m1 + 1, m1 + 2}}}));
    EXPECT_EQ(b.geom->getNumFac(), 6);
    EXPECT_EQ(b.geom->getNumEdg(), 12);
    EXPECT_EQ(*p->getRemovedDetailsInfo(),
              (AutomaticVirtualProcess::Table{{"Ignored_vertices", "2"}, {"Ignored_edges", "1"}}));
}

// --- The collapse and face requests over scripted virtual operations ---

struct Scripted {
    std::shared_ptr<removedetailstest::ScriptedGeom3Virtual> geom;
    std::shared_ptr<AutomaticVirtualProcess> process;
    std::shared_ptr<RemoveDetailsOperation> op;
};

Scripted scripted(const removedetailstest::VirtualizeScript& script) {
    SplitEdgeBox b = splitEdgeBox();
    Scripted s;
    s.geom = detailtest::identityGeom<removedetailstest::ScriptedGeom3Virtual>(b.real);
    // One real (empty) operation gives the geometry its history, which the scripted ones keep.
    s.geom->script.callBase = true;
    qnbase::Prop none, result;
    s.geom->virtualize(none, result);
    s.geom->script = script;
    s.process = processOf(s.geom, Options(0.5, 0.1, {"shortedges"}));
    s.op = std::make_shared<RemoveDetailsCollapseShortEdg>();
    return s;
}

// Collapse requests: a success that collapsed nothing answers false with nothing written; a
// failure records the input with hasError 1; found but uncollapsed narrow regions still count
// as a detail found; the recorded faces are those the operation reports.
TEST(RemoveDetailsStepsRequests, CollapseRequestsRecordWhatHappened) {
    {
        Scripted s = scripted({});
        qnbase::Prop out;
        EXPECT_FALSE(s.op->requestCollapseFaces({1, 2}, 0.1, *s.process, *s.geom, out));
        EXPECT_TRUE(out.getPropNames().empty());
    }
    {
        removedetailstest::VirtualizeScript script;
        script.throwKey = "Face_cannot_be_collapsed";
        Scripted s = scripted(script);
        qnbase::Prop out;
        EXPECT_TRUE(s.op->requestCollapseFaces({1, 2}, 0.1, *s.process, *s.geom, out));
        expectRecord(out, "CollapseFaces", {"ignoremerged", "maxfaceperimeter"}, {"off", "0.2"}, {2, 3}, 1);
        EXPECT_TRUE(s.process->getRemovedDetailsInfo()->empty());
    }
    {
        removedetailstest::VirtualizeScript script;
        script.vectors["collapsedfac"] = {2};
        Scripted s = scripted(script);
        qnbase::Prop out;
        EXPECT_TRUE(s.op->requestCollapseFaces({1, 2}, 0.1, *s.process, *s.geom, out));
        expectRecord(out, "CollapseFaces", {"ignoremerged", "maxfaceperimeter"}, {"off", "0.2"}, {3}, 0);
        EXPECT_EQ(*s.process->getRemovedDetailsInfo(), (AutomaticVirtualProcess::Table{{"Collapsed_faces", "1"}}));
    }
    {
        removedetailstest::VirtualizeScript script;
        script.ints["narrowfound"] = 2;
        script.ints["narrowcoll"] = 0;
        Scripted s = scripted(script);
        auto rd = renderOf(*std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(s.geom->getGeomReal()), *s.geom, 0);
        s.process->setRenderDrawGeom(rd, 0);
        qnbase::Prop out;
        EXPECT_FALSE(s.op->requestCollapseFaceRegions({0}, 0.05, *s.process, *s.geom, out));
        EXPECT_TRUE(s.process->isAnyDetailFound());
        EXPECT_TRUE(out.getPropNames().empty());
    }
}

// Ignoring faces must not fail: the cause stays below "Tavrel_assertion_failure"; a count of
// removed faces other than asked for is "Internal_error_remove_details".
TEST(RemoveDetailsStepsRequests, IgnoreFacesDoesNotTolerateFailure) {
    {
        removedetailstest::VirtualizeScript script;
        script.throwKey = "Face_cannot_be_ignored";
        Scripted s = scripted(script);
        qnbase::Prop out;
        try {
            s.op->requestIgnoreFaces({0}, *s.process, *s.geom, out);
            ADD_FAILURE();
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Tavrel_assertion_failure"));
            EXPECT_EQ(e.getFile(0), "removedetailsoperation");
            EXPECT_EQ(e.getMessage(e.getDepth() - 1), "Face_cannot_be_ignored");
        }
        EXPECT_FALSE(out.got("VirtOpName"));
    }
    {
        Scripted s = scripted({});
        qnbase::Prop out;
        EXPECT_EQ(virtualtest::keyOf([&] { s.op->requestIgnoreFaces({0}, *s.process, *s.geom, out); }),
                  "Internal_error_remove_details");
    }
}

} // namespace

namespace {

// The mesh-control test of a side edge asks about the side edge itself: a splitting edge made of
// two real edges whose joint is kept for meshing is refused, the same edge with its joint simply
// ignored is taken.
TEST(RemoveDetailsStepsSideEdges, MeshControlSideEdgeIsRefused) {
    for (int keepForMesh : {0, 1}) {
        SCOPED_TRACE(keepForMesh);
        SplitTopBox b = splitTopBox(0.95, true);
        qnbase::Prop in, result;
        in.init("ignovtx", qnbase::VecInt{b.splitterVertex});
        in.initInt("keepformesh", keepForMesh);
        b.geom->virtualize(in, result);
        ASSERT_EQ(b.geom->getNumEdg(), 15);
        const auto p = processOf(b.geom, Options(0.1, 0.2, {"shortedges"}));
        const auto op = advanceTo<qngeom::RemoveDetailsIgnoreEdgAdjShortEdg>(*p, 2);
        qnbase::Prop out;
        EXPECT_EQ(op->apply(*p, *b.geom, out), keepForMesh == 0);
        EXPECT_TRUE(p->isAnyDetailFound());
    }
}

} // namespace

namespace {

// An edge exactly as long as the size is short for joining vertices (at most the size) but not
// for collapsing (below it).
TEST(RemoveDetailsStepsChains, EdgeOfExactlyTheSize) {
    SplitEdgeBox b = splitEdgeBox();
    double shortest = 1e300;
    for (int e = 0; e < b.geom->getNumEdg(); ++e) shortest = std::min(shortest, lengthOf(*b.geom, e));
    ASSERT_NEAR(shortest, 0.2, 1e-9);

    const auto collapse = processOf(b.geom, Options(0.5, 0.1, {"shortedges"}));
    std::vector<int> edges;
    RemoveDetailsCollapseShortEdg().findShortEdges(shortest, 1.0, *b.geom, *collapse, edges);
    EXPECT_TRUE(edges.empty());
    EXPECT_FALSE(collapse->isAnyDetailFound());

    const auto join = processOf(b.geom, Options(shortest, 0.1, {"shortedges"}));
    const auto op = advanceTo<RemoveDetailsIgnoreVtxShortEdg>(*join, 2);
    qnbase::Prop out;
    op->apply(*join, *b.geom, out);
    EXPECT_TRUE(join->isAnyDetailFound());
}

} // namespace
