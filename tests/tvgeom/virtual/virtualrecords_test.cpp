// Tests of the native-file records of virtual topologies and virtual geometries.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "geom2real.h"
#include "geomattrib.h"
#include "geom2virtual.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "prop.h"
#include "serializable.h"
#include "tvtavrelgeom.h"
#include "virtualfixtures.h"
#include "virtualrecords.h"
#include "virtualtopo.h"

namespace {

using namespace virtualtest;
using qngeom::VirtualTopo;

// The registration in SetUpTestSuite runs once, before the first test of the suite, so the tests
// share it and none may undo it. Nothing else is shared: each test builds its own geometries and
// streams.
class VirtualRecords : public testing::Test {
protected:
    static void SetUpTestSuite() {
        initializeTavrelGeom();
    }
};

// The result holds the single key "compat", which the writers read to choose a record version. The
// string is passed on unchanged, since the tests also cover near misses such as a trailing space.
qnbase::Prop compatProp(const std::string& compat) {
    qnbase::Prop p;
    p.setString("compat", compat);
    return p;
}

// The text of what write puts into a text stream.
template <class Write> std::string textOf(Write&& write) {
    std::ostringstream s;
    // Seventeen significant digits are enough to bring any IEEE double back unchanged. The
    // precision is set before the text stream wraps s. If write throws, the text written so far is
    // lost with s, so a test that needs partial output must own the stream itself.
    s.precision(17);
    OSerialTextStream os(s);
    write(os);
    return s.str();
}

template <class Write> SerialByteVector bytesOf(Write&& write) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    write(os);
    return bytes;
}

// prop is taken by value, so whatever serializeRaw does to it stays out of the caller's object.
// The result starts with the version line, without a class name.
std::string topoText(const VirtualTopo& t, qnbase::Prop prop = {}) {
    return textOf([&](OSerialStream& os) { t.serializeRaw(os, prop); });
}

// A topology initialised over real and read from the text record.
std::shared_ptr<VirtualTopo> readTopo(const Geom& real, const std::string& text) {
    // init comes first, so that the record is read by a topology that already knows its real
    // geometry. An old record is left as read here: convertOldVersion is a separate call that
    // needs a virtual geometry.
    auto t = std::make_shared<VirtualTopo>();
    t->init(real);
    std::istringstream in(text);
    ISerialTextStream is(in);
    t->deserializeRaw(is);
    return t;
}

// The outer index is the slot in meshEnt, the inner one the position in its list. The entities are
// held by pointer, so comparing their texts compares what they hold and not their addresses.
std::vector<std::vector<std::string>> meshTexts(const VirtualTopo& t) {
    std::vector<std::vector<std::string>> out(t.meshEnt.size());
    for (std::size_t d = 0; d < t.meshEnt.size(); ++d)
        for (const auto& e : t.meshEnt[d]) {
            out[d].emplace_back();
            e->writeText(out[d].back());
        }
    return out;
}

// The version is left out on purpose: a topology read from a version 3 or 4 record keeps that
// number, yet must hold the same data as one made today.
void expectSameRecordData(const VirtualTopo& a, const VirtualTopo& b) {
    EXPECT_EQ(meshTexts(a), meshTexts(b));
    EXPECT_EQ(a.collapsedEnt, b.collapsedEnt);
    EXPECT_EQ(a.numPhysicsEnt, b.numPhysicsEnt);
}

// The stream must start with the class name, from which the polymorphic reader picks the type to
// build. Output of serialize fits; output of serializeRaw, which starts at the version, does not.
std::shared_ptr<Geom> readGeom(const SerialByteVector& bytes) {
    ISerialBinaryMemoryStream is(bytes);
    return geom_cast(qnbase::Serializable::deserializePolymorphic(is));
}

std::shared_ptr<Geom> readGeom(const std::string& text) {
    std::istringstream in(text);
    ISerialTextStream is(in);
    return geom_cast(qnbase::Serializable::deserializePolymorphic(is));
}

