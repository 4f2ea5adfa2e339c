// Property lists (qnbase::Prop), their validators (qnbase::Check and the Chk kinds) and small string helpers.
#pragma once

#include <complex>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/any.hpp>
#include <boost/type_index.hpp>

#include "array.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"
#include "ustring.h"

// Types of outside libraries that property lists hold only through shared pointers.
class Sparse;
class Solution;

namespace qnbase {

class Prop;

using VecStr = qnvec::Vector<std::string>;
using VecWStr = qnvec::Vector<std::u16string>;
using VecInt = qnvec::Vector<int>;
using VecDouble = qnvec::Vector<double>;
using Vec2Int = qnvec::Vector<VecInt>;
using Vec2Double = qnvec::Vector<VecDouble>;
using Vec2Str = qnvec::Vector<VecStr>;
using VecUString = qnvec::Vector<UString>;
using PropPtr = std::shared_ptr<Prop>;
using VecProp = qnvec::Vector<PropPtr>;
using VecSparse = qnvec::Vector<Sparse>;
using Dcmplx = std::complex<double>;
using Array2DDoublePtr = std::shared_ptr<Array<double, 2>>;
using Array2DIntPtr = std::shared_ptr<Array<int, 2>>;
using ArrayIntPtr = std::shared_ptr<Array<int, 1>>;

// Lower-cases s in place by the ASCII rule: A to Z become a to z, every other unit stays.
TVUTIL_API void tolower(std::string& s);
TVUTIL_API void tolower(std::u16string& s);

// A vector of the n zero-terminated 8-bit strings that follow n, in order.
// A negative n throws std::length_error before any string is read.
TVUTIL_API VecStr mkVecStr(int n, ...);
// Empties out, reserves room for n strings and appends the n strings that follow n.
// A negative n throws std::length_error before any string is read.
TVUTIL_API void mkVecStr(VecStr& out, int n, ...);

// The validator of one option. parse and getDefault work on the stored value itself:
// parse accepts a value and converts it in place to its canonical type, or returns false
// and leaves it untouched; getDefault stores the default and returns true, or returns
// false when there is none. Validators are immutable after construction and may be used
// from several threads at once. A list takes a raw pointer over through a shared pointer.
class TVUTIL_API Check {
public:
    Check() = default;
    Check(const Check&) = default;
    Check& operator=(const Check&) = default;

    virtual bool parse(boost::any& value) const = 0;
    virtual bool getDefault(boost::any& value) const = 0;
    // Assigns a description of the accepted values to text.
    virtual void typeDescr(std::string& text) const = 0;
    // Choice validators replace out with their words; the others leave it as it was.
    virtual void validStrings(VecStr& out) const;
    // Choice validators replace out with the descriptions of their words; the others leave it.
    virtual void descriptions(VecStr& out) const;
    virtual ~Check();
};

namespace detail {

struct TVUTIL_API PropEntry {
    std::shared_ptr<Check> validator;
    boost::any value;
    int checked = 0;
};

struct TVUTIL_API PropImpl {
    std::map<std::string, PropEntry> entries;
};

// The getDefault of the validators with an optional default.
template <class T> bool storeDefault(bool hasDefault, const T& def, boost::any& value) {
    if (hasDefault)
        value = def;
    return hasDefault;
}

} // namespace detail

// A list of named options, each holding one boost::any value, a checked flag and an
// optional validator of its own. Names are exact keys, except that the init family and
// the constructor from pairs lower-case a name and complete it to the unique registered
// name that it begins (see getCanName). Only checked values can be read.
//
// Copy construction copies the entries (values cloned, validators shared); copy
// assignment makes both lists share one implementation. Values that are shared pointers
// (nested lists, arrays, solutions) point at the same object in every copy.
// A list is used by one thread at a time; the process-wide registry is written while the
// libraries initialise and only read afterwards.
//
// Keys thrown: "Unknown_or_unsupported_property" ("Property"), "Non_unique_completion_of_property_name"
// ("Property_name", "Possible_completions"), "Invalid_property_value" ("Property_name",
// "Property_value", "Valid_value"), "Property_not_given" ("Property"),
// "Internal_error_property_processing" (detail text), "Properties_and_values_must_come_in_pairs".
class TVUTIL_API Prop {
public:
    Prop();
    Prop(const Prop& other);
    // Pairs name, value, name, value ...; each stored as by initString. An odd count throws
    // "Properties_and_values_must_come_in_pairs" before anything is stored.
    explicit Prop(const VecStr& namesAndValues);
    Prop& operator=(const Prop& other);
    ~Prop();

