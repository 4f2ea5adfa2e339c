// Tests of the render entities: box overlap at touching and empty boxes, the flat adjacency
// lists, and the writers of sheets and curves.
#include "renderentities.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

using qndatacarrier::BoundingBox1D;
using qndatacarrier::BoundingBox2D;
using qndatacarrier::BoundingBox3D;

TEST(BoundingBox, TouchingBoxesMeetAndEmptyBoxesMeetNothing) {
    const BoundingBox3D unit(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    struct Case {
        const char* name;
        BoundingBox3D other;
        bool meets;
    };
    // The bounds are closed: a shared face, or even the single corner (1, 1, 1), counts as
    // meeting. One separated axis is enough to part two boxes, as z does with 1.5 against 1.0.
    const Case cases[] = {
        {"overlap", BoundingBox3D(0.5, 2.0, 0.5, 2.0, 0.5, 2.0), true},
        {"touching face", BoundingBox3D(1.0, 2.0, 0.0, 1.0, 0.0, 1.0), true},
        {"touching corner", BoundingBox3D(1.0, 2.0, 1.0, 2.0, 1.0, 2.0), true},
        {"apart on z only", BoundingBox3D(0.0, 1.0, 0.0, 1.0, 1.5, 2.0), false},
        {"point inside", BoundingBox3D(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f), true},
        {"empty", BoundingBox3D(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both directions are asked because the answer must not depend on which box is the
        // receiver.
        EXPECT_EQ(unit.intersects(c.other), c.meets);
        EXPECT_EQ(c.other.intersects(unit), c.meets);
    }
    EXPECT_FALSE(BoundingBox3D().intersects(BoundingBox3D()));
    const BoundingBox3D empty;
    // An empty box has inverted bounds, with the minimum at FLT_MAX and the maximum at -FLT_MAX,
    // so no coordinate lies between them.
    EXPECT_EQ(empty.getMinX(), FLT_MAX);
    EXPECT_EQ(empty.getMaxZ(), -FLT_MAX);

    EXPECT_TRUE(BoundingBox1D(0.0, 1.0).intersects(BoundingBox1D(1.0f, 3.0f)));
    EXPECT_FALSE(BoundingBox1D(0.0, 1.0).intersects(BoundingBox1D()));
    EXPECT_TRUE(BoundingBox2D(0.0, 1.0, 0.0, 1.0).intersects(BoundingBox2D(1.0, 2.0, 1.0, 2.0)));
    EXPECT_FALSE(BoundingBox2D(0.0, 1.0, 0.0, 1.0).intersects(BoundingBox2D(0.0, 1.0, 1.5, 2.0)));
    // Doubles are kept in single precision.
    EXPECT_EQ(BoundingBox1D(0.1, 0.2).getMinX(), 0.1f);
}

TEST(Adjacent, FlatListsWithOrientationsAndNoneOutside) {
    qndatacarrier::Adjacent::List list(3);
    // Each entry is an adjacent number and its orientation. 4 goes in before 2 and must come out
    // first: the flat list keeps insertion order and does not sort.
    list[0].insert({4, 1});
    list[0].insert({2, -1});
    // Odd k gets orientation -1, so the last entry is number 5 with -1.
    for (int k = 0; k < 6; ++k) list[2].insert({k, k % 2 ? -1 : 1});
    const qndatacarrier::Adjacent adj(list);
    EXPECT_EQ(adj.getNumberOfEntities(), 3);
    ASSERT_EQ(adj.getNumberOfAdjacents(0), 2);
    EXPECT_EQ(adj.getAdjacents(0)[0], 4);
    EXPECT_EQ(adj.getAdjacents(0)[1], 2);
    EXPECT_EQ(adj.getAdjacentOrientations(0)[1], -1);
    // An entity without entries and a number outside the list both answer 0, and the outside
    // number gives a null array.
    EXPECT_EQ(adj.getNumberOfAdjacents(1), 0);
    ASSERT_EQ(adj.getNumberOfAdjacents(2), 6);
    EXPECT_EQ(adj.getAdjacents(2)[5], 5);
    EXPECT_EQ(adj.getAdjacentOrientations(2)[5], -1);
    EXPECT_EQ(adj.getNumberOfAdjacents(3), 0);
    EXPECT_EQ(adj.getNumberOfAdjacents(-1), 0);
    EXPECT_EQ(adj.getAdjacents(3), nullptr);
}

TEST(Sheet3D, WritersIgnoreIndicesOutsideTheArrays) {
    qndatacarrier::Sheet3D sheet;
    EXPECT_EQ(sheet.getUpSolid(), -1);
    sheet.allocate(3, 1);
    sheet.setVertex(2, 1, 2, 3, 0, 0, 1);
    // Three vertices were allocated, so index 3 is one past the end and the write is dropped, as
    // is triangle 1 below.
    sheet.setVertex(3, 9, 9, 9, 9, 9, 9);
    sheet.setTriangle(0, 0, 2, 1);
    sheet.setTriangle(1, 7, 7, 7);
    EXPECT_EQ(sheet.getNumberOfTriangles(), 1);
    EXPECT_EQ(sheet.getTriangleArray()[1], 2);
    // A vertex takes six floats, position and then normal, so 2 * 6 + 2 = 14 is the z of vertex 2.
    EXPECT_EQ(sheet.getVertexArray()[2 * 6 + 2], 3.0f);
    EXPECT_EQ(sheet.getVertex(2).nz, 1.0f);
    // Filling the arrays does not mark the sheet as valid or complete.
    EXPECT_FALSE(sheet.isValid());
    EXPECT_FALSE(sheet.isComplete());

    qndatacarrier::Face2D face;
    face.allocate(2, 0);
    face.setVertex(1, 5, 6);
    // A face vertex takes two floats, so index 3 is the y of vertex 1.
    EXPECT_EQ(face.getVertexArray()[3], 6.0f);
    qndatacarrier::Curve1D line;
    line.appendVertex(2.5f);
    EXPECT_EQ(line.getVertex(0).x, 2.5f);
}

}  // namespace
