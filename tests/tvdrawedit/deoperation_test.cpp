// Tests of the steps every operation shares: select all, deselect all and box select against a
// brute-force model of the marks, the single-selection cases, the sibling filter and hover
// clearing.
#include "deoperation.h"

#include <random>
#include <set>

#include <gtest/gtest.h>

#include "deoperationselwidgetinput.h"
#include "drawedittestutil.h"

using namespace detest;
using Calls = std::vector<std::string>;

namespace {

// A rectangle (object 1), two segments (3, 5; the second fixed) and symbols 7 (two labels)
// and 9 (an arrow and a label); vertex 1 of object 1 and part 1 of symbol 9 are suppressed.
struct WalkScene {
    // Owns the manager and the advisor that the methods below read from. Its initializer creates
    // the sketch objects; the constructor body then adds the symbols, which must exist before a
    // part of one can be marked.
    OperationScene s;
    explicit WalkScene(DEOperationMode mode)
        : s({rectangleBlock({0, 0}, 2, 2), lineSegmentBlock({10, 0}, {14, 0}), lineSegmentBlock({20, 0}, {24, 0}, 0)},
            mode) {
        s.impl().addSymbol(7, 2);
        s.impl().addSymbol(9, 2, ArrowPart);
        s.manager.markEntity(vertexRef(1, 1), Suppressed, true, false);
        s.manager.markEntity(RDEntity{9, 1, ArrowPart}, Suppressed, true, false);
    }
    // Every entity of the walk, in its order.
    std::vector<const DEEntity*> walk() const {
        // The pointers lead into the manager's own entities and are not owned here. A caller that
        // marks something and then reads through them sees the new marks.
        std::vector<const DEEntity*> out;
        for (const DERenderObject& o : s.manager.getExistingObjects()) {
            for (int i = 0; i < o.getNumberOfDrawVertices(); ++i) out.push_back(&o.getDrawVertex(i));
            for (int i = 0; i < o.getNumberOfDrawEdges(); ++i) out.push_back(&o.getDrawEdge(i));
        }
        for (int id : s.manager.getSymbolIds())
            for (int i = 0; i < s.manager.getSymbolDataFromId(id).getNumberOfParts(); ++i)
                out.push_back(&s.manager.getSymbolDataFromId(id).getPart(i));
        return out;
    }
    // Collects the keys from the marks themselves, so a test compares what was really marked and
    // not what the manager reports as its selection.
    std::set<std::pair<int, int>> selected() const {
        std::set<std::pair<int, int>> out;
        for (const DEEntity* e : walk())
            if ((e->getMarking() & Selected) != 0) out.insert(key(*e));
        return out;
    }
    static std::pair<int, int> key(const DEEntity& e) {
        // Vertex 2 of object 1 becomes 102 and part 1 of symbol 7 becomes 701. This is unique
        // while part ids stay below 100. The type is added because a vertex and an edge of one
        // object can share an index.
        return {e.getRDEntity().objectId * 100 + e.getRDEntity().partId, e.getEntityType()};
    }
    // The model's rule for what a selection step may touch: not suppressed, in the type mask and
    // let through by the current filter. The filter answer comes from the manager, so the model
    // does not check the filter itself. A mask of -1 has every bit set and admits all types.
    bool passes(const DEEntity& e, int mask) const {
        return (e.getMarking() & Suppressed) == 0 && (e.getEntityType() & mask) != 0 &&
               s.manager.isAllowedBySelectionFilter(e);
    }
};

}  // namespace

