// Tests of the symbol base layout: type, parts and their parent.
#include "desymboldata.h"

#include <gtest/gtest.h>

#include "drawedittestutil.h"

// The entity id 11 differs from the part ids 0 and 1, so a part that reported its own id in place
// of its symbol's would show up in the RDEntity checks.
TEST(DESymbolData, PartsNameTheirSymbol) {
    detest::TestSymbol symbol(DESymbolDataUtil::Angle, 11);
    EXPECT_EQ(symbol.getEntityType(), CgSymbolObject);
    EXPECT_EQ(symbol.getMarking(), DEDefaultMarking);
    EXPECT_EQ(symbol.getSymbolType(), DESymbolDataUtil::Angle);
    EXPECT_FALSE(symbol.getBoundingBox().isValid());
    EXPECT_EQ(symbol.getNumberOfParts(), 0);
    // A part takes its symbol by reference in the constructor, and the test later compares
    // addresses with &symbol. The symbol therefore has to exist before its parts and stay at the
    // same address while they are in use.
    symbol.addPart(std::make_shared<detest::TestSymbolPart>(0, ArrowPart, symbol));
    symbol.addPart(std::make_shared<detest::TestSymbolPart>(1, TextLabelPart, symbol));
    ASSERT_EQ(symbol.getNumberOfParts(), 2);
    const DESymbolPart& label = symbol.getPart(1);
    EXPECT_EQ(&label.getSymbolParent(), &symbol);
    EXPECT_EQ(&label.getParent(), &symbol);
    // A part's RDEntity combines the symbol's id, the part's own id and the part's type, here 11,
    // 1 and TextLabelPart. The symbol's own entity has the same first number but -1 in the part
    // slot, which keeps it apart from part 0.
    EXPECT_EQ(label.getRDEntity(), (RDEntity{11, 1, TextLabelPart}));
    EXPECT_EQ(symbol.getRDEntity(), (RDEntity{11, -1, CgSymbolObject}));
    EXPECT_EQ(label.getMarking(), DEDefaultMarking);
}

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

#include "catchexception.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;

// A part whose box is fixed by the test and does not depend on the map. The expected union of
// several parts can then be worked out by hand, free of arrow or text geometry.
struct BoxPart : DESymbolPart {
    BoxPart(int id, DEEntityType type, const DESymbolData& parent, DEBoundingBox b)
        : DESymbolPart(id, type, parent), box(b) {}
    DEBoundingBox calcBoundingBox(const PlaneScreenMap&) const override { return box; }
    DEBoundingBox box;
};

// The first two strings name classes that have no entry of their own in kindRows, the third is a
// known identifier in lower case and the last is empty. All four end in the same error, so the
// lookup is case sensitive and a base class name is no substitute for a concrete kind.
TEST(DESymbolData, UnknownIdentifiersAreRefused) {
    for (const char* id : {"DESymbolData", "DESymbolDataSimpleConstraint", "desymboldatadistance", ""}) {
        SCOPED_TRACE(id);
        const qnbase::Exception e = expectException([&] { DESymbolData::create(id); });
        EXPECT_EQ(e.getMessage(0), "Incompatible_native_file_version");
        EXPECT_EQ(e.getFile(0), "desymboldata");
    }
}

// Three different misses share one assertion: -1 lies before the list, 0 holds the null pointer
// that was just added, and 1 lies past it. addPart itself accepts the null; the refusal comes only
// when the entry is fetched as a reference.
TEST(DESymbolData, GetPartRefusesMissingEntries) {
    detest::TestSymbol s(DESymbolDataUtil::Angle, 1);
    s.addPart(nullptr);
    for (int index : {-1, 0, 1}) {
        SCOPED_TRACE(index);
        const qnbase::Exception e = expectException([&] { s.getPart(index); });
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
    }
}

// The source symbol is moved away from its initial state before writing: selected, invalid,
// modified and with id 12. A reader that skipped one of these fields would leave the initial value
// in place and fail the comparison.
TEST(DESymbolData, BaseRecordRoundTripsAndChecksTypes) {
    detest::TestSymbol s(DESymbolDataUtil::Radius, 12);
    s.markSelected(true);
    s.getRenderPolicy();
    s.setValid(false);
    DVec2 target(0, 0);
    // assign sets the modified flag because (1, 0) differs from the (0, 0) already in target. The
    // target is a local variable, so nothing but the flag changes in the symbol.
    s.assign(target, DVec2(1, 0));
    ASSERT_TRUE(s.isModified());
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    s.serializeRaw(os);

    // The reading symbol has the same type but id 0, so the 12 expected below can only come from
    // the record.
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
    // The record was written by a Radius symbol and is read into an Angle one. The id still being
    // 5 afterwards shows that the type is compared before any value from the record is taken over.
    qnbase::Exception e = expectException([&] { other.deserializeRaw(is2); });
    EXPECT_EQ(e.getMessage(0), "Incompatible_version");
    EXPECT_EQ(other.getEntityId(), 5);
    SerialByteVector wrongEntity = bytes;
    // The symbol type in the record stays Radius and matches the reader, so the refusal can only
    // come from the altered entity type. The id and the marking are checked afterwards because a
    // reader that stored them before this test would leave the symbol half changed.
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

// The bytes are put together by hand as a class name followed by the raw record. The raw part was
// written by s itself and would be accepted, so only the leading name can cause the refusal.
TEST(DESymbolData, ReferenceRecordRefusesAnotherClass) {
    detest::TestSymbol s(DESymbolDataUtil::Angle, 3);
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os.writeCompact("DESymbolDataAngle");
    s.serializeRaw(os);
    ISerialBinaryMemoryStream is(bytes);
    // The cast to the base selects the stream operator for DESymbolData references, which reads
    // the class name first. Calling deserializeRaw directly, as the test above does, has no name
    // to compare.
    const qnbase::Exception e = expectException([&] { is >> static_cast<DESymbolData&>(s); });
    EXPECT_EQ(e.getMessage(0), "Incompatible_version");
    EXPECT_EQ(e.getFile(0), "desymboldata");
}

// In the pointer form an int comes first and tells whether an object follows. Reading a zero does
// not reset the target: it keeps the object it had, so a caller that needs null after reading an
// empty record has to clear the pointer beforehand.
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
    // The 1 announces an object and the string names its class, but no fields follow. The error is
    // about the identifier and not about the end of the stream, so the name is looked up before
    // any field is read.
    osb << 1 << std::string("DESymbolData");
    ISerialBinaryMemoryStream isb(bad);
    EXPECT_EQ(expectException([&] { isb >> target; }).getMessage(0), "Incompatible_native_file_version");
    EXPECT_EQ(target.get(), before);
}

