// Tests of DEOperationSelWidgetInput: toggling clicks, hover, requests, and no drags.
#include "deoperationselwidgetinput.h"

#include <gtest/gtest.h>

#include "drawedittestutil.h"

using namespace detest;
using Calls = std::vector<std::string>;
using Type = DEEntityEventType;

namespace {

// Segments as objects 1, 3 and 9, rectangles as objects 5 and 7; symbol 11 with two labels.
struct WidgetScene : OperationScene {
    // The base takes the blocks in the order of their object ids, 1, 3, 5, 7 and 9, and starts
    // with SelWidgetInput as the operation under test. The symbol is added afterwards and has
    // parts 0 and 1.
    WidgetScene()
        : OperationScene({lineSegmentBlock({0, 0}, {4, 0}), lineSegmentBlock({10, 0}, {14, 0}),
                          rectangleBlock({20, 0}, 2, 2), rectangleBlock({30, 0}, 2, 2), lineSegmentBlock({40, 0}, {44, 0})},
                         SelWidgetInput) {
        impl().addSymbol(11, 2);
    }
    // Reads the mark from the manager's entity, not from the operation. The result of getEntity is
    // dereferenced unchecked, so ask only for parts that exist.
    bool selected(const RDEntity& r) const { return (manager.getEntity(r)->getMarking() & Selected) != 0; }
};

}  // namespace

TEST(DEOperationSelWidgetInput, ActivationSetsTheCursor) {
    // The scene starts with another operation, so that the activation below is a separate step
    // whose advisor calls can be checked.
    OperationScene s({lineSegmentBlock({0, 0}, {4, 0})}, InteractiveEdit);
    DEOperationInput input;
    input.advisor = &s.advisor;
    s.manager.activateOperation(SelWidgetInput, input);
    EXPECT_EQ(s.advisor.actions(), (Calls{"setCursor(2)"}));
    s.advisor.clear();
    s.manager.deactivateOperation(SelWidgetInput);
    // The list was cleared after activation, so an empty one shows that leaving the operation
    // makes no advisor call and does not set the cursor again.
    EXPECT_EQ(s.advisor.actions(), Calls{});
}

TEST(DEOperationSelWidgetInput, ClicksToggle) {
    WidgetScene s;
    // The result is false although the click changes the selection, so a caller cannot use it to
    // detect a change.
    EXPECT_FALSE(s.handle(Type::Selected, vertexRef(1, 0), {0, 0}));
    EXPECT_EQ(s.advisor.actions(), (Calls{"selectionChanged", "requestRedraw(0)"}));
    s.handle(Type::Selected, vertexRef(3, 0), {10, 0});
    EXPECT_TRUE(s.selected(vertexRef(1, 0)));
    EXPECT_TRUE(s.selected(vertexRef(3, 0)));
    // Second click on an already selected vertex: only its own mark goes. Vertex 0 of object 3 has
    // to survive this click and the next one.
    s.handle(Type::Selected, vertexRef(1, 0), {0, 0});
    EXPECT_FALSE(s.selected(vertexRef(1, 0)));
    // A click on nothing keeps the selection.
    s.handle(Type::Selected, {}, {50, 50});
    EXPECT_TRUE(s.selected(vertexRef(3, 0)));
    // A symbol part toggles its siblings; a vertex with the sibling modifier its object.
    s.handle(Type::Selected, {11, 0, TextLabelPart}, {0, 0});
    // The click was on label 0; label 1 was never touched itself.
    EXPECT_TRUE(s.selected({11, 1, TextLabelPart}));
    s.handle(Type::Selected, vertexRef(5, 0), {0, 0}, 4);
    // With modifier 4, a click on vertex 0 reaches both part kinds, here edge 3 and vertex 4 of
    // the rectangle.
    EXPECT_TRUE(s.selected(edgeRef(5, 3)));
    EXPECT_TRUE(s.selected(vertexRef(5, 4)));
    // Not under the single-selection filter.
    s.manager.setSelectionFilter(1);
    // The same click with the same modifier as on object 5, but on a rectangle nothing has touched
    // yet, so the filter alone accounts for vertex 1 staying unselected.
    s.handle(Type::Selected, vertexRef(7, 0), {0, 0}, 4);
    EXPECT_TRUE(s.selected(vertexRef(7, 0)));
    EXPECT_FALSE(s.selected(vertexRef(7, 1)));
    // Entities that cannot be picked stay as they are.
    s.manager.markEntity(vertexRef(9, 0), NotPickable, true, false);
    s.handle(Type::Selected, vertexRef(9, 0), {0, 0});
    // The filter is still set here, but vertex 7/0 was selected under it, so it is the NotPickable
    // mark that blocks this click.
    EXPECT_FALSE(s.selected(vertexRef(9, 0)));
}

