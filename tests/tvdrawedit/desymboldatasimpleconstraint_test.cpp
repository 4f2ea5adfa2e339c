// Tests of the simple constraint symbols: creation by identifier, records, print forms and the
// glyph layout.
#include "desymboldatasimpleconstraint.h"

#include <gtest/gtest.h>

#include <sstream>

#include "catchexception.h"
#include "drawedittestutil.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;

// One row per constraint kind. The creation test and the record test loop over the same table, so
// a kind added here is covered by both.
struct Kind {
    const char* id;
    DESymbolDataUtil::DESymbolType type;
    DESymbolPartConstraint::ConstraintType glyph;
    // Compared with what serializeRaw writes. The common 54 bytes are 22 + 32, so Coincident
    // expects 54 + 4 + 16 + 16 = 90 bytes and Position, with one vector of its own, 70.
    std::size_t recordSize;  // raw record bytes
};

// Base 22 bytes, base position and displacement 32, then the kind's values.
const Kind kinds[] = {
    {"DESymbolDataCoincident", DESymbolDataUtil::Coincident, DESymbolPartConstraint::Coincident, 54 + 4 + 16 + 16},
    {"DESymbolDataConcentric", DESymbolDataUtil::Concentric, DESymbolPartConstraint::Concentric, 54 + 8 + 16 + 16},
    {"DESymbolDataParallel", DESymbolDataUtil::Parallel, DESymbolPartConstraint::Parallel, 54 + 4 + 16},
    {"DESymbolDataPerpendicular", DESymbolDataUtil::Perpendicular, DESymbolPartConstraint::Perpendicular, 54 + 4 + 16},
    {"DESymbolDataPosition", DESymbolDataUtil::Position, DESymbolPartConstraint::Position, 54 + 16},
    {"DESymbolDataTangent", DESymbolDataUtil::Tangent, DESymbolPartConstraint::Tangent, 54 + 4 + 16},
};

// Creates each kind from its identifier alone and lays it out twice, because the first createParts
// call builds the glyph and the second has to reuse it.
TEST(DESymbolDataSimpleConstraint, CreatedByIdentifierWithDefaults) {
    detest::Managers m;
    detest::FixedScaleMap map(2);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.id);
        std::shared_ptr<DESymbolData> s = DESymbolData::create(k.id);
        EXPECT_EQ(s->getClassID(), k.id);
        EXPECT_EQ(s->getSymbolType(), k.type);
        EXPECT_EQ(s->getEntityId(), -1);
        EXPECT_TRUE(s->isValid());
        EXPECT_FALSE(s->isModified());
        EXPECT_EQ(s->getNumberOfParts(), 0);
        EXPECT_FALSE(s->getBoundingBox().isValid());

        // The cast is unchecked at run time. It holds because each identifier in the table names a
        // class derived from DESymbolDataSimpleConstraint; a row of another family would make the
        // calls below undefined.
        auto& sc = static_cast<DESymbolDataSimpleConstraint&>(*s);
        sc.setBasePos(DVec2(10, 0));
        sc.setDispl(DVec2(20, 0));
        // Placing the symbol does not count as a modification, unlike a changed symbol value such
        // as the one set by setSymbolEdgDispl further down.
        EXPECT_FALSE(s->isModified());
        s->createParts(m.facade);
        ASSERT_EQ(s->getNumberOfParts(), 1);
        // The pointer form of dynamic_cast gives null for a part of another class, so a wrong part
        // fails in the assertion below instead of throwing.
        const auto* glyph = dynamic_cast<const DESymbolPartConstraint*>(&s->getPart(0));
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->getType(), k.glyph);
        s->computeBoundingBox(map);
        // The glyph sits at the base position plus the displacement divided by the map's factor:
        // 10 + 20 / 2 = 20. The displacement is thus a screen distance, and the match with its x
        // of 20 is a coincidence of the numbers.
        EXPECT_EQ(s->getBoundingBox().getMinX(), 20);

        // A second layout moves the same part and keeps its marking.
        const_cast<DESymbolPartConstraint*>(glyph)->markSelected(true);
        sc.setBasePos(DVec2(1, 1));
        s->createParts(m.facade);
        // Comparing addresses shows that the part was updated in place. A rebuilt part would lose
        // its selection mark and leave the pointer taken above dangling.
        EXPECT_EQ(&s->getPart(0), glyph);
        EXPECT_TRUE(glyph->isSelected());
        EXPECT_EQ(glyph->getBasePos().x, 1);
    }
}

