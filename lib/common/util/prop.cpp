// Property lists, their process-wide validator registry and the string helpers of the prop module.
#include "prop.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <locale>
#include <set>
#include <sstream>
#include <stdexcept>

#include "exception.h"
#include "stringutil.h"

namespace qnbase {

namespace {

using CheckList = qnvec::Vector<std::shared_ptr<Check>>;

// The validators by registered name, and every registered name under its lower-cased form,
// where name completion looks for it: a registered name keeps its spelling (capitals
// included) and is reached by any spelling of a prefix.
struct Registry {
    // An empty list means that the name is known but has no validator, which differs from a
    // missing key.
    std::map<std::string, CheckList> checks;
    // Sorted by the lower-cased name first, so names sharing a prefix are neighbours, as
    // prefixMatch requires. Spellings that differ in case only are kept as separate pairs.
    std::set<std::pair<std::string, std::string>> folded;
};

// Created on first use so that no other library's initialiser can run before it exists.
Registry& globalChecks() {
    // The construction is guarded by the language, but the contents carry no lock: registering a
    // name must not overlap with lookups in other threads.
    static Registry registry;
    return registry;
}

// Changes the letters A to Z only and ignores the locale, so 8-bit and 16-bit strings fold alike
// and other characters stay as they are.
template <class S> void asciiLower(S& s) {
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<typename S::value_type>(c - 'A' + 'a');
    }
}

// The registered validators of name, registering the name when it is new.
CheckList& registerName(const std::string& name) {
    Registry& reg = globalChecks();
    std::string lowered = name;
    asciiLower(lowered);
    // Registering a name again adds no second pair. The subscript below creates the empty list
    // that marks a new name as known.
    reg.folded.emplace(std::move(lowered), name);
    return reg.checks[name];
}

// Each of the n arguments must be a zero-terminated string. The caller starts and ends the
// argument list and has checked n.
void appendStrings(VecStr& out, int n, va_list args) {
    for (int i = 0; i < n; ++i)
        out.emplace_back(va_arg(args, const char*));
}

// compare cuts the range at the end of s, so a word shorter than the prefix does not match; an
// empty prefix matches every word.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

enum class Match { None, Unique, Ambiguous };

// Decides what lowered selects among sorted words, given found, the first word not less
// than lowered: an exact match or a prefix of exactly one word is unique. The words that
// begin with lowered stand together, so the word after found settles uniqueness.
template <class It, class Key> Match prefixMatch(It found, It last, const std::string& lowered, Key key) {
    // found is the smallest word not less than lowered. If it does not begin with lowered, no
    // later word does either.
    if (found == last || !startsWith(key(*found), lowered))
        return Match::None;
    // The exact match is tested before the neighbour, so among "tol" and "tolx" the text "tol" is
    // unique while "to" is ambiguous.
    if (key(*found).size() == lowered.size())
        return Match::Unique;
    auto next = std::next(found);
    if (next != last && startsWith(key(*next), lowered))
        return Match::Ambiguous;
    return Match::Unique;
}

// Takes the registered spelling as it is, without completion or case folding; callers with user
// input go through getCanName first. The list may be empty.
const CheckList& registeredChecks(const std::string& name) {
    const auto& reg = globalChecks().checks;
    auto it = reg.find(name);
    if (it == reg.end())
        QN_THROW("Unknown_or_unsupported_property", "Property", name);
    return it->second;
}

// The registered checks of name; an unknown name or one without validators is refused.
const CheckList& nonEmptyRegisteredChecks(const std::string& name) {
    const CheckList& checks = registeredChecks(name);
    if (checks.empty())
        QN_THROW("Unknown_or_unsupported_property", "Property", name);
    return checks;
}

// The validator attached to this list's entry of name, or null.
const Check* ownCheck(const detail::PropImpl& impl, const std::string& name) {
    // Null covers both a missing entry and an entry without its own validator. The pointer is
    // borrowed from the entry and ends with it.
    auto it = impl.entries.find(name);
    return it == impl.entries.end() ? nullptr : it->second.validator.get();
}

std::string noCheckText(const std::string& name) {
    return "No check is applied on the value of property \"" + name + "\".\n";
}

// The validator lines of typeDescr: numbered only when there are several.
std::string checkLines(const CheckList& checks) {
    std::string out;
    std::string text;
    for (std::size_t k = 0; k < checks.size(); ++k) {
        text.clear();
        checks[k]->typeDescr(text);
        if (checks.size() > 1)
            out += std::to_string(k + 1) + ". ";
        out += text + "\n";
    }
    return out;
}

std::string joined(const VecStr& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty())
            out += ' ';
        out += n;
    }
    return out;
}

// Keeps the low 16 bits of each number: 65601 becomes 65, the letter A. The result is passed on
// without a length, so a unit of 0 ends the text.
UString unitsToUString(const VecInt& units) {
    std::u16string buffer;
    buffer.reserve(units.size());
    for (int u : units)
        buffer.push_back(static_cast<char16_t>(static_cast<unsigned>(u) & 0xFFFFu));
    return UString(buffer.c_str());
}

// Validator helpers.

