// Tests of the sketch change records: serialized forms, polymorphic reading (also of the
// constraint-geometry record of a loaded library), merge rules and the pending list.
#include "draweditmanagerupdatedata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qnlib.h"
#include "recordtestutil.h"

namespace {

using qnutil::DrawEditData;
using qnutil::DrawEditManagerUpdateData;
using qnutil::FreeDrawEditGenericRep;
using recordtest::Form;
using serialtest::thrown;
using RecordPtr = std::shared_ptr<const DrawEditManagerUpdateData>;

const std::string c_file = "draweditmanagerupdatedata";

// ASSERT_EQ returns from this helper only. A size mismatch therefore stops the loop before it
// indexes past the shorter vector, while the calling test carries on.
void expectSamePoints(const qnvec::Vector<qnvec::DVec2>& a, const qnvec::Vector<qnvec::DVec2>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
    }
}

// Doubles are compared exactly, without a tolerance, so a written form that loses even the last
// digit of a coordinate, knot or weight makes the round-trip tests fail.
void expectSameRep(const FreeDrawEditGenericRep& a, const FreeDrawEditGenericRep& b) {
    EXPECT_EQ(a.numVertices, b.numVertices);
    EXPECT_EQ(a.numEdges, b.numEdges);
    expectSamePoints(a.vertexCoords, b.vertexCoords);
    ASSERT_EQ(a.edges.size(), b.edges.size());
    for (std::size_t i = 0; i < a.edges.size(); ++i) {
        const auto& e = a.edges[i];
        const auto& f = b.edges[i];
        EXPECT_EQ(e.kind, f.kind);
        EXPECT_EQ(e.startVertex, f.startVertex);
        EXPECT_EQ(e.endVertex, f.endVertex);
        EXPECT_EQ(e.startParam, f.startParam);
        EXPECT_EQ(e.endParam, f.endParam);
        EXPECT_EQ(e.degree, f.degree);
        EXPECT_EQ(e.knots, f.knots);
        EXPECT_EQ(e.weights, f.weights);
        expectSamePoints(e.controlPoints, f.controlPoints);
        EXPECT_EQ(e.center.x, f.center.x);
        EXPECT_EQ(e.center.y, f.center.y);
        EXPECT_EQ(e.radius, f.radius);
        EXPECT_EQ(e.counterClockwise, f.counterClockwise);
    }
}

// A triangle-like shape with one edge of each kind and values that need all 17 digits.
FreeDrawEditGenericRep sampleRep() {
    FreeDrawEditGenericRep rep;
    // Besides fractions with no exact binary form, the last point has exponents near both ends of
    // the double range, so a form with a fixed number of decimals could not carry it.
    rep.vertexCoords = {{0.1, 0.2}, {1.0 / 3, -2.5}, {-7e-300, 4e300}};
    rep.numVertices = 3;
    FreeDrawEditGenericRep::Edge line;
    line.kind = 0;
    line.startVertex = 0;
    line.endVertex = 1;
    line.endParam = 1;
    line.degree = -1;
    FreeDrawEditGenericRep::Edge arc;
    arc.kind = 1;
    arc.startVertex = 1;
    arc.endVertex = 2;
    arc.startParam = -0.5;
    arc.endParam = 2.0 / 7;
    arc.degree = -1;
    arc.center = {0.25, -0.75};
    arc.radius = 1.0 / 9;
    arc.counterClockwise = true;
    FreeDrawEditGenericRep::Edge spline;
    spline.kind = 2;
    spline.startVertex = 2;
    spline.endVertex = 0;
    spline.degree = 2;
    // The knot count fits the other arrays: 3 control points + degree 2 + 1 = 6 knots, with one
    // weight for each control point.
    spline.knots = {0, 0, 0, 1, 1, 1};
    spline.weights = {1, 0.7071067811865476, 1};
    spline.controlPoints = {{0, 0}, {0.5, 1e-17}, {1, 0}};
    spline.endParam = 1;
    rep.edges = {line, arc, spline};
    // The stored count has to equal edges.size(), here 3. serializeRaw refuses a representation
    // whose numbers disagree, so both are changed together.
    rep.numEdges = 3;
    return rep;
}

