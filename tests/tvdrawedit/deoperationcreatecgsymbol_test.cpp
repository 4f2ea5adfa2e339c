// Tests of the symbol creation operation: the type rules (hover, completeness, inferred
// dimension and constraint types) and scripts of activation, pointer moves and clicks against
// the constraint-geometry stand-in and a logging implementation.
#include "deoperationcreatecgsymbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "catchexception.h"
#include "desymboldatadistance.h"
#include "drawedittestutil.h"
#include "freshprocess.h"

namespace {

using detest::edgeRef;
using detest::vertexRef;
using qnvec::DVec2;

constexpr double c_pi = 3.14159265358979323846;

// Builds a single-edge curve: with knots 0,0,0,1,1,1 and equal weights it is one Bezier piece that
// starts at a, ends at c and is pulled towards b. The knot count has to stay control points +
// degree + 1, here 3 + 2 + 1 = 6, and the two vertices must repeat the outer control points, since
// the edge names them as its start and end.
qnutil::FreeDrawEditGenericRep quadraticSpline(const DVec2& a, const DVec2& b, const DVec2& c) {
    qnutil::FreeDrawEditGenericRep rep;
    rep.numVertices = 2;
    rep.vertexCoords = {a, c};
    qnutil::FreeDrawEditGenericRep::Edge e;
    e.kind = 2;
    e.startVertex = 0;
    e.endVertex = 1;
    e.startParam = 0;
    e.endParam = 1;
    e.degree = 2;
    e.knots = {0, 0, 0, 1, 1, 1};
    e.weights = {1, 1, 1};
    e.controlPoints = {a, b, c};
    rep.edges.push_back(e);
    rep.numEdges = 1;
    return rep;
}

// Takes degrees, while std::cos and std::sin take radians, hence the factor. With the default
// radius, polar(60) is about (5, 8.66).
DVec2 polar(double degrees, double r = 10) { return {r * std::cos(degrees * c_pi / 180), r * std::sin(degrees * c_pi / 180)}; }

// The sketch of the rule tables, loaded through the stand-in (objects 1, 3, ... in this order).
enum Obj {
    // The values are object ids, not indices: StubScene gives the entry at index i the id 2 * i +
    // 1, so Arc10 = 17 is index 8 of ruleSketch(). An entry inserted in the middle shifts the ids
    // of all entries after it, and this enum has to shift with them.
    PointA = 1,        // (0, 0)
    PointB = 3,        // (10, 5)
    PointC = 5,        // (20, 0)
    RightCorner = 7,   // vertex 1 between straight edges at 90 degrees
    FlatCorner = 9,    // vertex 1 between nearly collinear straight edges
    Line0 = 11,        // straight, direction 0 degrees
    Line30 = 13,       // straight, 30 degrees
    Line60 = 15,       // straight, 60 degrees
    Arc10 = 17,        // centre (100, 0), radius 10
    Arc10Far = 19,     // centre (120, 0), radius 10.5
    Arc10Near = 21,    // centre (102, 0), radius 10.5
    Spline = 23,
    LoneArc = 25,      // an arc whose vertices have no other edge
    ZeroLine = 27,     // straight, both ends at one point
    ZeroCorner = 29    // vertex 1 between a straight edge of no length and a line
};

// The order of this list is what ties an object to its name in Obj. Line0, Line30 and Line60 share
// the start (0, -60) and the length 10, so they differ in direction alone. The second edge of
// FlatCorner rises 0.1 over 10, about 0.6 degrees away from its first edge.
std::vector<qnutil::FreeDrawEditGenericRep> ruleSketch() {
    using detest::arcRep;
    using detest::pointRep;
    using detest::polylineRep;
    return {pointRep({0, 0}),
            pointRep({10, 5}),
            pointRep({20, 0}),
            polylineRep({{0, -20}, {10, -20}, {10, -10}}),
            polylineRep({{0, -40}, {10, -40}, {20, -39.9}}),
            polylineRep({{0, -60}, DVec2(0, -60) + polar(0)}),
            polylineRep({{0, -60}, DVec2(0, -60) + polar(30)}),
            polylineRep({{0, -60}, DVec2(0, -60) + polar(60)}),
            arcRep({100, 0}, 10, 0, 1),
            arcRep({120, 0}, 10.5, 2, 3),
            arcRep({102, 0}, 10.5, 0, 1),
            quadraticSpline({0, 100}, {5, 110}, {10, 100}),
            arcRep({200, 0}, 5, 0, 1),
            polylineRep({{0, -80}, {0, -80}}),
            polylineRep({{0, -90}, {0, -90}, {10, -90}})};
}

// A manager on the stand-in's implementation over the objects, with a screen map.
struct StubScene {
    // Declared before the advisor because the advisor is initialised with a reference to it;
    // members are built in declaration order and destroyed in reverse, so the manager also
    // outlives the advisor.
    DrawEditManager manager;
    detest::ClientAdvisor advisor{manager};

