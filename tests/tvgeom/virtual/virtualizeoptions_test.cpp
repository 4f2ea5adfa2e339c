// Tests of the options of virtualize: the checks of every key with their keys, parameters and
// files, the strings "all" and "none", an empty request, and the record of the request.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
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
#include "occtbooleans.h"
#include "prop.h"
#include "sparse.h"
#include "gridbox.h"
#include "real/cubegrid.h"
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
        {"an edge merge onto itself",
         both(both(ints("mergedgkeep", {0}), ints("mergedgremove", {0})),
              [](qnbase::Prop& p) { p.initInt("forcecollapse", 1); }),
         "Edge_selected_to_be_both_kept_and_removed", "virtcollapsefactopo", "", ""},
        // Three of the four edges of face 1 (x = 0) would leave it bounded by one edge; the merge
        // of vertices 0 and 1 with edges 3 and 5 does the same to face 5 (z = 0).
        {"an edge collapse", ints("colledg", {1, 2, 6}), "The_operation_resulted_in_an_invalid_geometry",
         "virtualtopo", "Face", "1"},
        {"a vertex merge", both(ints("mergvtx", {0, 1}), ints("colledg", {3, 5})),
         "The_operation_resulted_in_an_invalid_geometry", "virtualtopo", "Face", "5"},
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
        {"an edge collapse", ints("colledg", {0, 1, 2}), "The_operation_resulted_in_an_invalid_geometry",
         "virtualtopo", "Domain", "1"},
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
        {"ignoedg, 3-D", [] { return virtualtest::virtualOver(virtualtest::boxWithSplitTop()); }, "ignoedg", 15},
        {"compfac", [] { return virtualtest::virtualOver(virtualtest::boxWithSplitTop()); }, "compfac", 7},
        {"ignofac", [] { return virtualtest::virtualOver(virtualtest::twoBoxes()); }, "ignofac", 11},
        {"compdom, 3-D", [] { return virtualtest::virtualOver(virtualtest::twoBoxes()); }, "compdom", 2},
        {"ignoedg, 2-D", [] { return virtual2Over(virtualtest::twoRectangles()); }, "ignoedg", 7},
        {"compdom, 2-D", [] { return virtual2Over(virtualtest::twoRectangles()); }, "compdom", 2},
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
        EXPECT_NE(all->calculateCheckSum(), c.make()->calculateCheckSum());

        qnbase::Prop in3, out3, in4, out4;
        in3.initString(c.key, "none");
        geomvirtual_cast(*none).virtualizeVirtual(in3, out3);
        geomvirtual_cast(*absent).virtualizeVirtual(in4, out4);
        EXPECT_EQ(none->calculateCheckSum(), absent->calculateCheckSum());
        EXPECT_EQ(none->calculateCheckSum(), c.make()->calculateCheckSum());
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

// The edges of a block-shaped geometry [0, k]^3 that lie between two coplanar faces: those
// with at most one of their constant coordinates on the block's sides.
VecInt coplanarEdges(const Geom& g, int k) {
    Array<double, 2> xyz;
    g.getVtxCoord(xyz);
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    VecInt out;
    for (int e = 0; e < g.getNumEdg(); ++e) {
        int onSides = 0;
        for (int c = 0; c < 3; ++c) {
            const double a = xyz(c, ev(0, e)), b = xyz(c, ev(1, e));
            if (a == b && (a == 0.0 || a == k)) ++onSides;
        }
        if (onSides < 2) out.push_back(e);
    }
    return out;
}

std::shared_ptr<Geom3Real> block(int k) {
    return parttest::part(qntavrel::makeBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(k, k, k)));
}

// Per face of g, the real faces it holds.
std::vector<std::set<int>> realFacesOf(const Geom3Virtual& g) {
    std::vector<std::set<int>> out;
    for (int f = 0; f < g.getNumFac(); ++f) {
        qngeom::RealEntList reals;
        g.virtualTopoConstRef().getRealEnt(2, f, reals, false);
        std::set<int> faces;
        for (const auto& [r, dir] : reals) faces.insert(r);
        out.push_back(faces);
    }
    return out;
}

