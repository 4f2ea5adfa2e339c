// Tests of DEOperationInteractiveEdit as scripts of events against the recording client: drags,
// moves, status gating, clicks, requests, temporary snap symbols, and records in mid-drag.
#include "deoperationinteractiveedit.h"

#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "catchexception.h"
#include "drawedittestutil.h"

using qnvec::DVec2;
using namespace detest;
using Calls = std::vector<std::string>;
using Type = DEEntityEventType;

namespace {

// Two free line segments: object 1 from (0, 0) to (4, 0), object 3 from (10, 0) to (14, 0).
OperationScene::Blocks twoSegments() { return {lineSegmentBlock({0, 0}, {4, 0}), lineSegmentBlock({10, 0}, {14, 0})}; }

// The end points of the segment block that a record holds for a feature.
std::pair<DVec2, DVec2> segmentIn(const qnutil::DrawEditManagerUpdateData& record, int featureId) {
    // The cast to a reference throws if the record is of another type, and at() throws if it holds
    // no block for the feature, so a wrong record ends the test instead of yielding points at (0,
    // 0).
    const auto& bytes = dynamic_cast<const FreeDEMUpdateData&>(record).getFreeDrawEditFeatureByteData().at(featureId);
    ISerialBinaryByteStream is(bytes.data(), static_cast<int>(bytes.size()));
    // Each end point in the block is preceded by an integer, so the order is flag, x, y, flag, x,
    // y. The flag has to be read to reach the coordinates, although its value is dropped.
    int editable = 0;
    DVec2 a, b;
    is >> editable >> a.x >> a.y >> editable >> b.x >> b.y;
    return {a, b};
}

}  // namespace

TEST(DEOperationInteractiveEdit, VertexDragSnapsSendsAndBlocksTheNextDrag) {
    OperationScene s(twoSegments(), InteractiveEdit);
    // A press only arms the drag: it takes the mouse capture and sets cursor 10, but it returns
    // false. The interaction state stays 0 until a move leaves the press position.
    EXPECT_FALSE(s.handle(Type::Pressed, vertexRef(1, 1), {4, 0}));
    EXPECT_EQ(s.advisor.actions(), (Calls{"setMouseCapture(1)", "setCursor(10)"}));
    s.advisor.clear();
    // A move to the press position keeps the drag armed.
    EXPECT_FALSE(s.handle(Type::Moved, vertexRef(1, 1), {4, 0}));
    EXPECT_EQ(s.advisor.actions(), (Calls{"setCursor(10)"}));
    EXPECT_EQ(s.impl().getInteractionState(), 0);
    s.advisor.clear();
    // The first real move starts the drag, so snapping is switched on once, and the second
    // argument of snapPosition is 0 for this first snap. The pointer is still about 4 units from
    // the nearest vertex of object 3, so the vertex simply takes the pointer position.
    EXPECT_TRUE(s.handle(Type::Moved, {}, {6, 0.5}));
    EXPECT_EQ(s.advisor.actions(),
              (Calls{"setSnappingActive(1)", "snapPosition(1,0)", "requestRedraw(1)", "setCursor(10)"}));
    EXPECT_EQ(s.impl().getInteractionState(), 1);
    expectPoint(s.vertex(1, 1).getCoord(), {6, 0.5});
    s.advisor.clear();
    // The pointer is about 0.14 from the vertex at (10, 0), so the dragged vertex lands on that
    // vertex and not on (9.9, 0.1). Snapping is already on, and snapPosition now gets 1 because
    // the same drag continues.
    EXPECT_TRUE(s.handle(Type::Moved, {}, {9.9, 0.1}));
    EXPECT_EQ(s.advisor.actions(), (Calls{"snapPosition(1,1)", "requestRedraw(1)", "setCursor(10)"}));
    expectPoint(s.vertex(1, 1).getCoord(), {10, 0});
    // Snapped onto a vertex of another object: one coincidence symbol.
    EXPECT_EQ(s.symbolCalls(), (Calls{"createTempSymbol(407,0:1:1,0:3:0)", "computeSymbolProperties(1000,0)"}));
    s.advisor.clear();
    // The release gives back the capture and finishes snapping before it sends. The position sent
    // is the snapped (10, 0), even though the release event itself carries (9.9, 0.1). Sending
    // also sets the sketch status to 0, which holds back further drags until the client sets it
    // again.
    EXPECT_FALSE(s.handle(Type::Released, {}, {9.9, 0.1}));
    EXPECT_EQ(s.advisor.actions(), (Calls{"setMouseCapture(0)", "snappingFinished", "sendChanges", "requestRedraw(1)"}));
    ASSERT_EQ(s.advisor.sent.size(), 1u);
    ASSERT_TRUE(s.advisor.sent[0]);
    expectPoint(segmentIn(*s.advisor.sent[0], 1).second, {10, 0});
    EXPECT_EQ(s.manager.getSketchStatus(), 0);
    EXPECT_EQ(s.impl().getInteractionState(), 0);
    // The shown symbol stays and becomes pickable and draggable.
    EXPECT_EQ(s.manager.getSymbolDataFromId(1000).getMarking() & (NotPickable | NotDraggable), 0);

    // Status 0: the next press and move start nothing.
    s.advisor.clear();
    // With status 0 the press still takes the capture and the release still gives it back, but no
    // cursor is set and the move is refused, so vertex 0 stays at (0, 0).
    s.handle(Type::Pressed, vertexRef(1, 0), {0, 0});
    EXPECT_FALSE(s.handle(Type::Moved, {}, {1, 1}));
    s.handle(Type::Released, {}, {1, 1});
    EXPECT_EQ(s.advisor.actions(), (Calls{"setMouseCapture(1)", "setMouseCapture(0)"}));
    expectPoint(s.vertex(1, 0).getCoord(), {0, 0});
    // Status 1 again: it works.
    s.manager.setSketchStatus(SketchStatus(1));
    s.handle(Type::Pressed, vertexRef(1, 0), {0, 0});
    EXPECT_TRUE(s.handle(Type::Moved, {}, {1, 1}));
    expectPoint(s.vertex(1, 0).getCoord(), {1, 1});
}

