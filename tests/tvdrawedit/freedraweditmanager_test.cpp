// Tests of the free-drawing manager: revision gating, the object table, failed records, the
// drag and move state machines, the reported changes and the snapping data of a vertex.
#include "freedraweditmanager.h"

#include <gtest/gtest.h>

#include <climits>

#include "catchexception.h"
#include "drawedittestutil.h"
#include "freedegeneral.h"
#include "snapmanager.h"

namespace {

using qnvec::DVec2;
using detest::RecordBuilder;

// Attaches a recording listener. Applying a record is itself recorded, so tests that count later
// calls attach it after their first sketch is in place.
std::shared_ptr<detest::RecordingListener> listenTo(DrawEditManagerImpl& impl) {
    auto l = std::make_shared<detest::RecordingListener>();
    impl.setChangeListeners({l});
    return l;
}

// Equal revisions do not count as newer: record 5 is dropped while the facade stands at 5 and
// applied once it stands at 4. Applying it raises the facade to 5 and sends a single notification
// of type 4.
TEST(FreeDrawEditManager, RecordsApplyOnlyWhenNewerThanTheFacade) {
    detest::Managers m;
    auto l = listenTo(m.impl);
    m.facade.setRevision(5);
    m.impl.applyChanges(*detest::twoPolylines(5));
    EXPECT_EQ(m.impl.getNumExistingObjects(), 0);
    EXPECT_TRUE(l->calls.empty());
    m.facade.setRevision(4);
    m.impl.applyChanges(*detest::twoPolylines(5));
    EXPECT_EQ(m.impl.getNumExistingObjects(), 2);
    EXPECT_EQ(m.facade.getRevision(), 5);
    ASSERT_EQ(l->calls.size(), 1u);
    EXPECT_EQ(l->calls[0].type, 4);
    qnvec::Vector<int> ids;
    m.impl.getFeatureIds(ids);
    EXPECT_EQ(ids, (qnvec::Vector<int>{10}));
    m.impl.getFeatureObjectIds(10, ids);
    EXPECT_EQ(ids, (qnvec::Vector<int>{1, 3}));
    // Feature 11 does not exist, and the output vector keeps the ids from the call before. A
    // caller that reuses a vector must not read its content as the answer for an unknown feature.
    m.impl.getFeatureObjectIds(11, ids);
    EXPECT_EQ(ids, (qnvec::Vector<int>{1, 3}));
    // The vertex-to-edge adjacency is set up.
    EXPECT_EQ(m.impl.getObject(1).getDrawVertex(1).getAdjEdges().size(), 2);
}

TEST(FreeDrawEditManager, ObjectTableOverIdsOneAndSeven) {
    detest::Managers m;
    const auto rep = detest::polylineRep({{0, 0}, {1, 0}});
    m.impl.applyChanges(*RecordBuilder().addGeneric(1, {{1, rep}, {7, rep}}).build(1));
    // The table is indexed by object id, so its size is the largest id plus one, 8 here, though it
    // holds two objects.
    EXPECT_EQ(m.impl.getObjectIdVecSize(), 8);
    EXPECT_EQ(m.impl.getNumExistingObjects(), 2);
    // Runs one past the table on purpose: id 8 must answer false, whereas a negative id throws
    // further down.
    for (int id = 0; id <= 8; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(m.impl.objectExists(id), id == 1 || id == 7);
    }
    int id = 2;
    // Moves id forward to the next object, here from 2 over the gap to 7. With nothing left it
    // stays at the table size, 8, which lets a loop over the ids stop there.
    m.impl.advanceToExistingObject(id);
    EXPECT_EQ(id, 7);
    id = 8;
    m.impl.advanceToExistingObject(id);
    EXPECT_EQ(id, 8);
    EXPECT_EQ(catchException([&] { m.impl.objectExists(-1); }).getMessage(0), "Tavrel_assertion_failure");
    // Asking for an object in a gap throws, although objectExists merely answers false for it.
    // Test an id before fetching it.
    EXPECT_EQ(catchException([&] { m.impl.getObject(3); }).getMessage(0), "Tavrel_assertion_failure");
    EXPECT_EQ(catchException([&] { m.impl.getObject(3); }).getFile(0), "freedraweditmanager");
}

TEST(FreeDrawEditManager, FailedRecordsKeepThePreviousSketch) {
    const auto rep = detest::polylineRep({{0, 0}, {1, 0}});
    struct Case {
        const char* name;
        std::shared_ptr<FreeDEMUpdateData> record;
        const char* key;
    };
    // The first two cases break the id rules: object ids must be odd, and INT_MAX, though odd, has
    // no int left for a table size of id plus one. In the byte cases the first four bytes are the
    // shape type, low byte first, so a block of two bytes ends before the type is complete.
    const std::vector<Case> cases = {
        {"even id", RecordBuilder().addGeneric(1, {{2, rep}}).build(9), "Tavrel_assertion_failure"},
        {"largest int", RecordBuilder().addGeneric(1, {{INT_MAX, rep}}).build(9), "Tavrel_assertion_failure"},
        {"type 1", RecordBuilder().addBytes(1, {5}, {1, 0, 0, 0}).build(9), "Unknown FreeDrawEditFeatureType"},
        {"type 12", RecordBuilder().addBytes(1, {5}, {12, 0, 0, 0}).build(9), "Unknown FreeDrawEditFeatureType"},
        {"short block", RecordBuilder().addBytes(1, {5}, {0, 0}).build(9), "Error_reading_file"},
        // A byte block wins over a generic list of the same feature.
        {"bytes before generic", RecordBuilder().addGeneric(1, {{5, rep}}).addBytes(1, {5}, {1, 0, 0, 0}).build(9),
         "Unknown FreeDrawEditFeatureType"},
        // A later feature fails after an earlier one was built.
        {"second feature", RecordBuilder().addGeneric(1, {{5, rep}}).addGeneric(2, {{4, rep}}).build(9),
         "Tavrel_assertion_failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detest::Managers m;
        // The sketch is at revision 1 and the bad records carry 9, so they get past the revision
        // check and fail while being built.
        m.impl.applyChanges(*detest::twoPolylines(1));
        auto l = listenTo(m.impl);
        const qnbase::Exception e = catchException([&] { m.impl.applyChanges(*c.record); });
        EXPECT_EQ(e.getMessage(0), c.key);
        EXPECT_EQ(m.facade.getRevision(), 1);
        EXPECT_EQ(m.impl.getNumExistingObjects(), 2);
        EXPECT_TRUE(m.impl.objectExists(3));
        // The coordinate shows that the old geometry survived, not just the old ids. In the last
        // case feature 1 was already built when feature 2 failed, and none of it may show.
        EXPECT_DOUBLE_EQ(m.impl.getObject(3).getDrawVertex(1).getXCoord(), 6);
        EXPECT_TRUE(detest::changedOf(m.impl).empty());
        EXPECT_TRUE(l->calls.empty());
    }
}

TEST(FreeDrawEditManager, RejectsRecordsItCannotRead) {
    detest::Managers m;
    // A negative revision is an error, not merely an old record to be skipped.
    EXPECT_EQ(catchException([&] { m.impl.applyChanges(*detest::twoPolylines(-1)); }).getMessage(0),
              "Tavrel_assertion_failure");
    // A record of the free-drawing kind that is not a FreeDEMUpdateData.
    struct OtherFree : qnutil::DrawEditManagerUpdateData {
        OtherFree() : DrawEditManagerUpdateData(3, FreeData) {}
        std::string getClassID() const override { return "OtherFree"; }
        bool fullUpdate() const override { return true; }
        std::shared_ptr<const DrawEditManagerUpdateData>
        tryMerge(const std::shared_ptr<const DrawEditManagerUpdateData>&) const override { return nullptr; }
    };
    EXPECT_EQ(catchException([&] { m.impl.applyChanges(OtherFree()); }).getMessage(0), "Tavrel_assertion_failure");
    // Compatibility goes by the kind of record, so this one is accepted here even though
    // applyChanges has just thrown on it. Records that clear the sketch or carry a selection pass
    // as well.
    EXPECT_TRUE(m.impl.isCompatible(OtherFree()));
    EXPECT_TRUE(m.impl.isCompatible(qnutil::ClearDEMUpdateData()));
    EXPECT_TRUE(m.impl.isCompatible(SelectionDEMUpdateData(1)));
}

TEST(FreeDrawEditManager, DragOfAGenericObjectReportsOneEmptyBlockUntilFinished) {
    detest::Managers m;
    m.facade.setRevision(0);
    m.impl.applyChanges(*detest::twoPolylines(2));
    auto l = listenTo(m.impl);
    EXPECT_TRUE(m.impl.allowSnapping());
    m.impl.dragDrawVertexStart(1, 2);
    EXPECT_EQ(m.impl.getInteractionState(), 1);
    EXPECT_FALSE(m.impl.allowSnapping());  // the generic shape refuses
    // Starting the drag already marks the grabbed vertex as changed, before the pointer has moved.
    ASSERT_EQ(detest::changedOf(m.impl).size(), 1u);
    EXPECT_EQ(detest::changedOf(m.impl)[0], &m.impl.getObject(1).getDrawVertex(2));
    m.impl.drag({3, 3});
    // One call of type 2 comes from the start and one from the drag step.
    EXPECT_EQ(l->count(2), 2);
    EXPECT_EQ(l->calls.back().entity, &m.impl.getObject(1));
    EXPECT_FALSE(m.impl.dragModify(0));
    EXPECT_TRUE(m.impl.dragModify(2));
    // Of the two dragModify calls, just one led to a notification: the count goes from 2 to 3.
    EXPECT_EQ(l->count(2), 3);
    auto changes = std::dynamic_pointer_cast<FreeDEMUpdateData>(m.impl.getChanges(true));
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->getRevision(), 2);
    ASSERT_EQ(changes->getFreeDrawEditFeatureByteData().size(), 1u);
    // The generic feature has an entry under its id, but the block is empty. A reader has to tell
    // an empty block from a missing entry.
    EXPECT_TRUE(changes->getFreeDrawEditFeatureByteData().at(10).empty());
    EXPECT_TRUE(changes->getVisibleObjectIDs().empty());
    EXPECT_FALSE(m.impl.getChanges(false));
    m.impl.dragFinish();
    changes = std::dynamic_pointer_cast<FreeDEMUpdateData>(m.impl.getChanges(true));
    ASSERT_TRUE(changes);
    // After the finish a record still comes back, so the end of a drag shows in its empty feature
    // map and not in a null pointer.
    EXPECT_TRUE(changes->getFreeDrawEditFeatureByteData().empty());
    EXPECT_TRUE(m.impl.allowSnapping());

    m.impl.dragDrawEdgeStart(3, 0, {5.5, 5});
    EXPECT_EQ(l->calls.back().entity, &m.impl.getObject(3));
    // A record applied during a drag ends it.
    m.impl.applyChanges(*detest::twoPolylines(3));
    EXPECT_EQ(m.impl.getInteractionState(), 0);
}

TEST(FreeDrawEditManager, MoveStateMachine) {
    detest::Managers m;
    m.impl.applyChanges(*detest::twoPolylines(1));
    auto l = listenTo(m.impl);
    // An entry holds an object id, then edge indices, then vertex indices: edge 0 of object 1 and
    // vertex 1 of object 3.
    const qnvec::Vector<DrawEditManager::ObjectEntities> selection = {{1, {0}, {}}, {3, {}, {1}}};
    // The answer is false for this generic shape, yet moveStart below accepts the same selection;
    // it does not enforce isMovable.
    EXPECT_FALSE(m.impl.isMovable(selection));
    EXPECT_EQ(catchException([&] { m.impl.moveFinish(); }).getMessage(0), "Tavrel_assertion_failure");
    // After the selection come the grabbed object, the kind of part (0 for a vertex, 1 for an
    // edge) and its index. Here vertex 1 of object 1 is grabbed, and it becomes the one changed
    // entity.
    m.impl.moveStart(selection, 1, 0, 1, {});
    EXPECT_EQ(m.impl.getInteractionState(), 2);
    EXPECT_EQ(l->count(2), 2);  // both named objects
    ASSERT_EQ(detest::changedOf(m.impl).size(), 1u);
    EXPECT_EQ(detest::changedOf(m.impl)[0], &m.impl.getObject(1).getDrawVertex(1));
    m.impl.move({2, 2});
    // A step notifies once for either object, so two more calls join the two from the start.
    EXPECT_EQ(l->count(2), 4);
    auto changes = std::dynamic_pointer_cast<FreeDEMUpdateData>(m.impl.getChanges(true));
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->getFreeDrawEditFeatureByteData().size(), 1u);  // one block per feature
    // A second start during a move throws but leaves the running move intact, so the moveFinish
    // that follows still succeeds.
    EXPECT_EQ(catchException([&] { m.impl.moveStart(selection, 1, 0, 0, {}); }).getMessage(0),
              "Tavrel_assertion_failure");
    m.impl.moveFinish();
    EXPECT_EQ(m.impl.getInteractionState(), 0);
    changes = std::dynamic_pointer_cast<FreeDEMUpdateData>(m.impl.getChanges(true));
    EXPECT_TRUE(changes->getFreeDrawEditFeatureByteData().empty());
    // The finished move has returned the state to 0, so finishing twice fails just like finishing
    // before any start.
    EXPECT_EQ(catchException([&] { m.impl.moveFinish(); }).getMessage(0), "Tavrel_assertion_failure");
}