// Ignoring every edge between coplanar faces of the grid box leaves the plain block, each
// face holding the real faces of one side.
TEST_F(VirtualizeOptions, GridBoxBecomesTheBlock) {
    for (int k : {1, 2, 4}) {
        SCOPED_TRACE(k);
        const auto real = virtualtest::gridBox(k);
        const auto g = virtualtest::virtualOver(real);
        qnbase::Prop in, out;
        in.init("ignoedg", coplanarEdges(*real, k));
        in.initString("ignoadj", "on");
        g->virtualize(in, out);
        virtualtest::expectSameTopology(*g, *block(k));
        std::set<std::set<int>> sides, expected;
        for (const auto& faces : realFacesOf(*g)) sides.insert(faces);
        for (int a = 0; a < 3; ++a)
            for (bool high : {false, true}) {
                const std::vector<int> side = virtualtest::gridBoxSide(k, a, high);
                expected.insert(std::set<int>(side.begin(), side.end()));
            }
        EXPECT_EQ(sides, expected);
        // Open CASCADE's unification of the same table groups the faces alike.
        const qntavrel::occt::BooleanResult unified =
            qntavrel::occt::selfOperation(virtualtest::gridBoxTable(k), false, true, false, 0.0, k);
        ASSERT_EQ(unified.history.size(), 1u);
        std::map<int, std::set<int>> byImage;
        const auto& faceImages = unified.history[0][2];
        ASSERT_EQ(faceImages.size(), static_cast<std::size_t>(6 * k * k));
        for (std::size_t f = 0; f < faceImages.size(); ++f) {
            ASSERT_EQ(faceImages[f].size(), 1u) << f;
            byImage[faceImages[f][0].first].insert(static_cast<int>(f));
        }
        std::set<std::set<int>> theirs;
        for (const auto& [image, faces] : byImage) theirs.insert(faces);
        EXPECT_EQ(theirs, sides);
        EXPECT_EQ(g->getGeomReal(), real);
        EXPECT_EQ(g->getType(), 3);
    }
}