// The cast to the base goes through the general stream operator, so this is the text that symbols
// share at their head. The arc prints its orientation as 0 or 1 and its centre as a bracketed
// pair.
TEST(DESymbolData, PrintsItsHead) {
    detest::TestSymbol s(DESymbolDataUtil::Angle, 3);
    std::ostringstream out;
    out << static_cast<const DESymbolData&>(s);
    EXPECT_EQ(out.str(), "DESymbolData id:3 valid:1");
    std::ostringstream arc;
    arc << DESymbolDataUtil::CircleArc(DVec2(1, 2), 3, 0, 1.5, 0);
    EXPECT_EQ(arc.str(), "c:[1 2] r:3 sa:0 ea:1.5 ccw:0");
}

// Assigning an equal value leaves the flag clear, which lets callers assign without first
// comparing. NaN is the exception: it compares unequal to itself, so writing the same NaN again
// still counts as a change.
TEST(DESymbolData, AssignMarksModifiedOnlyOnChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    detest::TestSymbol s(DESymbolDataUtil::Distance, 1);
    DVec2 v(1, 2);
    s.assign(v, DVec2(1, 2));
    EXPECT_FALSE(s.isModified());
    s.assign(v, DVec2(1, nan));
    EXPECT_TRUE(s.isModified());
    EXPECT_TRUE(std::isnan(v.y));
    // The flag has to be cleared here, since it is still set from the previous assignment and
    // would make the last check pass whatever assign did.
    s.clearModified();
    s.assign(v, DVec2(1, nan));
    EXPECT_TRUE(s.isModified());
}

TEST(DESymbolData, BoxesAndPickabilityOfParts) {
    detest::FixedScaleMap map(2);
    detest::TestSymbol s(DESymbolDataUtil::Distance, 1);
    // The two boxes only touch at x = 0 and differ in height. The union therefore takes its left
    // edge, -5, and its top, 9, from the leader lines alone, and a result that leaves them out is
    // easy to tell apart.
    auto a = std::make_shared<BoxPart>(0, ArrowPart, s, DEBoundingBox(0, 1, 0, 1));
    auto lines = std::make_shared<BoxPart>(2, LeaderLinesPart, s, DEBoundingBox(-5, 0, 0, 9));
    lines->markPickable(false);
    s.addPart(a);
    // A null entry between two real parts must be passed over by the box computation and by
    // syncPickable, although getPart refuses it.
    s.addPart(nullptr);
    s.addPart(lines);
    s.computeBoundingBox(map);
    const DEBoundingBox all = s.getBoundingBox();
    EXPECT_EQ(all.getMinX(), -5);
    EXPECT_EQ(all.getMaxY(), 9);
    // With both masks zero no part is filtered out, so the result equals the full box computed
    // before.
    const DEBoundingBox same = s.getMarkedBoundingBox(map, 0, 0);
    EXPECT_EQ(same.getMinX(), all.getMinX());
    EXPECT_EQ(same.getMaxY(), all.getMaxY());
    // The last mask names marks that exclude a part. The leader lines carry NotPickable and drop
    // out, which leaves the arrow's box with left edge 0 and top 1.
    const DEBoundingBox pickable = s.getMarkedBoundingBox(map, 0, NotPickable);
    EXPECT_EQ(pickable.getMinX(), 0);
    EXPECT_EQ(pickable.getMaxY(), 1);

    // A draggable symbol makes unpickable parts undraggable and leaves the others alone.
    s.syncPickable();
    const int arrowMarking = a->getMarking();
    EXPECT_EQ(arrowMarking, DEDefaultMarking);
    EXPECT_FALSE(lines->isDraggable());
    const int linesMarking = lines->getMarking();
    // A second call without any change in between must not alter the markings, so the sync can be
    // repeated after each layout.
    s.syncPickable();
    EXPECT_EQ(a->getMarking(), arrowMarking);
    EXPECT_EQ(lines->getMarking(), linesMarking);

    // The two marks act separately. A symbol that cannot be dragged takes dragging from the arrow
    // but leaves it pickable; only when the symbol itself is made unpickable does the arrow lose
    // that too.
    s.markDraggable(false);
    s.syncPickable();
    EXPECT_FALSE(a->isDraggable());
    EXPECT_TRUE(a->isPickable());
    s.markPickable(false);
    s.syncPickable();
    EXPECT_FALSE(a->isPickable());

    // A copy shares its parts.
    std::shared_ptr<DESymbolData> copy = s.duplicate();
    // The addresses are equal, so the copy is shallow with regard to parts: a change made to a
    // part through one symbol is seen through the other.
    EXPECT_EQ(&copy->getPart(0), a.get());
}

