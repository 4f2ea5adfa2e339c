// Tests of the free Bezier curve: blocks against Python's struct, refused blocks, parts and
// geometry by degree, drags, degenerate steps, moves and the manager's report.
#include "freedebeziercurve.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::Packed;
using detest::part;
using qnvec::DVec2;

// One control point with its weight. The members stand in the order in which bezierBlock writes
// them: x, y, then w.
struct Control {
    DVec2 p;
    double w;
};

// Packs the degree as an int, followed by one x, y, w triple of doubles per control. The degree is
// not checked against the number of controls, so the refusal cases can build blocks whose two
// counts disagree.
std::vector<unsigned char> bezierBlock(int degree, const std::vector<Control>& controls) {
    Packed b;
    b.i(degree);
    for (const Control& c : controls) b.d(c.p.x).d(c.p.y).d(c.w);
    return b.bytes;
}

// The inner weights differ from each other and from the end weights, so a swapped or dropped
// weight changes the bytes being compared.
const std::vector<Control> cubicControls = {{{0, 0}, 1}, {{1, 2}, 0.5}, {{3, 2}, 2}, {{4, 0}, 1}};

TEST(FreeDEBezierCurve, BlocksMatchPythonStruct) {
    std::vector<double> values = {3};
    for (const Control& c : cubicControls) values.insert(values.end(), {c.p.x, c.p.y, c.w});
    const auto cubic = detest::pyStruct("i12d", values);
    ASSERT_EQ(cubic, bezierBlock(3, cubicControls));
    // One 4-byte int plus 12 doubles of 8 bytes gives 4 + 96 = 100, which leaves no room for
    // padding after the int.
    ASSERT_EQ(cubic.size(), 100u);
    Managers m;
    FreeDEBezierCurve f(m.impl, 1);
    detest::buildFeature(f, cubic, {1});
    EXPECT_EQ(f.getPropertiesStreamSize(), 100u);
    const auto out = f.writePropertyBlock();
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end()), cubic);
    detest::expectPrefixesFail<FreeDEBezierCurve>(cubic);
    detest::expectPrefixesFail<FreeDEBezierCurve>(bezierBlock(1, {{{0, 0}, 1}, {{1, 1}, 1}}));
}

