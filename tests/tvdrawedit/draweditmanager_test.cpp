// Tests of the sketch facade: record dispatch, listeners, marking and the selection filter,
// entity lookup, bounding boxes, the operation protocol's failures and the loading of the
// constraint-geometry library through its stand-in.
#include "draweditmanager.h"

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <latch>
#include <thread>

#include "catchexception.h"
#include "draweditmanagerimpl.h"
#include "drawedittestutil.h"
#include "errorlog.h"
#include "freshprocess.h"
#include "qnlib.h"

namespace {

using qnvec::DVec2;
using detest::RecordBuilder;
using detest::RecordingListener;

RDEntity vertex(int object, int part) { return {object, part, VertexPart}; }
RDEntity edge(int object, int part) { return {object, part, EdgePart}; }

// Gives write access past the facade: a mark set this way reaches neither the listeners nor the
// selection state. The entity must exist, as the pointer is not checked.
DEEntity& mutableEntity(const DrawEditManager& m, const RDEntity& r) {
    return const_cast<DEEntity&>(*m.getEntity(r));
}

using detest::cgRecordBytes;
using detest::readRecord;

using detest::PlainCGRecord;

template <class F>
F stubEntry(const char* name) {
    return reinterpret_cast<F>(qnbase::QnLib(CGH_STUB_PATH, true).getSymbolAddress(name));
}

TEST(DrawEditManager, NewManagerIsEmptyAndIdle) {
    DrawEditManager m;
    EXPECT_EQ(m.getRevision(), 0);
    EXPECT_EQ(m.getSketchStatus(), 0);
    EXPECT_FALSE(m.isSelectionFilterSingle());
    EXPECT_FALSE(m.supportsConstraints());
    EXPECT_EQ(m.getNumExistingObjects(), 0);
    // Without an active operation there is no one to take the event, so it is reported as not
    // handled.
    EXPECT_FALSE(m.handleEntityEvent(DEEntityEvent()));
    EXPECT_TRUE(m.allowSnapping());
    // Called without an argument, getChanges delivers a record even for an unchanged sketch; with
    // false it returns null in that case.
    auto changes = m.getChanges();
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->getDataType(), qnutil::DrawEditManagerUpdateData::FreeData);
    EXPECT_FALSE(m.getChanges(false));
    EXPECT_EQ(computeBoundingBox(m, 0).isValid(), false);
    m.setSketchStatus(SketchStatus(2));
    EXPECT_EQ(m.getSketchStatus(), 2);
}

TEST(DrawEditManager, ClientSessionOverFreeClearAndSelectionRecords) {
    DrawEditManager m;
    auto map = std::make_shared<detest::FixedScaleMap>(3.0f);
    m.setPlaneScreenMap(map);
    auto l = std::make_shared<RecordingListener>();
    m.addChangeListener(l);

    m.applyChanges(*detest::twoPolylines(1));
    // The listener counts calls by kind. In this test kind 4 follows a free or clear record, kind
    // 3 a marking and kind 2 an edit of the geometry.
    EXPECT_EQ(l->count(4), 1);
    EXPECT_EQ(m.getNumExistingObjects(), 2);
    EXPECT_EQ(m.getRevision(), 1);

    // Drag a vertex and take the record of the edit before the finish.
    m.dragDrawVertexStart(1, 0);
    // The edit stays open until dragFinish, and the record requested in between must already
    // contain it.
    m.drag({0.5, 0.5});
    auto edit = std::dynamic_pointer_cast<FreeDEMUpdateData>(m.getChanges());
    // The cast gives null for a record of another type, and the next line would dereference it.
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->getFreeDrawEditFeatureByteData().count(10), 1u);
    m.dragFinish();
    // Move both objects.
    m.moveStart({{1, {0, 1}, {}}, {3, {}, {}}}, 3, 1, 0, {5.5, 5});
    m.move({6, 6});
    // Both objects take part in the move, yet the record has one entry, because its entries are
    // keyed by feature and not by object.
    EXPECT_EQ(std::dynamic_pointer_cast<FreeDEMUpdateData>(m.getChanges())->getFreeDrawEditFeatureByteData().size(),
              1u);
    m.moveFinish();
    // A lower bound only: the calls that step or finish the drag and the move are four, and
    // further notifications would do no harm.
    EXPECT_GE(l->count(2), 4);

    // A selection difference from the server.
    m.applyChanges(detest::selectionDiff(2, 1, 1, 0, {0, 2}));
    EXPECT_TRUE(m.getEntity(vertex(1, 0))->isSelected());
    EXPECT_TRUE(m.getEntity(vertex(1, 2))->isSelected());
    // One marking call for each of the two vertices. The count of kind 4 is still 1 at this point,
    // so a selection difference does not announce new geometry, although it does raise the
    // revision.
    EXPECT_EQ(l->count(3), 2);
    EXPECT_EQ(m.getRevision(), 2);

    // A clear record: an empty free-drawing sketch, same map and listeners.
    m.applyChanges(qnutil::ClearDEMUpdateData());
    EXPECT_EQ(l->count(4), 2);
    EXPECT_EQ(m.getNumExistingObjects(), 0);
    // Comparing addresses shows that the map object itself is kept, not one with the same factor.
    EXPECT_EQ(&m.getPlaneScreenMap(), map.get());
    m.applyChanges(*detest::twoPolylines(3));
    EXPECT_EQ(l->count(4), 3);
    // The reloaded vertex has the same ids as the one selected earlier. It must come up
    // unselected, since the clear record dropped the old selection.
    EXPECT_FALSE(m.getEntity(vertex(1, 0))->isSelected());
}