TEST(DEOperationSelWidgetInput, HoverAlwaysMarksTheGroup) {
    WidgetScene s;
    s.handle(Type::Hovered, vertexRef(1, 0), {0, 0});
    // The marking is copied as an int before the next hover event changes it, so both checks below
    // look at the same state.
    const int marking = s.manager.getEntity(vertexRef(1, 0))->getMarking();
    EXPECT_NE(marking & Hovered, 0);
    EXPECT_NE(marking & HoverGroup, 0);
    // The other end of the segment is no sibling here: without a modifier, hovering a vertex does
    // not spread to its object.
    EXPECT_EQ(s.manager.getEntity(vertexRef(1, 1))->getMarking() & SiblingHovered, 0);
    s.handle(Type::Hovered, {11, 0, TextLabelPart}, {0, 0});
    // Moving the hover to a label has to take both bits off the vertex hovered before.
    EXPECT_EQ(s.manager.getEntity(vertexRef(1, 0))->getMarking() & (Hovered | HoverGroup), 0);
    // For a symbol the hover does spread: label 0 is under the pointer, and label 1 gets the
    // sibling bit and the group bit.
    EXPECT_NE(s.manager.getEntity(RDEntity{11, 1, TextLabelPart})->getMarking() & SiblingHovered, 0);
    EXPECT_NE(s.manager.getEntity(RDEntity{11, 1, TextLabelPart})->getMarking() & HoverGroup, 0);
}

TEST(DEOperationSelWidgetInput, RightClickRequests) {
    struct Case {
        const char* name;
        RDEntity entity;
        int objectId, partId;
        bool isSymbol;
    };
    // A whole symbol has part -1 just like empty space, so the two are told apart by the object id
    // and the symbol flag.
    const std::vector<Case> cases = {
        {"empty space", {}, -1, -1, false},
        {"vertex 3 of object 7", vertexRef(7, 3), 7, 3, false},
        {"a symbol's label", {11, 1, TextLabelPart}, 11, 1, true},
        {"a symbol", {11, -1, CgSymbolObject}, 11, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps requests of earlier cases out of the count below.
        WidgetScene s;
        EXPECT_FALSE(s.handle(Type::RightClicked, c.entity, {0, 0}));
        // Has to be an ASSERT, since the next line indexes the list.
        ASSERT_EQ(s.advisor.entityRequests.size(), 1u);
        const DEAdvisorEntityRequest& r = s.advisor.entityRequests[0];
        EXPECT_EQ(r.kind, 1);
        EXPECT_EQ(r.objectId, c.objectId);
        EXPECT_EQ(r.partId, c.partId);
        EXPECT_EQ(r.isSymbol, c.isSymbol);
    }
}

TEST(DEOperationSelWidgetInput, ActionSevenHandsOverTheSelectedGeometry) {
    WidgetScene s;
    // Edges, a label and a vertex are mixed, and edge 2 is marked before edge 0, to show the
    // grouping by object and the order within it.
    for (const RDEntity& r : {edgeRef(5, 2), RDEntity{11, 0, TextLabelPart}, vertexRef(9, 1), edgeRef(5, 0)})
        s.manager.markEntity(r, Selected, true, true);
    s.manager.runSketchAction(DeleteSelection, 0);
    // DeleteSelection sends no request in this operation, and the marks it leaves are what the
    // next action reports.
    EXPECT_TRUE(s.advisor.requestKinds.empty());
    s.manager.runSketchAction(ReportSelection, 0);
    ASSERT_EQ(s.advisor.selectionRequests.size(), 1u);
    const DEAdvisorSelectionRequest& r = s.advisor.selectionRequests[0];
    EXPECT_EQ(r.kind, 4);
    // Edge ids keep the order of marking, 2 then 0, and are not sorted.
    EXPECT_EQ(r.edgeIdsByObject, (std::map<int, qnvec::Vector<int>>{{5, {2, 0}}}));
    EXPECT_EQ(r.vertexIdsByObject, (std::map<int, qnvec::Vector<int>>{{9, {1}}}));
    // Label 0 of symbol 11 is selected too but is left out of the request.
    EXPECT_TRUE(r.symbolFeatures.empty());
    EXPECT_TRUE(s.selected(edgeRef(5, 2)));
}

TEST(DEOperationSelWidgetInput, NothingIsDragged) {
    WidgetScene s;
    s.manager.markEntity(vertexRef(1, 1), Selected, true, true);
    // Drops what marking the vertex may have recorded, so that the empty list expected below
    // covers the events alone.
    s.advisor.clear();
    // A full drag gesture on a selected vertex: press at (4, 0), two moves, release at (7, 0),
    // with a modifier change in between, then a double click and a key.
    for (const DEEntityEvent& e : {event(Type::Pressed, vertexRef(1, 1), {4, 0}), event(Type::Moved, {}, {6, 0}),
                                   event(Type::Moved, {}, {7, 0}), event(Type::KeyModifierMask, {}, {}, 4),
                                   event(Type::Released, {}, {7, 0}), event(Type::DoubleClicked, vertexRef(1, 1)),
                                   event(Type::KeyPressed)})
        EXPECT_FALSE(s.manager.handleEntityEvent(e));
    EXPECT_EQ(s.advisor.actions(), Calls{});
    EXPECT_EQ(s.impl().getInteractionState(), 0);
    // The vertex is still where it was pressed, not at the release point.
    expectPoint(s.vertex(1, 1).getCoord(), {4, 0});
}