    // The library is registered first, through a static member and not on this manager, and
    // nothing here undoes it. The tests that use this scene run inside IN_FRESH_PROCESS, which the
    // tests on the logging implementation do without.
    explicit StubScene(const std::vector<qnutil::FreeDrawEditGenericRep>& reps) {
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        std::vector<std::pair<int, qnutil::FreeDrawEditGenericRep>> objects;
        for (std::size_t i = 0; i < reps.size(); ++i) objects.emplace_back(static_cast<int>(2 * i + 1), reps[i]);
        const auto content = detest::RecordBuilder().addGeneric(10, objects).build(1);
        manager.applyChanges(*detest::readRecord(detest::cgRecordBytes(1, *content, {})));
        manager.setCanvasLimits(-1e4f, 1e4f, -1e4f, 1e4f);
        manager.setPlaneScreenMap(std::make_shared<detest::FixedScaleMap>(1.0f));
        manager.setSketchStatus(SketchStatus(1));
    }
    // The input carries no picks. An operation gets those from the DESelectionState it is built
    // over or, when activated through the manager, from the entities marked beforehand. It holds a
    // plain pointer to the scene's advisor, so it must not be used after the scene is gone.
    DEOperationInput input(int kind, int cgId) {
        DEOperationInput in;
        in.advisor = &advisor;
        in.createKind = kind;
        in.cgId = cgId;
        return in;
    }
    // Marks in the order given, and that order is significant: it comes back as the order of the
    // picks of the symbol. Call it before activateOperation when the operation is to start with
    // these picks.
    void select(const std::vector<RDEntity>& picks) {
        for (const RDEntity& r : picks) manager.markEntity(r, Selected, true, true);
    }
};

// An operation built directly over its own selection, for the rules.
struct RuleCase {
    // Here cgId is the type expected after the rules have run, not the one passed in. The value -7
    // stands for "left as it was", because runRules starts each operation with it. Rows whose
    // pointer is {} do not test the pointer's influence.
    const char* name;
    std::vector<RDEntity> picks;
    DVec2 pointer;
    bool complete;
    int cgId;
};

// Each row gets its own selection and operation, so a type inferred for one row cannot carry over
// to the next. The operation is constructed but not activated, which leaves the rules as the sole
// thing exercised.
void runRules(StubScene& s, int kind, const std::vector<RuleCase>& cases) {
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        DESelectionState selection;
        for (const RDEntity& r : c.picks) selection.updateSelected(r, true, false, {});
        DEOperationCreateCGSymbol op(s.manager, selection, s.input(kind, -7));
        // Has to come before getCgId(): in kinds 1 and 2 the completeness check is also what
        // infers the type and stores it in the operation. Read the other way round, the id would
        // still be the starting -7.
        EXPECT_EQ(op.isSelectionComplete(c.pointer), c.complete);
        EXPECT_EQ(op.getCgId(), c.cgId);
    }
}

// For a vertex pair the pointer is compared with the span of both points, here x 0 to 10 and y 0
// to 5. (5, 1) lies in both spans and gives 401, (5, 20) in the x span alone gives 402, (20, 2.5)
// in the y span alone gives 403. (100, 100) lies in neither, so the type stays but the selection
// still counts as complete. A pair at equal height gives 401 wherever the pointer is.
void inferredDimensionTypes() {
    StubScene s(ruleSketch());
    const RDEntity a = vertexRef(PointA, 0), b = vertexRef(PointB, 0), c = vertexRef(PointC, 0);
    runRules(s, 1, {
        {"beside the segment", {a, b}, {5, 1}, true, 401},
        {"above it", {a, b}, {5, 20}, true, 402},
        {"right of it", {a, b}, {20, 2.5}, true, 403},
        {"far away keeps the type", {a, b}, {100, 100}, true, -7},
        {"horizontal pair, far", {a, c}, {100, 100}, true, 401},
        {"horizontal pair, above", {a, c}, {10, 50}, true, 401},
        {"one vertex", {a}, {}, true, 400},
        {"vertex and edge", {a, edgeRef(Line0, 0)}, {}, true, 401},
        {"straight edge", {edgeRef(Line0, 0)}, {}, true, 401},
        {"arc", {edgeRef(Arc10, 0)}, {}, true, 418},
        {"spline", {edgeRef(Spline, 0)}, {}, true, 414},
        {"crossing lines", {edgeRef(Line0, 0), edgeRef(Line30, 0)}, {}, true, 405},
        {"parallel lines", {edgeRef(Line0, 0), edgeRef(RightCorner, 0)}, {}, true, 401},
        {"line and arc apart", {edgeRef(Line0, 0), edgeRef(Arc10, 0)}, {}, true, 401},
        {"arcs apart", {edgeRef(Arc10, 0), edgeRef(LoneArc, 0)}, {}, true, 401},
        {"two arcs, one straight", {edgeRef(Arc10, 0), edgeRef(Line0, 0), edgeRef(Arc10Far, 0)}, {}, true, 404},
        {"three straight", {edgeRef(Line0, 0), edgeRef(Line30, 0), edgeRef(Line60, 0)}, {}, true, 414},
        {"no picks", {}, {}, true, 414},
        {"two vertices and an edge", {a, b, edgeRef(Line0, 0)}, {}, false, -7},
        {"three vertices", {a, b, c}, {}, false, -7},
    });
}
TEST(DEOperationCreateCGSymbol, InferredDimensionTypes) { IN_FRESH_PROCESS(inferredDimensionTypes()); }

