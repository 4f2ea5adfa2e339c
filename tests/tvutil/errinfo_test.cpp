// Tests of ErrInfo and WrapperExc: building records, turning them into messages, the
// folding of location parameters, the list texts and the identifier tables.
#include "errinfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catchexception.h"
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Items = qnvec::Vector<std::string>;

std::vector<std::vector<std::string>> readTable(const std::string& file) {
    std::ifstream in(std::string(TV_TEST_DATA_DIR) + "/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) fields.push_back(field);
        if (!line.empty() && line.back() == '\t') fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

Pairs paramsOf(const qnbase::Exception& e, int i) {
    Pairs out;
    for (int j = 0; j < e.nParams(i); ++j) out.emplace_back(e.getParamFirst(i, j), e.getParamSecond(i, j));
    return out;
}

// The translated parameters of one "vareval" entry with the given parameters.
Pairs translate(const Pairs& params) {
    ErrInfo info;
    info["message"] = "vareval";
    for (const auto& [id, value] : params) info[id] = value;
    return paramsOf(info.makeException(), 0);
}

TEST(ErrInfoTables, EveryMessageRowGivesItsKeyAndFatalFlag) {
    auto rows = readTable("errinfo_messages.txt");
    ASSERT_EQ(rows.size(), 216u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        SCOPED_TRACE(row[0]);
        ErrInfo info;
        info.newLine("table.cpp", 1);
        info["message"] = row[0];
        if (row[0] == "custom") info["customerr"] = "Own_key";
        EXPECT_EQ(info.isFatal(), row[1] == "1");
        WrapperExc e = info.makeException();
        ASSERT_EQ(e.getDepth(), 1);
        EXPECT_EQ(e.getMessage(0), row[0] == "custom" ? "Own_key" : row[2]);
        EXPECT_EQ(e.nParams(0), 0);
    }
}

TEST(ErrInfoTables, CustomRowsHoldTheConstants) {
    EXPECT_EQ(std::string(ErrInfo::ERRINFO_CUSTOM_ERROR_MESSAGE), "#Custom error message");
    EXPECT_EQ(std::string(ErrInfo::ERRINFO_USE_CUSTOM_ERROR_MESSAGE), "#Use custom error message");
    for (const auto& row : readTable("errinfo_messages.txt")) {
        if (row[0] == "custom") {
            EXPECT_EQ(row[2], ErrInfo::ERRINFO_USE_CUSTOM_ERROR_MESSAGE);
        }
    }
    ErrInfo info;
    info["message"] = "custom";
    EXPECT_FALSE(info.isFatal());
    EXPECT_EQ(expectException([&] { info.makeException(); }).getMessage(0), "Tavrel_assertion_failure");
}

TEST(ErrInfoTables, EveryParameterRowGivesItsName) {
    auto rows = readTable("errinfo_tags.txt");
    ASSERT_EQ(rows.size(), 26u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u);
        SCOPED_TRACE(row[0]);
        Pairs expected;
        if (!row[1].empty()) expected.emplace_back(row[1], "v");
        EXPECT_EQ(translate({{row[0], "v"}}), expected);
    }
}

TEST(ErrInfoTables, LookupsAreExactAndCaseSensitive) {
    for (const std::string id : {"VAREVAL", "Vareval", "vareval ", "opillcont2", ""}) {
        SCOPED_TRACE(id);
        ErrInfo info;
        info["message"] = id;
        EXPECT_FALSE(info.isFatal());
        WrapperExc e = info.makeException();
        EXPECT_EQ(e.getMessage(0), "Internal_error_in_error_handling");
        EXPECT_EQ(paramsOf(e, 0), (Pairs{{"Message", id}}));
    }
    for (const std::string tag : {"Var", "VAR", "geometry", "message ", ""}) {
        SCOPED_TRACE(tag);
        ErrInfo info;
        EXPECT_EQ(expectException([&] { info[tag]; }).getMessage(0), "Internal_error_in_error_handling");
    }
}

TEST(ErrInfo, EmptyRecord) {
    ErrInfo info;
    EXPECT_EQ(info.getNMessages(), 0);
    EXPECT_TRUE(info.isEmpty());
    EXPECT_FALSE(info.isFatal());
    qnbase::Exception target(QN_HERE, "Outer");
    info.addException(target);
    EXPECT_EQ(target.getDepth(), 1);
    qnbase::Exception e = expectException([&] { info.makeException(); });
    EXPECT_EQ(e.getMessage(0), "Internal_error_in_error_handling");
    EXPECT_EQ(e.getDetail(0), "No_error_message");
    EXPECT_EQ(e.getFile(0), "errinfo");
}

TEST(ErrInfo, SlotsFillOnceAndFailuresNameTheEntry) {
    ErrInfo implicit;
    implicit["message"] = "vareval";
    EXPECT_EQ(implicit.getNMessages(), 1);
    EXPECT_EQ(implicit.makeException().getFile(0), "errinfo");

    ErrInfo info;
    info.newLine("src/evaluator.cpp", 42);
    info["message"] = "vareval";
    info["details"] = "first";
    qnbase::Exception again = expectException([&] { info["message"]; });
    EXPECT_EQ(again.getMessage(0), "Internal_error_in_error_handling");
    EXPECT_EQ(again.getFile(0), "evaluator.cpp");
    EXPECT_EQ(again.getLine(0), "42");
    EXPECT_EQ(expectException([&] { info["details"]; }).getLine(0), "42");
    EXPECT_EQ(expectException([&] { info["nosuchtag"]; }).getLine(0), "42");
    EXPECT_EQ(info.getMessage(0), "vareval");
    EXPECT_EQ(info.makeException().getDetail(0), "first");

    ErrInfo opened;
    expectException([&] { opened["nosuchtag"]; });
    EXPECT_EQ(opened.getNMessages(), 1);

    EXPECT_EQ(expectException([&] { info.getMessage(1); }).getMessage(0), "Internal_error_in_error_handling");
    EXPECT_EQ(expectException([&] { info.getMessage(-1); }).getFile(0), "errinfo");
}

TEST(ErrInfo, SlotsStoreAssignedValuesAsText) {
    ErrInfo info;
    info["message"] = std::string("vareval");
    info["value"] = 0.1;
    info["index"] = -7;
    info["size"] = std::size_t{123456789012};
    info["arg"] = true;
    info["par"] = "text";
    info["var"] = 3;
    info["var"] = 4;
    EXPECT_EQ(paramsOf(info.makeException(), 0), (Pairs{{"Value", "0.10000000000000001"},
                                                        {"Index", "-7"},
                                                        {"Size", "123456789012"},
                                                        {"Argument", "1"},
                                                        {"Parameter", "text"},
                                                        {"Variable", "3"},
                                                        {"Variable", "4"}}));
}

TEST(ErrInfo, CopiesAreIndependentAndMovesEmptyTheSource) {
    ErrInfo a;
    a["message"] = "vareval";
    ErrInfo b = a;
    b.newLine("x", 1);
    b["message"] = "opeval";
    EXPECT_EQ(a.getNMessages(), 1);
    EXPECT_EQ(b.getNMessages(), 2);
    ErrInfo c = std::move(b);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(c.getMessage(1), "opeval");
    a = std::move(c);
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(a.getNMessages(), 2);
    a = std::move(a);
    EXPECT_EQ(a.getNMessages(), 2);
}

struct Entry {
    std::string id;
    Pairs params;
    std::string details;
};

ErrInfo record(const std::vector<Entry>& entries) {
    ErrInfo info;
    int line = 10;
    for (const auto& entry : entries) {
        info.newLine("src/step.cpp", line++);
        info["message"] = entry.id;
        if (!entry.details.empty()) info["details"] = entry.details;
        for (const auto& [id, value] : entry.params) info[id] = value;
    }
    return info;
}

TEST(ErrInfo, MakeExceptionMergesAdjacentEqualEntriesOnly) {
    ErrInfo info = record({{"expreval", {{"exprs", "a+b"}}, ""},
                           {"vareval", {{"var", "x"}}, "d"},
                           {"vareval", {{"var", "x"}}, "d"},
                           {"vareval", {{"var", "x"}}, ""},
                           {"opeval", {}, ""},
                           {"vareval", {{"var", "x"}}, ""}});
    WrapperExc e = info.makeException();
    ASSERT_EQ(e.getDepth(), 5);
    const char* keys[] = {"Failed_to_evaluate_expression", "Failed_to_evaluate_variable",
                          "Failed_to_evaluate_variable", "Failed_to_evaluate_operator",
                          "Failed_to_evaluate_variable"};
    const char* lines[] = {"10", "12", "13", "14", "15"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e.getMessage(i), keys[i]);
        EXPECT_EQ(e.getLine(i), lines[i]);
        EXPECT_EQ(e.getFile(i), "step.cpp");
    }
    EXPECT_EQ(paramsOf(e, 0), (Pairs{{"Expression", "a+b"}}));
    EXPECT_EQ(e.getDetail(1), "d");
    EXPECT_EQ(e.getDetail(2), "");

    const ErrInfo& cause = e.getCause();
    ASSERT_EQ(cause.getNMessages(), 6);
    EXPECT_EQ(cause.getMessage(0), "expreval");

    qnbase::Exception target(QN_HERE, "Outer");
    info.addException(target);
    ASSERT_EQ(target.getDepth(), 7);
    EXPECT_EQ(target.getMessage(0), "Failed_to_evaluate_expression");
    EXPECT_EQ(target.getLine(1), "11");
    EXPECT_EQ(target.getLine(2), "12");
    EXPECT_EQ(target.getMessage(6), "Outer");
}

