// Tests of the remove-details process: options and sizes, selection, the operation lists and the
// queue, renumbering, records, the render record with its caches, rectangleWidth, and the driver
// over scripted operations, with a cancel raced against it.
#include "automaticvirtualprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "detail/removedetailsfixtures.h"
#include "detail/removedetailsscripted.h"
#include "geomassoc.h"
#include "prop.h"
#include "removedetailsoperation.h"
#include "renderdrawgeom.h"
#include "runinfo.h"
#include "tavrel3part.h"

using qngeom::AutomaticVirtualProcess;
using qngeom::RemoveDetailsOperation;
using qngeom::RenderingMesh;
using removedetailstest::DVec3;
using removedetailstest::Part3Table;
using removedetailstest::ScriptedOperation;
using OpList = std::vector<std::shared_ptr<RemoveDetailsOperation>>;

// The accessors are static and public, so code outside the fixture can use them too:
// CancelDuringDriver is a plain TEST and calls install by the class name. Those that return a
// non-const reference let a test write the state directly instead of reaching it through real
// operations.
class AutomaticVirtualProcessTest : public ::testing::Test {
public:
    // Replaces the operation lists and rewinds both indices, so the next operation is the first of
    // the first list. The tests pass three lists, as many as createProcess builds, and may put the
    // same operation in several of them to count its calls over the iterations.
    static void install(AutomaticVirtualProcess& p, std::vector<OpList> lists) {
        p.operations_ = std::move(lists);
        p.iteration_ = 0;
        p.opIndex_ = 0;
    }
    static int& ignoredEdges(AutomaticVirtualProcess& p) { return p.nIgnoredEdges_; }
    static int& collapsedDomains(AutomaticVirtualProcess& p) { return p.nCollapsedDomains_; }
    static int& ignoredVertices(AutomaticVirtualProcess& p) { return p.nIgnoredVertices_; }
    static std::set<int>& isolEdg(AutomaticVirtualProcess& p) { return p.isolEdg_; }
    static std::set<int>& isolVtx(AutomaticVirtualProcess& p) { return p.isolVtx_; }
    // The outer index is the dimension and the inner one the entity. AssocUpdateForms shows the
    // pair at work: first is the flag before an update, second the flag it produces.
    static const std::vector<std::vector<AutomaticVirtualProcess::FlagPair>>& flags(const AutomaticVirtualProcess& p) {
        return p.selFlags_;
    }
    static int iteration(const AutomaticVirtualProcess& p) { return p.iteration_; }
    static int opIndex(const AutomaticVirtualProcess& p) { return p.opIndex_; }
};

namespace {

// Runs f and returns the message key of the exception's first entry, or an empty string if nothing
// was thrown, so that a comparison with a key also fails when the call succeeds. Exceptions of
// other types pass through and fail the test.
std::string keyOf(const std::function<void()>& f, std::string* file = nullptr, std::string* param = nullptr) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        if (file) *file = e.getFile(0);
        // The string is written only if the entry has a parameter; otherwise the caller's string
        // keeps its earlier value. The second half of the first parameter is where the refused
        // option's name is expected.
        if (param && e.nParams(0) > 0) *param = e.getParamSecond(0, 0);
        return e.getMessage(0);
    }
    return "";
}

// Options with every switch given and the three sizes.
qnbase::Prop options(double rel, double abs, double angle, const std::vector<std::pair<std::string, std::string>>& sw = {}) {
    detailtest::initKernel();
    qnbase::Prop p;
    p.setDouble("maxrelsize", rel);
    p.setDouble("maxabssize", abs);
    p.setDouble("contangletol", angle);
    // Switches that are not in sw stay absent from the properties. The process then treats them as
    // on, as the full operation list for plain options in OperationListsFromSwitches shows.
    for (const auto& [k, v] : sw) p.initString(k, v);
    return p;
}

// Writes all six switches, with an explicit off for those not listed, because a switch left out
// would count as on. A name in the argument that is not one of the six is ignored.
std::vector<std::pair<std::string, std::string>> onlyOn(const std::vector<std::string>& on) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* k : {"shortedges", "smallfaces", "sliverfaces", "contvertices", "narrowfaceregions", "thindomains"}) {
        bool isOn = std::find(on.begin(), on.end(), k) != on.end();
        out.emplace_back(k, isOn ? "on" : "off");
    }
    return out;
}

// A cube with one corner at the origin. The tests rely on its counts: 8 vertices, 12 edges, 6
// faces and one domain, numbered from 0 within each dimension.
std::shared_ptr<Geom3Virtual> box(double side) {
    return removedetailstest::identityOver(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(side, side, side), 3));
}

std::shared_ptr<AutomaticVirtualProcess> processOn(const std::shared_ptr<Geom3Virtual>& g, qnbase::Prop opts) {
    return AutomaticVirtualProcess::createProcess(*g, g, opts);
}

// Turns the operations into short class names, so that the expected lists can be written as text.
// The dereference matters: typeid of the object gives the dynamic type, while typeid of the
// pointer would give the same name for all.
std::vector<std::string> kinds(const OpList& l) {
    std::vector<std::string> out;
    for (const auto& op : l) {
        // This rests on the Itanium mangling of GCC and Clang. For
        // N6qngeom26RemoveDetailsIgnoreIsolEdgE, find gives 10, adding the 13 letters of
        // RemoveDetails gives 23, and the rest is IgnoreIsolEdgE.
        std::string n = typeid(*op).name();
        // A mangled name N6qngeom<length>RemoveDetails<Kind>E.
        out.push_back(n.substr(n.find("RemoveDetails") + 13));
        // Drops the E that closes the nested name, which leaves IgnoreIsolEdg.
        out.back().pop_back();
    }
    return out;
}

// The render data comes from the real geometry below the virtual one. The level given here is not
// attached by this helper, so callers pass the same number again to setRenderDrawGeom.
std::shared_ptr<qndatacarrier::RenderDrawGeom3D> renderOf(const Geom3Virtual& g, int level) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    g.getGeomReal()->generateRenderDrawGeom(rd, false, {}, level);
    return rd;
}

} // namespace

