// Tests of the geometry manager's native record, its reader and the dump of its graph.
#include "geommanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assoctest.h"
#include "geomassoc.h"
#include "geomattrib.h"
#include "managerfixtures.h"
#include "selectionserializable.h"
#include "serialstream.h"

namespace {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
using assoctest::expectKey;

// Indexed by dimension. The identity histories below use these counts on both sides, and every
// record laid by hand carries them, so an object's counts and its history agree.
const std::vector<int> kCounts = {2, 1};  // two vertices and an edge

// Makes one entry per parent, numbered from 0 in the order of the object's parent list. The number
// passed here has to equal the length of that list, because the reader refuses an object whose
// history has another number of entries.
std::shared_ptr<AssocHistory> identityHistory(int parents) {
    std::vector<AssocHistory::Entry> entries;
    for (int i = 0; i < parents; ++i) entries.emplace_back(i, qngeom::GeomAssoc::createGenIdentity(kCounts, kCounts));
    return std::make_shared<AssocHistory>(entries);
}

// Builds one-number IDs: ids({1, 2}) is the list of the two IDs [1] and [2], not the single ID [1
// 2]. IDs of several numbers are spelled out as an IDList instead.
IDList ids(std::initializer_list<int> firsts) {
    IDList out;
    for (int x : firsts) out.push_back(ID{x});
    return out;
}

// The 2-D record of one edge between two vertices.
std::shared_ptr<AssocAdjInfo> oneEdge() {
    // One column per edge, with its two end vertices in the rows, so edge 0 runs from vertex 0 to
    // vertex 1. The hand-laid adjacency block describes the same edge.
    Array<int, 2> edges(2, 1);
    edges(0, 0) = 0;
    edges(1, 0) = 1;
    return std::make_shared<AssocAdjInfo>(2, edges);
}

// Takes the manager by const reference and writes only the manager's own record, so two calls can
// be compared to show that an operation in between left the recorded state alone.
std::string textRecord(const GeomManager& m) {
    std::ostringstream out;
    OSerialTextStream os(out);
    qnbase::Prop prop;
    m.serializeRaw(os, prop);
    return out.str();
}

// The vector is declared before the stream that writes into it and therefore outlives it. The
// bytes returned are the ones written by the time serializeRaw ends, and the truncation test cuts
// them at each length.
SerialByteVector binaryRecord(const GeomManager& m) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    m.serializeRaw(os, prop);
    return bytes;
}

// The history block's ints and the adjacency block as the text stream writes them.
std::string textInts(const AssocHistory::IntVector& v) {
    // Each number is followed by a space, the last one too: {2, 1} becomes "2 1 ". An empty vector
    // gives an empty string, which leaves the blank line seen under the history heading of a root.
    std::string s;
    for (int x : v) s += std::to_string(x) + " ";
    return s;
}

// A root [1], a child [2] of it with a history, keep flags 3 and adjacency information, and a
// removed root [3].
void threeObjects(GeomManager& m) {
    // A root has neither history nor parents. Its count starts at 1 and rises to 2 when [2] is
    // added with it as parent, which is the reference count the expected record shows for it.
    m.addAssocObject(ID{1}, nullptr, {}, 0, kCounts);
    m.addAssocObject(ID{2}, identityHistory(1), ids({1}), 3, kCounts);
    m.setAdjInfo(ID{2}, oneEdge());
    m.addAssocObject(ID{3}, nullptr, {}, 0, kCounts);
    // Taking away the single reference of [3] leaves a deleted entry behind in the graph. The
    // writer has to skip it and also leave it out of the object count, which stays at 2.
    m.removeAssoc(ID{3});
}