TEST(FreeDrawEditManager, BadInteractionIdsFailBeforeAnythingChanges) {
    detest::Managers m;
    m.impl.applyChanges(*detest::twoPolylines(1));
    auto l = listenTo(m.impl);
    using Selection = qnvec::Vector<DrawEditManager::ObjectEntities>;
    // Object 1 has vertices 0 to 2 and edges 0 and 1; object 3 has vertices 0 and 1 and the single
    // edge 0. Most bad indices are therefore one past the end or -1. The move cases check the
    // selection entries and the grabbed part separately, and the last two call a step with nothing
    // started.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"vertex drag, missing object", [&] { m.impl.dragDrawVertexStart(5, 0); }},
        {"vertex drag, negative object", [&] { m.impl.dragDrawVertexStart(-1, 0); }},
        {"vertex drag, vertex 3", [&] { m.impl.dragDrawVertexStart(1, 3); }},
        {"vertex drag, vertex -1", [&] { m.impl.dragDrawVertexStart(1, -1); }},
        {"edge drag, edge 2", [&] { m.impl.dragDrawEdgeStart(1, 2, {}); }},
        {"edge drag, missing object", [&] { m.impl.dragDrawEdgeStart(2, 0, {}); }},
        {"move, missing entry object", [&] { m.impl.moveStart(Selection{{9, {}, {}}}, 1, 0, 0, {}); }},
        {"move, bad entry edge", [&] { m.impl.moveStart(Selection{{1, {2}, {}}}, 1, 0, 0, {}); }},
        {"move, bad entry vertex", [&] { m.impl.moveStart(Selection{{3, {}, {-1}}}, 1, 0, 0, {}); }},
        {"move, missing grabbed object", [&] { m.impl.moveStart(Selection{{1, {}, {}}}, 7, 0, 0, {}); }},
        {"move, bad grabbed edge", [&] { m.impl.moveStart(Selection{{1, {}, {}}}, 3, 1, 1, {}); }},
        {"move, bad grabbed vertex", [&] { m.impl.moveStart(Selection{{1, {}, {}}}, 3, 0, 2, {}); }},
        {"drag step without a drag", [&] { m.impl.drag({}); }},
        {"move step without a move", [&] { m.impl.move({}); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        const qnbase::Exception e = catchException(call);
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        // State 0 and a silent listener show that the ids are checked before the state is set or
        // anyone is notified. A later check would leave a half-started interaction behind.
        EXPECT_EQ(m.impl.getInteractionState(), 0);
        EXPECT_TRUE(l->calls.empty());
    }
}

TEST(FreeDrawEditManager, SymbolOperationsAreRefused) {
    detest::Managers m;
    EXPECT_FALSE(m.impl.supportsConstraints());
    EXPECT_TRUE(m.impl.getSymbolIds().empty());
    EXPECT_TRUE(m.impl.getSymbolIdsForFeature(1).empty());
    // Creating a symbol is refused through the return value -1, and the id queries above give
    // empty lists. The calls gathered below have no such neutral answer and throw.
    EXPECT_EQ(m.impl.createTempSymbol(Distance, {}), -1);
    qnvec::Vector<DrawEditManager::EntitySelection> out;
    const std::vector<std::function<void()>> refused = {
        [&] { m.impl.getSymbolDataFromId(1); }, [&] { m.impl.getFeatureForSymbolId(1); },
        [&] { m.impl.deleteTempSymbol(1); }, [&] { m.impl.computeSymbolProperties(1, 0, 0, 0); },
        [&] { m.impl.getSymbolSelections(1, out); }};
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        const qnbase::Exception e = catchException(refused[i]);
        EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
        EXPECT_EQ(e.getFile(0), "freedraweditmanager");
    }
}

