// Tests of ElemTree: building, sharing and cloning, conversions, errors and the XML form.
#include "elemtree.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catchexception.h"
#include "exception.h"
#include "xmlparser.h"
#include "xmlpeer.h"

namespace {

// Reading requires this header, so the hand-written documents below start with it. Its final
// newline matters for the length arithmetic in the truncation test.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string xml(const ElemTree& t, bool header = false) {
    std::ostringstream os;
    t.serialize(os, header);
    return os.str();
}

// Runs f, which must throw, and checks both the message key and the file it is attributed to.
// Errors passed on from another module, such as number parsing, name a different file and cannot
// be checked with this helper.
template <class F>
void expectKey(F f, const std::string& key) {
    SCOPED_TRACE(key);
    const qnbase::Exception e = expectException(f);
    EXPECT_EQ(e.getMessage(0), key);
    EXPECT_EQ(e.getFile(0), "elemtree");
}

TEST(ElemTree, IndexingBuildsRecordsAndLists) {
    ElemTree t;
    // Indexing an empty tree by name turns it into a record and creates the field, so both levels
    // come into being here. The number is stored as text, which is why the node is a string
    // afterwards.
    t["a"]["b"] = 5;
    EXPECT_TRUE(t.isRecord());
    EXPECT_TRUE(t["a"].isRecord());
    EXPECT_TRUE(t["a"]["b"].isString());
    EXPECT_EQ(t["a"]["b"].castToInt(), 5);
    EXPECT_EQ(t["a"]["b"].castToString(), "5");

    ElemTree l;
    // Index 3 on an empty tree makes a list of 4 elements; the gaps 0 to 2 are filled with empty
    // trees, which are written as empty records.
    l[3] = std::string("x");
    EXPECT_TRUE(l.isList());
    EXPECT_EQ(l.size(), 4);
    EXPECT_TRUE(l[0].isEmpty());
    EXPECT_EQ(xml(l), "<arr>\n<rec>\n</rec>\n<rec>\n</rec>\n<rec>\n</rec>\n<str>x</str>\n</arr>\n");
    l[1] = 2;
    EXPECT_EQ(l.size(), 4);
}

TEST(ElemTree, NumbersAsText) {
    ElemTree t;
    t = 0.1;
    // Seventeen significant digits are enough to get exactly the same double back, at the price of
    // a longer text for 0.1.
    EXPECT_EQ(t.castToString(), "0.10000000000000001");
    EXPECT_EQ(t.castToDouble(), 0.1);
    const std::vector<std::pair<double, std::string>> specials = {
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"}};
    for (const auto& [value, text] : specials) {
        SCOPED_TRACE(text);
        t = value;
        EXPECT_EQ(t.castToString(), text);
        const double back = t.castToDouble();
        // NaN is not equal to itself, so it needs its own test instead of ==.
        EXPECT_TRUE(std::isnan(value) ? std::isnan(back) : back == value);
    }
    t = -12;
    EXPECT_EQ(t.castToString(), "-12");
    t = std::string("twelve");
    try {
        t.castToInt();
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Cannot_convert_to_int");
        // The conversion error comes from the string helper, not from ElemTree, so expectKey would
        // fail on the file name.
        EXPECT_EQ(e.getFile(0), "stringutil");
    }
}

TEST(ElemTree, CopiesShareClonesDoNot) {
    ElemTree a;
    a["x"] = 1;
    // The copy refers to the same node, so fields added or changed through either object are seen
    // through both.
    ElemTree shared = a;
    shared["y"] = 2;
    EXPECT_EQ(a["y"].castToInt(), 2);
    a["x"] = 3;
    EXPECT_EQ(shared["x"].castToInt(), 3);

    ElemTree cloned = a.clone();
    cloned["z"] = 4;
    cloned["x"] = 5;
    EXPECT_EQ(xml(a), xml(shared));
    EXPECT_EQ(a["x"].castToInt(), 3);
    EXPECT_EQ(xml(cloned), "<rec>\n<str>x</str>\n<str>5</str>\n<str>y</str>\n<str>2</str>\n<str>z</str>\n"
                           "<str>4</str>\n</rec>\n");

    // Assigning a value to a tree gives it a new node instead of changing the shared one, so the
    // other owner keeps its record.
    shared = std::string("s");
    EXPECT_TRUE(a.isRecord());
    EXPECT_TRUE(ElemTree().clone().isEmpty());

    // Copies of an empty tree share nothing.
    ElemTree empty;
    ElemTree emptyCopy = empty;
    emptyCopy["k"] = 1;
    EXPECT_FALSE(empty.isRecord());

    ElemTree list;
    list[1] = 1;
    ElemTree listClone = list.clone();
    listClone[0] = 7;
    // The clone has its own elements: filling element 0 there leaves the one in the original
    // empty.
    EXPECT_TRUE(list[0].isEmpty());
    EXPECT_EQ(listClone.size(), 2);
}

TEST(ElemTree, ToList) {
    ElemTree s;
    s = std::string("v");
    // This second owner shows that toList gives s a new list node around the string and leaves the
    // shared string node as it was.
    ElemTree keep = s;
    s.toList();
    ASSERT_TRUE(s.isList());
    EXPECT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].castToString(), "v");
    EXPECT_TRUE(keep.isString());

    ElemTree l;
    l[1] = 1;
    // A list is left alone and not wrapped again, which would have given size 1.
    l.toList();
    EXPECT_EQ(l.size(), 2);

    ElemTree e;
    e.toList();
    EXPECT_EQ(e.size(), 1);
    // An empty tree becomes a list holding one empty tree, not a list without elements.
    EXPECT_TRUE(e[0].isEmpty());
    EXPECT_FALSE(e[0].isRecord());
}