// Two results for incomplete selections have to be kept apart: a vertex with one edge overwrites
// the type with 0, while unsupported combinations leave the starting -7. The line pairs at 30 and
// 60 degrees, and the arc pairs with equal radii but centres 2 or 20 apart, sit on either side of
// a limit, so moving a limit past one of them changes a row here.
void inferredConstraintTypes() {
    StubScene s(ruleSketch());
    runRules(s, 2, {
        {"lines at 30 degrees", {edgeRef(Line0, 0), edgeRef(Line30, 0)}, {}, true, 416},
        {"lines at 60 degrees", {edgeRef(Line0, 0), edgeRef(Line60, 0)}, {}, true, 408},
        {"arcs 10 and 10.5, centres 20 apart", {edgeRef(Arc10, 0), edgeRef(Arc10Far, 0)}, {}, true, 417},
        {"arcs 10 and 10.5, centres 2 apart", {edgeRef(Arc10, 0), edgeRef(Arc10Near, 0)}, {}, true, 415},
        {"line and arc", {edgeRef(Line0, 0), edgeRef(Arc10, 0)}, {}, true, 409},
        {"vertex at a right corner", {vertexRef(RightCorner, 1)}, {}, true, 408},
        {"vertex at a flat corner", {vertexRef(FlatCorner, 1)}, {}, true, 409},
        {"vertex of one edge", {vertexRef(RightCorner, 0)}, {}, false, 0},
        {"vertex on an arc", {vertexRef(PointA, 0), edgeRef(Arc10, 0)}, {}, true, 415},
        {"corner vertex on an arc", {vertexRef(RightCorner, 1), edgeRef(Arc10, 0)}, {}, true, 407},
        {"vertex on a line", {vertexRef(PointA, 0), edgeRef(Line0, 0)}, {}, true, 407},
        {"two vertices", {vertexRef(PointA, 0), vertexRef(PointB, 0)}, {}, true, 407},
        {"three lines", {edgeRef(Line0, 0), edgeRef(Line30, 0), edgeRef(Line60, 0)}, {}, true, 416},
        {"three arcs", {edgeRef(Arc10, 0), edgeRef(Arc10Far, 0), edgeRef(LoneArc, 0)}, {}, true, 415},
        {"mixed three", {edgeRef(Arc10, 0), edgeRef(Line0, 0), edgeRef(LoneArc, 0)}, {}, false, -7},
        {"one edge", {edgeRef(Line0, 0)}, {}, false, -7},
        {"no picks", {}, {}, true, 416},
        {"three vertices", {vertexRef(PointA, 0), vertexRef(PointB, 0), vertexRef(PointC, 0)}, {}, false, -7},
        // A straight edge of no length has no direction to compare.
        {"a line and one of no length", {edgeRef(Line0, 0), edgeRef(ZeroLine, 0)}, {}, false, -7},
        {"a line of no length and a line", {edgeRef(ZeroLine, 0), edgeRef(Line0, 0)}, {}, false, -7},
        {"vertex beside a line of no length", {vertexRef(ZeroCorner, 1)}, {}, false, -7},
    });
}
TEST(DEOperationCreateCGSymbol, InferredConstraintTypes) { IN_FRESH_PROCESS(inferredConstraintTypes()); }