// Every coordinate a part holds, whatever its kind.
std::vector<DVec2> partCoordinates(const DESymbolPart& part) {
    if (const auto* a = dynamic_cast<const DESymbolPartArrow*>(&part))
        return {a->getStart(), a->getEnd(), DVec2(a->getExternalLength(), 0)};
    if (const auto* c = dynamic_cast<const DESymbolPartCircArrow*>(&part))
        return {c->getCenter(), DVec2(c->getStartAngle(), c->getEndAngle()), DVec2(c->getRadius(), 0)};
    if (const auto* l = dynamic_cast<const DESymbolPartLeaderLines*>(&part))
        return {l->getStart()[0], l->getStart()[1], l->getEnd()[0], l->getEnd()[1], l->getDir()[0], l->getDir()[1]};
    if (const auto* t = dynamic_cast<const DESymbolPartTextLabel*>(&part)) return {t->getPos()};
    // An empty list alone would let the caller's loop pass without checking anything, so an
    // unknown kind is reported as a failure.
    ADD_FAILURE() << "a part of an unexpected kind";
    return {};
}

// Validity is tested as well as the four limits, because a box can have finite limits and still
// not be a valid one.
bool finiteBox(const DEBoundingBox& b) {
    return b.isValid() && std::isfinite(b.getMinX()) && std::isfinite(b.getMaxX()) && std::isfinite(b.getMinY()) &&
           std::isfinite(b.getMaxY());
}