TEST(DEOperationInteractiveEdit, StatusTwoRefusesADragOnce) {
    OperationScene s(twoSegments(), InteractiveEdit);
    s.manager.setSketchStatus(SketchStatus(2));
    // Status 2 is checked when the first move tries to start the drag: that move sends request
    // kind 5 and is refused. The second move in the same press must not ask again, so the call
    // list holds a single request.
    s.handle(Type::Pressed, vertexRef(1, 1), {4, 0});
    EXPECT_FALSE(s.handle(Type::Moved, {}, {5, 0}));
    EXPECT_FALSE(s.handle(Type::Moved, {}, {6, 0}));
    s.handle(Type::Released, {}, {6, 0});
    EXPECT_EQ(s.advisor.actions(), (Calls{"setMouseCapture(1)", "handleRequest(5)", "setMouseCapture(0)"}));
    EXPECT_EQ(s.impl().getInteractionState(), 0);
    expectPoint(s.vertex(1, 1).getCoord(), {4, 0});
}

TEST(DEOperationInteractiveEdit, EdgeDragAndSymbolPartDrag) {
    OperationScene s(twoSegments(), InteractiveEdit);
    s.impl().addSymbol(7, 2);
    // An edge drag does not snap: neither setSnappingActive nor snapPosition is called, and so the
    // release has no snappingFinished. The pointer goes from (2, 0) to (2, 1), which shifts the
    // edge by (0, 1) and takes its first end from (0, 0) to (0, 1).
    s.handle(Type::Pressed, edgeRef(1, 0), {2, 0});
    s.advisor.clear();
    EXPECT_TRUE(s.handle(Type::Moved, {}, {2, 1}));
    EXPECT_EQ(s.advisor.actions(), (Calls{"requestRedraw(1)", "setCursor(10)"}));
    s.advisor.clear();
    s.handle(Type::Released, {}, {2, 1});
    EXPECT_EQ(s.advisor.actions(), (Calls{"setMouseCapture(0)", "sendChanges", "requestRedraw(1)"}));
    expectPoint(segmentIn(*s.advisor.sent.at(0), 1).first, {0, 1});
    EXPECT_EQ(s.manager.getSketchStatus(), 0);

    // The edge drag was sent and left status 0, so the symbol drag below would be refused without
    // this.
    s.manager.setSketchStatus(SketchStatus(1));
    s.advisor.clear();
    // A symbol part takes the same press, move and release path as an edge and is also sent, but
    // its position is recomputed through computeSymbolProperties. The second argument is 1 here,
    // while the temporary snap symbols are computed with 0.
    s.handle(Type::Pressed, {7, 1, TextLabelPart}, {0, 5});
    EXPECT_TRUE(s.handle(Type::Moved, {}, {1, 5}));
    s.handle(Type::Released, {}, {1, 5});
    EXPECT_EQ(s.symbolCalls(), (Calls{"computeSymbolProperties(7,1)"}));
    EXPECT_EQ(s.advisor.actions(), (Calls{"setMouseCapture(1)", "setCursor(10)", "requestRedraw(1)", "setCursor(10)",
                                          "setMouseCapture(0)", "sendChanges", "requestRedraw(1)"}));
    EXPECT_EQ(s.manager.getSketchStatus(), 0);
}