// In kind 0 the type is given, so the checks may judge the picks but must not replace the id. This
// covers completeness, then hovering, first on operations built directly and last through the
// manager.
void givenTypesCompletenessAndHover() {
    StubScene s(ruleSketch());
    const RDEntity v = vertexRef(PointA, 0), v2 = vertexRef(PointB, 0), v3 = vertexRef(PointC, 0);
    const RDEntity e = edgeRef(Line0, 0), e2 = edgeRef(Line30, 0);
    struct Case {
        int cgId;
        std::vector<RDEntity> picks;
        bool complete;
    };
    // Completeness depends on the mix of picks and not just their number: 404 takes an edge with
    // two vertices but refuses three vertices, and 401 takes a lone straight edge but not a lone
    // vertex. 410 needs two full pairs, which is why its test further down supplies them in two
    // halves. 0 and 406 simply report incomplete here; the exception for 406 comes from other
    // calls.
    const std::vector<Case> cases = {
        {401, {v, v2}, true}, {401, {v, e}, true}, {401, {e, e2}, true}, {401, {e}, true}, {401, {v}, false},
        {409, {e, e2}, true}, {409, {e, e2, v}, true}, {409, {e, e2, v, v2}, true}, {409, {v}, true},
        {409, {e, e2, v, v2, v3}, false}, {410, {v, v2, e, e2}, true}, {410, {v, v2}, false},
        {404, {e, v, v2}, true}, {404, {v, v2, v3}, false}, {416, {e, e2}, true}, {416, {e, v}, false},
        {0, {v, v2}, false}, {406, {v, v2}, false},
    };
    for (const Case& c : cases) {
        // These rows have no names, so the type and the number of picks identify a failing one.
        // Several 401 rows share the count 2 and are told apart by the order of the table.
        SCOPED_TRACE(c.cgId);
        SCOPED_TRACE(c.picks.size());
        DESelectionState selection;
        for (const RDEntity& r : c.picks) selection.updateSelected(r, true, false, {});
        DEOperationCreateCGSymbol op(s.manager, selection, s.input(0, c.cgId));
        EXPECT_EQ(op.isSelectionComplete({}), c.complete);
        EXPECT_EQ(op.getCgId(), c.cgId);
    }
    // Hover in kind 0: per type, with the edge shapes the type allows.
    struct Hover {
        int cgId;
        RDEntity entity;
        bool hoverable;
    };
    // Whether an edge can be hovered depends on its shape as well as on the type: 402 refuses the
    // straight edge and takes the arc, while 416 does the reverse. Type 0 still lets an edge be
    // hovered although no selection completes it.
    const std::vector<Hover> hovers = {
        {402, e, false}, {402, edgeRef(Arc10, 0), true}, {402, v, true}, {403, e, false},
        {400, v, true}, {400, e, false}, {416, e, true}, {416, edgeRef(Arc10, 0), false}, {416, v, false},
        {408, e, true}, {408, v, true}, {408, edgeRef(Arc10, 0), false}, {415, edgeRef(Arc10, 0), true},
        {415, e, false}, {418, edgeRef(Arc10, 0), true}, {418, v, false}, {417, e, false}, {0, e, true},
    };
    // One empty selection serves all the operations below, so each answer follows from the type
    // and the entity and not from earlier picks.
    DESelectionState none;
    for (const Hover& h : hovers) {
        SCOPED_TRACE(h.cgId);
        SCOPED_TRACE(h.entity.objectId);
        DEOperationCreateCGSymbol op(s.manager, none, s.input(0, h.cgId));
        EXPECT_EQ(op.isHoverable(*s.manager.getEntity(h.entity)), h.hoverable);
    }
    // The list has gaps between the known types (406, 411, 413) as well as values outside their
    // range, so a plain range check would not satisfy it.
    for (int unknown : {406, 411, 413, -1, 500}) {
        SCOPED_TRACE(unknown);
        // Constructed outside catchException on purpose of the check: an unknown type must not
        // fail in the constructor but at the first question that depends on it.
        DEOperationCreateCGSymbol op(s.manager, none, s.input(0, unknown));
        const qnbase::Exception x = catchException([&] { op.isHoverable(*s.manager.getEntity(v)); });
        EXPECT_EQ(x.getMessage(0), "Unknown cgId");
        EXPECT_EQ(x.getFile(0), "deoperationcreatecgsymbol");
    }
    // Through the facade: activating, hovering, pressing and clicking raise it.
    s.select({v});
    // The activation raises, yet the events after it are expected to reach the same operation and
    // raise again. A failed activation therefore leaves the operation in place instead of rolling
    // it back.
    EXPECT_EQ(catchException([&] { s.manager.activateOperation(CreateCGSymbol, s.input(0, 406)); }).getMessage(0),
              "Unknown cgId");
    for (DEEntityEventType type : {DEEntityEventType::Hovered, DEEntityEventType::Pressed, DEEntityEventType::Selected}) {
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_EQ(catchException([&] { s.manager.handleEntityEvent(detest::event(type, v)); }).getMessage(0),
                  "Unknown cgId");
    }
}
TEST(DEOperationCreateCGSymbol, GivenTypesCompletenessAndHover) { IN_FRESH_PROCESS(givenTypesCompletenessAndHover()); }

