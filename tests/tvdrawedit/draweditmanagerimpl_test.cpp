// Tests of the implementation base: notification masks, canvas lists, existing-object
// iteration, the screen map and the changed-entity list.
#include "draweditmanagerimpl.h"

#include <gtest/gtest.h>

#include "catchexception.h"
#include "derenderobject.h"
#include "drawedittestutil.h"

namespace {

using qnvec::DVec2;

TEST(DrawEditManagerImpl, NewImplementationIsEmpty) {
    detest::Managers m;
    EXPECT_EQ(m.impl.getNumExistingObjects(), 0);
    EXPECT_TRUE(m.impl.getCanvasVertices().empty());
    EXPECT_TRUE(m.impl.getCanvasEdges().empty());
    // Minimum 1 above maximum -1 is an inverted range: no x can satisfy both bounds, so a canvas
    // without limits contains nothing.
    EXPECT_EQ(m.impl.getCanvasXMin(), 1);
    EXPECT_EQ(m.impl.getCanvasXMax(), -1);
    EXPECT_EQ(m.impl.getCanvasYMin(), 1);
    EXPECT_EQ(m.impl.getCanvasYMax(), -1);
}

TEST(DrawEditManagerImpl, FireChangeTestsTheMaskOnlyForNotificationsWithAnEntity) {
    detest::Managers m;
    m.impl.applyChanges(*detest::twoPolylines(1));
    auto edges = std::make_shared<detest::RecordingListener>(EdgePart);
    auto vertices = std::make_shared<detest::RecordingListener>(VertexPart);
    m.impl.setChangeListeners({edges, vertices});
    const DEEdge& edge = m.impl.getObject(1).getDrawEdge(0);
    // The entity is an edge, so the listener with the EdgePart mask hears of it and the one with
    // the VertexPart mask does not.
    m.impl.fireChange(EntityModified, &edge, nullptr);
    // RecordingListener notes entityModified as type 2, which is the number counted here.
    EXPECT_EQ(edges->count(2), 1);
    EXPECT_EQ(vertices->count(2), 0);
    // Without an entity there is no type to hold against the mask, so both listeners are called:
    // the edge count rises from 1 to 2, the vertex count from 0 to 1.
    m.impl.fireChange(EntityModified, nullptr, nullptr);
    EXPECT_EQ(edges->count(2), 2);
    EXPECT_EQ(vertices->count(2), 1);
    const DEEntityChangeData data{Selected};
    m.impl.fireChange(EntityMarkingChanged, nullptr, &data);
    // The marking comes from the data record passed along; the recorder stores -1 when a
    // notification has none.
    EXPECT_EQ(vertices->calls.back().marking, Selected);
    // Every type reaches its own listener operation.
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        m.impl.fireChange(static_cast<DEEntityChangeType>(type), nullptr, nullptr);
        EXPECT_EQ(vertices->calls.back().type, type);
    }
    // The loop above covers 0 to 4, so 5 is the first value past the known types and must throw
    // rather than be dropped.
    const qnbase::Exception e =
        catchException([&] { m.impl.fireChange(static_cast<DEEntityChangeType>(5), nullptr, nullptr); });
    EXPECT_EQ(e.getMessage(0), "Unknown entity change type!");
    EXPECT_EQ(e.getFile(0), "draweditmanagerimpl");
}

