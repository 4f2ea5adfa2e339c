// Tests of the constraint-geometry stand-in's record, read through the loader (a round trip,
// every truncated prefix, bad counts, bad symbol entries), and of the symbols its implementation
// holds and lays out.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "catchexception.h"
#include "draweditmanager.h"
#include "drawedittestutil.h"
#include "freshprocess.h"
#include "prop.h"

namespace {

using detest::readRecord;
using qnvec::DVec2;

void recordRoundTripsAndRefusesTruncationsAndBadCounts() {
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        const auto content =
            detest::RecordBuilder().addGeneric(4, {{5, detest::polylineRep({{0, 0}, {1, 2}, {3, 3}})}}).build(0);
        const std::vector<detest::CGSymbol> symbols = detest::symbolsOfEveryKind();
        const SerialByteVector bytes = detest::cgRecordBytes(6, *content, {400, 415, 418}, std::nullopt, symbols);
        auto record = readRecord(bytes);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->getClassID(), "CGDEMUpdateData");
        EXPECT_EQ(record->getDataType(), qnutil::DrawEditManagerUpdateData::CGData);
        EXPECT_EQ(record->getRevision(), 6);
        EXPECT_TRUE(record->fullUpdate());
        EXPECT_EQ(record->getNumConstraintsToCreate(), 3);
        EXPECT_EQ(record->getConstraintType(2), 418);
        EXPECT_EQ(catchException([&] { record->getConstraintType(3); }).getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(catchException([&] { record->getConstraintType(-1); }).getMessage(0), "Tavrel_assertion_failure");
        SerialByteVector again;
        {
            OSerialBinaryMemoryStream os(again);
            qnbase::Prop prop;
            record->serialize(os, prop);
        }
        EXPECT_EQ(again, bytes);
        // Every truncated prefix fails with a key (never a crash or a record).
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(n);
            const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(catchException([&] { readRecord(prefix); }).getMessage(0).empty());
        }
        for (int count : {-1, 5, 1 << 30}) {
            SCOPED_TRACE(count);
            const qnbase::Exception e = catchException([&] { readRecord(detest::cgRecordBytes(6, *content, {400, 415, 418}, count)); });
            EXPECT_EQ(e.getMessage(0), "Invalid_draw_edit_data");
        }
}

TEST(TvCghStub, RecordRoundTripsAndRefusesTruncationsAndBadCounts) { IN_FRESH_PROCESS(recordRoundTripsAndRefusesTruncationsAndBadCounts()); }