// The calls of the advisor from the first call named first on.
std::vector<std::string> callsFrom(const detest::ClientAdvisor& a, const std::string& first) {
    // The list is taken once into a local, because both iterators of the result must come from the
    // same container. If first does not occur, the result is empty, so a comparison with an
    // expected list fails and shows the difference.
    std::vector<std::string> all = a.actions();
    auto it = std::find(all.begin(), all.end(), first);
    return {it, all.end()};
}

// Compares whole strings, so "operationCompleted" does not match "operationCompletedAtStart". The
// test of the commit inside activation relies on this to tell the two apart.
bool has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The only symbol of the advisor's last record, applied back to the manager: now a model
// symbol. The record is not a full update.
const DESymbolData& appliedBack(DrawEditManager& m, const detest::ClientAdvisor& a) {
    // Throws where a test body would use ASSERT, since the fatal assertions of gtest need a
    // function returning void and this one returns a reference.
    if (a.sent.empty() || !a.sent.back()) throw std::logic_error("no record sent");
    EXPECT_FALSE(a.sent.back()->fullUpdate());
    // A copy, not a reference: applying the record changes the manager's set, and the new symbol
    // is found as the difference between the ids before and after. Symbols that were there
    // already, as in a scene with an earlier model symbol, do not disturb the result.
    const std::set<int> before = m.getSymbolIds();
    m.applyChanges(*a.sent.back());
    std::vector<int> added;
    for (int id : m.getSymbolIds())
        if (before.count(id) == 0) added.push_back(id);
    if (added.size() != 1) throw std::logic_error("not one symbol added");
    return m.getSymbolDataFromId(added[0]);
}

// Type 407 with two vertices is complete before the operation starts, so there is no click to wait
// for. Creation, commit and the removal of the temporary symbol all happen within
// activateOperation, and the client hears of it through a callback of its own.
void presetCoincidentCommitsInsideActivate() {
    StubScene s(ruleSketch());
    s.select({vertexRef(PointA, 0), vertexRef(PointB, 0)});
    // Drops the calls logged while selecting, so that what follows belongs to the activation
    // alone.
    s.advisor.clear();
    s.manager.activateOperation(CreateCGSymbol, s.input(0, 407));
    const std::vector<std::string> calls = s.advisor.actions();
    EXPECT_TRUE(has(calls, "operationCompletedAtStart"));
    EXPECT_FALSE(has(calls, "operationCompleted"));
    EXPECT_EQ(callsFrom(s.advisor, "sendChanges"),
              (std::vector<std::string>{"sendChanges", "requestRedraw(1)", "operationCompletedAtStart"}));
    // The temporary symbol is gone; the record carries it, pickable, with both picks.
    EXPECT_TRUE(s.manager.getSymbolIds().empty());
    EXPECT_FALSE(s.manager.getEntity(vertexRef(PointA, 0))->isSelected());
    // Applied back, it is a model symbol of the sketch over both picks, pickable and laid out;
    // the next record is empty.
    const DESymbolData& symbol = appliedBack(s.manager, s.advisor);
    const int id = symbol.getEntityId();
    EXPECT_EQ(symbol.getSymbolType(), DESymbolDataUtil::Coincident);
    qnvec::Vector<DrawEditManager::EntitySelection> picks;
    s.manager.getSymbolSelections(id, picks);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1].objectId, PointB);
    EXPECT_TRUE(symbol.isPickable());
    EXPECT_TRUE(symbol.isDraggable());
    EXPECT_TRUE(symbol.hasPart(0));
    // Once applied back, the symbol belongs to the model, and the call that removes temporary
    // symbols must refuse its id.
    EXPECT_EQ(catchException([&] { s.manager.deleteTempSymbol(id); }).getMessage(0), "Internal_geometry_error");
    // Asked in both modes, since a change still pending in either would send the committed symbol
    // a second time.
    EXPECT_EQ(s.manager.getChanges(true), nullptr);
    EXPECT_EQ(s.manager.getChanges(false), nullptr);
}
TEST(DEOperationCreateCGSymbol, PresetCoincidentCommitsInsideActivate) {
    IN_FRESH_PROCESS(presetCoincidentCommitsInsideActivate());
}