TEST(DEOperationInteractiveEdit, MoveOfTheSelection) {
    OperationScene s(twoSegments(), InteractiveEdit);
    s.handle(Type::Selected, vertexRef(1, 0), {0, 0});
    // Modifier 2 is the toggle: it adds the second vertex to the selection, where a plain click
    // would replace the first one.
    s.handle(Type::Selected, vertexRef(1, 1), {4, 0}, 2);
    s.advisor.clear();
    // Pressing a vertex that is already selected starts a move of the whole selection instead of a
    // vertex drag: cursor 6 instead of 10, and interaction state 2 instead of 1. The pressed
    // vertex is the one that follows the pointer, and the others take the same shift, so (0, 0) to
    // (0, 2) takes (4, 0) to (4, 2).
    s.handle(Type::Pressed, vertexRef(1, 0), {0, 0});
    EXPECT_EQ(s.advisor.actions(), (Calls{"setMouseCapture(1)", "setCursor(6)"}));
    s.advisor.clear();
    EXPECT_TRUE(s.handle(Type::Moved, {}, {0, 2}));
    EXPECT_EQ(s.advisor.actions(),
              (Calls{"setSnappingActive(1)", "snapPosition(1,0)", "requestRedraw(1)", "setCursor(6)"}));
    EXPECT_EQ(s.impl().getInteractionState(), 2);
    expectPoint(s.vertex(1, 1).getCoord(), {4, 2});
    s.advisor.clear();
    s.handle(Type::Released, {}, {0, 2});
    EXPECT_EQ(s.advisor.actions(), (Calls{"setMouseCapture(0)", "snappingFinished", "sendChanges", "requestRedraw(1)"}));
    expectPoint(segmentIn(*s.advisor.sent.at(0), 1).second, {4, 2});
    EXPECT_EQ(s.impl().getInteractionState(), 0);
}

