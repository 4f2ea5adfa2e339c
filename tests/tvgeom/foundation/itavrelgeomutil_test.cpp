// Tests of the native-kernel accessor before and after the stand-in installs itself.
#include "itavrelgeomutil.h"

#include <gtest/gtest.h>

#include "exception.h"
#include "freshprocess.h"
#include "kerneltestutil.h"
#include "tvtavrelgeom.h"

namespace {

using kerneltest::detailOf;
using kerneltest::keyOf;

TEST(ITavrelGeomUtilTest, EmptyThenInstalledByTheKernel) {
    // The first checks need an accessor without a kernel, which an earlier initializeTavrelGeom()
    // in the same process would have filled.
    IN_FRESH_PROCESS({
        EXPECT_EQ(keyOf([] { tavrelGeomUtil(); }), "Internal_geometry_error@itavrelgeomutil");
        EXPECT_EQ(detailOf([] { tavrelGeomUtil(); }), "TavrelGeomUtil not available");
        try {
            tavrelGeomUtil();
            ADD_FAILURE() << "no kernel, no exception";
        } catch (const qnbase::Exception& e) {
            // Asserted rather than expected, because the next two lines read parameter 0 and need
            // it to exist.
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), "hint");
            EXPECT_EQ(e.getParamSecond(0, 0), "No geometry kernel is installed; call initializeTavrelGeom() first.");
        }
        initializeTavrelGeom();
        ITavrelGeomUtil* first = &tavrelGeomUtil();
        initializeTavrelGeom();
        EXPECT_EQ(&tavrelGeomUtil(), first) << "a second start-up changes nothing";
    });
}

} // namespace
