// PostDataPlot, the stand-in post-processing library's render data made from result data.
#pragma once

#include <memory>

#include "postdata.h"
#include "postdataobject.h"
#include "tvpost.h"

class TVPOST_API PostDataPlot {
public:
    // Replaces object's groups (its type, layout, identifier and properties kept) by one group
    // per grouping value from 0 to the largest (one group of every point when grouping is
    // empty; a value no point has gives an empty group). Group k holds its points in order
    // (the P rows, renumbered from 0), the elements whose nodes all lie in it (the T rows,
    // renumbered), the boundary facets (those used by one of its elements only: the end nodes
    // of segments, the edges of triangles, the faces of tetrahedra, in element order), per
    // vertex the lowest element of the group using it (-1 for none), the D columns of its
    // points times x as the data block and, for triangles in 3-D, the unit area-weighted
    // vertex normals with the identity index list.
    // The arrays are read, not the counts, and checked first: P rows of one length, T rows of
    // one length with every index inside the points, grouping empty or one entry per point,
    // each in [0, points), D rows at least as long as the points. A fault throws
    // "Invalid_post_data" (parameter "Array" naming array and index, as "T[1][5]") with object
    // unchanged; a null object throws "Invalid_function_argument".
    static void generateRenderData(const PostData& data, std::shared_ptr<qndatacarrier::PostDataObject> object,
                                   double x);
};
