// Tests of the geometry library's initialisation: the option vocabulary against the table in
// data/geomoptions.txt, single registration under concurrent calls, and the factory.
#include "initializegeom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "csgopts.h"
#include "exception.h"
#include "freshprocess.h"
#include "prop.h"
#include "serializable.h"

namespace {

using qnbase::Check;
using qnbase::Prop;
using qnbase::VecStr;

// One row of the options table, kept as raw text until expectedCheck turns it into a check object.
// A def of "-" means no default, and accepted holds "*", a comma list of words or a bracketed
// interval. Several rows may share a name, each adding one accepted form.
struct Registration {
    std::string name, kind, def, accepted;
};

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty string gives one empty piece.
// The separator must not be empty, since start would then never advance.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        // On the last piece at is npos, so the count is far too large and substr cuts it to the
        // rest of the string.
        out.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return out;
        start = at + sep.size();
    }
}

// Problems are reported without stopping: a missing file gives no rows and a malformed row is
// dropped. The caller's row count assertion then ends the test.
std::vector<Registration> readTable() {
    const auto path = std::filesystem::path(TV_GEOM_TEST_DATA_DIR) / "geomoptions.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<Registration> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = split(line, " | ");
        EXPECT_EQ(f.size(), 4u) << line;
        if (f.size() == 4) rows.push_back({f[0], f[1], f[2], f[3]});
    }
    return rows;
}

// Quotes let the table tell an empty default, written as two quote characters, from "-", which
// means none. Text that does not start with a quote comes back unchanged.
std::string unquote(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' ? s.substr(1, s.size() - 2) : s;
}

// Turns the table's symbolic limits into doubles. sameValue compares defaults with ==, so these
// constants must match the registered ones to the last bit. Other text goes to std::stod, which
// throws when it is not a number.
double bound(const std::string& s) {
    if (s == "max") return std::numeric_limits<double>::max();
    if (s == "pi") return 3.141592653589793;
    if (s == "2pi") return 2 * 3.141592653589793;
    if (s == "pi/2") return 3.141592653589793 / 2;
    return std::stod(s);
}

// The words of a choice list and their descriptions (empty when none are given).
void words(const std::string& accepted, VecStr& valid, VecStr& descriptions) {
    // "on=Yes,off=No" gives the words on, off and the descriptions Yes, No, while "on,off" leaves
    // descriptions untouched. A description cannot contain a comma, because the list is split
    // there first.
    for (const std::string& w : split(accepted, ",")) {
        const std::size_t eq = w.find('=');
        valid.push_back(w.substr(0, eq));
        if (eq != std::string::npos) descriptions.push_back(w.substr(eq + 1));
    }
}

