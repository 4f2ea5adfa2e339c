// Tests of property lists, their typed values and their validators.
#include "prop.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "catchexception.h"
#include "exception.h"
#include "solution.h"
#include "sparse.h"

using namespace qnbase;

namespace {

// The parts of a caught exception that the tests compare, copied out so that they outlive it.
struct Thrown {
    std::string key;
    std::string file;
    ParamList params;
    std::string detail;
};

// Runs f, which is expected to throw, and picks the entries at index 0 of message, file,
// parameters and detail.
Thrown thrown(const std::function<void()>& f) {
    const Exception e = expectException(f);
    return {e.getMessage(0), e.getFile(0), e.getParams()[0], e.getDetail(0)};
}

// Builds the expected list in place. The parentheses of the call keep the commas of the braced
// list inside a single argument of the EXPECT_EQ macro.
ParamList params(std::initializer_list<std::pair<std::string, std::string>> l) {
    return ParamList(l);
}

// Registers a small option vocabulary in this test's process.
class PropTest : public ::testing::Test {
protected:
    // The names are picked to collide: \"out\" is a full name and also the start of \"output\",
    // while \"simple\" and \"simplify\" share five letters. \"report\" and \"simplify\" have
    // defaults, \"out\" and \"output\" have none, and \"free\" is known but has no validator. Many
    // expected texts below list exactly these six names.
    void SetUp() override {
        Prop::setCheckGlobal("out", new ChkInt());
        Prop::setCheckGlobal("output", new ChkString());
        Prop::setCheckGlobal("report", new ChkInt(1));
        Prop::setCheckGlobal("simple", new ChkDouble());
        Prop::setCheckGlobal("simplify", new ChkDouble(0.5));
        Prop::setNoCheckGlobal("free");
    }
};

} // namespace

TEST(PropStrings, TolowerTouchesOnlyAsciiLetters) {
    // The characters @ and [ stand right before A and right after Z, and the backtick right before
    // a, so a range that is off by one would change them. The two escaped bytes are a UTF-8
    // letter, which must stay whole.
    std::string s = "AbZ@[\xC3\x84 z`";
    tolower(s);
    EXPECT_EQ(s, "abz@[\xC3\x84 z`");
    std::u16string w = u"\u00C4A\u0130Z";
    tolower(w);
    EXPECT_EQ(w, u"\u00C4a\u0130z");
}

TEST(PropStrings, MkVecStr) {
    EXPECT_EQ(mkVecStr(3, "a", "", "gt"), (VecStr{"a", "", "gt"}));
    EXPECT_TRUE(mkVecStr(0).empty());
    VecStr out{"old", "older"};
    // The form with an output argument replaces the old contents instead of appending to them.
    mkVecStr(out, 1, "gt");
    EXPECT_EQ(out, VecStr{"gt"});
    // A negative count is refused with std::length_error in both forms, while a count of 0 gives
    // an empty vector.
    EXPECT_THROW(mkVecStr(-1), std::length_error);
    EXPECT_THROW(mkVecStr(out, -1), std::length_error);
}