TEST(GeomManagerRecord, WritesTheTextRecordOfTheTable) {
    // A manager without objects still writes its version, a zero count and a blank line.
    // expectEmpty compares against this same text.
    EXPECT_EQ(textRecord(GeomManager()), "5 # Version\n0 # Number of assoc objects\n\n");

    GeomManager m;
    threeObjects(m);
    AssocHistory::IntVector block;
    // The expected block comes from the history itself, in its layout 2, so this test pins the
    // place and the length of the block in the record and not the meaning of its numbers.
    m.getAssocObject(ID{2}).history->getSerialization(2, block);
    std::ostringstream adj;
    {
        // The inner scope ends the stream before adj.str() is read for the expected text.
        OSerialTextStream os(adj);
        m.getAdjInfo(ID{2})->serialize(os);
    }
    // [1] lies in slot 982 of the 2048, [2] in slot 1934; [3] is removed and not written.
    const std::string expected = "5 # Version\n"
                                 "2 # Number of assoc objects\n"
                                 "\n"
                                 "# Assoc object 1\n"
                                 "1 # Assoc ID length\n"
                                 "1 # Assoc ID\n"
                                 "2 # Reference count\n"
                                 "0 # Number of parents\n"
                                 "# Parents\n"
                                 "2 # Number of entity counts\n"
                                 "2 1 # Entity counts\n"
                                 "0 # Assoc history length\n"
                                 "# Assoc history\n"
                                 "\n"
                                 "0 # Keep info\n"
                                 "0 # Has adjacency info\n"
                                 "\n"
                                 "# Assoc object 2\n"
                                 "1 # Assoc ID length\n"
                                 "2 # Assoc ID\n"
                                 "1 # Reference count\n"
                                 "1 # Number of parents\n"
                                 "# Parents\n"
                                 "1 # Parent ID length\n"
                                 "1 # Parent ID\n"
                                 "2 # Number of entity counts\n"
                                 "2 1 # Entity counts\n" +
                                 std::to_string(block.size()) +
                                 " # Assoc history length\n"
                                 "# Assoc history\n" +
                                 textInts(block) +
                                 "\n"
                                 "3 # Keep info\n"
                                 "1 # Has adjacency info\n" +
                                 adj.str() + "\n";
    EXPECT_EQ(block.front(), 2);  // the history block carries its own version
    EXPECT_EQ(textRecord(m), expected);
}

// A record laid out by hand, value by value, as the stream version lays it.
struct LaidObject {
    // The defaults describe a plain root: one reference, no parents, no history, no keep flags and
    // no adjacency information. Nothing is checked for consistency, so a test can lay records that
    // the reader has to refuse.
    LaidObject(ID i, int r = 1, IDList p = {}, AssocHistory::IntVector b = {}, int k = 0, bool a = false)
        : id(std::move(i)), refCount(r), parents(std::move(p)), block(std::move(b)), keepInfo(k), adjInfo(a) {}
    ID id;
    int refCount;
    IDList parents;
    std::vector<int> counts = kCounts;
    // Written with its length in front. An empty block becomes the single number 0, which the
    // reader turns into a null history.
    AssocHistory::IntVector block;
    int keepInfo;
    bool adjInfo;
};

// Lays the same edge as oneEdge, number by number, so a change of the layout in the library shows
// up here even if its writer and reader change together.
void laidAdjInfo(OSerialStream& os, int version) {
    os << qnvec::Vector<int>{2, 1, 0};
    // This number exists from version 5 on. Writing it for an older version would shift all the
    // numbers behind it by one place.
    if (version >= 5) os << 0;  // finite voids
    for (int x : {2, 1, 0, 0}) os << x;  // up/down: rows, columns, elements
    // Two rows, one column, then the elements 0 and 1, which come back as getEdgVtx()(0, 0) and
    // getEdgVtx()(1, 0).
    for (int x : {2, 1, 0, 1}) os << x;  // edge vertices
    os << 0;  // no face sets
    for (int x : {2, 0, 0, 1, -1}) os << x;  // part runs
}

// Works as an independent writer for all stream versions: version 1 adds the keep flags and
// version 2 the adjacency flag with its block. The version is not checked, so numbers outside 0 to
// 5 can be laid too, for the tests of refusal.
SerialByteVector laidRecord(int version, const std::vector<LaidObject>& objects) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    // Numbers take four bytes here: the version lies in bytes 0 to 3, the object count in bytes 4
    // to 7 and the length of the first ID in bytes 8 to 11. The tests that damage a record by byte
    // index depend on these places.
    os << version << static_cast<int>(objects.size());
    for (const LaidObject& o : objects) {
        os << static_cast<int>(o.id.size());
        for (int x : o.id) os << x;
        os << o.refCount << static_cast<int>(o.parents.size());
        for (const ID& p : o.parents) {
            os << static_cast<int>(p.size());
            for (int x : p) os << x;
        }
        os << static_cast<int>(o.counts.size());
        for (int x : o.counts) os << x;
        os << static_cast<int>(o.block.size());
        for (int x : o.block) os << x;
        // An object laid with keep flags or adjacency information loses them silently in a version
        // that has no room for them. That lets rootAndChild give the same child to every version.
        if (version > 0) os << o.keepInfo;
        if (version > 1) {
            os << o.adjInfo;
            if (o.adjInfo) laidAdjInfo(os, version);
        }
    }
    return bytes;
}