    // The name's registered validators become exactly check (taken over); a null check
    // leaves the name registered without validators.
    static void setCheckGlobal(const std::string& name, Check* check);
    // Appends check (taken over) to the name's registered validators, registering the name;
    // a null check appends nothing.
    static void appendCheckGlobal(const std::string& name, Check* check);
    // Registers the name with no validators: a known name whose list must supply one.
    static void setNoCheckGlobal(const std::string& name);
    // Empties out, then fills it with every registered name in ascending order.
    static void getAllPropNames(VecStr& out);
    static std::string typeDescrGlobal(const std::string& name);
    static void validStringsGlobal(const std::string& name, VecStr& out);
    static void descriptionsGlobal(const std::string& name, VecStr& out);
    // The registered name, spelt as registered, whose lower-cased form name (lower-cased) is a
    // unique prefix of, or equals: a name registered with capitals is completed to itself.
    static std::string getCanName(const std::string& name);

    // Attaches check (taken over) to this list's entry of name, replacing the registered
    // validators for this list; value and checked flag stay. A null check detaches the
    // list's own validator, so that the registered ones apply again.
    void setCheck(const std::string& name, Check* check);

    // Stores value unchecked under the completed name. An rvalue is moved into the list, an
    // lvalue copied.
    template <class T> void init(const std::string& name, T&& value) {
        initany(name, boost::any(std::forward<T>(value)));
    }
    // Stores value checked under exactly name; moved or copied as by init.
    template <class T> void set(const std::string& name, T&& value) { setany(name, boost::any(std::forward<T>(value))); }
    // A copy of the checked value of name, which must hold exactly T.
    template <class T> T get(const std::string& name) const { return stored<T>(name); }
    // The stored value itself, read as get reads it; valid until the entry's value is replaced
    // or removed.
    template <class T> const T& getReference(const std::string& name) const { return stored<T>(name); }

    void setInt(const std::string& name, int value);
    void setDouble(const std::string& name, double value);
    void setDcmplx(const std::string& name, const Dcmplx& value);
    void setString(const std::string& name, const std::string& value);
    void setWString(const std::string& name, const std::u16string& value);
    void setVectorInt(const std::string& name, const VecInt& value);
    void setVectorDouble(const std::string& name, const VecDouble& value);
    void setVectorString(const std::string& name, const VecStr& value);
    void setVectorWString(const std::string& name, const VecWStr& value);
    void setVector2Int(const std::string& name, const Vec2Int& value);
    void setVector2Double(const std::string& name, const Vec2Double& value);
    void setVector2DString(const std::string& name, const Vec2Str& value);
    // Stores a copy of the array and all its elements.
    void setArrayDouble(const std::string& name, const Array<double, 1>& value);
    // Stores the pointer: the array is shared with the caller.
    void setArray2DDouble(const std::string& name, Array2DDoublePtr value);

    void initInt(const std::string& name, int value);
    void initDouble(const std::string& name, double value);
    void initDcmplx(const std::string& name, Dcmplx value);
    void initString(const std::string& name, const std::string& value);
    void initVectorString(const std::string& name, const VecStr& value);
    void initVector2DString(const std::string& name, const Vec2Str& value);
    void initArray2DDouble(const std::string& name, Array2DDoublePtr value);

    int getInt(const std::string& name) const;
    double getDouble(const std::string& name) const;
    Dcmplx getDcmplx(const std::string& name) const;
    std::string getString(const std::string& name) const;
    std::u16string getWString(const std::string& name) const;
    VecInt getVectorInt(const std::string& name) const;
    VecDouble getVectorDouble(const std::string& name) const;
    VecStr getVectorString(const std::string& name) const;
    VecWStr getVectorWString(const std::string& name) const;
    Vec2Int getVector2Int(const std::string& name) const;
    // The stored table itself; valid until the entry's value is replaced or removed.
    const Vec2Int& getVector2IntReference(const std::string& name) const;
    Vec2Double getVector2Double(const std::string& name) const;
    Vec2Str getVector2DString(const std::string& name) const;
    // The stored pointers: the caller works on the stored objects themselves.
    Array2DDoublePtr getArray2DDouble(const std::string& name) const;
    Array2DIntPtr getArray2DInt(const std::string& name) const;
    ArrayIntPtr getArrayInt(const std::string& name) const;
    std::shared_ptr<VecSparse> getVectorSparse(const std::string& name) const;
    // The text of an integer vector of UTF-16 code units (low 16 bits of each), ending at a 0 unit.
    UString getUString(const std::string& name) const;
    // One text per row of an integer table, as getUString.
    VecUString getVectorUString(const std::string& name) const;