// An integral double that fits an int; the range is tested before the conversion.
bool wholeInt(double d, int& out) {
    // Written as a negated conjunction so that NaN is refused too. Converting a value outside the
    // int range would be undefined.
    if (!(d >= static_cast<double>(INT_MIN) && d <= static_cast<double>(INT_MAX)))
        return false;
    int i = static_cast<int>(d);
    // Converting back exposes a fraction: 3.0 passes as 3, while 2.5 is cut to 2 and refused.
    if (static_cast<double>(i) != d)
        return false;
    out = i;
    return true;
}

// Takes the value when it holds exactly T (an int converts exactly to a double).
template <class T, class U> bool takeExactly(const boost::any& v, U& out) {
    // The pointer form of any_cast yields null for another type instead of throwing.
    const T* x = boost::any_cast<T>(&v);
    if (x)
        out = *x;
    return x != nullptr;
}

// A number from a held 8-bit string; a conversion failure of the parser means "not a number".
template <class T> bool fromText(const boost::any& v, T& out, T (*parser)(const std::string&)) {
    const auto* s = boost::any_cast<std::string>(&v);
    if (!s)
        return false;
    // Only the parser's Exception is turned into a refusal; other failures, such as lack of
    // memory, pass through.
    try {
        out = parser(*s);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Replaces the value by x, reusing its storage when it already holds a T.
template <class T> void storeAs(boost::any& value, T x) {
    if (T* held = boost::any_cast<T>(&value)) {
        *held = std::move(x);
    } else {
        value = std::move(x);
    }
}

// The descriptions of the single, interval and vector kinds over one element type.
struct KindTexts {
    // The interval and vector texts are null for the string kind, which is instantiated for
    // ChkScalar alone.
    const char* scalar;
    const char* interval;
    const char* vector;
};

// Per element type: its descriptions and how a held value is taken as that type.
template <class T> struct Kind;

template <> struct Kind<int> {
    static constexpr KindTexts text{"An integer.", "An integer in the interval ",
                                    "An int or a vector of ints."};
    // Accepts an int, a double with a whole value, or text that parseInt takes. A held 4.0 gives
    // 4; a held 4.5 is refused at once.
    static bool from(const boost::any& v, int& out) {
        if (takeExactly<int>(v, out))
            return true;
        if (const auto* d = boost::any_cast<double>(&v))
            return wholeInt(*d, out);
        return fromText(v, out, qnutil::parseInt);
    }
};

template <> struct Kind<double> {
    static constexpr KindTexts text{"A real number.", "A real number in the interval ",
                                    "A double or a vector of doubles."};
    // An int is widened, so 3 becomes 3.0, and 8-bit text goes through parseDouble.
    static bool from(const boost::any& v, double& out) {
        return takeExactly<double>(v, out) || takeExactly<int>(v, out) ||
               fromText(v, out, qnutil::parseDouble);
    }
};

template <> struct Kind<std::u16string> {
    static constexpr KindTexts text{"A string.", nullptr, nullptr};
    // Takes wide strings only; an 8-bit string is not converted.
    static bool from(const boost::any& v, std::u16string& out) { return takeExactly<std::u16string>(v, out); }
};

// Serves both ends of an interval: for the upper end the caller swaps the arguments and passes x
// as lower. NaN fails either way. For an open lower bound 0 and a closed upper bound 1, 0 is
// refused and 1 accepted.
template <Bound B> bool above(double lower, double x) {
    return B == Bound::Open ? lower < x : lower <= x;
}

constexpr const char* relation(Bound b) {
    return b == Bound::Open ? " < " : " <= ";
}

// The complex text forms r, (r) and (r,i), read as the standard extraction reads them with
// white-space skipping off, in the "C" locale; the whole text must be consumed.
bool complexFromText(const std::string& text, Dcmplx& out) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in.unsetf(std::ios::skipws);
    Dcmplx c;
    in >> c;
    // Reading stops at the first character that does not fit, so the rest must be tested: "2x"
    // yields 2 and is refused here. out is written only after this test.
    if (in.fail() || in.peek() != std::char_traits<char>::eof())
        return false;
    out = c;
    return true;
}

// Reads n pairs (word, description) of zero-terminated strings.
void readWordPairs(int n, va_list args, VecStr& words, VecStr& descriptions) {
    // Tested before the cast, which would turn a negative count into a huge reservation.
    if (n < 0)
        throw std::length_error("negative count of valid strings");
    words.reserve(static_cast<std::size_t>(n));
    descriptions.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        words.emplace_back(va_arg(args, const char*));
        descriptions.emplace_back(va_arg(args, const char*));
    }
}

// Sorts a copy for the binary search. The words should be in lower case, as the text compared with
// them is lower-cased and they are not.
VecStr sortedCopy(const VecStr& words) {
    VecStr sorted = words;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The sorted word that text selects as a unique prefix (after lower-casing), or null.
const std::string* matchWord(const VecStr& sorted, const std::string& text) {
    std::string lowered = text;
    tolower(lowered);
    auto found = std::lower_bound(sorted.begin(), sorted.end(), lowered);
    auto key = [](const std::string& w) -> const std::string& { return w; };
    return prefixMatch(found, sorted.end(), lowered, key) == Match::Unique ? &*found : nullptr;
}

// Description of a choice validator with words: the listing and the abbreviation rule.
std::string choiceText(const VecStr& words, bool vector) {
    std::string text = words.size() == 1 ? "The string" : "One of the strings";
    for (const auto& w : words)
        text += " \"" + w + "\"";
    text += vector ? ".\n   or a cell vector of such strings. Upper case may be used.\n   The strings may be "
                     "abbreviated"
                   : ".\n   Upper case may be used.\n   The string may be abbreviated";
    if (words.size() == 1)
        return text + ".";
    return text + (vector ? " as long as they uniquely determine \n   one of these strings. "
                          : " as long as it uniquely determines \n   one of these strings. ");
}

} // namespace