// Each case takes away something a layout would like to divide by or normalise: a distance, a
// direction, a radius or a sweep. The layout must still give finite numbers, because a single NaN
// or infinity in a part would spread into the box of the whole symbol.
TEST(DESymbolData, DegenerateLayoutsGiveFinitePartsAndBoxes) {
    using DESymbolDataUtil::CircleArc;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    detest::SymbolHost host;
    detest::FixedScaleMap map(2);
    // A NaN displacement stands for an arrow that has not been placed, which leaves the layout to
    // choose a position itself. The cases pass both NaN and real numbers, so both ways through the
    // layout are met with coincident points.
    auto distance = [](DVec2 p0, DVec2 p1, DVec2 dir, double displ) {
        auto s = std::make_shared<DESymbolDataDistance>(1);
        s->setPos(0, p0);
        s->setPos(1, p1);
        s->setDir(dir);
        s->setArrowDispl(displ);
        return s;
    };
    // The start and the end of each of the two distances are the same point, so both have length
    // zero. The two points p and q may still differ, which covers distances that are degenerate
    // but lie apart.
    auto equalDistance = [](DVec2 p, DVec2 q) {
        auto s = std::make_shared<DESymbolDataEqualDistance>(1);
        for (int k = 0; k < 2; ++k) {
            s->setStartPos(k, k == 0 ? p : q);
            s->setEndPos(k, k == 0 ? p : q);
            s->setArrowDispl(k, nan);
        }
        return s;
    };
    // With the radius left as NaN the layout would derive it from the edges, but these have no
    // length either. Straight edges also bring in the choice of where a leader line starts, which
    // again has only the intersection to work with.
    auto angle = [](DVec2 d0, DVec2 d1, bool almostParallel) {
        auto s = std::make_shared<DESymbolDataAngle>(1);
        s->setIsect(DVec2(2, 1));
        s->setDir(0, d0);
        s->setDir(1, d1);
        s->setAlmostParallel(almostParallel);
        s->setArrowRadius(nan);
        for (int k = 0; k < 2; ++k) {
            // Edges of no length, both at the intersection.
            s->setEdgeStraight(k, true);
            s->setEdgeStart(k, DVec2(2, 1));
            s->setEdgeEnd(k, DVec2(2, 1));
        }
        return s;
    };
    auto radius = [](const CircleArc& arc) {
        auto s = std::make_shared<DESymbolDataRadius>(1);
        s->setArc(arc);
        return s;
    };
    // Both arcs are the same, so neither of the two can supply a usable radius for the other.
    auto equalRadius = [](const CircleArc& arc) {
        auto s = std::make_shared<DESymbolDataEqualRadius>(1);
        s->setPosData(0, arc);
        s->setPosData(1, arc);
        return s;
    };
    // The label sits exactly on the position, so the vector between them is zero and gives no
    // direction for the layout.
    auto total = [] {
        auto s = std::make_shared<DESymbolDataTotalEdgeLength>(1);
        s->setPos(DVec2(1, 1));
        s->setLabelCrd(DVec2(1, 1));
        return s;
    };
    const DVec2 none(0, 0);
    // The value 1e-320 is not zero, but its square, 1e-640, is below the smallest double and
    // becomes 0. A plain test for a zero vector lets it through, while a length taken from the
    // squares is 0. In the case measured across its direction, (0, 5) projected on (1, 0) is also
    // 0 although the points are 5 apart.
    const struct {
        const char* name;
        std::shared_ptr<DESymbolData> symbol;
    } cases[] = {
        {"distance, coincident points", distance({3, 4}, {3, 4}, none, nan)},
        {"distance, coincident points placed", distance({3, 4}, {3, 4}, none, 2)},
        {"distance, both points at the origin", distance(none, none, none, nan)},
        {"distance, coincident points with a direction", distance({3, 4}, {3, 4}, {0, 1}, nan)},
        {"distance, at the origin with a direction", distance(none, none, {0, 1}, 1)},
        {"distance, measured across its direction", distance(none, {0, 5}, {1, 0}, nan)},
        {"distance, points closer than their square resolves", distance(none, {1e-320, 0}, none, nan)},
        {"distance, a direction too short to normalise", distance({3, 4}, {3, 4}, {1e-320, 0}, nan)},
        {"equal distance, coincident points", equalDistance({2, 2}, {-1, 5})},
        {"equal distance, at the origin", equalDistance(none, none)},
        {"angle, zero directions", angle(none, none, false)},
        {"angle, zero directions almost parallel", angle(none, none, true)},
        {"angle, one zero direction", angle({0, 1}, none, false)},
        {"radius, zero radius", radius(CircleArc({1, 2}, 0, 0, 1, 1))},
        {"radius, zero radius and sweep", radius(CircleArc({1, 2}, 0, 1, 1, 1))},
        {"equal radius, zero radius", equalRadius(CircleArc({1, 2}, 0, 0, 0, 0))},
        {"total edge length, label at the position", total()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.symbol->createParts(host.facade);
        // Without any part the loop below would run zero times and the case would pass unchecked,
        // so the count is asserted first.
        ASSERT_GT(c.symbol->getNumberOfParts(), 0);
        for (int i = 0; i < c.symbol->getNumberOfParts(); ++i) {
            SCOPED_TRACE(i);
            const DESymbolPart& part = c.symbol->getPart(i);
            for (const DVec2& p : partCoordinates(part)) {
                EXPECT_TRUE(std::isfinite(p.x)) << p.x;
                EXPECT_TRUE(std::isfinite(p.y)) << p.y;
            }
            EXPECT_TRUE(finiteBox(part.calcBoundingBox(map)));
        }
        // The symbol's box is computed after the parts have been checked one by one, so a failure
        // here alone points to the union and not to a single part.
        c.symbol->computeBoundingBox(map);
        EXPECT_TRUE(finiteBox(c.symbol->getBoundingBox()));
    }
}

// A zero radius and a NaN radius both give the relative radius 0 instead of an infinite or
// undefined quotient. For the ordinary case the point (1, 3) is 3 away from the centre (1, 0), and
// 3 / 2 = 1.5.
TEST(DESymbolData, CircleArcQueries) {
    using DESymbolDataUtil::CircleArc;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(CircleArc(DVec2(0, 0), 0, 0, 1, 1).getRelativeRadius(DVec2(1, 0)), 0);
    EXPECT_EQ(CircleArc(DVec2(0, 0), nan, 0, 1, 1).getRelativeRadius(DVec2(1, 0)), 0);
    EXPECT_DOUBLE_EQ(CircleArc(DVec2(1, 0), 2, 0, 1, 1).getRelativeRadius(DVec2(1, 3)), 1.5);
    // Start and end angle are equal, so there is no sweep to divide by and the relative angle is
    // defined as 0.
    EXPECT_EQ(CircleArc(DVec2(0, 0), 1, 0.5, 0.5, 1).getRelativeAngle(DVec2(0, 1)), 0);
    // The orientation is given as a number and counts as true when it is not zero. NaN is not
    // equal to zero, so it gives a counterclockwise arc.
    EXPECT_TRUE(CircleArc(DVec2(0, 0), 1, 0, 1, nan).ccw);
    const CircleArc quarter(DVec2(0, 0), 1, 0, std::numbers::pi / 2, 1);
    // The point (1, 1) lies in the direction pi/4, half of the sweep of pi/2. Its distance from
    // the centre, about 1.41, does not enter the result.
    EXPECT_NEAR(quarter.getRelativeAngle(DVec2(1, 1)), 0.5, 1e-12);
}

}  // namespace

#include <iomanip>

#include "desymboldataellipse.h"
#include "desymboldatarectangle.h"
#include "desymboldatasquare.h"
#include "desymboldatatotaledgelength.h"

namespace {

// Sets every field of a symbol to a value of its own and writes the "field value" lines that
// the struct oracle packs.
struct Fields {
    std::ostringstream text;
    // One counter serves all the field types and grows by one per value. Numbers and texts within
    // one symbol therefore differ from field to field, and two fields stored in the wrong order
    // show up in the bytes.
    int k = 0;

