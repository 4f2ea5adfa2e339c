// Tests of AssocAdjInfo (its record in both stream kinds, versions 4 and 5, malformed records,
// part IDs) and of the association attributes through native files.
#include "geomattrib.h"

#include <gtest/gtest.h>

#include <sstream>

#include "assoctest.h"
#include "model/tablegeom.h"
#include "real/parttables.h"
#include "vectorint.h"

namespace {

using assoctest::expectEqual;
using assoctest::expectKey;
using qngeom::GeomAssoc;

// The fields of an adjacency info record, written by hand in the record's layout.
struct Record {
    std::vector<int> nEnt;
    int nFiniteVoids = 0;
    int upRows = 2;
    std::vector<int> upDown;  // column by column
    std::vector<int> edgVtx;  // two rows, column by column
    std::vector<std::vector<std::pair<int, int>>> faces;
    std::vector<std::pair<int, int>> runs;

    void write(OSerialStream& os, bool withVoids) const {
        os << static_cast<unsigned>(nEnt.size());
        for (int n : nEnt) os << n;
        if (withVoids) os << nFiniteVoids;
        os << static_cast<unsigned>(upRows) << static_cast<unsigned>(upRows == 0 ? 0 : upDown.size() / upRows);
        for (int v : upDown) os << v;
        os << 2u << static_cast<unsigned>(edgVtx.size() / 2);
        for (int v : edgVtx) os << v;
        os << static_cast<unsigned>(faces.size());
        for (const auto& set : faces) {
            os << static_cast<unsigned>(set.size());
            for (auto [f, s] : set) os << f << s;
        }
        os << static_cast<unsigned>(runs.size());
        for (auto [e, p] : runs) os << e << p;
    }
};

// A 3-D record: 4 vertices, 2 edges, 5 faces (parts 0, 0, 1, 1, 1), 2 domains, one finite void.
Record solid() {
    Record r;
    r.nEnt = {4, 2, 5, 2};
    r.nFiniteVoids = 1;
    r.upDown = {1, 0, 1, 2, 2, -1, 2, 0, 0, 2};
    r.edgVtx = {0, 1, 2, 3};
    r.faces = {{{0, 1}, {1, -1}, {2, 1}}, {}};
    r.runs = {{0, 0}, {2, 1}, {5, -1}};
    return r;
}

SerialByteVector bytes(const Record& r, bool withVoids) {
    SerialByteVector b;
    OSerialBinaryMemoryStream os(b);
    r.write(os, withVoids);
    return b;
}

TEST(AssocAdjInfoRecord, ReadsBothVersionsAndWritesTheSameRecord) {
    const Record r = solid();
    const SerialByteVector b = bytes(r, true);
    ISerialBinaryMemoryStream is(b);
    const AssocAdjInfo info(is, 5);
    EXPECT_EQ(info.getSdim(), 3);
    EXPECT_EQ(info.getNEnt(2), 5);
    EXPECT_EQ(info.getNFiniteVoids(), 1);
    EXPECT_EQ(info.getUpDown().extent(1), 5u);
    EXPECT_EQ(info.getUpDown()(1, 2), -1);
    EXPECT_EQ(info.getEdgVtx()(1, 1), 3);
    ASSERT_EQ(info.getEdgAdjFac(0).size(), 3);
    EXPECT_EQ(info.getEdgAdjFac(0)[1], std::make_pair(1, -1));
    EXPECT_EQ(info.getEdgAdjFac(1).size(), 0);
    expectKey("Tavrel_assertion_failure", "geomattrib", [&] { info.getEdgAdjFac(2); });

    SerialByteVector again;
    OSerialBinaryMemoryStream os(again);
    info.serialize(os);
    EXPECT_EQ(again, b);

    // Version 4 has no void count: the int after the counts is the rows of the up/down array.
    const SerialByteVector old = bytes(r, false);
    ISerialBinaryMemoryStream is4(old);
    const AssocAdjInfo info4(is4, 4);
    EXPECT_EQ(info4.getNFiniteVoids(), 0);
    EXPECT_EQ(info4.getUpDown()(0, 3), 2);

    // The text form.
    std::ostringstream text;
    OSerialTextStream ots(text);
    info.serialize(ots);
    EXPECT_EQ(text.str().rfind("# Adjacency info\n", 0), 0u) << text.str();
    std::istringstream in(text.str());
    ISerialTextStream its(in);
    const AssocAdjInfo fromText(its, 5);
    SerialByteVector viaText;
    OSerialBinaryMemoryStream os2(viaText);
    fromText.serialize(os2);
    EXPECT_EQ(viaText, b);
}

TEST(AssocAdjInfoRecord, TwoDimensionalRecordWithoutFaces) {
    Array<int, 2> edges(2, 3);
    const int ev[] = {0, 1, 1, 2, 2, 0};
    std::copy(ev, ev + 6, edges.data());
    const AssocAdjInfo info(3, edges);
    EXPECT_EQ(info.getSdim(), 2);
    EXPECT_EQ(info.getNEnt(1), 3);
    EXPECT_EQ(info.getNEnt(2), 0);
    EXPECT_EQ(info.getUpDown().extent(0), 2u);
    EXPECT_EQ(info.getUpDown()(1, 2), 0);
    SerialByteVector b;
    OSerialBinaryMemoryStream os(b);
    info.serialize(os);
    Record r;
    r.nEnt = {3, 3, 0};
    r.upDown = {0, 0, 0, 0, 0, 0};
    r.edgVtx = {0, 1, 1, 2, 2, 0};
    r.runs = {{0, 0}, {3, -1}};
    EXPECT_EQ(b, bytes(r, true));  // the face sets written as the count 0
    std::vector<int> domains, boundary;
    info.getPartIDs(domains, boundary);
    EXPECT_EQ(boundary, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(domains, (std::vector<int>{0}));
}

TEST(AssocAdjInfoParts, RunsAndLabels) {
    const SerialByteVector b = bytes(solid(), true);
    ISerialBinaryMemoryStream is(b);
    const AssocAdjInfo info(is, 5);
    std::vector<int> domains, boundary;
    info.getPartIDs(domains, boundary);
    EXPECT_EQ(boundary, (std::vector<int>{0, 0, 1, 1, 1}));
    // Index label + 1: void -1, exterior 0 (not set), domain 1 (last bounded by face 1, part 0),
    // domain 2.
    EXPECT_EQ(domains, (std::vector<int>{1, 0, 0, 1}));

    const struct {
        const char* name;
        std::function<void(Record&)> change;
    } cases[] = {
        {"label beyond the domains", [](Record& r) { r.upDown[0] = 3; }},
        {"label below the voids", [](Record& r) { r.upDown[1] = -2; }},
        {"runs not increasing", [](Record& r) { r.runs = {{0, 0}, {2, 1}, {2, 2}, {5, -1}}; }},
        {"run beyond the entities", [](Record& r) { r.runs = {{0, 0}, {6, -1}}; }},
        {"negative run start", [](Record& r) { r.runs = {{-1, 0}, {5, -1}}; }},
        {"one-row up/down array", [](Record& r) {
             r.upRows = 1;
             r.upDown.resize(5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Record r = solid();
        c.change(r);
        const SerialByteVector bad = bytes(r, true);
        ISerialBinaryMemoryStream bis(bad);
        const AssocAdjInfo broken(bis, 5);
        expectKey("Internal_geometry_error", "geomattrib", [&] { broken.getPartIDs(domains, boundary); });
    }
}

TEST(AssocAdjInfoFromGeom, TakesTheTopologyOfTheGeometry) {
    modeltest::GeomTable t = modeltest::rect2();
    modeltest::TableEdge diagonal;
    diagonal.end = 2;
    t.edges.push_back(diagonal);
    t.nDom = 2;
    t.nVoids = 1;
    t.upDown = {{{1, 0}}, {{2, 0}}, {{2, -1}}, {{1, 0}}, {{1, 2}}};
    t.bndParts = {0, 0, 1, 1, 1};
    const AssocAdjInfo info{modeltest::TableGeom(t)};
    EXPECT_EQ(info.getNEnt(), (qnvec::Vector<int>{4, 5, 2}));
    EXPECT_EQ(info.getNFiniteVoids(), 1);
    ASSERT_EQ(info.getUpDown().extent(1), 5u);
    EXPECT_EQ(info.getUpDown()(1, 2), -1);
    ASSERT_EQ(info.getEdgVtx().extent(1), 5u);
    EXPECT_EQ(info.getEdgVtx()(1, 4), 2);
    std::vector<int> domains, boundary;
    info.getPartIDs(domains, boundary);
    EXPECT_EQ(boundary, (std::vector<int>{0, 0, 1, 1, 1}));
    // Written and read back, the record is the same.
    SerialByteVector b;
    {
        OSerialBinaryMemoryStream os(b);
        info.serialize(os);
    }
    ISerialBinaryMemoryStream is(b);
    const AssocAdjInfo back(is, 5);
    std::vector<int> d2, b2;
    back.getPartIDs(d2, b2);
    EXPECT_EQ(b2, boundary);
    EXPECT_EQ(d2, domains);

    // One part: a single run; a 1-D geometry's boundary entities are its vertices.
    const AssocAdjInfo line{modeltest::TableGeom(modeltest::interval1())};
    EXPECT_EQ(line.getNEnt(), (qnvec::Vector<int>{2, 1}));
    line.getPartIDs(domains, boundary);
    EXPECT_EQ(boundary, (std::vector<int>{0, 0}));
    // A 3-D geometry gives its faces at every edge; one that is no Geom3 is refused.
    expectKey("Internal_geometry_error", "geom3", [] { AssocAdjInfo{modeltest::TableGeom(modeltest::box3())}; });
    const AssocAdjInfo cube{*parttest::part(parttest::cube())};
    EXPECT_EQ(cube.getNEnt(), (qnvec::Vector<int>{8, 12, 6, 1}));
    const auto& faces = cube.getEdgAdjFac(0);
    ASSERT_EQ(faces.size(), 2);
    EXPECT_EQ(faces[0], std::make_pair(2, 1));
    EXPECT_EQ(faces[1], std::make_pair(4, -1));
}

// An int's four bytes at position pos replaced by v.
void patch(SerialByteVector& b, std::size_t pos, int v) {
    for (int k = 0; k < 4; ++k) b[pos + k] = static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * k));
}

TEST(AssocAdjInfoRecord, MalformedRecordsFail) {
    const SerialByteVector good = bytes(solid(), true);
    for (std::size_t len = 0; len < good.size(); len += 4) {
        SCOPED_TRACE("prefix of " + std::to_string(len));
        const SerialByteVector prefix(good.begin(), good.begin() + len);
        ISerialBinaryMemoryStream is(prefix);
        try {
            AssocAdjInfo(is, 5);
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("End_of_file_reached")) << e.toString();
        }
    }
    // Ints: 0 count, 1-4 nEnt, 5 voids, 6 rows, 7 columns of up/down, 24 face sets, 25 pairs of
    // the first set.
    const struct {
        const char* name;
        std::size_t index;
        int value;
        int version;
        const char* key;
        const char* file;
    } cases[] = {
        {"negative voids", 5, -1, 5, "Internal_geometry_error", "geomattrib"},
        {"negative rows", 6, -1, 5, "Error_reading_file", "geomattrib"},
        {"negative columns", 7, -3, 5, "Error_reading_file", "geomattrib"},
        {"columns beyond the data", 7, 1 << 30, 5, "End_of_file_reached", "geomattrib"},
        {"rows times columns beyond the data", 6, 1 << 20, 5, "End_of_file_reached", "geomattrib"},
        {"face sets beyond the data", 24, 1 << 30, 5, "End_of_file_reached", "geomattrib"},
        {"pairs beyond the data", 25, 1 << 29, 5, "End_of_file_reached", "geomattrib"},
        {"negative entity count", 0, -1, 5, "Error_reading_file", "serializable"},
        {"version 6", 0, 4, 6, "Incompatible_native_file_version", "geomattrib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SerialByteVector b = good;
        patch(b, 4 * c.index, c.value);
        ISerialBinaryMemoryStream is(b);
        expectKey(c.key, c.file, [&] { AssocAdjInfo(is, c.version); });
    }
}

TEST(AssocAttribFiles, AttributesRoundTripInTextAndBinary) {
    std::mt19937 rng(6);
    const auto assoc = std::make_shared<GeomAssoc>(assoctest::randomAssoc(rng, {3, 4, 3}, {2, 5, 4}, true));
    const auto history = std::make_shared<AssocHistory>(std::vector<AssocHistory::Entry>{{2, assoc}});
    for (const char* ext : {".kvntxt", ".kvnbin"}) {
        SCOPED_TRACE(ext);
        const qnbase::SerializablePtrVector objects{
            std::make_shared<qngeom::AssocAttrib>(assoc), std::make_shared<qngeom::AssocAttrib>(),
            std::make_shared<qngeom::ExtAssocAttrib>(assoc), std::make_shared<qngeom::AssocHistoryAttrib>(history),
            std::make_shared<qngeom::AssocHistoryAttrib>()};
        const auto back = assoctest::nativeRoundTrip(objects, ext);
        ASSERT_EQ(back.size(), objects.size());
        for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i]->getClassID(), objects[i]->getClassID());

        auto value = [](const std::shared_ptr<qnbase::Serializable>& o) {
            return boost::any_cast<std::shared_ptr<GeomAssoc>>(std::dynamic_pointer_cast<qnbase::Attribute>(o)->getVal());
        };
        expectEqual(*value(back[0]), *assoc);
        EXPECT_EQ(value(back[1]), nullptr);
        expectEqual(*value(back[2]), *assoc);
        const auto h = boost::any_cast<std::shared_ptr<AssocHistory>>(
            std::dynamic_pointer_cast<qnbase::Attribute>(back[3])->getVal());
        ASSERT_EQ(h->getNParents(), 1);
        EXPECT_EQ(h->getParentIndex(0), 2);
        expectEqual(*h->getParentMap(0), *assoc);
        EXPECT_EQ(boost::any_cast<std::shared_ptr<AssocHistory>>(
                      std::dynamic_pointer_cast<qnbase::Attribute>(back[4])->getVal()),
                  nullptr);
    }
}

TEST(AssocAttrib, FieldsValuesAndInit) {
    const auto assoc = GeomAssoc::createIdentity({1, 1}, false);
    qngeom::AssocAttrib a(assoc);
    EXPECT_EQ(a.getVersion(), 3);
    EXPECT_EQ(a.getNofFields(), 1);
    const auto field = std::dynamic_pointer_cast<qnutil::VectorInt>(a.getField(7));
    ASSERT_TRUE(field && field->values);
    EXPECT_EQ(field->values->front(), 3);
    const auto held = boost::any_cast<std::shared_ptr<GeomAssoc>>(a.getVal());
    EXPECT_NE(held, assoc);  // a copy was taken
    qngeom::AssocAttrib shared = a;
    EXPECT_EQ(boost::any_cast<std::shared_ptr<GeomAssoc>>(shared.getVal()), held);

    const auto history = std::make_shared<AssocHistory>(assoc);
    qngeom::AssocHistoryAttrib h(history);
    EXPECT_EQ(h.getVersion(), 2);
    EXPECT_EQ(qngeom::AssocHistoryAttrib::getStaticClassID(), "AssocHistoryAttrib");
    EXPECT_TRUE(qngeom::AssocHistoryAttrib::isStaticClassID("AssocHistoryAttrib"));
    EXPECT_FALSE(qngeom::AssocHistoryAttrib::isStaticClassID("AssocAttrib"));
    const auto hf = std::dynamic_pointer_cast<qnutil::VectorInt>(h.getField(0));
    ASSERT_TRUE(hf && hf->values);
    EXPECT_EQ(hf->values->front(), 2);
    EXPECT_NE(boost::any_cast<std::shared_ptr<AssocHistory>>(h.getVal()), history);
    EXPECT_TRUE(std::dynamic_pointer_cast<qnutil::VectorInt>(qngeom::AssocHistoryAttrib().getField(0))->values->empty());

    EXPECT_THROW(a.setVal(boost::any(history)), boost::bad_any_cast);
    EXPECT_THROW(h.setVal(boost::any(assoc)), boost::bad_any_cast);
    a.setVal(boost::any(assoc));
    EXPECT_EQ(boost::any_cast<std::shared_ptr<GeomAssoc>>(a.getVal()), assoc);

    qnbase::Attribute::FieldVector fields{field};
    expectKey("Incompatible_native_file_version", "geomattrib", [&] { a.init(1, 3, fields); });
    qnbase::Attribute::FieldVector notInts{std::make_shared<SelectionSerializable>()};
    expectKey("Internal_geometry_error", "geomattrib", [&] { a.init(0, 3, notInts); });
    qnbase::Attribute::FieldVector none;
    expectKey("Internal_geometry_error", "geomattrib", [&] { h.init(0, 2, none); });
    auto emptyInts = std::make_shared<qnvec::Vector<int>>();
    qnutil::IntVectorPtr emptyPtr = emptyInts;
    qnbase::Attribute::FieldVector empty{std::make_shared<qnutil::VectorInt>(emptyPtr)};
    a.init(0, 3, empty);
    EXPECT_EQ(boost::any_cast<std::shared_ptr<GeomAssoc>>(a.getVal()), assoc);  // left as it was
    a.init(0, 3, fields);
    expectEqual(*boost::any_cast<std::shared_ptr<GeomAssoc>>(a.getVal()), *assoc);
}

}  // namespace