void tolower(std::string& s) {
    asciiLower(s);
}

void tolower(std::u16string& s) {
    asciiLower(s);
}

// n must equal the number of strings that follow, since the argument list carries no count of its
// own. The strings are copied.
VecStr mkVecStr(int n, ...) {
    if (n < 0)
        throw std::length_error("mkVecStr: negative count");
    VecStr out;
    out.reserve(static_cast<std::size_t>(n));
    va_list args;
    va_start(args, n);
    appendStrings(out, n, args);
    va_end(args);
    return out;
}

// The count is tested first, so a negative one leaves out unchanged; otherwise its former contents
// are replaced.
void mkVecStr(VecStr& out, int n, ...) {
    if (n < 0)
        throw std::length_error("mkVecStr: negative count");
    out.clear();
    out.reserve(static_cast<std::size_t>(n));
    va_list args;
    va_start(args, n);
    appendStrings(out, n, args);
    va_end(args);
}

// Validators without a word list inherit this and leave out as it was; so does descriptions below.
void Check::validStrings(VecStr&) const {}

void Check::descriptions(VecStr&) const {}

Check::~Check() = default;

Prop::Prop() : impl_(std::make_shared<detail::PropImpl>()) {}

// Gives the new list entries of its own, so later changes stay separate. The validators in the
// entries are still shared.
Prop::Prop(const Prop& other) : impl_(std::make_shared<detail::PropImpl>(*other.impl_)) {}

// Expects name, value, name, value. The values are stored as strings and unchecked, so check must
// accept them before the getters see them as given.
Prop::Prop(const VecStr& namesAndValues) : impl_(std::make_shared<detail::PropImpl>()) {
    if (namesAndValues.size() % 2 != 0)
        QN_THROW("Properties_and_values_must_come_in_pairs");
    // Complete every name first so that a bad one stores nothing.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < namesAndValues.size(); i += 2)
        names.push_back(getCanName(namesAndValues[i]));
    // Two spellings that complete to the same property write the same entry, and the later value
    // stays.
    for (std::size_t i = 0; i < names.size(); ++i) {
        detail::PropEntry& e = impl_->entries[names[i]];
        e.value = namesAndValues[2 * i + 1];
        e.checked = 0;
    }
}

// Shares the entries of other instead of copying them: a later change through either object shows
// in both. Copy construction behaves differently.
Prop& Prop::operator=(const Prop& other) {
    impl_ = other.impl_;
    return *this;
}

Prop::~Prop() = default;

// Takes ownership of check, wrapping it first so that a failure during registration still deletes
// it. Earlier validators of the name are replaced. A null check leaves the name known but without
// validators.
void Prop::setCheckGlobal(const std::string& name, Check* check) {
    std::shared_ptr<Check> owned(check);
    CheckList& checks = registerName(name);
    checks.clear();
    if (owned)
        checks.push_back(std::move(owned));
}

// Adds an alternative: check tries the validators in the order they were appended and takes the
// first that accepts. A null check just registers the name.
void Prop::appendCheckGlobal(const std::string& name, Check* check) {
    std::shared_ptr<Check> owned(check);
    CheckList& checks = registerName(name);
    if (owned)
        checks.push_back(std::move(owned));
}

// The name stays available for completion and for setany, but check refuses an unchecked value of
// it unless the list's entry has its own validator.
void Prop::setNoCheckGlobal(const std::string& name) {
    registerName(name).clear();
}

// Lists the registered spellings in the byte order of the map, including names without validators.
void Prop::getAllPropNames(VecStr& out) {
    out.clear();
    for (const auto& [name, checks] : globalChecks().checks)
        out.push_back(name);
}

std::string Prop::typeDescrGlobal(const std::string& name) {
    const CheckList& checks = registeredChecks(name);
    if (checks.empty())
        return noCheckText(name);
    std::string out = "Property \"" + name + "\" must be";
    out += checks.size() == 1 ? ":\n" : " one of the following:\n";
    return out + checkLines(checks);
}

// Hands the same out to each validator in turn; what remains depends on whether a validator
// replaces or leaves it.
void Prop::validStringsGlobal(const std::string& name, VecStr& out) {
    for (const auto& c : registeredChecks(name))
        c->validStrings(out);
}

void Prop::descriptionsGlobal(const std::string& name, VecStr& out) {
    for (const auto& c : registeredChecks(name))
        c->descriptions(out);
}

