// Tests of the marking-style lookup.
#include "deentitymarkingstyle.h"

#include <gtest/gtest.h>

#include "catchexception.h"
#include "drawedittestutil.h"

namespace {

using qnutil::Color;
using DESymbolDataUtil::DESymbolType;

// Looks up the style of entities with chosen types and marks and compares colours, widths and draw
// order with tables of expected values. The sketch and symbol part tables clear all marks and then
// set one combination, so a row does not depend on the row before or on the flags used at
// creation. Symbol parts get their default colour from their own type and the parent's symbol
// type, which is why each test part needs a parent that outlives it. PlainPart accepts any type
// value and so reaches the error branch for types that have no style.
struct PlainPart : DEPart {
    PlainPart(DEEntityType type, int marking, const DEObject& parent) : DEPart(0, type, marking), parent_(parent) {}
    const DEObject& getParent() const override { return parent_; }
    DEBoundingBox calcBoundingBox(const PlaneScreenMap&) const override { return {}; }
    const DEObject& parent_;
};

struct Expected {
    Color point;
    Color line;
    Color symbol;
    float lineWidth;
    int drawOrder;
};

// These two and baseSymbol are what a plain entity gets. They reappear in rows where a mark leaves
// that colour alone.
const Color grayPoint(100, 100, 100, 255);
const Color grayLine(141, 148, 140, 255);
const Color baseSymbol(0, 162, 40, 255);

void expectStyle(const DEEntityMarkingStyle& s, const Expected& e) {
    EXPECT_EQ(s.pointColor, e.point);
    EXPECT_EQ(s.lineColor, e.line);
    EXPECT_EQ(s.symbolColor, e.symbol);
    EXPECT_EQ(s.lineWidth, e.lineWidth);
    EXPECT_EQ(s.drawOrder, e.drawOrder);
    EXPECT_EQ(s.pointSize, 6);
    // A line width of 1 stands for an auxiliary style here, so the dash values need no columns of
    // their own. A row with width 1 must have pattern 2 and factor 0.5, a row with width 2 pattern
    // 0 and factor 1.
    const bool aux = e.lineWidth == 1;
    EXPECT_EQ(s.linePattern, aux ? 2 : 0);
    EXPECT_EQ(s.lineFactor, aux ? 0.5f : 1.0f);
}

TEST(DEEntityMarkingStyle, SketchPartsTakeTheFirstMatchingEntry) {
    detest::Managers m;
    detest::PolylineFeature f(m.impl, 1);
    FreeDERenderObject o(f, 1, true);
    o.createDrawVertex(0, false, true, true);
    DEVertex& v = o.getDrawVertex(0);
    const Color darkGreen(0, 102, 0, 255);
    struct Case {
        const char* name;
        int marking;
        Expected style;
    };
    // Several rows set competing bits to pin the order of the entries. Selected with Hovered gives
    // red and draw order 4, so hover is matched first; Suppressed with both gives the suppressed
    // colour and order 1, so it comes before hover. Moving an entry in the list changes such a row
    // even if no style value changes.
    const Case cases[] = {
        {"plain (1)", Unmarked, {grayPoint, grayLine, baseSymbol, 2, 1}},
        {"default and unnamed bits", Default | NotPickable | NotDraggable | Unmarked, {grayPoint, grayLine, baseSymbol, 2, 1}},
        {"hover wins over selection", Selected | Hovered, {Color::RED, Color::RED, baseSymbol, 2, 4}},
        {"hover group", HoverGroup | Hovered | Selected, {darkGreen, darkGreen, baseSymbol, 2, 4}},
        {"auxiliary", Auxiliary | Unmarked, {Color(208, 159, 8, 255), Color(184, 167, 151, 255), baseSymbol, 1, 0}},
        {"auxiliary selected", Auxiliary | Unmarked | Selected, {Color::BLUE, Color::BLUE, baseSymbol, 1, 3}},
        {"suppression wins", Suppressed | Hovered | Selected | HoverGroup, {Color::SUPPRESSED, Color::SUPPRESSED, baseSymbol, 2, 1}},
        {"creation flag 5 before fixed", Fixed | CreationFlag5, {Color(167, 9, 173, 255), Color(199, 24, 206, 255), baseSymbol, 2, 1}},
        {"fixed auxiliary", Fixed | Auxiliary, {Color(95, 75, 55, 255), Color(92, 84, 76, 255), baseSymbol, 1, 0}},
        {"selection wins over highlight", Selected | Highlighted, {Color::BLUE, Color::BLUE, baseSymbol, 2, 3}},
        {"highlighted", Highlighted, {Color(224, 173, 22, 255), Color(255, 200, 58, 255), baseSymbol, 2, 2}},
        {"client mark selected", ClientMark | Selected, {Color(0, 153, 0, 255), Color(0, 153, 0, 255), baseSymbol, 2, 3}},
        {"sibling hovered in group", HoverGroup | SiblingHovered, {Color(255, 153, 153, 255), Color(255, 153, 153, 255), baseSymbol, 2, 4}},
        {"assoc hovered", AssocHovered, {Color(153, 0, 0, 255), Color(153, 0, 0, 255), baseSymbol, 2, 4}},
        {"creation flag 6", CreationFlag6, {Color(100, 120, 100, 255), Color(141, 168, 140, 255), baseSymbol, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This also removes the Unmarked bit from creation, so a row that wants it has to list it.
        v.markStyle(~0, false);
        v.markStyle(c.marking, true);
        expectStyle(getEntityGlobalMarkingStyle(v), c.style);
    }
    // Edges use the same list; an auxiliary edge built so gets entry 27.
    o.createDrawEdge(0, true, true, true);
    // 129 is 128 + 1, Auxiliary and Unmarked. It matches the auxiliary row above, hence draw order
    // 0, below the 1 of a plain part.
    EXPECT_EQ(o.getDrawEdge(0).getMarking(), 129);
    EXPECT_EQ(getEntityGlobalMarkingStyle(o.getDrawEdge(0)).drawOrder, 0);
    // Equal addresses show that the lookup hands out a reference to a stored style, not a fresh
    // copy for each call.
    EXPECT_EQ(&getEntityGlobalMarkingStyle(o.getDrawEdge(0)), &getEntityGlobalMarkingStyle(o.getDrawEdge(0)));
}

TEST(DEEntityMarkingStyle, SymbolPartsAndTheirDefaults) {
    const Color dimension(94, 162, 248, 255);
    const Color label(29, 70, 110, 255);
    struct Case {
        const char* name;
        DEEntityType type;
        // A plain int, so that a row can hold a value such as -3, which no dimension type matches
        // and which must fall back to the base colour.
        int symbolType;
        int marking;
        Color symbol;
        Color line;
    };
    // Without a mark the part type is looked at before the symbol type: a text label keeps the
    // label colour even on a constraint, while an arrow takes the dimension colour from its radius
    // symbol. A mark overrides these defaults, except that AssocSelected changes the line colour
    // and leaves the symbol colour as it was.
    const Case cases[] = {
        {"arrow of a radius dimension", ArrowPart, DESymbolDataUtil::Radius, Default, dimension, grayLine},
        {"arrow of an equal radius", ArrowPart, DESymbolDataUtil::EqualRadius, Default, dimension, grayLine},
        {"glyph of a parallel constraint", ConstraintPart, DESymbolDataUtil::Parallel, Default, baseSymbol, grayLine},
        {"negative symbol type", PositionPart, -3, Default, baseSymbol, grayLine},
        {"text label of a constraint", TextLabelPart, DESymbolDataUtil::Parallel, Default, label, grayLine},
        {"selected label", TextLabelPart, DESymbolDataUtil::Distance, Selected, Color::BLUE, grayLine},
        {"hovered selected arrow", ArrowPart, DESymbolDataUtil::Angle, Selected | Hovered, Color::RED, grayLine},
        {"selected sibling in group", LeaderLinesPart, 0, HoverGroup | SelectedSiblingHovered | Selected, Color(0, 178, 0, 255), grayLine},
        {"assoc selected keeps the symbol colour", CircularArrowPart, 0, AssocSelected, baseSymbol, Color(57, 201, 187, 255)},
        {"fixed", ArrowPart, 0, Fixed, Color(35, 96, 0, 255), grayLine},
        {"suppressed", ArrowPart, 0, Suppressed | Hovered, Color::SUPPRESSED, grayLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detest::TestSymbol symbol(static_cast<DESymbolType>(c.symbolType), 4);
        detest::TestSymbolPart part(0, c.type, symbol);
        part.markStyle(~0, false);
        part.markStyle(c.marking, true);
        const DEEntityMarkingStyle& s = getEntityGlobalMarkingStyle(part);
        EXPECT_EQ(s.symbolColor, c.symbol);
        EXPECT_EQ(s.lineColor, c.line);
        // Symbol parts stay at draw order 1 in all rows, even hovered or selected ones, whereas
        // sketch parts rise to 4 and 3 for the same marks.
        EXPECT_EQ(s.drawOrder, 1);
    }
}

TEST(DEEntityMarkingStyle, ObjectsAndUnknownTypesThrow) {
    detest::Managers m;
    detest::PolylineFeature f(m.impl, 1);
    FreeDERenderObject curve(f, 1, true);
    detest::TestSymbol symbol(DESymbolDataUtil::Distance, 4);
    // Both parts are built with types that an ordinary part does not have. The symbol is there
    // because PlainPart stores a reference to its parent.
    const PlainPart none(None, 0, symbol);
    // Bit 20 lies far above the part types, whose mask ends at 2048, so no entry list can claim
    // it.
    const PlainPart unknown(static_cast<DEEntityType>(1 << 20), 0, symbol);
    struct Case {
        const char* name;
        const DEEntity& entity;
        const char* key;
    };
    // Objects and unknown types fail with different messages. A part of type None belongs to the
    // second group, although its type has no part bit either.
    const char* objectKey = "Fetch the DEObject's marking style is not used and supported.";
    const char* unknownKey = "Unknown entity type to get the marking style";
    const Case cases[] = {{"curve object", curve, objectKey},
                          {"symbol object", symbol, objectKey},
                          {"none", none, unknownKey},
                          {"unknown bit", unknown, unknownKey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception e = expectException([&] { getEntityGlobalMarkingStyle(c.entity); });
        EXPECT_EQ(e.getMessage(0), c.key);
        EXPECT_EQ(e.getFile(0), "deentitymarkingstyle");
    }
}

TEST(DEEntityMarkingStyle, EveryPartOfLaidOutSymbols) {
    const Color dimension(94, 162, 248, 255);
    const Color label(29, 70, 110, 255);
    detest::SymbolHost host;
    int seen = 0;
    for (const detest::CGSymbol& entry : detest::symbolsOfEveryKind()) {
        DESymbolData& symbol = *entry.symbol;
        // The comparison relies on the order of the enum: Square and the kinds numbered after it
        // are left out. A new kind placed before Square is tested automatically and needs its
        // colour group checked below.
        if (symbol.getSymbolType() >= DESymbolDataUtil::Square) continue;
        // The parts do not exist until this call, so the loop below depends on it.
        symbol.createParts(host.facade);
        const int t = symbol.getSymbolType();
        // These six kinds use the dimension colour; the other kinds tested here use the base
        // colour.
        const bool isDimension = t == DESymbolDataUtil::Distance || t == DESymbolDataUtil::Angle ||
                                 t == DESymbolDataUtil::Radius || t == DESymbolDataUtil::TotalEdgeLength ||
                                 t == DESymbolDataUtil::EqualDistance || t == DESymbolDataUtil::EqualRadius;
        for (int i = 0; i < symbol.getNumberOfParts(); ++i) {
            const DESymbolPart& part = symbol.getPart(i);
            SCOPED_TRACE(testing::Message() << symbol.getClassID() << " part " << i);
            // Collects the part types met, for the check after the loops.
            seen |= part.getEntityType();
            // The label test comes first, so the text of a dimension gets the label colour and not
            // the dimension colour.
            const Color expected = part.getEntityType() == TextLabelPart ? label : isDimension ? dimension : baseSymbol;
            EXPECT_EQ(getEntityGlobalMarkingStyle(part).symbolColor, expected);
            // Leader lines are created unpickable; the style does not depend on it.
            const_cast<DESymbolPart&>(part).markSelected(true);
            EXPECT_EQ(getEntityGlobalMarkingStyle(part).symbolColor, Color::BLUE);
        }
    }
    // Without this, a layout that created no parts would let the loops pass with nothing tested.
    // Being an equality, it also fails when a further part type turns up.
    EXPECT_EQ(seen, ArrowPart | CircularArrowPart | LeaderLinesPart | TextLabelPart | ConstraintPart);
}

}  // namespace
