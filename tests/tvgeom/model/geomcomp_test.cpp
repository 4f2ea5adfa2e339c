// Tests of composition and grouping (the histories rebuilt from the inputs' own, against
// matrices worked out by hand) and of the clean-up after a composition, with the scripted kernel.
#include "geom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "foundation/kerneltestutil.h"
#include "geomassoc.h"
#include "model/scriptedkernel.h"
#include "model/tablegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "sparse.h"
#include "tavrel3part.h"

namespace {

using kerneltest::keyOf;
using kerneltest::KernelAnswer;
using kerneltest::RecordingGeom;
using kerneltest::ScriptedKernelScope;
using modeltest::GeomTable;
using modeltest::TableGeom;
using qnbase::Prop;
using qnvec::DVec3;
using AssocPtr = std::shared_ptr<qngeom::GeomAssoc>;
using Dense = std::vector<std::vector<double>>;

Dense dense(const Sparse& m) {
    Dense out(static_cast<std::size_t>(m.getM()), std::vector<double>(static_cast<std::size_t>(m.getN()), 0.0));
    const double* vals = m.getDoubleVal();
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k)
            out[static_cast<std::size_t>(m.getRow()[k])][static_cast<std::size_t>(j)] += vals[k];
    return out;
}

Dense identity(int n) {
    Dense out(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 1.0;
    return out;
}

GeomTable rect() {
    GeomTable t = modeltest::rect2();
    t.type = 2;
    return t;
}

// A square association of a rectangle (4 vertices, 4 edges, 1 domain): vertex k goes to
// vertices[k], edges and domains one to one.
AssocPtr rectMap(const std::vector<int>& vertices) {
    auto a = std::make_shared<qngeom::GeomAssoc>(2);
    a->setAssocMap(0, vertices, 4);
    a->setAssocMap(1, {0, 1, 2, 3}, 4);
    a->setAssocMap(2, {0, 1}, 2);
    return a;
}

std::shared_ptr<Geom> withHistory(const std::vector<AssocPtr>& maps) {
    auto g = std::make_shared<TableGeom>(rect());
    g->setAssocHistory(std::make_shared<AssocHistory>(maps));
    return g;
}

class GeomComp : public ::testing::Test {
protected:
    std::shared_ptr<Geom> run(std::vector<std::shared_ptr<Geom>> inputs, const std::vector<AssocPtr>& kernelMaps,
                              Prop& in, bool grouping = false) {
        KernelAnswer a;
        a.result = std::make_shared<RecordingGeom<TableGeom>>(rect());
        a.history = std::make_shared<AssocHistory>(kernelMaps);
        kernel->csgScript.push_back(a);
        Prop out;
        qnutil::RunInfo info;
        return grouping ? Geom::group(inputs, 2, in, out, info) : Geom::comp(inputs, 2, in, out, info);
    }
    ScriptedKernelScope kernel;
};

// Two inputs with "composeassoc": the first parent runs from the first input's own parent (a
// permutation composed with the kernel's reversal), the second is the kernel's map to the
// second input without its domains.
TEST_F(GeomComp, TwoInputsComposeTheFirstInputsHistory) {
    const auto a = withHistory({rectMap({1, 2, 3, 0})});
    const auto b = withHistory({rectMap({0, 1, 2, 3})});
    Prop in;
    in.setInt("composeassoc", 1);
    const auto r = run({a, b}, {rectMap({3, 2, 1, 0}), rectMap({0, 1, 2, 3})}, in);
    const auto h = r->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 2);
    // Vertex k of the first input's parent: to (k + 1) % 4, then to 3 - that.
    EXPECT_EQ(dense(h->getParentMap(0)->getAssocMapRef(0)),
              (Dense{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}));
    EXPECT_EQ(dense(h->getParentMap(0)->getAssocMapRef(2)), identity(2));
    EXPECT_EQ(dense(h->getParentMap(1)->getAssocMapRef(0)), identity(4));
    EXPECT_EQ(dense(h->getParentMap(1)->getAssocMapRef(1)), identity(4));
    EXPECT_EQ(dense(h->getParentMap(1)->getAssocMapRef(2)), (Dense{{0, 0}, {0, 0}}));
}