// A listener is called once per registration, so the one added twice gets each notification twice.
TEST(DrawEditManager, ListenersByRegistration) {
    DrawEditManager m;
    auto twice = std::make_shared<RecordingListener>();
    // Built with 0, this listener still counts records (kind 4) but no markings (kind 3).
    auto blind = std::make_shared<RecordingListener>(0);
    m.addChangeListener(twice);
    m.addChangeListener(blind);
    m.addChangeListener(twice);
    m.applyChanges(*detest::twoPolylines(1));
    m.markEntity(vertex(1, 0), Hovered, true, true);
    EXPECT_EQ(twice->count(4), 2);
    EXPECT_EQ(twice->count(3), 2);
    EXPECT_EQ(blind->count(4), 1);
    EXPECT_EQ(blind->count(3), 0);
    // A single removal drops both registrations: the counts of this listener stay at 2 through the
    // marking and the clear record that follow.
    m.removeChangeListener(twice);
    m.markEntity(vertex(1, 0), Hovered, false, true);
    EXPECT_EQ(twice->count(3), 2);
    m.applyChanges(qnutil::ClearDEMUpdateData());
    EXPECT_EQ(blind->count(4), 2);
    EXPECT_EQ(twice->count(4), 2);
}

TEST(DrawEditManager, MarkingUpdatesEntitiesSelectionStateAndListeners) {
    DrawEditManager m;
    m.applyChanges(*detest::twoPolylines(1));
    auto l = std::make_shared<RecordingListener>();
    m.addChangeListener(l);
    // The marking overload with a point instead of a flag; it has to notify the listener just like
    // the other one.
    m.markEntity(vertex(1, 0), Selected, true, DVec2(0.1, 0.0));
    m.markEntity(edge(1, 1), Selected, true, true);
    EXPECT_EQ(l->count(3), 2);
    EXPECT_EQ(l->calls[0].marking, Selected);
    // Under the single-selection filter each selected entity is deselected first, with its own
    // notification; reselecting a selected entity keeps its mark.
    m.setSelectionFilter(1);
    EXPECT_TRUE(m.isSelectionFilterSingle());
    // Starts the count afresh, so the next number covers only the reselection under the new
    // filter.
    l->calls.clear();
    m.markEntity(edge(1, 1), Selected, true, true);
    // Three calls for one request: the vertex is deselected, the edge is deselected, and then the
    // edge is selected again.
    EXPECT_EQ(l->count(3), 3);
    EXPECT_FALSE(m.getEntity(vertex(1, 0))->isSelected());
    EXPECT_TRUE(m.getEntity(edge(1, 1))->isSelected());
    // A missing entity is notified as null and still enters the selection state.
    l->calls.clear();
    m.setSelectionFilter(0);
    m.markEntity(vertex(7, 0), Selected, true, true);
    // The size must be certain before the first element is read on the next line.
    ASSERT_EQ(l->calls.size(), 1u);
    EXPECT_EQ(l->calls[0].entity, nullptr);
    m.clearSelectionState(vertex(7, 0));
    auto [first, last] = m.getSelectionDiffData();
    EXPECT_EQ(last - first, 3);  // vertex 7/0 selected, edge 1/1 selected, vertex 1/0 deselected
    // Without an operation no sibling is marked.
    m.markSiblings(*m.getEntity(vertex(1, 0)), Hovered, true);
    EXPECT_FALSE(m.getEntity(vertex(1, 1))->isHovered());
}

