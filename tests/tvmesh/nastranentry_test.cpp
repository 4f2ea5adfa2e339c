// Tests of qnmesh::NastranEntry: its fields, the entity offset and the typed properties.
#include "nastranentry.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "catchexception.h"

namespace {

// An entry with one property of each kind, the double array empty.
qnmesh::NastranEntry fixture() {
    // Properties take indices 0 to 4 in the order of the calls below, and both tests address them
    // by these indices, so inserting one in the middle would shift the later ones.
    qnmesh::NastranEntry e(41, "PSHELL", 2, {0, 5, 9});
    e.setModelTag("model-a");
    e.addProperty("PID", 7);
    e.addProperty("T", 0.25);
    e.addProperty("MID", std::string("steel"));
    e.addProperty("EMPTY", std::vector<double>{});
    e.addProperty("ARR", std::vector<double>{1.5, -2.0});
    return e;
}

}  // namespace

TEST(NastranEntry, FieldsPropertiesAndEntityOffset) {
    qnmesh::NastranEntry e = fixture();
    EXPECT_EQ(e.getId(), 41);
    EXPECT_EQ(e.getTag(), "PSHELL");
    EXPECT_EQ(e.getModelTag(), "model-a");
    EXPECT_EQ(e.getDim(), 2);
    EXPECT_EQ(e.getNumEntities(), 3);
    // The offset is added to the stored entities in place: 0, 5, 9 becomes 10, 15, 19.
    e.updateEntities(10);
    EXPECT_EQ(e.getEntities(), (std::vector<int>{10, 15, 19}));
    EXPECT_EQ(e.getNumProperties(), 5);
    EXPECT_EQ(e.getPropertyTag(2), "MID");
    EXPECT_EQ(e.getIntProperty(0), 7);
    EXPECT_EQ(e.getDblProperty(1), 0.25);
    EXPECT_EQ(e.getStrProperty(2), "steel");
    // An empty array is still a property of the array kind, so it is returned and not refused.
    EXPECT_TRUE(e.getDblArrProperty(3).empty());
    EXPECT_EQ(e.getDblArrProperty(4), (std::vector<double>{1.5, -2.0}));
    const qnmesh::NastranEntry empty;
    EXPECT_EQ(empty.getId(), 0);
    EXPECT_EQ(empty.getNumEntities(), 0);
    EXPECT_EQ(empty.getNumProperties(), 0);
}

TEST(NastranEntry, RefusesOtherKindsIndicesOutsideAndOverflowingOffsets) {
    qnmesh::NastranEntry e = fixture();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* detail;
    };
    // The cases share one key, so the detail text is what tells them apart. A getter refuses a
    // property of another kind without converting, even a double read as an int.
    const Case cases[] = {
        {"int of a double", [&] { e.getIntProperty(1); }, "property 1 is of kind double, not int"},
        {"double of a string", [&] { e.getDblProperty(2); }, "kind string, not double"},
        {"string of an array", [&] { e.getStrProperty(4); }, "kind double array, not string"},
        {"array of an int", [&] { e.getDblArrProperty(0); }, "kind int, not double array"},
        {"index 5", [&] { e.getPropertyTag(5); }, "property index 5 outside 5 properties"},
        {"index -1", [&] { e.getIntProperty(-1); }, "property index -1"},
        {"offset past int", [&] { e.updateEntities(INT_MAX - 5); }, "entity 9 plus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception x = expectException(c.call);
        EXPECT_EQ(x.getMessage(0), "Internal_error_mesh_processing");
        EXPECT_EQ(x.getFile(0), "nastranentry");
        EXPECT_NE(x.getDetail(0).find(c.detail), std::string::npos) << x.getDetail(0);
    }
    // With the offset INT_MAX - 5, entities 0 and 5 still fit, 5 reaching INT_MAX exactly, but 9
    // would pass it by 4. The first two must therefore not be written before the last is checked.
    EXPECT_EQ(e.getEntities(), (std::vector<int>{0, 5, 9}));  // the failed offset changed nothing
}
