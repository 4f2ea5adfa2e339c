// Tests of the total-edge-length symbol: the lettered label with its arrow, record and print.
#include "desymboldatatotaledgelength.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "catchexception.h"
#include "drawedittestutil.h"

namespace {

using qnvec::DVec2;
using detest::expectPoint;

// Lays the same symbol out twice with different texts, so the second pass also shows that existing
// parts take over the new text.
TEST(DESymbolDataTotalEdgeLength, LabelWithTheLetterAndArrowToThePosition) {
    detest::Managers m;
    DESymbolDataTotalEdgeLength s(4);
    // The label is built by createParts, so asking for it earlier throws.
    EXPECT_EQ(expectException([&] { s.getTextLabel(); }).getMessage(0), "Tavrel_assertion_failure");
    s.setPos(DVec2(3, 0));
    s.setLabelCrd(DVec2(1, 2));
    for (const char* text : {"12.5", ""}) {
        SCOPED_TRACE(text);
        s.setText(text);
        s.createParts(m.facade);
        EXPECT_EQ(s.getText(), text);
        // The letter goes in front of whatever text is set: "12.5" gives "L12.5" and the empty
        // text still gives "L", while getText returns the text without it.
        std::u16string expected = u"L";
        // Widening one char at a time is correct here because the texts are plain ASCII.
        for (const char* c = text; *c != 0; ++c) expected += static_cast<char16_t>(*c);
        EXPECT_EQ(std::u16string(s.getTextLabel().getText().utf16Str()), expected);
        expectPoint(s.getTextLabel().getPos(), DVec2(1, 2));
        expectPoint(s.getArrow().getStart(), DVec2(1, 2));
        expectPoint(s.getArrow().getEnd(), DVec2(3, 0));
        EXPECT_FALSE(s.getArrow().hasStartHead());
        EXPECT_TRUE(s.getArrow().hasEndHead());
        EXPECT_FALSE(s.getArrow().isRadialArrow());
        EXPECT_FALSE(s.getTextLabel().useAnchors());
    }
    std::ostringstream out;
    // The loop ended with the empty text, so the print closes with a bare "txt:" and the letter
    // does not appear in it.
    s.setLabelDispl(2);
    out << static_cast<const DESymbolData&>(s);
    EXPECT_EQ(out.str(), "DESymbolDataTotalEdgeLength id:4 valid:1 aDispl:2 lPos:0.5 pos:[3 0] labelCrd:[1 2] txt:");
}

}  // namespace