TEST(ElemTree, KindsAndEmptiness) {
    ElemTree empty, rec, list, str;
    rec["a"] = 1;
    // Merely indexing creates the element. The list then has size 1 and is not empty, although its
    // only element is.
    list[0];
    str = std::string();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(str.isEmpty());
    EXPECT_FALSE(rec.isEmpty());
    EXPECT_FALSE(list.isEmpty());
    ElemTree noFields;
    // Indexing always adds a field, so a record without fields, like a list without elements, is
    // obtained by reading XML.
    noFields.deserializeXML(kHead + "<rec></rec>");
    ElemTree noElements;
    noElements.deserializeXML(kHead + "<arr/>");
    EXPECT_TRUE(noFields.isRecord() && noFields.isEmpty());
    EXPECT_TRUE(noElements.isList() && noElements.isEmpty());
    EXPECT_FALSE(empty.isRecord() || empty.isList() || empty.isString());
}

TEST(ElemTree, Errors) {
    ElemTree empty, rec, list, str;
    rec["f"] = 1;
    list[0] = 1;
    str = std::string("s");
    const std::string byName = "Only_record_fields_may_be_referenced_by_name";
    const std::string byIndex = "Only_list_elements_may_be_referenced_by_index";
    expectKey([&] { list["f"]; }, byName);
    expectKey([&] { str["f"]; }, byName);
    // Asking an untyped tree for its fields is an error. Unlike indexing by name, it does not turn
    // the tree into a record.
    expectKey([&] { empty.fieldBegin(); }, byName);
    expectKey([&] { list.fieldEnd(); }, byName);
    expectKey([&] { rec[0]; }, byIndex);
    expectKey([&] { str[0]; }, byIndex);
    expectKey([&] { list[-1]; }, "Negative_list_element_index");
    // The string tree is left out: its text can be converted to a string, and a failed number
    // conversion is reported by a different file.
    for (ElemTree* t : {&empty, &rec, &list}) {
        expectKey([&] { t->castToInt(); }, "Cannot_convert_to_int");
        expectKey([&] { t->castToDouble(); }, "Cannot_convert_to_double");
        expectKey([&] { t->castToString(); }, "Cannot_convert_to_string");
    }
    for (ElemTree* t : {&empty, &rec, &str}) expectKey([&] { t->size(); }, "Size_is_only_defined_for_list_nodes");
}