    double d(const char* name) {
        // The values are multiples of 1/8, for example 1.125 for k = 1 and 2.625 for k = 2, which
        // a double holds exactly. No rounding can come between the text and the packed bytes.
        const double v = ++k * 1.5 - 0.375;
        text << name << ' ' << std::setprecision(17) << v << '\n';
        return v;
    }
    int i(const char* name) {
        // The first two results, -4 and -1, are negative, so the sign of an integer field is
        // covered when it comes early in a symbol.
        const int v = ++k * 3 - 7;
        text << name << ' ' << v << '\n';
        return v;
    }
    bool b(const char* name) {
        // Odd counts give true. A flag has only two values, so neighbouring flags alternate, but
        // flags two steps apart are equal and an exchange of those would not be noticed.
        const bool v = ++k % 2 == 1;
        text << name << ' ' << v << '\n';
        return v;
    }
    DVec2 v(const char* name) {
        ++k;
        const DVec2 p(k + 0.5, -k * 0.25);
        text << name << ' ' << std::setprecision(17) << p.x << ' ' << p.y << '\n';
        return p;
    }
    std::string s(const char* name) {
        // The text contains a space and the single byte E9, which is not ASCII and not valid UTF-8
        // by itself. Strings must therefore pass through the records as plain bytes, and a reader
        // of these lines must not split the value at the space.
        const std::string v = "t" + std::to_string(++k) + " \xE9";
        text << name << ' ' << v << '\n';
        return v;
    }
    DESymbolDataUtil::CircleArc a(const char* name) {
        ++k;
        // For k = 1 this is the centre (1, -1), radius 1.5, angles -0.25 and 0.75,
        // counterclockwise. An even k gives the clockwise form.
        const DESymbolDataUtil::CircleArc arc(DVec2(k, -k), k + 0.5, -0.25 * k, 0.75 * k, k % 2);
        text << name << ' ' << std::setprecision(17) << arc.c.x << ' ' << arc.c.y << ' ' << arc.r << ' ' << arc.sa
             << ' ' << arc.ea << ' ' << arc.ccw << '\n';
        return arc;
    }
};

// The kind is found by casting, so a kind without a branch here would get only the common fields
// at the end and its own would keep their initial values. The names passed to f are the keys in
// the oracle's input and have to agree with the script.
void fill(DESymbolData& symbol, Fields& f) {
    // This test stands apart from the chain below because its fields belong to a shared base
    // class. A constraint symbol passes through here first and then through the branch of its own
    // class.
    if (auto* c = dynamic_cast<DESymbolDataSimpleConstraint*>(&symbol)) {
        c->setBasePos(f.v("basePos"));
        c->setDispl(f.v("displ"));
    }
    if (auto* c = dynamic_cast<DESymbolDataCoincident*>(&symbol)) {
        c->setSymbolEntity(f.i("ent"));
        c->setSymbolEdgPar(f.d("ePar"));
        c->setSymbolEdgDispl(f.d("eDispl"));
        c->setSymbolVtxDispl(f.v("vDispl"));
    } else if (auto* c = dynamic_cast<DESymbolDataConcentric*>(&symbol)) {
        c->setSymbolEdg(f.i("edg"));
        c->setSymbolVtx(f.i("vtx"));
        c->setSymbolEdgPar(f.d("ePar"));
        c->setSymbolEdgDispl(f.d("eDispl"));
        c->setSymbolVtxDispl(f.v("vDispl"));
    } else if (auto* c = dynamic_cast<DESymbolDataParallel*>(&symbol)) {
        c->setSymbolEdg(f.i("edg"));
        c->setSymbolEdgPar(f.d("ePar"));
        c->setSymbolEdgDispl(f.d("eDispl"));
    } else if (auto* c = dynamic_cast<DESymbolDataPerpendicular*>(&symbol)) {
        c->setSymbolEntity(f.i("ent"));
        c->setSymbolEdgPar(f.d("ePar"));
        c->setSymbolEdgDispl(f.d("eDispl"));
    } else if (auto* c = dynamic_cast<DESymbolDataTangent*>(&symbol)) {
        c->setSymbolEntity(f.i("ent"));
        c->setSymbolEdgPar(f.d("ePar"));
        c->setSymbolEdgDispl(f.d("eDispl"));
    } else if (auto* c = dynamic_cast<DESymbolDataPosition*>(&symbol)) {
        c->setSymbolVtxDispl(f.v("vDispl"));
    } else if (auto* c = dynamic_cast<DESymbolDataDistance*>(&symbol)) {
        c->setArrowDispl(f.d("aDispl"));
        c->setLabelPos(f.d("lPos"));
        c->setArrowInt(f.b("int"));
        c->setPos(0, f.v("pos0"));
        c->setPos(1, f.v("pos1"));
        c->setDir(f.v("dir"));
        c->setText(f.s("txt"));
    } else if (auto* c = dynamic_cast<DESymbolDataTotalEdgeLength*>(&symbol)) {
        c->setLabelDispl(f.d("lDispl"));
        c->setLabelPos(f.d("lPos"));
        c->setPos(f.v("pos"));
        c->setLabelCrd(f.v("labelCrd"));
        c->setText(f.s("txt"));
    } else if (auto* c = dynamic_cast<DESymbolDataAngle*>(&symbol)) {
        c->setArrowRadius(f.d("aRad"));
        c->setLabelPos(f.d("lPos"));
        c->setArrowInt(f.b("int"));
        c->setAlmostParallel(f.b("almost"));
        c->setIsect(f.v("isect"));
        c->setDir(0, f.v("dir0"));
        c->setDir(1, f.v("dir1"));
        c->setText(f.s("txt"));
        c->setEdgeStraight(0, f.b("straight0"));
        c->setEdgeStraight(1, f.b("straight1"));
        c->setEdgeStart(0, f.v("start0"));
        c->setEdgeStart(1, f.v("start1"));
        c->setEdgeEnd(0, f.v("end0"));
        c->setEdgeEnd(1, f.v("end1"));
    } else if (auto* c = dynamic_cast<DESymbolDataRadius*>(&symbol)) {
        c->setLabelRadius(f.d("lr"));
        c->setArrowAngDispl(f.d("aDispl"));
        c->setArc(f.a("arc"));
        c->setText(f.s("txt"));
    } else if (auto* c = dynamic_cast<DESymbolDataCircle*>(&symbol)) {
        c->setLabelRadius(f.d("lr"));
        c->setArrowAngDispl(f.d("aDispl"));
        c->setArc(f.a("arc"));
        c->setText(f.s("txt"));
    } else if (auto* c = dynamic_cast<DESymbolDataEqualDistance*>(&symbol)) {
        c->setArrowDispl(0, f.d("aDispl0"));
        c->setLabelPos(0, f.d("lPos0"));
        c->setArrowInt(0, f.b("int0"));
        c->setArrowDispl(1, f.d("aDispl1"));
        c->setLabelPos(1, f.d("lPos1"));
        c->setArrowInt(1, f.b("int1"));
        c->setLabel(f.s("label"));
        c->setStartPos(0, f.v("start0"));
        c->setStartPos(1, f.v("start1"));
        c->setEndPos(0, f.v("end0"));
        c->setEndPos(1, f.v("end1"));
    } else if (auto* c = dynamic_cast<DESymbolDataEqualRadius*>(&symbol)) {
        c->setLabelRadius(0, f.d("lr0"));
        c->setLabelRadius(1, f.d("lr1"));
        c->setArrowAngDispl(0, f.d("aDispl0"));
        c->setArrowAngDispl(1, f.d("aDispl1"));
        c->setLabel(f.s("label"));
        c->setPosData(0, f.a("posData0"));
        c->setPosData(1, f.a("posData1"));
    } else if (auto* c = dynamic_cast<DESymbolDataSquare*>(&symbol)) {
        c->setArrowDispl(f.d("aDispl"));
        c->setLabelPos(f.d("lPos"));
        c->setArrowInt(f.b("int"));
        c->setPos(f.v("pos"));
        c->setXAxis(f.v("xAxis"));
        c->setText(f.s("text"));
    } else if (auto* c = dynamic_cast<DESymbolDataRectangle*>(&symbol)) {
        // The two sides are written in turn, displacement, label position and flag of side 0
        // before those of side 1. Visibility, axes and texts follow in pairs afterwards.
        for (int side = 0; side < 2; ++side) {
            c->setArrowDispl(side, f.d(side == 0 ? "aDispl0" : "aDispl1"));
            c->setLabelPos(side, f.d(side == 0 ? "lPos0" : "lPos1"));
            c->setArrowInt(side, f.b(side == 0 ? "int0" : "int1"));
        }
        c->setVisible(0, f.b("visible0"));
        c->setVisible(1, f.b("visible1"));
        c->setPos(f.v("pos"));
        c->setAxis(0, f.v("axis0"));
        c->setAxis(1, f.v("axis1"));
        c->setText(0, f.s("text0"));
        c->setText(1, f.s("text1"));
    } else if (auto* c = dynamic_cast<DESymbolDataEllipse*>(&symbol)) {
        c->setVisible(0, f.b("visible0"));
        c->setVisible(1, f.b("visible1"));
        c->setPos(f.v("pos"));
        c->setAxis(0, f.v("axis0"));
        c->setAxis(1, f.v("axis1"));
        c->setText(0, f.s("text0"));
        c->setText(1, f.s("text1"));
    }
    // The common fields are set last, for all kinds. Id and validity are written as the literals
    // just set, while marking, policy and the modified flag are read back from the symbol, because
    // their values result from the calls above.
    symbol.updateEntityId(9);
    symbol.markSelected(true);
    symbol.getRenderPolicy();
    symbol.setValid(false);
    f.text << "id 9\nmarking " << symbol.getMarking() << "\npolicy " << static_cast<int>(symbol.getRenderPolicy())
           << "\nvalid 0\nmodified " << symbol.isModified() << "\n";
}

// One row ties the identifier in a record to the type number and to the static function of the
// class. The function pointer lets the tests call a static member without a template per class.
struct KindRow {
    const char* id;
    DESymbolDataUtil::DESymbolType type;
    std::string (*staticId)();
};

// The tests below run over this table, so a kind added to the factory needs a row here and a
// branch in fill. The order matters a little: each row's successor serves as the wrong kind in the
// round trip test.
const KindRow kindRows[] = {
    {"DESymbolDataDistance", DESymbolDataUtil::Distance, &DESymbolDataDistance::getStaticClassID},
    {"DESymbolDataTotalEdgeLength", DESymbolDataUtil::TotalEdgeLength, &DESymbolDataTotalEdgeLength::getStaticClassID},
    {"DESymbolDataAngle", DESymbolDataUtil::Angle, &DESymbolDataAngle::getStaticClassID},
    {"DESymbolDataPosition", DESymbolDataUtil::Position, &DESymbolDataPosition::getStaticClassID},
    {"DESymbolDataRadius", DESymbolDataUtil::Radius, &DESymbolDataRadius::getStaticClassID},
    {"DESymbolDataCoincident", DESymbolDataUtil::Coincident, &DESymbolDataCoincident::getStaticClassID},
    {"DESymbolDataPerpendicular", DESymbolDataUtil::Perpendicular, &DESymbolDataPerpendicular::getStaticClassID},
    {"DESymbolDataTangent", DESymbolDataUtil::Tangent, &DESymbolDataTangent::getStaticClassID},
    {"DESymbolDataParallel", DESymbolDataUtil::Parallel, &DESymbolDataParallel::getStaticClassID},
    {"DESymbolDataConcentric", DESymbolDataUtil::Concentric, &DESymbolDataConcentric::getStaticClassID},
    {"DESymbolDataEqualDistance", DESymbolDataUtil::EqualDistance, &DESymbolDataEqualDistance::getStaticClassID},
    {"DESymbolDataEqualRadius", DESymbolDataUtil::EqualRadius, &DESymbolDataEqualRadius::getStaticClassID},
    {"DESymbolDataSquare", DESymbolDataUtil::Square, &DESymbolDataSquare::getStaticClassID},
    {"DESymbolDataRectangle", DESymbolDataUtil::Rectangle, &DESymbolDataRectangle::getStaticClassID},
    {"DESymbolDataCircle", DESymbolDataUtil::Circle, &DESymbolDataCircle::getStaticClassID},
    {"DESymbolDataEllipse", DESymbolDataUtil::Ellipse, &DESymbolDataEllipse::getStaticClassID},
};

std::string hex(const SerialByteVector& bytes) {
    std::ostringstream out;
    // The loop variable is unsigned so that a byte such as E9 prints as e9 and not as a
    // sign-extended number. The width applies to one output only and must be set again for each
    // byte.
    for (unsigned char c : bytes) out << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c);
    return out.str();
}