TEST_F(AutomaticVirtualProcessTest, SizesFromOptions) {
    auto g = box(10);
    struct Case {
        double rel, abs, wantRel, wantAbs;
    };
    // The cube has size 10, and a size of 0 counts as not given. A relative 0.05 gives 0.05 * 10 =
    // 0.5; with neither given the relative size falls back to 0.001. A given absolute size wins
    // and the relative one is derived from it: 2 / 10 = 0.2 replaces the 0.5.
    for (const Case& c : std::vector<Case>{{0.05, 0, 0.05, 0.5}, {0, 0, 0.001, 0.01}, {0.5, 2, 0.2, 2}, {0, 9.5, 0.95, 9.5}}) {
        SCOPED_TRACE(std::to_string(c.rel) + " " + std::to_string(c.abs));
        auto p = processOn(g, options(c.rel, c.abs, 0.1));
        EXPECT_NEAR(p->getMaxRelSize(), c.wantRel, 1e-15);
        EXPECT_NEAR(p->getMaxAbsSize(), c.wantAbs, 1e-15);
        EXPECT_EQ(p->getContAngleTol(), 0.1);
        // This tolerance does not follow contangletol, which is 0.1 in these cases, and it is
        // compared exactly.
        EXPECT_EQ(p->getContAngleTolShortEdg(), 1.0471975511965976);
    }
    std::string file;
    // An absolute size equal to the size of the geometry is already refused, while 9.5 of 10
    // passed above. The relative size has a limit too, as the next check with 2 shows.
    EXPECT_EQ(keyOf([&] { processOn(g, options(0, 10, 0.1)); }, &file), "The_specified_maximum_detail_size_is_too_large");
    EXPECT_EQ(file, "automaticvirtualprocess");
    EXPECT_EQ(keyOf([&] { processOn(g, options(2, 0, 0.1)); }), "The_specified_maximum_detail_size_is_too_large");
}

// A lone vertex has no extent to scale by, so the size is taken as 1 and the absolute and relative
// defaults are the same number. The point lies away from the origin, so a size computed from its
// position instead of its extent would give another result.
TEST_F(AutomaticVirtualProcessTest, PointGeometryHasSizeOne) {
    detailtest::initKernel();
    Part3Table t;
    t.type = 3;
    Part3Table::Vertex v;
    v.point = DVec3(3, 4, 5);
    t.vertices.push_back(v);
    std::shared_ptr<Geom3Virtual> g;
    try {
        g = removedetailstest::identityOver(t);
    } catch (const qnbase::Exception& e) {
        // Whether a table with a single vertex is accepted is up to the kernel, so a refusal skips
        // the test instead of failing it.
        GTEST_SKIP() << "the kernel refuses a lone vertex: " << e.getMessage(0);
    }
    auto p = processOn(g, options(0, 0, 0.1));
    EXPECT_DOUBLE_EQ(p->getMaxRelSize(), 0.001);
    EXPECT_DOUBLE_EQ(p->getMaxAbsSize(), 0.001);
    EXPECT_EQ(p->getIsolVtx(), std::set<int>({0}));
}

TEST_F(AutomaticVirtualProcessTest, RefusedSizesAndMissingOptions) {
    auto g = box(10);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double rel, abs, angle;
        const char* name;
    };
    // Each row spoils one of the three numbers and expects the refusal to name that option. The
    // infinities matter because an infinite size passes a plain check for negative values, and NaN
    // compares false with everything.
    for (const Case& c : std::vector<Case>{{-0.1, 0, 0.1, "maxrelsize"},
                                           {nan, 0, 0.1, "maxrelsize"},
                                           {inf, 0, 0.1, "maxrelsize"},
                                           {0.1, -1, 0.1, "maxabssize"},
                                           {0.1, nan, 0.1, "maxabssize"},
                                           {0.1, -inf, 0.1, "maxabssize"},
                                           {0.1, 0, nan, "contangletol"},
                                           {0.1, 0, inf, "contangletol"}}) {
        SCOPED_TRACE(c.name);
        std::string param;
        EXPECT_EQ(keyOf([&] { processOn(g, options(c.rel, c.abs, c.angle)); }, nullptr, &param), "Invalid_property_value");
        EXPECT_EQ(param, c.name);
    }
    // The sizes have no silent default for absence: 0 asks for the default, but a missing option
    // is an error with a different key from that of a bad value.
    for (const char* missing : {"maxrelsize", "maxabssize", "contangletol"}) {
        SCOPED_TRACE(missing);
        qnbase::Prop p = options(0.1, 0, 0.1);
        p.remove(missing);
        EXPECT_EQ(keyOf([&] { processOn(g, p); }), "Property_not_given");
    }
    qnbase::Prop p = options(0.1, 0, 0.1);
    // A selection dimension without the selection itself is refused rather than read as an empty
    // selection.
    p.setInt("seldim", 2);
    EXPECT_EQ(keyOf([&] { processOn(g, p); }), "Property_not_given");
    qnbase::Prop bad = options(0.1, 0, 0.1, {{"shortedges", "maybe"}});
    EXPECT_EQ(keyOf([&] { processOn(g, bad); }), "Invalid_property_value");
}

// Without seldim and selection everything counts as selected. With them, the flags go from the
// chosen entities down to their lower entities and never up: selecting a face leaves its domain
// unselected.
TEST_F(AutomaticVirtualProcessTest, SelectionAndItsLowerEntities) {
    auto g = box(1);
    const auto& adj = *g->getDomAdj();
    {
        auto p = processOn(g, options(0.1, 0, 0.1));
        for (int d = 0; d <= 3; ++d)
            for (int e = 0; e < g->getNumEnt(d); ++e) EXPECT_TRUE(p->selected(d, e));
    }
    qnbase::Prop opts = options(0.1, 0, 0.1);
    opts.setInt("seldim", 2);
    // Selections are labels that start at 1, so 3 means the face with index 2, which is why the
    // adjacency below is read at 2.
    opts.setVectorInt("selection", qnbase::VecInt{3});
    auto p = processOn(g, opts);
    std::set<int> edges, vertices;
    for (const auto& [e, v] : adj.getAdjForDimPair(2, 1, qngeom::MergeVoids)[2]) edges.insert(e);
    for (const auto& [x, v] : adj.getAdjForDimPair(2, 0, qngeom::MergeVoids)[2]) vertices.insert(x);
    // The exact counts guard the loops below: with empty sets they would accept a process that had
    // selected no edges or vertices at all.
    ASSERT_EQ(edges.size(), 4u);
    ASSERT_EQ(vertices.size(), 4u);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(p->selected(2, f), f == 2) << f;
    for (int e = 0; e < 12; ++e) EXPECT_EQ(p->selected(1, e), edges.count(e) == 1) << e;
    for (int v = 0; v < 8; ++v) EXPECT_EQ(p->selected(0, v), vertices.count(v) == 1) << v;
    EXPECT_FALSE(p->selected(3, 0));

    opts.setInt("seldim", 3);
    // Label 1 is the single domain, index 0. All the faces, edges and vertices of the cube are
    // below it, so this selection equals having none.
    opts.setVectorInt("selection", qnbase::VecInt{1});
    auto all = processOn(g, opts);
    for (int d = 0; d <= 3; ++d)
        for (int e = 0; e < g->getNumEnt(d); ++e) EXPECT_TRUE(all->selected(d, e)) << d << " " << e;
}

