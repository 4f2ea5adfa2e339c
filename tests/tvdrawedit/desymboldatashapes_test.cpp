// Tests of the shape size records (circle, ellipse, rectangle, square): creation by identifier,
// records in both stream forms, print forms and the refused layout.
#include <gtest/gtest.h>

#include <sstream>

#include "catchexception.h"
#include "desymboldatacircle.h"
#include "desymboldataellipse.h"
#include "desymboldatarectangle.h"
#include "desymboldatasquare.h"
#include "drawedittestutil.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;

std::string printed(const DESymbolData& s) {
    std::ostringstream out;
    out << s;
    return out.str();
}

std::shared_ptr<DESymbolData> filled(const std::string& id) {
    std::shared_ptr<DESymbolData> s = DESymbolData::create(id);
    s->updateEntityId(9);
    s->markSelected(true);
    if (auto* c = dynamic_cast<DESymbolDataCircle*>(s.get())) {
        c->setLabelRadius(0.75);
        c->setArrowAngDispl(-0.25);
        c->setText("R 2");
        c->setArc(DESymbolDataUtil::CircleArc(DVec2(1, 2), 2, 0.5, 1.5, 0));
    } else if (auto* e = dynamic_cast<DESymbolDataEllipse*>(s.get())) {
        e->setVisible(1, true);
        e->setText(0, "a");
        e->setText(1, "b c");
        e->setPos(DVec2(3, 4));
        e->setAxis(0, DVec2(2, 0));
        e->setAxis(1, DVec2(0, 1));
    } else if (auto* r = dynamic_cast<DESymbolDataRectangle*>(s.get())) {
        r->setArrowDispl(0, 1.5);
        r->setLabelPos(1, 0.25);
        r->setArrowInt(1, true);
        r->setVisible(0, true);
        r->setText(1, "w");
        r->setPos(DVec2(-1, 0));
        r->setAxis(1, DVec2(0, 3));
    } else if (auto* q = dynamic_cast<DESymbolDataSquare*>(s.get())) {
        q->setArrowDispl(2);
        q->setLabelPos(0.5);
        q->setArrowInt(true);
        q->setText("4");
        q->setPos(DVec2(5, 6));
        q->setXAxis(DVec2(1, 0));
    }
    return s;
}

const char* const ids[] = {"DESymbolDataCircle", "DESymbolDataEllipse", "DESymbolDataRectangle", "DESymbolDataSquare"};

TEST(DESymbolDataShapes, CreatedByIdentifierAndRefuseLayout) {
    const DESymbolDataUtil::DESymbolType types[] = {DESymbolDataUtil::Circle, DESymbolDataUtil::Ellipse,
                                                    DESymbolDataUtil::Rectangle, DESymbolDataUtil::Square};
    const char* const files[] = {"desymboldatacircle", "desymboldataellipse", "desymboldatarectangle",
                                 "desymboldatasquare"};
    detest::Managers m;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(ids[i]);
        std::shared_ptr<DESymbolData> s = DESymbolData::create(ids[i]);
        EXPECT_EQ(s->getClassID(), ids[i]);
        EXPECT_EQ(s->getSymbolType(), types[i]);
        EXPECT_EQ(s->getEntityId(), -1);
        const qnbase::Exception e = expectException([&] { s->createParts(m.facade); });
        EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
        EXPECT_EQ(e.getFile(0), files[i]);
        EXPECT_EQ(s->getNumberOfParts(), 0);
    }
}

TEST(DESymbolDataShapes, RecordsRoundTripInBothStreamForms) {
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        std::shared_ptr<DESymbolData> s = filled(id);
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        os << *s << s;
        std::ostringstream text;
        OSerialTextStream ts(text);
        ts << *s;

        std::shared_ptr<DESymbolData> back = DESymbolData::create(id);
        std::shared_ptr<DESymbolData> viaPointer;
        ISerialBinaryMemoryStream is(bytes);
        is >> *back >> viaPointer;
        std::shared_ptr<DESymbolData> viaText = DESymbolData::create(id);
        std::istringstream textIn(text.str());
        ISerialTextStream tis(textIn);
        tis >> *viaText;
        for (const DESymbolData* b : {back.get(), viaPointer.get(), viaText.get()}) {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(printed(*b), printed(*s));
            EXPECT_EQ(b->getMarking(), s->getMarking());
            EXPECT_EQ(b->getEntityId(), 9);
            EXPECT_EQ(b->isModified(), s->isModified());
        }
    }
}

TEST(DESymbolDataShapes, RectangleWritesSidesInterleaved) {
    DESymbolDataRectangle r(1);
    r.setArrowDispl(0, 1.5);
    r.setLabelPos(0, 0.25);
    r.setArrowInt(0, true);
    r.setArrowDispl(1, -2);
    r.setVisible(1, true);
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    r.serializeRaw(os);
    ISerialBinaryMemoryStream is(bytes);
    detest::TestSymbol base(DESymbolDataUtil::Rectangle, 0);
    base.deserializeRaw(is);
    double d0 = 0, p0 = 0, d1 = 0, p1 = 0;
    bool i0 = false, i1 = true, v0 = true, v1 = false;
    is >> d0 >> p0 >> i0 >> d1 >> p1 >> i1 >> v0 >> v1;
    EXPECT_EQ(d0, 1.5);
    EXPECT_EQ(p0, 0.25);
    EXPECT_TRUE(i0);
    EXPECT_EQ(d1, -2);
    EXPECT_EQ(p1, 0);
    EXPECT_FALSE(i1);
    EXPECT_FALSE(v0);
    EXPECT_TRUE(v1);
}

TEST(DESymbolDataShapes, PrintFormsOfNewSymbols) {
    struct Case {
        std::shared_ptr<DESymbolData> symbol;
        const char* expected;
    };
    const Case cases[] = {
        {DESymbolDataCircle::create(), "DESymbolDataCircle id:-1 valid:1 lr:0 aDispl:0 c:[0 0] r:0 sa:0 ea:0 ccw:1 txt:"},
        {DESymbolDataEllipse::create(),
         "DESymbolDataEllipse id:-1 valid:1 visible:0 0 pos:[0 0] axis:[0 0] [0 0] text: "},
        {DESymbolDataRectangle::create(),
         "DESymbolDataRectangle id:-1 valid:1 aDispl:0 0 lPos:0 0 int:0 0 visible:0 0 pos:[0 0] axis:[0 0] [0 0] text: "},
        {DESymbolDataSquare::create(),
         "DESymbolDataSquare id:-1 valid:1 aDispl:0 lPos:0 int:0 pos:[0 0] xAxis:[0 0] text:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(printed(*c.symbol), c.expected);
    }
}

TEST(DESymbolDataShapes, ModifiedOnlyByChangedScalarsAndIndicesChecked) {
    DESymbolDataEllipse e(1);
    e.setVisible(0, true);
    e.setText(1, "x");
    EXPECT_FALSE(e.isModified());
    DESymbolDataRectangle r(1);
    r.setArrowDispl(0, 0);
    EXPECT_FALSE(r.isModified());
    r.setArrowDispl(0, 3);
    EXPECT_TRUE(r.isModified());
    for (int k : {-1, 2}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(expectException([&] { r.setArrowDispl(k, 1); }).getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(expectException([&] { e.getAxis(k); }).getMessage(0), "Tavrel_assertion_failure");
    }
}

}  // namespace
