// Tests of the fillet operation: radius, limitation and preview on generic shapes, the fillet
// request, the press-move-release states, and the fillet-vertex filter that the facade applies
// while the operation is current.
#include "deoperationfillet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "catchexception.h"
#include "desymboldata.h"
#include "desymbolpart.h"
#include "drawedittestutil.h"
#include "freshprocess.h"

namespace {

using qnvec::DVec2;
using detest::RecordBuilder;

RDEntity vertex(int object, int part) { return {object, part, VertexPart}; }
RDEntity edge(int object, int part) { return {object, part, EdgePart}; }

// Records what the fillet operation hands over besides the call names.
class FilletAdvisor : public detest::RecordingAdvisor {
public:
    struct Preview {
        qnvec::Vector<DVec2> centres;
        qnvec::Vector<double> radii;
        qnvec::Vector<DVec2> first;
        qnvec::Vector<DVec2> second;
    };
    std::vector<Preview> previews;
    std::vector<int> requestKinds;
    DEAdvisorFilletRequest fillet;
    DEAdvisorEntityRequest entity;
    std::vector<int> cursors;

    void setFilletPreview(const qnvec::Vector<DVec2>& c, const qnvec::Vector<double>& r, const qnvec::Vector<DVec2>& a,
                          const qnvec::Vector<DVec2>& b) override {
        RecordingAdvisor::setFilletPreview(c, r, a, b);
        previews.push_back({c, r, a, b});
    }
    void handleRequest(const DEAdvisorRequest& request) override {
        RecordingAdvisor::handleRequest(request);
        requestKinds.push_back(request.kind);
        if (request.kind == 3) fillet = static_cast<const DEAdvisorFilletRequest&>(request);
        if (request.kind == 0) entity = static_cast<const DEAdvisorEntityRequest&>(request);
    }
    void setCursor(int cursor) override {
        RecordingAdvisor::setCursor(cursor);
        cursors.push_back(cursor);
    }
    int count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }
};

// A generic shape of straight edges given by vertex pairs.
qnutil::FreeDrawEditGenericRep shape(const std::vector<DVec2>& points, const std::vector<std::pair<int, int>>& edges) {
    qnutil::FreeDrawEditGenericRep r = detest::polylineRep(points);
    r.edges.clear();
    for (const auto& [a, b] : edges) {
        qnutil::FreeDrawEditGenericRep::Edge e;
        e.kind = 0;
        e.degree = -1;
        e.startVertex = a;
        e.endVertex = b;
        r.edges.push_back(e);
    }
    r.numEdges = static_cast<int>(r.edges.size());
    return r;
}

// Both straight edges leave the corner at vertex 0: for (10, 0) and for (0, 10), shifted by o.
qnutil::FreeDrawEditGenericRep rightAngle(DVec2 o = {0, 0}, double firstLength = 10) {
    return shape({o, o + DVec2(firstLength, 0), o + DVec2(0, 10)}, {{0, 1}, {0, 2}});
}

class FilletTest : public ::testing::Test {
protected:
    DrawEditManager m;
    FilletAdvisor advisor;
    int revision = 0;

