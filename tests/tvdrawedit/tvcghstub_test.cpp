// Tests of the constraint-geometry stand-in's record, read through the loader (a round trip,
// every truncated prefix, bad counts, bad symbol entries), and of the symbols its implementation
// holds and lays out.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

#include "catchexception.h"
#include "desymboldataangle.h"
#include "desymboldatadistance.h"
#include "desymboldataequaldistance.h"
#include "desymboldatasimpleconstraint.h"
#include "desymboldatatotaledgelength.h"
#include "draweditmanager.h"
#include "drawedittestutil.h"
#include "freshprocess.h"
#include "prop.h"

namespace {

using detest::readRecord;
using qnvec::DVec2;

// Builds a constraint record as bytes, loads it, writes it out again and compares the two, then
// damages the bytes by cutting them or by giving a false count. It returns void because gtest's
// ASSERT macros leave the function with a plain return.
void recordRoundTripsAndRefusesTruncationsAndBadCounts() {
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        const auto content =
            detest::RecordBuilder().addGeneric(4, {{5, detest::polylineRep({{0, 0}, {1, 2}, {3, 3}})}}).build(0);
        const std::vector<detest::CGSymbol> symbols = detest::symbolsOfEveryKind();
        // The nullopt leaves the constraint count to the builder, which writes the true 3. The
        // count loop below passes a false number in the same place.
        const SerialByteVector bytes = detest::cgRecordBytes(6, *content, {400, 415, 418}, std::nullopt, symbols);
        auto record = readRecord(bytes);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->getClassID(), "CGDEMUpdateData");
        EXPECT_EQ(record->getDataType(), qnutil::DrawEditManagerUpdateData::CGData);
        EXPECT_EQ(record->getRevision(), 6);
        EXPECT_TRUE(record->fullUpdate());
        EXPECT_EQ(record->getNumConstraintsToCreate(), 3);
        EXPECT_EQ(record->getConstraintType(2), 418);
        // Three constraints give the valid indices 0 to 2, so 3 is the first past the end and -1
        // the first before the start. Both must be refused by an assertion.
        EXPECT_EQ(catchException([&] { record->getConstraintType(3); }).getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(catchException([&] { record->getConstraintType(-1); }).getMessage(0), "Tavrel_assertion_failure");
        SerialByteVector again;
        {
            OSerialBinaryMemoryStream os(again);
            qnbase::Prop prop;
            record->serialize(os, prop);
        }
        // Comparing the bytes also covers what the getters above don't read, such as the geometry
        // and the symbols. A field that was loaded but not written back would show up here.
        EXPECT_EQ(again, bytes);
        // Every truncated prefix fails with a key (never a crash or a record).
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // The loop stops one byte short of the full size, since the whole record is valid. A
            // cut can fall inside any field, so some key is required but not a particular one.
            SCOPED_TRACE(n);
            const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(catchException([&] { readRecord(prefix); }).getMessage(0).empty());
        }
        // The record has three constraint types, so 5 claims two more than it holds, -1 is
        // negative and 2^30 is far beyond its size. No symbols are passed, which leaves few later
        // bytes that could be mistaken for the extra types.
        for (int count : {-1, 5, 1 << 30}) {
            SCOPED_TRACE(count);
            const qnbase::Exception e = catchException([&] { readRecord(detest::cgRecordBytes(6, *content, {400, 415, 418}, count)); });
            EXPECT_EQ(e.getMessage(0), "Invalid_draw_edit_data");
        }
}

// The library is registered through a static call that belongs to no manager. A process of its own
// keeps that registration from reaching the other tests.
TEST(TvCghStub, RecordRoundTripsAndRefusesTruncationsAndBadCounts) { IN_FRESH_PROCESS(recordRoundTripsAndRefusesTruncationsAndBadCounts()); }