TEST(ElemTree, FieldIteratorVisitsNamesInByteOrder) {
    ElemTree t;
    for (const char* name : {"b", "a", "\xC3\xA9", "B"}) t[name] = 1;
    std::vector<std::string> names;
    for (ElemTreeFieldIterator it = t.fieldBegin(); it != t.fieldEnd(); ++it) names.push_back(*it);
    // Names are ordered as unsigned bytes: B is 0x42, a is 0x61, b is 0x62, and the non-ASCII name
    // starts with 0xC3 and so comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b", "\xC3\xA9"}));
    ElemTreeFieldIterator it = t.fieldBegin();
    // The postfix form returns the old position, so former stays on B while it moves on to a.
    ElemTreeFieldIterator former = it++;
    EXPECT_EQ(*former, "B");
    EXPECT_EQ(it->size(), 1u);
    EXPECT_EQ(*it, "a");
    EXPECT_TRUE(ElemTreeFieldIterator() == ElemTreeFieldIterator());
    // A default-constructed iterator equals another such iterator but not the end of a real
    // record, so it cannot serve as an end marker.
    EXPECT_TRUE(ElemTreeFieldIterator() != t.fieldEnd());
}

TEST(ElemTree, XmlFormRoundTrip) {
    ElemTree t;
    // The text has white space at both ends, because the reader drops it in front but keeps it
    // behind.
    t["b"] = std::string("  lead & <tag> 'q' \"d\"\ntrail  ");
    t["a"][0] = 1.5;
    // Index 2 leaves element 1 empty, and the empty string under k must come back as a string and
    // not as a record.
    t["a"][2]["k"] = std::string();
    t["a & <"] = std::string("x");
    // The bare index creates field e with an empty tree in it.
    t["e"];
    const std::string text = xml(t, true);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind(kHead, 0), 0u);
    EXPECT_LT(text.find("<str>a</str>"), text.find("<str>b</str>"));
    EXPECT_NE(text.find("<str>a &amp; &lt;</str>"), std::string::npos);
    EXPECT_NE(text.find("&lt;tag&gt;"), std::string::npos);

    ElemTree back;
    back.deserializeXML(text);
    EXPECT_EQ(back["b"].castToString(), "lead & <tag> 'q' \"d\"\ntrail  ");
    EXPECT_EQ(back["a & <"].castToString(), "x");
    EXPECT_EQ(back["a"].size(), 3);
    EXPECT_EQ(back["a"][0].castToDouble(), 1.5);
    EXPECT_TRUE(back["a"][1].isRecord());
    EXPECT_TRUE(back["a"][2]["k"].isString());
    EXPECT_TRUE(back["e"].isRecord());
    // Empty trees come back as empty records, which have the same XML form.
    ElemTree expected = t.clone();
    // The only expected difference from the original is the lost leading white space; the two
    // trailing blanks stay.
    expected["b"] = std::string("lead & <tag> 'q' \"d\"\ntrail  ");
    EXPECT_EQ(xml(back, true), xml(expected, true));
    ElemTree again;
    again.deserializeXML(xml(back, true));
    // One pass through the reader settles the tree: writing and reading it again changes nothing
    // more.
    EXPECT_EQ(xml(again), xml(back));
    EXPECT_EQ(xml(ElemTree()), "<rec>\n</rec>\n");
}

TEST(ElemTree, DeserializeErrors) {
    try {
        ElemTree t;
        t.deserializeXML(kHead + "<foo/>");
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "ElemTree_parse_error");
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), "Tag");
        EXPECT_EQ(e.getParamSecond(0, 0), "foo");
    }
    ElemTree t;
    t["old"] = 1;
    ElemTree keep = t;
    // Children of a record are read in pairs of name and value. Three of them leave the name b
    // without a value, which is an error.
    expectKey([&] { t.deserializeXML(kHead + "<rec><str>a</str><str>1</str><str>b</str></rec>"); },
              "ElemTree_parse_error");
    EXPECT_TRUE(t.isRecord());
    // Reading gives t a new node before the content is parsed, so the failure does not touch the
    // old record that keep still holds.
    EXPECT_EQ(keep["old"].castToInt(), 1);
    expectKey([&] { t.deserializeXML(kHead + "<arr><str>1</str><bad/></arr>"); }, "ElemTree_parse_error");
    // A failure part-way leaves the partly filled new node.
    EXPECT_TRUE(t.isList());
    // The element for the unknown tag was added before its content was parsed, so the list has 2
    // elements, the first of them complete.
    EXPECT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].castToInt(), 1);

    try {
        t.deserializeXML(kHead + "<rec>");
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "XML_parse_error");
        EXPECT_EQ(e.getFile(0), "xmlparser");
    }
}

