// Tests of the free point set: one object per point, placeholders, block and drags.
#include "freedepoint.h"

#include <gtest/gtest.h>

#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::Packed;
using qnvec::DVec2;

// The count and three points take 4 + 3 * 16 = 52 bytes. The block written out is the same as the
// block read in.
const std::vector<unsigned char> threePoints = Packed().i(3).d(1).d(2).d(3).d(4).d(5).d(6).bytes;

TEST(FreeDEPoint, ObjectsPlaceholdersAndBlock) {
    Managers m;
    FreeDEPoint f(m.impl, 2);
    // The zero id leaves a null object at index 1 instead of closing the gap, so object 2 still
    // shows point 2, (5, 6). The id list, in contrast, skips the zero.
    detest::buildFeature(f, threePoints, {4, 0, 9});
    ASSERT_EQ(f.getNumObjects(), 3);
    EXPECT_EQ(f.getObjectByIndex(1), nullptr);
    EXPECT_EQ(f.getObjectIds(), (qnvec::Vector<int>{4, 9}));
    detest::expectPoint(f.getObjectByIndex(2)->getDrawVertex(0).getCoord(), {5, 6});
    EXPECT_EQ(f.getPropertiesStreamSize(), 52u);
    const auto out = f.writePropertyBlock();
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end()), threePoints);
    detest::expectPrefixesFail<FreeDEPoint>(threePoints);

    // Points beyond a short id list get placeholders.
    FreeDEPoint shortIds(m.impl, 3);
    detest::buildFeature(shortIds, threePoints, {5});
    ASSERT_EQ(shortIds.getNumObjects(), 3);
    EXPECT_NE(shortIds.getObjectByIndex(0), nullptr);
    EXPECT_EQ(shortIds.getObjectByIndex(1), nullptr);
    EXPECT_EQ(shortIds.getObjectByIndex(2), nullptr);
}

TEST(FreeDEPoint, BadCountsFailBeforeSizing) {
    // A count of 4 needs 64 bytes where 48 follow. With 1 << 30 points the size is 2^34 bytes,
    // more than 32 bits hold, so the check must not wrap. The point list has to be still empty
    // after the refusal.
    for (int count : {-1, 4, 1 << 30}) {
        SCOPED_TRACE(count);
        Managers m;
        FreeDEPoint f(m.impl, 2);
        auto block = Packed().i(count).d(1).d(2).d(3).d(4).d(5).d(6).bytes;
        ISerialBinaryByteStream is(block.data(), static_cast<int>(block.size()));
        const qnbase::Exception e = catchException([&] { f.setProperties(is); });
        EXPECT_EQ(e.getMessage(0), "Error_reading_file");
        EXPECT_TRUE(f.getPoints().empty());
    }
}

TEST(FreeDEPoint, DragAndMoveAddressThePointByObjectIndex) {
    Managers m;
    FreeDEPoint f(m.impl, 2);
    detest::buildFeature(f, threePoints, {1, 3, 5});
    FreeDERenderObject* o = f.getObjectByIndex(1);
    // Every object here has a single vertex 0, so the object index picks the point. This drag
    // works without a snapshot.
    f.dragEntity(1, &o->getDrawVertex(0), {7, 7}, {3, 4}, false, false);
    detest::expectPoint(f.getPoints()[1], {7, 7});
    detest::expectPoint(o->getDrawVertex(0).getCoord(), {7, 7});
    detest::expectPoint(f.getPoints()[0], {1, 2});

    f.setPropertiesPreTransformation();
    f.moveObject(2, {1, 1});
    // Repeating the move leaves (5, 6) + (1, 1) = (6, 7), because it counts from the snapshot.
    f.moveObject(2, {1, 1});
    detest::expectPoint(f.getPoints()[2], {6, 7});
    detest::expectPoint(f.getPoints()[0], {1, 2});
    MoveState ms;
    f.addEntitiesToMove(2, {}, {0}, ms);
    f.addEntitiesToMove(0, {}, {0}, ms);
    // One vertex is a whole object here, so indices are recorded at once, in the order of the
    // calls.
    EXPECT_EQ(ms.getEntry(&f).objectIndices, (qnvec::Vector<int>{2, 0}));
    EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(0), false, true));
}

}  // namespace
