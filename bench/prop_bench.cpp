// Benchmarks of property lists: the full option discipline against a bare map of values, and word matching.
#include "prop.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <map>

#include "bench_ratio.h"

namespace {

using qnbase::Prop;

// The index modulo 3 decides an option's kind here and in the loops below: 7 ints, 7 doubles and 6
// strings.
constexpr int kOptions = 20;

struct Option {
    std::string name;
    boost::any raw;       // as a caller hands it over
    boost::any canonical; // as the operation reads it
};

// Option names of the kind that operations take.
const char* const kNames[kOptions] = {"angle",    "csgopts",   "density",   "format", "healing",
                                      "maxiter",  "merge",     "method",    "mode",   "order",
                                      "out",      "precision", "repair",    "report", "scale",
                                      "simplify", "threshold", "tolerance", "units",  "verbose"};

// Builds each option in both forms. The order matters, since registerOptions and both benchmarks
// recover the kind from the index alone.
std::vector<Option> makeOptions() {
    std::vector<Option> options;
    for (int i = 0; i < kOptions; ++i) {
        const char* name = kNames[i];
        switch (i % 3) {
        case 0:
            // The ints are the indices themselves, 0, 3, up to 18, and are the same in both forms.
            options.push_back({name, i, i});
            break;
        case 1:
            // Handed over as text but read as a double, so this kind makes the checked list
            // convert a value.
            options.push_back({name, std::string("0.5"), 0.5});
            break;
        default:
            // An upper-case abbreviation of one of the words registered for this kind. The
            // explicit std::string matters, because boost::any would otherwise hold a const char*,
            // which any_cast<std::string> rejects.
            options.push_back({name, std::string("NOR"), std::string("normal")});
            break;
        }
    }
    return options;
}

// Registers the checks by name for the whole process, so it is called once before the timed loop
// and its cost is not measured.
void registerOptions(const std::vector<Option>& options) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        switch (i % 3) {
        case 0:
            Prop::setCheckGlobal(options[i].name, new qnbase::ChkIntInterval(0, 0, 100));
            break;
        case 1:
            Prop::setCheckGlobal(options[i].name, new qnbase::ChkDouble(1.0));
            break;
        default:
            // The leading 3 is the number of words that follow and must change with them.
            Prop::setCheckGlobal(options[i].name, new qnbase::ChkString(
                                                      "none", qnbase::mkVecStr(3, "none", "normal", "auto")));
            break;
        }
    }
}

// Names given in upper case, as a user would type them: init lower-cases and completes them.
void BM_Discipline_ours(benchmark::State& state) {
    std::vector<Option> options = makeOptions();
    registerOptions(options);
    std::vector<std::string> given;
    for (const auto& o : options) {
        std::string upper = o.name;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (auto& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        given.push_back(upper);
    }
    for (auto _ : state) {
        // A new list per iteration, so each one pays for storing, checking and reading all 20
        // options.
        Prop p;
        for (std::size_t i = 0; i < options.size(); ++i)
            p.init(given[i], options[i].raw);
        for (const auto& o : options)
            p.check(o.name, true);
        // Comes after the loop that has checked every option by name.
        p.assertChecked();
        long sum = 0;
        for (std::size_t i = 0; i < options.size(); ++i) {
            switch (i % 3) {
            case 0:
                sum += p.getInt(options[i].name);
                break;
            case 1:
                sum += static_cast<long>(p.getDouble(options[i].name));
                break;
            default:
                sum += static_cast<long>(p.getString(options[i].name).size());
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Discipline_ours)->Name("Discipline/ours");

// The floor for the same work: values already in canonical form go into a map and are read back,
// with no completion of names, parsing or checks.
void BM_Discipline_peer(benchmark::State& state) {
    std::vector<Option> options = makeOptions();
    for (auto _ : state) {
        std::map<std::string, boost::any> m;
        for (const auto& o : options)
            m[o.name] = o.canonical;
        long sum = 0;
        for (std::size_t i = 0; i < options.size(); ++i) {
            const boost::any& v = m.at(options[i].name);
            switch (i % 3) {
            case 0:
                // any_cast needs the exact stored type and throws otherwise, so the cases must
                // follow makeOptions. The sum is 63 from the ints, 0 from the truncated 0.5s and 6
                // x 6 from "normal", 99 in all.
                sum += boost::any_cast<int>(v);
                break;
            case 1:
                sum += static_cast<long>(boost::any_cast<double>(v));
                break;
            default:
                sum += static_cast<long>(boost::any_cast<std::string>(v).size());
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Discipline_peer)->Name("Discipline/peer");

// One parse (binary search and at most two prefix comparisons) per iteration over 50 words,
// upper-case and abbreviated inputs in turn; the time per iteration is the time per match,
// the copy of the input into the value included.
void BM_ChoiceMatch(benchmark::State& state) {
    qnbase::VecStr words;
    for (int i = 0; i < 50; ++i) {
        std::string w;
        // Writes i in base 26, lowest digit first, as the word's prefix: 0 gives "aword0" and 26
        // gives "abword26".
        for (int k = i;; k /= 26) {
            w += static_cast<char>('a' + k % 26);
            if (k < 26)
                break;
        }
        words.push_back(w + "word" + std::to_string(i));
    }
    qnbase::ChkString check(words);
    std::vector<std::string> inputs;
    for (const auto& w : words) {
        std::string upper = w;
        for (auto& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        inputs.push_back(upper);
        // Keeps the prefix and the "w" after it. The "w" makes it unique: "a" would fit both
        // "aword0" and "abword26", while "aw" fits only the first.
        inputs.push_back(w.substr(0, w.find("word") + 1)); // a unique abbreviation
    }
    std::size_t i = 0;
    boost::any value;
    for (auto _ : state) {
        // Assigned afresh each time, so every parse starts from the raw input and not from an
        // earlier result.
        value = inputs[i];
        benchmark::DoNotOptimize(check.parse(value));
        // Cycles through the 100 inputs, two per word, without a division in the timed loop.
        if (++i == inputs.size())
            i = 0;
    }
}
BENCHMARK(BM_ChoiceMatch)->Name("ChoiceMatch50");

} // namespace

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