TEST(ErrInfo, UnknownIdentifierEndsTheTranslation) {
    ErrInfo lastUnknown = record({{"custom", {}, ""}, {"bogus", {}, ""}});
    WrapperExc e = lastUnknown.makeException();
    ASSERT_EQ(e.getDepth(), 1);
    EXPECT_EQ(e.getMessage(0), "Internal_error_in_error_handling");
    EXPECT_EQ(paramsOf(e, 0), (Pairs{{"Message", "bogus"}}));
    EXPECT_EQ(e.getLine(0), "11");

    ErrInfo middle = record({{"vareval", {}, ""}, {"bogus", {}, ""}, {"opeval", {}, ""}});
    WrapperExc m = middle.makeException();
    ASSERT_EQ(m.getDepth(), 1);
    EXPECT_EQ(paramsOf(m, 0), (Pairs{{"Message", "bogus"}}));
    EXPECT_EQ(m.getLine(0), "11");
    EXPECT_EQ(m.getCause().getNMessages(), 3);

    qnbase::Exception target;
    qnbase::Exception thrown = expectException([&] { middle.addException(target); });
    EXPECT_EQ(thrown.getMessage(0), "Internal_error_in_error_handling");
    EXPECT_EQ(thrown.getDetail(0), "Unknown_error_message");
    ASSERT_EQ(target.getDepth(), 1);
    EXPECT_EQ(target.getMessage(0), "Failed_to_evaluate_operator");
}