TEST(DEOperation, SelectAllDeselectAllAndBoxSelectFollowTheWalk) {
    const std::vector<int> masks = {-1, VertexPart, EdgePart, TextLabelPart | ArrowPart, VertexPart | TextLabelPart};
    // The fixed seed makes every run draw the same lists. One generator serves all combinations,
    // so adding a mask or a mode changes the draws of those after it.
    std::mt19937 rng(7);
    for (DEOperationMode mode : {InteractiveEdit, SelWidgetInput}) {
        for (int mask : masks) {
            for (int filter : {0, 4}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " mask " << mask << " filter " << filter);
                // A new scene for each combination keeps marks and recorded calls from leaking
                // into the next one.
                WalkScene w(mode);
                w.s.advisor.selectableTypes = mask;
                w.s.manager.setSelectionFilter(filter);
                // A stale selection outside the mask goes with select all.
                w.s.manager.markEntity(vertexRef(3, 0), Selected, true, true);
                w.s.manager.runSketchAction(SelectAll, 0);
                std::set<std::pair<int, int>> model;
                for (const DEEntity* e : w.walk())
                    if (w.passes(*e, mask)) model.insert(WalkScene::key(*e));
                EXPECT_EQ(w.selected(), model);
                // However many entities change, there is one notification and one redraw. The list
                // was not cleared before, so the direct marking above has added no action to it.
                EXPECT_EQ(w.s.advisor.actions(), (Calls{"selectionChanged", "requestRedraw(0)"}));

                // Box deselect of random parts and symbols, then box select of others.
                for (bool select : {false, true}) {
                    // Deselect runs first, on the full selection left by select all, and select
                    // then works on what remains. The list may contain symbol parts, which must
                    // have no effect there.
                    qnvec::Vector<RDEntity> parts;
                    qnvec::Vector<int> symbols;
                    for (const DEEntity* e : w.walk())
                        if (rng() % 2 == 0) parts.push_back(e->getRDEntity());
                    // The scene has no symbol 11, so the call must also cope with an id it cannot
                    // find.
                    for (int id : {7, 9, 11})
                        if (rng() % 2 == 0) symbols.push_back(id);
                    w.s.manager.boxSelect(DEMouseState(), symbols, parts, select);
                    const bool symbolsAllowed = (mask & DESymbolPartTypes) != 0;
                    const bool geometryAllowed = (mask & DESketchGeometryTypes) != 0;
                    for (const DEEntity* e : w.walk()) {
                        // Entities that may not be touched keep their state in the model, even
                        // when the box lists them.
                        if (!w.passes(*e, mask)) continue;
                        const RDEntity r = e->getRDEntity();
                        const bool sketch = (e->getEntityType() & DESketchPartTypes) != 0;
                        // A sketch part counts when its full reference is in the list, a symbol
                        // part when the id of its symbol is. Each way also needs the mask to hold
                        // a type of that group.
                        const bool listed = sketch ? geometryAllowed && std::find(parts.begin(), parts.end(), r) != parts.end()
                                                   : symbolsAllowed &&
                                                         std::find(symbols.begin(), symbols.end(), r.objectId) != symbols.end();
                        if (!listed) continue;
                        // The model is updated and not rebuilt, since a box adds to or takes from
                        // the existing selection.
                        if (select)
                            model.insert(WalkScene::key(*e));
                        else
                            model.erase(WalkScene::key(*e));
                    }
                    EXPECT_EQ(w.selected(), model);
                }

                // Drops the calls made by the two box selects, so the list below belongs to
                // deselect all alone.
                w.s.advisor.clear();
                w.s.manager.runSketchAction(DeselectAll, 0);
                EXPECT_TRUE(w.selected().empty());
                EXPECT_EQ(w.s.advisor.actions(), (Calls{"selectionChanged", "requestRedraw(0)"}));
            }
        }
    }
}

