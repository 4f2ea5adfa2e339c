// Tests of the CAD link text file reader: record rules as a table of inline files, the
// failures with the state they keep, files on disk, and a Python reader as the oracle on
// random files and on every truncation of a sample.
#include "tvqlutil.h"

#include <gtest/gtest.h>

#include "catchexception.h"
#include "pyoracle.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

QuillonTextFileData parseText(const std::string& text, bool allowDuplicates = false) {
    QuillonTextFileData d;
    std::istringstream in(text);
    d.parse(in, allowDuplicates, u"inline");
    return d;
}

using Ids = std::vector<std::vector<int>>;  // (id, first, second) rows

Ids rows(const QuillonTextFileData::IdMap& m) {
    Ids out;
    for (const auto& [id, v] : m) out.push_back({id, v.first, v.second});
    return out;
}

// The list map's used entries as (key..., first, second) rows, sorted.
Ids rows(const QuillonTextFileData::IdListMap& m) {
    Ids out;
    for (const auto& e : m.table) {
        if (!e.used) continue;
        std::vector<int> row(e.key.begin(), e.key.end());
        row.push_back(e.value.first);
        row.push_back(e.value.second);
        out.push_back(row);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The object as numbers in the oracle's order; status as the oracle codes it.
std::vector<double> dump(const QuillonTextFileData& d, const std::vector<double>& status) {
    std::vector<double> out;
    auto str = [&](const std::string& s) {
        out.push_back(static_cast<double>(s.size()));
        for (unsigned char c : s) out.push_back(c);
    };
    for (const std::string* s : {&d.containerAttribName, &d.containerAttribValue, &d.assocAttribName,
                                 &d.identifierAttribName, &d.prefixedAttribName})
        str(*s);
    for (bool b : {d.hasEdgeColorAttrib, d.hasColorAttrib, d.trueColor, d.checkMissingPSIDs, d.hasBodyName,
                   d.hasKeyPrefix})
        out.push_back(b ? 1 : 0);
    for (const auto* group : {&d.unchangedBodyNames, &d.unchangedBodyIds}) {
        out.push_back(static_cast<double>(group->size()));
        for (const std::string& s : *group) str(s);
    }
    out.push_back(static_cast<double>(d.blockIndex.size()));
    for (const auto& [name, block] : d.blockIndex) {
        str(name);
        out.push_back(block);
    }
    out.push_back(static_cast<double>(d.faceIds.size()));
    for (size_t b = 0; b < d.faceIds.size(); ++b) {
        for (const auto* m : {d.faceIds[b].get(), d.edgeIds[b].get(), d.vertexIds[b].get()}) {
            out.push_back(static_cast<double>(m->size()));
            for (const auto& [id, v] : *m) out.insert(out.end(), {double(id), double(v.first), double(v.second)});
        }
        std::map<std::vector<int>, std::pair<int, int>> lists;
        for (const auto& e : d.faceIdLists[b]->table)
            if (e.used) lists.emplace(std::vector<int>(e.key.begin(), e.key.end()), e.value);
        out.push_back(static_cast<double>(lists.size()));
        for (const auto& [k, v] : lists) {
            out.push_back(static_cast<double>(k.size()));
            out.insert(out.end(), k.begin(), k.end());
            out.insert(out.end(), {double(v.first), double(v.second)});
        }
    }
    out.insert(out.end(), status.begin(), status.end());
    return out;
}

std::vector<double> statusOf(const qnbase::Exception& e) {
    if (e.empty()) return {0};
    const std::string& detail = e.getDetail(0);
    if (detail == "BodyName and KeyPrefix cannot be combined.") return {1};
    if (detail == "Unknown EdgeColorAttribName") return {2};
    if (detail == "Unknown ColorAttribName") return {3};
    const std::string dup = "Duplicated ID: ";
    if (detail.compare(0, dup.size(), dup) == 0) return {4, static_cast<double>(std::stoll(detail.substr(dup.size())))};
    return {-1};
}

// Both readers on each document; the oracle runs once for all of them.
void compareWithOracle(const std::vector<std::pair<std::string, bool>>& docs) {
    std::string input;
    for (const auto& [text, allow] : docs) input += "@@ " + std::to_string(allow ? 1 : 0) + " " + std::to_string(text.size()) + "\n" + text;
    const std::vector<double> oracle = pyoracle::run("cadlinkfile.py", input);
    ASSERT_FALSE(oracle.empty()) << "the Python reader did not run";
    size_t pos = 0;
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(docs[i].first);
        ASSERT_LT(pos, oracle.size());
        const size_t n = static_cast<size_t>(oracle[pos++]);
        ASSERT_LE(pos + n, oracle.size());
        const std::vector<double> expected(oracle.begin() + pos, oracle.begin() + pos + n);
        pos += n;
        QuillonTextFileData d;
        std::istringstream in(docs[i].first);
        const qnbase::Exception e = catchException([&] { d.parse(in, docs[i].second, u"inline"); });
        if (!e.empty()) {
            EXPECT_EQ(e.getMessage(0), "Internal_error_translating_CAD_model");
        }
        ASSERT_EQ(dump(d, statusOf(e)), expected);
    }
    EXPECT_EQ(pos, oracle.size());
}

// A random line from the twelve keys and their near misses.
std::string randomLine(std::mt19937& gen) {
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    auto number = [&]() -> std::string {
        switch (pick(8)) {
            case 0: return "99999999999";
            case 1: return "-2147483649";
            case 2: return " +" + std::to_string(pick(20));
            case 3: return std::to_string(pick(20)) + "x";
            case 4: return "";
            default: return std::to_string(pick(12) - 2);
        }
    };
    auto sep = [&]() -> std::string {
        switch (pick(12)) {
            case 0: return ",";
            case 1: return ",  ";
            case 2: return " , ";
            default: return ", ";
        }
    };
    auto list = [&] {
        std::string s;
        const int n = pick(5) == 0 ? 40 : pick(5);
        for (int i = 0; i < n; ++i) s += (i ? (pick(10) == 0 ? "  " : " ") : "") + std::to_string(pick(9));
        return s;
    };
    static const char* const idKeys[] = {"EntityId: ", "FaceId: ", "EdgeId: ", "VertexId: "};
    static const char* const names[] = {"A", "B", "C", ""};
    std::string line;
    switch (pick(16)) {
        case 0: line = std::string("BodyName: ") + names[pick(4)]; break;
        case 1: line = std::string("KeyPrefix: ") + names[pick(4)]; break;
        case 2: case 3: case 4: case 5:
            line = idKeys[pick(4)] + number() + sep() + number() + sep() + (pick(3) == 0 ? list() : number());
            break;
        case 6: line = pick(2) ? "EdgeColorAttribName: color" : "EdgeColorAttribName: truecolor"; break;
        case 7: line = pick(3) ? "ColorAttribName: truecolor" : "ColorAttribName: color"; break;
        case 8: line = pick(6) ? "UnchangedBodyId: BodyName$" + std::string(names[pick(4)]) : "UnchangedBodyId: 7"; break;
        case 9: line = pick(2) ? "CheckMissingPSIDs: true" : "CheckMissingPSIDs: true "; break;
        case 10: {
            static const char* const keys[] = {"ContainerAttribName: ", "ContainerAttribValue: ", "AssocAttribName: ",
                                               "IdentifierAttribName: ", "PrefixedAttribName: "};
            line = keys[pick(5)] + std::string(pick(4) == 0 ? "a\rb" : "v") + std::to_string(pick(5));
            break;
        }
        case 11: {
            // Near misses of the keys: wrong case, no blank, a leading blank.
            static const char* const misses[] = {"bodyName: A", "BodyName:A", " FaceId: 1, 2, 3", "FACEID: 1, 2, 3",
                                                 "EdgeId:1, 2, 3", "ColorAttribName: Color", "checkMissingPSIDs: true"};
            line = misses[pick(7)];
            break;
        }
        case 12: line = pick(8) == 0 ? "EdgeColorAttribName: red" : "EdgeId: 1,2,3"; break;
        case 13: line = ""; break;
        default: line = "FaceId: " + std::to_string(pick(3)) + ", " + std::to_string(pick(3)) + ", " + list(); break;
    }
    return line + (pick(6) == 0 ? "\r\n" : "\n");
}

}  // namespace

