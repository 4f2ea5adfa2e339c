// The fuzz step shared by the readers of the kernel's table parts: arbitrary bytes read in
// binary or as text (the first byte picks the kind); a record that reads is written and read
// again and must give the same record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "exception.h"
#include "recordinput.h"
#include "prop.h"
#include "serialstream.h"
#include "tvtavrelgeom.h"

namespace tablepartfuzz {

template <class Part> SerialByteVector recordOf(const Part& p) {
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    qnbase::Prop prop;
    p.serializeRaw(os, prop);
    return out;
}

// visit, when given, sees every part that reads (exceptions of the project's own it throws
// count as refusals).
template <class Part, class Visit = void (*)(const Part&)>
int readAndRoundTrip(const std::uint8_t* data, std::size_t size, Visit visit = [](const Part&) {}) {
    static const bool initialized = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)initialized;
    if (size == 0) return 0;
    Part part;
    if (!recordinput::read(part, data, size)) return 0;
    try {
        visit(part);
    } catch (const qnbase::Exception&) {
    }
    const SerialByteVector first = recordOf(part);
    ISerialBinaryMemoryStream is(first);
    Part back;
    back.deserializeRaw(is);
    if (recordOf(back) != first) std::abort();
    return 0;
}

}  // namespace tablepartfuzz
