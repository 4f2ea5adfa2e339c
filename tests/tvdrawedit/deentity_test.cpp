// Tests of the entity base classes: markings, render policy, references, their hash and the
// entity record.
#include "deentity.h"

#include <gtest/gtest.h>

#include <sstream>

#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::PolylineFeature;

// Builds small entities and compares their marks and ids with literal values, so a changed enum
// value or default shows up here. PlainObject adds the one override it needs to be created, which
// lets the base-class setters and record code run without a render object. Tests on vertices and
// edges need a longer chain: Managers, a PolylineFeature on it, then a FreeDERenderObject that
// creates the parts. Hashes are compared with a Python script's output, and records are written to
// a byte vector and read back into a second entity.
struct PlainObject : DEObject {
    using DEObject::DEObject;
    DEBoundingBox getBoundingBox() const override { return {}; }
};

// The masks nest, so their sums must agree: 4032 + 48 = 4080 for the parts, and 48 + 6 = 54 for
// sketch geometry. 4032 covers the six bits from 64 to 2048, so a new symbol part type changes two
// of these numbers.
TEST(DEEntity, TypeMasksHoldTheirMembers) {
    EXPECT_EQ(DESymbolPartTypes, 4032);
    EXPECT_EQ(DEPartTypes, 4080);
    EXPECT_EQ(DEObjectTypes, 14);
    EXPECT_EQ(DESketchPartTypes, 48);
    EXPECT_EQ(DESketchObjectTypes, 6);
    EXPECT_EQ(DESketchGeometryTypes, 54);
}

TEST(DEEntity, NamedSettersSetAndClearTheirBits) {
    PlainObject e(3, PointObject);
    EXPECT_EQ(e.getMarking(), DEDefaultMarking);
    EXPECT_TRUE(e.isPickable());
    EXPECT_TRUE(e.isDraggable());
    EXPECT_FALSE(e.isSelected() || e.isHovered() || e.isAuxiliary());

    struct Case {
        void (DEEntity::*mark)(bool);
        bool (DEEntity::*query)() const;
        int bit;
        // The argument that sets the bit. It is false for pickable and draggable, whose bits
        // record the negative: markPickable(false) sets NotPickable.
        bool setWhenOn;
    };
    const Case cases[] = {{&DEEntity::markSelected, &DEEntity::isSelected, Selected, true},
                          {&DEEntity::markSuppressed, &DEEntity::isSuppressed, Suppressed, true},
                          {&DEEntity::markHighlighted, &DEEntity::isHighlighted, Highlighted, true},
                          {&DEEntity::markHovered, &DEEntity::isHovered, Hovered, true},
                          {&DEEntity::markPickable, &DEEntity::isPickable, NotPickable, false},
                          {&DEEntity::markDraggable, nullptr, NotDraggable, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        (e.*c.mark)(c.setWhenOn);
        // Comparing the whole marking, not just the one bit, also catches a setter that touches a
        // neighbouring bit. It needs a default marking that holds none of the listed bits, or
        // clearing below would not lead back to the default.
        EXPECT_EQ(e.getMarking(), DEDefaultMarking | c.bit);
        // The draggable row has no query and skips this check; isDraggable is tested after the
        // loop.
        if (c.query) {
            EXPECT_EQ((e.*c.query)(), c.setWhenOn);
        }
        (e.*c.mark)(!c.setWhenOn);
        EXPECT_EQ(e.getMarking(), DEDefaultMarking);
        if (c.query) {
            EXPECT_EQ((e.*c.query)(), !c.setWhenOn);
        }
    }
    // NotDraggable stays set from here until the combined clear below, which has to name it for
    // the marking to return to the default.
    e.markDraggable(false);
    EXPECT_FALSE(e.isDraggable());

    e.markStyle(HoverGroup | ClientMark, true);
    EXPECT_EQ(e.getMarking() & (HoverGroup | ClientMark), HoverGroup | ClientMark);
    e.markStyle(HoverGroup | ClientMark | NotDraggable, false);
    EXPECT_EQ(e.getMarking(), DEDefaultMarking);

    PlainObject other(4, PointObject, Auxiliary | Fixed);
    // The copy replaces the marking: the expected value is that of the other entity, with nothing
    // of the old one or'ed in.
    e.copyMarking(other);
    EXPECT_EQ(e.getMarking(), Auxiliary | Fixed);
    EXPECT_TRUE(e.isAuxiliary());
}

TEST(DEEntity, RenderPolicyIsInducedOnceAndKept) {
    PlainObject curve(1, CurveObject);
    PlainObject point(2, PointObject);
    EXPECT_EQ(curve.getRenderPolicy(), OtherEntities);
    EXPECT_EQ(point.getRenderPolicy(), PointsAndEdges);

    // A policy read from a record stays in force.
    PlainObject read(0, PointObject);
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    // The policy of this curve was already asked for above, so it has been induced by the time the
    // record is written.
    curve.serializeRaw(os);
    ISerialBinaryMemoryStream is(bytes);
    // The target was built as a point with id 0. Its type has to change along with the policy,
    // since a point would induce PointsAndEdges.
    read.deserializeRaw(is);
    EXPECT_EQ(read.getEntityType(), CurveObject);
    EXPECT_EQ(read.getRenderPolicy(), OtherEntities);
}

TEST(DEEntity, SketchPartMarkingFromCreationFlags) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    FreeDERenderObject o(f, 7, true);
    // The three flags after the index are auxiliary and then two positive ones, where false sets
    // NotPickable and NotDraggable. This call passes no separate fixed flag, yet Fixed appears in
    // the marking.
    o.createDrawVertex(0, false, false, false);  // fixed = not draggable
    o.createDrawVertex(1, true, true, true);
    o.createDrawVertex(2, false, true, true);
    EXPECT_EQ(o.getDrawVertex(0).getMarking(), Unmarked | NotDraggable | NotPickable | Fixed);
    EXPECT_EQ(o.getDrawVertex(1).getMarking(), Auxiliary | Unmarked);
    EXPECT_EQ(o.getDrawVertex(2).getMarking(), Unmarked);
    EXPECT_EQ(o.getDrawVertex(2).getMarkingMask(), o.getDrawVertex(2).getMarking());
    // All six flags in their marked state leave out bit 1.
    DEVertex all(o, 3, 0, 0, true, false, false, true, true, true);
    EXPECT_EQ(all.getMarking(), Auxiliary | NotDraggable | NotPickable | Fixed | CreationFlag5 | CreationFlag6);
    DEVertex none(o, 4, 0, 0, false, false, false, false, false, false);
    // 97 is 96 + 1: the two positive flags given as false set NotPickable and NotDraggable, and
    // Unmarked adds the 1. Fixed is its own flag in this constructor, so here it stays clear
    // although the vertex is not draggable.
    EXPECT_EQ(none.getMarking(), 97);
}