TEST(ElemTree, RepeatedFieldNameOverwritesAndAttributesAreIgnored) {
    ElemTree t;
    // Only the position in the pair makes an element a name, so x serves as well as str. Field k
    // is thus given twice, and the value 2 replaces 1.
    t.deserializeXML(kHead + "<rec a='1'>\n<str>k</str><str>1</str>\n<x>k</x><str z=\"\">2</str>\n</rec>");
    EXPECT_EQ(t["k"].castToInt(), 2);
    int n = 0;
    for (auto it = t.fieldBegin(); it != t.fieldEnd(); ++it) ++n;
    EXPECT_EQ(n, 1);
}

TEST(ElemTree, EveryTruncatedDocumentFails) {
    ElemTree t;
    t["name"] = std::string("a & b");
    t["list"][1] = 2.5;
    const std::string doc = xml(t, true);
    // The document ends with a newline after the last >. Cutting at rootEnd removes just that
    // bracket, so each shorter prefix is incomplete, while the bare newline is not needed, as the
    // last part shows.
    const std::size_t rootEnd = doc.rfind('>');
    for (std::size_t n = 0; n < rootEnd; ++n) {
        SCOPED_TRACE(doc.substr(0, n));
        try {
            ElemTree back;
            back.deserializeXML(doc.substr(0, n));
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            // The header is complete without its newline, at kHead.size() - 1 characters. Shorter
            // prefixes fail in the header check, and from that length on the failure is an
            // unexpected end of input.
            if (n + 1 < kHead.size()) {
                EXPECT_EQ(e.getMessage(0), "XML header error");
            } else {
                EXPECT_EQ(e.getMessage(0), "XML_parse_error");
                EXPECT_EQ(e.getParamSecond(0, 0), "Read_error");
            }
        }
    }
    ElemTree whole;
    whole.deserializeXML(doc.substr(0, rootEnd + 1));
    EXPECT_EQ(xml(whole), xml(t));
}

TEST(ElemTree, DeepestReadableTreeRoundTrips) {
    std::string doc = kHead;
    for (int i = 0; i < XMLReader::kMaxDepth; ++i) doc += "<arr>";
    for (int i = 0; i < XMLReader::kMaxDepth; ++i) doc += "</arr>";
    ElemTree t;
    t.deserializeXML(doc);
    // Cloning and writing have to cope with the same depth as reading, so the deepest tree goes
    // through all three.
    ElemTree copy = t.clone();
    ElemTree back;
    back.deserializeXML(xml(copy, true));
    EXPECT_EQ(xml(back), xml(t));
    try {
        // The header is cut off and written again in front, because it may stand only at the
        // start. The extra pair of tags makes the nesting kMaxDepth + 1, the first depth that is
        // refused.
        t.deserializeXML(kHead + "<arr>" + doc.substr(kHead.size()) + "</arr>");
        FAIL() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "XML_parse_error");
        EXPECT_EQ(e.getParamSecond(0, 0), "Nesting_too_deep");
    }
}

ElemTree randomTree(std::mt19937& rng, int depth) {
    ElemTree t;
    // Kinds 0 to 2 are record, list and string, and 3 leaves the tree empty. From depth 4 on only
    // strings are made, which ends the recursion.
    const int kind = depth < 4 ? static_cast<int>(rng() % 4) : 2;
    const int n = static_cast<int>(rng() % 4);
    if (kind == 0) {
        // A random name may repeat and then overwrites the earlier field, so the record can have
        // fewer than n fields.
        for (int i = 0; i < n; ++i) t[xmlpeer::randomText(rng)] = randomTree(rng, depth + 1);
    } else if (kind == 1) {
        for (int i = 0; i < n; ++i) t[i] = randomTree(rng, depth + 1);
    } else if (kind == 2) {
        t = xmlpeer::randomText(rng);
    }
    return t;
}