// The requests of the face and domain steps on the fixtures, against the plain parts.
TEST_F(VirtualizeOptions, FaceAndDomainSteps) {
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Real> real;
        Request request;
        std::vector<int> counts;
        std::shared_ptr<Geom3Real> reference;
    };
    const auto cubes = [](int k) {
        VecInt all;
        for (int d = 0; d < k * k * k; ++d) all.push_back(d);
        return both(ints("compdom", all), [](qnbase::Prop& p) { p.initString("ignoadj", "on"); });
    };
    const std::vector<Case> cases = {
        {"the cube grid of 2 with every domain", cubegrid::makePart(2), cubes(2), {8, 12, 6, 1}, block(2)},
        {"the cube grid of 3 with every domain", cubegrid::makePart(3), cubes(3), {8, 12, 6, 1}, block(3)},
        {"compdom all of the cube grid of 2", cubegrid::makePart(2),
         both([](qnbase::Prop& p) { p.initString("compdom", "all"); }, [](qnbase::Prop& p) { p.initString("ignoadj", "on"); }),
         {8, 12, 6, 1}, block(2)},
        {"the split top composited", virtualtest::boxWithSplitTop(), ints("compfac", {5, 6}), {8, 12, 6, 1},
         virtualtest::unitBox()},
        // Without ignoadj the shared face goes alone; with it its edges between coplanar faces
        // follow, and the faces on their sides join: the block of two cubes.
        {"the shared face of two boxes ignored alone", virtualtest::twoBoxes(),
         both(ints("ignofac", {1}), [](qnbase::Prop& p) { p.initString("ignoadj", "off"); }), {12, 20, 10, 1},
         nullptr},
        {"the shared face of two boxes ignored", virtualtest::twoBoxes(), ints("ignofac", {1}), {8, 12, 6, 1},
         parttest::part(qntavrel::makeBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(2, 1, 1)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t realSum = c.real->calculateCheckSum();
        const auto g = virtualtest::virtualOver(c.real);
        qnbase::Prop in, out;
        c.request(in);
        g->virtualize(in, out);
        std::vector<int> n;
        g->getNEnt(n);
        EXPECT_EQ(n, c.counts);
        if (c.reference) virtualtest::expectSameTopology(*g, *c.reference);
        EXPECT_EQ(c.real->calculateCheckSum(), realSum);
        virtualtest::expectConsistent(*g->virtualTopo());
    }
}

// With "keepformesh" the ignored shared face of two boxes stays in the full mesh view as a
// mesh-control face, while the physics view has one domain.
TEST_F(VirtualizeOptions, KeepForMeshKeepsTheIgnoredFace) {
    const auto g = virtualtest::virtualOver(virtualtest::twoBoxes());
    qnbase::Prop in, out;
    in.init("ignofac", VecInt{1});
    in.initInt("keepformesh", 1);
    in.initString("ignoadj", "off");
    g->virtualize(in, out);
    EXPECT_EQ(g->getNumDom(), 1);
    EXPECT_EQ(g->getNumFac(), 10);
    std::vector<int> mesh;
    g->getNEntMesh(mesh);
    EXPECT_EQ(mesh, (std::vector<int>{12, 20, 11, 2}));
    const qngeom::VirtualTopo& topo = *g->virtualTopo();
    int kept = 0;
    for (int f = 0; f < mesh[2]; ++f) kept += topo.isMeshControlEnt(2, f) ? 1 : 0;
    EXPECT_EQ(kept, 1);
}

// The box whose split top is composited with its inner edge kept for meshing: the edge's end
// vertices on the front and back edges have one edge more in the full mesh view.
struct MeshControlTop {
    std::shared_ptr<Geom3Virtual> g;
    int front = -1;  // the inner edge's front vertex
    int frontEdge = -1;  // an edge at it
};

MeshControlTop meshControlTop() {
    MeshControlTop m;
    m.g = virtualtest::virtualOver(virtualtest::boxWithSplitTop());
    Array<double, 2> xyz;
    m.g->getVtxCoord(xyz);
    for (int v = 0; v < m.g->getNumVtx(); ++v)
        if (xyz(0, v) == 0.5 && xyz(1, v) == 0.0 && xyz(2, v) == 1.0) m.front = v;
    qnbase::Prop in, out;
    in.init("compfac", VecInt{5, 6});
    in.initInt("keepformesh", 1);
    in.initString("ignoadj", "off");
    m.g->virtualize(in, out);
    const auto& vtxEdg = m.g->getDomAdj()->getAdjForDimPair(0, 1, qngeom::MergeVoids);
    m.frontEdge = vtxEdg.at(static_cast<std::size_t>(m.front)).begin()->first;
    return m;
}

// A vertex at a mesh-control edge may be ignored only with "keepformesh"; an edge at it is
// never collapsed, and it is never removed by a merge.
TEST_F(VirtualizeOptions, MeshControlChecks) {
    const std::string meshControl =
        "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities";
    {
        const MeshControlTop m = meshControlTop();
        ASSERT_GE(m.front, 0);
        std::vector<int> physics, mesh;
        m.g->getNEntPhysics(physics);
        m.g->getNEntMesh(mesh);
        ASSERT_EQ(physics, (std::vector<int>{10, 14, 6, 1}));
        ASSERT_EQ(mesh, (std::vector<int>{10, 15, 7, 1}));
    }
    struct Case {
        const char* name;
        std::function<void(qnbase::Prop&, const MeshControlTop&)> request;
        std::string key, param;
    };
    const std::vector<Case> cases = {
        {"ignovtx", [](qnbase::Prop& p, const MeshControlTop& m) { p.init("ignovtx", VecInt{m.front}); }, meshControl,
         "Point"},
        {"ignovtx with keepformesh",
         [](qnbase::Prop& p, const MeshControlTop& m) {
             p.init("ignovtx", VecInt{m.front});
             p.initInt("keepformesh", 1);
         },
         "", ""},
        {"colledg with keepformesh",
         [](qnbase::Prop& p, const MeshControlTop& m) {
             p.init("colledg", VecInt{m.frontEdge});
             p.initInt("keepformesh", 1);
         },
         meshControl, "Edge"},
        {"mergvtx removing the vertex",
         [](qnbase::Prop& p, const MeshControlTop& m) { p.init("mergvtx", VecInt{0, m.front}); }, meshControl,
         "Point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshControlTop m = meshControlTop();
        const VirtualSnapshot before = VirtualSnapshot::of(*m.g);
        qnbase::Prop in, out;
        c.request(in, m);
        if (c.key.empty()) {
            EXPECT_NO_THROW(m.g->virtualize(in, out));
            continue;
        }
        const qnbase::Exception e = failureOf([&] { m.g->virtualize(in, out); });
        EXPECT_EQ(e.getMessage(0), c.key);
        EXPECT_EQ(e.getFile(0), "virtualtopo");
        ASSERT_GE(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), c.param);
        const std::string number = std::to_string((c.param == "Edge" ? m.frontEdge : m.front) + 1);
        EXPECT_NE(e.getParamSecond(0, 0).find(number), std::string::npos) << e.getParamSecond(0, 0);
        virtualtest::expectUnchanged(*m.g, before);
    }
}

// "forcekeepvtx" keeps a vertex against the face step only: compositing the split top with
// ignoadj ignores both ends of its inner edge unless one is listed.
TEST_F(VirtualizeOptions, ForceKeepVertex) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        const auto g = virtualtest::virtualOver(virtualtest::boxWithSplitTop());
        Array<double, 2> xyz;
        g->getVtxCoord(xyz);
        int front = -1;
        for (int v = 0; v < g->getNumVtx(); ++v)
            if (xyz(0, v) == 0.5 && xyz(1, v) == 0.0) front = v;
        qnbase::Prop in, out;
        in.init("compfac", VecInt{5, 6});
        if (keep) in.init("forcekeepvtx", VecInt{front});
        g->virtualize(in, out);
        std::vector<int> n;
        g->getNEnt(n);
        EXPECT_EQ(n, keep ? (std::vector<int>{9, 13, 6, 1}) : (std::vector<int>{8, 12, 6, 1}));
    }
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