TEST_F(PropTest, NameCompletion) {
    // Completion ignores case and accepts any unique beginning. A full name wins over longer names
    // that begin with it, so \"out\" is not ambiguous although \"output\" exists.
    struct Case {
        std::string given;
        std::string completed;
    } cases[] = {{"out", "out"},       {"OUTP", "output"},     {"Rep", "report"},
                 {"simple", "simple"}, {"simpli", "simplify"}, {"fr", "free"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(Prop::getCanName(c.given), c.completed);
    }

    Thrown t = thrown([] { Prop::getCanName("SIMP"); });
    EXPECT_EQ(t.key, "Non_unique_completion_of_property_name");
    EXPECT_EQ(t.file, "prop");
    // The failure reports the name in lower case, with the candidates in ascending order and
    // separated by blanks.
    EXPECT_EQ(t.params, params({{"Property_name", "simp"}, {"Possible_completions", "simple simplify"}}));

    // An empty name is the beginning of all registered names, so all six come back as candidates.
    t = thrown([] { Prop::getCanName(""); });
    EXPECT_EQ(t.key, "Non_unique_completion_of_property_name");
    EXPECT_EQ(t.params[1].second, "free out output report simple simplify");

    t = thrown([] { Prop::getCanName("Xy"); });
    EXPECT_EQ(t.key, "Unknown_or_unsupported_property");
    EXPECT_EQ(t.params, params({{"Property", "xy"}}));
}

TEST_F(PropTest, NamesRegisteredWithCapitalsCompleteToThemselves) {
    Prop::setNoCheckGlobal("outProp.radius");
    Prop::setCheckGlobal("outProp.axis", new ChkInt());
    // Matching ignores the case of the registered name too, but the result has the registered
    // spelling: \"OUTPROP.R\" becomes \"outProp.radius\". \"outpu\" is already past the point
    // where the names part.
    struct Case {
        std::string given;
        std::string completed;
    } cases[] = {{"outProp.radius", "outProp.radius"}, {"OUTPROP.R", "outProp.radius"},
                 {"outprop.a", "outProp.axis"},        {"out", "out"},
                 {"outpu", "output"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(Prop::getCanName(c.given), c.completed);
    }
    // Three names begin with \"outp\" when case is ignored, so both capitalised names and
    // \"output\" are listed.
    Thrown t = thrown([] { Prop::getCanName("OutP"); });
    EXPECT_EQ(t.key, "Non_unique_completion_of_property_name");
    EXPECT_EQ(t.params, params({{"Property_name", "outp"},
                                {"Possible_completions", "outProp.axis outProp.radius output"}}));

    // init and set reach one entry, under the registered spelling.
    Prop p;
    p.setDouble("outProp.radius", 1.0);
    // The lower-case name completes to the entry set above and replaces its 1.0. The new value is
    // unchecked, which is why it is read below with getAnyUnchecked.
    p.initDouble("outprop.radius", 2.0);
    p.init("OUTPROP.AXIS", 3);
    EXPECT_EQ(p.getPropNames(), (VecStr{"outProp.axis", "outProp.radius"}));
    EXPECT_EQ(boost::any_cast<double>(p.getAnyUnchecked("outProp.radius")), 2.0);
    // The stored 3 becomes readable with getInt once the check has accepted it.
    p.check("outProp.axis", false);
    EXPECT_EQ(p.getInt("outProp.axis"), 3);

    // The registry itself keeps byte order.
    VecStr names;
    Prop::getAllPropNames(names);
    // In byte order a capital P comes before a small p, so the outProp names stand between \"out\"
    // and \"output\".
    EXPECT_EQ(names, (VecStr{"free", "out", "outProp.axis", "outProp.radius", "output", "report", "simple", "simplify"}));
}

// The registry is shared by the whole process, so the result depends on no other name having been
// registered before in the same process.
TEST(PropRegistry, EmptyNameCompletesTheOnlyName) {
    Prop::setNoCheckGlobal("only");
    EXPECT_EQ(Prop::getCanName(""), "only");
    VecStr names{"junk"};
    Prop::getAllPropNames(names);
    EXPECT_EQ(names, VecStr{"only"});
}

TEST_F(PropTest, InitCompletesAndFailsWithoutStoring) {
    Prop p;
    p.initInt("REP", 3);
    EXPECT_EQ(p.getPropNames(), VecStr{"report"});
    // Name completion comes before storing, so neither of the two failed calls leaves an entry,
    // and the list still holds just \"report\".
    EXPECT_EQ(thrown([&] { p.initInt("simp", 1); }).key, "Non_unique_completion_of_property_name");
    EXPECT_EQ(thrown([&] { p.initString("nothing", "x"); }).key, "Unknown_or_unsupported_property");
    EXPECT_EQ(p.getPropNames(), VecStr{"report"});
}

TEST_F(PropTest, UncheckedValuesCannotBeRead) {
    Prop p;
    p.initInt("report", 3);
    // An init value is present but counts as not given until it is checked: got and isInt answer
    // false, and getInt fails as for a missing name. The unchecked read is the way to see it
    // before that.
    EXPECT_FALSE(p.got("report"));
    EXPECT_FALSE(p.isInt("report"));
    EXPECT_EQ(boost::any_cast<int>(p.getAnyUnchecked("report")), 3);
    Thrown t = thrown([&] { p.getInt("report"); });
    EXPECT_EQ(t.key, "Property_not_given");
    EXPECT_EQ(t.params, params({{"Property", "report"}}));
    // Even the unchecked read fails when the list has no entry under the name, though \"out\" is
    // registered.
    EXPECT_EQ(thrown([&] { p.getAnyUnchecked("out"); }).key, "Property_not_given");

    // A successful check turns the entry into a given one, and the same reads now work.
    p.check("report", false);
    EXPECT_TRUE(p.got("report"));
    EXPECT_EQ(p.getInt("report"), 3);
}

TEST_F(PropTest, SetUsesTheExactName) {
    Prop p;
    // The set family neither folds case nor completes, so \"Out\" and \"out\" are different
    // entries. Its values count as checked at once.
    p.setInt("Out", 2);
    EXPECT_EQ(p.getInt("Out"), 2);
    EXPECT_EQ(thrown([&] { p.getInt("out"); }).key, "Property_not_given");
    p.setInt("unregistered", 1); // the set family needs no registry
    p.assertChecked();
}

TEST_F(PropTest, CheckConvertsToTheCanonicalType) {
    // Names and values alternate, and all values arrive as strings. The names are completed here,
    // while the values keep their text until they are checked.
    Prop p(mkVecStr(6, "REPORT", " 7 ", "simpli", "0.25", "outp", "Mixed"));
    p.checkAllNoDefaults();
    p.assertChecked();
    // The check has replaced the text \" 7 \" by the int 7, and \"0.25\" by a double, so the typed
    // reads succeed.
    EXPECT_EQ(p.getInt("report"), 7);
    EXPECT_EQ(p.getDouble("simplify"), 0.25);
    EXPECT_EQ(p.getString("output"), "Mixed");
}

TEST_F(PropTest, CheckWithDefaults) {
    Prop p;
    // With false as second argument, an absent property is left alone and no entry appears.
    p.check("report", false);
    EXPECT_TRUE(p.getPropNames().empty());

    // With true, an absent property takes the validator's default, here the 1 given at
    // registration, and counts as checked.
    p.check("report", true);
    EXPECT_EQ(p.getInt("report"), 1);

    // No default: an empty unchecked entry stays, listed but not objected to.
    p.check("out", true);
    EXPECT_EQ(p.getPropNames(), (VecStr{"out", "report"}));
    EXPECT_FALSE(p.got("out"));
    p.assertChecked();

    // The list's own validator is the only one asked.
    p.setCheck("simplify", new ChkDouble(9.0));
    // The registered validator would give 0.5. The 9.0 shows that a validator set on the list
    // takes the place of the registered one.
    p.check("simplify", true);
    EXPECT_EQ(p.getDouble("simplify"), 9.0);

    // Names the registry cannot help with fail, leaving the empty entry.
    EXPECT_EQ(thrown([&] { p.check("free", true); }).params, params({{"Property", "free"}}));
    EXPECT_EQ(thrown([&] { p.check("unknown", true); }).key, "Unknown_or_unsupported_property");
    // Both failed checks have left an entry without a value, so \"free\" and \"unknown\" are
    // listed as well.
    EXPECT_EQ(p.getPropNames(), (VecStr{"free", "out", "report", "simplify", "unknown"}));
}

TEST_F(PropTest, CheckedValuesAreNotValidatedAgain) {
    Prop p;
    // A value stored with set is already checked, so later checks leave it alone. Neither the
    // registered integer validator nor the one set on the list below gets to reject the text.
    p.setString("report", "not a number");
    p.check("report", true);
    p.setCheck("report", new ChkInt());
    p.check("report", false);
    EXPECT_EQ(p.getString("report"), "not a number");
}

TEST_F(PropTest, RejectedValueNamesTheValueAndWhatIsValid) {
    struct Case {
        const char* name;
        boost::any value;
        const char* text; // null: the value is not named
    } cases[] = {
        {"string", std::string("abc"), "abc"},
        {"int", 0, "0"},
        {"double", 2.5, "2.5"},
        {"vector", VecInt{1}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prop p;
        // This validator replaces the registered one for \"report\". The four values fail for
        // different reasons: text that is no number, an int below 1, a double with a fraction, and
        // a vector.
        p.setCheck("report", new ChkIntInterval(1, 10));
        p.init("report", c.value);
        Thrown t = thrown([&] { p.check("report", false); });
        EXPECT_EQ(t.key, "Invalid_property_value");
        ParamList expected{{"Property_name", "report"}};
        // Strings and numbers are shown in the message as text. For a vector the entry is left
        // out, so the list of parameters is one shorter.
        if (c.text)
            expected.emplace_back("Property_value", c.text);
        expected.emplace_back("Valid_value", "An integer in the interval 1 <= x <= 10.\n");
        EXPECT_EQ(t.params, expected);
        EXPECT_FALSE(p.got("report"));
        // A rejected value stays in the list as it was, still unchecked and with its original
        // type.
        EXPECT_EQ(p.getAnyUnchecked("report").type(), c.value.type());
    }
}

TEST_F(PropTest, RegisteredValidatorsAreAlternatives) {
    Prop::setCheckGlobal("mode", new ChkInt());
    Prop::appendCheckGlobal("mode", new ChkString("auto", mkVecStr(2, "auto", "none")));
    Prop p;
    // \"AU\" is no integer, but it is a unique beginning of \"auto\", so the second validator
    // accepts it and stores the full word.
    p.initString("mode", "AU");
    p.check("mode", false);
    EXPECT_EQ(p.getString("mode"), "auto");
    p.initString("mode", "7");
    p.check("mode", false);
    // The text \"7\" is none of the words, but the integer validator takes it. The type of the
    // result thus depends on which alternative accepted the value.
    EXPECT_EQ(p.getInt("mode"), 7);
}

TEST_F(PropTest, HelpTexts) {
    Prop::setCheckGlobal("mode", new ChkInt());
    Prop::appendCheckGlobal("mode", new ChkDouble());
    Prop p;
    // Several validators are numbered from 1, one to a line, whereas a single validator is
    // described without a number.
    EXPECT_EQ(p.typeDescr("mode"), "1. An integer.\n2. A real number.\n");
    EXPECT_EQ(Prop::typeDescrGlobal("mode"),
              "Property \"mode\" must be one of the following:\n1. An integer.\n2. A real number.\n");
    EXPECT_EQ(p.typeDescr("report"), "An integer.\n");
    EXPECT_EQ(Prop::typeDescrGlobal("report"), "Property \"report\" must be:\nAn integer.\n");
    const std::string noCheck = "No check is applied on the value of property \"free\".\n";
    EXPECT_EQ(p.typeDescr("free"), noCheck);
    EXPECT_EQ(Prop::typeDescrGlobal("free"), noCheck);
    p.setCheck("free", new ChkAny());
    EXPECT_EQ(p.typeDescr("free"), "Anything.\n");
    // The help functions look for the exact name. \"FREE\" fails although getCanName would
    // complete it to \"free\", so a caller has to complete the name first.
    for (const char* name : {"unknown", "FREE"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(thrown([&] { p.typeDescr(name); }).key, "Unknown_or_unsupported_property");
        EXPECT_EQ(thrown([&] { Prop::typeDescrGlobal(name); }).key, "Unknown_or_unsupported_property");
        VecStr out;
        EXPECT_EQ(thrown([&] { p.validStrings(name, out); }).key, "Unknown_or_unsupported_property");
        EXPECT_EQ(thrown([&] { Prop::descriptionsGlobal(name, out); }).key,
                  "Unknown_or_unsupported_property");
    }
}

TEST_F(PropTest, ValidStringsWalkTheValidators) {
    Prop::setCheckGlobal("mode", new ChkString("a", 2, "a", "first", "b", "second"));
    Prop::appendCheckGlobal("mode", new ChkVectorString(mkVecStr(1, "zzz")));
    // The old entry must vanish, since the first validator that has words replaces the contents of
    // the output.
    VecStr out{"stale"};
    Prop::validStringsGlobal("mode", out);
    EXPECT_EQ(out, (VecStr{"a", "b"})); // the vector kind leaves what the first one wrote
    Prop::descriptionsGlobal("mode", out);
    EXPECT_EQ(out, (VecStr{"first", "second"}));

    Prop p;
    // The list's own validator hides the registered ones. As an integer validator has no words,
    // the output keeps what the caller put there.
    p.setCheck("mode", new ChkInt());
    out = {"kept"};
    p.validStrings("mode", out);
    EXPECT_EQ(out, VecStr{"kept"});
}

TEST_F(PropTest, NoCheckNameNeedsTheListsOwnValidator) {
    Prop p;
    p.initString("free", "x");
    // Registration without a validator makes the name known, so init works, but check finds
    // nothing to ask and fails until the list has a validator of its own.
    EXPECT_EQ(thrown([&] { p.check("free", false); }).params, params({{"Property", "free"}}));
    p.setCheck("free", new ChkString());
    p.check("free", false);
    EXPECT_EQ(p.getString("free"), "x");
}

TEST_F(PropTest, AssertCheckedListsUncheckedNamesAscending) {
    Prop p;
    p.init("report", std::string("1"));
    p.init("out", std::string("2"));
    // This entry is checked because it came through set, so the failure below does not name it.
    p.setInt("simple", 1);
    Thrown t = thrown([&] { p.assertChecked(); });
    EXPECT_EQ(t.key, "Unknown_or_unsupported_property");
    // The names come in ascending order within a single parameter, although \"report\" was added
    // first.
    EXPECT_EQ(t.params, params({{"Property", "out report"}}));
    p.remove("out");
    EXPECT_EQ(thrown([&] { p.assertChecked(); }).params, params({{"Property", "report"}}));
}

TEST_F(PropTest, ConstructorFromPairs) {
    // Three strings leave \"report\" without a value, so the whole list is refused.
    EXPECT_EQ(thrown([] { Prop p(mkVecStr(3, "out", "1", "report")); }).key,
              "Properties_and_values_must_come_in_pairs");
    // \"sim\" could be \"simple\" or \"simplify\", and the constructor passes on the completion
    // failure.
    EXPECT_EQ(thrown([] { Prop p(mkVecStr(4, "out", "1", "sim", "2")); }).key,
              "Non_unique_completion_of_property_name");
    EXPECT_TRUE(Prop(VecStr{}).getPropNames().empty());
    Prop p(mkVecStr(4, "REPORT", "1", "rep", "2"));
    // Both names complete to \"report\", so there is one entry and the later pair wins. It is
    // unchecked, as after init.
    EXPECT_EQ(boost::any_cast<std::string>(p.getAnyUnchecked("report")), "2");
    EXPECT_FALSE(p.got("report"));
}

TEST_F(PropTest, CopyConstructionCopiesAssignmentShares) {
    auto nested = std::make_shared<Prop>();
    Prop a;
    a.setInt("n", 1);
    a.set("nested", nested);

    // Copy construction makes a separate set of entries, whereas the assignment below makes both
    // objects refer to the same one.
    Prop copied(a);
    Prop shared;
    shared = a;
    a.setInt("n", 2);
    copied.setInt("only", 3);

    EXPECT_EQ(copied.getInt("n"), 1);
    EXPECT_FALSE(a.got("only"));
    // The change made through a is visible here, and the removal below works in the other
    // direction too. Code that needs an independent list must use the copy constructor.
    EXPECT_EQ(shared.getInt("n"), 2);
    shared.remove("n");
    EXPECT_FALSE(a.got("n"));

    nested->setInt("inner", 4);
    // The copy holds the same pointer to the nested list, so a change inside it is seen through
    // the copied list as well.
    EXPECT_EQ(copied.get<PropPtr>("nested")->getInt("inner"), 4);
    EXPECT_TRUE(copied.isProp("nested"));
}

TEST_F(PropTest, CopyMergesAndRemoveIgnoresAbsentNames) {
    Prop a;
    a.setInt("x", 1);
    a.setInt("y", 1);
    Prop b;
    b.initInt("report", 5);
    b.setCheck("report", new ChkIntInterval(0, 3));
    b.setInt("y", 2);
    // copy merges: entries of b replace those of the same name in a, others are added, and \"x\"
    // stays. Each entry keeps its checked or unchecked state.
    a.copy(b);
    EXPECT_EQ(a.getPropNames(), (VecStr{"report", "x", "y"}));
    EXPECT_EQ(a.getInt("y"), 2);
    EXPECT_FALSE(a.got("report"));
    // The 5 lies outside 0 to 3. The registered integer validator would have accepted it, so the
    // rejection comes from the validator copied from b.
    EXPECT_EQ(thrown([&] { a.check("report", false); }).key,
              "Invalid_property_value"); // validator came along
    b.setInt("y", 3);
    // The entries themselves were copied, so the later change in b does not reach a, unlike after
    // an assignment.
    EXPECT_EQ(a.getInt("y"), 2);

    // Neither remove nor clear treats an absent name as an error.
    a.remove("absent");
    a.clear("absent");
    EXPECT_EQ(a.getPropNames().size(), 3u);
    a.clear("x");
    a.clearAll();
    EXPECT_TRUE(a.getPropNames().empty());
}

TEST(PropValues, ReadsNeedTheExactStoredType) {
    Prop p;
    p.setInt("n", 1);
    EXPECT_TRUE(p.isInt("n"));
    EXPECT_FALSE(p.isDouble("n"));
    // A read does not convert: an int is not returned as a double. The failure differs from that
    // of a missing property and names the requested type in its detail.
    Thrown t = thrown([&] { p.getDouble("n"); });
    EXPECT_EQ(t.key, "Internal_error_property_processing");
    EXPECT_EQ(t.file, "prop");
    EXPECT_TRUE(t.params.empty());
    EXPECT_EQ(t.detail, "get<>: Property \"n\" does not have type double");

    p.setVectorInt("v", VecInt{1});
    EXPECT_FALSE(p.isVector2Int("v"));
    // VecInt is a type of its own for typed reads, so asking for the plain std::vector<int> fails.
    EXPECT_EQ(thrown([&] { p.get<std::vector<int>>("v"); }).key, "Internal_error_property_processing");

    p.setString("s", "x");
    EXPECT_EQ(thrown([&] { p.getWString("s"); }).key, "Internal_error_property_processing");

    // An empty value counts as given, but it matches no type. Reading it therefore fails as a type
    // mismatch and not as a missing property.
    p.set("empty", boost::any());
    EXPECT_TRUE(p.got("empty"));
    EXPECT_FALSE(p.isInt("empty"));
    EXPECT_EQ(thrown([&] { p.getInt("empty"); }).key, "Internal_error_property_processing");
    EXPECT_FALSE(p.isInt("absent"));
}

TEST(PropValues, EveryNamedKindRoundTrips) {
    Prop p;
    p.setInt("i", -3);
    p.setDouble("d", 0.5);
    p.setDcmplx("c", Dcmplx(1, 2));
    p.setString("s", "text");
    p.setWString("w", u"wide");
    p.setVectorInt("vi", VecInt{1, 2});
    p.setVectorDouble("vd", VecDouble{1.5});
    p.setVectorString("vs", VecStr{"a", "b"});
    p.setVectorWString("vw", VecWStr{u"x"});
    p.setVector2Int("ti", Vec2Int{{1}, {2, 3}});
    p.setVector2Double("td", Vec2Double{{0.5}});
    p.setVector2DString("ts", Vec2Str{{"a"}, {}});
    EXPECT_EQ(p.getInt("i"), -3);
    EXPECT_EQ(p.getDouble("d"), 0.5);
    EXPECT_EQ(p.getDcmplx("c"), Dcmplx(1, 2));
    EXPECT_EQ(p.getString("s"), "text");
    EXPECT_EQ(p.getWString("w"), u"wide");
    EXPECT_EQ(p.getVectorInt("vi"), (VecInt{1, 2}));
    EXPECT_EQ(p.getVectorDouble("vd"), VecDouble{1.5});
    EXPECT_EQ(p.getVectorString("vs"), (VecStr{"a", "b"}));
    EXPECT_EQ(p.getVectorWString("vw"), VecWStr{u"x"});
    EXPECT_EQ(p.getVector2Int("ti"), (Vec2Int{{1}, {2, 3}}));
    EXPECT_EQ(p.getVector2Double("td"), Vec2Double{{0.5}});
    EXPECT_EQ(p.getVector2DString("ts"), (Vec2Str{{"a"}, {}}));
    for (const char* name : {"i", "d", "c", "s", "vi", "vd", "vs", "ti"}) {
        SCOPED_TRACE(name);
        // The answers add up as 0 or 1 each, so a sum of 1 means that exactly one of the eight
        // type queries recognises the value.
        const int hits = p.isInt(name) + p.isDouble(name) + p.isDcmplx(name) + p.isString(name) +
                         p.isVectorInt(name) + p.isVectorDouble(name) + p.isVectorString(name) +
                         p.isVector2Int(name);
        EXPECT_EQ(hits, 1);
    }

    // The getter returns a copy, so changing it leaves the list as it was.
    VecInt returned = p.getVectorInt("vi");
    returned[0] = 9;
    EXPECT_EQ(p.getVectorInt("vi")[0], 1);
    // The reference form returns the stored object itself, hence the same address twice.
    EXPECT_EQ(&p.getVector2IntReference("ti"), &p.getVector2IntReference("ti"));
    EXPECT_EQ(p.getVector2IntReference("ti")[1][1], 3);
}

TEST(PropValues, InitFamilyStoresUnchecked) {
    Prop::setNoCheckGlobal("value");
    Prop p;
    p.initDouble("value", 1.0);
    EXPECT_FALSE(p.isDouble("value"));
    EXPECT_EQ(thrown([&] { p.getDouble("value"); }).key, "Property_not_given");
    // Each init replaces the entry together with its type, so after three different kinds the last
    // one, the table of strings, remains.
    p.initDcmplx("value", Dcmplx(1, 0));
    p.initVectorString("value", VecStr{"a"});
    p.initVector2DString("value", Vec2Str{{"a"}});
    EXPECT_EQ(p.getAnyUnchecked("value").type(), typeid(Vec2Str));
    // The name was registered without a validator, so the check below needs one on the list. This
    // one accepts any type and leaves the value unchanged.
    p.setCheck("value", new ChkAny());
    p.check("value", false);
    EXPECT_EQ(p.getVector2DString("value"), Vec2Str{{"a"}});
}

// A value that counts its copies.
struct Counted {
    // Copies raise this counter and moves do not, which tells the tests how a value travelled into
    // the list.
    static inline int copies = 0;
    Counted() = default;
    Counted(const Counted&) { ++copies; }
    Counted(Counted&&) noexcept = default;
};

TEST(PropValues, RvaluesAreMovedAndReferencesReadInPlace) {
    Prop::setNoCheckGlobal("value");
    Prop p;
    // The counter is shared by all objects of the type, so it is set back before the counting
    // starts.
    Counted::copies = 0;
    p.set("c", Counted());
    Counted held;
    // \"val\" completes to \"value\", and the value is moved along through the completion. The
    // moved-from object has no data, so it can still serve as the source of a copy below.
    p.init("val", std::move(held));
    EXPECT_EQ(Counted::copies, 0);
    p.set("lvalue", held);
    // An lvalue has to be copied because the caller keeps it, and exactly one copy is allowed on
    // the way in.
    EXPECT_EQ(Counted::copies, 1);
    EXPECT_EQ(p.getAnyUnchecked("value").type(), typeid(Counted));

    VecDouble big(1000, 2.5);
    // The address of the buffer is remembered before the move. Finding it again in the stored
    // vector proves that the 1000 numbers were taken over and not copied.
    const double* data = big.data();
    p.set("big", std::move(big));
    const VecDouble& stored = p.getReference<VecDouble>("big");
    EXPECT_EQ(stored.data(), data);
    EXPECT_EQ(&p.getReference<VecDouble>("big"), &stored);
    // The reference read is the typed read: same failures.
    Thrown t = thrown([&] { p.getReference<VecInt>("big"); });
    EXPECT_EQ(t.key, "Internal_error_property_processing");
    EXPECT_EQ(t.file, "prop");
    // The entry exists but has not been checked, so it fails as not given, in spite of the
    // matching type.
    EXPECT_EQ(thrown([&] { p.getReference<Counted>("value"); }).key, "Property_not_given");
    // An init that fails stores nothing.
    EXPECT_EQ(thrown([&] { p.init("unknown", VecDouble(3)); }).key, "Unknown_or_unsupported_property");
    EXPECT_FALSE(p.got("unknown"));
}

TEST(PropValues, CodeUnitTexts) {
    Prop p;
    // The numbers are read as 16-bit units: 0x10069 keeps its low 16 bits, 0x69, which is the
    // letter i. The 0 ends the text, so the x is lost and \"Hi\" remains.
    p.setVectorInt("t", VecInt{'H', 0x10069, 0, 'x'});
    EXPECT_EQ(std::u16string(p.getUString("t").utf16Str()), u"Hi");
    // Each row becomes one text. The empty row stays as an empty string, so the positions match,
    // and the two numbers of the last row form a surrogate pair for a single character.
    p.setVector2Int("rows", Vec2Int{{'a', 'b'}, {}, {0xD83D, 0xDE00}});
    VecUString texts = p.getVectorUString("rows");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(std::u16string(texts[0].utf16Str()), u"ab");
    EXPECT_TRUE(texts[1].empty());
    EXPECT_EQ(std::u16string(texts[2].utf16Str()), u"\U0001F600");
    p.setVector2Int("none", Vec2Int{});
    EXPECT_TRUE(p.getVectorUString("none").empty());
    // A table of rows is not accepted where a single row of numbers is needed.
    EXPECT_EQ(thrown([&] { p.getUString("rows"); }).key, "Internal_error_property_processing");
}

TEST(PropValues, OutsideObjectsAreShared) {
    auto sparse = std::make_shared<VecSparse>();
    sparse->emplace_back(2, 3);
    auto solution = std::make_shared<Solution>("temperature");
    Prop p;
    p.set("sparse", sparse);
    p.set("solution", solution);
    Prop copied(p);
    // The list stores the shared pointer, so the copied list leads to the same object and not to a
    // duplicate of it.
    EXPECT_EQ(copied.getVectorSparse("sparse"), sparse);
    EXPECT_EQ(copied.getVectorSparse("sparse")->at(0).getN(), 3);
    EXPECT_TRUE(copied.isSolution("solution"));
    EXPECT_FALSE(copied.isSolution("sparse"));
    EXPECT_EQ(copied.get<std::shared_ptr<Solution>>("solution")->getName(), "temperature");
}

namespace {

// Compares a and b as T if a holds a T. The flag tells \"different\" apart from \"not this type\",
// as both return false. The caller must have made sure that both types agree, since the cast of b
// throws otherwise.
template <class T> bool sameAs(const boost::any& a, const boost::any& b, bool& decided) {
    const T* x = boost::any_cast<T>(&a);
    if (!x || decided)
        return false;
    // Set before the comparison, so that an unequal pair also counts as recognised.
    decided = true;
    return *x == boost::any_cast<T>(b);
}

// Equality of the value kinds that the tests store; NaN equals NaN.
bool sameValue(const boost::any& a, const boost::any& b) {
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    if (a.type() != b.type())
        return false;
    // Doubles are handled on their own because NaN is not equal to itself, and a validator that
    // passes NaN on would look as if it had changed it.
    if (const auto* x = boost::any_cast<double>(&a)) {
        double y = boost::any_cast<double>(b);
        return *x == y || (std::isnan(*x) && std::isnan(y));
    }
    bool decided = false;
    // The chain stops at the first equal match. After a mismatch the remaining calls return at
    // once because the flag is set. For const char* and the pointer kinds, identity is compared
    // and not content.
    bool same = sameAs<int>(a, b, decided) || sameAs<long>(a, b, decided) || sameAs<float>(a, b, decided) ||
                sameAs<const char*>(a, b, decided) || sameAs<Dcmplx>(a, b, decided) ||
                sameAs<std::string>(a, b, decided) || sameAs<std::u16string>(a, b, decided) ||
                sameAs<VecStr>(a, b, decided) || sameAs<VecInt>(a, b, decided) ||
                sameAs<VecDouble>(a, b, decided) || sameAs<VecWStr>(a, b, decided) ||
                sameAs<PropPtr>(a, b, decided) || sameAs<VecProp>(a, b, decided) ||
                sameAs<Prop*>(a, b, decided) || sameAs<Array2DDoublePtr>(a, b, decided) ||
                sameAs<Array2DIntPtr>(a, b, decided) || sameAs<std::shared_ptr<Array<double, 1>>>(a, b, decided);
    // A type absent from the chain is reported as a test failure, so it cannot pass for a simple
    // inequality.
    if (!decided)
        ADD_FAILURE() << "sameValue: unexpected type " << a.type().name();
    return same;
}

// One row of the parse tables: what goes into a validator, whether it is accepted, and what the
// value must be afterwards.
struct ParseCase {
    const char* label;
    std::shared_ptr<Check> check;
    boost::any in;
    bool accepted;
    boost::any out; // for a rejection the input, which must stay as it was
};

void runParseCases(const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // parse changes its argument in place, so it works on a copy and c.in stays available for
        // the comparison after a rejection.
        boost::any v = c.in;
        EXPECT_EQ(c.check->parse(v), c.accepted);
        // For a rejected row the input itself is the expected value, so the empty last field of
        // such rows is not used.
        EXPECT_TRUE(sameValue(v, c.accepted ? c.out : c.in));
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// Gives a std::string for use in the tables. A bare literal would be stored as another type, which
// the validators refuse, as the \"c string\" row shows.
const std::string S(const char* s) {
    return s;
}

} // namespace

TEST(PropChecks, Numbers) {
    auto chkInt = std::make_shared<ChkInt>();
    // The arguments are the default and then the two bounds. With just two arguments there is no
    // default.
    auto interval = std::make_shared<ChkIntInterval>(5, 1, 10);
    auto dbl = std::make_shared<ChkDouble>();
    auto open = std::make_shared<ChkDoubleOpenInterval>(1e-10, 0.0, std::numeric_limits<double>::max());
    auto openClosed = std::make_shared<ChkDoubleOpenClosedInterval>(0.0, 1.0);
    auto closed = std::make_shared<ChkDoubleInterval>(0.0, 1.0);
    // The lower bound is above the upper one, so no number fits. Building such a validator is
    // allowed, and it rejects 1.5.
    auto empty = std::make_shared<ChkDoubleInterval>(2.0, 1.0);
    // Doubles are accepted as ints when they are whole and in range: -2147483648.0 is the smallest
    // int, while 2147483648.0 is one beyond the largest. The range matters because converting an
    // out-of-range double to int is undefined. Values of type long and float are refused even when
    // they would fit. NaN passes the plain double validator but no interval, since its comparisons
    // with the bounds are false.
    runParseCases({
        {"int", chkInt, 7, true, 7},
        {"whole double", chkInt, 7.0, true, 7},
        {"negative whole double", chkInt, -2147483648.0, true, INT_MIN},
        {"fraction", chkInt, 7.5, false, {}},
        {"nan to int", chkInt, kNaN, false, {}},
        {"inf to int", chkInt, kInf, false, {}},
        {"beyond int", chkInt, 3e9, false, {}},
        {"just beyond int", chkInt, 2147483648.0, false, {}},
        {"far beyond int", chkInt, -1e300, false, {}},
        {"text with blanks", chkInt, S(" 7 "), true, 7},
        {"text 7.0", chkInt, S("7.0"), false, {}},
        {"text hex", chkInt, S("0x10"), false, {}},
        {"long", chkInt, 7L, false, {}},
        {"float", chkInt, 7.0f, false, {}},
        {"c string", chkInt, "7", false, {}},
        {"empty", chkInt, boost::any(), false, {}},
        {"upper bound", interval, 10, true, 10},
        {"lower bound as double", interval, 1.0, true, 1},
        {"above", interval, 11, false, {}},
        {"text below", interval, S("0"), false, {}},
        {"int to double", dbl, 3, true, 3.0},
        {"nan", dbl, kNaN, true, kNaN},
        {"inf", dbl, -kInf, true, -kInf},
        {"text", dbl, S(" 2.5e1"), true, 25.0},
        {"bad text", dbl, S("2,5"), false, {}},
        {"open lower", open, 0.0, false, {}},
        {"open int", open, 5, true, 5.0},
        {"open kNaN", open, kNaN, false, {}},
        {"open-closed upper", openClosed, 1, true, 1.0},
        {"open-closed lower", openClosed, 0.0, false, {}},
        {"closed both", closed, 0.0, true, 0.0},
        {"closed kNaN", closed, kNaN, false, {}},
        {"closed text", closed, S("1"), true, 1.0},
        {"lower above upper", empty, 1.5, false, {}},
    });
}

TEST(PropChecks, ComplexNumbers) {
    auto c = std::make_shared<ChkDcmplx>(Dcmplx(0, 1));
    // The text must match as a whole: a blank before or inside the parentheses or any text after
    // them leads to rejection, unlike the integer validator, which accepts \" 7 \". A lone real
    // number gets the imaginary part 0.
    runParseCases({
        {"pair", c, S("(1,2)"), true, Dcmplx(1, 2)},
        {"real", c, S("1"), true, Dcmplx(1, 0)},
        {"parenthesised real", c, S("(1)"), true, Dcmplx(1, 0)},
        {"exponents", c, S("(-1e2,+.5)"), true, Dcmplx(-100, 0.5)},
        {"int", c, 4, true, Dcmplx(4, 0)},
        {"double", c, 2.5, true, Dcmplx(2.5, 0)},
        {"complex", c, Dcmplx(3, 4), true, Dcmplx(3, 4)},
        {"blank after comma", c, S("(1, 2)"), false, {}},
        {"leading blank", c, S(" (1,2)"), false, {}},
        {"trailing text", c, S("(1,2)x"), false, {}},
        {"missing parenthesis", c, S("(1,2"), false, {}},
        {"algebraic form", c, S("1+2i"), false, {}},
        {"empty text", c, S(""), false, {}},
        {"wide text", c, std::u16string(u"1"), false, {}},
    });
}

TEST(PropChecks, ChoiceMatching) {
    // \"no\" begins both \"none\" and \"normal\" and is ambiguous. One more letter decides:
    // \"non\" gives \"none\" and \"nor\" gives \"normal\".
    auto words = std::make_shared<ChkString>("none", mkVecStr(3, "none", "normal", "auto"));
    auto offset = std::make_shared<ChkString>(mkVecStr(2, "off", "offset"));
    auto one = std::make_shared<ChkString>(mkVecStr(1, "only"));
    // The input is turned to lower case but the words are not, so a word with a capital cannot be
    // matched, not even by itself. Words must be given in lower case.
    auto upper = std::make_shared<ChkString>(mkVecStr(2, "Auto", "b"));
    auto any = std::make_shared<ChkString>();
    // The result is the position in the given list, counted from 0, so \"b\" gives 0 and \"a\"
    // gives 1. An int is not taken as a ready-made index.
    auto index = std::make_shared<ChkStringToIndex>("x", mkVecStr(2, "b", "a"));
    runParseCases({
        {"AUTO", words, S("AUTO"), true, S("auto")},
        {"a", words, S("a"), true, S("auto")},
        {"nor", words, S("nor"), true, S("normal")},
        {"non", words, S("non"), true, S("none")},
        {"none", words, S("none"), true, S("none")},
        {"ambiguous", words, S("no"), false, {}},
        {"no word", words, S("x"), false, {}},
        {"longer than every word", words, S("normally"), false, {}},
        {"empty among several", words, S(""), false, {}},
        {"wide string", words, std::u16string(u"auto"), false, {}},
        {"exact wins", offset, S("off"), true, S("off")},
        {"longer word", offset, S("OFFS"), true, S("offset")},
        {"shared prefix", offset, S("o"), false, {}},
        {"empty, one word", one, S(""), true, S("only")},
        {"upper-case word never matches", upper, S("Auto"), false, {}},
        {"upper-case word, lower input", upper, S("auto"), false, {}},
        {"no words: unchanged", any, S("Mixed Case"), true, S("Mixed Case")},
        {"no words: empty value", any, boost::any(), false, {}},
        {"index of A", index, S("A"), true, 1},
        {"index of b", index, S("b"), true, 0},
        {"index rejects an int", index, 0, false, {}},
    });

    boost::any v;
    EXPECT_TRUE(index->getDefault(v));
    // The default goes through the same lookup. When it is not in the list, the result is the
    // number of words, here 2, one past the last valid index.
    EXPECT_TRUE(sameValue(v, 2)); // "x" is not a valid string
    EXPECT_TRUE(ChkStringToIndex("a", mkVecStr(2, "b", "a")).getDefault(v));
    EXPECT_TRUE(sameValue(v, 1));
    // The count refers to pairs of a word and its description. \"a\" heads the second pair, so its
    // index is 1 although it is the third string.
    EXPECT_TRUE(ChkStringToIndex("a", 2, "b", "first", "a", "second").getDefault(v));
    EXPECT_TRUE(sameValue(v, 1));
    EXPECT_FALSE(ChkStringToIndex(mkVecStr(1, "a")).getDefault(v));
    EXPECT_THROW(ChkString("a", -1), std::length_error);
    EXPECT_THROW(ChkStringToIndex("a", -1), std::length_error);
}

TEST(PropChecks, Vectors) {
    auto words = std::make_shared<ChkVectorString>(mkVecStr(3, "auto", "none", "normal"));
    auto anyWords = std::make_shared<ChkVectorString>();
    auto ints = std::make_shared<ChkVectorInt>();
    auto doubles = std::make_shared<ChkVectorDouble>(1.5);
    auto wide = std::make_shared<ChkVectorWString>();
    // Each element is matched like a single string, and one bad element rejects the whole vector.
    // The input must then be unchanged, even though \"AU\" was matched before \"no\" failed. A
    // single value of the element type is wrapped into a vector, but the elements are not
    // converted: an int is refused for doubles, whereas the scalar double validator takes it.
    runParseCases({
        {"matched", words, VecStr{"AU", "non"}, true, VecStr{"auto", "none"}},
        {"one ambiguous", words, VecStr{"AU", "no"}, false, {}},
        {"single string", words, S("a"), true, VecStr{"auto"}},
        {"single ambiguous", words, S("no"), false, {}},
        {"empty vector", words, VecStr{}, true, VecStr{}},
        {"untouched without words", anyWords, VecStr{"Mixed", "CASE"}, true, VecStr{"Mixed", "CASE"}},
        {"string without words", anyWords, S("One"), true, VecStr{"One"}},
        {"vector of int", ints, VecInt{1, 2}, true, VecInt{1, 2}},
        {"int", ints, 3, true, VecInt{3}},
        {"double to ints", ints, 3.0, false, {}},
        {"double", doubles, 3.0, true, VecDouble{3.0}},
        {"int to doubles", doubles, 3, false, {}},
        {"vector of int to doubles", doubles, VecInt{3}, false, {}},
        {"wide", wide, std::u16string(u"w"), true, VecWStr{u"w"}},
        {"wide vector", wide, VecWStr{u"a", u"b"}, true, VecWStr{u"a", u"b"}},
        {"8-bit to wide", wide, S("w"), false, {}},
    });
}

TEST(PropChecks, OtherKinds) {
    auto any = std::make_shared<ChkAny>();
    auto wstr = std::make_shared<ChkWString>();
    auto prop = std::make_shared<ChkProp>();
    auto props = std::make_shared<ChkVectorProp>();
    auto nested = std::make_shared<Prop>();
    // A nested list has to come as a shared pointer. The raw pointer to the same object is
    // refused.
    runParseCases({
        {"any empty", any, boost::any(), true, boost::any()},
        {"any long", any, 5L, true, 5L},
        {"wide", wstr, std::u16string(u"x"), true, std::u16string(u"x")},
        {"8-bit to wide", wstr, S("x"), false, {}},
        {"nested", prop, nested, true, nested},
        {"raw pointer", prop, nested.get(), false, {}},
        {"nested lists", props, VecProp{nested}, true, VecProp{nested}},
    });
    // Arrays are taken only as a shared pointer of the element type and rank, and stay shared.
    auto reals = std::make_shared<ChkArray<double, 2>>();
    auto ints = std::make_shared<ChkArray<int, 2>>();
    auto table = std::make_shared<Array<double, 2>>();
    auto labels = std::make_shared<Array<int, 2>>();
    // Element type and number of dimensions must both fit exactly. Comparing the pointers
    // afterwards shows that the array was not copied.
    runParseCases({
        {"real table", reals, table, true, table},
        {"int table to reals", reals, labels, false, {}},
        {"real vector to table", reals, std::make_shared<Array<double, 1>>(), false, {}},
        {"int table", ints, labels, true, labels},
        {"real table to ints", ints, table, false, {}},
    });
    boost::any none;
    EXPECT_FALSE(reals->getDefault(none));
    // A validator without a default returns false and leaves the output as it was.
    EXPECT_TRUE(none.empty());
}

TEST(PropChecks, Defaults) {
    // Defaults are not checked against the validator's own limits: 7.0 is returned for the
    // interval 0 to 1, and \"zz\" for a list that holds just \"a\". A scalar default of a vector
    // validator comes back as a vector with one element.
    struct Case {
        const char* label;
        std::shared_ptr<Check> check;
        boost::any expected; // empty: no default
    } cases[] = {
        {"int", std::make_shared<ChkInt>(3), 3},
        {"int without", std::make_shared<ChkInt>(), {}},
        {"interval", std::make_shared<ChkIntInterval>(5, 1, 10), 5},
        {"interval without", std::make_shared<ChkIntInterval>(1, 10), {}},
        {"default outside bounds", std::make_shared<ChkDoubleInterval>(7.0, 0.0, 1.0), 7.0},
        {"open", std::make_shared<ChkDoubleOpenInterval>(1e-10, 0.0, 1.0), 1e-10},
        {"open-closed without", std::make_shared<ChkDoubleOpenClosedInterval>(0.0, 1.0), {}},
        {"double", std::make_shared<ChkDouble>(0.5), 0.5},
        {"complex", std::make_shared<ChkDcmplx>(Dcmplx(1, -1)), Dcmplx(1, -1)},
        {"string", std::make_shared<ChkString>("X"), S("X")},
        {"string not a valid word", std::make_shared<ChkString>("zz", mkVecStr(1, "a")), S("zz")},
        {"string without", std::make_shared<ChkString>(mkVecStr(1, "a")), {}},
        {"string vector", std::make_shared<ChkVectorString>(mkVecStr(1, "a"), mkVecStr(1, "a")), VecStr{"a"}},
        {"string vector without", std::make_shared<ChkVectorString>(mkVecStr(1, "a")), {}},
        {"int vector", std::make_shared<ChkVectorInt>(4), VecInt{4}},
        {"double vector without", std::make_shared<ChkVectorDouble>(), {}},
        {"wide", std::make_shared<ChkWString>(u"w"), std::u16string(u"w")},
        {"wide vector", std::make_shared<ChkVectorWString>(), {}},
        {"vector of lists", std::make_shared<ChkVectorProp>(), VecProp{}},
        {"any", std::make_shared<ChkAny>(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The earlier content shows whether getDefault touches its argument when there is no
        // default.
        boost::any v = S("previous");
        EXPECT_EQ(c.check->getDefault(v), !c.expected.empty());
        EXPECT_TRUE(sameValue(v, c.expected.empty() ? boost::any(S("previous")) : c.expected));
    }

    boost::any v;
    ASSERT_TRUE(ChkProp().getDefault(v));
    PropPtr fresh = boost::any_cast<PropPtr>(v);
    // The default of the list validator is a new, empty list and not a null pointer, so it can be
    // filled at once and also passes the validator's own parse.
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->getPropNames().empty());
    EXPECT_TRUE(ChkProp().parse(v));
    ASSERT_TRUE(ChkVectorProp().getDefault(v));
    EXPECT_TRUE(ChkVectorProp().parse(v));
}

TEST(PropChecks, Descriptions) {
    // The bounds are printed with up to 17 significant digits, so 0.1 appears as
    // 0.10000000000000001. The index validator lists its words in the given order, the vector
    // validator sorts them.
    struct Case {
        const char* label;
        std::shared_ptr<Check> check;
        std::string text;
    } cases[] = {
        {"any", std::make_shared<ChkAny>(), "Anything."},
        {"int", std::make_shared<ChkInt>(), "An integer."},
        {"double", std::make_shared<ChkDouble>(), "A real number."},
        {"complex", std::make_shared<ChkDcmplx>(Dcmplx()), "A complex number."},
        {"wide", std::make_shared<ChkWString>(), "A string."},
        {"int vector", std::make_shared<ChkVectorInt>(), "An int or a vector of ints."},
        {"double vector", std::make_shared<ChkVectorDouble>(), "A double or a vector of doubles."},
        {"wide vector", std::make_shared<ChkVectorWString>(),
         "A wide string or a cell vector of wide strings."},
        {"list", std::make_shared<ChkProp>(), "A shared pointer to a Prop object."},
        {"lists", std::make_shared<ChkVectorProp>(), "A vector of shared pointers to Prop objects."},
        {"real table", std::make_shared<ChkArray<double, 2>>(), "A 2-dimensional array."},
        {"int table", std::make_shared<ChkArray<int, 2>>(), "A 2-dimensional array."},
        {"string", std::make_shared<ChkString>(), "A string."},
        {"index without words", std::make_shared<ChkStringToIndex>(VecStr{}), "A string."},
        {"string vector", std::make_shared<ChkVectorString>(), "A string or a cell vector of strings."},
        {"int interval", std::make_shared<ChkIntInterval>(-1, 10),
         "An integer in the interval -1 <= x <= 10."},
        {"closed", std::make_shared<ChkDoubleInterval>(0.0, 1.0),
         "A real number in the interval 0 <= x <= 1."},
        {"open", std::make_shared<ChkDoubleOpenInterval>(0.5, kInf),
         "A real number in the interval 0.5 < x < inf."},
        {"open-closed", std::make_shared<ChkDoubleOpenClosedInterval>(-kInf, 0.1),
         "A real number in the interval -inf < x <= 0.10000000000000001."},
        {"one word", std::make_shared<ChkString>(mkVecStr(1, "on")),
         "The string \"on\".\n   Upper case may be used.\n   The string may be abbreviated."},
        {"words in given order", std::make_shared<ChkStringToIndex>("", mkVecStr(2, "on", "off")),
         "One of the strings \"on\" \"off\".\n   Upper case may be used.\n   The string may be abbreviated"
         " as long as it uniquely determines \n   one of these strings. "},
        {"vector words sorted", std::make_shared<ChkVectorString>(mkVecStr(2, "on", "off")),
         "One of the strings \"off\" \"on\".\n   or a cell vector of such strings. Upper case may be used.\n"
         "   The strings may be abbreviated as long as they uniquely determine \n   one of these strings. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The description must replace this text and not be appended to it.
        std::string text = "previous";
        c.check->typeDescr(text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(PropChecks, WordLists) {
    // The arguments are the default, the number of pairs, and then word and description in turn.
    ChkString words("a", 2, "b", "bee", "a", "ay");
    VecStr out{"stale"};
    words.validStrings(out);
    EXPECT_EQ(out, (VecStr{"b", "a"}));
    words.descriptions(out);
    EXPECT_EQ(out, (VecStr{"bee", "ay"}));
    ChkStringToIndex index("a", mkVecStr(1, "a"), mkVecStr(2, "d1", "d2"));
    index.descriptions(out);
    // The list form takes the descriptions as a separate vector. The second one is returned too,
    // although there is a single word.
    EXPECT_EQ(out, (VecStr{"d1", "d2"}));
    // Neither kind has a word list to offer here, the vector one in spite of its word, so both
    // calls must leave the output alone. These validators are not handed to a property list, so
    // the loop deletes them itself.
    for (const Check* c :
         std::initializer_list<const Check*>{new ChkVectorString(mkVecStr(1, "x")), new ChkInt()}) {
        out = {"kept"};
        c->validStrings(out);
        c->descriptions(out);
        EXPECT_EQ(out, VecStr{"kept"});
        delete c;
    }
}

TEST(PropValues, Arrays) {
    Array<double, 1> line(2);
    line(0) = 1.0;
    line(1) = 2.0;
    Prop p;
    // The list gets its own copy of the elements, so writing 9.0 to the original afterwards leaves
    // the stored 1.0 alone. The tables below behave differently because they are passed by shared
    // pointer.
    p.setArrayDouble("line", line);
    line(0) = 9.0;
    // The extra parentheses are needed because the comma between the template arguments would
    // otherwise split the macro argument.
    EXPECT_EQ((p.get<Array<double, 1>>("line")(0)), 1.0);

    auto grid = std::make_shared<Array<double, 2>>(2, 2);
    (*grid)(1, 1) = 4.0;
    p.setArray2DDouble("grid", grid);
    EXPECT_TRUE(p.isArray2DDouble("grid"));
    p.getArray2DDouble("grid")->operator()(1, 1) = 5.0;
    // The value was written through the pointer taken from the list, and the original grid shows
    // it, so both refer to one array.
    EXPECT_EQ((*grid)(1, 1), 5.0);
    EXPECT_EQ(Prop(p).getArray2DDouble("grid"), grid);

    p.set("ints", std::make_shared<Array<int, 2>>(1, 3));
    p.set("ids", std::make_shared<Array<int, 1>>(4));
    EXPECT_EQ(p.getArray2DInt("ints")->extent(1), 3u);
    EXPECT_EQ(p.getArrayInt("ids")->extent(0), 4u);
    EXPECT_FALSE(p.isArray2DDouble("ints"));
    EXPECT_EQ(thrown([&] { p.getArray2DDouble("ints"); }).key, "Internal_error_property_processing");

    Prop::setNoCheckGlobal("grid");
    // The name completes to \"grid\" and the checked entry is replaced by an unchecked one. The
    // type query therefore answers false, although the same array is stored.
    p.initArray2DDouble("GRID", grid);
    EXPECT_FALSE(p.isArray2DDouble("grid"));
}

TEST_F(PropTest, NullValidatorsAreNeverCalled) {
    // The name becomes known, so init accepts it, but there is no validator to call. The check
    // fails instead of following the null pointer.
    Prop::setCheckGlobal("mode", nullptr);
    Prop::appendCheckGlobal("report", nullptr);
    Prop p;
    p.initInt("mode", 1);
    EXPECT_EQ(thrown([&] { p.check("mode", false); }).key, "Unknown_or_unsupported_property");
    // The appended null does not count as a second validator: the text has neither numbering nor
    // the plural heading.
    EXPECT_EQ(Prop::typeDescrGlobal("report"), "Property \"report\" must be:\nAn integer.\n");
    p.setCheck("report", new ChkIntInterval(5, 6));
    // Setting null takes the list's own validator away. The interval 5 to 6 would reject the 2,
    // but the registered integer validator is in charge again and accepts it.
    p.setCheck("report", nullptr);
    p.initInt("report", 2);
    p.check("report", false);
    EXPECT_EQ(p.getInt("report"), 2);
}