void dimensionFollowsThePointerAndCommitsOnClick() {
    StubScene s(ruleSketch());
    s.select({vertexRef(PointA, 0), vertexRef(PointB, 0)});
    s.manager.activateOperation(CreateCGSymbol, s.input(1, 0));
    // Looks the symbol up afresh on each call, because a change of type may replace it by another
    // one with a new id; a reference kept across a move could dangle. It also checks that there is
    // exactly one symbol and that its feature is (-1, -1), so it is not yet a model symbol.
    auto temp = [&]() -> const DESymbolDataDistance& {
        const std::set<int>& ids = s.manager.getSymbolIds();
        if (ids.size() != 1) throw std::logic_error("not one temporary symbol");
        EXPECT_EQ(s.manager.getFeatureForSymbolId(*ids.begin()), std::make_pair(-1, -1));
        return dynamic_cast<const DESymbolDataDistance&>(s.manager.getSymbolDataFromId(*ids.begin()));
    };
    // Before any move the pair shows the plain distance, whose direction is (0, 0); the horizontal
    // and vertical ones have (1, 0) and (0, 1).
    detest::expectPoint(temp().getDir(), DVec2(0, 0));
    EXPECT_FALSE(temp().isPickable());
    struct Move {
        DVec2 pointer;
        DVec2 dir;
        const char* text;
    };
    // The points differ by 10 in x and 5 in y, which gives the texts "10" and "5" for the two axes
    // and sqrt(125), about 11.18, for the plain distance. The order counts: (5, 21) must directly
    // follow (5, 20), because that step checks that an unchanged type keeps its symbol.
    for (const Move& m : std::vector<Move>{{{5, 20}, {1, 0}, "10"}, {{5, 21}, {1, 0}, "10"}, {{20, 2.5}, {0, 1}, "5"},
                                           {{5, 1}, {0, 0}, "11.18"}}) {
        SCOPED_TRACE(m.pointer.y);
        const int before = *s.manager.getSymbolIds().begin();
        // The result is false although the symbol follows the pointer; in the dragging test below,
        // a move that drags a symbol part returns true.
        EXPECT_FALSE(s.manager.handleEntityEvent(detest::event(DEEntityEventType::Moved, {}, m.pointer)));
        detest::expectPoint(temp().getDir(), m.dir);
        EXPECT_EQ(temp().getText(), m.text);
        // A move that keeps the type keeps the symbol.
        if (m.pointer.y == 21) {
            EXPECT_EQ(*s.manager.getSymbolIds().begin(), before);
        }
    }
    s.advisor.clear();
    // A click on no entity commits what is shown. It repeats the pointer of the last move, so the
    // type stays the plain distance that the applied record is checked for.
    s.manager.handleEntityEvent(detest::event(DEEntityEventType::Selected, {}, {5, 1}));
    EXPECT_EQ(callsFrom(s.advisor, "sendChanges"),
              (std::vector<std::string>{"sendChanges", "requestRedraw(1)", "operationCompleted"}));
    EXPECT_TRUE(s.manager.getSymbolIds().empty());
    EXPECT_EQ(appliedBack(s.manager, s.advisor).getSymbolType(), DESymbolDataUtil::Distance);
}
TEST(DEOperationCreateCGSymbol, DimensionFollowsThePointerAndCommitsOnClick) {
    IN_FRESH_PROCESS(dimensionFollowsThePointerAndCommitsOnClick());
}

void picksAreSubstitutedAndStaleSymbolsForgotten() {
    StubScene s(ruleSketch());
    // A corner vertex for a perpendicular stands for its two edges.
    s.select({vertexRef(RightCorner, 1)});
    s.manager.activateOperation(CreateCGSymbol, s.input(0, 408));
    ASSERT_EQ(s.advisor.sent.size(), 1u);
    qnvec::Vector<DrawEditManager::EntitySelection> selections;
    // Applying the record turns the perpendicular into a model symbol, so the next step has a
    // model symbol and a temporary one side by side.
    const int model = appliedBack(s.manager, s.advisor).getEntityId();
    s.manager.getSymbolSelections(model, selections);
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0].kind, 1);
    EXPECT_EQ(selections[1].kind, 1);
    // The two picks must be different edges of the corner, not one edge entered twice.
    EXPECT_NE(selections[0].partId, selections[1].partId);
    // A straight edge for a distance stands for its end vertices, first then second.
    s.select({edgeRef(Line30, 0)});
    s.manager.activateOperation(CreateCGSymbol, s.input(1, 0));
    ASSERT_EQ(s.manager.getSymbolIds().size(), 2u);
    // The set is ordered, so its last id is the largest; the check that follows confirms that this
    // is the newly made symbol and not the model one.
    const int temp = *s.manager.getSymbolIds().rbegin();
    EXPECT_GT(temp, model);
    qnvec::Vector<DrawEditManager::EntitySelection> picks;
    s.manager.getSymbolSelections(temp, picks);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0].kind, 0);
    // The order matters for the symbol, so the start vertex 0 has to come before the end vertex 1.
    EXPECT_EQ(picks[0].partId, 0);
    EXPECT_EQ(picks[1].partId, 1);
    // A record that replaces the symbols takes the temporary one along: the operation forgets it
    // instead of failing on every later click and at the end.
    const auto content = detest::RecordBuilder().addGeneric(10, {{1, detest::pointRep({0, 0})}}).build(2);
    s.manager.applyChanges(*detest::readRecord(detest::cgRecordBytes(2, *content, {})));
    EXPECT_FALSE(s.manager.symbolExists(temp));
    // Neither this click, the move nor the deactivation has an expectation of its own: an
    // exception from using the vanished symbol id would fail the test.
    s.manager.handleEntityEvent(detest::event(DEEntityEventType::Selected, {}, {1, 1}));
    s.manager.handleEntityEvent(detest::event(DEEntityEventType::Moved, {}, {1, 1}));
    s.manager.deactivateOperation(CreateCGSymbol);
}
TEST(DEOperationCreateCGSymbol, PicksAreSubstitutedAndStaleSymbolsForgotten) {
    IN_FRESH_PROCESS(picksAreSubstitutedAndStaleSymbolsForgotten());
}

