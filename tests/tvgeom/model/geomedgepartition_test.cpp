// Tests of the edge partitioning of parts and assemblies and of the vertex projections that
// feed it: the dispatch by space dimension, the option rules, the assembly numbering and
// history, and the projections against a brute force in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "assochistory.h"
#include "catchexception.h"
#include "edgepolygon.h"
#include "geom.h"
#include "geom0.h"
#include "geom2assembly.h"
#include "geom3assembly.h"
#include "geomassoc.h"
#include "geompart.h"
#include "prop.h"
#include "real/assemblyfixtures.h"
#include "real/parttables.h"
#include "real/tavrel2tables.h"
#include "sparse.h"

namespace {

using qnvec::DVec3;
using Lists = std::vector<std::vector<int>>;
using Reals = std::vector<std::vector<double>>;

// The same key is expected from the projection argument checks, the dispatch by dimension and the
// check for edge origins, so a test tells these errors apart by the file name it hands to
// expectKey.
constexpr const char* kInternal = "Internal_geometry_error";

// Both expectations are non-fatal and print the whole exception, so one failing run shows a wrong
// key and a wrong file together. The file compared is that of entry 0 of the exception.
void expectKey(const qnbase::Exception& e, const char* key, const char* file) {
    EXPECT_TRUE(e.is(key)) << e.toString();
    EXPECT_EQ(e.getFile(0), file) << e.toString();
}

// A 3-D table part that reports itself virtual, for the "param" branch of the projections.
class VirtualLookingPart : public qntavrel::Tavrel3Part {
public:
    using qntavrel::Tavrel3Part::Tavrel3Part;
    using qntavrel::Tavrel3Part::isVirtual;
    // Only the answer changes. The geometry stays that of the table, so edges of a cube remain
    // straight and can be compared with segmentProjection.
    bool isVirtual() const override { return true; }
};

// A 3-D table part whose splits report only the last piece of the edge, leaving the pieces
// between without origin.
class ForgetfulPart : public qntavrel::Tavrel3Part {
public:
    using qntavrel::Tavrel3Part::Tavrel3Part;
    void partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool flag,
                                std::vector<int>& newVertices, std::vector<int>& newEdges) override {
        // The base does the complete split first, so the geometry gains all its pieces and only
        // the report returned to the caller is shortened.
        qntavrel::Tavrel3Part::partitionEdgeFromParam(edge, parameters, flag, newVertices, newEdges);
        if (newEdges.size() > 1) newEdges.assign(1, newEdges.back());
    }
};

// A part mixin on a point geometry: neither 2-D nor 3-D.
class PointPart : public GeomPart {
public:
    // Both overloads hand out the member held by value, so the geometry lives exactly as long as
    // the part.
    Geom& geomPart() override { return g_; }
    const Geom& geomPart() const override { return g_; }

private:
    Geom0 g_;
};

// Each call yields an unsplit cube with 8 vertices and 12 edges. Tests that split in a loop call
// it once per case, because their expected counts start from these numbers.
std::shared_ptr<Geom3Part> cube() { return parttest::part(parttest::cube()); }

// An object of isolated vertices at the given points.
std::shared_ptr<Geom> pointsObject(const std::vector<DVec3>& points) {
    parttest::init();
    qntavrel::Part3Table t;
    t.type = 0;
    // Vertices are appended in the order of the points, so vertex i of the object is points[i].
    // The brute force in the projection test indexes the points by vertex number and depends on
    // this.
    for (const DVec3& p : points) {
        qntavrel::Part3Table::Vertex v;
        v.point = p;
        v.isolated = true;
        t.vertices.push_back(v);
    }
    return std::make_shared<qntavrel::Tavrel3Part>(t);
}

// Builds the two-row form that the projections take: row 0 holds the object number, row 1 the
// vertex or edge number within that object, one column per item. {{1, 0}, {1, 1}} gives the
// columns (1, 0) and (1, 1), that is vertices 0 and 1 of object 1. An empty list gives a 2 by 0
// array.
Array<int, 2> selection(const std::vector<std::pair<int, int>>& items) {
    Array<int, 2> a(2, static_cast<std::int64_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) a(0, i) = items[i].first, a(1, i) = items[i].second;
    return a;
}

// Coordinates are stored one column per vertex. A 2-D geometry has no third row to read, so z is
// set to 0 there and the same vector arithmetic serves both dimensions.
DVec3 vertexOf(const Geom& g, int v) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    return DVec3(c(0, v), c(1, v), g.getSdim() > 2 ? c(2, v) : 0.0);
}

// Returns (start, end) as 0-based vertex numbers. The order matters to callers that check which
// end of a split edge has moved.
std::pair<int, int> endsOf(const Geom& g, int e) {
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    return {ev(0, e), ev(1, e)};
}


