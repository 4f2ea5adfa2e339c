// Tests of the vertex identification that the renderer reads from a virtual topology: the real
// vertices drawn as one point and the vertex each collapsed real edge is drawn as, on hand-made
// merges and collapses and against a brute-force identification graph on random ones.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "gridbox.h"
#include "virtualentity.h"
#include "virtualfixtures.h"

namespace {

using qngeom::VirtualTopo;
using qnvec::DVec3;
using virtualtest::keyOf;
using virtualtest::TopoEditor;

using VtxMap = std::map<int, int>;
using PartMap = std::map<int, std::pair<int, int>>;

struct Ends {
    int start, end;
};

std::vector<Ends> edgeEnds(const Geom& g) {
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    std::vector<Ends> out;
    for (std::uint64_t e = 0; e < ev.extent(1); ++e) out.push_back({ev(0, e), ev(1, e)});
    return out;
}

int vertexAt(const Geom& g, const DVec3& p) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    for (std::uint64_t v = 0; v < c.extent(1); ++v)
        if (std::fabs(c(0, v) - p.x) + std::fabs(c(1, v) - p.y) + std::fabs(c(2, v) - p.z) < 1e-9)
            return static_cast<int>(v);
    ADD_FAILURE() << "no vertex at " << p.x << ", " << p.y << ", " << p.z;
    return -1;
}

// The real edge from a to b and its direction (+1 running from a to b).
std::pair<int, int> edgeFromTo(const Geom& g, int a, int b) {
    const auto ends = edgeEnds(g);
    for (std::size_t e = 0; e < ends.size(); ++e) {
        if (ends[e].start == a && ends[e].end == b) return {static_cast<int>(e), 1};
        if (ends[e].start == b && ends[e].end == a) return {static_cast<int>(e), -1};
    }
    ADD_FAILURE() << "no edge between vertices " << a << " and " << b;
    return {-1, 1};
}

int entityOf(const VirtualTopo& t, int d, int r) { return t.getVirtEntIx(d, r); }

void merge(TopoEditor& editor, int d, const std::vector<int>& entities, const std::vector<int>& directions = {}) {
    editor.merge(d, entities, directions);
}

void collapseEdge(TopoEditor& editor, int e, int kept, int other) { editor.collapseEdge(e, kept, other); }

struct RenderData {
    VtxMap vtxRep;
    PartMap edgPart;
    VtxMap collVtx;
};

RenderData renderData(const VirtualTopo& t, const Geom& real) {
    RenderData out;
    const auto adj = real.getDomAdj();
    t.getRenderFaceData(*adj, out.vtxRep, out.edgPart);
    t.getRenderEdgeData(*adj, out.vtxRep, out.collVtx);
    return out;
}

