// Tests of the Boolean dispatch of Geom on real 3-D results of the kernel: domain volumes
// against closed forms, histories against the volumes, and the repair tolerances reported.
#include "geom.h"

#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <algorithm>
#include <memory>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "sparse.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

using namespace parttest;

GProp_GProps volumeProps(const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(s, props);
    return props;
}

// The input domains (from 1) that output domain d comes from in parent p.
std::vector<int> domainSources(const Geom& g, int p, int d) {
    const Sparse& m = g.getAssocHistory()->getParentMap(p)->getAssocMapRef(3);
    std::vector<int> out;
    const double* vals = m.getDoubleVal();
    for (int j = 1; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k)
            if (m.getRow()[k] == d && vals[k] != 0) out.push_back(j);
    return out;
}

std::shared_ptr<Geom> block(DVec3 lo, DVec3 hi) { return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(lo, hi)); }

class GeomDispatchReal : public ::testing::Test {
protected:
    void SetUp() override { initializeTavrelGeom(); }
};

// A block through a block: the cells a only (7), both (1) and b only (1), each domain's
// parents named by where it lies.
TEST_F(GeomDispatchReal, CompositionOfOverlappingBlocks) {
    std::vector<std::shared_ptr<Geom>> inputs = {block(DVec3(0, 0, 0), DVec3(2, 2, 2)),
                                                 block(DVec3(1, 0.5, 0.5), DVec3(3, 1.5, 1.5))};
    qnbase::Prop in, out;
    qnutil::RunInfo info;
    const auto r = Geom::comp(inputs, 3, in, out, info);
    const auto* part = dynamic_cast<const qntavrel::Tavrel3Part*>(r.get());
    ASSERT_TRUE(part);
    ASSERT_EQ(r->getNumDom(), 3);
    EXPECT_DOUBLE_EQ(out.getDouble("usedrepairtol"), 1e-4);
    EXPECT_DOUBLE_EQ(out.getDouble("usedabsrepairtol"), 3e-4);
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(part->table(), 3.0);
    ASSERT_EQ(s.solids.size(), 3u);
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 2);
    for (int d = 1; d <= 3; ++d) {
        SCOPED_TRACE(d);
        const GProp_GProps props = volumeProps(s.solids[static_cast<std::size_t>(d - 1)]);
        const double v = props.Mass();
        const auto fromA = domainSources(*r, 0, d), fromB = domainSources(*r, 1, d);
        if (std::abs(v - 7.0) < 1e-9) {
            EXPECT_EQ(fromA, std::vector<int>{1});
            EXPECT_TRUE(fromB.empty());
        } else {
            ASSERT_NEAR(v, 1.0, 1e-9);
            EXPECT_EQ(fromB, std::vector<int>{1});
            // The cell inside a lies in 1 < x < 2, the other in 2 < x < 3.
            EXPECT_EQ(fromA.size(), props.CentreOfMass().X() < 2.0 ? 1u : 0u);
        }
    }
}

// With "composeassoc" the second input keeps its faces, edges and vertices in the history but
// no domain; the first runs through its own parent.
TEST_F(GeomDispatchReal, ComposeAssocOnRealBlocks) {
    auto a = block(DVec3(0, 0, 0), DVec3(1, 1, 1));
    auto b = block(DVec3(1, 0, 0), DVec3(2, 1, 1));
    a->setIdentityAssocHistory(false);
    b->setIdentityAssocHistory(false);
    std::vector<std::shared_ptr<Geom>> inputs = {a, b};
    qnbase::Prop in, out;
    in.setInt("composeassoc", 1);
    qnutil::RunInfo info;
    const auto r = Geom::comp(inputs, 3, in, out, info);
    ASSERT_EQ(r->getNumDom(), 2);
    const auto h = r->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 2);
    EXPECT_EQ(h->getParentMap(1)->getAssocMapRef(3).getNnz(), 0);
    EXPECT_GT(h->getParentMap(1)->getAssocMapRef(2).getNnz(), 0);
    EXPECT_EQ(domainSources(*r, 0, 1).size() + domainSources(*r, 0, 2).size(), 1u);
}

}  // namespace
