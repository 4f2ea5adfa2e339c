// The input of the record fuzz targets: the first byte picks the stream kind (text when odd,
// binary when even) and the rest is the record; and the round trip of a record that reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "exception.h"
#include "prop.h"
#include "serializable.h"
#include "serialstream.h"

namespace recordinput {

// Reads record from data[1..size) with deserializeRaw; false when the reader refuses it with
// a qnbase::Exception (any other failure escapes, and the fuzzer reports it).
template <class Record> bool read(Record& record, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return false;
    try {
        if (data[0] & 1) {
            std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            ISerialTextStream is(in);
            record.deserializeRaw(is);
        } else {
            const SerialByteVector bytes(data + 1, data + size);
            ISerialBinaryMemoryStream is(bytes);
            record.deserializeRaw(is);
        }
    } catch (const qnbase::Exception&) {
        return false;
    }
    return true;
}

// The binary record that s writes with serializeRaw and empty options.
inline SerialByteVector written(const qnbase::Serializable& s) {
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    qnbase::Prop prop;
    s.serializeRaw(os, prop);
    return out;
}

// Reads a Record from the input; one that reads is written, read back into a fresh Record and
// must write the same bytes again (abort otherwise, for the fuzzer to report).
template <class Record> void roundTrip(const std::uint8_t* data, std::size_t size) {
    Record r;
    if (!read(r, data, size)) return;
    const SerialByteVector first = written(r);
    ISerialBinaryMemoryStream is(first);
    Record back;
    back.deserializeRaw(is);
    if (written(back) != first) std::abort();
}

}  // namespace recordinput
