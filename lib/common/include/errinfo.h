// ErrInfo, the structured error record that outside libraries build from short error and
// parameter identifiers, and WrapperExc, the exception that carries such a record.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "exception.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"

// One text field of a record: an entry's error identifier, its details or a parameter
// value. Whatever is assigned is stored as text: integers in decimal, bool as "1" or "0",
// floating-point values with 17 significant digits in the "C" locale.
class TVUTIL_API StringCast {
public:
    StringCast() = default;
    StringCast& operator=(const std::string& text);
    StringCast& operator=(const char* text);
    StringCast& operator=(double value);
    StringCast& operator=(bool value);
    template <class I, class = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                                !std::is_same_v<I, char> && !std::is_same_v<I, char16_t> &&
                                                !std::is_same_v<I, char32_t> && !std::is_same_v<I, wchar_t>>>
    StringCast& operator=(I value) {
        text_ = std::to_string(value);
        return *this;
    }

    const std::string& str() const { return text_; }
    operator const std::string&() const { return text_; }
    bool empty() const { return text_.empty(); }

private:
    std::string text_;
};

// One step of an error's way: source position, error identifier, details and the
// (parameter identifier, value) pairs in the order they were added.
struct TVUTIL_API ErrPosInfo {
    std::string file;
    int line = 0;
    StringCast message;
    StringCast details;
    qnvec::Vector<std::pair<std::string, StringCast>> params;
};

class WrapperExc;

// A structured error record: a sequence of entries, each built by newLine and operator[]
// and turned into exception messages by makeException or addException. A plain value:
// copies copy every entry, a moved-from record is empty; no internal locking.
// Error identifiers map to message keys and parameter identifiers to parameter names
// through process-wide tables that are read-only after their first use.
class TVUTIL_API ErrInfo {
public:
    // Parameter name of the identifier "customerr", which carries a caller's own key.
    static constexpr char ERRINFO_CUSTOM_ERROR_MESSAGE[] = "#Custom error message";
    // Message key of the identifier "custom": take the key from "customerr".
    static constexpr char ERRINFO_USE_CUSTOM_ERROR_MESSAGE[] = "#Use custom error message";

    ErrInfo() = default;
    ErrInfo(const ErrInfo& other) = default;
    ErrInfo(ErrInfo&& other) noexcept;
    ErrInfo& operator=(const ErrInfo& other) = default;
    ErrInfo& operator=(ErrInfo&& other) noexcept;
    ~ErrInfo() = default;

    // Appends an entry with this source position and nothing else.
    void newLine(const std::string& file, const int& line);

    // The text slot of the last entry (one is opened at file "errinfo" when the record is
    // empty): "message" and "details" give that slot while it is still empty; any other
    // name must be a parameter identifier, and a new (name, empty) pair is appended and
    // its value slot returned. Otherwise throws "Internal_error_in_error_handling" at the
    // last entry's file and line. The reference is valid until the record changes.
    StringCast& operator[](const std::string& name);

    int getNMessages() const;
    // The error identifier of entry i (0 is the first appended); throws
    // "Internal_error_in_error_handling" unless 0 <= i < getNMessages().
    const std::string& getMessage(int i) const;
    bool isEmpty() const;
    // True when some entry's identifier is a fatal row of the message table.
    bool isFatal() const;

    // One message per entry, the first entry's as message 0, runs of equal adjacent
    // entries merged; the record is copied into the result as its cause. An entry whose
    // identifier has no row ends the translation: the result is then that entry's
    // "Internal_error_in_error_handling" with parameter "Message" = the identifier.
    // Throws "Internal_error_in_error_handling" (detail "No_error_message") for an empty
    // record and "Tavrel_assertion_failure" for a "custom" entry without "customerr",
    // and whatever the location translation throws.
    WrapperExc makeException() const;
    // Adds one message per entry, last entry first, to e (no merging). Throws
    // "Internal_error_in_error_handling" (detail "Unknown_error_message") for an
    // identifier without a row, keeping the messages added so far, and as makeException.
    void addException(qnbase::Exception& e) const;

    // Location names for space dimension sdim and entity dimension edim (numbers or
    // digit character codes): "Domain", "Boundary", "Edge", "Point" and their plurals, or
    // "Interior_mesh_boundaries_in_domain(s)"; throws "Internal_error_in_error_handling"
    // (detail "Unknown_error_message") unless sdim - edim is 0 to 3.
    static std::string getDomTypeName(int sdim, int edim, bool plural, bool interior);
    // "Vertex", "Domain", "Edge" or "Face", plural on request, first letter lower case on
    // request.
    static std::string getDomTypeGeomName(int sdim, int edim, bool plural, bool lowerCaseFirst);
    // Two or more items, or one item with a '-' after its first character (a range).
    static bool plural(const qnvec::Vector<std::string>& items);

    // List texts. Optional enclosing braces are dropped; the first separator of
    // separators that occurs cuts the text at every occurrence (empty pieces count).
    static qnvec::Vector<std::string> splitAtFirstSeparator(const std::string& text,
                                                            const qnvec::Vector<std::string>& separators);
    // Items separated by ", ", "," or " " (the first that occurs).
    static qnvec::Vector<std::string> splitValueList(const std::string& text);
    // "{a, b}, {c}" in braces: one item list per group; throws "Tavrel_assertion_failure"
    // for a non-empty text that is not enclosed in braces.
    static qnvec::Vector<qnvec::Vector<std::string>> splitGroupedList(const std::string& text);
    static std::string joinWith(const qnvec::Vector<std::string>& items, const std::string& separator);

private:
    using MessageTable = std::map<std::string, std::pair<bool, std::string>>;
    using TagTable = std::map<std::string, std::string>;

    static MessageTable initMessages();
    static TagTable initTags();
    static const MessageTable& messages();
    static const TagTable& tags();

    // The message key and translated parameters of an entry whose identifier has a row.
    std::string keyOf(const ErrPosInfo& entry, const std::string& tableKey, qnbase::ParamList& params) const;
    void addLineInfoParams(qnbase::ParamList& out, const ErrPosInfo& entry) const;
    // The pairs of one "prod" parameter of a complete location (geometries G, space and
    // entity dimensions S and E, entity groups D, interior flags M).
    static void addProductParams(qnbase::ParamList& out, const std::string& value, const std::string& G,
                                 const std::string& S, const std::string& E, const std::string& D,
                                 const std::string& M);

    qnvec::Vector<ErrPosInfo> entries_;
};

// A qnbase::Exception that carries a copy of the record it was made from. Copies share
// the message stack as qnbase::Exception copies do, and copy the record.
class TVUTIL_API WrapperExc : public qnbase::Exception {
public:
    WrapperExc(const std::string& file, int line, std::string key, const std::string& name, const std::string& value,
               const ErrInfo& cause);
    WrapperExc(const std::string& file, int line, std::string key, const qnbase::ParamList& params,
               const std::string& detail, const ErrInfo& cause);
    WrapperExc(const std::string& file, int line, std::string key, const qnbase::ParamList& params,
               const ErrInfo& cause);
    WrapperExc(const std::string& file, int line, std::string key, const ErrInfo& cause);
    // No message, only the record.
    explicit WrapperExc(const ErrInfo& cause);
    WrapperExc(const WrapperExc& other);
    WrapperExc& operator=(const WrapperExc& other);
    ~WrapperExc() override;

    const ErrInfo& getCause() const;

private:
    ErrInfo cause_;
};
