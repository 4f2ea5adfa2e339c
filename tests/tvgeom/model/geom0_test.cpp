// Tests of Geom0 beyond the base: its checksum and its duplicate.
#include "geom0.h"

#include <gtest/gtest.h>

#include "assochistory.h"
#include "geomassoc.h"
#include "model/tablegeom.h"

namespace {

TEST(Geom0, ChecksumIsOneWhateverTheContent) {
    Geom0 withHistory(0, 1, 1e-6);
    withHistory.setIdentityAssocHistory(false);
    for (const Geom0& g : {Geom0(), Geom0(-1), Geom0(0, 1, 0.5), withHistory}) EXPECT_EQ(g.calculateCheckSum(), 1u);
}

TEST(Geom0, DuplicateCopiesTheVertexAndTheBaseState) {
    geomtest::registerTestFactories();
    Geom0 g(0, 1, 1e-6);
    g.setIdentityAssocHistory(false);
    const std::shared_ptr<Geom> copy = g.duplicate();
    const Geom0& c = geom0_cast(*copy);
    EXPECT_TRUE(c.hasVertex());
    EXPECT_EQ(c.getType(), 0);
    EXPECT_EQ(c.getGTol(), 1e-6);
    EXPECT_EQ(c.getAssocHistory(), g.getAssocHistory());
    EXPECT_FALSE(Geom0().duplicate()->getNumVtx());
}

} // namespace
