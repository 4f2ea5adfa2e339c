// Tests of qnbase::ExternalCall: every pattern of argument kinds against a test library,
// and real C library functions.
#include "externalcall.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "exception.h"

namespace {

using Kinds = qnvec::Vector<std::int32_t>;
using Doubles = qnvec::Vector<double>;
using Pointers = qnvec::Vector<void*>;

// Exercises calls into shared libraries, mainly a test library whose function names spell their
// argument kinds, p for pointer and d for double. The three lists given to invoke are indexed by
// argument position: kinds[i] decides whether argument i is read from doubles[i] or from
// pointers[i]. The functions return numbers that encode what they received, so one comparison
// checks order, type and value. The library's own call counter, bump, reveals whether a call got
// through and whether copies share one loaded library.
const std::u16string kCalls = [] {
    std::string path = QNLIB_CALLS_PATH;
    return std::u16string(path.begin(), path.end());
}();

// Turns the outcome into a text, so a call that unexpectedly succeeds fails the comparison as "no
// exception" instead of passing unnoticed.
std::string invokeFailure(const qnbase::ExternalCall& call, const std::string& name, const Kinds& kinds,
                          const Doubles& doubles, const Pointers& pointers, qnbase::Exception* out = nullptr) {
    try {
        call.invoke(name, kinds, doubles, pointers);
    } catch (const qnbase::Exception& e) {
        if (out != nullptr) *out = e;
        return e.getMessage(0);
    }
    return "no exception";
}

// Every count from 0 to 6 and every mix of kinds: the selected entries reach the
// function in order and as their own types, the others are ignored.
TEST(ExternalCall, EveryKindPatternReachesTheFunction) {
    qnbase::ExternalCall call(kCalls);
    int ints[6] = {40, 41, 42, 43, 44, 45};
    int decoys[6] = {90, 91, 92, 93, 94, 95};
    // Kind 2 selects the double; these four other values, even the negative one, must all select
    // the pointer.
    const std::int32_t pointerKinds[] = {0, 1, 3, -1};
    for (int n = 0; n <= 6; ++n) {
        // Bit i of mask makes argument i a pointer. For n = 0 the loop still runs once and calls
        // the function without arguments.
        for (int mask = 0; mask < (1 << n); ++mask) {
            std::string name = "call_";
            Kinds kinds;
            Doubles doubles;
            Pointers pointers;
            std::int64_t pattern = 0;
            std::int64_t sum = 0;
            std::int64_t scale = 1;
            for (int i = 0; i < n; ++i) {
                bool pointer = ((mask >> i) & 1) != 0;
                name += pointer ? 'p' : 'd';
                pattern = pattern * 10 + (pointer ? 2 : 1);
                kinds.push_back(pointer ? pointerKinds[i % 4] : 2);
                // The slot that is not selected gets a decoy, so reading the wrong list changes
                // the sum.
                doubles.push_back(pointer ? 77.5 : 10.5 + i);
                pointers.push_back(pointer ? &ints[i] : &decoys[i]);
                // A double comes back doubled, which keeps its half visible in an integer: 10.5 +
                // i becomes 21 + 2 * i.
                sum += (pointer ? ints[i] : 21 + 2 * i) * scale;
                scale *= 100;
            }
            SCOPED_TRACE(name);
            // Each argument owns two decimal digits of the sum, so six fit below the factor 10^12.
            // For call_dp the pattern is 12 and the sum 21 + 41 * 100 = 4121, giving
            // 12000000004121.
            EXPECT_EQ(call.invoke(name, kinds, doubles, pointers), pattern * 1000000000000LL + sum);
        }
    }
}

TEST(ExternalCall, TooManyArgumentsAreRefusedBeforeTheCall) {
    qnbase::ExternalCall call(kCalls);
    qnbase::Exception e;
    EXPECT_EQ(invokeFailure(call, "bump", Kinds(7, 2), Doubles(7, 1.0), Pointers(7, nullptr), &e),
              "Too_many_arguments_in_function_call");
    EXPECT_EQ(e.getFile(0), "externalcall");
    // The result 1 proves that this is the first call to arrive; the refused one never ran.
    EXPECT_EQ(call.invoke("bump", {}, {}, {}), 1);
}

TEST(ExternalCall, SelectedEntryMustExist) {
    qnbase::ExternalCall call(kCalls);
    int value = 5;
    struct Case {
        Kinds kinds;
        Doubles doubles;
        Pointers pointers;
        std::string argument;
    };
    // Entries are found by position, not by counting within a kind. In the second case pointers
    // holds one entry, but argument 1 needs pointers[1], so it is reported missing.
    const Case cases[] = {
        {{2, 0}, {1.0}, {}, "1"},
        {{2, 0}, {1.0, 2.0}, {&value}, "1"},
        {{0, 2}, {}, {&value, &value}, "1"},
        {{2}, {}, {&value}, "0"},
        {{2, 2, 2}, {1.0, 2.0}, {nullptr, nullptr, nullptr}, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        qnbase::Exception e;
        EXPECT_EQ(invokeFailure(call, "bump", c.kinds, c.doubles, c.pointers, &e), "Missing_argument_in_function_call");
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), "Argument");
        EXPECT_EQ(e.getParamSecond(0, 0), c.argument);
    }
    EXPECT_EQ(call.invoke("bump", {}, {}, {}), 1);
    // A list that no kind selects may be empty.
    EXPECT_EQ(call.invoke("call_dd", {2, 2}, {1.0, 2.0}, {}), 11000000000000LL + 2 + 4 * 100);
    EXPECT_EQ(call.invoke("call_p", {0}, {}, {&value}), 2000000000000LL + 5);
}

