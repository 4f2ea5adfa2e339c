// Tests of dvecutil::createDVec3.
#include "dvecutil.h"

#include <gtest/gtest.h>

#include "exception.h"

namespace {

TEST(DVecUtil, CreateDVec3TakesTheFirstThreeValuesOfAColumn) {
    Array<double, 2> a(4, 2);
    // Column 1 holds 10, 11, 12, 13. Reading along a row instead would give 0, 10 from row 0, so
    // swapped indices show up in the checks of y and z.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) a(i, j) = 10 * j + i;
    const qnvec::DVec3 first = dvecutil::createDVec3(a);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 1);
    EXPECT_EQ(first.z, 2);
    const qnvec::DVec3 second = dvecutil::createDVec3(a, 1);
    EXPECT_EQ(second.x, 10);
    EXPECT_EQ(second.z, 12);
}

TEST(DVecUtil, CreateDVec3RefusesShortArrays) {
    struct Case {
        int rows, cols;
        // The first case has a row too few and the second has no elements at all. The third has
        // enough rows, but column 1 lies past its single column 0.
        unsigned col;
    } cases[] = {{2, 1, 0}, {0, 0, 0}, {3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " column " << c.col);
        Array<double, 2> a(c.rows, c.cols);
        a.fill(1);
        try {
            dvecutil::createDVec3(a, c.col);
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Array_size_mismatch"));
            EXPECT_EQ(e.getFile(0), "dvecutil");
        }
    }
}

}  // namespace