TEST_F(GeomComp, OtherCountsKeepTheKernelsHistory) {
    const auto a = withHistory({rectMap({1, 2, 3, 0})});
    Prop in;
    in.setInt("composeassoc", 1);
    const auto kernelMaps = std::vector<AssocPtr>{rectMap({3, 2, 1, 0}), rectMap({0, 1, 2, 3}), rectMap({1, 0, 3, 2})};
    const auto r = run({a, a, a}, kernelMaps, in);
    const auto h = r->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dense(h->getParentMap(i)->getAssocMapRef(0)), dense(kernelMaps[static_cast<std::size_t>(i)]->getAssocMapRef(0)));
    // composeassoc 0: no composition with two inputs either.
    Prop off;
    off.setInt("composeassoc", 0);
    const auto r2 = run({a, a}, {rectMap({3, 2, 1, 0}), rectMap({0, 1, 2, 3})}, off);
    EXPECT_EQ(dense(r2->getAssocHistory()->getParentMap(0)->getAssocMapRef(0)), dense(rectMap({3, 2, 1, 0})->getAssocMapRef(0)));
}

TEST_F(GeomComp, InputWithoutHistoryIsRefusedBeforeTheKernel) {
    const auto a = withHistory({rectMap({1, 2, 3, 0})});
    const auto bare = std::make_shared<TableGeom>(rect());
    Prop in;
    in.setInt("composeassoc", 1);
    std::vector<std::shared_ptr<Geom>> inputs = {a, bare};
    Prop out;
    qnutil::RunInfo info;
    EXPECT_EQ(keyOf([&] { Geom::comp(inputs, 2, in, out, info); }), "Internal_geometry_error@geom");
    EXPECT_EQ(keyOf([&] { Geom::group(inputs, 2, in, out, info); }), "Internal_geometry_error@geom");
    EXPECT_TRUE(kernel->callsOf("csg").empty());
}

// Grouping one input of two parents: its first parent through the kernel's map, its second as
// the shared last parent.
TEST_F(GeomComp, GroupOfOneInputHasTwoParents) {
    const auto a = withHistory({rectMap({1, 2, 3, 0}), rectMap({0, 1, 2, 3})});
    Prop in;
    in.setInt("composeassoc", 1);
    const auto r = run({a}, {rectMap({3, 2, 1, 0})}, in, true);
    const auto calls = kernel->callsOf("csg");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].flag);
    EXPECT_EQ(calls[0].options.getInt("createpairs"), 7);
    const auto h = r->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 2);
    EXPECT_EQ(dense(h->getParentMap(0)->getAssocMapRef(0)),
              (Dense{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}));
    EXPECT_EQ(dense(h->getParentMap(1)->getAssocMapRef(0)), dense(rectMap({3, 2, 1, 0})->getAssocMapRef(0)));
}