TEST(FreeDEBezierCurve, RefusedBlocksKeepTheCurve) {
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        const char* count;  // null: the stream's own failure
    };
    // A curve of degree n needs n + 1 triples. Degree 5 would need six but only two follow, and
    // the failure must name the degree. Degree 2 with two triples is also short, yet there the
    // failure comes from the stream.
    const Case cases[] = {
        {"negative degree", bezierBlock(-1, {}), "-1"},
        {"huge degree", bezierBlock(1 << 28, cubicControls), "268435456"},
        {"degree beyond the points", bezierBlock(5, {{{0, 0}, 1}, {{1, 1}, 1}}), "5"},
        {"one triple short", bezierBlock(2, {{{0, 0}, 1}, {{1, 1}, 1}}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEBezierCurve f(m.impl, 1);
        // The valid cubic is the state to be kept: after the refused block, the degree must still
        // be 3 with four points, so a failed read may not leave a half-replaced curve.
        detest::expectRereadFails(f, bezierBlock(3, cubicControls), c.block, c.count);
        EXPECT_EQ(f.getDegree(), 3);
        EXPECT_EQ(f.getControlPoints().size(), 4u);
    }
}

TEST(FreeDEBezierCurve, PartsByDegree) {
    struct Case {
        int degree;
        std::vector<Control> controls;
        int auxiliary;
    };
    const Case cases[] = {
        {1, {{{0, 0}, 1}, {{2, 1}, 1}}, 0},
        {2, {{{0, 0}, 1}, {{1, 1}, 2}, {{2, 0}, 1}}, 1},
        {3, cubicControls, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degree);
        Managers m;
        FreeDEBezierCurve f(m.impl, 1);
        detest::buildFeature(f, bezierBlock(c.degree, c.controls), {3});
        const FreeDERenderObject* o = f.getObjectByIndex(0);
        ASSERT_EQ(o->getNumberOfDrawVertices(), c.degree + 1);
        ASSERT_EQ(o->getNumberOfDrawEdges(), 1);
        EXPECT_EQ(o->getPrimaryVertexCount(), 2);
        EXPECT_EQ(o->getPrimaryEdgeCount(), 1);
        // Drawn vertices are not in control point order. The two ends come first as vertices 0 and
        // 1, and the inner points follow, shifted by one: in a cubic, vertex 2 is control point 1
        // and vertex 3 is control point 2.
        for (int v = 2; v <= c.degree; ++v) {
            EXPECT_TRUE(o->getDrawVertex(v).isAuxiliary());
            detest::expectPoint(o->getDrawVertex(v).getCoord(), c.controls[v - 1].p);
        }
        detest::expectPoint(o->getDrawVertex(0).getCoord(), c.controls.front().p);
        detest::expectPoint(o->getDrawVertex(1).getCoord(), c.controls.back().p);
        EXPECT_EQ(o->getDrawEdge(0).isStraight(), c.degree == 1);
        EXPECT_EQ(o->getDrawEdge(0).getStartVertex(), 0);
        EXPECT_EQ(o->getDrawEdge(0).getEndVertex(), 1);
        // Addresses are compared, so the getter must return the vertex held by the render object
        // and not an equal copy.
        EXPECT_EQ(f.getStartVertex(), &o->getDrawVertex(0));
        EXPECT_EQ(f.getEndVertex(), &o->getDrawVertex(1));
    }

    // Another degree draws nothing and fails wherever the degree matters.
    Managers m;
    // Constructing a quartic succeeds; the degree is refused only once objects are created or an
    // end vertex is requested.
    FreeDEBezierCurve quartic(m.impl, 1, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 0}}, {1, 1, 1, 1, 1});
    const qnbase::Exception e = catchException([&] { quartic.createObjects({1}); });
    EXPECT_EQ(e.getMessage(0), "Curve degree not supported");
    EXPECT_EQ(e.getFile(0), "freedebeziercurve");
    EXPECT_EQ(quartic.getNumObjects(), 0);
    EXPECT_EQ(catchException([&] { quartic.getStartVertex(); }).getMessage(0), "Curve degree not supported");
    EXPECT_EQ(catchException([&] { quartic.getEndVertex(); }).getMessage(0), "Curve degree not supported");
}

TEST(FreeDEBezierCurve, RationalQuadraticIsAQuarterCircle) {
    Managers m;
    FreeDEBezierCurve f(m.impl, 1);
    // With the middle weight cos 45° = sqrt(0.5), the curve is an exact unit arc. At t = 0.5 each
    // coordinate is 0.60355 / 0.85355 = 0.7071, so the norm is 1. If the weight were ignored, each
    // would be 0.75 and the norm about 1.06.
    detest::buildFeature(f, bezierBlock(2, {{{1, 0}, 1}, {{1, 1}, std::sqrt(0.5)}, {{0, 1}, 1}}), {1});
    const FreeDEEdge& e = f.getObjectByIndex(0)->getDrawEdge(0);
    for (double t : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0}) {
        SCOPED_TRACE(t);
        DVec2 p, d;
        e.evalPosDir(t, p, d);
        EXPECT_NEAR(p.norm(), 1, 1e-12);
        EXPECT_NEAR(p * d, 0, 1e-9);  // tangent to the circle
    }
}

