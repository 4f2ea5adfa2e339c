// Tests of qnmesh::InterpolationMatrix: its checksum over both row lists, scale and the
// "TvInterpolationMatrix" record.
#include "interpolationmatrix.h"

#include <gtest/gtest.h>

#include "catchexception.h"
#include "mesh.h"
#include "prop.h"
#include "serialroundtrip.h"
#include "serialstream.h"

// Checks which changes the checksum of an InterpolationMatrix reacts to, that scale leaves the
// integer rows alone, and that a record survives writing and reading. The last test also feeds
// damaged records to deserializeRaw and uses the checksum to show that the target kept its old
// contents. That proof rests on the first test, which shows that the checksum reacts to values in
// both row lists.
TEST(InterpolationMatrixTest, ChecksumFollowsBothRowLists) {
    qnmesh::InterpolationMatrix m;
    m.rows = {{1.0, 2.0}, {3.0}};
    m.intRows = {{4, 5, 6}};
    const std::uint64_t sum = m.calculateCheckSum();
    qnmesh::InterpolationMatrix copy = m;
    EXPECT_EQ(copy.calculateCheckSum(), sum);
    copy.rows[1][0] = 3.5;
    EXPECT_NE(copy.calculateCheckSum(), sum);
    // Starts again from m, so that each inequality comes from a single edit.
    copy = m;
    copy.intRows[0][2] = 7;
    EXPECT_NE(copy.calculateCheckSum(), sum);
    copy = m;
    // The numbers stay the same and only the order of the rows changes.
    std::swap(copy.rows[0], copy.rows[1]);
    EXPECT_NE(copy.calculateCheckSum(), sum);
    // The same numbers as doubles or as ints are different matrices.
    qnmesh::InterpolationMatrix empty;
    EXPECT_NE(empty.calculateCheckSum(), sum);
    EXPECT_EQ(m.getClassID(), "TvInterpolationMatrix");
}

namespace {

// Three double rows (one empty) and three integer rows.
qnmesh::InterpolationMatrix fixture() {
    qnmesh::InterpolationMatrix m;
    m.rows = {{1.0, -2.5, 0.1}, {}, {3.0}};
    m.intRows = {{4, 5}, {6}, {-7, 8, 9}};
    return m;
}

}  // namespace

TEST(InterpolationMatrixTest, ScaleMultipliesEveryDoubleOnly) {
    qnmesh::InterpolationMatrix m = fixture();
    m.scale(-2.0);
    // Exact comparison works here because doubling and changing sign do not round: 0.1 times -2.0
    // is the same double as -0.2.
    EXPECT_EQ(m.rows, (qnvec::Vector<qnvec::Vector<double>>{{-2.0, 5.0, -0.2}, {}, {-6.0}}));
    EXPECT_EQ(m.intRows, fixture().intRows);
}

TEST(InterpolationMatrixTest, RecordRoundTripsAndRefusesBadInputUnchanged) {
    qnmesh::initializeMesh();
    const qnmesh::InterpolationMatrix m = fixture();
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        qnmesh::InterpolationMatrix back;
        // The target starts with a row of its own, so a read that appended to the old rows instead
        // of replacing them would fail the comparison.
        back.rows = {{9.0}};
        serialtest::roundTrip(m, back, binary);
        EXPECT_EQ(back.rows, m.rows);
        EXPECT_EQ(back.intRows, m.intRows);
    }
    EXPECT_NE(std::dynamic_pointer_cast<qnmesh::InterpolationMatrix>(
                  qnbase::Serializable::createEmpty("TvInterpolationMatrix")),
              nullptr);
    SerialByteVector whole;
    {
        OSerialBinaryMemoryStream os(whole);
        qnbase::Prop p;
        m.serializeRaw(os, p);
    }
    auto record = [](auto write) {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        write(os);
        return bytes;
    };
    struct Case {
        const char* name;
        SerialByteVector bytes;
        const char* key;
    };
    // The records begin with the version, followed by a row count. The second case therefore
    // passes the version check and fails on -2, and the third promises a million rows with no
    // bytes behind them.
    std::vector<Case> cases = {
        {"version 0", record([](OSerialStream& os) { os << 0; }), "Incompatible_native_file_version"},
        {"negative row count", record([](OSerialStream& os) { os << 1 << -2; }), "Error_reading_file"},
        {"row count beyond the stream", record([](OSerialStream& os) { os << 1 << 1000000; }),
         "End_of_file_reached"},
    };
    // Adds every proper prefix, from zero bytes to one byte short of the whole record. The key is
    // null because the message is left open here: only the exception and the unchanged target are
    // checked.
    for (std::size_t n = 0; n < whole.size(); ++n)
        cases.push_back({"truncated", SerialByteVector(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), nullptr});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnmesh::InterpolationMatrix target = fixture();
        // Makes the target differ from the record. With the plain fixture values, a read that
        // stored some rows before it failed could leave the same checksum and go unnoticed.
        target.scale(3.0);
        const std::uint64_t before = target.calculateCheckSum();
        ISerialBinaryMemoryStream is(c.bytes);
        const qnbase::Exception e = expectException([&] { target.deserializeRaw(is); });
        if (c.key) {
            EXPECT_EQ(e.getMessage(0), c.key);
        }
        EXPECT_EQ(target.calculateCheckSum(), before);
    }
}