// The check that a table row describes, built independently of the registration code.
std::unique_ptr<Check> expectedCheck(const Registration& r) {
    const bool hasDef = r.def != "-";
    if (r.kind == "ChkAny") return std::make_unique<qnbase::ChkAny>();
    if (r.kind == "ChkInt")
        return hasDef ? std::make_unique<qnbase::ChkInt>(std::stoi(r.def)) : std::make_unique<qnbase::ChkInt>();
    if (r.kind == "ChkDouble")
        return hasDef ? std::make_unique<qnbase::ChkDouble>(bound(r.def)) : std::make_unique<qnbase::ChkDouble>();
    // Strips the bracket at each end, so "[0,2pi]" becomes "0" and "2pi". Interval rows need a
    // default: "-" would make std::stoi or std::stod throw.
    if (r.kind.find("Interval") != std::string::npos) {
        const auto ends = split(r.accepted.substr(1, r.accepted.size() - 2), ",");
        if (r.kind == "ChkIntInterval")
            return std::make_unique<qnbase::ChkIntInterval>(std::stoi(r.def), std::stoi(ends[0]), std::stoi(ends[1]));
        if (r.kind == "ChkDoubleInterval")
            return std::make_unique<qnbase::ChkDoubleInterval>(bound(r.def), bound(ends[0]), bound(ends[1]));
        // The kind decides that the interval is open; the bracket in the table is just
        // cross-checked against it.
        EXPECT_EQ(r.accepted.front(), '(');
        return std::make_unique<qnbase::ChkDoubleOpenInterval>(bound(r.def), bound(ends[0]), bound(ends[1]));
    }
    if (r.kind == "ChkString" || r.kind == "ChkStringToIndex") {
        const bool index = r.kind == "ChkStringToIndex";
        if (r.accepted == "*") {
            EXPECT_FALSE(index);
            return hasDef ? std::make_unique<qnbase::ChkString>(unquote(r.def)) : std::make_unique<qnbase::ChkString>();
        }
        VecStr valid, descriptions;
        words(r.accepted, valid, descriptions);
        if (index) return std::make_unique<qnbase::ChkStringToIndex>(unquote(r.def), valid, descriptions);
        if (!hasDef) return std::make_unique<qnbase::ChkString>(valid);
        // No descriptions in the row selects the constructor without them, so the expected check
        // is built from the same information as the row.
        if (descriptions.empty()) return std::make_unique<qnbase::ChkString>(unquote(r.def), valid);
        return std::make_unique<qnbase::ChkString>(unquote(r.def), valid, descriptions);
    }
    if (r.kind == "ChkVectorString") {
        if (!hasDef) return std::make_unique<qnbase::ChkVectorString>();
        VecStr def;
        // Splitting the inside of an empty list still yields one empty piece, and the filter below
        // drops it so that the default becomes an empty vector. A quoted empty word is two
        // characters long here and survives as an empty string.
        for (const std::string& w : split(r.def.substr(1, r.def.size() - 2), ","))
            if (!w.empty()) def.push_back(unquote(w));
        VecStr valid, descriptions;
        if (r.accepted != "*") words(r.accepted, valid, descriptions);
        return std::make_unique<qnbase::ChkVectorString>(def, valid);
    }
    if (r.kind == "ChkVectorInt") return std::make_unique<qnbase::ChkVectorInt>();
    if (r.kind == "ChkVectorDouble") return std::make_unique<qnbase::ChkVectorDouble>();
    if (r.kind == "ChkArrayInt2") return std::make_unique<qnbase::ChkArray<int, 2>>();
    if (r.kind == "ChkArrayDouble2") return std::make_unique<qnbase::ChkArray<double, 2>>();
    if (r.kind == "ChkCsgOpts") return std::make_unique<qngeom::ChkCsgOpts>();
    if (r.kind == "ChkVector2Int") return std::make_unique<qngeom::ChkVector2Int>();
    // Reports the kind by name; the null result then stops the calling test at its ASSERT_TRUE
    // before the check is used.
    ADD_FAILURE() << "unknown kind " << r.kind;
    return nullptr;
}

// Equal type and value, for the types that defaults take.
bool sameValue(const boost::any& a, const boost::any& b) {
    // With the types known to be equal, testing a through the pointer form of any_cast is enough,
    // and the casts of b below cannot throw. An int 1 and a double 1.0 count as different.
    if (a.type() != b.type()) return false;
    if (auto* i = boost::any_cast<int>(&a)) return *i == boost::any_cast<int>(b);
    if (auto* d = boost::any_cast<double>(&a)) return *d == boost::any_cast<double>(b);
    if (auto* s = boost::any_cast<std::string>(&a)) return *s == boost::any_cast<std::string>(b);
    if (auto* v = boost::any_cast<VecStr>(&a)) return *v == boost::any_cast<VecStr>(b);
    // Option objects are compared by three of their flags, and the two pointers must differ: a
    // default that handed out the same shared object twice would fail here.
    if (auto* o = boost::any_cast<std::shared_ptr<qngeom::CsgOpts>>(&a)) {
        const auto& p = boost::any_cast<const std::shared_ptr<qngeom::CsgOpts>&>(b);
        return *o && p && *o != p && (*o)->kernelFlag1 == p->kernelFlag1 && (*o)->kernelFlag8 == p->kernelFlag8 &&
               (*o)->kernelFlag11 == p->kernelFlag11;
    }
    ADD_FAILURE() << "no comparison for " << a.type().name();
    return false;
}