TEST(FreeDrawEditManager, PreviousVertexContinuesItsEdges) {
    detest::Managers m;
    m.impl.applyChanges(*RecordBuilder().addGeneric(1, {{1, detest::polylineRep({{0, 0}, {1, 0}, {1, 2}})}}).build(1));
    struct Case {
        int vertex;
        std::vector<DVec2> directions;
    };
    // Each direction runs along an edge towards the vertex and on beyond it, at unit length, in
    // the order of the vertex's edge list. At vertex 1, edge 0 arrives along (1, 0), and edge 1,
    // coming back from (1, 2), gives (0, -2), shortened to (0, -1).
    const std::vector<Case> cases = {{0, {{-1, 0}}}, {1, {{1, 0}, {0, -1}}}, {2, {{0, 1}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex);
        const DEVertex& v = m.impl.getObject(1).getDrawVertex(c.vertex);
        DVec2 p(9, 9);
        // The point and the three entries are stale on purpose: setPreviousVertex must overwrite
        // the point and replace the list, not append to it.
        qnvec::Vector<DirectionData> dirs(3);
        m.impl.setPreviousVertex(v, p, dirs);
        EXPECT_DOUBLE_EQ(p.x, v.getXCoord());
        EXPECT_DOUBLE_EQ(p.y, v.getYCoord());
        ASSERT_EQ(dirs.size(), c.directions.size());
        for (std::size_t i = 0; i < dirs.size(); ++i) {
            EXPECT_NEAR(dirs[i].direction.x, c.directions[i].x, 1e-12);
            EXPECT_NEAR(dirs[i].direction.y, c.directions[i].y, 1e-12);
            EXPECT_EQ(dirs[i].source, 6);
            EXPECT_EQ(dirs[i].refId, -1);
            EXPECT_EQ(dirs[i].refIndex, -1);
            EXPECT_NE(dirs[i].edge, nullptr);
        }
    }
}

}  // namespace

