// The constant evaluator: a tokenizer, a recursive-descent parser that evaluates as it
// parses, and the dependency ordering of the definitions.
#include "evalconst.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>

#include "exception.h"

namespace {

using Complex = std::complex<double>;

enum class Tok { End, Number, Name, Plus, Minus, Times, Divide, Power, Open, Close, Comma };

struct Token {
    Tok kind = Tok::End;
    std::size_t pos = 0;
    std::string_view text;
    double number = 0;
};

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

[[noreturn]] void fail(const char* key, const std::string& expr, std::size_t pos) {
    QN_THROW(key, qnbase::ParamList{{"expression", expr}, {"position", std::to_string(pos)}});
}

[[noreturn]] void failName(const char* key, std::string_view name, std::size_t pos) {
    QN_THROW(key, qnbase::ParamList{{"name", std::string(name)}, {"position", std::to_string(pos)}});
}

class Lexer {
public:
    explicit Lexer(const std::string& expr) : expr_(expr) { advance(); }
    const Token& peek() const { return tok_; }
    Token take() {
        Token t = tok_;
        advance();
        return t;
    }
    const std::string& expr() const { return expr_; }

private:
    void advance() {
        while (at_ < expr_.size() && isBlank(expr_[at_])) ++at_;
        tok_ = Token{};
        tok_.pos = at_;
        if (at_ == expr_.size()) return;
        const char c = expr_[at_];
        if (isDigit(c) || (c == '.' && at_ + 1 < expr_.size() && isDigit(expr_[at_ + 1]))) {
            number();
            return;
        }
        if (isNameStart(c)) {
            std::size_t end = at_;
            while (end < expr_.size() && isNameChar(expr_[end])) ++end;
            tok_.kind = Tok::Name;
            tok_.text = std::string_view(expr_).substr(at_, end - at_);
            at_ = end;
            return;
        }
        switch (c) {
            case '+': tok_.kind = Tok::Plus; break;
            case '-': tok_.kind = Tok::Minus; break;
            case '*': tok_.kind = Tok::Times; break;
            case '/': tok_.kind = Tok::Divide; break;
            case '^': tok_.kind = Tok::Power; break;
            case '(': tok_.kind = Tok::Open; break;
            case ')': tok_.kind = Tok::Close; break;
            case ',': tok_.kind = Tok::Comma; break;
            default: fail("EvalConst_syntax_error", expr_, at_);
        }
        ++at_;
    }

    // digits [. digits] [(e|E) [+|-] digits], or . digits ...; from_chars reads the "C" form
    // whatever the locale.
    void number() {
        std::size_t end = at_;
        while (end < expr_.size() && isDigit(expr_[end])) ++end;
        if (end < expr_.size() && expr_[end] == '.') {
            ++end;
            while (end < expr_.size() && isDigit(expr_[end])) ++end;
        }
        if (end < expr_.size() && (expr_[end] == 'e' || expr_[end] == 'E')) {
            std::size_t e = end + 1;
            if (e < expr_.size() && (expr_[e] == '+' || expr_[e] == '-')) ++e;
            if (e < expr_.size() && isDigit(expr_[e])) {
                while (e < expr_.size() && isDigit(expr_[e])) ++e;
                end = e;
            } else {
                fail("EvalConst_syntax_error", expr_, e);
            }
        }
        const char* first = expr_.data() + at_;
        const char* last = expr_.data() + end;
        double v = 0;
        auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
        if (ec == std::errc::result_out_of_range) {
            // Overflow gives infinity, underflow zero, as strtod does.
            std::size_t m = at_;
            while (m < end && expr_[m] != 'e' && expr_[m] != 'E') ++m;
            const bool negativeExponent = m + 1 < end && expr_[m + 1] == '-';
            v = negativeExponent ? 0.0 : HUGE_VAL;
        } else if (ec != std::errc() || ptr != last) {
            fail("EvalConst_syntax_error", expr_, at_);
        }
        tok_.kind = Tok::Number;
        tok_.number = v;
        tok_.text = std::string_view(expr_).substr(at_, end - at_);
        at_ = end;
    }

