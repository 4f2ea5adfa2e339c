// Tests of the free-drawing feature base and its render object: the creation protocol,
// placeholders, property blocks, adjacency, moves and change reports.
#include "freedraweditfeature.h"

#include <gtest/gtest.h>

#include "catchexception.h"
#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::PolylineFeature;
using qnvec::DVec2;

// Layout: tag count, the tags, point count, then x and y of each point. With 4-byte ints the point
// count starts at byte 4 when there are no tags and at byte 8 with one tag; the tests that damage
// a block rely on these offsets.
SerialByteVector polylineBlock(const std::vector<int>& tags, const std::vector<DVec2>& points) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os << static_cast<int>(tags.size());
    for (int t : tags) os << t;
    os << static_cast<int>(points.size());
    for (const DVec2& p : points) os << p.x << p.y;
    return bytes;
}

// The manager's creation sequence: properties, objects, geometry, box.
void create(PolylineFeature& f, const SerialByteVector& block, const qnvec::Vector<int>& ids) {
    ISerialBinaryByteStream is(block.data(), static_cast<int>(block.size()));
    f.setProperties(is);
    f.createObjects(ids);
    f.updateObjects();
    f.updateBoundingBox();
}

TEST(FreeDrawEditFeature, CreationSequenceDrawsTheObject) {
    Managers m;
    PolylineFeature f(m.impl, 12);
    create(f, polylineBlock({4, 5}, {{0, 0}, {2, 0}, {2, 3}}), {7});
    EXPECT_EQ(f.getFeatureId(), 12);
    EXPECT_EQ(&f.getDrawEditManager(), &m.impl);
    EXPECT_EQ(f.getNumObjects(), 1);
    EXPECT_EQ(f.getObjectIds(), (qnvec::Vector<int>{7}));
    const FreeDERenderObject* o = f.getObjectByIndex(0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getEntityType(), CurveObject);
    EXPECT_TRUE(o->isEditable());
    EXPECT_EQ(o->getNumberOfDrawVertices(), 3);
    EXPECT_EQ(o->getPrimaryVertexCount(), 3);
    // The three points give two primary edges between neighbours and one auxiliary edge from the
    // first point to the last, so the total exceeds the primary count by one.
    EXPECT_EQ(o->getNumberOfDrawEdges(), 3);
    EXPECT_EQ(o->getPrimaryEdgeCount(), 2);
    EXPECT_EQ(&o->getOwner(), &f);
    EXPECT_TRUE(o->allowsVertexXYSnapping());
    const DEBoundingBox b = o->getBoundingBox();
    EXPECT_EQ(b.getMaxX(), 2);
    EXPECT_EQ(b.getMaxY(), 3);
    EXPECT_EQ(f.tags, (qnvec::Vector<int>{4, 5}));
}

// The id 0, or no id at all, makes one placeholder that later steps skip.
TEST(FreeDrawEditFeature, PlaceholderObjects) {
    for (const qnvec::Vector<int>& ids : {qnvec::Vector<int>{0}, qnvec::Vector<int>{}}) {
        SCOPED_TRACE(ids.size());
        Managers m;
        PolylineFeature f(m.impl, 1);
        // create also runs updateObjects and updateBoundingBox, so both have to cope with the
        // empty slot.
        create(f, polylineBlock({}, {{0, 0}, {1, 1}}), ids);
        EXPECT_EQ(f.getNumObjects(), 1);
        // The placeholder counts in getNumObjects but has no id, so the two lists can differ in
        // length. Code that walks the objects by index must expect a null pointer.
        EXPECT_TRUE(f.getObjectIds().empty());
        EXPECT_EQ(f.getObjectByIndex(0), nullptr);
    }
}

TEST(FreeDrawEditFeature, ObjectIndexOutsideTheListThrows) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    create(f, polylineBlock({}, {{0, 0}, {1, 1}}), {3});
    // With one object the valid index is 0; these are its nearest neighbours on either side.
    // Unlike a placeholder, which yields null, an index outside the list throws.
    for (int index : {-1, 1}) {
        SCOPED_TRACE(index);
        const qnbase::Exception e = expectException([&] { f.getObjectByIndex(index); });
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "freedraweditfeature");
    }
}