TEST(QuillonTextFileData, EmptyObjectAndEmptyFile) {
    const QuillonTextFileData fresh;
    EXPECT_TRUE(fresh.faceIds.empty() && fresh.faceIdLists.empty() && fresh.blockIndex.empty());
    EXPECT_FALSE(fresh.hasBodyName || fresh.trueColor || fresh.checkMissingPSIDs);

    const QuillonTextFileData d = parseText("");
    EXPECT_EQ(d.blockIndex, (std::map<std::string, int>{{"", 0}}));
    ASSERT_EQ(d.faceIds.size(), 1u);
    ASSERT_EQ(d.edgeIds.size(), 1u);
    ASSERT_EQ(d.vertexIds.size(), 1u);
    ASSERT_EQ(d.faceIdLists.size(), 1u);
    EXPECT_TRUE(d.faceIds[0]->empty() && d.edgeIds[0]->empty() && d.vertexIds[0]->empty());
    EXPECT_EQ(d.faceIdLists[0]->count, 0u);
}

TEST(QuillonTextFileData, RecordRules) {
    struct Case {
        const char* name;
        std::string text;
        Ids faces, edges, vertices, lists;  // of block 0
    };
    const Case cases[] = {
        {"three-number face", "FaceId: 3, 7, 42\n", {{42, 3, 7}}, {}, {}, {}},
        {"list face keeps the first record of a list",
         "EdgeColorAttribName: color\nFaceId: 3, 7, 9 4 6\nFaceId: 1, 2, 6 9 4\n", {}, {}, {}, {{4, 6, 9, 3, 7}}},
        {"empty piece reads 0, empty remainder an empty list",
         "EdgeColorAttribName: color\nFaceId: 1, 1, 5  2\nFaceId: 2, 2, \n", {}, {}, {}, {{0, 2, 5, 1, 1}, {2, 2}}},
        {"list face without two separators is ignored", "EdgeColorAttribName: color\nFaceId: 1, 9 4\n", {}, {}, {}, {}},
        {"commas without blanks are ignored", "EdgeId: 1,2,3\n", {}, {}, {}, {}},
        {"entity id fills all three kinds", "EntityId: 1, 2, 5\n", {{5, 1, 2}}, {{5, 1, 2}}, {{5, 1, 2}}, {}},
        {"third number takes the rest", "EdgeId: 1, 2, 3, 4\nVertexId: 1, 2, 7 8\n", {}, {{3, 1, 2}}, {{7, 1, 2}}, {}},
        {"numbers as atoi reads them, saturated",
         "VertexId:  -3x, +4, 99999999999\nVertexId: , q, -99999999999\n", {}, {},
         {{INT_MIN, 0, 0}, {INT_MAX, -3, 4}}, {}},
        {"keys are case-sensitive and need their blank", "faceId: 1, 2, 3\nFaceId:1, 2, 3\n FaceId: 1, 2, 3\n", {}, {}, {}, {}},
        {"CR LF reads as LF, also on a last line without a line feed", "EdgeId: 1, 2, 3\r\nVertexId: 1, 2, 4\r", {}, {{3, 1, 2}},
         {{4, 1, 2}}, {}},
        {"last line without a line feed", "FaceId: 1, 2, 3\nFaceId: 4, 5, 6", {{3, 1, 2}, {6, 4, 5}}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuillonTextFileData d = parseText(c.text);
        ASSERT_EQ(d.faceIds.size(), 1u);
        EXPECT_EQ(rows(*d.faceIds[0]), c.faces);
        EXPECT_EQ(rows(*d.edgeIds[0]), c.edges);
        EXPECT_EQ(rows(*d.vertexIds[0]), c.vertices);
        EXPECT_EQ(rows(*d.faceIdLists[0]), c.lists);
    }
}

TEST(QuillonTextFileData, AttributesAndFlags) {
    const QuillonTextFileData d = parseText(
        "ContainerAttribName: c1\nContainerAttribName: c2\nContainerAttribValue: v\nAssocAttribName: a\r\n"
        "IdentifierAttribName: i\rj\nPrefixedAttribName: p\nColorAttribName: truecolor\n"
        "UnchangedBodyId: BodyName$Plate\nUnchangedBodyId: 4711\nUnchangedBodyId: BodyName\n");
    EXPECT_EQ(d.containerAttribName, "c2");
    EXPECT_EQ(d.containerAttribValue, "v");
    EXPECT_EQ(d.assocAttribName, "a");
    EXPECT_EQ(d.identifierAttribName, "i\rj");
    EXPECT_EQ(d.prefixedAttribName, "p");
    EXPECT_TRUE(d.hasColorAttrib);
    EXPECT_FALSE(d.hasEdgeColorAttrib);
    EXPECT_TRUE(d.trueColor);
    EXPECT_EQ(d.unchangedBodyNames, (std::set<std::string>{"Plate"}));
    EXPECT_EQ(d.unchangedBodyIds, (std::set<std::string>{"4711", "BodyName"}));

    struct Flag {
        const char* text;
        bool check, trueColor;
    };
    const Flag flags[] = {{"CheckMissingPSIDs: true\n", true, false},
                          {"CheckMissingPSIDs: TRUE\n", false, false},
                          {"CheckMissingPSIDs: true \n", false, false},
                          {"CheckMissingPSIDs: true\nCheckMissingPSIDs: no\n", false, false},
                          {"EdgeColorAttribName: truecolor\nColorAttribName: color\n", false, false},
                          {"ColorAttribName: color\nEdgeColorAttribName: truecolor\n", false, true}};
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.text);
        const QuillonTextFileData e = parseText(f.text);
        EXPECT_EQ(e.checkMissingPSIDs, f.check);
        EXPECT_EQ(e.trueColor, f.trueColor);
    }
}

