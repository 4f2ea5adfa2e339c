// Tests of BMType: the known element types and the refusal of unknown names.
#include "bmtype.h"

#include <gtest/gtest.h>

#include "catchexception.h"

// Compares BMType with a table of fifteen element types and then checks what is refused. For each
// row, make looks the type up by name and known by position, and both must agree on the name. The
// second test passes names that come close to real ones, and the first index past the end.
TEST(BMType, KnowsEveryTypeWithItsShape) {
    const struct {
        const char* name;
        int edim, nodes, vertices, order;
        bool simplex, block, prism;
        const char* linear;
    } cases[] = {
        {"vtx", 0, 1, 1, 1, true, false, false, "vtx"},      {"edg", 1, 2, 2, 1, true, false, false, "edg"},
        {"edg2", 1, 3, 2, 2, true, false, false, "edg"},     {"tri", 2, 3, 3, 1, true, false, false, "tri"},
        {"tri2", 2, 6, 3, 2, true, false, false, "tri"},     {"quad", 2, 4, 4, 1, false, true, false, "quad"},
        {"quad2", 2, 9, 4, 2, false, true, false, "quad"},   {"tet", 3, 4, 4, 1, true, false, false, "tet"},
        {"tet2", 3, 10, 4, 2, true, false, false, "tet"},    {"pyr", 3, 5, 5, 1, false, false, false, "pyr"},
        {"pyr2", 3, 14, 5, 2, false, false, false, "pyr"},   {"prism", 3, 6, 6, 1, false, false, true, "prism"},
        {"prism2", 3, 18, 6, 2, false, false, true, "prism"}, {"hex", 3, 8, 8, 1, false, true, false, "hex"},
        {"hex2", 3, 27, 8, 2, false, true, false, "hex"},
    };
    // Stops the test on a different count, because the loop asks known for each row's position and
    // an index past the end throws.
    ASSERT_EQ(BMType::numKnown(), 15);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BMType t = BMType::make(c.name);
        EXPECT_EQ(t.getName(), c.name);
        // The row's position is the expected index, so the table must keep the library's order:
        // "vtx" is 0, "edg" is 1 and "hex2" is 14.
        EXPECT_EQ(t.getIndex(), index);
        EXPECT_EQ(BMType::known(index).getName(), c.name);
        ++index;
        EXPECT_EQ(t.getEDim(), c.edim);
        EXPECT_EQ(t.getNumNodes(), c.nodes);
        EXPECT_EQ(t.getNumVertices(), c.vertices);
        EXPECT_EQ(t.getElemOrder(), c.order);
        // The pyramids have none of the three shape flags, so a type that is neither simplex nor
        // block need not be a prism.
        EXPECT_EQ(t.isSimplex(), c.simplex);
        EXPECT_EQ(t.isBlock(), c.block);
        EXPECT_EQ(t.isPrism(), c.prism);
        EXPECT_EQ(t.linear().getName(), c.linear);
    }
}

TEST(BMType, RefusesUnknownNames) {
    // Names match exactly: a capital letter or a trailing space is enough for a refusal.
    for (const char* name : {"", "Tri", "tri3", "hexa", "vtx "}) {
        SCOPED_TRACE(name);
        const qnbase::Exception e = expectException([&] { (void)BMType::make(name); });
        EXPECT_EQ(e.getMessage(0), "Invalid_element_type");
        EXPECT_EQ(e.getDetail(0), name);
        EXPECT_EQ(e.getFile(0), "bmtype");
    }
    // The last valid index is 14, so 15 is the first one refused.
    EXPECT_EQ(expectException([] { (void)BMType::known(15); }).getMessage(0), "Invalid_element_type");
}