    // A record of a new revision with one generic feature of these objects.
    void load(const std::vector<std::pair<int, qnutil::FreeDrawEditGenericRep>>& objects) {
        m.applyChanges(*RecordBuilder().addGeneric(1, objects).build(++revision));
    }
    void activate() {
        DEOperationInput input;
        input.advisor = &advisor;
        m.activateOperation(Fillet, input);
        m.setSketchStatus(SketchStatus(1));
        advisor.calls.clear();
        advisor.cursors.clear();
    }
    bool event(DEEntityEventType type, const RDEntity& e, const DVec2& p = {}, unsigned int modifiers = 0) {
        DEEntityEvent ev;
        ev.type = static_cast<int>(type);
        ev.entity = e;
        ev.position = p;
        ev.modifiers = modifiers;
        return m.handleEntityEvent(ev);
    }
    bool press(const RDEntity& e, const DVec2& p) { return event(DEEntityEventType::Pressed, e, p); }
    bool move(const DVec2& p) { return event(DEEntityEventType::Moved, {}, p); }
    bool release(const DVec2& p = {}) { return event(DEEntityEventType::Released, {}, p); }
    void select(const RDEntity& e) { event(DEEntityEventType::Selected, e); }
    void symbolsAreEditedThroughTheClient();
    // The radii of the last preview, one per corner.
    void expectRadii(const std::vector<double>& radii) {
        const auto& got = lastPreview().radii;
        ASSERT_EQ(got.size(), radii.size());
        for (std::size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(got[i], radii[i], 1e-9) << i;
    }
    const FilletAdvisor::Preview& lastPreview() {
        static const FilletAdvisor::Preview none;
        EXPECT_FALSE(advisor.previews.empty());
        return advisor.previews.empty() ? none : advisor.previews.back();
    }
};

void expectPoint(const DVec2& got, const DVec2& want) { detest::expectPoint(got, want, 1e-9); }

// The pointer (3, 1) has its foot (2, 2) on the bisector: radius 2, centre (2, 2), tangent
// points (2, 0) and (0, 2), whichever way the edges run; the release requests that radius.
TEST_F(FilletTest, RightAngleCorner) {
    struct Case {
        const char* name;
        qnutil::FreeDrawEditGenericRep rep;
        int corner;
    };
    const Case cases[] = {
        {"both edges from the corner", rightAngle(), 0},
        {"a path through the corner", detest::polylineRep({{10, 0}, {0, 0}, {0, 10}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advisor.previews.clear();
        load({{1, c.rep}});
        activate();
        EXPECT_FALSE(press(vertex(1, c.corner), {0, 0}));
        EXPECT_TRUE(move({3, 1}));
        const auto& p = lastPreview();
        ASSERT_EQ(p.radii.size(), 1u);
        EXPECT_NEAR(p.radii[0], 2, 1e-9);
        expectPoint(p.centres[0], {2, 2});
        expectPoint(p.first[0], {2, 0});
        expectPoint(p.second[0], {0, 2});
        EXPECT_EQ(advisor.cursors.back(), 10);
        EXPECT_FALSE(release());
        ASSERT_EQ(advisor.requestKinds, std::vector<int>{3});
        EXPECT_NEAR(advisor.fillet.radius, 2, 1e-9);
        ASSERT_EQ(advisor.fillet.vertexIdsByObject.size(), 1u);
        EXPECT_EQ(advisor.fillet.vertexIdsByObject[1], qnvec::Vector<int>{c.corner});
        EXPECT_EQ(m.getSketchStatus(), 0);
        EXPECT_EQ(advisor.calls.back(), "setMouseCapture");
        advisor.requestKinds.clear();
    }
}

// Corners at both ends of the edge from (0, 0) to (10, 0): radius 4 trims it to [0.4, 0.6];
// radius 6 would cross the tangent points, so both keep 4.
TEST_F(FilletTest, TwoCornersOnOneEdgeKeepTheirLastRadius) {
    load({{1, detest::polylineRep({{0, 10}, {0, 0}, {10, 0}, {10, 10}})}});
    activate();
    select(vertex(1, 2));
    press(vertex(1, 1), {0, 0});
    EXPECT_TRUE(move({5, 3}));
    expectRadii({4, 4});
    expectPoint(lastPreview().centres[1], {6, 4});
    EXPECT_TRUE(move({7, 5}));
    expectRadii({4, 4});
    expectPoint(lastPreview().centres[0], {4, 4});
    release();
    EXPECT_NEAR(advisor.fillet.radius, 4, 1e-9);
    EXPECT_EQ(advisor.fillet.vertexIdsByObject[1], (qnvec::Vector<int>{1, 2}));
}

// The first edge of object 1 is 3 long: radius 5 does not fit there, so its radius 2 from the
// move before bounds the pressed corner of object 3 too.
TEST_F(FilletTest, RadiusTooLargeForOneCornerBoundsAll) {
    load({{1, rightAngle({0, 0}, 3)}, {3, rightAngle({20, 0})}});
    activate();
    select(vertex(1, 0));
    press(vertex(3, 0), {20, 0});
    EXPECT_TRUE(move({23, 1}));
    expectRadii({2, 2});
    EXPECT_TRUE(move({26, 4}));
    expectRadii({2, 2});
    expectPoint(lastPreview().centres[0], {22, 2});
    release();
    EXPECT_NEAR(advisor.fillet.radius, 2, 1e-9);
    EXPECT_EQ(advisor.fillet.vertexIdsByObject[3], qnvec::Vector<int>{0});
    EXPECT_EQ(advisor.fillet.vertexIdsByObject[1], qnvec::Vector<int>{0});

    // The next drag starts from nothing: radius 5 at once is too large for object 1, whose
    // radius is then 0, not the 2 of the drag before.
    select(vertex(1, 0));
    select(vertex(1, 0));
    m.setSketchStatus(SketchStatus(1));
    press(vertex(3, 0), {20, 0});
    EXPECT_TRUE(move({26, 4}));
    expectRadii({0, 0});
}

// A selected corner whose edges continue straight gets no fillet: the limited radius stays 0.
TEST_F(FilletTest, CollinearCornerKeepsTheRadiusAtZero) {
    load({{1, detest::polylineRep({{0, 0}, {10, 0}, {20, 0}})}, {3, rightAngle({30, 0})}});
    activate();
    select(vertex(1, 1));
    press(vertex(3, 0), {30, 0});
    EXPECT_TRUE(move({33, 1}));
    EXPECT_TRUE(move({34, 2}));
    expectRadii({0, 0});
    expectPoint(lastPreview().centres[0], {30, 0});
    release();
    EXPECT_EQ(advisor.fillet.radius, 0);
}

// Pressed on the straight corner itself, the bisector has no direction: moves change nothing.
TEST_F(FilletTest, MoveWithoutFiniteRadiusIsIgnored) {
    load({{1, detest::polylineRep({{0, 0}, {10, 0}, {20, 0}})}});
    activate();
    press(vertex(1, 1), {10, 0});
    EXPECT_FALSE(move({12, 3}));
    EXPECT_FALSE(move({13, 4}));
    EXPECT_EQ(advisor.count("setFilletPreview"), 0);
    release();
    EXPECT_EQ(advisor.fillet.radius, 0);
}

// Per object, an unselected pressed vertex comes first, then the selected vertices in
// selection order; a selected pressed vertex comes once, in its place.
TEST_F(FilletTest, RequestOrder) {
    load({{1, detest::polylineRep({{0, 10}, {0, 0}, {10, 0}, {10, 10}, {20, 10}})}, {3, rightAngle({40, 0})}});
    activate();
    select(vertex(1, 3));
    select(vertex(3, 0));
    select(vertex(1, 1));
    struct Case {
        RDEntity pressed;
        DVec2 at;
        qnvec::Vector<int> object1;
    };
    for (const Case& c : {Case{vertex(1, 2), {10, 0}, {2, 3, 1}}, Case{vertex(1, 1), {0, 0}, {3, 1}}}) {
        SCOPED_TRACE(c.pressed.partId);
        m.setSketchStatus(SketchStatus(1));
        press(c.pressed, c.at);
        move(c.at + DVec2(0.2, 0.1));
        release();
        EXPECT_EQ(advisor.fillet.vertexIdsByObject[1], c.object1);
        EXPECT_EQ(advisor.fillet.vertexIdsByObject[3], qnvec::Vector<int>{0});
    }
}

// A corner whose object went away during the drag is left out of the next preview.
TEST_F(FilletTest, CornerGoneDuringTheDragIsLeftOut) {
    load({{1, rightAngle()}, {3, rightAngle({20, 0})}});
    activate();
    select(vertex(1, 0));
    press(vertex(3, 0), {20, 0});
    move({23, 1});
    expectRadii({2, 2});
    load({{3, rightAngle({20, 0})}});
    EXPECT_TRUE(move({24, 2}));
    expectRadii({3});
}

TEST_F(FilletTest, PressMoveReleaseStates) {
    load({{1, detest::polylineRep({{10, 0}, {0, 0}, {0, 10}})}});
    activate();
    // Press and release without a move: no request, capture released.
    press(vertex(1, 1), {0, 0});
    EXPECT_EQ(advisor.calls.front(), "setMouseCapture");
    EXPECT_EQ(advisor.cursors, std::vector<int>{10});
    release();
    EXPECT_TRUE(advisor.requestKinds.empty());
    EXPECT_EQ(advisor.calls.back(), "setMouseCapture");
    EXPECT_FALSE(move({3, 1}));
    EXPECT_EQ(advisor.count("setFilletPreview"), 0);

    // A first move to the press position itself does not start the drag; a press on nothing
    // keeps the pressed state.
    press(vertex(1, 1), {0, 0});
    EXPECT_FALSE(move({0, 0}));
    EXPECT_FALSE(press({}, {5, 5}));
    EXPECT_EQ(advisor.count("setFilletPreview"), 0);
    EXPECT_TRUE(move({3, 1}));
    release();
    EXPECT_EQ(advisor.requestKinds, std::vector<int>{3});

    // An end vertex (one edge) is not hoverable in this operation: no press state.
    advisor.calls.clear();
    press(vertex(1, 0), {10, 0});
    EXPECT_EQ(advisor.count("setMouseCapture"), 0);
    EXPECT_FALSE(move({3, 1}));

    // Sketch status 0 refuses the drag silently, 2 asks the client (kind 5).
    struct Case {
        int sketchStatus;
        std::vector<int> requests;
    };
    for (const Case& c : {Case{0, {}}, Case{2, {5}}}) {
        SCOPED_TRACE(c.sketchStatus);
        advisor.requestKinds.clear();
        m.setSketchStatus(SketchStatus(c.sketchStatus));
        press(vertex(1, 1), {0, 0});
        EXPECT_FALSE(move({3, 1}));
        EXPECT_FALSE(move({4, 1}));
        EXPECT_EQ(advisor.requestKinds, c.requests);
        release();
        EXPECT_EQ(advisor.requestKinds, c.requests);
    }
}

// A selected entry that no longer exists refuses the press (cursor 2); an edge that the client
// selected through the manager is refused when the request is built, and nothing is sent.
TEST_F(FilletTest, SelectionThatCannotBeFilleted) {
    load({{1, rightAngle()}});
    activate();
    m.markEntity(vertex(7, 0), Selected, true, true);
    press(vertex(1, 0), {0, 0});
    EXPECT_EQ(advisor.cursors, std::vector<int>{2});
    EXPECT_EQ(advisor.count("setMouseCapture"), 0);
    EXPECT_FALSE(move({3, 1}));
    m.markEntity(vertex(7, 0), Selected, false, true);

    m.markEntity(edge(1, 0), Selected, true, true);
    press(vertex(1, 0), {0, 0});
    EXPECT_TRUE(move({3, 1}));
    const qnbase::Exception e = catchException([&] { release(); });
    EXPECT_EQ(e.getMessage(0), "Should not happen!");
    EXPECT_EQ(e.getFile(0), "deoperationfillet");
    EXPECT_TRUE(advisor.requestKinds.empty());
}

// Clicks select corner vertices only; double clicks on sketch parts send nothing; hovering marks
// a hoverable entity.
TEST_F(FilletTest, ClicksAndHover) {
    load({{1, detest::polylineRep({{10, 0}, {0, 0}, {0, 10}})}});
    activate();
    struct Case {
        RDEntity e;
        bool selected;
    };
    for (const Case& c : {Case{vertex(1, 1), true}, Case{vertex(1, 0), false}, Case{edge(1, 0), false}}) {
        SCOPED_TRACE(c.e.partId);
        select(c.e);
        EXPECT_EQ(m.getEntity(c.e)->isSelected(), c.selected);
        event(DEEntityEventType::DoubleClicked, c.e);
        EXPECT_TRUE(advisor.requestKinds.empty());
    }
    select(vertex(1, 1));
    EXPECT_FALSE(m.getEntity(vertex(1, 1))->isSelected());
    event(DEEntityEventType::Hovered, vertex(1, 1));
    EXPECT_TRUE(m.getEntity(vertex(1, 1))->isHovered());
    event(DEEntityEventType::Hovered, edge(1, 0));
    EXPECT_FALSE(m.getEntity(vertex(1, 1))->isHovered());
    EXPECT_FALSE(m.getEntity(edge(1, 0))->isHovered());
}

// Over the constraint-geometry stand-in's symbols: a symbol part is hoverable but not
// selectable here, and a double click on it or on its symbol asks for the symbol's feature.
void FilletTest::symbolsAreEditedThroughTheClient() {
    DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
    m.setPlaneScreenMap(std::make_shared<detest::FixedScaleMap>(2.0f));
    m.applyChanges(*detest::readRecord(
        detest::cgRecordBytes(2, *detest::symbolGeometry(), {}, std::nullopt, detest::symbolsOfEveryKind())));
    activate();
    // The distance (symbol 3) of feature 4.
    const RDEntity part = m.getSymbolDataFromId(3).getPart(0).getRDEntity();
    event(DEEntityEventType::Hovered, part);
    EXPECT_TRUE(m.getEntity(part)->isHovered());
    event(DEEntityEventType::Selected, part);
    EXPECT_FALSE(m.getEntity(part)->isSelected());
    struct Case {
        RDEntity e;
        int partId;
    };
    for (const Case& c : {Case{part, part.partId}, Case{{3, -1, CgSymbolObject}, -1}}) {
        SCOPED_TRACE(c.partId);
        advisor.requestKinds.clear();
        event(DEEntityEventType::DoubleClicked, c.e);
        EXPECT_EQ(advisor.requestKinds, std::vector<int>{0});
        EXPECT_EQ(advisor.entity.objectId, 4);
        EXPECT_EQ(advisor.entity.partId, c.partId);
        EXPECT_TRUE(advisor.entity.isSymbol);
    }
}

TEST_F(FilletTest, SymbolsAreEditedThroughTheClient) {
    IN_FRESH_PROCESS(symbolsAreEditedThroughTheClient());
}

// The facade's fillet-vertex filter: on from activateOperation (3) before activate, whatever the
// client sets meanwhile; afterwards the client's own last setting.
TEST_F(FilletTest, FilletVertexFilterFollowsTheOperation) {
    // Object 1: a path (vertex 1 a corner, vertex 2 auxiliary); object 3: a star of three edges
    // about vertex 0.
    load({{1, detest::polylineRep({{0, 0}, {1, 0}, {1, 1}, {0, 1}})},
          {3, shape({{5, 5}, {6, 5}, {5, 6}, {4, 5}}, {{0, 1}, {0, 2}, {0, 3}})}});
    const_cast<DEEntity&>(*m.getEntity(vertex(1, 2))).markStyle(Auxiliary, true);
    const auto allowed = [&](const RDEntity& e) { return m.isAllowedBySelectionFilter(*m.getEntity(e)); };
    for (int client : {0, 8}) {
        SCOPED_TRACE(client);
        m.setSelectionFilter(client);
        EXPECT_EQ(allowed(edge(1, 0)), client == 0);
        m.markEntity(edge(1, 0), Selected, true, true);
        activate();
        // activate already saw the filter: the edge was unselected.
        EXPECT_FALSE(m.getEntity(edge(1, 0))->isSelected());
        for (int word : {-1, 0, 8, 1}) {
            SCOPED_TRACE(word);
            if (word >= 0) m.setSelectionFilter(word);
            EXPECT_TRUE(allowed(vertex(1, 1)));
            EXPECT_FALSE(allowed(edge(1, 0)));
            EXPECT_FALSE(allowed(vertex(1, 0)));
            EXPECT_FALSE(allowed(vertex(1, 2)));
            EXPECT_FALSE(allowed(vertex(3, 0)));
        }
        m.setSelectionFilter(client);
        // A mode that cannot be created leaves the fillet current, and the filter with it.
        DEOperationInput input;
        input.advisor = &advisor;
        EXPECT_EQ(catchException([&] { m.activateOperation(DEOperationMode(7), input); }).getMessage(0),
                  "Internal_geometry_error");
        EXPECT_FALSE(allowed(edge(1, 0)));
        m.deactivateOperation(Fillet);
        EXPECT_EQ(allowed(edge(1, 0)), client == 0);
        EXPECT_EQ(allowed(vertex(1, 0)), client == 0);
        // Another operation after the fillet: the client's setting again.
        activate();
        m.activateOperation(InteractiveEdit, input);
        EXPECT_EQ(allowed(edge(1, 0)), client == 0);
        m.deactivateOperation(InteractiveEdit);
    }
}

}  // namespace