TEST(QuillonTextFileData, Blocks) {
    const QuillonTextFileData d = parseText("FaceId: 0, 0, 1\nBodyName: A\nBodyName: B\nEdgeId: 1, 1, 1\nBodyName: A\n");
    EXPECT_TRUE(d.hasBodyName);
    EXPECT_EQ(d.blockIndex, (std::map<std::string, int>{{"", 0}, {"A", 3}, {"B", 2}}));
    ASSERT_EQ(d.faceIds.size(), 4u);
    EXPECT_EQ(d.faceIdLists.size(), 4u);
    EXPECT_EQ(rows(*d.faceIds[0]), (Ids{{1, 0, 0}}));
    EXPECT_EQ(rows(*d.edgeIds[2]), (Ids{{1, 1, 1}}));
    EXPECT_TRUE(d.faceIds[1]->empty() && d.edgeIds[3]->empty());

    // A copy shares the block tables.
    QuillonTextFileData copy = d;
    (*copy.faceIds[0])[9] = {1, 1};
    EXPECT_EQ(d.faceIds[0]->count(9), 1u);

    // A second parse starts from an empty object.
    QuillonTextFileData again = parseText("BodyName: A\n");
    std::istringstream other("KeyPrefix: K\n");
    again.parse(other, false, u"inline");
    EXPECT_FALSE(again.hasBodyName);
    EXPECT_EQ(again.blockIndex, (std::map<std::string, int>{{"", 0}, {"K", 1}}));
    EXPECT_EQ(again.faceIds.size(), 2u);
}

