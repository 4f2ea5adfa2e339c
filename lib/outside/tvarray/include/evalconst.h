// EvalConst: named constants defined by expressions of one another, and the evaluation of
// expressions over them, in complex arithmetic.
//
// Definitions come as pairs of strings: a constant's name, then its expression. A definition
// may use the other constants in any order; all are evaluated when the evaluator is made, in
// dependency order. After construction the evaluator is only read, so several threads may
// evaluate with one evaluator at once. Nothing here touches the locale, files or the
// environment.
//
// Expressions: numbers in the "C" form (digits, an optional fraction, an optional exponent);
// + - * / and ^ (right-associative, binding tighter than the unary signs, so -2^2 is -4);
// unary + and -; parentheses; the constants, pi and the imaginary unit i (or j); the
// functions sin, cos, tan, asin, acos, atan, sinh, cosh, tanh, exp, log, log10, sqrt, abs,
// real, imag, conj (one argument), atan2 (y, x), min and max (two or more arguments, compared
// by their real parts). Names are a letter or '_' followed by letters, digits and '_';
// the built-in names cannot be defined. Blanks (space, tab, newline) separate tokens.
//
// Failures are qnbase::Exception (source "evalconst") with these keys:
//   "EvalConst_odd_definition_list"  an odd number of strings (parameter "count")
//   "EvalConst_bad_name"             a definition's name is not a name or is built in ("name")
//   "EvalConst_repeated_name"        a name defined twice ("name")
//   "EvalConst_unknown_name"         an expression uses an undefined name ("name", "position")
//   "EvalConst_cycle"                definitions that depend on one another ("name": one of them)
//   "EvalConst_syntax_error"         a malformed expression ("expression", "position")
//   "EvalConst_too_deep"             nesting beyond maxDepth ("expression", "position")
//   "EvalConst_argument_count"       a function given the wrong number of arguments ("name",
//                                    "position")
//   "EvalConst_complex_result"       evalExpr of a value whose imaginary part is not 0
//                                    ("expression")
// Positions are 0-based byte offsets into the expression.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "qnvecalloc.h"
#include "tvarray_export.h"

class TVARRAY_API EvalConst {
public:
    // Parentheses, unary signs, powers and function calls nested deeper than this fail.
    static constexpr int maxDepth = 200;

    template <class Alloc>
    explicit EvalConst(const std::vector<std::string, Alloc>& definitions)
        : EvalConst(definitions.data(), definitions.size()) {}
    EvalConst(const std::string* definitions, std::size_t count);

    // The value of expr; fails when it has a non-zero imaginary part.
    double evalExpr(const std::string& expr) const;
    std::complex<double> evalExprComplex(const std::string& expr) const;

    // The value of a defined constant; "EvalConst_unknown_name" for another name.
    std::complex<double> value(const std::string& name) const;

private:
    std::unordered_map<std::string, std::complex<double>> values_;
};