// Checks refusals in two ways: first with records built from wrong symbol entries, then with a
// good record in which a single integer is overwritten at a computed offset.
void badSymbolEntriesAreRefused() {
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        const auto content = detest::symbolGeometry();
        // Each call makes a new symbol, so the repeated id case has two separate objects that
        // share only the id 3.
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
        // The kinds used by good selections here are -1, 0 and 1, so 2 and -2 lie just outside
        // them on either side. The repeated id is refused even though the two entries differ in
        // their second number.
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
        // A record without symbols ends with its four-byte symbol count, so its size less 4 is
        // where that count starts. The offset also holds in bytes, because both records have the
        // same content before it.
        const std::size_t symbolCountAt = detest::cgRecordBytes(2, *content, {}).size() - 4;
        // Skips the symbol count (4 bytes) and the entry's two leading integers (8 bytes). The
        // entity type offset after it counts 22 characters for DESymbolDataCoincident and assumes
        // an entry with no selections; another class name or an added selection would shift it.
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
            // Patches a fresh copy each time, so one damaged field can't cause the refusal
            // expected of the next. The memcpy relies on the record keeping integers as four bytes
            // in the machine's own order.
            SerialByteVector patched = bytes;
            std::memcpy(patched.data() + p.at, &p.value, 4);
            EXPECT_EQ(catchException([&] { readRecord(patched); }).getMessage(0), p.key);
        }
        // The unpatched bytes must still load; otherwise the refusals above could come from a bad
        // base record and prove nothing about the patches.
        EXPECT_TRUE(readRecord(bytes));
}

TEST(TvCghStub, BadSymbolEntriesAreRefused) { IN_FRESH_PROCESS(badSymbolEntriesAreRefused()); }