std::shared_ptr<FreeDEMUpdateData> sampleFree() {
    auto rec = std::make_shared<FreeDEMUpdateData>(12);
    // The key -1 with an empty list checks that negative keys survive, and that an entry without
    // ids is kept rather than dropped.
    FreeDEMUpdateData::VisibleObjectMap visible{{3, {1, 2, 3}}, {-1, {}}};
    // The bytes include 0, 255, a blank and a newline, which the text form must carry as data and
    // not take for separators. Key 2 has no bytes at all, and the keys are given out of order.
    FreeDEMUpdateData::FeatureByteMap bytes{{7, {0, 255, ' ', '#', '\n'}}, {2, {}}, {5, {42}}};
    rec->generateFreeUpdateData(visible, bytes);
    // The size has to be set before getNewRep, which throws for an index outside the sized vector.
    // Only element 0 is filled; element 1 stays as default-constructed, and the round-trip test
    // expects it back in that state.
    rec->setGenericRepVecSize(9, 2);
    *rec->getNewRep(9, 0) = sampleRep();
    // A size of 0 still creates an entry for key 4, so the map read back must have two keys and
    // not one.
    rec->setGenericRepVecSize(4, 0);
    return rec;
}

// Writes the record in the given form and reads it back through the polymorphic reader, which
// picks the class from the identifier in the stream. The result has the base type, so callers cast
// it down to check which class was built.
std::shared_ptr<DrawEditManagerUpdateData> roundTrip(const DrawEditManagerUpdateData& rec, Form form) {
    recordtest::Written w(form);
    w.write(rec);
    return DrawEditManagerUpdateData::deserializePolymorphic(w.reader());
}

// The parameter is the serialized form, so each TEST_P of this suite runs once on binary and once
// on text data.
class DrawEditRecordForms : public ::testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(AllForms, DrawEditRecordForms, ::testing::Values(Form::Binary, Form::Text),
                         [](const auto& info) { return std::string(recordtest::formName(info.param)); });

TEST_P(DrawEditRecordForms, FreeRecordRoundTrips) {
    auto sent = sampleFree();
    auto back = std::dynamic_pointer_cast<FreeDEMUpdateData>(roundTrip(*sent, GetParam()));
    // The cast gives null if the reader built another class, so the test has to stop here before
    // it dereferences the pointer.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getRevision(), 12);
    EXPECT_EQ(back->getDataType(), DrawEditManagerUpdateData::FreeData);
    EXPECT_EQ(back->getVisibleObjectIDs(), sent->getVisibleObjectIDs());
    EXPECT_EQ(back->getFreeDrawEditFeatureByteData(), sent->getFreeDrawEditFeatureByteData());
    const auto& reps = back->getGenericFeatureMap();
    ASSERT_EQ(reps.size(), 2u);
    ASSERT_EQ(reps.at(4).size(), 0u);
    ASSERT_EQ(reps.at(9).size(), 2u);
    expectSameRep(reps.at(9)[0], sampleRep());
    expectSameRep(reps.at(9)[1], FreeDrawEditGenericRep());
}