// Two edges of the unit box without a common vertex, merged with either relative direction:
// the corresponding ends are drawn at the first edge's ends. A merged vertex draws its members
// at its kept vertex even where an edge merge made another member receive, and a merged
// vertex of one member adds nothing.
TEST(VirtualRenderIdentification, MergedEdgesAndVertices) {
    auto box = virtualtest::unitBox();
    const auto ends = edgeEnds(*box);
    const int e1 = edgeFromTo(*box, vertexAt(*box, DVec3(0, 0, 0)), vertexAt(*box, DVec3(1, 0, 0))).first;
    const int e2 = edgeFromTo(*box, vertexAt(*box, DVec3(0, 1, 1)), vertexAt(*box, DVec3(1, 1, 1))).first;
    const Ends a = ends[static_cast<std::size_t>(e1)], b = ends[static_cast<std::size_t>(e2)];
    struct Case {
        const char* name;
        int direction;
        std::vector<std::vector<int>> vertexMerges;  // real vertices, the kept one first
        VtxMap vtxRep;
    };
    const std::vector<Case> cases = {
        {"same direction", 1, {}, {{b.start, a.start}, {b.end, a.end}}},
        {"opposite directions", -1, {}, {{b.start, a.end}, {b.end, a.start}}},
        {"kept vertex of a merge", 1, {{b.start, a.start}}, {{a.start, b.start}, {b.end, a.end}}},
        {"merge of one vertex", 1, {{a.end}}, {{b.start, a.start}, {b.end, a.end}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor editor(*box);
        VirtualTopo& t = editor.topo();
        merge(editor, 1, {entityOf(t, 1, e1), entityOf(t, 1, e2)}, {1, c.direction});
        for (const auto& members : c.vertexMerges) {
            std::vector<int> entities;
            for (int v : members) entities.push_back(entityOf(t, 0, v));
            merge(editor, 0, entities);
        }
        const RenderData r = renderData(t, *box);
        EXPECT_EQ(r.edgPart, (PartMap{{e2, {e1, c.direction}}}));
        EXPECT_EQ(r.vtxRep, c.vtxRep);
        EXPECT_TRUE(r.collVtx.empty());
    }

    // A key given already keeps its value.
    TopoEditor editor(*box);
    merge(editor, 1, {e1, entityOf(editor.topo(), 1, e2)}, {1, 1});
    VtxMap vtxRep{{b.start, 7}};
    PartMap edgPart;
    editor.topo().getRenderFaceData(*box->getDomAdj(), vtxRep, edgPart);
    EXPECT_EQ(vtxRep, (VtxMap{{b.start, 7}, {b.end, a.end}}));
}

// Two block edges of gridBox(2), each a composite of two collinear real edges, merged in
// opposite directions: each real edge of the second refers to the part of the first that it
// lies along, and the three vertex pairs along them are identified crosswise.
TEST(VirtualRenderIdentification, MergedCompositeEdgesPairPartByPart) {
    parttest::init();
    auto grid = virtualtest::gridBox(2);
    int p[3], q[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = vertexAt(*grid, DVec3(i, 0, 0));
        q[i] = vertexAt(*grid, DVec3(i, 2, 0));
    }
    const auto a1 = edgeFromTo(*grid, p[0], p[1]), a2 = edgeFromTo(*grid, p[1], p[2]);
    const auto b1 = edgeFromTo(*grid, q[0], q[1]), b2 = edgeFromTo(*grid, q[1], q[2]);
    TopoEditor editor(*grid);
    VirtualTopo& t = editor.topo();
    editor.composite(1, {{entityOf(t, 1, a1.first), a1.second}, {entityOf(t, 1, a2.first), a2.second}});
    editor.composite(1, {{entityOf(t, 1, b1.first), b1.second}, {entityOf(t, 1, b2.first), b2.second}});
    merge(editor, 1, {entityOf(t, 1, a1.first), entityOf(t, 1, b1.first)}, {1, -1});

    const RenderData r = renderData(t, *grid);
    EXPECT_EQ(r.edgPart, (PartMap{{b2.first, {a1.first, a1.second * -b2.second}},
                                  {b1.first, {a2.first, a2.second * -b1.second}}}));
    EXPECT_EQ(r.vtxRep, (VtxMap{{q[2], p[0]}, {q[1], p[1]}, {q[0], p[2]}}));
}

// The chain of three collinear real edges of longEdgeBlock collapsed into the middle vertex m1
// of the chain (vertex 0, m1, m2, vertex 1), beside a collapsed edge of its own elsewhere, with
// the vertex map the collapse gives and with hand-made ones: a representative at an end of the
// first edge walked gives the whole chain its vertex before a represented end is looked at, a
// represented end gives its representative, and an edge whose ends are neither stays out.
TEST(VirtualRenderIdentification, CollapsedChains) {
    std::vector<int> chain;
    auto block = virtualtest::longEdgeBlock(&chain);
    const auto ends = edgeEnds(*block);
    const int v0 = ends[static_cast<std::size_t>(chain[0])].start, m1 = ends[static_cast<std::size_t>(chain[0])].end;
    const int m2 = ends[static_cast<std::size_t>(chain[1])].end, v1 = ends[static_cast<std::size_t>(chain[2])].end;
    ASSERT_EQ(ends[static_cast<std::size_t>(chain[1])].start, m1);
    ASSERT_EQ(ends[static_cast<std::size_t>(chain[2])].start, m2);
    const int lone = edgeFromTo(*block, vertexAt(*block, DVec3(0, 1, 1)), vertexAt(*block, DVec3(10, 1, 1))).first;
    const Ends far = ends[static_cast<std::size_t>(lone)];

    TopoEditor editor(*block);
    VirtualTopo& t = editor.topo();
    auto collapse = [&](int e, int kept, int other) {
        collapseEdge(editor, entityOf(t, 1, e), entityOf(t, 0, kept), entityOf(t, 0, other));
    };
    collapse(chain[0], m1, v0);
    collapse(chain[1], m1, m2);
    collapse(chain[2], m1, v1);
    collapse(lone, far.end, far.start);
    const RenderData r = renderData(t, *block);
    EXPECT_EQ(r.vtxRep, (VtxMap{{v0, m1}, {m2, m1}, {v1, m1}, {far.start, far.end}}));
    EXPECT_EQ(r.collVtx, (VtxMap{{chain[0], m1}, {chain[1], m1}, {chain[2], m1}, {lone, far.end}}));

    // The chain alone, with vertex maps made by hand.
    VirtualTopo chainOnly(t);
    chainOnly.collapsedEnt[0].erase(lone);
    const int x = 5000;  // a vertex outside the part, so that it is seen where it lands
    struct Case {
        const char* name;
        VtxMap vtxRep;
        VtxMap given;
        VtxMap collVtx;
    };
    const std::vector<Case> cases = {
        {"representative before represented end", {{v0, x}, {m2, m1}}, {}, {{chain[0], m1}, {chain[1], m1}, {chain[2], m1}}},
        {"represented end", {{v0, x}}, {}, {{chain[0], x}, {chain[1], x}, {chain[2], x}}},
        {"keys given stay", {{v0, x}, {m2, m1}}, {{chain[1], -7}}, {{chain[0], m1}, {chain[1], -7}, {chain[2], m1}}},
        {"neither", {{far.start, far.end}}, {}, {}},
    };
    const auto adj = block->getDomAdj();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VtxMap collVtx = c.given;
        chainOnly.getRenderEdgeData(*adj, c.vtxRep, collVtx);
        EXPECT_EQ(collVtx, c.collVtx);
    }
}

// An entity naming a real edge or vertex the real geometry lacks, and a collapsed real edge
// without two vertices, are inconsistencies: the maps keep what was filled before.
TEST(VirtualRenderIdentification, InconsistentTopologiesKeepWhatWasFilled) {
    auto box = virtualtest::unitBox();
    const auto adj = box->getDomAdj();
    {
        VirtualTopo t;
        t.init(*box);
        auto merged = std::make_shared<qngeom::MergedEdg>(
            qngeom::VirtualEntList{std::make_shared<qngeom::RealEnt>(2), std::make_shared<qngeom::RealEnt>(99)},
            std::vector<int>{1, 1});
        t.meshEnt[1][2] = t.ent[1][2] = merged;
        VtxMap vtxRep{{0, 1}};
        PartMap edgPart;
        std::string file;
        EXPECT_EQ(keyOf([&] { t.getRenderFaceData(*adj, vtxRep, edgPart); }, &file), "Tavrel_assertion_failure");
        EXPECT_EQ(file, "virtualtopo");
        EXPECT_EQ(edgPart, (PartMap{{99, {2, 1}}}));
        EXPECT_EQ(vtxRep, (VtxMap{{0, 1}}));

        t.meshEnt[1][2] = t.ent[1][2] = std::make_shared<qngeom::RealEnt>(2);
        t.meshEnt[0][3] = t.ent[0][3] = std::make_shared<qngeom::MergedVtx>(
            qngeom::VirtualEntList{std::make_shared<qngeom::RealEnt>(99), std::make_shared<qngeom::RealEnt>(3)});
        t.updateRealToVirtMap(0, false, false);
        edgPart.clear();
        EXPECT_EQ(keyOf([&] { t.getRenderFaceData(*adj, vtxRep, edgPart); }, &file), "Tavrel_assertion_failure");
        EXPECT_EQ(file, "virtualtopo");
        EXPECT_EQ(vtxRep, (VtxMap{{0, 1}}));
    }
    {
        VirtualTopo t;
        t.init(*box);
        const Ends e0 = edgeEnds(*box)[0];
        t.collapsedEnt[0] = {0, 99};
        VtxMap collVtx;
        std::string file;
        EXPECT_EQ(keyOf([&] { t.getRenderEdgeData(*adj, VtxMap{{e0.start, e0.end}}, collVtx); }, &file),
                  "Tavrel_assertion_failure");
        EXPECT_EQ(file, "virtualtopo");
        EXPECT_EQ(collVtx, (VtxMap{{0, e0.end}}));
    }
    {
        auto ring = virtualtest::ringDisc3();
        VirtualTopo t;
        t.init(*ring);
        t.collapsedEnt[0] = {0};
        VtxMap collVtx;
        EXPECT_EQ(keyOf([&] { t.getRenderEdgeData(*ring->getDomAdj(), VtxMap{}, collVtx); }), "Tavrel_assertion_failure");
        EXPECT_TRUE(collVtx.empty());
    }
}

// Union-find over the real vertices.
struct Classes {
    explicit Classes(int n) : parent(static_cast<std::size_t>(n)) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int v) {
        while (parent[static_cast<std::size_t>(v)] != v) v = parent[static_cast<std::size_t>(v)];
        return v;
    }
    void join(int a, int b) { parent[static_cast<std::size_t>(find(a))] = find(b); }
    std::vector<int> parent;
};