// The const_cast only satisfies the parameter type of the cast function; the result is const
// again. The reference points into g, so with a temporary geometry it is good only until the end
// of the full expression.
const VirtualTopo& topoOf(const Geom& g) { return geomvirtual_cast(const_cast<Geom&>(g)).virtualTopoConstRef(); }

// The virtual geometries whose records the tests write and read.
struct Sample {
    const char* name;
    // Each call builds a new geometry, so a test may change the one it gets, for instance its
    // tolerance, without touching other tests.
    std::function<std::shared_ptr<Geom>()> make;
};

// The order matters: two tests pick entries by index, 0 as their 3-D sample and 3 as their 2-D
// one. New samples belong at the end.
std::vector<Sample> samples() {
    return {
        {"split top", [] { return std::shared_ptr<Geom>(splitTopComposite()); }},
        {"grid side", [] { return std::shared_ptr<Geom>(compositeFacesOver(gridBox(3), gridBoxSide(3, 2, true))); }},
        {"collapsed edge", [] {
             auto real = unitBox();
             return std::shared_ptr<Geom>(virtualOver(real, [&](TopoEditor& e) {
                 const Array<int, 2> ev = edgVtxOf(*real);
                 e.collapseEdge(0, ev(0, 0), ev(1, 0));
             }));
         }},
        {"two rectangles", [] { return std::shared_ptr<Geom>(twoRectanglesComposite()); }},
    };
}

// Each record is checked in both directions: the topology must write the text character for
// character, trailing blanks included, and reading the text must give equal data. An error made
// alike in writer and reader would pass a mere round trip, but not this.
TEST_F(VirtualRecords, TopologyRecordsMatchTheHandWrittenTexts) {
    struct Case {
        const char* name;
        std::shared_ptr<Geom> geom;
        const std::string& text;
    };
    // The number before each entity is the length of its text with one trailing blank: "Real 13 "
    // has 8 characters, "Igno Real 3 " has 12.
    const std::vector<Case> cases = {{"3-D", splitTopComposite(), c_splitTopRecord},
                                     {"2-D", twoRectanglesComposite(), c_twoRectanglesRecord}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VirtualTopo& topo = topoOf(*c.geom);
        EXPECT_EQ(topoText(topo), c.text);
        const auto back = readTopo(geomvirtual_cast(*c.geom).geomRealConstRef().geomReal(), c.text);
        EXPECT_EQ(back->version, 5);
        expectSameRecordData(*back, topo);
    }
}

TEST_F(VirtualRecords, GeometryRecordsHoldTheirItemsInOrder) {
    // The braces copy the two samples into a list that lives as long as the loop, so the temporary
    // vectors they come from may go at once.
    for (const Sample& s : {samples()[0], samples()[3]}) {
        SCOPED_TRACE(s.name);
        std::shared_ptr<Geom> g = s.make();
        // The expected head below writes this same number as a literal, so the two must be changed
        // together.
        g->setGTol(2.5e-7);
        const GeomVirtual& v = geomvirtual_cast(*g);
        const bool three = g->getSdim() == 3;
        qnbase::Prop prop;
        // The items before the topology, written one by one; then the topology record as
        // written by hand and the empty attribute block.
        std::string head = textOf([&](OSerialStream& os) {
            os << (three ? 2 : 0);
            os.addComment("version");
            os << g->getType();
            os.addComment("type");
            os << g->voidsAreLabeled();
            os.addComment("voidsLabeled");
            os << 2.5e-7;
            os.addComment("gtol");
            os << g->getResTol();
            os.addComment("resTol");
            os.addComment("");
            v.geomRealConstRef().geomReal().serialize(os, prop);
            os.addComment("");
            os << std::string("VirtualTopo");
            os.addComment("class");
        });
        // The two layouts differ at both ends: the 3-D record has version 2 and closes with an
        // attribute block, the 2-D record has version 0 and ends with the topology.
        std::string want = head + (three ? c_splitTopRecord : c_twoRectanglesRecord);
        if (three) want += "# Attributes\n0 # nof attributes\n";
        qnbase::Prop writeProp;
        const std::string got = textOf([&](OSerialStream& os) { g->serializeRaw(os, writeProp); });
        EXPECT_EQ(got, want);
    }
}

