// Helpers of the serial stream tests: byte literals, the text form of a writing and the caught
// exception's key and parameters.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "exception.h"
#include "serialstream.h"

namespace serialtest {

inline SerialByteVector bytes(std::initializer_list<int> list) {
    SerialByteVector v;
    for (int b : list)
        v.push_back(static_cast<unsigned char>(b));
    return v;
}

// What write produces on a text stream whose floating-point precision is 17 digits.
inline std::string textOf(const std::function<void(OSerialStream&)>& write) {
    std::ostringstream out;
    out.precision(17);
    OSerialTextStream os(out);
    write(os);
    return out.str();
}

struct Thrown {
    std::string key;
    std::string file;
    qnbase::ParamList params;
    std::string detail;

    std::string param(const std::string& name) const {
        for (const auto& [n, v] : params)
            if (n == name)
                return v;
        return "<none>";
    }
};

inline Thrown thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return {e.getMessage(0), e.getFile(0), e.getParams()[0], e.getDetail(0)};
    }
    ADD_FAILURE() << "no qnbase::Exception thrown";
    return {};
}

} // namespace serialtest