namespace {

// One block per shape type, with the type in front; a vertex and an edge to drag.
struct ShapeCase {
    const char* name;
    int type;
    // The values after the type number; the test puts the type in front.
    std::vector<unsigned char> properties;
    std::vector<int> objectIds;
    int vertex;
    int edge;  // -1: the shape has no edges
    // The size of the blocks the shape reports where it differs from the one it reads.
    std::size_t reported = 0;
    // Zero means that the shape writes as many bytes as it reads. The polygon reads two ints and
    // six doubles, 56 bytes, but reports 52; the interpolation curve reads 104 and also reports
    // 52.
    std::size_t reportedSize() const { return reported != 0 ? reported : properties.size(); }
};

std::vector<ShapeCase> shapeCases() {
    using detest::Packed;
    return {
        {"rectangle", 0, Packed().d(0).d(0).d(2).d(2).d(0).bytes, {1}, 0, 1},
        {"square", 2, Packed().d(0).d(0).d(2).d(0).bytes, {1}, 2, 3},
        {"circle", 3, Packed().d(0).d(0).d(1).d(1).d(0).bytes, {1}, 0, 0},
        {"point", 6, Packed().i(2).d(0).d(0).d(1).d(1).bytes, {1, 3}, 0, -1},
        {"line segment", 9, Packed().i(1).d(0).d(0).i(1).d(2).d(0).bytes, {1}, 1, 0},
        {"polygon", 4, Packed().i(0).i(3).d(0).d(0).d(1).d(0).d(2).d(1).bytes, {1}, 1, 0, 52},
        {"circular arc", 5, Packed().d(0).d(0).d(1).d(0).d(1.5).i(0).bytes, {1}, 0, 0},
        {"elliptic sector", 8, Packed().d(0).d(0).d(2).d(1).d(1).d(0).bytes, {1}, 2, 1},
        {"interpolation curve", 10,
         Packed().i(0).i(3).d(0).d(0).d(1).d(1).d(2).d(0).d(0).i(0).d(0).d(0).i(0).d(0).d(0).bytes, {1}, 2, 0, 52},
        {"composite curve", 11,
         Packed().i(0).i(2).i(10).i(0).i(3).d(0).d(0).d(1).d(1).d(2).d(0).d(0).i(0).d(0).d(0).i(0).d(0).d(0)
             .i(10).i(0).i(2).d(2).d(0).d(3).d(1).d(0).i(0).d(0).d(0).i(0).d(0).d(0).bytes,
         {1}, 1, 1, 96},
    };
}

TEST(FreeDrawEditManager, EveryShapeTypeBuildsDragsAndReportsItsBlock) {
    for (const ShapeCase& c : shapeCases()) {
        SCOPED_TRACE(c.name);
        // The type precedes the properties in the block that is read. The reported size leaves it
        // out, as the comparisons with reportedSize show.
        std::vector<unsigned char> block = detest::Packed().i(c.type).bytes;
        block.insert(block.end(), c.properties.begin(), c.properties.end());
        for (int part = 0; part < 2; ++part) {
            // The second pass drags an edge, which the point shape does not have.
            if (part == 1 && c.edge < 0) continue;
            SCOPED_TRACE(part);
            // A new manager for each pass lets the edge drag start from the original shape, not
            // from the one the vertex drag has changed.
            detest::Managers m;
            // A byte block wins over a generic list under the same feature id.
            RecordBuilder b;
            b.addGeneric(5, {{c.objectIds[0], detest::polylineRep({{0, 0}, {1, 0}})}});
            b.addBytes(5, c.objectIds, block);
            m.impl.applyChanges(*b.build(1));
            const FreeDERenderObject& o = static_cast<const FreeDERenderObject&>(m.impl.getObject(c.objectIds[0]));
            // The null cast proves that the generic list did not win: the object belongs to the
            // shape built from the bytes.
            EXPECT_EQ(dynamic_cast<const FreeDEGeneral*>(&o.getOwner()), nullptr);
            EXPECT_EQ(o.getOwner().getPropertiesStreamSize(), c.reportedSize());
            // Taken before the drag starts, so the comparison at the end can show that the pointer
            // step altered the properties.
            const auto before = o.getOwner().writePropertyBlock();
            if (part == 0)
                m.impl.dragDrawVertexStart(c.objectIds[0], c.vertex);
            else
                m.impl.dragDrawEdgeStart(c.objectIds[0], c.edge, {0.5, 0});
            m.impl.drag({0.5, 0.75});
            auto changes = std::dynamic_pointer_cast<FreeDEMUpdateData>(m.impl.getChanges(true));
            ASSERT_TRUE(changes);
            // The drag reports a single feature, also for the point shape, whose two objects share
            // feature 5.
            ASSERT_EQ(changes->getFreeDrawEditFeatureByteData().size(), 1u);
            const auto& out = changes->getFreeDrawEditFeatureByteData().at(5);
            EXPECT_EQ(out.size(), c.reportedSize());
            EXPECT_NE(std::vector<unsigned char>(out.begin(), out.end()),
                      std::vector<unsigned char>(before.begin(), before.end()));  // it moved
            m.impl.dragFinish();
        }
    }
}

}  // namespace