TEST(DEOperationInteractiveEdit, DragKindsOnPress) {
    struct Case {
        const char* name;
        std::vector<RDEntity> selected;
        RDEntity pressed;
        Calls calls;
    };
    // Three outcomes are told apart by the calls. Cursor 10 with the capture is a drag of the
    // pressed part, cursor 6 with the capture a move of the selection, and cursor 2 without the
    // capture a refusal. In the third case the pressed edge could be dragged, but one selected
    // vertex that cannot is enough to refuse the move. A press on nothing, or on a part that does
    // not exist, makes no call.
    const std::vector<Case> cases = {
        {"an unselected vertex", {}, vertexRef(1, 0), {"setMouseCapture(1)", "setCursor(10)"}},
        {"a selected vertex with every selected part draggable", {vertexRef(1, 0), edgeRef(1, 0)}, vertexRef(1, 0),
         {"setMouseCapture(1)", "setCursor(6)"}},
        {"a selected edge beside a vertex that cannot be dragged", {edgeRef(1, 0), vertexRef(3, 0)}, edgeRef(1, 0),
         {"setCursor(2)"}},
        {"a symbol part", {}, {7, 0, TextLabelPart}, {"setMouseCapture(1)", "setCursor(10)"}},
        {"an edge that cannot be dragged", {}, edgeRef(3, 0), {"setCursor(2)"}},
        {"nothing", {}, {}, {}},
        {"a part that does not exist", {}, vertexRef(1, 9), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument, 0, makes object 3 a segment whose parts cannot be dragged, which both
        // refusal cases need. Each case gets its own scene, so no selection or armed press carries
        // over.
        OperationScene s({lineSegmentBlock({0, 0}, {4, 0}), lineSegmentBlock({10, 0}, {14, 0}, 0)}, InteractiveEdit);
        s.impl().addSymbol(7, 2);
        for (const RDEntity& r : c.selected) s.manager.markEntity(r, Selected, true, true);
        s.advisor.clear();
        s.handle(Type::Pressed, c.pressed, {0, 0});
        EXPECT_EQ(s.advisor.actions(), c.calls);
    }
}

TEST(DEOperationInteractiveEdit, KeyModifiersReachARunningDrag) {
    OperationScene s(twoSegments(), InteractiveEdit);
    // Without a running drag a change of the modifier keys makes no call at all. During the drag
    // below the same event redraws and sets the cursor, but does not snap again.
    s.handle(Type::KeyModifierMask, {}, {}, 4);
    EXPECT_EQ(s.advisor.actions(), Calls{});
    s.handle(Type::Pressed, vertexRef(1, 1), {4, 0});
    s.handle(Type::Moved, {}, {5, 0});
    s.advisor.clear();
    s.handle(Type::KeyModifierMask, {}, {}, 4);
    EXPECT_EQ(s.advisor.actions(), (Calls{"requestRedraw(1)", "setCursor(10)"}));
    // A changed modifier word makes the next snap start afresh.
    s.advisor.clear();
    // The modifier word goes from 4 to 2, so snapPosition gets 0 as at the start of a drag. The
    // following move keeps the word 2 and gets 1 again.
    s.handle(Type::Moved, {}, {6, 0}, 2);
    EXPECT_EQ(s.advisor.actions().at(0), "snapPosition(1,0)");
    s.advisor.clear();
    s.handle(Type::Moved, {}, {7, 0}, 2);
    EXPECT_EQ(s.advisor.actions().at(0), "snapPosition(1,1)");
}

TEST(DEOperationInteractiveEdit, HoverMarksAndClearsIt) {
    OperationScene s(twoSegments(), InteractiveEdit);
    // Events change the marks in place, so references taken once show the state after each event.
    const DEEntity& v = s.vertex(1, 0);
    const DEEntity& w = s.vertex(1, 1);
    const DEEntity& e = s.manager.getObject(1).getDrawEdge(0);
    s.handle(Type::Hovered, vertexRef(1, 0), {0, 0});
    // Hovering and clicking ask for a redraw with 0, while the steps of a drag ask for it with 1.
    EXPECT_EQ(s.advisor.actions(), (Calls{"requestRedraw(0)"}));
    EXPECT_NE(v.getMarking() & Hovered, 0);
    EXPECT_EQ(v.getMarking() & HoverGroup, 0);
    EXPECT_EQ(w.getMarking() & SiblingHovered, 0);
    // Toggle and sibling modifiers add the group mark and the siblings.
    s.handle(Type::Hovered, vertexRef(1, 0), {0, 0}, 2 | 4);
    // Modifier 2 is the toggle and 4 takes the siblings. The hovered vertex and its sibling edge
    // both get the group mark, and the other vertex and the edge are marked as siblings.
    EXPECT_NE(v.getMarking() & HoverGroup, 0);
    EXPECT_NE(w.getMarking() & SiblingHovered, 0);
    EXPECT_NE(e.getMarking() & SiblingHovered, 0);
    EXPECT_NE(e.getMarking() & HoverGroup, 0);
    // A selected entity marks its siblings as hovered siblings of a selection.
    s.manager.markEntity(vertexRef(1, 0), Selected, true, true);
    // The two sibling marks exclude each other: the SiblingHovered left on the other vertex by the
    // previous hover has to be gone once SelectedSiblingHovered is set.
    s.handle(Type::Hovered, vertexRef(1, 0), {0, 0}, 4);
    EXPECT_NE(w.getMarking() & SelectedSiblingHovered, 0);
    EXPECT_EQ(w.getMarking() & SiblingHovered, 0);
    // Hovering empty space clears every hover mark.
    s.handle(Type::Hovered, {}, {20, 20});
    for (const DEEntity* x : {&v, &w, &e})
        EXPECT_EQ(x->getMarking() & (Hovered | HoverGroup | SiblingHovered | SelectedSiblingHovered), 0);
}

TEST(DEOperationInteractiveEdit, Clicks) {
    OperationScene s(twoSegments(), InteractiveEdit);
    auto isSelected = [&](const RDEntity& r) { return (s.manager.getEntity(r)->getMarking() & Selected) != 0; };
    s.handle(Type::Selected, vertexRef(1, 0), {0, 0});
    EXPECT_EQ(s.advisor.actions(), (Calls{"selectionChanged", "requestRedraw(0)"}));
    EXPECT_TRUE(isSelected(vertexRef(1, 0)));
    // A plain click replaces the selection; a toggle click adds and removes.
    s.handle(Type::Selected, vertexRef(3, 0), {10, 0});
    EXPECT_FALSE(isSelected(vertexRef(1, 0)));
    s.handle(Type::Selected, vertexRef(1, 0), {0, 0}, 2);
    EXPECT_TRUE(isSelected(vertexRef(1, 0)));
    EXPECT_TRUE(isSelected(vertexRef(3, 0)));
    // The same toggle click as before now finds the vertex selected and removes it, leaving vertex
    // 0 of object 3 as the only selected part.
    s.handle(Type::Selected, vertexRef(1, 0), {0, 0}, 2);
    EXPECT_FALSE(isSelected(vertexRef(1, 0)));
    // The sibling modifier takes the whole object, unless the single-selection filter is on.
    s.handle(Type::Selected, vertexRef(1, 0), {0, 0}, 4);
    EXPECT_TRUE(isSelected(vertexRef(1, 1)));
    EXPECT_TRUE(isSelected(edgeRef(1, 0)));
    EXPECT_FALSE(isSelected(vertexRef(3, 0)));
    s.manager.setSelectionFilter(1);
    // Filter 1 overrides modifier 4: only the clicked vertex is selected, and vertex 1 of the same
    // object stays out.
    s.handle(Type::Selected, vertexRef(3, 0), {10, 0}, 4);
    EXPECT_TRUE(isSelected(vertexRef(3, 0)));
    EXPECT_FALSE(isSelected(vertexRef(3, 1)));
    // A click on empty space clears the selection.
    s.handle(Type::Selected, {}, {20, 20});
    EXPECT_FALSE(isSelected(vertexRef(3, 0)));
}

TEST(DEOperationInteractiveEdit, DoubleAndRightClickRequests) {
    struct Case {
        const char* name;
        Type type;
        RDEntity entity;
        int kind, objectId, partId;
        bool isSymbol;
    };
    // A double click sends kind 0 and a right click kind 1. For a symbol part the two differ in
    // what they name: the double click gives the feature, 107, and the right click the symbol
    // itself, 7. A right click that finds no part is still sent, with -1 for both ids.
    const std::vector<Case> cases = {
        {"double click on a vertex", Type::DoubleClicked, vertexRef(3, 1), 0, 3, 1, false},
        {"double click on a symbol part names its feature", Type::DoubleClicked, {7, 1, TextLabelPart}, 0, 107, 1, true},
        {"right click on empty space", Type::RightClicked, {}, 1, -1, -1, false},
        {"right click on a missing part", Type::RightClicked, vertexRef(3, 9), 1, -1, -1, false},
        {"right click on an edge", Type::RightClicked, edgeRef(1, 0), 1, 1, 0, false},
        {"right click on a symbol part", Type::RightClicked, {7, 1, TextLabelPart}, 1, 7, 1, true},
        {"right click on an object", Type::RightClicked, {3, -1, CurveObject}, 1, 3, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OperationScene s(twoSegments(), InteractiveEdit);
        s.impl().addSymbol(7, 2);
        s.handle(c.type, c.entity, {0, 0});
        ASSERT_EQ(s.advisor.entityRequests.size(), 1u);
        const DEAdvisorEntityRequest& r = s.advisor.entityRequests[0];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.objectId, c.objectId);
        EXPECT_EQ(r.partId, c.partId);
        EXPECT_EQ(r.isSymbol, c.isSymbol);
    }
    OperationScene s(twoSegments(), InteractiveEdit);
    // A double click on empty space sends nothing, unlike a right click there.
    s.handle(Type::DoubleClicked, {}, {0, 0});
    EXPECT_TRUE(s.advisor.requestKinds.empty());
}

TEST(DEOperationInteractiveEdit, SelectionActionsSendTheirPayloads) {
    // Object 1 a rectangle (four edges), object 3 and 5 segments; symbol 7.
    OperationScene s({rectangleBlock({0, 0}, 2, 2), lineSegmentBlock({10, 0}, {14, 0}),
                      lineSegmentBlock({20, 0}, {24, 0})},
                     InteractiveEdit);
    s.impl().addSymbol(7, 2);
    // The marking order matters: edge 2 comes before edge 0, and the payloads below must list them
    // in that order.
    for (const RDEntity& r : {edgeRef(1, 2), vertexRef(5, 1), edgeRef(1, 0), RDEntity{7, 1, TextLabelPart}})
        s.manager.markEntity(r, Selected, true, true);
    s.manager.runSketchAction(ReportSelection, 0);
    ASSERT_EQ(s.advisor.selectionRequests.size(), 1u);
    // Ids are grouped by object and keep the selection order, hence {2, 0} and not {0, 2}. Object
    // 3 has nothing selected and must have no entry, because the maps are compared as a whole.
    const std::map<int, qnvec::Vector<int>> edges = {{1, {2, 0}}};
    const std::map<int, qnvec::Vector<int>> vertices = {{5, {1}}};
    EXPECT_EQ(s.advisor.selectionRequests[0].kind, 4);
    EXPECT_EQ(s.advisor.selectionRequests[0].edgeIdsByObject, edges);
    EXPECT_EQ(s.advisor.selectionRequests[0].vertexIdsByObject, vertices);
    // Reporting leaves the selection as it is, so the delete below works on the same parts. The
    // delete itself clears the marks once its request is sent.
    EXPECT_EQ(s.manager.getEntity(edgeRef(1, 2))->getMarking() & Selected, Selected);

    s.manager.runSketchAction(DeleteSelection, 0);
    ASSERT_EQ(s.advisor.selectionRequests.size(), 2u);
    const DEAdvisorSelectionRequest& r = s.advisor.selectionRequests[1];
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.edgeIdsByObject, edges);
    EXPECT_EQ(r.vertexIdsByObject, vertices);
    // A symbol is requested for deletion through its feature, 107, and not through its own id, 7.
    EXPECT_EQ(r.symbolFeatures, (std::set<std::pair<int, int>>{{107, 0}}));
    for (const RDEntity& x : {edgeRef(1, 2), vertexRef(5, 1), edgeRef(1, 0), RDEntity{7, 1, TextLabelPart}})
        EXPECT_EQ(s.manager.getEntity(x)->getMarking() & Selected, 0);
}

