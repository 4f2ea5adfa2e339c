// Tests of the stand-in external libraries: recorded static calls and scripted results.
#include "externallib.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "standinrecorder.h"
#include "xmesh.h"

namespace {

// Each static call leaves one entry in the shared recorder, where doubles carry their bit pattern
// because NaN and -0 cannot be told reliably by value. Scripted results come back as given, and
// init without a script returns 0.
TEST(ExternalLibTest, CallsAreRecordedWithDoublesBitForBitAndLoadNothing) {
    xmesh::standin::recorder().reset();
    xmesh::standin::recorder().script("eval", 4);
    EXPECT_EQ(ExternalLib::eval(std::numeric_limits<double>::quiet_NaN(), -0.0), 4);
    EXPECT_EQ(ExternalLib::init(1, "x"), 0);
    // A lone 0xE9 byte is not valid UTF-8, so equality shows the text passes unconverted.
    xmesh::standin::recorder().script("getLastError", std::string("\xE9"));
    EXPECT_EQ(ExternalLib::getLastError(2), "\xE9");
    const auto e = xmesh::standin::recorder().entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].op + "(" + e[0].args + ")", "eval(nan=0x7FF8000000000000, -0=0x8000000000000000)");
    EXPECT_EQ(e[1].op + "(" + e[1].args + ")", "init(1=0x3FF0000000000000, \"x\")");
    xmesh::standin::recorder().reset();
}

}  // namespace
