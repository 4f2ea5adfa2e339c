// Tests of the symbol base layout: type, parts and their parent.
#include "desymboldata.h"

#include <gtest/gtest.h>

#include "drawedittestutil.h"

TEST(DESymbolData, PartsNameTheirSymbol) {
    detest::TestSymbol symbol(DESymbolDataUtil::Angle, 11);
    EXPECT_EQ(symbol.getEntityType(), CgSymbolObject);
    EXPECT_EQ(symbol.getMarking(), DEDefaultMarking);
    EXPECT_EQ(symbol.getSymbolType(), DESymbolDataUtil::Angle);
    EXPECT_FALSE(symbol.getBoundingBox().isValid());
    EXPECT_EQ(symbol.getNumberOfParts(), 0);
    symbol.addPart(std::make_shared<detest::TestSymbolPart>(0, ArrowPart, symbol));
    symbol.addPart(std::make_shared<detest::TestSymbolPart>(1, TextLabelPart, symbol));
    ASSERT_EQ(symbol.getNumberOfParts(), 2);
    const DESymbolPart& label = symbol.getPart(1);
    EXPECT_EQ(&label.getSymbolParent(), &symbol);
    EXPECT_EQ(&label.getParent(), &symbol);
    EXPECT_EQ(label.getRDEntity(), (RDEntity{11, 1, TextLabelPart}));
    EXPECT_EQ(symbol.getRDEntity(), (RDEntity{11, -1, CgSymbolObject}));
    EXPECT_EQ(label.getMarking(), DEDefaultMarking);
}
