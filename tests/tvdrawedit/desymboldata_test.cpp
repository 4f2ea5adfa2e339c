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

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "catchexception.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;

struct BoxPart : DESymbolPart {
    BoxPart(int id, DEEntityType type, const DESymbolData& parent, DEBoundingBox b)
        : DESymbolPart(id, type, parent), box(b) {}
    DEBoundingBox calcBoundingBox(const PlaneScreenMap&) const override { return box; }
    DEBoundingBox box;
};

TEST(DESymbolData, UnknownIdentifiersAreRefused) {
    for (const char* id : {"DESymbolData", "DESymbolDataSimpleConstraint", "desymboldatadistance", ""}) {
        SCOPED_TRACE(id);
        const qnbase::Exception e = expectException([&] { DESymbolData::create(id); });
        EXPECT_EQ(e.getMessage(0), "Incompatible_native_file_version");
        EXPECT_EQ(e.getFile(0), "desymboldata");
    }
}

TEST(DESymbolData, GetPartRefusesMissingEntries) {
    detest::TestSymbol s(DESymbolDataUtil::Angle, 1);
    s.addPart(nullptr);
    for (int index : {-1, 0, 1}) {
        SCOPED_TRACE(index);
        const qnbase::Exception e = expectException([&] { s.getPart(index); });
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
    }
}

TEST(DESymbolData, BaseRecordRoundTripsAndChecksTypes) {
    detest::TestSymbol s(DESymbolDataUtil::Radius, 12);
    s.markSelected(true);
    s.getRenderPolicy();
    s.setValid(false);
    DVec2 target(0, 0);
    s.assign(target, DVec2(1, 0));
    ASSERT_TRUE(s.isModified());
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    s.serializeRaw(os);

    detest::TestSymbol back(DESymbolDataUtil::Radius, 0);
    ISerialBinaryMemoryStream is(bytes);
    back.deserializeRaw(is);
    EXPECT_EQ(back.getEntityId(), 12);
    EXPECT_EQ(back.getMarking(), s.getMarking());
    EXPECT_EQ(back.getRenderPolicy(), s.getRenderPolicy());
    EXPECT_FALSE(back.isValid());
    EXPECT_TRUE(back.isModified());

    // Another symbol type, or another entity type in the record, changes nothing.
    detest::TestSymbol other(DESymbolDataUtil::Angle, 5);
    ISerialBinaryMemoryStream is2(bytes);
    qnbase::Exception e = expectException([&] { other.deserializeRaw(is2); });
    EXPECT_EQ(e.getMessage(0), "Incompatible_version");
    EXPECT_EQ(other.getEntityId(), 5);
    SerialByteVector wrongEntity = bytes;
    wrongEntity[4] = 9;
    ISerialBinaryMemoryStream is3(wrongEntity);
    detest::TestSymbol fresh(DESymbolDataUtil::Radius, 5);
    e = expectException([&] { fresh.deserializeRaw(is3); });
    EXPECT_EQ(e.getMessage(0), "Incompatible_version");
    EXPECT_EQ(fresh.getEntityId(), 5);
    EXPECT_EQ(fresh.getMarking(), DEDefaultMarking);

    // Every truncated prefix fails in the stream.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SerialByteVector cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ISerialBinaryMemoryStream isc(cut);
        detest::TestSymbol t(DESymbolDataUtil::Radius, 0);
        EXPECT_EQ(expectException([&] { t.deserializeRaw(isc); }).getMessage(0), "End_of_file_reached");
    }
}

TEST(DESymbolData, ReferenceRecordRefusesAnotherClass) {
    detest::TestSymbol s(DESymbolDataUtil::Angle, 3);
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os.writeCompact("DESymbolDataAngle");
    s.serializeRaw(os);
    ISerialBinaryMemoryStream is(bytes);
    const qnbase::Exception e = expectException([&] { is >> static_cast<DESymbolData&>(s); });
    EXPECT_EQ(e.getMessage(0), "Incompatible_version");
    EXPECT_EQ(e.getFile(0), "desymboldata");
}

TEST(DESymbolData, EmptyPointerIsOneZeroIntAndKeepsTheTarget) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os << std::shared_ptr<DESymbolData>();
    EXPECT_EQ(bytes.size(), 4u);
    std::shared_ptr<DESymbolData> target = std::make_shared<detest::TestSymbol>(DESymbolDataUtil::Angle, 4);
    const DESymbolData* before = target.get();
    ISerialBinaryMemoryStream is(bytes);
    is >> target;
    EXPECT_EQ(target.get(), before);

    // An unknown identifier leaves the target as it was.
    SerialByteVector bad;
    OSerialBinaryMemoryStream osb(bad);
    osb << 1 << std::string("DESymbolData");
    ISerialBinaryMemoryStream isb(bad);
    EXPECT_EQ(expectException([&] { isb >> target; }).getMessage(0), "Incompatible_native_file_version");
    EXPECT_EQ(target.get(), before);
}