TEST_F(VirtualRecords, RoundTripsInBothStreamKinds) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        std::shared_ptr<Geom> g = s.make();
        qnbase::Prop prop;
        const SerialByteVector bytes = bytesOf([&](OSerialStream& os) { g->serialize(os, prop); });
        const std::string text = textOf([&](OSerialStream& os) { g->serialize(os, prop); });
        // Both copies go through the same checks, so the text stream must keep all that the binary
        // one keeps. The tolerances are compared exactly, without a margin.
        for (const std::shared_ptr<Geom>& back : {readGeom(bytes), readGeom(text)}) {
            EXPECT_EQ(back->getClassID(), g->getClassID());
            EXPECT_EQ(back->calculateCheckSum(), g->calculateCheckSum());
            EXPECT_EQ(back->getType(), g->getType());
            EXPECT_EQ(back->getGTol(), g->getGTol());
            EXPECT_EQ(back->getResTol(), g->getResTol());
            EXPECT_EQ(back->voidsAreLabeled(), g->voidsAreLabeled());
            const VirtualTopo& t = topoOf(*back);
            expectSameRecordData(t, topoOf(*g));
            expectConsistent(t);
            for (int d = 0; d <= g->getSdim(); ++d) EXPECT_EQ(back->getNumEnt(d), g->getNumEnt(d));
            qnbase::Prop again;
            // Writing the copy again must give the first bytes, also for the copy that came from
            // text. This catches items that none of the comparisons above looks at.
            EXPECT_EQ(bytesOf([&](OSerialStream& os) { back->serialize(os, again); }), bytes);
        }
    }
}

TEST_F(VirtualRecords, TheThreeDimensionalRecordEndsWithTheAttributes) {
    auto g = splitTopComposite();
    g->addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>());
    for (const char* assocattrib : {"on", "off"}) {
        SCOPED_TRACE(assocattrib);
        qnbase::Prop prop;
        prop.setString("assocattrib", assocattrib);
        const std::string text = textOf([&](OSerialStream& os) { g->serialize(os, prop); });
        const bool off = std::string(assocattrib) == "off";
        const std::string block = off ? "# Attributes\n0 # nof attributes\n" : "# Attributes\n1 # nof attributes\n";
        // The search runs from the end because the real geometry is embedded earlier in the record
        // and an equal text there must not count.
        const std::size_t at = text.rfind(block);
        ASSERT_NE(at, std::string::npos);
        // With the attributes off, the empty block must be the very end of the text. With them on,
        // the attribute's own data must follow the count, so the block must not be the end.
        EXPECT_EQ(off, at + block.size() == text.size());
        const auto back = readGeom(text);
        ASSERT_EQ(back->getAttribList().size(), off ? 0u : 1u);
        if (!off) {
            EXPECT_EQ(back->getAttribList()[0]->getClassID(), "AssocHistoryAttrib");
        }
    }
}

