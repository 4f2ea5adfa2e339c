// Counts of the association records read from serial streams, through the streams' one
// checked-count reader.
#pragma once

#include <cstdint>
#include <string>

#include "exception.h"
#include "serialstream.h"

namespace qngeom::assocread {

// A count of elements taking at least bytesPerElement bytes each: a negative one throws
// "Error_reading_file" ("Count"), one beyond what the stream holds "End_of_file_reached"
// ("File_block_size"), as the streams' own counted reads do. file and line name the reader
// (pass QN_HERE).
inline qnserial::CountRead readCount(ISerialStream& is, std::uint64_t bytesPerElement, const std::string& file,
                                     int line) {
    const qnserial::CountRead c = qnserial::readCheckedCount(is, bytesPerElement);
    if (c.status == qnserial::CountStatus::negative) throw qnbase::Exception(file, line, "Error_reading_file", "Count", c.count);
    if (c.status == qnserial::CountStatus::tooLarge)
        throw qnbase::Exception(file, line, "End_of_file_reached", "File_block_size", c.bytes);
    return c;
}

}  // namespace qngeom::assocread