// Completes any unique prefix, in any case, to the registered spelling. With "MaxIter" and
// "MaxStep" registered, "maxi" gives "MaxIter" and "max" fails with both listed as candidates.
std::string Prop::getCanName(const std::string& name) {
    std::string lowered = name;
    tolower(lowered);
    const auto& folded = globalChecks().folded;
    // An empty second member sorts before every spelling, so the search lands on the first pair
    // whose folded name is not less than lowered.
    auto found = folded.lower_bound({lowered, std::string()});
    auto key = [](const std::pair<std::string, std::string>& e) -> const std::string& { return e.first; };
    switch (prefixMatch(found, folded.end(), lowered, key)) {
    case Match::Unique:
        return found->second;
    case Match::Ambiguous: {
        VecStr candidates;
        // All candidates follow found directly, so the walk stops at the first name without the
        // prefix.
        for (auto c = found; c != folded.end() && startsWith(c->first, lowered); ++c)
            candidates.push_back(c->second);
        QN_THROW("Non_unique_completion_of_property_name",
                 StringParams{{"Property_name", lowered}, {"Possible_completions", joined(candidates)}});
    }
    case Match::None:
        break;
    }
    QN_THROW("Unknown_or_unsupported_property", "Property", lowered);
}

// Takes ownership and uses name as given, creating an entry without a value if needed. The checked
// state is untouched, so an accepted value is not tested again. Null returns the property to the
// global validators.
void Prop::setCheck(const std::string& name, Check* check) {
    std::shared_ptr<Check> owned(check);
    impl_->entries[name].validator = std::move(owned);
}

void Prop::initany(const std::string& name, const boost::any& value) {
    initany(name, boost::any(value));
}

// Completion comes first, so an unknown or ambiguous name throws before any entry is touched. The
// value counts as not given until check has accepted it.
void Prop::initany(const std::string& name, boost::any&& value) {
    std::string canonical = getCanName(name);
    detail::PropEntry& e = impl_->entries[canonical];
    // The swap avoids a copy and leaves the former value in the caller's expiring object.
    e.value.swap(value);
    e.checked = 0;
}

void Prop::setany(const std::string& name, const boost::any& value) {
    setany(name, boost::any(value));
}

// Stores under the exact name, without completion, and marks the value as checked: validators are
// not run, so the caller vouches for type and range.
void Prop::setany(const std::string& name, boost::any&& value) {
    detail::PropEntry& e = impl_->entries[name];
    e.value.swap(value);
    e.checked = 1;
}

// A value that is unchecked or empty reports no type at all. The comparison is exact, so an int is
// not reported as a double.
bool Prop::is(const std::string& name, const boost::typeindex::type_index& type) const {
    auto it = impl_->entries.find(name);
    if (it == impl_->entries.end() || it->second.checked != 1 || it->second.value.empty())
        return false;
    return boost::typeindex::type_index(it->second.value.type()) == type;
}

void Prop::throwWrongType(const std::string& name, const std::string& typeName) {
    QN_THROW("Internal_error_property_processing",
             "get<>: Property \"" + name + "\" does not have type " + typeName);
}

// Turns an unchecked value into its accepted form or throws. An own validator replaces the global
// ones entirely; otherwise the registered ones are tried in order. For a missing value useDefault
// decides whether a default is sought.
void Prop::check(const std::string& name, bool useDefault) {
    auto& entries = impl_->entries;
    auto it = entries.find(name);
    if (it == entries.end() || it->second.value.empty()) {
        if (!useDefault)
            return;
        // The entry is created before a default is found, so the name may afterwards appear in
        // getPropNames without a value.
        detail::PropEntry& e = it == entries.end() ? entries[name] : it->second;
        if (e.validator) {
            // An own validator without a default ends the search; the property simply stays not
            // given.
            if (e.validator->getDefault(e.value))
                e.checked = 1;
            return;
        }
        for (const auto& c : nonEmptyRegisteredChecks(name)) {
            // The first validator that offers a default wins. If none does, that is no error.
            if (c->getDefault(e.value)) {
                e.checked = 1;
                return;
            }
        }
        return;
    }
    detail::PropEntry& e = it->second;
    // Parsing is not repeatable: ChkChoice<int> replaces a word by its position and would refuse
    // that int on a second run.
    if (e.checked == 1)
        return;
    if (e.validator) {
        if (e.validator->parse(e.value)) {
            e.checked = 1;
            return;
        }
    } else {
        for (const auto& c : nonEmptyRegisteredChecks(name)) {
            // A validator that refuses must leave the value unchanged, because the next one starts
            // from it.
            if (c->parse(e.value)) {
                e.checked = 1;
                return;
            }
        }
    }
    // The message shows the value when it is a string, int or double; for other types it names
    // just the property and what is valid.
    StringParams params{{"Property_name", name}};
    if (const auto* s = boost::any_cast<std::string>(&e.value)) {
        params.emplace_back("Property_value", *s);
    } else if (const auto* i = boost::any_cast<int>(&e.value)) {
        params.emplace_back("Property_value", qnutil::toString(*i));
    } else if (const auto* d = boost::any_cast<double>(&e.value)) {
        params.emplace_back("Property_value", qnutil::toString(*d));
    }
    params.emplace_back("Valid_value", typeDescr(name));
    QN_THROW("Invalid_property_value", params);
}