// The screen factors convert the point to floats; a sketch part's box ignores the map.
TEST(DEEntity, ScreenMapFactorsAndSketchPartBoxes) {
    struct Scale : PlaneScreenMap {
        float worldToScreenFactor(float x, float y) const override { return x + y; }
    } map;
    // 1.5 + 2.5 gives 4, and the opposite factor is its reciprocal, 0.25. All these values are
    // exact in a float, which is why plain equality works.
    EXPECT_EQ(map.getWorldToScreenFactor({1.5, 2.5}), 4.0f);
    EXPECT_EQ(map.getScreenToWorldFactor({1.5, 2.5}), 0.25f);
    Managers m;
    PolylineFeature f(m.impl, 1);
    FreeDERenderObject o(f, 1, true);
    o.createDrawVertex(0, false, true, true);
    o.setVertexData(0, 3, 4);
    // At (3, 4) this map would return a factor of 7, so a box that took the map into account would
    // not end exactly on the vertex.
    const DEBoundingBox b = o.getDrawVertex(0).calcBoundingBox(map);
    EXPECT_EQ(b.getMinX(), 3);
    EXPECT_EQ(b.getMaxY(), 4);
}

TEST(DEEntity, SketchPartIsDraggableOnlyOnAnEditableObject) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    FreeDERenderObject editable(f, 1, true);
    // Both vertices get the same flags; the last argument of their objects is the one difference
    // that matters to the result.
    FreeDERenderObject fixed(f, 3, false);
    editable.createDrawVertex(0, false, true, true);
    fixed.createDrawVertex(0, false, true, true);
    EXPECT_TRUE(editable.getDrawVertex(0).isDraggable());
    EXPECT_FALSE(fixed.getDrawVertex(0).isDraggable());
    // The vertex's own mark counts too: an editable object does not make a part draggable once
    // NotDraggable is set on it.
    editable.getDrawVertex(0).markDraggable(false);
    EXPECT_FALSE(editable.getDrawVertex(0).isDraggable());
}