TEST_P(DrawEditRecordForms, SelectionAndClearRecordsRoundTrip) {
    SelectionDEMUpdateData sel(5);
    // Only the object id, the marked parts and the restart flag are set. The checks for -1 and for
    // an empty list below thus show that untouched members keep their defaults through the round
    // trip.
    sel.objectId = 17;
    sel.markedPartIds = {4, 5};
    sel.restart = true;
    auto back = std::dynamic_pointer_cast<SelectionDEMUpdateData>(roundTrip(sel, GetParam()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getRevision(), 5);
    EXPECT_EQ(back->getDataType(), DrawEditManagerUpdateData::SelectionData);
    EXPECT_EQ(back->sequence, -1);
    EXPECT_EQ(back->objectId, 17);
    EXPECT_EQ(back->partKind, -1);
    EXPECT_EQ(back->marking, -1);
    EXPECT_TRUE(back->unmarkedPartIds.empty());
    EXPECT_EQ(back->markedPartIds, (qnvec::Vector<int>{4, 5}));
    EXPECT_TRUE(back->restart);

    qnutil::ClearDEMUpdateData clear;
    clear.setRevision(8);
    auto clearBack = roundTrip(clear, GetParam());
    ASSERT_TRUE(std::dynamic_pointer_cast<qnutil::ClearDEMUpdateData>(clearBack));
    EXPECT_EQ(clearBack->getRevision(), 8);
}

TEST_P(DrawEditRecordForms, GenericRepresentationRoundTripsAlone) {
    // One bare segment is the smallest edge; as the last thing in the stream it must still be
    // accepted by the count checks.
    FreeDrawEditGenericRep segment;
    segment.edges.resize(1);
    // numEdges has to follow the resize, or the write is refused before any byte reaches the
    // reader.
    segment.numEdges = 1;
    for (const FreeDrawEditGenericRep& rep : {sampleRep(), segment}) {
        recordtest::Written w(GetParam());
        w.write(rep);
        FreeDrawEditGenericRep back;
        back.deserialize(w.reader());
        expectSameRep(back, rep);
    }
}

TEST(FreeDEMUpdateDataTest, BinaryFormListsKeysInAscendingOrder) {
    FreeDEMUpdateData rec(1);
    // The keys go in as 7, 2, 5, so the expected order 2, 5, 7 cannot come from the order of
    // insertion.
    rec.generateFreeUpdateData({}, {{7, {0x77}}, {2, {0x22}}, {5, {0x55}}});
    SerialByteVector raw;
    OSerialBinaryMemoryStream os(raw);
    qnbase::Prop prop;
    rec.serializeRaw(os, prop);
    SerialByteVector expected;
    // The leading ints are format version 0, revision 1 and data kind 1, then 0 entries in the
    // visible-object map and 3 entries in the byte map. No class identifier comes first, since
    // serializeRaw writes only the raw part.
    for (int v : {0, 1, 1, 0, 3})
        recordtest::appendInt(expected, v);
    for (int key : {2, 5, 7}) {
        recordtest::appendInt(expected, key);
        recordtest::appendInt(expected, 1);
        // The single byte repeats the digit of its key: 2 * 0x11 = 0x22, 5 gives 0x55 and 7 gives
        // 0x77. A value stored under the wrong key would show up.
        expected.push_back(static_cast<unsigned char>(key * 0x11));
    }
    // The entry count of the third map, the generic representations, which is written even when
    // that map is empty.
    recordtest::appendInt(expected, 0);
    EXPECT_EQ(raw, expected);
}

TEST(FreeDEMUpdateDataTest, EmptyGenericRepresentationIsThreeZeroInts) {
    FreeDrawEditGenericRep rep;
    SerialByteVector raw;
    OSerialBinaryMemoryStream os(raw);
    qnbase::Prop prop;
    rep.serializeRaw(os, prop);
    // Twelve zero bytes are three 4-byte ints: the vertex count, the coordinate count and the edge
    // count.
    EXPECT_EQ(raw, SerialByteVector(12, 0));
}

// The raw part of a free record with the given maps, written by hand.
SerialByteVector freeRecordBytes(const std::vector<std::vector<int>>& maps) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    // The class identifier comes first because deserializePolymorphic reads it to choose the class
    // to build.
    os.write(std::string("FreeDEMUpdateData"));
    // Format version 0, revision 3 and data kind 1, which stands for free data.
    for (int v : {0, 3, 1})
        os.write(v);
    // Each inner vector is one map, starting with its entry count, in the order visible objects,
    // feature bytes, generic representations. Nothing is added for maps left out, so {{-1}} gives
    // a record that ends right after its first count.
    for (const auto& ints : maps)
        for (int v : ints)
            os.write(v);
    return bytes;
}