// Sends each kind through the binary and the text stream and compares what comes back with the
// source symbol.
TEST(DESymbolDataSimpleConstraint, RecordsRoundTripInBothStreamForms) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.id);
        std::shared_ptr<DESymbolData> s = DESymbolData::create(k.id);
        auto& sc = static_cast<DESymbolDataSimpleConstraint&>(*s);
        sc.setBasePos(DVec2(1.25, -3));
        sc.setDispl(DVec2(7, 8));
        // Entity id, marking and validity all get values that differ from those of a newly created
        // symbol (-1, unmarked, valid). A field dropped by the streams would otherwise match the
        // default and pass unnoticed.
        s->updateEntityId(42);
        s->markHovered(true);
        s->setValid(false);

        SerialByteVector raw;
        OSerialBinaryMemoryStream rawOs(raw);
        s->serializeRaw(rawOs);
        EXPECT_EQ(raw.size(), k.recordSize);

        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        // Writes the symbol twice into one buffer, first as an object and then through its shared
        // pointer. The reads below must follow the same order, since the second record starts
        // where the first one ends.
        os << *s << s;
        std::ostringstream text;
        OSerialTextStream ts(text);
        ts << *s;

        std::shared_ptr<DESymbolData> back = DESymbolData::create(k.id);
        // Starts out null, so the pointer read has to create the object itself, while the object
        // read needs an existing symbol of the right kind.
        std::shared_ptr<DESymbolData> viaPointer;
        ISerialBinaryMemoryStream is(bytes);
        is >> *back >> viaPointer;
        std::shared_ptr<DESymbolData> viaText = DESymbolData::create(k.id);
        std::istringstream textIn(text.str());
        ISerialTextStream tis(textIn);
        tis >> *viaText;
        for (const DESymbolData* b : {back.get(), viaPointer.get(), viaText.get()}) {
            ASSERT_NE(b, nullptr);
            std::ostringstream expected;
            std::ostringstream actual;
            // The print form stands in for a comparison field by field. It leaves out the marking,
            // which therefore gets a check of its own below.
            expected << *s;
            actual << *b;
            EXPECT_EQ(actual.str(), expected.str());
            EXPECT_EQ(b->getMarking(), s->getMarking());
            EXPECT_EQ(b->getEntityId(), 42);
            EXPECT_FALSE(b->isValid());
        }

        // Every truncated prefix of the reference record fails in the stream.
        SerialByteVector ref;
        // A separate buffer with a single record, because the one above holds two and a cut inside
        // the second would still let the first be read.
        OSerialBinaryMemoryStream refOs(ref);
        refOs << *s;
        // The lengths run from 0 to one byte short of the whole record, so the empty stream is
        // tried too and the complete record is not.
        for (std::size_t n = 0; n < ref.size(); ++n) {
            SerialByteVector cut(ref.begin(), ref.begin() + static_cast<std::ptrdiff_t>(n));
            ISerialBinaryMemoryStream isc(cut);
            // A new target for each cut keeps values read from one prefix from carrying over to
            // the next.
            std::shared_ptr<DESymbolData> t = DESymbolData::create(k.id);
            const std::string key = expectException([&] { isc >> *t; }).getMessage(0);
            EXPECT_TRUE(key == "End_of_file_reached") << key;
        }
    }
}

// The two kinds have raw records of the same length, 54 + 4 + 16 = 74 bytes, so neither the size
// nor an early end of the stream can reveal the mix-up.
TEST(DESymbolDataSimpleConstraint, ParallelRecordIsRefusedOnlyByItsIdentifier) {
    DESymbolDataParallel parallel(3);
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os << static_cast<const DESymbolData&>(parallel);
    DESymbolDataPerpendicular perpendicular(1);
    ISerialBinaryMemoryStream is(bytes);
    const qnbase::Exception e = expectException([&] { is >> static_cast<DESymbolData&>(perpendicular); });
    EXPECT_EQ(e.getMessage(0), "Incompatible_version");
    // The target keeps its own id 1 instead of the record's 3, so the refusal comes before the
    // entity id is taken over.
    EXPECT_EQ(perpendicular.getEntityId(), 1);
}

TEST(DESymbolDataSimpleConstraint, PrintForms) {
    struct Case {
        std::shared_ptr<DESymbolData> symbol;
        const char* expected;
    };
    // The rows also pin the default values: the edge parameter starts at 0.5 for Coincident,
    // Concentric and Parallel but at 0 for Perpendicular and Tangent, and Position prints no edge
    // values.
    const Case cases[] = {
        {DESymbolDataCoincident::create(),
         "DESymbolDataCoincident id:-1 valid:1 basePos:[0 0] displ:[0 0] ent:1 ePar:0.5 eDispl:0 vDispl:[0 0]"},
        {DESymbolDataConcentric::create(),
         "DESymbolDataConcentric id:-1 valid:1 basePos:[0 0] displ:[0 0] edg:-1 vtx:-1 ePar:0.5 eDispl:0 vDispl:[0 0]"},
        {DESymbolDataParallel::create(), "DESymbolDataParallel id:-1 valid:1 basePos:[0 0] displ:[0 0] edg:-1 ePar:0.5 eDispl:0"},
        {DESymbolDataPerpendicular::create(),
         "DESymbolDataPerpendicular id:-1 valid:1 basePos:[0 0] displ:[0 0] ent:1 ePar:0 eDispl:0"},
        {DESymbolDataPosition::create(), "DESymbolDataPosition id:-1 valid:1 basePos:[0 0] displ:[0 0] vDispl:[0 0]"},
        {DESymbolDataTangent::create(), "DESymbolDataTangent id:-1 valid:1 basePos:[0 0] displ:[0 0] ent:1 ePar:0 eDispl:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::ostringstream out;
        out << *c.symbol;
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST(DESymbolDataSimpleConstraint, SettersMarkModifiedOnChangeAndPositionNeedsLayout) {
    DESymbolDataCoincident c(1);
    // This call and the next pass the values the symbol already has, entity 1 and parameter 0.5,
    // so the flag stays clear. The displacement of 2 below differs from its default 0 and sets it.
    c.setSymbolEntity(1);
    c.setSymbolEdgPar(0.5);
    EXPECT_FALSE(c.isModified());
    c.setSymbolEdgDispl(2);
    EXPECT_TRUE(c.isModified());
    EXPECT_EQ(c.getSymbolEdgDispl(), 2);

    DESymbolDataPosition p(2);
    // The glyph does not exist before createParts, and the accessor reports that by an exception
    // instead of returning a bad reference.
    EXPECT_EQ(expectException([&] { p.getPosition(); }).getMessage(0), "Tavrel_assertion_failure");
    detest::Managers m;
    p.createParts(m.facade);
    EXPECT_EQ(p.getPosition().getType(), DESymbolPartConstraint::Position);
}

}  // namespace