// Per column of a map, its (row, value) entries.
std::vector<std::vector<std::pair<int, double>>> columnsOf(const Sparse& m) {
    // Reads the compressed column storage: the entries of column j are those from starts[j] up to,
    // but not including, starts[j + 1]. With starts {0, 1, 3}, column 0 has one entry and column 1
    // has two. A column without entries stays as an empty list, so positions still match the old
    // entity numbers.
    std::vector<std::vector<std::pair<int, double>>> out(static_cast<std::size_t>(m.getN()));
    const std::uint64_t* starts = m.getColPtr();
    const double* vals = m.getDoubleVal();
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = starts[j]; k < starts[j + 1]; ++k) out[static_cast<std::size_t>(j)].emplace_back(m.getRow()[k], vals[k]);
    return out;
}

std::vector<DVec3> vertexPoints(const Geom& g) {
    std::vector<DVec3> out;
    for (int v = 0; v < g.getNumVtx(); ++v) out.push_back(vertexOf(g, v));
    return out;
}

// The mean of the two ends lies on the edge only if the edge is straight, as the cube's edges are;
// it is no use for arcs.
DVec3 midpoint(const Geom& g, int e) {
    const auto [s, t] = endsOf(g, e);
    return (vertexOf(g, s) + vertexOf(g, t)) * 0.5;
}

// The single parent map of g's history, after checking that there is exactly one.
const qngeom::GeomAssoc& singleParent(const Geom& g) {
    const std::shared_ptr<AssocHistory> h = g.getAssocHistory();
    // Throws instead of using a fatal assertion, because gtest's ASSERT macros need a function
    // returning void, and going on would dereference a null pointer.
    if (!h) throw std::runtime_error("no history");
    EXPECT_EQ(h->getNParents(), 1);
    // The reference is read after the local h is gone, so the geometry must stay alive and keep
    // this history for as long as the caller uses the maps.
    return *h->getParentMap(0);
}

// Old vertex i maps to exactly one vertex at its old place; a vertex without predecessor is
// returned in order.
std::vector<int> checkVertexMap(const Sparse& map, const std::vector<DVec3>& before, const Geom& after) {
    const auto cols = columnsOf(map);
    EXPECT_EQ(map.getM(), after.getNumVtx());
    EXPECT_EQ(cols.size(), before.size());
    // Marks the vertices of the new geometry that some old vertex maps to; whatever is left
    // unmarked was created by the split.
    std::vector<bool> reached(static_cast<std::size_t>(after.getNumVtx()), false);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(i);
        // Skipping the column keeps cols[i][0] from being read when there is no image, while the
        // remaining vertices are still checked.
        if (cols[i].size() != 1) {
            ADD_FAILURE() << "vertex " << i << " has " << cols[i].size() << " images";
            continue;
        }
        // A vertex has no direction, so its entry must be exactly +1, whereas the edge maps are
        // compared by absolute value.
        EXPECT_EQ(cols[i][0].second, 1.0);
        EXPECT_LT((vertexOf(after, cols[i][0].first) - before[i]).norm(), 1e-9);
        reached[static_cast<std::size_t>(cols[i][0].first)] = true;
    }
    // Collected in ascending vertex number. An empty result means that the operation added no
    // vertex.
    std::vector<int> fresh;
    for (std::size_t v = 0; v < reached.size(); ++v)
        if (!reached[v]) fresh.push_back(static_cast<int>(v));
    return fresh;
}

// --- Projections ---

// Relative parameter and distance of p on the segment a-b.
void segmentProjection(const DVec3& a, const DVec3& b, const DVec3& p, double& t, double& d) {
    // The product of two vectors is the dot product, so t is the foot of the perpendicular as a
    // fraction of the segment, clamped to its ends. For a = (0,0,0), b = (1,0,0) and p =
    // (-0.5,0.3,0) the raw value -0.5 becomes 0, and d is the distance to a, about 0.583. The ends
    // must differ, or the division is 0/0.
    const DVec3 ab = b - a;
    t = std::clamp(((p - a) * ab) / (ab * ab), 0.0, 1.0);
    d = (p - (a + ab * t)).norm();
}