// Bad counts fail before anything is sized; a short block fails in the stream.
TEST(FreeDrawEditFeature, PropertyBlockCountsAreChecked) {
    struct Case {
        const char* name;
        SerialByteVector block;
        const char* key;
        // Null when the test makes no claim about the exception's parameters.
        const char* count;
    };
    SerialByteVector negativeTags = polylineBlock({}, {});
    // Four 0xFF bytes over the tag count read as the int -1.
    negativeTags[0] = 0xFF, negativeTags[1] = 0xFF, negativeTags[2] = 0xFF, negativeTags[3] = 0xFF;
    SerialByteVector hugePoints = polylineBlock({1}, {{1, 2}});
    // Bytes 8 to 11 hold the point count, after the tag count and one tag. Stored low byte first,
    // they now read 0x10000000, which is 268435456.
    hugePoints[8] = 0x00, hugePoints[9] = 0x00, hugePoints[10] = 0x00, hugePoints[11] = 0x10;
    SerialByteVector pointsPastTheEnd = polylineBlock({}, {{1, 2}, {3, 4}});
    // Raises the point count from 2 to 3 while the coordinates still fill 32 bytes, where three
    // points would need 48. The count is plausible in itself and fails only against the data that
    // is left.
    pointsPastTheEnd[4] = 3;
    SerialByteVector truncated = polylineBlock({1, 2}, {{1, 2}});
    // Both counts stay correct, but the one point keeps 13 of its 16 bytes.
    truncated.resize(truncated.size() - 3);
    const Case cases[] = {{"negative list count", negativeTags, "Error_reading_file", "-1"},
                          {"huge point count", hugePoints, "Error_reading_file", "268435456"},
                          {"one point past the end", pointsPastTheEnd, "Error_reading_file", "3"},
                          {"truncated block", truncated, "Error_reading_file", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        PolylineFeature f(m.impl, 1);
        // Five marker points stand in for earlier content. If the list were resized before its
        // count was checked, the size test below would notice.
        f.points.assign(5, DVec2(9, 9));
        ISerialBinaryByteStream is(c.block.data(), static_cast<int>(c.block.size()));
        const qnbase::Exception e = expectException([&] { f.setProperties(is); });
        EXPECT_EQ(e.getMessage(0), c.key);
        if (c.count) {
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), "Count");
            EXPECT_EQ(e.getParamSecond(0, 0), c.count);
            EXPECT_EQ(f.points.size(), 5u) << "nothing resized";
        }
    }
}

TEST(FreeDrawEditFeature, ReportBlockHasExactlyTheReportedSize) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    const SerialByteVector block = polylineBlock({3}, {{0, 0}, {1, 2}});
    create(f, block, {1});
    const qnvec::Vector<unsigned char> report = f.writePropertyBlock();
    EXPECT_EQ(SerialByteVector(report.begin(), report.end()), block);

    // The feature now claims a size 3 bytes too large, then 3 too small. Either mismatch with the
    // bytes really written must throw, so getPropertiesStreamSize and the writing code have to
    // change together.
    for (int extra : {3, -3}) {
        SCOPED_TRACE(extra);
        f.reportedExtra = extra;
        const qnbase::Exception e = expectException([&] { f.writePropertyBlock(); });
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "freedraweditfeature");
    }
}

TEST(FreeDERenderObject, AdjacencyFromPrimaryEdgesOnly) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    // Edges 0 and 1 are primary, edge 2 (vertex 0 to 2) auxiliary.
    create(f, polylineBlock({}, {{0, 0}, {1, 0}, {1, 1}}), {1});
    FreeDERenderObject& o = *f.getObjectByIndex(0);
    o.setupVtxToEdgAdj();
    auto adj = [](const DEVertex& v) { return std::vector<int>(v.getAdjEdges().begin(), v.getAdjEdges().end()); };
    EXPECT_EQ(o.getPrimaryEdgeCount(), 2);
    // Vertex 0 is also an end of auxiliary edge 2, yet that edge is missing from its list.
    EXPECT_EQ(adj(o.getDrawVertex(0)), (std::vector<int>{0}));
    EXPECT_EQ(adj(o.getDrawVertex(1)), (std::vector<int>{0, 1}));
    EXPECT_EQ(adj(o.getDrawVertex(2)), (std::vector<int>{1}));

    // A loop is listed twice at its vertex.
    FreeDERenderObject loop(f, 3, true);
    loop.createDrawVertex(0, false, true, true);
    loop.createDrawEdge(0, false, true, true);
    // Edge 0 starts and ends at vertex 0. The list therefore counts edge ends, not distinct edges,
    // and its length is 2.
    loop.setDataForStraightEdge(0, 0, 0);
    loop.setupVtxToEdgAdj();
    EXPECT_EQ(adj(loop.getDrawVertex(0)), (std::vector<int>{0, 0}));
}

