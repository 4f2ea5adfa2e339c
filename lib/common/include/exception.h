// qnbase::Exception, the one failure type of the system, and qnbase::CancelException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qnvecalloc.h"
#include "tvutil_export.h"

namespace qnbase {

using ParamList = std::vector<std::pair<std::string, std::string>, qnvec::QnVecAlloc<std::pair<std::string, std::string>>>;
using IntParams = std::vector<std::pair<std::string, int>, qnvec::QnVecAlloc<std::pair<std::string, int>>>;
using DoubleParams = std::vector<std::pair<std::string, double>, qnvec::QnVecAlloc<std::pair<std::string, double>>>;
using StringParams = ParamList;
using SizeParams = std::vector<std::pair<std::string, std::size_t>, qnvec::QnVecAlloc<std::pair<std::string, std::size_t>>>;

namespace detail {

// The message stack: entry i of each queue belongs to message i; index 0 is the newest.
struct TVUTIL_API ExceptionImpl {
    std::deque<std::string> keys;
    std::deque<ParamList> params;
    std::deque<std::string> details;
    std::deque<std::string> files;
    std::deque<std::string> lines;
};

// The base name of a source path without directory and extension, as throw sites report it.
// Evaluated while compiling, so that a throw site or a Java method's frame pays only for the
// copy of the short name.
consteval std::string_view sourceStem(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    auto dot = path.find_last_of('.');
    if (dot != std::string_view::npos && dot != 0) path = path.substr(0, dot);
    return path;
}

// A throw site's source name as QN_HERE passes it: a view of text fixed while compiling, made
// a std::string only where the callee takes one, so that a callee taking a std::string_view
// (the frame of the Java methods) copies nothing unless it fails.
struct SourceName {
    std::string_view text;
    constexpr operator std::string_view() const noexcept { return text; }
    operator std::string() const { return std::string(text); }
};

}  // namespace detail

// A stack of messages (key, parameters, detail, file, line). Copies share one stack;
// copy() gives an independent one. Indexed queries do not check their indices in
// release builds (i in [0, depth), j in [0, nParams(i))).
class TVUTIL_API Exception {
public:
    Exception();
    Exception(const Exception& other) noexcept;
    Exception& operator=(const Exception& other) noexcept;
    virtual ~Exception();