TEST(DEOperationInteractiveEdit, SnapSymbolsFollowTheSnapResults) {
    // Object 1 is dragged at its end vertex; object 3 a vertical segment.
    OperationScene s({lineSegmentBlock({0, 0}, {4, 0}), lineSegmentBlock({10, 0}, {10, 10})}, InteractiveEdit);
    s.handle(Type::Pressed, vertexRef(1, 1), {4, 0});
    // Onto the middle of object 3's edge: one coincidence symbol on the edge.
    s.handle(Type::Moved, {}, {9.9, 5});
    // The references read as kind, object and part, with 0 for a vertex and 1 for an edge. The
    // pointer is 0.1 from the line x = 10 but 5 from either end, so the result is edge 0 of object
    // 3.
    EXPECT_EQ(s.symbolCalls(), (Calls{"createTempSymbol(407,0:1:1,1:3:0)", "computeSymbolProperties(1000,0)"}));
    s.symbolCalls().clear();
    // Along the same edge: the symbol stays.
    s.handle(Type::Moved, {}, {9.95, 6});
    // The relation is still between the same vertex and the same edge, so the symbol is kept
    // instead of being deleted and created again at every move.
    EXPECT_EQ(s.symbolCalls(), Calls{});
    // Onto the edge's end vertex: the symbol is replaced.
    s.handle(Type::Moved, {}, {9.95, 9.9});
    // The pointer is about 0.11 from the end at (10, 10), and the vertex now wins over the edge.
    // The old symbol is deleted before the new one is created, and the new one gets the next id,
    // 1001.
    EXPECT_EQ(s.symbolCalls(), (Calls{"deleteTempSymbol(1000)", "createTempSymbol(407,0:1:1,0:3:1)",
                                      "computeSymbolProperties(1001,0)"}));
    s.symbolCalls().clear();
    // Away from everything: it goes.
    s.handle(Type::Moved, {}, {6, 6});
    EXPECT_EQ(s.symbolCalls(), (Calls{"deleteTempSymbol(1001)"}));
    s.symbolCalls().clear();
    // The symbol went with the last move, so the release has none left to keep or delete.
    s.handle(Type::Released, {}, {6, 6});
    EXPECT_EQ(s.symbolCalls(), Calls{});
}

