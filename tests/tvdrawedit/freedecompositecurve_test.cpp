// Tests of the free composite curve: blocks, the mirrored parts of open and closed chains,
// joints that follow drags, the move registration and snapping.
#include "freedecompositecurve.h"

#include <numbers>

#include <gtest/gtest.h>

#include "catchexception.h"
#include "drawedittestutil.h"
#include "freedebeziercurve.h"
#include "freedecirculararc.h"
#include "freedeinterpolationcurve.h"
#include "freedepolygon.h"

namespace {

using detest::Managers;
using detest::Packed;
using detest::blockOf;
using qnvec::DVec2;
using Points = std::vector<DVec2>;

// The inbound block of an open interpolation curve without end conditions.
Packed& curveChild(Packed& b, const Points& points) {
    b.i(10).i(0).i(static_cast<int>(points.size()));
    for (const DVec2& p : points) b.d(p.x).d(p.y);
    return b.d(0).i(0).d(0).d(0).i(0).d(0).d(0);
}

std::vector<unsigned char> compositeBlock(int closed, const std::vector<Points>& children) {
    Packed b;
    b.i(closed).i(static_cast<int>(children.size()));
    for (const Points& c : children) curveChild(b, c);
    return b.bytes;
}

Packed& polygonChild(Packed& b, const Points& points) {
    b.i(4).i(0).i(static_cast<int>(points.size()));
    for (const DVec2& p : points) b.d(p.x).d(p.y);
    return b;
}

const FreeDEInterpolationCurve& curveChildAt(const FreeDECompositeCurve& f, int i) {
    return dynamic_cast<const FreeDEInterpolationCurve&>(*f.getChildFeatureByIndex(i));
}

// Two curves meeting at (2, 0): three points, then two.
const std::vector<Points> twoPieces{{{0, 0}, {1, 1}, {2, 0}}, {{2, 0}, {3, 1}}};

TEST(FreeDECompositeCurve, BlocksInAndOut) {
    Managers m;
    FreeDECompositeCurve f(m.impl, 1);
    const auto in = compositeBlock(0, twoPieces);
    detest::buildFeature(f, in, {1});
    ASSERT_EQ(f.getNumChildren(), 2);
    EXPECT_FALSE(f.isClosed());
    EXPECT_EQ(f.getChildFeatureByIndex(1)->getFeatureId(), 1);
    // Outbound: closed, the count and the children's point blocks.
    const auto out = Packed().i(0).i(2).i(3).d(0).d(0).d(1).d(1).d(2).d(0).i(2).d(2).d(0).d(3).d(1).bytes;
    EXPECT_EQ(f.getPropertiesStreamSize(), 8u + (4 + 48) + (4 + 32));
    EXPECT_EQ(blockOf(f), out);
    detest::expectPrefixesFail<FreeDECompositeCurve>(in);
}

TEST(FreeDECompositeCurve, RefusedBlocks) {
    Packed afterOne;
    afterOne.i(0).i(2);
    curveChild(afterOne, {{0, 0}, {1, 0}}).i(8).d(0).d(0).d(1).d(1).d(7).d(0);
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        const char* key;
        int childrenLeft;
    };
    const Case cases[] = {
        {"an ellipse child", Packed().i(0).i(1).i(8).d(0).d(0).d(1).d(1).d(7).d(0).bytes,
         "Feature type cannot be part of a Composite Curve", 0},
        {"an ellipse after a curve", afterOne.bytes, "Feature type cannot be part of a Composite Curve", 1},
        {"negative count", Packed().i(0).i(-1).bytes, "Error_reading_file", 0},
        {"count beyond the block", Packed().i(0).i(3).i(10).bytes, "Error_reading_file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDECompositeCurve f(m.impl, 1);
        ISerialBinaryByteStream is(c.block.data(), static_cast<int>(c.block.size()));
        EXPECT_EQ(catchException([&] { f.setProperties(is); }).getMessage(0), c.key);
        EXPECT_EQ(f.getNumChildren(), c.childrenLeft);
        for (int i = 0; i < f.getNumChildren(); ++i) EXPECT_NE(f.getChildFeatureByIndex(i), nullptr);
    }
}

TEST(FreeDECompositeCurve, OpenChainMirrorsItsPieces) {
    Managers m;
    FreeDECompositeCurve f(m.impl, 1);
    detest::buildFeature(f, compositeBlock(0, twoPieces), {1});
    EXPECT_FALSE(f.endPointsCoincide());
    const FreeDERenderObject* o = f.getObjectByIndex(0);
    // Primary: the first curve's ends and the second's end, the joint once; then the first
    // curve's interior point.
    ASSERT_EQ(o->getNumberOfDrawVertices(), 4);
    EXPECT_EQ(o->getPrimaryVertexCount(), 3);
    const DVec2 at[4] = {{0, 0}, {2, 0}, {3, 1}, {1, 1}};
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        detest::expectPoint(o->getDrawVertex(v).getCoord(), at[v]);
        EXPECT_EQ(o->getDrawVertex(v).isAuxiliary(), v == 3);
    }
    EXPECT_EQ(f.getChildVertexOffsets(), (qnvec::Vector<int>{0, 1}));
    ASSERT_EQ(o->getNumberOfDrawEdges(), 2);
    EXPECT_EQ(o->getPrimaryEdgeCount(), 2);
    const int ends[2][2] = {{0, 1}, {1, 2}};
    for (int e = 0; e < 2; ++e) {
        SCOPED_TRACE(e);
        const FreeDEEdge& edge = o->getDrawEdge(e);
        EXPECT_EQ(edge.getStartVertex(), ends[e][0]);
        EXPECT_EQ(edge.getEndVertex(), ends[e][1]);
        // A copy of the child's spline.
        DVec2 p, d, q, dq;
        edge.evalPosDir(0.3, p, d);
        f.getChildFeatureByIndex(e)->getObjectByIndex(0)->getDrawEdge(0).evalPosDir(0.3, q, dq);
        detest::expectPoint(p, q);
    }
    const RDEntity joint{1, 1, VertexPart};
    EXPECT_EQ(f.getChildFeatureOwningThePart(joint), f.getChildFeatureByIndex(0));
    EXPECT_EQ(f.getChildFeatureOwningThePart({1, 1, EdgePart}), f.getChildFeatureByIndex(1));
    // Snapping is the owning child's: curves snap at vertices only.
    EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(3), false, false));
    EXPECT_FALSE(f.allowSnapping(&o->getDrawEdge(1), false, false));
}