// The clean-up's option table: which of coerce and del run, with which type code.
TEST_F(GeomComp, PostDecomposeOptionTable) {
    struct Case {
        const char* name;
        int sdim;
        std::vector<std::pair<std::string, std::string>> strings;  // set after the option check
        std::vector<std::string> ops;
        int coerceType;
    };
    const Case cases[] = {
        {"defaults 3-D", 3, {}, {}, 0},
        {"defaults 2-D", 2, {}, {}, 0},
        {"off", 3, {{"coercion", "off"}}, {}, 0},
        {"point in 3-D", 3, {{"point", "all"}}, {"del"}, 0},
        {"face in 3-D", 3, {{"face", "auto"}}, {"del"}, 0},
        {"face never read in 2-D", 2, {{"face", "all"}}, {}, 0},
        {"solid in 2-D", 2, {{"coercion", "solid"}}, {"coerce"}, 2},
        {"solid in 3-D", 3, {{"coercion", "solid"}}, {"coerce"}, 3},
        {"surface", 3, {{"coercion", "surface"}}, {"coerce"}, 2},
        {"curve", 3, {{"coercion", "curve"}}, {"coerce"}, 1},
        {"point", 3, {{"coercion", "point"}}, {"coerce"}, 0},
        {"other", 3, {{"coercion", "Solid"}}, {"coerce"}, -1},
        {"both", 2, {{"coercion", "surface"}, {"subdomain", "all"}}, {"coerce", "del"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prop in;
        Geom::csgPropCheck(in, c.sdim);
        for (const auto& [name, value] : c.strings) in.setString(name, value);
        std::shared_ptr<Geom> g;
        std::vector<RecordingGeom<qntavrel::Tavrel3Part>::Call>* ops3 = nullptr;
        std::vector<RecordingGeom<TableGeom>::Call>* ops2 = nullptr;
        if (c.sdim == 3) {
            auto p = std::make_shared<RecordingGeom<qntavrel::Tavrel3Part>>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
            ops3 = &p->ops;
            g = p;
        } else {
            auto p = std::make_shared<RecordingGeom<TableGeom>>(rect());
            ops2 = &p->ops;
            g = p;
        }
        // A history from two inputs, as after the kernel.
        std::vector<int> counts;
        g->getNEnt(counts);
        const auto before = std::make_shared<AssocHistory>(std::vector<AssocPtr>{
            qngeom::GeomAssoc::createIdentity(counts, false), qngeom::GeomAssoc::createIdentity(counts, true)});
        g->setAssocHistory(before);
        ASSERT_EQ(g->getAssocHistory(), before);
        if (c.sdim == 3)
            static_cast<RecordingGeom<qntavrel::Tavrel3Part>&>(*g).runPostDecompose(in);
        else
            static_cast<RecordingGeom<TableGeom>&>(*g).runPostDecompose(in);
        std::vector<std::string> seen;
        int type = 0;
        auto collect = [&](const auto* ops) {
            if (!ops) return;
            for (const auto& op : *ops) {
                seen.push_back(op.op);
                if (op.op == "coerce") type = op.type;
            }
        };
        collect(ops3);
        collect(ops2);
        EXPECT_EQ(seen, c.ops);
        EXPECT_EQ(type, c.coerceType);
        // After each step the history still runs from the two inputs.
        const auto h = g->getAssocHistory();
        if (c.ops.empty()) {
            EXPECT_EQ(h, before);
        }
        ASSERT_EQ(h->getNParents(), 2);
        const int s = c.sdim;
        for (int i = 0; i < 2; ++i)
            for (int d = 0; d <= s; ++d)
                EXPECT_EQ(dense(h->getParentMap(i)->getAssocMapRef(d)), dense(before->getParentMap(i)->getAssocMapRef(d)));
    }
}

TEST_F(GeomComp, PostDecomposeReadsSelectionsAndCoercionStrictly) {
    // A selection given as a list of entities asks for deletion.
    auto g = std::make_shared<RecordingGeom<TableGeom>>(rect());
    std::vector<int> counts;
    g->getNEnt(counts);
    g->setAssocHistory(std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(counts, false)));
    Prop in;
    Geom::csgPropCheck(in, 2);
    in.setVectorInt("edge", {0});
    g->runPostDecompose(in);
    ASSERT_EQ(g->ops.size(), 1u);
    EXPECT_EQ(g->ops[0].op, "del");
    // A coercion that is no string fails before anything changes.
    g->ops.clear();
    Prop bad;
    Geom::csgPropCheck(bad, 2);
    bad.setInt("coercion", 2);
    bad.setString("edge", "all");
    EXPECT_EQ(keyOf([&] { g->runPostDecompose(bad); }), "Internal_error_property_processing@prop");
    EXPECT_TRUE(g->ops.empty());
}

}  // namespace
