// Tests of the options of virtualize: the checks of every key with their keys, parameters and
// files, the strings "all" and "none", an empty request, and the record of the request.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "initializegeom.h"
#include "prop.h"
#include "sparse.h"
#include "virtualfixtures.h"
#include "virtualopdata.h"
#include "virtualsnapshot.h"

namespace {

using qnbase::VecInt;
using virtualtest::VirtualSnapshot;

class VirtualizeOptions : public testing::Test {
protected:
    void SetUp() override { qngeom::initializeGeom(); }
};

std::shared_ptr<Geom2Virtual> virtual2Over(const std::shared_ptr<Geom2Real>& real) {
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(real);
    return g;
}

// The entries of a map, (row, column) -> value.
std::map<std::pair<int, int>, double> entries(const Sparse& m) {
    const std::size_t n = static_cast<std::size_t>(m.getNnz());
    std::vector<int> rows(n), cols(n);
    std::vector<double> values(n);
    if (n) {
        m.getIdx(rows.data(), cols.data());
        m.getReal(values.data());
    }
    std::map<std::pair<int, int>, double> out;
    for (std::size_t i = 0; i < n; ++i) out[{rows[i], cols[i]}] = values[i];
    return out;
}

qnbase::Exception failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e;
    }
    ADD_FAILURE() << "no failure";
    return qnbase::Exception("none", 0, "none");
}

// A request built by the test.
using Request = std::function<void(qnbase::Prop&)>;

Request ints(const char* key, VecInt v) {
    return [key, v](qnbase::Prop& p) { p.init(key, v); };
}
Request both(Request a, Request b) {
    return [a, b](qnbase::Prop& p) {
        a(p);
        b(p);
    };
}

struct FailureCase {
    const char* name;
    Request request;
    std::string key, file, param, value;
};

void expectFailures(const std::function<std::shared_ptr<Geom>()>& make, const std::vector<FailureCase>& cases) {
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Geom> g = make();
        const VirtualSnapshot before = VirtualSnapshot::of(*g);
        qnbase::Prop in, out;
        // An unknown key already fails when it is stored.
        const qnbase::Exception e = failureOf([&] {
            c.request(in);
            geomvirtual_cast(*g).virtualizeVirtual(in, out);
        });
        ASSERT_FALSE(e.getMessages().empty());
        EXPECT_EQ(e.getMessage(0), c.key);
        EXPECT_EQ(e.getFile(0), c.file);
        if (!c.param.empty()) {
            ASSERT_GE(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), c.param);
            EXPECT_EQ(e.getParamSecond(0, 0), c.value);
        }
        virtualtest::expectUnchanged(*g, before);
    }
}