TEST(DEOperation, SelectAllUnderTheSingleSelectionFilter) {
    struct Case {
        const char* name;
        OperationScene::Blocks blocks;
        int mask;
        // Whether select all goes ahead, not whether something ends up selected: the empty sketch
        // goes ahead and still reports both actions.
        bool selects;
    };
    const std::vector<Case> cases = {
        {"two objects", {lineSegmentBlock({0, 0}, {1, 0}), lineSegmentBlock({5, 0}, {6, 0})}, -1, false},
        {"one object with five vertices", {rectangleBlock({0, 0}, 2, 2)}, VertexPart, false},
        {"one object with four edges", {rectangleBlock({0, 0}, 2, 2)}, EdgePart, false},
        {"one object with one edge", {lineSegmentBlock({0, 0}, {1, 0})}, EdgePart, true},
        {"nothing in the sketch", {}, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OperationScene s(c.blocks, InteractiveEdit);
        s.advisor.selectableTypes = c.mask;
        // Under this filter select all is refused as a whole when there are several candidates; it
        // does not pick one of them. With EdgePart, the rectangle's four edges are refused while
        // the single segment's one edge is taken.
        s.manager.setSelectionFilter(1);
        // The hover gives a refused call something to disturb; the mark must still be there
        // afterwards.
        s.handle(DEEntityEventType::Hovered, c.blocks.empty() ? RDEntity{} : edgeRef(1, 0));
        // Hovering makes advisor calls of its own, which would otherwise be in the list checked
        // below.
        s.advisor.clear();
        s.manager.runSketchAction(SelectAll, 0);
        if (!c.selects) {
            EXPECT_EQ(s.advisor.actions(), Calls{});
            if (!c.blocks.empty()) {
                EXPECT_NE(s.manager.getEntity(edgeRef(1, 0))->getMarking() & Hovered, 0);
            }
        } else {
            EXPECT_EQ(s.advisor.actions(), (Calls{"selectionChanged", "requestRedraw(0)"}));
            if (!c.blocks.empty()) {
                EXPECT_NE(s.manager.getEntity(edgeRef(1, 0))->getMarking() & Selected, 0);
            }
        }
    }
}

TEST(DEOperation, BoxSelectTakesSymbolPartsOnlyThroughTheirSymbol) {
    WalkScene w(InteractiveEdit);
    // One call lists a symbol part and a vertex: the vertex is selected, while the symbol part is
    // passed over because its symbol is not in the first list.
    w.s.manager.boxSelect(DEMouseState(), {}, {RDEntity{7, 0, TextLabelPart}, vertexRef(1, 0)}, true);
    EXPECT_EQ(w.s.manager.getEntity(RDEntity{7, 0, TextLabelPart})->getMarking() & Selected, 0);
    EXPECT_NE(w.s.manager.getEntity(vertexRef(1, 0))->getMarking() & Selected, 0);
    // Id 1 belongs to a sketch object and not to a symbol. It must not stop symbol 7 from being
    // selected.
    w.s.manager.boxSelect(DEMouseState(), {7, 1}, {}, true);
    EXPECT_NE(w.s.manager.getEntity(RDEntity{7, 0, TextLabelPart})->getMarking() & Selected, 0);
    // The existing selection stays; select false takes away exactly what is listed.
    w.s.manager.boxSelect(DEMouseState(), {7}, {}, false);
    EXPECT_EQ(w.s.manager.getEntity(RDEntity{7, 0, TextLabelPart})->getMarking() & Selected, 0);
    EXPECT_NE(w.s.manager.getEntity(vertexRef(1, 0))->getMarking() & Selected, 0);
    // Each of the three box selects reports one change, and none asks for a redraw, unlike select
    // all.
    EXPECT_EQ(w.s.advisor.actions(), (Calls{"selectionChanged", "selectionChanged", "selectionChanged"}));
}

TEST(DEOperation, SiblingFilter) {
    WalkScene w(InteractiveEdit);
    DESelectionState state;
    DEOperationInput input;
    // Must be set before the operation is constructed, as an operation without an advisor is
    // refused.
    input.advisor = &w.s.advisor;
    DEOperationSelWidgetInput op(w.s.manager, state, input);
    w.s.manager.setSelectionFilter(2);  // straight edges only: every edge here is straight
    // Edge 0 of object 3 gets both negative marks and serves as the edge that cannot be hovered;
    // edge 0 of object 1 has neither and is its counterpart.
    w.s.manager.markEntity(edgeRef(3, 0), NotPickable, true, false);
    w.s.manager.markEntity(edgeRef(3, 0), NotDraggable, true, false);
    struct Case {
        const char* name;
        RDEntity r;
        DEEntityMarking marking;
        int mask;
        bool allowed;
        // Whether the advisor is consulted. A missing entity or an edge that cannot be hovered is
        // refused before the question, whereas one outside the mask is refused by the answer.
        // HoverGroup and Suppressed skip both steps, so they pass even with a mask of 0 and, for
        // HoverGroup, a vertex that does not exist.
        bool asks;
    };
    const std::vector<Case> cases = {
        {"selected, in the mask", vertexRef(1, 0), Selected, VertexPart, true, true},
        {"selected, outside the mask", vertexRef(1, 0), Selected, EdgePart, false, true},
        {"selected, missing", vertexRef(1, 9), Selected, -1, false, false},
        {"hovered, not hoverable", edgeRef(3, 0), Hovered, -1, false, false},
        {"hovered, hoverable", edgeRef(1, 0), Hovered, EdgePart, true, true},
        {"sibling hovered, missing", vertexRef(1, 9), SiblingHovered, -1, false, false},
        {"selected sibling hovered, outside the mask", {7, 0, TextLabelPart}, SelectedSiblingHovered, VertexPart,
         false, true},
        {"hover group passes without a question", vertexRef(1, 9), HoverGroup, 0, true, false},
        {"suppressed passes without a question", vertexRef(1, 0), Suppressed, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.s.advisor.selectableTypes = c.mask;
        // Without clearing, a call from an earlier row would count as a question in this one.
        w.s.advisor.clear();
        EXPECT_EQ(op.maySiblingBeMarked(c.r, c.marking), c.allowed);
        EXPECT_EQ(!w.s.advisor.calls.empty(), c.asks);
    }
}

TEST(DEOperation, ClearingNoHoverMakesNoCall) {
    WalkScene w(InteractiveEdit);
    auto listener = std::make_shared<RecordingListener>();
    // Registered after the scene is built, so the marks set during construction are not recorded.
    w.s.manager.addChangeListener(listener);
    DESelectionState state;
    DEOperationInput input;
    input.advisor = &w.s.advisor;
    DEOperationSelWidgetInput op(w.s.manager, state, input);
    op.clearHover();
    // With nothing selected, this must stay as silent as the hover step: neither the advisor nor
    // the listener hears of it.
    op.clearSelection();
    EXPECT_TRUE(w.s.advisor.calls.empty());
    EXPECT_TRUE(listener->calls.empty());
}

TEST(DEOperation, AnOperationNeedsAnAdvisor) {
    DrawEditManager m;
    DEOperationInput input;
    const qnbase::Exception e = catchException([&] { m.activateOperation(InteractiveEdit, input); });
    EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
    EXPECT_EQ(e.getFile(0), "deoperation");
    // The failed activation leaves no operation behind, so the manager reports the event as not
    // handled.
    EXPECT_FALSE(m.handleEntityEvent(DEEntityEvent()));
}
