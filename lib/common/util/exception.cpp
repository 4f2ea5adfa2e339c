// The message stack of qnbase::Exception and its printed form.
#include "exception.h"

#include <cassert>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace qnbase {

namespace {

// Keeps the text after the last separator found at positions n-3 down to 1.
std::string stripDirectory(const std::string& file) {
    const std::size_t n = file.size();
    if (n < 4) return file;
    for (std::size_t pos = n - 3; pos >= 1; --pos) {
        if (file[pos] == '\\' || file[pos] == '/') return file.substr(pos + 1);
    }
    return file;
}

std::string intText(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    return buf;
}

std::string doubleText(double v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

std::string sizeText(std::size_t v) { return std::to_string(v); }

std::string setText(const std::set<int>& s) {
    std::string out;
    bool first = true;
    for (int v : s) {
        if (!first) out += ',';
        out += intText(v);
        first = false;
    }
    return out;
}

ParamList single(const std::string& name, std::string value) {
    ParamList p;
    p.emplace_back(name, std::move(value));
    return p;
}

template <class V, class F>
ParamList convert(const V& in, F text) {
    ParamList p;
    p.reserve(in.size());
    for (const auto& [name, value] : in) p.emplace_back(name, text(value));
    return p;
}

ParamList fromInts(const IntParams& in) { return convert(in, intText); }
ParamList fromDoubles(const DoubleParams& in) { return convert(in, doubleText); }
ParamList fromSizes(const SizeParams& in) { return convert(in, sizeText); }

void checkIndex([[maybe_unused]] int i, [[maybe_unused]] std::size_t n) {
#ifdef TV_CHECKED_ACCESS
    assert(i >= 0 && static_cast<std::size_t>(i) < n);
#endif
}

const std::string kEmpty;

}  // namespace

std::string Exception::narrow(const std::u16string& in) {
    std::string out;
    out.reserve(in.size());
    for (char16_t c : in) out += c < 256 ? static_cast<char>(c) : '?';
    return out;
}

void Exception::truncateTo8BitChars(const std::u16string& in, std::string& out) { out = narrow(in); }

void Exception::push(const std::string& file, int line, const std::string& key, ParamList params,
                     const std::string& detail) {
    std::string f = stripDirectory(file);
    std::string l = intText(line);
    impl_->keys.push_front(key);
    impl_->params.push_front(std::move(params));
    impl_->details.push_front(detail);
    impl_->files.push_front(std::move(f));
    impl_->lines.push_front(std::move(l));
}

Exception::Exception() : impl_(std::make_shared<detail::ExceptionImpl>()) {}
Exception::Exception(const Exception& other) noexcept = default;
Exception& Exception::operator=(const Exception& other) noexcept = default;
Exception::~Exception() = default;

#define QN_EXC_CTOR(ARGS, PARAMS, DETAIL) \
    Exception::Exception ARGS : impl_(std::make_shared<detail::ExceptionImpl>()) { push(file, line, key, PARAMS, DETAIL); }
#define QN_EXC_ADD(ARGS, PARAMS, DETAIL) \
    void Exception::add ARGS { push(file, line, key, PARAMS, DETAIL); }

using S = const std::string&;

// The overloads shared by the constructors and add(): X(parameter list, parameters, detail).
#define QN_EXC_OVERLOADS(X) \
    X((S file, int line, S key), {}, kEmpty) \
    X((S file, int line, S key, S detail), {}, detail) \
    X((S file, int line, S key, const char* detail), {}, std::string(detail ? detail : "")) \
    X((S file, int line, S key, S name, S value), single(name, value), kEmpty) \
    X((S file, int line, S key, S name, S value, S detail), single(name, value), detail) \
    X((S file, int line, S key, S name, const char* value), single(name, value ? value : ""), kEmpty) \
    X((S file, int line, S key, S name, int value), single(name, intText(value)), kEmpty) \
    X((S file, int line, S key, S name, int value, S detail), single(name, intText(value)), detail) \
    X((S file, int line, S key, S name, double value), single(name, doubleText(value)), kEmpty) \
    X((S file, int line, S key, S name, double value, S detail), single(name, doubleText(value)), detail) \
    X((S file, int line, S key, S name, std::size_t value), single(name, sizeText(value)), kEmpty) \
    X((S file, int line, S key, S name, std::size_t value, S detail), single(name, sizeText(value)), detail) \
    X((S file, int line, S key, S name, const std::set<int>& value), single(name, setText(value)), kEmpty) \
    X((S file, int line, S key, S name, const std::set<int>& value, S detail), single(name, setText(value)), \
      detail) \
    X((S file, int line, S key, const IntParams& p), fromInts(p), kEmpty) \
    X((S file, int line, S key, const IntParams& p, S detail), fromInts(p), detail) \
    X((S file, int line, S key, const DoubleParams& p), fromDoubles(p), kEmpty) \
    X((S file, int line, S key, const DoubleParams& p, S detail), fromDoubles(p), detail) \
    X((S file, int line, S key, const StringParams& p), p, kEmpty) \
    X((S file, int line, S key, const StringParams& p, S detail), p, detail) \
    X((S file, int line, S key, const SizeParams& p), fromSizes(p), kEmpty) \
    X((S file, int line, S key, const SizeParams& p, S detail), fromSizes(p), detail)

QN_EXC_OVERLOADS(QN_EXC_CTOR)

Exception::Exception(S file, int line, S key, const std::u16string& detail)
    : impl_(std::make_shared<detail::ExceptionImpl>()) {
    std::string narrowed;
    truncateTo8BitChars(detail, narrowed);
    push(file, line, key, {}, narrowed);
}

Exception::Exception(S file, int line, S key, S name, const std::u16string& value)
    : impl_(std::make_shared<detail::ExceptionImpl>()) {
    std::string narrowed;
    truncateTo8BitChars(value, narrowed);
    push(file, line, key, single(name, narrowed), kEmpty);
}

QN_EXC_OVERLOADS(QN_EXC_ADD)

#undef QN_EXC_OVERLOADS
#undef QN_EXC_CTOR
#undef QN_EXC_ADD

void Exception::add(S file, int line, const std::u16string& key) {
    std::string narrowed;
    truncateTo8BitChars(key, narrowed);
    push(file, line, narrowed, {}, kEmpty);
}

void Exception::add(const Exception& other) {
    if (other.empty()) return;
    const detail::ExceptionImpl& o = *other.impl_;
    // Copy first: other may share this very stack.
    std::string key = o.keys.front();
    ParamList params = o.params.front();
    std::string det = o.details.front();
    std::string file = o.files.front();
    std::string line = o.lines.front();
    impl_->keys.push_front(std::move(key));
    impl_->params.push_front(std::move(params));
    impl_->details.push_front(std::move(det));
    impl_->files.push_front(std::move(file));
    impl_->lines.push_front(std::move(line));
}

int Exception::getDepth() const { return static_cast<int>(impl_->keys.size()); }
bool Exception::empty() const { return impl_->keys.empty(); }

const std::string& Exception::getMessage(int i) const {
    checkIndex(i, impl_->keys.size());
    return impl_->keys[i];
}
const std::string& Exception::getDetail(int i) const {
    checkIndex(i, impl_->details.size());
    return impl_->details[i];
}
const std::string& Exception::getFile(int i) const {
    checkIndex(i, impl_->files.size());
    return impl_->files[i];
}
const std::string& Exception::getLine(int i) const {
    checkIndex(i, impl_->lines.size());
    return impl_->lines[i];
}
int Exception::nParams(int i) const {
    checkIndex(i, impl_->params.size());
    return static_cast<int>(impl_->params[i].size());
}
const std::string& Exception::getParamFirst(int i, int j) const {
    checkIndex(i, impl_->params.size());
    checkIndex(j, impl_->params[i].size());
    return impl_->params[i][j].first;
}
const std::string& Exception::getParamSecond(int i, int j) const {
    checkIndex(i, impl_->params.size());
    checkIndex(j, impl_->params[i].size());
    return impl_->params[i][j].second;
}
const std::deque<std::string>& Exception::getMessages() const { return impl_->keys; }
const std::deque<std::string>& Exception::getDetails() const { return impl_->details; }
const std::deque<std::string>& Exception::getFiles() const { return impl_->files; }
const std::deque<std::string>& Exception::getLines() const { return impl_->lines; }
const std::deque<ParamList>& Exception::getParams() const { return impl_->params; }

bool Exception::is(const std::string& key) const { return !impl_->keys.empty() && impl_->keys.front() == key; }

bool Exception::isCancel() const {
    for (const std::string& k : impl_->keys) {
        if (k.size() >= 8 && k.compare(0, 8, "<CANCEL>") == 0) return true;
    }
    return false;
}

Exception Exception::copy() const {
    Exception result;
    auto fresh = std::make_shared<detail::ExceptionImpl>();
    try {
        fresh->keys = impl_->keys;
        fresh->details = impl_->details;
        fresh->files = impl_->files;
        fresh->lines = impl_->lines;
        fresh->params = impl_->params;
    } catch (const std::bad_alloc&) {
        fresh->keys.clear();
        fresh->details.clear();
        fresh->files.clear();
        fresh->lines.clear();
        fresh->params.clear();
    }
    result.impl_ = std::move(fresh);
    return result;
}

std::ostream& Exception::toStream(std::ostream& os) const {
    const detail::ExceptionImpl& s = *impl_;
    for (std::size_t i = 0; i < s.keys.size(); ++i) {
        os << s.keys[i] << std::endl;
        const ParamList& p = s.params[i];
        if (!p.empty()) {
            for (std::size_t j = 0; j < p.size(); ++j) {
                if (j) os << ", ";
                os << p[j].first << ": " << p[j].second;
            }
            os << std::endl;
        }
        if (!s.details[i].empty()) os << s.details[i] << std::endl;
    }
    return os;
}

std::string Exception::toString() const {
    std::ostringstream os;
    toStream(os);
    return os.str();
}

std::ostream& operator<<(std::ostream& os, const Exception& e) { return e.toStream(os); }

CancelException::CancelException(const std::string& file, int line, const std::string& key)
    : Exception(file, line, "<CANCEL>" + key) {}

bool CancelException::isCancel() const { return true; }

}  // namespace qnbase
