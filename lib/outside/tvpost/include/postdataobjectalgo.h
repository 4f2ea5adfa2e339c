// PostDataObjectAlgo, the stand-in post-processing library's operations on post-data objects:
// filling from a render carrier, scaling, and plane and line intersections.
#pragma once

#include <vector>

#include "array.h"
#include "postdataobject.h"
#include "qnvecalloc.h"
#include "renderdrawgeom.h"
#include "tvpost.h"

// Every operation is logged by qnpost::standin::recorder() under its own name, with the objects
// as #N, before it checks anything; a failure scripted there is thrown instead of running it.
// Refusals come before anything is written: a point or direction of fewer than three entries
// "Invalid_function_argument", a group or data type outside its range
// "Invalid_data_carrier_index" (file "postdataobjectalgo"). Groups are numbered from 0; in the
// element blocks row k holds corner k of every element (three rows for triangles, two for
// segments, one for points). Line results are lists of doubles: out0, out1, ... in order.
class TVPOST_API PostDataObjectAlgo {
public:
    // The output lists of a line intersection, out0 first; what a test scripts for one.
    using Lists = std::vector<qnvec::Vector<double>>;

    // Recorded only; the object is unchanged.
    static void deform(qndatacarrier::PostDataObject& object);

    // Appends to object one group per valid sheet (3-D) or face (2-D): its vertices in as many
    // rows as the carrier has directions, its triangles in three rows and, for a sheet, its
    // vertex normals with the identity index list; then one group per valid curve (segments of
    // consecutive vertices, two rows); then, when the carrier has points, one group of all of
    // them (one row). No group gets a data block. The carrier must pass checkIsRegular (its
    // failure passes unchanged); a carrier of no known dimension kind appends nothing.
    static void fill(qndatacarrier::PostDataObject& object, const qndatacarrier::RenderDrawGeom& render);

    // Multiplies every value of the data blocks of the listed groups (every group when groups
    // is empty; a group listed twice is scaled once) by factor. Each block written is a fresh
    // copy, so that other holders of the old block (copies of the object, other groups) keep
    // their values.
    static void scaleData(qndatacarrier::PostDataObject& object, double factor, const Array<int, 1>& groups);

    // The section of object's triangles with the plane through a of normal b (a zero normal
    // throws "Invalid_function_argument"): per group whose triangles meet the plane, one group
    // appended to target with the segments (three vertex rows, two element rows) and each row
    // of the group's data block interpolated along the cut edges (NaN where a row is shorter
    // than the vertices). Missing coordinate rows read as 0. A corner outside the group's
    // vertices throws "Invalid_data_carrier_index". The section is built before it is
    // appended, so target may be object.
    static void findPlaneIntersections(const qndatacarrier::PostDataObject& object, const Array<double, 1>& a,
                                       const Array<double, 1>& b, qndatacarrier::PostDataObject& target);

    // Scripted: out0 and out1 become the first two scripted lists (empty by default); c must
    // have an entry.
    static void findLineIsosurfaceIntersections(const qndatacarrier::PostDataObject& object,
                                                const Array<double, 1>& a, const Array<double, 1>& b,
                                                const Array<double, 1>& c, qnvec::Vector<double>& out0,
                                                qnvec::Vector<double>& out1);

    // Scripted: out0 to out4 become the first five scripted lists (empty by default).
    static void findLineSphereIntersections(const qndatacarrier::PostDataObject& object, const Array<double, 1>& a,
                                            const Array<double, 1>& b, double radius, qnvec::Vector<double>& out0,
                                            qnvec::Vector<double>& out1, qnvec::Vector<double>& out2,
                                            qnvec::Vector<double>& out3, qnvec::Vector<double>& out4);

    // The crossings of the line p = a + t (b - a), t of any sign, with every triangle of
    // object: out0 the values of t ascending, out1 the group of each, rows two rows with the
    // values of type1 and type2 interpolated at each crossing (NaN where the layout lacks the
    // type or the group's block lacks a full row for it). A scripted Lists (out0, out1, then
    // the rows) replaces the computed result.
    static void findLineTriangleIntersections(const qndatacarrier::PostDataObject& object,
                                              const Array<double, 1>& a, const Array<double, 1>& b,
                                              qndatacarrier::PostDataInfo::DataType type1,
                                              qndatacarrier::PostDataInfo::DataType type2,
                                              qnvec::Vector<double>& out0, qnvec::Vector<double>& out1,
                                              std::vector<qnvec::Vector<double>>& rows);
};