TEST(GeomEdgePartition, ProjectionsAgreeWithTheGreedyPairingInClosedForm) {
    std::mt19937 rng(67);
    // The range reaches beyond the unit cube on both sides, so points can also project past the
    // end of an edge and exercise the clamping.
    std::uniform_real_distribution<double> coord(-0.6, 1.6);
    std::vector<DVec3> points;
    for (int i = 0; i < 12; ++i) points.emplace_back(coord(rng), coord(rng), coord(rng));
    std::vector<std::shared_ptr<Geom>> objects{cube(), pointsObject(points)};
    const Geom& box = *objects[0];

    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        // There are 12 edges in the cube and 12 loose points. Shuffling both lists varies the
        // order of selection, which decides who chooses first in the greedy pairing.
        std::vector<int> edgeIds(12), vertexIds(12);
        std::iota(edgeIds.begin(), edgeIds.end(), 0);
        std::iota(vertexIds.begin(), vertexIds.end(), 0);
        std::shuffle(edgeIds.begin(), edgeIds.end(), rng);
        std::shuffle(vertexIds.begin(), vertexIds.end(), rng);
        // One to one, then one edge with several vertices, then several edges with one vertex.
        const int n = 2 + trial % 9;
        // Trials 0, 1 and 2 give 2 edges with 2 vertices, 1 edge with 3 vertices, and 4 edges with
        // 1 vertex. Since n runs from 2 to 10, it never exceeds the 12 numbers available and is
        // never 1, which keeps the three forms distinct.
        const int ne = trial % 3 == 1 ? 1 : n, nv = trial % 3 == 2 ? 1 : n;
        edgeIds.resize(static_cast<std::size_t>(ne));
        vertexIds.resize(static_cast<std::size_t>(nv));
        std::vector<std::pair<int, int>> vSel, eSel;
        for (int v : vertexIds) vSel.emplace_back(1, v);
        for (int e : edgeIds) eSel.emplace_back(0, e);

        auto out = std::make_shared<qnbase::Prop>();
        Geom::findPartitionEdgeProjections(objects, selection(vSel), selection(eSel), out);

        std::vector<int> wantEdges;
        std::vector<double> wantCoord;
        // Indexed by position in the vertex selection, not by vertex number.
        std::vector<bool> taken(static_cast<std::size_t>(nv), false);
        // Edges choose in the order of their selection, so an earlier edge can take the vertex
        // that a later one is closest to. Nothing is exchanged afterwards.
        for (int e : edgeIds) {
            const auto [s, t] = endsOf(box, e);
            const DVec3 a = vertexOf(box, s), b = vertexOf(box, t);
            std::vector<int> chosen;
            // With a single edge or a single vertex there is no competition: the edge receives
            // every vertex in selection order, or every edge receives the one vertex.
            if (ne == 1 || nv == 1) {
                for (int i = 0; i < nv; ++i) chosen.push_back(i);
            } else {
                int best = -1;
                double bestDist = std::numeric_limits<double>::infinity();
                for (int i = 0; i < nv; ++i) {
                    double par = 0, d = 0;
                    segmentProjection(a, b, points[static_cast<std::size_t>(vertexIds[static_cast<std::size_t>(i)])], par, d);
                    // The strict comparison keeps the vertex selected first when two are equally
                    // far away.
                    if (!taken[static_cast<std::size_t>(i)] && (best < 0 || d < bestDist)) best = i, bestDist = d;
                }
                // Reserving the vertex before the next edge chooses makes the pairing one to one.
                // As many vertices as edges are selected here, so each edge still finds a free
                // one.
                taken[static_cast<std::size_t>(best)] = true;
                chosen.push_back(best);
            }
            for (int i : chosen) {
                wantEdges.push_back(e);
                const DVec3& p = points[static_cast<std::size_t>(vertexIds[static_cast<std::size_t>(i)])];
                // What is expected is the position of the vertex itself, not its foot on the edge;
                // the projection only decides the pairing. Because the numbers are passed on
                // unchanged, they can be compared exactly.
                wantCoord.insert(wantCoord.end(), {p.x, p.y, p.z});
            }
        }
        const auto edges = out->get<Lists>("edges");
        const auto coordsOut = out->get<Reals>("coord");
        const auto params = out->get<Reals>("param");
        // The results hold one list per object, whether or not anything was selected in it. Object
        // 1 supplies vertices only, so its lists are empty, and neither object is virtual, so no
        // parameters appear.
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_EQ(edges[0], wantEdges);
        EXPECT_TRUE(edges[1].empty());
        EXPECT_EQ(coordsOut[0], wantCoord);
        EXPECT_TRUE(coordsOut[1].empty());
        EXPECT_TRUE(params[0].empty() && params[1].empty());
    }
}

TEST(GeomEdgePartition, VirtualObjectsGetRelativeArcLengths) {
    parttest::init();
    std::vector<std::shared_ptr<Geom>> objects{
        std::make_shared<VirtualLookingPart>(parttest::cube()),
        pointsObject({DVec3(0.25, -0.5, 0.1), DVec3(0.8, 0.3, -2.0)}), cube()};
    const Geom& box = *objects[0];
    const int e = 5;
    auto out = std::make_shared<qnbase::Prop>();
    // One edge with two vertices needs no pairing, so the edge number is listed twice, once per
    // vertex, with the parameters in the same order.
    Geom::findPartitionEdgeProjections(objects, selection({{1, 0}, {1, 1}}), selection({{0, e}}), out);
    const auto edges = out->get<Lists>("edges");
    const auto params = out->get<Reals>("param");
    EXPECT_EQ(edges, (Lists{{e, e}, {}, {}}));
    const auto [s, t] = endsOf(box, e);
    ASSERT_EQ(params[0].size(), 2u);
    for (int i = 0; i < 2; ++i) {
        double want = 0, d = 0;
        segmentProjection(vertexOf(box, s), vertexOf(box, t), vertexOf(*objects[1], i), want, d);
        EXPECT_NEAR(params[0][static_cast<std::size_t>(i)], want, 1e-9);
    }
    // For a virtual object the parameters replace the coordinates; they are not given in addition.
    // The third object is in no selection and still has its own empty list.
    EXPECT_EQ(out->get<Reals>("coord"), (Reals{{}, {}, {}}));
    EXPECT_TRUE(params[1].empty() && params[2].empty());
}