// The raw record has no class name in front. Equal bytes mean equal stored state, which is how the
// tests compare two symbols of the same kind.
SerialByteVector rawOf(const DESymbolData& s) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    s.serializeRaw(os);
    return bytes;
}

std::string printOf(const DESymbolData& s) {
    std::ostringstream out;
    out << s;
    return out.str();
}

// A symbol made by the factory has no id yet, shown as -1, and is valid, unmodified and without
// parts. Its box stays invalid until parts are created and the box is computed.
TEST(DESymbolData, EveryIdentifierCreatesItsKind) {
    for (const KindRow& row : kindRows) {
        SCOPED_TRACE(row.id);
        const std::shared_ptr<DESymbolData> s = DESymbolData::create(row.id);
        EXPECT_EQ(s->getClassID(), row.id);
        EXPECT_EQ(row.staticId(), row.id);
        EXPECT_EQ(s->getSymbolType(), row.type);
        EXPECT_EQ(s->getEntityType(), CgSymbolObject);
        EXPECT_EQ(s->getEntityId(), -1);
        EXPECT_TRUE(s->isValid());
        EXPECT_FALSE(s->isModified());
        EXPECT_EQ(s->getNumberOfParts(), 0);
        EXPECT_FALSE(s->getBoundingBox().isValid());
        EXPECT_EQ(s->getMarking(), DEDefaultMarking);
    }
}