    Exception(const std::string& file, int line, const std::string& key);
    Exception(const std::string& file, int line, const std::string& key, const std::string& detail);
    Exception(const std::string& file, int line, const std::string& key, const std::u16string& detail);
    Exception(const std::string& file, int line, const std::string& key, const char* detail);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name,
              const std::string& value);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name,
              const std::string& value, const std::string& detail);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name,
              const std::u16string& value);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name,
              const char* value);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name, int value);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name, int value,
              const std::string& detail);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name, double value);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name, double value,
              const std::string& detail);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name,
              std::size_t value);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name,
              std::size_t value, const std::string& detail);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name,
              const std::set<int>& value);
    Exception(const std::string& file, int line, const std::string& key, const std::string& name,
              const std::set<int>& value, const std::string& detail);
    Exception(const std::string& file, int line, const std::string& key, const IntParams& params);
    Exception(const std::string& file, int line, const std::string& key, const IntParams& params,
              const std::string& detail);
    Exception(const std::string& file, int line, const std::string& key, const DoubleParams& params);
    Exception(const std::string& file, int line, const std::string& key, const DoubleParams& params,
              const std::string& detail);
    Exception(const std::string& file, int line, const std::string& key, const StringParams& params);
    Exception(const std::string& file, int line, const std::string& key, const StringParams& params,
              const std::string& detail);
    Exception(const std::string& file, int line, const std::string& key, const SizeParams& params);
    Exception(const std::string& file, int line, const std::string& key, const SizeParams& params,
              const std::string& detail);

    // Integer values of any other width: signed ones as "%d"-style decimal, unsigned ones as
    // their decimal digits. Keeps the overload set unambiguous for long, long long and friends.
    template <class I, class = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, int> &&
                                                !std::is_same_v<I, std::size_t> && !std::is_same_v<I, bool> &&
                                                !std::is_same_v<I, char>>>
    Exception(const std::string& file, int line, const std::string& key, const std::string& name, I value)
        : Exception(file, line, key, name, integerText(value)) {}
    template <class I, class = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, int> &&
                                                !std::is_same_v<I, std::size_t> && !std::is_same_v<I, bool> &&
                                                !std::is_same_v<I, char>>>
    Exception(const std::string& file, int line, const std::string& key, const std::string& name, I value,
              const std::string& detail)
        : Exception(file, line, key, name, integerText(value), detail) {}

    void add(const std::string& file, int line, const std::string& key);
    void add(const std::string& file, int line, const std::string& key, const std::string& detail);
    void add(const std::string& file, int line, const std::string& key, const char* detail);
    void add(const std::string& file, int line, const std::u16string& key);
    void add(const std::string& file, int line, const std::string& key, const std::string& name,
             const std::string& value);
    void add(const std::string& file, int line, const std::string& key, const std::string& name,
             const std::string& value, const std::string& detail);
    void add(const std::string& file, int line, const std::string& key, const std::string& name,
             const char* value);
    void add(const std::string& file, int line, const std::string& key, const std::string& name, int value);
    void add(const std::string& file, int line, const std::string& key, const std::string& name, int value,
             const std::string& detail);
    void add(const std::string& file, int line, const std::string& key, const std::string& name, double value);
    void add(const std::string& file, int line, const std::string& key, const std::string& name, double value,
             const std::string& detail);
    void add(const std::string& file, int line, const std::string& key, const std::string& name,
             std::size_t value);
    void add(const std::string& file, int line, const std::string& key, const std::string& name,
             std::size_t value, const std::string& detail);
    void add(const std::string& file, int line, const std::string& key, const std::string& name,
             const std::set<int>& value);
    void add(const std::string& file, int line, const std::string& key, const std::string& name,
             const std::set<int>& value, const std::string& detail);
    void add(const std::string& file, int line, const std::string& key, const IntParams& params);
    void add(const std::string& file, int line, const std::string& key, const IntParams& params,
             const std::string& detail);
    void add(const std::string& file, int line, const std::string& key, const DoubleParams& params);
    void add(const std::string& file, int line, const std::string& key, const DoubleParams& params,
             const std::string& detail);
    void add(const std::string& file, int line, const std::string& key, const StringParams& params);
    void add(const std::string& file, int line, const std::string& key, const StringParams& params,
             const std::string& detail);
    void add(const std::string& file, int line, const std::string& key, const SizeParams& params);
    void add(const std::string& file, int line, const std::string& key, const SizeParams& params,
             const std::string& detail);
    template <class I, class = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, int> &&
                                                !std::is_same_v<I, std::size_t> && !std::is_same_v<I, bool> &&
                                                !std::is_same_v<I, char>>>
    void add(const std::string& file, int line, const std::string& key, const std::string& name, I value) {
        add(file, line, key, name, integerText(value));
    }
    // Pushes a copy of the newest message of other (nothing when other is empty).
    void add(const Exception& other);

    int getDepth() const;
    bool empty() const;
    const std::string& getMessage(int i) const;
    const std::string& getDetail(int i) const;
    const std::string& getFile(int i) const;
    const std::string& getLine(int i) const;
    int nParams(int i) const;
    const std::string& getParamFirst(int i, int j) const;
    const std::string& getParamSecond(int i, int j) const;
    const std::deque<std::string>& getMessages() const;
    const std::deque<std::string>& getDetails() const;
    const std::deque<std::string>& getFiles() const;
    const std::deque<std::string>& getLines() const;
    const std::deque<ParamList>& getParams() const;

    // True when the newest key equals key exactly.
    bool is(const std::string& key) const;
    // True when any key begins with "<CANCEL>".
    virtual bool isCancel() const;

    Exception copy() const;
    std::string toString() const;
    std::ostream& toStream(std::ostream& os) const;

private:
    template <class I>
    static std::string integerText(I value) {
        return std::to_string(value);
    }
    void push(const std::string& file, int line, const std::string& key, ParamList params, const std::string& detail);
    void truncateTo8BitChars(const std::u16string& in, std::string& out);
    static std::string narrow(const std::u16string& in);

    std::shared_ptr<detail::ExceptionImpl> impl_;
};

TVUTIL_API std::ostream& operator<<(std::ostream& os, const Exception& e);

// A user cancel: one message whose key is "<CANCEL>" followed by the given key.
class TVUTIL_API CancelException : public Exception {
public:
    CancelException(const std::string& file, int line, const std::string& key);
    CancelException(const CancelException& other) noexcept = default;
    CancelException& operator=(const CancelException& other) noexcept = default;
    bool isCancel() const override;
};

}  // namespace qnbase

// The source file's base name, as every throw site reports it.
#define QN_SRC (std::string(::qnbase::detail::sourceStem(__FILE__)))

// Throws qnbase::Exception from this place: QN_THROW("Key", "Param", value, ...).
#define QN_THROW(...) throw ::qnbase::Exception(QN_SRC, __LINE__, __VA_ARGS__)

// Builds one (file, line) for an add() or a constructor: e.add(QN_HERE, "Key"). The file
// converts to a std::string or a std::string_view, whichever the callee takes.
#define QN_HERE ::qnbase::detail::SourceName{::qnbase::detail::sourceStem(__FILE__)}, __LINE__