// Rebuilds the expected checks from the table and compares them with the live registry: names,
// type descriptions, valid words, word descriptions and defaults.
TEST(InitializeGeomTest, VocabularyMatchesTheTable) {
    const std::vector<Registration> rows = readTable();
    ASSERT_EQ(rows.size(), 214u);
    // The map points into rows, so rows must not change from here on. The 214 rows cover 192
    // names, so 22 rows are further forms of a name already seen.
    std::map<std::string, std::vector<const Registration*>> byName;
    std::vector<std::string> order;
    for (const Registration& r : rows) {
        // The lookup creates an empty list at the first sight of a name, which is how order
        // receives each name once and in table order.
        if (byName[r.name].empty()) order.push_back(r.name);
        byName[r.name].push_back(&r);
    }
    ASSERT_EQ(order.size(), 192u);

    // The registrations add exactly these names to a process where no test registered them yet.
    IN_FRESH_PROCESS({
        VecStr before;
        Prop::getAllPropNames(before);
        qngeom::initializeGeom();
        VecStr after;
        Prop::getAllPropNames(after);
        EXPECT_EQ(after.size() - before.size(), 192u);
    });
    qngeom::initializeGeom();

    for (const std::string& name : order) {
        SCOPED_TRACE(name);
        const auto& regs = byName[name];
        const std::string text = Prop::typeDescrGlobal(name);
        // A "none" row stands for a name registered without a check, so there is no check to build
        // or default to compare.
        if (regs.front()->kind == "none") {
            EXPECT_EQ(regs.size(), 1u);
            EXPECT_EQ(text.find("No check"), 0u) << text;
            continue;
        }
        // The accepted forms in registration order, one numbered line each when there are several.
        std::string lines;
        std::unique_ptr<Check> firstDefault;
        VecStr valid, descriptions;
        for (std::size_t k = 0; k < regs.size(); ++k) {
            std::unique_ptr<Check> c = expectedCheck(*regs[k]);
            ASSERT_TRUE(c);
            std::string t;
            c->typeDescr(t);
            // Two forms give "1. ...\n2. ...\n"; a single form gives its description without a
            // number.
            lines += (regs.size() > 1 ? std::to_string(k + 1) + ". " : "") + t + "\n";
            c->validStrings(valid);
            c->descriptions(descriptions);
            boost::any probe;
            // The first form that has a default supplies the option's default. The move leaves c
            // null, so it has to be the last use of c in the loop.
            if (!firstDefault && c->getDefault(probe)) firstDefault = std::move(c);
        }
        // Keeps the subtraction below from wrapping around. Only the tail is compared, since the
        // text may begin with more than the forms.
        ASSERT_GE(text.size(), lines.size());
        EXPECT_EQ(text.substr(text.size() - lines.size()), lines);
        VecStr gotValid, gotDescriptions;
        Prop::validStringsGlobal(name, gotValid);
        Prop::descriptionsGlobal(name, gotDescriptions);
        EXPECT_EQ(gotValid, valid);
        EXPECT_EQ(gotDescriptions, descriptions);

        Prop p;
        // Checking an empty Prop with true fills in the default, which is then compared with the
        // one from the table.
        p.check(name, true);
        if (firstDefault) {
            boost::any expected;
            firstDefault->getDefault(expected);
            EXPECT_TRUE(sameValue(p.getAny(name), expected));
        } else {
            // Without a default the name may be absent or present with an empty value; both pass.
            EXPECT_FALSE(p.got(name) && !p.getAnyUnchecked(name).empty());
        }
    }
}

// Runs f and returns the message key of a qnbase::Exception, or "none" when nothing is thrown.
// Other exception types pass through to the test framework.
template <class F> std::string keyOf(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e.getMessage(0);
    }
    return "none";
}

