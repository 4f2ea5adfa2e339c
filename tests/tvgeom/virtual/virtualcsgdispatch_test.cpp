// Tests of Boolean operations on virtual geometries through the dispatch: the single-input
// shortcut, grouping, the imprint refusal and the translation of pair lists, with the inputs
// checked unchanged after every success and refusal.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geom3virtual.h"
#include "initializegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "virtualcsgfixtures.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"

namespace {

using csgtest::countsOf;
using csgtest::statesOf;
using qnvec::DVec3;
using virtualtest::keyOf;

class VirtualCsgDispatch : public testing::Test {
protected:
    void SetUp() override { parttest::init(); }

    qnbase::Prop in, out;
    qnutil::RunInfo info;
};

// The number of virtual entities of each kind in dimension d of g's physics view.
struct Kinds {
    int plain = 0, composite = 0;
    bool operator==(const Kinds&) const = default;
};
Kinds kindsOf(const Geom& g, int d) {
    Kinds k;
    for (const auto& e : geomvirtual_cast(g).virtualTopoConstRef().ent[static_cast<std::size_t>(d)])
        (e->isComposite() ? k.composite : k.plain)++;
    return k;
}

TEST_F(VirtualCsgDispatch, OneVirtualInputTakesTheShortcut) {
    for (const auto& make : {+[] { return csgtest::splitTopBox(); }, +[] { return csgtest::longEdgeVtxBlock(); }}) {
        std::shared_ptr<Geom> input = make();
        std::vector<std::shared_ptr<Geom>> inputs{input};
        const auto before = statesOf(inputs);
        const long compositions = qngeom::VirtualTopo::fullCompositionCount();
        qnbase::Prop options, outputs;
        const std::shared_ptr<Geom> r = Geom::comp(inputs, 3, options, outputs, info);
        ASSERT_TRUE(r->isVirtual());
        EXPECT_EQ(countsOf(*r), countsOf(*input));
        for (int d = 0; d <= 3; ++d) EXPECT_EQ(kindsOf(*r, d), kindsOf(*input, d)) << "dimension " << d;
        EXPECT_EQ(qngeom::VirtualTopo::fullCompositionCount(), compositions);
        EXPECT_TRUE(statesOf(inputs) == before);
        ASSERT_TRUE(r->getAssocHistory());
        EXPECT_EQ(r->getAssocHistory()->getNParents(), 1);
    }
}

// Inputs laid over their real geometries with nothing changed (or real ones): the result is
// the real result, entity for entity.
TEST_F(VirtualCsgDispatch, IdentityInputsGiveTheRealResult) {
    using csgtest::block;
    using csgtest::virtualBlock;
    struct Case {
        const char* name;
        std::function<std::vector<std::shared_ptr<Geom>>()> inputs;
        bool solidify;
    };
    const Case cases[] = {
        {"box through box", [] { return std::vector<std::shared_ptr<Geom>>{virtualBlock(DVec3(0, 0, 0), DVec3(2, 2, 2)), virtualBlock(DVec3(1, 1, 1), DVec3(2, 2, 2))}; }, false},
        {"blocks sharing a face", [] { return std::vector<std::shared_ptr<Geom>>{virtualBlock(DVec3(0, 0, 0)), block(DVec3(1, 0, 0))}; }, false},
        {"four boxes in a row overlapping pairwise",
         [] {
             std::vector<std::shared_ptr<Geom>> out;
             for (int i = 0; i < 4; ++i) {
                 const DVec3 lo(0.75 * i, 0, 0);
                 out.push_back(i % 2 ? block(lo) : std::shared_ptr<Geom>(virtualBlock(lo)));
             }
             return out;
         },
         false},
        {"six slabs around a cavity",
         [] {
             std::vector<std::shared_ptr<Geom>> out;
             const DVec3 los[6] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 2}};
             const DVec3 sizes[6] = {{1, 3, 3}, {1, 3, 3}, {3, 1, 3}, {3, 1, 3}, {3, 3, 1}, {3, 3, 1}};
             for (int i = 0; i < 6; ++i) out.push_back(virtualBlock(los[i], sizes[i]));
             return out;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Geom>> inputs = c.inputs();
        const auto before = statesOf(inputs);
        qnbase::Prop options, outputs;
        if (c.solidify) options.initString("solidify", "on");
        std::shared_ptr<Geom> r;
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 3, options, outputs, info); }, &file, &detail), "")
            << file << ": " << detail;
        ASSERT_TRUE(r->isVirtual());
        const GeomVirtual& v = geomvirtual_cast(*r);
        csgtest::expectIdentityTopology(v.virtualTopoConstRef());
        EXPECT_EQ(countsOf(*r), countsOf(v.geomRealConstRef().geomReal()));
        // The real operation on the real geometries gives the same counts.
        std::vector<std::shared_ptr<Geom>> reals;
        for (const auto& g : inputs)
            reals.push_back(g->isVirtual() ? std::shared_ptr<Geom>(geomvirtual_cast(*g).geomRealPtr(),
                                                                   &geomvirtual_cast(*g).geomRealPtr()->geomReal())
                                           : g);
        qnbase::Prop realOptions, realOutputs;
        if (c.solidify) realOptions.initString("solidify", "on");
        EXPECT_EQ(countsOf(*r), countsOf(*Geom::comp(reals, 3, realOptions, realOutputs, info)));
        EXPECT_TRUE(statesOf(inputs) == before);
        EXPECT_EQ(r->getAssocHistory()->getNParents(), static_cast<int>(inputs.size()));
    }
}

TEST_F(VirtualCsgDispatch, GroupingWithoutImprintConcatenatesTheInputs) {
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::longEdgeVtxBlock(DVec3(3, 0, 0)),
                                              csgtest::block(DVec3(0, 3, 0))};
    const auto before = statesOf(inputs);
    const long compositions = qngeom::VirtualTopo::fullCompositionCount();
    in.initString("imprint", "off");
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::group(inputs, 3, in, out, info); }, &file, &detail), "") << file << ": " << detail;
    ASSERT_TRUE(r->isVirtual());
    std::vector<int> sum(4, 0);
    for (const auto& g : inputs)
        for (int d = 0; d <= 3; ++d) sum[static_cast<std::size_t>(d)] += g->getNumEnt(d);
    EXPECT_EQ(countsOf(*r), sum);
    // The composites of the two virtual inputs and nothing else.
    EXPECT_EQ(kindsOf(*r, 1).composite, kindsOf(*inputs[0], 1).composite + kindsOf(*inputs[1], 1).composite);
    EXPECT_EQ(kindsOf(*r, 2).composite, 1);
    EXPECT_EQ(qngeom::VirtualTopo::fullCompositionCount(), compositions + 1);
    EXPECT_TRUE(statesOf(inputs) == before);
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 3);
}

TEST_F(VirtualCsgDispatch, GroupingWithImprintStopsAtTheImprintSteps) {
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::splitTopBox(), csgtest::block(DVec3(1, 0, 0))};
    const auto before = statesOf(inputs);
    in.initInt("createpairs", 2);
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { Geom::group(inputs, 3, in, out, info); }, &file, &detail),
              "Unsupported_operation_on_virtual_geometry");
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "Imprinting virtual geometries is not available.");
    EXPECT_EQ(in.getInt("createpairs"), 7);
    EXPECT_TRUE(statesOf(inputs) == before);
}

} // namespace