// The logging implementation: two line segments, objects 1 and 3.
struct LogScene : detest::OperationScene {
    LogScene()
        : OperationScene({detest::lineSegmentBlock({0, 0}, {10, 0}), detest::lineSegmentBlock({0, 5}, {10, 5})},
                         InteractiveEdit) {}
    // Passes no picks: entities marked on the manager before this call are what the operation
    // starts with.
    void activate(int kind, int cgId) {
        DEOperationInput in;
        in.advisor = &advisor;
        in.createKind = kind;
        in.cgId = cgId;
        manager.activateOperation(CreateCGSymbol, in);
    }
};

TEST(DEOperationCreateCGSymbol, EqualDistanceInTwoHalves) {
    LogScene s;
    // Type 410 needs four picks. The two ends of object 1 are the first half, and until the second
    // half exists they are entered twice to make up the four.
    s.manager.markEntity(vertexRef(1, 0), Selected, true, true);
    s.manager.markEntity(vertexRef(1, 1), Selected, true, true);
    s.activate(0, 410);
    // The first half shows the doubled picks and waits.
    EXPECT_EQ(s.symbolCalls(), (std::vector<std::string>{"createTempSymbol(410,0:1:0,0:1:1,0:1:0,0:1:1)",
                                                         "computeSymbolProperties(1000,0)"}));
    EXPECT_FALSE(has(s.advisor.actions(), "operationCompletedAtStart"));
    EXPECT_TRUE(has(s.advisor.actions(), "setMouseCapture(1)"));
    s.symbolCalls().clear();
    // The click on nothing closes the first half. It must neither build nor commit a symbol, and
    // it clears the selection so that the next picks count as the second pair.
    s.handle(DEEntityEventType::Selected, {}, {3, 3});
    EXPECT_TRUE(s.symbolCalls().empty());
    EXPECT_FALSE(s.manager.getEntity(vertexRef(1, 0))->isSelected());
    // The second pair builds the symbol from both halves; one more empty click commits it.
    s.handle(DEEntityEventType::Selected, vertexRef(3, 0), {0, 5});
    // One vertex is half a pair, so nothing is rebuilt until the other end of object 3 is picked.
    EXPECT_TRUE(s.symbolCalls().empty());
    s.handle(DEEntityEventType::Selected, vertexRef(3, 1), {10, 5});
    EXPECT_EQ(s.symbolCalls(), (std::vector<std::string>{"createTempSymbol(410,0:1:0,0:1:1,0:3:0,0:3:1)",
                                                         "computeSymbolProperties(1001,0)",
                                                         "computeSymbolProperties(1001,0)"}));
    s.symbolCalls().clear();
    s.advisor.clear();
    s.handle(DEEntityEventType::Selected, {}, {7, 7});
    // Symbol 1000 from the first half stayed alive while 1001 was shown, so the commit has to
    // remove both; deleting just the latest would leave a temporary symbol behind.
    EXPECT_EQ(s.symbolCalls(), (std::vector<std::string>{"deleteTempSymbol(1000)", "deleteTempSymbol(1001)"}));
    EXPECT_EQ(callsFrom(s.advisor, "sendChanges"),
              (std::vector<std::string>{"sendChanges", "requestRedraw(1)", "operationCompleted"}));
}

TEST(DEOperationCreateCGSymbol, ClickOnASelectedVertexRebuildsAndAngleWaitsForAMove) {
    LogScene s;
    s.activate(0, 405);
    s.handle(DEEntityEventType::Selected, vertexRef(1, 1), {10, 0});
    // One vertex completes an angle, which the rebuild does not place.
    EXPECT_EQ(s.symbolCalls(), (std::vector<std::string>{"createTempSymbol(405,0:1:1)"}));
    // The move supplies the placement: the rebuild after the click created symbol 1000 without
    // computing its properties.
    s.handle(DEEntityEventType::Moved, {}, {4, 4});
    EXPECT_EQ(s.symbolCalls().back(), "computeSymbolProperties(1000,0)");
    // Unselecting it drops the symbol and builds none.
    s.symbolCalls().clear();
    // A second click on the same vertex takes it out of the selection again. The angle is then
    // incomplete, so the old symbol is deleted and no createTempSymbol follows.
    s.handle(DEEntityEventType::Selected, vertexRef(1, 1), {10, 0});
    EXPECT_EQ(s.symbolCalls(), (std::vector<std::string>{"deleteTempSymbol(1000)"}));
    EXPECT_EQ(s.advisor.actions().back(), "requestRedraw(0)");
}