TEST(DEEntity, ReferencesOfObjectsAndParts) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    FreeDERenderObject o(f, 7, true);
    for (int i = 0; i < 4; ++i) o.createDrawVertex(i, false, true, true);
    o.createDrawEdge(0, false, true, true);
    // An object refers to itself with part id -1, which keeps it apart from its part 0.
    EXPECT_EQ(o.getRDEntity(), (RDEntity{7, -1, CurveObject}));
    EXPECT_EQ(o.getDrawVertex(3).getRDEntity(), (RDEntity{7, 3, VertexPart}));
    EXPECT_EQ(o.getDrawEdge(0).getRDEntity(), (RDEntity{7, 0, EdgePart}));
    // Vertex 0 and edge 0 of an object share both ids, so equality has to include the type.
    EXPECT_NE((RDEntity{7, 0, EdgePart}), (RDEntity{7, 0, VertexPart}));
}

TEST(DEEntity, HashMatchesAnIndependentComputation) {
    const RDEntity cases[] = {{0, -1, CurveObject},   {7, 3, VertexPart},         {-5, -1, CgSymbolObject},
                              {2147483647, 0, EdgePart}, {-2147483647 - 1, -2, None}, {1, 1, ConstraintPart}};
    // One reference goes on each line, and the script's answers are read back in the same order.
    // The extreme ids and the negative part ids test how signed values enter the hash.
    std::ostringstream in;
    for (const RDEntity& e : cases) in << e.objectId << ' ' << e.partId << ' ' << static_cast<int>(e.type) << '\n';
    // The hashes exceed what a double holds exactly: compare through the oracle's text.
    std::istringstream out(detest::pyText("rdentity_hash.py", in.str()));
    for (const RDEntity& e : cases) {
        SCOPED_TRACE(e.objectId);
        std::uint64_t expected = 0;
        // A short or unreadable answer ends the test here, before a leftover value could be
        // compared as if it were a hash.
        ASSERT_TRUE(out >> expected);
        EXPECT_EQ(RDEntityHash()(e), expected);
    }
}

// The entity record of every class round-trips into a fresh entity of the same class.
TEST(DEEntity, RecordRoundTripPerClass) {
    Managers m;
    PolylineFeature f(m.impl, 1);
    FreeDERenderObject o(f, 9, true);
    o.createDrawVertex(0, true, false, true);
    o.createDrawEdge(0, false, true, false);
    o.getDrawVertex(0).markSelected(true);
    (void)o.getDrawEdge(0).getRenderPolicy();
    detest::TestSymbol symbol(DESymbolDataUtil::Radius, 12);
    symbol.markHovered(true);
    detest::TestSymbolPart part(2, ArrowPart, symbol);
    part.markStyle(ClientMark, true);

    // The fresh entities differ from their sources in id, type or marking, so the equalities at
    // the end can hold only if the record was read.
    FreeDERenderObject freshObject(f, 0, true);
    freshObject.createDrawVertex(0, false, true, true);
    freshObject.createDrawEdge(0, false, true, true);
    detest::TestSymbol freshSymbol(DESymbolDataUtil::Radius, 0);
    detest::TestSymbolPart freshPart(0, ConstraintPart, freshSymbol);

    struct Case {
        const char* name;
        DEEntity* source;
        DEEntity* target;
        // Four 4-byte ints make 16 bytes. The symbol's 22 are 16 + 4 for its type + 1 + 1 for the
        // flags. The render object also has just 16, although it owns a vertex and an edge: its
        // record leaves the parts out.
        std::size_t size;
    };
    // A symbol adds its symbol type and its valid and modified flags to the four ints.
    const Case cases[] = {{"render object", &o, &freshObject, 16},
                          {"vertex", &o.getDrawVertex(0), &freshObject.getDrawVertex(0), 16},
                          {"edge", &o.getDrawEdge(0), &freshObject.getDrawEdge(0), 16},
                          {"symbol", &symbol, &freshSymbol, 22},
                          {"symbol part", &part, &freshPart, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        c.source->serializeRaw(os);
        EXPECT_EQ(bytes.size(), c.size);
        ISerialBinaryMemoryStream is(bytes);
        c.target->deserializeRaw(is);
        EXPECT_EQ(c.target->getEntityId(), c.source->getEntityId());
        EXPECT_EQ(c.target->getEntityType(), c.source->getEntityType());
        EXPECT_EQ(c.target->getMarking(), c.source->getMarking());
        EXPECT_EQ(c.target->getRenderPolicy(), c.source->getRenderPolicy());
    }
}

}  // namespace
