// Fuzz target of the constant evaluator: the input's lines are definitions (name, expression
// pairs) up to an empty line, then expressions. Every failure must be a qnbase::Exception.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "evalconst.h"
#include "exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> defs, exprs;
    bool inDefs = true;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (inDefs && line.empty())
            inDefs = false;
        else
            (inDefs ? defs : exprs).push_back(line);
        start = end + 1;
    }
    try {
        const EvalConst ev(defs);
        for (const std::string& e : exprs) {
            try {
                ev.evalExprComplex(e);
                ev.evalExpr(e);
            } catch (const qnbase::Exception&) {
            }
        }
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
