// Tests of the constant evaluator: values, the grammar's corners, failures of definitions and
// expressions, Python's cmath as oracle on generated expressions, and use from several threads.
#include "evalconst.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exception.h"
#include "pyoracle.h"

namespace {

using Complex = std::complex<double>;
using Defs = std::vector<std::string>;

std::string param(const qnbase::Exception& e, const std::string& name) {
    for (const auto& [n, v] : e.getParams().at(0))
        if (n == name) return v;
    return "<none>";
}

TEST(EvalConst, EvaluatesTheGrammar) {
    // The list alternates names and expressions. b comes before the a it needs; with a = 1.5 it
    // evaluates to 3.
    const EvalConst ev(Defs{"b", "a * 2", "a", "1.5", "z", "3 + 4*i"});
    struct Case {
        const char* expr;
        // Several cases pin down grouping. "2 ^ 3 ^ 2" is 2 ^ 9 = 512, where grouping from the
        // left would give 64; "-2 ^ 2" is -4 because the power binds tighter than the sign; "8 / 4
        // / 2" groups from the left and gives 1.
        Complex value;
    } cases[] = {
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"2 ^ 3 ^ 2", 512},
        {"-2 ^ 2", -4},
        {"2 ^ -1", 0.5},
        {"--3", 3},
        {"+3 - -3", 6},
        {"8 / 4 / 2", 1},
        {"1e3 + .5 + 2.E-1", 1000.7},
        {"b", 3},
        {"a * b", 4.5},
        {"pi", std::numbers::pi},
        {"i * i", -1},
        {"j", Complex(0, 1)},
        {"2 * i", Complex(0, 2)},
        {"z / (1 - i)", Complex(3, 4) / Complex(1, -1)},
        {"abs(3 + 4 * i)", 5},
        {"real(3 + 4*i) + imag(3 + 4*i)", 7},
        {"conj(1 + i)", Complex(1, -1)},
        {"sqrt(-4)", Complex(0, 2)},
        {"atan2(1, 1)", std::numbers::pi / 4},
        {"min(3, -1, 2)", -1},
        {"max(3, -1, 2)", 3},
        {"log10(1000)", 3},
        {"exp(i * pi)", Complex(-1, std::sin(std::numbers::pi))},
        {" 1\t+\n2 ", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        const Complex v = ev.evalExprComplex(c.expr);
        // The tolerance is absolute near zero and relative for large values. Both parts are scaled
        // by the modulus, so a tiny part beside a large one, as in exp(i * pi), isn't held to its
        // own size.
        EXPECT_NEAR(v.real(), c.value.real(), 1e-14 * (1 + std::abs(c.value)));
        EXPECT_NEAR(v.imag(), c.value.imag(), 1e-14 * (1 + std::abs(c.value)));
    }
    EXPECT_EQ(ev.evalExpr("2 ^ 10"), 1024);
    EXPECT_EQ(ev.evalExpr("a"), 1.5);
}

TEST(EvalConst, DefinitionsInAnyOrder) {
    // Every definition but the last needs the one after it, so evaluating in list order would
    // fail. Resolved from the end: a = 1, b = 2, c = 4, d = 5.
    const EvalConst ev(Defs{"d", "c + 1", "c", "b * 2", "b", "a + 1", "a", "1"});
    EXPECT_EQ(ev.evalExpr("d"), 5);
    EXPECT_EQ(ev.value("c"), Complex(4));
    const EvalConst none(Defs{});
    EXPECT_EQ(none.evalExpr("1/4"), 0.25);
}

// Failures at construction and in expressions, with their key and the parameter that names
// the place.
TEST(EvalConst, Failures) {
    // The last parenthesis has index maxDepth, counted from 0. The case that uses this string
    // spells the position as 200, so a change of maxDepth must be carried over there.
    static const std::string tooDeep(EvalConst::maxDepth + 1, '(');
    struct Case {
        Defs defs;
        const char* expr;  // evaluated when the definitions are accepted
        const char* key;
        const char* name;
        // Positions count characters from 0 within the single expression: the q of "1 + q" is at
        // 4. Input that ends too early reports its length, as "(1 + 2" does with 6.
        const char* value;
    } cases[] = {
        {{"a"}, "", "EvalConst_odd_definition_list", "count", "1"},
        {{"1a", "1"}, "", "EvalConst_bad_name", "name", "1a"},
        {{"", "1"}, "", "EvalConst_bad_name", "name", ""},
        {{"sin", "1"}, "", "EvalConst_bad_name", "name", "sin"},
        {{"i", "1"}, "", "EvalConst_bad_name", "name", "i"},
        {{"a-b", "1"}, "", "EvalConst_bad_name", "name", "a-b"},
        {{"a", "1", "a", "2"}, "", "EvalConst_repeated_name", "name", "a"},
        {{"a", "1 + q"}, "", "EvalConst_unknown_name", "position", "4"},
        {{"a", "b", "b", "a"}, "", "EvalConst_cycle", "name", "a"},
        {{"a", "a + 1"}, "", "EvalConst_cycle", "name", "a"},
        {{"a", "1 +"}, "", "EvalConst_syntax_error", "position", "3"},
        {{}, "1 + * 2", "EvalConst_syntax_error", "position", "4"},
        {{}, "(1 + 2", "EvalConst_syntax_error", "position", "6"},
        {{}, "1 2", "EvalConst_syntax_error", "position", "2"},
        {{}, "1e", "EvalConst_syntax_error", "position", "2"},
        {{}, "1,5", "EvalConst_syntax_error", "position", "1"},
        {{}, "2 $ 3", "EvalConst_syntax_error", "position", "2"},
        {{}, "", "EvalConst_syntax_error", "position", "0"},
        {{}, "sin", "EvalConst_syntax_error", "position", "3"},
        {{}, "pi(2)", "EvalConst_syntax_error", "position", "2"},
        {{}, "foo(2)", "EvalConst_unknown_name", "name", "foo"},
        {{}, "x", "EvalConst_unknown_name", "name", "x"},
        {{}, "sin(1, 2)", "EvalConst_argument_count", "name", "sin"},
        {{}, "atan2(1)", "EvalConst_argument_count", "name", "atan2"},
        {{}, "max(1)", "EvalConst_argument_count", "name", "max"},
        {{}, "sqrt(-1)", "EvalConst_complex_result", "expression", "sqrt(-1)"},
        {{}, tooDeep.c_str(), "EvalConst_too_deep", "position", "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + std::string(" ") + c.value);
        try {
            const EvalConst ev(c.defs);
            // Cases with bad definitions are meant to throw in the constructor. If one were
            // accepted, the empty expression would fail here with a syntax error at position 0,
            // which doesn't match what those cases expect.
            ev.evalExpr(c.expr);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is(c.key)) << e.getMessages().at(0);
            EXPECT_EQ(param(e, c.name), c.value);
            EXPECT_EQ(e.getFiles().at(0), "evalconst");
        }
    }
    // Deep nesting of every kind is refused rather than exhausting the stack.
    const EvalConst ev(Defs{});
    // Each unit opens one more level without closing it: a sign, a function call, and a power,
    // which nests because it groups from the right.
    for (const std::string& unit : {std::string("-"), std::string("sin("), std::string("2^")}) {
        std::string deep;
        for (int k = 0; k < 100000; ++k) deep += unit;
        EXPECT_THROW(ev.evalExprComplex(deep + "1"), qnbase::Exception);
    }
    // Exactly maxDepth levels must still work. Together with the tooDeep case this fixes the limit
    // from both sides.
    std::string ok(EvalConst::maxDepth, '(');
    EXPECT_EQ(ev.evalExpr(ok + "1" + std::string(EvalConst::maxDepth, ')')), 1);
}

// Random expressions over + - * / ^, the functions and the constants, written once in our
// syntax and once in Python's, with every leaf complex so that both sides use complex
// arithmetic throughout.
struct Generated {
    std::string ours, python;
};

// Builds both spellings of one tree in step, so each branch must give the same meaning in both.
// About a quarter of the calls above depth 0 stop early at a leaf; a start depth of 4 allows at
// most 16 leaves.
Generated generate(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> pick(0, 99);
    if (depth == 0 || pick(rng) < 25) {
        switch (pick(rng) % 6) {
            case 0: return {"a", "a"};
            case 1: return {"b", "b"};
            case 2: return {"c", "c"};
            case 3: return {"i", "complex(0,1)"};
            case 4: return {"pi", "complex(cmath.pi)"};
            default: {
                std::ostringstream s;
                // 17 significant digits let a double survive the trip through text, so both
                // evaluators start from the same leaf.
                s.precision(17);
                s << std::uniform_real_distribution<double>(0.1, 4)(rng);
                return {s.str(), "complex(" + s.str() + ")"};
            }
        }
    }
    // Both operands are drawn even where the chosen form uses just l. Leaving out the unused draw
    // would shift the random sequence and change all later expressions.
    const Generated l = generate(rng, depth - 1), r = generate(rng, depth - 1);
    static const char* unary[] = {"sin", "cos", "atan", "tanh", "exp", "conj"};
    switch (pick(rng) % 9) {
        case 0: return {"(" + l.ours + " + " + r.ours + ")", "(" + l.python + " + " + r.python + ")"};
        case 1: return {"(" + l.ours + " - " + r.ours + ")", "(" + l.python + " - " + r.python + ")"};
        case 2: return {"(" + l.ours + " * " + r.ours + ")", "(" + l.python + " * " + r.python + ")"};
        // The divisor is at least 2, so no division by zero can arise.
        case 3: return {"(" + l.ours + " / (2 + abs(" + r.ours + ")))", "(" + l.python + " / (2 + abs(" + r.python + ")))"};
        case 4: return {"(" + l.ours + ")^2", "(" + l.python + ")**2"};
        // No parentheses are needed: both syntaxes negate a square as a whole and accept repeated
        // signs.
        case 5: return {"-" + l.ours, "-" + l.python};
        // The argument is real and at least 1, which keeps sqrt here and log below away from their
        // branch cuts, where the two sides could pick different values.
        case 6: return {"sqrt(1 + abs(" + l.ours + "))", "cmath.sqrt(1 + abs(" + l.python + "))"};
        case 7: return {"log(1 + abs(" + l.ours + "))", "cmath.log(1 + abs(" + l.python + "))"};
        default: {
            const char* f = unary[pick(rng) % 6];
            // Python's cmath has no conj, so it goes out as a bare name that the script must
            // provide.
            const std::string py = std::string(f) == "conj" ? "conj" : std::string("cmath.") + f;
            return {std::string(f) + "(" + l.ours + " / 4)", py + "(" + l.python + " / 4)"};
        }
    }
}

TEST(EvalConst, MatchesPythonCmath) {
    // The Python strings use a, b and c by name too, so cmathexpr.py must bind the same values:
    // 1.25, -0.5 + 2i and 3.
    const EvalConst ev(Defs{"a", "1.25", "b", "-0.5 + 2*i", "c", "a * 2 + 0.5"});
    std::mt19937 rng(20261227);
    std::vector<Generated> exprs;
    std::string input;
    for (int k = 0; k < 300; ++k) {
        exprs.push_back(generate(rng, 4));
        input += exprs.back().python + "\n";
    }
    const std::vector<double> ref = pyoracle::run("cmathexpr.py", input);
    // The oracle gives a real and an imaginary part per expression, so result k sits at 2k and 2k
    // + 1. A wrong count has to stop the test here, before the loop indexes ref.
    ASSERT_EQ(ref.size(), 2 * exprs.size());
    for (std::size_t k = 0; k < exprs.size(); ++k) {
        SCOPED_TRACE(exprs[k].ours);
        const Complex v = ev.evalExprComplex(exprs[k].ours);
        const double tol = 1e-12 * (1 + std::abs(Complex(ref[2 * k], ref[2 * k + 1])));
        EXPECT_NEAR(v.real(), ref[2 * k], tol);
        EXPECT_NEAR(v.imag(), ref[2 * k + 1], tol);
    }
}

TEST(EvalConst, OneEvaluatorOnSeveralThreads) {
    const EvalConst ev(Defs{"r", "2", "area", "pi * r^2"});
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element; they are read after the
    // joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The exact comparison is justified: area / r^2 multiplies pi by 4 and divides by 4
            // again, which changes just the exponent of a double. What remains is pi * k with a
            // single rounding, as on the right side.
            for (int k = 0; k < 2000; ++k)
                if (ev.evalExpr("area / r^2 * " + std::to_string(k)) != std::numbers::pi * k) ++wrong[t];
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0);
}

}  // namespace