TEST(GeomEdgePartition, ProjectionEdgeCases) {
    // The cube's edges 0 and 1 with their ends; a loose vertex near edge 0.
    std::vector<std::shared_ptr<Geom>> objects{cube(), pointsObject({DVec3(0.5, -0.1, -0.1), DVec3(0.5, -0.3, -0.3)})};
    const Geom& box = *objects[0];
    const int s0 = endsOf(box, 0).first;
    const auto [s1, t1] = endsOf(box, 1);
    auto coordsOf = [&](int object, int v) {
        const DVec3 p = vertexOf(*objects[static_cast<std::size_t>(object)], v);
        return std::vector<double>{p.x, p.y, p.z};
    };
    auto concat = [](std::vector<double> a, const std::vector<double>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> vertices, edges;
        Lists edges0;
        std::vector<double> coord0;
    };
    const std::vector<Case> cases{
        {"first edge takes its nearer vertex", {{1, 1}, {1, 0}}, {{0, 1}, {0, 0}}, {}, {}},
        {"an own end vertex comes last", {{0, s0}, {1, 1}}, {{0, 0}, {0, 1}}, {}, {}},
        {"no edge and one vertex", {{1, 0}}, {}, {}, {}},
        {"no edge, no vertex", {}, {}, {}, {}},
    };
    // Edges are listed in the order of their selection, not by number: the first case selects edge
    // 1 before edge 0 and so expects {1, 0}. In the second case the start of edge 0 is at distance
    // zero from it, so choosing purely by distance would give a different pairing.
    const std::vector<Lists> wantEdges{{{1, 0}, {}}, {{0, 1}, {}}, {{}, {}}, {{}, {}}};
    // Edge 1 takes the nearer of the two loose vertices, edge 0 the other.
    double tA = 0, dA = 0, tB = 0, dB = 0;
    segmentProjection(vertexOf(box, s1), vertexOf(box, t1), vertexOf(*objects[1], 0), tA, dA);
    segmentProjection(vertexOf(box, s1), vertexOf(box, t1), vertexOf(*objects[1], 1), tB, dB);
    const int nearerToEdge1 = dA <= dB ? 0 : 1;
    // The vertex that edge 1 takes lies nearer to edge 0, which gets the other one.
    double t0 = 0, d0 = 0;
    segmentProjection(vertexOf(box, s0), vertexOf(box, endsOf(box, 0).second), vertexOf(*objects[1], nearerToEdge1), t0, d0);
    // The first case shows that selection order beats distance only if edge 0 would be the better
    // match for the vertex that edge 1 takes. This asserts that premise, so a changed fixture
    // cannot make the case meaningless unnoticed.
    ASSERT_LT(d0, std::min(dA, dB));
    const std::vector<std::vector<double>> wantCoord{
        concat(coordsOf(1, nearerToEdge1), coordsOf(1, 1 - nearerToEdge1)),
        // Edge 0 passes the loose vertex (its own start is last); edge 1 gets the start of edge 0.
        concat(coordsOf(1, 1), coordsOf(0, s0)),
        {},
        {}};
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].name);
        auto out = std::make_shared<qnbase::Prop>();
        Geom::findPartitionEdgeProjections(objects, selection(cases[c].vertices), selection(cases[c].edges), out);
        EXPECT_EQ(out->get<Lists>("edges"), wantEdges[c]);
        // Even when there is nothing to project, all three results are stored with one empty list
        // per object, so a caller can read them without asking first.
        const auto coord = out->get<Reals>("coord");
        EXPECT_EQ(coord[0], wantCoord[c]);
        EXPECT_TRUE(coord[1].empty());
        EXPECT_EQ(out->get<Reals>("param"), (Reals{{}, {}}));
    }
}