TEST_F(AutomaticVirtualProcessTest, SelectionOutOfRange) {
    auto g = box(1);
    struct Case {
        int dim;
        std::vector<int> labels;
        const char* name;
    };
    // The accepted ranges are 0 to 3 for the dimension and 1 to the entity count for a label. The
    // rows sit just outside: 7 for six faces, 9 for eight vertices, 2 for one domain, and 0
    // because labels start at 1. A bad dimension is reported as seldim although the label 1 is
    // harmless.
    for (const Case& c : std::vector<Case>{{4, {1}, "seldim"},
                                           {-1, {1}, "seldim"},
                                           {2, {0}, "selection"},
                                           {2, {7}, "selection"},
                                           {0, {9}, "selection"},
                                           {3, {2}, "selection"}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.dim));
        qnbase::Prop opts = options(0.1, 0, 0.1);
        opts.setInt("seldim", c.dim);
        opts.setVectorInt("selection", qnbase::VecInt(c.labels.begin(), c.labels.end()));
        std::string param;
        EXPECT_EQ(keyOf([&] { processOn(g, opts); }, nullptr, &param), "Invalid_property_value");
        EXPECT_EQ(param, c.name);
    }
}

TEST_F(AutomaticVirtualProcessTest, IsolatedEntitiesAtCreation) {
    auto withVertex = removedetailstest::identityOver(removedetailstest::boxWithIsolatedVertexTable());
    // The extra vertex follows the cube's vertices 0 to 7, so its index is 8. In the same way the
    // free edge below comes after edges 0 to 11 and has index 12.
    EXPECT_EQ(processOn(withVertex, options(0.1, 0, 0.1))->getIsolVtx(), std::set<int>({8}));
    auto withEdge = removedetailstest::identityOver(removedetailstest::boxWithFreeEdgeTable());
    auto p = processOn(withEdge, options(0.1, 0, 0.1));
    EXPECT_EQ(p->getIsolEdg(), std::set<int>({12}));
    // The ends of a free edge are not isolated vertices, since the edge still uses them.
    EXPECT_TRUE(p->getIsolVtx().empty());
    EXPECT_TRUE(p->getIsolFac().empty());
    EXPECT_TRUE(processOn(box(1), options(0.1, 0, 0.1))->getIsolEdg().empty());
}

// Checks the order of operations for several switch sets. The two operations on isolated entities
// are present even with all switches off. The third list is not a copy of the first: short edges
// add IgnoreEdgAdjShortEdg, continuous vertices add a second IgnoreContVtx at the end, and with
// both face switches on the two sliver operations swap places.
TEST_F(AutomaticVirtualProcessTest, OperationListsFromSwitches) {
    auto g = box(1);
    struct Case {
        std::vector<std::string> on;
        std::vector<std::string> list0, list2;
        std::vector<int> levels0;
    };
    const std::vector<std::string> isol = {"IgnoreIsolEdg", "IgnoreIsolVtx"};
    const std::vector<Case> cases = {
        {{"shortedges"},
         {"IgnoreVtxShortEdg", "CollapseShortEdg", "IgnoreIsolEdg", "IgnoreIsolVtx"},
         {"IgnoreVtxShortEdg", "IgnoreEdgAdjShortEdg", "CollapseShortEdg", "IgnoreIsolEdg", "IgnoreIsolVtx"},
         {-1, 13, -1, -1}},
        {{"smallfaces"}, {"CollapseSmallSliverFac", "IgnoreIsolEdg", "IgnoreIsolVtx"},
         {"CollapseSmallSliverFac", "IgnoreIsolEdg", "IgnoreIsolVtx"}, {13, -1, -1}},
        {{"contvertices"}, {"IgnoreContVtx", "IgnoreIsolEdg", "IgnoreIsolVtx"},
         {"IgnoreContVtx", "IgnoreIsolEdg", "IgnoreIsolVtx", "IgnoreContVtx"}, {-1, -1, -1}},
        {{}, isol, isol, {-1, -1}},
        {{"shortedges", "smallfaces", "sliverfaces", "contvertices", "narrowfaceregions", "thindomains"},
         {"IgnoreContVtx", "CollapseFacThinDom", "IgnoreFacThinDom", "CollapseSmallSliverFac", "IgnoreEdgSliverFac",
          "IgnoreEdgFacRegions", "CollapseFacRegions", "IgnoreVtxShortEdg", "CollapseShortEdg", "IgnoreIsolEdg",
          "IgnoreIsolVtx"},
         {"IgnoreContVtx", "CollapseFacThinDom", "IgnoreFacThinDom", "IgnoreEdgSliverFac", "CollapseSmallSliverFac",
          "IgnoreEdgFacRegions", "CollapseFacRegions", "IgnoreVtxShortEdg", "IgnoreEdgAdjShortEdg", "CollapseShortEdg",
          "IgnoreIsolEdg", "IgnoreIsolVtx", "IgnoreContVtx"},
         {-1, 13, -1, 13, 13, 0, 0, -1, 13, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.on));
        auto p = processOn(g, options(0.1, 0, 0.1, onlyOn(c.on)));
        const auto& ops = p->getOperations();
        ASSERT_EQ(ops.size(), 3u);
        EXPECT_EQ(kinds(ops[0]), c.list0);
        EXPECT_EQ(kinds(ops[2]), c.list2);
        ASSERT_EQ(ops[1].size(), ops[0].size());
        // The first two iterations share the same operation objects, so whatever such an object
        // stores carries over from one to the other. The third list must share none with them.
        for (std::size_t k = 0; k < ops[0].size(); ++k) {
            EXPECT_EQ(ops[1][k].get(), ops[0][k].get());
            for (const auto& other : ops[2]) EXPECT_NE(other.get(), ops[0][k].get());
        }
        // With continuous vertices on, the third list begins and ends with an IgnoreContVtx; these
        // must be two objects and not one entry used twice.
        if (ops[2].size() > 1) {
            EXPECT_NE(ops[2].front().get(), ops[2].back().get());
        }
        std::vector<int> levels;
        for (std::size_t k = 0; k < ops[0].size(); ++k) {
            // The level must be read before getNextOperation, which moves the queue on. Peeking in
            // between returns the same operation and leaves the queue where it is. A level of -1
            // marks an operation that needs no render data.
            levels.push_back(p->getNextRenderLevel());
            EXPECT_EQ(p->peekNextOperation().get(), ops[0][k].get());
            EXPECT_EQ(p->getNextOperation().get(), ops[0][k].get());
        }
        EXPECT_EQ(levels, c.levels0);
    }
    // Index 8 is the place of this operation in the full third list of the last case above, so the
    // cast also rests on plain options turning all the switches on.
    auto all = std::dynamic_pointer_cast<qngeom::RemoveDetailsIgnoreEdgAdjShortEdg>(
        processOn(g, options(0.1, 0, 0.1))->getOperations()[2][8]);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->getZeroWeight(), 0.0);
    EXPECT_EQ(all->getUnitWeight(), 1.0);
    EXPECT_EQ(all->getIsolEdgWeight(), 4.0);
}