// The history block of one identity entry in the layout a stream version reads.
AssocHistory::IntVector laidHistory(int version) {
    AssocHistory::IntVector block;
    // Stream versions 0 to 2 carry history layout 0, version 3 carries layout 1, and later ones
    // carry layout 2. The block has one entry, so it fits an object with exactly one parent.
    identityHistory(1)->getSerialization(version <= 2 ? 0 : version == 3 ? 1 : 2, block);
    return block;
}

// A root [1] and its child [2], keep flags 0 and 3, adjacency information on the child.
std::vector<LaidObject> rootAndChild(int version) {
    // The root's count of 2 covers its own reference and the one held by the child. It has to be
    // laid by hand because the reader takes counts from the record and does not add them up from
    // the parent lists.
    LaidObject root{ID{1}, 2};
    LaidObject child{ID{2}, 1, ids({1}), laidHistory(version), 3, true};
    return {root, child};
}

// Reads with the binary stream straight from memory. Exceptions pass through to the caller, and
// the tests of damaged records catch them there.
void read(GeomManager& m, const SerialByteVector& bytes) {
    ISerialBinaryMemoryStream is(bytes);
    m.deserializeRaw(is);
}

TEST(GeomManagerRecord, ReadsEveryVersionOfTheTable) {
    for (int version = 0; version <= 5; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        GeomManager m;
        read(m, laidRecord(version, rootAndChild(version)));
        ASSERT_EQ(m.getNAssocObjects(), 2);
        const AssocObject& root = m.getAssocObject(ID{1});
        const AssocObject& child = m.getAssocObject(ID{2});
        EXPECT_EQ(root.refCount, 2);
        EXPECT_EQ(child.refCount, 1);
        EXPECT_TRUE(root.parents.empty());
        EXPECT_EQ(root.history, nullptr);
        EXPECT_EQ(child.parents, ids({1}));
        ASSERT_TRUE(child.history);
        EXPECT_EQ(child.history->getNParents(), 1);
        EXPECT_EQ(child.entityCounts, kCounts);
        // Version 0 has no keep flags: every object gets 1.
        EXPECT_EQ(root.keepInfo, version == 0 ? 1 : 0);
        EXPECT_EQ(child.keepInfo, version == 0 ? 1 : 3);
        // Adjacency information from version 2 on.
        EXPECT_EQ(root.adjInfo, nullptr);
        // The child is laid with adjacency information in every round, but laidRecord drops it for
        // versions 0 and 1, so a null pointer is the right result there.
        ASSERT_EQ(child.adjInfo != nullptr, version >= 2);
        if (child.adjInfo) {
            EXPECT_EQ(child.adjInfo->getNEnt(), (qnvec::Vector<int>{2, 1, 0}));
            EXPECT_EQ(child.adjInfo->getEdgVtx()(1, 0), 1);
        }
        // The traversal fields stamp and work are not part of the record. An object that was read
        // starts with 0 and -1 in them.
        EXPECT_EQ(root.stamp, 0);
        EXPECT_EQ(child.work, -1);
    }
}

TEST(GeomManagerRecord, KeepsTheFirstObjectOfAnID) {
    // A repeated ID in the record keeps its first object; an ID the manager holds live keeps
    // the manager's; a record of no objects reads nothing.
    GeomManager m;
    // The keep flags 5 and the entity count 9 differ from everything laidRecord writes for [7], so
    // the checks can tell which of the two objects survived.
    m.addAssocObject(ID{7}, nullptr, {}, 5, {9});
    LaidObject first{ID{1}, 2};
    LaidObject again{ID{1}, 4};
    LaidObject held{ID{7}, 3};
    // Three objects are laid but one is new: [1] keeps count 2, neither 4 nor the sum 6, and [7]
    // keeps 1 instead of the record's 3. Live objects alone do not stop a manager from reading; a
    // version created beforehand does, as a later test shows.
    read(m, laidRecord(5, {first, again, held}));
    EXPECT_EQ(m.getNAssocObjects(), 2);
    EXPECT_EQ(m.getAssocObject(ID{1}).refCount, 2);
    EXPECT_EQ(m.getAssocObject(ID{7}).refCount, 1);
    EXPECT_EQ(m.getNEntities(ID{7}), std::vector<int>{9});

    GeomManager none;
    read(none, laidRecord(5, {}));
    EXPECT_EQ(none.getNAssocObjects(), 0);
}