TEST(GeomEdgePartition, ProjectionArgumentsAreCheckedBeforeAnythingIsStored) {
    std::vector<std::shared_ptr<Geom>> objects{cube()};
    std::vector<std::shared_ptr<Geom>> none;
    // The default-constructed array stands for no selection. The case with no edge and two
    // vertices shows that it passes the shape check and gets as far as the comparison of counts.
    Array<int, 2> threeRows(3, 1), empty;
    threeRows(0, 0) = 0, threeRows(1, 0) = 0, threeRows(2, 0) = 0;
    const char* const mismatch =
        "For_multiple_edge_and_vertex_selection_the_number_of_selected_edges_and_vertices_must_be_the_same";
    struct Case {
        const char* name;
        bool noObjects;
        Array<int, 2> vertices, edges;
        const char* key;
    };
    // The cube has vertices 0 to 7 and edges 0 to 11, so 8 and 12 are the first numbers outside.
    // The two cases on counts use valid numbers only, otherwise an index check would answer before
    // the count is compared.
    const std::vector<Case> cases{
        {"empty object list", true, empty, empty, kInternal},
        {"vertex array of three rows", false, threeRows, empty, kInternal},
        {"edge array of three rows", false, empty, threeRows, kInternal},
        {"vertex object outside the list", false, selection({{1, 0}}), empty, kInternal},
        {"negative edge object", false, empty, selection({{-1, 0}}), kInternal},
        {"vertex outside its object", false, selection({{0, 8}}), empty, kInternal},
        {"edge outside its object", false, selection({{0, 0}}), selection({{0, 12}}), kInternal},
        {"no edge and two vertices", false, selection({{0, 0}, {0, 1}}), empty, mismatch},
        {"two edges and three vertices", false, selection({{0, 0}, {0, 1}, {0, 2}}), selection({{0, 0}, {0, 1}}),
         mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = std::make_shared<qnbase::Prop>();
        // A marker the function would replace if it stored its result. Finding {{7}} afterwards,
        // and no "coord", shows that the checks come before the first write.
        out->set("edges", Lists{{7}});
        const qnbase::Exception e = expectException(
            [&] { Geom::findPartitionEdgeProjections(c.noObjects ? none : objects, c.vertices, c.edges, out); });
        expectKey(e, c.key, "geom");
        EXPECT_EQ(out->get<Lists>("edges"), Lists{{7}});
        EXPECT_FALSE(out->got("coord"));
    }
}

// --- Dispatch of one split ---

TEST(GeomEdgePartition, OneSplitGoesToThePartOfItsDimension) {
    std::shared_ptr<Geom3Part> block = cube();
    std::vector<int> vertices, edges;
    // Two parameters on one edge add two vertices and two edges: 8 and 9 are the next free vertex
    // numbers, and 12 edges become 14.
    block->partitionEdgeFromParamPart(3, {0.25, 0.75}, true, vertices, edges);
    EXPECT_EQ(vertices, (std::vector<int>{8, 9}));
    EXPECT_EQ(block->getNumEdg(), 14);
    // Edge 3 keeps its number for the first piece, which now ends at the first new vertex. The
    // start is not checked, but a structured binding has to name it, hence the cast to void.
    const auto [s, t] = endsOf(*block, 3);
    (void)s;
    EXPECT_EQ(t, 8);

    auto square = table2test::part(table2test::square());
    // A point has two coordinates in 2-D. The point (0.5, 0.2) lies off edge 0 and is projected to
    // (0.5, 0), where the new vertex is expected.
    square->partitionEdgeFromCoordPart(0, {0.5, 0.2}, true, vertices, edges);
    // The vector still held {8, 9} from the split of the cube, so this also shows that the output
    // lists are replaced and not appended to.
    EXPECT_EQ(vertices, std::vector<int>{4});
    EXPECT_EQ(square->getNumEdg(), 5);
    const DVec3 p = vertexOf(*square, 4);
    EXPECT_NEAR(p.x, 0.5, 1e-9);
    EXPECT_NEAR(p.y, 0.0, 1e-9);

    // Neither variant has a target for a point geometry, so both must refuse it, whatever edge
    // number or values are passed.
    PointPart point;
    expectKey(expectException([&] { point.partitionEdgeFromParamPart(0, {0.5}, true, vertices, edges); }), kInternal,
              "geompart");
    expectKey(expectException([&] { point.partitionEdgeFromCoordPart(0, {0.5}, true, vertices, edges); }), kInternal,
              "geompart");
}

// --- Options of partitionEdgesPart ---

TEST(GeomEdgePartition, BadOptionsFailBeforeAnyEdgeIsSplit) {
    struct Case {
        const char* name;
        std::function<void(qnbase::Prop&)> fill;
        const char* key;
    };
    // These values go in through init, while the tests that succeed use setVectorDouble. A
    // well-formed point list entered this way counts as not given, and a bad arclenparam fails
    // with a key that depends on the kind of value stored.
    const std::vector<Case> cases{
        {"neither option", [](qnbase::Prop&) {}, "Property_not_given"},
        {"unchecked point list", [](qnbase::Prop& p) { p.init("vtxcoordproj", qnbase::VecDouble{0.5, 0, 0}); },
         "Property_not_given"},
        {"unchecked parameter the check refuses", [](qnbase::Prop& p) { p.init("arclenparam", std::string("half")); },
         "Invalid_property_value"},
        {"unchecked single parameter", [](qnbase::Prop& p) { p.init("arclenparam", 0.5); },
         "Internal_error_property_processing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Geom3Part> block = cube();
        qnbase::Prop options;
        c.fill(options);
        const qnbase::Exception e = expectException([&] { block->partitionEdges({2, 4}, options); });
        EXPECT_TRUE(e.is(c.key)) << e.toString();
        // Unchanged counts and no history show that the options are evaluated before the loop over
        // the edges starts.
        EXPECT_EQ(block->getNumVtx(), 8);
        EXPECT_EQ(block->getNumEdg(), 12);
        EXPECT_FALSE(block->getAssocHistory());
    }
}

// Mend: an edge that a split made but did not report was recorded as edge 0 reversed.
TEST(GeomEdgePartition, AnUnreportedPieceFailsBeforeTheHistoryIsReplaced) {
    parttest::init();
    auto block = std::make_shared<ForgetfulPart>(parttest::cube());
    qnbase::Prop options;
    // Two parameters cut the edge into three pieces, so a report reduced to its last entry leaves
    // a new edge that cannot be traced back.
    options.setVectorDouble("arclenparam", {0.25, 0.75});
    const qnbase::Exception e = expectException([&] { block->partitionEdges({2}, options); });
    expectKey(e, kInternal, "geompart");
    EXPECT_EQ(e.getDetail(0), "Edge without origin after splitting");
    // The split itself is not rolled back: the part already has its 14 edges when the exception
    // arrives, and only the history is left as it was.
    EXPECT_EQ(block->getNumEdg(), 14);
    EXPECT_FALSE(block->getAssocHistory());

    // The forgetful part comes first, so edge 2 of the assembly is its own edge 2.
    auto a = asmtest::assemble3({std::make_shared<ForgetfulPart>(parttest::cube()), cube()});
    const qnbase::Exception f = expectException([&] { a->partitionEdges({2}, options); });
    expectKey(f, kInternal, "geomassembly");
    EXPECT_EQ(f.getDetail(0), "Edge without origin after splitting");
    // Unlike the single part above, the assembly still counts 24 edges, because the error comes
    // before its numbering takes in the new pieces.
    EXPECT_EQ(a->getNumEdg(), 24);
    EXPECT_FALSE(a->getAssocHistory());
}

// --- Assemblies ---

TEST(GeomEdgePartition, AssemblySplitAppendsAfterEveryExistingEntity) {
    auto a = asmtest::assemble3(asmtest::twoCubes());
    const int e = 3;  // an edge of part 0
    std::vector<int> vertices, edges;
    a->partitionEdgeFromParam(e, {0.5}, true, vertices, edges);
    EXPECT_EQ(vertices, std::vector<int>{16});
    EXPECT_EQ(a->getNumVtx(), 17);
    EXPECT_EQ(a->getNumEdg(), 25);
    ASSERT_FALSE(edges.empty());
    EXPECT_EQ(edges.back(), 24);
    // Part 1 keeps its numbers; the new vertex is part 0's ninth.
    EXPECT_EQ(a->getAss2PartIx()[0][8], (std::pair<int, int>(1, 0)));
    // The pairs are (part, number within the part). The 16 existing vertices keep 0 to 15, so the
    // new one is 16 in the assembly although it is number 8 in part 0.
    EXPECT_EQ(a->getAss2PartIx()[0][16], (std::pair<int, int>(0, 8)));
    // Splitting one edge records no history; partitionEdges does that for its whole list.
    EXPECT_FALSE(a->getAssocHistory());
}

// Mend: the 2-D assembly kept the adjacency of the old numbering after a split.
TEST(GeomEdgePartition, AssemblySplitDropsTheCachedAdjacency) {
    auto a = asmtest::assemble2(asmtest::twoParts2());
    // This first call matters: it has the adjacency built for the old numbering, so that there is
    // something to become outdated by the split.
    ASSERT_EQ(a->getDomAdj()->getNumEnt(0), a->getNumVtx());
    std::vector<int> vertices, edges;
    a->partitionEdgeFromParam(1, {0.5}, true, vertices, edges);
    EXPECT_EQ(vertices.size(), 1u);
    EXPECT_EQ(a->getDomAdj()->getNumEnt(0), a->getNumVtx());
    EXPECT_EQ(a->getDomAdj()->getNumEnt(1), a->getNumEdg());
}

TEST(GeomEdgePartition, AssemblyEdgeOutsideFailsBeforeAnySplit) {
    auto a = asmtest::assemble3(asmtest::twoCubes());
    std::vector<int> vertices, edges;
    // The assembly has edges 0 to 23, so these are the nearest invalid numbers on either side.
    for (int bad : {-1, 24}) {
        SCOPED_TRACE(bad);
        qnbase::Prop options;
        options.setVectorDouble("arclenparam", {0.5});
        // Both calls run while the list is built, before the loop body is entered. The second puts
        // the valid edge 0 ahead of the bad one, so the check has to cover the whole list before
        // anything is cut.
        for (const qnbase::Exception& e :
             {expectException([&] { a->partitionEdgeFromParam(bad, {0.5}, true, vertices, edges); }),
              expectException([&] { a->partitionEdges({0, bad}, options); })}) {
            expectKey(e, "Edge_index_not_valid", "geomassembly");
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), "Edge");
            EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(bad));
        }
        EXPECT_EQ(a->getNumVtx(), 16);
        EXPECT_EQ(a->getNumEdg(), 24);
    }
}

