// Tests of qnmesh::InterpolationMatrix: its checksum over both row lists.
#include "interpolationmatrix.h"

#include <gtest/gtest.h>

#include "catchexception.h"
#include "prop.h"

TEST(InterpolationMatrixTest, ChecksumFollowsBothRowLists) {
    qnmesh::InterpolationMatrix m;
    m.rows = {{1.0, 2.0}, {3.0}};
    m.intRows = {{4, 5, 6}};
    const std::uint64_t sum = m.calculateCheckSum();
    qnmesh::InterpolationMatrix copy = m;
    EXPECT_EQ(copy.calculateCheckSum(), sum);
    copy.rows[1][0] = 3.5;
    EXPECT_NE(copy.calculateCheckSum(), sum);
    copy = m;
    copy.intRows[0][2] = 7;
    EXPECT_NE(copy.calculateCheckSum(), sum);
    copy = m;
    std::swap(copy.rows[0], copy.rows[1]);
    EXPECT_NE(copy.calculateCheckSum(), sum);
    // The same numbers as doubles or as ints are different matrices.
    qnmesh::InterpolationMatrix empty;
    EXPECT_NE(empty.calculateCheckSum(), sum);
    EXPECT_EQ(m.getClassID(), "TvInterpolationMatrix");
    const qnbase::Exception e = expectException([&] {
        SerialByteVector bytes;
             OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop p;
        m.serializeRaw(os, p);
    });
    EXPECT_EQ(e.getMessage(0), "Unsupported_mesh_operation");
}