// The tree as the oracle prints it; with asRead, strings as a conforming parser sees them
// in what serialize wrote (leading white space dropped, line ends normalised).
void dump(const ElemTree& t, bool asRead, std::string& out) {
    auto text = [&](const std::string& s) {
        // The text is printed in hex, so that newlines and odd bytes in it cannot upset the
        // line-based format compared with the oracle. The white space is stripped before line ends
        // are normalised.
        return xmlpeer::hex(asRead ? xmlpeer::normaliseLineEnds(xmlpeer::lstrip(s)) : s);
    };
    if (t.isList()) {
        out += "L " + std::to_string(t.size()) + "\n";
        // Indexing is not const because it can create elements. Here the index stays below size(),
        // so the cast does not lead to a change.
        for (int i = 0; i < t.size(); ++i) dump(const_cast<ElemTree&>(t)[i], asRead, out);
    } else if (t.isString()) {
        out += "S " + text(t.castToString()) + "\n";
    } else if (t.isRecord()) {
        int n = 0;
        // The number of fields is printed before the fields themselves, so they are walked once to
        // count and once to print.
        for (auto it = t.fieldBegin(); it != t.fieldEnd(); ++it) ++n;
        out += "R " + std::to_string(n) + "\n";
        for (auto it = t.fieldBegin(); it != t.fieldEnd(); ++it) {
            out += "K " + text(*it) + "\n";
            dump(const_cast<ElemTree&>(t)[*it], asRead, out);
        }
    } else {
        // An empty tree is written to XML as an empty record, so it has to print like one.
        out += "R 0\n";
    }
}

TEST(ElemTree, SerializedTreesPassXmllintAndPython) {
    // The fixed seed gives the same 25 trees in each run, so a failure can be repeated from its
    // number k.
    std::mt19937 rng(5);
    for (int k = 0; k < 25; ++k) {
        SCOPED_TRACE(k);
        const ElemTree tree = randomTree(rng, 0);
        const std::string doc = xml(tree, true);
        const std::string path = xmlpeer::tempPath();
        xmlpeer::writeFile(path, doc);
        int status = 0;
        // The error output is joined to the normal output, so that the complaint of xmllint
        // appears in the failure message.
        const std::string lint = xmlpeer::run("xmllint --noout " + path + " 2>&1", status);
        EXPECT_EQ(status, 0) << lint << doc;
        const std::string seen = xmlpeer::run(xmlpeer::oracle() + " elemtree " + path, status);
        ASSERT_EQ(status, 0);
        std::string expected;
        // asRead is true because tree has not been through a reader, while the oracle saw the text
        // only after parsing.
        dump(tree, true, expected);
        EXPECT_EQ(seen, expected) << doc;
        std::remove(path.c_str());
    }
}

TEST(ElemTree, DocumentsWrittenByPythonReadBackEqual) {
    const std::string base = xmlpeer::tempPath();
    const int count = 25;
    int status = 0;
    // The oracle writes the documents to base.0 up to base.24 and prints the trees it put into
    // them, which are compared in one piece at the end.
    const std::string trees = xmlpeer::run(xmlpeer::oracle() + " write " + base + " " + std::to_string(count), status);
    ASSERT_EQ(status, 0);
    std::string expected;
    for (int i = 0; i < count; ++i) {
        const std::string path = base + "." + std::to_string(i);
        std::ifstream f(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string doc((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        SCOPED_TRACE(doc);
        ElemTree t;
        ASSERT_NO_THROW(t.deserializeXML(doc));
        // asRead is false: this tree comes from the reader, so its strings must already match
        // those of the oracle without further changes.
        dump(t, false, expected);
        // Closes each tree as the oracle does, so the joined text cannot run two neighbouring
        // trees together.
        expected += "--\n";
    }
    std::remove(base.c_str());
    EXPECT_EQ(expected, trees);
}

}  // namespace