// A round trip cannot notice a mistake that writer and reader make in the same way, so here the
// bytes are compared with those packed by a separate script.
TEST(DESymbolData, RecordsOfEveryKindMatchTheStructOracle) {
    std::vector<std::shared_ptr<DESymbolData>> symbols;
    std::string input;
    for (const KindRow& row : kindRows) {
        symbols.push_back(DESymbolData::create(row.id));
        Fields f;
        fill(*symbols.back(), f);
        // A block consists of the identifier, the field lines and an empty line as its end. All
        // blocks go into one input, so the script runs once for the whole table.
        input += std::string(row.id) + "\n" + f.text.str() + "\n";
    }
    std::istringstream oracle(detest::pyText("desymbolrecords.py", input));
    for (std::size_t n = 0; n < symbols.size(); ++n) {
        const DESymbolData& s = *symbols[n];
        SCOPED_TRACE(s.getClassID());
        std::string refHex;
        std::string ptrHex;
        // The answer holds two words per symbol in the order of the input, first the reference
        // form and then the pointer form. A missing word ends the test, since all later
        // comparisons would be out of step.
        ASSERT_TRUE(oracle >> refHex >> ptrHex);
        SerialByteVector ref;
        SerialByteVector ptr;
        OSerialBinaryMemoryStream refOs(ref);
        refOs << s;
        OSerialBinaryMemoryStream ptrOs(ptr);
        ptrOs << symbols[n];
        EXPECT_EQ(hex(ref), refHex);
        EXPECT_EQ(hex(ptr), ptrHex);
    }
}