TEST(FreeDEMUpdateDataTest, RepeatedKeyKeepsTheLastValue) {
    // Visible-object map with key 4 twice, then two empty maps.
    SerialByteVector bytes = freeRecordBytes({{2, 4, 1, 10, 4, 2, 20, 21}, {0}, {0}});
    ISerialBinaryMemoryStream is(bytes);
    auto rec =
        std::dynamic_pointer_cast<FreeDEMUpdateData>(DrawEditManagerUpdateData::deserializePolymorphic(is));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->getRevision(), 3);
    // The ints read as 2 entries: key 4 with one id (10), then key 4 with two ids (20, 21). The
    // second replaces the first rather than being appended to it, so one key with two ids remains.
    ASSERT_EQ(rec->getVisibleObjectIDs().size(), 1u);
    EXPECT_EQ(rec->getVisibleObjectIDs().at(4), (qnvec::Vector<int>{20, 21}));
}

TEST(FreeDEMUpdateDataTest, MalformedRecordsAreRefused) {
    struct Case {
        const char* name;
        SerialByteVector bytes;
        const char* key;
        const char* file;
    };
    // Builds a record whose third map has one entry, key 9 with one representation. The vertex
    // count and the coordinate count are separate arguments so that they can contradict each
    // other, as in rawRep(3, 2, 0).
    auto rawRep = [](int vertexCount, int coordCount, int edgeCount) {
        SerialByteVector bytes = freeRecordBytes({{0}, {0}, {1, 9, 1}});
        // This stream has to append after the record header that is already in the vector; the
        // representation continues the same record.
        OSerialBinaryMemoryStream os(bytes);
        os.write(std::string("FreeDrawEditGenericRep"));
        os.write(vertexCount);
        os.write(coordCount);
        // A point is two doubles, so coordCount points need 2 * coordCount values. The data then
        // really match the coordinate count, and the vertex or edge count is the only thing wrong.
        for (int i = 0; i < 2 * coordCount; ++i)
            os.write(0.5);
        os.write(edgeCount);
        return bytes;
    };
    SerialByteVector wrongVersion;
    {
        OSerialBinaryMemoryStream os(wrongVersion);
        os.write(std::string("ClearDEMUpdateData"));
        // The first int is the format version. The reader accepts 0, so 1 is refused with its own
        // key whatever follows.
        for (int v : {1, 0, 3})
            os.write(v);
    }
    SerialByteVector wrongType;
    {
        OSerialBinaryMemoryStream os(wrongType);
        os.write(std::string("SelectionDEMUpdateData"));
        // Version 0 and revision 0 are valid, but data kind 1 means free data while the identifier
        // names the selection class. The reader must compare the two.
        for (int v : {0, 0, 1})
            os.write(v);
    }
    SerialByteVector otherClass;
    {
        OSerialBinaryMemoryStream os(otherClass);
        // The identifier belongs to a class that is no update record, so it is refused although
        // nothing follows it.
        os.write(std::string("FreeDrawEditGenericRep"));
    }
    // The oversized counts must give Invalid_draw_edit_data and not an end-of-file error. That
    // shows a count is compared with the data left before elements are read or memory is reserved
    // for it.
    const Case cases[] = {
        {"format version 1", wrongVersion, "Incompatible_native_file_version", "draweditmanagerupdatedata"},
        {"selection claiming the free kind", wrongType, "Invalid_draw_edit_data",
         "draweditmanagerupdatedata"},
        {"another class identifier", otherClass, "Tavrel_assertion_failure", "draweditmanagerupdatedata"},
        {"negative map count", freeRecordBytes({{-1}}), "Invalid_draw_edit_data",
         "draweditmanagerupdatedata"},
        {"map count beyond the data", freeRecordBytes({{0}, {100}}), "Invalid_draw_edit_data",
         "draweditmanagerupdatedata"},
        {"negative byte count", freeRecordBytes({{0}, {1, 3, -5}}), "Invalid_draw_edit_data",
         "draweditmanagerupdatedata"},
        {"huge byte count", freeRecordBytes({{0}, {1, 3, 0x7fffffff}}), "Invalid_draw_edit_data",
         "draweditmanagerupdatedata"},
        {"vertex count unlike the coordinates", rawRep(3, 2, 0), "Invalid_draw_edit_data",
         "draweditmanagerupdatedata"},
        {"negative edge count", rawRep(1, 1, -1), "Invalid_draw_edit_data", "draweditmanagerupdatedata"},
        {"huge edge count", rawRep(1, 1, 0x7fffffff), "Invalid_draw_edit_data", "draweditmanagerupdatedata"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ISerialBinaryMemoryStream is(c.bytes);
        auto e = thrown([&] { DrawEditManagerUpdateData::deserializePolymorphic(is); });
        recordtest::expectKey(e, c.key, c.file);
    }
}

TEST(FreeDEMUpdateDataTest, EveryTruncatedPrefixFailsInTheStream) {
    recordtest::Written w(Form::Binary);
    w.write(*sampleFree());
    const SerialByteVector& full = w.bytes();
    // The loop stops one byte short of the full record, since the complete one would read without
    // error. Length 0 is included, where even the class identifier is absent.
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        SerialByteVector prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        ISerialBinaryMemoryStream is(prefix);
        auto e = thrown([&] { DrawEditManagerUpdateData::deserializePolymorphic(is); });
        const std::string& key = e.key;
        // Which key appears depends on the place of the cut: a read can run out of bytes, or a
        // count can promise more than what is left.
        EXPECT_TRUE(key == "End_of_file_reached" || key == "Invalid_draw_edit_data") << key;
    }
}

