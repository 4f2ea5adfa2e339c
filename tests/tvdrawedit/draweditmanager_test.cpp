// Tests of the sketch facade's start.
#include "draweditmanager.h"

#include <gtest/gtest.h>

TEST(DrawEditManager, StartsWithAnEmptyFreeDrawingImplementation) {
    DrawEditManager m;
    EXPECT_EQ(m.getRevision(), 0);
    EXPECT_EQ(m.getNumExistingObjects(), 0);
    m.setRevision(4);
    EXPECT_EQ(m.getRevision(), 4);
}
