// Tests of the sketch facade's start.
#include "draweditmanager.h"

#include <gtest/gtest.h>

TEST(DrawEditManager, StartsWithAnEmptyFreeDrawingImplementation) {
    DrawEditManager m;
    EXPECT_EQ(m.getNumExistingObjects(), 0);
}