TEST(FreeDEMUpdateDataTest, GenericRepresentationsAreSizedThenFilled) {
    FreeDEMUpdateData rec(0);
    rec.setGenericRepVecSize(6, 3);
    for (int i = 0; i < 3; ++i)
        rec.getNewRep(6, i)->numVertices = 0;
    *rec.getNewRep(6, 2) = sampleRep();
    EXPECT_EQ(rec.getGenericFeatureMap().at(6).size(), 3u);
    // Shrinking keeps the key but leaves only index 0 valid. Of that element only numVertices was
    // assigned, with 0, so it must equal a default-constructed representation.
    rec.setGenericRepVecSize(6, 1);
    expectSameRep(rec.getGenericFeatureMap().at(6)[0], FreeDrawEditGenericRep());

    recordtest::expectKey(thrown([&] { rec.getNewRep(6, 1); }), "Tavrel_assertion_failure", c_file);
    recordtest::expectKey(thrown([&] { rec.getNewRep(8, 0); }), "Tavrel_assertion_failure", c_file);
    // The refused getNewRep call for key 8 still leaves an entry with an empty vector; otherwise
    // at(8) would throw std::out_of_range here.
    EXPECT_EQ(rec.getGenericFeatureMap().at(8).size(), 0u);
    recordtest::expectKey(thrown([&] { rec.setGenericRepVecSize(6, -1); }), "Tavrel_assertion_failure",
                          c_file);
}

TEST(FreeDEMUpdateDataTest, InconsistentRepresentationIsNotWritten) {
    FreeDrawEditGenericRep rep = sampleRep();
    // The sample has 3 edges, so a stored count of 4 contradicts the vector.
    rep.numEdges = 4;
    SerialByteVector raw;
    OSerialBinaryMemoryStream os(raw);
    qnbase::Prop prop;
    recordtest::expectKey(thrown([&] { rep.serializeRaw(os, prop); }), "Tavrel_assertion_failure", c_file);
    // The consistency check runs before the first value is written, so a refused representation
    // leaves no partial bytes in the output.
    EXPECT_TRUE(raw.empty());
}

// Records of each kind for the merge tables.
RecordPtr clearRec() {
    // Each call makes a new object. The merge tables compare pointers, so two records of the same
    // kind still count as different.
    return std::make_shared<qnutil::ClearDEMUpdateData>();
}
RecordPtr freeRec() {
    return std::make_shared<FreeDEMUpdateData>(1);
}
RecordPtr selRec() {
    return std::make_shared<SelectionDEMUpdateData>(1);
}