    // True when name is checked and holds exactly the kind's type; never throw.
    bool isInt(const std::string& name) const;
    bool isDouble(const std::string& name) const;
    bool isDcmplx(const std::string& name) const;
    bool isString(const std::string& name) const;
    bool isVectorInt(const std::string& name) const;
    bool isVectorDouble(const std::string& name) const;
    bool isVectorString(const std::string& name) const;
    bool isVector2Int(const std::string& name) const;
    bool isArray2DDouble(const std::string& name) const;
    bool isProp(const std::string& name) const;
    bool isSolution(const std::string& name) const;

    // Validates the value of name with the list's own validator, else the registered ones;
    // with no value and useDefault, stores a default instead.
    void check(const std::string& name, bool useDefault);
    // check(name, false) for every entry, in ascending order.
    void checkAllNoDefaults();
    // Throws "Unknown_or_unsupported_property" naming every unchecked entry that holds a value.
    void assertChecked() const;

    const boost::any& getAny(const std::string& name) const;
    const boost::any& getAnyUnchecked(const std::string& name) const;
    bool got(const std::string& name) const;

    VecStr getPropNames() const;
    std::string typeDescr(const std::string& name) const;
    void validStrings(const std::string& name, VecStr& out) const;
    void descriptions(const std::string& name, VecStr& out) const;

    void remove(const std::string& name);
    void clear(const std::string& name);
    void clearAll();
    // Writes every entry of other into this list (validators shared, values cloned).
    void copy(const Prop& other);

private:
    void initany(const std::string& name, const boost::any& value);
    void initany(const std::string& name, boost::any&& value);
    void setany(const std::string& name, const boost::any& value);
    void setany(const std::string& name, boost::any&& value);
    bool is(const std::string& name, const boost::typeindex::type_index& type) const;
    [[noreturn]] static void throwWrongType(const std::string& name, const std::string& typeName);

    template <class T> const T& stored(const std::string& name) const {
        const T* p = boost::any_cast<T>(&getAny(name));
        if (!p)
            throwWrongType(name, boost::typeindex::type_id<T>().pretty_name());
        return *p;
    }