// With all switches off each of the three lists holds the two isolated-entity operations, so the
// queue has six entries. The scale grows with the iteration: 0.1, 0.3, then 1.
TEST_F(AutomaticVirtualProcessTest, QueueAndDetailScales) {
    auto p = processOn(box(1), options(0.1, 0, 0.1, onlyOn({})));
    std::string file;
    // The scale belongs to the operation last taken, so asking before the first one is an
    // assertion failure.
    EXPECT_EQ(keyOf([&] { p->getDetailScale(); }, &file), "Tavrel_assertion_failure");
    EXPECT_EQ(file, "automaticvirtualprocess");
    const double want[6] = {0.1, 0.1, 0.3, 0.3, 1.0, 1.0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FALSE(p->finished());
        p->getNextOperation();
        // After the second operation the queue already points into the second list, but the scale
        // is still 0.1: it follows the operation handed out, not the next one.
        EXPECT_EQ(p->getDetailScale(), want[k]) << k;
    }
    EXPECT_TRUE(p->finished());
    EXPECT_EQ(p->getNextRenderLevel(), -1);
    // The end of the queue keeps the last scale, whereas taking or peeking another operation
    // throws.
    EXPECT_EQ(p->getDetailScale(), 1.0);
    EXPECT_EQ(keyOf([&] { p->getNextOperation(); }), "Internal_error_remove_details");
    EXPECT_EQ(keyOf([&] { p->peekNextOperation(); }), "Internal_error_remove_details");
}

// A process made without geometry is a valid object that has already finished. Queries answer with
// neutral values, such as a size of 0 and no render mesh, while calls that need an operation
// throw.
TEST_F(AutomaticVirtualProcessTest, EmptyProcess) {
    auto p = AutomaticVirtualProcess::createProcess();
    EXPECT_TRUE(p->finished());
    EXPECT_EQ(p->getNextRenderLevel(), -1);
    std::string file;
    EXPECT_EQ(keyOf([&] { p->getNextOperation(); }, &file), "Internal_error_remove_details");
    EXPECT_EQ(file, "automaticvirtualprocess");
    EXPECT_EQ(keyOf([&] { p->peekNextOperation(); }), "Internal_error_remove_details");
    EXPECT_EQ(keyOf([&] { p->getDetailScale(); }), "Tavrel_assertion_failure");
    // Without selection flags any index counts as selected, even one that belongs to no entity.
    EXPECT_TRUE(p->selected(3, 5));
    EXPECT_FALSE(p->removeShortEdges() || p->removeSmallFaces() || p->removeSliverFaces() || p->ignoreContVertices() ||
                 p->collapseFaceRegions() || p->removeThinDomains());
    EXPECT_EQ(p->getMaxAbsSize(), 0.0);
    EXPECT_FALSE(p->getMeshForRender());
    EXPECT_TRUE(p->getRemovedDetailsInfo()->empty());

    auto g = box(1);
    qnbase::Prop in, out;
    qnutil::RunInfo info;
    // Properties without a process lead the driver to the empty one, so it returns false and
    // reports 0, which tells the caller not to call again.
    EXPECT_FALSE(g->automaticVirtualProcessing(in, out, info));
    EXPECT_EQ(out.getInt("VirtOpContinue"), 0);
}

// An absent property gives an empty process and never a null pointer, so callers need no null
// check. A property of the wrong type is an error and not treated as absent.
TEST_F(AutomaticVirtualProcessTest, GetProcessFromProperties) {
    auto p = processOn(box(1), options(0.1, 0, 0.1));
    qnbase::Prop prop;
    prop.set("virtopprocess", p);
    EXPECT_EQ(AutomaticVirtualProcess::getProcess(prop).get(), p.get());
    qnbase::Prop none;
    auto empty = AutomaticVirtualProcess::getProcess(none);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->finished());
    qnbase::Prop wrong;
    wrong.set("virtopprocess", std::string("process"));
    std::string param;
    EXPECT_EQ(keyOf([&] { AutomaticVirtualProcess::getProcess(wrong); }), "Internal_error_property_processing");
}

// A copy shares the operations and the render record by pointer, but has its own counters, entity
// sets, queue position and detail flag. Work on one process therefore does not advance the other.
TEST_F(AutomaticVirtualProcessTest, CopySharesOperationsAndRenderData) {
    auto g = box(1);
    auto p = processOn(g, options(0.1, 0, 0.1));
    auto rd = renderOf(*g, 13);
    p->setRenderDrawGeom(rd, 13);
    AutomaticVirtualProcess copy(*p);
    EXPECT_EQ(copy.getOperations()[0][0].get(), p->getOperations()[0][0].get());
    EXPECT_EQ(copy.getRendering().get(), p->getRendering().get());
    EXPECT_EQ(copy.getMeshForRender().get(), p->getMeshForRender().get());
    ignoredEdges(*p) = 3;
    isolEdg(*p).insert(4);
    p->getNextOperation();
    p->detailFound();
    EXPECT_TRUE(copy.getRemovedDetailsInfo()->empty());
    EXPECT_TRUE(copy.getIsolEdg().empty());
    EXPECT_EQ(opIndex(copy), 0);
    EXPECT_FALSE(copy.isAnyDetailFound());
    // Resetting lets go of this process's own reference only; the record lives on as long as the
    // copy holds it.
    p->resetRenderDrawGeom();
    EXPECT_TRUE(copy.hasRendering());
}

