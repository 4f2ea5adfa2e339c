// Tests of the constraint-geometry stand-in's record, read through the loader: a round trip,
// every truncated prefix, bad counts and the constraint types.
#include <gtest/gtest.h>

#include "catchexception.h"
#include "draweditmanager.h"
#include "drawedittestutil.h"
#include "freshprocess.h"
#include "prop.h"

namespace {

using detest::readRecord;

TEST(TvCghStub, RecordRoundTripsAndRefusesTruncationsAndBadCounts) {
    IN_FRESH_PROCESS({
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        const auto content =
            detest::RecordBuilder().addGeneric(4, {{5, detest::polylineRep({{0, 0}, {1, 2}, {3, 3}})}}).build(0);
        const SerialByteVector bytes = detest::cgRecordBytes(6, *content, {400, 415, 418});
        auto record = readRecord(bytes);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->getClassID(), "CGDEMUpdateData");
        EXPECT_EQ(record->getDataType(), qnutil::DrawEditManagerUpdateData::CGData);
        EXPECT_EQ(record->getRevision(), 6);
        EXPECT_TRUE(record->fullUpdate());
        EXPECT_EQ(record->getNumConstraintsToCreate(), 3);
        EXPECT_EQ(record->getConstraintType(2), 418);
        EXPECT_EQ(catchException([&] { record->getConstraintType(3); }).getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(catchException([&] { record->getConstraintType(-1); }).getMessage(0), "Tavrel_assertion_failure");
        SerialByteVector again;
        {
            OSerialBinaryMemoryStream os(again);
            qnbase::Prop prop;
            record->serialize(os, prop);
        }
        EXPECT_EQ(again, bytes);
        // Every truncated prefix fails with a key (never a crash or a record).
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(n);
            const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(catchException([&] { readRecord(prefix); }).getMessage(0).empty());
        }
        for (int count : {-1, 4, 1 << 30}) {
            SCOPED_TRACE(count);
            const qnbase::Exception e = catchException([&] { readRecord(detest::cgRecordBytes(6, *content, {400, 415, 418}, count)); });
            EXPECT_EQ(e.getMessage(0), "Invalid_draw_edit_data");
        }
    });
}

}  // namespace