// The unit box: 8 vertices, 12 edges, 6 faces, 1 domain.
TEST_F(VirtualizeOptions, FailuresIn3D) {
    const std::vector<FailureCase> cases = {
        {"an unknown key", [](qnbase::Prop& p) { p.initInt("ignovertex", 1); }, "Unknown_or_unsupported_property",
         "prop", "", ""},
        {"a selection string", [](qnbase::Prop& p) { p.initString("ignovtx", "some"); }, "Invalid_property_value",
         "prop", "Property_name", "ignovtx"},
        {"ignoadj neither off nor on", [](qnbase::Prop& p) { p.initString("ignoadj", "maybe"); },
         "Invalid_property_value", "prop", "Property_name", "ignoadj"},
        {"ignoedg past the edges", ints("ignoedg", {0, 12}), "Edge_index_is_not_valid", "virtualtopo", "Edge", "13"},
        {"ignoedg negative", ints("ignoedg", {-1}), "Edge_index_is_not_valid", "virtualtopo", "Edge", "0"},
        {"compfac past the faces", ints("compfac", {6}), "Face_index_not_valid", "virtualtopo", "Face", "7"},
        {"ignofac past the faces", ints("ignofac", {6}), "Face_index_is_not_valid", "virtualtopo", "Face", "7"},
        {"ignovtx past the vertices", ints("ignovtx", {8}), "Vertex_index_is_not_valid", "virtualtopo", "Vertex", "9"},
        {"compedg past the edges", ints("compedg", {12}), "Edge_index_is_not_valid", "virtualtopo", "Edge", "13"},
        {"colledg past the edges", ints("colledg", {12}), "Edge_index_is_not_valid", "virtualtopo", "Edge", "13"},
        {"mergvtx of one vertex", ints("mergvtx", {1}), "Invalid_property_value", "virtualtopo", "Property_name",
         "mergvtx"},
        {"mergvtx of three vertices", ints("mergvtx", {1, 2, 3}), "Invalid_property_value", "virtualtopo",
         "Property_name", "mergvtx"},
        {"mergvtx past the vertices", ints("mergvtx", {0, 8}), "Vertex_index_is_not_valid", "virtualtopo", "Vertex",
         "9"},
        {"mergvtx twice the same", ints("mergvtx", {3, 3}), "Vertex_is_selected_to_be_both_kept_and_removed",
         "virtualtopo", "", ""},
        {"collfac past the faces", ints("collfac", {6}), "Face_index_not_valid", "virtualtopo", "Face", "7"},
        {"collfacregions negative", ints("collfacregions", {-3}), "Face_index_not_valid", "virtualtopo", "Face",
         "-2"},
        {"mergedgkeep past the edges", ints("mergedgkeep", {12}), "Edge_index_is_not_valid", "virtualtopo", "Edge",
         "13"},
        {"mergedgremove negative", ints("mergedgremove", {-1}), "Edge_index_is_not_valid", "virtualtopo", "Edge", "0"},
        {"forcekeepvtx past the vertices", ints("forcekeepvtx", {8}), "Vertex_index_is_not_valid", "geom3virtual",
         "Vertex", "9"},
        {"compdom at the domain count", ints("compdom", {1}), "Domain_index_not_valid", "virtualtopo", "Domain", "2"},
        // The keys are read in a fixed order: the edges to ignore before the domains.
        {"the first key in order", both(ints("compdom", {5}), ints("ignoedg", {40})), "Edge_index_is_not_valid",
         "virtualtopo", "Edge", "41"},
        {"the vertices before the merge", both(ints("mergvtx", {2, 2}), ints("ignovtx", {9})),
         "Vertex_index_is_not_valid", "virtualtopo", "Vertex", "10"},
        {"collfac without forcecollapse", ints("collfac", {0}), "Property_not_given", "prop", "Property",
         "forcecollapse"},
        {"collfacregions without render",
         both(ints("collfacregions", {0}), [](qnbase::Prop& p) { p.initInt("forcecollapse", 0); }),
         "Internal_error_property_processing", "geom3virtual", "", ""},
        {"a face collapse", both(ints("collfac", {0}), [](qnbase::Prop& p) { p.initInt("forcecollapse", 1); }),
         "Unsupported_operation_on_virtual_geometry", "geom3virtual", "", ""},
        {"an edge collapse", ints("colledg", {0}), "Unsupported_operation_on_virtual_geometry", "geom3virtual", "",
         ""},
        {"a vertex merge", ints("mergvtx", {0, 1}), "Unsupported_operation_on_virtual_geometry", "geom3virtual", "",
         ""},
    };
    expectFailures([] { return virtualtest::virtualOver(virtualtest::unitBox()); }, cases);
}

// The rectangle: 4 vertices, 4 edges, 1 domain; the face keys are checked and then left alone.
TEST_F(VirtualizeOptions, FailuresIn2D) {
    const std::vector<FailureCase> cases = {
        {"ignoedg past the edges", ints("ignoedg", {4}), "Edge_index_is_not_valid", "virtualtopo", "Edge", "5"},
        {"ignovtx past the vertices", ints("ignovtx", {4}), "Vertex_index_is_not_valid", "virtualtopo", "Vertex", "5"},
        {"compedg past the edges", ints("compedg", {7}), "Edge_index_is_not_valid", "virtualtopo", "Edge", "8"},
        {"mergvtx twice the same", ints("mergvtx", {0, 0}), "Vertex_is_selected_to_be_both_kept_and_removed",
         "virtualtopo", "", ""},
        {"compdom at the domain count", ints("compdom", {1}), "Domain_index_not_valid", "virtualtopo", "Domain", "2"},
        {"an edge collapse", ints("colledg", {1}), "Unsupported_operation_on_virtual_geometry", "geom2virtual", "",
         ""},
    };
    expectFailures([] { return virtual2Over(virtualtest::rectangle()); }, cases);

    // The face, face-collapse, edge-merge and kept-vertex keys pass their option checks and are
    // then not read in 2-D, whatever indices they hold.
    const auto g = virtual2Over(virtualtest::rectangle());
    const VirtualSnapshot before = VirtualSnapshot::of(*g);
    qnbase::Prop in, out;
    for (const char* key : {"ignofac", "compfac", "collfac", "collfacregions", "mergedgkeep", "mergedgremove",
                            "forcekeepvtx"})
        in.init(key, VecInt{99});
    EXPECT_NO_THROW(g->virtualize(in, out));
    EXPECT_EQ(VirtualSnapshot::of(*g).checksum, before.checksum);
    EXPECT_EQ(VirtualSnapshot::of(*g).counts, before.counts);
}

// An empty request runs no step: the type is recomputed and the history is the identity.
TEST_F(VirtualizeOptions, EmptyRequest) {
    const auto g = virtualtest::virtualOver(virtualtest::unitBox());
    g->setType(2);
    const std::uint64_t sum = g->calculateCheckSum();
    qnbase::Prop in, out;
    g->virtualize(in, out);
    EXPECT_EQ(g->getType(), 3);
    EXPECT_EQ(g->calculateCheckSum(), sum);
    EXPECT_TRUE(out.getPropNames().empty());
    const auto history = g->getAssocHistory();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->getNParents(), 1);
    const std::vector<int> counts = {8, 12, 6, 1};
    for (int d = 0; d <= 3; ++d) {
        SCOPED_TRACE(d);
        const Sparse& m = history->getParentMap(0)->getAssocMapRef(d);
        // Domains carry the exterior as entity 0.
        const int n = counts[static_cast<std::size_t>(d)] + (d == 3 ? 1 : 0);
        std::map<std::pair<int, int>, double> identity;
        for (int i = 0; i < n; ++i) identity[{i, i}] = 1.0;
        EXPECT_EQ(entries(m), identity);
    }
}