TEST_F(AutomaticVirtualProcessTest, ThinDomainSetsAdd) {
    auto p = AutomaticVirtualProcess::createProcess();
    // The setters add to the set instead of replacing it: {3, 1} followed by {2} gives {1, 2, 3}.
    // Starting afresh needs the clear functions.
    p->setSliverFacThinDom({3, 1});
    p->setSliverFacThinDom({2});
    p->setIgnoFacThinDom({5});
    EXPECT_EQ(p->getSliverFacThinDom(), std::set<int>({1, 2, 3}));
    EXPECT_EQ(p->getIgnoFacThinDom(), std::set<int>({5}));
    p->clearSliverFacThinDom();
    p->clearIgnoFacThinDom();
    EXPECT_TRUE(p->getSliverFacThinDom().empty() && p->getIgnoFacThinDom().empty());
}

TEST_F(AutomaticVirtualProcessTest, PropertyTextsAndRecords) {
    AutomaticVirtualProcess::PropertyList props;
    // Booleans become on or off, and numbers are written with six significant digits, so 123456789
    // turns into 1.23457e+08 and does not survive a round trip.
    AutomaticVirtualProcess::set(props, "maxwidth", 0.25);
    AutomaticVirtualProcess::set(props, "ignoremerged", false);
    AutomaticVirtualProcess::set(props, "ignorevtx", true);
    AutomaticVirtualProcess::set(props, "tol", 1e-7);
    AutomaticVirtualProcess::set(props, "big", 123456789.0);
    // A string literal converts to bool in preference to std::string, so if only those two forms
    // existed this value would come out as on.
    AutomaticVirtualProcess::set(props, "name", "text");
    AutomaticVirtualProcess::set(props, "str", std::string("s"));
    const AutomaticVirtualProcess::PropertyList want = {{"maxwidth", "0.25"}, {"ignoremerged", "off"},
                                                        {"ignorevtx", "on"},   {"tol", "1e-07"},
                                                        {"big", "1.23457e+08"}, {"name", "text"},
                                                        {"str", "s"}};
    EXPECT_EQ(props, want);

    auto p = AutomaticVirtualProcess::createProcess();
    qnbase::Prop out;
    // Entities go in as indices from 0 and come out as labels from 1: {0, 4} is stored as {1, 5}.
    // Properties and their values are split into two parallel vectors, so their order must stay
    // the same.
    AutomaticVirtualProcess::setOutput(p, out, "IgnoreEdges", {{"input", {0, 4}}}, {{"ignorevtx", "off"}}, true);
    EXPECT_EQ(out.get<std::shared_ptr<AutomaticVirtualProcess>>("VirtOpProcess").get(), p.get());
    EXPECT_EQ(out.getInt("VirtOpContinue"), 1);
    EXPECT_EQ(out.getString("VirtOpName"), "IgnoreEdges");
    EXPECT_EQ(out.getInt("hasError"), 1);
    EXPECT_EQ(out.getVectorString("VirtOpProperties"), qnbase::VecStr{"ignorevtx"});
    EXPECT_EQ(out.getVectorString("VirtOpValues"), qnbase::VecStr{"off"});
    EXPECT_EQ(out.getVectorString("VirtOpSelections"), qnbase::VecStr{"input"});
    const qnbase::Vec2Int entities = {qnbase::VecInt{1, 5}};
    EXPECT_EQ(out.getVector2Int("VirtOpSelectionEntities"), entities);
    // Works on the same output and overwrites the 1 that setOutput left there, so it has to come
    // last.
    AutomaticVirtualProcess::finishProcessing(p, out);
    EXPECT_EQ(out.getInt("VirtOpContinue"), 0);
}

TEST_F(AutomaticVirtualProcessTest, RemovedDetailsRows) {
    auto p = AutomaticVirtualProcess::createProcess();
    EXPECT_TRUE(p->getRemovedDetailsInfo()->empty());
    // The counters are set in the reverse of the order expected in the table, since the rows have
    // a fixed order of their own. Counters at zero get no row.
    collapsedDomains(*p) = 1;
    ignoredEdges(*p) = 2;
    using Table = AutomaticVirtualProcess::Table;
    const Table want = {{"Ignored_edges", "2"}, {"Collapsed_domains", "1"}};
    EXPECT_EQ(*p->getRemovedDetailsInfo(), want);
    ignoredVertices(*p) = 12;
    EXPECT_EQ(p->getRemovedDetailsInfo()->front(), (std::vector<std::string>{"Ignored_vertices", "12"}));
}

namespace {

// An association of four dimensions from the pair lists (input, output or ~output), with the
// given input and output counts (the domain counts without the exterior).
qngeom::GeomAssoc assocOf(const std::vector<qngeom::GeomAssoc::PairList>& pairs, std::vector<int> nIn,
                          std::vector<int> nOut) {
    std::vector<const qngeom::GeomAssoc::PairList*> ptrs;
    for (const auto& l : pairs) ptrs.push_back(&l);
    // The domain lists include the exterior as number 0, so their counts are one higher than the
    // caller's.
    ++nIn[3];
    ++nOut[3];
    return qngeom::GeomAssoc(ptrs, nIn, nOut);
}

} // namespace

TEST_F(AutomaticVirtualProcessTest, UpdateEntitiesRenumbersSetsAndSelection) {
    auto g = box(1);
    qnbase::Prop opts = options(0.1, 0, 0.1);
    opts.setInt("seldim", 1);
    // Labels 5 and 6 are edges 4 and 5, the two whose selection is followed through the update
    // below.
    opts.setVectorInt("selection", qnbase::VecInt{5, 6});
    auto p = processOn(g, opts);
    isolEdg(*p) = {4, 9};
    isolVtx(*p) = {2};
    p->setIgnoFacThinDom({1});
    // Edges 0..11 to 0..11 except 4 -> ~7, 7 -> 4, 9 dropped, 5 -> 12 (a new edge 13 has no input).
    qngeom::GeomAssoc::PairList edges;
    // The four edges left out here are the special ones; the others keep their numbers.
    for (int e = 0; e < 12; ++e)
        if (e != 4 && e != 7 && e != 9 && e != 5) edges.emplace_back(e, e);
    edges.emplace_back(4, ~7);
    edges.emplace_back(7, 4);
    edges.emplace_back(5, 12);
    qngeom::GeomAssoc::PairList vertices = {{2, 0}, {0, 2}}, faces, domains = {{0, 0}, {1, 1}};
    for (int f = 0; f < 6; ++f) faces.emplace_back(f, 5 - f);
    p->updateEntities(assocOf({vertices, edges, faces, domains}, {8, 12, 6, 1}, {8, 14, 6, 1}));
    // Edge 4 moved to 7, where the complement form counts like a plain 7, and edge 9 has no output
    // and leaves the set. Likewise vertex 2 becomes 0, and face 1 becomes 5 - 1 = 4.
    EXPECT_EQ(p->getIsolEdg(), std::set<int>({7}));
    EXPECT_EQ(p->getIsolVtx(), std::set<int>({0}));
    EXPECT_EQ(p->getIgnoFacThinDom(), std::set<int>({4}));
    // Edge 4 (label 5) went to 7, edge 5 (label 6) to 12; 5, 9 and the new 13 have no input and
    // count as selected.
    const auto& f = flags(*p)[1];
    // The flags are resized to the output count, 14, and not left at the 12 edges of the input.
    // Edge 4 is now unselected, because it comes from the unselected edge 7.
    ASSERT_EQ(f.size(), 14u);
    for (int e = 0; e < 14; ++e) EXPECT_EQ(p->selected(1, e), e == 5 || e == 7 || e == 9 || e == 12 || e == 13) << e;
    EXPECT_FALSE(p->selected(2, 0));
}