TEST(FreeDrawEditFeature, MoveFromTheSnapshotIsIdempotent) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    create(f, polylineBlock({}, {{0, 0}, {1, 0}}), {1});
    f.setPropertiesPreTransformation();
    f.moveObject(0, {2, 3});
    // Both moves start from the snapshot, so point (1, 0) ends at (3, 3) and not at (5, 6).
    f.moveObject(0, {2, 3});
    f.updateObjects();
    const FreeDERenderObject& o = *f.getObjectByIndex(0);
    EXPECT_EQ(o.getDrawVertex(1).getCoord().x, 3);
    EXPECT_EQ(o.getDrawVertex(1).getCoord().y, 3);
    MoveState state;
    f.addEntitiesToMove(0, {}, {}, state);
    // With no edges or vertices named, the whole object is entered, by its index in the feature
    // and not by its id.
    EXPECT_EQ(state.getEntry(&f).objectIndices, (qnvec::Vector<int>{0}));
}

// Changed parts are reported once to the manager; clearing lets them report again.
TEST(FreeDrawEditFeature, ChangeReportsReachTheManager) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    create(f, polylineBlock({}, {{1, 0}, {2, 0}}), {1});
    // Drops whatever creation reported, so the count below covers the edit alone.
    m.impl.clearChangedEntities();
    FreeDERenderObject& o = *f.getObjectByIndex(0);
    f.points[1] = {2, 5};
    f.updateObjects();
    // Vertex 1 and the two edges at it.
    const auto& changed = detest::changedOf(m.impl);
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0], &o.getDrawVertex(1));
    // The points have not changed since the last update, so the list must not grow.
    f.updateObjects();
    EXPECT_EQ(changed.size(), 3u);
    // Clearing empties the manager's list and also resets the flag on the parts. Without the
    // second step the setChanged call below would not be reported again. The reference named
    // changed follows the live list.
    m.impl.clearChangedEntities();
    EXPECT_TRUE(changed.empty());
    EXPECT_FALSE(o.getDrawVertex(1).isChanged());
    EXPECT_FALSE(o.getDrawEdge(0).isChanged());
    o.getDrawEdge(0).setChanged();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], &o.getDrawEdge(0));
}

// A moved render object and a moved feature keep every back pointer on the new owner.
TEST(FreeDrawEditFeature, MovesRepointTheirParts) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    create(f, polylineBlock({}, {{1, 0}, {2, 0}}), {1});
    // Vertices and edges point back to their object, so the move has to redirect them; otherwise
    // they would still refer to the object that was moved from.
    FreeDERenderObject moved(std::move(*f.getObjectByIndex(0)));
    EXPECT_EQ(&moved.getDrawVertex(0).getObject(), &moved);
    EXPECT_EQ(&moved.getDrawEdge(0).getObject(), &moved);
    EXPECT_EQ(moved.getPrimaryEdgeCount(), 1);
    m.impl.clearChangedEntities();
    moved.setVertexData(1, 0, 7);
    DVec2 s, e;
    moved.getDrawEdge(0).getStartEnd(s, e);
    EXPECT_EQ(e.y, 7) << "the edge reads the moved object's vertices";
    // setVertexData reports the vertex alone. In the test above, updateObjects reported the edges
    // at the vertex too.
    EXPECT_EQ(detest::changedOf(m.impl).size(), 1u);

    PolylineFeature g(m.impl, 2);
    create(g, polylineBlock({}, {{0, 0}, {1, 1}}), {3});
    PolylineFeature h(std::move(g));
    // The source keeps its slot but the slot is now null, like a placeholder.
    EXPECT_EQ(g.getNumObjects(), 1);
    EXPECT_EQ(g.getObjectByIndex(0), nullptr);
    ASSERT_NE(h.getObjectByIndex(0), nullptr);
    EXPECT_EQ(&h.getObjectByIndex(0)->getOwner(), &h);
    // Move assignment appends and keeps what was there.
    PolylineFeature k(m.impl, 4);
    create(k, polylineBlock({}, {{0, 0}, {1, 1}}), {5});
    // k takes over the feature id 2, which h had from g, but its own object 5 stays in front. The
    // moved object 3 lands at index 1 and must name k as its owner.
    k = std::move(h);
    EXPECT_EQ(k.getFeatureId(), 2);
    EXPECT_EQ(k.getObjectIds(), (qnvec::Vector<int>{5, 3}));
    EXPECT_EQ(&k.getObjectByIndex(1)->getOwner(), &k);
}

}  // namespace
