// Tests of Boolean operations on virtual geometries through the dispatch: the single-input
// shortcut, grouping, the imprint refusal and the translation of pair lists, with the inputs
// checked unchanged after every success and refusal.
#include "geomvirtual.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The vertex coordinates of g, sorted.
std::vector<std::vector<double>> vertexPoints(const Geom& g) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    std::vector<std::vector<double>> out;
    for (int v = 0; v < g.getNumVtx(); ++v) out.push_back({c(0, v), c(1, v), c(2, v)});
    std::sort(out.begin(), out.end());
    return out;
}

// Inputs that do not touch: every count (physics and full mesh) and every composite is the
// sum of the inputs', and the vertices are the inputs' vertices.
TEST_F(VirtualCsgDispatch, DisjointInputsGiveTheSums) {
    using Make = std::function<std::shared_ptr<Geom>(const DVec3&)>;
    const std::vector<std::pair<const char*, Make>> makes = {
        {"split top", [](const DVec3& at) { return csgtest::splitTopBox(at); }},
        {"long edge", [](const DVec3& at) { return csgtest::longEdgeVtxBlock(at); }},
        {"mesh keep", [](const DVec3& at) { return csgtest::meshKeepBox(at); }},
        {"real block", [](const DVec3& at) { return csgtest::block(at); }},
    };
    for (std::size_t i = 0; i < makes.size(); ++i)
        for (std::size_t j = i; j < makes.size(); ++j) {
            if (i == 3 && j == 3) continue;
            SCOPED_TRACE(std::string(makes[i].first) + " and " + makes[j].first);
            std::vector<std::shared_ptr<Geom>> inputs{makes[i].second(DVec3(0, 0, 0)), makes[j].second(DVec3(0, 0, 5))};
            const auto before = statesOf(inputs);
            qnbase::Prop options, outputs;
            std::shared_ptr<Geom> r;
            std::string file, detail;
            ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 3, options, outputs, info); }, &file, &detail), "")
                << file << ": " << detail;
            std::vector<int> sum(4, 0), meshSum(4, 0), mesh, rMesh;
            for (const auto& g : inputs) {
                g->getNEntMesh(mesh);
                for (int d = 0; d <= 3; ++d) {
                    sum[static_cast<std::size_t>(d)] += g->getNumEnt(d);
                    meshSum[static_cast<std::size_t>(d)] += mesh[static_cast<std::size_t>(d)];
                }
            }
            EXPECT_EQ(countsOf(*r), sum);
            r->getNEntMesh(rMesh);
            EXPECT_EQ(rMesh, meshSum);
            for (int d = 1; d <= 2; ++d) {
                int composites = 0;
                for (const auto& g : inputs)
                    if (g->isVirtual()) composites += kindsOf(*g, d).composite;
                EXPECT_EQ(kindsOf(*r, d).composite, composites) << "dimension " << d;
            }
            std::vector<std::vector<double>> points;
            for (const auto& g : inputs)
                for (const auto& p : vertexPoints(*g)) points.push_back(p);
            std::sort(points.begin(), points.end());
            const auto got = vertexPoints(*r);
            ASSERT_EQ(got.size(), points.size());
            for (std::size_t k = 0; k < got.size(); ++k)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[k][static_cast<std::size_t>(c)], points[k][static_cast<std::size_t>(c)], 1e-9);
            EXPECT_TRUE(statesOf(inputs) == before);
        }
}

TEST_F(VirtualCsgDispatch, OneInputWithSolidifyRunsTheFullComposition) {
    std::shared_ptr<Geom> input = csgtest::splitTopBox();
    std::vector<std::shared_ptr<Geom>> inputs{input};
    const auto before = statesOf(inputs);
    const long compositions = qngeom::VirtualTopo::fullCompositionCount();
    in.initString("solidify", "on");
    std::shared_ptr<Geom> r;
    std::string file, detail;
    ASSERT_EQ(keyOf([&] { r = Geom::comp(inputs, 3, in, out, info); }, &file, &detail), "") << file << ": " << detail;
    EXPECT_EQ(qngeom::VirtualTopo::fullCompositionCount(), compositions + 1);
    EXPECT_EQ(countsOf(*r), countsOf(*input));
    for (int d = 0; d <= 3; ++d) EXPECT_EQ(kindsOf(*r, d), kindsOf(*input, d)) << "dimension " << d;
    EXPECT_TRUE(statesOf(inputs) == before);
}

// A refusal of the composition leaves every input as it was.
TEST_F(VirtualCsgDispatch, RefusalsLeaveTheInputsUnchanged) {
    // A block through the mesh-control edge of the split top (x = 0.5 at z = 1).
    std::vector<std::shared_ptr<Geom>> inputs{csgtest::meshKeepBox(), csgtest::block(DVec3(0.25, 0.25, 0.75), DVec3(0.5, 0.5, 0.5))};
    const auto before = statesOf(inputs);
    std::string file, detail;
    const std::string key = keyOf([&] { Geom::comp(inputs, 3, in, out, info); }, &file, &detail);
    EXPECT_EQ(key, "Unsupported_operation_on_virtual_geometry") << file << ": " << detail;
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "Intersection with mesh control face.");
    EXPECT_TRUE(statesOf(inputs) == before);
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