TEST(FreeDEBezierCurve, DragTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int degree;
        bool edge;
        int id;
        DVec2 pointer;
        std::vector<DVec2> after;
    };
    // A quadratic case takes only the first three points, so its end vertex starts at {3, 2}.
    const std::vector<DVec2> before = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    const Case cases[] = {
        {"start vertex", 3, false, 0, {-1, -1}, {{-1, -1}, {1, 2}, {3, 2}, {4, 0}}},
        {"end vertex", 3, false, 1, {5, 1}, {{0, 0}, {1, 2}, {3, 2}, {5, 1}}},
        {"vertex 2 is control point 1", 3, false, 2, {1, 5}, {{0, 0}, {1, 5}, {3, 2}, {4, 0}}},
        {"vertex 3 is control point 2", 3, false, 3, {3, 5}, {{0, 0}, {1, 2}, {3, 5}, {4, 0}}},
        {"end vertex of a quadratic", 2, false, 1, {5, 1}, {{0, 0}, {1, 2}, {5, 1}}},
        {"edge moves every point", 3, true, 0, {3, 3}, {{1, 2}, {2, 4}, {4, 4}, {5, 2}}},
        {"NaN pointer on a vertex", 3, false, 2, {nan, 0}, before},
        {"infinite pointer on the edge", 3, true, 0, {std::numeric_limits<double>::infinity(), 0}, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEBezierCurve f(m.impl, 1);
        std::vector<Control> controls;
        for (int i = 0; i <= c.degree; ++i) controls.push_back({before[i], 1});
        detest::buildFeature(f, bezierBlock(c.degree, controls), {1});
        FreeDERenderObject* o = f.getObjectByIndex(0);
        // Has to precede the drag, as it records the state that the transformation starts from.
        f.setPropertiesPreTransformation();
        // The edge drag shifts all points by the pointer minus {2, 1}: {3, 3} gives {1, 2}, taking
        // {4, 0} to {5, 2}. A vertex drag ignores that reference and puts the point at the pointer
        // itself.
        f.dragEntity(0, part(o, c.edge, c.id), c.pointer, {2, 1}, false, false);
        ASSERT_EQ(f.getControlPoints().size(), c.after.size());
        for (std::size_t i = 0; i < c.after.size(); ++i) detest::expectPoint(f.getControlPoints()[i], c.after[i]);
        detest::expectPoint(o->getDrawVertex(0).getCoord(), c.after.front());
        detest::expectPoint(o->getDrawVertex(1).getCoord(), c.after.back());
        for (int v = 2; v <= c.degree; ++v) detest::expectPoint(o->getDrawVertex(v).getCoord(), c.after[v - 1]);
    }
}

TEST(FreeDEBezierCurve, MovesAndSnapping) {
    Managers m;
    FreeDEBezierCurve f(m.impl, 1);
    detest::buildFeature(f, bezierBlock(3, cubicControls), {1});
    const FreeDERenderObject* o = f.getObjectByIndex(0);
    EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(3), false, false));
    // An edge is refused even with both flags set.
    EXPECT_FALSE(f.allowSnapping(&o->getDrawEdge(0), true, true));

    MoveState ms;
    f.addEntitiesToMove(0, {}, {0, 1, 2}, ms);
    EXPECT_EQ(ms.getEntry(&f).vertexIds.size(), 3u);
    EXPECT_TRUE(ms.getEntry(&f).objectIndices.empty());
    // The state accumulates over calls. Once the fourth and last vertex joins the other three, the
    // vertex ids are replaced by a single entry for the whole object.
    f.addEntitiesToMove(0, {}, {3}, ms);
    EXPECT_EQ(ms.getEntry(&f).objectIndices, (qnvec::Vector<int>{0}));
    EXPECT_TRUE(ms.getEntry(&f).vertexIds.empty());
    // Selecting the edge alone is enough to move the whole object.
    MoveState byEdge;
    f.addEntitiesToMove(0, {0}, {}, byEdge);
    EXPECT_EQ(byEdge.getEntry(&f).objectIndices, (qnvec::Vector<int>{0}));

    f.setPropertiesPreTransformation();
    f.moveObject(0, {1, -1});
    // Each displacement applies to the recorded state, not to the previous result, so repeating
    // {1, -1} still leaves the first point at {1, -1} and not {2, -2}.
    f.moveObject(0, {1, -1});
    detest::expectPoint(f.getControlPoints()[0], {1, -1});
    detest::expectPoint(f.getControlPoints()[3], {5, -1});
    EXPECT_EQ(f.getWeights()[2], 2);
    detest::expectPoint(f.getOrigStartVertexCoord(), {0, 0});
    detest::expectPoint(f.getOrigEndVertexCoord(), {4, 0});
}

TEST(FreeDEBezierCurve, ManagerReportsTheBlock) {
    const auto reported = detest::reportAfterVertexDrag(BezierCurve, bezierBlock(3, cubicControls), {-1, 0.5});
    std::vector<double> values = {3, -1, 0.5, 1};
    // Starts at 1 because the first triple, with its dragged position and unchanged weight, is
    // already in the list.
    for (std::size_t i = 1; i < cubicControls.size(); ++i)
        values.insert(values.end(), {cubicControls[i].p.x, cubicControls[i].p.y, cubicControls[i].w});
    EXPECT_EQ(reported, detest::pyStruct("i12d", values));
}

}  // namespace