// Stops at the first invalid value; those accepted before it stay converted and checked. Missing
// values are not filled in.
void Prop::checkAllNoDefaults() {
    VecStr names = getPropNames();
    for (const auto& name : names)
        check(name, false);
}

// Gathers every value that no check has accepted and names them in one failure. Entries that
// merely carry a validator are skipped.
void Prop::assertChecked() const {
    VecStr unchecked;
    for (const auto& [name, e] : impl_->entries) {
        if (e.checked == 0 && !e.value.empty())
            unchecked.push_back(name);
    }
    if (!unchecked.empty())
        QN_THROW("Unknown_or_unsupported_property", "Property", joined(unchecked));
}

// An unchecked value counts as not given. The reference points into the entry and must not outlive
// its removal.
const boost::any& Prop::getAny(const std::string& name) const {
    auto it = impl_->entries.find(name);
    if (it == impl_->entries.end() || it->second.checked != 1)
        QN_THROW("Property_not_given", "Property", name);
    return it->second.value;
}

// Also returns values still waiting for check, and an empty one when the entry holds just a
// validator.
const boost::any& Prop::getAnyUnchecked(const std::string& name) const {
    auto it = impl_->entries.find(name);
    if (it == impl_->entries.end())
        QN_THROW("Property_not_given", "Property", name);
    return it->second.value;
}

// Defaults stored by check count as given too.
bool Prop::got(const std::string& name) const {
    auto it = impl_->entries.find(name);
    return it != impl_->entries.end() && it->second.checked == 1;
}

VecStr Prop::getPropNames() const {
    VecStr names;
    names.reserve(impl_->entries.size());
    for (const auto& [name, e] : impl_->entries)
        names.push_back(name);
    return names;
}

// An own validator hides the global descriptions, as it does in check. A name unknown to both
// throws.
std::string Prop::typeDescr(const std::string& name) const {
    if (const Check* own = ownCheck(*impl_, name)) {
        std::string text;
        own->typeDescr(text);
        return text + "\n";
    }
    const CheckList& checks = registeredChecks(name);
    if (checks.empty())
        return noCheckText(name);
    return checkLines(checks);
}

void Prop::validStrings(const std::string& name, VecStr& out) const {
    if (const Check* own = ownCheck(*impl_, name)) {
        own->validStrings(out);
    } else {
        validStringsGlobal(name, out);
    }
}

void Prop::descriptions(const std::string& name, VecStr& out) const {
    if (const Check* own = ownCheck(*impl_, name)) {
        own->descriptions(out);
    } else {
        descriptionsGlobal(name, out);
    }
}

// Drops the value together with the entry's own validator, so later checks use the global ones.
// The name is taken exactly; an absent one is ignored.
void Prop::remove(const std::string& name) {
    impl_->entries.erase(name);
}

void Prop::clear(const std::string& name) {
    impl_->entries.erase(name);
}

void Prop::clearAll() {
    impl_->entries.clear();
}

// Merges: entries of other replace those of the same name, with value, checked state and
// validator, while the remaining ones stay. Lists that share their entries after an assignment
// need no work.
void Prop::copy(const Prop& other) {
    if (other.impl_ == impl_)
        return;
    for (const auto& [name, e] : other.impl_->entries)
        impl_->entries[name] = e;
}

// This and the setters below go through setany, so the value is marked as checked and the name
// must be the registered spelling.
void Prop::setInt(const std::string& name, int value) {
    setany(name, value);
}
void Prop::setDouble(const std::string& name, double value) {
    setany(name, value);
}
void Prop::setDcmplx(const std::string& name, const Dcmplx& value) {
    setany(name, value);
}
void Prop::setString(const std::string& name, const std::string& value) {
    setany(name, value);
}
void Prop::setWString(const std::string& name, const std::u16string& value) {
    setany(name, value);
}
void Prop::setVectorInt(const std::string& name, const VecInt& value) {
    setany(name, value);
}
void Prop::setVectorDouble(const std::string& name, const VecDouble& value) {
    setany(name, value);
}
void Prop::setVectorString(const std::string& name, const VecStr& value) {
    setany(name, value);
}
void Prop::setVectorWString(const std::string& name, const VecWStr& value) {
    setany(name, value);
}
void Prop::setVector2Int(const std::string& name, const Vec2Int& value) {
    setany(name, value);
}
void Prop::setVector2Double(const std::string& name, const Vec2Double& value) {
    setany(name, value);
}
void Prop::setVector2DString(const std::string& name, const Vec2Str& value) {
    setany(name, value);
}

void Prop::setArrayDouble(const std::string& name, const Array<double, 1>& value) {
    setany(name, value);
}
// Moves the pointer in; the array itself is shared with any other holder and not copied.
void Prop::setArray2DDouble(const std::string& name, Array2DDoublePtr value) {
    setany(name, std::move(value));
}

// The init functions go through initany: the name may be abbreviated and the value must still pass
// check.
void Prop::initInt(const std::string& name, int value) {
    initany(name, value);
}
void Prop::initDouble(const std::string& name, double value) {
    initany(name, value);
}
void Prop::initDcmplx(const std::string& name, Dcmplx value) {
    initany(name, value);
}
void Prop::initString(const std::string& name, const std::string& value) {
    initany(name, value);
}
void Prop::initVectorString(const std::string& name, const VecStr& value) {
    initany(name, value);
}
void Prop::initVector2DString(const std::string& name, const Vec2Str& value) {
    initany(name, value);
}