    const std::string& expr_;
    std::size_t at_ = 0;
    Token tok_;
};

bool isUnit(std::string_view n) { return n == "i" || n == "j"; }

// z^w, exact for real bases with integer exponents and for non-negative real bases.
Complex power(Complex z, Complex w) {
    if (w.imag() == 0) {
        const double e = w.real();
        if (z.imag() == 0 && (z.real() >= 0 || e == std::floor(e))) return std::pow(z.real(), e);
        if (e == std::floor(e) && std::fabs(e) <= 64) {
            auto n = static_cast<std::int64_t>(std::fabs(e));
            Complex r = 1, b = z;
            while (n) {
                if (n & 1) r *= b;
                b *= b;
                n >>= 1;
            }
            return e < 0 ? Complex(1) / r : r;
        }
    }
    if (z == Complex(0)) return w.real() > 0 ? Complex(0) : Complex(HUGE_VAL);
    return std::exp(w * std::log(z));
}

using Unary = Complex (*)(Complex);

Unary unaryFunction(std::string_view n) {
    struct Entry {
        std::string_view name;
        Unary f;
    };
    static const Entry table[] = {
        {"sin", [](Complex z) { return std::sin(z); }},
        {"cos", [](Complex z) { return std::cos(z); }},
        {"tan", [](Complex z) { return std::tan(z); }},
        {"asin", [](Complex z) { return std::asin(z); }},
        {"acos", [](Complex z) { return std::acos(z); }},
        {"atan", [](Complex z) { return std::atan(z); }},
        {"sinh", [](Complex z) { return std::sinh(z); }},
        {"cosh", [](Complex z) { return std::cosh(z); }},
        {"tanh", [](Complex z) { return std::tanh(z); }},
        {"exp", [](Complex z) { return std::exp(z); }},
        {"log", [](Complex z) { return std::log(z); }},
        {"log10", [](Complex z) { return std::log10(z); }},
        {"sqrt", [](Complex z) { return std::sqrt(z); }},
        {"abs", [](Complex z) { return Complex(std::abs(z)); }},
        {"real", [](Complex z) { return Complex(z.real()); }},
        {"imag", [](Complex z) { return Complex(z.imag()); }},
        {"conj", [](Complex z) { return std::conj(z); }},
    };
    for (const Entry& e : table)
        if (e.name == n) return e.f;
    return nullptr;
}

bool isFunction(std::string_view n) { return unaryFunction(n) || n == "atan2" || n == "min" || n == "max"; }

bool isBuiltIn(std::string_view n) { return n == "pi" || isUnit(n) || isFunction(n); }

// Parses and evaluates one expression; constants are looked up in values.
class Parser {
public:
    Parser(const std::string& expr, const std::unordered_map<std::string, Complex>& values)
        : lex_(expr), values_(values) {}

    Complex run() {
        Complex v = sum();
        if (lex_.peek().kind != Tok::End) fail("EvalConst_syntax_error", lex_.expr(), lex_.peek().pos);
        return v;
    }

private:
    // Counts one level of nesting for the life of the object.
    struct Level {
        Level(Parser& p, std::size_t pos) : p_(p) {
            if (++p_.depth_ > EvalConst::maxDepth) fail("EvalConst_too_deep", p_.lex_.expr(), pos);
        }
        ~Level() { --p_.depth_; }
        Parser& p_;
    };

    Complex sum() {
        Complex v = product();
        for (;;) {
            const Tok k = lex_.peek().kind;
            if (k != Tok::Plus && k != Tok::Minus) return v;
            lex_.take();
            const Complex r = product();
            v = k == Tok::Plus ? v + r : v - r;
        }
    }

    Complex product() {
        Complex v = unary();
        for (;;) {
            const Tok k = lex_.peek().kind;
            if (k != Tok::Times && k != Tok::Divide) return v;
            lex_.take();
            const Complex r = unary();
            v = k == Tok::Times ? v * r : v / r;
        }
    }

    Complex unary() {
        const Token& t = lex_.peek();
        if (t.kind == Tok::Plus || t.kind == Tok::Minus) {
            Level level(*this, t.pos);
            const bool minus = lex_.take().kind == Tok::Minus;
            const Complex v = unary();
            // A real operand stays real: -4 has the imaginary part +0, so sqrt(-4) is 2i.
            return minus ? Complex(-v.real(), v.imag() == 0 ? 0.0 : -v.imag()) : v;
        }
        return powerExpr();
    }

    // primary [^ unary]: the exponent may carry a sign and is itself a power (right-associative).
    Complex powerExpr() {
        const Complex base = primary();
        if (lex_.peek().kind != Tok::Power) return base;
        Level level(*this, lex_.take().pos);
        return power(base, unary());
    }

    Complex primary() {
        const Token t = lex_.take();
        switch (t.kind) {
            case Tok::Number: return t.number;
            case Tok::Open: {
                Level level(*this, t.pos);
                const Complex v = sum();
                expect(Tok::Close);
                return v;
            }
            case Tok::Name: return name(t);
            default: fail("EvalConst_syntax_error", lex_.expr(), t.pos);
        }
    }