TEST(QuillonTextFileData, DuplicateIds) {
    struct Case {
        const char* text;
        bool allow;
        int duplicate;  // 0: accepted
    };
    const Case cases[] = {
        {"EntityId: 1, 1, 5\nVertexId: 2, 2, 5\n", false, 5},
        {"EntityId: 1, 1, 5\nBodyName: A\nVertexId: 2, 2, 5\n", false, 0},
        {"EntityId: 1, 1, 5\nVertexId: 2, 2, 5\n", true, 0},
        {"FaceId: 1, 1, 7\nEdgeId: 1, 1, 7\nVertexId: 1, 1, 7\n", false, 0},
        {"EdgeId: 1, 1, -7\nEdgeId: 2, 2, -7\n", false, -7},
        {"FaceId: 1, 1, 8\nEntityId: 1, 1, 8\n", false, 8},
        {"EdgeColorAttribName: color\nFaceId: 1, 1, 8\nFaceId: 1, 1, 8\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const qnbase::Exception e = catchException([&] { parseText(c.text, c.allow); });
        if (c.duplicate == 0) {
            EXPECT_TRUE(e.empty());
        } else {
            ASSERT_FALSE(e.empty());
            EXPECT_EQ(e.getMessage(0), "Internal_error_translating_CAD_model");
            EXPECT_EQ(e.getDetail(0), "Duplicated ID: " + std::to_string(c.duplicate));
            EXPECT_EQ(e.getFile(0), "tvqlutil");
        }
    }
}

TEST(QuillonTextFileData, FailuresKeepEarlierLines) {
    struct Case {
        const char* text;
        const char* detail;
    };
    const Case cases[] = {
        {"BodyName: A\nAssocAttribName: x\nKeyPrefix: P\nAssocAttribName: y\n", "BodyName and KeyPrefix cannot be combined."},
        {"KeyPrefix: A\nAssocAttribName: x\nBodyName: P\n", "BodyName and KeyPrefix cannot be combined."},
        {"BodyName: A\nAssocAttribName: x\nEdgeColorAttribName: Color\n", "Unknown EdgeColorAttribName"},
        {"BodyName: A\nAssocAttribName: x\nColorAttribName: truecolour\n", "Unknown ColorAttribName"},
        {"BodyName: A\nAssocAttribName: x\nEntityId: 0, 0, 3\nEdgeId: 0, 0, 4\nEntityId: 9, 9, 4\n", "Duplicated ID: 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QuillonTextFileData d;
        std::istringstream in(c.text);
        const qnbase::Exception e = expectException([&] { d.parse(in, false, u"inline"); });
        EXPECT_EQ(e.getMessage(0), "Internal_error_translating_CAD_model");
        EXPECT_EQ(e.getDetail(0), c.detail);
        EXPECT_EQ(d.assocAttribName, "x");
        EXPECT_EQ(d.faceIds.size(), 2u);
        EXPECT_EQ(d.blockIndex.size(), 2u);
        EXPECT_FALSE(d.hasEdgeColorAttrib || d.hasColorAttrib);
        // The failing entity record changed none of the three maps.
        EXPECT_EQ(d.faceIds[1]->count(4), 0u);
        EXPECT_EQ(d.vertexIds[1]->count(4), 0u);
    }
}

TEST(QuillonTextFileData, ParseFile) {
    QuillonTextFileData d;
    d.parseFile(u"" TV_TEST_DATA_DIR "/cadlink/keyprefix_crlf.txt", false);
    EXPECT_TRUE(d.hasKeyPrefix);
    EXPECT_TRUE(d.trueColor);
    EXPECT_EQ(d.blockIndex, (std::map<std::string, int>{{"", 0}, {"P1", 1}, {"P2", 2}}));
    EXPECT_EQ(rows(*d.faceIds[1]), (Ids{{3, 1, 2}}));
    EXPECT_EQ(rows(*d.faceIdLists[2]), (Ids{{6, 7, 4, 5}}));
    EXPECT_EQ(rows(*d.vertexIds[2]), (Ids{{9, 9, 9}}));

    struct Case {
        std::u16string name;
        std::string detail;
    };
    const Case cases[] = {
        {u"/nonexistent/dir/m\u00e9sh\u4e2d.txt", "/nonexistent/dir/m\xe9sh?.txt"},
        {u"" TV_TEST_DATA_DIR "/cadlink", TV_TEST_DATA_DIR "/cadlink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        QuillonTextFileData f;
        const qnbase::Exception e = expectException([&] { f.parseFile(c.name, false); });
        EXPECT_EQ(e.getMessage(0), "Cannot_open_file");
        EXPECT_EQ(e.getDetail(0), c.detail);
        EXPECT_EQ(e.getFile(0), "tvqlutil");
    }
}

TEST(QuillonTextFileData, MatchesPythonReaderOnRandomFiles) {
    std::mt19937 gen(2718);
    std::vector<std::pair<std::string, bool>> docs;
    for (int f = 0; f < 400; ++f) {
        std::string text;
        const int lines = f % 50 == 0 ? 600 : static_cast<int>(gen() % 25);
        for (int i = 0; i < lines; ++i) text += randomLine(gen);
        if (gen() % 4 == 0 && !text.empty()) text.pop_back();  // no final line feed
        docs.emplace_back(text, f % 3 == 0);
    }
    compareWithOracle(docs);
}

TEST(QuillonTextFileData, EveryTruncationMatchesPythonReader) {
    const std::string sample = readFile(TV_TEST_DATA_DIR "/cadlink/sample.txt");
    ASSERT_GT(sample.size(), 300u);
    std::vector<std::pair<std::string, bool>> docs;
    for (size_t n = 0; n <= sample.size(); ++n) docs.emplace_back(sample.substr(0, n), false);
    compareWithOracle(docs);

    // The whole sample, as the translating code sees it.
    const QuillonTextFileData d = parseText(sample);
    EXPECT_EQ(d.blockIndex, (std::map<std::string, int>{{"", 0}, {"Bolt", 2}, {"Plate", 1}}));
    EXPECT_EQ(rows(*d.faceIdLists[1]), (Ids{{4, 6, 9, 3, 7}}));
    EXPECT_EQ(rows(*d.faceIdLists[2]), (Ids{{20, 21, 2, 2}}));
    EXPECT_EQ(rows(*d.faceIds[0]), (Ids{{42, 3, 7}, {100, 1, 2}}));
}