// --- Splitting parts and assemblies ---

TEST(GeomEdgePartition, BlockEdgesSplitInTheMiddleStaySplit) {
    std::shared_ptr<Geom3Part> block = cube();
    const std::vector<DVec3> before = vertexPoints(*block);
    // Taken before the split, because afterwards the numbers 2 and 4 no longer stand for the whole
    // edges.
    const DVec3 mid2 = midpoint(*block, 2), mid4 = midpoint(*block, 4);
    qnbase::Prop options;
    options.setVectorDouble("arclenparam", {0.5});
    block->partitionEdges({2, 4}, options);
    EXPECT_EQ(block->getNumVtx(), 10);
    EXPECT_EQ(block->getNumEdg(), 14);
    EXPECT_EQ(block->getNumFac(), 6);
    block->checkValidity();

    const qngeom::GeomAssoc& h = singleParent(*block);
    const std::vector<int> fresh = checkVertexMap(h.getAssocMapRef(0), before, *block);
    ASSERT_EQ(fresh.size(), 2u);
    std::vector<DVec3> freshPoints{vertexOf(*block, fresh[0]), vertexOf(*block, fresh[1])};
    // The test does not rely on which of the two new vertices is numbered first, so they are
    // brought into the order of the midpoints before comparing.
    if ((freshPoints[0] - mid2).norm() > 1e-9) std::swap(freshPoints[0], freshPoints[1]);
    EXPECT_LT((freshPoints[0] - mid2).norm(), 1e-9);
    EXPECT_LT((freshPoints[1] - mid4).norm(), 1e-9);

    // Both halves of edge 2 come from edge 2 and end at its midpoint; every other edge has one
    // image.
    const auto edgeCols = columnsOf(h.getAssocMapRef(1));
    ASSERT_EQ(edgeCols.size(), 12u);
    EXPECT_EQ(h.getAssocMapRef(1).getM(), 14);
    for (int e = 0; e < 12; ++e) {
        SCOPED_TRACE(e);
        const auto& images = edgeCols[static_cast<std::size_t>(e)];
        EXPECT_EQ(images.size(), e == 2 || e == 4 ? 2u : 1u);
        for (const auto& [row, value] : images) {
            // The sign gives the direction of a piece relative to its old edge, -1 meaning
            // reversed, so only the magnitude is fixed here.
            EXPECT_EQ(std::abs(value), 1.0);
            if (e != 2) continue;
            const auto [s, t] = endsOf(*block, row);
            EXPECT_TRUE((vertexOf(*block, s) - mid2).norm() < 1e-9 || (vertexOf(*block, t) - mid2).norm() < 1e-9);
        }
    }
    EXPECT_EQ(columnsOf(h.getAssocMapRef(2)).size(), 6u);
}