// The scenario of a root, two branches from it and a rebuild of one branch from the other,
// with adjacency information and keep flags, written at version 2 of the manager.
std::shared_ptr<GeomManager> branches() {
    // The IDs of two numbers and the object with two parents exercise the inner loops of the
    // record. Adding both branches raises the count of [1] to 3, and the rebuild [2 2] raises the
    // counts of both branches to 2.
    auto m = std::make_shared<GeomManager>();
    m->createNewVersion(1);
    m->addAssocObject(ID{1}, nullptr, {}, 0, kCounts);
    m->addAssocObject(ID{2, 1}, identityHistory(1), ids({1}), 1, kCounts);
    m->addAssocObject(ID{3, 1}, identityHistory(1), ids({1}), 2, kCounts);
    m->addAssocObject(ID{2, 2}, identityHistory(2), IDList{ID{2, 1}, ID{3, 1}}, 0, kCounts);
    m->setAdjInfo(ID{2, 2}, oneEdge());
    m->createNewVersion(2);
    m->addReference(ID{2, 2}, 2);
    return m;
}

TEST(GeomManagerRecord, RoundTripsThroughNativeFiles) {
    const std::shared_ptr<GeomManager> source = branches();
    // A second object of another class shares the file with the manager, to show that both come
    // back whole and in the order they were passed.
    const auto selection = std::make_shared<SelectionSerializable>("faces", "geom1", 2, std::vector<int>{4, 1});
    for (const char* ext : {".kvntxt", ".kvnbin"}) {
        SCOPED_TRACE(ext);
        const qnbase::SerializablePtrVector back = assoctest::nativeRoundTrip({source, selection}, ext);
        ASSERT_EQ(back.size(), 2u);
        auto m = std::dynamic_pointer_cast<GeomManager>(back[0]);
        ASSERT_TRUE(m);
        // Equal checksums compare the managers as a whole. The loop below then compares field by
        // field, so that a failure says which object and which field differ.
        EXPECT_EQ(m->calculateCheckSum(), source->calculateCheckSum());
        EXPECT_EQ(m->getNAssocObjects(), 4);
        for (const ID& id : {ID{1}, ID{2, 1}, ID{3, 1}, ID{2, 2}}) {
            const AssocObject& a = source->getAssocObject(id);
            const AssocObject& b = m->getAssocObject(id);
            EXPECT_EQ(b.refCount, a.refCount);
            EXPECT_EQ(b.parents, a.parents);
            EXPECT_EQ(b.keepInfo, a.keepInfo);
            EXPECT_EQ(b.entityCounts, a.entityCounts);
            // The value -1 keeps a null history apart from one that exists but has no entries,
            // which would give 0.
            EXPECT_EQ(b.history ? b.history->getNParents() : -1, a.history ? a.history->getNParents() : -1);
            EXPECT_EQ(b.adjInfo != nullptr, a.adjInfo != nullptr);
        }
        // The version history starts again at version 0.
        EXPECT_NO_THROW(m->setVersion(0));
        // The source had created version 1, yet the manager read back refuses it, because the
        // record holds the objects and not the versions.
        expectKey("Tavrel_assertion_failure", "geommanager", [&] { m->setVersion(1); });
        auto s = std::dynamic_pointer_cast<SelectionSerializable>(back[1]);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getEntities(), (std::vector<int>{4, 1}));
    }
}

// The manager read nothing: no object and an empty record.
void expectEmpty(const GeomManager& m) {
    // The object count alone could miss something left behind, so the whole record is compared
    // with that of a new manager as well.
    EXPECT_EQ(m.getNAssocObjects(), 0);
    EXPECT_EQ(textRecord(m), textRecord(GeomManager()));
}

