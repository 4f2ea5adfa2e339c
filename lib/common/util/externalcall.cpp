// Dispatch of calls into user libraries: one function type per count and kinds of the
// arguments, chosen argument by argument through a chain of template steps.
#include "externalcall.h"

#include "exception.h"

namespace qnbase {

namespace {

constexpr std::size_t kMaxArguments = 6;
constexpr std::int32_t kDouble = 2;

struct CallArgs {
    const qnvec::Vector<std::int32_t>& kinds;
    const qnvec::Vector<double>& doubles;
    const qnvec::Vector<void*>& pointers;
};

// Fixes the type of argument sizeof...(Fixed) from its kind and continues with it; once
// every kind is consumed, calls the function as int64_t(Fixed...). The arguments pass as
// their own types, so doubles travel in floating-point registers.
template <class... Fixed>
std::int64_t dispatch(void* address, const CallArgs& args, Fixed... fixed) {
    constexpr std::size_t i = sizeof...(Fixed);
    if (i == args.kinds.size()) {
        using Function = std::int64_t (*)(Fixed...);
        return reinterpret_cast<Function>(address)(fixed...);
    }
    if constexpr (i < kMaxArguments) {
        if (args.kinds[i] == kDouble) return dispatch<Fixed..., double>(address, args, fixed..., args.doubles[i]);
        return dispatch<Fixed..., void*>(address, args, fixed..., args.pointers[i]);
    } else {
        QN_THROW("Too_many_arguments_in_function_call");
    }
}

}  // namespace

ExternalCall::ExternalCall(const std::u16string& fileName) : library_(std::make_shared<QnLib>(fileName, true)) {}

ExternalCall::~ExternalCall() = default;

std::int64_t ExternalCall::invoke(const std::string& function, const qnvec::Vector<std::int32_t>& kinds,
                                  const qnvec::Vector<double>& doubles,
                                  const qnvec::Vector<void*>& pointers) const {
    void* address = library_->getSymbolAddress(function);
    if (kinds.size() > kMaxArguments) QN_THROW("Too_many_arguments_in_function_call");
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        std::size_t available = kinds[i] == kDouble ? doubles.size() : pointers.size();
        if (i >= available) QN_THROW("Missing_argument_in_function_call", "Argument", i);
    }
    return dispatch<>(address, CallArgs{kinds, doubles, pointers});
}

}  // namespace qnbase