    Complex name(const Token& t) {
        if (lex_.peek().kind == Tok::Open) return call(t);
        if (t.text == "pi") return std::numbers::pi;
        if (isUnit(t.text)) return Complex(0, 1);
        auto it = values_.find(std::string(t.text));
        if (it == values_.end()) {
            if (isFunction(t.text)) fail("EvalConst_syntax_error", lex_.expr(), t.pos + t.text.size());
            failName("EvalConst_unknown_name", t.text, t.pos);
        }
        return it->second;
    }

    Complex call(const Token& t) {
        const bool known = isFunction(t.text);
        if (!known) {
            if (values_.count(std::string(t.text)) || isBuiltIn(t.text))
                fail("EvalConst_syntax_error", lex_.expr(), lex_.peek().pos);
            failName("EvalConst_unknown_name", t.text, t.pos);
        }
        Level level(*this, lex_.take().pos);
        std::vector<Complex> args;
        args.push_back(sum());
        while (lex_.peek().kind == Tok::Comma) {
            lex_.take();
            args.push_back(sum());
        }
        expect(Tok::Close);
        if (Unary f = unaryFunction(t.text)) {
            if (args.size() != 1) failName("EvalConst_argument_count", t.text, t.pos);
            return f(args[0]);
        }
        if (t.text == "atan2") {
            if (args.size() != 2) failName("EvalConst_argument_count", t.text, t.pos);
            const Complex y = args[0], x = args[1];
            if (y.imag() == 0 && x.imag() == 0) return std::atan2(y.real(), x.real());
            // The continuation of the real angle: -i log((x + i y) / sqrt(x^2 + y^2)).
            const Complex iu(0, 1);
            return -iu * std::log((x + iu * y) / std::sqrt(x * x + y * y));
        }
        // min and max by real parts; the first of equal ones wins.
        if (args.size() < 2) failName("EvalConst_argument_count", t.text, t.pos);
        const bool isMax = t.text == "max";
        Complex best = args[0];
        for (std::size_t k = 1; k < args.size(); ++k)
            if (isMax ? args[k].real() > best.real() : args[k].real() < best.real()) best = args[k];
        return best;
    }

    void expect(Tok kind) {
        if (lex_.peek().kind != kind) fail("EvalConst_syntax_error", lex_.expr(), lex_.peek().pos);
        lex_.take();
    }

    Lexer lex_;
    const std::unordered_map<std::string, Complex>& values_;
    int depth_ = 0;
};

bool isName(const std::string& s) {
    if (s.empty() || !isNameStart(s[0])) return false;
    for (char c : s)
        if (!isNameChar(c)) return false;
    return true;
}

}  // namespace

EvalConst::EvalConst(const std::string* definitions, std::size_t count) {
    if (count % 2) QN_THROW("EvalConst_odd_definition_list", "count", count);
    const std::size_t n = count / 2;
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& name = definitions[2 * k];
        if (!isName(name) || isBuiltIn(name)) QN_THROW("EvalConst_bad_name", "name", name);
        if (!index.emplace(name, k).second) QN_THROW("EvalConst_repeated_name", "name", name);
    }
    // The constants each definition uses: names not called as functions and not built in.
    std::vector<std::vector<std::size_t>> users(n);
    std::vector<std::size_t> pending(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& expr = definitions[2 * k + 1];
        Lexer lex(expr);
        while (lex.peek().kind != Tok::End) {
            const Token t = lex.take();
            if (t.kind != Tok::Name || lex.peek().kind == Tok::Open || isBuiltIn(t.text)) continue;
            auto it = index.find(std::string(t.text));
            if (it == index.end()) failName("EvalConst_unknown_name", t.text, t.pos);
            users[it->second].push_back(k);
            ++pending[k];
        }
    }
    // Kahn's order: a definition is evaluated once all it uses are known.
    std::vector<std::size_t> ready;
    for (std::size_t k = 0; k < n; ++k)
        if (!pending[k]) ready.push_back(k);
    std::size_t done = 0;
    while (!ready.empty()) {
        const std::size_t k = ready.back();
        ready.pop_back();
        values_[definitions[2 * k]] = Parser(definitions[2 * k + 1], values_).run();
        ++done;
        for (std::size_t u : users[k])
            if (--pending[u] == 0) ready.push_back(u);
    }
    if (done < n)
        for (std::size_t k = 0; k < n; ++k)
            if (pending[k]) QN_THROW("EvalConst_cycle", "name", definitions[2 * k]);
}

std::complex<double> EvalConst::evalExprComplex(const std::string& expr) const { return Parser(expr, values_).run(); }

double EvalConst::evalExpr(const std::string& expr) const {
    const Complex v = evalExprComplex(expr);
    if (v.imag() != 0) QN_THROW("EvalConst_complex_result", "expression", expr);
    return v.real();
}

std::complex<double> EvalConst::value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) failName("EvalConst_unknown_name", name, 0);
    return it->second;
}
