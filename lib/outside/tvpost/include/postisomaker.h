// PostIsoMaker, which makes iso lines, iso surfaces and filled iso bands of a field of result
// data (stand-in).
#pragma once

#include <memory>
#include <vector>

#include "tvpost.h"

class PostData;
namespace qnbase {
class Prop;
}
namespace qnutil {
class RunInfo;
}

// A maker on a field of triangles or tetrahedra (T of three or four rows over the points of
// P). It holds a share of the field and reads its arrays at each call; nothing else is kept
// between calls, and no call keeps the run information it is given.
//
// The field is checked before anything is written: P rows of one length (the points), T rows
// of one length with every node in [0, points), grouping empty or one entry in [0, points)
// per point, D rows at least as long as the points; a fault throws "Invalid_post_data"
// ("Array", "Index"). Every call is logged in the stand-in's recorder; the makers wait in
// their latch through the run's cancel flag and poll it as they work, a cancel ending them
// with "<CANCEL>".
class TVPOST_API PostIsoMaker {
public:
    explicit PostIsoMaker(std::shared_ptr<PostData> data);

    // Logged; there is nothing to release.
    void clear();

    // Replaces out by the iso lines (segments, of triangles) or iso surfaces (triangles, of
    // tetrahedra) of the quantity D row indices[0] (row 0 for an empty list) at the n >= 1
    // levels min + (k + 1)(max - min)/(n + 1), min and max over the finite values of the
    // points. Crossings are interpolated linearly along the element edges; a value equal to a
    // level counts as above it. out gets the crossing points (every P row), the elements, D
    // row 0 the level and, when flag is true, the rows indices[1..] interpolated after it,
    // grouping the level number (segments ordered by level); prop receives "isolevels" (the
    // levels). A level count outside [1, 10^6] or a row outside D throws "Invalid_function_argument",
    // T of other than 0, 3 or 4 rows "Unsupported_plot_operation".
    void makeIso(std::shared_ptr<PostData> out, int n, const std::vector<int>& indices, bool flag,
                 qnbase::Prop& prop, qnutil::RunInfo& run) const;

    // As makeIso, for triangles only (tetrahedra throw "Unsupported_plot_operation"): the n + 1
    // bands between min, the levels and max, each triangle clipped to each band it meets and
    // fan-triangulated; D row 0 and grouping the band number, the rows indices[1..]
    // interpolated after it when flag is true.
    void makeIsoFilled(std::shared_ptr<PostData> out, int n, const std::vector<int>& indices, bool flag,
                       qnbase::Prop& prop, qnutil::RunInfo& run) const;

private:
    std::shared_ptr<PostData> data_;
};