// The position after the last character of a text record that is not part of a comment.
std::size_t lastValueEnd(const std::string& text) {
    // Walks line by line and remembers the end of the last value found. For "2 1 # Entity counts"
    // the '#' is at offset 4, the last character before it that is not a space is the 1 at offset
    // 2, and end becomes 3.
    std::size_t end = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t stop = text.find('\n', begin);
        // The last line may lack a newline. Its end is then the end of the text, and the loop
        // stops after it.
        if (stop == std::string::npos) stop = text.size();
        const std::size_t comment = std::min(text.find('#', begin), stop);
        const std::size_t value = text.find_last_not_of(' ', comment == 0 ? std::string::npos : comment - 1);
        // A line that is blank or starts with '#' has its comment position equal to begin and is
        // passed over. On a line with nothing but spaces before the comment, the backward search
        // runs into the line before, which value >= begin rejects.
        if (comment > begin && value != std::string::npos && value >= begin) end = value + 1;
        begin = stop + 1;
    }
    return end;
}

TEST(GeomManagerRecord, TruncatedRecordsLeaveTheManagerEmpty) {
    const std::shared_ptr<GeomManager> source = branches();
    const SerialByteVector bytes = binaryRecord(*source);
    // Covers every strict prefix, from no bytes at all to all but the last one. Cuts in the middle
    // of a number have to end in the same error as cuts between two numbers.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE("binary prefix " + std::to_string(n));
        const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        GeomManager m;
        try {
            read(m, prefix);
            // ADD_FAILURE records the failure and goes on, so the check for an empty manager below
            // runs in this case too.
            ADD_FAILURE() << "read";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("End_of_file_reached")) << e.toString();
        }
        // Objects that were complete before the cut must not stay behind: a read either takes in
        // the whole record or adds nothing.
        expectEmpty(m);
    }
    // In text, every prefix that ends between two tokens before the last value does.
    const std::string text = textRecord(*source);
    // Beyond this position just comments and white space are left, and a record cut there still
    // holds all its values, so the loop stops before it.
    const std::size_t end = lastValueEnd(text);
    for (std::size_t n = 0; n < end; ++n) {
        // A cut inside a number would leave a shorter but valid number, such as 1 out of 12, which
        // need not fail at that place. Cutting where a space or newline stands keeps the tokens in
        // front of it whole.
        if (text[n] != ' ' && text[n] != '\n') continue;
        SCOPED_TRACE("text prefix " + std::to_string(n));
        std::istringstream in(text.substr(0, n));
        ISerialTextStream is(in);
        GeomManager m;
        try {
            m.deserializeRaw(is);
            ADD_FAILURE() << "read";
        } catch (const qnbase::Exception& e) {
            // The text stream reports missing input under another key than the binary stream does.
            EXPECT_TRUE(e.is("Error_reading_file")) << e.toString();
        }
        expectEmpty(m);
    }
}