// Follows the symbols of one record through a manager: lookup by id and by feature, layout, new
// bounds after a change of scale, and replacement by records of other revisions.
void holdsLaysOutAndBoundsTheSymbols() {
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        DrawEditManager m;
        auto map = std::make_shared<detest::FixedScaleMap>(2.0f);
        m.setPlaneScreenMap(map);
        const std::vector<detest::CGSymbol> symbols = detest::symbolsOfEveryKind();
        // Revision 2 leaves room for an older record, 1, and a newer one, 3, at the end of the
        // test.
        auto record = readRecord(detest::cgRecordBytes(2, *detest::symbolGeometry(), {}, std::nullopt, symbols));
        m.applyChanges(*record);
        ASSERT_TRUE(m.supportsConstraints());
        EXPECT_EQ(m.getSymbolIds(), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(m.getSymbolIdsForFeature(6), (std::set<int>{8}));
        // A feature without symbols gives an empty set, whereas an unknown symbol id in the loop
        // below throws.
        EXPECT_EQ(m.getSymbolIdsForFeature(9), (std::set<int>{}));
        // The pair is the feature and the second number stored with the symbol's entry in the
        // record.
        EXPECT_EQ(m.getFeatureForSymbolId(3), (std::pair<int, int>{4, 0}));
        EXPECT_EQ(m.getFeatureForSymbolId(8), (std::pair<int, int>{6, 2}));
        qnvec::Vector<DrawEditManager::EntitySelection> selections;
        m.getSymbolSelections(3, selections);
        ASSERT_EQ(selections.size(), 2u);
        EXPECT_EQ(selections[0].partId, 0);
        EXPECT_EQ(selections[0].coord.x, 2);
        EXPECT_EQ(selections[1].kind, -1);
        // 0 and 9 are the nearest ids on either side of the valid 1 to 8.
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
        // Symbol 6 is laid out with no parts, so it is the case in the next loop where the
        // bounding box must be invalid.
        EXPECT_EQ(m.getSymbolDataFromId(6).getNumberOfParts(), 0);
        for (int id : m.getSymbolIds()) {
            SCOPED_TRACE(id);
            const DESymbolData& s = m.getSymbolDataFromId(id);
            EXPECT_EQ(s.getBoundingBox().isValid(), s.getNumberOfParts() > 0);
            // The symbols reached the manager through bytes, so it must hold objects of its own.
            // Only the first input symbol is compared, which makes the check meaningful for id 1.
            EXPECT_NE(&s, symbols[0].symbol.get());
        }
        // The left edge depends on the scale: 12 at scale 2 and 11 at scale 4 both fit an edge 4
        // screen units right of x = 10, as 10 + 4 / 2 and 10 + 4 / 4.
        const DESymbolData& glyph = m.getSymbolDataFromId(1);
        EXPECT_EQ(glyph.getBoundingBox().getMinX(), 12);
        // A new screen map bounds the symbols again.
        m.setPlaneScreenMap(std::make_shared<detest::FixedScaleMap>(4.0f));
        EXPECT_EQ(m.getSymbolDataFromId(1).getBoundingBox().getMinX(), 11);

        // An older record changes nothing; a newer one without symbols drops them.
        m.applyChanges(*readRecord(detest::cgRecordBytes(1, *detest::symbolGeometry(), {})));
        EXPECT_EQ(m.getSymbolIds().size(), 8u);
        // The manager is still at revision 2, since revision 1 was ignored, so 3 is accepted. It
        // is a full update, and symbols it doesn't list go away.
        m.applyChanges(*readRecord(detest::cgRecordBytes(3, *detest::symbolGeometry(), {})));
        EXPECT_TRUE(m.getSymbolIds().empty());
}

TEST(TvCghStub, HoldsLaysOutAndBoundsTheSymbols) { IN_FRESH_PROCESS(holdsLaysOutAndBoundsTheSymbols()); }

// Takes temporary symbols through their whole life: created from picks, placed with the pointer,
// deleted or committed, reported as a change record and finally applied as model symbols.
void buildsTemporarySymbolsFromThePicks() {
        DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
        DrawEditManager m;
        m.setPlaneScreenMap(std::make_shared<detest::FixedScaleMap>(2.0f));
        // Object 5: the polyline (0,0)-(10,0)-(10,4), and the record's symbols 1 to 8.
        m.applyChanges(*readRecord(detest::cgRecordBytes(1, *detest::symbolGeometry(), {}, std::nullopt,
                                                         detest::symbolsOfEveryKind())));
        using Sel = DrawEditManager::EntitySelection;
        // A pick holds a kind (0 for a vertex, 1 for an edge), the object, the part index and a
        // coordinate. Edge e0 joins v0 and v1, and e1 joins v1 and v2, so only v1 lies on both.
        const Sel v0{0, 5, 0, {}}, v1{0, 5, 1, {}}, v2{0, 5, 2, {}}, e0{1, 5, 0, {}}, e1{1, 5, 1, {}};
        // Types it does not build, and picks it cannot build from.
        struct Refused {
            int type;
            qnvec::Vector<Sel> picks;
        };
        // Refusal is a returned -1, not an exception. Type 405 fails at v0, where just one edge
        // ends, but is built from v1 below; 410 fails with two picks and is built from four; 401
        // fails with none, with one, or with vertex 7, as object 5 has vertices 0 to 2.
        for (const Refused& r : std::vector<Refused>{{0, {v0}}, {404, {e0, e1}}, {406, {v0, v1}}, {401, {}},
                                                     {401, {v0, {0, 5, 7, {}}}}, {407, {{-1, -1, -1, {}}}},
                                                     {400, {e0}}, {401, {v0}}, {418, {e0}}, {417, {e0, e1}},
                                                     {405, {v0}}, {410, {v0, v1}}, {414, {v0}}}) {
            SCOPED_TRACE(r.type);
            EXPECT_EQ(m.createTempSymbol(static_cast<DEConstraintType>(r.type), r.picks), -1);
        }
        // Distances measured along nothing, x and y, under fresh ids above every model symbol's.
        struct Built {
            int type;
            DVec2 dir;
            const char* text;
        };
        // From (0,0) to (10,4) the free distance is the square root of 116, shown as 10.77; along
        // x it is 10 and along y it is 4.
        for (const Built& b : std::vector<Built>{{401, {0, 0}, "10.77"}, {402, {1, 0}, "10"}, {403, {0, 1}, "4"}}) {
            SCOPED_TRACE(b.type);
            const int id = m.createTempSymbol(static_cast<DEConstraintType>(b.type), {v0, v2});
            EXPECT_GT(id, 8);
            const auto& d = dynamic_cast<const DESymbolDataDistance&>(m.getSymbolDataFromId(id));
            detest::expectPoint(d.getDir(), b.dir);
            EXPECT_EQ(d.getText(), b.text);
            detest::expectPoint(d.getPos(1), DVec2(10, 4));
            // A new temporary symbol can be neither picked nor dragged, and it belongs to no
            // feature, hence the pair of -1. All reads through d come before the symbol is
            // deleted.
            EXPECT_FALSE(d.isPickable());
            EXPECT_FALSE(d.isDraggable());
            EXPECT_TRUE(d.hasPart(0));
            EXPECT_EQ(m.getFeatureForSymbolId(id), std::make_pair(-1, -1));
            m.deleteTempSymbol(id);
            EXPECT_FALSE(m.symbolExists(id));
        }
        // The other measured kinds: the corner's right angle (from its edges or its vertex), equal
        // distances of four picks, the length of both edges.
        struct Measured {
            int type;
            qnvec::Vector<Sel> picks;
            DESymbolDataUtil::DESymbolType kind;
            std::string text;
        };
        // The edges are 10 and 4 long and meet at a right angle in (10,0). The equal distance
        // label shows the first pair's length, 10, and not the second's 4, while the total is 10 +
        // 4 = 14.
        for (const Measured& c : std::vector<Measured>{{405, {e0, e1}, DESymbolDataUtil::Angle, "90"},
                                                       {405, {v1}, DESymbolDataUtil::Angle, "90"},
                                                       {410, {v0, v1, v1, v2}, DESymbolDataUtil::EqualDistance, "10"},
                                                       {414, {e0, e1}, DESymbolDataUtil::TotalEdgeLength, "14"}}) {
            SCOPED_TRACE(c.type);
            const int id = m.createTempSymbol(static_cast<DEConstraintType>(c.type), c.picks);
            // Stops here on a failed creation, since an id of -1 would make the lookup on the next
            // line throw.
            ASSERT_GT(id, 8);
            const DESymbolData& symbol = m.getSymbolDataFromId(id);
            EXPECT_EQ(symbol.getSymbolType(), c.kind);
            EXPECT_TRUE(symbol.hasPart(0));
            std::string text;
            // Each kind offers its value through a different getter. A symbol of an unexpected
            // class leaves text empty and so fails the comparison after the chain.
            if (const auto* a = dynamic_cast<const DESymbolDataAngle*>(&symbol)) {
                text = a->getText();
                detest::expectPoint(a->getIsect(), DVec2(10, 0));
            } else if (const auto* e = dynamic_cast<const DESymbolDataEqualDistance*>(&symbol)) {
                text = e->getLabel();
            } else if (const auto* t = dynamic_cast<const DESymbolDataTotalEdgeLength*>(&symbol)) {
                text = t->getText();
            }
            EXPECT_EQ(text, c.text);
            // Placing runs the kind's own drag (an angle's mode 3 as its label drag).
            m.computeSymbolProperties(id, 3, 12, 3);
            m.deleteTempSymbol(id);
        }
        // A glyph follows the pointer: its displacement is screen units from its base.
        const int glyph = m.createTempSymbol(Coincident, {v1, e1});
        // The pointer at (13,1) is (3,1) from the base (10,0), and at scale 2 that makes a
        // displacement of (6,2).
        m.computeSymbolProperties(glyph, 0, 13, 1);
        const auto& c = dynamic_cast<const DESymbolDataSimpleConstraint&>(m.getSymbolDataFromId(glyph));
        detest::expectPoint(c.getBasePos(), DVec2(10, 0));
        detest::expectPoint(c.getDispl(), DVec2(6, 2));
        // Only a temporary symbol can be deleted; unknown ids fail.
        for (int id : {1, -1, 99}) {
            SCOPED_TRACE(id);
            // Id 1 exists but is a model symbol, -1 is what a failed creation returns, and 99 was
            // never given out; all three fail alike.
            EXPECT_EQ(catchException([&] { m.deleteTempSymbol(id); }).getMessage(0), "Internal_geometry_error");
        }
        EXPECT_EQ(catchException([&] { m.computeSymbolProperties(99, 0, 0, 0); }).getMessage(0),
                  "Internal_geometry_error");
        // Adjacency of the polyline.
        qnvec::Vector<Sel> edges;
        m.findAdjacentEdges(v1, edges);
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_EQ(edges[0].kind, 1);
        // An edge pick has no adjacent edges to give, and the two results left in the vector by
        // the previous call must be cleared.
        m.findAdjacentEdges(e0, edges);
        EXPECT_TRUE(edges.empty());
        Sel a, b;
        m.findAdjacentVertices(e1, a, b);
        EXPECT_EQ(std::make_tuple(a.kind, a.partId, b.kind, b.partId), std::make_tuple(0, 1, 0, 2));
        // A vertex pick resets both outputs to kind -1, so the ends of e1 found just before don't
        // linger in a and b.
        m.findAdjacentVertices(v0, a, b);
        EXPECT_EQ(std::make_pair(a.kind, b.kind), std::make_pair(-1, -1));
        // Nothing committed or modified: no record; a committed one and a modified model symbol.
        EXPECT_EQ(m.getChanges(true), nullptr);
        // Clearing both style bits is what commits the glyph. It must happen before getChanges for
        // the record to include it, and to include it as pickable.
        m.getSymbolDataFromId(glyph).markStyle(NotPickable | NotDraggable, false);
        dynamic_cast<DESymbolDataDistance&>(m.getSymbolDataFromId(3)).setArrowDispl(2.5);
        auto changes = m.getChanges(true);
        ASSERT_TRUE(changes);
        // The previous call already cleared the modified flag of symbol 3, and with false the
        // committed glyph, still present, isn't reported either.
        EXPECT_EQ(m.getChanges(false), nullptr);
        EXPECT_FALSE(changes->fullUpdate());
        // Applied, it adds and replaces symbols and keeps the rest.
        // The modified flag was cleared; without the committed symbol nothing is left to report.
        m.deleteTempSymbol(glyph);
        EXPECT_EQ(m.getChanges(true), nullptr);
        m.applyChanges(*changes);
        // The eight model symbols and the glyph, which comes back under its old id from the record
        // although its temporary symbol was deleted before.
        EXPECT_EQ(m.getSymbolIds().size(), 9u);
        EXPECT_TRUE(m.getSymbolDataFromId(glyph).isPickable());
        EXPECT_EQ(dynamic_cast<const DESymbolDataDistance&>(m.getSymbolDataFromId(3)).getArrowDispl(), 2.5);
        // The change record isn't a full update, so the geometry it was applied over stays.
        EXPECT_TRUE(m.objectExists(5));
        // The glyph is now a model symbol, so deleting it as a temporary one fails just as it did
        // for id 1.
        EXPECT_EQ(catchException([&] { m.deleteTempSymbol(glyph); }).getMessage(0), "Internal_geometry_error");
}

TEST(TvCghStub, BuildsTemporarySymbolsFromThePicks) { IN_FRESH_PROCESS(buildsTemporarySymbolsFromThePicks()); }

}  // namespace