    std::shared_ptr<detail::PropImpl> impl_;
};

// Validators. A value "holds" a type only when the boost::any holds exactly it. Every kind
// derives directly from Check; the numeric families are templates with one alias per kind.
// The variadic choice constructors read 2n strings after n (word 1, description 1, ...) and
// throw std::length_error for a negative n before reading any. Words are matched after
// lower-casing the input, as any unambiguous prefix, so words are given in lower case.

// Accepts every value, an empty one included; no default.
class TVUTIL_API ChkAny : public Check {
public:
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override;
    void typeDescr(std::string& text) const override;
};

// One int, double or wide string (ChkInt, ChkDouble, ChkWString), with an optional default.
// An int option also takes an integral double that fits an int and a decimal text; a real
// option also takes an int and a number text. A wide string is taken only as it is.
template <class T> class TVUTIL_API ChkScalar : public Check {
public:
    ChkScalar() : default_(), hasDefault_(false) {}
    explicit ChkScalar(const T& def) : default_(def), hasDefault_(true) {}
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override {
        return detail::storeDefault(hasDefault_, default_, value);
    }
    void typeDescr(std::string& text) const override;

private:
    T default_;
    bool hasDefault_;
};

extern template class TVUTIL_API ChkScalar<int>;
extern template class TVUTIL_API ChkScalar<double>;
extern template class TVUTIL_API ChkScalar<std::u16string>;
using ChkInt = ChkScalar<int>;
using ChkDouble = ChkScalar<double>;
using ChkWString = ChkScalar<std::u16string>;

// Bound relations of the interval kinds.
enum class Bound { Closed, Open };

// A number in [lower, upper] with the given open or closed ends, taken as ChkScalar<T>
// takes it; NaN lies in no interval and lower > upper accepts nothing. The default is
// not checked against the bounds.
template <class T, Bound Low, Bound High> class TVUTIL_API ChkInterval : public Check {
public:
    ChkInterval(T lower, T upper) : default_(), lower_(lower), upper_(upper), hasDefault_(false) {}
    ChkInterval(T def, T lower, T upper) : default_(def), lower_(lower), upper_(upper), hasDefault_(true) {}
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override {
        return detail::storeDefault(hasDefault_, default_, value);
    }
    void typeDescr(std::string& text) const override;

private:
    T default_;
    T lower_;
    T upper_;
    bool hasDefault_;
};

extern template class TVUTIL_API ChkInterval<int, Bound::Closed, Bound::Closed>;
extern template class TVUTIL_API ChkInterval<double, Bound::Closed, Bound::Closed>;
extern template class TVUTIL_API ChkInterval<double, Bound::Open, Bound::Open>;
extern template class TVUTIL_API ChkInterval<double, Bound::Open, Bound::Closed>;
using ChkIntInterval = ChkInterval<int, Bound::Closed, Bound::Closed>;
using ChkDoubleInterval = ChkInterval<double, Bound::Closed, Bound::Closed>;
using ChkDoubleOpenInterval = ChkInterval<double, Bound::Open, Bound::Open>;
using ChkDoubleOpenClosedInterval = ChkInterval<double, Bound::Open, Bound::Closed>;

// A complex number: a Dcmplx, a double or an int (imaginary part 0), or the text "r", "(r)"
// or "(r,i)" without blanks. Always has a default.
class TVUTIL_API ChkDcmplx : public Check {
public:
    explicit ChkDcmplx(const Dcmplx& def) : default_(def) {}
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override;
    void typeDescr(std::string& text) const override;

private:
    Dcmplx default_;
};

// A choice among words, stored as the word itself (ChkString, R = std::string) or as its int
// position among the valid strings in constructor order (ChkStringToIndex, R = int). Without
// valid strings any 8-bit string is accepted unchanged. ChkStringToIndex's default index is
// the position of the first valid string equal to the default, or the number of valid
// strings when none is; it has no constructor without valid strings.
template <class R> class TVUTIL_API ChkChoice : public Check {
public:
    // Member templates, so that an explicit instantiation for int leaves them out.
    template <class S = R>
        requires std::is_same_v<S, std::string>
    ChkChoice() : default_(), hasDefault_(false) {}
    template <class S = R>
        requires std::is_same_v<S, std::string>
    explicit ChkChoice(const std::string& def) : default_(def), hasDefault_(true) {}
    ChkChoice(const std::string& def, const VecStr& valid);
    ChkChoice(const std::string& def, const VecStr& valid, const VecStr& descriptions);
    ChkChoice(const std::string& def, int n, ...);
    // No default.
    explicit ChkChoice(const VecStr& valid);
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override {
        return detail::storeDefault(hasDefault_, default_, value);
    }
    void typeDescr(std::string& text) const override;
    void validStrings(VecStr& out) const override;
    void descriptions(VecStr& out) const override;

private:
    R default_;
    bool hasDefault_;
    VecStr valid_;
    VecStr descriptions_;
    // Each valid string with its position in valid_, ascending by the string.
    qnvec::Vector<std::pair<std::string, int>> sorted_;
};

extern template class TVUTIL_API ChkChoice<std::string>;
extern template class TVUTIL_API ChkChoice<int>;
using ChkString = ChkChoice<std::string>;
using ChkStringToIndex = ChkChoice<int>;

// A vector of 8-bit strings, or one string taken as a one-element vector; with valid
// strings every element is matched as by ChkString, and all or none are replaced.
class TVUTIL_API ChkVectorString : public Check {
public:
    ChkVectorString();
    explicit ChkVectorString(const VecStr& valid);
    ChkVectorString(const VecStr& def, const VecStr& valid);
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override;
    void typeDescr(std::string& text) const override;

private:
    VecStr default_;
    bool hasDefault_;
    VecStr sorted_;
};

// A vector of int or of double (ChkVectorInt, ChkVectorDouble), or one element of exactly
// that type taken as a one-element vector. The default is a one-element vector.
template <class T> class TVUTIL_API ChkVectorOf : public Check {
public:
    ChkVectorOf() : hasDefault_(false) {}
    explicit ChkVectorOf(T element) : hasDefault_(true), default_(1, element) {}
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override {
        return detail::storeDefault(hasDefault_, default_, value);
    }
    void typeDescr(std::string& text) const override;

private:
    bool hasDefault_;
    qnvec::Vector<T> default_;
};

extern template class TVUTIL_API ChkVectorOf<int>;
extern template class TVUTIL_API ChkVectorOf<double>;
using ChkVectorInt = ChkVectorOf<int>;
using ChkVectorDouble = ChkVectorOf<double>;

// A vector of wide strings, or one wide string taken as a one-element vector; no default.
class TVUTIL_API ChkVectorWString : public Check {
public:
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override;
    void typeDescr(std::string& text) const override;
};

// A nested list (PropPtr) taken as it is; the default is a new, empty list.
class TVUTIL_API ChkProp : public Check {
public:
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override;
    void typeDescr(std::string& text) const override;
};

// A std::shared_ptr to an Array of element type T and rank R, taken as it is (the array stays
// shared); no default. Instances: ChkArray<int, 2> and ChkArray<double, 2>.
template <class T, int R> class TVUTIL_API ChkArray : public Check {
public:
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override;
    void typeDescr(std::string& text) const override;
};

extern template class TVUTIL_API ChkArray<int, 2>;
extern template class TVUTIL_API ChkArray<double, 2>;

// A vector of nested lists (VecProp) taken as it is; the default is an empty vector.
class TVUTIL_API ChkVectorProp : public Check {
public:
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override;
    void typeDescr(std::string& text) const override;
};

} // namespace qnbase