TEST_F(VirtualRecords, CompatChoosesTheVersions) {
    const auto g = splitTopComposite();
    const VirtualTopo& topo = topoOf(*g);
    // The topology refuses to be written for these program versions, before it writes anything.
    for (const char* compat : {"3.5a", "4.0", "4.0a", "4.2a", "4.3b"}) {
        SCOPED_TRACE(compat);
        qnbase::Prop prop = compatProp(compat);
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        std::string file;
        // keyOf returns the key of the error that the call raises, or an empty string when it
        // raises none, and stores the name of the reporting source in file.
        EXPECT_EQ(keyOf([&] { topo.serializeRaw(os, prop); }, &file), "Internal_geometry_error");
        EXPECT_EQ(file, "virtualtopo");
        EXPECT_TRUE(bytes.empty());
    }
    // The geometry record starts in its old version, then fails at the topology.
    struct Old {
        const char* compat;
        std::string start;
    };
    // "4.0" and "3.5a" select geometry version 0, which has no voidsLabeled item; "4.3b" and
    // "4.2a" select version 1, which has it.
    for (const Old& o : {Old{"4.0", "0 # version\n-1 # type\n"}, Old{"3.5a", "0 # version\n-1 # type\n"},
                         Old{"4.3b", "1 # version\n-1 # type\n0 # voidsLabeled\n"},
                         Old{"4.2a", "1 # version\n-1 # type\n0 # voidsLabeled\n"}}) {
        SCOPED_TRACE(o.compat);
        // A new geometry is made per case because the next line changes its type; the shared g
        // must stay as it is for the checks further down. The type -1 is what the expected starts
        // show.
        auto v = splitTopComposite();
        v->setType(-1);
        // The stream is kept outside keyOf, unlike in textOf, so that the text written before the
        // error can still be examined.
        std::ostringstream s;
        OSerialTextStream os(s);
        qnbase::Prop prop = compatProp(o.compat);
        std::string file;
        EXPECT_EQ(keyOf([&] { v->serializeRaw(os, prop); }, &file), "Internal_geometry_error");
        EXPECT_EQ(file, "virtualtopo");
        EXPECT_EQ(s.str().substr(0, o.start.size()), o.start);
        // The class name of the topology is already in the text when the topology refuses, which
        // shows that the failure comes after the geometry's own items.
        EXPECT_NE(s.str().find("VirtualTopo"), std::string::npos);
        // The flag must appear in the partial text exactly when the expected start contains it.
        // For version 0 this also rules it out anywhere after the compared start.
        EXPECT_EQ(o.start.find("voidsLabeled") == std::string::npos, s.str().find("voidsLabeled") == std::string::npos);
    }
    // Every other value, whole strings compared, writes the newest versions.
    for (const char* compat : {"5.0", "5.1", "5.5", "", "4.0b", "4.2", "4.3", "3.5", "4.0a "}) {
        SCOPED_TRACE(compat);
        qnbase::Prop prop = compatProp(compat);
        EXPECT_EQ(topoText(topo, prop), c_splitTopRecord);
        const std::string text = textOf([&](OSerialStream& os) { g->serializeRaw(os, prop); });
        // The compared start, line break included, is 12 characters long.
        EXPECT_EQ(text.substr(0, 12), "2 # version\n");
        EXPECT_EQ(readGeom(textOf([&](OSerialStream& os) { g->serialize(os, prop); }))->calculateCheckSum(),
                  g->calculateCheckSum());
    }
    // The 2-D record has one layout whatever "compat" says; its topology fills the default.
    const auto g2 = twoRectanglesComposite();
    qnbase::Prop none;
    const std::string text2 = textOf([&](OSerialStream& os) { g2->serialize(os, none); });
    EXPECT_EQ(readGeom(text2)->calculateCheckSum(), g2->calculateCheckSum());
    qnbase::Prop old = compatProp("4.0");
    std::string file;
    EXPECT_EQ(keyOf([&] { textOf([&](OSerialStream& os) { g2->serializeRaw(os, old); }); }, &file),
              "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
}

TEST_F(VirtualRecords, OldTopologyRecordsRead) {
    const auto real = boxWithSplitTop();
    std::vector<int> face6Edges;
    for (int e = 0; e < real->getNumEnt(1); ++e) {
        Geom3::EdgAdjFac fac;
        real->getEdgAdjFac(e, fac);
        // The first member of each adjacency entry is the face number. An edge listed twice for
        // face 6 would be stored twice, and the size check below would then fail.
        for (const auto& f : fac)
            if (f.first == 6) face6Edges.push_back(e);
    }
    ASSERT_EQ(face6Edges.size(), 4u);

    auto v0 = virtualOver(real);
    auto t0 = readTopo(*real, c_oldRecordV0);
    EXPECT_EQ(t0->version, 0);
    // Version 0 stores no physics counts, so they come from the lists without their ignored tails:
    // 15 edges less the ignored edge 14 give 14, next to 10 vertices, 6 faces and 1 domain.
    EXPECT_EQ(t0->numPhysicsEnt, (qnvec::Vector<int>{10, 14, 6, 1}));
    // The topology is attached to the geometry before the conversion, which works with that
    // geometry.
    v0->setVirtualTopo(t0);
    t0->convertOldVersion(*v0);
    // The collapsed sets start at edges: index 0 is edges, 1 faces, 2 domains. Faces 0 to 5 are
    // held by entities, so the conversion finds face 6 missing, and the four edges around it count
    // as collapsed too.
    EXPECT_EQ(t0->collapsedEnt[1], std::set<int>{6});
    EXPECT_EQ(t0->collapsedEnt[2], std::set<int>{});
    EXPECT_EQ(t0->collapsedEnt[0], std::set<int>(face6Edges.begin(), face6Edges.end()));
    EXPECT_EQ(v0->getNumFac(), 6);

    const auto t1 = readTopo(*real, c_oldRecordV1);
    EXPECT_EQ(t1->version, 1);
    ASSERT_EQ(t1->meshEnt[0].size(), 9u);
    EXPECT_TRUE(t1->meshEnt[0][8]->isMerged());
    std::string merged;
    t1->meshEnt[0][8]->writeText(merged);
    // The old tag "Merg" is understood on reading but written back as "MerV", so the old spelling
    // does not survive a rewrite.
    EXPECT_EQ(merged, "MerV 2 Real 8 1 Real 9 1 ");
    EXPECT_EQ(t1->collapsedEnt[0], std::set<int>{14});

    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const auto t = readTopo(*real, oldRecordV3or4(version));
        EXPECT_EQ(t->version, version);
        expectSameRecordData(*t, topoOf(*splitTopComposite()));
    }
    // A version-5 record with the extra vectors reads them as the physics counts and fails.
    std::string wrong = oldRecordV3or4(4);
    // The reader now takes the first extra vector, "2 7 8", for the physics counts: two numbers
    // where this 3-D topology needs four.
    wrong.replace(0, 1, "5");
    std::string detail;
    EXPECT_EQ(keyOf([&] { readTopo(*real, wrong); }, nullptr, &detail), "Error_parsing_file");
    EXPECT_EQ(detail, "Incorrect number of physics entities.");

    // An old edge form that has no parts cannot be brought up to date.
    std::string badEdge = c_oldRecordV1;
    // The 11 characters replaced are one whole edge entry without its line break. The new prefix
    // 27 is the length of the new text, so the entry still parses and the failure comes only from
    // convertOldVersion.
    badEdge.replace(badEdge.find("8 Real 13  "), 11, "27 MerV 2 Real 12 1 Real 13 1  ");
    auto v1 = virtualOver(real);
    auto tb = readTopo(*real, badEdge);
    v1->setVirtualTopo(tb);
    std::string file;
    EXPECT_EQ(keyOf([&] { tb->convertOldVersion(*v1); }, &file), "Unsupported_virtual_geometry");
    EXPECT_EQ(file, "virtualtopo");
}