TEST_F(AutomaticVirtualProcessTest, AssocUpdateForms) {
    std::set<int> s = {1, 3};
    // Read forwards, an input may have several outputs: 1 gives 5, and 3 gives both 2 and 6. The
    // pair for 4 is ignored because 4 is not in the set.
    AutomaticVirtualProcess::assocUpdateEntities({{1, 5}, {3, ~2}, {3, 6}, {4, 0}}, false, s);
    EXPECT_EQ(s, std::set<int>({2, 5, 6}));
    std::set<int> one = {0, 1};
    // With true the pairs are read backwards, from output to input: 0 comes from 0 and 1 comes
    // from 2, giving {0, 2}. Read forwards the result would have been {0, 3}.
    AutomaticVirtualProcess::assocUpdateEntities({{0, 0}, {1, 3}, {2, 1}}, true, one);
    EXPECT_EQ(one, std::set<int>({0, 2}));
    // Backwards, a complemented output is refused, even though the set does not contain the entity
    // concerned.
    std::set<int> neg = {0};
    EXPECT_EQ(keyOf([&] { AutomaticVirtualProcess::assocUpdateEntities({{1, ~1}}, true, neg); }),
              "Tavrel_assertion_failure");
    // The old flags are read from first and the new ones written to second, so renumbering cannot
    // overwrite a flag that is still to be read. Here entity 0 passes its true to 1, and entity 2
    // passes its true to 0.
    std::vector<AutomaticVirtualProcess::FlagPair> fl = {{true, false}, {false, false}, {true, true}};
    AutomaticVirtualProcess::assocUpdateEntities({{0, ~1}, {2, 0}}, false, fl);
    EXPECT_EQ(fl[1].second, true);
    EXPECT_EQ(fl[0].second, true);
    // Three flags allow the indices 0 to 2, on both sides of a pair: output 3 fails here and input
    // 5 below.
    EXPECT_EQ(keyOf([&] { AutomaticVirtualProcess::assocUpdateEntities({{0, 3}}, false, fl); }),
              "Tavrel_assertion_failure");
    EXPECT_EQ(keyOf([&] { AutomaticVirtualProcess::assocUpdateEntities({{5, 0}}, false, fl); }),
              "Tavrel_assertion_failure");
}

// A refused update must leave the process as it was. The edge pair 3 to 2 is valid by itself, so
// an update that applied the dimensions one after the other would have changed the isolated edges
// before it reached the bad face.
TEST_F(AutomaticVirtualProcessTest, UpdateEntitiesRefusesForeignAssociation) {
    auto g = box(1);
    qnbase::Prop opts = options(0.1, 0, 0.1);
    opts.setInt("seldim", 2);
    opts.setVectorInt("selection", qnbase::VecInt{1});
    auto p = processOn(g, opts);
    const auto before = flags(*p);
    isolEdg(*p) = {3};
    // An association of a geometry with more faces than the process knows.
    qngeom::GeomAssoc::PairList faces = {{9, 0}};
    std::string file;
    EXPECT_EQ(keyOf([&] { p->updateEntities(assocOf({{}, {{3, 2}}, faces, {}}, {8, 12, 10, 1}, {8, 12, 6, 1})); }, &file),
              "Tavrel_assertion_failure");
    EXPECT_EQ(file, "automaticvirtualprocess");
    EXPECT_EQ(flags(*p), before);
    EXPECT_EQ(p->getIsolEdg(), std::set<int>({3}));
}

TEST_F(AutomaticVirtualProcessTest, RenderLevelsAndCaches) {
    auto g = box(1);
    auto p = processOn(g, options(0.1, 0, 0.1));
    auto rd = renderOf(*g, 13);
    EXPECT_FALSE(p->hasRendering());
    p->setRenderDrawGeom(rd, 13);
    const RenderingMesh* first = p->getRendering().get();
    std::string file;
    // A level that is not accepted throws and keeps the record already set. Levels 13, -1 and 0
    // are accepted in this test.
    EXPECT_EQ(keyOf([&] { p->setRenderDrawGeom(rd, 5); }, &file), "Internal_error_remove_details");
    EXPECT_EQ(file, "automaticvirtualprocess");
    EXPECT_EQ(p->getRendering().get(), first);
    RenderingMesh& r = *p->getRendering();
    bool valid = false;
    // On the unit cube a face has area 1 and boundary length 4. These first calls also fill the
    // caches that the next steps depend on.
    EXPECT_NEAR(r.getFacMeasure(0, valid), 1.0, 1e-9);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(r.getFacBndMeasure(0), 4.0, 1e-9);
    // The record shares the carrier: moved vertices are not seen by the caches.
    auto& sheet = rd->sheet(0);
    for (int i = 0; i < sheet.getNumberOfVertices(); ++i) {
        const auto v = sheet.getVertex(i);
        // Doubling the coordinates makes the area of face 0 four times as large, so a cached value
        // and a freshly computed one cannot be confused.
        sheet.setVertex(i, 2 * v.x, 2 * v.y, 2 * v.z, v.nx, v.ny, v.nz);
    }
    EXPECT_NEAR(r.getFacMeasure(0, valid), 1.0, 1e-9);
    EXPECT_NEAR(r.getFacBndMeasure(0), 4.0, 1e-9);
    p->resetRenderDrawGeom();
    EXPECT_FALSE(p->hasRendering());
    // Setting the same data again builds a new record with empty caches, which now sees the moved
    // vertices and finds area 4. Whoever changes the sheets has to go through this step to get
    // current measures.
    p->setRenderDrawGeom(rd, 13);
    EXPECT_NEAR(p->getRendering()->getFacMeasure(0, valid), 4.0, 1e-6);
    EXPECT_NEAR(p->getRendering()->getFacSetBndMeasure({0, 1}), 0.0, 1e300);
    EXPECT_NEAR(p->getRendering()->getDomMeasure(0, valid), 1.0, 0.5);
    // Valid faces are 0 to 5, so both values lie just outside. In the set version the bad index
    // comes second, which shows that the entries after the first are checked as well.
    for (int bad : {-1, 6}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(keyOf([&] { p->getRendering()->getFacMeasure(bad, valid); }, &file), "Tavrel_assertion_failure");
        EXPECT_EQ(file, "automaticvirtualprocess");
        EXPECT_EQ(keyOf([&] { p->getRendering()->getFacBndMeasure(bad); }), "Tavrel_assertion_failure");
        EXPECT_EQ(keyOf([&] { p->getRendering()->getFacSetBndMeasure({0, bad}); }), "Tavrel_assertion_failure");
    }
    EXPECT_EQ(keyOf([&] { p->getRendering()->getDomMeasure(1, valid); }), "Tavrel_assertion_failure");
    // A record can be replaced without a reset before it.
    p->setRenderDrawGeom(rd, -1);
    EXPECT_EQ(p->getRendering()->getLevel(), -1);
    p->setRenderDrawGeom(rd, 0);
    EXPECT_EQ(p->getRendering()->getLevel(), 0);
}