TEST(ErrInfo, CustomKeyComesFromItsParameter) {
    ErrInfo info = record({{"custom", {{"var", "x"}, {"customerr", "Own_key"}, {"customerr", "Other"}}, ""}});
    WrapperExc e = info.makeException();
    EXPECT_EQ(e.getMessage(0), "Own_key");
    EXPECT_EQ(paramsOf(e, 0), (Pairs{{"Variable", "x"}, {"#Custom error message", "Other"}}));

    ErrInfo missing = record({{"vareval", {}, ""}, {"custom", {{"var", "x"}}, ""}});
    qnbase::Exception made = expectException([&] { missing.makeException(); });
    EXPECT_EQ(made.getMessage(0), "Tavrel_assertion_failure");
    EXPECT_EQ(made.getFile(0), "errinfo");
    qnbase::Exception target;
    EXPECT_EQ(expectException([&] { missing.addException(target); }).getMessage(0), "Tavrel_assertion_failure");
}

TEST(ErrInfo, LocationParametersAreFolded) {
    struct Case {
        const char* name;
        Pairs in;
        Pairs out;
    };
    const std::vector<Case> cases = {
        {"boundaries", {{"sdim", "3"}, {"edim", "2"}, {"geom", "1"}, {"doms", "1,2,3"}},
         {{"Geometry", "1"}, {"Boundaries", "1, 2, 3"}}},
        {"interior", {{"sdim", "3"}, {"edim", "3"}, {"geom", "1"}, {"doms", "1,2,3"}, {"meshint", "1"}},
         {{"Geometry", "1"}, {"Interior_mesh_boundaries_in_domains", "1, 2, 3"}}},
        {"global", {{"sdim", "3"}, {"edim", "2"}, {"geom", "0"}, {"doms", "1,2,3"}}, {{"Global_scope", ""}}},
        {"no geometry", {{"sdim", "3"}, {"edim", "2"}, {"doms", "1 2"}, {"meshint", "1"}},
         {{"Dimension", "2"}, {"Domain_group", "1 2"}}},
        {"last non-empty wins", {{"sdim", "3"}, {"sdim", ""}, {"edim", "2"}, {"edim", "1"}, {"geom", "g"},
                                 {"doms", "4"}, {"var", "u"}},
         {{"Geometry", "g"}, {"Edge", "4"}, {"Variable", "u"}}},
        {"range is plural", {{"sdim", "2"}, {"edim", "2"}, {"geom", "g"}, {"doms", "4-7"}},
         {{"Geometry", "g"}, {"Domains", "4-7"}}},
        {"more than ten",
         {{"sdim", "2"}, {"edim", "1"}, {"geom", "g"}, {"doms", "1,2,3,4,5,6,7,8,9,10,11,12"}},
         {{"Geometry", "g"}, {"Boundaries", "1, 2, 3, 4, 5, 6, 7, 8, 9, 10,  ..."}}},
        {"product, lists disagree",
         {{"sdim", "3"}, {"edim", "2"}, {"geom", "{g1, g2}"}, {"doms", "{1,2}"}, {"prod", "g1*g2"}},
         {{"Product_geometry", "g1*g2"}, {"Geometries", "g1, g2"}}},
        {"product incomplete",
         {{"sdim", "3"}, {"edim", "2"}, {"geom", "g1, g2"}, {"doms", "{1,2}"}, {"prod", "incomplete"}},
         {{"Incomplete_product_geometry", ""}, {"Geometries", "g1, g2"}}},
        {"product, one geometry", {{"sdim", "3"}, {"edim", "2"}, {"geom", "g1"}, {"doms", "{1,2}"}, {"prod", "p"}},
         {{"Product_geometry", "p"}, {"Geometry", "g1"}, {"Boundaries", "1, 2"}}},
        {"product per geometry",
         {{"prod", "p"}, {"sdim", "3 2"}, {"edim", "2,2"}, {"geom", "g1 g2"}, {"doms", "{{1,2},{3}}"},
          {"meshint", "0,1"}},
         {{"Product_geometry", "p"},
          {"Geometry", "g1"},
          {"Boundaries", "1, 2"},
          {"Geometry", "g2"},
          {"Interior_mesh_boundaries_in_domain", "3"}}},
        {"product without location", {{"prod", "p"}, {"geom", "g"}}, {{"Product_geometry", "p"}, {"Geometry", "g"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(translate(c.in), c.out);
    }
}

TEST(ErrInfo, LocationFailuresReachTheCaller) {
    qnbase::Exception wrongDims = expectException([] { translate({{"sdim", "1"}, {"edim", "3"}, {"geom", "g"}, {"doms", "1"}}); });
    EXPECT_EQ(wrongDims.getMessage(0), "Internal_error_in_error_handling");
    EXPECT_EQ(wrongDims.getDetail(0), "Unknown_error_message");
    qnbase::Exception unbraced =
        expectException([] { translate({{"sdim", "3"}, {"edim", "2"}, {"geom", "g"}, {"doms", "1,2"}, {"prod", "p"}}); });
    EXPECT_EQ(unbraced.getMessage(0), "Tavrel_assertion_failure");
}

TEST(ErrInfo, DomainTypeNames) {
    EXPECT_EQ(ErrInfo::getDomTypeName(3, 1, false, false), "Edge");
    EXPECT_EQ(ErrInfo::getDomTypeName('3', '1', true, false), "Edges");
    EXPECT_EQ(ErrInfo::getDomTypeName(2, 0, true, false), "Points");
    EXPECT_EQ(ErrInfo::getDomTypeName(3, 0, false, false), "Point");
    EXPECT_EQ(ErrInfo::getDomTypeName(2, 1, false, true), "Boundary");
    EXPECT_EQ(ErrInfo::getDomTypeName(1, 1, false, true), "Interior_mesh_boundaries_in_domain");
    EXPECT_EQ(ErrInfo::getDomTypeName(1, 1, true, false), "Domains");
    for (auto [s, e] : {std::pair{1, 2}, std::pair{4, 0}}) {
        qnbase::Exception x = expectException([&] { ErrInfo::getDomTypeName(s, e, false, false); });
        EXPECT_EQ(x.getMessage(0), "Internal_error_in_error_handling");
        EXPECT_EQ(x.getDetail(0), "Unknown_error_message");
    }
    EXPECT_EQ(ErrInfo::getDomTypeGeomName(0, 0, false, false), "Vertex");
    EXPECT_EQ(ErrInfo::getDomTypeGeomName(3, 0, true, true), "vertices");
    EXPECT_EQ(ErrInfo::getDomTypeGeomName(3, 3, true, true), "domains");
    EXPECT_EQ(ErrInfo::getDomTypeGeomName(3, 1, false, false), "Edge");
    EXPECT_EQ(ErrInfo::getDomTypeGeomName(3, 2, true, true), "faces");
}

TEST(ErrInfo, ListTexts) {
    EXPECT_TRUE(ErrInfo::plural({"4-7"}));
    EXPECT_FALSE(ErrInfo::plural({"-4"}));
    EXPECT_FALSE(ErrInfo::plural({"12"}));
    EXPECT_TRUE(ErrInfo::plural({"1", "2"}));
    EXPECT_FALSE(ErrInfo::plural({}));

    struct Case {
        std::string text;
        Items items;
    };
    const std::vector<Case> values = {
        {"", {}},
        {"{}", {}},
        {"{", {"{"}},
        {"1, 2, 3", {"1", "2", "3"}},
        {"1 2,3", {"1 2", "3"}},
        {"1,,2,", {"1", "", "2", ""}},
        {"1 2  3", {"1", "2", "", "3"}},
        {"{4, 5}", {"4", "5"}},
        {"7", {"7"}},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrInfo::splitValueList(c.text), c.items);
    }
    EXPECT_EQ(ErrInfo::splitAtFirstSeparator("a;b|c", {"|", ";"}), (Items{"a;b", "c"}));

    using Groups = qnvec::Vector<Items>;
    EXPECT_EQ(ErrInfo::splitGroupedList(""), Groups{});
    EXPECT_EQ(ErrInfo::splitGroupedList("{}"), Groups{});
    EXPECT_EQ(ErrInfo::splitGroupedList("{1,2,3}"), (Groups{{"1", "2", "3"}}));
    EXPECT_EQ(ErrInfo::splitGroupedList("{{1,2}, {3}}"), (Groups{{"1", "2"}, {"3"}}));
    EXPECT_EQ(ErrInfo::splitGroupedList("{{1} {2 3}}"), (Groups{{"1"}, {"2", "3"}}));
    for (const std::string bad : {"1,2", "{", "}", "{1,2", "1}"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(expectException([&] { ErrInfo::splitGroupedList(bad); }).getMessage(0), "Tavrel_assertion_failure");
    }
    EXPECT_EQ(ErrInfo::joinWith({}, ", "), "");
    EXPECT_EQ(ErrInfo::joinWith({"a", "b"}, "; "), "a; b");
}

TEST(WrapperExc, CopiesShareMessagesAndCopyTheRecord) {
    ErrInfo info = record({{"vareval", {}, ""}});
    WrapperExc e(QN_HERE, "Key", "Name", "value", info);
    WrapperExc copy = e;
    e.add(QN_HERE, "Outer");
    EXPECT_EQ(copy.getDepth(), 2);
    EXPECT_EQ(copy.getCause().getMessage(0), "vareval");
    info.newLine("x", 1);
    EXPECT_EQ(copy.getCause().getNMessages(), 1);

    WrapperExc bare(info);
    EXPECT_EQ(bare.getDepth(), 0);
    EXPECT_EQ(bare.getCause().getNMessages(), 2);
    WrapperExc withDetail(QN_HERE, "K", qnbase::ParamList{{"a", "b"}}, "det", info);
    EXPECT_EQ(withDetail.getDetail(0), "det");
    EXPECT_EQ(paramsOf(withDetail, 0), (Pairs{{"a", "b"}}));

    try {
        throw WrapperExc(QN_HERE, "Thrown", info);
    } catch (const qnbase::Exception& caught) {
        auto* wrapper = dynamic_cast<const WrapperExc*>(&caught);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->getCause().getNMessages(), 2);
    }
}

}  // namespace
