// Tests of the partitioning of domains and faces: failures and skip mode against the scripted
// kernel, the grouping of the tools' histories and the assembly case on the stand-in kernel's
// 3-D Booleans.
#include "geom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "geom3assembly.h"
#include "geomassoc.h"
#include "model/scriptedkernel.h"
#include "prop.h"
#include "real/assemblyfixtures.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "sparse.h"

namespace {

using kerneltest::KernelAnswer;
using kerneltest::ScriptedKernelScope;
using qnvec::DVec3;
using GeomPtr = std::shared_ptr<Geom>;

struct Partition : Geom {
    using Geom::getPartitioningObjectForEntity;
    using Geom::hiddenAfterPartition;
    using Geom::partitionEntities;
};

GeomPtr block(DVec3 lo, DVec3 hi, int type = 3) { return parttest::part(qntavrel::makeBlock(lo, hi, type)); }

// A rectangle across the box [-1, 5]^3 at coordinate c of axis, as a surface object.
GeomPtr plane(int axis, double c) {
    DVec3 lo(-1, -1, -1), hi(5, 5, 5);
    double* l[3] = {&lo.x, &lo.y, &lo.z};
    double* h[3] = {&hi.x, &hi.y, &hi.z};
    *l[axis] = c;
    *h[axis] = c + 1;
    std::shared_ptr<qngeom::GeomAssoc> assoc;
    return block(lo, hi, 2)->extractEntities(2, {2 * axis}, assoc);
}

// g with an identity history of one parent whose index is parent.
GeomPtr withParent(GeomPtr g, int parent) {
    std::vector<int> n;
    g->getNEnt(n);
    g->setAssocHistory(std::make_shared<AssocHistory>(
        std::vector<AssocHistory::Entry>{{parent, qngeom::GeomAssoc::createIdentity(n, false)}}));
    return g;
}

qnbase::Prop options(int toolsAssoc, int toolsHistory, int checkIgnore) {
    qnbase::Prop in;
    if (toolsAssoc >= 0) in.set("toolsassoc", toolsAssoc);
    if (toolsHistory >= 0) in.set("toolshistory", toolsHistory);
    if (checkIgnore >= 0) in.set("checkignore", checkIgnore);
    return in;
}

// Every vertex of the faces that map from face 0 of parent p lies at coordinate c of axis.
void expectFacesAt(const Geom& r, int p, int axis, double c) {
    std::vector<std::pair<int, int>> pairs;
    r.getAssocHistory()->getParentMap(p)->getAssocMapRef(2).getVectorPair(pairs);
    ASSERT_FALSE(pairs.empty());
    Array<double, 2> xyz;
    r.getVtxCoordMesh(xyz);
    const qngeom::AdjList& facVtx = r.getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    for (const auto& [in, o] : pairs) {
        EXPECT_EQ(in, 0);
        for (const qngeom::AdjItem& v : facVtx.at(static_cast<std::size_t>(o < 0 ? ~o : o)))
            EXPECT_NEAR(xyz(axis, v.first), c, 1e-9);
    }
}

class GeomPartition : public ::testing::Test {
protected:
    void SetUp() override { parttest::init(); }
    qnutil::RunInfo info;
};

// With "toolshistory" the tools are grouped by the parent index of their own histories: the
// tool of parent 1 comes second although it is listed first; a gap in the indices, or a tool
// whose history has two parents, is an assertion failure.
TEST_F(GeomPartition, ToolsGroupedByTheirParents) {
    const GeomPtr b = block(DVec3(0, 0, 0), DVec3(2, 3, 4));
    const std::vector<GeomPtr> tools = {withParent(plane(0, 0.5), 1), withParent(plane(2, 3), 0)};
    qnbase::Prop in = options(1, 1, 0), out;
    GeomPtr r;
    parttest::reported([&] { r = Geom::partitionDomains(b, {1}, tools, in, out, info); });
    ASSERT_TRUE(r);
    ASSERT_EQ(r->getNumDom(), 4);
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 3);
    expectFacesAt(*r, 1, 2, 3.0);
    expectFacesAt(*r, 2, 0, 0.5);

