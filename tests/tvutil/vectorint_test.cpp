// Tests of qnutil::VectorInt: its record in both forms, sharing and replacement on reading.
#include "vectorint.h"

#include <gtest/gtest.h>

#include <sstream>

#include "prop.h"
#include "serialtestutil.h"
#include "utilserialfactory.h"

namespace {

using qnutil::VectorInt;

// Each number and each character of the class name takes four bytes, lowest first. The record is
// the name length 9, nine characters, the count 3 and three values: 4 + 36 + 16 = 56 bytes.
TEST(VectorIntTest, BinaryRecordIsClassIdThenCountAndValues) {
    auto values = std::make_shared<qnvec::Vector<int>>(qnvec::Vector<int>{1, 2, 3});
    VectorInt v(values);
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    v.serialize(os, prop);
    SerialByteVector expected{9, 0, 0, 0};
    for (char c : std::string("VectorInt")) expected.insert(expected.end(), {static_cast<unsigned char>(c), 0, 0, 0});
    for (int k : {3, 1, 2, 3}) expected.insert(expected.end(), {static_cast<unsigned char>(k), 0, 0, 0});
    EXPECT_EQ(bytes, expected);
}

// serializeRaw leaves out the class name, so a null vector shows as nothing but its count, 0.
TEST(VectorIntTest, RecordWithoutVectorIsWrittenEmpty) {
    std::ostringstream text;
    OSerialTextStream os(text);
    qnbase::Prop prop;
    VectorInt().serializeRaw(os, prop);
    EXPECT_EQ(text.str(), "0 ");
}

// A copy shares the vector until one side is read into; reading then gives that side a vector of
// its own.
TEST(VectorIntTest, CopiesShareAndReadingReplacesTheVector) {
    qnutil::initializeUtil();
    auto original = std::make_shared<qnvec::Vector<int>>(qnvec::Vector<int>{4, 5});
    VectorInt a(original);
    VectorInt b = a;
    a.values->push_back(6);
    EXPECT_EQ(b.values->size(), 3u);

    std::istringstream text("2 -1 2147483647 ");
    ISerialTextStream is(text);
    // Had this filled the shared vector in place, a and original would now hold -1 and 2147483647
    // as well.
    b.deserializeRaw(is);
    EXPECT_EQ(*b.values, (qnvec::Vector<int>{-1, 2147483647}));
    EXPECT_EQ(*original, (qnvec::Vector<int>{4, 5, 6}));
    EXPECT_EQ(a.values, original);
}

TEST(VectorIntTest, RecordRoundTripsPolymorphically) {
    qnutil::initializeUtil();
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    for (auto values : {qnvec::Vector<int>{}, qnvec::Vector<int>{0, -2147483647 - 1, 17}}) {
        SCOPED_TRACE(values.size());
        auto shared = std::make_shared<qnvec::Vector<int>>(values);
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        // This form puts the class name in front, which the read needs in order to create the
        // object through the factory registered above.
        os << VectorInt(shared);
        ISerialBinaryMemoryStream is(bytes);
        std::shared_ptr<qnbase::Serializable> back;
        is >> back;
        auto v = std::dynamic_pointer_cast<VectorInt>(back);
        // The pointer is checked too: an empty vector has to come back as an empty vector, not as
        // null.
        ASSERT_TRUE(v && v->values);
        EXPECT_EQ(*v->values, values);
    }
}

TEST(VectorIntTest, HugeCountIsRefusedBeforeSizing) {
    // The first four bytes are the count 2147483647, followed by just one value. Sizing the vector
    // first would ask for about 8 GB, so the count has to be held against the bytes left.
    SerialByteVector bytes{0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
    ISerialBinaryMemoryStream is(bytes);
    VectorInt v;
    EXPECT_EQ(serialtest::thrown([&] { v.deserializeRaw(is); }).key, "End_of_file_reached");
}

}  // namespace