void badSymbolEntriesAreRefused() {
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        const auto content = detest::symbolGeometry();
        auto symbol = [](int id) {
            auto s = DESymbolData::create("DESymbolDataCoincident");
            s->updateEntityId(id);
            return s;
        };
        using Sel = DrawEditManager::EntitySelection;
        struct Case {
            const char* name;
            std::vector<detest::CGSymbol> symbols;
            const char* key;
        };
        const std::vector<Case> cases = {
            {"selection kind 2", {{4, 0, {Sel{2, 5, 0, DVec2()}}, symbol(1)}}, "Invalid_draw_edit_data"},
            {"selection kind -2", {{4, 0, {Sel{-2, 5, 0, DVec2()}}, symbol(1)}}, "Invalid_draw_edit_data"},
            {"empty symbol", {{4, 0, {}, nullptr}}, "Invalid_draw_edit_data"},
            {"negative id", {{4, 0, {}, symbol(-1)}}, "Invalid_draw_edit_data"},
            {"repeated id", {{4, 0, {}, symbol(3)}, {4, 1, {}, symbol(3)}}, "Invalid_draw_edit_data"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const qnbase::Exception e =
                catchException([&] { readRecord(detest::cgRecordBytes(2, *content, {}, std::nullopt, c.symbols)); });
            EXPECT_EQ(e.getMessage(0), c.key);
        }

        // Counts of symbols and of selections that the data cannot hold, and a symbol record
        // of another entity type.
        SerialByteVector bytes = detest::cgRecordBytes(2, *content, {}, std::nullopt, {{4, 0, {}, symbol(1)}});
        const std::size_t symbolCountAt = detest::cgRecordBytes(2, *content, {}).size() - 4;
        const std::size_t selectionCountAt = symbolCountAt + 4 + 8;
        // After the selection count: the set flag, the identifier string (4 bytes a character)
        // and the entity id.
        const std::size_t entityTypeAt = selectionCountAt + 4 + 4 + 4 + 4 * 22 + 4;
        struct Patch {
            const char* name;
            std::size_t at;
            int value;
            const char* key;
        };
        const Patch patches[] = {
            {"symbol count -1", symbolCountAt, -1, "Invalid_draw_edit_data"},
            {"symbol count 2^30", symbolCountAt, 1 << 30, "Invalid_draw_edit_data"},
            {"selection count -1", selectionCountAt, -1, "Invalid_draw_edit_data"},
            {"selection count 2^30", selectionCountAt, 1 << 30, "Invalid_draw_edit_data"},
            {"entity type 4", entityTypeAt, 4, "Incompatible_version"},
        };
        for (const Patch& p : patches) {
            SCOPED_TRACE(p.name);
            SerialByteVector patched = bytes;
            std::memcpy(patched.data() + p.at, &p.value, 4);
            EXPECT_EQ(catchException([&] { readRecord(patched); }).getMessage(0), p.key);
        }
        EXPECT_TRUE(readRecord(bytes));
}

TEST(TvCghStub, BadSymbolEntriesAreRefused) { IN_FRESH_PROCESS(badSymbolEntriesAreRefused()); }

void holdsLaysOutAndBoundsTheSymbols() {
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        DrawEditManager m;
        auto map = std::make_shared<detest::FixedScaleMap>(2.0f);
        m.setPlaneScreenMap(map);
        const std::vector<detest::CGSymbol> symbols = detest::symbolsOfEveryKind();
        auto record = readRecord(detest::cgRecordBytes(2, *detest::symbolGeometry(), {}, std::nullopt, symbols));
        m.applyChanges(*record);
        ASSERT_TRUE(m.supportsConstraints());
        EXPECT_EQ(m.getSymbolIds(), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(m.getSymbolIdsForFeature(6), (std::set<int>{8}));
        EXPECT_EQ(m.getSymbolIdsForFeature(9), (std::set<int>{}));
        EXPECT_EQ(m.getFeatureForSymbolId(3), (std::pair<int, int>{4, 0}));
        EXPECT_EQ(m.getFeatureForSymbolId(8), (std::pair<int, int>{6, 2}));
        qnvec::Vector<DrawEditManager::EntitySelection> selections;
        m.getSymbolSelections(3, selections);
        ASSERT_EQ(selections.size(), 2u);
        EXPECT_EQ(selections[0].partId, 0);
        EXPECT_EQ(selections[0].coord.x, 2);
        EXPECT_EQ(selections[1].kind, -1);
        for (int id : {0, 9, -1}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(catchException([&] { m.getSymbolDataFromId(id); }).getMessage(0), "Internal_geometry_error");
            EXPECT_EQ(catchException([&] { m.getFeatureForSymbolId(id); }).getMessage(0), "Internal_geometry_error");
        }

        // Laid out with the facade: the distance's first leader line starts on its edge.
        const auto& distance = static_cast<const DESymbolDataDistance&>(m.getSymbolDataFromId(3));
        EXPECT_EQ(distance.getNumberOfParts(), 3);
        EXPECT_EQ(distance.getLeaderLines().getStart()[0].x, 0);
        EXPECT_EQ(distance.getBoundingBox().getMaxY(), 1);
        EXPECT_EQ(m.getSymbolDataFromId(6).getNumberOfParts(), 0);
        for (int id : m.getSymbolIds()) {
            SCOPED_TRACE(id);
            const DESymbolData& s = m.getSymbolDataFromId(id);
            EXPECT_EQ(s.getBoundingBox().isValid(), s.getNumberOfParts() > 0);
            EXPECT_NE(&s, symbols[0].symbol.get());
        }
        const DESymbolData& glyph = m.getSymbolDataFromId(1);
        EXPECT_EQ(glyph.getBoundingBox().getMinX(), 12);
        // A new screen map bounds the symbols again.
        m.setPlaneScreenMap(std::make_shared<detest::FixedScaleMap>(4.0f));
        EXPECT_EQ(m.getSymbolDataFromId(1).getBoundingBox().getMinX(), 11);

        // An older record changes nothing; a newer one without symbols drops them.
        m.applyChanges(*readRecord(detest::cgRecordBytes(1, *detest::symbolGeometry(), {})));
        EXPECT_EQ(m.getSymbolIds().size(), 8u);
        m.applyChanges(*readRecord(detest::cgRecordBytes(3, *detest::symbolGeometry(), {})));
        EXPECT_TRUE(m.getSymbolIds().empty());
}

TEST(TvCghStub, HoldsLaysOutAndBoundsTheSymbols) { IN_FRESH_PROCESS(holdsLaysOutAndBoundsTheSymbols()); }

}  // namespace
