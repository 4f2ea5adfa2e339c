// Tests of the native-kernel accessor before and after the stand-in installs itself.
#include "itavrelgeomutil.h"

#include <gtest/gtest.h>

#include "freshprocess.h"
#include "kerneltestutil.h"
#include "tvtavrelgeom.h"

namespace {

using kerneltest::detailOf;
using kerneltest::keyOf;

TEST(ITavrelGeomUtilTest, EmptyThenInstalledByTheKernel) {
    IN_FRESH_PROCESS({
        EXPECT_EQ(keyOf([] { tavrelGeomUtil(); }), "Internal_geometry_error@itavrelgeomutil");
        EXPECT_EQ(detailOf([] { tavrelGeomUtil(); }), "TavrelGeomUtil not available");
        initializeTavrelGeom();
        ITavrelGeomUtil* first = &tavrelGeomUtil();
        initializeTavrelGeom();
        EXPECT_EQ(&tavrelGeomUtil(), first) << "a second start-up changes nothing";
    });
}

} // namespace