// Symbol parts can be dragged and deleted while the creation operation is active, so this test
// uses a symbol that exists beforehand, with id 5, next to the temporary one with id 1000.
TEST(DEOperationCreateCGSymbol, SymbolPartsAreDraggedAndDeleted) {
    LogScene s;
    s.impl().addSymbol(5, 2);
    s.activate(1, 0);
    // No picks in kind 1: complete, and the manager is asked with none.
    EXPECT_EQ(s.symbolCalls(), (std::vector<std::string>{"createTempSymbol(414)", "computeSymbolProperties(1000,0)"}));
    s.manager.runSketchAction(DeselectAll, 0);
    // Clears the creation calls and whatever the deselection logged, so that the comparison after
    // the drag sees the drag alone.
    s.symbolCalls().clear();
    const RDEntity label{5, 1, TextLabelPart};
    s.handle(DEEntityEventType::Pressed, label, {1, 1});
    // A move to the very point of the press is not yet a drag. It returns false and computes
    // nothing, which is why the two moves leave a single computeSymbolProperties call.
    EXPECT_FALSE(s.handle(DEEntityEventType::Moved, {}, {1, 1}));
    EXPECT_TRUE(s.handle(DEEntityEventType::Moved, {}, {2, 3}));
    EXPECT_EQ(s.symbolCalls(), (std::vector<std::string>{"computeSymbolProperties(5,1)"}));
    s.advisor.clear();
    // The release sends the dragged symbol's change but does not complete the operation, so
    // neither completion callback may appear. It also leaves the sketch status at 0, and the
    // status is set back to 1 before the test goes on.
    s.handle(DEEntityEventType::Released, {}, {2, 3});
    EXPECT_EQ(s.advisor.actions(), (std::vector<std::string>{"sendChanges", "requestRedraw(1)"}));
    EXPECT_EQ(static_cast<int>(s.manager.getSketchStatus()), 0);
    // Action 6 asks the client to delete the selected symbols.
    s.manager.setSketchStatus(SketchStatus(1));
    s.handle(DEEntityEventType::Selected, label, {2, 3});
    ASSERT_TRUE(s.manager.getEntity(label)->isSelected());
    s.advisor.clear();
    s.manager.runSketchAction(DeleteSelection, 0);
    ASSERT_EQ(s.advisor.selectionRequests.size(), 1u);
    EXPECT_EQ(s.advisor.selectionRequests[0].kind, 2);
    // The client is told the feature of the symbol, the pair (105, 0), and not the symbol id 5.
    EXPECT_EQ(s.advisor.selectionRequests[0].symbolFeatures, (std::set<std::pair<int, int>>{{105, 0}}));
    EXPECT_TRUE(s.advisor.selectionRequests[0].edgeIdsByObject.empty());
    // Completion has to come directly after the request, hence the fixed index 1 into the calls
    // that start with the request.
    EXPECT_EQ(callsFrom(s.advisor, "handleRequest(2)")[1], "operationCompleted");
    EXPECT_FALSE(s.manager.getEntity(label)->isSelected());
}

// The record here holds generic content alone, without the constraint-geometry record that
// StubScene wraps around its content. Points, kind and pointer match the dimension test, where
// they yield a symbol; here the same script must pass without an exception, a sent record or a
// completion.
TEST(DEOperationCreateCGSymbol, FreeDrawingShowsNothing) {
    DrawEditManager m;
    detest::ClientAdvisor advisor(m);
    m.applyChanges(*detest::RecordBuilder().addGeneric(10, {{1, detest::pointRep({0, 0})}, {3, detest::pointRep({10, 5})}}).build(1));
    m.setSketchStatus(SketchStatus(1));
    m.markEntity(vertexRef(1, 0), Selected, true, true);
    m.markEntity(vertexRef(3, 0), Selected, true, true);
    DEOperationInput in;
    in.advisor = &advisor;
    in.createKind = 1;
    m.activateOperation(CreateCGSymbol, in);
    m.handleEntityEvent(detest::event(DEEntityEventType::Moved, {}, {5, 20}));
    m.handleEntityEvent(detest::event(DEEntityEventType::Selected, {}, {5, 20}));
    EXPECT_TRUE(advisor.sent.empty());
    EXPECT_FALSE(has(advisor.actions(), "operationCompleted"));
    // Ending the operation must also work when it has no temporary symbol to remove.
    m.deactivateOperation(CreateCGSymbol);
}

}  // namespace
