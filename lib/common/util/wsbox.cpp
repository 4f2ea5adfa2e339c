// The work-space box: making, freeing and the failure of a typed read.
#include "wsbox.h"

#include <cxxabi.h>

#include <cstdlib>

#include "exception.h"

namespace qnjni {

WsBox* WsBox::make(std::uint64_t tag, std::shared_ptr<void> object) {
    return new WsBox(tag, std::move(object));
}

void WsBox::free(WsBox* box) noexcept {
    delete box;
}

void WsBox::wrongClass(const std::string& expected) {
    QN_THROW("Internal_error_JNI", "Expected " + expected);
}

std::string WsBox::typeName(const std::type_info& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return name;
}

}  // namespace qnjni
