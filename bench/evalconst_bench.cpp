// The constant evaluator against muParser: parsing and evaluating one 40-token expression
// over two constants, each iteration from the text (muParser's SetExpr then Eval).
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench_ratio.h"
#include "evalconst.h"

namespace {

// 40 tokens: numbers, names, operators, parentheses and function calls.
const std::string expression = "a * 2.5 + sin(b) / (1 + a ^ 2) - cos(a * b) + sqrt(a + b) * 3 - exp(b / 4)";

void Evaluate_ours(benchmark::State& state) {
    const EvalConst ev(std::vector<std::string>{"a", "1.5", "b", "0.25"});
    for (auto _ : state) benchmark::DoNotOptimize(ev.evalExpr(expression));
}
BENCHMARK(Evaluate_ours)->Name("ParseAndEvaluate40Tokens/ours");

void Evaluate_peer(benchmark::State& state) {
    mu::Parser p;
    double a = 1.5, b = 0.25;
    p.DefineVar("a", &a);
    p.DefineVar("b", &b);
    for (auto _ : state) {
        p.SetExpr(expression);
        benchmark::DoNotOptimize(p.Eval());
    }
}
BENCHMARK(Evaluate_peer)->Name("ParseAndEvaluate40Tokens/peer");

}  // namespace

int main(int argc, char** argv) {
    // Both give the same value, or the comparison means nothing.
    const EvalConst ev(std::vector<std::string>{"a", "1.5", "b", "0.25"});
    mu::Parser p;
    double a = 1.5, b = 0.25;
    p.DefineVar("a", &a);
    p.DefineVar("b", &b);
    p.SetExpr(expression);
    if (std::fabs(ev.evalExpr(expression) - p.Eval()) > 1e-12) {
        std::fprintf(stderr, "the evaluators disagree\n");
        return 1;
    }
    return tvbench::runWithRatios(argc, argv);
}