void Prop::initArray2DDouble(const std::string& name, Array2DDoublePtr value) {
    initany(name, std::move(value));
}

int Prop::getInt(const std::string& name) const {
    return stored<int>(name);
}
double Prop::getDouble(const std::string& name) const {
    return stored<double>(name);
}
Dcmplx Prop::getDcmplx(const std::string& name) const {
    return stored<Dcmplx>(name);
}
std::string Prop::getString(const std::string& name) const {
    return stored<std::string>(name);
}
std::u16string Prop::getWString(const std::string& name) const {
    return stored<std::u16string>(name);
}
VecInt Prop::getVectorInt(const std::string& name) const {
    return stored<VecInt>(name);
}
VecDouble Prop::getVectorDouble(const std::string& name) const {
    return stored<VecDouble>(name);
}
VecStr Prop::getVectorString(const std::string& name) const {
    return stored<VecStr>(name);
}
VecWStr Prop::getVectorWString(const std::string& name) const {
    return stored<VecWStr>(name);
}
Vec2Int Prop::getVector2Int(const std::string& name) const {
    return stored<Vec2Int>(name);
}
// Avoids copying the rows; the reference holds as long as the entry keeps this value.
const Vec2Int& Prop::getVector2IntReference(const std::string& name) const {
    return stored<Vec2Int>(name);
}
Vec2Double Prop::getVector2Double(const std::string& name) const {
    return stored<Vec2Double>(name);
}
Vec2Str Prop::getVector2DString(const std::string& name) const {
    return stored<Vec2Str>(name);
}
Array2DDoublePtr Prop::getArray2DDouble(const std::string& name) const {
    return stored<Array2DDoublePtr>(name);
}
Array2DIntPtr Prop::getArray2DInt(const std::string& name) const {
    return stored<Array2DIntPtr>(name);
}
ArrayIntPtr Prop::getArrayInt(const std::string& name) const {
    return stored<ArrayIntPtr>(name);
}
std::shared_ptr<VecSparse> Prop::getVectorSparse(const std::string& name) const {
    return stored<std::shared_ptr<VecSparse>>(name);
}

// Text is stored here as a vector of code units, one int each, and not as a string.
UString Prop::getUString(const std::string& name) const {
    return unitsToUString(stored<VecInt>(name));
}

// Each row holds the code units of one string; an empty row gives an empty string.
VecUString Prop::getVectorUString(const std::string& name) const {
    const Vec2Int& rows = stored<Vec2Int>(name);
    VecUString out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(unitsToUString(row));
    return out;
}

// The type queries are answered by is, so they are false before check has accepted the value and
// may change with it: "4" becomes an int through ChkScalar<int>.
bool Prop::isInt(const std::string& name) const {
    return is(name, boost::typeindex::type_id<int>());
}
bool Prop::isDouble(const std::string& name) const {
    return is(name, boost::typeindex::type_id<double>());
}
bool Prop::isDcmplx(const std::string& name) const {
    return is(name, boost::typeindex::type_id<Dcmplx>());
}
bool Prop::isString(const std::string& name) const {
    return is(name, boost::typeindex::type_id<std::string>());
}
bool Prop::isVectorInt(const std::string& name) const {
    return is(name, boost::typeindex::type_id<VecInt>());
}
bool Prop::isVectorDouble(const std::string& name) const {
    return is(name, boost::typeindex::type_id<VecDouble>());
}
bool Prop::isVectorString(const std::string& name) const {
    return is(name, boost::typeindex::type_id<VecStr>());
}
bool Prop::isVector2Int(const std::string& name) const {
    return is(name, boost::typeindex::type_id<Vec2Int>());
}
bool Prop::isArray2DDouble(const std::string& name) const {
    return is(name, boost::typeindex::type_id<Array2DDoublePtr>());
}
bool Prop::isProp(const std::string& name) const {
    return is(name, boost::typeindex::type_id<PropPtr>());
}
bool Prop::isSolution(const std::string& name) const {
    return is(name, boost::typeindex::type_id<std::shared_ptr<Solution>>());
}

// Accepts the value in the type it has. With no default to offer, an absent property stays absent.
bool ChkAny::parse(boost::any&) const {
    return true;
}
bool ChkAny::getDefault(boost::any&) const {
    return false;
}
void ChkAny::typeDescr(std::string& text) const {
    text = "Anything.";
}

// Converts first and stores the result as T, so that later reads find one type whatever the input
// was. A refusal leaves the value as it was.
template <class T> bool ChkScalar<T>::parse(boost::any& value) const {
    T x;
    if (!Kind<T>::from(value, x))
        return false;
    storeAs(value, std::move(x));
    return true;
}

template <class T> void ChkScalar<T>::typeDescr(std::string& text) const {
    text = Kind<T>::text.scalar;
}

template <class T, Bound Low, Bound High> bool ChkInterval<T, Low, High>::parse(boost::any& value) const {
    T x;
    if (!Kind<T>::from(value, x))
        return false;
    // The bounds apply to the converted number: for an int interval from 1 to 4, a held 4.0 is
    // tested as 4 and accepted.
    if (!above<Low>(lower_, x) || !above<High>(x, upper_))
        return false;
    storeAs(value, x);
    return true;
}