// A constraint-geometry record that is not a full update, made in the test itself.
class LocalCG : public DrawEditManagerUpdateData {
public:
    explicit LocalCG(bool full) : DrawEditManagerUpdateData(1, CGData), full_(full) {}
    // Uses the identifier of the library's record class, although this object is made here and is
    // not read from a stream.
    std::string getClassID() const override { return "CGDEMUpdateData"; }
    // Whether the record is a full update is set by the constructor, so the list and merge code
    // can be tried with a partial record without loading the library.
    bool fullUpdate() const override { return full_; }
    // Returns null, meaning no merge. In these tests the record appears as the newer one, and the
    // older record decides what happens.
    RecordPtr tryMerge(const RecordPtr&) const override { return nullptr; }

private:
    bool full_;
};

RecordPtr cgRec() {
    return std::make_shared<LocalCG>(false);
}

TEST(DrawEditDataTest, MergeRules) {
    struct Case {
        const char* name;
        RecordPtr older;
        RecordPtr newer;
        bool merges;
    };
    // Constraint geometry that is not a full update merges into a free record but not into a clear
    // record. Selection records do not merge in either position.
    const Case cases[] = {
        {"clear then free", clearRec(), freeRec(), true},
        {"clear then clear", clearRec(), clearRec(), true},
        {"clear then selection", clearRec(), selRec(), false},
        {"clear then partial constraint geometry", clearRec(), cgRec(), false},
        {"free then free", freeRec(), freeRec(), true},
        {"free then partial constraint geometry", freeRec(), cgRec(), true},
        {"free then selection", freeRec(), selRec(), false},
        {"selection then free", selRec(), freeRec(), false},
        {"selection then selection", selRec(), selRec(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful merge gives back the newer record itself, not a combined object, and a
        // refused one gives null. Comparing shared pointers checks that identity.
        RecordPtr merged = c.older->tryMerge(c.newer);
        EXPECT_EQ(merged, c.merges ? c.newer : nullptr);
    }
}

TEST(DrawEditDataTest, AddDataKeepsNothingBeforeAFullUpdate) {
    DrawEditData data;
    qnutil::LastChangeId seen;
    // Brings seen level with the current state, so that the check after the first addData reports
    // that call and not the construction of data.
    data.getChangeId().resetChanged(seen);

    RecordPtr s1 = selRec(), s2 = selRec(), s3 = selRec();
    data.addData(s1);
    // Reports the change and also updates seen, so the same call further down answers only for the
    // additions made after this one.
    EXPECT_TRUE(data.getChangeId().checkAndResetChanged(seen));
    data.addData(s2);
    data.addData(s3);
    // Selections do not merge with each other, so all three stay, in the order they were added.
    EXPECT_EQ(data.getDataList(), (DrawEditData::DataList{s1, s2, s3}));

    // A clear record makes everything before it pointless: the three pending selections go and it
    // stands alone.
    RecordPtr clear = clearRec();
    data.addData(clear);
    EXPECT_EQ(data.getDataList(), (DrawEditData::DataList{clear}));

    RecordPtr sel = selRec();
    data.addData(sel);
    EXPECT_EQ(data.getDataList(), (DrawEditData::DataList{clear, sel}));

    // The free record removes the clear and selection records before it. The partial
    // constraint-geometry record then merges with the free one and takes its place, so a single
    // entry remains.
    RecordPtr free = freeRec();
    data.addData(free);
    RecordPtr cg = cgRec();
    data.addData(cg);
    EXPECT_EQ(data.getDataList(), (DrawEditData::DataList{cg}));
    EXPECT_TRUE(data.getChangeId().checkAndResetChanged(seen));

    // The copy has the same records but a change id of its own, which seen does not know. The id
    // of data was just recorded in seen, so it counts as unchanged.
    DrawEditData copy(data);
    EXPECT_EQ(copy.getDataList(), data.getDataList());
    EXPECT_TRUE(copy.getChangeId().isChanged(seen));
    EXPECT_FALSE(data.getChangeId().isChanged(seen));
}

// Constraint-geometry records: loaded from the stand-in library through a test loader.
qnbase::QnLib* loadedLibrary = nullptr;

void testLoader() {
    // A repeated call does nothing, so the library is loaded and initialised once per process. The
    // initCalls check relies on this.
    if (loadedLibrary)
        return;
    // The library object is kept in a global and stays loaded, because records built by the
    // factory run code that lives in the library.
    loadedLibrary = new qnbase::QnLib(std::string(CGH_TEST_LIBRARY_PATH), true);
    // The address comes back without a function type, so it is cast to the signature of the
    // exported function. initLibrary has to run before the reader can find a factory.
    reinterpret_cast<void (*)()>(loadedLibrary->getSymbolAddress("initLibrary"))();
}

SerialByteVector cgRecordBytes(const std::vector<int>& types) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os.write(std::string("CGDEMUpdateData"));
    // Format version 0, revision 21 and data kind 0, which stands for constraint geometry. The
    // number of constraint types and the types themselves follow.
    for (int v : {0, 21, 0})
        os.write(v);
    os.write(static_cast<int>(types.size()));
    for (int t : types)
        os.write(t);
    return bytes;
}

// The loader is set through a static function and stays for the whole process. The first block
// therefore holds only if no test run earlier in the same process has installed one.
TEST(CGDEMUpdateDataTest, NeedsALoaderAndALiveFactory) {
    SerialByteVector bytes = cgRecordBytes({7});
    {
        ISerialBinaryMemoryStream is(bytes);
        auto e = thrown([&] { DrawEditManagerUpdateData::deserializePolymorphic(is); });
        recordtest::expectKey(e, "Internal_geometry_error", c_file);
        EXPECT_EQ(e.detail, "missing CGH library loader");
    }

    DrawEditManagerUpdateData::setCGHLibraryLoader(&testLoader);
    // A new stream is needed because the failed attempt above has already consumed part of its
    // own.
    ISerialBinaryMemoryStream is(bytes);
    auto rec = DrawEditManagerUpdateData::deserializePolymorphic(is);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->getClassID(), "CGDEMUpdateData");
    EXPECT_EQ(rec->getDataType(), DrawEditManagerUpdateData::CGData);
    EXPECT_EQ(rec->getRevision(), 21);
    // The base-class interface is enough to inspect the record, so the test needs no declaration
    // of the library's class.
    EXPECT_EQ(rec->getNumConstraintsToCreate(), 1);
    EXPECT_EQ(rec->getConstraintType(0), 7);

    // The library keeps its factory alive; once it lets go, the reader has none.
    reinterpret_cast<void (*)()>(loadedLibrary->getSymbolAddress("releaseFactory"))();
    ISerialBinaryMemoryStream again(bytes);
    auto e = thrown([&] { DrawEditManagerUpdateData::deserializePolymorphic(again); });
    recordtest::expectKey(e, "Internal_geometry_error", c_file);
    EXPECT_EQ(e.detail, "missing CG factory");
    // The library was initialised once although two reads needed it, so releasing the factory is
    // not undone by another initialisation.
    EXPECT_EQ(reinterpret_cast<int (*)()>(loadedLibrary->getSymbolAddress("initCalls"))(), 1);
}

TEST_P(DrawEditRecordForms, ConstraintGeometryRecordRoundTripsThroughTheLoadedLibrary) {
    DrawEditManagerUpdateData::setCGHLibraryLoader(&testLoader);
    // Three different types in no sorted order, so that type 4 at index 2 shows both the count and
    // the order surviving the round trip.
    SerialByteVector bytes = cgRecordBytes({3, 1, 4});
    ISerialBinaryMemoryStream is(bytes);
    auto rec = DrawEditManagerUpdateData::deserializePolymorphic(is);
    auto back = roundTrip(*rec, GetParam());
    EXPECT_EQ(back->getClassID(), "CGDEMUpdateData");
    EXPECT_EQ(back->getRevision(), 21);
    ASSERT_EQ(back->getNumConstraintsToCreate(), 3);
    EXPECT_EQ(back->getConstraintType(2), 4);
    EXPECT_FALSE(back->fullUpdate());
}

} // namespace