TEST(GeomManagerRecord, RefusesRecordsThatBreakTheGraph) {
    // A history with one entry, used below both where it fits the number of parents and where it
    // does not.
    const AssocHistory::IntVector one = laidHistory(5);
    LaidObject root{ID{1}};
    struct Case {
        const char* what;
        SerialByteVector bytes;
        const char* key;
        const char* named;  // in the detail, when the record is refused as a whole
    };
    // The count 1 becomes the bytes ff 00 00 ff, which has the top bit set and reads as -16776961.
    // The other bytes of the record stay valid, so the count alone causes the refusal.
    SerialByteVector negative = laidRecord(5, {root});
    negative[4] = 0xff;  // the object count becomes a negative number
    negative[7] = 0xff;
    SerialByteVector huge = laidRecord(5, {root});
    // With the low byte first the count becomes 0x7f000001, about 2.1 billion. It is positive and
    // passes as a count, so the reading ends by running out of bytes after the one object that is
    // there.
    huge[7] = 0x7f;
    SerialByteVector negativeId = laidRecord(5, {root});
    // The same kind of change on the length of the first ID, whose four bytes start at 8, right
    // behind the object count.
    negativeId[8] = 0xfe;
    negativeId[11] = 0xff;
    // The records with a name in the last column can be read to their end but break a rule of the
    // graph: a count of at least 1, as many history entries as parents, a history exactly where
    // there are parents, and no cycle. The error names the object concerned. The others fail on
    // their numbers or their version, before any such object could be named.
    const Case cases[] = {
        {"reference count 0", laidRecord(5, {root, LaidObject{ID{4}, 0}}), "Internal_geometry_error", "[4]"},
        {"two parents, one history entry",
         laidRecord(5, {root, LaidObject{ID{2}, 1, IDList{ID{1}, ID{1}}, one}}), "Internal_geometry_error",
         "[2]"},
        {"a parent without a history", laidRecord(5, {root, LaidObject{ID{2}, 1, ids({1})}}),
         "Internal_geometry_error", "[2]"},
        {"a history without parents", laidRecord(5, {root, LaidObject{ID{2}, 1, {}, one}}),
         "Internal_geometry_error", "[2]"},
        {"a cycle of two",
         laidRecord(5, {root, LaidObject{ID{2}, 1, ids({3}), one}, LaidObject{ID{3}, 1, ids({2}), one}}),
         "Internal_geometry_error", "[2]"},
        {"a parent of itself", laidRecord(5, {LaidObject{ID{5}, 1, ids({5}), one}}), "Internal_geometry_error",
         "[5]"},
        {"a negative object count", negative, "Error_reading_file", nullptr},
        {"more objects than bytes", huge, "End_of_file_reached", nullptr},
        {"a negative ID length", negativeId, "Error_reading_file", nullptr},
        {"version 6", laidRecord(6, {root}), "Incompatible_native_file_version", nullptr},
        {"version -1", laidRecord(-1, {root}), "Incompatible_native_file_version", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeomManager m;
        expectKey(c.key, "geommanager", [&] { read(m, c.bytes); });
        // Reading once more into the same manager gets at the text of the exception and shows that
        // the first refusal left the manager able to read. Should the second read succeed,
        // expectEmpty reports the object it left.
        if (c.named) {
            try {
                read(m, c.bytes);
            } catch (const qnbase::Exception& e) {
                EXPECT_NE(e.toString().find(c.named), std::string::npos) << e.toString();
            }
        }
        expectEmpty(m);
    }
    // The parents a record does not hold are taken as written.
    GeomManager m;
    // Parent [9] is neither in the record nor in the manager, and the object is still taken in. A
    // missing parent is reported when the graph is printed, not when it is read.
    read(m, laidRecord(5, {LaidObject{ID{2}, 1, ids({9}), one}}));
    EXPECT_EQ(m.getNAssocObjects(), 1);
}

TEST(GeomManagerRecord, ReadsOnlyIntoAFreshManager) {
    const SerialByteVector bytes = laidRecord(5, {LaidObject{ID{1}}});
    GeomManager versioned;
    // One created version is enough for the refusal, even though the manager holds no objects yet.
    versioned.createNewVersion(1);
    expectKey("Tavrel_assertion_failure", "geommanager", [&] { read(versioned, bytes); });
    EXPECT_EQ(versioned.getNAssocObjects(), 0);
}

// Everything written to the standard error stream while it lives.
class CaptureErrors {
public:
    // Swaps the buffer of std::cerr for that of out_ and keeps the old one. Because out_ is
    // declared before old_, it is already constructed when its buffer is handed over.
    CaptureErrors() : old_(std::cerr.rdbuf(out_.rdbuf())) {}
    // The body of the destructor runs before the members are destroyed, so std::cerr gets its own
    // buffer back while out_ still exists. Without this it would be left pointing to a dead
    // buffer.
    ~CaptureErrors() { std::cerr.rdbuf(old_); }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
    std::streambuf* old_;
};

// A root [1], its child [2], and [3] made from both; a removed [4].
void diamond(GeomManager& m) {
    // The counts come out as 3 for [1], which has its own reference and two children, 2 for [2]
    // and 1 for [3]. The removed [4] shows up in the printed graph only as the number of deleted
    // entries.
    m.addAssocObject(ID{1}, nullptr, {}, 0, kCounts);
    m.addAssocObject(ID{2}, identityHistory(1), ids({1}), 0, kCounts);
    m.addAssocObject(ID{3}, identityHistory(2), ids({1, 2}), 0, kCounts);
    m.addAssocObject(ID{4}, nullptr, {}, 0, kCounts);
    m.removeAssoc(ID{4});
}

const char kNodes[] = "=============== Associativity graph nodes ===================\n";
const char kEdges[] = "=============== Associativity graph edges ===================\n";
const char kEnd[] = "=============================================================\n";

TEST(GeomManagerRecord, PrintsTheGraph) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        // Each one alters a new diamond before it is printed.
        void (*change)(GeomManager&);
        std::string expected;
        // Set where printAssocGraph throws. The expected text still has to be complete, since the
        // exception comes after the whole graph is written.
        bool fails;
    };
    // Edge lines use the node numbers: "2: 0 1" says that [3] has the parents [1] and [2]. Pushing
    // a parent straight into the list goes around the manager, so the list has two entries against
    // one in the history, and the count of [1] stays 3. In the last case [1] gets [3] as a parent,
    // which closes two loops, one directly and one through [2]. Both are reported, and neither
    // makes the call fail.
    const Case cases[] = {
        {"three nodes", [](GeomManager&) {},
         std::string(kNodes) +
             "0: [1] count = 3\n"
             "1: [2] count = 2 (2x2 2x2)\n"
             "2: [3] count = 1 (2x2 2x2) (2x2 2x2)\n"
             "Number of deleted entries = 1\n" +
             kEdges +
             "0: \n"
             "1: 0 \n"
             "2: 0 1 \n" +
             kEnd,
         false},
        {"more parents than history entries", [](GeomManager& m) { m.getAssocObject(ID{2}).parents.push_back(ID{1}); },
         std::string(kNodes) +
             "0: [1] count = 3\n"
             "1: [2] count = 2 (2x2 2x2) Error: Number of parents = 2\n"
             "2: [3] count = 1 (2x2 2x2) (2x2 2x2)\n"
             "Number of deleted entries = 1\n" +
             kEdges +
             "0: \n"
             "1: 0 0 \n"
             "2: 0 1 \n" +
             kEnd,
         false},
        {"a missing parent", [](GeomManager& m) { m.getAssocObject(ID{3}).parents[1] = ID{9}; },
         std::string(kNodes) +
             "0: [1] count = 3\n"
             "1: [2] count = 2 (2x2 2x2)\n"
             "2: [3] count = 1 (2x2 2x2) (2x2 2x2)\n"
             "Number of deleted entries = 1\n" +
             kEdges +
             "0: \n"
             "1: 0 \n"
             "2: 0 (Missing parent [9]) \n" +
             kEnd,
         true},
        {"a cycle", [](GeomManager& m) { m.addParent(ID{1}, ID{3}, qngeom::GeomAssoc::createGenIdentity(kCounts, kCounts)); },
         std::string(kNodes) +
             "0: [1] count = 3 (2x2 2x2)\n"
             "1: [2] count = 2 (2x2 2x2)\n"
             "2: [3] count = 1 (2x2 2x2) (2x2 2x2)\n"
             "Number of deleted entries = 1\n" +
             kEdges +
             "0: 2 \n"
             "1: 0 \n"
             "2: 0 1 \n" +
             kEnd +
             "Cycle detected: [[1] [3]] [1]\n"
             "Cycle detected: [[1] [3] [2]] [1]\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeomManager m;
        diamond(m);
        c.change(m);
        // Arbitrary values other than 0, set after the change, so that a reset or an increment by
        // the printing would be noticed.
        for (int x : {1, 2, 3}) m.getAssocObject(ID{x}).stamp = 7;
        GeomManagerTestAccess::graph(m).stamp = 9;
        // The record holds counts, parents and histories but not the traversal fields, so those
        // are checked separately below.
        const std::string before = textRecord(m);
        CaptureErrors errors;
        if (c.fails)
            expectKey("Tavrel_assertion_failure", "geommanager", [&] { m.printAssocGraph(); });
        else
            m.printAssocGraph();
        EXPECT_EQ(errors.text(), c.expected);
        // The search leaves work 1 on every node it entered; no stamp and not the traversal counter change.
        for (int x : {1, 2, 3}) {
            EXPECT_EQ(m.getAssocObject(ID{x}).work, 1) << x;
            EXPECT_EQ(m.getAssocObject(ID{x}).stamp, 7) << x;
        }
        EXPECT_EQ(GeomManagerTestAccess::graph(m).stamp, 9u);
        EXPECT_EQ(textRecord(m), before);
    }
}

}  // namespace