    const std::vector<GeomPtr> gap = {withParent(plane(0, 0.5), 1), withParent(plane(2, 3), 2)};
    try {
        Geom::partitionDomains(b, {1}, gap, in, out, info);
        ADD_FAILURE() << "no failure";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "geom");
    }
    GeomPtr twoParents = plane(0, 0.5);
    twoParents->setAssocHistory(std::make_shared<AssocHistory>(2, 3));
    EXPECT_THROW(
        {
            try {
                Geom::partitionDomains(b, {1}, {twoParents}, in, out, info);
            } catch (const qnbase::Exception& e) {
                EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
                throw;
            }
        },
        qnbase::Exception);
}

// Without "toolsassoc" the history keeps only the geometry's parent.
TEST_F(GeomPartition, WithoutToolsAssocOneParent) {
    const GeomPtr b = block(DVec3(0, 0, 0), DVec3(2, 3, 4));
    qnbase::Prop in = options(0, -1, 0), out;
    GeomPtr r;
    parttest::reported([&] { r = Geom::partitionDomains(b, {1}, {plane(0, 0.5), plane(1, 1)}, in, out, info); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getNumDom(), 4);
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 1);
}

// A failing partitioning object: in skip mode the entity is listed and nothing further is
// composed; otherwise a face's failure gets "Failed_to_partition_face" with the face from 1 on
// top, a domain's passes unchanged. A missing "toolsassoc" fails every entity in skip mode
// before any composition.
TEST_F(GeomPartition, FailedPartitioningObjects) {
    GeomPtr b = block(DVec3(0, 0, 0), DVec3(1, 1, 1));
    const std::vector<std::vector<GeomPtr>> oneTool = {{plane(0, 0.5)}};
    struct Case {
        int dim, ent;
        bool skip;
        std::vector<std::string> keys;  // newest first; empty: a null result
    };
    const Case cases[] = {{3, 1, true, {}},
                          {2, 4, true, {}},
                          {2, 4, false, {"Failed_to_partition_face", "Kernel_failure"}},
                          {3, 1, false, {"Kernel_failure"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dim) + (c.skip ? " skip" : ""));
        ScriptedKernelScope kernel;
        KernelAnswer fail;
        fail.key = "Kernel_failure";
        kernel->csgScript.push_back(fail);
        qnbase::Prop in = options(1, 0, 0), out;
        std::vector<int> failed;
        try {
            const GeomPtr r = Partition::partitionEntities(b, c.dim, {c.ent}, oneTool, c.skip, failed, in, out, info);
            EXPECT_TRUE(c.keys.empty());
            EXPECT_FALSE(r);
            EXPECT_EQ(failed, std::vector<int>{c.ent});
        } catch (const qnbase::Exception& e) {
            ASSERT_EQ(e.getDepth(), static_cast<int>(c.keys.size()));
            for (std::size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(e.getMessage(static_cast<int>(i)), c.keys[i]);
            if (c.dim == 2) {
                EXPECT_EQ(e.getFile(0), "geom");
                ASSERT_EQ(e.nParams(0), 1);
                EXPECT_EQ(e.getParamFirst(0, 0), "Face");
                EXPECT_EQ(e.getParamSecond(0, 0), "5");
            }
        }
        EXPECT_EQ(kernel->callsOf("csg").size(), 1u);
        EXPECT_FALSE(out.got("usedrepairtol"));
    }

    ScriptedKernelScope kernel;
    qnbase::Prop in = options(-1, -1, 0), out;
    std::vector<int> failed;
    const std::vector<std::vector<GeomPtr>> twoLists = {{plane(0, 0.5)}, {plane(1, 0.5)}};
    EXPECT_FALSE(Partition::partitionEntities(b, 2, {4, 5}, twoLists, true, failed, in, out, info));
    EXPECT_EQ(failed, (std::vector<int>{4, 5}));
    EXPECT_TRUE(kernel->calls.empty());
}

// "checkignore" is read after the main composition, also where nothing can be hidden.
TEST_F(GeomPartition, CheckIgnoreReadAfterComposition) {
    ScriptedKernelScope kernel;
    const GeomPtr b = block(DVec3(0, 0, 0), DVec3(2, 3, 4));
    qnbase::Prop in = options(0, -1, -1), out;
    try {
        Geom::partitionDomains(b, {1}, {plane(0, 0.5)}, in, out, info);
        ADD_FAILURE() << "no failure";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Property_not_given");
    }
    EXPECT_EQ(kernel->callsOf("csg").size(), 2u);
    EXPECT_TRUE(out.got("usedrepairtol"));
}

// The vertex pairs are checked on the main composition's history: with the partitioning
// object made by the stand-in kernel (for a face, of a curve inside it) and the main composition answered by a block whose history
// from the geometry leaves out (or reverses) chosen edges and vertices, each named vertex must
// end as many edges without origin as the pairs name it. The block's vertices 0, 1 and 2 lie on
// face 4 (z = 0), joined by its edges 0-1 and 0-2. Domains are never checked.
TEST_F(GeomPartition, VertexPairsAgainstTheHistory) {
    const GeomPtr g = block(DVec3(0, 0, 0), DVec3(1, 1, 1));
    std::vector<int> counts;
    g->getNEnt(counts);
    const qngeom::AdjList& edgVtx = g->getDomAdj()->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    const auto edgeBetween = [&](int a, int b) {
        for (std::size_t e = 0; e < edgVtx.size(); ++e) {
            std::set<int> ends;
            for (const qngeom::AdjItem& v : edgVtx[e]) ends.insert(v.first);
            if (ends == std::set<int>{a, b}) return static_cast<int>(e);
        }
        ADD_FAILURE() << "no edge " << a << "-" << b;
        return -1;
    };
    const int e01 = edgeBetween(0, 1), e02 = edgeBetween(0, 2);
    // The tool, a curve of two pieces inside face 4, only feeds the partitioning object.
    const auto corner = parttest::part(qntavrel::makeBlock(DVec3(0, 0.5, 0), DVec3(0.5, 1, 1), 2));
    const DVec3 bend(0.5, 0.5, 0);
    const std::vector<std::vector<GeomPtr>> tools = {
        {parttest::edgesBetween(*corner, {{DVec3(0, 0.5, 0), bend}, {bend, DVec3(0.5, 1, 0)}})}};
    struct Case {
        const char* name;
        int dim;
        std::vector<int> freshEdges;     // left out of the edge map
        std::vector<int> reversedEdges;  // mapped with -1
        int lostVertex;                  // left out of the vertex map, or -1
        std::vector<std::vector<int>> pairs;
        const char* key;  // nullptr: passes
    };
    const Case cases[] = {
        {"one curve", 2, {e01}, {}, -1, {{0, 1}}, nullptr},
        {"two curves at vertex 0", 2, {e01, e02}, {}, -1, {{0, 1}, {0, 2}}, nullptr},
        {"no new edge", 2, {}, {}, -1, {{0, 1}}, "Curve_between_vertices_is_not_inside_face"},
        {"a reversed old edge", 2, {}, {e01}, -1, {{0, 1}}, "Curve_between_vertices_is_not_inside_face"},
        {"one new edge for two pairs", 2, {e01}, {}, -1, {{0, 1}, {0, 2}}, "Curve_between_vertices_is_not_inside_face"},
        {"two new edges for one pair", 2, {e01, e02}, {}, -1, {{0, 1}}, "Tavrel_assertion_failure"},
        {"vertex without image", 2, {e01}, {}, 1, {{0, 1}}, "Tavrel_assertion_failure"},
        {"domains", 3, {}, {}, 7, {{0, 7}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a0 = qngeom::GeomAssoc::createIdentity(counts, false);
        Sparse::IndexVector rows, cols;
        Sparse::DoubleVector vals;
        for (int e = 0; e < counts[1]; ++e) {
            if (std::count(c.freshEdges.begin(), c.freshEdges.end(), e)) continue;
            rows.push_back(static_cast<std::uint64_t>(e));
            cols.push_back(static_cast<std::uint64_t>(e));
            vals.push_back(std::count(c.reversedEdges.begin(), c.reversedEdges.end(), e) ? -1.0 : 1.0);
        }
        a0->setAssocMapFromTriplet(1, 1, rows, cols, vals, counts[1], counts[1]);
        std::vector<int> vertexImage;
        for (int v = 0; v < counts[0]; ++v) vertexImage.push_back(v == c.lostVertex ? -1 : v);
        a0->setAssocMap(0, vertexImage, counts[0]);

        ScriptedKernelScope kernel;
        KernelAnswer object;
        object.passThrough = true;
        KernelAnswer main;
        main.result = block(DVec3(0, 0, 0), DVec3(1, 1, 1));
        main.history = std::make_shared<AssocHistory>(a0);
        main.outputs.setDouble("usedrepairtol", 1e-6);
        main.outputs.setDouble("usedabsrepairtol", 1e-6);
        kernel->csgScript = {object, main};

        qnbase::Prop in = options(0, -1, 0), out;
        qnbase::Vec2Int pairs;
        for (const std::vector<int>& p : c.pairs) pairs.emplace_back(p.begin(), p.end());
        in.setVector2Int("partobjtovtxpair", pairs);
        std::vector<int> failed;
        const int ent = c.dim == 2 ? 4 : 1;
        GeomPtr g0 = g;
        try {
            const GeomPtr r = Partition::partitionEntities(g0, c.dim, {ent}, tools, false, failed, in, out, info);
            EXPECT_EQ(c.key, nullptr);
            EXPECT_EQ(r, main.result);
        } catch (const qnbase::Exception& e) {
            ASSERT_NE(c.key, nullptr) << e.toString();
            EXPECT_EQ(e.getMessage(0), c.key);
            EXPECT_EQ(e.getFile(0), "geom");
        }
        EXPECT_EQ(kernel->callsOf("csg").size(), 2u);
        EXPECT_TRUE(kernel->csgScript.empty());
    }
}

// An assembly: the part that holds the domain is partitioned; an empty list or domains of two
// parts fail before anything is composed.
TEST_F(GeomPartition, AssemblyPart) {
    GeomPtr a = asmtest::assemble3(asmtest::twoCubes(false));
    ASSERT_EQ(a->getNumDom(), 2);
    qnbase::Prop in = options(1, 0, 0), out;
    qnutil::RunInfo info;
    {
        ScriptedKernelScope kernel;
        std::vector<int> failed;
        for (const std::vector<int>& doms : {std::vector<int>{}, std::vector<int>{1, 2}}) {
            SCOPED_TRACE(doms.size());
            const std::vector<std::vector<GeomPtr>> lists(doms.size(), std::vector<GeomPtr>{plane(0, 0.5)});
            try {
                Partition::partitionEntities(a, 3, doms, lists, false, failed, in, out, info);
                ADD_FAILURE() << "no failure";
            } catch (const qnbase::Exception& e) {
                EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
                EXPECT_EQ(e.getDetail(0), doms.empty() ? "No entity to partition." : "Entities belong to different parts.");
            }
        }
        EXPECT_TRUE(kernel->calls.empty());
    }
    GeomPtr r;
    parttest::reported([&] { r = Geom::partitionDomains(a, {1}, {plane(0, 0.5)}, in, out, info); });
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->isAssembly());
    EXPECT_EQ(r->getNumDom(), 3);
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 2);
    EXPECT_EQ(a->getNumDom(), 2);
}

}  // namespace
