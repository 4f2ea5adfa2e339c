// Checked reads of counts and rows for the records of the mesh library's small objects.
#pragma once

#include <cstdint>
#include <string>

#include "exception.h"
#include "serialstream.h"

namespace tvmesh {

// A count of elements that occupy at least bytes each, checked against what the stream holds.
inline int readCount(ISerialStream& is, std::uint64_t bytes) {
    const qnserial::CountRead c = qnserial::readCheckedCount(is, bytes);
    if (c.status == qnserial::CountStatus::negative) QN_THROW("Error_reading_file", "Count", c.count);
    if (c.status == qnserial::CountStatus::tooLarge) QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
    return c.count;
}

// The record's version; another than version is "Incompatible_native_file_version".
inline void readVersion(ISerialStream& is, int version, const char* record) {
    int v = 0;
    is >> v;
    if (v != version) QN_THROW("Incompatible_native_file_version", std::string(record) + " version " + std::to_string(v));
}

template <class Rows>
void readRows(ISerialStream& is, Rows& rows) {
    const int n = readCount(is, 4);
    rows.clear();
    for (int i = 0; i < n; ++i) {
        rows.emplace_back();
        is >> rows.back();
    }
}

template <class Rows>
void writeRows(OSerialStream& os, const Rows& rows) {
    os << static_cast<int>(rows.size());
    for (const auto& r : rows) os << r;
}

}  // namespace tvmesh
