// Tests of Geom3Vtx: the coordinate checksum against the Python oracle and the tolerance slots.
#include "geom3vtx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "assoc/adjfixture.h"
#include "model/tablegeom.h"
#include "pyoracle.h"

namespace {

using modeltest::TableVtx3;

TEST(Geom3VtxChecksum, CoordinatesAgainstTheOracle) {
    const struct {
        const char* name;
        double x, y, z;
    } rows[] = {
        {"origin", 0, 0, 0},
        {"x axis", 1, 0, 0},
        {"y axis", 0, 1, 0},
        {"negative and tiny", -3.75, 1e-300, -0.1},
        {"large", 1e300, 123456.789, -2.5e10},
        {"subnormal", 4.9e-324, -0.0, 7.0},
    };
    std::ostringstream in;
    // With 17 digits Python reads the same doubles that the C++ side folds; a shorter form would
    // change the last bits and so the checksum.
    in.precision(17);
    for (const auto& r : rows) in << "vtx " << r.x << ' ' << r.y << ' ' << r.z << '\n';
    const std::vector<double> halves = pyoracle::run("geomchecksum.py", in.str());
    // Two numbers for each vertex. This has to stop the test, because the loop reads up to index
    // 2k + 1.
    ASSERT_EQ(halves.size(), 2 * std::size(rows));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].name);
        // The oracle's numbers arrive as doubles, which hold integers exactly up to 2^53, so a
        // 64-bit checksum travels as two 32-bit halves, high half first.
        const std::uint64_t want =
            (static_cast<std::uint64_t>(halves[2 * k]) << 32) | static_cast<std::uint64_t>(halves[2 * k + 1]);
        EXPECT_EQ(TableVtx3(rows[k].x, rows[k].y, rows[k].z).calculateChecksum(), want);
    }
    // A pinned number as well, so that a change made alike in the oracle and in the code is still
    // noticed.
    EXPECT_EQ(TableVtx3(0, 0, 0).calculateChecksum(), 6272306182209u);
    EXPECT_NE(TableVtx3(1, 0, 0).calculateChecksum(), TableVtx3(0, 1, 0).calculateChecksum());
}

TEST(Geom3VtxChecksum, ACoordinateThatIsNotFiniteAddsItsExponentOnly) {
    // Checked under UBSan: no conversion of an infinite or NaN mantissa to an integer.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // The checksum with z = 0 is the base to which a z that is not finite may add 19 times its
    // exponent and nothing else.
    const std::uint64_t origin = TableVtx3(0, 0, 0).calculateChecksum();
    for (double v : {inf, -inf, nan}) {
        // The standard leaves the exponent that frexp stores for an infinity or NaN unspecified,
        // so it is asked from the library here instead of being written as a number.
        int e = 0;
        (void)std::frexp(v, &e);
        EXPECT_EQ(TableVtx3(0, 0, v).calculateChecksum(), origin + static_cast<std::uint64_t>(19 * e));
    }
}

TEST(Geom3Vtx, TolerancesAreTheKernelsToAnswer) {
    const TableVtx3 v(1, 2, 3);
    // The base has no tolerance of its own to give, so it throws and does not return a default
    // that a caller could mistake for a real value.
    adjtest::thrown("Unsupported_operation_on_this_type_of_object", "geom3vtx", [&] { v.getRelTol(); });
    adjtest::thrown("Unsupported_operation_on_this_type_of_object", "geom3vtx", [&] { v.getAbsTol(); });
}

} // namespace