namespace {

// A free circle sector's record block (type 3): centre, radius, sweep, start angle.
std::vector<unsigned char> sectorBlock(const DVec2& c, double r, double sweep, double start) {
    return Packed().i(3).d(c.x).d(c.y).d(r).d(sweep).d(start).bytes;
}

constexpr double pi = 3.14159265358979323846;

}  // namespace

TEST(DEOperationInteractiveEdit, TangencyShowsATangentSymbolUntilTheResultGoes) {
    // Object 3 a segment just above a sector (object 5) whose arc passes its top at (20, 2).
    OperationScene s({lineSegmentBlock({0, 0}, {4, 0}), lineSegmentBlock({10, 2.1}, {30, 2.1}),
                      sectorBlock({20, 0}, 2, pi / 2, pi / 4)},
                     InteractiveEdit);
    // The arc runs from pi/4 over pi/2, that is from 45 to 135 degrees, so its top at 90 degrees
    // lies inside it. The edge at y = 2.1 passes 0.1 above that point, close enough to count as
    // touching.
    s.handle(Type::Pressed, vertexRef(1, 1), {4, 0});
    s.handle(Type::Moved, {}, {5, 4});
    // The client now snaps as if object 3's edge were dragged.
    s.advisor.mode = SnapModeDraggedEdge;
    s.advisor.snap.setDraggedEdge(3, 0);
    s.handle(Type::Moved, {}, {5, 5});
    ASSERT_EQ(s.symbolCalls().size(), 2u);
    // Only the beginning is compared, up to object 5, since the number of the arc's edge does not
    // matter here. The first reference is still the vertex that is really being dragged, not
    // object 3's edge.
    EXPECT_EQ(s.symbolCalls()[0].rfind("createTempSymbol(409,0:1:1,1:5:", 0), 0u) << s.symbolCalls()[0];
    s.symbolCalls().clear();
    s.advisor.mode = SnapModeFreePoint;
    s.handle(Type::Moved, {}, {5, 6});
    EXPECT_EQ(s.symbolCalls(), (Calls{"deleteTempSymbol(1000)"}));
}

TEST(DEOperationInteractiveEdit, UnexpectedSnapRelationsThrow) {
    // The client's rectangle mode reports a side touching the sector's arc, which the
    // operation has no symbol for.
    OperationScene s({lineSegmentBlock({0, 0}, {4, 0}), sectorBlock({20, 0}, 2, pi / 2, 3 * pi / 4)}, InteractiveEdit);
    s.handle(Type::Pressed, vertexRef(1, 1), {4, 0});
    s.advisor.mode = SnapModeCornerRectangle;
    // The rectangle spans (0, -10) to the pointer (17.9, 1), so its right side is x = 17.9. The
    // arc covers 135 to 225 degrees and reaches furthest left at (18, 0), which is 0.1 from that
    // side.
    s.advisor.snap.setPreviousPoint({0, -10});
    const qnbase::Exception e = catchException([&] { s.handle(Type::Moved, {}, {17.9, 1}); });
    EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
    EXPECT_EQ(e.getFile(0), "deoperationinteractiveedit");
}