// Random edge merges (either direction), vertex merges and edge collapses made through the
// topology editor, recorded on the side: the vertex classes are the components of the graph
// that links the corresponding ends of merged real edges and every merged real vertex to its
// kept vertex, each represented by its highest vertex that only receives (a kept vertex, or an
// end of a first merged edge that is never an end of a further one outside merged vertices),
// else its lowest; every collapsed real edge is drawn at the representative of its ends.
TEST(VirtualRenderIdentification, RandomMergesAndCollapsesMatchTheIdentificationGraph) {
    parttest::init();
    auto grid = virtualtest::gridBox(3);
    const auto ends = edgeEnds(*grid);
    const int nv = grid->getNumVtx(), ne = grid->getNumEdg();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        TopoEditor editor(*grid);
        VirtualTopo& t = editor.topo();

        std::vector<int> edgeUsed(static_cast<std::size_t>(ne), 0);
        std::vector<int> kept(static_cast<std::size_t>(nv));  // per real vertex its merge's kept vertex
        std::iota(kept.begin(), kept.end(), 0);
        std::vector<std::pair<int, int>> receives;  // (sender, receiver) of merged edge ends
        PartMap edgPart;
        std::set<int> collapsed;
        auto mergeVertices = [&](int keep, int other) {
            const int k = kept[static_cast<std::size_t>(keep)], o = kept[static_cast<std::size_t>(other)];
            for (int& x : kept)
                if (x == o) x = k;
        };
        auto freeEdge = [&] {
            for (int tries = 0; tries < 100; ++tries) {
                const int e = pick(ne);
                if (!edgeUsed[static_cast<std::size_t>(e)]) return e;
            }
            return -1;
        };

        for (int op = 0; op < 14; ++op) {
            const int kind = pick(3);
            if (kind == 0) {
                const int first = freeEdge();
                if (first < 0) continue;
                edgeUsed[static_cast<std::size_t>(first)] = 1;
                const int further = 1 + pick(2);
                std::vector<int> entities{entityOf(t, 1, first)}, directions{1};
                for (int k = 0; k < further; ++k) {
                    const int e = freeEdge();
                    if (e < 0) break;
                    edgeUsed[static_cast<std::size_t>(e)] = 1;
                    const int dir = pick(2) ? 1 : -1;
                    entities.push_back(entityOf(t, 1, e));
                    directions.push_back(dir);
                    edgPart[e] = {first, dir};
                    const Ends a = ends[static_cast<std::size_t>(e)], b = ends[static_cast<std::size_t>(first)];
                    receives.emplace_back(a.start, dir == 1 ? b.start : b.end);
                    receives.emplace_back(a.end, dir == 1 ? b.end : b.start);
                }
                if (entities.size() > 1) merge(editor, 1, entities, directions);
            } else if (kind == 1) {
                const int a = pick(nv), b = pick(nv);
                if (kept[static_cast<std::size_t>(a)] == kept[static_cast<std::size_t>(b)]) continue;
                merge(editor, 0, {entityOf(t, 0, a), entityOf(t, 0, b)});
                mergeVertices(a, b);
            } else {
                const int e = freeEdge();
                if (e < 0) continue;
                const Ends x = ends[static_cast<std::size_t>(e)];
                if (kept[static_cast<std::size_t>(x.start)] == kept[static_cast<std::size_t>(x.end)]) continue;
                edgeUsed[static_cast<std::size_t>(e)] = 1;
                const bool startKept = pick(2) == 0;
                const int keep = startKept ? x.start : x.end, other = startKept ? x.end : x.start;
                collapseEdge(editor, entityOf(t, 1, e), entityOf(t, 0, keep), entityOf(t, 0, other));
                mergeVertices(keep, other);
                collapsed.insert(e);
            }
        }

        // The identification graph and its receiving vertices, by brute force.
        Classes classes(nv);
        std::vector<int> members(static_cast<std::size_t>(nv), 0);
        for (int v = 0; v < nv; ++v) {
            classes.join(v, kept[static_cast<std::size_t>(v)]);
            ++members[static_cast<std::size_t>(kept[static_cast<std::size_t>(v)])];
        }
        std::set<int> receivers, senders;
        for (const auto& [from, to] : receives) {
            if (from == to) continue;
            classes.join(from, to);
            receivers.insert(to);
            senders.insert(from);
        }
        std::vector<int> rep(static_cast<std::size_t>(nv), -1);
        for (int v = 0; v < nv; ++v) {
            const bool merged = members[static_cast<std::size_t>(kept[static_cast<std::size_t>(v)])] > 1;
            const bool receiving = merged ? kept[static_cast<std::size_t>(v)] == v
                                          : receivers.count(v) && !senders.count(v);
            int& r = rep[static_cast<std::size_t>(classes.find(v))];
            if (r == -1 || receiving) r = v;
        }
        VtxMap vtxRep;
        for (int v = 0; v < nv; ++v)
            if (const int r = rep[static_cast<std::size_t>(classes.find(v))]; r != v) vtxRep[v] = r;
        VtxMap collVtx;
        for (int e : collapsed) {
            const int s = ends[static_cast<std::size_t>(e)].start;
            collVtx[e] = rep[static_cast<std::size_t>(classes.find(s))];
        }

        ASSERT_EQ(t.collapsedEnt[0], collapsed);
        const RenderData r = renderData(t, *grid);
        EXPECT_EQ(r.edgPart, edgPart);
        EXPECT_EQ(r.vtxRep, vtxRep);
        EXPECT_EQ(r.collVtx, collVtx);
    }
}

} // namespace
