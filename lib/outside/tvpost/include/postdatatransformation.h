// PostDataTransformation, the stand-in post-processing library's geometric transformations of
// result data.
#pragma once

#include "array.h"
#include "postdata.h"
#include "runinfo.h"
#include "tvpost.h"

// Recorded only: each operation logs its arguments (objects as #N, matrices as rows) and then
// throws the failure scripted for it, if any; nothing is changed, except by grid.
class TVPOST_API PostDataTransformation {
public:
    static void boundaryGrid(PostData& ws, const PostData& source, int a, int b, bool flag);
    static void extrude(PostData& ws, const PostData::List& list, const Array<double, 1>& v, int n, bool flag);
    // Appends n to ia and a row [n] to rows, so that a caller can show what it does with them.
    static void grid(PostData& ws, const Array<double, 1>& a, const Array<double, 1>& b, int n, Array<int, 1>& ia,
                     PostData::Rows& rows);
    static void histogram(PostData& ws, const PostData& source, int n, const PostData::DoubleVec& v, bool flag);
    static void histogram2D(PostData& ws, const PostData& source, int n, const PostData::Rows& rows, bool flag);
    // Waits in its latch (when armed) until released or the run's cancel flag is set, which
    // throws "<CANCEL>"; the run is not kept. Logged with whether the run reports to Java.
    static void interpolate(PostData& ws, const PostData& source, qnutil::RunInfo& run);
    static void mirror(PostData& ws, const PostData& a, const PostData& b, const Array<double, 1>& p,
                       const Array<double, 1>& q, const Array<int, 1>& i, const Array<int, 1>& j, bool f1, bool f2);
    static void mirrorField(PostData& ws, const Array<double, 1>& p, int n, const Array<int, 1>& i,
                            const Array<int, 1>& j, bool flag);
    static void mirrorProjection(PostData& ws, const Array<double, 1>& p, const Array<double, 1>& q);
    static void revolve(PostData& ws, const PostData::List& list, double x, double y, const Array<double, 1>& p,
                        const Array<double, 1>& q, const Array<double, 2>& m, bool flag);
    static void revolveCaps(PostData& ws, const PostData& a, const PostData& b, double x, double y,
                            const Array<double, 1>& p, const Array<double, 1>& q, const Array<double, 2>& m);
    static void sector(PostData& ws, const PostData::List& list, int a, int b, bool flag, const Array<double, 1>& p,
                       const Array<double, 2>& m, const Array<int, 1>& i, const Array<int, 1>& j);
    static void sectorField(PostData& ws, int a, bool flag, const Array<double, 1>& p, const Array<double, 2>& m,
                            int b, const Array<int, 1>& i, const Array<int, 1>& j);
};