TEST(DESymbolData, PrintsItsHead) {
    detest::TestSymbol s(DESymbolDataUtil::Angle, 3);
    std::ostringstream out;
    out << static_cast<const DESymbolData&>(s);
    EXPECT_EQ(out.str(), "DESymbolData id:3 valid:1");
    std::ostringstream arc;
    arc << DESymbolDataUtil::CircleArc(DVec2(1, 2), 3, 0, 1.5, 0);
    EXPECT_EQ(arc.str(), "c:[1 2] r:3 sa:0 ea:1.5 ccw:0");
}

TEST(DESymbolData, AssignMarksModifiedOnlyOnChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    detest::TestSymbol s(DESymbolDataUtil::Distance, 1);
    DVec2 v(1, 2);
    s.assign(v, DVec2(1, 2));
    EXPECT_FALSE(s.isModified());
    s.assign(v, DVec2(1, nan));
    EXPECT_TRUE(s.isModified());
    EXPECT_TRUE(std::isnan(v.y));
    s.clearModified();
    s.assign(v, DVec2(1, nan));
    EXPECT_TRUE(s.isModified());
}

TEST(DESymbolData, BoxesAndPickabilityOfParts) {
    detest::FixedScaleMap map(2);
    detest::TestSymbol s(DESymbolDataUtil::Distance, 1);
    auto a = std::make_shared<BoxPart>(0, ArrowPart, s, DEBoundingBox(0, 1, 0, 1));
    auto lines = std::make_shared<BoxPart>(2, LeaderLinesPart, s, DEBoundingBox(-5, 0, 0, 9));
    lines->markPickable(false);
    s.addPart(a);
    s.addPart(nullptr);
    s.addPart(lines);
    s.computeBoundingBox(map);
    const DEBoundingBox all = s.getBoundingBox();
    EXPECT_EQ(all.getMinX(), -5);
    EXPECT_EQ(all.getMaxY(), 9);
    const DEBoundingBox same = s.getMarkedBoundingBox(map, 0, 0);
    EXPECT_EQ(same.getMinX(), all.getMinX());
    EXPECT_EQ(same.getMaxY(), all.getMaxY());
    const DEBoundingBox pickable = s.getMarkedBoundingBox(map, 0, NotPickable);
    EXPECT_EQ(pickable.getMinX(), 0);
    EXPECT_EQ(pickable.getMaxY(), 1);

    // A draggable symbol makes unpickable parts undraggable and leaves the others alone.
    s.syncPickable();
    const int arrowMarking = a->getMarking();
    EXPECT_EQ(arrowMarking, DEDefaultMarking);
    EXPECT_FALSE(lines->isDraggable());
    const int linesMarking = lines->getMarking();
    s.syncPickable();
    EXPECT_EQ(a->getMarking(), arrowMarking);
    EXPECT_EQ(lines->getMarking(), linesMarking);

    s.markDraggable(false);
    s.syncPickable();
    EXPECT_FALSE(a->isDraggable());
    EXPECT_TRUE(a->isPickable());
    s.markPickable(false);
    s.syncPickable();
    EXPECT_FALSE(a->isPickable());

    // A copy shares its parts.
    std::shared_ptr<DESymbolData> copy = s.duplicate();
    EXPECT_EQ(&copy->getPart(0), a.get());
}

TEST(DESymbolData, CircleArcQueries) {
    using DESymbolDataUtil::CircleArc;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(CircleArc(DVec2(0, 0), 0, 0, 1, 1).getRelativeRadius(DVec2(1, 0)), 0);
    EXPECT_EQ(CircleArc(DVec2(0, 0), nan, 0, 1, 1).getRelativeRadius(DVec2(1, 0)), 0);
    EXPECT_DOUBLE_EQ(CircleArc(DVec2(1, 0), 2, 0, 1, 1).getRelativeRadius(DVec2(1, 3)), 1.5);
    EXPECT_EQ(CircleArc(DVec2(0, 0), 1, 0.5, 0.5, 1).getRelativeAngle(DVec2(0, 1)), 0);
    EXPECT_TRUE(CircleArc(DVec2(0, 0), 1, 0, 1, nan).ccw);
    const CircleArc quarter(DVec2(0, 0), 1, 0, std::numbers::pi / 2, 1);
    EXPECT_NEAR(quarter.getRelativeAngle(DVec2(1, 1)), 0.5, 1e-12);
}

}  // namespace