TEST_F(VirtualRecords, OldGeometryRecordsRead) {
    // Versions 0 and 1 of the 3-D record end after the topology; version 0 has no flag.
    const auto g = splitTopComposite();
    struct Case {
        int version;
        const std::string& topology;
        bool voidsLabeled;
        int faces;
        std::set<int> collapsedFaces;
    };
    // The geometry version and the topology version are separate numbers that happen to agree
    // here. Version 0 has no flag, which then reads as false, and its uncovered face 6 leaves 6
    // faces; version 1 keeps all 7.
    for (const Case& c : {Case{0, c_oldRecordV0, false, 6, {6}}, Case{1, c_oldRecordV1, true, 7, {}}}) {
        SCOPED_TRACE(c.version);
        qnbase::Prop prop;
        // The head begins with the class name because readGeom needs it, and stops after the name
        // of the topology class, where the hand-written topology record is appended.
        const std::string head = textOf([&](OSerialStream& os) {
            os << std::string("Geom3Virtual");
            os.addComment("class");
            os << c.version;
            os.addComment("version");
            os << g->getType();
            os.addComment("type");
            if (c.version == 1) {
                os << true;
                os.addComment("voidsLabeled");
            }
            os << g->getGTol();
            os.addComment("gtol");
            os << g->getResTol();
            os.addComment("resTol");
            os.addComment("");
            g->getGeomReal()->serialize(os, prop);
            os.addComment("");
            os << std::string("VirtualTopo");
            os.addComment("class");
        });
        // Reading a whole geometry also converts the old topology: the collapsed face 6 of version
        // 0 is there without a call to convertOldVersion, which readTopo leaves to its caller.
        auto back = geom3virtual_cast(readGeom(head + c.topology));
        EXPECT_EQ(back->voidsAreLabeled(), c.voidsLabeled);
        EXPECT_EQ(back->getNumFac(), c.faces);
        EXPECT_EQ(back->virtualTopoConstRef().collapsedEnt[1], c.collapsedFaces);
        EXPECT_TRUE(back->getAttribList().empty());
    }
}

