// PostDataIO, the stand-in post-processing library's export of result data.
#pragma once

#include <string>

#include "postdata.h"
#include "prop.h"
#include "tvpost.h"

class TVPOST_API PostDataIO {
public:
    // Writes one legacy VTK ASCII unstructured grid at name (UTF-16, converted to UTF-8 for the
    // file system): the listed objects' points (x, y, z: coordinates beyond an object's P rows
    // 0, rows past the third not written) and elements appended in list order, empty entries
    // skipped; elements of 1, 2, 3 and 4 nodes become vertices, lines, triangles and
    // tetrahedra; one point-data array per D row (named D0, D1, ...), doubles in their shortest
    // round-trip form. The
    // file is written beside the target and renamed over it, so that a failure leaves an
    // existing file as it was. prop receives "exportedpoints" and "exportedelements" (ints).
    // Refused before anything is written: an object whose arrays disagree
    // ("Invalid_post_data", naming array and index), elements of another node count, objects
    // with different D row counts, more than 2^31 - 1 points or cells
    // ("Unsupported_post_export"); a file that cannot be written throws "Failed_to_write_file"
    // (parameter "File"). Logged first, as every operation of the library.
    static void exportData(const PostData::List& list, const std::u16string& name, qnbase::Prop& prop);
};
