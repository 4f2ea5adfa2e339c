// A record written with serializeRaw to a memory stream of either kind and read back with
// deserializeRaw, as a file or a transfer would carry it.
#pragma once

#include <sstream>

#include "prop.h"
#include "serialstream.h"

namespace serialtest {

template <class From, class To>
void roundTrip(const From& from, To& to, bool binary, qnbase::Prop prop = {}) {
    if (binary) {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        from.serializeRaw(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        to.deserializeRaw(is);
    } else {
        std::ostringstream text;
        text.precision(17);
        OSerialTextStream os(text);
        from.serializeRaw(os, prop);
        std::istringstream in(text.str());
        ISerialTextStream is(in);
        to.deserializeRaw(is);
    }
}

}  // namespace serialtest