TEST_F(VirtualRecords, UnknownVersionsAreRefusedFirst) {
    const auto real = boxWithSplitTop();
    struct Case {
        const char* name;
        std::string text;
        const char* file;
    };
    // The texts stop right after the version. A reader that went on before checking it would run
    // out of data and report another key.
    const std::vector<Case> cases = {
        {"3-D record 3", "12 Geom3Virtual # class\n3 # version\n", "geom3virtual"},
        {"3-D record -1", "12 Geom3Virtual # class\n-1 # version\n", "geom3virtual"},
        {"2-D record 1", "12 Geom2Virtual # class\n1 # version\n", "geom2virtual"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        EXPECT_EQ(keyOf([&] { readGeom(c.text); }, &file), "Incompatible_native_file_version");
        EXPECT_EQ(file, c.file);
    }
    for (const char* v : {"6", "-1"}) {
        std::string text = c_splitTopRecord;
        // The version is the first character of the record. The known topology versions run from 0
        // to 5, so "6" and "-1" lie just outside on either side.
        text.replace(0, 1, v);
        std::string file;
        EXPECT_EQ(keyOf([&] { readTopo(*real, text); }, &file), "Incompatible_native_file_version");
        EXPECT_EQ(file, "virtualtopo");
    }
}

TEST_F(VirtualRecords, FileDataIsCheckedBeforeUse) {
    const auto real = boxWithSplitTop();
    // Only the first match is replaced, on a copy of the record. The check is an EXPECT because
    // gtest's ASSERT macros return without a value and cannot stand in a lambda that returns a
    // string.
    auto edit = [](std::string from, const std::string& what, const std::string& with) {
        const std::size_t at = from.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return from.replace(at, what.size(), with);
    };
    const std::string& r = c_splitTopRecord;
    struct Case {
        const char* name;
        std::string text;
        const char* key;
    };
    // As edit takes the first match, an entry that occurs in several blocks needs its
    // surroundings: "7 Real 9  " hits the vertex, while "7 Real 4  " followed by "25" fits only
    // the face before the composite. Limits are tested at their edge: with 15 edges the highest
    // number is 14, so 15 must be refused.
    const std::vector<Case> cases = {
        {"physics count beyond the list", edit(r, "4 10 14 6 1", "4 10 15 6 1"), "Error_parsing_file"},
        {"negative physics count", edit(r, "4 10 14 6 1", "4 10 14 -1 1"), "Error_parsing_file"},
        {"too few physics counts", edit(r, "4 10 14 6 1", "3 10 14 6"), "Error_parsing_file"},
        {"ignored entity first", edit(r, "7 Real 0  \n7 Real 1  \n7 Real 2  \n7 Real 3  \n7 Real 4  \n7 Real 5  \n7 Real 6",
                                      "12 Igno Real 0  \n7 Real 1  \n7 Real 2  \n7 Real 3  \n7 Real 4  \n7 Real 5  \n7 Real 6"),
         "Error_parsing_file"},
        {"real vertex beyond the count", edit(r, "7 Real 9  ", "8 Real 10  "), "Error_parsing_file"},
        {"real face beyond the count", edit(r, "Real 6 1  ", "Real 7 1  "), "Error_parsing_file"},
        {"collapsed member beyond the count",
         edit(r, "13 Igno Real 14  ", "23 Igno Coll 1 Real 99 1  "), "Error_parsing_file"},
        {"real index below -1", edit(r, "7 Real 4  \n25", "8 Real -2  \n25"), "Error_parsing_file"},
        {"collapsed edge beyond the count", edit(r, "0 # edges", "1 15 # edges"), "Error_parsing_file"},
        {"negative collapsed face", edit(r, "0 # faces", "1 -1 # faces"), "Error_parsing_file"},
        {"entity count beyond the data", edit(r, "15 # number of edges", "2000000000 # number of edges"), ""},
        {"negative entity count", edit(r, "15 # number of edges", "-1 # number of edges"), "Error_reading_file"},
        {"unknown tag", edit(r, "7 Real 3  ", "7 Rael 3  "), "Error_parsing_file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = keyOf([&] { readTopo(*real, c.text); });
        // An empty expected key accepts any error, as long as there is one.
        if (*c.key) {
            EXPECT_EQ(key, c.key);
        } else {
            EXPECT_FALSE(key.empty());
        }
    }
    // The same count in a binary stream is refused before anything is sized.
    VirtualTopo t = topoOf(*splitTopComposite());
    SerialByteVector bytes = bytesOf([&](OSerialStream& os) {
        qnbase::Prop p;
        t.serializeRaw(os, p);
    });
    const int huge = 2000000000;
    // The binary record starts with two four-byte integers, the version and the vertex count, so
    // offset 4 overwrites the count.
    std::memcpy(bytes.data() + 4, &huge, 4);
    VirtualTopo fresh;
    fresh.init(*real);
    ISerialBinaryMemoryStream is(bytes);
    EXPECT_EQ(keyOf([&] { fresh.deserializeRaw(is); }), "End_of_file_reached");
}

TEST_F(VirtualRecords, EveryTruncatedPrefixFailsWithAKey) {
    for (const Sample& s : {samples()[0], samples()[3]}) {
        SCOPED_TRACE(s.name);
        std::shared_ptr<Geom> g = s.make();
        qnbase::Prop prop;
        const SerialByteVector bytes = bytesOf([&](OSerialStream& os) { g->serialize(os, prop); });
        // The loop stops one byte short of the full record, which would read, and starts with the
        // empty stream.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            const std::string key = keyOf([&] { readGeom(prefix); });
            if (key.empty()) ADD_FAILURE() << "binary prefix " << n << " read without failure";
        }
        const std::string text = textOf([&](OSerialStream& os) { g->serialize(os, prop); });
        // A text prefix that holds the last number whole reads; every shorter one fails.
        const std::size_t lastDigit = text.find_last_of("0123456789");
        // A prefix of length n ends before index n, so even the longest one here lacks the last
        // digit. This relies on the last number having one digit: 0 attributes in 3-D, the count 1
        // in 2-D. A longer number cut short would still read.
        for (std::size_t n = 0; n <= lastDigit; ++n) {
            const std::string key = keyOf([&] { readGeom(text.substr(0, n)); });
            if (key.empty()) ADD_FAILURE() << "text prefix " << n << " read without failure";
        }
    }
}

} // namespace