// Both forms go through the binary and the text stream here, and then the failures follow: a
// record cut short at any byte and a record offered to another kind.
TEST(DESymbolData, RecordsOfEveryKindRoundTripAndFailCleanly) {
    for (std::size_t n = 0; n < std::size(kindRows); ++n) {
        const KindRow& row = kindRows[n];
        SCOPED_TRACE(row.id);
        std::shared_ptr<DESymbolData> s = DESymbolData::create(row.id);
        Fields f;
        fill(*s, f);
        SerialByteVector ref;
        SerialByteVector ptr;
        OSerialBinaryMemoryStream refOs(ref);
        refOs << *s;
        OSerialBinaryMemoryStream ptrOs(ptr);
        ptrOs << s;
        std::ostringstream text;
        // Seventeen significant digits are enough to bring a double back unchanged from text; with
        // the default of six the raw bytes could differ.
        text.precision(17);
        OSerialTextStream textOs(text);
        // The two forms are written one after the other into the same text, so reading must take
        // them in this order and the first must stop exactly where the second begins.
        textOs << *s << s;

        std::shared_ptr<DESymbolData> byRef = DESymbolData::create(row.id);
        ISerialBinaryMemoryStream refIs(ref);
        refIs >> *byRef;
        // The pointer starts with a radius symbol, so for the other kinds reading has to put a new
        // object of the named class in its place. The text variant below starts from an empty
        // pointer instead.
        std::shared_ptr<DESymbolData> byPtr = DESymbolData::create("DESymbolDataRadius");
        ISerialBinaryMemoryStream ptrIs(ptr);
        ptrIs >> byPtr;
        std::shared_ptr<DESymbolData> byText = DESymbolData::create(row.id);
        std::shared_ptr<DESymbolData> byTextPtr;
        std::istringstream textIn(text.str());
        ISerialTextStream textIs(textIn);
        textIs >> *byText >> byTextPtr;
        // Raw bytes and printed text are both compared, because the printed form goes through
        // separate code and need not contain every stored field.
        for (const DESymbolData* back : {byRef.get(), byPtr.get(), byText.get(), byTextPtr.get()}) {
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->getClassID(), row.id);
            EXPECT_EQ(rawOf(*back), rawOf(*s));
            EXPECT_EQ(printOf(*back), printOf(*s));
        }

        // Truncated records fail in the stream; the shared pointer keeps its old object.
        for (std::size_t cut = 0; cut < ptr.size(); ++cut) {
            SCOPED_TRACE(cut);
            const SerialByteVector prefix(ptr.begin(), ptr.begin() + static_cast<std::ptrdiff_t>(cut));
            ISerialBinaryMemoryStream is(prefix);
            // The target shares its object with byRef, and the last check compares the pointers. A
            // reader that replaced the pointer before the record was complete would be caught even
            // if the new object had equal contents.
            std::shared_ptr<DESymbolData> target = byRef;
            EXPECT_EQ(expectException([&] { is >> target; }).getMessage(0), "End_of_file_reached");
            EXPECT_EQ(target, byRef);
        }
        for (std::size_t cut = 0; cut < ref.size(); ++cut) {
            const SerialByteVector prefix(ref.begin(), ref.begin() + static_cast<std::ptrdiff_t>(cut));
            ISerialBinaryMemoryStream is(prefix);
            // The reference form reads into an existing object, so a new one is made for each
            // length. Only the error is checked here, not what the object contains after a failed
            // read.
            std::shared_ptr<DESymbolData> t = DESymbolData::create(row.id);
            EXPECT_EQ(expectException([&] { is >> *t; }).getMessage(0), "End_of_file_reached") << cut;
        }

        // Another kind refuses the reference record and stays as it was.
        const KindRow& other = kindRows[(n + 1) % std::size(kindRows)];
        // The next row is taken, and the remainder leads from the last row back to the first. The
        // identifier always differs from the record's, so the refusal must leave the raw bytes of
        // this symbol as they were.
        std::shared_ptr<DESymbolData> wrong = DESymbolData::create(other.id);
        const SerialByteVector before = rawOf(*wrong);
        ISerialBinaryMemoryStream wrongIs(ref);
        const qnbase::Exception e = expectException([&] { wrongIs >> *wrong; });
        EXPECT_EQ(e.getMessage(0), "Incompatible_version");
        EXPECT_EQ(e.getFile(0), "desymboldata");
        EXPECT_EQ(rawOf(*wrong), before);
    }
}

}  // namespace

namespace {

TEST(DESymbolData, RelativeAngleOnRandomArcsOfBothOrientations) {
    constexpr double pi = std::numbers::pi;
    // The fixed seed makes the engine deliver the same numbers in each run, so a failing index
    // from the trace can be repeated.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        const bool ccw = i % 2 == 0;
        const DVec2 c(unit(gen) * 10 - 5, unit(gen) * 10 - 5);
        const double r = 0.5 + unit(gen) * 4;
        const double sa = (unit(gen) * 2 - 1) * pi;
        // The sweep stays between 0.01 and 2 pi - 0.01. Near zero the division by it would magnify
        // rounding errors, and at a full turn start and end would fall together.
        const double sweep = 0.01 + unit(gen) * (2 * pi - 0.02);
        const double ea = ccw ? sa + sweep : sa - sweep;
        const DESymbolDataUtil::CircleArc arc(c, r, sa, ea, ccw ? 1 : 0);
        const double f = unit(gen);
        // For a clockwise arc ea - sa is negative, so the same formula walks from the start in the
        // direction of the arc in both cases.
        const double t = sa + f * (ea - sa);
        // The distance from the centre varies between half and one and a half times the radius,
        // since only the direction may influence the relative angle.
        const DVec2 p = c + DVec2(std::cos(t), std::sin(t)) * (r * (0.5 + unit(gen)));
        // The direction of p as atan2 sees it, as a fraction of the arc from its start.
        const double seen = std::atan2(p.y - c.y, p.x - c.x);
        double along = ccw ? seen - sa : sa - seen;
        // fmod keeps the sign of its first argument, so a turn is added and the remainder taken
        // again to land between 0 and 2 pi. For a counterclockwise arc with sa = 3 and seen = -3
        // the difference -6 becomes about 0.283.
        along = std::fmod(std::fmod(along, 2 * pi) + 2 * pi, 2 * pi);
        EXPECT_NEAR(arc.getRelativeAngle(p), along / sweep, 1e-9);
        // This checks the test's own reckoning: the fraction recovered through atan2 must be the
        // one the point was built from.
        EXPECT_NEAR(along / sweep, f, 1e-9);
    }
}

}  // namespace