TEST(DrawEditManagerImpl, CanvasTakesBordersAndRebuildsOnlyForNewLimits) {
    detest::Managers m;
    m.impl.applyChanges(*detest::twoPolylines(1));
    // (1, 1) lies on the corner of the canvas, (5, 5) outside; the edge (1,0)-(1,1) lies on
    // its border.
    m.impl.setCanvasLimits(0, 1, 0, 1);
    std::vector<DVec2> inside;
    for (const DEVertex* v : m.impl.getCanvasVertices()) inside.push_back(v->getCoord());
    // Of the five vertices, (0,0), (1,0) and (1,1) lie within 0 to 1 on both axes; (5,5) and (6,5)
    // do not.
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_DOUBLE_EQ(inside[2].x, 1);
    EXPECT_DOUBLE_EQ(inside[2].y, 1);
    EXPECT_EQ(m.impl.getCanvasEdges().size(), 2u);
    const DEVertex* first = m.impl.getCanvasVertices().front();
    m.impl.setCanvasLimits(0, 1, 0, 1);
    EXPECT_EQ(m.impl.getCanvasVertices().front(), first);
    m.impl.setCanvasLimits(4, 7, 4, 7);
    // The new limits swap the content: only (5,5) and (6,5) of object 3 remain, with the single
    // edge between them.
    EXPECT_EQ(m.impl.getCanvasVertices().size(), 2u);
    EXPECT_EQ(m.impl.getCanvasEdges().size(), 1u);
    m.impl.clearCanvasData();
    EXPECT_TRUE(m.impl.getCanvasVertices().empty());
    // Clearing also brings back the inverted limits of a new implementation.
    EXPECT_EQ(m.impl.getCanvasXMin(), 1);
}

TEST(DrawEditManagerImpl, IterationVisitsExactlyTheExistingObjects) {
    detest::Managers m;
    const auto rep = detest::polylineRep({{0, 0}, {1, 0}});
    // The ids leave gaps and are spread over two features, so the loops below have to skip unused
    // ids and cross from one feature to the next.
    m.impl.applyChanges(*detest::RecordBuilder().addGeneric(1, {{1, rep}, {5, rep}}).addGeneric(2, {{9, rep}}).build(1));
    std::vector<int> ids;
    for (DERenderObject& o : m.impl.getExistingObjects()) ids.push_back(o.getObjectID());
    EXPECT_EQ(ids, (std::vector<int>{1, 5, 9}));
    ids.clear();
    // The const reference selects the const overload of getExistingObjects, which must visit the
    // same objects.
    const DrawEditManagerImpl& constImpl = m.impl;
    for (const DERenderObject& o : constImpl.getExistingObjects()) ids.push_back(o.getObjectID());
    EXPECT_EQ(ids, (std::vector<int>{1, 5, 9}));
    // The size is the highest id plus one (9 + 1), not the number of objects, which is three.
    EXPECT_EQ(m.impl.getObjectIdVecSize(), 10);
}

TEST(DrawEditManagerImpl, ScreenMapMustBeSetBeforeUse) {
    detest::Managers m;
    const qnbase::Exception e = catchException([&] { m.impl.getPlaneScreenMap(); });
    EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
    EXPECT_EQ(e.getFile(0), "draweditmanagerimpl");
    auto map = std::make_shared<detest::FixedScaleMap>(2.0f);
    m.impl.setPlaneScreenMap(map);
    EXPECT_EQ(&m.impl.getPlaneScreenMap(), map.get());
    // The implementation hands back the same shared pointer, not a copy of the map.
    EXPECT_EQ(m.impl.getPlaneScreenMapPtr(), map);
}

TEST(DrawEditManagerImpl, ClearedPartsReportThemselvesAgain) {
    detest::Managers m;
    m.impl.applyChanges(*detest::twoPolylines(1));
    DEVertex& v = m.impl.getObject(1).getDrawVertex(0);
    v.setChanged();
    v.setChanged();
    // Two setChanged calls on one vertex leave one entry, so the list holds no duplicates.
    EXPECT_EQ(detest::changedOf(m.impl).size(), 1u);
    m.impl.clearChangedEntities();
    // Clearing has to reset the flag of each listed part as well as empty the list, so that the
    // next setChanged enters the vertex again.
    EXPECT_FALSE(v.isChanged());
    EXPECT_TRUE(detest::changedOf(m.impl).empty());
    v.setChanged();
    EXPECT_EQ(detest::changedOf(m.impl).size(), 1u);
}

}  // namespace