TEST(InitializeGeomTest, OptionsCheckAndComplete) {
    qngeom::initializeGeom();
    // Each call uses its own Prop, so cases cannot affect each other. The value is returned after
    // the check to show conversions, such as "on" becoming 1 for solidify.
    auto checked = [](const std::string& name, const boost::any& value) {
        Prop p;
        p.init(name, value);
        p.check(Prop::getCanName(name), true);
        return p.getAny(Prop::getCanName(name));
    };
    Prop empty;
    empty.check("gtol", true);
    EXPECT_EQ(empty.getDouble("gtol"), 1e-10);
    EXPECT_EQ(keyOf([&] { checked("gtol", 0.0); }), "Invalid_property_value");
    EXPECT_EQ(boost::any_cast<int>(checked("solidify", std::string("on"))), 1);

    struct Case {
        const char* name;
        boost::any value;
        const char* key;
    };
    const Case cases[] = {
        {"face all", std::string("all"), "none"},
        {"face auto", std::string("auto"), "none"},
        {"face list", qnbase::VecInt{3, 1}, "none"},
        {"face other word", std::string("some"), "Invalid_property_value"},
        {"edge none", std::string("none"), "none"},
        {"compfac auto", std::string("auto"), "Invalid_property_value"},
        {"paircand list", VecStr{"a", "b"}, "none"},
        {"wrkpln array", std::make_shared<Array<double, 2>>(), "none"},
        {"wrkpln int array", std::make_shared<Array<int, 2>>(), "Invalid_property_value"},
        {"edges int array", std::make_shared<Array<int, 2>>(), "none"},
        {"nargout negative", -1, "Invalid_property_value"},
        {"faceangle 2pi", 2 * 3.141592653589793, "none"},
        {"extrangle above pi/2", 1.6, "Invalid_property_value"},
        {"stltolabs 0", 0.0, "none"},
        {"out", 1, "Unknown_or_unsupported_property"},
        {"inAssocIDs table", qnbase::Vec2Int{{1}, {2, 3}}, "none"},
        {"outAssocIDs one ID", qnbase::VecInt{1}, "Invalid_property_value"},
        {"thisAssocID one int", 4, "none"},
        {"transform anything", std::string("yes"), "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first word is the property and the rest labels the case: "face list" tests face. The
        // copy is needed because the vector returned by split is gone after this statement.
        const std::string name = split(c.name, " ").front();
        EXPECT_EQ(keyOf([&] { checked(name, c.value); }), c.key);
    }
    EXPECT_EQ(Prop::getCanName("prettyp"), "prettyprint");
    // An exact name wins over longer ones such as faceangle, whereas "fac" below fits several
    // names and throws. "out" comes back unchanged, and the check in the table above then refuses
    // it.
    EXPECT_EQ(Prop::getCanName("face"), "face");
    EXPECT_EQ(Prop::getCanName("out"), "out");
    EXPECT_EQ(keyOf([] { Prop::getCanName("fac"); }), "Non_unique_completion_of_property_name");
}

TEST(InitializeGeomTest, CurvatureOutputNamesKeepTheirCapitals) {
    qngeom::initializeGeom();
    for (const std::string name : {"curvProp.radius", "curvProp.center", "curvProp.axis"}) {
        SCOPED_TRACE(name);
        std::string lowered = name;
        qnbase::tolower(lowered);
        EXPECT_EQ(Prop::getCanName(name), name);
        EXPECT_EQ(Prop::getCanName(lowered), name);
        // A value given through init lands where getCurvatureProperties sets it.
        Prop p;
        p.init(lowered, 1.5);
        p.setDouble(name, 2.5);
        // Had init stored 1.5 under the lowered spelling, two names would be listed here. One name
        // holding 2.5 shows that both calls reached the same entry.
        EXPECT_EQ(p.getPropNames(), VecStr{name});
        EXPECT_EQ(p.getDouble(name), 2.5);
    }
    // Completion ignores case too, and "R" is enough to tell radius from center and axis.
    EXPECT_EQ(Prop::getCanName("CURVPROP.R"), "curvProp.radius");
}

// Needs a fresh process, because an earlier test in this one may already have registered the
// vocabulary and no first call would be left to race for.
TEST(InitializeGeomTest, ConcurrentFirstCallsRegisterOnce) {
    IN_FRESH_PROCESS({
        // A call that returns finds the whole vocabulary, whoever ran the registration.
        std::atomic<int> complete{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                qngeom::initializeGeom();
                // Looks up a name straight after this thread's own call, so a call that returned
                // while another thread was still registering could be noticed.
                if (Prop::getCanName("virtopp") == "virtopprocess") ++complete;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(complete.load(), 8);
        qngeom::initializeGeom();
        // Every forms list holds its forms once; forms are numbered when there are several.
        const std::string twoForms = Prop::typeDescrGlobal("paircand");
        EXPECT_NE(twoForms.find("\n2. "), std::string::npos);
        EXPECT_EQ(twoForms.find("\n3. "), std::string::npos);
        EXPECT_EQ(Prop::typeDescrGlobal("gtol").find("\n1. "), std::string::npos);
        EXPECT_EQ(qnbase::Serializable::createEmpty("AssocAttrib")->getClassID(), "AssocAttrib");
    });
}

}  // namespace
