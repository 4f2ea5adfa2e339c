// Tests of ROMData: entries by name, the key of an unknown name, recorded and failed calls.
#include "romdata.h"

#include <gtest/gtest.h>

#include <new>

#include "catchexception.h"
#include "standinrecorder.h"

namespace {

// The recorder is shared by the tests of the program, so logging and failures set through it last
// until reset() is called.
standin::StandInRecorder& rec() {
    return online::standin::recorder();
}

}  // namespace

TEST(ROMDataTest, EntriesAreFoundByNameAndAnUnknownNameIsRefused) {
    ROMData rom;
    // The sizes 2 and 3 come with only two values: the getters are expected to give back what was
    // set, without matching one against the other.
    rom.setEntry("A", 2, 3, false, {1, 2}, {-1, -2});
    rom.setEntry("R", 1, 1, true, {5}, {7});
    EXPECT_EQ(rom.getM("A"), 2);
    EXPECT_EQ(rom.getN("A"), 3);
    EXPECT_FALSE(rom.isReal("A"));
    EXPECT_EQ(rom.getVectorReal("A"), (ROMData::Values{1, 2}));
    EXPECT_EQ(rom.getVectorImag("A"), (ROMData::Values{-1, -2}));
    // A real entry keeps no imaginary parts.
    EXPECT_TRUE(rom.isReal("R"));
    EXPECT_TRUE(rom.getVectorImag("R").empty());
    // Setting a name again replaces its entry.
    rom.setEntry("A", 4, 1, true, {9}, {});
    EXPECT_EQ(rom.getM("A"), 4);
    EXPECT_TRUE(rom.isReal("A"));
    // The exception carries a message key, the name of the source file and, as its detail, the
    // name that was asked for.
    qnbase::Exception e = expectException([&] { (void)rom.getN("B"); });
    EXPECT_EQ(e.getMessage(0), "ROM_entry_not_found");
    EXPECT_EQ(e.getFile(0), "romdata");
    EXPECT_EQ(e.getDetail(0), "B");
}

TEST(ROMDataTest, CallsAreLoggedOnlyWhenAskedAndCanBeMadeToFail) {
    ROMData rom;
    rom.setEntry("A", 2, 3, true, {}, {});
    (void)rom.getM("A");
    // The setEntry and getM calls above were made with logging off and must not appear later
    // either, as the count of 1 below shows.
    EXPECT_TRUE(rec().entries().empty());
    rec().setLogging(true);
    (void)rom.getM("A");
    ASSERT_EQ(rec().entries().size(), 1u);
    EXPECT_EQ(rec().entries()[0].op + "(" + rec().entries()[0].args + ")", "getM(\"A\")");
    rec().fail("getM", standin::StandInRecorder::Failure::BadAlloc, "");
    EXPECT_THROW((void)rom.getM("A"), std::bad_alloc);
    // Failures are set by operation name, and a constructor goes by its class name. The object
    // made earlier is not affected.
    rec().fail("ROMData", standin::StandInRecorder::Failure::RuntimeError, "r");
    EXPECT_THROW(ROMData(), std::runtime_error);
    // Clears the failures set above; the entry set at the start must still be readable after them.
    rec().reset();
    EXPECT_EQ(rom.getN("A"), 3);
}