// Each row sets a filter word and asks about one entity. The sketch has vertices with one, two and
// three edges, straight edges and an arc, so the conditions can be told apart.
TEST(DrawEditManager, SelectionFilter) {
    DrawEditManager m;
    qnutil::FreeDrawEditGenericRep arc = detest::polylineRep({{1, 0}, {0, 1}});
    // Turns the straight edge of the polyline into an arc with the same two end vertices.
    arc.edges[0].kind = 1;
    arc.edges[0].radius = 1;
    arc.edges[0].counterClockwise = true;
    // Object 1: a path of three edges (vertices 1 and 2 have two edges); object 3 a star of
    // three edges around vertex 0; object 5 an arc.
    m.applyChanges(*RecordBuilder()
                        .addGeneric(1, {{1, detest::polylineRep({{0, 0}, {1, 0}, {1, 1}, {0, 1}})}})
                        .addGeneric(2, {{3, [] {
                                             // The polyline edges 0-1, 1-2 and 2-3 are rewired to
                                             // 0-1, 0-2 and 0-3, which gives vertex 0 three edges.
                                             auto r = detest::polylineRep({{0, 0}, {1, 0}, {0, 0}, {0, 1}});
                                             r.edges[1].startVertex = 0;
                                             r.edges[1].endVertex = 2;
                                             r.edges[2].startVertex = 0;
                                             r.edges[2].endVertex = 3;
                                             return r;
                                         }()}})
                        .addGeneric(3, {{5, arc}})
                        .build(1));
    // This vertex has two edges like vertex 1, so its refusal under word 8 can come only from the
    // auxiliary style.
    mutableEntity(m, vertex(1, 2)).markStyle(Auxiliary, true);
    struct Case {
        int word;
        RDEntity e;
        bool allowed;
    };
    // Word 0 lets everything here pass. Word 2 accepts the straight edge and refuses the arc, word
    // 4 does the reverse, and word 6, which holds both bits, acts like 2. Word 8 accepts a vertex
    // with exactly two edges: 1/1 passes, while 1/0 with one and 3/0 with three do not.
    const std::vector<Case> cases = {
        {0, vertex(1, 0), true},   {0, edge(5, 0), true},     {2, edge(1, 0), true},    {2, edge(5, 0), false},
        {4, edge(1, 0), false},    {4, edge(5, 0), true},     {6, edge(1, 0), true},    {6, edge(5, 0), false},
        {8, vertex(1, 1), true},   {8, vertex(1, 0), false},  {8, vertex(3, 0), false}, {8, vertex(1, 2), false},
        {8, edge(1, 0), false},    {8, {1, -1, CurveObject}, false}, {16, edge(5, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.word << " " << c.e.objectId << "/" << c.e.partId << "/" << c.e.type);
        m.setSelectionFilter(c.word);
        EXPECT_EQ(m.isAllowedBySelectionFilter(*m.getEntity(c.e)), c.allowed);
    }
}

TEST(DrawEditManager, EntityLookupByTypeAndId) {
    DrawEditManager m;
    m.applyChanges(*detest::twoPolylines(1));
    struct Case {
        RDEntity r;
        bool found;
    };
    // Object 1 has three vertices and two edges, so index 2 is the last valid vertex and index 1
    // the last valid edge. Negative, too large and unused ids must give null instead of reading
    // outside the containers.
    const std::vector<Case> cases = {
        {{1, -1, CurveObject}, true},  {{3, -1, PointObject}, true}, {{5, -1, CurveObject}, false},
        {{-1, -1, CurveObject}, false}, {{2, -1, CurveObject}, false},
        {vertex(1, 0), true},          {vertex(1, 2), true},          {vertex(1, 3), false},
        {vertex(1, -1), false},        {vertex(-3, 0), false},        {vertex(99, 0), false},
        {edge(1, 1), true},            {edge(1, 2), false},           {edge(3, -1), false},
        {{1, -1, CgSymbolObject}, false}, {{1, 0, ArrowPart}, false}, {{1, 0, ConstraintPart}, false},
        {{1, 0, None}, false},         {{1, 0, static_cast<DEEntityType>(3)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.objectId << "/" << c.r.partId << "/" << c.r.type);
        const DEEntity* e = m.getEntity(c.r);
        EXPECT_EQ(e != nullptr, c.found);
        // Only a sketch part has to name itself by the same reference. The rows with whole objects
        // check presence alone.
        if (e != nullptr && (c.r.type & DESketchPartTypes) != 0) {
            EXPECT_EQ(e->getRDEntity(), c.r);
        }
    }
    // The fields are kind, object, part and coordinate. Kind 0 stands for a vertex and 1 for an
    // edge, as the conversions below show, and -1 selects nothing.
    DrawEditManager::EntitySelection s{1, 1, 0, {}};
    EXPECT_EQ(m.getEntity(s), m.getEntity(edge(1, 0)));
    s.kind = -1;
    EXPECT_EQ(m.getEntity(s), nullptr);
    // The pick brings an empty coordinate, and the conversion supplies one on the edge: x becomes
    // 5.5.
    const auto pick = m.convertRendererPickDataToDrawEditManagerData({edge(3, 0), {}});
    EXPECT_EQ(pick.kind, 1);
    EXPECT_DOUBLE_EQ(pick.coord.x, 5.5);
    EXPECT_EQ(m.convertDrawEditManagerDataToRendererPickData({0, 3, 1, {}}), vertex(3, 1));
}

TEST(DrawEditManager, BoundingBoxByTypesAndMarkings) {
    DrawEditManager m;
    m.applyChanges(*detest::twoPolylines(1));
    // An empty type mask selects nothing, which gives an invalid box and not one at the origin.
    EXPECT_FALSE(computeBoundingBox(m, 0).isValid());
    // Whole objects are measured in sketch coordinates, so this works before a screen map is set.
    const DEBoundingBox all = computeBoundingBox(m, DEObjectTypes);
    EXPECT_DOUBLE_EQ(all.getMinX(), 0);
    EXPECT_DOUBLE_EQ(all.getMaxX(), 6);
    EXPECT_DOUBLE_EQ(all.getMaxY(), 5);
    // Parts need the screen map.
    EXPECT_EQ(catchException([&] { computeBoundingBox(m, VertexPart); }).getMessage(0), "Tavrel_assertion_failure");
    m.setPlaneScreenMap(std::make_shared<detest::FixedScaleMap>(1.0f));
    // Marks a single vertex directly on the entity, so only this one can pass the marking filter
    // below.
    mutableEntity(m, vertex(3, 1)).markStyle(Highlighted, true);
    const DEBoundingBox marked = computeBoundingBox(m, VertexPart, Highlighted);
    EXPECT_TRUE(marked.isValid());
    // Minimum and maximum are both 6, so the box has shrunk to the one highlighted vertex.
    EXPECT_DOUBLE_EQ(marked.getMinX(), 6);
    EXPECT_DOUBLE_EQ(marked.getMaxX(), 6);
    // Type and marking must both match: edges exist and something is highlighted, but no edge is.
    EXPECT_FALSE(computeBoundingBox(m, EdgePart, Highlighted).isValid());
    EXPECT_DOUBLE_EQ(computeBoundingBox(m, EdgePart).getMaxX(), 6);
}

// Goes through the calls that need an active operation while none is active. They either throw or
// do nothing, and the advisor must not hear of them.
TEST(DrawEditManager, OperationProtocolFailures) {
    DrawEditManager m;
    detest::RecordingAdvisor advisor;
    DEOperationInput input;
    input.advisor = &advisor;
    // The cast makes a mode value that no operation belongs to. The refusal happens before
    // anything is installed, so the manager stays idle for the calls that follow.
    qnbase::Exception e = catchException([&] { m.activateOperation(static_cast<DEOperationMode>(4), input); });
    EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
    EXPECT_EQ(e.getDetail(0), "Unknown DEOperation to activate.");
    EXPECT_EQ(e.getFile(0), "draweditmanager");
    EXPECT_FALSE(m.handleEntityEvent(DEEntityEvent()));
    m.deactivateOperation(InteractiveEdit);
    m.reactivateCurrentOperation(true);
    m.boxSelect(DEMouseState(), {}, {}, true);
    // These four actions are known and simply have no operation to run in. The others in the list
    // below are refused by an exception even though nothing is active.
    for (int action : {2, 3, 6, 7}) m.runSketchAction(static_cast<DEDrawSketchAction>(action), 0);
    for (int action : {0, 1, 4, 5, 8}) {
        SCOPED_TRACE(action);
        e = catchException([&] { m.runSketchAction(static_cast<DEDrawSketchAction>(action), 0); });
        EXPECT_EQ(e.getMessage(0), "Unknown DEDrawSketchAction ID");
        EXPECT_EQ(e.getFile(0), "draweditmanager");
    }
    // The advisor records each call it gets, so an empty list shows that neither the refused nor
    // the ignored requests reached it.
    EXPECT_TRUE(advisor.calls.empty());
}

TEST(DrawEditManager, NameTablesAndLogModule) {
    EXPECT_EQ(entityTypeNames.size(), 12u);
    EXPECT_EQ(entityTypeNames.at(ConstraintPart), "ConstraintPart");
    EXPECT_EQ(entityEventTypeNames.size(), 9u);
    EXPECT_EQ(entityEventTypeNames.at(DEEntityEventType::KeyModifierMask), "KeyModifierMask");
    const int id = qndrawedit::ErrorLoggerId();
    EXPECT_GE(id, 0);
    // The id is stable over repeated calls, and registering the same module name again below
    // returns it as well instead of adding a second module.
    EXPECT_EQ(qndrawedit::ErrorLoggerId(), id);
    const char* none[] = {""};
    EXPECT_EQ(qnutil::ErrorLog::getInstance().registerModule("drawedit", none), id);
}

TEST(DrawEditManager, ConstraintRecordWithoutFactoryFails) {
    // The registered library and its factories belong to the whole process, as the static
    // functions show. A library loaded by another test would supply a factory and hide this
    // failure, hence a process of its own.
    IN_FRESH_PROCESS({
        DrawEditManager m;
        m.applyChanges(*detest::twoPolylines(1));
        m.markEntity(vertex(1, 0), Selected, true, true);
        const qnbase::Exception e = catchException([&] { m.applyChanges(PlainCGRecord()); });
        EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
        EXPECT_EQ(e.getDetail(0), "missing CG factory");
        // The selection was cleared from the server side; the old implementation stays.
        EXPECT_FALSE(m.getEntity(vertex(1, 0))->isSelected());
        EXPECT_EQ(m.getNumExistingObjects(), 2);
        DrawEditManager::registerCGHLibrary("");
        DrawEditManager::loadRegisteredCGHLibrary();
        EXPECT_EQ(catchException([&] { m.applyChanges(PlainCGRecord()); }).getDetail(0), "missing CG factory");
    });
}

TEST(DrawEditManager, LoaderInitialisesTheLibraryOnce) {
    IN_FRESH_PROCESS({
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        DrawEditManager::loadRegisteredCGHLibrary();
        DrawEditManager::loadRegisteredCGHLibrary();
        EXPECT_EQ(stubEntry<int (*)()>("tvcghstubInitCalls")(), 1);
        // Reading a constraint-geometry record goes through the same loader.
        auto record = readRecord(cgRecordBytes(2, FreeDEMUpdateData(0), {401, 409}));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->getNumConstraintsToCreate(), 2);
        EXPECT_EQ(record->getConstraintType(1), 409);
        EXPECT_EQ(stubEntry<int (*)()>("tvcghstubInitCalls")(), 1);
    });
}

// A path with a directory part must be absolute, and a refused load must not be remembered as
// done: in the end the valid path is registered in the same process and its init function runs
// once.
TEST(DrawEditManager, LoaderRefusesRelativePathsAndRetriesFailedLoads) {
    IN_FRESH_PROCESS({
        for (const char* name : {"sub/libtvcghstub.so", "./libtvcghstub.so", "../tvcghstub"}) {
            SCOPED_TRACE(name);
            DrawEditManager::registerCGHLibrary(name);
            // The registration itself accepts the name; the refusal comes when the library is
            // loaded.
            const qnbase::Exception e = catchException([] { DrawEditManager::loadRegisteredCGHLibrary(); });
            EXPECT_EQ(e.getMessage(0), "File_not_found");
            EXPECT_EQ(e.getFile(0), "draweditmanager");
        }
        // A bare name is looked up beside libtvutil.so, where the stand-in is not.
        DrawEditManager::registerCGHLibrary("tvcghstub");
        EXPECT_EQ(catchException([] { DrawEditManager::loadRegisteredCGHLibrary(); }).getMessage(0), "File_not_found");
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        DrawEditManager::loadRegisteredCGHLibrary();
        EXPECT_EQ(stubEntry<int (*)()>("tvcghstubInitCalls")(), 1);
    });
}

// The file loads but lacks the init function. Only the first attempt reports that. Afterwards the
// library counts as loaded, so the next call returns silently and the absent factory shows only
// when a record needs it.
TEST(DrawEditManager, LibraryWithoutInitLeavesNoFactory) {
    IN_FRESH_PROCESS({
        DrawEditManager::registerCGHLibrary(CGH_NOINIT_PATH);
        EXPECT_EQ(catchException([] { DrawEditManager::loadRegisteredCGHLibrary(); }).getMessage(0),
                  "Symbol_not_found");
        DrawEditManager::loadRegisteredCGHLibrary();  // already loaded: nothing more
        DrawEditManager m;
        EXPECT_EQ(catchException([&] { m.applyChanges(PlainCGRecord()); }).getDetail(0), "missing CG factory");
    });
}

// Which of the two paths of raceFirstLoads runs first; neither: both are released together.
enum class FirstPath { neither, facade, reader };

// The first load of the constraint-geometry library, through the facade on one thread and
// through a record read on another. Ends the process through _exit, whose status a thread
// sanitizer report makes non-zero; a deadlock ends it by the alarm.
void raceFirstLoads(FirstPath first) {
    alarm(30);
    DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
    // The record is prepared before the threads start, so the reader thread does nothing but the
    // read whose load is to be raced.
    const SerialByteVector bytes = cgRecordBytes(2, FreeDEMUpdateData(0), {401});
    // Holds both threads until each has been created and has arrived, so that neither path gets a
    // head start from thread creation.
    std::barrier start(2);
    // Counts 1 only when an order is asked for. With neither it starts at 0 and nobody waits on
    // it.
    std::latch firstDone(first == FirstPath::neither ? 0 : 1);
    const auto run = [&](FirstPath self, const std::function<void()>& path) {
        start.arrive_and_wait();
        // The thread that is not first waits here until the other path has finished, not merely
        // begun.
        if (first != FirstPath::neither && first != self) firstDone.wait();
        path();
        // This line must be reached, or the other thread would wait until the alarm. Both paths
        // therefore wrap their call in EXPECT_NO_THROW, which also keeps an exception from leaving
        // the thread function and ending the process.
        if (first == self) firstDone.count_down();
    };
    std::thread facade(run, FirstPath::facade, [] {
        EXPECT_NO_THROW(DrawEditManager::loadRegisteredCGHLibrary());
    });
    std::thread reader(run, FirstPath::reader, [&] {
        std::shared_ptr<qnutil::DrawEditManagerUpdateData> record;
        EXPECT_NO_THROW(record = readRecord(bytes));
        // The pointer is tested first, because a failed read leaves it null.
        EXPECT_TRUE(record && record->getConstraintType(0) == 401);
    });
    // Both threads have to be finished before the init counter and the collected failures are
    // read.
    facade.join();
    reader.join();
    EXPECT_EQ(stubEntry<int (*)()>("tvcghstubInitCalls")(), 1);
    // Expectations that fail in this process are unknown to the one that started it, so they are
    // turned into the exit status.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

// The library loads once per process: every round is a process of its own. The rounds in a
// fixed order let a lock-order detector see both orders completed.
TEST(CGHLoaderLockOrder, FacadeLoadAndRecordReadOnTwoThreadsLoadOnceWithoutDeadlock) {
    const FirstPath orders[] = {FirstPath::facade, FirstPath::reader, FirstPath::neither};
    // Sixty rounds give twenty of each order, and the loop stops at the first round that fails.
    for (int round = 0; round < 60 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        // Rounds 0, 3, 6 and so on start with the facade, 1, 4, 7 with the reader, and 2, 5, 8
        // release both together.
        const FirstPath first = orders[round % 3];
        IN_FRESH_PROCESS(raceFirstLoads(first));
    }
}

// After the release the library is still loaded, so the loader does not run its init function
// again. Applying a record and reading one both find the factories gone and must say so instead of
// using them.
TEST(DrawEditManager, ReleasedFactoriesAreExpired) {
    IN_FRESH_PROCESS({
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        DrawEditManager::loadRegisteredCGHLibrary();
        stubEntry<void (*)()>("tvcghstubReleaseFactories")();
        DrawEditManager m;
        EXPECT_EQ(catchException([&] { m.applyChanges(PlainCGRecord()); }).getDetail(0), "missing CG factory");
        EXPECT_EQ(catchException([] { readRecord(cgRecordBytes(2, FreeDEMUpdateData(0), {})); }).getDetail(0),
                  "missing CG factory");
    });
}

// The manager goes from a free record to a constraint record and back, with revisions 1, 2 and 3.
// Neither kind is compatible with the other, so each step exchanges the content, while the screen
// map and the listener stay in place.
TEST(DrawEditManager, ConstraintRecordSwitchesToTheStandInAndFreeRecordBack) {
    IN_FRESH_PROCESS({
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        DrawEditManager m;
        auto map = std::make_shared<detest::FixedScaleMap>(1.0f);
        m.setPlaneScreenMap(map);
        auto l = std::make_shared<RecordingListener>();
        m.addChangeListener(l);
        m.applyChanges(*detest::twoPolylines(1));
        const auto content = RecordBuilder().addGeneric(20, {{9, detest::polylineRep({{0, 0}, {2, 0}})}}).build(0);
        auto cg = readRecord(cgRecordBytes(2, *content, {407}));
        ASSERT_TRUE(cg);
        EXPECT_FALSE(m.isCompatible(*cg));
        m.applyChanges(*cg);
        EXPECT_TRUE(m.supportsConstraints());
        EXPECT_EQ(m.getRevision(), 2);
        EXPECT_TRUE(m.objectExists(9));
        EXPECT_FALSE(m.objectExists(1));
        EXPECT_EQ(l->count(4), 2);
        EXPECT_EQ(&m.getPlaneScreenMap(), map.get());
        EXPECT_FALSE(m.isCompatible(*detest::twoPolylines(3)));
        m.applyChanges(*detest::twoPolylines(3));
        EXPECT_FALSE(m.supportsConstraints());
        EXPECT_TRUE(m.objectExists(1));
        EXPECT_EQ(l->count(4), 3);
        EXPECT_EQ(stubEntry<int (*)()>("tvcghstubInitCalls")(), 1);
    });
}

// Loads one sketch with symbols of each kind and checks lookup, associated marking, sibling
// marking and boxes in turn. The order matters: marks set in one block are removed or taken into
// account by the next.
void symbolsThroughTheStandIn() {
    DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
    DrawEditManager m;
    auto map = std::make_shared<detest::FixedScaleMap>(2.0f);
    m.setPlaneScreenMap(map);
    m.applyChanges(
        *readRecord(cgRecordBytes(2, *detest::symbolGeometry(), {}, std::nullopt, detest::symbolsOfEveryKind())));
    struct Case {
        RDEntity r;
        bool found;
    };
    // A part is found only when symbol, index and type fit together. Symbol 3 has an arrow, leader
    // lines and a label at 0, 1 and 2, so index 3 fails. Symbol 6 exists, yet it has no arrow at
    // 0.
    const Case cases[] = {
        {{3, -1, CgSymbolObject}, true},   {{6, -1, CgSymbolObject}, true},  {{9, -1, CgSymbolObject}, false},
        {{-1, -1, CgSymbolObject}, false}, {{3, 0, ArrowPart}, true},        {{3, 1, LeaderLinesPart}, true},
        {{3, 2, TextLabelPart}, true},     {{3, 3, TextLabelPart}, false},   {{3, -1, ArrowPart}, false},
        {{8, 0, CircularArrowPart}, true}, {{1, 0, ConstraintPart}, true},   {{1, 1, ConstraintPart}, false},
        {{4, 5, TextLabelPart}, true},     {{4, 6, ArrowPart}, false},       {{6, 0, ArrowPart}, false},
        {{9, 0, ArrowPart}, false},        {{-2, 0, ConstraintPart}, false}, {{3, 0, None}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.objectId << "/" << c.r.partId << "/" << c.r.type);
        const DEEntity* e = m.getEntity(c.r);
        // A fatal check: with a wrong lookup here, the dereferences in the rest of the function
        // would not be valid.
        ASSERT_EQ(e != nullptr, c.found);
        if (e != nullptr) {
            EXPECT_EQ(e->getRDEntity(), c.r);
        }
    }
    // The general lookup and the direct one by id must return the same object, not two equal ones.
    EXPECT_EQ(m.getEntity(RDEntity{3, -1, CgSymbolObject}), &m.getSymbolDataFromId(3));

    // A symbol part marks the geometry its symbol refers to; the empty place is skipped.
    m.markEntity(RDEntity{3, 0, ArrowPart}, Selected, true, true);
    // Marking is a set of bits, so the test masks out the one of interest and leaves the others
    // alone.
    EXPECT_TRUE((m.getEntity(edge(5, 0))->getMarking() & AssocSelected) != 0);
    EXPECT_EQ(m.getEntity(edge(5, 1))->getMarking() & AssocSelected, 0);
    m.markAssociatedGeomEntities(*m.getEntity(RDEntity{1, 0, ConstraintPart}), AssocHovered, true);
    EXPECT_TRUE((m.getEntity(vertex(5, 1))->getMarking() & AssocHovered) != 0);
    // An edge is no symbol part and has no associated geometry, so the call must leave its
    // neighbourhood unmarked.
    m.markAssociatedGeomEntities(*m.getEntity(edge(5, 1)), AssocHovered, true);
    EXPECT_EQ(m.getEntity(vertex(5, 2))->getMarking() & AssocHovered, 0);
    // Removing the selection has to take the associated mark away again, or the edge would stay
    // marked with nothing selected.
    m.markEntity(RDEntity{3, 0, ArrowPart}, Selected, false, true);
    EXPECT_EQ(m.getEntity(edge(5, 0))->getMarking() & AssocSelected, 0);

    // Siblings of a symbol part: the symbol's other parts that the operation lets be marked.
    detest::RecordingAdvisor advisor;
    advisor.selectableTypes = DEPartTypes & ~TextLabelPart;
    DEOperationInput input;
    input.advisor = &advisor;
    m.activateOperation(InteractiveEdit, input);
    m.markSiblings(*m.getEntity(RDEntity{3, 0, ArrowPart}), SiblingHovered, true);
    EXPECT_NE(m.getEntity(RDEntity{3, 1, LeaderLinesPart})->getMarking() & SiblingHovered, 0);
    EXPECT_EQ(m.getEntity(RDEntity{3, 2, TextLabelPart})->getMarking() & SiblingHovered, 0);
    // The part the call starts from is not its own sibling, and parts of another symbol, as in the
    // next line, are not reached.
    EXPECT_EQ(m.getEntity(RDEntity{3, 0, ArrowPart})->getMarking() & SiblingHovered, 0);
    EXPECT_EQ(m.getEntity(RDEntity{4, 1, LeaderLinesPart})->getMarking() & SiblingHovered, 0);
    m.deactivateOperation(InteractiveEdit);

    // Boxes: the symbols' stored boxes, and their parts', merged with the objects'.
    DEBoundingBox symbols;
    DEBoundingBox parts;
    // Builds the expected boxes from the symbols themselves, so that the function under test is
    // compared with an independent sum.
    for (int id : m.getSymbolIds()) {
        const DESymbolData& s = m.getSymbolDataFromId(id);
        symbols.merge(s.getBoundingBox());
        parts.merge(s.getMarkedBoundingBox(*map, 0, 0));
    }
    // Exact equality is fair here, since merging only picks minima and maxima of the same numbers.
    // The validity check guards against two empty boxes passing as equal.
    auto expectSame = [](const DEBoundingBox& a, const DEBoundingBox& b) {
        ASSERT_TRUE(a.isValid());
        EXPECT_EQ(a.getMinX(), b.getMinX());
        EXPECT_EQ(a.getMaxX(), b.getMaxX());
        EXPECT_EQ(a.getMinY(), b.getMinY());
        EXPECT_EQ(a.getMaxY(), b.getMaxY());
    };
    expectSame(computeBoundingBox(m, CgSymbolObject), symbols);
    expectSame(computeBoundingBox(m, DESymbolPartTypes), parts);
    m.markEntity(RDEntity{8, 0, CircularArrowPart}, Highlighted, true, false);
    // The circular arrow of symbol 8 is the only highlighted part, so the filtered box must equal
    // the box of that part alone.
    expectSame(computeBoundingBox(m, DESymbolPartTypes, Highlighted),
               static_cast<const DEPart*>(m.getEntity(RDEntity{8, 0, CircularArrowPart}))->calcBoundingBox(*map));
    // The highlighted part is of another type, so the plain arrows contribute nothing.
    EXPECT_FALSE(computeBoundingBox(m, ArrowPart, Highlighted).isValid());
}

TEST(DrawEditManager, SymbolsThroughTheStandIn) { IN_FRESH_PROCESS(symbolsThroughTheStandIn()); }

TEST(DrawEditManager, EmptySymbolPartEntriesAreSkipped) {
    // The host gives direct access to the implementation, so a symbol with a gap in its part list
    // can be added without a record.
    detest::SymbolHost host;
    host.facade.setPlaneScreenMap(std::make_shared<detest::FixedScaleMap>(1.0f));
    auto symbol = std::make_shared<detest::TestSymbol>(DESymbolDataUtil::Distance, 4);
    symbol->addPart(std::make_shared<detest::TestSymbolPart>(0, ArrowPart, *symbol));
    // Puts a null entry at index 1, inside the valid range, so a check of the index alone would
    // not be enough.
    symbol->addPart(nullptr);
    host.impl->addSymbol(symbol);
    EXPECT_NE(host.facade.getEntity(RDEntity{4, 0, ArrowPart}), nullptr);
    // The index is in range, but the entry is empty and the lookup gives null instead of
    // dereferencing it.
    EXPECT_EQ(host.facade.getEntity(RDEntity{4, 1, ArrowPart}), nullptr);
    const DEBoundingBox box = computeBoundingBox(host.facade, DEPartTypes);
    EXPECT_TRUE(box.isValid());
    EXPECT_EQ(box.getMaxX(), 1);
    // This part stands behind the gap at index 2. It receives the sibling mark only if the loop
    // skips the empty entry and goes on.
    symbol->addPart(std::make_shared<detest::TestSymbolPart>(2, TextLabelPart, *symbol));
    detest::RecordingAdvisor advisor;
    DEOperationInput input;
    input.advisor = &advisor;
    host.facade.activateOperation(InteractiveEdit, input);
    host.facade.markSiblings(symbol->getPart(0), SiblingHovered, true);
    EXPECT_EQ(symbol->getPart(0).getMarking() & SiblingHovered, 0);
    EXPECT_NE(symbol->getPart(2).getMarking() & SiblingHovered, 0);
    host.facade.deactivateOperation(InteractiveEdit);
}

}  // namespace

namespace {

// Reads a whole file.
std::string fileText(const std::string& path) {
    // A file that cannot be opened gives an empty string, so the searches in the log text below
    // fail instead of passing by accident.
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

// Walks one scene through replacing, refusing, restarting and ending an operation. Each step
// depends on the operation left active by the one before it.
TEST(DrawEditManager, ActivationProtocol) {
    using Calls = std::vector<std::string>;
    detest::OperationScene s({detest::lineSegmentBlock({0, 0}, {4, 0})}, InteractiveEdit);
    DEOperationInput input;
    input.advisor = &s.advisor;
    // An armed press would be released by deactivate: a replacement does not deactivate.
    s.handle(DEEntityEventType::Pressed, vertex(1, 0), {0, 0});
    // Drops the calls made by the press, so that the comparison below sees only those of the
    // replacement.
    s.advisor.clear();
    s.manager.activateOperation(SelWidgetInput, input);
    // The cursor call is the only one: no release of the armed press appears, which a deactivation
    // would have caused.
    EXPECT_EQ(s.advisor.actions(), (Calls{"setCursor(2)"}));
    // Mode 4 is refused and the selection widget stays current: a press arms nothing.
    EXPECT_EQ(catchException([&] { s.manager.activateOperation(static_cast<DEOperationMode>(4), input); })
                  .getMessage(0),
              "Internal_geometry_error");
    s.advisor.clear();
    s.handle(DEEntityEventType::Pressed, vertex(1, 0), {0, 0});
    EXPECT_EQ(s.advisor.actions(), Calls{});
    // Deactivation and activation around a selection difference that asks for a restart only.
    SelectionDEMUpdateData d = detest::selectionDiff(1, 1, 1, 0, {0});
    s.manager.applyChanges(d);
    // This difference does not ask for a restart, so the active operation is left untouched.
    EXPECT_EQ(s.advisor.actions(), Calls{});
    d.restart = true;
    // The sequence moves on by one, as this is the second difference applied to the same sketch.
    d.sequence = 2;
    s.manager.applyChanges(d);
    // The restart activates the selection widget again, and that shows as the same cursor call as
    // its first activation.
    EXPECT_EQ(s.advisor.actions(), (Calls{"setCursor(2)"}));
    // markSiblings asks the operation's sibling filter: without edges in the mask only the
    // vertices are marked; without an operation nothing is.
    s.advisor.selectableTypes = VertexPart;
    s.manager.markSiblings(*s.manager.getEntity(vertex(1, 0)), Highlighted, true);
    s.manager.markSiblings(*s.manager.getEntity(vertex(1, 0)), SiblingHovered, true);
    // The highlight reaches the edge although the mask names vertices only, while the sibling mark
    // in the next line is held back. The filter thus depends on the kind of mark.
    EXPECT_NE(s.manager.getEntity(edge(1, 0))->getMarking() & Highlighted, 0);
    EXPECT_EQ(s.manager.getEntity(edge(1, 0))->getMarking() & SiblingHovered, 0);
    EXPECT_NE(s.manager.getEntity(vertex(1, 1))->getMarking() & SiblingHovered, 0);

    // A wrong mode is logged at level error of "drawedit" and still deactivates.
    char path[] = "/tmp/tvdrawedit-logXXXXXX";
    // mkstemp writes the unique name into the array, which is why it is not a const string. The
    // descriptor is closed at once because the log opens the file by its path.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    qnutil::ErrorLog& log = qnutil::ErrorLog::getInstance();
    ASSERT_TRUE(log.setTargetToFile(path));
    log.setReportLevel(qnutil::ErrorLog::error);
    log.activateAllModuleReporting();
    log.activateAllSubModuleReporting("drawedit");
    log.setActive(true);
    // The selection widget is the active operation here, so this names the wrong mode and is
    // logged. The first activation below then finds the manager idle, and the second one is logged
    // as a repeat.
    s.manager.deactivateOperation(InteractiveEdit);
    s.manager.activateOperation(InteractiveEdit, input);
    s.manager.activateOperation(InteractiveEdit, input);
    // The target is closed before the file is read, so that the messages are written out
    // completely.
    log.closeTarget();
    const std::string text = fileText(path);
    // The file is removed before the checks, so it does not stay behind when one of them fails.
    unlink(path);
    EXPECT_NE(text.find("Try to deactivate a wrong operation mode"), std::string::npos);
    EXPECT_NE(text.find("DEOperation has already been activated."), std::string::npos);
    s.manager.deactivateOperation(InteractiveEdit);
    // With no operation active there is no sibling filter to ask, so not even the neighbouring
    // vertex gets the mark.
    s.manager.markSiblings(*s.manager.getEntity(vertex(1, 0)), Fixed, true);
    EXPECT_EQ(s.manager.getEntity(vertex(1, 1))->getMarking() & Fixed, 0);
    EXPECT_FALSE(s.handle(DEEntityEventType::Pressed, vertex(1, 0), {0, 0}));
}

TEST(DrawEditManager, DragStepsReachTheImplementationOnlyWhileOneRuns) {
    DrawEditManager m;
    m.applyChanges(*detest::OperationScene::record({detest::lineSegmentBlock({0, 0}, {4, 0})}, 1));
    // Nothing runs: the steps and finishes do nothing.
    m.drag({1, 1});
    m.move({1, 1});
    // The wheel-like modification reports false when there is no drag to change, while the other
    // steps return silently.
    EXPECT_FALSE(m.dragModify(2));
    m.dragFinish();
    m.moveFinish();
    detest::expectPoint(m.getObject(1).getDrawVertex(0).getCoord(), {0, 0});
    // A start that fails starts nothing.
    EXPECT_EQ(catchException([&] { m.dragDrawVertexStart(1, 5); }).getMessage(0), "Tavrel_assertion_failure");
    m.drag({1, 1});
    detest::expectPoint(m.getObject(1).getDrawVertex(0).getCoord(), {0, 0});
    // A record in the middle of a drag ends it; the next drag works.
    m.dragDrawVertexStart(1, 0);
    m.drag({1, 1});
    detest::expectPoint(m.getObject(1).getDrawVertex(0).getCoord(), {1, 1});
    // The record brings the line back with its vertex at (0, 0) and ends the drag. The drag to (2,
    // 2) and the finish that follow must therefore have no effect.
    m.applyChanges(*detest::OperationScene::record({detest::lineSegmentBlock({0, 0}, {4, 0})}, 2));
    m.drag({2, 2});
    m.moveFinish();
    detest::expectPoint(m.getObject(1).getDrawVertex(0).getCoord(), {0, 0});
    // The object is grabbed at (2, 0) with only vertex 0 taking part. Moving to (2, 1) is a shift
    // of (0, 1), which carries that vertex from (0, 0) to (0, 1).
    m.moveStart({{1, {0}, {}}}, 1, 1, 0, {2, 0});
    m.move({2, 1});
    m.moveFinish();
    detest::expectPoint(m.getObject(1).getDrawVertex(0).getCoord(), {0, 1});
}