template <class T, Bound Low, Bound High> void ChkInterval<T, Low, High>::typeDescr(std::string& text) const {
    // For a closed int interval from 1 to 4 this reads "An integer in the interval 1 <= x <= 4."
    text = std::string(Kind<T>::text.interval) + qnutil::toString(lower_) + relation(Low) + "x" +
           relation(High) + qnutil::toString(upper_) + ".";
}

// Brings all accepted forms to Dcmplx: real numbers get a zero imaginary part, and the text
// "(1,2)" gives 1 + 2i.
bool ChkDcmplx::parse(boost::any& value) const {
    Dcmplx c;
    if (const auto* z = boost::any_cast<Dcmplx>(&value)) {
        c = *z;
    } else if (const auto* d = boost::any_cast<double>(&value)) {
        c = Dcmplx(*d, 0.0);
    } else if (const auto* i = boost::any_cast<int>(&value)) {
        c = Dcmplx(*i, 0.0);
    } else if (const auto* s = boost::any_cast<std::string>(&value)) {
        if (!complexFromText(*s, c))
            return false;
    } else {
        return false;
    }
    value = c;
    return true;
}

bool ChkDcmplx::getDefault(boost::any& value) const {
    value = default_;
    return true;
}
void ChkDcmplx::typeDescr(std::string& text) const {
    text = "A complex number.";
}

namespace {

// Pairs each word with its position in valid before sorting, so a match leads back to the original
// order. The list {"none", "all"} becomes ("all", 1), ("none", 0).
qnvec::Vector<std::pair<std::string, int>> indexTable(const VecStr& valid) {
    qnvec::Vector<std::pair<std::string, int>> table;
    table.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i)
        table.emplace_back(valid[i], static_cast<int>(i));
    std::sort(table.begin(), table.end());
    return table;
}

// Left undefined on purpose of the two specialisations below: a choice yields either the word or
// its position.
template <class R> R choiceDefault(const std::string& def, const VecStr& valid);

template <> std::string choiceDefault(const std::string& def, const VecStr&) {
    return def;
}

template <> int choiceDefault(const std::string& def, const VecStr& valid) {
    // In {"off", "on"} the default "on" gives 1. A default that is not listed gives the size of
    // the list, here 2.
    return static_cast<int>(std::find(valid.begin(), valid.end(), def) - valid.begin());
}

// The unnamed pointer is not read; its type picks this overload or the one for int.
std::string choiceResult(const VecStr& valid, int position, const std::string*) {
    return valid[position];
}
int choiceResult(const VecStr&, int position, const int*) {
    return position;
}

} // namespace

template <class R>
ChkChoice<R>::ChkChoice(const std::string& def, const VecStr& valid)
    : default_(choiceDefault<R>(def, valid)), hasDefault_(true), valid_(valid), sorted_(indexTable(valid)) {}

template <class R>
ChkChoice<R>::ChkChoice(const std::string& def, const VecStr& valid, const VecStr& descriptions)
    : default_(choiceDefault<R>(def, valid)), hasDefault_(true), valid_(valid), descriptions_(descriptions),
      sorted_(indexTable(valid)) {}

// n counts pairs, so 2n strings must follow. The default and the search table depend on the words
// and are set once those have been read.
template <class R>
ChkChoice<R>::ChkChoice(const std::string& def, int n, ...) : default_(), hasDefault_(true) {
    va_list args;
    va_start(args, n);
    try {
        readWordPairs(n, args, valid_, descriptions_);
    } catch (...) {
        // The argument list must be ended on the failing path too, before the exception goes on.
        va_end(args);
        throw;
    }
    va_end(args);
    default_ = choiceDefault<R>(def, valid_);
    sorted_ = indexTable(valid_);
}

// Without a default the stored one is a mere placeholder, marked by hasDefault_.
template <class R>
ChkChoice<R>::ChkChoice(const VecStr& valid)
    : default_(choiceDefault<R>(std::string(), VecStr())), hasDefault_(false), valid_(valid),
      sorted_(indexTable(valid)) {}

template <class R> bool ChkChoice<R>::parse(boost::any& value) const {
    const auto* s = boost::any_cast<std::string>(&value);
    if (!s)
        return false;
    // Without a word list any string is accepted and kept as a string, also when R is int.
    if (sorted_.empty())
        return true;
    std::string lowered = *s;
    tolower(lowered);
    auto less = [](const std::pair<std::string, int>& e, const std::string& t) { return e.first < t; };
    auto found = std::lower_bound(sorted_.begin(), sorted_.end(), lowered, less);
    auto key = [](const std::pair<std::string, int>& e) -> const std::string& { return e.first; };
    // Abbreviations and capitals are resolved here: with {"none", "iter"} the text "IT" is stored
    // as "iter", or as 1 when R is int. An ambiguous prefix is refused like an unknown word.
    if (prefixMatch(found, sorted_.end(), lowered, key) != Match::Unique)
        return false;
    storeAs(value, choiceResult(valid_, found->second, static_cast<const R*>(nullptr)));
    return true;
}

