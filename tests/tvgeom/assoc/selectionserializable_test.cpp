// Tests of SelectionSerializable: removal of entities and the record in both stream kinds and
// through native files.
#include "selectionserializable.h"

#include <gtest/gtest.h>

#include <sstream>

#include "assoctest.h"
#include "prop.h"

namespace {

using assoctest::expectKey;

// Removal goes by value and keeps the order of what is left: {4, 2, 4, 7} without {4, 9} gives {2,
// 7}, so both copies of 4 go and the unmatched 9 has no effect. The removed list may be unsorted,
// repeat numbers or name none of the entities.
TEST(SelectionSerializable, RemoveEntities) {
    const struct {
        const char* name;
        std::vector<int> entities, removed, left;
    } cases[] = {
        {"the listed numbers, every copy", {4, 2, 4, 7}, {4, 9}, {2, 7}},
        {"numbers not in the selection", {3, 1, 3}, {0, 2, 8}, {3, 1, 3}},
        {"from an empty selection", {}, {1}, {}},
        {"negative numbers match exactly", {-1, 5, -3}, {-3, 2000000000}, {-1, 5}},
        {"unsorted list with repeats", {5, 6, 7, 8}, {8, 5, 8}, {6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionSerializable s("l", "t", 1, c.entities);
        s.removeEntities(c.removed);
        EXPECT_EQ(s.getEntities(), c.left);
    }
}

// Writes s to a memory buffer and reads it back over into. Because into is taken by value, the
// caller picks the old contents that the read has to replace, and gets the result as a new object.
SelectionSerializable readBinary(const SelectionSerializable& s, SelectionSerializable into) {
    SerialByteVector b;
    OSerialBinaryMemoryStream os(b);
    qnbase::Prop prop;
    s.serializeRaw(os, prop);
    ISerialBinaryMemoryStream is(b);
    into.deserializeRaw(is);
    return into;
}

TEST(SelectionSerializable, RecordRoundTrips) {
    // The second record has empty strings, dimension 0 and no entities, so the zero-length form of
    // every variable-length field is read back too.
    for (const SelectionSerializable& s : {SelectionSerializable("boundary", "geom1", 2, {4, 0, 4}),
                                           SelectionSerializable("", "", 0, {})}) {
        SCOPED_TRACE(s.getLabel());
        const SelectionSerializable b = readBinary(s, SelectionSerializable("old", "x", 3, {1}));
        EXPECT_EQ(b.getLabel(), s.getLabel());
        EXPECT_EQ(b.getTag(), s.getTag());
        EXPECT_EQ(b.getDim(), s.getDim());
        EXPECT_EQ(b.getEntities(), s.getEntities());

        std::ostringstream text;
        OSerialTextStream os(text);
        qnbase::Prop prop;
        s.serializeRaw(os, prop);
        std::istringstream in(text.str());
        ISerialTextStream is(in);
        // Starts with other values, so a field the read left alone would show up as "old" or {1}.
        SelectionSerializable t("old", "x", 3, {1});
        t.deserializeRaw(is);
        EXPECT_EQ(t.getLabel(), s.getLabel());
        EXPECT_EQ(t.getEntities(), s.getEntities());
    }
    std::ostringstream text;
    OSerialTextStream os(text);
    qnbase::Prop prop;
    SelectionSerializable("a", "g", 1, {}).serializeRaw(os, prop);
    // Fixes the text layout exactly. Strings are preceded by their length, as in "1 a", and the "#
    // Entities" line is written even when the count is 0.
    EXPECT_EQ(text.str(), "0 # Version\n1 a # Label\n1 g # Geometry/mesh tag\n1 # Dimension\n0 # Number of entities\n# Entities\n");
    EXPECT_EQ(SelectionSerializable().getClassID(), "Selection");
    EXPECT_TRUE(SelectionSerializable::isStaticClassID("Selection"));
}

// A filled and a default-constructed record go through one file together, so the reader must find
// where the first ends to restore the second.
TEST(SelectionSerializable, NativeFiles) {
    for (const char* ext : {".kvntxt", ".kvnbin"}) {
        SCOPED_TRACE(ext);
        const auto back = assoctest::nativeRoundTrip(
            {std::make_shared<SelectionSerializable>("sel", "mesh1", 3, std::vector<int>{9, 1}),
             std::make_shared<SelectionSerializable>()},
            ext);
        ASSERT_EQ(back.size(), 2u);
        const auto s = std::dynamic_pointer_cast<SelectionSerializable>(back[0]);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getTag(), "mesh1");
        EXPECT_EQ(s->getDim(), 3);
        EXPECT_EQ(s->getEntities(), (std::vector<int>{9, 1}));
        EXPECT_TRUE(std::dynamic_pointer_cast<SelectionSerializable>(back[1])->getEntities().empty());
    }
}

// A failed read must raise the expected error and leave the old label, dimension and entities in
// place, even when the fault lies in a field stored after them.
TEST(SelectionSerializable, BadRecordsLeaveTheSelection) {
    SerialByteVector good;
    OSerialBinaryMemoryStream os(good);
    qnbase::Prop prop;
    SelectionSerializable("lab", "tag", 1, {3, 4}).serializeRaw(os, prop);
    // Ints: 0 version, 1 to 4 label, 5 to 8 tag, 9 dimension, 10 count, 11 and 12 entities.
    auto patched = [&](std::size_t index, int v) {
        SerialByteVector b = good;
        // Overwrites one four-byte integer, lowest byte first. Index 10 covers bytes 40 to 43, and
        // 2000000000 (0x77359400) is stored there as 00 94 35 77.
        for (int k = 0; k < 4; ++k) b[4 * index + k] = static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * k));
        return b;
    };
    // The valid record has 13 integers, or 52 bytes; the truncated case keeps 50, so the data ends
    // halfway through the last entity.
    const struct {
        const char* name;
        SerialByteVector bytes;
        const char* key;
        const char* file;
    } cases[] = {
        {"version 1", patched(0, 1), "Incompatible_native_file_version", "selectionserializable"},
        {"negative count", patched(10, -1), "Error_reading_file", "selectionserializable"},
        {"count beyond the data", patched(10, 2000000000), "End_of_file_reached", "selectionserializable"},
        {"truncated", SerialByteVector(good.begin(), good.end() - 2), "End_of_file_reached", "selectionserializable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These values differ from "lab", 1 and {3, 4} in the record, so a partly applied read is
        // visible. With a bad count, label and dimension precede the fault in the data and must
        // still not reach s.
        SelectionSerializable s("old", "x", 3, {1});
        ISerialBinaryMemoryStream is(c.bytes);
        expectKey(c.key, c.file, [&] { s.deserializeRaw(is); });
        EXPECT_EQ(s.getLabel(), "old");
        EXPECT_EQ(s.getDim(), 3);
        EXPECT_EQ(s.getEntities(), std::vector<int>{1});
    }
}

}  // namespace