// "all" selects every index the key accepts, "none" is the same as no key.
TEST_F(VirtualizeOptions, AllAndNone) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom>()> make;
        const char* key;
        int count;
    };
    const std::vector<Case> cases = {
        {"ignovtx, 3-D", [] { return virtualtest::virtualOver(virtualtest::longEdgeBlock()); }, "ignovtx", 10},
        {"compedg, 3-D", [] { return virtualtest::virtualOver(virtualtest::longEdgeBlock()); }, "compedg", 14},
        {"ignovtx, 2-D", [] { return virtual2Over(virtualtest::rectangleWithSplitBottom()); }, "ignovtx", 6},
        {"compedg, 2-D", [] { return virtual2Over(virtualtest::rectangleWithSplitBottom()); }, "compedg", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Geom> all = c.make(), listed = c.make(), none = c.make(), absent = c.make();
        qnbase::Prop in, out;
        in.initString(c.key, "all");
        geomvirtual_cast(*all).virtualizeVirtual(in, out);
        VecInt every;
        for (int i = 0; i < c.count; ++i) every.push_back(i);
        qnbase::Prop in2, out2;
        in2.init(c.key, every);
        geomvirtual_cast(*listed).virtualizeVirtual(in2, out2);
        EXPECT_EQ(all->calculateCheckSum(), listed->calculateCheckSum());
        EXPECT_LT(all->getNumEdg(), c.make()->getNumEdg());

        qnbase::Prop in3, out3, in4, out4;
        in3.initString(c.key, "none");
        geomvirtual_cast(*none).virtualizeVirtual(in3, out3);
        geomvirtual_cast(*absent).virtualizeVirtual(in4, out4);
        EXPECT_EQ(none->calculateCheckSum(), absent->calculateCheckSum());
        EXPECT_EQ(none->getNumEdg(), c.make()->getNumEdg());
    }
}

// The long edge of three collinear real edges becomes one edge through "ignovtx"; the history
// runs from the geometry before the call.
TEST_F(VirtualizeOptions, IgnoredVerticesJoinEdges) {
    std::vector<int> chain;
    const auto g = virtualtest::virtualOver(virtualtest::longEdgeBlock(&chain));
    qnbase::Prop in, out;
    in.init("ignovtx", VecInt{8, 9});
    g->virtualize(in, out);
    virtualtest::expectSameTopology(*g, *parttest::part(qntavrel::makeBlock(qnvec::DVec3(0, 0, 0),
                                                                            qnvec::DVec3(10, 1, 1))));
    EXPECT_EQ(g->getType(), 3);
    const auto history = g->getAssocHistory();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->getNParents(), 1);
    const Sparse& edges = history->getParentMap(0)->getAssocMapRef(1);
    EXPECT_EQ(edges.getM(), 12);
    EXPECT_EQ(edges.getN(), 14);
    // The three pieces of the long edge go to one edge.
    int row = -1;
    for (const auto& [at, value] : entries(edges))
        if (at.second == chain[0]) row = at.first;
    ASSERT_GE(row, 0);
    for (int piece : chain) EXPECT_EQ(entries(edges).count({row, piece}), 1u);
}

// The record's own operations: the presence flags and the renumbering of the flag lists.
TEST_F(VirtualizeOptions, RecordOperations) {
    qngeom::VirtualOpData op;
    op.ignoVtx = {0, 0, 1};
    op.ignoEdg = {0, 0};
    op.updateHasIgnoVtx();
    op.updateHasIgnoEdg();
    EXPECT_TRUE(op.hasIgnoVtx);
    EXPECT_FALSE(op.hasIgnoEdg);
    op.collEdg = {1, 0, 1, 1};
    op.compEdg = {0, 1, 1, 0};
    op.ignoEdg = {1, 1, 0, 0};
    op.renumberEdg({2, -1, 0, 1}, 3);
    EXPECT_EQ(op.collEdg, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(op.compEdg, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(op.ignoEdg, (std::vector<int>{1, 1, 0, 0}));
    op.compFac = {1, 0};
    op.ignoFac = {0, 1};
    op.renumberFac({1, 0}, 2);
    EXPECT_EQ(op.compFac, (std::vector<int>{0, 1}));
    EXPECT_EQ(op.ignoFac, (std::vector<int>{0, 1}));
    std::string file;
    EXPECT_EQ(virtualtest::keyOf([&] { op.renumberFac({2, 0}, 2); }, &file), "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo");
}

} // namespace