TEST(FreeDECompositeCurve, ClosedChainFoldsItsLastEnd) {
    struct Case {
        const char* name;
        int closed;
        DVec2 lastEnd;
        bool coincide;
    };
    const Case cases[] = {
        {"closed and meeting", 1, {0, 0}, true},
        {"closed but 1e-3 apart", 1, {1e-3, 0}, false},
        {"open and meeting", 0, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDECompositeCurve f(m.impl, 1);
        detest::buildFeature(f, compositeBlock(c.closed, {{{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, c.lastEnd}}), {1});
        EXPECT_EQ(f.endPointsCoincide(), c.coincide);
        const FreeDERenderObject* o = f.getObjectByIndex(0);
        EXPECT_EQ(o->getPrimaryVertexCount(), c.coincide ? 2 : 3);
        EXPECT_EQ(o->getDrawEdge(1).getStartVertex(), 1);
        EXPECT_EQ(o->getDrawEdge(1).getEndVertex(), c.coincide ? 0 : 2);
        // Vertex 0 of the composite is the first curve's start; in a loop moving it drags the
        // last curve's end along.
        f.setPropertiesPreTransformation();
        f.dragEntity(0, &o->getDrawVertex(0), {-1, -1}, {0, 0}, false, false);
        const auto& last = curveChildAt(f, 1).getPoints();
        detest::expectPoint(last.back(), c.coincide ? DVec2(-1, -1) : c.lastEnd);
    }
}

// Every edge of the object ends at a vertex the object has (or at none).
// Loads the composite of the given properties (the block after its type) as object 3 of the
// manager and returns its drawn object.
FreeDERenderObject& loadComposite(detest::Managers& m, const std::vector<unsigned char>& props) {
    std::vector<unsigned char> block = Packed().i(CompositeCurve).bytes;
    block.insert(block.end(), props.begin(), props.end());
    m.impl.applyChanges(*detest::RecordBuilder().addBytes(4, {3}, block).build(1));
    return m.impl.getObject(3);
}

void expectEdgesOnVertices(const FreeDERenderObject& o) {
    const int n = o.getNumberOfDrawVertices();
    for (int e = 0; e < o.getNumberOfDrawEdges(); ++e) {
        SCOPED_TRACE(e);
        const FreeDEEdge& edge = o.getDrawEdge(e);
        EXPECT_GE(edge.getStartVertex(), -1);
        EXPECT_LT(edge.getStartVertex(), n);
        EXPECT_GE(edge.getEndVertex(), -1);
        EXPECT_LT(edge.getEndVertex(), n);
    }
}

// The object is built under the absolute end-point tolerance and every later snapshot tests
// the ends under one relative to the drawn box: on a tiny loop the folded ends then part, on a
// huge one ends apart then meet. The object keeps the layout it was built with.
TEST(FreeDECompositeCurve, LayoutOutlivesTheSnapshots) {
    struct Case {
        const char* name;
        Points points;
        bool foldedWhenBuilt;
        DVec2 dragTo;
    };
    const Case cases[] = {
        {"a tiny loop whose ends part", {{0, 0}, {1e-3, 0}, {1e-11, 0}}, true, {1e-3, 1e-3}},
        {"a huge loop whose ends meet", {{0, 0}, {1e3, 0}, {1e-8, 0}}, false, {1e3, 1e3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDECompositeCurve f(m.impl, 1);
        Packed b;
        b.i(1).i(1);
        polygonChild(b, c.points);
        detest::buildFeature(f, b.bytes, {1});
        EXPECT_EQ(f.endPointsCoincide(), c.foldedWhenBuilt);
        FreeDERenderObject* o = f.getObjectByIndex(0);
        const int vertices = c.foldedWhenBuilt ? 2 : 3;
        ASSERT_EQ(o->getNumberOfDrawVertices(), vertices);
        f.setPropertiesPreTransformation();
        EXPECT_NE(f.endPointsCoincide(), c.foldedWhenBuilt);
        f.dragEntity(0, &o->getDrawVertex(1), c.dragTo, c.points[1], false, false);
        ASSERT_EQ(o->getNumberOfDrawVertices(), vertices);
        EXPECT_EQ(o->getPrimaryVertexCount(), vertices);
        EXPECT_EQ(o->getDrawEdge(1).getStartVertex(), 1);
        EXPECT_EQ(o->getDrawEdge(1).getEndVertex(), c.foldedWhenBuilt ? 0 : 2);
        expectEdgesOnVertices(*o);
        detest::expectPoint(o->getDrawVertex(1).getCoord(), c.dragTo);
        const FreeDECurveComponent& piece = *f.getChildFeatureByIndex(0);
        detest::expectPoint(o->getDrawVertex(0).getCoord(), piece.getStartVertex()->getCoord());
        if (!c.foldedWhenBuilt) detest::expectPoint(o->getDrawVertex(2).getCoord(), piece.getEndVertex()->getCoord());
    }
}

// The composite shows every primary vertex of every piece where the piece has it (and so where
// the block reports it): vertex k of piece j at the piece's offset plus k, a loop's folded end
// at vertex 0.
void expectShowsItsPieces(const FreeDECompositeCurve& f, double tol = 0) {
    const FreeDERenderObject& o = *f.getObjectByIndex(0);
    for (int j = 0; j < f.getNumChildren(); ++j) {
        const FreeDERenderObject& s = *f.getChildFeatureByIndex(j)->getObjectByIndex(0);
        for (int k = 0; k < s.getPrimaryVertexCount(); ++k) {
            SCOPED_TRACE(testing::Message() << "piece " << j << " vertex " << k);
            int v = f.getChildVertexOffsets()[j] + k;
            if (v == o.getPrimaryVertexCount()) v = 0;
            ASSERT_LT(v, o.getNumberOfDrawVertices());
            detest::expectPoint(o.getDrawVertex(v).getCoord(), s.getDrawVertex(k).getCoord(), tol);
        }
    }
}

// A closed polygon ends where it starts, at its own vertex 0: a loop of it folds nothing, and
// its last vertex stays the corner it is.
TEST(FreeDECompositeCurve, ClosedPolygonEndsALoop) {
    Managers m;
    FreeDECompositeCurve f(m.impl, 1);
    Packed b;
    b.i(1).i(1).i(4).i(1).i(3).d(0).d(0).d(1).d(0).d(0).d(1);
    detest::buildFeature(f, b.bytes, {1});
    ASSERT_TRUE(f.endPointsCoincide());
    FreeDERenderObject* o = f.getObjectByIndex(0);
    ASSERT_EQ(o->getNumberOfDrawVertices(), 3);
    ASSERT_EQ(o->getNumberOfDrawEdges(), 3);
    const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(o->getDrawEdge(e).getStartVertex(), ends[e][0]);
        EXPECT_EQ(o->getDrawEdge(e).getEndVertex(), ends[e][1]);
    }
    detest::expectPoint(o->getDrawVertex(2).getCoord(), {0, 1});
    expectShowsItsPieces(f);
    f.setPropertiesPreTransformation();
    f.dragEntity(0, &o->getDrawVertex(1), {2, 0}, {1, 0}, false, false);
    expectEdgesOnVertices(*o);
    expectShowsItsPieces(f);
    detest::expectPoint(o->getDrawVertex(1).getCoord(), {2, 0});
    f.setPropertiesPreTransformation();
    f.dragEntity(0, &o->getDrawVertex(0), {-1, 0}, {0, 0}, false, false);
    expectShowsItsPieces(f);
    EXPECT_EQ(blockOf(f), Packed().i(1).i(1).i(3).d(-1).d(0).d(2).d(0).d(0).d(1).bytes);
}

// Loops built with their ends folded onto vertex 0 whose ends part under the snapshot's
// tolerance (relative to the tiny drawn box): every later edit still carries the last piece's
// end with vertex 0, so that the drawing and the block agree.
TEST(FreeDECompositeCurve, FoldedLoopStaysJoinedThroughEveryEdit) {
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        DVec2 start;
    };
    Packed onePiece;
    onePiece.i(1).i(1);
    polygonChild(onePiece, {{0, 0}, {1e-3, 0}, {1e-11, 0}});
    Packed twoPieces;
    twoPieces.i(1).i(2);
    curveChild(twoPieces, {{0, 0}, {1e-3, 1e-3}, {2e-3, 0}});
    polygonChild(twoPieces, {{2e-3, 0}, {1e-3, -1e-3}, {1e-11, 0}});
    const Case cases[] = {{"one polygon", onePiece.bytes, {0, 0}}, {"a curve and a polygon", twoPieces.bytes, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDERenderObject& o = loadComposite(m, c.block);
        auto& f = dynamic_cast<FreeDECompositeCurve&>(o.getOwner());
        ASSERT_TRUE(f.endPointsCoincide());
        const FreeDECurveComponent& last = *f.getChildFeatureByIndex(f.getNumChildren() - 1);
        auto expectJoined = [&](const DVec2& at) {
            expectShowsItsPieces(f, 1e-10);
            detest::expectPoint(o.getDrawVertex(0).getCoord(), at, 1e-10);
            detest::expectPoint(last.getEndVertex()->getCoord(), at, 1e-10);
        };
        // Dragging vertex 0.
        m.impl.dragDrawVertexStart(3, 0);
        ASSERT_FALSE(f.endPointsCoincide());
        m.impl.drag({-1e-3, 1e-3});
        m.impl.dragFinish();
        {
            SCOPED_TRACE("vertex 0 dragged");
            expectJoined({-1e-3, 1e-3});
        }
        // Moving vertex 0.
        DrawEditManager::ObjectEntities sel;
        sel.objectId = 3;
        sel.vertexIds = {0};
        m.impl.moveStart({sel}, 3, 0, 0, {});
        m.impl.move(o.getDrawVertex(0).getCoord() + DVec2(0, -2e-3));
        m.impl.moveFinish();
        {
            SCOPED_TRACE("vertex 0 moved");
            expectJoined({-1e-3, -1e-3});
        }
        // Dragging the closing edge moves the last piece's end, and vertex 0 with it.
        const int closing = o.getPrimaryEdgeCount() - 1;
        ASSERT_EQ(o.getDrawEdge(closing).getEndVertex(), 0);
        m.impl.dragDrawEdgeStart(3, closing, {-1e-3, -1e-3});
        m.impl.drag({-2e-3, -1e-3});
        m.impl.dragFinish();
        {
            SCOPED_TRACE("closing edge dragged");
            expectShowsItsPieces(f, 1e-10);
            detest::expectPoint(last.getEndVertex()->getCoord(), o.getDrawVertex(0).getCoord(), 1e-10);
            detest::expectPoint(f.getChildFeatureByIndex(0)->getStartVertex()->getCoord(),
                                o.getDrawVertex(0).getCoord(), 1e-10);
        }
    }
}

Packed& closedPolygonChild(Packed& b, const Points& points) {
    b.i(4).i(1).i(static_cast<int>(points.size()));
    for (const DVec2& p : points) b.d(p.x).d(p.y);
    return b;
}

Packed& closedCurveChild(Packed& b, const Points& points) {
    b.i(10).i(1).i(static_cast<int>(points.size()));
    for (const DVec2& p : points) b.d(p.x).d(p.y);
    return b.d(0).i(0).d(0).d(0).i(0).d(0).d(0);
}

const qnvec::Vector<DVec2>& pointsOf(const FreeDECurveComponent& piece) {
    if (const auto* polygon = dynamic_cast<const FreeDEPolygon*>(&piece)) return polygon->getPoints();
    return dynamic_cast<const FreeDEInterpolationCurve&>(piece).getPoints();
}

// A closed piece ends at its own vertex 0, alone or beside an open piece, first or last: no
// fold drops its primary vertices, the joint beside it follows its vertex 0, and its closing
// edge returns to that vertex, through every edit of the manager.
TEST(FreeDECompositeCurve, ClosedPiecesThroughEveryEdit) {
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        int closedPiece;
    };
    const Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    Packed polygon;
    closedPolygonChild(polygon.i(1).i(1), square);
    Packed curve;
    closedCurveChild(curve.i(1).i(1), square);
    Packed curveFirst;
    polygonChild(closedCurveChild(curveFirst.i(1).i(2), square), {{0, 0}, {-1, -1}});
    Packed curveLast;
    closedCurveChild(polygonChild(curveLast.i(1).i(2), {{-1, -1}, {0, 0}}), square);
    const Case cases[] = {{"a closed polygon", polygon.bytes, 0},
                          {"a closed interpolation curve", curve.bytes, 0},
                          {"a closed interpolation curve, then a polygon", curveFirst.bytes, 0},
                          {"a polygon, then a closed interpolation curve", curveLast.bytes, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDERenderObject& o = loadComposite(m, c.block);
        auto& f = dynamic_cast<FreeDECompositeCurve&>(o.getOwner());
        const FreeDECurveComponent& piece = *f.getChildFeatureByIndex(c.closedPiece);
        const int start = f.getChildVertexOffsets()[c.closedPiece];
        int closing = -1;
        for (int j = 0; j <= c.closedPiece; ++j)
            closing += f.getChildFeatureByIndex(j)->getObjectByIndex(0)->getPrimaryEdgeCount();
        auto expectSound = [&](const DVec2* at) {
            expectShowsItsPieces(f);
            expectEdgesOnVertices(o);
            EXPECT_EQ(o.getDrawEdge(closing).getEndVertex(), start);
            const auto& points = pointsOf(piece);
            detest::expectPoint(points.back(), points.front());
            detest::expectPoint(o.getDrawVertex(start).getCoord(), points.front());
            if (at != nullptr) detest::expectPoint(o.getDrawVertex(start).getCoord(), *at);
        };
        {
            SCOPED_TRACE("as built");
            expectSound(nullptr);
        }
        const DVec2 dragged(-0.5, -0.5);
        m.impl.dragDrawVertexStart(3, start);
        m.impl.drag(dragged);
        m.impl.dragFinish();
        {
            SCOPED_TRACE("vertex 0 dragged");
            expectSound(&dragged);
        }
        DrawEditManager::ObjectEntities sel;
        sel.objectId = 3;
        sel.vertexIds = {start};
        const DVec2 moved(-0.5, -1);
        m.impl.moveStart({sel}, 3, 0, start, dragged);
        m.impl.move(moved);
        m.impl.moveFinish();
        {
            SCOPED_TRACE("vertex 0 moved");
            expectSound(&moved);
        }
        const DVec2 grab = o.getDrawVertex(start).getCoord();
        m.impl.dragDrawEdgeStart(3, closing, grab);
        m.impl.drag(grab + DVec2(-1, 0.25));
        m.impl.dragFinish();
        {
            SCOPED_TRACE("closing edge dragged");
            expectSound(nullptr);
        }
    }
}

// What an object shows: per vertex its place; per edge its vertex ids and three points along it.
std::vector<double> drawingOf(const FreeDERenderObject& o) {
    std::vector<double> d;
    for (int v = 0; v < o.getNumberOfDrawVertices(); ++v) {
        const DVec2 p = o.getDrawVertex(v).getCoord();
        d.insert(d.end(), {p.x, p.y, o.getDrawVertex(v).isAuxiliary() ? 1.0 : 0.0});
    }
    for (int e = 0; e < o.getNumberOfDrawEdges(); ++e) {
        const FreeDEEdge& edge = o.getDrawEdge(e);
        d.insert(d.end(), {double(edge.getStartVertex()), double(edge.getEndVertex())});
        for (double t : {0.0, 0.5, 1.0}) {
            DVec2 p, dir;
            edge.evalPosDir(t, p, dir);
            d.insert(d.end(), {p.x, p.y});
        }
    }
    return d;
}

// A loop of a curve and a polygon whose ends meet at (0, 0), folded onto vertex 0.
std::vector<unsigned char> foldedLoopBlock() {
    Packed b;
    b.i(1).i(2);
    curveChild(b, {{0, 0}, {1, 1}, {2, 0}});
    polygonChild(b, {{2, 0}, {1, -1}, {0, 0}});
    return b.bytes;
}

// A moved composite keeps its pieces, the parts it mirrors and its fold: it draws, drags and
// reports its block as the composite it was moved from would have.
TEST(FreeDECompositeCurve, MovedCompositeDrawsAsTheOriginal) {
    enum How { Construct, AssignToNew, AssignToDrawn };
    for (How how : {Construct, AssignToNew, AssignToDrawn}) {
        SCOPED_TRACE(how);
        Managers m;
        FreeDECompositeCurve reference(m.impl, 1);
        detest::buildFeature(reference, foldedLoopBlock(), {1});
        FreeDECompositeCurve source(m.impl, 1);
        detest::buildFeature(source, foldedLoopBlock(), {1});
        const FreeDERenderObject* drawn = source.getObjectByIndex(0);
        std::unique_ptr<FreeDECompositeCurve> moved;
        if (how == Construct) {
            moved = std::make_unique<FreeDECompositeCurve>(std::move(source));
        } else {
            moved = std::make_unique<FreeDECompositeCurve>(m.impl, 2, 0);
            if (how == AssignToDrawn) detest::buildFeature(*moved, compositeBlock(0, twoPieces), {5});
            *moved = std::move(source);
        }
        ASSERT_EQ(moved->getNumObjects(), 1);
        FreeDERenderObject* o = moved->getObjectByIndex(0);
        ASSERT_EQ(o, drawn);
        EXPECT_EQ(&o->getOwner(), moved.get());
        EXPECT_EQ(moved->getNumChildren(), 2);
        EXPECT_TRUE(moved->endPointsCoincide());
        EXPECT_EQ(moved->getChildVertexOffsets(), reference.getChildVertexOffsets());
        moved->updateObjects();
        EXPECT_EQ(drawingOf(*o), drawingOf(*reference.getObjectByIndex(0)));
        // The same drag of the loop's start on both.
        for (FreeDECompositeCurve* f : {&reference, moved.get()}) {
            f->setPropertiesPreTransformation();
            FreeDERenderObject* fo = f->getObjectByIndex(0);
            f->dragEntity(0, &fo->getDrawVertex(0), {0, -1}, {0, 0}, false, false);
        }
        EXPECT_EQ(drawingOf(*o), drawingOf(*reference.getObjectByIndex(0)));
        EXPECT_EQ(blockOf(*moved), blockOf(reference));
        expectShowsItsPieces(*moved);
        EXPECT_EQ(moved->getChildFeatureOwningThePart({1, 0, VertexPart}), moved->getChildFeatureByIndex(0));
        // The composite moved from is left with nothing to draw.
        EXPECT_EQ(source.getNumChildren(), 0);
        source.updateObjects();
    }
}

TEST(FreeDECompositeCurve, PolygonPieces) {
    struct Case {
        const char* name;
        int closed;
        DVec2 lastEnd;
        int primaryVertices;
        int lastEdgeEnd;
    };
    const Case cases[] = {
        {"open", 0, {3, 1}, 4, 3},
        {"closed, the second ending at the first's start", 1, {0, 0}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDECompositeCurve f(m.impl, 1);
        Packed b;
        b.i(c.closed).i(2);
        polygonChild(b, {{0, 0}, {1, 0}, {2, 1}});
        polygonChild(b, {{2, 1}, c.lastEnd});
        detest::buildFeature(f, b.bytes, {1});
        const FreeDERenderObject* o = f.getObjectByIndex(0);
        EXPECT_EQ(o->getPrimaryVertexCount(), c.primaryVertices);
        EXPECT_EQ(o->getNumberOfDrawVertices(), c.primaryVertices);
        EXPECT_EQ(o->getPrimaryEdgeCount(), 3);
        EXPECT_EQ(f.getChildVertexOffsets(), (qnvec::Vector<int>{0, 2}));
        EXPECT_EQ(o->getDrawEdge(2).getStartVertex(), 2);
        EXPECT_EQ(o->getDrawEdge(2).getEndVertex(), c.lastEdgeEnd);
        EXPECT_EQ(f.getPropertiesStreamSize(), 96u);
        EXPECT_EQ(blockOf(f).size(), 96u);
    }
}

// An arc from (1, 0) to (0, 1) about the origin, then a polygon on from (0, 1).
TEST(FreeDECompositeCurve, ArcAndPolygonMeet) {
    Managers m;
    FreeDECompositeCurve f(m.impl, 1);
    Packed b;
    b.i(0).i(2).i(5).d(0).d(0).d(1).d(0).d(std::numbers::pi / 2).i(0);
    polygonChild(b, {{0, 1}, {-1, 1}, {-1, 2}});
    detest::buildFeature(f, b.bytes, {1});
    FreeDERenderObject* o = f.getObjectByIndex(0);
    ASSERT_EQ(o->getPrimaryVertexCount(), 4);
    const auto& arc = dynamic_cast<const FreeDECircularArc&>(*f.getChildFeatureByIndex(0));
    const auto& polygon = dynamic_cast<const FreeDEPolygon&>(*f.getChildFeatureByIndex(1));
    f.setPropertiesPreTransformation();
    // The joint is the arc's end: the arc is dragged with the first modifier forced on, so it
    // keeps its start point and the tangent there, and the polygon's start follows.
    const DVec2 p(0.2, 1.2);
    f.dragEntity(0, &o->getDrawVertex(1), p, {0, 1}, false, false);
    detest::expectPoint(arc.getEndVertex()->getCoord(), p, 1e-12);
    detest::expectPoint(arc.getStartVertex()->getCoord(), {1, 0}, 1e-12);
    EXPECT_NEAR(arc.getCentre().y, 0, 1e-12);
    detest::expectPoint(polygon.getPoints().front(), p, 1e-12);
    detest::expectPoint(o->getDrawVertex(1).getCoord(), p, 1e-12);
    // The arc's centre is the composite's first auxiliary vertex.
    detest::expectPoint(o->getDrawVertex(4).getCoord(), arc.getCentre(), 1e-12);
}

// A cubic Bezier piece from (0, 0) to (3, 0), then a polygon on from (3, 0).
TEST(FreeDECompositeCurve, BezierPieceMeetsAPolygon) {
    Managers m;
    FreeDECompositeCurve f(m.impl, 1);
    Packed b;
    b.i(0).i(2).i(7).i(3).d(0).d(0).d(1).d(1).d(1).d(0.5).d(2).d(1).d(2).d(3).d(0).d(1);
    polygonChild(b, {{3, 0}, {4, 1}});
    const auto block = b.bytes;
    detest::buildFeature(f, block, {1});
    detest::expectPrefixesFail<FreeDECompositeCurve>(block);
    const auto& bezier = dynamic_cast<const FreeDEBezierCurve&>(*f.getChildFeatureByIndex(0));
    FreeDERenderObject* o = f.getObjectByIndex(0);
    // Primary: the curve's start, the joint, the polygon's end; then the inner control points.
    ASSERT_EQ(o->getPrimaryVertexCount(), 3);
    ASSERT_EQ(o->getNumberOfDrawVertices(), 5);
    detest::expectPoint(o->getDrawVertex(3).getCoord(), {1, 1});
    EXPECT_EQ(f.getPropertiesStreamSize(), 8u + 100 + 36);
    f.setPropertiesPreTransformation();
    f.dragEntity(0, &o->getDrawVertex(1), {3, -1}, {3, 0}, false, false);
    detest::expectPoint(bezier.getControlPoints().back(), {3, -1});
    detest::expectPoint(dynamic_cast<const FreeDEPolygon&>(*f.getChildFeatureByIndex(1)).getPoints().front(), {3, -1});

    // Children added by a Bezier polygon's builder start with a snapshot of their own.
    FreeDECompositeCurve built(m.impl, 2, 0);
    built.addChildBezierCurve(1, {{0, 0}, {1, 0}}, {1, 1});
    ASSERT_EQ(built.getNumChildren(), 1);
    EXPECT_EQ(built.getChildFeatureByIndex(0)->getFeatureId(), 0);
    detest::expectPoint(built.getChildFeatureByIndex(0)->getOrigEndVertexCoord(), {1, 0});
}

TEST(FreeDECompositeCurve, JointsFollowDrags) {
    Managers m;
    FreeDECompositeCurve f(m.impl, 1);
    detest::buildFeature(f, compositeBlock(0, twoPieces), {1});
    FreeDERenderObject* o = f.getObjectByIndex(0);
    f.setPropertiesPreTransformation();
    // The joint belongs to the first curve; the second curve's start follows it.
    f.dragEntity(0, &o->getDrawVertex(1), {2, -1}, {2, 0}, false, false);
    detest::expectPoint(curveChildAt(f, 0).getPoints().back(), {2, -1});
    detest::expectPoint(curveChildAt(f, 1).getPoints().front(), {2, -1});
    detest::expectPoint(o->getDrawVertex(1).getCoord(), {2, -1});
    DVec2 p, d;
    o->getDrawEdge(1).evalPosDir(0, p, d);
    detest::expectPoint(p, {2, -1}, 1e-12);
    // An edge drag moves its curve whole and carries the neighbouring ends.
    f.setPropertiesPreTransformation();
    f.dragEntity(0, &o->getDrawEdge(1), {1, 1}, {0, 0}, false, false);
    EXPECT_EQ(blockOf(f), Packed().i(0).i(2).i(3).d(0).d(0).d(1).d(1).d(3).d(0).i(2).d(3).d(0).d(4).d(2).bytes);
    // An interior point alone moves nothing else.
    f.setPropertiesPreTransformation();
    f.dragEntity(0, &o->getDrawVertex(3), {1, 3}, {1, 1}, false, false);
    detest::expectPoint(o->getDrawVertex(3).getCoord(), {1, 3});
    detest::expectPoint(o->getDrawVertex(1).getCoord(), {3, 0});
}

TEST(FreeDECompositeCurve, MovesRegisterTheOwningChildren) {
    // Three curves: (0,0)-(1,1)-(2,0), (2,0)-(3,1), (3,1)-(4,0)-(5,1). Composite vertices: 0
    // start, 1 and 2 the joints, 3 the end, 4 and 5 the interior points of the outer curves.
    const std::vector<Points> three{{{0, 0}, {1, 1}, {2, 0}}, {{2, 0}, {3, 1}}, {{3, 1}, {4, 0}, {5, 1}}};
    struct Case {
        const char* name;
        std::vector<int> edges, vertices;
        // Per child: whole, and the vertex ids registered.
        bool whole[3];
        std::set<int> ids[3];
    };
    const Case cases[] = {
        {"an interior point alone", {}, {5}, {false, false, false}, {{}, {}, {2}}},
        {"a joint registers both sides", {}, {2}, {false, false, false}, {{}, {1}, {0}}},
        {"a whole middle curve carries both neighbours' ends", {1}, {}, {false, true, false}, {{1}, {}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDECompositeCurve f(m.impl, 1);
        detest::buildFeature(f, compositeBlock(0, three), {1});
        ASSERT_EQ(f.getObjectByIndex(0)->getNumberOfDrawVertices(), 6);
        MoveState ms;
        f.addEntitiesToMove(0, {c.edges.begin(), c.edges.end()}, {c.vertices.begin(), c.vertices.end()}, ms);
        EXPECT_EQ(ms.getEntries().count(&f), 0u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            FreeDrawEditFeature* child = f.getChildFeatureByIndex(i);
            const auto it = ms.getEntries().find(child);
            if (it == ms.getEntries().end()) {
                EXPECT_FALSE(c.whole[i]);
                EXPECT_TRUE(c.ids[i].empty());
                continue;
            }
            EXPECT_EQ(!it->second.objectIndices.empty(), c.whole[i]);
            EXPECT_EQ(it->second.vertexIds, c.ids[i]);
        }
    }
    EXPECT_EQ(catchException([] {
                  Managers m;
                  FreeDECompositeCurve f(m.impl, 1);
                  f.moveObject(0, {1, 1});
              }).getMessage(0),
              "Internal_error");
}

TEST(FreeDECompositeCurve, EmptyAndPlaceholder) {
    Managers m;
    FreeDECompositeCurve empty(m.impl, 1);
    detest::buildFeature(empty, Packed().i(1).i(0).bytes, {1});
    EXPECT_FALSE(empty.endPointsCoincide());
    empty.setPropertiesPreTransformation();
    EXPECT_FALSE(empty.endPointsCoincide());
    EXPECT_EQ(empty.getObjectByIndex(0)->getNumberOfDrawVertices(), 0);
    EXPECT_EQ(blockOf(empty), Packed().i(1).i(0).bytes);

    FreeDECompositeCurve placeholder(m.impl, 2);
    detest::buildFeature(placeholder, compositeBlock(0, twoPieces), {0});
    EXPECT_EQ(placeholder.getNumObjects(), 1);
    EXPECT_EQ(placeholder.getObjectByIndex(0), nullptr);
    EXPECT_EQ(placeholder.getChildFeatureByIndex(0)->getNumObjects(), 0);
}

// Through the manager: a move of a joint drags both pieces and reports the composite's block.
TEST(FreeDECompositeCurve, MoveThroughTheManager) {
    detest::Managers m;
    const FreeDERenderObject& o = loadComposite(m, compositeBlock(0, twoPieces));
    DrawEditManager::ObjectEntities sel;
    sel.objectId = 3;
    sel.vertexIds = {1};
    m.impl.moveStart({sel}, 3, 0, 1, {});
    m.impl.move(o.getDrawVertex(1).getCoord() + DVec2(0, 2));
    auto changes = std::dynamic_pointer_cast<FreeDEMUpdateData>(m.impl.getChanges(true));
    ASSERT_TRUE(changes);
    const auto& out = changes->getFreeDrawEditFeatureByteData().at(4);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end()),
              Packed().i(0).i(2).i(3).d(0).d(0).d(1).d(1).d(2).d(2).i(2).d(2).d(2).d(3).d(1).bytes);
    detest::expectPoint(o.getDrawVertex(1).getCoord(), {2, 2});
    m.impl.moveFinish();
}

// A closed chain of a cubic and a straight Bezier piece, read from a block or appended as a
// Bezier polygon fills its composite: the same loop either way, folded onto vertex 0.
TEST(FreeDECompositeCurve, ClosedBezierLoop) {
    const Points cubic{{0, 0}, {1, 1}, {2, 1}, {3, 0}};
    Packed b;
    b.i(1).i(2).i(7).i(3);
    for (const DVec2& p : cubic) b.d(p.x).d(p.y).d(1);
    b.i(7).i(1).d(3).d(0).d(1).d(0).d(0).d(1);
    Managers m;
    FreeDECompositeCurve read(m.impl, 1);
    detest::buildFeature(read, b.bytes, {1});
    FreeDECompositeCurve appended(m.impl, 2, 1);
    appended.addChildBezierCurve(3, {cubic.begin(), cubic.end()}, {1, 1, 1, 1});
    appended.addChildBezierCurve(1, {{3, 0}, {0, 0}}, {1, 1});
    appended.createObjects({3});
    appended.updateObjects();
    EXPECT_EQ(blockOf(read), blockOf(appended));
    for (FreeDECompositeCurve* f : {&read, &appended}) {
        SCOPED_TRACE(f->getFeatureId());
        EXPECT_TRUE(f->endPointsCoincide());
        FreeDERenderObject* o = f->getObjectByIndex(0);
        ASSERT_EQ(o->getNumberOfDrawVertices(), 4);
        EXPECT_EQ(o->getPrimaryVertexCount(), 2);
        EXPECT_EQ(o->getDrawEdge(1).getStartVertex(), 1);
        EXPECT_EQ(o->getDrawEdge(1).getEndVertex(), 0);
        // The loop's start drags the straight piece's end along.
        f->setPropertiesPreTransformation();
        f->dragEntity(0, &o->getDrawVertex(0), {0, -1}, {0, 0}, false, false);
        const auto& closing = dynamic_cast<const FreeDEBezierCurve&>(*f->getChildFeatureByIndex(1));
        detest::expectPoint(closing.getControlPoints()[1], {0, -1});
    }
}

}  // namespace