TEST(GeomEdgePartition, PointListsPairWithEdgesByTheirNumbers) {
    struct Case {
        const char* name;
        std::vector<int> edges;
        std::vector<double> points;
        int vertices, edgeCount;
    };
    // The cube's centre projects onto the middle of every edge.
    const std::vector<Case> cases{
        {"three points, two edges: nothing split", {0, 1}, {0.5, 0.5, 0.5, 0.2, 0.2, 0.2, 0.8, 0.8, 0.8}, 8, 12},
        {"one edge, three points", {0}, {0.25, 0.25, 0.25, 0.5, 0.5, 0.5, 0.75, 0.75, 0.75}, 11, 15},
        {"three edges, one point", {0, 5, 9}, {0.5, 0.5, 0.5}, 11, 15},
        {"two edges, two points", {0, 5}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 10, 14},
    };
    // Every split adds one vertex and one edge: three points on one edge, or one point on three
    // edges, both lead from 8 and 12 to 11 and 15. Equal numbers are paired one by one. Three
    // points for two edges match none of these forms and change nothing, whereas
    // findPartitionEdgeProjections throws for such counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Geom3Part> block = cube();
        const std::vector<DVec3> before = vertexPoints(*block);
        qnbase::Prop options;
        options.setVectorDouble("vtxcoordproj", qnbase::VecDouble(c.points.begin(), c.points.end()));
        block->partitionEdges(c.edges, options);
        EXPECT_EQ(block->getNumVtx(), c.vertices);
        EXPECT_EQ(block->getNumEdg(), c.edgeCount);
        // A history with one parent is expected even when nothing was split; its vertex map then
        // leaves no new vertex.
        const qngeom::GeomAssoc& h = singleParent(*block);
        EXPECT_EQ(checkVertexMap(h.getAssocMapRef(0), before, *block).size(), static_cast<std::size_t>(c.vertices - 8));
    }
}

