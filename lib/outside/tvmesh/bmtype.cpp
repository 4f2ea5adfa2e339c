// BMType of the stand-in mesh library.
#include "bmtype.h"

#include "exception.h"

BMType BMType::make(const std::string& name) {
    QN_THROW("Invalid_element_type", name);
}

int BMType::numKnown() {
    return 15;
}

BMType BMType::known(int index) {
    QN_THROW("Invalid_element_type", std::to_string(index));
}

BMType BMType::linear() const {
    return *this;
}