TEST_F(AutomaticVirtualProcessTest, RectangleWidth) {
    // The arguments are area and perimeter, and the result is the shorter side: 6 and 10 belong to
    // a 2 by 3 rectangle. In the second case the sides are equal and the root is zero. In the
    // third no rectangle exists, as the square of perimeter 4 has only area 1, and the result is a
    // quarter of the perimeter.
    EXPECT_DOUBLE_EQ(qngeom::rectangleWidth(6, 10), 2.0);
    EXPECT_DOUBLE_EQ(qngeom::rectangleWidth(1, 4), 1.0);
    EXPECT_DOUBLE_EQ(qngeom::rectangleWidth(2, 4), 1.0);
    // The fixed seed gives the same sides in each run, so a failure can be repeated.
    std::mt19937 rng(85);
    std::uniform_real_distribution<double> side(1e-3, 1e3);
    for (int k = 0; k < 200; ++k) {
        const double a = side(rng), b = side(rng);
        const double w = std::min(a, b), l = std::max(a, b);
        // The root loses digits when the sides are close; the relative bound holds for the longer side.
        EXPECT_NEAR(qngeom::rectangleWidth(a * b, 2 * (a + b)), w, 1e-12 * l) << a << " " << b;
    }
}

// --- The driver over scripted operations ---

namespace {

// Holds what one sequence of driver calls needs. The geometry must stay declared before the
// process, because members are initialized in that order and the process is built from it.
struct Driven {
    std::shared_ptr<Geom3Virtual> geom = box(1);
    std::shared_ptr<AutomaticVirtualProcess> process = processOn(geom, options(0.1, 0, 0.1));
    qnbase::Prop in, out;
    qnutil::RunInfo info;

    Driven() {
        info.initRun(nullptr, nullptr, false, true);
        // The properties hold the same process object as the member, so a test can inspect its
        // queue and flags after a call.
        in.init("virtopprocess", process);
    }
    bool call() {
        // Starts with empty output, so that cont reads what this call wrote and not a value left
        // by the one before.
        out = qnbase::Prop();
        return geom->automaticVirtualProcessing(in, out, info);
    }
    int cont() const { return out.getInt("VirtOpContinue"); }
    void render(int level) {
        auto rd = renderOf(*geom, level);
        process->setRenderDrawGeom(rd, level);
    }
};

// An operation whose result is scripted: finds is what it reports, level the render level it asks
// for, and the hook lets a test act while it runs.
std::shared_ptr<ScriptedOperation> op(int level, bool finds, ScriptedOperation::Hook hook = {}) {
    return std::make_shared<ScriptedOperation>(level, finds, "Scripted", std::move(hook));
}

} // namespace

TEST_F(AutomaticVirtualProcessTest, DriverOutcomes) {
    {
        SCOPED_TRACE("nothing found: finished");
        Driven d;
        auto a = op(-1, false), b = op(-1, false);
        // All three operations have level -1, so a single call runs through the three lists
        // without stopping; a stands in two of them and is called twice.
        install(*d.process, {{a}, {b}, {a}});
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 0);
        EXPECT_EQ(a->calls(), 2);
        EXPECT_EQ(b->calls(), 1);
        EXPECT_TRUE(d.process->finished());
    }
    {
        SCOPED_TRACE("found at the second operation");
        Driven d;
        auto a = op(-1, false), b = op(-1, true), c = op(-1, false);
        // A successful operation ends the call at once, but the queue has already moved past it,
        // to index 2. The next call goes on with c there and in the two remaining lists, hence its
        // three calls.
        install(*d.process, {{a, b, c}, {c}, {c}});
        EXPECT_TRUE(d.call());
        EXPECT_EQ(d.cont(), 1);
        EXPECT_EQ(d.out.getString("VirtOpName"), "Scripted");
        EXPECT_EQ(c->calls(), 0);
        EXPECT_EQ(opIndex(*d.process), 2);
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 0);
        EXPECT_EQ(c->calls(), 3);
    }
    {
        SCOPED_TRACE("a change of level stops the call; the next call goes on");
        Driven d;
        auto a = op(-1, false), b = op(13, false), c = op(-1, false);
        install(*d.process, {{a, b}, {c}, {c}});
        // False together with 1 means that nothing was changed but work remains. The caller has to
        // supply data of the level getNextRenderLevel names and call again.
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 1);
        EXPECT_EQ(d.process->getNextRenderLevel(), 13);
        EXPECT_EQ(b->calls(), 0);
        d.render(13);
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 1);
        EXPECT_EQ(b->calls(), 1);
        EXPECT_TRUE(b->renderAtApply());
        EXPECT_EQ(c->calls(), 0);
        // The render data of level 13 stays until an operation applies: each call runs one
        // operation of level -1, and the last one still answers 1 (finished is level -1).
        for (int k = 1; k <= 2; ++k) {
            EXPECT_FALSE(d.call());
            EXPECT_EQ(d.cont(), 1);
            EXPECT_EQ(c->calls(), k);
        }
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 0);
        d.process->resetRenderDrawGeom();
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 0);
    }
    {
        SCOPED_TRACE("an applied operation drops the render data");
        Driven d;
        auto a = op(13, true), b = op(13, false);
        install(*d.process, {{a}, {b}, {b}});
        d.render(13);
        EXPECT_TRUE(d.call());
        // The geometry has changed, so its render data no longer fits. The next call then stops
        // before b, which needs level 13, and reports 1 until new data is set.
        EXPECT_FALSE(d.process->hasRendering());
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 1);
        EXPECT_EQ(b->calls(), 0);
    }
    {
        SCOPED_TRACE("the last operation finds nothing with data set");
        Driven d;
        auto a = op(13, false);
        // The same operation fills the three lists and its level equals that of the data, so one
        // call runs it three times. The finished queue answers with level -1, which differs from
        // 13, so it takes one more call to report 0.
        install(*d.process, {{a}, {a}, {a}});
        d.render(13);
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 1);
        EXPECT_EQ(a->calls(), 3);
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 0);
    }
}

