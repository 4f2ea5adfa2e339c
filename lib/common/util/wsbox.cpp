// The work-space box: making, freeing and the failure of a typed read.
#include "wsbox.h"

#include <boost/core/demangle.hpp>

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
    return boost::core::demangle(type.name());
}

}  // namespace qnjni