// A record arriving while a drag or move runs: nothing fails, nothing is sent, the next drag
// works.
TEST(DEOperationInteractiveEdit, RecordsInTheMiddleOfADragOrMove) {
    struct Case {
        const char* name;
        bool move;
        int record;  // 0 free-drawing, 1 clear, 2 selection difference with restart
    };
    const std::vector<Case> cases = {{"free record in a vertex drag", false, 0}, {"clear record in a vertex drag", false, 1},
                                     {"restart difference in a vertex drag", false, 2},
                                     {"free record in a move", true, 0},  {"clear record in a move", true, 1},
                                     {"restart difference in a move", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OperationScene s(twoSegments(), InteractiveEdit);
        // Selecting the pressed vertex beforehand is what turns the same press and moves into a
        // move of the selection.
        if (c.move) s.manager.markEntity(vertexRef(1, 1), Selected, true, true);
        s.handle(Type::Pressed, vertexRef(1, 1), {4, 0});
        s.handle(Type::Moved, {}, {5, 0});
        // This snaps onto (10, 0) and so puts up a temporary symbol. The record has to arrive
        // while it is shown, or its removal could not be checked.
        s.handle(Type::Moved, {}, {9.9, 0.1});
        EXPECT_EQ(s.symbolCalls().size(), 2u);
        s.advisor.clear();
        s.symbolCalls().clear();
        if (c.record == 0) {
            s.manager.applyChanges(*OperationScene::record(twoSegments(), 2));
        } else if (c.record == 1) {
            s.manager.applyChanges(qnutil::ClearDEMUpdateData());
        } else {
            SelectionDEMUpdateData d = selectionDiff(0, 1, 3, 0, {0});
            d.restart = true;
            s.manager.applyChanges(d);
        }
        EXPECT_TRUE(s.advisor.sent.empty());
        // A clear record replaced the test implementation by a free one.
        if (c.record != 1) {
            EXPECT_EQ(s.impl().getInteractionState(), 0);
        }
        // The temporary symbol went with the suspended drag, before the record.
        EXPECT_EQ(s.symbolCalls(), (Calls{"deleteTempSymbol(1000)"}));
        EXPECT_EQ(s.advisor.actions().back(), "setMouseCapture(0)");
        s.advisor.clear();
        // The release of the old drag does nothing; the next drag works.
        s.handle(Type::Moved, {}, {6, 0});
        s.handle(Type::Released, {}, {6, 0});
        EXPECT_TRUE(s.advisor.sent.empty());
        if (c.record == 1) {
            // The clear record took both segments away, so the drag below needs a new record, and
            // the canvas limits are set again with it.
            s.manager.applyChanges(TestCGRecord(*OperationScene::record(twoSegments(), 5)));
            s.manager.setCanvasLimits(-1e4f, 1e4f, -1e4f, 1e4f);
        }
        // No status is set here: the interrupted drag sent nothing, so the status was not used up
        // and this drag may start at once.
        s.handle(Type::Pressed, vertexRef(1, 0), {0, 0});
        EXPECT_TRUE(s.handle(Type::Moved, {}, {0, 3}));
        s.handle(Type::Released, {}, {0, 3});
        ASSERT_EQ(s.advisor.sent.size(), 1u);
        expectPoint(segmentIn(*s.advisor.sent[0], 1).first, {0, 3});
    }
}

// A record that the client applies inside its own snapPosition call ends the drag there; the
// step goes no further.
TEST(DEOperationInteractiveEdit, ARecordInsideAnAdvisorCallStopsTheStep) {
    OperationScene s(twoSegments(), InteractiveEdit);
    s.handle(Type::Pressed, vertexRef(1, 1), {4, 0});
    // This move starts the drag before the callback is installed, so the record arrives in the
    // snapPosition call of a running drag.
    s.handle(Type::Moved, {}, {5, 0});
    s.advisor.onCall = [&](const std::string& call) {
        if (call.rfind("snapPosition", 0) == 0) {
            s.advisor.onCall = nullptr;
            s.manager.applyChanges(*OperationScene::record(twoSegments(), 2));
        }
    };
    s.advisor.clear();
    // The record ends the drag inside snapPosition, so the step returns false and leaves out its
    // redraw and cursor. The vertex is then at (4, 0) from the new record; writing the pointer
    // position afterwards would put it at (6, 0).
    EXPECT_FALSE(s.handle(Type::Moved, {}, {6, 0}));
    EXPECT_EQ(s.advisor.actions(), (Calls{"snapPosition(1,1)", "snappingFinished", "setMouseCapture(0)"}));
    expectPoint(s.vertex(1, 1).getCoord(), {4, 0});
}

TEST(DEOperationInteractiveEdit, DeactivateEndsADragWithoutSending) {
    OperationScene s(twoSegments(), InteractiveEdit);
    s.handle(Type::Pressed, vertexRef(1, 1), {4, 0});
    s.handle(Type::Moved, {}, {9.9, 0.1});
    s.advisor.clear();
    s.symbolCalls().clear();
    // Deactivating finishes snapping, deletes the temporary symbol and then frees the capture.
    // Nothing is sent, which is why the sketch status is still 1 below, whereas an ordinary
    // release leaves 0.
    s.manager.reactivateCurrentOperation(false);
    EXPECT_EQ(s.advisor.actions(), (Calls{"snappingFinished", "setMouseCapture(0)"}));
    EXPECT_EQ(s.symbolCalls(), (Calls{"deleteTempSymbol(1000)"}));
    EXPECT_EQ(s.impl().getInteractionState(), 0);
    EXPECT_EQ(s.manager.getSketchStatus(), 1);
    s.manager.reactivateCurrentOperation(true);
    // A new operation replaces this one without deactivate: the facade ends the drag itself.
    s.handle(Type::Pressed, vertexRef(1, 1), {4, 0});
    s.handle(Type::Moved, {}, {5, 0});
    EXPECT_EQ(s.impl().getInteractionState(), 1);
    DEOperationInput input;
    input.advisor = &s.advisor;
    s.manager.activateOperation(InteractiveEdit, input);
    EXPECT_EQ(s.impl().getInteractionState(), 0);
    s.handle(Type::Pressed, vertexRef(1, 0), {0, 0});
    EXPECT_TRUE(s.handle(Type::Moved, {}, {0, 1}));
}

// Two polygons from a free-drawing record; a vertex of the first is dragged onto a vertex of the
// second: the record sent holds the first polygon's block alone, with the second's vertex at
// the dragged index (decoded by Python's struct).
TEST(DEOperationInteractiveEdit, EndToEndPolygonVertexSnapsOntoAnotherPolygon) {
    DrawEditManager manager;
    ClientAdvisor advisor(manager);
    manager.applyChanges(*OperationScene::record(
        {polygonBlock({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), polygonBlock({{10, 0}, {12, 0}, {12, 2}}, true)}, 1));
    manager.setCanvasLimits(-1e4f, 1e4f, -1e4f, 1e4f);
    DEOperationInput input;
    input.advisor = &advisor;
    manager.activateOperation(InteractiveEdit, input);
    manager.setSketchStatus(SketchStatus(1));
    // With the distance 0.3 the last pointer position, (11.85, 0.1), is near enough to (12, 0): it
    // is about 0.18 away.
    advisor.distance = 0.3;
    manager.handleEntityEvent(event(Type::Pressed, vertexRef(1, 2), {2, 2}));
    EXPECT_TRUE(manager.handleEntityEvent(event(Type::Moved, {}, {6, 1})));
    EXPECT_TRUE(manager.handleEntityEvent(event(Type::Moved, {}, {11.85, 0.1})));
    manager.handleEntityEvent(event(Type::Released, {}, {11.85, 0.1}));
    ASSERT_EQ(advisor.sent.size(), 1u);
    const auto& blocks = dynamic_cast<const FreeDEMUpdateData&>(*advisor.sent[0]).getFreeDrawEditFeatureByteData();
    // Only the changed polygon is sent; the second one served as a snap target and must not
    // appear.
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks.count(1), 1u);
    std::string hex;
    char byte[3];
    for (unsigned char b : blocks.at(1)) {
        // Two digits with a leading zero keep every byte at the same width, so the script can
        // split the text; the third character of the buffer is the terminator.
        std::snprintf(byte, sizeof byte, "%02x", b);
        hex += byte;
    }
    const std::string text = pyText("polygonblock.py", hex);
    ASSERT_FALSE(text.empty());
    std::istringstream in(text);
    int n = 0;
    in >> n;
    // The script prints the number of points and then their coordinates. Stopping on any other
    // count keeps the loop below from reading four points out of a different text.
    ASSERT_EQ(n, 4);
    std::vector<DVec2> points(4);
    for (auto& p : points) in >> p.x >> p.y;
    expectPoint(points[2], {12, 0});
    expectPoint(points[0], {0, 0});
    expectPoint(points[3], {0, 2});
    EXPECT_EQ(manager.getSketchStatus(), 0);
}

TEST(DEOperationInteractiveEdit, ClosingItsOwnChainShowsNoSymbol) {
    OperationScene s({polygonBlock({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {-1, 1}})}, InteractiveEdit);
    s.handle(Type::Pressed, vertexRef(1, 4), {-1, 1});
    s.handle(Type::Moved, {}, {-0.5, 0.5});
    // The pointer is about 0.11 from the polygon's own first vertex, and the dragged last vertex
    // does snap onto (0, 0). Still no symbol is created, because both vertices belong to the same
    // object.
    s.handle(Type::Moved, {}, {0.1, 0.05});
    expectPoint(s.vertex(1, 4).getCoord(), {0, 0});
    EXPECT_EQ(s.symbolCalls(), Calls{});
}