template <class R> void ChkChoice<R>::typeDescr(std::string& text) const {
    text = valid_.empty() ? "A string." : choiceText(valid_, false);
}

// Replaces the contents of out, in the order given at construction, and does not append.
template <class R> void ChkChoice<R>::validStrings(VecStr& out) const {
    out = valid_;
}

template <class R> void ChkChoice<R>::descriptions(VecStr& out) const {
    out = descriptions_;
}

ChkVectorString::ChkVectorString() : hasDefault_(false) {}

ChkVectorString::ChkVectorString(const VecStr& valid) : hasDefault_(false), sorted_(sortedCopy(valid)) {}

ChkVectorString::ChkVectorString(const VecStr& def, const VecStr& valid)
    : default_(def), hasDefault_(true), sorted_(sortedCopy(valid)) {}

// The stored result is a vector of words; a single string becomes a vector of one.
bool ChkVectorString::parse(boost::any& value) const {
    VecStr words;
    if (const auto* v = boost::any_cast<VecStr>(&value)) {
        // Without a word list a vector needs no change, so copying it is avoided.
        if (sorted_.empty())
            return true;
        words = *v;
    } else if (const auto* s = boost::any_cast<std::string>(&value)) {
        words.push_back(*s);
    } else {
        return false;
    }
    if (!sorted_.empty()) {
        for (auto& w : words) {
            const std::string* word = matchWord(sorted_, w);
            // One word that does not match refuses the whole value. The words are a copy, so the
            // value keeps its original text.
            if (!word)
                return false;
            w = *word;
        }
    }
    value = std::move(words);
    return true;
}

bool ChkVectorString::getDefault(boost::any& value) const {
    return detail::storeDefault(hasDefault_, default_, value);
}

void ChkVectorString::typeDescr(std::string& text) const {
    text = sorted_.empty() ? "A string or a cell vector of strings." : choiceText(sorted_, true);
}

// A vector of T passes unchanged and a single T is wrapped. Other types are refused: an int is not
// widened for a vector of doubles.
template <class T> bool ChkVectorOf<T>::parse(boost::any& value) const {
    if (boost::any_cast<qnvec::Vector<T>>(&value))
        return true;
    const T* x = boost::any_cast<T>(&value);
    if (!x)
        return false;
    // The new vector copies *x before the assignment destroys the value that x points into.
    value = qnvec::Vector<T>(1, *x);
    return true;
}

template <class T> void ChkVectorOf<T>::typeDescr(std::string& text) const {
    text = Kind<T>::text.vector;
}

// Follows the same rule for wide strings; 8-bit strings are not converted.
bool ChkVectorWString::parse(boost::any& value) const {
    if (boost::any_cast<VecWStr>(&value))
        return true;
    const auto* w = boost::any_cast<std::u16string>(&value);
    if (!w)
        return false;
    value = VecWStr(1, *w);
    return true;
}

bool ChkVectorWString::getDefault(boost::any&) const {
    return false;
}
void ChkVectorWString::typeDescr(std::string& text) const {
    text = "A wide string or a cell vector of wide strings.";
}

// Tests the held type alone, so a null pointer passes as well.
bool ChkProp::parse(boost::any& value) const {
    return boost::any_cast<PropPtr>(&value) != nullptr;
}
bool ChkProp::getDefault(boost::any& value) const {
    // Each call creates a fresh list, so two properties do not share their default.
    value = std::make_shared<Prop>();
    return true;
}
void ChkProp::typeDescr(std::string& text) const {
    text = "A shared pointer to a Prop object.";
}

bool ChkVectorProp::parse(boost::any& value) const {
    return boost::any_cast<VecProp>(&value) != nullptr;
}
bool ChkVectorProp::getDefault(boost::any& value) const {
    value = VecProp();
    return true;
}
void ChkVectorProp::typeDescr(std::string& text) const {
    text = "A vector of shared pointers to Prop objects.";
}

// Element type and dimension must both match, as the held pointer type includes them; a
// one-dimensional array does not pass for a matrix.
template <class T, int R> bool ChkArray<T, R>::parse(boost::any& value) const {
    return boost::any_cast<std::shared_ptr<Array<T, R>>>(&value) != nullptr;
}
template <class T, int R> bool ChkArray<T, R>::getDefault(boost::any&) const {
    return false;
}
template <class T, int R> void ChkArray<T, R>::typeDescr(std::string& text) const {
    text = "A " + std::to_string(R) + "-dimensional array.";
}

// The template members are defined in this source file, so other sources can link only against the
// combinations instantiated here. A new element type or pair of bounds needs its own line.
template class ChkScalar<int>;
template class ChkScalar<double>;
template class ChkScalar<std::u16string>;
template class ChkInterval<int, Bound::Closed, Bound::Closed>;
template class ChkInterval<double, Bound::Closed, Bound::Closed>;
template class ChkInterval<double, Bound::Open, Bound::Open>;
template class ChkInterval<double, Bound::Open, Bound::Closed>;
template class ChkChoice<std::string>;
template class ChkChoice<int>;
template class ChkVectorOf<int>;
template class ChkVectorOf<double>;
template class ChkArray<int, 2>;
template class ChkArray<double, 2>;

} // namespace qnbase