TEST(GeomEdgePartition, HalfCircleSplitsIntoQuarterArcs) {
    parttest::init();
    const double r = 1.5;
    std::shared_ptr<Geom3Part> cylinder =
        std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), r, 2.0));
    int half = -1;
    // Finds the first edge as long as half the circumference, pi times 1.5 or about 4.712.
    // Searching by length avoids relying on how the cylinder numbers its edges.
    for (int e = 0; e < cylinder->getNumEdg() && half < 0; ++e)
        if (std::abs(cylinder->getEdgePolygon(e, false)->getTotArcLen() - std::numbers::pi * r) < 1e-6) half = e;
    ASSERT_GE(half, 0);
    const int edgesBefore = cylinder->getNumEdg();
    qnbase::Prop options;
    options.setVectorDouble("arclenparam", {0.5});
    cylinder->partitionEdges({half}, options);
    EXPECT_EQ(cylinder->getNumEdg(), edgesBefore + 1);
    // The column is copied on purpose: columnsOf returns a temporary, and a reference to one of
    // its elements would dangle after this statement. The column number is the edge number from
    // before the split.
    const auto images = columnsOf(singleParent(*cylinder).getAssocMapRef(1))[static_cast<std::size_t>(half)];
    ASSERT_EQ(images.size(), 2u);
    // Half of the arc length gives two pieces of about 2.356 each.
    for (const auto& [row, value] : images)
        EXPECT_NEAR(cylinder->getEdgePolygon(row, false)->getTotArcLen(), std::numbers::pi * r / 2, 1e-6);
}

TEST(GeomEdgePartition, AssemblyIsNumberedAfreshWithOneOutside) {
    auto a = asmtest::assemble3(asmtest::twoCubes());
    std::vector<DVec3> before;
    for (int v = 0; v < a->getNumVtx(); ++v) before.push_back(vertexOf(*a, v));
    qnbase::Prop options;
    options.setVectorDouble("arclenparam", {0.5});
    // In contrast to partitionEdgeFromParam, which appends, this numbers the assembly part by part
    // again, so everything in part 1 moves up behind the grown part 0.
    a->partitionEdges({3}, options);
    EXPECT_EQ(a->getParts()[0]->getNumVtx(), 9);
    EXPECT_EQ(a->getNumVtx(), 17);
    EXPECT_EQ(a->getNumEdg(), 25);
    // Part 1 comes after the grown part 0.
    EXPECT_EQ(a->getAss2PartIx()[0][9], (std::pair<int, int>(1, 0)));
    EXPECT_EQ(a->getDomAdj()->getNumEnt(0), 17);

    const qngeom::GeomAssoc& h = singleParent(*a);
    EXPECT_EQ(checkVertexMap(h.getAssocMapRef(0), before, *a).size(), 1u);
    // Sizes by dimension: vertices 16 to 17, edges 24 to 25, faces 12 unchanged, and three
    // domains, namely the outside shared by both parts and one for each cube.
    const std::vector<int> rows{17, 25, 12, 3}, cols{16, 24, 12, 3};
    for (int d = 0; d <= 3; ++d) {
        SCOPED_TRACE(d);
        const Sparse& m = h.getAssocMapRef(d);
        EXPECT_EQ(m.getM(), rows[static_cast<std::size_t>(d)]);
        EXPECT_EQ(m.getN(), cols[static_cast<std::size_t>(d)]);
        for (const auto& column : columnsOf(m))
            for (const auto& [row, value] : column) EXPECT_EQ(std::abs(value), 1.0) << row;
    }
    // Outside, domain 1 and domain 2 each map to themselves once.
    EXPECT_EQ(columnsOf(h.getAssocMapRef(3)),
              (std::vector<std::vector<std::pair<int, double>>>{{{0, 1.0}}, {{1, 1.0}}, {{2, 1.0}}}));
    const auto edgeCols = columnsOf(h.getAssocMapRef(1));
    EXPECT_EQ(edgeCols[3].size(), 2u);
    // Part 0 now has 13 edges, so the old edges 12 to 23 of part 1 become 13 to 24, each with a
    // single image in its old direction.
    for (int e = 12; e < 24; ++e) EXPECT_EQ(edgeCols[static_cast<std::size_t>(e)], (std::vector<std::pair<int, double>>{{e + 1, 1.0}}));
}

}  // namespace