TEST(ExternalCall, UnknownFunctionLeavesTheObjectUsable) {
    qnbase::ExternalCall call(kCalls);
    qnbase::Exception e;
    EXPECT_EQ(invokeFailure(call, "no_such_function", {}, {}, {}, &e), "Symbol_not_found");
    EXPECT_EQ(e.getDetail(0), "no_such_function");
    EXPECT_EQ(call.invoke("call_", {}, {}, {}), 0);
}

TEST(ExternalCall, CopiesShareTheLibrary) {
    const std::string path = QNLIB_CALLS_PATH;
    auto loaded = [&] {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        // With RTLD_NOLOAD a successful dlopen still adds a reference, which must be dropped or
        // the probe itself would keep the library loaded.
        if (handle != nullptr) dlclose(handle);
        return handle != nullptr;
    };
    {
        auto original = std::make_unique<qnbase::ExternalCall>(kCalls);
        qnbase::ExternalCall copy(*original);
        EXPECT_EQ(original->invoke("bump", {}, {}, {}), 1);
        original.reset();
        // The count continues at 2, so the copy uses the same loaded library and keeps it alive
        // after the original is gone.
        EXPECT_EQ(copy.invoke("bump", {}, {}, {}), 2);
        EXPECT_TRUE(loaded());
    }
    EXPECT_FALSE(loaded());
}

TEST(ExternalCall, CallsSystemLibraryFunctions) {
    qnbase::ExternalCall math(u"libm.so.6");
    EXPECT_EQ(math.invoke("lround", {2}, {2.5}, {}), 3);
    // lround rounds halves away from zero, which also shows that a negative result survives the
    // return.
    EXPECT_EQ(math.invoke("lround", {2}, {-7.5}, {}), -8);
    qnbase::ExternalCall c(u"libc.so.6");
    char text[] = "hello";
    EXPECT_EQ(c.invoke("strlen", {0}, {}, {text}), 5);
}

TEST(ExternalCall, LoadingFailuresComeFromTheLibraryLoader) {
    try {
        qnbase::ExternalCall call(u"/nonexistent/libnothing.so");
        FAIL() << "loaded";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "File_not_found");
        EXPECT_EQ(e.getFile(0), "qnlib");
    }
}

}  // namespace