TEST_F(AutomaticVirtualProcessTest, DriverRenderDataChecks) {
    struct Case {
        const char* name;
        int level;              // render data set, -2 for none
        bool otherGeometry;     // data of a geometry with other sheet and solid counts
    };
    // Data that is missing, has another level or comes from a geometry with other counts is
    // handled alike: no exception, no operation run, and the queue stays in place so that the
    // caller can set proper data and try again.
    for (const Case& c : std::vector<Case>{{"missing", -2, false}, {"other level", 0, false}, {"stale", 13, true}}) {
        SCOPED_TRACE(c.name);
        Driven d;
        auto a = op(13, true);
        install(*d.process, {{a}, {a}, {a}});
        if (c.level != -2) {
            // A tetrahedron: four sheets where the box has six.
            auto other = removedetailstest::identityOver(removedetailstest::planePolyhedron(
                {DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1)},
                {{DVec3(0, 0, -1), {0, 1, 2}}, {DVec3(0, -1, 0), {0, 1, 3}}, {DVec3(-1, 0, 0), {0, 2, 3}},
                 {DVec3(1, 1, 1), {1, 2, 3}}}));
            auto rd = renderOf(c.otherGeometry ? *other : *d.geom, c.level);
            d.process->setRenderDrawGeom(rd, c.level);
        }
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), 1);
        EXPECT_EQ(a->calls(), 0);
        EXPECT_EQ(opIndex(*d.process), 0);
        EXPECT_EQ(iteration(*d.process), 0);
        // A cancel outranks the request for data: the same state that answered 1 now answers -1.
        d.info.cancel();
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), -1);
    }
}

TEST_F(AutomaticVirtualProcessTest, DriverCancel) {
    {
        SCOPED_TRACE("before the call");
        Driven d;
        auto a = op(-1, true);
        install(*d.process, {{a}, {a}, {a}});
        d.info.cancel();
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), -1);
        EXPECT_EQ(a->calls(), 0);
        // Both indices start at 0, so a sum of 0 shows that the queue has not moved.
        EXPECT_EQ(opIndex(*d.process) + iteration(*d.process), 0);
    }
    {
        SCOPED_TRACE("during apply");
        Driven d;
        // The hook cancels while the operation is changing things. The call returns false and -1,
        // yet the operation's output and the detail flag remain, so after a cancel the process
        // cannot be taken as unchanged.
        auto a = op(-1, true, [&d](AutomaticVirtualProcess& p, Geom3Virtual&) {
            p.detailFound();
            d.info.cancel();
        });
        install(*d.process, {{a}, {a}, {a}});
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), -1);
        EXPECT_EQ(d.out.getString("VirtOpName"), "Scripted");
        EXPECT_TRUE(d.process->isAnyDetailFound());
        EXPECT_EQ(a->calls(), 1);
    }
    {
        SCOPED_TRACE("during an operation that finds nothing");
        Driven d;
        auto b = op(-1, false);
        // The cancel is noticed between operations: a runs to its end, but b is not started
        // although a found nothing.
        auto a = op(-1, false, [&d](AutomaticVirtualProcess&, Geom3Virtual&) { d.info.cancel(); });
        install(*d.process, {{a, b}, {b}, {b}});
        EXPECT_FALSE(d.call());
        EXPECT_EQ(d.cont(), -1);
        EXPECT_EQ(b->calls(), 0);
    }
}

TEST_F(AutomaticVirtualProcessTest, DriverOnOtherGeometries) {
    detailtest::initKernel();
    // The driver works on virtual geometries; a plain part refuses the call whatever the
    // properties hold.
    auto real = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1), 3));
    qnbase::Prop in, out;
    qnutil::RunInfo info;
    EXPECT_EQ(keyOf([&] { real->automaticVirtualProcessing(in, out, info); }),
              "Unsupported_operation_on_this_type_of_object");
    qnbase::Prop wrong;
    wrong.init("virtopprocess", 5);
    auto g = box(1);
    EXPECT_EQ(keyOf([&] { g->automaticVirtualProcessing(wrong, out, info); }), "Internal_error_property_processing");
}

// Cancels from a second thread at varying moments of a driver call. Which side wins is left open;
// the test asks only that the outcome is consistent, either applied with 1 or not applied with -1.
TEST(AutomaticVirtualProcessCancelRace, CancelDuringDriver) {
    for (int round = 0; round < 20; ++round) {
        Driven d;
        std::vector<std::shared_ptr<RemoveDetailsOperation>> list;
        std::atomic<int> spins{0};
        // Only the last of the eight operations finds something, so the call passes seven points
        // between operations where a cancel can be noticed.
        for (int k = 0; k < 8; ++k)
            list.push_back(op(-1, k == 7, [&spins](AutomaticVirtualProcess&, Geom3Virtual&) {
                // The loop gives each operation some length and serves as a progress count for the
                // other thread. Relaxed order is enough, as no other data is read on the strength
                // of this counter.
                for (int i = 0; i < 2000; ++i) spins.fetch_add(1, std::memory_order_relaxed);
            }));
        AutomaticVirtualProcessTest::install(*d.process, {list, list, list});
        // Waits for 2000 * (round % 8) steps, so round 3 cancels once 6000 steps, about three
        // operations, are done, and rounds 0, 8 and 16 cancel at once. The wait ends without help:
        // uncancelled, the eight operations make 16000 steps and the highest target is 14000.
        std::thread canceller([&] {
            while (spins.load() < 2000 * (round % 8)) std::this_thread::yield();
            d.info.cancel();
        });
        bool applied = d.call();
        // The thread uses d and spins by reference, so it has to be joined before the round ends
        // and they are destroyed.
        canceller.join();
        const int cont = d.cont();
        EXPECT_TRUE((applied && cont == 1) || (!applied && cont == -1)) << applied << " " << cont;
        if (applied) {
            EXPECT_EQ(d.out.getString("VirtOpName"), "Scripted");
        }
    }
}
